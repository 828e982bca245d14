#pragma once

#include <cstddef>

#include "qel/foundation/List.h"
#include "qel/foundation/Matrix.h"
#include "qel/geometry/GeometryEnumerations.h"
#include "qel/math/2dPoint.h"
#include "qel/math/3dPoint.h"

class QEL_Curve2dPoint;
class QEL_Transformation3d;

// One evaluated point of a space surface: the position, the partial derivatives up to total
// order four and the side from which each parameter was approached; and the calculator of the
// local differential geometry at that point (normal and its derivatives, fundamental forms,
// curvatures, classification).
//
// The partials are kept in the order of a surface evaluation array: by total order and, within
// an order, by decreasing order in u (Su, Sv, Suu, Suv, Svv, Suuu, ..., Svvvv). Only those up to
// the depth carry meaning; the ones above are carried along untouched.
//
// The const queries compute what they need into scratch fields of the record and read it back,
// recomputing every time: a record is used by one thread at a time, also for reading. The scratch
// is neither copied nor compared.
class QEL_Surface3dPoint {
public:
    static constexpr std::size_t MAX_DEPTH = 4;
    static constexpr std::size_t PARTIAL_COUNT = 14;

    // Depth 0 at the unset position: the unset record. Su and Sv are the x and y axes.
    QEL_Surface3dPoint();
    // At the origin, with the depth clamped to 4; Su, Sv the x and y axes, other partials zero.
    explicit QEL_Surface3dPoint(std::size_t depth);
    QEL_Surface3dPoint(std::size_t depth, const double* data, QEL_LimitSide sideU, QEL_LimitSide sideV);
    explicit QEL_Surface3dPoint(const QEL_3dPoint& position);
    QEL_Surface3dPoint(const QEL_3dPoint& p, const QEL_3dVector& su, const QEL_3dVector& sv);
    QEL_Surface3dPoint(const QEL_3dPoint& p, const QEL_3dVector& su, const QEL_3dVector& sv, const QEL_3dVector& suu,
                       const QEL_3dVector& suv, const QEL_3dVector& svv);
    QEL_Surface3dPoint(const QEL_3dPoint& p, const QEL_3dVector& su, const QEL_3dVector& sv, const QEL_3dVector& suu,
                       const QEL_3dVector& suv, const QEL_3dVector& svv, const QEL_3dVector& suuu,
                       const QEL_3dVector& suuv, const QEL_3dVector& suvv, const QEL_3dVector& svvv);
    QEL_Surface3dPoint(const QEL_3dPoint& p, const QEL_3dVector& su, const QEL_3dVector& sv, const QEL_3dVector& suu,
                       const QEL_3dVector& suv, const QEL_3dVector& svv, const QEL_3dVector& suuu,
                       const QEL_3dVector& suuv, const QEL_3dVector& suvv, const QEL_3dVector& svvv,
                       const QEL_3dVector& suuuu, const QEL_3dVector& suuuv, const QEL_3dVector& suuvv,
                       const QEL_3dVector& suvvv, const QEL_3dVector& svvvv);
    // A copy starts from limit sides 0; assignment takes the sides over.
    QEL_Surface3dPoint(const QEL_Surface3dPoint& other);
    QEL_Surface3dPoint& operator=(const QEL_Surface3dPoint& other);
    ~QEL_Surface3dPoint() = default;

    // Loads a surface evaluation array of the given depth (3 (d + 1)(d + 2) / 2 doubles). The
    // sides are always stored; null data makes the record unset and keeps the partials.
    void setData(std::size_t depth, const double* data, QEL_LimitSide sideU, QEL_LimitSide sideV);
    void setDerivativeDepth(std::size_t depth);
    // -1 for the unset record.
    int getDerivativeDepth() const;
    void reset();

    QEL_3dPoint& Position() { return m_position; }
    QEL_3dPoint Position() const { return m_position; }
    // The partial of order i in u and j in v, 1 <= i + j <= 4; the unset vector for any other
    // pair (the writable form hands out a scratch vector holding it).
    QEL_3dVector& Derivative(std::size_t i, std::size_t j);
    QEL_3dVector Derivative(std::size_t i, std::size_t j) const;
    QEL_LimitSide getLimitSide(QEL_ParamDirection dir) const { return dir == QEL_PARAM_V ? m_sideV : m_sideU; }
    // The tangent w.x Su + w.y Sv; zero at depth 0.
    QEL_3dVector getTangent(const QEL_2dVector& w) const;

    // Depth, the partials up to the depth and the sides; never the position.
    bool operator==(const QEL_Surface3dPoint& other) const;
    bool operator!=(const QEL_Surface3dPoint& other) const { return !(*this == other); }

    void swapUV();
    // Negates the partials of odd order in dir (all slots); any other dir does nothing.
    void revert(QEL_ParamDirection dir);
    // The old parameter dir is c times the new one: each partial times c to its order in dir.
    void applyTrafo(QEL_ParamDirection dir, const double& c);
    // Unit speed in dir, when regular in dir.
    void normalize(QEL_ParamDirection dir);
    // The position as a point (an unset one stays unset), the partials up to the depth by the
    // linear part. Always true.
    bool transform(const QEL_Transformation3d& trafo);

    bool isRegular(QEL_ParamDirection dir) const;
    bool isRegular() const;

