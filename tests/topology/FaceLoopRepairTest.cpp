#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "LoopFixtures.h"

using qel_test::chain;
using qel_test::plane;
using qel_test::polyline;
using qel_test::segment;
using qel_test::TestLoop;

namespace {

const QEL_FaceLoop::Type OUTER = QEL_FaceLoop::OUTER;

struct Made {
    QEL_FaceLoop_ptr keep;
    TestLoop* loop;
    TestLoop* operator->() const { return loop; }
};

Made make(ListOfQEL_Curve2d_ptr const& curves, QEL_Surface3d_ptr const& surface, double gap = 1e-6,
          bool skip = false)
{
    Made m;
    m.loop = new TestLoop(OUTER, gap, surface, curves, skip);
    m.keep.Create(m.loop);
    return m;
}

ListOfQEL_Curve2d_ptr list(std::initializer_list<QEL_Curve2d_ptr> curves)
{
    ListOfQEL_Curve2d_ptr l;
    for (auto const& c : curves)
        l.Append(c);
    return l;
}

std::vector<QEL_2dPoint> ends(TestLoop const& loop)
{
    std::vector<QEL_2dPoint> p;
    for (std::size_t k = 0; k < loop.getTrimCount(); ++k) {
        p.push_back(loop.trim(k)->getPointAtStart());
        p.push_back(loop.trim(k)->getPointAtEnd());
    }
    return p;
}

// Every junction of the loop meets exactly.
bool closedExactly(TestLoop const& loop)
{
    const std::size_t n = loop.getTrimCount();
    for (std::size_t k = 0; k < n; ++k) {
        if (loop.trim(k)->getPointAtEnd() != loop.trim((k + 1) % n)->getPointAtStart())
            return false;
    }
    return true;
}

// The plane over [-1, 2]^2: the unit square's corners lie on no domain bound.
QEL_Surface3d_ptr wide() { return plane(QEL_Interval(-1.0, 2.0), QEL_Interval(-1.0, 2.0)); }

const QEL_2dPoint A(0.0, 0.0), B(1.0, 0.0), C(1.0, 1.0), D(0.0, 1.0);

} // namespace

TEST(FaceLoopRepair, ClosedLoopsStayAsTheyAre)
{
    const Made m = make(chain({A, B, C, D, A}), wide());
    const std::vector<QEL_2dPoint> before = ends(*m.loop);
    EXPECT_FALSE(m->closeTrimGaps(0.0, true));
    EXPECT_EQ(ends(*m.loop), before);
    EXPECT_EQ(m->getState(), 0);
    const Made empty = make(ListOfQEL_Curve2d_ptr(), wide());
    EXPECT_FALSE(empty->closeTrimGaps(0.0, true));
}

TEST(FaceLoopRepair, GapPointsAreMeansBoundsOrTangentMeetings)
{
    struct Case {
        QEL_Surface3d_ptr surface;
        std::vector<QEL_2dPoint> corners;
        QEL_2dPoint junction;
        const char* name;
    };
    const Case cases[] = {
        // The tangent lines meet at the corner (1, 0): ahead of the first end, behind the second start.
        {wide(), {A, B, QEL_2dPoint(1.0, 0.001), C, D, A}, B, "tangents meet"},
        // The lines meet behind the first trim's end: the mean.
        {wide(), {A, QEL_2dPoint(0.5, 0.0), QEL_2dPoint(0.499, 0.001), QEL_2dPoint(0.499, 1.0), D, A},
         QEL_2dPoint(0.4995, 0.0005), "mean"},
        // Both ends on the bound v = 0 of the unit domain: the junction stays on it.
        {plane(), {A, QEL_2dPoint(0.5, 0.0), QEL_2dPoint(0.501, 0.0), C, D, A}, QEL_2dPoint(0.5005, 0.0), "bound"},
    };
    for (Case const& c : cases) {
        // The gap sits between segment 0 and segment 1 (the chain skips the step from corner 1 to 2).
        ListOfQEL_Curve2d_ptr curves;
        curves.Append(segment(c.corners[0], c.corners[1]));
        for (std::size_t k = 2; k + 1 < c.corners.size(); ++k)
            curves.Append(segment(c.corners[k], c.corners[k + 1]));
        const Made m = make(curves, c.surface, 1e-6);
        EXPECT_EQ(m->getState(), 8) << c.name;
        // A tolerance does not close a gap wider than the snap tolerances.
        ASSERT_TRUE(m->closeTrimGaps(0.1, true)) << c.name;
        EXPECT_LT(m->trim(0)->getPointAtEnd().Dist(c.junction), 1e-15) << c.name;
        EXPECT_LT(m->trim(1)->getPointAtStart().Dist(c.junction), 1e-15) << c.name;
        EXPECT_TRUE(closedExactly(*m.loop)) << c.name;
        EXPECT_EQ(m->getState(), 0) << c.name;
        // The others kept their ends.
        EXPECT_EQ(m->trim(0)->getPointAtStart(), c.corners[0]) << c.name;
        EXPECT_EQ(m->trim(1)->getPointAtEnd(), c.corners[3]) << c.name;
    }
}

