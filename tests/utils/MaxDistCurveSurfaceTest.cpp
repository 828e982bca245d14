#include "qel/utils/DistUtils.h"

#include "qel/curves/Helix3d.h"
#include "qel/math/Line.h"
#include "qel/math/Plane.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/surfacecurves/CurveOnSurface3d.h"
#include "qel/utils/ConstructionUtils.h"
#include "tests/utils/MaxDistFixtures.h"

#include <gtest/gtest.h>

#include "surfacecurves/SurfaceCurveFixtures.h"

#include <cmath>
#include <limits>

namespace {

using DU = QEL_DistUtils;
using namespace dist_test;

const double NaN = std::numeric_limits<double>::quiet_NaN();

// A helix of radius 1 and pitch 1 over one turn against z = 0: highest at its end.
TEST(MaxDistPlane, ClosedForms)
{
    QEL_Helix3d_ptr helix;
    helix.Create(new QEL_Helix3d(QEL_3dPoint(1, 0, 0), QEL_Line3d(QEL_3dPoint(0, 0, 0), QEL_3dVector(0, 0, 1)),
                                 1.0 / (2.0 * PI), 0.0, 2.0 * PI));
    const QEL_Plane ground;
    QEL_3dPoint p;
    double t = 0;
    EXPECT_NEAR(DU::evalMaxDist(QEL_Curve3d_ptr(helix), ground, &p, &t), 1.0, 1e-12);
    EXPECT_NEAR(p.Dist(QEL_3dPoint(1, 0, 1)), 0.0, 1e-9);
    EXPECT_EQ(t, helix->getDomain()[1]);
    // An interior maximum found by the local search, to the snap tolerance in t.
    EXPECT_NEAR(DU::evalMaxDist(arch(), ground, &p, &t), ARCH_TOP, 1e-10);
    EXPECT_NEAR(t, ARCH_T, 1e-5);
    // A tilted plane through the arch's ends: the distance is the height times cos(tilt).
    const double tilt = 0.3;
    const QEL_Plane tilted(QEL_3dPoint(0, 0.5, 0), QEL_3dVector(1, 0, 0), QEL_3dVector(0, std::cos(tilt), std::sin(tilt)));
    ASSERT_TRUE(tilted.isValid());
    EXPECT_NEAR(DU::evalMaxDist(arch(), tilted, &p, &t), ARCH_TOP * std::cos(tilt), 1e-10);
    // A curve in the plane: 0 at the first sample.
    const QEL_Curve3d_ptr flat = segment3(QEL_3dPoint(0, 0, 0), QEL_3dPoint(1, 2, 0));
    EXPECT_EQ(DU::evalMaxDist(flat, ground, &p, &t), 0.0);
    EXPECT_EQ(t, 0.0);
    EXPECT_EQ(p, QEL_3dPoint(0, 0, 0));
    // A rising segment from a start inside: the local search ends at the range end.
    const QEL_Curve3d_ptr rising = segment3(QEL_3dPoint(0, 0, 0), QEL_3dPoint(1, 0, 2));
    QEL_Interval range(0.2, 0.6);
    EXPECT_NEAR(DU::evalMaxDist(rising, ground, 0.3, range, &p, &t), 1.2, 1e-12);
    EXPECT_EQ(t, 0.6);
    EXPECT_EQ(range, QEL_Interval(0.2, 0.6));
}

TEST(MaxDistPlane, FailureContract)
{
    QEL_Plane skew;
    skew.defineByNormal(QEL_3dPoint(0, 0, 0), QEL_3dVector(0, 0, 1));
    const QEL_Plane invalid(QEL_3dPoint(0, 0, 0), QEL_3dVector(1, 0, 0), QEL_3dVector(1, 0, 0));
    const QEL_Plane farAway(QEL_3dPoint(NaN, 0, 0), QEL_3dVector(1, 0, 0), QEL_3dVector(0, 1, 0));
    const QEL_Curve3d_ptr good = arch(), none;
    QEL_ListOfDouble par;
    ListOfQEL_3dPoint pts;
    QEL_ConstructionUtils::getDiscretization(good, par, pts, nullptr, 30, 0, 0);
    for (QEL_Plane const& plane : {invalid, farAway}) {
        QEL_3dPoint p;
        double t = 0;
        QEL_Interval range(0.1, 0.2);
        EXPECT_EQ(DU::evalMaxDist(good, plane, &p, &t), QEL_UNSET);
        EXPECT_EQ(p, QEL_3dPoint::Unset);
        EXPECT_EQ(t, QEL_UNSET);
        t = 0;
        EXPECT_EQ(DU::evalMaxDist(good, plane, par, pts, &p, &t), QEL_UNSET);
        EXPECT_EQ(t, QEL_UNSET);
        t = 0;
        EXPECT_EQ(DU::evalMaxDist(good, plane, 0.15, range, &p, &t), QEL_UNSET);
        EXPECT_EQ(t, QEL_UNSET);
        EXPECT_EQ(range, QEL_Interval(0.1, 0.2));
    }
    QEL_3dPoint p;
    double t = 0;
    EXPECT_EQ(DU::evalMaxDist(none, skew, &p, &t), QEL_UNSET);
    EXPECT_EQ(DU::evalMaxDist(good, skew, par, ListOfQEL_3dPoint(), &p, &t), QEL_UNSET);
    QEL_Interval range(0, 1);
    EXPECT_EQ(DU::evalMaxDist(good, skew, NaN, range, &p, &t), QEL_UNSET);
    EXPECT_EQ(p, QEL_3dPoint::Unset);
}

// The arch over the plane patch z = 0 (u along x on [0, 2], v along y on [0, 1]): its top. The
// local step converges linearly, so the top is found to about 1e-7; the pair is a curve point and
// its foot, never farther apart than the truth.
TEST(MaxDistCurveSurface, CurveOverAndOnThePatch)
{
    const QEL_Surface3d_ptr patch(plane());
    QEL_3dPoint p, q;
    double t = 0;
    QEL_2dPoint uv;
    const double d = DU::evalMaxDist(arch(), patch, &p, &q, &t, &uv);
    EXPECT_LE(d, ARCH_TOP + 1e-12);
    EXPECT_GE(d, ARCH_TOP - 1e-6);
    EXPECT_NEAR(t, ARCH_T, 1e-3);
    EXPECT_NEAR(q.Dist(QEL_3dPoint(p[0], 0.5, 0)), 0.0, 1e-9);
    EXPECT_NEAR(uv[0], 0.5 * p[0], 1e-9);
    EXPECT_NEAR(uv[1], 0.5, 1e-9);
    // A curve on the surface measures 0 (an exact fit is no failure).
    const QEL_Curve3d_ptr lying = segment3(QEL_3dPoint(0.2, 0.1, 0), QEL_3dPoint(1.7, 0.8, 0));
    EXPECT_NEAR(DU::evalMaxDist(lying, patch, &p, &q, &t, &uv), 0.0, 1e-12);
    EXPECT_NE(t, QEL_UNSET);
    // The same for a curve on a curved surface.
    const QEL_Surface3d_ptr folded(foldedSurface());
    const QEL_Curve3d_ptr onFolded(surface_curve_test::on(
        QEL_Curve2d_ptr(surface_curve_test::bezier2({QEL_2dPoint(0.2, 0.3), QEL_2dPoint(0.5, 0.6), QEL_2dPoint(0.8, 0.4)})),
        folded));
    EXPECT_NEAR(DU::evalMaxDist(onFolded, folded, &p, &q, &t, &uv), 0.0, 1e-7);
    // A latitude circle of radius 1.5 around the unit sphere: 0.5 everywhere.
    QEL_NurbsCurve3d_ptr ring;
    ring.Create(new QEL_NurbsCurve3d());
    ring->createArc(QEL_Plane(QEL_3dPoint(0, 0, 0.3), QEL_3dVector(1, 0, 0), QEL_3dVector(0, 1, 0)),
                    std::sqrt(1.5 * 1.5 - 0.09), 0.2, 2.5, false, 1e-9);
    EXPECT_NEAR(DU::evalMaxDist(QEL_Curve3d_ptr(ring), sphere(), &p, &q, &t, &uv), 0.5, 1e-9);
    EXPECT_NEAR(q.Dist(QEL_3dPoint(0, 0, 0)), 1.0, 1e-9);
}

// Curves beside the patch project onto its border only: each side's own distance, one-sided
// (the border's far end does not count).
TEST(MaxDistCurveSurface, BesideABorder)
{
    const QEL_Surface3d_ptr patch(plane());
    struct Case {
        QEL_3dPoint a, b;
        double expected;
        QEL_3dPoint far, foot;
        QEL_2dPoint uv;
    } const cases[] = {
        // Beyond x = 2 (u = 1), running away from it: the far end.
        {QEL_3dPoint(2.5, 0.2, 0), QEL_3dPoint(3.0, 0.4, 0), 1.0, QEL_3dPoint(3.0, 0.4, 0), QEL_3dPoint(2, 0.4, 0),
         QEL_2dPoint(1, 0.4)},
        // A short segment beside y = 0 (v = 0), above a long border.
        {QEL_3dPoint(0.8, -0.5, 0), QEL_3dPoint(1.0, -0.5, 0), 0.5, QEL_3dPoint(0.8, -0.5, 0),
         QEL_3dPoint(0.8, 0, 0), QEL_2dPoint(0.4, 0)},
        // Beyond the corner (2, 1): the corner.
        {QEL_3dPoint(2.3, 1.4, 0), QEL_3dPoint(2.6, 1.8, 0), 1.0, QEL_3dPoint(2.6, 1.8, 0), QEL_3dPoint(2, 1, 0),
         QEL_2dPoint(1, 1)},
    };
    for (Case const& c : cases) {
        QEL_3dPoint p, q;
        double t = 0;
        QEL_2dPoint uv;
        EXPECT_NEAR(DU::evalMaxDist(segment3(c.a, c.b), patch, &p, &q, &t, &uv), c.expected, 1e-9);
        EXPECT_NEAR(p.Dist(c.far), 0.0, 1e-9);
        EXPECT_NEAR(q.Dist(c.foot), 0.0, 1e-7);
        EXPECT_NEAR(uv.Dist(c.uv), 0.0, 1e-7);
    }
}

// Curves along a border, on it or just beside it: a sample at a corner touches both borders
// there, yet each sample measures to the nearer one (not to the cross border).
TEST(MaxDistCurveSurface, AlongABorderFromACorner)
{
    const QEL_Surface3d_ptr patch(plane());
    struct Case {
        QEL_3dPoint a, b;
        double expected;
    } const cases[] = {
        {QEL_3dPoint(0, 0, 0), QEL_3dPoint(2, 0, 0), 0.0},
        {QEL_3dPoint(0, -1e-3, 0), QEL_3dPoint(2, -1e-3, 0), 1e-3},
        {QEL_3dPoint(2, 0, 0), QEL_3dPoint(2, 1, 0), 0.0},
        {QEL_3dPoint(2.25, 1, 0), QEL_3dPoint(2.25, 0, 0), 0.25},
    };
    for (Case const& c : cases) {
        QEL_3dPoint p, q;
        double t = 0;
        QEL_2dPoint uv;
        const double d = DU::evalMaxDist(segment3(c.a, c.b), patch, &p, &q, &t, &uv);
        EXPECT_NEAR(d, c.expected, 1e-9) << c.a[0] << " " << c.a[1];
        EXPECT_NEAR(p.Dist(q), d, 1e-9);
        EXPECT_NEAR(patch->getPointAt(uv[0], uv[1]).Dist(q), 0.0, 1e-9);
    }
}

// The local form from a start beside the top: the top, ranges replaced when they miss the start.
TEST(MaxDistCurveSurface, LocalForm)
{
    const QEL_Surface3d_ptr patch(plane());
    QEL_Interval range(0.8, 0.9), U(0, 0.1), V(0, 1);
    QEL_3dPoint p, q;
    double t = 0;
    QEL_2dPoint uv;
    const double d = DU::evalMaxDist(arch(), patch, 0.5, QEL_2dPoint(0.5, 0.5), range, U, V, &p, &q, &t, &uv);
    EXPECT_LE(d, ARCH_TOP + 1e-12);
    EXPECT_GE(d, ARCH_TOP - 1e-5);
    EXPECT_EQ(range, QEL_Interval(0, 1));
    EXPECT_EQ(U, QEL_Interval(0, 1));
    EXPECT_EQ(V, QEL_Interval(0, 1));
    EXPECT_NEAR(t, ARCH_T, 1e-2);
    EXPECT_NEAR(p.Dist(q), d, 1e-15);
}

TEST(MaxDistCurveSurface, FailureContract)
{
    const QEL_Curve3d_ptr good = arch(), none;
    const QEL_Surface3d_ptr patch(plane()), noSurface;
    QEL_NurbsSurface3d_ptr empty;
    empty.Create(new QEL_NurbsSurface3d());
    QEL_ListOfDouble par, u, v;
    ListOfQEL_3dPoint pts;
    MatrixOfQEL_3dPoint net;
    QEL_ConstructionUtils::getDiscretization(good, par, pts, nullptr, 30, 0, 0);
    QEL_ConstructionUtils::getDiscretization(patch, u, v, net, nullptr, nullptr, 30, 30, 0, 0, 0, 0);
    auto expectFailed = [](double d, QEL_3dPoint const& p, QEL_3dPoint const& q, double const& t,
                           QEL_2dPoint const& uv) {
        EXPECT_EQ(d, QEL_UNSET);
        EXPECT_EQ(p, QEL_3dPoint::Unset);
        EXPECT_EQ(q, QEL_3dPoint::Unset);
        EXPECT_EQ(t, QEL_UNSET);
        EXPECT_EQ(uv, QEL_2dPoint::Unset);
    };
    QEL_3dPoint p, q;
    double t = 0;
    QEL_2dPoint uv;
    for (QEL_Surface3d_ptr const& bad : {noSurface, QEL_Surface3d_ptr(empty)}) {
        expectFailed(DU::evalMaxDist(good, bad, &p, &q, &t, &uv), p, q, t, uv);
        expectFailed(DU::evalMaxDist(good, bad, par, u, v, pts, net, &p, &q, &t, &uv), p, q, t, uv);
        QEL_Interval R(0, 0.5), U(0.2, 0.3), V(0, 1);
        expectFailed(DU::evalMaxDist(good, bad, 0.1, QEL_2dPoint(0.1, 0.1), R, U, V, &p, &q, &t, &uv), p, q, t, uv);
        EXPECT_EQ(R, QEL_Interval(0, 0.5));
        EXPECT_EQ(U, QEL_Interval(0.2, 0.3));
    }
    expectFailed(DU::evalMaxDist(none, patch, &p, &q, &t, &uv), p, q, t, uv);
    // A net that does not match its lists, empty lists.
    expectFailed(DU::evalMaxDist(good, patch, par, v, u, pts, MatrixOfQEL_3dPoint(2, 3), &p, &q, &t, &uv), p, q, t,
                 uv);
    expectFailed(DU::evalMaxDist(good, patch, QEL_ListOfDouble(), u, v, ListOfQEL_3dPoint(), net, &p, &q, &t, &uv), p,
                 q, t, uv);
    QEL_Interval R(0, 1), U(0, 1), V(0, 1);
    expectFailed(DU::evalMaxDist(good, patch, 0.5, QEL_2dPoint(NaN, 0.5), R, U, V, &p, &q, &t, &uv), p, q, t, uv);
}

} // namespace
