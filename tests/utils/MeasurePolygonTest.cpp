#include "qel/utils/MeasureUtils.h"

#include "qel/curves/PolylineCurve2d.h"
#include "qel/curves/PolylineCurve3d.h"
#include "qel/foundation/ListOfNumbers.h"
#include "qel/math/Interval.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "support/TestCurves.h"
#include "support/TestStrips.h"
#include "support/TestSurfaces.h"
#include "utils/MeasureFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using MU = QEL_MeasureUtils;
using namespace measure_test;
const double NaN = std::numeric_limits<double>::quiet_NaN();

template <class Points, class P>
void expectPoints(Points const& points, std::vector<P> const& expected)
{
    ASSERT_EQ(points.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_LT(points[i].Dist(expected[i]), 1e-14) << "point " << i;
}

// The open square (0, 0), (1, 0), (1, 1), (0, 1) with its vertices at 0, 1, 2, 3.
const std::vector<QEL_2dPoint> SQUARE = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};

QEL_PolylineCurve2d_ptr square()
{
    ListOfQEL_2dPoint points;
    for (auto const& p : SQUARE)
        points.Append(p);
    return adopt<QEL_PolylineCurve2d_ptr>(new QEL_PolylineCurve2d(points, doubles({0, 1, 2, 3})));
}

// A space curve of the given degree through control points on the twisted cubic, on [0, 3].
QEL_NurbsCurve3d_ptr spaceCurve(size_t degree, size_t count)
{
    ListOfQEL_3dPoint points;
    for (size_t i = 0; i < count; ++i) {
        const double x = double(i);
        points.Append(QEL_3dPoint(x, x * x, x * x * x));
    }
    return adopt<QEL_NurbsCurve3d_ptr>(
        new QEL_NurbsCurve3d(QEL_KnotVector(degree, count, QEL_Interval(0, 3), true), &points, nullptr));
}

} // namespace

TEST(MeasurePolygons, WhichCurvesArePolygons)
{
    ListOfQEL_3dPoint points;
    points.Append(QEL_3dPoint(0, 0, 0));
    points.Append(QEL_3dPoint(1, 2, 3));
    const auto polyline3 = adopt<QEL_Curve3d_ptr>(new QEL_PolylineCurve3d(points));
    EXPECT_TRUE(MU::isPolygon(QEL_Curve2d_ptr(square())));
    EXPECT_TRUE(MU::isPolygon(polyline3));
    EXPECT_TRUE(MU::isPolygon(QEL_Curve3d_ptr(spaceCurve(1, 4))));
    EXPECT_FALSE(MU::isPolygon(QEL_Curve3d_ptr(spaceCurve(2, 4))));
    EXPECT_FALSE(MU::isPolygon(QEL_Curve3d_ptr(spaceCurve(3, 4))));
    EXPECT_FALSE(MU::isPolygon(QEL_Curve2d_ptr()));
    EXPECT_FALSE(MU::isPolygon(QEL_Curve3d_ptr()));
    EXPECT_FALSE(MU::isPolygon(adopt<QEL_Curve3d_ptr>(new QEL_TestCurve3d)));
    // Strips by their fit knot vector, when NURBS-like.
    EXPECT_TRUE(MU::isPolygon(QEL_Curve3d_ptr(strip(spaceCurve(1, 4)))));
    EXPECT_FALSE(MU::isPolygon(QEL_Curve3d_ptr(strip(spaceCurve(2, 4)))));
    EXPECT_FALSE(MU::isPolygon(QEL_Curve3d_ptr(strip(QEL_NurbsCurve3d_ptr()))));
}

