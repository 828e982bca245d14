#include "qel/utils/DistUtils.h"

#include "qel/nurbs/NurbsSurface3d.h"
#include "tests/utils/DistFixtures.h"
#include "tests/utils/SurfaceFootChecks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

// Feet where a surface's derivatives are parallel (it folds over itself, or its net runs along one
// line): the distance is flat along a curved valley, or the coupled steps of the two parameters
// solve a system singular to rounding.

namespace {

using DU = QEL_DistUtils;
using dist_test::expectOneSidedStationary;
using dist_test::netSurface;

// The domain of both fixtures along either parameter.
const QEL_Interval unit(0, 1);

// The foot of p on s from the global form, from the listed form (s at index in list) and from the
// local form at each start over the whole domain, each handed to expectFoot(foot, uv, d, sides,
// form).
template <class Expect>
void expectEveryForm(QEL_3dPoint const& p, QEL_Surface3d_ptr const& s, ListOfQEL_Surface3d_ptr const& list,
                     size_t index, std::vector<QEL_2dPoint> const& starts, Expect const& expectFoot)
{
    QEL_3dPoint foot;
    QEL_2dPoint uv;
    double d = 0.0;
    QEL_CurveSide sides[2];
    DU::closestPoint(p, s, foot, &uv, &d, sides);
    expectFoot(foot, uv, d, sides, "global");
    DU::closestPoint(p, list, index, foot, &uv, &d, sides);
    expectFoot(foot, uv, d, sides, "listed");
    for (QEL_2dPoint const& start : starts) {
        QEL_Interval U(0, 1), V(0, 1);
        DU::closestPoint(p, s, start, U, V, foot, &uv, &d, sides);
        expectFoot(foot, uv, d, sides, "local from " + std::to_string(start[0]) + " " + std::to_string(start[1]));
    }
}

// A planar rational fan, cubic along u and linear along v, in the plane x = h: its column v = 0
// is the one point A, its column v = 1 a cubic from B through A (twice) to C. Each line u = const
// is a segment from A to a point of that cubic, whose direction from A turns with u^3 at u = 0:
// the fan folds over itself along the border u = 0, the segment from A to B.
constexpr double h = 1.46875;
const QEL_3dPoint A(h, 2.9375, 0.0625), B(h, -2.46875, 2.9375), C(h, 0.0625, 1.625);

// The weight of A in the first row, which sets how fast the fan turns away from AB along u.
QEL_Surface3d_ptr fan(double weight = 1.8125)
{
    return netSurface(3, {0, 0, 0, 1, 1, 1}, 1, {0, 1}, {{A, B}, {A, A}, {A, A}, {A, C}},
                      {{weight, 3.71875}, {1.25, 3.984375}, {0.84375, 3.078125}, {0.640625, 0.65625}});
}

} // namespace

