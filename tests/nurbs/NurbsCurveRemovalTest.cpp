#include "NurbsCurveTestHelpers.h"

#include <gtest/gtest.h>

#include <vector>

using curve_test::makeCurve;

namespace {

std::vector<double> pointOf(QEL_NurbsCurveBase const& curve, size_t i)
{
    std::vector<double> p(curve.getDimension());
    EXPECT_TRUE(curve.getControlPoint(i, p.data()));
    return p;
}

std::vector<double> knotsOf(QEL_NurbsCurveBase const& curve)
{
    std::vector<double> k;
    for (size_t i = 0; i < curve.getKnotCount(); ++i)
        k.push_back(curve.getKnotValue(i));
    return k;
}

std::vector<double> periodicKnots(size_t count)
{
    std::vector<double> k;
    for (size_t i = 0; i < count; ++i)
        k.push_back(static_cast<double>(i));
    return k;
}

} // namespace

TEST(NurbsCurveRemoval, MiddlePointOfClampedCubicTakesTheNearestInnerKnot)
{
    QEL_NurbsCurveBase curve = makeCurve(2, 3, {0, 0, 0, 0.5, 1, 1, 1}, {0, 0, 1, 2, 2, 3, 3, 2, 4, 0});
    EXPECT_EQ(curve.removeControlPoint(2), 1u);
    EXPECT_EQ(curve.getDegree(), 3u);
    EXPECT_EQ(knotsOf(curve), (std::vector<double>{0, 0, 0, 1, 1, 1}));
    EXPECT_EQ(pointOf(curve, 0), (std::vector<double>{0, 0}));
    EXPECT_EQ(pointOf(curve, 1), (std::vector<double>{1, 2}));
    EXPECT_EQ(pointOf(curve, 2), (std::vector<double>{3, 2}));
    EXPECT_EQ(pointOf(curve, 3), (std::vector<double>{4, 0}));
}

TEST(NurbsCurveRemoval, PointOfBezierCurveLowersTheDegree)
{
    QEL_NurbsCurveBase curve = makeCurve(1, 3, {2, 2, 2, 5, 5, 5}, {0, 1, 2, 3});
    EXPECT_EQ(curve.removeControlPoint(1), 1u);
    EXPECT_EQ(curve.getDegree(), 2u);
    EXPECT_EQ(curve.getControlPointCount(), 3u);
    EXPECT_TRUE(curve.isValid());
    EXPECT_EQ(knotsOf(curve), (std::vector<double>{2, 2, 5, 5}));
    EXPECT_EQ(pointOf(curve, 1), (std::vector<double>{2}));

    // A line segment cannot lose a point: the degree would drop below 1.
    QEL_NurbsCurveBase line = makeCurve(1, 1, {0, 1}, {0, 1});
    EXPECT_EQ(line.removeControlPoint(0), 0u);
    EXPECT_EQ(line.getControlPointCount(), 2u);
    EXPECT_EQ(line.removeControlPoint(7), 0u);
    QEL_NurbsCurveBase invalid(2);
    EXPECT_EQ(invalid.removeControlPoint(0), 0u);
}

TEST(NurbsCurveRemoval, EndPointsOfOpenClampedCurveTakeTheEndSpans)
{
    QEL_NurbsCurveBase curve = makeCurve(1, 2, {0, 0, 1, 2, 3, 3}, {0, 1, 2, 3, 4});
    EXPECT_EQ(curve.removeControlPoint(0), 1u);
    EXPECT_EQ(knotsOf(curve), (std::vector<double>{0, 0, 2, 3, 3}));
    EXPECT_EQ(curve.removeControlPoint(3), 1u);
    EXPECT_EQ(knotsOf(curve), (std::vector<double>{0, 0, 3, 3}));
    EXPECT_EQ(pointOf(curve, 0), (std::vector<double>{1}));
    EXPECT_EQ(pointOf(curve, 2), (std::vector<double>{3}));

    // A polyline loses its first knot with its first point.
    QEL_NurbsCurveBase polyline = makeCurve(1, 1, {0, 1, 2}, {5, 6, 7});
    EXPECT_EQ(polyline.removeControlPoint(0), 1u);
    EXPECT_EQ(knotsOf(polyline), (std::vector<double>{1, 2}));
}

TEST(NurbsCurveRemoval, SeveralIndicesGoHighestFirstWithoutDuplicates)
{
    QEL_NurbsCurveBase curve =
        makeCurve(1, 2, {0, 0, 1, 2, 3, 4, 5, 5}, {0, 10, 20, 30, 40, 50, 60});
    QEL_ListOfSizeType indices;
    indices.Append(3);
    indices.Append(1);
    indices.Append(3);
    EXPECT_EQ(curve.removeControlPoints(indices), 2u);
    EXPECT_EQ(curve.getControlPointCount(), 5u);
    EXPECT_TRUE(curve.isValid());
    EXPECT_EQ(pointOf(curve, 1), (std::vector<double>{20}));
    EXPECT_EQ(pointOf(curve, 2), (std::vector<double>{40}));
    EXPECT_EQ(curve.removeControlPoints(QEL_ListOfSizeType()), 0u);
}

TEST(NurbsCurveRemoval, SeamPointOfClosedClampedCurveMovesTheSeam)
{
    QEL_NurbsCurveBase curve =
        makeCurve(2, 2, {0, 0, 1, 2, 3, 4, 4}, {0, 0, 2, 0, 2, 2, 1, 3, 0, 2, 0, 0});
    ASSERT_EQ(curve.getSeamContinuity(1.490116119385e-8), 0);
    EXPECT_EQ(curve.removeControlPoint(0), 1u);
    EXPECT_EQ(curve.getControlPointCount(), 5u);
    EXPECT_EQ(pointOf(curve, 0), (std::vector<double>{0, 2}));
    EXPECT_EQ(pointOf(curve, 4), (std::vector<double>{0, 2}));
    EXPECT_TRUE(curve.isClosed(1.490116119385e-8));
}

TEST(NurbsCurveRemoval, PeriodicCurveLosesEveryCopyOfThePoint)
{
    // Periodic cubic, c = 2, 10 points, 7 distinct.
    std::vector<double> pts;
    const double ring[7][2] = {{0, 0}, {2, 0}, {3, 1}, {3, 3}, {1, 4}, {-1, 3}, {-1, 1}};
    for (size_t i = 0; i < 10; ++i) {
        pts.push_back(ring[i % 7][0]);
        pts.push_back(ring[i % 7][1]);
    }
    QEL_NurbsCurveBase curve = makeCurve(2, 3, periodicKnots(12), pts);
    ASSERT_EQ(curve.getSeamContinuity(1.490116119385e-8), 2);
    EXPECT_EQ(curve.removeControlPoint(1), 2u);
    EXPECT_EQ(curve.getControlPointCount(), 8u);
    EXPECT_TRUE(curve.isValid());
    EXPECT_TRUE(curve.isClosed(1.490116119385e-8));
    EXPECT_GE(curve.getSeamContinuity(1.490116119385e-8), 1);

    // A closed curve with three distinct points keeps them.
    QEL_NurbsCurveBase small = makeCurve(1, 1, {0, 1, 2, 3}, {0, 1, 2, 0});
    ASSERT_EQ(small.getSeamContinuity(1.490116119385e-8), 0);
    EXPECT_EQ(small.removeControlPoint(1), 0u);
}
