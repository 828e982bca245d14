/*
 * Builds small networks of lines, a polyline and a closed spline, and checks the graph the
 * topology makes of them: shared vertices, splits, links and their continuity. Later tests edit
 * the graph or bend curves and let computeTopology restore the junctions. Most tests go through
 * Network, which sets tolerances, adds the curves, evaluates and joins, in that order. Curves are
 * shared handles, so a test that changes control points through its own handle changes the curve
 * inside the topology too.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "qel/curves/PolylineCurve3d.h"
#include "qel/geometry/Deviation.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "support/PointLists.h"
#include "topology/Curve3dTopologyAccess.h"

namespace {

using Access = qel_detail::Curve3dTopologyAccess;
using qel_test::doubles;
using qel_test::points3;

// The distance within which ends count as meeting; the clustering test places its ends at
// multiples of it.
constexpr double GAP = 1e-3;

// A curve of degree p with n points takes n + p - 1 knots here, without an extra knot at either
// end: a cubic with 4 points has 6 knots, and a clamped end repeats its knot p times.
QEL_Curve3d_ptr nurbs(std::size_t degree, std::vector<double> const& knots, std::vector<QEL_3dPoint> const& points)
{
    const QEL_KnotVector kv(degree, doubles(knots));
    const ListOfQEL_3dPoint pts = points3(points);
    QEL_Curve3d_ptr c;
    c.Create(new QEL_NurbsCurve3d(kv, &pts, nullptr));
    return c;
}

// A straight cubic from a to b over the domain, control points evenly spaced.
QEL_Curve3d_ptr cubicLine(QEL_3dPoint const& a, QEL_3dPoint const& b, double t0 = 0.0, double t1 = 1.0)
{
    // Even spacing makes position linear in the parameter, so expected parameters can be read off
    // coordinates: on a line from x = 0 to x = 4 over [0, 1], x = 1 lies at 0.25.
    const QEL_3dVector d = b - a;
    return nurbs(3, {t0, t0, t0, t1, t1, t1}, {a, a + d * (1.0 / 3.0), a + d * (2.0 / 3.0), b});
}

// A closed uniform cubic B-spline round the unit circle: its seam is C2.
QEL_Curve3d_ptr periodicCubic()
{
    std::vector<QEL_3dPoint> pts;
    for (int i = 0; i < 9; ++i) {
        // The index wraps at 6, so the last three of the nine control points repeat the first
        // three. That makes position and the first two derivatives agree at the seam.
        const double a = 2.0 * M_PI * (i % 6) / 6.0;
        pts.emplace_back(std::cos(a), std::sin(a), 0.0);
    }
    std::vector<double> knots;
    // With knots 0 to 10 and degree 3 the domain is [2, 8], which gives the seam its two
    // parameters in the junction table.
    for (int i = 0; i < 11; ++i)
        knots.push_back(i);
    return nurbs(3, knots, pts);
}

// The curve is closed by repeating the first point at the end of the list.
QEL_Curve3d_ptr polyline(std::vector<QEL_3dPoint> const& points)
{
    QEL_PolylineCurve3d_ptr c;
    c.Create(new QEL_PolylineCurve3d());
    for (auto const& p : points)
        c->appendVertex(p);
    return QEL_Curve3d_ptr(c);
}

// List order becomes unit order, so tests can address units by index. Null handles are passed on,
// which the failed-add check relies on.
ListOfQEL_Curve3d_ptr curveList(std::vector<QEL_Curve3d_ptr> const& curves)
{
    ListOfQEL_Curve3d_ptr list;
    for (auto const& c : curves)
        list.Append(c);
    return list;
}

// A topology that is already split and joined when the constructor returns. Its units follow the
// order of the given curves.
struct Network {
    QEL_Curve3dTopology topo;
    explicit Network(std::vector<QEL_Curve3d_ptr> const& curves, double g2 = 1e-3)
    {
        // G3 and G4 are off, so the evaluation depth is 2 with the default g2 and 1 with g2 = 0.
        // This caps the continuity that joined ends can show.
        topo.setTolerances(GAP, 1e-3, g2, 0.0, 0.0);
        // Failures are recorded with EXPECT because the ASSERT macros return from the function and
        // cannot be used in a constructor.
        EXPECT_TRUE(topo.setCurves(curveList(curves)));
        // Vertices and splits have to exist before the joining pass can link the ends that meet
        // there.
        topo.evaluateTopology();
        topo.evaluateAutoConti();
        EXPECT_EQ(Access::brokenInvariant(topo), "");
    }
    Access::Unit* unit(size_t i) { return Access::units(topo)[i]; }
    size_t vertexCount() { return Access::vertices(topo).size(); }
};

void expectSamePoint(QEL_3dPoint const& a, QEL_3dPoint const& b, double tol = 1e-9)
{
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

TEST(Curve3dTopology, AddingCurvesGivesEndVerticesAndSeamContinuity)
{
    QEL_Curve3dTopology topo;
    topo.setTolerances(GAP, 1e-3, 1e-3, 0.0, 0.0);
    EXPECT_FALSE(topo.isValid());
    // A null handle, an empty list and a curve without data are all refused, and the unit count of
    // 3 further down shows that none of them left a record.
    EXPECT_FALSE(topo.addCurve(QEL_Curve3d_ptr()));
    EXPECT_FALSE(topo.setCurves(ListOfQEL_Curve3d_ptr()));
    QEL_Curve3d_ptr empty;
    empty.Create(new QEL_NurbsCurve3d());
    EXPECT_FALSE(topo.addCurve(empty));

    ASSERT_TRUE(topo.addCurve(periodicCubic()));
    ASSERT_TRUE(topo.addCurve(polyline({{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 0, 1}})));
    ASSERT_TRUE(topo.addCurve(cubicLine({0, 0, 2}, {1, 0, 2})));
    auto& units = Access::units(topo);
    ASSERT_EQ(units.size(), 3u);
    // The seam values are 2 for the C2 spline, 0 for the triangle with a corner at its closing
    // point, and -1 for an open curve.
    EXPECT_EQ(units[0]->seamConti, 2);
    EXPECT_EQ(units[1]->seamConti, 0);
    EXPECT_EQ(units[2]->seamConti, -1);
    // Closed curves: one vertex listing the edge twice; open: two.
    EXPECT_EQ(Access::vertices(topo).size(), 4u);
    EXPECT_EQ(units[0]->edges[0]->vertices[0], units[0]->edges[0]->vertices[1]);
    EXPECT_EQ(units[0]->edges[0]->vertices[0]->edges.size(), 2u);
    EXPECT_NE(units[2]->edges[0]->vertices[0], units[2]->edges[0]->vertices[1]);
    EXPECT_TRUE(topo.isValid());
    EXPECT_EQ(Access::brokenInvariant(topo), "");

    // A failed add keeps what came before it.
    ListOfQEL_Curve3d_ptr list = curveList({cubicLine({0, 0, 0}, {1, 0, 0}), QEL_Curve3d_ptr(), cubicLine({0, 0, 0}, {0, 1, 0})});
    // The list replaces the three earlier curves. Its first curve is stored, the null one ends the
    // call, and the third is not added, hence a count of 1.
    EXPECT_FALSE(topo.setCurves(list));
    EXPECT_EQ(topo.getCurveCount(), 1u);
}

TEST(Curve3dTopology, SetTolerancesReportsChange)
{
    QEL_Curve3dTopology topo;
    // A new topology already holds zeros, so this call changes nothing and returns false.
    EXPECT_FALSE(topo.setTolerances(0, 0, 0, 0, 0));
    EXPECT_TRUE(topo.setTolerances(0, 0, 0, 0, 1e-3));
    EXPECT_FALSE(topo.setTolerances(0, 0, 0, 0, 1e-3));
    EXPECT_TRUE(topo.setTolerances(1e-3, 0, 0, 0, 1e-3));
    // Depth: 1 plus the leading positive tolerances of G2 to G4.
    const struct {
        double g2, g3, g4;
        int depth;
    } cases[] = {{0, 1, 1, 1}, {1, 0, 1, 2}, {1, 1, 0, 3}, {1, 1, 1, 4}, {-1, 1, 1, 1}};
    // Counting stops at the first tolerance that is not positive: {1, 0, 1} gives 2 although G4 is
    // set, and a negative G2 gives 1 just as zero does.
    for (auto const& c : cases) {
        topo.setTolerances(GAP, 1e-3, c.g2, c.g3, c.g4);
        EXPECT_EQ(topo.getEvaluationDepth(), c.depth);
    }
}

TEST(Curve3dTopology, FreeEndsClusterRoundTheFirstEnd)
{
    // Ends at 0, 0.8 g and 1.6 g: the third is within g of the second only.
    Network net({cubicLine({0, 0, 0}, {0, 1, 0}), cubicLine({0.8 * GAP, 0, 0}, {0.8 * GAP, 0, 1}),
                 cubicLine({1.6 * GAP, 0, 0}, {1.6 * GAP, -1, 0}), cubicLine({0, 0, 0}, {-1, 0, 0})});
    auto v0 = net.unit(0)->edges[0]->vertices[0];
    // The ends at 0, 0.8 g and again 0 share this vertex. Distance is measured from the first end,
    // so a chain of close ends cannot grow past g.
    EXPECT_EQ(v0->edges.size(), 3u);
    EXPECT_EQ(net.unit(1)->edges[0]->vertices[0], v0);
    EXPECT_EQ(net.unit(3)->edges[0]->vertices[0], v0);
    EXPECT_EQ(net.unit(2)->edges[0]->vertices[0]->edges.size(), 1u);
    // The shared vertex, the third curve's lone start and four far ends make six.
    EXPECT_EQ(net.vertexCount(), 6u);
}

TEST(Curve3dTopology, EndOnAnotherCurveSplitsIt)
{
    // The second line starts on the first at parameter 0.25; the third ends within the snap
    // tolerance of the first's end, so it joins that end instead of splitting.
    Network net({cubicLine({0, 0, 0}, {4, 0, 0}), cubicLine({1, 0, 0}, {1, 1, 0}), cubicLine({0, 1, 0}, {4, 0, 0})});
    // This pointer is used again after the rebuild, which replaces edges but keeps the unit.
    Access::Unit* first = net.unit(0);
    ASSERT_EQ(first->edges.size(), 2u);
    Access::Edge* a = first->edges[0];
    Access::Edge* b = first->edges[1];
    EXPECT_NEAR(a->interval[1], 0.25, 1e-9);
    EXPECT_EQ(a->neighbours[1], b);
    EXPECT_EQ(b->neighbours[0], a);
    // The joining pass gives the split point the evaluation depth.
    EXPECT_EQ(a->conti[1], 2);
    Access::Vertex* split = a->vertices[1];
    // The entries are the end of a, the start of b and the start of the second line.
    EXPECT_EQ(split->edges.size(), 3u);
    EXPECT_EQ(net.unit(1)->edges[0]->vertices[0], split);
    EXPECT_EQ(b->vertices[1], net.unit(2)->edges[0]->vertices[1]);

    // Rebuilding merges the pieces back and splits at the same place again.
    net.topo.evaluateTopology();
    EXPECT_EQ(Access::brokenInvariant(net.topo), "");
    ASSERT_EQ(first->edges.size(), 2u);
    EXPECT_NEAR(first->edges[0]->interval[1], 0.25, 1e-9);
    // A fresh split inside one curve carries 4. Only evaluateTopology ran this time, so the
    // joining pass has not lowered it to the depth of 2.
    EXPECT_EQ(first->edges[0]->conti[1], 4);
    EXPECT_EQ(Access::edges(net.topo).size(), 4u);
    // Two pieces and two whole lines make four edges; their five vertices are the first line's two
    // ends, the split point and the far ends of the other two.
    EXPECT_EQ(net.vertexCount(), 5u);
}

TEST(Curve3dTopology, JoiningClassifiesEndsByContinuity)
{
    // Two collinear lines (tangent), a third meeting them at a right angle.
    Network net({cubicLine({0, 0, 0}, {1, 0, 0}), cubicLine({1, 0, 0}, {2, 0, 0}), cubicLine({1, 0, 0}, {1, 1, 0})});
    Access::Edge* a = net.unit(0)->edges[0];
    Access::Edge* b = net.unit(1)->edges[0];
    Access::Edge* c = net.unit(2)->edges[0];
    EXPECT_EQ(a->neighbours[1], b);
    EXPECT_EQ(b->neighbours[0], a);
    // Straight lines have zero curvature on both sides: G2 holds, G3 is not evaluated.
    EXPECT_EQ(a->conti[1], 2);
    // At a right angle only the position agrees, which is not enough for a link.
    EXPECT_EQ(c->neighbours[0], nullptr);
    // The kinked curve shares the vertex, so it is no border end.
    ListOfQEL_3dPoint points;
    QEL_ListOfInt contis;
    net.topo.getBorderInfo(points, contis, false);
    // The border points are (0, 0, 0), (2, 0, 0) and (1, 1, 0).
    EXPECT_EQ(points.size(), 3u);
    net.topo.getNeighborhoodInfo(points, contis, false);
    ASSERT_EQ(points.size(), 1u);
    expectSamePoint(points[0], {1, 0, 0});
    EXPECT_EQ(contis[0], 2);
    QEL_Curve3dTopologyNeighborhoodInfo table;
    net.topo.getNeighborhoodInfo(table);
    // The table holds linked pairs only, so c does not appear: end parameter 1 of unit 0 meets
    // start parameter 0 of unit 1.
    ASSERT_EQ(table.size(), 1u);
    EXPECT_EQ(table.unitIndices[0][0], 0u);
    EXPECT_EQ(table.unitIndices[1][0], 1u);
    EXPECT_EQ(table.parameters[0][0], 1.0);
    EXPECT_EQ(table.parameters[1][0], 0.0);

    // With G2 switched off every junction is G1.
    Network flat({cubicLine({0, 0, 0}, {1, 0, 0}), cubicLine({1, 0, 0}, {2, 0, 0})}, 0.0);
    EXPECT_EQ(flat.unit(0)->edges[0]->conti[1], 1);
}

TEST(Curve3dTopology, KinkIsReportedAsUnjoinedVertex)
{
    Network net({cubicLine({0, 0, 0}, {1, 0, 0}), cubicLine({1, 0, 0}, {1, 1, 0})});
    EXPECT_EQ(net.unit(0)->edges[0]->neighbours[1], nullptr);
    ListOfQEL_3dPoint points;
    QEL_ListOfInt contis;
    net.topo.getNeighborhoodInfo(points, contis, false);
    ASSERT_EQ(points.size(), 1u);
    // A vertex shared without a link is reported with continuity 0, while the table below, which
    // lists links, stays empty.
    EXPECT_EQ(contis[0], 0);
    // Appending keeps what was there.
    net.topo.getNeighborhoodInfo(points, contis, true);
    EXPECT_EQ(points.size(), 2u);
    QEL_Curve3dTopologyNeighborhoodInfo table;
    net.topo.getNeighborhoodInfo(table);
    EXPECT_EQ(table.size(), 0u);
}

TEST(Curve3dTopology, SeamJoinsItselfFirst)
{
    // A line ending tangentially at the circle's seam point (1, 0, 0), along the seam tangent.
    Network net({cubicLine({1, -1, 0}, {1, 0, 0}), periodicCubic()});
    Access::Edge* circle = net.unit(1)->edges[0];
    // Both links of the single edge lead back to itself, end to start and start to end.
    EXPECT_EQ(circle->neighbours[0], circle);
    EXPECT_EQ(circle->neighbours[1], circle);
    EXPECT_EQ(net.unit(0)->edges[0]->neighbours[1], nullptr);
    QEL_Curve3dTopologyNeighborhoodInfo table;
    net.topo.getNeighborhoodInfo(table);
    ASSERT_EQ(table.size(), 1u);
    EXPECT_EQ(table.unitIndices[0][0], 1u);
    EXPECT_EQ(table.unitIndices[1][0], 1u);
    // The pair is the end and the start of the domain [2, 8].
    EXPECT_EQ(table.parameters[0][0], 8.0);
    EXPECT_EQ(table.parameters[1][0], 2.0);
}

TEST(Curve3dTopology, MastersFollowTheCurveObjects)
{
    QEL_Curve3d_ptr a = cubicLine({0, 0, 0}, {1, 0, 0});
    QEL_Curve3d_ptr b = cubicLine({1, 0, 0}, {2, 0, 0});
    Network net({a, b});
    net.topo.resetMasters();
    // This line has the same shape as a but is another object, so it does not make a's unit a
    // master.
    net.topo.setMasters(curveList({cubicLine({0, 0, 0}, {1, 0, 0})}));
    EXPECT_FALSE(net.unit(0)->isMaster);
    net.topo.setMasters(curveList({b}));
    EXPECT_FALSE(net.unit(0)->isMaster);
    EXPECT_TRUE(net.unit(1)->isMaster);
    // An empty list marks a's unit as master again instead of clearing it; clearing is the job of
    // resetMasters.
    net.topo.setMasters(ListOfQEL_Curve3d_ptr());
    EXPECT_TRUE(net.unit(0)->isMaster);
}

TEST(Curve3dTopology, ReplaceCurveKeepsTheGraph)
{
    QEL_Curve3d_ptr a = cubicLine({0, 0, 0}, {2, 0, 0});
    Network net({a, cubicLine({1, 0, 0}, {1, 1, 0})});
    ASSERT_EQ(net.unit(0)->edges.size(), 2u);
    // Three refusals follow: a closed curve for an open one, a curve that is not in the network,
    // and a null replacement. The split at 0.5 has to survive them.
    EXPECT_FALSE(net.topo.replaceCurve(a, periodicCubic()));
    EXPECT_FALSE(net.topo.replaceCurve(cubicLine({0, 0, 0}, {2, 0, 0}), cubicLine({0, 0, 0}, {2, 0, 0})));
    EXPECT_FALSE(net.topo.replaceCurve(a, QEL_Curve3d_ptr()));
    EXPECT_NEAR(net.unit(0)->edges[0]->interval[1], 0.5, 1e-9);

    // Masters are cleared first, so the flag seen after the replacement can only come from
    // replaceCurve.
    net.topo.resetMasters();
    QEL_Curve3d_ptr longer = cubicLine({0, 0, 0}, {2, 0, 0}, 0.0, 2.0);
    ASSERT_TRUE(net.topo.replaceCurve(a, longer));
    EXPECT_EQ(net.unit(0)->curve.DataPtr(), longer.DataPtr());
    EXPECT_TRUE(net.unit(0)->isMaster);
    // The split is carried over in proportion: 0.5 on [0, 1] becomes 1.0 on [0, 2].
    EXPECT_NEAR(net.unit(0)->edges[0]->interval[1], 1.0, 1e-12);
    EXPECT_EQ(net.unit(0)->edges[1]->interval[1], 2.0);
    EXPECT_EQ(Access::brokenInvariant(net.topo), "");
}

TEST(Curve3dTopology, RemovingCurvesClearsTheirLinks)
{
    // a and b join tangentially; c ends on d's inside.
    QEL_Curve3d_ptr a = cubicLine({0, 0, 0}, {1, 0, 0});
    QEL_Curve3d_ptr b = cubicLine({1, 0, 0}, {2, 0, 0});
    QEL_Curve3d_ptr c = cubicLine({5, 1, 0}, {5, 0, 0});
    QEL_Curve3d_ptr d = cubicLine({4, 0, 0}, {6, 0, 0});
    Network net({a, b, c, d});
    ASSERT_EQ(net.unit(3)->edges.size(), 2u);
    // The edge of b outlives the removal of a, so its pointer can show that the link was cleared.
    Access::Edge* be = net.unit(1)->edges[0];
    EXPECT_FALSE(net.topo.removeCurve(cubicLine({0, 0, 0}, {1, 0, 0})));
    EXPECT_FALSE(net.topo.removeCurve(QEL_Curve3d_ptr()));
    ASSERT_TRUE(net.topo.removeCurve(a));
    EXPECT_EQ(be->neighbours[0], nullptr);
    EXPECT_EQ(Access::brokenInvariant(net.topo), "");

    ASSERT_TRUE(net.topo.removeCurve(c));
    // With a and c gone the units are b and d, so d has moved from index 3 to 1.
    Access::Unit* dUnit = net.unit(1);
    // Removing c does not merge the pieces of d. The split vertex keeps two entries, one from each
    // piece.
    ASSERT_EQ(dUnit->edges.size(), 2u);
    EXPECT_EQ(dUnit->edges[0]->vertices[1]->edges.size(), 2u);
    EXPECT_EQ(Access::brokenInvariant(net.topo), "");
    ListOfQEL_3dPoint points;
    QEL_ListOfInt contis;
    net.topo.getNeighborhoodInfo(points, contis, false);
    // A vertex where only the pieces of one curve meet is not reported as a junction.
    EXPECT_EQ(points.size(), 0u);
}

TEST(Curve3dTopology, SplitMovesTheJoinedEndsLink)
{
    Network net({cubicLine({0, 0, 0}, {1, 0, 0}), cubicLine({1, 0, 0}, {2, 0, 0})});
    Access::Edge* a = net.unit(0)->edges[0];
    Access::Edge* b = net.unit(1)->edges[0];
    ASSERT_EQ(b->neighbours[0], a);
    Access::Vertex* v = new Access::Vertex();
    // The vertex is listed before the split uses it, because the invariant check accepts only
    // listed vertices.
    Access::vertices(net.topo).Append(v);
    // Edge a keeps [0, 0.5] and the new piece takes [0.5, 1], so the link to b has to move to the
    // new piece's end.
    ASSERT_TRUE(Access::split(net.topo, a, v, 0.5));
    Access::Edge* piece = net.unit(0)->edges[1];
    EXPECT_EQ(b->neighbours[0], piece);
    EXPECT_EQ(piece->neighbours[1], b);
    EXPECT_EQ(piece->conti[0], 4);
    EXPECT_EQ(a->conti[1], 4);
    expectSamePoint(a->endCurvePoints[1].Position(), {0.5, 0, 0});
    EXPECT_EQ(Access::brokenInvariant(net.topo), "");
    // The value 0.5 is now the end of a and no longer inside it, so a second split there is
    // refused, as is one without a vertex.
    EXPECT_FALSE(Access::split(net.topo, a, v, 0.5));
    EXPECT_FALSE(Access::split(net.topo, a, nullptr, 0.25));
}

TEST(Curve3dTopology, CopiesMapEveryRecord)
{
    Network net({cubicLine({0, 0, 0}, {4, 0, 0}), cubicLine({1, 0, 0}, {1, 1, 0}), periodicCubic()});
    for (bool deep : {true, false}) {
        QEL_Curve3dTopology copy(net.topo, deep);
        EXPECT_EQ(Access::brokenInvariant(copy), "");
        ASSERT_EQ(Access::units(copy).size(), 3u);
        EXPECT_EQ(Access::edges(copy).size(), Access::edges(net.topo).size());
        EXPECT_EQ(Access::vertices(copy).size(), net.vertexCount());
        // A deep copy clones the curves; a shallow one shares them with the source.
        EXPECT_EQ(Access::units(copy)[0]->curve.DataPtr() == net.unit(0)->curve.DataPtr(), !deep);
        Access::Edge* e = Access::units(copy)[0]->edges[0];
        // Links have to lead to the copy's own records; one that still led to the source would
        // fail here and in the invariant check.
        EXPECT_EQ(e->neighbours[1], Access::units(copy)[0]->edges[1]);
        EXPECT_EQ(e->conti[1], 2);
        expectSamePoint(e->vertices[1]->position, {0, 0, 0});
    }
    QEL_Curve3dTopology assigned;
    assigned = net.topo;
    // Self-assignment has to leave the graph whole: the four edges are two pieces, one line and
    // the closed curve.
    assigned = assigned;
    EXPECT_EQ(Access::brokenInvariant(assigned), "");
    EXPECT_EQ(Access::edges(assigned).size(), 4u);
}

// ---- restoring continuity ----

void translate(QEL_Curve3d_ptr const& c, QEL_3dVector const& d)
{
    // The converted handle refers to the same curve object, so the new points show up in the
    // topology without a replaceCurve.
    QEL_NurbsCurve3d_ptr n(c);
    for (size_t i = 0; i < n->getControlPointCount(); ++i) {
        QEL_3dPoint p;
        n->getControlPoint(i, p);
        n->setControlPoint(i, p + d);
    }
}

TEST(Curve3dTopology, DependentCurveFollowsTheMaster)
{
    // With 0 only the position of b's start is restored; with 1 its tangent has to turn along as
    // well.
    for (int conti : {0, 1}) {
        QEL_Curve3d_ptr a = cubicLine({0, 0, 0}, {1, 0, 0});
        QEL_Curve3d_ptr b = cubicLine({1, 0, 0}, {2, 0, 0});
        QEL_Curve3d_ptr c = cubicLine({2, 0, 0}, {3, 1, 0});
        Network net({a, b, c});
        // b's end at c stays as it was, with its tangent.
        net.topo.setFixConti(1);
        // a bends up at its end: end (1, 0.3, 0) with tangent along (1, 0.9, 0).
        QEL_NurbsCurve3d_ptr an(a);
        an->setControlPoint(2, {2.0 / 3.0, 0.0, 0.0});
        an->setControlPoint(3, {1.0, 0.3, 0.0});
        an->setControlPoint(2, {0.9, 0.12, 0.0});
        net.topo.resetMasters();
        net.topo.setMasters(curveList({a}));
        net.topo.computeTopology(conti, 1.0, false);
        // The link to the master a makes b dependent. Its junction with c is a kink without a
        // link, so c is left alone.
        EXPECT_TRUE(net.unit(1)->isDependent);
        expectSamePoint(b->getPointAtStart(), a->getPointAtEnd());
        const double angle = QEL_Deviation::G1(b->getCurvePointAt(0.0, 1), a->getCurvePointAt(1.0, 1));
        if (conti == 1)
            EXPECT_LT(angle, 1e-9);
        else
            EXPECT_GT(angle, 1e-2);
        // c was no master and not beside one: unchanged; b still meets it there.
        expectSamePoint(c->getPointAtStart(), {2, 0, 0});
        expectSamePoint(b->getPointAtEnd(), {2, 0, 0});
        net.topo.resetMasters();
        EXPECT_FALSE(net.unit(1)->isDependent);
    }
}

TEST(Curve3dTopology, TwoMastersMeetHalfway)
{
    QEL_Curve3d_ptr a = cubicLine({0, 0, 0}, {1, 0, 0});
    QEL_Curve3d_ptr b = cubicLine({1, 0, 0}, {2, 0, 0});
    Network net({a, b});
    translate(a, {0, 0.2, 0});
    // No masters were set, and new curves count as masters, so both give way: ends at y = 0.2 and
    // y = 0 meet at 0.1.
    net.topo.computeTopology(0, 1.0, false);
    expectSamePoint(a->getPointAtEnd(), {1, 0.1, 0});
    expectSamePoint(b->getPointAtStart(), {1, 0.1, 0});
    // Without masters nothing is touched.
    net.topo.resetMasters();
    // The end of a goes from y = 0.1 to 0.3 and stays there, since no master is left to start a
    // repair.
    translate(a, {0, 0.2, 0});
    net.topo.computeTopology(0, 1.0, false);
    EXPECT_EQ(Access::touchedEdges(net.topo).size(), 0u);
    expectSamePoint(a->getPointAtEnd(), {1, 0.3, 0});
}

TEST(Curve3dTopology, CurveEndingOnAMasterIsSnappedOntoIt)
{
    QEL_Curve3d_ptr m = cubicLine({0, 0, 0}, {2, 0, 0});
    QEL_Curve3d_ptr t = cubicLine({1, 0, 0}, {1, 1, 0});
    Network net({m, t});
    // The start of t lies inside m and splits it at 0.5; the vertex made there is what ties the
    // two curves together.
    ASSERT_EQ(net.unit(0)->edges.size(), 2u);
    // The shift is 100 times GAP, so t has to follow through the recorded vertex and not through
    // nearness.
    translate(m, {0, 0, 0.1});
    net.topo.resetMasters();
    net.topo.setMasters(curveList({m}));
    net.topo.computeTopology(1, 1.0, false);
    expectSamePoint(t->getPointAtStart(), {1, 0, 0.1});
    expectSamePoint(t->getPointAtEnd(), {1, 1, 0});
    expectSamePoint(m->getPointAt(0.5), {1, 0, 0.1});
}

TEST(Curve3dTopology, SmoothSeamIsNotReshaped)
{
    QEL_Curve3d_ptr circle = periodicCubic();
    Network net({circle});
    // The curve is changed in place, so the reference copy has to be taken before the call.
    QEL_NurbsCurve3d_ptr before(circle->clone());
    net.topo.computeTopology(2, 1.0, true);
    QEL_NurbsCurve3d_ptr after(circle);
    ASSERT_EQ(after->getControlPointCount(), before->getControlPointCount());
    for (size_t i = 0; i < after->getControlPointCount(); ++i) {
        QEL_3dPoint p, q;
        after->getControlPoint(i, p);
        before->getControlPoint(i, q);
        // Tolerance 0 demands identical coordinates; a seam that is already smooth must not even
        // pick up rounding.
        expectSamePoint(p, q, 0.0);
    }
}

TEST(Curve3dTopology, MeasuringKeepsWhatStillHolds)
{
    QEL_Curve3d_ptr a = cubicLine({0, 0, 0}, {1, 0, 0});
    QEL_Curve3d_ptr b = cubicLine({1, 0, 0}, {2, 0, 0});
    Network net({a, b});
    net.topo.setFixConti(1);
    Access::computeConti(net.topo, true);
    Access::Edge* ae = net.unit(0)->edges[0];
    // The junction keeps its measured G2, while the free end keeps 1, the value given to
    // setFixConti.
    EXPECT_EQ(ae->keptConti[1], 2);
    EXPECT_EQ(ae->keptConti[0], 1);
    // A kink at the junction keeps G0 only; the moved free end keeps nothing.
    QEL_NurbsCurve3d_ptr an(a);
    // The last control leg of a now points along y while b starts along x. The end point itself
    // has not moved, so position still holds.
    an->setControlPoint(2, {1.0, -0.3, 0.0});
    an->setControlPoint(0, {0.0, 0.5, 0.0});
    Access::computeConti(net.topo, true);
    EXPECT_EQ(ae->keptConti[1], 0);
    // Both ends of a link get the same value, here the 0 measured at the kink.
    EXPECT_EQ(net.unit(1)->edges[0]->keptConti[0], 0);
    // The free end moved by 0.5, far beyond GAP, so not even its position is kept, which reads as
    // -1.
    EXPECT_EQ(ae->keptConti[0], -1);
}

} // namespace
