// The deviation operator: its settings and running results, the samplers and the measurements
// against curves, surfaces, faces and meshes, checked against closed forms.
#include "qel/analysis/DeviationOperator.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <vector>

#include "qel/curves/Ellipse3d.h"
#include "qel/math/Plane.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/utils/CreationUtils.h"
#include "support/ArrayMeshAdapter.h"
#include "support/HostMeshAdapter.h"
#include "topology/FaceFixtures.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// The plane z = height over [x0, x1] x [y0, y1], u along x and v along y on the unit square.
QEL_Surface3d_ptr patch(double x0, double x1, double y0, double y1, double height)
{
    QEL_NurbsSurface3d_ptr s;
    s.Create(new QEL_NurbsSurface3d(QEL_3dPoint(x0, y0, height), QEL_3dPoint(x1, y0, height),
                                    QEL_3dPoint(x1, y1, height), QEL_3dPoint(x0, y1, height), QEL_Interval::Unit,
                                    QEL_Interval::Unit));
    return s;
}

QEL_NurbsCurve3d_ptr nurbs(std::size_t degree, std::vector<QEL_3dPoint> const& points)
{
    ListOfQEL_3dPoint list(points.size());
    for (QEL_3dPoint const& p : points)
        list.Append(p);
    QEL_NurbsCurve3d_ptr c;
    c.Create(new QEL_NurbsCurve3d(QEL_KnotVector(degree, points.size(), QEL_Interval(0.0, 1.0), true), &list,
                                  nullptr));
    return c;
}

// The straight cubic from (0, 0, z) to (3, 0, z), x = 3 t.
QEL_NurbsCurve3d_ptr cubicSegment(double z)
{
    return nurbs(3, {QEL_3dPoint(0, 0, z), QEL_3dPoint(1, 0, z), QEL_3dPoint(2, 0, z), QEL_3dPoint(3, 0, z)});
}

// Samples (i, 0, height(i)) for i = 0 .. n - 1, as the control points of a degree-1 curve.
template <class Height>
QEL_NurbsCurve3d_ptr samplesAlongX(int n, Height height)
{
    std::vector<QEL_3dPoint> points;
    for (int i = 0; i < n; ++i)
        points.push_back(QEL_3dPoint(i, 0.0, height(i)));
    return nurbs(1, points);
}

QEL_Curve3d_ptr circle(double radius, double z)
{
    QEL_Plane plane;
    plane.defineByNormal(QEL_3dPoint(0, 0, z), QEL_3dVector::ZAxis);
    QEL_Curve3d_ptr c;
    c.Create(new QEL_Ellipse3d(plane, radius, radius, 0.0, 2.0 * kPi));
    return c;
}

QEL_MeshAdapter_ptr mesh(QEL_TestArrayMesh* m)
{
    QEL_MeshAdapter_ptr p;
    p.Create(m);
    return p;
}

struct Record {
    ListOfQEL_3dPoint base, graph;
};

std::vector<Record> records(QEL_DeviationOperator const& op)
{
    std::vector<Record> out;
    const ListOfQEL_AnalysisResultGraphOnCurve_ptr results = op.getResult();
    for (std::size_t k = 0; k < results.size(); ++k) {
        Record r;
        EXPECT_TRUE(results[k]->getGraph(r.base, r.graph));
        EXPECT_EQ(r.base.size(), r.graph.size());
        out.push_back(r);
    }
    return out;
}

void expectPoint(QEL_3dPoint const& p, QEL_3dPoint const& q, double tol = 1e-9)
{
    EXPECT_NEAR(p[0], q[0], tol);
    EXPECT_NEAR(p[1], q[1], tol);
    EXPECT_NEAR(p[2], q[2], tol);
}

// Every record's graph point is its base point moved by offset.
void expectOffset(std::vector<Record> const& rs, QEL_3dVector const& offset, double tol = 1e-7)
{
    for (Record const& r : rs)
        for (std::size_t i = 0; i < r.base.size(); ++i)
            expectPoint(r.graph[i], r.base[i] + offset, tol);
}

struct MinMax {
    double smallest, largest;
    QEL_3dPoint atSmallest, atLargest;
};

MinMax minMax(QEL_DeviationOperator const& op)
{
    MinMax m;
    EXPECT_TRUE(op.getMinMax(m.smallest, m.largest, m.atSmallest, m.atLargest));
    return m;
}

