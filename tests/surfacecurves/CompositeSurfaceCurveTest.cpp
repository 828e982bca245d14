/*
 * Tests chains of curves that lie on one common surface. Helpers build straight runs in the
 * parameter plane, join them into a chain and compare segment domains. The tests cover the lookup
 * of the segment that owns a parameter, checked against a plain scan, then evaluation, appending,
 * trimming, domain edits, seam shifts, reparameterization and NURBS forms. Many of them rely on
 * two facts: segments are shared with the caller and moved in place, and a refused operation
 * leaves the chain as it was.
 */
#include "qel/surfacecurves/CompositeSurfaceCurve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "qel/math/BoundingBox.h"
#include "qel/math/Transformation3d.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "surfacecurves/SurfaceCurveFixtures.h"

namespace {

using namespace surface_curve_test;
using Chain = QEL_CompositeSurfaceCurve;
constexpr std::size_t NONE = Chain::NO_INDEX;

// The straight run from a to b in the parameter plane of the surface, over the domain.
QEL_SurfaceCurve_ptr run(QEL_Surface3d_ptr const& surface, QEL_2dPoint a, QEL_2dPoint b, QEL_Interval domain)
{
    // Straight in the parameter plane; in space the run is as curved as the surface makes it. On
    // plane() the parameters are the x and y coordinates.
    return QEL_SurfaceCurve_ptr(on(segment2(a, b, domain), surface));
}

// The pieces keep their lengths but are moved to follow each other, so three pieces over [0, 1]
// end up over [0, 1], [1, 2] and [2, 3]. This changes the caller's objects. Tests that depend on
// each piece being accepted check the segment count or domains.
QEL_CompositeSurfaceCurve_ptr chainOf(std::vector<QEL_SurfaceCurve_ptr> const& pieces, double gap = 1e-9)
{
    ListOfQEL_SurfaceCurve_ptr list;
    for (auto const& p : pieces)
        list.Append(p);
    QEL_CompositeSurfaceCurve_ptr c;
    c.Create(new Chain(list, false, gap));
    return c;
}

QEL_CompositeSurfaceCurve_ptr emptyChain()
{
    QEL_CompositeSurfaceCurve_ptr c;
    c.Create(new Chain());
    return c;
}

std::vector<QEL_Interval> domainsOf(QEL_CompositeSurfaceCurve_ptr const& c)
{
    std::vector<QEL_Interval> d;
    for (std::size_t i = 0; i < c->getSegmentCount(); ++i)
        d.push_back(c->getSegment(i)->getDomain());
    return d;
}

// A failed ASSERT leaves just this helper, not the test that called it; it stands here to keep the
// loop from reading past the shorter list.
void expectDomains(QEL_CompositeSurfaceCurve_ptr const& c, std::vector<QEL_Interval> const& expected)
{
    const std::vector<QEL_Interval> d = domainsOf(c);
    ASSERT_EQ(d.size(), expected.size());
    for (std::size_t i = 0; i < d.size(); ++i) {
        EXPECT_NEAR(d[i][0], expected[i][0], 1e-12) << "segment " << i;
        EXPECT_NEAR(d[i][1], expected[i][1], 1e-12) << "segment " << i;
    }
}

// Three runs along u on the plane z = 0 (x = u, y = v) over [0, 1], [1, 2.5], [2.5, 3].
QEL_CompositeSurfaceCurve_ptr threeRuns(QEL_NurbsSurface3d_ptr const& s)
{
    // Each run starts at parameter 0 and is moved into place by the chain. Its domain is as long
    // as its path, so u equals the chain parameter.
    return chainOf({run(s, {0, 0}, {1, 0}, {0, 1}), run(s, {1, 0}, {2.5, 0}, {0, 1.5}), run(s, {2.5, 0}, {3, 0}, {0, 0.5})});
}

TEST(CompositeSurfaceCurve, SegmentLookupFollowsTheSnapRulesAtJunctionsAndEnds)
{
    const QEL_NurbsSurface3d_ptr s = plane(0, 3);
    const QEL_CompositeSurfaceCurve_ptr c = threeRuns(s);
    ASSERT_TRUE(c->isValid());
    c->setParameterSnapTolerance(1e-5);
    EXPECT_EQ(c->getParameterSnapTolerance(), 1e-5);
    struct Case {
        double t;
        std::size_t below, above;
    };
    // Each row gives t and the segment expected from below and from above. Within 1e-5 of the
    // junction at 1 the side decides; at 1 + 2e-5 it no longer matters. The same tolerance widens
    // the ends: 3 + 1e-5 still belongs to the last segment, while -2e-5 belongs to none. A NaN is
    // found nowhere.
    const Case cases[] = {{1.0, 0, 1},       {1 + 5e-6, 0, 1}, {1 - 5e-6, 0, 1}, {1 + 2e-5, 1, 1},
                          {1.2, 1, 1},       {2.5, 1, 2},      {0.5, 0, 0},      {3 + 5e-6, 2, 2},
                          {3 + 1e-5, 2, 2},  {3.1, NONE, NONE}, {-1e-5, 0, 0},   {-2e-5, NONE, NONE},
                          {std::nan(""), NONE, NONE}};
    for (Case const& k : cases) {
        EXPECT_EQ(c->getSegmentIndexForParameter(k.t, QEL_LIMIT_FROM_BELOW), k.below) << k.t;
        EXPECT_EQ(c->getSegmentIndexForParameter(k.t, QEL_LIMIT_FROM_ABOVE), k.above) << k.t;
    }
    // Junctions are reported as position joints however smoothly the runs meet.
    EXPECT_EQ(c->getContinuityAt(1.0), 0);
    // Away from junctions the chain passes on the answer of the segment that holds the parameter.
    EXPECT_EQ(c->getContinuityAt(1.2), c->getSegment(1)->getContinuityAt(1.2));
    EXPECT_EQ(c->getContinuityAt(4.0), QEL_KnotVector::INVALID_CONTINUITY);
}

// The lookup rules as a scan over every junction, for comparison with the chain's search.
std::size_t scannedIndex(QEL_CompositeSurfaceCurve_ptr const& c, double t, QEL_LimitSide side)
{
    if (!c->isValid())
        return NONE;
    const std::size_t n = c->getSegmentCount();
    // Snap tolerances are kept per segment because neighbours may differ, and the side decides
    // whose tolerance counts.
    std::vector<double> start(n), snap(n);
    for (std::size_t i = 0; i < n; ++i) {
        start[i] = c->getSegment(i)->getDomain()[0];
        snap[i] = c->getSegment(i)->getParameterSnapTolerance();
    }
    const QEL_Interval d = c->getDomain();
    // Written as a negated range test so that a NaN, for which both comparisons fail, also returns
    // NONE.
    if (!(t >= d[0] - snap[0] && t <= d[1] + snap[n - 1]))
        return NONE;
    // The chain's ends come before the junctions and include a distance equal to the tolerance;
    // the junction tests below are strict.
    if (n == 1 || std::fabs(d[0] - t) <= snap[0])
        return 0;
    if (std::fabs(d[1] - t) <= snap[n - 1])
        return n - 1;
    // Ascending order matters: the first junction that claims t wins, even if a later one is
    // nearer. From below the segment before the junction claims with its tolerance, from above the
    // segment after it.
    for (std::size_t i = 1; i < n; ++i) {
        const double dist = std::fabs(start[i] - t);
        if (side == QEL_LIMIT_FROM_BELOW && snap[i - 1] > dist)
            return i - 1;
        if (side == QEL_LIMIT_FROM_ABOVE && snap[i] > dist)
            return i;
        // t lies before this junction and no junction so far has claimed it, so the segment in
        // between owns it.
        if (start[i] > t)
            return i - 1;
    }
    return n - 1;
}

TEST(CompositeSurfaceCurve, SegmentSearchAnswersAsAScanOfEveryJunction)
{
    // Short and long segments; one snap tolerance wider than the segment after it, so that a
    // junction before the nearest one can claim a parameter.
    const QEL_NurbsSurface3d_ptr s = plane(0, 20);
    // Ten ends make nine segments, with one tolerance each. Segment 1 is 0.001 long but has
    // tolerance 0.01, so it reaches across its whole neighbour [1.001, 1.002].
    const double ends[] = {0, 1, 1.001, 1.002, 2.5, 2.50001, 4, 7, 7.5, 10};
    const double snaps[] = {1e-5, 0.01, 1e-6, 1e-5, 1e-3, 1e-7, 0.4, 1e-5, 1e-5};
    std::vector<QEL_SurfaceCurve_ptr> pieces;
    for (std::size_t i = 0; i + 1 < std::size(ends); ++i)
        pieces.push_back(run(s, {ends[i], 0}, {ends[i + 1], 0}, {ends[i], ends[i + 1]}));
    const QEL_CompositeSurfaceCurve_ptr c = chainOf(pieces);
    ASSERT_EQ(c->getSegmentCount(), pieces.size());
    // Set through the caller's pointers after the chain is built; the chain holds the same objects
    // and sees the change.
    for (std::size_t i = 0; i < pieces.size(); ++i)
        pieces[i]->setParameterSnapTolerance(snaps[i]);
    // Parameters outside the chain, one on the edge of the first tolerance, and a NaN.
    std::vector<double> ts = {-1, -1e-5, -2e-5, 10.5, std::nan("")};
    // The offsets range from 1e-8 to 0.3 on both sides of each end, so that they fall inside some
    // of the tolerances above and outside others.
    for (double e : ends)
        for (double off : {0.0, 1e-8, -1e-8, 5e-7, -5e-7, 5e-6, -5e-6, 2e-3, -2e-3, 0.05, -0.05, 0.3, -0.3})
            ts.push_back(e + off);
    // An even sweep from -0.5 to 10.5, reaching past both ends of the chain.
    for (int k = 0; k <= 1000; ++k)
        ts.push_back(-0.5 + 11.0 * k / 1000);
    for (double t : ts)
        for (QEL_LimitSide side : {QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_ABOVE})
            EXPECT_EQ(c->getSegmentIndexForParameter(t, side), scannedIndex(c, t, side)) << t << " side " << side;
    // The wide tolerance of the segment on [4, 7] claims 4.3 from above but not from below.
    EXPECT_EQ(c->getSegmentIndexForParameter(4.3, QEL_LIMIT_FROM_ABOVE), 6u);
    // 7.3 lies in segment 7, over [7, 7.5]. From below, the junction at 7 still gives it to
    // segment 6, because the distance 0.3 is less than that segment's tolerance of 0.4.
    EXPECT_EQ(c->getSegmentIndexForParameter(7.3, QEL_LIMIT_FROM_BELOW), 6u);
}

// One snap tolerance past a junction, where t - snap rounds to the junction or above it, the
// segment before still claims t from below when its own tolerance exceeds the distance.
TEST(CompositeSurfaceCurve, SegmentSearchFindsJunctionsOneSnapToleranceAway)
{
    const QEL_NurbsSurface3d_ptr s = plane(0, 20);
    const double b = -1.7556151509587772;
    std::vector<QEL_SurfaceCurve_ptr> pieces = {run(s, {0, 0}, {1, 0}, {b - 1, b}), run(s, {1, 0}, {2, 0}, {b, b + 1})};
    // The tolerances differ by a factor of 200, so a search that looks around t with the later
    // segment's tolerance alone would miss the junction.
    pieces[0]->setParameterSnapTolerance(2e-4);
    pieces[1]->setParameterSnapTolerance(1e-6);
    const QEL_CompositeSurfaceCurve_ptr c = chainOf(pieces);
    ASSERT_TRUE(c->isValid());
    // In decimal digits this is b + 2e-4, one tolerance of the first segment past the junction.
    // The scan claims by a strict comparison, so the outcome hangs on rounding and the digits must
    // not be shortened.
    const double t = -1.7554151509587772;
    EXPECT_EQ(scannedIndex(c, t, QEL_LIMIT_FROM_BELOW), 0u);
    EXPECT_EQ(c->getSegmentIndexForParameter(t, QEL_LIMIT_FROM_BELOW), 0u);
    EXPECT_EQ(c->getSegmentIndexForParameter(t, QEL_LIMIT_FROM_ABOVE), 1u);

    // Random chains, probed at one tolerance (of either neighbour) on both sides of every
    // junction and end.
    unsigned state = 12345u;
    // A fixed seed gives the same chains in each run, so a failure can be repeated. The product
    // wraps around, as unsigned arithmetic allows. Dropping the low 8 bits leaves 24, and dividing
    // by 2^24 gives a value from 0 up to but excluding 1.
    const auto uniform = [&state]() {
        state = state * 1664525u + 1013904223u;
        return static_cast<double>(state >> 8) / 16777216.0;
    };
    for (int chain = 0; chain < 40; ++chain) {
        std::vector<double> ends = {-3.0 + 6.0 * uniform()};
        std::vector<QEL_SurfaceCurve_ptr> segments;
        for (int i = 0; i < 6; ++i) {
            // Each segment is at least 0.001 long, more than the largest tolerance drawn below,
            // 10^-3.5 or about 0.0003. Junction zones can therefore not swallow a whole segment
            // here.
            ends.push_back(ends.back() + 0.001 + 2.0 * uniform());
            segments.push_back(run(s, {double(i), 0}, {double(i + 1), 0}, {ends[i], ends[i + 1]}));
        }
        std::vector<double> snaps;
        for (auto& segment : segments) {
            snaps.push_back(std::pow(10.0, -7.0 + 3.5 * uniform()));
            segment->setParameterSnapTolerance(snaps.back());
        }
        const QEL_CompositeSurfaceCurve_ptr random = chainOf(segments);
        ASSERT_TRUE(random->isValid());
        // Visits the segments on either side of end j: k = j - 1 and j at an inner junction, one
        // segment at the first and last end.
        for (std::size_t j = 0; j < ends.size(); ++j)
            for (std::size_t k = j > 0 ? j - 1 : 0; k <= j && k < segments.size(); ++k) {
                const double snap = segments[k]->getParameterSnapTolerance();
                for (double probe : {ends[j] + snap, ends[j] - snap})
                    for (QEL_LimitSide side : {QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_ABOVE})
                        EXPECT_EQ(random->getSegmentIndexForParameter(probe, side), scannedIndex(random, probe, side))
                            << "chain " << chain << " t " << probe << " side " << side;
            }
    }
}

TEST(CompositeSurfaceCurve, EvaluationIsTheOwningSegmentsInSpaceAndInTheParameterPlane)
{
    // On a surface that is not flat, the point in space and the surface parameters cannot be
    // mistaken for each other.
    const QEL_NurbsSurface3d_ptr s = bilinear();
    const QEL_CompositeSurfaceCurve_ptr c =
        chainOf({run(s, {0, 0.2}, {0.5, 0.2}, {0, 1}), run(s, {0.5, 0.2}, {0.5, 0.9}, {0, 1})});
    ASSERT_TRUE(c->isValid());
    EXPECT_EQ(c->getSurface().DataPtr(), s.DataPtr());
    for (double t : {0.25, 1.0, 1.5}) {
        // S = (u, v, uv) on the two runs.
        const double u = t < 1 ? 0.5 * t : 0.5;
        // The second run is moved to [1, 2]. At t = 1.5 it is halfway from v = 0.2 to 0.9, so v =
        // 0.55.
        const double v = t < 1 ? 0.2 : 0.2 + 0.7 * (t - 1);
        // At the junction both runs give the same point but different derivatives, (0.5, 0) before
        // and (0, 0.7) after. The expected values are those of the later run, so the limit has to
        // come from above.
        const QEL_LimitSide side = t == 1.0 ? QEL_LIMIT_FROM_ABOVE : QEL_LIMIT_FROM_BELOW;
        EXPECT_NEAR(c->getPointAt(t, side).Dist(QEL_3dPoint(u, v, u * v)), 0.0, 1e-14) << t;
        EXPECT_NEAR(c->getSurfaceParameterAt(t, side).Dist(QEL_2dPoint(u, v)), 0.0, 1e-14) << t;
        // Position first, then the first derivative: two values each.
        double uv[4];
        ASSERT_TRUE(c->evaluate2d(t, uv, 1, side));
        EXPECT_NEAR(uv[2], t < 1 ? 0.5 : 0.0, 1e-14);
        EXPECT_NEAR(uv[3], t < 1 ? 0.0 : 0.7, 1e-14);
        QEL_Surface3dPoint p;
        ASSERT_TRUE(c->evalSurfacePointAt(t, p, 1, side));
        // The partial of (u, v, uv) with respect to u is (1, 0, v).
        expectNear(p.Derivative(1, 0), QEL_3dVector(1, 0, v), 1e-14);
    }
    // The runs differ in direction: the chain follows none; the box is the union of the runs'.
    EXPECT_EQ(c->getMatchParamDirection(), QEL_PARAM_BOTH);
    QEL_BoundingBox2d box;
    ASSERT_TRUE(c->getBoundingBox(box));
    EXPECT_NEAR(box.getDomain(0).getMin(), 0.0, 1e-14);
    EXPECT_NEAR(box.getDomain(0).getMax(), 0.5, 1e-14);
    EXPECT_NEAR(box.getDomain(1).getMin(), 0.2, 1e-14);
    EXPECT_NEAR(box.getDomain(1).getMax(), 0.9, 1e-14);

    // Outside the domain nothing is found.
    double out[2] = {7, 7};
    // out was filled with 7 beforehand, so the next check shows that a failed call does not write
    // its first value.
    EXPECT_FALSE(c->evaluate2d(2.5, out, 0, QEL_LIMIT_FROM_BELOW));
    EXPECT_EQ(out[0], 7);
    EXPECT_EQ(c->getSurfaceParameterAt(-1), QEL_2dPoint::Unset);
    QEL_Surface3dPoint p;
    EXPECT_FALSE(c->evalSurfacePointAt(2.5, p, 1));
}

TEST(CompositeSurfaceCurve, FlowInformationIsSharedOnlyWhenEverySegmentAgrees)
{
    const QEL_NurbsSurface3d_ptr s = plane(0, 3);
    const QEL_CompositeSurfaceCurve_ptr alongU =
        chainOf({run(s, {0, 1}, {1, 1}, {0, 1}), run(s, {1, 1}, {2, 1}, {0, 1}), run(s, {2, 1}, {3, 1}, {0, 1})});
    EXPECT_EQ(alongU->getMatchParamDirection(), QEL_PARAM_U);
    EXPECT_FALSE(alongU->getParamDirectionReverse());
    // Only a forced check gives curves inside the domain a direction across.
    alongU->setParamDirection(QEL_SurfaceCurve::DIRECTION_CHECK_FORCED, QEL_PARAM_U);
    EXPECT_EQ(alongU->getCrossParamDirection(), alongU->getSegment(2)->getCrossParamDirection());
    // The last run turns from u to v. One segment that differs is enough for both answers to fall
    // back to QEL_PARAM_BOTH.
    const QEL_CompositeSurfaceCurve_ptr bent =
        chainOf({run(s, {0, 1}, {1, 1}, {0, 1}), run(s, {1, 1}, {2, 1}, {0, 1}), run(s, {2, 1}, {2, 2}, {0, 1})});
    EXPECT_EQ(bent->getMatchParamDirection(), QEL_PARAM_BOTH);
    EXPECT_EQ(bent->getCrossParamDirection(), QEL_PARAM_BOTH);
}

TEST(CompositeSurfaceCurve, EmptyAndBrokenChainsAnswerWithTheirFailureValues)
{
    // A chain without segments answers each query with a fixed value instead of failing: an
    // invalid domain, a null pointer, zero, NO_INDEX or -1, depending on the result type.
    const QEL_CompositeSurfaceCurve_ptr empty = emptyChain();
    EXPECT_FALSE(empty->isValid());
    EXPECT_FALSE(empty->getDomain().isValid());
    EXPECT_EQ(empty->getParameterSnapTolerance(), 0.0);
    EXPECT_TRUE(empty->getSurface().IsNull());
    EXPECT_EQ(empty->getSegmentIndexForParameter(0, QEL_LIMIT_FROM_BELOW), NONE);
    EXPECT_TRUE(empty->getSegment(0).IsNull());
    EXPECT_EQ(empty->getSurfaceSide(), QEL_SIDE_NONE);
    EXPECT_EQ(empty->getSeamContinuity(0.001), -1);
    EXPECT_TRUE(empty->getNurbsCurve(false).IsNull());
    EXPECT_EQ(empty->getFitKnotVector().getKnotCount(), 0u);
    QEL_BoundingBox2d box;
    EXPECT_FALSE(empty->getBoundingBox(box));

    // Domains that no longer meet: [0, 1] and [1.25, 2].
    const QEL_NurbsSurface3d_ptr s = plane(0, 3);
    const QEL_CompositeSurfaceCurve_ptr c = chainOf({run(s, {0, 0}, {1, 0}, {0, 1}), run(s, {1, 0}, {2, 0}, {0, 1})});
    ASSERT_TRUE(c->isValid());
    // The segment is moved directly, without the chain taking part. That the chain reports itself
    // invalid right after shows that it looks at its segments again when asked.
    ASSERT_TRUE(c->getSegment(1)->setDomain(QEL_Interval(1.25, 2)));
    EXPECT_FALSE(c->isValid());
    // The domain still runs from the start of the first segment to the end of the last, across the
    // hole.
    EXPECT_EQ(c->getDomain(), QEL_Interval(0, 2));
    // 0.5 lies in the untouched first segment, yet the whole chain refuses to evaluate while it is
    // broken.
    EXPECT_EQ(c->getPointAt(0.5), QEL_3dPoint::Unset);
    EXPECT_EQ(c->getSegmentIndexForParameter(0.5, QEL_LIMIT_FROM_BELOW), NONE);
    EXPECT_TRUE(c->getSurface().IsNull());
    // The shared empty surface pointer is one object.
    EXPECT_EQ(&c->getSurface(), &empty->getSurface());
}

TEST(CompositeSurfaceCurve, AppendMovesTheCallersSegmentNextToItsNeighbour)
{
    const QEL_NurbsSurface3d_ptr s = plane(0, 3);
    const QEL_CompositeSurfaceCurve_ptr c = emptyChain();
    const QEL_SurfaceCurve_ptr first = run(s, {1, 0}, {2, 0}, {5, 7});
    const QEL_SurfaceCurve_ptr second = run(s, {2, 0}, {3, 0}, {0, 3});
    const QEL_SurfaceCurve_ptr before = run(s, {0, 0}, {1, 0}, {0, 2});
    ASSERT_TRUE(c->append(first, false, false, 1e-9));
    // The first segment of an empty chain keeps its domain and fixes where the others go.
    EXPECT_EQ(c->getDomain(), QEL_Interval(5, 7));
    ASSERT_TRUE(c->append(second, false, false, 1e-9));
    // Its length 3 is kept and its start moved from 0 to 7. The caller's own object is moved, not
    // a copy.
    EXPECT_EQ(second->getDomain(), QEL_Interval(7, 10));
    ASSERT_TRUE(c->append(before, false, true, 1e-9));
    // Prepending moves the end instead: a length of 2 that has to stop at 5 gives [3, 5]. The
    // segments already in the chain stay where they are.
    EXPECT_EQ(before->getDomain(), QEL_Interval(3, 5));
    EXPECT_EQ(c->getDomain(), QEL_Interval(3, 10));
    EXPECT_EQ(c->getSegment(0).DataPtr(), before.DataPtr());
    EXPECT_NEAR(c->getPointAt(4).Dist(QEL_3dPoint(0.5, 0, 0)), 0.0, 1e-14);

    // A wider tolerance raises the gap tolerance.
    const QEL_SurfaceCurve_ptr near = run(s, {3, 1e-4}, {3, 1}, {0, 1});
    // The new run starts 1e-4 away from the end of the chain, so the join succeeds through the
    // tolerance passed with this call, which the chain then keeps.
    ASSERT_TRUE(c->append(near, false, false, 0.01));
    EXPECT_EQ(c->getGapTolerance(), 0.01);
}

TEST(CompositeSurfaceCurve, RefusedAppendsLeaveTheChainAsItWas)
{
    const QEL_NurbsSurface3d_ptr s = plane(0, 3);
    const QEL_SurfaceCurve_ptr a = run(s, {0, 0}, {1, 0}, {0, 1});
    const QEL_CompositeSurfaceCurve_ptr c = chainOf({a});
    const QEL_SurfaceCurve_ptr far = run(s, {1.5, 0}, {2, 0}, {0, 1});
    const QEL_SurfaceCurve_ptr elsewhere = run(plane(0, 4), {1, 0}, {2, 0}, {0, 1});
    // This plane is a separate object with the same geometry as s. Its domain, [4, 5], shows later
    // whether the segment was moved.
    const QEL_SurfaceCurve_ptr onEqualCopy = run(plane(0, 3), {1, 0}, {2, 0}, {4, 5});
    struct Case {
        const char* name;
        QEL_SurfaceCurve_ptr segment;
    };
    // One entry for each reason to refuse. The chain itself and a segment it already holds must be
    // turned away, as sharing them would make the chain contain itself or move one object to two
    // places.
    const Case refused[] = {{"null", QEL_SurfaceCurve_ptr()},
                            {"too far", far},
                            {"another surface", elsewhere},
                            {"the chain itself", QEL_SurfaceCurve_ptr(c)},
                            {"a segment it holds", a},
                            {"an empty chain", QEL_SurfaceCurve_ptr(emptyChain())}};
    // The cases run against one chain in turn, so a refusal that left a trace would also upset the
    // cases after it.
    for (Case const& k : refused) {
        EXPECT_FALSE(c->append(k.segment, false, false, 1e-6)) << k.name;
        EXPECT_EQ(c->getSegmentCount(), 1u) << k.name;
        EXPECT_EQ(c->getDomain(), QEL_Interval(0, 1)) << k.name;
        EXPECT_EQ(c->getGapTolerance(), 1e-9) << k.name;
    }
    // A refused segment is not moved either; it still has the domain it was made with.
    EXPECT_EQ(far->getDomain(), QEL_Interval(0, 1));
    // An equal surface, another object, is the same surface.
    EXPECT_TRUE(c->append(onEqualCopy, false, false, 1e-9));
    EXPECT_EQ(onEqualCopy->getDomain(), QEL_Interval(1, 2));

    // The list constructor stops at the first refusal, here a segment on another surface.
    const QEL_CompositeSurfaceCurve_ptr listed =
        chainOf({run(s, {0, 0}, {1, 0}, {0, 1}), run(plane(0, 4), {1, 0}, {2, 0}, {0, 1}), run(s, {2, 0}, {3, 0}, {0, 1})});
    EXPECT_EQ(listed->getSegmentCount(), 1u);
}

TEST(CompositeSurfaceCurve, MergingCurvesOnTheSurfaceKeepsTheSegmentCount)
{
    const QEL_NurbsSurface3d_ptr s = plane(0, 3);
    for (bool merge : {true, false}) {
        const QEL_CompositeSurfaceCurve_ptr c = chainOf({run(s, {0, 0}, {1, 0}, {0, 1})});
        ASSERT_TRUE(c->append(run(s, {1, 0}, {2, 0}, {0, 1}), merge, false, 1e-9));
        // When merging is allowed, the two runs on the same surface become one segment; the end
        // point is the same either way.
        EXPECT_EQ(c->getSegmentCount(), merge ? 1u : 2u);
        EXPECT_NEAR(c->getPointAtEnd().Dist(QEL_3dPoint(2, 0, 0)), 0.0, 1e-14);
    }
}

TEST(CompositeSurfaceCurve, AChainPrependedReadsInItsOwnOrderBeforeTheFormerChain)
{
    const QEL_NurbsSurface3d_ptr s = plane(0, 4);
    const QEL_SurfaceCurve_ptr former = run(s, {3, 0}, {4, 0}, {0, 1});
    const QEL_CompositeSurfaceCurve_ptr c = chainOf({former});
    const QEL_SurfaceCurve_ptr p[3] = {run(s, {0, 0}, {1, 0}, {0, 1}), run(s, {1, 0}, {2, 0}, {1, 2}),
                                       run(s, {2, 0}, {3, 0}, {2, 3})};
    const QEL_CompositeSurfaceCurve_ptr other = chainOf({p[0], p[1], p[2]}, 0.01);
    ASSERT_EQ(other->getSegmentCount(), 3u);
    // The chain is handed over as if it were a single curve, but its segments are taken one by one
    // and remain the same objects.
    ASSERT_TRUE(c->append(QEL_SurfaceCurve_ptr(other), false, true, 1e-9));
    ASSERT_EQ(c->getSegmentCount(), 4u);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(c->getSegment(i).DataPtr(), p[i].DataPtr()) << i;
    EXPECT_EQ(c->getSegment(3).DataPtr(), former.DataPtr());
    // The former segment stays at [0, 1]. The three prepended ones, 3 long together, are moved so
    // that they end at 0, in their own order.
    expectDomains(c, {{-3, -2}, {-2, -1}, {-1, 0}, {0, 1}});
    // The prepended chain was built with the wider tolerance 0.01, which passes to the receiving
    // chain although the call itself gave 1e-9.
    EXPECT_EQ(c->getGapTolerance(), 0.01);
}

TEST(CompositeSurfaceCurve, TrimSnapsToJunctionsAndRefusesWithoutChange)
{
    const QEL_NurbsSurface3d_ptr s = plane(0, 3);
    // Trimming edits the chain in place, so each group of checks starts from a fresh one.
    const auto make = [&] {
        const QEL_CompositeSurfaceCurve_ptr c =
            chainOf({run(s, {0, 0}, {1, 0}, {0, 1}), run(s, {1, 0}, {2, 0}, {0, 1}), run(s, {2, 0}, {3, 0}, {0, 1})});
        c->setParameterSnapTolerance(1e-5);
        return c;
    };
    const QEL_CompositeSurfaceCurve_ptr c = make();
    const QEL_SurfaceCurve_ptr middle = c->getSegment(1);
    // The start is 1e-7 past the junction at 1, well within the snap tolerance of 1e-5. It is
    // moved onto the junction, so the middle segment stays whole and the same object.
    ASSERT_TRUE(c->trim(QEL_Interval(1 + 1e-7, 2.5)));
    expectDomains(c, {{1, 2}, {2, 2.5}});
    EXPECT_EQ(c->getSegment(0).DataPtr(), middle.DataPtr());
    EXPECT_NEAR(c->getPointAt(2.25).Dist(QEL_3dPoint(2.25, 0, 0)), 0.0, 1e-14);

    const QEL_CompositeSurfaceCurve_ptr d = make();
    // Trimming to the full domain succeeds and changes nothing.
    EXPECT_TRUE(d->trim(QEL_Interval(0, 3)));
    EXPECT_EQ(d->getSegmentCount(), 3u);
    // The interval is 1e-6 long, shorter than the snap tolerance, so nothing usable would remain.
    EXPECT_FALSE(d->trim(QEL_Interval(1, 1 + 1e-6)));
    EXPECT_FALSE(d->trim(QEL_Interval(-1, 2)));
    EXPECT_FALSE(d->trim(QEL_Interval()));
    // Inside a single segment.
    ASSERT_TRUE(d->trim(QEL_Interval(1.25, 1.75)));
    expectDomains(d, {{1.25, 1.75}});
}

TEST(CompositeSurfaceCurve, DomainEditsMapEverySegmentOrNone)
{
    const QEL_NurbsSurface3d_ptr s = plane(0, 3);
    const QEL_CompositeSurfaceCurve_ptr c = chainOf({run(s, {0, 0}, {1, 0}, {0, 2}), run(s, {1, 0}, {3, 0}, {0, 2})});
    // The chain runs over [0, 4], so both segments shrink by the same factor 4 and the junction
    // goes from 2 to 0.5.
    ASSERT_TRUE(c->setDomain(QEL_Interval(0, 1)));
    expectDomains(c, {{0, 0.5}, {0.5, 1}});
    // 0.75 is the middle of the second segment, which runs from u = 1 to u = 3.
    EXPECT_NEAR(c->getPointAt(0.75).Dist(QEL_3dPoint(2, 0, 0)), 0.0, 1e-14);
    EXPECT_FALSE(c->setDomain(QEL_Interval()));
    EXPECT_FALSE(c->setDomain(QEL_Interval(0, std::nan(""))));
    expectDomains(c, {{0, 0.5}, {0.5, 1}});

    // revert of [0, 1], [1, 3].
    const QEL_CompositeSurfaceCurve_ptr r = chainOf({run(s, {0, 0}, {1, 0}, {0, 1}), run(s, {1, 0}, {3, 0}, {0, 2})});
    ASSERT_TRUE(r->revert());
    expectDomains(r, {{-3, -1}, {-1, 0}});
    // The point at t is the one formerly at -t. Before the reversal u equalled the parameter, so
    // -0.5 gives x = 0.5 and -2 gives x = 2.
    EXPECT_NEAR(r->getPointAt(-0.5).Dist(QEL_3dPoint(0.5, 0, 0)), 0.0, 1e-14);
    EXPECT_NEAR(r->getPointAt(-2).Dist(QEL_3dPoint(2, 0, 0)), 0.0, 1e-14);

    // Extension lengthens the end segments only.
    ASSERT_TRUE(r->extend(QEL_Interval(-3.5, 0.25)));
    expectDomains(r, {{-3.5, -1}, {-1, 0.25}});
    // An extension may not shorten: after the previous step both ends of [-3, 0] lie inside the
    // domain.
    EXPECT_FALSE(r->extend(QEL_Interval(-3, 0)));
}

TEST(CompositeSurfaceCurve, TransformScalesTheGapToleranceByTheLargestMagnitude)
{
    const QEL_NurbsSurface3d_ptr s = plane(0, 3);
    const QEL_CompositeSurfaceCurve_ptr c =
        chainOf({run(s, {0, 0}, {1, 0}, {0, 1}), run(s, {1, 0}, {2, 0}, {0, 1})}, 0.001);
    // A half turn about (1, -1, 0) sends (1, 1, 1) to (-1, -1, -1).
    ASSERT_TRUE(c->transform(QEL_Transformation3d(QEL_3dPoint::Origin, QEL_3dVector(1, -1, 0), M_PI, 1.0, 0.0)));
    // A rotation keeps lengths, so the tolerance stays. The half turn makes each coordinate of (1,
    // 1, 1) negative, so a scale taken from signed values would come out wrong.
    EXPECT_NEAR(c->getGapTolerance(), 0.001, 1e-15);
    const QEL_3dPoint end = c->getPointAtEnd();
    // The turn maps (2, 0, 0) to (0, -2, 0).
    EXPECT_NEAR(end.Dist(QEL_3dPoint(0, -2, 0)), 0.0, 1e-12);
    // A later join within the tolerance still succeeds.
    ASSERT_TRUE(c->append(run(s, {2, 0}, {2, 1}, {0, 1}), false, false, c->getGapTolerance()));
    ASSERT_TRUE(c->transform(QEL_Transformation3d(QEL_3dPoint::Origin, 2.0)));
    EXPECT_NEAR(c->getGapTolerance(), 0.002, 1e-15);
}

TEST(CompositeSurfaceCurve, ShiftSeamRestartsAClosedChainAtAJunction)
{
    // An equilateral triangle in the plane: every side has speed 2.
    const QEL_NurbsSurface3d_ptr s = plane(-1, 3);
    const QEL_2dPoint a(0, 0), b(2, 0), apex(1, std::sqrt(3.0));
    const QEL_SurfaceCurve_ptr p[3] = {run(s, a, b, {0, 1}), run(s, b, apex, {1, 2}), run(s, apex, a, {2, 3})};
    const QEL_CompositeSurfaceCurve_ptr c = chainOf({p[0], p[1], p[2]}, 1e-9);
    ASSERT_TRUE(c->isClosed(1e-6));
    // The chain's two ends are the present seam, so both calls succeed without a change.
    EXPECT_TRUE(c->shiftSeam(0, false, 0.01, 1e-6));
    EXPECT_TRUE(c->shiftSeam(3, false, 0.01, 1e-6));
    expectDomains(c, {{0, 1}, {1, 2}, {2, 3}});
    EXPECT_FALSE(c->shiftSeam(3.5, false, 0.01, 1e-6));
    // At a junction nothing is cut: the third side becomes the first and the other two move up by
    // the period 3.
    ASSERT_TRUE(c->shiftSeam(2, false, 0.01, 1e-6));
    expectDomains(c, {{2, 3}, {3, 4}, {4, 5}});
    EXPECT_EQ(c->getSegment(0).DataPtr(), p[2].DataPtr());
    // 3.5 is the former 0.5, halfway along the side from (0, 0) to (2, 0).
    EXPECT_NEAR(c->getPointAt(3.5).Dist(QEL_3dPoint(1, 0, 0)), 0.0, 1e-14);

    // Inside a segment with a single span: cut at t, or snapped onto the span's start.
    const QEL_CompositeSurfaceCurve_ptr d =
        chainOf({run(s, a, b, {0, 1}), run(s, b, apex, {1, 2}), run(s, apex, a, {2, 3})}, 1e-9);
    // 1.5 is in the middle of the second side, too far from its ends to snap. The side is cut
    // there, and its first half goes to the back as [4, 4.5], making four segments.
    ASSERT_TRUE(d->shiftSeam(1.5, false, 0.01, 1e-6));
    expectDomains(d, {{1.5, 2}, {2, 3}, {3, 4}, {4, 4.5}});
    EXPECT_NEAR(d->getPointAtStart().Dist(QEL_3dPoint(1.5, std::sqrt(3.0) / 2, 0)), 0.0, 1e-14);
    const QEL_CompositeSurfaceCurve_ptr e =
        chainOf({run(s, a, b, {0, 1}), run(s, b, apex, {1, 2}), run(s, apex, a, {2, 3})}, 1e-9);
    // Now the snap distance is 0.3 and 1.25 lies 0.25 after the start of the side, so the seam
    // goes to the junction at 1 and no segment is cut.
    ASSERT_TRUE(e->shiftSeam(1.25, false, 0.3, 1e-6));
    expectDomains(e, {{1, 2}, {2, 3}, {3, 4}});

    // An open chain keeps its seam.
    const QEL_CompositeSurfaceCurve_ptr open = chainOf({run(s, a, b, {0, 1}), run(s, b, apex, {1, 2})});
    EXPECT_FALSE(open->shiftSeam(1, false, 0.01, 1e-6));
}

TEST(CompositeSurfaceCurve, ReparameterizeIsPiecewiseLinearWithEveryPointKept)
{
    const QEL_NurbsSurface3d_ptr s = bilinear();
    const QEL_CompositeSurfaceCurve_ptr c =
        chainOf({run(s, {0, 0.1}, {0.4, 0.3}, {0, 1}), run(s, {0.4, 0.3}, {0.9, 0.8}, {0, 2})});
    // The edit works in place, so the original is kept as a clone to compare points against.
    const QEL_CompositeSurfaceCurve_ptr old = QEL_CompositeSurfaceCurve_ptr(c->clone());
    const QEL_ListOfDouble from = qel_test::doubles({0, 1.5, 3}), to = qel_test::doubles({0, 0.5, 1});
    ASSERT_TRUE(c->reparameterize(from, to));
    // The junction at 1 goes to 1/3. The break at 1.5 falls inside the second segment and cuts it
    // there, even though the map has slope 1/3 on both sides, so two segments become three.
    expectDomains(c, {{0, 1.0 / 3}, {1.0 / 3, 0.5}, {0.5, 1}});
    // Steps of 0.125 are exact in binary, so the loop hits the break at 1.5 and the end at 3
    // without drift.
    for (double t = 0; t <= 3; t += 0.125) {
        const double mapped = t <= 1.5 ? t / 3 : 0.5 + (t - 1.5) / 3;
        EXPECT_NEAR(c->getPointAt(mapped).Dist(old->getPointAt(t)), 0.0, 1e-13) << t;
    }
    // Refusals change nothing.
    EXPECT_FALSE(c->reparameterize(qel_test::doubles({0.01, 1}), qel_test::doubles({0, 2})));
    EXPECT_FALSE(c->reparameterize(qel_test::doubles({0, 1}), qel_test::doubles({0})));
    expectDomains(c, {{0, 1.0 / 3}, {1.0 / 3, 0.5}, {0.5, 1}});
}

TEST(CompositeSurfaceCurve, NurbsFormsJoinTheSegmentsAndReportARefusedJoin)
{
    const QEL_NurbsSurface3d_ptr s = plane(0, 3);
    const QEL_CompositeSurfaceCurve_ptr c = chainOf({run(s, {0, 1}, {1, 1}, {0, 1}), run(s, {1, 1}, {3, 1}, {0, 1})});
    ASSERT_TRUE(c->isNurbsLike());
    QEL_NurbsCurve3d_ptr form;
    ASSERT_TRUE(c->createNurbsCurve(form));
    // Samples from both segments and the chain's end: the joined form keeps the chain's
    // parameters, not just its shape.
    for (double t : {0.5, 1.25, 2.0})
        EXPECT_NEAR(form->getPointAt(t).Dist(c->getPointAt(t)), 0.0, 1e-13) << t;

    // A full circle of the cylinder, then a run up it: a closed curve takes no join, the
    // leading form stays.
    const QEL_NurbsSurface3d_ptr z = cylinder();
    const QEL_CompositeSurfaceCurve_ptr d = chainOf({run(z, {0, 0}, {1, 0}, {0, 1}), run(z, {1, 0}, {1, 1}, {0, 1})});
    ASSERT_EQ(d->getSegmentCount(), 2u);
    ASSERT_TRUE(d->isNurbsLike());
    QEL_NurbsCurve3d_ptr partial;
    // The join is refused, so the call reports failure, while getNurbsCurve below still hands out
    // the form of the first segment.
    EXPECT_FALSE(d->createNurbsCurve(partial));
    const QEL_NurbsCurve3d_ptr leading = d->getNurbsCurve(false);
    ASSERT_TRUE(leading.IsValid());
    EXPECT_EQ(leading->getDomain(), QEL_Interval(0, 1));
    // A quarter of the way through the leading form is a quarter turn around the cylinder, the
    // point (0, 1, 0).
    EXPECT_NEAR(leading->getPointAt(0.25).Dist(QEL_3dPoint(0, 1, 0)), 0.0, 1e-14);
}

TEST(CompositeSurfaceCurve, ASingleSegmentIsClosedOnlyForTheFixedTolerance)
{
    const QEL_NurbsSurface3d_ptr s = plane(-2, 2);
    // A closed parameter curve but for a gap of 1e-4.
    const QEL_SurfaceCurve_ptr loop =
        QEL_SurfaceCurve_ptr(on(bezier2({{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 1e-4}}), s));
    // The curve by itself accepts the caller's tolerance, as its gap of 1e-4 is below 0.01. As the
    // one segment of a chain it is judged by the fixed tolerance, and the same question gets the
    // opposite answer.
    ASSERT_TRUE(loop->isClosed(0.01));
    const QEL_CompositeSurfaceCurve_ptr c = chainOf({loop});
    EXPECT_FALSE(c->isClosed(0.01));

    // Several segments: the caller's tolerance, and a gap at an inner junction opens the chain.
    const QEL_CompositeSurfaceCurve_ptr two =
        chainOf({run(s, {0, 0}, {1, 0}, {0, 1}), run(s, {1, 0}, {0, 1e-4}, {0, 1})});
    // The way out and back leaves the end 1e-4 from the start, which lies between the two
    // tolerances tried.
    EXPECT_TRUE(two->isClosed(0.01));
    EXPECT_FALSE(two->isClosed(1e-6));
    // The runs meet at the seam in nearly opposite directions, so no more than position is
    // continuous there.
    EXPECT_EQ(two->getSeamContinuity(0.01), 0);
}

} // namespace
