#include "qel/utils/DistUtils.h"

#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/utils/ConstructionUtils.h"
#include "tests/utils/DistFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using DU = QEL_DistUtils;
using namespace dist_test;

const double NaN = std::numeric_limits<double>::quiet_NaN();

QEL_Curve3d_ptr segment3(QEL_3dPoint const& a, QEL_3dPoint const& b)
{
    QEL_NurbsCurve3d_ptr c;
    c.Create(new QEL_NurbsCurve3d(a, b, QEL_Interval(0, 1)));
    return QEL_Curve3d_ptr(c);
}

QEL_Surface3d_ptr patch(QEL_3dPoint const& p00, QEL_3dPoint const& p10, QEL_3dPoint const& p11,
                        QEL_3dPoint const& p01)
{
    QEL_Surface3d_ptr s;
    s.Create(new QEL_NurbsSurface3d(p00, p10, p11, p01, QEL_Interval(0, 1), QEL_Interval(0, 1)));
    return s;
}

// The sphere about centre c revolved about the x axis, so that its lowest point lies on the
// equator's half circle, off the poles.
QEL_Surface3d_ptr sphereAt(QEL_3dPoint const& c, double r)
{
    QEL_NurbsCurve3d_ptr arc;
    arc.Create(new QEL_NurbsCurve3d());
    arc->createArc(QEL_Plane(c, QEL_3dVector(0, 0, -1), QEL_3dVector(1, 0, 0)), r, -PI / 2, PI / 2, false, 1e-9);
    QEL_Surface3d_ptr s;
    s.Create(new QEL_RevolutionSurface(arc, QEL_Line3d(c, QEL_3dVector(1, 0, 0)), 0.0, 2.0 * PI));
    return s;
}

// z = x^2 + y^2 + h over [-1, 1]^2 (biquadratic).
QEL_Surface3d_ptr paraboloid(double h)
{
    const QEL_KnotVector k(2, QEL_Interval(-1, 1));
    const double c[3] = {-1, 0, 1}, sq[3] = {1, -1, 1};
    MatrixOfQEL_3dPoint net(3, 3);
    for (size_t i = 0; i < 3; ++i)
        for (size_t j = 0; j < 3; ++j)
            net(i, j) = QEL_3dPoint(c[i], c[j], sq[i] + sq[j] + h);
    QEL_Surface3d_ptr s;
    s.Create(new QEL_NurbsSurface3d(k, k, &net, nullptr));
    return s;
}

// A line piercing a plane gives 0 at the piercing point, a line parallel to it its height, a
// line over a sphere its distance from the centre less the radius; the feet lie on both.
TEST(MinDistCurveSurface, LinesAgainstPlanesAndSpheres)
{
    const QEL_Surface3d_ptr flat(plane()), ball = sphere();
    struct Case {
        QEL_Surface3d_ptr surface;
        QEL_3dPoint a, b;
        double truth, tol;
    } const cases[] = {
        {flat, QEL_3dPoint(0.5, 0.2, -1), QEL_3dPoint(1.5, 0.8, 1), 0.0, 1e-5},
        {flat, QEL_3dPoint(0.2, 0.5, 0.3), QEL_3dPoint(1.8, 0.5, 0.3), 0.3, 1e-9},
        {ball, QEL_3dPoint(-2, 0.5, 1.5), QEL_3dPoint(2, 0.5, 1.5), std::sqrt(2.5) - 1.0, 1e-8},
    };
    for (Case const& c : cases) {
        const QEL_Curve3d_ptr line = segment3(c.a, c.b);
        QEL_3dPoint pc, ps;
        double t = QEL_UNSET;
        QEL_2dPoint uv;
        EXPECT_NEAR(DU::evalMinDist(line, c.surface, &pc, &ps, &t, &uv), c.truth, c.tol);
        EXPECT_NEAR(pc.Dist(ps), c.truth, c.tol);
        EXPECT_LT(pc.Dist(c.a + (c.b - c.a) * t), 1e-12);
        EXPECT_LT(ps.Dist(c.surface->getPointAt(uv.x, uv.y)), 1e-12);
    }
    // The piercing point itself.
    QEL_3dPoint pc, ps;
    DU::evalMinDist(segment3(QEL_3dPoint(0.5, 0.2, -1), QEL_3dPoint(1.5, 0.8, 1)), flat, &pc, &ps, nullptr, nullptr);
    EXPECT_LT(ps.Dist(QEL_3dPoint(1.0, 0.5, 0.0)), 1e-5);
}

