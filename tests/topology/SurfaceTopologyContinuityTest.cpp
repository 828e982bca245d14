#include <gtest/gtest.h>

#include <cmath>

#include "SurfaceTopologyAccess.h"
#include "qel/math/Line.h"
#include "qel/math/Transformation3d.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/surfaces/RevolutionSurface.h"

using namespace qel_test;

namespace {

const double PI = 3.141592653589793;

// The unit cylinder about z of height 1 between two angles.
QEL_Geometry3d_ptr cylinder(double a0, double a1)
{
    QEL_Curve3d_ptr profile;
    profile.Create(new QEL_NurbsCurve3d(QEL_3dPoint(1, 0, 0), QEL_3dPoint(1, 0, 1), QEL_Interval(0.0, 1.0)));
    QEL_Surface3d_ptr s;
    s.Create(new QEL_RevolutionSurface(profile, QEL_Line3d(QEL_3dPoint::Origin, QEL_3dVector::ZAxis), a0, a1));
    return g(s);
}

std::vector<int> glueAndMeasure(ListOfQEL_Geometry3d_ptr const& list, double g0, double g1, double g2)
{
    QEL_SurfaceTopology t;
    t.setFaceEntities(list, false);
    t.setTolerances(g0, g1, g2, g2, g2);
    if (g0 == 0.0) {
        // Glue with a tolerance, measure with none.
        t.setTolerances(1e-3, 0, 0, 0, 0);
        t.updateTopology();
        t.setTolerances(0, 0, 0, 0, 0);
    } else {
        t.updateTopology();
    }
    t.evaluateAutoConti();
    std::vector<int> values;
    auto& edges = Access::halfEdges(t);
    for (size_t i = 0; i < edges.size(); ++i)
        if (edges[i]->twin) {
            EXPECT_EQ(edges[i]->conti, edges[i]->twin->conti);
            EXPECT_LE(edges[i]->isoConti, edges[i]->conti);
            values.push_back(edges[i]->conti);
        }
    return values;
}

} // namespace

TEST(SurfaceTopologyContinuity, MeasuredLevelsFollowTheGeometry)
{
    const double g0 = 1e-4, g1 = 0.01, g2 = 0.01;
    // Two parts of one cylinder reach the level limit, 4 with all tolerances positive.
    for (int c : glueAndMeasure(entities({cylinder(0, PI / 2), cylinder(PI / 2, PI)}), g0, g1, g2))
        EXPECT_EQ(c, 4);
    // A plane tangent to the cylinder along its ruling at x = 1: tangent, not curvature.
    auto plane = g(patch(QEL_3dPoint(1, -1, 0), QEL_3dPoint(1, 0, 0), QEL_3dPoint(1, 0, 1), QEL_3dPoint(1, -1, 1)));
    auto tangentPair = glueAndMeasure(entities({cylinder(0, PI / 2), plane}), g0, g1, g2);
    ASSERT_EQ(tangentPair.size(), 2u);
    for (int c : tangentPair)
        EXPECT_EQ(c, 1);
    // Planes at 90 degrees: position only.
    auto wall = g(patch(QEL_3dPoint(1, 0, 0), QEL_3dPoint(1, 0, 1), QEL_3dPoint(1, 1, 1), QEL_3dPoint(1, 1, 0)));
    auto corner = glueAndMeasure(entities({g(square3d(0, 0)), wall}), g0, g1, g2);
    ASSERT_EQ(corner.size(), 2u);
    for (int c : corner)
        EXPECT_EQ(c, 0);
    // A zero G2 tolerance caps the level at 1 even where curvature matches.
    for (int c : glueAndMeasure(entities({cylinder(0, PI / 2), cylinder(PI / 2, PI)}), g0, g1, 0.0))
        EXPECT_EQ(c, 1);
    // All tolerances zero: position or nothing.
    for (int c : glueAndMeasure(entities({cylinder(0, PI / 2), cylinder(PI / 2, PI)}), 0.0, 0.0, 0.0))
        EXPECT_TRUE(c == 0 || c == -1);
}

