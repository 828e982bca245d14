/*
 * Checks a surface made by turning a profile curve about an axis while lifting it along that axis
 * by slope times the angle. Unless the directions are swapped, u is the angle and v runs along the
 * profile. Points and partials are compared with closed formulas, with difference quotients and,
 * for slope zero, with a surface of revolution over the same profile. Later tests cover iso
 * curves, boxes, fit knots, edits and transforms.
 */
#include "qel/surfaces/HelixSurface.h"

#include "qel/curves/Helix3d.h"
#include "qel/math/BoundingBox.h"
#include "qel/math/Plane.h"
#include "qel/math/Transformation3d.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/surfaces/RevolutionSurface.h"
#include "RevolutionFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {

using namespace qel_test;

QEL_Curve3d_ptr cubic()
{
    return rationalProfile({0, 0, 0, 1, 1, 1}, {{1, 0, 0}, {2, 1, 0.5}, {1.5, -1, 1}, {3, 0.5, 2}}, {1.0, 0.7, 1.6, 1.0});
}

// The segment (1, 0, 0)-(1, 0, 1) swept with slope 1 about z through one turn.
QEL_HelixSurface screw(double slope = 1.0)
{
    return QEL_HelixSurface(segment(QEL_3dPoint(1, 0, 0), QEL_3dPoint(1, 0, 1)), Z_AXIS, slope, 0.0, TWO_PI);
}

} // namespace

TEST(HelixSurface, PointsAndPartialsOfTheScrew)
{
    // The screw is (cos u, sin u, u + v). At u = pi/2, v = 0 this gives the point (0, 1, pi/2), du
    // = (-sin u, cos u, 1) = (-1, 0, 1) and duu = (0, -1, 0). The 18 doubles hold six vectors, up
    // to total order two.
    const QEL_HelixSurface s = screw();
    ASSERT_TRUE(s.isValid());
    std::vector<double> out(18);
    ASSERT_TRUE(s.evaluate3d(PI / 2, 0.0, out.data(), 2, BELOW, BELOW));
    expectNear(QEL_3dPoint(out.data()), QEL_3dPoint(0, 1, PI / 2), 1e-15);
    expectNear(QEL_3dPoint(partialOf(out, 1, 0)), QEL_3dPoint(-1, 0, 1), 1e-15);
    expectNear(QEL_3dPoint(partialOf(out, 0, 1)), QEL_3dPoint(0, 0, 1), 1e-15);
    expectNear(QEL_3dPoint(partialOf(out, 1, 1)), QEL_3dPoint(0, 0, 0), 1e-15);
    expectNear(QEL_3dPoint(partialOf(out, 2, 0)), QEL_3dPoint(0, -1, 0), 1e-15);
    EXPECT_FALSE(s.isClosed(QEL_PARAM_U, 1.0));
    EXPECT_EQ(s.getSeamContinuity(QEL_PARAM_U, 1.0), -1);
    EXPECT_FALSE(s.isNurbsConvertible(QEL_PARAM_U));
    EXPECT_FALSE(s.isNurbsConvertible(QEL_PARAM_BOTH));
    EXPECT_TRUE(s.isNurbsConvertible(QEL_PARAM_V));
    // With a nonzero slope the u direction traces a helix, which no rational curve reproduces
    // exactly, so the conversion has to refuse and leave the handle null.
    QEL_NurbsSurface3d_ptr n;
    EXPECT_FALSE(s.createNurbsSurface(n));
    EXPECT_TRUE(n.IsNull());
    // Without slope the full turn closes, yet the seam still cannot be moved: being closed is not
    // enough for shiftSeam to succeed.
    QEL_HelixSurface flat = screw(0.0);
    EXPECT_TRUE(flat.isClosed(QEL_PARAM_U, 1e-9));
    EXPECT_FALSE(flat.isSeamShiftable(QEL_PARAM_U, 1e-9));
    EXPECT_FALSE(flat.shiftSeam(QEL_PARAM_U, 1.0, false, 1e-6, 1e-6));
    EXPECT_TRUE(s.IsAKindOf("QEL_HelixSurface"));
    EXPECT_FALSE(s.IsAKindOf("QEL_RevolutionSurface"));
}

