#include "CompositeCurveTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace qel_composite_test;

namespace {

constexpr int NO_CONTINUITY = 2147483646;

template <class K>
class CompositeCurveJunctions : public ::testing::Test {};
TYPED_TEST_SUITE(CompositeCurveJunctions, Kinds);

// Two half circles of radius 1 around the origin over [0, pi] and [pi, 2 pi].
template <class K>
typename K::ChainPtr circle()
{
    return pair<K>(K::arc(0, 0, 1, 0, PI), K::arc(0, 0, 1, PI, 2 * PI));
}

} // namespace

TYPED_TEST(CompositeCurveJunctions, GapSearchCountsDistancesAboveTheNormalisedTolerance)
{
    using K = TypeParam;
    auto chain = pair<K>(line<K>(K::point(0, 0), K::point(1, 0), QEL_Interval(0, 1)),
                         line<K>(K::point(1, 1e-6), K::point(2, 0), QEL_Interval(0, 1)));
    EXPECT_EQ(chain->findJunctionIndexWithGap(0, 1e-5), NONE);
    EXPECT_EQ(chain->findJunctionIndexWithGap(0, 0.0), 1u);
    EXPECT_EQ(chain->findJunctionIndexWithGap(0, -1.0), NONE); // the default 1e-5
    EXPECT_EQ(chain->findJunctionIndexWithGap(0, std::nan("")), NONE);
    for (size_t start : {size_t(1), size_t(2), static_cast<size_t>(-1)})
        EXPECT_EQ(chain->findJunctionIndexWithGap(start, 0.0), NONE) << start;
    QEL_ListOfDouble breaks;
    ASSERT_TRUE(chain->getInnerDiscontinuities(breaks, 0, false, false));
    ASSERT_EQ(breaks.size(), 1u);
    EXPECT_EQ(breaks[0], 1.0);

    // The later junction of three is found from a start past the first.
    auto three = lineChain<K>({0, 1, 2, 3});
    ASSERT_TRUE(three->append(line<K>(K::point(3.5, 0), K::point(4, 0), QEL_Interval(0, 1)), false, false, 1.0));
    EXPECT_EQ(three->findJunctionIndexWithGap(0, 0.0), 3u);
    EXPECT_EQ(three->findJunctionIndexWithGap(2, 0.0), 3u);
    EXPECT_EQ(three->findJunctionIndexWithGap(3, 0.0), NONE);
    typename K::Chain empty;
    EXPECT_EQ(empty.findJunctionIndexWithGap(0, 0.0), NONE);
}

TYPED_TEST(CompositeCurveJunctions, TwoHalfCirclesMakeAClosedChainWithAPositionSeam)
{
    using K = TypeParam;
    auto chain = circle<K>();
    EXPECT_EQ(chain->getDomain(), QEL_Interval(0, 2 * PI));
    EXPECT_TRUE(chain->isClosed(-1.0));
    EXPECT_EQ(chain->getSeamContinuity(-1.0), 0);
    EXPECT_TRUE(chain->isSeamShiftable(-1.0));

    // Ends that meet with an inner gap of 0.01.
    typename K::List curves;
    curves.Append(line<K>(K::point(0, 0), K::point(1, 0), QEL_Interval(0, 1)));
    curves.Append(line<K>(K::point(1, 0.01), K::point(1, 1), QEL_Interval(0, 1)));
    curves.Append(line<K>(K::point(1, 1), K::point(0, 0), QEL_Interval(0, 1)));
    auto broken = chainOf<K>(curves, 0.02);
    ASSERT_EQ(broken->getSegmentCount(), 3u);
    EXPECT_FALSE(broken->isClosed(0.001));
    EXPECT_EQ(broken->getSeamContinuity(0.001), -1);
    EXPECT_FALSE(broken->isSeamShiftable(0.001));
    EXPECT_TRUE(broken->isClosed(0.05));

    // An open chain, and an empty one.
    auto open = lineChain<K>({0, 1, 2});
    EXPECT_FALSE(open->isClosed(0.1));
    EXPECT_EQ(open->getSeamContinuity(0.1), -1);
    typename K::Chain empty;
    EXPECT_FALSE(empty.isClosed(0.1));
    EXPECT_EQ(empty.getSeamContinuity(0.1), -1);
    EXPECT_FALSE(empty.isSeamShiftable(0.1));
}