TEST(SurfaceTopologyContinuity, KeptContinuityOfPairsAndBorders)
{
    QEL_SurfaceTopology t;
    auto moving = square3d(1, 0);
    t.setFaceEntities(entities({g(square3d(0, 0)), g(moving)}), true);
    EXPECT_TRUE(t.setTolerances(1e-3, 0.01, 0.01, 0.01, 0.01));
    EXPECT_FALSE(t.setTolerances(1e-3, 0.01, 0.01, 0.01, 0.01));
    EXPECT_EQ(t.getLevelLimit(), 4);
    t.updateTopology();
    auto* h = TopologyAccess::onSide(t, 0, 1);
    ASSERT_NE(h->twin, nullptr);
    // A pair without continuity keeps nothing.
    Access::computeConti(t, true);
    EXPECT_EQ(h->keptConti, -1);
    EXPECT_EQ(h->twin->keptConti, -1);
    // Non-master pairs are not measured.
    t.resetMasters();
    Access::computeConti(t, false);
    EXPECT_EQ(h->conti, -1);
    t.setMasters(entities({g(moving)}));
    EXPECT_FALSE(Access::units(t)[0]->isMaster);
    EXPECT_TRUE(Access::units(t)[1]->isMaster);
    t.updateAutoConti();
    EXPECT_EQ(h->conti, 4);
    t.skipPositionConti();
    EXPECT_EQ(h->conti, 4);

    // A fixed border on its unchanged surface keeps its order; moved away it keeps nothing.
    auto* border = TopologyAccess::onSide(t, 1, 1);
    ASSERT_EQ(border->twin, nullptr);
    t.updateFixConti(2);
    EXPECT_EQ(border->fixConti, 2);
    EXPECT_EQ(TopologyAccess::onSide(t, 0, 3)->fixConti, -1);
    Access::computeConti(t, true);
    EXPECT_EQ(border->keptConti, 2);
    ASSERT_TRUE(moving->transform(QEL_Transformation3d(QEL_3dVector(0, 0, 0.1))));
    Access::computeConti(t, true);
    EXPECT_EQ(border->keptConti, -1);
    EXPECT_EQ(h->keptConti, -1);
}

TEST(SurfaceTopologyContinuity, StableFixContiFixesRunsBoundedByOtherSides)
{
    QEL_SurfaceTopology t;
    t.setFaceEntities(entities({g(square3d(0, 0)), g(square3d(1, 0))}), false);
    t.stableFixConti(1);
    for (size_t u = 0; u < 2; ++u)
        for (int side = 0; side < 4; ++side)
            EXPECT_EQ(TopologyAccess::onSide(t, u, side)->fixConti, 1);

    // Half of the first square's right side glued: its free half runs into the glued edge.
    QEL_SurfaceTopology s;
    s.setFaceEntities(entities({g(square3d(0, 0)), g(patch(QEL_3dPoint(1, 0, 0), QEL_3dPoint(2, 0, 0),
                                                          QEL_3dPoint(2, 0.5, 0), QEL_3dPoint(1, 0.5, 0)))}),
                      false);
    s.setTolerances(1e-3, 0, 0, 0, 0);
    s.updateTopology();
    s.setFixConti(-1);
    s.stableFixConti(1);
    auto* right = TopologyAccess::onSide(s, 0, 1);
    ASSERT_NE(right->twin, nullptr);
    ASSERT_EQ(right->next->surfaceSide, 1);
    EXPECT_EQ(right->next->twin, nullptr);
    EXPECT_EQ(right->next->fixConti, -1);
    EXPECT_EQ(TopologyAccess::onSide(s, 0, 2)->fixConti, 1);
}