TEST(HelixSurface, PartialsMatchDifferencesAndDepthsAgree)
{
    const QEL_Line3d axis = skewAxis();
    for (bool swapped : {false, true})
        for (double slope : {0.0, 0.8, -1.5}) {
            const QEL_HelixSurface s(cubic(), axis, slope, QEL_Interval(-1.0, 5.0), QEL_Interval(0.0, 2.0), swapped);
            ASSERT_TRUE(s.isValid());
            for (double a : {0.1, 1.3})
                for (double c : {0.2, 0.7}) {
                    const double u = swapped ? c : a, v = swapped ? a : c;
                    EXPECT_LT(surfaceDifferenceError(s, u, v, 4, 1e-4), 1e-5);
                    // Every depth writes the same partials as the next one.
                    std::vector<double> lower, higher;
                    for (std::size_t depth = 0; depth <= 6; ++depth) {
                        // Partials up to total order depth number (depth + 1)(depth + 2) / 2, with
                        // three coordinates each: 9 doubles for depth 1, 18 for depth 2. The
                        // shorter buffer must be a prefix of the longer one. The filler 7.0
                        // exposes a slot that one depth writes and the next leaves alone.
                        higher.assign(3 * (depth + 1) * (depth + 2) / 2, 7.0);
                        ASSERT_TRUE(s.evaluate3d(u, v, higher.data(), depth, BELOW, BELOW));
                        // At depth 0 lower is still empty, so comparing starts with depth 1.
                        // Equality is exact: asking for more partials may not alter the rounding
                        // of the lower ones.
                        for (std::size_t x = 0; x < lower.size(); ++x)
                            EXPECT_EQ(lower[x], higher[x]) << depth << " " << x;
                        lower = higher;
                    }
                }
        }
}

TEST(HelixSurface, SlopeZeroIsTheSurfaceOfRevolution)
{
    // The cone x^2 + y^2 = (1 + z)^2, as a helix surface of slope 0 and as a revolution.
    const QEL_Curve3d_ptr profile = segment(QEL_3dPoint(1, 0, 0), QEL_3dPoint(2, 0, 1));
    const QEL_HelixSurface h(profile, Z_AXIS, 0.0, 0.5, 4.0);
    const QEL_RevolutionSurface r(profile, Z_AXIS, 0.5, 4.0);
    for (int i = 0; i <= 10; ++i)
        for (int j = 0; j <= 4; ++j) {
            const double u = 0.5 + 3.5 * i / 10.0, v = j / 4.0;
            const QEL_3dPoint p = h.getPointAt(u, v);
            // Tolerance 0 asks both classes for the same coordinates, not just close ones. The
            // cone equation then checks them independently: v = 0.25 gives z = 0.25 and radius
            // 1.25, so both sides are 1.5625.
            expectNear(p, r.getPointAt(u, v), 0.0);
            EXPECT_NEAR(p.x * p.x + p.y * p.y, (1 + p.z) * (1 + p.z), 1e-13);
        }
    QEL_NurbsSurface3d_ptr hn, rn;
    ASSERT_TRUE(h.createNurbsSurface(hn));
    ASSERT_TRUE(r.createNurbsSurface(rn));
    ASSERT_EQ(hn->getControlPointCount(QEL_PARAM_U), rn->getControlPointCount(QEL_PARAM_U));
    for (std::size_t i = 0; i < hn->getControlPointCount(QEL_PARAM_U); ++i)
        for (std::size_t j = 0; j < 2; ++j) {
            QEL_3dPoint a, b;
            hn->getControlPoint(i, j, a);
            rn->getControlPoint(i, j, b);
            EXPECT_EQ(a, b);
            EXPECT_EQ(hn->getControlWeight(i, j), rn->getControlWeight(i, j));
        }
    // Equality also depends on the kind of surface: even a tolerance of 1 does not make the
    // coinciding revolution equal.
    EXPECT_FALSE(h.isEqual(r, 1.0));
    EXPECT_TRUE(h.isEqual(QEL_HelixSurface(h), 0.0));
}

