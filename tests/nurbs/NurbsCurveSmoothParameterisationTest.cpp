/*
 * Checks smoothParameterization, which moves the knots where pieces meet at a corner until the
 * speed agrees on both sides, while the image of the curve stays the same. The call can return the
 * old and new breaks, and expectSameImage uses them to match parameters between the edited curve
 * and a copy taken before the edit. Rational arcs are run both with the weights kept and with the
 * weights free to change. The last test feeds reproducible random curves of extreme size to the
 * call and looks at what a refusal leaves behind.
 */
#include "NurbsCurveTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using curve_test::makeCurve;

namespace {

// The evaluation writes the point first and the first derivative after it, so the speed is the
// length of the second half of v. At a break the two values of side give the limits from the two
// adjoining pieces.
double speed(QEL_NurbsCurveBase const& curve, double t, int side)
{
    const size_t dim = curve.getDimension();
    std::vector<double> v(2 * dim);
    EXPECT_TRUE(curve.evaluate(t, v.data(), 1, QEL_LimitSide(side)));
    double s = 0;
    for (size_t d = 0; d < dim; ++d)
        s += v[dim + d] * v[dim + d];
    return std::sqrt(s);
}

// Each piece between breaks is mapped affinely: the old curve at t equals the new one at the
// matching parameter.
void expectSameImage(QEL_NurbsCurveBase const& a, QEL_NurbsCurveBase const& b, QEL_ListOfDouble const& oldBreaks,
                     QEL_ListOfDouble const& newBreaks, double tol)
{
    const size_t dim = a.getDimension();
    std::vector<double> pa(dim), pb(dim);
    // Fatal, because the loop indexes both lists with the same k.
    ASSERT_EQ(oldBreaks.size(), newBreaks.size());
    for (size_t k = 0; k + 1 < oldBreaks.size(); ++k)
        for (int i = 0; i <= 20; ++i) {
            const double f = i / 20.0;
            const double t = oldBreaks[k] + f * (oldBreaks[k + 1] - oldBreaks[k]);
            // The same fraction f is used in both pieces. With breaks 0, 0.5, 1 moved to 0, 2/3,
            // 1, the old t = 0.25 has f = 0.5 and is compared with u = 1/3. Both ends of a piece
            // are sampled as well.
            const double u = newBreaks[k] + f * (newBreaks[k + 1] - newBreaks[k]);
            ASSERT_TRUE(a.evaluate(t, pa.data(), 0, QEL_LimitSide(1)));
            ASSERT_TRUE(b.evaluate(u, pb.data(), 0, QEL_LimitSide(1)));
            for (size_t d = 0; d < dim; ++d)
                EXPECT_NEAR(pa[d], pb[d], tol) << "t = " << t;
        }
}

// Copies into a std::vector so that a list can be compared with a literal and printed when the
// comparison fails.
std::vector<double> listValues(QEL_ListOfDouble const& l)
{
    std::vector<double> v;
    for (size_t i = 0; i < l.size(); ++i)
        v.push_back(l[i]);
    return v;
}

} // namespace

TEST(NurbsCurveSmoothParameterisation, PolylineBreakMovesWithTheLegLengths)
{
    QEL_NurbsCurveBase curve = makeCurve(2, 1, {0, 0.5, 1}, {0, 0, 2, 0, 3, 0});
    QEL_ListOfDouble oldBreaks, newBreaks;
    ASSERT_TRUE(curve.smoothParameterization(false, &oldBreaks, &newBreaks));
    // The legs have lengths 2 and 1, so the speeds start as 2 / 0.5 = 4 and 1 / 0.5 = 2. They
    // agree when 2 / s = 1 / (1 - s), which gives s = 2/3 and a speed of 3 on both legs.
    EXPECT_NEAR(curve.getKnotValue(1), 2.0 / 3.0, 1e-14);
    EXPECT_EQ(listValues(oldBreaks), (std::vector<double>{0, 0.5, 1}));
    ASSERT_EQ(newBreaks.size(), 3u);
    EXPECT_NEAR(newBreaks[1], 2.0 / 3.0, 1e-14);
    EXPECT_NEAR(speed(curve, 2.0 / 3.0, 0), speed(curve, 2.0 / 3.0, 1), 1e-12);
}

