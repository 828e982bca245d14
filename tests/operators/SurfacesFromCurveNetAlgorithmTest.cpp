/*
 * Checks the stages that turn a set of curves into boundary loops: finding split parameters,
 * cutting curves, building a graph whose edges are curves, pruning it and searching it for loops.
 * The later tests run the stages in that order, because crossing curves have to be cut before they
 * can meet at graph vertices. Each edge carries its curve, its arc length and a count of the loops
 * it bounds. That count stays in the graph and limits later searches, so a test that wants an
 * independent search builds a fresh graph. The loops are told apart mainly by edge count and
 * perimeter.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "qel/math/Plane.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/operators/SurfacesFromCurveNetAlgorithm.h"
#include "support/ArrayMeshAdapter.h"

namespace {

using Algo = QEL_SurfacesFromCurveNetAlgorithm;

// The domain [0, 1] makes a parameter the fraction of the way from a to b, and the expected values
// rely on it: x = 1 on a line from x = 0 to x = 4 is parameter 0.25.
QEL_Curve3d_ptr line(QEL_3dPoint const& a, QEL_3dPoint const& b)
{
    QEL_Curve3d_ptr c;
    c.Create(new QEL_NurbsCurve3d(a, b, QEL_Interval(0.0, 1.0)));
    return c;
}

// Empty pointers go into the list like the others; the test of a graph build that stops half-way
// needs one there.
ListOfQEL_Curve3d_ptr curves(std::vector<QEL_Curve3d_ptr> const& list)
{
    ListOfQEL_Curve3d_ptr out;
    for (auto const& c : list)
        out.Append(c);
    return out;
}

// Three lines along x and three along y at 0, 1, 2, each crossing the others.
ListOfQEL_Curve3d_ptr grid()
{
    std::vector<QEL_Curve3d_ptr> list;
    // Each of the six lines has a single meeting strictly inside it, at coordinate 1, so refining
    // cuts each into two pieces and gives twelve curves.
    for (double k : {0.0, 1.0, 2.0}) {
        list.push_back(line(QEL_3dPoint(0.0, k, 0.0), QEL_3dPoint(2.0, k, 0.0)));
        list.push_back(line(QEL_3dPoint(k, 0.0, 0.0), QEL_3dPoint(k, 2.0, 0.0)));
    }
    return curves(list);
}

// The handles are looked up in the graph passed here, so it must be the graph the loop was found
// in.
double arcLengthOf(Algo::Graph& graph, std::vector<Algo::EdgeHandle> const& loop)
{
    double sum = 0.0;
    for (auto const& e : loop)
        sum += graph.getEdgeData(e).arcLength;
    return sum;
}

} // namespace

TEST(SurfacesFromCurveNet, SplitParametersComeFromInteriorMeetingsOnly)
{
    QEL_Curve3d_ptr a = line(QEL_3dPoint(0.0, 0.0, 0.0), QEL_3dPoint(4.0, 0.0, 0.0));
    QEL_Curve3d_ptr crossing = line(QEL_3dPoint(1.0, -1.0, 0.0), QEL_3dPoint(1.0, 1.0, 0.0));
    QEL_Curve3d_ptr endingOn = line(QEL_3dPoint(3.0, 0.0, 0.0), QEL_3dPoint(3.0, 2.0, 0.0));
    QEL_Curve3d_ptr atEnd = line(QEL_3dPoint(4.0, 0.0, 0.0), QEL_3dPoint(5.0, 1.0, 0.0));
    QEL_Curve3d_ptr far = line(QEL_3dPoint(0.0, 1.0, 1.0), QEL_3dPoint(4.0, 1.0, 1.0));
    // One vector goes through four calls. The sizes 1, 2 and 2 show that parameters are added to
    // those already there, in the order of the calls.
    std::vector<double> t;
    Algo::detectCurveSplitParameters(a, crossing, t, 1e-4);
    ASSERT_EQ(t.size(), 1u);
    Algo::detectCurveSplitParameters(a, endingOn, t, 1e-4);
    ASSERT_EQ(t.size(), 2u);
    // Neither of the next two calls adds a parameter: atEnd touches a just at its end point x = 4,
    // and far stays sqrt(2) away.
    Algo::detectCurveSplitParameters(a, atEnd, t, 1e-4);
    Algo::detectCurveSplitParameters(a, far, t, 1e-4);
    ASSERT_EQ(t.size(), 2u);
    EXPECT_NEAR(t[0], 0.25, 1e-5);
    EXPECT_NEAR(t[1], 0.75, 1e-5);
    // The curve ending on a is not split by a.
    std::vector<double> none;
    Algo::detectCurveSplitParameters(endingOn, a, none, 1e-4);
    EXPECT_TRUE(none.empty());
    // A missing curve on either side or a NaN tolerance finds nothing and leaves the vector as it
    // was.
    QEL_Curve3d_ptr empty;
    Algo::detectCurveSplitParameters(a, empty, none, 1e-4);
    Algo::detectCurveSplitParameters(empty, a, none, 1e-4);
    Algo::detectCurveSplitParameters(a, crossing, none, std::nan(""));
    EXPECT_TRUE(none.empty());
}

TEST(SurfacesFromCurveNet, UniquifyKeepsTheFirstOfEachCloseGroup)
{
    // Sorted, the numbers are 0.1, 0.11, 0.125, 0.5, 0.515, 0.9. The gap of 0.015 from 0.5 to
    // 0.515 still counts as close at tolerance 0.01. Yet 0.125 survives although it is also 0.015
    // above 0.11, because distance is measured from the last value kept (0.1, a gap of 0.025) and
    // not from a dropped neighbour. NaN is dropped.
    std::vector<double> t{0.5, 0.1, 0.515, 0.11, 0.9, 0.125, std::nan("")};
    Algo::sortAndUniquifyCurveSplitParameters(t, 0.01);
    // Exact equality holds because a group is represented by its first value unchanged, not by an
    // average.
    EXPECT_EQ(t, (std::vector<double>{0.1, 0.125, 0.5, 0.9}));
}

TEST(SurfacesFromCurveNet, SplitThenJoinGivesTheCurveBack)
{
    QEL_Curve3d_ptr c;
    auto arc = new QEL_NurbsCurve3d();
    ASSERT_TRUE(arc->createArc(QEL_Plane(), 2.0, 0.0, 3.0, false, 1e-9));
    c.Create(arc);
    const QEL_Interval d = c->getDomain();
    const double t1 = d.getMin() + 0.3 * d.getLength();
    const double t2 = d.getMin() + 0.7 * d.getLength();
    std::vector<QEL_Curve3d_ptr> pieces;
    // Only t1 and t2 cut: the domain start, the repeated t1 and the value beyond the end make no
    // pieces of their own, so three remain.
    Algo::splitCurveAtParameters(*c, {d.getMin(), t1, t1, t2, d.getMax() + 1.0}, pieces);
    ASSERT_EQ(pieces.size(), 3u);
    // Pieces keep the parameters of the source curve, which is why the loop below can evaluate
    // piece and curve at the same t.
    EXPECT_NEAR(pieces[0]->getDomain().getMax(), t1, 1e-12);
    EXPECT_NEAR(pieces[2]->getDomain().getMin(), t2, 1e-12);
    for (auto const& p : pieces) {
        const QEL_Interval pd = p->getDomain();
        for (double s : {0.0, 0.37, 1.0}) {
            const double t = pd.getMin() + s * pd.getLength();
            EXPECT_NEAR(p->getPointAt(t).Dist(c->getPointAt(t)), 0.0, 1e-9);
            EXPECT_NEAR(p->getPointAt(t).Dist(QEL_3dPoint::Origin), 2.0, 1e-9);
        }
    }
    pieces.clear();
    // With no parameters the output stays empty; it does not receive the uncut curve.
    Algo::splitCurveAtParameters(*c, {}, pieces);
    EXPECT_TRUE(pieces.empty());
}

TEST(SurfacesFromCurveNet, RectangleGivesOneLoopAndMarksEachCurveOnce)
{
    // The third and fourth lines point against a walk round the rectangle, so the search must not
    // depend on the direction of the curves.
    auto list = curves({line(QEL_3dPoint(0, 0, 0), QEL_3dPoint(2, 0, 0)), line(QEL_3dPoint(2, 0, 0), QEL_3dPoint(2, 1, 0)),
                        line(QEL_3dPoint(0, 1, 0), QEL_3dPoint(2, 1, 0)), line(QEL_3dPoint(0, 0, 0), QEL_3dPoint(0, 1, 0))});
    ASSERT_TRUE(Algo::refineCurves(list, 1e-4));
    EXPECT_EQ(list.size(), 4u);
    Algo::Graph graph;
    ASSERT_TRUE(Algo::graphFromCurves(list, graph, 1e-4));
    EXPECT_EQ(graph.getVertexCount(), 4u);
    EXPECT_EQ(graph.getEdgeCount(), 4u);
    Algo::Loops loops;
    EXPECT_TRUE(Algo::cyclesFromGraph(graph, loops, ListOfQEL_Geometry3d_ptr(), 4));
    ASSERT_EQ(loops.size(), 1u);
    EXPECT_EQ(loops[0].size(), 4u);
    EXPECT_NEAR(arcLengthOf(graph, loops[0]), 6.0, 1e-9);
    for (auto it = graph.edgeBegin(); it != graph.edgeEnd(); ++it) {
        EXPECT_EQ(it->markCount, 1);
        // Parameter 0.5 is the middle here because refining left these uncut curves on the domain
        // [0, 1].
        EXPECT_NEAR(it->midPoint.Dist(it->curve->getPointAt(0.5)), 0.0, 1e-12);
    }
    // Marks persist: a second pass finds the loop again while every curve bounds fewer than two.
    EXPECT_TRUE(Algo::cyclesFromGraph(graph, loops, ListOfQEL_Geometry3d_ptr(), 4));
    EXPECT_EQ(loops.size(), 2u);
    // Each curve has been used by two loops now, so the third pass appends nothing, and it still
    // returns true.
    EXPECT_TRUE(Algo::cyclesFromGraph(graph, loops, ListOfQEL_Geometry3d_ptr(), 4));
    EXPECT_EQ(loops.size(), 2u);
}

TEST(SurfacesFromCurveNet, GridGivesItsCellsAndThenTheOuterBoundary)
{
    auto list = grid();
    ASSERT_TRUE(Algo::refineCurves(list, 1e-4));
    EXPECT_EQ(list.size(), 12u);
    Algo::Graph graph;
    ASSERT_TRUE(Algo::graphFromCurves(list, graph, 1e-4));
    ASSERT_TRUE(Algo::refineGraph(graph));
    EXPECT_EQ(graph.getVertexCount(), 9u);
    EXPECT_EQ(graph.getEdgeCount(), 12u);
    Algo::Loops loops;
    Algo::cyclesFromGraph(graph, loops, ListOfQEL_Geometry3d_ptr(), 4);
    ASSERT_EQ(loops.size(), 4u);
    for (auto const& loop : loops) {
        EXPECT_EQ(loop.size(), 4u);
        EXPECT_NEAR(arcLengthOf(graph, loop), 4.0, 1e-5);
    }
    for (auto it = graph.edgeBegin(); it != graph.edgeEnd(); ++it) {
        // Inner curves touch the centre (1, 1).
        const bool inner = it->startPoint.Dist(QEL_3dPoint(1, 1, 0)) < 1e-5 ||
                           it->curve->getPointAtEnd().Dist(QEL_3dPoint(1, 1, 0)) < 1e-5;
        // The totals agree: four inner curves marked twice and eight outer ones marked once make
        // 16, the four cells times four edges.
        EXPECT_EQ(it->markCount, inner ? 2 : 1);
    }
    // A new graph is needed because the marks left in the first one would restrict this search.
    Algo::Graph graph8;
    Algo::graphFromCurves(list, graph8, 1e-4);
    Algo::Loops loops8;
    // After the cells the inner curves are used up, and the outer ones have one use left. Any
    // other loop would need an inner curve, so only the outer boundary of eight edges is added, as
    // the last loop.
    Algo::cyclesFromGraph(graph8, loops8, ListOfQEL_Geometry3d_ptr(), 8);
    ASSERT_EQ(loops8.size(), 5u);
    EXPECT_EQ(loops8[4].size(), 8u);
    EXPECT_NEAR(arcLengthOf(graph8, loops8[4]), 8.0, 1e-5);
}

TEST(SurfacesFromCurveNet, LengthsBelowThreeAndNegativeFindNothing)
{
    auto list = grid();
    Algo::refineCurves(list, 1e-4);
    Algo::Graph graph;
    Algo::graphFromCurves(list, graph, 1e-4);
    // The second value is the smallest int, written as a subtraction because 2147483648 does not
    // fit an int literal.
    for (int limit : {-1, -2147483647 - 1, 0, 2}) {
        Algo::Loops loops;
        EXPECT_TRUE(Algo::cyclesFromGraph(graph, loops, ListOfQEL_Geometry3d_ptr(), limit));
        EXPECT_TRUE(loops.empty()) << limit;
    }
}

TEST(SurfacesFromCurveNet, ReferenceMeshChoosesTheNearerOfEqualCycles)
{
    // Two unit squares sharing a side, then a third square beside: with the middle curve able to
    // bound two loops all three cycles pass; a mesh only reorders equal ones, so compare orders.
    auto list = curves({line(QEL_3dPoint(0, 0, 0), QEL_3dPoint(1, 0, 0)), line(QEL_3dPoint(1, 0, 0), QEL_3dPoint(1, 1, 0)),
                        line(QEL_3dPoint(1, 1, 0), QEL_3dPoint(0, 1, 0)), line(QEL_3dPoint(0, 1, 0), QEL_3dPoint(0, 0, 0)),
                        line(QEL_3dPoint(1, 0, 0), QEL_3dPoint(3, 0, 0)), line(QEL_3dPoint(3, 0, 0), QEL_3dPoint(3, 1, 0)),
                        line(QEL_3dPoint(3, 1, 0), QEL_3dPoint(1, 1, 0))});
    // Each call builds its own graph, so marks from one search cannot affect the next. The limit
    // of 4 keeps out the six-edge outline of both rectangles, leaving two loops.
    auto firstLoopLength = [&](ListOfQEL_Geometry3d_ptr const& references) {
        Algo::Graph graph;
        Algo::graphFromCurves(list, graph, 1e-4);
        Algo::Loops loops;
        Algo::cyclesFromGraph(graph, loops, references, 4);
        EXPECT_EQ(loops.size(), 2u);
        // An EXPECT does not stop the lambda, so an empty result must be caught before loops[0] is
        // read.
        return loops.empty() ? 0.0 : arcLengthOf(graph, loops[0]);
    };
    // Without references the shorter square comes first.
    EXPECT_NEAR(firstLoopLength(ListOfQEL_Geometry3d_ptr()), 4.0, 1e-9);
    // A mesh near the long rectangle (centred at (2, 0.5)) puts it first.
    QEL_TestArrayMesh* mesh = QEL_TestArrayMesh::grid(1, 1, 1.0, false);
    QEL_Geometry3d_ptr reference;
    reference.Create(mesh);
    ListOfQEL_Geometry3d_ptr references;
    // A null reference in front checks that such entries are passed over.
    references.Append(QEL_Geometry3d_ptr());
    references.Append(reference);
    // The vertices move after the handle has gone into the list. The search sees the new positions
    // because the list refers to this same mesh.
    for (size_t v = 0; v < mesh->getVertexCount(); ++v)
        mesh->setVertex(v, mesh->getVertex(v) + QEL_3dVector(1.6, 0.0, 0.0));
    EXPECT_NEAR(firstLoopLength(references), 6.0, 1e-9);
}

TEST(SurfacesFromCurveNet, LooseCurvesGoAndClosedCurvesAreOneEdgeLoops)
{
    QEL_Curve3d_ptr circle;
    auto arc = new QEL_NurbsCurve3d();
    ASSERT_TRUE(arc->createArc(QEL_Plane(), 1.0, 0.0, 2.0 * M_PI, false, 1e-9));
    circle.Create(arc);
    // The circle starts and ends at (1, 0, 0), where the line begins, so the graph has just that
    // vertex and the line's free end.
    auto list = curves({circle, line(QEL_3dPoint(1, 0, 0), QEL_3dPoint(3, 0, 0))});
    Algo::Graph graph;
    ASSERT_TRUE(Algo::graphFromCurves(list, graph, 1e-4));
    EXPECT_EQ(graph.getVertexCount(), 2u);
    Algo::refineGraph(graph);
    EXPECT_EQ(graph.getEdgeCount(), 1u);
    Algo::Loops loops;
    // The cycle search does not report a curve closed on itself, whatever the limit;
    // loopsFromGraph collects those.
    Algo::cyclesFromGraph(graph, loops, ListOfQEL_Geometry3d_ptr(), 8);
    EXPECT_TRUE(loops.empty());
    Algo::loopsFromGraph(graph, loops);
    ASSERT_EQ(loops.size(), 1u);
    ASSERT_EQ(loops[0].size(), 1u);
    EXPECT_NEAR(graph.getEdgeData(loops[0][0]).arcLength, 2.0 * M_PI, 1e-4);

    // An empty or invalid curve stops the graph at that curve.
    Algo::Graph partial;
    // The first curve stays in the graph, the empty one makes the call fail, and the valid third
    // one is never added. A caller that gets false therefore holds a partly filled graph.
    EXPECT_FALSE(Algo::graphFromCurves(curves({line(QEL_3dPoint(0, 0, 0), QEL_3dPoint(1, 0, 0)), QEL_Curve3d_ptr(),
                                              line(QEL_3dPoint(5, 0, 0), QEL_3dPoint(6, 0, 0))}),
                                       partial, 1e-4));
    EXPECT_EQ(partial.getEdgeCount(), 1u);
}
