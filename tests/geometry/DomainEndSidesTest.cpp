#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "qel/geometry/Curve2dPoint.h"
#include "qel/geometry/Curve3dPoint.h"
#include "qel/geometry/Surface3dPoint.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/nurbs/NurbsSurface3d.h"

// At a domain end only one side can be approached: a limit side pointing out of the domain is
// taken as the side inside it, in the limit normals of surfaces and the limit tangents of
// curves. Inside the domain the sides stay as given.

namespace {

const QEL_LimitSide kSides[] = {QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_ABOVE};

QEL_ListOfDouble doubles(std::vector<double> const& values)
{
    QEL_ListOfDouble list;
    for (double x : values)
        list.Append(x);
    return list;
}

// The rational biquadratic sphere of radius 2 about the origin: u around the z axis on nine
// control points, v from the south pole (v = 0) to the north pole (v = 1) on five.
QEL_NurbsSurface3d sphere()
{
    const double s = std::sqrt(0.5);
    const double cx[9] = {1, 1, 0, -1, -1, -1, 0, 1, 1};
    const double cy[9] = {0, 1, 1, 1, 0, -1, -1, -1, 0};
    const double wu[9] = {1, s, 1, s, 1, s, 1, s, 1};
    const double r[5] = {0, 2, 2, 2, 0};
    const double z[5] = {-2, -2, 0, 2, 2};
    const double wv[5] = {1, s, 1, s, 1};
    MatrixOfQEL_3dPoint net(9, 5);
    QEL_MatrixOfDouble weights(9, 5);
    for (size_t i = 0; i < 9; ++i)
        for (size_t j = 0; j < 5; ++j) {
            net(i, j) = QEL_3dPoint(cx[i] * r[j], cy[i] * r[j], z[j]);
            weights(i, j) = wu[i] * wv[j];
        }
    // The knots 0 0 0 .25 .25 .5 .5 .75 .75 1 1 1 and 0 0 0 .5 .5 1 1 1, stored without the
    // outermost ones.
    const QEL_KnotVector ku(2, doubles({0, 0, .25, .25, .5, .5, .75, .75, 1, 1}));
    const QEL_KnotVector kv(2, doubles({0, 0, .5, .5, 1, 1}));
    return QEL_NurbsSurface3d(ku, kv, &net, &weights);
}

void expectUnitNear(QEL_3dVector const& n, QEL_3dVector const& truth, double tol)
{
    ASSERT_FALSE(n == QEL_3dVector::Unset);
    EXPECT_NEAR(n.X(), truth.X(), tol);
    EXPECT_NEAR(n.Y(), truth.Y(), tol);
    EXPECT_NEAR(n.Z(), truth.Z(), tol);
}

// The normal of the evaluated point from its own first derivatives, as the regular road forms it.
QEL_3dVector crossNormal(QEL_Surface3d const& s, double u, double v, QEL_LimitSide su, QEL_LimitSide sv)
{
    QEL_3dPoint p;
    QEL_3dVector du, dv;
    EXPECT_TRUE(s.evalDeriv1At(u, v, p, du, dv, su, sv));
    const QEL_3dVector n = CrossProduct(du, dv);
    const double length = std::sqrt(n * n);
    return QEL_3dVector(n.X() / length, n.Y() / length, n.Z() / length);
}

} // namespace

