#pragma once

#include <cstddef>

#include "qel/foundation/List.h"
#include "qel/foundation/Matrix.h"
#include "qel/geometry/Curve3dPoint.h"
#include "qel/geometry/GeometryEnumerations.h"
#include "qel/geometry/Surface2dPoint.h"
#include "qel/geometry/detail/SurfacePointRecord.h"
#include "qel/math/2dPoint.h"
#include "qel/math/3dPoint.h"
#include "qel/math/Unset.h"

class QEL_Transformation3d;

namespace qel_detail {
struct Surface3dPointTraits {
    using Point = QEL_3dPoint;
    using Vector = QEL_3dVector;
    using CurvePoint = QEL_Curve3dPoint;
    static constexpr std::size_t dimension = 3;
    static QEL_3dPoint unsetPoint() { return QEL_3dPoint::Unset; }
    static QEL_3dPoint originPoint() { return QEL_3dPoint::Origin; }
    static QEL_3dVector unsetVector() { return QEL_3dVector::Unset; }
    static QEL_3dVector zeroVector() { return QEL_3dVector::Zero; }
    static QEL_3dVector firstAxis() { return QEL_3dVector::XAxis; }
    static QEL_3dVector secondAxis() { return QEL_3dVector::YAxis; }
    static QEL_3dPoint loadPoint(const double* data) { return QEL_3dPoint(data); }
    static QEL_3dVector loadVector(const double* data) { return QEL_3dVector(data); }
    static bool crossRegular(const QEL_3dVector& a, const QEL_3dVector& b, double tol)
    {
        const QEL_3dVector n = CrossProduct(a, b);
        return n * n >= tol;
    }
};
} // namespace qel_detail

