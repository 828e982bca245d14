/*
 * Defines the member templates that wrap an m_core of type QEL_NurbsCurveBase in a typed curve
 * interface, with the traits T supplying the point type, its dimension and the geometric tests.
 * Queries and edits pass through to the core, while copies and comparisons go through the concrete
 * class Self. The factories share one sequence: check the arguments, resize the core, drop the
 * weights, set the knots, store the points, then ask isValid. The sequence stops at the first step
 * that fails, so a refusal during the checks leaves the curve as it was, while a later failure can
 * leave it partly rewritten. The Frame shell builds on the plain one and adds what needs vectors,
 * angles and distances between points.
 */
#pragma once

// The bodies of the NURBS curve shells, included by the source of each dimension, which
// instantiates them for its traits.

#include <cmath>
#include <new>

#include "qel/geometry/Geometry.h"
#include "qel/math/SimpleFunctions.h"
#include "qel/nurbs/detail/NurbsCurveShell.h"

namespace qel_detail {

namespace nurbs_shell {
constexpr double LINE_TOLERANCE = 1.490116119385e-8;
constexpr double LINEAR_ANGLE_TOLERANCE = 0.0001;
constexpr double MIN_TOLERANCE = 2.220446049250313e-16;

/// Set, finite, of finite positive length: knots over any other domain are not valid.
inline bool isProperDomain(QEL_Interval const& domain)
{
    // The length has its own test because two finite ends can be too far apart for a double: from
    // -1e308 to 1e308 the difference overflows to infinity.
    return domain.isValid() && !domain.isCollapsed() && std::isfinite(domain[0]) && std::isfinite(domain[1]) &&
           std::isfinite(domain.getLength()) && domain.getMin() != QEL_UNSET_NEGATIVE;
}

/// Every point of the list (of points of kind T) is set and finite: the factories refuse any other
/// before they change anything.
template <class T, class PointList>
bool finitePoints(PointList const& points)
{
    // An empty list passes, so callers check the number of points themselves.
    for (size_t i = 0; i < points.size(); ++i)
        if (!T::isFinite(points[i]))
            return false;
    return true;
}

/// The deep copy of a shell of kind Self, adopted by a geometry pointer.
template <class Self>
QEL_Geometry_ptr cloneOf(Self const& self)
{
    // The nothrow form of new gives null when the object cannot be allocated, which is why
    // createNurbsCurve tests its copy for null.
    QEL_Geometry_ptr copy;
    copy.Create(new (std::nothrow) Self(self));
    return copy;
}

/// Only objects of kind Self can be equal to one; the same object is without comparing.
template <class Self, class Interface>
bool isEqualKind(Self const& self, Interface const& other, double tol)
{
    if (!other.IsAKindOf(Self::ClassName()))
        return false;
    if (&other == static_cast<Interface const*>(&self))
        return true;
    // The class name test alone does not decide: if the cast yields null the answer is false, and
    // the typed isEqual is never called through a null pointer.
    Self const* same = dynamic_cast<Self const*>(&other);
    return same && self.isEqual(*same, tol);
}
} // namespace nurbs_shell

template <class T>
NurbsCurveShell<T>::NurbsCurveShell(QEL_KnotVector const& knots, PointList const* points,
                                    QEL_ListOfDouble const* weights)
    : m_core(T::dimension, knots, weights != nullptr)
{
    const size_t n = m_core.getControlPointCount();
    // A point or weight refused for not being finite (or for overflowing its point) leaves the
    // curve without a shape; a weight of 0 or below only ends the weights.
    bool refused = false;
    // A list shorter than the control point count sets only the leading points, and surplus
    // entries are ignored. The loop stops at the first refused point, and the weights are then not
    // applied either.
    if (points)
        for (size_t i = 0; i < n && i < points->size() && !refused; ++i)
            refused = !setControlPoint(i, (*points)[i]);
    if (weights)
        for (size_t i = 0; i < n && i < weights->size() && !refused; ++i)
            if (!setControlWeight(i, (*weights)[i])) {
                // With weights 1, 0, 2 the loop ends at the 0: the curve keeps its points and the
                // 2 is never applied. A NaN, an infinite weight or a positive one that the setter
                // refuses counts as a refusal and clears the core below.
                refused = !(std::isfinite((*weights)[i]) && (*weights)[i] <= 0.0);
                break;
            }
    if (refused)
        m_core = QEL_NurbsCurveBase(T::dimension);
}

template <class T>
NurbsCurveShell<T>::NurbsCurveShell(Point const& a, Point const& b, QEL_Interval const& domain)
    : m_core(T::dimension, QEL_KnotVector(1, 2, domain, true), false)
{
    // The outcome of these calls is not reported here; createLine is the way to get a false for
    // coincident points or an improper domain.
    setControlPoint(0, a);
    setControlPoint(1, b);
}

template <class T>
QEL_Geometry_ptr NurbsCurveShell<T>::clone() const
{
    return nurbs_shell::cloneOf(static_cast<Self const&>(*this));
}

template <class T>
bool NurbsCurveShell<T>::isEqual(Interface const& other, double tol) const
{
    return nurbs_shell::isEqualKind(static_cast<Self const&>(*this), other, tol);
}

template <class T>
bool NurbsCurveShell<T>::isSeamShiftable(double tol) const
{
    // Either condition is enough: a seam that already has some continuity, or a curve clamped at
    // both ends whose ends meet within tol.
    if (m_core.getSeamContinuity(tol) >= 0)
        return true;
    return m_core.isClamped(QEL_CURVE_BOTH_ENDS) && m_core.isClosed(tol);
}

template <class T>
typename NurbsCurveShell<T>::Point NurbsCurveShell<T>::endPoint(bool start) const
{
    // Only at a clamped end does the curve end on its first or last control point. Any other end
    // is evaluated by the Interface, named explicitly so that the call does not come back through
    // getPointAtStart or getPointAtEnd to this method.
    if (!m_core.isClamped(start ? QEL_CURVE_START : QEL_CURVE_END))
        return start ? Interface::getPointAtStart() : Interface::getPointAtEnd();
    const size_t n = m_core.getControlPointCount();
    double const* stored = m_core.getCP(start ? 0 : n - 1);
    if (!stored)
        return T::unsetPoint();
    if (!m_core.isRational())
        return T::loadPoint(stored);
    // In a rational curve the weight is stored after the coordinates, and these are already
    // multiplied by it. In three dimensions a stored 2, 4, 6 with weight 2 is the point 1, 2, 3.
    const double w = stored[T::dimension];
    if (w == 0.0)
        return T::unsetPoint();
    // With weight 1 the stored coordinates are the point itself, so no division is needed.
    if (w == 1.0)
        return T::loadPoint(stored);
    double cartesian[T::dimension];
    for (size_t c = 0; c < T::dimension; ++c)
        cartesian[c] = stored[c] / w;
    return T::loadPoint(cartesian);
}

template <class T>
typename NurbsCurveShell<T>::Point NurbsCurveShell<T>::getPointAtStart() const
{
    return endPoint(true);
}

template <class T>
typename NurbsCurveShell<T>::Point NurbsCurveShell<T>::getPointAtEnd() const
{
    return endPoint(false);
}

template <class T>
bool NurbsCurveShell<T>::createNurbsCurve(SelfPtr& result) const
{
    // The result is assigned only on success; an invalid curve or a failed copy leaves the
    // caller's pointer as it was.
    if (!isValid())
        return false;
    SelfPtr copy(clone());
    if (copy.IsNull())
        return false;
    result = copy;
    return true;
}

template <class T>
typename NurbsCurveShell<T>::SelfPtr NurbsCurveShell<T>::getNurbsCurve(bool copy) const
{
    if (copy)
        return SelfPtr(clone());
    // Without a copy the pointer refers to this very curve, so a change made through it changes
    // this object, const or not.
    return SelfPtr(const_cast<Self*>(static_cast<Self const*>(this)));
}

template <class T>
bool NurbsCurveShell<T>::getControlPoints(PointList& points) const
{
    const size_t n = m_core.getControlPointCount();
    // The list is resized before anything is read, so after a false it has the full size but only
    // its leading entries were filled.
    points.resize(n);
    bool ok = true;
    for (size_t i = 0; i < n && ok; ++i)
        ok = getControlPoint(i, points[i]);
    return ok;
}

template <class T>
bool NurbsCurveShell<T>::setControlPoints(PointList const& points)
{
    const size_t n = m_core.getControlPointCount();
    // The count must match exactly, since this method never resizes the curve. A point refused
    // midway leaves the earlier ones already replaced.
    if (points.size() != n)
        return false;
    bool ok = true;
    for (size_t i = 0; i < n && ok; ++i)
        ok = setControlPoint(i, points[i]);
    return ok;
}

template <class T>
bool NurbsCurveShell<T>::append(SelfPtr const& other, bool atStart, double tol)
{
    if (other.IsNull())
        return false;
    // Joining a curve to itself reads from a copy: the join rewrites the points it reads.
    if (&other->base() == &m_core) {
        const QEL_NurbsCurveBase copy(m_core);
        return m_core.append(copy, atStart, tol);
    }
    return m_core.append(other->base(), atStart, tol);
}

template <class T>
bool NurbsCurveShell<T>::setUnitDomains(QEL_ListOfDouble* oldBreaks, QEL_ListOfDouble* newBreaks)
{
    QEL_ListOfDouble breaks(10);
    this->getInnerDiscontinuities(breaks, 1, true, true);
    return m_core.setUnitDomains(breaks, oldBreaks, newBreaks);
}

template <class T>
bool NurbsCurveShell<T>::split(double t, SelfPtr& first, SelfPtr& second, double tol) const
{
    // Both outputs are replaced with new curves before the split is tried, so whatever they held
    // is given up even when the result is false.
    first.Create(new (std::nothrow) Self());
    second.Create(new (std::nothrow) Self());
    if (first.IsNull() || second.IsNull())
        return false;
    return m_core.split(t, first->base(), second->base(), tol);
}

// Factories.

template <class T>
bool NurbsCurveShell<T>::createLine(Point const& a, Point const& b, QEL_Interval const& domain, double tol)
{
    tol = QEL_SimpleFunctions::validateTolerance(tol, true, nurbs_shell::LINE_TOLERANCE, 0.0, 0.1);
    if (!T::isFinite(a) || !T::isFinite(b) || !T::separated(a, b, tol) || !nurbs_shell::isProperDomain(domain))
        return false;
    // The order matters: the degree and point count are fixed first, because the knots and control
    // points that follow are set for that size.
    return changeCharacteristics(1, 2) && setRational(false) && makeClampedUniform(domain) &&
           setControlPoint(0, a) && setControlPoint(1, b) && isValid();
}

template <class T>
bool NurbsCurveShell<T>::createBezierCurve(PointList const& points, QEL_Interval const& domain)
{
    const size_t n = points.size();
    if (n < 2 || !nurbs_shell::isProperDomain(domain) || !nurbs_shell::finitePoints<T>(points))
        return false;
    // One span through a degree one less than the point count: 4 points make a cubic.
    return changeCharacteristics(n - 1, n) && setRational(false) && makeClampedUniform(domain) &&
           setControlPoints(points) && isValid();
}

template <class T>
bool NurbsCurveShell<T>::createClampedUniformCurve(size_t degree, PointList const& points,
                                                   QEL_Interval const& domain)
{
    const size_t n = points.size();
    // More points than the degree are needed for at least one span; 5 points of degree 3 give 2
    // spans.
    if (degree == 0 || n <= degree || !nurbs_shell::isProperDomain(domain) || !nurbs_shell::finitePoints<T>(points))
        return false;
    return changeCharacteristics(degree, n) && setRational(false) && makeClampedUniform(domain) &&
           setControlPoints(points) && isValid();
}

template <class T>
bool NurbsCurveShell<T>::createPiecewiseBezierCurve(size_t degree, PointList const& points)
{
    if (degree == 0 || points.size() <= degree)
        return false;
    // The division rounds down: 8 points of degree 3 give (8 - 1) / 3 = 2 segments over the domain
    // 0 to 2. The check above ensures at least one segment, so this domain always has positive
    // length.
    const size_t segments = (points.size() - 1) / degree;
    return piecewiseBezier(degree, points, QEL_Interval(0.0, static_cast<double>(segments)));
}

template <class T>
bool NurbsCurveShell<T>::createPiecewiseBezierCurve(size_t degree, PointList const& points,
                                                    QEL_Interval const& domain)
{
    if (degree == 0 || points.size() <= degree || !nurbs_shell::isProperDomain(domain))
        return false;
    return piecewiseBezier(degree, points, domain);
}

/// The knots are assembled and set as one list: set one by one, a new value could overtake the
/// old knots still stored after it, which the knot setter refuses.
template <class T>
bool NurbsCurveShell<T>::piecewiseBezier(size_t degree, PointList const& points, QEL_Interval const& domain)
{
    const size_t p = degree;
    // Neighbouring segments share a point, so m segments use m * p + 1 points. Points beyond that
    // are not stored, yet they must still be finite. With 8 points of degree 3 the first 7 are
    // used.
    const size_t m = (points.size() - 1) / p;
    const size_t count = m * p + 1;
    if (!nurbs_shell::finitePoints<T>(points) || !changeCharacteristics(p, count) || !setRational(false) || !this->setDomain(domain))
        return false;
    const double lo = domain.getMin();
    const double step = domain.getLength() / static_cast<double>(m);
    QEL_ListOfDouble knots((m + 1) * p);
    for (size_t k = 0; k <= m; ++k) {
        // Each segment boundary is repeated p times, which makes the curve pass through the point
        // shared there. Degree 3 with 2 segments over 0 to 2 gives 0, 0, 0, 1, 1, 1, 2, 2, 2. The
        // last value is read from the domain, so rounding in k * step cannot shift the end.
        const double t = k == m ? domain.getMax() : lo + static_cast<double>(k) * step;
        for (size_t j = 0; j < p; ++j)
            knots.Append(t);
    }
    if (!setKnotValues(knots))
        return false;
    bool ok = true;
    for (size_t i = 0; i < count && ok; ++i)
        ok = setControlPoint(i, points[i]);
    return ok && isValid();
}

// Planar and space curves.

template <class T>
bool FrameNurbsCurveShell<T>::setUnitDomains(double angleTolerance, QEL_ListOfDouble* oldBreaks,
                                             QEL_ListOfDouble* newBreaks)
{
    QEL_ListOfDouble breaks(10);
    this->getInnerDiscontinuities(breaks, 1, true, true);
    for (size_t i = 0; i < breaks.size();) {
        const double t = breaks[i];
        // The tangents just before and just after the break are compared, and a break that turns
        // by no more than the tolerance is dropped. Only real corners then reach the core as
        // breaks.
        const double angle = this->getTangentAt(t, QEL_LIMIT_FROM_BELOW).Angle(this->getTangentAt(t, QEL_LIMIT_FROM_ABOVE));
        // After a removal the next break moves into position i, so the index advances only when a
        // break is kept.
        if (angle <= angleTolerance)
            breaks.RemovePosition(i);
        else
            ++i;
    }
    return this->base().setUnitDomains(breaks, oldBreaks, newBreaks);
}

/// Turning angles along the polygon: an edge too short to carry a direction hands the reference
/// on (when it is the reference) or is skipped (when it is the new edge).
template <class T>
bool FrameNurbsCurveShell<T>::isLinear(double distTol, double angleTol) const
{
    if (!this->isValid())
        return false;
    if (this->getDegree() == 1 && this->getSpanCount() == 1)
        return true;
    const double dTol = QEL_SimpleFunctions::validateTolerance(distTol, true, nurbs_shell::LINE_TOLERANCE,
                                                               nurbs_shell::MIN_TOLERANCE, 0.001);
    const double aTol = QEL_SimpleFunctions::validateTolerance(angleTol, true, nurbs_shell::LINEAR_ANGLE_TOLERANCE,
                                                               nurbs_shell::MIN_TOLERANCE, 0.1);
    PointList points;
    if (!this->getControlPoints(points))
        return false;
    const double dTolSqr = dTol * dTol;
    typename T::Vector e = points[1] - points[0];
    double sum = 0.0;
    for (size_t i = 2; i < points.size(); ++i) {
        const typename T::Vector f = points[i] - points[i - 1];
        if (e.LengthSqr() <= dTolSqr) {
            e = f;
            continue;
        }
        if (f.LengthSqr() <= dTolSqr)
            continue;
        const double angle = T::turn(e, f);
        // The running sum catches a slow bend that no single turn shows. With aTol 0.0001, four
        // turns of 0.00003 each pass alone, but their sum of 0.00012 fails.
        sum += angle;
        // Written as negated comparisons so that a NaN angle counts as not linear.
        if (!(std::fabs(angle) <= aTol) || !(std::fabs(sum) <= aTol))
            return false;
        e = f;
    }
    return true;
}

template <class T>
bool FrameNurbsCurveShell<T>::isCollapsed(double tol) const
{
    // The negated comparison refuses a NaN tolerance as well as zero and negative ones.
    if (!this->isValid() || !(tol > 0.0))
        return false;
    PointList points;
    if (!this->getControlPoints(points))
        return false;
    return T::collapsed(points, tol);
}

template <class T>
bool FrameNurbsCurveShell<T>::createClosedUniformCurve(size_t degree, PointList const& points,
                                                       QEL_Interval const& domain, double tol)
{
    const size_t n = points.size();
    if (degree == 0 || n <= degree || !nurbs_shell::isProperDomain(domain) || !nurbs_shell::finitePoints<T>(points))
        return false;
    tol = QEL_SimpleFunctions::validateTolerance(tol, true, nurbs_shell::LINE_TOLERANCE, 0.0, 0.1);
    // The squared distance against tol itself.
    const bool closed = points[n - 1].DistSqr(points[0]) <= tol;
    if (closed && n <= degree + 1)
        return false;
    // An open list gets one more control point for the repeated start. With degree 3, 4 open
    // points become 5 control points, and a list that already closes needs 5 as well, so either
    // way there are at least 2 spans.
    const size_t count = closed ? n : n + 1;
    if (!this->changeCharacteristics(degree, count) || !this->setRational(false) || !this->makeClampedUniform(domain))
        return false;
    bool ok = true;
    for (size_t i = 0; i < n && ok; ++i)
        ok = this->setControlPoint(i, points[i]);
    // The first point is stored again as the last, so the two ends match exactly and not just
    // within the tolerance.
    if (ok && !closed)
        ok = this->setControlPoint(n, points[0]);
    return ok && this->isValid();
}

template <class T>
bool FrameNurbsCurveShell<T>::createCyclicUniformCurve(size_t degree, PointList const& points,
                                                       QEL_Interval const& domain, double tol)
{
    const size_t p = degree;
    const size_t n = points.size();
    if (p == 0 || n <= p || !nurbs_shell::isProperDomain(domain) || !nurbs_shell::finitePoints<T>(points))
        return false;
    tol = QEL_SimpleFunctions::validateTolerance(tol, true, nurbs_shell::LINE_TOLERANCE, 0.0, 0.1);
    bool wraps = true;
    // A list that already wraps ends with its first p points, in the same order. One pair too far
    // apart is enough to treat the list as not wrapped.
    for (size_t i = 0; i < p && wraps; ++i)
        wraps = points[n - p + i].DistSqr(points[i]) <= tol;
    // A wrapped list needs more than p points besides the repeated ones, just as an unwrapped list
    // must have n greater than p.
    if (wraps && n <= 2 * p)
        return false;
    // With degree 3, the 4 points A, B, C, D become the 7 control points A, B, C, D, A, B, C. A
    // list already given in that form is stored as it stands.
    const size_t count = wraps ? n : n + p;
    if (!this->changeCharacteristics(p, count) || !this->setRational(false) || !makeCyclicUniform(domain))
        return false;
    bool ok = true;
    for (size_t i = 0; i < n && ok; ++i)
        ok = this->setControlPoint(i, points[i]);
    for (size_t i = 0; i < p && ok && !wraps; ++i)
        ok = this->setControlPoint(n + i, points[i]);
    return ok && this->isValid();
}

} // namespace qel_detail
