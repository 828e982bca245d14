/*
 * Exercises QEL_Polyline2d and QEL_Polyline3d through construction, editing, validity, closure,
 * straightness, joining and reversal. The tests build short literal vertex lists, call an
 * operation and compare its return value and the remaining vertices with results worked out by
 * hand. Where the planar and the spatial class follow different rules, the same planar vertices
 * are given to both, lifted to z = 0 for the second. No state passes from one test to the next.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "qel/curves/Polyline2d.h"
#include "qel/curves/Polyline3d.h"
#include "qel/curves/PolylineCurve3d.h"
#include "qel/math/Plane.h"
#include "PolylineTestLists.h"

using namespace polyline_test;

namespace {

// Puts the polyline into the pointer type that append, prepend and the plane constructor take. The
// pointer refers to nothing until Create is called.
QEL_Polyline2d_ptr make2d(std::vector<QEL_2dPoint> const& v)
{
    QEL_Polyline2d_ptr p;
    p.Create(new QEL_Polyline2d(points2d(v)));
    return p;
}

// The 2D vertices with z = 0.
ListOfQEL_3dPoint lifted(std::vector<QEL_2dPoint> const& v)
{
    ListOfQEL_3dPoint list;
    for (auto const& p : v)
        list.Append(QEL_3dPoint(p.x, p.y, 0.0));
    return list;
}

} // namespace

TEST(Polyline, KindsCopiesAndPlanePlacement)
{
    QEL_Polyline3d_ptr p;
    p.Create(new QEL_Polyline3d(points3d({{0, 0, 0}, {0, 0, 3}, {4, 0, 3}})));
    EXPECT_STREQ(p->IsA(), "QEL_Polyline3d");
    EXPECT_TRUE(p->IsAKindOf("QEL_Geometry3d"));
    EXPECT_FALSE(p->IsAKindOf("QEL_Polyline2d"));
    EXPECT_EQ(p->getDimension(), 3);
    // The two segments have lengths 3 and 4.
    EXPECT_EQ(p->getLength(), 7.0);

    QEL_Polyline3d_ptr copy;
    copy = p->clone();
    ASSERT_TRUE(copy.IsValid());
    // Moving a vertex of the clone must not reach the source, so the clone needs vertices of its
    // own.
    copy->setVertex(0, QEL_3dPoint(9, 9, 9));
    EXPECT_EQ(p->getVertex(0), QEL_3dPoint(0, 0, 0));
    QEL_Polyline3d assigned;
    assigned = *copy;
    EXPECT_EQ(assigned.getVertex(0), QEL_3dPoint(9, 9, 9));
    // Assigning to itself must not clear the list before it is copied; the three vertices have to
    // survive.
    assigned = assigned;
    EXPECT_EQ(assigned.getVertexCount(), 3u);

    QEL_Polyline2d planar(points2d({{2, 3}}));
    EXPECT_EQ(planar.getDimension(), 2);
    EXPECT_TRUE(planar.IsAKindOf("QEL_Geometry2d"));
    // A planar point (x, y) lands at origin + x * (0, 1, 0) + y * (0, 0, 1). So (2, 3) becomes (0,
    // 2, 5 + 3) = (0, 2, 8), and (-1, 0) becomes (0, -1, 5).
    QEL_Plane plane(QEL_3dPoint(0, 0, 5), QEL_3dVector(0, 1, 0), QEL_3dVector(0, 0, 1));
    QEL_Polyline3d placed(plane, make2d({{2, 3}, {-1, 0}}));
    ASSERT_EQ(placed.getVertexCount(), 2u);
    EXPECT_EQ(placed.getVertex(0), QEL_3dPoint(0, 2, 8));
    EXPECT_EQ(placed.getVertex(1), QEL_3dPoint(0, -1, 5));
    // No planar polyline: an empty one, not a crash.
    QEL_Polyline3d none(plane, QEL_Polyline2d_ptr());
    EXPECT_EQ(none.getVertexCount(), 0u);
}

TEST(Polyline, AccessAndEditingRefuseBadIndices)
{
    // The constructor argument creates no vertices; the count is still 0 afterwards.
    QEL_Polyline2d p(3);
    EXPECT_EQ(p.getVertexCount(), 0u);
    EXPECT_EQ(p.getSegmentCount(), 0u);
    EXPECT_EQ(p.getVertex(0), QEL_2dPoint::Unset);
    EXPECT_EQ(p[5], QEL_2dPoint::Unset);
    // A recognisable value, to show that a refused read does not write to its output.
    QEL_2dPoint out(7, 7);
    EXPECT_FALSE(p.getVertex(0, out));
    EXPECT_EQ(out, QEL_2dPoint(7, 7));
    EXPECT_FALSE(p.setVertex(0, QEL_2dPoint(1, 1)));
    EXPECT_FALSE(p.removeVertexAt(0));
    // An insertion index may equal the vertex count, which appends, but may not exceed it. With no
    // vertices, 0 is accepted and 1 is refused.
    EXPECT_FALSE(p.insertVertexAt(1, QEL_2dPoint(1, 1)));
    EXPECT_TRUE(p.insertVertexAt(0, QEL_2dPoint(1, 0)));
    EXPECT_TRUE(p.appendVertex(QEL_2dPoint(2, 0)));
    // The list grows from (1, 0), (2, 0) to (0, 0), (1, 0), (2, 0); the insertion at 3, the
    // current count, then adds (3, 0) at the end. Each x now equals its index.
    EXPECT_TRUE(p.insertVertexAt(0, QEL_2dPoint(0, 0)));
    EXPECT_TRUE(p.insertVertexAt(3, QEL_2dPoint(3, 0)));
    ASSERT_EQ(p.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(p[i], QEL_2dPoint(static_cast<double>(i), 0));
    // Four vertices have segments 0 to 2, so 3 is the first index that is refused.
    EXPECT_EQ(p.getSegmentLength(3), QEL_UNSET);
    EXPECT_EQ(p.getSegmentLength(2), 1.0);
    QEL_2dVector v(5, 5);
    EXPECT_FALSE(p.getSegmentVector(3, v));
    EXPECT_EQ(v, QEL_2dVector(5, 5));
    EXPECT_TRUE(p.getSegmentVector(0, v));
    EXPECT_EQ(v, QEL_2dVector(1, 0));
    ListOfQEL_2dPoint all;
    // The stale entry shows that getVertices replaces the content of the list: 4 points come back,
    // not 5.
    all.Append(QEL_2dPoint(9, 9));
    EXPECT_TRUE(p.getVertices(all));
    EXPECT_EQ(all.size(), 4u);
    EXPECT_TRUE(p.removeVertexAt(1));
    EXPECT_EQ(p[1], QEL_2dPoint(2, 0));
    EXPECT_TRUE(p.removeAllVertices());
    EXPECT_EQ(p.size(), 0u);
}

TEST(Polyline, MovingAVertexToANonFinitePointIsRefused)
{
    const double nan = std::nan(""), inf = HUGE_VAL;
    QEL_Polyline2d flat;
    QEL_Polyline3d space;
    QEL_PolylineCurve3d curve;
    for (int i = 0; i < 3; ++i) {
        flat.appendVertex(QEL_2dPoint(i, 0));
        space.appendVertex(QEL_3dPoint(i, 0, 0));
        curve.appendVertex(QEL_3dPoint(i, 0, 0));
    }
    // The bad value is tried in different coordinates, since a check of x alone would let the
    // others through.
    for (double bad : {nan, inf, -inf}) {
        EXPECT_FALSE(flat.setVertex(1, QEL_2dPoint(bad, 1)));
        EXPECT_FALSE(flat.setVertex(1, QEL_2dPoint(1, bad)));
        EXPECT_FALSE(space.setVertex(1, QEL_3dPoint(1, 1, bad)));
        EXPECT_FALSE(curve.setVertex(1, QEL_3dPoint(bad, 1, 1)));
    }
    EXPECT_EQ(flat[1], QEL_2dPoint(1, 0));
    EXPECT_EQ(space[1], QEL_3dPoint(1, 0, 0));
    EXPECT_EQ(curve.getPointAt(1.0), QEL_3dPoint(1, 0, 0));
    // The refused moves left the vertices at x = 0, 1 and 2, so the length is still 2.
    EXPECT_EQ(flat.getLength(), 2.0);
    // Finite points, the unset one among them, are taken.
    EXPECT_TRUE(flat.setVertex(1, QEL_2dPoint(1, 1)));
    EXPECT_TRUE(space.setVertex(2, QEL_3dPoint::Unset));
    EXPECT_TRUE(curve.setVertex(1, QEL_3dPoint(1, 1, 0)));
    // The path now runs (0, 0), (1, 1), (2, 0), two diagonals of length sqrt(2).
    EXPECT_EQ(flat.getLength(), 2.0 * std::sqrt(2.0));
    EXPECT_EQ(space[2], QEL_3dPoint::Unset);
    EXPECT_NEAR(curve.getPointAt(0.5).Dist(QEL_3dPoint(0.5, 0.5, 0)), 0.0, 1e-15);
}

// With equal input the planar class needs a length above the tolerance, while the spatial class
// also accepts one equal to it. Up to three vertices the distance between the ends decides; with
// four, a single short segment is enough to make the polyline invalid.
TEST(Polyline, ValidityComparesDifferentlyInTheTwins)
{
    // Exactly representable, so that a segment can be exactly this long.
    const double tol = 0.0009765625;
    struct Case {
        std::vector<QEL_2dPoint> v;
        bool valid2d, valid3d;
    };
    const Case cases[] = {
        {{}, false, false},
        {{{0, 0}}, false, false},
        // Three vertices: only the ends count.
        {{{0, 0}, {5, 5}, {0, 0}}, false, false},
        {{{0, 0}, {0, 0}, {1, 0}}, true, true},
        // A segment exactly as long as the tolerance.
        {{{0, 0}, {0.0009765625, 0}}, false, true},
        {{{0, 0}, {1, 0}, {2, 0}, {2.0009765625, 0}}, false, true},
        {{{0, 0}, {1, 0}, {1, 0}, {2, 0}}, false, false},
        {{{0, 0}, {1, 0}, {2, 0}, {3, 0}}, true, true},
    };
    for (Case const& c : cases) {
        QEL_Polyline2d p(points2d(c.v));
        QEL_Polyline3d q(lifted(c.v));
        EXPECT_EQ(p.isValid(tol), c.valid2d) << c.v.size();
        EXPECT_EQ(q.isValid(tol), c.valid3d) << c.v.size();
    }
    // The default tolerance, and a negative one taken as the default.
    QEL_Polyline3d tiny(points3d({{0, 0, 0}, {1e-7, 0, 0}}));
    EXPECT_FALSE(tiny.isValid());
    EXPECT_FALSE(tiny.isValid(-1.0));
    EXPECT_TRUE(tiny.isValid(0.0));
}

TEST(Polyline, ClosureNeedsFourVertices)
{
    // Four vertices with equal ends make the smallest closed polyline, a triangle. With three, the
    // path only runs out and back, and it does not count as closed even though its ends coincide.
    QEL_Polyline2d triangle(points2d({{0, 0}, {1, 0}, {0, 1}, {0, 0}}));
    EXPECT_TRUE(triangle.isClosed(0.0));
    QEL_Polyline2d three(points2d({{0, 0}, {1, 0}, {0, 0}}));
    EXPECT_FALSE(three.isClosed(0.0));
    QEL_Polyline3d gap(points3d({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0.0005}}));
    EXPECT_FALSE(gap.isClosed(0.0));
    // A gap equal to the tolerance counts as closed.
    EXPECT_TRUE(gap.isClosed(0.0005));
    // Clamped to 0.001.
    QEL_Polyline3d wider(points3d({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0.002}}));
    // The requested tolerance of 1.0 is cut to 0.001, so the gap of 0.002 stays open.
    EXPECT_FALSE(wider.isClosed(1.0));
}

TEST(Polyline, DuplicateRunsCollapseOntoTheirFirstVertex)
{
    QEL_Polyline2d p(points2d({{0, 0}, {1, 0}, {1, 0}, {2, 0}}));
    EXPECT_EQ(p.removeDuplicates(0.0), 1u);
    ASSERT_EQ(p.size(), 3u);
    EXPECT_EQ(p[2], QEL_2dPoint(2, 0));

    // Neighbours are 0.4e-3 apart, below the tolerance of 0.5e-3, but the third vertex is already
    // 0.8e-3 from the first. All three followers still go, so a vertex is compared with its
    // neighbour in the run and not with the vertex that is kept.
    QEL_Polyline3d run(points3d({{0, 0, 0}, {0.4e-3, 0, 0}, {0.8e-3, 0, 0}, {1.2e-3, 0, 0}}));
    EXPECT_EQ(run.removeDuplicates(0.0005), 3u);
    ASSERT_EQ(run.size(), 1u);
    EXPECT_EQ(run[0], QEL_3dPoint(0, 0, 0));

    // A last vertex repeating its predecessor goes; a single vertex removes nothing.
    QEL_Polyline2d end(points2d({{0, 0}, {1, 0}, {1, 0}}));
    EXPECT_EQ(end.removeDuplicates(-1.0), 1u);
    EXPECT_EQ(end.size(), 2u);
    QEL_Polyline2d one(points2d({{0, 0}}));
    EXPECT_EQ(one.removeDuplicates(0.0), 0u);
}

// The planar class adds turns with their sign, so opposite turns cancel; the spatial class adds
// their sizes. A gentle zigzag can therefore be straight in the plane and bent in space.
TEST(Polyline, StraightnessSumsSignedTurnsInThePlaneOnly)
{
    // The slopes alternate between 2e-5 and -2e-5, giving turns of about -4e-5, 4e-5 and -4e-5.
    // Their signed sum never exceeds 4e-5 in size, but their sizes add up to 1.2e-4, beyond the
    // bound of 1e-4.
    const std::vector<QEL_2dPoint> zigzag{{0, 0}, {1, 0.00002}, {2, 0}, {3, 0.00002}, {4, 0}};
    EXPECT_TRUE(QEL_Polyline2d(points2d(zigzag)).isLinear(-1.0, 1e-4));
    EXPECT_FALSE(QEL_Polyline3d(lifted(zigzag)).isLinear(-1.0, 1e-4));

    // A first segment shorter than the distance tolerance is compared with nothing, a later short
    // one is skipped.
    const std::vector<QEL_2dPoint> shortFirst{{0, 0}, {1e-5, 1e-5}, {1, 0}, {2, 0}};
    EXPECT_TRUE(QEL_Polyline2d(points2d(shortFirst)).isLinear(1e-4, -1.0));
    // With the default distance tolerance the first segment counts, and its direction of 45
    // degrees differs from the nearly level one after it.
    EXPECT_FALSE(QEL_Polyline2d(points2d(shortFirst)).isLinear(-1.0, -1.0));
    const std::vector<QEL_2dPoint> shortInner{{0, 0}, {1, 0}, {1, 1e-5}, {2, 0}};
    EXPECT_TRUE(QEL_Polyline3d(lifted(shortInner)).isLinear(1e-4, -1.0));
    // Here the upright segment of 1e-5 is no longer skipped and brings in a turn of 90 degrees.
    EXPECT_FALSE(QEL_Polyline3d(lifted(shortInner)).isLinear(-1.0, -1.0));
    // The turn is about 0.01 radians, too much for the default angle tolerance but within 0.1.
    const std::vector<QEL_2dPoint> bent{{0, 0}, {1, 0}, {2, 0.01}};
    EXPECT_FALSE(QEL_Polyline2d(points2d(bent)).isLinear(-1.0, -1.0));
    EXPECT_TRUE(QEL_Polyline2d(points2d(bent)).isLinear(-1.0, 0.1));
    // Two vertices have no turn to measure and are straight; a single vertex has no segment and is
    // not.
    EXPECT_TRUE(QEL_Polyline2d(points2d({{0, 0}, {1, 1}})).isLinear(-1.0, -1.0));
    EXPECT_FALSE(QEL_Polyline2d(points2d({{0, 0}})).isLinear(-1.0, -1.0));
}

// For append the index is the first vertex taken from the other polyline, for prepend it is the
// last one, inclusive. NO_INDEX takes the whole polyline, and so does an append index past its
// end.
TEST(Polyline, AppendAndPrependTakeTheNamedRanges)
{
    auto ids = [](QEL_Polyline2d const& p) {
        std::vector<double> x;
        for (std::size_t i = 0; i < p.size(); ++i)
            x.push_back(p[i].x);
        return x;
    };
    const QEL_Polyline2d_ptr other = make2d({{10, 0}, {11, 0}, {12, 0}});
    struct Case {
        bool append;
        std::size_t index, added;
        std::vector<double> x;
    };
    const std::size_t none = QEL_Polyline2d::NO_INDEX;
    // With index 1 and the other polyline 10, 11, 12, append takes 11 and 12, while prepend takes
    // 10 and 11.
    for (Case const& c : {Case{true, none, 3, {0, 1, 10, 11, 12}}, Case{true, 1, 2, {0, 1, 11, 12}},
                          Case{true, 7, 3, {0, 1, 10, 11, 12}}, Case{false, none, 3, {10, 11, 12, 0, 1}},
                          Case{false, 0, 1, {10, 0, 1}}, Case{false, 1, 2, {10, 11, 0, 1}}}) {
        QEL_Polyline2d p(points2d({{0, 0}, {1, 0}}));
        EXPECT_EQ(c.append ? p.append(other, c.index) : p.prepend(other, c.index), c.added);
        EXPECT_EQ(ids(p), c.x);
    }
    // Nothing from an empty or invalid other; the receiver is not tested.
    QEL_Polyline2d p(points2d({{0, 0}}));
    EXPECT_EQ(p.append(QEL_Polyline2d_ptr(), none), 0u);
    // Two equal vertices have no length between their ends, so this polyline is invalid and
    // contributes nothing.
    EXPECT_EQ(p.append(make2d({{5, 5}, {5, 5}}), none), 0u);
    EXPECT_EQ(p.append(other, 2), 1u);
    EXPECT_EQ(ids(p), (std::vector<double>{0, 12}));
}

TEST(Polyline, AppendingToItselfCopiesTheRangeFirst)
{
    // Enough vertices that the list has to grow while it is appended to.
    std::vector<QEL_2dPoint> v;
    for (int i = 0; i < 40; ++i)
        v.push_back(QEL_2dPoint(i, 0));
    QEL_Polyline2d_ptr p = make2d(v);
    // Source and receiver share one list. Reading from it while it grows could use moved storage
    // or run on into the vertices just added.
    EXPECT_EQ(p->append(p, QEL_Polyline2d::NO_INDEX), 40u);
    ASSERT_EQ(p->size(), 80u);
    for (std::size_t i = 0; i < 80; ++i)
        EXPECT_EQ((*p)[i], QEL_2dPoint(static_cast<double>(i % 40), 0));
    // Prepending up to index 1 takes vertices 0 and 1, so the list starts with x = 0, 1 and then
    // the old 0.
    EXPECT_EQ(p->prepend(p, 1), 2u);
    EXPECT_EQ((*p)[0], QEL_2dPoint(0, 0));
    EXPECT_EQ((*p)[1], QEL_2dPoint(1, 0));
    EXPECT_EQ((*p)[2], QEL_2dPoint(0, 0));
}

TEST(Polyline, SegmentExtremesReportTheHighestIndexOfEqualOnes)
{
    std::size_t index = 0;
    // The lengths are 2, 1, 2, so segments 0 and 2 tie and the higher index is reported.
    QEL_Polyline2d longest(points2d({{0, 0}, {2, 0}, {3, 0}, {5, 0}}));
    EXPECT_EQ(longest.computeMaximalSegmentLength(index), 2.0);
    EXPECT_EQ(index, 2u);
    QEL_Polyline2d shortest(points2d({{0, 0}, {1, 0}, {3, 0}, {4, 0}}));
    EXPECT_EQ(shortest.computeMinimalSegmentLength(index), 1.0);
    EXPECT_EQ(index, 2u);
    QEL_Polyline3d single(points3d({{1, 1, 1}}));
    EXPECT_EQ(single.computeMaximalSegmentLength(index), 0.0);
    // Without a segment the length is 0 and the index is set to NO_INDEX, replacing the 2 left by
    // the call before.
    EXPECT_EQ(index, QEL_Polyline3d::NO_INDEX);
    EXPECT_EQ(single.computeMinimalSegmentLength(index), 0.0);
    EXPECT_EQ(single.getLength(), 0.0);
}

TEST(Polyline, RevertBoxAndTransform)
{
    QEL_Polyline3d p(points3d({{0, 0, 0}, {1, 2, 0}, {3, -1, 4}}));
    EXPECT_TRUE(p.revert());
    EXPECT_EQ(p[0], QEL_3dPoint(3, -1, 4));
    EXPECT_EQ(p[2], QEL_3dPoint(0, 0, 0));
    QEL_BoundingBox3d box;
    EXPECT_TRUE(p.getBoundingBox(box));
    EXPECT_EQ(box.getMinCorner(), QEL_3dPoint(0, -1, 0));
    EXPECT_EQ(box.getMaxCorner(), QEL_3dPoint(3, 2, 4));
    // A translation by (1, 1, 1). Vertex 2 is the former first vertex (0, 0, 0) because of the
    // reversal above.
    EXPECT_TRUE(p.transform(QEL_Transformation3d(QEL_3dVector(1, 1, 1))));
    EXPECT_EQ(p[2], QEL_3dPoint(1, 1, 1));

    // Reversal is refused for an invalid polyline, here one whose two vertices coincide.
    QEL_Polyline3d invalid(points3d({{1, 1, 1}, {1, 1, 1}}));
    EXPECT_FALSE(invalid.revert());
    QEL_Polyline2d empty;
    // The box starts out non-empty, so the check shows that an empty polyline resets it and still
    // reports success.
    QEL_BoundingBox2d emptyBox(QEL_2dPoint(0, 0), QEL_2dPoint(1, 1));
    EXPECT_TRUE(empty.getBoundingBox(emptyBox));
    EXPECT_TRUE(emptyBox.isEmpty());
}
