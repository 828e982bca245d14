/*
 * Checks a nearest-vertex search against a plain scan, and the net foot computed with that search
 * against the foot computed without it. netCases supplies nets with ties, holes and overflow,
 * queries derives points from each net, and scanNearest gives the reference vertex. Agreement is
 * exact, down to which of several equally near vertices is taken, so both sides have to break ties
 * towards the lowest row-by-row index. The last test runs the generic search on plane points,
 * without a net.
 */
#include "qel/utils/detail/NearestPointSearch.h"
#include "qel/utils/detail/NetFoot.h"

#include "qel/math/Unset.h"

#include "tests/utils/TestRandom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace qel_detail::dist;

const double NaN = std::numeric_limits<double>::quiet_NaN();

using utils_test::Lcg;

// The first vertex, row by row, at the least finite squared distance; (0, 0) when none.
void scanNearest(QEL_3dPoint const& P, MatrixOfQEL_3dPoint const& net, size_t rows, size_t columns, size_t& bi,
                 size_t& bj)
{
    // The net is flattened to k = row * columns + column, and min_element returns the first of
    // equal minima, so a tie goes to the lowest row and then the lowest column. With 17 columns, k
    // = 20 is vertex (1, 3).
    std::vector<double> sq;
    for (size_t k = 0; k < rows * columns; ++k) {
        const double s = P.DistSqr(net(k / columns, k % columns));
        // A NaN would break the ordering min_element relies on, so a distance that is not finite
        // becomes HUGE_VAL and counts as no candidate.
        sq.push_back(std::isfinite(s) ? s : HUGE_VAL);
    }
    const auto first = std::min_element(sq.begin(), sq.end());
    const size_t k = first == sq.end() || *first == HUGE_VAL ? 0 : static_cast<size_t>(first - sq.begin());
    // The guard avoids a division by zero for a net without columns.
    bi = columns ? k / columns : 0;
    bj = columns ? k % columns : 0;
}

MatrixOfQEL_3dPoint makeNet(size_t n, size_t m, std::function<QEL_3dPoint(size_t, size_t)> const& at)
{
    MatrixOfQEL_3dPoint net(n, m);
    // The fill order matters: a generator captured by the callback hands out its numbers row by
    // row.
    for (size_t i = 0; i < n; ++i)
        for (size_t j = 0; j < m; ++j)
            net(i, j) = at(i, j);
    return net;
}

// A net with the part of it that the scan covers. Leaving out a closing column that repeats the
// first cannot change the result, because the earlier copy wins the tie: the cylinder has 13
// columns and scans 12.
struct NetCase {
    std::string name;
    MatrixOfQEL_3dPoint net;
    size_t rows, columns; // the vertices a scan visits
};

std::vector<NetCase> netCases()
{
    // One generator feeds several nets in turn, so a new case that draws from it changes the
    // random nets built after it.
    Lcg g{7};
    std::vector<NetCase> cases;
    cases.push_back({"random",
                     makeNet(23, 17, [&](size_t, size_t) { return QEL_3dPoint(g.next(), g.next(), 0.1 * g.next()); }),
                     23, 17});
    // Integer grid: queries at cell centres and on edges are equally near to several vertices.
    cases.push_back(
        {"grid",
         makeNet(12, 9,
                 [](size_t i, size_t j) { return QEL_3dPoint(static_cast<double>(i), static_cast<double>(j), 0.0); }),
         12, 9});
    cases.push_back({"one point repeated", makeNet(6, 5, [](size_t, size_t) { return QEL_3dPoint(1, 2, 3); }), 5, 4});
    // Rows collapsed to a pole and duplicate columns.
    cases.push_back({"duplicates",
                     makeNet(9, 10,
                             [](size_t i, size_t j) {
                                 // Row 0 has r = 0 and falls wholly on the origin. j / 2 is an
                                 // integer division, so columns 6 and 7 of row 8 are both (3, 1,
                                 // 0) and column 6 has to win.
                                 const double r = static_cast<double>(i) / 8.0;
                                 return QEL_3dPoint(r * static_cast<double>(j / 2), r, 0.0);
                             }),
                     9, 10});
    MatrixOfQEL_3dPoint holes = makeNet(10, 11, [&](size_t i, size_t j) {
        // The conditions overlap and the first match decides: flat index 31, vertex (2, 9), meets
        // this one and the next and becomes NaN.
        if ((i * 11 + j) % 7 == 3)
            return QEL_3dPoint(NaN, 0.0, 0.0);
        if ((i * 11 + j) % 13 == 5)
            return QEL_3dPoint::Unset;
        if ((i * 11 + j) % 17 == 2)
            return QEL_3dPoint(0.0, std::numeric_limits<double>::infinity(), 0.0);
        return QEL_3dPoint(g.next(), g.next(), g.next());
    });
    cases.push_back({"NaN, unset and infinite vertices", holes, 10, 11});
    cases.push_back({"all unset", makeNet(4, 5, [](size_t, size_t) { return QEL_3dPoint::Unset; }), 3, 4});
    // A cylinder sampled with its seam column repeated.
    cases.push_back({"closed columns",
                     makeNet(7, 13,
                             [](size_t i, size_t j) {
                                 // j % 12 gives column 12 the very angle of column 0, so the seam
                                 // matches to the bit; cos and sin of a full turn would differ by
                                 // rounding.
                                 const double a = 2.0 * M_PI * static_cast<double>(j % 12) / 12.0;
                                 return QEL_3dPoint(std::cos(a), std::sin(a), 0.25 * static_cast<double>(i));
                             }),
                     7, 12});
    cases.push_back({"huge coordinates",
                     makeNet(8, 8,
                             [&](size_t i, size_t j) {
                                 // Squared differences of this size overflow to infinity, so a
                                 // query far from the net finds no finite distance and both sides
                                 // must settle on (0, 0).
                                 return QEL_3dPoint(1e307 * g.next(), 1e307 * static_cast<double>(i),
                                                    1e300 * static_cast<double>(j));
                             }),
                     8, 8});
    return cases;
}

