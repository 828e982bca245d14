/*
 * Carries out the algebra of curve point records: change of parameter, unit-speed form, curvature
 * and weighted averages. getImage solves for the derivatives of a parameter change phi, one order
 * after the other; applyTrafo then puts such a phi into a record in place, while getCurvePoint
 * builds a new record from it. averageCurvePoints uses this pair to bring both inputs to a common
 * parameter before mixing them. d1 to d4 hold values at any depth, and the depth says how many of
 * them count. eval_direction refills the direction cache before it is read, so code that changes a
 * derivative or the side has nothing to invalidate.
 */
#pragma once

// Member definitions of the curve point records; included only by the sources that instantiate
// them (Curve1dPoint.cpp, Curve2dPoint.cpp, Curve3dPoint.cpp).

#include <algorithm>
#include <cmath>

#include "qel/geometry/Curve1dPoint.h"
#include "qel/geometry/detail/CurvePointRecord.h"

namespace qel_detail {

/// Squared length from which a higher derivative may give the direction at a singular point.
constexpr double CURVE_POINT_SINGULAR_TOLERANCE = 1e-12;

/// Constants and helpers of the planar and space records' traits.
namespace curve_record {
/// Threshold of squared curvatures and cross products.
constexpr double EPS = 2.220446049250313e-16;
/// pi / 2 and pi.
///@{
constexpr double HALF_PI = 1.5707963267948966;
constexpr double PI = 3.141592653589793;
///@}
/// Directions closer than 0.1 degree need no turning before an average.
constexpr double AVERAGE_PARALLEL_ANGLE = 0.001745329252;

// Needs a non-zero d1; normalize checks isRegular before it asks for the factor. For d1 = (3, 4)
// the result is 1/5 = 0.2.
template <class V>
double normalFormFactor(const V& d1)
{
    return 1.0 / std::sqrt(d1 * d1);
}

/// The unit mean of two directions taken as lines: b is flipped when it points against a.
template <class V>
V averageDirection(const V& a, const V& b, double w)
{
    // With a = (1, 0), b = (-1, 0) and w = 0.5 the dot product is -1, so b is subtracted and the
    // mean is (1, 0); adding would cancel to zero. Perpendicular directions (dot product 0) also
    // take the subtracting branch.
    V mean = a * b > 0.0 ? (1.0 - w) * a + w * b : (1.0 - w) * a - w * b;
    return mean.normalize();
}
}  // namespace curve_record

// The empty initialisers are needed: for scalar curves the vectors are plain doubles, which would
// be indeterminate if left out of the list.
template <class D, class T>
CurvePointRecord<D, T>::CurvePointRecord()
    : m_depth(0), m_position(T::unsetPoint()), m_d1(T::firstAxis()), m_d2(), m_d3(), m_d4(),
      m_side(QEL_LIMIT_FROM_BELOW), m_direction(), m_regular(false), m_directionLength(QEL_UNSET)
{
}

template <class D, class T>
CurvePointRecord<D, T>::CurvePointRecord(std::size_t depth)
    : m_depth(std::min(depth, MAX_DEPTH)), m_position(), m_d1(T::firstAxis()), m_d2(), m_d3(), m_d4(),
      m_side(QEL_LIMIT_FROM_BELOW), m_direction(), m_regular(false), m_directionLength(QEL_UNSET)
{
}

// Delegates to the depth 0 constructor first because setData writes only d1 up to the depth, and
// nothing but the side and position for null data; the remaining derivatives keep the defaults set
// here.
template <class D, class T>
CurvePointRecord<D, T>::CurvePointRecord(std::size_t depth, double const* data, QEL_LimitSide side)
    : CurvePointRecord(std::size_t(0))
{
    setData(depth, data, side);
}

// The cast to std::size_t selects the depth constructor. For scalar curves Point is double, and a
// bare 0 would convert to either type equally well, making the call ambiguous.
template <class D, class T>
CurvePointRecord<D, T>::CurvePointRecord(Point const& position) : CurvePointRecord(std::size_t(0))
{
    m_position = position;
}

template <class D, class T>
CurvePointRecord<D, T>::CurvePointRecord(Point const& position, Vector const& d1)
    : CurvePointRecord(std::size_t(1))
{
    m_position = position;
    m_d1 = d1;
}

template <class D, class T>
CurvePointRecord<D, T>::CurvePointRecord(Point const& position, Vector const& d1, Vector const& d2)
    : CurvePointRecord(position, d1)
{
    // The delegated constructor left the depth at 1, so each longer constructor must raise it
    // along with storing its own derivative.
    m_depth = 2;
    m_d2 = d2;
}

template <class D, class T>
CurvePointRecord<D, T>::CurvePointRecord(Point const& position, Vector const& d1, Vector const& d2,
                                         Vector const& d3)
    : CurvePointRecord(position, d1, d2)
{
    m_depth = 3;
    m_d3 = d3;
}

template <class D, class T>
CurvePointRecord<D, T>::CurvePointRecord(Point const& position, Vector const& d1, Vector const& d2,
                                         Vector const& d3, Vector const& d4)
    : CurvePointRecord(position, d1, d2, d3)
{
    m_depth = 4;
    m_d4 = d4;
}

// As this constructor is declared, the class gets no implicit move, so moving a record also copies
// and resets the side. Code that needs the side on a copy must set it afterwards, since the side
// decides the sign of the direction at a singular point.
template <class D, class T>
CurvePointRecord<D, T>::CurvePointRecord(const CurvePointRecord& other)
    : m_depth(other.m_depth), m_position(other.m_position), m_d1(other.m_d1), m_d2(other.m_d2),
      m_d3(other.m_d3), m_d4(other.m_d4), m_side(QEL_LIMIT_FROM_BELOW), m_direction(), m_regular(false),
      m_directionLength(QEL_UNSET)
{
}

template <class D, class T>
CurvePointRecord<D, T>& CurvePointRecord<D, T>::operator=(const CurvePointRecord& other)
{
    if (this != &other) {
        m_depth = other.m_depth;
        m_position = other.m_position;
        m_d1 = other.m_d1;
        m_d2 = other.m_d2;
        m_d3 = other.m_d3;
        m_d4 = other.m_d4;
        m_side = other.m_side;
    }
    // The cache members keep their former values, which has no effect because eval_direction
    // overwrites them before use.
    return *this;
}

// Any k outside 1 to 3 lands on d4, so callers must check the range first, as Derivative does, or
// loop within the depth.
template <class D, class T>
const typename T::Vector& CurvePointRecord<D, T>::derivativeRef(std::size_t k) const
{
    switch (k) {
    case 1: return m_d1;
    case 2: return m_d2;
    case 3: return m_d3;
    default: return m_d4;
    }
}

template <class D, class T>
typename T::Vector& CurvePointRecord<D, T>::Derivative(std::size_t k)
{
    if (k < 1 || k > MAX_DEPTH) {
        // A reference has to point at something that outlives the call, hence the member. It is
        // set again on each such call, so a value written through an earlier reference does not
        // show up here.
        m_direction = T::unsetVector();
        return m_direction;
    }
    // The cast is legitimate because this overload runs only on a non-const record.
    return const_cast<Vector&>(derivativeRef(k));
}

template <class D, class T>
typename T::Vector CurvePointRecord<D, T>::Derivative(std::size_t k) const
{
    if (k < 1 || k > MAX_DEPTH)
        return T::unsetVector();
    return derivativeRef(k);
}

template <class D, class T>
int CurvePointRecord<D, T>::getDerivativeDepth() const
{
    // The position is looked at only for depth 0: a record of depth 2 with an unset position still
    // reports 2. The -1 lets a minimum over two records show that one of them is empty.
    if (m_depth > 0)
        return static_cast<int>(m_depth);
    return m_position == T::unsetPoint() ? -1 : 0;
}

template <class D, class T>
void CurvePointRecord<D, T>::setDerivativeDepth(std::size_t depth)
{
    // Raising the depth clears nothing, so derivatives left from earlier use count again.
    m_depth = std::min(depth, MAX_DEPTH);
}

template <class D, class T>
void CurvePointRecord<D, T>::setData(std::size_t depth, double const* data, QEL_LimitSide side)
{
    // Stored before the null test, so an emptied record takes the given side too.
    m_side = side;
    if (data == nullptr) {
        m_depth = 0;
        m_position = T::unsetPoint();
        return;
    }
    m_depth = std::min(depth, MAX_DEPTH);
    m_position = T::loadPoint(data);
    // The array must hold dimension * (depth + 1) doubles, with the depth after clamping. In space
    // with depth 2 that is 9: the position at 0 to 2, d1 at 3 to 5, d2 at 6 to 8.
    for (std::size_t k = 1; k <= m_depth; ++k)
        const_cast<Vector&>(derivativeRef(k)) = T::loadVector(data + T::dimension * k);
}

template <class D, class T>
void CurvePointRecord<D, T>::reset()
{
    m_depth = 0;
    m_position = T::unsetPoint();
    m_d1 = T::firstAxis();
    m_d2 = m_d3 = m_d4 = Vector();
    m_side = QEL_LIMIT_FROM_BELOW;
}

template <class D, class T>
bool CurvePointRecord<D, T>::isRegular() const
{
    // The depth test matters because an empty record has the first axis as d1 and would pass on
    // length alone. The bound on the square means a length of at least 1e-6.
    return m_depth > 0 && m_d1 * m_d1 >= m_tolerance;
}

template <class D, class T>
bool CurvePointRecord<D, T>::operator==(const D& other) const
{
    const CurvePointRecord& o = other;
    if (this == &o)
        return true;
    if (m_depth != o.m_depth)
        return false;
    for (std::size_t k = 1; k <= m_depth; ++k)
        if (!(derivativeRef(k) == o.derivativeRef(k)))
            return false;
    return m_side == o.m_side;
}

// Tries d1, then d2, d3 and d4, and takes the first that is long enough. It is const but writes
// the mutable cache.
template <class D, class T>
void CurvePointRecord<D, T>::eval_direction() const
{
    m_direction = m_d1;
    m_regular = m_d1 * m_d1 >= m_tolerance;
    if (m_regular) {
        m_direction = T::unit(m_direction);
        m_directionLength = QEL_UNSET;
        return;
    }
    // Near t the curve moves like d_k h^(k-1): even orders change sign with the side.
    Vector candidate = Vector();
    // At a singular point with d2 = (0, 2) the direction is (0, 1) from above and (0, -1) from
    // below, where the curve is still running towards the point. The odd order d3 needs no such
    // sign.
    if (m_d2 * m_d2 >= CURVE_POINT_SINGULAR_TOLERANCE)
        candidate = m_side == QEL_LIMIT_FROM_BELOW ? -m_d2 : m_d2;
    else if (m_d3 * m_d3 >= CURVE_POINT_SINGULAR_TOLERANCE)
        candidate = m_d3;
    else if (m_d4 * m_d4 >= CURVE_POINT_SINGULAR_TOLERANCE)
        candidate = m_side == QEL_LIMIT_FROM_BELOW ? -m_d4 : m_d4;

    const double lengthSqr = candidate * candidate;
    // The candidate is still zero when no derivative qualified, and that case ends in the unset
    // vector.
    if (lengthSqr >= m_tolerance) {
        m_directionLength = std::sqrt(lengthSqr);
        m_direction = T::unit(candidate);
    } else {
        m_direction = T::unsetVector();
        m_directionLength = QEL_UNSET;
    }
}

template <class D, class T>
typename T::Vector CurvePointRecord<D, T>::getDirection() const
{
    eval_direction();
    return m_direction;
}

template <class D, class T>
void CurvePointRecord<D, T>::applyTrafo(double const& a1, double const& a2, double const& a3,
                                        double const& a4)
{
    // Highest order first: each line reads the old values.
    const double a1Sqr = a1 * a1;
    m_d4 = (a1Sqr * a1Sqr) * m_d4 + (6.0 * a1Sqr * a2) * m_d3 + (3.0 * a2 * a2 + 4.0 * a1 * a3) * m_d2 +
           a4 * m_d1;
    m_d3 = (a1Sqr * a1) * m_d3 + (3.0 * a1 * a2) * m_d2 + a3 * m_d1;
    // With d1 = 2, d2 = 3, a1 = 2 and a2 = 1 this gives 4 * 3 + 1 * 2 = 14; had d1 been scaled to
    // 4 first, it would give 16.
    m_d2 = a1Sqr * m_d2 + a2 * m_d1;
    m_d1 = a1 * m_d1;
}

template <class D, class T>
void CurvePointRecord<D, T>::applyTrafo(QEL_Curve1dPoint const& f)
{
    const std::size_t depth = f.m_depth;
    // Orders that f lacks count as zero through the default arguments. With f at depth 0 the
    // record stays unchanged.
    if (depth >= 4)
        applyTrafo(f.m_d1, f.m_d2, f.m_d3, f.m_d4);
    else if (depth == 3)
        applyTrafo(f.m_d1, f.m_d2, f.m_d3);
    else if (depth == 2)
        applyTrafo(f.m_d1, f.m_d2);
    else if (depth == 1)
        applyTrafo(f.m_d1);
}

// Each phi_k is chosen so that the new d_k has no component along d1, using the lower ones already
// found. For d1 = (2, 0) and d2 = (2, 4): g = 4, a = 4, phi1 = 0.5, phi2 = -0.25, and applyTrafo
// yields d1 = (1, 0) and d2 = (0, 1).
template <class D, class T>
void CurvePointRecord<D, T>::normalize()
{
    if (!isRegular())
        return;
    const double g = m_d1 * m_d1;
    const double a = m_d1 * m_d2;
    const double b = m_d1 * m_d3;
    const double f = m_d1 * m_d4;
    const double phi1 = T::normalFormFactor(m_d1);
    const double phi2 = -a * phi1 * phi1 / g;
    const double phi3 = -phi1 * (3.0 * phi2 * a + phi1 * phi1 * b) / g;
    const double phi4 =
        -(a * (3.0 * phi2 * phi2 + 4.0 * phi1 * phi3) + phi1 * phi1 * (6.0 * phi2 * b + phi1 * phi1 * f)) / g;
    applyTrafo(phi1, phi2, phi3, phi4);
}

// Equals applyTrafo(-1): the k-th derivative gains the factor (-1)^k, so d2 and d4 stay.
template <class D, class T>
void CurvePointRecord<D, T>::revert()
{
    m_d1 = -m_d1;
    m_d3 = -m_d3;
}

template <class D, class T>
double CurvePointRecord<D, T>::getImage(Vector const& v) const
{
    if (m_depth < 1)
        return QEL_UNSET;
    const double g = m_d1 * m_d1;
    if (g >= m_tolerance)
        return (v * m_d1) / g;
    eval_direction();
    if (m_directionLength == QEL_UNSET || m_directionLength == 0.0)
        return 0.0;

    const bool below = m_side == QEL_LIMIT_FROM_BELOW;
    // Solves v = d2 h^2 / 2 along d2. For d2 = (0, 4) and v = (0, 8), x = 2 * 32 / 16 = 4 and h =
    // 2, returned as -2 from below. A v pointing against d2 cannot be reached by an even power and
    // gives 0; the cubic case keeps its sign through cbrt.
    if (m_d2 * m_d2 >= CURVE_POINT_SINGULAR_TOLERANCE) {
        const double x = 2.0 * (v * m_d2) / (m_d2 * m_d2);
        const double h = x > 0.0 ? std::sqrt(x) : 0.0;
        return below ? -h : h;
    }
    if (m_d3 * m_d3 >= CURVE_POINT_SINGULAR_TOLERANCE)
        return std::cbrt(6.0 * (v * m_d3) / (m_d3 * m_d3));
    if (m_d4 * m_d4 >= CURVE_POINT_SINGULAR_TOLERANCE) {
        const double x = 24.0 * (v * m_d4) / (m_d4 * m_d4);
        const double h = x > 0.0 ? std::sqrt(std::sqrt(x)) : 0.0;
        return below ? -h : h;
    }
    return 0.0;
}

// At each order the terms already fixed by lower orders are subtracted from other's derivative,
// and the rest is projected on d1. Scalar example: d1 = 2, d2 = 1 against d1 = 6, d2 = 4 gives p1
// = 3 and p2 = (4 - 9 * 1) / 2 = -2.5; check: 9 * 1 - 2.5 * 2 = 4.
template <class D, class T>
QEL_Curve1dPoint CurvePointRecord<D, T>::getImage(D const& otherRecord) const
{
    const CurvePointRecord& other = otherRecord;
    const int n = std::min(getDerivativeDepth(), other.getDerivativeDepth());
    // Without the max, -1 from an empty record would turn into a huge unsigned depth and be
    // clamped to 4.
    QEL_Curve1dPoint phi(static_cast<std::size_t>(std::max(n, 0)));
    if (n >= 1)
        phi.m_d1 = getImage(other.m_d1);
    const double p1 = phi.m_d1;
    if (n >= 2)
        phi.m_d2 = getImage(other.m_d2 - (p1 * p1) * m_d2);
    const double p2 = phi.m_d2;
    if (n >= 3)
        phi.m_d3 = getImage(other.m_d3 - ((p1 * p1 * p1) * m_d3 + (3.0 * p1 * p2) * m_d2));
    const double p3 = phi.m_d3;
    if (n >= 4)
        phi.m_d4 = getImage(other.m_d4 - ((p1 * p1 * p1 * p1) * m_d4 + (6.0 * p1 * p1 * p2) * m_d3 +
                                          (4.0 * p1 * p3 + 3.0 * p2 * p2) * m_d2));
    return phi;
}

template <class D, class T>
typename T::Vector CurvePointRecord<D, T>::getLinearPart(std::size_t k, QEL_Curve1dPoint const& f) const
{
    if (k < 1 || k > MAX_DEPTH || m_depth < 1 || f.getDerivativeDepth() < static_cast<int>(k))
        return Vector();
    return f.derivativeRef(k) * m_d1;
}

template <class D, class T>
typename T::Vector CurvePointRecord<D, T>::getNonLinearPart(std::size_t k, QEL_Curve1dPoint const& f) const
{
    // f needs depth k - 1 only, because the k-th derivative of f occurs solely in the linear part.
    if (k < 2 || k > MAX_DEPTH || k > m_depth || static_cast<int>(k) - 1 > f.getDerivativeDepth())
        return Vector();
    const double f1 = f.m_d1;
    const double f2 = f.m_d2;
    const double f3 = f.m_d3;
    switch (k) {
    case 2: return (f1 * f1) * m_d2;
    case 3: return (3.0 * f1 * f2) * m_d2 + (f1 * f1 * f1) * m_d3;
    default:
        return (4.0 * f1 * f3 + 3.0 * f2 * f2) * m_d2 + (6.0 * f1 * f1 * f2) * m_d3 + (f1 * f1 * f1 * f1) * m_d4;
    }
}

template <class D, class T>
D CurvePointRecord<D, T>::getCurvePoint(QEL_Curve1dPoint const& f) const
{
    // An empty f reports -1, so it takes the same exit as depth 0 and just the position is
    // returned.
    const int n = std::min({static_cast<int>(m_depth), f.getDerivativeDepth(), static_cast<int>(MAX_DEPTH)});
    if (n < 1)
        return D(m_position);
    D result(static_cast<std::size_t>(n));
    CurvePointRecord& r = result;
    r.m_position = m_position;
    r.m_d1 = getLinearPart(1, f);
    for (std::size_t k = 2; k <= static_cast<std::size_t>(n); ++k)
        const_cast<Vector&>(r.derivativeRef(k)) = getLinearPart(k, f) + getNonLinearPart(k, f);
    return result;
}

// The cases are the quotient rule applied to K = d2/g - a d1/g^2, with g' = 2a and a' = d2 . d2 +
// d1 . d3. For d1 = (2, 0) and d2 = (2, 4), g = 4 and a = 4, so K = ((2, 4) - (2, 0)) / 4 = (0,
// 1).
template <class D, class T>
auto FrameCurvePointRecord<D, T>::getCurvatureVectorDerivative(std::size_t k) const -> Vector
{
    const Vector& d1 = this->m_d1;
    const Vector& d2 = this->m_d2;
    const Vector& d3 = this->m_d3;
    const Vector& d4 = this->m_d4;
    const double g = d1 * d1;
    if (k + 2 > this->m_depth || g < Base::m_tolerance)
        return T::unsetVector();
    const double a = d1 * d2;
    switch (k) {
    case 0: return (d2 - (a / g) * d1) * (1.0 / g);
    case 1: {
        const double h = d2 * d2 + d1 * d3 - 4.0 * a * a / g;
        return (-(h / (g * g))) * d1 - (3.0 * a / (g * g)) * d2 + (1.0 / g) * d3;
    }
    case 2: {
        const double b = d1 * d3;
        const double c = d2 * d2;
        const double e = d2 * d3;
        const double f = d1 * d4;
        const double h = c + b - 4.0 * a * a / g;
        const double x = 3.0 * e + f - (c + b - 2.0 * a * a / g) * (12.0 * a / g);
        return (-(x / (g * g))) * d1 - (4.0 * h / (g * g)) * d2 - (5.0 * a / (g * g)) * d3 + (1.0 / g) * d4;
    }
    // An ordinary k above 2 already fails the depth test, as the depth is at most 4; this catches
    // a k so large that k + 2 wraps around.
    default: return T::unsetVector();
    }
}

template <class D, class T>
D FrameCurvePointRecord<D, T>::getCurvePoint(D const& other) const
{
    return Base::getCurvePoint(this->getImage(other));
}

// Derivatives taken in different parameters cannot be mixed directly, so the copies are
// re-expressed first. The position needs no such step and is the plain weighted mean.
template <class Traits, class Record, class Align>
Record averageCurvePoints(Record const& a, Record const& b, double w, int mode, Align align)
{
    const int n = std::min(a.getDerivativeDepth(), b.getDerivativeDepth());
    if (n < 0)
        return Record();
    const typename Record::Point position = (1.0 - w) * a.Position() + w * b.Position();
    // The projections in getImage divide by |d1|^2, so a singular input reduces the result to its
    // position.
    if (n < 1 || !a.isRegular() || !b.isRegular())
        return Record(position);

    Record A(a);
    Record B(b);
    align(A, B, a, b, w);

    Record result(static_cast<std::size_t>(n));
    result.Position() = position;
    if (mode == 1) {
        // Also handles opposite directions: with d1 = (2, 0) in A and (-4, 0) in B, phi' is -0.5
        // and B's d1 becomes (2, 0).
        B.applyTrafo(B.getImage(A));
    } else if (mode == 2) {
        A.applyTrafo(A.getImage(B));
    } else {
        // Must be set before the two getImage calls, which use result as their target. Its higher
        // derivatives are still zero, so those of A and B lose their components along their own
        // d1.
        result.Derivative(1) = Traits::averageDirection(A.Derivative(1), B.Derivative(1), w);
        A.applyTrafo(A.getImage(result));
        B.applyTrafo(B.getImage(result));
    }
    // Overwrites the target direction with the average. Orders above n in A or B were not fully
    // re-expressed and are left out.
    for (std::size_t k = 1; k <= static_cast<std::size_t>(n); ++k)
        result.Derivative(k) = (1.0 - w) * A.Derivative(k) + w * B.Derivative(k);
    return Record(result);
}

} // namespace qel_detail
