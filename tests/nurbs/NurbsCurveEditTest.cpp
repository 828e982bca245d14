/*
 * Checks the edits of a NURBS curve (knot insertion, degree raising, splitting, trimming,
 * appending, extending, reparameterising, seam moves) by their effect on the curve's shape. A test
 * keeps a copy of the curve, edits the original, and expectSameShape then samples both, with a
 * parameter map where the edit moves the domain. Small Bezier cases are also held against control
 * points worked out by hand, and curveCases supplies seeded random curves of six kinds. With
 * degree p and n control points the knot lists hold n + p - 1 values, and the domain runs from
 * knot p - 1 to knot n - 1. Refused edits must return false, and many are followed by an exact
 * comparison with the copy.
 */
#include "NurbsCurveTestHelpers.h"

#include "qel/math/Unset.h"
#include "qel/nurbs/NurbsCurveBase.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

using namespace curve_test;

namespace {

// Evaluates from below, so at an inner knot where the curve jumps the point belongs to the left
// piece. The function returns a value, which rules out ASSERT_TRUE here: a failed evaluation is
// recorded by EXPECT_TRUE and the caller goes on with the vector prefilled with QEL_UNSET.
std::vector<double> pointAt(QEL_NurbsCurveBase const& c, double t)
{
    std::vector<double> x(c.getDimension(), QEL_UNSET);
    EXPECT_TRUE(c.evaluate(t, x.data(), 0, QEL_LIMIT_FROM_BELOW)) << "t = " << t;
    return x;
}

std::vector<double> cartesianPoint(QEL_NurbsCurveBase const& c, size_t i)
{
    std::vector<double> x(c.getDimension(), QEL_UNSET);
    EXPECT_TRUE(c.getControlPoint(i, x.data()));
    return x;
}

// Compares after(map(t)) with before(t) on a grid of before's domain (or of the given range).
void expectSameShape(QEL_NurbsCurveBase const& before, QEL_NurbsCurveBase const& after,
                     std::function<double(double)> map = [](double t) { return t; },
                     QEL_Interval range = QEL_Interval(), double tol = 1e-9)
{
    // A default-constructed interval is not valid and stands for "no range given".
    if (!range.isValid())
        range = before.getDomain();
    // 41 samples, both ends included. For the range [0, 1] the step is 0.025, so k = 20 falls on
    // 0.5.
    for (int k = 0; k <= 40; ++k) {
        const double t = range[0] + (range[1] - range[0]) * k / 40.0;
        const std::vector<double> a = pointAt(before, t);
        const std::vector<double> b = pointAt(after, map(t));
        // A failing ASSERT_NEAR leaves only this helper; the calling test continues with its next
        // statement.
        for (size_t c = 0; c < a.size(); ++c)
            ASSERT_NEAR(a[c], b[c], tol) << "t = " << t << " coordinate " << c;
    }
}

// The points (0,0), (1,2), (3,2), (4,0) on [0, 1]. The de Casteljau steps at 0.5 give short
// decimals, which the insertion and split tests rely on for their expected points.
QEL_NurbsCurveBase cubicBezier()
{
    return makeCurve(2, 3, {0, 0, 0, 1, 1, 1}, {0, 0, 1, 2, 3, 2, 4, 0});
}

// A label for SCOPED_TRACE and a factory. The generator is passed by reference, so successive
// calls draw different curves from one seeded sequence and a run stays repeatable.
struct CurveCase {
    std::string name;
    std::function<QEL_NurbsCurveBase(std::mt19937_64&)> make;
};

std::vector<CurveCase> curveCases()
{
    // The inner lambda captures by value because it outlives the call that receives p, n and the
    // flags. Knots and weights are drawn into locals before the points, which fixes the order of
    // the draws; as arguments of one call their order would be unspecified. Weights between 0.5
    // and 2 keep the denominator positive within the domain, and an empty weight list makes a
    // polynomial curve.
    auto random = [](size_t p, size_t n, bool clamped, bool rational) {
        return [=](std::mt19937_64& rng) {
            const std::vector<double> k = randomKnots(rng, p, n, clamped);
            const std::vector<double> w = rational ? randomValues(rng, n, 0.5, 2.0) : std::vector<double>();
            return makeCurve(3, p, k, randomValues(rng, 3 * n, -2.0, 2.0), w);
        };
    };
    return {
        {"clamped cubic", random(3, 7, true, false)},
        {"clamped rational quartic", random(4, 9, true, true)},
        {"unclamped quadratic", random(2, 6, false, false)},
        {"unclamped rational cubic", random(3, 8, false, true)},
        {"periodic cubic", [](std::mt19937_64& rng) { return periodicCurve(rng, 3, 7, false); }},
        {"periodic rational quadratic", [](std::mt19937_64& rng) { return periodicCurve(rng, 2, 6, true); }},
    };
}

} // namespace

// Raising 0.5 to multiplicity p in a Bezier curve runs the full de Casteljau scheme. The first
// step gives (0.5,1), (2,2), (3.5,1), the second (1.25,1.5), (2.75,1.5), the third (2,1.5). The
// outer edges of that triangle are the new polygon, and the inner point (2,2) drops out.
TEST(NurbsCurveKnotInsertion, TripleKnotInCubicBezierGivesTheSubdivisionPoints)
{
    QEL_NurbsCurveBase c = cubicBezier();
    const QEL_NurbsCurveBase before(c);
    double t = 0.5;
    ASSERT_TRUE(c.insertKnot(t, 3, 0.0, false));
    const double expected[7][2] = {{0, 0}, {0.5, 1}, {1.25, 1.5}, {2, 1.5}, {2.75, 1.5}, {3.5, 1}, {4, 0}};
    ASSERT_EQ(c.getControlPointCount(), 7u);
    for (size_t i = 0; i < 7; ++i) {
        const std::vector<double> x = cartesianPoint(c, i);
        EXPECT_NEAR(x[0], expected[i][0], 1e-14);
        EXPECT_NEAR(x[1], expected[i][1], 1e-14);
    }
    EXPECT_EQ(c.getKnotValueMultiplicity(0.5, true), 3u);
    expectSameShape(before, c);
}

