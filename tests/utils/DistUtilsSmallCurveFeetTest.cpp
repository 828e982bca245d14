#include "qel/utils/DistUtils.h"

#include "qel/math/Line.h"
#include "qel/math/Plane.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/utils/ConstructionUtils.h"
#include "tests/utils/DistFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

// Feet on curves much smaller than their derivatives' absolute tolerances, and of targets far
// from small curves: the searches measure against the curve's own scale.

namespace {

using DU = QEL_DistUtils;
using namespace dist_test;

// The least distance to the points of the curve at n + 1 uniform parameters, by dist(point).
template <class CurvePtr, class Dist>
double sampledLeast(CurvePtr const& curve, int n, Dist const& dist)
{
    const QEL_Interval d = curve->getDomain();
    double least = HUGE_VAL;
    for (int i = 0; i <= n; ++i)
        least = std::fmin(least, dist(curve->getPointAt(d.getMin() + d.getLength() * i / n)));
    return least;
}

// Whether the foot at t of the line on the curve is stationary: the offset across the line normal
// to the curve, or on an end pointing out of it.
void expectLineFootStationary(QEL_Line3d const& line, QEL_Curve3d_ptr const& curve, double t, char const* what, int k)
{
    ASSERT_NE(t, QEL_UNSET) << what << " " << k;
    QEL_3dPoint q;
    QEL_3dVector d1;
    ASSERT_TRUE(curve->evalDeriv1At(t, q, d1));
    QEL_3dVector const& u = line.getDirection();
    QEL_3dVector offset = line.getOrigin() - q;
    offset = offset - u * (offset * u);
    const QEL_3dVector across = d1 - u * (d1 * u);
    const double slope = offset * across, tol = 1e-9 * offset.Length() * across.Length();
    const QEL_Interval domain = curve->getDomain();
    EXPECT_TRUE(t == domain.getMin() || slope >= -tol) << what << " " << k << " at " << t << ": " << slope;
    EXPECT_TRUE(t == domain.getMax() || slope <= tol) << what << " " << k << " at " << t << ": " << slope;
}

// A cubic a few millionths in size, its derivatives below the absolute tolerance under which the
// unit tangent takes a point for a cusp (and from below points back along the curve), so that a
// sample looked like a kink the line faced: the feet of lines passing a few thousandths away are
// stationary and no farther than the curve's densely sampled points.
TEST(DistUtilsSmallCurveFeet, LineFeetOnATinyCubicAreStationary)
{
    const double s = 1e-6 / 16;
    const QEL_Curve3d_ptr curve(nurbsOf<QEL_NurbsCurve3d>(
        3, {0, 0, 0, 2.0 / 3, 4.0 / 3, 2, 2, 2},
        std::vector<QEL_3dPoint>{QEL_3dPoint(-4 * s, -50 * s, -5 * s), QEL_3dPoint(-44 * s, -25 * s, 47 * s),
                                 QEL_3dPoint(59 * s, 13 * s, 27 * s), QEL_3dPoint(18 * s, -9 * s, 40 * s),
                                 QEL_3dPoint(18 * s, -9 * s, 40 * s), QEL_3dPoint(12 * s, -57 * s, -9 * s)}));
    ASSERT_TRUE(curve->isValid());
    for (int k = 0; k < 27; ++k) {
        const QEL_3dPoint origin(0.004 + 1e-3 * (k % 3 - 1), 0.0020625 + 1e-3 * (k / 3 % 3 - 1),
                                 -0.0004375 + 1e-3 * (k / 9 - 1));
        const QEL_Line3d line(origin, QEL_3dVector(-25, 32, -20));
        QEL_3dPoint foot;
        double t = 0, d = 0;
        DU::closestPoint(line, curve, foot, &t, &d, nullptr);
        expectLineFootStationary(line, curve, t, "global", k);
        const double least = sampledLeast(curve, 20000, [&](QEL_3dPoint const& q) { return line.getDistanceTo(q); });
        EXPECT_LE(d, least + 1e-9 * d) << k;
        QEL_ListOfDouble params;
        ListOfQEL_3dPoint samples;
        QEL_ConstructionUtils::getDiscretization(curve, params, samples, nullptr, 5 + k % 11, 0, 0);
        DU::closestPoint(line, curve, params, samples, foot, &t, &d, nullptr);
        expectLineFootStationary(line, curve, t, "sampled", k);
    }
}

// A circle of radius r around the origin of the xy plane.
QEL_Curve3d_ptr smallCircle(double r)
{
    QEL_NurbsCurve3d_ptr c;
    c.Create(new QEL_NurbsCurve3d());
    c->createArc(QEL_Plane(), r, 0.0, 2.0 * PI, false, 1e-9 * r);
    return QEL_Curve3d_ptr(c);
}

// Points ten thousand to ten billion radii off a small circle: the foot lies towards the point, to
// rounding of the circle (the steps that stopped once the foot moved by less than rounding of
// the far point's coordinates left it billionths of the radius aside), in the global and
// the local search from anywhere on the circle.
TEST(DistUtilsSmallCurveFeet, FeetOfFarPointsOnASmallCircleFaceThePoint)
{
    for (double r : {1e-6, 1e-3, 1.0}) {
        const QEL_Curve3d_ptr circle = smallCircle(r);
        ASSERT_TRUE(circle->isValid());
        const QEL_Interval domain = circle->getDomain();
        for (int k = 0; k < 30; ++k) {
            const double a = 0.37 + 2.0 * PI * k / 30.0, far = std::pow(10.0, 4 + k % 7) * r;
            const QEL_3dPoint p(far * std::cos(a), far * std::sin(a), 0.25 * r);
            const QEL_3dPoint exact(r * std::cos(a), r * std::sin(a), 0);
            QEL_3dPoint foot;
            double t = 0;
            DU::closestPoint(p, circle, foot, &t, nullptr, nullptr);
            EXPECT_LE(foot.Dist(exact), 1e-11 * r) << "global " << r << " " << k << ": " << foot.Dist(exact) / r;
            for (int j = 0; j < 4; ++j) {
                QEL_Interval range = domain;
                const double start = domain.getMin() + domain.getLength() * (0.1 + 0.25 * j);
                DU::closestPoint(p, circle, start, range, foot, &t, nullptr, nullptr);
                // From the far side a local search may end on a domain end.
                EXPECT_TRUE(t == domain.getMin() || t == domain.getMax() || foot.Dist(exact) <= 1e-11 * r)
                    << "local " << r << " " << k << " from " << start << ": " << foot.Dist(exact) / r;
            }
        }
    }
}

// Rational pieces whose weights lie orders of magnitude apart crowd their shape into a sliver of
// their parameters, where the halvings of the global search stopped with several stationary
// points in one piece and its local search ended at another: the global foot is no farther than
// any of the curve's densely sampled points.
TEST(DistUtilsSmallCurveFeet, GlobalFeetOnRationalCurvesWithWeightsFarApartAreNearest)
{
    struct Case {
        size_t degree;
        std::vector<double> knots;
        std::vector<QEL_3dPoint> points;
        std::vector<double> weights;
        QEL_3dPoint p;
    };
    const Case cases[] = {
        {3,
         {0, 0, 0, 2, 2, 2},
         {QEL_3dPoint(2.75, 4, -2.9375), QEL_3dPoint(-1, 3.9375, -2.125), QEL_3dPoint(2.6875, -2, 3.1875),
          QEL_3dPoint(1.0625, 3.875, 3.3125)},
         {0.0033446631948048657, 0.85157214808687176, 769.64691327201342, 270.61048918285348},
         QEL_3dPoint(3.375, -0.625, -3.0625)},
        {2,
         {0, 0, 2, 2},
         {QEL_3dPoint(-0.9375, -1.75, -0.5625), QEL_3dPoint(1.75, -1.5, -3.4375), QEL_3dPoint(3.6875, 2.625, 3.5625)},
         {516.7024940918941, 198.65394873398526, 0.0013478355016156725},
         QEL_3dPoint(3.6875, -0.0625, -0.4375)},
        {2,
         {0, 0, 1.0 / 6, 2.0 / 6, 3.0 / 6, 4.0 / 6, 5.0 / 6, 1, 1},
         {QEL_3dPoint(2.375, 1, 0.875), QEL_3dPoint(3.0625, -0.0625, -0.25), QEL_3dPoint(-2.1875, 3.3125, 3.6875),
          QEL_3dPoint(-0.0625, 0.25, -3.1875), QEL_3dPoint(-0.1875, -2.875, -1.4375),
          QEL_3dPoint(-2.5625, -2.5625, -3.125), QEL_3dPoint(-1.3125, -0.125, -0.8125),
          QEL_3dPoint(-2.3125, -0.9375, -1.875)},
         {18.089261112669362, 0.003484951863527843, 10.05745973826485, 202.67708640572798, 681.36964985539987,
          0.045105241244131206, 0.09120842334235503, 7.5133749675904653},
         QEL_3dPoint(-2.625, -2.0625, 2.125)},
        {2,
         {0, 0, 1, 2, 2},
         {QEL_3dPoint(0.00125, -0.000625, 0), QEL_3dPoint(-0.002375, 0.004, 0), QEL_3dPoint(0.0031875, 0.0025, 0),
          QEL_3dPoint(0.0031875, 0.0025, 0)},
         {0.011880254196896926, 46.874526630547848, 535.80279504323323, 0.63663293266152521},
         QEL_3dPoint(-0.001, 0.0025625, 0)},
    };
    int k = 0;
    for (Case const& c : cases) {
        const QEL_Curve3d_ptr curve(nurbsOf<QEL_NurbsCurve3d>(c.degree, c.knots, c.points, c.weights));
        ASSERT_TRUE(curve->isValid()) << k;
        QEL_3dPoint foot;
        double t = 0, d = 0;
        DU::closestPoint(c.p, curve, foot, &t, &d, nullptr);
        EXPECT_LE(d, sampledLeast(curve, 200000, [&](QEL_3dPoint const& q) { return c.p.Dist(q); }) + 1e-12 * d)
            << k;
        // The planar form of the same curve.
        std::vector<QEL_2dPoint> flat;
        for (QEL_3dPoint const& q : c.points)
            flat.push_back(QEL_2dPoint(q[0], q[1] + 0.5 * q[2]));
        const QEL_Curve2d_ptr planar(nurbsOf<QEL_NurbsCurve2d>(c.degree, c.knots, flat, c.weights));
        const QEL_2dPoint p2(c.p[0], c.p[1] + 0.5 * c.p[2]);
        QEL_2dPoint foot2;
        DU::closestPoint(p2, planar, foot2, &t, &d, nullptr);
        EXPECT_LE(d, sampledLeast(planar, 200000, [&](QEL_2dPoint const& q) { return p2.Dist(q); }) + 1e-12 * d)
            << "planar " << k;
        ++k;
    }
}

// A rational quadratic a few millionths in size, four of its control points all but coinciding and
// its weights orders of magnitude apart, seen from five thousand away: the last step of the
// local search kept its point alone over a tenth of the domain (short against the distance), and
// the derivative carried over it to first order showed no slope where the foot still leaned
// along the curve. From starts all over the domain the foot is stationary: the offset normal to
// the curve, on a domain end pointing out of it, or where the curve all but stands still.
TEST(DistUtilsSmallCurveFeet, LocalFeetFarFromATinyRationalCurveAreStationary)
{
    const double s = 1e-6 / 16;
    const QEL_Curve3d_ptr curve(nurbsOf<QEL_NurbsCurve3d>(
        2, {0, 0, 0.4, 0.8, 1.2000000000000002, 1.6, 2, 2},
        std::vector<QEL_3dPoint>{QEL_3dPoint(-12 * s, -7 * s, 42 * s), QEL_3dPoint(-12 * s, -7 * s, 42 * s),
                                 QEL_3dPoint(-7 * s, 59 * s, -55 * s), QEL_3dPoint(-7 * s, 59 * s, -55 * s),
                                 QEL_3dPoint(-7 * s, 59 * s, -55 * s), QEL_3dPoint(-7 * s, 59 * s, -55 * s),
                                 QEL_3dPoint(20 * s, 1 * s, -40 * s)},
        {420.22264327068024, 0.029007884085339049, 0.0069769360575824956, 0.007246524070214728,
         0.018118914770380572, 139.07665424854036, 0.27061924824615202}));
    ASSERT_TRUE(curve->isValid());
    const QEL_Interval domain = curve->getDomain();
    // The curve's size over its domain: below a millionth of it a derivative stands still.
    const double speed = 8e-6 / domain.getLength();
    for (QEL_3dPoint const& p : {QEL_3dPoint(3750, 1875, -2562.5), QEL_3dPoint(-1875, 3750, 2562.5)})
        for (int k = 0; k < 40; ++k) {
            const double start = domain.getMin() + domain.getLength() * (k + 0.5) / 40;
            QEL_Interval range;
            QEL_3dPoint foot;
            double t = 0;
            DU::closestPoint(p, curve, start, range, foot, &t, nullptr, nullptr);
            ASSERT_NE(t, QEL_UNSET) << k;
            QEL_3dPoint q;
            QEL_3dVector d1;
            ASSERT_TRUE(curve->evalDeriv1At(t, q, d1));
            if (d1.Length() < 1e-6 * speed)
                continue;
            const QEL_3dVector offset = p - q;
            const double slope = offset * d1, tol = 1e-10 * offset.Length() * d1.Length();
            EXPECT_TRUE(t == range.getMin() || slope >= -tol) << k << " at " << t << ": " << slope / tol;
            EXPECT_TRUE(t == range.getMax() || slope <= tol) << k << " at " << t << ": " << slope / tol;
        }
}

// A rational quadratic whose control points shrink from a hundred millionths to 1e-24 towards its
// end: the sampled form took its samples for kinks whose normal cone holds the point, the
// offset's products with the derivatives being below an absolute rounding there. Its sampled
// feet are stationary: the offset normal to the curve, or on an end pointing out of it.
TEST(DistUtilsSmallCurveFeet, SampledFeetOnAShrinkingCurveAreStationary)
{
    const QEL_Curve3d_ptr curve(nurbsOf<QEL_NurbsCurve3d>(
        2, {0, 0, 4, 4},
        std::vector<QEL_3dPoint>{QEL_3dPoint(3.375e-08, 0, -8.4375e-09), QEL_3dPoint(3.375e-16, 0, -8.4375e-17),
                                 QEL_3dPoint(3.375e-24, 0, -8.4375e-25)},
        {0.001, 0.001, 0.012589254117941675}));
    ASSERT_TRUE(curve->isValid());
    for (int k = 0; k < 24; ++k) {
        const QEL_3dPoint p(0.3125 + 0.1 * (k % 4), 1.25, 1.25 - 0.2 * (k / 4));
        QEL_ListOfDouble params;
        ListOfQEL_3dPoint samples;
        QEL_ConstructionUtils::getDiscretization(curve, params, samples, nullptr, 3 + k % 6, 0, 0);
        QEL_3dPoint foot;
        double t = 0;
        DU::closestPoint(p, curve, params, samples, foot, &t, nullptr, nullptr);
        ASSERT_NE(t, QEL_UNSET) << k;
        QEL_3dPoint q;
        QEL_3dVector d1;
        ASSERT_TRUE(curve->evalDeriv1At(t, q, d1));
        const QEL_3dVector offset = p - q;
        const double slope = offset * d1, tol = 1e-10 * offset.Length() * d1.Length();
        EXPECT_TRUE(t == 0.0 || slope >= -tol) << k << " at " << t << ": " << slope / tol;
        EXPECT_TRUE(t == 4.0 || slope <= tol) << k << " at " << t << ": " << slope / tol;
    }
}

} // namespace
