/*
 * Checks the curve that blends two end records, each a position with up to four derivatives, in
 * its spatial and its plane form. A test builds the records, passes them with one list of
 * magnitudes per end, and reads the result back as control points, sampled points or curvature.
 * Both records count as facing into the blend, so the second one's tangent is opposite to the
 * direction of travel there. Within a test the result handle is reused from call to call, so each
 * check must follow directly on the call it belongs to.
 */
#include "qel/foundation/ListOfNumbers.h"
#include "qel/geometry/Curve2dPoint.h"
#include "qel/geometry/Curve3dPoint.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/utils/CreationUtils.h"

#include "../support/PointLists.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using qel_test::doubles;

const double kPi = 3.14159265358979323846;

// Callers dereference the converted handle unchecked, so pass only curves that are NURBS
// underneath.
QEL_NurbsCurve3d_ptr asNurbs(QEL_Curve3d_ptr const& c) { return QEL_NurbsCurve3d_ptr(c); }

QEL_3dPoint controlPoint(QEL_Curve3d_ptr const& c, size_t i)
{
    QEL_3dPoint p;
    // A fatal ASSERT cannot stand in a function that returns a value. A failed read is therefore
    // recorded and the test goes on with p as it then is.
    EXPECT_TRUE(asNurbs(c)->getControlPoint(i, p));
    return p;
}

void expectPoint(QEL_3dPoint const& a, QEL_3dPoint const& b, double tol)
{
    // The tolerance bounds the whole offset, not each coordinate. Both points are printed because
    // the distance alone does not show which coordinate moved.
    EXPECT_NEAR(a.Dist(b), 0.0, tol) << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", " << b.y
                                     << ", " << b.z << ")";
}

// The point of the circle of radius r about the origin in the xy plane at angle theta with
// derivatives up to depth; reversed flips the direction of travel.
QEL_Curve3dPoint circlePoint(double r, double theta, int depth, bool reversed)
{
    const double c = std::cos(theta), s = std::sin(theta), f = reversed ? -1.0 : 1.0;
    // Entry k is the derivative of order k + 1 by the angle. Travelling backwards changes the sign
    // of the odd orders only, so f stands in d[0] and d[2]. For r = 2, theta = 0 and reversed the
    // entries are (0, -2, 0), (-2, 0, 0), (0, 2, 0) and (2, 0, 0).
    const QEL_3dVector d[4] = {f * r * QEL_3dVector(-s, c, 0), -r * QEL_3dVector(c, s, 0),
                               f * r * QEL_3dVector(s, -c, 0), r * QEL_3dVector(c, s, 0)};
    const QEL_3dPoint p(r * c, r * s, 0);
    // The number of vectors passed sets the depth of the record, and with it how many magnitudes
    // the blend needs at that end. Depth 4 takes the default branch, as would any value outside 0
    // to 3.
    switch (depth) {
    case 0: return QEL_Curve3dPoint(p);
    case 1: return QEL_Curve3dPoint(p, d[0]);
    case 2: return QEL_Curve3dPoint(p, d[0], d[1]);
    case 3: return QEL_Curve3dPoint(p, d[0], d[1], d[2]);
    default: return QEL_Curve3dPoint(p, d[0], d[1], d[2], d[3]);
    }
}