TEST(NurbsCurveKnotInsertion, RandomInsertionsKeepTheShapeOfEveryCurveKind)
{
    std::mt19937_64 rng(7);
    for (CurveCase const& cc : curveCases()) {
        SCOPED_TRACE(cc.name);
        for (int trial = 0; trial < 5; ++trial) {
            QEL_NurbsCurveBase c = cc.make(rng);
            const QEL_NurbsCurveBase before(c);
            const QEL_Interval d = c.getDomain();
            // Taken before any insertion, since the value differs between the curve kinds; only
            // its preservation is checked.
            const int seam = before.getSeamContinuity(1e-9);
            for (int i = 0; i < 4; ++i) {
                // The factors 0.01 to 0.99 keep the parameter away from the domain ends, where the
                // multiplicity limit is stricter.
                double t = d[0] + (d[1] - d[0]) * randomValues(rng, 1, 0.01, 0.99)[0];
                // Runs through the multiplicities 1 to p and starts again: a cubic gets 1, 2, 3, 1
                // and a quadratic 1, 2, 1, 2. A new knot therefore never asks for more than p.
                const size_t m = 1 + static_cast<size_t>(i) % c.getDegree();
                ASSERT_TRUE(c.insertKnot(t, m, 0.0, true));
            }
            expectSameShape(before, c);
            // Periodic curves stay periodic.
            EXPECT_EQ(c.getSeamContinuity(1e-9), seam);
            // A list, with a run of equal values and one within the snap tolerance of a knot.
            QEL_ListOfDouble values;
            // Three entries: a value at 0.3 of the domain, the same value again, and the first
            // knot after the domain start shifted by 1e-9, well inside the tolerance 1e-7 passed
            // below.
            values.Append(d[0] + 0.3 * (d[1] - d[0]));
            values.Append(values[0]);
            values.Append(c.getKnotValue(c.getDegree()) + 1e-9);
            ASSERT_TRUE(c.insertKnots(values, 1e-7, true));
            // The list is also an output: the snapped entry comes back as the exact knot. Index p
            // is read again after the insertion, so the comparison needs that first inner knot to
            // lie below the value at 0.3.
            EXPECT_EQ(values[2], c.getKnotValue(c.getDegree()));
            expectSameShape(before, c);
        }
    }
}

// The last argument of insertKnot decides how the count is read. With false it is the total
// multiplicity wanted, so asking for 2 at a knot that has 4 succeeds and changes nothing. With
// true it is added to the multiplicity already there, so asking for 1 at a clamped end means p + 1
// and is refused.
TEST(NurbsCurveKnotInsertion, DomainEndsClampAndMultiplicityLimits)
{
    std::mt19937_64 rng(11);
    QEL_NurbsCurveBase c = makeCurve(3, 3, randomKnots(rng, 3, 7, false), randomValues(rng, 21, -1, 1));
    const QEL_NurbsCurveBase before(c);
    double start = c.getDomain()[0];
    double end = c.getDomain()[1];
    // p + 1 at an end is refused without change.
    EXPECT_FALSE(c.insertKnot(start, 4, 0.0, false));
    EXPECT_TRUE(c.isEqual(before, 0.0));
    // Clamping does not add points here. Nine knots become three at the start, the three inner
    // ones and three at the end, which is nine again, and 9 - 3 + 1 = 7 points.
    ASSERT_TRUE(c.insertKnot(start, 3, 0.0, false));
    ASSERT_TRUE(c.insertKnot(end, 3, 0.0, false));
    EXPECT_TRUE(c.isClamped(QEL_CURVE_BOTH_ENDS));
    EXPECT_EQ(c.getControlPointCount(), 7u);
    expectSameShape(before, c);
    // p + 1 inside doubles one control point and keeps the shape.
    double t = c.getKnotValue(4);
    // Knot 4 is the middle one of the three inner knots 3 to 5. Going from multiplicity 1 to 4
    // inserts three knots, hence three more points.
    const size_t n = c.getControlPointCount();
    ASSERT_TRUE(c.insertKnot(t, 4, 0.0, false));
    EXPECT_EQ(c.getControlPointCount(), n + 3);
    EXPECT_EQ(c.getKnotValueMultiplicity(t, true), 4u);
    expectSameShape(before, c);
    // Outside the domain, NaN and an already met request.
    double outside = end + 1.0;
    double nan = std::nan("");
    // State after the accepted edits, against which the refused and already met requests are
    // compared exactly.
    const QEL_NurbsCurveBase refined(c);
    EXPECT_FALSE(c.insertKnot(outside, 1, 0.0, false));
    EXPECT_FALSE(c.insertKnot(nan, 1, 0.0, false));
    EXPECT_TRUE(c.insertKnot(t, 2, 0.0, false));
    EXPECT_TRUE(c.isEqual(refined, 0.0));
    // The first argument is a knot index here, not a parameter, and 1000 lies beyond the knot
    // list.
    EXPECT_FALSE(c.raiseKnotMultiplicity(1000, 1));
    // A value a subnormal distance from a knot is that knot even without a tolerance: a piece
    // that short would evaluate to NaN.
    for (double offset : {5e-324, 1e-310}) {
        // 5e-324 is the smallest positive double. Added to a knot of ordinary size either offset
        // is lost in rounding, so the sum differs from the knot only when the knot is at or
        // extremely close to zero.
        double near = refined.getDomain()[0] + offset;
        QEL_NurbsCurveBase d(refined);
        EXPECT_FALSE(d.insertKnot(near, 1, 0.0, true)) << offset;
        EXPECT_TRUE(d.isEqual(refined, 0.0));
        // The unclamped copy is used because its inner knot still has room for one more. The
        // insertion must raise that knot's multiplicity instead of creating a neighbour next to
        // it.
        QEL_NurbsCurveBase e(before);
        const double knot = before.getKnotValue(3);
        double inner = knot + offset;
        ASSERT_TRUE(e.insertKnot(inner, 1, 0.0, true)) << offset;
        EXPECT_EQ(inner, knot);
        EXPECT_EQ(e.getKnotValueMultiplicity(knot, true), before.getKnotValueMultiplicity(knot, true) + 1);
        expectSameShape(before, e);
    }
}