// The local form: a start outside its ranges takes the G1 ranges (here the domains), and a curve
// end held at its range end lets the surface point settle under it.
TEST(MinDistCurveSurface, LocalFormKeepsToItsRanges)
{
    const QEL_Surface3d_ptr flat(plane());
    const QEL_Curve3d_ptr rising = segment3(QEL_3dPoint(0.4, 0.3, 0.2), QEL_3dPoint(1.4, 0.9, 1.2));
    QEL_Interval T(3, 4), U(5, 6), V(0, 1);
    QEL_3dPoint pc, ps;
    double t = 7;
    QEL_2dPoint uv;
    EXPECT_NEAR(DU::evalMinDist(rising, flat, 0.8, QEL_2dPoint(1.5, 0.9), T, U, V, &pc, &ps, &t, &uv), 0.2, 1e-9);
    EXPECT_EQ(T, QEL_Interval(0, 1));
    EXPECT_EQ(U, QEL_Interval(0, 1));
    EXPECT_DOUBLE_EQ(t, 0.0);
    EXPECT_LT(ps.Dist(QEL_3dPoint(0.4, 0.3, 0)), 1e-6);
}

// Two unit spheres with centres 5 apart give 3; a plane under a paraboloid its lowest height;
// two flat patches side by side the distance of their facing borders (found along the border).
TEST(MinDistSurfaces, ClosedFormPairs)
{
    QEL_3dPoint p1, p2;
    QEL_2dPoint uv1, uv2;
    const QEL_Surface3d_ptr a = sphereAt(QEL_3dPoint(0, 0, 0), 1), b = sphereAt(QEL_3dPoint(3, 4, 0), 1);
    EXPECT_NEAR(DU::evalMinDist(a, b, &p1, &p2, &uv1, &uv2), 3.0, 1e-8);
    EXPECT_LT(p1.Dist(QEL_3dPoint(0.6, 0.8, 0)), 1e-4);
    EXPECT_LT(p2.Dist(QEL_3dPoint(2.4, 3.2, 0)), 1e-4);
    EXPECT_LT(p1.Dist(a->getPointAt(uv1.x, uv1.y)), 1e-12);
    EXPECT_LT(p2.Dist(b->getPointAt(uv2.x, uv2.y)), 1e-12);

    // The sampled form on coarse nets for the others.
    auto sampled = [&](QEL_Surface3d_ptr const& s, QEL_Surface3d_ptr const& t) {
        QEL_ListOfDouble u1, v1, u2, v2;
        MatrixOfQEL_3dPoint n1, n2;
        QEL_ConstructionUtils::getDiscretization(s, u1, v1, n1, nullptr, nullptr, 8, 8, 0, 0, 0, 0);
        QEL_ConstructionUtils::getDiscretization(t, u2, v2, n2, nullptr, nullptr, 7, 7, 0, 0, 0, 0);
        return DU::evalMinDist(s, t, u1, v1, u2, v2, n1, n2, &p1, &p2, &uv1, &uv2);
    };
    const QEL_Surface3d_ptr floor = patch(QEL_3dPoint(-1, -1, 0), QEL_3dPoint(1, -1, 0), QEL_3dPoint(1, 1, 0),
                                          QEL_3dPoint(-1, 1, 0));
    EXPECT_NEAR(sampled(floor, paraboloid(0.5)), 0.5, 1e-9);
    EXPECT_LT(p2.Dist(QEL_3dPoint(0, 0, 0.5)), 1e-4);

    const QEL_Surface3d_ptr left = patch(QEL_3dPoint(0, 0, 0), QEL_3dPoint(1, 0, 0), QEL_3dPoint(1, 1, 0),
                                         QEL_3dPoint(0, 1, 0));
    const QEL_Surface3d_ptr right = patch(QEL_3dPoint(2, 0.2, 1), QEL_3dPoint(3, 0.2, 1), QEL_3dPoint(3, 0.7, 1.5),
                                          QEL_3dPoint(2, 0.7, 1.5));
    // The nearest pair: (1, y, 0) and (2, y', 1 + (y' - 0.2)) with y = y', y' = 0.2.
    EXPECT_NEAR(sampled(left, right), std::sqrt(2.0), 1e-8);
    EXPECT_DOUBLE_EQ(uv1.x, 1.0);
    EXPECT_DOUBLE_EQ(uv2.x, 0.0);
    EXPECT_NEAR(p2.y, 0.2, 1e-6);
    EXPECT_NEAR(p1.y, 0.2, 1e-6);
}

