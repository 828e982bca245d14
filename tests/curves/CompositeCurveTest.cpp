/*
 * Builds chains of curve segments and checks how appending, inserting and removing segments shift
 * their domains, how a parameter finds its segment, and what evaluation, copying and NURBS
 * conversion return. The bodies are templates run for the types in Kinds, so coordinates go
 * through K::point and expectations have to hold whatever the dimension. Chains hold the caller's
 * curve objects by pointer, which is why tests compare DataPtr() and read new domains through
 * handles they kept from before. Copying or cloning a chain is the exception, since it clones the
 * segments. Refused calls are tested as closely as accepted ones: the count, domains and gap
 * tolerance must be as they were.
 */
#include "CompositeCurveTestHelpers.h"

#include "qel/curves/PolylineCurve2d.h"
#include "qel/curves/PolylineCurve3d.h"
#include "qel/fitting/detail/CurveParameterServices.h"
#include "qel/math/BoundingBox.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "support/TestCurves.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

using namespace qel_composite_test;

namespace {

// The fixture holds no state; it only gives the typed suite a name to instantiate for Kinds. Tests
// build their own curves, so moving a shared segment in one cannot affect another.
template <class K>
class CompositeCurveTwins : public ::testing::Test {};
TYPED_TEST_SUITE(CompositeCurveTwins, Kinds);

} // namespace

// The chain's existing domain stays fixed and the new curve is shifted to it. The start segment
// lies on [3, 5], so a curve of length 2 appended at the end moves from [0, 2] to [5, 7].
TYPED_TEST(CompositeCurveTwins, AppendMovesTheCurveNextToItsNeighbourKeepingItsLength)
{
    using K = TypeParam;
    typename K::List start;
    start.Append(line<K>(K::point(0, 0), K::point(2, 0), QEL_Interval(3, 5)));
    auto chain = chainOf<K>(start);
    auto after = line<K>(K::point(2, 0), K::point(4, 0), QEL_Interval(0, 2));
    ASSERT_TRUE(chain->append(after, false, false, 1e-3));
    EXPECT_EQ(after->getDomain(), QEL_Interval(5, 7)); // the caller's object moved
    EXPECT_EQ(chain->getDomain(), QEL_Interval(3, 7));
    EXPECT_TRUE(chain->isValid());

    // The third argument puts the curve at the front. Its end must then meet the chain's start at
    // parameter 3, so [0, 2] becomes [1, 3] and the parameters already in use do not change.
    auto before = line<K>(K::point(-2, 0), K::point(0, 0), QEL_Interval(0, 2));
    ASSERT_TRUE(chain->append(before, false, true, 1e-3));
    EXPECT_EQ(before->getDomain(), QEL_Interval(1, 3));
    EXPECT_EQ(chain->getSegmentAtStart().DataPtr(), before.DataPtr());
    EXPECT_EQ(chain->getSegmentAtEnd().DataPtr(), after.DataPtr());
    // The chain traces its segments at their own parameters.
    for (double t : {1.0, 2.5, 3.0, 4.2, 6.9})
        EXPECT_NEAR(chain->getPointAt(t).Dist(K::point(t - 3.0, 0)), 0.0, 1e-14) << t;
}

TYPED_TEST(CompositeCurveTwins, AppendTestsTheGapAndKeepsTheLargestGapTolerance)
{
    using K = TypeParam;
    // The chain ends at x = 1. The far line starts 0.02 beyond it, over the tolerance of 0.01, and
    // the near one 0.005 beyond it, within the tolerance.
    auto chain = lineChain<K>({0, 1});
    auto far = line<K>(K::point(1.02, 0), K::point(2, 0), QEL_Interval(0, 1));
    EXPECT_FALSE(chain->append(far, false, false, 0.01));
    EXPECT_EQ(chain->getSegmentCount(), 1u);
    EXPECT_EQ(far->getDomain(), QEL_Interval(0, 1));
    EXPECT_EQ(chain->getGapTolerance(), 1e-3);
    // A NaN tolerance accepts nothing. The final count of 3 covers this call too: one original
    // segment plus the two accepted appends.
    EXPECT_FALSE(chain->append(far, false, false, std::numeric_limits<double>::quiet_NaN()));

    auto near = line<K>(K::point(1.005, 0), K::point(2, 0), QEL_Interval(0, 1));
    ASSERT_TRUE(chain->append(near, false, false, 0.01));
    EXPECT_EQ(chain->getGapTolerance(), 0.01);
    // The smaller tolerance of 0.002 applies to this append's own test only. The stored value must
    // stay at 0.01, because the earlier junction really has a gap of 0.005.
    EXPECT_TRUE(chain->append(line<K>(K::point(2, 0), K::point(3, 0), QEL_Interval(0, 1)), false, false, 0.002));
    EXPECT_EQ(chain->getGapTolerance(), 0.01);
    EXPECT_EQ(chain->getSegmentCount(), 3u);
}

