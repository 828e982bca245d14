/*
 * Checks the surface fit of QEL_SurfaceMeshApproxOperator at two levels: whole runs through
 * setInputMesh, the setters and run(), and single building blocks that Probe makes callable. Most
 * meshes are graphs z = f(x, y) over [0, 2]^2, so a fitted surface can be judged against the
 * formula at its own x and y, whatever its parameter directions. SilentMesh covers the paths where
 * the mesh gives no answer; there the nets and scores passed in have to come back as they went in.
 * The helpers at the top build meshes, control nets and boundary loops whose indices and
 * coordinates can be worked out by hand, and the tests share no state beyond them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "qel/curves/Polyline3d.h"
#include "qel/math/Plane.h"
#include "qel/math/Transformation3d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/operators/SurfaceMeshApproxOperator.h"
#include "support/ArrayMeshAdapter.h"

namespace {

// Reaches the building blocks of the fit.
class Probe : public QEL_SurfaceMeshApproxOperator {
public:
    using QEL_SurfaceMeshApproxOperator::adjustControlPoints;
    using QEL_SurfaceMeshApproxOperator::adjustCorners;
    using QEL_SurfaceMeshApproxOperator::closestPoint;
    using QEL_SurfaceMeshApproxOperator::defBoundingCuboidPlane;
    using QEL_SurfaceMeshApproxOperator::findBestBox;
    using QEL_SurfaceMeshApproxOperator::findClosestCornerPoints;
    using QEL_SurfaceMeshApproxOperator::getAreaBy4Points;
    using QEL_SurfaceMeshApproxOperator::shuffleControlPoint;
};

QEL_TestArrayMesh square()
{
    // grid() hands out a heap object; the unique_ptr frees it once the return value has been
    // copied from it.
    std::unique_ptr<QEL_TestArrayMesh> g(QEL_TestArrayMesh::grid(2, 2, 1.0, true));
    return *g;
}

// A mesh whose closest-point search never answers (so every scoring fails too).
class SilentMesh : public QEL_TestArrayMesh {
public:
    // The geometry is that of an ordinary square, so a routine given this mesh meets real vertices
    // and faces and fails only at the search.
    SilentMesh() : QEL_TestArrayMesh(square()) {}
    using QEL_TestArrayMesh::getClosestPoint;
    // Returns false and leaves the parameter untouched. The using line above is needed because an
    // override hides the other base overloads of the same name.
    bool getClosestPoint(const QEL_3dPoint&, QEL_MeshAdapterParameter&) const override { return false; }
};

// Wraps a raw heap mesh in a handle. No caller deletes the pointer afterwards, so pass a freshly
// allocated mesh and adopt it once.
QEL_MeshAdapter_ptr adopt(QEL_TestArrayMesh* m)
{
    QEL_MeshAdapter_ptr p;
    p.Create(m);
    return p;
}

// The graph of f over [0, 2]^2 as an n x n grid of triangles.
QEL_MeshAdapter_ptr graph(size_t n, std::function<double(double, double)> const& f)
{
    // The step shrinks as n grows, so the mesh covers [0, 2]^2 for any n above zero. Vertices lie
    // row by row, n + 1 to a row: for n = 4 the step is 0.5 and i = 2, j = 1 is vertex 7 at (1,
    // 0.5).
    const double h = 2.0 / double(n);
    QEL_TestArrayMesh* m = QEL_TestArrayMesh::grid(n, n, h, true);
    for (size_t j = 0; j <= n; ++j)
        for (size_t i = 0; i <= n; ++i)
            m->setVertex(j * (n + 1) + i, QEL_3dPoint(i * h, j * h, f(i * h, j * h)));
    return adopt(m);
}

// Linear in x and in y separately, so one bilinear patch can reproduce it exactly. Its corners are
// at height 0 except (2, 2), which is at 0.8.
double saddle(double x, double y) { return 0.2 * x * y; }
// All four corners are at height 0.2 and the middle (1, 1) at 0, so a bilinear patch through the
// corners is flat and misses the middle by 0.2. A patch of degree 2 in both directions can
// represent it.
double bowl(double x, double y) { return 0.1 * ((x - 1.0) * (x - 1.0) + (y - 1.0) * (y - 1.0)); }

QEL_NurbsSurface3d_ptr nurbs(QEL_Surface3d_ptr const& s)
{
    // A null handle is passed on as null, so a caller can test the outcome of a run and of the
    // conversion with one IsNull().
    return s.IsNull() ? QEL_NurbsSurface3d_ptr() : QEL_NurbsSurface3d_ptr(s);
}

// The largest |z - f(x, y)| over a grid of surface points.
double graphError(QEL_Surface3d_ptr const& s, std::function<double(double, double)> const& f)
{
    // Samples 11 x 11 parameter pairs, both ends of the domain included. The error is taken along
    // z at the x and y the surface itself returns, so swapped or reversed parameter directions do
    // not count as errors. The handle must not be null.
    double worst = 0.0;
    const QEL_Interval u = s->getDomain(QEL_PARAM_U), v = s->getDomain(QEL_PARAM_V);
    for (int a = 0; a <= 10; ++a)
        for (int b = 0; b <= 10; ++b) {
            QEL_3dPoint p;
            EXPECT_TRUE(s->evalPointAt(u[0] + (u[1] - u[0]) * a / 10.0, v[0] + (v[1] - v[0]) * b / 10.0, p));
            worst = std::fmax(worst, std::fabs(p[2] - f(p[0], p[1])));
        }
    return worst;
}

bool isGridCorner(QEL_3dPoint const& p, std::function<double(double, double)> const& f)
{
    // Accepts any of the four corners, because the tests do not fix at which one the fit starts.
    for (double x : {0.0, 2.0})
        for (double y : {0.0, 2.0})
            if (p.Dist(QEL_3dPoint(x, y, f(x, y))) < 1e-9)
                return true;
    return false;
}

QEL_NurbsSurface3d_ptr flatNet(double height)
{
    // Raising the degree keeps the shape but adds control points, so the net gains edge and
    // interior points besides its corners, all at the given height.
    QEL_NurbsSurface3d_ptr s;
    s.Create(new QEL_NurbsSurface3d(QEL_3dPoint(0, 0, height), QEL_3dPoint(2, 0, height), QEL_3dPoint(2, 2, height),
                                    QEL_3dPoint(0, 2, height), QEL_Interval::Unit, QEL_Interval::Unit));
    s->raiseDegree(QEL_PARAM_U, 2);
    s->raiseDegree(QEL_PARAM_V, 2);
    return s;
}

MatrixOfQEL_3dPoint netOf(QEL_NurbsSurface3d_ptr const& s)
{
    // Tests take this snapshot before and after a call and compare the two point by point.
    MatrixOfQEL_3dPoint net;
    EXPECT_TRUE(s->getControlPoints(net));
    return net;
}

// The points (k, 0, 0), k = 0 .. n - 1.
QEL_Polyline3d row(int n)
{
    // A vertex's index equals its x coordinate, so the expected search results can be read
    // straight from the query point.
    QEL_Polyline3d b;
    for (int k = 0; k < n; ++k)
        b.appendVertex(QEL_3dPoint(k, 0, 0));
    return b;
}

// The boundary of [0, 10]^2 counterclockwise from the origin, 40 vertices one apart.
QEL_Polyline3d squareLoop()
{
    // Each side adds its starting corner and leaves out its end, which the next side adds. The
    // corners are therefore vertices 0, 10, 20 and 30, no vertex is repeated, and the step from 39
    // back to 0 closes the loop.
    QEL_Polyline3d b;
    for (int k = 0; k < 10; ++k)
        b.appendVertex(QEL_3dPoint(k, 0, 0));
    for (int k = 0; k < 10; ++k)
        b.appendVertex(QEL_3dPoint(10, k, 0));
    for (int k = 0; k < 10; ++k)
        b.appendVertex(QEL_3dPoint(10 - k, 10, 0));
    for (int k = 0; k < 10; ++k)
        b.appendVertex(QEL_3dPoint(0, 10 - k, 0));
    return b;
}

} // namespace

TEST(SurfaceMeshApproxOperator, BoxCasesAndFourPointArea)
{
    struct Case {
        QEL_3dVector normal;
        QEL_SurfaceMeshApproxOperator::BoxCase expected;
    };
    // The axis with the largest absolute component decides, so -3 beats 2 and gives BOX_X. On a
    // tie the later axis wins: (1, 1, 0) gives BOX_Y, while (1, 1, 1) and the zero vector give
    // BOX_Z.
    const Case cases[] = {{QEL_3dVector(0, 0, 0), QEL_SurfaceMeshApproxOperator::BOX_Z},
                          {QEL_3dVector(1, 1, 0), QEL_SurfaceMeshApproxOperator::BOX_Y},
                          {QEL_3dVector(1, 1, 1), QEL_SurfaceMeshApproxOperator::BOX_Z},
                          {QEL_3dVector(-3, 1, 2), QEL_SurfaceMeshApproxOperator::BOX_X},
                          {QEL_3dVector(0, -2, 1), QEL_SurfaceMeshApproxOperator::BOX_Y}};
    for (Case const& c : cases) {
        // Starts as BOX_X, so the four cases that expect another value show that the call writes
        // its result.
        QEL_SurfaceMeshApproxOperator::BoxCase got = QEL_SurfaceMeshApproxOperator::BOX_X;
        Probe::findBestBox(c.normal, got);
        EXPECT_EQ(got, c.expected) << c.normal[0] << " " << c.normal[1] << " " << c.normal[2];
    }
    QEL_3dPoint a(0, 0, 0), b(1, 0, 0), c(1, 1, 0), d(0, 1, 0);
    EXPECT_NEAR(Probe::getAreaBy4Points(a, b, c, d), 1.0, 1e-15);
    // A dart with p3 inside the triangle p0 p1 p2: the diagonal 1-3 gives its true area 4 - 2.
    QEL_3dPoint k0(0, 0, 0), k1(2, 2, 0), k2(4, 0, 0), k3(2, 1, 0);
    // The diagonal 1-3 cuts the dart into two triangles of base 1 and height 2, 1 + 1 = 2. The
    // diagonal 0-2 would add the triangles of area 4 and 2 and give 6.
    EXPECT_NEAR(Probe::getAreaBy4Points(k0, k1, k2, k3), 2.0, 1e-14);
}

// The rectangle of a boundary in a tilted plane's axes, at its lowest level along the normal;
// an empty boundary has none: unset corners, not the largest double.
TEST(SurfaceMeshApproxOperator, CuboidPlaneRectangleOfTheBoundary)
{
    // The origin lies away from the boundary, so a mix-up of plane and world coordinates would
    // show. In the plane's axes the vertices have levels -3, -4 and -2 along the normal; the
    // lowest, -4, is x = 1 in the world.
    const QEL_Plane plane(QEL_3dPoint(5, 5, 5), QEL_3dVector(0, 1, 0), QEL_3dVector(0, 0, 1));
    QEL_Polyline3d boundary;
    for (QEL_3dPoint const& p : {QEL_3dPoint(2, 1, 3), QEL_3dPoint(1, 4, 3), QEL_3dPoint(3, 2, 7)})
        boundary.appendVertex(p);
    QEL_3dPoint p[4];
    Probe::defBoundingCuboidPlane(boundary, plane, p[0], p[1], p[2], p[3]);
    // Axes y, z, normal x: y in [1, 4], z in [3, 7], lowest x 1.
    const QEL_3dPoint expected[4] = {QEL_3dPoint(1, 1, 3), QEL_3dPoint(1, 4, 3), QEL_3dPoint(1, 4, 7),
                                     QEL_3dPoint(1, 1, 7)};
    // The order of the corners counts: both axes at their minimum, then the first axis at its
    // maximum, then both, then only the second.
    for (int k = 0; k < 4; ++k)
        EXPECT_LT(p[k].Dist(expected[k]), 1e-12) << k;
    // p still holds the rectangle from above, so finding Unset in all four shows that the call
    // overwrites them.
    Probe::defBoundingCuboidPlane(QEL_Polyline3d(), plane, p[0], p[1], p[2], p[3]);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(p[k], QEL_3dPoint::Unset) << k;
}

TEST(SurfaceMeshApproxOperator, BoundaryVertexSearchRangesWrap)
{
    // Without indices the search covers the whole polyline. With two indices it runs from the
    // first up to, but not including, the second, passing over the end to vertex 0 when the first
    // is larger.
    const QEL_Polyline3d b = row(10);
    double d = 0.0;
    EXPECT_EQ(Probe::closestPoint(QEL_3dPoint(4.2, 1, 0), b, d), 4);
    EXPECT_NEAR(d, std::hypot(0.2, 1.0), 1e-15);
    // 8..2 wraps over 8, 9, 0, 1: vertex 2 itself is not searched.
    EXPECT_EQ(Probe::closestPoint(QEL_3dPoint(2, 0, 0), b, 8, 2, d), 1);
    // The searched vertices 8, 9, 0 and 1 are 3, 4, 5 and 4 away; vertex 5, the exact match, is
    // outside the range.
    EXPECT_EQ(Probe::closestPoint(QEL_3dPoint(5, 0, 0), b, 8, 2, d), 8);
    EXPECT_EQ(Probe::closestPoint(QEL_3dPoint(5, 0, 0), b, 3, 6, d), 5);
    // Ties keep the first vertex.
    EXPECT_EQ(Probe::closestPoint(QEL_3dPoint(4.5, 0, 0), b, d), 4);
    // Both bounds must be valid vertex indices, 0 to 9 here. An end equal to the vertex count is
    // refused too, not read as "up to the last vertex".
    EXPECT_EQ(Probe::closestPoint(QEL_3dPoint(5, 0, 0), b, -1, 6, d), -1);
    EXPECT_EQ(Probe::closestPoint(QEL_3dPoint(5, 0, 0), b, 3, 10, d), -1);
    EXPECT_EQ(Probe::closestPoint(QEL_3dPoint(5, 0, 0), QEL_Polyline3d(), d), -1);
    // After a search with no vertices the distance is the largest double, so it compares as
    // farther than any real candidate. The index -1 is what signals failure.
    EXPECT_EQ(d, std::numeric_limits<double>::max());
    // With a NaN coordinate the distances are NaN, which is never less than anything, so no vertex
    // is chosen.
    EXPECT_EQ(Probe::closestPoint(QEL_3dPoint(NAN, 0, 0), b, d), -1);
}

TEST(SurfaceMeshApproxOperator, CornerSearchKeepsSpreadCornersAndSpreadsCrowdedOnes)
{
    // The starting corners already span the full area 10 x 10 = 100, and no other choice on the
    // loop can enlarge it, so the indices must stay.
    const QEL_Polyline3d b = squareLoop();
    int i[4] = {0, 10, 20, 30};
    QEL_3dPoint p[4] = {b[0], b[10], b[20], b[30]};
    Probe::findClosestCornerPoints(100.0, b, i[0], i[1], i[2], i[3], p[0], p[1], p[2], p[3]);
    EXPECT_EQ(i[0], 0);
    EXPECT_EQ(i[1], 10);
    EXPECT_EQ(i[2], 20);
    EXPECT_EQ(i[3], 30);

    // Corners 0 and 1 coincide: the windows of n / 8 around each corner spread them.
    int c[4] = {0, 0, 20, 30};
    QEL_3dPoint q[4] = {b[0], b[0], b[20], b[30]};
    // With corners 0 and 1 on the same vertex the shape is a triangle of area 50. Moving corner 1
    // to vertex 4 at (4, 0), for instance, would raise that to 70.
    const double before = Probe::getAreaBy4Points(q[0], q[1], q[2], q[3]);
    Probe::findClosestCornerPoints(100.0, b, c[0], c[1], c[2], c[3], q[0], q[1], q[2], q[3]);
    EXPECT_GT(Probe::getAreaBy4Points(q[0], q[1], q[2], q[3]), before);
    EXPECT_NE(c[0], c[1]);
    // Indices and points are separate in-out arguments and must leave the call in step.
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(q[k], b[size_t(c[k])]);
}

TEST(SurfaceMeshApproxOperator, SettersClampAndSwitchModes)
{
    // With the tolerance 1 every patch passes, so the degrees alone show the mode; with the
    // required degrees never set, required-degree mode gives the bilinear patch.
    const QEL_MeshAdapter_ptr mesh = graph(3, bowl);
    struct Case {
        std::function<void(QEL_SurfaceMeshApproxOperator&)> set;
        size_t degreeU, degreeV;
    };
    // A refused pair is refused as a whole: 33 is not accepted, and the valid 2 beside it is
    // dropped too, so V also stays at 1. With 40 as the maximum the minimum 2 still takes effect.
    const Case cases[] = {
        {[](QEL_SurfaceMeshApproxOperator& op) { op.setMinMaxDegree(0, 5); }, 1, 1},
        {[](QEL_SurfaceMeshApproxOperator& op) { op.setMinMaxDegree(1, 1); }, 1, 1},
        {[](QEL_SurfaceMeshApproxOperator& op) { op.setRequiredDegree(3, 2); }, 3, 2},
        {[](QEL_SurfaceMeshApproxOperator& op) { op.setMinMaxDegree(2, 2); }, 2, 2},
        {[](QEL_SurfaceMeshApproxOperator& op) { op.setMinMaxDegree(2, 40); }, 2, 2},
        {[](QEL_SurfaceMeshApproxOperator& op) { op.setRequiredDegree(33, 2); }, 1, 1},
        // A stored negative tolerance would raise to the maximum degree 3.
        {[](QEL_SurfaceMeshApproxOperator& op) { op.setMaxDeviation(-1.0); }, 1, 1},
        {[](QEL_SurfaceMeshApproxOperator& op) { op.setMaxDeviation(NAN); }, 1, 1},
    };
    for (size_t k = 0; k < sizeof(cases) / sizeof(cases[0]); ++k) {
        // A fresh operator per case keeps one setter's effect out of the next.
        QEL_SurfaceMeshApproxOperator op;
        op.setInputMesh(mesh);
        // Set before the case's own setter, so the last two cases try to replace a valid
        // tolerance. The bowl's heights stay between 0 and 0.2, which makes 1 loose enough for the
        // lowest degree.
        op.setMaxDeviation(1.0);
        cases[k].set(op);
        ASSERT_TRUE(op.run()) << k;
        const QEL_NurbsSurface3d_ptr s = nurbs(op.getResult());
        ASSERT_FALSE(s.IsNull()) << k;
        EXPECT_EQ(s->getDegree(QEL_PARAM_U), cases[k].degreeU) << k;
        EXPECT_EQ(s->getDegree(QEL_PARAM_V), cases[k].degreeV) << k;
    }
}

TEST(SurfaceMeshApproxOperator, BilinearMeshIsFittedExactlyThroughItsCorners)
{
    QEL_SurfaceMeshApproxOperator op;
    op.setInputMesh(graph(4, saddle));
    op.setMinMaxDegree(1, 1);
    ASSERT_TRUE(op.run());
    const QEL_NurbsSurface3d_ptr s = nurbs(op.getResult());
    ASSERT_FALSE(s.IsNull());
    // Measured against the formula, not the flat triangles of the mesh. The bilinear patch through
    // the four saddle corners is z = 0.2 x y itself, for example height 0.2 at the middle, so
    // rounding is the only error left.
    EXPECT_LT(graphError(s, saddle), 1e-12);
    QEL_3dPoint c[4];
    ASSERT_TRUE(op.getCornerPoints(c[0], c[1], c[2], c[3]));
    for (QEL_3dPoint const& p : c)
        EXPECT_TRUE(isGridCorner(p, saddle)) << p[0] << " " << p[1] << " " << p[2];
    // The plane through corners 0, 1 and 3 of the lifted rectangle, centred on the boundary box.
    QEL_Plane plane;
    ASSERT_TRUE(op.getCalculatedPlane(plane));
    // This is the direction of the plane through the three saddle corners at height 0; its sign is
    // left open.
    EXPECT_NEAR(std::fabs(plane.getNormal()[2]), 1.0, 1e-12);
    // The box spans 0 to 2 in x and y and 0 to 0.8 in z, so its centre lies 0.4 above those three
    // corners.
    EXPECT_LT(plane.getOrigin().Dist(QEL_3dPoint(1, 1, 0.4)), 1e-12);
    op.resetCalculatedPlane();
    EXPECT_FALSE(op.getCalculatedPlane(plane));
}

TEST(SurfaceMeshApproxOperator, CurvedMeshIsFittedCloserByRaisingTheDegree)
{
    QEL_SurfaceMeshApproxOperator bilinear;
    bilinear.setInputMesh(graph(4, bowl));
    bilinear.setMinMaxDegree(1, 1);
    ASSERT_TRUE(bilinear.run());
    // The degree 1 result for the same mesh is the yardstick, so the test needs no fixed error
    // bound.
    const double coarse = graphError(bilinear.getResult(), bowl);

    QEL_SurfaceMeshApproxOperator op;
    op.setInputMesh(graph(4, bowl));
    op.setMinMaxDegree(2, 2);
    ASSERT_TRUE(op.run());
    const QEL_NurbsSurface3d_ptr s = nurbs(op.getResult());
    ASSERT_FALSE(s.IsNull());
    EXPECT_EQ(s->getDegree(QEL_PARAM_U), 2u);
    EXPECT_LT(graphError(s, bowl), 0.5 * coarse);
}

TEST(SurfaceMeshApproxOperator, SidewaysMeshComesBackInTheHostFrame)
{
    // The saddle turned to face x: x <- z, z <- x.
    QEL_TestArrayMesh* m = QEL_TestArrayMesh::grid(4, 4, 0.5, true);
    // Overwrites the flat grid in place, 5 vertices to a row, with the height stored in x. The
    // surface normal now points mostly along x, so the fit has to work in another box orientation
    // than for an upright graph.
    for (size_t j = 0; j <= 4; ++j)
        for (size_t i = 0; i <= 4; ++i)
            m->setVertex(j * 5 + i, QEL_3dPoint(saddle(i * 0.5, j * 0.5), j * 0.5, i * 0.5));
    const QEL_MeshAdapter_ptr mesh = adopt(m);
    QEL_SurfaceMeshApproxOperator op;
    op.setInputMesh(mesh);
    op.setMinMaxDegree(1, 1);
    ASSERT_TRUE(op.run());
    const auto turned = [](double z, double y) { return saddle(z, y); };
    const QEL_Surface3d_ptr s = op.getResult();
    for (int a = 0; a <= 4; ++a)
        for (int b = 0; b <= 4; ++b) {
            QEL_3dPoint p;
            // Uses parameters 0 to 1 directly and so counts on the unit domain for the result.
            ASSERT_TRUE(s->evalPointAt(a / 4.0, b / 4.0, p));
            EXPECT_NEAR(p[0], turned(p[2], p[1]), 1e-9);
        }
    QEL_3dPoint c[4];
    ASSERT_TRUE(op.getCornerPoints(c[0], c[1], c[2], c[3]));
    for (QEL_3dPoint const& p : c) {
        // Checks y and z only; the height in x is checked separately below against the saddle.
        const bool onCorner = (std::fabs(p[1]) < 1e-9 || std::fabs(p[1] - 2) < 1e-9) &&
                              (std::fabs(p[2]) < 1e-9 || std::fabs(p[2] - 2) < 1e-9);
        EXPECT_TRUE(onCorner) << p[0] << " " << p[1] << " " << p[2];
        EXPECT_NEAR(p[0], turned(p[2], p[1]), 1e-9);
    }
    // The plane holds three corners of the lifted rectangle, which are mesh corners here, and
    // is centred on the boundary box.
    QEL_Plane plane;
    ASSERT_TRUE(op.getCalculatedPlane(plane));
    // The box centre is also the midpoint between the corners at (0, 0, 0) and (0.8, 2, 2). A
    // plane through both of them and a third corner therefore passes through this origin.
    EXPECT_LT(plane.getOrigin().Dist(QEL_3dPoint(0.4, 1, 1)), 1e-9);
    int inPlane = 0;
    for (double y : {0.0, 2.0})
        for (double z : {0.0, 2.0})
            inPlane += std::fabs((QEL_3dPoint(turned(z, y), y, z) - plane.getOrigin()) * plane.getNormal()) < 1e-9;
    // Exactly three, since the four saddle corners do not lie in one plane.
    EXPECT_EQ(inPlane, 3);
    // The host's mesh is not turned.
    QEL_BoundingBox3d box;
    // The largest x is still the saddle's height at its high corner. With x and z swapped back in
    // the host's mesh it would read 2.
    ASSERT_TRUE(mesh->getBoundingBox(box));
    EXPECT_NEAR(box.getMaxCorner()[0], 0.8, 1e-12);
}

TEST(SurfaceMeshApproxOperator, GivenCornersServeOneRunAndFailuresKeepTheResult)
{
    QEL_SurfaceMeshApproxOperator op;
    op.setMinMaxDegree(1, 1);
    // Without a mesh the run fails, and there is no earlier result to keep.
    EXPECT_FALSE(op.run());
    EXPECT_TRUE(op.getResult().IsNull());
    op.setInputMesh(graph(4, saddle));
    // Given corners span the surface in their own order.
    const QEL_3dPoint given[4] = {QEL_3dPoint(2, 0, 0), QEL_3dPoint(2, 2, 0.8), QEL_3dPoint(0, 2, 0),
                                  QEL_3dPoint(0, 0, 0)};
    op.setCornerPoints(given[0], given[1], given[2], given[3]);
    ASSERT_TRUE(op.run());
    QEL_3dPoint c[4];
    // Reports corners only when the run has found them itself, so it fails after a run with given
    // ones.
    EXPECT_FALSE(op.getCornerPoints(c[0], c[1], c[2], c[3]));
    const QEL_NurbsSurface3d_ptr first = nurbs(op.getResult());
    // Net indices in the order of the corners, going round the patch: corner 2 is at (1, 1) and
    // corner 3 at (0, 1), not the other way round.
    const size_t at[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int k = 0; k < 4; ++k) {
        QEL_3dPoint p;
        ASSERT_TRUE(first->getControlPoint(at[k][0], at[k][1], p));
        EXPECT_LT(p.Dist(given[k]), 1e-12) << k;
    }
    EXPECT_LT(graphError(first, saddle), 1e-12);
    // No corners are set again, so this run has to find its own; the getter below succeeds for
    // that reason.
    ASSERT_TRUE(op.run());
    EXPECT_TRUE(op.getCornerPoints(c[0], c[1], c[2], c[3]));
    const QEL_Surface3d_ptr kept = op.getResult();

    // A line of vertices, a single point, an empty mesh: collapsed or empty boxes fail.
    std::vector<QEL_TestArrayMesh*> bad = {
        new QEL_TestArrayMesh({QEL_3dPoint(0, 0, 0), QEL_3dPoint(1, 0, 0), QEL_3dPoint(2, 0, 0)},
                              {QEL_MeshAdapter::MeshFace(0, 1, 2)}),
        new QEL_TestArrayMesh({QEL_3dPoint(1, 1, 1), QEL_3dPoint(1, 1, 1), QEL_3dPoint(1, 1, 1)},
                              {QEL_MeshAdapter::MeshFace(0, 1, 2)}),
        new QEL_TestArrayMesh(),
        // A closed cube has no boundary.
        QEL_TestArrayMesh::cube()};
    // The vector holds raw pointers until adopt() takes each one. EXPECT does not leave the loop
    // on a failure, so the remaining meshes are still adopted.
    for (QEL_TestArrayMesh* m : bad) {
        op.setInputMesh(adopt(m));
        EXPECT_FALSE(op.run());
        // Compares addresses: the operator must still hold the very same surface, not an equal
        // one.
        EXPECT_EQ(op.getResult().operator->(), kept.operator->());
    }
}

TEST(SurfaceMeshApproxOperator, FittingNeverPullsTowardsAMissingMeshAnswer)
{
    Probe op;
    const QEL_MeshAdapter_ptr silent = adopt(new SilentMesh());
    // The net lies 100 above the loop, so a pull towards the loop or a default point would show
    // clearly in z. Smoothing a level net leaves z unchanged up to rounding, hence the small
    // tolerance below.
    QEL_NurbsSurface3d_ptr s = flatNet(100.0);
    const QEL_Polyline3d b = squareLoop();
    double largest = 1.0, sum = 5.0;
    op.adjustControlPoints(silent, largest, sum, b, s);
    const MatrixOfQEL_3dPoint net = netOf(s);
    for (size_t i = 0; i < net.rowCount(); ++i)
        for (size_t j = 0; j < net.columnCount(); ++j)
            EXPECT_NEAR(net(i, j)[2], 100.0, 1e-9);
    // Both are in-out scores. With no mesh answer there is nothing to replace them with, so they
    // keep their starting values.
    EXPECT_EQ(largest, 1.0);
    EXPECT_EQ(sum, 5.0);

    // Within the tolerance nothing moves, not even by smoothing.
    QEL_NurbsSurface3d_ptr t = flatNet(0.0);
    // One raised point in a flat net is just what smoothing would level out, so an unchanged net
    // shows that the step was skipped.
    t->setControlPoint(1, 1, QEL_3dPoint(1, 1, 3));
    const MatrixOfQEL_3dPoint start = netOf(t);
    // The tolerance was never set on this operator, so its default decides, and 0.005 lies within
    // it.
    largest = 0.005;
    op.adjustControlPoints(adopt(QEL_TestArrayMesh::grid(2, 2, 1.0, true)), largest, sum, b, t);
    const MatrixOfQEL_3dPoint after = netOf(t);
    for (size_t i = 0; i < start.rowCount(); ++i)
        for (size_t j = 0; j < start.columnCount(); ++j)
            EXPECT_EQ(after(i, j), start(i, j));
}

TEST(SurfaceMeshApproxOperator, UnscoredCandidatesAreTakenBack)
{
    const QEL_MeshAdapter_ptr silent = adopt(new SilentMesh());
    QEL_Polyline3d b = squareLoop();
    QEL_NurbsSurface3d_ptr s = flatNet(1.0);
    const MatrixOfQEL_3dPoint start = netOf(s);
    double sum = 2.0, distance = 0.5;
    QEL_3dPoint corner;
    ASSERT_TRUE(s->getControlPoint(0, 0, corner));
    // A candidate position is written into the net before it can be scored. When scoring fails,
    // the old point must go back, and the best sum and distance must not be updated.
    Probe::adjustCorners(silent, QEL_SurfaceMeshApproxOperator::BOX_Z, 3.0, corner, 0, 0, b, sum, distance, s);
    Probe::shuffleControlPoint(silent, b, sum, 1, 1, s);
    // Index (1, 1) is inside the net and (0, 1) on its edge, so both kinds of control point are
    // tried.
    Probe::shuffleControlPoint(silent, b, sum, 0, 1, s);
    const MatrixOfQEL_3dPoint after = netOf(s);
    for (size_t i = 0; i < start.rowCount(); ++i)
        for (size_t j = 0; j < start.columnCount(); ++j)
            EXPECT_EQ(after(i, j), start(i, j));
    // Compared exactly, like the net above: even a rounding change would count as a kept
    // candidate.
    EXPECT_EQ(sum, 2.0);
    EXPECT_EQ(distance, 0.5);
}

TEST(SurfaceMeshApproxOperator, CornerLiftIsScoredAgainstTheMesh)
{
    // The saddle's corner (2, 2) lies 0.8 above the lower box face: lifting it there is accepted,
    // lifting corner (0, 0) off the mesh is not.
    const QEL_MeshAdapter_ptr mesh = graph(4, saddle);
    QEL_Polyline3d b;
    for (QEL_3dPoint const& p : {QEL_3dPoint(0, 0, 0), QEL_3dPoint(2, 0, 0), QEL_3dPoint(2, 2, 0.8),
                                  QEL_3dPoint(0, 2, 0)})
        b.appendVertex(p);
    QEL_NurbsSurface3d_ptr s;
    s.Create(new QEL_NurbsSurface3d(QEL_3dPoint(0, 0, 0), QEL_3dPoint(2, 0, 0), QEL_3dPoint(2, 2, 0),
                                    QEL_3dPoint(0, 2, 0), QEL_Interval::Unit, QEL_Interval::Unit));
    // The huge starting sum lets any scored candidate win the first call. d2 is the gap from
    // corner (2, 2) to its boundary vertex, and d0 is zero because corner (0, 0) already lies on
    // the mesh.
    double sum = 1e300, d2 = 0.8, d0 = 0.0;
    Probe::adjustCorners(mesh, QEL_SurfaceMeshApproxOperator::BOX_Z, 0.8, QEL_3dPoint(2, 2, 0), 1, 1, b, sum, d2, s);
    QEL_3dPoint p;
    ASSERT_TRUE(s->getControlPoint(1, 1, p));
    EXPECT_LT(p.Dist(QEL_3dPoint(2, 2, 0.8)), 1e-15);
    EXPECT_LT(d2, 1e-15);
    // The second call must start from this sum. With (2, 2) lifted the patch is the saddle itself,
    // so raising (0, 0) can only make the score worse and has to be rejected.
    const double lifted = sum;
    Probe::adjustCorners(mesh, QEL_SurfaceMeshApproxOperator::BOX_Z, 0.8, QEL_3dPoint(0, 0, 0), 0, 0, b, sum, d0, s);
    ASSERT_TRUE(s->getControlPoint(0, 0, p));
    EXPECT_EQ(p, QEL_3dPoint(0, 0, 0));
    EXPECT_EQ(sum, lifted);
}

TEST(SurfaceMeshApproxOperator, TheoreticalSurfaceExtendsTheFitOnItsOwnGraph)
{
    // The saddle's bilinear fit extends as the same polynomial, so the theoretical surface stays on
    // z = 0.2 x y beyond the mesh.
    QEL_SurfaceMeshApproxOperator op;
    op.setInputMesh(graph(4, saddle));
    op.setMinMaxDegree(1, 1);
    op.setExtrapolate(true);
    ASSERT_TRUE(op.run());
    const QEL_Surface3d_ptr s = op.getResult();
    // The formula holds outside [0, 2]^2 as well, so samples beyond the mesh are judged the same
    // way.
    EXPECT_LT(graphError(s, saddle), 1e-6);
    QEL_3dPoint lo, hi;
    const QEL_Interval u = s->getDomain(QEL_PARAM_U), v = s->getDomain(QEL_PARAM_V);
    ASSERT_TRUE(s->evalPointAt(u[0], v[0], lo));
    ASSERT_TRUE(s->evalPointAt(u[1], v[1], hi));
    // Opposite parameter corners lie at opposite ends in x whichever way u and v run, so the
    // smaller and larger x show that the surface passes the mesh on both sides.
    EXPECT_LT(std::fmin(lo[0], hi[0]), -0.05);
    EXPECT_GT(std::fmax(lo[0], hi[0]), 2.05);
}

TEST(SurfaceMeshApproxOperator, BoundaryVariantSkipsExtrapolationAndRaisesByTheBoundaryFill)
{
    QEL_SurfaceMeshApproxOperator op;
    op.setInputMesh(graph(4, saddle));
    op.setMinMaxDegree(1, 1);
    op.setMeshBoundary(true);
    op.setExtrapolate(true);
    ASSERT_TRUE(op.run());
    const QEL_NurbsSurface3d_ptr s = nurbs(op.getResult());
    EXPECT_LT(graphError(s, saddle), 1e-12);
    // A degree 1 patch has a 2 x 2 net. Its points are still mesh corners although extrapolation
    // was switched on, so nothing was extended.
    for (size_t i = 0; i < 2; ++i)
        for (size_t j = 0; j < 2; ++j) {
            QEL_3dPoint p;
            ASSERT_TRUE(s->getControlPoint(i, j, p));
            EXPECT_TRUE(isGridCorner(p, saddle));
        }
    // A raised degree fills the four boundary curves, fitted sides around a saddle of height
    // 0.8: close to the saddle.
    op.setMinMaxDegree(2, 2);
    // Runs the same operator again with its mesh and boundary mode still set; only the degrees
    // have changed.
    ASSERT_TRUE(op.run());
    const QEL_NurbsSurface3d_ptr raised = nurbs(op.getResult());
    ASSERT_FALSE(raised.IsNull());
    // s still holds the first surface, so a different address shows that the second run built a
    // new one instead of altering the surface already handed out.
    EXPECT_NE(raised.operator->(), s.operator->());
    // The fitted sides no longer reproduce the saddle to rounding; 0.02 allows 2.5 percent of its
    // height of 0.8.
    EXPECT_LT(graphError(raised, saddle), 0.02);
}
