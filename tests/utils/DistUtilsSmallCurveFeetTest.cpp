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

// The least distance from the line to the points of the curve at n + 1 uniform parameters.
double sampledLeast(QEL_Line3d const& line, QEL_Curve3d_ptr const& curve, int n)
{
    const QEL_Interval d = curve->getDomain();
    double least = HUGE_VAL;
    for (int i = 0; i <= n; ++i)
        least = std::fmin(least, line.getDistanceTo(curve->getPointAt(d.getMin() + d.getLength() * i / n)));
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
        EXPECT_LE(d, sampledLeast(line, curve, 20000) + 1e-9 * d) << k;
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

} // namespace
