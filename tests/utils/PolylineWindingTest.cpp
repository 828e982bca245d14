/*
 * Checks the winding number of a closed or implicitly closed polygon about a point, and the inside
 * test that goes with it. Results are compared with hand-made squares, with the forms taking a
 * polyline or a polyline curve, and with a separate count by summed angles over random polygons.
 * Besides a count, the function can answer that the point lies on the polygon or that there is no
 * result, and an index reports where the point touches.
 */
#include "qel/utils/PolylineUtils.h"

#include "qel/curves/Polyline2d.h"
#include "qel/curves/PolylineCurve2d.h"
#include "support/PointLists.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {

using PU = QEL_PolylineUtils;
using qel_test::points2;
// Both values lie far above the windings counted here, so they cannot be confused with one.
// NO_RESULT is also what the index receives when a winding was found and the point touches
// nothing.
const int NO_RESULT = 2147483646;
const int ON_POLYGON = 2147483645;

// The first two lists are open, their closing edge being implied, and run in opposite senses. The
// third repeats its first vertex.
const ListOfQEL_2dPoint square = points2({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
const ListOfQEL_2dPoint clockwise = points2({{0, 0}, {0, 1}, {1, 1}, {1, 0}});
const ListOfQEL_2dPoint closedSquare = points2({{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}});

int winding(ListOfQEL_2dPoint const& polygon, QEL_2dPoint const& p, int* index = nullptr, double tol = 1e-5)
{
    // The start value 77 lets callers see whether the index was written at all: it comes back
    // unchanged when the call leaves it alone.
    int i = 77;
    const int w = PU::computeWindingNumber(polygon, p, i, tol);
    if (index)
        *index = i;
    return w;
}

// The winding number as the sum of the turning angles seen from p (the polygon closed).
int angleSum(ListOfQEL_2dPoint const& polygon, QEL_2dPoint const& p)
{
    double sum = 0.0;
    const std::size_t n = polygon.size();
    for (std::size_t i = 0; i < n; ++i) {
        const QEL_2dVector a = polygon[i] - p, b = polygon[(i + 1) % n] - p;
        // atan2 of cross and dot product gives the signed angle from a to b. From the centre of
        // the anticlockwise square these are four quarter turns, whose sum of 2 pi makes a winding
        // of 1. For a point on an edge the angle is a half turn of ambiguous sign, so such points
        // must not be passed in.
        sum += std::atan2(a[0] * b[1] - a[1] * b[0], a[0] * b[0] + a[1] * b[1]);
    }
    return static_cast<int>(std::lround(sum / (2.0 * 3.14159265358979323846)));
}

TEST(PolylineWinding, SquaresInBothOrientationsAndTwiceWound)
{
    const QEL_2dPoint inside(0.5, 0.5), outside(2, 0.5);
    int index = 0;
    EXPECT_EQ(winding(square, inside, &index), 1);
    EXPECT_EQ(index, NO_RESULT);
    EXPECT_EQ(winding(clockwise, inside), -1);
    EXPECT_EQ(winding(square, outside), 0);
    EXPECT_EQ(winding(closedSquare, inside), 1);
    EXPECT_EQ(winding(closedSquare, outside), 0);
    // Round the square twice.
    const ListOfQEL_2dPoint twice = points2({{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}, {1, 0}, {1, 1}, {0, 1}});
    EXPECT_EQ(winding(twice, inside), 2);

    int i = 0;
    EXPECT_TRUE(PU::isPointInside(closedSquare, inside, i, 1e-5));
    EXPECT_TRUE(PU::isPointInside(points2({{0, 0}, {0, 1}, {1, 1}, {1, 0}, {0, 0}}), inside, i, 1e-5));
    EXPECT_FALSE(PU::isPointInside(closedSquare, outside, i, 1e-5));
    // Twice round gives a winding of 2, which does not count as inside, whereas 1 and -1 above do.
    EXPECT_FALSE(PU::isPointInside(points2({{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}}),
                                   inside, i, 1e-5));
    // Open: the first and last vertices lie farther apart than the tolerance.
    EXPECT_FALSE(PU::isPointInside(square, inside, i, 1e-5));
}

TEST(PolylineWinding, PointsOnThePolygonTellWhereTheyTouch)
{
    struct Case {
        QEL_2dPoint point;
        ListOfQEL_2dPoint const* polygon;
        int index;
    };
    // A touched vertex gives its index, a touched edge the negated index of its end vertex: (0.5,
    // 1) lies between vertices 2 and 3, hence -3. The first point is 5e-6 from vertex 2, within
    // the tolerance of 1e-5. An index of 0 can mean vertex 0 or the closing edge.
    for (Case c : std::vector<Case>{{{1 + 4e-6, 1 - 3e-6}, &square, 2},
                                    {{0.5, 1}, &square, -3},
                                    {{1, 0.25}, &square, -2},
                                    // The closing edge of the open list ends at vertex 0.
                                    {{0, 0.5}, &square, 0},
                                    {{0, 0}, &square, 0},
                                    {{0.5, 1}, &closedSquare, -3},
                                    // The repeated vertex is reached as the last one.
                                    {{0, 0}, &closedSquare, 4}}) {
        int index = 0;
        EXPECT_EQ(winding(*c.polygon, c.point, &index), ON_POLYGON) << c.point[0] << " " << c.point[1];
        EXPECT_EQ(index, c.index) << c.point[0] << " " << c.point[1];
        int i = 0;
        // Points on the outline count as inside. The closed list is used for every case because an
        // open one is refused.
        EXPECT_EQ(PU::isPointInside(closedSquare, c.point, i, 1e-5), true);
    }
}

TEST(PolylineWinding, NoResultAndTolerances)
{
    int index = 77;
    // Two points enclose nothing, and the index keeps its 77.
    EXPECT_EQ(PU::computeWindingNumber(points2({{0, 0}, {1, 0}}), QEL_2dPoint(0.5, 0.5), index, 1e-5), NO_RESULT);
    EXPECT_EQ(index, 77);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (QEL_2dPoint bad : {QEL_2dPoint(nan, 0.5), QEL_2dPoint(HUGE_VAL, 0), QEL_2dPoint::Unset}) {
        EXPECT_EQ(winding(square, bad, &index), NO_RESULT);
        EXPECT_EQ(index, 77);
        // A bad vertex spoils the whole polygon, just as a bad query point does.
        EXPECT_EQ(winding(points2({{0, 0}, {1, 0}, bad, {0, 1}}), QEL_2dPoint(0.5, 0.5)), NO_RESULT);
        int i = 0;
        EXPECT_FALSE(PU::isPointInside(closedSquare, bad, i, 1e-5));
    }
    // 0 stays 0; a negative tolerance is 1e-5; 1 is clamped to 0.01; NaN is the default.
    const QEL_2dPoint nearEdge(0.5, 1 + 1e-9), farther(0.5, 1.005), farthest(0.5, 1.02);
    EXPECT_EQ(winding(square, nearEdge, nullptr, 0.0), 0);
    EXPECT_EQ(winding(square, nearEdge, nullptr, -1.0), ON_POLYGON);
    EXPECT_EQ(winding(square, farther, nullptr, 1.0), ON_POLYGON);
    // The point is 0.02 above the edge, so an unclamped tolerance of 1 would have reported it as
    // touching.
    EXPECT_EQ(winding(square, farthest, nullptr, 1.0), 0);
    EXPECT_EQ(winding(square, nearEdge, nullptr, nan), ON_POLYGON);
    // With tolerance 0 a point exactly on an edge between opposite quadrants is on it.
    int index2 = 0;
    // The coordinates are exact in binary, so the point lies on the edge from vertex 0 to vertex 1
    // without any rounding.
    EXPECT_EQ(winding(points2({{0, 0}, {1, 1}, {0, 1}}), QEL_2dPoint(0.5, 0.5), &index2, 0.0), ON_POLYGON);
    EXPECT_EQ(index2, -1);
}

TEST(PolylineWinding, PolylineFormsAgreeWithTheList)
{
    QEL_Polyline2d_ptr polyline;
    polyline.Create(new QEL_Polyline2d(closedSquare));
    QEL_PolylineCurve2d_ptr curve;
    curve.Create(new QEL_PolylineCurve2d(closedSquare));
    int index = 0;
    for (QEL_2dPoint p : {QEL_2dPoint(0.5, 0.5), QEL_2dPoint(3, 3), QEL_2dPoint(0.5, 1)}) {
        const int w = winding(closedSquare, p);
        EXPECT_EQ(PU::computeWindingNumber(polyline, p, index, 1e-5), w);
        EXPECT_EQ(PU::computeWindingNumber(curve, p, index, 1e-5), w);
        // This equality holds because the three points give 1, 0 and ON_POLYGON; it would not for
        // a winding of 2.
        EXPECT_EQ(PU::isPointInside(polyline, p, index, 1e-5), w != 0);
        EXPECT_EQ(PU::isPointInside(curve, p, index, 1e-5), w != 0);
    }
    EXPECT_EQ(PU::computeWindingNumber(QEL_Polyline2d_ptr(), QEL_2dPoint(0.5, 0.5), index, 1e-5), NO_RESULT);
    EXPECT_EQ(PU::computeWindingNumber(QEL_PolylineCurve2d_ptr(), QEL_2dPoint(0.5, 0.5), index, 1e-5), NO_RESULT);
    EXPECT_FALSE(PU::isPointInside(QEL_Polyline2d_ptr(), QEL_2dPoint(0.5, 0.5), index, 1e-5));
    QEL_Polyline2d_ptr invalid;
    invalid.Create(new QEL_Polyline2d(points2({{0, 0}, {0, 0}})));
    EXPECT_EQ(PU::computeWindingNumber(invalid, QEL_2dPoint(0.5, 0.5), index, 1e-5), NO_RESULT);
}

// Random star-shaped and self-overlapping polygons against the sum of the angles.
TEST(PolylineWinding, AgreesWithTheAngleSum)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int trial = 0; trial < 200; ++trial) {
        ListOfQEL_2dPoint polygon;
        // Gives 3 to 14 vertices, as the draw lies below 1.
        const int n = 3 + static_cast<int>(unit(random) * 12);
        const int turns = trial % 3 == 0 ? 2 : 1;
        const double sense = trial % 2 == 0 ? 1.0 : -1.0;
        for (int i = 0; i < n; ++i) {
            // The jitter stays under 0.3 of a step, so the angles keep their order. With one turn
            // and 3 vertices, neighbours are at most 156 degrees apart, which keeps the origin
            // inside.
            const double angle = sense * turns * 2.0 * 3.14159265358979323846 * (i + 0.3 * unit(random)) / n;
            const double radius = 0.5 + unit(random);
            polygon.Append(QEL_2dPoint(radius * std::cos(angle), radius * std::sin(angle)));
        }
        for (int k = 0; k < 20; ++k) {
            const QEL_2dPoint p(3 * unit(random) - 1.5, 3 * unit(random) - 1.5);
            int index = 0;
            const int w = PU::computeWindingNumber(polygon, p, index, 1e-9);
            // The angle sum has no definite value on the outline, so these points are left out.
            if (w == ON_POLYGON)
                continue;
            EXPECT_EQ(w, angleSum(polygon, p)) << trial << " " << k;
        }
    }
}

} // namespace
