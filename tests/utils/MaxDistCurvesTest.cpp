#include "qel/utils/DistUtils.h"

#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/utils/ConstructionUtils.h"
#include "tests/utils/MaxDistFixtures.h"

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

QEL_Curve3d_ptr cubicA()
{
    return QEL_Curve3d_ptr(clamped3d(3, {QEL_3dPoint(0, 0, 0), QEL_3dPoint(1, 1, 0), QEL_3dPoint(2, -1, 0),
                                         QEL_3dPoint(3, 0, 0.5)}));
}

QEL_Curve3d_ptr cubicB()
{
    return QEL_Curve3d_ptr(clamped3d(3, {QEL_3dPoint(0, 0.1, 0), QEL_3dPoint(0.8, 0.9, 0.1), QEL_3dPoint(1.6, 0, 0),
                                         QEL_3dPoint(2.4, -0.8, 0), QEL_3dPoint(3.1, 0.1, 0.4)}));
}

QEL_3dPoint at(QEL_Curve3d_ptr const& c, double t)
{
    QEL_3dPoint p;
    c->evalPointAt(t, p);
    return p;
}

// Parallel lines h apart, also when one runs the other way or at another speed: h, with a pair
// that is h apart and normal to both.
TEST(MaxDistCurves, ParallelLinesGiveTheirDistance)
{
    struct Case {
        double h;
        QEL_3dPoint a, b;
        QEL_Interval domain;
    } const cases[] = {{0.5, QEL_3dPoint(0, 0.5, 0), QEL_3dPoint(1, 0.5, 0), QEL_Interval(0, 1)},
                       {0.25, QEL_3dPoint(1, 0, 0.25), QEL_3dPoint(0, 0, 0.25), QEL_Interval(0, 1)},
                       {2.0, QEL_3dPoint(0, 0, 2), QEL_3dPoint(1, 0, 2), QEL_Interval(-3, 7)}};
    const QEL_Curve3d_ptr base = segment3(QEL_3dPoint(0, 0, 0), QEL_3dPoint(1, 0, 0));
    for (Case const& c : cases) {
        const QEL_Curve3d_ptr other = segment3(c.a, c.b, c.domain);
        QEL_3dPoint p1, p2;
        double t1 = 0, t2 = 0;
        const double d = DU::evalMaxDist(base, other, &p1, &p2, &t1, &t2, nullptr, nullptr);
        EXPECT_NEAR(d, c.h, 1e-12);
        EXPECT_NEAR(p1.Dist(p2), d, 1e-15);
        EXPECT_NEAR((p2 - p1) * QEL_3dVector(1, 0, 0), 0.0, 1e-9);
        EXPECT_TRUE(at(base, t1).Dist(p1) < 1e-12 && at(other, t2).Dist(p2) < 1e-12);
    }
    // The same in the plane.
    const QEL_Curve2d_ptr a(segment2(QEL_2dPoint(0, 0), QEL_2dPoint(2, 0)));
    const QEL_Curve2d_ptr b(segment2(QEL_2dPoint(2, 0.3), QEL_2dPoint(0, 0.3), QEL_Interval(1, 5)));
    EXPECT_NEAR(DU::evalMaxDist(a, b, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 0.3, 1e-12);
}

// [0, 2] against [0, 1] offset by h: the overhang counts, its end against the other's end; with
// the curves swapped the same distance and the pair exchanged.
TEST(MaxDistCurves, OverhangCountsBothWays)
{
    for (double h : {0.1, 0.5, 2.0}) {
        const double expected = std::sqrt(1.0 + h * h);
        const QEL_Curve3d_ptr longer = segment3(QEL_3dPoint(0, 0, 0), QEL_3dPoint(2, 0, 0));
        const QEL_Curve3d_ptr shorter = segment3(QEL_3dPoint(0, h, 0), QEL_3dPoint(1, h, 0));
        QEL_3dPoint p1, p2, q1, q2;
        double t1 = 0, t2 = 0, s1 = 0, s2 = 0;
        EXPECT_NEAR(DU::evalMaxDist(longer, shorter, &p1, &p2, &t1, &t2, nullptr, nullptr), expected, 1e-12);
        EXPECT_NEAR(p1.Dist(QEL_3dPoint(2, 0, 0)), 0.0, 1e-12);
        EXPECT_NEAR(p2.Dist(QEL_3dPoint(1, h, 0)), 0.0, 1e-12);
        EXPECT_EQ(t1, 1.0);
        EXPECT_EQ(t2, 1.0);
        EXPECT_NEAR(DU::evalMaxDist(shorter, longer, &q1, &q2, &s1, &s2, nullptr, nullptr), expected, 1e-12);
        EXPECT_NEAR(q1.Dist(p2), 0.0, 1e-12);
        EXPECT_NEAR(q2.Dist(p1), 0.0, 1e-12);

        const QEL_Curve2d_ptr a(segment2(QEL_2dPoint(0, 0), QEL_2dPoint(2, 0)));
        const QEL_Curve2d_ptr b(segment2(QEL_2dPoint(0, h), QEL_2dPoint(1, h)));
        QEL_2dPoint r1, r2;
        EXPECT_NEAR(DU::evalMaxDist(b, a, &r1, &r2, nullptr, nullptr, nullptr, nullptr), expected, 1e-12);
        EXPECT_NEAR(r1.Dist(QEL_2dPoint(1, h)), 0.0, 1e-12);
        EXPECT_NEAR(r2.Dist(QEL_2dPoint(2, 0)), 0.0, 1e-12);
    }
}

// Two unit circles whose centres lie delta apart are delta apart at worst (the point of one
// opposite the other's centre); concentric circles of radii 1 and 1.5 are 0.5 apart everywhere.
TEST(MaxDistCurves, CirclesAgainstClosedForms)
{
    const QEL_Curve2d_ptr unit(unitCircle2d());
    for (double delta : {0.05, 0.3}) {
        QEL_NurbsCurve2d_ptr shifted;
        shifted.Create(new QEL_NurbsCurve2d());
        shifted->createArc(QEL_2dPoint(delta, 0), 1.0, 0.0, 2.0 * PI, false, 1e-9);
        QEL_2dPoint p1, p2;
        const double d = DU::evalMaxDist(unit, QEL_Curve2d_ptr(shifted), &p1, &p2, nullptr, nullptr, nullptr, nullptr);
        EXPECT_NEAR(d, delta, 1e-9);
        EXPECT_NEAR(p1.Dist(p2), d, 1e-15);
    }
    // Arcs over the same angles.
    QEL_NurbsCurve3d_ptr wide, inner;
    wide.Create(new QEL_NurbsCurve3d());
    wide->createArc(QEL_Plane(), 1.5, 0.3, 2.0, false, 1e-9);
    inner.Create(new QEL_NurbsCurve3d());
    inner->createArc(QEL_Plane(), 1.0, 0.3, 2.0, false, 1e-9);
    QEL_3dPoint p1, p2;
    const double d =
        DU::evalMaxDist(QEL_Curve3d_ptr(inner), QEL_Curve3d_ptr(wide), &p1, &p2, nullptr, nullptr, nullptr, nullptr);
    EXPECT_NEAR(d, 0.5, 1e-9);
    EXPECT_NEAR(p1.Dist(QEL_3dPoint(0, 0, 0)), 1.0, 1e-12);
    EXPECT_NEAR(p2.Dist(QEL_3dPoint(0, 0, 0)), 1.5, 1e-12);
}

// Two cubics against the brute-force Hausdorff distance of their traces; the global, sampled
// and ranged forms agree with it.
TEST(MaxDistCurves, CubicsAgainstBruteForce)
{
    const QEL_Curve3d_ptr a = cubicA(), b = cubicB();
    auto fa = [&](double t) { return at(a, t); };
    auto fb = [&](double t) { return at(b, t); };
    const double truth = std::max(bruteOneSided(fa, 0, 1, fb, 0, 1), bruteOneSided(fb, 0, 1, fa, 0, 1));
    QEL_3dPoint p1, p2;
    double t1 = 0, t2 = 0;
    const double d = DU::evalMaxDist(a, b, &p1, &p2, &t1, &t2, nullptr, nullptr);
    EXPECT_NEAR(d, truth, 1e-7);
    EXPECT_NEAR(p1.Dist(p2), d, 1e-14);
    EXPECT_NEAR(at(a, t1).Dist(p1), 0.0, 1e-12);
    EXPECT_NEAR(at(b, t2).Dist(p2), 0.0, 1e-12);
    // Swapped: the same distance.
    EXPECT_NEAR(DU::evalMaxDist(b, a, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), truth, 1e-7);
    // Pieces of both curves.
    const QEL_Interval r1(0.2, 0.6), r2(0.1, 0.7);
    const double piece = std::max(bruteOneSided(fa, 0.2, 0.6, fb, 0.1, 0.7), bruteOneSided(fb, 0.1, 0.7, fa, 0.2, 0.6));
    EXPECT_NEAR(DU::evalMaxDist(a, b, &p1, &p2, &t1, &t2, &r1, &r2), piece, 1e-7);
    EXPECT_TRUE(r1.contains(t1) && r2.contains(t2));
}

// The surface-curve pairing measures in the parameter plane, whatever the surface's shape.
TEST(MaxDistCurves, SurfaceCurveInItsParameterPlane)
{
    const QEL_Surface3d_ptr folded(foldedSurface());
    const QEL_NurbsCurve2d_ptr trace =
        bezier2({QEL_2dPoint(0.1, 0.2), QEL_2dPoint(0.4, 0.9), QEL_2dPoint(0.7, 0.1), QEL_2dPoint(0.9, 0.6)});
    const QEL_SurfaceCurve_ptr curve(on(QEL_Curve2d_ptr(trace), folded));
    ASSERT_TRUE(curve->isValid());
    QEL_2dPoint p1, p2;
    double t1 = 0, t2 = 0;
    const double same =
        DU::evalMaxDist(curve, QEL_Curve2d_ptr(trace), &p1, &p2, &t1, &t2, nullptr, nullptr);
    EXPECT_NEAR(same, 0.0, 1e-9);
    // The trace moved by h along v: h, wherever the pieces overlap; with the range cut to the
    // part that lies over the other, exactly h.
    const double h = 0.05;
    const QEL_NurbsCurve2d_ptr lifted =
        bezier2({QEL_2dPoint(0.1, 0.2 + h), QEL_2dPoint(0.4, 0.9 + h), QEL_2dPoint(0.7, 0.1 + h),
                 QEL_2dPoint(0.9, 0.6 + h)});
    auto fa = [&](double t) {
        QEL_2dPoint p;
        trace->evalPointAt(t, p);
        return p;
    };
    auto fb = [&](double t) {
        QEL_2dPoint p;
        lifted->evalPointAt(t, p);
        return p;
    };
    const double truth = std::max(bruteOneSided(fa, 0, 1, fb, 0, 1), bruteOneSided(fb, 0, 1, fa, 0, 1));
    EXPECT_NEAR(DU::evalMaxDist(curve, QEL_Curve2d_ptr(lifted), &p1, &p2, &t1, &t2, nullptr, nullptr), truth, 1e-7);
    EXPECT_LE(truth, h + 1e-12);
    EXPECT_NEAR(p1.Dist(fa(t1)), 0.0, 1e-12);
}

// The local form: a range without the start becomes the G1 range around it (the domain of a
// single-span curve) in the caller's argument; parameters stay in the ranges. From a start over
// the overlap the search stays there, at distance 1.
TEST(MaxDistCurves, LocalFormReplacesRangesAndStaysInThem)
{
    const QEL_Curve3d_ptr longer = segment3(QEL_3dPoint(0, 0, 0), QEL_3dPoint(2, 0, 0));
    const QEL_Curve3d_ptr shorter = segment3(QEL_3dPoint(0, 1, 0), QEL_3dPoint(1, 1, 0));
    QEL_Interval r1(0.7, 0.9), r2(0.0, 0.2);
    double t1 = 0, t2 = 0;
    QEL_3dPoint p1, p2;
    const double d = DU::evalMaxDist(longer, shorter, 0.3, 0.5, r1, r2, &p1, &p2, &t1, &t2);
    EXPECT_EQ(r1, QEL_Interval(0, 1));
    EXPECT_EQ(r2, QEL_Interval(0, 1));
    EXPECT_NEAR(d, 1.0, 1e-9);
    EXPECT_TRUE(r1.contains(t1) && r2.contains(t2));
    // Ranges that hold the starts are kept, and the pair stays inside them: the point of the
    // piece of the longer segment farthest from the other is its range end 0.4 (x = 0.8), whose
    // distance from the rising segment's piece is 1.8 / sqrt(5).
    const QEL_Curve3d_ptr rising = segment3(QEL_3dPoint(0, 0.5, 0), QEL_3dPoint(2, 1.5, 0));
    QEL_Interval k1(0.1, 0.4), k2(0, 0.3);
    const double held = DU::evalMaxDist(longer, rising, 0.3, 0.05, k1, k2, &p1, &p2, &t1, &t2);
    EXPECT_EQ(k1, QEL_Interval(0.1, 0.4));
    EXPECT_EQ(k2, QEL_Interval(0, 0.3));
    EXPECT_TRUE(k1.contains(t1) && k2.contains(t2));
    EXPECT_NEAR(held, p1.Dist(p2), 1e-15);
    EXPECT_NEAR(at(longer, t1).Dist(p1), 0.0, 1e-12);
    EXPECT_NEAR(at(rising, t2).Dist(p2), 0.0, 1e-12);
}

// Invalid curves, empty or unequal sample lists and starts that are not numbers fail in every
// form: the unset value, unset outputs, ranges as they were.
TEST(MaxDistCurves, FailureContract)
{
    const QEL_Curve3d_ptr good = cubicA(), none;
    QEL_NurbsCurve3d_ptr empty;
    empty.Create(new QEL_NurbsCurve3d());
    const QEL_Curve3d_ptr invalid(empty);
    QEL_ListOfDouble par;
    ListOfQEL_3dPoint pts;
    QEL_ConstructionUtils::getDiscretization(good, par, pts, nullptr, 30, 0, 0);
    const ListOfQEL_3dPoint shortList;
    auto check = [](double d, QEL_3dPoint const& p1, QEL_3dPoint const& p2, double const& t1, double const& t2) {
        EXPECT_EQ(d, QEL_UNSET);
        EXPECT_EQ(p1, QEL_3dPoint::Unset);
        EXPECT_EQ(p2, QEL_3dPoint::Unset);
        EXPECT_EQ(t1, QEL_UNSET);
        EXPECT_EQ(t2, QEL_UNSET);
    };
    for (QEL_Curve3d_ptr const& bad : {none, invalid}) {
        QEL_3dPoint p1, p2;
        double t1 = 0, t2 = 0;
        check(DU::evalMaxDist(good, bad, &p1, &p2, &t1, &t2, nullptr, nullptr), p1, p2, t1, t2);
        check(DU::evalMaxDist(bad, good, par, par, pts, pts, &p1, &p2, &t1, &t2), p1, p2, t1, t2);
        QEL_Interval r1(0, 0.5), r2(0.2, 0.3);
        check(DU::evalMaxDist(good, bad, 0.1, 0.1, r1, r2, &p1, &p2, &t1, &t2), p1, p2, t1, t2);
        EXPECT_EQ(r1, QEL_Interval(0, 0.5));
        EXPECT_EQ(r2, QEL_Interval(0.2, 0.3));
    }
    QEL_3dPoint p1, p2;
    double t1 = 0, t2 = 0;
    check(DU::evalMaxDist(good, good, par, QEL_ListOfDouble(), pts, shortList, &p1, &p2, &t1, &t2), p1, p2, t1, t2);
    check(DU::evalMaxDist(good, good, par, par, pts, shortList, &p1, &p2, &t1, &t2), p1, p2, t1, t2);
    QEL_Interval r1(0, 1), r2(0, 1);
    check(DU::evalMaxDist(good, good, NaN, 0.5, r1, r2, &p1, &p2, &t1, &t2), p1, p2, t1, t2);
    QEL_Interval wide(-HUGE_VAL, HUGE_VAL);
    check(DU::evalMaxDist(good, good, 0.5, 0.5, wide, r2, &p1, &p2, &t1, &t2), p1, p2, t1, t2);
    EXPECT_EQ(wide[1], HUGE_VAL);
    // A pair whose distance overflows is no result.
    const QEL_Curve3d_ptr far = segment3(QEL_3dPoint(1e300, 0, 0), QEL_3dPoint(1e300, 1, 0));
    QEL_Interval k1(0, 1), k2(0.25, 0.5);
    check(DU::evalMaxDist(good, far, 0.5, 0.3, k1, k2, &p1, &p2, &t1, &t2), p1, p2, t1, t2);
    EXPECT_EQ(k2, QEL_Interval(0.25, 0.5));
    // Null outputs are skipped.
    EXPECT_EQ(DU::evalMaxDist(good, none, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), QEL_UNSET);
    const QEL_SurfaceCurve_ptr noSurfaceCurve;
    EXPECT_EQ(DU::evalMaxDist(noSurfaceCurve, QEL_Curve2d_ptr(unitCircle2d()), nullptr, nullptr, nullptr, nullptr,
                              nullptr, nullptr),
              QEL_UNSET);
}

} // namespace
