#include "qel/foundation/ListOfNumbers.h"
#include "qel/foundation/MatrixOfDouble.h"
#include "qel/foundation/PointNets.h"
#include "qel/foundation/TriangleGridOfDouble.h"
#include "qel/utils/CreationUtils.h"

#include "../support/PointLists.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace {

using qel_test::doubles;

// de Casteljau: the value of the Bezier function of the entries at t.
double bezierAt(QEL_ListOfDouble const& P, double t)
{
    std::vector<double> b(P.Vector());
    for (size_t r = 1; r < b.size(); ++r)
        for (size_t i = 0; i + r < b.size(); ++i)
            b[i] = (1 - t) * b[i] + t * b[i + 1];
    return b.empty() ? 0.0 : b[0];
}

QEL_ListOfDouble randomList(std::mt19937& rng, size_t n)
{
    std::uniform_real_distribution<double> d(-3, 3);
    QEL_ListOfDouble list;
    for (size_t i = 0; i < n; ++i)
        list.Append(d(rng));
    return list;
}

QEL_ListOfDouble raisedTo(QEL_ListOfDouble P, size_t n)
{
    while (P.size() < n)
        QEL_CreationUtils::incrementBezierDegree(P);
    return P;
}

// The double form of the completion is private; a one-column net of doubles reaches it through
// the column completion with the counts as given.
void completeDoubles(QEL_ListOfDouble& P, std::uint64_t s, std::uint64_t e, bool mode)
{
    QEL_MatrixOfDouble column(P.size(), 1);
    for (size_t i = 0; i < P.size(); ++i)
        column(i, 0) = P[i];
    // Rows a = s, b = e; the single column is given on both sides (c = d = 0 leaves it alone:
    // its own completion runs with the same counts).
    QEL_CreationUtils::completeBezierNet(column, s, e, 0, 0, mode, mode);
    for (size_t i = 0; i < P.size(); ++i)
        P[i] = column(i, 0);
}

ListOfQEL_3dVector vectorsOf(QEL_ListOfDouble const& x, QEL_ListOfDouble const& y, QEL_ListOfDouble const& z)
{
    ListOfQEL_3dVector v;
    for (size_t i = 0; i < x.size(); ++i)
        v.Append(QEL_3dVector(x[i], y[i], z[i]));
    return v;
}

void expectNearLists(QEL_ListOfDouble const& a, QEL_ListOfDouble const& b, double tol)
{
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i)
        EXPECT_NEAR(a[i], b[i], tol) << "entry " << i;
}

TEST(CreationBezier, DegreeRaiseAndProduct)
{
    QEL_ListOfDouble P = doubles({0, 1});
    ASSERT_TRUE(QEL_CreationUtils::incrementBezierDegree(P));
    EXPECT_TRUE(P == doubles({0, 0.5, 1}));
    QEL_ListOfDouble one = doubles({2.5});
    ASSERT_TRUE(QEL_CreationUtils::incrementBezierDegree(one));
    EXPECT_TRUE(one == doubles({2.5, 2.5}));
    QEL_ListOfDouble empty;
    EXPECT_FALSE(QEL_CreationUtils::incrementBezierDegree(empty));
    EXPECT_EQ(empty.size(), 0u);
    ListOfQEL_3dVector none;
    EXPECT_FALSE(QEL_CreationUtils::scaleBezierPolygon(none, 1, 2));
    EXPECT_EQ(none.size(), 0u);

    std::mt19937 rng(7);
    for (size_t n : {1u, 2u, 4u, 7u}) {
        const QEL_ListOfDouble x = randomList(rng, n), y = randomList(rng, n), z = randomList(rng, n);
        // The raise keeps the function.
        QEL_ListOfDouble raised = x;
        ASSERT_TRUE(QEL_CreationUtils::incrementBezierDegree(raised));
        ASSERT_EQ(raised.size(), n + 1);
        for (double t : {0.0, 0.3, 0.77, 1.0})
            EXPECT_NEAR(bezierAt(raised, t), bezierAt(x, t), 1e-13);
        // The product with the linear function a (1 - t) + b t.
        for (auto ab : {std::pair<double, double>(1, 1), {0, 2}, {-1.5, 0.25}}) {
            ListOfQEL_3dVector V = vectorsOf(x, y, z);
            ASSERT_TRUE(QEL_CreationUtils::scaleBezierPolygon(V, ab.first, ab.second));
            ASSERT_EQ(V.size(), n + 1);
            QEL_ListOfDouble vx;
            for (size_t i = 0; i < V.size(); ++i)
                vx.Append(V[i].x);
            for (double t : {0.0, 0.3, 0.77, 1.0})
                EXPECT_NEAR(bezierAt(vx, t), bezierAt(x, t) * ((1 - t) * ab.first + t * ab.second), 1e-13);
            if (ab.first == 0) {
                EXPECT_TRUE(V[0] == QEL_3dVector::Zero);
            }
            if (ab.first == 1 && ab.second == 1) {
                ListOfQEL_3dVector R = vectorsOf(x, y, z);
                QEL_CreationUtils::incrementBezierDegree(R);
                for (size_t i = 0; i < R.size(); ++i)
                    EXPECT_NEAR((R[i] - V[i]).Length(), 0.0, 1e-15);
            }
        }
    }
}

