/*
 * Checks knot vectors in two ways: against values worked out by hand for building, copying, span
 * queries, searches and continuity, and against slow linear scans over random knots. The helpers
 * knots and listOf build vectors from explicit values, and storedKnots reads the knots back for
 * comparison. Scan copies those knots once and answers the same search calls, so the class and its
 * reference share data but no search code. Failure values matter as much as results: an empty
 * vector, an index out of range or a NaN parameter has a fixed answer that the tests pin down.
 */
#include "KnotTestHelpers.h"
#include "qel/foundation/detail/AllocationFailure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

using namespace knot_test;

namespace {

const double NaN = std::numeric_limits<double>::quiet_NaN();

// The searches written as plain scans over the stored knots, as the reference for the binary
// searches of the class.
struct Scan {
    std::vector<double> k;
    // The vector stores n + p - 1 knots, so the domain runs from k[p - 1] to k[n - 1]. With p = 3,
    // n = 4 and knots 2 2 2 5 5 5, that is k[2] = 2 to k[3] = 5.
    size_t p, n;
    Scan(QEL_KnotVector const& kv) : k(storedKnots(kv)), p(kv.getDegree()), n(kv.getControlPointCount()) {}

    // Gives the index of the first knot strictly above t, looking through the whole list when all
    // is set and through the domain knots otherwise. For degree 3 and knots 0 0 0 1 2 2 2, t = 0
    // gives 3, because the equal copies of 0 are passed over.
    size_t next(double t, bool all) const
    {
        const size_t lo = all ? 0 : p - 1, hi = all ? k.size() - 1 : n - 1;
        // Written as a negated range test so that NaN, which fails both comparisons, gives NONE
        // too. The upper end is excluded because no knot in the range lies above it.
        if (!(k[lo] <= t && t < k[hi]))
            return NONE;
        for (size_t i = lo + 1; i <= hi; ++i)
            if (k[i] > t)
                return i;
        return NONE;
    }
    // Mirror image of next: finds the last knot strictly below t, so here the lower end of the
    // range is excluded and the upper end belongs to it.
    size_t prev(double t, bool all) const
    {
        const size_t lo = all ? 0 : p - 1, hi = all ? k.size() - 1 : n - 1;
        if (!(k[lo] < t && t <= k[hi]))
            return NONE;
        // The test compares before it decrements, so the body sees hi - 1 down to lo and the
        // unsigned index never wraps, even when lo is 0.
        for (size_t i = hi; i-- > lo;)
            if (k[i] < t)
                return i;
        return NONE;
    }
    size_t nearest(double t) const
    {
        // The domain ends are answered first, with the last copy of the start knot and the first
        // copy of the end knot. For 0 0 0 1 2 2 2 in degree 3, that is index 2 for t = 0 and index
        // 4 for t = 2.
        if (t == k[p - 1])
            return p - 1;
        if (t == k[n - 1])
            return n - 1;
        if (!(k[p - 1] < t && t < k[n - 1]))
            return NONE;
        size_t best = p - 1;
        // Of a repeated inner knot only the last copy is a candidate, and the strict comparison
        // leaves a tie with the lower index. Copies of the end value never qualify, because k[i +
        // 1] is not larger there; the check after the loop covers that value with n - 1.
        for (size_t i = p; i + 1 < n; ++i)
            if (k[i + 1] > k[i] && std::fabs(t - k[i]) < std::fabs(t - k[best]))
                best = i;
        if (std::fabs(t - k[n - 1]) < std::fabs(t - k[best]))
            best = n - 1;
        return best;
    }
    // Number of non-empty spans starting at or below t, less one.
    size_t spanNumber(double t) const
    {
        // Both domain ends are accepted, unlike in next and prev, since the end parameter belongs
        // to the last span.
        if (!(t >= k[p - 1] && t <= k[n - 1]))
            return NONE;
        size_t number = 0;
        // Degree 2 with knots 0 0 1 2 2 4 4 and t = 4 counts the spans starting at 0, 1 and 2,
        // skips the empty one between the two knots at 2, and returns 3 - 1 = 2. A domain of
        // positive length has a span starting at its lower end, so number is at least 1 and the
        // subtraction cannot wrap.
        for (size_t i = p; i < n; ++i)
            if (k[i] > k[i - 1] && k[i - 1] <= t)
                ++number;
        return number - 1;
    }
};

// Random valid knot vectors with repeated knots, clamped or not.
QEL_KnotVector randomKnots(std::mt19937& rng, size_t p, size_t spans)
{
    // Draws of p and p + 1 both end up as p after the cap in the loop, so knots of full
    // multiplicity turn up twice as often as each lower multiplicity.
    std::uniform_int_distribution<int> multiplicity(1, static_cast<int>(p) + 1);
    // Whole steps keep every knot exactly representable, so equality between knots and probes
    // involves no rounding.
    std::uniform_int_distribution<int> step(1, 3);
    std::vector<double> k;
    double value = 0.0;
    const bool clamped = rng() % 2 == 0;
    if (clamped)
        k.assign(p, 0.0);
    else
        for (size_t i = 0; i < p; ++i)
            k.push_back(value += step(rng));
    // One inner value fewer than spans, because the knots that open and close the domain bound the
    // first and last span.
    for (size_t s = 1; s < spans; ++s) {
        value += step(rng);
        const int m = std::min<int>(multiplicity(rng), static_cast<int>(p));
        k.insert(k.end(), static_cast<size_t>(m), value);
    }
    value += step(rng);
    if (clamped) {
        k.insert(k.end(), p, value);
    } else {
        // The first knot pushed here ends the domain. It is a further step beyond the value
        // already advanced above, so the last span of an unclamped vector is 2 to 6 long.
        for (size_t i = 0; i < p; ++i)
            k.push_back(value += step(rng));
    }
    return QEL_KnotVector(p, listOf(k));
}

TEST(KnotVector, StoredKnotConvention)
{
    // The domain is cut into count - degree equal spans: 6 points in degree 3 over [0, 3] give 3
    // spans of length 1 and 6 + 3 - 1 = 8 knots. A clamped vector repeats each end degree times,
    // while an unclamped one carries the same spacing on past the domain, as -1 and 4 do around
    // [0, 3] in degree 2.
    struct Case {
        size_t degree, count;
        QEL_Interval domain;
        bool clamped;
        std::vector<double> stored;
    } cases[] = {
        {3, 4, QEL_Interval(2.0, 5.0), true, {2, 2, 2, 5, 5, 5}},
        {3, 6, QEL_Interval(0.0, 3.0), true, {0, 0, 0, 1, 2, 3, 3, 3}},
        {2, 5, QEL_Interval(0.0, 3.0), false, {-1, 0, 1, 2, 3, 4}},
        {1, 3, QEL_Interval(0.0, 4.0), true, {0, 2, 4}},
        // A decreasing interval is taken in increasing order.
        {2, 3, QEL_Interval(1.0, -1.0), true, {-1, -1, 1, 1}},
    };
    for (const Case& c : cases) {
        QEL_KnotVector kv(c.degree, c.count, c.domain, c.clamped);
        EXPECT_EQ(storedKnots(kv), c.stored) << c.degree << " " << c.count;
        EXPECT_EQ(kv.getKnotCount(), c.count + c.degree - 1);
        EXPECT_TRUE(kv.isValid(false));
        EXPECT_EQ(kv.isClampedKnotVector(QEL_CURVE_BOTH_ENDS), c.clamped);
        EXPECT_EQ(kv.getDomain(), QEL_Interval(c.domain.getMin(), c.domain.getMax()));
        EXPECT_EQ(kv.getSpanCount(), c.count - c.degree);
        EXPECT_TRUE(kv.isUniform());
    }

    // Without a count the vector describes a single Bezier span, which has degree + 1 control
    // points and degree copies of each end.
    QEL_KnotVector bezier(3, QEL_Interval(0.0, 1.0));
    EXPECT_EQ(storedKnots(bezier), (std::vector<double>{0, 0, 0, 1, 1, 1}));
    EXPECT_EQ(bezier.getSpanCount(), 1u);
    EXPECT_TRUE(bezier.isPiecewiseBezierKnotVector());
    EXPECT_TRUE(bezier.isBezierSpan(0));
    EXPECT_FALSE(bezier.isBezierSpan(1));
}

TEST(KnotVector, OtherConstructors)
{
    QEL_ListOfSizeType mult;
    for (size_t m : {3, 2, 3})
        mult.Append(m);
    QEL_KnotVector fromCompressed(3, listOf({0, 1, 2}), mult);
    EXPECT_EQ(storedKnots(fromCompressed), (std::vector<double>{0, 0, 0, 1, 1, 2, 2, 2}));
    // The multiplicities 3, 2 and 3 add up to 8 knots, and 8 - 3 + 1 = 6.
    EXPECT_EQ(fromCompressed.getControlPointCount(), 6u);

    // With false, the end values are repeated until there are degree copies of them, and the inner
    // values are kept as given, including the double knot at 1.
    QEL_KnotVector clamped(3, listOf({0, 1, 1, 3}), false);
    EXPECT_EQ(storedKnots(clamped), (std::vector<double>{0, 0, 0, 1, 1, 3, 3, 3}));
    // With true, degree - 1 knots are added beyond each end instead, here -1 and 5, and the given
    // values 0 to 4 remain the domain.
    QEL_KnotVector cyclic(2, listOf({0, 1, 2, 3, 4}), true);
    EXPECT_EQ(storedKnots(cyclic), (std::vector<double>{-1, 0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(cyclic.getSupportedSeamContinuity(), 1);

    // Too few knots for the degree: nothing wraps around, the result is just invalid.
    for (const QEL_KnotVector& bad :
         {QEL_KnotVector(3, listOf({})), QEL_KnotVector(3, listOf({0, 1})), QEL_KnotVector(0, listOf({0, 1})),
          QEL_KnotVector(2, listOf({0}), true), QEL_KnotVector(0, listOf({0, 1}), false),
          QEL_KnotVector(33, 40, QEL_Interval(0, 1), true), QEL_KnotVector(2, 2, QEL_Interval(0, 1), true)}) {
        // The argument true asks for the looser check, which the Validity test shows accepting an
        // empty first span that the strict one refuses.
        EXPECT_FALSE(bad.isValid(true));
        EXPECT_EQ(bad.getKnotCount(), 0u);
        EXPECT_EQ(bad.getKnot(0), nullptr);
    }
}

TEST(KnotVector, CopyAndListContract)
{
    QEL_KnotVector a(3, 7, QEL_Interval(0, 4), true);
    QEL_KnotVector b(a);
    EXPECT_EQ(a, b);
    // Different addresses show that the copy owns its knots instead of pointing at those of the
    // source.
    EXPECT_NE(a.getKnot(0), b.getKnot(0));
    // The target starts with 30 knots in degree 1 and must end with the 9 knots and degree 3 of
    // the source, so nothing of its old size may survive.
    QEL_KnotVector c(1, 30, QEL_Interval(0, 1), false);
    c = a;
    EXPECT_EQ(storedKnots(c), storedKnots(a));
    QEL_KnotVector& alias = c;
    c = alias;
    EXPECT_EQ(c, a);
    // A copy of an empty knot vector is empty, whatever the target held.
    c = QEL_KnotVector();
    EXPECT_EQ(c.getKnotCount(), 0u);
    EXPECT_FALSE(c.isValid(true));
    EXPECT_EQ(c, QEL_KnotVector());

    ListOfQEL_KnotVector list;
    list.Append(a);
    list.Append(QEL_KnotVector());
    // Growing from 2 to 4 appends two default vectors, so index 3 is empty until the copy
    // overwrites its own element below.
    list.resize(4);
    ListOfQEL_KnotVector copy(list);
    EXPECT_TRUE(copy == list);
    EXPECT_EQ(copy[0], a);
    copy[3] = a;
    EXPECT_FALSE(copy == list);

    // A NaN knot makes knot vectors unequal, also to a copy of themselves.
    QEL_KnotVector withNaN = knots(2, {0, 0, NaN, 2, 2});
    EXPECT_NE(withNaN, QEL_KnotVector(withNaN));
    // An object equals itself even with a NaN inside, which comparing the knots with == could not
    // give. Only a separate copy is unequal.
    EXPECT_TRUE(withNaN == withNaN);
}

// Short knot vectors keep their knots inside the object and long ones on the heap: copies,
// swaps and growth across that line keep every knot, and the allocation switch refuses both.
TEST(KnotVector, ShortAndLongStorageAgree)
{
    // The two kinds hold 6 and 14 knots. The swaps below pair a short one with a long one, two
    // short ones, and an object with itself.
    const QEL_KnotVector shortOne(3, QEL_Interval(0, 1));
    const QEL_KnotVector longOne(3, 12, QEL_Interval(-2, 5), true);
    const std::vector<double> shortKnots = storedKnots(shortOne);
    const std::vector<double> longKnots = storedKnots(longOne);
    ASSERT_EQ(shortKnots, (std::vector<double>{0, 0, 0, 1, 1, 1}));

    QEL_KnotVector a(shortOne), b(longOne);
    a.swap(b);
    EXPECT_EQ(storedKnots(a), longKnots);
    EXPECT_EQ(storedKnots(b), shortKnots);
    QEL_KnotVector c(shortOne);
    c.swap(b);
    EXPECT_EQ(storedKnots(b), shortKnots);
    EXPECT_EQ(storedKnots(c), shortKnots);
    b.swap(b);
    EXPECT_EQ(storedKnots(b), shortKnots);

    // A copy made from either kind into either kind.
    a = shortOne;
    EXPECT_EQ(storedKnots(a), shortKnots);
    // The first assignment put short knots into an object holding long ones; this one goes the
    // other way.
    c = longOne;
    EXPECT_EQ(storedKnots(c), longKnots);

    // Growing past the inline room moves the knots to the heap in order.
    QEL_KnotVector grown(shortOne);
    // Four insertions take the vector from 6 to 10 knots. The values are out of order, so each has
    // to find its place among the knots already there, not just go behind the last one inserted.
    const double values[] = {0.5, 0.25, 0.75, 0.125};
    for (double t : values)
        ASSERT_TRUE(grown.insertKnot(t, 1));
    EXPECT_EQ(storedKnots(grown), (std::vector<double>{0, 0, 0, 0.125, 0.25, 0.5, 0.75, 1, 1, 1}));
    ListOfQEL_KnotVector list;
    // Long vectors sit at even indices and short ones at odd, so a list that grows has to carry
    // both kinds.
    for (int i = 0; i < 20; ++i)
        list.Append(i % 2 ? shortOne : grown);
    for (std::size_t i = 0; i < list.size(); ++i)
        EXPECT_EQ(list[i], i % 2 ? shortOne : grown);

    {
        // With the argument 0 even a vector of 6 knots, which would fit inside the object, comes
        // out empty. The braces bound the lifetime of the scope object, so both checks must stay
        // inside them.
        qel_detail::AllocationFailureScope scope(0);
        EXPECT_EQ(QEL_KnotVector(3, QEL_Interval(0, 1)).getKnotCount(), 0u);
        QEL_KnotVector empty;
        empty = shortOne;
        EXPECT_EQ(empty.getKnotCount(), 0u);
    }
}

TEST(KnotVector, InvalidKnotVectorsAnswerWithFailureValues)
{
    QEL_KnotVector empty;
    // Starts with one entry so that the size check after getKnotValues proves that a failing call
    // empties the list.
    QEL_ListOfDouble values = listOf({7});
    QEL_ListOfSizeType indices;
    double table[4] = {};
    size_t span = 0;
    EXPECT_EQ(empty.getDegree(), 0u);
    EXPECT_EQ(empty.getKnotCount(), 0u);
    EXPECT_EQ(empty.getKnotValue(0), QEL_UNSET);
    EXPECT_FALSE(empty.getDomain().isValid());
    EXPECT_FALSE(empty.getSpan(0).isValid());
    EXPECT_EQ(empty.getSpanCount(), 0u);
    EXPECT_EQ(empty.getSpanIndex(0.0), NONE);
    EXPECT_EQ(empty.getKnotMultiplicity(0), NONE);
    EXPECT_EQ(empty.getKnotValueMultiplicity(0.0), NONE);
    EXPECT_EQ(empty.getKnotIndex(0.0), NONE);
    EXPECT_EQ(empty.getNextKnotIndex(0.0, true), NONE);
    EXPECT_EQ(empty.getPrevKnotIndex(0.0, true), NONE);
    // One less than 2147483647, the value the ContinuityAt test gets for parameters away from
    // inner knots, so a caller can tell an empty vector from a smooth place.
    EXPECT_EQ(empty.getContinuityAt(0.0, 0.1), 2147483646);
    EXPECT_FALSE(empty.getKnotValues(values));
    EXPECT_EQ(values.size(), 0u);
    EXPECT_FALSE(empty.getInnerDiscontinuities(values, 1));
    EXPECT_FALSE(empty.getInnerPivotIndices(indices));
    EXPECT_FALSE(empty.getSpanVector(values));
    EXPECT_EQ(empty.getMaxKnotSnapTolerance(), 0.001);
    EXPECT_FALSE(empty.isClampedKnotVector(QEL_CURVE_START));
    // The one predicate in this test that holds for an empty vector, since there is no knot that
    // lacks full multiplicity.
    EXPECT_TRUE(empty.isPiecewiseBezierKnotVector());
    EXPECT_FALSE(empty.isSymmetric(1.0));
    EXPECT_FALSE(empty.isUniform());
    EXPECT_FALSE(empty.isPivot(0));
    EXPECT_FALSE(empty.evaluateNurbsBasis(0.0, span, table, QEL_LIMIT_FROM_ABOVE));
    EXPECT_FALSE(empty.evaluateNurbsBasisDerivatives(1, 1, table));
    EXPECT_EQ(empty.getGrevilleAbscissa(0), QEL_UNSET);
}

TEST(KnotVector, Validity)
{
    // The strict and relaxed answers differ in one row, where k[2] and k[3] are both 0 and the
    // domain begins with an empty span.
    struct Case {
        size_t degree;
        std::vector<double> stored;
        bool valid, relaxed;
    } cases[] = {
        {3, {0, 0, 0, 1, 2, 2, 2}, true, true},
        {3, {0, 0, 0, 1, 1, 1, 1, 2, 2, 2}, true, true},     // inner multiplicity p + 1
        {3, {0, 0, 0, 1, 1, 1, 1, 1, 2, 2, 2}, false, false}, // p + 2
        {3, {0, 0, 0, 0, 1, 2, 2, 2}, false, true},          // empty first span
        {2, {0, 0, 2, 1, 3, 3}, false, false},               // decreasing
        {1, {0, 2, 1, 3}, false, false},                     // decreasing at degree 1 too
        {1, {0, 1}, true, true},
        {2, {0, 0, NaN, 2, 2}, false, false},
    };
    for (const Case& c : cases) {
        QEL_KnotVector kv(c.degree, listOf(c.stored));
        EXPECT_EQ(kv.isValid(false), c.valid) << ::testing::PrintToString(c.stored);
        EXPECT_EQ(kv.isValid(true), c.relaxed) << ::testing::PrintToString(c.stored);
    }
}

TEST(KnotVector, SpanQueries)
{
    // Degree 2, domain [0, 4], a double knot at 2 and an empty span at 3 removed by multiplicity.
    QEL_KnotVector kv = knots(2, {0, 0, 1, 2, 2, 4, 4});
    EXPECT_EQ(kv.getControlPointCount(), 6u);
    // Seven knots in degree 2 give 7 - 2 + 1 = 6 points and 5 spans inside the domain up to k[5].
    // Counts and span indices skip empty spans, which leaves [0, 1], [1, 2] and [2, 4].
    EXPECT_EQ(kv.getSpanCount(), 3u);
    EXPECT_EQ(kv.getSpan(0), QEL_Interval(0, 1));
    EXPECT_EQ(kv.getSpan(2), QEL_Interval(2, 4));
    EXPECT_FALSE(kv.getSpan(3).isValid());
    QEL_ListOfDouble breaks;
    ASSERT_TRUE(kv.getSpanVector(breaks));
    EXPECT_EQ(toVector(breaks), (std::vector<double>{0, 1, 2, 4}));
    QEL_ListOfDouble values;
    QEL_ListOfSizeType mult;
    ASSERT_TRUE(kv.getCompressedKnotVector(values, mult));
    EXPECT_EQ(toVector(values), (std::vector<double>{0, 1, 2, 4}));
    EXPECT_EQ(mult.Vector(), (std::vector<size_t>{2, 1, 2, 2}));
    // This call takes a knot index and answers NONE past the last one, whereas the query by value
    // below answers 0 for a value that is not a knot, is outside the domain or is NaN.
    EXPECT_EQ(kv.getKnotMultiplicity(3), 2u);
    EXPECT_EQ(kv.getKnotMultiplicity(7), NONE);
    EXPECT_EQ(kv.getKnotValueMultiplicity(2.0), 2u);
    EXPECT_EQ(kv.getKnotValueMultiplicity(1.5), 0u);
    EXPECT_EQ(kv.getKnotValueMultiplicity(-1.0), 0u);
    EXPECT_EQ(kv.getKnotValueMultiplicity(NaN), 0u);
    EXPECT_EQ(kv.getSpanIndex(0.0), 0u);
    EXPECT_EQ(kv.getSpanIndex(1.0), 1u);
    EXPECT_EQ(kv.getSpanIndex(3.0), 2u);
    EXPECT_EQ(kv.getSpanIndex(4.0), 2u);
    EXPECT_EQ(kv.getSpanIndex(4.5), NONE);
    EXPECT_EQ(kv.getSpanIndex(NaN), NONE);
    EXPECT_EQ(QEL_KnotVector(3, QEL_Interval(0, 1)).getSpanIndex(1.0), 0u);
    // Just under half of the shortest non-empty span, which is 1 here. The empty span between the
    // two knots at 2 is left out.
    EXPECT_DOUBLE_EQ(kv.getMaxKnotSnapTolerance(), 0.4999999999995);
    // An empty first span counts too.
    EXPECT_EQ(knots(3, {0, 0, 0, 0, 1, 2, 2, 2}).getMaxKnotSnapTolerance(), 0.0);
    QEL_ListOfSizeType pivots;
    ASSERT_TRUE(kv.getInnerPivotIndices(pivots));
    // Index 3 is where the two equal knots at 2 begin, as many as the degree. Index 2 holds the
    // simple knot 1, and index 6 only the second knot at 4.
    EXPECT_EQ(pivots.Vector(), (std::vector<size_t>{3}));
    EXPECT_TRUE(kv.isPivot(3));
    EXPECT_TRUE(kv.isPivot(0));
    EXPECT_FALSE(kv.isPivot(2));
    EXPECT_FALSE(kv.isPivot(6));
    EXPECT_FALSE(kv.isPiecewiseBezierKnotVector());
    EXPECT_FALSE(kv.isBezierSpan(0));
    // Span 2 is [2, 4], with two knots at either end; span 0 ends at the simple knot 1 and fails
    // for degree 2.
    EXPECT_TRUE(kv.isBezierSpan(2));
    // Three knots at 3 exceed the degree and still count as a full break. In degree 1 each simple
    // knot is one already.
    EXPECT_TRUE(knots(2, {0, 0, 1, 1, 3, 3, 3, 4, 4}).isPiecewiseBezierKnotVector());
    EXPECT_TRUE(knots(1, {0, 1, 5}).isPiecewiseBezierKnotVector());
    EXPECT_TRUE(knots(2, {0, 1, 3, 4}).isSymmetric(0.0));
    // The first and last gaps are 1 and 2, so they differ by 1: too much for a tolerance of 0.5,
    // and just accepted at 1.0.
    EXPECT_FALSE(knots(2, {0, 1, 2, 4}).isSymmetric(0.5));
    EXPECT_TRUE(knots(2, {0, 1, 2, 4}).isSymmetric(1.0));
    EXPECT_FALSE(knots(2, {0, 0, 1, 3, 3}).isUniform());
}

TEST(KnotVector, SearchesAgreeWithScans)
{
    // The fixed seed makes every run see the same 300 vectors, with degrees 1 to 6 and 1 to 8
    // spans.
    std::mt19937 rng(7);
    for (int round = 0; round < 300; ++round) {
        const size_t p = 1 + rng() % 6;
        QEL_KnotVector kv = randomKnots(rng, p, 1 + rng() % 8);
        ASSERT_TRUE(kv.isValid(false));
        Scan scan(kv);
        std::vector<double> probes;
        // Distinct knots are at least 1 apart, so k + 0.25 falls inside a span and k - 0.5 is the
        // exact middle of a unit gap, where the tie rule decides. The next double above k catches
        // searches that mix up < and <=.
        for (double k : scan.k) {
            probes.push_back(k);
            probes.push_back(k + 0.25);
            probes.push_back(k - 0.5);
            probes.push_back(std::nextafter(k, 1e9));
        }
        probes.push_back(NaN);
        for (double t : probes) {
            EXPECT_EQ(kv.getNextKnotIndex(t, true), scan.next(t, true)) << t;
            EXPECT_EQ(kv.getNextKnotIndex(t, false), scan.next(t, false)) << t;
            EXPECT_EQ(kv.getPrevKnotIndex(t, true), scan.prev(t, true)) << t;
            EXPECT_EQ(kv.getPrevKnotIndex(t, false), scan.prev(t, false)) << t;
            EXPECT_EQ(kv.getKnotIndex(t), scan.nearest(t)) << t;
            EXPECT_EQ(kv.getSpanIndex(t), scan.spanNumber(t)) << t;
        }
    }
}

TEST(KnotVector, SearchEnds)
{
    QEL_KnotVector kv = knots(3, {0, 0, 0, 1, 2, 2, 2});
    // Restricted to the domain, there is no knot above its end, although further copies of 2 are
    // stored behind it. The same holds below its start.
    EXPECT_EQ(kv.getNextKnotIndex(2.0, false), NONE);
    EXPECT_EQ(kv.getPrevKnotIndex(0.0, false), NONE);
    EXPECT_EQ(kv.getNextKnotIndex(0.0, false), 3u);
    EXPECT_EQ(kv.getPrevKnotIndex(2.0, false), 3u);
    EXPECT_EQ(kv.getKnotIndex(0.0), 2u);
    EXPECT_EQ(kv.getKnotIndex(2.0), 4u);
    EXPECT_EQ(kv.getKnotIndex(0.5), 2u); // a tie goes to the lower index
    EXPECT_EQ(kv.getKnotIndex(0.6), 3u);
    EXPECT_EQ(kv.getKnotIndex(2.5), NONE);
}

TEST(KnotVector, ContinuityAt)
{
    // Cubic, domain [0, 4]: a double knot at 1, a triple at 2, a quadruple at 3.
    QEL_KnotVector kv = knots(3, {0, 0, 0, 1, 1, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4});
    ASSERT_TRUE(kv.isValid(false));
    // The expected value is degree minus multiplicity, so 3 - 2 = 1 at t = 1, 0 at t = 2 and -1 at
    // t = 3. A parameter with no inner knot within the tolerance gives 2147483647, and so do the
    // surroundings of the domain ends, values outside the domain and NaN.
    struct Case {
        double t, tol;
        int continuity;
    } cases[] = {
        {1.0, 0.01, 1},         {1.0 - 1e-3, 0.01, 1}, {1.0 + 1e-3, 0.01, 1}, // either side of the knot
        {1.0, 0.0, 1},          {1.2, 0.01, 2147483647},
        {2.0 + 5e-3, 0.01, 0},  {3.0 - 5e-3, 0.01, -1}, {1e-3, 0.01, 2147483647}, // near an end
        {4.0 - 1e-3, 0.01, 2147483647}, {5.0, 0.01, 2147483647}, {NaN, 0.01, 2147483647},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kv.getContinuityAt(c.t, c.tol), c.continuity) << c.t << " " << c.tol;

    QEL_ListOfDouble list;
    // Lists the inner knots whose continuity is below the argument. The double knot at 1 has
    // continuity 1, so it is missing for 1 and present for 2.
    ASSERT_TRUE(kv.getInnerDiscontinuities(list, 1));
    EXPECT_EQ(toVector(list), (std::vector<double>{2, 3}));
    ASSERT_TRUE(kv.getInnerDiscontinuities(list, 2));
    EXPECT_EQ(toVector(list), (std::vector<double>{1, 2, 3}));
    ASSERT_TRUE(kv.getInnerDiscontinuities(list, 0));
    EXPECT_EQ(toVector(list), (std::vector<double>{3}));
    // A negative argument lists all inner knots of this vector, not just those below continuity
    // -1.
    ASSERT_TRUE(kv.getInnerDiscontinuities(list, -1));
    EXPECT_EQ(toVector(list), (std::vector<double>{1, 2, 3}));
    ASSERT_TRUE(knots(3, {0, 0, 0, 1, 2, 2, 2}).getInnerDiscontinuities(list, 3));
    EXPECT_EQ(toVector(list), (std::vector<double>{1}));
}

TEST(KnotVector, DegreeLimit)
{
    QEL_KnotVector kv;
    EXPECT_FALSE(kv.changeCharacteristics(33, 40));
    // The highest degree accepted, with the smallest count it allows, degree + 1. This call only
    // sets the sizes; makeClampedUniform has to fill in the knots before the vector is valid.
    EXPECT_TRUE(kv.changeCharacteristics(32, 33));
    EXPECT_TRUE(kv.makeClampedUniform(QEL_Interval(0, 1)));
    EXPECT_TRUE(kv.isValid(false));
    EXPECT_FALSE(kv.raiseDegree(33));
}

} // namespace
