/*
 * Checks the curvature extrema and the curve adjacency test of QEL_DistUtils on curves whose
 * answers are known in closed form, from a dense scan or from how the curves were built. Small
 * builders make the curves, and sample() turns a curve into parallel lists of parameters and
 * points that are passed along with the curve itself. Bad input is part of the contract checked
 * here: the curvature searches answer QEL_UNSET, and the adjacency test answers false.
 */
#include "qel/curves/Ellipse3d.h"
#include "qel/math/Plane.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/utils/ConstructionUtils.h"
#include "qel/utils/DistUtils.h"
#include "utils/DistFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using namespace dist_test;

QEL_Curve3d_ptr circle(double r)
{
    QEL_NurbsCurve3d_ptr c;
    c.Create(new QEL_NurbsCurve3d());
    c->createArc(QEL_Plane(), r, 0.0, 2.0 * PI, false, 1e-9);
    return QEL_Curve3d_ptr(c);
}

QEL_Curve3d_ptr ellipse(double a, double b)
{
    QEL_Curve3d_ptr e;
    e.Create(new QEL_Ellipse3d(QEL_Plane(), a, b, 0.0, 2.0 * PI));
    return e;
}

// p[i] is the curve point at t[i], so both lists must have the same length. The failure tests
// shorten t alone to break that rule.
struct Samples {
    QEL_ListOfDouble t;
    ListOfQEL_3dPoint p;
};

Samples sample(QEL_Curve3d_ptr const& curve, size_t n)
{
    Samples s;
    QEL_ConstructionUtils::getDiscretization(curve, s.t, s.p, nullptr, n, 0, 0);
    return s;
}

TEST(CurvatureExtrema, CirclesAndEllipsesTakeTheirClosedForms)
{
    // maxAxis and minAxis name the coordinate that is known at the extremum. On a circle the
    // curvature ties everywhere, so only z = 0 (axis 2) can be asserted. For semi-axes 3 and 2 the
    // values are 3 / 2^2 = 0.75 at x = +-3 and 2 / 3^2 = 2/9 at y = +-2.
    struct Case {
        QEL_Curve3d_ptr curve;
        double max, min;
        size_t maxAxis, minAxis;
        double maxCoordinate, minCoordinate;
    } const cases[] = {
        {circle(2.0), 0.5, 0.5, 2, 2, 0.0, 0.0},
        // Semi-axes a > b: a / b^2 at (+-a, 0), b / a^2 at (0, +-b).
        {ellipse(2.0, 1.0), 2.0, 0.25, 0, 1, 2.0, 1.0},
        {ellipse(3.0, 2.0), 0.75, 2.0 / 9.0, 0, 1, 3.0, 2.0},
    };
    for (Case const& c : cases) {
        QEL_3dPoint p;
        double t = QEL_UNSET;
        EXPECT_NEAR(QEL_DistUtils::evalMaxCurvature(c.curve, &p, &t), c.max, 1e-9);
        // The absolute value accepts either end of the axis, since both carry the same curvature.
        // The position gets a looser tolerance than the value because curvature is stationary
        // there, so a small shift hardly changes it.
        EXPECT_NEAR(std::fabs(p[c.maxAxis]), c.maxCoordinate, 1e-6);
        EXPECT_NEAR(c.curve->getPointAt(t).Dist(p), 0.0, 1e-12);
        EXPECT_NEAR(QEL_DistUtils::evalMinCurvature(c.curve, &p, &t), c.min, 1e-9);
        EXPECT_NEAR(std::fabs(p[c.minAxis]), c.minCoordinate, 1e-6);
    }
}

