#include "qel/utils/DistUtils.h"

#include "qel/nurbs/NurbsSurface3d.h"

#include <gtest/gtest.h>

#include <cmath>

// Feet of the local point-surface search on nets with a pole (a row of the net that is one point):
// the search must leave the pole along the meridian on which the distance falls.

namespace {

using DU = QEL_DistUtils;

struct NetPoint {
    double xyz[3];
    double w;
};

// A rational net of degrees 2 by 3 on five by six points whose row u = 1 is one point (its last
// point with another weight); the corner point (3, 5) of the row before lies on that point too,
// so at the corner (1, 1) both derivatives vanish.
const NetPoint POLE_NET[5 * 6] = {
    {{0x1.fcp+1, -0x1.1p+3, -0x1.1p+3}, 0x1.3p+0},
    {{-0x1.1p+3, -0x1.1p+3, -0x1.ep+0}, 0x1.3p+0},
    {{-0x1.1p+3, -0x1.1p+3, -0x1.1p+3}, 0x1.3p+0},
    {{-0x1.1p+3, -0x1.1p+3, -0x1.1p+3}, 0x1.3p+0},
    {{-0x1.1p+3, -0x1.1p+3, -0x1.1p+3}, 0x1.3p+0},
    {{-0x1.1p+3, -0x1.ep-2, 0x0p+0}, 0x1.0fp+2},
    {{-0x1.08p+0, -0x1.6p-2, 0x1.56e1fc2f8f359p-997}, 0x1.74p+0},
    {{-0x1.98p+0, -0x1.98p+0, -0x1.98p+0}, 0x1.74p+0},
    {{0x1.9p-1, 0x1.9p-1, 0x1.9p-1}, 0x1.52p+1},
    {{0x1.9p-1, 0x1.9p-1, 0x1.9p-1}, 0x1.52p+1},
    {{-0x1.98p+1, -0x1.7p+1, 0x1.fcp+1}, 0x1.0fp+2},
    {{0x1.fcp+1, 0x1.fcp+1, 0x1.fcp+1}, 0x1p-2},
    {{0x1.fcp+1, 0x1.fcp+1, 0x1.fcp+1}, 0x1.0fp+2},
    {{0x1.fcp+1, 0x1.fcp+1, 0x1.fcp+1}, 0x1.0fp+2},
    {{0x1.fcp+1, 0x1.fcp+1, 0x1.fcp+1}, 0x1.0fp+2},
    {{0x1.fcp+1, -0x1.3cp+1, 0x1.fcp+1}, 0x1.0dp+2},
    {{0x1.fcp+1, 0x1.fcp+1, 0x1.fcp+1}, 0x1.0fp+2},
    {{0x1.fcp+1, -0x1.d8p+0, -0x1.08p+0}, 0x1.0ap+1},
    {{0x1.56e1fc2f8f359p-997, -0x1.34p+1, 0x1.8p-1}, 0x1.0fp+2},
    {{0x1.fcp+1, 0x1.fcp+1, 0x1.fcp+1}, 0x1.0fp+2},
    {{0x1.fcp+1, 0x1.fcp+1, -0x1.bcp+1}, 0x1.0fp+2},
    {{0x1.fcp+1, 0x1.fcp+3, 0x1.fcp+1}, 0x1.0fp+2},
    {{-0x1.d8p+0, -0x1.08p+0, -0x1.6p-2}, 0x1.d8p+0},
    {{-0x1.98p+0, -0x1.98p+0, -0x1.98p+0}, 0x1.74p+0},
    {{-0x1.98p+0, -0x1.98p+0, -0x1.98p+0}, 0x1.74p+0},
    {{-0x1.98p+0, -0x1.98p+0, -0x1.98p+0}, 0x1.74p+0},
    {{-0x1.98p+0, -0x1.98p+0, -0x1.98p+0}, 0x1.74p+0},
    {{-0x1.98p+0, -0x1.98p+0, -0x1.98p+0}, 0x1.74p+0},
    {{-0x1.98p+0, -0x1.98p+0, -0x1.98p+0}, 0x1.74p+0},
    {{-0x1.98p+0, -0x1.98p+0, -0x1.98p+0}, 0x1.ccp+0},
};

QEL_Surface3d_ptr poleSurface()
{
    auto* s = new QEL_NurbsSurface3d(QEL_KnotVector(2, 5, QEL_Interval(0, 1), true),
                                     QEL_KnotVector(3, 6, QEL_Interval(0, 1), true), true);
    for (size_t i = 0; i < 5; ++i)
        for (size_t j = 0; j < 6; ++j) {
            NetPoint const& n = POLE_NET[i * 6 + j];
            s->setControlPoint(i, j, QEL_3dPoint(n.xyz[0], n.xyz[1], n.xyz[2]));
            s->setControlWeight(i, j, n.w);
        }
    QEL_Surface3d_ptr surface;
    surface.Create(s);
    return surface;
}

// The cosine at which the distance falls from the foot uv into the domain along each parameter,
// from each side that lies in the domain (0 at a one-sided stationary foot, 1 straight towards
// the point); directions without speed (the pole's own) are left out.
double steepestFall(QEL_Surface3d_ptr const& s, QEL_3dPoint const& p, QEL_2dPoint const& uv)
{
    const QEL_Interval R[2] = {s->getDomain(QEL_PARAM_U), s->getDomain(QEL_PARAM_V)};
    double fall = 0.0;
    for (int dir = 0; dir < 2; ++dir)
        for (QEL_LimitSide side : {QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_ABOVE}) {
            const bool below = side == QEL_LIMIT_FROM_BELOW;
            if (!(below ? uv[dir] > R[dir].getMin() : uv[dir] < R[dir].getMax()))
                continue;
            const double o = uv[1 - dir];
            const QEL_LimitSide other = o >= R[1 - dir].getMax() ? QEL_LIMIT_FROM_BELOW : QEL_LIMIT_FROM_ABOVE;
            QEL_3dPoint q;
            QEL_3dVector su, sv;
            EXPECT_TRUE(s->evalDeriv1At(uv[0], uv[1], q, su, sv, dir == 0 ? side : other, dir == 0 ? other : side));
            QEL_3dVector const& D = dir == 0 ? su : sv;
            const QEL_3dVector d = p - q;
            if (!(D.Length() > 1e-9) || !(d.Length() > 0.0))
                continue;
            // Half the squared distance changes by -(d . D) per unit of the parameter upwards.
            const double rate = (below ? 1.0 : -1.0) * (d * D) / (d.Length() * D.Length());
            fall = std::fmax(fall, -rate);
        }
    return fall;
}

// The least distance from p over a grid of n by n parameters within h of uv (clamped to the domain).
double gridDistance(QEL_Surface3d_ptr const& s, QEL_3dPoint const& p, QEL_2dPoint const& uv, double h, int n)
{
    const QEL_Interval R[2] = {s->getDomain(QEL_PARAM_U), s->getDomain(QEL_PARAM_V)};
    double best = HUGE_VAL;
    for (int i = 0; i <= n; ++i)
        for (int j = 0; j <= n; ++j) {
            double x[2] = {uv[0] + h * (2.0 * i / n - 1.0), uv[1] + h * (2.0 * j / n - 1.0)};
            for (int k = 0; k < 2; ++k)
                x[k] = std::fmin(std::fmax(x[k], R[k].getMin()), R[k].getMax());
            QEL_3dPoint q;
            if (s->evalPointAt(x[0], x[1], q))
                best = std::fmin(best, p.Dist(q));
        }
    return best;
}

// From a start outside the domain with unset ranges the search is clamped onto the corner (0, 1)
// and its first step lands on the pole at the corner (1, 1), where neither derivative has speed;
// it must not end on the pole row, where the distance falls steeply into the domain along u.
TEST(DistUtilsPoleFeet, LocalFootLeavesAPoleCornerAlongTheSteepestMeridian)
{
    const QEL_Surface3d_ptr surface = poleSurface();
    ASSERT_TRUE(surface.IsValid() && surface->isValid());
    const QEL_3dPoint p(-0x1.38p+1, 0x1.1cp+1, -0x1.04p+1);
    QEL_3dPoint pole;
    ASSERT_TRUE(surface->evalPointAt(1.0, 0.5, pole));
    QEL_Interval U, V;
    QEL_3dPoint foot;
    QEL_2dPoint uv;
    double d = 0.0;
    QEL_CurveSide sides[2];
    DU::closestPoint(p, surface, QEL_2dPoint(-2.15625, 3.53125), U, V, foot, &uv, &d, sides);
    ASSERT_NE(uv, QEL_2dPoint::Unset);
    ASSERT_TRUE(surface->getDomain(QEL_PARAM_U).contains(uv[0]) && surface->getDomain(QEL_PARAM_V).contains(uv[1]));
    QEL_3dPoint q;
    ASSERT_TRUE(surface->evalPointAt(uv[0], uv[1], q));
    EXPECT_LE(q.Dist(foot), 1e-12);
    EXPECT_NEAR(d, p.Dist(foot), 1e-12);
    // It descended from the pole.
    EXPECT_LT(d, p.Dist(pole));
    EXPECT_LE(steepestFall(surface, p, uv), 1e-8) << uv[0] << " " << uv[1];
    // No point of the surface near the foot is nearer.
    for (double h : {1e-2, 1e-4})
        EXPECT_GE(gridDistance(surface, p, uv, h, 200), d - 1e-12) << h;
}

} // namespace