// Reaches the protected accumulation step.
struct Probe : QEL_DeviationOperator {
    using QEL_DeviationOperator::initParameters;
    using QEL_DeviationOperator::projectPolylineToPlane;
    using QEL_DeviationOperator::takePoint;
};

TEST(DeviationOperator, FreshOperatorAndRefusedSettings)
{
    QEL_DeviationOperator op;
    const MinMax m = minMax(op);
    EXPECT_EQ(m.smallest, 6.17160506171605e307);
    EXPECT_EQ(m.largest, 6.17160506171605e307);
    EXPECT_EQ(m.atSmallest, QEL_3dPoint::Unset);
    EXPECT_EQ(m.atLargest, QEL_3dPoint::Unset);
    EXPECT_EQ(op.getDeviationSum(), 0.0);
    EXPECT_FALSE(op.run());

    // Refused counts leave 30 graph points: the cubic is sampled at 30 points.
    op.setNumberOfGraphPoints(0);
    op.setNumberOfGraphs(-3);
    op.setInputObject(cubicSegment(1.0));
    op.setReference(patch(-1, 4, -1, 1, 0.0));
    ASSERT_TRUE(op.run());
    ASSERT_EQ(records(op).size(), 1u);
    EXPECT_EQ(records(op)[0].base.size(), 30u);

    // A mesh adapter is no input: false, and the earlier records are released.
    const ListOfQEL_AnalysisResultGraphOnCurve_ptr kept = op.getResult();
    op.setInputObject(mesh(QEL_TestArrayMesh::unitSquareTriangles()));
    EXPECT_FALSE(op.run());
    EXPECT_EQ(op.getResult().size(), 0u);
    EXPECT_EQ(kept.size(), 1u);

    // No references: false; the running results stay those of the last measurement.
    op.setInputObject(cubicSegment(1.0));
    op.setReferences(ListOfQEL_Geometry3d_ptr());
    EXPECT_FALSE(op.run());
    EXPECT_EQ(op.getResult().size(), 0u);
}

TEST(DeviationOperator, CubicSegmentOverAPlane)
{
    QEL_DeviationOperator op;
    op.setInputObject(cubicSegment(1.0));
    op.setReference(patch(-1, 4, -1, 1, 0.0));
    ASSERT_TRUE(op.run());
    const std::vector<Record> rs = records(op);
    ASSERT_EQ(rs.size(), 1u);
    ASSERT_EQ(rs[0].base.size(), 30u);
    for (std::size_t i = 0; i < 30; ++i)
        expectPoint(rs[0].base[i], QEL_3dPoint(3.0 * i / 29.0, 0.0, 1.0), 1e-12);
    expectOffset(rs, QEL_3dVector(0, 0, -1), 1e-9);
    const MinMax m = minMax(op);
    EXPECT_NEAR(m.smallest, 1.0, 1e-12);
    EXPECT_NEAR(m.largest, 1.0, 1e-12);
    EXPECT_NEAR(op.getDeviationSum(), 30.0, 1e-9);
}

TEST(DeviationOperator, DirectionalMeasurementAgainstASurface)
{
    // Along (1, 0, 1) from z = 1 the line meets z = 0 one step back: distance sqrt(2).
    QEL_DeviationOperator op;
    op.setInputObject(cubicSegment(1.0));
    op.setReference(patch(-3, 5, -1, 1, 0.0));
    op.setProjDirection(false, QEL_3dVector(1, 0, 1));
    ASSERT_TRUE(op.run());
    const std::vector<Record> rs = records(op);
    ASSERT_EQ(rs.size(), 1u);
    EXPECT_EQ(rs[0].base.size(), 30u);
    // The local intersection stops once it lies close to the line.
    expectOffset(rs, QEL_3dVector(-1, 0, -1), 1e-5);
    EXPECT_NEAR(op.getDeviationSum(), 30.0 * std::sqrt(2.0), 1e-4);
}

TEST(DeviationOperator, DegreeOneCurveIsSampledAtItsControlPoints)
{
    std::vector<QEL_3dPoint> points;
    for (int i = 0; i < 7; ++i)
        points.push_back(QEL_3dPoint(0.5 * i, 0.25 * (i % 2), 1.0));
    QEL_DeviationOperator op;
    op.setInputObject(nurbs(1, points));
    op.setReference(patch(-1, 4, -1, 1, 0.0));
    ASSERT_TRUE(op.run());
    const std::vector<Record> rs = records(op);
    ASSERT_EQ(rs.size(), 1u);
    ASSERT_EQ(rs[0].base.size(), 7u);
    for (std::size_t i = 0; i < 7; ++i)
        EXPECT_EQ(rs[0].base[i], points[i]);
    EXPECT_NEAR(op.getDeviationSum(), 7.0, 1e-9);
}

