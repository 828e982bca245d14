/*
 * Checks how QEL_BlendSurfaceCreator stores settings and turns input chains into assembled strips;
 * the one call of run() here has no input and must fail. Tests that use chains hand them to
 * setInputStrips and then read the assembled strips, the leading index and the links, with no
 * run() in between. Link parameters and link points are parallel to the assembled strips, not to
 * the chains given, so an index into the input may not fit them. The shared helper ties these
 * three lists together by evaluating each strip at its link parameters.
 */
#include <gtest/gtest.h>

#include <vector>

#include "ChainTestCurves.h"
#include "qel/operators/BlendSurfaceCreator.h"

using namespace chain_test;

namespace {

ListOfListOfQEL_Strip_ptr given(std::vector<ListOfQEL_Strip_ptr> const& chains) { return qel_test::listOf<ListOfListOfQEL_Strip_ptr>(chains); }

// Every link parameter evaluates to its link point on its assembled strip.
void expectLinksOnStrips(QEL_BlendSurfaceCreator const& op, double tol)
{
    ListOfQEL_Strip_ptr assembled;
    op.getAssembledStrips(assembled);
    // The size checks come before the indexing below. A failed ASSERT leaves only this helper, so
    // the calling test still runs on.
    ASSERT_EQ(op.getLinkParameters().size(), assembled.size());
    ASSERT_EQ(op.getLinkPoints().size(), assembled.size());
    for (std::size_t i = 0; i < assembled.size(); ++i) {
        QEL_ListOfDouble const& params = op.getLinkParameters()[i];
        ListOfQEL_3dPoint const& points = op.getLinkPoints()[i];
        ASSERT_EQ(params.size(), points.size());
        for (std::size_t k = 0; k < params.size(); ++k)
            EXPECT_LT(assembled[i]->getPointAt(params[k]).Dist(points[k]), tol) << i << " " << k;
    }
}

} // namespace

TEST(BlendSurfaceCreator, DefaultsAndClampedSetters)
{
    QEL_BlendSurfaceCreator op;
    EXPECT_FALSE(op.getSharedOptions().knotMerging);
    EXPECT_EQ(op.getLeadingChainIndex(), kNone);
    EXPECT_TRUE(op.getSettings().matching);
    EXPECT_EQ(op.getSide(0)->endScaling[1], 1.0);
    EXPECT_EQ(op.getSide(1)->smoothFactor, QEL_UNSET);
    // Sides are numbered 0 and 1; another index gives a null pointer, which the setter calls
    // further down rely on being harmless.
    EXPECT_EQ(op.getSide(2), nullptr);
    EXPECT_EQ(op.getRunState().realisedEndAngle[1][0], QEL_UNSET);
    // The point starts at a value other than the origin, so the check below proves that the call
    // wrote to it even though there is no deviation to report.
    QEL_3dPoint onResult(5, 5, 5);
    EXPECT_EQ(op.getMaxDeviation(0, &onResult, nullptr), QEL_UNSET);
    EXPECT_EQ(onResult, QEL_3dPoint::Origin);
    EXPECT_EQ(op.getMaxDeviation(-1, nullptr, nullptr), QEL_UNSET);

    // Continuity is capped at 4: 7 becomes 4, and the end pair {5, 2} becomes {4, 2}. The calls
    // with side 2, side -1 or a null array must change nothing, which is why side 1 keeps
    // continuity 0 and side 0 keeps length ratio 1.0 and end continuity 0.
    op.setContinuity(0, 7);
    const int ends[2] = {5, 2};
    op.setEndContinuity(1, ends);
    op.setContinuity(2, 3);
    op.setLengthRatio(-1, 9.0);
    op.setEndContinuity(0, nullptr);
    EXPECT_EQ(op.getSide(0)->continuity, 4);
    EXPECT_EQ(op.getSide(1)->endContinuity[0], 4);
    EXPECT_EQ(op.getSide(1)->endContinuity[1], 2);
    EXPECT_EQ(op.getSide(0)->endContinuity[0], 0);
    EXPECT_EQ(op.getSide(1)->continuity, 0);
    EXPECT_EQ(op.getSide(0)->lengthRatio, 1.0);
    EXPECT_FALSE(op.run());
    EXPECT_EQ(op.getResult().size(), 0u);
}

