#include "qel/utils/DistUtils.h"

#include "qel/nurbs/NurbsSurface3d.h"
#include "tests/utils/DistFixtures.h"
#include "tests/utils/SurfaceFootChecks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

// Global surface feet, and the local searches they run, that ended short of the minimum: where
// the distance is flat to rounding while its gradient is not (beside the minimum a Newton step
// still moves the foot far above rounding but changes the distance by less than the rounding of
// the evaluated points, so a search that keeps the nearer of two feet by their computed distances
// alone keeps whichever rounds lower), and where a leaf of the net's subdivision holds a nearer
// minimum than the one its search descended to.

namespace {

using DU = QEL_DistUtils;
using dist_test::expectOneSidedStationary;
using dist_test::netSurface;


// The global foot of p on s over the domain [0, 1]^2 is no farther than any point of a fine grid,
// lies where the local search from the grid's nearest point ends, and is stationary.
void expectNoFartherThanGrid(QEL_Surface3d_ptr const& s, QEL_3dPoint const& p, std::string const& at)
{
    ASSERT_TRUE(s->isValid()) << at;
    QEL_3dPoint foot;
    QEL_2dPoint uv;
    double d = 0.0;
    QEL_CurveSide sides[2];
    DU::closestPoint(p, s, foot, &uv, &d, sides);
    double nearest = HUGE_VAL;
    QEL_2dPoint grid;
    const int n = 200;
    for (int i = 0; i <= n; ++i)
        for (int j = 0; j <= n; ++j) {
            QEL_3dPoint q;
            ASSERT_TRUE(s->evalPointAt(i / double(n), j / double(n), q)) << at;
            if (p.Dist(q) < nearest) {
                nearest = p.Dist(q);
                grid = QEL_2dPoint(i / double(n), j / double(n));
            }
        }
    EXPECT_LE(d, nearest + 1e-12) << at;
    // The local search from the grid's nearest point ends on the same foot.
    QEL_Interval U(0, 1), V(0, 1);
    QEL_3dPoint local;
    double ld = 0.0;
    DU::closestPoint(p, s, grid, U, V, local, nullptr, &ld, nullptr);
    EXPECT_NEAR(d, ld, 1e-12) << at;
    expectOneSidedStationary(s, p, uv, QEL_Interval(0, 1), QEL_Interval(0, 1), 1e-10, at);
}

} // namespace

// A bilinear-by-cubic net whose control points nearly all coincide: at u = 0 the surface runs
// through a narrow V towards the point, with derivatives along u and v all but parallel. The foot
// lies on the border u = 0, within the snap tolerance of which the search ends; the polish of v
// with u held there reached the minimum, but its point rounds 1.4e-15 farther than the one it
// started from (a Newton step short, gradient 2.7e-8 against the speed 41), and was dropped.
TEST(DistGlobalSurfaceFeet, FootPolishedBesideABorderIsKeptWhenNoFartherToRounding)
{
    const double a = 3.96875, b = -10.75;
    const QEL_3dPoint A(a, a, a), B(b, b, b);
    const QEL_Surface3d_ptr s = netSurface(1, {0, 1.0 / 3, 2.0 / 3, 1}, 3, {0, 0, 0, 0.5, 1, 1, 1},
                                            {{QEL_3dPoint(3.8125, -3.8125, a), A, A, A, A},
                                             {A, A, A, QEL_3dPoint(a, a, b), B},
                                             {B, QEL_3dPoint(b, 15.875, a), A, A, A},
                                             {A, A, A, A, A}});
    ASSERT_TRUE(s->isValid());
    const QEL_3dPoint p(a, -2.46875, a);
    const QEL_Interval D(0, 1);
    QEL_3dPoint foot;
    QEL_2dPoint uv;
    double d = 0.0;
    QEL_CurveSide sides[2];
    DU::closestPoint(p, s, foot, &uv, &d, sides);
    EXPECT_EQ(uv[0], 0.0);
    EXPECT_EQ(sides[0], QEL_CURVE_START);
    EXPECT_NEAR(d, 0.1292410146632, 1e-12);
    expectOneSidedStationary(s, p, uv, D, D, 1e-12, "global");
    // The local search that the global one runs on one leaf of the net, and one over the domain.
    struct Local {
        QEL_2dPoint start;
        QEL_Interval U, V;
    };
    for (Local const& l : {Local{QEL_2dPoint(0, 1.0 / 48), QEL_Interval(0, 1.0 / 12), QEL_Interval(0, 0.125)},
                           Local{QEL_2dPoint(0, 1.0 / 48), D, D}}) {
        QEL_Interval U = l.U, V = l.V;
        DU::closestPoint(p, s, l.start, U, V, foot, &uv, &d, sides);
        EXPECT_NEAR(d, 0.1292410146632, 1e-12);
        expectOneSidedStationary(s, p, uv, l.U, l.V, 1e-12, "local in [0, " + std::to_string(l.U[1]) + "]");
    }
}