// The outward normal of the sphere is its evaluated point over the radius, at the poles too,
// whichever sides are passed: on the poles, at parameters that snap onto them, and on the seam.
TEST(DomainEndSides, SpherePoleNormalsPointOutwardFromEitherSide)
{
    const QEL_NurbsSurface3d s = sphere();
    ASSERT_TRUE(s.isValid());
    for (double u : {0.0, 0.3, 0.77, 1.0}) {
        for (double v : {0.0, 1e-9, 1e-7, 1 - 1e-7, 1.0}) {
            const QEL_3dPoint p = s.getPointAt(u, v);
            ASSERT_NEAR(p.Dist(QEL_3dPoint(0, 0, 0)), 2.0, 1e-12);
            const QEL_3dVector outward(p.X() / 2, p.Y() / 2, p.Z() / 2);
            for (QEL_LimitSide su : kSides) {
                for (QEL_LimitSide sv : kSides) {
                    SCOPED_TRACE(::testing::Message() << "u " << u << " v " << v << " sides " << su << sv);
                    expectUnitNear(s.getNormalAt(u, v, su, sv), outward, 1e-9);
                    for (size_t depth : {2u, 4u}) {
                        QEL_Surface3dPoint record;
                        ASSERT_TRUE(s.evalSurfacePointAt(u, v, record, depth, su, sv));
                        expectUnitNear(record.getNormal(), outward, 1e-9);
                    }
                }
            }
        }
    }
    // The defaults, as a new user calls them.
    expectUnitNear(s.getNormalAt(0.3, 0), QEL_3dVector(0, 0, -1), 1e-12);
    expectUnitNear(s.getNormalAt(0.3, 1), QEL_3dVector(0, 0, 1), 1e-12);
    expectUnitNear(s.getSurfacePointAt(0.3, 0, 2).getNormal(), QEL_3dVector(0, 0, -1), 1e-12);
}

// Away from the poles the cross product decides, with or without the sides, on knots and on
// the domain ends in u: the normals are those of the regular road, bit for bit.
TEST(DomainEndSides, RegularNormalsStayBitForBit)
{
    const QEL_NurbsSurface3d s = sphere();
    for (double u : {0.0, 0.1, 0.25, 0.5, 0.77, 1.0}) {
        for (double v : {0.001, 0.2, 0.5, 0.75, 0.999}) {
            for (QEL_LimitSide su : kSides) {
                for (QEL_LimitSide sv : kSides) {
                    SCOPED_TRACE(::testing::Message() << "u " << u << " v " << v << " sides " << su << sv);
                    const QEL_3dVector n = s.getNormalAt(u, v, su, sv);
                    EXPECT_TRUE(n == crossNormal(s, u, v, su, sv));
                    QEL_Surface3dPoint record;
                    ASSERT_TRUE(s.evalSurfacePointAt(u, v, record, 2, su, sv));
                    expectUnitNear(record.getNormal(), n, 1e-15);
                }
            }
        }
    }
}

// Bilinear patches over the unit square in the plane z = 0 whose edge v = 0 (or v = 1)
// collapses to the apex A: S = v ((1 - u) B + u C) has the normal (0, 0, -1) wherever v > 0,
// and S = (1 - v) ((1 - u) B + u C) the normal (0, 0, 1) wherever v < 1. On the collapsed edge
// the limit normal is the same from either side.
TEST(DomainEndSides, CollapsedEdgeOfABezierPatchFromEitherSide)
{
    const QEL_3dPoint a(0, 0, 0), b(1, 0, 0), c(0, 1, 0);
    const QEL_Interval unit(0, 1);
    struct Case {
        QEL_NurbsSurface3d patch;
        double v;
        QEL_3dVector normal;
    } const cases[] = {
        {QEL_NurbsSurface3d(a, a, c, b, unit, unit), 0.0, QEL_3dVector(0, 0, -1)},
        {QEL_NurbsSurface3d(b, c, a, a, unit, unit), 1.0, QEL_3dVector(0, 0, 1)},
    };
    for (Case const& k : cases) {
        ASSERT_TRUE(k.patch.isValid());
        // The regular inside confirms the orientation of the fixture.
        expectUnitNear(k.patch.getNormalAt(0.4, 0.5), k.normal, 1e-12);
        for (double u : {0.0, 0.5, 1.0}) {
            ASSERT_LT(k.patch.getPointAt(u, k.v).Dist(a), 1e-15);
            for (QEL_LimitSide su : kSides) {
                for (QEL_LimitSide sv : kSides) {
                    SCOPED_TRACE(::testing::Message() << "v " << k.v << " u " << u << " sides " << su << sv);
                    expectUnitNear(k.patch.getNormalAt(u, k.v, su, sv), k.normal, 1e-12);
                    QEL_Surface3dPoint record;
                    ASSERT_TRUE(k.patch.evalSurfacePointAt(u, k.v, record, 2, su, sv));
                    expectUnitNear(record.getNormal(), k.normal, 1e-12);
                }
            }
        }
    }
}

