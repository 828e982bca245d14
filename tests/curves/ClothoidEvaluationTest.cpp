/*
 * Checks the points, derivatives and curvatures that clothoids return against values obtained in
 * other ways: tables, numerical quadrature, difference quotients and closed forms. Points come
 * from a power series up to |t| = 4 and from a one-term asymptotic form beyond, so the accuracy
 * asked for depends on t. Evaluation fills a flat array with the point first and then one group of
 * coordinates per derivative order, which the index arithmetic in the tests relies on. Spatial
 * clothoids are checked by lifting the planar result into their plane.
 */
#include "qel/curves/Clothoid.h"

#include "ClothoidTestHelpers.h"
#include "qel/geometry/Curve2dPoint.h"
#include "qel/geometry/Curve3dPoint.h"
#include "qel/math/Plane.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using qel_clothoid_test::fresnelQuadrature;
using qel_clothoid_test::PI;
using qel_clothoid_test::spiral;
using qel_clothoid_test::SQRT_PI;

// The default clothoid continued to [-2, 2], so that u = 2 lies inside.
QEL_Clothoid2d defaultExtended()
{
    // Extending keeps center and axes, so the coordinates remain the plain Fresnel integrals C(t)
    // and S(t) over the wider range.
    QEL_Clothoid2d c;
    EXPECT_TRUE(c.extend(QEL_Interval(-2.0, 2.0)));
    return c;
}

} // namespace

TEST(ClothoidEvaluation, DefaultClothoidMatchesTabulatedFresnelValues)
{
    const QEL_Clothoid2d c;
    EXPECT_TRUE(c.isValid());
    EXPECT_TRUE(c.isRegularClothoid()); // orthogonal unit axes: the clothoid of A = 1/sqrt(pi)
    QEL_2dPoint p;
    QEL_2dVector d1;
    ASSERT_TRUE(c.evalDeriv1At(0.0, p, d1));
    EXPECT_EQ(p.x, 0.0);
    EXPECT_EQ(p.y, 0.0);
    EXPECT_NEAR(d1.x, 1.0, 1e-15);
    EXPECT_NEAR(d1.y, 0.0, 1e-15);

    ASSERT_TRUE(c.evalDeriv1At(1.0, p, d1));
    EXPECT_NEAR(p.x, 0.7798934004, 1e-9);
    EXPECT_NEAR(p.y, 0.4382591474, 1e-9);
    // Tangent turned by pi/2 at t = 1; the curvature pi t |X|^2 / |X|^3 with |X| = 1.
    EXPECT_NEAR(d1.x, 0.0, 1e-15);
    EXPECT_NEAR(d1.y, 1.0, 1e-15);
    EXPECT_NEAR(c.getCurvatureAt(1.0), PI, 1e-12);

    const QEL_Clothoid2d wide = defaultExtended();
    ASSERT_TRUE(wide.evalPointAt(2.0, p));
    EXPECT_NEAR(p.x, 0.4882534061, 1e-9);
    EXPECT_NEAR(p.y, 0.3434156784, 1e-9);
    // Both integrals are odd functions, so t = -2 must give the point of t = 2 with both signs
    // changed.
    ASSERT_TRUE(wide.evalPointAt(-2.0, p));
    EXPECT_NEAR(p.x, -0.4882534061, 1e-9);
    EXPECT_NEAR(p.y, -0.3434156784, 1e-9);
}

TEST(ClothoidEvaluation, SeriesAgreesWithQuadratureUpToTheSeriesLimit)
{
    // With A = 1/sqrt(pi) the axes have length A sqrt(pi) = 1, so x and y can be compared with the
    // two integrals directly, without scaling.
    const QEL_Clothoid2d c = spiral(-4.0, 4.0, 1.0 / SQRT_PI); // axes of unit length
    for (double t = -4.0; t <= 4.0; t += 0.05) {
        double cq;
        double sq;
        fresnelQuadrature(t, cq, sq);
        QEL_2dPoint p;
        ASSERT_TRUE(c.evalPointAt(t, p)) << t;
        // The alternating series loses digits to cancellation near |t| = 4 (terms up to ~1e10).
        const double tol = std::fabs(t) <= 2.0 ? 1e-12 : 1e-5;
        EXPECT_NEAR(p.x, cq, tol) << t;
        EXPECT_NEAR(p.y, sq, tol) << t;
    }
}

