/*
 * Checks a 3D curve given by a 2D parameter curve laid on a surface, comparing it with closed
 * forms on a bilinear patch (u, v, uv), a plane, a cylinder and a kinked sheet. Curves are built
 * from a parameter curve, an iso parameter or a surface side, then evaluated, queried, edited or
 * copied. Refused evaluations are given buffers filled with a marker value, which shows whether
 * anything was written. Because a curve holds its surface and parameter curve through shared
 * pointers, some tests change the shared object directly and look for the effect through the
 * curve.
 */
#include "qel/surfacecurves/CurveOnSurface3d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "qel/curves/PolylineCurve2d.h"
#include "qel/math/BoundingBox.h"
#include "qel/math/Transformation3d.h"
#include "qel/math/Unset.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "support/TestSurfaces.h"
#include "surfacecurves/SurfaceCurveFixtures.h"

namespace {

using namespace surface_curve_test;

// C(t) = B(t, t^2) = (t, t^2, t^3): the worked example of the chain rule.
TEST(CurveOnSurface3dEvaluation, CubicOnTheBilinearPatch)
{
    // The control points give u = 2t(1 - t) * 0.5 + t^2 = t and v = t^2, so the curve's parameter
    // is u itself.
    const QEL_CurveOnSurface3d_ptr c = on(bezier2({{0, 0}, {0.5, 0}, {1, 1}}), bilinear());
    ASSERT_TRUE(c->isValid());
    // Depth 4 asks for the point and four derivatives, five triples or 15 values; the derivative
    // of order k starts at index 3k.
    double out[15];
    ASSERT_TRUE(c->evaluate3d(0.5, out, 4, QEL_LIMIT_FROM_BELOW));
    // At t = 0.5 the first derivative (1, 2t, 3t^2) is (1, 1, 0.75), the second (0, 2, 6t) is (0,
    // 2, 3), the third is (0, 0, 6) and the fourth vanishes.
    const double expected[15] = {0.5, 0.25, 0.125, 1, 1, 0.75, 0, 2, 3, 0, 0, 6, 0, 0, 0};
    for (int k = 0; k < 15; ++k)
        EXPECT_NEAR(out[k], expected[k], 1e-13) << "value " << k;
    // Every derivative at any depth is that of the cubic (t, t^2, t^3).
    std::vector<double> deep(3 * 17);
    // Depth 16 is the deepest one accepted and fills all 17 triples; the next test asks for one
    // more.
    ASSERT_TRUE(c->evaluate3d(0.3, deep.data(), 16, QEL_LIMIT_FROM_ABOVE));
    // Index 5 is the z value of the first derivative, 3t^2 = 0.27 at t = 0.3, and index 11 is the
    // z value of the third.
    EXPECT_NEAR(deep[5], 3 * 0.09, 1e-13);
    EXPECT_NEAR(deep[11], 6.0, 1e-12);
    // Index 12 is where the fourth derivative starts. The tolerance is wider here, since rounding
    // errors grow with the order.
    for (size_t k = 12; k < deep.size(); ++k)
        EXPECT_NEAR(deep[k], 0.0, 1e-11) << "value " << k;
}

TEST(CurveOnSurface3dEvaluation, DepthAboveSixteenIsRefusedUntouched)
{
    // The curve is the valid one of the test above, so the depth alone can be the reason for a
    // refusal.
    const QEL_CurveOnSurface3d_ptr c = on(bezier2({{0, 0}, {0.5, 0}, {1, 1}}), bilinear());
    // Room for depth 17 is there, 3 * 18 values, so a wrong write would show up as a changed 42
    // and not as a memory error.
    std::vector<double> out(3 * 18, 42.0);
    EXPECT_FALSE(c->evaluate3d(0.5, out.data(), 17, QEL_LIMIT_FROM_BELOW));
    // The largest int as depth: a size computed as depth + 1 in int would overflow, so the limit
    // has to be tested before any such arithmetic.
    EXPECT_FALSE(c->evaluate3d(0.5, out.data(), 2147483647, QEL_LIMIT_FROM_BELOW));
    for (double v : out)
        EXPECT_EQ(v, 42.0);
}

// A random cubic on the cylinder against central differences of the evaluation one order down.
TEST(CurveOnSurface3dEvaluation, DerivativesMatchFiniteDifferences)
{
    // The fixed seed repeats the engine's sequence on each run, so a failure reported by its trial
    // number can be reproduced.
    std::mt19937 random(7);
    // A Bezier curve stays in the hull of its control points, so these curves keep at least 0.05
    // away from 0 and 1 in u and v.
    std::uniform_real_distribution<double> coordinate(0.05, 0.95);
    const QEL_NurbsSurface3d_ptr surface = cylinder();
    for (int trial = 0; trial < 20; ++trial) {
        std::vector<QEL_2dPoint> points;
        for (int i = 0; i < 4; ++i)
            points.push_back(QEL_2dPoint(coordinate(random), coordinate(random)));
        const QEL_CurveOnSurface3d_ptr c = on(bezier2(points), surface);
        ASSERT_TRUE(c->isValid());
        // This gives t between 0.23 and 0.77, so that t - h and t + h both stay inside the curve's
        // domain.
        const double t = 0.2 + 0.6 * coordinate(random);
        // The truncation error of a central difference goes with h^2 = 1e-10 and the rounding
        // error with about 1e-16 / h = 1e-11, both far below the tolerance used.
        const double h = 1e-5;
        double at[15], before[15], after[15];
        ASSERT_TRUE(c->evaluate3d(t, at, 4, QEL_LIMIT_FROM_BELOW));
        ASSERT_TRUE(c->evaluate3d(t - h, before, 4, QEL_LIMIT_FROM_BELOW));
        ASSERT_TRUE(c->evaluate3d(t + h, after, 4, QEL_LIMIT_FROM_BELOW));
        for (int k = 1; k <= 4; ++k)
            for (int j = 0; j < 3; ++j) {
                // Order k is checked against the slope of order k - 1. For k = 2 and j = 1, at[7]
                // is compared with (after[4] - before[4]) / (2h).
                const double difference = (after[3 * (k - 1) + j] - before[3 * (k - 1) + j]) / (2 * h);
                // The tolerance grows with the size of the derivative, because higher orders on
                // the cylinder can become large; the 1 keeps it usable near zero.
                EXPECT_NEAR(at[3 * k + j], difference, 1e-4 * (1 + std::fabs(difference)))
                    << "trial " << trial << " order " << k << " coordinate " << j;
            }
    }
}

TEST(CurveOnSurface3dEvaluation, SnapsOnlyWithinTheSurfaceTolerance)
{
    const QEL_NurbsSurface3d_ptr surface = bilinear();
    // The tolerance is asked from the surface and not written as a number, so the test follows the
    // surface if its snapping changes.
    const double snap = surface->getParameterSnapTolerance(QEL_PARAM_U);
    // Slightly outside u = 1: inside by the tolerance, evaluated at the border.
    const QEL_CurveOnSurface3d_ptr c = on(segment2(QEL_2dPoint(1 + snap / 2, 0), QEL_2dPoint(1 + snap / 2, 1)), surface);
    ASSERT_TRUE(c->isValid());
    // The comparison is exact on purpose: extrapolating to u = 1 + snap / 2 would give an x
    // slightly above 1, while snapping gives 1 and z = 1 * 0.5.
    EXPECT_EQ(c->getPointAt(0.5), QEL_3dPoint(1, 0.5, 0.5));
    // Farther out: only with an allowance, and never on a surface that cannot evaluate there.
    const QEL_NurbsCurve2d_ptr far = segment2(QEL_2dPoint(1.01, 0), QEL_2dPoint(1.01, 1));
    EXPECT_FALSE(on(far, surface)->isValid());
    QEL_CurveOnSurface3d_ptr allowed;
    // The vector is the allowance in u and v. The curve overshoots the domain by 0.01 in u, well
    // within 0.1.
    allowed.Create(new QEL_CurveOnSurface3d(far, surface, QEL_2dVector(0.1, 0.1), false));
    // The expectation is taken from the surface itself, so the test holds whether or not this kind
    // of surface can be evaluated outside its domain.
    EXPECT_EQ(allowed->isValid(), surface->isOutsideEvaluable(QEL_PARAM_BOTH));
    // The extend-surface form takes an extended copy and leaves the given surface alone.
    QEL_CurveOnSurface3d_ptr extended;
    extended.Create(new QEL_CurveOnSurface3d(far, surface, true, false));
    ASSERT_TRUE(extended->isValid());
    // A different pointer shows that the extension was made on a copy; the next check shows that
    // the caller's surface kept its domain.
    EXPECT_NE(extended->getSurface().DataPtr(), surface.DataPtr());
    EXPECT_EQ(surface->getDomain(QEL_PARAM_U), QEL_Interval(0, 1));
    // The copy is extended just as far as the curve reaches, to 1.01, with no margin added.
    EXPECT_NEAR(extended->getSurface()->getDomain(QEL_PARAM_U).getMax(), 1.01, 1e-15);
    // The extension continues the same bilinear form, so z = uv = 1.01 * 0.5 = 0.505.
    expectNear(extended->getPointAt(0.5) - QEL_3dPoint::Origin, QEL_3dVector(1.01, 0.5, 0.505), 1e-12);
}

TEST(CurveOnSurface3dEvaluation, InvalidCurvesAnswerWithFailures)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<QEL_CurveOnSurface3d_ptr> curves;
    curves.push_back(own(new QEL_CurveOnSurface3d()));
    curves.push_back(on(QEL_Curve2d_ptr(), bilinear()));
    curves.push_back(on(segment2(QEL_2dPoint(0, 0), QEL_2dPoint(1, 1)), QEL_Surface3d_ptr()));
    // The segment leaves the patch at u = 1 and runs on to u = 3, far outside the snap tolerance.
    curves.push_back(on(segment2(QEL_2dPoint(0, 0), QEL_2dPoint(3, 1)), bilinear()));
    // A control point with an unset coordinate has no box, however near the others lie.
    curves.push_back(on(segment2(QEL_2dPoint(0.2, 0.6), QEL_2dPoint(QEL_UNSET, 0)), bilinear()));
    // Asking for an extended surface does not help either: with an unset coordinate there is no
    // range to extend to.
    curves.push_back(own(new QEL_CurveOnSurface3d(segment2(QEL_2dPoint(0.2, 0.6), QEL_2dPoint(QEL_UNSET, 0)), bilinear(), true, false)));
    // NaN and 1.5 cannot name an iso line on the patch, whose parameters run from 0 to 1.
    curves.push_back(own(new QEL_CurveOnSurface3d(QEL_PARAM_U, nan, bilinear())));
    curves.push_back(own(new QEL_CurveOnSurface3d(QEL_PARAM_V, 1.5, bilinear())));
    curves.push_back(own(new QEL_CurveOnSurface3d(QEL_SIDE_NONE, bilinear())));
    curves.push_back(own(new QEL_CurveOnSurface3d(static_cast<QEL_SurfaceSide>(7), bilinear())));
    for (size_t i = 0; i < curves.size(); ++i) {
        QEL_CurveOnSurface3d_ptr const& c = curves[i];
        EXPECT_FALSE(c->isValid()) << i;
        // Six values are the point and the first derivative, the room needed for depth 1.
        double out[6] = {42, 42, 42, 42, 42, 42};
        EXPECT_FALSE(c->evaluate3d(0.5, out, 1, QEL_LIMIT_FROM_BELOW)) << i;
        EXPECT_EQ(out[0], 42.0);
        EXPECT_FALSE(c->evaluate2d(0.5, out, 1)) << i;
        // Queries that return a value instead of a bool signal failure through the unset point,
        // vector or number.
        EXPECT_EQ(c->getSurfaceParameterAt(0.5), QEL_2dPoint::Unset);
        EXPECT_EQ(c->getNormalAt(0.5), QEL_3dVector::Unset);
        EXPECT_EQ(c->getCrossDirectionAt(0.5), QEL_3dVector::Unset);
        EXPECT_EQ(c->getNormalCurvatureAt(0.5), QEL_UNSET);
        EXPECT_EQ(c->getSignedGeodesicCurvatureAt(0.5), QEL_UNSET);
        // Here the answer is a huge positive number, unlike the -1 of the seam query, so a test
        // for low continuity does not detect an invalid curve.
        EXPECT_EQ(c->getContinuityAt(0.5), 2147483646);
        EXPECT_EQ(c->getSeamContinuity(1e-6), -1);
        QEL_ListOfDouble list;
        EXPECT_FALSE(c->getInnerDiscontinuities(list, 2, false, false));
        // The point starts with depth 2, so the -1 below shows that a failed evaluation resets it
        // and leaves no stale derivatives behind.
        QEL_Surface3dPoint p = QEL_Surface3dPoint(2);
        EXPECT_FALSE(c->evalSurfacePointAt(0.5, p, 1));
        EXPECT_EQ(p.getDerivativeDepth(), -1);
        QEL_BoundingBox3d box;
        EXPECT_FALSE(c->getBoundingBox(box));
        EXPECT_TRUE(c->getNurbsSurface(false).IsNull());
        QEL_NurbsCurve3d_ptr nurbs;
        EXPECT_FALSE(c->createNurbsCurve(nurbs));
        EXPECT_FALSE(c->getFitKnotVector().isValid(false));
        // Edits have to report failure as well, so that a caller does not take an unchanged
        // invalid curve for an edited one.
        EXPECT_FALSE(c->trim(QEL_Interval(0.2, 0.4)));
        EXPECT_FALSE(c->extend(QEL_Interval(-1, 2)));
        EXPECT_FALSE(c->revert());
    }
    // A held surface that turns invalid is refused, though it would still evaluate.
    qel_test::TestSurface* raw = new qel_test::TestSurface();
    QEL_Surface3d_ptr held;
    held.Create(raw);
    const QEL_CurveOnSurface3d_ptr onTest = on(segment2(QEL_2dPoint(0.2, 0.2), QEL_2dPoint(0.8, 0.8)), held);
    double buffer[6];
    // This has to succeed first; otherwise the failure after the flag change would prove nothing.
    ASSERT_TRUE(onTest->evaluate3d(0.5, buffer, 1, QEL_LIMIT_FROM_BELOW));
    raw->valid = false;
    // The surface's validity is asked at evaluation time. An answer remembered from construction
    // would still let this call through.
    EXPECT_FALSE(onTest->evaluate3d(0.5, buffer, 1, QEL_LIMIT_FROM_BELOW));
    EXPECT_FALSE(onTest->isValid());
    // NaN parameters fail on a valid curve.
    const QEL_CurveOnSurface3d_ptr c = on(bezier2({{0, 0}, {0.5, 0}, {1, 1}}), bilinear());
    double out[6];
    // Comparisons with NaN are false, so a range test of the form t < min or t > max would let it
    // pass; it needs its own refusal.
    EXPECT_FALSE(c->evaluate3d(nan, out, 1, QEL_LIMIT_FROM_BELOW));
}

