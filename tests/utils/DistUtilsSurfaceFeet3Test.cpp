#include "qel/utils/DistUtils.h"

#include "../support/CountingNurbsSurface.h"

#include "qel/nurbs/NurbsSurface3d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

// Local surface feet that end beside an inner knot, within the evaluator's snap tolerance of it
// (there a parameter is evaluated as on the knot): each foot is stationary one-sidedly along both
// parameters, as the derivatives from above and from below say.

namespace {

using DU = QEL_DistUtils;

struct Net {
    size_t pu;
    std::vector<double> ku;  // as stored, without the outermost knots
    size_t pv;
    std::vector<double> kv;
    std::vector<std::vector<QEL_3dPoint>> points;  // row i along v
    std::vector<std::vector<double>> weights;      // empty: polynomial
};

QEL_Surface3d_ptr makeSurface(Net const& n)
{
    QEL_ListOfDouble u, v;
    for (double k : n.ku)
        u.Append(k);
    for (double k : n.kv)
        v.Append(k);
    auto* s = new QEL_NurbsSurface3d(QEL_KnotVector(n.pu, u), QEL_KnotVector(n.pv, v), !n.weights.empty());
    for (size_t i = 0; i < n.points.size(); ++i)
        for (size_t j = 0; j < n.points[i].size(); ++j) {
            s->setControlPoint(i, j, n.points[i][j]);
            if (!n.weights.empty())
                s->setControlWeight(i, j, n.weights[i][j]);
        }
    QEL_Surface3d_ptr p;
    p.Create(s);
    return p;
}

// The distance from p does not fall into the ranges along either parameter at uv, with the
// derivative from above upwards and from below downwards (so that kinks pass), relative to the
// speed and the scene. Within the snap tolerance of one of the knots (where the evaluator puts a
// parameter onto the knot) the minimum may lie inside that zone: the slope there may be up to the
// zone's width times the second derivative of half the squared distance. With zoneWidths 2 the
// same holds up to twice the snap tolerance from a knot: a foot at the zone's edge is as near to a
// minimum inside it as any parameter gets.
void expectOneSidedStationary(QEL_Surface3d_ptr const& s, QEL_3dPoint const& p, QEL_2dPoint const& uv,
                              QEL_Interval const& U, QEL_Interval const& V, std::vector<double> const (&knots)[2],
                              std::string const& at, double zoneWidths = 1.0)
{
    ASSERT_TRUE(U.contains(uv[0]) && V.contains(uv[1])) << at;
    QEL_Interval const* R[2] = {&U, &V};
    for (int dir = 0; dir < 2; ++dir)
        for (QEL_LimitSide side : {QEL_LIMIT_FROM_ABOVE, QEL_LIMIT_FROM_BELOW}) {
            const bool up = side == QEL_LIMIT_FROM_ABOVE;
            if (up ? !(uv[dir] < (*R[dir])[1]) : !(uv[dir] > (*R[dir])[0]))
                continue;
            const QEL_LimitSide other = uv[1 - dir] == (*R[1 - dir])[0] ? QEL_LIMIT_FROM_ABOVE : QEL_LIMIT_FROM_BELOW;
            QEL_3dPoint q;
            QEL_3dVector su, sv, suu, suv, svv;
            ASSERT_TRUE(s->evalDeriv2At(uv[0], uv[1], q, su, sv, suu, suv, svv, dir == 0 ? side : other,
                                        dir == 0 ? other : side))
                << at;
            QEL_3dVector const& D = dir == 0 ? su : sv;
            const double len = D.Length();
            if (len < 1e-12)
                continue;
            const double snap = s->getParameterSnapTolerance(dir == 0 ? QEL_PARAM_U : QEL_PARAM_V);
            bool zone = false;
            for (double k : knots[dir])
                zone = zone || std::fabs(uv[dir] - k) <= zoneWidths * snap;
            const double bend = len * len + std::fabs((p - q) * (dir == 0 ? suu : svv));
            const double descent = ((p - q) * D) / len;
            const double tol =
                1e-9 * (1.0 + p.Dist(q) + q.Dist(QEL_3dPoint(0, 0, 0))) + (zone ? snap * bend / len : 0.0);
            if (up) {
                EXPECT_LE(descent, tol) << at << " dir " << dir << " above at " << uv[0] << " " << uv[1];
            } else {
                EXPECT_GE(descent, -tol) << at << " dir " << dir << " below at " << uv[0] << " " << uv[1];
            }
        }
}

struct Case {
    char const* name;
    Net const& net;
    QEL_3dPoint p;
};

// The local form over the whole domain from a grid of starts (also beside the inner knot 0.5):
// every foot is stationary.
void expectStationaryFromGrid(std::vector<Case> const& cases, double zoneWidths = 1.0)
{
    const QEL_Interval D(0, 1);
    std::vector<double> starts;
    for (int i = 0; i <= 10; ++i)
        starts.push_back(0.1 * i);
    for (double d : {-3e-6, -1e-6, -4e-7, 4e-7, 1e-6, 3e-6})
        starts.push_back(0.5 + d);
    for (Case const& c : cases) {
        const QEL_Surface3d_ptr s = makeSurface(c.net);
        for (double su : starts)
            for (double sv : starts) {
                std::ostringstream at;
                at << c.name << " from " << su << " " << sv;
                QEL_Interval U = D, V = D;
                QEL_3dPoint foot;
                QEL_2dPoint uv;
                double d = 0.0;
                DU::closestPoint(c.p, s, QEL_2dPoint(su, sv), U, V, foot, &uv, &d, nullptr);
                ASSERT_NE(uv, QEL_2dPoint::Unset) << at.str();
                EXPECT_NEAR(d, c.p.Dist(foot), 1e-12 * (1.0 + d)) << at.str();
                expectOneSidedStationary(s, c.p, uv, U, V, {c.net.ku, c.net.kv}, at.str(), zoneWidths);
            }
    }
}

// A rational net from fuzzing of degree 2 along u with the inner knot 0.5, its control point
// (2, 1) of the given weight; the point (-0.09375, -0.09375, -0.09375) has feet beside the knot.
Net besideHalfInU(double weight)
{
    const double B = 3.96875, E = 0.0625, F = 2.28125, W = 4.234375;
    return {2,
            {0, 0, 0.5, 1, 1},
            3,
            {0, 0, 0, 1, 1, 1},
            {{{15.875, B, B}, {B, -3.46875, -4}, {0.25, 3.5937500000000004, 2.375}, {E, E, E}},
             {{E, E, E}, {E, E, E}, {E, E, E}, {E, E, E}},
             {{E, E, E}, {E, -4, -0.40625}, {E, E, E}, {E, E, -0.125}},
             {{-2.65625, B, B}, {-3.1875, 0.25, 3.59375}, {B, B, B}, {B, -4, -0.09375}}},
            {{W, 1, 3.828125, F}, {F, F, F, F}, {F, weight, F, 1.765625}, {W, W, W, 2.203125}}};
}

// Nets from fuzzing whose local feet from some starts ended a fraction of the snap tolerance
// beside the inner knot 0.5 of one parameter, the other parameter short of its minimum: the steps
// that ended there moved the first without moving the point, and the coupled steps of the other
// assumed it moved. From a grid of starts over the whole domain (also beside the knots), every
// foot is stationary.
TEST(DistSurfaceFeet3, FeetBesideAnInnerKnotAreStationary)
{
    const double A = 2.03125;
    const Net beside05v{1,
                        {0, 0.5, 1},
                        2,
                        {0, 0, 0.5, 1, 1},
                        {{{A, A, A}, {A, A, A}, {A, A, A}, {A, A, A}},
                         {{A, A, A}, {A, A, A}, {-3.875, -3.34375, -0.96875}, {0.4375, -0.34375, -3.0625}},
                         {{-15.875, -3.21875, -0.0625}, {3.96875, -0.71875, 0.03125}, {0.75, -1.03125, -0.625},
                          {2.03125, 1.09375, 3.96875}}},
                        {}};
    const double B = 3.96875, C = -1.25, W = 4.234375;
    const Net rational{3,
                       {0, 0, 0, 0.5, 1, 1, 1},
                       2,
                       {0, 0, 0.5, 1, 1},
                       {{{-3.1875, C, C}, {C, C, C}, {C, C, C}, {C, C, C}},
                        {{-4, C, 0}, {C, 1.71875, 1.71875}, {1.71875, 2.625, 2.625}, {B, B, B}},
                        {{B, B, B}, {C, C, C}, {-0.625, -1.40625, -3.1875}, {B, B, B}},
                        {{B, B, B}, {B, B, B}, {2.625, 2.625, 2.625}, {2.625, 2.625, B}},
                        {{B, B, B}, {B, B, B}, {C, C, C}, {-1.40625, -3.1875, B}}},
                       {{1, 1, 1, 1}, {1, 3.109375, W, W}, {W, 1, W, W}, {W, W, 3.5625, W}, {W, 1, 1.9375, W}}};
    const Net beside05u = besideHalfInU(2.28125);
    expectStationaryFromGrid({{"beside 0.5 in v", beside05v, QEL_3dPoint(-0.75, 0.03125, 0.75)},
                          {"rational beside 0.5 in v", rational, QEL_3dPoint(-1.8125, 3.96875, -0.53125)},
                          {"beside 0.5 in u", beside05u, QEL_3dPoint(-0.09375, -0.09375, -0.09375)}});
}

// Degree-1 nets from fuzzing that kink along u at the inner knot 0.5, where searches ended a
// rounding step beside the kink: on it, the distance still falls on the side above, so the
// search goes on past the kink, and every foot is stationary one-sidedly.
TEST(DistSurfaceFeet3, FeetOnAKinkInTheSnapZoneGoOnPastIt)
{
    const double B = 3.96875;
    const Net wide{1, {0, 0.5, 1}, 1, {0, 1}, {{{B, B, B}, {B, B, B}}, {{-3.1875, 1.03125, B}, {B, B, B}},
                                                {{B, B, B}, {-0.375, 2.75, 0}}}, {}};
    const Net narrow{1, {0, 0.5, 1}, 1, {0, 1}, {{{B, B, B}, {B, B, B}}, {{-3.1875, B, B}, {B, B, B}},
                                                  {{B, B, B}, {-0.375, -0.28125, -1.21875}}}, {}};
    expectStationaryFromGrid({{"kink far off", wide, QEL_3dPoint(-2.78125, 15.875, 3.96875)},
                              {"kink near", narrow, QEL_3dPoint(0.125, -0.78125, -3.53125)}});
}

}  // namespace