TEST(ClothoidEvaluation, AsymptoticFormBeyondFourJumpsByTheLeftOutTerms)
{
    const QEL_Clothoid2d c = spiral(-10.0, 10.0, 1.0 / SQRT_PI);
    for (double sign : {1.0, -1.0}) {
        QEL_2dPoint series;
        QEL_2dPoint asymptotic;
        // At exactly 4 the series still applies, and the next double above it already takes the
        // other form. The two parameters differ by less than 1e-15, so the distance between the
        // points is due to the change of formula alone.
        ASSERT_TRUE(c.evalPointAt(sign * 4.0, series));
        ASSERT_TRUE(c.evalPointAt(sign * std::nextafter(4.0, 5.0), asymptotic));
        const double jump = Dist(series, asymptotic);
        // The first term left out is about 1/(pi^2 t^3), which at t = 4 is 1.6e-3 and lies between
        // the two bounds. The lower bound matters too: it shows that the switch really happens at
        // 4.
        EXPECT_GT(jump, 1e-3);
        EXPECT_LT(jump, 2.5e-3);
        // Far out the one-term form is close to the integral: the next term is ~1/(pi^2 t^3).
        double cq;
        double sq;
        fresnelQuadrature(sign * 9.0, cq, sq, 40000);
        QEL_2dPoint far;
        // At t = 9 the same estimate gives 1.4e-4, just under the tolerance used here.
        ASSERT_TRUE(c.evalPointAt(sign * 9.0, far));
        EXPECT_NEAR(far.x, cq, 2e-4);
        EXPECT_NEAR(far.y, sq, 2e-4);
    }
}

TEST(ClothoidEvaluation, DerivativesMatchFiniteDifferences)
{
    // Limits differing from the domain and running backwards: the speed factor enters every order.
    const QEL_Clothoid2d c(QEL_2dPoint(1.0, -2.0), QEL_2dVector(1.5, 0.4), QEL_2dVector(-0.3, 1.1),
                           QEL_Interval(2.5, -1.5), QEL_Interval(0.0, 2.0));
    // Here t runs 2.5 times as fast as u, and in the planar curve -2 times. Order k carries the
    // k-th power of that factor, so a power missed or a sign lost shows up at once.
    const QEL_Clothoid3d s(QEL_3dPoint(0.5, 1.0, -1.0), QEL_3dVector(1.0, 0.5, 0.2), QEL_3dVector(0.0, 1.0, 0.7),
                           QEL_Interval(-2.5, 2.5), QEL_Interval(-1.0, 1.0));
    // Far from |t| = 4, where the series loses digits that a difference quotient would amplify.
    const auto check = [](std::size_t dim, double u, auto evaluate) {
        const double h = 1e-5;
        // Fifteen values hold the point and four derivatives of three coordinates each; the planar
        // curve uses the first ten.
        double at[15];
        double lo[15];
        double hi[15];
        ASSERT_TRUE(evaluate(u, at));
        ASSERT_TRUE(evaluate(u - h, lo));
        ASSERT_TRUE(evaluate(u + h, hi));
        for (std::size_t k = 1; k <= 4; ++k)
            for (std::size_t j = 0; j < dim; ++j) {
                // The central difference of order k - 1 approximates order k, so each derivative
                // is checked against the one below it and the chain rests on the points.
                const double fd = (hi[dim * (k - 1) + j] - lo[dim * (k - 1) + j]) / (2 * h);
                // The tolerance grows with the derivative, because higher orders reach large
                // values and the error of the quotient grows with them.
                EXPECT_NEAR(at[dim * k + j], fd, 1e-5 * (1.0 + std::fabs(fd))) << "u " << u << " order " << k;
            }
    };
    // Both ends are left out so that u - h and u + h stay inside the domain, where evaluation
    // succeeds.
    for (int i = 1; i < 40; ++i) {
        const double u = 2.0 * i / 40.0;
        check(2, u, [&](double v, double* out) { return c.evaluate2d(v, out, 4, QEL_LIMIT_FROM_BELOW); });
        check(3, u - 1.0, [&](double v, double* out) { return s.evaluate3d(v, out, 4, QEL_LIMIT_FROM_BELOW); });
    }
}