// Differential quantities against circles: a circle in a plane and a parallel of a cylinder.
TEST(CurveOnSurface3dQueries, GeodesicAndNormalCurvature)
{
    QEL_NurbsCurve2d_ptr circle;
    circle.Create(new QEL_NurbsCurve2d());
    // Radius 0.25 gives the curvature 1 / 0.25 = 4 expected below. The plane's parameters are its
    // x and y, so the circle keeps its shape in space.
    ASSERT_TRUE(circle->createArc(QEL_2dPoint(0.1, -0.2), 0.25, 0.0, 2 * PI, false, 1e-9));
    const QEL_CurveOnSurface3d_ptr c = on(circle, plane(-2, 2));
    ASSERT_TRUE(c->isValid());
    // This copy of the domain is used again after the circle is reverted, when the curve's own
    // domain has changed.
    const QEL_Interval domain = c->getDomain();
    for (double b : {0.1, 0.35, 0.6, 0.85}) {
        const double t = domain.getValueAtBarycentricCoordinate(b);
        EXPECT_NEAR(c->getSignedGeodesicCurvatureAt(t), 4.0, 1e-9);
        EXPECT_NEAR(c->getNormalCurvatureAt(t), 0.0, 1e-12);
        expectNear(c->getNormalAt(t), QEL_3dVector(0, 0, 1), 1e-14);
        // Across the curve to the left: towards the centre of a counter-clockwise circle.
        const QEL_3dPoint p = c->getPointAt(t);
        // The vector from the curve to the centre has length 0.25, so the factor 4 makes it a unit
        // vector.
        const QEL_3dVector inward = (QEL_3dPoint(0.1, -0.2, 0) - p) * 4.0;
        expectNear(c->getCrossDirectionAt(t), inward, 1e-9);
        // The interface's own route through the 3D curve point agrees.
        EXPECT_NEAR(c->QEL_SurfaceCurve::getSignedGeodesicCurvatureAt(t), 4.0, 1e-9);
    }
    // A clockwise circle turns away from its cross direction.
    ASSERT_TRUE(circle->revert());
    // The curve shares the circle's pointer and sees the reversal at once. Reverting maps [a, b]
    // to [-b, -a], so the old middle is now found at its negative.
    EXPECT_NEAR(c->getSignedGeodesicCurvatureAt(-domain.getMid()), -4.0, 1e-9);

    const QEL_CurveOnSurface3d_ptr parallel = own(new QEL_CurveOnSurface3d(QEL_PARAM_V, 0.5, cylinder()));
    ASSERT_TRUE(parallel->isValid());
    for (double t : {0.05, 0.3, 0.55, 0.8}) {
        // The magnitude is 1 / radius = 1; the sign depends on which way the surface normal
        // points, so it is left out.
        EXPECT_NEAR(std::fabs(parallel->getNormalCurvatureAt(t)), 1.0, 1e-12);
        // The acceleration along a parallel points at the axis, in line with the surface normal,
        // so nothing of it remains in the tangent plane.
        EXPECT_NEAR(parallel->getSignedGeodesicCurvatureAt(t), 0.0, 1e-9);
        EXPECT_LT(std::fabs(parallel->getSignedGeodesicCurvatureAt(t)), 1e-9);
    }
    // A straight line in the plane is a geodesic: minus zero.
    const QEL_CurveOnSurface3d_ptr line = on(segment2(QEL_2dPoint(0, 0), QEL_2dPoint(1, 0.5)), plane(-2, 2));
    const double k = line->getSignedGeodesicCurvatureAt(0.5);
    EXPECT_EQ(k, 0.0);
    // Minus zero compares equal to zero, so the equality above cannot tell the two apart and the
    // sign bit is read separately.
    EXPECT_TRUE(std::signbit(k));
}

