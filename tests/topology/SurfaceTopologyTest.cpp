/*
 * Exercises a half-edge structure built over a set of surface patches: entities become units with
 * loops of half-edges, glue links two edges as twins and merges their end vertices, and split cuts
 * an edge together with its twin. updateComponents then groups the glued units and decides whether
 * each group can be oriented, so the tests call it after gluing and before they read component
 * results. Internals are reached through Access, and TopologyAccess::onSide picks an edge by unit
 * index and surface side. expectFansConsistent is the common check after building, gluing,
 * splitting and copying, because each of these must keep fans, loop links and twins in step.
 */
#include <gtest/gtest.h>

#include <set>

#include "FaceFixtures.h"
#include "SurfaceTopologyAccess.h"
#include "qel/math/BoundingBox.h"
#include "qel/math/Transformation3d.h"

using namespace qel_test;

namespace {

// Every half-edge sits in the fans of both its end vertices, and every fan entry starts or ends
// at its vertex; twins and loop links are mutual.
void expectFansConsistent(QEL_SurfaceTopology& t)
{
    auto& vertices = Access::vertices(t);
    for (size_t i = 0; i < vertices.size(); ++i) {
        auto const& fan = vertices[i]->halfEdges;
        // A face corner puts two half-edges into the fan of its vertex, the one that leaves and
        // the one that arrives. Merging vertices joins whole pairs, so an odd size means that an
        // entry was lost or added twice.
        EXPECT_EQ(fan.size() % 2, 0u);
        for (size_t k = 0; k < fan.size(); ++k)
            EXPECT_TRUE(fan[k]->vertex == vertices[i] || fan[k]->next->vertex == vertices[i]);
    }
    auto& edges = Access::halfEdges(t);
    for (size_t i = 0; i < edges.size(); ++i) {
        auto* h = edges[i];
        EXPECT_EQ(h->next->prev, h);
        // A half-edge without a twin lies on a free border, which is a valid state, so only linked
        // edges are tested for a mutual link.
        if (h->twin) {
            EXPECT_EQ(h->twin->twin, h);
        }
        EXPECT_TRUE(h->vertex->halfEdges.contains(h, false));
        // A half-edge stores only its start vertex; its end is the start of the next one in the
        // loop. Relinking next without updating the fans would therefore fail here.
        EXPECT_TRUE(h->next->vertex->halfEdges.contains(h, false));
        EXPECT_TRUE(vertices.contains(h->vertex, false));
    }
}

// A strip of three patches whose ring closes with a half twist: C's far side lies on A's first
// side running the same way.
ListOfQEL_Geometry3d_ptr twistedRing()
{
    const QEL_3dPoint a00(0, 0, 0), a10(1, 0, 0), a11(1, 1, 0), a01(0, 1, 0);
    const QEL_3dPoint b10(2, 0, 1), b11(2, 1, 1);
    // C lists b10, a01, a00, b11, so its side 1 runs from a01 (0, 1, 0) to a00 (0, 0, 0), the same
    // way as side 3 in A's loop. The other two joints run in opposite ways, for example a10 to a11
    // on A and a11 to a10 on B. With one same-way joint in a ring of three, no choice of flips
    // satisfies all the joints.
    return entities({g(patch(a00, a10, a11, a01)), g(patch(a10, b10, b11, a11)), g(patch(b10, a01, a00, b11))});
}

} // namespace

TEST(SurfaceTopology, DefaultObjectIsEmptyAndRefusesGeometryOperations)
{
    QEL_SurfaceTopology t;
    QEL_BoundingBox3d box;
    EXPECT_FALSE(t.isValid());
    EXPECT_EQ(t.getComponentCount(), 0u);
    EXPECT_FALSE(t.getBoundingBox(box));
    EXPECT_FALSE(t.transform(QEL_Transformation3d()));
    EXPECT_EQ(t.getGapTolerance(), 0.0);
    // Without units index 0 is out of range, and the answer is size_t(-2), a huge value that
    // cannot be confused with a real index such as 0 or 1.
    EXPECT_EQ(t.getComponentIndex(0), static_cast<size_t>(-2));
    EXPECT_FALSE(t.getBoundingBox(0, box));
    EXPECT_TRUE(t.getFaceEntity(0).IsNull());
    EXPECT_STREQ(t.IsA(), "QEL_SurfaceTopology");
    EXPECT_TRUE(t.IsAKindOf("QEL_Geometry3d"));
}

