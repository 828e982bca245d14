/*
 * Chooses the parameters at which curves, surfaces and faces are sampled and computes the points
 * or nets that belong to them. The public overloads pass curves to two shared templates and faces
 * to a third, which lead either to the knots and control points of degree 1 geometry or to a fit
 * knot vector whose samples are evaluated afterwards. The steps run in a fixed order: clip drops
 * what lies outside the range, closure then puts samples on its two ends, and refine divides last,
 * so that the added ends are divided too. These three work in place on lists that must stay
 * parallel, one point or net line for each value. The sampling methods build their results in
 * local lists and hand them over at the end, so refused input leaves the caller's lists as they
 * were.
 */
#include "qel/utils/ConstructionUtils.h"

#include <cmath>
#include <utility>

#include "qel/foundation/List.h"
#include "qel/geometry/Geometry3d.h"
#include "qel/geometry/Surface3d.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/math/BoundingBox.h"
#include "qel/surfacecurves/CurveOnSurface3d.h"
#include "qel/topology/MultiFace.h"
#include "qel/utils/detail/Sampling.h"

// The sampling service: base samples from knots, vertices or Greville abscissae, cut to the
// range, closed at its ends and refined by equal division of every interval.

const size_t QEL_ConstructionUtils::MinSize = 30;
const size_t QEL_ConstructionUtils::MinDivide = 3;
const size_t QEL_ConstructionUtils::MaxSize = 400;

