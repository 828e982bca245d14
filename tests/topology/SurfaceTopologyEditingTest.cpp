#include <gtest/gtest.h>

#include "FaceFixtures.h"
#include "SurfaceTopologyAccess.h"
#include "qel/topology/MultiFace.h"

using namespace qel_test;

namespace {

// A face over the unit square patch at (x, y), trimmed to its whole domain.
QEL_Face_ptr squareFace(double x, double y)
{
    QEL_Face_ptr f = face(square3d(x, y));
    EXPECT_TRUE(f->setOuterLoop(square(0, 0, 1, 1), false));
    return f;
}

void expectFree(QEL_SurfaceTopology& t)
{
    auto& edges = Access::halfEdges(t);
    for (size_t i = 0; i < edges.size(); ++i) {
        EXPECT_EQ(edges[i]->twin, nullptr);
        EXPECT_EQ(edges[i]->conti, -1);
        EXPECT_EQ(edges[i]->isoConti, -1);
    }
    for (size_t i = 0; i < Access::vertices(t).size(); ++i)
        EXPECT_EQ(Access::vertices(t)[i]->halfEdges.size(), 2u);
}

} // namespace

TEST(SurfaceTopologyEditing, RemovingAGluedUnitFreesItsNeighbours)
{
    QEL_SurfaceTopology t = glued(entities({g(square3d(0, 0)), g(square3d(1, 0)), g(square3d(2, 0))}));
    ASSERT_EQ(twinned(t), 4u);
    t.setConti(1);
    const QEL_Geometry3d_ptr middle = t.getFaceEntity(1);
    EXPECT_FALSE(t.removeFaceEntity(QEL_Geometry3d_ptr()));
    EXPECT_FALSE(t.removeFaceEntity(g(square3d(0, 0))));
    ASSERT_TRUE(t.removeFaceEntity(middle));
    EXPECT_EQ(t.getFaceCount(), 2u);
    EXPECT_EQ(Access::halfEdges(t).size(), 8u);
    // The vertices the three squares shared split into one per square.
    EXPECT_EQ(Access::vertices(t).size(), 8u);
    expectFree(t);
    EXPECT_EQ(brokenRecordRule(t), nullptr);
}

TEST(SurfaceTopologyEditing, DisconnectingHalfEdgesAndLoops)
{
    QEL_SurfaceTopology t = glued(entities({g(square3d(0, 0)), g(square3d(1, 0))}));
    // A free side whose ends hold two entries each: nothing to do.
    Access::HalfEdge* free0 = Access::onSide(t, 0, 3);
    ASSERT_EQ(free0->twin, nullptr);
    EXPECT_TRUE(Access::disconnect(t, free0));
    EXPECT_FALSE(Access::disconnect(t, nullptr));
    EXPECT_EQ(Access::vertices(t).size(), 6u);

    // The shared side at the border of the set comes apart at both ends.
    Access::HalfEdge* shared = Access::onSide(t, 0, 1);
    ASSERT_NE(shared->twin, nullptr);
    EXPECT_TRUE(Access::disconnect(t, shared));
    EXPECT_EQ(Access::vertices(t).size(), 8u);
    expectFree(t);
    EXPECT_EQ(brokenRecordRule(t), nullptr);

    // Gluing again, then freeing a loop.
    t.updateTopology();
    ASSERT_EQ(twinned(t), 2u);
    EXPECT_TRUE(Access::disconnectLoop(t, 1, 0));
    expectFree(t);
    EXPECT_EQ(brokenRecordRule(t), nullptr);
}

TEST(SurfaceTopologyEditing, InteriorPairWithoutOtherBordersStaysGlued)
{
    // Round the middle vertex of a 2 x 2 grid every side is glued: no end can split.
    QEL_SurfaceTopology t =
        glued(entities({g(square3d(0, 0)), g(square3d(1, 0)), g(square3d(0, 1)), g(square3d(1, 1))}));
    Access::HalfEdge* inner = nullptr;
    for (size_t i = 0; i < Access::halfEdges(t).size(); ++i) {
        Access::HalfEdge* h = Access::halfEdges(t)[i];
        if (h->twin && pointAt(h, 0.5).Dist(QEL_3dPoint(1, 0.5, 0)) < 1e-12)
            inner = h;
    }
    ASSERT_NE(inner, nullptr);
    // Its start or end holds the grid's border; the other end the middle vertex: split only there.
    EXPECT_TRUE(Access::disconnect(t, inner));
    EXPECT_EQ(inner->twin, nullptr);
    EXPECT_EQ(brokenRecordRule(t), nullptr);
    EXPECT_EQ(twinned(t), 6u);
}