TEST(CreationBezier, DegreeReductionInvertsTheRaise)
{
    QEL_ListOfDouble two = doubles({1, 4});
    ASSERT_TRUE(QEL_CreationUtils::decrementBezierDegree(two, 0, 0));
    EXPECT_TRUE(two == doubles({2.5}));
    QEL_ListOfDouble three = doubles({1, 7, -2});
    ASSERT_TRUE(QEL_CreationUtils::decrementBezierDegree(three, 0, 0));
    EXPECT_TRUE(three == doubles({1, -2}));

    std::mt19937 rng(11);
    for (size_t n = 1; n <= 8; ++n) {
        const QEL_ListOfDouble P = randomList(rng, n);
        const size_t m = n + 1;
        // Counts (0, 0), every split of the raised polygon's entries, and the whole polygon from
        // either end (a default count next to a large given one takes only the rest).
        std::vector<std::pair<std::uint64_t, std::uint64_t>> counts = {{0, 0}, {m - 1, 0}, {0, m - 1}};
        for (std::uint64_t s = 1; s < m; ++s)
            counts.push_back({s, m - 1 - s});
        for (auto se : counts) {
            QEL_ListOfDouble Q = raisedTo(P, m);
            ASSERT_TRUE(QEL_CreationUtils::decrementBezierDegree(Q, se.first, se.second)) << n;
            expectNearLists(Q, P, 1e-11);
        }
        // Points too.
        ListOfQEL_3dPoint points;
        for (size_t i = 0; i < n; ++i)
            points.Append(QEL_3dPoint(P[i], 2 * P[i], -P[i]));
        ListOfQEL_3dPoint raised = points;
        QEL_CreationUtils::incrementBezierDegree(raised);
        ASSERT_TRUE(QEL_CreationUtils::decrementBezierDegree(raised, 0, 0));
        ASSERT_EQ(raised.size(), n);
        for (size_t i = 0; i < n; ++i)
            EXPECT_NEAR(raised[i].Dist(points[i]), 0.0, 1e-11);
    }
    // Refused: too few entries or counts above n - 1; the list stays as it was.
    QEL_ListOfDouble single = doubles({3});
    EXPECT_FALSE(QEL_CreationUtils::decrementBezierDegree(single, 0, 0));
    QEL_ListOfDouble four = doubles({1, 2, 3, 4});
    EXPECT_FALSE(QEL_CreationUtils::decrementBezierDegree(four, 2, 2));
    EXPECT_FALSE(QEL_CreationUtils::decrementBezierDegree(four, UINT64_MAX, 1));
    EXPECT_FALSE(QEL_CreationUtils::decrementBezierDegree(four, 1, UINT64_MAX));
    EXPECT_TRUE(four == doubles({1, 2, 3, 4}));
}

