#include "qel/utils/MeasureUtils.h"

#include "qel/curves/PolylineCurve2d.h"
#include "qel/curves/PolylineCurve3d.h"
#include "qel/foundation/ListOfNumbers.h"
#include "qel/math/Interval.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/utils/ConstructionUtils.h"
#include "support/TestCurves.h"
#include "support/TestStrips.h"
#include "utils/MeasureFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using MU = QEL_MeasureUtils;
using namespace measure_test;
const double PI = 3.14159265358979323846;
const double NaN = std::numeric_limits<double>::quiet_NaN();

void expectValues(QEL_ListOfDouble const& out, std::vector<double> const& expected, double tol)
{
    ASSERT_EQ(out.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(out[i], expected[i], tol) << "entry " << i;
}

// The parabola (t, t^2) on [0, 1].
QEL_NurbsCurve2d_ptr parabola() { return bezier<QEL_NurbsCurve2d>(qel_test::points2({{0, 0}, {0.5, 0}, {1, 1}})); }

// A 2D test curve r (cos t, sin t): speed r, curvature 1 / r at every parameter.
QEL_Curve2d_ptr testCircle(double r)
{
    auto* c = new QEL_TestCurve2d;
    c->setCircle(r, 1.0);
    return adopt<QEL_Curve2d_ptr>(c);
}

} // namespace

// The straight cubic has constant speed 10 and zero curvature, which the floor raises to 1e-4:
// flexure 0.01 and mixture 0.5 + 0.5 * 0.01 per unit of length. As a polygon (degree 1) it turns
// nowhere.
TEST(MeasureTotals, StraightSegmentAsCubicAndAsPolygon)
{
    struct Case {
        size_t degree;
        double arc, flexure, mixture;
    };
    for (Case c : {Case{3, 10.0, 0.1, 5.05}, Case{1, 10.0, 0.0, 5.0}}) {
        SCOPED_TRACE(c.degree);
        const QEL_Curve3d_ptr curve = straight(c.degree);
        EXPECT_EQ(MU::isPolygon(curve), c.degree == 1);
        EXPECT_NEAR(MU::getArcLength(curve, nullptr), c.arc, 1e-12);
        EXPECT_NEAR(MU::getFlexure(curve, nullptr), c.flexure, 1e-12);
        EXPECT_NEAR(MU::getMixture(0.5, curve, nullptr), c.mixture, 1e-12);
        // The weight is not clamped: weight 2 takes away more than the arc length.
        EXPECT_NEAR(MU::getMixture(2.0, curve, nullptr), 2.0 * c.flexure - c.arc, 1e-12);
        // A quarter of the domain.
        const QEL_Interval quarter(0.5, 0.75);
        EXPECT_NEAR(MU::getArcLength(curve, &quarter), 2.5, 1e-12);
        EXPECT_NEAR(MU::getFlexure(curve, &quarter), c.flexure / 4.0, 1e-12);
    }
}

// On a curve that is no polygon, weight 0 is the arc length and weight 1 the flexure, and the
// total is the last cumulative value over the sampling service's parameters.
TEST(MeasureTotals, MixtureEndsAndTotalsAgreeWithCumulativeValuesOverTheSamples)
{
    const QEL_Curve2d_ptr curve = parabola();
    // Arc length of (t, t^2) on [0, 1]: (2 sqrt 5 + asinh 2) / 4.
    const double exact = (2.0 * std::sqrt(5.0) + std::asinh(2.0)) / 4.0;
    EXPECT_NEAR(MU::getArcLength(curve, nullptr), exact, 1e-9);
    EXPECT_DOUBLE_EQ(MU::getMixture(0.0, curve, nullptr), MU::getArcLength(curve, nullptr));
    EXPECT_DOUBLE_EQ(MU::getMixture(1.0, curve, nullptr), MU::getFlexure(curve, nullptr));

    QEL_ListOfDouble t, out;
    QEL_ConstructionUtils::getDiscretePar(curve, t, nullptr, QEL_ConstructionUtils::MinSize, 0, 0);
    ASSERT_GE(t.size(), 30u);
    MU::evalArcLength(curve, t, out);
    EXPECT_DOUBLE_EQ(out.End(), MU::getArcLength(curve, nullptr));
    MU::evalFlexure(curve, t, out);
    EXPECT_DOUBLE_EQ(out.End(), MU::getFlexure(curve, nullptr));
    MU::evalMixture(0.3, curve, t, out);
    EXPECT_DOUBLE_EQ(out.End(), MU::getMixture(0.3, curve, nullptr));
}