// The flow information of the iso and boundary constructors and of sampled curves.
TEST(CurveOnSurface3dFlow, ConstructorsAndModes)
{
    const QEL_NurbsSurface3d_ptr unit = bilinear();
    // One row for each way of building a curve. The match direction is the parameter that changes
    // along the curve, so a line u = const matches v; reverse is set when that parameter
    // decreases.
    struct Case {
        const char* name;
        QEL_CurveOnSurface3d* curve;
        QEL_SurfaceSide side;
        QEL_ParamDirection match;
        bool reverse;
    };
    const Case cases[] = {
        {"u = min", new QEL_CurveOnSurface3d(QEL_PARAM_U, 0.0, unit), QEL_SIDE_U_MIN, QEL_PARAM_V, false},
        {"u = max", new QEL_CurveOnSurface3d(QEL_PARAM_U, 1.0, unit), QEL_SIDE_U_MAX, QEL_PARAM_V, false},
        {"v = min", new QEL_CurveOnSurface3d(QEL_PARAM_V, 0.0, unit), QEL_SIDE_V_MIN, QEL_PARAM_U, false},
        {"v inside", new QEL_CurveOnSurface3d(QEL_PARAM_V, 0.4, unit), QEL_SIDE_NONE, QEL_PARAM_U, false},
        {"side 2", new QEL_CurveOnSurface3d(QEL_SIDE_V_MAX, unit), QEL_SIDE_V_MAX, QEL_PARAM_U, false},
        {"side 3", new QEL_CurveOnSurface3d(QEL_SIDE_U_MIN, unit), QEL_SIDE_U_MIN, QEL_PARAM_V, false},
        {"polyline down", new QEL_CurveOnSurface3d(own2d(new QEL_PolylineCurve2d(qel_test::points2({{0.5, 1}, {0.5, 0}}))), unit, QEL_2dVector::Unset, false), QEL_SIDE_NONE, QEL_PARAM_V, true},
        {"polyline on u = 0", new QEL_CurveOnSurface3d(own2d(new QEL_PolylineCurve2d(qel_test::points2({{0, 1}, {0, 0}}))), unit, QEL_2dVector::Unset, false), QEL_SIDE_U_MIN, QEL_PARAM_V, true},
        // A cubic along the border v = 0: exact from the samples, but no side on that path.
        {"cubic on v = 0", new QEL_CurveOnSurface3d(bezier2({{0, 0}, {0.2, 0}, {0.7, 0}, {1, 0}}), unit, QEL_2dVector::Unset, false), QEL_SIDE_NONE, QEL_PARAM_U, false},
    };
    for (Case const& k : cases) {
        // The table holds raw pointers, and each is wrapped here before anything is asked of it.
        const QEL_CurveOnSurface3d_ptr c = own(k.curve);
        ASSERT_TRUE(c->isValid()) << k.name;
        EXPECT_EQ(c->getSurfaceSide(), k.side) << k.name;
        EXPECT_EQ(c->getMatchParamDirection(), k.match) << k.name;
        // These curves follow their direction exactly, which is reported as a match. A cross
        // direction appears for curves that follow one only approximately, as in the next test.
        EXPECT_EQ(c->getCrossParamDirection(), QEL_PARAM_BOTH) << k.name;
        EXPECT_EQ(c->getParamDirectionReverse(), k.reverse) << k.name;
        EXPECT_EQ(c->getParamDirection(), k.match) << k.name;
    }
    const QEL_CurveOnSurface3d_ptr side2 = own(new QEL_CurveOnSurface3d(QEL_SIDE_V_MAX, unit));
    // The side v = 1 is run with increasing u, from (0, 1) to (1, 1), and not in the sense of a
    // walk around the border.
    EXPECT_EQ(side2->getSurfaceParameterAt(0.0), QEL_2dPoint(0, 1));
    EXPECT_EQ(side2->getSurfaceParameterAt(1.0), QEL_2dPoint(1, 1));
    // u = -0.1 lies outside [0, 1], so the constructor leaves the parameter curve null.
    const QEL_CurveOnSurface3d_ptr outside = own(new QEL_CurveOnSurface3d(QEL_PARAM_U, -0.1, unit));
    EXPECT_TRUE(outside->getParameterCurve().IsNull());
}

