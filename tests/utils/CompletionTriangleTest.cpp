/*
 * Checks that completeTriangleNet computes the inner control points of a triangular Bezier net
 * from the points near its sides, and that QEL_ConstructionUtils::completeSurface does the same to
 * a patch in place. evenNet builds a flat net whose right answers are known and unsets the points
 * to be computed, while at and set translate between Cartesian points and the stored doubles, so
 * one test body serves plain and rational nets. Completed points are compared with the even net or
 * with a formula worked out separately. Where nothing may change, sameBits compares the raw
 * doubles instead of using a tolerance.
 */
#include "qel/math/3dPoint.h"
#include "qel/math/Unset.h"
#include "qel/surfaces/TriangleBezierSurface.h"
#include "qel/utils/ConstructionUtils.h"
#include "qel/utils/detail/TriangleNet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

using qel_detail::TriangleNet;
using qel_detail::completeTriangleNet;

namespace {

// A rational net stores (w x, w y, w z, w), so the position is found by dividing by the fourth
// double. A plain net has no fourth double, and p[3] must not be read there. The indices must add
// up to the degree, because point returns null otherwise.
QEL_3dPoint at(TriangleNet const& net, size_t i, size_t j, size_t k)
{
    double const* p = net.point(i, j, k);
    const double w = net.isRational() ? p[3] : 1.0;
    return QEL_3dPoint(p[0] / w, p[1] / w, p[2] / w);
}

// Inverse of at: a rational net gets the coordinates multiplied by w, with w behind them. For a
// plain net w is ignored, which lets evenNet pass 2.0 in both cases.
void set(TriangleNet& net, size_t i, size_t j, size_t k, QEL_3dPoint const& x, double w = 1.0)
{
    double* p = net.point(i, j, k);
    for (int c = 0; c < 3; ++c)
        p[c] = net.isRational() ? w * x[c] : x[c];
    if (net.isRational())
        p[3] = w;
}

// The corners differ from one another and are not collinear, so mixing up two of the indices i, j,
// k moves a point and is noticed.
const QEL_3dPoint VI(0, 0, 0), VJ(6, 0, 1), VK(2, 5, -1);

// The net of the flat triangle with evenly spaced points: P(i, j, k) = (i VI + j VJ + k VK) / n,
// every point that the completion computes unset (a count 0 counts as 1: that side's boundary row
// is computed from its points near the corners).
TriangleNet evenNet(size_t n, bool rational, size_t const* counts)
{
    TriangleNet net(n, rational);
    for (size_t i = 0; i <= n; ++i)
        for (size_t j = 0; i + j <= n; ++j) {
            const size_t k = n - i - j;
            // With n = 3 and counts (1, 1, 1) only (1, 1, 1) is left unset. Counts of n + 1 can
            // never be reached by an index, so they give the full net that the tests use as the
            // expected result.
            const bool inner = i >= std::max<size_t>(counts[0], 1) && j >= std::max<size_t>(counts[1], 1) &&
                               k >= std::max<size_t>(counts[2], 1);
            const QEL_3dPoint x = QEL_3dPoint::Origin + ((i * (VI - QEL_3dPoint::Origin)) + j * (VJ - QEL_3dPoint::Origin) +
                                                         k * (VK - QEL_3dPoint::Origin)) /
                                                            static_cast<double>(n);
            set(net, i, j, k, inner ? QEL_3dPoint::Unset : x, 2.0);
        }
    return net;
}

// Compares bits, so 0.0 and -0.0 count as different and identical NaNs as equal. The byte count
// uses the stride of a alone, so both nets must be of the same kind, plain or rational.
bool sameBits(TriangleNet const& a, TriangleNet const& b)
{
    return a.pointCount() == b.pointCount() &&
           std::memcmp(a.data(), b.data(), a.pointCount() * a.stride() * sizeof(double)) == 0;
}

} // namespace

TEST(CompletionTriangle, IndexingCoversEveryPointOnce)
{
    TriangleNet net(4, false);
    std::vector<int> seen(net.pointCount(), 0);
    // The distance from data() divided by 3, the stride of a plain net, is the point's number.
    // Each number must turn up once: a gap or a repeat would mean that two index triples share
    // storage.
    for (size_t i = 0; i <= 4; ++i)
        for (size_t j = 0; i + j <= 4; ++j)
            ++seen[static_cast<size_t>(net.point(i, j, 4 - i - j) - net.data()) / 3];
    EXPECT_EQ(seen, std::vector<int>(net.pointCount(), 1));
    // The indices add up to 3 here, not to the degree 4.
    EXPECT_EQ(net.point(1, 1, 1), nullptr);
    EXPECT_EQ(net.point(5, 0, 0), nullptr);
    // 5 + SIZE_MAX wraps round to 4, so the sum alone looks right for this degree. Each index has
    // to be checked against the degree as well.
    EXPECT_EQ(net.point(0, 5, SIZE_MAX), nullptr);
}

