/*
 * Tests a surface swept by turning a profile curve about an axis, with one parameter running over
 * the rotation and the other along the profile. Most expected values come from closed formulas on
 * a unit cylinder, a cone or a disc. A rational cubic about a skew axis serves where a general
 * shape is needed, and is checked against differences, transformed points or samples. The helpers
 * build these surfaces and evaluate into a flat list, from which partials are picked by their
 * order in u and v. ASSERT guards the steps that later lines depend on, while EXPECT lets the test
 * go on.
 */
#include "qel/surfaces/RevolutionSurface.h"

#include "qel/curves/Ellipse3d.h"
#include "qel/curves/Helix3d.h"
#include "qel/math/BoundingBox.h"
#include "qel/math/Plane.h"
#include "qel/math/Transformation3d.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "RevolutionFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using namespace qel_test;

// A rational cubic in space over [0, 2].
QEL_Curve3d_ptr rationalCubic()
{
    // Degree 3 with 5 points takes 5 + 3 - 1 = 7 knots, so the end knots appear three times, not
    // four. The single inner knot at 1 splits the domain into two spans, and the unequal weights
    // make the curve truly rational.
    return rationalProfile({0, 0, 0, 1, 2, 2, 2}, {{1, 0, 0}, {2, 1, 0.5}, {1.5, -1, 1}, {3, 0.5, 2}, {1, 0, 3}},
                           {1.0, 0.5, 2.0, 1.5, 1.0});
}

// The unit cylinder of height 1 about z.
QEL_RevolutionSurface cylinder()
{
    // Every call builds a new segment, so a test may trim or revert the profile without touching
    // another test's surface.
    return QEL_RevolutionSurface(segment(QEL_3dPoint(1, 0, 0), QEL_3dPoint(1, 0, 1)), Z_AXIS, 0.0, TWO_PI);
}

// Position and partials of the given depth.
std::vector<double> evaluated(QEL_Surface3d const& s, double u, double v, std::size_t depth)
{
    // Partials up to depth d number (d + 1)(d + 2) / 2 vectors of three doubles: depth 2 gives 6
    // vectors, 18 doubles. The fill value 99.0 makes an entry that was never written show up as a
    // wrong result instead of a plausible zero.
    std::vector<double> out(3 * (depth + 1) * (depth + 2) / 2, 99.0);
    EXPECT_TRUE(s.evaluate3d(u, v, out.data(), depth, BELOW, BELOW));
    return out;
}

void expectVector(QEL_3dVector const& a, QEL_3dVector const& b, double tol) { expectNear(QEL_3dPoint(a), QEL_3dPoint(b), tol); }

} // namespace

TEST(RevolutionSurface, DefaultHasNoProfile)
{
    const QEL_RevolutionSurface s;
    EXPECT_FALSE(s.isValid());
    // The pointer starts null and must still be null after the refused conversion. With a profile
    // that cannot be converted the outcome differs: there an invalid surface object is left
    // behind.
    QEL_NurbsSurface3d_ptr n;
    EXPECT_FALSE(s.createNurbsSurface(n));
    EXPECT_TRUE(n.IsNull());
    // The rotation has a full-turn domain even without a profile, whereas the profile direction
    // has nothing to take its domain from.
    EXPECT_EQ(s.getDomain(QEL_PARAM_U), QEL_Interval(0.0, TWO_PI));
    EXPECT_FALSE(s.getDomain(QEL_PARAM_V).isValid());
    EXPECT_EQ(s.getParameterSnapTolerance(QEL_PARAM_V), 0.0);
    // This is one less than the value the cylinder test expects along the rotation, so the two
    // must not be mixed up.
    EXPECT_EQ(s.getContinuityAt(QEL_PARAM_V, 0.5), 2147483646);
    EXPECT_EQ(s.getRotationDirection(), QEL_PARAM_U);
    EXPECT_EQ(s.getCurveDirection(), QEL_PARAM_V);
    QEL_BoundingBox3d box;
    EXPECT_FALSE(s.getBoundingBox(box));
    EXPECT_TRUE(s.IsAKindOf("QEL_RevolutionSurface"));
    EXPECT_FALSE(s.IsAKindOf("QEL_HelixSurface"));
}

