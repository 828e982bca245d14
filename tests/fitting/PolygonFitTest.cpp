/*
 * Checks evalDeBoorPolygon, which fits a B-spline control polygon to data points at given
 * parameters. Tests build points and parameters, often from a Spline with known control points,
 * run the fit with options such as weights, seam continuity, fixed points, derivative conditions
 * or smoothing, and compare the polygon or its curve with what was put in. The fit helper fills in
 * empty derivative lists; tests that need derivatives call the function directly. Others pin down
 * what a failure does to the output and how the result scales with the data.
 */
#include "SplineTruth.h"

#include "qel/fitting/ApproxUtils.h"
#include "qel/nurbs/NurbsCurve3d.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

using QEL_ApproxUtils::Weight;
using QEL_ApproxUtils::evalDeBoorPolygon;
using fit_test::Spline;

namespace {

QEL_ListOfDouble listOf(std::initializer_list<double> values)
{
    QEL_ListOfDouble list;
    for (double v : values)
        list.Append(v);
    return list;
}

// A cubic on a non-uniform clamped knot vector over [0.5, 4] with seven control points.
QEL_KnotVector cubicKnots()
{
    return QEL_KnotVector(3, listOf({0.5, 0.9, 2.0, 2.2, 4.0}), false);
}

std::vector<QEL_3dPoint> cubicPoints()
{
    return {QEL_3dPoint(0, 0, 0), QEL_3dPoint(1, 2, -1), QEL_3dPoint(2.5, 2.5, 0.5), QEL_3dPoint(3, -1, 2),
            QEL_3dPoint(4.5, 0.5, 1), QEL_3dPoint(5, 3, -2), QEL_3dPoint(7, 2, 0)};
}

// Parallel lists: params[i] is the parameter of points[i]. Fixed points and derivative conditions
// are passed beside this record.
struct Data {
    ListOfQEL_3dPoint points;
    QEL_ListOfDouble params;
};

Data sample(const Spline& s, const QEL_ListOfDouble& params)
{
    Data data;
    data.params = params;
    for (size_t i = 0; i < params.size(); ++i)
        data.points.Append(s.point(params[i]));
    return data;
}

// Both ends are included, so the step is (b - a) / (count - 1): uniform(0, 1, 11) steps by 0.1.
// count should be 2 or more, since 1 divides zero by zero.
QEL_ListOfDouble uniform(double a, double b, size_t count)
{
    QEL_ListOfDouble params;
    for (size_t i = 0; i < count; ++i)
        params.Append(a + (b - a) * static_cast<double>(i) / static_cast<double>(count - 1));
    // a + (b - a) can round to a value slightly off b, so the end is stored as given and the last
    // datum lies exactly on the end of the domain.
    params.End() = b;
    return params;
}

void expectPoints(const ListOfQEL_3dPoint& actual, const std::vector<QEL_3dPoint>& expected, double tol)
{
    // The loop indexes actual by the expected length, so the sizes are compared first. ASSERT_EQ
    // leaves just this helper; the calling test carries on.
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_LT(Dist(actual[i], expected[i]), tol) << "control point " << i;
}

// Empty lists that stand for no condition. fit uses noIndices as a default argument, so it has to
// be declared before it.
const QEL_ListOfSizeType noIndices;
const ListOfQEL_3dVector noVectors;
const QEL_ListOfDouble noParams;

// Seam -1 requests an open fit and null weights a polynomial one. The derivative lists are passed
// empty, so a test with tangents must call evalDeBoorPolygon itself.
bool fit(const Data& data, const QEL_KnotVector& kv, ListOfQEL_3dPoint& out, const Weight& w = Weight(),
         int seam = -1, const QEL_ListOfDouble* weights = nullptr, const QEL_ListOfSizeType& fixed = noIndices)
{
    return evalDeBoorPolygon(data.points, data.params, fixed, noVectors, noParams, noVectors, noParams, kv,
                             seam, weights, out, w);
}

TEST(ApproxWeight, DefaultsCopiesAndSmoothingTest)
{
    const Weight w;
    EXPECT_FALSE(w.anySmoothing());
    // Same order as the list in actual. The three smoothing weights are zero, which is why a
    // default Weight reports no smoothing, and the end weights start out ten times as heavy as the
    // inner ones.
    const double expected[] = {0.0, 0.0, 0.0, 10.0, 1.0, 10.0, 1.0, 0.1, 1.0, 0.1};
    const double actual[] = {w.w1, w.w2, w.w3, w.endPointWeight, w.innerPointWeight, w.fixedPointWeight,
                             w.endDeriv1Weight, w.innerDeriv1Weight, w.endDeriv2Weight, w.innerDeriv2Weight};
    for (size_t i = 0; i < 10; ++i)
        EXPECT_EQ(actual[i], expected[i]) << i;

    EXPECT_TRUE(Weight(0, 0, 0.5).anySmoothing());
    // A negative or NaN weight counts as smoothing too, so such a value is not mistaken for
    // smoothing being switched off.
    EXPECT_TRUE(Weight(-1, 0, 0).anySmoothing());
    EXPECT_TRUE(Weight(std::nan(""), 0, 0).anySmoothing());

    Weight changed(1, 2, 3);
    changed.fixedPointWeight = 99.0;
    const Weight copy(changed);
    Weight assigned;
    assigned = changed;
    EXPECT_EQ(copy.fixedPointWeight, 99.0);
    EXPECT_EQ(assigned.fixedPointWeight, 99.0);
    EXPECT_EQ(assigned.w3, 3.0);
}

TEST(ApproxPolygonFit, InterpolationAtGrevilleAbscissaeRecoversCubic)
{
    const QEL_KnotVector kv = cubicKnots();
    const Spline s(kv, cubicPoints());
    QEL_ListOfDouble g;
    // Greville abscissae are averages of three consecutive knots for a cubic, one for each control
    // point. Here they are about 0.5, 0.633, 1.133, 1.7, 2.733, 3.4 and 4, so seven data meet
    // seven unknowns and the fit has to interpolate.
    ASSERT_TRUE(kv.getGrevilleAbscissae(g));
    ListOfQEL_3dPoint out;
    ASSERT_TRUE(fit(sample(s, g), kv, out));
    expectPoints(out, cubicPoints(), 1e-9);
}

TEST(ApproxPolygonFit, ThousandSamplesRecoverCubicWithAndWithoutEndDerivatives)
{
    const QEL_KnotVector kv = cubicKnots();
    const Spline s(kv, cubicPoints());
    const Data data = sample(s, uniform(0.5, 4.0, 1000));
    ListOfQEL_3dPoint out;
    ASSERT_TRUE(fit(data, kv, out));
    expectPoints(out, cubicPoints(), 1e-9);

    // Derivative conditions taken from the curve itself change nothing.
    ListOfQEL_3dVector d1, d2;
    // First derivatives are given at both ends and at 2.1, second derivatives at the ends. As the
    // true curve meets them all, its polygon still has zero residual, and the weights of these
    // rows cannot shift the result.
    const QEL_ListOfDouble dp1 = listOf({0.5, 2.1, 4.0}), dp2 = listOf({0.5, 4.0});
    for (size_t i = 0; i < dp1.size(); ++i)
        d1.Append(s.derivative(dp1[i], 1));
    for (size_t i = 0; i < dp2.size(); ++i)
        d2.Append(s.derivative(dp2[i], 2));
    ListOfQEL_3dPoint constrained;
    ASSERT_TRUE(evalDeBoorPolygon(data.points, data.params, noIndices, d1, dp1, d2, dp2, kv, -1, nullptr,
                                  constrained, Weight()));
    expectPoints(constrained, cubicPoints(), 1e-9);
}

TEST(ApproxPolygonFit, RationalFitWithTrueWeightsRecoversControlPoints)
{
    const QEL_KnotVector kv = cubicKnots();
    const std::vector<double> w = {1.0, 2.0, 0.5, 1.5, 3.0, 0.7, 1.0};
    QEL_ListOfDouble weights;
    for (double v : w)
        weights.Append(v);
    const Spline s(kv, cubicPoints(), w);
    ListOfQEL_3dPoint out;
    ASSERT_TRUE(fit(sample(s, uniform(0.5, 4.0, 200)), kv, out, Weight(), -1, &weights));
    expectPoints(out, cubicPoints(), 1e-9);

    // Rational derivative conditions consistent with the curve, checked by central differences.
    ListOfQEL_3dVector d1, d2;
    const QEL_ListOfDouble dp = listOf({1.3, 3.1});
    const double h = 1e-4;
    // 1.3 and 3.1 lie inside the knot spans from 0.9 to 2.0 and from 2.2 to 4.0. With h = 1e-4 the
    // three points stay within one span, so the differences do not straddle a knot, where the
    // third derivative may jump.
    for (size_t i = 0; i < dp.size(); ++i) {
        const QEL_3dPoint a = s.point(dp[i] - h), b = s.point(dp[i]), c = s.point(dp[i] + h);
        d1.Append((c - a) / (2 * h));
        d2.Append((QEL_3dPoint(c + a) - QEL_3dPoint(b + b)) / (h * h));
    }
    Weight strong;
    // Raised from the default 0.1 to the weight of an inner point, so that a wrong rational
    // derivative row would show clearly in the result.
    strong.innerDeriv1Weight = strong.innerDeriv2Weight = 1.0;
    const Data sparse = sample(s, uniform(0.5, 4.0, 40));
    ASSERT_TRUE(evalDeBoorPolygon(sparse.points, sparse.params, noIndices, d1, dp, d2, dp, kv, -1, &weights,
                                  out, strong));
    // The finite differences are only accurate to about 1e-6.
    expectPoints(out, cubicPoints(), 1e-5);
}

TEST(ApproxPolygonFit, PeriodicCubicRecoversClosedPolygon)
{
    const QEL_KnotVector kv(3, listOf({0.0, 0.7, 1.5, 2.0, 3.1, 3.6, 4.5, 5.0}), true);
    ASSERT_EQ(kv.getSupportedSeamContinuity(), 2);
    const size_t m = kv.getControlPointCount();
    std::vector<QEL_3dPoint> cps;
    // The eight listed knots gain two on each side, and 12 knots of a cubic carry 12 - 3 + 1 = 10
    // control points. Seven of them are free; the last three repeat the first three, as continuity
    // 2 at the seam requires.
    for (size_t j = 0; j + 3 < m; ++j) {
        const double phi = 2.0 * M_PI * static_cast<double>(j) / static_cast<double>(m - 3);
        cps.push_back(QEL_3dPoint(3 * std::cos(phi), 2 * std::sin(phi), 0.3 * static_cast<double>(j % 3)));
    }
    for (size_t j = 0; j < 3; ++j)
        cps.push_back(cps[j]);
    const Spline s(kv, cps);
    const Data data = sample(s, uniform(0.0, 5.0, 300));
    ListOfQEL_3dPoint out;
    ASSERT_TRUE(fit(data, kv, out, Weight(), 2));
    expectPoints(out, cps, 1e-9);

    // Fixed points keep the repeated control points equal.
    Weight smooth(0.5, 0, 0.3);
    QEL_ListOfSizeType fixed;
    fixed.Append(0);
    fixed.Append(150);
    ASSERT_TRUE(fit(data, kv, out, smooth, 2, nullptr, fixed));
    // The distance must be exactly zero: matching the fixed points has to move a repeated control
    // point together with its original. Datum 0 lies on the seam itself, where the repeated points
    // act.
    for (size_t j = 0; j < 3; ++j)
        EXPECT_EQ(Dist(out[j], out[m - 3 + j]), 0.0) << j;
    const Spline fitted(kv, std::vector<QEL_3dPoint>(out.Vector().begin(), out.Vector().end()));
    EXPECT_LT(Dist(fitted.point(data.params[150]), data.points[150]), 1e-12);
    EXPECT_LT(Dist(fitted.point(data.params[0]), data.points[0]), 1e-12);

    // A seam continuity that the knot vector does not carry.
    ListOfQEL_3dPoint untouched;
    // Continuity 3 exceeds the 2 asserted above, and the clamped knots do not support a closed
    // seam. Neither call may write to the output.
    EXPECT_FALSE(fit(data, kv, untouched, Weight(), 3));
    EXPECT_FALSE(fit(data, cubicKnots(), untouched, Weight(), 1));
    EXPECT_EQ(untouched.size(), 0u);
}

TEST(ApproxPolygonFit, SmoothingKeepsPointsOfALineOnTheLine)
{
    const QEL_KnotVector kv(3, listOf({0.0, 0.1, 0.35, 0.4, 0.8, 1.0}), false);
    // This line misses the coordinate origin, so smoothing that drew control points towards zero
    // would pull them off it. Combinations of the data whose coefficients add up to one stay on
    // the line.
    const QEL_3dPoint origin(1, -2, 0.5);
    const QEL_3dVector direction(2, 1, -3);
    Data data;
    data.params = uniform(0.0, 1.0, 25);
    for (size_t i = 0; i < data.params.size(); ++i) {
        const double t = data.params[i];
        // The sine term spaces the points unevenly along the line, so smoothing can shift the
        // control points, but only along direction.
        data.points.Append(origin + direction * (t + 0.3 * std::sin(3 * t)));
    }
    for (const Weight& w : {Weight(1.0, 0, 0), Weight(0, 2.0, 0), Weight(5.0, 5.0, 0)}) {
        ListOfQEL_3dPoint out;
        ASSERT_TRUE(fit(data, kv, out, w));
        ASSERT_EQ(out.size(), kv.getControlPointCount());
        for (size_t j = 0; j < out.size(); ++j) {
            // The length of the cross product is the distance from the line times the length of
            // direction, the square root of 14, so the bound limits the distance up to that
            // factor.
            const QEL_3dVector offset = out[j] - origin;
            EXPECT_LT(CrossProduct(offset, direction).Length(), 1e-9) << j;
        }
    }
}

TEST(ApproxPolygonFit, BendingSmoothingStraightensAndFixedPointsAreMatched)
{
    const QEL_KnotVector kv(3, 9, QEL_Interval(0, 1), true);
    Data data;
    data.params = uniform(0.0, 1.0, 40);
    for (size_t i = 0; i < data.params.size(); ++i) {
        const double t = data.params[i];
        data.points.Append(QEL_3dPoint(t, std::sin(6 * t), 0));
    }
    ListOfQEL_3dPoint plain, smooth;
    ASSERT_TRUE(fit(data, kv, plain));
    ASSERT_TRUE(fit(data, kv, smooth, Weight(10.0, 0, 0)));
    // Sums the squared second differences of the polygon, which vanish for evenly spaced points on
    // a line. For the values 0, 1, 0 the term is (0 + 0 - 2)^2 = 4.
    auto bending = [](const ListOfQEL_3dPoint& p) {
        double sum = 0.0;
        for (size_t j = 2; j < p.size(); ++j)
            sum += (QEL_3dPoint(p[j] + p[j - 2]) - QEL_3dPoint(p[j - 1] + p[j - 1])).LengthSqr();
        return sum;
    };
    EXPECT_LT(bending(smooth), 0.5 * bending(plain));
    // The clamped ends sit on the end data.
    EXPECT_EQ(smooth.Start(), data.points.Start());
    EXPECT_EQ(smooth.End(), data.points.End());

    QEL_ListOfSizeType fixed;
    // Samples 8 and 34 lie at about 0.205 and 0.872. The smoothing of 10 is kept, so fixed points
    // have to be met even where smoothing pulls the curve away from them.
    fixed.Append(8);
    fixed.Append(34);
    ASSERT_TRUE(fit(data, kv, smooth, Weight(10.0, 0, 0), -1, nullptr, fixed));
    const Spline s(kv, std::vector<QEL_3dPoint>(smooth.Vector().begin(), smooth.Vector().end()));
    EXPECT_LT(Dist(s.point(data.params[8]), data.points[8]), 1e-12);
    EXPECT_LT(Dist(s.point(data.params[34]), data.points[34]), 1e-12);
}

TEST(ApproxPolygonFit, EndTangentsTurnTheEndLegs)
{
    const QEL_KnotVector kv(3, 8, QEL_Interval(0, 2), true);
    Data data;
    data.params = uniform(0.0, 2.0, 30);
    for (size_t i = 0; i < data.params.size(); ++i) {
        const double t = data.params[i];
        data.points.Append(QEL_3dPoint(std::cos(t), std::sin(t), t));
    }
    ListOfQEL_3dVector d1;
    d1.Append(QEL_3dVector(1, 1, 0));
    d1.Append(QEL_3dVector(0, 0, 0));  // collapses the end leg
    d1.Append(QEL_3dVector(0, -1, 2));
    // Two tangents are given for the end at 2.0. The zero vector comes first and decides: out[6]
    // and out[7] are expected to coincide, whatever the third vector asks for.
    const QEL_ListOfDouble dp1 = listOf({0.0, 2.0, 2.0});
    ListOfQEL_3dPoint out;
    ASSERT_TRUE(evalDeBoorPolygon(data.points, data.params, noIndices, d1, dp1, noVectors, noParams, kv, -1,
                                  nullptr, out, Weight()));
    const QEL_3dVector first = out[1] - out[0];
    EXPECT_LT(CrossProduct(first, d1[0]).Length(), 1e-12);
    // The cross product is also zero for a leg that points backwards; the positive dot product
    // rules that out.
    EXPECT_GT(first * d1[0], 0.0);
    EXPECT_EQ(out[6], out[7]);

    // Tangents only inside the domain leave the end legs as the solve made them.
    const QEL_ListOfDouble inner = listOf({0.5, 1.0, 1.5});
    ASSERT_TRUE(evalDeBoorPolygon(data.points, data.params, noIndices, d1, inner, noVectors, noParams, kv, -1,
                                  nullptr, out, Weight()));
    EXPECT_GT(CrossProduct(out[1] - out[0], d1[0]).Length(), 1e-3);
}

// A tangent is small or large only against the data: a helix scaled by s, with its exact end
// tangents, gives the scaled fit of the unit helix, end legs along the tangents, and data scaled by
// two (exact) give exactly the doubled polygon; a zero tangent collapses its leg at every scale.
TEST(ApproxPolygonFit, EndTangentsTurnTheEndLegsAtEveryScaleOfTheData)
{
    const QEL_KnotVector kv(3, 8, QEL_Interval(0, 2), true);
    const QEL_ListOfDouble params = uniform(0.0, 2.0, 30);
    const QEL_ListOfDouble ends = listOf({0.0, 2.0});
    // The helix (cos t, sin t, t) has the derivative (-sin t, cos t, 1), which is (0, 1, 1) at t =
    // 0 and tangent2 at t = 2.
    const QEL_3dVector tangent0(0, 1, 1), tangent2(-std::sin(2.0), std::cos(2.0), 1);
    // Points and both tangents are multiplied by the same scale, so this is the unit helix in
    // other units. start is a parameter so that a zero tangent can be tried as well.
    auto fitHelix = [&](double scale, const QEL_3dVector& start, ListOfQEL_3dPoint& out) {
        ListOfQEL_3dPoint points;
        for (size_t i = 0; i < params.size(); ++i) {
            const double t = params[i];
            points.Append(QEL_3dPoint(scale * std::cos(t), scale * std::sin(t), scale * t));
        }
        ListOfQEL_3dVector d1;
        d1.Append(scale * start);
        d1.Append(scale * tangent2);
        return evalDeBoorPolygon(points, params, noIndices, d1, ends, noVectors, noParams, kv, -1, nullptr, out,
                                 Weight());
    };
    ListOfQEL_3dPoint unit;
    ASSERT_TRUE(fitHelix(1.0, tangent0, unit));
    for (double scale : {1e-6, 7e-5, 1e3, 1e6}) {
        SCOPED_TRACE(scale);
        ListOfQEL_3dPoint out, doubled, collapsed;
        ASSERT_TRUE(fitHelix(scale, tangent0, out));
        ASSERT_EQ(out.size(), unit.size());
        // These scales are not powers of two, so the scaled data carry their own rounding and the
        // comparison with the unit fit needs a tolerance, taken relative to scale.
        for (size_t j = 0; j < unit.size(); ++j)
            EXPECT_LT(Dist(out[j], scale * unit[j]), 1e-12 * scale) << "control point " << j;
        const QEL_3dVector first = out[1] - out[0], last = out[7] - out[6];
        EXPECT_LT(CrossProduct(first, tangent0).Length(), 1e-12 * first.Length() * tangent0.Length());
        // The lower bound grows with scale, so a leg that collapsed because its tangent looked
        // tiny at 1e-6 would fail here.
        EXPECT_GT(first * tangent0, 0.1 * scale);
        EXPECT_LT(CrossProduct(last, tangent2).Length(), 1e-12 * last.Length() * tangent2.Length());
        EXPECT_GT(last * tangent2, 0.1 * scale);

        // Multiplying by two changes only the exponent of these doubles, so rounding goes the same
        // way in both fits and the polygons can be compared exactly. An absolute threshold inside
        // the fit could break this when a value crosses it between the two scales.
        ASSERT_TRUE(fitHelix(2.0 * scale, tangent0, doubled));
        for (size_t j = 0; j < out.size(); ++j)
            EXPECT_EQ(doubled[j], 2.0 * out[j]) << "control point " << j;

        ASSERT_TRUE(fitHelix(scale, QEL_3dVector(0, 0, 0), collapsed));
        EXPECT_EQ(collapsed[1], collapsed[0]);
    }
}

TEST(ApproxPolygonFit, FailuresLeaveTheOutputUntouched)
{
    const QEL_KnotVector kv = cubicKnots();
    const Spline s(kv, cubicPoints());
    const Data good = sample(s, uniform(0.5, 4.0, 20));
    const QEL_ListOfDouble wrongWeights = listOf({1, 1, 1});
    QEL_ListOfSizeType badIndex;
    // good has 20 points with indices 0 to 19, so 20 is the first index out of range.
    badIndex.Append(20);
    Data nanPoint = good;
    nanPoint.points[5][1] = std::nan("");
    Data nanParam = good;
    nanParam.params[4] = std::nan("");
    Data unsetParam = good;
    unsetParam.params[4] = QEL_UNSET;
    Data one;
    one.points.Append(QEL_3dPoint(1, 2, 3));
    one.params.Append(1.0);
    Data shortParams = good;
    shortParams.params.RemoveEnd();
    // Data in the first span only leave the last control points without any row.
    Data tooFew = sample(s, uniform(0.5, 0.9, 10));

    // Data, weights and fixed indices are held by pointer, so the objects above have to outlive
    // the array; the knot vector is held by value.
    struct Case {
        const char* name;
        const Data* data;
        const QEL_KnotVector kv;
        int seam;
        const QEL_ListOfDouble* weights;
        const QEL_ListOfSizeType* fixed;
    } cases[] = {
        {"one point", &one, kv, -1, nullptr, &noIndices},
        {"params size", &shortParams, kv, -1, nullptr, &noIndices},
        {"weights size", &good, kv, -1, &wrongWeights, &noIndices},
        {"seam too high", &good, kv, 1, nullptr, &noIndices},
        {"fixed index past the data", &good, kv, -1, nullptr, &badIndex},
        {"NaN point", &nanPoint, kv, -1, nullptr, &noIndices},
        {"NaN parameter", &nanParam, kv, -1, nullptr, &noIndices},
        {"unset parameter", &unsetParam, kv, -1, nullptr, &noIndices},
        {"too few data", &tooFew, kv, -1, nullptr, &noIndices},
        {"empty knot vector", &good, QEL_KnotVector(), -1, nullptr, &noIndices},
    };
    for (const Case& c : cases) {
        ListOfQEL_3dPoint out;
        out.Append(QEL_3dPoint(9, 9, 9));
        EXPECT_FALSE(fit(*c.data, c.kv, out, Weight(), c.seam, c.weights, *c.fixed)) << c.name;
        ASSERT_EQ(out.size(), 1u) << c.name;
        EXPECT_EQ(out[0], QEL_3dPoint(9, 9, 9)) << c.name;
    }

    // Derivative lists and their parameters must agree, also for degree 1 that ignores them.
    ListOfQEL_3dPoint out;
    ListOfQEL_3dVector oneVector;
    oneVector.Append(QEL_3dVector(1, 0, 0));
    EXPECT_FALSE(evalDeBoorPolygon(good.points, good.params, noIndices, oneVector, noParams, noVectors,
                                   noParams, kv, -1, nullptr, out, Weight()));
    const QEL_KnotVector linear(1, 5, QEL_Interval(0.5, 4.0), true);
    EXPECT_FALSE(evalDeBoorPolygon(good.points, good.params, noIndices, noVectors, noParams, oneVector,
                                   noParams, linear, -1, nullptr, out, Weight()));
    EXPECT_TRUE(evalDeBoorPolygon(good.points, good.params, noIndices, noVectors, noParams, oneVector,
                                  listOf({1.0}), linear, -1, nullptr, out, Weight()));
    EXPECT_EQ(out.size(), 5u);
}

TEST(ApproxPolygonFit, TwoPointsOnTwoControlPointsAreCopied)
{
    Data data;
    data.points.Append(QEL_3dPoint(1, 2, 3));
    data.points.Append(QEL_3dPoint(4, 5, 6));
    data.params = listOf({7.0});  // not looked at
    ListOfQEL_3dPoint out;
    // One parameter for two points and seam continuity 5 would be refused by an ordinary fit. Two
    // points on two control points are copied across instead, so this shortcut has to be taken
    // ahead of those checks.
    ASSERT_TRUE(fit(data, QEL_KnotVector(1, QEL_Interval(0, 1)), out, Weight(), 5));
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[1], QEL_3dPoint(4, 5, 6));