TEST(SurfaceTopology, SurfaceEntityGivesFourSidesAndFourCorners)
{
    QEL_SurfaceTopology t;
    ASSERT_TRUE(t.addFaceEntity(g(square3d(0, 0)), false));
    auto& units = Access::units(t);
    ASSERT_EQ(units.size(), 1u);
    ASSERT_EQ(units[0]->loops.size(), 1u);
    auto const& loop = units[0]->loops[0]->halfEdges;
    ASSERT_EQ(loop.size(), 4u);
    // A set makes the check independent of the side on which the loop starts. Four edges that
    // yield four different values also show that no side occurs twice.
    std::set<int> sides;
    for (size_t k = 0; k < 4; ++k)
        sides.insert(loop[k]->surfaceSide);
    EXPECT_EQ(sides, (std::set<int>{0, 1, 2, 3}));
    EXPECT_EQ(Access::vertices(t).size(), 4u);
    expectFansConsistent(t);
    // The end curve points lie on the domain's corners and each half-edge ends where the next starts.
    for (size_t k = 0; k < 4; ++k) {
        auto* h = loop[k];
        EXPECT_NEAR(h->endCurvePoints[1].Position().Dist(h->next->endCurvePoints[0].Position()), 0.0, 1e-12);
    }
    QEL_BoundingBox3d box;
    EXPECT_TRUE(t.getBoundingBox(box));
    EXPECT_NEAR(box.getMaxCorner().x, 1.0, 1e-12);
}

TEST(SurfaceTopology, ClosedTrimGivesTwoHalvesAndBadEntriesGiveEmptyUnits)
{
    // A circle as the only trim of a hole.
    QEL_Face_ptr face = qel_test::face(qel_test::plane());
    // The first and last control points are both (0.5, 0.3), so this one curve closes on itself
    // and forms the whole loop.
    ListOfQEL_Curve2d_ptr circle;
    circle.Append(qel_test::nurbs(2, {QEL_2dPoint(0.5, 0.3), QEL_2dPoint(0.3, 0.3), QEL_2dPoint(0.3, 0.7),
                                      QEL_2dPoint(0.7, 0.7), QEL_2dPoint(0.7, 0.3), QEL_2dPoint(0.5, 0.3)}));
    ASSERT_TRUE(face->addLoop(circle));
    ASSERT_TRUE(face->getLoop(1).IsNull() == false);
    QEL_SurfaceTopology t;
    // The null second entry keeps its place as a unit without loops, so unit indices still match
    // list positions. The calls below on the whole topology must work despite the empty unit.
    ASSERT_TRUE(t.setFaceEntities(entities({QEL_Geometry3d_ptr(face), QEL_Geometry3d_ptr()}), true));
    auto& units = Access::units(t);
    ASSERT_EQ(units.size(), 2u);
    EXPECT_EQ(units[1]->loops.size(), 0u);
    EXPECT_TRUE(t.getFaceEntity(1).IsNull());
    EXPECT_TRUE(t.getSurface(1).IsNull());
    QEL_BoundingBox3d box;
    EXPECT_TRUE(t.getBoundingBox(box));
    EXPECT_TRUE(t.transform(QEL_Transformation3d()));
    ASSERT_EQ(units[0]->loops.size(), face->getLoopCount());
    auto const& hole = units[0]->loops[1]->halfEdges;
    // A single half-edge on a closed trim would be its own next and start and end at one vertex.
    // Two halves avoid this: they share the trim object, and the first interval ends exactly where
    // the second begins.
    ASSERT_EQ(hole.size(), 2u);
    EXPECT_EQ(hole[0]->trim.DataPtr(), hole[1]->trim.DataPtr());
    EXPECT_EQ(hole[0]->interval[1], hole[1]->interval[0]);
    // Half-edge intervals follow the direction of the loop. On a reverted trim they run from the
    // upper limit down, so a domain of [0, 1] is turned into [1, 0] before the outer ends are
    // compared.
    QEL_Interval domain = hole[0]->trim->getTrimDomain();
    if (hole[0]->trim->isReverted())
        domain.swapLimits();
    EXPECT_EQ(hole[0]->interval[0], domain[0]);
    EXPECT_EQ(hole[1]->interval[1], domain[1]);
    EXPECT_TRUE(domain.contains(hole[0]->interval[1], true));
    // The clone of the surface is a separate object.
    EXPECT_NE(units[0]->referenceSurface.DataPtr(), face->getSurface().DataPtr());

    // Unlike setFaceEntities, adding a single null or invalid entity is refused outright and
    // leaves no empty unit behind. The reference units sees the live array, so its size would show
    // one.
    EXPECT_FALSE(t.addFaceEntity(QEL_Geometry3d_ptr(), false));
    EXPECT_FALSE(t.addFaceEntity(QEL_Geometry3d_ptr(qel_test::invalidSurface()), false));
    EXPECT_EQ(units.size(), 2u);
}

