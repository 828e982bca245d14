/*
 * Checks the values and partial derivatives that surface evaluation delivers, and the curves taken
 * out of a surface. Results are compared with closed forms, difference quotients, a separate
 * textbook evaluator, or a second evaluation that must agree. Partials come in one flat buffer,
 * grouped by total order, where the helper `tuple` finds the entry for i derivatives in u and j in
 * v and `tupleCount` gives the size for a depth. Further tests cover the edges of the domain:
 * limit sides, snapping, extrapolation, wrapping of closed directions, and refused input that must
 * leave the buffer alone.
 */
#include "NurbsSurfaceTestHelpers.h"

#include "qel/math/Unset.h"
#include "qel/nurbs/NurbsCurveBase.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

using namespace surface_test;

namespace {

// The bilinear patch through four corners, (0,0), (1,0), (0,1), (1,1) in (u, v).
QEL_NurbsSurfaceBase bilinear(std::vector<double> const& p00, std::vector<double> const& p10,
                              std::vector<double> const& p01, std::vector<double> const& p11)
{
    SurfaceData s{3, 1, 1, {0, 1}, {0, 1}, {}, {}};
    // The parameters come in the order p00, p10, p01, p11, but the net is stored with v fastest,
    // so p01 has to go in before p10.
    for (auto const* p : {&p00, &p01, &p10, &p11})
        s.points.insert(s.points.end(), p->begin(), p->end());
    return makeSurface(s);
}

// A quarter cylinder of radius 1: the rational quadratic arc from (1, 0) to (0, 1) in u, the
// height 0 .. 2 linear in v.
SurfaceData quarterCylinder()
{
    // The cosine of 45 degrees, the middle weight that makes a quadratic with end weights 1 an
    // exact quarter circle.
    const double r = std::sqrt(0.5);
    // Points are Cartesian, not multiplied by their weights. At u = 0.5 the x sum is 0.25 + 0.5 *
    // 0.7071 = 0.6036 and the weight sum 0.8536, so x = 0.7071, as on the unit circle. Knot lists
    // hold points + degree - 1 values: four for the arc, two for the line.
    return {3,
            2,
            1,
            {0, 0, 1, 1},
            {0, 2},
            {1, 0, 0, 1, 0, 2, 1, 1, 0, 1, 1, 2, 0, 1, 0, 0, 1, 2},
            {1, 1, r, r, 1, 1}};
}

void expectTuple(std::vector<double> const& out, size_t i, size_t j, std::vector<double> const& expected)
{
    for (size_t c = 0; c < 3; ++c)
        EXPECT_NEAR(out[tuple(i, j) * 3 + c], expected[c], 1e-14) << "partial " << i << "," << j << " coordinate " << c;
}

} // namespace

TEST(NurbsSurfaceEvaluation, BilinearPatchesHaveTheirClosedForms)
{
    // The saddle (u, v, uv) and the flat square.
    const QEL_NurbsSurfaceBase saddle = bilinear({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 1});
    // Depth 2 has six tuples, from the point to the second partials, each with three coordinates.
    std::vector<double> out(tupleCount(2) * 3);
    ASSERT_TRUE(saddle.evaluate(0.5, 0.25, out.data(), 2, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW));
    expectTuple(out, 0, 0, {0.5, 0.25, 0.125});
    expectTuple(out, 1, 0, {1, 0, 0.25});
    expectTuple(out, 0, 1, {0, 1, 0.5});
    expectTuple(out, 1, 1, {0, 0, 1});
    // Both directions have degree 1, so the pure second partials vanish while the mixed one does
    // not.
    expectTuple(out, 2, 0, {0, 0, 0});
    expectTuple(out, 0, 2, {0, 0, 0});

    // With the fourth corner lowered to z = 0 the uv term is gone, so the mixed partial must now
    // be zero too.
    const QEL_NurbsSurfaceBase flat = bilinear({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0});
    ASSERT_TRUE(flat.evaluate(0.5, 0.5, out.data(), 2, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW));
    expectTuple(out, 0, 0, {0.5, 0.5, 0});
    expectTuple(out, 1, 0, {1, 0, 0});
    expectTuple(out, 0, 1, {0, 1, 0});
    expectTuple(out, 1, 1, {0, 0, 0});
}

