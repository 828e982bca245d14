/*
 * Checks three static queries of the approximation operator on lists: whether knot vectors agree
 * once their domains and degrees are brought together, whether curves run through their parameters
 * alike, and the lowest seam continuity. Each test builds its lists from small hand-made knot
 * vectors and curves and passes them straight to the calls, so the tests share no state. Empty
 * lists, single entries and empty pointers are tested next to the ordinary cases because their
 * answers differ from query to query.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ApproxTestCurves.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/operators/Curve3dApproxOperator.h"
#include "qel/surfacecurves/Strip.h"
#include "support/PointLists.h"

using approx_test::knots;
using approx_test::nurbs;

namespace {

ListOfQEL_Curve3d_ptr curvesOf(std::vector<QEL_Curve3d_ptr> const& v)
{
    return qel_test::listOf<ListOfQEL_Curve3d_ptr>(v);
}

// The segment from the origin to (len, 0, 0) as a Bezier curve on [a, b] of the given control
// abscissae: evenly spaced ones give constant speed.
QEL_Curve3d_ptr segment(std::vector<double> const& xs, double a = 0.0, double b = 1.0)
{
    // On [0, 1], {0, 0.1, 1} gives x = 2 * 0.1 t (1 - t) + t^2 = 0.2 t + 0.8 t^2.
    std::vector<QEL_3dPoint> pts;
    for (double x : xs)
        pts.push_back(QEL_3dPoint(x, 0, 0));
    // One span needs one control point more than the degree. The list must hold at least two
    // abscissae: an empty one would wrap the unsigned subtraction around.
    const size_t p = xs.size() - 1;
    // End knots are repeated p times, not p + 1: {0, 2, 4} on [3, 7] has p = 2 and the knots 3, 3,
    // 7, 7 for its three points.
    return QEL_Curve3d_ptr(nurbs(knots(p, {a, b}, {p, p}), pts));
}

} // namespace

TEST(Curve3dApproxKnotComparison, EqualKnotVectorsAfterNormalising)
{
    // Inner knots are compared by relative position: 13 on [10, 20] lies at (13 - 10) / 10 = 0.3
    // and matches, 14 lies at 0.4 and does not. An empty knot vector fails against a valid one but
    // passes alone, as there is nothing to compare it with.
    struct Case {
        const char* what;
        std::vector<QEL_KnotVector> in;
        bool equal;
    } cases[] = {
        {"degree-2 Bezier and its degree-3 raise on another domain",
         {knots(2, {0, 1}, {2, 2}), knots(3, {2, 5}, {3, 3})},
         true},
        {"shifted and scaled", {knots(3, {0, 0.3, 1}, {3, 1, 3}), knots(3, {10, 13, 20}, {3, 1, 3})}, true},
        {"different inner knot", {knots(3, {0, 0.3, 1}, {3, 1, 3}), knots(3, {10, 14, 20}, {3, 1, 3})}, false},
        {"raise of the reference kept for the third",
         {knots(2, {0, 1}, {2, 2}), knots(3, {0, 1}, {3, 3}), knots(3, {4, 8}, {3, 3})},
         true},
        {"different multiplicity", {knots(3, {0, 0.5, 1}, {3, 1, 3}), knots(3, {0, 0.5, 1}, {3, 2, 3})}, false},
        {"an empty knot vector", {knots(3, {0, 1}, {3, 3}), QEL_KnotVector()}, false},
        {"a single one", {QEL_KnotVector()}, true},
        {"none", {}, true},
    };
    for (Case const& c : cases)
        EXPECT_EQ(QEL_Curve3dApproxOperator::equalKnotVectors(qel_test::listOf<ListOfQEL_KnotVector>(c.in), 1e-9), c.equal) << c.what;
}

// Arc length spread alike on two segments of different lengths and domains; unlike on one whose
// speed varies (x = 0.2 t + 0.8 t^2 has relative length 0.3 at t = 0.5, against 0.5).
TEST(Curve3dApproxKnotComparison, SameParameterFlow)
{
    const QEL_Curve3d_ptr even = segment({0.0, 1.0});
    // Here x = t - 3, so the middle t = 5 has length 2 of 4, the same half that the unit segment
    // has at 0.5.
    const QEL_Curve3d_ptr evenLonger = segment({0.0, 2.0, 4.0}, 3.0, 7.0);
    const QEL_Curve3d_ptr uneven = segment({0.0, 0.1, 1.0});
    using QEL_ApproxUtils::RelativeArcLength;
    EXPECT_TRUE(QEL_Curve3dApproxOperator::sameParameterFlow(curvesOf({even, evenLonger}), RelativeArcLength, 0.0,
                                                             1e-6));
    // The relative lengths differ by t - (0.2 t + 0.8 t^2) = 0.8 t (1 - t), at most 0.2 in the
    // middle.
    EXPECT_FALSE(QEL_Curve3dApproxOperator::sameParameterFlow(curvesOf({even, uneven}), RelativeArcLength, 0.0,
                                                              0.1));
    // A tolerance of many reference intervals accepts the difference.
    EXPECT_TRUE(QEL_Curve3dApproxOperator::sameParameterFlow(curvesOf({even, uneven}), RelativeArcLength, 0.0,
                                                             10.0));
    // Parameter growth: both run their domains evenly.
    EXPECT_TRUE(QEL_Curve3dApproxOperator::sameParameterFlow(curvesOf({even, uneven}),
                                                             QEL_ApproxUtils::KeepParameters, 0.0, 1e-9));
    // A straight line has no flexure: the relative value 0 / 0 disagrees.
    EXPECT_FALSE(QEL_Curve3dApproxOperator::sameParameterFlow(curvesOf({even, even}),
                                                              QEL_ApproxUtils::RelativeFlexure, 0.0, 1e-6));
    // Fewer than two curves agree even at zero tolerance, whereas an empty pointer beside a curve
    // fails even at 1.0.
    EXPECT_TRUE(QEL_Curve3dApproxOperator::sameParameterFlow(curvesOf({}), RelativeArcLength, 0.0, 0.0));
    EXPECT_TRUE(QEL_Curve3dApproxOperator::sameParameterFlow(curvesOf({uneven}), RelativeArcLength, 0.0, 0.0));
    EXPECT_FALSE(QEL_Curve3dApproxOperator::sameParameterFlow(curvesOf({even, QEL_Curve3d_ptr()}),
                                                              RelativeArcLength, 0.0, 1.0));
    ListOfQEL_Strip_ptr strips;
    EXPECT_TRUE(QEL_Curve3dApproxOperator::sameParameterFlow(strips, RelativeArcLength, 0.0, 0.0));
}

// The value for a list is its minimum: -1 stands for an open curve, an empty pointer or an empty
// list, 0 for a curve that closes with a kink.
TEST(Curve3dApproxKnotComparison, MinSeamContinuity)
{
    // A closed triangle of degree 1 meets itself with a kink.
    const QEL_Curve3d_ptr triangle(nurbs(knots(1, {0, 1, 2, 3}, {1, 1, 1, 1}),
                                         {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}}));
    const QEL_Curve3d_ptr open = segment({0.0, 1.0});
    EXPECT_EQ(QEL_Curve3dApproxOperator::getMinSeamContinuity(curvesOf({})), -1);
    EXPECT_EQ(QEL_Curve3dApproxOperator::getMinSeamContinuity(curvesOf({QEL_Curve3d_ptr()})), -1);
    EXPECT_EQ(QEL_Curve3dApproxOperator::getMinSeamContinuity(curvesOf({triangle})), 0);
    // One open curve or empty pointer pulls the closed triangle's 0 down to -1.
    EXPECT_EQ(QEL_Curve3dApproxOperator::getMinSeamContinuity(curvesOf({triangle, open})), -1);
    EXPECT_EQ(QEL_Curve3dApproxOperator::getMinSeamContinuity(curvesOf({triangle, QEL_Curve3d_ptr()})), -1);
    ListOfQEL_NurbsCurve3d_ptr nurbsList;
    EXPECT_EQ(QEL_Curve3dApproxOperator::getMinSeamContinuity(nurbsList), -1);
    // The cast back to the NURBS pointer type must succeed for the 0 below, since an empty pointer
    // would give -1.
    nurbsList.Append(QEL_NurbsCurve3d_ptr(triangle));
    EXPECT_EQ(QEL_Curve3dApproxOperator::getMinSeamContinuity(nurbsList), 0);
    ListOfQEL_Strip_ptr strips;
    strips.Append(QEL_Strip_ptr());
    EXPECT_EQ(QEL_Curve3dApproxOperator::getMinSeamContinuity(strips), -1);
}