// On a periodic curve the knots outside the domain repeat those inside, one period away. A knot
// inserted at 0.97 or 0.02 lies close enough to the seam to need a copy beyond the opposite end;
// without it the shape near that end would change.
TEST(NurbsCurveKnotInsertion, PeriodicCopiesFollowAnInsertionNearEitherEnd)
{
    std::mt19937_64 rng(37);
    for (double t0 : {0.97, 0.02}) {
        QEL_NurbsCurveBase c = periodicCurve(rng, 3, 8, true);
        const QEL_NurbsCurveBase before(c);
        double t = t0;
        ASSERT_TRUE(c.insertKnot(t, 2, 0.0, false));
        EXPECT_EQ(c.getControlPointCount(), before.getControlPointCount() + 2);
        // Still periodic: the stored knots repeat with the period and the points across the seam.
        EXPECT_EQ(c.getSeamContinuity(1e-12), 2);
        // The domain starts at knot p - 1 and ends at knot n - 1, so n - p indices make up one
        // period of length 1. The loop compares the 2p - 1 pairs that fit in the list, five for a
        // cubic.
        const size_t p = c.getDegree();
        const size_t m = c.getControlPointCount() - p;
        for (size_t i = 0; i + m < c.getKnotCount(); ++i)
            EXPECT_NEAR(c.getKnotValue(i + m) - c.getKnotValue(i), 1.0, 1e-14) << i;
        expectSameShape(before, c);
    }
}

// A cubic on periodic knots whose polygon wraps by two points only (C1 across the seam): its
// stored knots beyond the domain pair otherwise than a periodic spline's, so insertions leave them
// and the curve stays in place.
TEST(NurbsCurveKnotInsertion, ACurvePeriodicToFewerDerivativesKeepsItsShape)
{
    // Four points with P2 = P0 and P3 = P1, on the domain [-1, 0]. C2 across the seam would need
    // three repeated points.
    QEL_NurbsCurveBase c = makeCurve(3, 3, {-2, -1, -1, 0, 0, 1}, {0, 1, 0, -1, 1, 0, 0, 1, 0, -1, 1, 0});
    ASSERT_EQ(c.getSeamContinuity(1e-12), 1);
    const QEL_NurbsCurveBase before(c);
    // Inserts from right to left at -1 + k/9, eight distinct values inside the single span, so the
    // four points become twelve. The outermost knots -2 and 1 must not be replaced by periodic
    // copies.
    for (int k = 8; k >= 1; --k) {
        double t = -1.0 + k / 9.0;
        ASSERT_TRUE(c.insertKnot(t, 1, 1e-9, false)) << k;
    }
    EXPECT_EQ(c.getControlPointCount(), before.getControlPointCount() + 8);
    EXPECT_EQ(c.getKnotValue(0), -2.0);
    EXPECT_EQ(c.getKnotValue(c.getKnotCount() - 1), 1.0);
    expectSameShape(before, c);
}

// The elevated inner points are (P0 + 2 P1) / 3 = (2/3, 4/3) and (2 P1 + P2) / 3 = (4/3, 4/3),
// while the ends stay.
TEST(NurbsCurveDegreeElevation, QuadraticBezierToCubic)
{
    QEL_NurbsCurveBase c = makeCurve(2, 2, {0, 0, 1, 1}, {0, 0, 1, 2, 2, 0});
    ASSERT_TRUE(c.incrementDegree());
    ASSERT_EQ(c.getDegree(), 3u);
    ASSERT_EQ(c.getControlPointCount(), 4u);
    const double expected[4][2] = {{0, 0}, {2.0 / 3, 4.0 / 3}, {4.0 / 3, 4.0 / 3}, {2, 0}};
    for (size_t i = 0; i < 4; ++i) {
        const std::vector<double> x = cartesianPoint(c, i);
        EXPECT_NEAR(x[0], expected[i][0], 1e-14);
        EXPECT_NEAR(x[1], expected[i][1], 1e-14);
    }
    // A target below the current degree counts as already met: success, and the degree remains 3.
    // Degree 33 is refused.
    EXPECT_TRUE(c.raiseDegree(2));
    EXPECT_EQ(c.getDegree(), 3u);
    EXPECT_FALSE(c.raiseDegree(33));
}

TEST(NurbsCurveDegreeElevation, KeepsTheShapeOfEveryCurveKind)
{
    std::mt19937_64 rng(3);
    for (CurveCase const& cc : curveCases()) {
        SCOPED_TRACE(cc.name);
        QEL_NurbsCurveBase c = cc.make(rng);
        const QEL_NurbsCurveBase before(c);
        ASSERT_TRUE(c.raiseDegree(c.getDegree() + 2));
        EXPECT_EQ(c.getDegree(), before.getDegree() + 2);
        expectSameShape(before, c, [](double t) { return t; }, QEL_Interval(), 1e-8);
        // Only a clamped curve starts at its first control point, and there the point must come
        // through bit for bit. On the other kinds that point may move.
        if (before.isClamped(QEL_CURVE_BOTH_ENDS)) {
            EXPECT_EQ(cartesianPoint(c, 0), cartesianPoint(before, 0));
        }
    }
}

