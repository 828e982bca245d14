#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ApproxTestCurves.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/operators/Curve3dApproxOperator.h"
#include "support/PointLists.h"

using approx_test::knots;
using approx_test::list;
using approx_test::nurbs;

namespace {

// A clamped cubic knot vector on [a, b] with the given inner knots (relative positions) and
// multiplicities.
QEL_KnotVector cubic(std::vector<double> const& inner, std::vector<size_t> const& mult = {}, double a = 0.0,
                     double b = 1.0, size_t degree = 3)
{
    std::vector<double> v{a};
    std::vector<size_t> m{degree};
    for (size_t i = 0; i < inner.size(); ++i) {
        v.push_back(a + (b - a) * inner[i]);
        m.push_back(mult.empty() ? 1 : mult[i]);
    }
    v.push_back(b);
    m.push_back(degree);
    return knots(degree, v, m);
}

ListOfQEL_KnotVector pair(QEL_KnotVector const& a, QEL_KnotVector const& b)
{
    return qel_test::listOf<ListOfQEL_KnotVector>(std::vector<QEL_KnotVector>{a, b});
}

void expectList(QEL_ListOfDouble const& got, std::vector<double> const& want, double tol = 1e-12)
{
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i)
        EXPECT_NEAR(got[i], want[i], tol) << i;
}

struct Merged {
    QEL_KnotVector result;
    QEL_ListOfDouble relative;
    QEL_ListOfSizeType mult;
    ListOfQEL_ListOfDouble perInput;
    double shift = -1.0;
};

Merged merge(ListOfQEL_KnotVector const& in, double rel, double abs = 0.0,
             ListOfQEL_ListOfDouble const& reference = ListOfQEL_ListOfDouble(), size_t degree = 0)
{
    Merged m;
    m.result = QEL_Curve3dApproxOperator::getMergedKnotVector(in, reference, 0, m.relative, m.mult, m.perInput,
                                                              &m.shift, rel, abs, degree);
    return m;
}

Merged lift(ListOfQEL_KnotVector const& in, double rel, size_t degree = 0)
{
    Merged m;
    m.result = QEL_Curve3dApproxOperator::getLiftedKnotVector(in, 0, m.relative, m.mult, m.perInput, rel, degree);
    return m;
}

} // namespace

// Worked by hand: 0.5 and 0.52 lie 0.02 apart, within 0.1 of the spans of about 0.5 beside them.
TEST(Curve3dApproxKnotMerging, CloseKnotsMergeHalfway)
{
    const Merged m = merge(pair(cubic({0.5}), cubic({0.52}, {}, 2.0, 4.0)), 0.1);
    ASSERT_EQ(m.result.getDegree(), 3u);
    expectList(m.relative, {0.0, 0.51, 1.0});
    ASSERT_EQ(m.perInput.size(), 2u);
    expectList(m.perInput[0], {0.0, 0.5, 1.0});
    expectList(m.perInput[1], {2.0, 3.04, 4.0});
    EXPECT_NEAR(m.shift, 0.02, 1e-12);
    EXPECT_NEAR(m.result.getDomain()[0], 0.0, 0.0);
    EXPECT_NEAR(m.result.getDomain()[1], 1.0, 0.0);
    EXPECT_EQ(m.result.getKnotValueMultiplicity(0.51), 1u);
}

// Without tolerance only equal positions merge; knots of other inputs get their images.
TEST(Curve3dApproxKnotMerging, ZeroToleranceKeepsDistinctKnots)
{
    const Merged m = merge(pair(cubic({0.5, 0.75}), cubic({0.25, 0.52, 0.75}, {}, 0.0, 2.0)), 0.0);
    expectList(m.relative, {0.0, 0.25, 0.5, 0.52, 0.75, 1.0});
    expectList(m.perInput[0], {0.0, 0.25, 0.5, 0.52, 0.75, 1.0});
    expectList(m.perInput[1], {0.0, 0.5, 1.0, 1.04, 1.5, 2.0});
    EXPECT_EQ(m.shift, 0.0);
    EXPECT_EQ(m.result.getSpanCount(), 5u);
}