/// One evaluated point of a space surface: the position, the partial derivatives up to total
/// order four and the side from which each parameter was approached; and the calculator of the
/// local differential geometry at that point (normal and its derivatives, fundamental forms,
/// curvatures, classification).
///
/// The partials are kept in the order of a surface evaluation array: by total order and, within
/// an order, by decreasing order in u (Su, Sv, Suu, Suv, Svv, Suuu, ..., Svvvv). Only those up to
/// the depth carry meaning; the ones above are carried along untouched. The storage, the simple edits and the chain rule are
/// those of every surface point record (qel_detail::SurfacePointRecord).
///
/// The const queries compute what they need into scratch fields of the record and read it back,
/// recomputing every time: a record is used by one thread at a time, also for reading. The scratch
/// is neither copied nor compared.
class QEL_Surface3dPoint
    : public qel_detail::SurfacePointRecord<QEL_Surface3dPoint, qel_detail::Surface3dPointTraits> {
    using Base = qel_detail::SurfacePointRecord<QEL_Surface3dPoint, qel_detail::Surface3dPointTraits>;

public:
    using Base::Base;
    using Base::applyTrafo;
    using Base::getCurvePoint;
    using Base::getLimitSide;
    using Base::getSurfacePoint;
    using Base::setData;

    /// The tangent w.x Su + w.y Sv; zero at depth 0.
    QEL_3dVector getTangent(const QEL_2dVector& w) const;
    /// The position as a point (an unset one stays unset), the partials up to the depth by the
    /// linear part. Always true.
    bool transform(const QEL_Transformation3d& trafo);

    // Normal and its derivatives.

    /// The unit normal; at a degenerate point the limit normal from the higher partials in the
    /// stored limit sides; the unset vector when there is none.
    QEL_3dVector getNormal() const;
    /// The first partials Nu and Nv of the unit normal, and its derivative w.x Nu + w.y Nv in the
    /// parameter direction w. Zero vectors below depth 2.
    ///@{
    void get1stNormalDerivatives(QEL_3dVector& nu, QEL_3dVector& nv) const;
    QEL_3dVector getNormalDerivative(const QEL_2dVector& w) const;
    ///@}
    /// The derivatives of the normal along the parameter curve c, from order 0; as many as both
    /// depths support (at most 4), none when there are none.
    void getNormalDerivatives(const QEL_Curve2dPoint& c, ListOfQEL_3dVector& derivatives) const;

    // Fundamental forms and curvatures. Every scalar query gives the unset value and every vector
    // query the unset vector on a record too shallow for it or on a degenerate first form.

    /// The Gaussian curvature K and the mean curvature H.
    ///@{
    double getGaussianCurvature() const;
    double getMeanCurvature() const;
    ///@}
    /// The principal curvatures, k1 <= k2; both unset when H or K is.
    void getPrincipalCurvatures(double& k1, double& k2) const;
    /// k1 <= k2 with the parameter-plane directions of unit length; a direction whose eigen-system
    /// is not singular to within rounding is unset.
    void getPrincipalCurvaturesAndDirections(double& k1, QEL_2dVector& d1, double& k2, QEL_2dVector& d2) const;
    /// The normal curvature in the parameter direction w.
    double getNormalCurvature(const QEL_2dVector& w) const;
    /// In the parameter direction whose tangent is the coordinate axis d projected into the
    /// tangent plane; unset for QEL_AXIS_NONE and any value that names no axis.
    double getNormalCurvature(QEL_Direction d) const;
    /// The normal curvature in direction w times the unit normal.
    QEL_3dVector getCurvatureVector(const QEL_2dVector& w) const;
    /// The third-order counterparts of K and H: the determinant PR - Q^2 of the cubic Hessian over
    /// g, and (R E - 2 F Q + P G) / (2 g). Need depth 3.
    ///@{
    double getDistortion() const;
    double getMeanExpansion() const;
    ///@}
    /// e1 <= e2 from the mean expansion and the distortion, as k1 and k2 from H and K.
    void getPrincipalExpansions(double& e1, double& e2) const;
    /// The length of the gradient of the mean curvature in the metric of the first form. Needs
    /// depth 3.
    double getMeanCurvatureGradientLength() const;

    /// Classification by K and H: elliptic K > 0, hyperbolic K < 0, parabolic K = 0 with H not 0,
    /// flat K = H = 0, umbilic k1 = k2 to rounding; false when the curvatures cannot be formed. The
    /// third-order classes: cubic elliptic for a negative distortion, cubic hyperbolic for a positive
    /// one, cubic parabolic-hyperbolic for zero distortion with a non-zero mean expansion; cubic flat
    /// when the derivatives of the second form vanish to the tolerance, cubic parabolic when they do
    /// not but the third-order form does.
    ///@{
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
    ///@}

    // Parameter images. Parameter-plane results are relative to the point: their position is the
    // origin.

    /// The parameter-plane vector whose tangent is v projected into the tangent plane. Where the
    /// tangent plane degenerates, the leading term of the surface's Taylor model in the limit
    /// sides. The unset vector at depth 0; zero where there is no limit normal.
    QEL_2dVector getImage(const QEL_3dVector& v) const;
    /// The parameter curve whose composition with the surface gives c, order by order, as deep
    /// as both records reach.
    QEL_Curve2dPoint getImage(const QEL_Curve3dPoint& c) const;
    /// The parameter map phi with other = S(phi), order by order, as deep as both records reach.
    QEL_Surface2dPoint getImage(const QEL_Surface3dPoint& other) const;
    /// The parameter curve of the foot points of c on the surface, to order three; depth 0 for a
    /// record that is not regular or a curve at a focal distance.
    QEL_Curve2dPoint getOrthogonalProjection(const QEL_Curve3dPoint& c) const;
    /// The parameter curve of c projected along d, to order three; depth 0 when d is nearly
    /// tangential (within 0.1 degree) or the record is not regular.
    QEL_Curve2dPoint getParallelProjection(const QEL_Curve3dPoint& c, const QEL_3dVector& d) const;
    /// The point of the section of the surface by the plane through the point with normal v, with
    /// a unit tangent; the position alone (depth 0) where that plane touches the surface.
    QEL_Curve3dPoint getSectionCurvePoint(const QEL_3dVector& v) const;

    /// Compositions with the images: the normal curvature in the parameter direction of v's image,
    /// the point of the parameter line along v's image, and the point of the surface along c's
    /// image curve.
    ///@{
    double getNormalCurvature(const QEL_3dVector& v) const;
    QEL_Curve3dPoint getCurvePoint(const QEL_3dVector& v) const;
    QEL_Curve3dPoint getCurvePoint(const QEL_Curve3dPoint& c) const;
    ///@}
    /// The partials of other re-expressed through this surface's parametrisation.
    QEL_Surface3dPoint getSurfacePoint(const QEL_Surface3dPoint& other) const;

private:
    /// Slot k (0 = Su) as the degenerate-normal tables see it: zero above the depth.
    QEL_3dVector partialWithinDepth(std::size_t slot) const;

    /// The symmetric derivative forms over the normal derivatives in the scratch.
    ///@{
    QEL_3dVector get_1st_normal_deriv(const QEL_2dVector& a) const;
    QEL_3dVector get_2nd_normal_deriv(const QEL_2dVector& a, const QEL_2dVector& b) const;
    QEL_3dVector get_3rd_normal_deriv(const QEL_2dVector& a, const QEL_2dVector& b, const QEL_2dVector& c) const;
    ///@}

    /// The computing steps; each later one runs what it needs of the earlier ones.
    ///@{
    void eval_normal() const;
    void eval_1st_normal_deriv() const;
    void eval_2nd_normal_deriv() const;
    void eval_3rd_normal_deriv() const;
    void eval_1st_ff() const;
    void eval_2nd_ff() const;
    bool eval_reciprocal_base() const;
    void eval_2nd_ff_deriv() const;
    void eval_g3_ff() const;
    ///@}

    /// The image of a vector where Su x Sv degenerates, after eval_normal found a limit normal.
    QEL_2dVector degenerateImage(const QEL_3dVector& v) const;

    /// Scratch.
    ///@{
    mutable QEL_3dVector m_normal = QEL_3dVector::Zero;
    mutable bool m_normalRegular = false;
    ///@}
    /// Length of the unnormalised limit normal at a degenerate point; unset otherwise.
    mutable double m_limitNormalLength = QEL_UNSET;
    /// The reciprocal base of the tangent plane.
    ///@{
    mutable QEL_3dVector m_a1 = QEL_3dVector::Zero;
    mutable QEL_3dVector m_a2 = QEL_3dVector::Zero;
    ///@}
    /// Nu, Nv, Nuu, Nuv, Nvv, Nuuu, Nuuv, Nuvv, Nvvv.
    mutable QEL_3dVector m_normalDeriv[9] = {};
    /// The first and second fundamental forms with their determinants, the cubic form and the
    /// cubic Hessian with its determinant.
    ///@{
    mutable double m_E = 0, m_F = 0, m_G = 0, m_g = 0;
    mutable double m_L = 0, m_M = 0, m_N2 = 0, m_h = 0;
    mutable double m_C0 = 0, m_C1 = 0, m_C2 = 0, m_C3 = 0;
    mutable double m_P = 0, m_Q = 0, m_R = 0, m_PQR = 0;
    ///@}
};

extern template class qel_detail::SurfacePointRecord<QEL_Surface3dPoint, qel_detail::Surface3dPointTraits>;
QEL_DECLARE_LIST(QEL_Surface3dPoint)
QEL_DECLARE_MATRIX(QEL_Surface3dPoint, ListOfQEL_Surface3dPoint);

/// The blend of two records with weight t on b (1 - t on a): positions and partials interpolated
/// after both are turned so that their normals agree (normals within 0.1 degree, either
/// orientation, are left as they are) and reparametrised onto one frame: b onto a's for mode 1, a
/// onto b's for mode 2, otherwise both onto a common orthonormal frame led by the u (dir 0) or v
/// (dir 1) direction or, for any other dir, by the one in which the two agree. The unset record
/// when either is unset; the blended position alone when either has no derivative or is not
/// regular. The limit sides of the result are 0.
QEL_Surface3dPoint getAverageSurfacePoint(const QEL_Surface3dPoint& a, const QEL_Surface3dPoint& b, double t,
                                          int mode, QEL_ParamDirection dir);