// The surface construction reads a value, a flag and a point per station: only the stations that
// all three lists describe are kept.
TEST(BlendSurfaceCreator, InnerScalingKeepsTheStationsOfTheShortestList)
{
    QEL_BlendSurfaceCreator op;
    QEL_ListOfDouble values;
    values.Append(0.5);
    values.Append(2.0);
    values.Append(3.0);
    QEL_ListOfBool flags;
    flags.Append(true);
    flags.Append(false);
    ListOfQEL_3dPoint points;
    // The lists hold 3 values, 2 flags and 4 points, so two stations remain: (0.5, true, x = 0)
    // and (2.0, false, x = 1).
    for (int k = 0; k < 4; ++k)
        points.Append(QEL_3dPoint(k, 0, 0));
    op.setInnerScaling(1, values, flags, points);
    QEL_BlendSurfaceCreator::Side const& side = *op.getSide(1);
    ASSERT_EQ(side.innerScalingValues.size(), 2u);
    ASSERT_EQ(side.innerScalingFlags.size(), 2u);
    ASSERT_EQ(side.innerScalingPoints.size(), 2u);
    EXPECT_EQ(side.innerScalingValues[1], 2.0);
    EXPECT_FALSE(side.innerScalingFlags[1]);
    EXPECT_EQ(side.innerScalingPoints[1], QEL_3dPoint(1, 0, 0));
    EXPECT_EQ(op.getSide(0)->innerScalingValues.size(), 0u);
}

// A chain that cannot be joined (here: nothing in it) is dropped; the leading index keeps naming
// the same chain among the assembled strips.
TEST(BlendSurfaceCreator, DroppedChainsMoveTheLeadingIndex)
{
    const ListOfQEL_Strip_ptr a = strips(polygon({{0, 0, 0}, {1, 0, 0}}));
    const ListOfQEL_Strip_ptr c = strips(polygon({{0, 2, 0}, {1, 2, 0}}));
    const ListOfQEL_Strip_ptr d = strips(polygon({{0, 3, 0}, {1, 3, 0}}));
    ListOfQEL_Strip_ptr empty;
    ListOfQEL_Strip_ptr nulls;
    nulls.Append(QEL_Strip_ptr());
    // The field leading indexes the chains as given, while expected indexes the assembled strips;
    // assembled is the number of chains that survive.
    struct Case {
        std::vector<ListOfQEL_Strip_ptr> chains;
        std::size_t leading;
        std::size_t assembled;
        std::size_t expected;
    };
    // In {a, empty, c} the middle chain goes, so c moves from 2 to 1. Index 1 named the dropped
    // chain and 5 names none, so both end as kNone. A chain holding just a null strip is dropped
    // as well, which takes d from 3 to 1.
    const std::vector<Case> cases = {
        {{a, empty, c}, 2, 2, 1},
        {{a, empty, c}, 1, 2, kNone},
        {{a, empty, c}, 0, 2, 0},
        {{a, empty, c}, 5, 2, kNone},
        {{a, empty, nulls, d}, 3, 2, 1},
        {{empty, a}, kNone, 1, kNone},
        {{}, 0, 0, kNone},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        QEL_BlendSurfaceCreator op;
        op.setInputStrips(given(cases[i].chains), cases[i].leading);
        ListOfQEL_Strip_ptr assembled;
        op.getAssembledStrips(assembled);
        EXPECT_EQ(assembled.size(), cases[i].assembled) << i;
        EXPECT_EQ(op.getLeadingChainIndex(), cases[i].expected) << i;
        EXPECT_EQ(op.getLinkParameters().size(), assembled.size()) << i;
    }
}

