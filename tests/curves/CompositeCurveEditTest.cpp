/*
 * Runs one set of editing tests on composite curve chains for the kinds of curve listed in Kinds.
 * A test builds a small chain from lines, a wave, arcs or polynomial segments, applies an edit,
 * and compares segment domains, points or segment addresses with values worked out by hand or
 * taken from a copy made beforehand. Edits that are refused are tested as closely as those that
 * succeed, in most cases by checking that the chain still has its old domains. Two stub segments,
 * Smooth and Stubborn, force branches that ordinary segments do not reach.
 */
#include "CompositeCurveTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

using namespace qel_composite_test;

namespace {


// The fixture holds no state, so the tests share nothing and build their own chains. K supplies
// the point, curve, list, chain and test segment types as well as the factories for points, arcs
// and transformations.
template <class K>
class CompositeCurveEdits : public ::testing::Test {};
// The suite has to be tied to its type list before the first TYPED_TEST below, which is then
// instantiated once per type in Kinds.
TYPED_TEST_SUITE(CompositeCurveEdits, Kinds);

// Lines, a wave and a line over [0, 1], [1, 2], [2, 3], meeting exactly.
template <class K>
typename K::ChainPtr mixedChain()
{
    // All three curves are created over [0, 1], and the chain places them one after another to
    // cover [0, 3]. The lines use sin(1) and sin(2) as heights so that they meet the ends of the
    // wave.
    typename K::List curves;
    curves.Append(line<K>(K::point(0, 0), K::point(1, std::sin(1.0)), QEL_Interval(0, 1)));
    curves.Append(wave<K>(1, 2, QEL_Interval(0, 1)));
    curves.Append(line<K>(K::point(2, std::sin(2.0)), K::point(3, 0), QEL_Interval(0, 1)));
    auto chain = chainOf<K>(curves, 1e-9);
    // A non-fatal check, because the ASSERT macros return without a value and cannot be used in a
    // function that returns the chain.
    EXPECT_EQ(chain->getSegmentCount(), 3u);
    return chain;
}

// Takes n + 1 points, where at maps a fraction in [0, 1] to a chain parameter. The default of 31
// is not a multiple of 3, so for a chain of three equally long segments no sample falls on an
// inner junction, and rounding cannot switch a sample to the neighbouring segment.
template <class K>
std::vector<typename K::Point> samples(typename K::ChainPtr const& chain, std::function<double(double)> const& at,
                                       int n = 31)
{
    std::vector<typename K::Point> points;
    for (int i = 0; i <= n; ++i)
        points.push_back(chain->getPointAt(at(i / double(n)), QEL_LIMIT_FROM_ABOVE));
    return points;
}

template <class K>
void expectSamePoints(std::vector<typename K::Point> const& a, std::vector<typename K::Point> const& b,
                      double tol = 1e-12)
{
    // Stops before the loop when the sizes differ, since b is indexed with the positions of a. It
    // only leaves this helper; the calling test goes on.
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i)
        EXPECT_NEAR(a[i].Dist(b[i]), 0.0, tol) << i;
}

// A test segment that takes its smoothing as done with no change of parameter.
template <class K>
struct Smooth : K::Test {
    // Lists the two ends of the segment's domain as both old and new parameters, which describes
    // the identity map. Both pointers are written without a null test, so this stub needs a caller
    // that passes real lists.
    bool smoothParameterization(bool, QEL_ListOfDouble* o, QEL_ListOfDouble* n) override
    {
        o->RemoveAll(true);
        o->Append(this->domain[0]);
        o->Append(this->domain[1]);
        *n = *o;
        return true;
    }
};

// Reports success when smoothed, with a map from its domain to [0, 5], but leaves its domain alone
// and refuses to be given another one. A chain therefore gets past the smoothing step and fails
// only when it tries to place the segment.
template <class K>
struct Stubborn : K::Test {
    bool setDomain(QEL_Interval const&) override { return false; }
    bool smoothParameterization(bool, QEL_ListOfDouble* o, QEL_ListOfDouble* n) override
    {
        o->RemoveAll(true);
        o->Append(this->domain[0]);
        o->Append(this->domain[1]);
        n->RemoveAll(true);
        n->Append(0.0);
        n->Append(5.0);
        return true;
    }
};

} // namespace

