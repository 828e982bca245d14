/*
 * Checks what QEL_ImpactOperator does to bound objects when a reference is exchanged. A typical
 * test sets modes, hands over references and geometry, swaps a reference for a moved copy through
 * replaceReferenceObjects and calls run, which changes the bound objects in place; project instead
 * puts points onto their references without any swap. pointsOf turns an object into plain points,
 * moved predicts them under a transformation, and expectSame compares two such lists. Because run
 * edits the very objects the test holds, predictions and snapshots must be taken before it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ImpactOperatorAccess.h"
#include "qel/geometry/Curve3dPoint.h"
#include "qel/geometry/Surface3dPoint.h"
#include "qel/math/BoundingBox.h"
#include "qel/math/Transformation3d.h"
#include "qel/mesh/NativeMeshAdapter.h"
#include "../support/ArrayMeshAdapter.h"
#include "../support/PointLists.h"
#include "../support/RectangleLoops.h"
#include "../support/TestCurves.h"

using Access = qel_detail::ImpactOperatorAccess;

namespace {

// P defaults to the general geometry pointer. A caller that needs the members of a concrete class
// afterwards, such as a curve's degree, has to name P itself.
template <class P = QEL_Geometry3d_ptr, class X>
P make(X* x)
{
    return qel_test::adopt<P>(x);
}

ListOfQEL_Geometry3d_ptr objects(std::vector<QEL_Geometry3d_ptr> const& list)
{
    return qel_test::listOf<ListOfQEL_Geometry3d_ptr>(list);
}

// The tolerance holds for each coordinate by itself, so two points that pass may still be up to
// sqrt(3) * tol apart.
void expectNear(const QEL_3dPoint& a, const QEL_3dPoint& b, double tol = 1e-9)
{
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

// The bilinear patch through p(0,0), p(1,0), p(1,1), p(0,1) over the unit square.
QEL_NurbsSurface3d_ptr patch(const QEL_3dPoint& p00, const QEL_3dPoint& p10, const QEL_3dPoint& p11,
                             const QEL_3dPoint& p01)
{
    return make<QEL_NurbsSurface3d_ptr>(
        new QEL_NurbsSurface3d(p00, p10, p11, p01, QEL_Interval::Unit, QEL_Interval::Unit));
}

// Parameters and positions are tied by x = 10u - 5 and y = 10v - 5, so objects within [-2, 2]^2
// have their feet well inside the domain, between 0.3 and 0.7.
QEL_NurbsSurface3d_ptr bigPlane() { return patch({-5, -5, 0}, {5, -5, 0}, {5, 5, 0}, {-5, 5, 0}); }

// A wavy bicubic-by-quadratic patch over [-2, 2]^2 between the heights 0.3 and 0.7.
QEL_NurbsSurface3d_ptr wavySurface()
{
    const QEL_KnotVector ku(3, 5, QEL_Interval::Unit, true);
    const QEL_KnotVector kv(2, 4, QEL_Interval::Unit, true);
    const size_t nu = ku.getControlPointCount();
    const size_t nv = kv.getControlPointCount();
    MatrixOfQEL_3dPoint net(nu, nv);
    for (size_t i = 0; i < nu; ++i)
        for (size_t j = 0; j < nv; ++j) {
            // The factor 4.0 makes this a floating-point division; with nu = 5 the columns lie at
            // x = -2, -1, 0, 1, 2. An integer quotient would collapse nearly all of them onto -2.
            const double x = -2 + 4.0 * i / (nu - 1);
            const double y = -2 + 4.0 * j / (nv - 1);
            net(i, j) = QEL_3dPoint(x, y, 0.5 + 0.2 * std::sin(x) * std::cos(y));
        }
    return make<QEL_NurbsSurface3d_ptr>(new QEL_NurbsSurface3d(ku, kv, &net, nullptr));
}

// Leaving out the weights gives a non-rational curve. When given, there must be one weight for
// each point.
QEL_NurbsCurve3d_ptr nurbsCurve(size_t degree, std::vector<QEL_3dPoint> const& points,
                                std::vector<double> const& weights = {})
{
    const QEL_KnotVector knots(degree, points.size(), QEL_Interval::Unit, true);
    const ListOfQEL_3dPoint list = qel_test::points3(points);
    const QEL_ListOfDouble w = qel_test::doubles(weights);
    // An empty weight list is passed as a null pointer, not as a pointer to an empty list, so that
    // the curve is built without weights.
    return make<QEL_NurbsCurve3d_ptr>(new QEL_NurbsCurve3d(knots, &list, weights.empty() ? nullptr : &w));
}

QEL_NurbsCurve3d_ptr wavyCurve()
{
    return nurbsCurve(3, {{-2, -1, 0.3}, {-1, 0, 0.6}, {0, -0.5, 0.2}, {1, 0.5, 0.5}, {1.5, 1, 0.4}, {2, 1.5, 0.3}});
}

QEL_Geometry3d_ptr vertexAt(const QEL_3dPoint& p) { return make(new QEL_Vertex3d(p)); }

// Returns the concrete pointer type because tests index the vertices and append to them after
// binding.
QEL_PolylineCurve3d_ptr polylineThrough(std::vector<QEL_3dPoint> const& points)
{
    return make<QEL_PolylineCurve3d_ptr>(new QEL_PolylineCurve3d(qel_test::points3(points)));
}

QEL_Geometry3d_ptr gridMesh()
{
    QEL_TestArrayMesh* mesh = QEL_TestArrayMesh::grid(3, 3, 0.5, true);
    // The shift is applied while the concrete mesh pointer is still at hand; make then gives back
    // the general geometry pointer. The 0.25 in z lifts the mesh relative to the reference plane z
    // = 0.
    mesh->transform(QEL_Transformation3d(QEL_3dVector(-1, -1, 0.25)));
    return make(mesh);
}

// Points that show where an object is: curve and surface values on a grid of parameters, or
// the vertices.
std::vector<QEL_3dPoint> pointsOf(const QEL_Geometry3d_ptr& g)
{
    // Each typed pointer built from g stays null when g is not of that kind, so these five act as
    // type tests. A kind that none of them matches yields an empty list, which expectSame reports
    // as a failure.
    std::vector<QEL_3dPoint> out;
    const QEL_PolylineCurve3d_ptr polyline(g);
    const QEL_Curve3d_ptr curve(g);
    const QEL_Surface3d_ptr surface(g);
    const QEL_Vertex3d_ptr vertex(g);
    const QEL_MeshAdapter_ptr mesh(g);
    // The polyline is tried before the general curve, so it contributes its own vertices instead
    // of eleven samples that could miss them.
    if (!polyline.IsNull()) {
        for (size_t k = 0; k < polyline->size(); ++k)
            out.push_back((*polyline)[k]);
    } else if (!curve.IsNull()) {
        const QEL_Interval d = curve->getDomain();
        // Eleven parameters from 0/10 to 10/10, so both ends of the domain are included. The
        // surface branch does the same with 7 by 7 parameters, 49 points that include the four
        // borders.
        for (int k = 0; k <= 10; ++k)
            out.push_back(curve->getPointAt(d.getValueAtBarycentricCoordinate(k / 10.0), QEL_LIMIT_FROM_BELOW));
    } else if (!surface.IsNull()) {
        const QEL_Interval du = surface->getDomain(QEL_PARAM_U);
        const QEL_Interval dv = surface->getDomain(QEL_PARAM_V);
        for (int a = 0; a <= 6; ++a)
            for (int b = 0; b <= 6; ++b)
                out.push_back(surface->getPointAt(du.getValueAtBarycentricCoordinate(a / 6.0),
                                                  dv.getValueAtBarycentricCoordinate(b / 6.0)));
    } else if (!vertex.IsNull()) {
        out.push_back(vertex->getPoint());
    } else if (!mesh.IsNull()) {
        for (size_t k = 0; k < mesh->getVertexCount(); ++k)
            out.push_back(mesh->getVertex(k));
    }
    return out;
}

// Predicts where g will be after a run that carries it along rigidly. It samples g as it is now,
// so a call made after the run would predict the next move, not check the last one.
std::vector<QEL_3dPoint> moved(const QEL_Geometry3d_ptr& g, const QEL_Transformation3d& trafo)
{
    std::vector<QEL_3dPoint> out = pointsOf(g);
    for (QEL_3dPoint& p : out)
        trafo.applyTrafo(p);
    return out;
}

// A tolerance of 0 asks for exact equality and is meant for objects that must not be written at
// all; even a recomputation that differs by rounding would fail it. Two empty lists fail as well,
// so a comparison cannot pass for want of points.
void expectSame(std::vector<QEL_3dPoint> const& a, std::vector<QEL_3dPoint> const& b, double tol)
{
    // A fatal assertion leaves this helper but not the calling test. It is needed here because the
    // loop indexes b with the size of a.
    ASSERT_EQ(a.size(), b.size());
    ASSERT_FALSE(a.empty());
    for (size_t k = 0; k < a.size(); ++k) {
        SCOPED_TRACE(k);
        if (tol == 0)
            EXPECT_TRUE(a[k] == b[k]);
        else
            expectNear(a[k], b[k], tol);
    }
}

// Hands the operator a moved copy in place of its reference, as a host does after an edit; the copy.
QEL_Geometry3d_ptr replaceByMoved(QEL_ImpactOperator& op, const QEL_Geometry3d_ptr& current,
                                  const QEL_Transformation3d& trafo)
{
    // The transformation is applied to a clone, so the object named as the current reference keeps
    // its place and the operator sees old and new side by side. A test that replaces twice must
    // pass the copy returned here as the current reference the second time.
    QEL_Geometry3d_ptr copy(current->clone());
    copy->transform(trafo);
    EXPECT_TRUE(op.replaceReferenceObjects(objects({current}), objects({copy})));
    return copy;
}

// Samples is the state with both switches off; the other two values each turn on one switch of the
// operator.
enum class Mode { Samples, ControlPoints, Differences };

// A surface, a curve, a vertex, a polyline and a mesh above the plane reference.
struct Scene {
    QEL_NurbsSurface3d_ptr reference = bigPlane();
    // Tests pick entries by position: 1 is the NURBS curve, 2 the vertex and 3 the polyline.
    // Inserting or reordering entries changes what those tests look at.
    std::vector<QEL_Geometry3d_ptr> list = {
        wavySurface(), wavyCurve(), vertexAt({1, -1, 0.7}),
        polylineThrough({{-1, 0, 0.2}, {0, 1, 0.4}, {1, 0.5, 0.3}}), gridMesh()};
    QEL_ImpactOperator op;

    explicit Scene(Mode mode)
    {
        // The switches are set before the lists are handed over, so the objects are bound in the
        // mode under test.
        op.setControlPointMode(mode == Mode::ControlPoints);
        op.setDifferenceApproximation(mode == Mode::Differences);
        op.setReferenceObjects(objects({reference}));
        op.setGeometryObjects(objects(list));
    }
};

} // namespace

// A call that cannot work returns false and leaves one entry in the progress list: 2 while both
// lists are missing, 3 once there are references but no geometry. A successful run leaves the list
// empty.
TEST(ImpactOperatorApply, RunWithoutObjectsOrReplacement)
{
    QEL_ImpactOperator op;
    EXPECT_FALSE(op.run());
    EXPECT_EQ(op.getProgressInfo(), qel_test::listOf<QEL_ListOfInt>(std::vector<int>{2}));
    op.setReferenceObjects(objects({bigPlane()}));
    EXPECT_FALSE(op.project());
    EXPECT_EQ(op.getProgressInfo(), qel_test::listOf<QEL_ListOfInt>(std::vector<int>{3}));
    // Bound, the reference moved in place, but nothing replaced: run moves nothing.
    Scene scene(Mode::Samples);
    // The snapshots are compared with tolerance 0 below: without a replacement, run must report
    // success and yet not rewrite a single coordinate, although the reference itself has moved.
    std::vector<std::vector<QEL_3dPoint>> before;
    for (const auto& g : scene.list)
        before.push_back(pointsOf(g));
    scene.reference->transform(QEL_Transformation3d(QEL_3dVector(0, 0, 1)));
    EXPECT_TRUE(scene.op.run());
    EXPECT_EQ(scene.op.getProgressInfo().size(), 0u);
    for (size_t i = 0; i < scene.list.size(); ++i)
        expectSame(pointsOf(scene.list[i]), before[i], 0);
}

TEST(ImpactOperatorApply, RunCarriesEveryKindAlongWithItsReference)
{
    // A shift along the plane's normal, a turn about an axis parallel to that normal, and a turn
    // about a horizontal axis that changes the normal. Together they show that objects follow both
    // the position and the orientation of the reference.
    const std::vector<std::pair<const char*, QEL_Transformation3d>> trafos = {
        {"translation", QEL_Transformation3d(QEL_3dVector(0, 0, 1))},
        {"turn in the plane", QEL_Transformation3d(QEL_3dPoint(0.3, 0.2, 0), QEL_3dVector(0, 0, 1), 0.4, 1, 0)},
        {"tilt", QEL_Transformation3d(QEL_3dPoint(0, 0, -1), QEL_3dVector(1, 0.5, 0), 0.3, 1, 0)},
    };
    for (Mode mode : {Mode::Samples, Mode::ControlPoints, Mode::Differences}) {
        for (const auto& trafo : trafos) {
            SCOPED_TRACE(trafo.first);
            // SCOPED_TRACE streams its argument, and a scoped enum has no stream output of its
            // own, hence the cast.
            SCOPED_TRACE(static_cast<int>(mode));
            // A fresh scene for each combination, because the run moves the objects and would
            // otherwise hand the next case a changed start.
            Scene scene(mode);
            std::vector<std::vector<QEL_3dPoint>> expected;
            for (const auto& g : scene.list)
                expected.push_back(moved(g, trafo.second));
            replaceByMoved(scene.op, scene.reference, trafo.second);
            EXPECT_TRUE(scene.op.run());
            std::vector<std::vector<QEL_3dPoint>> after;
            for (size_t i = 0; i < scene.list.size(); ++i) {
                SCOPED_TRACE(i);
                // The state after the first run is kept as well. It matches the prediction only
                // within 1e-9, while the second run is held to exact equality, so it has to be
                // compared with this state and not with the prediction.
                after.push_back(pointsOf(scene.list[i]));
                expectSame(after.back(), expected[i], 1e-9);
            }
            // The marks are gone: a second run leaves everything as it is.
            EXPECT_TRUE(scene.op.run());
            for (size_t i = 0; i < scene.list.size(); ++i)
                expectSame(pointsOf(scene.list[i]), after[i], 0);
        }
    }
}

namespace {

// A host's adapter over a half-edge mesh; it builds no sub-meshes.
class HostMeshAdapter : public QEL_NativeMeshAdapter {
public:
    explicit HostMeshAdapter(QEL_Mesh_ptr& mesh) : QEL_NativeMeshAdapter(mesh) {}
    // Returns a null pointer, so the test also shows that moving a mesh gets by with an adapter
    // that offers no sub-mesh.
    QEL_MeshAdapter_ptr createSubMesh(const QEL_ListOfSizeType&, bool) const override { return QEL_MeshAdapter_ptr(); }
};

} // namespace

// A half-edge mesh handed in through the native adapter moves with its reference like any mesh:
// its vertices follow the transformation up to their float storage.
TEST(ImpactOperatorApply, NativeMeshMovesWithItsReference)
{
    MatrixOfQEL_3dPoint grid(3, 4);
    // The heights run from 0.3 to 0.6 (r = 2, c = 3 adds 0.05 * 6), so the mesh is neither flat
    // nor parallel to the reference and a wrong height at a vertex would show.
    for (size_t r = 0; r < 3; ++r)
        for (size_t c = 0; c < 4; ++c)
            grid(r, c) = QEL_3dPoint(-1.0 + 0.6 * c, -0.8 + 0.7 * r, 0.3 + 0.05 * r * c);
    QEL_Mesh_ptr mesh;
    mesh.Create(new QEL_Mesh(grid));
    const QEL_Geometry3d_ptr adapter = make(new HostMeshAdapter(mesh));
    // The run has to write vertices back through the adapter; with a read-only one the rest of the
    // test would say nothing.
    ASSERT_TRUE(QEL_MeshAdapter_ptr(adapter)->isMutable());
    const QEL_Transformation3d trafo(QEL_3dPoint(0.3, 0.2, 0), QEL_3dVector(0, 0, 1), 0.4, 1, 0);
    // The same mesh serves both passes: the second starts where the first left it. That is why the
    // goal is computed anew inside the loop, against a fresh reference.
    for (Mode mode : {Mode::Samples, Mode::ControlPoints}) {
        SCOPED_TRACE(static_cast<int>(mode));
        const QEL_NurbsSurface3d_ptr reference = bigPlane();
        QEL_ImpactOperator op;
        op.setControlPointMode(mode == Mode::ControlPoints);
        op.setReferenceObjects(objects({reference}));
        op.setGeometryObjects(objects({adapter}));
        // Confirms that the operator recognised the adapter as a mesh before its movement is
        // judged.
        ASSERT_EQ(Access::geometryMeshes(op).size(), 1u);
        ASSERT_FALSE(Access::geometryMeshes(op)[0].IsNull());
        const std::vector<QEL_3dPoint> goal = moved(adapter, trafo);
        replaceByMoved(op, reference, trafo);
        EXPECT_TRUE(op.run());
        // Floats near 1 are spaced about 1.2e-7 apart, so the 1e-9 used for the other kinds could
        // not be met here.
        expectSame(pointsOf(adapter), goal, 1e-6);
        QEL_BoundingBox3d box;
        // The box is asked of the mesh itself, not of the adapter, so a box left over from before
        // the move would be noticed. The expected one is built from the predicted vertices.
        ASSERT_TRUE(mesh->getBoundingBox(box));
        QEL_BoundingBox3d expected;
        for (const QEL_3dPoint& q : goal)
            expected.expandBy(q);
        EXPECT_LT(box.getMinCorner().Dist(expected.getMinCorner()), 1e-6);
        EXPECT_LT(box.getMaxCorner().Dist(expected.getMaxCorner()), 1e-6);
    }
}

TEST(ImpactOperatorApply, FacesMoveThroughTheirTrimSamplesOrTheirSurface)
{
    struct Case {
        const char* name;
        // One pair of numbers serves both directions: the loop is the square from (u0, u0) to (u1,
        // u1). With 0 and 1 it runs along the border of the domain and trims nothing away.
        double u0, u1;
        bool surfaceApproach;
    };
    const std::vector<Case> cases = {
        {"trimmed: trim and grid samples", 0.2, 0.7, false},
        {"trimmed, surface approach: the grid", 0.2, 0.7, true},
        {"whole domain: the grid", 0, 1, false},
    };
    const QEL_Transformation3d trafo(QEL_3dPoint(0.3, 0.2, 0), QEL_3dVector(0, 0, 1), 0.4, 1, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QEL_NurbsSurface3d_ptr surface = wavySurface();
        QEL_Face_ptr face;
        face.Create(new QEL_Face(surface));
        ASSERT_TRUE(face->setOuterLoop(qel_test::rectangleLoop(c.u0, c.u0, c.u1, c.u1, false), false));
        const QEL_Geometry3d_ptr reference = bigPlane();
        QEL_ImpactOperator op;
        op.setSurfaceApproach(c.surfaceApproach);
        op.setReferenceObjects(objects({reference}));
        op.setGeometryObjects(objects({face}));
        // Trim samples are expected in the first case alone: 0.2 > 0 holds and the surface
        // approach is off. The second case fails on the switch, the third on u0 = 0.
        EXPECT_EQ(Access::trimSamples(op, 0).size() != 0, c.u0 > 0 && !c.surfaceApproach);
        // The prediction covers the whole underlying surface, not just the part inside the loop.
        // Moving the face must carry the trimmed-away region along just as precisely.
        const std::vector<QEL_3dPoint> goal = moved(surface, trafo);
        replaceByMoved(op, reference, trafo);
        EXPECT_TRUE(op.run());
        expectSame(pointsOf(surface), goal, 1e-9);
    }
}

TEST(ImpactOperatorApply, SampledCurvesAreRaisedAndKeepTheirWeights)
{
    const std::vector<QEL_3dPoint> points = {{-1, 0, 0.3}, {0, 1, 0.5}, {1, 0, 0.3}, {2, 1, 0.4}};
    for (bool rational : {false, true}) {
        SCOPED_TRACE(rational);
        QEL_Geometry3d_ptr reference = bigPlane();
        const QEL_NurbsCurve3d_ptr curve =
            rational ? nurbsCurve(2, points, {1, 0.5, 2, 1}) : nurbsCurve(2, points);
        QEL_ListOfDouble weights;
        curve->getControlWeights(weights);
        QEL_ImpactOperator op;
        // The polynomial curve is quadratic and must be raised to 3. The rational one already has
        // the required degree 2, so its weights can be compared entry by entry afterwards.
        op.setMinDegree(rational ? 2 : 3);
        op.setReferenceObjects(objects({reference}));
        op.setGeometryObjects(objects({curve}));
        // Binding in sampling mode leaves the degree alone; the raise shows up after run.
        EXPECT_EQ(curve->getDegree(), 2u);
        // Each run starts from the binding: the second shift adds to the first.
        for (int step = 1; step <= 2; ++step) {
            SCOPED_TRACE(step);
            const std::vector<QEL_3dPoint> goal = moved(curve, QEL_Transformation3d(QEL_3dVector(0.5, 0, 1)));
            // The returned copy becomes the current reference, since the second replacement has to
            // name the object the operator now holds. After both steps the curve has moved by (1,
            // 0, 2) in total.
            reference = replaceByMoved(op, reference, QEL_Transformation3d(QEL_3dVector(0.5, 0, 1)));
            EXPECT_TRUE(op.run());
            EXPECT_EQ(curve->getDegree(), rational ? 2u : 3u);
            expectSame(pointsOf(curve), goal, 1e-9);
        }
        if (rational) {
            QEL_ListOfDouble after;
            curve->getControlWeights(after);
            EXPECT_EQ(after, weights);
        }
    }
}

TEST(ImpactOperatorApply, ExchangingTheWholeListMapsTheBoundParameters)
{
    const double h = 0.2;
    // On this patch u = x and v = y, so the coordinates in the cases below can be read directly as
    // parameters.
    const QEL_Geometry3d_ptr unitPlane = patch({0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0});
    const QEL_Geometry3d_ptr line = make(new QEL_NurbsCurve3d(QEL_3dPoint(0, 0, 0), QEL_3dPoint(1, 0, 0), QEL_Interval::Unit));
    struct Case {
        const char* name;
        QEL_Geometry3d_ptr reference;
        int quarterTurns;
        bool flip;
        double shift;
        std::vector<QEL_3dPoint> points;
        std::vector<QEL_3dPoint> expected;
    };
    // Quarter turn: (a, b) to (1 - b, a); flip: u to 1 - u and the other side; the shift moves the
    // bound range [0.25, 0.5] of the line onto [0.5, 0.75].
    const std::vector<Case> cases = {
        {"a quarter turn", unitPlane, 1, false, 0, {{0.2, 0.3, h}, {0.6, 0.7, h}}, {{0.7, 0.2, h}, {0.3, 0.6, h}}},
        {"flipped", unitPlane, 0, true, 0, {{0.2, 0.3, h}, {0.6, 0.7, h}}, {{0.8, 0.3, -h}, {0.4, 0.7, -h}}},
        {"shifted along a line", line, 0, false, 0.5, {{0.25, 0, h}, {0.5, 0, h}}, {{0.5, 0, h}, {0.75, 0, h}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<QEL_Geometry3d_ptr> list;
        for (const QEL_3dPoint& p : c.points)
            list.push_back(vertexAt(p));
        QEL_ImpactOperator op;
        op.setReferenceObjects(objects({c.reference}));
        op.setGeometryObjects(objects(list));
        // The flip acts on the whole domain and not on the bound range: u = 0.2 becomes 0.8,
        // whereas mirroring within [0.2, 0.6] would give 0.6. The quarter turn takes (0.2, 0.3) to
        // (1 - 0.3, 0.2) = (0.7, 0.2).
        op.setOrientation(c.quarterTurns, c.flip);
        // The 0.5 is not a plain offset in the parameter: the bound range moves from [0.25, 0.5]
        // to [0.5, 0.75], by 0.25, and stays inside the domain.
        const double shift[2] = {c.shift, 0};
        op.setParameterShift(shift);
        // The clone lies exactly where the original does, so whatever moves comes from the
        // orientation and the shift alone.
        ASSERT_TRUE(op.replaceReferenceObjects(objects({QEL_Geometry3d_ptr(c.reference->clone())})));
        EXPECT_TRUE(op.run());
        for (size_t k = 0; k < list.size(); ++k)
            expectNear(QEL_Vertex3d_ptr(list[k])->getPoint(), c.expected[k]);
    }
}

TEST(ImpactOperatorApply, PartlyCoveredObjectsBlendIntoTheirUnmovedPart)
{
    const double r = 0.8;
    struct Case {
        const char* name;
        std::vector<QEL_3dPoint> points;
        // The part of the reference's shift that each point must receive: 1 at the centre, 0.5 at
        // half the radius, 0 at the radius and beyond. When no point lies outside, each one gets
        // the full shift.
        std::vector<double> share;
    };
    // Bound to a vertex at the origin: the lateral offset is the horizontal distance.
    const std::vector<Case> cases = {
        {"partly covered", {{0, 0, 0.1}, {r / 2, 0, 0}, {r, 0, 0}, {0, 2 * r, 0}}, {1, 0.5, 0, 0}},
        {"wholly covered: no blending", {{0, 0, 0.1}, {r / 2, 0, 0}, {0, r / 4, 0.1}}, {1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QEL_Geometry3d_ptr reference = vertexAt({0, 0, 0});
        const QEL_PolylineCurve3d_ptr line = polylineThrough(c.points);
        QEL_ImpactOperator op;
        op.setImpactRadius(r);
        op.setReferenceObjects(objects({reference}));
        op.setGeometryObjects(objects({line}));
        const QEL_3dVector shift(0.2, -0.1, 1);
        replaceByMoved(op, reference, QEL_Transformation3d(shift));
        EXPECT_TRUE(op.run());
        for (size_t k = 0; k < c.points.size(); ++k) {
            SCOPED_TRACE(k);
            expectNear((*line)[k], c.points[k] + c.share[k] * shift);
        }
    }
}

TEST(ImpactOperatorApply, ProjectPutsPointsOnTheirReferences)
{
    // z = x y over the unit square: a point above (u0, v0) along the normal projects onto its foot.
    const QEL_NurbsSurface3d_ptr saddle = patch({0, 0, 0}, {1, 0, 0}, {1, 1, 1}, {0, 1, 0});
    // First derivatives are requested because the normal is built from them.
    const QEL_Surface3dPoint at = saddle->getSurfacePointAt(0.3, 0.6, 1, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW);
    QEL_3dVector n = at.getNormal();
    n.normalize();
    // The quadratic Bezier (0,0,0), (1,0,0), (1,1,0) ends at (1,1,0) going along +y.
    const QEL_Geometry3d_ptr bend = nurbsCurve(2, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}});
    struct Case {
        const char* name;
        QEL_Geometry3d_ptr reference;
        QEL_3dPoint point;
        QEL_3dVector direction;
        QEL_3dPoint expected;
    };
    // The tilted plane is z = x / 2, so the point at x = 0.4 drops along z to height 0.2. An unset
    // direction asks for the nearest foot instead; past the end of the curve that foot is taken on
    // the end tangent, which keeps y = 1.5.
    const std::vector<Case> cases = {
        {"onto the foot on a surface", saddle, at.Position() + 0.05 * n, QEL_3dVector::Unset, at.Position()},
        {"beyond a curve end: onto the tangent line", bend, {1.1, 1.5, 0.2}, QEL_3dVector::Unset, {1, 1.5, 0}},
        {"onto a vertex", vertexAt({1, 2, 3}), {1.5, 2, 2}, QEL_3dVector::Unset, {1, 2, 3}},
        {"along a direction onto a tilted plane", patch({0, 0, 0}, {1, 0, 0.5}, {1, 1, 0.5}, {0, 1, 0}),
         {0.4, 0.7, 1}, QEL_3dVector(0, 0, 1), {0.4, 0.7, 0.2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QEL_Geometry3d_ptr vertex = vertexAt(c.point);
        QEL_ImpactOperator op;
        op.setProjectionDirection(c.direction);
        op.setReferenceObjects(objects({c.reference}));
        op.setGeometryObjects(objects({vertex}));
        EXPECT_TRUE(op.project());
        expectNear(QEL_Vertex3d_ptr(vertex)->getPoint(), c.expected);
    }
}

TEST(ImpactOperatorApply, TopologyDrawsTheNeighbourOfAMovedCurveAlong)
{
    // Two lines meeting at x = 5 (within the G0 tolerance), each bound to the vertex under its
    // middle; only the first vertex is replaced.
    const QEL_Geometry3d_ptr near = vertexAt({2.5, 0, 0});
    const QEL_NurbsCurve3d_ptr first = nurbsCurve(3, {{0, 0, 0.5}, {2, 0, 0.5}, {3, 0, 0.5}, {5, 0, 0.5}});
    const QEL_NurbsCurve3d_ptr second =
        nurbsCurve(3, {{5.0005, 0, 0.5}, {7, 0, 0.5}, {8, 0, 0.5}, {10.0005, 0, 0.5}});
    QEL_ImpactOperator op;
    op.setTolerances(1e-3, 0.01, 0, 0, 0);
    op.setMaxContinuity(0);
    op.setTopology(true);
    // The gap of 0.0005 also settles the binding at the joint: the end at x = 5 is 0.0005 nearer
    // to the first vertex, the start at 5.0005 nearer to the second.
    op.setReferenceObjects(objects({near, vertexAt({7.5005, 0, 0})}));
    op.setGeometryObjects(objects({first, second}));
    const QEL_3dVector shift(0, 0.5, 1);
    replaceByMoved(op, near, QEL_Transformation3d(shift));
    EXPECT_TRUE(op.run());
    const QEL_3dPoint end = first->getPointAt(1.0, QEL_LIMIT_FROM_BELOW);
    expectNear(end, QEL_3dPoint(5, 0, 0.5) + shift);
    // The start of the second line must meet the moved end within 1e-9, so the original gap is
    // closed and not merely carried along.
    expectNear(second->getPointAt(0.0, QEL_LIMIT_FROM_BELOW), end);
    expectNear(second->getPointAt(1.0, QEL_LIMIT_FROM_BELOW), QEL_3dPoint(10.0005, 0, 0.5));
}

namespace {

// Two cubic patches glued along x = 1 (within the G0 tolerance), each bound to the vertex over its
// middle; the edge of each lies nearer to its own vertex.
struct GluedPatches {
    QEL_NurbsSurface3d_ptr first = flat(0);
    QEL_NurbsSurface3d_ptr second = flat(1.0005);
    QEL_Geometry3d_ptr near = vertexAt({0.5, 0.5, 0});
    QEL_ImpactOperator op;

    explicit GluedPatches(int maxContinuity)
    {
        op.setTolerances(1e-3, 0.01, 0, 0, 0);
        op.setMaxContinuity(maxContinuity);
        op.setTopology(true);
        op.setReferenceObjects(objects({near, vertexAt({1.5005, 0.5, 0})}));
        op.setGeometryObjects(objects({first, second}));
    }

    static QEL_NurbsSurface3d_ptr flat(double x0)
    {
        // Four control points at thirds along each direction make a cubic patch with x = x0 + u
        // and y = v, which is why the tests can state edge points directly in terms of v.
        const QEL_KnotVector knots(3, 4, QEL_Interval::Unit, true);
        MatrixOfQEL_3dPoint net(4, 4);
        for (size_t i = 0; i < 4; ++i)
            for (size_t j = 0; j < 4; ++j)
                net(i, j) = QEL_3dPoint(x0 + i / 3.0, j / 3.0, 0.5);
        return make<QEL_NurbsSurface3d_ptr>(new QEL_NurbsSurface3d(knots, knots, &net, nullptr));
    }
};

} // namespace

TEST(ImpactOperatorApply, WithoutContinuityTheTopologyTouchesNothing)
{
    // The topology is switched on in this scene, but a maximum continuity of -1 leaves it nothing
    // to join, so the second patch must stay exactly as it was.
    GluedPatches scene(-1);
    const std::vector<QEL_3dPoint> goal = moved(scene.first, QEL_Transformation3d(QEL_3dVector(0, 0, 1)));
    const std::vector<QEL_3dPoint> before = pointsOf(scene.second);
    replaceByMoved(scene.op, scene.near, QEL_Transformation3d(QEL_3dVector(0, 0, 1)));
    EXPECT_TRUE(scene.op.run());
    expectSame(pointsOf(scene.first), goal, 1e-9);
    expectSame(pointsOf(scene.second), before, 0);
}

TEST(ImpactOperatorApply, TopologyDrawsTheNeighbourOfAMovedSurfaceAlong)
{
    GluedPatches scene(0);
    replaceByMoved(scene.op, scene.near, QEL_Transformation3d(QEL_3dVector(0, 0, 1)));
    EXPECT_TRUE(scene.op.run());
    for (double v : {0.0, 0.3, 0.7, 1.0}) {
        SCOPED_TRACE(v);
        // The whole first patch rises by 1, from height 0.5 to 1.5. The neighbour's near edge must
        // follow, while its far edge at x = 2.0005 stays, since its own vertex was not replaced.
        const QEL_3dPoint edge = scene.first->getPointAt(1.0, v);
        expectNear(edge, QEL_3dPoint(1, v, 1.5));
        expectNear(scene.second->getPointAt(0.0, v), edge);
        expectNear(scene.second->getPointAt(1.0, v), QEL_3dPoint(2.0005, v, 0.5));
    }
}

TEST(ImpactOperatorApply, ObjectsChangedByTheHostSinceBindingStay)
{
    struct Case {
        const char* name;
        Mode mode;
        bool polyline;
    };
    const std::vector<Case> cases = {
        {"a polyline with one more vertex", Mode::Samples, true},
        {"control points after a knot insertion", Mode::ControlPoints, false},
        {"differences after a knot insertion", Mode::Differences, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene(c.mode);
        QEL_Geometry3d_ptr target = scene.list[1];
        if (c.polyline) {
            // Bind the short polyline, then grow it as a host would.
            QEL_PolylineCurve3d_ptr line = polylineThrough({{-1, 0, 0.2}, {0, 1, 0.4}});
            scene.list[3] = line;
            // The list has to be handed over again before the vertex is appended; the record is
            // then made for two vertices and no longer fits the three.
            scene.op.setGeometryObjects(objects(scene.list));
            line->appendVertex(QEL_3dPoint(1, 1, 0.3));
            target = line;
        } else {
            double t = 0.37;
            // Inserting a knot keeps the shape but adds a control point, so it is the layout that
            // stops matching the binding, not the position.
            ASSERT_TRUE(QEL_NurbsCurve3d_ptr(target)->insertKnot(t, 1, 1e-9, true));
        }
        // Taken after the host's change, because that changed state is what run must leave alone
        // while it still returns true.
        const std::vector<QEL_3dPoint> before = pointsOf(target);
        const std::vector<QEL_3dPoint> vertexGoal = moved(scene.list[2], QEL_Transformation3d(QEL_3dVector(0, 0, 1)));
        replaceByMoved(scene.op, scene.reference, QEL_Transformation3d(QEL_3dVector(0, 0, 1)));
        EXPECT_TRUE(scene.op.run());
        expectSame(pointsOf(target), before, 0);
        // The others moved.
        expectSame(pointsOf(scene.list[2]), vertexGoal, 1e-9);
    }
}
