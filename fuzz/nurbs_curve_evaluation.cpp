// NURBS curve evaluation on nets, parameters, derivative orders and sides from the fuzzer's bytes,
// with outside evaluation on or off and now and then with the memory running out: nothing may
// crash, a refused evaluation leaves the output as it was, an accepted one on finite data writes
// finite numbers, and on a well-shaped curve every road (Bezier short cut, B-spline sum, a
// textbook de Boor) gives the same point; after edits between them, a used curve evaluates
// bit for bit like a fresh copy.
#include "FuzzInput.h"
#include "qel/foundation/ListOfNumbers.h"
#include "qel/foundation/detail/AllocationFailure.h"
#include "qel/nurbs/NurbsCurveBase.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

const double SENTINEL = -7777.25;
const size_t MAX_ORDER = 12;

QEL_NurbsCurveBase makeCurve(FuzzInput& in, size_t dim)
{
    const size_t p = 1 + in.index(in.byte() % 16 == 0 ? 32 : 5);
    const size_t n = p + 1 + in.index(8);
    const bool rational = in.byte() % 2;
    std::vector<double> knots(n + p - 1);
    const uint8_t style = in.byte() % 4;
    for (size_t i = 0; i < knots.size(); ++i)
        // Clamped ends and repeated inner knots come often, so that the Bezier road is taken.
        knots[i] = style == 0 ? in.number() : std::floor(static_cast<double>(in.byte() % 8) * (style == 3 ? 0.1 : 1.0) * 4) / 4;
    if (style != 1)
        std::sort(knots.begin(), knots.end());
    if (style == 2) {
        for (size_t i = 0; i < p; ++i) {
            knots[i] = knots[0];
            knots[knots.size() - 1 - i] = knots.back();
        }
    }
    QEL_ListOfDouble list;
    list.Vector() = knots;
    QEL_NurbsCurveBase curve(dim, QEL_KnotVector(p, list), rational);
    const bool tame = in.byte() % 2;
    for (size_t i = 0; i < n; ++i) {
        double x[3];
        for (size_t c = 0; c < dim; ++c)
            x[c] = tame ? (static_cast<int>(in.byte()) - 128) / 8.0 : in.number();
        if (rational)
            curve.setControlWeight(i, tame ? 0.25 + (in.byte() % 16) / 4.0 : in.number());
        curve.setControlPoint(i, x);
    }
    if (in.byte() % 4 == 0)
        curve.setParameterSnapTolerance(in.number());
    return curve;
}

// Finite moderate data: every road's result must be finite.
bool finiteData(QEL_NurbsCurveBase const& c)
{
    if (!c.isValid())
        return false;
    for (size_t i = 0; i < c.getKnotCount(); ++i)
        if (!(std::fabs(c.getKnotValue(i)) <= 1e6))
            return false;
    for (size_t i = 0; i < c.getControlPointCount(); ++i) {
        const double* p = c.getCP(i);
        for (size_t k = 0; k < c.getStride(); ++k)
            if (!(std::fabs(p[k]) <= 1e6))
                return false;
        if (c.isRational() && !(p[c.getDimension()] >= 1e-3))
            return false;
    }
    return true;
}

// Moderate points and weights, no span tiny or huge next to the domain: the roads agree closely.
bool wellShaped(QEL_NurbsCurveBase const& c)
{
    if (!finiteData(c) || c.getDegree() > 8)
        return false;
    const QEL_Interval d = c.getDomain();
    const double length = d.getLength();
    if (!(length > 1e-3 && length < 1e3))
        return false;
    for (size_t i = 0; i < c.getControlPointCount(); ++i) {
        const double w = c.getControlWeight(i);
        if (!(w >= 0.25 && w <= 4))
            return false;
    }
    for (size_t i = 1; i < c.getKnotCount(); ++i) {
        const double h = c.getKnotValue(i) - c.getKnotValue(i - 1);
        if (h != 0.0 && !(h > 1e-2 * length && h < 1e2 * length))
            return false;
    }
    return true;
}