TEST(CreationBezier, PolygonDerivativeModeReproducesRaisedPolygons)
{
    std::mt19937 rng(3);
    for (std::uint64_t s = 1; s <= 4; ++s) {
        for (std::uint64_t e = 1; e <= 4; ++e) {
            for (size_t extra : {1u, 3u}) {
                const size_t n = static_cast<size_t>(s + e) + extra;
                const QEL_ListOfDouble x = raisedTo(randomList(rng, s + e), n);
                const QEL_ListOfDouble y = raisedTo(randomList(rng, s + e), n);
                ListOfQEL_3dPoint P;
                for (size_t i = 0; i < n; ++i)
                    P.Append(QEL_3dPoint(x[i], y[i], 1.0));
                ListOfQEL_3dPoint Q = P;
                for (size_t i = s; i < n - e; ++i)
                    Q[i] = QEL_3dPoint(99, -99, 99);
                QEL_CreationUtils::completeBezierPolygon(Q, s, e, false);
                for (size_t i = 0; i < n; ++i)
                    EXPECT_NEAR(Q[i].Dist(P[i]), 0.0, 1e-10) << s << " " << e << " " << i;
                // Given entries are kept bit for bit.
                for (size_t i = 0; i < s; ++i)
                    EXPECT_EQ(std::memcmp(&Q[i], &P[i], sizeof(QEL_3dPoint)), 0);
            }
        }
    }
    // The cubic raised to degree 6 from two entries at either end.
    const QEL_ListOfDouble cubic = doubles({0, 2, -1, 3});
    QEL_ListOfDouble P = raisedTo(cubic, 7);
    const QEL_ListOfDouble full = P;
    P[2] = P[3] = P[4] = 0;
    completeDoubles(P, 2, 2, false);
    expectNearLists(P, full, 1e-12);
}

TEST(CreationBezier, PolygonCompletionRules)
{
    std::mt19937 rng(5);
    for (bool mode : {false, true}) {
        // s = e = 1: equal spacing on the segment between the ends.
        ListOfQEL_3dVector V;
        for (int i = 0; i < 6; ++i)
            V.Append(QEL_3dVector(7, 7, 7));
        V[0] = QEL_3dVector(1, 2, 3);
        V[5] = QEL_3dVector(6, -3, 3);
        QEL_CreationUtils::completeBezierPolygon(V, 1, 1, mode);
        for (int i = 0; i < 6; ++i)
            EXPECT_NEAR((V[i] - QEL_3dVector(1 + i, 2 - i, 3)).Length(), 0.0, 1e-14);
        // A count 0 counts as 1.
        ListOfQEL_3dVector Z = V;
        Z[2] = QEL_3dVector(5, 5, 5);
        QEL_CreationUtils::completeBezierPolygon(Z, 0, 0, mode);
        EXPECT_TRUE(Z == V);
        // Counts leaving nothing to compute leave the polygon.
        ListOfQEL_3dVector W = V;
        W[2] = QEL_3dVector(5, 5, 5);
        const ListOfQEL_3dVector kept = W;
        for (auto se : {std::pair<std::uint64_t, std::uint64_t>(3, 3), {6, 0}, {UINT64_MAX, UINT64_MAX}, {1, 5}})
            QEL_CreationUtils::completeBezierPolygon(W, se.first, se.second, mode);
        EXPECT_TRUE(W == kept);
        ListOfQEL_3dPoint none;
        QEL_CreationUtils::completeBezierPolygon(none, 1, 1, mode);
        EXPECT_EQ(none.size(), 0u);

        // Equally spaced points on a line are kept by either mode from any counts.
        for (std::uint64_t s = 1; s <= 5; ++s)
            for (std::uint64_t e = 1; s + e < 9; ++e) {
                ListOfQEL_3dPoint line;
                for (int i = 0; i < 9; ++i)
                    line.Append(QEL_3dPoint(0.5 * i, 1 - i, 2));
                ListOfQEL_3dPoint Q = line;
                for (size_t i = s; i < 9 - e; ++i)
                    Q[i] = QEL_3dPoint(0, 0, 0);
                QEL_CreationUtils::completeBezierPolygon(Q, s, e, mode);
                // Estimate mode with one single given end takes both tangents from the other
                // end: the entries stay on the line but not equally spaced.
                const bool spaced = !mode || (s == 1) == (e == 1);
                for (size_t i = 0; i < 9; ++i) {
                    if (spaced) {
                        EXPECT_NEAR(Q[i].Dist(line[i]), 0.0, 1e-12) << mode << s << e << i;
                    }
                    EXPECT_NEAR(CrossProduct(Q[i] - line[0], line[8] - line[0]).Length(), 0.0, 1e-12);
                }
            }

        // Completion commutes with reversal (the end side of estimate mode mirrors the start).
        for (std::uint64_t s = 1; s <= 4; ++s)
            for (std::uint64_t e = 1; e <= 4; ++e) {
                ListOfQEL_3dPoint P;
                for (int i = 0; i < 10; ++i)
                    P.Append(QEL_3dPoint(randomList(rng, 3)[0], randomList(rng, 3)[1], randomList(rng, 3)[2]));
                ListOfQEL_3dPoint R = P;
                R.reverse();
                QEL_CreationUtils::completeBezierPolygon(P, s, e, mode);
                QEL_CreationUtils::completeBezierPolygon(R, e, s, mode);
                R.reverse();
                for (size_t i = 0; i < 10; ++i)
                    EXPECT_NEAR(P[i].Dist(R[i]), 0.0, 1e-12) << mode << s << e << i;
            }
    }
}

