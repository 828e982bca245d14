// The parameter side of a fit on arbitrary knot vectors, parameter lists, intervals and weight
// matrices: sample parameters of a valid knot vector are finite, lie in its domain and keep its
// order; the interpolation knot vectors of ordered data are valid, of the degree and closure asked
// for, and the empty knot vector for fewer than two parameters; a refilled stretch is equally
// spaced and leaves the rest of the knot vector as it was; fitting parameters keep the count and
// fall back to the target parameters; relative values of ordered data run from 0 to 1; a matrix
// reported to be of rank one is reproduced by its factors. Nothing may crash.
#include "FuzzInput.h"
#include "qel/fitting/ApproxUtils.h"
#include "qel/foundation/ListOfNumbers.h"
#include "qel/foundation/MatrixOfDouble.h"
#include "qel/geometry/Curve2d.h"
#include "qel/geometry/Curve3d.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/nurbs/NurbsCurve3d.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

using namespace QEL_ApproxUtils;

constexpr double EPS = 2.220446049250313e-16;

// Values on a coarse grid, so that repeats and exact coincidences happen.
double grid(FuzzInput& in) { return (static_cast<int>(in.byte()) - 128) / 8.0; }

bool allFinite(const QEL_ListOfDouble& l)
{
    for (size_t i = 0; i < l.size(); ++i)
        if (!std::isfinite(l[i]))
            return false;
    return true;
}

std::vector<double> storedKnots(const QEL_KnotVector& kv)
{
    std::vector<double> k;
    for (size_t i = 0; i < kv.getKnotCount(); ++i)
        k.push_back(kv.getKnotValue(i));
    return k;
}

// Equal to the bit, NaN knots included.
bool sameKnots(const QEL_KnotVector& a, const QEL_KnotVector& b)
{
    const std::vector<double> x = storedKnots(a), y = storedKnots(b);
    return a.getDegree() == b.getDegree() && a.getControlPointCount() == b.getControlPointCount() &&
           x.size() == y.size() && (x.empty() || std::memcmp(x.data(), y.data(), x.size() * sizeof(double)) == 0);
}

bool isEmptyKnotVector(const QEL_KnotVector& kv)
{
    return kv.getDegree() == 0 && kv.getControlPointCount() == 0 && kv.getKnotCount() == 0;
}

// Strictly increasing grid values in [a, b], ends reached now and then.
QEL_ListOfDouble orderedParams(FuzzInput& in, double a, double b, size_t count)
{
    std::vector<double> v;
    for (size_t i = 0; i < count; ++i)
        v.push_back(a + (b - a) * in.smallInt(0, 64) / 64.0);
    if (in.byte() % 2 && count > 0)
        v[0] = a;
    if (in.byte() % 2 && count > 1)
        v[1] = b;
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
    QEL_ListOfDouble list;
    list.Vector() = v;
    return list;
}

// Anything: wild numbers, repeats, unsorted or sorted.
QEL_ListOfDouble wildParams(FuzzInput& in, size_t count)
{
    QEL_ListOfDouble list;
    for (size_t i = 0; i < count; ++i) {
        const int kind = in.byte() % 8;
        if (kind == 0 && i > 0)
            list.Append(list[in.index(i)]);
        else if (kind < 4)
            list.Append(in.number());
        else
            list.Append(grid(in));
    }
    if (in.byte() % 2)
        std::sort(list.Vector().begin(), list.Vector().end());
    return list;
}

// A power of two, mostly 1, now and then of a huge or tiny magnitude; grid values scaled by it
// stay exact.
double scale(FuzzInput& in, int largest)
{
    switch (in.byte() % 8) {
    case 0: return std::ldexp(1.0, in.smallInt(-60, 60));
    case 1: return std::ldexp(1.0, in.smallInt(-900, largest));
    default: return 1.0;
    }
}