TEST(FaceLoopRepair, ClosingJunctionAcrossTheSeamIsLeftAlone)
{
    // Once around in u: the last trim ends at u = 1 where the first starts at u = 0.
    const QEL_2dPoint s(0.0, 0.2), m1(0.5, 0.2), m2(0.5, 0.2005), e(1.0, 0.2);
    const Made m = make(list({segment(s, m1), segment(m2, e)}), plane(), 1e-6, true);
    ASSERT_TRUE(m->closeTrimGaps(0.0, false));
    EXPECT_EQ(m->trim(0)->getPointAtStart(), s);
    EXPECT_EQ(m->trim(1)->getPointAtEnd(), e);
    EXPECT_EQ(m->trim(0)->getPointAtEnd(), m->trim(1)->getPointAtStart());
}

TEST(FaceLoopRepair, TinyTrimsAreDroppedOrReplacedByOneStraightTrim)
{
    // Three trims of 4e-5 up the right side: 1.2e-4 together, above 1e-4, so one straight trim.
    const QEL_2dPoint p1(1.0, 4e-5), p2(1.0, 8e-5), p3(1.0, 1.2e-4);
    const Made run = make(list({segment(A, B), segment(B, p1), segment(p1, p2), segment(p2, p3), segment(p3, C),
                                segment(C, D), segment(D, A)}),
                          wide());
    ASSERT_EQ(run->getState(), 0);
    EXPECT_EQ(run->removeTinyTrimCurves(1e-4, true), 3u);
    ASSERT_EQ(run->getTrimCount(), 5u);
    const QEL_FaceTrim_ptr straight = run->trim(1);
    EXPECT_EQ(straight->getPointAtStart(), B);
    EXPECT_EQ(straight->getPointAtEnd(), p3);
    EXPECT_TRUE(straight->getTrimCurve(false)->IsAKindOf("QEL_PolylineCurve2d"));
    EXPECT_NEAR(straight->getDomain().getMin(), 0.0, 0.0);
    EXPECT_NEAR(straight->getDomain().getMax(), 1.2e-4, 1e-18);
    EXPECT_TRUE(closedExactly(*run.loop));

    // One trim of 5e-5 between long ones: dropped, its neighbours joined.
    const QEL_2dPoint q(1.0, 5e-5);
    const Made single = make(chain({A, B, q, C, D, A}), wide());
    EXPECT_EQ(single->removeTinyTrimCurves(0.0, true), 1u);
    ASSERT_EQ(single->getTrimCount(), 4u);
    EXPECT_TRUE(closedExactly(*single.loop));
    single->checkState(0x7f, 0x1f);
    EXPECT_EQ(single->getState(), 0);
}

TEST(FaceLoopRepair, TinyTrimToleranceIsNormalised)
{
    // A trim of 0.05 on a plane over [0, 10]^2: tiny for tolerances acting as 0.1, not for 0.04.
    const QEL_Surface3d_ptr big = plane(QEL_Interval(-1.0, 10.0), QEL_Interval(-1.0, 10.0));
    const QEL_2dPoint q(1.0, 0.05);
    struct Case {
        double tolerance;
        std::size_t removed;
    };
    for (Case c : {Case{1.0, 1}, Case{0.1, 1}, Case{0.04, 0}, Case{0.0, 0}, Case{-3.0, 0}}) {
        const Made m = make(chain({A, B, q, C, D, A}), big);
        EXPECT_EQ(m->removeTinyTrimCurves(c.tolerance, true), c.removed) << c.tolerance;
        EXPECT_EQ(m->getTrimCount(), 5 - c.removed) << c.tolerance;
    }
}