// The polyline's polygon cut to ranges: limits inside edges are evaluated there, limits at
// vertices keep them, the orientation of the range does not matter.
TEST(MeasurePolygons, PolylineCutToRanges)
{
    const QEL_Curve2d_ptr curve = square();
    struct Case {
        QEL_Interval range;
        std::vector<QEL_2dPoint> points;
    };
    const std::vector<Case> cases = {
        {QEL_Interval(0.5, 2.5), {{0.5, 0}, {1, 0}, {1, 1}, {0.5, 1}}},
        {QEL_Interval(2.5, 0.5), {{0.5, 0}, {1, 0}, {1, 1}, {0.5, 1}}},
        {QEL_Interval(1, 2), {{1, 0}, {1, 1}}},
        {QEL_Interval(0, 3), SQUARE},
        {QEL_Interval(1.25, 1.75), {{1, 0.25}, {1, 0.75}}},
        {QEL_Interval(0, 0.5), {{0, 0}, {0.5, 0}}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.range[0]);
        SCOPED_TRACE(c.range[1]);
        ListOfQEL_2dPoint points;
        MU::getPolygon(curve, points, &c.range);
        expectPoints(points, c.points);
    }
    ListOfQEL_2dPoint points;
    points.Append(QEL_2dPoint(9, 9));
    MU::getPolygon(curve, points, nullptr);
    expectPoints(points, SQUARE);
}

// Beyond the vertices the limits are evaluated wherever the curve answers: with outside
// evaluation the end edges continue.
TEST(MeasurePolygons, PolylineRangesBeyondTheVertices)
{
    const QEL_PolylineCurve2d_ptr curve = square();
    ASSERT_TRUE(curve->enableOutsideEvaluation(true));
    const QEL_Interval around(-1, 4), below(-2, -1);
    ListOfQEL_2dPoint points;
    MU::getPolygon(curve, points, &around);
    expectPoints(points, std::vector<QEL_2dPoint>{{-1, 0}, {0, 0}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}});
    MU::getPolygon(curve, points, &below);
    expectPoints(points, std::vector<QEL_2dPoint>{{-2, 0}, {-1, 0}});
    EXPECT_NEAR(MU::getArcLength(QEL_Curve2d_ptr(curve), &below), 1.0, 1e-15);
    EXPECT_NEAR(MU::getArcLength(QEL_Curve2d_ptr(curve), &around), 5.0, 1e-15);

    // Without it the limit points cannot be evaluated: the polygon holds unset points and its
    // measure is unknown.
    curve->enableOutsideEvaluation(false);
    ASSERT_FALSE(curve->isOutsideEvaluable());
    MU::getPolygon(curve, points, &below);
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[0], QEL_2dPoint::Unset);
    EXPECT_EQ(MU::getArcLength(QEL_Curve2d_ptr(curve), &below), QEL_UNSET);
    EXPECT_EQ(MU::getFlexure(QEL_Curve2d_ptr(curve), &around), QEL_UNSET);
}

// Totals over ranges measure the polygon cut there.
TEST(MeasurePolygons, TotalsOverRangesMeasureTheCutPolygon)
{
    const QEL_Curve2d_ptr curve = square();
    const QEL_Interval inner(0.5, 2.5), reversed(2.5, 0.5), edge(1.25, 1.75);
    EXPECT_NEAR(MU::getArcLength(curve, &inner), 2.0, 1e-15);
    EXPECT_NEAR(MU::getArcLength(curve, &reversed), 2.0, 1e-15);
    EXPECT_NEAR(MU::getArcLength(curve, &edge), 0.5, 1e-15);
    // A single straight edge does not turn.
    EXPECT_EQ(MU::getFlexure(curve, &edge), 0.0);
    EXPECT_NEAR(MU::getMixture(0.5, curve, &edge), 0.25, 1e-15);
    // The same as the cumulative values at the cut polygon's parameters.
    QEL_ListOfDouble out;
    MU::evalFlexure(curve, doubles({0.5, 1, 2, 2.5}), out);
    EXPECT_NEAR(MU::getFlexure(curve, &inner), out.End(), 1e-15);
    MU::evalMixture(0.25, curve, doubles({0.5, 1, 2, 2.5}), out);
    EXPECT_NEAR(MU::getMixture(0.25, curve, &inner), out.End(), 1e-15);
}