TEST(HelixSurface, IsoCurvesAreHelicesAndMovedProfiles)
{
    const QEL_HelixSurface s = screw();
    QEL_Curve3d_ptr iso;
    // The first argument names the parameter held fixed. Fixing v traces a helix; fixing u gives
    // the profile turned and lifted, so at u = pi the segment runs from (-1, 0, pi) to (-1, 0, pi
    // + 1).
    ASSERT_TRUE(s.createIsoCurve(QEL_PARAM_V, 0.0, iso));
    ASSERT_TRUE(iso->IsAKindOf("QEL_Helix3d"));
    expectNear(iso->getPointAt(PI), QEL_3dPoint(-1, 0, PI), 1e-15);
    ASSERT_TRUE(s.createIsoCurve(QEL_PARAM_U, PI, iso));
    expectNear(iso->getPointAtStart(), QEL_3dPoint(-1, 0, PI), 1e-15);
    expectNear(iso->getPointAtEnd(), QEL_3dPoint(-1, 0, PI + 1), 1e-15);
    // A rescaled angle domain parameterises the helix like the rotation direction.
    QEL_HelixSurface scaled = screw();
    ASSERT_TRUE(scaled.setDomain(QEL_PARAM_U, QEL_Interval(0.0, 1.0)));
    ASSERT_TRUE(scaled.createIsoCurve(QEL_PARAM_V, 0.5, iso));
    EXPECT_EQ(iso->getDomain(), QEL_Interval(0.0, 1.0));
    for (double t : {0.0, 0.3, 1.0})
        expectNear(iso->getPointAt(t), scaled.getPointAt(t, 0.5), 1e-14);
    // A profile point on the axis: a helix of radius zero with slope, no curve without.
    const QEL_Curve3d_ptr radial = segment(QEL_3dPoint(0, 0, 0), QEL_3dPoint(1, 0, 0));
    ASSERT_TRUE(QEL_HelixSurface(radial, Z_AXIS, 1.0, 0.0, TWO_PI).createIsoCurve(QEL_PARAM_V, 0.0, iso));
    expectNear(iso->getPointAt(2.0), QEL_3dPoint(0, 0, 2.0), 1e-15);
    EXPECT_FALSE(QEL_HelixSurface(radial, Z_AXIS, 0.0, 0.0, TWO_PI).createIsoCurve(QEL_PARAM_V, 0.0, iso));
}

TEST(HelixSurface, BoundingBoxHoldsTheSurface)
{
    QEL_BoundingBox3d box;
    ASSERT_TRUE(screw().getBoundingBox(box));
    expectNear(box.getMinCorner(), QEL_3dPoint(-1, -1, 0), 1e-15);
    expectNear(box.getMaxCorner(), QEL_3dPoint(1, 1, 1 + TWO_PI), 1e-15);
    const QEL_HelixSurface radial(segment(QEL_3dPoint(0, 0, 0), QEL_3dPoint(1, 0, 0)), Z_AXIS, 1.0, 0.0, TWO_PI);
    EXPECT_TRUE(radial.getBoundingBox(box));
    std::mt19937 rng(451);
    std::uniform_real_distribution<double> d(-2.0, 2.0);
    for (int trial = 0; trial < 10; ++trial) {
        const QEL_Line3d axis(QEL_3dPoint(d(rng), d(rng), d(rng)), QEL_3dVector(d(rng), d(rng), d(rng)));
        const QEL_HelixSurface s(cubic(), axis, d(rng), 3.0 * d(rng), 5.0 * d(rng));
        ASSERT_TRUE(s.getBoundingBox(box));
        std::vector<QEL_3dPoint> samples;
        // The two random angles can come in either order, so the range is read back from the
        // surface instead of being taken from the inputs.
        const QEL_Interval rot = s.getDomain(QEL_PARAM_U);
        for (int i = 0; i <= 300; ++i)
            for (int j = 0; j <= 30; ++j)
                samples.push_back(s.getPointAt(rot.getValueAtBarycentricCoordinate(i / 300.0), j / 30.0));
        bool contains;
        double slack;
        // Only containment is asserted; slack is not tested, so a box larger than needed passes.
        compareBoxWithSamples(box, samples, 3, 1e-12, contains, slack);
        EXPECT_TRUE(contains) << trial;
    }
}