TEST(RevolutionSurface, CylinderPointsAndPartials)
{
    const QEL_RevolutionSurface s = cylinder();
    ASSERT_TRUE(s.isValid());
    // The cylinder is (cos u, sin u, v). At u = pi/2 the first u partial is (-sin u, cos u, 0) =
    // (-1, 0, 0) and the second is (-cos u, -sin u, 0) = (0, -1, 0). The mixed partial vanishes
    // because the radius does not change with v.
    const std::vector<double> out = evaluated(s, PI / 2, 0.5, 2);
    expectVector(partialOf(out, 0, 0), QEL_3dVector(0, 1, 0.5), 1e-15);
    expectVector(partialOf(out, 1, 0), QEL_3dVector(-1, 0, 0), 1e-15);
    expectVector(partialOf(out, 0, 1), QEL_3dVector(0, 0, 1), 1e-15);
    expectVector(partialOf(out, 2, 0), QEL_3dVector(0, -1, 0), 1e-15);
    expectVector(partialOf(out, 1, 1), QEL_3dVector(0, 0, 0), 1e-15);
    expectVector(partialOf(out, 0, 2), QEL_3dVector(0, 0, 0), 1e-15);
    EXPECT_TRUE(s.isClosed(QEL_PARAM_U, 1e-9));
    EXPECT_FALSE(s.isClosed(QEL_PARAM_V, 1e-9));
    EXPECT_EQ(s.getSeamContinuity(QEL_PARAM_U, 1e-9), 2147483647);
    // A direction that is not closed has no seam, which is reported as -1.
    EXPECT_EQ(s.getSeamContinuity(QEL_PARAM_V, 1e-9), -1);
    EXPECT_EQ(s.getContinuityAt(QEL_PARAM_U, 1.0), 2147483647);

    QEL_RevolutionSurface swapped(s);
    ASSERT_TRUE(swapped.swapUV());
    EXPECT_EQ(swapped.getRotationDirection(), QEL_PARAM_V);
    // After the swap the profile parameter comes first, so the same point is reached with (0.5,
    // pi/2), and the tangent of the rotation moves from partial (1, 0) to partial (0, 1).
    const std::vector<double> sw = evaluated(swapped, 0.5, PI / 2, 1);
    expectVector(partialOf(sw, 0, 0), QEL_3dVector(0, 1, 0.5), 1e-15);
    expectVector(partialOf(sw, 0, 1), QEL_3dVector(-1, 0, 0), 1e-15);
    expectVector(partialOf(sw, 1, 0), QEL_3dVector(0, 0, 1), 1e-15);
}

TEST(RevolutionSurface, ConeSatisfiesItsEquationAlsoAsNurbs)
{
    // (1, 0, 0)-(2, 0, 1) about z: x^2 + y^2 = (1 + z)^2.
    const QEL_RevolutionSurface s(segment(QEL_3dPoint(1, 0, 0), QEL_3dPoint(2, 0, 1)), Z_AXIS, -1.0, 4.0);
    QEL_NurbsSurface3d_ptr n;
    ASSERT_TRUE(s.createNurbsSurface(n));
    ASSERT_TRUE(n->isValid());
    EXPECT_EQ(n->getDomain(QEL_PARAM_U), s.getDomain(QEL_PARAM_U));
    EXPECT_EQ(n->getDomain(QEL_PARAM_V), s.getDomain(QEL_PARAM_V));
    for (int i = 0; i <= 12; ++i)
        for (int j = 0; j <= 4; ++j) {
            const double u = -1.0 + 5.0 * i / 12.0, v = j / 4.0;
            // Both forms are held to the cone's equation and not to each other, because inside an
            // arc the NURBS parameter generally differs from the angle. Equal parameters therefore
            // give points on the same circle but not the same point.
            for (QEL_Surface3d const* surface : {static_cast<QEL_Surface3d const*>(&s),
                                                 static_cast<QEL_Surface3d const*>(n.DataPtr())}) {
                const QEL_3dPoint p = surface->getPointAt(u, v);
                EXPECT_NEAR(p.x * p.x + p.y * p.y, (1 + p.z) * (1 + p.z), 1e-13);
            }
            // The NURBS form runs through the same profile rows.
            EXPECT_NEAR(n->getPointAt(u, v).z, v, 1e-14);
        }
    // The exact ends of the rotation agree.
    expectNear(n->getPointAt(4.0, 1.0), s.getPointAt(4.0, 1.0), 1e-14);
}

