#include "KnotTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace knot_test;

namespace {

using V = std::vector<double>;

TEST(KnotVectorPieces, EqualityAndTolerance)
{
    const QEL_KnotVector a = knots(3, {0, 0, 0, 1, 2, 2, 2});
    EXPECT_TRUE(a == knots(3, {0, 0, 0, 1, 2, 2, 2}));
    EXPECT_FALSE(a != knots(3, {0, 0, 0, 1, 2, 2, 2}));
    EXPECT_FALSE(a == knots(3, {0, 0, 0, 1.5, 2, 2, 2}));
    EXPECT_FALSE(a == knots(2, {0, 0, 0, 1, 2, 2, 2}));
    EXPECT_FALSE(a == knots(3, {0, 0, 0, 1, 1.5, 2, 2, 2}));
    EXPECT_TRUE(a.isEqual(knots(3, {0, 0, 0, 1 + 1e-9, 2, 2, 2}), 1e-8));
    EXPECT_FALSE(a.isEqual(knots(3, {0, 0, 0, 1 + 1e-7, 2, 2, 2}), 1e-8));
    EXPECT_FALSE(a.isEqual(knots(2, {0, 0, 0, 1, 2, 2, 2}), 1.0));
}

TEST(KnotVectorPieces, Inclusion)
{
    const QEL_KnotVector coarse = knots(3, {0, 0, 0, 1, 2, 3, 3, 3});
    QEL_KnotVector fine = coarse;
    ASSERT_TRUE(fine.insertKnot(1.5, 1));
    ASSERT_TRUE(fine.insertKnot(2.5, 2));
    QEL_ListOfDouble extra = listOf({99});
    EXPECT_TRUE(fine.includes(coarse, extra, 1e-9));
    EXPECT_EQ(toVector(extra), (V{1.5, 2.5, 2.5}));
    EXPECT_FALSE(coarse.includes(fine, extra, 1e-9));
    EXPECT_EQ(extra.size(), 0u);
    EXPECT_TRUE(coarse.includes(coarse, extra, 1e-9));
    EXPECT_EQ(extra.size(), 0u);
    // Within the tolerance a knot counts as present.
    EXPECT_TRUE(knots(3, {0, 0, 0, 1 + 1e-8, 1.5, 2, 3, 3, 3}).includes(coarse, extra, 1e-6));
    EXPECT_EQ(toVector(extra), (V{1.5}));
    // A knot of the other that this one lacks.
    EXPECT_FALSE(knots(3, {0, 0, 0, 1, 1.5, 3, 3, 3}).includes(coarse, extra, 1e-9));
    EXPECT_EQ(extra.size(), 0u);
    // Different ends (periodic against clamped) do not include each other.
    EXPECT_FALSE(knots(3, {-2, -1, 0, 1, 2, 3, 4, 5}).includes(coarse, extra, 1e-9));
    // Unclamped, non-periodic ends are compared knot by knot.
    QEL_KnotVector open = knots(2, {-1, 0, 1, 2, 3, 5});
    QEL_KnotVector openFine = knots(2, {-1, 0, 0.5, 1, 2, 3, 5});
    EXPECT_TRUE(openFine.includes(open, extra, 1e-9));
    EXPECT_EQ(toVector(extra), (V{0.5}));
}

TEST(KnotVectorPieces, GrevilleAbscissae)
{
    const QEL_KnotVector kv = knots(3, {0, 0, 0, 1, 2, 2, 2});
    QEL_ListOfDouble g;
    ASSERT_TRUE(kv.getGrevilleAbscissae(g));
    ASSERT_EQ(g.size(), 5u);
    const double expected[] = {0, 1.0 / 3.0, 1, 5.0 / 3.0, 2};
    for (size_t i = 0; i < 5; ++i)
        EXPECT_DOUBLE_EQ(g[i], expected[i]);
    EXPECT_EQ(kv.getGrevilleAbscissa(5), QEL_UNSET);

    // Knots near the largest double: the sums overflow, the means are finite and scale with them.
    const double s = 0x1p1022;
    const QEL_KnotVector huge = knots(3, {0, 0, 0, 1 * s, 2 * s, 2 * s, 2 * s});
    ASSERT_TRUE(huge.isValid(false));
    ASSERT_TRUE(huge.getGrevilleAbscissae(g));
    ASSERT_EQ(g.size(), 5u);
    for (size_t i = 0; i < 5; ++i)
        EXPECT_DOUBLE_EQ(g[i], expected[i] * s) << i;

    // The knot of an abscissa, inserted, creates a control point with exactly that abscissa.
    for (double target : {0.1, 0.5, 0.9, 1.2, 1.9}) {
        double local = -1.0;
        const double x = kv.getKnotOfGrevilleAbscissa(target, &local);
        ASSERT_NE(x, QEL_UNSET) << target;
        EXPECT_GT(local, 0.0);
        EXPECT_LT(local, 1.0);
        QEL_KnotVector refined = kv;
        ASSERT_TRUE(refined.insertKnot(x, 1)) << target;
        QEL_ListOfDouble after;
        refined.getGrevilleAbscissae(after);
        bool found = false;
        for (size_t i = 0; i < after.size(); ++i)
            found = found || std::fabs(after[i] - target) < 1e-12;
        EXPECT_TRUE(found) << target;
    }
    double local = -1.0;
    EXPECT_EQ(kv.getKnotOfGrevilleAbscissa(1.0, &local), QEL_UNSET);
    EXPECT_EQ(kv.getKnotOfGrevilleAbscissa(2.5, &local), QEL_UNSET);
    EXPECT_EQ(kv.getKnotOfGrevilleAbscissa(std::numeric_limits<double>::quiet_NaN(), &local), QEL_UNSET);
    EXPECT_EQ(local, -1.0);
}

TEST(KnotVectorPieces, InsertGrevilleAbscissa)
{
    // Quadratic on [0, 4]; abscissae 0, 0.5, 1.5, 3, 4. The knot for g is 2 g - k[i+1].
    const QEL_KnotVector kv = knots(2, {0, 0, 1, 2, 4, 4});
    struct Case {
        double g, ratio;
        double knot; // the knot that must appear
    } cases[] = {
        {2.25, 0.1, 2.5},             // x = 2.5, clear of both neighbours
        {1.5 + 1e-5, 0.1, 1.0 + 0.1}, // x = 1 + 2e-5, too close to 1: moved to 1 + r (2 - 1)
        {1.5 + 1e-5, 0.5, 1.0 + 0.25}, // ratio capped at 0.25
        {1.5 + 1e-5, 0.0, 1.0 + 0.001}, // and at least 0.001
        {2.0, 0.1, 2.0 + 0.1 * 2.0},   // x = 2 is a knot: moved towards the farther neighbour 4
    };
    for (const Case& c : cases) {
        QEL_KnotVector work = kv;
        const size_t index = work.insertGrevilleAbscissa(c.g, 1e-4, c.ratio);
        ASSERT_NE(index, NONE) << c.g << " " << c.ratio;
        EXPECT_NEAR(work.getKnotValue(index), c.knot, 1e-12) << c.g << " " << c.ratio;
        EXPECT_EQ(work.getKnotCount(), kv.getKnotCount() + 1);
    }
    QEL_KnotVector work = kv;
    EXPECT_EQ(work.insertGrevilleAbscissa(1.5, 1e-4, 0.1), NONE); // an existing abscissa
    EXPECT_EQ(work.insertGrevilleAbscissa(5.0, 1e-4, 0.1), NONE);
    EXPECT_EQ(work.insertGrevilleAbscissa(2.25, 1e-4, std::numeric_limits<double>::quiet_NaN()), NONE);
    EXPECT_EQ(work, kv);
    // A span shorter than twice the gap takes no knot.
    QEL_KnotVector narrow = knots(2, {0, 0, 1, 1.0001, 2, 2});
    EXPECT_EQ(narrow.insertGrevilleAbscissa(narrow.getGrevilleAbscissa(2) + 1e-5, 1e-3, 0.1), NONE);
}

TEST(KnotVectorPieces, LinkedAndDisjunctPieces)
{
    struct Case {
        size_t degree;
        V stored;
        std::vector<V> linked, disjunct;
        bool mergesBack; // merging the linked pieces gives the original
    } cases[] = {
        {3, {0, 0, 0, 1, 1, 1, 2, 2, 2}, {{0, 0, 0, 1, 1, 1}, {1, 1, 1, 2, 2, 2}}, {{0, 0, 0, 1, 1, 1, 2, 2, 2}}, true},
        // A knot of multiplicity p + 1 splits both ways; its extra copy is lost.
        {2, {0, 0, 1, 1, 1, 2, 3, 3}, {{0, 0, 1, 1}, {1, 1, 2, 3, 3}}, {{0, 0, 1, 1}, {1, 1, 2, 3, 3}}, false},
        // Unclamped outer knots stay on the outer pieces.
        {2, {-1, 0, 1, 1, 2, 3}, {{-1, 0, 1, 1}, {1, 1, 2, 3}}, {{-1, 0, 1, 1, 2, 3}}, false},
        {2, {0, 0, 1, 2, 2}, {{0, 0, 1, 2, 2}}, {{0, 0, 1, 2, 2}}, true},
        {3, {0, 0, 0, 1, 1, 1, 2, 3, 3, 3, 4, 4, 4}, {{0, 0, 0, 1, 1, 1}, {1, 1, 1, 2, 3, 3, 3}, {3, 3, 3, 4, 4, 4}}, {{0, 0, 0, 1, 1, 1, 2, 3, 3, 3, 4, 4, 4}}, true},
    };
    for (const Case& c : cases) {
        const QEL_KnotVector kv(c.degree, listOf(c.stored));
        ASSERT_TRUE(kv.isValid(false));
        ListOfQEL_KnotVector pieces;
        ASSERT_TRUE(kv.getLinkedKnotVectors(pieces));
        ASSERT_EQ(pieces.size(), c.linked.size()) << ::testing::PrintToString(c.stored);
        for (size_t i = 0; i < pieces.size(); ++i) {
            EXPECT_EQ(storedKnots(pieces[i]), c.linked[i]);
            EXPECT_EQ(pieces[i].getDegree(), c.degree);
        }
        if (c.mergesBack) {
            EXPECT_EQ(QEL_KnotVector(pieces), kv) << "merging the linked pieces gives the original back";
        }
        ASSERT_TRUE(kv.getDisjunctKnotVectors(pieces));
        ASSERT_EQ(pieces.size(), c.disjunct.size()) << ::testing::PrintToString(c.stored);
        for (size_t i = 0; i < pieces.size(); ++i)
            EXPECT_EQ(storedKnots(pieces[i]), c.disjunct[i]);
    }
    ListOfQEL_KnotVector pieces;
    pieces.Append(QEL_KnotVector());
    EXPECT_FALSE(QEL_KnotVector().getLinkedKnotVectors(pieces));
    EXPECT_EQ(pieces.size(), 0u);
}

TEST(KnotVectorPieces, Merging)
{
    ListOfQEL_KnotVector pieces;
    EXPECT_FALSE(QEL_KnotVector(pieces).isValid(true));
    pieces.Append(knots(2, {0, 0, 1, 1}));
    EXPECT_EQ(QEL_KnotVector(pieces), knots(2, {0, 0, 1, 1}));
    // Degrees are raised to the highest; unclamped ends are clamped first.
    pieces.Append(knots(3, {1, 1, 1, 1.5, 2, 2, 2}));
    pieces.Append(knots(2, {1, 2, 3, 4, 5}));
    const QEL_KnotVector merged(pieces);
    EXPECT_EQ(merged.getDegree(), 3u);
    EXPECT_EQ(storedKnots(merged), (V{0, 0, 0, 1, 1, 1, 1.5, 2, 2, 2, 3, 3, 4, 4, 4}));
    EXPECT_TRUE(merged.isValid(false));
    // One invalid piece spoils the merge.
    pieces.Append(QEL_KnotVector());
    EXPECT_FALSE(QEL_KnotVector(pieces).isValid(true));
}

} // namespace