TEST(NurbsSurfaceEvaluation, QuarterCylinderLiesOnTheUnitCircleWithConsistentDerivatives)
{
    const QEL_NurbsSurfaceBase cylinder = makeSurface(quarterCylinder());
    // The fixed seed draws the same samples on each run with a given standard library.
    std::mt19937_64 rng(3);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    std::uniform_real_distribution<double> v(0.0, 2.0);
    std::vector<double> out(tupleCount(2) * 3);
    for (int k = 0; k < 200; ++k) {
        const double a = u(rng);
        const double b = v(rng);
        ASSERT_TRUE(cylinder.evaluate(a, b, out.data(), 2, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW));
        // The pointers look into `out` and must be read after the evaluation that fills it; each
        // pass overwrites the buffer.
        const double* P = &out[0];
        const double* Su = &out[tuple(1, 0) * 3];
        const double* Sv = &out[tuple(0, 1) * 3];
        const double* Suu = &out[tuple(2, 0) * 3];
        const double* Suv = &out[tuple(1, 1) * 3];
        EXPECT_NEAR(P[0] * P[0] + P[1] * P[1], 1.0, 1e-14);
        EXPECT_NEAR(P[2], b, 1e-14);
        // Derivatives of x^2 + y^2 = 1 along u vanish; v moves along the axis only.
        EXPECT_NEAR(P[0] * Su[0] + P[1] * Su[1], 0.0, 1e-13);
        // Differentiating P . Su = 0 once more gives Su . Su + P . Suu = 0, which ties the second
        // partial to the first.
        EXPECT_NEAR(Su[0] * Su[0] + Su[1] * Su[1] + P[0] * Suu[0] + P[1] * Suu[1], 0.0, 1e-12);
        EXPECT_NEAR(Sv[0], 0.0, 1e-14);
        EXPECT_NEAR(Sv[1], 0.0, 1e-14);
        // The height runs from 0 to 2 over a v domain of the same length, so its rate is exactly
        // 1.
        EXPECT_NEAR(Sv[2], 1.0, 1e-14);
        // The arc has the same points and weights at both heights, so moving along v does not
        // change the tangent in u.
        for (size_t c = 0; c < 3; ++c)
            EXPECT_NEAR(Suv[c], 0.0, 1e-13);
    }
}