// An ordered interval on the grid with a positive length.
QEL_Interval orderedInterval(FuzzInput& in)
{
    // Both ends and the length stay finite.
    const double s = scale(in, 1000);
    const double a = grid(in) * s;
    return QEL_Interval(a, a + 0.125 * (1 + in.index(128)) * s);
}

QEL_Interval wildInterval(FuzzInput& in)
{
    switch (in.byte() % 4) {
    case 0: return orderedInterval(in);
    case 1: {
        const double a = grid(in);
        return QEL_Interval(a, a);
    }
    case 2: {
        const QEL_Interval r = orderedInterval(in);
        return QEL_Interval(r[1], r[0]);
    }
    default: {
        const double a = in.number();
        return QEL_Interval(a, in.number());
    }
    }
}

QEL_KnotVector makeKnots(FuzzInput& in)
{
    const int kind = in.byte() % 8;
    const size_t p = 1 + in.index(4);
    // Knots up to 2^1022, whose sums overflow.
    const double s = scale(in, 1020);
    switch (kind) {
    case 0: {
        // Uniform, clamped or not.
        const QEL_Interval d = orderedInterval(in);
        return QEL_KnotVector(p, p + 1 + in.index(7), d, in.byte() % 2 == 0);
    }
    case 1: {
        // Periodic or clamped on domain knots, inner knots repeated now and then.
        std::vector<double> v;
        const size_t m = 2 + in.index(7);
        for (size_t i = 0; i < m; ++i)
            v.push_back(in.smallInt(0, 32) / 4.0 * s);
        std::sort(v.begin(), v.end());
        QEL_ListOfDouble list;
        list.Vector() = v;
        return QEL_KnotVector(p, list, in.byte() % 2 == 0);
    }
    case 2: {
        // Stored knots taken as they come, degree 0 and above the largest now and then.
        const size_t degree = in.byte() % 8 == 0 ? in.index(40) : p;
        QEL_ListOfDouble list = wildParams(in, in.index(14));
        return QEL_KnotVector(degree, list);
    }
    case 3: return QEL_KnotVector();
    default: {
        // Sorted stored knots on a grid, clamped ends now and then.
        const size_t n = p + 1 + in.index(8);
        std::vector<double> k(n + p - 1);
        for (double& x : k)
            x = in.byte() % 16 == 0 ? in.number() : in.smallInt(-16, 16) / 4.0 * s;
        if (in.byte() % 8 != 0)
            std::sort(k.begin(), k.end());
        if (in.byte() % 2)
            for (size_t i = 0; i + 1 < p; ++i) {
                k[i] = k[p - 1];
                k[k.size() - 1 - i] = k[n - 1];
            }
        QEL_ListOfDouble list;
        list.Vector() = k;
        return QEL_KnotVector(p, list);
    }
    }
}

// Queries a knot vector a builder returned, as a caller would go on with it.
void exercise(const QEL_KnotVector& kv, FuzzInput& in)
{
    QEL_ListOfDouble g;
    kv.getGrevilleAbscissae(g);
    kv.getSpanCount();
    kv.getSupportedSeamContinuity();
    const QEL_Interval d = kv.getDomain();
    if (kv.getDegree() <= QEL_KnotVector::MAX_DEGREE) {
        std::vector<double> table((kv.getDegree() + 1) * (kv.getDegree() + 1));
        size_t span = 0;
        const double t = in.byte() % 2 ? in.number() : d.getValueAtBarycentricCoordinate(in.smallInt(-2, 10) / 8.0);
        if (kv.evaluateNurbsBasis(t, span, table.data(), static_cast<QEL_LimitSide>(in.byte() % 2)) &&
            kv.isValid(false) && d.contains(t, false)) {
            double sum = 0.0;
            for (size_t i = 0; i <= kv.getDegree(); ++i)
                sum += table[i];
            FUZZ_CHECK(std::fabs(sum - 1.0) < 1e-6);
        }
    }
}