TEST(NurbsCurveDegreeElevation, AShortSpanBesideLongOnesKeepsTheShapeToRounding)
{
    // Each new point is a blossom of one piece, extrapolated to the knots of its support: taken
    // from the short span it loses digits by (long / short) per degree.
    std::mt19937_64 rng(11);
    std::uniform_real_distribution<double> coordinate(-5.0, 5.0);
    // The inner knots are 5 - shortSpan and 5, so a span of length 0.01 or 0.001 sits between two
    // of about 5. Extrapolating from it would magnify rounding by a factor of about 5000 per
    // degree in the second case, far beyond the tolerance 1e-11 used below.
    for (double shortSpan : {1e-2, 1e-3}) {
        SCOPED_TRACE(shortSpan);
        const double inner = 5.0 - shortSpan;
        std::vector<double> xy(16);
        for (double& x : xy)
            x = coordinate(rng);
        QEL_NurbsCurveBase c = makeCurve(2, 5, {0, 0, 0, 0, 0, inner, 5, 10, 10, 10, 10, 10}, xy);
        const QEL_NurbsCurveBase before(c);
        ASSERT_TRUE(c.raiseDegree(11));
        expectSameShape(before, c, [](double t) { return t; }, QEL_Interval(), 1e-11);
    }
}

// The weight sqrt(0.5) is the cosine of half the arc's 90 degrees and makes the quadratic an exact
// quarter circle. Raising has to act on weighted points: elevating points and weights separately
// would leave the circle.
TEST(NurbsCurveDegreeElevation, RationalArcStaysOnTheCircle)
{
    const double w = std::sqrt(0.5);
    QEL_NurbsCurveBase c = makeCurve(2, 2, {0, 0, 1, 1}, {1, 0, 1, 1, 0, 1}, {1, w, 1});
    ASSERT_TRUE(c.raiseDegree(4));
    for (int k = 0; k <= 20; ++k) {
        const std::vector<double> x = pointAt(c, k / 20.0);
        EXPECT_NEAR(std::hypot(x[0], x[1]), 1.0, 1e-14);
    }
}

TEST(NurbsCurveSplit, CubicBezierHalvesAndRandomCurves)
{
    QEL_NurbsCurveBase c = cubicBezier();
    // The output curves are created with the dimension of the source, because split refuses a
    // target of another dimension.
    QEL_NurbsCurveBase left(2), right(2);
    ASSERT_TRUE(c.split(0.5, left, right, 0.0));
    const double l[4][2] = {{0, 0}, {0.5, 1}, {1.25, 1.5}, {2, 1.5}};
    const double r[4][2] = {{2, 1.5}, {2.75, 1.5}, {3.5, 1}, {4, 0}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(cartesianPoint(left, i)[0], l[i][0], 1e-14);
        EXPECT_NEAR(cartesianPoint(left, i)[1], l[i][1], 1e-14);
        EXPECT_NEAR(cartesianPoint(right, i)[0], r[i][0], 1e-14);
        EXPECT_NEAR(cartesianPoint(right, i)[1], r[i][1], 1e-14);
    }
    EXPECT_EQ(left.getDomain(), QEL_Interval(0, 0.5));
    EXPECT_EQ(right.getDomain(), QEL_Interval(0.5, 1));
    // At the ends, or onto them by snapping, and into the curve itself: refused.
    EXPECT_FALSE(c.split(0.0, left, right, 0.0));
    // 1 - 1e-9 lies within 1e-7 of the domain end, snaps onto it and would leave an empty right
    // piece.
    EXPECT_FALSE(c.split(1.0 - 1e-9, left, right, 1e-7));
    EXPECT_FALSE(c.split(0.5, c, right, 0.0));
    // A subnormal distance from an end is that end even without a tolerance: the piece between
    // would not be valid.
    EXPECT_FALSE(c.split(1e-310, left, right, 0.0));

    std::mt19937_64 rng(5);
    for (CurveCase const& cc : curveCases()) {
        SCOPED_TRACE(cc.name);
        QEL_NurbsCurveBase curve = cc.make(rng);
        const QEL_Interval d = curve.getDomain();
        QEL_NurbsCurveBase a(3), b(3);
        // Inside a span, on a simple inner knot, and on a knot of multiplicity p and p + 1.
        std::vector<double> cuts = {d[0] + 0.37 * (d[1] - d[0]), curve.getKnotValue(curve.getDegree())};
        for (double t : cuts) {
            ASSERT_TRUE(curve.split(t, a, b, 0.0));
            EXPECT_TRUE(a.isClamped(QEL_CURVE_END));
            EXPECT_TRUE(b.isClamped(QEL_CURVE_START));
            // The pieces keep the parameters of the source, so the identity map serves and only
            // the range is narrowed to the part that the piece covers.
            expectSameShape(curve, a, [](double x) { return x; }, QEL_Interval(d[0], t));
            expectSameShape(curve, b, [](double x) { return x; }, QEL_Interval(t, d[1]));
        }
        double t = cuts[1];
        QEL_NurbsCurveBase full(curve);
        // With p + 1 copies of t the two sides already have their own end points. The curve
        // remains continuous there, so reading the cut from below is valid for the right piece as
        // well.
        ASSERT_TRUE(full.insertKnot(t, full.getDegree() + 1, 0.0, false));
        ASSERT_TRUE(full.split(t, a, b, 0.0));
        expectSameShape(full, a, [](double x) { return x; }, QEL_Interval(d[0], t));
        expectSameShape(full, b, [](double x) { return x; }, QEL_Interval(t, d[1]));
    }
}