TYPED_TEST(CompositeCurveTwins, NurbsNeighboursMergeWhenAsked)
{
    using K = TypeParam;
    auto chain = lineChain<K>({0, 1});
    // Appended last, but it begins at (1, sin 1), which is where the vertical line merged below
    // ends, so it meets the chain without a gap.
    auto next = wave<K>(1, 2, QEL_Interval(0, 1));
    auto first = chain->getSegment(0);
    ASSERT_TRUE(chain->append(line<K>(K::point(1, 0), K::point(1, std::sin(1.0)), QEL_Interval(0, 1)), true, false,
                              1e-3));
    EXPECT_EQ(chain->getSegmentCount(), 1u);
    // Merging extends the segment object already in the chain instead of replacing it, so handles
    // to that segment now see the longer curve. Parameter 1.5 is then halfway up the added line,
    // at height 0.5 sin 1.
    EXPECT_EQ(chain->getSegment(0).DataPtr(), first.DataPtr());
    EXPECT_EQ(chain->getDomain(), QEL_Interval(0, 2));
    EXPECT_NEAR(chain->getPointAt(1.5).Dist(K::point(1, 0.5 * std::sin(1.0))), 0.0, 1e-14);
    // Without the flag a meeting NURBS curve becomes a segment of its own.
    ASSERT_TRUE(chain->append(next, false, false, 1e-3));
    EXPECT_EQ(chain->getSegmentCount(), 2u);
}

