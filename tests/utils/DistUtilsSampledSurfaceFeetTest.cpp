// Sampled surface feet from samples over part of the domain (or beyond it): the samples start the
// search, and the foot is a minimum of the distance over the surface's whole domain.

#include "DistFixtures.h"

#include "qel/utils/ConstructionUtils.h"
#include "qel/utils/DistUtils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace dist_test;
using DU = QEL_DistUtils;
using Net = std::vector<std::vector<QEL_3dPoint>>;

struct SampledCase {
    std::string name;
    QEL_Surface3d_ptr surface;
    QEL_3dPoint point;
    // The sampled part and the counts handed to getDiscretization.
    QEL_Interval uPart, vPart;
    size_t uCount, vCount, uPerSpan, vPerSpan;
};

// Nets of random surfaces on which the search over the samples' part ended on an end of that
// part or on a knot, with the distance still falling into the domain beyond.
std::vector<SampledCase> sampledCases()
{
    const double t = 1.0 / 3, tt = 2.0 / 3;
    const Net rationalNet = {
        {{1.0625, 3.875, 12.625}, {-1.40625, -1.40625, 3.5}, {-1.40625, -1.40625, 3.5}, {0.75, -1.40625, 0.75},
         {-1.40625, -1.5625, 0.75}},
        {{-1.40625, -1.40625, 3.5}, {12.625, -1.40625, 12.625}, {0.75, 12.625, 12.625}, {-1.40625, 12.625, 3.5},
         {-1.40625, 6.125, 3.5}},
        {{-1.40625, -1.40625, 3.5}, {-1.40625, -1.40625, 3.5}, {-1.40625, -1.40625, 3.5}, {-1.40625, -1.40625, 3.5},
         {0.75, 1.59375, -1.40625}},
        {{-1.40625, -1.40625, 3.5}, {-1.40625, -1.40625, 3.5}, {12.625, 12.625, 12.375}, {-1.40625, -1.40625, 3.5},
         {-1.5625, -1.40625, -1.40625}}};
    const std::vector<std::vector<double>> weights = {{2.796875, 0.765625, 0.296875, 2.46875, 3.25},
                                                      {0.65625, 2.515625, 3.265625, 2.84375, 1.890625},
                                                      {2.4375, 3.71875, 3.359375, 1.640625, 3.484375},
                                                      {3.59375, 0.6875, 0.4375, 1.921875, 2.046875}};
    const QEL_3dPoint a(1.59375, 1.59375, -3.46875), b(1.59375, 2.875, -3.46875);
    const Net collapsedNet = {{b, a, b, a, a}, {a, {2.875, 14, -3.46875}, a, a, a}, {a, a, a, a, a}};
    const QEL_3dPoint c(0.5, -0.84375, -2.53125);
    const Net jumpNet = {{{0.5, -2.53125, 3.34375}, c, {-0.84375, -0.84375, -0.84375}, c},
                         {c, c, c, c},
                         {{0.5, 0.5, -0.84375}, c, {-0.84375, 0.3125, -2.53125}, c}};
    const QEL_3dPoint g(1.15625, 1.15625, 3.84375), h(-1.875, -2.15625, -2.15625);
    const Net knotToKnotNet = {{g, {1.15625, -0.5625, 3.84375}, g, {1.15625, -2.15625, 3.84375}, g, g},
                               {g, g, g, {1.15625, 9.125, 3.84375}, {-0.5625, -2.15625, -2.15625}, g},
                               {{-1.96875, -1.875, 9.125}, g, {3.59375, 3.59375, 1.15625}, g, g, g},
                               {g, g, {3.59375, 9.125, -2.15625}, g, {-0.5625, -0.5625, 9.125},
                                {-1.875, -1.875, 3.59375}},
                               {h, g, {9.125, 1.15625, 1.15625}, h, {2.3125, 9.125, 3.59375}, g}};
    const Net touchingNet = {{{-0.625, -2, 1.6875}, {-2, 1.6875, -0.625}, {-11.375, -0.625, 1.6875}},
                             {{1.6875, -2, 1.6875}, {3.21875, 1.6875, -2}, {-2, 1.6875, 1.6875}},
                             {{-0.625, -2, 1.6875}, {-0.625, -2, -0.625}, {-2, -2, -2}}};
    const QEL_3dPoint k(1.0625, 3.9375, -1.65625);
    const Net endNet = {{{1.0625, 3.9375, -1.65625}, {1.0625, 1.90625, 3.9375}, {1.0625, 1.0625, -1.65625}, k},
                        {k, {-3.65625, 1.90625, -1.65625}, {-1.65625, -12.5, -3.65625}, k},
                        {k, {1.0625, 1.90625, -1.65625}, k, {-1.25, -3.65625, -1.25}}};
    const QEL_3dPoint e(-0.0625, -2.875, 5);
    const Net unclampedNet = {{e, {-1.875, 1.625, -0.0625}, e, e, e},
                              {e, {-1.875, -2.875, 1.625}, e, {-2.875, -0.0625, -3.65625}, e},
                              {{1.625, -2.875, 5}, {-0.0625, 0.59375, 5}, e, {-0.0625, 5, 5}, {-0.0625, 2, 5}},
                              {{-0.0625, 1.625, 5}, {5, 5, 1.625}, e, {-0.0625, 0.78125, -0.0625}, {-0.0625, 1.625, 5}},
                              {e, e, e, e, {5, -0.0625, 5}}};
    return {
        // Beside a smooth knot outside the part along v, the foot on the knot goes on below it.
        {"rational degree 1 x 2 net, foot beyond the part along v", netSurface(1, {0, t, tt, 1}, 2,
                                                                                {0, 0, t, tt, 1, 1}, rationalNet,
                                                                                weights),
         QEL_3dPoint(0.75, 0.75, 12.625), QEL_Interval(0, 1), QEL_Interval(0.375, 0.625), 4, 5, 0, 0},
        // Control points all but one coincide; the distance falls below a C2 knot of v.
        {"collapsed degree 1 x 3 net, foot below an inner knot of v", netSurface(1, {0, 0.5, 1}, 3,
                                                                                 {0, 0, 0, 0.5, 1, 1, 1},
                                                                                 collapsedNet),
         QEL_3dPoint(-0.28125, 2.875, -3.46875), QEL_Interval(0.375, 1), QEL_Interval(0.375, 1), 2, 2, 2, 1},
        // The surface jumps at v = 0.5; the foot on the upper sheet lies below the part along u.
        {"bilinear net jumping along v, foot below the part along u", netSurface(1, {0, 0.5, 1}, 1,
                                                                                 {0, 0.5, 0.5, 1}, jumpNet),
         QEL_3dPoint(-0.473724365234375, -0.84375, -1.43634033203125), QEL_Interval(0.375, 0.625),
         QEL_Interval(0.125, 0.625), 2, 5, 1, 0},
        // From the knot v = 2/3 above the part the search on the side above it ends on the same knot
        // at the border u = 1, where the distance falls below the knot.
        {"quadratic x cubic net, foot held on a knot twice", netSurface(2, {0, 0, t, tt, 1, 1}, 3,
                                                                        {0, 0, 0, t, tt, 1, 1, 1}, knotToKnotNet),
         QEL_3dPoint(-2.40625, -0.5625, -1.875), QEL_Interval(0.25, 0.625), QEL_Interval(0.25, 0.625), 2, 2, 2, 2},
        // The search in the G1 ranges beyond the part ends on the border u = 1, where the distance
        // falls into the domain.
        {"linear x quadratic net, foot on a domain end beyond the part",
         netSurface(1, {0, 0.5, 1}, 2, {0, 0, 0.5, 1, 1}, endNet), QEL_3dPoint(1.90625, 1.0625, -1.25),
         QEL_Interval(0.25, 0.75), QEL_Interval(0.125, 0.625), 2, 2, 1, 0},
        // Unclamped knots: the u samples start on the domain's end 1/4 and run on beyond it.
        {"unclamped quadratic x linear net, samples touching the domain at its end",
         netSurface(2, {-0.5, 0.125, 0.25, 1.5}, 1, {0, 0.5, 1}, touchingNet), QEL_3dPoint(-2, 1.6875, 6.5),
         QEL_Interval(0.25, 0.625), QEL_Interval(0.375, 1), 2, 2, 1, 1},
        // Unclamped knots: the u samples run past the domain's end 2/3 up to 0.875.
        {"unclamped cubic x quadratic net, samples beyond the domain",
         netSurface(3, {-0.5, 0.125, t, 0.5, tt, 0.75, 1.5}, 2, {0, 0, 0.125, 0.25, 1, 1}, unclampedNet),
         QEL_3dPoint(2.875, -1.875, 1.625), QEL_Interval(0.375, 0.875), QEL_Interval(0.125, 0.875), 4, 4, 0, 0},
    };
}