std::vector<QEL_3dPoint> queries(MatrixOfQEL_3dPoint const& net)
{
    Lcg g{11};
    std::vector<QEL_3dPoint> q = {QEL_3dPoint(NaN, 0, 0),     QEL_3dPoint::Unset,         QEL_3dPoint(1e308, -1e308, 0),
                                  QEL_3dPoint(0.5, 0.5, 0.0), QEL_3dPoint(1.0, 0.5, 0.0), QEL_3dPoint(5.5, 3.5, 0.0),
                                  QEL_3dPoint(-3, -3, -3),    QEL_3dPoint(1, 2, 3),       QEL_3dPoint(0, 0, 0.1)};
    for (int k = 0; k < 60; ++k)
        q.push_back(QEL_3dPoint(12.0 * g.next() - 1.0, 10.0 * g.next() - 1.0, g.next() - 0.5));
    // Each net is also queried at its own vertices, holes included. The step of 3 reaches column
    // 12 of the cylinder, where the answer has to be column 0.
    for (size_t i = 0; i < net.rowCount(); ++i)
        for (size_t j = 0; j < net.columnCount(); j += 3)
            q.push_back(net(i, j));
    return q;
}

// The search finds the vertex of the scan and the net foot built on it equals the scanning one to
// the bit, ties included.
TEST(NearestNetVertex, AgreesWithTheScanOnEveryNet)
{
    for (NetCase const& c : netCases()) {
        const NetVertexSearch search(c.net);
        // netFoot can use a search just for the net it was built on; without this check the
        // comparison below might pit the scan against itself.
        ASSERT_TRUE(search.serves(c.net));
        for (QEL_3dPoint const& P : queries(c.net)) {
            // No net has 99 rows or columns, so a search that writes nothing is noticed.
            size_t si = 99, sj = 99, bi = 0, bj = 0;
            search.nearest(P, si, sj);
            scanNearest(P, c.net, c.rows, c.columns, bi, bj);
            EXPECT_EQ(si, bi) << c.name;
            EXPECT_EQ(sj, bj) << c.name;
            QEL_3dPoint f1, f2;
            QEL_2dPoint i1, i2;
            double d1 = 0.0, d2 = 0.0;
            const bool ok1 = netFoot(P, c.net, f1, i1, d1), ok2 = netFoot(P, c.net, f2, i2, d2, &search);
            EXPECT_EQ(ok1, ok2) << c.name;
            // NaN differs from itself, so two NaN coordinates are accepted explicitly; otherwise
            // the values must be equal without tolerance.
            for (int k = 0; k < 3; ++k)
                EXPECT_TRUE(f1[k] == f2[k] || (std::isnan(f1[k]) && std::isnan(f2[k]))) << c.name;
            for (int k = 0; k < 2; ++k)
                EXPECT_TRUE(i1[k] == i2[k] || (std::isnan(i1[k]) && std::isnan(i2[k]))) << c.name;
            EXPECT_TRUE(d1 == d2 || (std::isnan(d1) && std::isnan(d2))) << c.name;
        }
    }
}

