/*
 * Checks the operations that change a polyline curve while keeping its vertices and parameters
 * paired: removing duplicates, folded ends, spikes and needless vertices, and trimming or
 * extending the domain. Small planar curves are built from explicit vertex and parameter lists,
 * changed, and compared exactly with the expected lists. Refused calls are compared with an
 * untouched copy to show that a failure leaves the curve as it was.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "qel/curves/PolylineCurve2d.h"
#include "qel/curves/PolylineCurve3d.h"
#include "PolylineTestLists.h"

using namespace polyline_test;

namespace {

// Puts planar vertices at z = 0, so that the planar and the spatial class can be run on the same
// shape.
ListOfQEL_3dPoint lifted(std::vector<QEL_2dPoint> const& v)
{
    ListOfQEL_3dPoint list;
    for (auto const& p : v)
        list.Append(QEL_3dPoint(p.x, p.y, 0.0));
    return list;
}

std::vector<QEL_2dPoint> verticesOf(QEL_PolylineCurve2d const& c)
{
    std::vector<QEL_2dPoint> v;
    for (std::size_t i = 0; i < c.getVertexCount(); ++i)
        v.push_back(c[i]);
    return v;
}

QEL_PolylineCurve2d curve(std::vector<QEL_2dPoint> const& v, std::vector<double> const& t)
{
    return QEL_PolylineCurve2d(points2d(v), values(t));
}

// Exact comparison without a tolerance, so a call that is refused may not even disturb the last
// digit.
bool same(QEL_PolylineCurve2d const& a, QEL_PolylineCurve2d const& b)
{
    return verticesOf(a) == verticesOf(b) && parametersOf(a) == parametersOf(b);
}

// (0,0), (1,0), (1,1) over 0, 1, 2.
QEL_PolylineCurve2d corner() { return curve({{0, 0}, {1, 0}, {1, 1}}, {0, 1, 2}); }

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

} // namespace

TEST(PolylineCurveCleanUp, DuplicatesTakeTheirParametersWithThem)
{
    QEL_PolylineCurve2d c = curve({{0, 0}, {1, 0}, {1, 0}}, {0, 1, 2});
    // Tolerance 0 still removes exact repeats. The last vertex goes together with its parameter 2,
    // so the domain shrinks to [0, 1].
    EXPECT_EQ(c.removeDuplicates(0.0), 1u);
    EXPECT_EQ(c.getDomain(), QEL_Interval(0, 1));
    EXPECT_TRUE(c.isValid());
    QEL_PolylineCurve2d run = curve({{0, 0}, {0.0008, 0}, {0.0016, 0}, {1, 0}}, {0, 1, 2, 3});
    // The third vertex is 0.0016 from the first but only 0.0008 from its predecessor, and it still
    // goes: closeness carries along a run of neighbours.
    EXPECT_EQ(run.removeDuplicates(0.001), 2u);
    EXPECT_EQ(verticesOf(run), (std::vector<QEL_2dPoint>{{0, 0}, {1, 0}}));
    EXPECT_EQ(parametersOf(run), (std::vector<double>{0, 3}));
    EXPECT_EQ(QEL_PolylineCurve2d(points2d({{0, 0}})).removeDuplicates(0.0), 0u);
}

TEST(PolylineCurveCleanUp, FoldedEndsAndSpikes)
{
    // The last vertex lies 0.005 from the inner curve (exactly, on its segments).
    QEL_PolylineCurve2d folded = curve({{0, 0}, {1, 0}, {2, 0}, {1.5, 0.005}}, {0, 1, 2, 3});
    EXPECT_EQ(folded.cleanUp(0.01), 1u);
    EXPECT_EQ(folded.getVertexCount(), 3u);
    QEL_PolylineCurve2d nearMiss = curve({{0, 0}, {1, 0}, {2, 0}, {1.5, 0.011}}, {0, 1, 2, 3});
    // At 0.011 from the segment the end vertex is just outside the tolerance of 0.01 and stays.
    EXPECT_EQ(nearMiss.cleanUp(0.01), 0u);
    // A first vertex folded back onto the rest.
    QEL_PolylineCurve2d front = curve({{0.5, 0.004}, {0, 0}, {1, 0}, {1, 1}, {2, 1}}, {0, 1, 2, 3, 4});
    EXPECT_EQ(front.cleanUp(0.01), 1u);
    // The first vertex takes its parameter along, so the curve now starts at 1; the rest is not
    // renumbered.
    EXPECT_EQ(parametersOf(front), (std::vector<double>{1, 2, 3, 4}));
    // Three vertices: the last goes when it lies within tol of the first.
    QEL_PolylineCurve2d three = curve({{0, 0}, {1, 0}, {0.001, 0.002}}, {0, 1, 2});
    // The distance to the first vertex is sqrt(0.001^2 + 0.002^2), about 0.0022.
    EXPECT_EQ(three.cleanUp(0.01), 1u);

    QEL_PolylineCurve2d spike = curve({{0, 0}, {2, 0}, {1, 0}, {3, 0}}, {0, 1, 2, 3});
    // The path runs to x = 2, turns back to 1 and goes on to 3. Dropping the turning point at x =
    // 2 leaves a straight path, so one removal is enough.
    EXPECT_EQ(spike.cleanUp(0.01), 1u);
    EXPECT_EQ(verticesOf(spike), (std::vector<QEL_2dPoint>{{0, 0}, {1, 0}, {3, 0}}));
    EXPECT_EQ(parametersOf(spike), (std::vector<double>{0, 2, 3}));
    // Perfectly folded spikes whose cosine rounds just above 1 still go.
    QEL_PolylineCurve2d exact = curve({{0, 0}, {0.3, 0.9}, {0.1, 0.3}, {5, -1}}, {0, 1, 2, 3});
    const std::size_t before = exact.getVertexCount();
    EXPECT_EQ(exact.cleanUp(-1.0), 1u);
    EXPECT_EQ(exact.getVertexCount(), before - 1);

    // cleanUp(-1): default duplicates, both ends stay, spikes still go; after a removal the scan
    // moves past the next vertex, so (A, C, D) is never examined.
    QEL_PolylineCurve2d chain = curve({{0, 0}, {2, 0}, {1, 0}, {3, 0}, {4, 0}}, {0, 1, 2, 3, 4});
    EXPECT_EQ(chain.cleanUp(-1.0), 1u);
    EXPECT_EQ(verticesOf(chain), (std::vector<QEL_2dPoint>{{0, 0}, {1, 0}, {3, 0}, {4, 0}}));
    QEL_PolylineCurve2d twice = curve({{0, 0}, {2, 0}, {-1, 0}, {3, 0}}, {0, 1, 2, 3});
    // B = (2,0) is a spike; C = (-1,0) would be one after it but is skipped.
    EXPECT_EQ(twice.cleanUp(-1.0), 1u);
    EXPECT_EQ(verticesOf(twice), (std::vector<QEL_2dPoint>{{0, 0}, {-1, 0}, {3, 0}}));
    // Ends on the curve stay with a negative tolerance.
    const std::vector<QEL_2dPoint> onCurve{{0.5, 0}, {0, 1}, {0, 0}, {1, 0}, {0, 0.5}};
    QEL_PolylineCurve2d ends = curve(onCurve, {0, 1, 2, 3, 4});
    // A negative tolerance switches off the check of the ends, although both lie exactly on other
    // segments.
    EXPECT_EQ(ends.cleanUp(-1.0), 0u);
    EXPECT_EQ(ends.getVertexCount(), 5u);
    // Now both ends go: (0.5, 0) lies on the segment from (0, 0) to (1, 0), and (0, 0.5) on the
    // one from (0, 1) to (0, 0).
    EXPECT_EQ(ends.cleanUp(0.01), 2u);
    EXPECT_EQ(parametersOf(ends), (std::vector<double>{1, 2, 3}));
}

TEST(PolylineCurveCleanUp, ArtificialDiscontinuitiesDifferInTheTwins)
{
    QEL_PolylineCurve2d even = curve({{0, 0}, {1, 0}, {3, 0}}, {0, 1, 3});
    // Both segments have speed 1 (lengths 1 and 2 over parameter spans 1 and 2), so the middle
    // vertex marks no break in the derivative.
    EXPECT_TRUE(even.removeArtificialDiscontinuities());
    EXPECT_EQ(parametersOf(even), (std::vector<double>{0, 3}));
    QEL_PolylineCurve2d uneven = curve({{0, 0}, {1, 0}, {3, 0}}, {0, 2, 3});
    // The speeds are 1/2 and 2, so removing the vertex would move points along the line. The
    // result is true although nothing was removed: it does not tell whether the curve changed.
    EXPECT_TRUE(uneven.removeArtificialDiscontinuities());
    EXPECT_EQ(uneven.getVertexCount(), 3u);
    // The ratio misses by 5e-4: kept in the plane, removed in space.
    const std::vector<QEL_2dPoint> v{{0, 0}, {1, 0}, {2, 0}};
    // The middle vertex is at half the length but at 1.001 / 2 = 0.5005 of the parameter range.
    QEL_PolylineCurve2d planar = curve(v, {0, 1.001, 2});
    QEL_PolylineCurve3d space(lifted(v), values({0, 1.001, 2}));
    EXPECT_TRUE(planar.removeArtificialDiscontinuities());
    EXPECT_TRUE(space.removeArtificialDiscontinuities());
    EXPECT_EQ(planar.getVertexCount(), 3u);
    EXPECT_EQ(space.getVertexCount(), 2u);
    // A run of straight vertices goes one after the other; a corner stays.
    QEL_PolylineCurve2d run = curve({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {3, 1}}, {0, 1, 2, 3, 4});
    EXPECT_TRUE(run.removeArtificialDiscontinuities());
    EXPECT_EQ(verticesOf(run), (std::vector<QEL_2dPoint>{{0, 0}, {3, 0}, {3, 1}}));
    // An empty curve is refused, while two vertices, with nothing between them to remove, count as
    // success.
    EXPECT_FALSE(QEL_PolylineCurve2d().removeArtificialDiscontinuities());
    QEL_PolylineCurve2d two = curve({{0, 0}, {1, 0}}, {0, 1});
    EXPECT_TRUE(two.removeArtificialDiscontinuities());
}

TEST(PolylineCurveCleanUp, TrimKeepsThePointsOfTheRange)
{
    QEL_PolylineCurve2d a = corner();
    // The new start is interpolated at 0.5 on the first segment; the inner vertex and its
    // parameter stay.
    ASSERT_TRUE(a.trim(QEL_Interval(0.5, 2)));
    EXPECT_EQ(verticesOf(a), (std::vector<QEL_2dPoint>{{0.5, 0}, {1, 0}, {1, 1}}));
    EXPECT_EQ(parametersOf(a), (std::vector<double>{0.5, 1, 2}));
    QEL_PolylineCurve2d b = corner();
    // Both ends fall in the same segment, so no old vertex survives.
    ASSERT_TRUE(b.trim(QEL_Interval(0.2, 0.8)));
    EXPECT_EQ(verticesOf(b), (std::vector<QEL_2dPoint>{{0.2, 0}, {0.8, 0}}));
    EXPECT_EQ(parametersOf(b), (std::vector<double>{0.2, 0.8}));
    QEL_PolylineCurve2d c = corner();
    // The end lies 5e-6 past the vertex at 1 and snaps to it, which avoids a tiny last segment.
    // The vertex keeps its position, but its parameter becomes the requested 1.000005.
    ASSERT_TRUE(c.trim(QEL_Interval(0, 1.000005)));
    EXPECT_EQ(verticesOf(c), (std::vector<QEL_2dPoint>{{0, 0}, {1, 0}}));
    EXPECT_EQ(parametersOf(c), (std::vector<double>{0, 1.000005}));
    QEL_PolylineCurve2d d = corner();
    ASSERT_TRUE(d.trim(QEL_Interval(0.5, 1.5)));
    EXPECT_EQ(verticesOf(d), (std::vector<QEL_2dPoint>{{0.5, 0}, {1, 0}, {1, 0.5}}));
    QEL_PolylineCurve2d whole = corner();
    EXPECT_TRUE(whole.trim(QEL_Interval(0, 2)));
    EXPECT_TRUE(same(whole, corner()));

    // Refused, unchanged: outside the domain, decreasing, collapsed, not finite, and a range
    // within the snap tolerance of one vertex.
    for (QEL_Interval const& bad :
         {QEL_Interval(-0.1, 1), QEL_Interval(1, 2.5), QEL_Interval(1.5, 0.5), QEL_Interval(1, 1), QEL_Interval(),
          QEL_Interval(kNaN, 1), QEL_Interval(0, kInf), QEL_Interval(0.999996, 1.000004)}) {
        // A fresh curve for every range, so one wrongly accepted trim cannot affect the next case.
        QEL_PolylineCurve2d e = corner();
        EXPECT_FALSE(e.trim(bad)) << bad[0] << " " << bad[1];
        EXPECT_TRUE(same(e, corner()));
    }
}

TEST(PolylineCurveCleanUp, ExtendLengthensTheEndSegmentsAtTheirSpeed)
{
    QEL_PolylineCurve2d a = corner();
    // The end vertices are moved, not added to. At speed 1 the start goes back from (0, 0) to (-1,
    // 0) and the end on from (1, 1) to (1, 2), with the count still three.
    ASSERT_TRUE(a.extend(QEL_Interval(-1, 3)));
    EXPECT_EQ(verticesOf(a), (std::vector<QEL_2dPoint>{{-1, 0}, {1, 0}, {1, 2}}));
    EXPECT_EQ(parametersOf(a), (std::vector<double>{-1, 1, 3}));
    // Because the speed is kept, points at parameters of the old domain do not move.
    for (double u : {0.25, 1.0, 1.5})
        EXPECT_EQ(a.getPointAt(u), corner().getPointAt(u));
    // A backwards range that contains the domain changes nothing.
    QEL_PolylineCurve2d b = corner();
    EXPECT_TRUE(b.extend(QEL_Interval(3, -1)));
    EXPECT_TRUE(same(b, corner()));
    for (QEL_Interval const& bad : {QEL_Interval(0.5, 2), QEL_Interval(1, 1), QEL_Interval(-kInf, 3),
                                    QEL_Interval(-1e308, 3)}) {
        QEL_PolylineCurve2d e = corner();
        // Makes the first segment about 1e300 long over a unit of parameter. Extending it back to
        // -1e308 then overflows, so a finite range can still give a point that is not finite.
        e.getPolyline()->setVertex(0, QEL_2dPoint(-1e300, 0));
        // The copy is taken after the vertex was moved, so it is the state that a refused call
        // must preserve.
        const QEL_PolylineCurve2d before(e);
        EXPECT_FALSE(e.extend(bad)) << bad[0];
        EXPECT_TRUE(same(e, before));
    }
    EXPECT_FALSE(QEL_PolylineCurve2d().extend(QEL_Interval(-1, 1)));
}
