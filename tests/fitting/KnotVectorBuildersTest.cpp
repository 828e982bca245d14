#include "qel/fitting/ApproxUtils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace QEL_ApproxUtils;

namespace {

QEL_ListOfDouble listOf(std::initializer_list<double> values)
{
    QEL_ListOfDouble list;
    for (double v : values)
        list.Append(v);
    return list;
}

std::vector<double> values(const QEL_ListOfDouble& list) { return list.Vector(); }

std::vector<double> storedKnots(const QEL_KnotVector& kv)
{
    std::vector<double> k;
    for (size_t i = 0; i < kv.getKnotCount(); ++i)
        k.push_back(kv.getKnotValue(i));
    return k;
}

// The knots of the domain, ends included, with their multiplicities.
std::vector<double> domainKnots(const QEL_KnotVector& kv)
{
    std::vector<double> k;
    const size_t p = kv.getDegree();
    for (size_t i = p - 1; i < kv.getControlPointCount(); ++i)
        k.push_back(kv.getKnotValue(i));
    return k;
}

// Greville abscissae from the stored knots by their definition.
std::vector<double> greville(const QEL_KnotVector& kv)
{
    const std::vector<double> k = storedKnots(kv);
    const size_t p = kv.getDegree();
    std::vector<double> g;
    for (size_t i = 0; i < kv.getControlPointCount(); ++i) {
        double sum = 0.0;
        for (size_t j = i; j < i + p; ++j)
            sum += k[j];
        g.push_back(sum / static_cast<double>(p));
    }
    return g;
}

TEST(ApproxKnotVectors, DiscreteParametersOfClampedAndPeriodicKnotVectors)
{
    const QEL_KnotVector clamped(3, listOf({0.5, 0.9, 2.0, 2.2, 4.0}), false);
    QEL_ListOfDouble params;
    EXPECT_EQ(getDiscretePar(clamped, params, 0, 2), 0u);
    std::vector<double> g = greville(clamped);
    g.pop_back();
    ASSERT_EQ(params.size(), g.size());
    EXPECT_EQ(params[0], 0.5);
    for (size_t i = 1; i < g.size(); ++i)
        EXPECT_NEAR(params[i], g[i], 1e-15) << i;

    const QEL_KnotVector periodic(3, listOf({0.0, 0.7, 1.5, 2.0, 3.1, 3.6, 4.5, 5.0}), true);
    const std::vector<double> all = greville(periodic);
    size_t below = 0;
    for (double v : all)
        below += v < 0.0 ? 1 : 0;
    ASSERT_GT(below, 0u);
    const size_t dropped = getDiscretePar(periodic, params, 2, 0);
    EXPECT_EQ(dropped, below);
    ASSERT_EQ(params.size(), periodic.getControlPointCount() - 3);
    for (size_t i = 0; i < params.size(); ++i) {
        EXPECT_NEAR(params[i], all[i + below], 1e-15);
        EXPECT_GE(params[i], 0.0);
        EXPECT_LE(params[i], 5.0);
    }

    // A seam continuity above what the knot vector supports is an open fit.
    getDiscretePar(clamped, params, 1, 0);
    EXPECT_EQ(params.size(), clamped.getControlPointCount());
    EXPECT_EQ(params.End(), 4.0);
}

TEST(ApproxKnotVectors, DiscreteParametersOfSingleSpansAndUnclampedKnotVectors)
{
    QEL_ListOfDouble params;
    EXPECT_EQ(getDiscretePar(QEL_KnotVector(3, QEL_Interval(1, 3)), params, -1, 2), 0u);
    ASSERT_EQ(params.size(), 6u);
    EXPECT_EQ(params.Start(), 1.0);
    EXPECT_EQ(params.End(), 3.0);
    for (size_t i = 1; i + 1 < params.size(); ++i)
        EXPECT_NEAR(params[i], 1.0 + 0.4 * static_cast<double>(i), 1e-15);
    getDiscretePar(QEL_KnotVector(1, QEL_Interval(1, 3)), params, -1, 2);
    EXPECT_EQ(values(params), (std::vector<double>{1.0, 3.0}));
    // A sample count that wraps around leaves the parameters as they were.
    for (size_t back : {size_t(0), size_t(1), size_t(2), size_t(3)}) {
        params.resize(0);
        params.Append(7.0);
        EXPECT_EQ(getDiscretePar(QEL_KnotVector(3, QEL_Interval(1, 3)), params, -1,
                                 std::numeric_limits<size_t>::max() - back),
                  0u);
        EXPECT_EQ(values(params), (std::vector<double>{7.0}));
    }

    // Unclamped uniform quartic: the first p - 1 abscissae are pulled into [a, g[p-1]].
    const QEL_KnotVector unclamped(4, 9, QEL_Interval(0, 5), false);
    ASSERT_FALSE(unclamped.isClampedKnotVector(QEL_CURVE_START));
    const std::vector<double> g = greville(unclamped);
    const QEL_Interval domain = unclamped.getDomain();
    getDiscretePar(unclamped, params, -1, 0);
    ASSERT_EQ(params.size(), g.size());
    EXPECT_EQ(params.Start(), domain[0]);
    EXPECT_EQ(params.End(), domain[1]);
    const size_t q = 3, r = 9 - 4;
    for (size_t i = 1; i < q; ++i)
        EXPECT_NEAR(params[i], domain[0] + (g[i] - g[0]) * (g[q] - domain[0]) / (g[q] - g[0]), 1e-12) << i;
    for (size_t i = q; i <= r; ++i)
        EXPECT_EQ(params[i], g[i]) << i;
    for (size_t i = r + 1; i + 1 < g.size(); ++i)
        EXPECT_NEAR(params[i], g[r] + (g[i] - g[r]) * (domain[1] - g[r]) / (g[8] - g[r]), 1e-12) << i;
    for (size_t i = 1; i < params.size(); ++i)
        EXPECT_LT(params[i - 1], params[i]);

    EXPECT_EQ(getDiscretePar(QEL_KnotVector(), params, -1, 0), 0u);
    EXPECT_EQ(params.size(), 0u);
}

// Open at both ends with fewer than 2p - 1 control points, the end maps overlap.
TEST(ApproxKnotVectors, DiscreteParametersOfShortUnclampedKnotVectorsStayInTheDomain)
{
    // Uniform cubic on one span: the end maps keep the abscissae in order, and stay as they are.
    QEL_ListOfDouble params;
    getDiscretePar(QEL_KnotVector(3, listOf({0, 1, 2, 3, 4, 5})), params, -1, 0);
    ASSERT_EQ(params.size(), 4u);
    EXPECT_EQ(params[0], 2.0);
    EXPECT_DOUBLE_EQ(params[1], 2.5);
    EXPECT_DOUBLE_EQ(params[2], 8.0 / 3.0);
    EXPECT_EQ(params[3], 3.0);

    // Quartic on the single span [4.25, 4.5] with far outer knots: mapped one after the other the
    // ends would give 4.5576 above the domain and a falling tail; the abscissae are mapped onto the
    // domain as a whole instead.
    const QEL_KnotVector kv(4, listOf({0.25, 1.75, 4, 4.25, 4.5, 5, 6, 6.25}));
    ASSERT_TRUE(kv.isValid(false));
    ASSERT_FALSE(kv.isClampedKnotVector(QEL_CURVE_START));
    ASSERT_FALSE(kv.isClampedKnotVector(QEL_CURVE_END));
    EXPECT_EQ(getDiscretePar(kv, params, -1, 2), 0u);
    const std::vector<double> g = greville(kv);
    ASSERT_EQ(params.size(), g.size());
    EXPECT_EQ(params.Start(), 4.25);
    EXPECT_EQ(params.End(), 4.5);
    for (size_t i = 1; i + 1 < g.size(); ++i) {
        EXPECT_NEAR(params[i], 4.25 + 0.25 * (g[i] - g[0]) / (g.back() - g[0]), 1e-15) << i;
        EXPECT_LT(params[i - 1], params[i]) << i;
    }
}

TEST(ApproxKnotVectors, GlobalLinearAndSingleSpanBuilders)
{
    const QEL_Interval range(0, 2);
    QEL_ListOfDouble forty;
    for (int i = 0; i < 40; ++i)
        forty.Append(i / 20.0);
    const QEL_KnotVector global = getGlobalKnotVector(range, forty);
    EXPECT_EQ(global.getDegree(), 32u);
    EXPECT_EQ(global.getSpanCount(), 1u);
    EXPECT_EQ(getGlobalKnotVector(range, listOf({0, 1, 2})).getDegree(), 2u);
    EXPECT_EQ(getGlobalKnotVector(range, listOf({1})).getKnotCount(), 0u);

    const QEL_KnotVector linear = getLinearKnotVector(range, listOf({0.5, 1.0, 1.5}));
    EXPECT_EQ(linear.getDegree(), 1u);
    EXPECT_EQ(domainKnots(linear), (std::vector<double>{0.0, 0.5, 1.0, 1.5}));
    EXPECT_EQ(domainKnots(getLinearKnotVector(range, listOf({0.0, 1.0}))), (std::vector<double>{0.0, 1.0, 2.0}));
    EXPECT_EQ(getLinearKnotVector(range, QEL_ListOfDouble()).getKnotCount(), 0u);

    struct {
        std::initializer_list<double> params;
        size_t degree;
    } cases[] = {{{0.0, 1.0, 2.0}, 3}, {{0.0, 1.0}, 2}, {{0.5, 2.0}, 2}, {{0.5, 1.5}, 1}, {{}, 1}};
    for (const auto& c : cases) {
        const QEL_KnotVector kv = getSingleSpanKnotVector(range, listOf(c.params));
        EXPECT_EQ(kv.getDegree(), c.degree);
        EXPECT_EQ(kv.getSpanCount(), 1u);
        EXPECT_EQ(kv.getDomain()[1], 2.0);
    }
}

TEST(ApproxKnotVectors, LocalKnotVectors)
{
    const QEL_Interval range(0, 10);
    int closure = 0;
    QEL_KnotVector kv = getLocalKnotVector(range, listOf({1, 2, 4, 7}), closure);
    EXPECT_EQ(kv.getDegree(), 2u);
    EXPECT_EQ(kv.getControlPointCount(), 4u);
    EXPECT_EQ(domainKnots(kv), (std::vector<double>{1, 3, 7}));
    EXPECT_EQ(closure, 0);
    kv = getLocalKnotVector(range, listOf({1, 2, 4}), closure);
    EXPECT_EQ(domainKnots(kv), (std::vector<double>{1, 4}));

    kv = getLocalKnotVector(range, listOf({3, 5}), closure);
    EXPECT_EQ(closure, -1);
    EXPECT_EQ(kv.getDegree(), 1u);
    EXPECT_EQ(domainKnots(kv), (std::vector<double>{3, 5}));

    // Closed: the seam gap, 1 before the data and 2 after them, weights the data steps.
    closure = 1;
    kv = getLocalKnotVector(range, listOf({1, 4, 8}), closure);
    EXPECT_EQ(closure, 1);
    EXPECT_EQ(kv.getSupportedSeamContinuity(), 1);
    const std::vector<double> k = domainKnots(kv);
    ASSERT_EQ(k.size(), 4u);
    EXPECT_EQ(k[0], 0.0);
    EXPECT_NEAR(k[1], 3.0, 1e-15);
    EXPECT_NEAR(k[2], 20.0 / 3.0, 1e-14);
    EXPECT_EQ(k[3], 10.0);

    // The same at a huge and a tiny scale, where the weighted sums overflow or underflow: the
    // knots scale with the data.
    for (const double s : {1e300, 1e-200}) {
        closure = 1;
        kv = getLocalKnotVector(QEL_Interval(0, 10 * s), listOf({1 * s, 4 * s, 8 * s}), closure);
        EXPECT_EQ(closure, 1);
        EXPECT_TRUE(kv.isValid(false)) << s;
        const std::vector<double> scaled = domainKnots(kv);
        ASSERT_EQ(scaled.size(), 4u);
        EXPECT_EQ(scaled[0], 0.0);
        EXPECT_NEAR(scaled[1], 3.0 * s, 1e-14 * s) << s;
        EXPECT_NEAR(scaled[2], 20.0 / 3.0 * s, 1e-14 * s) << s;
        EXPECT_EQ(scaled[3], 10.0 * s);
    }

    // Data that reach both ends leave no gap: the midpoints.
    closure = 2;
    kv = getLocalKnotVector(range, listOf({0, 4, 10}), closure);
    EXPECT_EQ(domainKnots(kv), (std::vector<double>{0, 2, 7, 10}));

    closure = 0;
    EXPECT_EQ(getLocalKnotVector(range, listOf({5}), closure).getKnotCount(), 0u);
    EXPECT_EQ(closure, 0);
}

TEST(ApproxKnotVectors, SpanKnotVectorsWithTangents)
{
    const QEL_Interval range(0, 4);
    const QEL_ListOfDouble t = listOf({0, 1, 2, 3, 4});
    int closure = 0;
    // Tangents at both ends: double knots inside only where asked, no not-a-knot lowering.
    QEL_KnotVector kv = getSpanKnotVector(range, t, listOf({0, 2, 4}), closure);
    EXPECT_EQ(kv.getDegree(), 3u);
    EXPECT_EQ(domainKnots(kv), (std::vector<double>{0, 1, 2, 2, 3, 4}));
    EXPECT_EQ(closure, 0);
    // No end tangents: t[1] and t[m-2] lose their knots.
    kv = getSpanKnotVector(range, t, listOf({2}), closure);
    EXPECT_EQ(domainKnots(kv), (std::vector<double>{0, 2, 2, 4}));
    // A tangent parameter that is no data parameter gets a new double knot.
    kv = getSpanKnotVector(range, t, listOf({0, 2.5, 4}), closure);
    EXPECT_EQ(domainKnots(kv), (std::vector<double>{0, 1, 2, 2.5, 2.5, 3, 4}));

    kv = getSpanKnotVector(range, listOf({1, 3}), listOf({1, 3}), closure);
    EXPECT_EQ(closure, -1);
    EXPECT_EQ(kv.getDegree(), 3u);
    closure = 0;
    kv = getSpanKnotVector(range, listOf({1, 2, 3}), QEL_ListOfDouble(), closure);
    EXPECT_EQ(kv.getDegree(), 2u);

    // Closed with data inside the range: both ends added, t[0] loses its knot, C2 seam.
    closure = 1;
    kv = getSpanKnotVector(range, listOf({0.5, 1, 2, 3}), listOf({2}), closure);
    EXPECT_EQ(closure, 2);
    EXPECT_EQ(kv.getSupportedSeamContinuity(), 2);
    EXPECT_EQ(domainKnots(kv), (std::vector<double>{0, 1, 2, 2, 3, 4}));
    // Closed with a tangent at the seam: C1.
    closure = 1;
    kv = getSpanKnotVector(range, t, listOf({0, 2}), closure);
    EXPECT_EQ(closure, 1);
    EXPECT_EQ(kv.getSupportedSeamContinuity(), 1);
    EXPECT_EQ(domainKnots(kv), (std::vector<double>{0, 1, 2, 2, 3, 4}));

    // Open with data inside the range and tangents at the first and the last datum: end tangents
    // as at the range ends, so the knot vector spans the data with clamped ends, one control point
    // per condition. A double knot at a data end would shrink the domain.
    closure = 0;
    const QEL_ListOfDouble inside = listOf({0.5, 1, 2, 3});
    kv = getSpanKnotVector(range, inside, listOf({0.5}), closure);
    EXPECT_TRUE(kv.isValid(false));
    EXPECT_TRUE(kv.isClampedKnotVector(QEL_CURVE_BOTH_ENDS));
    EXPECT_EQ(domainKnots(kv), (std::vector<double>{0.5, 1, 3}));
    EXPECT_EQ(kv.getControlPointCount(), 5u);
    kv = getSpanKnotVector(range, inside, listOf({0.5, 2, 3}), closure);
    EXPECT_TRUE(kv.isClampedKnotVector(QEL_CURVE_BOTH_ENDS));
    EXPECT_EQ(domainKnots(kv), (std::vector<double>{0.5, 1, 2, 2, 3}));
    EXPECT_EQ(kv.getControlPointCount(), 7u);
}

TEST(ApproxKnotVectors, LessDenseSpanAndRefill)
{
    // Knots 0, 1, 3, 3.5, 6 (clamped cubic).
    QEL_KnotVector kv(3, listOf({0, 1, 3, 3.5, 6}), false);
    size_t count = 77, first = 77, last = 77;
    // Steps: 0 -> next knot 1 (gap 1), 1.5 -> 3 (1.5), 3.2 -> 3.5 (0.3), 4.5 -> 6 (1.5).
    const QEL_ListOfDouble t = listOf({0, 1.5, 3.2, 4.5, 5});
    EXPECT_EQ(getLessDenseSpan(t, kv, count, first, last), 1u);
    EXPECT_EQ(kv.getKnotValue(first), 1.0);
    EXPECT_EQ(kv.getKnotValue(last), 3.5);
    EXPECT_EQ(count, last - first);
    EXPECT_EQ(count, 2u);

    // Fewer than two usable parameters: no index, outputs untouched.
    count = first = last = 77;
    for (const QEL_ListOfDouble& bad : {listOf({2}), listOf({6, 7}), listOf({-1, -0.5}), QEL_ListOfDouble()}) {
        EXPECT_EQ(getLessDenseSpan(bad, kv, count, first, last), QEL_KnotVector::NO_INDEX);
        EXPECT_EQ(count + first + last, 231u);
    }

    // Refill the stretch from 1 to 6 with three equal spans.
    const size_t before = kv.getControlPointCount();
    const size_t firstIndex = 3, lastIndex = kv.getKnotCount() - 3;
    ASSERT_EQ(kv.getKnotValue(firstIndex), 1.0);
    ASSERT_EQ(kv.getKnotValue(lastIndex), 6.0);
    refillSpan(kv, 3, firstIndex, lastIndex);
    EXPECT_EQ(domainKnots(kv), (std::vector<double>{0, 1, 1 + 5.0 / 3, 1 + 5.0 / 3 + 5.0 / 3, 6}));
    EXPECT_EQ(kv.getControlPointCount(), before);  // two removed, two inserted
    refillSpan(kv, 1, firstIndex, firstIndex + 3);
    EXPECT_EQ(domainKnots(kv), (std::vector<double>{0, 1, 6}));
    const std::vector<double> unchanged = storedKnots(kv);
    refillSpan(kv, 4, 5, 2);
    refillSpan(kv, 4, 2, 99);
    EXPECT_EQ(storedKnots(kv), unchanged);
}

}  // namespace
