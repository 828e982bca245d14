#include "qel/math/Unset.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/utils/detail/BezierSegments.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

// The boxes that the complete intersection searches rule pieces out by: they hold exactly the
// points added, at any magnitude, and their diagonals stay finite while the sides are.
namespace {

using qel_detail::bezier::Box;

TEST(BezierBox, BoundsPointsOfAnyMagnitude)
{
    for (double scale : {1.0, 1e-300, 1e-170, 1e300, 1e307}) {
        Box b;
        b.add(QEL_3dPoint(scale, 2 * scale, -scale));
        b.add(QEL_3dPoint(1.5 * scale, 1.5 * scale, -0.5 * scale));
        EXPECT_EQ(b.lo[0], scale);
        EXPECT_EQ(b.hi[0], 1.5 * scale);
        EXPECT_EQ(b.lo[1], 1.5 * scale);
        EXPECT_EQ(b.hi[1], 2 * scale);
        EXPECT_EQ(b.lo[2], -scale);
        EXPECT_EQ(b.hi[2], -0.5 * scale);
        // Sides of half the scale each: the diagonal is sqrt(3) / 2 times the scale.
        EXPECT_NEAR(b.diagonal() / scale, 0.5 * std::sqrt(3.0), 1e-15) << scale;
    }
    // All points at the unset value: a box of no extent there, which a piece elsewhere misses.
    Box u, near;
    for (int k = 0; k < 4; ++k)
        u.add(QEL_3dPoint(QEL_UNSET, QEL_UNSET, QEL_UNSET));
    near.add(QEL_3dPoint(0, 0, 0));
    near.add(QEL_3dPoint(1, 1, 1));
    EXPECT_EQ(u.lo[0], QEL_UNSET);
    EXPECT_EQ(u.diagonal(), 0.0);
    EXPECT_FALSE(u.meets(near, 1e-9 * (u.diagonal() + near.diagonal())));
}

TEST(BezierBox, DiagonalOfLargeAndEmptyBoxes)
{
    // A 3-4-12 box whose squared sides overflow: the diagonal is 13 times the unit.
    const double unit = 1e200;
    Box b;
    b.add(QEL_3dPoint(0, 0, 0));
    b.add(QEL_3dPoint(3 * unit, 4 * unit, 12 * unit));
    EXPECT_NEAR(b.diagonal() / unit, 13.0, 1e-14);
    // The empty box and one whose side itself overflows stay infinite.
    EXPECT_EQ(Box().diagonal(), HUGE_VAL);
    Box wide;
    wide.add(QEL_3dPoint(-DBL_MAX, 0, 0));
    wide.add(QEL_3dPoint(DBL_MAX, 0, 0));
    EXPECT_EQ(wide.diagonal(), HUGE_VAL);
    // An empty box meets nothing.
    EXPECT_FALSE(Box().meets(b, 0.0));
    EXPECT_FALSE(b.meets(Box(), 0.0));
}

TEST(BezierBox, HalvingPiecesAtTheRangeOfDoubles)
{
    for (double far : {1.0, 1e300, QEL_UNSET, DBL_MAX}) {
        ListOfQEL_3dPoint poles;
        poles.Append(QEL_3dPoint(0, 0, 0));
        poles.Append(QEL_3dPoint(0.5 * far, far, far));
        poles.Append(QEL_3dPoint(far, far, far));
        QEL_NurbsCurve3d_ptr c;
        c.Create(new QEL_NurbsCurve3d(QEL_KnotVector(2, QEL_Interval(0.0, 1.0)), &poles, nullptr));
        std::vector<qel_detail::bezier::Span> spans;
        ASSERT_TRUE(qel_detail::bezier::spansOf(QEL_Curve3d_ptr(c), spans)) << far;
        ASSERT_EQ(spans.size(), 1u);
        qel_detail::bezier::Span low, high;
        spans[0].halve(low, high);
        // de Casteljau at 1/2 of (0, 0, 0), (f/2, f, f), (f, f, f): the middle is (f/2, 3f/4, 3f/4).
        const QEL_3dPoint middle = low.point(low.degree);
        EXPECT_EQ(middle, high.point(0)) << far;
        EXPECT_NEAR(middle.x / far, 0.5, 1e-15) << far;
        EXPECT_NEAR(middle.y / far, 0.75, 1e-15) << far;
        EXPECT_NEAR(middle.z / far, 0.75, 1e-15) << far;
        EXPECT_EQ(high.point(high.degree), QEL_3dPoint(far, far, far)) << far;
        EXPECT_NEAR(high.point(1).x / far, 0.75, 1e-15) << far;
        EXPECT_NEAR(high.point(1).y / far, 1.0, 1e-15) << far;
        EXPECT_NEAR(low.point(1).x / far, 0.25, 1e-15) << far;
        EXPECT_NEAR(low.point(1).y / far, 0.5, 1e-15) << far;
        EXPECT_TRUE(std::isfinite(high.box.diagonal())) << far;
    }
}

} // namespace
