#include "qel/utils/IntersectionUtils.h"

#include "qel/math/Plane.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "support/PointLists.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

namespace IU = QEL_IntersectionUtils;
using qel_test::points2;
using qel_test::points3;

QEL_NurbsCurve2d_ptr nurbs(std::size_t degree, ListOfQEL_2dPoint const& points)
{
    QEL_NurbsCurve2d_ptr curve;
    curve.Create(new QEL_NurbsCurve2d(QEL_KnotVector(degree, points.size(), QEL_Interval(0, 1), true), &points,
                                      nullptr));
    return curve;
}

TEST(SegmentIntersection, ClassesOfSegmentsAndLines)
{
    struct Case {
        QEL_2dPoint a1, a2, b1, b2;
        int segments, lines;
    };
    const std::vector<Case> cases{
        {{0, 0}, {2, 2}, {0, 2}, {2, 0}, 1, 1},
        {{0, 0}, {1, 0}, {2, 1}, {3, -1}, 0, 1},
        {{0, 0}, {2, 0}, {1, 0}, {3, 0}, 6, 6},
        // Collinear but apart; parallel on another line; parallel and apart.
        {{0, 0}, {1, 0}, {2, 0}, {3, 0}, 0, 6},
        {{0, 0}, {2, 0}, {1, 1}, {3, 1}, 2, 2},
        {{0, 0}, {1, 0}, {2, 1}, {3, 1}, 0, 2},
        // Vertical collinear segments share a piece too.
        {{0, 0}, {0, 2}, {0, 1}, {0, 3}, 6, 6},
        // Axis-parallel segments that cross; touching at an end.
        {{0, 0}, {2, 0}, {1, -1}, {1, 1}, 1, 1},
        {{0, 0}, {2, 0}, {2, 0}, {3, 5}, 1, 1},
    };
    for (Case const& c : cases) {
        QEL_2dPoint x(7, 7);
        EXPECT_EQ(IU::intersection(c.a1, c.a2, c.b1, c.b2, false, x), c.segments) << c.a1[0] << c.b1[0] << c.b1[1];
        EXPECT_EQ(IU::intersection(c.a1, c.a2, c.b1, c.b2, true, x), c.lines) << c.a1[0] << c.b1[0] << c.b1[1];
    }
    QEL_2dPoint x;
    EXPECT_EQ(IU::intersection({0, 0}, {2, 2}, {0, 2}, {2, 0}, false, x), IU::CrossingPoint);
    EXPECT_NEAR(x[0], 1, 1e-15);
    EXPECT_NEAR(x[1], 1, 1e-15);
    // The crossing of the lines is written also when it misses a segment.
    EXPECT_EQ(IU::intersection({0, 0}, {1, 0}, {2, 1}, {3, -1}, false, x), IU::NoIntersection);
    EXPECT_NEAR(x[0], 2.5, 1e-15);
    EXPECT_NEAR(x[1], 0, 1e-15);
    // Parallel pairs and points that are not numbers write nothing.
    x = QEL_2dPoint(7, 7);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(IU::intersection({0, 0}, {2, 0}, {1, 1}, {3, 1}, true, x), IU::Parallel);
    EXPECT_EQ(IU::intersection({0, 0}, {2, 2}, {0, 2}, {nan, 0}, true, x), IU::NoIntersection);
    EXPECT_EQ(IU::intersection({0, 0}, {2, 2}, {0, 2}, {HUGE_VAL, 0}, false, x), IU::NoIntersection);
    EXPECT_EQ(x, QEL_2dPoint(7, 7));
}

TEST(SegmentIntersection, CoincidentAreaFollowsTheFirstSegment)
{
    QEL_2dPoint start, end;
    IU::determineCoincidentalArea({0, 0}, {2, 0}, {1, 0}, {3, 0}, start, end);
    EXPECT_EQ(start, QEL_2dPoint(1, 0));
    EXPECT_EQ(end, QEL_2dPoint(2, 0));
    // b running the other way overlaps the same.
    IU::determineCoincidentalArea({0, 0}, {2, 0}, {3, 0}, {1, 0}, start, end);
    EXPECT_EQ(start, QEL_2dPoint(1, 0));
    EXPECT_EQ(end, QEL_2dPoint(2, 0));
    IU::determineCoincidentalArea({0, 0}, {4, 0}, {3, 0}, {1, 0}, start, end);
    EXPECT_EQ(start, QEL_2dPoint(1, 0));
    EXPECT_EQ(end, QEL_2dPoint(3, 0));
}