TEST(NurbsSurfaceEvaluation, PartialsAgreeWithFiniteDifferencesOnRandomRationalSurfaces)
{
    struct Case {
        size_t dimension, p, q, nu, nv;
    };
    // Dimensions 1 to 4 and unequal degrees and point counts, so that swapped u and v indices or a
    // fixed width of three would show up.
    const Case cases[] = {{3, 3, 3, 7, 6}, {3, 2, 3, 5, 8}, {2, 4, 1, 6, 3}, {1, 3, 2, 5, 5}, {4, 5, 3, 7, 5}};
    const size_t depth = 3;
    const double h = 1e-5;
    for (Case const& c : cases) {
        const SurfaceData data = randomSurface(17 + static_cast<unsigned>(c.p * 10 + c.q), c.dimension, c.p, c.q,
                                               c.nu, c.nv, true);
        const QEL_NurbsSurfaceBase s = makeSurface(data);
        const size_t n = c.dimension;
        std::mt19937_64 rng(9);
        // The samples stay clear of the domain ends, so that a step of h to either side remains
        // inside.
        std::uniform_real_distribution<double> u(0.05, 0.95);
        std::uniform_real_distribution<double> v(-0.9, 1.9);
        std::vector<double> at(tupleCount(depth) * n), plus(at.size()), minus(at.size());
        for (int k = 0; k < 40; ++k) {
            const double a = u(rng);
            const double b = v(rng);
            ASSERT_TRUE(s.evaluate(a, b, at.data(), depth, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW));
            // Partials can be large on random nets, so the tolerance grows with the largest entry
            // but does not fall below its absolute value.
            const double scale = std::max(1.0, maxAbs(at));
            // Each partial of order i + j >= 1 is the difference quotient of one of order one less;
            // knots nearer than h would mix pieces, so such samples are skipped.
            for (size_t dir = 0; dir < 2; ++dir) {
                const double du = dir == 0 ? h : 0.0;
                const double dv = dir == 1 ? h : 0.0;
                // A difference across a knot would join two polynomial pieces, whose higher
                // partials may differ.
                if (s.getSpanIndex(QEL_PARAM_U, a - du) != s.getSpanIndex(QEL_PARAM_U, a + du) ||
                    s.getSpanIndex(QEL_PARAM_V, b - dv) != s.getSpanIndex(QEL_PARAM_V, b + dv))
                    continue;
                ASSERT_TRUE(s.evaluate(a + du, b + dv, plus.data(), depth, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW));
                ASSERT_TRUE(
                    s.evaluate(a - du, b - dv, minus.data(), depth, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW));
                for (size_t order = 1; order <= depth; ++order)
                    for (size_t i = 0; i <= order; ++i) {
                        const size_t j = order - i;
                        // Without a derivative in the direction of the step there is no partial of
                        // lower order to difference.
                        if ((dir == 0 && i == 0) || (dir == 1 && j == 0))
                            continue;
                        // For the partial (2, 1), a step in u differences (1, 1) and a step in v
                        // differences (2, 0), so mixed partials are checked along both routes.
                        const size_t lower = dir == 0 ? tuple(i - 1, j) : tuple(i, j - 1);
                        for (size_t x = 0; x < n; ++x) {
                            const double fd = (plus[lower * n + x] - minus[lower * n + x]) / (2 * h);
                            EXPECT_NEAR(at[tuple(i, j) * n + x], fd, 2e-4 * scale)
                                << "degrees " << c.p << "," << c.q << " partial " << i << "," << j;
                        }
                    }
            }
        }
    }
}

TEST(NurbsSurfaceEvaluation, MatchesTheTextbookEvaluatorForEveryDegreeWidthAndDepth)
{
    struct Case {
        size_t dimension, p, q, nu, nv;
        bool rational;
    };
    // Fixed kernels (degrees up to 3, widths up to 4) and the general road (higher degree, wide points).
    const Case cases[] = {{3, 3, 3, 10, 10, false}, {3, 3, 3, 10, 10, true}, {1, 1, 2, 4, 6, false},
                          {2, 2, 1, 5, 4, true},    {3, 5, 4, 8, 7, false},  {3, 4, 5, 7, 8, true},
                          {6, 3, 3, 6, 6, false},   {5, 2, 3, 5, 6, true}};
    for (Case const& c : cases) {
        const SurfaceData data =
            randomSurface(100 + static_cast<unsigned>(c.p * 7 + c.q + c.dimension), c.dimension, c.p, c.q, c.nu,
                          c.nv, c.rational);
        const QEL_NurbsSurfaceBase s = makeSurface(data);
        // Built from the same data but evaluated by the helper class, so the two results do not
        // share the tested evaluation call.
        const TextbookNurbsSurface book = makeTextbook(data);
        std::mt19937_64 rng(5);
        std::uniform_real_distribution<double> u(0.0, 1.0);
        std::uniform_real_distribution<double> v(-1.0, 2.0);
        for (size_t depth = 0; depth <= 4; ++depth) {
            std::vector<double> mine(tupleCount(depth) * c.dimension), theirs(mine.size());
            for (int k = 0; k < 50; ++k) {
                double a = u(rng);
                double b = v(rng);
                // Every fifth sample sits on an inner knot, taken from above like the textbook does.
                if (k % 5 == 0) {
                    // With 12 stored knots in degree 3 the index runs from 3 to 9, that is from
                    // the first knot after the domain start up to the domain end.
                    a = data.ku[c.p + static_cast<size_t>(k) % (data.ku.size() - 2 * c.p + 1)];
                    // Here the index starts one lower and the range is one longer: 12 knots in
                    // degree 3 give 2 to 9, so both domain ends are included.
                    b = data.kv[c.q - 1 + static_cast<size_t>(k) % (data.kv.size() - 2 * c.q + 2)];
                }
                ASSERT_TRUE(s.evaluate(a, b, mine.data(), depth, QEL_LIMIT_FROM_ABOVE, QEL_LIMIT_FROM_ABOVE));
                book.evaluate(a, b, depth, theirs.data());
                const double scale = std::max(1.0, maxAbs(theirs));
                for (size_t x = 0; x < mine.size(); ++x)
                    ASSERT_NEAR(mine[x], theirs[x], 1e-11 * scale)
                        << "degrees " << c.p << "," << c.q << " dim " << c.dimension << " depth " << depth << " at "
                        << a << "," << b << " entry " << x;
            }
        }
    }
}