// A net of doubles raised from an (a + b) x (c + d) net in both directions to R x C.
QEL_MatrixOfDouble raisedNet(std::mt19937& rng, size_t r0, size_t c0, size_t R, size_t C)
{
    std::vector<QEL_ListOfDouble> rows;
    for (size_t i = 0; i < r0; ++i)
        rows.push_back(raisedTo(randomList(rng, c0), C));
    QEL_MatrixOfDouble M(R, C);
    for (size_t j = 0; j < C; ++j) {
        QEL_ListOfDouble column;
        for (size_t i = 0; i < r0; ++i)
            column.Append(rows[i][j]);
        column = raisedTo(column, R);
        for (size_t i = 0; i < R; ++i)
            M(i, j) = column[i];
    }
    return M;
}

bool inStrips(size_t i, size_t j, size_t R, size_t C, std::uint64_t a, std::uint64_t b, std::uint64_t c,
              std::uint64_t d)
{
    return i < a || i >= R - b || j < c || j >= C - d;
}

TEST(CreationBezier, NetDerivativeModeReproducesRaisedNets)
{
    std::mt19937 rng(13);
    for (std::uint64_t a = 1; a <= 4; ++a)
        for (std::uint64_t b = 1; b <= 4; b += 3)
            for (std::uint64_t c = 1; c <= 4; ++c)
                for (std::uint64_t d = 1; d <= 4; d += 2) {
                    const size_t R = a + b + 2, C = c + d + 3;
                    const QEL_MatrixOfDouble full = raisedNet(rng, a + b, c + d, R, C);
                    QEL_MatrixOfDouble M = full;
                    for (size_t i = 0; i < R; ++i)
                        for (size_t j = 0; j < C; ++j)
                            if (!inStrips(i, j, R, C, a, b, c, d))
                                M(i, j) = 1e3;
                    QEL_CreationUtils::completeBezierNet(M, a, b, c, d, false, false);
                    for (size_t i = 0; i < R; ++i)
                        for (size_t j = 0; j < C; ++j)
                            EXPECT_NEAR(M(i, j), full(i, j), 1e-9) << a << b << c << d << " " << i << " " << j;
                }

    // A net of points: every coordinate its own raised net.
    const size_t R = 7, C = 6;
    const QEL_MatrixOfDouble X = raisedNet(rng, 4, 3, R, C), Y = raisedNet(rng, 4, 3, R, C);
    MatrixOfQEL_3dPoint full(R, C);
    for (size_t i = 0; i < R; ++i)
        for (size_t j = 0; j < C; ++j)
            full(i, j) = QEL_3dPoint(X(i, j), Y(i, j), X(i, j) - Y(i, j));
    MatrixOfQEL_3dPoint N = full;
    for (size_t i = 2; i < R - 2; ++i)
        for (size_t j = 1; j < C - 2; ++j)
            N(i, j) = QEL_3dPoint(0, 0, 0);
    QEL_CreationUtils::completeBezierNet(N, 2, 2, 1, 2, false, false);
    for (size_t i = 0; i < R; ++i)
        for (size_t j = 0; j < C; ++j)
            EXPECT_NEAR(N(i, j).Dist(full(i, j)), 0.0, 1e-10);
}

