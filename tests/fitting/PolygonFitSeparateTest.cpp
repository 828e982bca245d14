/*
 * Checks the fit that splits a B-spline at inner knots of full multiplicity and fits its pieces
 * separately. Known curves from fit_test::Spline are sampled into a Data record, fitSeparate hands
 * it to evalDeBoorPolygonSeparate, and the polygon is compared with the truth, with
 * evalDeBoorPolygon or with pieces fitted one by one. Seam -1 asks for an open fit, seam 2 for a
 * closed one. Comparisons are exact where both sides should run the same arithmetic and use a
 * tolerance where a solve has to recover the true polygon.
 */
#include "FitLists.h"
#include "SplineTruth.h"

#include "qel/fitting/ApproxUtils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using QEL_ApproxUtils::Weight;
using QEL_ApproxUtils::evalDeBoorPolygon;
using QEL_ApproxUtils::evalDeBoorPolygonSeparate;
using fit_test::Spline;
using fit_test::listOf;

namespace {

// A cubic, clamped on [0, 1], only C0 at 0.5 (a triple knot): nine control points, the fifth
// shared by both pieces and a corner of the curve.
QEL_KnotVector cornerKnots() { return QEL_KnotVector(3, listOf({0.0, 0.3, 0.5, 0.5, 0.5, 0.8, 1.0}), false); }

// The triple knot splits the polygon into indices 0 to 4 and 4 to 8, so (3, 1, 1) at index 4 ends
// one piece and starts the next.
std::vector<QEL_3dPoint> cornerPoints()
{
    return {QEL_3dPoint(0, 0, 0),  QEL_3dPoint(1, 2, 0.5), QEL_3dPoint(2, 3, -0.5), QEL_3dPoint(3, 3, 0),
            QEL_3dPoint(3, 1, 1),  QEL_3dPoint(4, -1, 2),  QEL_3dPoint(6, 0, 1),   QEL_3dPoint(7, 1, 0),
            QEL_3dPoint(8, 0, -1)};
}

// The same kind of curve, periodic: nine control points of which the last three repeat the first.
QEL_KnotVector periodicCornerKnots() { return QEL_KnotVector(3, listOf({0.0, 0.25, 0.5, 0.5, 0.5, 0.75, 1.0}), true); }

std::vector<QEL_3dPoint> periodicPoints()
{
    std::vector<QEL_3dPoint> p = {QEL_3dPoint(2, 0, 0),  QEL_3dPoint(1, 1.5, 0.5), QEL_3dPoint(-1, 2, 0),
                                  QEL_3dPoint(-2, 0, 1), QEL_3dPoint(-1, -2, 0),   QEL_3dPoint(1, -1.5, -0.5)};
    // Six points are free. A cubic that closes with continuity 2 repeats its first three points,
    // so indices 6, 7 and 8 must equal 0, 1 and 2.
    p.push_back(p[0]);
    p.push_back(p[1]);
    p.push_back(p[2]);
    return p;
}

// params runs parallel to points, p1 to d1 and p2 to d2, and fixed holds indices into points. A
// params or p1 list of the wrong length makes the fit return false.
struct Data {
    ListOfQEL_3dPoint points;
    QEL_ListOfDouble params;
    ListOfQEL_3dVector d1, d2;
    QEL_ListOfDouble p1, p2;
    QEL_ListOfSizeType fixed;
};

Data sample(const Spline& s, const QEL_ListOfDouble& params)
{
    Data data;
    data.params = params;
    for (size_t i = 0; i < params.size(); ++i)
        data.points.Append(s.point(params[i]));
    return data;
}

// Null weights ask for a polynomial fit; otherwise one weight per control point is needed. What
// happens to out on failure depends on the cause: inconsistent arguments leave it alone, too
// little data does not, as the last two tests show.
bool fitSeparate(const Data& d, const QEL_KnotVector& knots, int seam, const QEL_ListOfDouble* weights,
                 ListOfQEL_3dPoint& out, const Weight& weight = Weight())
{
    return evalDeBoorPolygonSeparate(d.points, d.params, d.fixed, d.d1, d.p1, d.d2, d.p2, knots, seam, weights, out,
                                     weight);
}

void expectPoints(const ListOfQEL_3dPoint& actual, const std::vector<QEL_3dPoint>& expected, double tol)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        for (size_t c = 0; c < 3; ++c)
            EXPECT_NEAR(actual[i][c], expected[i][c], tol) << "control point " << i;
}

}  // namespace