TEST(NurbsCurveSplit, TrimKeepsThePartAndClampsIt)
{
    std::mt19937_64 rng(9);
    for (CurveCase const& cc : curveCases()) {
        SCOPED_TRACE(cc.name);
        QEL_NurbsCurveBase c = cc.make(rng);
        const QEL_NurbsCurveBase before(c);
        const QEL_Interval d = c.getDomain();
        const double s = c.getParameterSnapTolerance();
        // Trimming to the whole domain succeeds without touching the curve, so an unclamped or
        // periodic curve is not clamped by it.
        EXPECT_TRUE(c.trim(d));
        EXPECT_TRUE(c.isEqual(before, 0.0));
        // Two refusals: a range that sticks out by ten snap tolerances, and one only half a
        // tolerance long. The curve must be unchanged after both.
        EXPECT_FALSE(c.trim(QEL_Interval(d[0] - 10 * s, d[1])));
        EXPECT_FALSE(c.trim(QEL_Interval(0.5, 0.5 + 0.5 * s)));
        EXPECT_TRUE(c.isEqual(before, 0.0));
        const QEL_Interval range(d[0] + 0.2 * (d[1] - d[0]), d[0] + 0.7 * (d[1] - d[0]));
        ASSERT_TRUE(c.trim(range));
        EXPECT_EQ(c.getDomain(), range);
        EXPECT_TRUE(c.isClamped(QEL_CURVE_BOTH_ENDS));
        expectSameShape(before, c, [](double t) { return t; }, range);
        // Sticking out by less than the snap tolerance takes the domain end.
        QEL_NurbsCurveBase d2(before);
        ASSERT_TRUE(d2.trim(QEL_Interval(range[0], d[1] + 0.5 * s)));
        EXPECT_EQ(d2.getDomain()[1], d[1]);
        expectSameShape(before, d2, [](double t) { return t; }, QEL_Interval(range[0], d[1]));
    }
}

TEST(NurbsCurveBezierForm, PiecewiseBezierAndClamping)
{
    QEL_NurbsCurveBase c(3, QEL_KnotVector(3, 6, QEL_Interval(0, 1), true), false);
    std::mt19937_64 rng(13);
    const std::vector<double> pts = randomValues(rng, 18, -1, 1);
    for (size_t i = 0; i < 6; ++i)
        c.setControlPoint(i, pts.data() + 3 * i);
    const QEL_NurbsCurveBase before(c);
    // Six points of degree 3 make three spans, and three cubic Bezier pieces with shared ends need
    // 3 * 3 + 1 = 10 points.
    ASSERT_TRUE(c.convertToPiecewiseBezierCurve());
    EXPECT_EQ(c.getControlPointCount(), 10u);
    EXPECT_TRUE(c.isPiecewiseBezierCurve());
    expectSameShape(before, c);

    for (CurveCase const& cc : curveCases()) {
        SCOPED_TRACE(cc.name);
        QEL_NurbsCurveBase curve = cc.make(rng);
        const QEL_NurbsCurveBase old(curve);
        ASSERT_TRUE(curve.convertToClamped(QEL_CURVE_BOTH_ENDS));
        EXPECT_TRUE(curve.isClamped(QEL_CURVE_BOTH_ENDS));
        expectSameShape(old, curve);
        QEL_NurbsCurveBase bezier(old);
        // The argument is a span index counted from zero, so 1 is the second span; index 1000 does
        // not exist and is refused.
        ASSERT_TRUE(bezier.convertToBezierSpan(1));
        EXPECT_TRUE(bezier.isBezierSpan(1));
        expectSameShape(old, bezier);
        EXPECT_FALSE(bezier.convertToBezierSpan(1000));
    }
}

TEST(NurbsCurveBezierForm, AppendJoinsOrLeavesAGap)
{
    std::mt19937_64 rng(17);
    QEL_NurbsCurveBase a = makeCurve(2, 3, {0, 0, 0, 0.5, 1, 1, 1}, {0, 0, 1, 1, 2, 0, 3, 1, 4, 0});
    QEL_NurbsCurveBase b = makeCurve(2, 3, {0, 0, 0, 2, 2, 2}, {4, 0, 5, 2, 6, 1, 7, 0});
    QEL_NurbsCurveBase joined(a);
    // The end (4,0) of a meets the start of b, so the two share that point: 5 + 4 - 1 = 8 points
    // and a junction of multiplicity p. The domain [0, 2] of b is moved behind that of a and
    // becomes [1, 3], hence the map t + 1.
    ASSERT_TRUE(joined.append(b, false, 1e-9));
    EXPECT_EQ(joined.getControlPointCount(), 8u);
    EXPECT_EQ(joined.getKnotValueMultiplicity(1.0, true), 3u);
    EXPECT_EQ(joined.getDomain(), QEL_Interval(0, 3));
    expectSameShape(a, joined);
    expectSameShape(b, joined, [](double t) { return t + 1.0; });

    // One apart with tolerance 0.5: a gap, junction multiplicity p + 1.
    QEL_NurbsCurveBase shifted = makeCurve(2, 3, {0, 0, 0, 2, 2, 2}, {5, 0, 5, 2, 6, 1, 7, 0});
    QEL_NurbsCurveBase gap(a);
    // Both end points are kept, 5 + 4 = 9. No shape check follows for the second part: pointAt
    // reads from below and would return (4,0) at the junction where shifted starts at (5,0).
    ASSERT_TRUE(gap.append(shifted, false, 0.5));
    EXPECT_EQ(gap.getControlPointCount(), 9u);
    EXPECT_EQ(gap.getKnotValueMultiplicity(1.0, true), 4u);

    // Prepending a quadratic: its copy is raised, the argument stays as it is.
    QEL_NurbsCurveBase q = makeCurve(2, 2, {-1, -1, 0, 0}, {-2, 0, -1, 1, 0, 0});
    const QEL_NurbsCurveBase qBefore(q);
    QEL_NurbsCurveBase pre(a);
    ASSERT_TRUE(pre.append(q, true, 1e-9));
    EXPECT_TRUE(q.isEqual(qBefore, 0.0));
    EXPECT_EQ(pre.getDomain(), QEL_Interval(-1, 1));
    expectSameShape(a, pre);
    expectSameShape(qBefore, pre);

    // A rational curve after a polynomial one, and a curve after itself.
    QEL_NurbsCurveBase r = makeCurve(2, 3, {0, 0, 0, 1, 1, 1}, {4, 0, 5, 1, 6, 1, 7, 0}, {2, 2, 0.5, 1});
    QEL_NurbsCurveBase ar(a);
    ASSERT_TRUE(ar.append(r, false, 1e-9));
    expectSameShape(a, ar);
    expectSameShape(r, ar, [](double t) { return t + 1.0; });
    QEL_NurbsCurveBase self(a);
    // The argument is the curve being changed, so its data must not be read after it has been
    // overwritten. The ends (4,0) and (0,0) are four apart, yet the negative tolerance lets the
    // append succeed.
    ASSERT_TRUE(self.append(self, false, -1.0));
    expectSameShape(a, self);

    // Closed curves are refused.
    QEL_NurbsCurveBase closed = periodicCurve(rng, 3, 6, false);
    // Open and three-dimensional like the periodic curve, which leaves the closed argument as the
    // reason for the refusal.
    QEL_NurbsCurveBase c3 = makeCurve(3, 3, {0, 0, 0, 1, 1, 1}, {0, 0, 0, 1, 1, 0, 2, 1, 0, 3, 0, 0});
    EXPECT_FALSE(c3.append(closed, false, 1e-9));
}

