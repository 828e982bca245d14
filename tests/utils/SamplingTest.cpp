/*
 * Checks how the sampling functions of QEL_ConstructionUtils choose parameters on intervals, knot
 * vectors, curves and surfaces, and the points that go with them. The tests share one model: a
 * list of base parameters is taken from the knots or Greville abscissae, cut to an optional range
 * whose ends are then put in, and refined by dividing every gap equally. Expected lists are built
 * here by independent helpers or by hand, then compared with the result and with direct evaluation
 * of the geometry. The last groups cover chains, polylines, rational shapes and input that must
 * leave the outputs alone.
 */
#include "qel/utils/ConstructionUtils.h"

#include "qel/curves/CompositeCurve.h"
#include "qel/curves/PolylineCurve2d.h"
#include "qel/curves/PolylineCurve3d.h"
#include "qel/foundation/ListOfNumbers.h"
#include "qel/geometry/Geometry3d.h"
#include "qel/math/Interval.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsCurve1d.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/surfacecurves/CompositeStrip.h"
#include "qel/surfacecurves/CompositeSurfaceCurve.h"
#include "qel/surfacecurves/CurveOnSurface3d.h"
#include "qel/surfacecurves/SurfaceCurveStrip.h"
#include "support/TestCurves.h"
#include "support/TestSurfaces.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

namespace {

using CU = QEL_ConstructionUtils;
// As nPerSpan this value asks for no inner samples. Adding 1 to it wraps to 0, so it cannot be
// treated as an ordinary count.
constexpr size_t ALL_BITS = static_cast<size_t>(-1);
const double NaN = std::numeric_limits<double>::quiet_NaN();

QEL_ListOfDouble listOf(std::vector<double> const& values)
{
    QEL_ListOfDouble list;
    for (double v : values)
        list.Append(v);
    return list;
}

// Gives the tests a std::vector, so that EXPECT_EQ compares whole lists exactly and prints them
// when they differ.
std::vector<double> valuesOf(QEL_ListOfDouble const& list) { return list.Vector(); }

// A clamped uniform cubic on [0, 1] with 8 control points at x = their Greville abscissae, so
// the curve is the line (t, 0, 1) (linear precision).
QEL_NurbsCurve3d_ptr cubic8()
{
    QEL_NurbsCurve3d_ptr c;
    c.Create(new QEL_NurbsCurve3d(QEL_KnotVector(3, 8, QEL_Interval(0, 1), true), false));
    QEL_ListOfDouble g;
    // The abscissae come from the curve's own knot vector, while clampedCubicGreville computes
    // them separately. The tests can therefore check the library's parameters against values it
    // did not produce.
    c->getKnotVector().getGrevilleAbscissae(g);
    for (size_t i = 0; i < 8; ++i)
        c->setControlPoint(i, QEL_3dPoint(g[i], 0.0, 1.0));
    return c;
}

// The Greville abscissae of the clamped uniform cubic with s spans on [0, 1], from the full
// knot sequence 0 0 0 0 1/s .. (s-1)/s 1 1 1 1.
std::vector<double> clampedCubicGreville(size_t spans)
{
    // Five spans give 4 + 4 + 4 = 12 knots and 12 - 4 = 8 abscissae, matching the 8 control points
    // of cubic8. The first three are 0, 0.2 / 3 and (0.2 + 0.4) / 3 = 0.2, so the gaps are not all
    // equal.
    std::vector<double> u(4, 0.0);
    for (size_t i = 1; i < spans; ++i)
        u.push_back(double(i) / double(spans));
    u.insert(u.end(), 4, 1.0);
    std::vector<double> g;
    for (size_t i = 0; i + 4 < u.size(); ++i)
        g.push_back((u[i + 1] + u[i + 2] + u[i + 3]) / 3.0);
    return g;
}

// A polygon as a degree-1 curve: one knot per control point.
QEL_NurbsCurve2d_ptr polygon(std::vector<double> const& knots, std::vector<QEL_2dPoint> const& points)
{
    ListOfQEL_2dPoint list;
    for (auto const& p : points)
        list.Append(p);
    QEL_NurbsCurve2d_ptr c;
    c.Create(new QEL_NurbsCurve2d(QEL_KnotVector(1, listOf(knots)), &list, nullptr));
    // EXPECT is used because the ASSERT macros return without a value and so compile only in
    // functions that return void.
    EXPECT_TRUE(c->isValid());
    return c;
}

QEL_NurbsCurve1d_ptr scalarPolygon(std::vector<double> const& knots)
{
    QEL_ListOfDouble values = listOf(knots);
    // The value at knot k is 3k - 1, so all the spans lie on one line and the sampled values can
    // be told apart from the parameters: knot 0.5 has the value 0.5, but knot 1 has 2.
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = 3.0 * values[i] - 1.0;
    QEL_NurbsCurve1d_ptr c;
    c.Create(new QEL_NurbsCurve1d(QEL_KnotVector(1, listOf(knots)), &values, nullptr));
    EXPECT_TRUE(c->isValid());
    return c;
}

// Every value of a refined list lies at position i k of the base values, the others at equal
// steps between them.
void expectDivided(std::vector<double> const& base, std::vector<double> const& refined, size_t k)
{
    // The size is asserted first because the loops index refined up to k * (base.size() - 1). A
    // failed assertion leaves only this helper, and the calling test goes on.
    ASSERT_EQ(refined.size(), k * (base.size() - 1) + 1);
    for (size_t i = 0; i + 1 < base.size(); ++i)
        for (size_t r = 0; r <= k; ++r)
            EXPECT_NEAR(refined[i * k + r], base[i] + (base[i + 1] - base[i]) * double(r) / double(k), 1e-15)
                << i << " " << r;
}

} // namespace

