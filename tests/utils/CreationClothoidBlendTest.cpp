#include "qel/curves/Clothoid.h"
#include "qel/curves/Ellipse2d.h"
#include "qel/geometry/Curve2dPoint.h"
#include "qel/geometry/Curve3dPoint.h"
#include "qel/math/Plane.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/utils/CreationUtils.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The signed curvature of a planar curve from its derivatives.
double signedCurvature(QEL_Curve2d_ptr const& c, double t)
{
    QEL_2dPoint p;
    QEL_2dVector d1, d2;
    EXPECT_TRUE(c->evalDeriv2At(t, p, d1, d2));
    return (d1.x * d2.y - d1.y * d2.x) / std::pow(d1.Length(), 3);
}

// The points of a clothoid at its ends, the end one reversed so that it points into the gap.
void clothoidEnds(QEL_Clothoid2d const& c, QEL_Curve2dPoint& s, QEL_Curve2dPoint& e)
{
    s = c.getCurvePointAt(0, 1);
    e = c.getCurvePointAt(1, 1);
    e.revert();
}

TEST(CreationClothoidBlend, StraightCircleAndClothoid)
{
    QEL_Curve2d_ptr result;
    // Tangents along the chord: a straight NURBS segment.
    ASSERT_TRUE(QEL_CreationUtils::createClothoidBlendCurve(QEL_Curve2dPoint(QEL_2dPoint(0, 0), QEL_2dVector(2, 0)),
                                                            QEL_Curve2dPoint(QEL_2dPoint(5, 0), QEL_2dVector(-1, 0)),
                                                            result));
    EXPECT_TRUE(result.IsAKindOf("QEL_NurbsCurve2d"));
    EXPECT_NEAR(result->getPointAt(0.5).Dist(QEL_2dPoint(2.5, 0)), 0.0, 1e-15);

    // A right turn from (0, 0) heading x to (1, -1) arriving heading -y: the unit circle about
    // (0, -1); mirrored, the left turn about (0, 1).
    for (double f : {1.0, -1.0}) {
        const QEL_Curve2dPoint s(QEL_2dPoint(0, 0), QEL_2dVector(1, 0));
        const QEL_Curve2dPoint e(QEL_2dPoint(1, -f), QEL_2dVector(0, f));
        ASSERT_TRUE(QEL_CreationUtils::createClothoidBlendCurve(s, e, result));
        EXPECT_TRUE(result.IsAKindOf("QEL_Ellipse2d"));
        EXPECT_NEAR(result->getPointAt(0).Dist(QEL_2dPoint(0, 0)), 0.0, 1e-15);
        EXPECT_NEAR(result->getPointAt(1).Dist(QEL_2dPoint(1, -f)), 0.0, 1e-15);
        for (double t = 0; t <= 1; t += 0.125)
            EXPECT_NEAR(result->getPointAt(t).Dist(QEL_2dPoint(0, -f)), 1.0, 1e-15);
        // It leaves along x: the quarter, not the three-quarter arc.
        EXPECT_GT(result->getPointAt(0.5).x, 0.5);
    }

    // Between the ends of a clothoid: that clothoid again.
    const QEL_Clothoid2d original(QEL_2dPoint(0.5, -1), 1.5, 0.3, false, QEL_Interval(0.2, 0.9), QEL_Interval::Unit);
    QEL_Curve2dPoint s, e;
    clothoidEnds(original, s, e);
    ASSERT_TRUE(QEL_CreationUtils::createClothoidBlendCurve(s, e, result));
    EXPECT_TRUE(result.IsAKindOf("QEL_Clothoid2d"));
    for (double t = 0; t <= 1; t += 0.125)
        EXPECT_NEAR(result->getPointAt(t).Dist(original.getPointAt(t)), 0.0, 1e-5) << t;

    // Coincident points or no tangent: refused, the result untouched.
    QEL_Curve2d const* held = result.DataPtr();
    EXPECT_FALSE(QEL_CreationUtils::createClothoidBlendCurve(s, QEL_Curve2dPoint(s.Position(), QEL_2dVector(0, 1)),
                                                             result));
    EXPECT_FALSE(QEL_CreationUtils::createClothoidBlendCurve(s, QEL_Curve2dPoint(QEL_2dPoint(4, 4)), result));
    EXPECT_EQ(result.DataPtr(), held);
}