TEST(BlendSurfaceCreator, ReversedOpenStripNegatesItsLinks)
{
    const ListOfQEL_Strip_ptr first = strips(polygon({{0, 0, 0}, {3, 0, 0}}));
    // Runs against the first chain, from x = 3 down to x = 0, with inner joints at x = 2 and x =
    // 1.
    const ListOfQEL_Strip_ptr second = strips(polygon({{3, 1, 0}, {2, 1, 0}, {1, 1, 0}, {0, 1, 0}}));
    const QEL_3dPoint hostStart = second[0]->getPointAtStart();
    QEL_BlendSurfaceCreator op;
    op.setInputStrips(given({first, second}), 1);
    ListOfQEL_Strip_ptr assembled;
    op.getAssembledStrips(assembled);
    ASSERT_EQ(assembled.size(), 2u);
    EXPECT_EQ(op.getLeadingChainIndex(), 1u);
    // The second strip now runs as the first: from x = 0 to x = 3.
    EXPECT_LT(assembled[1]->getPointAtStart().Dist({0, 1, 0}), 1e-12);
    // Reversal maps a parameter t to -t, so [0, 3] becomes [-3, 0]. The joint at x = 1 lay at 2
    // and now comes first at -2; the joint at x = 2 lay at 1 and follows at -1.
    EXPECT_NEAR(assembled[1]->getDomain().getMin(), -3.0, 1e-12);
    EXPECT_NEAR(assembled[1]->getDomain().getMax(), 0.0, 1e-12);
    QEL_ListOfDouble const& params = op.getLinkParameters()[1];
    ASSERT_EQ(params.size(), 2u);
    EXPECT_NEAR(params[0], -2.0, 1e-12);
    EXPECT_NEAR(params[1], -1.0, 1e-12);
    EXPECT_LT(op.getLinkPoints()[1][0].Dist({1, 1, 0}), 1e-12);
    expectLinksOnStrips(op, 1e-9);
    // The host's strips are untouched.
    EXPECT_EQ(second[0]->getPointAtStart(), hostStart);
    EXPECT_EQ(second[0]->getDomain().getMin(), 0.0);
    for (std::size_t k = 0; k < second.size(); ++k)
        EXPECT_NE(second[k].DataPtr(), assembled[1].DataPtr());
}

// Closed strips whose seams do not correspond: after the seam shift the links are rebuilt on
// the strip, the closure last at its end point.
TEST(BlendSurfaceCreator, SeamShiftRebuildsLinksOnTheStrip)
{
    // The second loop starts at corner 2 instead of 0 and runs with the first loop for turn 1,
    // against it for -1, so the shift is tested with and without a reversal.
    for (int turn : {1, -1}) {
        const ListOfQEL_Strip_ptr first = strips(pieces({{corner(0, 0), corner(0, 1)},
                                                         {corner(0, 1), corner(0, 2)},
                                                         {corner(0, 2), corner(0, 3)},
                                                         {corner(0, 3), corner(0, 0)}}));
        const ListOfQEL_Strip_ptr second =
            strips(pieces({{corner(1, 2), corner(1, 2 + turn)}, {corner(1, 2 + turn), corner(1, 2 + 2 * turn)},
                           {corner(1, 2 + 2 * turn), corner(1, 2 + 3 * turn), corner(1, 2)}}));
        QEL_BlendSurfaceCreator op;
        op.setStripTolerances(0.01, kPi);
        op.setInputStrips(given({first, second}), kNone);
        ListOfQEL_Strip_ptr assembled;
        op.getAssembledStrips(assembled);
        ASSERT_EQ(assembled.size(), 2u);
        expectLinksOnStrips(op, 1e-9);
        ListOfQEL_3dPoint const& points = op.getLinkPoints()[1];
        // Three pieces give two inner joints plus the closure, hence at least three links. The
        // check also keeps End() below from being called on an empty list.
        ASSERT_GE(points.size(), 3u);
        EXPECT_LT(points.End().Dist(assembled[1]->getPointAtEnd()), 1e-9);
        EXPECT_NEAR(op.getLinkParameters()[1].End(), assembled[1]->getDomain().getMax(), 1e-9);
        // Both strips start at corresponding places and run the same way round.
        const QEL_3dVector d0 = assembled[0]->getTangentAt(assembled[0]->getDomain().getMin());
        const QEL_3dVector d1 = assembled[1]->getTangentAt(assembled[1]->getDomain().getMin());
        // The tangents are compared by sign alone: a positive dot product shows the same sense of
        // travel, also for turn -1, where the input loops run in opposite senses.
        EXPECT_GT(d0 * d1, 0.0);
    }
}
