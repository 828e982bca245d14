/*
 * Checks cubic blend curves (class A and PH) and degree 7 approximate arcs against closed-form
 * values. Each test builds its end data, calls a create function of QEL_CreationUtils that returns
 * a bool and fills a curve handle, then measures the control polygon or points sampled along the
 * curve. The small helpers turn a general curve handle into a NURBS handle to read control points.
 * Refused input is tested last, on a handle that already holds a curve, so the test can also see
 * that the old curve stays in place.
 */
#include "qel/geometry/Curve2dPoint.h"
#include "qel/geometry/Curve3dPoint.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/utils/CreationUtils.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

const double kPi = 3.14159265358979323846;

// Uses EXPECT and not ASSERT because gtest's ASSERT macros can only stand in functions returning
// void. A failed read is therefore recorded, but the point is still returned and the caller's
// comparison goes on.
template <class Ptr, class Point>
Point controlPointOf(Ptr const& nurbs, size_t i)
{
    Point p;
    EXPECT_TRUE(nurbs->getControlPoint(i, p));
    return p;
}

QEL_3dPoint cp3(QEL_Curve3d_ptr const& c, size_t i)
{
    return controlPointOf<QEL_NurbsCurve3d_ptr, QEL_3dPoint>(QEL_NurbsCurve3d_ptr(c), i);
}
QEL_2dPoint cp2(QEL_Curve2d_ptr const& c, size_t i)
{
    return controlPointOf<QEL_NurbsCurve2d_ptr, QEL_2dPoint>(QEL_NurbsCurve2d_ptr(c), i);
}

// The two directions are given differently from the travel: each points from its end point into
// the curve. At (1, 1) that is (0, -1), toward the control point (1, 0.4142), so the curve itself
// arrives along +y.
TEST(CreationClassACurve, QuarterTurnHasEqualLegs)
{
    // From (0, 0) along x to (1, 1) arriving along y (the end point's direction is -y).
    const QEL_Curve2dPoint s(QEL_2dPoint(0, 0), QEL_2dVector(1, 0));
    const QEL_Curve2dPoint e(QEL_2dPoint(1, 1), QEL_2dVector(0, -1));
    QEL_Curve2d_ptr planar;
    ASSERT_TRUE(QEL_CreationUtils::createClassABlendCurve(s, e, planar));
    // With legs of length L the polygon is (0, 0), (L, 0), (1, 1 - L), (1, 1). The middle leg is
    // sqrt(2) * (1 - L), and setting it equal to L gives L = 2 - sqrt(2), about 0.5858.
    const double leg = 2 - std::sqrt(2.0);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_NEAR(cp2(planar, i).Dist(cp2(planar, i + 1)), leg, 1e-14) << i;
    // The PH cubic gives the same polygon for planar data.
    const QEL_Curve3dPoint s3(QEL_3dPoint(0, 0, 0), QEL_3dVector(1, 0, 0));
    const QEL_Curve3dPoint e3(QEL_3dPoint(1, 1, 0), QEL_3dVector(0, -1, 0));
    QEL_Curve3d_ptr classA, ph;
    ASSERT_TRUE(QEL_CreationUtils::createClassABlendCurve(s3, e3, classA));
    ASSERT_TRUE(QEL_CreationUtils::createPHBlendCurve(s3, e3, ph));
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(cp3(classA, i).Dist(cp3(ph, i)), 0.0, 1e-14);
        EXPECT_NEAR(cp3(classA, i).Dist(QEL_3dPoint(cp2(planar, i).x, cp2(planar, i).y, 0)), 0.0, 1e-14);
    }
}

// The chord leaves the plane of the two directions, so class A and PH no longer agree as they do
// in the planar quarter turn. Both share the end directions and the equal angle condition and
// differ only in the leg lengths.
TEST(CreationClassACurve, SpaceCubicsAndTheirDefiningProperties)
{
    const QEL_Curve3dPoint s(QEL_3dPoint(0, 0, 0), QEL_3dVector(1, 0, 0));
    const QEL_Curve3dPoint e(QEL_3dPoint(3, 2, 1), QEL_3dVector(0, -1, 0));
    // Travel directions at the two ends; t1 is the end point's direction negated.
    const QEL_3dVector t0(1, 0, 0), t1(0, 1, 0);
    QEL_Curve3d_ptr classA, ph;
    ASSERT_TRUE(QEL_CreationUtils::createClassABlendCurve(s, e, classA));
    ASSERT_TRUE(QEL_CreationUtils::createPHBlendCurve(s, e, ph));
    // Expected first and last leg lengths. The middle leg is (3 - a, 2 - b, 1), and equal angles
    // with x and y need 3 - a = 2 - b, so a - b = 1 in both rows.
    for (auto const& [curve, a, b] : {std::make_tuple(classA, 2.1458980, 1.1458980),
                                      std::make_tuple(ph, 2.2984379, 1.2984379)}) {
        const QEL_3dVector L1 = cp3(curve, 1) - cp3(curve, 0);
        const QEL_3dVector L2 = cp3(curve, 2) - cp3(curve, 1);
        const QEL_3dVector L3 = cp3(curve, 3) - cp3(curve, 2);
        EXPECT_NEAR(L1.Length(), a, 1e-7);
        EXPECT_NEAR(L3.Length(), b, 1e-7);
        EXPECT_NEAR((L1.normalized() - t0).Length(), 0.0, 1e-15);
        EXPECT_NEAR((L3.normalized() - t1).Length(), 0.0, 1e-15);
        // The middle leg makes equal angles with both end directions.
        EXPECT_NEAR(L2.normalized() * t0, L2.normalized() * t1, 1e-12);
    }
    // Class A keeps the legs in geometric progression: |L2|^2 = a b.
    const QEL_3dVector L2 = cp3(classA, 2) - cp3(classA, 1);
    // For class A the middle leg is about (0.8541, 0.8541, 1), whose squared length 2.459 equals
    // 2.1459 * 1.1459. The PH curve does not meet this: 1.984 against 2.984.
    EXPECT_NEAR(L2.LengthSqr(), (cp3(classA, 1) - cp3(classA, 0)).Length() * (cp3(classA, 3) - cp3(classA, 2)).Length(),
                1e-12);
}