TYPED_TEST(CompositeCurveEdits, TrimKeepsTheRangeAndSnapsToJunctions)
{
    using K = TypeParam;
    // The domains column is what the chain must have after the call, for refused ranges as well,
    // where it repeats the starting domains.
    struct Case {
        QEL_Interval range;
        bool accepted;
        std::vector<QEL_Interval> domains;
    };
    // With a snap tolerance of 1e-6, an end 5e-7 away from a junction counts as the junction. A
    // range starting at 1 + 5e-7 thus drops segment [0, 1] and keeps [1, 2] whole instead of
    // shaving off a sliver. Ranges that leave the domain are refused, not clipped, and so is one
    // whose length of 5e-7 is below the tolerance.
    const Case cases[] = {
        {{0.5, 2.5}, true, {{0.5, 1}, {1, 2}, {2, 2.5}}},
        {{1 + 5e-7, 2.5}, true, {{1, 2}, {2, 2.5}}},
        {{0.5, 2 - 5e-7}, true, {{0.5, 1}, {1, 2}}},
        {{1.2, 1.8}, true, {{1.2, 1.8}}},
        {{1 - 5e-7, 2 + 5e-7}, true, {{1, 2}}},
        {{5e-7, 3}, true, {{0, 1}, {1, 2}, {2, 3}}}, // the domain within snap: unchanged
        {{0, 4}, false, {{0, 1}, {1, 2}, {2, 3}}},
        {{-1, 2}, false, {{0, 1}, {1, 2}, {2, 3}}},
        {{1.5, 1.5 + 5e-7}, false, {{0, 1}, {1, 2}, {2, 3}}},
        {{1, std::nan("")}, false, {{0, 1}, {1, 2}, {2, 3}}},
        {QEL_Interval(), false, {{0, 1}, {1, 2}, {2, 3}}},
    };
    // Trimming changes the chain in place, so a new one is built for each row.
    for (auto const& c : cases) {
        auto chain = lineChain<K>({0, 1, 2, 3});
        chain->setParameterSnapTolerance(1e-6);
        EXPECT_EQ(chain->trim(c.range), c.accepted) << c.range[0] << " " << c.range[1];
        // Domains are compared exactly: a snapped end must be the junction's own value, not the
        // requested one 5e-7 beside it.
        EXPECT_EQ(domainsOf<K>(chain), c.domains) << c.range[0] << " " << c.range[1];
        EXPECT_TRUE(chain->isValid());
        // The points kept are where they were.
        const QEL_Interval d = chain->getDomain();
        for (int i = 0; i <= 10; ++i) {
            const double t = d.getValueAtBarycentricCoordinate(i / 10.0);
            // The line chain puts parameter t at the point (t, 0), so the expected position
            // follows from t alone, whatever was cut away.
            EXPECT_NEAR(chain->getPointAt(t).Dist(K::point(t, 0)), 0.0, 1e-12) << t;
        }
    }
    // A refused end trim leaves the chain as it was.
    auto chain = lineChain<K>({0, 1, 2});
    ASSERT_TRUE(chain->insertAt(2, polynomial<K>({coefficient<K>(0, 0), coefficient<K>(1, 0)}, 0, 1)));
    // The range drops segment 0 and cuts the last segment at 2.5. The polynomial segment does not
    // accept the cut, and the dropped segment must still be there afterwards.
    EXPECT_FALSE(chain->trim(QEL_Interval(1, 2.5)));
    EXPECT_EQ(domainsOf<K>(chain), (std::vector<QEL_Interval>{{0, 1}, {1, 2}, {2, 3}}));
    // Here both end segments need a cut. The first is a line that could be cut, yet it must not be
    // left at [0.5, 1] when the last one refuses.
    EXPECT_FALSE(chain->trim(QEL_Interval(0.5, 2.5)));
    EXPECT_EQ(domainsOf<K>(chain), (std::vector<QEL_Interval>{{0, 1}, {1, 2}, {2, 3}}));
    typename K::Chain empty;
    EXPECT_FALSE(empty.trim(QEL_Interval(0, 1)));
}