// A rational patch, cubic by linear, that passes 0.0032 from the point near the border u = 0,
// while another minimum 0.040 away lies in the next leaf of the net's subdivision: the search from
// the leaf that holds the nearer one started at its nearest control point and descended to the
// farther one. The global foot is no farther than any point of a fine grid over the domain.
TEST(DistGlobalSurfaceFeet, GlobalFootIsNoFartherThanAGridOfTheSurface)
{
    const double a = -0.78125, b = 1.1875, c = 3.28125, e = -1.65625, m = -0.78124999999999989;
    const QEL_Surface3d_ptr s = netSurface(
        3, {0, 0, 0, 0.5, 1, 1, 1}, 1, {0, 1.0 / 3, 2.0 / 3, 1},
        {{QEL_3dPoint(b, b, b), QEL_3dPoint(a, a, c), QEL_3dPoint(a, b, b), QEL_3dPoint(c, e, b)},
         {QEL_3dPoint(c, c, b), QEL_3dPoint(m, m, 3.2812499999999996), QEL_3dPoint(a, b, -1.78125),
          QEL_3dPoint(-2.3125, a, b)},
         {QEL_3dPoint(e, c, c), QEL_3dPoint(b, -3.5625000000000004, -0.78125000000000011), QEL_3dPoint(c, b, c),
          QEL_3dPoint(c, e, c)},
         {QEL_3dPoint(e, e, c), QEL_3dPoint(a, b, 2.71875), QEL_3dPoint(-0.1875, e, b), QEL_3dPoint(a, a, a)},
         {QEL_3dPoint(e, b, c), QEL_3dPoint(-2.5625, a, b), QEL_3dPoint(c, b, b), QEL_3dPoint(c, c, e)}},
        {{3.125, 4.15625, 2.140625, 1.71875},
         {1.265625, 0.765625, 4.15625, 4.125},
         {4.140625, 2.90625, 3, 1.625},
         {1.4375, 1.296875, 2.125, 2.671875},
         {0.40625, 0.90625, 4.234375, 1.96875}});
    expectNoFartherThanGrid(s, QEL_3dPoint(-0.054773985239852462, -0.058680235239852462, 2.5086485239852401),
                            "rational");
}