// A degree-1 NURBS curve pairs its control points with its knots; of any other degree it has
// a polygon only over its domain, and a range keeps the caller's points between the limit
// points, as for kinds without polygon.
TEST(MeasurePolygons, NurbsCurvesAndStrips)
{
    const QEL_Curve3d_ptr linear = spaceCurve(1, 4);
    const QEL_Interval range(0.5, 2.5);
    ListOfQEL_3dPoint points;
    MU::getPolygon(linear, points, &range);
    expectPoints(points, std::vector<QEL_3dPoint>{{0.5, 0.5, 0.5}, {1, 1, 1}, {2, 4, 8}, {2.5, 6.5, 17.5}});
    MU::getPolygon(linear, points, nullptr);
    expectPoints(points, std::vector<QEL_3dPoint>{{0, 0, 0}, {1, 1, 1}, {2, 4, 8}, {3, 9, 27}});

    const QEL_NurbsCurve3d_ptr cubic = spaceCurve(3, 5);
    MU::getPolygon(QEL_Curve3d_ptr(cubic), points, nullptr);
    expectPoints(points, std::vector<QEL_3dPoint>{{0, 0, 0}, {1, 1, 1}, {2, 4, 8}, {3, 9, 27}, {4, 16, 64}});
    points.RemoveAll(true);
    points.Append(QEL_3dPoint(7, 7, 7));
    MU::getPolygon(QEL_Curve3d_ptr(cubic), points, &range);
    expectPoints(points, std::vector<QEL_3dPoint>{cubic->getPointAt(0.5), {7, 7, 7}, cubic->getPointAt(2.5)});
    // A kind without polygon adds the limit points around the caller's points too.
    const auto circle = adopt<QEL_Curve2d_ptr>(new QEL_TestCurve2d);
    static_cast<QEL_TestCurve2d*>(circle.DataPtr())->setCircle(1.0, 1.0);
    ListOfQEL_2dPoint plane;
    MU::getPolygon(circle, plane, nullptr);
    EXPECT_EQ(plane.size(), 0u);
    MU::getPolygon(circle, plane, &range);
    expectPoints(plane, std::vector<QEL_2dPoint>{circle->getPointAt(0.5), circle->getPointAt(2.5)});

    // A strip gives the points of its NURBS form.
    MU::getPolygon(QEL_Curve3d_ptr(strip(spaceCurve(1, 4))), points, &range);
    expectPoints(points, std::vector<QEL_3dPoint>{{0.5, 0.5, 0.5}, {1, 1, 1}, {2, 4, 8}, {2.5, 6.5, 17.5}});
    EXPECT_NEAR(MU::getArcLength(QEL_Curve3d_ptr(strip(spaceCurve(1, 4))), nullptr),
                std::sqrt(3.0) + std::sqrt(1 + 9 + 49) + std::sqrt(1 + 25 + 361), 1e-12);
}

// Short polylines: below two vertices there are no parameters, so a range frames the vertices
// with its limit points; no polygon has fewer than two points to measure.
TEST(MeasurePolygons, ShortPolylinesNullCurvesAndUnusableRanges)
{
    ListOfQEL_2dPoint one;
    one.Append(QEL_2dPoint(3, 4));
    const auto single = adopt<QEL_Curve2d_ptr>(new QEL_PolylineCurve2d(one));
    ListOfQEL_2dPoint points;
    MU::getPolygon(single, points, nullptr);
    expectPoints(points, std::vector<QEL_2dPoint>{{3, 4}});
    EXPECT_EQ(MU::getArcLength(single, nullptr), 0.0);
    EXPECT_EQ(MU::getFlexure(single, nullptr), 0.0);
    const auto empty = adopt<QEL_Curve2d_ptr>(new QEL_PolylineCurve2d);
    EXPECT_EQ(MU::getArcLength(empty, nullptr), 0.0);

    const QEL_Interval range(0, 1);
    MU::getPolygon(single, points, &range);
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(points[1], QEL_2dPoint(3, 4));

    const ListOfQEL_2dPoint kept = points;
    const QEL_Interval unsetRange, nanRange(0, NaN), infRange(-HUGE_VAL, 1);
    MU::getPolygon(QEL_Curve2d_ptr(), points, nullptr);
    MU::getPolygon(QEL_Curve2d_ptr(), points, &range);
    for (QEL_Interval const* r : {&unsetRange, &nanRange, &infRange})
        MU::getPolygon(QEL_Curve2d_ptr(square()), points, r);
    ASSERT_EQ(points.size(), kept.size());
    for (size_t i = 0; i < kept.size(); ++i)
        EXPECT_EQ(points[i], kept[i]);
}

