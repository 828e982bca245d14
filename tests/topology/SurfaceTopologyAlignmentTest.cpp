#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "qel/math/Transformation3d.h"
#include "qel/surfacecurves/CompositeStrip.h"
#include "qel/surfacecurves/CurveSetStrip.h"
#include "qel/surfacecurves/SurfaceCurveStrip.h"
#include "FaceFixtures.h"
#include "SurfaceTopologyAccess.h"

using namespace qel_test;

namespace {
// A topology whose glued pairs all carry the continuity, measured as broken.
QEL_SurfaceTopology withConti(ListOfQEL_Geometry3d_ptr const& list, int conti, bool clone = false)
{
    QEL_SurfaceTopology t;
    t.setFaceEntities(list, clone);
    t.setTolerances(1e-3, 0.01, 0.01, 0.01, 0.01);
    t.updateTopology();
    t.setConti(conti);
    return t;
}

// The 3D point of the half-edge's own edge at trim parameter t.
QEL_3dPoint edgePoint(Access::HalfEdge const* h, double t)
{
    const QEL_2dPoint uv = h->trim->getTrimCurve(true)->getPointAt(t);
    return h->loop->unit->getSurface()->getPointAt(uv[0], uv[1]);
}

// The largest distance between the align strip and the half-edge's edge over its interval.
double stripOffEdge(Access::HalfEdge const* h)
{
    double most = 0.0;
    for (double s : {0.0, 0.3, 0.5, 0.8, 1.0}) {
        const double t = h->interval.getValueAtBarycentricCoordinate(s);
        most = std::max(most, h->alignStrip->getPointAt(t).Dist(edgePoint(h, t)));
    }
    return most;
}

struct Probed {
    size_t surfaceRuns = 0;
    size_t faceRuns = 0;
    std::vector<int> continuity;
    std::vector<bool> strip;
};

void probe(QEL_SurfaceTopology& t, Probed& seen)
{
    Access::setAlignProbe(t, [&seen](Access::Unit const*, QEL_SurfaceAlignOperator const* s,
                                     QEL_FaceAlignOperator const* f) {
        if (f)
            ++seen.faceRuns;
        if (!s)
            return;
        ++seen.surfaceRuns;
        seen.continuity.clear();
        seen.strip.clear();
        for (int k = 0; k < 4; ++k) {
            seen.continuity.push_back(s->getContinuity(QEL_SurfaceSide(k)));
            seen.strip.push_back(!s->getStrip(QEL_SurfaceSide(k)).IsNull());
        }
    });
}
} // namespace

TEST(SurfaceTopologyAlignment, HeldBorderGetsReferenceStripAndReturnsToIt)
{
    QEL_SurfaceTopology t;
    t.setFaceEntities(entities({g(square3d(0, 0))}), true);
    t.setTolerances(1e-3, 0.01, 0.01, 0.01, 0.01);
    t.setFixConti(1);
    // Lift the entity's own surface; its reference copy keeps the flat border.
    auto* nurbs = static_cast<QEL_NurbsSurface3d*>(t.getSurface(0).DataPtr());
    ASSERT_TRUE(nurbs->transform(QEL_Transformation3d(QEL_3dVector(0, 0, 0.25))));
    t.computeTopology(1, 0.5, false);
    auto* h = TopologyAccess::onSide(t, 0, 0);
    ASSERT_FALSE(h->alignStrip.IsNull());
    EXPECT_EQ(h->alignStrip->getCrossDerivativeDepth(), 1);
    EXPECT_TRUE(h->isAdapting);
    // The strip runs along the flat border y = 0, z = 0.
    for (double s : {0.0, 0.5, 1.0}) {
        const QEL_3dPoint p = h->alignStrip->getPointAt(h->interval.getValueAtBarycentricCoordinate(s));
        EXPECT_NEAR(p.Dist(QEL_3dPoint(p[0], 0.0, 0.0)), 0.0, 1e-9);
    }
    // The surface returns to its reference border on every side.
    for (double u : {0.0, 0.4, 1.0})
        for (auto uv : {QEL_2dPoint(u, 0.0), QEL_2dPoint(u, 1.0), QEL_2dPoint(0.0, u), QEL_2dPoint(1.0, u)})
            EXPECT_NEAR(t.getSurface(0)->getPointAt(uv[0], uv[1])[2], 0.0, 1e-6);
}

