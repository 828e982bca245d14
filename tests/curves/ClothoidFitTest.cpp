#include "qel/curves/Clothoid.h"

#include "ClothoidTestHelpers.h"
#include "qel/geometry/Curve2dPoint.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using qel_clothoid_test::PI;

// The curve points of c at clothoid parameters t0 and t1 (limits equal to the domain), their
// directions turned so that both point into the gap between them.
void ends(QEL_Clothoid2d const& c, double t0, double t1, QEL_Curve2dPoint& first, QEL_Curve2dPoint& second)
{
    ASSERT_TRUE(c.evalCurvePointAt(t0, first, 1));
    ASSERT_TRUE(c.evalCurvePointAt(t1, second, 1));
    (t0 < t1 ? second : first).revert();
}

struct Fit {
    QEL_2dPoint center;
    double A = 0.0;
    double angle = 0.0;
    bool clockwise = false;
    QEL_Interval limits;

    bool run(QEL_Curve2dPoint const& first, QEL_Curve2dPoint const& second)
    {
        return QEL_Clothoid2d::evalParameter(first, second, center, A, angle, clockwise, limits);
    }
    QEL_Clothoid2d curve() const { return QEL_Clothoid2d(center, A, angle, clockwise, limits, QEL_Interval::Unit); }
};

// The rebuilt clothoid joins both points with the given tangents, within 1e-4 of the chord.
void expectJoins(Fit const& fit, QEL_Curve2dPoint const& first, QEL_Curve2dPoint const& second)
{
    const QEL_Clothoid2d c = fit.curve();
    ASSERT_TRUE(c.isValid());
    const double chord = Dist(first.Position(), second.Position());
    EXPECT_LT(Dist(c.getPointAtStart(), first.Position()), 1e-4 * chord);
    EXPECT_LT(Dist(c.getPointAtEnd(), second.Position()), 1e-4 * chord);
    EXPECT_LT(std::fabs(c.getTangentAt(0.0).SignedAngle(first.getDirection())), 1e-3);
    EXPECT_LT(std::fabs(c.getTangentAt(1.0).SignedAngle(-second.getDirection())), 1e-3);
}

} // namespace

TEST(ClothoidFit, RecoversPiecesOfTheDefaultClothoid)
{
    const QEL_Clothoid2d source = qel_clothoid_test::spiral(-2.0, 2.0, 1.0 / qel_clothoid_test::SQRT_PI);
    struct Case {
        double t0;
        double t1;
    };
    for (Case k : {Case{0.3, 1.2}, Case{-1.0, 1.0}, Case{-0.4, 1.5}, Case{1.2, 0.3}, Case{-1.6, -0.2}}) {
        QEL_Curve2dPoint first;
        QEL_Curve2dPoint second;
        ends(source, k.t0, k.t1, first, second);
        Fit fit;
        ASSERT_TRUE(fit.run(first, second)) << k.t0 << " " << k.t1;
        expectJoins(fit, first, second);
        // The turn pi t^2/2 does not depend on A: the limits are the source's piece of t (mirrored
        // when it is run towards the inflection point).
        EXPECT_NEAR(fit.limits.getLength(), std::fabs(k.t1 - k.t0), 1e-3) << k.t0 << " " << k.t1;
        EXPECT_NEAR(std::fabs(fit.limits[0]), std::fabs(k.t0), 1e-3) << k.t0 << " " << k.t1;
        EXPECT_NEAR(fit.A, 1.0 / qel_clothoid_test::SQRT_PI, 1e-3);
    }
}

TEST(ClothoidFit, RecoversAGeneralClothoid)
{
    for (bool clockwise : {false, true}) {
        const QEL_Clothoid2d source(QEL_2dPoint(3.0, -1.0), 2.5, 0.7, clockwise, QEL_Interval(-3.0, 3.0),
                                    QEL_Interval(-3.0, 3.0));
        QEL_Curve2dPoint first;
        QEL_Curve2dPoint second;
        ends(source, -0.6, 1.4, first, second);
        Fit fit;
        ASSERT_TRUE(fit.run(first, second));
        expectJoins(fit, first, second);
        EXPECT_EQ(fit.clockwise, clockwise);
        EXPECT_NEAR(fit.A, 2.5, 1e-3);
        EXPECT_NEAR(fit.limits[0], -0.6, 1e-4);
        EXPECT_NEAR(fit.limits[1], 1.4, 1e-4);
        EXPECT_NEAR(Dist(fit.center, QEL_2dPoint(3.0, -1.0)), 0.0, 1e-3);
        EXPECT_NEAR(std::remainder(fit.angle - 0.7, 2 * PI), 0.0, 1e-4);
    }
}

TEST(ClothoidFit, RefusesDegenerateConfigurations)
{
    QEL_Curve2dPoint a;
    QEL_Curve2dPoint b;
    const double p0[4] = {0.0, 0.0, 1.0, 0.0};
    const double p1[4] = {5.0, 0.0, -1.0, 0.0};  // along the chord: a straight connection
    const double near[4] = {1e-7, 0.0, 0.0, 1.0}; // 1e-7 away from the first point
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double bad[4] = {nan, 0.0, 0.0, 1.0};
    const double still[4] = {3.0, 2.0, 0.0, 0.0}; // no direction
    const double unsetAt[4] = {3.0, QEL_UNSET, 0.0, 1.0};
    const double unsetFrom[4] = {0.0, QEL_UNSET, 0.0, 1.0}; // the chord alone would be fine
    struct Case {
        double const* first;
        double const* second;
        std::size_t depth;
    };
    for (Case k : {Case{p0, p1, 1}, Case{p0, near, 1}, Case{p0, p0, 1}, Case{p0, bad, 1}, Case{p0, still, 1}, Case{p0, unsetAt, 1},
                   Case{unsetFrom, unsetAt, 1},
                   Case{p0, near, 0}}) {
        a.setData(k.depth, k.first, QEL_LIMIT_FROM_BELOW);
        b.setData(k.depth, k.second, QEL_LIMIT_FROM_BELOW);
        Fit fit;
        EXPECT_FALSE(fit.run(a, b));
    }
    // A depth-0 record has no direction at all.
    const double far[4] = {4.0, 3.0, 0.0, 1.0};
    a.setData(0, p0, QEL_LIMIT_FROM_BELOW);
    b.setData(1, far, QEL_LIMIT_FROM_BELOW);
    Fit fit;
    EXPECT_FALSE(fit.run(a, b));
}

TEST(ClothoidFit, EndsOnEveryDirectionPairWithoutHanging)
{
    // A sweep of direction pairs around a fixed chord, including exact reversals and right angles:
    // every call returns, and every success joins the points.
    const double p0[4] = {0.0, 0.0, 0.0, 0.0};
    double p1[4] = {2.0, 1.0, 0.0, 0.0};
    QEL_Curve2dPoint a;
    QEL_Curve2dPoint b;
    int successes = 0;
    for (int i = 0; i < 24; ++i)
        for (int j = 0; j < 24; ++j) {
            double q0[4] = {p0[0], p0[1], std::cos(i * PI / 12), std::sin(i * PI / 12)};
            p1[2] = std::cos(j * PI / 12);
            p1[3] = std::sin(j * PI / 12);
            a.setData(1, q0, QEL_LIMIT_FROM_BELOW);
            b.setData(1, p1, QEL_LIMIT_FROM_BELOW);
            Fit fit;
            if (fit.run(a, b)) {
                ++successes;
                expectJoins(fit, a, b);
            }
        }
    EXPECT_GT(successes, 100);
}