// Tiny and empty nets take the polygon or quad path or have no vertices: the search is built
// without harm, leaves the result alone and an empty net stays a failure with unset outputs.
TEST(NearestNetVertex, SmallAndEmptyNets)
{
    const MatrixOfQEL_3dPoint empty, single = makeNet(1, 1, [](size_t, size_t) { return QEL_3dPoint(1, 2, 3); });
    const MatrixOfQEL_3dPoint row = makeNet(1, 4, [](size_t, size_t j) { return QEL_3dPoint(double(j), 0, 0); });
    const MatrixOfQEL_3dPoint quad =
        makeNet(2, 2, [](size_t i, size_t j) { return QEL_3dPoint(double(i), double(j), 0); });
    const QEL_3dPoint P(0.25, 0.75, 1.0);
    for (MatrixOfQEL_3dPoint const* net : {&single, &row, &quad}) {
        const NetVertexSearch search(*net);
        QEL_3dPoint f1, f2;
        QEL_2dPoint i1, i2;
        double d1 = 0.0, d2 = 0.0;
        ASSERT_TRUE(netFoot(P, *net, f1, i1, d1));
        ASSERT_TRUE(netFoot(P, *net, f2, i2, d2, &search));
        EXPECT_EQ(f1, f2);
        EXPECT_EQ(i1, i2);
        EXPECT_EQ(d1, d2);
    }
    // The row runs along x: the foot is (0.25, 0, 0).
    EXPECT_DOUBLE_EQ(std::sqrt(0.75 * 0.75 + 1.0), [&] {
        // The expected distance is sqrt(0.5625 + 1) = 1.25; d starts at 0, so a foot that is never
        // computed fails the comparison.
        QEL_3dPoint f;
        QEL_2dPoint i;
        double d = 0.0;
        netFoot(P, row, f, i, d, nullptr);
        return d;
    }());
    const NetVertexSearch search(empty);
    // Starting at 5 shows that the search itself writes the zeros for a net without vertices.
    size_t r = 5, c = 5;
    search.nearest(P, r, c);
    EXPECT_EQ(r, 0u);
    EXPECT_EQ(c, 0u);
    QEL_3dPoint f;
    QEL_2dPoint index;
    double d = 0.0;
    closestNetPoint(P, empty, f, &index, &d, &search);
    EXPECT_EQ(f, QEL_3dPoint::Unset);
    EXPECT_EQ(index, QEL_2dPoint::Unset);
    EXPECT_EQ(d, QEL_UNSET);
    // A search built for another net is not used.
    const MatrixOfQEL_3dPoint other = quad;
    EXPECT_FALSE(search.serves(other));
}

// The generic search on plane points: the lowest index among equally near points, points that are
// not finite never chosen, and no point at all for a query that is not finite.
TEST(NearestNetVertex, PlanePointsTiesAndHoles)
{
    std::vector<QEL_2dPoint> pts;
    // Positions repeat every 15 indices, and k = 4, 13, 22 and 31 are holes. The place (4, 0)
    // belongs to 4, 19 and 34, so a query there has to give 19.
    for (int k = 0; k < 40; ++k)
        pts.push_back(k % 9 == 4 ? QEL_2dPoint(NaN, 0.0) : QEL_2dPoint(double(k % 5), double(k / 5 % 3)));
    const qel_detail::NearestPointSearch<QEL_2dPoint, 2> search(pts.size(),
                                                                [&](size_t k) -> QEL_2dPoint const& { return pts[k]; });
    Lcg g{3};
    for (int n = 0; n < 200; ++n) {
        // Queries fall on multiples of 0.5, where distances are exact and ties frequent: (0.5, 0)
        // is equally near to 0, 1, 15, 16 and 30, and 0 has to win.
        const QEL_2dPoint q(0.5 * std::floor(12.0 * g.next()) - 1.0, 0.5 * std::floor(8.0 * g.next()) - 1.0);
        size_t best = qel_detail::NearestPointSearch<QEL_2dPoint, 2>::NONE;
        double bestSq = HUGE_VAL;
        for (size_t k = 0; k < pts.size(); ++k) {
            const double sq = q.DistSqr(pts[k]);
            // The strict comparison keeps the lowest index in a tie and is false for NaN, which
            // skips the holes.
            if (sq < bestSq) {
                bestSq = sq;
                best = k;
            }
        }
        double sq = 0.0;
        EXPECT_EQ(search.nearest(q, sq), best);
        EXPECT_EQ(sq, bestSq);
    }
    double sq = 0.0;
    EXPECT_EQ(search.nearest(QEL_2dPoint(NaN, 1.0), sq), search.NONE);
}

} // namespace