TEST(CurveOnSurface3dFlow, CheckModesOnThePlane)
{
    const QEL_NurbsSurface3d_ptr surface = plane(-2, 2);
    // Nearly along u, a hundredth of the v domain across: follows u only when tolerant.
    const QEL_CurveOnSurface3d_ptr nearly = on(bezier2({{0.1, 0.48}, {0.5, 0.5}, {0.9, 0.52}}), surface);
    // The diagonal covers 0.8 in u and 0.8 in v, so neither direction wins by extent.
    const QEL_CurveOnSurface3d_ptr diagonal = on(bezier2({{0.1, 0.1}, {0.5, 0.5}, {0.9, 0.9}}), surface);
    // The cross direction is the one the curve hardly moves in, so where it is found the followed
    // direction is the other one; BOTH stands for no decision.
    struct Case {
        QEL_CurveOnSurface3d_ptr curve;
        QEL_SurfaceCurve::DirectionCheckMode mode;
        QEL_ParamDirection requested;
        QEL_ParamDirection cross;
        QEL_ParamDirection follows;
    };
    const Case cases[] = {
        {nearly, QEL_SurfaceCurve::DIRECTION_CHECK_STRICT, QEL_PARAM_BOTH, QEL_PARAM_BOTH, QEL_PARAM_BOTH},
        {nearly, QEL_SurfaceCurve::DIRECTION_CHECK_TOLERANT, QEL_PARAM_BOTH, QEL_PARAM_V, QEL_PARAM_U},
        {nearly, QEL_SurfaceCurve::DIRECTION_CHECK_FORCED, QEL_PARAM_BOTH, QEL_PARAM_V, QEL_PARAM_U},
        {diagonal, QEL_SurfaceCurve::DIRECTION_CHECK_TOLERANT, QEL_PARAM_BOTH, QEL_PARAM_BOTH, QEL_PARAM_BOTH},
        {diagonal, QEL_SurfaceCurve::DIRECTION_CHECK_FORCED, QEL_PARAM_BOTH, QEL_PARAM_U, QEL_PARAM_V},
        {diagonal, QEL_SurfaceCurve::DIRECTION_CHECK_FORCED, QEL_PARAM_U, QEL_PARAM_V, QEL_PARAM_U},
        {diagonal, QEL_SurfaceCurve::DIRECTION_CHECK_FORCED, QEL_PARAM_V, QEL_PARAM_U, QEL_PARAM_V},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        Case const& k = cases[i];
        // The rows share two curve objects, so each call has to replace the earlier result: in the
        // last three rows the diagonal goes from v to u and back to v.
        k.curve->setParamDirection(k.mode, k.requested);
        EXPECT_EQ(k.curve->getMatchParamDirection(), QEL_PARAM_BOTH) << i;
        EXPECT_EQ(k.curve->getCrossParamDirection(), k.cross) << i;
        EXPECT_EQ(k.curve->getParamDirection(), k.follows) << i;
        EXPECT_FALSE(k.curve->getParamDirectionReverse()) << i;
    }
    // A closed loop inside the domain follows nothing in any mode.
    QEL_NurbsCurve2d_ptr loop;
    loop.Create(new QEL_NurbsCurve2d());
    ASSERT_TRUE(loop->createArc(QEL_2dPoint(0, 0), 0.5, 0, 2 * PI, false, 1e-9));
    const QEL_CurveOnSurface3d_ptr closed = on(loop, surface);
    // Even a forced check with an explicit direction has to give up here, because a closed loop
    // returns to its start in both u and v.
    closed->setParamDirection(QEL_SurfaceCurve::DIRECTION_CHECK_FORCED, QEL_PARAM_U);
    EXPECT_EQ(closed->getParamDirection(), QEL_PARAM_BOTH);
    // An exact iso line keeps its flow information whatever the mode.
    const QEL_CurveOnSurface3d_ptr iso = own(new QEL_CurveOnSurface3d(QEL_PARAM_U, 0.5, surface));
    iso->setParamDirection(QEL_SurfaceCurve::DIRECTION_CHECK_FORCED, QEL_PARAM_U);
    // The line u = 0.5 runs along v, and the forced request for u does not override that.
    EXPECT_EQ(iso->getMatchParamDirection(), QEL_PARAM_V);
    // Reversed, the nearly-u curve runs against u.
    ASSERT_TRUE(nearly->revert());
    // The last table row for this curve left it following u, and revert() updates the reverse flag
    // with no new call of setParamDirection().
    EXPECT_TRUE(nearly->getParamDirectionReverse());
}