namespace {

using qel_detail::coordinateCount;
using qel_detail::coordinatesOf;

// FLT_EPSILON, absolute in parameter units.
constexpr double CLOSURE_TOLERANCE = 1.1920928955078125e-7;
// Passed as nPerSpan, this asks for no division per interval. It needs its own test in
// refineFactor, since adding 1 to it would wrap to 0.
constexpr size_t NO_DIVISION = static_cast<size_t>(-1);
// 2^64: the first double that no size_t holds.
constexpr double COUNT_LIMIT = 18446744073709551616.0;

// A null range is accepted and stands for the whole domain; a given one must also have finite
// ends, because its ends become sample values.
bool usableRange(QEL_Interval const* range)
{
    return !range || (range->isValid() && std::isfinite((*range)[0]) && std::isfinite((*range)[1]));
}

// The range differs from the domain end by end.
bool differs(QEL_Interval const* range, QEL_Interval const& domain) { return range && *range != domain; }

// Into how many parts refine divides every interval of s values; below 2 nothing is done.
size_t refineFactor(size_t s, size_t nMin, size_t nPerSpan, size_t nMax)
{
    // Fewer than two values have no interval to divide. When no division is asked for and nMin is
    // already met, the result is 0 before nMax is looked at.
    if (s < 2 || (nPerSpan == 0 && nMin <= s))
        return 0;
    const size_t n = s - 1;
    // nPerSpan counts the new values inside an interval, so 2 of them cut it into 3 parts.
    size_t k = nPerSpan == NO_DIVISION ? 1 : nPerSpan + 1;
    if (nMin >= 2) {
        // The factor is rounded up so that at least nMin values result: 5 values have n = 4
        // intervals, and nMin = 30 gives ceil(29 / 4) = 8, hence 8 * 4 + 1 = 33 values.
        const double wanted = std::ceil(static_cast<double>(nMin - 1) / static_cast<double>(n));
        // Converting a double this large to size_t would be undefined, so the test has to precede
        // the cast.
        if (wanted >= COUNT_LIMIT)
            qel_detail::throwListTooLong();
        if (wanted > static_cast<double>(k))
            k = static_cast<size_t>(wanted);
    }
    if (nMax >= 2) {
        // The limit is applied last and therefore wins over nMin. It rounds down: n = 4 and nMax =
        // 20 give floor(19 / 4) = 4, hence 17 values. The factor may drop to 1 or 0, which leaves
        // the list as it is; existing values are not thinned out to meet nMax.
        const double allowed = std::floor(static_cast<double>(nMax - 1) / static_cast<double>(n));
        if (allowed < static_cast<double>(k))
            k = static_cast<size_t>(allowed);
    }
    // m = k n and m + 1 must be counts.
    if (k >= 2 && k > (static_cast<size_t>(-1) - 1) / n)
        qel_detail::throwListTooLong();
    return k;
}

// ((k - r) a + r b) / k, coordinate by coordinate.
template <class P>
P divisionPoint(P a, P b, size_t k, size_t r)
{
    // The parameter a is a copy and doubles as the result. With a = 0, b = 8, k = 4 and r = 1 a
    // coordinate becomes (3 * 0 + 1 * 8) / 4 = 2.
    const double K = static_cast<double>(k);
    const double wb = static_cast<double>(r);
    const double wa = K - wb;
    double* x = coordinatesOf(a);
    double const* y = coordinatesOf(b);
    for (size_t c = 0; c < coordinateCount<P>(); ++c)
        x[c] = (wa * x[c] + wb * y[c]) / K;
    return a;
}

// Fills m + 1 = k n + 1 entries in place from the back; at(j) is entry j, whose input values
// q and q + 1 are still in place when entry j is written.
template <class At>
void divideInPlace(size_t m, size_t k, At at)
{
    // With k of at least 2, entry j reads only entries up to j itself, while those already
    // overwritten lie above it. For 0, 10, 20 and k = 2, m is 4: entry 4 takes 20, entry 3 becomes
    // 15, entry 2 takes 10 and entry 1 becomes 5. Entry 0 keeps its value, and stopping at 1 also
    // keeps the unsigned counter from wrapping.
    for (size_t j = m; j >= 1; --j) {
        const size_t q = j / k;
        const size_t r = j % k;
        at(j) = r == 0 ? at(q) : divisionPoint(at(q), at(q + 1), k, r);
    }
}

// Divides a list that holds m / k + 1 entries; the entries gained by resizing are written before
// they could be read.
template <class L>
void divideList(L& list, size_t k, size_t m)
{
    list.resize(m + 1);
    // The return type is spelled out so that the lambda passes on the reference from list[j];
    // plain auto would return a copy and the writes would not reach the list.
    divideInPlace(m, k, [&](size_t j) -> decltype(list[j]) { return list[j]; });
}

// Removes the first `front` and the entries from `end` on.
template <class L>
void keepRange(L& list, size_t front, size_t end)
{
    // The tail goes first because end is an index into the uncut list; erasing the front first
    // would shift it.
    auto& v = list.Vector();
    v.erase(v.begin() + static_cast<std::ptrdiff_t>(end), v.end());
    v.erase(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(front));
}

// The part [front, end) of the values inside the range, cut from the back first.
std::pair<size_t, size_t> insideRange(QEL_Interval const& range, QEL_ListOfDouble const& values)
{
    // The scan from both ends relies on ascending values. For 0, 1, 2, 3, 4 and the range 1.5 to 3
    // it returns {2, 4}, which keeps 2 and 3. When nothing lies inside, front equals end and the
    // kept part is empty.
    const double lo = range.getMin();
    const double hi = range.getMax();
    size_t end = values.size();
    while (end > 0 && values[end - 1] > hi)
        --end;
    size_t front = 0;
    while (front < end && values[front] < lo)
        ++front;
    return {front, end};
}

// What closure does at one end.
enum class EndStep { Keep, Add, Overwrite };

// Expects values already clipped to the range. A first value more than the tolerance above the
// range's start gets a new one before it; a closer one is moved onto the start, which avoids two
// samples almost on top of each other.
EndStep startStep(QEL_Interval const& range, QEL_ListOfDouble const& values)
{
    const double lo = range.getMin();
    if (values.size() == 0 || values[0] - lo > CLOSURE_TOLERANCE)
        return EndStep::Add;
    return values[0] != lo ? EndStep::Overwrite : EndStep::Keep;
}

// Runs after the start step, so the list has at least one value and End() can be read.
EndStep endStep(QEL_Interval const& range, QEL_ListOfDouble const& values)
{
    const double hi = range.getMax();
    // A single value is the range's start at this point. It must not be moved to the other end
    // even when the range is shorter than the tolerance, so an end is added and two values result.
    if (values.size() == 1 || hi - values.End() > CLOSURE_TOLERANCE)
        return EndStep::Add;
    return values.End() != hi ? EndStep::Overwrite : EndStep::Keep;
}

// The closure steps at both ends of the values; add(front, t) and set(front, t) do the same to
// the data carried along (points, net lines) for an added and an overwritten end.
template <class Add, class Set>
void closeEnds(QEL_Interval const& range, QEL_ListOfDouble& values, Add add, Set set)
{
    // The start comes first: on an empty list it adds the value that endStep then reads.
    for (const bool front : {true, false}) {
        const double t = front ? range.getMin() : range.getMax();
        switch (front ? startStep(range, values) : endStep(range, values)) {
        case EndStep::Add:
            if (front)
                values.Prepend(t);
            else
                values.Append(t);
            // The value list is changed first, and the callback then brings the data carried along
            // back into step with it.
            add(front, t);
            break;
        case EndStep::Overwrite:
            (front ? values.Start() : values.End()) = t;
            set(front, t);
            break;
        case EndStep::Keep:
            break;
        }
    }
}

// closure on the values and, when given, on the points, which at(t) evaluates.
template <class Points, class Eval>
void closeLists(QEL_Interval const& range, QEL_ListOfDouble& values, Points* points, Eval at)
{
    // Points at the ends are evaluated at the exact range end, not interpolated from their
    // neighbours.
    closeEnds(
        range, values,
        [&](bool front, double t) {
            if (!points)
                return;
            if (front)
                points->Prepend(at(t));
            else
                points->Append(at(t));
        },
        [&](bool front, double t) {
            if (points)
                (front ? points->Start() : points->End()) = at(t);
        });
}

// Cuts both lists by the same index pair, found from the values alone, so points must hold one
// entry for each value on entry.
template <class Points>
void clipLists(QEL_Interval const& range, QEL_ListOfDouble& values, Points* points)
{
    const auto kept = insideRange(range, values);
    if (points)
        keepRange(*points, kept.first, kept.second);
    keepRange(values, kept.first, kept.second);
}

// Divides both lists by the same factor, so they stay parallel. Points are divided along straight
// lines, which matches the curve only where it is linear between neighbouring samples.
template <class Points>
void refineLists(QEL_ListOfDouble& values, Points* points, size_t nMin, size_t nPerSpan, size_t nMax)
{
    const size_t k = refineFactor(values.size(), nMin, nPerSpan, nMax);
    if (k < 2)
        return;
    // Taken before the lists grow, since it depends on the old number of values.
    const size_t m = k * (values.size() - 1);
    if (points)
        divideList(*points, k, m);
    divideList(values, k, m);
}

// The net's rows (direction 0) or columns (direction 1) as the lines of one direction.
struct NetLines {
    // Held by reference, so each change through this view acts on the caller's net.
    MatrixOfQEL_3dPoint& net;
    bool rows;
    size_t count() const { return rows ? net.rowCount() : net.columnCount(); }
    size_t width() const { return rows ? net.columnCount() : net.rowCount(); }
    // With rows set, line is the row index and k runs along the columns; otherwise the two swap.
    // This lets clip, closure and refine treat u and v with the same code.
    QEL_3dPoint& at(size_t line, size_t k) { return rows ? net(line, k) : net(k, line); }
    void remove(size_t line)
    {
        if (rows)
            net.RemoveRow(line);
        else
            net.RemoveColumn(line);
    }
    void prepend()
    {
        if (rows)
            net.PrependRow();
        else
            net.PrependColumn();
    }
    void append()
    {
        if (rows)
            net.AppendRow();
        else
            net.AppendColumn();
    }
    // Changes the number of lines only; the width stays the same.
    void resize(size_t n)
    {
        if (rows)
            net.resizeRows(n);
        else
            net.resizeColumns(n);
    }
};

} // namespace