TEST(PolygonFitSeparate, WithoutBreaksItIsThePolygonFit)
{
    struct Case {
        QEL_KnotVector knots;
        int seam;
    };
    // None of these knot vectors has an inner knot repeated as often as its degree, so there is a
    // single piece and both functions must agree without a tolerance.
    const Case cases[] = {{QEL_KnotVector(3, listOf({0.0, 0.2, 0.5, 0.7, 1.0}), false), -1},
                          {QEL_KnotVector(3, listOf({0.0, 0.2, 0.5, 0.7, 1.0}), true), 2},
                          {QEL_KnotVector(2, listOf({0.0, 0.5, 1.0}), false), -1}};
    for (const Case& c : cases) {
        Data d;
        d.params = fit_test::uniformList(0.0, 1.0, 23);
        for (size_t i = 0; i < d.params.size(); ++i) {
            const double t = d.params[i];
            d.points.Append(QEL_3dPoint(std::cos(6.0 * t), std::sin(6.0 * t) + 0.01 * double(i % 3), t * t));
        }
        d.fixed.Append(5);
        d.p1.Append(0.4);
        d.d1.Append(QEL_3dVector(1, 2, 0));
        const Weight weight(0.01, 0.0, 0.0);
        ListOfQEL_3dPoint separate, plain;
        ASSERT_TRUE(fitSeparate(d, c.knots, c.seam, nullptr, separate, weight));
        ASSERT_TRUE(evalDeBoorPolygon(d.points, d.params, d.fixed, d.d1, d.p1, d.d2, d.p2, c.knots, c.seam, nullptr,
                                      plain, weight));
        EXPECT_EQ(separate, plain);
    }
}

TEST(PolygonFitSeparate, TripleInnerKnotRecoversTheCorner)
{
    const QEL_KnotVector knots = cornerKnots();
    ASSERT_EQ(knots.getControlPointCount(), 9u);
    const std::vector<QEL_3dPoint> truth = cornerPoints();
    const std::vector<double> weights = {1.0, 0.8, 1.5, 1.0, 2.0, 0.7, 1.2, 1.0, 1.1};
    for (bool rational : {false, true}) {
        const Spline curve(knots, truth, rational ? weights : std::vector<double>());
        const Data d = sample(curve, fit_test::uniformList(0.0, 1.0, 31));
        // Sample 15 of 0 to 30 is 15/30. It has to sit on the break itself, or result[4] could not
        // equal points[15] below.
        ASSERT_EQ(d.params[15], 0.5);
        QEL_ListOfDouble w;
        for (double x : weights)
            w.Append(x);
        ListOfQEL_3dPoint result;
        ASSERT_TRUE(fitSeparate(d, knots, -1, rational ? &w : nullptr, result));
        expectPoints(result, truth, 1e-9);
        // Both pieces end on the datum at the break, and the legs there are not parallel.
        EXPECT_EQ(result[4], d.points[15]);
        // In the true polygon left is (0, -2, 1) and right is (1, -2, 1), so the cross product is
        // (0, 1, 2) with squared length 5. A smooth joint would give nearly 0.
        const QEL_3dVector left = result[4] - result[3], right = result[5] - result[4];
        const QEL_3dVector cross(left[1] * right[2] - left[2] * right[1], left[2] * right[0] - left[0] * right[2],
                                 left[0] * right[1] - left[1] * right[0]);
        EXPECT_GT(cross[0] * cross[0] + cross[1] * cross[1] + cross[2] * cross[2], 1.0);
    }

    // The planar and the vector overloads fit the same numbers.
    const Data d = sample(Spline(knots, truth), fit_test::uniformList(0.0, 1.0, 31));
    ListOfQEL_3dPoint points;
    ListOfQEL_3dVector vectors, vectorResult;
    ListOfQEL_2dPoint planar, planarResult;
    ASSERT_TRUE(fitSeparate(d, knots, -1, nullptr, points));
    for (size_t i = 0; i < d.points.size(); ++i) {
        vectors.Append(d.points[i] - QEL_3dPoint::Origin);
        planar.Append(QEL_2dPoint(d.points[i][0], d.points[i][1]));
    }
    ASSERT_TRUE(evalDeBoorPolygonSeparate(vectors, d.params, d.fixed, ListOfQEL_3dVector(), d.p1,
                                          ListOfQEL_3dVector(), d.p2, knots, -1, nullptr, vectorResult, Weight()));
    ASSERT_TRUE(evalDeBoorPolygonSeparate(planar, d.params, d.fixed, ListOfQEL_2dVector(), d.p1,
                                          ListOfQEL_2dVector(), d.p2, knots, -1, nullptr, planarResult, Weight()));
    ASSERT_EQ(vectorResult.size(), 9u);
    ASSERT_EQ(planarResult.size(), 9u);
    for (size_t i = 0; i < 9; ++i)
        for (size_t c = 0; c < 3; ++c) {
            EXPECT_EQ(vectorResult[i][c], points[i][c]);
            if (c < 2) {
                EXPECT_NEAR(planarResult[i][c], points[i][c], 1e-9);
            }
        }
}