// Polynomial nets that fold back on themselves, with two minima in one leaf of the subdivision
// or beside it: the leaf holding the foot that a neighbour's search found was taken as settled by
// it (0.013 reported where the surface passes 0.0006 away), and a leaf whose search ran off to
// that foot, as near as the nearest, was not searched again (0.019 reported for 0.0003; 0.010
// for 0.0006 once the first was mended); nor one whose search ended on a border of the domain
// inside the leaf, while another minimum on the other border at its corner lay nearer (1.2131
// reported for 1.2109, 3.8189 for 3.8072).
TEST(DistGlobalSurfaceFeet, LeafHoldingOrLeavingTheFoundFootIsSearchedWhereTheDistanceIsNotConvex)
{
    {
        const double a = -1.84375, b = -2.90625;
        const QEL_3dPoint A(a, a, a);
        const QEL_Surface3d_ptr s = netSurface(
            3, {0, 0, 0, 1.0 / 3, 2.0 / 3, 1, 1, 1}, 3, {0, 0, 0, 0.5, 1, 1, 1},
            {{QEL_3dPoint(a, a, b), A, QEL_3dPoint(b, a, a), A, QEL_3dPoint(2.75, b, b)},
             {QEL_3dPoint(2.28125, a, a), QEL_3dPoint(b, 8.5, a), QEL_3dPoint(b, a, b), QEL_3dPoint(b, a, b),
              QEL_3dPoint(b, b, a)},
             {QEL_3dPoint(b, a, a), QEL_3dPoint(b, -2.5, a), A, QEL_3dPoint(a, b, a), QEL_3dPoint(a, b, 0.8125)},
             {A, A, QEL_3dPoint(b, -3.53125, a), QEL_3dPoint(b, a, a), QEL_3dPoint(a, b, b)},
             {QEL_3dPoint(a, -2.65625, a), QEL_3dPoint(b, b, b), QEL_3dPoint(b, a, a), QEL_3dPoint(b, 2.84375, a),
              QEL_3dPoint(b, a, a)},
             {QEL_3dPoint(b, a, a), QEL_3dPoint(a, b, a), QEL_3dPoint(3.15625, -0.90625, b), QEL_3dPoint(b, a, a),
              QEL_3dPoint(b, a, a)}});
        expectNoFartherThanGrid(s, QEL_3dPoint(-2.1572903054475314, 1.7488845618208866, -2.0140660699398718),
                                "two minima in one leaf");
    }
    {
        const double a = 0.96875, b = -2.28125, c = -3.59375, e = 0.625;
        const QEL_Surface3d_ptr s =
            netSurface(1, {0, 0.5, 1}, 3, {0, 0, 0, 0.5, 1, 1, 1},
                       {{QEL_3dPoint(1.15625, a, b), QEL_3dPoint(e, 0.5, b), QEL_3dPoint(a, a, b),
                         QEL_3dPoint(a, 3.28125, c), QEL_3dPoint(b, e, b)},
                        {QEL_3dPoint(b, b, c), QEL_3dPoint(a, e, 1.0625), QEL_3dPoint(a, e, b),
                         QEL_3dPoint(e, -1.125, a), QEL_3dPoint(c, -7.375, a)},
                        {QEL_3dPoint(2.09375, c, b), QEL_3dPoint(a, c, c), QEL_3dPoint(b, b, c), QEL_3dPoint(e, b, e),
                         QEL_3dPoint(e, c, c)}});
        expectNoFartherThanGrid(s, QEL_3dPoint(0.9780040979385376, 0.80595177412033081, -2.2992702126502991),
                                "a leaf's search runs off to a foot on a border");
    }
    {
        const double c = -10, e = 0.90625, f = 3.25, g = 3.46875, h = -3.09375;
        const QEL_Surface3d_ptr s =
            netSurface(2, {0, 0, 0.25, 1, 1}, 3, {0, 0, 0, 1, 1, 1},
                       {{QEL_3dPoint(c, e, f), QEL_3dPoint(0.28125, f, c), QEL_3dPoint(-3.71875, c, g),
                         QEL_3dPoint(c, h, e)},
                        {QEL_3dPoint(e, e, g), QEL_3dPoint(h, e, f), QEL_3dPoint(e, c, 2.78125), QEL_3dPoint(g, g, c)},
                        {QEL_3dPoint(c, 1.375, g), QEL_3dPoint(c, h, h), QEL_3dPoint(f, h, g), QEL_3dPoint(f, f, h)},
                        {QEL_3dPoint(f, -13.875, 1), QEL_3dPoint(h, e, g), QEL_3dPoint(f, f, g),
                         QEL_3dPoint(h, f, f)}});
        expectNoFartherThanGrid(s, QEL_3dPoint(-3.4404652383592391, -1.766726361380683, 1.281189547644721),
                                "a leaf's search runs off to the found foot");
    }
    {
        const double a = -5.875, b = -2.09375;
        const QEL_3dPoint A(a, a, a), B(a, b, b);
        const QEL_Surface3d_ptr s = netSurface(
            3, {0, 0, 0, 0.5, 2.0 / 3, 1, 1, 1}, 2, {0, 0, 0.5, 1, 1},
            {{QEL_3dPoint(a, a, -7), B, B, B},
             {B, QEL_3dPoint(-0.25, a, b), QEL_3dPoint(3.1875, b, a), A},
             {A, QEL_3dPoint(b, b, a), QEL_3dPoint(a, 0.9375, b), B},
             {QEL_3dPoint(a, b, a), QEL_3dPoint(a, b, 2.8125), QEL_3dPoint(b, a, a), B},
             {QEL_3dPoint(b, a, a), QEL_3dPoint(-1.84375, b, b), QEL_3dPoint(a, a, 3.65625), QEL_3dPoint(a, a, b)},
             {QEL_3dPoint(a, a, b), QEL_3dPoint(b, b, b), QEL_3dPoint(a, b, a), QEL_3dPoint(a, b, a)}});
        expectNoFartherThanGrid(s, QEL_3dPoint(-6.875, a, a), "minima on two borders at the corner of a leaf");
    }
    {
        const double a = 3.28125, b = -4;
        const QEL_3dPoint A(a, b, b);
        const QEL_Surface3d_ptr s = netSurface(1, {0, 1.0 / 3, 0.5, 1}, 2, {0, 0, 1, 1},
                                                {{A, A, A},
                                                 {QEL_3dPoint(a, 2.96875, b), QEL_3dPoint(3, b, -2.65625),
                                                  QEL_3dPoint(a, 3, b)},
                                                 {A, A, QEL_3dPoint(-2.375, b, 3.65625)},
                                                 {QEL_3dPoint(b, 3, -2.65625), A, QEL_3dPoint(a, 3.65625, b)}});
        expectNoFartherThanGrid(s, QEL_3dPoint(-2.375, 3.65625, -6.25), "minima on two borders of a bilinear net");
    }
}

