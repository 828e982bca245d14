#pragma once

#include <cstddef>

#include "qel/geometry/GeometryEnumerations.h"
#include "qel/math/2dPoint.h"
#include "qel/math/Unset.h"

class QEL_Curve2dPoint;
class QEL_Surface2dPoint;

namespace qel_detail {

/// The value record of a surface point, written once for scalar, planar and space surfaces: a
/// position, the fourteen partial derivatives up to total order four (valid up to the depth) in
/// the order of a surface evaluation array (Su, Sv, Suu, Suv, Svv, Suuu, ..., Svvvv), and the limit
/// side of each parameter. Beyond storing the data it applies the chain rule: re-expression in new
/// parameters (u, v) = phi(s, t) given the partials of phi as parameter-plane vectors, and the
/// derivatives along a parameter-plane curve. Traits name the types and the few operations that
/// differ between the dimensions:
///   Point, Vector, CurvePoint (the curve record of the dimension), dimension,
///   unsetPoint(), originPoint(), unsetVector(), zeroVector(), firstAxis(), secondAxis(),
///   loadPoint(const double*), loadVector(const double*),
///   crossRegular(Vector a, Vector b, double tol) (whether a and b span a plane; true for scalars).
/// Vector arithmetic goes through the operators (+, -, scaling, * as dot product), which double
/// has too.
template <class Derived, class Traits>
class SurfacePointRecord {
public:
    using Point = typename Traits::Point;
    using Vector = typename Traits::Vector;
    using CurvePoint = typename Traits::CurvePoint;

    /// The deepest order kept, and the number of partials up to it (Su .. Svvvv).
    ///@{
    static constexpr std::size_t MAX_DEPTH = 4;
    static constexpr std::size_t PARTIAL_COUNT = 14;
    ///@}

    /// Depth 0 at the unset position: the unset record. The first partials are the two axes.
    SurfacePointRecord();
    /// At the origin with the depth clamped to 4; first partials the axes, the others zero.
    explicit SurfacePointRecord(std::size_t depth);
    /// As setData: an evaluation array of the given depth and the limit sides.
    SurfacePointRecord(std::size_t depth, const double* data, QEL_LimitSide sideU, QEL_LimitSide sideV);
    /// Depth 0 at the position; first partials the axes, the others zero.
    explicit SurfacePointRecord(const Point& position);
    /// A record of depth 1, 2, 3 or 4 holding the given position and partials, sides from below.
    ///@{
    SurfacePointRecord(const Point& p, const Vector& su, const Vector& sv);
    SurfacePointRecord(const Point& p, const Vector& su, const Vector& sv, const Vector& suu, const Vector& suv,
                       const Vector& svv);
    SurfacePointRecord(const Point& p, const Vector& su, const Vector& sv, const Vector& suu, const Vector& suv,
                       const Vector& svv, const Vector& suuu, const Vector& suuv, const Vector& suvv,
                       const Vector& svvv);
    SurfacePointRecord(const Point& p, const Vector& su, const Vector& sv, const Vector& suu, const Vector& suv,
                       const Vector& svv, const Vector& suuu, const Vector& suuv, const Vector& suvv,
                       const Vector& svvv, const Vector& suuuu, const Vector& suuuv, const Vector& suuvv,
                       const Vector& suvvv, const Vector& svvvv);
    ///@}
    /// A copy starts from limit sides 0; assignment takes the sides over.
    ///@{
    SurfacePointRecord(const SurfacePointRecord& other);
    SurfacePointRecord& operator=(const SurfacePointRecord& other);
    ///@}
    /// Destroys the record.
    ~SurfacePointRecord() = default;

    /// Sets the depth, at most 4, keeping the stored partials.
    void setDerivativeDepth(std::size_t depth);
    /// The depth; -1 for the unset record (depth 0 at the unset position).
    int getDerivativeDepth() const;
    /// Makes the record the unset record: depth 0, unset position, first partials the axes, the
    /// others zero, sides from below.
    void reset();