    // Copied data must be finite like any fitted polygon.
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        Data broken(data);
        broken.points[1].z = bad;
        ListOfQEL_3dPoint kept;
        kept.Append(QEL_3dPoint(9, 9, 9));
        // The shortcut goes without a solve but not without the check for finite values, and a
        // refused copy must leave kept alone.
        EXPECT_FALSE(fit(broken, QEL_KnotVector(1, QEL_Interval(0, 1)), kept, Weight(), 5));
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(kept[0], QEL_3dPoint(9, 9, 9));
    }
}

TEST(ApproxPolygonFit, ScalarPlaneAndVectorOverloadsAgreeWithTheSpatialFit)
{
    const QEL_KnotVector kv = cubicKnots();
    const Spline s(kv, cubicPoints());
    const Data data = sample(s, uniform(0.5, 4.0, 50));
    // Nonzero smoothing brings the smoothing rows into the comparison of the overloads as well.
    const Weight w(0.01, 0.02, 0);
    ListOfQEL_3dPoint spatial;
    ASSERT_TRUE(fit(data, kv, spatial, w));

    QEL_ListOfDouble xs, cx;
    ListOfQEL_2dPoint plane, cp;
    ListOfQEL_3dVector vectors, cv;
    for (size_t i = 0; i < data.points.size(); ++i) {
        // x goes through the scalar overload, y and z through the planar one, so cx and cp
        // together must rebuild the spatial polygon.
        xs.Append(data.points[i][0]);
        plane.Append(QEL_2dPoint(data.points[i][1], data.points[i][2]));
        vectors.Append(QEL_3dVector(data.points[i][0], data.points[i][1], data.points[i][2]));
    }
    const QEL_ListOfDouble none;
    const ListOfQEL_2dVector none2;
    ASSERT_TRUE(evalDeBoorPolygon(xs, data.params, noIndices, none, none, none, none, kv, -1, nullptr, cx, w));
    ASSERT_TRUE(evalDeBoorPolygon(plane, data.params, noIndices, none2, none, none2, none, kv, -1, nullptr, cp, w));
    ASSERT_TRUE(evalDeBoorPolygon(vectors, data.params, noIndices, noVectors, none, noVectors, none, kv, -1,
                                  nullptr, cv, w));
    for (size_t j = 0; j < spatial.size(); ++j) {
        EXPECT_NEAR(cx[j], spatial[j][0], 1e-12);
        EXPECT_NEAR(cp[j][0], spatial[j][1], 1e-12);
        EXPECT_NEAR(cp[j][1], spatial[j][2], 1e-12);
        EXPECT_NEAR(cv[j][2], spatial[j][2], 1e-12);
    }
}

