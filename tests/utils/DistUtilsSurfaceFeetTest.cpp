#include "qel/utils/DistUtils.h"

#include "qel/nurbs/NurbsSurface3d.h"
#include "tests/utils/DistFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

// Local and global surface feet on nets where the surface degenerates (coinciding control points,
// collapsed rows, a derivative that vanishes at a corner) or the distance is not convex: every foot
// is a local minimum of its ranges, reached from the start.

namespace {

using DU = QEL_DistUtils;
using namespace dist_test;

// Whether the foot at uv is a local minimum of the distance from p over the ranges: along each
// parameter the distance does not descend into the ranges (one-sided: upwards with the derivative
// from above, downwards with the one from below, so that creases pass; relative to the speed), and
// no point of the surface in a small box of parameters around uv is nearer.
void expectLocalMinimum(QEL_Surface3d_ptr const& s, QEL_3dPoint const& p, QEL_2dPoint const& uv, double dist,
                        QEL_Interval const& U, QEL_Interval const& V)
{
    ASSERT_TRUE(U.contains(uv[0]) && V.contains(uv[1])) << uv[0] << " " << uv[1];
    QEL_Interval const* R[2] = {&U, &V};
    for (int dir = 0; dir < 2; ++dir)
        for (QEL_LimitSide side : {QEL_LIMIT_FROM_ABOVE, QEL_LIMIT_FROM_BELOW}) {
            const bool up = side == QEL_LIMIT_FROM_ABOVE;
            if (up ? !(uv[dir] < (*R[dir])[1]) : !(uv[dir] > (*R[dir])[0]))
                continue;
            // The other parameter from inside its range.
            const QEL_LimitSide other = uv[1 - dir] == (*R[1 - dir])[0] ? QEL_LIMIT_FROM_ABOVE : QEL_LIMIT_FROM_BELOW;
            QEL_3dPoint q;
            QEL_3dVector su, sv;
            ASSERT_TRUE(s->evalDeriv1At(uv[0], uv[1], q, su, sv, dir == 0 ? side : other, dir == 0 ? other : side));
            EXPECT_NEAR(dist, p.Dist(q), 1e-12 * (1.0 + dist));
            QEL_3dVector const& D = dir == 0 ? su : sv;
            const double len = D.Length();
            if (len < 1e-12)
                continue;
            // Positive: the distance falls as the parameter grows.
            const double descent = ((p - q) * D) / len;
            const double tol = 1e-9 * (1.0 + dist);
            if (up) {
                EXPECT_LE(descent, tol) << "dir " << dir << " at " << uv[dir];
            } else {
                EXPECT_GE(descent, -tol) << "dir " << dir << " at " << uv[dir];
            }
        }
    const double h = 0.02;
    QEL_Interval bu(std::max(U[0], uv[0] - h), std::min(U[1], uv[0] + h));
    QEL_Interval bv(std::max(V[0], uv[1] - h), std::min(V[1], uv[1] + h));
    const double nearest = bruteMinimum2(
        [&](double a, double b) {
            QEL_3dPoint x;
            s->evalPointAt(a, b, x);
            return p.Dist(x);
        },
        bu, bv, 40);
    EXPECT_GE(nearest, dist - 1e-9 * (1.0 + dist));
}

// The least distance from p to the surface over its domain, by sampling and refining.
double bruteNearest(QEL_Surface3d_ptr const& s, QEL_3dPoint const& p)
{
    return bruteMinimum2(
        [&](double a, double b) {
            QEL_3dPoint x;
            s->evalPointAt(a, b, x);
            return p.Dist(x);
        },
        s->getDomain(QEL_PARAM_U), s->getDomain(QEL_PARAM_V));
}

// A net whose row u = 0 starts with two coinciding control points, so that Sv vanishes at the
// corner (0, 0) and there alone. The distance from the point grows along u there but falls along
// v to second order: a search started on the corner, or clamped onto it, leaves it along the row
// (the degenerate step along v is not undone by u being held) and ends on a local minimum.
TEST(DistSurfaceFeet, CornerWithVanishingDerivativeIsLeftAlongTheRow)
{
    const QEL_Surface3d_ptr s =
        netSurface(1, {0, 0.5, 1}, 2, {0, 0, 0.5, 1, 1},
                   {{{2.03125, 2.03125, 2.03125},
                     {2.03125, 2.03125, 2.03125},
                     {2.03125, 2.03125, -3.875},
                     {-3.34375, -0.96875, 0.4375}},
                    {{-0.34375, 3.09375, 3.9375},
                     {-3.21875, -3.875, -3.34375},
                     {-0.96875, 0.4375, -0.34375},
                     {3.09375, 3.9375, -2.21875}},
                    {{-3.6875, 0.46875, 3.0625},
                     {-2.9375, 2.3125, -1.625},
                     {3.625, 2.34375, -0.78125},
                     {1.28125, 1.875, -1.40625}}});
    const QEL_3dPoint p(-0.3125, 0.5, -1.46875);
    const QEL_3dPoint corner(2.03125, 2.03125, 2.03125);
    for (QEL_2dPoint start : {QEL_2dPoint(0, 0), QEL_2dPoint(-0.625, -1.40625)}) {
        QEL_Interval U(0, 1), V(0, 1);
        if (start[0] < 0)
            U = V = QEL_Interval();
        QEL_3dPoint foot;
        QEL_2dPoint uv;
        double d = 0;
        QEL_CurveSide sides[2];
        DU::closestPoint(p, s, start, U, V, foot, &uv, &d, sides);
        EXPECT_LT(d, p.Dist(corner) - 1.0);
        EXPECT_EQ(foot.Dist(p), d);
        expectLocalMinimum(s, p, uv, d, U, V);
    }
}

// Local feet on degenerate nets, started on a corner of the ranges [0, 1] x [0, 1], each end on a
// local minimum that lies nearer than the start.
TEST(DistSurfaceFeet, DegenerateNetsEndOnALocalMinimum)
{
    struct Case {
        char const* what;
        size_t pu;
        std::vector<double> ku;
        size_t pv;
        std::vector<double> kv;
        std::vector<std::vector<QEL_3dPoint>> net;
        std::vector<std::vector<double>> weights;
        QEL_3dPoint p;
        QEL_2dPoint start;
    };
    const std::vector<Case> cases = {
        // The distance has a saddle near the start: the Newton components of the first steps point
        // uphill and no halving of them descends; the search goes on downhill to the border v = 0.
        {"saddle",
         2,
         {0, 0, 0.5, 1, 1},
         1,
         {0, 1},
         {{{3.96875, 3.96875, 3.96875}, {3.96875, -2.5, 3.96875}},
          {{2.46875, 3.96875, 3.96875}, {3.96875, 3.96875, 3.96875}},
          {{-2.5, 3.96875, -3.59375}, {3.96875, 3.96875, 3.96875}},
          {{3.96875, 15.875, 3.96875}, {3.96875, 3.96875, 3.96875}}},
         {},
         {-1.46875, -1.46875, -1.46875},
         {0, 0}},
        // A rational net whose row u = 0 ends in three coinciding points: the surface is one point
        // along u = 0 for v in [1/3, 1], the search reaches it at (0, 1), and goes on along the
        // meridian of steepest descent from it (a polish alone stopped far from any minimum).
        {"constant region of a row",
         1,
         {0, 1},
         1,
         {0, 1.0 / 3.0, 2.0 / 3.0, 1},
         {{{-4, 3.8125, 3.8125}, {1.28125, 1.28125, 1.28125}, {1.28125, 1.28125, 1.28125}, {1.28125, 1.28125, 1.28125}},
          {{1.28125, 1.28125, 1.28125}, {-3.875, -3.84375, 3.8125}, {3.8125, 3.8125, 3.8125}, {3.8125, 3.8125, -3.5}}},
         {{4.15625, 2.890625, 2.890625, 2.890625}, {4.15625, 4.15625, 4.15625, 1}},
         {-1.46875, 0, 3.8125},
         {1, 1}},
        // A corner where Su and Sv are parallel (both along the last column's collapse): the
        // first-order step is rounding and moved nothing, so the search stopped on the corner
        // with the distance falling steeply into the range.
        {"parallel derivatives on a corner",
         1,
         {0, 0.5, 1},
         3,
         {0, 0, 0, 1.0 / 3.0, 2.0 / 3.0, 1, 1, 1},
         {{{2.8125, 2.8125, 2.8125},
           {2.8125, 2.8125, 2.8125},
           {2.8125, 2.8125, 2.8125},
           {2.8125, 2.8125, 2.8125},
           {2.8125, 2.8125, 2.8125},
           {2.8125, 2.8125, 0.0625}},
          {{2.8125, 2.8125, 2.8125},
           {2.8125, 2.8125, 2.8125},
           {-1.21875, -1.21875, -1.21875},
           {-1.21875, -1.21875, -1.21875},
           {-1.21875, -1.21875, -1.21875},
           {-1.21875, -1.21875, -1.21875}},
          {{-1.21875, -1.21875, -1.21875},
           {-1.21875, -1.21875, -1.21875},
           {-1.21875, -1.21875, -1.21875},
           {-1.21875, -1.21875, -1.21875},
           {-1.21875, -1.21875, -1.21875},
           {-1.21875, -1.21875, 15.875}}},
         {},
         {3.96875, 3.96875, 3.96875},
         {1, 1}},
        // A rational net whose corner (0, 0) and its two neighbours span a line: on the first
        // span of v the derivatives Su and Sv are parallel where the foot lies, the Hessian is
        // singular there and no Newton step can be had, so the polish goes on along the gradient;
        // the stationary point it reaches is a saddle, which the search leaves downhill.
        {"parallel derivatives inside",
         1,
         {0, 1},
         1,
         {0, 0.5, 1},
         {{{-4, 3.8125, 3.8125}, {1.28125, 1.28125, 1.28125}, {1.28125, 1.28125, 1.28125}},
          {{1.28125, 1.28125, 1.28125}, {1.28125, -1.4375, 11.375}, {-2.78125, 15.875, 3.96875}}},
         {{0.796875, 2.890625, 2.890625}, {2.890625, 3.625, 3.625}},
         {0, 0.65625, 0},
         {0, 0}},
        // A rational net whose row u = 0 is one point for v in [1/2, 1]: a step along that stretch
        // moves the parameters but not the point, which is no convergence; the search goes on off
        // the row.
        {"step inside a region that is one point",
         1,
         {0, 1},
         1,
         {0, 0.5, 1},
         {{{-4, 3.8125, 3.8125}, {1.28125, 1.28125, 1.28125}, {1.28125, 1.28125, 1.28125}},
          {{1.28125, 1.28125, 1.28125}, {11.375, -3.53125, 2.8125}, {0, 0, 0.125}}},
         {{1, 2.890625, 1}, {1.53125, 1, 4.234375}},
         {3.96875, 3.96875, -3.78125},
         {0, 1}},
        // A biquadratic-by-quartic net whose middle row starts on the point: the distance has a
        // curved valley down to the border v = 0, across which every step zigzags; the drift of
        // the zigzag leads down it.
        {"zigzag across a curved valley",
         2,
         {0, 0, 1, 1},
         2,
         {0, 0, 1.0 / 3.0, 2.0 / 3.0, 1, 1},
         {{{3.96875, 3.9375, 3.96875},
           {2.75, 0, -2.46875},
           {0, -2.78125, 0.28125},
           {0.5625, 0.28125, 0.28125},
           {0.28125, 0.28125, 0.28125}},
          {{0.28125, 0.28125, 0.28125},
           {3.3125, 0.28125, 0.28125},
           {-0.28125, -0.3125, -0.3125},
           {-2.78125, -0.96875, 1.78125},
           {1.78125, 1.78125, 1.78125}},
          {{1.78125, 1.78125, 1.78125},
           {1.78125, 1.78125, 1.78125},
           {2.75, 0, 0.125},
           {0.28125, 0.28125, 0.28125},
           {0.28125, 2.15625, 0.28125}}},
         {},
         {0.28125, 0.28125, 0.28125},
         {1, 0.28125}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        const QEL_Surface3d_ptr s = netSurface(c.pu, c.ku, c.pv, c.kv, c.net, c.weights);
        QEL_Interval U(0, 1), V(0, 1);
        QEL_3dPoint foot, q;
        QEL_2dPoint uv;
        double d = 0;
        DU::closestPoint(c.p, s, c.start, U, V, foot, &uv, &d, nullptr);
        ASSERT_TRUE(s->evalPointAt(c.start[0], c.start[1], q));
        EXPECT_LT(d, c.p.Dist(q));
        expectLocalMinimum(s, c.p, uv, d, U, V);
    }
}

// Exact feet on nets whose parameterisation degenerates along a whole edge: the bilinear patch with
// its edge u = 0 collapsed into the corner (0, 0, 0), the triangle 0 <= y <= x <= 1 as (u, uv, 0);
// and the plane z = 0 whose rows u = 0 and u = 1/2 coincide, so that x = 2u^2 and Su vanishes along
// u = 0. The feet are the projections onto the triangle or the square, known in closed form, from
// the global form and from local starts on the degenerate edge, inside and on the far corner.
TEST(DistSurfaceFeet, DegenerateEdgesGiveTheExactProjection)
{
    const QEL_Surface3d_ptr triangle = netSurface(1, {0, 1}, 1, {0, 1},
                                                  {{{0, 0, 0}, {0, 0, 0}}, {{1, 0, 0}, {1, 1, 0}}});
    const QEL_Surface3d_ptr plane = netSurface(
        2, {0, 0, 1, 1}, 1, {0, 1}, {{{0, 0, 0}, {0, 1, 0}}, {{0, 0, 0}, {0, 1, 0}}, {{2, 0, 0}, {2, 1, 0}}});
    struct Case {
        char const* what;
        QEL_Surface3d_ptr const& s;
        QEL_3dPoint p, foot;
    };
    const std::vector<Case> cases = {
        {"triangle, above the inside near the collapsed edge", triangle, {0.2, 0.1, 1}, {0.2, 0.1, 0}},
        {"triangle, beyond the collapsed corner", triangle, {-1, -0.5, 2}, {0, 0, 0}},
        {"triangle, beyond the edge y = x", triangle, {0.3, 0.8, 1}, {0.55, 0.55, 0}},
        {"triangle, beyond the corner (1, 1)", triangle, {1.5, 2, -1}, {1, 1, 0}},
        {"plane, above the inside", plane, {0.5, 0.3, 1}, {0.5, 0.3, 0}},
        {"plane, beyond the degenerate edge", plane, {-1, 0.4, 1}, {0, 0.4, 0}},
        {"plane, beyond the corner (0, 0)", plane, {-1, -0.5, 0.5}, {0, 0, 0}},
    };
    const std::vector<QEL_2dPoint> starts = {{0, 0}, {0, 0.5}, {0.5, 0.5}, {1, 1}, {0.9, 0.1}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        const double exact = c.p.Dist(c.foot);
        QEL_3dPoint foot;
        QEL_2dPoint uv;
        double d = 0;
        DU::closestPoint(c.p, c.s, foot, &uv, &d, nullptr);
        EXPECT_LE(foot.Dist(c.foot), 1e-9);
        EXPECT_NEAR(d, exact, 1e-12);
        for (QEL_2dPoint const& start : starts) {
            SCOPED_TRACE(start[0]);
            SCOPED_TRACE(start[1]);
            QEL_Interval U(0, 1), V(0, 1);
            DU::closestPoint(c.p, c.s, start, U, V, foot, &uv, &d, nullptr);
            EXPECT_LE(foot.Dist(c.foot), 1e-9);
            EXPECT_NEAR(d, exact, 1e-12);
        }
    }
}

// A net whose control points but two corners coincide: near the corner (0, 0) the surface is
// nearly the segment from that corner to the common point, widened only by a term in u v^3, so the
// distance has a long narrow valley along u + 3v = const whose floor falls slowly. The global foot
// is stationary and no nearer point of the surface exists.
TEST(DistSurfaceFeet, NarrowValleyOfANearlyCollapsedNet)
{
    const QEL_3dPoint q(3.96875, 3.96875, 3.96875);
    const QEL_Surface3d_ptr s =
        netSurface(1, {0, 1}, 3, {0, 0, 0, 1, 1, 1},
                   {{{-1.625, -1.90625, -0.4375}, q, q, q}, {q, q, q, {3.96875, 3.96875, -0.3125}}});
    const QEL_3dPoint p(-0.4375, -1.625, -1.5);
    QEL_3dPoint foot;
    QEL_2dPoint uv;
    double d = 0;
    DU::closestPoint(p, s, foot, &uv, &d, nullptr);
    const QEL_Interval U(0, 1), V(0, 1);
    expectLocalMinimum(s, p, uv, d, U, V);
    const double nearest = bruteMinimum2(
        [&](double a, double b) {
            QEL_3dPoint x;
            s->evalPointAt(a, b, x);
            return p.Dist(x);
        },
        U, V);
    EXPECT_LE(d, nearest + 1e-12);
}

// A rational net whose corner (0, 1) and both its neighbours are the query point: both derivatives
// vanish there, the distance falls only linearly towards it and its Hessian is indefinite on the
// way. The local search from the far corner ends on the point itself, at distance 0; from other
// starts it ends on a local minimum.
TEST(DistSurfaceFeet, CornerWhereTheSurfaceMeetsThePoint)
{
    const QEL_3dPoint p(-3.1875, -3.1875, -3.1875);
    const QEL_Surface3d_ptr s = netSurface(1, {0, 0.5, 1}, 2, {0, 0, 1, 1},
                                           {{{-0.9375, 0.9375, 1.9375}, p, p},
                                            {{-3.1875, -1.46875, -1.625}, {0, -0.84375, -1.40625}, p},
                                            {{-3.1875, -3.1875, 1.875}, {0.9375, 1.9375, -3.1875}, p}},
                                           {{0.65625, 0.65625, 0.65625},
                                            {1.484375, 0.65625, 0.65625},
                                            {1.78125, 0.65625, 0.65625}});
    for (QEL_2dPoint start : {QEL_2dPoint(0, 0), QEL_2dPoint(0.5, 0), QEL_2dPoint(0, 0.5)}) {
        SCOPED_TRACE(start[0]);
        SCOPED_TRACE(start[1]);
        QEL_Interval U(0, 1), V(0, 1);
        QEL_3dPoint foot;
        QEL_2dPoint uv;
        double d = 1;
        DU::closestPoint(p, s, start, U, V, foot, &uv, &d, nullptr);
        expectLocalMinimum(s, p, uv, d, U, V);
        if (start == QEL_2dPoint(0, 0)) {
            EXPECT_LE(d, 1e-12);
            EXPECT_LE(foot.Dist(p), 1e-12);
        }
    }
}

// A rational net of degree 1 whose row u = 0 kinks at v = 1/3 and passes through the point at
// v = 2/3: from the start (0, 0) the search reaches the kink, where the side below is flat
// (perpendicular to the offset) and the side above falls steeply; it goes on past the kink to the
// point itself.
TEST(DistSurfaceFeet, SearchGoesOnPastAKinkFlatBelow)
{
    const QEL_3dPoint p(1.28125, 1.28125, 3.8125);
    const QEL_3dPoint c(1.28125, 1.28125, 1.28125);
    const QEL_Surface3d_ptr s = netSurface(1, {0, 0.5, 1}, 1, {0, 1.0 / 3.0, 2.0 / 3.0, 1},
                                           {{{-1.625, 1.28125, 1.28125}, c, p, {-3.84375, 3.8125, 3.8125}},
                                            {{-1.1875, -3.40625, -1.21875},
                                             {0, 2.3125, -1.90625},
                                             {13, -1.46875, -0.53125},
                                             {3.96875, -2.8125, 0.40625}},
                                            {{3.8125, 3.8125, 3.8125}, c, c, c}},
                                           {{2.890625, 2.890625, 0.3125, 4.15625},
                                            {1.796875, 2.28125, 1.78125, 1},
                                            {2.890625, 2.890625, 2.890625, 2.890625}});
    QEL_Interval U(0, 1), V(0, 1);
    QEL_3dPoint foot;
    QEL_2dPoint uv;
    double d = 1;
    DU::closestPoint(p, s, QEL_2dPoint(0, 0), U, V, foot, &uv, &d, nullptr);
    EXPECT_LE(d, 1e-12);
    EXPECT_LE(foot.Dist(p), 1e-12);
    EXPECT_EQ(uv[0], 0.0);
    EXPECT_NEAR(uv[1], 2.0 / 3.0, 1e-12);
}

// A rational net whose foot from the far corner lies on the border v = 1, which the coupled steps
// leave by rounding steps: the foot ends on the border itself, with its side, not a rounding step
// inside it where the distance still falls towards it.
TEST(DistSurfaceFeet, BorderFootEndsOnTheBorder)
{
    const QEL_Surface3d_ptr s = netSurface(1, {0, 0.5, 1}, 1, {0, 1},
                                           {{{-4, -1.46875, -1.625}, {-3.1875, -3.1875, -3.1875}},
                                            {{-3.1875, -3.1875, -3.1875}, {3.8125, 3.8125, 3.8125}},
                                            {{1.28125, 1.28125, 1.28125}, {3.96875, 3.59375, -3.03125}}},
                                           {{1.296875, 0.65625}, {0.609375, 2.890625}, {3.4375, 4.234375}});
    const QEL_3dPoint p(3.96875, 3.96875, 3.96875);
    QEL_Interval U(0, 1), V(0, 1);
    QEL_3dPoint foot;
    QEL_2dPoint uv;
    double d = 0;
    QEL_CurveSide sides[2];
    DU::closestPoint(p, s, QEL_2dPoint(1, 1), U, V, foot, &uv, &d, sides);
    EXPECT_EQ(uv[1], 1.0);
    EXPECT_EQ(sides[1], QEL_CURVE_END);
    expectLocalMinimum(s, p, uv, d, U, V);
}

} // namespace

// Nets that pass through the query point on a border, started off the domain (the search runs in
// the G1 ranges around the clamped start) or on the clamped start itself: the local search ends on
// that border at the point. A rational row u = 0 ends in two copies of the point, so the speed along
// v vanishes there and the distance falls only to second order in 1 - v: the steps converge
// linearly and short steps are no sign of a foot; as the distance equals its slope along the row
// there, it lies below the 1e-10 of the scene that stationarity asks of the slope. A cubic border
// v = 1 runs along a line through the point, reached by a coupled step whose v is clamped onto 1:
// that step is no last step (u moved as if v went on), and the foot is as near.
TEST(DistSurfaceFeet, LinearApproachToAVanishingSpeedEndsOnThePoint)
{
    struct Case {
        char const* what;
        QEL_Surface3d_ptr s;
        QEL_3dPoint p;
        QEL_2dPoint start, clamped;
        int dir;
        double end;
    };
    const QEL_3dPoint p1(-3.1875, -3.1875, -3.1875), c2(-3, -3, -3);
    const double w = 0.65625;
    const std::vector<Case> cases = {
        {"rational row ending in two copies of the point",
         netSurface(1, {0, 0.5, 1}, 2, {0, 0, 1, 1},
                    {{{-0.84375, -1.40625, -3.1875}, p1, p1},
                     {p1, {-1.46875, -1.625, -1.53125}, {-0.84375, -1.40625, -3.1875}},
                     {p1, {-3.1875, -3.1875, 2.71875}, {2.1875, -4, 0}}},
                    {{w, w, w}, {w, 1.84375, w}, {w, 2.109375, w}}),
         p1,
         {3.3125, 2.125},
         {1, 1},
         0,
         0},
        {"cubic border along a line through the point",
         netSurface(3, {0, 0, 0, 0.5, 1, 1, 1}, 2, {0, 0, 1, 1},
                    {{{1.875, -0.96875, -3}, c2, {-3, -1.15625, -3}},
                     {c2, {-3, -3, -2.5625}, {-3, 2.78125, -3}},
                     {c2, c2, c2},
                     {c2, c2, c2},
                     {c2, c2, c2}}),
         {-3, -1.09375, -3},
         {-1.03125, -0.4375},
         {0, 0},
         1,
         1},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        for (QEL_2dPoint start : {c.start, c.clamped}) {
            SCOPED_TRACE(start[0]);
            QEL_Interval U(0, 1), V(0, 1);
            if (start != c.clamped)
                U = V = QEL_Interval();
            QEL_3dPoint foot;
            QEL_2dPoint uv;
            double d = 1;
            DU::closestPoint(c.p, c.s, start, U, V, foot, &uv, &d, nullptr);
            // 1e-10 of the scene, which lies within four times the point's distance from 0.
            EXPECT_LE(d, 4e-10 * c.p.Dist(QEL_3dPoint(0, 0, 0)));
            EXPECT_EQ(foot.Dist(c.p), d);
            EXPECT_EQ(uv[c.dir], c.end);
        }
    }
}

// Feet whose search ended within the snap tolerance of an end of its range, where the surface is
// evaluated as on the end: a knot that bounds the G1 ranges around a start off the ranges, or the
// domain's end in the global form. Beyond the end lies the next span, along which the distance
// falls, so the parameter belongs on the end itself, with its side on a domain end; the foot is
// then a local minimum of the ranges (the global one the nearest point of the surface).
TEST(DistSurfaceFeet, FootWithinTheSnapToleranceOfARangeEndIsOnTheEnd)
{
    struct Case {
        char const* what;
        QEL_Surface3d_ptr s;
        QEL_3dPoint p;
        bool global;
        QEL_2dPoint start;
        int dir;
        double end;
    };
    const std::vector<Case> cases = {
        {"rational net, a knot ends the G1 ranges",
         netSurface(1, {0, 0.5, 1}, 3, {0, 0, 0, 1.0 / 3.0, 2.0 / 3.0, 1, 1, 1},
                    {{{3.96875, 3.96875, 3.96875},
                      {3.96875, 3.96875, 3.96875},
                      {3.96875, 3.96875, 3.96875},
                      {0.78125, 0.3125, 1.25},
                      {-2.3534861567542068e-185, 1.9375, 0.78125},
                      {0.78125, 0.78125, 0.78125}},
                     {{0.78125, 0.78125, 0.78125},
                      {0.78125, 0.78125, 0.78125},
                      {-3.28125, -3.28125, -3.28125},
                      {-3.28125, -3.28125, -3.28125},
                      {-3.28125, -3.28125, -3.28125},
                      {-3.28125, -3.28125, -3.28125}},
                     {{3.8125, 3.8125, -1.1875},
                      {1.9375, -1.21875, 1.0000000000000002e-300},
                      {-1.90625, 0.0625, 13},
                      {2.3125, -3.0000000000000004, 3.0312500000000004},
                      {3.34375, -1.875, -3},
                      {3.8125, 3.8125, 3.8125}}},
                    {{4.234375, 0.265625, 4.234375, 2.40625, 2.640625, 2.640625},
                     {2.640625, 2.640625, 0.609375, 0.609375, 0.609375, 0.609375},
                     {1.390625, 3.40625, 1.515625, 3.09375, 0.953125, 2.890625}}),
         {1.28125, -5.3562283138750214e-108, 0},
         false,
         {1e-300, 0.125},
         0,
         0.5},
        {"bilinear net, a knot ends the G1 ranges a rounding step away",
         netSurface(1, {0, 0.5, 1}, 1, {0, 1.0 / 3.0, 2.0 / 3.0, 1},
                    {{{3.96875, 3.96875, 3.96875},
                      {3.96875, 3.96875, 3.96875},
                      {3.96875, 3.96875, 3.96875},
                      {3.96875, 3.96875, 3.96875}},
                     {{3.96875, 3.96875, 3.96875},
                      {3.96875, 0.40625, 3.96875},
                      {3.96875, 3.96875, 3.96875},
                      {3.96875, 3.96875, -0.25}},
                     {{-1.625, 1.28125, 1.28125},
                      {1.28125, 1.28125, 1.28125},
                      {1.28125, 1.28125, 1.28125},
                      {1.28125, 3.8125, -3.875}}}),
         {-3.84375, 3.8125, 3.8125},
         false,
         {1e-300, -0.6875},
         0,
         0.5},
        {"rational net, the global foot at the domain's end",
         netSurface(1, {0, 0.5, 1}, 2, {0, 0, 1, 1},
                    {{{-3.1875, -3.1875, -3.1875}, {-3.1875, -3.1875, -1.84375}, {-3.1875, 0, 3.15625}},
                     {{-1.125, -3.1875000000000004, 0}, {-0.5625, -1.125, -3.1875}, {3.15625, -0.5625, -0}},
                     {{0, 0.34375, -2.8125}, {-2.875, -2.84375, 3.96875}, {-0.0625, 1e-300, -2.1875}}},
                    {{0.65625, 1.734375, 1.96875}, {3.828125, 1.125, 1}, {0.859375, 3, 0.453125}}),
         {3.375, -0.21875, -16},
         true,
         {},
         0,
         1},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        QEL_Interval U, V;
        QEL_3dPoint foot;
        QEL_2dPoint uv;
        double d = 0;
        QEL_CurveSide sides[2];
        if (c.global) {
            DU::closestPoint(c.p, c.s, foot, &uv, &d, sides);
            U = c.s->getDomain(QEL_PARAM_U);
            V = c.s->getDomain(QEL_PARAM_V);
            EXPECT_LE(d, bruteNearest(c.s, c.p) + 1e-12);
        } else {
            DU::closestPoint(c.p, c.s, c.start, U, V, foot, &uv, &d, sides);
        }
        QEL_Interval const& R = c.dir == 0 ? U : V;
        EXPECT_TRUE(R[0] == c.end || R[1] == c.end);
        EXPECT_EQ(uv[c.dir], c.end);
        const QEL_Interval domain = c.s->getDomain(c.dir == 0 ? QEL_PARAM_U : QEL_PARAM_V);
        EXPECT_EQ(sides[c.dir], c.end == domain[1] ? QEL_CURVE_END : QEL_CURVE_BOTH_ENDS);
        EXPECT_EQ(foot.Dist(c.p), d);
        expectLocalMinimum(c.s, c.p, uv, d, U, V);
    }
}

// A local search started off the domain (so in the whole domain) whose steps stop where they seem
// to converge, then end: each foot is a local minimum of the ranges nearer than the clamped start.
// - A degree-1-by-cubic net whose rows u >= 1/3 are one point but for two corners: the search
//   stops in that region, where both derivatives all but vanish, and its polish slides along the
//   row u = 2/3 to v = 0, where the distance falls steeply below u = 2/3; the search goes on from
//   there.
// - A rational net of degree 1 in u whose cell below u = 1/2 near v = 0 is a triangle: the steps
//   into the cell above are halved back onto the kink u = 1/2, where the side below is flat and
//   the side above falls; the search goes on past the kink.
// - A bilinear net whose creases at 1/3 and 2/3 are no G1 breaks at the clamped start: the steps
//   zigzag across the crease u = 2/3, the search cell by cell ends held on the cell's corner
//   (2/3, 2/3) with halved steps, and the distance falls beyond v = 2/3; the search goes on into
//   the cell above.
// - A rational net of degree 1 in u that is one point for u >= 1/2 but for a corner: the search
//   stops inside that region, and its polish slides across it onto the far corner (its last step
//   looked short by the speed where it began), which is farther; the slide is undone.
// - A net of degree 1 in u that is one point along u = 0 and u = 1/2 but for two corners: the
//   search from the corner (0, 1) goes on from the end of its polish along u = 1/2 and converges
//   on that kink with u standing still, where the side above falls; it goes on past the kink to
//   the corner (1, 1).
// - A rational bilinear net with kinks at u = 1/2 and v = 1/2 whose rows u >= 1/2 are one point
//   but for one: the search from the pole's meridian creeps towards the border u = 0 above the
//   kink v = 1/2 with halved steps and goes on along that border, whose foot just below the kink
//   is nearer, but the distance falls steeply from it into the domain along u; the search goes on
//   from there to the foot on the kink.
TEST(DistSurfaceFeet, SearchStoppedShortGoesOnToALocalMinimum)
{
    struct Case {
        char const* what;
        QEL_Surface3d_ptr s;
        QEL_3dPoint p;
        QEL_2dPoint start;
    };
    const QEL_3dPoint q(3.96875, 3.96875, 3.96875), c(0.78125, 0.78125, 0.78125), r(-3.1875, -3.1875, -3.1875);
    const std::vector<Case> cases = {
        {"polish across a region that is one point",
         netSurface(1, {0, 1.0 / 3.0, 2.0 / 3.0, 1}, 3, {0, 0, 0, 1.0 / 3.0, 2.0 / 3.0, 1, 1, 1},
                    {{{1.28125, 3.96875, 3.96875},
                      {3.96875, 3.59375, -3.03125},
                      {3.8125, -3.5, -0},
                      {-1.46875, 3.96875, 3.96875},
                      q,
                      {-1.46875, -1.625, -1.78125}},
                     {{-0.53125, -0.84375, -0.4375}, q, q, q, q, q},
                     {q, q, q, q, q, q},
                     {q, q, q, q, q, {3.71875, 3.96875, 3.96875}}}),
         {3.96875, 2.71875, -3.78125},
         {3.53125, 3.40625}},
        {"kink flat below after halved steps",
         netSurface(1, {0, 0.5, 1}, 1, {0, 1.0 / 3.0, 2.0 / 3.0, 1},
                    {{q, q, q, {0.78125, 0.3125, 1.25}},
                     {{-2.3534373682645351e-185, 0.78125, 0.78125}, c, c, c},
                     {c, {15.875000000000002, 0.3125, 1.25}, {1.25, 1.25, -3.46875}, {0.78125, 0.78125, 1.25}}},
                    {{4.234375, 4.234375, 4.234375, 2.40625},
                     {2.640625, 2.640625, 2.640625, 2.640625},
                     {2.40625, 2.40625, 2.640625, 2.40625}}),
         {0.3125, 0.3125, 1.25},
         {1.25, -13.875}},
        {"cell search held on a corner",
         netSurface(1, {0, 1.0 / 3.0, 2.0 / 3.0, 1}, 1, {0, 1.0 / 3.0, 2.0 / 3.0, 1},
                    {{r, {-1.46875, -1.625, -0.28125}, {2.1875, -1.90625, -2.78125}, {-0.5, -0.28125, 2.1875}},
                     {{-1.90625, 1.9375, -3.1875}, r, r, r},
                     {{-3.1875, -3.1875, -2.15625}, {-1.84375, -1.03125, -3.1875}, {0, 3.15625, -0.5625},
                      {-1.125, -3.1875, 0}},
                     {{0.25, -3.1875, -3.1875}, r, {-3.1875, -3.1875, -12.75}, {-3.1875, -3.1875, -0.8125}}}),
         {3.9375, 2.59375, 3.96875},
         {3.15625, -0.5625}},
        {"polish sliding across a region that is one point onto a farther corner",
         netSurface(1, {0, 0.5, 1}, 1, {0, 1.0 / 3.0, 2.0 / 3.0, 1},
                    {{{-1.625, 1.28125, 1.28125}, {1.28125, 1.28125, 3.96875}, q, q},
                     {q, q, q, q},
                     {q, q, q, {3.96875, 3.59375, -2.03125}}},
                    {{2.890625, 4.234375, 4.234375, 4.234375},
                     {4.234375, 4.234375, 4.234375, 4.234375},
                     {4.234375, 4.234375, 3.4375, 0.8125}}),
         {15.875, 3.96875, 3.96875},
         {3.96875, 3.96875}},
        {"kink with one parameter standing still",
         netSurface(1, {0, 0.5, 1}, 1, {0, 1},
                    {{q, q}, {{-3.1875, 1.03125, 3.96875}, q}, {q, {-0.375, -0.28125, -1.21875}}}),
         {0.125, -0.78125, -3.53125},
         {-0.625, 2.75}},
        {"border foot beside a kink that the distance falls from into the domain",
         netSurface(1, {0, 0.5, 1}, 1, {0, 0.5, 1},
                    {{{-0.9375, 0.9375, 1.9375}, {-4, -3.1875, -3.1875}, {-12.75, 2.09375, -0.9375}},
                     {q, q, {2.28125, 2.28125, -3.1875}},
                     {q, q, q}},
                    {{0.65625, 0.65625, 4.234375}, {4.234375, 3.390625, 0.65625}, {4.234375, 4.234375, 4.234375}}),
         {-3.90625, -3.1875, -3.1875},
         {3.96875, -3.1875}},
    };
    for (Case const& k : cases) {
        SCOPED_TRACE(k.what);
        QEL_Interval U, V;
        QEL_3dPoint foot, s0;
        QEL_2dPoint uv;
        double d = 0;
        DU::closestPoint(k.p, k.s, k.start, U, V, foot, &uv, &d, nullptr);
        ASSERT_TRUE(U.isValid() && V.isValid());
        ASSERT_TRUE(k.s->evalPointAt(std::min(std::max(k.start[0], U[0]), U[1]),
                                     std::min(std::max(k.start[1], V[0]), V[1]), s0));
        EXPECT_LT(d, k.p.Dist(s0));
        EXPECT_EQ(foot.Dist(k.p), d);
        expectLocalMinimum(k.s, k.p, uv, d, U, V);
    }
}

// Nets of degree 1 with a double knot, where the surface jumps: the local search started off the
// domain descends on the sheet above the jump towards it, and its steps into the snap zone of the
// knot land on the sheet below, which lies far off, so they stop just beyond that zone. The foot
// is the limit on the sheet above, a control point: (u, v) = (0, 4) from above, where the net
// passes through the point, and the corner (4, 2) of the sheet above a jump in u.
TEST(DistSurfaceFeet, FootBesideAJumpIsOnTheSheetAbove)
{
    struct Case {
        char const* what;
        QEL_Surface3d_ptr s;
        QEL_3dPoint p, foot;
        QEL_2dPoint start, uv;
    };
    const QEL_3dPoint q(3.96875, 3.96875, 3.96875), r(-3.1875, -3.1875, -3.1875);
    const std::vector<Case> cases = {
        {"jump in v onto the point",
         netSurface(1, {-3.875, 0, 1.375}, 1, {0, 4, 4, 7},
                    {{{-2.875, -2.84375, 3.96875}, {1.5, -0.125, -0.96875}, {-2.65625, 1.25, -3.1875}, r},
                     {{-3.1875, -1.46875, -1.625}, {-1.40625, -0.59375, 3.96875}, q, {3.96875, -1.46875, -1.625}},
                     {{-1.40625, -0.4375, -0.5}, q, {-2.78125, 3.96875, 3.96875}, q}}),
         q,
         q,
         {-1.84375, -1.03125},
         {0, 4}},
        {"jump in u, the corner of the sheet above",
         netSurface(1, {0, 4, 4, 7}, 2, {2, 2, 5, 5},
                    {{{2.875, 2.09375, -4}, {-2.875, -2.84375, 0.34375}, {-0.28125, 2.1875, -1.90625}},
                     {{-2.8125, -4, -2.875}, {-3.1875, -2.875, -2.84375}, {3.96875, 1.5, 2.09375}},
                     {{1.875, -0.9375, 0.9375}, {1.9375, -3.1875, -3.1875}, r},
                     {{0, 3.15625, -0.5625}, {-1.125, -3.1875, 2.1875}, {3.15625, -0.5625, -1.125}}}),
         {3.5, -2.25, 3.15625},
         {1.875, -0.9375, 0.9375},
         {7.5, -0.9375},
         {4, 2}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        QEL_Interval U, V;
        QEL_3dPoint foot;
        QEL_2dPoint uv;
        double d = 1;
        DU::closestPoint(c.p, c.s, c.start, U, V, foot, &uv, &d, nullptr);
        EXPECT_LE(foot.Dist(c.foot), 1e-12);
        EXPECT_NEAR(d, c.p.Dist(c.foot), 1e-12);
        EXPECT_EQ(uv, c.uv);
    }
}

// Global feet whose Bezier search ends within the snap tolerance of an inner knot, where the
// surface is evaluated as on the knot: the last steps moved that parameter without moving the
// point, and the coupled step of the other assumed it moved, so the other was left short of its
// minimum. The foot goes onto the knot and the other parameter is polished alone: the foot is
// stationary and the nearest point of the surface.
TEST(DistSurfaceFeet, GlobalFootInTheSnapZoneOfAKnotIsOnTheKnot)
{
    struct Case {
        char const* what;
        QEL_Surface3d_ptr s;
        QEL_3dPoint p;
        int dir;
        double knot;
    };
    const QEL_3dPoint q(3.96875, 3.96875, 3.96875), r(-3.1875, -3.1875, -3.1875), t(-3.28125, -3.28125, -3.28125);
    const std::vector<Case> cases = {
        {"rational, the knot u = 1/2",
         netSurface(1, {0, 0.5, 1}, 3, {0, 0, 0, 0.5, 1, 1, 1},
                    {{{-0.9375, 0.9375, 1.9375}, {-3.1875, 3.96875, 3.96875}, q, q, {3.96875, -3.90625, -3.1875}},
                     {{-3.1875, 3.96875, 3.96875}, r, r, {-1.1875, -3.1875, 2.09375}, q},
                     {q, {2.28125, 2.28125, 2.28125}, q, q, {0.25, -3.1875, -3.1875}}},
                    {{0.65625, 4.234375, 4.234375, 4.234375, 0.65625},
                     {4.234375, 0.65625, 0.65625, 1.78125, 4.234375},
                     {4.234375, 3.390625, 4.234375, 4.234375, 0.65625}}),
         r,
         0,
         0.5},
        {"rational bilinear, the knot v = 1/3",
         netSurface(1, {0, 1.0 / 3.0, 2.0 / 3.0, 1}, 1, {0, 1.0 / 3.0, 2.0 / 3.0, 1},
                    {{q, q, {3.96875, 3.96875, 0.78125}, {0.78125, 0.78125, 0.78125}},
                     {{15.875, 0.3125, 1.25}, {-1.46875, -1.625, -1.5625}, {-0.40625, -0.34375, 1e-300}, t},
                     {t, t, t, {3.8125000000000004, -1.1875, -3.4062500000000004}},
                     {{-0.90625, 1e-300, 2.3125}, {0.0625, 13, -1.46875}, {1.6875, 3.34375, -1.875},
                      {-2.59375, 3.8125, 3.8125}}},
                    {{4.234375, 4.234375, 2.640625, 2.40625},
                     {1.734375, 2.03125, 1.03125, 0.609375},
                     {0.609375, 0.609375, 4.15625, 1.640625},
                     {1.296875, 12.125, 0.75, 4.15625}}),
         {1.28125, 1.28125, 1.28125},
         1,
         1.0 / 3.0},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        QEL_3dPoint foot;
        QEL_2dPoint uv;
        double d = 0;
        DU::closestPoint(c.p, c.s, foot, &uv, &d, nullptr);
        const QEL_Interval U = c.s->getDomain(QEL_PARAM_U), V = c.s->getDomain(QEL_PARAM_V);
        EXPECT_EQ(uv[c.dir], c.knot);
        EXPECT_EQ(foot.Dist(c.p), d);
        expectLocalMinimum(c.s, c.p, uv, d, U, V);
        EXPECT_LE(d, bruteNearest(c.s, c.p) + 1e-12);
    }
}

// A rational net whose local foot from the corner (1, 1) lies beside the domain's end v = 1,
// within twice the snap tolerance: steps into the snap zone, where the surface is evaluated as on
// the end, do not move the point as they promise, so v stays just outside the zone, and the
// coupled steps left u short of its minimum. With v held there u is polished alone: the distance
// is stationary along u (relative to the speed), nearer than at the start.
TEST(DistSurfaceFeet, FootBesideTheSnapZoneOfAnEndIsStationaryAlongTheOther)
{
    const QEL_3dPoint c(-3.1875, -3.1875, -3.1875), q(3.96875, 3.96875, 3.96875), e(0.09375, 0.09375, 0.09375);
    const QEL_Surface3d_ptr s =
        netSurface(1, {0, 1.0 / 3.0, 2.0 / 3.0, 1}, 2, {0, 0, 0.5, 1, 1},
                   {{{-4, -1.46875, -1.625}, c, c, {3.8125, 3.8125, 3.8125}},
                    {{1.28125, 1.28125, 1.28125}, {3.96875, 3.5625, -3.03125}, {3.96875, 0.09375, 0.09375}, e},
                    {{0.09375, -1.03125, -0.625}, {1e-300, 0, 1e-300}, {2.78125, 1.875, 3.96875}, {-4, -16, 3.96875}},
                    {{-4, 3.96875, 3.96875}, {-3.53125, 3.96875, 3.96875}, {3.96875, 3.96875, 15.875}, q}},
                   {{1.296875, 0.65625, 0.609375, 2.890625},
                    {3.4375, 4.234375, 2.296875, 2.296875},
                    {3.625, 2.3125, 0.5, 4.234375},
                    {4.234375, 4.234375, 4.234375, 4.234375}});
    const QEL_3dPoint p(3.15625, 3.96875, 3.96875);
    QEL_Interval U, V;
    QEL_3dPoint foot, corner, x;
    QEL_2dPoint uv;
    double d = 0;
    DU::closestPoint(p, s, QEL_2dPoint(3.96875, 3.96875), U, V, foot, &uv, &d, nullptr);
    ASSERT_TRUE(s->evalPointAt(1, 1, corner));
    EXPECT_LT(d, p.Dist(corner));
    EXPECT_LE(1 - uv[1], 2 * s->getParameterSnapTolerance(QEL_PARAM_V));
    QEL_3dVector su, sv;
    ASSERT_TRUE(s->evalDeriv1At(uv[0], uv[1], x, su, sv));
    EXPECT_EQ(x.Dist(p), d);
    EXPECT_LE(std::fabs((p - x) * su), 1e-9 * su.Length() * (1 + d));
}

// A rational net linear along u (a crease at u = 1/2) whose border v = 0 runs along the diagonal
// x = y = z from a to b over the cell u in [0, 1/2]. The local search from a start a rounding step
// above v = 0 stepped onto the crease u = 1/2, where the coupled Newton step led out of the cell
// along u and below v = 0: clamped, it moved v by 1e-300 alone and passed for final, though the
// distance falls into the cell along u (at a slope of 2.2). The foot is on the border v = 0, at
// the point of the diagonal nearest p (closed form), inside the cell.
TEST(DistSurfaceFeet, CoupledStepClampedAtACornerDoesNotHoldBackAParameterThatDescends)
{
    const QEL_3dPoint a(3.96875, 3.96875, 3.96875), b(0.78125, 0.78125, 0.78125), c(-3.28125, -3.28125, -3.28125);
    const QEL_Surface3d_ptr s =
        netSurface(1, {0, 0.5, 1}, 3, {0, 0, 0, 1.0 / 3, 2.0 / 3, 1, 1, 1},
                   {{a, a, a, {0.78125, 0.3125, 1.25}, {0, 1.9375, 0.78125}, b},
                    {b, {0.78125, -3.21875, 0.78125}, {-3.28125, 0, -3.28125}, c, c, c},
                    {{-3.28125, 3.8125, -0.1875}, {-3.40625, -0.90625, -4}, {-3.84375, 3.0625, -1.375},
                     {-1.46875, 2.3125, -3}, {1.5625, 3.34375, -1.875}, {-2.59375, 3.8125, 3.8125}}},
                   {{4.234375, 0.265625, 4.234375, 2.40625, 2.640625, 2.640625},
                    {2.640625, 2.640625, 0.609375, 0.609375, 0.609375, 0.609375},
                    {3.546875, 1.90625, 3.875, 3.765625, 0.75, 4.15625}});
    ASSERT_TRUE(s->isValid());
    const QEL_3dPoint p(1.28125, 1.28125, 0);
    // The point t (1, 1, 1) nearest p, between b and a.
    const double t = (p[0] + p[1] + p[2]) / 3;
    const QEL_3dPoint nearest(t, t, t);
    ASSERT_TRUE(t > b[0] && t < a[0]);
    const QEL_Interval cellU(0, 0.5), cellV(0, 1);
    for (QEL_2dPoint const& start : {QEL_2dPoint(0, 1e-300), QEL_2dPoint(0.5, 1e-300), QEL_2dPoint(0, 0)}) {
        QEL_Interval U = cellU, V = cellV;
        QEL_3dPoint foot;
        QEL_2dPoint uv;
        double d = 0.0;
        DU::closestPoint(p, s, start, U, V, foot, &uv, &d, nullptr);
        EXPECT_NEAR(d, p.Dist(nearest), 1e-12) << start[0] << " " << start[1];
        EXPECT_NEAR(foot.Dist(nearest), 0.0, 1e-9) << start[0] << " " << start[1];
        EXPECT_EQ(uv[1], 0.0) << start[0] << " " << start[1];
        expectLocalMinimum(s, p, uv, d, cellU, cellV);
    }
}