// de Boor's algorithm on the stored knots and homogeneous points, span s (K[s-1] <= t <= K[s]).
void deBoor(QEL_NurbsCurveBase const& c, double t, size_t s, double* out)
{
    const size_t p = c.getDegree(), stride = c.getStride(), dim = c.getDimension();
    std::vector<double> d((p + 1) * stride);
    for (size_t j = 0; j <= p; ++j)
        std::memcpy(&d[j * stride], c.getCP(j + s - p), stride * sizeof(double));
    for (size_t r = 1; r <= p; ++r)
        for (size_t j = p; j >= r; --j) {
            const double lo = c.getKnotValue(j + s - p - 1), hi = c.getKnotValue(j + s - r);
            const double alpha = (t - lo) / (hi - lo);
            for (size_t k = 0; k < stride; ++k)
                d[j * stride + k] = (1 - alpha) * d[(j - 1) * stride + k] + alpha * d[j * stride + k];
        }
    for (size_t k = 0; k < dim; ++k)
        out[k] = c.isRational() ? d[p * stride + k] / d[p * stride + dim] : d[p * stride + k];
}

double parameter(FuzzInput& in, QEL_NurbsCurveBase const& c)
{
    const QEL_Interval d = c.getDomain();
    const double s = c.getParameterSnapTolerance();
    switch (in.byte() % 6) {
    case 0: return in.number();
    case 1: return c.getKnotValue(in.index(c.getKnotCount() + 1));
    case 2: return c.getKnotValue(in.index(c.getKnotCount() + 1)) + s * in.smallInt(-3, 3) * 0.5;
    case 3: return (in.byte() % 2 ? d[1] : d[0]) + s * in.smallInt(-4, 4) * 0.5;
    case 4: return d[0] + d.getLength() * in.smallInt(-8, 24) / 16.0;
    default: return d[0] + d.getLength() * (in.byte() / 255.0);
    }
}

