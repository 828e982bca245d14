#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ApproxTestCurves.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/operators/Curve2dApproxOperator.h"
#include "qel/operators/Curve3dApproxOperator.h"

using approx_test::knots;
using approx_test::list;
using approx_test::nurbs;

namespace {

QEL_ListOfSizeType ones(size_t n, size_t value = 1)
{
    QEL_ListOfSizeType m(n);
    for (size_t i = 0; i < n; ++i)
        m.Append(value);
    return m;
}

std::vector<double> toVector(QEL_ListOfDouble const& l)
{
    std::vector<double> v;
    for (size_t i = 0; i < l.size(); ++i)
        v.push_back(l[i]);
    return v;
}

void expectValues(QEL_ListOfDouble const& got, std::vector<double> const& want)
{
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i)
        EXPECT_NEAR(got[i], want[i], 1e-12) << i;
}

// The cubic x(t) = t with its control points at the Greville abscissae: arc length is the
// parameter and the curvature vanishes.
QEL_NurbsCurve3d_ptr straight(QEL_KnotVector const& kv)
{
    std::vector<QEL_3dPoint> pts;
    for (size_t i = 0; i < kv.getControlPointCount(); ++i) {
        double x = 0.0;
        for (size_t k = 0; k < 3; ++k)
            x += kv.getKnotValue(i + k) / 3.0;
        pts.push_back(QEL_3dPoint(x, 0, 0));
    }
    return nurbs(kv, pts);
}

} // namespace

// Worked by hand: the values 0, 1, ..., 10 brought to 3, 5 and 4 segments, and 0, 4, 5 to 5.
TEST(KnotVectorServices, SetSegmentsWorkedCases)
{
    struct Case {
        std::vector<double> values;
        size_t count;
        std::vector<double> want;
    };
    const std::vector<double> ten = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    const std::vector<Case> cases = {
        {ten, 3, {0, 3, 7, 10}},
        {ten, 5, {0, 2, 4, 6, 8, 10}},
        {ten, 4, {0, 2.5, 5, 7.5, 10}},
        {{0, 4, 5}, 5, {0, 1, 2, 3, 4, 5}},
        {ten, 10, ten},
        {{0, 1, 3}, 3, {0, 1, 2, 3}},
    };
    for (auto const& c : cases) {
        QEL_ListOfDouble values = list(c.values);
        QEL_ListOfSizeType mult = ones(values.size());
        // A companion list that runs twice as fast as the values follows every change.
        ListOfQEL_ListOfDouble companions(1);
        QEL_ListOfDouble twice(values.size());
        for (double v : c.values)
            twice.Append(2.0 * v + 1.0);
        companions.Append(twice);
        size_t last = values.size() - 1;
        QEL_Curve3dApproxOperator::setSegments(c.count, 0, last, values, mult, companions);
        EXPECT_EQ(last, c.count);
        expectValues(values, c.want);
        ASSERT_EQ(mult.size(), values.size());
        ASSERT_EQ(companions[0].size(), values.size());
        for (size_t i = 0; i < values.size(); ++i)
            EXPECT_NEAR(companions[0][i], 2.0 * values[i] + 1.0, 1e-12);
    }
}

TEST(KnotVectorServices, SetSegmentsRemovalAndSubdivisionRules)
{
    // Removal takes a single value before a double one even where the double one's neighbours
    // are closer.
    QEL_ListOfDouble values = list({0, 1, 1.5, 2, 6});
    QEL_ListOfSizeType mult = ones(5);
    mult[2] = 2;
    ListOfQEL_ListOfDouble none;
    size_t last = 4;
    QEL_Curve3dApproxOperator::setSegments(3, 0, last, values, mult, none);
    EXPECT_EQ(last, 3u);
    expectValues(values, {0, 1.5, 2, 6});
    EXPECT_EQ(mult[1], 2u);

    // One wide and one narrow segment and three values to add: the wide one is cut in four.
    values = list({0, 4, 5});
    mult = ones(3);
    last = 2;
    QEL_Curve3dApproxOperator::setSegments(5, 0, last, values, mult, none);
    expectValues(values, {0, 1, 2, 3, 4, 5});

    // Values outside the range are never touched, the range ends stay.
    values = list({-3, -1, 0, 1, 2, 3, 4, 9, 11});
    mult = ones(9);
    last = 6;
    QEL_Curve3dApproxOperator::setSegments(2, 2, last, values, mult, none);
    EXPECT_EQ(last, 4u);
    expectValues(values, {-3, -1, 0, 2, 4, 9, 11});
}