// Within [a, b] and non-decreasing up to a few roundings of the domain's magnitude.
void checkSampleParams(const QEL_ListOfDouble& params, double a, double b)
{
    FUZZ_CHECK(allFinite(params));
    const double slack = 8 * EPS * (std::fabs(a) + std::fabs(b));
    for (size_t i = 0; i < params.size(); ++i) {
        FUZZ_CHECK(params[i] >= a - slack && params[i] <= b + slack);
        if (i > 0)
            FUZZ_CHECK(params[i] >= params[i - 1] - slack);
    }
}

void fuzzDiscretePar(FuzzInput& in)
{
    const QEL_KnotVector kv = makeKnots(in);
    const QEL_KnotVector copy(kv);
    const int seam = in.smallInt(-3, 5);
    // Now and then a count of extra samples that wraps around (huge counts that do not wrap
    // throw the standard length error, which the library's contract allows).
    size_t extra = in.byte() % 8 == 0 ? std::numeric_limits<size_t>::max() - in.index(8) : in.index(6);
    if (extra > 5 && extra <= std::numeric_limits<size_t>::max() - kv.getControlPointCount())
        extra = 0;
    QEL_ListOfDouble params = wildParams(in, in.index(4));
    const QEL_ListOfDouble before(params);
    const size_t dropped = getDiscretePar(kv, params, seam, extra);
    FUZZ_CHECK(sameKnots(kv, copy));

    if (kv.getKnotCount() == 0) {
        FUZZ_CHECK(params.size() == 0 && dropped == 0);
        return;
    }
    if (!kv.isValid(false))
        return;
    const QEL_Interval d = kv.getDomain();
    const double a = d[0], b = d[1];
    const size_t n = kv.getControlPointCount();
    if (seam >= 0 && seam <= kv.getSupportedSeamContinuity()) {
        // One parameter per free control point at most, the leading ones below the domain dropped.
        FUZZ_CHECK(params.size() >= 1 && params.size() <= n - static_cast<size_t>(seam) - 1);
        FUZZ_CHECK(dropped <= n);
        checkSampleParams(params, a, b);
        return;
    }
    FUZZ_CHECK(dropped == 0);
    if (kv.getSpanCount() == 1 && kv.isClampedKnotVector(QEL_CURVE_BOTH_ENDS) && n > 2 &&
        extra > std::numeric_limits<size_t>::max() - n) {
        FUZZ_CHECK(params.size() == before.size());
        for (size_t i = 0; i < params.size(); ++i)
            FUZZ_CHECK(sameBits(params[i], before[i]));
        return;
    }
    if (kv.getSpanCount() == 1 && kv.isClampedKnotVector(QEL_CURVE_BOTH_ENDS))
        FUZZ_CHECK(params.size() == (n > 2 ? n + extra : n));
    else
        FUZZ_CHECK(params.size() == n);
    FUZZ_CHECK(sameBits(params.Start(), a) && sameBits(params.End(), b));
    checkSampleParams(params, a, b);
}