// The three trailing numbers are nMin, nPerSpan and nMax. With N base values and every gap divided
// into k parts the list has k (N - 1) + 1 entries. nPerSpan inner samples ask for k = nPerSpan +
// 1, and nMin asks for the smallest k that reaches it.
TEST(SamplingCounts, ClampedCubicGetsItsGrevilleAbscissaeDividedToTheCounts)
{
    const QEL_Curve3d_ptr curve = cubic8();
    const std::vector<double> base = clampedCubicGreville(5);
    QEL_ListOfDouble t;
    CU::getDiscretePar(curve, t, nullptr, CU::MinSize, 0, 0);
    EXPECT_EQ(t.size(), 36u); // k = ceil(29 / 7) = 5
    EXPECT_EQ(t.Start(), 0.0);
    EXPECT_EQ(t.End(), 1.0);
    expectDivided(base, valuesOf(t), 5);

    // MinDivide puts 3 inner samples into each of the 7 gaps, so k = 4 and the list has 29 values,
    // well below MaxSize.
    CU::getDiscretePar(curve, t, nullptr, 0, CU::MinDivide, CU::MaxSize);
    expectDivided(base, valuesOf(t), 4);
    // nMax 1 takes the oversized road for any knot vector and caps nothing.
    QEL_ListOfDouble capped;
    CU::getDiscretePar(curve, capped, nullptr, 0, CU::MinDivide, 1);
    EXPECT_EQ(valuesOf(capped), valuesOf(t));

    // Points and parameters agree with the parameter-only form and with the curve.
    QEL_ListOfDouble tp;
    ListOfQEL_3dPoint points;
    CU::getDiscretization(curve, tp, points, nullptr, 0, CU::MinDivide, CU::MaxSize);
    EXPECT_EQ(valuesOf(tp), valuesOf(t));
    ASSERT_EQ(points.size(), tp.size());
    for (size_t i = 0; i < tp.size(); ++i)
        EXPECT_NEAR(points[i].Dist(QEL_3dPoint(tp[i], 0.0, 1.0)), 0.0, 1e-15) << tp[i];

    // No inner samples for all bits set, unless nMin asks; nPerSpan 0 keeps the base.
    CU::getDiscretePar(curve, t, nullptr, 0, ALL_BITS, 0);
    expectDivided(base, valuesOf(t), 1);
    // nMin still counts when nPerSpan asks for nothing: 22 values need k = ceil(21 / 7) = 3. In
    // the next call nMin 8 is already met by the 8 base values, so k stays 1.
    CU::getDiscretePar(curve, t, nullptr, 22, ALL_BITS, 0);
    expectDivided(base, valuesOf(t), 3);
    CU::getDiscretePar(curve, t, nullptr, 8, 0, 0);
    expectDivided(base, valuesOf(t), 1);
}

TEST(SamplingCounts, DegreeOneCurvesKeepTheirKnotsAboveTheMaximum)
{
    std::vector<double> knots, expected;
    std::vector<QEL_2dPoint> vertices;
    // The knots i * i / 81 run from 0 to 1 with growing gaps, so a sampler that used equal steps
    // would not reproduce them. The zigzag in y puts a real corner at each inner vertex.
    for (int i = 0; i < 10; ++i) {
        knots.push_back(i * i / 81.0);
        vertices.push_back(QEL_2dPoint(i, (i % 2) * 2.0));
    }
    const QEL_Curve2d_ptr curve = polygon(knots, vertices);
    QEL_ListOfDouble t;
    ListOfQEL_2dPoint points;
    // Ten knots exceed the maximum of 2, so the 3 inner samples per span are dropped, but no knot
    // is. The vertices must come back exactly, without rounding from an evaluation.
    CU::getDiscretization(curve, t, points, nullptr, 0, 3, 2);
    EXPECT_EQ(valuesOf(t), knots);
    ASSERT_EQ(points.size(), 10u);
    for (size_t i = 0; i < 10; ++i)
        EXPECT_EQ(points[i], vertices[i]);

    // Refined points are interpolated on the polygon, which is the curve itself.
    CU::getDiscretization(curve, t, points, nullptr, 0, 3, 0);
    expectDivided(knots, valuesOf(t), 4);
    for (size_t i = 0; i < t.size(); ++i)
        EXPECT_NEAR(points[i].Dist(curve->getPointAt(t[i])), 0.0, 1e-14) << t[i];

    // A range equal to the domain changes nothing; one inside is cut and closed on the curve.
    const QEL_Interval domain = curve->getDomain();
    CU::getDiscretization(curve, t, points, &domain, 0, 0, 0);
    EXPECT_EQ(valuesOf(t), knots);
    const QEL_Interval inside(0.3, 0.05); // backwards: the same part
    CU::getDiscretization(curve, t, points, &inside, 0, 0, 0);
    // Of the knots, 9/81 = 0.111 and 16/81 = 0.198 lie inside. The neighbours 4/81 = 0.049 and
    // 25/81 = 0.309 fall just outside and are replaced by the range ends, giving four values in
    // ascending order although the range was given backwards.
    std::vector<double> cut{0.05};
    for (double k : knots)
        if (k >= 0.05 && k <= 0.3)
            cut.push_back(k);
    cut.push_back(0.3);
    EXPECT_EQ(valuesOf(t), cut);
    for (size_t i = 0; i < t.size(); ++i)
        EXPECT_NEAR(points[i].Dist(curve->getPointAt(t[i])), 0.0, 1e-14) << t[i];
}