TEST(SurfaceTopologyContinuity, NeighborhoodRowsGlueAndSplit)
{
    QEL_SurfaceTopology t;
    t.setFaceEntities(entities({g(square3d(0, 0)), g(square3d(1, 0))}), false);
    QEL_SurfaceTopologyNeighborhoodInfo info;
    const size_t unit[2] = {0, 1}, face[2] = {0, 0}, loop[2] = {0, 0}, edge[2] = {1, 3};
    const QEL_Interval middle[2] = {QEL_Interval(1.0 / 3, 2.0 / 3), QEL_Interval(2.0 / 3, 1.0 / 3)};
    info.Append(unit, face, loop, edge, middle, 2, 1);
    // Rows naming units, sides or lists that do not exist change nothing.
    const size_t badUnit[2] = {0, 7}, badEdge[2] = {1, 9};
    info.Append(badUnit, face, loop, edge, middle, 3, 3);
    info.Append(unit, face, loop, badEdge, middle, 3, 3);
    const size_t edges = Access::halfEdges(t).size();
    t.setNeighborhoodInfo(info);
    EXPECT_EQ(Access::halfEdges(t).size(), edges + 4);
    size_t glued = 0;
    for (size_t i = 0; i < Access::halfEdges(t).size(); ++i) {
        auto* h = Access::halfEdges(t)[i];
        if (!h->twin)
            continue;
        ++glued;
        EXPECT_EQ(h->conti, 2);
        EXPECT_EQ(h->isoConti, 1);
        // The glued part is the middle third of the shared side.
        const QEL_2dPoint a = h->trim->getTrimCurve(true)->getPointAt(h->interval[0]);
        const QEL_2dPoint b = h->trim->getTrimCurve(true)->getPointAt(h->interval[1]);
        EXPECT_NEAR(std::fabs(a[1] - b[1]), 1.0 / 3, 1e-9);
        EXPECT_NEAR(std::min(a[1], b[1]), 1.0 / 3, 1e-9);
    }
    EXPECT_EQ(glued, 2u);

    // A row over a half-edge that is glued elsewhere is refused and writes nothing.
    QEL_SurfaceTopologyNeighborhoodInfo again;
    const size_t other[2] = {1, 0}, otherEdge[2] = {1, 1};
    again.Append(other, face, loop, otherEdge, middle, 4, 4);
    t.setNeighborhoodInfo(again);
    EXPECT_EQ(TopologyAccess::onSide(t, 1, 1)->conti, -1);
    EXPECT_EQ(Access::halfEdges(t).size(), edges + 4);
    // Uneven lists are read row by row as far as they reach.
    info.conti.Append(1);
    t.setNeighborhoodInfo(info);
    EXPECT_EQ(Access::halfEdges(t).size(), edges + 4);
}

TEST(SurfaceTopologyContinuity, ComputeTopologyTouchesLoopsWithDeficits)
{
    QEL_SurfaceTopology t;
    t.setFaceEntities(entities({g(square3d(0, 0)), g(square3d(1, 0)), g(square3d(5, 0))}), true);
    t.setTolerances(1e-3, 0.01, 0.01, 0.01, 0.01);
    t.updateTopology();
    t.setConti(1);
    for (size_t i = 0; i < Access::halfEdges(t).size(); ++i)
        Access::halfEdges(t)[i]->keptConti = 3;
    // Only the first square changed: its pair is reworked, its neighbour depends on it.
    t.resetMasters();
    t.setMasters(entities({t.getFaceEntity(0)}));
    t.computeTopology(2, 0.5, false);
    for (size_t i = 0; i < Access::halfEdges(t).size(); ++i)
        EXPECT_EQ(Access::halfEdges(t)[i]->keptConti, -1);
    EXPECT_FALSE(Access::units(t)[0]->isDependent);
    EXPECT_TRUE(Access::units(t)[1]->isDependent);
    EXPECT_FALSE(Access::units(t)[2]->isDependent);
    auto* h = TopologyAccess::onSide(t, 0, 1);
    EXPECT_FALSE(h->strip.IsNull());
    EXPECT_FALSE(h->twin->strip.IsNull());

    // The corner frames at the first square's start vertex of side 0 run along its two edges.
    auto* side0 = TopologyAccess::onSide(t, 0, 0);
    auto* v = side0->vertex;
    ASSERT_EQ(v->curvePoints.size(), v->halfEdges.size());
    ASSERT_EQ(v->surfacePoints.size(), v->halfEdges.size() / 2);
    size_t corner = 0;
    ASSERT_TRUE(v->halfEdges.findFirst(side0, corner));
    corner /= 2;
    const QEL_3dPoint at = t.getSurface(0)->getPointAt(v->curvePoints[2 * corner].Position()[0],
                                                        v->curvePoints[2 * corner].Position()[1]);
    // The first frame direction runs along side 0 towards its end.
    const QEL_3dPoint end = t.getSurface(0)->getPointAt(
        side0->endCurvePoints[1].Position()[0], side0->endCurvePoints[1].Position()[1]);
    QEL_3dVector along = v->surfacePoints[corner].Derivative(1, 0);
    QEL_3dVector edge = end - at;
    EXPECT_NEAR(along.normalize() * edge.normalize(), 1.0, 1e-12);
    EXPECT_NEAR(v->surfacePoints[corner].Position().Dist(at), 0.0, 1e-12);

    // Stale pairs come apart, each square's corners on vertices of their own.
    t.setConti(-1);
    t.disbandStaleNeighborhoods();
    EXPECT_EQ(h->twin, nullptr);
    EXPECT_EQ(twinned(t), 0u);
    EXPECT_EQ(Access::vertices(t).size(), 12u);
    EXPECT_EQ(brokenRecordRule(t), nullptr);
}