TEST(NurbsSurfaceEvaluation, OneSidedLimitsAtACreaseAndSnappingOntoInnerKnots)
{
    // A C0 crease at u = 0.5 (bilinear in two pieces with a kink in z).
    SurfaceData s{3, 1, 1, {0, 0.5, 1}, {0, 1}, {0, 0, 0, 0, 1, 0, 0.5, 0, 1, 0.5, 1, 1, 1, 0, 0, 1, 1, 0}, {}};
    const QEL_NurbsSurfaceBase crease = makeSurface(s);
    // Depth 1 has three tuples of three coordinates: the point, Su and Sv.
    std::vector<double> below(9), above(9), near(9);
    ASSERT_TRUE(crease.evaluate(0.5, 0.5, below.data(), 1, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW));
    ASSERT_TRUE(crease.evaluate(0.5, 0.5, above.data(), 1, QEL_LIMIT_FROM_ABOVE, QEL_LIMIT_FROM_BELOW));
    // The surface is continuous at the crease, so the two sides differ in the u derivative but not
    // in the point.
    EXPECT_DOUBLE_EQ(below[2], above[2]);
    // z climbs from 0 to 1 over half a unit of u and then falls back, so the slopes are 2 and -2.
    EXPECT_NEAR(below[tuple(1, 0) * 3 + 2], 2.0, 1e-14);
    EXPECT_NEAR(above[tuple(1, 0) * 3 + 2], -2.0, 1e-14);
    // Within the snap tolerance of the knot the limit side still decides.
    ASSERT_TRUE(crease.evaluate(0.5 + 5e-7, 0.5, near.data(), 1, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW));
    // Exact equality shows that the parameter was moved onto the knot. Unsnapped, z would be 1 - 2
    // * 5e-7 = 0.999999 and the slope -2.
    EXPECT_EQ(near, below);
    ASSERT_TRUE(crease.evaluate(0.5 - 5e-7, 0.5, near.data(), 1, QEL_LIMIT_FROM_ABOVE, QEL_LIMIT_FROM_BELOW));
    EXPECT_EQ(near, above);
}