void QEL_ConstructionUtils::clip(QEL_Interval const& range, QEL_ListOfDouble& parameters)
{
    // The template argument has to be written out because it cannot be deduced from nullptr.
    clipLists<QEL_ListOfDouble>(range, parameters, nullptr);
}

void QEL_ConstructionUtils::clip(QEL_Interval const& range, QEL_ListOfDouble& parameters, QEL_ListOfDouble& values)
{
    clipLists(range, parameters, &values);
}

void QEL_ConstructionUtils::clip(QEL_Interval const& range, QEL_ListOfDouble& parameters, ListOfQEL_2dPoint& points)
{
    clipLists(range, parameters, &points);
}

void QEL_ConstructionUtils::clip(QEL_Interval const& range, QEL_ListOfDouble& parameters, ListOfQEL_3dPoint& points)
{
    clipLists(range, parameters, &points);
}

void QEL_ConstructionUtils::clip(QEL_ParamDirection dir, QEL_Interval const& range, QEL_ListOfDouble& values,
                                 MatrixOfQEL_3dPoint& net)
{
    // The net must have one line in direction dir for each value, because the indices found in the
    // values are used as line numbers.
    const auto kept = insideRange(range, values);
    NetLines lines{net, dir == QEL_PARAM_U};
    while (lines.count() > kept.second)
        lines.remove(lines.count() - 1);
    for (size_t i = 0; i < kept.first && lines.count() > 0; ++i)
        lines.remove(0);
    keepRange(values, kept.first, kept.second);
}

void QEL_ConstructionUtils::closure(QEL_Interval const& range, QEL_ListOfDouble& parameters)
{
    // Without points the evaluator is not called; the identity only fills the template parameter.
    closeLists<QEL_ListOfDouble>(range, parameters, nullptr, [](double t) { return t; });
}

void QEL_ConstructionUtils::closure(QEL_Interval const& range, QEL_ListOfDouble& parameters,
                                    QEL_ListOfDouble& values, QEL_Curve1d_ptr const& curve)
{
    // At a jump the value from the left is taken, at the start of the range as well. The curve is
    // evaluated only when an end is added or moved.
    closeLists(range, parameters, &values, [&](double t) { return curve->getPointAt(t, QEL_LIMIT_FROM_BELOW); });
}

void QEL_ConstructionUtils::closure(QEL_Interval const& range, QEL_ListOfDouble& parameters,
                                    ListOfQEL_2dPoint& points, QEL_Curve2d_ptr const& curve)
{
    closeLists(range, parameters, &points, [&](double t) { return curve->getPointAt(t, QEL_LIMIT_FROM_BELOW); });
}

void QEL_ConstructionUtils::closure(QEL_Interval const& range, QEL_ListOfDouble& parameters,
                                    ListOfQEL_3dPoint& points, QEL_Curve3d_ptr const& curve)
{
    closeLists(range, parameters, &points, [&](double t) { return curve->getPointAt(t, QEL_LIMIT_FROM_BELOW); });
}

