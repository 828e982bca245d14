#include "qel/utils/detail/PolygonFootSearch.h"

#include "qel/utils/DistUtils.h"

#include "tests/utils/TestRandom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

using qel_detail::dist::PolygonFootSearch;

const double NaN = std::numeric_limits<double>::quiet_NaN();

using utils_test::Lcg;

// The nearest foot over every segment, each measured on its own: the least distance, and its
// fractional index on the earliest segment that reaches it.
template <class P, class List>
double bruteFoot(P const& q, List const& points, double& t)
{
    double best = HUGE_VAL;
    for (size_t k = 0; k + 1 < points.size(); ++k) {
        P f;
        double s = 0, d = 0;
        QEL_DistUtils::closestPoint(q, points[k], points[k + 1], f, &s, &d);
        if (d < best) {
            best = d;
            t = static_cast<double>(k) + s;
        }
    }
    return best;
}

ListOfQEL_3dPoint helix(size_t n, double shift)
{
    ListOfQEL_3dPoint points;
    for (size_t k = 0; k < n; ++k) {
        const double a = 0.15 * static_cast<double>(k);
        points.Append(QEL_3dPoint(shift + std::cos(a), shift + std::sin(a), 0.02 * static_cast<double>(k)));
    }
    return points;
}

// On long polygons (a helix, the same far from the origin, a zigzag that runs over itself forth
// and back so that feet tie) the tree finds what the scan of every segment finds: the same foot,
// fractional index and distance; against the brute force over single segments the same distance.
TEST(PolygonFootSearch, FindsTheScansFootOnLongPolygons)
{
    ListOfQEL_3dPoint zigzag;
    for (int k = 0; k < 120; ++k)
        zigzag.Append(k < 60 ? QEL_3dPoint(0.1 * k, (k % 2) * 0.05, 0)
                             : QEL_3dPoint(0.1 * (119 - k), ((119 - k) % 2) * 0.05, 0));
    for (ListOfQEL_3dPoint const& points : {helix(300, 0.0), helix(300, 1e7), zigzag}) {
        const PolygonFootSearch<QEL_3dPoint> search(points.size(),
                                            [&](size_t i) -> QEL_3dPoint const& { return points[i]; });
        const QEL_3dPoint centre = points[points.size() / 2];
        Lcg g{17};
        size_t hint = 0;
        for (int n = 0; n < 400; ++n) {
            QEL_3dPoint q(centre.x + 4 * g.next() - 2, centre.y + 4 * g.next() - 2, centre.z + 8 * g.next() - 4);
            if (n % 10 == 0)
                q = points[static_cast<size_t>(g.next() * static_cast<double>(points.size() - 1))];
            QEL_3dPoint scanFoot, foot;
            double scanT = 0, scanD = 0, t = 0, d = 0;
            QEL_DistUtils::closestPoint(q, points, scanFoot, &scanT, &scanD);
            ASSERT_TRUE(search.foot(q, foot, t, d));
            EXPECT_EQ(d, scanD);
            EXPECT_EQ(t, scanT);
            EXPECT_EQ(foot, scanFoot);
            // From any hint without a cutoff: the same foot.
            QEL_3dPoint hinted;
            double hintedT = 0, hintedD = 0;
            ASSERT_TRUE(search.foot(q, hinted, hintedT, hintedD, hint, -1.0));
            EXPECT_EQ(hintedT, scanT);
            EXPECT_EQ(hintedD, scanD);
            double bruteT = 0;
            EXPECT_NEAR(bruteFoot(q, points, bruteT), d, 1e-12 * (1 + std::fabs(points[0].x)));
            hint = static_cast<size_t>(g.next() * 400);
        }
    }
}

// A cutoff ends the search at a foot no farther than it: the foot found lies on the polygon at its
// distance, and is the nearest whenever the nearest lies beyond the cutoff.
TEST(PolygonFootSearch, CutoffEndsAtAFootWithinIt)
{
    const ListOfQEL_3dPoint points = helix(200, 0.0);
    const PolygonFootSearch<QEL_3dPoint> search(points.size(),
                                            [&](size_t i) -> QEL_3dPoint const& { return points[i]; });
    Lcg g{5};
    for (int n = 0; n < 300; ++n) {
        const QEL_3dPoint q(3 * g.next() - 1.5, 3 * g.next() - 1.5, 4 * g.next());
        const double cutoff = 0.5 * g.next();
        double nearestT = 0;
        const double nearest = bruteFoot(q, points, nearestT);
        QEL_3dPoint foot;
        double t = 0, d = 0;
        size_t hint = static_cast<size_t>(g.next() * 199);
        ASSERT_TRUE(search.foot(q, foot, t, d, hint, cutoff));
        EXPECT_TRUE(static_cast<double>(hint) <= t && t <= static_cast<double>(hint) + 1.0);
        EXPECT_NEAR(foot.Dist(q), d, 1e-15);
        if (nearest > cutoff)
            EXPECT_NEAR(d, nearest, 1e-14);
        else
            EXPECT_LE(d, cutoff);
    }
}

// Short polygons, polygons with a point that is not finite and queries that are not finite are
// scanned: the results of the scan, also in the plane.
TEST(PolygonFootSearch, ShortAndBrokenPolygonsAreScanned)
{
    ListOfQEL_2dPoint broken;
    for (int k = 0; k < 50; ++k)
        broken.Append(k == 20 ? QEL_2dPoint(NaN, 0) : QEL_2dPoint(0.1 * k, std::sin(0.3 * k)));
    ListOfQEL_2dPoint shortOne;
    shortOne.Append(QEL_2dPoint(0, 0));
    shortOne.Append(QEL_2dPoint(1, 0));
    shortOne.Append(QEL_2dPoint(1, 1));
    ListOfQEL_2dPoint single;
    single.Append(QEL_2dPoint(2, 3));
    for (ListOfQEL_2dPoint const& points : {broken, shortOne, single}) {
        const PolygonFootSearch<QEL_2dPoint> search(points.size(),
                                            [&](size_t i) -> QEL_2dPoint const& { return points[i]; });
        for (QEL_2dPoint const& q : {QEL_2dPoint(0.5, 0.5), QEL_2dPoint(3, -1), QEL_2dPoint(NaN, 1)}) {
            QEL_2dPoint scanFoot, foot;
            double scanT = 0, scanD = 0, t = 0, d = 0;
            QEL_DistUtils::closestPoint(q, points, scanFoot, &scanT, &scanD);
            ASSERT_TRUE(search.foot(q, foot, t, d));
            EXPECT_TRUE(t == scanT || (std::isnan(t) && std::isnan(scanT)));
            EXPECT_TRUE(d == scanD || (std::isnan(d) && std::isnan(scanD)));
        }
    }
    const ListOfQEL_2dPoint none;
    const PolygonFootSearch<QEL_2dPoint> empty(0, [&](size_t i) -> QEL_2dPoint const& { return none[i]; });
    QEL_2dPoint foot;
    double t = 0, d = 0;
    EXPECT_FALSE(empty.foot(QEL_2dPoint(0, 0), foot, t, d));
}

} // namespace
