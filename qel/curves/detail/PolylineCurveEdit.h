/*
 * Keeps two parallel lists in step while a curve is edited: the vertices held by m_polyline and
 * one parameter per vertex in m_parameters. Edits that take a parameter test it first and touch
 * the lists only afterwards, so a refusal leaves both alone. Joining copies a run of the other
 * curve and shifts its parameters to continue this one; the methods that remap parameters keep the
 * shape. A lasting change to m_parameters ends in parametersChanged(), and code that writes the
 * vertex vector directly also calls touch(), because the answer cached by isValid() depends on
 * both.
 */
#pragma once

// Vertex and parameter edits, joining, parameterisations, domains and reversal of
// PolylineCurveBody, compiled once per dimension by the polyline curve sources.

#include <algorithm>
#include <cmath>
#include <vector>

#include "qel/curves/detail/PolylineCurveModel.h"

namespace qel_detail {

// Either bound may be null, meaning that there is no neighbour on that side; with both null every
// t passes.
template <class T>
bool PolylineCurveBody<T>::separated(double t, double const* lo, double const* hi) const
{
    // Twice the tolerance, compared strictly, so that no value lies within snapping distance of
    // two neighbours. With a tolerance of 0.01 the parameter after 1.0 has to exceed 1.02.
    const double gap = 2.0 * m_snapTolerance;
    return (lo == nullptr || t - *lo > gap) && (hi == nullptr || *hi - t > gap);
}

// Nothing is tested here: the caller must pass lists of equal length with increasing parameters.
// trim() and reparameterize() build and check their result on copies and come here last, which is
// why they can still refuse without having changed the curve.
template <class T>
void PolylineCurveBody<T>::commit(PointList const& points, QEL_ListOfDouble const& parameters)
{
    m_polyline->setVertices(points);
    m_parameters = parameters;
    parametersChanged();
}

// The tolerance is stored as given, without the limits that setParameterSnapTolerance() applies.
template <class T>
void PolylineCurveBody<T>::assign(PointList const& points, QEL_ListOfDouble const& parameters, double snapTolerance)
{
    commit(points, parameters);
    m_snapTolerance = snapTolerance;
}

// Continues with the last parameter step: after 0, 1, 3 the new vertex gets 5. A single vertex
// offers no step, so 1 is added to its parameter, and an empty curve starts at 0.
template <class T>
bool PolylineCurveBody<T>::appendVertex(Point const& p)
{
    const std::size_t m = m_parameters.size();
    double t = 0.0;
    if (m >= 2)
        t = m_parameters[m - 1] + (m_parameters[m - 1] - m_parameters[m - 2]);
    else if (m == 1)
        t = m_parameters[0] + 1.0;
    m_polyline->appendVertex(p);
    m_parameters.Append(t);
    parametersChanged();
    return true;
}

// Refuses a t that is not finite, is unset or does not clear the current end by more than twice
// the snap tolerance. Both tests come before the first append, so the lists cannot get out of
// step.
template <class T>
bool PolylineCurveBody<T>::appendVertex(double t, Point const& p)
{
    if (!polyline::usable(t))
        return false;
    if (m_parameters.size() > 0 && !separated(t, &m_parameters.End(), nullptr))
        return false;
    m_polyline->appendVertex(p);
    m_parameters.Append(t);
    parametersChanged();
    return true;
}

template <class T>
bool PolylineCurveBody<T>::insertVertexAt(std::size_t i, double t, Point const& p)
{
    if (!polyline::usable(t))
        return false;
    const std::size_t m = m_parameters.size();
    // An index past the end means appending; the upper neighbour is then missing and only the
    // lower one limits t.
    const std::size_t j = std::min(i, m);
    if (!separated(t, j > 0 ? &m_parameters[j - 1] : nullptr, j < m ? &m_parameters[j] : nullptr))
        return false;
    // The polyline goes first because it can refuse the insertion; the parameter follows only once
    // the vertex is in, so both lists keep the same length.
    if (!m_polyline->insertVertexAt(j, p))
        return false;
    m_parameters.InsertAt(j, t);
    parametersChanged();
    return true;
}

template <class T>
bool PolylineCurveBody<T>::removeVertexAt(std::size_t i)
{
    if (!m_polyline->removeVertexAt(i))
        return false;
    // Guards against a parameter list shorter than the vertex list, where the removed vertex had
    // no parameter of its own.
    if (i < m_parameters.size())
        m_parameters.RemovePosition(i);
    parametersChanged();
    return true;
}

template <class T>
bool PolylineCurveBody<T>::removeAllVertices()
{
    m_polyline->removeAllVertices();
    m_parameters.RemoveAll(true);
    parametersChanged();
    return true;
}

// The parameters are not involved, so parametersChanged() is not called; isValid() notices the
// moved vertex by the polyline's revision.
template <class T>
bool PolylineCurveBody<T>::setVertex(std::size_t i, Point const& p)
{
    return m_polyline->setVertex(i, p);
}

// keepParameters counts only when there are as many points as parameters. Otherwise the parameters
// become the vertex indices: four points on a curve that had three parameters get 0, 1, 2, 3.
template <class T>
bool PolylineCurveBody<T>::setVertices(PointList const& points, bool keepParameters)
{
    m_polyline->setVertices(points);
    if (!keepParameters || m_parameters.size() != points.size()) {
        m_parameters.RemoveAll(true);
        for (std::size_t i = 0; i < points.size(); ++i)
            m_parameters.Append(static_cast<double>(i));
    }
    parametersChanged();
    return true;
}

template <class T>
bool PolylineCurveBody<T>::setParameter(std::size_t i, double t)
{
    const std::size_t m = m_parameters.size();
    if (i >= m || !polyline::usable(t))
        return false;
    // Measured against the entries on both sides, not against the old value at i. The first and
    // last parameters have one neighbour each and may move outwards freely.
    if (!separated(t, i > 0 ? &m_parameters[i - 1] : nullptr, i + 1 < m ? &m_parameters[i + 1] : nullptr))
        return false;
    m_parameters[i] = t;
    parametersChanged();
    return true;
}

// The whole list is checked before it is taken over, so one bad entry leaves the old parameters in
// place. Testing each entry against the one before it covers both sides of every gap.
template <class T>
bool PolylineCurveBody<T>::setParameters(QEL_ListOfDouble const& parameters)
{
    if (parameters.size() != m_polyline->getVertexCount())
        return false;
    for (std::size_t i = 0; i < parameters.size(); ++i)
        if (!polyline::usable(parameters[i]) || (i > 0 && !separated(parameters[i], &parameters[i - 1], nullptr)))
            return false;
    m_parameters = parameters;
    parametersChanged();
    return true;
}

// Adds the vertices of other from index first to its end and returns how many were added, 0 on
// refusal. An index past the end stands for 0. This curve may be empty, but if it has vertices it
// must be valid.
template <class T>
std::size_t PolylineCurveBody<T>::append(SelfPtr const& other, std::size_t first)
{
    if (other.IsNull() || (m_polyline->getVertexCount() > 0 && !isValid()) || !other->isValid())
        return 0;
    PolylineCurveBody const& o = *other;
    const std::vector<Point>& ov = o.m_polyline->vertices().Vector();
    const std::vector<double>& op = o.m_parameters.Vector();
    const std::size_t s = first >= ov.size() ? 0 : first;
    // Copied first: other may be this curve, whose lists grow.
    const std::vector<Point> points(ov.begin() + static_cast<std::ptrdiff_t>(s), ov.end());
    const std::vector<double> parameters(op.begin() + static_cast<std::ptrdiff_t>(s), op.end());
    double d = 0.0;
    // With s > 0 the vertex before the run is taken to coincide with this curve's end; otherwise a
    // step of 1 is left between the curves. If this curve ends at 5 and other has 10, 12, 15,
    // first = 1 gives d = -5 and adds 7, 10, while first = 0 gives d = -4 and adds 6, 8, 11. An
    // empty curve takes the parameters unshifted.
    if (m_parameters.size() > 0)
        d = m_parameters.End() - (s > 0 ? op[s - 1] : op[0] - 1.0);
    // The smaller tolerance wins, so the joined curve snaps no more coarsely than either part did.
    const double tol = std::min(m_snapTolerance, o.m_snapTolerance);
    std::vector<Point>& v = m_polyline->vertices().Vector();
    v.insert(v.end(), points.begin(), points.end());
    m_polyline->touch();
    for (double t : parameters)
        m_parameters.Append(t + d);
    m_snapTolerance = tol;
    parametersChanged();
    return points.size();
}

// Mirror image of append(): the vertices of other up to index last go in front, and this curve's
// own parameters stay as they are. An index past the end stands for the last vertex.
template <class T>
std::size_t PolylineCurveBody<T>::prepend(SelfPtr const& other, std::size_t last)
{
    if (other.IsNull() || (m_polyline->getVertexCount() > 0 && !isValid()) || !other->isValid())
        return 0;
    PolylineCurveBody const& o = *other;
    const std::vector<Point>& ov = o.m_polyline->vertices().Vector();
    const std::vector<double>& op = o.m_parameters.Vector();
    const std::size_t e = last >= ov.size() ? ov.size() - 1 : last;
    const std::vector<Point> points(ov.begin(), ov.begin() + static_cast<std::ptrdiff_t>(e + 1));
    std::vector<double> parameters(op.begin(), op.begin() + static_cast<std::ptrdiff_t>(e + 1));
    double d = 0.0;
    // The vertex after the run lands on this curve's start, or a step of 1 is left when the run
    // reaches the end of other. If this curve starts at 0 and other has 10, 12, 15, last = 1 gives
    // d = -15 and puts -5, -3 in front; the full run gives d = -16 and -6, -4, -1.
    if (m_parameters.size() > 0)
        d = m_parameters.Start() - (e + 1 == op.size() ? op[e] + 1.0 : op[e + 1]);
    for (double& t : parameters)
        t += d;
    const double tol = std::min(m_snapTolerance, o.m_snapTolerance);
    std::vector<Point>& v = m_polyline->vertices().Vector();
    v.insert(v.begin(), points.begin(), points.end());
    m_polyline->touch();
    std::vector<double>& p = m_parameters.Vector();
    p.insert(p.begin(), parameters.begin(), parameters.end());
    m_snapTolerance = tol;
    parametersChanged();
    return points.size();
}

/// The moved end vertex is put back when nothing could be joined (the move made this curve
/// invalid), so that a refused join changes nothing.
template <class T>
bool PolylineCurveBody<T>::append(SelfPtr const& other, bool atStart, double gapTolerance)
{
    // NaN has to be turned away here, since the distance comparison below would be false for it
    // and let any gap through.
    if (other.IsNull() || std::isnan(gapTolerance) || !isValid() || !other->isValid())
        return false;
    if (isClosed(gapTolerance) || other->isClosed(gapTolerance))
        return false;
    const std::size_t n = getVertexCount();
    const std::size_t on = other->getVertexCount();
    const std::size_t joint = atStart ? 0 : n - 1;
    const Point mine = m_polyline->getVertex(joint);
    const Point theirs = other->m_polyline->getVertex(atStart ? on - 1 : 0);
    // A tolerance of zero or less switches the distance test off: the ends are then joined however
    // far apart they lie.
    if (gapTolerance > 0.0 && mine.Dist(theirs) > gapTolerance)
        return false;
    const Point middle = (mine + theirs) * 0.5;
    m_polyline->setVertex(joint, middle);
    // The end vertex of other is left out because the shared middle point replaces it. Its
    // parameter step is still counted: the shift in prepend() and append() puts the skipped
    // vertex's parameter on this curve's end.
    const std::size_t added = atStart ? prepend(other, on - 2) : append(other, 1);
    if (added == 0) {
        m_polyline->setVertex(joint, mine);
        return false;
    }
    return true;
}

// The first parameter stays and each later one is its new predecessor plus step(segment length),
// so the loop has to run upwards. Whether the result increases is not tested here;
// smoothParameterization() does that itself.
template <class T>
template <class Step>
bool PolylineCurveBody<T>::parameterize(Step step)
{
    if (!consistent())
        return false;
    const std::vector<Point>& v = m_polyline->vertices().Vector();
    for (std::size_t i = 1; i < v.size(); ++i)
        m_parameters[i] = m_parameters[i - 1] + step(v[i - 1].Dist(v[i]));
    parametersChanged();
    return true;
}

template <class T>
bool PolylineCurveBody<T>::setChordalParameterization()
{
    return parameterize([](double length) { return length; });
}

// Square roots give long segments less room than chord lengths do: lengths 4 and 9 starting from 0
// yield 0, 2, 5 instead of 0, 4, 13.
template <class T>
bool PolylineCurveBody<T>::setCentripetalParameterization()
{
    return parameterize([](double length) { return std::sqrt(length); });
}

template <class T>
bool PolylineCurveBody<T>::setEquidistantParameterization()
{
    return parameterize([](double) { return 1.0; });
}

/// Refused besides for a range that is not increasing or not finite, for a domain that is not
/// increasing (there is nothing to map from) and where the scaled tolerance would overflow.
template <class T>
bool PolylineCurveBody<T>::setDomain(QEL_Interval const& range)
{
    if (m_parameters.size() < 2 || !range.isValid() || !polyline::usable(range[0]) || !polyline::usable(range[1]) ||
        !(range[1] > range[0]))
        return false;
    // Held as a value, because the loop below overwrites the end parameters it was read from.
    const QEL_Interval domain = getDomain();
    if (domain[0] == range[0] && domain[1] == range[1])
        return true;
    const double from = domain[1] - domain[0];
    const double to = range[1] - range[0];
    // The snap tolerance shrinks or grows with the domain, so that snapping covers the same
    // stretch of the curve: mapping 0..10 onto 0..1 turns 0.001 into 0.0001.
    const double tol = m_snapTolerance * (to / from);
    if (!(from > 0.0) || !std::isfinite(from) || !std::isfinite(to) || !std::isfinite(tol))
        return false;
    // Parameters that increased must still increase: a range too narrow for its values (far
    // from zero) would merge them into a curve that evaluates nowhere.
    const bool increasing = parametersIncreasing();
    QEL_ListOfDouble parameters = m_parameters;
    // Unset parameters stay unset instead of being mapped like numbers.
    for (std::size_t i = 0; i < m_parameters.size(); ++i)
        if (m_parameters[i] != QEL_UNSET)
            m_parameters[i] = range.getValueAtBarycentricCoordinate(domain.getBarycentricCoordinateOf(m_parameters[i]));
    // Only parameters that increased before are put back; a list that was already out of order is
    // mapped as it stands.
    if (increasing && !parametersIncreasing()) {
        m_parameters.Vector().swap(parameters.Vector());
        return false;
    }
    m_snapTolerance = tol;
    parametersChanged();
    return true;
}

/// Worked on copies and committed at the end. The break points are evaluated on the curve as it
/// was, and the last break takes the last vertex, also one within tol below it; a result whose
/// parameters would not increase is refused.
template <class T>
bool PolylineCurveBody<T>::reparameterize(QEL_ListOfDouble const& oldBreaks, QEL_ListOfDouble const& newBreaks)
{
    const std::size_t m = oldBreaks.size();
    const double tol = m_snapTolerance;
    if (m < 2 || newBreaks.size() != m || !consistent() || m_parameters.size() < 2 || !parametersIncreasing())
        return false;
    for (std::size_t k = 0; k < m; ++k) {
        if (!polyline::usable(oldBreaks[k]) || !polyline::usable(newBreaks[k]))
            return false;
        // The strict comparisons are needed besides the tolerance: with a tolerance of zero, or
        // one too small to alter the value it is added to, equal breaks would pass the first test.
        if (k > 0 && !(oldBreaks[k] >= oldBreaks[k - 1] + tol && oldBreaks[k] > oldBreaks[k - 1] &&
                       newBreaks[k] >= newBreaks[k - 1] + tol && newBreaks[k] > newBreaks[k - 1]))
            return false;
    }
    // The outer breaks must equal the domain ends exactly, so that the spans between breaks cover
    // every parameter.
    if (oldBreaks[0] != m_parameters.Start() || oldBreaks[m - 1] != m_parameters.End())
        return false;

    std::vector<Point> v = m_polyline->vertices().Vector();
    std::vector<double> before = m_parameters.Vector();
    std::vector<double> after = before;
    std::size_t j = 0;
    // Each span between old breaks is mapped linearly onto its new span. With parameters 0, 1, 2,
    // old breaks 0, 1.5, 2 and new breaks 0, 3, 4, a vertex is inserted at 1.5 and the result is
    // 0, 2, 3, 4.
    for (std::size_t k = 1; k < m; ++k) {
        const std::size_t j0 = j;
        const double b = oldBreaks[k];
        if (k == m - 1) {
            j = before.size() - 1;
        } else {
            while (j + 1 < before.size() && before[j] < b - tol)
                ++j;
            // A vertex is inserted only where the break is more than twice the tolerance away from
            // both neighbours; otherwise the existing vertex at j serves as the break.
            if (before[j] > b + tol && j > 0 && b - before[j - 1] > 2.0 * tol && before[j] - b > 2.0 * tol) {
                double q[T::dimension];
                if (!interpolate(b, QEL_LIMIT_FROM_BELOW, false, q))
                    return false;
                v.insert(v.begin() + static_cast<std::ptrdiff_t>(j), Point(q));
                before.insert(before.begin() + static_cast<std::ptrdiff_t>(j), b);
                after.insert(after.begin() + static_cast<std::ptrdiff_t>(j), b);
            }
        }
        const QEL_Interval from(before[j0], before[j]);
        const QEL_Interval to(newBreaks[k - 1], newBreaks[k]);
        // The vertex at j is left to the next span, which maps it as its start; only the last span
        // includes its own end.
        const std::size_t end = k == m - 1 ? j + 1 : j;
        for (std::size_t i = j0; i < end; ++i)
            after[i] = from.isCollapsed() ? to[1]
                                          : to.getValueAtBarycentricCoordinate(from.getBarycentricCoordinateOf(before[i]));
    }
    for (std::size_t i = 1; i < after.size(); ++i)
        if (!(after[i] > after[i - 1]))
            return false;
    PointList points;
    points.Vector() = v;
    QEL_ListOfDouble parameters;
    parameters.Vector() = after;
    commit(points, parameters);
    return true;
}

template <class T>
bool PolylineCurveBody<T>::smoothParameterization(bool, QEL_ListOfDouble* oldBreaks, QEL_ListOfDouble* newBreaks)
{
    if (!isValid())
        return false;
    // Serves both to undo a refused smoothing and to report the old breaks.
    const QEL_ListOfDouble before = m_parameters;
    bool ok = setChordalParameterization();
    // Chord steps too short for the values reached (a domain far from zero) would stop the
    // parameters increasing: the smoothing is refused and the curve stays as it was.
    if (ok && !parametersIncreasing()) {
        m_parameters = before;
        parametersChanged();
        ok = false;
    }
    // The breaks are written only when both lists are given and the smoothing succeeded. If the
    // parameters hardly changed, the two domain ends describe the mapping; otherwise every vertex
    // is a break.
    if (ok && oldBreaks != nullptr && newBreaks != nullptr) {
        if (m_parameters.isEqual(before, 1.490116119385e-8)) {
            oldBreaks->RemoveAll(true);
            oldBreaks->Append(before.Start());
            oldBreaks->Append(before.End());
            newBreaks->RemoveAll(true);
            newBreaks->Append(m_parameters.Start());
            newBreaks->Append(m_parameters.End());
        } else {
            *oldBreaks = before;
            *newBreaks = m_parameters;
        }
    }
    return ok;
}

// Reversing alone would leave the parameters decreasing; negating them restores the order. 0, 1, 3
// becomes -3, -1, 0, so the domain 0..3 turns into -3..0 and each vertex keeps its parameter with
// the sign changed.
template <class T>
bool PolylineCurveBody<T>::revert()
{
    if (!isValid())
        return false;
    m_parameters.reverse();
    m_parameters.negate();
    parametersChanged();
    return m_polyline->revert();
}

} // namespace qel_detail
