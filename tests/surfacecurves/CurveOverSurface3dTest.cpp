// Curves over surfaces against closed forms: projections onto a plane and a cylinder, the cut
// where a line leaves a patch or the max-distance band, joins, edits and the failure contract.
#include "qel/surfacecurves/CurveOverSurface3d.h"

#include <gtest/gtest.h>

#include <cmath>

#include "qel/curves/CompositeCurve.h"
#include "qel/math/BoundingBox.h"
#include "qel/math/Transformation3d.h"
#include "qel/math/Unset.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "support/TestCurves.h"
#include "support/TestSurfaces.h"
#include "surfacecurves/CurveOverSurfaceStandIns.h"
#include "surfacecurves/SurfaceCurveFixtures.h"

namespace {

using namespace surface_curve_test;
using namespace over_surface_test;

struct CurveOverSurface : ::testing::Test {
    CurveOverSurface() { install(); }
    ~CurveOverSurface() override { uninstall(); }
};

// The parameter runs linearly from a to b over the domain, which lets a test read a parameter off
// a position: from x = 0.2 to x = 0.5 on [0, 1], x = 0.2 + 0.3 t.
QEL_Curve3d_ptr line3(QEL_3dPoint const& a, QEL_3dPoint const& b, QEL_Interval const& domain = QEL_Interval(0, 1))
{
    QEL_Curve3d_ptr c;
    c.Create(new QEL_NurbsCurve3d(a, b, domain));
    return c;
}

// (t, t^2, 1) on [-1, 1].
QEL_Curve3d_ptr parabola()
{
    ListOfQEL_3dPoint points;
    points.Append(QEL_3dPoint(-1, 1, 1));
    // The middle control point lies below the curve. With s = (t + 1) / 2, y = (1 - s)^2 - 2 s (1
    // - s) + s^2 = (1 - 2 s)^2 = t^2; at t = 0 that is 0.25 - 0.5 + 0.25 = 0.
    points.Append(QEL_3dPoint(0, -1, 1));
    points.Append(QEL_3dPoint(1, 1, 1));
    QEL_Curve3d_ptr c;
    c.Create(new QEL_NurbsCurve3d(QEL_KnotVector(2, QEL_Interval(-1, 1)), &points, nullptr));
    return c;
}

// An unset direction projects along the surface normal, a set one parallel to itself. Surface
// extension and growth of the base curve are off here, so a base curve that overhangs the patch is
// cut; tests that need either call the constructor themselves.
QEL_CurveOverSurface3d_ptr over(QEL_Curve3d_ptr const& base, QEL_Surface3d_ptr const& surface, double maxDistance,
                                QEL_3dVector const& direction = QEL_3dVector::Unset)
{
    QEL_CurveOverSurface3d_ptr c;
    c.Create(new QEL_CurveOverSurface3d(base, surface, false, direction, nullptr, nullptr, QEL_UNSET, maxDistance,
                                        false));
    return c;
}

TEST_F(CurveOverSurface, ParabolaOverPlaneNormalAndParallel)
{
    // Wider than the parabola on both axes, and the height 1 stays below the distance limit 2, so
    // nothing is cut and the domain must remain [-1, 1].
    const QEL_Surface3d_ptr plane(surface_curve_test::plane(-2, 2));
    // On the plane z = 0 the normal is the z axis, so both kinds of projection share one set of
    // expected values.
    for (QEL_3dVector const& d : {QEL_3dVector::Unset, QEL_3dVector(0, 0, 1)}) {
        const QEL_CurveOverSurface3d_ptr c = over(parabola(), plane, 2.0, d);
        ASSERT_TRUE(c->isValid());
        EXPECT_EQ(c->isParallelProjection(), d != QEL_3dVector::Unset);
        EXPECT_EQ(c->getDomain(), QEL_Interval(-1, 1));
        for (double t : {-1.0, -0.55, 0.0, 0.3, 0.999, 1.0}) {
            // Values are packed by derivative order: uv holds the point, first and second
            // derivative as pairs, xyz the point and first derivative as triples.
            double uv[6], xyz[6];
            ASSERT_TRUE(c->evaluate2d(t, uv, 2));
            EXPECT_NEAR(uv[0], t, 1e-12);
            EXPECT_NEAR(uv[1], t * t, 1e-12);
            EXPECT_NEAR(uv[2], 1, 1e-12);
            EXPECT_NEAR(uv[3], 2 * t, 1e-12);
            EXPECT_NEAR(uv[4], 0, 1e-11);
            EXPECT_NEAR(uv[5], 2, 1e-11);
            ASSERT_TRUE(c->evaluate3d(t, xyz, 1, QEL_LIMIT_FROM_BELOW));
            EXPECT_NEAR(xyz[0], t, 1e-12);
            EXPECT_NEAR(xyz[1], t * t, 1e-12);
            EXPECT_EQ(xyz[2], 0);
            EXPECT_NEAR(xyz[3], 1, 1e-12);
            EXPECT_NEAR(xyz[4], 2 * t, 1e-12);
            EXPECT_NEAR(xyz[5], 0, 1e-12);
            // Switches evaluation from the foot on the surface (z = 0) to the base curve's own
            // point (z = 1). The setting stays with the curve, so it must be switched back before
            // the checks that follow and the next t.
            c->setCurvePositionUsage(true);
            ASSERT_TRUE(c->evaluate3d(t, xyz, 1, QEL_LIMIT_FROM_BELOW));
            EXPECT_NEAR(xyz[2], 1, 1e-12);
            EXPECT_NEAR(xyz[4], 2 * t, 1e-12);
            c->setCurvePositionUsage(false);
            // The record evaluator and the point query agree with the core evaluator.
            QEL_Curve3dPoint record;
            ASSERT_TRUE(c->evalCurvePointAt(t, record, 2));
            EXPECT_NEAR(record.Position().y, t * t, 1e-12);
            EXPECT_NEAR(record.Derivative(2).y, 2, 1e-10);
            EXPECT_NEAR(c->getPointAt(t).x, t, 1e-12);
        }
        // Depth 4 evaluates: the parabola's higher derivatives vanish.
        double deep[15];
        // Orders 0 to 4 fill five triples, 15 numbers. Indices 9 to 14 are the third and fourth
        // derivatives, which are zero for a quadratic.
        ASSERT_TRUE(c->evaluate3d(0.25, deep, 4, QEL_LIMIT_FROM_BELOW));
        for (int k = 9; k < 15; ++k)
            EXPECT_NEAR(deep[k], 0, 1e-9);
    }
}

TEST_F(CurveOverSurface, GrazingParallelProjectionGivesHugeHeights)
{
    // The plane has to be this large: going from z = 1 down to z = 0 along (1, 0, 0.0001) shifts x
    // by 10000, so the foot for t = 0.5 lies near x = -9999.5.
    const QEL_CurveOverSurface3d_ptr c =
        over(parabola(), QEL_Surface3d_ptr(surface_curve_test::plane(-1e5, 1e5)), QEL_UNSET, QEL_3dVector(1, 0, 0.0001));
    ASSERT_TRUE(c->isValid());
    double xyz[6];
    ASSERT_TRUE(c->evaluate3d(0.5, xyz, 1, QEL_LIMIT_FROM_BELOW));
    EXPECT_GT(std::fabs(xyz[3]) + std::fabs(xyz[4]) + std::fabs(xyz[5]), 1e60);
}

TEST_F(CurveOverSurface, CircleAroundCylinderUsesTheOffsetMetric)
{
    // This setting lives outside the test body and has to match the surface built below before the
    // projection runs.
    kind() = Kind::Cylinder;
    const double R = 2.0, h = 0.5;
    auto* cylinder = new qel_test::TestSurface(qel_test::Cylinder{R});
    // Eight units of angle is more than a full turn, so some points have two u values: the one at
    // t = 2.5 also lies at u = 2.5 - 2 pi, about -3.78. Expecting u = t demands the branch that
    // continues from the start.
    cylinder->domain[0] = QEL_Interval(-4, 4);
    cylinder->domain[1] = QEL_Interval(-1, 1);
    QEL_Surface3d_ptr surface;
    surface.Create(cylinder);
    auto* circle = new QEL_TestCurve3d;
    circle->setCircle(R + h, 1.0);
    circle->domain = QEL_Interval(0.5, 2.5);
    QEL_Curve3d_ptr base;
    base.Create(circle);
    const QEL_CurveOverSurface3d_ptr c = over(base, surface, 1.0);
    ASSERT_TRUE(c->isValid());
    for (double t : {0.5, 0.8, 1.7, 2.5}) {
        double uv[6];
        ASSERT_TRUE(c->evaluate2d(t, uv, 2));
        EXPECT_NEAR(uv[0], t, 1e-9);
        EXPECT_NEAR(uv[1], 0, 1e-12);
        // The base curve moves at speed R + h = 2.5. Dividing by the surface radius alone would
        // give u' = 2.5 / 2 = 1.25; the height above the surface must be counted in, giving 2.5 /
        // 2.5 = 1.
        EXPECT_NEAR(uv[2], 1, 1e-9);
        EXPECT_NEAR(uv[3], 0, 1e-9);
        EXPECT_NEAR(uv[4], 0, 1e-9);
        double xyz[6];
        ASSERT_TRUE(c->evaluate3d(t, xyz, 1, QEL_LIMIT_FROM_BELOW));
        // The foot runs on the cylinder itself, so its speed is R = 2, not the base curve's 2.5.
        EXPECT_NEAR(xyz[3], -R * std::sin(t), 1e-9);
        EXPECT_NEAR(xyz[4], R * std::cos(t), 1e-9);
    }
}

// The base line runs from a to b on [0, 1]; start and end are the domain expected after cutting.
// The boundary flags mark ends produced by a cut, including one made by the distance limit inside
// the patch. When valid is false, the fields after it are not read.
struct CutCase {
    QEL_3dPoint a, b;
    double maxDistance;
    bool valid;
    double start, end;
    bool startOnBoundary, endOnBoundary;
};

TEST_F(CurveOverSurface, BaseCurveIsCutWhereItLeavesThePatchOrTheBand)
{
    const QEL_Surface3d_ptr unit(surface_curve_test::plane(0, 1));
    const CutCase cases[] = {
        // Overhanging both borders: cut at the borders' normal lines.
        {QEL_3dPoint(-0.5, 0.5, 0.3), QEL_3dPoint(1.5, 0.5, 0.3), 0.5, true, 0.25, 0.75, true, true},
        // Too far everywhere.
        {QEL_3dPoint(-0.5, 0.5, 0.3), QEL_3dPoint(1.5, 0.5, 0.3), 0.1, false, 0, 0, false, false},
        // Rising out of the band: the distance 0.8 t reaches 0.4 at t = 0.5.
        {QEL_3dPoint(0.1, 0.5, 0), QEL_3dPoint(0.9, 0.5, 0.8), 0.4, true, 0, 0.5, false, true},
        // Wholly over the patch: nothing cut.
        {QEL_3dPoint(0.1, 0.2, 0.1), QEL_3dPoint(0.9, 0.7, 0.1), 0.5, true, 0, 1, false, false},
    };
    for (CutCase const& k : cases) {
        const QEL_Curve3d_ptr base = line3(k.a, k.b);
        const QEL_CurveOverSurface3d_ptr c = over(base, unit, k.maxDistance);
        ASSERT_EQ(c->isValid(), k.valid) << k.maxDistance;
        if (!k.valid)
            continue;
        const QEL_Interval d = c->getDomain();
        // In the first case x = -0.5 + 2 t, so the borders x = 0 and x = 1 give t = 0.25 and t =
        // 0.75.
        EXPECT_NEAR(d.getMin(), k.start, 1e-6);
        EXPECT_NEAR(d.getMax(), k.end, 1e-6);
        EXPECT_EQ(c->startsOnBoundary(), k.startOnBoundary);
        EXPECT_EQ(c->endsOnBoundary(), k.endOnBoundary);
        // The end samples are the domain ends; the parameters ascend.
        QEL_ListOfDouble const& t = c->getSampleParameters();
        // Compared exactly, because the sample list and the domain must agree on their ends
        // without a rounding gap. The strict ascent below also rules out duplicate parameters.
        EXPECT_EQ(t.Start(), d.getMin());
        EXPECT_EQ(t.End(), d.getMax());
        for (std::size_t i = 1; i < t.size(); ++i)
            EXPECT_LT(t[i - 1], t[i]);
        // The cut base curve is a clone; the caller's stays whole.
        EXPECT_EQ(base->getDomain(), QEL_Interval(0, 1));
        if (k.startOnBoundary) {
            EXPECT_NEAR(c->getSampleSurfaceParameters().Start().x, 0, 1e-6);
        }
        // Picks out the case cut by the border. The line leaving the distance band also ends on a
        // boundary, but at u = 0.1 + 0.8 * 0.5 = 0.5, well inside the patch. The exact comparison
        // holds because k.end is the literal from the table.
        if (k.endOnBoundary && k.end == 0.75) {
            EXPECT_NEAR(c->getSampleSurfaceParameters().End().x, 1, 1e-6);
        }
    }
}

TEST_F(CurveOverSurface, InvalidCurvesAnswerTheFixedValues)
{
    const QEL_CurveOverSurface3d empty;
    EXPECT_FALSE(empty.isValid());
    // A failed point query yields the origin, which is also a possible real result, while a failed
    // parameter query yields Unset. Callers have to ask isValid to tell the difference.
    EXPECT_EQ(empty.getPointAt(0.5), QEL_3dPoint(0, 0, 0));
    EXPECT_EQ(empty.getSurfaceParameterAt(0.5), QEL_2dPoint::Unset);
    EXPECT_EQ(empty.getSeamContinuity(1e-8), -1);
    EXPECT_EQ(empty.getParameterSnapTolerance(), 0.0);
    EXPECT_EQ(empty.getContinuityAt(0.5), 2147483646);
    EXPECT_FALSE(empty.getDomain().isValid());
    QEL_BoundingBox2d b2;
    QEL_BoundingBox3d b3;
    EXPECT_FALSE(empty.getBoundingBox(b2));
    EXPECT_FALSE(empty.getBoundingBox(b3));
    // Filled with a marker value so that a failing evaluation can be seen to leave the buffer's
    // first entry as it was.
    double out[6] = {7, 7, 7, 7, 7, 7};
    EXPECT_FALSE(empty.evaluate3d(0.5, out, 1, QEL_LIMIT_FROM_BELOW));
    EXPECT_EQ(out[0], 7);
    // Unlike the raw buffer, the record is changed on failure: it starts out holding a point, and
    // its derivative depth must drop to -1.
    QEL_Curve3dPoint record(QEL_3dPoint(1, 2, 3));
    EXPECT_FALSE(empty.evalCurvePointAt(0.5, record, 1));
    EXPECT_EQ(record.getDerivativeDepth(), -1);

    // Null inputs give invalid curves; with the distance utilities' own searches the parabola
    // projects straight down onto the plane.
    EXPECT_FALSE(over(QEL_Curve3d_ptr(), QEL_Surface3d_ptr(plane(0, 1)), 1)->isValid());
    EXPECT_FALSE(over(parabola(), QEL_Surface3d_ptr(), 1)->isValid());
    uninstall();
    const QEL_CurveOverSurface3d_ptr projected = over(parabola(), QEL_Surface3d_ptr(plane(-2, 2)), 2);
    ASSERT_TRUE(projected->isValid());
    for (double t : {-1.0, -0.3, 0.0, 0.6, 1.0}) {
        // The quadratic Bezier curve over (-1, 1, 1), (0, -1, 1), (1, 1, 1) on [-1, 1] is (t, t^2, 1).
        EXPECT_LT(projected->getPointAt(t).Dist(QEL_3dPoint(t, t * t, 0)), 1e-6) << t;
    }
}

TEST_F(CurveOverSurface, AppendNeedsTheParameterPlaneEndsToMeet)
{
    const QEL_Surface3d_ptr unit(surface_curve_test::plane(0, 1));
    // The ends lie 1e-4 apart in u (0.5 against 0.5001), between the two tolerances, so the first
    // pass must refuse and the second must join. Both curves are built anew in each pass because a
    // successful append changes a.
    for (double tol : {1e-5, 1e-3}) {
        const QEL_CurveOverSurface3d_ptr a = over(line3(QEL_3dPoint(0.2, 0.5, 0.1), QEL_3dPoint(0.5, 0.5, 0.1)), unit, 0.5);
        const QEL_CurveOverSurface3d_ptr b =
            over(line3(QEL_3dPoint(0.5001, 0.5, 0.1), QEL_3dPoint(0.8, 0.5, 0.1), QEL_Interval(1, 2)), unit, 0.5);
        ASSERT_TRUE(a->isValid() && b->isValid());
        const QEL_Interval before = a->getDomain();
        const bool joined = a->append(b, false, tol);
        EXPECT_EQ(joined, tol > 1e-4);
        if (!joined) {
            // A refused append must leave the receiving curve as it was.
            EXPECT_EQ(a->getDomain(), before);
            continue;
        }
        ASSERT_TRUE(a->isValid());
        EXPECT_NEAR(a->getSampleSurfaceParameters().Start().x, 0.2, 1e-9);
        EXPECT_NEAR(a->getSampleSurfaceParameters().End().x, 0.8, 1e-9);
    }
    // Over different surfaces nothing is joined.
    const QEL_CurveOverSurface3d_ptr a = over(line3(QEL_3dPoint(0.2, 0.5, 0.1), QEL_3dPoint(0.5, 0.5, 0.1)), unit, 0.5);
    // These ends meet exactly at x = 0.5, which leaves the separate surface objects as the reason
    // to refuse.
    const QEL_CurveOverSurface3d_ptr b = over(line3(QEL_3dPoint(0.5, 0.5, 0.1), QEL_3dPoint(0.8, 0.5, 0.1)),
                                              QEL_Surface3d_ptr(surface_curve_test::plane(0, 2)), 0.5);
    EXPECT_FALSE(a->append(b, false, 1e-3));
}

TEST_F(CurveOverSurface, CompositeMergesNeighboursOverTheSameSurface)
{
    const QEL_Surface3d_ptr unit(surface_curve_test::plane(0, 1));
    const QEL_CurveOverSurface3d_ptr a = over(line3(QEL_3dPoint(0.2, 0.5, 0.1), QEL_3dPoint(0.5, 0.5, 0.1)), unit, 0.5);
    const QEL_CurveOverSurface3d_ptr b =
        over(line3(QEL_3dPoint(0.5, 0.5, 0.1), QEL_3dPoint(0.8, 0.5, 0.1), QEL_Interval(1, 2)), unit, 0.5);
    QEL_CompositeCurve3d chain;
    ASSERT_TRUE(chain.append(QEL_Curve3d_ptr(a), false, false, 1e-6));
    ASSERT_TRUE(chain.append(QEL_Curve3d_ptr(b), true, false, 1e-6));
    // The second append is absorbed into the existing segment. That takes the same surface object,
    // ends meeting at x = 0.5 and, here, domains that follow on from [0, 1] to [1, 2].
    EXPECT_EQ(chain.getSegmentCount(), 1u);
    EXPECT_NEAR(chain.getPointAt(chain.getDomain().getMax()).x, 0.8, 1e-9);
}

TEST_F(CurveOverSurface, EditsKeepTheSamplesOnTheBaseCurve)
{
    const QEL_Surface3d_ptr unit(surface_curve_test::plane(0, 1));
    const QEL_CurveOverSurface3d_ptr c = over(line3(QEL_3dPoint(0.1, 0.2, 0.1), QEL_3dPoint(0.9, 0.6, 0.1)), unit, 0.5);
    ASSERT_TRUE(c->isValid());
    // Copies rather than references, since the edits below rewrite the curve's own lists.
    const ListOfQEL_2dPoint uv = c->getSampleSurfaceParameters();
    const QEL_ListOfDouble t = c->getSampleParameters();
    // Reverting twice restores the samples.
    ASSERT_TRUE(c->revert());
    EXPECT_NEAR(c->getSurfaceParameterAt(c->getDomain().getMin()).x, 0.9, 1e-12);
    ASSERT_TRUE(c->revert());
    // Exact equality: reverting may reorder and negate, but must not let rounding creep into the
    // samples.
    EXPECT_EQ(c->getSampleSurfaceParameters(), uv);
    EXPECT_EQ(c->getSampleParameters(), t);
    // Trimming to the inner half interpolates the end samples.
    ASSERT_TRUE(c->trim(QEL_Interval(0.25, 0.75)));
    EXPECT_EQ(c->getSampleParameters().Start(), 0.25);
    EXPECT_EQ(c->getSampleParameters().End(), 0.75);
    // Before the trim u = 0.1 + 0.8 t, so t = 0.25 gives 0.3. Likewise y = 0.2 + 0.4 t gives 0.4
    // at t = 0.5.
    EXPECT_NEAR(c->getSampleSurfaceParameters().Start().x, 0.3, 1e-12);
    // Ends made by trimming do not count as boundary ends.
    EXPECT_FALSE(c->startsOnBoundary() || c->endsOnBoundary());
    EXPECT_NEAR(c->getPointAt(0.5).y, 0.4, 1e-12);
    // A new domain maps the samples along.
    ASSERT_TRUE(c->setDomain(QEL_Interval(10, 20)));
    EXPECT_EQ(c->getSampleParameters().Start(), 10);
    // The domain [0.25, 0.75] is stretched onto [10, 20], so 15 corresponds to the old 0.5, where
    // x = 0.5.
    EXPECT_NEAR(c->getPointAt(15).x, 0.5, 1e-12);
    // A translation moves the feet and keeps the surface parameters.
    const ListOfQEL_2dPoint kept = c->getSampleSurfaceParameters();
    ASSERT_TRUE(c->transform(QEL_Transformation3d(QEL_3dVector(0, 0, 1))));
    EXPECT_EQ(c->getSampleSurfaceParameters(), kept);
    EXPECT_NEAR(c->getSampleFootPoints().Start().z, 1, 1e-12);
    // A refused edit changes nothing.
    const QEL_ListOfDouble before = c->getSampleParameters();
    // [30, 40] has no overlap with the current domain [10, 20].
    EXPECT_FALSE(c->trim(QEL_Interval(30, 40)));
    EXPECT_EQ(c->getSampleParameters(), before);
}

TEST_F(CurveOverSurface, CloneSmartSharesTheSurface)
{
    const QEL_Surface3d_ptr unit(surface_curve_test::plane(0, 1));
    const QEL_CurveOverSurface3d_ptr c = over(line3(QEL_3dPoint(0.1, 0.2, 0.1), QEL_3dPoint(0.9, 0.6, 0.1)), unit, 0.5);
    const QEL_CurveOverSurface3d_ptr smart(c->cloneSmart());
    const QEL_CurveOverSurface3d_ptr deep(c->clone());
    ASSERT_TRUE(smart->isValid() && deep->isValid());
    // A smart clone keeps the surface object but gets its own base curve; a full clone copies the
    // surface as well.
    EXPECT_TRUE(smart->getSurface() == c->getSurface());
    EXPECT_FALSE(deep->getSurface() == c->getSurface());
    EXPECT_FALSE(smart->getBaseCurve() == c->getBaseCurve());
    ASSERT_TRUE(smart->transform(QEL_Transformation3d(QEL_3dVector(0, 0, 2))));
    // Moving the smart clone also moves the surface seen through c, while c keeps its own base
    // curve where it was. Sharing therefore means a transform on one curve reaches the other.
    EXPECT_NEAR(c->getSurface()->getPointAt(0.5, 0.5).z, 2, 1e-12);
}

TEST_F(CurveOverSurface, FlowOfAnIsoLine)
{
    const QEL_Surface3d_ptr unit(surface_curve_test::plane(0, 1));
    const QEL_CurveOverSurface3d_ptr c = over(line3(QEL_3dPoint(0.9, 0.5, 0.1), QEL_3dPoint(0.1, 0.5, 0.1)), unit, 0.5);
    ASSERT_TRUE(c->isValid());
    // y stays at 0.5, so the curve follows the u direction, and x falls from 0.9 to 0.1, so it
    // runs against it.
    EXPECT_EQ(c->getMatchParamDirection(), QEL_PARAM_U);
    EXPECT_TRUE(c->getParamDirectionReverse());
}

TEST_F(CurveOverSurface, EnlargedBaseCurveGrowsUpToTheBorder)
{
    const QEL_Surface3d_ptr unit(surface_curve_test::plane(0, 1));
    // One entry for each end of the base curve, start first: here the start is fixed and the end
    // may grow.
    const bool enlarge[2] = {false, true};
    // u = 0.2 + 0.3 t: the border u = 1 lies at t = 8/3.
    QEL_CurveOverSurface3d c(line3(QEL_3dPoint(0.2, 0.5, 0.1), QEL_3dPoint(0.5, 0.5, 0.1)), unit, false,
                             QEL_3dVector::Unset, nullptr, enlarge, QEL_UNSET, 0.5, false);
    ASSERT_TRUE(c.isValid());
    EXPECT_NEAR(c.getDomain().getMin(), 0, 1e-12);
    EXPECT_NEAR(c.getDomain().getMax(), 8.0 / 3.0, 1e-6);
    EXPECT_TRUE(c.endsOnBoundary());
    EXPECT_FALSE(c.startsOnBoundary());
    EXPECT_NEAR(c.getPointAt(c.getDomain().getMax()).x, 1, 1e-6);
    // A bound on the growth: 0.3 in space is one unit of parameter.
    QEL_CurveOverSurface3d bounded(line3(QEL_3dPoint(0.2, 0.5, 0.1), QEL_3dPoint(0.5, 0.5, 0.1)), unit, false,
                                   QEL_3dVector::Unset, nullptr, enlarge, 0.3, 0.5, false);
    ASSERT_TRUE(bounded.isValid());
    // The growth limit stops the curve before the border: the end moves from t = 1 to t = 2, where
    // u = 0.2 + 0.3 * 2 = 0.8, short of 1.
    EXPECT_NEAR(bounded.getDomain().getMax(), 2, 1e-9);
}

TEST_F(CurveOverSurface, ExtensionPermissionExtendsTheSurface)
{
    const QEL_Surface3d_ptr unit(surface_curve_test::plane(0, 1));
    QEL_CurveOverSurface3d c(line3(QEL_3dPoint(-0.5, 0.5, 0.1), QEL_3dPoint(1.5, 0.5, 0.1)), unit, true,
                             QEL_3dVector::Unset, nullptr, nullptr, QEL_UNSET, 0.6, false);
    ASSERT_TRUE(c.isValid());
    // The same overhang in x is cut to [0.25, 0.75] when extension is not permitted; with
    // permission the whole base curve is kept.
    EXPECT_EQ(c.getDomain(), QEL_Interval(0, 1));
    EXPECT_FALSE(c.getSurface() == unit);
    const QEL_Interval u = c.getSurface()->getDomain(QEL_PARAM_U);
    // The extended surface must reach the line's ends but may go beyond them, so these are
    // one-sided bounds.
    EXPECT_LE(u.getMin(), -0.5 + 1e-12);
    EXPECT_GE(u.getMax(), 1.5 - 1e-12);
    EXPECT_NEAR(c.getPointAt(0.0).x, -0.5, 1e-9);
    EXPECT_NEAR(c.getPointAt(1.0).x, 1.5, 1e-9);
    // The caller's surface is untouched.
    EXPECT_EQ(unit->getDomain(QEL_PARAM_U), QEL_Interval(0, 1));
}

// Extensions on the library's own projections (no stand-ins): the line over the NURBS plane
// [0, 1]^2 at height z = h0 + dh t, projected normally within 0.5.
TEST(CurveOverSurfaceExtend, AnExtensionThatDoesNotPrepareChangesNothing)
{
    const QEL_Surface3d_ptr unit(surface_curve_test::plane(0, 1));
    struct Case {
        double h0, dh;
        QEL_Interval range;
        bool prepares;
    } const cases[] = {
        // Flat at 0.1: the extended start projects onto the plane's extension.
        {0.1, 0.0, QEL_Interval(-0.5, 1), true},
        // Rising by 0.1 per unit: no sample of [-1000, 1000] lies within 0.5 of the plane.
        {0.0, 0.1, QEL_Interval(-1000, 1000), false},
    };
    for (Case const& k : cases) {
        // Built anew for each case, because a successful extension changes this very object.
        const QEL_Curve3d_ptr base = line3(QEL_3dPoint(0, 0.5, k.h0), QEL_3dPoint(1, 0.5, k.h0 + k.dh));
        QEL_CurveOverSurface3d c(base, unit, false, QEL_3dVector::Unset, nullptr, nullptr, QEL_UNSET, 0.5, false);
        ASSERT_TRUE(c.isValid());
        ASSERT_EQ(c.getDomain(), QEL_Interval(0, 1));
        // In the second case the height is 0.1 t, within 0.5 of the plane just for t from -5 to 5.
        // That is a window of 10 in a range of 2000, and the ends lie at heights of -100 and 100.
        EXPECT_EQ(c.extend(k.range), k.prepares);
        // The base curve stays the shared one, extended exactly when the extension prepared.
        EXPECT_EQ(c.getBaseCurve().DataPtr(), base.DataPtr());
        // After a refusal, both the base curve and the projected curve must still have the domain
        // [0, 1].
        const QEL_Interval domain = k.prepares ? k.range : QEL_Interval(0, 1);
        EXPECT_EQ(base->getDomain(), domain);
        ASSERT_TRUE(c.isValid());
        EXPECT_EQ(c.getDomain(), domain);
        // The line has x = t and its height does not affect the foot, so (t, 0.5, 0) holds in both
        // cases. At t = -0.5 the foot lies outside the original patch, which shows that the
        // surface was extended along with the curve.
        for (double t : {domain.getMin(), 0.25, domain.getMax()}) {
            const QEL_3dPoint p = c.getPointAt(t);
            EXPECT_LT(p.Dist(QEL_3dPoint(t, 0.5, 0.0)), 1e-9) << t;
        }
    }
}

} // namespace