void QEL_ConstructionUtils::closure(QEL_ParamDirection dir, QEL_Surface3d_ptr const& surface,
                                    QEL_Interval const& range, QEL_ListOfDouble& values,
                                    QEL_ListOfDouble const& otherValues, MatrixOfQEL_3dPoint& net)
{
    NetLines lines{net, dir == QEL_PARAM_U};
    // Evaluates one whole line of the net at the fixed parameter t, with otherValues running
    // across it. They must therefore match the net's other direction in number and order. For u
    // lines t is the first surface parameter, for v lines the second.
    auto fill = [&](size_t line, double t) {
        for (size_t k = 0; k < lines.width() && k < otherValues.size(); ++k)
            lines.at(line, k) = lines.rows ? surface->getPointAt(t, otherValues[k], QEL_LIMIT_FROM_BELOW,
                                                                 QEL_LIMIT_FROM_BELOW)
                                           : surface->getPointAt(otherValues[k], t, QEL_LIMIT_FROM_BELOW,
                                                                 QEL_LIMIT_FROM_BELOW);
    };
    closeEnds(
        range, values,
        [&](bool front, double t) {
            if (front)
                lines.prepend();
            else
                lines.append();
            // The new line already counts here, so the last index is that of the appended line.
            fill(front ? 0 : lines.count() - 1, t);
        },
        [&](bool front, double t) { fill(front ? 0 : lines.count() - 1, t); });
}

void QEL_ConstructionUtils::refine(QEL_ListOfDouble& parameters, size_t nMin, size_t nPerSpan, size_t nMax)
{
    refineLists<QEL_ListOfDouble>(parameters, nullptr, nMin, nPerSpan, nMax);
}

void QEL_ConstructionUtils::refine(QEL_ListOfDouble& parameters, QEL_ListOfDouble& values, size_t nMin,
                                   size_t nPerSpan, size_t nMax)
{
    refineLists(parameters, &values, nMin, nPerSpan, nMax);
}

void QEL_ConstructionUtils::refine(QEL_ListOfDouble& parameters, ListOfQEL_2dPoint& points, size_t nMin,
                                   size_t nPerSpan, size_t nMax)
{
    refineLists(parameters, &points, nMin, nPerSpan, nMax);
}

void QEL_ConstructionUtils::refine(QEL_ListOfDouble& parameters, ListOfQEL_3dPoint& points, size_t nMin,
                                   size_t nPerSpan, size_t nMax)
{
    refineLists(parameters, &points, nMin, nPerSpan, nMax);
}

void QEL_ConstructionUtils::refine(QEL_ParamDirection dir, QEL_ListOfDouble& values, MatrixOfQEL_3dPoint& net,
                                   size_t nMin, size_t nPerSpan, size_t nMax)
{
    // The factor depends on the values alone and is then used for the net and the values, which
    // keeps one net line for each value.
    const size_t k = refineFactor(values.size(), nMin, nPerSpan, nMax);
    if (k < 2)
        return;
    const size_t m = k * (values.size() - 1);
    NetLines lines{net, dir == QEL_PARAM_U};
    // The lines must exist before the division, which starts writing at line m.
    lines.resize(m + 1);
    // Each sequence of points running across the lines is divided on its own, just like a list of
    // points.
    for (size_t c = 0; c < lines.width(); ++c)
        divideInPlace(m, k, [&](size_t j) -> QEL_3dPoint& { return lines.at(j, c); });
    divideList(values, k, m);
}

void QEL_ConstructionUtils::getDiscretePar(QEL_KnotVector const& knots, QEL_ListOfDouble& parameters,
                                           QEL_Interval const* range, size_t nMin, size_t nPerSpan, size_t nMax)
{
    // An invalid knot vector or range ends the call with parameters unchanged, so a caller that
    // passes in an empty list can tell refusal by its still being empty.
    if (!knots.isValid(true) || !usableRange(range))
        return;
    const QEL_Interval domain = knots.getDomain();
    const QEL_Interval I = range ? *range : domain;
    QEL_ListOfDouble result;
    // With more control points than nMax allows, the samples come from a simplified copy of the
    // knot vector, since refine cannot remove any. An nMax of 0 sets no limit.
    if (nMax != 0 && knots.getControlPointCount() > nMax) {
        QEL_KnotVector K(knots);
        // A range the knot vector refuses keeps its whole domain.
        K.trimDomain(I, CLOSURE_TOLERANCE);
        K.clampKnotVector(QEL_CURVE_BOTH_ENDS);
        // The degree drops one step at a time until the count fits, but not below 3, so the result
        // may still hold more than nMax values.
        while (K.getControlPointCount() > nMax && K.getDegree() >= 4)
            if (!K.reduceDegree(K.getDegree() - 1, true))
                break;
        if (!K.getGrevilleAbscissae(result) || result.size() == 0)
            return;
        // The outer samples are put exactly on the range's ends, which is why this branch needs no
        // closure.
        result.Start() = I.getMin();
        result.End() = I.getMax();
    } else {
        if (!knots.getGrevilleAbscissae(result) || result.size() == 0)
            return;
        // At a clamped end the Greville abscissa is the mean of equal knots, the domain's end
        // itself; assigning it removes the rounding of that mean.
        if (knots.isClampedKnotVector(QEL_CURVE_START))
            result.Start() = domain.getMin();
        if (knots.isClampedKnotVector(QEL_CURVE_END))
            result.End() = domain.getMax();
        // Clipping has to come before closure, which looks only at the first and last value and
        // would leave others outside the range in place.
        clip(I, result);
        closure(I, result);
    }
    refine(result, nMin, nPerSpan, nMax);
    parameters.Vector().swap(result.Vector());
}