TEST(DeviationOperator, CircleAgainstConcentricCircle)
{
    QEL_DeviationOperator op;
    op.setInputObject(circle(2.0, 0.0));
    op.setReference(circle(3.0, 0.0));
    op.setNumberOfGraphPoints(17);
    ASSERT_TRUE(op.run());
    const std::vector<Record> rs = records(op);
    ASSERT_EQ(rs.size(), 1u);
    ASSERT_EQ(rs[0].base.size(), 17u);
    for (std::size_t i = 0; i < 17; ++i) {
        QEL_3dPoint const& b = rs[0].base[i];
        EXPECT_NEAR(b.Dist(QEL_3dPoint::Origin), 2.0, 1e-9);
        // The foot lies on the same ray, at radius 3.
        expectPoint(rs[0].graph[i], QEL_3dPoint(1.5 * b[0], 1.5 * b[1], 0.0), 1e-7);
    }
    const MinMax m = minMax(op);
    EXPECT_NEAR(m.smallest, 1.0, 1e-7);
    EXPECT_NEAR(m.largest, 1.0, 1e-7);
    EXPECT_NEAR(op.getDeviationSum(), 17.0, 1e-6);
}

TEST(DeviationOperator, SpherePatchAgainstConcentricSphere)
{
    ListOfQEL_Surface3d_ptr inner, outer;
    ASSERT_TRUE(QEL_CreationUtils::createSphere(QEL_3dPoint(1, 2, 3), 2.0, inner));
    ASSERT_TRUE(QEL_CreationUtils::createSphere(QEL_3dPoint(1, 2, 3), 3.0, outer));
    QEL_DeviationOperator op;
    op.setInputObject(inner[0]);
    op.setReference(outer[0]);
    op.setNumberOfGraphs(4);
    op.setNumberOfGraphPoints(6);
    ASSERT_TRUE(op.run());
    const std::vector<Record> rs = records(op);
    ASSERT_EQ(rs.size(), 4u);
    for (Record const& r : rs) {
        ASSERT_EQ(r.base.size(), 6u);
        for (std::size_t i = 0; i < r.base.size(); ++i) {
            EXPECT_NEAR(r.base[i].Dist(QEL_3dPoint(1, 2, 3)), 2.0, 1e-9);
            EXPECT_NEAR(r.graph[i].Dist(QEL_3dPoint(1, 2, 3)), 3.0, 1e-6);
        }
    }
    const MinMax m = minMax(op);
    EXPECT_NEAR(m.smallest, 1.0, 1e-6);
    EXPECT_NEAR(m.largest, 1.0, 1e-6);
    EXPECT_NEAR(op.getDeviationSum(), 24.0, 1e-5);
}

TEST(DeviationOperator, OnlySamplesOverThePatchFormARun)
{
    // Beside the patch the feet lie on its border without being perpendicular feet.
    QEL_DeviationOperator op;
    op.setInputObject(samplesAlongX(30, [](int) { return 1.0; }));
    op.setReference(patch(10, 19, -1, 1, 0.0));
    ASSERT_TRUE(op.run());
    const std::vector<Record> rs = records(op);
    ASSERT_EQ(rs.size(), 1u);
    ASSERT_EQ(rs[0].base.size(), 10u);
    for (std::size_t i = 0; i < 10; ++i)
        EXPECT_EQ(rs[0].base[i], QEL_3dPoint(10.0 + i, 0, 1));
    expectOffset(rs, QEL_3dVector(0, 0, -1));
}