TEST(HelixSurface, FitKnotVectorsAndEdits)
{
    const QEL_HelixSurface two(segment(QEL_3dPoint(1, 0, 0), QEL_3dPoint(1, 0, 1)), Z_AXIS, 1.0, 0.0, 2 * TWO_PI);
    const QEL_KnotVector kv = two.getFitKnotVector(QEL_PARAM_U);
    // Two turns yield 16 spans, eight to a turn. With slope the ends lie apart and the vector is
    // clamped; a full turn without slope closes and gives an unclamped one.
    EXPECT_EQ(kv.getSpanCount(), 16u);
    EXPECT_TRUE(kv.isClampedKnotVector(QEL_CURVE_BOTH_ENDS));
    EXPECT_FALSE(screw(0.0).getFitKnotVector(QEL_PARAM_U).isClampedKnotVector(QEL_CURVE_BOTH_ENDS));
    EXPECT_EQ(QEL_HelixSurface().getFitKnotVector(QEL_PARAM_U).getControlPointCount(), 0u);
    QEL_HelixSurface s = screw();
    ASSERT_TRUE(s.revert(QEL_PARAM_U));
    // Reversal negates the u range, from 0..2 pi to -2 pi..0, so the old point at pi/2 is now
    // found at -pi/2.
    expectNear(s.getPointAt(-PI / 2, 0.0), QEL_3dPoint(0, 1, PI / 2), 1e-15);
    ASSERT_TRUE(s.trim(QEL_PARAM_U, QEL_Interval(-PI, -0.5)));
    EXPECT_FALSE(s.extend(QEL_PARAM_U, s.getDomain(QEL_PARAM_U)));
    s.setSlope(std::numeric_limits<double>::infinity());
    EXPECT_FALSE(s.isValid());
    s.setSlope(2.0);
    EXPECT_TRUE(s.isValid());
    EXPECT_EQ(s.getSlope(), 2.0);
    // The slope counts in the equality of helix surfaces.
    QEL_HelixSurface other(s);
    other.setSlope(2.0 + 1e-6);
    EXPECT_FALSE(s.isEqual(other, 1e-9));
    EXPECT_TRUE(s.isEqual(other, 1e-5));
}

TEST(HelixSurface, TransformsAndMirrorsHoldTheImagePoints)
{
    const QEL_Line3d axis = skewAxis();
    const QEL_HelixSurface original(cubic(), axis, 0.6, -1.0, 4.0);
    for (QEL_Transformation3d const& t : similarities()) {
        // Each transform acts on a fresh copy, and original supplies the reference afterwards, so
        // the copy must not move a profile that original still uses. Images are compared at
        // unchanged (u, v): no transform may reparametrise the surface.
        QEL_HelixSurface s(original);
        ASSERT_TRUE(s.transform(t));
        for (double u : {-1.0, 1.5, 4.0})
            for (double v : {0.0, 0.6}) {
                QEL_3dPoint image = original.getPointAt(u, v);
                t.applyTrafo(image);
                expectNear(s.getPointAt(u, v), image, 1e-12);
            }
    }
}