void fuzzBuilders(FuzzInput& in)
{
    const bool ordered = in.byte() % 2;
    const QEL_Interval range = ordered ? orderedInterval(in) : wildInterval(in);
    const size_t m = in.index(10);
    const QEL_ListOfDouble params = ordered ? orderedParams(in, range[0], range[1], m) : wildParams(in, m);
    const size_t size = params.size();
    const bool few = size < 2;
    const bool moderate = std::fabs(range[0]) < 1e6 && std::fabs(range[1]) < 1e6;

    // One clamped span over the range, degree from the count.
    const QEL_KnotVector global = getGlobalKnotVector(range, params);
    if (few) {
        FUZZ_CHECK(isEmptyKnotVector(global));
    } else {
        FUZZ_CHECK(global.getDegree() == std::min<size_t>(size - 1, QEL_KnotVector::MAX_DEGREE));
        FUZZ_CHECK(global.getControlPointCount() == global.getDegree() + 1);
        if (ordered) {
            FUZZ_CHECK(global.isValid(false) && global.isClampedKnotVector(QEL_CURVE_BOTH_ENDS));
            FUZZ_CHECK(global.getDomain()[0] == range[0] && global.getDomain()[1] == range[1]);
        }
    }
    exercise(global, in);

    // Degree 1 on the parameters, completed at one end at most.
    const QEL_KnotVector linear = getLinearKnotVector(range, params);
    if (few) {
        FUZZ_CHECK(isEmptyKnotVector(linear));
    } else {
        std::vector<double> expected = params.Vector();
        if (params.Start() != range[0])
            expected.insert(expected.begin(), range[0]);
        else if (params.End() != range[1])
            expected.push_back(range[1]);
        FUZZ_CHECK(linear.getDegree() == 1);
        const std::vector<double> knots = storedKnots(linear);
        FUZZ_CHECK(knots.size() == expected.size() &&
                   std::memcmp(knots.data(), expected.data(), knots.size() * sizeof(double)) == 0);
        if (ordered)
            FUZZ_CHECK(linear.isValid(false));
    }
    exercise(linear, in);

    // One span whose degree follows the ends the data reach.
    const QEL_KnotVector single = getSingleSpanKnotVector(range, params);
    size_t degree = 1;
    if (size > 0)
        degree += (params.Start() == range[0] ? 1 : 0) + (params.End() == range[1] ? 1 : 0);
    FUZZ_CHECK(single.getDegree() == degree && single.getControlPointCount() == degree + 1);
    if (ordered) {
        FUZZ_CHECK(single.isValid(false) && single.isClampedKnotVector(QEL_CURVE_BOTH_ENDS));
        FUZZ_CHECK(single.getDomain()[0] == range[0] && single.getDomain()[1] == range[1]);
    }
    exercise(single, in);

    // Quadratic, open or periodic.
    const int asked = in.smallInt(-2, 3);
    int closure = asked;
    const QEL_KnotVector local = getLocalKnotVector(range, params, closure);
    if (few) {
        FUZZ_CHECK(isEmptyKnotVector(local) && closure == asked);
    } else if (size == 2) {
        FUZZ_CHECK(closure == -1 && local.getDegree() == 1 && local.getControlPointCount() == 2);
        if (ordered)
            FUZZ_CHECK(local.isValid(false) && local.getDomain()[0] == params[0] && local.getDomain()[1] == params[1]);
    } else if (asked < 1) {
        FUZZ_CHECK(closure == asked && local.getDegree() == 2 && local.getControlPointCount() == size);
        if (ordered)
            FUZZ_CHECK(local.isValid(false) && local.isClampedKnotVector(QEL_CURVE_BOTH_ENDS) &&
                       local.getDomain()[0] == params.Start() && local.getDomain()[1] == params.End());
    } else {
        FUZZ_CHECK(closure == 1 && local.getDegree() == 2);
        if (ordered)
            FUZZ_CHECK(local.isValid(false) && local.getDomain()[0] == range[0] && local.getDomain()[1] == range[1]);
        // The seam is recognised to an absolute tolerance, which knots of a moderate size meet.
        if (ordered && moderate)
            FUZZ_CHECK(local.getSupportedSeamContinuity() == 1);
    }
    exercise(local, in);

    // Cubic with tangent knots. Ordered tangents are distinct and lie at the data ends or between
    // them.
    QEL_ListOfDouble tangents;
    const size_t k = in.index(4);
    if (ordered && size >= 2) {
        std::vector<double> s;
        if (in.byte() % 2)
            s.push_back(params.Start());
        for (size_t i = 0; i < k; ++i) {
            const double c = params.Start() + (params.End() - params.Start()) * in.smallInt(1, 63) / 64.0;
            if (std::find(s.begin(), s.end(), c) == s.end())
                s.push_back(c);
        }
        if (in.byte() % 2 && std::find(s.begin(), s.end(), params.End()) == s.end())
            s.push_back(params.End());
        std::sort(s.begin(), s.end());
        tangents.Vector() = s;
    } else {
        tangents = wildParams(in, k);
    }
    const int askedSpan = in.smallInt(-2, 3);
    closure = askedSpan;
    const QEL_KnotVector span = getSpanKnotVector(range, params, tangents, closure);
    if (few) {
        FUZZ_CHECK(isEmptyKnotVector(span) && closure == askedSpan);
    } else if (size == 2) {
        FUZZ_CHECK(closure == -1 && span.getDegree() == tangents.size() + 1);
        if (ordered && span.getDegree() <= QEL_KnotVector::MAX_DEGREE)
            FUZZ_CHECK(span.isValid(false) && span.getDomain()[0] == params[0] && span.getDomain()[1] == params[1]);
    } else if (tangents.size() == 0) {
        int localClosure = askedSpan;
        FUZZ_CHECK(sameKnots(span, getLocalKnotVector(range, params, localClosure)) && closure == localClosure);
    } else if (askedSpan < 1) {
        FUZZ_CHECK(closure == askedSpan && span.getDegree() == 3);
        if (ordered)
            FUZZ_CHECK(span.isValid(false) && span.isClampedKnotVector(QEL_CURVE_BOTH_ENDS) &&
                       span.getDomain()[0] == params.Start() && span.getDomain()[1] == params.End());
    } else {
        FUZZ_CHECK((closure == 1 || closure == 2) && span.getDegree() == 3);
        if (ordered)
            FUZZ_CHECK(span.isValid(false) && span.getDomain()[0] == range[0] && span.getDomain()[1] == range[1]);
        if (ordered && moderate)
            FUZZ_CHECK(span.getSupportedSeamContinuity() == closure);
    }
    exercise(span, in);
}