TEST(SurfaceTopology, GlueRefusesBadPairsAndMergesCorners)
{
    QEL_SurfaceTopology t;
    t.setFaceEntities(entities({g(square3d(0, 0)), g(square3d(1, 0))}), false);
    // These are the two edges at x = 1, one from each square. They coincide in space but stay
    // unlinked until glue is called.
    auto* h = TopologyAccess::onSide(t, 0, QEL_SIDE_U_MAX);
    auto* w = TopologyAccess::onSide(t, 1, QEL_SIDE_U_MIN);
    ASSERT_TRUE(h && w);
    EXPECT_FALSE(Access::glue(t, h, h));
    EXPECT_FALSE(Access::glue(t, h, nullptr));
    const size_t before = Access::vertices(t).size();
    ASSERT_TRUE(Access::glue(t, h, w));
    EXPECT_EQ(h->twin, w);
    // Each end of the joined edge merges two vertices into one. With four corners per square, 8
    // vertices become 6.
    EXPECT_EQ(Access::vertices(t).size(), before - 2);
    // Opposite runs: w starts where h ends.
    EXPECT_EQ(w->vertex, h->next->vertex);
    EXPECT_EQ(h->vertex, w->next->vertex);
    // The fan at h's start is [w.next, w, h, h.prev].
    auto const& fan = h->vertex->halfEdges;
    // The entries come in pairs, one per face corner, with the leaving edge first: w.next leaves
    // and w arrives in unit 1, h leaves and h.prev arrives in unit 0. The twins thus stand side by
    // side in the middle.
    ASSERT_EQ(fan.size(), 4u);
    EXPECT_EQ(fan[0], w->next);
    EXPECT_EQ(fan[1], w);
    EXPECT_EQ(fan[2], h);
    EXPECT_EQ(fan[3], h->prev);
    expectFansConsistent(t);
    // h already has a twin, so a third edge is refused, and the refusal must not leave a one-sided
    // link on the other edge.
    auto* other = TopologyAccess::onSide(t, 1, QEL_SIDE_U_MAX);
    EXPECT_FALSE(Access::glue(t, h, other));
    EXPECT_EQ(other->twin, nullptr);

    t.updateComponents();
    EXPECT_EQ(t.getComponentCount(), 1u);
    EXPECT_TRUE(t.isComponentOrientable(0));
    EXPECT_FALSE(Access::units(t)[1]->isFlipped);
}

