#include "FaceStandIns.h"

#include "qel/math/Circle.h"
#include "qel/math/Line.h"
#include "qel/math/Plane.h"
#include "qel/utils/ConstructionUtils.h"
#include "qel/utils/DistUtils.h"
#include "qel/utils/detail/FaceFoot.h"

#include <gtest/gtest.h>

namespace {

using face_test::Rect;
using face_test::StandInFaces;
using qel_detail::faceHit;
using qel_detail::faceHits;

QEL_Line3d down(double x, double y) { return QEL_Line3d(QEL_3dPoint(x, y, 1), QEL_3dVector(0, 0, -1)); }

// The square [1, 3]^2 with the hole [1.5, 2.5] x [1.1, 1.4].
StandInFaces holed()
{
    StandInFaces faces;
    faces.faces.push_back({Rect{1, 3, 1, 3}, Rect{1.5, 2.5, 1.1, 1.4}});
    return faces;
}

TEST(IntersectionFaces, OnlyPiercingsInsideTheTrimsCount)
{
    const StandInFaces faces = holed();
    QEL_3dPoint point;
    QEL_2dPoint uv;
    // Inside the face, through the hole, beside the face, within 1e-5 outside its trim.
    EXPECT_TRUE(faceHit(down(1.2, 2.0), &faces, point, &uv));
    EXPECT_NEAR(uv.x, 1.2, 1e-6);
    EXPECT_NEAR(uv.y, 2.0, 1e-6);
    EXPECT_FALSE(faceHit(down(2.0, 1.25), &faces, point, &uv));
    EXPECT_FALSE(faceHit(down(3.5, 2.0), &faces, point, &uv));
    EXPECT_TRUE(faceHit(down(3.0 + 5e-6, 2.0), &faces, point, &uv));
    ListOfQEL_3dPoint points;
    EXPECT_FALSE(faceHits(down(2.0, 1.25), &faces, points, nullptr));
    EXPECT_EQ(points.size(), 0u);
    ASSERT_TRUE(faceHits(down(2.0, 2.5), &faces, points, nullptr));
    EXPECT_EQ(points.size(), 1u);

    // A trivial face is its surface.
    StandInFaces trivial = holed();
    trivial.trivial = true;
    EXPECT_TRUE(faceHit(down(0.5, 0.5), &trivial, point, &uv));

    // A face set: the second face holds the piercing.
    StandInFaces set = holed();
    set.faces.push_back({Rect{3.2, 3.9, 0.2, 0.9}});
    EXPECT_TRUE(faceHit(down(3.5, 0.5), &set, point, &uv));
    EXPECT_NEAR(uv.x, 3.5, 1e-6);

    // Nothing to read, or an invalid reader: false, nothing written.
    point = QEL_3dPoint(7, 7, 7);
    StandInFaces invalid = holed();
    invalid.valid = false;
    EXPECT_FALSE(faceHit(down(1.2, 2.0), nullptr, point, &uv));
    EXPECT_FALSE(faceHit(down(1.2, 2.0), &invalid, point, &uv));
    EXPECT_EQ(point, QEL_3dPoint(7, 7, 7));
}

TEST(IntersectionFaces, ASolutionInAHoleGivesWayToTheNextPiercing)
{
    // The circle in the plane x = 2 of centre (2, 2, 0) and radius 0.8 crosses the plane at
    // y = 1.2 (in the hole, the first candidate in net order) and y = 2.8.
    const StandInFaces faces = holed();
    const QEL_Circle3d circle(QEL_Plane(QEL_3dPoint(2, 2, 0), QEL_3dVector(0, 1, 0), QEL_3dVector(0, 0, 1)), 0.8);
    QEL_3dPoint point;
    QEL_2dPoint uv;
    ASSERT_TRUE(faceHit(circle, &faces, point, &uv));
    EXPECT_NEAR(uv.y, 2.8, 1e-6);
    ListOfQEL_3dPoint points;
    ListOfQEL_2dPoint uvs;
    ASSERT_TRUE(faceHits(circle, &faces, points, &uvs));
    ASSERT_EQ(points.size(), 1u);
    EXPECT_NEAR(uvs[0].y, 2.8, 1e-6);
}

TEST(IntersectionFaces, WithoutAPiercedCellTheOuterLoopGivesTheStart)
{
    // Samples of a corner of the surface only: the line at (2, 2) pierces none of their cells.
    const StandInFaces faces = holed();
    QEL_ListOfDouble u, v;
    MatrixOfQEL_3dPoint net;
    const QEL_Interval corner(0, 0.5);
    QEL_ConstructionUtils::getDiscretization(faces.getSurface(), u, v, net, &corner, &corner, 5, 5, 0, 0, 0, 0);
    QEL_3dPoint point;
    QEL_2dPoint uv;
    ASSERT_TRUE(faceHit(down(2.0, 2.0), &faces, u, v, net, point, &uv));
    // The damped steps stop within the snap tolerances of the domain [0, 4].
    EXPECT_NEAR(uv.x, 2.0, 1e-5);
    EXPECT_NEAR(uv.y, 2.0, 1e-5);
    // Sampled forms refuse samples that do not match their net.
    u.RemovePosition(0);
    EXPECT_FALSE(faceHit(down(2.0, 2.0), &faces, u, v, net, point, &uv));
}

} // namespace