TEST(CurveOnSurface3dQueries, ContinuityFollowsTheDirectionsMovedIn)
{
    // A surface with a kink at u = 0.5: C0 there in u, smooth in v.
    const QEL_KnotVector ku(1, qel_test::doubles({0, 0.5, 1}), false);
    const QEL_KnotVector kv(1, QEL_Interval(0, 1));
    // The middle row is lifted to z = 0.3, so the slope in x changes from 0.6 to -0.6 at u = 0.5.
    MatrixOfQEL_3dPoint net(3, 2);
    for (size_t i = 0; i < 3; ++i)
        for (size_t j = 0; j < 2; ++j)
            net(i, j) = QEL_3dPoint(0.5 * static_cast<double>(i), static_cast<double>(j), i == 1 ? 0.3 : 0.0);
    QEL_NurbsSurface3d_ptr kinked;
    kinked.Create(new QEL_NurbsSurface3d(ku, kv, &net, nullptr));
    ASSERT_TRUE(kinked->isValid());
    // This makes sure that the kink is really there; on a smooth surface the comparisons below
    // would show little.
    ASSERT_LT(kinked->getContinuityAt(QEL_PARAM_U, 0.5), 1);
    // Across the kink: lowered; along it (u' = 0): the parameter curve's own.
    const QEL_CurveOnSurface3d_ptr across = on(segment2(QEL_2dPoint(0, 0.5), QEL_2dPoint(1, 0.5)), kinked);
    EXPECT_EQ(across->getContinuityAt(0.5), kinked->getContinuityAt(QEL_PARAM_U, 0.5));
    const QEL_CurveOnSurface3d_ptr along = on(segment2(QEL_2dPoint(0.5, 0), QEL_2dPoint(0.5, 1)), kinked);
    // Moving along the kink never crosses it, so the surface's low continuity in u must not count.
    EXPECT_EQ(along->getContinuityAt(0.5), along->getParameterCurve()->getContinuityAt(0.5));
    // An open iso line has no seam.
    const QEL_CurveOnSurface3d_ptr open = own(new QEL_CurveOnSurface3d(QEL_PARAM_V, 0.5, kinked));
    EXPECT_EQ(open->getSeamContinuity(1e-6), -1);
    // The parallel of the cylinder closes through the surface's seam.
    const QEL_CurveOnSurface3d_ptr parallel = own(new QEL_CurveOnSurface3d(QEL_PARAM_V, 0.5, cylinder()));
    // The parallel runs along u, so its seam is as smooth as the closure of the surface in u.
    EXPECT_EQ(parallel->getSeamContinuity(1e-6), cylinder()->getSeamContinuity(QEL_PARAM_U, 1e-6));
    // Without this check the comparison above would also hold if both sides answered -1 for no
    // seam.
    EXPECT_GE(parallel->getSeamContinuity(1e-6), 0);
}