TEST(RevolutionSurface, PartialsMatchDifferences)
{
    const QEL_Line3d axis = skewAxis();
    for (bool swapped : {false, true})
        for (QEL_Interval const& domain : {QEL_Interval(0.5, 3.0), QEL_Interval(-2.0, -1.0)}) {
            // The angles fall from 3.0 to 0.5 while the parameter rises. A linear map onto them
            // has slope -1 over [0.5, 3] and -2.5 over [-2, -1], so every further order in the
            // rotation brings in another such factor. A lost sign or scale would show against the
            // differences.
            const QEL_RevolutionSurface s(rationalCubic(), axis, QEL_Interval(3.0, 0.5), domain, swapped);
            ASSERT_TRUE(s.isValid());
            const QEL_ParamDirection rot = s.getRotationDirection();
            for (double a : {0.2, 0.6}) {
                // 0.3 and 1.4 lie on either side of the profile's inner knot at 1, so both spans
                // are tested. Neither is near the knot, where the third derivative may jump and
                // differences would be meaningless.
                for (double c : {0.3, 1.4}) {
                    const double r = s.getDomain(rot).getValueAtBarycentricCoordinate(a);
                    // The rotation parameter goes into v when the surface is swapped, so that the
                    // same points of the shape are tested both ways.
                    const double u = swapped ? c : r, v = swapped ? r : c;
                    EXPECT_LT(surfaceDifferenceError(s, u, v, 4, 1e-4), 1e-5);
                }
            }
        }
}

TEST(RevolutionSurface, NurbsFormsOfTheCylinder)
{
    QEL_NurbsSurface3d_ptr n;
    ASSERT_TRUE(cylinder().createNurbsSurface(n));
    // A full turn is split into 3 arcs that share their end points: 2 * 3 + 1 = 7 points.
    EXPECT_EQ(n->getControlPointCount(QEL_PARAM_U), 7u);
    EXPECT_EQ(n->getControlPointCount(QEL_PARAM_V), 2u);
    // The middle point of an arc has the cosine of half the arc angle as its weight. For arcs of 2
    // pi/3 that is cos(pi/3) = 0.5. The straight profile adds no weights of its own.
    for (std::size_t i = 0; i < 7; ++i)
        EXPECT_NEAR(n->getControlWeight(i, 1), i % 2 ? 0.5 : 1.0, 1e-15);
    // Degree 2 with 7 points takes 7 + 2 - 1 = 8 knots, doubled at the arc joints. Scaled by 2
    // pi/3 they are the joint angles themselves.
    const double knots[] = {0, 0, 1, 1, 2, 2, 3, 3};
    ASSERT_EQ(n->getKnotCount(QEL_PARAM_U), 8u);
    for (std::size_t i = 0; i < 8; ++i)
        EXPECT_NEAR(n->getKnotValue(QEL_PARAM_U, i), knots[i] * TWO_PI / 3, 1e-14);

    const QEL_RevolutionSurface half(segment(QEL_3dPoint(1, 0, 0), QEL_3dPoint(1, 0, 1)), Z_AXIS, 0.0, PI);
    // Half a turn needs 2 arcs of pi/2, hence 5 points and middle weights of cos(pi/4). The
    // pointer still holds the full cylinder's form, so the new counts also show that the old
    // result is replaced.
    ASSERT_TRUE(half.createNurbsSurface(n));
    EXPECT_EQ(n->getControlPointCount(QEL_PARAM_U), 5u);
    EXPECT_NEAR(n->getControlWeight(1, 0), std::cos(PI / 4), 1e-15);

    QEL_RevolutionSurface swapped = cylinder();
    swapped.swapUV();
    ASSERT_TRUE(swapped.createNurbsSurface(n));
    EXPECT_EQ(n->getControlPointCount(QEL_PARAM_U), 2u);
    EXPECT_EQ(n->getControlPointCount(QEL_PARAM_V), 7u);
    // At an arc end the NURBS parameter meets the angle.
    expectNear(n->getPointAt(0.5, TWO_PI / 3), QEL_3dPoint(std::cos(TWO_PI / 3), std::sin(TWO_PI / 3), 0.5), 1e-15);
}