// Parallel end directions leave no turn to blend, so only a straight line along the tangent can be
// built. Its legs are a third of the chord, 6 / 3 = 2. The derivative lengths 2 and 1 do not
// matter, since the last leg is 2 as well.
TEST(CreationClassACurve, EqualDirections)
{
    QEL_Curve3d_ptr result;
    const QEL_Curve3dPoint s(QEL_3dPoint(0, 0, 0), QEL_3dVector(2, 0, 0));
    const QEL_Curve3dPoint ahead(QEL_3dPoint(6, 0, 0), QEL_3dVector(-1, 0, 0));
    ASSERT_TRUE(QEL_CreationUtils::createClassABlendCurve(s, ahead, result));
    for (size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(cp3(result, i).Dist(QEL_3dPoint(2.0 * i, 0, 0)), 0.0, 1e-14);
    // The chord against the tangents, or off their line: refused, the result untouched.
    QEL_Curve3d const* held = result.DataPtr();
    const QEL_Curve3dPoint behind(QEL_3dPoint(-6, 0, 0), QEL_3dVector(-1, 0, 0));
    const QEL_Curve3dPoint aside(QEL_3dPoint(6, 1, 0), QEL_3dVector(-1, 0, 0));
    // Only a position is given, so there is no end direction to build from.
    const QEL_Curve3dPoint noTangent(QEL_3dPoint(6, 1, 0));
    EXPECT_FALSE(QEL_CreationUtils::createClassABlendCurve(s, behind, result));
    EXPECT_FALSE(QEL_CreationUtils::createClassABlendCurve(s, aside, result));
    EXPECT_FALSE(QEL_CreationUtils::createPHBlendCurve(s, noTangent, result));
    EXPECT_EQ(result.DataPtr(), held);
}

// Largest distance error from the circle over 401 evenly spaced parameters, both ends included.
double maxRadiusError(QEL_NurbsCurve3d_ptr const& arc, QEL_3dPoint const& centre, double r)
{
    double worst = 0;
    for (int k = 0; k <= 400; ++k)
        worst = std::fmax(worst, std::fabs(arc->getPointAt(k / 400.0).Dist(centre) - r));
    return worst;
}

// The arc is centred on e1 and opens toward e2, and the common length of the axes is its radius.
// Here e1 has length 1 because 0.36 + 0.64 = 1, hence the radius 1.0 in the check.
TEST(CreationApproxArc, CloseToTheCircle)
{
    const QEL_3dPoint centre(1, -2, 0.5);
    const QEL_3dVector e1 = QEL_3dVector(0.6, 0.8, 0);
    const QEL_3dVector e2 = QEL_3dVector(0, 0, 1);
    QEL_NurbsCurve3d_ptr arc;
    // The approximation error grows fast with the opening, so each angle has its own bound: 1e-12
    // at 45 degrees but 6e-5 at 180. The first entry fixes the pair type for the braced entries
    // after it.
    for (auto const& [degrees, tol] : {std::make_pair(90.0, 3e-9), {45.0, 1e-12}, {180.0, 6e-5}, {123.0, 1e-6}}) {
        ASSERT_TRUE(QEL_CreationUtils::createApproxArcCurve(centre, e1, e2, degrees * kPi / 180, arc));
        EXPECT_EQ(arc->getDegree(), 7u);
        EXPECT_LT(maxRadiusError(arc, centre, 1.0), tol) << degrees;
        // Symmetric ends at -angle / 2 and angle / 2 about e1.
        const double h = degrees * kPi / 360;
        EXPECT_NEAR(arc->getPointAt(0).Dist(centre + std::cos(h) * e1 - std::sin(h) * e2), 0.0, 1e-15);
        EXPECT_NEAR(arc->getPointAt(1).Dist(centre + std::cos(h) * e1 + std::sin(h) * e2), 0.0, 1e-15);
    }
    // 5 degrees: the first leg from the quadratic through the first three table entries; the
    // legs scale with the radius.
    QEL_NurbsCurve2d_ptr planar;
    // Axes of length 3 make a circle of radius 3, so the unit leg 0.0128166375 becomes about
    // 0.03845.
    ASSERT_TRUE(QEL_CreationUtils::createApproxArcCurve(QEL_2dPoint(0, 0), QEL_2dVector(3, 0), QEL_2dVector(0, 3),
                                                        5 * kPi / 180, planar));
    QEL_2dPoint p0, p1;
    planar->getControlPoint(0, p0);
    planar->getControlPoint(1, p1);
    EXPECT_NEAR(p0.Dist(p1), 3 * 0.0128166375, 1e-10);
    // Refused: no opening, more than half a turn, unequal or not orthogonal axes.
    QEL_NurbsCurve3d_ptr kept = arc;
    EXPECT_FALSE(QEL_CreationUtils::createApproxArcCurve(centre, e1, e2, 0.0, arc));
    // Half a turn itself is accepted in the loop above, so this value lies just beyond the limit.
    EXPECT_FALSE(QEL_CreationUtils::createApproxArcCurve(centre, e1, e2, kPi + 1e-12, arc));
    // Still orthogonal to e1, so only the one percent difference in length can cause the refusal.
    EXPECT_FALSE(QEL_CreationUtils::createApproxArcCurve(centre, e1, 1.01 * e2, 1.0, arc));
    // Unit length like e1, but their dot product is 0.8 * 0.6 = 0.48, so only orthogonality is
    // broken.
    EXPECT_FALSE(QEL_CreationUtils::createApproxArcCurve(centre, e1, QEL_3dVector(0, 0.6, 0.8), 1.0, arc));
    // NaN compares false with every number, so a range test that only looks for values out of
    // bounds would let it through.
    EXPECT_FALSE(QEL_CreationUtils::createApproxArcCurve(centre, e1, e2, std::nan(""), arc));
    EXPECT_EQ(kept.DataPtr(), arc.DataPtr());
}

TEST(CreationApproxArc, ThroughTwoCirclePoints)
{
    // Radius 2 about (1, 1), from 0.3 to 1.8 rad; the end point's derivatives for the reversed
    // travel.
    const double r = 2;
    // Position with first and second derivative on the circle. Reversing the travel flips the
    // first derivative but not the second, which points to the centre either way. At th = 0 the
    // position is (3, 1), the second derivative is (-2, 0), and their sum is the centre (1, 1).
    const auto at = [r](double th, bool rev) {
        const double f = rev ? -1 : 1;
        return QEL_Curve2dPoint(QEL_2dPoint(1 + r * std::cos(th), 1 + r * std::sin(th)),
                                f * r * QEL_2dVector(-std::sin(th), std::cos(th)),
                                -r * QEL_2dVector(std::cos(th), std::sin(th)));
    };
    const QEL_Curve2dPoint s = at(0.3, false), e = at(1.8, true);
    QEL_Curve2d_ptr result;
    ASSERT_TRUE(QEL_CreationUtils::createApproxArcCurve(s, e, result));
    EXPECT_TRUE(cp2(result, 0) == s.Position());
    // A degree 7 curve without inner knots has eight control points, so index 7 is the last one
    // and must lie on the end point.
    EXPECT_TRUE(cp2(result, 7) == e.Position());
    // The opening is 1.5 rad, just under 90 degrees. The unit circle bound 3e-9 used for 90
    // degrees doubles with radius 2 to 6e-9, which fits within 1e-8.
    for (int k = 0; k <= 100; ++k)
        EXPECT_NEAR(result->getPointAt(k / 100.0).Dist(QEL_2dPoint(1, 1)), r, 1e-8);
    // Space form: the same circle lifted to z = 4.
    const auto lift = [](QEL_Curve2dPoint const& p) {
        // The derivatives get a zero z component, so the circle's plane stays parallel to z = 0
        // and both forms must agree point by point.
        return QEL_Curve3dPoint(QEL_3dPoint(p.Position().x, p.Position().y, 4),
                                QEL_3dVector(p.Derivative(1).x, p.Derivative(1).y, 0),
                                QEL_3dVector(p.Derivative(2).x, p.Derivative(2).y, 0));
    };
    QEL_Curve3d_ptr spatial;
    ASSERT_TRUE(QEL_CreationUtils::createApproxArcCurve(lift(s), lift(e), spatial));
    for (int k = 0; k <= 10; ++k) {
        const QEL_2dPoint p = result->getPointAt(k / 10.0);
        EXPECT_NEAR(spatial->getPointAt(k / 10.0).Dist(QEL_3dPoint(p.x, p.y, 4)), 0.0, 1e-13);
    }
    // Without curvature: refused.
    QEL_Curve2d_ptr kept = result;
    // The start point carries a first derivative only, so it fixes a tangent but no radius.
    EXPECT_FALSE(QEL_CreationUtils::createApproxArcCurve(QEL_Curve2dPoint(s.Position(), s.Derivative(1)), e, result));
    EXPECT_EQ(kept.DataPtr(), result.DataPtr());
}

} // namespace