TEST(MeasureTotals, RationalFullCircle)
{
    QEL_NurbsCurve2d_ptr circle;
    circle.Create(new QEL_NurbsCurve2d);
    ASSERT_TRUE(circle->createArc(QEL_2dPoint(1, -3), 2.0, 0.0, 2.0 * PI, false, 1e-9));
    ASSERT_TRUE(circle->isRational());
    ASSERT_TRUE(circle->isClosed(1e-12));
    EXPECT_NEAR(MU::getArcLength(circle, nullptr), 4.0 * PI, 1e-8);
    // Curvature 1/2 everywhere: sqrt(1/2) times the length.
    EXPECT_NEAR(MU::getFlexure(QEL_Curve2d_ptr(circle), nullptr), 2.0 * std::sqrt(2.0) * PI, 1e-8);
}

TEST(MeasureTotals, FailuresAndCollapsedRanges)
{
    const QEL_Curve3d_ptr cubic = straight(3);
    const QEL_Curve3d_ptr line = straight(1);
    const QEL_Interval collapsed(0.25, 0.25), unsetRange, nanRange(NaN, 1.0), infRange(0.0, HUGE_VAL);
    for (QEL_Curve3d_ptr const& c : {cubic, line}) {
        EXPECT_EQ(MU::getArcLength(c, &collapsed), 0.0);
        EXPECT_EQ(MU::getMixture(0.5, c, &collapsed), 0.0);
        for (QEL_Interval const* r : {&unsetRange, &nanRange, &infRange}) {
            EXPECT_EQ(MU::getArcLength(c, r), QEL_UNSET);
            EXPECT_EQ(MU::getFlexure(c, r), QEL_UNSET);
        }
    }
    EXPECT_EQ(MU::getArcLength(QEL_Curve2d_ptr(), nullptr), QEL_UNSET);
    EXPECT_EQ(MU::getArcLength(QEL_Curve3d_ptr(), nullptr), QEL_UNSET);
    EXPECT_EQ(MU::getArcLength(QEL_NurbsCurve3d_ptr(), nullptr), QEL_UNSET);
    EXPECT_EQ(MU::getFlexure(QEL_Curve2d_ptr(), nullptr), QEL_UNSET);
    EXPECT_EQ(MU::getMixture(0.5, QEL_Curve3d_ptr(), nullptr), QEL_UNSET);

    // A curve the sampling service refuses has no total.
    const QEL_NurbsCurve3d_ptr broken = adopt<QEL_NurbsCurve3d_ptr>(new QEL_NurbsCurve3d);
    EXPECT_FALSE(broken->isValid());
    EXPECT_EQ(MU::getArcLength(broken, nullptr), QEL_UNSET);
}

// Cumulative values against closed forms: the test circle has speed r and curvature 1 / r.
TEST(MeasureCumulative, CircleAtUnsortedParameters)
{
    const double r = 2.0;
    const QEL_Curve2d_ptr circle = testCircle(r);
    const QEL_ListOfDouble t = doubles({0.0, 0.3, 0.1, 1.0, -0.5});
    QEL_ListOfDouble out;
    MU::evalArcLength(circle, t, out);
    expectValues(out, {0.0, 0.3 * r, 0.1 * r, 1.0 * r, -0.5 * r}, 1e-14);
    MU::evalFlexure(circle, t, out);
    const double f = std::sqrt(1.0 / r) * r;
    expectValues(out, {0.0, 0.3 * f, 0.1 * f, 1.0 * f, -0.5 * f}, 1e-14);
    MU::evalMixture(0.25, circle, t, out);
    const double m = 0.25 * f + 0.75 * r;
    expectValues(out, {0.0, 0.3 * m, 0.1 * m, 1.0 * m, -0.5 * m}, 1e-14);
}