void QEL_ConstructionUtils::getDiscretePar(QEL_Interval const& interval, QEL_ListOfDouble& parameters, size_t nMin,
                                           size_t nPerSpan, size_t nMax)
{
    if (!usableRange(&interval))
        return;
    // nMax itself is the count when it is at least 3 and not below nMin. Otherwise the largest of
    // nPerSpan + 2, nMin and 2 is used: nMin = 30 with nPerSpan = 0 and nMax = 0 gives 30. For
    // NO_DIVISION the sum wraps to 1 and is raised to at least 2.
    size_t n = nMax;
    if (!(nMax >= 3 && nMax >= nMin)) {
        n = nPerSpan + 2;
        if (nMin > n)
            n = nMin;
        if (n < 2)
            n = 2;
    }
    const double lo = interval.getMin();
    const double hi = interval.getMax();
    QEL_ListOfDouble result;
    result.resize(n);
    // Only the inner values are computed, and the ends are assigned below without rounding. For 0
    // to 8 and n = 5 the inner values are 2, 4 and 6.
    for (size_t i = 1; i + 1 < n; ++i) {
        const double c = static_cast<double>(i) / static_cast<double>(n - 1);
        result[i] = (1.0 - c) * lo + c * hi;
    }
    result.Start() = lo;
    result.End() = hi;
    parameters.Vector().swap(result.Vector());
}

void QEL_ConstructionUtils::getDiscretePar(QEL_ParamDirection dir, QEL_Surface3d_ptr const& surface,
                                           QEL_ListOfDouble& parameters, QEL_Interval const* range, size_t nMin,
                                           size_t nPerSpan, size_t nMax)
{
    if (surface.IsNull() || (dir != QEL_PARAM_U && dir != QEL_PARAM_V) || !usableRange(range) ||
        !surface->isValid())
        return;
    const QEL_NurbsSurface3d_ptr nurbs(surface);
    // At degree 1 the knots are where the pieces meet, so they serve as samples directly and no
    // bend between pieces is skipped.
    if (nurbs.IsValid() && nurbs->getDegree(dir) == 1) {
        QEL_ListOfDouble result;
        if (!nurbs->getKnotValues(dir, result))
            return;
        if (differs(range, nurbs->getDomain(dir))) {
            clip(*range, result);
            closure(*range, result);
        }
        refine(result, nMin, nPerSpan, nMax);
        parameters.Vector().swap(result.Vector());
        return;
    }
    // Any other surface is sampled on its fit knot vector; that overload handles the range, the
    // limits and an invalid knot vector.
    getDiscretePar(surface->getFitKnotVector(dir), parameters, range, nMin, nPerSpan, nMax);
}

// Finds the parameters alone. Knots of a degree 1 NURBS curve or polyline samples are used as they
// are, a curve that reduces to a single segment is handed on to that segment, and anything else
// goes to the fit knot vector.
template <class CurvePtr>
void qel_detail::Sampling::curveParameters(CurvePtr const& curve, QEL_ListOfDouble& parameters,
                                           QEL_Interval const* range, size_t nMin, size_t nPerSpan, size_t nMax)
{
    using Kind = SampledCurve<CurvePtr>;
    if (curve.IsNull() || !usableRange(range) || !curve->isValid())
        return;
    const typename Kind::NurbsPtr nurbs(curve);
    QEL_ListOfDouble result;
    bool base = false;
    if (nurbs.IsValid()) {
        // If the knot values cannot be read, base stays false and the fit knot vector takes over.
        base = nurbs->getDegree() == 1 && nurbs->getKnotValues(result);
    } else if (Kind::polylineSamples(curve, result, nullptr)) {
        base = true;
    } else {
        CurvePtr segment;
        if (Kind::singleSegment(curve, range, segment)) {
            // The range is passed on unchanged, so it is read in the segment's own parameters.
            curveParameters(segment, parameters, range, nMin, nPerSpan, nMax);
            return;
        }
    }
    if (!base) {
        QEL_ConstructionUtils::getDiscretePar(curve->getFitKnotVector(), parameters, range, nMin, nPerSpan, nMax);
        return;
    }
    // Without a range, or with one equal to the domain, the samples are left uncut. The test also
    // guards the dereference of range.
    if (differs(range, curve->getDomain())) {
        QEL_ConstructionUtils::clip(*range, result);
        QEL_ConstructionUtils::closure(*range, result);
    }
    QEL_ConstructionUtils::refine(result, nMin, nPerSpan, nMax);
    parameters.Vector().swap(result.Vector());
}

