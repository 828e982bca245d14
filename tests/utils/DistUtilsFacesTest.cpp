#include "FaceStandIns.h"

#include "qel/math/BoundingBox.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/surfacecurves/CurveOnSurface3d.h"
#include "qel/utils/ConstructionUtils.h"
#include "qel/utils/detail/FaceFoot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using qel_detail::FaceFoot;
using face_test::Rect;
using face_test::StandInFaces;

// The three forms on the stand-in: global, sampled on a net of the whole surface, local from the
// surface foot's parameters (the plane's foot is (x, y)) within the domain.
std::vector<FaceFoot> allForms(QEL_3dPoint const& p, StandInFaces const& faces)
{
    QEL_ListOfDouble u, v;
    MatrixOfQEL_3dPoint net;
    QEL_ConstructionUtils::getDiscretization(faces.getSurface(), u, v, net, nullptr, nullptr, 30, 30, 0, 0, 0, 0);
    QEL_Interval U(0, 4), V(0, 4);
    QEL_2dPoint start(p[0], p[1]);
    QEL_Interval(0, 4).ropeValue(start[0]);
    QEL_Interval(0, 4).ropeValue(start[1]);
    return {qel_detail::closestFacePoint(p, faces), qel_detail::closestFacePoint(p, faces, u, v, net),
            qel_detail::closestFacePoint(p, faces, start, U, V)};
}

StandInFaces holedFace()
{
    StandInFaces f;
    f.faces = {{Rect{0.5, 3.5, 0.5, 3.5}, Rect{1.5, 2.5, 1.5, 2.5}}};
    return f;
}

} // namespace

TEST(DistFaces, FeetOnTheFaceItsHoleAndItsOuterLoop)
{
    const StandInFaces face = holedFace();
    struct Case {
        QEL_3dPoint p, foot;
        size_t loop;
    } const cases[] = {
        {QEL_3dPoint(1, 1, 2), QEL_3dPoint(1, 1, 0), FaceFoot::INSIDE},      // above the interior
        {QEL_3dPoint(2.1, 2, 1), QEL_3dPoint(2.5, 2, 0), 1},                 // above the hole
        {QEL_3dPoint(5, 2, 1), QEL_3dPoint(3.5, 2, 0), 0},                   // beyond the outer loop
        {QEL_3dPoint(2.5, 1.8, 1), QEL_3dPoint(2.5, 1.8, 0), 1},             // on the hole's loop
    };
    for (Case const& c : cases) {
        for (FaceFoot const& f : allForms(c.p, face)) {
            EXPECT_LT(f.foot.Dist(c.foot), 1e-9) << c.p[0] << " " << c.p[1];
            EXPECT_NEAR(f.dist, c.p.Dist(c.foot), 1e-9);
            EXPECT_LT(f.uv.Dist(QEL_2dPoint(c.foot[0], c.foot[1])), 1e-9);
            EXPECT_EQ(f.loop, c.loop) << c.p[0] << " " << c.p[1];
            EXPECT_EQ(f.face, 0u);
        }
    }
}

TEST(DistFaces, TrivialFaceReportsTheBorderAsItsOuterLoop)
{
    StandInFaces face;
    face.faces = {{Rect{0, 4, 0, 4}}};
    face.trivial = true;
    for (FaceFoot const& f : allForms(QEL_3dPoint(5, 2, 1), face)) {
        EXPECT_LT(f.foot.Dist(QEL_3dPoint(4, 2, 0)), 1e-9);
        EXPECT_EQ(f.loop, 0u);
    }
    for (FaceFoot const& f : allForms(QEL_3dPoint(1, 3, -1), face)) {
        EXPECT_LT(f.foot.Dist(QEL_3dPoint(1, 3, 0)), 1e-9);
        EXPECT_EQ(f.loop, FaceFoot::INSIDE);
    }
}

TEST(DistFaces, FaceSetsPickTheFaceThatHoldsTheFootOrTheNearestLoop)
{
    StandInFaces set;
    set.faces = {{Rect{0, 1, 0, 4}}, {Rect{3, 4, 0, 4}}};
    struct Case {
        QEL_3dPoint p, foot;
        size_t face, loop;
    } const cases[] = {
        {QEL_3dPoint(3.5, 2, 1), QEL_3dPoint(3.5, 2, 0), 1, FaceFoot::INSIDE}, // inside face 1
        {QEL_3dPoint(2.2, 2, 1), QEL_3dPoint(3, 2, 0), 1, 0},                  // nearer to face 1
        {QEL_3dPoint(2, 2, 1), QEL_3dPoint(1, 2, 0), 0, 0},                    // a tie keeps face 0
    };
    for (Case const& c : cases)
        for (FaceFoot const& f : allForms(c.p, set)) {
            EXPECT_LT(f.foot.Dist(c.foot), 1e-9) << c.p[0];
            EXPECT_EQ(f.face, c.face) << c.p[0];
            EXPECT_EQ(f.loop, c.loop) << c.p[0];
        }
}