// With one tangent per end, the expected first leg is (2 - c) m L / 3, where m is the first
// magnitude, L the chord length and c the cosine between tangent and chord. It ranges from m L / 3
// along the chord to 2 m L / 3 across it.
TEST(CreationBlendCurve, LowDepthsAndLegLengths)
{
    QEL_Curve3d_ptr result;
    // Depth 0 at both ends: the straight segment.
    ASSERT_TRUE(QEL_CreationUtils::createBlendCurve(QEL_Curve3dPoint(QEL_3dPoint(1, 2, 3)),
                                                    QEL_Curve3dPoint(QEL_3dPoint(4, 6, 3)), QEL_ListOfDouble(),
                                                    QEL_ListOfDouble(), result, false, QEL_3dVector::Unset));
    EXPECT_EQ(asNurbs(result)->getDegree(), 1u);
    expectPoint(result->getPointAt(0.5), QEL_3dPoint(2.5, 4, 3), 1e-15);

    // Tangents along the chord with magnitudes 1: the uniformly parameterised segment.
    const QEL_Curve3dPoint a(QEL_3dPoint(0, 0, 0), QEL_3dVector(1, 0, 0));
    const QEL_Curve3dPoint b(QEL_3dPoint(3, 0, 0), QEL_3dVector(-1, 0, 0));
    ASSERT_TRUE(QEL_CreationUtils::createBlendCurve(a, b, doubles({1}), doubles({1}), result, false,
                                                    QEL_3dVector::Unset));
    ASSERT_EQ(asNurbs(result)->getControlPointCount(), 4u);
    // L = 3 and c = 1 give legs of 1, so the control points lie at x = 0, 1, 2, 3. A cubic with
    // evenly spaced points on a line runs at constant speed.
    for (size_t i = 0; i < 4; ++i)
        expectPoint(controlPoint(result, i), QEL_3dPoint(static_cast<double>(i), 0, 0), 1e-15);
    EXPECT_FALSE(asNurbs(result)->isRational());
    EXPECT_EQ(asNurbs(result)->getDomain(), QEL_Interval::Unit);

    // A tangent perpendicular to the chord: the first leg is 2 m L / 3; a negative magnitude
    // turns it round. Extra magnitudes are not read.
    const QEL_Curve3dPoint up(QEL_3dPoint(0, 0, 0), QEL_3dVector(0, 2, 0));
    const QEL_Curve3dPoint far(QEL_3dPoint(4, 0, 0), QEL_3dVector(-1, 0, 0));
    for (double m : {1.5, -0.5}) {
        ASSERT_TRUE(QEL_CreationUtils::createBlendCurve(up, far, doubles({m, 7, 7}), doubles({1}), result, false,
                                                        QEL_3dVector::Unset));
        // Only the direction of the tangent counts: its length of 2 does not enter the leg. With L
        // = 4, m = 1.5 gives y = 4 and m = -0.5 gives y = -4/3.
        expectPoint(controlPoint(result, 1), QEL_3dPoint(0, 2 * m * 4 / 3, 0), 1e-14);
    }

    // Coincident ends: the chord length counts as 1 and the curve is still built.
    const QEL_Curve3dPoint same(QEL_3dPoint(0, 0, 0), QEL_3dVector(0, 0, 1));
    ASSERT_TRUE(QEL_CreationUtils::createBlendCurve(a, same, doubles({1}), doubles({1}), result, false,
                                                    QEL_3dVector::Unset));
    // Without a chord direction c is 0, so the leg is 2 * 1 * 1 / 3.
    expectPoint(controlPoint(result, 1), QEL_3dPoint(2.0 / 3, 0, 0), 1e-15);
    expectPoint(result->getPointAt(1), QEL_3dPoint(0, 0, 0), 1e-15);
}