    /// The position, writable or as a copy; the unset point for an empty record.
    ///@{
    Point& Position() { return m_position; }
    Point Position() const { return m_position; }
    ///@}
    /// The partial of order i in u and j in v, 1 <= i + j <= 4; the unset vector for any other
    /// pair (the writable form hands out a scratch vector holding it).
    ///@{
    Vector& Derivative(std::size_t i, std::size_t j);
    Vector Derivative(std::size_t i, std::size_t j) const;
    ///@}

    /// Depth, the partials up to the depth and the sides; never the position.
    ///@{
    bool operator==(const Derived& other) const;
    bool operator!=(const Derived& other) const { return !(*this == other); }
    ///@}

    /// Exchanges the roles of u and v in the partials (Su with Sv, Suuv with Suvv, ...); depth and
    /// position stay.
    void swapUV();
    /// Negates the partials of odd order in dir (all slots); any other dir does nothing.
    void revert(QEL_ParamDirection dir);
    /// The old parameter dir is c times the new one: each partial times c to its order in dir.
    void applyTrafo(QEL_ParamDirection dir, const double& c);
    /// Unit speed in dir, when regular in dir.
    void normalize(QEL_ParamDirection dir);

    /// Regular in a direction: depth at least 1 and a non-vanishing partial in it; regular: both
    /// partials non-vanishing and not parallel. False for any other direction value.
    ///@{
    bool isRegular(QEL_ParamDirection dir) const;
    bool isRegular() const;
    ///@}

    /// The chain rule. The record becomes the record of S(phi(s, t)) for the parameter map phi
    /// given by its partials a = phi_s, b = phi_t, c = phi_ss, d = phi_st, e = phi_tt, f .. i the
    /// third and then the five fourth partials; the orders not given are zero. Every slot is
    /// recomputed from the old ones whatever the depth; depth, position and sides stay.
    ///@{
    void applyTrafo(const QEL_2dVector& a, const QEL_2dVector& b);
    void applyTrafo(const QEL_2dVector& a, const QEL_2dVector& b, const QEL_2dVector& c, const QEL_2dVector& d,
                    const QEL_2dVector& e);
    void applyTrafo(const QEL_2dVector& a, const QEL_2dVector& b, const QEL_2dVector& c, const QEL_2dVector& d,
                    const QEL_2dVector& e, const QEL_2dVector& f, const QEL_2dVector& g, const QEL_2dVector& h,
                    const QEL_2dVector& i);
    void applyTrafo(const QEL_2dVector& a, const QEL_2dVector& b, const QEL_2dVector& c, const QEL_2dVector& d,
                    const QEL_2dVector& e, const QEL_2dVector& f, const QEL_2dVector& g, const QEL_2dVector& h,
                    const QEL_2dVector& i, const QEL_2dVector& ssss, const QEL_2dVector& ssst,
                    const QEL_2dVector& sstt, const QEL_2dVector& sttt, const QEL_2dVector& tttt);
    ///@}
    /// The map a planar record carries in its partials, up to its depth; nothing at depth 0.
    void applyTrafo(const QEL_Surface2dPoint& map);