TEST(SamplingCounts, ClosureOverwritesNearEndsAndAddsFarOnes)
{
    struct Case {
        std::vector<double> knots;
        std::vector<double> expected;
    };
    // The rows fix both sides of the closing tolerance: a knot 1e-8 from the end of the range is
    // moved onto it, while one 1e-6 away stays and the end is added before it. Knots outside are
    // dropped first, so {2, 3} leaves nothing and the result is just the two ends. In the last row
    // 1 + 1e-8 is dropped and 1 - 1e-8 becomes 1, which avoids a double value there.
    const Case cases[] = {
        {{1e-8, 0.5, 1}, {0, 0.5, 1}},
        {{1e-6, 0.5, 1}, {0, 1e-6, 0.5, 1}},
        {{-1, 0.5, 2}, {0, 0.5, 1}},
        {{2, 3}, {0, 1}},
        {{-1, 0, 1 - 1e-8, 1 + 1e-8}, {0, 1}},
    };
    const QEL_Interval unit(0, 1);
    for (auto const& c : cases) {
        QEL_ListOfDouble t, values;
        const QEL_Curve1d_ptr curve = scalarPolygon(c.knots);
        CU::getDiscretePar(curve, t, &unit, 0, 0, 0);
        EXPECT_EQ(valuesOf(t), c.expected) << c.knots[0];
        CU::getDiscretization(curve, t, values, &unit, 0, 0, 0);
        EXPECT_EQ(valuesOf(t), c.expected);
        ASSERT_EQ(values.size(), t.size());
        // An end that was moved or added needs its own value. Keeping the one of the knot 1e-8
        // would be off by 3e-8, which the exact comparison would catch.
        for (size_t i = 0; i < t.size(); ++i)
            EXPECT_EQ(values[i], curve->getPointAt(t[i])) << t[i];
    }
}

TEST(SamplingCounts, IntervalsAreSampledAtEqualSteps)
{
    struct Case {
        size_t nMin, nPerSpan, nMax;
        size_t count;
    };
    // In these rows the count is the largest of nMin, nPerSpan + 2 and nMax, and at least 2 for
    // the two ends. The second row shows that nMax raises the count here, from 5 to 10, where for
    // curves it limits refinement. ALL_BITS leaves only the ends.
    const Case cases[] = {{0, 3, 0, 5}, {0, 3, 10, 10}, {12, 3, 10, 12}, {0, 0, 2, 2}, {0, ALL_BITS, 0, 2},
                          {1, 0, 1, 2}};
    for (auto const& c : cases) {
        QEL_ListOfDouble t;
        // The interval is passed backwards on purpose: the samples must still ascend from 0 to 1.
        CU::getDiscretePar(QEL_Interval(1, 0), t, c.nMin, c.nPerSpan, c.nMax);
        ASSERT_EQ(t.size(), c.count) << c.nMin << " " << c.nPerSpan << " " << c.nMax;
        for (size_t i = 0; i < c.count; ++i)
            EXPECT_NEAR(t[i], double(i) / double(c.count - 1), 1e-16);
        EXPECT_EQ(t.Start(), 0.0);
        EXPECT_EQ(t.End(), 1.0);
    }
    QEL_ListOfDouble t;
    CU::getDiscretePar(QEL_Interval(0, 1), t, 0, 3, 0);
    EXPECT_EQ(valuesOf(t), (std::vector<double>{0, 0.25, 0.5, 0.75, 1}));
}

TEST(SamplingKnotVectors, UnclampedEndsAreCutAndOversizedVectorsLowered)
{
    // Uniform cubic, 8 control points: the outer abscissae lie outside [0, 1] and are cut.
    QEL_ListOfDouble t;
    // The knots continue at steps of 1/5 beyond the domain, so the eight abscissae are -0.2, 0,
    // 0.2 and so on up to 1.2. Dropping the two outside leaves six, with k = 1 because nothing
    // asks for more.
    CU::getDiscretePar(QEL_KnotVector(3, 8, QEL_Interval(0, 1), false), t, nullptr, 0, 0, 0);
    ASSERT_EQ(t.size(), 6u);
    for (size_t i = 0; i < 6; ++i)
        EXPECT_NEAR(t[i], i / 5.0, 1e-15);
    EXPECT_EQ(t.Start(), 0.0);
    EXPECT_EQ(t.End(), 1.0);

    // 500 control points of degree 5 and nMax 400: lowered to degree 3 (498 points), whose
    // abscissae are all kept.
    const QEL_KnotVector big(5, 500, QEL_Interval(0, 1), true);
    // Degree 5 with 500 control points has 495 spans, and degree 3 over the same spans has 495 + 3
    // = 498 points. That is still above 400, so the 3 inner samples that MinDivide asks for are
    // not added.
    CU::getDiscretePar(big, t, nullptr, 0, CU::MinDivide, CU::MaxSize);
    EXPECT_EQ(t.size(), 498u);
    EXPECT_EQ(t.Start(), 0.0);
    EXPECT_EQ(t.End(), 1.0);
    EXPECT_TRUE(t.isAscending(0.0));
    // Cut to a quarter it fits: degree kept, ends at the range, refined.
    const QEL_Interval quarter(0.25, 0.5);
    // A quarter of the 495 spans is about 124, and the degree adds a few more abscissae. The
    // bounds 120 and 400 therefore tell a cut at full resolution from a coarser one without fixing
    // the exact count.
    CU::getDiscretePar(big, t, &quarter, 0, 0, CU::MaxSize);
    EXPECT_EQ(t.Start(), 0.25);
    EXPECT_EQ(t.End(), 0.5);
    EXPECT_LT(t.size(), 400u);
    EXPECT_GT(t.size(), 120u);
    for (size_t i = 0; i < t.size(); ++i)
        EXPECT_TRUE(t[i] >= 0.25 && t[i] <= 0.5) << t[i];
}