TEST(RevolutionSurface, NurbsFormOfARationalProfileKeepsTheRadii)
{
    // A quarter circle in the xz plane as a rational profile.
    QEL_Ellipse3d quarter(QEL_3dPoint(2, 0, 0), QEL_3dVector(1, 0, 0), QEL_3dVector(0, 0, 1), 0.0, PI / 2);
    QEL_NurbsCurve3d_ptr profileNurbs;
    ASSERT_TRUE(quarter.createNurbsCurve(profileNurbs));
    // The profile is the NURBS form and not the ellipse, since v has to mean the same on the
    // profile and on the converted surface. The ellipse runs by angle and would give other points
    // between the ends.
    const QEL_Curve3d_ptr profile(profileNurbs);
    const QEL_RevolutionSurface s(profile, Z_AXIS, 0.3, 5.0);
    QEL_NurbsSurface3d_ptr n;
    ASSERT_TRUE(s.createNurbsSurface(n));
    for (int i = 0; i <= 10; ++i)
        for (int j = 0; j <= 10; ++j) {
            const double u = 0.3 + 4.7 * i / 10.0, v = PI / 2 * j / 10.0;
            const QEL_3dPoint p = n->getPointAt(u, v);
            const QEL_3dPoint q = profile->getPointAt(v);
            // The profile lies in the plane y = 0 with positive x, so its x is the radius about z.
            // Radius and height are compared because they do not depend on how the NURBS form runs
            // through the angle.
            EXPECT_NEAR(std::hypot(p.x, p.y), q.x, 1e-13);
            EXPECT_NEAR(p.z, q.z, 1e-13);
        }
}

TEST(RevolutionSurface, NurbsFormFailsWithTheProfile)
{
    // A helix has no exact NURBS form, yet it can be evaluated. The surface is therefore valid,
    // and only the profile direction blocks the conversion.
    QEL_Curve3d_ptr sloped;
    sloped.Create(new QEL_Helix3d(QEL_3dPoint(1, 0, 0), QEL_Line3d(QEL_3dPoint::Origin, QEL_3dVector::XAxis), 0.5,
                                  0.0, 1.0));
    const QEL_RevolutionSurface s(sloped, Z_AXIS, 0.0, PI);
    ASSERT_TRUE(s.isValid());
    EXPECT_FALSE(s.isNurbsConvertible(QEL_PARAM_V));
    EXPECT_TRUE(s.isNurbsConvertible(QEL_PARAM_U));
    QEL_NurbsSurface3d_ptr n;
    EXPECT_FALSE(s.createNurbsSurface(n));
    // The failed call leaves a non-null pointer to an invalid surface, so callers must go by the
    // return value and not by a null test.
    ASSERT_TRUE(n.IsValid());
    EXPECT_FALSE(n->isValid());
    // Too many arcs are refused.
    const QEL_RevolutionSurface many(segment(QEL_3dPoint(1, 0, 0), QEL_3dPoint(1, 0, 1)), Z_AXIS, 0.0, 1e8);
    ASSERT_TRUE(many.isValid());
    // At three arcs a turn, 1e8 radians would take about 48 million arcs. The surface itself stays
    // valid, and its fit knot vector comes back empty.
    EXPECT_FALSE(many.createNurbsSurface(n));
    EXPECT_EQ(many.getFitKnotVector(QEL_PARAM_U).getControlPointCount(), 0u);
}

