/*
 * Runs pairs of 2d polylines through the all-points and the single-point intersection calls of
 * QEL_DistUtils. One table of cases drives both, and the single point has to agree with the first
 * entry expected from the list. A second test covers snapping to a vertex and lists too short to
 * form a segment.
 */
#include "qel/math/Unset.h"
#include "qel/utils/DistUtils.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

ListOfQEL_2dPoint poly(std::vector<QEL_2dPoint> const& points)
{
    ListOfQEL_2dPoint list;
    for (auto const& p : points)
        list.Append(p);
    return list;
}

struct Expected {
    QEL_2dPoint point;
    // Segment index plus the fraction along that segment, so 1.0 is the second vertex and 0.5 the
    // middle of the first segment.
    double posP, posQ;
};

TEST(IntersectionPolylines, CrossingsOverlapsAndSharedVertices)
{
    struct Case {
        const char* name;
        ListOfQEL_2dPoint P, Q;
        std::vector<Expected> all;
    };
    // An overlap is answered by its middle: [0, 2] and [1, 3] share [1, 2], so x = 1.5, which is
    // 1.5 / 2 = 0.75 on P and 0.5 / 2 = 0.25 on Q. On the closed square the shared corner is
    // expected once, at its last index 4.0 and not also at 0.0.
    const Case cases[] = {
        {"touching at an inner vertex", poly({{0, 0}, {1, 1}, {2, 0}}), poly({{0, 2}, {1, 1}, {2, 2}}),
         {{QEL_2dPoint(1, 1), 1.0, 1.0}}},
        {"proper crossing", poly({{0, 0}, {2, 2}}), poly({{0, 2}, {2, 0}}), {{QEL_2dPoint(1, 1), 0.5, 0.5}}},
        {"collinear overlap", poly({{0, 0}, {2, 0}}), poly({{1, 0}, {3, 0}}), {{QEL_2dPoint(1.5, 0), 0.75, 0.25}}},
        {"common first points", poly({{0, 0}, {1, 1}}), poly({{0, 0}, {1, -1}}), {{QEL_2dPoint(0, 0), 0.0, 0.0}}},
        {"closed, across its closing vertex", poly({{0, 0}, {2, 0}, {2, 2}, {0, 2}, {0, 0}}),
         poly({{-1, 1}, {1, -1}}), {{QEL_2dPoint(0, 0), 4.0, 0.5}}},
        {"parallel 1e-3 apart", poly({{0, 0}, {2, 0}}), poly({{0, 1e-3}, {2, 1e-3}}), {}},
        {"strictly inside a longer collinear one", poly({{0, 0}, {4, 0}}), poly({{1, 0}, {2, 0}}), {}},
    };
    for (auto const& c : cases) {
        ListOfQEL_2dPoint points;
        QEL_ListOfDouble posP, posQ;
        EXPECT_EQ(QEL_DistUtils::intersectionPoints(c.P, c.Q, points, &posP, &posQ), !c.all.empty()) << c.name;
        // Fatal on a mismatch, because the loop below indexes points by the expected count.
        ASSERT_EQ(points.size(), c.all.size()) << c.name;
        for (size_t k = 0; k < c.all.size(); ++k) {
            EXPECT_NEAR(points[k].Dist(c.all[k].point), 0.0, 1e-12) << c.name;
            EXPECT_NEAR(posP[k], c.all[k].posP, 1e-12) << c.name;
            EXPECT_NEAR(posQ[k], c.all[k].posQ, 1e-12) << c.name;
        }
        QEL_2dPoint first;
        double p = 0, q = 0;
        const bool found = QEL_DistUtils::intersectionPoint(c.P, c.Q, first, &p, &q);
        EXPECT_EQ(found, !c.all.empty()) << c.name;
        if (found) {
            EXPECT_NEAR(first.Dist(c.all[0].point), 0.0, 1e-12) << c.name;
            EXPECT_NEAR(p, c.all[0].posP, 1e-12) << c.name;
        } else {
            // A search without a hit overwrites all three outputs; p and q start at 0, so a
            // skipped write would show.
            EXPECT_EQ(first, QEL_2dPoint::Unset) << c.name;
            EXPECT_EQ(p, QEL_UNSET) << c.name;
            EXPECT_EQ(q, QEL_UNSET) << c.name;
        }
    }
}

TEST(IntersectionPolylines, SnappingAndShortLists)
{
    // A crossing 1e-13 into a segment snaps to its vertex in the all-points form.
    ListOfQEL_2dPoint points;
    QEL_ListOfDouble posP;
    // The height 2e-13 above the start of a segment of length 2 gives the fraction 1e-13.
    ASSERT_TRUE(QEL_DistUtils::intersectionPoints(poly({{0, -1}, {0, 1}}), poly({{-1, -1 + 2e-13}, {1, -1 + 2e-13}}),
                                                  points, &posP, nullptr));
    ASSERT_EQ(posP.size(), 1u);
    // Compared exactly, since an unsnapped 1e-13 would pass a 1e-12 tolerance.
    EXPECT_EQ(posP[0], 0.0);
    // Fewer than two points: false, outputs cleared.
    points.Append(QEL_2dPoint(7, 7));
    EXPECT_FALSE(QEL_DistUtils::intersectionPoints(poly({{0, 0}}), poly({{0, 0}, {1, 1}}), points, nullptr, nullptr));
    EXPECT_EQ(points.size(), 0u);
    // Unlike a search without a hit, input that is too short leaves the single point as it was.
    QEL_2dPoint untouched(7, 7);
    EXPECT_FALSE(QEL_DistUtils::intersectionPoint(poly({{0, 0}}), poly({{0, 0}, {1, 1}}), untouched, nullptr, nullptr));
    EXPECT_EQ(untouched, QEL_2dPoint(7, 7));
}

} // namespace
