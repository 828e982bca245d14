#include "qel/utils/DistUtils.h"

#include "qel/geometry/Geometry3d.h"
#include "qel/math/Plane.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/topology/MultiFace.h"
#include "qel/utils/ConstructionUtils.h"
#include "tests/utils/MaxDistFixtures.h"

#include <gtest/gtest.h>

#include "topology/FaceFixtures.h"

#include <cmath>
#include <limits>

namespace {

using DU = QEL_DistUtils;
using namespace dist_test;

const double NaN = std::numeric_limits<double>::quiet_NaN();

double archHeight(double t) { return t - t * t * t; }

// The plane z = 0 over the unit square, u along x and v along y.
QEL_Surface3d_ptr unitPlane(double z = 0.0, double x0 = 0.0, double x1 = 1.0)
{
    QEL_Surface3d_ptr s;
    s.Create(new QEL_NurbsSurface3d(QEL_3dPoint(x0, x0, z), QEL_3dPoint(x1, x0, z), QEL_3dPoint(x1, x1, z),
                                    QEL_3dPoint(x0, x1, z), QEL_Interval(0, 1), QEL_Interval(0, 1)));
    return s;
}

// z = 16 a u (1 - u) v (1 - v) over the unit square (x = u, y = v): highest, a, at the centre.
QEL_Surface3d_ptr bump(double a)
{
    QEL_NurbsSurface3d_ptr s;
    s.Create(new QEL_NurbsSurface3d(QEL_KnotVector(2, 3, QEL_Interval(0, 1), true),
                                    QEL_KnotVector(2, 3, QEL_Interval(0, 1), true), false));
    for (size_t i = 0; i < 3; ++i)
        for (size_t j = 0; j < 3; ++j)
            s->setControlPoint(i, j, QEL_3dPoint(0.5 * i, 0.5 * j, i == 1 && j == 1 ? 4.0 * a : 0.0));
    return QEL_Surface3d_ptr(s);
}
double bumpHeight(double a, double u, double v) { return 16.0 * a * u * (1 - u) * v * (1 - v); }

QEL_Geometry3d_ptr geo(QEL_Surface3d_ptr const& s) { return QEL_Geometry3d_ptr(s); }

// The face of the surface inside the square [x0, x1] x [y0, y1] of its parameter plane.
QEL_Geometry3d_ptr trimmed(QEL_Surface3d_ptr const& s, double x0, double y0, double x1, double y1)
{
    QEL_Face_ptr f = qel_test::face(s);
    EXPECT_TRUE(f->setOuterLoop(qel_test::square(x0, y0, x1, y1), false));
    return QEL_Geometry3d_ptr(f);
}

TEST(MaxDistAsymCurves, ClosedForms)
{
    const QEL_Curve3d_ptr c = arch();
    QEL_Interval r1(0, 1), r2(0, 1);
    QEL_3dPoint p1, p2;
    double t1 = 0, t2 = 0;
    // Two identical curves: the foot is the point itself and nothing moves.
    EXPECT_EQ(DU::evalMaxDistAsym(c, c, 0.3, 0.3, r1, r2, &p1, &p2, &t1, &t2), 0.0);
    EXPECT_EQ(t1, 0.3);
    EXPECT_EQ(p1, c->getPointAt(0.3));

    // A short segment at height h above a long one: h from the short one, the overhang from
    // the long one.
    const double h = 0.5;
    const QEL_Curve3d_ptr shortOne = segment3(QEL_3dPoint(2, 0, h), QEL_3dPoint(3, 0, h));
    const QEL_Curve3d_ptr longOne = segment3(QEL_3dPoint(0, 0, 0), QEL_3dPoint(10, 0, 0));
    r1 = r2 = QEL_Interval(0, 1);
    EXPECT_NEAR(DU::evalMaxDistAsym(shortOne, longOne, 0.4, 0.1, r1, r2, &p1, &p2, &t1, &t2), h, 1e-12);
    EXPECT_NEAR(p2.Dist(QEL_3dPoint(p1[0], 0, 0)), 0.0, 1e-12);
    // From the long one the step towards its end finds the foot at the short one's end, and the
    // end correction brings the point back above it, nearer: the start stands.
    r1 = r2 = QEL_Interval(0, 1);
    EXPECT_NEAR(DU::evalMaxDistAsym(longOne, shortOne, 0.8, 0.5, r1, r2, &p1, &p2, &t1, &t2),
                std::sqrt(25.0 + h * h), 1e-12);
    EXPECT_EQ(t1, 0.8);
    EXPECT_EQ(t2, 1.0);

    // z = 1 + x / 2 over the segment [0, 1] of the x axis: once the foot reaches the segment's end
    // the point is moved back above it, where the connecting vector is normal to the segment.
    const QEL_Curve3d_ptr rising = segment3(QEL_3dPoint(0, 0, 1), QEL_3dPoint(2, 0, 2));
    const QEL_Curve3d_ptr base = segment3(QEL_3dPoint(0, 0, 0), QEL_3dPoint(1, 0, 0));
    r1 = r2 = QEL_Interval(0, 1);
    EXPECT_NEAR(DU::evalMaxDistAsym(rising, base, 0.1, 0.2, r1, r2, &p1, &p2, &t1, &t2), 1.5, 1e-12);
    EXPECT_NEAR(t1, 0.5, 1e-12);
    EXPECT_EQ(t2, 1.0);
    EXPECT_NEAR((p1 - p2) * QEL_3dVector(1, 0, 0), 0.0, 1e-12);
}

TEST(MaxDistAsymCurves, RangesAndFailures)
{
    // A kinked polygon: the G1 range of t = 0.2 is its first leg.
    const QEL_Curve3d_ptr kinked(clamped3d(1, {QEL_3dPoint(0, 0, 1), QEL_3dPoint(1, 0, 1), QEL_3dPoint(2, 1, 1)}));
    const QEL_Curve3d_ptr base = segment3(QEL_3dPoint(0, 0, 0), QEL_3dPoint(3, 0, 0));
    QEL_Interval r1(0.6, 0.9), r2(0, 1);
    QEL_3dPoint p1, p2;
    double t1 = 0, t2 = 0;
    EXPECT_NEAR(DU::evalMaxDistAsym(kinked, base, 0.2, 0.1, r1, r2, &p1, &p2, &t1, &t2), 1.0, 1e-12);
    EXPECT_EQ(r1, QEL_Interval(0, 0.5));
    EXPECT_EQ(r2, QEL_Interval(0, 1));

    QEL_NurbsCurve3d_ptr empty;
    empty.Create(new QEL_NurbsCurve3d());
    struct Case {
        QEL_Curve3d_ptr c1, c2;
        double s1, s2;
    };
    for (Case const& c : {Case{QEL_Curve3d_ptr(), base, 0.5, 0.5}, Case{kinked, QEL_Curve3d_ptr(empty), 0.5, 0.5},
                          Case{kinked, base, NaN, 0.5}, Case{kinked, base, 0.5, QEL_UNSET}}) {
        QEL_Interval a(0.1, 0.2), b(0.3, 0.4);
        EXPECT_EQ(DU::evalMaxDistAsym(c.c1, c.c2, c.s1, c.s2, a, b, &p1, &p2, &t1, &t2), QEL_UNSET);
        EXPECT_EQ(p1, QEL_3dPoint::Unset);
        EXPECT_EQ(p2, QEL_3dPoint::Unset);
        EXPECT_EQ(t1, QEL_UNSET);
        EXPECT_EQ(t2, QEL_UNSET);
        EXPECT_EQ(a, QEL_Interval(0.1, 0.2));
        EXPECT_EQ(b, QEL_Interval(0.3, 0.4));
    }
    // Null outputs are skipped.
    r1 = r2 = QEL_Interval(0, 1);
    EXPECT_NEAR(DU::evalMaxDistAsym(base, base, 0.5, 0.5, r1, r2, nullptr, nullptr, nullptr, nullptr), 0.0, 1e-12);
}

TEST(MaxDistAsymCurveSurface, ClosedForms)
{
    QEL_3dPoint p, q;
    double t = 0;
    QEL_2dPoint uv;
    // A line at height h above a plane patch.
    {
        QEL_Interval R(0, 1), U(0, 1), V(0, 1);
        EXPECT_NEAR(DU::evalMaxDistAsym(segment3(QEL_3dPoint(0.2, 0.5, 0.3), QEL_3dPoint(0.8, 0.4, 0.3)),
                                        geo(unitPlane()), 0.5, QEL_2dPoint(0.5, 0.5), R, U, V, &p, &q, &t, &uv),
                    0.3, 1e-12);
        EXPECT_NEAR(q.Dist(QEL_3dPoint(p[0], p[1], 0)), 0.0, 1e-12);
    }
    // A circle of radius 0.5 inside the concentric unit sphere.
    {
        QEL_NurbsCurve3d_ptr circle;
        circle.Create(new QEL_NurbsCurve3d());
        circle->createArc(QEL_Plane(), 0.5, 0.0, 2.0 * dist_test::PI, false, 1e-9);
        QEL_Interval R = circle->getDomain(), U(0, 2 * dist_test::PI), V(-1.5, 1.5);
        const double d = DU::evalMaxDistAsym(QEL_Curve3d_ptr(circle), geo(dist_test::sphere()), 0.5 * (R[0] + R[1]),
                                             QEL_2dPoint(3.0, 0.1), R, U, V, &p, &q, &t, &uv);
        EXPECT_NEAR(d, 0.5, 1e-9);
        EXPECT_NEAR(q.Dist(p * 2.0), 0.0, 1e-6);
    }
    // The arch over z = 0: its top, found from a start on its flank.
    {
        QEL_Interval R(0, 1), U(0, 1), V(0, 1);
        QEL_Surface3d_ptr wide;
        wide.Create(new QEL_NurbsSurface3d(QEL_3dPoint(0, 0, 0), QEL_3dPoint(2, 0, 0), QEL_3dPoint(2, 1, 0),
                                           QEL_3dPoint(0, 1, 0), QEL_Interval(0, 1), QEL_Interval(0, 1)));
        EXPECT_NEAR(DU::evalMaxDistAsym(arch(), geo(wide), 0.4, QEL_2dPoint(0.4, 0.5), R, U, V, &p, &q, &t, &uv),
                    ARCH_TOP, 1e-10);
        EXPECT_NEAR(t, ARCH_T, 1e-5);
    }
}

// The arch rises over the plane z = 0 of [0, 2] x [0, 1] until x = 1.15; the object ends at
// x = 1, as a face (0), a face set (1) or a bare surface (2). The first step from the flank
// overshoots that border; the wall standing there is met by the arch at t = 0.5, and the search
// ends there.
class MaxDistAsymRibbon : public ::testing::TestWithParam<int> {
};

TEST_P(MaxDistAsymRibbon, BorderFootEndsOnTheRibbon)
{
    QEL_Surface3d_ptr wide;
    wide.Create(new QEL_NurbsSurface3d(QEL_3dPoint(0, 0, 0), QEL_3dPoint(2, 0, 0), QEL_3dPoint(2, 1, 0),
                                       QEL_3dPoint(0, 1, 0), QEL_Interval(0, 1), QEL_Interval(0, 1)));
    QEL_Geometry3d_ptr object = trimmed(wide, 0, 0, 0.5, 1);
    if (GetParam() == 1) {
        QEL_MultiFace_ptr set;
        set.Create(new QEL_MultiFace(*QEL_Face_ptr(object), true));
        object = QEL_Geometry3d_ptr(set);
    } else if (GetParam() == 2) {
        QEL_Surface3d_ptr half;
        half.Create(new QEL_NurbsSurface3d(QEL_3dPoint(0, 0, 0), QEL_3dPoint(1, 0, 0), QEL_3dPoint(1, 1, 0),
                                           QEL_3dPoint(0, 1, 0), QEL_Interval(0, 1), QEL_Interval(0, 1)));
        object = geo(half);
    }
    QEL_Interval R(0, 1), U(0, 1), V(0, 1);
    QEL_3dPoint p, q;
    double t = 0;
    QEL_2dPoint uv;
    const double d = DU::evalMaxDistAsym(arch(), object, 0.45, QEL_2dPoint(0.45, 0.5), R, U, V, &p, &q, &t, &uv);
    EXPECT_NEAR(d, archHeight(0.5), 1e-7);
    EXPECT_NEAR(t, 0.5, 1e-7);
    EXPECT_NEAR(q.Dist(QEL_3dPoint(1, 0.5, 0)), 0.0, 1e-7);
}

INSTANTIATE_TEST_SUITE_P(FaceSetSurface, MaxDistAsymRibbon, ::testing::Values(0, 1, 2));

// The same face, the arch searched over [0.52, 0.7] only, from beyond the border: the wall's
// crossing at t = 0.5 lies outside the range, so the first step stands, its foot on the loop.
TEST(MaxDistAsymCurveSurface, RibbonCrossingsOutsideTheCurveRangeAreIgnored)
{
    QEL_Surface3d_ptr wide;
    wide.Create(new QEL_NurbsSurface3d(QEL_3dPoint(0, 0, 0), QEL_3dPoint(2, 0, 0), QEL_3dPoint(2, 1, 0),
                                       QEL_3dPoint(0, 1, 0), QEL_Interval(0, 1), QEL_Interval(0, 1)));
    QEL_Interval R(0.52, 0.7), U(0, 1), V(0, 1);
    QEL_3dPoint p, q;
    double t = 0;
    QEL_2dPoint uv;
    const QEL_Geometry3d_ptr face = trimmed(wide, 0, 0, 0.5, 1);
    const double d = DU::evalMaxDistAsym(arch(), face, 0.55, QEL_2dPoint(0.55, 0.5), R, U, V, &p, &q, &t, &uv);
    EXPECT_GT(t, 0.55);
    EXPECT_LE(t, 0.7);
    EXPECT_NEAR(q.Dist(QEL_3dPoint(1, 0.5, 0)), 0.0, 1e-9);
    EXPECT_NEAR(d, arch()->getPointAt(t).Dist(QEL_3dPoint(1, 0.5, 0)), 1e-9);
    // Farther than the start's distance to the bare plane under it.
    EXPECT_GT(d, archHeight(0.55));
}

TEST(MaxDistAsymCurveSurface, RangesAndFailures)
{
    const QEL_Curve3d_ptr line = segment3(QEL_3dPoint(0.2, 0.5, 0.3), QEL_3dPoint(0.8, 0.5, 0.3));
    // A start outside the ranges: the curve's and the surface's G1 ranges (their domains).
    {
        QEL_Interval R(0.6, 0.7), U(0.8, 0.9), V(0.8, 0.9);
        QEL_3dPoint p, q;
        double t = 0;
        QEL_2dPoint uv;
        EXPECT_NEAR(DU::evalMaxDistAsym(line, geo(unitPlane()), 0.5, QEL_2dPoint(0.5, 0.5), R, U, V, &p, &q, &t, &uv),
                    0.3, 1e-12);
        EXPECT_EQ(R, QEL_Interval(0, 1));
        EXPECT_EQ(U, QEL_Interval(0, 1));
        EXPECT_EQ(V, QEL_Interval(0, 1));
    }
    QEL_Surface3d_ptr invalid;
    invalid.Create(new QEL_NurbsSurface3d());
    struct Case {
        QEL_Curve3d_ptr curve;
        QEL_Geometry3d_ptr object;
        double t;
        QEL_2dPoint uv;
    };
    const QEL_2dPoint mid(0.5, 0.5);
    for (Case const& c : {Case{QEL_Curve3d_ptr(), geo(unitPlane()), 0.5, mid},
                          Case{line, QEL_Geometry3d_ptr(line), 0.5, mid}, Case{line, geo(invalid), 0.5, mid},
                          Case{line, QEL_Geometry3d_ptr(), 0.5, mid}, Case{line, geo(unitPlane()), NaN, mid},
                          Case{line, geo(unitPlane()), 0.5, QEL_2dPoint(0.5, NaN)}}) {
        QEL_Interval R(0.1, 0.2), U(0.3, 0.4), V(0.5, 0.6);
        QEL_3dPoint p, q;
        double t = 0;
        QEL_2dPoint uv;
        EXPECT_EQ(DU::evalMaxDistAsym(c.curve, c.object, c.t, c.uv, R, U, V, &p, &q, &t, &uv), QEL_UNSET);
        EXPECT_EQ(p, QEL_3dPoint::Unset);
        EXPECT_EQ(q, QEL_3dPoint::Unset);
        EXPECT_EQ(t, QEL_UNSET);
        EXPECT_EQ(uv, QEL_2dPoint::Unset);
        EXPECT_EQ(R, QEL_Interval(0.1, 0.2));
        EXPECT_EQ(U, QEL_Interval(0.3, 0.4));
        EXPECT_EQ(V, QEL_Interval(0.5, 0.6));
    }
}

TEST(MaxDistAsymSurfaces, ClosedForms)
{
    QEL_3dPoint p1, p2;
    QEL_2dPoint uv1, uv2;
    const double h = 0.25;
    // A small patch at height h over a larger plane, and the plane under it: h both ways, as
    // the plane's samples beyond the patch find their feet on its border.
    const QEL_Geometry3d_ptr small = geo(unitPlane(h, 0.4, 0.6)), large = geo(unitPlane());
    EXPECT_NEAR(DU::evalMaxDistAsym(small, large, &p1, &p2, &uv1, &uv2), h, 1e-12);
    EXPECT_NEAR(p2.Dist(QEL_3dPoint(p1[0], p1[1], 0)), 0.0, 1e-12);
    EXPECT_NEAR(DU::evalMaxDistAsym(large, small, &p1, &p2, &uv1, &uv2), h, 1e-12);
    // A bump over its base plane: its top; from the plane to the bump the feet lie on the
    // bump's slopes, and the farthest one is on its border (distance 0 on the plane) so not
    // counted; the largest counted one is no farther than the top.
    const double a = 0.2;
    EXPECT_NEAR(DU::evalMaxDistAsym(geo(bump(a)), large, &p1, &p2, &uv1, &uv2), a, 1e-10);
    EXPECT_NEAR(uv1.Dist(QEL_2dPoint(0.5, 0.5)), 0.0, 1e-5);
    // Only the trimmed part of the bump, u <= 0.3, counts: its farthest point is on that loop.
    EXPECT_NEAR(DU::evalMaxDistAsym(trimmed(bump(a), 0, 0, 0.3, 1), large, &p1, &p2, &uv1, &uv2),
                bumpHeight(a, 0.3, 0.5), 1e-6);
    EXPECT_NEAR(uv1[0], 0.3, 1e-5);
}

TEST(MaxDistAsymSurfaces, FeetOnTheSecondObjectRespectItsTrims)
{
    // The bump over a face of its base plane that leaves out the middle: the samples above the
    // hole find their feet outside the face, so the top is no candidate.
    QEL_Face_ptr ring = qel_test::face(unitPlane());
    ASSERT_TRUE(ring->setOuterLoop(qel_test::square(0, 0, 1, 1), false));
    ASSERT_TRUE(ring->addLoop(qel_test::hole(0.2, 0.2, 0.8, 0.8)));
    QEL_3dPoint p1, p2;
    QEL_2dPoint uv1, uv2;
    const double a = 0.2;
    const double d = DU::evalMaxDistAsym(geo(bump(a)), QEL_Geometry3d_ptr(ring), &p1, &p2, &uv1, &uv2);
    ASSERT_NE(d, QEL_UNSET);
    EXPECT_LT(d, a - 1e-3);
    EXPECT_NEAR(d, p1.Dist(p2), 1e-12);
    // The foot lies on the ring, the hole's loop included.
    const bool inHole = p2[0] > 0.2 + 1e-9 && p2[0] < 0.8 - 1e-9 && p2[1] > 0.2 + 1e-9 && p2[1] < 0.8 - 1e-9;
    EXPECT_FALSE(inHole) << p2[0] << " " << p2[1];
}

TEST(MaxDistAsymSurfaces, LocalRangesAndFailures)
{
    const QEL_Geometry3d_ptr b = geo(bump(0.2)), large = geo(unitPlane());
    {
        QEL_Interval U1(0.8, 0.9), V1(0, 1), U2(0, 1), V2(0, 1);
        QEL_3dPoint p1, p2;
        QEL_2dPoint uv1, uv2;
        EXPECT_NEAR(DU::evalMaxDistAsym(b, large, QEL_2dPoint(0.4, 0.45), QEL_2dPoint(0.4, 0.45), U1, V1, U2, V2,
                                        &p1, &p2, &uv1, &uv2),
                    0.2, 1e-10);
        EXPECT_EQ(U1, QEL_Interval(0, 1));
    }
    QEL_Surface3d_ptr invalid;
    invalid.Create(new QEL_NurbsSurface3d());
    const QEL_Geometry3d_ptr curve(segment3(QEL_3dPoint(0, 0, 0), QEL_3dPoint(1, 0, 0)));
    struct Case {
        QEL_Geometry3d_ptr g1, g2;
        QEL_2dPoint s1;
    };
    const QEL_2dPoint mid(0.5, 0.5);
    for (Case const& c : {Case{curve, large, mid}, Case{b, curve, mid}, Case{geo(invalid), large, mid},
                          Case{b, QEL_Geometry3d_ptr(), mid}, Case{b, large, QEL_2dPoint(NaN, 0.5)}}) {
        QEL_Interval U1(0.1, 0.2), V1(0.1, 0.2), U2(0.3, 0.4), V2(0.3, 0.4);
        QEL_3dPoint p1, p2;
        QEL_2dPoint uv1, uv2;
        EXPECT_EQ(DU::evalMaxDistAsym(c.g1, c.g2, c.s1, mid, U1, V1, U2, V2, &p1, &p2, &uv1, &uv2), QEL_UNSET);
        EXPECT_EQ(p1, QEL_3dPoint::Unset);
        EXPECT_EQ(p2, QEL_3dPoint::Unset);
        EXPECT_EQ(uv1, QEL_2dPoint::Unset);
        EXPECT_EQ(uv2, QEL_2dPoint::Unset);
        EXPECT_EQ(U1, QEL_Interval(0.1, 0.2));
        EXPECT_EQ(V2, QEL_Interval(0.3, 0.4));
        if (c.s1 == mid) {
            EXPECT_EQ(DU::evalMaxDistAsym(c.g1, c.g2, &p1, &p2, &uv1, &uv2), QEL_UNSET);
        }
    }
    // Sampled form: nets that do not match their lists, and a first object on the second one
    // (every foot lies on the surface itself, so no sample is accepted).
    QEL_ListOfDouble u, v;
    MatrixOfQEL_3dPoint net;
    QEL_ConstructionUtils::getDiscretization(QEL_Surface3d_ptr(large), u, v, net, nullptr, nullptr, 5, 5, 0, 0, 0, 0);
    QEL_ListOfDouble shortU = u;
    shortU.RemoveEnd();
    QEL_3dPoint p1, p2;
    QEL_2dPoint uv1, uv2;
    EXPECT_EQ(DU::evalMaxDistAsym(large, large, shortU, v, u, v, net, net, &p1, &p2, &uv1, &uv2), QEL_UNSET);
    EXPECT_EQ(DU::evalMaxDistAsym(large, large, u, v, u, v, net, net, &p1, &p2, &uv1, &uv2), QEL_UNSET);
    EXPECT_EQ(uv1, QEL_2dPoint::Unset);
}

} // namespace