TEST(ClothoidEvaluation, HighOrdersFollowTheClosedForm)
{
    // The first derivative of C is cos(pi t^2/2); its k-th derivative at t = 0 is the Taylor
    // coefficient: d^(4n+1) C / dt^(4n+1)(0) = (-1)^n (pi/2)^(2n) (4n)! / (2n)!.
    const QEL_Clothoid2d c = spiral(-1.0, 1.0, 1.0 / SQRT_PI);
    std::vector<double> out(2 * 41);
    ASSERT_TRUE(c.evaluate2d(0.0, out.data(), 40, QEL_LIMIT_FROM_BELOW));
    // Computed in double because the largest argument is 38, and 38! is far beyond a 64-bit
    // integer.
    auto factorial = [](int n) {
        double f = 1.0;
        for (int i = 2; i <= n; ++i)
            f *= i;
        return f;
    };
    for (int n = 0; 4 * n + 1 <= 40; ++n) {
        // For n = 1 this is order 5: -(pi/2)^2 * 4!/2! = -3 pi^2, about -29.6. The tolerance is
        // relative because the values grow enormously with the order.
        const double expected = (n % 2 ? -1.0 : 1.0) * std::pow(PI / 2, 2 * n) * factorial(4 * n) / factorial(2 * n);
        EXPECT_NEAR(out[2 * (4 * n + 1)], expected, 1e-12 * std::fabs(expected)) << n;
        // S' = sin(pi t^2/2) has the Taylor coefficients of odd powers of t^2: order 4n + 3.
        const double es = (n % 2 ? -1.0 : 1.0) * std::pow(PI / 2, 2 * n + 1) * factorial(4 * n + 2) / factorial(2 * n + 1);
        if (4 * n + 3 <= 40) {
            EXPECT_NEAR(out[2 * (4 * n + 3) + 1], es, 1e-12 * std::fabs(es)) << n;
        }
    }
}

TEST(ClothoidEvaluation, AngleConstructorGivesClothoidOfParameterA)
{
    const QEL_Clothoid2d ccw = spiral(0.0, 2.0, 1.0, false);
    const QEL_Clothoid2d cw = spiral(0.0, 2.0, 1.0, true);
    EXPECT_TRUE(ccw.isRegularClothoid());
    QEL_2dPoint p;
    ASSERT_TRUE(ccw.evalPointAt(1.0, p));
    // With A = 1 the axes are sqrt(pi) long, so the coordinates are the tabulated ones times
    // 1.7724539: 0.7798934 becomes 1.3823251.
    EXPECT_NEAR(p.x, 1.3823251, 1e-7);
    EXPECT_NEAR(p.y, 0.7767941, 1e-7);
    EXPECT_NEAR(ccw.getCurvatureAt(1.0), 1.7724539, 1e-7);
    for (double u = 0.0; u <= 2.0; u += 0.125) {
        QEL_2dPoint q;
        ASSERT_TRUE(ccw.evalPointAt(u, p));
        ASSERT_TRUE(cw.evalPointAt(u, q));
        // At angle 0 the clockwise curve is the mirror image in the x axis: x agrees and y changes
        // sign.
        EXPECT_NEAR(q.x, p.x, 1e-14);
        EXPECT_NEAR(q.y, -p.y, 1e-14);
    }

    // A general clothoid: speed A sqrt(pi) along the curve, tangent at angle + pi t^2/2 (minus for
    // clockwise), curvature |t| sqrt(pi) / A.
    const double A = 2.5;
    const double angle = 0.7;
    for (bool clockwise : {false, true}) {
        const QEL_Clothoid2d g(QEL_2dPoint(3.0, -1.0), A, angle, clockwise, QEL_Interval(-1.5, 2.0),
                               QEL_Interval(-1.5, 2.0));
        EXPECT_TRUE(g.isRegularClothoid());
        for (double t = -1.5; t <= 2.0; t += 0.25) {
            const QEL_Curve2dPoint r = g.getCurvePointAt(t, 2);
            EXPECT_NEAR(r.Derivative(1).Length(), A * SQRT_PI, 1e-12);
            // The turn goes with t squared, so it has the same sign on both sides of t = 0. The
            // signed curvature goes with t itself and changes sign there.
            const double turn = (clockwise ? -1.0 : 1.0) * PI * t * t / 2.0;
            // Measuring the angle between two directions avoids trouble with whole turns: at t = 2
            // the tangent has turned by exactly 2 pi.
            EXPECT_NEAR(QEL_2dVector(std::cos(angle + turn), std::sin(angle + turn)).SignedAngle(r.Derivative(1)), 0.0,
                        1e-12);
            EXPECT_NEAR(r.getSignedCurvature(), (clockwise ? -1.0 : 1.0) * t * SQRT_PI / A, 1e-12);
        }
    }
}