TYPED_TEST(CompositeCurveEdits, ExtendLengthensOnlyTheEndSegments)
{
    using K = TypeParam;
    auto chain = lineChain<K>({0, 1, 2, 3});
    const auto middle = chain->getSegment(1);
    ASSERT_TRUE(chain->extend(QEL_Interval(-1, 4)));
    EXPECT_EQ(domainsOf<K>(chain), (std::vector<QEL_Interval>{{-1, 1}, {1, 2}, {2, 4}}));
    // The same address shows that the middle segment was neither copied nor replaced.
    EXPECT_EQ(chain->getSegment(1).DataPtr(), middle.DataPtr());
    // These parameters lie in the added parts, where the end lines must run on straight at
    // unchanged speed: t = -1 gives (-1, 0).
    for (double t : {-1.0, -0.5, 3.5, 4.0})
        EXPECT_NEAR(chain->getPointAt(t).Dist(K::point(t, 0)), 0.0, 1e-12) << t;
    EXPECT_TRUE(chain->isValid());
    // The range must contain the domain and have a length.
    EXPECT_FALSE(chain->extend(QEL_Interval(1, 5)));
    EXPECT_FALSE(chain->extend(QEL_Interval(2, 2)));
    EXPECT_FALSE(chain->extend(QEL_Interval()));
    EXPECT_FALSE(chain->extend(QEL_Interval(std::nan(""), 5)));
    // None of the four refusals may have moved either end.
    EXPECT_EQ(chain->getDomain(), QEL_Interval(-1, 4));
    // Only the end that needs it is extended.
    ASSERT_TRUE(chain->extend(QEL_Interval(-1, 5)));
    EXPECT_EQ(domainsOf<K>(chain), (std::vector<QEL_Interval>{{-1, 1}, {1, 2}, {2, 5}}));
}

TYPED_TEST(CompositeCurveEdits, SetDomainMapsEverySegmentAffinely)
{
    using K = TypeParam;
    auto chain = mixedChain<K>();
    // Samples are taken by fraction of the domain, so the same fractions of [0, 6] must give the
    // same points after the change.
    const auto before = samples<K>(chain, [](double u) { return 3 * u; });
    ASSERT_TRUE(chain->setDomain(QEL_Interval(0, 6)));
    const auto d = domainsOf<K>(chain);
    ASSERT_EQ(d.size(), 3u);
    const double expected[] = {0, 2, 4, 6};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_DOUBLE_EQ(d[i][0], expected[i]);
        EXPECT_DOUBLE_EQ(d[i][1], expected[i + 1]);
    }
    EXPECT_TRUE(chain->isValid());
    expectSamePoints<K>(samples<K>(chain, [](double u) { return 6 * u; }), before, 1e-12);

    // Junctions stay consecutive under a large stretch of a tiny domain.
    auto tiny = lineChain<K>({0, 1e-3 / 3, 2e-3 / 3, 1e-3});
    ASSERT_TRUE(tiny->setDomain(QEL_Interval(-1e6, 1e6)));
    EXPECT_TRUE(tiny->isValid());
    EXPECT_EQ(tiny->getDomain(), QEL_Interval(-1e6, 1e6));

    // Refused: decreasing, collapsed, unset or infinite intervals, leaving the chain as it was.
    const auto kept = domainsOf<K>(chain);
    for (QEL_Interval r : {QEL_Interval(6, 0), QEL_Interval(1, 1), QEL_Interval(),
                           QEL_Interval(0, std::numeric_limits<double>::infinity()), QEL_Interval(std::nan(""), 1)})
        EXPECT_FALSE(chain->setDomain(r)) << r[0] << " " << r[1];
    EXPECT_EQ(domainsOf<K>(chain), kept);
    // Giving the chain the domain it already has counts as success, not as a refusal.
    EXPECT_TRUE(chain->setDomain(QEL_Interval(0, 6)));

    // A segment that refuses its domain makes the answer false and the others keep theirs.
    auto refusing = lineChain<K>({0, 1, 2});
    // The stubborn segment comes last, after two lines that would accept their new domains. The
    // expected domains below show that these two are not left changed.
    ASSERT_TRUE(refusing->insertAt(2, polynomial<K>({coefficient<K>(0, 0)}, 2, 3, new Stubborn<K>())));
    EXPECT_FALSE(refusing->setDomain(QEL_Interval(0, 6)));
    EXPECT_EQ(domainsOf<K>(refusing), (std::vector<QEL_Interval>{{0, 1}, {1, 2}, {2, 3}}));
    typename K::Chain empty;
    EXPECT_FALSE(empty.setDomain(QEL_Interval(0, 1)));
}