TEST(CreationBlendCurve, FailuresLeaveTheResult)
{
    QEL_Curve3d_ptr result;
    result.Create(new QEL_NurbsCurve3d(QEL_3dPoint(0, 0, 0), QEL_3dPoint(1, 1, 1), QEL_Interval::Unit));
    // The handle starts out filled so that a refused call can be told from one that clears or
    // replaces the result. The same object must still be there after all five calls.
    QEL_Curve3d const* const held = result.DataPtr();
    const QEL_Curve3dPoint deep(QEL_3dPoint(0, 0, 0), QEL_3dVector(1, 0, 0), QEL_3dVector(0, 1, 0));
    const QEL_Curve3dPoint flat(QEL_3dPoint(1, 0, 0), QEL_3dVector(-1, 0, 0));
    const QEL_Curve3dPoint noPosition;
    // Two derivatives need two magnitudes, so one is too few. In the next call deep has enough,
    // but flat, which needs one, gets none.
    EXPECT_FALSE(QEL_CreationUtils::createBlendCurve(deep, flat, doubles({1}), doubles({1}), result, false,
                                                     QEL_3dVector::Unset));
    EXPECT_FALSE(QEL_CreationUtils::createBlendCurve(deep, flat, doubles({1, 1}), QEL_ListOfDouble(), result, false,
                                                     QEL_3dVector::Unset));
    EXPECT_FALSE(QEL_CreationUtils::createBlendCurve(noPosition, flat, doubles({1}), doubles({1}), result, false,
                                                     QEL_3dVector::Unset));
    const QEL_Curve3dPoint nan(QEL_3dPoint(std::nan(""), 0, 0), QEL_3dVector(1, 0, 0));
    EXPECT_FALSE(QEL_CreationUtils::createBlendCurve(nan, flat, doubles({1}), doubles({1}), result, false,
                                                     QEL_3dVector::Unset));
    // The count is right here; the call is refused for the value alone.
    EXPECT_FALSE(QEL_CreationUtils::createBlendCurve(deep, flat, doubles({std::nan(""), 1}), doubles({1}), result,
                                                     false, QEL_3dVector::Unset));
    EXPECT_EQ(result.DataPtr(), held);
}

TEST(CreationBlendCurve, ProjectedChord)
{
    QEL_Curve3d_ptr result;
    // Along a direction: the chord loses its z part, so both tangents point along it.
    const QEL_Curve3dPoint a(QEL_3dPoint(0, 0, 0), QEL_3dVector(1, 0, 0));
    const QEL_Curve3dPoint b(QEL_3dPoint(3, 0, 5), QEL_3dVector(-1, 0, 0));
    ASSERT_TRUE(QEL_CreationUtils::createBlendCurve(a, b, doubles({1}), doubles({1}), result, true,
                                                    QEL_3dVector(0, 0, 2)));
    // The chord (3, 0, 5) becomes (3, 0, 0), so L = 3, c = 1 and both legs are 1. Only the chord
    // is projected, not the end points: control point 2 keeps z = 5. The direction need not be a
    // unit vector.
    expectPoint(controlPoint(result, 1), QEL_3dPoint(1, 0, 0), 1e-15);
    expectPoint(controlPoint(result, 2), QEL_3dPoint(2, 0, 5), 1e-15);
    // Unset direction with parallel tangents: the chord stays (length sqrt 34).
    ASSERT_TRUE(QEL_CreationUtils::createBlendCurve(a, b, doubles({1}), doubles({1}), result, true,
                                                    QEL_3dVector::Unset));
    // Parallel tangents have a zero cross product, which gives no direction to project along. The
    // leg is (2 L - 3) / 3, about 2.887.
    const double L = std::sqrt(34.0), c = 3 / L;
    expectPoint(controlPoint(result, 1), QEL_3dPoint((2 - c) * L / 3, 0, 0), 1e-14);
    // Unset direction: normal to the two tangents' cross product (here z).
    const QEL_Curve3dPoint e(QEL_3dPoint(3, 1, 5), QEL_3dVector(0, 1, 0));
    ASSERT_TRUE(QEL_CreationUtils::createBlendCurve(a, e, doubles({1}), doubles({1}), result, true,
                                                    QEL_3dVector::Zero));
    // A zero direction counts as unset too. The chord (3, 1, 5) becomes (3, 1, 0), and the leg is
    // about 1.108.
    const double L2 = std::sqrt(10.0), c2 = 3 / L2;
    expectPoint(controlPoint(result, 1), QEL_3dPoint((2 - c2) * L2 / 3, 0, 0), 1e-14);
    // Without projection the full chord (sqrt 35) is used.
    ASSERT_TRUE(QEL_CreationUtils::createBlendCurve(a, e, doubles({1}), doubles({1}), result, false,
                                                    QEL_3dVector::Zero));
    // The leg is now about 2.944, far from the projected 1.108, so a call that ignored the flag
    // would be noticed.
    const double L3 = std::sqrt(35.0), c3 = 3 / L3;
    expectPoint(controlPoint(result, 1), QEL_3dPoint((2 - c3) * L3 / 3, 0, 0), 1e-14);
}