TYPED_TEST(CompositeCurveJunctions, ASingleSegmentIsAskedWithTheNormalisedTolerance)
{
    using K = TypeParam;
    // A polygon whose ends lie the given distance apart.
    auto almostClosed = [](double distance) {
        typename K::Nurbs::PointList points;
        points.Append(K::point(0, 0));
        points.Append(K::point(1, 0));
        points.Append(K::point(0, 1));
        points.Append(K::point(0, distance));
        typename K::NurbsPtr c;
        c.Create(new typename K::Nurbs());
        EXPECT_TRUE(c->createClampedUniformCurve(1, points, QEL_Interval(0, 1)));
        typename K::List one;
        one.Append(c);
        return chainOf<K>(one);
    };
    struct Case {
        double distance;
        double tolerance;
        bool closed;
    };
    const Case cases[] = {
        {1e-7, -1.0, false}, // the default 1.490116119385e-8
        {1e-9, -1.0, true},  {1e-7, 1e-9, true}, // raised to 1e-6
        {0.05, 1.0, true},   {0.2, 1.0, false},   // lowered to 0.1
    };
    for (auto const& c : cases) {
        auto chain = almostClosed(c.distance);
        // The distance along the y axis is scaled by the lift of the 3D points.
        const double d = chain->getPointAtStart().Dist(chain->getPointAtEnd());
        ASSERT_LE(d, 1.5 * c.distance);
        EXPECT_EQ(chain->isClosed(c.tolerance), c.closed) << c.distance << " " << c.tolerance;
    }
}

TYPED_TEST(CompositeCurveJunctions, ContinuityAtAParameterIsZeroAtEveryJunction)
{
    using K = TypeParam;
    // Two halves of one cubic: as smooth as can be at the junction, still 0 there.
    auto whole = wave<K>(0, 2, QEL_Interval(0, 2));
    typename K::NurbsPtr second(whole->clone());
    ASSERT_TRUE(whole->trim(QEL_Interval(0, 1.3)));
    ASSERT_TRUE(second->trim(QEL_Interval(1.3, 2)));
    auto chain = pair<K>(whole, second);
    chain->setParameterSnapTolerance(1e-6);
    EXPECT_EQ(chain->getContinuityAt(1.3), 0);
    EXPECT_EQ(chain->getContinuityAt(1.3 + 5e-7), 0);
    EXPECT_EQ(chain->getContinuityAt(0.5), whole->getContinuityAt(0.5));
    EXPECT_EQ(chain->getContinuityAt(1.7), second->getContinuityAt(1.7));
    for (double t : {2.1, -0.1, 2 + 2e-6, std::nan(""), std::numeric_limits<double>::infinity()})
        EXPECT_EQ(chain->getContinuityAt(t), NO_CONTINUITY) << t;
    typename K::Chain empty;
    EXPECT_EQ(empty.getContinuityAt(0.0), NO_CONTINUITY);
}

TYPED_TEST(CompositeCurveJunctions, InnerDiscontinuitiesCompareTheDerivativesAtEachJunction)
{
    using K = TypeParam;
    using C = typename K::Test::Coefficient;
    const C zero = coefficient<K>(0, 0);
    // (t, t^2) on [0, 1] meets:
    const auto parabola = [&] { return polynomial<K>({zero, coefficient<K>(1, 0), coefficient<K>(0, 1)}, 0, 1); };
    struct Case {
        const char* name;
        std::vector<C> next;
        // Listed for the orders 0, 1, 2 without and with the geometric flag.
        bool plain[3];
        bool geometric[3];
    };
    const Case cases[] = {
        // its tangent line (t, 2t - 1): C1, not C2.
        {"tangent", {coefficient<K>(0, -1), coefficient<K>(1, 2)}, {false, false, true}, {false, false, true}},
        // the parabola itself at twice the speed, (2t - 1, (2t - 1)^2): G2, not C1.
        {"faster", {coefficient<K>(-1, 1), coefficient<K>(2, -4), coefficient<K>(0, 4)}, {false, true, true},
         {false, false, false}},
        // the parabola run back, (2 - t, (2 - t)^2): the tangent turns back.
        {"back", {coefficient<K>(2, 4), coefficient<K>(-1, -4), coefficient<K>(0, 1)}, {false, true, true},
         {false, true, true}},
        // a jump of 1e-11, far below the gap tolerance: discontinuous from order 0.
        {"jump", {coefficient<K>(0, -1 + 1e-11), coefficient<K>(1, 2)}, {true, true, true}, {true, true, true}},
    };
    for (auto const& c : cases) {
        auto chain = pair<K>(parabola(), polynomial<K>(c.next, 1, 2));
        for (int order = 0; order < 3; ++order)
            for (bool geometric : {false, true}) {
                QEL_ListOfDouble breaks;
                breaks.Append(42.0); // replaced, not extended
                ASSERT_TRUE(chain->getInnerDiscontinuities(breaks, order, false, geometric));
                const bool expected = geometric ? c.geometric[order] : c.plain[order];
                ASSERT_EQ(breaks.size(), expected ? 1u : 0u) << c.name << " order " << order << " " << geometric;
                if (expected) {
                    EXPECT_EQ(breaks[0], 1.0);
                }
            }
    }
}