void checkEvaluation(FuzzInput& in, QEL_NurbsCurveBase const& curve, size_t dim)
{
    const double t = parameter(in, curve);
    size_t order = in.index(in.byte() % 8 == 0 ? MAX_ORDER + 1 : 4);
    const QEL_LimitSide side = in.byte() % 2 ? QEL_LIMIT_FROM_ABOVE : QEL_LIMIT_FROM_BELOW;
    const bool finite = finiteData(curve) && std::isfinite(t) && std::fabs(t) <= 1e6;
    double out[(MAX_ORDER + 1) * 4];
    std::fill(out, out + sizeof out / sizeof out[0], SENTINEL);
    const size_t written = (order + 1) * dim;
    // Now and then the memory runs out after a few allocations; a copy of the curve keeps the
    // evaluation from finding its buffers already grown.
    const bool starve = in.byte() % 8 == 0;
    bool ok;
    if (starve) {
        const QEL_NurbsCurveBase copy(curve);
        double again[(MAX_ORDER + 1) * 4];
        std::fill(again, again + sizeof again / sizeof again[0], SENTINEL);
        const bool expected = copy.evaluate(t, again, order, side);
        const QEL_NurbsCurveBase starved(curve);
        {
            qel_detail::AllocationFailureScope scope(static_cast<long>(in.index(4)));
            ok = starved.evaluate(t, out, order, side);
        }
        FUZZ_CHECK(!ok || expected);
        // Without its caches the evaluation may take another road: the same numbers up to
        // rounding on a well-shaped curve, within a domain length of its domain.
        const QEL_Interval d = curve.getDomain();
        if (ok && wellShaped(curve) && t >= d[0] - d.getLength() && t <= d[1] + d.getLength())
            for (size_t k = 0; k < written; ++k)
                FUZZ_CHECK(std::fabs(out[k] - again[k]) <= 1e-9 * std::max(1.0, std::fabs(again[k])));
    } else {
        ok = curve.evaluate(t, out, order, side);
    }
    for (size_t k = written; k < sizeof out / sizeof out[0]; ++k)
        FUZZ_CHECK(out[k] == SENTINEL);
    if (!ok) {
        for (size_t k = 0; k < written; ++k)
            FUZZ_CHECK(out[k] == SENTINEL);
        // Inside the domain a valid curve with room to spare has no reason to refuse, except a
        // zero weight.
        return;
    }
    FUZZ_CHECK(std::isfinite(t) && t != QEL_UNSET);
    if (!curve.isOutsideEvaluable()) {
        const QEL_Interval d = curve.getDomain();
        const double s = curve.getParameterSnapTolerance();
        FUZZ_CHECK(d[0] - s <= t && t <= d[1] + s);
    }
    // Inside the domain the position is a weighted mean of the points; derivatives, and
    // extrapolation beyond the domain, are bounded only on a well-shaped curve (on a span of
    // length 1e-300 they exceed the double range).
    const QEL_Interval domain = curve.getDomain();
    const double snap = curve.getParameterSnapTolerance();
    const bool inside = domain[0] - snap <= t && t <= domain[1] + snap;
    const bool near = t >= domain[0] - domain.getLength() && t <= domain[1] + domain.getLength();
    if (finite && (inside || (near && wellShaped(curve))))
        for (size_t k = 0; k < dim; ++k)
            FUZZ_CHECK(std::isfinite(out[k]));
    if (finite && near && wellShaped(curve))
        for (size_t k = dim; k < written; ++k)
            FUZZ_CHECK(std::isfinite(out[k]));
    // Beyond the degree a polynomial curve has no derivatives.
    if (!curve.isRational())
        for (size_t k = (curve.getDegree() + 1) * dim; k < written; ++k)
            FUZZ_CHECK(out[k] == 0.0);

    if (!wellShaped(curve))
        return;
    const QEL_Interval d = curve.getDomain();
    double scale = 1;
    for (size_t i = 0; i < curve.getControlPointCount(); ++i) {
        double x[3];
        if (curve.getControlPoint(i, x))
            for (size_t c = 0; c < dim; ++c)
                scale = std::max(scale, std::fabs(x[c]));
    }
    // The sum of the basis functions against the road that evaluate took.
    double sum[(MAX_ORDER + 1) * 4];
    const bool summed = curve.isRational() ? curve.evaluateRational(t, sum, order, side)
                                           : curve.evaluateIntegral(t, sum, order, side);
    // evaluate snaps t to knots within the snap tolerance, the sum does not: compare away from them.
    bool nearKnot = false;
    for (size_t i = 0; i < curve.getKnotCount(); ++i)
        nearKnot = nearKnot || std::fabs(t - curve.getKnotValue(i)) <= 2 * curve.getParameterSnapTolerance();
    if (summed && !nearKnot && curve.getParameterSnapTolerance() > 0 && t >= d[0] && t <= d[1]) {
        // Derivatives grow with the order by the inverse span lengths.
        double bound = 1e-9 * scale;
        for (size_t k = 0; k <= std::min<size_t>(order, 3); ++k, bound *= 100.0 * curve.getDegree() / d.getLength())
            for (size_t c = 0; c < dim; ++c)
                FUZZ_CHECK(std::fabs(sum[k * dim + c] - out[k * dim + c]) <= bound * (1 + curve.getDegree()));
    }
    // The middle of a span: de Boor.
    const size_t spans = curve.getSpanCount();
    if (spans > 0) {
        const QEL_Interval span = curve.getSpan(in.index(spans));
        const double mid = 0.5 * (span[0] + span[1]);
        // The stored span: K[s-1] <= mid < K[s].
        size_t s = curve.getDegree();
        while (s + 1 < curve.getControlPointCount() && !(curve.getKnotValue(s) > mid))
            ++s;
        double pos[3], ref[3];
        // On a span not much longer than the snap tolerance (knots moved after the tolerance was
        // set) the middle snaps to a knot; a negative tolerance shifts the zones.
        const double snapTol = curve.getParameterSnapTolerance();
        if (snapTol > 0 && span.getLength() > 4 * snapTol && curve.getKnotValue(s - 1) <= mid &&
            mid < curve.getKnotValue(s) &&
            curve.evaluate(mid, pos, 0, QEL_LIMIT_FROM_BELOW)) {
            deBoor(curve, mid, s, ref);
            for (size_t c = 0; c < dim; ++c)
                FUZZ_CHECK(std::fabs(pos[c] - ref[c]) <= 1e-9 * scale);
        }
    }
}