TEST(ApproxPolygonFit, CoincidentGrevilleAbscissaeSkipTheirBendingRow)
{
    // A double inner knot of a degree-1 knot vector repeats a Greville abscissa.
    const QEL_KnotVector kv(1, listOf({0.0, 0.5, 0.5, 1.0}));
    ASSERT_EQ(kv.getControlPointCount(), 4u);
    Data data;
    data.params = uniform(0.0, 1.0, 11);
    for (size_t i = 0; i < data.params.size(); ++i)
        data.points.Append(QEL_3dPoint(data.params[i], data.params[i] * data.params[i], 0));
    ListOfQEL_3dPoint out;
    // For degree 1 the Greville abscissae are the knots themselves, 0, 0.5, 0.5 and 1, so the
    // middle two are zero apart. A bending row that divided by this distance would bring
    // infinities or NaN into the solve.
    ASSERT_TRUE(fit(data, kv, out, Weight(1.0, 0, 0)));
    for (size_t j = 0; j < out.size(); ++j)
        EXPECT_TRUE(std::isfinite(out[j][0]) && std::isfinite(out[j][1]));
}

}  // namespace

namespace {

TEST(ApproxPolygonFit, EllipseRowsActOnClosedFitsOnly)
{
    const QEL_KnotVector open(3, 12, QEL_Interval(0, 1), true);
    Data data;
    data.params = uniform(0.0, 1.0, 60);
    for (size_t i = 0; i < data.params.size(); ++i) {
        const double phi = 2.0 * M_PI * data.params[i];
        data.points.Append(QEL_3dPoint(2 * std::cos(phi) + 0.1 * std::cos(5 * phi), std::sin(phi), 0.05 * std::sin(4 * phi)));
    }
    ListOfQEL_3dPoint plain, ellipse;
    ASSERT_TRUE(fit(data, open, plain));
    // Only w3 is set. On an open fit it must have no effect at all, hence the exact comparison.
    ASSERT_TRUE(fit(data, open, ellipse, Weight(0, 0, 5.0)));
    for (size_t j = 0; j < plain.size(); ++j)
        EXPECT_EQ(plain[j], ellipse[j]) << j;

    // Strong ellipse rows make the free control points an affine image of a regular polygon:
    // P(j+1) + P(j-1) - 2 cos(2 pi / f) P(j) is the same for every j.
    QEL_KnotVector closed(3, 12, QEL_Interval(0, 1), false);
    ASSERT_TRUE(closed.cycleKnotVector(2));
    // The sample at parameter 1 repeats the one at 0, so it is dropped for the closed fit and 59
    // samples remain.
    data.params.RemoveEnd();
    data.points.RemoveEnd();
    ASSERT_TRUE(fit(data, closed, ellipse, Weight(0, 0, 1e4), 2));
    const size_t f = ellipse.size() - 3;
    // For P(j) = C + A cos(2 pi j / f) + B sin(2 pi j / f), the sum P(j+1) + P(j-1) is 2 C + c
    // (P(j) - C), so subtracting c P(j) leaves (2 - c) C whatever j is. With f = 4, c is 0 and
    // opposite corners add up to 2 C.
    const double c = 2.0 * std::cos(2.0 * M_PI / static_cast<double>(f));
    auto combination = [&](size_t j) {
        // Adding f before taking 1 away keeps the unsigned index from wrapping at j = 0.
        const QEL_3dPoint& a = ellipse[(j + f - 1) % f];
        const QEL_3dPoint& b = ellipse[j % f];
        const QEL_3dPoint& e = ellipse[(j + 1) % f];
        return QEL_3dVector(a[0] + e[0] - c * b[0], a[1] + e[1] - c * b[1], a[2] + e[2] - c * b[2]);
    };
    // The ellipse rows are weighted heavily but not enforced, so the data still pull a little and
    // the tolerance is looser than for an exact recovery.
    for (size_t j = 1; j < f; ++j)
        EXPECT_LT((combination(j) - combination(0)).Length(), 1e-3) << j;
}

}  // namespace