TEST(DeviationOperator, GapsSplitRunsBySurfaceFaceAndMesh)
{
    // Samples 4 to 6 lie beside the reference (no foot) or above a hole (an inactive foot).
    std::vector<QEL_3dPoint> aside;
    for (int i = 0; i < 11; ++i)
        aside.push_back(QEL_3dPoint(i, i >= 4 && i <= 6 ? 5.0 : 0.5, 1.0));
    std::vector<QEL_3dPoint> straight;
    for (int i = 0; i < 11; ++i)
        straight.push_back(QEL_3dPoint(i, 0.5, 1.0));

    // x in [-1, 11] on u in [0, 1]: the hole spans x in (3.5, 6.5).
    QEL_Face_ptr holed = qel_test::face(patch(-1, 11, -1, 2, 0.0));
    ASSERT_TRUE(holed->addLoop(qel_test::hole(4.5 / 12.0, 0.1, 7.5 / 12.0, 0.9)));
    QEL_Face_ptr whole = qel_test::face(patch(-1, 11, -1, 2, 0.0));

    struct Case {
        const char* name;
        std::vector<QEL_3dPoint> const* samples;
        QEL_Geometry3d_ptr reference;
        std::vector<std::size_t> runs;
    };
    const Case cases[] = {
        {"surface, no foot", &aside, patch(-1, 11, -1, 2, 0.0), {4, 4}},
        {"face, no foot", &aside, whole, {8}},
        {"face, hole", &straight, holed, {4, 4}},
        {"mesh, no foot", &aside, mesh(QEL_TestArrayMesh::grid(12, 3, 1.0, true)), {4, 4}},
    };
    for (Case const& c : cases) {
        // The face and mesh cases need a surface input: measure the polyline directly.
        struct Open : QEL_DeviationOperator {
            void measure(ListOfQEL_3dPoint const& s, QEL_Geometry3d_ptr const& r)
            {
                initParameters();
                const QEL_Face_ptr face(r);
                const QEL_MeshAdapter_ptr m(r);
                const QEL_Surface3d_ptr surface(r);
                if (face.IsValid())
                    computeDeviationOfPolylineFromFace(s, face);
                else if (m.IsValid())
                    computeDeviationOfPolylineFromMesh(s, m);
                else
                    computeDeviationOfPolylineFromSurface(s, surface);
            }
        } op;
        ListOfQEL_3dPoint samples;
        for (QEL_3dPoint const& p : *c.samples)
            samples.Append(p);
        op.measure(samples, c.reference);
        const std::vector<Record> rs = records(op);
        ASSERT_EQ(rs.size(), c.runs.size()) << c.name;
        std::size_t total = 0;
        for (std::size_t k = 0; k < rs.size(); ++k) {
            EXPECT_EQ(rs[k].base.size(), c.runs[k]) << c.name;
            total += rs[k].base.size();
        }
        expectOffset(rs, QEL_3dVector(0, 0, -1));
        EXPECT_NEAR(op.getDeviationSum(), static_cast<double>(total), 1e-9) << c.name;
    }
}

TEST(DeviationOperator, MeshDistancesAreTheHeights)
{
    const double heights[] = {0.25, 1.0, 0.5, 2.0};
    const QEL_3dPoint xy[] = {QEL_3dPoint(0.2, 0.1, 0), QEL_3dPoint(0.4, 0.5, 0), QEL_3dPoint(0.7, 0.6, 0),
                              QEL_3dPoint(0.9, 0.2, 0)};
    std::vector<QEL_3dPoint> points;
    for (int i = 0; i < 4; ++i)
        points.push_back(QEL_3dPoint(xy[i][0], xy[i][1], heights[i]));
    QEL_DeviationOperator op;
    op.setInputObject(nurbs(1, points));
    op.setReference(mesh(QEL_TestArrayMesh::unitSquareTriangles()));
    ASSERT_TRUE(op.run());
    const std::vector<Record> rs = records(op);
    ASSERT_EQ(rs.size(), 1u);
    ASSERT_EQ(rs[0].base.size(), 4u);
    for (int i = 0; i < 4; ++i)
        expectPoint(rs[0].graph[i], xy[i]);
    const MinMax m = minMax(op);
    EXPECT_NEAR(m.smallest, 0.25, 1e-9);
    EXPECT_NEAR(m.largest, 2.0, 1e-9);
    EXPECT_EQ(m.atSmallest, points[0]);
    EXPECT_EQ(m.atLargest, points[3]);
    EXPECT_NEAR(op.getDeviationSum(), 3.75, 1e-9);

    // Along (0, 0, -1) the hits are the same feet.
    op.setProjDirection(false, QEL_3dVector(0, 0, -1));
    ASSERT_TRUE(op.run());
    ASSERT_EQ(records(op).size(), 1u);
    for (int i = 0; i < 4; ++i)
        expectPoint(records(op)[0].graph[i], xy[i]);
    EXPECT_NEAR(op.getDeviationSum(), 3.75, 1e-9);
}