    /// The k-th derivative of S(c(s)) splits into D1[c_k], linear in the curve, and the rest.
    /// Zero when either record is too shallow.
    ///@{
    Vector getLinearPart(std::size_t k, const QEL_Curve2dPoint& c) const;
    Vector getNonLinearPart(std::size_t k, const QEL_Curve2dPoint& c) const;
    ///@}
    /// The partial (p, q) of S(phi) without D1[phi_(p,q)], for p + q = 2, 3 and 4 with the map
    /// partials up to order 1, 2 and 3; zero for any other pair or a record too shallow.
    ///@{
    Vector getNonLinearPart(std::size_t p, std::size_t q, const QEL_2dVector& a, const QEL_2dVector& b) const;
    Vector getNonLinearPart(std::size_t p, std::size_t q, const QEL_2dVector& a, const QEL_2dVector& b,
                            const QEL_2dVector& c, const QEL_2dVector& d, const QEL_2dVector& e) const;
    Vector getNonLinearPart(std::size_t p, std::size_t q, const QEL_2dVector& a, const QEL_2dVector& b,
                            const QEL_2dVector& c, const QEL_2dVector& d, const QEL_2dVector& e,
                            const QEL_2dVector& f, const QEL_2dVector& g, const QEL_2dVector& h,
                            const QEL_2dVector& i) const;
    ///@}

    /// The point of S(c(s)) at the record's position, as deep as both records reach; c's own
    /// position plays no part.
    CurvePoint getCurvePoint(const QEL_Curve2dPoint& c) const;
    /// Along the parameter line through the point with direction w, up to the depth.
    CurvePoint getCurvePoint(const QEL_2dVector& w) const;
    /// Along the u or v line; the unset curve point for any other dir.
    CurvePoint getCurvePoint(QEL_ParamDirection dir) const;
    /// The record of S(phi) at the record's position, as deep as both records reach (depth 0
    /// when either has no derivative), with limit sides 0.
    Derived getSurfacePoint(const QEL_Surface2dPoint& map) const;

protected:
    template <class, class>
    friend class SurfacePointRecord;

    /// Threshold of every squared length and determinant test of the records.
    static constexpr double m_tolerance = 1e-12;

    /// Loads a surface evaluation array of the given depth (N (d + 1)(d + 2)/2 doubles). The sides
    /// are always stored; null data makes the record unset and keeps the partials.
    void setData(std::size_t depth, const double* data, QEL_LimitSide sideU, QEL_LimitSide sideV);
    /// The limit side of v for QEL_PARAM_V, of u for any other value.
    QEL_LimitSide getLimitSide(QEL_ParamDirection dir) const { return dir == QEL_PARAM_V ? m_sideV : m_sideU; }
    /// The position as a point (an unset one stays unset), the partials up to the depth by the
    /// linear part. Always true.
    template <class Trafo>
    bool transformBy(const Trafo& trafo);
    /// Turns the parameter directions by angle, keeping the lengths of the first partials (regular
    /// records only).
    void applyTrafo(const double& angle);

    /// Slot of the partial (i, j) in m_partial, or PARTIAL_COUNT for a pair that names none.
    static std::size_t slotOf(std::size_t i, std::size_t j);

    /// Symmetric derivative forms over the stored partials, whatever the depth.
    ///@{
    Vector get_1st_deriv(const QEL_2dVector& a) const;
    Vector get_2nd_deriv(const QEL_2dVector& a, const QEL_2dVector& b) const;
    Vector get_3rd_deriv(const QEL_2dVector& a, const QEL_2dVector& b, const QEL_2dVector& c) const;
    Vector get_4th_deriv(const QEL_2dVector& a, const QEL_2dVector& b, const QEL_2dVector& c,
                         const QEL_2dVector& d) const;
    ///@}
    /// The terms of the partial of S(phi) in slot s other than D1[phi_s], for the map partials m
    /// (fourteen, in slot order).
    Vector nonLinearTerm(std::size_t s, const QEL_2dVector* m) const;
    /// Replaces every slot by the partial of S(phi).
    void compose(const QEL_2dVector* m);

    const Vector& su() const { return m_partial[0]; }
    const Vector& sv() const { return m_partial[1]; }

    std::size_t m_depth;
    Point m_position;
    Vector m_partial[PARTIAL_COUNT];
    QEL_LimitSide m_sideU;
    QEL_LimitSide m_sideV;
    /// What the writable Derivative hands out for a pair that names no partial.
    mutable Vector m_invalid;
};

} // namespace qel_detail