// Works like curveParameters but keeps a point beside each parameter. Control points serve as
// samples where the curve is straight between them; otherwise the parameters are settled first and
// the points evaluated from them.
template <class CurvePtr>
void qel_detail::Sampling::curvePoints(CurvePtr const& curve, QEL_ListOfDouble& parameters,
                                       typename SampledCurve<CurvePtr>::Points& points, QEL_Interval const* range,
                                       size_t nMin, size_t nPerSpan, size_t nMax)
{
    using Kind = SampledCurve<CurvePtr>;
    using Points = typename Kind::Points;
    if (curve.IsNull() || !usableRange(range) || !curve->isValid())
        return;
    const typename Kind::NurbsPtr nurbs(curve);
    QEL_ListOfDouble result;
    Points samples;
    bool base = false;
    if (nurbs.IsValid()) {
        // A rational polygon is no straight line between its control points: its knots are
        // sampled as parameters and the points evaluated.
        if (nurbs->getDegree() == 1 && nurbs->isRational()) {
            curveParameters(curve, result, range, nMin, nPerSpan, nMax);
            // An empty list means that no parameters were found; returning here keeps the caller's
            // lists from being emptied.
            if (result.size() == 0)
                return;
            QEL_ConstructionUtils::evalPolygon(curve, result, samples);
            parameters.Vector().swap(result.Vector());
            points.Vector().swap(samples.Vector());
            return;
        }
        // The sizes must agree because clip and refine use the same index for a knot and its
        // control point. If one of these tests fails, the curve is sampled through its fit knot
        // vector instead.
        base = nurbs->getDegree() == 1 && nurbs->getKnotValues(result) && nurbs->getControlPoints(samples) &&
               samples.size() == result.size();
    } else if (Kind::polylineSamples(curve, result, &samples)) {
        base = samples.size() == result.size();
    } else {
        CurvePtr segment;
        if (Kind::singleSegment(curve, range, segment)) {
            curvePoints(segment, parameters, points, range, nMin, nPerSpan, nMax);
            return;
        }
        typename Kind::NurbsPtr form;
        // A curve with a NURBS form is sampled through that form, so a degree 1 form can use its
        // control points. curveParameters has no such step and uses the fit knot vector there.
        if (Kind::nurbsForm(curve, form)) {
            curvePoints(CurvePtr(form), parameters, points, range, nMin, nPerSpan, nMax);
            return;
        }
    }
    if (base) {
        if (differs(range, curve->getDomain())) {
            QEL_ConstructionUtils::clip(*range, result, samples);
            // A new end point is evaluated on the curve itself, while the points kept by clip stay
            // as they are.
            QEL_ConstructionUtils::closure(*range, result, samples, curve);
        }
        QEL_ConstructionUtils::refine(result, samples, nMin, nPerSpan, nMax);
    } else {
        const QEL_KnotVector knots = curve->getFitKnotVector();
        // Tested here although getDiscretePar tests it too: that call would just leave result
        // empty, and the swap below would then empty the caller's lists.
        if (!knots.isValid(true))
            return;
        QEL_ConstructionUtils::getDiscretePar(knots, result, range, nMin, nPerSpan, nMax);
        QEL_ConstructionUtils::evalPolygon(curve, result, samples);
    }
    // Both lists are handed over together at the very end, so they match each other in length and
    // order.
    parameters.Vector().swap(result.Vector());
    points.Vector().swap(samples.Vector());
}

void QEL_ConstructionUtils::getDiscretePar(QEL_Curve1d_ptr const& curve, QEL_ListOfDouble& parameters,
                                           QEL_Interval const* range, size_t nMin, size_t nPerSpan, size_t nMax)
{
    qel_detail::Sampling::curveParameters(curve, parameters, range, nMin, nPerSpan, nMax);
}

void QEL_ConstructionUtils::getDiscretePar(QEL_Curve2d_ptr const& curve, QEL_ListOfDouble& parameters,
                                           QEL_Interval const* range, size_t nMin, size_t nPerSpan, size_t nMax)
{
    qel_detail::Sampling::curveParameters(curve, parameters, range, nMin, nPerSpan, nMax);
}

void QEL_ConstructionUtils::getDiscretePar(QEL_Curve3d_ptr const& curve, QEL_ListOfDouble& parameters,
                                           QEL_Interval const* range, size_t nMin, size_t nPerSpan, size_t nMax)
{
    qel_detail::Sampling::curveParameters(curve, parameters, range, nMin, nPerSpan, nMax);
}

void QEL_ConstructionUtils::getDiscretization(QEL_Curve1d_ptr const& curve, QEL_ListOfDouble& parameters,
                                              QEL_ListOfDouble& values, QEL_Interval const* range, size_t nMin,
                                              size_t nPerSpan, size_t nMax)
{
    // For a one-dimensional curve the values play the part of the points.
    qel_detail::Sampling::curvePoints(curve, parameters, values, range, nMin, nPerSpan, nMax);
}

void QEL_ConstructionUtils::getDiscretization(QEL_Curve2d_ptr const& curve, QEL_ListOfDouble& parameters,
                                              ListOfQEL_2dPoint& points, QEL_Interval const* range, size_t nMin,
                                              size_t nPerSpan, size_t nMax)
{
    qel_detail::Sampling::curvePoints(curve, parameters, points, range, nMin, nPerSpan, nMax);
}