TYPED_TEST(CompositeCurveEdits, ReparameterizeIsPiecewiseLinearAndAllOrNothing)
{
    using K = TypeParam;
    auto chain = mixedChain<K>();
    const auto old = chain;
    // A copy made before the edit. It must not follow the changes to the chain, as it supplies the
    // points at the old parameters.
    typename K::Chain original(*chain);
    QEL_ListOfDouble from, to;
    // The pairs send 0 to 0, 1.5 to 1 and 3 to 3. The breakpoint 1.5 lies inside segment [1, 2],
    // which has to be split there, giving four segments.
    for (double v : {0.0, 1.5, 3.0})
        from.Append(v);
    for (double v : {0.0, 1.0, 3.0})
        to.Append(v);
    ASSERT_TRUE(chain->reparameterize(from, to));
    const auto d = domainsOf<K>(chain);
    ASSERT_EQ(d.size(), 4u);
    // Old junction 1 goes to 1 / 1.5 = 2/3, the split at 1.5 goes to 1, and old junction 2 goes to
    // 1 + 0.5 * 2 / 1.5 = 5/3.
    const double expected[] = {0, 2.0 / 3, 1, 5.0 / 3, 3};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(d[i][0], expected[i], 1e-14) << i;
        EXPECT_NEAR(d[i][1], expected[i + 1], 1e-14) << i;
    }
    EXPECT_TRUE(chain->isValid());
    // New parameter s is the old 1.5 s on [0, 1] and 1.5 + 0.75 (s - 1) on [1, 3].
    for (int i = 0; i <= 30; ++i) {
        const double s = 3.0 * i / 30;
        const double t = s <= 1 ? 1.5 * s : 1.5 + 0.75 * (s - 1);
        EXPECT_NEAR(chain->getPointAt(s, QEL_LIMIT_FROM_ABOVE).Dist(original.getPointAt(t, QEL_LIMIT_FROM_ABOVE)),
                    0.0, 1e-12)
            << s;
    }

    // A breakpoint within 0.02 of a junction needs no split.
    auto near = mixedChain<K>();
    // The breakpoint is 0.01 away from junction 1, so the junction takes its place and lands
    // exactly on the new value 1. Mapped as an ordinary parameter it would come out at 1 / 1.01,
    // about 0.990.
    from[1] = 1.01;
    ASSERT_TRUE(near->reparameterize(from, to));
    EXPECT_EQ(near->getSegmentCount(), 3u);
    EXPECT_NEAR(near->getSegment(0)->getDomain()[1], 1.0, 1e-14);

    // Refusals change nothing: the same segment objects with the same domains.
    auto kept = mixedChain<K>();
    const auto domains = domainsOf<K>(kept);
    // Addresses are kept besides the domains, since a segment split or cloned and then put back
    // could show the same domain while being another object.
    std::vector<void const*> objects;
    for (size_t i = 0; i < 3; ++i)
        objects.push_back(kept->getSegment(i).DataPtr());
    auto list = [](std::vector<double> const& v) {
        QEL_ListOfDouble l;
        for (double x : v)
            l.Append(x);
        return l;
    };
    struct Case {
        std::vector<double> from, to;
    };
    // In order: the old list does not start at the domain's start, the lists differ in length,
    // there is only one breakpoint, the old list ends before 3, the old list is not ascending, the
    // new list is not ascending, two old breakpoints are just 0.01 apart, and a new value is NaN.
    const Case refused[] = {
        {{0.1, 1.5, 3}, {0, 1, 3}},       {{0, 1.5, 3}, {0, 3}},         {{0}, {0}},
        {{0, 1.5, 2.9}, {0, 1, 3}},       {{0, 3, 1.5}, {0, 1, 3}},      {{0, 1.5, 3}, {0, 3, 1}},
        {{0, 1.5, 1.51, 3}, {0, 1, 2, 3}}, {{0, 1.5, 3}, {0, std::nan(""), 3}},
    };
    for (auto const& c : refused) {
        EXPECT_FALSE(kept->reparameterize(list(c.from), list(c.to)));
        EXPECT_EQ(domainsOf<K>(kept), domains);
        for (size_t i = 0; i < 3; ++i)
            EXPECT_EQ(kept->getSegment(i).DataPtr(), objects[i]);
    }
    // A clone that will not trim fails the split.
    auto withTest = lineChain<K>({0, 1});
    ASSERT_TRUE(withTest->insertAt(1, polynomial<K>({coefficient<K>(1, 0), coefficient<K>(1, 0)}, 0, 2)));
    // The added segment covers [1, 3] in the chain, so the breakpoint 2 falls in its middle and
    // cannot be met by a junction.
    EXPECT_FALSE(withTest->reparameterize(list({0, 2, 3}), list({0, 1, 2})));
    EXPECT_EQ(domainsOf<K>(withTest), (std::vector<QEL_Interval>{{0, 1}, {1, 3}}));
    typename K::Chain empty;
    EXPECT_FALSE(empty.reparameterize(list({0, 1}), list({0, 1})));
}