TEST(ClothoidEvaluation, OutsideTheDomainOnlyTheSnapToleranceIsForgiven)
{
    const QEL_Clothoid2d c = spiral(-1.0, 2.0);
    const double tol = c.getParameterSnapTolerance();
    EXPECT_EQ(tol, 1.1920928955078125e-7);
    QEL_2dPoint end;
    QEL_2dPoint near;
    ASSERT_TRUE(c.evalPointAt(2.0, end));
    // Within the tolerance the parameter is set to the end of the domain, so the result equals the
    // end point exactly; continuing the spiral slightly would give a different point.
    ASSERT_TRUE(c.evalPointAt(2.0 + 0.5 * tol, near));
    EXPECT_EQ(near.x, end.x);
    EXPECT_EQ(near.y, end.y);
    QEL_2dPoint start;
    ASSERT_TRUE(c.evalPointAt(-1.0, start));
    ASSERT_TRUE(c.evalPointAt(-1.0 - 0.5 * tol, near));
    EXPECT_EQ(near.x, start.x);

    double out[4];
    // NaN must be refused as well, although it compares false with both ends of the domain and
    // would slip past a test written as "below or above".
    for (double u : {2.0 + 2 * tol, -1.0 - 2 * tol, 10.0, std::numeric_limits<double>::quiet_NaN(), QEL_UNSET,
                     std::numeric_limits<double>::infinity()})
        EXPECT_FALSE(c.evaluate2d(u, out, 1, QEL_LIMIT_FROM_BELOW)) << u;
    // getPointAt has no success flag, so a failed evaluation shows as the unset point.
    EXPECT_TRUE(c.getPointAt(3.0) == QEL_2dPoint::Unset);
}

TEST(ClothoidEvaluation, SpatialClothoidLiesInItsPlane)
{
    QEL_Plane plane;
    ASSERT_TRUE(plane.defineByFrame(QEL_3dPoint(1.0, 2.0, 3.0), QEL_3dVector(1.0, 1.0, 0.0), QEL_3dVector(0.0, 1.0, 1.0)));
    QEL_Clothoid2d_ptr planar;
    planar.Create(new QEL_Clothoid2d(QEL_2dPoint(0.5, -0.25), 1.5, 0.3, true, QEL_Interval(-1.0, 2.0),
                                     QEL_Interval(0.0, 1.0)));
    // A value other than the default, so that the check below can tell whether the spatial
    // clothoid takes the tolerance over.
    planar->setParameterSnapTolerance(1e-6);
    const QEL_Clothoid3d space(plane, planar);
    ASSERT_TRUE(space.isValid());
    EXPECT_TRUE(space.isRegularClothoid());
    EXPECT_EQ(space.getParameterSnapTolerance(), 1e-6);
    EXPECT_TRUE(space.getLimits() == planar->getLimits());
    EXPECT_TRUE(space.getDomain() == planar->getDomain());
    for (double u = 0.0; u <= 1.0; u += 0.1) {
        double p2[6];
        double p3[9];
        ASSERT_TRUE(planar->evaluate2d(u, p2, 2, QEL_LIMIT_FROM_BELOW));
        ASSERT_TRUE(space.evaluate3d(u, p3, 2, QEL_LIMIT_FROM_BELOW));
        const QEL_3dPoint onPlane = plane.getPointAt(p2[0], p2[1]);
        EXPECT_NEAR(Dist(onPlane, QEL_3dPoint(p3)), 0.0, 1e-12);
        for (int k = 1; k <= 2; ++k) {
            // Derivatives are vectors, so they are lifted with the plane's axes alone; the origin
            // takes part only in lifting the point.
            const QEL_3dVector d = plane.getXAxis() * p2[2 * k] + plane.getYAxis() * p2[2 * k + 1];
            EXPECT_NEAR((d - QEL_3dVector(p3 + 3 * k)).Length(), 0.0, 1e-11);
        }
    }
    // Curvature of the lifted curve equals that of the planar one (orthonormal plane frame).
    EXPECT_NEAR(space.getCurvatureAt(0.7), std::fabs(planar->getCurvatureAt(0.7)), 1e-10);

    // A null planar clothoid is accepted by the constructor but gives an invalid curve, on which
    // even evaluating the bare point fails.
    const QEL_Clothoid3d empty(plane, QEL_Clothoid2d_ptr());
    EXPECT_FALSE(empty.isValid());
    double out[3];
    EXPECT_FALSE(empty.evaluate3d(0.0, out, 0, QEL_LIMIT_FROM_BELOW));
}