TEST(FaceLoopRepair, TinyTrimRemovalRefusals)
{
    // All tiny and together within the tolerance: unchanged.
    const QEL_2dPoint a(0.5, 0.5), b(0.5 + 2e-5, 0.5), c(0.5 + 2e-5, 0.5 + 2e-5);
    const Made small = make(chain({a, b, c, a}), wide());
    EXPECT_EQ(small->removeTinyTrimCurves(1e-4, true), 0u);
    EXPECT_EQ(small->getTrimCount(), 3u);

    // A trim without a valid surface curve: refused before any change.
    const Made outside =
        make(list({segment(A, B), segment(B, QEL_2dPoint(1.0, 5e-5)), segment(QEL_2dPoint(1.0, 5e-5), QEL_2dPoint(3.0, 3.0))}),
             plane(), 1e-6, true);
    const std::vector<QEL_2dPoint> before = ends(*outside.loop);
    EXPECT_EQ(outside->removeTinyTrimCurves(1e-4, true), static_cast<std::size_t>(-2));
    EXPECT_EQ(ends(*outside.loop), before);
}

TEST(FaceLoopRepair, ShakyTrimsAreCutBackOrRemovedAsSpikes)
{
    // The second trim runs from B back along the first to (0.6, 0): removed, the first cut there.
    const QEL_2dPoint back(0.6, 0.0);
    const Made cut = make(list({segment(A, B), segment(B, back), segment(back, QEL_2dPoint(0.6, 1.0)),
                                segment(QEL_2dPoint(0.6, 1.0), D), segment(D, A)}),
                          wide(), 1e-6, true);
    EXPECT_EQ(cut->removeShakyTrimCurves(1e-4, true), 1u);
    ASSERT_EQ(cut->getTrimCount(), 4u);
    EXPECT_LT(cut->trim(0)->getPointAtEnd().Dist(back), 1e-9);
    EXPECT_LT(std::fabs(cut->trim(0)->getTrimDomain().getMax() - 0.6), 1e-9);
    EXPECT_TRUE(closedExactly(*cut.loop));
    cut->checkState(0x7f, 0x1f);
    EXPECT_EQ(cut->getState(), 0);

    // Out to (0.5, 0.3) and back: both trims of the spike go.
    const QEL_2dPoint m(0.5, 0.0), tip(0.5, 0.3);
    const Made spike = make(list({segment(A, m), segment(m, tip), segment(tip, m), segment(m, B), segment(B, C),
                                  segment(C, D), segment(D, A)}),
                            wide(), 1e-6, true);
    EXPECT_EQ(spike->removeShakyTrimCurves(1e-4, true), 2u);
    ASSERT_EQ(spike->getTrimCount(), 5u);
    EXPECT_TRUE(closedExactly(*spike.loop));

    // A spike made of reverted trims is found in trim orientation too.
    const Made reverted = make(list({segment(A, m), segment(tip, m), segment(m, tip), segment(m, B), segment(B, C),
                                     segment(C, D), segment(D, A)}),
                               wide(), 1e-6, false);
    // The spike's two trims run over each other: a crossing away from their junction.
    ASSERT_EQ(reverted->getState(), 32);
    ASSERT_TRUE(reverted->trim(1)->isReverted());
    EXPECT_EQ(reverted->removeShakyTrimCurves(1e-4, true), 2u);
    EXPECT_EQ(reverted->getTrimCount(), 5u);

    // One trim, even a closed one folding back on itself, is never changed; so is a proper loop.
    const Made one = make(list({polyline({A, B, A})}), wide(), 1e-6, true);
    EXPECT_EQ(one->removeShakyTrimCurves(1e-4, true), 0u);
    EXPECT_EQ(one->getTrimCount(), 1u);
    const Made square = make(chain({A, B, C, D, A}), wide());
    EXPECT_EQ(square->removeShakyTrimCurves(1e-4, true), 0u);
    EXPECT_EQ(square->getTrimCount(), 4u);

    // Two trims forming a spike: both go, the loop is left empty with state 2, not emptied twice.
    const Made pair = make(list({segment(A, B), segment(B, A)}), wide(), 1e-6, true);
    EXPECT_EQ(pair->removeShakyTrimCurves(1e-4, true), 2u);
    EXPECT_EQ(pair->getTrimCount(), 0u);
    EXPECT_EQ(pair->getState(), 2);
}