TYPED_TEST(CompositeCurveEdits, RevertRunsTheChainBackwards)
{
    using K = TypeParam;
    auto chain = mixedChain<K>();
    typename K::Chain original(*chain);
    const auto last = chain->getSegment(2);
    ASSERT_TRUE(chain->revert());
    // Reversal negates the parameter: the point at u is found at -u afterwards, and [0, 3] becomes
    // [-3, 0].
    EXPECT_EQ(chain->getDomain(), QEL_Interval(-3, 0));
    // The former last segment is now first and is the same object, so segments are reversed in
    // place and reordered, not rebuilt.
    EXPECT_EQ(chain->getSegment(0).DataPtr(), last.DataPtr());
    EXPECT_TRUE(chain->isValid());
    for (int i = 0; i <= 30; ++i) {
        const double u = 3.0 * i / 30;
        EXPECT_NEAR(chain->getPointAt(-u).Dist(original.getPointAt(u)), 0.0, 1e-12) << u;
    }
    // A segment that cannot be reversed stops the reversal.
    auto stuck = lineChain<K>({0, 1});
    ASSERT_TRUE(stuck->insertAt(1, polynomial<K>({coefficient<K>(1, 0)}, 0, 1)));
    // Only the answer is tested here; nothing is said about the state in which a failed reversal
    // leaves the chain.
    EXPECT_FALSE(stuck->revert());
    typename K::Chain empty;
    EXPECT_FALSE(empty.revert());
}

TYPED_TEST(CompositeCurveEdits, TransformMovesTheSegmentsAndScalesTheGapTolerance)
{
    using K = TypeParam;
    struct Case {
        double angle;
        double scale;
        double factor;
    };
    // The expected factor equals |scale| * (|cos angle| + |sin angle|). A rotation by PI / 4
    // therefore gives sqrt(2) although it keeps lengths, a quarter turn gives 1, and the scale -1
    // gives 1 because the tolerance must stay positive.
    const Case cases[] = {
        {0, 2, 2}, {PI / 2, 1, 1}, {PI / 4, 1, std::sqrt(2.0)}, {PI, 1, 1}, {0, -1, 1}, {PI / 4, 3, 3 * std::sqrt(2.0)},
    };
    for (auto const& c : cases) {
        auto chain = mixedChain<K>();
        typename K::Chain original(*chain);
        const double gap = chain->getGapTolerance();
        const auto trafo = c.angle == 0 ? K::scaling(c.scale) : K::rotation(c.angle, c.scale);
        ASSERT_TRUE(chain->transform(trafo));
        EXPECT_NEAR(chain->getGapTolerance(), gap * c.factor, 1e-15 * c.factor) << c.angle << " " << c.scale;
        EXPECT_GT(chain->getGapTolerance(), 0.0);
        for (double t : {0.0, 0.7, 1.0, 1.5, 2.9}) {
            typename K::Point p = original.getPointAt(t);
            trafo.applyTrafo(p);
            EXPECT_NEAR(chain->getPointAt(t).Dist(p), 0.0, 1e-12) << t;
        }
    }
    typename K::Chain empty;
    EXPECT_FALSE(empty.transform(K::scaling(2)));
}