TEST(CurveOnSurface3dQueries, BoundingBoxEnclosesThePatch)
{
    const QEL_NurbsSurface3d_ptr b = bilinear();
    const QEL_CurveOnSurface3d_ptr side = own(new QEL_CurveOnSurface3d(QEL_SIDE_U_MAX, b));
    QEL_BoundingBox3d box;
    ASSERT_TRUE(side->getBoundingBox(box));
    // On the side u = 1 the box has no width in x, which shows that the whole patch was not boxed.
    EXPECT_NEAR(box.getMinCorner()[0], 1.0, 1e-14);
    EXPECT_NEAR(box.getMaxCorner()[0], 1.0, 1e-14);
    EXPECT_NEAR(box.getMaxCorner()[2], 1.0, 1e-14);
    // A diagonal from (0.2, 0.2) to (0.4, 0.4): the box of the patch [0.2, 0.4]^2.
    const QEL_CurveOnSurface3d_ptr diagonal = on(segment2(QEL_2dPoint(0.2, 0.2), QEL_2dPoint(0.4, 0.4)), b);
    ASSERT_TRUE(diagonal->getBoundingBox(box));
    // On the patch z = uv runs from 0.2 * 0.2 = 0.04 to 0.4 * 0.4 = 0.16. The z checks ask that
    // the box encloses this range and leave room for a larger one.
    EXPECT_LE(box.getMinCorner()[2], 0.04 + 1e-12);
    EXPECT_GE(box.getMaxCorner()[2], 0.16 - 1e-12);
    // In x the checks go the other way: the box must not reach beyond the strip from 0.2 to 0.4.
    EXPECT_GE(box.getMinCorner()[0], 0.2 - 1e-12);
    EXPECT_LE(box.getMaxCorner()[0], 0.4 + 1e-12);
}