TEST(KnotVectorServices, SetSegmentsOutsideItsContractChangesNothing)
{
    const std::vector<double> base = {0, 1, 2, 3, 4};
    struct Case {
        size_t first;
        size_t last;
        size_t companionLength;
        size_t count;
    };
    const std::vector<Case> cases = {
        {3, 1, 5, 2}, // first after last
        {4, 4, 5, 2}, // an empty range at the end of the list
        {2, 2, 5, 3}, // an empty range inside it
        {0, 5, 5, 2}, // last past the list
        {0, 4, 4, 2}, // a companion of another length
        {0, 4, 5, 0}, // count 0
    };
    for (auto const& c : cases) {
        QEL_ListOfDouble values = list(base);
        QEL_ListOfSizeType mult = ones(5);
        ListOfQEL_ListOfDouble companions(1);
        QEL_ListOfDouble comp(c.companionLength);
        for (size_t i = 0; i < c.companionLength; ++i)
            comp.Append(static_cast<double>(i));
        companions.Append(comp);
        size_t last = c.last;
        QEL_Curve3dApproxOperator::setSegments(c.count, c.first, last, values, mult, companions);
        EXPECT_EQ(last, c.last);
        EXPECT_EQ(toVector(values), base);
        EXPECT_EQ(mult.size(), 5u);
        EXPECT_EQ(companions[0].size(), c.companionLength);
    }
}

TEST(KnotVectorServices, AddSegmentsKeepsTheCurveAndSpreadsTheKnots)
{
    const QEL_NurbsCurve3d_ptr curve =
        nurbs(knots(3, {0, 4, 5}, {3, 1, 3}), {{0, 0, 0}, {1, 2, 0}, {2, -1, 1}, {3, 1, 0}, {4, 0, 2}});
    const QEL_NurbsCurve3d_ptr before = nurbs(curve->getKnotVector(), {{0, 0, 0}, {1, 2, 0}, {2, -1, 1}, {3, 1, 0},
                                                                        {4, 0, 2}});
    EXPECT_TRUE(QEL_Curve3dApproxOperator::addSegments(0, curve));
    EXPECT_EQ(curve->getKnotVector().getSpanCount(), 2u);
    EXPECT_FALSE(QEL_Curve3dApproxOperator::addSegments(2, QEL_NurbsCurve3d_ptr()));
    ASSERT_TRUE(QEL_Curve3dApproxOperator::addSegments(3, curve));
    QEL_ListOfDouble spans;
    ASSERT_TRUE(curve->getSpanVector(spans));
    expectValues(spans, {0, 1, 2, 3, 4, 5});
    // Knot insertion leaves every point in place.
    for (double t = 0.0; t <= 5.0; t += 0.125)
        EXPECT_LT(approx_test::gap(curve->getPointAt(t), before->getPointAt(t)), 1e-12) << t;

    // Halving takes over where the proportional step leaves too few: two equal spans and one knot.
    ListOfQEL_2dPoint pts(3);
    pts.Append(QEL_2dPoint(0, 0));
    pts.Append(QEL_2dPoint(1, 1));
    pts.Append(QEL_2dPoint(2, 0));
    QEL_NurbsCurve2d_ptr planar;
    planar.Create(new QEL_NurbsCurve2d(knots(1, {0, 1, 2}, {1, 1, 1}), &pts, nullptr));
    ASSERT_TRUE(QEL_Curve2dApproxOperator::addSegments(1, planar));
    ASSERT_TRUE(planar->getSpanVector(spans));
    expectValues(spans, {0, 0.5, 1, 2});
}

TEST(KnotVectorServices, AdaptKnotVectorSnapsOrInsertsLinks)
{
    // Spans of width 1: a link at 0.5 % of its span snaps, one at 2 % is inserted only with
    // split and force.
    const QEL_KnotVector base = knots(3, {0, 1, 2, 3}, {3, 1, 1, 3});
    struct Case {
        double link;
        bool split;
        bool force;
        double entry;
        bool inserted;
    };
    const std::vector<Case> cases = {
        {1.005, false, false, 1.0, false}, {1.995, true, true, 2.0, false}, {1.02, false, false, 1.02, false},
        {1.02, true, false, 1.02, false},   {1.02, true, true, 1.02, true},
    };
    for (auto const& c : cases) {
        QEL_KnotVector kv(base);
        QEL_ListOfDouble links = list({c.link});
        QEL_ListOfDouble linkKnots;
        QEL_Curve3dApproxOperator::adaptKnotVector(kv, 0, 0, 0, links, false, false, c.split, c.force, false,
                                                   linkKnots);
        EXPECT_DOUBLE_EQ(links[0], c.entry) << c.link;
        EXPECT_EQ(kv.getKnotValueMultiplicity(c.link) == 1, c.inserted) << c.link;
        EXPECT_EQ(kv.getSpanCount(), c.inserted ? 4u : 3u);
        // A snapped or inserted link is a knot that carries it.
        const bool carried = c.entry != c.link || c.inserted;
        EXPECT_EQ(linkKnots.size(), carried ? 1u : 0u);
    }
}