TEST(SurfaceTopologyAlignment, MasterSideIsTheReferenceOfADependent)
{
    // The neighbour's trims run the other way along the shared edge.
    auto tilted = g(patch(QEL_3dPoint(1, 0, 0), QEL_3dPoint(2, 0, 0.5), QEL_3dPoint(2, 1, 0.5), QEL_3dPoint(1, 1, 0)));
    QEL_SurfaceTopology t = withConti(entities({g(square3d(0, 0)), tilted}), 1);
    t.resetMasters();
    t.setMasters(entities({t.getFaceEntity(0)}));
    t.computeTopology(1, 0.5, false);
    auto* h = TopologyAccess::onSide(t, 0, 1);
    ASSERT_NE(h->twin, nullptr);
    ASSERT_FALSE(h->alignStrip.IsNull());
    ASSERT_FALSE(h->twin->alignStrip.IsNull());
    EXPECT_TRUE(h->isAdapting);
    EXPECT_EQ(h->alignStrip->getCrossDerivativeDepth(), 1);
    // The master keeps its own edge; the dependent copy meets the edge point by point.
    EXPECT_LT(stripOffEdge(h), 1e-9);
    EXPECT_LT(stripOffEdge(h->twin), 1e-9);
    // The master's free border in the touched loop is held in position only.
    auto* free = TopologyAccess::onSide(t, 0, 0);
    ASSERT_FALSE(free->alignStrip.IsNull());
    EXPECT_EQ(free->alignStrip->getCrossDerivativeDepth(), 0);
    EXPECT_TRUE(free->isAdapting);
    EXPECT_LT(stripOffEdge(free), 1e-9);
    // The dependent patch now meets the master tangentially along the edge.
    for (double v : {0.2, 0.5, 0.8}) {
        QEL_Surface3dPoint a, b;
        ASSERT_TRUE(t.getSurface(0)->evalSurfacePointAt(1.0, v, a, 1));
        ASSERT_TRUE(t.getSurface(1)->evalSurfacePointAt(0.0, v, b, 1));
        EXPECT_NEAR(a.Position().Dist(b.Position()), 0.0, 1e-6);
        EXPECT_TRUE(a.getNormal().isParallel(b.getNormal(), 1e-3));
    }
}

TEST(SurfaceTopologyAlignment, AlikeChordsAdaptOnBothSides)
{
    QEL_SurfaceTopology t = withConti(entities({g(square3d(0, 0)), g(square3d(1, 0))}), 1);
    t.computeTopology(1, 0.5, false);
    auto* h = TopologyAccess::onSide(t, 0, 1);
    ASSERT_NE(h->twin, nullptr);
    // Two masters, neither tangent into its neighbours, both on sides: an averaged strip.
    EXPECT_TRUE(h->alignStrip->IsAKindOf("QEL_CurveSetStrip"));
    EXPECT_TRUE(h->isAdapting);
    EXPECT_TRUE(h->twin->isAdapting);
    EXPECT_LT(stripOffEdge(h), 1e-6);
    EXPECT_LT(stripOffEdge(h->twin), 1e-6);
}

TEST(SurfaceTopologyAlignment, OneTrimSplitTwiceFormsOneGroup)
{
    QEL_SurfaceTopology t = withConti(
        entities({rect(0, 0, 1, 3), g(square3d(1, 0)), g(square3d(1, 1)), g(square3d(1, 2))}), 1);
    t.resetMasters();
    t.setMasters(entities({t.getFaceEntity(1), t.getFaceEntity(2), t.getFaceEntity(3)}));
    t.computeTopology(1, 0.5, false);
    auto* loop = Access::loops(t, 0)[0];
    ASSERT_EQ(loop->alignStrips.size(), 1u);
    ASSERT_EQ(loop->alignCurves.size(), 1u);
    EXPECT_EQ(loop->sides[0], 1);
    ASSERT_TRUE(loop->alignStrips[0]->IsAKindOf("QEL_CompositeStrip"));
    EXPECT_EQ(static_cast<QEL_CompositeStrip const*>(loop->alignStrips[0].DataPtr())->getSegmentCount(), 3u);
    // The chain runs along x = 1 from one end of the side to the other, its curve (the three
    // pieces joined) over u = 1 the same way round.
    const QEL_3dPoint a = loop->alignStrips[0]->getPointAtStart(), b = loop->alignStrips[0]->getPointAtEnd();
    EXPECT_NEAR(a.Dist(b), 3.0, 1e-6);
    EXPECT_NEAR(a[0], 1.0, 1e-9);
    EXPECT_NEAR(b[0], 1.0, 1e-9);
    EXPECT_NEAR(loop->alignCurves[0]->getPointAtStart()[0], 1.0, 1e-12);
    EXPECT_NEAR(loop->alignCurves[0]->getPointAtEnd()[0], 1.0, 1e-12);
    EXPECT_NEAR(loop->alignCurves[0]->getPointAtStart()[1], a[1] / 3.0, 1e-9);
    EXPECT_NEAR(loop->alignCurves[0]->getPointAtEnd()[1], b[1] / 3.0, 1e-9);
    EXPECT_EQ(brokenRecordRule(t), nullptr);

    // Among masters the side whose pieces run tangentially into each other is the reference.
    QEL_SurfaceTopology all = withConti(
        entities({rect(0, 0, 1, 3), g(square3d(1, 0)), g(square3d(1, 1)), g(square3d(1, 2))}), 1);
    all.computeTopology(1, 0.5, false);
    QEL_Surface3d_ptr left = all.getSurface(0);
    size_t pieces = 0;
    auto const& edges = Access::loops(all, 0)[0]->halfEdges;
    for (size_t k = 0; k < edges.size(); ++k) {
        auto* e = edges[k];
        if (e->surfaceSide != 1)
            continue;
        ++pieces;
        ASSERT_FALSE(e->alignStrip.IsNull());
        ASSERT_TRUE(e->alignStrip->IsAKindOf("QEL_SurfaceCurveStrip"));
        // A clone of its own edge strip: on a copy of its own surface.
        auto const* on = static_cast<QEL_SurfaceCurveStrip const*>(e->alignStrip.DataPtr());
        EXPECT_TRUE(on->getSurface()->isEqual(*left, 1e-12));
        EXPECT_LT(stripOffEdge(e->twin), 1e-9);
    }
    EXPECT_EQ(pieces, 3u);
}