TEST(CurvatureExtrema, AFreeformCurveReachesItsDenseScan)
{
    const QEL_Curve3d_ptr curve(clamped3d(3, {QEL_3dPoint(0, 0, 0), QEL_3dPoint(1, 2, 0), QEL_3dPoint(2, -1, 0.5),
                                              QEL_3dPoint(4, 1, 0), QEL_3dPoint(5, 0, 1)}));
    double top = 0.0, bottom = 1e300;
    for (int i = 0; i <= 20000; ++i) {
        const double k = curve->getCurvatureAt(i / 20000.0);
        top = std::max(top, k);
        bottom = std::min(bottom, k);
    }
    EXPECT_NEAR(QEL_DistUtils::evalMaxCurvature(curve, nullptr, nullptr), top, 1e-6 * top);
    // One-sided, unlike the maximum: the search may find a dip between two scan points and go
    // below the scan, but it must not stay above it.
    EXPECT_LE(QEL_DistUtils::evalMinCurvature(curve, nullptr, nullptr), bottom + 1e-6);
}

TEST(CurvatureExtrema, LinesFailuresAndRanges)
{
    const QEL_Curve3d_ptr line(clamped3d(1, {QEL_3dPoint(1, 2, 3), QEL_3dPoint(4, 2, 3)}));
    const Samples s = sample(line, 30);
    QEL_3dPoint p;
    double t = 0.5;
    EXPECT_EQ(QEL_DistUtils::evalMinCurvature(line, s.t, s.p, &p, &t), 0.0);
    // Curvature is zero all along the line, so every sample ties and the first one has to be
    // reported.
    EXPECT_EQ(p, s.p[0]);
    EXPECT_EQ(t, s.t[0]);
    EXPECT_EQ(QEL_DistUtils::evalMaxCurvature(line, &p, &t), 0.0);

    // Lists of different lengths, invalid curves, starts that are not numbers.
    Samples shortList = s;
    shortList.t.RemoveEnd();
    const QEL_Curve3d_ptr round = circle(1.0);
    // Recognisable values, so that the checks below prove that a failed call overwrites both
    // outputs with unset ones.
    p = QEL_3dPoint(7, 7, 7);
    t = 7;
    EXPECT_EQ(QEL_DistUtils::evalMaxCurvature(round, shortList.t, shortList.p, &p, &t), QEL_UNSET);
    EXPECT_EQ(p, QEL_3dPoint::Unset);
    EXPECT_EQ(t, QEL_UNSET);
    EXPECT_EQ(QEL_DistUtils::evalMinCurvature(QEL_Curve3d_ptr(), &p, &t), QEL_UNSET);
    QEL_Interval range(0.1, 0.2);
    EXPECT_EQ(QEL_DistUtils::evalMaxCurvature(round, std::nan(""), range, &p, &t), QEL_UNSET);
    EXPECT_EQ(range, QEL_Interval(0.1, 0.2));
    // A start outside the range: the caller sees the G1 range around it.
    const QEL_Curve3d_ptr e = ellipse(2.0, 1.0);
    const double mid = e->getDomain().getMid();
    // The range is both input and output. It starts as the first 0.01 of the domain, which leaves
    // mid outside, so the last check holds only if the call has replaced it.
    QEL_Interval narrow(e->getDomain().getMin(), e->getDomain().getMin() + 0.01);
    EXPECT_GT(QEL_DistUtils::evalMaxCurvature(e, mid, narrow, nullptr, nullptr), 0.0);
    EXPECT_TRUE(narrow.contains(mid));
}

// Adding lift to the z of every control point translates the whole curve by that amount without
// changing its shape. The curve leaves its start within a plane of constant z, so the gap to the
// unlifted curve there is the full lift.
QEL_NurbsCurve3d_ptr wave(double lift, bool reversed = false)
{
    std::vector<QEL_3dPoint> pts = {QEL_3dPoint(0, 0, lift), QEL_3dPoint(1, 1, lift), QEL_3dPoint(2, -1, lift),
                                    QEL_3dPoint(3, 0.5, lift + 0.5), QEL_3dPoint(4, 0, lift)};
    if (reversed)
        std::reverse(pts.begin(), pts.end());
    return clamped3d(3, pts);
}

