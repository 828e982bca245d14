#include "qel/utils/DistUtils.h"

#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "tests/utils/DistFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

// Local minimum-distance pairs of a curve and a surface on NURBS nets whose points coincide over
// rows and corners, so that the surface folds back on itself or runs along a line: the distance
// then falls along a fold or a narrow valley that plain steps do not follow.

namespace {

using DU = QEL_DistUtils;
using namespace dist_test;

struct Pair {
    double d = QEL_UNSET, t = QEL_UNSET;
    QEL_3dPoint pc, ps;
    QEL_2dPoint uv;
};

// The derivative of half the squared distance from the pair along parameter k (0 the curve's,
// 1 and 2 the surface's u and v) from the side given, the other object's point kept.
double slope(QEL_Curve3d_ptr const& c, QEL_Surface3d_ptr const& s, Pair const& p, int k, QEL_LimitSide side)
{
    if (k == 0) {
        QEL_3dPoint q;
        QEL_3dVector d;
        c->evalDeriv1At(p.t, q, d, side);
        return (q - p.ps) * d;
    }
    QEL_3dPoint q;
    QEL_3dVector su, sv;
    s->evalDeriv1At(p.uv[0], p.uv[1], q, su, sv, k == 1 ? side : QEL_LIMIT_FROM_ABOVE,
                    k == 2 ? side : QEL_LIMIT_FROM_ABOVE);
    return (q - p.pc) * (k == 1 ? su : sv);
}

// Checks that the pair is a local minimum in its ranges: its points lie on their objects, it
// is its distance apart, the distance does not fall from it into the ranges along any parameter
// (one-sided, so that a pair on a range end passes), and no pair of a grid around it in the
// ranges is nearer. The slope along parameter loose (in a snap zone) is not checked.
void expectLocalMinimum(QEL_Curve3d_ptr const& c, QEL_Surface3d_ptr const& s, Pair const& p, QEL_Interval const& T,
                        QEL_Interval const& U, QEL_Interval const& V, double tol, int loose = -1)
{
    ASSERT_NE(p.d, QEL_UNSET);
    EXPECT_NEAR(p.pc.Dist(c->getPointAt(p.t)), 0.0, 1e-13);
    EXPECT_NEAR(p.ps.Dist(s->getPointAt(p.uv[0], p.uv[1])), 0.0, 1e-13);
    EXPECT_NEAR(p.pc.Dist(p.ps), p.d, 1e-13);
    const double x[3] = {p.t, p.uv[0], p.uv[1]};
    const QEL_Interval R[3] = {T, U, V};
    for (int k = 0; k < 3; ++k) {
        ASSERT_TRUE(R[k].contains(x[k]));
        if (k == loose)
            continue;
        if (x[k] > R[k].getMin()) {
            EXPECT_LE(slope(c, s, p, k, QEL_LIMIT_FROM_BELOW), tol) << "parameter " << k;
        }
        if (x[k] < R[k].getMax()) {
            EXPECT_GE(slope(c, s, p, k, QEL_LIMIT_FROM_ABOVE), -tol) << "parameter " << k;
        }
    }
    double nearest = p.d;
    for (double h : {1e-2, 1e-3, 1e-4})
        for (int a = -2; a <= 2; ++a)
            for (int b = -2; b <= 2; ++b)
                for (int e = -2; e <= 2; ++e) {
                    const double t = x[0] + a * h, u = x[1] + b * h, v = x[2] + e * h;
                    if (T.contains(t) && U.contains(u) && V.contains(v))
                        nearest = std::fmin(nearest, c->getPointAt(t).Dist(s->getPointAt(u, v)));
                }
    EXPECT_GE(nearest, p.d - 1e-12);
}

Pair localPair(QEL_Curve3d_ptr const& c, QEL_Surface3d_ptr const& s, double start, QEL_2dPoint const& startUV,
               QEL_Interval& T, QEL_Interval& U, QEL_Interval& V)
{
    Pair p;
    p.d = DU::evalMinDist(c, s, start, startUV, T, U, V, &p.pc, &p.ps, &p.t, &p.uv);
    return p;
}

// A rational quadratic with a double end point against a rational biquadratic net whose points
// all but a few coincide: along v each row runs out from the common point and back, so the
// surface folds over itself where v turns, its v derivative vanishing there. The pair reaches
// the fold with the distance falling steeply along it (along u); the damped steps, scaled by the
// speeds, were all v, the fold's parameter, and crept by 5e-5 in u per search: the search ended
// with a slope of 13 along u. The pair is a local minimum in the whole domain and nearer than
// where the search stalled (6.04 apart).
TEST(DistCurveSurfaceValleys, LocalPairGoesAlongAFoldOfTheSurface)
{
    const QEL_Curve3d_ptr curve(nurbsOf<QEL_NurbsCurve3d, QEL_3dPoint>(
        2, {0, 0, 1, 1}, {QEL_3dPoint(3.875, 0, -2.625), QEL_3dPoint(3, 0.25, 2.875), QEL_3dPoint(3, 0.25, 2.875)},
        {0.5, 2.625, 0.875}));
    const QEL_3dPoint a(-2.375, -1.5, -3.375);
    const QEL_Surface3d_ptr surface = netSurface(
        2, {0, 0, 1.0 / 3.0, 2.0 / 3.0, 1, 1}, 2, {0, 0, 1, 1},
        {{a, QEL_3dPoint(3.375, -0.75, -0.75), a},
         {a, a, a},
         {a, QEL_3dPoint(2.75, 3.125, -2.375), a},
         {a, a, a},
         {a, QEL_3dPoint(3, -1.75, -3.75), QEL_3dPoint(-2.40625, -1.5, -3.375)}},
        {{1.875, 0.875, 2.875}, {1.875, 1.75, 1.625}, {1.125, 0.625, 3}, {2.5, 2.5, 2.75}, {1.875, 2.375, 2}});
    QEL_Interval T(0, 1), U(0, 1), V(0, 1);
    const Pair p = localPair(curve, surface, 0.19054527149264591, QEL_2dPoint(0.79018480245850609, 0.25642152377411936),
                             T, U, V);
    expectLocalMinimum(curve, surface, p, T, U, V, 1e-8);
    EXPECT_LT(p.d, 6.0);
}

// Rational bilinear nets whose first row and column all but collapse onto one point (1e-9
// apart): the surface runs along a line through the point with a width of a billionth, its
// derivatives parallel. The pairs with one surface point form a valley along which the distance
// falls by what the collapse leaves, a slope of 1e-8 that the joint steps and the polish held at
// the slower parameter could not see: the searches stopped on the valley's side, 1.3e-6 short of
// the end of v where the valley ends, or inside it with the distance still falling along u. Each
// pair is a local minimum of the ranges searched (the G1 ranges around starts outside the ranges
// given).
TEST(DistCurveSurfaceValleys, LocalPairGoesAlongTheValleyOfANetCollapsedOntoALine)
{
    struct Case {
        std::vector<double> kc;
        std::vector<QEL_3dPoint> curve;
        std::vector<double> wc;
        std::vector<double> ku, kv;
        std::vector<std::vector<QEL_3dPoint>> net;
        std::vector<std::vector<double>> weights;
        double start;
        QEL_2dPoint startUV;
        QEL_Interval T, U, V;
    };
    const Case cases[] = {
        {{0, 0.5, 1},
         {QEL_3dPoint(0, 0, 0), QEL_3dPoint(2.625, 3.375, -1.75), QEL_3dPoint(3.125, -1, -1.375)},
         {0.875, 0.75, 1.75},
         {0, 0.5, 1},
         {0, 0.5, 1},
         {{QEL_3dPoint(-3.2499999994118247, 2.1250000040191912, 0.50000000153165669),
           QEL_3dPoint(-3.2499999973616172, 2.1250000010451822, 0.50000000135632028),
           QEL_3dPoint(-3.2499999961577988, 2.1249999972102298, 0.49999999709265364)},
          {QEL_3dPoint(-3.2500000047462705, 2.1249999991465036, 0.49999999688494901), QEL_3dPoint(4, -3, -3.75),
           QEL_3dPoint(-1, -1.625, 0.75)},
          {QEL_3dPoint(-3.2500000039909716, 2.1249999951412417, 0.49999999592090666), QEL_3dPoint(-3.5, -1.25, 2.375),
           QEL_3dPoint(0.625, 2.25, 3.125)}},
         {{2.375, 1.25, 0.375}, {2, 1.875, 1.125}, {1.875, 0.75, 1.25}},
         1,
         QEL_2dPoint(0.6875, 0.375),
         QEL_Interval(0.125, 0.4375),
         QEL_Interval(0, 1),
         QEL_Interval(0.25, 0.875)},
        {{0, 0.5, 1},
         {QEL_3dPoint(0, 0, 0), QEL_3dPoint(-1.625, -2.5, 0.75), QEL_3dPoint(1.75, -4, 2.125)},
         {},
         {0, 1.0 / 3.0, 2.0 / 3.0, 1},
         {0, 1},
         {{QEL_3dPoint(-2.2499999992694208, 4.0000000004354517, -0.62499999524003547),
           QEL_3dPoint(-2.249999997252262, 3.9999999971269657, -0.62499999704721654)},
          {QEL_3dPoint(-2.2499999993493582, 4.0000000036262762, -0.62500000408142087), QEL_3dPoint(2, 0.625, -2.75)},
          {QEL_3dPoint(-2.2500000030529139, 3.9999999975103311, -0.62500000448317261), QEL_3dPoint(-4, 2.625, -2.25)},
          {QEL_3dPoint(-2.2499999996604023, 3.9999999983650296, -0.62499999713383669),
           QEL_3dPoint(3.375, -1.625, 3.25)}},
         {{0.25, 2.375}, {1.75, 1.25}, {1.625, 2.5}, {0.75, 1.375}},
         0.875,
         QEL_2dPoint(0.25, 0.5625),
         QEL_Interval(0.3125, 0.625),
         QEL_Interval(0, 1),
         QEL_Interval(0, 0.25)},
    };
    for (Case const& c : cases) {
        const QEL_Curve3d_ptr curve(nurbsOf<QEL_NurbsCurve3d, QEL_3dPoint>(1, c.kc, c.curve, c.wc));
        const QEL_Surface3d_ptr surface = netSurface(1, c.ku, 1, c.kv, c.net, c.weights);
        QEL_Interval T = c.T, U = c.U, V = c.V;
        const Pair p = localPair(curve, surface, c.start, c.startUV, T, U, V);
        expectLocalMinimum(curve, surface, p, T, U, V, 1e-9);
    }
}

// A polyline that jumps at a double knot (t = 2) against a bilinear net: the nearest samples lie
// on the jump, where the sample range [2, 2] evaluates the curve from above. Held at the end of
// its u samples, the search went on over the domains from t = 2, where the domain evaluates the
// curve from below, on the far side of the jump (4.6 away in place of 0.56), found nothing nearer
// and kept the held pair, with a slope of 1.1 along u. The pair goes on from the side it was held
// on: a local minimum of the domains, no farther than any pair of a grid over them.
TEST(DistCurveSurfaceValleys, GlobalPairHeldOnAJumpOfTheCurveGoesOnFromItsSide)
{
    const QEL_Curve3d_ptr curve(nurbsOf<QEL_NurbsCurve3d, QEL_3dPoint>(
        1, {0.5, 2, 2, 3.5},
        {QEL_3dPoint(-2.4375, -4, 0), QEL_3dPoint(-3, -0.875, 3.375), QEL_3dPoint(0, -0.6875, -0.6875),
         QEL_3dPoint(-0.6875, -0.6875, -0.6875)}));
    const QEL_Surface3d_ptr surface =
        netSurface(1, {0, 1}, 1, {0, 1.5, 3},
                   {{QEL_3dPoint(-0.1875, -0.1875, -0.6875), QEL_3dPoint(-0.1875, -0.1875, 0.15625),
                     QEL_3dPoint(0.15625, 0.15625, -0.1875)},
                    {QEL_3dPoint(-0.1875, -1.84375, 3.3125), QEL_3dPoint(13.25, 13.25, 13.25),
                     QEL_3dPoint(13.25, 13.25, 13.25)}});
    Pair p;
    p.d = DU::evalMinDist(curve, surface, &p.pc, &p.ps, &p.t, &p.uv);
    const QEL_Interval T = curve->getDomain(), U = surface->getDomain(QEL_PARAM_U), V = surface->getDomain(QEL_PARAM_V);
    expectLocalMinimum(curve, surface, p, T, U, V, 1e-9);
    double nearest = QEL_UNSET;
    for (int i = 0; i <= 60; ++i)
        for (int j = 0; j <= 60; ++j)
            for (int k = 0; k <= 60; ++k) {
                const QEL_3dPoint c = curve->getPointAt(T.getValueAtBarycentricCoordinate(i / 60.0));
                const QEL_3dPoint s = surface->getPointAt(U.getValueAtBarycentricCoordinate(j / 60.0),
                                                          V.getValueAtBarycentricCoordinate(k / 60.0));
                nearest = std::fmin(nearest, c.Dist(s));
            }
    EXPECT_LE(p.d, nearest + 1e-12);
}

// A rational quadratic against a net that jumps at a double knot of its linear u (u = 3): the
// search ended a snap tolerance above the jump, where the evaluator gives the point on the knot
// from below. Searched again piece by piece, u went onto the start of the piece above the jump,
// evaluated from above, 4.3 farther; nothing there came nearer, and the pair kept a slope of 0.2
// along v. The piece below keeps the point: the pair ends on the jump, a local minimum of the
// lower piece (its slopes one-sided, u's from below), and the point above the jump is farther.
TEST(DistCurveSurfaceValleys, LocalPairBesideAJumpOfTheNetStaysOnItsSide)
{
    const QEL_Curve3d_ptr curve(nurbsOf<QEL_NurbsCurve3d, QEL_3dPoint>(
        2, {0, 0, 3, 3},
        {QEL_3dPoint(-0.34375, -2.65625, 2.4375), QEL_3dPoint(2.4375, 2.4375, 2.4375),
         QEL_3dPoint(2.4375, 2.4375, 3.4375)},
        {3.46875, 3.46875, 3.46875}));
    const QEL_3dPoint a(-0.1875, -0.1875, -0.1875), b(-10.75, -10.75, -10.75), c(2.4375, 2.4375, 2.4375),
        e(-0.40625, -0.40625, -0.40625), f(-1.34375, -1.34375, -1.34375), g(3.96875, 3.96875, 3.96875);
    const QEL_Surface3d_ptr surface = netSurface(
        1, {1, 3, 3, 3.5}, 3, {0, 0, 0, 1, 2, 3, 3, 3},
        {{a, QEL_3dPoint(-0.1875, -0.1875, -1.09375), QEL_3dPoint(-1.09375, -1.09375, -0.1875),
          QEL_3dPoint(-0.1875, -10.75, -10.75), b, QEL_3dPoint(-10.75, -10.75, -0.84375)},
         {QEL_3dPoint(-0.34375, 2.4375, 2.4375), c, c, c, c, QEL_3dPoint(2.4375, -0.40625, -0.40625)},
         {e, e, e, e, e, QEL_3dPoint(-0.40625, -0.40625, 2.4375)},
         {c, QEL_3dPoint(2.4375, -1.34375, -1.34375), f, f, g, QEL_3dPoint(3.96875, 2.4375, -2.5)}});
    // None of the ranges holds its start: the G1 ranges around the starts put into the domains
    // are searched.
    QEL_Interval T(-1.90625, 2.4375), U(2.4375, 2.4375), V(-4, -1.34375);
    const Pair p = localPair(curve, surface, -2.6875, QEL_2dPoint(-10.75, -2.25), T, U, V);
    ASSERT_NE(p.d, QEL_UNSET);
    EXPECT_EQ(p.uv[0], 3.0);
    EXPECT_LT(p.d, 0.65);
    const QEL_Interval lower(U.getMin(), 3.0);
    expectLocalMinimum(curve, surface, p, T, lower, V, 1e-9);
    EXPECT_GT(p.pc.Dist(surface->getPointAt(3.0 + 1e-3, p.uv[1])), p.d + 1.0);
}

// The rational cubic against the net of LocalPairWhoseMinimumAlongVLiesInTheSnapZoneOfItsEnd,
// moved by rounding: the pair ends just beyond the snap zone of v = 0 (v = 1e-6 + 3e-16), its
// minimum along v alone inside the zone, where the point jumps back onto v = 0's, 0.2 away. The
// coupled steps stalled there with a slope of 0.14 along u. v is held where it is and the others
// polished: the pair is stationary along t and u, within twice v's snap tolerance of v = 0.
TEST(DistCurveSurfaceValleys, LocalPairJustBeyondTheSnapZoneOfAnEndHoldsThatParameter)
{
    const QEL_Curve3d_ptr curve(nurbsOf<QEL_NurbsCurve3d, QEL_3dPoint>(
        3, {0, 0, 0, 1, 1, 1},
        {QEL_3dPoint(-2.5, -1.4375, 1.875), QEL_3dPoint(-2, -3.625, -2.875), QEL_3dPoint(-0.5, -3.25, -2.375),
         QEL_3dPoint(3.75, 2.375, 2.125)},
        {1, 2.125, 1.375, 2.375}));
    // Rows 2 to 5 collapse onto one point but for three corners.
    std::vector<std::vector<QEL_3dPoint>> net(6, std::vector<QEL_3dPoint>(3, QEL_3dPoint(2.15625, 2.15625, 2.15625)));
    std::vector<std::vector<double>> weights(6, std::vector<double>(3, 3.328125));
    net[0] = {QEL_3dPoint(7.2341601287702059e-304, -2.1249999999998277, 1.1249999999985458),
              QEL_3dPoint(-1.6249999999991269, 126976.56250000681, 1.1249999999997178),
              QEL_3dPoint(0.625, -0.375, 1.875)};
    net[1][0] = QEL_3dPoint(-1.6249999999975782, -2.1250000000006275, 1.1250000000027163);
    net[1][1] = QEL_3dPoint(-5.5268406867980666e-05, -4, 2);
    net[1][2] = QEL_3dPoint(3.96875, 2.15625, 2.15625);
    net[4][2] = QEL_3dPoint(3.96875, 3.96875, 2.15625);
    net[5][2] = QEL_3dPoint(-4, -2.03125, -1.46875);
    weights[0] = {2, 1.75, 0.25};
    weights[1][0] = 0.375;
    weights[1][1] = weights[4][1] = 15.875;
    weights[5][1] = 4.1875;
    weights[5][2] = 1.4375;
    const QEL_Surface3d_ptr surface =
        netSurface(3, {0, 0, 0, 1.0 / 3.0, 2.0 / 3.0, 1, 1, 1}, 1, {0, 0.5, 1}, net, weights);
    QEL_Interval T(1.625, 3.65625), U(-3.5, -0.5), V(-0.5, 2.125);
    const Pair p = localPair(curve, surface, -0.34375, QEL_2dPoint(1e-300, -2.4375), T, U, V);
    ASSERT_NE(p.d, QEL_UNSET);
    EXPECT_LE(p.uv[1], 2.0 * surface->getParameterSnapTolerances()[1]);
    EXPECT_LT(p.d, 2.36305);
    for (QEL_LimitSide side : {QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_ABOVE})
        for (int k = 0; k < 2; ++k)
            EXPECT_NEAR(slope(curve, surface, p, k, side), 0.0, 1e-9) << "parameter " << k;
}

// A cubic against a rational bicubic-by-linear net: the pair's minimum along u alone lies inside
// the snap zone of the inner knot u = 1/3, where the evaluator gives the knot's point, and the
// steps stopped just beyond the zone (u = 1/3 + 1e-6) with a slope of 9e-6 along v. u is held
// there and the others polished: the pair is within twice u's snap tolerance of the knot and
// stationary along t (on its range's start) and v.
TEST(DistCurveSurfaceValleys, LocalPairBesideTheSnapZoneOfAnInnerKnotHoldsThatParameter)
{
    const QEL_Curve3d_ptr curve(nurbsOf<QEL_NurbsCurve3d, QEL_3dPoint>(
        3, {0, 0, 0, 0.5, 1, 1, 1},
        {QEL_3dPoint(0, 0, 0), QEL_3dPoint(-2.875, 1.625, -4), QEL_3dPoint(2.5, -0.25, 3.25),
         QEL_3dPoint(-1.875, 2.375, -3.5), QEL_3dPoint(2.625, 2.25, 3.625)}));
    const QEL_Surface3d_ptr surface = netSurface(
        3, {0, 0, 0, 1.0 / 3.0, 2.0 / 3.0, 1, 1, 1}, 1, {0, 1.0 / 3.0, 2.0 / 3.0, 1},
        {{QEL_3dPoint(-0.75, -2, 1.25), QEL_3dPoint(3, 0.25, 0), QEL_3dPoint(1.875, 2.875, -1.875),
          QEL_3dPoint(3.625, -3.875, 3.125)},
         {QEL_3dPoint(2, 1.25, 1.375), QEL_3dPoint(1.125, -2.125, -2.375), QEL_3dPoint(2.5, -2.5, 2.25),
          QEL_3dPoint(1.75, -1, 0.5)},
         {QEL_3dPoint(1.875, -2.375, 0), QEL_3dPoint(-2.125, 2.75, 0.875), QEL_3dPoint(-1.25, -1.625, 2.25),
          QEL_3dPoint(0.25, 3, -2)},
         {QEL_3dPoint(-2.125, 4, 3.375), QEL_3dPoint(1, -2.625, 1.375), QEL_3dPoint(-2.625, 1, -1.625),
          QEL_3dPoint(-3.75, 2, -1.25)},
         {QEL_3dPoint(3.5, -3.125, 1.625), QEL_3dPoint(-3.375, -0.875, 2), QEL_3dPoint(-3.375, 0.25, 3.375),
          QEL_3dPoint(1.125, -3.875, 0.875)},
         {QEL_3dPoint(-1.75, -2.875, -3.5), QEL_3dPoint(1.25, 0.375, -3.25), QEL_3dPoint(-0.375, 3.5, 0.25),
          QEL_3dPoint(3.75, 0.125, -2.625)}},
        {{1.5, 1.875, 2.375, 0.25},
         {2.125, 2.375, 2.125, 1.875},
         {0.75, 2.5, 1.875, 0.75},
         {0.25, 1.25, 0.5, 1.75},
         {1.875, 2.5, 1.625, 1.125},
         {1.125, 1.75, 1.25, 1.875}});
    // The ranges of u and v do not hold the start: the G1 ranges around it are searched.
    QEL_Interval T(0.4375, 0.75), U(0.5, 0.875), V(0.3125, 0.5625);
    const Pair p = localPair(curve, surface, 0.6875, QEL_2dPoint(0.375, 0.75), T, U, V);
    ASSERT_NE(p.d, QEL_UNSET);
    EXPECT_LE(std::fabs(p.uv[0] - 1.0 / 3.0), 2.0 * surface->getParameterSnapTolerances()[0]);
    expectLocalMinimum(curve, surface, p, T, U, V, 1e-9, 1);
}

} // namespace
