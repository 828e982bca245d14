/*
 * Exercises a strip, a curve with a surface direction across it, from evaluation through editing
 * to copying. Without cross directions the strip follows the fixed vector V; directions set at
 * parameters bend it, and a cross function blends between them. Edits such as trim, revert,
 * setDomain and smoothing must carry curve and directions along together, so many tests record a
 * value, edit, and compare at the matching place. Refused edits are expected to leave the earlier
 * state standing. The strip shares the curve it is given, while a clone has its own.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "support/TestCurves.h"
#include "qel/math/Transformation3d.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/surfacecurves/CylinderStrip.h"

namespace {
using qel_test::adopt;
// Exposes the protected parts of the strip interface.
class OpenStrip : public QEL_CylinderStrip {
public:
    using QEL_CylinderStrip::QEL_CylinderStrip;
    using QEL_Strip::setMaxCrossDerivativeDepth;
    using QEL_Strip::appendCrossDirections;
    using QEL_Strip::prependCrossDirections;
    using QEL_Strip::shiftSeamPost;
};

// With the default domain a segment of length 1 has the derivative of a unit vector, which keeps
// the expected values simple. A longer segment needs a matching interval to keep that speed.
QEL_Curve3d_ptr line(QEL_3dPoint a, QEL_3dPoint b, QEL_Interval d = QEL_Interval(0.0, 1.0))
{
    return adopt<QEL_Curve3d_ptr>(new QEL_NurbsCurve3d(a, b, d));
}

// The unit square in the xy-plane as a closed polyline over [0, 1].
QEL_Curve3d_ptr square()
{
    // Five simple knots at degree 1 need 5 - 1 + 1 = 5 points, so the first corner is repeated at
    // the end and closes the curve. Each side takes a quarter of the domain and is run at speed 4.
    ListOfQEL_3dPoint q(5);
    for (QEL_3dPoint p : {QEL_3dPoint(0, 0, 0), QEL_3dPoint(1, 0, 0), QEL_3dPoint(1, 1, 0), QEL_3dPoint(0, 1, 0),
                          QEL_3dPoint(0, 0, 0)})
        q.Append(p);
    QEL_ListOfDouble values;
    QEL_ListOfSizeType mult;
    for (double v : {0.0, 0.25, 0.5, 0.75, 1.0})
        values.Append(v);
    for (size_t m : {1, 1, 1, 1, 1})
        mult.Append(m);
    return adopt<QEL_Curve3d_ptr>(new QEL_NurbsCurve3d(QEL_KnotVector(1, values, mult), &q, nullptr));
}

// The position stays at the origin wherever the direction is placed; the tests read back just the
// derivative.
QEL_Curve3dPoint direction(QEL_3dVector d1)
{
    return QEL_Curve3dPoint(QEL_3dPoint(0, 0, 0), d1);
}

// Compares by the length of the difference, so one tolerance covers all three components. A
// failure prints the vector that was found.
void expectVector(QEL_3dVector const& got, QEL_3dVector const& want, double tol = 1e-12)
{
    EXPECT_NEAR((got - want).Length(), 0.0, tol) << got[0] << " " << got[1] << " " << got[2];
}

std::vector<double> parameters(QEL_Strip const& s)
{
    return s.getCrossDirectionParameters().Vector();
}
} // namespace

TEST(CylinderStrip, RuledGermAlongAStraightLine)
{
    QEL_CylinderStrip s(line(QEL_3dPoint(0, 0, 0), QEL_3dPoint(1, 0, 0)), QEL_3dVector(0, 1, 0));
    ASSERT_TRUE(s.isValid());
    for (double t : {0.0, 0.3, 1.0}) {
        // With no cross direction set, the own, base and strip points must agree, so one set of
        // expectations serves the three evaluators.
        for (int which = 0; which < 3; ++which) {
            QEL_Surface3dPoint p;
            const bool ok = which == 0   ? s.evalSurfacePointAt(t, p, 4, QEL_LIMIT_FROM_BELOW)
                            : which == 1 ? s.evalBaseSurfacePointAt(t, p, 4, QEL_LIMIT_FROM_BELOW)
                                         : s.evalStripSurfacePointAt(t, p, 4, QEL_LIMIT_FROM_BELOW);
            ASSERT_TRUE(ok) << which;
            expectVector(p.Position() - QEL_3dPoint(t, 0, 0), QEL_3dVector::Zero);
            // k is the total order and i the part taken across the curve, leaving k - i along it.
            // Derivative(1, 0) is therefore the cross direction and Derivative(0, 1) the curve
            // tangent.
            for (size_t k = 1; k <= 4; ++k)
                for (size_t i = 0; i <= k; ++i) {
                    // The surface is linear both along the line and along V, so just the two first
                    // partials are non-zero.
                    const QEL_3dVector want = k == 1 && i == 1   ? QEL_3dVector(0, 1, 0)
                                              : k == 1 && i == 0 ? QEL_3dVector(1, 0, 0)
                                                                 : QEL_3dVector::Zero;
                    expectVector(p.Derivative(i, k - i), want);
                }
            // The normal is across times along: (0, 1, 0) x (1, 0, 0) = (0, 0, -1). Swapping the
            // factors would flip it.
            expectVector(p.getNormal(), QEL_3dVector(0, 0, -1));
        }
        expectVector(s.getNormalAt(t), QEL_3dVector(0, 0, -1));
    }
    // Depth 0: the position only.
    QEL_Surface3dPoint p;
    EXPECT_TRUE(s.evalStripSurfacePointAt(0.5, p, 0, QEL_LIMIT_FROM_BELOW));
    EXPECT_EQ(p.getDerivativeDepth(), 0);
    EXPECT_EQ(p.Position(), QEL_3dPoint(0.5, 0, 0));
}

TEST(CylinderStrip, ForcedOrthogonalBase)
{
    QEL_CylinderStrip s(line(QEL_3dPoint(0, 0, 0), QEL_3dPoint(1, 0, 0)), QEL_3dVector(1, 1, 0));
    QEL_Surface3dPoint p;
    ASSERT_TRUE(s.evalBaseSurfacePointAt(0.4, p, 1, QEL_LIMIT_FROM_BELOW));
    expectVector(p.Derivative(1, 0), QEL_3dVector(1, 1, 0));
    // The base direction loses its part along the tangent: (1, 1, 0) - (1, 0, 0) = (0, 1, 0).
    s.setForceOrthogonalBase(true);
    ASSERT_TRUE(s.evalBaseSurfacePointAt(0.4, p, 1, QEL_LIMIT_FROM_BELOW));
    expectVector(p.Derivative(1, 0), QEL_3dVector(0, 1, 0));
    expectVector(p.Derivative(0, 1), QEL_3dVector(1, 0, 0));
    // The own surface point stays the ruled germ.
    ASSERT_TRUE(s.evalSurfacePointAt(0.4, p, 1, QEL_LIMIT_FROM_BELOW));
    expectVector(p.Derivative(1, 0), QEL_3dVector(1, 1, 0));
}

TEST(CylinderStrip, CrossDirectionIsInterpolatedToTheDefault)
{
    QEL_CylinderStrip s(line(QEL_3dPoint(0, 0, 0), QEL_3dPoint(1, 0, 0)), QEL_3dVector(0, 1, 0));
    // One direction at the start is enough to bend the whole strip: the far end still takes V =
    // (0, 1, 0). Halfway the blend is (0.5, 1, 0), and x falls by 1 over the unit domain, which
    // gives the mixed derivative (-1, 0, 0).
    s.setCrossDirection(direction(QEL_3dVector(1, 1, 0)), 0.0);
    ASSERT_TRUE(s.anyCrossDirection());
    const double t[3] = {0.0, 0.5, 1.0};
    const QEL_3dVector want[3] = {QEL_3dVector(1, 1, 0), QEL_3dVector(0.5, 1, 0), QEL_3dVector(0, 1, 0)};
    for (int i = 0; i < 3; ++i) {
        QEL_Surface3dPoint p;
        ASSERT_TRUE(s.evalStripSurfacePointAt(t[i], p, 2, QEL_LIMIT_FROM_ABOVE));
        expectVector(p.Derivative(1, 0), want[i]);
        expectVector(p.Derivative(0, 1), QEL_3dVector(1, 0, 0));
        // Mixed derivative: the t-derivative of the cross direction.
        expectVector(p.Derivative(1, 1), QEL_3dVector(-1, 0, 0));
        const QEL_Curve3dPoint c = s.getCrossCurvePointAt(t[i], 1, QEL_LIMIT_FROM_ABOVE);
        expectVector(c.Derivative(1), want[i]);
    }
    // Cross-function derivative against a finite difference of the strip point.
    const double h = 1e-6;
    // A central difference with this step carries rounding noise of roughly 1e-16 / 1e-6 = 1e-10,
    // hence the wider tolerance of 1e-8 in the comparison.
    const QEL_3dVector fd = (s.getStripSurfacePointAt(0.3 + h, 1).Derivative(1, 0) -
                             s.getStripSurfacePointAt(0.3 - h, 1).Derivative(1, 0)) /
                            (2 * h);
    expectVector(s.getStripSurfacePointAt(0.3, 2).Derivative(1, 1), fd, 1e-8);
    // Removing it brings the germ back.
    EXPECT_FALSE(s.removeCrossDirection(0.5));
    // Removal needs a direction at the given parameter: the call at 0.5 finds none and returns
    // false, although the strip is bent there too.
    EXPECT_TRUE(s.removeCrossDirection(0.0));
    expectVector(s.getStripSurfacePointAt(0.0, 1).Derivative(1, 0), QEL_3dVector(0, 1, 0));
}

TEST(Strip, DepthSettings)
{
    OpenStrip s(line(QEL_3dPoint(0, 0, 0), QEL_3dPoint(1, 0, 0)), QEL_3dVector(0, 1, 0));
    EXPECT_EQ(s.getMaxCrossDerivativeDepth(), 4);
    EXPECT_EQ(s.getCrossDerivativeDepth(), 4);
    // Lowering the maximum below the current depth pulls the depth down with it, here from 3 to 1.
    s.setCrossDerivativeDepth(3);
    s.setMaxCrossDerivativeDepth(1);
    EXPECT_EQ(s.getMaxCrossDerivativeDepth(), 1);
    EXPECT_EQ(s.getCrossDerivativeDepth(), 1);
    // A negative maximum brings back the limit of 4 but does not raise the depth, which stays at 1
    // until it is set again.
    s.setMaxCrossDerivativeDepth(-5);
    EXPECT_EQ(s.getMaxCrossDerivativeDepth(), 4);
    EXPECT_EQ(s.getCrossDerivativeDepth(), 1);
    s.setCrossDerivativeDepth(7);
    EXPECT_EQ(s.getCrossDerivativeDepth(), 4);
    // A depth of -1 is kept, not clamped to 0. The strip remains valid, but no normal is
    // available.
    s.setCrossDerivativeDepth(-1);
    EXPECT_EQ(s.getCrossDerivativeDepth(), -1);
    EXPECT_TRUE(s.isValid());
    EXPECT_EQ(s.getNormalAt(0.5), QEL_3dVector::Unset);
}

TEST(Strip, CrossDirectionsStaySortedAndAreReplaced)
{
    QEL_CylinderStrip s(line(QEL_3dPoint(0, 0, 0), QEL_3dPoint(1, 0, 0)), QEL_3dVector(0, 1, 0));
    // Given out of order on purpose: the parameters must come back ascending.
    for (double t : {0.7, 0.2, 0.5})
        s.setCrossDirection(direction(QEL_3dVector(0, 1, 0)), t);
    EXPECT_EQ(parameters(s), (std::vector<double>{0.2, 0.5, 0.7}));
    // Half a snap tolerance away counts as the same place. The new direction replaces the old one,
    // but the stored parameter stays exactly 0.5.
    s.setCrossDirection(direction(QEL_3dVector(0.3, 1, 0)), 0.5 + 0.5 * s.getParameterSnapTolerance());
    EXPECT_EQ(parameters(s), (std::vector<double>{0.2, 0.5, 0.7}));
    expectVector(s.getCrossDirections()[1].Derivative(1), QEL_3dVector(0.3, 1, 0));
    // Tangent, nearly tangent, without derivative, outside: ignored. The domain end is taken.
    s.resetCrossDirection();
    // The curve tangent is (1, 0, 0). A direction of (1, 0.1, 0) is about 5.7 degrees off it and
    // is still dropped, while (1, 0.2, 0) at about 11.3 degrees is accepted further down.
    s.setCrossDirection(direction(QEL_3dVector(1, 0, 0)), 0.4);
    s.setCrossDirection(direction(QEL_3dVector(1, 0.1, 0)), 0.4);
    s.setCrossDirection(QEL_Curve3dPoint(QEL_3dPoint(0, 0, 0)), 0.4);
    s.setCrossDirection(direction(QEL_3dVector(0, 1, 0)), 1.0 + 1e-9);
    s.setCrossDirection(direction(QEL_3dVector(0, 1, 0)), QEL_UNSET);
    s.setCrossDirection(direction(QEL_3dVector(0, 1, 0)), std::nan(""));
    EXPECT_FALSE(s.anyCrossDirection());
    s.setCrossDirection(direction(QEL_3dVector(1, 0.2, 0)), 1.0);
    EXPECT_EQ(parameters(s), (std::vector<double>{1.0}));
    // Given in the parameter plane of the surface point: across V.
    s.resetCrossDirection();
    // The 2d direction (1, 0) points along the first surface parameter, which runs across the
    // curve, so it turns into V itself.
    s.setCrossDirection(QEL_Curve2dPoint(QEL_2dPoint(0, 0), QEL_2dVector(1, 0)), 0.3);
    ASSERT_EQ(parameters(s), (std::vector<double>{0.3}));
    expectVector(s.getCrossDirections()[0].Derivative(1), QEL_3dVector(0, 1, 0));
}

TEST(Strip, ClosedStripReplacesAtTheSeam)
{
    QEL_CylinderStrip s(square(), QEL_3dVector(0, 0, 1));
    ASSERT_TRUE(s.isClosed(0.001));
    // On a closed curve 0.0 and 1.0 are the same place. The second call replaces the first
    // direction and keeps its parameter 1.0, so the seam holds one entry and not two.
    s.setCrossDirection(direction(QEL_3dVector(0, 0, 1)), 1.0);
    s.setCrossDirection(direction(QEL_3dVector(0, 0.5, 1)), 0.0);
    ASSERT_EQ(parameters(s), (std::vector<double>{1.0}));
    expectVector(s.getCrossDirections()[0].Derivative(1), QEL_3dVector(0, 0.5, 1));
    // The direction at the seam governs both ends.
    QEL_Surface3dPoint a, b;
    ASSERT_TRUE(s.evalStripSurfacePointAt(0.0, a, 1, QEL_LIMIT_FROM_ABOVE));
    ASSERT_TRUE(s.evalStripSurfacePointAt(1.0, b, 1, QEL_LIMIT_FROM_BELOW));
    // Only z is compared because the seam is also a corner of the square: the tangent is (4, 0, 0)
    // after it and (0, -4, 0) before it, and neither has a z part.
    EXPECT_NEAR(a.Derivative(1, 0)[2], b.Derivative(1, 0)[2], 1e-12);
    EXPECT_GT(a.Derivative(1, 0)[2], 0.0);
}

// Along the square's first and third sides the ruling runs along the curve: the germ has no
// normal there. The cross function takes the default from the other side of each corner, so the
// strip stays the plain ruled germ on the other two sides and finite everywhere.
TEST(CylinderStrip, RulingAlongTheCurveKeepsTheStripFinite)
{
    QEL_CylinderStrip s(square(), QEL_3dVector(1, 0, 0));
    ASSERT_TRUE(s.isValid());
    // Takes the corners as well as points inside each side, and both limits, since a corner has a
    // side parallel to V on one hand and a side across it on the other.
    for (double t : {0.0, 0.1, 0.25, 0.3, 0.5, 0.6, 0.75, 0.9, 1.0})
        for (QEL_LimitSide side : {QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_ABOVE}) {
            QEL_Surface3dPoint p;
            ASSERT_TRUE(s.evalStripSurfacePointAt(t, p, 3, side));
            for (size_t k = 1; k <= 3; ++k)
                for (size_t i = 0; i <= k; ++i)
                    for (int c = 0; c < 3; ++c)
                        EXPECT_TRUE(std::isfinite(p.Derivative(i, k - i)[c])) << t << " " << i << " " << k;
        }
    // The second side runs along +y, the fourth along -y, each over a quarter of the domain.
    for (double t : {0.3, 0.9}) {
        const QEL_Surface3dPoint p = s.getStripSurfacePointAt(t, 2);
        expectVector(p.Derivative(1, 0), QEL_3dVector(1, 0, 0));
        expectVector(p.Derivative(0, 1), QEL_3dVector(0, t < 0.5 ? 4 : -4, 0));
        // Zero mixed and second derivatives show that the direction stays constant along these
        // sides and picks up nothing from the sides parallel to V.
        expectVector(p.Derivative(1, 1), QEL_3dVector(0, 0, 0));
        expectVector(p.Derivative(2, 0), QEL_3dVector(0, 0, 0));
    }
}

TEST(Strip, TrimKeepsTheGermInside)
{
    QEL_CylinderStrip s(line(QEL_3dPoint(0, 0, 0), QEL_3dPoint(1, 0, 0)), QEL_3dVector(0, 1, 0));
    s.setCrossDirection(direction(QEL_3dVector(0.2, 1, 0)), 0.1);
    s.setCrossDirection(direction(QEL_3dVector(-0.4, 1, 0)), 0.5);
    s.setCrossDirection(direction(QEL_3dVector(0.1, 1, 0)), 0.9);
    // Must be read before the trim, which changes the strip in place. The two parameters lie on
    // either side of the direction at 0.5.
    const QEL_Surface3dPoint before[2] = {s.getStripSurfacePointAt(0.3, 2), s.getStripSurfacePointAt(0.65, 2)};
    // Refused: not inside, not increasing, too short.
    EXPECT_FALSE(s.trim(QEL_Interval(-0.1, 0.5)));
    EXPECT_FALSE(s.trim(QEL_Interval(0.5, 0.2)));
    EXPECT_FALSE(s.trim(QEL_Interval(0.5, 0.5 + 0.5 * s.getParameterSnapTolerance())));
    // A refused trim leaves the directions untouched, so the accepted one below starts from the
    // original three.
    EXPECT_EQ(parameters(s), (std::vector<double>{0.1, 0.5, 0.9}));
    ASSERT_TRUE(s.trim(QEL_Interval(0.2, 0.8)));
    // The directions at 0.1 and 0.9 fall outside and are replaced by the germs at the new ends.
    // With a linear blend x at 0.2 is 0.2 - 0.6 * 0.25 = 0.05, and from there to -0.4 at 0.5 the
    // value at 0.3 is still -0.1.
    EXPECT_EQ(parameters(s), (std::vector<double>{0.2, 0.5, 0.8}));
    EXPECT_EQ(s.getDomain(), QEL_Interval(0.2, 0.8));
    const double t[2] = {0.3, 0.65};
    for (int i = 0; i < 2; ++i) {
        // On the second pass this already reads the strip after the rebuild done at the end of the
        // first pass.
        const QEL_Surface3dPoint after = s.getStripSurfacePointAt(t[i], 2);
        for (size_t k = 1; k <= 2; ++k)
            for (size_t j = 0; j <= k; ++j)
                expectVector(after.Derivative(j, k - j), before[i].Derivative(j, k - j), 1e-12);
        // Still so after the cross function is rebuilt from the new directions.
        s.removeArtificialDiscontinuities();
        const QEL_Surface3dPoint rebuilt = s.getStripSurfacePointAt(t[i], 1);
        expectVector(rebuilt.Derivative(1, 0), before[i].Derivative(1, 0), 1e-12);
    }
}

TEST(Strip, TrimSnapsADirectionNearTheEnd)
{
    QEL_CylinderStrip s(line(QEL_3dPoint(0, 0, 0), QEL_3dPoint(1, 0, 0)), QEL_3dVector(0, 1, 0));
    const double tol = s.getParameterSnapTolerance();
    // Lies just inside the new end, closer than the snap tolerance. Adding a separate germ at 0.8
    // would leave two directions at nearly the same parameter.
    s.setCrossDirection(direction(QEL_3dVector(0.2, 1, 0)), 0.8 - 0.5 * tol);
    ASSERT_TRUE(s.trim(QEL_Interval(0.2, 0.8)));
    // One entry remains at the end, moved onto 0.8 and keeping its own vector; the entry at 0.2 is
    // the germ added at the start.
    EXPECT_EQ(parameters(s), (std::vector<double>{0.2, 0.8}));
    expectVector(s.getStripSurfacePointAt(0.8, 1).Derivative(1, 0), QEL_3dVector(0.2, 1, 0), 1e-9);
}

// The curve snaps a range end onto a knot within its snap tolerance: the germ appended at the
// range end moves onto the curve's end, inside the domain.
TEST(Strip, TrimFollowsTheCurveOntoAKnot)
{
    ListOfQEL_3dPoint q(3);
    for (QEL_3dPoint p : {QEL_3dPoint(0, 0, 0), QEL_3dPoint(1, 0, 0), QEL_3dPoint(1, 1, 0)})
        q.Append(p);
    QEL_ListOfDouble values;
    QEL_ListOfSizeType mult;
    for (double v : {0.0, 0.5, 1.0}) {
        values.Append(v);
        mult.Append(1);
    }
    QEL_CylinderStrip s(adopt<QEL_Curve3d_ptr>(new QEL_NurbsCurve3d(QEL_KnotVector(1, values, mult), &q, nullptr)),
                        QEL_3dVector(0, 0, 1));
    const double tol = s.getParameterSnapTolerance();
    s.setCrossDirection(direction(QEL_3dVector(0.5, 0, 1)), 0.3);
    // The requested end lies half a tolerance past the knot at 0.5. The curve ends on the knot
    // itself, so a direction left at the requested end would be outside the domain.
    ASSERT_TRUE(s.trim(QEL_Interval(0.1, 0.5 + 0.5 * tol)));
    EXPECT_EQ(s.getDomain(), QEL_Interval(0.1, 0.5));
    EXPECT_EQ(parameters(s), (std::vector<double>{0.1, 0.3, 0.5}));
    // Rebuilt on the curve's domain, the direction at 0.3 still holds.
    QEL_3dVector across = s.getStripSurfacePointAt(0.3, 1).Derivative(1, 0);
    // Both vectors are normalized because just the direction is compared here, not the length.
    across.normalize();
    QEL_3dVector want(0.5, 0, 1);
    want.normalize();
    expectVector(across, want, 1e-12);
}

TEST(Strip, RevertExtendAndDomain)
{
    QEL_CylinderStrip s(line(QEL_3dPoint(0, 0, 0), QEL_3dPoint(1, 0, 0)), QEL_3dVector(0, 1, 0));
    s.setCrossDirection(direction(QEL_3dVector(0.2, 1, 0)), 0.25);
    s.setCrossDirection(direction(QEL_3dVector(0.0, 1, 0)), 0.75);
    // Recorded before the reversal, since the same place has the parameter -0.25 afterwards.
    const QEL_3dVector at25 = s.getStripSurfacePointAt(0.25, 1).Derivative(1, 0);
    ASSERT_TRUE(s.revert());
    // Reversal negates the parameters, so the list must also be turned round to stay ascending:
    // 0.25 and 0.75 become -0.75 and -0.25.
    EXPECT_EQ(parameters(s), (std::vector<double>{-0.75, -0.25}));
    EXPECT_EQ(s.getDomain(), QEL_Interval(-1.0, 0.0));
    // The reverted cross function still gives the germ at the same place.
    expectVector(s.getStripSurfacePointAt(-0.25, 1).Derivative(1, 0), at25, 1e-12);
    ASSERT_TRUE(s.setDomain(QEL_Interval(0.0, 2.0)));
    // The map from [-1, 0] to [0, 2] is (t + 1) * 2, so -0.75 becomes 0.5 and -0.25 becomes 1.5.
    EXPECT_EQ(parameters(s), (std::vector<double>{0.5, 1.5}));
    // Refused because 0.5 lies inside the present domain [0, 2]; the accepted interval below
    // contains that domain. The closed square refuses even such an interval.
    EXPECT_FALSE(s.extend(QEL_Interval(0.5, 3.0)));
    EXPECT_TRUE(s.extend(QEL_Interval(-1.0, 3.0)));
    QEL_CylinderStrip closed(square(), QEL_3dVector(0, 0, 1));
    EXPECT_FALSE(closed.extend(QEL_Interval(-1.0, 3.0)));
}

// The curve takes a decreasing interval as its increasing form: the directions follow it in
// order, each with its own germ; a domain the curve refuses changes nothing.
TEST(Strip, DomainGivenDecreasingKeepsTheOrder)
{
    QEL_CylinderStrip s(line(QEL_3dPoint(0, 0, 0), QEL_3dPoint(1, 0, 0)), QEL_3dVector(0, 1, 0));
    s.setCrossDirection(direction(QEL_3dVector(0.2, 1, 0)), 0.25);
    s.setCrossDirection(direction(QEL_3dVector(-0.3, 1, 0)), 0.75);
    ASSERT_TRUE(s.setDomain(QEL_Interval(2.0, 0.0)));
    EXPECT_EQ(s.getDomain(), QEL_Interval(0.0, 2.0));
    // Mapping the directions with the interval as given would send 0.25 to 1.5 and swap the two
    // germs. They follow the domain the curve really took, so 0.25 becomes 0.5.
    EXPECT_EQ(parameters(s), (std::vector<double>{0.5, 1.5}));
    expectVector(s.getCrossDirections()[0].Derivative(1), QEL_3dVector(0.2, 1, 0));
    // The curve's point at 0.5 is the old one at 0.25, and so is the germ.
    expectVector(s.getPointAt(0.5) - QEL_3dPoint(0.25, 0, 0), QEL_3dVector(0, 0, 0));
    QEL_3dVector across = s.getStripSurfacePointAt(0.5, 1).Derivative(1, 0);
    across.normalize();
    QEL_3dVector want(0.2, 1, 0);
    want.normalize();
    expectVector(across, want, 1e-12);
    // Zero length, a NaN end, an infinite end and a default interval. The checks run after each
    // one, so a partial change by any of them would show.
    for (QEL_Interval bad : {QEL_Interval(1.0, 1.0), QEL_Interval(0.0, std::nan("")), QEL_Interval(0.0, HUGE_VAL),
                             QEL_Interval()}) {
        EXPECT_FALSE(s.setDomain(bad));
        EXPECT_EQ(parameters(s), (std::vector<double>{0.5, 1.5}));
        EXPECT_EQ(s.getDomain(), QEL_Interval(0.0, 2.0));
    }
}

TEST(Strip, SeamShiftRollsTheDirections)
{
    OpenStrip s(square(), QEL_3dVector(0, 0, 1));
    s.setCrossDirection(direction(QEL_3dVector(0, 0, 1)), 0.2);
    s.setCrossDirection(direction(QEL_3dVector(0, 0.3, 1)), 0.7);
    // The domain is changed on the curve itself, so the strip's directions are left at their old
    // parameters until shiftSeamPost brings them in line.
    ASSERT_TRUE(s.getCurve()->setDomain(QEL_Interval(0.5, 1.5)));
    EXPECT_TRUE(s.shiftSeamPost(0.5, false, 1e-9));
    // 0.2 lies before the new start and moves up by one period to 1.2, while 0.7 stays. The order
    // therefore changes to 0.7, 1.2.
    EXPECT_EQ(parameters(s), (std::vector<double>{0.7, 1.2}));
    EXPECT_FALSE(s.shiftSeamPost(0.9, false, 1e-9));
    // Far away: whole periods in one step.
    ASSERT_TRUE(s.getCurve()->setDomain(QEL_Interval(1e6, 1e6 + 1)));
    EXPECT_TRUE(s.shiftSeamPost(0.0, true, 0.0));
    ASSERT_EQ(parameters(s).size(), 2u);
    // The order turns again, as 1.2 lands at 1e6 + 0.2 and 0.7 at 1e6 + 0.7. Doubles near 1e6 are
    // about 1.2e-10 apart, so exact equality cannot be asked for.
    EXPECT_NEAR(parameters(s)[0], 1e6 + 0.2, 1e-6);
    EXPECT_NEAR(parameters(s)[1], 1e6 + 0.7, 1e-6);
}

TEST(Strip, FailedCurveEditRestoresTheStrip)
{
    auto* curve = new QEL_TestCurve3d;
    curve->setPolynomial({{0, 0, 0}, {1, 0, 0}});
    QEL_CylinderStrip s{adopt<QEL_Curve3d_ptr>(curve), QEL_3dVector(0, 1, 0)};
    s.setCrossDirection(direction(QEL_3dVector(0.2, 1, 0)), 0.1);
    s.setCrossDirection(direction(QEL_3dVector(0.3, 1, 0)), 0.9);
    s.getStripSurfacePointAt(0.5, 1);
    const QEL_3dVector before = s.getStripSurfacePointAt(0.5, 1).Derivative(1, 0);
    // A successful trim would have put directions at 0.2 and 0.8. After the failure the old pair
    // and the old blend between them must be back.
    EXPECT_FALSE(s.trim(QEL_Interval(0.2, 0.8)));
    EXPECT_EQ(parameters(s), (std::vector<double>{0.1, 0.9}));
    expectVector(s.getStripSurfacePointAt(0.5, 1).Derivative(1, 0), before);
    // The test curve takes no transformation: the directions stay as they were, V turns.
    const QEL_Transformation3d turn(QEL_3dPoint(0, 0, 0), QEL_3dVector(0, 0, 1), M_PI / 2, 1.0, 0.0);
    // The result is false because of the curve, so the directions must not turn ahead of it.
    EXPECT_FALSE(s.transform(turn));
    expectVector(s.getCrossDirections()[0].Derivative(1), QEL_3dVector(0.2, 1, 0));
}

TEST(CylinderStrip, InvalidStrip)
{
    // The vector is too short to serve as a direction, which makes the strip invalid although its
    // curve is good.
    QEL_CylinderStrip s(line(QEL_3dPoint(0, 0, 0), QEL_3dPoint(1, 0, 0)), QEL_3dVector(0, 0, 1e-9));
    EXPECT_FALSE(s.isValid());
    EXPECT_EQ(s.getContinuityAt(0.5), 2147483646);
    EXPECT_EQ(s.getSeamContinuity(1e-3), -1);
    EXPECT_EQ(s.getDomain(), QEL_Interval());
    // Points are created with depth 2 so that the -1 checked afterwards shows that a failed
    // evaluation clears them rather than leaving old derivatives behind.
    QEL_Surface3dPoint p(2);
    EXPECT_FALSE(s.evalStripSurfacePointAt(0.5, p, 2, QEL_LIMIT_FROM_BELOW));
    EXPECT_EQ(p.getDerivativeDepth(), -1);
    QEL_Curve3dPoint c(2);
    EXPECT_FALSE(s.evalCrossCurvePointAt(0.5, c, 2, QEL_LIMIT_FROM_BELOW));
    EXPECT_EQ(c.getDerivativeDepth(), -1);
    const QEL_Transformation3d turn(QEL_3dPoint(0, 0, 0), QEL_3dVector(1, 0, 0), M_PI / 2, 1.0, 0.0);
    EXPECT_FALSE(s.transform(turn));
    // V is turned even though transform returns false: a quarter turn about x takes (0, 0, 1e-9)
    // to (0, -1e-9, 0). The tolerance is far below the vector's own length, otherwise the check
    // would pass for a zero vector.
    expectVector(s.getVector(), QEL_3dVector(0, -1e-9, 0), 1e-18);
    EXPECT_FALSE(s.isValid());
    // Without a curve the queries still have to answer: the tolerance is 0.0 and trim returns
    // false.
    QEL_CylinderStrip empty{QEL_Curve3d_ptr(), QEL_3dVector(0, 1, 0)};
    EXPECT_FALSE(empty.isValid());
    EXPECT_EQ(empty.getParameterSnapTolerance(), 0.0);
    EXPECT_FALSE(empty.trim(QEL_Interval(0, 1)));
}

TEST(CylinderStrip, CopiesOwnTheirCurve)
{
    QEL_Curve3d_ptr c = line(QEL_3dPoint(0, 0, 0), QEL_3dPoint(1, 0, 0));
    QEL_CylinderStrip s(c, QEL_3dVector(0, 1, 0));
    EXPECT_EQ(s.getCurve().DataPtr(), c.DataPtr());
    s.setCrossDirection(direction(QEL_3dVector(0.2, 1, 0)), 0.5);
    s.getStripSurfacePointAt(0.5, 1);
    // Cloned after an evaluation, so a cross function is present to be copied. The clone must hold
    // its own object, not share the one in s.
    QEL_CylinderStrip_ptr copy(s.clone());
    ASSERT_TRUE(copy.IsValid());
    EXPECT_NE(copy->getCurve().DataPtr(), c.DataPtr());
    EXPECT_TRUE(copy->IsAKindOf("QEL_Strip"));
    EXPECT_TRUE(copy->getCrossFunction(1).IsValid());
    EXPECT_NE(copy->getCrossFunction(1).DataPtr(), s.getCrossFunction(1).DataPtr());
    // Trimming s reaches c because both hold the same curve; the clone keeps the full domain.
    ASSERT_TRUE(s.trim(QEL_Interval(0.0, 0.5)));
    EXPECT_EQ(c->getDomain(), QEL_Interval(0.0, 0.5));
    EXPECT_EQ(copy->getDomain(), QEL_Interval(0.0, 1.0));
}

TEST(Strip, JoinedDirectionsLeaveNoneAtTheJoint)
{
    // Both curves already cover [0, 2] and are not joined here: the test combines the direction
    // lists alone, with 1.0 as the joint.
    OpenStrip a(line(QEL_3dPoint(0, 0, 0), QEL_3dPoint(2, 0, 0), QEL_Interval(0.0, 2.0)), QEL_3dVector(0, 1, 0));
    OpenStrip b(line(QEL_3dPoint(0, 0, 0), QEL_3dPoint(2, 0, 0), QEL_Interval(0.0, 2.0)), QEL_3dVector(0, 1, 0));
    a.setCrossDirection(direction(QEL_3dVector(0, 1, 0)), 0.3);
    a.setCrossDirection(direction(QEL_3dVector(0, 1, 0)), 1.0);
    b.setCrossDirection(direction(QEL_3dVector(0, 1, 0)), 1.0);
    b.setCrossDirection(direction(QEL_3dVector(0, 1, 0)), 1.5);
    // Keeps the first list as it was, because appending changes a and the prepend below needs the
    // original 0.3 and 1.0.
    OpenStrip c(a);
    a.appendCrossDirections(b);
    // Both lists have an entry at 1.0 and neither survives. Prepending must give the same result
    // as appending.
    EXPECT_EQ(parameters(a), (std::vector<double>{0.3, 1.5}));
    b.prependCrossDirections(c);
    EXPECT_EQ(parameters(b), (std::vector<double>{0.3, 1.5}));
}

TEST(Strip, SmoothingMapsTheDirectionsWithTheCurve)
{
    QEL_ListOfDouble values;
    QEL_ListOfSizeType mult;
    // The spans are uneven, 0.1, 0.1 and 0.8, so smoothing has parameters to move. The directions
    // are placed on the two inner knots.
    for (double v : {0.0, 0.1, 0.2, 1.0})
        values.Append(v);
    for (size_t m : {3, 1, 1, 3})
        mult.Append(m);
    const QEL_KnotVector kv(3, values, mult);
    // The count is 3 + 1 + 1 + 3 - 3 + 1 = 6, and the points lie on a parabola.
    ListOfQEL_3dPoint q(kv.getControlPointCount());
    for (size_t i = 0; i < kv.getControlPointCount(); ++i)
        q.Append(QEL_3dPoint(static_cast<double>(i), 0.3 * static_cast<double>(i * i), 0));
    QEL_CylinderStrip s(adopt<QEL_Curve3d_ptr>(new QEL_NurbsCurve3d(kv, &q, nullptr)), QEL_3dVector(0, 0, 1));
    s.setCrossDirection(direction(QEL_3dVector(0.1, 0, 1)), 0.1);
    s.setCrossDirection(direction(QEL_3dVector(-0.1, 0, 1)), 0.2);
    // The new parameters are not known in advance, so the places are remembered as points and
    // compared through the moved directions afterwards.
    const QEL_3dPoint at[2] = {s.getPointAt(0.1), s.getPointAt(0.2)};
    QEL_ListOfDouble oldBreaks, newBreaks;
    ASSERT_TRUE(s.smoothParameterization(true, &oldBreaks, &newBreaks));
    ASSERT_EQ(parameters(s).size(), 2u);
    // The old cross function belongs to the old parameters and must be gone after smoothing.
    EXPECT_FALSE(s.getCrossFunction(1).IsValid());
    for (int i = 0; i < 2; ++i)
        EXPECT_NEAR((s.getPointAt(parameters(s)[static_cast<size_t>(i)]) - at[i]).Length(), 0.0, 1e-9) << i;
}