void fuzzSpans(FuzzInput& in)
{
    QEL_KnotVector kv = makeKnots(in);
    const QEL_Interval d = kv.getDomain();
    QEL_ListOfDouble params;
    if (kv.isValid(false) && in.byte() % 4 != 0) {
        // Mostly inside the domain, a little beyond it now and then.
        std::vector<double> v;
        for (size_t i = in.index(10); i > 0; --i)
            v.push_back(d.getValueAtBarycentricCoordinate(in.smallInt(-4, 68) / 64.0));
        std::sort(v.begin(), v.end());
        params.Vector() = v;
    } else {
        params = wildParams(in, in.index(10));
    }
    size_t count = 777, first = 778, last = 779;
    const size_t i = getLessDenseSpan(params, kv, count, first, last);
    if (i == QEL_KnotVector::NO_INDEX) {
        FUZZ_CHECK(count == 777 && first == 778 && last == 779);
    } else {
        FUZZ_CHECK(i + 1 < params.size());
        FUZZ_CHECK(first < last && last < kv.getKnotCount() && count == last - first);
        if (kv.isValid(false)) {
            FUZZ_CHECK(kv.getKnotValue(first) <= params[i] && params[i] < kv.getKnotValue(first + 1));
            FUZZ_CHECK(kv.getKnotValue(last - 1) < params[i + 1] && params[i + 1] <= kv.getKnotValue(last));
        }
    }

    // The adaption step: one span more on the stretch, or any indices at all.
    size_t spans = in.index(8);
    if (i != QEL_KnotVector::NO_INDEX && in.byte() % 4 != 0) {
        spans = count + 1;
    } else {
        first = in.index(kv.getKnotCount() + 3);
        last = in.index(kv.getKnotCount() + 3);
    }
    const QEL_KnotVector before(kv);
    refillSpan(kv, spans, first, last);
    if (first >= last || last >= before.getKnotCount()) {
        FUZZ_CHECK(sameKnots(kv, before));
        return;
    }
    exercise(kv, in);
    const size_t p = before.getDegree(), n = before.getControlPointCount();
    // Checked on stretches of the domain whose equal steps are far apart from each other.
    if (!before.isValid(false) || first < p - 1 || last > n - 1 || spans == 0)
        return;
    const double a = before.getKnotValue(first), b = before.getKnotValue(last);
    std::vector<double> fill;
    double t = a;
    for (size_t j = 1; j < spans; ++j)
        fill.push_back(t += (b - a) / static_cast<double>(spans));
    if (!(a < b) || !((b - a) / static_cast<double>(spans) > 1e-9 * (std::fabs(a) + std::fabs(b))))
        return;
    FUZZ_CHECK(kv.isValid(false));
    const std::vector<double> old = storedKnots(before), now = storedKnots(kv);
    const size_t removed = last - first - 1;
    FUZZ_CHECK(now.size() == old.size() - removed + fill.size());
    FUZZ_CHECK(now[first] == a && now[first + fill.size() + 1] == b);
    for (size_t j = 0; j < fill.size(); ++j)
        FUZZ_CHECK(now[first + 1 + j] == fill[j]);
    // The domain knots outside the stretch stay; so do the outer knots of a clamped knot vector
    // (those of a periodic one follow the domain knots across the seam).
    const bool clamped = before.isClampedKnotVector(QEL_CURVE_BOTH_ENDS);
    const size_t shift = fill.size() - removed;
    for (size_t j = clamped ? 0 : p - 1; j < first; ++j)
        FUZZ_CHECK(now[j] == old[j]);
    for (size_t j = last; j < (clamped ? old.size() : n); ++j)
        FUZZ_CHECK(now[j + shift] == old[j]);
}