// The point lies off the plane by h and, in the plane, outside the fan beside its folded border:
// the nearest point of the fan is the foot on the segment from A to B, at the distance
// sqrt(h^2 + e^2), e the distance of the point's projection from the line AB.
// With A of weight 1.8125 in the first row the search ended 0.0032 along u from the fold, where
// the floor still falls as u^3 (gradient 1.6 times what the fuzz check allows): the Newton step
// halves u but lands 1.8e-9 farther, off the curved floor, and the step back onto the floor from
// there leads 5.8e-12 nearer than the start.
// With A of weight 0.25 the fan turns away from AB more slowly along u, and the floor bends more:
// v falls from 0.123 to 0.0685 as u goes from 0.039 to 0. The global search ended on that floor
// at u = 0.0064, 4e-11 farther than the foot on the border and with a slope along v 2.4 times what
// the fuzz check allows: each Newton step along the floor, which ends off it, was refused, and
// damped steps crept along it by 3e-5 in u until the polish ran out of steps.
TEST(DistFoldFeet, FootOnTheFoldOfAPlanarRationalFanReachesItsBorder)
{
    struct Case {
        double weight;
        std::vector<QEL_2dPoint> starts;
    };
    const Case cases[] = {
        {1.8125,
         {QEL_2dPoint(0.0031883861675400531, 0.35180237213711402), QEL_2dPoint(0.05, 0.4), QEL_2dPoint(0.01, 0.3),
          QEL_2dPoint(0, 0.5)}},
        {0.25,
         {QEL_2dPoint(0.039014174612695275, 0.12294620959048214),
          QEL_2dPoint(0.0064492591460589502, 0.076310188599874457), QEL_2dPoint(0.02, 0.2)}},
    };
    const QEL_3dPoint p(2.9375, 0.0625, h);
    // The distance of (y, z) = (0.0625, 1.46875) from the line through A and B in the plane.
    const double ab[2] = {B[1] - A[1], B[2] - A[2]}, ap[2] = {p[1] - A[1], p[2] - A[2]};
    const double e = std::fabs(ab[0] * ap[1] - ab[1] * ap[0]) / std::hypot(ab[0], ab[1]);
    const double exact = std::hypot(p[0] - h, e);
    // The foot lies inside the segment AB, not on an end of it.
    const double along = (ab[0] * ap[0] + ab[1] * ap[1]) / (ab[0] * ab[0] + ab[1] * ab[1]);
    ASSERT_TRUE(along > 0.0 && along < 1.0);
    for (Case const& c : cases) {
        const QEL_Surface3d_ptr s = fan(c.weight);
        ASSERT_TRUE(s->isValid());
        ListOfQEL_Surface3d_ptr list;
        list.Append(fan(c.weight));
        list.Append(s);
        expectEveryForm(p, s, list, 1, c.starts,
                        [&](QEL_3dPoint const& foot, QEL_2dPoint const& uv, double d, QEL_CurveSide const*,
                            std::string const& form) {
                            const std::string at = "weight " + std::to_string(c.weight) + ", " + form;
                            EXPECT_NEAR(d, exact, 1e-12) << at;
                            EXPECT_NEAR(foot.Dist(p), d, 1e-14) << at;
                            EXPECT_NEAR(foot[0], h, 1e-14) << at;
                            EXPECT_NEAR(foot.Dist(s->getPointAt(uv[0], uv[1])), 0.0, 1e-12) << at;
                            expectOneSidedStationary(s, p, uv, unit, unit, 1e-10, at);
                        });
    }
}

// The fan folds along its other border too: at u = 1 the cubic of v = 1 leaves C towards A, so
// near u = 1 both derivatives lie along the segment from A to C and the distance is flat along a
// narrow valley whose floor runs from inside the fan out onto the border v = 1. The local search
// from the corner C (where a start outside the ranges is clamped) ended on that floor at
// u = 0.99866, 6e-11 farther than the foot on the border and with a slope 1.07 times what the fuzz
// check allows: after a Newton step that led farther the step of u alone was taken, and the next
// Newton step, short against the refused one, passed for the last of a quadratic convergence.
TEST(DistFoldFeet, LocalFootOnTheOtherFoldOfAPlanarRationalFanFollowsItsFloorOntoTheBorder)
{
    const QEL_Surface3d_ptr s = fan();
    ASSERT_TRUE(s->isValid());
    const QEL_3dPoint p(2.9375, 0.0625, h);
    auto distAt = [&](double u, double v) {
        QEL_3dPoint q;
        EXPECT_TRUE(s->evalPointAt(u, v, q));
        return p.Dist(q);
    };
    // The foot along the border v = 1 near the corner, and no point of the corner's box nearer.
    const double border = dist_test::bruteMinimum([&](double u) { return distAt(u, 1.0); }, 0.99, 1.0);
    const double box = dist_test::bruteMinimum2(distAt, QEL_Interval(0.995, 1), QEL_Interval(0.98, 1));
    ASSERT_GE(box, border - 1e-13);
    for (QEL_2dPoint const& start : {QEL_2dPoint(1, 1), QEL_2dPoint(3.96875, 3.96875),
                                     QEL_2dPoint(0.99921674798957749, 0.98760208181171805),
                                     QEL_2dPoint(0.9986557006392982, 0.99557770424175218), QEL_2dPoint(0.998, 1)}) {
        QEL_Interval U(0, 1), V(0, 1);
        const std::string at = "local from " + std::to_string(start[0]) + " " + std::to_string(start[1]);
        QEL_3dPoint foot;
        QEL_2dPoint uv;
        double d = 0.0;
        QEL_CurveSide sides[2];
        DU::closestPoint(p, s, start, U, V, foot, &uv, &d, sides);
        EXPECT_NEAR(d, border, 1e-12) << at;
        EXPECT_NEAR(foot.Dist(p), d, 1e-14) << at;
        EXPECT_EQ(uv[1], 1.0) << at;
        EXPECT_EQ(sides[1], QEL_CURVE_END) << at;
        expectOneSidedStationary(s, p, uv, unit, unit, 1e-10, at);
    }
}