TEST(MeasureCumulative, DecreasingParametersGiveNegativeValues)
{
    const QEL_Curve3d_ptr cubic = straight(3);
    QEL_ListOfDouble out;
    MU::evalArcLength(cubic, doubles({1.0, 0.5, 0.0}), out);
    expectValues(out, {0.0, -5.0, -10.0}, 1e-12);
    MU::evalFlexure(cubic, doubles({1.0, 0.0}), out);
    expectValues(out, {0.0, -0.1}, 1e-14);
    const QEL_Curve2d_ptr polyline = corner();
    MU::evalArcLength(polyline, doubles({2.0, 1.0, 0.0}), out);
    expectValues(out, {0.0, 1.0, 2.0}, 1e-15);
    MU::evalArcLength(cubic, doubles({0.0, 1.0, 0.5}), out);
    EXPECT_NEAR(MU::getMinQuantityDelta(out), -5.0, 1e-12);
}

// At its vertices the corner polyline turns by pi/4 on each edge (the triangle's angles at its
// first and last point); between its ends alone the chord is measured.
TEST(MeasureCumulative, PolylineCornerAtVerticesAndAtEnds)
{
    const double s = std::sqrt(PI / 4.0);
    const QEL_ListOfDouble vertices = doubles({0, 1, 2});
    ListOfQEL_3dPoint points3;
    points3.Append(QEL_3dPoint(0, 0, 5));
    points3.Append(QEL_3dPoint(1, 0, 5));
    points3.Append(QEL_3dPoint(1, 1, 5));
    const auto spatial = adopt<QEL_PolylineCurve3d_ptr>(new QEL_PolylineCurve3d(points3, vertices));
    ListOfQEL_2dPoint points2;
    corner()->getVertices(points2);
    const auto nurbs = adopt<QEL_NurbsCurve2d_ptr>(new QEL_NurbsCurve2d(QEL_KnotVector(1, vertices), &points2, nullptr));

    QEL_ListOfDouble out;
    for (QEL_Curve2d_ptr const& c : {QEL_Curve2d_ptr(corner()), QEL_Curve2d_ptr(nurbs)}) {
        MU::evalArcLength(c, vertices, out);
        expectValues(out, {0, 1, 2}, 1e-15);
        MU::evalFlexure(c, vertices, out);
        expectValues(out, {0, 0.8862269254527580, 1.7724538509055160}, 1e-12);
        expectValues(out, {0, s, 2 * s}, 1e-12);
        MU::evalMixture(0.5, c, vertices, out);
        expectValues(out, {0, 0.9431134627263790, 1.8862269254527580}, 1e-12);
        EXPECT_NEAR(MU::getFlexure(c, nullptr), 2 * s, 1e-12);
        EXPECT_NEAR(MU::getMixture(0.5, c, nullptr), s + 1, 1e-12);
        MU::evalArcLength(c, doubles({0, 2}), out);
        expectValues(out, {0, std::sqrt(2.0)}, 1e-15);
    }
    MU::evalFlexure(QEL_Curve3d_ptr(spatial), vertices, out);
    expectValues(out, {0, s, 2 * s}, 1e-12);
    EXPECT_NEAR(MU::getArcLength(QEL_Curve3d_ptr(spatial), nullptr), 2.0, 1e-15);

    // Four times larger, the edges' flexure doubles, their mixture of weight 1 grows fourfold:
    // on polygons the two differ.
    ListOfQEL_2dPoint large;
    for (size_t i = 0; i < points2.size(); ++i)
        large.Append(points2[i] * 4.0);
    const QEL_Curve2d_ptr scaled = adopt<QEL_Curve2d_ptr>(new QEL_PolylineCurve2d(large, vertices));
    MU::evalFlexure(scaled, vertices, out);
    expectValues(out, {0, 2 * s, 4 * s}, 1e-12);
    MU::evalMixture(1.0, scaled, vertices, out);
    expectValues(out, {0, 4 * s, 8 * s}, 1e-12);
}

