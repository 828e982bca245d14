/*
 * Cuts faces with curves in parameter space and checks what remains. The tests mostly start from
 * the unit square, with or without holes, pass a curve and a pick point to addTrim, and expect the
 * region that holds the pick to be gone. Areas computed from tessellated loops and point queries
 * then confirm the result without relying on the cutter's own bookkeeping. The
 * LoopIntersectionRecords tests drive the steps beneath addTrim directly: the registry of
 * crossings sorted along the cutting curve, the loop sectors between two crossings, the search for
 * the next crossing along a loop, and chain tessellation.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "FaceFixtures.h"
#include "FaceUtilsAccess.h"
#include "qel/geometry/CurveTesselationParameter.h"
#include "qel/math/BoundingBox.h"
#include "qel/topology/FaceUtils.h"

using qel_test::chain;
using qel_test::face;
using qel_test::hole;
using qel_test::plane;
using qel_test::polyline;
using qel_test::segment;
using qel_test::square;
using Access = qel_detail::FaceUtilsAccess;

namespace {

// The signed area of a loop from its tessellation (shoelace): independent of the cut.
double loopArea(QEL_FaceLoop_ptr const& loop)
{
    QEL_PolylineCurve2d_ptr p;
    p.Create(new QEL_PolylineCurve2d(10));
    // EXPECT is used because gtest's ASSERT macros return without a value and so do not compile in
    // a function that returns a double.
    EXPECT_TRUE(Access::tesselateLoop(loop, p, nullptr));
    double a = 0.0;
    const std::size_t n = p->getVertexCount();
    for (std::size_t i = 0; i < n; ++i) {
        // The modulo closes the polygon from the last vertex to the first. If the loop already
        // repeats its first vertex, that extra term is zero. For the unit square run
        // counter-clockwise the terms add up to 2, so the result is 1; run clockwise it is -1.
        const QEL_2dPoint q = (*p)[i], r = (*p)[(i + 1) % n];
        a += q.x * r.y - r.x * q.y;
    }
    return a * 0.5;
}

// The area of the face: outer loop plus the (negative) holes.
double faceArea(QEL_Face_ptr const& f)
{
    double a = 0.0;
    // Loops are simply added because the sign carries the role: a counter-clockwise outer loop
    // counts positive, a clockwise hole negative. A hole turned the wrong way would therefore show
    // up as too large an area.
    for (std::size_t k = 0; k < f->getLoopCount(); ++k)
        a += loopArea(f->getLoop(k));
    return a;
}

// The default boundary gives four trims, one per side, starting at (0, 0). Tests that speak of
// trims 0 to 3 depend on that order.
QEL_Face_ptr squareFace(ListOfQEL_Curve2d_ptr const& outer = square(0, 0, 1, 1))
{
    QEL_Face_ptr f = face();
    EXPECT_TRUE(f->setOuterLoop(outer, false));
    return f;
}

// Tells whether (u, v) lies on the remaining part of the face. Sample points in the tests stay
// well away from the boundaries, so the 1e-5 tolerance does not decide the answer.
bool active(QEL_Face_ptr const& f, double u, double v)
{
    return QEL_FaceUtils::isActiveParameter(f, QEL_2dPoint(u, v), true, 1e-5);
}

} // namespace

TEST(FaceTrimming, ALineAcrossASquareKeepsTheSideWithoutThePick)
{
    // The line overshoots the square by 0.25 at both ends, so it crosses the bottom and the top
    // cleanly instead of ending on the boundary.
    const QEL_Curve2d_ptr line = segment(QEL_2dPoint(0.5, -0.25), QEL_2dPoint(0.5, 1.25));
    struct Case {
        QEL_2dPoint pick;
        // A point at v = 0.5 on the side that must survive; lostU lies on the side of the pick.
        double keptU;
        double lostU;
    } cases[] = {{QEL_2dPoint(0.25, 0.5), 0.75, 0.25}, {QEL_2dPoint(0.75, 0.5), 0.25, 0.75}};
    for (auto const& c : cases) {
        const QEL_Face_ptr f = squareFace();
        ListOfQEL_Face_ptr result;
        ASSERT_TRUE(QEL_FaceUtils::addTrim(f, line, c.pick, result, true, 0.0));
        ASSERT_EQ(result.size(), 1u);
        const QEL_Face_ptr& r = result[0];
        EXPECT_TRUE(r->isValid());
        // Both halves measure 0.5, so the area alone cannot tell which one was kept. The two point
        // queries below settle that.
        EXPECT_NEAR(faceArea(r), 0.5, 1e-9);
        EXPECT_TRUE(active(r, c.keptU, 0.5));
        EXPECT_FALSE(active(r, c.lostU, 0.5));
        // The piece of the line is the last trim of the outer loop.
        const QEL_FaceLoop_ptr outer = r->getOuterLoop();
        // Only the u of the ends is checked, since the direction depends on the kept side:
        // counter-clockwise, the right half runs down the cut and the left half runs up it.
        const QEL_FaceTrim_ptr last = outer->getFaceTrim(outer->getTrimCount() - 1);
        EXPECT_NEAR(last->getPointAtStart().x, 0.5, 1e-12);
        EXPECT_NEAR(last->getPointAtEnd().x, 0.5, 1e-12);
        // The input face is unchanged.
        EXPECT_NEAR(faceArea(f), 1.0, 1e-12);
        EXPECT_EQ(f->getOuterLoop()->getTrimCount(), 4u);
    }
}

TEST(FaceTrimming, ASquareWithAReversedEdgeCutsLikeThePlainOne)
{
    // The top edge given from (0, 1) to (1, 1): the loop reverts that trim.
    ListOfQEL_Curve2d_ptr outer = chain({QEL_2dPoint(0, 0), QEL_2dPoint(1, 0), QEL_2dPoint(1, 1)});
    // This becomes trim 2, after the two edges of the chain. It starts at (0, 1) although the
    // previous edge ends at (1, 1), so only its reverted use continues the loop.
    outer.Append(segment(QEL_2dPoint(0, 1), QEL_2dPoint(1, 1)));
    outer.Append(segment(QEL_2dPoint(0, 1), QEL_2dPoint(0, 0)));
    const QEL_Face_ptr f = squareFace(outer);
    ASSERT_TRUE(f->isValid());
    ASSERT_TRUE(f->getOuterLoop()->getFaceTrim(2)->isReverted());
    const QEL_Curve2d_ptr line = segment(QEL_2dPoint(0.5, -0.25), QEL_2dPoint(0.5, 1.25));

    QEL_NurbsCurve2d_ptr nurbs;
    ASSERT_TRUE(line->createNurbsCurve(nurbs));
    QEL_LoopIntersectionRegistry_ptr registry;
    Access::computeLoopIntersections(f, nurbs, registry);
    // The line rises from v = -0.25, so the first event is the entry through the bottom (type 1)
    // and the second the exit through the top (type 2).
    ASSERT_EQ(registry->m_eventCount, 2);
    EXPECT_EQ(registry->m_events[0]->m_type, 1);
    EXPECT_EQ(registry->m_events[1]->m_type, 2);

    // Along the loop from (0.5, 1) on the reversed edge: its first piece runs to (0, 1).
    ListOfQEL_Curve2d_ptr sector;
    bool forward = false;
    // Asks for the way along loop 0 from trim 2 at 0.5, which is (0.5, 1), to trim 3 at 0.5, which
    // is (0, 0.5). UNDECIDED with an unset parameter means that no third point restricts the way.
    ASSERT_TRUE(Access::computeLoopSector(f, 0, 2, 0.5, 3, 0.5, sector, true, forward, QEL_FaceUtils::UNDECIDED,
                                          QEL_UNSET));
    // One piece on each trim: (0.5, 1) to (0, 1), then (0, 1) to (0, 0.5). If the reverted flag
    // were ignored, the first piece would run towards (1, 1) and the two would not join.
    ASSERT_EQ(sector.size(), 2u);
    EXPECT_NEAR(sector[0]->getPointAtStart().Dist(QEL_2dPoint(0.5, 1)), 0.0, 1e-12);
    EXPECT_NEAR(sector[0]->getPointAtEnd().Dist(QEL_2dPoint(0, 1)), 0.0, 1e-12);
    EXPECT_NEAR(sector[1]->getPointAtEnd().Dist(QEL_2dPoint(0, 0.5)), 0.0, 1e-12);

    for (double pickU : {0.25, 0.75}) {
        ListOfQEL_Face_ptr result;
        ASSERT_TRUE(QEL_FaceUtils::addTrim(f, line, QEL_2dPoint(pickU, 0.5), result, true, 0.0));
        ASSERT_EQ(result.size(), 1u);
        EXPECT_TRUE(result[0]->isValid());
        EXPECT_NEAR(faceArea(result[0]), 0.5, 1e-9);
        EXPECT_FALSE(active(result[0], pickU, 0.5));
        // The cut lies at u = 0.5, so 1 - pickU mirrors the pick onto the kept side: 0.25 gives
        // 0.75 and the other way round.
        EXPECT_TRUE(active(result[0], 1.0 - pickU, 0.5));
    }
}

TEST(FaceTrimming, AClosedCurveMakesAnOuterLoopOrAHole)
{
    // Given clockwise: the cut turns it as each use needs.
    const ListOfQEL_Curve2d_ptr diamondCurves =
        chain({QEL_2dPoint(0.5, 0.2), QEL_2dPoint(0.2, 0.5), QEL_2dPoint(0.5, 0.8), QEL_2dPoint(0.8, 0.5),
               QEL_2dPoint(0.5, 0.2)});
    const QEL_Curve2d_ptr diamond = polyline({QEL_2dPoint(0.5, 0.2), QEL_2dPoint(0.2, 0.5), QEL_2dPoint(0.5, 0.8),
                                              QEL_2dPoint(0.8, 0.5), QEL_2dPoint(0.5, 0.2)});
    // Area of the diamond: both diagonals are 0.6 long, so 0.6 * 0.6 / 2 = 0.18.
    const double inside = 0.18;
    const QEL_Face_ptr f = squareFace();
    // A small hole near the corner, outside the diamond. It must vanish when the outside is
    // removed and survive when the inside is.
    ASSERT_TRUE(f->addLoop(hole(0.02, 0.02, 0.1, 0.1)));

    ListOfQEL_Face_ptr result;
    // The pick lies outside the diamond, so the outside goes and the diamond becomes the outer
    // boundary.
    ASSERT_TRUE(QEL_FaceUtils::addTrim(f, diamond, QEL_2dPoint(0.9, 0.9), result, true, 0.0));
    ASSERT_EQ(result.size(), 1u);
    EXPECT_TRUE(result[0]->isValid());
    // Counter-clockwise, and the hole outside the curve is gone.
    EXPECT_NEAR(loopArea(result[0]->getOuterLoop()), inside, 1e-9);
    EXPECT_EQ(result[0]->getLoopCount(), 1u);

    // The same list is passed again without clearing it; the size of 1 below shows that a
    // successful cut replaces the earlier content. The cut starts again from f, which the first
    // one left unchanged.
    ASSERT_TRUE(QEL_FaceUtils::addTrim(f, diamond, QEL_2dPoint(0.5, 0.5), result, true, 0.0));
    ASSERT_EQ(result.size(), 1u);
    EXPECT_TRUE(result[0]->isValid());
    // Loop 0 is the square, loop 1 the old hole and loop 2 the diamond, appended last and turned
    // clockwise, hence its negative area.
    ASSERT_EQ(result[0]->getLoopCount(), 3u);
    EXPECT_NEAR(loopArea(result[0]->getLoop(2)), -inside, 1e-9);
    // The old hole takes 0.08 * 0.08 = 0.0064, which leaves 1 - 0.0064 - 0.18 = 0.8136.
    EXPECT_NEAR(faceArea(result[0]), 1.0 - 0.0064 - inside, 1e-9);
    EXPECT_FALSE(active(result[0], 0.5, 0.5));
    EXPECT_TRUE(active(result[0], 0.9, 0.9));
}

TEST(FaceTrimming, ACutThroughAHoleMergesItIntoTheBoundary)
{
    // Hole 1 lies on the lost side and is deleted; the cut runs through hole 2.
    const QEL_Face_ptr f = squareFace();
    ASSERT_TRUE(f->addLoop(hole(0.1, 0.4, 0.3, 0.6)));
    ASSERT_TRUE(f->addLoop(hole(0.6, 0.4, 0.8, 0.6)));
    ASSERT_TRUE(f->isValid());
    // At u = 0.7 the line meets the boundary four times: at v = 0 and 1 on the outer loop, and at
    // v = 0.4 and 0.6 on hole 2.
    const QEL_Curve2d_ptr line = segment(QEL_2dPoint(0.7, -0.25), QEL_2dPoint(0.7, 1.25));
    ListOfQEL_Face_ptr result;
    ASSERT_TRUE(QEL_FaceUtils::addTrim(f, line, QEL_2dPoint(0.2, 0.2), result, true, 0.0));
    ASSERT_EQ(result.size(), 1u);
    EXPECT_TRUE(result[0]->isValid());
    EXPECT_EQ(result[0]->getLoopCount(), 1u);
    // The strip right of the line has area 0.3. The right half of hole 2, 0.1 wide and 0.2 high,
    // becomes a notch in it, which leaves 0.28.
    EXPECT_NEAR(faceArea(result[0]), 0.3 - 0.1 * 0.2, 1e-9);
    EXPECT_TRUE(active(result[0], 0.9, 0.5));
    // This point is on the kept side but inside the former hole, so it shows that the notch was
    // really cut out of the outer loop.
    EXPECT_FALSE(active(result[0], 0.75, 0.5));
    EXPECT_FALSE(active(result[0], 0.2, 0.5));
}

TEST(FaceTrimming, RefusedCutsLeaveTheResultAlone)
{
    const QEL_Face_ptr f = squareFace();
    ListOfQEL_Face_ptr result;
    // The list is filled beforehand so that a refused cut which cleared or replaced it would be
    // noticed.
    result.Append(f);
    const QEL_Curve2d_ptr line = segment(QEL_2dPoint(0.5, -0.25), QEL_2dPoint(0.5, 1.25));
    const double NaN = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(QEL_FaceUtils::addTrim(f, line, QEL_2dPoint::Unset, result, true, 0.0));
    EXPECT_FALSE(QEL_FaceUtils::addTrim(f, line, QEL_2dPoint(2.0, 0.5), result, true, 0.0));
    // NaN compares false with everything, so a range check written as "outside if less or greater"
    // would let it through. It needs its own case.
    EXPECT_FALSE(QEL_FaceUtils::addTrim(f, line, QEL_2dPoint(NaN, 0.5), result, true, 0.0));
    EXPECT_FALSE(QEL_FaceUtils::addTrim(QEL_Face_ptr(), line, QEL_2dPoint(0.2, 0.5), result, true, 0.0));
    EXPECT_FALSE(QEL_FaceUtils::addTrim(f, QEL_Curve2d_ptr(), QEL_2dPoint(0.2, 0.5), result, true, 0.0));
    EXPECT_EQ(result.size(), 1u);
    // An open curve ending inside crosses the outer loop once.
    const QEL_Curve2d_ptr open = segment(QEL_2dPoint(0.5, -0.25), QEL_2dPoint(0.5, 0.5));
    EXPECT_FALSE(QEL_FaceUtils::addTrim(f, open, QEL_2dPoint(0.2, 0.5), result, false, 0.0));
    // An open curve inside the face crosses nothing and is not closed.
    const QEL_Curve2d_ptr inner = segment(QEL_2dPoint(0.3, 0.3), QEL_2dPoint(0.6, 0.6));
    EXPECT_FALSE(QEL_FaceUtils::addTrim(f, inner, QEL_2dPoint(0.2, 0.5), result, false, 0.0));
    EXPECT_EQ(result.size(), 1u);
    // Cuts that fail past the first checks do not empty the list either.
    EXPECT_FALSE(QEL_FaceUtils::addTrim(f, open, QEL_2dPoint(0.2, 0.5), result, true, 0.0));
    EXPECT_FALSE(QEL_FaceUtils::addTrim(f, inner, QEL_2dPoint(0.2, 0.5), result, true, 0.0));
    ASSERT_EQ(result.size(), 1u);
    // Comparing addresses proves that the list still holds the very same face, not an equal copy.
    EXPECT_EQ(result[0].DataPtr(), f.DataPtr());
    EXPECT_EQ(f->getOuterLoop()->getTrimCount(), 4u);
}

TEST(FaceTrimming, PicksChooseWhichCutOffRegionsBecomeFaces)
{
    // A U through the bottom edge (both crossings on one trim), and a line in through the
    // bottom, out at the top, in again and out at the bottom (four outer crossings).
    const QEL_Curve2d_ptr u = polyline({QEL_2dPoint(0.3, -0.2), QEL_2dPoint(0.3, 0.5), QEL_2dPoint(0.7, 0.5),
                                        QEL_2dPoint(0.7, -0.2)});
    const QEL_Curve2d_ptr wave = polyline({QEL_2dPoint(0.2, -0.2), QEL_2dPoint(0.2, 1.2), QEL_2dPoint(0.8, 1.2),
                                           QEL_2dPoint(0.8, -0.2)});
    struct Case {
        QEL_Curve2d_ptr curve;
        QEL_2dPoint pick;
        // Expected area of each resulting face, in the order of the result list; its length is
        // also the expected number of faces.
        std::vector<double> areas;
    } cases[] = {
        {u, QEL_2dPoint(0.5, 0.25), {0.8}},
        {u, QEL_2dPoint(0.1, 0.9), {0.2}},
        {wave, QEL_2dPoint(0.5, 0.5), {0.2, 0.2}},
        {wave, QEL_2dPoint(0.1, 0.5), {0.8}},
        {wave, QEL_2dPoint(0.9, 0.5), {0.8}},
    };
    for (auto const& c : cases) {
        const QEL_Face_ptr f = squareFace();
        ListOfQEL_Face_ptr result;
        ASSERT_TRUE(QEL_FaceUtils::addTrim(f, c.curve, c.pick, result, true, 0.0));
        ASSERT_EQ(result.size(), c.areas.size());
        for (std::size_t k = 0; k < result.size(); ++k) {
            EXPECT_TRUE(result[k]->isValid());
            EXPECT_NEAR(faceArea(result[k]), c.areas[k], 1e-7);
            EXPECT_FALSE(active(result[k], c.pick.x, c.pick.y));
        }
    }
}

TEST(FaceTrimming, AClosedCurveAcrossAHoleJoinsIt)
{
    // The square [0.2, 0.6]^2 crosses the hole [0.5, 0.8] x [0.3, 0.5]: the new hole is their union.
    const QEL_Face_ptr f = squareFace();
    ASSERT_TRUE(f->addLoop(hole(0.5, 0.3, 0.8, 0.5)));
    const QEL_Curve2d_ptr box = polyline({QEL_2dPoint(0.2, 0.2), QEL_2dPoint(0.6, 0.2), QEL_2dPoint(0.6, 0.6),
                                          QEL_2dPoint(0.2, 0.6), QEL_2dPoint(0.2, 0.2)});
    ListOfQEL_Face_ptr result;
    ASSERT_TRUE(QEL_FaceUtils::addTrim(f, box, QEL_2dPoint(0.3, 0.3), result, true, 0.0));
    ASSERT_EQ(result.size(), 1u);
    EXPECT_TRUE(result[0]->isValid());
    EXPECT_EQ(result[0]->getLoopCount(), 2u);
    // The box takes 0.4 * 0.4 = 0.16. Of the hole, only the part right of u = 0.6 adds to that,
    // 0.2 * 0.2 = 0.04, so 0.8 remains.
    EXPECT_NEAR(faceArea(result[0]), 1.0 - 0.16 - 0.2 * 0.2, 1e-7);
    EXPECT_FALSE(active(result[0], 0.7, 0.4));
    EXPECT_FALSE(active(result[0], 0.3, 0.3));
    EXPECT_TRUE(active(result[0], 0.7, 0.7));
}

TEST(LoopIntersectionRecords, RegistriesKeepOrderCountersAndSharedEvents)
{
    auto event = [](double t, std::size_t loop, int type) {
        QEL_LoopIntersectionEvent_ptr e;
        e.Create(new QEL_LoopIntersectionEvent());
        e->m_parameter = t;
        e->m_loopIndex = loop;
        e->m_type = type;
        return e;
    };
    QEL_LoopIntersectionRegistry r(3);
    // Events are added out of order on purpose; the registry has to sort them by parameter along
    // the curve, whatever their loop.
    EXPECT_TRUE(r.addEvent(event(0.5, 1, 2)));
    EXPECT_TRUE(r.addEvent(event(0.1, 0, 1)));
    EXPECT_TRUE(r.addEvent(event(0.7, 1, 1)));
    EXPECT_TRUE(r.addEvent(event(0.9, 0, 2)));
    // Refused because parameter 0.5 is already taken, even though loop 2 is valid and has no event
    // yet. The next two fail for a loop index beyond the three loops and for a null event.
    EXPECT_FALSE(r.addEvent(event(0.5, 2, 1)));
    EXPECT_FALSE(r.addEvent(event(0.6, 7, 1)));
    EXPECT_FALSE(r.addEvent(QEL_LoopIntersectionEvent_ptr()));
    ASSERT_EQ(r.m_eventCount, 4);
    EXPECT_TRUE(r.isBalanced());
    for (std::size_t i = 0; i + 1 < r.m_events.size(); ++i)
        EXPECT_LT(r.m_events[i]->m_parameter, r.m_events[i + 1]->m_parameter);

    // reverse twice is the identity; a copy shares the events it reverses.
    QEL_LoopIntersectionRegistry copy(r);
    // Reversing turns the list round, negates the parameters and swaps types 1 and 2: the last
    // event (0.9, type 2) becomes the first (-0.9, type 1).
    r.reverse();
    EXPECT_EQ(r.m_events[0]->m_parameter, -0.9);
    EXPECT_EQ(r.m_events[0]->m_type, 1);
    // The copy has its own list but the same event objects. It keeps its order, so the event now
    // at the front of r is still at index 3 here, with the negated parameter.
    EXPECT_EQ(copy.m_events[3]->m_parameter, -0.9);
    // This also restores the parameters seen through the copy, which is used again below.
    r.reverse();
    EXPECT_EQ(r.m_events[0]->m_parameter, 0.1);
    EXPECT_EQ(r.m_events[0]->m_type, 1);
    EXPECT_EQ(r.m_events[3]->m_type, 2);

    // Removing loop 0's counter leaves loop 1's events found under their own loop.
    EXPECT_TRUE(copy.removeLoop(0, true));
    EXPECT_EQ(copy.m_eventCount, 2);
    // With loop 0 gone, loop 1 moves into position 0. Positions therefore no longer equal the
    // original loop indices and have to be looked up.
    EXPECT_EQ(copy.positionOf(1), 0u);
    EXPECT_EQ(copy.currentLoopOf(*copy.m_events[0]), 0u);
    EXPECT_TRUE(copy.removeEvent(0));
    // Counter 0 now belongs to the former loop 1, which had two events and has just lost one.
    EXPECT_EQ(copy.m_loopEventCounts[0], 1);
    EXPECT_FALSE(copy.removeEvent(5));
    EXPECT_FALSE(copy.removeLoop(9, false));
    // Removing from the copy does not touch r: the events are shared, the lists and counters are
    // not.
    EXPECT_EQ(r.m_eventCount, 4);

    // The range from 2 to 1 is empty, so nothing is kept. The return value is the number of events
    // dropped, here all 4.
    EXPECT_EQ(r.keepRange(2, 1), 4u);
    EXPECT_EQ(r.m_eventCount, 0);
    EXPECT_TRUE(r.isBalanced());
}

TEST(LoopIntersectionRecords, SectorsFollowTheLoopAroundC)
{
    // The square's trims 0..3 run along its sides from (0, 0); parameters 0..1 on each.
    const QEL_Face_ptr f = squareFace();
    ListOfQEL_Curve2d_ptr out;
    bool forward = false;
    // Checks the two outer ends of the chain in out. The ASSERT guards Start and End on an empty
    // list; it leaves only the lambda, not the test.
    auto ends = [&](QEL_2dPoint a, QEL_2dPoint b) {
        ASSERT_GT(out.size(), 0u);
        EXPECT_NEAR(out.Start()->getPointAtStart().Dist(a), 0.0, 1e-12);
        EXPECT_NEAR(out.End()->getPointAtEnd().Dist(b), 0.0, 1e-12);
    };
    // One piece; and the way round the whole loop.
    ASSERT_TRUE(Access::computeLoopSector(f, 0, 0, 0.25, 0, 0.75, out, true, forward, QEL_FaceUtils::UNDECIDED,
                                          QEL_UNSET));
    EXPECT_TRUE(forward);
    EXPECT_EQ(out.size(), 1u);
    ends(QEL_2dPoint(0.25, 0), QEL_2dPoint(0.75, 0));
    ASSERT_TRUE(Access::computeLoopSector(f, 0, 0, 0.75, 0, 0.25, out, true, forward, QEL_FaceUtils::UNDECIDED,
                                          QEL_UNSET));
    // Going from 0.75 back to 0.25 on the same trim means going all the way round: the rest of
    // trim 0, trims 1, 2 and 3, then the first quarter of trim 0.
    EXPECT_EQ(out.size(), 5u);
    ends(QEL_2dPoint(0.75, 0), QEL_2dPoint(0.25, 0));
    // C on trim 2 between A on 1 and B on 3: from B to A; on trim 0... from A to B.
    ASSERT_TRUE(Access::computeLoopSector(f, 0, 1, 0.5, 3, 0.5, out, true, forward, 2, 0.5));
    EXPECT_FALSE(forward);
    ends(QEL_2dPoint(0, 0.5), QEL_2dPoint(1, 0.5));
    ASSERT_TRUE(Access::computeLoopSector(f, 0, 1, 0.5, 3, 0.5, out, true, forward, 0, 0.5));
    EXPECT_TRUE(forward);
    ends(QEL_2dPoint(1, 0.5), QEL_2dPoint(0, 0.5));
    // A and B on one trim, C on another: on the way only when the way wraps round.
    ASSERT_TRUE(Access::computeLoopSector(f, 0, 0, 0.25, 0, 0.75, out, true, forward, 2, 0.5));
    EXPECT_TRUE(forward);
    // From 0.75 round to 0.25 the way would pass trim 2 and meet C, so the short piece from 0.25
    // to 0.75 is returned instead.
    ASSERT_TRUE(Access::computeLoopSector(f, 0, 0, 0.75, 0, 0.25, out, true, forward, 2, 0.5));
    EXPECT_FALSE(forward);
    EXPECT_EQ(out.size(), 1u);
    ends(QEL_2dPoint(0.25, 0), QEL_2dPoint(0.75, 0));
    // A bad trim empties what was there before.
    out.Append(segment(QEL_2dPoint(0, 0), QEL_2dPoint(1, 1)));
    EXPECT_FALSE(Access::computeLoopSector(f, 0, 9, 0.5, 1, 0.5, out, false, forward, QEL_FaceUtils::UNDECIDED,
                                           QEL_UNSET));
    // Failure must not leave curves from an earlier call behind, as a caller could take them for
    // the sector.
    EXPECT_EQ(out.size(), 0u);
    EXPECT_FALSE(Access::computeLoopSector(f, 4, 0, 0.5, 1, 0.5, out, false, forward, QEL_FaceUtils::UNDECIDED,
                                           QEL_UNSET));
}

TEST(LoopIntersectionRecords, ChainsTessellateAndClosedCurvesTellTheirSense)
{
    QEL_CurveTesselationParameter p;
    QEL_PolylineCurve2d_ptr out;
    ListOfQEL_Curve2d_ptr curves = chain({QEL_2dPoint(0, 0), QEL_2dPoint(1, 0), QEL_2dPoint(1, 1)});
    // The last argument limits the squared distance between the end of one curve and the start of
    // the next.
    ASSERT_TRUE(Access::tesselateCurves(curves, p, out, 1e-4));
    EXPECT_NEAR((*out)[out->getVertexCount() - 1].Dist(QEL_2dPoint(1, 1)), 0.0, 1e-12);
    // A gap of 0.01 (squared 1e-4) is too wide; just below it is joined.
    curves.Append(segment(QEL_2dPoint(1.01, 1), QEL_2dPoint(2, 2)));
    EXPECT_FALSE(Access::tesselateCurves(curves, p, out, 1e-4));
    // Replaces the last curve in place. The gap is now 0.0099, squared 9.801e-5, just under the
    // limit.
    curves.End() = segment(QEL_2dPoint(1.0099, 1), QEL_2dPoint(2, 2));
    EXPECT_TRUE(Access::tesselateCurves(curves, p, out, 1e-4));

    const QEL_Curve2d_ptr ccw = qel_test::nurbs(2, {QEL_2dPoint(1, 0), QEL_2dPoint(1, 1), QEL_2dPoint(-1, 1),
                                                    QEL_2dPoint(-1, -1), QEL_2dPoint(1, -1), QEL_2dPoint(1, 0)});
    // A clone is reverted so that ccw keeps its own direction and both senses can be tested.
    QEL_Curve2d_ptr cw(ccw->clone());
    ASSERT_TRUE(cw->revert());
    for (auto const& c : {ccw, cw}) {
        QEL_PolylineCurve2d_ptr poly;
        poly.Create(new QEL_PolylineCurve2d(10));
        ASSERT_TRUE(c->tesselate(p, *poly));
        // Reversion is expected just for the clockwise copy, which is recognised by its address.
        EXPECT_EQ(Access::needsReversion(c, poly), c.DataPtr() == cw.DataPtr());
    }
}

TEST(LoopIntersectionRecords, TheNextEntryIsTheNearestAlongTheLoop)
{
    // Events on loop 0 of a face; trim parameters as given.
    auto registryOn = [](QEL_Face_ptr const& f, std::vector<std::pair<std::size_t, double>> const& at) {
        QEL_LoopIntersectionRegistry_ptr r;
        r.Create(new QEL_LoopIntersectionRegistry(static_cast<int>(f->getLoopCount())));
        double t = 0.0;
        for (auto const& a : at) {
            QEL_LoopIntersectionEvent_ptr e;
            e.Create(new QEL_LoopIntersectionEvent());
            // Rising parameters 1, 2, 3 and so on keep the sorted registry in the order of the
            // input list, so the indices expected below are positions in that list.
            e->m_parameter = t += 1.0;
            e->m_loopIndex = 0;
            e->m_trimIndex = a.first;
            e->m_trimParameter = a.second;
            r->addEvent(e);
        }
        return r;
    };
    // A loop of one trim: the closed polyline around the square, parameters 0..4.
    ListOfQEL_Curve2d_ptr one;
    one.Append(polyline({QEL_2dPoint(0, 0), QEL_2dPoint(1, 0), QEL_2dPoint(1, 1), QEL_2dPoint(0, 1), QEL_2dPoint(0, 0)}));
    const QEL_Face_ptr single = squareFace(one);
    ASSERT_EQ(single->getOuterLoop()->getTrimCount(), 1u);
    // From 3.2 the loop runs on through its closing point at 4 = 0 to 0.8, a way of 1.6, so entry
    // 1 is found although its trim parameter is smaller.
    EXPECT_EQ(Access::findNextEntry(single, registryOn(single, {{0, 3.2}, {0, 0.8}}), 0, false), 1u);
    const QEL_Face_ptr f = squareFace();
    // With four trims, an event that lies behind the start on the same trim is not accepted as the
    // next one, unlike on the single closed trim above.
    EXPECT_EQ(Access::findNextEntry(f, registryOn(f, {{0, 0.8}, {0, 0.2}}), 0, false), QEL_FaceUtils::UNDECIDED);
    // On the nearest other trim the crossing met first along the loop wins.
    EXPECT_EQ(Access::findNextEntry(f, registryOn(f, {{0, 0.5}, {2, 0.7}, {1, 0.9}, {1, 0.1}}), 0, false), 3u);
    EXPECT_EQ(Access::findNextEntry(f, registryOn(f, {{0, 0.5}, {0, 0.2}}), 1, true), 0u);
    // With no events at all, index 0 names nothing and the answer is ON_FACE, which differs from
    // the UNDECIDED above.
    EXPECT_EQ(Access::findNextEntry(f, registryOn(f, {}), 0, true), QEL_FaceUtils::ON_FACE);
}

TEST(FaceTrimming, ClosedCurvesAcrossHolesMakeOuterLoopsAndIslands)
{
    // With the pick outside, the square [0.2, 0.6]^2 becomes the outer loop less the hole it crosses.
    const QEL_Face_ptr f = squareFace();
    ASSERT_TRUE(f->addLoop(hole(0.5, 0.3, 0.8, 0.5)));
    const QEL_Curve2d_ptr box = polyline({QEL_2dPoint(0.2, 0.2), QEL_2dPoint(0.6, 0.2), QEL_2dPoint(0.6, 0.6),
                                          QEL_2dPoint(0.2, 0.6), QEL_2dPoint(0.2, 0.2)});
    ListOfQEL_Face_ptr result;
    ASSERT_TRUE(QEL_FaceUtils::addTrim(f, box, QEL_2dPoint(0.9, 0.9), result, true, 0.0));
    ASSERT_EQ(result.size(), 1u);
    EXPECT_TRUE(result[0]->isValid());
    EXPECT_EQ(result[0]->getLoopCount(), 1u);
    // The hole overlaps the box in [0.5, 0.6] x [0.3, 0.5], which is 0.02, so 0.14 remains. It
    // becomes a notch in the outer loop, hence the single loop.
    EXPECT_NEAR(faceArea(result[0]), 0.16 - 0.1 * 0.2, 1e-7);

    // A band across both arms of a U-shaped hole closes a ring round [0.3, 0.7] x [0.3, 0.6]:
    // that island becomes a face of its own.
    const QEL_Face_ptr g = squareFace();
    // The U has a base from v = 0.2 to 0.3 and two arms up to v = 0.7, listed clockwise as a hole.
    // The band starts at v = 0.6 and so overlaps both arm tips.
    ASSERT_TRUE(g->addLoop(chain({QEL_2dPoint(0.2, 0.2), QEL_2dPoint(0.2, 0.7), QEL_2dPoint(0.3, 0.7),
                                  QEL_2dPoint(0.3, 0.3), QEL_2dPoint(0.7, 0.3), QEL_2dPoint(0.7, 0.7),
                                  QEL_2dPoint(0.8, 0.7), QEL_2dPoint(0.8, 0.2), QEL_2dPoint(0.2, 0.2)})));
    ASSERT_TRUE(g->isValid());
    const QEL_Curve2d_ptr band = polyline({QEL_2dPoint(0.1, 0.6), QEL_2dPoint(0.9, 0.6), QEL_2dPoint(0.9, 0.8),
                                           QEL_2dPoint(0.1, 0.8), QEL_2dPoint(0.1, 0.6)});
    ASSERT_TRUE(QEL_FaceUtils::addTrim(g, band, QEL_2dPoint(0.5, 0.75), result, true, 0.0));
    ASSERT_EQ(result.size(), 2u);
    double areas[2] = {faceArea(result[0]), faceArea(result[1])};
    // Sorted by size, so the test does not depend on which of the two faces comes first.
    if (areas[0] < areas[1])
        std::swap(areas[0], areas[1]);
    // The new hole's outline is the U and the band plus the enclosed island: 0.14 + 0.16 - 0.02 +
    // 0.12 = 0.4. The island itself is the second face, 0.4 wide and 0.3 high.
    EXPECT_NEAR(areas[0], 1.0 - 0.4, 1e-7);
    EXPECT_NEAR(areas[1], 0.4 * 0.3, 1e-7);
    for (std::size_t k = 0; k < 2; ++k) {
        EXPECT_TRUE(result[k]->isValid());
        EXPECT_FALSE(active(result[k], 0.5, 0.75));
        EXPECT_FALSE(active(result[k], 0.25, 0.4));
    }
}

TEST(FaceTrimming, ACurvedCutEndsWhereItCrossesTheLoop)
{
    // The quadratic (0.25, -0.25), (0.75, 0.5), (0.25, 1.25): y = -0.25 + 1.5 t, x = 0.25 + t - t^2,
    // so it crosses the square's bottom and top at t = 1/6 and 5/6, x = 0.25 + 5/36.
    const QEL_Curve2d_ptr arc = qel_test::nurbs(2, {QEL_2dPoint(0.25, -0.25), QEL_2dPoint(0.75, 0.5),
                                                    QEL_2dPoint(0.25, 1.25)});
    const QEL_Face_ptr f = squareFace();
    ListOfQEL_Face_ptr result;
    ASSERT_TRUE(QEL_FaceUtils::addTrim(f, arc, QEL_2dPoint(0.9, 0.5), result, true, 0.0));
    ASSERT_EQ(result.size(), 1u);
    EXPECT_TRUE(result[0]->isValid());
    const QEL_FaceLoop_ptr outer = result[0]->getOuterLoop();
    const QEL_FaceTrim_ptr piece = outer->getFaceTrim(outer->getTrimCount() - 1);
    const double x = 0.25 + 5.0 / 36.0;
    const QEL_2dPoint ends[2] = {piece->getPointAtStart(), piece->getPointAtEnd()};
    // Each end may lie on the bottom or the top crossing, as the direction of the piece is left
    // open here.
    EXPECT_NEAR(std::fmin(ends[0].Dist(QEL_2dPoint(x, 0)), ends[0].Dist(QEL_2dPoint(x, 1))), 0.0, 1e-7);
    EXPECT_NEAR(std::fmin(ends[1].Dist(QEL_2dPoint(x, 0)), ends[1].Dist(QEL_2dPoint(x, 1))), 0.0, 1e-7);
    // The two checks above would also pass if both ends sat on the same crossing. The true
    // distance is 1, so this rules that out.
    EXPECT_GT(ends[0].Dist(ends[1]), 0.9);
    // At v = 0.5 the curve passes u = 0.5.
    EXPECT_TRUE(active(result[0], 0.45, 0.5));
    // The crossings lie at u of about 0.389, so a straight chord between them would put 0.45 on
    // the removed side. Together, 0.45 kept and 0.55 lost show that the cut follows the bulge to u
    // = 0.5.
    EXPECT_FALSE(active(result[0], 0.55, 0.5));
    EXPECT_TRUE(active(result[0], 0.05, 0.05));
}