template <class CurvePtr, class Curve>
CurvePtr makeCurve(FuzzInput& in)
{
    CurvePtr curve;
    if (in.byte() % 3 != 0)
        curve.Create(new Curve(makeKnots(in), in.byte() % 2 == 0));
    return curve;
}

template <class CurvePtr>
void fuzzFittingParWith(FuzzInput& in, const CurvePtr& curve)
{
    const int method = in.smallInt(-3, 12);
    const double methodParameter = in.byte() % 2 ? in.number() : in.smallInt(0, 8) / 8.0;
    const bool ordered = in.byte() % 2;
    const QEL_Interval range = ordered ? orderedInterval(in) : wildInterval(in);
    const QEL_Interval targetDomain = in.byte() % 2 ? range : wildInterval(in);
    const size_t n = in.index(9);
    const QEL_ListOfDouble targets = ordered ? orderedParams(in, range[0], range[1], n) : wildParams(in, n);
    QEL_ListOfDouble out = wildParams(in, in.index(4));
    // A first call builds the curve's evaluation caches; on unset control points the evaluation
    // then rounds differently, so the comparison below runs on warm caches only.
    QEL_ListOfDouble warm;
    getFittingPar(static_cast<DiscretisationMethod>(method), methodParameter, curve, range, targets, targetDomain,
                  warm);
    getFittingPar(static_cast<DiscretisationMethod>(method), methodParameter, curve, range, targets, targetDomain,
                  out);

    // The output may be the target list itself.
    QEL_ListOfDouble self(targets);
    getFittingPar(static_cast<DiscretisationMethod>(method), methodParameter, curve, range, self, targetDomain, self);
    FUZZ_CHECK(sameElementBits(self, out));

    const size_t size = targets.size();
    FUZZ_CHECK(out.size() == size);
    if (size == 0)
        return;
    const bool copied = sameElementBits(out, targets);
    if (method < 1 || method > 9 || method == 5 || method == 6 || !curve.IsValid()) {
        // Kept, unknown, lines of a curve that is no surface curve, or no curve at all; the
        // tangent stretches need no curve, but with no curve their fallback keeps the parameters.
        if (method != 8 && method != 9)
            FUZZ_CHECK(copied);
    }
    if (method == 3 || method == 4 || method == 8 || method == 9)
        FUZZ_CHECK(sameBits(out.Start(), targets.Start()) && sameBits(out.End(), targets.End()));
    if ((method == 3 || method == 4) && size < 3)
        FUZZ_CHECK(copied);
    if (method == 8 || method == 9) {
        const double h = range.getLength() / 2.0;
        const double divisor = method == 8 ? 2.0 : 4.0;
        if (range.isValid() && std::isfinite(h) && h > 0.0 && h / divisor < 1.5 && allFinite(targets)) {
            FUZZ_CHECK(allFinite(out));
            if (ordered)
                for (size_t i = 2; i + 1 < size; ++i)
                    FUZZ_CHECK(out[i] >= out[i - 1]);
        } else if (!curve.IsValid() && (!range.isValid() || !(h > 0.0) || !(h / divisor < 1.6))) {
            // No map without a positive range below a right angle; the fallback keeps the parameters.
            FUZZ_CHECK(copied);
        }
    }
}