// A polygon of equal edges turning by the same angle at every vertex: the turning polygon gives
// its two end edges their share and every edge together the sum of the exterior angles' halves
// and thirds (checked against the turning polygon built point by point).
TEST(MeasureCumulative, TurningPolygonSharesEveryVertex)
{
    const size_t n = 7;
    ListOfQEL_2dPoint points;
    std::vector<double> params;
    for (size_t i = 0; i < n; ++i) {
        const double a = 0.4 * double(i);
        points.Append(QEL_2dPoint(std::cos(a) * 3.0, std::sin(a) * 3.0));
        params.push_back(double(i) * 0.5);
    }
    const auto c = adopt<QEL_Curve2d_ptr>(new QEL_PolylineCurve2d(points, doubles(params)));
    // The turning polygon written out in full.
    std::vector<QEL_2dPoint> q(n + 1);
    q[0] = points[0];
    q[n] = points[n - 1];
    for (size_t k = 1; k < n; ++k)
        q[k] = (points[k - 1] * double(k) + points[k] * double(n - k)) / double(n);
    std::vector<double> flexure(1, 0.0), mixture(1, 0.0);
    for (size_t k = 1; k < n; ++k) {
        const QEL_2dVector a = q[k] - q[k - 1], b = q[k + 1] - q[k];
        const double angle = std::acos((a * b) / (a.Length() * b.Length()));
        const double length = points[k].Dist(points[k - 1]);
        flexure.push_back(flexure.back() + std::sqrt(angle * length));
        mixture.push_back(mixture.back() + length * (0.7 * std::sqrt(angle) + 0.3));
    }
    QEL_ListOfDouble out;
    MU::evalFlexure(c, doubles(params), out);
    expectValues(out, flexure, 1e-12);
    MU::evalMixture(0.7, c, doubles(params), out);
    expectValues(out, mixture, 1e-12);
    EXPECT_NEAR(MU::getFlexure(c, nullptr), flexure.back(), 1e-12);
}

TEST(MeasureCumulative, ListSizesNullCurvesAndAliasing)
{
    const QEL_Curve3d_ptr cubic = straight(3);
    QEL_ListOfDouble out = doubles({7, 8});
    MU::evalArcLength(cubic, QEL_ListOfDouble(), out);
    EXPECT_EQ(out.size(), 0u);
    MU::evalFlexure(cubic, doubles({0.3}), out);
    expectValues(out, {0.0}, 0.0);
    MU::evalFlexure(straight(1), doubles({0.3}), out);
    expectValues(out, {0.0}, 0.0);

    const QEL_ListOfDouble kept = doubles({7, 8});
    out = kept;
    MU::evalArcLength(QEL_Curve3d_ptr(), doubles({0, 1}), out);
    MU::evalArcLength(QEL_Curve2d_ptr(), doubles({0, 1}), out);
    MU::evalArcLength(QEL_Strip_ptr(), doubles({0, 1}), out);
    MU::evalFlexure(QEL_Curve3d_ptr(), doubles({0, 1}), out);
    MU::evalMixture(0.5, QEL_Curve2d_ptr(), doubles({0, 1}), out);
    MU::evalParGrowth(QEL_PARAM_U, QEL_Curve3d_ptr(), doubles({0, 1}), out);
    MU::evalQuantity(MU::ArcLength, 0.0, QEL_Curve3d_ptr(), doubles({0, 1}), out);
    expectValues(out, {7, 8}, 0.0);

    // The parameters and the output may be one list.
    QEL_ListOfDouble both = doubles({0.0, 0.5, 1.0});
    MU::evalArcLength(cubic, both, both);
    expectValues(both, {0, 5, 10}, 1e-12);
    both = doubles({0, 1, 2});
    MU::evalArcLength(QEL_Curve2d_ptr(corner()), both, both);
    expectValues(both, {0, 1, 2}, 1e-15);
}

