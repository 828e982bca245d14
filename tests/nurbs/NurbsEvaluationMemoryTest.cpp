/*
 * Takes a curve or surface that lives through many evaluations and compares what it returns with a
 * copy made for that one comparison. The long runs choose a new parameter from the knots and the
 * previous parameter, and edit the object at fixed intervals while its memories are filled. The
 * compare helpers look at the final values and at the underlying sums separately. Their assertions
 * are fatal but end just the helper, so the tests ask HasFatalFailure afterwards and stop at the
 * first difference. The seeds are fixed, so a failing run can be repeated with the same standard
 * library.
 */
#include "NurbsCurveTestHelpers.h"
#include "NurbsSurfaceTestHelpers.h"

#include "qel/nurbs/NurbsCurveBase.h"
#include "qel/nurbs/NurbsSurfaceBase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

// The evaluation caches (the last span, the span reciprocals, the hodograph points, the v half of
// a surface's tensor sum) must never change a result: on random sequences of edits and
// evaluations every evaluation of a used object is compared bit for bit with that of a fresh copy,
// which has no cache. Parameters come at knots, a snap tolerance or an ulp beside them, in runs of
// increasing values and repeated, so that each memory is both hit and missed.

namespace {

// Stricter than comparing with ==: 0.0 and -0.0 count as different, while NaNs of the same bits
// count as equal. The sizes are compared first, so memcmp never reads past the shorter vector.
bool sameBits(std::vector<double> const& a, std::vector<double> const& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

// A parameter of a domain with inner knots, of one of the kinds that stress the span memory.
double pickParameter(std::mt19937_64& rng, std::vector<double> const& knots, double a, double b, double snap,
                     double previous)
{
    std::uniform_int_distribution<int> kind(0, 6);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    // The list must not be empty, or size() - 1 would wrap around. A repeated knot is drawn more
    // often than a simple one.
    const double knot = knots[std::uniform_int_distribution<size_t>(0, knots.size() - 1)(rng)];
    switch (kind(rng)) {
    case 0: return knot;
    // The offset runs from -2.5 to 2.5 snap tolerances in half steps, so it falls inside the zone,
    // on its edge and outside it.
    case 1: return knot + snap * std::uniform_int_distribution<int>(-5, 5)(rng) * 0.5;
    case 2: return std::nextafter(knot, unit(rng) < 0.5 ? -HUGE_VAL : HUGE_VAL);
    case 3: return a + (b - a) * unit(rng);
    // Moves on by less than 1% of the domain. Drawn several times in a row, this mostly stays in
    // one span and then crosses into the next.
    case 4: return previous + (b - a) * 0.01 * unit(rng);
    case 5: return previous;
    // Reaches a tenth of the domain beyond either end, where the outside-evaluation flag matters.
    default: return a + (b - a) * (unit(rng) * 1.2 - 0.1);
    }
}

std::vector<double> storedKnots(QEL_KnotVector const& kv)
{
    std::vector<double> k;
    for (size_t i = 0; i < kv.getKnotCount(); ++i)
        k.push_back(kv.getKnotValue(i));
    return k;
}

// One kind of curve to test. count is the number of control points, and with degree it fixes the
// stored knots at count + degree - 1.
struct CurveCase {
    size_t dimension;
    size_t degree;
    size_t count;
    bool rational;
    // Inner knots raised to the degree (Bezier spans) and to other multiplicities.
    bool repeated;
};

QEL_NurbsCurveBase randomCurve(std::mt19937_64& rng, CurveCase const& c)
{
    std::vector<double> stored = curve_test::randomKnots(rng, c.degree, c.count, true);
    // Needs at least three inner knots. With degree 3 and 12 points there are 14 stored knots, the
    // inner ones at 3 to 10: knots 4 and 5 take the value of 3, and 10 takes that of 9. Copying
    // from the left keeps the knots in ascending order.
    if (c.repeated && stored.size() > 2 * c.degree + 2) {
        // A run of degree copies in the middle, and a double knot after it.
        const size_t m = c.degree;
        for (size_t i = 1; i < m && m + i < stored.size() - m; ++i)
            stored[m + i] = stored[m];
        stored[stored.size() - m - 1] = stored[stored.size() - m - 2];
    }
    const std::vector<double> points = curve_test::randomValues(rng, c.count * c.dimension, -2.0, 2.0);
    const std::vector<double> weights = c.rational ? curve_test::randomValues(rng, c.count, 0.5, 2.0)
                                                   : std::vector<double>();
    return curve_test::makeCurve(c.dimension, c.degree, stored, points, weights);
}

// One random edit of each kind in turn: a point, a weight, a knot moved between its neighbours,
// knot insertion, degree elevation, the snap tolerance, the outside-evaluation flag.
void editCurve(std::mt19937_64& rng, QEL_NurbsCurveBase& curve, int kind)
{
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const size_t n = curve.getControlPointCount();
    const size_t i = std::uniform_int_distribution<size_t>(0, n - 1)(rng);
    switch (kind) {
    case 0: {
        // Three values cover the dimensions used in these tests; a plane curve leaves the last one
        // unused.
        double x[3] = {unit(rng), unit(rng), unit(rng)};
        ASSERT_TRUE(curve.setControlPoint(i, x));
        break;
    }
    case 1:
        if (curve.isRational()) {
            ASSERT_TRUE(curve.setControlWeight(i, 0.5 + unit(rng)));
        }
        break;
    case 2: {
        // The first and last knots are left out so that both neighbours exist.
        const size_t k = std::uniform_int_distribution<size_t>(1, curve.getKnotCount() - 2)(rng);
        const double lo = curve.getKnotValue(k - 1);
        const double hi = curve.getKnotValue(k + 1);
        // The new value lies between the neighbours, so the order of the knots holds. The result
        // is not asserted: should the call be refused, the comparison that follows is still
        // meaningful, since the copy is taken from the same state.
        curve.setKnotValue(k, lo + (hi - lo) * unit(rng));
        break;
    }
    case 3: {
        const QEL_Interval d = curve.getDomain();
        // The parameter is drawn before the size check, so a curve at the cap of 40 points uses up
        // as many random numbers as a smaller one.
        double t = d[0] + d.getLength() * unit(rng);
        if (curve.getControlPointCount() < 40)
            curve.insertKnot(t, 1, 1e-9, true);
        break;
    }
    case 4:
        // The caps keep the long runs affordable. A curve that starts with degree 7 is never
        // raised.
        if (curve.getDegree() < 6 && curve.getControlPointCount() < 40) {
            ASSERT_TRUE(curve.raiseDegree(curve.getDegree() + 1));
        }
        break;
    case 5: curve.setParameterSnapTolerance(unit(rng) < 0.5 ? 1e-3 : 1e-9); break;
    default: curve.enableOutsideEvaluation(!curve.isOutsideEvaluable()); break;
    }
}

void compareCurveEvaluations(QEL_NurbsCurveBase const& curve, double t, size_t order, QEL_LimitSide side)
{
    const size_t size = (order + 1) * curve.getDimension();
    // Both buffers start with the same value, so an entry that one evaluation writes and the other
    // leaves alone shows up as a difference.
    std::vector<double> used(size, -1.0), fresh(size, -1.0);
    const QEL_NurbsCurveBase copy(curve);
    ASSERT_EQ(curve.evaluate(t, used.data(), order, side), copy.evaluate(t, fresh.data(), order, side)) << t;
    ASSERT_TRUE(sameBits(used, fresh)) << "t " << t << " order " << order << " side " << side;
    // The B-spline sum keeps its own span memory.
    const size_t hs = (order + 1) * curve.getStride();
    std::vector<double> usedSum(hs, -1.0), freshSum(hs, -1.0);
    // A second copy is needed because the first has been evaluated by now and may hold a
    // remembered span.
    const QEL_NurbsCurveBase other(curve);
    ASSERT_EQ(curve.evaluateIntegral(t, usedSum.data(), order, side),
              other.evaluateIntegral(t, freshSum.data(), order, side));
    ASSERT_TRUE(sameBits(usedSum, freshSum)) << "integral t " << t;
}

TEST(NurbsEvaluationMemory, CurveMatchesFreshCopyAcrossEditsAndKnots)
{
    const CurveCase cases[] = {
        {3, 3, 20, false, false}, {3, 3, 20, true, false}, {2, 2, 9, true, true},  {1, 1, 6, false, true},
        {3, 5, 14, false, true},  {2, 4, 11, true, true},  {3, 7, 16, true, true}, {3, 3, 12, false, true},
    };
    // One generator serves all cases, so adding, removing or reordering a case changes the random
    // numbers of those after it.
    std::mt19937_64 rng(33);
    for (CurveCase const& c : cases) {
        SCOPED_TRACE(testing::Message() << "degree " << c.degree << " dimension " << c.dimension << " rational "
                                        << c.rational << " repeated " << c.repeated);
        QEL_NurbsCurveBase curve = randomCurve(rng, c);
        double t = curve.getDomain()[0];
        for (int step = 0; step < 1500; ++step) {
            // An edit comes after 49 evaluations and then every 50 steps. The 30 edits of a case
            // go through the seven kinds in turn, and the evaluation in the same step is the first
            // to see the change.
            if (step % 50 == 49) {
                editCurve(rng, curve, (step / 50) % 7);
                if (testing::Test::HasFatalFailure())
                    return;
            }
            const QEL_Interval d = curve.getDomain();
            // Knots, domain and snap tolerance are read again in each step, because an edit may
            // have changed them.
            t = pickParameter(rng, storedKnots(curve.getKnotVector()), d[0], d[1], curve.getParameterSnapTolerance(),
                              t);
            // Every third step may ask for derivatives up to order 7, beyond the degree of most
            // cases; the other steps stop at order 2.
            const size_t order = std::uniform_int_distribution<size_t>(0, step % 3 == 0 ? 7 : 2)(rng);
            const QEL_LimitSide side = rng() % 2 ? QEL_LIMIT_FROM_ABOVE : QEL_LIMIT_FROM_BELOW;
            compareCurveEvaluations(curve, t, order, side);
            if (testing::Test::HasFatalFailure())
                return;
        }
    }
}

// Both sides of one knot in turn, alternating with far parameters: the memory of the span on
// one side must not serve the other.
TEST(NurbsEvaluationMemory, CurveSidesOfAKnot)
{
    std::mt19937_64 rng(7);
    QEL_NurbsCurveBase curve = randomCurve(rng, {3, 3, 12, true, true});
    const std::vector<double> knots = storedKnots(curve.getKnotVector());
    const double snap = curve.getParameterSnapTolerance();
    // The offsets are in units of the snap tolerance: 0 and 0.5 lie within the zone, 1.5 and 3
    // outside it. The second call in the loop body shifts the parameter up by one rounding step,
    // which matters where a comparison with the edge of the zone is close.
    for (double k : knots)
        for (double offset : {0.0, -0.5, 0.5, -1.5, 1.5, -3.0, 3.0})
            for (QEL_LimitSide side : {QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_ABOVE})
                for (size_t order : {0, 1, 3}) {
                    compareCurveEvaluations(curve, k + offset * snap, order, side);
                    compareCurveEvaluations(curve, std::nextafter(k + offset * snap, HUGE_VAL), order, side);
                    if (testing::Test::HasFatalFailure())
                        return;
                }
}

void compareSurfaceEvaluations(QEL_NurbsSurfaceBase const& surface, double u, double v, size_t depth,
                               QEL_LimitSide su, QEL_LimitSide sv)
{
    const size_t size = surface_test::tupleCount(depth) * surface.getDimension();
    std::vector<double> used(size, -1.0), fresh(size, -1.0);
    // As for curves, the final values and the plain sum get a fresh copy each.
    const QEL_NurbsSurfaceBase copy(surface);
    ASSERT_EQ(surface.evaluate(u, v, used.data(), depth, su, sv), copy.evaluate(u, v, fresh.data(), depth, su, sv));
    ASSERT_TRUE(sameBits(used, fresh)) << "u " << u << " v " << v << " depth " << depth;
    const size_t hs = surface_test::tupleCount(depth) * surface.getStride();
    std::vector<double> usedSum(hs, -1.0), freshSum(hs, -1.0);
    const QEL_NurbsSurfaceBase other(surface);
    ASSERT_EQ(surface.evaluateBSpline(u, v, usedSum.data(), depth, su, sv),
              other.evaluateBSpline(u, v, freshSum.data(), depth, su, sv));
    ASSERT_TRUE(sameBits(usedSum, freshSum)) << "sum u " << u << " v " << v;
}

void editSurface(std::mt19937_64& rng, QEL_NurbsSurfaceBase& surface, int kind)
{
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const size_t i = std::uniform_int_distribution<size_t>(0, surface.getControlPointCount(QEL_PARAM_U) - 1)(rng);
    const size_t j = std::uniform_int_distribution<size_t>(0, surface.getControlPointCount(QEL_PARAM_V) - 1)(rng);
    // Index pair and direction are drawn for all kinds of edit, including those that do not use
    // them.
    const QEL_ParamDirection dir = rng() % 2 ? QEL_PARAM_V : QEL_PARAM_U;
    switch (kind) {
    case 0: {
        double x[3] = {unit(rng), unit(rng), unit(rng)};
        ASSERT_TRUE(surface.setControlPoint(i, j, x));
        break;
    }
    case 1:
        if (surface.isRational()) {
            ASSERT_TRUE(surface.setControlWeight(i, j, 0.5 + unit(rng)));
        }
        break;
    case 2: {
        QEL_KnotVector const& kv = surface.getKnotVector(dir);
        const size_t k = std::uniform_int_distribution<size_t>(1, kv.getKnotCount() - 2)(rng);
        const double lo = kv.getKnotValue(k - 1);
        const double hi = kv.getKnotValue(k + 1);
        surface.setKnotValue(dir, k, lo + (hi - lo) * unit(rng));
        break;
    }
    case 3: {
        const QEL_Interval d = surface.getDomain(dir);
        double t = d[0] + d.getLength() * unit(rng);
        if (surface.getControlPointCount(dir) < 20)
            surface.insertKnot(dir, t, 1, 1e-9, true);
        break;
    }
    case 4: {
        // A write through the stored coordinates.
        double* p = surface.getCP(i, j);
        ASSERT_NE(p, nullptr);
        // The write goes through a plain pointer and calls no setter, so a sum remembered from
        // before getCP must not be used afterwards.
        p[0] += 0.25;
        break;
    }
    default:
        if (surface.getDegree(dir) < 4) {
            ASSERT_TRUE(surface.raiseDegree(dir, surface.getDegree(dir) + 1));
        }
        break;
    }
}

TEST(NurbsEvaluationMemory, SurfaceMatchesFreshCopyAlongRowsAndAfterEdits)
{
    struct Case {
        size_t dimension, p, q, nu, nv;
        bool rational;
    };
    const Case cases[] = {{3, 3, 3, 10, 10, false}, {3, 3, 3, 10, 10, true}, {2, 2, 3, 6, 8, true},
                          {1, 1, 2, 4, 5, false},   {3, 4, 2, 7, 6, true}};
    std::mt19937_64 rng(35);
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << "degrees " << c.p << "," << c.q << " rational " << c.rational);
        QEL_NurbsSurfaceBase surface =
            surface_test::makeSurface(surface_test::randomSurface(static_cast<unsigned>(rng() % 1000), c.dimension,
                                                                  c.p, c.q, c.nu, c.nv, c.rational));
        double u = 0.0, v = 0.0;
        for (int step = 0; step < 1200; ++step) {
            // Edits fall on steps 59, 119 and so on, the last step of a row of 20. The evaluation
            // that follows still has the v and the side of the row, so a v half kept from before
            // the edit would be picked up and would show as a difference.
            if (step % 60 == 59) {
                editSurface(rng, surface, (step / 60) % 6);
                if (testing::Test::HasFatalFailure())
                    return;
            }
            const QEL_Interval du = surface.getDomain(QEL_PARAM_U);
            const QEL_Interval dv = surface.getDomain(QEL_PARAM_V);
            u = pickParameter(rng, storedKnots(surface.getKnotVector(QEL_PARAM_U)), du[0], du[1],
                              surface.getParameterSnapTolerance(QEL_PARAM_U), u);
            // Mostly rows of constant v.
            if (step % 20 == 0)
                v = pickParameter(rng, storedKnots(surface.getKnotVector(QEL_PARAM_V)), dv[0], dv[1],
                                  surface.getParameterSnapTolerance(QEL_PARAM_V), v);
            const size_t depth = std::uniform_int_distribution<size_t>(0, step % 4 == 0 ? 4 : 2)(rng);
            const QEL_LimitSide su = rng() % 2 ? QEL_LIMIT_FROM_ABOVE : QEL_LIMIT_FROM_BELOW;
            // The side in v changes with the row, every 20 steps, so it is constant along a row
            // and the v half can be reused, while the side in u is drawn anew for each point.
            const QEL_LimitSide sv = step % 40 < 20 ? QEL_LIMIT_FROM_ABOVE : QEL_LIMIT_FROM_BELOW;
            compareSurfaceEvaluations(surface, u, v, depth, su, sv);
            if (testing::Test::HasFatalFailure())
                return;
        }
    }
}

} // namespace