// Evaluations at a few parameters on the curve and on a fresh copy of it: the evaluation caches
// (the last span, span reciprocals, hodograph points) must not change a single bit. On unsorted
// knots the span search has no unique answer, so only valid curves are compared.
void checkMemory(FuzzInput& in, QEL_NurbsCurveBase const& curve, size_t dim)
{
    if (!curve.isValid())
        return;
    for (int k = 0; k < 4; ++k) {
        const double t = parameter(in, curve);
        const size_t order = in.index(5);
        const QEL_LimitSide side = in.byte() % 2 ? QEL_LIMIT_FROM_ABOVE : QEL_LIMIT_FROM_BELOW;
        std::vector<double> used((order + 1) * dim, SENTINEL), fresh((order + 1) * dim, SENTINEL);
        const QEL_NurbsCurveBase copy(curve);
        const bool ok = curve.evaluate(t, used.data(), order, side);
        FUZZ_CHECK(ok == copy.evaluate(t, fresh.data(), order, side));
        FUZZ_CHECK(sameElementBits(used, fresh));
    }
}

// An edit of the points, weights, knots or snap tolerance, each of which must reach the caches.
void edit(FuzzInput& in, QEL_NurbsCurveBase& curve, size_t dim)
{
    const size_t i = in.index(curve.getControlPointCount() + 1);
    switch (in.byte() % 5) {
    case 0: {
        double x[3];
        for (size_t c = 0; c < dim; ++c)
            x[c] = (static_cast<int>(in.byte()) - 128) / 8.0;
        curve.setControlPoint(i, x);
        break;
    }
    case 1: curve.setControlWeight(i, 0.25 + (in.byte() % 16) / 4.0); break;
    case 2: {
        const size_t k = in.index(curve.getKnotCount() + 1);
        const double lo = k > 0 && k < curve.getKnotCount() ? curve.getKnotValue(k - 1) : 0.0;
        const double hi = k + 1 < curve.getKnotCount() ? curve.getKnotValue(k + 1) : lo;
        curve.setKnotValue(k, lo + (hi - lo) * (in.byte() / 255.0));
        break;
    }
    case 3: curve.setParameterSnapTolerance(in.byte() % 2 ? in.number() : 1e-3); break;
    default: {
        double t = parameter(in, curve);
        if (curve.getControlPointCount() < 64)
            curve.insertKnot(t, in.index(3), 1e-9, true);
        break;
    }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const size_t dim = 1 + in.index(3);
    QEL_NurbsCurveBase curve = makeCurve(in, dim);
    curve.enableOutsideEvaluation(in.byte() % 2);
    for (int step = 0; step < 8 && !in.empty(); ++step) {
        if (in.byte() % 8 == 0)
            curve.enableOutsideEvaluation(!curve.isOutsideEvaluable());
        checkEvaluation(in, curve, dim);
        checkMemory(in, curve, dim);
        if (in.byte() % 4 == 0)
            edit(in, curve, dim);
        if (curve.isRational()) {
            const double w = curve.getWeightAt(parameter(in, curve), QEL_LIMIT_FROM_BELOW);
            FUZZ_CHECK(w == QEL_UNSET || !finiteData(curve) || std::isfinite(w));
        }
    }
    // The static Bezier evaluator on its own work block.
    const size_t p = in.index(6);
    const size_t stride = 1 + in.index(4);
    std::vector<double> points((p + 1) * stride);
    for (double& x : points)
        x = in.number();
    const QEL_Interval span(in.number(), in.number());
    const size_t order = in.index(8);
    std::vector<double> out((order + 1) * stride, SENTINEL);
    if (!QEL_NurbsCurveBase::evaluateBezierSpan(points.data(), stride, p, span, in.number(), order, out.data(),
                                                in.number(), nullptr))
        for (double x : out)
            FUZZ_CHECK(x == SENTINEL);
    return 0;
}