TEST(SurfaceTopologyContinuity, CornerFramesAgreeAcrossTangentEdges)
{
    // A kinked pair: the second patch rises away from the shared side x = 1.
    auto tilted = g(patch(QEL_3dPoint(1, 0, 0), QEL_3dPoint(2, 0, 0.5), QEL_3dPoint(2, 1.5, 0.5), QEL_3dPoint(1, 1, 0)));
    QEL_SurfaceTopology t;
    t.setFaceEntities(entities({g(square3d(0, 0)), tilted}), false);
    t.setTolerances(1e-3, 0.01, 0.01, 0.01, 0.01);
    t.updateTopology();
    auto* h = TopologyAccess::onSide(t, 0, 1);
    ASSERT_NE(h->twin, nullptr);
    t.setConti(1);
    t.computeTopology(1, 0.5, false);
    for (auto* v : {h->vertex, h->next->vertex}) {
        auto const& fan = v->halfEdges;
        ASSERT_EQ(v->surfacePoints.size(), 2u);
        // The corner whose second edge is the glued one, then the corner that starts with its twin.
        const size_t k = fan[1]->twin == fan[2] ? 0 : 1;
        const size_t l = 1 - k;
        ASSERT_EQ(fan[2 * k + 1]->twin, fan[(2 * k + 2) % 4]);
        QEL_Surface3dPoint const& a = v->surfacePoints[k];
        QEL_Surface3dPoint const& b = v->surfacePoints[l];
        EXPECT_NEAR(a.Position().Dist(b.Position()), 0.0, 1e-12);
        EXPECT_TRUE(a.getNormal().isParallel(b.getNormal(), 1e-9));
        EXPECT_NEAR((a.Derivative(0, 1) - b.Derivative(1, 0)).Length(), 0.0, 1e-9);
    }
    // Both ends of the glued edges have frames along the edge.
    for (auto* e : {h, h->twin})
        for (size_t end = 0; end < 2; ++end)
            EXPECT_GE(e->endSurfacePoints[end].getDerivativeDepth(), 1);

    // Without continuity the corners keep their own frames.
    QEL_SurfaceTopology free;
    free.setFaceEntities(entities({g(square3d(0, 0)), tilted}), false);
    free.setTolerances(1e-3, 0.01, 0.01, 0.01, 0.01);
    free.updateTopology();
    free.setFixConti(1);
    free.computeTopology(1, 0.5, false);
    auto* fh = TopologyAccess::onSide(free, 0, 1);
    auto const& fan = fh->vertex->halfEdges;
    const size_t k = fan[1]->twin == fan[2] ? 0 : 1;
    EXPECT_FALSE(fh->vertex->surfacePoints[k].getNormal().isParallel(fh->vertex->surfacePoints[1 - k].getNormal(), 0.1));
}