// Along a direction against the library's own mesh through its own adapter (no face fetch, no
// neighbourhood query): every sample meets the mesh, so the samples make one run, also where
// the walk from the last foot cannot cross into the next triangle.
TEST(DeviationOperator, DirectionalRunsOverAHostMeshStayWhole)
{
    std::vector<QEL_3dPoint> square;
    for (int i = 0; i < 9; ++i)
        square.push_back(QEL_3dPoint(0.1 + 0.1 * i, 0.3, 0.5));
    // Over a 4 x 4 grid of cells of size 0.25, each as two triangles, clear of every edge.
    std::vector<QEL_3dPoint> vertices;
    for (int j = 0; j <= 4; ++j)
        for (int i = 0; i <= 4; ++i)
            vertices.push_back(QEL_3dPoint(0.25 * i, 0.25 * j, 0));
    std::vector<std::size_t> triangles;
    for (std::size_t j = 0; j < 4; ++j)
        for (std::size_t i = 0; i < 4; ++i) {
            const std::size_t a = 5 * j + i;
            for (std::size_t k : {a, a + 1, a + 6, a, a + 6, a + 5})
                triangles.push_back(k);
        }
    std::vector<QEL_3dPoint> diagonal;
    for (int i = 0; i < 9; ++i)
        diagonal.push_back(QEL_3dPoint(0.04 + 0.113 * i, 0.07 + 0.1 * i, 0.5 + 0.25 * i));
    const struct {
        QEL_MeshAdapter_ptr mesh;
        std::vector<QEL_3dPoint> const* samples;
    } cases[] = {{qel_test::hostUnitSquare(), &square}, {qel_test::hostTriangleMesh(vertices, triangles), &diagonal}};
    for (auto const& c : cases) {
        QEL_DeviationOperator op;
        op.setInputObject(nurbs(1, *c.samples));
        op.setReference(c.mesh);
        op.setProjDirection(false, QEL_3dVector(0, 0, -1));
        ASSERT_TRUE(op.run());
        const std::vector<Record> rs = records(op);
        ASSERT_EQ(rs.size(), 1u);
        ASSERT_EQ(rs[0].base.size(), 9u);
        double sum = 0.0;
        for (std::size_t i = 0; i < 9; ++i) {
            const QEL_3dPoint p = (*c.samples)[i];
            expectPoint(rs[0].graph[i], QEL_3dPoint(p[0], p[1], 0), 1e-12);
            sum += p[2];
        }
        EXPECT_NEAR(op.getDeviationSum(), sum, 1e-12);
    }
}

TEST(DeviationOperator, DirectionalMeasurementAgainstACurveFlattensBoth)
{
    // The input 5 above and 2 aside of the reference.
    QEL_DeviationOperator op;
    op.setInputObject(cubicSegment(5.0));
    op.setNumberOfGraphPoints(7);
    QEL_NurbsCurve3d_ptr reference =
        nurbs(3, {QEL_3dPoint(-1, 2, 0), QEL_3dPoint(0.5, 2, 0), QEL_3dPoint(2.5, 2, 0), QEL_3dPoint(4, 2, 0)});
    op.setReference(reference);

    op.setProjDirection(false, QEL_3dVector(0, 0, 3));
    ASSERT_TRUE(op.run());
    std::vector<Record> rs = records(op);
    ASSERT_EQ(rs.size(), 1u);
    ASSERT_EQ(rs[0].base.size(), 7u);
    for (std::size_t i = 0; i < 7; ++i)
        EXPECT_NEAR(rs[0].base[i][2], 0.0, 1e-12);
    expectOffset(rs, QEL_3dVector(0, 2, 0), 1e-9);
    EXPECT_NEAR(op.getDeviationSum(), 14.0, 1e-8);

    // With the closest-point flag the direction plays no part; a nearly zero direction or an
    // unset one falls back to closest points as well.
    const QEL_3dVector fallbacks[] = {QEL_3dVector(0, 0, 1), QEL_3dVector(0, 0, 1e-5), QEL_3dVector::Unset};
    for (int k = 0; k < 3; ++k) {
        op.setProjDirection(k != 0 ? false : true, fallbacks[k]);
        ASSERT_TRUE(op.run());
        rs = records(op);
        ASSERT_EQ(rs.size(), 1u);
        expectOffset(rs, QEL_3dVector(0, 2, -5), 1e-9);
        EXPECT_NEAR(op.getDeviationSum(), 7.0 * std::sqrt(29.0), 1e-8) << k;
    }
}