namespace {

TEST(ApproxPolygonFit, LargeInterpolationPassesThroughItsData)
{
    const size_t n = 2000;
    const QEL_KnotVector kv(3, n, QEL_Interval(0, 1), true);
    Data data;
    // One datum per Greville abscissa gives as many equations as unknowns, so the curve has to
    // pass through the points up to rounding.
    ASSERT_TRUE(kv.getGrevilleAbscissae(data.params));
    for (size_t i = 0; i < n; ++i) {
        const double t = data.params[i];
        data.points.Append(QEL_3dPoint(std::cos(9 * t), std::sin(7 * t), t * t));
    }
    ListOfQEL_3dPoint out;
    ASSERT_TRUE(fit(data, kv, out));
    const Spline s(kv, std::vector<QEL_3dPoint>(out.Vector().begin(), out.Vector().end()));
    // Steps of 97 check 21 of the 2000 points, from index 0 to 1940.
    for (size_t i = 0; i < n; i += 97)
        EXPECT_LT(Dist(s.point(data.params[i]), data.points[i]), 1e-10) << i;
}

}  // namespace

// Fixed data points whose supports overlap are all met, also across a closed seam and on a
// rational fit (matched in its own rational basis): matching them one after the other would move
// the earlier ones again.
TEST(PolygonFit, OverlappingFixedPointsAreAllMatched)
{
    struct Case {
        QEL_KnotVector knots;
        int seam;
        std::vector<double> weights;  // empty: polynomial
    };
    // An open polynomial fit, a closed one and an open rational one. In the open cases five fixed
    // points act on six control points, and a point on a cubic depends on up to four neighbouring
    // ones, so the conditions are coupled and have to be solved together.
    const Case cases[] = {{QEL_KnotVector(3, 6, QEL_Interval(0, 1), true), -1, {}},
                          {QEL_KnotVector(3, 9, QEL_Interval(0, 1), false), 2, {}},
                          {QEL_KnotVector(3, 6, QEL_Interval(0, 1), true), -1, {1.0, 2.0, 0.5, 3.0, 1.0, 1.0}}};
    for (Case const& c : cases) {
        QEL_KnotVector knots(c.knots);
        if (c.seam >= 0) {
            ASSERT_TRUE(knots.cycleKnotVector(c.seam));
            // The parameters below are made for a domain of 0 to 1, so the domain is set again
            // after the knots are cycled.
            ASSERT_TRUE(knots.setDomain(QEL_Interval(0, 1)));
        }
        ListOfQEL_3dPoint points;
        QEL_ListOfDouble params;
        for (int i = 0; i < 40; ++i) {
            // The closed fit stops at 39/40, as parameter 1 would repeat the seam; an open one
            // divides by 39 to reach 1 exactly.
            const double t = (c.seam >= 0 ? i / 40.0 : i / 39.0);
            params.Append(t);
            // The term 0.3 t^2 keeps y from closing, so the data on the two sides of the seam
            // disagree by nearly 0.3. The fixed points have to be met all the same.
            points.Append(QEL_3dPoint(std::cos(6.283185307179586 * t), std::sin(6.283185307179586 * t) + 0.3 * t * t,
                                      0.5 * std::sin(12.566370614359172 * t)));
        }
        QEL_ListOfSizeType fixed;
        for (size_t i : {5u, 7u, 9u, 30u, 31u})
            fixed.Append(i);
        ListOfQEL_3dPoint control;
        const ListOfQEL_3dVector none;
        const QEL_ListOfDouble noParams;
        QEL_ListOfDouble weights;
        weights.Vector() = c.weights;
        const QEL_ListOfDouble* w = c.weights.empty() ? nullptr : &weights;
        ASSERT_TRUE(QEL_ApproxUtils::evalDeBoorPolygon(points, params, fixed, none, noParams, none, noParams, knots,
                                                       c.seam, w, control, QEL_ApproxUtils::Weight()));
        const QEL_NurbsCurve3d curve(knots, &control, w);
        for (size_t q = 0; q < fixed.size(); ++q) {
            const size_t i = fixed[q];
            EXPECT_LT((curve.getPointAt(params[i]) - points[i]).Length(), 1e-12)
                << c.seam << " " << c.weights.size() << " " << i;
        }
    }
}