TEST(NurbsCurveBezierForm, ExtendContinuesTheEndPolynomials)
{
    // On [0, 1] this is the point (2t, t), so the extended curve must give (-2, -1) at t = -1 and
    // (4, 2) at t = 2.
    QEL_NurbsCurveBase line = makeCurve(2, 1, {0, 1}, {0, 0, 2, 1});
    ASSERT_TRUE(line.extend(QEL_Interval(-1, 2)));
    EXPECT_EQ(line.getDomain(), QEL_Interval(-1, 2));
    for (double t : {-1.0, -0.5, 0.3, 1.5, 2.0}) {
        const std::vector<double> x = pointAt(line, t);
        EXPECT_NEAR(x[0], 2 * t, 1e-14);
        EXPECT_NEAR(x[1], t, 1e-14);
    }
    // The domain is [-1, 2] by now. A range inside it would shorten the curve, which extend does
    // not do.
    EXPECT_FALSE(line.extend(QEL_Interval(0, 1)));

    // A cubic polynomial curve continues as the same polynomial.
    Polynomial f{{{1, -2, 0.5, 0.3}, {0, 1, -1, 2}}};
    const std::vector<double> k = {0, 0, 0, 0.4, 1, 1, 1};
    // blossomPoints supplies the control points that reproduce f on these knots. The inner knot
    // 0.4 splits the curve into two spans of one polynomial, so both extrapolated ends can be
    // compared with f itself.
    QEL_NurbsCurveBase c = makeCurve(2, 3, k, blossomPoints(f, 3, k));
    const QEL_NurbsCurveBase before(c);
    ASSERT_TRUE(c.extend(QEL_Interval(-0.5, 1.5)));
    for (double t : {-0.5, -0.2, 0.5, 1.2, 1.5}) {
        const std::vector<double> x = pointAt(c, t);
        EXPECT_NEAR(x[0], f.value(0, t, 0), 1e-12);
        EXPECT_NEAR(x[1], f.value(1, t, 0), 1e-12);
    }
    expectSameShape(before, c);

    // Unclamped and rational curves keep their shape on the old domain too.
    std::mt19937_64 rng(41);
    for (CurveCase const& cc : curveCases()) {
        SCOPED_TRACE(cc.name);
        QEL_NurbsCurveBase curve = cc.make(rng);
        const QEL_NurbsCurveBase old(curve);
        const QEL_Interval d = curve.getDomain();
        // The two sides grow by different amounts, so a mix-up of the ends would show in the
        // domain.
        ASSERT_TRUE(curve.extend(QEL_Interval(d[0] - 0.5, d[1] + 0.25)));
        EXPECT_EQ(curve.getDomain(), QEL_Interval(d[0] - 0.5, d[1] + 0.25));
        expectSameShape(old, curve, [](double t) { return t; }, QEL_Interval(), 1e-8);
    }
}