TEST(PolygonFitSeparate, DerivativesAndFixedPointsGoToTheirPieces)
{
    const QEL_KnotVector knots = cornerKnots();
    const Spline curve(knots, cornerPoints());
    // Too few points for the second piece alone; its derivative conditions complete it.
    Data d = sample(curve, listOf({0.0, 0.1, 0.2, 0.3, 0.4, 0.5, 0.7, 1.0}));
    // The second piece has points at 0.5, 0.7 and 1.0, three rows for five control points. These
    // three first derivatives and the second derivative at 0.9 raise that to seven; the first
    // piece already has six points.
    for (double t : {0.6, 0.8, 0.95}) {
        d.p1.Append(t);
        d.d1.Append(curve.derivative(t, 1));
    }
    d.p2.Append(0.9);
    d.d2.Append(curve.derivative(0.9, 2));
    ListOfQEL_3dPoint result;
    ASSERT_TRUE(fitSeparate(d, knots, -1, nullptr, result));
    expectPoints(result, cornerPoints(), 1e-9);

    // Noisy data: a listed point of either piece is met exactly.
    Data noisy = sample(curve, fit_test::uniformList(0.0, 1.0, 41));
    for (size_t i = 0; i < noisy.points.size(); ++i)
        noisy.points[i] += QEL_3dVector(0.02 * std::sin(double(7 * i)), 0.02 * std::cos(double(5 * i)), 0.0);
    // The indices count over the whole data set: 7 lies at 7/40 = 0.175 in the first piece and 29
    // at 0.725 in the second, so the split has to carry each index to the right piece.
    noisy.fixed.Append(7);
    noisy.fixed.Append(29);
    ASSERT_TRUE(fitSeparate(noisy, knots, -1, nullptr, result));
    const Spline fitted(knots, std::vector<QEL_3dPoint>(result.Vector().begin(), result.Vector().end()));
    for (size_t k : {7u, 29u}) {
        const QEL_3dPoint p = fitted.point(noisy.params[k]);
        for (size_t c = 0; c < 3; ++c)
            EXPECT_NEAR(p[c], noisy.points[k][c], 1e-10) << k;
    }
}