// The share is capped at 0.499: 0.5 and 0.7 (0.2 apart, span 0.5 beside) merge with any share
// from 0.4 up, never with 0.3.
TEST(Curve3dApproxKnotMerging, ShareOfTheShorterSpan)
{
    struct Case {
        double rel;
        bool merged;
    } cases[] = {{0.3, false}, {0.4, true}, {0.499, true}, {5.0, true}, {-1.0, false}};
    for (Case const& c : cases) {
        const Merged m = merge(pair(cubic({0.5}), cubic({0.7})), c.rel);
        EXPECT_EQ(m.relative.size(), c.merged ? 3u : 4u) << c.rel;
        if (c.merged) {
            EXPECT_NEAR(m.relative[1], 0.6, 1e-12) << c.rel;
        }
    }
}

// Merged multiplicities are the larger, lifted ones the smaller of the partners'.
TEST(Curve3dApproxKnotMerging, MultiplicitiesOfPartners)
{
    const ListOfQEL_KnotVector in = pair(cubic({0.3, 0.5}, {1, 2}), cubic({0.3, 0.52}, {3, 1}));
    const Merged m = merge(in, 0.1);
    ASSERT_EQ(m.mult.size(), 4u);
    EXPECT_EQ(m.mult[1], 3u);
    EXPECT_EQ(m.mult[2], 2u);
    const Merged l = lift(in, 0.1);
    ASSERT_EQ(l.mult.size(), 4u);
    EXPECT_EQ(l.mult[1], 1u);
    EXPECT_EQ(l.mult[2], 1u);
    expectList(l.relative, {0.0, 0.3, 0.51, 1.0});
}

// An absolute tolerance over reference spans widens the share; reference values that are missing
// or do not match the knots merge as without it.
TEST(Curve3dApproxKnotMerging, AbsoluteToleranceNeedsMatchingReference)
{
    const ListOfQEL_KnotVector in = pair(cubic({0.5}), cubic({0.7}));
    ListOfQEL_ListOfDouble ref;
    ref.Append(list({0.0, 0.5, 1.0}));
    ref.Append(list({0.0, 0.7, 1.0}));
    // 0.25 over reference spans 0.5 and 0.7 is a share above the cap.
    EXPECT_EQ(merge(in, 0.0, 0.25, ref).relative.size(), 3u);
    EXPECT_EQ(merge(in, 0.0, 0.25).relative.size(), 4u);
    ListOfQEL_ListOfDouble shortRef;
    shortRef.Append(list({0.0, 0.5, 1.0}));
    shortRef.Append(list({0.0, 1.0}));
    EXPECT_EQ(merge(in, 0.0, 0.25, shortRef).relative.size(), 4u);
    ListOfQEL_ListOfDouble nanRef = ref;
    nanRef[1][1] = std::nan("");
    EXPECT_EQ(merge(in, 0.0, 0.25, nanRef).relative.size(), 4u);
}

// The curve form measures the reference by arc length, so an absolute tolerance is a length.
TEST(Curve3dApproxKnotMerging, CurveFormUsesArcLength)
{
    // x(t) = t: length equals parameter on both curves, scaled by 10 on the second.
    auto straight = [](QEL_KnotVector const& kv, double scale) {
        std::vector<QEL_3dPoint> pts;
        for (size_t i = 0; i < kv.getControlPointCount(); ++i)
            pts.push_back(QEL_3dPoint(scale * kv.getGrevilleAbscissa(i), 0, 0));
        return nurbs(kv, pts);
    };
    ListOfQEL_NurbsCurve3d_ptr curves;
    curves.Append(straight(cubic({0.5}), 1.0));
    curves.Append(straight(cubic({0.7}), 10.0));
    QEL_ListOfDouble rel;
    QEL_ListOfSizeType mult;
    ListOfQEL_ListOfDouble per;
    double shift = -1.0;
    // Length 0.25 is a share of 0.5 on the first curve: merged.
    QEL_KnotVector kv = QEL_Curve3dApproxOperator::getMergedKnotVector(curves, 0, rel, mult, per, &shift, 0.0,
                                                                       0.25, 0);
    EXPECT_EQ(rel.size(), 3u);
    EXPECT_NEAR(shift, 0.2, 1e-12);
    EXPECT_EQ(kv.getSpanCount(), 2u);
    // Without it the knots stay apart.
    QEL_Curve3dApproxOperator::getMergedKnotVector(curves, 0, rel, mult, per, &shift, 0.0, 0.0, 0);
    EXPECT_EQ(rel.size(), 4u);
    // An empty pointer gives the empty knot vector and leaves the outputs.
    curves.Append(QEL_NurbsCurve3d_ptr());
    kv = QEL_Curve3dApproxOperator::getMergedKnotVector(curves, 0, rel, mult, per, &shift, 0.1, 0.0, 0);
    EXPECT_EQ(kv.getControlPointCount(), 0u);
    EXPECT_EQ(rel.size(), 4u);
    EXPECT_EQ(shift, 0.0);
}