TEST(SurfaceTopologyEditing, EvaluateAfterEditsGluesAsFromScratch)
{
    QEL_SurfaceTopology t =
        glued(entities({g(square3d(0, 0)), g(square3d(1, 0)), g(square3d(0, 1)), g(square3d(1, 1))}));
    const size_t edges = Access::halfEdges(t).size(), vertices = Access::vertices(t).size();
    EXPECT_TRUE(Access::disconnectLoop(t, 0, 0));
    EXPECT_TRUE(Access::disconnectLoop(t, 3, 0));
    EXPECT_EQ(twinned(t), 0u);
    t.evaluateTopology();
    EXPECT_EQ(Access::halfEdges(t).size(), edges);
    EXPECT_EQ(Access::vertices(t).size(), vertices);
    EXPECT_EQ(twinned(t), 8u);
    EXPECT_EQ(brokenRecordRule(t), nullptr);
}

TEST(SurfaceTopologyEditing, ReplacingAnEntity)
{
    const QEL_Face_ptr left = squareFace(0, 0), right = squareFace(1, 0);
    QEL_SurfaceTopology t = glued(entities({QEL_Geometry3d_ptr(left), QEL_Geometry3d_ptr(right)}));
    ASSERT_EQ(twinned(t), 2u);
    Access::HalfEdge* kept = Access::halfEdges(t)[0]->twin ? Access::halfEdges(t)[0] : nullptr;
    for (size_t i = 0; !kept; ++i)
        kept = Access::halfEdges(t)[i]->twin ? Access::halfEdges(t)[i] : nullptr;

    // A face of the same box and trims keeps every twin.
    const QEL_Face_ptr same = squareFace(0, 0);
    ASSERT_TRUE(t.replaceFaceEntity(QEL_Geometry3d_ptr(left), QEL_Geometry3d_ptr(same)));
    EXPECT_EQ(t.getFaceEntity(0).DataPtr(), same.DataPtr());
    EXPECT_EQ(twinned(t), 2u);
    EXPECT_EQ(brokenRecordRule(t), nullptr);
    EXPECT_EQ(Access::units(t)[0]->component, static_cast<size_t>(-2));
    EXPECT_TRUE(Access::units(t)[0]->isMaster);
    // The kept loops hold the new face's trims.
    for (size_t i = 0; i < Access::units(t)[0]->loops[0]->halfEdges.size(); ++i)
        EXPECT_EQ(Access::units(t)[0]->loops[0]->halfEdges[i]->trim->getSurface().DataPtr(),
                  same->getSurface().DataPtr());

    // Kinds: a multi-face for a face is refused, a surface for a face is taken.
    QEL_MultiFace_ptr multi;
    multi.Create(new QEL_MultiFace(*squareFace(0, 0), true));
    const size_t edges = Access::halfEdges(t).size();
    EXPECT_FALSE(t.replaceFaceEntity(QEL_Geometry3d_ptr(same), QEL_Geometry3d_ptr(multi)));
    EXPECT_FALSE(t.replaceFaceEntity(QEL_Geometry3d_ptr(same), QEL_Geometry3d_ptr()));
    EXPECT_FALSE(t.replaceFaceEntity(QEL_Geometry3d_ptr(multi), QEL_Geometry3d_ptr(same)));
    EXPECT_EQ(Access::halfEdges(t).size(), edges);
    EXPECT_EQ(twinned(t), 2u);
    // A larger surface changes the box: every loop is rebuilt free.
    const QEL_Surface3d_ptr wide = patch(QEL_3dPoint(0, 0, 0), QEL_3dPoint(1, 0, 0), QEL_3dPoint(1, 1, 0),
                                         QEL_3dPoint(0, 1, 0));
    ASSERT_TRUE(wide->trim(QEL_PARAM_U, QEL_Interval(0.0, 0.5)));
    ASSERT_TRUE(t.replaceFaceEntity(QEL_Geometry3d_ptr(same), g(wide)));
    EXPECT_EQ(twinned(t), 0u);
    EXPECT_EQ(brokenRecordRule(t), nullptr);
    // Nothing to match: the old loops go.
    Access::updateLoopsWithNone(t, 1);
    EXPECT_EQ(Access::units(t)[1]->loops.size(), 0u);
    EXPECT_EQ(brokenRecordRule(t), nullptr);
}

TEST(SurfaceTopologyEditing, UpdatingAFaceTrimsItsReferenceSurface)
{
    const QEL_Face_ptr f = squareFace(0, 0);
    QEL_SurfaceTopology t;
    t.setFaceEntities(entities({QEL_Geometry3d_ptr(f), g(square3d(3, 0))}), true);
    EXPECT_FALSE(t.updateFaceEntity(t.getFaceEntity(1)));
    EXPECT_FALSE(t.updateFaceEntity(QEL_Geometry3d_ptr()));
    ASSERT_TRUE(f->getSurface()->trim(QEL_PARAM_V, QEL_Interval(0.0, 0.5)));
    ASSERT_TRUE(t.updateFaceEntity(QEL_Geometry3d_ptr(f)));
    const QEL_BoundingBox2d box = Access::units(t)[0]->referenceSurface->getDomain();
    EXPECT_EQ(box.getMaxCorner().y, 0.5);
    EXPECT_EQ(box.getMaxCorner().x, 1.0);
}
