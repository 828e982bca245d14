#include "qel/utils/DistUtils.h"

#include "qel/nurbs/NurbsSurface3d.h"
#include "tests/utils/DistFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

// Global surface feet whose search crept along a valley of the distance towards a border of the
// domain and stopped short of it, where the distance still falls.

namespace {

using DU = QEL_DistUtils;

// A biquadratic rational net (v with inner knots 1/3 and 2/3) whose points all have x and y at
// least 1.40625, and equal to it on the borders u = 1 and v = 1 alone; one light corner point lifts
// z there. The point lies below x = y = 1.40625 at a height the borders reach, so the distance is
// at least that to the line x = y = 1.40625, equal to it on both borders only, and falls towards
// them along a valley whose floor is flat to the sixth order.
QEL_Surface3d_ptr valleyNet()
{
    const QEL_3dPoint a(2.125, 2.125, 2.125), b(1.40625, 1.40625, 1.40625);
    const std::vector<std::vector<QEL_3dPoint>> net = {
        {a, a, QEL_3dPoint(2.125, 2.125, 1.40625), b, b},
        {b, b, b, QEL_3dPoint(1.40625, 1.40625, 1.90625), b},
        {b, b, b, b, QEL_3dPoint(1.40625, 1.40625, 3.96875)}};
    const std::vector<std::vector<double>> weights = {{3.3125, 3.3125, 2.953125, 2.953125, 2.953125},
                                                      {3.203125, 2.953125, 2.953125, 2.953125, 2.953125},
                                                      {2.953125, 2.953125, 2.953125, 2.953125, 0.25}};
    return dist_test::netSurface(2, {0, 0, 1, 1}, 2, {0, 0, 1.0 / 3, 2.0 / 3, 1, 1}, net, weights);
}

TEST(DistBorderFeet, GlobalFootReachesTheBorderAValleyFallsTowards)
{
    const QEL_Surface3d_ptr s = valleyNet();
    ASSERT_TRUE(s->isValid());
    const QEL_3dPoint p(-0.34375, -1.46875, 3.40625);
    QEL_3dPoint foot;
    QEL_2dPoint uv;
    double d = 0.0;
    DU::closestPoint(p, s, foot, &uv, &d, nullptr);
    ASSERT_TRUE(std::isfinite(d));
    EXPECT_NEAR(foot.Dist(s->getPointAt(uv[0], uv[1])), 0.0, 1e-12);
    EXPECT_NEAR(d, p.Dist(foot), 1e-12);
    // The convex hull bound, which the borders reach.
    const double bound = std::hypot(1.40625 - p[0], 1.40625 - p[1]);
    EXPECT_NEAR(d, bound, 1e-10 * bound);
    // No farther than a fine grid near the corner the valley runs to.
    double nearest = HUGE_VAL;
    const int n = 400;
    for (int i = 0; i <= n; ++i)
        for (int j = 0; j <= n; ++j) {
            const double u = 0.95 + 0.05 * i / n, v = 0.95 + 0.05 * j / n;
            nearest = std::fmin(nearest, p.Dist(s->getPointAt(u, v)));
        }
    EXPECT_LE(d, nearest + 1e-12 * nearest);
    // Stationary: along no parameter does the distance fall into the domain from the foot, from
    // either side that lies in it (per unit of length along the surface, against the scene).
    const QEL_Interval domain(0, 1);
    for (int dir = 0; dir < 2; ++dir)
        for (QEL_LimitSide side : {QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_ABOVE}) {
            const bool below = side == QEL_LIMIT_FROM_BELOW;
            if (below ? !(uv[dir] > domain.getMin()) : !(uv[dir] < domain.getMax()))
                continue;
            const QEL_LimitSide other = uv[1 - dir] >= 1.0 ? QEL_LIMIT_FROM_BELOW : QEL_LIMIT_FROM_ABOVE;
            QEL_3dPoint q;
            QEL_3dVector su, sv;
            ASSERT_TRUE(s->evalDeriv1At(uv[0], uv[1], q, su, sv, dir == 0 ? side : other, dir == 0 ? other : side));
            QEL_3dVector const& D = dir == 0 ? su : sv;
            if (D.Length() == 0.0)
                continue;
            const QEL_3dVector g = q - p;
            const double slope = (g * D) / (D.Length() * (QEL_3dVector(p[0], p[1], p[2]).Length() + g.Length()));
            EXPECT_LE(below ? slope : -slope, 1e-10) << "dir " << dir << " below " << below;
        }
}

} // namespace