// From the first interval on which the curve cannot be evaluated, or that has an unusable end,
// no value can be known.
TEST(MeasureCumulative, FailedEvaluationsAndUnusableParameters)
{
    auto* raw = new QEL_TestCurve3d;
    raw->setPolynomial({{0, 0, 0}, {3, 4, 0}});
    raw->failFrom = 0.45;
    raw->failTo = 0.55;
    const QEL_Curve3d_ptr curve = adopt<QEL_Curve3d_ptr>(raw);
    QEL_ListOfDouble out;
    MU::evalArcLength(curve, doubles({0.0, 0.2, 0.4, 0.6, 0.8}), out);
    expectValues(out, {0.0, 1.0, 2.0, QEL_UNSET, QEL_UNSET}, 1e-14);
    MU::evalFlexure(curve, doubles({0.6, 0.8, 0.2}), out);
    expectValues(out, {0.0, 0.2 * 5 * 0.01, QEL_UNSET}, 1e-14);

    for (double bad : {NaN, QEL_UNSET, HUGE_VAL, -QEL_UNSET}) {
        MU::evalArcLength(straight(3), doubles({0.0, 0.5, bad, 1.0}), out);
        expectValues(out, {0.0, 5.0, QEL_UNSET, QEL_UNSET}, 1e-12);
        MU::evalArcLength(QEL_Curve2d_ptr(corner()), doubles({0.0, 1.0, bad, 2.0}), out);
        expectValues(out, {0.0, 1.0, QEL_UNSET, QEL_UNSET}, 1e-12);
        // The turning of the first edge would need the point that fails.
        MU::evalFlexure(QEL_Curve2d_ptr(corner()), doubles({0.0, 1.0, bad, 2.0}), out);
        expectValues(out, {0.0, QEL_UNSET, QEL_UNSET, QEL_UNSET}, 0.0);
    }
    // A sum that overflows.
    MU::evalArcLength(testCircle(2.0), doubles({0.0, 1.0, 1e308}), out);
    expectValues(out, {0.0, 2.0, QEL_UNSET}, 1e-15);
}

// Where the squared speed falls below 1e-12 the curve interface has no curvature: those points
// count with the floor, so (t^2, 0), whose middle node lands at t = 1e-7 over [-1, 1 + 2e-7],
// keeps the flexure of a straight curve, 0.01 times its length.
TEST(MeasureCumulative, SingularPointsCountWithTheCurvatureFloor)
{
    auto* raw = new QEL_TestCurve2d;
    raw->setPolynomial({{0, 0}, {0, 0}, {1, 0}});
    const QEL_Curve2d_ptr curve = adopt<QEL_Curve2d_ptr>(raw);
    ASSERT_EQ(curve->getCurvatureAt(1e-7, QEL_LIMIT_FROM_BELOW), QEL_UNSET);
    const QEL_ListOfDouble t = doubles({-1.0, 1.0 + 2e-7, 2.0});
    QEL_ListOfDouble arc, flexure, mixture;
    MU::evalArcLength(curve, t, arc);
    MU::evalFlexure(curve, t, flexure);
    MU::evalMixture(0.5, curve, t, mixture);
    ASSERT_EQ(flexure.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(flexure[i], 0.01 * arc[i], 1e-15);
        EXPECT_NEAR(mixture[i], 0.505 * arc[i], 1e-15);
    }
    // The rule on |2t| over [1 + 2e-7, 2] integrates a polynomial exactly.
    EXPECT_NEAR(arc[2] - arc[1], 4.0 - (1.0 + 2e-7) * (1.0 + 2e-7), 1e-14);
}

