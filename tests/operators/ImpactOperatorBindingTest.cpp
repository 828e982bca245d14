/*
 * Checks what QEL_ImpactOperator records when it binds geometry to references, read through
 * ImpactOperatorAccess. The first tests look at the local frames built on curves, polylines,
 * surfaces, meshes and vertices; the next ones at the sampled references and at each point's
 * governing reference, parameters, distances and local coordinates. Both lists must be set before
 * there is a record to read, and the tests set them in either order. The last tests change modes
 * or bind trimmed faces, and expect the record to follow a setter at once, without a call to run.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "ImpactOperatorAccess.h"
#include "qel/geometry/Surface3dPoint.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/math/Unset.h"
#include "../support/ArrayMeshAdapter.h"
#include "../support/PointLists.h"
#include "../support/RectangleLoops.h"
#include "../support/TestCurves.h"

using Access = qel_detail::ImpactOperatorAccess;

namespace {

// The second largest size_t value, expected in place of a reference index for a point that no
// reference could take.
constexpr size_t UNBOUND = static_cast<size_t>(-2);
const double PI = std::acos(-1.0);

template <class P = QEL_Geometry3d_ptr, class X>
P make(X* x)
{
    return qel_test::adopt<P>(x);
}

ListOfQEL_Geometry3d_ptr objects(std::vector<QEL_Geometry3d_ptr> const& list)
{
    return qel_test::listOf<ListOfQEL_Geometry3d_ptr>(list);
}

QEL_ListOfSizeType sizes(std::vector<size_t> const& v) { return qel_test::listOf<QEL_ListOfSizeType>(v); }

// Works on vectors; points are compared by first subtracting the origin.
void expectNear(const QEL_3dVector& a, const QEL_3dVector& b, double tol = 1e-9)
{
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

// The argument is taken by value, so normalising it leaves the caller's vector as it was.
QEL_3dVector unit(QEL_3dVector v) { return v.normalize(); }

// A test curve with cubic spans to sample it by.
class SampledCurve : public QEL_TestCurve3d {
public:
    // Reads the domain at the time of the call, so circle can still set it after construction.
    QEL_KnotVector getFitKnotVector() const override { return QEL_KnotVector(3, 12, domain, true); }
};

// (r cos t, r sin t, 0) over [0, 2 pi], counter-clockwise.
QEL_Curve3d_ptr circle(double r)
{
    // The concrete pointer is kept until the domain is set, since the pointer returned is of the
    // general curve type.
    auto* c = new SampledCurve();
    c->setCircle(r, 1.0);
    c->domain = QEL_Interval(0.0, 2 * PI);
    return make<QEL_Curve3d_ptr>(c);
}

// a + t (b - a) over [0, 1].
QEL_Curve3d_ptr segment(const QEL_3dPoint& a, const QEL_3dPoint& b)
{
    return make<QEL_Curve3d_ptr>(new QEL_NurbsCurve3d(a, b, QEL_Interval::Unit));
}

// The bilinear patch through the four corners p(0,0), p(1,0), p(1,1), p(0,1) over the unit square.
QEL_Surface3d_ptr patch(const QEL_3dPoint& p00, const QEL_3dPoint& p10, const QEL_3dPoint& p11,
                        const QEL_3dPoint& p01)
{
    return make<QEL_Surface3d_ptr>(
        new QEL_NurbsSurface3d(p00, p10, p11, p01, QEL_Interval::Unit, QEL_Interval::Unit));
}

// (2u, 3v, 0).
QEL_Surface3d_ptr plane23() { return patch({0, 0, 0}, {2, 0, 0}, {2, 3, 0}, {0, 3, 0}); }

QEL_Geometry3d_ptr vertexAt(const QEL_3dPoint& p) { return make(new QEL_Vertex3d(p)); }

QEL_Geometry3d_ptr polylineThrough(std::vector<QEL_3dPoint> const& points)
{
    return make(new QEL_PolylineCurve3d(qel_test::listOf<ListOfQEL_3dPoint>(points)));
}

// The axes need be neither perpendicular nor of unit length, as the frames use raw derivatives and
// mesh edges; what counts is that they are independent and that their orientation is positive.
void expectRightHanded(const QEL_CoordinateSystem3d& cs)
{
    EXPECT_TRUE(cs.isRegular());
    EXPECT_GT(cs.Spat(), 0.0);
}

} // namespace

TEST(ImpactOperatorFrames, CurveFramesOnACircleAndAStraightLine)
{
    const QEL_Curve3d_ptr c = circle(1.0);
    for (double t : {0.3, 2.0, 4.5}) {
        const QEL_3dVector radial(std::cos(t), std::sin(t), 0);
        const QEL_3dVector tangent(-std::sin(t), std::cos(t), 0);
        // Both directions must give the same frame by different routes. With Zero the second axis
        // comes from the curve's bending; with ZAxis it is the plane normal crossed with the
        // tangent, z x (-sin t, cos t, 0) = (-cos t, -sin t, 0), which is again the inward radius.
        for (const QEL_3dVector& dir : {QEL_3dVector::Zero, QEL_3dVector::ZAxis}) {
            const QEL_CoordinateSystem3d cs = Access::frame(c, t, dir);
            expectNear(cs.getPoint(QEL_3dPoint(0, 0, 0)) - QEL_3dPoint::Origin, radial);
            expectNear(cs.Axis(0), tangent);
            expectNear(cs.Axis(1), -radial);
            expectNear(cs.Axis(2), QEL_3dVector::ZAxis);
        }
    }
    // A straight line has no curvature: the tangent is completed by its perpendicular.
    const QEL_3dVector d(1, 2, 0.5);
    const QEL_Curve3d_ptr line = segment(QEL_3dPoint(1, 1, 1), QEL_3dPoint(1, 1, 1) + d);
    const QEL_CoordinateSystem3d cs = Access::frame(line, 0.25, QEL_3dVector::Zero);
    expectNear(cs.getPoint(QEL_3dPoint(0, 0, 0)) - QEL_3dPoint::Origin, QEL_3dVector(1.25, 1.5, 1.125));
    // The first axis is the full derivative d, not a unit vector; the other two have length 1.
    expectNear(cs.Axis(0), d);
    expectNear(cs.Axis(1), unit(d.perpendicular()));
    expectNear(cs.Axis(2), unit(CrossProduct(d, d.perpendicular())));
    // Too slow a line gets the world axes at its point.
    const QEL_CoordinateSystem3d slow =
        Access::frame(segment(QEL_3dPoint(0, 0, 0), QEL_3dPoint(0.5, 0, 0)), 0.5, QEL_3dVector::Zero);
    // The derivative is (0.5, 0, 0), too short for a frame, whereas the unit circle's length of 1
    // is enough. The origin is still the curve point, x = 0.25, so only the axes fall back.
    expectNear(slow.Axis(0), QEL_3dVector::XAxis);
    expectNear(slow.Axis(1), QEL_3dVector::YAxis);
    expectNear(slow.Axis(2), QEL_3dVector::ZAxis);
    expectNear(slow.getPoint(QEL_3dPoint(0, 0, 0)) - QEL_3dPoint::Origin, QEL_3dVector(0.25, 0, 0));
}

TEST(ImpactOperatorFrames, PolylineFrameUsesThePlaneNormalOrThePerpendicular)
{
    const QEL_PolylineCurve3d_ptr p =
        make<QEL_PolylineCurve3d_ptr>(new QEL_PolylineCurve3d(QEL_3dPoint(0, 0, 0), QEL_3dPoint(0, 0, 4),
                                                              QEL_Interval::Unit));
    const QEL_3dVector t(0, 0, 4);
    const QEL_CoordinateSystem3d inPlane = Access::frame(p, 0.5, QEL_3dVector::XAxis);
    expectNear(inPlane.Axis(0), t);
    // The second axis is the plane normal crossed with the tangent: x cross z gives -y.
    expectNear(inPlane.Axis(1), QEL_3dVector(0, -1, 0));
    expectRightHanded(inPlane);
    // Along the normal: the perpendicular of the tangent.
    const QEL_CoordinateSystem3d along = Access::frame(p, 0.5, QEL_3dVector::ZAxis);
    // Here the normal is parallel to the tangent and their cross product vanishes, so the
    // direction has to come from the tangent alone.
    expectNear(along.Axis(1), unit(t.perpendicular()));
    expectRightHanded(along);
}

TEST(ImpactOperatorFrames, SurfaceFramesOnAPlaneAndAtAPole)
{
    const QEL_CoordinateSystem3d cs = Access::frame(plane23(), QEL_2dPoint(0.3, 0.6));
    expectNear(cs.getPoint(QEL_3dPoint(0, 0, 0)) - QEL_3dPoint::Origin, QEL_3dVector(0.6, 1.8, 0));
    // The first two axes keep the lengths of the derivatives, 2 and 3; the third is normalised, so
    // heights over the surface are true distances.
    expectNear(cs.Axis(0), QEL_3dVector(2, 0, 0));
    expectNear(cs.Axis(1), QEL_3dVector(0, 3, 0));
    expectNear(cs.Axis(2), QEL_3dVector(0, 0, 1));
    // The edge v = 0 collapses to a point: Su = 0 there.
    const QEL_Surface3d_ptr pole = patch({0, 0, 0}, {0, 0, 0}, {1, 2, 0.5}, {-1, 2, 0});
    const QEL_2dPoint at(0.5, 0.0);
    const QEL_3dVector sv =
        pole->getSurfacePointAt(at.x, at.y, 1, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW).Derivative(0, 1);
    // Makes sure that just one derivative vanishes at this point. With Sv = (0, 2, 0.25) the
    // missing first axis can be made from it; were both too short, there would be nothing to build
    // on.
    ASSERT_GT(sv.LengthSqr(), 0.5);
    const QEL_CoordinateSystem3d p = Access::frame(pole, at);
    expectNear(p.Axis(0), unit(-sv.perpendicular()));
    expectNear(p.Axis(1), sv);
    expectNear(p.Axis(2), unit(CrossProduct(-sv.perpendicular(), sv)));
}

TEST(ImpactOperatorFrames, MeshFrameLeavesOutTheHeaviestCornerAndVertexFrameIsTheWorld)
{
    const QEL_MeshAdapter_ptr mesh = make<QEL_MeshAdapter_ptr>(QEL_TestArrayMesh::unitSquareTriangles());
    // Face 0 is (0,0,0), (1,0,0), (1,1,0); at its second corner the edges run to the other two.
    const double atCorner[4] = {0, 1, 0, 0};
    const QEL_CoordinateSystem3d c =
        Access::frame(mesh, QEL_MeshAdapterParameter(0, atCorner, QEL_MeshAdapterParameter::TRIANGLE));
    expectNear(c.getPoint(QEL_3dPoint(0, 0, 0)) - QEL_3dPoint::Origin, QEL_3dVector(1, 0, 0));
    // The axes run to the corners that follow the heaviest one in cyclic order, here the third and
    // then the first. That order keeps the frame right-handed, and leaving out the heaviest corner
    // avoids an edge of length zero when the point lies on it.
    expectNear(c.Axis(0), QEL_3dVector(0, 1, 0));
    expectNear(c.Axis(1), QEL_3dVector(-1, 0, 0));
    expectNear(c.Axis(2), QEL_3dVector(0, 0, 1));
    // A tie between the first two corners leaves out the first.
    const double tie[4] = {0.4, 0.4, 0.2, 0};
    const QEL_CoordinateSystem3d t =
        Access::frame(mesh, QEL_MeshAdapterParameter(0, tie, QEL_MeshAdapterParameter::TRIANGLE));
    // The weights 0.4, 0.4, 0.2 put the point at (0.6, 0.2, 0), from which the axes run to the
    // second and third corners.
    expectNear(t.Axis(0), QEL_3dPoint(1, 0, 0) - QEL_3dPoint(0.6, 0.2, 0));
    expectNear(t.Axis(1), QEL_3dPoint(1, 1, 0) - QEL_3dPoint(0.6, 0.2, 0));
    // A face the mesh does not have: world axes.
    const QEL_CoordinateSystem3d missing =
        Access::frame(mesh, QEL_MeshAdapterParameter(7, tie, QEL_MeshAdapterParameter::TRIANGLE));
    expectNear(missing.Axis(2), QEL_3dVector::ZAxis);

    const QEL_Vertex3d_ptr v = make<QEL_Vertex3d_ptr>(new QEL_Vertex3d(QEL_3dPoint(4, 5, 6)));
    const QEL_CoordinateSystem3d w = Access::frame(v);
    // A vertex has no direction of its own: local (1, 2, 3) is simply added to (4, 5, 6).
    expectNear(w.getPoint(QEL_3dPoint(1, 2, 3)) - QEL_3dPoint::Origin, QEL_3dVector(5, 7, 9));
}

TEST(ImpactOperatorFrames, EveryFrameIsRightHandedAndRegular)
{
    // A fixed seed repeats the same 40 positions, so a failure can be reproduced.
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> unitRange(0.0, 1.0);
    const QEL_Curve3d_ptr c = circle(2.0);
    const QEL_Surface3d_ptr pole = patch({0, 0, 0}, {0, 0, 0}, {1, 2, 0.5}, {-1, 2, 0});
    const QEL_MeshAdapter_ptr mesh = make<QEL_MeshAdapter_ptr>(QEL_TestArrayMesh::unitSquareTriangles());
    const QEL_3dVector dirs[3] = {QEL_3dVector::Zero, QEL_3dVector::ZAxis, QEL_3dVector::XAxis};
    for (int k = 0; k < 40; ++k) {
        const double a = unitRange(rng);
        const double b = unitRange(rng);
        expectRightHanded(Access::frame(c, 2 * PI * a, dirs[k % 3]));
        // Every fourth round sets v = 0 and so lands on the collapsed edge, which random values
        // would hardly ever hit.
        expectRightHanded(Access::frame(pole, QEL_2dPoint(a, k % 4 == 0 ? 0.0 : b)));
        // These weights sum to 1 for any a and b: (a + 1 - a)(1 - b) + b = 1.
        const double w[4] = {a * (1 - b), b, (1 - a) * (1 - b), 0};
        expectRightHanded(Access::frame(mesh, QEL_MeshAdapterParameter(k % 2, w, QEL_MeshAdapterParameter::TRIANGLE)));
    }
    // A curve point that cannot be evaluated still gets a regular frame.
    auto* broken = new QEL_TestCurve3d();
    // The flag is set through the concrete pointer before the curve is wrapped.
    broken->failing = true;
    expectRightHanded(Access::frame(make<QEL_Curve3d_ptr>(broken), 0.5, QEL_3dVector::Zero));
}

TEST(ImpactOperatorReferences, SamplesBoxesAndPlaneNormals)
{
    QEL_ImpactOperator op;
    op.setGeometryObjects(objects({vertexAt({0, 0, 1})}));
    op.setReferenceObjects(objects({circle(1.0), circle(0.15), plane23(), vertexAt({1, 2, 3}),
                                    polylineThrough({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}})}));
    const ListOfQEL_3dVector& normals = Access::referenceNormals(op);
    ASSERT_EQ(normals.size(), 5u);
    // The normal's sign is left open, hence fabs. The unit circle and the planar polyline get a
    // normal; the circle of radius 0.15, the surface and the vertex keep the zero vector, which
    // the frame code takes as having no plane.
    EXPECT_NEAR(std::fabs(normals[0].z), 1.0, 1e-9);
    EXPECT_EQ(normals[1], QEL_3dVector::Zero);
    EXPECT_EQ(normals[2], QEL_3dVector::Zero);
    EXPECT_EQ(normals[3], QEL_3dVector::Zero);
    EXPECT_NEAR(std::fabs(normals[4].z), 1.0, 1e-9);

    ListOfQEL_ListOfDouble parameters[2];
    ListOfListOfQEL_3dPoint points;
    ListOfMatrixOfQEL_3dPoint nets;
    ListOfQEL_BoundingCuboid boxes;
    Access::discretize(op, parameters, points, nets, boxes);
    // Curves are sampled at 11 or more parameters and surfaces on a net of at least 11 by 11,
    // while the polyline gets neither parameters nor points.
    EXPECT_GE(parameters[0][0].size(), 11u);
    EXPECT_EQ(points[0].size(), parameters[0][0].size());
    EXPECT_GE(nets[2].rowCount(), 11u);
    EXPECT_GE(nets[2].columnCount(), 11u);
    EXPECT_EQ(parameters[0][4].size(), 0u);
    EXPECT_EQ(points[4].size(), 0u);
    // The vertex's box reaches 0.01 beyond it: 1.0099 is inside, 1.0101 outside.
    EXPECT_TRUE(boxes[3].contains(QEL_3dPoint(1.0099, 2, 3), false));
    EXPECT_FALSE(boxes[3].contains(QEL_3dPoint(1.0101, 2, 3), false));
}

TEST(ImpactOperatorBinding, PointsAboveAPlaneAndAlongAProjection)
{
    const double h = 0.7;
    const std::vector<QEL_2dPoint> at = {{0.4, 0.3}, {1.5, 2.7}, {1.0, 1.0}};
    std::vector<QEL_Geometry3d_ptr> list;
    for (const QEL_2dPoint& p : at)
        list.push_back(vertexAt({p.x, p.y, h}));
    QEL_ImpactOperator op;
    op.setGeometryObjects(objects(list));
    op.setReferenceObjects(objects({plane23()}));
    for (size_t i = 0; i < at.size(); ++i) {
        ASSERT_EQ(Access::pointReference(op, i).size(), 1u);
        EXPECT_EQ(Access::pointReference(op, i)[0], 0u);
        EXPECT_NEAR(Access::pointDistance(op, i)[0], h, 1e-9);
        EXPECT_NEAR(Access::lateralOffset(op, i)[0], 0.0, 1e-9);
        // The foot is the frame's origin, so a point straight above the plane has its height as
        // its sole local coordinate.
        expectNear(Access::localCoordinates(op, i)[0] - QEL_3dPoint::Origin, QEL_3dVector(0, 0, h));
        EXPECT_NEAR(Access::paramU(op, i)[0], at[i].x / 2, 1e-9);
        EXPECT_NEAR(Access::paramV(op, i)[0], at[i].y / 3, 1e-9);
        EXPECT_NEAR(Access::minDistance(op, i), h, 1e-9);
        EXPECT_NEAR(Access::maxDistance(op, i), h, 1e-9);
        EXPECT_EQ(Access::usedReferences(op, i).size(), 1u);
    }
    // The range spans the feet of all three vertices together: u = 0.4 / 2 = 0.2 to 1.5 / 2 =
    // 0.75, and v up to 2.7 / 3 = 0.9.
    EXPECT_NEAR(Access::boundRange(op, 0).getMin(), 0.2, 1e-9);
    EXPECT_NEAR(Access::boundRange(op, 0).getMax(), 0.75, 1e-9);
    EXPECT_NEAR(Access::boundRange(op, 1).getMax(), 0.9, 1e-9);
    // The foot lies against the direction: a negative signed distance, unsigned extremes.
    op.setProjectionDirection(QEL_3dVector(0, 0, 1));
    // Setting the direction rebinds without handing over the lists again. The foot is found at -h
    // along +z, while the minimum and maximum distances are kept as magnitudes.
    EXPECT_NEAR(Access::pointDistance(op, 0)[0], -h, 1e-9);
    EXPECT_NEAR(Access::paramU(op, 0)[0], 0.2, 1e-9);
    EXPECT_NEAR(Access::minDistance(op, 0), h, 1e-9);
}

TEST(ImpactOperatorBinding, SearchOverSeveralReferences)
{
    struct Case {
        const char* name;
        std::vector<QEL_Geometry3d_ptr> references;
        QEL_3dPoint point;
        size_t governing;
    };
    // A reference whose box holds the point goes before a nearer one whose box does not: at the
    // origin the circle wins at distance 5 against 3. One unit higher the point has left the flat
    // box of the circle, and the plain distances decide, about 5.1 against 3.2.
    const std::vector<Case> cases = {
        {"equal distances: the lower index", {vertexAt({-1, 0, 0}), vertexAt({1, 0, 0})}, {0, 0, 0}, 0},
        {"only the far reference's box holds it", {circle(5.0), vertexAt({3, 0, 0})}, {0, 0, 0}, 0},
        {"in no box: the nearest", {circle(5.0), vertexAt({3, 0, 0})}, {0, 0, 1}, 1},
        {"an invalid reference never governs", {make(new QEL_NurbsCurve3d()), vertexAt({30, 0, 0})}, {0, 0, 0}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QEL_ImpactOperator op;
        op.setGeometryObjects(objects({vertexAt(c.point)}));
        op.setReferenceObjects(objects(c.references));
        EXPECT_EQ(Access::pointReference(op, 0)[0], c.governing);
    }
    // Governed by 2, 0, 2, 1 in turn.
    QEL_ImpactOperator op;
    op.setGeometryObjects(objects({polylineThrough({{20.001, 0, 0}, {0.001, 0, 0}, {20.002, 0, 0}, {10.001, 0, 0}})}));
    op.setReferenceObjects(objects({vertexAt({0, 0, 0}), vertexAt({10, 0, 0}), vertexAt({20, 0, 0})}));
    EXPECT_EQ(Access::pointReference(op, 0), sizes({2, 0, 2, 1}));
    // Each governing reference is listed once, in the order of its first use, not by index.
    EXPECT_EQ(Access::usedReferences(op, 0), sizes({2, 0, 1}));
    EXPECT_NEAR(Access::minDistance(op, 0), 0.001, 1e-12);
    EXPECT_NEAR(Access::maxDistance(op, 0), 0.002, 1e-12);
    // With several references the ranges stay unset.
    EXPECT_FALSE(Access::boundRange(op, 0).isValid());
}

TEST(ImpactOperatorBinding, ExtensionCarriesAPointBeyondTheEnd)
{
    // The second round adds a far vertex that cannot win, so the extension is tested with a sole
    // reference and with a choice among several.
    for (size_t extra : {0u, 1u}) {
        SCOPED_TRACE(extra);
        std::vector<QEL_Geometry3d_ptr> refs = {segment({0, 0, 0}, {1, 0, 0})};
        if (extra)
            refs.push_back(vertexAt({9, 9, 9}));
        QEL_ImpactOperator op;
        op.setGeometryObjects(objects({vertexAt({1.5, 0.2, 0})}));
        op.setReferenceObjects(objects(refs));
        // Without the extension the foot is held at the segment's end, u = 1. With it the line
        // goes on, the foot moves to u = 1.5 and the distance drops from 0.5385 to 0.2.
        EXPECT_NEAR(Access::paramU(op, 0)[0], 1.0, 1e-9);
        op.setExtensionUsage(true);
        EXPECT_EQ(Access::pointReference(op, 0)[0], 0u);
        EXPECT_NEAR(Access::paramU(op, 0)[0], 1.5, 1e-6);
        EXPECT_NEAR(Access::pointDistance(op, 0)[0], 0.2, 1e-6);
        EXPECT_NEAR(Access::lateralOffset(op, 0)[0], 0.0, 1e-6);
    }
    // A vertex 0.54 away, the segment's end 0.5385: the segment wins, but clearly only when the
    // vertex is not examined before it.
    const QEL_3dPoint p(1.5, 0.2, 0);
    for (bool vertexFirst : {true, false}) {
        SCOPED_TRACE(vertexFirst);
        const QEL_Geometry3d_ptr line = segment({0, 0, 0}, {1, 0, 0});
        const QEL_Geometry3d_ptr near = vertexAt(QEL_3dPoint(1.5, 0.2, 0.54));
        QEL_ImpactOperator op;
        op.setExtensionUsage(true);
        op.setGeometryObjects(objects({vertexAt(p)}));
        op.setReferenceObjects(vertexFirst ? objects({near, line}) : objects({line, near}));
        // The segment governs in both orders; its index is 1 or 0. The parameter tells whether the
        // extension was used, so the order of the reference list affects the binding.
        EXPECT_EQ(Access::pointReference(op, 0)[0], vertexFirst ? 1u : 0u);
        EXPECT_NEAR(Access::paramU(op, 0)[0], vertexFirst ? 1.0 : 1.5, 1e-6);
    }
}

TEST(ImpactOperatorBinding, UnboundPointsStayOutOfTheRecord)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A sole invalid reference binds nothing.
    QEL_ImpactOperator op;
    op.setGeometryObjects(objects({vertexAt({0, 0, 0}), polylineThrough({})}));
    op.setReferenceObjects(objects({make(new QEL_NurbsSurface3d())}));
    EXPECT_EQ(Access::pointReference(op, 0)[0], UNBOUND);
    EXPECT_EQ(Access::paramU(op, 0)[0], QEL_UNSET);
    // With no point bound, both extremes keep the values such a search starts from: the largest
    // double for the minimum and the smallest positive normal one for the maximum.
    EXPECT_EQ(Access::minDistance(op, 0), std::numeric_limits<double>::max());
    EXPECT_EQ(Access::maxDistance(op, 0), 2.2250738585072014e-308);
    EXPECT_EQ(Access::usedReferences(op, 0).size(), 0u);
    EXPECT_EQ(Access::pointReference(op, 1).size(), 0u);
    // A NaN point among bound ones.
    QEL_ImpactOperator mixed;
    mixed.setGeometryObjects(objects({polylineThrough({{0, 0, 1}, {nan, 0, 0}, {1, 0, 2}})}));
    mixed.setReferenceObjects(objects({vertexAt({0, 0, 0}), vertexAt({1, 0, 0})}));
    // The unbound point keeps its place in the list, so entries still match the points by index,
    // but it adds nothing to the used references or to the extremes.
    EXPECT_EQ(Access::pointReference(mixed, 0), sizes({0, UNBOUND, 1}));
    EXPECT_EQ(Access::usedReferences(mixed, 0), sizes({0, 1}));
    EXPECT_NEAR(Access::maxDistance(mixed, 0), 2.0, 1e-12);
    // An object of no known kind in place of a bound one keeps no record of it.
    mixed.setReferenceObjects(ListOfQEL_Geometry3d_ptr());
    mixed.setGeometryObjects(objects({make(new QEL_SurfaceTopology())}));
    mixed.setReferenceObjects(objects({vertexAt({0, 0, 0})}));
    // The same operator held three entries for its first object before; they must be gone and not
    // linger for an object that has no points to bind.
    EXPECT_EQ(Access::pointReference(mixed, 0).size(), 0u);
    EXPECT_EQ(Access::localCoordinates(mixed, 0).size(), 0u);
    EXPECT_EQ(Access::usedReferences(mixed, 0).size(), 0u);
}

TEST(ImpactOperatorRebinding, ControlPointModeFollowsTheMinimumDegree)
{
    ListOfQEL_3dPoint cps = qel_test::points3({{0, 0, 1}, {1, 1, 1}, {2, 0, 1}});
    QEL_NurbsCurve3d_ptr quadratic;
    quadratic.Create(new QEL_NurbsCurve3d());
    ASSERT_TRUE(quadratic->createBezierCurve(cps, QEL_Interval::Unit));
    QEL_ImpactOperator op;
    op.setGeometryObjects(objects({quadratic}));
    op.setReferenceObjects(objects({plane23()}));
    // Sampled: the curve stays quadratic, every sample one unit above the plane.
    EXPECT_EQ(quadratic->getDegree(), 2u);
    // In sampling mode there is one record for each sample parameter, in control point mode one
    // for each control point.
    EXPECT_EQ(Access::pointReference(op, 0).size(), Access::sampleParameters(op, 0, 0).size());
    EXPECT_NEAR(Access::maxDistance(op, 0), 1.0, 1e-9);
    op.setControlPointMode(true);
    op.setMinDegree(3);
    // In control point mode the raise happens on rebinding, before any run, because the control
    // points being bound must be those of the raised curve: four for a cubic with one span.
    EXPECT_EQ(quadratic->getDegree(), 3u);
    EXPECT_EQ(Access::workingKnots(op, 0, 0).getDegree(), 3u);
    EXPECT_EQ(Access::pointReference(op, 0).size(), 4u);
    // The raised curve is the same curve.
    EXPECT_NEAR(quadratic->getPointAt(0.5).y, 0.5, 1e-12);
    // Lowering the minimum again brings back the quadratic with its three control points, so the
    // earlier raise does not stick to the object.
    op.setMinDegree(2);
    EXPECT_EQ(quadratic->getDegree(), 2u);
    EXPECT_EQ(Access::pointReference(op, 0).size(), 3u);
    EXPECT_NEAR(Access::localCoordinates(op, 0)[1].z, 1.0, 1e-9);
}

TEST(ImpactOperatorRebinding, FaceSamplesRunAlongTheTrimsThenOverTheGrid)
{
    // The loop u, v in [0.2, 0.8] on the plane (2u, 3v, 0).
    const QEL_Surface3d_ptr s = plane23();
    const QEL_2dPoint c[4] = {{0.2, 0.2}, {0.8, 0.2}, {0.8, 0.8}, {0.2, 0.8}};
    QEL_Face_ptr face = make<QEL_Face_ptr>(new QEL_Face(s));
    ASSERT_TRUE(face->setOuterLoop(qel_test::rectangleLoop(0.2, 0.2, 0.8, 0.8, false), false));
    QEL_ImpactOperator op;
    op.setMinDegree(3);
    op.setGeometryObjects(objects({face}));
    op.setReferenceObjects(objects({vertexAt({1, 1.5, -2})}));
    const ListOfQEL_2dPoint& samples = Access::trimSamples(op, 0);
    const QEL_ListOfDouble& weights = Access::trimSampleWeights(op, 0);
    ASSERT_EQ(samples.size(), weights.size());
    ASSERT_GT(samples.size(), 4u);
    // Each straight trim has two parameters, so one sample: its start, weighted 10.
    for (int k = 0; k < 4; ++k) {
        // The end of a trim is left to the next one, whose start it is, so no corner is sampled
        // twice.
        EXPECT_NEAR(Dist(samples[k], c[k]), 0.0, 1e-12);
        EXPECT_EQ(weights[k], 10.0);
    }
    const QEL_ListOfDouble& us = Access::sampleParameters(op, 0, 0);
    const QEL_ListOfDouble& vs = Access::sampleParameters(op, 1, 0);
    // Fewer samples than four corners plus the full grid: some grid points are left out. Those
    // kept weigh 0.99 inside the loop and 0.01 outside, where the surface matters little.
    EXPECT_LT(samples.size(), 4 + us.size() * vs.size());
    for (size_t k = 4; k < samples.size(); ++k) {
        const auto within = [](double x) { return x > 0.2 - 1e-9 && x < 0.8 + 1e-9; };
        const bool in = within(samples[k].x) && within(samples[k].y);
        EXPECT_EQ(weights[k], in ? 0.99 : 0.01) << samples[k].x << " " << samples[k].y;
    }
    // Every sample is bound to the vertex from the surface point at it.
    ASSERT_EQ(Access::localCoordinates(op, 0).size(), samples.size());
    // A vertex frame has world axes, so the local coordinates are the surface point minus (1, 1.5,
    // -2). The sample (0.2, 0.2) lies at (0.4, 0.6, 0) and gives (-0.6, -0.9, 2).
    for (size_t k = 0; k < samples.size(); ++k)
        expectNear(Access::localCoordinates(op, 0)[k] - QEL_3dPoint::Origin,
                   QEL_3dVector(2 * samples[k].x - 1, 3 * samples[k].y - 1.5, 2));
}

TEST(ImpactOperatorRebinding, ACurvedTrimGivesOneSampleLessThanItsParameters)
{
    // The bottom side of the loop as a cubic of six control points, bulging below v = 0.2.
    ListOfQEL_Curve2d_ptr loop = qel_test::rectangleLoop(0.2, 0.2, 0.8, 0.8, false);
    ListOfQEL_2dPoint cps;
    for (int k = 0; k < 6; ++k)
        cps.Append(QEL_2dPoint(0.2 + 0.12 * k, k == 0 || k == 5 ? 0.2 : 0.15));
    QEL_NurbsCurve2d_ptr bottom = make<QEL_NurbsCurve2d_ptr>(new QEL_NurbsCurve2d());
    ASSERT_TRUE(bottom->createClampedUniformCurve(3, cps, QEL_Interval::Unit));
    // The new bottom starts and ends at the corners of the side it replaces, (0.2, 0.2) and (0.8,
    // 0.2), so the loop stays closed.
    loop[0] = bottom;
    QEL_Face_ptr face = make<QEL_Face_ptr>(new QEL_Face(plane23()));
    ASSERT_TRUE(face->setOuterLoop(loop, false));
    QEL_ImpactOperator op;
    op.setGeometryObjects(objects({face}));
    op.setReferenceObjects(objects({vertexAt({0, 0, 0})}));
    const ListOfQEL_2dPoint& samples = Access::trimSamples(op, 0);
    const QEL_ListOfDouble& weights = Access::trimSampleWeights(op, 0);
    // Six fit parameters: five samples along the bottom, then one per straight side.
    ASSERT_GE(samples.size(), 8u);
    EXPECT_EQ(weights[0], 10.0);
    // Inner samples weigh 1 against 10 at the start of a trim. They lie below 0.2 because the trim
    // bulges, and their growing x shows that they follow its direction.
    for (size_t k = 1; k < 5; ++k) {
        EXPECT_EQ(weights[k], 1.0);
        EXPECT_LT(samples[k].y, 0.2);
        EXPECT_GT(samples[k].x, samples[k - 1].x);
    }
    for (size_t k = 5; k < 8; ++k)
        EXPECT_EQ(weights[k], 10.0);
    // Sample 5 is the corner where the right side begins: the bottom's last parameter gave no
    // sample of its own.
    EXPECT_NEAR(Dist(samples[5], QEL_2dPoint(0.8, 0.2)), 0.0, 1e-12);
}