TEST(CurveOnSurface3dNurbs, IsoCurvesHaveExactNurbsForms)
{
    const QEL_NurbsSurface3d_ptr b = bilinear();
    for (QEL_SurfaceSide side : {QEL_SIDE_V_MIN, QEL_SIDE_U_MAX, QEL_SIDE_V_MAX, QEL_SIDE_U_MIN}) {
        const QEL_CurveOnSurface3d_ptr border = own(new QEL_CurveOnSurface3d(side, b));
        EXPECT_TRUE(border->isNurbsLike());
        // A border run over its full length needs no change to the surface, so the held surface
        // itself is returned unless a copy is asked for.
        EXPECT_EQ(border->getNurbsSurface(false).DataPtr(), b.DataPtr()) << side;
        const QEL_NurbsSurface3d_ptr copy = border->getNurbsSurface(true);
        ASSERT_TRUE(copy.IsValid());
        EXPECT_NE(copy.DataPtr(), b.DataPtr());
    }
    // A v-run iso line from v = 1 down to v = 0.25 at u = 0.3, parameterised over [2, 5].
    const QEL_CurveOnSurface3d_ptr down = on(segment2(QEL_2dPoint(0.3, 1), QEL_2dPoint(0.3, 0.25), QEL_Interval(2, 5)), b);
    // The line has u fixed and v falling, so it matches v with the reverse flag set.
    ASSERT_EQ(down->getMatchParamDirection(), QEL_PARAM_V);
    ASSERT_TRUE(down->getParamDirectionReverse());
    QEL_NurbsCurve3d_ptr nurbs;
    ASSERT_TRUE(down->createNurbsCurve(nurbs));
    EXPECT_EQ(nurbs->getDomain(), QEL_Interval(2, 5));
    const QEL_NurbsSurface3d_ptr along = down->getNurbsSurface(false);
    ASSERT_TRUE(along.IsValid());
    // The surface is adapted to the curve: its v parameter now runs over [2, 5] in the curve's
    // sense, so (0.3, t) on it is the curve point at t. At t = 3 the original v is 0.75.
    EXPECT_EQ(along->getDomain(QEL_PARAM_V), QEL_Interval(2, 5));
    for (double t : {2.0, 2.7, 3.9, 5.0}) {
        const QEL_3dPoint p = down->getPointAt(t);
        expectNear(nurbs->getPointAt(t) - p, QEL_3dVector::Zero, 1e-14);
        expectNear(along->getPointAt(0.3, t) - p, QEL_3dVector::Zero, 1e-14);
    }
    const QEL_KnotVector knots = down->getFitKnotVector();
    EXPECT_EQ(knots.getDomain(), QEL_Interval(2, 5));
    // A curve that follows no direction has no NURBS surface and a fit knot vector raised to the
    // surface's degree.
    const QEL_CurveOnSurface3d_ptr free = on(bezier2({{0, 0}, {0.5, 0}, {1, 1}}), cylinder());
    EXPECT_FALSE(free->isNurbsLike());
    EXPECT_TRUE(free->getNurbsSurface(false).IsNull());
    // The parameter curve already has degree 2 here; the straight segment below has degree 1 and
    // is raised to 2.
    EXPECT_EQ(free->getFitKnotVector().getDegree(), 2u);
    EXPECT_EQ(on(segment2(QEL_2dPoint(0, 0), QEL_2dPoint(1, 1)), cylinder())->getFitKnotVector().getDegree(), 2u);
}