TEST(DeviationOperator, IsolinesByDirection)
{
    // x = 10 u, y = 10 v on the plane z = 0; the reference 1 below.
    struct Case {
        QEL_ParamDirection dir;
        int coordinate; // the one held on each isoline
    };
    const Case cases[] = {{QEL_PARAM_U, 0}, {QEL_PARAM_V, 1}, {static_cast<QEL_ParamDirection>(7), 1}};
    for (Case const& c : cases) {
        QEL_DeviationOperator op;
        op.setInputObject(patch(0, 10, 0, 10, 0.0));
        op.setReference(patch(-1, 11, -1, 11, -1.0));
        op.setNumberOfGraphs(3);
        op.setNumberOfGraphPoints(5);
        op.setUVDirection(c.dir);
        ASSERT_TRUE(op.run());
        const std::vector<Record> rs = records(op);
        ASSERT_EQ(rs.size(), 3u);
        for (std::size_t k = 0; k < 3; ++k) {
            ASSERT_EQ(rs[k].base.size(), 5u);
            for (std::size_t i = 0; i < 5; ++i) {
                EXPECT_NEAR(rs[k].base[i][c.coordinate], 5.0 * k, 1e-12);
                EXPECT_NEAR(rs[k].base[i][1 - c.coordinate], 2.5 * i, 1e-12);
            }
        }
        expectOffset(rs, QEL_3dVector(0, 0, -1));
    }

    // One graph: the isoline at the start of the domain; one graph point: no samples.
    QEL_DeviationOperator op;
    op.setInputObject(patch(0, 10, 0, 10, 0.0));
    op.setReference(patch(-1, 11, -1, 11, -1.0));
    op.setNumberOfGraphs(1);
    ASSERT_TRUE(op.run());
    ASSERT_EQ(records(op).size(), 1u);
    EXPECT_NEAR(records(op)[0].base[0][0], 0.0, 1e-12);
    op.setNumberOfGraphPoints(1);
    EXPECT_FALSE(op.run());
    op.setInputObject(cubicSegment(1.0));
    EXPECT_FALSE(op.run());
    op.setInputObject(qel_test::face(patch(0, 10, 0, 10, 0.0)));
    EXPECT_FALSE(op.run());
}

TEST(DeviationOperator, ReferencesInOrderAndKindsPerInput)
{
    QEL_DeviationOperator op;
    op.setInputObject(patch(0, 1, 0, 1, 0.0));
    op.setNumberOfGraphs(2);
    op.setNumberOfGraphPoints(3);
    op.setReference(patch(-1, 2, -1, 2, 1.0));
    op.setReference(QEL_Geometry3d_ptr());
    op.setReference(cubicSegment(0.0)); // a surface input is not measured against curves
    op.setReference(qel_test::face(patch(-1, 2, -1, 2, -2.0)));
    ASSERT_TRUE(op.run());
    std::vector<Record> rs = records(op);
    ASSERT_EQ(rs.size(), 4u);
    const double expected[] = {1.0, -2.0, 1.0, -2.0};
    for (std::size_t k = 0; k < 4; ++k)
        expectOffset({rs[k]}, QEL_3dVector(0, 0, expected[k]));
    EXPECT_NEAR(op.getDeviationSum(), 18.0, 1e-9);

    // The face input the same; a curve input is not measured against faces.
    op.setInputObject(qel_test::face(patch(0, 1, 0, 1, 0.0)));
    ASSERT_TRUE(op.run());
    EXPECT_EQ(records(op).size(), 4u);
    op.setInputObject(cubicSegment(0.5));
    op.setReferences([] {
        ListOfQEL_Geometry3d_ptr list;
        list.Append(qel_test::face(patch(-1, 4, -1, 1, 0.0)));
        return list;
    }());
    EXPECT_FALSE(op.run());
    const MinMax m = minMax(op);
    EXPECT_EQ(m.smallest, DBL_MAX);
    EXPECT_EQ(m.largest, -DBL_MAX);
}