namespace {

// A rational net from fuzzing whose rows u >= 1/3 all hold one point, so that the surface is that
// point over u >= 1/2: the search from the border v = 1 slid onto that region, and the search
// again from where its polish ended was polished across the region to a point far from any
// minimum (the distance fell steeply along both parameters there), which it returned as settled.
TEST(DistSurfaceFeet3, SearchAgainAfterAPolishAcrossACollapsedRegionIsStationary)
{
    const double G = -2.59375, g = 0.953125;
    const Net collapsed{2,
                        {0, 0, 0.5, 1, 1},
                        3,
                        {0, 0, 0, 1, 1, 1},
                        {{{-3, -3, -3}, {-3, -3, 3}, {-3, -0.9375, -3}, {-3, -3, -3}},
                         {{-3, -3, -3}, {G, G, G}, {G, G, G}, {G, G, G}},
                         {{G, G, G}, {G, G, G}, {G, G, G}, {G, G, G}},
                         {{G, G, G}, {G, G, G}, {G, G, G}, {G, G, G}}},
                        {{1, 4.234375, 1, 1}, {1, g, g, g}, {g, g, g, g}, {g, g, g, 1}}};
    expectStationaryFromGrid({{"collapsed half", collapsed, QEL_3dPoint(-2.5625, -3, 2.78125)}});
}

// A bicubic-by-quadratic net from fuzzing where the distance falls steeply towards the border
// u = 1 while along v it has a ridge at the inner knot 0.5: the coupled steps overshot across the
// ridge, were halved, and crept towards the border by a ten-thousandth of the range per step, so
// the search ended unsettled just short of it; the search goes on along the border.
TEST(DistSurfaceFeet3, SearchCreepingTowardsABorderGoesOnAlongIt)
{
    const Net ridge{3,
                    {0, 0, 0, 1, 1, 1},
                    2,
                    {0, 0, 0.5, 1, 1},
                    {{{-0.84375, -0.875, 0.125}, {1.25, 2.15625, 1.90625}, {-1.65625, 3.5625, 2.65625},
                      {3.96875, 2.09375, -3.8125}},
                     {{0, -2.6875, 0.9375}, {3.6875, -0.34375, 3.9375}, {0.0625, 1.875, -1.71875},
                      {-1.3125, 3.0625, -0.15625}},
                     {{2.46875, -0.84375, -0.8125}, {-3.96875, 1.0625, -1.84375}, {3.9375, -3.375, 3.96875},
                      {-2.96875, 3.96875, -2.125}},
                     {{15.875, 3.96875, 3.96875}, {3.96875, 3.96875, 3.96875}, {3.96875, 3.96875, 3.96875},
                      {3.96875, -2.96875, 3.96875}}},
                    {}};
    expectStationaryFromGrid({{"ridge before the border", ridge, QEL_3dPoint(-2.125, 15.875, 3.96875)}});
}

}  // namespace