void fuzzFittingPar(FuzzInput& in)
{
    if (in.byte() % 2)
        fuzzFittingParWith(in, makeCurve<QEL_Curve2d_ptr, QEL_NurbsCurve2d>(in));
    else
        fuzzFittingParWith(in, makeCurve<QEL_Curve3d_ptr, QEL_NurbsCurve3d>(in));
}

void fuzzRelativePar(FuzzInput& in)
{
    const bool ordered = in.byte() % 2;
    const size_t n = in.index(10);
    QEL_ListOfDouble values;
    if (ordered) {
        const QEL_Interval r = orderedInterval(in);
        values = orderedParams(in, r[0], r[1], n);
        if (in.byte() % 2)
            std::reverse(values.Vector().begin(), values.Vector().end());
    } else {
        values = wildParams(in, n);
    }
    QEL_ListOfDouble out = wildParams(in, in.index(4));
    getRelativePar(values, out);
    QEL_ListOfDouble self(values);
    getRelativePar(self, self);
    FUZZ_CHECK(sameElementBits(self, out));

    const size_t size = values.size();
    FUZZ_CHECK(out.size() == size);
    if (size == 0)
        return;
    const double first = values.Start(), last = values.End();
    const bool valid = first != QEL_UNSET && last != QEL_UNSET;
    for (size_t i = 0; i < size; ++i) {
        const double v = values[i];
        if (v == QEL_UNSET || !valid) {
            FUZZ_CHECK(out[i] == QEL_UNSET);
            continue;
        }
        if (first == last) {
            FUZZ_CHECK(out[i] == 0.0);
            continue;
        }
        if (v == first)
            FUZZ_CHECK(out[i] == 0.0);
        else if (v == last)
            FUZZ_CHECK(out[i] == 1.0);
        // Finite values between the two ends give finite fractions of the way from one to the other.
        if (std::isfinite(first) && std::isfinite(last) && std::min(first, last) <= v && v <= std::max(first, last))
            FUZZ_CHECK(out[i] >= 0.0 && out[i] <= 1.0);
    }
    if (ordered)
        for (size_t i = 1; i < size; ++i)
            FUZZ_CHECK(out[i] >= out[i - 1]);
}

