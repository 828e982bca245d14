/*
 * Projects small planar NURBS patches along -z onto planes, a face and a mesh, and checks the
 * surfaces, deviations and progress codes that come back. Moving a flat patch along z changes
 * nothing but its height, so the expected x, y and z are known without a second implementation.
 * The tests configure an operator through its setters, call run(), and read the outcome from the
 * same object afterwards. Failures are told apart by the code left in the progress list, or by
 * that list staying empty.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "ApproxTestSurfaces.h"
#include "ProjectionTestBases.h"
#include "qel/geometry/Vertex.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/operators/SurfaceProjectionOperator.h"
#include "qel/surfaces/SurfaceOverSurface3d.h"
#include "qel/topology/Face.h"
#include "support/ArrayMeshAdapter.h"

using approx_test::controlNet;
using approx_test::surface;

using projection_test::baseOf;
using projection_test::plane;

namespace {

// Degree 3 with 3 + spans control points, so cubic(2) gives 5 and cubic(1) gives 4.
QEL_KnotVector cubic(size_t spans) { return QEL_KnotVector(3, 3 + spans, QEL_Interval::Unit, true); }

// A bicubic in the plane z = height whose control points are spread unevenly in x and y.
QEL_NurbsSurface3d_ptr planarBicubic(double height, QEL_KnotVector const& ku, QEL_KnotVector const& kv)
{
    std::vector<QEL_3dPoint> pts;
    const size_t nu = ku.getControlPointCount(), nv = kv.getControlPointCount();
    for (size_t i = 0; i < nu; ++i)
        for (size_t j = 0; j < nv; ++j) {
            // The term added to x vanishes at x = 0 and x = 1, and the one added to y at y = 0 and
            // y = 1, so the net still spans the unit square. In between it shifts: x = 0.5, y = 1
            // becomes x = 0.525.
            const double x = double(i) / double(nu - 1), y = double(j) / double(nv - 1);
            // The v index runs fastest; the points must be listed in this order to match the (ku,
            // kv) layout.
            pts.push_back(QEL_3dPoint(x + 0.1 * x * (1 - x) * y, y + 0.15 * y * (1 - y) * x, height));
        }
    return surface(ku, kv, pts);
}



QEL_Geometry3d_ptr faceOn(QEL_Surface3d_ptr const& s)
{
    QEL_Face_ptr f;
    f.Create(new QEL_Face(s));
    return f;
}

QEL_Geometry3d_ptr gridMesh()
{
    QEL_TestArrayMesh_ptr m;
    m.Create(QEL_TestArrayMesh::grid(4, 4, 0.5, true));
    return m;
}

} // namespace

// One operator goes through three failures in a row. A list size of 1 after each run also shows
// that the code of the previous run is dropped rather than added to.
TEST(SurfaceProjectionOperator, ReportsMissingInputEmptyAndUnusableBases)
{
    QEL_SurfaceProjectionOperator op;
    EXPECT_FALSE(op.run());
    ASSERT_EQ(op.getProgressInfo().size(), 1u);
    EXPECT_EQ(op.getProgressInfo()[0], 2);

    op.setInputSurface(planarBicubic(0.0, cubic(2), cubic(1)));
    EXPECT_FALSE(op.run());
    ASSERT_EQ(op.getProgressInfo().size(), 1u);
    EXPECT_EQ(op.getProgressInfo()[0], 3);

    // Only a curve, a point and an empty slot: nothing to project onto.
    QEL_Geometry3d_ptr curve = approx_test::arc(1.0, 1.0);
    QEL_Vertex3d_ptr vertex;
    vertex.Create(new QEL_Vertex3d(QEL_3dPoint(0, 0, 0)));
    op.setProjectionBase(baseOf({curve, vertex, QEL_Geometry3d_ptr()}));
    EXPECT_FALSE(op.run());
    ASSERT_EQ(op.getProgressInfo().size(), 1u);
    EXPECT_EQ(op.getProgressInfo()[0], 4);
    EXPECT_EQ(op.getResult().size(), 0u);
}

TEST(SurfaceProjectionOperator, DirectRefitKeepsKnotVectorsOnPlanesAndFaces)
{
    const QEL_KnotVector ku = cubic(2), kv = cubic(1);
    const QEL_NurbsSurface3d_ptr input = planarBicubic(0.0, ku, kv);
    const QEL_Surface3d_ptr target = plane(-1.0);
    for (QEL_Geometry3d_ptr const& base : {QEL_Geometry3d_ptr(target), faceOn(target)}) {
        // Deviation is evaluated for the bare surface but not for the face, so both settings pass
        // through the same checks.
        const bool evaluate = base->IsAKindOf(QEL_Surface3d::ClassName());
        QEL_SurfaceProjectionOperator op;
        op.setInputSurface(input);
        op.setProjectionBase(baseOf({base}));
        op.setProjectionDirection(QEL_3dVector(0, 0, -1));
        op.setExtensionPermission(true);
        op.setDeviationEvaluation(evaluate);
        ASSERT_TRUE(op.run());
        EXPECT_EQ(op.getProgressInfo().size(), 0u);
        ListOfQEL_Surface3d_ptr results = op.getResult();
        ASSERT_EQ(results.size(), 1u);
        ASSERT_TRUE(results[0]->IsAKindOf(QEL_NurbsSurface3d::ClassName()));
        const QEL_NurbsSurface3d_ptr r(results[0]);
        // ku has two spans and kv has one, so a result with exchanged directions or newly chosen
        // knots would not compare equal.
        EXPECT_TRUE(r->getKnotVector(QEL_PARAM_U) == ku);
        EXPECT_TRUE(r->getKnotVector(QEL_PARAM_V) == kv);
        // Equal knot vectors mean equal basis functions, so the control points can be compared one
        // by one instead of sampling the surfaces.
        const MatrixOfQEL_3dPoint net = controlNet(r), in = controlNet(input);
        for (size_t i = 0; i < net.rowCount(); ++i)
            for (size_t j = 0; j < net.columnCount(); ++j) {
                EXPECT_NEAR(net(i, j)[2], -1.0, 1e-9);
                // A parallel projection along z leaves x and y as they were (to the
                // projection's accuracy).
                EXPECT_NEAR(net(i, j)[0], in(i, j)[0], 1e-5);
                EXPECT_NEAR(net(i, j)[1], in(i, j)[1], 1e-5);
            }
        // In the face pass nothing was evaluated, so there the bound merely requires that the
        // value reported is not a large one.
        EXPECT_LT(op.getMaxDeviation(nullptr, nullptr), 1e-7);
    }
}

TEST(SurfaceProjectionOperator, LimitedDistanceSearchesKnotVectorsOverMeshes)
{
    // The mesh is the plane z = 0 over [0, 2]^2; the input floats at z = 0.5 inside it.
    const QEL_NurbsSurface3d_ptr input = planarBicubic(0.5, cubic(1), cubic(1));
    QEL_SurfaceProjectionOperator op;
    op.setInputSurface(input);
    op.setProjectionBase(baseOf({gridMesh()}));
    op.setProjectionDirection(QEL_3dVector(0, 0, -1));
    op.setDeviationTolerance(1e-4);
    op.setDeviationEvaluation(true);
    // Degree 3 and one segment are enough: the input is a single bicubic span, and a parallel
    // projection onto a plane keeps it one.
    op.setMaxDegree(QEL_PARAM_BOTH, 3);
    op.setMaxNSegments(QEL_PARAM_BOTH, 1);
    ASSERT_TRUE(op.run());
    ListOfQEL_Surface3d_ptr results = op.getResult();
    ASSERT_EQ(results.size(), 1u);
    for (double u : {0.0, 0.3, 0.7, 1.0})
        for (double v : {0.0, 0.5, 1.0}) {
            // Both surfaces are evaluated at the same (u, v), so the parameterization has to
            // survive the projection as well as the shape.
            const QEL_3dPoint p = results[0]->getPointAt(u, v), q = input->getPointAt(u, v);
            EXPECT_NEAR(p[2], 0.0, 1e-4);
            EXPECT_NEAR(p[0], q[0], 1e-3);
            EXPECT_NEAR(p[1], q[1], 1e-3);
        }
    QEL_3dPoint a, b;
    const double deviation = op.getMaxDeviation(&a, &b);
    EXPECT_LT(deviation, 1e-3);
    // The two points returned must be the pair at which the reported maximum occurs.
    EXPECT_NEAR(a.Dist(b), deviation, 1e-12);
}

TEST(SurfaceProjectionOperator, MaxDistanceIsAtLeastOneThousandth)
{
    const QEL_NurbsSurface3d_ptr input = planarBicubic(0.0, cubic(1), cubic(1));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double distance, gapToBase;
        bool projects;
    };
    // Zero, NaN and negative distances all act as 0.001: a gap of 0.0005 is bridged and one of
    // 0.002 is not. The last case shows that a larger setting is honoured, since 0.01 covers
    // 0.002.
    const Case cases[] = {{0.0, 0.0005, true}, {nan, 0.0005, true}, {-1.0, 0.0005, true},
                          {0.0, 0.002, false}, {0.01, 0.002, true}};
    for (Case const& c : cases) {
        QEL_SurfaceProjectionOperator op;
        op.setInputSurface(input);
        op.setProjectionBase(baseOf({plane(-c.gapToBase)}));
        op.setProjectionDirection(QEL_3dVector(0, 0, -1));
        op.setMaxDistance(c.distance);
        EXPECT_EQ(op.run(), c.projects) << c.distance << " " << c.gapToBase;
        if (!c.projects) {
            ASSERT_EQ(op.getProgressInfo().size(), 1u);
            // A base that is out of reach gives the same code as a base with nothing usable in it.
            EXPECT_EQ(op.getProgressInfo()[0], 4);
        }
    }
}

TEST(SurfaceProjectionOperator, NonNurbsInputGivesNoResultAndNoCode)
{
    QEL_SurfaceProjectionOperator op;
    // A projected surface is a valid surface that is not NURBS.
    QEL_Surface3d_ptr input;
    input.Create(new QEL_SurfaceOverSurface3d(planarBicubic(0.0, cubic(1), cubic(1)), plane(-0.5), false,
                                              QEL_3dVector(0, 0, -1), 10.0, false));
    // Rules out an invalid input as the reason for the failure below; the base and direction are
    // usable too.
    ASSERT_TRUE(input->isValid());
    op.setInputSurface(input);
    op.setProjectionBase(baseOf({plane(-3.0, -1.0, 2.0)}));
    op.setProjectionDirection(QEL_3dVector(0, 0, -1));
    op.setExtensionPermission(true);
    EXPECT_FALSE(op.run());
    // The return value has to be checked here, because an empty progress list also follows a
    // successful run.
    EXPECT_EQ(op.getProgressInfo().size(), 0u);
    EXPECT_EQ(op.getResult().size(), 0u);
}