double distanceAt(QEL_Surface3d_ptr const& s, QEL_3dPoint const& p, double u, double v, QEL_LimitSide su,
                  QEL_LimitSide sv)
{
    QEL_3dPoint q;
    return s->evalPointAt(u, v, q, su, sv) ? p.Dist(q) : HUGE_VAL;
}

// The foot is the surface point at its parameters (on one of the sheets where the surface jumps),
// inside the domain, and no point of the domain around it is nearer: a grid refined by golden
// sections over a box of a tenth of the domain around the foot, on either side of it along both
// parameters (where the surface jumps, each side is a sheet of its own).
void expectMinimumOverDomain(SampledCase const& k, QEL_3dPoint const& foot, QEL_2dPoint const& uv, double d)
{
    const QEL_Interval U = k.surface->getDomain(QEL_PARAM_U), V = k.surface->getDomain(QEL_PARAM_V);
    ASSERT_TRUE(U.contains(uv[0]) && V.contains(uv[1])) << uv[0] << " " << uv[1];
    EXPECT_NEAR(d, k.point.Dist(foot), 1e-12 * (1 + d));
    double onFoot = HUGE_VAL;
    for (int su = 0; su < 2; ++su)
        for (int sv = 0; sv < 2; ++sv) {
            QEL_3dPoint q;
            if (k.surface->evalPointAt(uv[0], uv[1], q, static_cast<QEL_LimitSide>(su), static_cast<QEL_LimitSide>(sv)))
                onFoot = std::min(onFoot, q.Dist(foot));
        }
    EXPECT_LE(onFoot, 1e-12 * (1 + QEL_3dVector(foot[0], foot[1], foot[2]).Length()));
    const double hu = 0.05 * U.getLength(), hv = 0.05 * V.getLength();
    const QEL_Interval sidesU[2] = {QEL_Interval(std::max(U.getMin(), uv[0] - hu), uv[0]),
                                    QEL_Interval(uv[0], std::min(U.getMax(), uv[0] + hu))};
    const QEL_Interval sidesV[2] = {QEL_Interval(std::max(V.getMin(), uv[1] - hv), uv[1]),
                                    QEL_Interval(uv[1], std::min(V.getMax(), uv[1] + hv))};
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j) {
            // Each quarter evaluated from its inside, so that its own sheet meets the foot.
            const QEL_LimitSide su = i == 0 ? QEL_LIMIT_FROM_BELOW : QEL_LIMIT_FROM_ABOVE;
            const QEL_LimitSide sv = j == 0 ? QEL_LIMIT_FROM_BELOW : QEL_LIMIT_FROM_ABOVE;
            if (!(sidesU[i].getLength() > 0.0) || !(sidesV[j].getLength() > 0.0))
                continue;
            const double nearest = bruteMinimum2(
                [&](double u, double v) { return distanceAt(k.surface, k.point, u, v, su, sv); }, sidesU[i],
                sidesV[j], 60);
            EXPECT_GE(nearest, d - 1e-9 * (1 + d)) << "quarter " << i << j;
        }
}