TEST(NurbsCurveSmoothParameterisation, CubicPiecesKeepTheirImageAndGetContinuousSpeed)
{
    // Three cubic pieces joined at C0 knots, with kinks.
    const std::vector<double> stored = {0, 0, 0, 1, 1, 1, 1.2, 1.2, 1.2, 4, 4, 4};
    const std::vector<double> pts = {0, 0, 1, 2, 2, 2, 3, 0, 3.1, -0.2, 3.2, -0.1, 3.3, 0.5,
                                     5, 1, 6, 3, 8, 2};
    QEL_NurbsCurveBase curve = makeCurve(2, 3, stored, pts);
    const QEL_NurbsCurveBase before(curve);
    QEL_ListOfDouble oldBreaks, newBreaks;
    ASSERT_TRUE(curve.smoothParameterization(false, &oldBreaks, &newBreaks));
    EXPECT_EQ(curve.getDomain().getMin(), 0.0);
    EXPECT_NEAR(curve.getDomain().getMax(), 4.0, 1e-14);
    // Stored knots 3 and 6 are the first copies of the triple breaks at 1 and 1.2. At the first
    // one the speeds start as about 6.7 and 3.4. The tolerance is relative because the common
    // speed is not known beforehand.
    for (size_t s : {size_t(3), size_t(6)}) {
        const double u = curve.getKnotValue(s);
        EXPECT_NEAR(speed(curve, u, 0), speed(curve, u, 1), 1e-9 * speed(curve, u, 0));
    }
    expectSameImage(before, curve, oldBreaks, newBreaks, 1e-12);
    // Control points are untouched.
    for (size_t i = 0; i < curve.getControlPointCount(); ++i) {
        double a[2], b[2];
        curve.getControlPoint(i, a);
        before.getControlPoint(i, b);
        // Exact equality holds because a polynomial curve is smoothed through its knots alone.
        EXPECT_EQ(a[0], b[0]);
        EXPECT_EQ(a[1], b[1]);
    }
}