TEST(SamplingKinds, CompositeCurvesSampleASingleSegmentWhereTheRangeLies)
{
    ListOfQEL_3dPoint a, b;
    for (int i = 0; i < 5; ++i) {
        a.Append(QEL_3dPoint(i, i * i, 0));
        // The first point, (4, 16, 0), is the last one of the other list, so the two clamped
        // curves meet end to end and can be chained.
        b.Append(QEL_3dPoint(4 + i, 16 - i, i));
    }
    QEL_NurbsCurve3d_ptr first, second;
    first.Create(new QEL_NurbsCurve3d());
    second.Create(new QEL_NurbsCurve3d());
    ASSERT_TRUE(first->createClampedUniformCurve(3, a, QEL_Interval(0, 1)));
    // The segments differ in degree and in length of domain, so their samplings differ and a
    // result taken from the wrong one would show. The joint lies at parameter 1 of the chain.
    ASSERT_TRUE(second->createClampedUniformCurve(2, b, QEL_Interval(0, 2)));
    ListOfQEL_Curve3d_ptr list;
    list.Append(first);
    list.Append(second);
    QEL_CompositeCurve3d_ptr chain;
    chain.Create(new QEL_CompositeCurve3d(list, false, 1e-9));
    ASSERT_EQ(chain->getSegmentCount(), 2u);

    QEL_ListOfDouble t, expected;
    ListOfQEL_3dPoint points;
    const QEL_Interval inside(1.2, 2.5);
    CU::getDiscretePar(QEL_Curve3d_ptr(chain), t, &inside, CU::MinSize, 0, 0);
    // The range goes to the segment unshifted. This works only because the segment uses the
    // chain's parameters once it is part of the chain, so the call has to come after the chain is
    // built.
    CU::getDiscretePar(QEL_Curve3d_ptr(second), expected, &inside, CU::MinSize, 0, 0);
    EXPECT_EQ(valuesOf(t), valuesOf(expected));
    // This range contains the joint at 1, so no single segment can serve it. The chain's own fit
    // knot vector is used instead, as the next expected list shows.
    const QEL_Interval across(0.5, 2.0);
    CU::getDiscretization(QEL_Curve3d_ptr(chain), t, points, &across, 0, CU::MinDivide, CU::MaxSize);
    CU::getDiscretePar(chain->getFitKnotVector(), expected, &across, 0, CU::MinDivide, CU::MaxSize);
    EXPECT_EQ(valuesOf(t), valuesOf(expected));
    ASSERT_EQ(points.size(), t.size());
    for (size_t i = 0; i < t.size(); ++i)
        EXPECT_NEAR(points[i].Dist(chain->getPointAt(t[i])), 0.0, 1e-13) << t[i];
    EXPECT_EQ(t.Start(), 0.5);
    EXPECT_EQ(t.End(), 2.0);

    // One segment and no range: the segment's own sampling.
    QEL_CompositeCurve3d_ptr single;
    // With no range given, a chain of one segment must still pass the work on to that segment.
    single.Create(new QEL_CompositeCurve3d(QEL_Curve3d_ptr(first)));
    CU::getDiscretePar(QEL_Curve3d_ptr(single), t, nullptr, CU::MinSize, 0, 0);
    CU::getDiscretePar(QEL_Curve3d_ptr(first), expected, nullptr, CU::MinSize, 0, 0);
    EXPECT_EQ(valuesOf(t), valuesOf(expected));
}

TEST(SamplingKinds, SurfaceCurveAndStripChainsSampleTheSegmentWhereTheRangeLies)
{
    // A wandering cubic then an iso line on a bilinear patch: the chain has no NURBS form, the
    // iso line a linear one, sampled at its knots.
    QEL_Surface3d_ptr patch;
    patch.Create(new QEL_NurbsSurface3d(QEL_3dPoint(0, 0, 0), QEL_3dPoint(2, 0, 1), QEL_3dPoint(2, 2, -1),
                                        QEL_3dPoint(0, 2, 3), QEL_Interval(0, 1), QEL_Interval(0, 1)));
    ListOfQEL_2dPoint wander;
    for (QEL_2dPoint p : {QEL_2dPoint(0.1, 0.2), QEL_2dPoint(0.6, 0.1), QEL_2dPoint(0.2, 0.7), QEL_2dPoint(0.5, 0.5)})
        wander.Append(p);
    QEL_Curve2d_ptr first, second;
    // Four control points of degree 3 make a single span. The last one, (0.5, 0.5), is where the
    // iso line starts, so the chain has no gap.
    first.Create(new QEL_NurbsCurve2d(QEL_KnotVector(3, QEL_Interval(0, 1)), &wander, nullptr));
    second.Create(new QEL_NurbsCurve2d(QEL_2dPoint(0.5, 0.5), QEL_2dPoint(0.5, 0.9), QEL_Interval(0, 2)));
    QEL_SurfaceCurve_ptr a, b;
    a.Create(new QEL_CurveOnSurface3d(first, patch, QEL_2dVector::Unset, false));
    b.Create(new QEL_CurveOnSurface3d(second, patch, QEL_2dVector::Unset, false));
    ListOfQEL_SurfaceCurve_ptr list;
    list.Append(a);
    list.Append(b);
    QEL_CompositeSurfaceCurve_ptr chain;
    chain.Create(new QEL_CompositeSurfaceCurve(list, false, 1e-9));
    ASSERT_EQ(chain->getSegmentCount(), 2u);
    // These two preconditions give the test its meaning: the chain cannot be sampled through a
    // NURBS form of its own, while the segment under the range can. If the chain became
    // NURBS-like, the comparison could pass by another route.
    ASSERT_FALSE(chain->isNurbsLike());
    ASSERT_TRUE(b->isNurbsLike());

    QEL_Strip_ptr sa, sb;
    // The strips wrap clones, so the two chains do not share curve objects and building the second
    // cannot disturb the first. The clones are taken after the first chain is built, and so carry
    // the parameters the curves have by then.
    sa.Create(new QEL_SurfaceCurveStrip(QEL_SurfaceCurve_ptr(a->clone())));
    sb.Create(new QEL_SurfaceCurveStrip(QEL_SurfaceCurve_ptr(b->clone())));
    ListOfQEL_Strip_ptr strips;
    strips.Append(sa);
    strips.Append(sb);
    QEL_CompositeStrip_ptr strip;
    strip.Create(new QEL_CompositeStrip(strips, false, 1e-9));
    ASSERT_EQ(strip->getSegmentCount(), 2u);

    const QEL_Interval inside(1.2, 2.5);
    // Pairs a chain with its second segment, so that both kinds go through the same checks. The
    // name appears in the trace of a failed check.
    struct Case {
        const char* name;
        QEL_Curve3d_ptr chain, segment;
    };
    for (Case const& c : {Case{"surface curves", QEL_Curve3d_ptr(chain), QEL_Curve3d_ptr(b)},
                          Case{"strips", QEL_Curve3d_ptr(strip), QEL_Curve3d_ptr(sb)}}) {
        SCOPED_TRACE(c.name);
        QEL_ListOfDouble t, expected;
        ListOfQEL_3dPoint points, expectedPoints;
        // The range lies beyond the joint at 1, so chain and segment must give identical
        // parameters, first with a minimum count and then with inner samples and a maximum.
        CU::getDiscretePar(c.chain, t, &inside, CU::MinSize, 0, 0);
        CU::getDiscretePar(c.segment, expected, &inside, CU::MinSize, 0, 0);
        EXPECT_EQ(valuesOf(t), valuesOf(expected));
        CU::getDiscretization(c.chain, t, points, &inside, 0, CU::MinDivide, CU::MaxSize);
        CU::getDiscretization(c.segment, expected, expectedPoints, &inside, 0, CU::MinDivide, CU::MaxSize);
        EXPECT_EQ(valuesOf(t), valuesOf(expected));
        ASSERT_EQ(points.size(), t.size());
        for (size_t i = 0; i < t.size(); ++i)
            EXPECT_NEAR(points[i].Dist(c.chain->getPointAt(t[i])), 0.0, 1e-13) << t[i];
    }
}