// A rational patch whose points all lie on the line x = y = z but for one corner's: the distance
// is the point's distance from the line along a curve of the domain, a valley whose floor it
// does not see, while its gradient across the floor is still well above rounding. The Newton
// steps, the derivatives all but parallel, ran along the floor, so the feet stayed beside it.
TEST(DistGlobalSurfaceFeet, FootInAValleyOfANetOnALineLiesOnItsFloor)
{
    const double a = -2.0625, b = 3.96875, w = 4.234375, k = 1.21875;
    const QEL_3dPoint A(a, a, a), B(b, b, b);
    const QEL_Surface3d_ptr s = netSurface(3, {0, 0, 0, 1, 1, 1}, 3, {0, 0, 0, 1, 1, 1},
                                            {{A, A, A, B}, {B, B, B, B}, {B, B, B, B}, {B, B, B, QEL_3dPoint(b, a, a)}},
                                            {{k, k, w, w}, {w, w, w, w}, {w, w, w, w}, {w, w, w, k}});
    ASSERT_TRUE(s->isValid());
    const QEL_3dPoint p(a, a, 3.25);
    // Its distance from the line.
    const double mean = (a + a + 3.25) / 3.0;
    const double line = std::sqrt(2.0 * (a - mean) * (a - mean) + (3.25 - mean) * (3.25 - mean));
    const QEL_Interval D(0, 1);
    QEL_3dPoint foot;
    QEL_2dPoint uv;
    double d = 0.0;
    DU::closestPoint(p, s, foot, &uv, &d, nullptr);
    EXPECT_NEAR(d, line, 1e-12);
    expectOneSidedStationary(s, p, uv, D, D, 1e-10, "global");
    // The local search from where the global one ended beside the floor. Along the floor the
    // distance falls towards v = 0 by far less than its rounding, where the surface moves along v
    // at a thousandth of its size: only the step across the floor is asked of it.
    QEL_Interval U = D, V = D;
    DU::closestPoint(p, s, QEL_2dPoint(0.036966405043173604, 0.00011430664522119365), U, V, foot, &uv, &d, nullptr);
    EXPECT_NEAR(d, line, 1e-12);
    expectOneSidedStationary(s, p, uv, D, D, 1e-10, "local", 0);
}

// A bilinear-by-quadratic net most of whose points coincide: towards the point its surface runs
// in a narrow valley, the derivatives along u and v all but parallel, down to the knot v = 1/3.
// The search stopped beside the floor; its polish went on far along the floor, but its point
// rounded a unit farther than the one it started from, and the foot was put back beside the floor
// (a gradient of 2e-8 against the speed 6).
TEST(DistGlobalSurfaceFeet, FootPolishedAlongAValleyIsKeptWhenFartherByRoundingAlone)
{
    const double a = -0.40625, b = -0.75, c = -0.5, e = 3.21875, f = 10.25, g = 3.9375;
    const QEL_3dPoint A(a, b, c);
    const QEL_Surface3d_ptr s =
        netSurface(1, {0, 0.5, 0.5, 1}, 2, {0, 0, 1.0 / 3, 2.0 / 3, 1, 1},
                   {{A, QEL_3dPoint(a, e, c), QEL_3dPoint(a, f, c), A, A},
                    {A, QEL_3dPoint(c, e, f), A, A, A},
                    {QEL_3dPoint(a, c, c), A, A, QEL_3dPoint(g, -1.6875, g), A},
                    {QEL_3dPoint(a, e, c), QEL_3dPoint(g, b, e), A, A, A}});
    ASSERT_TRUE(s->isValid());
    const QEL_3dPoint p(e, b, a);
    const QEL_Interval D(0, 1);
    QEL_3dPoint foot;
    QEL_2dPoint uv;
    double d = 0.0;
    DU::closestPoint(p, s, foot, &uv, &d, nullptr);
    expectOneSidedStationary(s, p, uv, D, D, 1e-10, "global");
    // The local search of the leaf whose start led into the valley.
    QEL_Interval U(0.875, 1), V(0.25, 1.0 / 3);
    const QEL_Interval U0 = U, V0 = V;
    DU::closestPoint(p, s, QEL_2dPoint(0.9375, 0.3125), U, V, foot, &uv, &d, nullptr);
    expectOneSidedStationary(s, p, uv, U0, V0, 1e-10, "local");
}