void QEL_ConstructionUtils::getDiscretization(QEL_Curve3d_ptr const& curve, QEL_ListOfDouble& parameters,
                                              ListOfQEL_3dPoint& points, QEL_Interval const* range, size_t nMin,
                                              size_t nPerSpan, size_t nMax)
{
    qel_detail::Sampling::curvePoints(curve, parameters, points, range, nMin, nPerSpan, nMax);
}

void QEL_ConstructionUtils::getDiscretization(QEL_SurfaceCurve_ptr const& curve, QEL_ListOfDouble& parameters,
                                              ListOfQEL_2dPoint& points, QEL_Interval const* range, size_t nMin,
                                              size_t nPerSpan, size_t nMax)
{
    if (curve.IsNull() || !usableRange(range) || !curve->isValid())
        return;
    // A curve on a surface is sampled as its parameter curve, any other on its fit knot vector.
    const QEL_CurveOnSurface3d_ptr onSurface(curve);
    if (onSurface.IsValid()) {
        // The range is applied to the parameter curve as it stands, and the points are those of
        // that curve in the surface's parameter plane.
        getDiscretization(onSurface->getParameterCurve(), parameters, points, range, nMin, nPerSpan, nMax);
        return;
    }
    const QEL_KnotVector knots = curve->getFitKnotVector();
    if (!knots.isValid(true))
        return;
    QEL_ListOfDouble result;
    ListOfQEL_2dPoint uv;
    getDiscretePar(knots, result, range, nMin, nPerSpan, nMax);
    evalPolygon(curve, result, uv);
    parameters.Vector().swap(result.Vector());
    points.Vector().swap(uv.Vector());
}

void QEL_ConstructionUtils::getDiscretization(QEL_Surface3d_ptr const& surface, QEL_ListOfDouble& u,
                                              QEL_ListOfDouble& v, MatrixOfQEL_3dPoint& net,
                                              QEL_Interval const* uRange, QEL_Interval const* vRange, size_t nMinU,
                                              size_t nMinV, size_t nPerSpanU, size_t nPerSpanV, size_t nMaxU,
                                              size_t nMaxV)
{
    if (surface.IsNull() || !usableRange(uRange) || !usableRange(vRange) || !surface->isValid())
        return;
    QEL_ListOfDouble us, vs;
    MatrixOfQEL_3dPoint points;
    const QEL_NurbsSurface3d_ptr nurbs(surface);
    // Both directions must have degree 1 for the control net to serve as samples; a surface linear
    // in only one of them is evaluated on its fit knot vectors.
    const bool linear =
        nurbs.IsValid() && nurbs->getDegree(QEL_PARAM_U) == 1 && nurbs->getDegree(QEL_PARAM_V) == 1;
    if (linear && nurbs->isRational()) {
        // A rational bilinear net is no bilinear surface: its knots are sampled as parameters
        // and the net evaluated.
        getDiscretePar(QEL_PARAM_U, surface, us, uRange, nMinU, nPerSpanU, nMaxU);
        getDiscretePar(QEL_PARAM_V, surface, vs, vRange, nMinV, nPerSpanV, nMaxV);
        // If either direction yields nothing, the call ends before u, v or net is touched.
        if (us.size() == 0 || vs.size() == 0)
            return;
        evalNet(surface, us, vs, points);
    } else if (linear) {
        // Rows belong to u and columns to v. The net must match both knot lists in size, because
        // line numbers are taken from positions in those lists.
        if (!nurbs->getKnotValues(QEL_PARAM_U, us) || !nurbs->getKnotValues(QEL_PARAM_V, vs) ||
            !nurbs->getControlPoints(points) || points.rowCount() != us.size() || points.columnCount() != vs.size())
            return;
        const bool uDiffers = differs(uRange, nurbs->getDomain(QEL_PARAM_U));
        const bool vDiffers = differs(vRange, nurbs->getDomain(QEL_PARAM_V));
        // Both directions are clipped before either is closed, since closing u evaluates the
        // surface at the values in vs. With knots 0, 1, 2 and the range 0.5 to 1.5 both ways, the
        // 3 by 3 net shrinks to 1 by 1.
        if (uDiffers)
            clip(QEL_PARAM_U, *uRange, us, points);
        if (vDiffers)
            clip(QEL_PARAM_V, *vRange, vs, points);
        if (uDiffers)
            closure(QEL_PARAM_U, surface, *uRange, us, vs, points);
        // Uses us with its new ends, so the corners of the range are filled as well: in the same
        // case the net grows from 1 by 1 to 3 by 1 and here to 3 by 3.
        if (vDiffers)
            closure(QEL_PARAM_V, surface, *vRange, vs, us, points);
        // Dividing along straight lines first in u and then in v reproduces the bilinear patches
        // between the control points, so nothing needs evaluating.
        refine(QEL_PARAM_U, us, points, nMinU, nPerSpanU, nMaxU);
        refine(QEL_PARAM_V, vs, points, nMinV, nPerSpanV, nMaxV);
    } else {
        const QEL_KnotVector knotsU = surface->getFitKnotVector(QEL_PARAM_U);
        const QEL_KnotVector knotsV = surface->getFitKnotVector(QEL_PARAM_V);
        // Both knot vectors are tested before sampling, so that a bad one cannot lead to an empty
        // net being handed over.
        if (!knotsU.isValid(true) || !knotsV.isValid(true))
            return;
        getDiscretePar(knotsU, us, uRange, nMinU, nPerSpanU, nMaxU);
        getDiscretePar(knotsV, vs, vRange, nMinV, nPerSpanV, nMaxV);
        evalNet(surface, us, vs, points);
    }
    u.Vector().swap(us.Vector());
    v.Vector().swap(vs.Vector());
    // The net is replaced together with u and v, so its rows and columns match their lengths.
    net = points;
}