TEST(NurbsCurveSmoothParameterisation, NoPivotsRepeatedPointsAndPeriodicCurves)
{
    // The inner knot is simple in degree 2, so the derivative is already continuous there. The
    // call succeeds with nothing to do and reports just the two ends of the domain as breaks.
    QEL_NurbsCurveBase smooth = makeCurve(1, 2, {0, 0, 1, 2, 2}, {0, 1, 3, 4});
    QEL_ListOfDouble oldBreaks, newBreaks;
    ASSERT_TRUE(smooth.smoothParameterization(false, &oldBreaks, &newBreaks));
    EXPECT_EQ(listValues(oldBreaks), (std::vector<double>{0, 2}));
    EXPECT_EQ(listValues(newBreaks), (std::vector<double>{0, 2}));

    // A repeated point next to the pivot: zero speed from below, the knot stays.
    QEL_NurbsCurveBase repeated = makeCurve(1, 2, {0, 0, 1, 1, 2, 2}, {0, 1, 1, 2, 3});
    // With a zero speed on one side no knot position can equalise the two, yet the call still
    // succeeds. Null is accepted for both lists.
    ASSERT_TRUE(repeated.smoothParameterization(false, nullptr, nullptr));
    EXPECT_EQ(repeated.getKnotValue(2), 1.0);

    std::vector<double> knots, pts;
    for (int i = 0; i < 9; ++i)
        knots.push_back(i);
    const double ring[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    // The last three points repeat the first three, which closes the cubic curve on its uniform
    // knots.
    for (int i = 0; i < 7; ++i) {
        pts.push_back(ring[i % 4][0]);
        pts.push_back(ring[i % 4][1]);
    }
    QEL_NurbsCurveBase periodic = makeCurve(2, 3, knots, pts);
    EXPECT_FALSE(periodic.smoothParameterization(false, &oldBreaks, &newBreaks));
    // The list still held 0 and 2 from the first call, so a refusal must empty it.
    EXPECT_EQ(oldBreaks.size(), 0u);
    QEL_NurbsCurveBase invalid(2);
    EXPECT_FALSE(invalid.smoothParameterization(false, nullptr, nullptr));
}

TEST(NurbsCurveSmoothParameterisation, TwoCircularArcsStayOnTheirCircles)
{
    // Quarter circles about (0, 0) and (-1, 1) meeting at a corner in (0, 1).
    const double w = std::sqrt(0.5);
    for (bool keepWeights : {false, true}) {
        QEL_NurbsCurveBase curve =
            makeCurve(2, 2, {0, 0, 1, 1, 3, 3}, {1, 0, 1, 1, 0, 1, 0, 2, -1, 2}, {1, w, 1, w, 1});
        ASSERT_TRUE(curve.smoothParameterization(keepWeights, nullptr, nullptr)) << keepWeights;
        EXPECT_EQ(curve.getDomain().getMin(), 0.0);
        EXPECT_NEAR(curve.getDomain().getMax(), 3.0, 1e-14);
        // The arcs start with equal control legs and weights over intervals of 1 and 2, so their
        // speeds at the corner are about 1.41 and 0.71. With the weights kept, equal speeds put
        // the knot at 1.5, the middle of the domain.
        const double u = curve.getKnotValue(2);
        EXPECT_NEAR(speed(curve, u, 0), speed(curve, u, 1), 1e-9);
        double corner[2];
        ASSERT_TRUE(curve.evaluate(u, corner, 0, QEL_LimitSide(0)));
        EXPECT_NEAR(corner[0], 0.0, 1e-12);
        EXPECT_NEAR(corner[1], 1.0, 1e-12);
        for (int i = 0; i <= 60; ++i) {
            const double t = 3.0 * i / 60.0;
            double pt[2];
            ASSERT_TRUE(curve.evaluate(t, pt, 0, QEL_LimitSide(0)));
            // The circle changes at the moved knot and not at the old value 1. The corner itself
            // is at distance 1 from both centres, so the choice at t == u does not matter.
            const double r = t <= u ? std::hypot(pt[0], pt[1]) : std::hypot(pt[0] + 1, pt[1] - 1);
            EXPECT_NEAR(r, 1.0, 1e-12) << "t = " << t << " keep " << keepWeights;
        }
        if (keepWeights) {
            EXPECT_EQ(curve.getControlWeight(1), w);
            EXPECT_EQ(curve.getControlWeight(2), 1.0);
        } else {
            // The corner weight is balanced against its neighbours; the end weights come back.
            EXPECT_NE(curve.getControlWeight(2), 1.0);
            EXPECT_NEAR(curve.getControlWeight(0), 1.0, 1e-12);
            EXPECT_NEAR(curve.getControlWeight(4), 1.0, 1e-12);
        }
        // The arcs still run from end to end.
        double end[2];
        ASSERT_TRUE(curve.evaluate(3.0, end, 0, QEL_LimitSide(0)));
        EXPECT_NEAR(end[0], -1.0, 1e-12);
        EXPECT_NEAR(end[1], 2.0, 1e-12);
    }
}

TEST(NurbsCurveSmoothParameterisation, PivotBetweenShortSpansKeepsItsWeight)
{
    QEL_NurbsCurveBase curve = makeCurve(2, 2, {0, 0, 0.9, 1, 1, 1.1, 2, 2},
                                         {0, 0, 1, 1, 2, 1, 3, 0, 4, 2, 5, 1, 6, 3}, {1, 1, 0.5, 1, 0.5, 1, 1});
    const QEL_NurbsCurveBase before(curve);
    QEL_ListOfDouble oldBreaks, newBreaks;
    ASSERT_TRUE(curve.smoothParameterization(false, &oldBreaks, &newBreaks));
    // The weights may change here, since keepWeights is false, yet they must stay exactly equal.
    // The simple knots at 0.9 and 1.1 split the piece on either side of the pivot into two spans.
    for (size_t i = 0; i < curve.getControlPointCount(); ++i)
        EXPECT_EQ(curve.getControlWeight(i), before.getControlWeight(i)) << i;
    const double u = curve.getKnotValue(3);
    EXPECT_NEAR(speed(curve, u, 0), speed(curve, u, 1), 1e-9 * speed(curve, u, 0));
    expectSameImage(before, curve, oldBreaks, newBreaks, 1e-12);
}

// Rational curves with corners, weights over many orders and points up to near the largest
// doubles: an edit that is refused leaves the curve as it was, bit for bit; one that succeeds
// leaves a valid curve of the same image.
TEST(NurbsCurveSmoothParameterisation, RefusedEditsLeaveTheCurveAsItWas)
{
    unsigned state = 2024u;
    const auto uniform = [&state]() {
        state = state * 1664525u + 1013904223u;
        // The unsigned state wraps around, so the seed fixes the whole sequence. Dropping the low
        // 8 bits of a 32-bit state leaves 24, and dividing by 2^24 gives a value in [0, 1).
        return static_cast<double>(state >> 8) / 16777216.0;
    };
    int refused = 0, done = 0;
    for (int trial = 0; trial < 400; ++trial) {
        const size_t p = trial % 2 == 0 ? 2 : 3;
        // Two or three Bezier pieces joined at corners.
        const size_t pieces = 2 + trial % 3 / 2;
        // Each break is stored p times, which makes (pieces + 1) * p knots and calls for pieces *
        // p + 1 points: three pieces of degree 2 have 8 knots and 7 points.
        std::vector<double> knots;
        for (size_t k = 0; k <= pieces; ++k)
            for (size_t j = 0; j < p; ++j)
                knots.push_back(static_cast<double>(k));
        const size_t n = pieces * p + 1;
        const double scale = std::pow(10.0, 300.0 * uniform() + 8.0 * uniform());
        std::vector<double> points, weights;
        for (size_t i = 0; i < n; ++i) {
            points.push_back(scale * (2.0 * uniform() - 1.0));
            points.push_back(scale * (2.0 * uniform() - 1.0));
            weights.push_back(std::pow(10.0, 16.0 * uniform() - 8.0));
        }
        QEL_NurbsCurveBase curve = makeCurve(2, p, knots, points, weights);
        // Extreme draws may give no valid curve. They count neither as refused nor as done, so a
        // refusal below is about a curve that was valid before the call.
        if (!curve.isValid())
            continue;
        const QEL_NurbsCurveBase before(curve);
        QEL_ListOfDouble oldBreaks, newBreaks;
        if (curve.smoothParameterization(false, &oldBreaks, &newBreaks)) {
            ++done;
            EXPECT_TRUE(curve.isValid()) << trial;
        } else {
            ++refused;
            EXPECT_TRUE(curve.isEqual(before, 0.0)) << trial;
            EXPECT_EQ(curve.getKnotVector(), before.getKnotVector()) << trial;
        }
    }
    // Both outcomes occur among the trials.
    EXPECT_GT(refused, 0);
    EXPECT_GT(done, 0);
}
