/*
 * Checks the read-only queries of a glued topology on small sets of unit squares whose answers can
 * be worked out by hand. Each test glues its squares and, where the answer depends on continuity,
 * writes the levels straight into the half-edges instead of measuring them. It then compares
 * neighbours, counts, tables, components or border chains with the known layout. Queries by
 * component need updateComponents first; until then a unit's component reads as NONE.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "SurfaceTopologyAccess.h"

using namespace qel_test;

namespace {

// The "no index" value: getNeighbor leaves it in the sub-face when it finds no neighbour, and a
// unit has it as component until the components are built.
constexpr size_t NONE = static_cast<size_t>(-2);

// Sets the continuity of the glued pair whose middle lies at p.
void setPairConti(QEL_SurfaceTopology& t, QEL_3dPoint const& p, int conti)
{
    // The level goes to both half-edges of the pair, so a query sees the same value from either
    // face. A point that is the middle of no glued pair changes nothing and raises no failure, so
    // p must be exact to 1e-9.
    auto& edges = Access::halfEdges(t);
    for (size_t i = 0; i < edges.size(); ++i)
        if (edges[i]->twin && pointAt(edges[i], 0.5).Dist(p) < 1e-9)
            edges[i]->conti = edges[i]->twin->conti = conti;
}

// The 2 x 2 grid of unit squares: faces 0 (0, 0), 1 (1, 0), 2 (0, 1), 3 (1, 1).
QEL_SurfaceTopology grid()
{
    return glued(entities({g(square3d(0, 0)), g(square3d(1, 0)), g(square3d(0, 1)), g(square3d(1, 1))}));
}

} // namespace

TEST(SurfaceTopologyQueries, NeighborInsideAnEdgeFollowsTheContinuity)
{
    QEL_SurfaceTopology t = glued(entities({g(square3d(0, 0)), g(square3d(1, 0))}));
    ASSERT_EQ(twinned(t), 2u);
    // Starting at 7, an index no face here has, shows that the calls really write their results.
    size_t face2 = 7, sub = 7;
    QEL_2dPoint uv2;
    // Square (0, 0) has u = x, v = y: its right edge is u = 1.
    const QEL_2dPoint at(1.0, 0.3);
    setPairConti(t, QEL_3dPoint(1, 0.5, 0), 1);
    EXPECT_EQ(t.getNeighbor(0, at, QEL_2dVector(1, 0), face2, sub, uv2), 1);
    EXPECT_EQ(face2, 1u);
    EXPECT_EQ(sub, 0u);
    EXPECT_NEAR(uv2[0], 0.0, 1e-9);
    EXPECT_NEAR(uv2[1], 0.3, 1e-9);

    setPairConti(t, QEL_3dPoint(1, 0.5, 0), -1);
    // The squares are still glued, but level -1 counts as no neighbour: the query hands back its
    // own face and the uv it was given.
    EXPECT_EQ(t.getNeighbor(0, at, QEL_2dVector(1, 0), face2, sub, uv2), -1);
    EXPECT_EQ(face2, 0u);
    EXPECT_EQ(sub, NONE);
    EXPECT_EQ(uv2, at);

    // A border edge, a point on no edge, a bad face and a bad point: no neighbour.
    const struct {
        size_t face;
        QEL_2dPoint uv;
    } none[] = {{0, QEL_2dPoint(0.0, 0.5)}, {0, QEL_2dPoint(0.5, 0.5)}, {5, QEL_2dPoint(1.0, 0.5)},
                {0, QEL_2dPoint(std::nan(""), 0.5)}, {0, QEL_2dPoint::Unset}};
    for (auto const& c : none)
        EXPECT_EQ(t.getNeighbor(c.face, c.uv, QEL_2dVector(1, 0), face2, sub, uv2), -1);
}

TEST(SurfaceTopologyQueries, NeighborAtAVertexTakesTheBetterWayRound)
{
    QEL_SurfaceTopology t = grid();
    ASSERT_EQ(twinned(t), 8u);
    // Round the middle vertex: 0-1 and 1-3 give 2, 3-2 gives 0, 2-0 gives 2.
    setPairConti(t, QEL_3dPoint(1, 0.5, 0), 2);
    setPairConti(t, QEL_3dPoint(1.5, 1, 0), 2);
    setPairConti(t, QEL_3dPoint(1, 1.5, 0), 0);
    setPairConti(t, QEL_3dPoint(0.5, 1, 0), 2);
    size_t face2 = 7, sub = 7;
    QEL_2dPoint uv2;
    // A way round is as good as its weakest edge, and the better way wins. Through face 1 that is
    // min(2, 2) = 2, through face 2 min(2, 0) = 0, so the answer is 2. Face 3 starts at (1, 1),
    // hence its uv of (0, 0).
    EXPECT_EQ(t.getNeighbor(0, QEL_2dPoint(1, 1), QEL_2dVector(1, 1), face2, sub, uv2), 2);
    EXPECT_EQ(face2, 3u);
    EXPECT_NEAR(uv2.Dist(QEL_2dPoint(0, 0)), 0.0, 1e-12);
    // Back again: 3-1-0 gives 2, 3-2-0 gives 0.
    EXPECT_EQ(t.getNeighbor(3, QEL_2dPoint(0, 0), QEL_2dVector(-1, -1), face2, sub, uv2), 2);
    EXPECT_EQ(face2, 0u);
    EXPECT_NEAR(uv2.Dist(QEL_2dPoint(1, 1)), 0.0, 1e-12);
    // Through the 0 edge either way round.
    setPairConti(t, QEL_3dPoint(1, 0.5, 0), 0);
    // Now both ways have a 0 edge. Level 0 still names a neighbour, unlike -1.
    EXPECT_EQ(t.getNeighbor(0, QEL_2dPoint(1, 1), QEL_2dVector(1, 1), face2, sub, uv2), 0);
    // A corner of the grid has no other corner.
    EXPECT_EQ(t.getNeighbor(0, QEL_2dPoint(0, 0), QEL_2dVector(-1, -1), face2, sub, uv2), -1);
    EXPECT_EQ(face2, 0u);
}

TEST(SurfaceTopologyQueries, CountsAndTablesAgree)
{
    QEL_SurfaceTopology t = grid();
    const size_t all = Access::halfEdges(t).size();
    setPairConti(t, QEL_3dPoint(1, 0.5, 0), 1);
    setPairConti(t, QEL_3dPoint(1.5, 1, 0), -1);
    EXPECT_EQ(t.getBorderEdgeCount(false), 8u);
    // Three pairs keep their continuity unknown (-1) from the gluing, one was set to -1.
    EXPECT_EQ(t.getBorderEdgeCount(true), 8u + 2u * 3u);
    // The flag is turned round between the two calls because it adds the pairs at -1 to either
    // count. With true, 8 twinned and 8 border half-edges make 16; with false, only the pair at
    // level 1 counts as twinned, so 2 + 14 = 16.
    for (bool flag : {false, true})
        EXPECT_EQ(t.getTwinnedEdgeCount(flag) + t.getBorderEdgeCount(!flag), all);

    QEL_SurfaceTopologyBorderInfo border;
    t.getBorderInfo(border, false);
    ASSERT_EQ(border.size(), 8u);
    for (size_t r = 0; r < border.size(); ++r) {
        EXPECT_LT(border.unit[r], 4u);
        EXPECT_EQ(border.face[r], 0u);
        EXPECT_EQ(border.loop[r], 0u);
        // A plain surface names its sides and reports the interval in u or v.
        EXPECT_LT(border.edge[r], 4u);
        EXPECT_EQ(border.interval[r].getLength(), 1.0);
    }
    ListOfQEL_3dPoint points;
    QEL_ListOfInt values;
    t.getBorderInfo(points, values, false);
    ASSERT_EQ(points.size(), 8u);
    for (size_t i = 0; i < points.size(); ++i) {
        // The middle of a side of the grid's border.
        const double x = points[i].x, y = points[i].y;
        EXPECT_TRUE(std::fabs(x) < 1e-12 || std::fabs(x - 2) < 1e-12 || std::fabs(y) < 1e-12 ||
                    std::fabs(y - 2) < 1e-12);
        // For the middle (0.5, 0) this is 0.5 + 1 = 1.5; a corner of the grid would give 2.
        EXPECT_NEAR(std::fabs(x - 1) + std::fabs(y - 1), 1.5, 1e-12);
    }
    t.getBorderInfo(points, values, true);
    // Going from 8 to 16, not to the 14 of getBorderEdgeCount(true), shows that this flag does not
    // mean "add the pairs at -1".
    EXPECT_EQ(points.size(), 16u);

    QEL_SurfaceTopologyNeighborhoodInfo rows;
    t.getNeighborhoodInfo(rows);
    // One row stands for a whole pair, and the three pairs at -1 are left out. Which of units 0
    // and 1 comes first is left open, so only their sum is checked.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows.conti[0], 1);
    EXPECT_EQ(rows.unit[0][0] + rows.unit[1][0], 1u);
    t.getNeighborhoodInfo(points, values, false);
    // This form does report the pairs at -1: four points for the four inner sides, such as (1,
    // 0.5) with 0 + 0.5 = 0.5.
    ASSERT_EQ(points.size(), 4u);
    for (size_t i = 0; i < points.size(); ++i)
        EXPECT_NEAR(std::fabs(points[i].x - 1) + std::fabs(points[i].y - 1), 0.5, 1e-12);

    QEL_SurfaceTopology lone = glued(entities({g(square3d(0, 0)), g(square3d(5, 0))}));
    // rows still holds the row from the grid, so a size of 0 also shows that the call empties it.
    lone.getNeighborhoodInfo(rows);
    EXPECT_EQ(rows.size(), 0u);
}

TEST(SurfaceTopologyQueries, EntitiesAndComponents)
{
    QEL_SurfaceTopology t = glued(entities({g(square3d(0, 0)), g(square3d(1, 0)), g(square3d(5, 5))}));
    ListOfQEL_Geometry3d_ptr list;
    t.getFaceEntities(list);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[2].DataPtr(), t.getFaceEntity(2).DataPtr());
    EXPECT_TRUE(t.getFaceEntity(3).IsNull());
    EXPECT_TRUE(t.getSurface(3).IsNull());
    ListOfQEL_Surface3d_ptr surfaces;
    t.getSurfaces(surfaces);
    EXPECT_EQ(surfaces.size(), 3u);

    // Before the components are built.
    QEL_ListOfSizeType components;
    QEL_ListOfBool flipped, orientable;
    ListOfQEL_3dPoint points;
    t.getComponentInfo(points, components, flipped, orientable, false);
    ASSERT_EQ(components.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(components[i], NONE);
        EXPECT_FALSE(orientable[i]);
    }
    // A quarter along a side of the square.
    EXPECT_NEAR(std::fabs(points[2].x - 5.5) + std::fabs(points[2].y - 5.5), 0.75, 1e-12);
    // With one distance exactly 0.5 and the sum 0.75, the other must be 0.25, as at (5.25, 5).
    EXPECT_TRUE(std::fabs(points[2].x - 5.5) == 0.5 || std::fabs(points[2].y - 5.5) == 0.5);

    t.updateComponents();
    ASSERT_EQ(t.getComponentCount(), 2u);
    QEL_ListOfSizeType faces;
    bool orient = false;
    // The component is looked up through a unit, so the test does not depend on how components are
    // numbered.
    t.getFaceEntities(t.getComponentIndex(0), list, faces, flipped, orient);
    EXPECT_EQ(faces.size(), 2u);
    EXPECT_TRUE(orient);
    t.getFaceEntityIndices(t.getComponentIndex(2), faces);
    ASSERT_EQ(faces.size(), 1u);
    EXPECT_EQ(faces[0], 2u);
    orient = false;
    // With two components, index 2 is one past the end. The lists still hold entries from the
    // calls above, so the zero sum shows that they are emptied.
    t.getFaceEntities(2, list, faces, flipped, orient);
    EXPECT_EQ(list.size() + faces.size() + flipped.size(), 0u);
    EXPECT_FALSE(orient);
    t.getComponentInfo(components, flipped, true);
    EXPECT_EQ(components.size(), 6u);
}

TEST(SurfaceTopologyQueries, BorderChainsAreClosedWithTheirTurns)
{
    QEL_SurfaceTopology t = grid();
    t.updateComponents();
    ListOfListOfQEL_CurveOnSurface3d_ptr curves;
    ListOfQEL_ListOfDouble angles;
    ListOfQEL_ListOfSizeType faces;
    ListOfListOfQEL_2dPoint starts2d;
    ListOfListOfQEL_3dPoint starts;
    t.getBorderInfo(0, curves, angles, faces, starts2d, starts, false);
    ASSERT_EQ(curves.size(), 1u);
    ASSERT_EQ(curves[0].size(), 8u);
    double turn = 0.0;
    for (size_t k = 0; k < 8; ++k) {
        turn += angles[0][k];
        // Each piece starts where the one before it ends.
        QEL_3dPoint end;
        // (k + 7) % 8 is the piece before k; for k = 0 it is piece 7, which checks that the chain
        // closes.
        curves[0][(k + 7) % 8]->evalPointAt(curves[0][(k + 7) % 8]->getDomain().getMax(), end);
        EXPECT_NEAR(starts[0][k].Dist(end), 0.0, 1e-12);
    }
    // A simple closed border turns once round.
    EXPECT_NEAR(std::fabs(turn), 2 * M_PI, 1e-9);
    // Another component adds nothing.
    t.getBorderInfo(1, curves, angles, faces, starts2d, starts, false);
    // Unlike getFaceEntities, this call leaves the chains already in the lists alone when the
    // component does not exist.
    EXPECT_EQ(curves.size(), 1u);
}