// Over the rectangle [0, a] x [0, b] the planar patch has the area a b; parts of its domain
// their share of it; the saddle z = xy over the unit square the integral of sqrt(1 + x^2 + y^2).
TEST(MeasureArea, PlanarPatchesAndTheSaddle)
{
    const double a = 3.0, b = 0.75;
    const auto plane = adopt<QEL_Surface3d_ptr>(new QEL_NurbsSurface3d(
        QEL_3dPoint(0, 0, 0), QEL_3dPoint(a, 0, 0), QEL_3dPoint(a, b, 0), QEL_3dPoint(0, b, 0), QEL_Interval(0, a),
        QEL_Interval(0, b)));
    // Exact up to the rounding of 29 x 29 x 9 terms.
    EXPECT_NEAR(MU::getAreaSize(plane, nullptr, nullptr), a * b, 1e-12);
    const QEL_Interval u(0.5, 2.0), v(0.75, 0.25);
    EXPECT_NEAR(MU::getAreaSize(plane, &u, nullptr), 1.5 * b, 1e-12);
    EXPECT_NEAR(MU::getAreaSize(plane, &u, &v), 1.5 * 0.5, 1e-12);

    const auto saddle = adopt<QEL_Surface3d_ptr>(new QEL_NurbsSurface3d(
        QEL_3dPoint(0, 0, 0), QEL_3dPoint(1, 0, 0), QEL_3dPoint(1, 1, 1), QEL_3dPoint(0, 1, 0), QEL_Interval(0, 1),
        QEL_Interval(0, 1)));
    EXPECT_NEAR(MU::getAreaSize(saddle, nullptr, nullptr), 1.280789275273451, 1e-12);
}

TEST(MeasureArea, NullInvalidAndRefusedSurfaces)
{
    EXPECT_EQ(MU::getAreaSize(QEL_Surface3d_ptr(), nullptr, nullptr), QEL_UNSET);
    const auto invalid = adopt<QEL_Surface3d_ptr>(new QEL_NurbsSurface3d);
    EXPECT_EQ(MU::getAreaSize(invalid, nullptr, nullptr), QEL_UNSET);
    const auto plane = adopt<QEL_Surface3d_ptr>(new QEL_NurbsSurface3d(
        QEL_3dPoint(0, 0, 0), QEL_3dPoint(1, 0, 0), QEL_3dPoint(1, 1, 0), QEL_3dPoint(0, 1, 0), QEL_Interval(0, 1),
        QEL_Interval(0, 1)));
    const QEL_Interval nanRange(NaN, 1);
    EXPECT_EQ(MU::getAreaSize(plane, &nanRange, nullptr), QEL_UNSET);
    EXPECT_EQ(MU::getAreaSize(plane, nullptr, &nanRange), QEL_UNSET);
    // Test surfaces offer no fit knot vector, which the sampling refuses.
    EXPECT_EQ(MU::getAreaSize(adopt<QEL_Surface3d_ptr>(new qel_test::TestSurface), nullptr, nullptr), QEL_UNSET);
}