TEST(DistFaces, FailedTestsAndSearches)
{
    // An undecided loop test leaves the surface foot, inside.
    StandInFaces undecided = holedFace();
    undecided.undecided = true;
    for (FaceFoot const& f : allForms(QEL_3dPoint(2.1, 2, 1), undecided)) {
        EXPECT_LT(f.foot.Dist(QEL_3dPoint(2.1, 2, 0)), 1e-9);
        EXPECT_EQ(f.loop, FaceFoot::INSIDE);
    }
    // A loop whose curve cannot be searched: no loop, unset outputs.
    StandInFaces lost = holedFace();
    lost.lostLoops = true;
    for (FaceFoot const& f : allForms(QEL_3dPoint(2.1, 2, 1), lost)) {
        EXPECT_EQ(f.loop, FaceFoot::NO_INDEX);
        EXPECT_EQ(f.face, FaceFoot::NO_INDEX);
        EXPECT_EQ(f.uv, QEL_2dPoint::Unset);
        EXPECT_EQ(f.foot, QEL_3dPoint::Unset);
        EXPECT_EQ(f.dist, QEL_UNSET);
    }
    // An invalid face: the failure outputs, the ranges untouched.
    StandInFaces invalid = holedFace();
    invalid.valid = false;
    QEL_Interval U(1, 2), V(1, 2);
    for (FaceFoot const& f : {qel_detail::closestFacePoint(QEL_3dPoint(1, 1, 1), invalid),
                              qel_detail::closestFacePoint(QEL_3dPoint(1, 1, 1), invalid, QEL_2dPoint(3, 3), U, V)}) {
        EXPECT_EQ(f.loop, FaceFoot::NO_INDEX);
        EXPECT_EQ(f.foot, QEL_3dPoint::Unset);
        EXPECT_EQ(f.dist, QEL_UNSET);
    }
    EXPECT_TRUE(U == QEL_Interval(1, 2));
}

// The local form keeps a foot on a loop within its ranges: above the hole the nearest loop point
// (2.5, 2) lies beyond u = 2.3, so the foot is the nearest point of the part of the hole's loop
// inside [1.8, 2.3] x [1.7, 2.5], on its edge v = 2.5 under the point. Ranges that hold no part of
// the face's loops give no foot.
TEST(DistFaces, LocalFootOnALoopStaysInTheRanges)
{
    const StandInFaces face = holedFace();
    const QEL_3dPoint p(2.1, 2, 1);
    QEL_Interval U(1.8, 2.3), V(1.7, 2.5);
    const FaceFoot f = qel_detail::closestFacePoint(p, face, QEL_2dPoint(2.1, 2), U, V);
    EXPECT_EQ(f.loop, 1u);
    EXPECT_EQ(f.face, 0u);
    EXPECT_LT(f.foot.Dist(QEL_3dPoint(2.1, 2.5, 0)), 1e-9);
    EXPECT_LT(f.uv.Dist(QEL_2dPoint(2.1, 2.5)), 1e-9);
    EXPECT_NEAR(f.dist, std::sqrt(0.25 + 1.0), 1e-9);
    EXPECT_TRUE(U.contains(f.uv[0]) && V.contains(f.uv[1]));

    // A box whose nearest allowed loop point is a corner of the box on the loop: (2.3, 2.5).
    QEL_Interval U2(1.6, 2.3), V2(2.2, 2.6);
    const FaceFoot g = qel_detail::closestFacePoint(QEL_3dPoint(2.45, 2.3, 0.5), face, QEL_2dPoint(2.2, 2.3), U2, V2);
    EXPECT_EQ(g.loop, 1u);
    EXPECT_LT(g.uv.Dist(QEL_2dPoint(2.3, 2.5)), 1e-9);

    QEL_Interval inner(1.8, 2.3), innerV(1.7, 2.3);
    const FaceFoot none = qel_detail::closestFacePoint(p, face, QEL_2dPoint(2.1, 2), inner, innerV);
    EXPECT_EQ(none.loop, FaceFoot::NO_INDEX);
    EXPECT_EQ(none.foot, QEL_3dPoint::Unset);
    EXPECT_EQ(none.dist, QEL_UNSET);
}