// Two glued faces agree when their loops run along the common edge in opposite ways. A same-way
// joint needs one of the two units flipped, and a component is orientable only if the flips fit at
// all of its joints.
TEST(SurfaceTopology, ComponentsFlipSameRunningPairsAndDetectTwists)
{
    {
        // The second patch runs its u from x = 2 down to x = 1, so both u-max sides run alike.
        QEL_SurfaceTopology t;
        t.setFaceEntities(entities({g(square3d(0, 0)), g(patch(QEL_3dPoint(2, 0, 0), QEL_3dPoint(1, 0, 0),
                                                               QEL_3dPoint(1, 1, 0), QEL_3dPoint(2, 1, 0)))}),
                          false);
        ASSERT_TRUE(Access::glue(t, TopologyAccess::onSide(t, 0, QEL_SIDE_U_MAX),
                                 TopologyAccess::onSide(t, 1, QEL_SIDE_U_MAX)));
        expectFansConsistent(t);
        t.updateComponents();
        EXPECT_EQ(t.getComponentCount(), 1u);
        EXPECT_TRUE(t.isComponentOrientable(0));
        // Both glued sides run from (1, 0, 0) to (1, 1, 0), so the pair agrees only after a flip,
        // which unit 1 receives.
        EXPECT_TRUE(Access::units(t)[1]->isFlipped);
    }
    {
        QEL_SurfaceTopology t;
        t.setFaceEntities(twistedRing(), false);
        ASSERT_TRUE(Access::glue(t, TopologyAccess::onSide(t, 0, 1), TopologyAccess::onSide(t, 1, 3)));
        ASSERT_TRUE(Access::glue(t, TopologyAccess::onSide(t, 1, 1), TopologyAccess::onSide(t, 2, 3)));
        ASSERT_TRUE(Access::glue(t, TopologyAccess::onSide(t, 2, 1), TopologyAccess::onSide(t, 0, 3)));
        expectFansConsistent(t);
        t.updateComponents();
        EXPECT_EQ(t.getComponentCount(), 1u);
        EXPECT_FALSE(t.isComponentOrientable(0));
        // The ring is one component, so index 1 does not exist and also answers false. A false
        // result alone does not tell a twisted component from a missing one.
        EXPECT_FALSE(t.isComponentOrientable(1));
    }
    {
        QEL_SurfaceTopology t;
        t.setFaceEntities(entities({g(square3d(0, 0)), g(square3d(5, 0))}), false);
        t.updateComponents();
        // Components follow twin links, and nothing is glued here, so each face forms a component
        // of its own.
        EXPECT_EQ(t.getComponentCount(), 2u);
        EXPECT_EQ(t.getComponentIndex(1), 1u);
        EXPECT_TRUE(t.isComponentOrientable(1));
    }
}

TEST(SurfaceTopology, LongStripOfPatchesIsOneComponent)
{
    QEL_SurfaceTopology t;
    ListOfQEL_Geometry3d_ptr list;
    // In a chain each face is reached only through its neighbour, so grouping from one end has to
    // carry on through 499 joints.
    const size_t n = 500;
    for (size_t i = 0; i < n; ++i)
        list.Append(g(square3d(static_cast<double>(i), 0)));
    t.setFaceEntities(list, false);
    for (size_t i = 0; i + 1 < n; ++i)
        ASSERT_TRUE(Access::glue(t, TopologyAccess::onSide(t, i, 1), TopologyAccess::onSide(t, i + 1, 3)));
    t.updateComponents();
    EXPECT_EQ(t.getComponentCount(), 1u);
    EXPECT_TRUE(t.isComponentOrientable(0));
}