TEST(CurveAdjacency, SamplingsOfOneCurveAndCopiesMovedAway)
{
    const double tol = 1e-3;
    const QEL_Curve3d_ptr a(wave(0.0)), b(wave(0.0));
    // Different sample counts keep the points from pairing up, so comparing sample to sample would
    // find gaps even on identical curves.
    const Samples sa = sample(a, 200), sb = sample(b, 137);
    EXPECT_TRUE(QEL_DistUtils::areAdjacent(a, b, false, tol, sa.t, sb.t, sa.p, sb.p));
    struct Case {
        double lift;
        // With tol = 1e-3, lifts of 0.0005 and 0.00095 stay within it, while 0.002 and 0.1 exceed
        // it.
        bool adjacent;
    } const cases[] = {{0.5 * tol, true}, {0.95 * tol, true}, {2.0 * tol, false}, {0.1, false}};
    for (Case const& c : cases) {
        const QEL_Curve3d_ptr moved(wave(c.lift));
        const Samples sm = sample(moved, 150);
        EXPECT_EQ(QEL_DistUtils::areAdjacent(a, moved, false, tol, sa.t, sm.t, sa.p, sm.p), c.adjacent) << c.lift;
    }
    // The same curve run backwards is adjacent with the opposite flag.
    const QEL_Curve3d_ptr back(wave(0.0, true));
    const Samples sr = sample(back, 120);
    EXPECT_TRUE(QEL_DistUtils::areAdjacent(a, back, true, tol, sa.t, sr.t, sa.p, sr.p));
}

TEST(CurveAdjacency, OverhangingEndsAreIgnoredAndBadListsRefused)
{
    // The second curve runs on beyond the first one's end and turns away by 1.
    const QEL_Curve3d_ptr a(clamped3d(1, {QEL_3dPoint(0, 0, 0), QEL_3dPoint(1, 0, 0)}));
    const QEL_Curve3d_ptr b(clamped3d(1, {QEL_3dPoint(0, 0, 0), QEL_3dPoint(1, 0, 0), QEL_3dPoint(1, 1, 0)}));
    const Samples sa = sample(a, 40), sb = sample(b, 60);
    // Samples of b on its second leg lie up to 1 from a, far beyond 1e-6, but their nearest point
    // on a is its end (1, 0, 0), so they count as overhang. The swapped call shows that the order
    // of the curves doesn't matter.
    EXPECT_TRUE(QEL_DistUtils::areAdjacent(a, b, false, 1e-6, sa.t, sb.t, sa.p, sb.p));
    EXPECT_TRUE(QEL_DistUtils::areAdjacent(b, a, false, 1e-6, sb.t, sa.t, sb.p, sa.p));

    Samples shortList = sa;
    shortList.t.RemoveEnd();
    ListOfQEL_3dPoint one;
    one.Append(sa.p[0]);
    QEL_ListOfDouble oneT;
    oneT.Append(sa.t[0]);
    EXPECT_FALSE(QEL_DistUtils::areAdjacent(a, b, false, 1e-6, shortList.t, sb.t, shortList.p, sb.p));
    EXPECT_FALSE(QEL_DistUtils::areAdjacent(a, b, false, 1e-6, shortList.t, sb.t, sa.p, sb.p));
    // The lengths agree here, but a single sample is still too few.
    EXPECT_FALSE(QEL_DistUtils::areAdjacent(a, b, false, 1e-6, oneT, sb.t, one, sb.p));
    EXPECT_FALSE(QEL_DistUtils::areAdjacent(QEL_Curve3d_ptr(), b, false, 1e-6, sa.t, sb.t, sa.p, sb.p));
    // NaN compares false with everything, so a test for a negative tolerance alone would not catch
    // it.
    EXPECT_FALSE(QEL_DistUtils::areAdjacent(a, b, false, std::nan(""), sa.t, sb.t, sa.p, sb.p));
    EXPECT_FALSE(QEL_DistUtils::areAdjacent(a, b, false, -1.0, sa.t, sb.t, sa.p, sb.p));
}

} // namespace
