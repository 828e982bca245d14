/*
 * Checks point vertices in the plane and in space, and the settings that steer surface
 * tesselation. The vertex tests follow one object through type names, bounding box,
 * transformation, cloning and assignment, with handles counting the references to the clones. The
 * settings test first pins the defaults, then turns refinement on and varies the limits on that
 * same object to find when refinement counts as requested.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "qel/geometry/SurfaceTesselationParameter.h"
#include "qel/geometry/Vertex.h"

TEST(Vertex, DefaultsKindsAndBox)
{
    QEL_Vertex3d_ptr v;
    v.Create(new QEL_Vertex3d());
    EXPECT_EQ(v->getPoint(), QEL_3dPoint(0, 0, 0));
    EXPECT_TRUE(v->isValid());
    EXPECT_EQ(v->getDimension(), 3);
    // The box starts at -5 to 5 so that a call which only enlarged it would be noticed; it has to
    // shrink to the vertex itself.
    QEL_BoundingBox3d box(QEL_3dPoint(-5, -5, -5), QEL_3dPoint(5, 5, 5));
    EXPECT_TRUE(v->getBoundingBox(box));
    EXPECT_EQ(box.getMinCorner(), QEL_3dPoint(0, 0, 0));
    EXPECT_EQ(box.getMaxCorner(), QEL_3dPoint(0, 0, 0));
    EXPECT_STREQ(v->IsA(), "QEL_Vertex3d");
    EXPECT_TRUE(v->IsAKindOf("QEL_Vertex3d"));
    EXPECT_TRUE(v->IsAKindOf("QEL_Geometry3d"));
    EXPECT_TRUE(v->IsAKindOf("QEL_Geometry"));
    // The planar and the space vertex are separate branches of the type tree, and neither answers
    // to the other's name.
    EXPECT_FALSE(v->IsAKindOf("QEL_Vertex2d"));
    EXPECT_FALSE(v->IsAKindOf("QEL_Geometry2d"));

    QEL_Vertex2d planar(QEL_2dPoint(3, 4));
    EXPECT_FALSE(planar.IsAKindOf("QEL_Vertex3d"));
    EXPECT_TRUE(planar.IsAKindOf("QEL_Geometry2d"));
    EXPECT_EQ(planar.getDimension(), 2);
    // A vertex is a space geometry only when it is a space vertex.
    QEL_Geometry3d_ptr asSpace(v);
    EXPECT_TRUE(asSpace.IsValid());
}

TEST(Vertex, TransformCloneAndAssignment)
{
    QEL_Vertex2d planar(QEL_2dPoint(3, 4));
    const QEL_Transformation2d shift(QEL_2dVector(1, 2));
    EXPECT_TRUE(planar.transform(shift));
    EXPECT_EQ(planar.getPoint(), QEL_2dPoint(4, 6));
    QEL_BoundingBox2d box;
    EXPECT_TRUE(planar.getBoundingBox(box));
    EXPECT_EQ(box.getMinCorner(), QEL_2dPoint(4, 6));
    EXPECT_EQ(box.getMaxCorner(), QEL_2dPoint(4, 6));

    QEL_Vertex3d source(QEL_3dPoint(1, 2, 3));
    QEL_Vertex3d_ptr copy;
    copy = source.clone();
    ASSERT_TRUE(copy.IsValid());
    // One reference means the handle is the sole owner of the clone.
    EXPECT_EQ(copy->RefCount(), 1);
    copy->setPoint(QEL_3dPoint(7, 8, 9));
    EXPECT_EQ(source.getPoint(), QEL_3dPoint(1, 2, 3));
    EXPECT_STREQ(copy->IsA(), "QEL_Vertex3d");
    QEL_Vertex2d_ptr planarCopy;
    planarCopy = planar.clone();
    ASSERT_TRUE(planarCopy.IsValid());
    EXPECT_EQ(planarCopy->getDimension(), 2);
    EXPECT_EQ(planarCopy->getPoint(), QEL_2dPoint(4, 6));

    QEL_Vertex3d other(QEL_3dPoint::Unset);
    // Validity does not depend on the coordinates: a vertex at an unset point is still valid.
    EXPECT_TRUE(other.isValid());
    other = *copy;
    EXPECT_EQ(other.getPoint(), QEL_3dPoint(7, 8, 9));
    // Assignment carries over the point; other lives on the stack without a handle, and its count
    // still reads 1.
    EXPECT_EQ(other.RefCount(), 1);
    other = other;
    EXPECT_EQ(other.getPoint(), QEL_3dPoint(7, 8, 9));

    // An unset point is carried, boxed and mapped like any other coordinates.
    QEL_Vertex3d unsetVertex(QEL_3dPoint::Unset);
    QEL_BoundingBox3d unsetBox;
    EXPECT_TRUE(unsetVertex.getBoundingBox(unsetBox));
    EXPECT_EQ(unsetBox.getMinCorner(), QEL_3dPoint::Unset);

    ListOfQEL_Vertex2d_ptr list;
    list.Append(planarCopy);
    EXPECT_EQ(list[0]->getPoint(), QEL_2dPoint(4, 6));
}

TEST(SurfaceTesselationParameter, DefaultsAndQuestions)
{
    QEL_SurfaceTesselationParameter p;
    EXPECT_EQ(p.initialEdgesCountU, 2);
    EXPECT_EQ(p.initialEdgesCountV, 2);
    EXPECT_FALSE(p.refinement);
    EXPECT_EQ(p.minEdgeLength, 0.0001);
    EXPECT_EQ(p.maxEdgeLength, 10.0);
    EXPECT_EQ(p.maxDistance, 0.01);
    // The default is pi / 6, or 30 degrees in radians. The comparison allows a few units in the
    // last place, since the constant may have been computed another way.
    EXPECT_DOUBLE_EQ(p.maxAngle, std::acos(-1.0) / 6);
    EXPECT_EQ(p.faceType, 2);
    EXPECT_FALSE(p.keepSurfaceParameters);
    EXPECT_FALSE(p.keepVertexNormals);
    EXPECT_TRUE(p.isValid());
    // The limits above are already positive, yet nothing is requested until the refinement flag is
    // set.
    EXPECT_FALSE(p.isRefinementRequested());
    p.refinement = true;
    EXPECT_TRUE(p.isRefinementRequested());

    // With the flag set, one active limit is enough: a maximum edge above the minimum (5, 6), a
    // positive distance or a positive angle. Equal edge lengths, zeros and negative values request
    // nothing.
    const struct {
        double minEdge, maxEdge, distance, angle;
        bool requested;
    } table[] = {{5, 5, 0, 0, false}, {5, 6, 0, 0, true}, {0, 0, 0, 0, false},  {0, -1, 0, 0, false},
                 {0, 0, 0.1, 0, true}, {0, 0, 0, 0.1, true}, {0, 0, -1, -1, false}};
    // p keeps refinement = true from above, and each row replaces all four limits, so no row
    // depends on the one before.
    for (const auto& row : table) {
        p.minEdgeLength = row.minEdge;
        p.maxEdgeLength = row.maxEdge;
        p.maxDistance = row.distance;
        p.maxAngle = row.angle;
        EXPECT_EQ(p.isRefinementRequested(), row.requested) << row.minEdge << " " << row.maxEdge;
    }
    QEL_SurfaceTesselationParameter q;
    q = p;
    EXPECT_EQ(q.maxEdgeLength, p.maxEdgeLength);
    q.initialEdgesCountU = 0;
    EXPECT_FALSE(q.isValid());
    // The u count is made good again so that only the negative v count can make q invalid.
    q.initialEdgesCountU = 1;
    q.initialEdgesCountV = -3;
    EXPECT_FALSE(q.isValid());
}
