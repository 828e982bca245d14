#include "qel/utils/DistUtils.h"

#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "tests/utils/DistFixtures.h"

#include <gtest/gtest.h>

#include <vector>

// Minimum-distance pairs of a curve and a surface on NURBS fixtures where the pair's minimum
// along one parameter lies within that parameter's snap tolerance of a range end.

namespace {

using DU = QEL_DistUtils;
using namespace dist_test;

// The derivative of half the squared distance along the curve at t (from the side given), the
// surface point kept.
double curveSlope(QEL_Curve3d_ptr const& c, double t, QEL_3dPoint const& ps, QEL_LimitSide side)
{
    QEL_3dPoint p;
    QEL_3dVector d;
    c->evalDeriv1At(t, p, d, side);
    return (p - ps) * d;
}

// The derivative of half the squared distance along the surface's u at uv, the curve point kept.
double surfaceSlopeU(QEL_Surface3d_ptr const& s, QEL_2dPoint const& uv, QEL_3dPoint const& pc, QEL_LimitSide side)
{
    QEL_3dPoint p;
    QEL_3dVector su, sv;
    s->evalDeriv1At(uv[0], uv[1], p, su, sv, side, QEL_LIMIT_FROM_ABOVE);
    return (p - pc) * su;
}

// Checks a pair on v = 0 whose minimum along v lies inside the snap zone there: the points on
// their objects at their parameters, the distance along t and u stationary within tol, and the
// distance growing along v past the zone.
void expectOnVStart(QEL_Curve3d_ptr const& curve, QEL_Surface3d_ptr const& surface, double d, QEL_3dPoint const& pc,
                    QEL_3dPoint const& ps, double t, QEL_2dPoint const& uv, double tol)
{
    EXPECT_NEAR(pc.Dist(curve->getPointAt(t)), 0.0, 1e-14);
    EXPECT_NEAR(ps.Dist(surface->getPointAt(uv[0], uv[1])), 0.0, 1e-14);
    EXPECT_NEAR(pc.Dist(ps), d, 1e-14);
    EXPECT_EQ(uv[1], 0.0);
    for (QEL_LimitSide side : {QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_ABOVE}) {
        EXPECT_NEAR(curveSlope(curve, t, ps, side), 0.0, tol);
        EXPECT_NEAR(surfaceSlopeU(surface, uv, pc, side), 0.0, tol);
    }
    const double zone = surface->getParameterSnapTolerances()[1];
    EXPECT_GT(pc.Dist(surface->getPointAt(uv[0], 2.0 * zone)), d);
}

// A rational cubic against a rational cubic-by-linear net whose second column holds a control
// point 1.3e5 out: from v = 0 the surface races away along v, so that the pair's minimum along v
// lies within the snap tolerance of v = 0, where the surface is evaluated on v = 0. The coupled
// steps moved v there without moving the point, which spoilt the steps of t and u: the search
// stopped with the distance still falling along t. The pair lies on v = 0, stationary along t and
// u, and the distance grows along v past the snap zone.
TEST(DistCurveSurfaceFeet, LocalPairWhoseMinimumAlongVLiesInTheSnapZoneOfItsEnd)
{
    const QEL_Curve3d_ptr curve(nurbsOf<QEL_NurbsCurve3d, QEL_3dPoint>(
        3, {0, 0, 0, 1, 1, 1},
        {QEL_3dPoint(-2.5, -1.625, 1.875), QEL_3dPoint(-2, -3.625, -2.875), QEL_3dPoint(-0.5, -3.25, -2.375),
         QEL_3dPoint(3.75, 2.375, 2.125)},
        {1, 2.125, 1.375, 2.375}));
    const QEL_3dPoint g(2.15625, 2.15625, 2.15625);
    const double w = 3.328125;
    const QEL_Surface3d_ptr surface =
        netSurface(3, {0, 0, 0, 1.0 / 3.0, 2.0 / 3.0, 1, 1, 1}, 1, {0, 0.5, 1},
                   {{QEL_3dPoint(0, -2.125, 1.125), QEL_3dPoint(-1.625, 126976.5625, 1.125),
                     QEL_3dPoint(0.625, -0.375, 1.875)},
                    {QEL_3dPoint(-1.625, -2.125, 1.125), QEL_3dPoint(-5.5e-05, -4, 2),
                     QEL_3dPoint(3.96875, 2.15625, 2.15625)},
                    {g, g, g},
                    {g, g, g},
                    {g, g, QEL_3dPoint(3.96875, 3.96875, 2.15625)},
                    {g, g, QEL_3dPoint(-4, -2.03125, -1.46875)}},
                   {{2, 1.75, 0.25}, {0.375, 15.875, w}, {w, w, w}, {w, w, w}, {w, 15.875, w}, {w, 4.1875, 1.4375}});
    // The ranges do not hold the start: the G1 ranges around it are searched.
    QEL_Interval T(1.625, 3.65625), U(-3.5, -0.5), V(-0.5, 2.125);
    const double start = -0.34375;
    const QEL_2dPoint startUV(1e-300, -2.40625);
    QEL_3dPoint pc, ps;
    double t = 0;
    QEL_2dPoint uv;
    const double d = DU::evalMinDist(curve, surface, start, startUV, T, U, V, &pc, &ps, &t, &uv);
    ASSERT_NE(d, QEL_UNSET);
    EXPECT_TRUE(T.contains(t) && U.contains(uv[0]) && V.contains(uv[1]));
    EXPECT_LE(d, curve->getPointAt(0.0).Dist(surface->getPointAt(0.0, 0.0)));
    expectOnVStart(curve, surface, d, pc, ps, t, uv, 1e-10);
}

// A rational quadratic that all but touches a bicubic net whose inner rows collapse onto one
// point: the sampled pair closes in on v = 0 along a narrow valley, its minimum along v inside
// the snap zone of v = 0. The steps crept along the valley by a billionth per search and stopped
// with the distance still falling along u. The global pair lies on v = 0, stationary along t and
// u, and the distance grows along v past the snap zone.
TEST(DistCurveSurfaceFeet, GlobalPairWhoseMinimumAlongVLiesInTheSnapZoneOfItsEnd)
{
    const QEL_Curve3d_ptr curve(nurbsOf<QEL_NurbsCurve3d, QEL_3dPoint>(
        2, {0, 0, 1, 2, 2},
        {QEL_3dPoint(-2.875, 2.34375, -0.6875), QEL_3dPoint(-0.6875, -0.6875, -0.6875),
         QEL_3dPoint(-0.1875, -0.1875, -0.1875), QEL_3dPoint(-0.1875, -0.1875, -0.0625)},
        {1.90625, 1.90625, 2.15625, 2.15625}));
    const QEL_3dPoint a(3.96875, 3.96875, 3.96875), b(-2.46875, -2.46875, -2.46875), c(-0.1875, -0.1875, -0.1875);
    const QEL_3dPoint cb(c[0], b[1], b[2]), ab(a[0], b[1], b[2]), bc(b[0], c[1], b[2]), bbc(b[0], b[1], c[2]);
    const QEL_Surface3d_ptr surface =
        netSurface(3, {0, 0, 0, 1, 2, 3, 3, 3}, 3, {0, 0, 0, 1.0 / 3.0, 2.0 / 3.0, 1, 1, 1},
                   {{c, c, c, cb, a, a},
                    {a, a, a, a, a, a},
                    {a, a, a, a, a, a},
                    {a, a, a, a, a, a},
                    {a, a, a, a, ab, bc},
                    {b, bbc, c, cb, a, a}});
    QEL_3dPoint pc, ps;
    double t = 0;
    QEL_2dPoint uv;
    const double d = DU::evalMinDist(curve, surface, &pc, &ps, &t, &uv);
    ASSERT_NE(d, QEL_UNSET);
    EXPECT_LT(d, 1e-6);
    expectOnVStart(curve, surface, d, pc, ps, t, uv, 1e-9);
}

} // namespace