TEST(PolygonFitSeparate, ClosedFitWrapsTheDataAcrossTheSeam)
{
    const QEL_KnotVector knots = periodicCornerKnots();
    ASSERT_EQ(knots.getControlPointCount(), 9u);
    const Spline curve(knots, periodicPoints());
    QEL_ListOfDouble params;
    // The samples stop at 23/24, since parameter 1 is the same curve point as 0 and would count
    // twice. Sample 12 falls exactly on the break at 0.5.
    for (size_t i = 0; i < 24; ++i)
        params.Append(double(i) / 24.0);
    const Data d = sample(curve, params);
    ListOfQEL_3dPoint result;
    ASSERT_TRUE(fitSeparate(d, knots, 2, nullptr, result));

    // The same pieces fitted open by hand: the first also takes the data of the last half moved
    // by -1 into its knots below 0, the last the data of the first half moved by +1.
    ListOfQEL_KnotVector pieces;
    ASSERT_TRUE(knots.getLinkedKnotVectors(pieces));
    ASSERT_EQ(pieces.size(), 2u);
    // The outer knots of the two pieces limit how far data are carried across the seam. With
    // period 1 they come to 0.5 - 1 = -0.5 and 0.5 + 1 = 1.5.
    const double below = pieces[0].getKnotValue(0), above = pieces[1].getKnotValue(pieces[1].getKnotCount() - 1);
    ASSERT_LT(below, 0.0);
    ASSERT_GT(above, 1.0);
    Data first, last;
    // Shifted data go in before the unshifted ones to keep first in ascending parameter order;
    // last is built in ascending order too. The datum at 0.5 enters both pieces twice, as -0.5 and
    // 0.5 here and as 0.5 and 1.5 there.
    for (size_t i = 0; i < params.size(); ++i)
        if (params[i] - 1.0 >= below) {
            first.params.Append(params[i] - 1.0);
            first.points.Append(d.points[i]);
        }
    for (size_t i = 0; i < params.size(); ++i)
        if (params[i] <= 0.5) {
            first.params.Append(params[i]);
            first.points.Append(d.points[i]);
        }
    for (size_t i = 0; i < params.size(); ++i)
        if (params[i] >= 0.5) {
            last.params.Append(params[i]);
            last.points.Append(d.points[i]);
        }
    for (size_t i = 0; i < params.size(); ++i)
        if (params[i] + 1.0 <= above) {
            last.params.Append(params[i] + 1.0);
            last.points.Append(d.points[i]);
        }
    ListOfQEL_3dPoint a, b;
    ASSERT_TRUE(fitSeparate(first, pieces[0], -1, nullptr, a));
    ASSERT_TRUE(fitSeparate(last, pieces[1], -1, nullptr, b));
    ASSERT_EQ(a.size() + b.size(), 10u);
    ListOfQEL_3dPoint expected = a;
    // The pieces share the control point at the break, so five and five join to nine. The shared
    // one is taken from b, and the loop then skips b[0].
    expected.End() = b[0];
    for (size_t i = 1; i < b.size(); ++i)
        expected.Append(b[i]);
    EXPECT_EQ(result, expected);
}

TEST(PolygonFitSeparate, PiecesWithoutEnoughDataFail)
{
    const QEL_KnotVector knots = cornerKnots();
    // The samples end at 0.45, before the break, so the piece over [0.5, 1] has no data at all.
    const Data d = sample(Spline(knots, cornerPoints()), fit_test::uniformList(0.0, 0.45, 12));
    ListOfQEL_3dPoint result;
    EXPECT_FALSE(fitSeparate(d, knots, -1, nullptr, result));
    // This failure still leaves a polygon of full size in the output, so a caller must go by the
    // return value and not by the size.
    EXPECT_EQ(result.size(), 9u);
}

TEST(PolygonFitSeparate, InconsistentArgumentsLeaveTheOutputUntouched)
{
    const QEL_KnotVector knots = cornerKnots();
    const Data good = sample(Spline(knots, cornerPoints()), fit_test::uniformList(0.0, 1.0, 31));
    // Eight weights do not match the nine control points.
    const QEL_ListOfDouble shortWeights = listOf({1, 1, 1, 1, 1, 1, 1, 1});
    ListOfQEL_3dPoint result;
    // The marker point makes a cleared, resized or overwritten output show up in the final
    // comparison.
    result.Append(QEL_3dPoint(9, 9, 9));
    const ListOfQEL_3dPoint before = result;

    Data longParams = good;
    longParams.params.Append(0.99);
    Data shortParams = good;
    shortParams.params.RemoveEnd();
    Data derivative = good;
    derivative.p1.Append(0.5);
    EXPECT_FALSE(fitSeparate(longParams, knots, -1, nullptr, result));
    EXPECT_FALSE(fitSeparate(shortParams, knots, -1, nullptr, result));
    EXPECT_FALSE(fitSeparate(derivative, knots, -1, nullptr, result));
    EXPECT_FALSE(fitSeparate(good, knots, -1, &shortWeights, result));
    // Knots that decrease, with and without an inner knot of full multiplicity.
    EXPECT_FALSE(fitSeparate(good, QEL_KnotVector(3, listOf({0, 0, 0, 0.5, 0.5, 0.5, 0.4, 1, 1, 1})), -1, nullptr,
                             result));
    EXPECT_FALSE(fitSeparate(good, QEL_KnotVector(3, listOf({0, 0, 0, 0.6, 0.4, 1, 1, 1})), -1, nullptr, result));
    EXPECT_FALSE(fitSeparate(good, QEL_KnotVector(), -1, nullptr, result));
    EXPECT_EQ(result, before);
}