    // Normal and its derivatives.

    // The unit normal; at a degenerate point the limit normal from the higher partials in the
    // stored limit sides; the unset vector when there is none.
    QEL_3dVector getNormal() const;
    // Zero vectors below depth 2.
    void get1stNormalDerivatives(QEL_3dVector& nu, QEL_3dVector& nv) const;
    QEL_3dVector getNormalDerivative(const QEL_2dVector& w) const;
    // The derivatives of the normal along the parameter curve c, from order 0; as many as both
    // depths support (at most 4), none when there are none.
    void getNormalDerivatives(const QEL_Curve2dPoint& c, ListOfQEL_3dVector& derivatives) const;

    // Fundamental forms and curvatures. Every scalar query gives the unset value and every vector
    // query the unset vector on a record too shallow for it or on a degenerate first form.

    double getGaussianCurvature() const;
    double getMeanCurvature() const;
    // k1 <= k2.
    void getPrincipalCurvatures(double& k1, double& k2) const;
    // With the parameter-plane directions of unit length; a direction whose eigen-system is not
    // singular to within rounding is unset.
    void getPrincipalCurvaturesAndDirections(double& k1, QEL_2dVector& d1, double& k2, QEL_2dVector& d2) const;
    double getNormalCurvature(const QEL_2dVector& w) const;
    // In the parameter direction whose tangent is the coordinate axis d projected into the
    // tangent plane; unset for QEL_AXIS_NONE and any value that names no axis.
    double getNormalCurvature(QEL_Direction d) const;
    // The normal curvature in direction w times the unit normal.
    QEL_3dVector getCurvatureVector(const QEL_2dVector& w) const;
    double getDistortion() const;
    double getMeanExpansion() const;
    void getPrincipalExpansions(double& e1, double& e2) const;
    double getMeanCurvatureGradientLength() const;

    bool isElliptic() const;
    bool isHyperbolic() const;
    bool isParabolic() const;
    bool isFlat() const;
    bool isUmbilic() const;
    bool isCubicElliptic() const;
    bool isCubicHyperbolic() const;
    bool isCubicParabolicHyperbolic() const;
    bool isCubicFlat() const;
    bool isCubicParabolic() const;

private:
    // Threshold of every squared length and determinant test of the record.
    static const double m_tolerance;

    // Slot of the partial (i, j) in m_partial, or PARTIAL_COUNT for a pair that names none.
    static std::size_t slotOf(std::size_t i, std::size_t j);
    // Slot k (0 = Su) as the degenerate-normal tables see it: zero above the depth.
    QEL_3dVector partialWithinDepth(std::size_t slot) const;

    // Symmetric derivative forms over the stored partials, whatever the depth.
    QEL_3dVector get_1st_deriv(const QEL_2dVector& a) const;
    QEL_3dVector get_2nd_deriv(const QEL_2dVector& a, const QEL_2dVector& b) const;
    QEL_3dVector get_3rd_deriv(const QEL_2dVector& a, const QEL_2dVector& b, const QEL_2dVector& c) const;
    QEL_3dVector get_4th_deriv(const QEL_2dVector& a, const QEL_2dVector& b, const QEL_2dVector& c,
                               const QEL_2dVector& d) const;
    // The same over the normal derivatives in the scratch.
    QEL_3dVector get_1st_normal_deriv(const QEL_2dVector& a) const;
    QEL_3dVector get_2nd_normal_deriv(const QEL_2dVector& a, const QEL_2dVector& b) const;
    QEL_3dVector get_3rd_normal_deriv(const QEL_2dVector& a, const QEL_2dVector& b, const QEL_2dVector& c) const;

    // The computing steps; each later one runs what it needs of the earlier ones.
    void eval_normal() const;
    void eval_1st_normal_deriv() const;
    void eval_2nd_normal_deriv() const;
    void eval_3rd_normal_deriv() const;
    void eval_1st_ff() const;
    void eval_2nd_ff() const;
    bool eval_reciprocal_base() const;
    void eval_2nd_ff_deriv() const;
    void eval_g3_ff() const;

    const QEL_3dVector& su() const { return m_partial[0]; }
    const QEL_3dVector& sv() const { return m_partial[1]; }

    std::size_t m_depth;
    QEL_3dPoint m_position;
    QEL_3dVector m_partial[PARTIAL_COUNT];
    QEL_LimitSide m_sideU;
    QEL_LimitSide m_sideV;

    // Scratch.
    mutable QEL_3dVector m_normal;
    mutable bool m_normalRegular;
    // Length of the unnormalised limit normal at a degenerate point; unset otherwise.
    mutable double m_limitNormalLength;
    mutable QEL_3dVector m_a1;
    mutable QEL_3dVector m_a2;
    // Nu, Nv, Nuu, Nuv, Nvv, Nuuu, Nuuv, Nuvv, Nvvv.
    mutable QEL_3dVector m_normalDeriv[9];
    mutable double m_E, m_F, m_G, m_g;
    mutable double m_L, m_M, m_N2, m_h;
    mutable double m_C0, m_C1, m_C2, m_C3;
    mutable double m_P, m_Q, m_R, m_PQR;
};

QEL_DECLARE_LIST(QEL_Surface3dPoint)
QEL_DECLARE_MATRIX(QEL_Surface3dPoint, ListOfQEL_Surface3dPoint);