TEST(NurbsSurfaceEvaluation, DomainToleranceOutsideEvaluationAndBadParameters)
{
    const SurfaceData data = randomSurface(4, 3, 3, 2, 6, 5, false);
    const QEL_NurbsSurfaceBase s = makeSurface(data);
    const TextbookNurbsSurface book = makeTextbook(data);
    std::vector<double> out(tupleCount(1) * 3), end(out.size());
    ASSERT_TRUE(s.evaluate(1.0, 0.5, end.data(), 1, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW));
    ASSERT_TRUE(s.evaluate(1.0 + 5e-7, 0.5, out.data(), 1, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW));
    // Just past the end, within the tolerance, the result is that of the end itself, bit for bit,
    // and not an extrapolation.
    EXPECT_EQ(out, end);

    // A fill value that lets the test see whether a refused call wrote anything.
    const std::vector<double> untouched(out.size(), 42.0);
    // u on [0, 1] and v on [-1, 2], both with snap tolerances of 1e-6 per unit of length.
    const double badU[] = {1.0 + 2e-6, -2e-6, QEL_UNSET, NAN, INFINITY, -INFINITY};
    // The v domain is three units long, so its tolerance is 3e-6 and a distance of 6e-6 lies
    // clearly outside.
    const double badV[] = {2.0 + 6e-6, -1.0 - 6e-6, QEL_UNSET, NAN, INFINITY, -INFINITY};
    for (size_t k = 0; k < 6; ++k) {
        out = untouched;
        EXPECT_FALSE(s.evaluate(badU[k], 0.5, out.data(), 1, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW)) << k;
        EXPECT_FALSE(s.evaluate(0.5, badV[k], out.data(), 1, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW)) << k;
        EXPECT_EQ(out, untouched);
    }
    EXPECT_FALSE(s.evaluate(0.5, 0.5, nullptr, 1, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW));

    // Outside evaluation extrapolates the end spans of an open surface, and still refuses
    // unset and non-finite parameters.
    s.enableOutsideEvaluation(QEL_PARAM_BOTH, true);
    EXPECT_TRUE(s.isOutsideEvaluable(QEL_PARAM_BOTH));
    std::vector<double> theirs(out.size());
    // Both parameters lie half a unit outside at once, u past its end and v before its start.
    ASSERT_TRUE(s.evaluate(1.5, -1.5, out.data(), 1, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW));
    book.evaluate(1.5, -1.5, 1, theirs.data());
    for (size_t x = 0; x < out.size(); ++x)
        EXPECT_NEAR(out[x], theirs[x], 1e-10 * std::max(1.0, maxAbs(theirs)));
    for (double u : {QEL_UNSET, double(NAN), double(INFINITY)}) {
        out = untouched;
        EXPECT_FALSE(s.evaluate(u, 0.5, out.data(), 1, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW));
        EXPECT_EQ(out, untouched);
    }
}

TEST(NurbsSurfaceEvaluation, OutsideEvaluationWrapsAClosedDirectionWhileItStaysClosed)
{
    // u on [0, 2], first and last u rows equal: closed in u.
    SurfaceData data = randomSurface(8, 3, 2, 2, 6, 4, true);
    // Seven knots for six points in degree 2. The doubled end knots clamp the direction, so the
    // surface begins and ends on its first and last rows, and equal rows are enough to close it.
    data.ku = {0, 0, 0.5, 0.9, 1.5, 2, 2};
    for (size_t j = 0; j < 4; ++j) {
        for (size_t c = 0; c < 3; ++c)
            data.points[(5 * 4 + j) * 3 + c] = data.points[j * 3 + c];
        // Copying the weights too makes the boundary curves the same rational curves, not just
        // curves with the same control points.
        data.weights[5 * 4 + j] = data.weights[j];
    }
    QEL_NurbsSurfaceBase s = makeSurface(data);
    ASSERT_TRUE(s.isClosed(QEL_PARAM_U, 1.490116119385e-8));
    s.enableOutsideEvaluation(QEL_PARAM_U, true);
    std::vector<double> inside(tupleCount(2) * 3), outside(inside.size());
    ASSERT_TRUE(s.evaluate(0.5, 0.3, inside.data(), 2, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW));
    // The period is 2, so all four values wrap to 0.5. The large ones lie a million periods away
    // and check that wrapping stays accurate and does not lose the fraction.
    for (double u : {2.5, -1.5, 2.0 * 1e6 + 0.5, -2.0 * 1e6 + 0.5}) {
        ASSERT_TRUE(s.evaluate(u, 0.3, outside.data(), 2, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW)) << u;
        for (size_t x = 0; x < inside.size(); ++x)
            EXPECT_NEAR(outside[x], inside[x], 1e-8 * std::max(1.0, std::fabs(inside[x]))) << u;
    }
    // Opening the surface is noticed: 2.5 now lies on the extrapolated last span.
    const double moved[3] = {5, 5, 5};
    // One corner of the last row is enough to separate it from the first row, which opens the
    // direction.
    ASSERT_TRUE(s.setControlPoint(5, 0, moved));
    ASSERT_TRUE(s.evaluate(2.5, 0.3, outside.data(), 2, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW));
    ASSERT_TRUE(s.evaluate(0.5, 0.3, inside.data(), 2, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW));
    // If the evaluation still wrapped, 2.5 and 0.5 would give the same point and this sum would be
    // about zero.
    EXPECT_GT(std::fabs(outside[0] - inside[0]) + std::fabs(outside[1] - inside[1]), 1e-3);
}

