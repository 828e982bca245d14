/*
 * Checks how a surface's parameter rectangle is split into grid lines, evenly by
 * QEL_EquidistantSurfaceDiscretization and by need in QEL_SimpleAdaptiveSurfaceDiscretization. A
 * grid is built from a surface, line counts and optional intervals, then queried for points,
 * segments and whole rows, which are parameter pairs and not points in space. A flat patch gives
 * line positions known by hand, and a cylinder gives a sag that can be computed. Refused input
 * leaves counts of zero, so index queries on such a grid fail.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "qel/geometry/SurfaceDiscretization.h"
#include "support/TestSurfaces.h"

namespace {

const double PI = std::acos(-1.0);

// Maps (u, v) to (u, v, 0). Having no curvature, it gives the adaptive grid no reason to add lines
// unless the tolerance is negative.
qel_test::TestSurface unitPlane()
{
    return qel_test::TestSurface(qel_test::PlanePatch{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
}

} // namespace

TEST(EquidistantSurfaceDiscretization, LinesSegmentsAndRows)
{
    const qel_test::TestSurface s = unitPlane();
    const QEL_EquidistantSurfaceDiscretization grid(s, 5, 3);
    EXPECT_TRUE(grid.isValid());
    EXPECT_EQ(grid.getCountU(), 5);
    EXPECT_EQ(grid.getCountV(), 3);
    // Five lines make four steps of 0.25, exact in binary, which permits exact comparison.
    const double expected[] = {0, 0.25, 0.5, 0.75, 1};
    for (int i = 0; i < 5; ++i) {
        QEL_2dPoint p;
        ASSERT_TRUE(grid.getPoint(i, 2, p));
        EXPECT_EQ(p[0], expected[i]);
        EXPECT_EQ(p[1], 1.0);
    }
    // Holds a recognisable value to show that getPoint leaves its output alone when an index is
    // out of range.
    QEL_2dPoint p(7, 7);
    EXPECT_FALSE(grid.getPoint(5, 0, p));
    EXPECT_FALSE(grid.getPoint(-1, 0, p));
    EXPECT_FALSE(grid.getPoint(0, 3, p));
    EXPECT_EQ(p, QEL_2dPoint(7, 7));

    QEL_2dPoint p0, p1;
    ASSERT_TRUE(grid.getSegment(3, 0, QEL_PARAM_U, p0, p1));
    EXPECT_EQ(p0, QEL_2dPoint(0.75, 0));
    EXPECT_EQ(p1, QEL_2dPoint(1, 0));
    EXPECT_FALSE(grid.getSegment(4, 0, QEL_PARAM_U, p0, p1));
    // Unlike getPoint, a refused getSegment may already have written its outputs: here one step
    // past the end, 1 + 0.25. Callers must test the result before using the points.
    EXPECT_EQ(p1[0], 1.25);
    ASSERT_TRUE(grid.getSegment(4, 1, QEL_PARAM_V, p0, p1));
    EXPECT_EQ(p1, QEL_2dPoint(1, 1));
    EXPECT_FALSE(grid.getSegment(0, 0, QEL_PARAM_BOTH, p0, p1));
    EXPECT_FALSE(grid.getSegment(9, 0, QEL_PARAM_U, p0, p1));

    ListOfQEL_2dPoint row;
    ASSERT_TRUE(grid.getSegments(2, QEL_PARAM_U, row));
    ASSERT_EQ(row.size(), 5u);
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(row[i], QEL_2dPoint(expected[i], 1.0));
    EXPECT_FALSE(grid.getSegments(3, QEL_PARAM_U, row));
    // Along V the index counts u lines, so 4 is in range here although 3 was refused along U.
    ASSERT_TRUE(grid.getSegments(4, QEL_PARAM_V, row));
    ASSERT_EQ(row.size(), 3u);
    EXPECT_EQ(row[1], QEL_2dPoint(1, 0.5));
    EXPECT_FALSE(grid.getSegments(-1, QEL_PARAM_V, row));
    EXPECT_FALSE(grid.getSegments(0, QEL_PARAM_BOTH, row));
    EXPECT_FALSE(grid.getSegments(0, static_cast<QEL_ParamDirection>(5), row));

    EXPECT_EQ(grid.getDomain(QEL_PARAM_V), QEL_Interval(0, 1));
    EXPECT_FALSE(grid.getDomain(QEL_PARAM_BOTH).isValid());

    const QEL_EquidistantSurfaceDiscretization copy(grid);
    EXPECT_EQ(copy.getCountU(), 5);
    EXPECT_TRUE(copy.isValid());
}

TEST(EquidistantSurfaceDiscretization, LastLineIsTheMaximum)
{
    qel_test::TestSurface s = unitPlane();
    s.domain[0] = QEL_Interval(0.1, 0.7);
    const QEL_EquidistantSurfaceDiscretization grid(s, 4);
    QEL_2dPoint p;
    ASSERT_TRUE(grid.getPoint(3, 0, p));
    // Compared exactly: the last line has to be the domain maximum itself, not the minimum plus
    // three rounded steps.
    EXPECT_EQ(p[0], 0.7);
    ASSERT_TRUE(grid.getPoint(1, 3, p));
    EXPECT_NEAR(p[0], 0.3, 1e-15);
    EXPECT_EQ(p[1], 1.0);
    // A requested rectangle given backwards is read by its bounds.
    const QEL_EquidistantSurfaceDiscretization backwards(s, 3, 3, QEL_Interval(0.7, 0.1), QEL_Interval(1, 0));
    EXPECT_TRUE(backwards.isValid());
    ASSERT_TRUE(backwards.getPoint(0, 2, p));
    EXPECT_EQ(p, QEL_2dPoint(0.1, 1));
}

TEST(EquidistantSurfaceDiscretization, InvalidGrids)
{
    qel_test::TestSurface s = unitPlane();
    // Outside the domain: invalid, but the counts are kept.
    const QEL_EquidistantSurfaceDiscretization outside(s, 4, 6, QEL_Interval(0, 2), QEL_Interval(0, 1));
    EXPECT_FALSE(outside.isValid());
    EXPECT_EQ(outside.getCountU(), 4);
    EXPECT_EQ(outside.getCountV(), 6);

    // Negative counts are refused: nothing to address.
    for (const auto& counts : {std::make_pair(-1, 3), std::make_pair(3, -2)}) {
        // One negative count is enough to zero both, so the valid 3 in the other direction is
        // dropped too.
        const QEL_EquidistantSurfaceDiscretization refused(s, counts.first, counts.second);
        EXPECT_FALSE(refused.isValid());
        EXPECT_EQ(refused.getCountU(), 0);
        EXPECT_EQ(refused.getCountV(), 0);
        ListOfQEL_2dPoint row;
        EXPECT_FALSE(refused.getSegments(0, QEL_PARAM_U, row));
    }

    s.valid = false;
    const QEL_EquidistantSurfaceDiscretization invalid(s, 4);
    EXPECT_FALSE(invalid.isValid());
    // An invalid surface loses the requested count, whereas a rectangle outside the domain keeps
    // it.
    EXPECT_EQ(invalid.getCountU(), 0);
    EXPECT_EQ(invalid.getDomain(QEL_PARAM_U), QEL_Interval(0, 0));
    QEL_2dPoint p;
    EXPECT_FALSE(invalid.getPoint(0, 0, p));
}

TEST(SimpleAdaptiveSurfaceDiscretization, FlatSurfaceKeepsTheEvenLines)
{
    const qel_test::TestSurface s = unitPlane();
    // The flat patch meets even 1e-9 at once, so the starting 3 by 4 lines stay as they are.
    const QEL_SimpleAdaptiveSurfaceDiscretization grid(s, 1e-9, 3, 4);
    EXPECT_FALSE(grid.isValid());
    ASSERT_EQ(grid.getCountU(), 3);
    ASSERT_EQ(grid.getCountV(), 4);
    QEL_2dPoint p;
    ASSERT_TRUE(grid.getPoint(1, 3, p));
    EXPECT_EQ(p, QEL_2dPoint(0.5, 1));
    EXPECT_FALSE(grid.getPoint(-1, 0, p));
    EXPECT_FALSE(grid.getPoint(3, 0, p));

    QEL_2dPoint p0, p1;
    ASSERT_TRUE(grid.getSegment(1, 2, QEL_PARAM_V, p0, p1));
    // Four v lines lie at 0, 1/3, 2/3 and 1, and segment 2 joins the last two.
    EXPECT_EQ(p0, QEL_2dPoint(0.5, 2.0 / 3.0));
    EXPECT_EQ(p1, QEL_2dPoint(0.5, 1));
    EXPECT_FALSE(grid.getSegment(1, 3, QEL_PARAM_V, p0, p1));
    ASSERT_TRUE(grid.getSegment(1, 3, QEL_PARAM_U, p0, p1));
    EXPECT_EQ(p1, QEL_2dPoint(1, 1));
    EXPECT_FALSE(grid.getSegment(2, 0, QEL_PARAM_U, p0, p1));
    EXPECT_FALSE(grid.getSegment(0, 0, QEL_PARAM_BOTH, p0, p1));
    ListOfQEL_2dPoint row;
    EXPECT_FALSE(grid.getSegments(0, QEL_PARAM_U, row));
    EXPECT_EQ(grid.getDomain(QEL_PARAM_V), QEL_Interval(0, 1));
}

TEST(SimpleAdaptiveSurfaceDiscretization, CylinderIsRefinedAroundOnly)
{
    // On the unit cylinder a segment of angle a sags 1 - cos(a/2) from its chord: within 0.01
    // from a = 2 pi / 32 on, so halving [0, 2 pi] ends with 33 even lines. The rulings stay.
    qel_test::TestSurface s(qel_test::Cylinder{1.0});
    s.domain[0] = QEL_Interval(0, 2 * PI);
    s.domain[1] = QEL_Interval(0, 3);
    const QEL_SimpleAdaptiveSurfaceDiscretization grid(s, 0.01, 2);
    // Doubling the segments gives 2, 3, 5, 9, 17, 33 lines. Sixteen segments still sag 1 - cos(pi
    // / 16) = 0.019, while 32 sag 0.0048 and meet the tolerance.
    ASSERT_EQ(grid.getCountU(), 33);
    EXPECT_EQ(grid.getCountV(), 2);
    for (int i = 0; i < 33; ++i) {
        QEL_2dPoint p;
        ASSERT_TRUE(grid.getPoint(i, 0, p));
        EXPECT_NEAR(p[0], i * 2 * PI / 32, 1e-12);
    }
}

TEST(SimpleAdaptiveSurfaceDiscretization, GrowthStopsAfterOneHundredFifty)
{
    // A negative tolerance is never met: each pass halves every segment, 2, 3, 5, .. 129, 257.
    const qel_test::TestSurface s = unitPlane();
    const QEL_SimpleAdaptiveSurfaceDiscretization grid(s, -1.0, 2);
    // The limit is tested between passes: 129 lines are still under 150, so one more pass runs and
    // ends at 257.
    EXPECT_EQ(grid.getCountU(), 257);
    EXPECT_EQ(grid.getCountV(), 257);
    // A single line in the other direction is never tested.
    const QEL_SimpleAdaptiveSurfaceDiscretization thin(s, -1.0, 2, 1);
    // With one v line there are no cells to measure, so u keeps its two lines despite the
    // tolerance.
    EXPECT_EQ(thin.getCountU(), 2);
    EXPECT_EQ(thin.getCountV(), 1);
    QEL_2dPoint p;
    ASSERT_TRUE(thin.getPoint(0, 0, p));
    // The single v line sits at the maximum, 1, not at the minimum.
    EXPECT_EQ(p, QEL_2dPoint(0, 1));
}

TEST(SimpleAdaptiveSurfaceDiscretization, RefusedInput)
{
    const qel_test::TestSurface s = unitPlane();
    const QEL_SimpleAdaptiveSurfaceDiscretization negative(s, 0.1, -3, 2);
    EXPECT_EQ(negative.getCountU(), 0);
    EXPECT_EQ(negative.getCountV(), 0);
    EXPECT_FALSE(negative.getDomain(QEL_PARAM_U).isValid());
    QEL_2dPoint p0, p1;
    EXPECT_FALSE(negative.getSegment(0, 0, QEL_PARAM_U, p0, p1));
    // A bound that is not a number is refused up front instead of spreading into the line
    // positions.
    const QEL_SimpleAdaptiveSurfaceDiscretization notFinite(s, 0.1, 3, 3, QEL_Interval(0, std::nan("")),
                                                            QEL_Interval(0, 1));
    EXPECT_EQ(notFinite.getCountU(), 0);
    // A default-built interval passed explicitly is refused; it does not stand for the surface's
    // own domain.
    const QEL_SimpleAdaptiveSurfaceDiscretization unset(s, 0.1, 3, 3, QEL_Interval(), QEL_Interval(0, 1));
    EXPECT_EQ(unset.getCountU(), 0);
}