TEST(SurfaceTopology, FindHalfEdgeNearAParameterPoint)
{
    QEL_SurfaceTopology t;
    t.setFaceEntities(entities({g(square3d(0, 0))}), false);
    struct Case {
        QEL_2dPoint uv;
        int side;
        double along; // expected parameter coordinate along the side
    };
    // The last two points lie 5e-4 outside the unit domain and must still be found, so the search
    // accepts points a little off the side.
    const Case cases[] = {{QEL_2dPoint(0.25, 0.0), 0, 0.25},
                          {QEL_2dPoint(1.0, 0.6), 1, 0.6},
                          {QEL_2dPoint(0.7, 1.0 + 5e-4), 2, 0.7},
                          {QEL_2dPoint(-5e-4, 0.1), 3, 0.1}};
    for (Case const& c : cases) {
        Access::HalfEdge* h = nullptr;
        double at = 0.0;
        ASSERT_TRUE(Access::find(t, 0, c.uv, h, at)) << c.side;
        EXPECT_EQ(h->surfaceSide, c.side);
        // The search returns a parameter of the trim curve, not a surface coordinate, so the curve
        // is evaluated first. Sides 0 and 2 run along u and sides 1 and 3 along v: (0.7, 1.0005)
        // on side 2 must give u = 0.7.
        const QEL_2dPoint p = h->trim->getTrimCurve(true)->getPointAt(at);
        EXPECT_NEAR(p[c.side % 2 == 0 ? 0 : 1], c.along, 1e-12);
    }
    Access::HalfEdge* h = nullptr;
    double at = 0.0;
    EXPECT_FALSE(Access::find(t, 0, QEL_2dPoint(0.5, 0.5), h, at));
    EXPECT_EQ(h, nullptr);
    EXPECT_FALSE(Access::find(t, 1, QEL_2dPoint(0.0, 0.0), h, at));
    EXPECT_FALSE(Access::find(t, 0, QEL_2dPoint(std::nan(""), 0.0), h, at));

    // On the common end of two split parts the first part holding the foot wins.
    auto* side0 = TopologyAccess::onSide(t, 0, 0);
    const double mid = side0->interval.getMid();
    // side0 keeps the part up to mid, and the new next edge starts at mid, so the point below lies
    // on both parts.
    ASSERT_TRUE(Access::split(t, side0, mid));
    const QEL_2dPoint uv = side0->trim->getTrimCurve(true)->getPointAt(mid);
    ASSERT_TRUE(Access::find(t, 0, uv, h, at));
    EXPECT_EQ(h, side0);
}

TEST(SurfaceTopology, SplitRefusesNearEndsAndSplitsTwinsCrosswise)
{
    QEL_SurfaceTopology t;
    t.setFaceEntities(entities({g(square3d(0, 0)), g(square3d(1, 0))}), false);
    auto* h = TopologyAccess::onSide(t, 0, 1);
    auto* w = TopologyAccess::onSide(t, 1, 3);
    ASSERT_TRUE(Access::glue(t, h, w));
    const size_t edges = Access::halfEdges(t).size();
    const QEL_Interval before = h->interval;
    // Cuts at 1e-5 of the length from either end would leave a sliver edge. They are refused
    // before anything changes, which the edge count and the interval confirm below.
    EXPECT_FALSE(Access::split(t, h, before.getValueAtBarycentricCoordinate(1e-5)));
    EXPECT_FALSE(Access::split(t, h, before.getValueAtBarycentricCoordinate(1.0 - 1e-5)));
    EXPECT_FALSE(Access::split(t, h, before[0]));
    EXPECT_FALSE(Access::split(t, nullptr, 0.5));
    EXPECT_EQ(Access::halfEdges(t).size(), edges);
    EXPECT_EQ(h->interval, before);

    const double cut = before.getValueAtBarycentricCoordinate(0.25);
    ASSERT_TRUE(Access::split(t, h, cut));
    EXPECT_EQ(Access::halfEdges(t).size(), edges + 2);
    // h runs up the common edge and is cut at a quarter; w runs down it. The first part of w
    // therefore covers the upper three quarters and its new part m the lowest quarter, so h pairs
    // with m and n with w. That makes two new half-edges, one per face.
    auto* n = h->next;
    auto* m = w->next;
    // Opposite runs: the first part of one edge lies on the second part of the other.
    EXPECT_EQ(h->twin, m);
    EXPECT_EQ(n->twin, w);
    EXPECT_EQ(n->vertex, m->vertex);
    expectFansConsistent(t);
    // The cut of the twin is where h's cut lies in space.
    auto surfaceA = t.getSurface(0);
    auto surfaceB = t.getSurface(1);
    // Each face has its own parameter space, with the common edge at u = 1 on one and u = 0 on the
    // other. Only the points in space can be compared.
    const QEL_2dPoint pa = h->trim->getTrimCurve(true)->getPointAt(h->interval[1]);
    const QEL_2dPoint pb = w->trim->getTrimCurve(true)->getPointAt(w->interval[1]);
    EXPECT_NEAR(surfaceA->getPointAt(pa[0], pa[1]).Dist(surfaceB->getPointAt(pb[0], pb[1])), 0.0, 1e-9);
    t.updateComponents();
    EXPECT_TRUE(t.isComponentOrientable(0));
}