TEST(CreationBlendCurve, CircleEndsKeepTheirCurvature)
{
    const double r = 2.0;
    for (int depth = 2; depth <= 4; ++depth) {
        const QEL_Curve3dPoint s = circlePoint(r, 0.2, depth, false);
        // Travel runs from angle 0.2 to 1.4, so the end record is reversed to face back into the
        // arc.
        const QEL_Curve3dPoint e = circlePoint(r, 1.4, depth, true);
        QEL_Curve3d_ptr result;
        ASSERT_TRUE(QEL_CreationUtils::createBlendCurve(s, e, doubles({1, 1, 1, 1}), doubles({1, 1, 1, 1}), result,
                                                        false, QEL_3dVector::Unset));
        // Position and derivatives give depth + 1 conditions per end, hence 2 (depth + 1) control
        // points and a degree one lower: 5, 7 and 9.
        EXPECT_EQ(asNurbs(result)->getDegree(), static_cast<size_t>(2 * depth + 1));
        for (double t : {0.0, 1.0}) {
            const QEL_Curve3dPoint cp = result->getCurvePointAt(t, 3);
            QEL_Curve3dPoint const& ref = t == 0 ? s : e;
            expectPoint(cp.Position(), ref.Position(), 1e-14);
            // The blend arrives against the end record's tangent, so the sign flips there.
            // Curvature does not depend on the direction of travel and needs no such change.
            const QEL_3dVector along = t == 0 ? ref.getDirection() : -ref.getDirection();
            EXPECT_NEAR((cp.getDirection() - along).Length(), 0.0, 1e-13) << depth;
            EXPECT_NEAR(cp.getCurvature(), 1 / r, 1e-12) << depth << " " << t;
            // From depth 3 on the curvature is stationary at the ends, as on the circle.
            if (depth >= 3) {
                EXPECT_NEAR(cp.getCurvatureDerivative(1), 0.0, 1e-10) << depth << " " << t;
            }
        }
    }
}

TEST(CreationBlendCurve, PlaneFormAgreesWithSpace)
{
    const QEL_Curve2dPoint s(QEL_2dPoint(0, 0), QEL_2dVector(1, 1), QEL_2dVector(0, 1));
    const QEL_Curve2dPoint e(QEL_2dPoint(3, 1), QEL_2dVector(0, 2));
    const QEL_Curve3dPoint s3(QEL_3dPoint(0, 0, 0), QEL_3dVector(1, 1, 0), QEL_3dVector(0, 1, 0));
    const QEL_Curve3dPoint e3(QEL_3dPoint(3, 1, 0), QEL_3dVector(0, 2, 0));
    QEL_Curve2d_ptr planar;
    QEL_Curve3d_ptr spatial;
    // The ends differ in depth, two derivatives against one, so the lists differ in length as
    // well.
    ASSERT_TRUE(QEL_CreationUtils::createBlendCurve(s, e, doubles({0.8, 1.2}), doubles({1.1}), planar));
    ASSERT_TRUE(QEL_CreationUtils::createBlendCurve(s3, e3, doubles({0.8, 1.2}), doubles({1.1}), spatial, false,
                                                    QEL_3dVector::Unset));
    // 0.25 is exact in binary, so the loop takes five samples and the last is exactly t = 1.
    for (double t = 0; t <= 1; t += 0.25) {
        const QEL_2dPoint p = planar->getPointAt(t);
        expectPoint(spatial->getPointAt(t), QEL_3dPoint(p.x, p.y, 0), 1e-14);
    }
    // A second handle keeps the curve for comparison. The start record needs two magnitudes, so
    // the call with one is refused and must leave planar as it was.
    QEL_Curve2d_ptr kept = planar;
    EXPECT_FALSE(QEL_CreationUtils::createBlendCurve(s, e, doubles({0.8}), doubles({1.1}), planar));
    EXPECT_EQ(kept.DataPtr(), planar.DataPtr());
}

} // namespace
