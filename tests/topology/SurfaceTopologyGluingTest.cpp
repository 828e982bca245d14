#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <vector>

#include "SurfaceTopologyAccess.h"
#include "qel/topology/detail/GluingSearch.h"
#include "qel/utils/ConstructionUtils.h"

using namespace qel_test;

namespace {

// Every glued pair lies on one curve in space, ends meeting their partner's ends.
void expectPairsCoincide(QEL_SurfaceTopology& t, double tol)
{
    auto& edges = Access::halfEdges(t);
    for (size_t i = 0; i < edges.size(); ++i) {
        auto* h = edges[i];
        if (!h->twin)
            continue;
        const bool opposite = h->vertex != h->twin->vertex;
        for (double s : {0.0, 0.5, 1.0})
            EXPECT_LE(pointAt(h, s).Dist(pointAt(h->twin, opposite ? 1.0 - s : s)), tol);
    }
}

} // namespace

TEST(SurfaceTopologyGluing, MatchingGridGluesWholeEdges)
{
    QEL_SurfaceTopology t = glued(entities({g(square3d(0, 0)), g(square3d(1, 0)), g(square3d(0, 1)),
                                            g(square3d(1, 1))}));
    EXPECT_EQ(Access::halfEdges(t).size(), 16u);
    EXPECT_EQ(twinned(t), 8u);
    EXPECT_EQ(Access::vertices(t).size(), 9u);
    expectPairsCoincide(t, 1e-9);
    t.updateComponents();
    EXPECT_EQ(t.getComponentCount(), 1u);
    EXPECT_TRUE(t.isComponentOrientable(0));
    // Gluing again changes nothing.
    t.updateTopology();
    EXPECT_EQ(Access::halfEdges(t).size(), 16u);
    EXPECT_EQ(twinned(t), 8u);
}

TEST(SurfaceTopologyGluing, PartlySharedEdgesAreCutWhereTheyMeet)
{
    {
        // A long lower edge under two short ones: one cut at x = 1 (the short ones share a side too).
        QEL_SurfaceTopology t = glued(entities({rect(0, 0, 2, 1), rect(0, 1, 1, 2), rect(1, 1, 2, 2)}));
        EXPECT_EQ(Access::units(t)[0]->loops[0]->halfEdges.size(), 5u);
        EXPECT_EQ(twinned(t), 6u);
        expectPairsCoincide(t, 1e-6);
        auto* top = TopologyAccess::onSide(t, 0, QEL_SIDE_V_MAX);
        ASSERT_NE(top->twin, nullptr);
        EXPECT_NEAR(std::min(pointAt(top, 0.0).Dist(QEL_3dPoint(1, 1, 0)),
                             pointAt(top, 1.0).Dist(QEL_3dPoint(1, 1, 0))),
                    0.0, 1e-6);
    }
    {
        // A short edge inside a long one: the long one is cut twice, its middle glued.
        QEL_SurfaceTopology t = glued(entities({rect(0, 0, 3, 1), rect(1, 1, 2, 2)}));
        EXPECT_EQ(Access::units(t)[0]->loops[0]->halfEdges.size(), 6u);
        EXPECT_EQ(twinned(t), 2u);
        expectPairsCoincide(t, 1e-6);
    }
    {
        // Two edges overlapping in the middle: both cut, the overlaps glued.
        QEL_SurfaceTopology t = glued(entities({rect(0, 0, 2, 1), rect(1, 1, 3, 2)}));
        EXPECT_EQ(Access::units(t)[0]->loops[0]->halfEdges.size(), 5u);
        EXPECT_EQ(Access::units(t)[1]->loops[0]->halfEdges.size(), 5u);
        EXPECT_EQ(twinned(t), 2u);
        expectPairsCoincide(t, 1e-6);
    }
    {
        // One shared corner and a part of the run: cut there, the rest stays free.
        QEL_SurfaceTopology t = glued(entities({rect(0, 0, 2, 1), rect(0, 1, 1, 2)}));
        EXPECT_EQ(Access::units(t)[0]->loops[0]->halfEdges.size(), 5u);
        EXPECT_EQ(twinned(t), 2u);
        expectPairsCoincide(t, 1e-6);
    }
}