TEST(CurveOnSurface3dCopies, CloneSmartSharesTheSurface)
{
    const QEL_CurveOnSurface3d_ptr c = on(bezier2({{0, 0}, {0.5, 0}, {1, 1}}), bilinear());
    const QEL_CurveOnSurface3d_ptr smart(c->cloneSmart());
    const QEL_CurveOnSurface3d_ptr deep(c->clone());
    ASSERT_TRUE(smart.IsValid() && deep.IsValid());
    EXPECT_EQ(smart->getSurface().DataPtr(), c->getSurface().DataPtr());
    EXPECT_NE(deep->getSurface().DataPtr(), c->getSurface().DataPtr());
    // The smart clone shares the surface but owns its parameter curve, so trimming or reverting
    // the clone cannot alter the source.
    EXPECT_NE(smart->getParameterCurve().DataPtr(), c->getParameterCurve().DataPtr());
    const QEL_3dPoint before = c->getPointAt(0.5);
    // Transforming the smart clone moves the shared surface, so the source curve moves along with
    // it; the deep clone stays where it was.
    ASSERT_TRUE(smart->transform(QEL_Transformation3d(QEL_3dVector(0, 0, 1))));
    EXPECT_EQ(c->getPointAt(0.5), before + QEL_3dVector(0, 0, 1));
    EXPECT_EQ(deep->getPointAt(0.5), before);
    QEL_CurveOnSurface3d assigned;
    assigned = *c;
    // Assignment copies deeply like clone() and does not share the surface.
    EXPECT_NE(assigned.getSurface().DataPtr(), c->getSurface().DataPtr());
    EXPECT_EQ(assigned.getPointAt(0.5), c->getPointAt(0.5));
    // Self-assignment needs care: releasing the held surface before cloning it would leave nothing
    // to copy.
    assigned = assigned;
    EXPECT_TRUE(assigned.isValid());
}

} // namespace