TEST(RevolutionSurface, IsoCurves)
{
    const QEL_RevolutionSurface s = cylinder();
    QEL_Curve3d_ptr iso;
    // The direction names the parameter that is held fixed. Fixing U gives the profile turned by
    // pi/2, and fixing V gives the circle through a profile point.
    ASSERT_TRUE(s.createIsoCurve(QEL_PARAM_U, PI / 2, iso));
    expectNear(iso->getPointAtStart(), QEL_3dPoint(0, 1, 0), 1e-15);
    expectNear(iso->getPointAtEnd(), QEL_3dPoint(0, 1, 1), 1e-15);
    ASSERT_TRUE(s.createIsoCurve(QEL_PARAM_V, 0.5, iso));
    ASSERT_TRUE(iso->IsAKindOf("QEL_Ellipse3d"));
    EXPECT_EQ(iso->getDomain(), s.getDomain(QEL_PARAM_U));
    // Here points can be compared at equal parameters, because the ellipse runs by angle just as
    // the surface does.
    for (double t : {0.0, 1.0, 4.0})
        expectNear(iso->getPointAt(t), s.getPointAt(t, 0.5), 1e-14);
    // 1.5 lies outside the profile's domain [0, 1], and an iso curve needs one definite direction.
    EXPECT_FALSE(s.createIsoCurve(QEL_PARAM_V, 1.5, iso));
    EXPECT_FALSE(s.createIsoCurve(QEL_PARAM_BOTH, 0.5, iso));
    // A profile point on the axis sweeps no arc.
    const QEL_RevolutionSurface disc(segment(QEL_3dPoint(0, 0, 0), QEL_3dPoint(1, 0, 0)), Z_AXIS, 0.0, TWO_PI);
    // Both pointers start on the same curve, so comparing them afterwards shows that the refused
    // call left its output alone.
    QEL_Curve3d_ptr untouched(iso);
    EXPECT_FALSE(disc.createIsoCurve(QEL_PARAM_V, 0.0, untouched));
    EXPECT_EQ(untouched.DataPtr(), iso.DataPtr());
    QEL_NurbsCurve3d_ptr nurbsIso;
    ASSERT_TRUE(s.createNurbsIsoCurve(QEL_PARAM_V, 0.25, nurbsIso));
    EXPECT_EQ(nurbsIso->getControlPointCount(), 7u);
}

