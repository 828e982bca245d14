#include "qel/utils/DistUtils.h"

#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/utils/ConstructionUtils.h"
#include "tests/utils/DistFixtures.h"

#include <gtest/gtest.h>

#include "surfacecurves/SurfaceCurveFixtures.h"

#include <cmath>
#include <limits>

namespace {

using DU = QEL_DistUtils;
using namespace dist_test;
using surface_curve_test::bezier2;
using surface_curve_test::on;
using surface_curve_test::segment2;

const double NaN = std::numeric_limits<double>::quiet_NaN();

QEL_Curve3d_ptr segment3(QEL_3dPoint const& a, QEL_3dPoint const& b, QEL_Interval const& domain = QEL_Interval(0, 1))
{
    QEL_NurbsCurve3d_ptr c;
    c.Create(new QEL_NurbsCurve3d(a, b, domain));
    return QEL_Curve3d_ptr(c);
}

QEL_3dPoint at3(QEL_Curve3d_ptr const& c, double t)
{
    QEL_3dPoint p;
    c->evalPointAt(t, p);
    return p;
}

// The distance of two segments by the closed form of their lines (the feet inside both).
double lineDistance(QEL_3dPoint const& a0, QEL_3dPoint const& a1, QEL_3dPoint const& b0, QEL_3dPoint const& b1)
{
    const QEL_3dVector n = CrossProduct(a1 - a0, b1 - b0);
    return std::fabs((b0 - a0) * n) / n.Length();
}

// Crossing lines give 0 at the crossing, skew lines the distance of their lines, with a pair
// normal to both; every form of the pair agrees.
TEST(MinDistCurves, LinesGiveTheClosedFormDistance)
{
    struct Case {
        QEL_3dPoint a0, a1, b0, b1;
    } const cases[] = {
        {QEL_3dPoint(-1, 0, 0), QEL_3dPoint(1, 0, 0), QEL_3dPoint(0.3, -1, 0), QEL_3dPoint(0.3, 2, 0)},
        {QEL_3dPoint(-1, -1, 0), QEL_3dPoint(1, 1, 0), QEL_3dPoint(-1, 1, 1), QEL_3dPoint(1, -1, 1.5)},
        {QEL_3dPoint(0, 0, 0), QEL_3dPoint(2, 1, 0.5), QEL_3dPoint(1, -1, 2), QEL_3dPoint(0.5, 3, -1)},
    };
    for (Case const& c : cases) {
        const QEL_Curve3d_ptr a = segment3(c.a0, c.a1), b = segment3(c.b0, c.b1, QEL_Interval(2, 5));
        // Damped steps stop within the snap tolerances (1e-6): a crossing comes out that close
        // to 0, a positive distance to second order.
        const double truth = lineDistance(c.a0, c.a1, c.b0, c.b1), tol = truth > 0.0 ? 1e-10 : 1e-5;
        QEL_3dPoint p1, p2;
        double t1 = QEL_UNSET, t2 = QEL_UNSET;
        EXPECT_NEAR(DU::evalMinDist(a, b, &p1, &p2, &t1, &t2), truth, tol);
        EXPECT_NEAR(p1.Dist(p2), truth, tol);
        EXPECT_NEAR((p2 - p1) * (c.a1 - c.a0), 0.0, 1e-4);
        EXPECT_NEAR((p2 - p1) * (c.b1 - c.b0), 0.0, 1e-4);
        EXPECT_LT(p1.Dist(c.a0 + (c.a1 - c.a0) * t1), 1e-12);
        EXPECT_LT(p2.Dist(c.b0 + (c.b1 - c.b0) * ((t2 - 2) / 3)), 1e-12);
        // The local form from far starts, with ranges that hold them.
        QEL_Interval r1(0, 1), r2(2, 5);
        EXPECT_NEAR(DU::evalMinDist(a, b, 0.0, 5.0, r1, r2, nullptr, nullptr, nullptr, nullptr), truth, tol);
        EXPECT_EQ(r1, QEL_Interval(0, 1));
    }
    // Planar lines crossing: 0 at the crossing point.
    const QEL_Curve2d_ptr a(segment2(QEL_2dPoint(-1, -1), QEL_2dPoint(1, 1))),
        b(segment2(QEL_2dPoint(-1, 0.5), QEL_2dPoint(1, 0.5)));
    QEL_2dPoint p1, p2;
    EXPECT_NEAR(DU::evalMinDist(a, b, &p1, &p2, nullptr, nullptr), 0.0, 1e-5);
    EXPECT_LT(p1.Dist(QEL_2dPoint(0.5, 0.5)), 1e-5);
}

// Parallel lines (singular system, both tangents non-zero): one step moves each parameter half
// of the offset, so both feet meet over the middle and the next step does not move.
TEST(MinDistCurves, ParallelLinesSettleAfterOneStep)
{
    const QEL_Curve3d_ptr a = segment3(QEL_3dPoint(0, 0, 0), QEL_3dPoint(1, 0, 0)),
                          b = segment3(QEL_3dPoint(0, 1, 0), QEL_3dPoint(1, 1, 0));
    QEL_Interval r1(0, 1), r2(0, 1);
    QEL_3dPoint p1, p2;
    double t1 = 0, t2 = 0;
    EXPECT_DOUBLE_EQ(DU::evalMinDist(a, b, 0.2, 0.7, r1, r2, &p1, &p2, &t1, &t2), 1.0);
    EXPECT_DOUBLE_EQ(t1, 0.45);
    EXPECT_DOUBLE_EQ(t2, 0.45);
    EXPECT_DOUBLE_EQ(p1.x, p2.x);
}

// A start outside its range gives the G1 range around it (the whole domain of a line); the
// starts inside leave the ranges as they were, and the feet never leave them.
TEST(MinDistCurves, RangesHoldTheSearch)
{
    const QEL_Curve3d_ptr a = segment3(QEL_3dPoint(0, 0, 0), QEL_3dPoint(1, 0, 0)),
                          b = segment3(QEL_3dPoint(2, 1, 0), QEL_3dPoint(3, 1, 0));
    QEL_Interval r1(5, 6), r2(0.2, 0.5);
    double t1 = 0, t2 = 0;
    // The nearest pair inside the ranges: a's end 1 and b's point at 0.2.
    EXPECT_NEAR(DU::evalMinDist(a, b, 0.3, 0.3, r1, r2, nullptr, nullptr, &t1, &t2), std::sqrt(1.2 * 1.2 + 1), 1e-9);
    EXPECT_EQ(r1, QEL_Interval(0, 1));
    EXPECT_EQ(r2, QEL_Interval(0.2, 0.5));
    EXPECT_DOUBLE_EQ(t1, 1.0);
    EXPECT_DOUBLE_EQ(t2, 0.2);
}

// A curve on a folded surface against a planar curve: measured in the parameter plane, so a
// crossing of the traces gives 0 whatever the surface's shape.
TEST(MinDistCurves, SurfaceCurvesMeasureInTheParameterPlane)
{
    const QEL_SurfaceCurve_ptr sc(on(QEL_Curve2d_ptr(segment2(QEL_2dPoint(0.1, 0.1), QEL_2dPoint(0.9, 0.8))),
                                     QEL_Surface3d_ptr(foldedSurface())));
    const QEL_Curve2d_ptr crossing(segment2(QEL_2dPoint(0.1, 0.9), QEL_2dPoint(0.9, 0.1)));
    const QEL_Curve2d_ptr beside(segment2(QEL_2dPoint(0.3, 0.9), QEL_2dPoint(0.3, 2)));
    QEL_2dPoint p1, p2;
    EXPECT_NEAR(DU::evalMinDist(sc, crossing, &p1, &p2, nullptr, nullptr), 0.0, 1e-5);
    EXPECT_LT(p1.Dist(QEL_2dPoint(0.9875 / 1.875, 1.0 - 0.9875 / 1.875)), 1e-5);
    // From the segment's end (0.3, 0.9), held there, to its foot on the trace's line.
    double t1 = 0;
    EXPECT_NEAR(DU::evalMinDist(sc, beside, &p1, &p2, &t1, nullptr), 0.5 / std::sqrt(1.13), 1e-9);
    EXPECT_LT(p2.Dist(QEL_2dPoint(0.3, 0.9)), 1e-9);
    QEL_ListOfDouble dists;
    EXPECT_EQ(DU::evalMinDists(sc, crossing, dists, nullptr, nullptr, nullptr, nullptr), 1u);
}

// A line crossing a circle twice lists both crossings at 0; two curves that approach at two
// places without touching list each approach at its own minimum (against a dense reference).
TEST(MinDistCurves, ListsHoldEveryLocalMinimum)
{
    const QEL_Curve2d_ptr circle(unitCircle2d()), line(segment2(QEL_2dPoint(0.3, -2), QEL_2dPoint(0.3, 2)));
    QEL_ListOfDouble dists, t1, t2;
    ListOfQEL_2dPoint p1, p2;
    ASSERT_EQ(DU::evalMinDists(circle, line, dists, &p1, &p2, &t1, &t2), 2u);
    for (size_t k = 0; k < 2; ++k) {
        EXPECT_NEAR(dists[k], 0.0, 1e-5);
        EXPECT_NEAR(std::fabs(p1[k].y), std::sqrt(1 - 0.09), 1e-5);
        EXPECT_NEAR(p1[k].x, 0.3, 1e-5);
        EXPECT_NEAR(p1[k].Dist(QEL_2dPoint(0, 0)), 1.0, 1e-12);
    }
    EXPECT_GT(std::fabs(p1[0].y - p1[1].y), 1.0);

    // A cubic with two valleys above a line: each valley's depth above it.
    const QEL_Curve3d_ptr valleys(clamped3d(3, {QEL_3dPoint(0, 1, 0), QEL_3dPoint(0.5, -0.6, 0),
                                                QEL_3dPoint(1, 1.2, 0), QEL_3dPoint(1.5, -0.6, 0),
                                                QEL_3dPoint(2, 1, 0)}));
    const QEL_Curve3d_ptr floor = segment3(QEL_3dPoint(-1, -1, 0), QEL_3dPoint(3, -1, 0));
    QEL_ListOfDouble d3, s1;
    ListOfQEL_3dPoint q1, q2;
    ASSERT_EQ(DU::evalMinDists(valleys, floor, d3, &q1, &q2, &s1, nullptr), 2u);
    auto height = [&](double t) { return at3(valleys, t).y + 1.0; };
    const double left = bruteMinimum(height, 0.0, 0.5), right = bruteMinimum(height, 0.5, 1.0);
    EXPECT_NEAR(std::min(d3[0], d3[1]), std::min(left, right), 1e-7);
    EXPECT_NEAR(std::max(d3[0], d3[1]), std::max(left, right), 1e-7);
    EXPECT_GT(std::fabs(s1[0] - s1[1]), 0.3);
    for (size_t k = 0; k < 2; ++k)
        EXPECT_NEAR(q1[k].x, q2[k].x, 1e-6);
}

// Invalid, null or empty input gives the failure outputs and leaves ranges; lists come back
// empty also when they held entries.
TEST(MinDistCurves, BadInputGivesTheFailureOutputs)
{
    const QEL_Curve3d_ptr a = segment3(QEL_3dPoint(0, 0, 0), QEL_3dPoint(1, 0, 0)), none;
    QEL_NurbsCurve3d_ptr invalid;
    invalid.Create(new QEL_NurbsCurve3d());
    QEL_ListOfDouble par, empty;
    ListOfQEL_3dPoint pts, noPoints;
    QEL_ConstructionUtils::getDiscretization(a, par, pts, nullptr, 30, 0, 0);
    for (QEL_Curve3d_ptr const& bad : {none, QEL_Curve3d_ptr(invalid)}) {
        QEL_3dPoint p1(1, 2, 3), p2(1, 2, 3);
        double t1 = 7, t2 = 7;
        EXPECT_EQ(DU::evalMinDist(a, bad, &p1, &p2, &t1, &t2), QEL_UNSET);
        EXPECT_EQ(p1, QEL_3dPoint::Unset);
        EXPECT_EQ(t2, QEL_UNSET);
        EXPECT_EQ(DU::evalMinDist(bad, a, par, par, pts, pts, &p1, &p2, &t1, &t2), QEL_UNSET);
        QEL_Interval r1(0, 1), r2(0.2, 0.3);
        EXPECT_EQ(DU::evalMinDist(a, bad, 0.5, 0.5, r1, r2, &p1, &p2, &t1, &t2), QEL_UNSET);
        EXPECT_EQ(r2, QEL_Interval(0.2, 0.3));
        QEL_ListOfDouble dists;
        dists.Append(1.0);
        ListOfQEL_3dPoint q;
        q.Append(QEL_3dPoint(1, 1, 1));
        EXPECT_EQ(DU::evalMinDists(bad, a, dists, &q, nullptr, nullptr, nullptr), 0u);
        EXPECT_EQ(dists.size(), 0u);
        EXPECT_EQ(q.size(), 0u);
    }
    QEL_3dPoint p1;
    EXPECT_EQ(DU::evalMinDist(a, a, empty, par, noPoints, pts, &p1, nullptr, nullptr, nullptr), QEL_UNSET);
    EXPECT_EQ(DU::evalMinDist(a, a, par, par, noPoints, pts, &p1, nullptr, nullptr, nullptr), QEL_UNSET);
    QEL_ListOfDouble dists;
    EXPECT_EQ(DU::evalMinDists(a, a, empty, empty, noPoints, noPoints, dists, nullptr, nullptr, nullptr, nullptr), 0u);
    QEL_Interval r1(0, 1), r2(0, 1);
    EXPECT_EQ(DU::evalMinDist(a, a, NaN, 0.5, r1, r2, &p1, nullptr, nullptr, nullptr), QEL_UNSET);
    EXPECT_EQ(p1, QEL_3dPoint::Unset);
    const QEL_Curve2d_ptr planar(segment2(QEL_2dPoint(0, 0), QEL_2dPoint(1, 0)));
    EXPECT_EQ(DU::evalMinDist(QEL_SurfaceCurve_ptr(), planar, nullptr, nullptr, nullptr, nullptr), QEL_UNSET);
    EXPECT_EQ(DU::evalMinDist(planar, QEL_Curve2d_ptr(), nullptr, nullptr, nullptr, nullptr), QEL_UNSET);
}

} // namespace