TEST(CreationBezier, NetCountsAndConstants)
{
    // Constant strips give the constant everywhere, in both modes and with zero counts.
    for (bool mode : {false, true})
        for (auto counts : std::vector<std::vector<std::uint64_t>>{{1, 1, 1, 1}, {0, 0, 0, 0}, {2, 1, 0, 3}, {0, 2, 2, 0}}) {
            QEL_MatrixOfDouble M(8, 9, 2.5);
            // Computed: the inner block of the counts with 0 taken as 1 and the inner entries of
            // a zero-count side's own row; its corners are the ends of that row and stay given.
            std::vector<std::uint64_t> k1(counts);
            for (auto& k : k1)
                k = std::max<std::uint64_t>(k, 1);
            for (size_t i = 0; i < 8; ++i)
                for (size_t j = 0; j < 9; ++j) {
                    const bool sideRow = (i == 0 && counts[0] == 0) || (i == 7 && counts[1] == 0);
                    const bool sideColumn = (j == 0 && counts[2] == 0) || (j == 8 && counts[3] == 0);
                    const bool innerRow = i >= k1[0] && i < 8 - k1[1], innerColumn = j >= k1[2] && j < 9 - k1[3];
                    if ((innerRow && innerColumn) || (sideRow && innerColumn) || (sideColumn && innerRow))
                        M(i, j) = -7;
                }
            QEL_CreationUtils::completeBezierNet(M, counts[0], counts[1], counts[2], counts[3], mode, !mode);
            for (size_t i = 0; i < 8; ++i)
                for (size_t j = 0; j < 9; ++j)
                    EXPECT_NEAR(M(i, j), 2.5, 1e-13) << mode << " " << i << " " << j;
        }

    // Counts (1, 1, 0, 0): columns 0 and C - 1 come from their end entries first. Rows 0 and
    // R - 1 hold t -> t, so the whole net is the bilinear function of its corners.
    const size_t R = 5, C = 6;
    QEL_MatrixOfDouble M(R, C, 0.0);
    const auto bilinear = [&](size_t i, size_t j) { return 1.0 + 2.0 * j / (C - 1) + 3.0 * i / (R - 1) + 4.0 * i * j / ((R - 1.0) * (C - 1)); };
    for (size_t j = 0; j < C; ++j) {
        M(0, j) = bilinear(0, j);
        M(R - 1, j) = bilinear(R - 1, j);
    }
    QEL_CreationUtils::completeBezierNet(M, 1, 1, 0, 0, false, false);
    for (size_t i = 0; i < R; ++i)
        for (size_t j = 0; j < C; ++j)
            EXPECT_NEAR(M(i, j), bilinear(i, j), 1e-13) << i << " " << j;

    // Nothing to compute: left as it was, also for counts that would wrap.
    QEL_MatrixOfDouble K(4, 4, 1.0);
    K(1, 1) = 5;
    const QEL_MatrixOfDouble kept = K;
    for (auto counts : std::vector<std::vector<std::uint64_t>>{{2, 2, 1, 1}, {1, 1, 3, 1}, {UINT64_MAX, 1, 1, 1},
                                                               {1, 1, 1, UINT64_MAX}})
        QEL_CreationUtils::completeBezierNet(K, counts[0], counts[1], counts[2], counts[3], false, true);
    EXPECT_TRUE(K == kept);
    QEL_MatrixOfDouble empty;
    QEL_CreationUtils::completeBezierNet(empty, 0, 0, 0, 0, false, false);

    // One row with a = b = 0: the inner rows are none (the bounds must not wrap).
    QEL_MatrixOfDouble row(1, 5, 0.0);
    row(0, 0) = 1;
    row(0, 4) = 5;
    QEL_CreationUtils::completeBezierNet(row, 0, 0, 1, 1, false, false);
    for (size_t j = 0; j < 5; ++j)
        EXPECT_NEAR(row(0, j), 1.0 + j, 1e-14);
    MatrixOfQEL_3dPoint column(6, 1);
    QEL_CreationUtils::completeBezierNet(column, 0, 0, 0, 0, true, true);
}