TEST(SurfaceTopologyAlignment, DependentSurfaceAlignsOneSideOnly)
{
    auto tilted = g(patch(QEL_3dPoint(1, 0, 0), QEL_3dPoint(2, 0, 0.5), QEL_3dPoint(2, 1, 0.5), QEL_3dPoint(1, 1, 0)));
    QEL_SurfaceTopology t = withConti(entities({g(square3d(0, 0)), tilted}), 1);
    t.resetMasters();
    t.setMasters(entities({t.getFaceEntity(0)}));
    Probed seen;
    probe(t, seen);
    t.computeTopology(1, 0.5, false);
    // The master lies on its own edges only; the dependent gets a strip on side 3.
    ASSERT_EQ(seen.surfaceRuns, 1u);
    EXPECT_EQ(seen.faceRuns, 0u);
    EXPECT_EQ(seen.continuity, (std::vector<int>{-1, -1, -1, 1}));
    EXPECT_EQ(seen.strip, (std::vector<bool>{false, false, false, true}));
}

TEST(SurfaceTopologyAlignment, NoTouchedLoopRunsNoOperator)
{
    QEL_SurfaceTopology t = withConti(entities({g(square3d(0, 0)), g(square3d(1, 0))}), -1);
    Probed seen;
    probe(t, seen);
    const QEL_3dPoint before = t.getSurface(1)->getPointAt(0.5, 0.5);
    t.computeTopology(1, 0.5, false);
    EXPECT_EQ(seen.surfaceRuns + seen.faceRuns, 0u);
    EXPECT_EQ(t.getSurface(1)->getPointAt(0.5, 0.5), before);
    for (size_t l = 0; l < Access::loops(t, 0).size(); ++l)
        EXPECT_EQ(Access::loops(t, 0)[l]->alignStrips.size(), 0u);

    // A blend that is no number reshapes nothing either.
    t.setConti(1);
    t.computeTopology(1, std::nan(""), false);
    EXPECT_EQ(seen.surfaceRuns + seen.faceRuns, 0u);
    EXPECT_EQ(t.getSurface(1)->getPointAt(0.5, 0.5), before);
}

TEST(SurfaceTopologyAlignment, SmoothFactorFollowsTheDegreeAlongTheSide)
{
    // The flat border strip is one linear span; the refined one has two.
    QEL_CurveSetStrip_ptr oneSpan;
    oneSpan.Create(new QEL_CurveSetStrip(QEL_SIDE_V_MIN, square3d(0, 0)));
    QEL_Surface3d_ptr refined = square3d(0, 0);
    double at = 0.5;
    ASSERT_TRUE(static_cast<QEL_NurbsSurface3d*>(refined.DataPtr())->insertKnot(QEL_PARAM_U, at, 1, 1e-9, false));
    QEL_CurveSetStrip_ptr twoSpans;
    twoSpans.Create(new QEL_CurveSetStrip(QEL_SIDE_V_MIN, refined));
    ASSERT_TRUE(oneSpan->isNurbsLike());
    ASSERT_EQ(twoSpans->getFitKnotVector().getSpanCount(), 2u);
    struct Case {
        QEL_Strip_ptr strip;
        size_t degree;
        double factor;
    };
    const Case cases[] = {{oneSpan, 5, 0.0}, {twoSpans, 5, 0.0}, {oneSpan, 6, 0.0},  {twoSpans, 6, 0.01},
                          {oneSpan, 7, 0.0}, {twoSpans, 7, 0.01}, {oneSpan, 8, 0.01}, {twoSpans, 8, 0.01}};
    for (auto const& c : cases)
        EXPECT_EQ(Access::sideSmoothFactor(c.strip, c.degree), c.factor) << c.degree;
}

