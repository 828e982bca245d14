/*
 * Evaluates a curve of straight segments in which vertex i is reached at entry i of a strictly
 * increasing parameter list. evaluate() asks the cached isValid(), checks the domain unless
 * outside evaluation is on, and passes t to interpolate(), which snaps it to a nearby vertex
 * parameter, picks a segment and blends its two end points. Those inner steps rely on the checks
 * made before them and do not repeat them. The validity cache and the outside-evaluation flag are
 * written by const methods, so a const call can still change the object's state.
 */
#pragma once

// Construction, parameters, validity, evaluation, continuity and the NURBS form of
// PolylineCurveBody, compiled once per dimension by the polyline curve sources.

#include <algorithm>
#include <cmath>

#include "qel/curves/detail/PolylineBodyImpl.h"
#include "qel/curves/detail/PolylineCurveBody.h"
#include "qel/geometry/Geometry.h"

namespace qel_detail {

namespace polyline {
/// A parameter the caller may hand in: finite and not the unset value.
inline bool usable(double t) { return std::isfinite(t) && t != QEL_UNSET; }
} // namespace polyline

template <class T>
PolylineCurveBody<T>::PolylineCurveBody(std::size_t capacity) : m_parameters(polyline::reservation(capacity))
{
    m_polyline.Create(new Polyline(capacity));
}

template <class T>
PolylineCurveBody<T>::PolylineCurveBody(PointList const& points) : m_parameters(points.size())
{
    m_polyline.Create(new Polyline(points));
    for (std::size_t i = 0; i < points.size(); ++i)
        m_parameters.Append(static_cast<double>(i));
}

// The delegated constructor has already set 0, 1, 2 and so on. These stay, without any report,
// when the given list has another length, holds an unusable value or does not strictly increase.
template <class T>
PolylineCurveBody<T>::PolylineCurveBody(PointList const& points, QEL_ListOfDouble const& parameters)
    : PolylineCurveBody(points)
{
    if (parameters.size() != points.size())
        return;
    for (std::size_t i = 0; i < parameters.size(); ++i)
        if (!polyline::usable(parameters[i]) || (i > 0 && !(parameters[i] > parameters[i - 1])))
            return;
    m_parameters = parameters;
}

// The interval ends are taken unchecked: a collapsed or decreasing interval builds a curve that
// isValid() rejects.
template <class T>
PolylineCurveBody<T>::PolylineCurveBody(Point const& a, Point const& b, QEL_Interval const& interval)
    : m_parameters(2)
{
    m_polyline.Create(new Polyline(2));
    m_polyline->appendVertex(a);
    m_polyline->appendVertex(b);
    m_parameters.Append(interval[0]);
    m_parameters.Append(interval[1]);
}

// The polyline is copied into a new object, so editing the copy leaves the vertices of other
// alone.
template <class T>
PolylineCurveBody<T>::PolylineCurveBody(PolylineCurveBody const& other)
    : Interface(other), m_parameters(other.m_parameters), m_snapTolerance(other.m_snapTolerance),
      m_outsideEvaluation(other.m_outsideEvaluation)
{
    m_polyline.Create(new Polyline(*other.m_polyline));
}

template <class T>
PolylineCurveBody<T>& PolylineCurveBody<T>::operator=(PolylineCurveBody const& other)
{
    if (this != &other) {
        Interface::operator=(other);
        // The content, so that the polyline stays this curve's own object.
        *m_polyline = *other.m_polyline;
        m_parameters = other.m_parameters;
        m_snapTolerance = other.m_snapTolerance;
        m_outsideEvaluation = other.m_outsideEvaluation;
        parametersChanged();
    }
    return *this;
}

// Strict increase is what keeps the division by p[s] - p[s - 1] in interpolate() away from zero.
// An empty list passes, so this test alone does not prove that there is a segment.
template <class T>
bool PolylineCurveBody<T>::parametersIncreasing() const
{
    for (std::size_t i = 0; i < m_parameters.size(); ++i)
        if (!polyline::usable(m_parameters[i]) || (i > 0 && !(m_parameters[i] > m_parameters[i - 1])))
            return false;
    return true;
}

// Worked out afresh for the caller's tolerance; only the answer for the default tolerance is
// cached, by the overload without arguments.
template <class T>
bool PolylineCurveBody<T>::isValid(double tol) const
{
    return m_polyline->isValid(tol) && consistent() && parametersIncreasing();
}

/// Evaluation asks for validity every time: the answer is kept until the parameters or the
/// polyline (also when edited through getPolyline) change.
template <class T>
bool PolylineCurveBody<T>::isValid() const
{
    const std::uint64_t revision = m_polyline->revision();
    if (m_validity == UNKNOWN || revision != m_checkedRevision) {
        m_validity = isValid(Polyline::DEFAULT_TOLERANCE) ? VALID : INVALID;
        m_checkedRevision = revision;
    }
    return m_validity == VALID;
}

// Copied as Self, the class built on this body, so that the clone has the full type; the cast
// requires that this object really is a Self.
template <class T>
QEL_Geometry_ptr PolylineCurveBody<T>::clone() const
{
    SelfPtr copy;
    copy.Create(new Self(static_cast<Self const&>(*this)));
    return QEL_Geometry_ptr(copy);
}

template <class T>
bool PolylineCurveBody<T>::getBoundingBox(Box& box) const
{
    return m_polyline->getBoundingBox(box);
}

// The parameters stay, so each vertex is still reached at the same t even when the transformation
// changes segment lengths.
template <class T>
bool PolylineCurveBody<T>::transform(Trafo const& trafo)
{
    return m_polyline->transform(trafo);
}

// The output is emptied first, so a curve with fewer than two parameters returns false and leaves
// no old entries behind.
template <class T>
bool PolylineCurveBody<T>::getParameterList(QEL_ListOfDouble& parameters) const
{
    parameters.RemoveAll(true);
    if (m_parameters.size() < 2)
        return false;
    parameters = m_parameters;
    return true;
}

// Index of the first parameter above t, found by bisection and therefore dependent on a sorted
// list. For 0, 1, 3 a t of 1 gives 2; a t of 3, or one outside the domain, gives NO_INDEX.
template <class T>
std::size_t PolylineCurveBody<T>::getNextParameterIndex(double t) const
{
    const std::size_t n = m_parameters.size();
    if (n < 2 || !(m_parameters[0] <= t && t < m_parameters[n - 1]))
        return NO_INDEX;
    const std::vector<double>& p = m_parameters.Vector();
    return static_cast<std::size_t>(std::upper_bound(p.begin(), p.end(), t) - p.begin());
}

template <class T>
void PolylineCurveBody<T>::setParameterSnapTolerance(double tol)
{
    if (std::isnan(tol))
        return;
    m_snapTolerance = QEL_SimpleFunctions::validateTolerance(tol, true, DEFAULT_PARAMETERSNAP_TOLERANCE,
                                                             polyline::MIN_TOLERANCE, 0.001);
}

template <class T>
QEL_Interval PolylineCurveBody<T>::getDomain() const
{
    if (m_parameters.size() < 2)
        return QEL_Interval();
    return QEL_Interval(m_parameters.Start(), m_parameters.End());
}

template <class T>
QEL_KnotVector PolylineCurveBody<T>::getFitKnotVector() const
{
    return QEL_KnotVector(1, m_parameters, false);
}

// Once enabled, a t outside the domain is evaluated on the straight continuation of the first or
// last segment instead of being refused.
template <class T>
bool PolylineCurveBody<T>::enableOutsideEvaluation(bool enable) const
{
    m_outsideEvaluation = enable;
    return true;
}

// An empty curve answers with the unset point, which callers have to test for.
template <class T>
typename PolylineCurveBody<T>::Point PolylineCurveBody<T>::getPointAtStart() const
{
    return m_polyline->getVertexCount() > 0 ? m_polyline->getVertex(0) : Point::Unset;
}

template <class T>
typename PolylineCurveBody<T>::Point PolylineCurveBody<T>::getPointAtEnd() const
{
    const std::size_t n = m_polyline->getVertexCount();
    return n > 0 ? m_polyline->getVertex(n - 1) : Point::Unset;
}

// Expects sorted parameters. With 0, 1, 2 and a tolerance of 0.01, t = 1.005 gives index 1 and t =
// 1.5 gives index 2; a t beyond the end by more than the tolerance gives the list size, which is
// no valid index.
template <class T>
std::size_t PolylineCurveBody<T>::snapIndex(double t) const
{
    // The parameters that lie below t by more than tol form a prefix, found by bisection. The
    // first one after it is the one a scan from the start would snap to, when it lies within
    // tol of t; otherwise it is the first parameter above t.
    const std::vector<double>& p = m_parameters.Vector();
    const double tol = m_snapTolerance;
    const auto k = std::partition_point(p.begin(), p.end(), [t, tol](double v) { return v < t && t - v > tol; });
    return static_cast<std::size_t>(k - p.begin());
}

// Needs at least two increasing parameters, which the caller has to ensure. result must hold one
// point, or a point and a first derivative when derivative is set.
template <class T>
bool PolylineCurveBody<T>::interpolate(double t, QEL_LimitSide side, bool derivative, double* result) const
{
    const std::vector<double>& p = m_parameters.Vector();
    const std::size_t n = p.size();
    bool snapped = false;
    std::size_t k = NO_INDEX;
    if (m_snapTolerance > 0.0) {
        k = snapIndex(t);
        snapped = k < n && std::fabs(t - p[k]) <= m_snapTolerance;
        // From here on t is the vertex parameter itself, so the weight becomes 0 or 1 and the
        // vertex is met instead of a point just beside it.
        if (snapped)
            t = p[k];
    }
    // s is the index of the segment's end vertex. The end segments also take any t beyond the
    // domain. At a snapped inner vertex the side decides whose derivative is returned: with 0, 1,
    // 2 and t = 1, from below gives s = 1, otherwise s = 2. An unsnapped k is already the first
    // parameter above t and can be used directly.
    std::size_t s;
    if (t <= p[0])
        s = 1;
    else if ((snapped && k == n - 1) || t >= p[n - 1])
        s = n - 1;
    else if (snapped)
        s = side == QEL_LIMIT_FROM_BELOW ? k : k + 1;
    else if (k != NO_INDEX)
        s = k;
    else
        s = getNextParameterIndex(t);

    constexpr std::size_t N = T::dimension;
    Point const& a = m_polyline->getVertex(s - 1);
    Point const& b = m_polyline->getVertex(s);
    // For a segment from 1 to 3 and t = 1.5 the weight is 0.25, so the point is 0.75 a + 0.25 b.
    // Outside the segment the weight leaves 0..1 and the line is continued.
    const double w = QEL_Interval(p[s - 1], p[s]).getBarycentricCoordinateOf(t);
    const double dt = p[s] - p[s - 1];
    bool finite = true;
    for (std::size_t c = 0; c < N; ++c) {
        result[c] = (1.0 - w) * a[c] + w * b[c];
        finite = finite && std::isfinite(result[c]);
        if (derivative) {
            result[N + c] = (b[c] - a[c]) / dt;
            finite = finite && std::isfinite(result[N + c]);
        }
    }
    return finite;
}

template <class T>
bool PolylineCurveBody<T>::evaluate(double t, double* out, std::size_t nDeriv, QEL_LimitSide side) const
{
    if (!isValid() || !polyline::usable(t))
        return false;
    const std::size_t n = m_parameters.size();
    // The domain is widened by the snap tolerance, so a t that misses an end by rounding is still
    // accepted.
    if (!m_outsideEvaluation && !QEL_Interval(m_parameters[0], m_parameters[n - 1]).contains(t, m_snapTolerance))
        return false;
    constexpr std::size_t N = T::dimension;
    // A local buffer, because interpolate() writes its values even when one of them turns out not
    // to be finite; out is filled only on success.
    double result[2 * N];
    if (!interpolate(t, side, nDeriv >= 1, result))
        return false;
    std::copy(result, result + (nDeriv >= 1 ? 2 * N : N), out);
    // Straight segments have no higher derivatives. out must hold (nDeriv + 1) * N values: in
    // dimension 3 with nDeriv = 2 that is nine, the last three zero.
    if (nDeriv >= 2)
        std::fill(out + 2 * N, out + (nDeriv + 1) * N, 0.0);
    return true;
}

// Goes by the parameters alone: t close to an inner vertex gives C0 even if the two segments there
// lie in one line. getInnerDiscontinuities() is the method that compares the segments.
template <class T>
int PolylineCurveBody<T>::getContinuityAt(double t) const
{
    const std::vector<double>& p = m_parameters.Vector();
    const std::size_t n = p.size();
    if (n == 0)
        return NO_CONTINUITY;
    const double tol = m_snapTolerance;
    // Fewer than three parameters mean no inner vertex; the ends and everything outside them also
    // count as smooth.
    if (n < 3 || !(p[0] + tol < t && t < p[n - 1] - tol))
        return SMOOTH;
    // Only the inner parameters next to t can lie within tol of it.
    const std::size_t i =
        static_cast<std::size_t>(std::upper_bound(p.begin() + 1, p.begin() + (n - 1), t) - p.begin());
    // The index limits here and below keep the first and last parameters out of the comparison,
    // since only inner vertices can be corners.
    if (i > 1 && std::fabs(t - p[i - 1]) < tol)
        return C0;
    if (i < n - 1 && std::fabs(t - p[i]) < tol)
        return C0;
    return SMOOTH;
}

template <class T>
bool PolylineCurveBody<T>::getInnerDiscontinuities(QEL_ListOfDouble& parameters, int order, bool allVertices,
                                                   bool geometric) const
{
    if (!isValid())
        return false;
    parameters.RemoveAll(true);
    // The segments share their end points, so there is never a break in position to report.
    if (order < 1)
        return true;
    const std::size_t n = m_parameters.size();
    // For first order, neighbouring segments are compared; a higher order or allVertices lists
    // every inner vertex without looking at the shape.
    if (order == 1 && !allVertices) {
        constexpr double EQUAL = 1e-12;
        for (std::size_t i = 1; i + 1 < n; ++i) {
            Vector before = m_polyline->getVertex(i) - m_polyline->getVertex(i - 1);
            Vector after = m_polyline->getVertex(i + 1) - m_polyline->getVertex(i);
            // geometric compares unit directions, otherwise derivatives by the parameter. Points
            // at 0, 1, 3 on a line with parameters 0, 1, 2 have speeds 1 and 2: the middle vertex
            // is listed without geometric and skipped with it.
            if (geometric) {
                before.normalize();
                after.normalize();
            } else {
                before = before / (m_parameters[i] - m_parameters[i - 1]);
                after = after / (m_parameters[i + 1] - m_parameters[i]);
            }
            bool equal = true;
            for (std::size_t c = 0; c < T::dimension; ++c)
                equal = equal && std::fabs(before[c] - after[c]) < EQUAL;
            if (!equal)
                parameters.Append(m_parameters[i]);
        }
        return true;
    }
    for (std::size_t i = 1; i + 1 < n; ++i)
        parameters.Append(m_parameters[i]);
    return true;
}

/// The knot vector is built from the parameters in one go: set one by one into a fresh curve's
/// knots, a first parameter above the fresh second knot would be refused.
template <class T>
bool PolylineCurveBody<T>::createNurbsCurve(NurbsPtr& result) const
{
    // An invalid curve leaves result as it was, whereas a conversion that fails further down
    // clears it.
    if (!isValid())
        return false;
    NurbsPtr nurbs;
    nurbs.Create(new typename T::Nurbs(getFitKnotVector(), false));
    const std::size_t n = m_polyline->getVertexCount();
    // The knot vector determines the number of control points; unless that equals the vertex
    // count, the vertices cannot be carried over one to one and the conversion fails.
    bool ok = nurbs->getControlPointCount() == n;
    for (std::size_t i = 0; i < n && ok; ++i)
        ok = nurbs->setControlPoint(i, m_polyline->getVertex(i));
    if (!ok || !nurbs->isValid()) {
        result.Clear();
        return false;
    }
    result = nurbs;
    return true;
}

} // namespace qel_detail