// Cubic Bezier curves whose first (last) two control points coincide have a zero first
// derivative at the start (end); the curve leaves the start towards P2 and arrives at the end
// from P1, so the unit tangent there is (P2 - P1)/|P2 - P1| from either side. Inside the domain
// the side still chooses: at the cusp of a curve that doubles back the two sides differ.
TEST(DomainEndSides, ZeroEndDerivativeGivesTheLimitTangentFromEitherSide)
{
    const QEL_KnotVector bezier(3, QEL_Interval(0, 1));
    struct Case {
        std::vector<QEL_3dPoint> points;
        double t;
    } const cases[] = {
        {{{0, 0, 0}, {0, 0, 0}, {1, 2, 0}, {3, 1, 1}}, 0.0},
        {{{0, 0, 0}, {1, 2, 0}, {3, 1, 1}, {3, 1, 1}}, 1.0},
    };
    for (Case const& k : cases) {
        ListOfQEL_3dPoint list;
        ListOfQEL_2dPoint flat;
        for (QEL_3dPoint const& p : k.points) {
            list.Append(p);
            flat.Append(QEL_2dPoint(p.X(), p.Y()));
        }
        const QEL_NurbsCurve3d curve(bezier, &list, nullptr);
        const QEL_NurbsCurve2d planar(bezier, &flat, nullptr);
        ASSERT_TRUE(curve.isValid() && planar.isValid());
        const QEL_3dVector chord = k.points[2] - k.points[1];
        const QEL_3dVector truth = chord / chord.Length();
        const QEL_2dVector chord2(chord.X(), chord.Y());
        const QEL_2dVector truth2 = chord2 / chord2.Length();
        for (QEL_LimitSide side : kSides) {
            SCOPED_TRACE(::testing::Message() << "t " << k.t << " side " << side);
            ASSERT_LT(curve.getVelocityAt(k.t, side).Length(), 1e-15);
            expectUnitNear(curve.getTangentAt(k.t, side), truth, 1e-12);
            QEL_Curve3dPoint record;
            ASSERT_TRUE(curve.evalCurvePointAt(k.t, record, 4, side));
            expectUnitNear(record.getDirection(), truth, 1e-12);
            const QEL_2dVector t2 = planar.getTangentAt(k.t, side);
            EXPECT_NEAR(t2.x, truth2.x, 1e-12);
            EXPECT_NEAR(t2.y, truth2.y, 1e-12);
        }
    }

    // Inside: the quadratic through (0, 0), (1, 0), (0, 0) turns back at t = 1/2, where it
    // arrives along +x and leaves along -x.
    ListOfQEL_3dPoint back;
    for (QEL_3dPoint const& p : {QEL_3dPoint(0, 0, 0), QEL_3dPoint(1, 0, 0), QEL_3dPoint(0, 0, 0)})
        back.Append(p);
    const QEL_NurbsCurve3d turn(QEL_KnotVector(2, QEL_Interval(0, 1)), &back, nullptr);
    expectUnitNear(turn.getTangentAt(0.5, QEL_LIMIT_FROM_BELOW), QEL_3dVector(1, 0, 0), 1e-12);
    expectUnitNear(turn.getTangentAt(0.5, QEL_LIMIT_FROM_ABOVE), QEL_3dVector(-1, 0, 0), 1e-12);
}