TEST(RevolutionSurface, SeamShiftTrimAndExtend)
{
    QEL_RevolutionSurface s = cylinder();
    const QEL_3dPoint atOne = s.getPointAt(1.0, 0.3);
    ASSERT_TRUE(s.isSeamShiftable(QEL_PARAM_U, 1e-6));
    ASSERT_TRUE(s.shiftSeam(QEL_PARAM_U, 1.0, false, 1e-6, 1e-6));
    EXPECT_EQ(s.getDomain(QEL_PARAM_U), QEL_Interval(1.0, 1.0 + TWO_PI));
    // Angle limits and domain move together, so a given parameter keeps its angle and the point at
    // 1 now appears at both ends.
    EXPECT_EQ(s.getAngleLimits(), QEL_Interval(1.0, 1.0 + TWO_PI));
    expectNear(s.getPointAt(1.0 + TWO_PI, 0.3), atOne, 1e-14);
    // Limits apart from the domain: the angle at the new start is kept.
    QEL_RevolutionSurface r = cylinder();
    // Only the parameter is rescaled and the angles still span a full turn, so 0.25 stands for
    // pi/2. A shift that took the new start for an angle would land at 0.25 radians instead.
    ASSERT_TRUE(r.setDomain(QEL_PARAM_U, QEL_Interval(0.0, 1.0)));
    const QEL_3dPoint atQuarter = r.getPointAt(0.25, 0.0);
    ASSERT_TRUE(r.shiftSeam(QEL_PARAM_U, 0.25, false, 1e-6, 1e-6));
    expectNear(r.getPointAt(0.25, 0.0), atQuarter, 1e-14);
    expectNear(r.getPointAt(1.25, 0.0), atQuarter, 1e-14);

    QEL_RevolutionSurface half(segment(QEL_3dPoint(1, 0, 0), QEL_3dPoint(1, 0, 1)), Z_AXIS, 0.0, PI);
    // Half a turn is not closed, so there is no seam to move.
    EXPECT_FALSE(half.shiftSeam(QEL_PARAM_U, 1.0, false, 1e-6, 1e-6));

    QEL_RevolutionSurface t = cylinder();
    ASSERT_TRUE(t.trim(QEL_PARAM_U, QEL_Interval(0.0, PI)));
    EXPECT_EQ(t.getAngleLimits(), QEL_Interval(0.0, PI));
    EXPECT_EQ(t.getDomain(QEL_PARAM_U), QEL_Interval(0.0, PI));
    ASSERT_TRUE(t.extend(QEL_PARAM_U, QEL_Interval(0.0, TWO_PI)));
    // Extending to the present domain adds nothing and is reported as false.
    EXPECT_FALSE(t.extend(QEL_PARAM_U, t.getDomain(QEL_PARAM_U)));
    // Decreasing and non-finite ranges are refused in the rotation direction.
    const QEL_Interval bad[] = {QEL_Interval(3.0, 1.0), QEL_Interval(0.0, std::numeric_limits<double>::infinity())};
    for (QEL_Interval const& range : bad) {
        EXPECT_FALSE(t.trim(QEL_PARAM_U, range));
        EXPECT_FALSE(t.extend(QEL_PARAM_U, range));
        EXPECT_FALSE(t.setDomain(QEL_PARAM_U, range));
        // A refused call must leave the domain as the extension above set it.
        EXPECT_EQ(t.getDomain(QEL_PARAM_U), QEL_Interval(0.0, TWO_PI));
    }
    // The profile direction goes to the profile.
    ASSERT_TRUE(t.trim(QEL_PARAM_V, QEL_Interval(0.25, 0.75)));
    EXPECT_EQ(t.getCurve()->getDomain(), QEL_Interval(0.25, 0.75));
    // The profile now covers [0.25, 0.75], so a trim starting at 0 reaches beyond it.
    EXPECT_FALSE(t.trim(QEL_PARAM_V, QEL_Interval(0.0, 0.5)));
}

TEST(RevolutionSurface, OutsideEvaluationOfTheRotation)
{
    const QEL_RevolutionSurface s = cylinder();
    double out[3];
    EXPECT_FALSE(s.evaluate3d(TWO_PI + 1e-3, 0.5, out, 0, BELOW, BELOW));
    EXPECT_FALSE(s.evaluate3d(1.0, 0.5, nullptr, 0, BELOW, BELOW));
    // The switch can be set on a const surface, and it changes what later evaluations of that
    // object accept.
    ASSERT_TRUE(s.enableOutsideEvaluation(QEL_PARAM_U, true));
    EXPECT_TRUE(s.isOutsideEvaluable(QEL_PARAM_U));
    ASSERT_TRUE(s.evaluate3d(TWO_PI + 1e-3, 0.5, out, 0, BELOW, BELOW));
    // The angle runs on past the end and is not clamped. A clamped result would be 1, which is
    // about 5e-7 away from cos(1e-3) and far beyond the tolerance.
    EXPECT_NEAR(out[0], std::cos(1e-3), 1e-15);
    // Outside evaluation widens the range to finite parameters only; unset, NaN and infinite
    // values are still refused.
    for (double bad : {QEL_UNSET, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()})
        EXPECT_FALSE(s.evaluate3d(bad, 0.5, out, 0, BELOW, BELOW));
    EXPECT_FALSE(QEL_RevolutionSurface().enableOutsideEvaluation(QEL_PARAM_U, true));
}