TEST(NurbsSurfaceEvaluation, EqualWeightsGiveThePolynomialSurface)
{
    SurfaceData data = randomSurface(21, 3, 3, 2, 6, 5, false);
    const QEL_NurbsSurfaceBase polynomial = makeSurface(data);
    // One weight for each of the 6 * 5 points. A common factor cancels in the quotient, so the
    // shape must not change.
    data.weights.assign(30, 2.0);
    const QEL_NurbsSurfaceBase rational = makeSurface(data);
    std::vector<double> a(tupleCount(3) * 3), b(a.size());
    for (double u : {0.0, 0.3, 0.77, 1.0})
        for (double v : {-1.0, 0.2, 1.9}) {
            ASSERT_TRUE(polynomial.evaluate(u, v, a.data(), 3, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW));
            ASSERT_TRUE(rational.evaluate(u, v, b.data(), 3, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW));
            for (size_t x = 0; x < a.size(); ++x)
                EXPECT_NEAR(a[x], b[x], 1e-12 * std::max(1.0, std::fabs(a[x])));
            // The basis functions sum to 1, so equal weights of 2 give a weight of 2 everywhere on
            // the domain.
            EXPECT_DOUBLE_EQ(rational.getWeightAt(u, v, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW), 2.0);
            EXPECT_EQ(polynomial.getWeightAt(u, v, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW), 1.0);
        }
    // This call returns its value directly, so a bad parameter is reported by QEL_UNSET instead of
    // false.
    EXPECT_EQ(rational.getWeightAt(NAN, 0.0, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW), QEL_UNSET);
}

TEST(NurbsSurfaceEvaluation, DepthBeyondTheDegreesAndTheRationalLimit)
{
    const SurfaceData data = randomSurface(2, 3, 2, 1, 4, 3, false);
    const QEL_NurbsSurfaceBase s = makeSurface(data);
    const size_t depth = 5;
    // Filled with 7 so that the zeros expected below must have been written by the call.
    std::vector<double> out(tupleCount(depth) * 3, 7.0);
    ASSERT_TRUE(s.evaluate(0.4, 0.6, out.data(), depth, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW));
    for (size_t k = 0; k <= depth; ++k)
        for (size_t i = 0; i <= k; ++i) {
            const size_t j = k - i;
            // A polynomial of degree 2 in u and 1 in v has no partials beyond these orders: (3, 0)
            // and (0, 2) vanish, (2, 1) need not.
            const bool zero = i > 2 || j > 1;
            for (size_t c = 0; c < 3 && zero; ++c)
                EXPECT_EQ(out[tuple(i, j) * 3 + c], 0.0) << i << "," << j;
        }
    // Guards against a result that is zero throughout, which would pass the loop above.
    EXPECT_NE(out[tuple(2, 1) * 3], 0.0);

    SurfaceData rationalData = data;
    rationalData.weights.assign(12, 1.5);
    // A single different weight, at point (1, 1) of the 4 by 3 net, keeps the denominator from
    // being constant, so the quotient rule really has work to do at each order.
    rationalData.weights[4] = 0.7;
    const QEL_NurbsSurfaceBase r = makeSurface(rationalData);
    const size_t top = QEL_NurbsSurfaceBase::MAX_RATIONAL_DEPTH;
    // Sized for the refused depth as well, so the buffer is large enough for both calls.
    std::vector<double> deep(tupleCount(top + 1) * 3);
    EXPECT_TRUE(r.evaluate(0.4, 0.6, deep.data(), top, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW));
    EXPECT_FALSE(r.evaluate(0.4, 0.6, deep.data(), top + 1, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW));
    // Depths 5 and more walk the pair lists without the table: compare the shared tuples.
    std::vector<double> four(tupleCount(4) * 3), five(tupleCount(5) * 3);
    ASSERT_TRUE(r.evaluate(0.4, 0.6, four.data(), 4, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW));
    ASSERT_TRUE(r.evaluate(0.4, 0.6, five.data(), 5, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW));
    // Equality without tolerance: asking for a greater depth must not alter the lower partials.
    for (size_t x = 0; x < four.size(); ++x)
        EXPECT_EQ(four[x], five[x]);
    // The order-5 partials satisfy the product rule: d/du of S(4,0) by a finite difference.
    std::vector<double> plus(four.size()), minus(four.size());
    const double h = 1e-4;
    ASSERT_TRUE(r.evaluate(0.4 + h, 0.6, plus.data(), 4, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW));
    ASSERT_TRUE(r.evaluate(0.4 - h, 0.6, minus.data(), 4, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW));
    for (size_t c = 0; c < 3; ++c) {
        // A central difference of the fourth u partial approximates the fifth, the one order that
        // the comparison above leaves unchecked in this direction.
        const double fd = (plus[tuple(4, 0) * 3 + c] - minus[tuple(4, 0) * 3 + c]) / (2 * h);
        EXPECT_NEAR(five[tuple(5, 0) * 3 + c], fd, 1e-3 * std::max(1.0, std::fabs(fd)));
    }
}