TEST(PolylineIntersection, CrossingsOverlapsAndAxisParallelSegments)
{
    ListOfQEL_2dPoint points = points2({{9, 9}}), coincident = points2({{9, 9}});
    QEL_ListOfDouble params = qel_test::doubles({9});
    EXPECT_EQ(IU::intersection(points2({{0, 0}, {2, 2}}), points2({{1, 1}, {3, 3}}), points, params, coincident),
              IU::Coincident);
    EXPECT_EQ(points.size(), 0u);
    EXPECT_EQ(params.size(), 0u);
    ASSERT_EQ(coincident.size(), 2u);
    EXPECT_EQ(coincident[0], QEL_2dPoint(1, 1));
    EXPECT_EQ(coincident[1], QEL_2dPoint(2, 2));

    // A crossing at a vertex shared by two segments of A is reported once.
    EXPECT_EQ(IU::intersection(points2({{0, 0}, {1, 1}, {2, 0}}), points2({{1, -1}, {1, 2}}), points, params,
                               coincident),
              IU::CrossingPoint);
    ASSERT_EQ(points.size(), 1u);
    EXPECT_NEAR(points[0][0], 1, 1e-15);
    EXPECT_NEAR(points[0][1], 1, 1e-15);
    EXPECT_NEAR(params[0], 1, 1e-15);
    EXPECT_EQ(coincident.size(), 0u);

    // Horizontal against vertical segments: boxes without height still meet.
    EXPECT_EQ(IU::intersection(points2({{0, 0}, {4, 0}}), points2({{1, -1}, {1, 1}, {3, 1}, {3, -1}}), points,
                               params, coincident),
              IU::CrossingPoint);
    ASSERT_EQ(points.size(), 2u);
    EXPECT_NEAR(params[0], 0.25, 1e-15);
    EXPECT_NEAR(params[1], 0.75, 1e-15);

    // A crossing next to an overlap belongs to the overlap; a parallel pair on another line whose
    // boxes meet is neither; one whose boxes are apart is not even tested.
    EXPECT_EQ(IU::intersection(points2({{0, 0}, {2, 0}, {2, 2}}), points2({{1, 0}, {3, 0}}), points, params,
                               coincident),
              IU::Coincident);
    EXPECT_EQ(points.size(), 0u);
    EXPECT_EQ(coincident.size(), 2u);
    EXPECT_EQ(IU::intersection(points2({{0, 0}, {2, 2}}), points2({{1, 0}, {3, 2}}), points, params, coincident),
              IU::Parallel);
    EXPECT_EQ(coincident.size(), 0u);
    EXPECT_EQ(IU::intersection(points2({{0, 0}, {2, 0}}), points2({{1, 1}, {3, 1}}), points, params, coincident),
              IU::NoIntersection);
    // A vertex far away: the parameter along the segment without overflowing products.
    EXPECT_EQ(IU::intersection(points2({{1e300, 0}, {-1, 1}}), points2({{0, -2}, {0, 2}}), points, params,
                               coincident),
              IU::CrossingPoint);
    ASSERT_EQ(params.size(), 1u);
    EXPECT_NEAR(params[0], 1.0, 1e-12);
    EXPECT_EQ(IU::intersection(points2({{0, 0}}), points2({{1, 1}, {3, 1}}), points, params, coincident),
              IU::NoIntersection);
}

TEST(PlaneCrossings, FlagCountAndSegments)
{
    const QEL_Plane plane(QEL_3dPoint(0, 0, 0), QEL_3dVector(0, 0, 1));
    const ListOfQEL_3dPoint zigzag = points3({{0, 0, 1}, {1, 0, -1}, {2, 0, 1}, {3, 0, -1}});
    EXPECT_TRUE(IU::isIntersecting(zigzag, plane));
    EXPECT_EQ(IU::numberOfIntersections(zigzag, plane), 3);
    const QEL_ListOfInt segments = IU::intersectedSegments(zigzag, plane);
    ASSERT_EQ(segments.size(), 3u);
    EXPECT_EQ(segments[0], 2);
    EXPECT_EQ(segments[1], 1);
    EXPECT_EQ(segments[2], 0);
    // The flag with the count still counts every crossing.
    bool crosses = false;
    int count = -1;
    IU::calculateIntersectionInformation(plane, zigzag, &crosses, &count, nullptr);
    EXPECT_TRUE(crosses);
    EXPECT_EQ(count, 3);

    // A vertex on the plane: the segment ending there is crossed; a first point on the plane adds
    // one to the count but no segment.
    const ListOfQEL_3dPoint touching = points3({{0, 0, 1}, {1, 0, 0}, {2, 0, 1}});
    EXPECT_EQ(IU::numberOfIntersections(touching, plane), 1);
    EXPECT_EQ(IU::intersectedSegments(touching, plane).size(), 1u);
    const ListOfQEL_3dPoint starting = points3({{0, 0, 0}, {1, 0, 1}, {2, 0, 2}});
    EXPECT_EQ(IU::numberOfIntersections(starting, plane), 1);
    EXPECT_EQ(IU::intersectedSegments(starting, plane).size(), 0u);
    EXPECT_FALSE(IU::isIntersecting(starting, plane));
    // Tiny distances of opposite sign.
    EXPECT_EQ(IU::numberOfIntersections(points3({{0, 0, 1e-200}, {0, 0, -1e-200}}), plane), 1);
    EXPECT_EQ(IU::numberOfIntersections(ListOfQEL_3dPoint(), plane), 0);
}