TEST(CreationClothoidBlend, ApproximateClothoidHasItsEndCurvatures)
{
    for (bool clockwise : {false, true}) {
        const QEL_Clothoid2d original(QEL_2dPoint(0, 0), 2.0, 0.3, clockwise, QEL_Interval(0.2, 0.9),
                                      QEL_Interval::Unit);
        QEL_Curve2dPoint s, e;
        clothoidEnds(original, s, e);
        QEL_Curve2d_ptr result, clothoid;
        ASSERT_TRUE(QEL_CreationUtils::createApproxClothoidBlendCurve(s, e, result)) << clockwise;
        // The clothoid that the exact blend fits between the same points.
        ASSERT_TRUE(QEL_CreationUtils::createClothoidBlendCurve(s, e, clothoid));
        ASSERT_TRUE(clothoid.IsAKindOf("QEL_Clothoid2d"));
        const QEL_NurbsCurve2d_ptr cubic(result);
        ASSERT_FALSE(cubic.IsNull());
        EXPECT_EQ(cubic->getDegree(), 3u);
        EXPECT_TRUE(cubic->isRational());
        double product = 1;
        for (size_t i = 0; i < 4; ++i)
            product *= cubic->getControlWeight(i);
        EXPECT_NEAR(product, 1.0, 1e-14);
        for (double t : {0.0, 1.0})
            EXPECT_NEAR(signedCurvature(result, t), signedCurvature(clothoid, t), 1e-9) << clockwise << " " << t;
        EXPECT_NEAR(result->getPointAt(0).Dist(s.Position()), 0.0, 1e-15);
        EXPECT_NEAR(result->getPointAt(1).Dist(e.Position()), 0.0, 1e-15);
    }
}

TEST(CreationConicBlend, WeightsAndRefusals)
{
    // A right-angle corner with equal legs: the quarter circle, for every rho.
    const QEL_Curve2dPoint s(QEL_2dPoint(0, 0), QEL_2dVector(1, 0));
    const QEL_Curve2dPoint e(QEL_2dPoint(1, 1), QEL_2dVector(0, -1));
    QEL_Curve2d_ptr result;
    for (double rho : {0.0, 0.3, 1.0}) {
        ASSERT_TRUE(QEL_CreationUtils::createConicBlendCurve(s, e, rho, result));
        const QEL_NurbsCurve2d_ptr conic(result);
        EXPECT_EQ(conic->getDegree(), 2u);
        EXPECT_EQ(conic->getControlWeight(1), 0.7071067811865476);
        for (double t = 0; t <= 1; t += 0.125)
            EXPECT_NEAR(result->getPointAt(t).Dist(QEL_2dPoint(0, 1)), 1.0, 1e-15);
    }
    // Equal legs at a turn of 60 degrees: the arc tangent to both lines, weight cos 30 degrees.
    const double a = 3.14159265358979323846 / 3;
    const QEL_2dPoint corner(2, 0);
    const QEL_Curve2dPoint e60(corner + 2.0 * QEL_2dVector(std::cos(a), std::sin(a)),
                               QEL_2dVector(-std::cos(a), -std::sin(a)));
    ASSERT_TRUE(QEL_CreationUtils::createConicBlendCurve(s, e60, 0.7, result));
    EXPECT_NEAR(QEL_NurbsCurve2d_ptr(result)->getControlWeight(1), std::cos(a / 2), 1e-15);
    const QEL_2dPoint centre(0, 2 / std::tan(a / 2));
    for (double t = 0; t <= 1; t += 0.125)
        EXPECT_NEAR(result->getPointAt(t).Dist(centre), centre.y, 1e-13);

    // An acute corner, an intersection behind the end, parallel tangents: refused.
    QEL_Curve2d const* held = result.DataPtr();
    EXPECT_FALSE(QEL_CreationUtils::createConicBlendCurve(
        s, QEL_Curve2dPoint(QEL_2dPoint(2, 1), QEL_2dVector(1, -1)), 0.5, result));
    EXPECT_FALSE(QEL_CreationUtils::createConicBlendCurve(
        s, QEL_Curve2dPoint(QEL_2dPoint(1, 1), QEL_2dVector(0, 1)), 0.5, result));
    EXPECT_FALSE(QEL_CreationUtils::createConicBlendCurve(
        s, QEL_Curve2dPoint(QEL_2dPoint(3, 1), QEL_2dVector(-1, 0)), 0.5, result));
    EXPECT_FALSE(QEL_CreationUtils::createConicBlendCurve(s, e, std::nan(""), result));
    EXPECT_EQ(result.DataPtr(), held);
}