TEST(MeasureCumulative, QuantityDispatchAndParameterDistances)
{
    const QEL_Curve3d_ptr cubic = straight(3);
    const QEL_ListOfDouble t = doubles({0.25, 0.5, 0.0});
    QEL_ListOfDouble named, dispatched;
    MU::evalArcLength(cubic, t, named);
    MU::evalQuantity(MU::ArcLength, NaN, cubic, t, dispatched);
    EXPECT_EQ(named.Vector(), dispatched.Vector());
    MU::evalFlexure(cubic, t, named);
    MU::evalQuantity(MU::Flexure, NaN, cubic, t, dispatched);
    EXPECT_EQ(named.Vector(), dispatched.Vector());
    MU::evalMixture(0.8, QEL_Curve2d_ptr(corner()), doubles({0, 1, 2}), named);
    MU::evalQuantity(MU::Mixture, 0.8, QEL_Curve2d_ptr(corner()), doubles({0, 1, 2}), dispatched);
    EXPECT_EQ(named.Vector(), dispatched.Vector());

    // Parameter distances need no curve.
    MU::evalQuantity(MU::ParamDistance, 0.0, QEL_Curve2d_ptr(), t, dispatched);
    expectValues(dispatched, {0.0, 0.25, -0.25}, 0.0);
    MU::evalQuantity(MU::ParamDistance, 0.0, QEL_Strip_ptr(), t, dispatched);
    expectValues(dispatched, {0.0, 0.25, -0.25}, 0.0);
    MU::evalParamDist(doubles({1.0, NaN, 3.0, QEL_UNSET, -1e308, -HUGE_VAL}), dispatched);
    expectValues(dispatched, {0.0, QEL_UNSET, 2.0, QEL_UNSET, -1e308 - 1.0, QEL_UNSET}, 0.0);
    MU::evalParamDist(doubles({-1e308, 1e308}), dispatched);
    expectValues(dispatched, {0.0, QEL_UNSET}, 0.0);
    MU::evalParamDist(QEL_ListOfDouble(), dispatched);
    EXPECT_EQ(dispatched.size(), 0u);

    // Unknown quantities leave the output as it was.
    const QEL_ListOfDouble kept = doubles({4, 5, 6, 7});
    for (int q : {-1, 4, 1000}) {
        QEL_ListOfDouble out = kept;
        MU::evalQuantity(static_cast<MU::Quantity>(q), 0.5, cubic, t, out);
        MU::evalQuantity(static_cast<MU::Quantity>(q), 0.5, QEL_Curve2d_ptr(corner()), t, out);
        MU::evalQuantity(static_cast<MU::Quantity>(q), 0.5, QEL_Strip_ptr(), t, out);
        EXPECT_EQ(out.Vector(), kept.Vector());
    }
}

// A strip is measured as the curve of its position: here its NURBS curve, the straight cubic.
TEST(MeasureCumulative, StripsAsTheirCurves)
{
    auto* raw = new QEL_TestStrip;
    raw->nurbs = straight(3);
    const QEL_Strip_ptr strip = adopt<QEL_Strip_ptr>(raw);
    const QEL_ListOfDouble t = doubles({0.0, 0.4, 1.0});
    QEL_ListOfDouble out;
    MU::evalArcLength(strip, t, out);
    expectValues(out, {0, 4, 10}, 1e-12);
    MU::evalFlexure(strip, t, out);
    expectValues(out, {0, 0.04, 0.1}, 1e-14);
    MU::evalQuantity(MU::Mixture, 0.5, strip, t, out);
    expectValues(out, {0, 2.02, 5.05}, 1e-12);
}

// Parameter growth falls back to the parameter distance for both directions and for curves
// that do not lie on a surface (surface-curve strips grow as their curves: their own tests).
TEST(MeasureCumulative, ParameterGrowthOffSurfacesIsTheParameterDistance)
{
    const QEL_ListOfDouble t = doubles({0.5, 0.25, 1.0});
    for (QEL_Curve3d_ptr const& c : {QEL_Curve3d_ptr(straight(3))})
        for (QEL_ParamDirection dir : {QEL_PARAM_BOTH, QEL_PARAM_U, QEL_PARAM_V, static_cast<QEL_ParamDirection>(7)}) {
            QEL_ListOfDouble out;
            MU::evalParGrowth(dir, c, t, out);
            expectValues(out, {0.0, -0.25, 0.5}, 0.0);
        }
    QEL_ListOfDouble out = doubles({1});
    MU::evalParGrowth(QEL_PARAM_U, straight(3), QEL_ListOfDouble(), out);
    EXPECT_EQ(out.size(), 0u);
}

