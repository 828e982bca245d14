#include "qel/utils/DistUtils.h"

#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "tests/utils/DistFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

// Global curve-surface pairs on a surface that jumps along u at a double knot of its linear
// direction: a parameter within the snap tolerance of the jump is evaluated on it, from below on
// the lower sheet, so the searches there must keep to one sheet. Each pair is checked for
// one-sided stationarity on the sheet of its reported surface point.

namespace {

using DU = QEL_DistUtils;
using namespace dist_test;

const QEL_3dPoint ARC_START(-0.34375, -2.65625, 2.4375);

// The quadratic of the fixtures, from start.
QEL_Curve3d_ptr arc(QEL_3dPoint const& start = ARC_START)
{
    return nurbsOf<QEL_NurbsCurve3d, QEL_3dPoint>(
        2, {0, 0, 3, 3}, {start, QEL_3dPoint(2.4375, 2.4375, 2.4375), QEL_3dPoint(2.4375, 2.4375, 3.4375)});
}

const std::vector<double> CUBIC_V = {0, 0, 0, 1, 2, 3, 3, 3};

// Linear in u over [1, 3.5] with a jump at u = 3 (columns 1 and 2 apart), cubic in v over [0, 3]
// (or of degree pv over the knots kv).
QEL_Surface3d_ptr jumpSurface(std::vector<std::vector<QEL_3dPoint>> const& columns,
                              std::vector<double> const& kv = CUBIC_V, size_t pv = 3)
{
    return netSurface(1, {1, 3, 3, 3.5}, pv, kv, columns);
}

// Half the squared distance does not descend into the domain along t, u or v, one-sidedly, on
// the sheet the surface point lies on; along u not at all where the sheets there differ.
void expectStationaryOnItsSheet(QEL_Curve3d_ptr const& curve, QEL_Surface3d_ptr const& surface, double d,
                                QEL_3dPoint const& pc, QEL_3dPoint const& ps, double t, QEL_2dPoint const& uv)
{
    ASSERT_TRUE(curve->getDomain().contains(t));
    EXPECT_NEAR(pc.Dist(ps), d, 1e-13);
    EXPECT_NEAR(pc.Dist(curve->getPointAt(t)), 0.0, 1e-13);
    const double scene = 1.0 + QEL_3dVector(ps[0], ps[1], ps[2]).Length() + d;
    // The sheet of the surface point: the limit side along u that evaluates to it.
    int sheet = -1;
    QEL_3dPoint q[2];
    for (int side = 0; side < 2; ++side) {
        ASSERT_TRUE(surface->evalPointAt(uv[0], uv[1], q[side], static_cast<QEL_LimitSide>(side),
                                         QEL_LIMIT_FROM_BELOW));
        if (sheet < 0 && q[side].Dist(ps) <= 1e-13 * scene)
            sheet = side;
    }
    ASSERT_GE(sheet, 0) << "the surface point lies on neither sheet";
    const bool jump = q[0].Dist(q[1]) > 1e-9 * scene;
    const QEL_Interval D[3] = {surface->getDomain(QEL_PARAM_U), surface->getDomain(QEL_PARAM_V), curve->getDomain()};
    const double x[3] = {uv[0], uv[1], t};
    for (int k = 0; k < 3; ++k)
        for (int side = 0; side < 2; ++side) {
            if (k == 0 && jump)
                continue;
            const QEL_LimitSide s = static_cast<QEL_LimitSide>(side);
            QEL_3dPoint p;
            QEL_3dVector a, b, gap;
            double slope = 0.0;
            if (k < 2) {
                ASSERT_TRUE(surface->evalDeriv1At(uv[0], uv[1], p, a, b, k == 0 ? s : static_cast<QEL_LimitSide>(sheet),
                                                  k == 1 ? s : QEL_LIMIT_FROM_BELOW));
                gap = p - pc;
                slope = gap * (k == 0 ? a : b);
                a = k == 0 ? a : b;
            } else {
                ASSERT_TRUE(curve->evalDeriv1At(t, p, a, s));
                gap = p - ps;
                slope = gap * a;
            }
            const double tol = 1e-10 * scene * a.Length();
            if (side == QEL_LIMIT_FROM_BELOW && x[k] > D[k].getMin()) {
                EXPECT_LE(slope, tol) << "parameter " << k << " descends from below";
            }
            if (side == QEL_LIMIT_FROM_ABOVE && x[k] < D[k].getMax()) {
                EXPECT_GE(slope, -tol) << "parameter " << k << " descends from above";
            }
        }
}

struct JumpCase {
    char const* what;
    std::vector<std::vector<QEL_3dPoint>> columns;
    std::vector<double> kv = CUBIC_V;
    size_t pv = 3;
    QEL_3dPoint start = ARC_START;
};

// In the first case the net samples repeat u = 3 across the jump, so that the pair's sample
// range along u is [3, 3]; the search over the domains from there ended inside the snap zone
// above the jump, on the lower sheet, with v still 0.04 from stationary. In the second the lower
// sheet is one point: the search over the domains from the pair found on the upper sheet, at
// u = 3, evaluated u = 3 from below, ended farther and was dropped, so that the curve parameter
// stayed held at the end of its sample range. In the third the distance on the upper sheet falls
// towards the jump: the search crept to just beyond the snap zone (u = 3 + 2.5e-6 and a little),
// and the search piece by piece from there went onto the jump on the lower piece, the way the
// distance falls but across the jump, found that sheet farther and left the pair descending
// along u (0.37). In the fourth the sample range is [3, 3] again and the search over the domains
// from the upper sheet there slipped into the snap zone above the jump, onto the nearer lower
// sheet, where the polish in the zone put u back onto the jump, across it, and left v descending
// (by 44).
TEST(DistCurveSurfaceJumps, GlobalPairKeepsToOneSheetOfAJump)
{
    const QEL_3dPoint a(0.09375, 0.09375, 0.09375), b(2.4375, 2.4375, 2.4375), m(-3.65625, -3.65625, -3.65625),
        f(-10.75, -10.75, -10.75);
    const std::vector<JumpCase> cases = {
        {"sample range [3, 3]",
         {{QEL_3dPoint(-0.1875, -0.1875, -0.1875), QEL_3dPoint(-0.21875, -0.1875, -10.75), f,
           QEL_3dPoint(-10.75, -1.84375, -1.03125), QEL_3dPoint(-0.34375, 1e-300, -2.40625),
           QEL_3dPoint(-2.6875, -10.75, -2.25)},
          {QEL_3dPoint(-1.90625, -2.59375, 2.4375), QEL_3dPoint(2.4375, 2.9375, 2.4375), b,
           QEL_3dPoint(2.4375, 2.4375, 0.09375), a, a},
          {a, a, a, a, a, a},
          {a, a, QEL_3dPoint(0.09375, 2.4375, 2.4375), b, QEL_3dPoint(2.4375, 2.4375, -2.09375),
           QEL_3dPoint(2.4375, -2.6875, -10.75)}}},
        {"lower sheet one point",
         {{m, m, m, m, m, m},
          {m, m, m, m, m, m},
          {m, QEL_3dPoint(-3.65625, -0.1875, -0.1875), QEL_3dPoint(-0.1875, -0.1875, -0.1875), f, f,
           QEL_3dPoint(-2.6875, -10.75, -10.75)},
          {f, f, f, f, f, f}}},
        {"upper sheet falling towards the jump",
         {{QEL_3dPoint(-0.1875, -0.1875, -0.1875), QEL_3dPoint(-0.1875, -0.1875, -10.75), f, f,
           QEL_3dPoint(-0.84375, -0.34375, 2.4375), b},
          {b, b, b, b, b, QEL_3dPoint(2.4375, 2.4375, -0.4375)},
          {QEL_3dPoint(-0.1875, -0.1875, -0.1875), QEL_3dPoint(-0.1875, -0.1875, -0.1875),
           QEL_3dPoint(-2.6875, -10.75, 9.75), b, QEL_3dPoint(1e-300, -0.1875, -0.1875),
           QEL_3dPoint(-0.1875, -0.1875, -0.1875)},
          {QEL_3dPoint(-0.1875, -0.1875, -10.75), f, f, QEL_3dPoint(-10.75, -2.6875, -10.75),
           QEL_3dPoint(-10.75, -16, -2.46875), QEL_3dPoint(-1.84375, -1.03125, -0.34375)}},
         {0, 0, 0, 2.0 / 3, 4.0 / 3, 2, 2, 2}},
        {"slipping from the upper sheet onto the lower",
         {{QEL_3dPoint(-3.96875, -3.96875, -3.96875), QEL_3dPoint(-3.96875, -3.65625, -3.65625), m, m, m},
          {QEL_3dPoint(-3.65625, -0.1875, -0.1875), QEL_3dPoint(-0.1875, -0.1875, -0.1875), f, f,
           QEL_3dPoint(-2.6875, -10.75, -10.75)},
          {f, QEL_3dPoint(-10.75, -2.6875, -10.75), f, f, QEL_3dPoint(-10.75, -10.75, -2.6875)},
          {f, f, QEL_3dPoint(-10.75, -0.75, -0.1875), QEL_3dPoint(-0.1875, -2.6875, -10.75), f}},
         {0, 0, 1.0 / 3, 2.0 / 3, 1, 1},
         2,
         QEL_3dPoint(-0.34375, 2.4375, -0.84375)},
    };
    for (JumpCase const& c : cases) {
        SCOPED_TRACE(c.what);
        const QEL_Curve3d_ptr curve = arc(c.start);
        const QEL_Surface3d_ptr surface = jumpSurface(c.columns, c.kv, c.pv);
        QEL_3dPoint pc, ps;
        double t = 0.0;
        QEL_2dPoint uv;
        const double d = DU::evalMinDist(curve, surface, &pc, &ps, &t, &uv);
        ASSERT_TRUE(std::isfinite(d));
        expectStationaryOnItsSheet(curve, surface, d, pc, ps, t, uv);
    }
}

// The local search over the domains from the domains' start, on a surface whose upper sheet
// falls towards the jump: it crept to just beyond the snap zone above the jump with all three
// parameters descending (by up to 0.38), and the search piece by piece from there went onto the
// lower piece at the jump, across it, and kept nothing.
TEST(DistCurveSurfaceJumps, LocalPairKeepsToTheSheetItCreptAlong)
{
    const QEL_3dPoint m(-3.65625, -3.65625, -3.65625), h(0.53125, 0.53125, 0.53125), b(2.4375, 2.4375, 2.4375);
    const QEL_Surface3d_ptr surface = jumpSurface(
        {{m, m, m, m, m, m},
         {m, h, h, QEL_3dPoint(0.53125, -3.65625, 2.4375), b, b},
         {QEL_3dPoint(2.4375, -2.78125, 2.4375), QEL_3dPoint(-1.46875, 2.4375, 2.4375), b,
          QEL_3dPoint(2.4375, 3.96875, 3.96875), QEL_3dPoint(2.4375, -0.4375, -0.1875),
          QEL_3dPoint(-0.1875, -0.1875, -3.65625)},
         {m, m, m, m, m, m}});
    const QEL_Curve3d_ptr curve = arc();
    QEL_Interval T = curve->getDomain(), U = surface->getDomain(QEL_PARAM_U), V = surface->getDomain(QEL_PARAM_V);
    QEL_3dPoint pc, ps;
    double t = 0.0;
    QEL_2dPoint uv;
    const double d = DU::evalMinDist(curve, surface, T.getMin(), QEL_2dPoint(U.getMin(), V.getMin()), T, U, V, &pc,
                                     &ps, &t, &uv);
    ASSERT_TRUE(std::isfinite(d));
    expectStationaryOnItsSheet(curve, surface, d, pc, ps, t, uv);
}

} // namespace