TEST(RevolutionSurface, CopiesOwnTheirProfileConstructorsShareIt)
{
    const QEL_Curve3d_ptr profile = segment(QEL_3dPoint(1, 0, 0), QEL_3dPoint(1, 0, 1));
    QEL_RevolutionSurface shared(profile, Z_AXIS, 0.0, TWO_PI);
    QEL_RevolutionSurface copy;
    copy = shared;
    // Assignment duplicated the profile, so reverting the copy leaves the caller's curve exactly
    // as it was, hence the zero tolerance below.
    ASSERT_TRUE(copy.revert(QEL_PARAM_V));
    expectNear(profile->getPointAtStart(), QEL_3dPoint(1, 0, 0), 0.0);
    // The constructor kept the caller's curve, so this revert shows through the profile pointer:
    // [0, 1] becomes [-1, 0], and the former end point is now at -1.
    ASSERT_TRUE(shared.revert(QEL_PARAM_V));
    EXPECT_EQ(profile->getDomain(), QEL_Interval(-1.0, 0.0));
    expectNear(profile->getPointAt(-1.0), QEL_3dPoint(1, 0, 1), 1e-15);
    const QEL_Geometry_ptr clone = shared.clone();
    ASSERT_TRUE(clone.IsAKindOf("QEL_RevolutionSurface"));
    EXPECT_NE(QEL_RevolutionSurface_ptr(clone)->getCurve().DataPtr(), profile.DataPtr());
    EXPECT_TRUE(shared.isEqual(*QEL_RevolutionSurface_ptr(clone), 1e-12));
}

TEST(RevolutionSurface, TransformsAndMirrorsHoldTheImagePoints)
{
    const QEL_Line3d axis = skewAxis();
    const QEL_RevolutionSurface original(rationalCubic(), axis, 0.5, 4.0);
    for (QEL_Transformation3d const& t : similarities()) {
        // A new copy for every transformation keeps them from piling up and leaves the original's
        // profile unchanged for the comparison.
        QEL_RevolutionSurface s(original);
        ASSERT_TRUE(s.transform(t));
        for (double u : {0.5, 2.0, 4.0})
            for (double v : {0.0, 1.3}) {
                QEL_3dPoint image = original.getPointAt(u, v);
                t.applyTrafo(image);
                // Comparing at equal (u, v) is stricter than comparing shapes. A mirror turns the
                // sense of rotation over, and the surface has to make up for that to keep its
                // parameters.
                expectNear(s.getPointAt(u, v), image, 1e-12);
            }
    }
}

TEST(RevolutionSurface, BoundingBoxHoldsTheSurface)
{
    const QEL_Line3d axis = skewAxis();
    const QEL_RevolutionSurface s(rationalCubic(), axis, -1.0, 2.5);
    QEL_BoundingBox3d box;
    ASSERT_TRUE(s.getBoundingBox(box));
    std::vector<QEL_3dPoint> samples;
    for (int i = 0; i <= 200; ++i)
        for (int j = 0; j <= 100; ++j)
            samples.push_back(s.getPointAt(-1.0 + 3.5 * i / 200.0, 2.0 * j / 100.0));
    bool contains;
    double slack;
    compareBoxWithSamples(box, samples, 3, 1e-12, contains, slack);
    // The box must hold all samples but may be larger than they need; the slack is not tested
    // here.
    EXPECT_TRUE(contains);
    // A profile box with a corner on the axis: the corner stays a point.
    const QEL_RevolutionSurface disc(segment(QEL_3dPoint(0, 0, 0), QEL_3dPoint(1, 0, 0)), Z_AXIS, 0.0, TWO_PI);
    ASSERT_TRUE(disc.getBoundingBox(box));
    expectNear(box.getMinCorner(), QEL_3dPoint(-1, -1, 0), 1e-15);
    expectNear(box.getMaxCorner(), QEL_3dPoint(1, 1, 0), 1e-15);
}