TEST(SurfaceTopology, CopiesKeepLinksAndDeepCopiesOwnTheirEntities)
{
    QEL_SurfaceTopology t;
    t.setFaceEntities(entities({g(square3d(0, 0)), g(square3d(1, 0))}), false);
    ASSERT_TRUE(Access::glue(t, TopologyAccess::onSide(t, 0, 1), TopologyAccess::onSide(t, 1, 3)));
    TopologyAccess::onSide(t, 0, 1)->conti = 1;
    TopologyAccess::onSide(t, 1, 3)->conti = 1;
    t.updateComponents();

    // cloneSmart shares the face entities with t, while clone duplicates them. Both make their own
    // half-edges, so the links have to be rebuilt inside the copy.
    QEL_SurfaceTopology_ptr shallow(t.cloneSmart());
    QEL_SurfaceTopology_ptr deep(t.clone());
    ASSERT_FALSE(shallow.IsNull());
    ASSERT_FALSE(deep.IsNull());
    EXPECT_EQ(shallow->getFaceEntity(0).DataPtr(), t.getFaceEntity(0).DataPtr());
    EXPECT_NE(deep->getFaceEntity(0).DataPtr(), t.getFaceEntity(0).DataPtr());
    for (QEL_SurfaceTopology* copy : {shallow.DataPtr(), deep.DataPtr()}) {
        expectFansConsistent(*copy);
        EXPECT_EQ(Access::vertices(*copy).size(), Access::vertices(t).size());
        auto* h = TopologyAccess::onSide(*copy, 0, 1);
        ASSERT_NE(h->twin, nullptr);
        // A twin pointer taken over from t would pass the null check but lead into another
        // topology, so it is compared with the copy's own edge.
        EXPECT_EQ(h->twin, TopologyAccess::onSide(*copy, 1, 3));
        EXPECT_EQ(h->conti, 1);
        EXPECT_EQ(copy->getComponentCount(), 1u);
    }
    // A deep copy's trims belong to its own loops and surfaces.
    auto* dh = TopologyAccess::onSide(*deep, 0, 1);
    EXPECT_NE(dh->trim.DataPtr(), TopologyAccess::onSide(t, 0, 1)->trim.DataPtr());
    EXPECT_EQ(dh->trim->getSurface().DataPtr(), deep->getSurface(0).DataPtr());
    EXPECT_TRUE(dh->loop->faceLoop->getFaceTrim(0).DataPtr() != nullptr);

    // Assigns t to itself under a second name. An assignment that cleared its target before
    // reading the source would end with no units and no twins.
    QEL_SurfaceTopology& self = t;
    t = self;
    EXPECT_EQ(Access::units(t).size(), 2u);
    EXPECT_NE(TopologyAccess::onSide(t, 0, 1)->twin, nullptr);
}