// Lifting keeps only shared knots; with no tolerance its strict test admits no partner.
TEST(Curve3dApproxKnotMerging, LiftingKeepsSharedKnots)
{
    const ListOfQEL_KnotVector in = pair(cubic({0.25, 0.5, 0.8}), cubic({0.5, 0.52, 0.9}, {}, 1.0, 3.0));
    const Merged l = lift(in, 0.1);
    expectList(l.relative, {0.0, 0.5, 1.0});
    expectList(l.perInput[0], {0.0, 0.5, 1.0});
    expectList(l.perInput[1], {1.0, 2.0, 3.0});
    EXPECT_EQ(lift(in, 0.0).relative.size(), 2u);
    EXPECT_EQ(lift(pair(cubic({0.5}), cubic({0.5})), 0.0).result.getSpanCount(), 1u);
}

// Degrees: merging raises to the highest input degree, lifting to the lowest, unless given.
TEST(Curve3dApproxKnotMerging, CommonDegree)
{
    const ListOfQEL_KnotVector in = pair(cubic({0.5}, {}, 0.0, 1.0, 2), cubic({0.5}, {}, 0.0, 1.0, 4));
    EXPECT_EQ(merge(in, 0.1).result.getDegree(), 4u);
    EXPECT_EQ(lift(in, 0.1).result.getDegree(), 2u);
    EXPECT_EQ(merge(in, 0.1, 0.0, ListOfQEL_ListOfDouble(), 5).result.getDegree(), 5u);
    // Raising a degree-2 knot vector to 4 raises its inner multiplicity by 2.
    const Merged m = merge(in, 0.1);
    ASSERT_EQ(m.mult.size(), 3u);
    EXPECT_EQ(m.mult[1], 3u);
}

TEST(Curve3dApproxKnotMerging, EmptyAndInvalidInputs)
{
    QEL_ListOfDouble rel = list({7.0});
    QEL_ListOfSizeType mult;
    ListOfQEL_ListOfDouble per;
    double shift = 3.0;
    const ListOfQEL_KnotVector none;
    EXPECT_EQ(QEL_Curve3dApproxOperator::getMergedKnotVector(none, ListOfQEL_ListOfDouble(), 0, rel, mult, per,
                                                             &shift, 0.1, 0.0, 0)
                  .getControlPointCount(),
              0u);
    EXPECT_EQ(shift, 0.0);
    EXPECT_EQ(rel.size(), 1u);
    EXPECT_EQ(QEL_Curve3dApproxOperator::getLiftedKnotVector(none, 0, rel, mult, per, 0.1, 0).getControlPointCount(),
              0u);
    const ListOfQEL_KnotVector bad = pair(cubic({0.5}), QEL_KnotVector());
    EXPECT_EQ(merge(bad, 0.1).result.getControlPointCount(), 0u);
    EXPECT_EQ(lift(bad, 0.1).result.getControlPointCount(), 0u);
    EXPECT_EQ(merge(pair(cubic({0.5}), cubic({0.5})), 0.1, 0.0, ListOfQEL_ListOfDouble(), 40)
                  .result.getControlPointCount(),
              0u);
    EXPECT_EQ(merge(pair(cubic({0.5}), cubic({0.5})), std::nan("")).relative.size(), 3u);
}

// A seam continuity above 0 makes the merged knot vector cyclic.
TEST(Curve3dApproxKnotMerging, CyclicResult)
{
    QEL_ListOfDouble rel;
    QEL_ListOfSizeType mult;
    ListOfQEL_ListOfDouble per;
    const QEL_KnotVector kv = QEL_Curve3dApproxOperator::getMergedKnotVector(
        pair(cubic({0.25, 0.5}), cubic({0.5, 0.75})), ListOfQEL_ListOfDouble(), 2, rel, mult, per, nullptr, 0.1,
        0.0, 0);
    EXPECT_FALSE(kv.isClampedKnotVector(QEL_CURVE_START));
    EXPECT_GE(kv.getSupportedSeamContinuity(), 2);
    EXPECT_EQ(kv.getSpanCount(), 4u);
}