namespace {

// A trimmed face or face set samples its surface over the box of its outer loops unless it is
// trivial or a range is given; the net covers the whole rectangle.
template <class Faces>
void sampleFaces(Faces const& faces, QEL_ListOfDouble& u, QEL_ListOfDouble& v, MatrixOfQEL_3dPoint& net,
                 QEL_Interval const* uRange, QEL_Interval const* vRange, size_t nMinU, size_t nMinV, size_t nPerSpanU,
                 size_t nPerSpanV, size_t nMaxU, size_t nMaxV)
{
    if (!faces.isValid())
        return;
    // The box is used only when both ranges are null. If just one is given, the other stays null
    // and covers the surface's whole domain in that direction.
    if (uRange == nullptr && vRange == nullptr && !faces.isTrivial(0.0)) {
        QEL_BoundingBox2d box;
        if (!faces.getBoundingBox(box))
            return;
        // These intervals live on the stack and are passed by address, which is enough because
        // they are needed only during the call below.
        const QEL_Interval uBox = box.getDomain(0), vBox = box.getDomain(1);
        QEL_ConstructionUtils::getDiscretization(faces.getSurface(), u, v, net, &uBox, &vBox, nMinU, nMinV, nPerSpanU,
                                                 nPerSpanV, nMaxU, nMaxV);
        return;
    }
    QEL_ConstructionUtils::getDiscretization(faces.getSurface(), u, v, net, uRange, vRange, nMinU, nMinV, nPerSpanU,
                                             nPerSpanV, nMaxU, nMaxV);
}

} // namespace

void QEL_ConstructionUtils::getDiscretization(QEL_Face_ptr const& face, QEL_ListOfDouble& u, QEL_ListOfDouble& v,
                                              MatrixOfQEL_3dPoint& net, QEL_Interval const* uRange,
                                              QEL_Interval const* vRange, size_t nMinU, size_t nMinV,
                                              size_t nPerSpanU, size_t nPerSpanV, size_t nMaxU, size_t nMaxV)
{
    // A null face is ignored and leaves the outputs unchanged.
    if (!face.IsNull())
        sampleFaces(*face, u, v, net, uRange, vRange, nMinU, nMinV, nPerSpanU, nPerSpanV, nMaxU, nMaxV);
}

void QEL_ConstructionUtils::getDiscretization(QEL_MultiFace_ptr const& faces, QEL_ListOfDouble& u,
                                              QEL_ListOfDouble& v, MatrixOfQEL_3dPoint& net,
                                              QEL_Interval const* uRange, QEL_Interval const* vRange, size_t nMinU,
                                              size_t nMinV, size_t nPerSpanU, size_t nPerSpanV, size_t nMaxU,
                                              size_t nMaxV)
{
    if (!faces.IsNull())
        sampleFaces(*faces, u, v, net, uRange, vRange, nMinU, nMinV, nPerSpanU, nPerSpanV, nMaxU, nMaxV);
}

void QEL_ConstructionUtils::getDiscretization(QEL_Geometry3d_ptr const& geometry, QEL_ListOfDouble& u,
                                              QEL_ListOfDouble& v, MatrixOfQEL_3dPoint& net,
                                              QEL_Interval const* uRange, QEL_Interval const* vRange, size_t nMinU,
                                              size_t nMinV, size_t nPerSpanU, size_t nPerSpanV, size_t nMaxU,
                                              size_t nMaxV)
{
    if (geometry.IsNull() || !geometry->isValid())
        return;
    // The kind is tested before the pointer is converted to it. Geometry that is neither a
    // surface, a face nor a face set falls through, and the outputs stay unchanged.
    if (geometry->IsAKindOf(QEL_Surface3d::ClassName())) {
        getDiscretization(QEL_Surface3d_ptr(geometry), u, v, net, uRange, vRange, nMinU, nMinV, nPerSpanU, nPerSpanV,
                          nMaxU, nMaxV);
        return;
    }
    if (geometry->IsAKindOf(QEL_Face::ClassName())) {
        getDiscretization(QEL_Face_ptr(geometry), u, v, net, uRange, vRange, nMinU, nMinV, nPerSpanU, nPerSpanV,
                          nMaxU, nMaxV);
    } else if (geometry->IsAKindOf(QEL_MultiFace::ClassName())) {
        getDiscretization(QEL_MultiFace_ptr(geometry), u, v, net, uRange, vRange, nMinU, nMinV, nPerSpanU,
                          nPerSpanV, nMaxU, nMaxV);
    }
}