TEST(SurfaceTopologyGluing, RefusedAndTinyPartsStayFree)
{
    {
        QEL_SurfaceTopology t;
        t.setFaceEntities(entities({g(square3d(0, 0)), g(square3d(1, 0))}), false);
        t.setTolerances(1e-3, 0, 0, 0, 0);
        t.resetMasters();
        t.updateTopology();
        EXPECT_EQ(twinned(t), 0u);
        // One master is enough.
        Access::units(t)[1]->isMaster = true;
        t.updateTopology();
        EXPECT_EQ(twinned(t), 2u);
    }
    {
        // Squares too small for the size limit: sides below about 2.7 gaps.
        const double e = 2e-3;
        QEL_SurfaceTopology t = glued(entities({rect(0, 0, e, e), rect(e, 0, 2 * e, e)}), 1e-3);
        EXPECT_EQ(twinned(t), 0u);
    }
    {
        // A gap wider than the tolerance.
        QEL_SurfaceTopology t = glued(entities({rect(0, 0, 1, 1), rect(1.01, 0, 2, 1)}));
        EXPECT_EQ(twinned(t), 0u);
    }
}

TEST(SurfaceTopologyGluing, TwistedRingIsNotOrientable)
{
    const QEL_3dPoint a00(0, 0, 0), a10(1, 0, 0), a11(1, 1, 0), a01(0, 1, 0);
    const QEL_3dPoint b10(2, 0, 1), b11(2, 1, 1);
    QEL_SurfaceTopology t = glued(entities({g(patch(a00, a10, a11, a01)), g(patch(a10, b10, b11, a11)),
                                            g(patch(b10, a01, a00, b11))}));
    EXPECT_EQ(twinned(t), 6u);
    t.updateComponents();
    EXPECT_EQ(t.getComponentCount(), 1u);
    EXPECT_FALSE(t.isComponentOrientable(0));
}

namespace {
QEL_SurfaceTopology::TopoNode* nodeThrough(QEL_3dPoint const& a, QEL_3dPoint const& b)
{
    auto* node = new QEL_SurfaceTopology::TopoNode;
    for (size_t k = 0; k < 5; ++k)
        node->points.Append(a + (b - a) * (static_cast<double>(k) / 4.0));
    EXPECT_TRUE(QEL_ConstructionUtils::evalBoundingCuboid(node->points, node->box, 1e-3));
    return node;
}
} // namespace

TEST(SurfaceTopologyGluing, ShortBoxBetweenDoesNotHideALongOne)
{
    // Sorted along every axis: the small box at the origin, a small one further on, then the
    // centre of the long box that reaches back to the origin.
    qel_detail::GluingSearch search(1e-3, 3);
    search.addNode(nodeThrough(QEL_3dPoint(0, 0, 0), QEL_3dPoint(0.1, 0.1, 0.1)), nullptr);
    search.addNode(nodeThrough(QEL_3dPoint(1.5, 1.5, 1.5), QEL_3dPoint(1.6, 1.6, 1.6)), nullptr);
    search.addNode(nodeThrough(QEL_3dPoint(0, 0, 0), QEL_3dPoint(6, 6, 6)), nullptr);
    QEL_ListOfSizeType found;
    search.findOverlappingNodes(search.node(0), found);
    EXPECT_TRUE(found.contains(2, false));
}

TEST(SurfaceTopologyGluing, CandidateSearchEqualsBruteForceOverlap)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<double> at(0.0, 10.0), offset(-0.3, 0.3);
    std::uniform_int_distribution<int> longOne(0, 5);
    qel_detail::GluingSearch search(1e-3, 200);
    for (size_t i = 0; i < 200; ++i) {
        auto* node = new QEL_SurfaceTopology::TopoNode;
        // Mostly short boxes with a few long ones, so short boxes lie between overlapping long ones.
        const double length = longOne(random) == 0 ? 6.0 : 0.4;
        const QEL_3dPoint a(at(random), at(random), at(random));
        QEL_3dVector d(offset(random), offset(random), offset(random));
        d = d.normalize() * length;
        for (size_t k = 0; k < 5; ++k)
            node->points.Append(a + d * (static_cast<double>(k) / 4.0) +
                                QEL_3dVector(offset(random), offset(random), offset(random)) * 0.1);
        ASSERT_TRUE(QEL_ConstructionUtils::evalBoundingCuboid(node->points, node->box, 1e-3));
        search.addNode(node, nullptr);
    }
    for (size_t i = 0; i < search.size(); ++i) {
        QEL_ListOfSizeType found;
        search.findOverlappingNodes(search.node(i), found);
        std::set<size_t> got(found.Vector().begin(), found.Vector().end());
        EXPECT_EQ(got.size(), found.size());
        std::set<size_t> expected;
        for (size_t j = 0; j < search.size(); ++j)
            if (j != i && !search.node(i)->box.isDisjunctTo(search.node(j)->box))
                expected.insert(j);
        EXPECT_EQ(got, expected) << i;
    }
}