TEST(NurbsCurveReparameterisation, PiecewiseMapsKeepTheShape)
{
    std::mt19937_64 rng(19);
    for (CurveCase const& cc : curveCases()) {
        SCOPED_TRACE(cc.name);
        QEL_NurbsCurveBase c = cc.make(rng);
        const QEL_NurbsCurveBase before(c);
        const QEL_Interval d = c.getDomain();
        const double mid = d[0] + 0.5 * (d[1] - d[0]);
        QEL_ListOfDouble from, to;
        from.Append(d[0]);
        from.Append(mid);
        from.Append(d[1]);
        to.Append(10);
        to.Append(11);
        to.Append(20);
        // The first half is mapped onto length 1 and the second onto length 9, each linearly. The
        // parameter speed jumps at 11, which a spline can only represent with a knot of
        // multiplicity p there, so one is inserted at mid.
        ASSERT_TRUE(c.reparameterize(from, to));
        EXPECT_EQ(c.getDomain(), QEL_Interval(10, 20));
        EXPECT_EQ(c.getKnotValueMultiplicity(11, true), c.getDegree());
        expectSameShape(before, c, [&](double t) {
            return t <= mid ? 10 + (t - d[0]) / (mid - d[0]) : 11 + 9 * (t - mid) / (d[1] - mid);
        });
        QEL_NurbsCurveBase rev(before);
        ASSERT_TRUE(rev.revert());
        // The reversed domain is [-b, -a].
        expectSameShape(before, rev, [](double t) { return -t; });
        // Reversing twice returns the original only up to rounding, hence the tolerance 1e-12.
        ASSERT_TRUE(rev.revert());
        EXPECT_TRUE(rev.isEqual(before, 1e-12));
        // Lists that do not start at the domain start are refused.
        from[0] = d[0] + 1e-3;
        const QEL_NurbsCurveBase same(c);
        EXPECT_FALSE(c.reparameterize(from, to));
        EXPECT_TRUE(c.isEqual(same, 0.0));
        // A new list that is not ascending is refused before any knot is inserted.
        QEL_NurbsCurveBase fresh(before);
        from[0] = d[0];
        to[2] = 10.5;
        // The old values fit the curve again, but the new ones are 10, 11, 10.5. An exact match
        // afterwards shows that no knot was left at mid.
        EXPECT_FALSE(fresh.reparameterize(from, to));
        EXPECT_TRUE(fresh.isEqual(before, 0.0));
    }
}

TEST(NurbsCurveReparameterisation, UnitDomains)
{
    std::mt19937_64 rng(23);
    // The breaks 0.2 and 0.7 have multiplicity p, so the pieces may be stretched separately
    // without changing the shape. Only inner breaks are passed in; the lists handed back include
    // the domain ends.
    std::vector<double> k = {0, 0, 0, 0.2, 0.2, 0.2, 0.7, 0.7, 0.7, 1, 1, 1};
    QEL_NurbsCurveBase c = makeCurve(2, 3, k, randomValues(rng, 20, -1, 1));
    const QEL_NurbsCurveBase before(c);
    QEL_ListOfDouble breaks, oldBreaks, newBreaks;
    breaks.Append(0.2);
    breaks.Append(0.7);
    ASSERT_TRUE(c.setUnitDomains(breaks, &oldBreaks, &newBreaks));
    EXPECT_EQ(knot_test::toVector(oldBreaks), (std::vector<double>{0, 0.2, 0.7, 1}));
    EXPECT_EQ(knot_test::toVector(newBreaks), (std::vector<double>{0, 1, 2, 3}));
    EXPECT_EQ(c.getDomain(), QEL_Interval(0, 3));
    // The pieces have lengths 0.2, 0.5 and 0.3. For example t = 0.45 lies in the second and goes
    // to 1 + 0.25 / 0.5 = 1.5.
    expectSameShape(before, c, [](double t) {
        return t <= 0.2 ? t / 0.2 : (t <= 0.7 ? 1 + (t - 0.2) / 0.5 : 2 + (t - 0.7) / 0.3);
    });
    // A break that is no knot, and a periodic curve, are refused.
    QEL_NurbsCurveBase other(before);
    QEL_ListOfDouble wrong;
    wrong.Append(0.5);
    EXPECT_FALSE(other.setUnitDomains(wrong, nullptr, nullptr));
    EXPECT_TRUE(other.isEqual(before, 0.0));
    QEL_NurbsCurveBase periodic = periodicCurve(rng, 3, 6, false);
    QEL_ListOfDouble none;
    EXPECT_FALSE(periodic.setUnitDomains(none, nullptr, nullptr));
}

TEST(NurbsCurveSeam, ShiftingKeepsTheClosedShape)
{
    std::mt19937_64 rng(29);
    const QEL_NurbsCurveBase periodic = periodicCurve(rng, 3, 8, true);
    const double step = periodic.getKnotValue(3) - periodic.getKnotValue(2);
    // Returns a map that subtracts the shift and wraps into [0, 1]. The value 1 itself is not
    // wrapped, so at t = 1 shift 0 reads the end of the original and shift 1 its start. For that
    // reason the shifted curves are checked in two ranges that meet at 1.
    auto wrapped = [&](double shift) {
        return [=](double t) {
            double u = t - shift;
            while (u < 0)
                u += 1.0;
            while (u > 1)
                u -= 1.0;
            return u;
        };
    };
    // The curve has eight spans, so shifts by 1, 9 and -7 are the same modulo 8 and must give the
    // same seam.
    for (int shift : {1, 9, -7}) {
        QEL_NurbsCurveBase c(periodic);
        ASSERT_TRUE(c.shiftSeam(shift, 1e-9));
        EXPECT_EQ(c.getSeamContinuity(1e-9), 2);
        // The seam moved one span on; the domain is [step, 1 + step].
        ASSERT_NEAR(c.getDomain()[0], step, 1e-14);
        expectSameShape(c, periodic, wrapped(0.0), QEL_Interval(step, 1.0));
        expectSameShape(c, periodic, wrapped(1.0), QEL_Interval(1.0, 1.0 + step));
    }
    // By parameter: inserted in the middle of a span.
    QEL_NurbsCurveBase c(periodic);
    ASSERT_TRUE(c.shiftSeam(0.3, false, 0.01, 1e-9));
    EXPECT_NEAR(c.getDomain()[0], 0.3, 1e-14);
    expectSameShape(c, periodic, wrapped(0.0), QEL_Interval(0.3, 1.0));
    expectSameShape(c, periodic, wrapped(1.0), QEL_Interval(1.0, 1.3));

    // Onto a double knot: the seam is then only C1 and the curve needs one point less.
    QEL_NurbsCurveBase twice(periodic);
    double knot = twice.getKnotValue(6);
    ASSERT_TRUE(twice.insertKnot(knot, 2, 0.0, false));
    const QEL_NurbsCurveBase refined(twice);
    // Continuity at a knot is p minus its multiplicity, here 3 - 2 = 1. A C1 seam repeats two
    // points instead of three, so the count drops by one.
    ASSERT_TRUE(twice.shiftSeam(knot, true, 0.01, 1e-9));
    EXPECT_EQ(twice.getControlPointCount(), refined.getControlPointCount() - 1);
    EXPECT_EQ(twice.getSeamContinuity(1e-9), 1);
    expectSameShape(twice, refined, wrapped(0.0), QEL_Interval(knot, 1.0));
    expectSameShape(twice, refined, wrapped(1.0), QEL_Interval(1.0, 1.0 + knot));

    // A closed clamped curve becomes periodic with p - 1 more points.
    QEL_NurbsCurveBase closed =
        makeCurve(2, 3, {0, 0, 0, 0.25, 0.5, 0.75, 1, 1, 1}, {0, 0, 1, 0, 2, 1, 1, 2, 0, 2, -1, 1, 0, 0});
    const QEL_NurbsCurveBase closedBefore(closed);
    ASSERT_TRUE(closed.shiftSeam(1, 1e-9));
    EXPECT_EQ(closed.getControlPointCount(), closedBefore.getControlPointCount() + 2);
    EXPECT_EQ(closed.getDomain(), QEL_Interval(0.25, 1.25));
    expectSameShape(closed, closedBefore, wrapped(0.0), QEL_Interval(0.25, 1.0));
    expectSameShape(closed, closedBefore, wrapped(1.0), QEL_Interval(1.0, 1.25));

    // An open curve has no seam to move.
    QEL_NurbsCurveBase open = cubicBezier();
    EXPECT_FALSE(open.shiftSeam(1, 1e-9));
}

