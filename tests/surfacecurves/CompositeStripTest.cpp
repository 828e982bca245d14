/*
 * Tests chains of strips, curves that carry surface or direction data across them. The helpers
 * build strips on three planes, plain curve strips and cylinder strips, and join them into a chain
 * with a gap tolerance. The tests then follow the orientation flag of each segment through
 * evaluation, reversal, trimming, seam shifts and copies, and check how strips without cross
 * derivatives are converted or joined. Operations edit a chain in place, so comparisons need a
 * fresh chain, a clone or values taken beforehand.
 */
#include "qel/surfacecurves/CompositeStrip.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/surfacecurves/CurveSetStrip.h"
#include "qel/surfacecurves/CylinderStrip.h"
#include "qel/surfacecurves/SurfaceCurveStrip.h"
#include "surfacecurves/SurfaceCurveFixtures.h"
#include "support/TestCurves.h"

namespace {

using namespace surface_curve_test;
using qel_test::adopt;

// A plane through the corners P00, P10, P11, P01 over [0, 3]^2.
QEL_NurbsSurface3d_ptr quad(QEL_3dPoint p00, QEL_3dPoint p10, QEL_3dPoint p11, QEL_3dPoint p01)
{
    // Both domains match the side length 3 of the planes below, so parameters read directly as
    // coordinates.
    return adopt<QEL_NurbsSurface3d_ptr>(new QEL_NurbsSurface3d(p00, p10, p11, p01, QEL_Interval(0, 3), QEL_Interval(0, 3)));
}

// z = 0 with (x, y) = (u, v): normal +z; the same plane with u and v exchanged: normal -z; the
// plane y = 0 with (x, z) = (u, v).
QEL_NurbsSurface3d_ptr up() { return quad({0, 0, 0}, {3, 0, 0}, {3, 3, 0}, {0, 3, 0}); }
QEL_NurbsSurface3d_ptr down() { return quad({0, 0, 0}, {0, 3, 0}, {3, 3, 0}, {3, 0, 0}); }
QEL_NurbsSurface3d_ptr wall() { return quad({0, 0, 0}, {3, 0, 0}, {3, 0, 3}, {0, 0, 3}); }

// The end points a and b are surface parameters, not points in space. On down(), {0, 1} to {0, 2}
// therefore runs from x = 1 to x = 2 along y = 0.
QEL_Strip_ptr stripOn(QEL_Surface3d_ptr const& s, QEL_2dPoint a, QEL_2dPoint b, QEL_Interval d = {0, 1})
{
    return adopt<QEL_Strip_ptr>(new QEL_SurfaceCurveStrip(QEL_SurfaceCurve_ptr(on(segment2(a, b, d), s))));
}

QEL_Curve3d_ptr line(QEL_3dPoint a, QEL_3dPoint b, QEL_Interval d = {0, 1})
{
    return adopt<QEL_Curve3d_ptr>(new QEL_NurbsCurve3d(a, b, d));
}

QEL_Strip_ptr curveSet(QEL_Curve3d_ptr const& c) { return adopt<QEL_Strip_ptr>(new QEL_CurveSetStrip(c)); }

// Joins the pieces in order. The chain places each domain after the previous one, so two pieces
// over [0, 1] give a chain over [0, 2]. A piece that does not fit is not reported here; the tests
// check the segment count instead.
QEL_CompositeStrip_ptr chainOf(std::vector<QEL_Strip_ptr> const& pieces, double gap = 1e-9)
{
    ListOfQEL_Strip_ptr list;
    for (auto const& p : pieces)
        list.Append(p);
    return adopt<QEL_CompositeStrip_ptr>(new QEL_CompositeStrip(list, false, gap));
}

std::vector<bool> flagsOf(QEL_CompositeStrip_ptr const& c)
{
    std::vector<bool> f;
    for (std::size_t i = 0; i < c->getSegmentCount(); ++i)
        f.push_back(c->getOrientationFlag(i));
    return f;
}

// Along x on z = 0, then on the same plane with the opposite normal.
QEL_CompositeStrip_ptr turnedChain()
{
    // The first piece ends at (1, 0, 0), where the second begins. Both move along +x and differ
    // just in the side their normals point to.
    return chainOf({stripOn(up(), {0, 0}, {1, 0}), stripOn(down(), {0, 1}, {0, 2})});
}

TEST(CompositeStrip, ASegmentOrientedAgainstTheChainIsFlaggedAndTurned)
{
    const QEL_CompositeStrip_ptr c = turnedChain();
    ASSERT_TRUE(c->isValid());
    ASSERT_EQ(c->getSegmentCount(), 2u);
    EXPECT_EQ(flagsOf(c), (std::vector<bool>{false, true}));
    // Both segments lie in one plane, so the join costs no cross derivatives once the second
    // segment is turned.
    EXPECT_EQ(c->getMaxCrossDerivativeDepth(), 4);
    EXPECT_EQ(c->getDomain(), QEL_Interval(0, 2));

    // The segment taken out of the chain still gives its own, unturned answers. It also has its
    // place in the chain's domain, [1, 2], so both can be evaluated at 1.5.
    QEL_Strip_ptr const second = c->getSegment(1);
    QEL_Surface3dPoint own, turned;
    ASSERT_TRUE(second->evalSurfacePointAt(1.5, own, 1, QEL_LIMIT_FROM_BELOW));
    ASSERT_TRUE(c->evalSurfacePointAt(1.5, turned, 1, QEL_LIMIT_FROM_BELOW));
    // Turning the surface point exchanges the two partial derivatives, which reverses their cross
    // product.
    expectNear(turned.Derivative(1, 0), own.Derivative(0, 1), 1e-14);
    expectNear(turned.Derivative(0, 1), own.Derivative(1, 0), 1e-14);
    ASSERT_TRUE(second->evalBaseSurfacePointAt(1.5, own, 1, QEL_LIMIT_FROM_BELOW));
    ASSERT_TRUE(c->evalBaseSurfacePointAt(1.5, turned, 1, QEL_LIMIT_FROM_BELOW));
    // The base surface point is turned differently: its first partial changes sign and the second
    // stays. That reverses the normal as well.
    expectNear(turned.Derivative(1, 0), own.Derivative(1, 0) * -1.0, 1e-14);
    expectNear(turned.Derivative(0, 1), own.Derivative(0, 1), 1e-14);
    // The chain's germ keeps one side up on both segments.
    expectNear(c->getBaseNormalAt(0.5), c->getBaseNormalAt(1.5), 1e-14);
    // The absolute value leaves open which side of the plane the chain chooses; the check before
    // it demands that both segments agree.
    EXPECT_NEAR(std::fabs(c->getBaseNormalAt(0.5)[2]), 1.0, 1e-14);

    // Outside: the origin as the point, the unset point from the evaluators.
    EXPECT_EQ(c->getPointAt(5), QEL_3dPoint(0, 0, 0));
    QEL_3dPoint q;
    EXPECT_FALSE(c->evalPointAt(5, q));
    EXPECT_EQ(q, QEL_3dPoint::Unset);
    QEL_Surface3dPoint p;
    EXPECT_FALSE(c->evalSurfacePointAt(5, p, 1, QEL_LIMIT_FROM_BELOW));
    // At 1.5 the second segment is at v = 1.5, which down() maps to x = 1.5.
    EXPECT_NEAR(c->getPointAt(1.5).Dist(QEL_3dPoint(1.5, 0, 0)), 0.0, 1e-14);
}

TEST(CompositeStrip, GermsFoldingAboutTheCurveLeaveNoCrossDerivatives)
{
    // The planes z = 0 and y = 0 meet along the x axis. The curves therefore join without a gap at
    // (1, 0, 0) while the surfaces stand at a right angle.
    const QEL_CompositeStrip_ptr c = chainOf({stripOn(up(), {0, 0}, {1, 0}), stripOn(wall(), {1, 0}, {2, 0})});
    ASSERT_EQ(c->getSegmentCount(), 2u);
    EXPECT_EQ(c->getMaxCrossDerivativeDepth(), 0);
    EXPECT_EQ(c->getCrossDerivativeDepth(), 0);
    // A join farther than the tolerance is refused.
    EXPECT_FALSE(c->append(stripOn(up(), {2.5, 0}, {3, 0}), false, false, 0.1));
    EXPECT_EQ(c->getSegmentCount(), 2u);
}

TEST(CompositeStrip, EditsKeepTheFlagsWithTheirSegments)
{
    const QEL_CompositeStrip_ptr r = turnedChain();
    QEL_Strip_ptr const second = r->getSegment(1);
    ASSERT_TRUE(r->revert());
    // Reverting negates parameters as well as direction, so [0, 2] becomes [-2, 0].
    expectNear(QEL_3dVector(r->getDomain()[0], r->getDomain()[1], 0), QEL_3dVector(-2, 0, 0), 0.0);
    EXPECT_EQ(r->getSegment(0).DataPtr(), second.DataPtr());
    // Reversed, then negated: the former second segment leads, against its own germ.
    EXPECT_EQ(flagsOf(r), (std::vector<bool>{false, true}));
    expectNear(r->getBaseNormalAt(-0.5), r->getBaseNormalAt(-1.5), 1e-14);
    // Old parameter t is found at -t, so -0.5 gives the point formerly at 0.5.
    EXPECT_NEAR(r->getPointAt(-0.5).Dist(QEL_3dPoint(0.5, 0, 0)), 0.0, 1e-14);

    const QEL_CompositeStrip_ptr t = turnedChain();
    // The interval lies wholly in the second segment, [1, 2]. The first is dropped, and the
    // survivor keeps its flag although it now leads the chain.
    ASSERT_TRUE(t->trim(QEL_Interval(1.25, 2)));
    ASSERT_EQ(t->getSegmentCount(), 1u);
    EXPECT_EQ(flagsOf(t), (std::vector<bool>{true}));
    EXPECT_EQ(t->getDomain(), QEL_Interval(1.25, 2));

    const QEL_CompositeStrip_ptr d = turnedChain();
    // Halving the domain moves the junction from 1 to 0.5 along with the ends.
    ASSERT_TRUE(d->setDomain(QEL_Interval(0, 1)));
    EXPECT_EQ(d->getSegment(1)->getDomain(), QEL_Interval(0.5, 1));
    EXPECT_FALSE(d->setDomain(QEL_Interval()));
    EXPECT_EQ(d->getDomain(), QEL_Interval(0, 1));

    // Copies clone the segments and keep the flags.
    const QEL_CompositeStrip_ptr copy(d->clone());
    ASSERT_TRUE(copy.IsValid());
    // Different objects, so later edits of the copy's segments do not reach the original.
    EXPECT_NE(copy->getSegment(0).DataPtr(), d->getSegment(0).DataPtr());
    EXPECT_EQ(flagsOf(copy), flagsOf(d));
}

TEST(CompositeStrip, ASeamShiftRotatesSegmentsWithTheirFlags)
{
    // A closed square on z = 0 (speed 1 throughout), its third side on the plane turned over.
    const QEL_CompositeStrip_ptr c = chainOf({stripOn(up(), {0, 0}, {1, 0}), stripOn(up(), {1, 0}, {1, 1}),
                                              stripOn(down(), {1, 1}, {1, 0}), stripOn(up(), {0, 1}, {0, 0})});
    ASSERT_EQ(c->getSegmentCount(), 4u);
    // On down() the third side runs from parameters (1, 1) to (1, 0), that is from (1, 1, 0) to
    // (0, 1, 0), and so closes the gap between its neighbours.
    EXPECT_EQ(flagsOf(c), (std::vector<bool>{false, false, true, false}));
    ASSERT_TRUE(c->isClosed(1e-9));
    // The seam moves to the junction at 2. The two leading segments go to the back with their
    // flags, so {false, false, true, false} becomes {true, false, false, false}; no flag is
    // negated.
    ASSERT_TRUE(c->shiftSeam(2, false, 0.01, 1e-6));
    EXPECT_EQ(c->getDomain(), QEL_Interval(2, 6));
    EXPECT_EQ(flagsOf(c), (std::vector<bool>{true, false, false, false}));
    // Parameters before the new seam move up by the period 4, so 4.5 is the former 0.5.
    EXPECT_NEAR(c->getPointAt(4.5).Dist(QEL_3dPoint(0.5, 0, 0)), 0.0, 1e-14);
    // 2.5 lies on the turned plane and 4.5 on the upright one; equal normals show that the flag
    // still acts after the rotation.
    expectNear(c->getBaseNormalAt(2.5), c->getBaseNormalAt(4.5), 1e-14);
}

TEST(CompositeStrip, CylinderStripsTakeTheEndRunsOfCurveSetStrips)
{
    const QEL_3dVector across(0, 1, 0.5);
    const QEL_Strip_ptr cylinder =
        adopt<QEL_Strip_ptr>(new QEL_CylinderStrip(line({1, 0, 0}, {2, 0, 0}), across));
    const QEL_CompositeStrip_ptr c =
        chainOf({curveSet(line({0, 0, 0}, {1, 0, 0})), cylinder, curveSet(line({2, 0, 0}, {3, 0, 0}))});
    ASSERT_EQ(c->getSegmentCount(), 3u);
    // The curve set strips at both ends bring no cross derivatives, which holds the whole chain at
    // depth 0.
    ASSERT_EQ(c->getMaxCrossDerivativeDepth(), 0);
    // Replaces both end segments by cylinder strips that take their direction from the cylinder
    // strip between them.
    ASSERT_TRUE(c->createCylinderStrips());
    EXPECT_EQ(c->getMaxCrossDerivativeDepth(), 4);
    for (std::size_t i : {0u, 2u}) {
        // The conversion yields a null pointer unless the segment has become a cylinder strip,
        // hence the check before its vector is read.
        const QEL_CylinderStrip_ptr end(c->getSegment(i));
        ASSERT_TRUE(end.IsValid()) << i;
        expectNear(end->getVector(), across, 1e-14);
    }
    EXPECT_EQ(c->getSegment(0)->getDomain(), QEL_Interval(0, 1));
    EXPECT_EQ(c->getSegment(2)->getDomain(), QEL_Interval(2, 3));
    // After the first call no curve set strip is left at either end, so a second call reports that
    // nothing was done.
    EXPECT_FALSE(c->createCylinderStrips());

    // Nothing to take the direction from, or a single segment.
    const QEL_CompositeStrip_ptr only = chainOf({curveSet(line({0, 0, 0}, {1, 0, 0})), curveSet(line({1, 0, 0}, {2, 0, 0}))});
    EXPECT_FALSE(only->createCylinderStrips());
    const QEL_CompositeStrip_ptr one = chainOf({curveSet(line({0, 0, 0}, {1, 0, 0}))});
    EXPECT_FALSE(one->createCylinderStrips());
}

TEST(CompositeStrip, MixedChainsComputeOrthogonalBases)
{
    const QEL_CompositeStrip_ptr iso = chainOf({stripOn(up(), {0, 0}, {1, 0}), stripOn(up(), {1, 0}, {2, 0})});
    iso->unifyBaseOrientation();
    for (std::size_t i = 0; i < 2; ++i)
        EXPECT_FALSE(QEL_SurfaceCurveStrip_ptr(iso->getSegment(i))->getForceOrthogonalBase());
    // Adding a strip without a surface makes the chain mixed. The next unifyBaseOrientation then
    // sets the forced orthogonal base on the surface strips, the first two segments; the third is
    // no surface curve strip.
    ASSERT_TRUE(iso->append(curveSet(line({2, 0, 0}, {3, 0, 0})), false, false, 1e-9));
    iso->unifyBaseOrientation();
    for (std::size_t i = 0; i < 2; ++i)
        EXPECT_TRUE(QEL_SurfaceCurveStrip_ptr(iso->getSegment(i))->getForceOrthogonalBase());
}

TEST(CompositeStrip, CurveSetStripsWithoutCrossDerivativesJoinIntoOne)
{
    const QEL_CompositeStrip_ptr c = chainOf(
        {curveSet(line({0, 0, 0}, {1, 0, 0})), curveSet(line({1, 0, 0}, {1, 2, 0})), curveSet(line({1, 2, 0}, {1, 2, 1}))});
    ASSERT_EQ(c->getSegmentCount(), 3u);
    // Taken before the edit, since the join changes c itself.
    const QEL_CompositeStrip_ptr before(c->clone());
    ASSERT_TRUE(c->removeArtificialDiscontinuities());
    ASSERT_EQ(c->getSegmentCount(), 1u);
    EXPECT_TRUE(c->getSegment(0)->IsAKindOf(QEL_CurveSetStrip::ClassName()));
    // The same path: corners and ends where they were.
    for (QEL_3dPoint p : {QEL_3dPoint(0, 0, 0), QEL_3dPoint(1, 0, 0), QEL_3dPoint(1, 2, 0), QEL_3dPoint(1, 2, 1)}) {
        // The sweep does not assume at which parameter a corner lands after the join. With a limit
        // of 1e-12, though, one of the 401 samples has to hit each corner.
        double best = 1e300;
        const QEL_Interval d = c->getDomain();
        for (int k = 0; k <= 400; ++k)
            best = std::min(best, c->getPointAt(d.getValueAtBarycentricCoordinate(k / 400.0)).Dist(p));
        EXPECT_LT(best, 1e-12);
    }
    EXPECT_NEAR(c->getPointAtEnd().Dist(before->getPointAtEnd()), 0.0, 1e-14);

    // A closed first curve takes no join: nothing changes.
    ListOfQEL_3dPoint corners;
    // The first and last control points coincide, so the clamped curve starts and ends at the
    // origin and is closed.
    for (QEL_3dPoint q : {QEL_3dPoint(0, 0, 0), QEL_3dPoint(1, 1, 0), QEL_3dPoint(-1, 1, 0), QEL_3dPoint(0, 0, 0)})
        corners.Append(q);
    QEL_NurbsCurve3d_ptr loopForm = adopt<QEL_NurbsCurve3d_ptr>(new QEL_NurbsCurve3d());
    ASSERT_TRUE(loopForm->createClampedUniformCurve(3, corners, QEL_Interval(0, 1)));
    const QEL_Curve3d_ptr loop(loopForm);
    const QEL_CompositeStrip_ptr refused = chainOf({curveSet(loop), curveSet(line({0, 0, 0}, {1, 0, 0})),
                                                    curveSet(line({1, 0, 0}, {2, 0, 0}))});
    ASSERT_EQ(refused->getSegmentCount(), 3u);
    EXPECT_FALSE(refused->removeArtificialDiscontinuities());
    EXPECT_EQ(refused->getSegmentCount(), 3u);
    EXPECT_EQ(refused->getDomain(), QEL_Interval(0, 3));
}

TEST(CompositeStrip, EmptyAndOutsideChangedChainsAnswerTheirRules)
{
    // A null strip gives a chain without segments, and each query below then has its own failure
    // answer.
    const QEL_CompositeStrip_ptr empty = adopt<QEL_CompositeStrip_ptr>(new QEL_CompositeStrip(QEL_Strip_ptr()));
    EXPECT_FALSE(empty->isValid());
    EXPECT_FALSE(empty->getDomain().isValid());
    EXPECT_EQ(empty->getSegmentIndexForParameter(0, QEL_LIMIT_FROM_BELOW), QEL_CompositeStrip::NO_INDEX);
    EXPECT_FALSE(empty->reduceSeamContinuity(0));
    EXPECT_FALSE(empty->revert());
    EXPECT_FALSE(empty->createCylinderStrips());
    // Returns nothing to check; the call just has to cope with an empty chain.
    empty->unifyBaseOrientation();

    // Domains changed from outside no longer meet: still valid, the domain from end to end.
    const QEL_CompositeStrip_ptr c = turnedChain();
    // Changes the segment behind the chain's back, leaving a hole from 1 to 1.5. A composite
    // surface curve turns invalid in that case, a composite strip does not.
    ASSERT_TRUE(c->getSegment(1)->setDomain(QEL_Interval(1.5, 2.5)));
    EXPECT_TRUE(c->isValid());
    EXPECT_EQ(c->getDomain(), QEL_Interval(0, 2.5));

    // From one strip: the strip base copied, the strip shared.
    const QEL_Strip_ptr s = stripOn(up(), {0, 0}, {1, 0});
    const QEL_CompositeStrip_ptr single = adopt<QEL_CompositeStrip_ptr>(new QEL_CompositeStrip(s));
    ASSERT_EQ(single->getSegmentCount(), 1u);
    // The same object, so changes made through the chain also reach the caller's strip.
    EXPECT_EQ(single->getSegment(0).DataPtr(), s.DataPtr());
    EXPECT_EQ(single->getMaxCrossDerivativeDepth(), s->getMaxCrossDerivativeDepth());
    // A chain: the same segments and flags.
    const QEL_CompositeStrip_ptr shared = adopt<QEL_CompositeStrip_ptr>(new QEL_CompositeStrip(QEL_Strip_ptr(turnedChain())));
    EXPECT_EQ(flagsOf(shared), (std::vector<bool>{false, true}));
}

} // namespace