TEST(RevolutionSurface, DirectionTablesAndValidity)
{
    QEL_RevolutionSurface s = cylinder();
    // Asking for both directions at once has no single answer, so these queries return fixed
    // fallback values.
    EXPECT_EQ(s.getParameterSnapTolerance(QEL_PARAM_BOTH), QEL_UNSET);
    s.setParameterSnapTolerance(QEL_PARAM_U, 1e-5);
    EXPECT_EQ(s.getParameterSnapTolerance(QEL_PARAM_U), 1e-5);
    EXPECT_EQ(s.getContinuityAt(QEL_PARAM_BOTH, 0.0), 2147483646);
    EXPECT_EQ(s.getSeamContinuity(QEL_PARAM_BOTH, 1.0), -1);
    QEL_ListOfDouble list;
    // The entry put in beforehand shows that the call empties the list and does not append to it.
    list.Append(1.0);
    EXPECT_TRUE(s.getInnerDiscontinuities(QEL_PARAM_U, list, 2, false, false));
    EXPECT_EQ(list.size(), 0u);
    EXPECT_FALSE(s.getInnerDiscontinuities(QEL_PARAM_BOTH, list, 2, false, false));
    EXPECT_TRUE(s.isNurbsLike(QEL_PARAM_V));
    // Along the rotation the shape converts exactly, but the parameter does not carry over between
    // arc ends, so convertible and NURBS-like give different answers.
    EXPECT_FALSE(s.isNurbsLike(QEL_PARAM_U));
    EXPECT_TRUE(s.isNurbsConvertible(QEL_PARAM_BOTH));
    EXPECT_EQ(s.getFitKnotVector(QEL_PARAM_U).getSpanCount(), 8u);
    EXPECT_FALSE(s.getFitKnotVector(QEL_PARAM_U).isClampedKnotVector(QEL_CURVE_BOTH_ENDS));
    QEL_ListOfDouble from, to;
    ASSERT_TRUE(s.smoothParameterization(QEL_PARAM_U, false, &from, &to));
    EXPECT_EQ(from.size(), 2u);
    EXPECT_EQ(to[1], TWO_PI);
    // Angles (pi, 0): domain [-pi, 0], the angle is minus the parameter.
    const QEL_RevolutionSurface back(segment(QEL_3dPoint(1, 0, 0), QEL_3dPoint(1, 0, 1)), Z_AXIS, PI, 0.0);
    // A domain must increase even when the angles decrease, so the angles are negated to give the
    // domain. Without the sign change in evaluation, the point below would come out as (0, -1, 0).
    EXPECT_EQ(back.getDomain(QEL_PARAM_U), QEL_Interval(-PI, 0.0));
    expectNear(back.getPointAt(-PI / 2, 0.0), QEL_3dPoint(0, 1, 0), 1e-15);
    // Unset and infinite angles or an axis with an unset origin make the surface invalid.
    const QEL_Curve3d_ptr profile = segment(QEL_3dPoint(1, 0, 0), QEL_3dPoint(1, 0, 1));
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_FALSE(QEL_RevolutionSurface(profile, Z_AXIS, QEL_Interval(0.0, inf), QEL_Interval(0, 1), false).isValid());
    // The angles are fine in this case; the default-constructed domain alone makes the surface
    // invalid.
    EXPECT_FALSE(QEL_RevolutionSurface(profile, Z_AXIS, QEL_Interval(0.0, 1.0), QEL_Interval(), false).isValid());
    EXPECT_FALSE(
        QEL_RevolutionSurface(profile, QEL_Line3d(QEL_3dPoint::Unset, QEL_3dVector::ZAxis), 0.0, 1.0).isValid());
    s.setCurve(QEL_Curve3d_ptr());
    // A surface without a profile is invalid, so staying valid means that the null curve was not
    // taken over.
    EXPECT_TRUE(s.isValid());
}
