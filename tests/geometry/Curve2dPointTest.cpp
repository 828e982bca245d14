/*
 * Checks a plane curve record: curvature and radius vectors with their derivatives, parameter
 * changes, limits at singular points, transformation and averaging. The helpers fill in
 * derivatives from hand-derived formulas, so these inputs do not depend on the code under test.
 * Circles give exact curvature values, and a curve of varying curvature is checked against central
 * differences. Parameter changes are one-dimensional records, which the image of a composed curve
 * must give back.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "qel/geometry/Curve2dPoint.h"
#include "qel/math/Transformation2d.h"

namespace {

constexpr double PI = 3.141592653589793;

// Packs the vectors as x, y pairs, so order k starts at data[2 * k]; all five are filled whatever
// the depth. The side is from above, which the cusp test relies on.
QEL_Curve2dPoint record(const QEL_2dVector (&d)[5], int depth = 4)
{
    double data[10];
    for (int k = 0; k < 5; ++k)
        for (int c = 0; c < 2; ++c)
            data[2 * k + c] = d[k][static_cast<size_t>(c)];
    return QEL_Curve2dPoint(static_cast<size_t>(depth), data, QEL_LIMIT_FROM_ABOVE);
}

// Circle of radius r about (1, 2), counterclockwise for orientation 1, clockwise for -1.
QEL_Curve2dPoint circle(double r, double t, double orientation)
{
    // The orientation is 1 or -1 and its square is 1, so it appears as a factor in the odd orders
    // only.
    const double c = std::cos(orientation * t), s = std::sin(orientation * t), o = orientation;
    const QEL_2dVector d[5] = {{1 + r * c, 2 + r * s}, {-o * r * s, o * r * c}, {-r * c, -r * s}, {o * r * s, -o * r * c},
                               {r * c, r * s}};
    return record(d);
}

// An ellipse-like curve with varying curvature: (3 cos t + t, sin t + t^3 / 6).
QEL_Curve2dPoint general(double t)
{
    const double c = std::cos(t), s = std::sin(t);
    const QEL_2dVector d[5] = {{3 * c + t, s + t * t * t / 6}, {-3 * s + 1, c + t * t / 2}, {-3 * c, -s + t},
                               {3 * s, -c + 1}, {3 * c, s}};
    return record(d);
}

void expectNear(const QEL_2dVector& actual, const QEL_2dVector& expected, double tol, const char* what)
{
    EXPECT_NEAR(actual[0], expected[0], tol) << what;
    EXPECT_NEAR(actual[1], expected[1], tol) << what;
}

} // namespace

TEST(Curve2dPoint, CircleAndLine)
{
    const double r = 1.5, t = 0.9;
    for (double orientation : {1.0, -1.0}) {
        const QEL_Curve2dPoint p = circle(r, t, orientation);
        EXPECT_NEAR(p.getSignedCurvature(), orientation / r, 1e-14);
        EXPECT_NEAR(p.getCurvature(), 1 / r, 1e-14);
        const QEL_2dPoint centre(1, 2);
        const QEL_2dVector toCentre = centre - p.Position();
        expectNear(p.getRadiusVector(), toCentre, 1e-14, "radius vector");
        expectNear(p.getCurvatureVector(), toCentre * (1 / (r * r)), 1e-14, "curvature vector");
        // The radius vector of a circle is constant in length: R' is the negated tangent.
        expectNear(p.getRadiusVectorDerivative(1), -1.0 * p.Derivative(1), 1e-13, "R'");
        expectNear(p.getRadiusVectorDerivative(2), -1.0 * p.Derivative(2), 1e-13, "R''");
        // Only orders 1 and 2 have a derivative to give; those on either side of them come back
        // unset.
        EXPECT_EQ(p.getRadiusVectorDerivative(0), QEL_2dVector::Unset);
        EXPECT_EQ(p.getRadiusVectorDerivative(3), QEL_2dVector::Unset);
    }

    const QEL_2dVector line[5] = {{0, 0}, {1, 2}, {0, 0}, {0, 0}, {0, 0}};
    const QEL_Curve2dPoint straight = record(line);
    EXPECT_EQ(straight.getSignedCurvature(), 0.0);
    EXPECT_EQ(straight.getCurvature(), 0.0);
    // Curvature 0 leaves no finite radius, so the radius vector is unset while the curvature is a
    // valid 0. The record of depth 1 below has no second derivative, and there the curvature
    // itself is unset.
    EXPECT_EQ(straight.getRadiusVector(), QEL_2dVector::Unset);
    EXPECT_EQ(straight.getRadiusVectorDerivative(1), QEL_2dVector::Unset);

    const QEL_Curve2dPoint shallow(QEL_2dPoint(0, 0), QEL_2dVector(1, 0));
    EXPECT_EQ(shallow.getCurvature(), QEL_UNSET);
    EXPECT_EQ(shallow.getSignedCurvature(), QEL_UNSET);
}

TEST(Curve2dPoint, RadiusVectorDerivativesMatchFiniteDifferences)
{
    // Central differences have an error of order h^2, about 1e-10 here, plus rounding, which
    // leaves ample room within the tolerances. Each second derivative is checked by differencing
    // the first one, so it builds on the check before it.
    const double t = 0.4, h = 1e-5;
    const QEL_Curve2dPoint p = general(t), lo = general(t - h), hi = general(t + h);
    expectNear(p.getRadiusVectorDerivative(1), (hi.getRadiusVector() - lo.getRadiusVector()) * (1 / (2 * h)), 1e-6,
               "R'");
    expectNear(p.getRadiusVectorDerivative(2),
               (hi.getRadiusVectorDerivative(1) - lo.getRadiusVectorDerivative(1)) * (1 / (2 * h)), 1e-5, "R''");
    expectNear(p.getCurvatureVectorDerivative(1),
               (hi.getCurvatureVector() - lo.getCurvatureVector()) * (1 / (2 * h)), 1e-7, "K'");
    expectNear(p.getCurvatureVectorDerivative(2),
               (hi.getCurvatureVectorDerivative(1) - lo.getCurvatureVectorDerivative(1)) * (1 / (2 * h)), 1e-6, "K''");
    // The radius vector is K / |K|^2.
    const QEL_2dVector K = p.getCurvatureVector();
    expectNear(p.getRadiusVector(), K * (1 / (K * K)), 1e-12, "R");
}

TEST(Curve2dPoint, ReparametrisationRoundTrip)
{
    const QEL_Curve2dPoint original = general(1.2);
    const QEL_Curve1dPoint phi(0.0, -0.8, 0.3, 1.1, -0.6);
    const QEL_Curve2dPoint composed = original.getCurvePoint(phi);
    const QEL_Curve1dPoint image = original.getImage(composed);
    for (size_t k = 1; k <= 4; ++k)
        EXPECT_NEAR(image.Derivative(k), phi.Derivative(k), 1e-12) << k;
    // composed runs along the same curve, so expressing original in its parameter gives back the
    // whole derivatives and not just their tangential parts.
    const QEL_Curve2dPoint back = original.getCurvePoint(composed);
    for (size_t k = 1; k <= 4; ++k)
        expectNear(back.Derivative(k), composed.Derivative(k), 1e-11, "re-expressed");
    // A reversed parameter flips the signed curvature only.
    EXPECT_NEAR(composed.getSignedCurvature(), -original.getSignedCurvature(), 1e-13);

    QEL_Curve2dPoint normal = original;
    normal.normalize();
    EXPECT_NEAR(normal.Derivative(1).Length(), 1.0, 1e-15);
    // This normal form is not arc length, where the tangent times the third derivative would be
    // minus the squared curvature; here each higher derivative is perpendicular to the tangent.
    for (size_t k = 2; k <= 4; ++k)
        EXPECT_NEAR(normal.Derivative(1) * normal.Derivative(k), 0.0, 1e-13);
}

TEST(Curve2dPoint, SingularDirectionAndTransform)
{
    const QEL_2dVector cusp[5] = {{0, 0}, {0, 0}, {0, 2}, {0, 0}, {0, 0}};
    QEL_Curve2dPoint above = record(cusp);
    QEL_Curve2dPoint below = above;
    below.setLimitSide(QEL_LIMIT_FROM_BELOW);
    EXPECT_EQ(above.getDirection(), QEL_2dVector(0, 1));
    EXPECT_EQ(below.getDirection(), QEL_2dVector(0, -1));
    // The first derivative is zero, so the second, (0, 2), decides: 2 * 2 / 4 = 1, and from below
    // the root is taken as -1.
    EXPECT_EQ(below.getImage(QEL_2dVector(0, 1)), -1.0);

    QEL_Curve2dPoint p = circle(1.0, 0.0, 1.0);
    // A quarter turn about (1, 2) takes the point (2, 2) to (1, 3) and the tangent (0, 1) to (-1,
    // 0); the curvature stays at 1.
    ASSERT_TRUE(p.transform(QEL_Transformation2d(QEL_2dPoint(1, 2), true, PI / 2, 1.0)));
    expectNear(QEL_2dVector(p.Position()[0], p.Position()[1]), QEL_2dVector(1, 3), 1e-15, "turned position");
    expectNear(p.Derivative(1), QEL_2dVector(-1, 0), 1e-15, "turned tangent");
    EXPECT_NEAR(p.getSignedCurvature(), 1.0, 1e-14);
}

TEST(Curve2dPoint, AverageTurnsByAtMostAQuarter)
{
    // a.d1 along +x, b.d1 at -160 degrees: theta = 20 degrees, so the mean leaves at 20 w degrees.
    const double w = 0.25;
    // The mean follows the undirected tangent lines: b's, reversed, lies at -160 + 180 = 20
    // degrees, and w = 0.25 turns a's by 5. The lengths 2 and 1 play no part, as the result has
    // unit length.
    const double beta = -160 * PI / 180;
    const QEL_Curve2dPoint a(QEL_2dPoint(0, 0), QEL_2dVector(2, 0));
    const QEL_Curve2dPoint b(QEL_2dPoint(4, 0), QEL_2dVector(std::cos(beta), std::sin(beta)));
    const QEL_Curve2dPoint m = getAverageCurvePoint(a, b, w, 0);
    const double alpha = 20 * w * PI / 180;
    expectNear(m.Derivative(1), QEL_2dVector(std::cos(alpha), std::sin(alpha)), 1e-14, "mean tangent");
    EXPECT_EQ(m.Position(), QEL_2dPoint(1, 0));

    const QEL_Curve2dPoint r = general(0.3);
    QEL_Curve2dPoint normal = r;
    normal.normalize();
    // Averaging a record with itself must change nothing but the parameter, which leaves exactly
    // its normal form.
    const QEL_Curve2dPoint self = getAverageCurvePoint(r, r, 0.5, 0);
    for (size_t k = 1; k <= 4; ++k)
        expectNear(self.Derivative(k), normal.Derivative(k), 1e-13, "normal form");
}