// The triangle Bezier grid of edge size n raised by one: b'(i, j, k) from its three neighbours.
QEL_TriangleGridOfDouble raisedGrid(QEL_TriangleGridOfDouble const& G)
{
    const size_t n = G.edgeSize(), p = n;
    QEL_TriangleGridOfDouble R(n + 1);
    for (size_t i = 0; i <= p; ++i)
        for (size_t j = 0; i + j <= p; ++j) {
            const size_t k = p - i - j;
            double v = 0;
            if (i > 0)
                v += i * G(i - 1, j, k);
            if (j > 0)
                v += j * G(i, j - 1, k);
            if (k > 0)
                v += k * G(i, j, k - 1);
            R(i, j, k) = v / p;
        }
    return R;
}

TEST(CreationBezier, TriangleGridReproducesRaisedGrids)
{
    std::mt19937 rng(17);
    std::uniform_real_distribution<double> dist(-2, 2);
    for (size_t base : {2u, 3u}) {
        for (size_t target : {5u, 7u}) {
            QEL_TriangleGridOfDouble G(base);
            for (size_t k = 0; k < G.size(); ++k)
                G[k] = dist(rng);
            while (G.edgeSize() < target)
                G = raisedGrid(G);
            const std::uint64_t count = base - 1;
            const QEL_TriangleGridOfDouble full = G;
            const size_t p = target - 1;
            for (size_t i = count; i <= p; ++i)
                for (size_t j = count; i + j <= p; ++j)
                    if (p - i - j >= count)
                        G(i, j, p - i - j) = 50;
            QEL_CreationUtils::completeBezierTriangleGrid(G, count, count, count, false);
            for (size_t k = 0; k < G.size(); ++k)
                EXPECT_NEAR(G[k], full[k], 1e-11) << base << " " << target << " " << k;
        }
    }

    // Constant sides give the constant everywhere, zero counts included.
    for (bool mode : {false, true})
        for (auto counts : std::vector<std::vector<std::uint64_t>>{{1, 1, 1}, {0, 0, 0}, {2, 0, 1}, {0, 3, 0}}) {
            QEL_TriangleGridOfDouble G(8, -1.25);
            const size_t p = 7;
            for (size_t i = 0; i <= p; ++i)
                for (size_t j = 0; i + j <= p; ++j)
                    if (i >= std::max<std::uint64_t>(counts[0], 1) && j >= std::max<std::uint64_t>(counts[1], 1) &&
                        p - i - j >= std::max<std::uint64_t>(counts[2], 1))
                        G(i, j, p - i - j) = 3;
            QEL_CreationUtils::completeBezierTriangleGrid(G, counts[0], counts[1], counts[2], mode);
            for (size_t k = 0; k < G.size(); ++k)
                EXPECT_NEAR(G[k], -1.25, 1e-13) << mode << " " << k;
        }

    // Pairs of counts covering the edge leave the grid; an edge size 2 with counts 0, 0, 0 has
    // empty row ranges.
    QEL_TriangleGridOfDouble G(5, 1.0);
    G(1, 1, 2) = 4;
    const QEL_TriangleGridOfDouble kept = G;
    for (auto counts : std::vector<std::vector<std::uint64_t>>{{3, 2, 0}, {0, 4, 1}, {2, 1, 3}, {UINT64_MAX, 1, 1}})
        QEL_CreationUtils::completeBezierTriangleGrid(G, counts[0], counts[1], counts[2], false);
    EXPECT_TRUE(G == kept);
    QEL_TriangleGridOfDouble small(2);
    small[0] = 1;
    small[1] = 2;
    small[2] = 3;
    QEL_CreationUtils::completeBezierTriangleGrid(small, 0, 0, 0, false);
    EXPECT_EQ(small[0], 1);
    EXPECT_EQ(small[1], 2);
    EXPECT_EQ(small[2], 3);
    QEL_TriangleGridOfDouble big(6, 0.5);
    QEL_CreationUtils::completeBezierTriangleGrid(big, 0, 0, 5, true);
    QEL_TriangleGridOfDouble none;
    QEL_CreationUtils::completeBezierTriangleGrid(none, 0, 0, 0, true);
}

} // namespace