TEST(KnotVectorServices, AdaptKnotVectorMultiplicitiesAndCounts)
{
    // Exact G1 links raise the link knot to the degree; other double knots fall to 1 when asked.
    QEL_KnotVector kv = knots(3, {0, 1, 2, 3, 4}, {3, 1, 2, 1, 3});
    QEL_ListOfDouble links = list({1.0});
    QEL_ListOfDouble linkKnots;
    QEL_Curve3dApproxOperator::adaptKnotVector(kv, 0, 0, 0, links, true, true, true, false, true, linkKnots);
    EXPECT_EQ(kv.getKnotValueMultiplicity(1.0), 3u);
    EXPECT_EQ(kv.getKnotValueMultiplicity(2.0), 1u);
    expectValues(linkKnots, {1.0});

    // Degree raised, then the pieces between links brought to two segments each.
    kv = knots(2, {0, 1, 2, 3, 4, 5, 6}, {2, 1, 1, 1, 1, 1, 2});
    links = list({2.0});
    QEL_Curve3dApproxOperator::adaptKnotVector(kv, 3, 2, 0, links, false, false, true, false, false, linkKnots);
    EXPECT_EQ(kv.getDegree(), 3u);
    QEL_ListOfDouble spans;
    ASSERT_TRUE(kv.getSpanVector(spans));
    expectValues(spans, {0, 1, 2, 4, 6});
    expectValues(linkKnots, {2.0});

    // A maximum alone only thins.
    kv = knots(3, {0, 1, 2, 3, 4, 5, 6}, {3, 1, 1, 1, 1, 1, 3});
    links.RemoveAll(true);
    QEL_Curve3dApproxOperator::adaptKnotVector(kv, 0, 0, 3, links, false, false, false, false, false, linkKnots);
    ASSERT_TRUE(kv.getSpanVector(spans));
    expectValues(spans, {0, 2, 4, 6});
    QEL_Curve3dApproxOperator::adaptKnotVector(kv, 0, 0, 5, links, false, false, false, false, false, linkKnots);
    ASSERT_TRUE(kv.getSpanVector(spans));
    expectValues(spans, {0, 2, 4, 6});

    // An invalid knot vector stays as it was.
    QEL_KnotVector empty;
    QEL_Curve3dApproxOperator::adaptKnotVector(empty, 3, 4, 0, links, false, false, false, false, false, linkKnots);
    EXPECT_EQ(empty.getSpanCount(), 0u);
}

TEST(KnotVectorServices, SkipSegmentsRemovesShortSmoothSegmentsOnly)
{
    // A straight cubic line with a tiny segment: the smooth knot at 0.01 costs nothing.
    QEL_KnotVector kv = knots(3, {0, 0.01, 0.5, 1}, {3, 1, 1, 3});
    const QEL_NurbsCurve3d_ptr line = straight(kv);
    QEL_KnotVector edited(kv);
    EXPECT_EQ(QEL_Curve3dApproxOperator::skipSegments(line, 0.0, 0.05, false, edited), 1u);
    EXPECT_EQ(edited.getKnotValueMultiplicity(0.01), 0u);
    EXPECT_EQ(edited.getKnotValueMultiplicity(0.5), 1u);

    // Three short segments in a row: after two removals the last knot's shorter side has grown
    // past the minimum length, so it stays.
    const QEL_KnotVector row = knots(3, {0, 0.01, 0.02, 0.03, 0.5, 1}, {3, 1, 1, 1, 1, 3});
    edited = row;
    EXPECT_EQ(QEL_Curve3dApproxOperator::skipSegments(straight(row), 0.0, 0.015, false, edited), 2u);
    EXPECT_EQ(edited.getKnotValueMultiplicity(0.01), 0u);
    EXPECT_EQ(edited.getKnotValueMultiplicity(0.02), 0u);
    EXPECT_EQ(edited.getKnotValueMultiplicity(0.03), 1u);

    // A full knot (a corner) is kept with keepFullKnots, and costs its angle otherwise.
    QEL_KnotVector corner = knots(1, {0, 0.02, 1}, {1, 1, 1});
    const QEL_NurbsCurve3d_ptr polygon = nurbs(corner, {{0, 0, 0}, {0.02, 0, 0}, {0.02, 1, 0}});
    edited = corner;
    EXPECT_EQ(QEL_Curve3dApproxOperator::skipSegments(polygon, 0.0, 0.05, true, edited), 0u);
    EXPECT_EQ(edited.getSpanCount(), 2u);
    // Cost: long leg 1 times the right angle, above a tolerance of 1 and below the total length.
    EXPECT_EQ(QEL_Curve3dApproxOperator::skipSegments(polygon, 1.0, 0.05, false, edited), 0u);
    EXPECT_EQ(QEL_Curve3dApproxOperator::skipSegments(polygon, 0.0, 0.05, false, edited), 0u);
    EXPECT_EQ(QEL_Curve3dApproxOperator::skipSegments(polygon, 1.6, 0.05, false, edited), 1u);
    EXPECT_EQ(edited.getSpanCount(), 1u);
}