namespace {

// A range given from its greater end down is the same range: the local form finds the foot it
// finds on the ranges increasing and writes them back increasing. A roof of two planes meeting
// along u = 1/2 at height 2: from (1, 1.5, 3) the nearest point of the left plane z = x is its
// projection (2, 1.5, 2), on the ridge, at distance 2 / sqrt 2.
TEST(DistSurfaceFeet3, LocalFootInDecreasingRangesIsTheFootOfTheRangesIncreasing)
{
    const QEL_Surface3d_ptr roof = makeSurface({1, {0, 0.5, 1}, 1, {0, 1},
                                                {{QEL_3dPoint(0, 0, 0), QEL_3dPoint(0, 4, 0)},
                                                 {QEL_3dPoint(2, 0, 2), QEL_3dPoint(2, 4, 2)},
                                                 {QEL_3dPoint(4, 0, 0), QEL_3dPoint(4, 4, 0)}},
                                                {}});
    const QEL_3dPoint p(1, 1.5, 3);
    QEL_Interval U(0.5, 0.1), V(0.9, 0.1);
    QEL_3dPoint foot;
    QEL_2dPoint uv;
    double d = 0;
    DU::closestPoint(p, roof, QEL_2dPoint(0.3, 0.3), U, V, foot, &uv, &d, nullptr);
    EXPECT_NEAR(d, std::sqrt(2.0), 1e-14);
    EXPECT_NEAR(foot.Dist(QEL_3dPoint(2, 1.5, 2)), 0.0, 1e-14);
    EXPECT_EQ(U[0], 0.1);
    EXPECT_EQ(U[1], 0.5);
    EXPECT_EQ(V[0], 0.1);
    EXPECT_EQ(V[1], 0.9);
}

} // namespace

