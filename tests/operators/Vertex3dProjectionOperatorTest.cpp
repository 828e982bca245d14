/*
 * Drives the vertex projection operator over planes, a face with a hole and triangle meshes, and
 * checks the return value of run, the progress code, the projected point and the parameters. A
 * test sets input, bases and options through setters, calls run and then reads the result getters.
 * Settings persist between runs on one operator, so tests that reuse it change just the input
 * under study, and the order of their setter calls matters. Failures are told apart by the single
 * number in the progress list.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ApproxTestCurves.h"
#include "ProjectionTestBases.h"
#include "qel/math/Unset.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/operators/Vertex3dProjectionOperator.h"
#include "support/ArrayMeshAdapter.h"
#include "topology/FaceFixtures.h"

using projection_test::baseOf;
using projection_test::plane;

namespace {



// The unit square face with the square hole [0.4, 0.6]^2.
QEL_Geometry3d_ptr holedFace()
{
    QEL_Face_ptr f = qel_test::face(plane(0.0, 0.0, 1.0));
    // A refused hole is reported here, but the face is still returned, so the cases over the hole
    // would then fail as well.
    EXPECT_TRUE(f->addLoop(qel_test::hole(0.4, 0.4, 0.6, 0.6)));
    return f;
}

// Gives -1 when the list is empty or holds more than one entry, so comparing with 2, 3 or 4 also
// checks that the run left exactly one entry and kept none from an earlier run.
int code(QEL_Vertex3dProjectionOperator const& op)
{
    return op.getProgressInfo().size() == 1 ? op.getProgressInfo()[0] : -1;
}

// The default tolerance suits planes and meshes; the border and face cases pass 1e-7 instead.
void expectPoint(QEL_3dPoint const& p, double x, double y, double z, double tol = 1e-9)
{
    EXPECT_NEAR(p[0], x, tol);
    EXPECT_NEAR(p[1], y, tol);
    EXPECT_NEAR(p[2], z, tol);
}

} // namespace

TEST(Vertex3dProjectionOperator, ReportsUnsetInputEmptyAndUnusableBases)
{
    QEL_Vertex3dProjectionOperator op;
    // Input and bases are both absent here, and code 2 shows that the input is reported first.
    EXPECT_FALSE(op.run());
    EXPECT_EQ(code(op), 2);
    op.setInputVertex(QEL_Vertex3d_ptr());
    op.setProjectionBase(baseOf({plane(0.0, 0.0, 1.0)}));
    EXPECT_FALSE(op.run());
    EXPECT_EQ(code(op), 2);
    op.setInputPosition(QEL_3dPoint(0.3, 0.4, 2.0));
    op.setProjectionBase(ListOfQEL_Geometry3d_ptr());
    EXPECT_FALSE(op.run());
    EXPECT_EQ(code(op), 3);
    // The list is not empty, so code 3 no longer applies; a curve and a null pointer leave no base
    // to project onto, which gives code 4.
    op.setProjectionBase(baseOf({approx_test::arc(1.0, 1.0), QEL_Geometry3d_ptr()}));
    EXPECT_FALSE(op.run());
    EXPECT_EQ(code(op), 4);
    EXPECT_TRUE(isUnset(op.getResultPosition()[0]));
}

TEST(Vertex3dProjectionOperator, ProjectsOntoPlanesClosestOrAlongDirections)
{
    struct Case {
        // The slanted row needs two steps from z = 2 to z = 0, so x becomes 0.3 + 2 * 0.1 = 0.5.
        // Taken as a line, the tiny direction would meet the plane at x = 0.3 - 6 = -5.7, so
        // landing at 0.3 proves that it was ignored.
        QEL_3dVector direction;
        double x, y, z;
    };
    // A direction of squared length 1e-9 means closest point; a slanted one lands off the foot.
    const Case cases[] = {{QEL_3dVector::Unset, 0.3, 0.4, 0.0},
                          {QEL_3dVector(0, 0, -1), 0.3, 0.4, 0.0},
                          {QEL_3dVector(3e-5, 0, 1e-5), 0.3, 0.4, 0.0},
                          {QEL_3dVector(0.1, 0, -1), 0.5, 0.4, 0.0}};
    for (Case const& c : cases) {
        QEL_Vertex3dProjectionOperator op;
        QEL_Vertex3d_ptr vertex;
        vertex.Create(new QEL_Vertex3d(QEL_3dPoint(0.3, 0.4, 2.0)));
        op.setInputVertex(vertex);
        op.setProjectionBase(baseOf({plane(0.0, 0.0, 1.0)}));
        op.setProjectionDirection(c.direction);
        ASSERT_TRUE(op.run());
        EXPECT_EQ(op.getProgressInfo().size(), 0u);
        expectPoint(op.getResultPosition(), c.x, c.y, c.z);
        EXPECT_NEAR(op.getResultSurfaceParameter()[0], c.x, 1e-9);
        EXPECT_NEAR(op.getResultSurfaceParameter()[1], c.y, 1e-9);
        // Both results are held at once, so different addresses really mean two vertex objects
        // rather than one address used again.
        const QEL_Vertex3d_ptr a = op.getResult(), b = op.getResult();
        EXPECT_NE(a.operator->(), b.operator->());
        expectPoint(a->getPoint(), c.x, c.y, c.z);
    }
}

TEST(Vertex3dProjectionOperator, FirstAcceptableBaseWinsAndMaxDistanceLimits)
{
    QEL_Vertex3dProjectionOperator op;
    op.setInputPosition(QEL_3dPoint(0.3, 0.4, 2.0));
    // The planes lie 2.0 and 0.1 from the input. Without a limit the first in the list is taken
    // although the second is nearer; a limit of 1.0 rules out the first.
    op.setProjectionBase(baseOf({plane(0.0, 0.0, 1.0), plane(1.9, 0.0, 1.0)}));
    ASSERT_TRUE(op.run());
    EXPECT_NEAR(op.getResultPosition()[2], 0.0, 1e-9);
    // Too far for the first: the second serves.
    op.setMaxDistance(1.0);
    ASSERT_TRUE(op.run());
    EXPECT_NEAR(op.getResultPosition()[2], 1.9, 1e-9);
    // A limit below 0.001 becomes 0.001.
    op.setProjectionBase(baseOf({plane(1.9995, 0.0, 1.0)}));
    // With the limit raised to 0.001, the plane at 1.9995 is 0.0005 away and accepted, while the
    // one at 1.998 is 0.002 away and refused.
    op.setMaxDistance(-1.0);
    EXPECT_TRUE(op.run());
    op.setProjectionBase(baseOf({plane(1.998, 0.0, 1.0)}));
    EXPECT_FALSE(op.run());
    EXPECT_EQ(code(op), 4);
}

TEST(Vertex3dProjectionOperator, BesideTheDomainNeedsExtensionOrTheBorderNormal)
{
    struct Case {
        QEL_3dPoint input;
        bool extension, projects;
        // Read only for rows that project.
        double x;
    };
    // The plane covers the unit square, so x = 1.5 is 0.5 beside it: refused without extension,
    // kept at 1.5 with it. An input at 1.0005 is near enough to the border to project onto x = 1
    // without extension.
    const Case cases[] = {{QEL_3dPoint(1.5, 0.5, 0.3), false, false, 0.0},
                          {QEL_3dPoint(1.5, 0.5, 0.3), true, true, 1.5},
                          {QEL_3dPoint(1.0005, 0.5, 0.0), false, true, 1.0},
                          // On the border's normal line: the border point is the true foot.
                          {QEL_3dPoint(1.0, 0.5, 0.7), false, true, 1.0}};
    for (Case const& c : cases) {
        QEL_Vertex3dProjectionOperator op;
        op.setInputPosition(c.input);
        op.setProjectionBase(baseOf({plane(0.0, 0.0, 1.0)}));
        op.setExtensionPermission(c.extension);
        ASSERT_EQ(op.run(), c.projects) << c.input[0] << " " << c.extension;
        if (c.projects)
            expectPoint(op.getResultPosition(), c.x, 0.5, 0.0, 1e-7);
        else
            EXPECT_EQ(code(op), 4);
    }
}

TEST(Vertex3dProjectionOperator, FacesHonourTheirLoopsUnlessSkipped)
{
    struct Case {
        QEL_3dPoint input;
        QEL_3dVector direction;
        bool skipLoops, skipHoles, projects;
    };
    // The first point is above the centre of the hole, the second 0.0005 outside the outer border,
    // the third half a unit outside it and so too far even when holes are skipped.
    const QEL_3dPoint overHole(0.5, 0.5, 1.0), beside(1.0005, 0.5, 0.0), farBeside(1.5, 0.5, 0.0005);
    const QEL_3dVector down(0, 0, -1), none = QEL_3dVector::Unset;
    const Case cases[] = {{overHole, none, false, false, false},   {overHole, down, false, false, false},
                          {overHole, none, false, true, true},     {overHole, down, false, true, true},
                          {overHole, none, true, false, true},     {overHole, down, true, false, true},
                          {beside, none, false, true, true},       {farBeside, none, false, true, false}};
    const QEL_Geometry3d_ptr face = holedFace();
    for (Case const& c : cases) {
        QEL_Vertex3dProjectionOperator op;
        op.setInputPosition(c.input);
        op.setProjectionBase(baseOf({face}));
        op.setProjectionDirection(c.direction);
        op.setSkipLoops(c.skipLoops);
        op.setSkipHoles(c.skipHoles);
        // The expected x is the input's x capped at 1: 0.5 stays 0.5 over the hole, and 1.0005
        // becomes the border value 1.
        ASSERT_EQ(op.run(), c.projects) << c.input[0] << " " << c.skipLoops << c.skipHoles;
        if (c.projects)
            expectPoint(op.getResultPosition(), std::fmin(c.input[0], 1.0), 0.5, 0.0, 1e-7);
    }
    // A face hit along a direction leaves the parameter unset.
    QEL_Vertex3dProjectionOperator op;
    op.setInputPosition(QEL_3dPoint(0.2, 0.3, 1.0));
    op.setProjectionBase(baseOf({face}));
    op.setProjectionDirection(down);
    ASSERT_TRUE(op.run());
    expectPoint(op.getResultPosition(), 0.2, 0.3, 0.0, 1e-7);
    EXPECT_TRUE(isUnset(op.getResultSurfaceParameter()[0]));
}

TEST(Vertex3dProjectionOperator, MeshesProjectAndMissesWithoutAMeshPointFail)
{
    QEL_TestArrayMesh_ptr mesh;
    // Four by four cells of size 0.5 cover [0, 2] in x and y at z = 0.
    mesh.Create(QEL_TestArrayMesh::grid(4, 4, 0.5, true));
    QEL_Vertex3dProjectionOperator op;
    op.setProjectionBase(baseOf({mesh}));
    op.setInputPosition(QEL_3dPoint(0.7, 1.3, 3.0));
    ASSERT_TRUE(op.run());
    expectPoint(op.getResultPosition(), 0.7, 1.3, 0.0, 1e-9);
    EXPECT_TRUE(op.getResultMeshParameter().isValid());
    // The direction points away from the mesh, yet the same point is expected: the line is
    // searched both ways.
    op.setProjectionDirection(QEL_3dVector(0, 0, 1));
    ASSERT_TRUE(op.run());
    expectPoint(op.getResultPosition(), 0.7, 1.3, 0.0, 1e-9);

    // Beside the mesh: the line search leaves no mesh point, so even with extension permission
    // there is no plane to put a replacement on.
    op.setInputPosition(QEL_3dPoint(3.0, 1.0, 1.0));
    // Downwards the line passes at x = 3, outside the grid; along x it stays at z = 1, parallel to
    // the mesh.
    for (QEL_3dVector const& d : {QEL_3dVector(0, 0, -1), QEL_3dVector(1, 0, 0)})
        for (bool boundaryPlane : {true, false}) {
            op.setProjectionDirection(d);
            op.setExtensionPermission(true);
            op.setBoundaryPlaneUsage(boundaryPlane);
            EXPECT_FALSE(op.run());
            EXPECT_EQ(code(op), 4);
            // An earlier run on this operator set a valid mesh parameter, so this also checks that
            // a failing run clears it.
            EXPECT_FALSE(op.getResultMeshParameter().isValid());
        }
}

TEST(Vertex3dProjectionOperator, EmptyMeshesFailEvenWithExtension)
{
    QEL_TestArrayMesh_ptr mesh;
    // A mesh without faces has no closest point, so there is nothing that extension could start
    // from.
    mesh.Create(new QEL_TestArrayMesh());
    QEL_Vertex3dProjectionOperator op;
    op.setProjectionBase(baseOf({mesh}));
    op.setInputPosition(QEL_3dPoint(0.5, 0.5, 1.0));
    op.setExtensionPermission(true);
    EXPECT_FALSE(op.run());
    EXPECT_EQ(code(op), 4);
}