TEST(NurbsSurfaceEvaluation, IsoCurvesAreExact)
{
    const SurfaceData data = randomSurface(31, 3, 3, 2, 7, 5, true);
    const QEL_NurbsSurfaceBase s = makeSurface(data);
    std::vector<double> sp(tupleCount(2) * 3), cp(9);
    for (QEL_ParamDirection dir : {QEL_PARAM_U, QEL_PARAM_V}) {
        const QEL_Interval domain = s.getDomain(dir);
        // `dir` names the direction held at t; the curve then runs along the other one and takes
        // over its domain and knots.
        const QEL_Interval along = s.getDomain(dir == QEL_PARAM_U ? QEL_PARAM_V : QEL_PARAM_U);
        // The fractions 0 and 1 put the fixed parameter on the domain boundaries, the others place
        // it inside.
        for (double f : {0.0, 0.37, 0.81, 1.0}) {
            const double t = domain.getValueAtBarycentricCoordinate(f);
            QEL_NurbsCurveBase curve(3);
            ASSERT_TRUE(s.createNurbsIsoCurve(dir, t, curve));
            EXPECT_TRUE(curve.isRational());
            EXPECT_TRUE(curve.getKnotVector() == s.getKnotVector(dir == QEL_PARAM_U ? QEL_PARAM_V : QEL_PARAM_U));
            for (double g : {0.1, 0.5, 0.93}) {
                const double x = along.getValueAtBarycentricCoordinate(g);
                const double u = dir == QEL_PARAM_U ? t : x;
                const double v = dir == QEL_PARAM_U ? x : t;
                ASSERT_TRUE(s.evaluate(u, v, sp.data(), 2, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW));
                ASSERT_TRUE(curve.evaluate(x, cp.data(), 2, QEL_LIMIT_FROM_BELOW));
                // The curve's derivatives are the partials in its running direction: with u fixed,
                // its first derivative is (0, 1) and its second (0, 2).
                const size_t t1 = dir == QEL_PARAM_U ? tuple(0, 1) : tuple(1, 0);
                const size_t t2 = dir == QEL_PARAM_U ? tuple(0, 2) : tuple(2, 0);
                for (size_t c = 0; c < 3; ++c) {
                    // The tolerance widens with the order, from 1e-12 for the point to 1e-9 for
                    // the second derivative.
                    EXPECT_NEAR(cp[c], sp[c], 1e-12);
                    EXPECT_NEAR(cp[3 + c], sp[t1 * 3 + c], 1e-10);
                    EXPECT_NEAR(cp[6 + c], sp[t2 * 3 + c], 1e-9);
                }
            }
        }
    }
    // At a clamped start the first row comes over exactly, weights included.
    QEL_NurbsCurveBase first(3);
    ASSERT_TRUE(s.createNurbsIsoCurve(QEL_PARAM_U, 0.0, first));
    for (size_t j = 0; j < 5; ++j)
        for (size_t c = 0; c < 4; ++c)
            EXPECT_EQ(first.getCP(j)[c], s.getCP(0, j)[c]);
    // The curve must have the dimension of the surface; a planar target is refused rather than
    // resized.
    QEL_NurbsCurveBase wrong(2);
    EXPECT_FALSE(s.createNurbsIsoCurve(QEL_PARAM_U, 0.5, wrong));
    EXPECT_FALSE(s.createNurbsIsoCurve(QEL_PARAM_BOTH, 0.5, first));
    EXPECT_FALSE(s.createNurbsIsoCurve(QEL_PARAM_U, 1.5, first));
    EXPECT_FALSE(s.createNurbsIsoCurve(QEL_PARAM_U, QEL_UNSET, first));
    // Once extrapolation is on, the fixed parameter 1.5 that was just refused becomes a valid
    // place for a curve.
    s.enableOutsideEvaluation(QEL_PARAM_U, true);
    EXPECT_TRUE(s.createNurbsIsoCurve(QEL_PARAM_U, 1.5, first));
}