// For these corners the expected point is (8/3, 5/3, 0). It has to come out with either value of
// the last argument, and for plain and rational nets.
TEST(CompletionTriangle, FlatEvenCubicGetsTheCentroid)
{
    const size_t ones[3] = {1, 1, 1};
    for (bool flag : {false, true})
        for (bool rational : {false, true}) {
            TriangleNet net = evenNet(3, rational, ones);
            ASSERT_TRUE(completeTriangleNet(net, ones, flag));
            const QEL_3dPoint centroid = QEL_3dPoint::Origin + ((VI - QEL_3dPoint::Origin) + (VJ - QEL_3dPoint::Origin) +
                                                                (VK - QEL_3dPoint::Origin)) /
                                                                   3.0;
            EXPECT_LT(at(net, 1, 1, 1).Dist(centroid), 1e-13) << flag << rational;
        }
}

// The only inner point of a cubic net with arbitrary sides: half of the three row midpoints
// minus the centroid of the corners.
TEST(CompletionTriangle, CubicInnerPointFromItsThreeRows)
{
    TriangleNet net(3, false);
    int seed = 1;
    for (size_t i = 0; i <= 3; ++i)
        for (size_t j = 0; i + j <= 3; ++j) {
            // A small fixed recurrence gives irregular but repeatable points: seed 1 becomes 48,
            // so the first point is (6, 2, 0). The inner point gets such a value too, which the
            // completion must overwrite.
            seed = (seed * 37 + 11) % 101;
            set(net, i, j, 3 - i - j, QEL_3dPoint(seed % 7, (seed * 3) % 5 - 2.0, seed % 3));
        }
    auto mid = [&](QEL_3dPoint const& a, QEL_3dPoint const& b) { return QEL_3dPoint::Origin + 0.5 * ((a - QEL_3dPoint::Origin) + (b - QEL_3dPoint::Origin)); };
    // Row i = 1 consists of (1, 2, 0), (1, 1, 1) and (1, 0, 2), so its suggestion for the inner
    // point is the midpoint of its ends. MJ and MK follow in the same way from the rows j = 1 and
    // k = 1.
    const QEL_3dPoint MI = mid(at(net, 1, 2, 0), at(net, 1, 0, 2));
    const QEL_3dPoint MJ = mid(at(net, 2, 1, 0), at(net, 0, 1, 2));
    const QEL_3dPoint MK = mid(at(net, 2, 0, 1), at(net, 0, 2, 1));
    const QEL_3dVector G = ((at(net, 3, 0, 0) - QEL_3dPoint::Origin) + (at(net, 0, 3, 0) - QEL_3dPoint::Origin) +
                            (at(net, 0, 0, 3) - QEL_3dPoint::Origin)) /
                           3.0;
    // The factors add up to 3 * 0.5 - 0.5 = 1, so the result moves along with the net when the net
    // is translated.
    const QEL_3dVector expected =
        0.5 * ((MI - QEL_3dPoint::Origin) + (MJ - QEL_3dPoint::Origin) + (MK - QEL_3dPoint::Origin) - G);
    const size_t ones[3] = {1, 1, 1};
    ASSERT_TRUE(completeTriangleNet(net, ones, false));
    EXPECT_LT((at(net, 1, 1, 1) - QEL_3dPoint::Origin - expected).Length(), 1e-13);
}

// A flat even net is reproduced by every row completion, so the combination keeps it, whatever
// the degree and counts, also when a count 0 recomputes a side.
TEST(CompletionTriangle, FlatEvenNetsAreReproduced)
{
    const std::vector<std::vector<size_t>> cases = {{1, 1, 1}, {2, 1, 1}, {0, 1, 1}, {1, 0, 2}, {0, 0, 0}, {2, 2, 1}};
    for (size_t n : {3, 4, 5, 6})
        for (auto const& counts : cases)
            for (bool rational : {false, true}) {
                TriangleNet net = evenNet(n, rational, counts.data());
                const TriangleNet full = evenNet(n, rational, std::vector<size_t>{n + 1, n + 1, n + 1}.data());
                // Two counts that together exceed the degree leave no row anything to compute: (2,
                // 2, 1) needs 2 + 2 <= n and so drops out at n = 3. The call must still succeed
                // there, but the points are not compared.
                const bool nothingFree = counts[0] + counts[1] > n || counts[1] + counts[2] > n || counts[0] + counts[2] > n;
                ASSERT_TRUE(completeTriangleNet(net, counts.data(), false));
                if (nothingFree)
                    continue;
                for (size_t i = 0; i <= n; ++i)
                    for (size_t j = 0; i + j <= n; ++j)
                        EXPECT_LT(at(net, i, j, n - i - j).Dist(at(full, i, j, n - i - j)), 1e-12)
                            << n << " " << counts[0] << counts[1] << counts[2] << " " << i << j;
            }
}