TEST(DeviationOperator, CandidatesAddedOneByOneAndRepeatedRuns)
{
    // As the curve sketch operator searches: the references grow by one candidate per run and
    // the smallest deviation is the least over all of them so far.
    QEL_DeviationOperator op;
    op.setProjectable(true);
    op.setProjDirection(true, QEL_3dVector(0, 0, 1));
    op.setInputObject(cubicSegment(0.0));
    const double offsets[] = {2.0, 0.5, 1.0};
    const double expected[] = {2.0, 0.5, 0.5};
    for (int k = 0; k < 3; ++k) {
        op.setReference(nurbs(1, {QEL_3dPoint(-1, offsets[k], 0), QEL_3dPoint(4, offsets[k], 0)}));
        ASSERT_TRUE(op.run());
        EXPECT_EQ(records(op).size(), static_cast<std::size_t>(k + 1));
        EXPECT_NEAR(minMax(op).smallest, expected[k], 1e-9);
        EXPECT_NEAR(minMax(op).largest, 2.0, 1e-9);
    }
    // Each run restarts the sum: running again does not add up.
    const double sum = op.getDeviationSum();
    EXPECT_NEAR(sum, 30.0 * 3.5, 1e-8);
    ASSERT_TRUE(op.run());
    EXPECT_EQ(op.getDeviationSum(), sum);
}

TEST(DeviationOperator, FaceInputSamplesOnlyInsideTheFace)
{
    // The hole spans u and v in [0.3, 0.7]: the isoline at u = 0.5 is cut in two.
    QEL_Face_ptr face = qel_test::face(patch(0, 10, 0, 10, 0.0));
    ASSERT_TRUE(face->addLoop(qel_test::hole(0.3, 0.3, 0.7, 0.7)));
    QEL_DeviationOperator op;
    op.setInputObject(face);
    op.setReference(patch(-1, 11, -1, 11, 1.0));
    op.setNumberOfGraphs(3);
    op.setNumberOfGraphPoints(11);
    ASSERT_TRUE(op.run());
    const std::vector<Record> rs = records(op);
    ASSERT_EQ(rs.size(), 4u);
    for (Record const& r : rs)
        for (std::size_t i = 0; i < r.base.size(); ++i) {
            const double x = r.base[i][0], y = r.base[i][1];
            // The isoline is cut at the loops within 0.01 in parameter, 0.1 here.
            EXPECT_FALSE(x > 3.1 && x < 6.9 && y > 3.1 && y < 6.9) << x << " " << y;
        }
    expectOffset(rs, QEL_3dVector(0, 0, 1));
}

TEST(DeviationOperator, Filters)
{
    // Heights of the samples over the plane.
    const std::vector<double> heights = {0.0, 0.5, 0.50001, 0.3, 0.0, 0.7, 0.5};
    struct Case {
        bool minOn;
        double minimum;
        bool maxOn;
        double maximum;
        std::vector<int> kept;
    };
    const Case cases[] = {
        {true, 0.0, false, 0.0, {1, 2, 3, 5, 6}},    // exact zeros rejected
        {true, 0.5, false, 0.0, {1, 2, 5, 6}},       // the bound itself accepted
        {false, 0.5, true, 0.5, {0, 1, 3, 4, 6}},    // 0.5 accepted, 0.50001 rejected
        {false, 0.0, true, 1e-6, {0, 1, 2, 3, 4, 5, 6}}, // a tiny maximum is refused: all pass
        {true, 0.4, true, 0.6, {1, 2, 6}},
    };
    for (Case const& c : cases) {
        QEL_DeviationOperator op;
        op.setInputObject(samplesAlongX(7, [&](int i) { return heights[i]; }));
        op.setReference(patch(-1, 8, -1, 1, 0.0));
        op.setMinDeviation(c.minOn, c.minimum);
        op.setMaxDeviation(c.maxOn, c.maximum);
        ASSERT_TRUE(op.run());
        const std::vector<Record> rs = records(op);
        // A filtered sample does not split the run.
        ASSERT_EQ(rs.size(), 1u);
        ASSERT_EQ(rs[0].base.size(), c.kept.size());
        double sum = 0.0;
        for (std::size_t k = 0; k < c.kept.size(); ++k) {
            EXPECT_EQ(rs[0].base[k][0], c.kept[k]);
            sum += heights[c.kept[k]];
        }
        EXPECT_NEAR(op.getDeviationSum(), sum, 1e-12);
    }

    // Everything filtered out: no record, and the extremes of an empty measurement.
    QEL_DeviationOperator op;
    op.setInputObject(samplesAlongX(3, [](int) { return 2.0; }));
    op.setReference(patch(-1, 8, -1, 1, 0.0));
    op.setMaxDeviation(true, 0.5);
    EXPECT_FALSE(op.run());
    const MinMax m = minMax(op);
    EXPECT_EQ(m.smallest, DBL_MAX);
    EXPECT_EQ(m.largest, -DBL_MAX);
}