// The local form from starts outside the ranges takes the G1 ranges (the domains of single
// patches); the sampled form refines the nearest sample pair.
TEST(MinDistSurfaces, LocalAndSampledForms)
{
    const QEL_Surface3d_ptr floor = patch(QEL_3dPoint(-1, -1, 0), QEL_3dPoint(1, -1, 0), QEL_3dPoint(1, 1, 0),
                                          QEL_3dPoint(-1, 1, 0)),
                            bowl = paraboloid(0.25);
    QEL_Interval U1(3, 4), V1(0, 1), U2(-1, 1), V2(-1, 1);
    QEL_2dPoint uv1, uv2;
    EXPECT_NEAR(DU::evalMinDist(floor, bowl, QEL_2dPoint(0.9, 0.1), QEL_2dPoint(-0.5, 0.6), U1, V1, U2, V2, nullptr,
                                nullptr, &uv1, &uv2),
                0.25, 1e-9);
    EXPECT_EQ(U1, QEL_Interval(0, 1));
    EXPECT_EQ(V1, QEL_Interval(0, 1));
    EXPECT_EQ(U2, QEL_Interval(-1, 1));
    QEL_ListOfDouble u1, v1, u2, v2;
    MatrixOfQEL_3dPoint net1, net2;
    QEL_ConstructionUtils::getDiscretization(floor, u1, v1, net1, nullptr, nullptr, 7, 7, 0, 0, 0, 0);
    QEL_ConstructionUtils::getDiscretization(bowl, u2, v2, net2, nullptr, nullptr, 6, 6, 0, 0, 0, 0);
    QEL_3dPoint p2;
    EXPECT_NEAR(DU::evalMinDist(floor, bowl, u1, v1, u2, v2, net1, net2, nullptr, &p2, nullptr, nullptr), 0.25, 1e-9);
    EXPECT_LT(p2.Dist(QEL_3dPoint(0, 0, 0.25)), 1e-4);
}

// Invalid or null geometry, unmatched samples and starts that are not numbers give the failure
// outputs and leave the ranges.
TEST(MinDistSurfaces, BadInputGivesTheFailureOutputs)
{
    const QEL_Surface3d_ptr flat(plane()), none;
    QEL_Surface3d_ptr invalid;
    invalid.Create(new QEL_NurbsSurface3d());
    const QEL_Curve3d_ptr line = segment3(QEL_3dPoint(0, 0, 1), QEL_3dPoint(1, 1, 1));
    QEL_ListOfDouble u, v, t, empty;
    MatrixOfQEL_3dPoint net;
    ListOfQEL_3dPoint pts;
    QEL_ConstructionUtils::getDiscretization(flat, u, v, net, nullptr, nullptr, 5, 5, 0, 0, 0, 0);
    QEL_ConstructionUtils::getDiscretization(line, t, pts, nullptr, 5, 0, 0);
    for (QEL_Surface3d_ptr const& bad : {none, invalid}) {
        QEL_3dPoint p1(1, 1, 1), p2(1, 1, 1);
        QEL_2dPoint uv1(1, 1), uv2(1, 1);
        EXPECT_EQ(DU::evalMinDist(flat, bad, &p1, &p2, &uv1, &uv2), QEL_UNSET);
        EXPECT_EQ(p2, QEL_3dPoint::Unset);
        EXPECT_EQ(uv1, QEL_2dPoint::Unset);
        EXPECT_EQ(DU::evalMinDist(bad, flat, u, v, u, v, net, net, &p1, &p2, &uv1, &uv2), QEL_UNSET);
        QEL_Interval U(0, 0.5), V(0, 1);
        EXPECT_EQ(DU::evalMinDist(flat, bad, QEL_2dPoint(0, 0), QEL_2dPoint(0, 0), U, V, U, V, &p1, &p2, &uv1, &uv2),
                  QEL_UNSET);
        EXPECT_EQ(U, QEL_Interval(0, 0.5));
        double tt = 3;
        EXPECT_EQ(DU::evalMinDist(line, bad, &p1, &p2, &tt, &uv1), QEL_UNSET);
        EXPECT_EQ(tt, QEL_UNSET);
        EXPECT_EQ(DU::evalMinDist(line, bad, t, u, v, pts, net, &p1, &p2, &tt, &uv1), QEL_UNSET);
    }
    EXPECT_EQ(DU::evalMinDist(flat, flat, empty, v, u, v, net, net, nullptr, nullptr, nullptr, nullptr), QEL_UNSET);
    EXPECT_EQ(DU::evalMinDist(line, flat, t, u, v, ListOfQEL_3dPoint(), net, nullptr, nullptr, nullptr, nullptr),
              QEL_UNSET);
    EXPECT_EQ(DU::evalMinDist(line, flat, t, u, empty, pts, net, nullptr, nullptr, nullptr, nullptr), QEL_UNSET);
    QEL_Interval T(0, 1), U(0, 1), V(0, 1);
    QEL_3dPoint p;
    EXPECT_EQ(DU::evalMinDist(line, flat, NaN, QEL_2dPoint(0, 0), T, U, V, &p, nullptr, nullptr, nullptr), QEL_UNSET);
    EXPECT_EQ(p, QEL_3dPoint::Unset);
    EXPECT_EQ(DU::evalMinDist(flat, flat, QEL_2dPoint(NaN, 0), QEL_2dPoint(0, 0), U, V, T, T, &p, nullptr, nullptr,
                              nullptr),
              QEL_UNSET);
}

} // namespace