void fuzzDecomposable(FuzzInput& in)
{
    const size_t rows = in.index(6), columns = in.index(6);
    QEL_MatrixOfDouble w(rows, columns, 0.0);
    const int kind = in.byte() % 4;
    // Rank one by construction, exact on the grid, scaled by a power of two now and then.
    std::vector<double> r(rows), c(columns);
    for (double& x : r)
        x = in.byte() % 4 == 0 ? 0.0 : in.smallInt(-16, 16) / 4.0;
    for (double& x : c)
        x = in.byte() % 4 == 0 ? 0.0 : in.smallInt(-16, 16) / 4.0;
    const double scale = std::ldexp(1.0, in.smallInt(-80, 40));
    for (size_t i = 0; i < rows; ++i)
        for (size_t j = 0; j < columns; ++j) {
            double x = r[i] * c[j] * (kind == 1 ? scale : 1.0);
            if (kind >= 2 && in.byte() % (kind == 2 ? 2 : 8) == 0)
                x = kind == 2 ? in.number() : grid(in) * (in.byte() % 2 ? scale : 1.0);
            w(i, j) = x;
        }
    const bool rankOneByConstruction = kind < 2;

    QEL_ListOfDouble rowFactors = wildParams(in, in.index(3)), columnFactors = wildParams(in, in.index(3));
    const QEL_ListOfDouble rowsBefore(rowFactors), columnsBefore(columnFactors);
    double pivot = in.number();
    const bool decomposable = isDecomposable(w, rowFactors, columnFactors, pivot);

    // The pivot is the first entry above the negligible weight, row by row.
    size_t r0 = 0, c0 = 0;
    bool found = false;
    for (size_t i = 0; i < rows; ++i)
        for (size_t j = 0; j < columns; ++j) {
            if (!found && std::fabs(w(i, j)) > EPS) {
                r0 = i;
                c0 = j;
                found = true;
            }
        }
    if (!found) {
        FUZZ_CHECK(!decomposable && pivot == 0.0);
        FUZZ_CHECK(sameElementBits(rowFactors, rowsBefore) && sameElementBits(columnFactors, columnsBefore));
        return;
    }
    FUZZ_CHECK(sameBits(pivot, w(r0, c0)));
    FUZZ_CHECK(rowFactors.size() == rows && columnFactors.size() == columns);
    // Exact rank-one matrices are recognised: their cross products agree to the bit.
    if (rankOneByConstruction)
        FUZZ_CHECK(decomposable);
    if (!decomposable)
        return;
    for (size_t i = 0; i < rows; ++i)
        FUZZ_CHECK(sameBits(rowFactors[i], w(i, c0)));
    for (size_t j = 0; j < columns; ++j)
        FUZZ_CHECK(sameBits(columnFactors[j], w(r0, j)));
    // The factors reproduce every weight to a negligible weight, up to the rounding of the products.
    for (size_t i = 0; i < rows; ++i)
        for (size_t j = 0; j < columns; ++j) {
            const double product = rowFactors[i] * columnFactors[j] / pivot;
            FUZZ_CHECK(std::fabs(product - w(i, j)) <= EPS * (1 + 1e-9) + 8 * EPS * (std::fabs(product) + std::fabs(w(i, j))));
        }
}

void fuzzWeight(FuzzInput& in)
{
    const double w1 = in.byte() % 2 ? in.number() : 0.0;
    const double w2 = in.byte() % 2 ? in.number() : 0.0;
    const double w3 = in.byte() % 2 ? in.number() : 0.0;
    const Weight weight(w1, w2, w3);
    FUZZ_CHECK(sameBits(weight.w1, w1) && sameBits(weight.w2, w2) && sameBits(weight.w3, w3));
    FUZZ_CHECK(weight.endPointWeight == 10.0 && weight.innerPointWeight == 1.0 && weight.fixedPointWeight == 10.0 &&
               weight.endDeriv1Weight == 1.0 && weight.innerDeriv1Weight == 0.1 && weight.endDeriv2Weight == 1.0 &&
               weight.innerDeriv2Weight == 0.1);
    FUZZ_CHECK(weight.anySmoothing() == (w1 != 0.0 || w2 != 0.0 || w3 != 0.0));
    Weight changed(weight);
    changed.innerPointWeight = in.number();
    Weight assigned;
    assigned = changed;
    FUZZ_CHECK(sameBits(assigned.innerPointWeight, changed.innerPointWeight) && sameBits(assigned.w3, w3));
    FUZZ_CHECK(assigned.anySmoothing() == weight.anySmoothing());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    switch (in.byte() % 7) {
    case 0: fuzzDiscretePar(in); break;
    case 1: fuzzBuilders(in); break;
    case 2: fuzzSpans(in); break;
    case 3: fuzzFittingPar(in); break;
    case 4: fuzzRelativePar(in); break;
    case 5: fuzzDecomposable(in); break;
    default: fuzzWeight(in); break;
    }
    return 0;
}