TEST(DeviationOperator, TakePointAccumulatesOnlyNumbers)
{
    Probe op;
    op.initParameters();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(op.takePoint(QEL_3dPoint(0, 0, 2), QEL_3dPoint(0, 0, 0)));
    EXPECT_FALSE(op.takePoint(QEL_3dPoint(nan, 0, 0), QEL_3dPoint(0, 0, 0)));
    EXPECT_FALSE(op.takePoint(QEL_3dPoint(0, 0, 0), QEL_3dPoint(0, nan, 0)));
    EXPECT_FALSE(op.takePoint(QEL_3dPoint(0, 0, 0), QEL_3dPoint::Unset));
    // Of equal distances the first keeps the place.
    EXPECT_TRUE(op.takePoint(QEL_3dPoint(1, 0, 2), QEL_3dPoint(1, 0, 0)));
    EXPECT_TRUE(op.takePoint(QEL_3dPoint(2, 0, 0.5), QEL_3dPoint(2, 0, 0)));
    const MinMax m = minMax(op);
    EXPECT_EQ(op.getDeviationSum(), 4.5);
    EXPECT_EQ(m.largest, 2.0);
    EXPECT_EQ(m.atLargest, QEL_3dPoint(0, 0, 2));
    EXPECT_EQ(m.smallest, 0.5);
    EXPECT_EQ(m.atSmallest, QEL_3dPoint(2, 0, 0.5));
    // The minimum filter at its refused bound still rejects exact zeros only.
    op.setMinDeviation(true, 0.0);
    EXPECT_FALSE(op.takePoint(QEL_3dPoint(3, 0, 0), QEL_3dPoint(3, 0, 0)));
    EXPECT_TRUE(op.takePoint(QEL_3dPoint(3, 0, 0), QEL_3dPoint(3, 0, 1e-100)));

    // A NaN sample in a measured polyline is left out; the rest still count.
    QEL_DeviationOperator run;
    run.setInputObject(samplesAlongX(5, [&](int i) { return i == 2 ? nan : 1.0; }));
    run.setReference(patch(-1, 8, -1, 1, 0.0));
    run.run();
    EXPECT_TRUE(std::isfinite(run.getDeviationSum()));
    std::size_t accepted = 0;
    for (Record const& r : records(run))
        accepted += r.base.size();
    EXPECT_NEAR(run.getDeviationSum(), static_cast<double>(accepted), 1e-9);
}

TEST(DeviationOperator, ProjectPolylineToPlane)
{
    Probe op;
    QEL_Plane plane;
    ASSERT_TRUE(plane.defineByNormal(QEL_3dPoint(0, 0, 2), QEL_3dVector(0, 0, 1)));
    ListOfQEL_3dPoint points;
    points.Append(QEL_3dPoint(1, 2, 3));
    points.Append(QEL_3dPoint(-1, 0, -4));
    const ListOfQEL_3dPoint flat = op.projectPolylineToPlane(points, plane);
    ASSERT_EQ(flat.size(), 2u);
    expectPoint(flat[0], QEL_3dPoint(1, 2, 2), 1e-12);
    expectPoint(flat[1], QEL_3dPoint(-1, 0, 2), 1e-12);
    EXPECT_EQ(op.projectPolylineToPlane(ListOfQEL_3dPoint(), plane).size(), 0u);
}

TEST(DeviationOperator, BadReferencesAndInputsGiveNoRecords)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    QEL_NurbsSurface3d_ptr empty;
    empty.Create(new QEL_NurbsSurface3d());
    QEL_NurbsCurve3d_ptr emptyCurve;
    emptyCurve.Create(new QEL_NurbsCurve3d());
    const QEL_Geometry3d_ptr inputs[] = {cubicSegment(1.0), patch(0, 1, 0, 1, 0.0), empty, emptyCurve,
                                         cubicSegment(nan)};
    for (QEL_Geometry3d_ptr const& input : inputs) {
        QEL_DeviationOperator op;
        op.setInputObject(input);
        op.setReference(QEL_Geometry3d_ptr());
        op.setReference(empty);
        op.setReference(emptyCurve);
        op.setReference(mesh(new QEL_TestArrayMesh()));
        EXPECT_FALSE(op.run());
        EXPECT_EQ(op.getResult().size(), 0u);
        EXPECT_EQ(op.getDeviationSum(), 0.0);
    }
}

} // namespace