// The fit is linear in its data at any magnitude: data scaled by two (exact) give exactly the
// doubled polygon also where the matching of fixed points meets values near the end of the double
// range. Two fixed points 1e-5 apart on a smooth curve of size 1e304 (the matching multipliers
// grow past 1e308) are still both met, and so is a rational fit whose weights span 1e307.
TEST(PolygonFit, DoubledDataGiveTheDoubledPolygonAtEveryMagnitude)
{
    const QEL_KnotVector cubic(3, 6, QEL_Interval(0, 1), true);
    // Doubling a double is exact unless it overflows. The coordinates stay below about 1.2 times
    // scale, so even at 1e304 the doubled data are far from the limit near 1.8e308.
    for (double scale : {1.0, 1e-300, 1e304}) {
        SCOPED_TRACE(scale);
        std::vector<double> ts;
        for (int i = 0; i < 20; ++i)
            ts.push_back(i / 19.0);
        ts.push_back(0.3);
        ts.push_back(0.3 + 1e-5);
        // Six samples, 0/19 to 5/19, lie below 0.3, so after sorting the two close points get
        // indices 6 and 7. The indices are collected after the sort because fixed refers to the
        // final order.
        std::sort(ts.begin(), ts.end());
        ListOfQEL_3dPoint points, doubledPoints;
        QEL_ListOfDouble params;
        QEL_ListOfSizeType fixed;
        for (size_t i = 0; i < ts.size(); ++i) {
            const double t = ts[i];
            params.Append(t);
            // Exact comparison works because ts holds the very values these expressions produce,
            // and no multiple of 1/19 equals 0.3.
            if (t == 0.3 || t == 0.3 + 1e-5)
                fixed.Append(i);
            const QEL_3dPoint p(scale * std::cos(6.283185307179586 * t),
                                scale * (std::sin(6.283185307179586 * t) + 0.3 * t * t),
                                scale * 0.5 * std::sin(12.566370614359172 * t));
            points.Append(p);
            doubledPoints.Append(2.0 * p);
        }
        ListOfQEL_3dPoint control, doubled;
        ASSERT_TRUE(QEL_ApproxUtils::evalDeBoorPolygon(points, params, fixed, noVectors, noParams, noVectors, noParams,
                                                       cubic, -1, nullptr, control, Weight()));
        ASSERT_TRUE(QEL_ApproxUtils::evalDeBoorPolygon(doubledPoints, params, fixed, noVectors, noParams, noVectors,
                                                       noParams, cubic, -1, nullptr, doubled, Weight()));
        ASSERT_EQ(doubled.size(), control.size());
        for (size_t j = 0; j < control.size(); ++j)
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(doubled[j][c], 2.0 * control[j][c]) << "control point " << j << " coordinate " << c;
        const Spline s(cubic, std::vector<QEL_3dPoint>(control.Vector().begin(), control.Vector().end()));
        for (size_t q = 0; q < fixed.size(); ++q) {
            // The curve is evaluated by the independent Spline, and the tolerance is relative to
            // scale, since an absolute one would mean nothing at 1e-300 or 1e304.
            const QEL_3dPoint on = s.point(params[fixed[q]]), target = points[fixed[q]];
            for (int c = 0; c < 3; ++c)
                EXPECT_LT(std::fabs(on[c] - target[c]), 1e-9 * scale) << "fixed point " << fixed[q];
        }
    }

    // Four values interpolated on a cubic whose first control weight is -1.23e308, three of them
    // fixed: the interpolant's control values reach 1e306.
    const QEL_KnotVector kv(3, listOf({-7.625, -2.5, 0, 1.25, 2.375, 3.75}));
    // Doubling the first weight would overflow, so the second fit doubles the values and keeps the
    // weights.
    const QEL_ListOfDouble weights = listOf({-1.2343210123432101e+308, 11.75, 11.75, 15.25});
    const QEL_ListOfDouble t = listOf({0.15625, 0.2734375, 0.78125, 1.171875});
    const QEL_ListOfDouble values = listOf({11.75, 11.75, 15.25, 15.25});
    QEL_ListOfDouble doubledValues;
    for (size_t i = 0; i < values.size(); ++i)
        doubledValues.Append(2.0 * values[i]);
    QEL_ListOfSizeType fixed;
    // The indices are not in ascending order, and the fit has to accept that.
    for (size_t i : {1u, 0u, 3u})
        fixed.Append(i);
    QEL_ListOfDouble control, doubled;
    ASSERT_TRUE(evalDeBoorPolygon(values, t, fixed, noParams, noParams, noParams, noParams, kv, -1, &weights, control,
                                  Weight()));
    ASSERT_TRUE(evalDeBoorPolygon(doubledValues, t, fixed, noParams, noParams, noParams, noParams, kv, -1, &weights,
                                  doubled, Weight()));
    ASSERT_EQ(doubled.size(), control.size());
    for (size_t j = 0; j < control.size(); ++j)
        EXPECT_EQ(doubled[j], 2.0 * control[j]) << "control value " << j;
}