TEST(DistSampledSurfaceFeet, FootFromSamplesOverAPartIsAMinimumOverTheDomain)
{
    for (SampledCase const& k : sampledCases()) {
        SCOPED_TRACE(k.name);
        ASSERT_TRUE(k.surface->isValid());
        QEL_ListOfDouble u, v;
        MatrixOfQEL_3dPoint net;
        QEL_ConstructionUtils::getDiscretization(k.surface, u, v, net, &k.uPart, &k.vPart, k.uCount, k.vCount,
                                                 k.uPerSpan, k.vPerSpan, 0, 0);
        ASSERT_GT(u.size(), 1u);
        ASSERT_GT(v.size(), 1u);
        QEL_3dPoint foot;
        QEL_2dPoint uv;
        double d = 0;
        QEL_CurveSide sides[2];
        DU::closestPoint(k.point, k.surface, u, v, net, foot, &uv, &d, sides);
        expectMinimumOverDomain(k, foot, uv, d);
        const QEL_Interval U = k.surface->getDomain(QEL_PARAM_U), V = k.surface->getDomain(QEL_PARAM_V);
        EXPECT_EQ(sides[0], uv[0] == U[0] ? QEL_CURVE_START : (uv[0] == U[1] ? QEL_CURVE_END : QEL_CURVE_BOTH_ENDS));
        EXPECT_EQ(sides[1], uv[1] == V[0] ? QEL_CURVE_START : (uv[1] == V[1] ? QEL_CURVE_END : QEL_CURVE_BOTH_ENDS));
    }
}

