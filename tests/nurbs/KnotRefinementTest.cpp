// Many knots in one pass against their definition, one run of equal values after another through
// the single insertion: the same success, the same knot vector and list bit for bit, the same
// control points to 1e-14 relative, an unchanged shape, and on a refusal (also for want of
// memory) the curve and the list as they were.
#include "NurbsCurveTestHelpers.h"
// The definition of a list insertion, each run of equal values by insertKnot on a copy, is the
// one the NURBS fuzz targets check against.
#include "../../fuzz/FuzzRefinement.h"

#include "qel/foundation/detail/AllocationFailure.h"
#include "qel/math/3dPoint.h"
#include "qel/math/Unset.h"
#include "qel/nurbs/NurbsCurveBase.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/nurbs/NurbsSurfaceBase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

using namespace curve_test;
using knot_test::listOf;

namespace {

// NaN serves as a tolerance, a list entry and a knot in the tests below. It compares unequal to
// itself, so lists and knots that may hold it are compared by bits.
const double NaN = std::numeric_limits<double>::quiet_NaN();

// Tells 0.0 from -0.0, which == would not, and lets a NaN match a NaN of the same bits, which ==
// would refuse.
bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Knots and lists bit for bit, stored points to 1e-14 of the largest coordinate.
::testing::AssertionResult sameRefinement(QEL_NurbsCurveBase const& a, QEL_NurbsCurveBase const& b)
{
    // These checks also guard the loops below, which index b with the sizes of a. For valid curves
    // degree and point count fix the number of stored knots at p + n - 1, e.g. 3 + 7 - 1 = 9.
    if (a.getDegree() != b.getDegree() || a.getControlPointCount() != b.getControlPointCount() ||
        a.getStride() != b.getStride() || a.isRational() != b.isRational())
        return ::testing::AssertionFailure() << "sizes differ: " << a.getControlPointCount() << " and "
                                             << b.getControlPointCount() << " points";
    for (size_t i = 0; i < a.getKnotCount(); ++i)
        if (!sameBits(a.getKnotValue(i), b.getKnotValue(i)))
            return ::testing::AssertionFailure() << "knot " << i << ": " << a.getKnotValue(i) << " and "
                                                 << b.getKnotValue(i);
    // The points lie one after another from getCP(0), stride doubles apiece, so one flat loop
    // covers coordinates and weights alike.
    const size_t doubles = a.getControlPointCount() * a.getStride();
    double const* x = a.getCP(0);
    double const* y = b.getCP(0);
    // The scale is taken from b alone, the reference in the calls below. The bound is thus
    // absolute for the whole curve: with a largest coordinate of 2 a small coordinate may still
    // differ by 2e-14, and if b is all zero the points must be equal.
    double scale = 0.0;
    for (size_t i = 0; i < doubles; ++i)
        scale = std::max(scale, std::fabs(y[i]));
    // Written as a negated <= so that a NaN on either side fails; a plain > would be false for NaN
    // and let it pass.
    for (size_t i = 0; i < doubles; ++i)
        if (!(std::fabs(x[i] - y[i]) <= 1e-14 * scale))
            return ::testing::AssertionFailure() << "coordinate " << i << ": " << x[i] << " and " << y[i]
                                                 << " (scale " << scale << ")";
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult identical(QEL_NurbsCurveBase const& a, QEL_NurbsCurveBase const& b)
{
    // Stricter than sameRefinement: the stored points must match bit for bit, as is due after a
    // refusal that changed nothing. The counts are checked first because b is indexed with those
    // of a.
    if (a.getControlPointCount() != b.getControlPointCount() || a.getKnotCount() != b.getKnotCount() ||
        a.getStride() != b.getStride())
        return ::testing::AssertionFailure() << "sizes differ";
    for (size_t i = 0; i < a.getKnotCount(); ++i)
        if (!sameBits(a.getKnotValue(i), b.getKnotValue(i)))
            return ::testing::AssertionFailure() << "knot " << i;
    const size_t doubles = a.getControlPointCount() * a.getStride();
    // With no points the left operand ends the test, so getCP(0) is not asked for a point that
    // does not exist.
    if (doubles > 0 && std::memcmp(a.getCP(0), b.getCP(0), doubles * sizeof(double)) != 0)
        return ::testing::AssertionFailure() << "points differ";
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult sameList(QEL_ListOfDouble const& a, QEL_ListOfDouble const& b)
{
    // Compares by bits because the lists may hold -0 and NaN, and because the insertion writes the
    // values it used back into the list.
    if (a.size() != b.size())
        return ::testing::AssertionFailure() << "list sizes differ";
    for (size_t i = 0; i < a.size(); ++i)
        if (!sameBits(a[i], b[i]))
            return ::testing::AssertionFailure() << "entry " << i << ": " << a[i] << " and " << b[i];
    return ::testing::AssertionSuccess();
}

// The shape on the domain, at random parameters and at the knots, against the curve before.
void expectSameShape(QEL_NurbsCurveBase const& before, QEL_NurbsCurveBase const& after, std::mt19937_64& rng)
{
    // The parameters come from the domain of the curve before, so the curve after must be able to
    // evaluate there too: 24 random values and the two domain ends.
    const QEL_Interval domain = before.getDomain();
    std::vector<double> ts = randomValues(rng, 24, domain[0], domain[1]);
    ts.push_back(domain[0]);
    ts.push_back(domain[1]);
    const size_t d = before.getDimension();
    std::vector<double> a(d), b(d);
    // Both curves are evaluated from below, so that at a knot where the curve comes apart they
    // take the same piece. The bound grows with the coordinate: 1e-11 near 0, 3e-11 at 2. An
    // ASSERT that fails here leaves this helper, not the test that called it.
    for (double t : ts) {
        ASSERT_TRUE(before.evaluate(t, a.data(), 0, QEL_LIMIT_FROM_BELOW));
        ASSERT_TRUE(after.evaluate(t, b.data(), 0, QEL_LIMIT_FROM_BELOW));
        for (size_t c = 0; c < d; ++c)
            ASSERT_NEAR(a[c], b[c], 1e-11 * (1.0 + std::fabs(a[c]))) << "t = " << t;
    }
}

// Declared ahead because randomCurve uses it before its definition.
bool repeatSomeKnots(std::mt19937_64& rng, size_t p, size_t n, std::vector<double>& k);

// Random stored knots with some inner knots repeated up to p + 1 times.
QEL_NurbsCurveBase randomCurve(std::mt19937_64& rng, size_t p, size_t n, bool clamped, bool rational)
{
    // Draws until the repeated knots still form a valid vector, so the number of values taken from
    // rng varies. Needs n >= p + 2, since repeatSomeKnots picks an index from p to n - 2.
    std::vector<double> k;
    do
        k = randomKnots(rng, p, n, clamped);
    while (!repeatSomeKnots(rng, p, n, k));
    // Weights stay between 0.5 and 2, so the denominator of a rational curve cannot come near
    // zero; an empty weight vector asks for a curve without weights.
    const std::vector<double> w = rational ? randomValues(rng, n, 0.5, 2.0) : std::vector<double>();
    return makeCurve(3, p, k, randomValues(rng, 3 * n, -2.0, 2.0), w);
}

// Domain fractions as parameters of c.
std::vector<double> at(QEL_NurbsCurveBase const& c, std::vector<double> const& fractions)
{
    // Maps linearly and keeps order and duplicates, so an unsorted list of fractions becomes an
    // equally unsorted list of parameters. On a domain from -1 to 2 the fraction 0.5 gives 0.5 and
    // 0.25 gives -0.25.
    const QEL_Interval d = c.getDomain();
    std::vector<double> t;
    for (double f : fractions)
        t.push_back(d[0] + f * (d[1] - d[0]));
    return t;
}

// Some inner knots repeated up to p + 1 times; false when that made the knots invalid.
bool repeatSomeKnots(std::mt19937_64& rng, size_t p, size_t n, std::vector<double>& k)
{
    // Of the p + n - 1 stored knots, index p - 1 is the domain start and n - 1 the domain end, so
    // p to n - 2 are the inner ones. The distribution is built before the loop tests n, so n must
    // be at least p + 2 in any case.
    std::uniform_int_distribution<size_t> pick(p, n - 2);
    std::uniform_int_distribution<size_t> extra(0, p);
    for (int r = 0; r < 2 && n > p + 2; ++r) {
        // Copies of an inner knot over its neighbours, keeping the count and every end span.
        const size_t i = pick(rng);
        // The cap keeps the last overwritten index at n - 2, so the domain end stays. With p = 3,
        // n = 9 and i = 5, a draw of 3 is cut to 9 - 2 - 5 = 2 copies: k[6] and k[7] take the
        // value of k[5]. Lower values over higher ones keep the order.
        const size_t copies = std::min(extra(rng), n - 2 - i);
        for (size_t j = 1; j <= copies; ++j)
            k[i + j] = k[i];
    }
    // One round makes at most p + 1 equal knots, but the second may lengthen the run of the first
    // beyond that; the check here turns such vectors away and the caller draws again.
    return QEL_KnotVector(p, listOf(k)).isValid(false);
}

// A named recipe: the name goes into failure messages, and make draws a new curve from the
// caller's generator on each call, so repeated calls give different curves.
struct CurveKind {
    std::string name;
    std::function<QEL_NurbsCurveBase(std::mt19937_64&)> make;
};

// Callers run one generator through these entries in turn, so inserting or reordering an entry
// changes the curves and value lists drawn for the ones after it.
std::vector<CurveKind> curveKinds()
{
    auto random = [](size_t p, size_t n, bool clamped, bool rational) {
        // Captures by value because the inner function outlives the call that made it; references
        // to p, n and the flags would dangle once random returns.
        return [=](std::mt19937_64& rng) { return randomCurve(rng, p, n, clamped, rational); };
    };
    return {
        {"clamped line", random(1, 6, true, false)},
        {"clamped cubic", random(3, 9, true, false)},
        {"clamped rational quartic", random(4, 10, true, true)},
        {"clamped quintic", random(5, 12, true, false)},
        {"unclamped quadratic", random(2, 7, false, false)},
        {"unclamped rational cubic", random(3, 9, false, true)},
        {"periodic cubic", [](std::mt19937_64& rng) { return periodicCurve(rng, 3, 8, false); }},
        {"periodic rational quadratic", [](std::mt19937_64& rng) { return periodicCurve(rng, 2, 6, true); }},
    };
}

// Values of every sort: inside spans, on knots, a hair off knots, runs of equal values, the
// domain ends, and now and then one the insertion must refuse.
std::vector<double> randomValueList(std::mt19937_64& rng, QEL_NurbsCurveBase const& c, size_t count, bool refusable)
{
    // count is a lower limit: a run or a pair of zeros may push the list past it. Even without
    // refusable a list can be refused, since a run may be too long.
    const QEL_Interval domain = c.getDomain();
    std::uniform_real_distribution<double> inside(domain[0], domain[1]);
    std::uniform_int_distribution<int> kind(0, refusable ? 10 : 9);
    // From the domain start at index p - 1 to the domain end at n - 1, so values drawn from it are
    // knots of the domain, both ends included.
    std::uniform_int_distribution<size_t> knot(c.getDegree() - 1, c.getControlPointCount() - 1);
    // Up to p + 2 equal values, one more than the p + 1 copies a knot can hold, so the longest run
    // probes the refusal as well.
    std::uniform_int_distribution<size_t> run(1, c.getDegree() + 2);
    std::vector<double> v;
    while (v.size() < count) {
        double t = inside(rng);
        // Comparing inside(rng) with the middle of the domain is a coin toss. The offsets 4e-8 and
        // 3e-8 lie under the tolerance 1e-7 used by the tests but above 0, so the same list snaps
        // in one trial and stays apart in another.
        switch (kind(rng)) {
        case 0: case 1: case 2: case 3: break;
        case 4: t = c.getKnotValue(knot(rng)); break;
        case 5: t = c.getKnotValue(knot(rng)) + (inside(rng) > domain.getMid() ? 4e-8 : -4e-8); break;
        case 6: t = v.empty() ? t : v[v.size() / 2] + 3e-8; break;
        // A run of 0 and -0 (equal values): each entry is written back with the value used.
        case 9: if (domain[0] == 0.0) v.push_back(0.0), t = -0.0; break;
        // -0 at a domain start of 0 snaps to +0, which the list must then hold.
        case 7: t = inside(rng) > domain.getMid() ? (domain[0] == 0.0 ? -0.0 : domain[0]) : domain[1]; break;
        // Pushes r - 1 copies here and the last one after the switch, r in total; with r = 1 this
        // is an ordinary single value.
        case 8: {
            const size_t r = run(rng);
            for (size_t j = 1; j < r; ++j)
                v.push_back(t);
            break;
        }
        // Reached by kind 10, which is drawn when refusable is set: either half a unit beyond the
        // domain end or NaN.
        default: t = inside(rng) > domain.getMid() ? domain[1] + 0.5 : NaN; break;
        }
        // The common end of the cases: what they leave in t is appended here, in the order drawn,
        // so the list as a whole is unsorted.
        v.push_back(t);
    }
    return v;
}

} // namespace

// Inserts the same list twice, by insertKnots in one go and by insertRunByRun as the definition,
// and demands the same outcome, list and curve. What counts is agreement, so a refusal by both is
// as good a result as a success.
TEST(KnotRefinement, OnePassEqualsRunByRunOnEveryCurveKind)
{
    std::mt19937_64 rng(115);
    size_t successes = 0, refusals = 0;
    for (CurveKind const& kind : curveKinds()) {
        for (int trial = 0; trial < 40; ++trial) {
            const QEL_NurbsCurveBase original = kind.make(rng);
            ASSERT_TRUE(original.isValid()) << kind.name;
            // The trial number steps through the settings with periods 2, 3, 17 and 4. Trial 7,
            // for instance, is additive, has tolerance 1e-7 (7 % 3 = 1), asks for at least 8
            // values and may contain one that must be refused.
            const bool additive = trial % 2 == 1;
            const double tol = trial % 3 == 0 ? 0.0 : trial % 3 == 1 ? 1e-7 : NaN;
            const std::vector<double> values = randomValueList(rng, original, 1 + trial % 17, trial % 4 == 3);
            // Curve and list are copied for either road because both are changed by the insertion;
            // original stays as the reference for the shape and for refusals.
            QEL_NurbsCurveBase a(original), b(original);
            QEL_ListOfDouble la = listOf(values), lb = listOf(values);
            const bool okA = a.insertKnots(la, tol, additive);
            const bool okB = insertRunByRun(b, lb, tol, additive);
            const std::string what = kind.name + " trial " + std::to_string(trial);
            ASSERT_EQ(okA, okB) << what;
            // Compared on both outcomes. After a refusal it also shows, together with the check
            // against values below, that the run-by-run road left its list alone.
            EXPECT_TRUE(sameList(la, lb)) << what;
            if (okA) {
                ++successes;
                EXPECT_TRUE(sameRefinement(a, b)) << what;
                expectSameShape(original, a, rng);
            } else {
                // After a refusal a is compared with the original bit for bit, not within a
                // tolerance: nothing may have been computed and written back.
                ++refusals;
                EXPECT_TRUE(identical(a, original)) << what;
                EXPECT_TRUE(sameList(la, listOf(values))) << what;
            }
        }
    }
    // Both outcomes were met often enough to mean something.
    EXPECT_GT(successes, 150u);
    // The two counters guard the test itself: of 8 kinds with 40 trials each, 320 in all, a change
    // to the random lists that made nearly all of them succeed or fail would show here.
    EXPECT_GT(refusals, 20u);
}

// Many values in random order, once crowded into a single span and once spread over the domain,
// where they fall into many spans.
TEST(KnotRefinement, AHundredKnotsInOneSpanAndAllOverTheCurve)
{
    std::mt19937_64 rng(7);
    for (bool rational : {false, true}) {
        const QEL_NurbsCurveBase original = randomCurve(rng, 3, 20, true, rational);
        const QEL_Interval span = original.getSpan(4);
        // The margin of 1e-3 keeps the values off the range ends, which are knots already; the
        // range has to be wider than 2e-3 for it.
        for (QEL_Interval range : {span, original.getDomain()}) {
            // Strictly inside the range and distinct, in random order.
            std::vector<double> values = randomValues(rng, 100, range[0] + 1e-3, range[1] - 1e-3);
            QEL_NurbsCurveBase a(original), b(original);
            QEL_ListOfDouble la = listOf(values), lb = listOf(values);
            ASSERT_TRUE(a.insertKnots(la, 0.0, false));
            ASSERT_TRUE(insertRunByRun(b, lb, 0.0, false));
            EXPECT_TRUE(sameList(la, lb));
            EXPECT_TRUE(sameRefinement(a, b));
            // A value that is not yet a knot costs one more control point, so 100 distinct ones
            // take the 20 points to at least 120.
            EXPECT_GE(a.getControlPointCount(), original.getControlPointCount() + 100);
            expectSameShape(original, a, rng);
        }
    }
}

TEST(KnotRefinement, SplitAtMultiplicityAboveTheDegree)
{
    // Four copies into a cubic: the curve comes apart into two pieces sharing the point at 0.5.
    std::mt19937_64 rng(3);
    // A rational curve, so the weights have to be split correctly along with the coordinates.
    const QEL_NurbsCurveBase original = randomCurve(rng, 3, 8, true, true);
    QEL_NurbsCurveBase a(original);
    // The third parameter, at a quarter of the domain, is kept back for the refusal at the end of
    // the test.
    const std::vector<double> t = at(original, {0.5, 0.75, 0.25});
    QEL_ListOfDouble values = listOf({t[0], t[0], t[0], t[0], t[1]});
    ASSERT_TRUE(a.insertKnots(values, 0.0, false));
    EXPECT_EQ(a.getKnotValueMultiplicity(t[0], true), 4u);
    // Four copies at t[0] and one at t[1] add five points, 8 to 13.
    EXPECT_EQ(a.getControlPointCount(), original.getControlPointCount() + 5);
    std::vector<double> point(3);
    ASSERT_TRUE(original.evaluate(t[0], point.data(), 0, QEL_LIMIT_FROM_BELOW));
    // Counts the control points that coincide with the curve point at t[0]. At multiplicity p + 1
    // it is both the last point of the left piece and the first of the right one, hence two; at
    // multiplicity p it would be stored once.
    size_t matches = 0;
    std::vector<double> x(3);
    for (size_t i = 0; i < a.getControlPointCount(); ++i) {
        ASSERT_TRUE(a.getControlPoint(i, x.data()));
        if (std::fabs(x[0] - point[0]) + std::fabs(x[1] - point[1]) + std::fabs(x[2] - point[2]) < 1e-12)
            ++matches;
    }
    EXPECT_EQ(matches, 2u);
    // A fifth copy is more than the curve can take: refused, nothing changed.
    QEL_NurbsCurveBase b(a);
    // The acceptable value t[2] comes first, so a refusal at t[0] must also take back or hold off
    // the insertion before it. The additive mode matters: it asks for one copy on top of the four,
    // while without it a single copy would already be there.
    QEL_ListOfDouble more = listOf({t[2], t[0]});
    EXPECT_FALSE(b.insertKnots(more, 0.0, true));
    EXPECT_TRUE(identical(a, b));
    EXPECT_TRUE(sameList(more, listOf({t[2], t[0]})));
}

TEST(KnotRefinement, RefusalsForWantOfMemoryLeaveCurveAndListAsTheyWere)
{
    std::mt19937_64 rng(41);
    // Clamped (one pass only) and periodic (the seam runs take the single road on a copy).
    const QEL_NurbsCurveBase curves[] = {randomCurve(rng, 3, 12, true, true), periodicCurve(rng, 3, 9, false)};
    for (QEL_NurbsCurveBase const& original : curves) {
        // Unsorted on purpose, with a pair at 0.5, the p + 1 copies at 0.6 that split a cubic, and
        // values close to both domain ends, where a periodic curve has its seam.
        const std::vector<double> values = at(original, {0.3, 0.97, 0.5, 0.5, 0.01, 0.6, 0.6, 0.6, 0.6, 0.2});
        QEL_NurbsCurveBase expected(original);
        QEL_ListOfDouble expectedList = listOf(values);
        // The expected result is built while memory is plentiful, before any failure scope exists.
        ASSERT_TRUE(insertRunByRun(expected, expectedList, 0.0, false));
        bool succeeded = false;
        // Raises the number of allocations granted by one per round, so the failure moves through
        // the insertion one allocation at a time until nothing is refused. The limit of 40 ends
        // the loop if it never succeeds.
        for (long allowed = 0; allowed < 40 && !succeeded; ++allowed) {
            QEL_NurbsCurveBase c(original);
            QEL_ListOfDouble list = listOf(values);
            {
                // Curve and list are made before the scope opens and compared after it closes, so
                // the allowance is spent by insertKnots alone and the checks have the memory they
                // need.
                qel_detail::AllocationFailureScope scope(allowed);
                succeeded = c.insertKnots(list, 0.0, false);
            }
            if (succeeded) {
                EXPECT_TRUE(sameRefinement(c, expected)) << allowed;
                EXPECT_TRUE(sameList(list, expectedList)) << allowed;
            } else {
                // A half-finished insertion would show here as changed sizes, knots or points, and
                // in the list as entries already snapped or sorted.
                EXPECT_TRUE(identical(c, original)) << allowed;
                EXPECT_TRUE(sameList(list, listOf(values))) << allowed;
            }
        }
        EXPECT_TRUE(succeeded);
    }
}

TEST(KnotRefinement, SingleInsertionWithoutMemoryIsRefusedWhole)
{
    // Also the split at p + 1, whose last copy needs room of its own.
    std::mt19937_64 rng(43);
    const QEL_NurbsCurveBase original = randomCurve(rng, 3, 9, true, false);
    // One copy, then p copies, which bring the curve point into the control net, then p + 1, which
    // split the curve there.
    for (size_t m : {1u, 3u, 4u}) {
        bool succeeded = false;
        for (long allowed = 0; allowed < 10 && !succeeded; ++allowed) {
            QEL_NurbsCurveBase c(original);
            // Set afresh in each round, and used after the call to look up the multiplicity.
            double t = at(original, {0.4321})[0];
            {
                qel_detail::AllocationFailureScope scope(allowed);
                succeeded = c.insertKnot(t, m, 0.0, false);
            }
            if (succeeded) {
                // Multiplicity m is the exact result because the parameter is not a knot of the
                // original and the mode is not additive.
                EXPECT_EQ(c.getKnotValueMultiplicity(t, true), m);
                expectSameShape(original, c, rng);
            } else {
                EXPECT_TRUE(identical(c, original)) << m << " " << allowed;
            }
        }
        EXPECT_TRUE(succeeded) << m;
    }
}

// The whole conversion is held against its definition: the same curve with its spans made Bezier
// one after another.
TEST(KnotRefinement, PiecewiseBezierFormEqualsSpanBySpan)
{
    std::mt19937_64 rng(5);
    for (CurveKind const& kind : curveKinds()) {
        for (int trial = 0; trial < 6; ++trial) {
            const QEL_NurbsCurveBase original = kind.make(rng);
            QEL_NurbsCurveBase a(original), b(original);
            ASSERT_TRUE(a.convertToPiecewiseBezierCurve()) << kind.name;
            // Counted on the original. Making a span Bezier repeats knots that exist and adds no
            // new break, so index j goes on naming the same span while b is being refined.
            const size_t spans = original.getSpanCount();
            for (size_t j = 0; j < spans; ++j)
                ASSERT_TRUE(b.convertToBezierSpan(j)) << kind.name << " span " << j;
            EXPECT_TRUE(a.isPiecewiseBezierCurve()) << kind.name;
            EXPECT_TRUE(sameRefinement(a, b)) << kind.name << " trial " << trial;
            expectSameShape(original, a, rng);
        }
    }
}

// A surface refined in one direction is checked through its direction curve, which is fetched
// after the insertion and compared with the same curve refined run by run.
TEST(KnotRefinement, SurfaceDirectionsEqualRunByRun)
{
    std::mt19937_64 rng(17);
    // U is clamped and V is not, with different degrees and counts (3 and 10, 2 and 7), so a
    // mix-up of the directions would not go unnoticed.
    const QEL_KnotVector ku(3, 10, QEL_Interval(0.0, 1.0), true);
    const QEL_KnotVector kv(2, 7, QEL_Interval(-1.0, 2.0), false);
    QEL_NurbsSurfaceBase original(3, ku, kv, true);
    for (size_t i = 0; i < 10; ++i)
        for (size_t j = 0; j < 7; ++j) {
            const std::vector<double> x = randomValues(rng, 3, -1.0, 1.0);
            // Weights run from 0.5 to 1.7 in steps of 0.1 without a simple pattern along rows or
            // columns: i = 2, j = 3 gives 17 % 13 = 4 and so 0.9.
            original.setControlWeight(i, j, 0.5 + 0.1 * static_cast<double>((i * 7 + j) % 13));
            original.setControlPoint(i, j, x.data());
        }
    for (QEL_ParamDirection dir : {QEL_PARAM_U, QEL_PARAM_V}) {
        // Taken once per direction from the untouched surface; it feeds the random lists, starts
        // the reference and is what a refused insertion must leave.
        QEL_NurbsCurveBase before(0);
        ASSERT_TRUE(original.getDirectionCurve(dir, before));
        for (int trial = 0; trial < 12; ++trial) {
            // The length grows from 3 to at least 102 values over the twelve trials, and every
            // third list may hold a value that must be refused.
            const std::vector<double> values = randomValueList(rng, before, 3 + 9 * trial, trial % 3 == 2);
            QEL_NurbsSurfaceBase a(original);
            QEL_ListOfDouble la = listOf(values), lb = listOf(values);
            const bool okA = a.insertKnots(dir, la, 1e-7, trial % 2 == 1);
            // The definition on the surface: the direction curve refined run by run.
            QEL_NurbsCurveBase cb(before);
            const bool okB = insertRunByRun(cb, lb, 1e-7, trial % 2 == 1);
            ASSERT_EQ(okA, okB) << "trial " << trial;
            QEL_NurbsCurveBase ca(0);
            ASSERT_TRUE(a.getDirectionCurve(dir, ca));
            if (okA) {
                EXPECT_TRUE(sameList(la, lb)) << "trial " << trial;
                EXPECT_TRUE(sameRefinement(ca, cb)) << "trial " << trial;
            } else {
                // Shows that a refusal left this direction's knots and points bit for bit.
                EXPECT_TRUE(identical(ca, before)) << "trial " << trial;
                EXPECT_TRUE(sameList(la, listOf(values))) << "trial " << trial;
            }
        }
    }
}

TEST(KnotRefinement, PiecewiseBezierSurfaceEqualsDirectionBySpan)
{
    std::mt19937_64 rng(23);
    for (int trial = 0; trial < 6; ++trial) {
        // The degrees run against each other: 1 and 3, 2 and 2, 3 and 1, so that either direction,
        // and neither, has the lower degree.
        const size_t p = 1 + trial % 3, q = 3 - trial % 3;
        // The two curves lend only their knot vectors and counts to the surface; their control
        // points are not used.
        const QEL_NurbsCurveBase du = randomCurve(rng, p, p + 5, true, false);
        const QEL_NurbsCurveBase dv = randomCurve(rng, q, q + 4, true, false);
        QEL_NurbsSurfaceBase original(2, du.getKnotVector(), dv.getKnotVector(), trial % 2 == 0);
        for (size_t i = 0; i < du.getControlPointCount(); ++i)
            for (size_t j = 0; j < dv.getControlPointCount(); ++j) {
                // Three numbers per point: the surface has dimension 2, so the first two are the
                // coordinates and the third, between 0.5 and 2, is the weight.
                const std::vector<double> x = randomValues(rng, 3, 0.5, 2.0);
                original.setControlWeight(i, j, x[2]);
                original.setControlPoint(i, j, x.data());
            }
        QEL_NurbsSurfaceBase a(original), b(original);
        ASSERT_TRUE(a.convertToPiecewiseBezierSurface());
        // The definition: each direction curve span by span, the lower degree first.
        for (QEL_ParamDirection dir : p > q ? std::vector<QEL_ParamDirection>{QEL_PARAM_V, QEL_PARAM_U}
                                            : std::vector<QEL_ParamDirection>{QEL_PARAM_U, QEL_PARAM_V}) {
            // Fetched inside the loop and set back at its end, so the second direction starts from
            // the surface already refined in the first. The order changes the rounding, which is
            // why it has to follow the conversion being checked; with equal degrees U goes first.
            QEL_NurbsCurveBase c(0);
            ASSERT_TRUE(b.getDirectionCurve(dir, c));
            for (size_t j = 0, spans = c.getSpanCount(); j < spans; ++j)
                ASSERT_TRUE(c.convertToBezierSpan(j));
            ASSERT_TRUE(b.setDirectionCurve(dir, c));
        }
        for (QEL_ParamDirection dir : {QEL_PARAM_U, QEL_PARAM_V}) {
            QEL_NurbsCurveBase ca(0), cb(0);
            ASSERT_TRUE(a.getDirectionCurve(dir, ca));
            ASSERT_TRUE(b.getDirectionCurve(dir, cb));
            EXPECT_TRUE(sameRefinement(ca, cb)) << "trial " << trial << " direction " << dir;
        }
    }
}

namespace {

// The Bezier patches of s, each against s at nine points of its span.
void expectPatchesOnSurface(QEL_NurbsSurface3d const& s)
{
    // One patch per pair of non-empty spans: m breaks in a direction give m - 1 patches along it.
    MatrixOfQEL_NurbsSurface3d_ptr patches;
    ASSERT_TRUE(s.getBezierPatches(patches));
    QEL_ListOfDouble breaksU, breaksV;
    ASSERT_TRUE(s.base().getSpanVector(QEL_PARAM_U, breaksU));
    ASSERT_TRUE(s.base().getSpanVector(QEL_PARAM_V, breaksV));
    ASSERT_EQ(patches.rowCount(), breaksU.size() - 1);
    ASSERT_EQ(patches.columnCount(), breaksV.size() - 1);
    for (size_t i = 0; i + 1 < breaksU.size(); ++i)
        for (size_t j = 0; j + 1 < breaksV.size(); ++j) {
            QEL_NurbsSurface3d const& patch = *patches(i, j);
            // k runs over a 3 by 3 grid, k % 3 along U and k / 3 in integers along V, at 1/6, 1/2
            // and 5/6 of the span. k = 5 gives 5/6 in U and 1/2 in V. The points stay clear of the
            // breaks, where the surface may jump.
            for (int k = 0; k < 9; ++k) {
                const double u = breaksU[i] + (breaksU[i + 1] - breaksU[i]) * (k % 3 + 0.5) / 3.0;
                const double v = breaksV[j] + (breaksV[j + 1] - breaksV[j]) * (k / 3 + 0.5) / 3.0;
                double a[3], b[3];
                // The same u and v go to the surface and to the patch, so a patch must keep the
                // parameter range of its span and not be mapped to 0 to 1.
                ASSERT_TRUE(s.evaluate3d(u, v, a, 0, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW));
                ASSERT_TRUE(patch.evaluate3d(u, v, b, 0, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW));
                for (int c = 0; c < 3; ++c)
                    EXPECT_NEAR(a[c], b[c], 1e-12) << i << " " << j << " " << k;
            }
        }
}

} // namespace

TEST(KnotRefinement, BezierPatchesLieOnTheSurface)
{
    std::mt19937_64 rng(29);
    const QEL_KnotVector ku(3, 10, QEL_Interval(0.0, 1.0), true);
    // Fourteen stored knots of degree 3 give 14 - 3 + 1 = 12 points in V. The pair at 0.2 is a
    // knot partly raised already, and the four at 0.6, p + 1 of them, break the surface there, so
    // patches on the two sides need not meet.
    QEL_ListOfDouble stored;
    for (double k : {0.0, 0.0, 0.0, 0.2, 0.2, 0.45, 0.6, 0.6, 0.6, 0.6, 0.8, 1.0, 1.0, 1.0})
        stored.Append(k);
    const QEL_KnotVector kv(3, stored);
    ASSERT_TRUE(kv.isValid(false));
    QEL_NurbsSurface3d s(ku, kv, true);
    for (size_t i = 0; i < ku.getControlPointCount(); ++i)
        for (size_t j = 0; j < kv.getControlPointCount(); ++j) {
            const std::vector<double> x = randomValues(rng, 3, -1.0, 1.0);
            s.setControlPoint(i, j, QEL_3dPoint(x[0], x[1], x[2]));
            // The square keeps the weight between 0.5 and 1.5 although x[0] may be negative.
            s.setControlWeight(i, j, 0.5 + x[0] * x[0]);
        }
    expectPatchesOnSurface(s);
}

TEST(KnotRefinement, KnotSpliceChecksAsSetKnotValuesDoes)
{
    // Random valid knot vectors and random splices: the in-place splice accepts exactly what a
    // rebuilt list accepts and gives the same knots.
    std::mt19937_64 rng(61);
    std::uniform_int_distribution<size_t> degree(1, 4);
    size_t accepted = 0, refused = 0;
    for (int trial = 0; trial < 400; ++trial) {
        const size_t p = degree(rng);
        // Starts at p + 1 points, a single Bezier span, and goes up to p + 6.
        const size_t n = p + 1 + trial % 6;
        std::vector<double> k = randomKnots(rng, p, n, trial % 2 == 0);
        // Rounded to a few values, so that repeats and full stretches turn up.
        for (double& x : k)
            x = std::floor(x * 2.0) / 2.0;
        std::sort(k.begin(), k.end());
        QEL_KnotVector kv(p, knot_test::listOf(k));
        // Rounding makes some vectors invalid; these trials are skipped, so the two counters add
        // up to 400 at most.
        if (!kv.isValid(true))
            continue;
        // The upper end k.size() is included: it means a splice behind the last knot.
        std::uniform_int_distribution<size_t> where(0, k.size());
        const size_t index = where(rng);
        // One to p + 2 copies, so that even at a new value the largest count is more than a knot
        // may hold.
        const size_t copies = 1 + trial % (p + 2);
        // Before index the value found there is repeated; at the end it is the last knot or, in
        // every third trial, one 0.5 beyond. The rebuilt list therefore stays in order, and no
        // refusal comes from the order alone.
        const double t = index < k.size() ? k[index] : k.back() + (trial % 3 == 0 ? 0.5 : 0.0);
        std::vector<double> rebuilt(k);
        rebuilt.insert(rebuilt.begin() + static_cast<std::ptrdiff_t>(index), copies, t);
        QEL_KnotVector reference(kv);
        // The count has to be raised first, so that the longer list fits the vector it is set on;
        // if that is refused, && leaves the knots unset and the splice is expected to fail as
        // well.
        const bool expected =
            reference.changeCharacteristics(p, n + copies) && reference.setKnotValues(knot_test::listOf(rebuilt));
        QEL_KnotVector spliced(kv);
        ASSERT_EQ(spliced.spliceKnots(index, copies, t), expected) << "trial " << trial;
        if (expected) {
            ++accepted;
            EXPECT_TRUE(spliced == reference) << "trial " << trial;
        } else {
            ++refused;
            // A refused splice works on the vector itself, so it must leave no shifted knots
            // behind.
            EXPECT_TRUE(spliced == kv) << "trial " << trial;
        }
    }
    EXPECT_GT(accepted, 50u);
    EXPECT_GT(refused, 50u);
}

TEST(KnotRefinement, ListsAtTheEdgeOfTheOnePassMergeEqualRunByRun)
{
    // The list goes in at once only when no run snaps, meets a knot or another run, or asks for
    // more than p copies: lists on either side of each of those lines, against run by run.
    std::mt19937_64 rng(67);
    const QEL_NurbsCurveBase curves[] = {randomCurve(rng, 3, 8, true, true), randomCurve(rng, 2, 7, false, false),
                                         periodicCurve(rng, 3, 8, false)};
    for (QEL_NurbsCurveBase const& original : curves) {
        // Indices p, p + 1 and p + 2 follow the domain start at p - 1, so a and b lie on either
        // side of the knot between them. If repeated knots make neighbours equal, a or b falls on
        // a knot; the comparison with run by run holds for that too.
        const size_t p = original.getDegree();
        const double knot = original.getKnotValue(p + 1);
        const double a = (original.getKnotValue(p) + knot) / 2.0, b = (knot + original.getKnotValue(p + 2)) / 2.0;
        const QEL_Interval domain = original.getDomain();
        // With tolerance 1e-7, knot + 0.9e-7 snaps and knot + 1.1e-7 does not, and a + 5e-8 meets
        // the run at a. Three copies of a are p for the cubics but p + 1 for the quadratic; four
        // are p + 1 and p + 2. The last two lists must be refused.
        const std::vector<std::vector<double>> lists = {
            {b, a, (a + knot) / 2.0},
            {a, knot + 0.9e-7, b},
            {a, knot + 1.1e-7, b},
            {a, b, a + 5e-8},
            {a, b, a},
            {a, a, a, b},
            {b, a, a, a, a},
            {a, knot, b},
            {domain[0], a, b},
            {a, b, domain[1]},
            {a, NaN, b},
            {a, domain[1] + 0.5},
        };
        // Twelve lists, two tolerances and both modes: 48 cases per curve, each on new copies of
        // curve and list.
        for (size_t i = 0; i < lists.size(); ++i)
            for (double tol : {0.0, 1e-7})
                for (bool additive : {false, true}) {
                    const std::string what = "list " + std::to_string(i) + (tol > 0.0 ? " tol 1e-7" : " tol 0") +
                                             (additive ? " additive" : "");
                    QEL_NurbsCurveBase x(original), y(original);
                    QEL_ListOfDouble lx = listOf(lists[i]), ly = listOf(lists[i]);
                    const bool okX = x.insertKnots(lx, tol, additive);
                    ASSERT_EQ(okX, insertRunByRun(y, ly, tol, additive)) << what;
                    // Checked before the outcome is looked at, so the lists must also agree after
                    // a refusal.
                    EXPECT_TRUE(sameList(lx, ly)) << what;
                    if (okX) {
                        EXPECT_TRUE(sameRefinement(x, y)) << what;
                        expectSameShape(original, x, rng);
                    } else {
                        EXPECT_TRUE(identical(x, original)) << what;
                    }
                }
    }
}

TEST(KnotRefinement, KnotMergeTakesOnlyWhatKeepsTheVectorValid)
{
    // The merge gets plain values without a tolerance: they must ascend, lie strictly inside the
    // domain, differ from the knots there and repeat at most p times. The lists below break these
    // rules one by one: order, an existing knot, four copies, the domain start and end, a value
    // outside, NaN.
    const QEL_KnotVector kv(3, 8, QEL_Interval(0.0, 1.0), true);
    const double knot = kv.getKnotValue(4);
    const std::vector<std::vector<double>> refused = {
        {0.3, 0.1}, {0.1, knot}, {0.1, 0.1, 0.1, 0.1}, {0.0, 0.5}, {0.5, 1.0}, {-0.5, 0.5}, {0.5, NaN}, {NaN},
    };
    for (size_t i = 0; i < refused.size(); ++i) {
        QEL_KnotVector merged(kv);
        EXPECT_FALSE(merged.mergeKnots(refused[i].data(), refused[i].size())) << "list " << i;
        EXPECT_TRUE(merged == kv) << "list " << i;
    }
    QEL_KnotVector none(kv);
    // A null pointer is refused when a value is promised, but an empty merge succeeds and changes
    // nothing.
    EXPECT_FALSE(none.mergeKnots(nullptr, 1));
    EXPECT_TRUE(none.mergeKnots(nullptr, 0));
    EXPECT_TRUE(none == kv);
    // Accepted: the same knots as one splice after another.
    const std::vector<double> values = {0.01, 0.1, 0.1, 0.1, knot - 1e-12, knot + 1e-12, 0.99};
    // The accepted list goes to the limits: 0.1 three times, which is p, and two values 1e-12 to
    // either side of an existing knot, which must stay separate knots.
    QEL_KnotVector merged(kv), spliced(kv);
    ASSERT_TRUE(merged.mergeKnots(values.data(), values.size()));
    // The index is looked up in spliced anew for every value, since the splices before it have
    // moved the later knots.
    for (double v : values)
        ASSERT_TRUE(spliced.spliceKnots(spliced.getNextKnotIndex(v, true), 1, v));
    EXPECT_TRUE(merged == spliced);
    EXPECT_TRUE(merged.isValid(false));
}

TEST(KnotRefinement, RememberedValidityFollowsEveryChange)
{
    // The remembered check must answer as isValid(true) after each kind of change, also after
    // splices and merges that leave a step below the smallest normal double.
    const double tiny = std::numeric_limits<double>::denorm_min();
    const QEL_KnotVector start(3, 8, QEL_Interval(0.0, 1.0), true);
    const double knot = start.getKnotValue(4);
    // Repeats an inner knot, puts tiny next to the start by splice, by merge and by setting a
    // knot, merges ordinary values, writes NaN through the raw pointer, assigns an empty vector
    // and removes knots. A way of changing knots that is added to the class belongs in this list.
    std::vector<std::function<bool(QEL_KnotVector&)>> changes = {
        [&](QEL_KnotVector& k) { return k.spliceKnots(4, 1, knot); },
        [&](QEL_KnotVector& k) { return k.spliceKnots(3, 1, tiny); },
        [&](QEL_KnotVector& k) { const double v[] = {tiny, 0.1}; return k.mergeKnots(v, 2); },
        [&](QEL_KnotVector& k) { const double v[] = {0.1, 0.3}; return k.mergeKnots(v, 2); },
        [&](QEL_KnotVector& k) { k.editKnots()[4] = NaN; return true; },
        [&](QEL_KnotVector& k) { return k.setKnotValue(3, tiny); },
        [&](QEL_KnotVector& k) { k = QEL_KnotVector(); return true; },
        [&](QEL_KnotVector& k) { return k.removeKnots(2, QEL_CURVE_START); },
    };
    size_t invalid = 0;
    for (size_t i = 0; i < changes.size(); ++i) {
        QEL_KnotVector k(start);
        // Asking first makes the vector remember a positive answer; without this a change that
        // forgets to drop the answer could not be noticed.
        ASSERT_TRUE(k.isValidKept());
        // The result is not looked at: whether the change was made or refused, the remembered
        // answer must match the knots as they now are.
        changes[i](k);
        invalid += k.isValid(true) ? 0 : 1;
        EXPECT_EQ(k.isValidKept(), k.isValid(true)) << "change " << i;
        // The remembered answer has to travel with the knots through copy and swap; swapped starts
        // out empty, so keeping its own answer would be wrong for a valid k.
        QEL_KnotVector copy(k), swapped;
        swapped.swap(copy);
        EXPECT_EQ(swapped.isValidKept(), k.isValid(true)) << "change " << i;
    }
    // At least half of the eight changes must end invalid, or the comparison would hardly test
    // more than the positive answer.
    EXPECT_GE(invalid, 4u);
}

// Takes the Bezier net and the patches from a surface that must stay untouched, with V clamped and
// then unclamped.
TEST(KnotRefinement, BezierNetAndPatchesWithoutTheSurfaceChanging)
{
    std::mt19937_64 rng(71);
    const QEL_KnotVector ku(3, 7, QEL_Interval(0.0, 1.0), true);
    const QEL_KnotVector kv(2, 6, QEL_Interval(-1.0, 2.0), false);
    for (bool clamped : {true, false}) {
        QEL_NurbsSurface3d s(ku, clamped ? QEL_KnotVector(2, 6, QEL_Interval(-1.0, 2.0), true) : kv, true);
        for (size_t i = 0; i < 7; ++i)
            for (size_t j = 0; j < 6; ++j) {
                const std::vector<double> x = randomValues(rng, 4, 0.5, 2.0);
                s.setControlPoint(i, j, QEL_3dPoint(x[0], x[1], x[2]));
                s.setControlWeight(i, j, x[3]);
            }
        const QEL_NurbsSurface3d before(s);
        QEL_KnotVector knots[2];
        // Fills knots[0] for U and knots[1] for V and returns a block that the caller owns. For
        // the unclamped V it returns null instead, and the patches have to be had without it.
        double* net = s.base().getPiecewiseBezierNet(knots);
        if (clamped) {
            // The same knots and points as the conversion in place.
            ASSERT_NE(net, nullptr);
            QEL_NurbsSurface3d converted(s);
            ASSERT_TRUE(converted.base().convertToPiecewiseBezierSurface());
            EXPECT_TRUE(knots[0] == converted.base().getKnotVector(QEL_PARAM_U));
            EXPECT_TRUE(knots[1] == converted.base().getKnotVector(QEL_PARAM_V));
            // Four doubles per point, three coordinates and the weight. The net is one unbroken
            // block in the order of the surface's own storage, so a single memcmp covers it;
            // equality to the bit means both roads do the same arithmetic.
            const size_t doubles = knots[0].getControlPointCount() * knots[1].getControlPointCount() * 4;
            EXPECT_EQ(std::memcmp(net, converted.base().getCP(0, 0), doubles * sizeof(double)), 0);
        } else {
            EXPECT_EQ(net, nullptr);
        }
        // The block is released with free, not delete; for the null of the unclamped case this
        // does nothing.
        std::free(net);
        // Patches either way, each on the surface over its span.
        expectPatchesOnSurface(s);
        // Neither call touched the surface.
        for (size_t i = 0; i < 7; ++i)
            for (size_t j = 0; j < 6; ++j)
                EXPECT_EQ(std::memcmp(s.base().getCP(i, j), before.base().getCP(i, j), 4 * sizeof(double)), 0);
    }
}

TEST(KnotRefinement, PatchFromRowsOrNothing)
{
    // Single Bezier spans: degree 2 has three points in U and degree 3 has four in V, so the patch
    // needs three rows of four points.
    const QEL_KnotVector ku(2, QEL_Interval(0.0, 1.0)), kv(3, QEL_Interval(2.0, 3.0));
    // Three rows of 5 * 4 = 20 doubles. A rational point takes 4, so four points fill 16 and the
    // last 4 of a row are padding to be skipped.
    std::vector<double> rows(3 * 5 * 4);
    // The values 0.5 to 6.5 are positive, so the weights among them are valid. The pattern repeats
    // after 7, which divides neither 4 nor 20, so a wrong step between points or rows reads
    // different numbers.
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i] = 0.5 + static_cast<double>(i % 7);
    QEL_NurbsSurfaceBase original(3, QEL_KnotVector(1, QEL_Interval(0.0, 1.0)), QEL_KnotVector(1, QEL_Interval(0.0, 1.0)),
                                  false);
    // Checks against a surface of degree 1 both ways without weights: knots, rationality and the
    // two points in U would betray a patch that was partly set.
    auto unchanged = [&](QEL_NurbsSurfaceBase const& s) {
        return s.getKnotVector(QEL_PARAM_U) == original.getKnotVector(QEL_PARAM_U) &&
               s.getKnotVector(QEL_PARAM_V) == original.getKnotVector(QEL_PARAM_V) && !s.isRational() &&
               s.getControlPointCount(QEL_PARAM_U) == 2;
    };
    QEL_NurbsSurfaceBase s(original);
    // Three refusals: no rows, a row step of 15 where a row of four rational points needs 16, and
    // an empty knot vector.
    EXPECT_FALSE(s.setPatch(ku, kv, true, nullptr, 20));
    EXPECT_FALSE(s.setPatch(ku, kv, true, rows.data(), 15));
    EXPECT_FALSE(s.setPatch(QEL_KnotVector(), kv, true, rows.data(), 20));
    EXPECT_TRUE(unchanged(s));
    bool succeeded = false;
    // The small surface has to grow for the patch, so the first rounds are expected to run out of
    // memory at one allocation after another; the checks after the continue run once, in the round
    // that succeeds.
    for (long allowed = 0; allowed < 6 && !succeeded; ++allowed) {
        QEL_NurbsSurfaceBase t(original);
        {
            qel_detail::AllocationFailureScope scope(allowed);
            succeeded = t.setPatch(ku, kv, true, rows.data(), 20);
        }
        if (!succeeded) {
            EXPECT_TRUE(unchanged(t)) << allowed;
            continue;
        }
        // Rows 20 doubles apart, of 4 points of 4 doubles.
        EXPECT_TRUE(t.isRational());
        // Point (2, 3) starts at 2 * 20 + 3 * 4 = 52 and ends with 55, inside the 60 doubles of
        // the buffer.
        for (size_t i = 0; i < 3; ++i)
            for (size_t j = 0; j < 4; ++j)
                EXPECT_EQ(std::memcmp(t.getCP(i, j), rows.data() + i * 20 + j * 4, 4 * sizeof(double)), 0);
        EXPECT_TRUE(t.isValid());
    }
    EXPECT_TRUE(succeeded);

    // The surface's own knot vectors passed crosswise swap its directions.
    QEL_NurbsSurfaceBase w(3, ku, kv, false);
    // Four rows of three points 15 doubles apart fit the row buffer.
    ASSERT_TRUE(w.setPatch(w.getKnotVector(QEL_PARAM_V), w.getKnotVector(QEL_PARAM_U), false, rows.data(), 15));
    // The arguments belong to the surface being overwritten, so setPatch must not replace one
    // vector before it has taken the other; otherwise both directions would end up with the same
    // knots. The last row read starts at 3 * 15 = 45 and takes 9 doubles.
    EXPECT_EQ(w.getKnotVector(QEL_PARAM_U), kv);
    EXPECT_EQ(w.getKnotVector(QEL_PARAM_V), ku);
    EXPECT_TRUE(w.isValid());
}