namespace {

// Nets from fuzzing whose distance has a long, narrow valley: one whose rows all lie on a line
// through the point but for two control points (degree 1 along u, a cone from the point A over
// its last row, which passes the point by a hair), one that is a thin bump from a single point
// whose distance is all but constant along a curve. The coupled and damped steps crept along the
// floor and ended with gradients of a millionth of the scene; every foot is stationary.
TEST(DistSurfaceFeet3, FeetInLongNarrowValleysAreStationary)
{
    const double A = 3.96875, C = -2.5625, H = 0.5625, L = -1.25;
    const double third = 1.0 / 3.0;
    const Net cone{1,
                   {0, 0.5, 1},
                   2,
                   {0, 0, third, 2 * third, 1, 1},
                   {{{3.4375, -0.96875, A}, {A, A, A}, {A, A, A}, {A, A, A}, {A, A, A}},
                    {{A, A, A}, {A, A, A}, {A, A, A}, {A, A, A}, {A, A, A}},
                    {{A, A, A}, {A, A, A}, {C, C, C}, {-2.53125, C, C}, {H, H, H}}},
                   {}};
    const Net bump{2,
                   {0, 0, 1, 1},
                   2,
                   {0, 0, 1, 1},
                   {{{L, L, -1.21875}, {L, L, L}, {L, L, L}},
                    {{L, L, L}, {0.78125, 2.90625, L}, {L, L, L}},
                    {{L, L, L}, {L, L, L}, {L, L, L}}},
                   {}};
    expectStationaryFromGrid({{"cone past the point", cone, QEL_3dPoint(H, H, H)},
                              {"thin bump", bump, QEL_3dPoint(0, L, L)}});
}

// A net from fuzzing, linear in u, whose middle row is all but one point: from half the starts the
// search leaves along the valley of that row onto the border u = 0, and the valley's end there,
// 0.007 along the border from its minimum, was the foot (slope 2.47 along v). From every start of
// the grid the foot is stationary.
TEST(DistSurfaceFeet3, ValleyLeadingOntoABorderEndsAtTheBordersMinimum)
{
    const double A = -3.1875, M = -0.53125, T = 1e-300;
    const Net net{1,
                  {0, 0.5, 1},
                  3,
                  {0, 0, 0, 0.5, 1, 1, 1},
                  {{{A, A, A}, {A, A, A}, {A, -1.6875, A}, {0.0625, A, 2.1875}, {T, T, T}},
                   {{T, T, M}, {M, M, M}, {M, M, M}, {M, M, M}, {M, M, M}},
                   {{M, M, M}, {M, M, M}, {M, M, M}, {M, A, -12.75}, {A, A, -0.28125}}},
                  {}};
    expectStationaryFromGrid({{"valley onto the border u = 0", net, QEL_3dPoint(2.1875, -1.90625, 1.9375)}});
}

}  // namespace