TEST(MeasureCumulative, MinimumQuantityDelta)
{
    struct Case {
        std::vector<double> values;
        double least;
    };
    for (Case const& c : {Case{{0, 1, 3}, 0.0}, Case{{0, 2, 1, 5}, -1.0}, Case{{7}, 0.0}, Case{{}, 0.0},
                          Case{{5, 4, 4, 1, 2}, -3.0}, Case{{0, NaN, 1}, 0.0}})
        EXPECT_EQ(MU::getMinQuantityDelta(doubles(c.values)), c.least);
    EXPECT_EQ(MU::MinCurvature, 0.0001);
    EXPECT_EQ(MU::default_arc_length_tol, 0.001);
    EXPECT_NEAR(MU::default_flexure_tol, PI / 1800.0, 1e-18);
}

// Straight polygons turn nowhere, in the plane as in space, whatever their direction and vertex
// spacing: flexure and mixture of weight 1 are 0, not the square root of a rounding error. A
// turn of a microradian is still measured.
TEST(MeasureTotals, StraightPolygonsHaveNoFlexure)
{
    const auto line2 = bezier<QEL_NurbsCurve2d>(qel_test::points2({{0, 0}, {1, 1}}));
    EXPECT_EQ(MU::getFlexure(QEL_Curve2d_ptr(line2), nullptr), 0.0);
    EXPECT_EQ(MU::getMixture(1.0, QEL_Curve2d_ptr(line2), nullptr), 0.0);
    const std::vector<double> steps{0, 0.3, 1.7, 2, 3.1};
    const QEL_2dVector d2(1.0, 0.7);
    const QEL_3dVector d3(1.0, 0.7, -0.3);
    ListOfQEL_2dPoint flat;
    ListOfQEL_3dPoint spatial;
    for (double s : steps) {
        flat.Append(QEL_2dPoint(0.1, 0.2) + d2 * s);
        spatial.Append(QEL_3dPoint(0.1, 0.2, 0.3) + d3 * s);
    }
    const QEL_Curve2d_ptr straight2 = adopt<QEL_Curve2d_ptr>(new QEL_PolylineCurve2d(flat, doubles(steps)));
    const QEL_Curve3d_ptr straight3 = adopt<QEL_Curve3d_ptr>(new QEL_PolylineCurve3d(spatial, doubles(steps)));
    QEL_ListOfDouble out;
    MU::evalFlexure(straight2, doubles(steps), out);
    expectValues(out, std::vector<double>(steps.size(), 0.0), 0.0);
    MU::evalFlexure(straight3, doubles(steps), out);
    expectValues(out, std::vector<double>(steps.size(), 0.0), 0.0);
    EXPECT_EQ(MU::getFlexure(straight2, nullptr), 0.0);
    EXPECT_EQ(MU::getFlexure(straight3, nullptr), 0.0);
    EXPECT_EQ(MU::getMixture(1.0, straight2, nullptr), 0.0);
    EXPECT_EQ(MU::getMixture(1.0, straight3, nullptr), 0.0);

    // Two unit edges turning by 1e-6 at the middle vertex: the turning polygon's angles are the
    // triangle's at the ends, half the turn each to first order.
    const double turn = 1e-6;
    const QEL_Curve2d_ptr bent = adopt<QEL_Curve2d_ptr>(new QEL_PolylineCurve2d(
        qel_test::points2({{0, 0}, {1, 0}, {1 + std::cos(turn), std::sin(turn)}}), doubles({0, 1, 2})));
    EXPECT_NEAR(MU::getFlexure(bent, nullptr), 2.0 * std::sqrt(turn / 2.0), 1e-9);
}