TEST(CompletionTriangle, CountsLeavingNothingFreeChangeNothing)
{
    // One net serves all the cases in turn, which works because each of them must leave it as it
    // was. In (1, SIZE_MAX, 1) the sum of two counts wraps round to 0, so a plain comparison of
    // the sum with n would let it through.
    const size_t ones[3] = {1, 1, 1};
    TriangleNet net = evenNet(3, false, ones);
    const TriangleNet before = net;
    // (0, n, 0) passes the count test but its rows would run from 0 to n - c - b < 0.
    const std::vector<std::vector<size_t>> cases = {
        {2, 2, 0}, {0, 4, 0}, {SIZE_MAX, 0, 0}, {1, SIZE_MAX, 1}, {0, 3, 0}, {3, 0, 0}, {0, 0, 3}};
    for (auto const& counts : cases) {
        EXPECT_TRUE(completeTriangleNet(net, counts.data(), false));
        EXPECT_TRUE(sameBits(net, before)) << counts[0] << counts[1] << counts[2];
    }
    // A missing count array is an error, unlike counts that leave nothing to do.
    EXPECT_FALSE(completeTriangleNet(net, nullptr, false));
}

// The patch's own overload: its stored points go through the net completion and come back.
TEST(CompletionTriangle, PatchesAreCompletedInPlace)
{
    const size_t ones[3] = {1, 1, 1};
    for (bool rational : {false, true}) {
        const TriangleNet even = evenNet(4, rational, std::vector<size_t>{5, 5, 5}.data());
        QEL_TriangleBezierSurface_ptr patch;
        patch.Create(new QEL_TriangleBezierSurface(4, rational));
        for (size_t i = 0; i <= 4; ++i)
            for (size_t j = 0; i + j <= 4; ++j) {
                const size_t k = 4 - i - j;
                const bool inner = i >= 1 && j >= 1 && k >= 1;
                // The inner points start at (9, 9, 9), far from the flat net, so a completion that
                // skipped them would fail the comparison below.
                patch->setControlPoint(i, j, k, inner ? QEL_3dPoint(9, 9, 9) : at(even, i, j, k));
                if (rational)
                    patch->setControlWeight(i, j, k, 1.0 + 0.25 * static_cast<double>(i));
            }
        // The completion overwrites the patch, so its state is copied first for the boundary
        // comparison.
        const QEL_TriangleBezierSurface before(*patch);
        ASSERT_TRUE(QEL_ConstructionUtils::completeSurface(patch, ones, false));
        for (size_t i = 0; i <= 4; ++i)
            for (size_t j = 0; i + j <= 4; ++j) {
                const size_t k = 4 - i - j;
                QEL_3dPoint p, q;
                ASSERT_TRUE(patch->getControlPoint(i, j, k, p));
                before.getControlPoint(i, j, k, q);
                // With counts of 1 the boundary is input only and must come back exactly. Inner
                // positions are compared with the even net only for plain patches; the rational
                // ones carry weights that grow with i, from 1 to 2, and are only required to keep
                // positive weights.
                if (i == 0 || j == 0 || k == 0) {
                    EXPECT_EQ(p, q);
                } else if (!rational) {
                    EXPECT_LT(p.Dist(at(even, i, j, k)), 1e-13) << i << j << k;
                }
                EXPECT_GT(patch->getControlWeight(i, j, k), 0.0);
            }
    }
    // Unusable input must be reported by false: a null count array, a null patch pointer and a
    // patch built by the default constructor.
    QEL_TriangleBezierSurface_ptr patch;
    patch.Create(new QEL_TriangleBezierSurface(3, false));
    EXPECT_FALSE(QEL_ConstructionUtils::completeSurface(patch, nullptr, false));
    EXPECT_FALSE(QEL_ConstructionUtils::completeSurface(QEL_TriangleBezierSurface_ptr(), ones, false));
    QEL_TriangleBezierSurface_ptr empty;
    empty.Create(new QEL_TriangleBezierSurface());
    EXPECT_FALSE(QEL_ConstructionUtils::completeSurface(empty, ones, false));
    // Too high a degree for Bezier rows.
    QEL_TriangleBezierSurface_ptr high;
    high.Create(new QEL_TriangleBezierSurface(33, false));
    EXPECT_FALSE(QEL_ConstructionUtils::completeSurface(high, ones, false));
}