TEST(CreationClothoidBlend, SpaceFormsWorkInThePointsPlane)
{
    // The plane z along (0.6, 0, 0.8) and y through (1, 2, 3): planar data mapped into it.
    const QEL_Plane plane(QEL_3dPoint(1, 2, 3), QEL_3dVector(0.8, 0, -0.6), QEL_3dVector(0, 1, 0));
    const auto lift = [&plane](QEL_Curve2dPoint const& p) {
        const QEL_3dPoint x = plane.getPointAt(p.Position().x, p.Position().y);
        const QEL_3dVector d = p.Derivative(1).x * plane.getXAxis() + p.Derivative(1).y * plane.getYAxis();
        return QEL_Curve3dPoint(x, d);
    };
    const QEL_Clothoid2d original(QEL_2dPoint(0, 0), 2.0, 0.3, false, QEL_Interval(0.2, 0.9), QEL_Interval::Unit);
    QEL_Curve2dPoint cs, ce;
    clothoidEnds(original, cs, ce);
    const QEL_Curve2dPoint qs(QEL_2dPoint(0, 0), QEL_2dVector(1, 0)), qe(QEL_2dPoint(1, 1), QEL_2dVector(0, -1));
    for (int kind = 0; kind < 4; ++kind) {
        const bool corner = kind == 0 || kind == 3;
        QEL_Curve2dPoint const& s = corner ? qs : cs;
        QEL_Curve2dPoint const& e = corner ? qe : ce;
        QEL_Curve2d_ptr planar;
        QEL_Curve3d_ptr spatial;
        bool ok2 = false, ok3 = false;
        switch (kind) {
        case 0:
            ok2 = QEL_CreationUtils::createConicBlendCurve(s, e, 0.4, planar);
            ok3 = QEL_CreationUtils::createConicBlendCurve(lift(s), lift(e), 0.4, spatial);
            break;
        case 1:
            ok2 = QEL_CreationUtils::createClothoidBlendCurve(s, e, planar);
            ok3 = QEL_CreationUtils::createClothoidBlendCurve(lift(s), lift(e), spatial);
            break;
        case 2:
            ok2 = QEL_CreationUtils::createApproxClothoidBlendCurve(s, e, planar);
            ok3 = QEL_CreationUtils::createApproxClothoidBlendCurve(lift(s), lift(e), spatial);
            break;
        default:
            ok2 = QEL_CreationUtils::createClothoidBlendCurve(s, e, planar);
            ok3 = QEL_CreationUtils::createClothoidBlendCurve(lift(s), lift(e), spatial);
            break;
        }
        ASSERT_TRUE(ok2 && ok3) << kind;
        // The space result lies in the plane and has the planar shape there (the working plane's
        // own frame may differ from this one by a turn and shift in the plane, so distances are
        // compared).
        const QEL_3dPoint s3 = spatial->getPointAt(0);
        const QEL_2dPoint s2 = planar->getPointAt(0);
        for (double t = 0; t <= 1; t += 0.125) {
            const QEL_3dPoint p = spatial->getPointAt(t);
            EXPECT_NEAR(plane.getDistanceTo(p), 0.0, 1e-13) << kind;
            EXPECT_NEAR(p.Dist(s3), planar->getPointAt(t).Dist(s2), 1e-9) << kind << " " << t;
        }
        // The fitted clothoid meets its end points within the fit's accuracy.
        const double endTol = kind == 1 ? 1e-5 : 1e-13;
        EXPECT_NEAR(s3.Dist(lift(s).Position()), 0.0, endTol);
        EXPECT_NEAR(spatial->getPointAt(1).Dist(lift(e).Position()), 0.0, endTol);
    }
    // Straight data: any plane through the chord.
    QEL_Curve3d_ptr straight;
    ASSERT_TRUE(QEL_CreationUtils::createClothoidBlendCurve(QEL_Curve3dPoint(QEL_3dPoint(0, 0, 0), QEL_3dVector(0, 0, 1)),
                                                            QEL_Curve3dPoint(QEL_3dPoint(0, 0, 2), QEL_3dVector(0, 0, -1)),
                                                            straight));
    EXPECT_NEAR(straight->getPointAt(0.25).Dist(QEL_3dPoint(0, 0, 0.5)), 0.0, 1e-15);
}

} // namespace