TYPED_TEST(CompositeCurveEdits, SmoothingMatchesTheSpeedAtEveryJunction)
{
    using K = TypeParam;
    auto chain = mixedChain<K>();
    QEL_ListOfDouble olds, news;
    ASSERT_TRUE(chain->smoothParameterization(false, &olds, &news));
    EXPECT_TRUE(chain->isValid());
    // Exact equality: the last new parameter and the end of the chain's domain must be the same
    // value, not merely close.
    EXPECT_EQ(news.End(), chain->getDomain()[1]);
    EXPECT_EQ(olds.size(), news.size());
    EXPECT_TRUE(news.isAscending(0.0));
    // Speeds are read from the two segments themselves, one from each side of the junction, and
    // compared relative to their size.
    for (size_t j = 1; j < chain->getSegmentCount(); ++j) {
        const double t = chain->getSegment(j)->getDomain()[0];
        const double below = chain->getSegment(j - 1)->getSpeedAt(t, QEL_LIMIT_FROM_BELOW);
        const double above = chain->getSegment(j)->getSpeedAt(t, QEL_LIMIT_FROM_ABOVE);
        EXPECT_NEAR(below, above, 1e-9 * below) << j;
    }
    EXPECT_NEAR(chain->getPointAtStart().Dist(K::point(0, 0)), 0.0, 1e-12);
    EXPECT_NEAR(chain->getPointAtEnd().Dist(K::point(3, 0)), 0.0, 1e-12);

    // Speeds 1 and 2 at a junction of two lines: the second is stretched to twice its length.
    auto lines = pair<K>(line<K>(K::point(0, 0), K::point(1, 0), QEL_Interval(0, 1)),
                         line<K>(K::point(1, 0), K::point(3, 0), QEL_Interval(0, 1)));
    ASSERT_TRUE(lines->smoothParameterization(false, nullptr, nullptr));
    EXPECT_NEAR(lines->getSegment(1)->getDomain().getLength() / lines->getSegment(0)->getDomain().getLength(), 2.0,
                1e-12);
    EXPECT_TRUE(lines->isValid());

    // A segment that starts at rest keeps its length (ratio 1), not a collapsed domain.
    auto rest = lineChain<K>({0, 1});
    const auto x = [](double a) { return coefficient<K>(a, 0); };
    // The segment is x = 2 - 2t + t^2 on [1, 2]. It starts at x = 1 with derivative -2 + 2t = 0,
    // so matching speeds by their ratio would give length 0 or a division by zero.
    ASSERT_TRUE(rest->insertAt(1, polynomial<K>({x(2), x(-2), x(1)}, 1, 2, new Smooth<K>())));
    ASSERT_TRUE(rest->smoothParameterization(false, &olds, &news));
    EXPECT_EQ(rest->getSegment(1)->getDomain().getLength(), 1.0);
    EXPECT_TRUE(rest->isValid());

    // One segment: its own lists.
    typename K::List one;
    one.Append(wave<K>(0, 1, QEL_Interval(0, 1)));
    auto single = chainOf<K>(one);
    // Cloned before smoothing, so that the segment smoothed on its own starts from the same state
    // as the one in the chain.
    typename K::NurbsPtr copy(one[0]->clone());
    QEL_ListOfDouble o1, n1, o2, n2;
    ASSERT_TRUE(single->smoothParameterization(false, &o1, &n1));
    ASSERT_TRUE(copy->smoothParameterization(false, &o2, &n2));
    EXPECT_EQ(o1.Vector(), o2.Vector());
    EXPECT_EQ(n1.Vector(), n2.Vector());

    // A segment refusing its speed-matched domain makes the answer false.
    auto refusing = lineChain<K>({0, 1});
    ASSERT_TRUE(refusing->insertAt(1, polynomial<K>({x(1), x(1)}, 1, 2, new Stubborn<K>())));
    EXPECT_FALSE(refusing->smoothParameterization(false, &olds, &news));
    // A segment refusing to smooth: false, the lists hold segment 0's.
    auto plain = lineChain<K>({0, 1});
    ASSERT_TRUE(plain->insertAt(1, polynomial<K>({x(1), x(1)}, 1, 2, new typename K::Test())));
    // Segment 0 is cloned before the chain is smoothed, to obtain the lists that the chain should
    // have gathered when segment 1 refuses.
    typename K::CurvePtr first(plain->getSegment(0)->clone());
    ASSERT_TRUE(first->smoothParameterization(false, &o2, &n2));
    EXPECT_FALSE(plain->smoothParameterization(false, &olds, &news));
    EXPECT_EQ(olds.Vector(), o2.Vector());
    EXPECT_EQ(news.Vector(), n2.Vector());
    typename K::Chain empty;
    EXPECT_FALSE(empty.smoothParameterization(false, nullptr, nullptr));
}