namespace {

// A rational net from fuzzing, of degree 1 along u, that is the point A = (-3.875, -3.875,
// -3.875) all along v = 0 below the knot u = 1/2 and all along that knot, and runs off towards
// B beyond it; the point lies above A, where the distance falls past the knot.
Net stillStretchNet()
{
    const double A = -3.875, B = 3.96875, w = 0.3125, W = 4.234375;
    return {1,
            {0, 0.5, 1},
            2,
            {0, 0, 1, 1},
            {{{A, A, A}, {A, A, A}, {-1.09375, A, A}},
             {{A, A, A}, {A, A, A}, {A, A, A}},
             {{B, B, B}, {B, B, B}, {A, A, A}}},
            {{w, w, w}, {1, w, 1}, {W, W, w}}};
}

const QEL_3dPoint ABOVE_STILL_STRETCH(-3.875, -3.875, -2.84375);

// The search's last step from the stretch at A (where the speed along u all but vanishes, so
// that a long step looked short) crossed the knot onto the far side of the line towards B, eleven
// times farther off than the start. From every start of a grid the local foot is no farther than
// the start.
TEST(DistSurfaceFeet3, LastStepAcrossAKnotFromAStillStretchLeadsNoFarther)
{
    const QEL_Surface3d_ptr s = makeSurface(stillStretchNet());
    const QEL_3dPoint& p = ABOVE_STILL_STRETCH;
    for (int i = 0; i <= 40; ++i)
        for (int j = 0; j <= 40; ++j) {
            const QEL_2dPoint start(i / 40.0, j / 40.0);
            QEL_Interval U(0, 1), V(0, 1);
            QEL_3dPoint foot;
            QEL_2dPoint uv;
            double d = 0.0;
            DU::closestPoint(p, s, start, U, V, foot, &uv, &d, nullptr);
            ASSERT_NE(uv, QEL_2dPoint::Unset) << start[0] << " " << start[1];
            EXPECT_LE(d, p.Dist(s->getPointAt(start[0], start[1])) + 1e-12) << "from " << start[0] << " " << start[1];
        }
}

// Searches that converged towards the knot from below, or were polished along the stretch, stood
// where the distance is flat (the surface all but the point A) a few millionths short of the knot,
// beyond which it falls: they were taken as settled. Every foot is stationary one-sidedly.
TEST(DistSurfaceFeet3, FeetOnAStillStretchBesideAKinkGoOnPastIt)
{
    expectStationaryFromGrid({{"still stretch below a kink", stillStretchNet(), ABOVE_STILL_STRETCH}});
}

// A rational net from fuzzing whose derivatives at the corner (1, 0) are parallel: the coupled
// step there solved a system singular to rounding and moved nothing, which the search took for
// convergence although the distance falls steeply into the ranges along both parameters.
TEST(DistSurfaceFeet3, SearchFromACornerWithParallelDerivativesDescends)
{
    const double B = 3.96875, C = -1.25, D = 2.625, W = 4.234375;
    const Net corner{3,
                     {0, 0, 0, 0.5, 1, 1, 1},
                     2,
                     {0, 0, 0.5, 1, 1},
                     {{{-3.1875, C, C}, {C, C, C}, {C, C, C}, {C, C, C}},
                      {{-4, C, 0}, {C, 1.71875, 1.71875}, {1.71875, D, D}, {B, B, B}},
                      {{B, B, B}, {C, C, -1.40625}, {-0.84375, 0, -3.1875}, {B, B, B}},
                      {{B, B, B}, {B, B, B}, {D, D, D}, {D, D, B}},
                      {{B, -3.75, B}, {B, B, B}, {C, C, C}, {-1.40625, -3.1875, -2.8125}}},
                     {{1, 1, 1, 1}, {1, 3.109375, W, W}, {W, 1, W, W}, {W, W, 3.5625, W}, {W, 1, 1.9375, W}}};
    expectStationaryFromGrid({{"parallel derivatives at a corner", corner, QEL_3dPoint(-1.8125, B, -0.53125)}});
}

// The net beside 0.5 in u with another weight: the search from the corner (1, 0) converged inside
// the snap zone of the knot u = 1/2, and its polish moved u just beyond the zone's edge (a
// millionth below the knot), leaving v short of its minimum. Within twice the snap tolerance u
// is held where it is and v polished alone. From that start and from a grid, every foot is
// stationary (u at the zone's edge too).
TEST(DistSurfaceFeet3, FootJustBesideTheSnapZoneOfAKnotIsPolishedAlongTheOther)
{
    const Net net = besideHalfInU(1.1875);
    const QEL_3dPoint p(-0.09375, -0.09375, -0.09375);
    const QEL_Surface3d_ptr s = makeSurface(net);
    QEL_Interval U(0, 1), V(0, 1);
    QEL_3dPoint foot;
    QEL_2dPoint uv;
    double d = 0.0;
    DU::closestPoint(p, s, QEL_2dPoint(1, 1e-300), U, V, foot, &uv, &d, nullptr);
    ASSERT_NE(uv, QEL_2dPoint::Unset);
    expectOneSidedStationary(s, p, uv, U, V, {net.ku, net.kv}, "from the corner", 2.0);
    expectStationaryFromGrid({{"beside the zone of 0.5 in u", net, p}}, 2.0);
    // From this start the floor of the valley along v was followed to a point nearer by rounding
    // alone, where v had a slope of a billionth: v, far from any knot, ends stationary to rounding.
    U = QEL_Interval(0, 1);
    V = QEL_Interval(0, 1);
    DU::closestPoint(p, s, QEL_2dPoint(1.0 / 24, 1.0 / 24), U, V, foot, &uv, &d, nullptr);
    ASSERT_NE(uv, QEL_2dPoint::Unset);
    QEL_3dPoint q;
    QEL_3dVector su, sv;
    ASSERT_TRUE(s->evalDeriv1At(uv[0], uv[1], q, su, sv));
    EXPECT_LE(std::fabs((p - q) * sv) / sv.Length(), 1e-10 * (1.0 + d + q.Dist(QEL_3dPoint(0, 0, 0))));
}

// On the net beside 0.5 in u, searches from these starts converged inside the snap zone above
// the knot, which holds u from a rounding step below it: the polish's first coupled step moved u
// to that step and v as if u went on, so v stopped short of its minimum; v goes on alone.
TEST(DistSurfaceFeet3, FootHeldOnAKnotPolishesTheOtherAloneAfterACoupledStep)
{
    const Net net = besideHalfInU(2.28125);
    const QEL_Surface3d_ptr s = makeSurface(net);
    const QEL_3dPoint p(-0.09375, -0.09375, -0.09375);
    for (QEL_2dPoint const& start :
         {QEL_2dPoint(0.625, 0.3125), QEL_2dPoint(0.75, 0.25), QEL_2dPoint(0.9375, 0.1875)}) {
        QEL_Interval U(0, 1), V(0, 1);
        QEL_3dPoint foot;
        QEL_2dPoint uv;
        double d = 0.0;
        DU::closestPoint(p, s, start, U, V, foot, &uv, &d, nullptr);
        ASSERT_NE(uv, QEL_2dPoint::Unset);
        std::ostringstream at;
        at << "from " << start[0] << " " << start[1];
        expectOneSidedStationary(s, p, uv, U, V, {net.ku, net.kv}, at.str());
    }
}

}  // namespace

