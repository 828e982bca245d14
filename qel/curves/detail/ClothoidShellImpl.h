/*
 * Evaluates and edits a piece of spiral held as a center, two axes, limits and a domain. An
 * evaluation checks isValid, snaps the curve parameter to the domain's ends, maps it linearly onto
 * the limits and passes the result to the kernel, which works on plain arrays. transform,
 * setDomain, trim and extend work out their new fields first and hand them to replaceFields, which
 * puts the old ones back if a valid clothoid would become invalid. Because the getters give out
 * writable references, validity is not stored but tested anew by the methods that depend on it.
 */
#pragma once

// The bodies of the clothoid shell, included by the source that instantiates it for the planar
// and the spatial traits.

#include <cmath>
#include <cstddef>

#include "qel/curves/detail/ClothoidKernel.h"
#include "qel/curves/detail/ClothoidShell.h"
#include "qel/math/SimpleFunctions.h"
#include "qel/nurbs/detail/NurbsCurveShellImpl.h"

namespace qel_detail {

namespace clothoid {

// The unset value needs its own comparison, since isfinite filters out only NaN and the
// infinities.
template <std::size_t N, class V>
bool isFiniteTuple(V const& v)
{
    for (std::size_t k = 0; k < N; ++k)
        if (!std::isfinite(v[k]) || v[k] == QEL_UNSET)
            return false;
    return true;
}

/// Set, finite ends and a finite length (both limits and domain must have one). The negated unset
/// value is refused too: mirroring a range (revert) would turn it into the unset value.
inline bool isFiniteRange(QEL_Interval const& r)
{
    for (std::size_t i = 0; i < 2; ++i)
        if (!std::isfinite(r[i]) || r[i] == QEL_UNSET || r[i] == QEL_UNSET_NEGATIVE)
            return false;
    // Two finite ends can still lie too far apart: -1e308 and 1e308 give a length of 2e308, which
    // overflows to infinity.
    return std::isfinite(r.getLength());
}

/// The argument of trim, extend and setDomain: a finite increasing range.
inline bool isUsableRange(QEL_Interval const& r) { return isFiniteRange(r) && r.isIncreasing(); }

} // namespace clothoid

// Limits and domain start out equal, so clothoidParameter takes its identity branch until one of
// them changes.
template <class T>
ClothoidShell<T>::ClothoidShell()
    : m_center(Point::Origin),
      m_xAxis(Vector::XAxis),
      m_yAxis(Vector::YAxis),
      m_limits(-1.0, 1.0),
      m_domain(-1.0, 1.0),
      m_snapTolerance(clothoid::DEFAULT_SNAP_TOLERANCE)
{
}

template <class T>
ClothoidShell<T>::ClothoidShell(const ClothoidShell& other)
    : Interface(other),
      m_center(other.m_center),
      m_xAxis(other.m_xAxis),
      m_yAxis(other.m_yAxis),
      m_limits(other.m_limits),
      m_domain(other.m_domain),
      m_snapTolerance(other.m_snapTolerance)
{
}

template <class T>
ClothoidShell<T>::ClothoidShell(Point const& center, Vector const& xAxis, Vector const& yAxis,
                                QEL_Interval const& limits, QEL_Interval const& domain)
    : m_center(center),
      m_xAxis(xAxis),
      m_yAxis(yAxis),
      m_limits(limits),
      m_domain(domain),
      m_snapTolerance(clothoid::DEFAULT_SNAP_TOLERANCE)
{
}

template <class T>
ClothoidShell<T>& ClothoidShell<T>::operator=(const ClothoidShell& other)
{
    if (this != &other) {
        Interface::operator=(other);
        m_center = other.m_center;
        m_xAxis = other.m_xAxis;
        m_yAxis = other.m_yAxis;
        m_limits = other.m_limits;
        m_domain = other.m_domain;
        m_snapTolerance = other.m_snapTolerance;
    }
    return *this;
}

template <class T>
bool ClothoidShell<T>::isValid() const
{
    using namespace clothoid;
    constexpr std::size_t N = T::dimension;
    // Tested first, so that the length and angle tests below work on ordinary numbers only.
    if (!isFiniteTuple<N>(m_center) || !isFiniteTuple<N>(m_xAxis) || !isFiniteTuple<N>(m_yAxis) ||
        !isFiniteRange(m_limits) || !isFiniteRange(m_domain))
        return false;
    // The axis threshold applies to the squared length: an axis 1e-4 long gives 1e-8 and fails,
    // one 2e-4 long gives 4e-8 and passes. The limits need only length and may run backwards,
    // while the domain must also increase.
    return m_xAxis.LengthSqr() > LENGTH_TOLERANCE && m_yAxis.LengthSqr() > LENGTH_TOLERANCE &&
           !m_xAxis.isParallel(m_yAxis, PARALLEL_TOLERANCE) && m_limits.getLength() > LENGTH_TOLERANCE &&
           m_domain.getLength() > LENGTH_TOLERANCE && m_domain.isIncreasing();
}

template <class T>
bool ClothoidShell<T>::isRegularClothoid() const
{
    // The length difference is absolute, not relative to the size of the axes: lengths 1000 and
    // 1000.001 differ by 1e-3 and already fail.
    return isValid() && m_xAxis.isOrthogonal(m_yAxis, clothoid::PARALLEL_TOLERANCE) &&
           std::fabs(m_xAxis.Length() - m_yAxis.Length()) <= 1e-4;
}

template <class T>
QEL_Geometry_ptr ClothoidShell<T>::clone() const
{
    return nurbs_shell::cloneOf(static_cast<Self const&>(*this));
}

template <class T>
void ClothoidShell<T>::clothoidParameter(double u, double& t, double& sigma) const
{
    // With equal intervals the parameter passes through unchanged, free of the rounding that the
    // division and interpolation below could add.
    if (m_domain == m_limits) {
        t = u;
        sigma = 1.0;
        return;
    }
    // For domain [0, 2] and limits [1, -1], u = 0.5 lies a quarter of the way along, so t = 0.5,
    // and sigma is -2 / 2 = -1: limits that run backwards reverse the odd derivatives. The
    // division needs a domain of non-zero length, which evaluate ensures by calling isValid
    // beforehand.
    t = m_limits.getValueAtBarycentricCoordinate(m_domain.getBarycentricCoordinateOf(u));
    sigma = m_limits.getDiagonal() / m_domain.getDiagonal();
}

template <class T>
bool ClothoidShell<T>::replaceFields(Point const& center, Vector const& xAxis, Vector const& yAxis,
                                     QEL_Interval const& limits, QEL_Interval const& domain, double snapTolerance)
{
    // Must be read before assign overwrites the members. isValid looks only at the members, so the
    // new fields have to be put in place to be tested, and the copies below are what makes the way
    // back possible.
    const bool wasValid = isValid();
    const Point oldCenter = m_center;
    const Vector oldX = m_xAxis;
    const Vector oldY = m_yAxis;
    const QEL_Interval oldLimits = m_limits;
    const QEL_Interval oldDomain = m_domain;
    const double oldTolerance = m_snapTolerance;
    assign(center, xAxis, yAxis, limits, domain, snapTolerance);
    // A clothoid that was invalid already takes the new fields whatever they are; only the step
    // from valid to invalid is refused.
    if (!wasValid || isValid())
        return true;
    assign(oldCenter, oldX, oldY, oldLimits, oldDomain, oldTolerance);
    return false;
}

template <class T>
bool ClothoidShell<T>::evaluate(double u, double* out, std::size_t nDeriv) const
{
    if (!out || !isValid())
        return false;
    const double lo = m_domain.getMin();
    const double hi = m_domain.getMax();
    // The snap comes before the domain test, so a parameter just outside is moved to the end
    // instead of refused. With domain [-1, 1] and the default tolerance, 1.00000005 evaluates at
    // 1, while 1.0001 is refused.
    if (std::fabs(u - lo) <= m_snapTolerance)
        u = lo;
    else if (std::fabs(u - hi) <= m_snapTolerance)
        u = hi;
    else if (!m_domain.contains(u))
        return false;
    double t;
    double sigma;
    clothoidParameter(u, t, sigma);
    return clothoid::evaluate(T::dimension, m_center, m_xAxis, m_yAxis, t, sigma, out, nDeriv);
}

template <class T>
bool ClothoidShell<T>::getBoundingBox(Box& box) const
{
    // Reset before the validity test, so a failed call does not leave the caller's earlier box in
    // place.
    box.reset();
    if (!isValid())
        return false;
    double p[T::dimension];
    if (evaluate(m_domain[0], p, 0))
        box.expandBy(static_cast<double const*>(p));
    if (evaluate(m_domain[1], p, 0))
        box.expandBy(static_cast<double const*>(p));
    // The limits may run backwards, but coordinateExtremes expects lo < hi.
    const double lo = m_limits.getMin();
    const double hi = m_limits.getMax();
    // The extremes are evaluated at their clothoid parameters: mapped to the curve parameter
    // and back they would land beside the extreme where the domain's values are coarse (a
    // domain far from zero), and the box would miss the curve's points there.
    for (std::size_t k = 0; k < T::dimension; ++k) {
        double params[8];
        // For unit axes and limits [-2, 2] the x coordinate turns at t = 1 and 1.73 and at their
        // negatives; the next candidate, 2.24, is outside. Four on each side are enough even for
        // long limits, because the spiral winds inwards and later extremes lie between the earlier
        // ones.
        const std::size_t n = clothoid::coordinateExtremes(m_xAxis[k], m_yAxis[k], lo, hi, params);
        for (std::size_t i = 0; i < n; ++i)
            if (clothoid::evaluate(T::dimension, m_center, m_xAxis, m_yAxis, params[i], 1.0, p, 0))
                box.expandBy(static_cast<double const*>(p));
    }
    return true;
}

template <class T>
bool ClothoidShell<T>::transform(Trafo const& trafo)
{
    if (!isValid() || !trafo.isReversable())
        return false;
    // The image of center + C X + S Y under an affine map is the same formula with mapped center
    // and axes, so limits and domain carry over unchanged. Locals keep the object intact until
    // replaceFields decides.
    Point center;
    Vector x;
    Vector y;
    trafo.applyTrafo(m_center, center);
    trafo.applyTrafo(m_xAxis, x);
    trafo.applyTrafo(m_yAxis, y);
    // An image that overflows, or whose axes collapse or fall parallel, is refused.
    return replaceFields(center, x, y, m_limits, m_domain, m_snapTolerance);
}

template <class T>
bool ClothoidShell<T>::isEqual(Self const& other, double tol) const
{
    // Comes before the validity tests, so even an invalid clothoid equals itself.
    if (static_cast<ClothoidShell const*>(&other) == this)
        return true;
    // Directions are compared within this fixed angle of 0.1 degree; a larger tol loosens the
    // lengths and positions but not the directions.
    constexpr double ANGLE = 0.001745329252;
    return isValid() && other.isValid() && Dist(m_center, other.m_center) <= tol &&
           m_xAxis.isParallelWithSameOrientation(other.m_xAxis, ANGLE) &&
           m_yAxis.isParallelWithSameOrientation(other.m_yAxis, ANGLE) &&
           std::fabs(m_xAxis.Length() - other.m_xAxis.Length()) <= tol &&
           std::fabs(m_yAxis.Length() - other.m_yAxis.Length()) <= tol && m_limits.isEqual(other.m_limits, tol) &&
           m_domain.isEqual(other.m_domain, tol);
}

template <class T>
bool ClothoidShell<T>::isEqual(Interface const& other, double tol) const
{
    return nurbs_shell::isEqualKind(static_cast<Self const&>(*this), other, tol);
}

template <class T>
bool ClothoidShell<T>::isClosed(double) const
{
    return false;
}

template <class T>
int ClothoidShell<T>::getContinuityAt(double) const
{
    return clothoid::SMOOTH_CONTINUITY;
}

template <class T>
bool ClothoidShell<T>::setDomain(QEL_Interval const& domain)
{
    // A decreasing domain would leave a curve that evaluates nowhere.
    if (!clothoid::isUsableRange(domain))
        return false;
    // Keeps the tolerance the same fraction of the domain: stretching a domain from length 2 to
    // 200 turns 1.2e-7 into 1.2e-5. It has to be worked out while m_domain is still the old one.
    const double tolerance = m_snapTolerance * (domain.getLength() / m_domain.getLength());
    return replaceFields(m_center, m_xAxis, m_yAxis, m_limits, domain, tolerance);
}

template <class T>
void ClothoidShell<T>::setParameterSnapTolerance(double tol)
{
    m_snapTolerance = QEL_SimpleFunctions::validateTolerance(tol, true, clothoid::DEFAULT_SNAP_TOLERANCE,
                                                             2.220446049250313e-16, 0.001);
}

template <class T>
bool ClothoidShell<T>::createNurbsCurve(NurbsPtr&) const
{
    return false;
}

template <class T>
bool ClothoidShell<T>::revert()
{
    if (!isValid())
        return false;
    // Both steps belong together. With limits [0, 4] and domain [1, 3], u = 1.5 gives t = 1;
    // afterwards limits [4, 0] and domain [-3, -1] give t = 1 at u = -1.5. The lengths stay the
    // same, so no rollback is needed.
    m_limits.swapLimits();
    m_domain.revert();
    return true;
}

template <class T>
bool ClothoidShell<T>::smoothParameterization(bool, QEL_ListOfDouble* oldBreaks, QEL_ListOfDouble* newBreaks)
{
    if (!isValid())
        return false;
    // With only one list given, neither is written and the call still succeeds.
    if (oldBreaks && newBreaks) {
        QEL_ListOfDouble* lists[2] = {oldBreaks, newBreaks};
        for (QEL_ListOfDouble* list : lists) {
            list->resize(2);
            (*list)[0] = m_domain[0];
            (*list)[1] = m_domain[1];
        }
    }
    return true;
}

template <class T>
bool ClothoidShell<T>::trim(QEL_Interval const& range)
{
    if (!clothoid::isUsableRange(range))
        return false;
    // Equal within the snap tolerance first, so that ends just outside the domain are no refusal.
    if (m_domain.isEqual(range, m_snapTolerance))
        return true;
    if (!m_domain.contains(range))
        return false;
    // Each end is treated separately and mapped through the old m_limits, not through this copy,
    // which is already changing. Domain [0, 4] with limits [0, 2] trimmed to [1, 4] gives limits
    // [0.5, 2]; the end that did not move keeps its exact value.
    QEL_Interval limits = m_limits;
    for (std::size_t i = 0; i < 2; ++i)
        if (std::fabs(range[i] - m_domain[i]) > m_snapTolerance)
            limits[i] = m_limits.getValueAtBarycentricCoordinate(m_domain.getBarycentricCoordinateOf(range[i]));
    return replaceFields(m_center, m_xAxis, m_yAxis, limits, range, m_snapTolerance);
}

template <class T>
bool ClothoidShell<T>::extend(QEL_Interval const& range)
{
    if (!clothoid::isUsableRange(range) || !range.contains(m_domain))
        return false;
    // Barycentric coordinates outside [0, 1] extrapolate: domain [0, 2] with limits [0, 1]
    // extended to [-2, 4] gives coordinates -1 and 2, hence limits [-1, 2].
    const QEL_Interval limits = m_limits.getValuesAtBarycentricCoordinates(m_domain.getBarycentricCoordinatesOf(range));
    // A range far beyond the domain can carry the clothoid parameter past the finite doubles.
    if (!clothoid::isFiniteRange(limits))
        return false;
    return replaceFields(m_center, m_xAxis, m_yAxis, limits, range, m_snapTolerance);
}

template <class T>
QEL_KnotVector ClothoidShell<T>::getFitKnotVector() const
{
    if (!isValid())
        return QEL_KnotVector();
    const double spans = std::floor(m_limits.getLength() / (clothoid::PI / 4.0));
    // Compared as doubles before the cast, because converting a double too large for size_t is
    // undefined. The default limits have length 2, and 2 / (pi/4) = 2.55 gives two spans.
    const std::size_t n = spans < static_cast<double>(MAX_FIT_SPANS) ? static_cast<std::size_t>(spans) : MAX_FIT_SPANS;
    if (n <= 1)
        return QEL_KnotVector(3, m_domain);
    // The span ends listed at once: inserting the knots one by one would cost n^2.
    QEL_ListOfDouble breaks(n + 1, 0.0);
    // The two ends are copied rather than interpolated, so the knots match the domain exactly.
    breaks[0] = m_domain[0];
    for (std::size_t b = 1; b < n; ++b)
        breaks[b] = m_domain.getValueAtBarycentricCoordinate(static_cast<double>(b) / static_cast<double>(n));
    breaks[n] = m_domain[1];
    return QEL_KnotVector(3, breaks, false);
}

} // namespace qel_detail
