/*
 * Shoots vertical lines at a planar face with a hole and checks that both the single-point and the
 * list form of the intersection respect the trims.
 */
#include "FaceFixtures.h"

#include "qel/math/Line.h"
#include "qel/utils/DistUtils.h"

#include <gtest/gtest.h>

namespace {

using namespace qel_test;

QEL_Line3d down(double x, double y) { return QEL_Line3d(QEL_3dPoint(x, y, 1), QEL_3dVector(0, 0, -1)); }

// Lines against a face of the unit plane trimmed to [0.1, 0.9]^2 with the hole [0.4, 0.6]^2.
TEST(FaceIntersection, LinesMeetTheFaceOnlyInsideItsTrims)
{
    QEL_Face_ptr f = face();
    ASSERT_TRUE(f->setOuterLoop(square(0.1, 0.1, 0.9, 0.9), false));
    ASSERT_TRUE(f->addLoop(hole(0.4, 0.4, 0.6, 0.6)));
    struct Case {
        double x, y;
        bool hit;
    };
    // (0.5, 0.5) falls into the hole and (0.95, 0.5) beyond the outer loop's 0.9, so those lines
    // meet the plane but not the face; (0.7, 0.45) passes right of the hole.
    for (Case c : {Case{0.2, 0.2, true}, Case{0.5, 0.5, false}, Case{0.95, 0.5, false}, Case{0.7, 0.45, true}}) {
        QEL_3dPoint point;
        QEL_2dPoint uv;
        EXPECT_EQ(QEL_DistUtils::intersectionPoint(down(c.x, c.y), f, point, &uv), c.hit) << c.x << " " << c.y;
        if (c.hit) {
            EXPECT_NEAR(uv.x, c.x, 1e-6);
            EXPECT_NEAR(uv.y, c.y, 1e-6);
        }
        ListOfQEL_3dPoint points;
        EXPECT_EQ(QEL_DistUtils::intersectionPoints(down(c.x, c.y), f, points, nullptr), c.hit);
        EXPECT_EQ(points.size(), c.hit ? 1u : 0u);
    }
}

} // namespace