// A sheet flat over u in [0, 1/2] (x = 2u, y = v, z = 0) that bends up along the crease u = 1/2.
QEL_Surface3d_ptr creasedSheet()
{
    return netSurface(1, {0, 0.5, 1}, 1, {0, 1},
                      {{{0, 0, 0}, {0, 1, 0}}, {{1, 0, 0}, {1, 1, 0}}, {{1.5, 0, 1}, {1.5, 1, 1}}});
}

struct SampledFoot {
    QEL_3dPoint foot;
    QEL_2dPoint uv;
    double d = 0;
    QEL_CurveSide sides[2] = {QEL_CURVE_BOTH_ENDS, QEL_CURVE_BOTH_ENDS};
};

// The sampled foot of P from samples of s at the given parameters.
SampledFoot sampledFoot(QEL_Surface3d_ptr const& s, std::vector<double> const& us, std::vector<double> const& vs,
                        QEL_3dPoint const& P)
{
    QEL_ListOfDouble u, v;
    for (double x : us)
        u.Append(x);
    for (double y : vs)
        v.Append(y);
    MatrixOfQEL_3dPoint net(us.size(), vs.size());
    for (size_t i = 0; i < us.size(); ++i)
        for (size_t j = 0; j < vs.size(); ++j)
            s->evalPointAt(us[i], vs[j], net(i, j), QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW);
    SampledFoot r;
    DU::closestPoint(P, s, u, v, net, r.foot, &r.uv, &r.d, r.sides);
    return r;
}

TEST(DistSampledSurfaceFeet, FootSlidAlongABorderOntoACornerReportsBothSides)
{
    // Beyond the corner (0, 1) of the flat part; the samples lie on the bent part, so the search
    // stops on the crease and slides along the border v = 1 from there onto the corner.
    const SampledFoot r = sampledFoot(creasedSheet(), {0.75, 0.875}, {0.5, 1}, QEL_3dPoint(-1, 1.5, 0.2));
    EXPECT_NEAR(r.uv[0], 0, 1e-12);
    EXPECT_NEAR(r.uv[1], 1, 1e-12);
    EXPECT_NEAR(r.d, std::sqrt(1.29), 1e-12);
    EXPECT_EQ(r.sides[0], r.uv[0] == 0 ? QEL_CURVE_START : QEL_CURVE_BOTH_ENDS);
    EXPECT_EQ(r.sides[1], r.uv[1] == 1 ? QEL_CURVE_END : QEL_CURVE_BOTH_ENDS);
}

TEST(DistSampledSurfaceFeet, SamplesOnACornerAloneStartASearchOverTheDomain)
{
    // Every sample on the corner (1, 1), or within far less than the snap tolerance of the corner
    // (0, 0); the foot of a point above the flat part lies straight below it.
    const std::vector<double> corners[2][2] = {{{1, 1}, {1, 1}}, {{0, 1e-300}, {0, 1e-300}}};
    for (auto const& c : corners) {
        const SampledFoot r = sampledFoot(creasedSheet(), c[0], c[1], QEL_3dPoint(0.2, 0.5, 0.3));
        EXPECT_NEAR(r.uv[0], 0.1, 1e-12) << c[0][0];
        EXPECT_NEAR(r.uv[1], 0.5, 1e-12) << c[0][0];
        EXPECT_NEAR(r.d, 0.3, 1e-12) << c[0][0];
        EXPECT_EQ(r.sides[0], QEL_CURVE_BOTH_ENDS);
        EXPECT_EQ(r.sides[1], QEL_CURVE_BOTH_ENDS);
    }
}

} // namespace