TEST(NurbsSurfaceEvaluation, RowCurvesCountFromTheirSide)
{
    const SurfaceData data = randomSurface(41, 3, 2, 3, 4, 5, true);
    QEL_NurbsSurfaceBase s = makeSurface(data);
    struct Case {
        QEL_SurfaceSide side;
        size_t index;
        // Tells which index varies along the curve: true for the sides at a v end, where the row
        // has a fixed v index.
        bool alongU;
        size_t row;
    };
    // The index counts inwards from the named side. With five points in v, index 1 from the upper
    // v side is row 4 - 1 = 3.
    const Case cases[] = {{QEL_SIDE_V_MIN, 0, true, 0},
                          {QEL_SIDE_V_MAX, 0, true, 4},
                          {QEL_SIDE_V_MAX, 1, true, 3},
                          {QEL_SIDE_U_MIN, 2, false, 2},
                          {QEL_SIDE_U_MAX, 0, false, 3}};
    for (Case const& c : cases) {
        QEL_NurbsCurveBase curve(3);
        ASSERT_TRUE(s.getRowCurve(c.side, c.index, curve));
        EXPECT_EQ(curve.getControlPointCount(), c.alongU ? 4u : 5u);
        for (size_t k = 0; k < curve.getControlPointCount(); ++k) {
            double const* stored = c.alongU ? s.getCP(k, c.row) : s.getCP(c.row, k);
            // Four values for each point: three coordinates and the weight, which must come over
            // unchanged.
            for (size_t x = 0; x < 4; ++x)
                EXPECT_EQ(curve.getCP(k)[x], stored[x]);
        }
    }
    QEL_NurbsCurveBase curve(3);
    // Rows in v are numbered 0 to 4, so 5 is one too far.
    EXPECT_FALSE(s.getRowCurve(QEL_SIDE_V_MIN, 5, curve));
    EXPECT_FALSE(s.getRowCurve(QEL_SIDE_NONE, 0, curve));

    // A polynomial row goes into the rational net with unit weights.
    ASSERT_TRUE(s.getRowCurve(QEL_SIDE_V_MIN, 1, curve));
    // The row was read from a rational surface, so its weights have to be taken off to get a
    // polynomial curve.
    ASSERT_TRUE(curve.setRational(false));
    ASSERT_TRUE(s.setRowCurve(QEL_SIDE_V_MIN, 1, curve));
    for (size_t k = 0; k < 4; ++k)
        EXPECT_EQ(s.getControlWeight(k, 1), 1.0);
    // Degree and point count fit the u direction and a polynomial row was accepted just before, so
    // what refuses this curve is its knots, which span [0, 5] instead of [0, 1].
    QEL_NurbsCurveBase other(3, QEL_KnotVector(2, 4, QEL_Interval(0, 5), true), false);
    EXPECT_FALSE(s.setRowCurve(QEL_SIDE_V_MIN, 1, other));
}