// y = x^2 - 1/4 over [-1, 1] against the x axis.
TEST(CurveIntersection, ParabolaAndAxis)
{
    const QEL_NurbsCurve2d_ptr parabola = nurbs(2, points2({{-1, 0.75}, {0, -1.25}, {1, 0.75}}));
    const QEL_NurbsCurve2d_ptr axis = nurbs(1, points2({{-2, 0}, {2, 0}}));
    ListOfQEL_2dPoint points;
    QEL_ListOfDouble u, v;
    EXPECT_EQ(IU::intersection(parabola, axis, points, u, v), IU::CrossingPoint);
    ASSERT_EQ(points.size(), 2u);
    ASSERT_EQ(u.size(), 2u);
    ASSERT_EQ(v.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_NEAR(std::fabs(points[i][0]), 0.5, 1e-7);
        EXPECT_NEAR(points[i][1], 0, 1e-7);
        // x = 2u - 1 on the parabola, x = 4v - 2 on the axis.
        EXPECT_NEAR(2 * u[i] - 1, points[i][0], 1e-7);
        EXPECT_NEAR(4 * v[i] - 2, points[i][0], 1e-7);
    }
    EXPECT_NEAR(points[0][0] + points[1][0], 0, 1e-7);
}

TEST(CurveIntersection, DisjointAndInvalidCurves)
{
    const QEL_NurbsCurve2d_ptr a = nurbs(2, points2({{0, 0}, {1, 1}, {2, 0}}));
    const QEL_NurbsCurve2d_ptr far = nurbs(2, points2({{0, 5}, {1, 6}, {2, 5}}));
    ListOfQEL_2dPoint points = points2({{9, 9}});
    QEL_ListOfDouble u = qel_test::doubles({9}), v = qel_test::doubles({9});
    EXPECT_EQ(IU::intersection(a, far, points, u, v), IU::NoIntersection);
    EXPECT_EQ(points.size() + u.size() + v.size(), 0u);
    points = points2({{9, 9}});
    EXPECT_EQ(IU::intersection(a, QEL_NurbsCurve2d_ptr(), points, u, v), IU::Failure);
    EXPECT_EQ(points.size(), 1u);
    double s = 0, t = 0;
    EXPECT_FALSE(IU::improveAccurancy(a, QEL_NurbsCurve2d_ptr(), 0.5, 0.5, s, t, 1e-7, 1e-7, 20));
}

// Curves that share a stretch: on one line the overlap is found at once; curved ones would split
// down to the length limit all along it, so the search gives up after a bounded number of splits.
TEST(CurveIntersection, OverlappingCurves)
{
    const QEL_NurbsCurve2d_ptr line = nurbs(3, points2({{0, 0}, {20, 10}, {40, 20}, {60, 30}}));
    const QEL_NurbsCurve2d_ptr shorter = nurbs(1, points2({{20, 10}, {80, 40}}));
    ListOfQEL_2dPoint points;
    QEL_ListOfDouble u, v;
    EXPECT_EQ(IU::intersection(line, shorter, points, u, v), IU::Coincident);
    EXPECT_EQ(points.size(), 0u);
    const QEL_NurbsCurve2d_ptr arc = nurbs(2, points2({{-10, 7.5}, {0, -12.5}, {10, 7.5}}));
    const int result = IU::intersection(arc, arc, points, u, v);
    EXPECT_NE(result & IU::Failure, 0);
    EXPECT_EQ(points.size(), u.size());
}

// Two wavy cubics of many spans crossing many times, against dense polylines of both: every
// crossing once, on both curves; the halves split again and again, so the pieces' indices must
// follow every knot inserted below them.
TEST(CurveIntersection, WavyCubicsAgainstDensePolylines)
{
    const std::size_t n = 40;
    ListOfQEL_2dPoint pa, pb;
    for (std::size_t i = 0; i < n; ++i) {
        const double x = 10.0 * double(i) / double(n - 1);
        pa.Append(QEL_2dPoint(x, std::sin(2.0 * x)));
        pb.Append(QEL_2dPoint(x, 0.6 * std::cos(1.3 * x) + 0.1));
    }
    const QEL_NurbsCurve2d_ptr a = nurbs(3, pa), b = nurbs(3, pb);
    ListOfQEL_2dPoint points;
    QEL_ListOfDouble u, v;
    const int result = IU::intersection(a, b, points, u, v);
    EXPECT_EQ(result, IU::CrossingPoint);

    ListOfQEL_2dPoint denseA, denseB, truth, overlaps;
    QEL_ListOfDouble along;
    for (int i = 0; i <= 4000; ++i) {
        denseA.Append(a->getPointAt(i / 4000.0));
        denseB.Append(b->getPointAt(i / 4000.0));
    }
    IU::intersection(denseA, denseB, truth, along, overlaps);
    ASSERT_GT(truth.size(), 4u);
    ASSERT_EQ(points.size(), truth.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        EXPECT_LT(a->getPointAt(u[i]).Dist(b->getPointAt(v[i])), 1e-7) << i;
        double nearest = HUGE_VAL;
        for (std::size_t j = 0; j < truth.size(); ++j)
            nearest = std::min(nearest, truth[j].Dist(points[i]));
        EXPECT_LT(nearest, 1e-4) << i;
    }
}

} // namespace