// Appending a chain adds its segments one by one, never the chain itself as a segment. The segment
// objects are shared, so both chains see the moved domains afterwards.
TYPED_TEST(CompositeCurveTwins, ChainsAreFlattenedInTheirOwnOrder)
{
    using K = TypeParam;
    typename K::List one;
    one.Append(line<K>(K::point(0, 0), K::point(1, 0), QEL_Interval(10, 11)));
    auto chain = chainOf<K>(one);
    typename K::List three;
    for (int i = 0; i < 3; ++i)
        three.Append(line<K>(K::point(i - 3.0, 0), K::point(i - 2.0, 0), QEL_Interval(i, i + 1)));
    auto other = chainOf<K>(three, 0.05);
    ASSERT_TRUE(chain->append(other, false, true, 1e-3));
    ASSERT_EQ(chain->getSegmentCount(), 4u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(chain->getSegment(i).DataPtr(), three[i].DataPtr()) << i;
    // Going in at the front, the pieces have to end at parameter 10. The one that ends at x = 0
    // lands on [9, 10] and the other two on [8, 9] and [7, 8], so the relative order of the other
    // chain is kept.
    EXPECT_EQ(domainsOf<K>(chain), (std::vector<QEL_Interval>{QEL_Interval(7, 8), QEL_Interval(8, 9),
                                                                QEL_Interval(9, 10), QEL_Interval(10, 11)}));
    EXPECT_EQ(chain->getGapTolerance(), 0.05); // the other chain's larger tolerance
    EXPECT_TRUE(chain->isValid());

    // A chain made from a chain shares its segments and its gap tolerance.
    typename K::Chain copy{typename K::CurvePtr(chain)};
    EXPECT_EQ(copy.getSegmentCount(), 4u);
    EXPECT_EQ(copy.getSegment(3).DataPtr(), chain->getSegment(3).DataPtr());
    EXPECT_EQ(copy.getGapTolerance(), 0.05);

    // Flattening stops at the first refusal and keeps what it added before.
    typename K::ChainPtr mixed;
    mixed.Create(new typename K::Chain());
    // The domain [9, 10] is chosen so that the shared segment inserted behind it already starts at
    // the right parameter. With another value the insertion would move that segment and break the
    // first chain, which still holds it at [10, 11].
    ASSERT_TRUE(mixed->insertAt(0, line<K>(K::point(1, 0), K::point(2, 0), QEL_Interval(9, 10))));
    ASSERT_TRUE(mixed->insertAt(1, chain->getSegment(3)));
    EXPECT_EQ(chain->getSegment(3)->getDomain(), QEL_Interval(10, 11));
    // The first segment of mixed is new and goes in at [11, 12]; the second is already in the
    // chain and is refused. The tolerance of 10.0 rules out a gap as the reason. The call returns
    // false although the chain has grown, so a false result does not mean an unchanged chain when
    // a chain is appended.
    EXPECT_FALSE(chain->append(mixed, false, false, 10.0));
    EXPECT_EQ(chain->getSegmentCount(), 5u);
    EXPECT_EQ(chain->getSegmentAtEnd().DataPtr(), mixed->getSegment(0).DataPtr());
    EXPECT_EQ(chain->getDomain(), QEL_Interval(7, 12));
    EXPECT_TRUE(chain->isValid());
}

TYPED_TEST(CompositeCurveTwins, RefusedAppendsLeaveTheChainAsItWas)
{
    using K = TypeParam;
    auto chain = lineChain<K>({0, 1, 2});
    const auto before = domainsOf<K>(chain);
    EXPECT_FALSE(chain->append(typename K::CurvePtr(chain), false, false, 1e-3));
    // The wide tolerance shows that membership, not distance, causes the refusal. A segment object
    // has a single domain, so it cannot stand at two places in one chain.
    EXPECT_FALSE(chain->append(chain->getSegment(1), false, false, 10.0));
    EXPECT_FALSE(chain->append(chain->getSegment(0), true, true, 10.0));
    EXPECT_FALSE(chain->append(typename K::CurvePtr(), false, false, 1e-3));
    typename K::NurbsPtr invalid;
    invalid.Create(new typename K::Nurbs());
    EXPECT_FALSE(chain->append(invalid, false, false, 1e-3));
    EXPECT_FALSE(chain->insertAt(1, typename K::CurvePtr(chain)));
    EXPECT_FALSE(chain->insertAt(1, chain->getSegment(0)));
    // With two segments, index 2 would still insert at the end; 3 is past it.
    EXPECT_FALSE(chain->insertAt(3, line<K>(K::point(5, 5), K::point(6, 6), QEL_Interval(0, 1))));
    EXPECT_EQ(domainsOf<K>(chain), before);
    EXPECT_TRUE(chain->isValid());

    // A curve that will not take its new domain is refused, the gap tolerance untouched.
    struct Stubborn : K::Test {
        // Refusing the new domain makes the append fail at the step after the curve has passed the
        // gap test, which ordinary curves do not do.
        bool setDomain(QEL_Interval const&) override { return false; }
    };
    typename K::CurvePtr stubborn;
    stubborn.Create(new Stubborn());
    auto* shape = static_cast<Stubborn*>(stubborn.DataPtr());
    shape->setPolynomial({{2.0}, {1.0}}); // starts at the chain's end
    // If the tolerance were stored before the curve had accepted its domain, the chain would be
    // left with 5.0 instead of 1e-3.
    EXPECT_FALSE(chain->append(stubborn, false, false, 5.0));
    EXPECT_EQ(chain->getSegmentCount(), 2u);
    EXPECT_EQ(chain->getGapTolerance(), 1e-3);
}

TYPED_TEST(CompositeCurveTwins, TheListConstructorStopsAtTheFirstRefusal)
{
    using K = TypeParam;
    typename K::List curves;
    curves.Append(line<K>(K::point(0, 0), K::point(1, 0), QEL_Interval(0, 1)));
    curves.Append(line<K>(K::point(1.5, 0), K::point(2, 0), QEL_Interval(0, 1)));
    curves.Append(line<K>(K::point(1, 0), K::point(2, 0), QEL_Interval(0, 1)));
    // The second line starts 0.5 away from the first one's end and is refused. The third would
    // meet the first at x = 1, yet it is not tried: its domain is still [0, 1], where an append
    // would have moved it to [1, 2].
    typename K::Chain chain(curves, false, 0.01);
    EXPECT_EQ(chain.getSegmentCount(), 1u);
    EXPECT_EQ(chain.getGapTolerance(), 0.01);
    EXPECT_EQ(curves[2]->getDomain(), QEL_Interval(0, 1));
}

TYPED_TEST(CompositeCurveTwins, InsertAndRemoveKeepTheDomainsConsecutive)
{
    using K = TypeParam;
    typename K::Chain empty;
    auto c = line<K>(K::point(0, 0), K::point(1, 0), QEL_Interval(4, 6));
    // The first segment has no neighbour to follow, so it keeps its own domain, and the chain
    // starts at 4 rather than 0.
    ASSERT_TRUE(empty.insertAt(0, c));
    EXPECT_EQ(c->getDomain(), QEL_Interval(4, 6));
    auto front = line<K>(K::point(-1, 0), K::point(0, 0), QEL_Interval(0, 1));
    ASSERT_TRUE(empty.insertAt(0, front));
    EXPECT_EQ(front->getDomain(), QEL_Interval(3, 4));
    // Insertion makes no gap test, so a line far from both neighbours is accepted. Its length of
    // 0.5 pushes the segment behind it from [4, 6] to [4.5, 6.5], while the one in front stays
    // where it is.
    auto middle = line<K>(K::point(7, 7), K::point(8, 8), QEL_Interval(0, 0.5));
    ASSERT_TRUE(empty.insertAt(1, middle));
    EXPECT_EQ(middle->getDomain(), QEL_Interval(4, 4.5));
    EXPECT_EQ(c->getDomain(), QEL_Interval(4.5, 6.5));
    EXPECT_TRUE(empty.isValid());

    auto chain = lineChain<K>({0, 1, 3, 4});
    // Removal closes the parameter gap: the segment after the removed one moves back to start at 1
    // and keeps its length. The gap in space that this leaves is accepted.
    ASSERT_TRUE(chain->removeSegment(1));
    EXPECT_EQ(domainsOf<K>(chain), (std::vector<QEL_Interval>{QEL_Interval(0, 1), QEL_Interval(1, 2)}));
    EXPECT_FALSE(chain->removeSegment(2));
    ASSERT_TRUE(chain->removeSegment(1));
    EXPECT_EQ(chain->getDomain(), QEL_Interval(0, 1));
    // Removing the last remaining segment is allowed and leaves an empty chain, which counts as
    // invalid.
    ASSERT_TRUE(chain->removeSegment(0));
    EXPECT_EQ(chain->getSegmentCount(), 0u);
    EXPECT_FALSE(chain->isValid());
}

TYPED_TEST(CompositeCurveTwins, SegmentLookupTakesTheSideAtJunctionsWithinTheSnapTolerance)
{
    using K = TypeParam;
    // The segments lie on [0, 1] and [1, 2]. A parameter within 1e-6 of the junction is treated as
    // the junction itself, so the side decides: 1 + 5e-7 from below gives segment 0, although it
    // lies numerically in segment 1. The outer ends are widened in the same way, so 2 + 5e-7 still
    // finds segment 1.
    auto chain = lineChain<K>({0, 1, 2});
    chain->setParameterSnapTolerance(1e-6);
    EXPECT_EQ(chain->getParameterSnapTolerance(), 1e-6);
    struct Case {
        double t;
        QEL_LimitSide side;
        size_t index;
    };
    const Case cases[] = {
        {1.0, QEL_LIMIT_FROM_BELOW, 0}, {1.0, QEL_LIMIT_FROM_ABOVE, 1},  {1 + 5e-7, QEL_LIMIT_FROM_BELOW, 0},
        {1 - 5e-7, QEL_LIMIT_FROM_ABOVE, 1}, {0.5, QEL_LIMIT_FROM_ABOVE, 0}, {1.5, QEL_LIMIT_FROM_BELOW, 1},
        {2 + 5e-7, QEL_LIMIT_FROM_BELOW, 1}, {-5e-7, QEL_LIMIT_FROM_ABOVE, 0}, {2.1, QEL_LIMIT_FROM_BELOW, NONE},
        {-0.1, QEL_LIMIT_FROM_ABOVE, NONE}, {std::nan(""), QEL_LIMIT_FROM_BELOW, NONE},
        {std::numeric_limits<double>::infinity(), QEL_LIMIT_FROM_BELOW, NONE},
    };
    for (auto const& c : cases)
        EXPECT_EQ(chain->getSegmentIndexForParameter(c.t, c.side), c.index) << c.t << " side " << c.side;
    // The sevens are markers: a failed evaluation must not write to the buffer. Order 1 asks for a
    // point and one derivative, at most six doubles.
    double out[6] = {7, 7, 7, 7, 7, 7};
    EXPECT_FALSE(K::evaluate(*chain, 2.1, out, 1, QEL_LIMIT_FROM_BELOW));
    EXPECT_EQ(out[0], 7.0);
    EXPECT_EQ(chain->getPointAt(2.1), typename K::Point(K::Point::Unset));
    // The data parameterisation finds the segment from below.
    EXPECT_EQ(qel_detail::fitting::CurveParameterServices<typename K::CurvePtr>::getPieceIndex(chain, 1.0), 0u);
    EXPECT_EQ(qel_detail::fitting::CurveParameterServices<typename K::CurvePtr>::getPieceIndex(chain, 1.5), 1u);
}

TYPED_TEST(CompositeCurveTwins, EvaluationIsTheOwningSegmentsWithItsSide)
{
    using K = TypeParam;
    typename K::List curves;
    curves.Append(line<K>(K::point(0, 0), K::point(1, 0), QEL_Interval(0, 1)));
    curves.Append(wave<K>(1, 2, QEL_Interval(0, 2)));
    // The wave starts at (1, sin 1): a jump of sin 1 at the junction, allowed by the gap.
    auto chain = chainOf<K>(curves, 2.0);
    ASSERT_EQ(chain->getSegmentCount(), 2u);
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> pick(0.0, 3.0);
    for (int k = 0; k < 20; ++k) {
        const double t = pick(rng);
        // Appending moved the shared wave from [0, 2] to [1, 3], so the owner is evaluated at the
        // chain's own t without conversion. At t = 1 the side from below belongs to the line,
        // hence the <= in the choice.
        const auto& owner = *curves[t <= 1.0 ? 0 : 1];
        double a[9], b[9];
        ASSERT_TRUE(K::evaluate(*chain, t, a, 2, QEL_LIMIT_FROM_BELOW));
        ASSERT_TRUE(K::evaluate(owner, t, b, 2, QEL_LIMIT_FROM_BELOW));
        // Three entries are compared: the point and two derivatives. That makes 6 doubles for two
        // coordinates and 9 for three, so the unwritten tail of the buffers is not read. Equality
        // is exact because the chain should pass the segment's values on, not recompute them.
        for (size_t i = 0; i < 3 * sizeof(typename K::Point) / sizeof(double); ++i)
            EXPECT_EQ(a[i], b[i]);
    }
    EXPECT_NEAR(chain->getPointAt(1.0, QEL_LIMIT_FROM_BELOW).Dist(K::point(1, 0)), 0.0, 1e-14);
    EXPECT_NEAR(chain->getPointAt(1.0, QEL_LIMIT_FROM_ABOVE).Dist(K::point(1, std::sin(1.0))), 0.0, 1e-14);

    typename K::Box box, expected;
    ASSERT_TRUE(chain->getBoundingBox(box));
    for (size_t i = 0; i < 2; ++i) {
        typename K::Box piece;
        curves[i]->getBoundingBox(piece);
        expected.expandBy(piece);
    }
    EXPECT_EQ(box.getMinCorner(), expected.getMinCorner());
    EXPECT_EQ(box.getMaxCorner(), expected.getMaxCorner());
}

TYPED_TEST(CompositeCurveTwins, EmptyAndBrokenChainsAnswerWithTheirFailureValues)
{
    using K = TypeParam;
    typename K::Chain chain;
    EXPECT_FALSE(chain.isValid());
    EXPECT_FALSE(chain.getDomain().isValid());
    EXPECT_EQ(chain.getParameterSnapTolerance(), 0.0);
    // Starts as a non-empty box so that the corner check below can tell a reset to the default box
    // from a box left alone.
    typename K::Box box(K::point(0, 0), K::point(1, 1));
    EXPECT_FALSE(chain.getBoundingBox(box));
    EXPECT_EQ(box.getMinCorner(), typename K::Box().getMinCorner());
    EXPECT_TRUE(chain.getSegment(0).IsNull());
    EXPECT_TRUE(chain.getSegmentAtStart().IsNull());
    EXPECT_TRUE(chain.getSegmentAtEnd().IsNull());
    EXPECT_EQ(chain.getSegmentIndexForParameter(0.0, QEL_LIMIT_FROM_BELOW), NONE);
    EXPECT_TRUE(chain.getNurbsCurve(false).IsNull());
    EXPECT_EQ(chain.getFitKnotVector().getControlPointCount(), 0u);
    EXPECT_FALSE(chain.isNurbsLike());
    typename K::NurbsPtr out;
    EXPECT_FALSE(chain.createNurbsCurve(out));
    EXPECT_FALSE(chain.removeSegment(0));
    EXPECT_FALSE(typename K::Chain(typename K::CurvePtr()).isValid());

    // Junction parameters 1e-11 apart make the chain invalid.
    auto split = lineChain<K>({0, 1, 2});
    EXPECT_TRUE(split->isValid());
    // Changes the segment through its shared pointer, behind the chain's back. Validity therefore
    // has to be found from the current domains; a result stored when the segments were added would
    // be out of date.
    split->getSegment(1)->setDomain(QEL_Interval(1 + 1e-11, 2));
    EXPECT_FALSE(split->isValid());
    // 0.5 lies well inside the untouched first segment, but an invalid chain finds no segment for
    // any parameter tried on it.
    EXPECT_EQ(split->getSegmentIndexForParameter(0.5, QEL_LIMIT_FROM_BELOW), NONE);
    EXPECT_TRUE(split->getSegment(2).IsNull());
}

TYPED_TEST(CompositeCurveTwins, CopiesCloneTheSegments)
{
    using K = TypeParam;
    auto chain = lineChain<K>({0, 1, 2});
    // Unlike a chain built from a curve pointer, which shares its segments, the copy constructor
    // clones them. Changing a domain in one chain then leaves the other intact.
    typename K::Chain copy(*chain);
    ASSERT_EQ(copy.getSegmentCount(), 2u);
    EXPECT_NE(copy.getSegment(0).DataPtr(), chain->getSegment(0).DataPtr());
    EXPECT_EQ(copy.getSegment(1)->getDomain(), QEL_Interval(1, 2));
    EXPECT_EQ(copy.getPointAt(1.5), chain->getPointAt(1.5));
    // Self-assignment has to keep the segments; clearing the target before cloning from the source
    // would empty both.
    copy = copy;
    EXPECT_EQ(copy.getSegmentCount(), 2u);
    typename K::ChainPtr cloned(chain->clone());
    ASSERT_TRUE(cloned.IsValid());
    EXPECT_TRUE(cloned->isValid());
    EXPECT_NE(cloned->getSegment(1).DataPtr(), chain->getSegment(1).DataPtr());
    EXPECT_STREQ(cloned->IsA(), K::Chain::ClassName());
    EXPECT_TRUE(cloned->IsAKindOf("QEL_Geometry"));
}

TYPED_TEST(CompositeCurveTwins, NurbsFormsAndFitKnotVectorFollowTheSegments)
{
    using K = TypeParam;
    typename K::List curves;
    curves.Append(line<K>(K::point(0, 0), K::point(1, 0), QEL_Interval(0, 1)));
    curves.Append(wave<K>(1, 3, QEL_Interval(0, 2)));
    curves[1]->setDomain(QEL_Interval(0, 2));
    typename K::List meeting;
    // This line runs at height sin 1 so that it ends where the wave begins. The joined NURBS curve
    // then matches the chain at the junction too.
    meeting.Append(line<K>(K::point(0, std::sin(1.0)), K::point(1, std::sin(1.0)), QEL_Interval(0, 1)));
    meeting.Append(curves[1]);
    auto chain = chainOf<K>(meeting);
    ASSERT_EQ(chain->getSegmentCount(), 2u);
    EXPECT_TRUE(chain->isNurbsLike());
    EXPECT_TRUE(chain->isNurbsConvertible());
    typename K::NurbsPtr joined;
    ASSERT_TRUE(chain->createNurbsCurve(joined));
    EXPECT_EQ(joined->getDomain(), chain->getDomain());
    for (double t : {0.0, 0.3, 1.0, 1.7, 2.4, 3.0})
        EXPECT_NEAR(joined->getPointAt(t).Dist(chain->getPointAt(t)), 0.0, 1e-12) << t;
    EXPECT_TRUE(chain->getNurbsCurve(false).IsValid());
    // With several segments the result is a new curve even when no copy is asked for. Joining into
    // the first segment itself would lengthen it inside the chain.
    EXPECT_NE(chain->getNurbsCurve(false).DataPtr(), meeting[0].DataPtr());

    const QEL_KnotVector knots = chain->getFitKnotVector();
    EXPECT_EQ(knots.getDomain(), QEL_Interval(0, 3));
    EXPECT_EQ(knots.getDegree(), 3u);

    // One segment: its own answers; the NURBS object itself without copy.
    auto single = chainOf<K>(curves);
    ASSERT_EQ(single->getSegmentCount(), 1u);
    EXPECT_EQ(single->getNurbsCurve(false).DataPtr(), curves[0].DataPtr());
    EXPECT_NE(single->getNurbsCurve(true).DataPtr(), curves[0].DataPtr());
    EXPECT_EQ(single->getFitKnotVector(), curves[0]->getFitKnotVector());

    // A segment without NURBS form, and a join the NURBS curve refuses (a closed piece), fail.
    typename K::CurvePtr analytic;
    analytic.Create(new typename K::Test());
    static_cast<typename K::Test*>(analytic.DataPtr())->setPolynomial({{1.0}, {1.0}});
    auto mixed = lineChain<K>({0, 1});
    // The large tolerance is there so that the segment surely gets in. One segment without a NURBS
    // form is enough to make the conversion of the whole chain fail.
    ASSERT_TRUE(mixed->append(analytic, false, false, 10.0));
    EXPECT_FALSE(mixed->isNurbsLike());
    EXPECT_FALSE(mixed->createNurbsCurve(joined));
    EXPECT_TRUE(mixed->getNurbsCurve(false).IsNull());

    typename K::Nurbs::PointList loop;
    // Quarter turns give (1, 0), (0, 1), (-1, 0), (0, -1) and (1, 0) again up to rounding. The
    // clamped curve passes through its first and last points, so it closes on itself exactly where
    // the line before it ends.
    for (int i = 0; i <= 4; ++i)
        loop.Append(K::point(1 + std::cos(i * 1.5707963267948966) - 1, std::sin(i * 1.5707963267948966)));
    typename K::NurbsPtr closed;
    closed.Create(new typename K::Nurbs());
    ASSERT_TRUE(closed->createClampedUniformCurve(2, loop, QEL_Interval(0, 1)));
    auto withLoop = lineChain<K>({0, 1});
    ASSERT_TRUE(withLoop->insertAt(1, closed));
    EXPECT_FALSE(withLoop->createNurbsCurve(joined));
}

TYPED_TEST(CompositeCurveTwins, SegmentsThatCannotBeClonedLeaveHolesThatAreNeverRead)
{
    using K = TypeParam;
    // Copying a chain clones its segments, so a segment whose clone is null leaves a null entry in
    // the copy. The copy keeps the count of 3, and each query on it has to cope with that entry.
    struct Uncloneable : K::Test {
        QEL_Geometry_ptr clone() const override { return QEL_Geometry_ptr(); }
    };
    typename K::CurvePtr odd;
    odd.Create(new Uncloneable());
    static_cast<Uncloneable*>(odd.DataPtr())->setPolynomial({{1.0}, {1.0}});
    // The hole is tried at the front, in the middle and at the end. The same odd object serves all
    // three rounds, since the chain of one round is gone before the next begins.
    for (size_t at : {size_t(0), size_t(1), size_t(2)}) {
        auto chain = lineChain<K>({0, 1, 2});
        ASSERT_TRUE(chain->insertAt(at, odd));
        typename K::Chain copy(*chain);
        ASSERT_EQ(copy.getSegmentCount(), 3u);
        EXPECT_TRUE(copy.getSegment(at).IsNull());
        EXPECT_FALSE(copy.isValid());
        EXPECT_EQ(copy.getSegmentIndexForParameter(0.5, QEL_LIMIT_FROM_BELOW), NONE);
        EXPECT_EQ(copy.getPointAt(0.5), typename K::Point(K::Point::Unset));
        // Setting and reading the snap tolerance both have to get past the null entry. Only a
        // non-negative result is required.
        copy.setParameterSnapTolerance(1e-7);
        EXPECT_GE(copy.getParameterSnapTolerance(), 0.0);
        if (at != 1) {
            // The hole is the neighbour an append would join.
            EXPECT_FALSE(copy.getDomain().isValid());
            // The flag at == 0 directs the append to the end where the hole is, and the tolerance
            // of 100.0 rules out distance as the cause. Without a neighbour there is neither an
            // end point to meet nor a parameter to continue from.
            EXPECT_FALSE(
                copy.append(line<K>(K::point(5, 0), K::point(6, 0), QEL_Interval(0, 1)), false, at == 0, 100.0));
        }
        typename K::NurbsPtr out;
        EXPECT_FALSE(copy.createNurbsCurve(out));
        EXPECT_TRUE(copy.getNurbsCurve(true).IsNull());
        // Editing by index still works around a hole. The count goes from 3 to 4, then back to 3
        // and 2. With the hole at 1, the insertion pushes it to 2, the first removal takes the
        // inserted line and the second takes the hole.
        EXPECT_TRUE(copy.insertAt(1, line<K>(K::point(5, 0), K::point(6, 0), QEL_Interval(0, 1))));
        EXPECT_TRUE(copy.removeSegment(1));
        EXPECT_TRUE(copy.removeSegment(1));
        EXPECT_EQ(copy.getSegmentCount(), 2u);
    }
}

TYPED_TEST(CompositeCurveTwins, PolylineNeighboursMergeWhenAsked)
{
    using K = TypeParam;
    // Puts vertices on the parabola (x, x^2), with ts giving one parameter for each x. Pieces that
    // share an x therefore meet exactly.
    auto polyline = [](std::vector<double> const& xs, std::vector<double> const& ts) {
        typename K::Points points;
        QEL_ListOfDouble parameters;
        for (size_t i = 0; i < xs.size(); ++i) {
            points.Append(K::point(xs[i], xs[i] * xs[i]));
            parameters.Append(ts[i]);
        }
        typename K::PolylinePtr c;
        c.Create(new typename K::Polyline(points, parameters));
        EXPECT_TRUE(c->isValid());
        return c;
    };
    typename K::ChainPtr chain;
    chain.Create(new typename K::Chain());
    auto first = polyline({0, 1, 2}, {0, 1, 2});
    ASSERT_TRUE(chain->append(first, true, false, 1e-3));
    ASSERT_TRUE(chain->append(polyline({2, 3}, {0, 1}), true, false, 1e-3));
    ASSERT_TRUE(chain->append(polyline({-1, 0}, {5, 6}), true, true, 1e-3));
    EXPECT_EQ(chain->getSegmentCount(), 1u);
    EXPECT_EQ(chain->getSegment(0).DataPtr(), first.DataPtr());
    // Three vertices plus one from each added piece: the vertex at a junction is kept once, not
    // twice. The merged curve runs through x = -1, 0, 1, 2, 3, which is why vertex i is expected
    // at x = i - 1 below.
    EXPECT_EQ(first->getVertexCount(), 5u);
    // Every vertex of the pieces is on the merged curve, in order.
    const QEL_Interval d = chain->getDomain();
    QEL_ListOfDouble t;
    ASSERT_TRUE(first->getParameterList(t));
    for (size_t i = 0; i < t.size(); ++i)
        EXPECT_NEAR(chain->getPointAt(t[i]).Dist(K::point(i - 1.0, (i - 1.0) * (i - 1.0))), 0.0, 1e-14) << i;
    EXPECT_EQ(d[1], t.End());

    // A gap wider than the tolerance is refused by the polyline and by the chain: unchanged.
    EXPECT_FALSE(chain->append(polyline({3.5, 4}, {0, 1}), true, false, 0.1));
    EXPECT_EQ(first->getVertexCount(), 5u);
    EXPECT_EQ(chain->getSegmentCount(), 1u);
    // Without the flag a meeting polyline becomes a segment of its own.
    ASSERT_TRUE(chain->append(polyline({3, 4}, {0, 1}), false, false, 1e-3));
    EXPECT_EQ(chain->getSegmentCount(), 2u);
}