TYPED_TEST(CompositeCurveEdits, ShiftSeamReordersOrCutsAClosedChain)
{
    using K = TypeParam;
    // Two half circles of radius 1 over [0, PI] and [PI, 2 PI], where the parameter is the angle.
    // The chain is closed and its only inner junction is at PI.
    auto circle = [] { return pair<K>(K::arc(0, 0, 1, 0, PI), K::arc(0, 0, 1, PI, 2 * PI)); };
    const typename K::Point origin = K::point(0, 0);

    // At the junction: reordered, not cut.
    {
        auto chain = circle();
        const auto second = chain->getSegment(1);
        ASSERT_TRUE(chain->shiftSeam(PI, false, 0.01, -1.0));
        EXPECT_EQ(chain->getSegmentCount(), 2u);
        EXPECT_EQ(chain->getSegment(0).DataPtr(), second.DataPtr());
        // The segment from the seam on keeps its parameters, so the domain now starts at PI, and
        // the former first segment is the one that is moved to the end.
        EXPECT_DOUBLE_EQ(chain->getDomain()[0], PI);
        EXPECT_TRUE(chain->isValid());
        EXPECT_TRUE(chain->isClosed(-1.0));
        EXPECT_NEAR(chain->getPointAtStart().Dist(K::arc(0, 0, 1, 0, PI)->getPointAtEnd()), 0.0, 1e-12);
    }
    // Inside a segment, away from its knots: cut there.
    {
        auto chain = circle();
        typename K::Chain original(*chain);
        ASSERT_TRUE(chain->shiftSeam(0.4, false, 0.01, -1.0));
        // The cut at 0.4 leaves [0.4, PI] and [PI, 2 PI], and the piece before the cut is appended
        // after 2 PI.
        EXPECT_EQ(chain->getSegmentCount(), 3u);
        EXPECT_EQ(chain->getDomain()[0], 0.4);
        EXPECT_TRUE(chain->isValid());
        EXPECT_TRUE(chain->isClosed(-1.0));
        // The part from the seam on keeps its parameters; the moved piece still lies on the circle.
        for (int i = 0; i <= 40; ++i) {
            const double t = 0.4 + (2 * PI - 0.4) * i / 40;
            EXPECT_NEAR(chain->getPointAt(t, QEL_LIMIT_FROM_ABOVE).Dist(original.getPointAt(t, QEL_LIMIT_FROM_ABOVE)),
                        0.0, 1e-12)
                << t;
        }
        const QEL_Interval moved = chain->getSegmentAtEnd()->getDomain();
        EXPECT_DOUBLE_EQ(moved[0], 2 * PI);
        for (int i = 0; i <= 10; ++i) {
            const auto p = chain->getPointAt(moved.getValueAtBarycentricCoordinate(i / 10.0));
            // Only the distance to the centre is tested, because the length of the moved piece's
            // domain is chosen to match speeds and its parameters need not be angles any more.
            EXPECT_NEAR(p.Dist(origin), 1.0, 1e-12) << i;
        }
        EXPECT_NEAR(chain->getPointAtEnd().Dist(original.getPointAt(0.4)), 0.0, 1e-12);
        // The speed is continuous across the old seam.
        const double t = moved[0];
        EXPECT_NEAR(chain->getSpeedAt(t, QEL_LIMIT_FROM_BELOW), chain->getSpeedAt(t, QEL_LIMIT_FROM_ABOVE), 1e-9);
    }
    // Within the relative tolerance of the segment's start: the start is the seam, nothing moves.
    {
        auto chain = circle();
        // 1e-4 is about 3e-5 of the segment's length PI, well below 0.01, while the cut at 0.4
        // above is about 0.13 of it. Without this rule a tiny segment would be split off.
        ASSERT_TRUE(chain->shiftSeam(1e-4, false, 0.01, -1.0));
        EXPECT_EQ(chain->getSegmentCount(), 2u);
        EXPECT_EQ(chain->getDomain(), QEL_Interval(0, 2 * PI));
    }
    // The domain's ends change nothing; an open chain, a parameter outside and NaN are refused.
    {
        auto chain = circle();
        const auto first = chain->getSegment(0);
        EXPECT_TRUE(chain->shiftSeam(0.0, false, 0.01, -1.0));
        EXPECT_TRUE(chain->shiftSeam(2 * PI, false, 0.01, -1.0));
        EXPECT_EQ(chain->getSegment(0).DataPtr(), first.DataPtr());
        EXPECT_FALSE(chain->shiftSeam(7.0, false, 0.01, -1.0));
        EXPECT_FALSE(chain->shiftSeam(std::nan(""), false, 0.01, -1.0));
        EXPECT_FALSE(lineChain<K>({0, 1, 2})->shiftSeam(1.0, false, 0.01, -1.0));
        EXPECT_EQ(domainsOf<K>(chain), (std::vector<QEL_Interval>{{0, PI}, {PI, 2 * PI}}));
    }
    // A first segment that starts at rest: its length is kept (ratio 1), not collapsed.
    {
        const auto c = [](double x, double y) { return coefficient<K>(x, y); };
        typename K::List triangle;
        triangle.Append(polynomial<K>({c(0, 0), c(0, 0), c(1, 0)}, 0, 1)); // (t^2, 0)
        triangle.Append(polynomial<K>({c(2, -1), c(-1, 1)}, 1, 2));        // (1, 0) to (0, 1)
        triangle.Append(polynomial<K>({c(0, 3), c(0, -1)}, 2, 3));         // back to (0, 0)
        auto chain = chainOf<K>(triangle);
        ASSERT_EQ(chain->getSegmentCount(), 3u);
        ASSERT_TRUE(chain->isClosed(-1.0));
        ASSERT_TRUE(chain->shiftSeam(1.0, false, 0.01, -1.0));
        // The moved segment has speed 0 at its start, while the segment before it arrives with
        // speed 1. No ratio can match these, so it keeps its length 1 and takes [3, 4].
        EXPECT_EQ(domainsOf<K>(chain), (std::vector<QEL_Interval>{{1, 2}, {2, 3}, {3, 4}}));
        EXPECT_EQ(chain->getSegmentAtEnd().DataPtr(), triangle[0].DataPtr());
    }
    // A segment that refuses its cut leaves the chain as it was.
    {
        typename K::List halves;
        for (int i = 0; i < 2; ++i) {
            auto* test = new typename K::Test();
            test->setCircle(1.0, 1.0);
            test->domain = QEL_Interval(i * PI, (i + 1) * PI);
            typename K::CurvePtr c;
            c.Create(test);
            halves.Append(c);
        }
        auto chain = chainOf<K>(halves);
        ASSERT_EQ(chain->getSegmentCount(), 2u);
        ASSERT_TRUE(chain->isClosed(-1.0));
        // The seam at 1.0 is about a third of the way into the first half, too far from its ends
        // to be replaced by a junction, so a cut is unavoidable and the test segment refuses it.
        EXPECT_FALSE(chain->shiftSeam(1.0, false, 0.01, -1.0));
        EXPECT_EQ(chain->getSegmentCount(), 2u);
        EXPECT_EQ(chain->getSegment(0).DataPtr(), halves[0].DataPtr());
        EXPECT_EQ(domainsOf<K>(chain), (std::vector<QEL_Interval>{{0, PI}, {PI, 2 * PI}}));
    }
}

TYPED_TEST(CompositeCurveEdits, CleanUpsRunOverEverySegment)
{
    using K = TypeParam;
    auto chain = mixedChain<K>();
    typename K::Chain original(*chain);
    // The answers of the two clean-ups are not tested here, only that they leave the domain and
    // the points as they were.
    chain->removeArtificialWeights();
    chain->removeArtificialDiscontinuities();
    EXPECT_TRUE(chain->isValid());
    EXPECT_EQ(chain->getDomain(), QEL_Interval(0, 3));
    for (double t : {0.0, 0.5, 1.5, 2.5, 3.0})
        EXPECT_NEAR(chain->getPointAt(t).Dist(original.getPointAt(t)), 0.0, 1e-12) << t;
    typename K::Chain empty;
    EXPECT_FALSE(empty.removeArtificialWeights());
    EXPECT_FALSE(empty.removeArtificialDiscontinuities());
}