// A biquadratic net whose last row runs from Q through A to A, so that the border u = 1 is the
// segment from Q to A, and whose row before it is A at v = 0: at the corner u = 1, v = 0 both
// derivatives lie along that segment. The foot lies on the border a little inside the segment (the
// surface comes no nearer inside, by brute force), at the distance of the point from the line QA.
// The search ended a rounding step inside the border, where the evaluator puts u onto it, with v
// where the coupled steps had left it; settled onto the border, u was free to move (its descent
// points into the one-rounding-step range that holds it) and nothing moved: v stayed 7.6e-10 off
// its foot along the border, a gradient 2.3 times what the fuzz check allows.
TEST(DistFoldFeet, FootSettledOntoABorderWhereTheDerivativesAreParallelIsStationaryAlongIt)
{
    const QEL_3dPoint A(-7.75, -1.9375, -1.9375), Q(0.03125, -1.9375, -0.875);
    const QEL_Surface3d_ptr s =
        netSurface(2, {0, 0, 1.0 / 3, 2.0 / 3, 1, 1}, 2, {0, 0, 1, 1},
                   {{QEL_3dPoint(-7.75, -2, -1.9375), A, A},
                    {QEL_3dPoint(-2.75, -1.9375, -2.75), QEL_3dPoint(-7.75, 1.90625, -1.9375),
                     QEL_3dPoint(-2, -1.9375, -1.9375)},
                    {QEL_3dPoint(-7.75, -2.75, -1.9375), QEL_3dPoint(3.15625, -2, -2), A},
                    {A, A, QEL_3dPoint(-7.75, 0.875, -1.9375)},
                    {Q, A, A}});
    ASSERT_TRUE(s->isValid());
    const QEL_3dPoint p(0.28125, 0.03125, -2.75);
    const QEL_3dVector along = A - Q, off = p - Q;
    const double t = (off * along) / (along * along);
    ASSERT_TRUE(t > 0.0 && t < 1.0);
    const double exact = (off - along * t).Length();
    // No point of fine grids towards the corner is nearer.
    for (double w : {1e-2, 1e-3, 1e-4})
        for (int i = 0; i <= 200; ++i)
            for (int j = 0; j <= 200; ++j) {
                QEL_3dPoint q;
                ASSERT_TRUE(s->evalPointAt(1.0 - w * i / 200, w * j / 200, q));
                ASSERT_GE(p.Dist(q), exact - 1e-12);
            }
    ListOfQEL_Surface3d_ptr list;
    list.Append(s);
    // From the end where the global search first stopped, the local one did not move at all: u is
    // on its end with its descent pointing inside, and its minimum along u lies in the end's snap
    // zone.
    expectEveryForm(p, s, list, 0,
                    {QEL_2dPoint(1, 0.00038007685793732977), QEL_2dPoint(1, 0), QEL_2dPoint(0.99, 0.01),
                     QEL_2dPoint(0.9, 0.1)},
                    [&](QEL_3dPoint const& foot, QEL_2dPoint const& uv, double d, QEL_CurveSide const*,
                        std::string const& at) {
                        EXPECT_NEAR(d, exact, 1e-12) << at;
                        EXPECT_NEAR(foot.Dist(p), d, 1e-14) << at;
                        EXPECT_EQ(uv[0], 1.0) << at;
                        // Along the border: u is on its end, where the surface comes no nearer
                        // (above).
                        expectOneSidedStationary(s, p, uv, unit, unit, 1e-10, at, 1);
                    });
}