TEST(NurbsCurveSeam, ReduceSeamContinuity)
{
    std::mt19937_64 rng(31);
    QEL_NurbsCurveBase c = periodicCurve(rng, 3, 7, false);
    const QEL_NurbsCurveBase before(c);
    // The periodic cubic is C2 across its seam. A request for 3 would have to raise the continuity
    // and is refused, 2 is already met and changes nothing, and 0 alters the representation but
    // not the shape.
    EXPECT_FALSE(c.reduceSeamContinuity(3));
    EXPECT_TRUE(c.reduceSeamContinuity(2));
    EXPECT_TRUE(c.isEqual(before, 0.0));
    ASSERT_TRUE(c.reduceSeamContinuity(0));
    expectSameShape(before, c);
    EXPECT_LE(c.getSeamContinuity(1e-9), 0);
}

// A curve built from a dimension alone has no points or knots, and the edits tried on it must
// return false instead of reading missing data.
TEST(NurbsCurveEdits, InvalidCurvesAndBadArgumentsAreRefused)
{
    QEL_NurbsCurveBase empty(3);
    QEL_NurbsCurveBase a(3), b(3);
    double t = 0.5;
    QEL_ListOfDouble values, other;
    values.Append(0.5);
    EXPECT_FALSE(empty.insertKnot(t, 1, 0.0, false));
    EXPECT_FALSE(empty.insertKnots(values, 0.0, false));
    EXPECT_FALSE(empty.raiseKnotMultiplicity(0, 1));
    EXPECT_FALSE(empty.incrementDegree());
    EXPECT_FALSE(empty.raiseDegree(4));
    EXPECT_FALSE(empty.split(0.5, a, b, 0.0));
    EXPECT_FALSE(empty.trim(QEL_Interval(0, 1)));
    EXPECT_FALSE(empty.extend(QEL_Interval(0, 1)));
    EXPECT_FALSE(empty.append(a, false, 0.0));
    EXPECT_FALSE(empty.convertToClamped(QEL_CURVE_BOTH_ENDS));
    EXPECT_FALSE(empty.convertToBezierSpan(0));
    EXPECT_FALSE(empty.revert());
    EXPECT_FALSE(empty.reparameterize(values, values));
    EXPECT_FALSE(empty.setUnitDomains(values, &other, nullptr));
    EXPECT_FALSE(empty.shiftSeam(1, 1e-9));
    EXPECT_FALSE(empty.shiftSeam(0.5, false, 0.01, 1e-9));
    EXPECT_FALSE(empty.reduceSeamContinuity(0));
    size_t k = 0;
    // The codes tell the causes apart: a null buffer gives -2, even on an invalid curve, and an
    // invalid curve with a usable buffer gives -1.
    EXPECT_EQ(empty.computeInsertedPoints(0.5, 1, k, nullptr), -2);
    std::vector<double> buffer(64);
    EXPECT_EQ(empty.computeInsertedPoints(0.5, 1, k, buffer.data()), -1);

    // NaN arguments on a valid curve leave it unchanged.
    QEL_NurbsCurveBase c = cubicBezier();
    const QEL_NurbsCurveBase before(c);
    const double nan = std::nan("");
    QEL_NurbsCurveBase l(2), r(2);
    EXPECT_FALSE(c.split(nan, l, r, 0.0));
    EXPECT_FALSE(c.trim(QEL_Interval(nan, 0.5)));
    EXPECT_FALSE(c.extend(QEL_Interval(nan, 2.0)));
    EXPECT_FALSE(c.shiftSeam(nan, false, 0.01, 1e-9));
    QEL_ListOfDouble bad;
    bad.Append(0.2);
    bad.Append(nan);
    // One NaN refuses the whole list. The valid 0.2 before it must not be inserted either, and the
    // caller's list keeps its first value.
    EXPECT_FALSE(c.insertKnots(bad, 0.0, false));
    EXPECT_TRUE(c.isEqual(before, 0.0));
    EXPECT_EQ(bad[0], 0.2);
    QEL_NurbsCurveBase wrongDimension(3);
    EXPECT_FALSE(c.split(0.5, wrongDimension, r, 0.0));
}