TYPED_TEST(CompositeCurveJunctions, InnerDiscontinuitiesInterleaveSegmentsAndJunctions)
{
    using K = TypeParam;
    const auto zero = coefficient<K>(0, 0);
    const auto unit = coefficient<K>(1, 0);
    // Three pieces of the x axis, each reporting one discontinuity of its own.
    typename K::List curves;
    for (int i = 0; i < 3; ++i) {
        auto c = polynomial<K>({zero, unit}, i, i + 1);
        auto* test = static_cast<typename K::Test*>(c.DataPtr());
        test->ownDiscontinuities = true;
        test->discontinuities.Append(i + 0.5);
        curves.Append(c);
    }
    auto chain = chainOf<K>(curves);
    ASSERT_EQ(chain->getSegmentCount(), 3u);
    auto listed = [&](int order, bool all) {
        QEL_ListOfDouble breaks;
        EXPECT_TRUE(chain->getInnerDiscontinuities(breaks, order, all, false));
        return breaks.Vector();
    };
    EXPECT_EQ(listed(3, false), (std::vector<double>{0.5, 1.5, 2.5}));
    EXPECT_EQ(listed(-1, false), (std::vector<double>{0.5, 1.5, 2.5}));
    EXPECT_EQ(listed(-1, true), (std::vector<double>{0.5, 1, 1.5, 2, 2.5}));
    EXPECT_EQ(listed(2, true), (std::vector<double>{0.5, 1, 1.5, 2, 2.5}));

    // A junction that cannot be evaluated counts as a discontinuity, not as a failure.
    auto* middle = static_cast<typename K::Test*>(curves[1].DataPtr());
    middle->failFrom = 0.9;
    middle->failTo = 1.1;
    EXPECT_EQ(listed(0, false), (std::vector<double>{0.5, 1, 1.5, 2.5}));
    middle->failFrom = 1.0;
    middle->failTo = 0.0;

    // A refusing segment stops the list after the junction before it.
    middle->discontinuitiesFail = true;
    QEL_ListOfDouble breaks;
    EXPECT_FALSE(chain->getInnerDiscontinuities(breaks, 0, true, false));
    EXPECT_EQ(breaks.Vector(), (std::vector<double>{0.5, 1}));

    // An invalid chain leaves the list alone.
    typename K::Chain empty;
    breaks.RemoveAll(true);
    breaks.Append(7.0);
    EXPECT_FALSE(empty.getInnerDiscontinuities(breaks, 0, false, false));
    EXPECT_EQ(breaks.Vector(), std::vector<double>{7.0});
    // Any order asked for is answered.
    middle->discontinuitiesFail = false;
    EXPECT_EQ(listed(std::numeric_limits<int>::max(), false), (std::vector<double>{0.5, 1.5, 2.5}));
}

TYPED_TEST(CompositeCurveJunctions, LinearityNeedsMeetingEndsAndAlignedTangents)
{
    using K = TypeParam;
    EXPECT_TRUE(lineChain<K>({0, 1, 2})->isLinear(-1.0, -1.0));
    auto gap = pair<K>(line<K>(K::point(0, 0), K::point(1, 0), QEL_Interval(0, 1)),
                       line<K>(K::point(1 + 1e-9, 0), K::point(2, 0), QEL_Interval(0, 1)));
    EXPECT_FALSE(gap->isLinear(0.1, 0.1));
    const double kink = 0.05;
    auto bent = pair<K>(line<K>(K::point(0, 0), K::point(1, 0), QEL_Interval(0, 1)),
                        line<K>(K::point(1, 0), K::point(1 + std::cos(kink), std::sin(kink)), QEL_Interval(0, 1)));
    if (K::DIM == 2) {
        EXPECT_TRUE(bent->isLinear(-1.0, 0.1));
        EXPECT_FALSE(bent->isLinear(-1.0, 0.01));
    } else {
        // The lift tilts the plane; the angle between the lifted directions is the truth.
        const typename K::Vector a(K::point(1, 0) - K::point(0, 0));
        const typename K::Vector b(K::point(1 + std::cos(kink), std::sin(kink)) - K::point(1, 0));
        const double angle = a.Angle(b);
        EXPECT_TRUE(bent->isLinear(-1.0, std::min(0.1, angle * 1.01)));
        EXPECT_FALSE(bent->isLinear(-1.0, angle * 0.99));
    }
    // Turning back is no line, nor is a curved segment.
    EXPECT_FALSE(pair<K>(line<K>(K::point(0, 0), K::point(1, 0), QEL_Interval(0, 1)),
                         line<K>(K::point(1, 0), K::point(0.5, 0), QEL_Interval(0, 1)))
                     ->isLinear(0.1, 0.1));
    EXPECT_FALSE(pair<K>(line<K>(K::point(0, 0), K::point(1, std::sin(1.0)), QEL_Interval(0, 1)),
                         wave<K>(1, 2, QEL_Interval(0, 1)))
                     ->isLinear(0.1, 0.1));
    typename K::Chain empty;
    EXPECT_FALSE(empty.isLinear(0.1, 0.1));
}