TEST(SurfaceTopologyAlignment, LowCapacitySideIsTheReferenceUnlessDependent)
{
    // The right square's cross degree 3 takes two cross derivatives; the bilinear left one none.
    QEL_Surface3d_ptr raised = square3d(1, 0);
    ASSERT_TRUE(static_cast<QEL_NurbsSurface3d*>(raised.DataPtr())->raiseDegree(QEL_PARAM_U, 3));
    struct Case {
        bool leftMaster, rightMaster;
        bool leftIsReference;
    };
    for (Case c : {Case{true, true, true}, Case{false, true, false}}) {
        QEL_SurfaceTopology t = withConti(entities({g(square3d(0, 0)), g(raised)}), 2, true);
        t.resetMasters();
        ListOfQEL_Geometry3d_ptr masters;
        if (c.leftMaster)
            masters.Append(t.getFaceEntity(0));
        if (c.rightMaster)
            masters.Append(t.getFaceEntity(1));
        t.setMasters(masters);
        t.computeTopology(2, 0.5, false);
        auto* left = TopologyAccess::onSide(t, 0, 1);
        ASSERT_NE(left->twin, nullptr);
        auto* ref = c.leftIsReference ? left : left->twin;
        auto* other = c.leftIsReference ? left->twin : left;
        // The reference keeps a strip on its own edge; the other side does not adopt its parameters.
        ASSERT_FALSE(ref->alignStrip.IsNull());
        EXPECT_TRUE(ref->alignStrip->IsAKindOf("QEL_SurfaceCurveStrip")) << c.leftMaster;
        EXPECT_TRUE(ref->isAdapting);
        EXPECT_EQ(other->isAdapting, !c.leftIsReference) << c.leftMaster;
        EXPECT_LT(stripOffEdge(ref), 1e-9);
        EXPECT_LT(stripOffEdge(other), 1e-9);
    }
}

TEST(SurfaceTopologyAlignment, ShortSideStripReachesOverTheWholeSide)
{
    // The face covers u in [a, 1 - a] of its surface; its bottom trim runs on side 0 over a master.
    struct Case {
        double a;
        size_t segments;
    };
    // A short reach is an extension; a long one takes own-border fillers at both ends.
    for (Case c : {Case{0.1, 1}, Case{0.3, 3}}) {
        QEL_Surface3d_ptr surface =
            patch(QEL_3dPoint(0, 0, 0), QEL_3dPoint(1, 0, 0), QEL_3dPoint(1, 1, 0.3), QEL_3dPoint(0, 1, 0.3));
        QEL_Face_ptr f = face(surface);
        ASSERT_TRUE(f->setOuterLoop(square(c.a, 0, 1 - c.a, 1), false));
        QEL_SurfaceTopology t = withConti(entities({QEL_Geometry3d_ptr(f), rect(c.a, -1, 1 - c.a, 0)}), 1);
        t.resetMasters();
        t.setMasters(entities({t.getFaceEntity(1)}));
        QEL_Strip_ptr side0;
        Access::setAlignProbe(t, [&side0](Access::Unit const*, QEL_SurfaceAlignOperator const* s,
                                          QEL_FaceAlignOperator const*) {
            if (s)
                side0 = s->getStrip(QEL_SIDE_V_MIN);
        });
        auto* h = TopologyAccess::onSide(t, 0, 0);
        ASSERT_NE(h, nullptr);
        ASSERT_NE(h->twin, nullptr);
        const QEL_Interval covered = h->trim->getTrimCurve(true)->getDomain();
        const QEL_3dPoint start = surface->getPointAt(0, 0), end = surface->getPointAt(1, 0);
        t.computeTopology(1, 0.5, false);
        ASSERT_FALSE(side0.IsNull()) << c.a;
        // The side strip's domain maps linearly onto the whole side, its ends on the side's corners.
        const double reach = c.a / (1 - 2 * c.a) * covered.getLength();
        const QEL_Interval d = side0->getDomain();
        EXPECT_NEAR(d[0], covered.getMin() - reach, 1e-9) << c.a;
        EXPECT_NEAR(d[1], covered.getMax() + reach, 1e-9) << c.a;
        EXPECT_NEAR(side0->getPointAtStart().Dist(start), 0.0, 1e-6) << c.a;
        EXPECT_NEAR(side0->getPointAtEnd().Dist(end), 0.0, 1e-6) << c.a;
        auto const* chain = side0->IsAKindOf("QEL_CompositeStrip")
                                ? static_cast<QEL_CompositeStrip const*>(side0.DataPtr())
                                : nullptr;
        EXPECT_EQ(chain ? chain->getSegmentCount() : 1u, c.segments) << c.a;
    }
}