namespace {

// The subdivision rule step by step: the step grows by the least enlargement that takes one part
// away from some segment until at most `add` values arise; the parts of every segment.
std::vector<size_t> stepwiseParts(std::vector<double> const& widths, size_t add)
{
    double widest = 0.0;
    for (double w : widths)
        widest = std::max(widest, w);
    double step = widest / (static_cast<double>(add) + 1.0);
    auto ratio = [&](double w) {
        const double rho = w / step;
        return std::fabs(rho - std::round(rho)) <= 1e-9 * rho ? std::round(rho) : rho;
    };
    for (;;) {
        size_t total = 0;
        double enlarge = 0.0;
        for (double w : widths) {
            const double rho = ratio(w);
            if (rho < 2.0)
                continue;
            total += static_cast<size_t>(std::floor(rho)) - 1;
            const double f = rho == std::floor(rho) ? rho / (rho - 1.0) : rho / std::floor(rho);
            enlarge = enlarge == 0.0 ? f : std::min(enlarge, f);
        }
        if (total <= add)
            break;
        step *= enlarge;
    }
    std::vector<size_t> parts;
    for (double w : widths)
        parts.push_back(ratio(w) >= 2.0 ? static_cast<size_t>(std::floor(ratio(w))) : 1);
    return parts;
}

} // namespace

TEST(KnotVectorServices, SetSegmentsSubdivisionFollowsTheStepwiseRule)
{
    unsigned state = 12345u;
    auto next = [&state]() {
        state = state * 1103515245u + 12345u;
        return static_cast<double>((state >> 8) & 0xffff) / 65536.0;
    };
    for (int round = 0; round < 40; ++round) {
        const size_t m = 1 + static_cast<size_t>(next() * 12);
        std::vector<double> widths;
        std::vector<double> values = {0.0};
        for (size_t k = 0; k < m; ++k) {
            // Whole-number widths now and then, so that exact ratios occur.
            const double w = round % 3 == 0 ? 1.0 + std::floor(next() * 6) : 0.05 + next() * 5.0;
            widths.push_back(w);
            values.push_back(values.back() + w);
        }
        const size_t add = 1 + static_cast<size_t>(next() * 40);
        const std::vector<size_t> parts = stepwiseParts(widths, add);
        // The values the subdivision alone gives, then halving of the widest segment.
        std::vector<double> want = {0.0};
        for (size_t k = 0; k < m; ++k) {
            for (size_t t = 1; t <= parts[k]; ++t)
                want.push_back(values[k] + static_cast<double>(t) * widths[k] / static_cast<double>(parts[k]));
        }
        while (want.size() - 1 < m + add) {
            size_t widest = 0;
            for (size_t i = 1; i + 1 < want.size(); ++i) {
                if (want[i + 1] - want[i] > want[widest + 1] - want[widest])
                    widest = i;
            }
            want.insert(want.begin() + static_cast<std::ptrdiff_t>(widest + 1),
                        0.5 * (want[widest] + want[widest + 1]));
        }
        QEL_ListOfDouble got = list(values);
        QEL_ListOfSizeType mult = ones(got.size());
        ListOfQEL_ListOfDouble none;
        size_t last = m;
        QEL_Curve3dApproxOperator::setSegments(m + add, 0, last, got, mult, none);
        EXPECT_EQ(last, m + add);
        ASSERT_EQ(got.size(), want.size()) << round;
        for (size_t i = 0; i < want.size(); ++i)
            EXPECT_NEAR(got[i], want[i], 1e-9 * values.back()) << round << " " << i;
    }
}
