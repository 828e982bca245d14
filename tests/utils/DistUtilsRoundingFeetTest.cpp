#include "qel/utils/DistUtils.h"

#include "qel/nurbs/NurbsSurface3d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

// Feet where the distance is flat to rounding while its gradient is not: beside the minimum a
// Newton step still moves the foot far above rounding but changes the distance by less than the
// rounding of the evaluated points, so a search that keeps the nearer of two feet by their
// computed distances alone keeps whichever rounds lower.

namespace {

using DU = QEL_DistUtils;

QEL_Surface3d_ptr makeSurface(size_t pu, std::vector<double> const& ku, size_t pv, std::vector<double> const& kv,
                              std::vector<std::vector<QEL_3dPoint>> const& rows)
{
    QEL_ListOfDouble u, v;
    for (double k : ku)
        u.Append(k);
    for (double k : kv)
        v.Append(k);
    auto* s = new QEL_NurbsSurface3d(QEL_KnotVector(pu, u), QEL_KnotVector(pv, v), false);
    for (size_t i = 0; i < rows.size(); ++i)
        for (size_t j = 0; j < rows[i].size(); ++j)
            s->setControlPoint(i, j, rows[i][j]);
    QEL_Surface3d_ptr p;
    p.Create(s);
    return p;
}

// The distance from p falls into the ranges along neither parameter at uv, from each side that
// lies in its range, faster than tol times the scene's size per unit of length along the surface.
void expectOneSidedStationary(QEL_Surface3d_ptr const& s, QEL_3dPoint const& p, QEL_2dPoint const& uv,
                              QEL_Interval const& U, QEL_Interval const& V, double tol, std::string const& at)
{
    ASSERT_TRUE(U.contains(uv[0]) && V.contains(uv[1])) << at;
    QEL_Interval const* R[2] = {&U, &V};
    for (int dir = 0; dir < 2; ++dir)
        for (QEL_LimitSide side : {QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_ABOVE}) {
            const bool below = side == QEL_LIMIT_FROM_BELOW;
            if (below ? !(uv[dir] > R[dir]->getMin()) : !(uv[dir] < R[dir]->getMax()))
                continue;
            const QEL_LimitSide other = uv[1 - dir] >= R[1 - dir]->getMax() ? QEL_LIMIT_FROM_BELOW : QEL_LIMIT_FROM_ABOVE;
            QEL_3dPoint q;
            QEL_3dVector su, sv;
            ASSERT_TRUE(s->evalDeriv1At(uv[0], uv[1], q, su, sv, dir == 0 ? side : other, dir == 0 ? other : side))
                << at;
            QEL_3dVector const& D = dir == 0 ? su : sv;
            const QEL_3dVector d = q - p;
            const double slope = (d * D) / (D.Length() * (QEL_3dVector(p[0], p[1], p[2]).Length() + d.Length()));
            EXPECT_LE(below ? slope : -slope, tol) << at << " dir " << dir << " below " << below;
        }
}

} // namespace

// A bilinear-by-cubic net whose control points nearly all coincide: at u = 0 the surface runs
// through a narrow V towards the point, with derivatives along u and v all but parallel. The foot
// lies on the border u = 0, within the snap tolerance of which the search ends; the polish of v
// with u held there reached the minimum, but its point rounds 1.4e-15 farther than the one it
// started from (a Newton step short, gradient 2.7e-8 against the speed 41), and was dropped.
TEST(DistRoundingFeet, FootPolishedBesideABorderIsKeptWhenNoFartherToRounding)
{
    const double a = 3.96875, b = -10.75;
    const QEL_3dPoint A(a, a, a), B(b, b, b);
    const QEL_Surface3d_ptr s = makeSurface(1, {0, 1.0 / 3, 2.0 / 3, 1}, 3, {0, 0, 0, 0.5, 1, 1, 1},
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
