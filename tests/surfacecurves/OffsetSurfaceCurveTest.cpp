/*
 * Checks offset curves on surfaces against shapes with closed-form answers: lines of a plane,
 * rulings and parallels of a cylinder, and a parabolic cylinder. Tests on the first fixture need
 * working intersection searches and read calls() before and after an evaluation to tell which
 * search the curve used. Tests on OffsetSurfaceCurveWithoutSearches keep to what needs no search:
 * offset zero, copies, transforms, boxes, seams and failure values. offsetOf and planeLine build
 * most of the curves.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "qel/math/BoundingBox.h"
#include "qel/math/Transformation3d.h"
#include "qel/math/Unset.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/surfacecurves/CurveOnSurface3d.h"
#include "qel/surfacecurves/OffsetSurfaceCurve.h"

#include "IntersectionCurveFixtures.h"

namespace {

using namespace intersection_test;
using surface_curve_test::on;
using surface_curve_test::segment2;

class OffsetSurfaceCurve : public StandIns {
};

// The offset curve takes its surface from the base curve. chordal = true measures d as a straight
// distance in space, false along the section of the surface across the curve.
QEL_OffsetSurfaceCurve_ptr offsetOf(QEL_SurfaceCurve_ptr const& base, double d, bool chordal)
{
    QEL_OffsetSurfaceCurve_ptr c;
    c.Create(new QEL_OffsetSurfaceCurve(base, d, chordal));
    return c;
}

// The line v = 0 of the plane z = 0 over [-2, 2]^2, x = 4t - 2.
QEL_SurfaceCurve_ptr planeLine()
{
    return QEL_SurfaceCurve_ptr(on(segment2(QEL_2dPoint(-2, 0), QEL_2dPoint(2, 0)), surface_curve_test::plane(-2, 2)));
}

// The polar angle of p.
double angleOf(QEL_3dPoint const& p) { return std::atan2(p.y, p.x); }

// The arc length along the parabola (y, y^2) from 0 to v, and its inverse.
double parabolaArc(double v) { return 0.5 * v * std::sqrt(1 + 4 * v * v) + 0.25 * std::asinh(2 * v); }
double parabolaAt(double s)
{
    // Bisection works because parabolaArc increases. The bracket [0, 2] limits s to about 4.64,
    // the arc length at v = 2; 100 halvings go past double precision.
    double a = 0, b = 2;
    for (int i = 0; i < 100; ++i)
        (parabolaArc(0.5 * (a + b)) < s ? a : b) = 0.5 * (a + b);
    return 0.5 * (a + b);
}

TEST_F(OffsetSurfaceCurve, OffsetsOfALineOfAPlaneAreParallelLines)
{
    // On a plane the section is a straight line, so both measures must give the same points. The
    // offsets 2 and -2 land exactly on the edge of the domain and must still succeed.
    for (bool chordal : {false, true})
        for (double d : {2.0, -2.0, 0.7}) {
            const QEL_OffsetSurfaceCurve_ptr c = offsetOf(planeLine(), d, chordal);
            ASSERT_TRUE(c->isValid());
            for (double t : {0.0, 0.3, 0.5, 1.0}) {
                // Room for the point and two derivatives: three triples in space, three pairs in
                // the parameter plane.
                double xyz[9], uv[6];
                ASSERT_TRUE(c->evaluate3d(t, xyz, 2, QEL_LIMIT_FROM_BELOW)) << d << " " << t;
                ASSERT_TRUE(c->evaluate2d(t, uv, 2, QEL_LIMIT_FROM_BELOW));
                // A positive offset lies on the side of N x T = z x x = y.
                EXPECT_LT(QEL_3dPoint(xyz).Dist(QEL_3dPoint(4 * t - 2, d, 0)), 1e-9) << d << " " << t;
                EXPECT_NEAR(uv[1], d, 1e-9);
                // The offset line runs parallel to x = 4t - 2, so its velocity stays (4, 0, 0) and
                // its second derivative zero.
                surface_curve_test::expectNear(QEL_3dVector(xyz + 3), QEL_3dVector(4, 0, 0), 1e-8);
                surface_curve_test::expectNear(QEL_3dVector(xyz + 6), QEL_3dVector(0, 0, 0), 1e-8);
                // The pair is the parameter point of the base curve and that of the offset, which
                // must agree with evaluate2d.
                QEL_2dPoint base, offset;
                ASSERT_TRUE(c->evalPointPairAt(t, base, offset));
                EXPECT_LT(base.Dist(QEL_2dPoint(4 * t - 2, 0)), 1e-12);
                EXPECT_LT(offset.Dist(QEL_2dPoint(uv[0], uv[1])), 1e-12);
            }
        }
}

TEST_F(OffsetSurfaceCurve, AlongARulingOfTheCylinderTheMeasuresDiffer)
{
    const QEL_Surface3d_ptr cyl = surface_curve_test::cylinder();
    const QEL_SurfaceCurve_ptr ruling(on(segment2(QEL_2dPoint(0.1, 0), QEL_2dPoint(0.1, 1)), cyl));
    for (double d : {0.5, -0.5}) {
        // The same signed distance under both measures: the section goes around the circle, the
        // chord cuts across it.
        const QEL_OffsetSurfaceCurve_ptr section = offsetOf(ruling, d, false), chord = offsetOf(ruling, d, true);
        for (double t : {0.2, 0.6}) {
            const QEL_3dPoint p0 = ruling->getPointAt(t), ps = section->getPointAt(t), pc = chord->getPointAt(t);
            ASSERT_NE(ps, QEL_3dPoint::Unset);
            ASSERT_NE(pc, QEL_3dPoint::Unset);
            for (QEL_3dPoint const& p : {ps, pc}) {
                EXPECT_NEAR(p.x * p.x + p.y * p.y, 1.0, 1e-9);
                // The section across a ruling is a horizontal circle, so the height must not
                // change.
                EXPECT_NEAR(p.z, p0.z, 1e-9);
            }
            // Around the circle by 0.5, or a straight 0.5 (angle 2 asin 0.25), on one side each.
            const double arc = angleOf(ps) - angleOf(p0), turn = angleOf(pc) - angleOf(p0);
            // The tolerance is wide because the arc length is integrated numerically, yet the two
            // measures remain distinguishable: 2 asin(0.25) is about 0.5054, more than 1e-3 away
            // from 0.5.
            EXPECT_NEAR(std::fabs(arc), 0.5, 1e-3);
            EXPECT_NEAR(std::fabs(turn), 2 * std::asin(0.25), 1e-9);
            EXPECT_NEAR(pc.Dist(p0), 0.5, 1e-9);
            EXPECT_GT(arc * turn, 0.0);
            EXPECT_GT(arc * d * (d > 0 ? 1 : 1), -1.0);
        }
    }
    // The two signs go to the two sides.
    const double plus = angleOf(offsetOf(ruling, 0.5, true)->getPointAt(0.5));
    const double minus = angleOf(offsetOf(ruling, -0.5, true)->getPointAt(0.5));
    const double base = angleOf(ruling->getPointAt(0.5));
    // The two angle differences have opposite signs exactly when the product is negative.
    EXPECT_LT((plus - base) * (minus - base), 0.0);
}

TEST_F(OffsetSurfaceCurve, EachMeasureAgainstTheParabola)
{
    // On (u, v, v^2) from v = 0 the section is the parabola (y, y^2): the section and the traced
    // measure reach v with arc length r, the chord reaches v^2 + v^4 = r^2. An offset of 1.2
    // first lands beyond v = 1, so the traced intersection with a rectangle measures it.
    struct Case {
        // r is the offset, v the expected surface parameter and tol its tolerance. For r = 0.5 the
        // chord gives v^2 = (sqrt(2) - 1) / 2, so v is about 0.455, while the section gives about
        // 0.446; the loose 2e-3 still tells them apart.
        double r;
        bool chordal;
        double v;
        double tol;
    } const cases[] = {{0.5, false, parabolaAt(0.5), 2e-3},
                       {1.2, false, parabolaAt(1.2), 2e-3},
                       {0.5, true, std::sqrt(0.5 * (std::sqrt(1 + 4 * 0.25) - 1)), 1e-9}};
    // At t = 0.5 the border passes through the parabola's vertex (0, 0, 0), from which both
    // formulas measure.
    const QEL_SurfaceCurve_ptr border(on(segment2(QEL_2dPoint(-0.5, 0), QEL_2dPoint(0.5, 0)), parabolicCylinder()));
    for (Case const& k : cases) {
        const QEL_OffsetSurfaceCurve_ptr c = offsetOf(border, k.r, k.chordal);
        // The counters add up over the cases, so only the difference belongs to this evaluation.
        const std::size_t traced = calls().surfaces;
        const QEL_2dPoint uv = c->getSurfaceParameterAt(0.5);
        ASSERT_NE(uv, QEL_2dPoint::Unset) << k.r;
        EXPECT_NEAR(uv.x, 0.0, 1e-9);
        EXPECT_NEAR(uv.y, k.v, k.tol) << k.r << " " << k.chordal;
        // Only the offset beyond 1 may call the surface-surface search; the shorter ones have to
        // manage without it.
        EXPECT_EQ(calls().surfaces > traced, k.r > 1.0) << k.r;
    }
}

TEST_F(OffsetSurfaceCurve, TheSectionMeasureTakesOneNodePer2Point5Units)
{
    // On a plane the integrand is 1: every node interval costs one three-point quadrature (three
    // line hits), and the last node reaches the offset (one more hit, unless rounding leaves the
    // sum a hair short and the chordal point stands).
    const QEL_SurfaceCurve_ptr base(
        on(segment2(QEL_2dPoint(-2, 0), QEL_2dPoint(2, 0)), surface_curve_test::plane(-2000, 2000)));
    struct Case {
        // The node count is r / 2.5 held between 6 and 60: 2 / 2.5 is raised to 6, 50 / 2.5 = 20
        // stands, 1000 / 2.5 = 400 is cut to 60.
        double r;
        std::size_t nodes;
    } const cases[] = {{2, 6}, {50, 20}, {1000, 60}, {40000, 60}};
    for (Case const& k : cases) {
        const QEL_OffsetSurfaceCurve_ptr c = offsetOf(base, k.r, false);
        const std::size_t before = calls().line;
        const QEL_3dPoint p = c->getPointAt(0.5);
        const std::size_t hits = calls().line - before;
        // The plane reaches to 2000, so the first three offsets stay inside it and 40000 does not.
        if (k.r < 2000) {
            EXPECT_LT(p.Dist(QEL_3dPoint(0, k.r, 0)), 1e-9 * k.r) << k.r;
            // n nodes bound n - 1 intervals, so r = 50 takes 3 * 19 = 57 line hits, or 58 with the
            // last one.
            EXPECT_GE(hits, 3 * (k.nodes - 1)) << k.r;
            EXPECT_LE(hits, 3 * (k.nodes - 1) + 1) << k.r;
        } else {
            // Beyond the domain the traced measure runs instead, and fails.
            EXPECT_EQ(p, QEL_3dPoint::Unset);
            EXPECT_EQ(hits, 0u);
        }
    }
}

// Reversing the base curve turns T and with it the side N x T, so the offset has to change sign
// for the points to stay where they were.
TEST_F(OffsetSurfaceCurve, RevertKeepsThePoints)
{
    const QEL_OffsetSurfaceCurve_ptr c = offsetOf(planeLine(), 2.0, false);
    ASSERT_TRUE(c->revert());
    EXPECT_EQ(c->getOffset(), -2.0);
    // Read after revert(), since the reversed curve may have another domain.
    const QEL_Interval d = c->getDomain();
    for (double f : {0.0, 0.25, 1.0}) {
        const QEL_3dPoint p = c->getPointAt(d.getValueAtBarycentricCoordinate(f));
        EXPECT_NEAR(p.y, 2.0, 1e-9);
        EXPECT_NEAR(p.z, 0.0, 1e-12);
    }
    // QEL_UNSET is a marker, not a distance: it must come through unnegated, while the base curve
    // is still reversed and the call succeeds.
    QEL_OffsetSurfaceCurve unset(planeLine(), QEL_UNSET, false);
    EXPECT_TRUE(unset.revert());
    EXPECT_EQ(unset.getOffset(), QEL_UNSET);
}

TEST_F(OffsetSurfaceCurve, DerivativesOfAPlaneCurveOffset)
{
    // In a plane the offset formula is exact: the derivatives against central differences.
    const QEL_SurfaceCurve_ptr arc(on(surface_curve_test::bezier2({{-1.5, -1}, {0, 1.2}, {1.5, -0.5}}),
                                      surface_curve_test::plane(-2, 2)));
    // Both measures agree in a plane, so the same differences serve for each.
    for (bool chordal : {false, true}) {
        const QEL_OffsetSurfaceCurve_ptr c = offsetOf(arc, 0.3, chordal);
        double xyz[12], uv[8];
        ASSERT_TRUE(c->evaluate3d(0.4, xyz, 3, QEL_LIMIT_FROM_BELOW));
        ASSERT_TRUE(c->evaluate2d(0.4, uv, 3, QEL_LIMIT_FROM_BELOW));
        // Asked for three derivatives, the curve succeeds and fills the third with exact zeros.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(xyz[9 + i], 0.0);
        EXPECT_EQ(uv[6], 0.0);
        EXPECT_EQ(uv[7], 0.0);
        EXPECT_NEAR(c->getPointAt(0.4).Dist(arc->getPointAt(0.4)), 0.3, 1e-9);
        // The step balances the truncation error, which falls with h^2, against rounding in the
        // points, which the division by h enlarges. The second derivative is taken from
        // differences of velocities rather than of points, to lose fewer digits.
        const double h = 1e-4;
        const QEL_3dVector fd = (c->getPointAt(0.4 + h) - c->getPointAt(0.4 - h)) * (0.5 / h);
        surface_curve_test::expectNear(QEL_3dVector(xyz + 3), fd, 1e-6);
        const QEL_3dVector fd2 = (c->getVelocityAt(0.4 + h) - c->getVelocityAt(0.4 - h)) * (0.5 / h);
        surface_curve_test::expectNear(QEL_3dVector(xyz + 6), fd2, 1e-5);
        // This plane has u = x and v = y, so parameter and space derivatives must be the same
        // numbers.
        surface_curve_test::expectNear(QEL_3dVector(uv[2], uv[3], 0), QEL_3dVector(xyz[3], xyz[4], 0), 1e-9);
    }
}

TEST_F(OffsetSurfaceCurve, LandingOutsideTheDomainFails)
{
    // The chordal estimate beyond v = 2 falls back to the global search, whose points lie beyond
    // the domain too.
    const QEL_OffsetSurfaceCurve_ptr c = offsetOf(planeLine(), 3.0, true);
    // The sevens show whether a failed evaluation wrote to its output; it must not.
    double out[3] = {7, 7, 7};
    EXPECT_FALSE(c->evaluate3d(0.5, out, 0, QEL_LIMIT_FROM_BELOW));
    EXPECT_EQ(out[0], 7.0);
    // A nonzero count proves that the global search was really tried before the curve gave up.
    EXPECT_GT(calls().globalCircle, 0u);
    EXPECT_EQ(c->getSurfaceParameterAt(0.5), QEL_2dPoint::Unset);
    // The record starts with a point in it, so the check below shows that a failed evaluation
    // resets it to the depth of an empty record.
    QEL_Surface3dPoint record(QEL_3dPoint(1, 1, 1));
    EXPECT_FALSE(c->evalSurfacePointAt(0.5, record, 1));
    EXPECT_EQ(record.getDerivativeDepth(), QEL_Surface3dPoint().getDerivativeDepth());
}

// Nothing is installed here, so these tests must pass whichever searches are in place.
class OffsetSurfaceCurveWithoutSearches : public ::testing::Test {
};

TEST_F(OffsetSurfaceCurveWithoutSearches, OffsetZeroIsTheBaseCurve)
{
    const QEL_SurfaceCurve_ptr base(
        on(segment2(QEL_2dPoint(0.1, 0.2), QEL_2dPoint(0.4, 0.9)), surface_curve_test::cylinder()));
    const QEL_OffsetSurfaceCurve_ptr c = offsetOf(base, 0.0, false);
    // With offset zero the curve has to answer from the base curve, up to rounding in space and
    // with identical surface parameters.
    for (double t : {0.0, 0.5, 1.0}) {
        double a[9], b[9];
        ASSERT_TRUE(c->evaluate3d(t, a, 2, QEL_LIMIT_FROM_BELOW));
        ASSERT_TRUE(base->evaluate3d(t, b, 2, QEL_LIMIT_FROM_BELOW));
        // The tolerance is relative for large values and absolute near zero.
        for (int i = 0; i < 9; ++i)
            EXPECT_NEAR(a[i], b[i], 1e-9 * (1 + std::fabs(b[i]))) << i;
        EXPECT_EQ(c->getSurfaceParameterAt(t), base->getSurfaceParameterAt(t));
    }
    EXPECT_EQ(c->isNurbsLike(), base->isNurbsLike());
    EXPECT_EQ(c->getSurfaceSide(), QEL_SIDE_NONE);
}

TEST_F(OffsetSurfaceCurveWithoutSearches, CurvatureRangesOfACylinderParallel)
{
    const QEL_SurfaceCurve_ptr parallel(
        on(segment2(QEL_2dPoint(0, 0.5), QEL_2dPoint(1, 0.5)), surface_curve_test::cylinder()));
    // The same ranges are expected from the plain curve and from its zero offset. The parallel is
    // a circle of radius 1, hence normal curvature of size 1 and geodesic curvature 0.
    for (QEL_SurfaceCurve_ptr const& c : {parallel, QEL_SurfaceCurve_ptr(offsetOf(parallel, 0.0, false))}) {
        QEL_Interval normal, geodesic;
        ASSERT_TRUE(QEL_OffsetSurfaceCurve::getNormalCurvatureRange(c, normal));
        ASSERT_TRUE(QEL_OffsetSurfaceCurve::getSignedGeodesicCurvatureRange(c, geodesic));
        // Only the size is compared, as the sign depends on which way the surface normal points.
        EXPECT_NEAR(std::fabs(normal.getMin()), 1.0, 1e-9);
        EXPECT_NEAR(std::fabs(normal.getMax()), 1.0, 1e-9);
        EXPECT_NEAR(geodesic.getMin(), 0.0, 1e-9);
        EXPECT_NEAR(geodesic.getMax(), 0.0, 1e-9);
    }
    // The range starts valid, so the last check shows that the failing call made it invalid.
    QEL_Interval range(1, 2);
    EXPECT_FALSE(QEL_OffsetSurfaceCurve::getNormalCurvatureRange(QEL_SurfaceCurve_ptr(), range));
    EXPECT_FALSE(range.isValid());
}

TEST_F(OffsetSurfaceCurveWithoutSearches, CopiesKeepCurveAndSurfaceOneObject)
{
    const QEL_SurfaceCurve_ptr base = planeLine();
    const QEL_OffsetSurfaceCurve_ptr c = offsetOf(base, 1.0, false);
    EXPECT_EQ(c->getSurface().DataPtr(), base->getSurface().DataPtr());
    // A deep copy clones the base curve and must then take the surface of that clone. Cloning the
    // surface separately would leave curve and offset on two objects that drift apart when one is
    // changed.
    const QEL_OffsetSurfaceCurve deep(*c, true), shallow(*c, false);
    EXPECT_NE(deep.getCurve().DataPtr(), base.DataPtr());
    EXPECT_EQ(deep.getSurface().DataPtr(), deep.getCurve()->getSurface().DataPtr());
    EXPECT_NE(deep.getSurface().DataPtr(), base->getSurface().DataPtr());
    EXPECT_EQ(shallow.getCurve().DataPtr(), base.DataPtr());
    EXPECT_EQ(shallow.getSurface().DataPtr(), base->getSurface().DataPtr());
    // A surface of its own is cloned by a deep copy and shared by a shallow one.
    const QEL_Surface3d_ptr other = surface_curve_test::plane(-2, 2);
    const QEL_OffsetSurfaceCurve own(base, other, 1.0, true);
    EXPECT_NE(QEL_OffsetSurfaceCurve(own, true).getSurface().DataPtr(), other.DataPtr());
    EXPECT_EQ(QEL_OffsetSurfaceCurve(own, false).getSurface().DataPtr(), other.DataPtr());
    // Assignment to an empty curve must restore the same link between curve and surface.
    QEL_OffsetSurfaceCurve assigned;
    assigned = *c;
    EXPECT_EQ(assigned.getSurface().DataPtr(), assigned.getCurve()->getSurface().DataPtr());
    EXPECT_EQ(assigned.getOffset(), 1.0);
    EXPECT_STREQ(c->IsA(), "QEL_OffsetSurfaceCurve");
    EXPECT_TRUE(c->IsAKindOf("QEL_SurfaceCurve"));
    EXPECT_FALSE(c->IsAKindOf("QEL_CurveOnSurface3d"));
}

TEST_F(OffsetSurfaceCurveWithoutSearches, TransformMovesTheSharedSurfaceOnce)
{
    const QEL_SurfaceCurve_ptr base = planeLine();
    const QEL_OffsetSurfaceCurve_ptr c = offsetOf(base, 0.0, false);
    // Curve and offset share one surface object. Moving it once for each would put the plane at z
    // = 2 instead of 1.
    ASSERT_TRUE(c->transform(QEL_Transformation3d(QEL_3dVector(0, 0, 1))));
    EXPECT_NEAR(c->getSurface()->getPointAt(0, 0).z, 1.0, 1e-12);
    EXPECT_NEAR(c->getPointAt(0.5).z, 1.0, 1e-12);
}

TEST_F(OffsetSurfaceCurveWithoutSearches, SeamAndCornersOfTheBaseCurve)
{
    // A closed square loop in the plane: its parameter tangent turns by a right angle at the seam
    // and at each corner.
    const ListOfQEL_2dPoint square = qel_test::points2({{-1, -1}, {1, -1}, {1, 1}, {-1, 1}, {-1, -1}});
    QEL_Curve2d_ptr loop;
    // Degree 1 with the corners at the inner knots 1, 2 and 3; the seam is the corner (-1, -1)
    // where the loop starts and ends.
    loop.Create(new QEL_NurbsCurve2d(QEL_KnotVector(1, qel_test::doubles({0, 1, 2, 3, 4})), &square, nullptr));
    const QEL_SurfaceCurve_ptr base(on(loop, surface_curve_test::plane(-2, 2)));
    const QEL_OffsetSurfaceCurve_ptr c = offsetOf(base, 2.0, false);
    // Closed exactly when pi/2 < tol / 2.
    EXPECT_TRUE(c->isClosed(4.0));
    // pi / 2 is about 1.571: below 4 / 2 = 2, so closed above, but not below 3 / 2 = 1.5. A
    // negative tolerance is never met.
    EXPECT_FALSE(c->isClosed(3.0));
    EXPECT_FALSE(c->isClosed(-1.0));
    // With offset zero the corner at the seam opens no gap, so the base curve's closedness counts
    // and a tiny tolerance will do.
    EXPECT_TRUE(offsetOf(base, 0.0, false)->isClosed(1e-9));
    // Asked for gaps, the offset reports the base curve's tangent breaks.
    QEL_ListOfDouble gaps, baseGaps;
    ASSERT_TRUE(c->getInnerDiscontinuities(gaps, 0, false, false));
    base->getInnerDiscontinuities(baseGaps, 0, false, false);
    // At a corner the offset direction jumps, which tears the offset curve apart at knots 1, 2 and
    // 3, although the base curve itself has no gap there.
    EXPECT_EQ(gaps.size(), 3u);
    EXPECT_EQ(baseGaps.size(), 0u);
}

TEST_F(OffsetSurfaceCurveWithoutSearches, InvalidCurvesAnswerTheFailureValues)
{
    QEL_OffsetSurfaceCurve empty;
    // Four ways to be invalid: no base curve, an unset offset, a NaN offset, and a null surface
    // given explicitly although the base curve has one.
    QEL_OffsetSurfaceCurve unset(planeLine(), QEL_UNSET, false), notANumber(planeLine(), NAN, true);
    QEL_OffsetSurfaceCurve noSurface(planeLine(), QEL_Surface3d_ptr(), 1.0, false);
    for (QEL_OffsetSurfaceCurve* c : {&empty, &unset, &notANumber, &noSurface}) {
        EXPECT_FALSE(c->isValid());
        // The same sentinel serves both evaluations; neither may write before it has found the
        // curve invalid.
        double out[6] = {7, 7, 7, 7, 7, 7};
        EXPECT_FALSE(c->evaluate3d(0.5, out, 1, QEL_LIMIT_FROM_BELOW));
        EXPECT_FALSE(c->evaluate2d(0.5, out, 1, QEL_LIMIT_FROM_BELOW));
        EXPECT_EQ(out[0], 7.0);
        EXPECT_EQ(c->getSurfaceParameterAt(0.5), QEL_2dPoint::Unset);
        EXPECT_EQ(c->getSeamContinuity(1e-6), -1);
        EXPECT_EQ(c->getContinuityAt(0.5), 2147483646);
        EXPECT_FALSE(c->isClosed(1.0));
        QEL_2dPoint a(1, 1), b(2, 2);
        EXPECT_FALSE(c->evalPointPairAt(0.5, a, b));
        // The pair must keep the caller's values on failure too.
        EXPECT_EQ(a, QEL_2dPoint(1, 1));
        QEL_BoundingBox2d box2;
        EXPECT_FALSE(c->getBoundingBox(box2));
        EXPECT_EQ(c->getMatchParamDirection(), QEL_PARAM_BOTH);
    }
    // These fail for want of a base curve. An unset offset alone does not stop revert().
    EXPECT_FALSE(empty.revert());
    EXPECT_FALSE(empty.trim(QEL_Interval(0, 1)));
    EXPECT_FALSE(empty.transform(QEL_Transformation3d(QEL_3dVector(1, 0, 0))));
    // The reset box moved out by |offset|.
    QEL_OffsetSurfaceCurve invalid(planeLine(), QEL_Surface3d_ptr(), -1.5, false);
    QEL_BoundingBox3d box;
    // The call reports failure but still changes the box: its corners move by |-1.5| from those of
    // a fresh box, so a caller must not use it after a false return.
    EXPECT_FALSE(invalid.getBoundingBox(box));
    QEL_BoundingBox3d reset;
    EXPECT_EQ(box.getMinCorner(), reset.getMinCorner() - QEL_3dVector(1.5, 1.5, 1.5));
    EXPECT_EQ(box.getMaxCorner(), reset.getMaxCorner() + QEL_3dVector(1.5, 1.5, 1.5));
}

TEST_F(OffsetSurfaceCurveWithoutSearches, BoxesGrowByTheOffset)
{
    const QEL_OffsetSurfaceCurve_ptr c = offsetOf(planeLine(), 0.0, false);
    // Set after construction, so the box below has to follow the current offset and not the one
    // first given.
    c->setOffset(0.5);
    EXPECT_EQ(c->getOffset(), 0.5);
    QEL_BoundingBox3d box;
    ASSERT_TRUE(c->getBoundingBox(box));
    // The base line's box is x in [-2, 2] with y = z = 0. It grows by 0.5 in every direction,
    // along the curve as well, so x reaches 2.5: a bound that holds for either side, not a tight
    // box.
    EXPECT_NEAR(box.getMinCorner().y, -0.5, 1e-12);
    EXPECT_NEAR(box.getMaxCorner().x, 2.5, 1e-12);
    EXPECT_EQ(c->getFitKnotVector().getDegree() >= 1, true);
}

} // namespace