TEST(SamplingKinds, SurfacesOfDegreeOneUseTheirNetAndOthersTheBatch)
{
    // Bilinear patch over [0, 2] x [1, 3]: S(u, v) = corners blended.
    const QEL_3dPoint p00(0, 0, 0), p10(2, 0, 1), p11(2, 2, -1), p01(0, 2, 3);
    QEL_NurbsSurface3d_ptr patch;
    // The corners are passed in order around the patch, so the third is at the upper end of both
    // directions and the fourth at the upper end of v only. The net is indexed by (u, v) instead,
    // which is why net(1, 1) is p11.
    patch.Create(new QEL_NurbsSurface3d(p00, p10, p11, p01, QEL_Interval(0, 2), QEL_Interval(1, 3)));
    ASSERT_TRUE(patch->isValid());
    const auto bilinear = [&](double u, double v) {
        // Maps the domain to the unit square: u = 1 gives a = 0.5 and v = 2 gives b = 0.5, where
        // all four corners have weight 1/4.
        const double a = u / 2.0, b = (v - 1.0) / 2.0;
        return QEL_3dPoint((1 - a) * (1 - b) * p00[0] + a * (1 - b) * p10[0] + a * b * p11[0] + (1 - a) * b * p01[0],
                           (1 - a) * (1 - b) * p00[1] + a * (1 - b) * p10[1] + a * b * p11[1] + (1 - a) * b * p01[1],
                           (1 - a) * (1 - b) * p00[2] + a * (1 - b) * p10[2] + a * b * p11[2] + (1 - a) * b * p01[2]);
    };
    QEL_ListOfDouble u, v;
    MatrixOfQEL_3dPoint net;
    CU::getDiscretization(QEL_Surface3d_ptr(patch), u, v, net, nullptr, nullptr, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(valuesOf(u), (std::vector<double>{0, 2}));
    EXPECT_EQ(valuesOf(v), (std::vector<double>{1, 3}));
    ASSERT_EQ(net.rowCount(), 2u);
    EXPECT_EQ(net(1, 1), p11);

    const QEL_Interval uRange(0.5, 1.5), vRange(1.25, 3.0);
    // The six numbers come in pairs for u and v: nMin, nPerSpan, nMax. Each direction starts with
    // the two range ends, so 6 values need k = 5 in u and 3 values need k = 2 in v. Unequal counts
    // also reveal swapped rows and columns.
    CU::getDiscretization(QEL_Surface3d_ptr(patch), u, v, net, &uRange, &vRange, 6, 3, 0, 0, 0, 0);
    ASSERT_EQ(u.size(), 6u);
    ASSERT_EQ(v.size(), 3u);
    EXPECT_EQ(u.Start(), 0.5);
    EXPECT_EQ(v.End(), 3.0);
    ASSERT_EQ(net.rowCount(), 6u);
    ASSERT_EQ(net.columnCount(), 3u);
    for (size_t i = 0; i < 6; ++i)
        for (size_t j = 0; j < 3; ++j)
            EXPECT_NEAR(net(i, j).Dist(bilinear(u[i], v[j])), 0.0, 1e-14) << i << " " << j;

    QEL_ListOfDouble dirU;
    // Despite the variable's name this samples the v direction. One inner sample halves the range,
    // at (1.25 + 3) / 2 = 2.125.
    CU::getDiscretePar(QEL_PARAM_V, QEL_Surface3d_ptr(patch), dirU, &vRange, 0, 1, 0);
    EXPECT_EQ(valuesOf(dirU), (std::vector<double>{1.25, 2.125, 3.0}));

    // A bicubic: fit knot vectors, then the net evaluated in one batch.
    QEL_NurbsSurface3d_ptr bicubic;
    bicubic.Create(new QEL_NurbsSurface3d(QEL_KnotVector(3, 6, QEL_Interval(0, 1), true),
                                          QEL_KnotVector(3, 5, QEL_Interval(0, 1), true), false));
    for (size_t i = 0; i < 6; ++i)
        for (size_t j = 0; j < 5; ++j)
            bicubic->setControlPoint(i, j, QEL_3dPoint(i, j, std::sin(double(i * j))));
    QEL_Geometry3d_ptr geometry(bicubic);
    // Passing the surface as general geometry must lead to the surface sampling. Both requests
    // compete here: 3 inner samples ask for k = 4, but MinSize needs more in each direction, and
    // the larger k wins.
    CU::getDiscretization(geometry, u, v, net, nullptr, nullptr, CU::MinSize, CU::MinSize, 3, 3, 0, 0);
    EXPECT_EQ(u.size(), 31u); // 6 abscissae, k = ceil(29 / 5) = 6
    EXPECT_EQ(v.size(), 33u); // 5 abscissae, k = 8
    ASSERT_EQ(net.rowCount(), u.size());
    // Steps of 5 and 4 keep the test short and still reach the last row, 30, and the last column,
    // 32.
    for (size_t i = 0; i < u.size(); i += 5)
        for (size_t j = 0; j < v.size(); j += 4)
            EXPECT_NEAR(net(i, j).Dist(bicubic->getPointAt(u[i], v[j])), 0.0, 1e-13);

    // Degree 1 in u only: the direction form gives the u knots, the surface form goes generic.
    QEL_NurbsSurface3d_ptr ruled;
    // Three control points of degree 1 give the knots 0, 0.5, 1 in u. In v, degree 2 with three
    // points is a single span whose abscissae are also 0, 0.5, 1.
    ruled.Create(new QEL_NurbsSurface3d(QEL_KnotVector(1, 3, QEL_Interval(0, 1), true),
                                        QEL_KnotVector(2, 3, QEL_Interval(0, 1), true), false));
    for (size_t i = 0; i < 3; ++i)
        for (size_t j = 0; j < 3; ++j)
            ruled->setControlPoint(i, j, QEL_3dPoint(i, j, double(i + j * j)));
    CU::getDiscretePar(QEL_PARAM_U, QEL_Surface3d_ptr(ruled), dirU, nullptr, 0, 0, 0);
    EXPECT_EQ(valuesOf(dirU), (std::vector<double>{0, 0.5, 1}));
    CU::getDiscretization(QEL_Surface3d_ptr(ruled), u, v, net, nullptr, nullptr, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(valuesOf(u), (std::vector<double>{0, 0.5, 1}));
    EXPECT_EQ(valuesOf(v), (std::vector<double>{0, 0.5, 1}));
    // The control point (1, 1) has z = 2, but the surface at (0.5, 0.5) has z = 1 + 0.5 * 1 + 0.25
    // * 4 = 2.5. A net copied from the control points, as is right for degree 1 in both
    // directions, would fail here.
    EXPECT_NEAR(net(1, 1).Dist(ruled->getPointAt(0.5, 0.5)), 0.0, 1e-15);
}

TEST(SamplingFailures, InvalidInputLeavesTheOutputsUntouched)
{
    const std::vector<double> kept{7, 8, 9};
    QEL_ListOfDouble t = listOf(kept), u = listOf(kept), v = listOf(kept);
    ListOfQEL_3dPoint points;
    points.Append(QEL_3dPoint(1, 2, 3));
    MatrixOfQEL_3dPoint net(1, 1);
    // Captures the outputs by reference, so each call checks their present state. The point count
    // is asserted before points[0] is read, and a failure there leaves only the lambda.
    const auto untouched = [&]() {
        EXPECT_EQ(valuesOf(t), kept);
        EXPECT_EQ(valuesOf(u), kept);
        EXPECT_EQ(valuesOf(v), kept);
        ASSERT_EQ(points.size(), 1u);
        EXPECT_EQ(points[0], QEL_3dPoint(1, 2, 3));
        EXPECT_EQ(net.rowCount(), 1u);
    };
    // Three kinds of unusable range: one never set, one with an end that is not a number, and one
    // of infinite length. The nMin of 30 in the calls below would give a visible result if one of
    // them were accepted.
    const QEL_Interval unset, notANumber(NaN, 1.0), infinite(0, std::numeric_limits<double>::infinity());

    CU::getDiscretePar(QEL_Curve3d_ptr(), t, nullptr, 30, 0, 0);
    CU::getDiscretization(QEL_Curve3d_ptr(), t, points, nullptr, 30, 0, 0);
    CU::getDiscretePar(QEL_KnotVector(), t, nullptr, 30, 0, 0);
    CU::getDiscretePar(unset, t, 30, 0, 0);
    CU::getDiscretePar(notANumber, t, 30, 0, 0);
    const QEL_Curve3d_ptr curve = cubic8();
    for (QEL_Interval const* range : {&unset, &notANumber, &infinite}) {
        CU::getDiscretePar(curve, t, range, 30, 0, 0);
        CU::getDiscretization(curve, t, points, range, 30, 0, 0);
        CU::getDiscretePar(QEL_KnotVector(3, 8, QEL_Interval(0, 1), true), t, range, 30, 0, 0);
    }
    // An invalid curve, and a valid one without a usable fit knot vector.
    QEL_Curve3d_ptr test;
    test.Create(new QEL_TestCurve3d());
    CU::getDiscretePar(test, t, nullptr, 30, 0, 0);
    CU::getDiscretization(test, t, points, nullptr, 30, 0, 0);
    // The same object is turned into the invalid curve only now, after the two calls above have
    // used it as the valid one.
    static_cast<QEL_TestCurve3d*>(test.DataPtr())->valid = false;
    CU::getDiscretization(test, t, points, nullptr, 30, 0, 0);
    QEL_NurbsCurve3d_ptr empty;
    empty.Create(new QEL_NurbsCurve3d());
    CU::getDiscretization(QEL_Curve3d_ptr(empty), t, points, nullptr, 30, 0, 0);

    // Surfaces: empty, invalid, without fit knot vectors, a curve as 3D geometry, bad directions.
    CU::getDiscretization(QEL_Surface3d_ptr(), u, v, net, nullptr, nullptr, 30, 30, 0, 0, 0, 0);
    QEL_Surface3d_ptr analytic;
    analytic.Create(new qel_test::TestSurface());
    CU::getDiscretization(analytic, u, v, net, nullptr, nullptr, 30, 30, 0, 0, 0, 0);
    CU::getDiscretePar(QEL_PARAM_U, analytic, t, nullptr, 30, 0, 0);
    CU::getDiscretePar(QEL_PARAM_BOTH, QEL_Surface3d_ptr(), t, nullptr, 30, 0, 0);
    // The handle is not null and holds a valid curve, so this call tests the kind of geometry,
    // while the next one tests the null handle.
    CU::getDiscretization(QEL_Geometry3d_ptr(curve), u, v, net, nullptr, nullptr, 30, 30, 0, 0, 0, 0);
    CU::getDiscretization(QEL_Geometry3d_ptr(), u, v, net, nullptr, nullptr, 30, 30, 0, 0, 0, 0);
    untouched();

    // Counts whose refinement cannot be counted throw the list's length error, outputs kept.
    EXPECT_THROW(CU::getDiscretePar(curve, t, nullptr, ALL_BITS, 0, 0), std::length_error);
    EXPECT_THROW(CU::getDiscretePar(curve, t, nullptr, 0, ALL_BITS - 1, 0), std::length_error);
    // A third of ALL_BITS still fits in size_t as a count, but not when multiplied by the 8 bytes
    // of a double, so the list has to refuse it. The check that follows shows that the throw came
    // before the outputs were changed.
    EXPECT_THROW(CU::getDiscretization(curve, t, points, nullptr, ALL_BITS / 3, 0, 0), std::length_error);
    untouched();
}

TEST(SamplingKinds, PolylineCurvesGiveTheirVerticesAndInterpolateBetweenThem)
{
    ListOfQEL_3dPoint vertices;
    QEL_ListOfDouble parameters;
    // Uneven gaps of 0.5, 1.5, 0.25 and 1.75 make the vertex parameters differ from equal steps
    // and from the vertex indices.
    const std::vector<double> ts{0, 0.5, 2, 2.25, 4};
    for (size_t i = 0; i < ts.size(); ++i) {
        vertices.Append(QEL_3dPoint(i, (i % 2) * 3.0, -1.0 * i));
        parameters.Append(ts[i]);
    }
    QEL_PolylineCurve3d_ptr polyline;
    polyline.Create(new QEL_PolylineCurve3d(vertices, parameters));
    const QEL_Curve3d_ptr curve(polyline);
    QEL_ListOfDouble t;
    ListOfQEL_3dPoint points;
    CU::getDiscretization(curve, t, points, nullptr, 0, 0, 0);
    EXPECT_EQ(valuesOf(t), ts);
    ASSERT_EQ(points.size(), 5u);
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(points[i], vertices[i]);

    CU::getDiscretization(curve, t, points, nullptr, CU::MinSize, 0, 0);
    expectDivided(ts, valuesOf(t), 8); // ceil(29 / 4)
    for (size_t i = 0; i < t.size(); ++i)
        EXPECT_NEAR(points[i].Dist(curve->getPointAt(t[i])), 0.0, 1e-14) << t[i];

    const QEL_Interval range(0.25, 3.0);
    CU::getDiscretization(curve, t, points, &range, 0, 1, 0);
    // The range drops 0 and 4 and adds its own ends, which leaves five base values. One inner
    // sample per gap gives k = 2 and 9 values. The end points 0.25 and 3.0 are no vertices, so
    // their points must be interpolated.
    expectDivided({0.25, 0.5, 2, 2.25, 3.0}, valuesOf(t), 2);
    for (size_t i = 0; i < t.size(); ++i)
        EXPECT_NEAR(points[i].Dist(curve->getPointAt(t[i])), 0.0, 1e-14) << t[i];
    QEL_ListOfDouble only;
    CU::getDiscretePar(curve, only, &range, 0, 1, 0);
    EXPECT_EQ(valuesOf(only), valuesOf(t));

    // The planar kind alike.
    ListOfQEL_2dPoint flat;
    // Dropping z gives the same polygon in the plane, so the expected parameters are unchanged.
    for (size_t i = 0; i < ts.size(); ++i)
        flat.Append(QEL_2dPoint(vertices[i][0], vertices[i][1]));
    QEL_PolylineCurve2d_ptr planar;
    planar.Create(new QEL_PolylineCurve2d(flat, parameters));
    ListOfQEL_2dPoint planarPoints;
    CU::getDiscretization(QEL_Curve2d_ptr(planar), t, planarPoints, &range, 0, 1, 0);
    expectDivided({0.25, 0.5, 2, 2.25, 3.0}, valuesOf(t), 2);
    for (size_t i = 0; i < t.size(); ++i)
        EXPECT_NEAR(planarPoints[i].Dist(planar->getPointAt(t[i])), 0.0, 1e-14) << t[i];
}

// Rational polygons are not straight between their control points: the samples lie on the
// curve (P0 + 4t / (1 + 3t) (P1 - P0) for weight 4 at P1) and on the patch, refined or not.
TEST(SamplingKinds, RationalDegreeOneGeometryIsEvaluatedNotInterpolated)
{
    const QEL_3dPoint p0(1, 2, 1), p1(9, 5, 1);
    ListOfQEL_3dPoint ends;
    ends.Append(p0);
    ends.Append(p1);
    const QEL_ListOfDouble weights = listOf({1.0, 4.0});
    QEL_NurbsCurve3d_ptr segment;
    // The control points are passed as plain points, with the weights beside them and not
    // multiplied in, as the formula below expects.
    segment.Create(new QEL_NurbsCurve3d(QEL_KnotVector(1, 2, QEL_Interval(0, 1), true), &ends, &weights));
    ASSERT_TRUE(segment->isValid());
    // Blending with weights 1 and 4 gives ((1 - t) P0 + 4t P1) / (1 + 3t). At t = 0.2 the fraction
    // is 0.8 / 1.6 = 0.5, already halfway along, where straight interpolation would give 0.2.
    const auto onSegment = [&](double t) { return p0 + (p1 - p0) * (4.0 * t / (1.0 + 3.0 * t)); };
    const QEL_Interval inside(0.2, 0.9);
    // The cast gives both entries of the braced list the same pointer type, without which the loop
    // would not compile. The first round samples the whole domain, the second has ends that are no
    // control points.
    for (QEL_Interval const* range : {static_cast<QEL_Interval const*>(nullptr), &inside}) {
        QEL_ListOfDouble t;
        ListOfQEL_3dPoint points;
        CU::getDiscretization(QEL_Curve3d_ptr(segment), t, points, range, 10, 0, 0);
        ASSERT_EQ(t.size(), 10u);
        ASSERT_EQ(points.size(), t.size());
        for (size_t i = 0; i < t.size(); ++i)
            EXPECT_NEAR(points[i].Dist(onSegment(t[i])), 0.0, 1e-13) << t[i];
        // The parameters are those of the polygon: the same as the parameter-only form.
        QEL_ListOfDouble only;
        CU::getDiscretePar(QEL_Curve3d_ptr(segment), only, range, 10, 0, 0);
        EXPECT_EQ(valuesOf(only), valuesOf(t));
    }
    // The planar twin.
    ListOfQEL_2dPoint flat;
    flat.Append(QEL_2dPoint(1, 2));
    flat.Append(QEL_2dPoint(9, 5));
    QEL_NurbsCurve2d_ptr planar;
    planar.Create(new QEL_NurbsCurve2d(QEL_KnotVector(1, 2, QEL_Interval(0, 1), true), &flat, &weights));
    QEL_ListOfDouble t;
    ListOfQEL_2dPoint planarPoints;
    CU::getDiscretization(QEL_Curve2d_ptr(planar), t, planarPoints, nullptr, 10, 0, 0);
    ASSERT_EQ(planarPoints.size(), 10u);
    for (size_t i = 0; i < t.size(); ++i) {
        // The 3D segment has constant z, and its x and y match the flat points, so the planar
        // curve must follow the same formula without z.
        const QEL_3dPoint q = onSegment(t[i]);
        EXPECT_NEAR(planarPoints[i].Dist(QEL_2dPoint(q[0], q[1])), 0.0, 1e-13) << t[i];
    }

    // The bilinear patch with weight 4 at its corner (1, 1).
    const QEL_3dPoint c00(0, 0, 0), c10(2, 0, 1), c01(0, 2, 3), c11(2, 2, -1);
    MatrixOfQEL_3dPoint net(2, 2);
    net(0, 0) = c00;
    net(1, 0) = c10;
    net(0, 1) = c01;
    net(1, 1) = c11;
    QEL_MatrixOfDouble w(2, 2);
    // With a single weight different from 1 the patch is truly rational. Equal weights would
    // cancel and make it the plain bilinear patch again.
    w(0, 0) = w(1, 0) = w(0, 1) = 1.0;
    w(1, 1) = 4.0;
    QEL_NurbsSurface3d_ptr patch;
    patch.Create(new QEL_NurbsSurface3d(QEL_KnotVector(1, 2, QEL_Interval(0, 1), true),
                                        QEL_KnotVector(1, 2, QEL_Interval(0, 1), true), &net, &w));
    ASSERT_TRUE(patch->isValid());
    const auto onPatch = [&](double u, double v) {
        // The weight 4 multiplies only the term of its corner. At u = v = 0.5 the terms are 0.25
        // three times and 1, so that corner has a share of 1 / 1.75, about 0.57, instead of a
        // quarter.
        const double b00 = (1 - u) * (1 - v), b10 = u * (1 - v), b01 = (1 - u) * v, b11 = 4.0 * u * v;
        const double sum = b00 + b10 + b01 + b11;
        return QEL_3dPoint((b00 * c00[0] + b10 * c10[0] + b01 * c01[0] + b11 * c11[0]) / sum,
                           (b00 * c00[1] + b10 * c10[1] + b01 * c01[1] + b11 * c11[1]) / sum,
                           (b00 * c00[2] + b10 * c10[2] + b01 * c01[2] + b11 * c11[2]) / sum);
    };
    QEL_ListOfDouble u, v;
    MatrixOfQEL_3dPoint samples;
    const QEL_Interval vRange(0.25, 1.0);
    // Five values over [0, 1] need k = 4 and four values over [0.25, 1] need k = 3, so both
    // directions step by 0.25. These fractions are exact in binary, which allows the parameters to
    // be compared for equality.
    CU::getDiscretization(QEL_Surface3d_ptr(patch), u, v, samples, nullptr, &vRange, 5, 4, 0, 0, 0, 0);
    EXPECT_EQ(valuesOf(u), (std::vector<double>{0, 0.25, 0.5, 0.75, 1}));
    EXPECT_EQ(valuesOf(v), (std::vector<double>{0.25, 0.5, 0.75, 1}));
    ASSERT_EQ(samples.rowCount(), u.size());
    ASSERT_EQ(samples.columnCount(), v.size());
    for (size_t i = 0; i < u.size(); ++i)
        for (size_t j = 0; j < v.size(); ++j)
            EXPECT_NEAR(samples(i, j).Dist(onPatch(u[i], v[j])), 0.0, 1e-13) << u[i] << " " << v[j];
}