namespace {

// A rational bilinear strip from fuzzing, with weights of either sign up to 1646, and a point
// 9.5e7 away: the foot is left in a valley whose floor the steps along it only creep over, each
// halved many times with its steps across after every halving (some 39000 evaluations in the
// valley, 45000 in all). Following the valley has a bounded budget; the foot is still no farther
// than the start.
TEST(DistSurfaceFeet3, FollowingACreepingValleyHasBoundedWork)
{
    using qel_test::knotsOf;
    const QEL_KnotVector ku = knotsOf(1, {-13.989754098360658, 6.5});
    const QEL_KnotVector kv = knotsOf(1, {-9.9454845814977979, 0.25, 0.5, 0.75, 12.11025528169014});
    auto* patch = new qel_test::CountingNurbsSurface(ku, kv, true);
    const double net[2][5][4] = {{{2.781505806996651, 83.168765840471323, -29.987621596042604, 123.24135304578611},
                                  {46.957735655737707, -302.65983606557381, 40.97182377049181, 1},
                                  {-13.623260795274248, -10.498810017819222, -1.124221934727953, 20.987192622950818},
                                  {22.02654633734431, 13.500000000000004, -1.3054148195060165, -33.974385245901644},
                                  {26.40966067523647, 26.749631625736487, -26.768017458839065, 1646.1794358620989}},
                                 {{-6.9779632974739902, 49.993910366639561, -14.727826293780915, -85.66161894273128},
                                  {-37.5625, 127.625, -15.374999999999998, 1},
                                  {-29.415540540540555, -21.304054054054063, -8.1891891891891948, -4.6249999999999982},
                                  {18.829710144927535, 13.5, -0.25, 17.25},
                                  {26.079084661976051, 34.290695957036512, -28.245794100794939, -630.28455105633793}}};
    for (size_t i = 0; i < 2; ++i)
        for (size_t j = 0; j < 5; ++j)
            ASSERT_TRUE(patch->setWeightedPoint(i, j, QEL_3dPoint(net[i][j][0], net[i][j][1], net[i][j][2]),
                                                net[i][j][3]));
    QEL_Surface3d_ptr surface;
    surface.Create(patch);
    const QEL_3dPoint P(29630887.568705115, 334379.74307192571, 90154069.346879184);
    const QEL_2dPoint start(6.5, 1.1042913745655596);
    QEL_Interval U = surface->getDomain(QEL_PARAM_U), V = surface->getDomain(QEL_PARAM_V);
    QEL_3dPoint foot;
    QEL_2dPoint uv;
    double d = -1.0;
    patch->evaluations = 0;
    DU::closestPoint(P, surface, start, U, V, foot, &uv, &d, nullptr);
    ASSERT_TRUE(std::isfinite(d));
    EXPECT_LT(patch->evaluations, 10000u);
    EXPECT_LE(d, P.Dist(surface->getPointAt(start[0], start[1])));
    EXPECT_NEAR(foot.Dist(surface->getPointAt(uv[0], uv[1])), 0.0, 1e-9 * d);
}

}  // namespace
