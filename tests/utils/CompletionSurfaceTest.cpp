/*
 * Checks how the free inner control points of a NURBS surface are filled from the prescribed rows
 * and columns at its sides, and how those border points are copied from one surface to another. A
 * count pair gives the number of prescribed rows or columns at the start and end of a direction; a
 * call takes one pair each for u and v, or a direction with a single pair. Completion works in
 * place, so the tests read reference points or copy the surface before the call. Results are then
 * compared with closed formulas, textbook evaluation or the stored bits.
 */
#include "CompletionTruth.h"

#include "qel/math/Unset.h"
#include "qel/utils/ConstructionUtils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

using namespace completion_test;
using CU = QEL_ConstructionUtils;

namespace {

// A wavy net over clamped knots; rational with mild weights.
QEL_NurbsSurface3d_ptr wavy(size_t pu, std::vector<double> const& ku, size_t pv, std::vector<double> const& kv,
                            bool rational)
{
    const QEL_KnotVector KU = clampedKnots(pu, ku), KV = clampedKnots(pv, kv);
    const size_t nu = KU.getControlPointCount(), nv = KV.getControlPointCount();
    MatrixOfQEL_3dPoint net(nu, nv);
    QEL_MatrixOfDouble w(nu, nv);
    for (size_t i = 0; i < nu; ++i)
        for (size_t j = 0; j < nv; ++j) {
            const double x = static_cast<double>(i), y = static_cast<double>(j);
            net(i, j) = QEL_3dPoint(x + 0.2 * std::sin(y + x), y + 0.3 * std::cos(x), 0.3 * std::sin(1.7 * x) * y);
            // The weights stay between 0.95 and 1.05, so the net starts with positive weights
            // throughout.
            w(i, j) = 1.0 + 0.05 * std::cos(1.1 * x + 0.7 * y);
        }
    return surface3(KU, KV, net, rational ? &w : nullptr);
}

// The four corners of a skew quadrilateral and a bicubic net whose border points lie evenly on
// its straight edges; the inner points are unset.
QEL_NurbsSurface3d_ptr skewBorder(QEL_3dPoint const (&corner)[4])
{
    MatrixOfQEL_3dPoint net(4, 4);
    for (size_t i = 0; i < 4; ++i)
        for (size_t j = 0; j < 4; ++j)
            net(i, j) = QEL_3dPoint::Unset;
    // The corners run round the quadrilateral: 0 at (s, t) = (0, 0), 1 at (1, 0), 2 at (1, 1) and
    // 3 at (0, 1).
    auto bilinear = [&](double s, double t) {
        return QEL_3dPoint::Origin + (1 - s) * (1 - t) * (corner[0] - QEL_3dPoint::Origin) +
               s * (1 - t) * (corner[1] - QEL_3dPoint::Origin) + s * t * (corner[2] - QEL_3dPoint::Origin) +
               (1 - s) * t * (corner[3] - QEL_3dPoint::Origin);
    };
    // Each corner is written twice, with the same value, because s is exactly 0 or 1 there.
    for (size_t k = 0; k < 4; ++k) {
        const double s = k / 3.0;
        net(k, 0) = bilinear(s, 0);
        net(k, 3) = bilinear(s, 1);
        net(0, k) = bilinear(0, s);
        net(3, k) = bilinear(1, s);
    }
    // The v domain is twice as long as the u domain. Without inner knots the Greville abscissae
    // still divide either domain into even thirds, so the expected net does not depend on the
    // length.
    return surface3(clampedKnots(3, {0, 1}), clampedKnots(3, {0, 2}), net);
}

} // namespace

TEST(CompletionSurface, StraightEvenBordersGiveTheBilinearNet)
{
    const QEL_3dPoint corner[4] = {QEL_3dPoint(0, 0, 0), QEL_3dPoint(3, 0, 1), QEL_3dPoint(4, 5, -2),
                                   QEL_3dPoint(-1, 3, 2)};
    // With straight, evenly divided borders both settings of the last two arguments must give the
    // same points.
    for (bool flag : {false, true}) {
        QEL_NurbsSurface3d_ptr s = skewBorder(corner);
        const size_t ones[2] = {1, 1};
        ASSERT_TRUE(CU::completeSurface(s, ones, ones, flag, flag));
        for (size_t i = 1; i < 3; ++i)
            for (size_t j = 1; j < 3; ++j) {
                // For i = 1, j = 2 the corner weights are 2/9, 1/9, 2/9 and 4/9, which puts the
                // point at (7/9, 22/9, 5/9).
                const double u = i / 3.0, v = j / 3.0;
                const QEL_3dPoint expected =
                    QEL_3dPoint::Origin + (1 - u) * (1 - v) * (corner[0] - QEL_3dPoint::Origin) +
                    u * (1 - v) * (corner[1] - QEL_3dPoint::Origin) + u * v * (corner[2] - QEL_3dPoint::Origin) +
                    (1 - u) * v * (corner[3] - QEL_3dPoint::Origin);
                EXPECT_LT(point(s, i, j).Dist(expected), 1e-13) << i << j << flag;
            }
    }
}

// Two prescribed rows and columns at every side of a bicubic B-spline net: the border region
// stays bit for bit, and the surface keeps its position and cross derivative along all four sides.
TEST(CompletionSurface, CrossDerivativesAlongTheBorderStay)
{
    for (bool rational : {false, true}) {
        QEL_NurbsSurface3d_ptr s = wavy(3, {0.0, 0.4, 1.0, 1.5, 2.0}, 3, {0.0, 0.7, 1.2, 2.0}, rational);
        const QEL_NurbsSurface3d old(*s);
        // Degree 3 with four spans along u gives 7 points, and with three spans along v 6. Two
        // prescribed at each side leave rows 2 to 4 and columns 2 to 3 free.
        const size_t nu = 7, nv = 6;
        ASSERT_EQ(s->getControlPointCount(QEL_PARAM_U), nu);
        ASSERT_EQ(s->getControlPointCount(QEL_PARAM_V), nv);
        const size_t twos[2] = {2, 2};
        ASSERT_TRUE(CU::completeSurface(s, twos, twos, false, false));
        for (size_t i = 0; i < nu; ++i)
            for (size_t j = 0; j < nv; ++j)
                if (i < 2 || i >= nu - 2 || j < 2 || j >= nv - 2) {
                    QEL_3dPoint q;
                    old.getControlPoint(i, j, q);
                    EXPECT_EQ(point(s, i, j), q);
                }
        const TextbookNurbsSurface a = textbook(old), b = textbook(*s);
        for (double t : {0.0, 0.3, 1.1, 2.0}) {
            // Both domains end at 2, so the same t serves all four sides; t = 0 and t = 2 hit the
            // corners.
            const double params[4][2] = {{t, 0.0}, {t, 2.0}, {0.0, t}, {2.0, t}};
            for (auto const& uv : params) {
                double x[9], y[9];
                // Order 1 yields nine numbers: the position and the two first partial derivatives.
                // On a clamped side these depend only on the two outermost rows or columns, which
                // is why counts of 2 preserve them.
                a.evaluate(uv[0], uv[1], 1, x);
                b.evaluate(uv[0], uv[1], 1, y);
                for (int k = 0; k < 9; ++k)
                    EXPECT_NEAR(x[k], y[k], 1e-10 * std::max(1.0, std::fabs(x[k]))) << rational << " " << k;
            }
        }
        for (size_t i = 0; i < nu; ++i)
            for (size_t j = 0; j < nv; ++j) {
                EXPECT_GT(s->getControlWeight(i, j), 0.0);
            }
    }
}

TEST(CompletionSurface, NothingFreeOrNotClampedChangesNothing)
{
    // The net has 4 points in either direction, so the same count pairs leave nothing free along u
    // and along v.
    QEL_NurbsSurface3d_ptr s = wavy(3, {0, 1}, 2, {0, 1, 2}, false);
    const std::vector<double> before = stored(s);
    const size_t ones[2] = {1, 1};
    // SIZE_MAX + 1 wraps to 0, so a plain sum of the counts would look as if nothing were
    // prescribed.
    const size_t cases[][2] = {{2, 2}, {4, 0}, {SIZE_MAX, 1}, {1, SIZE_MAX}};
    for (auto const& c : cases) {
        // One direction without free points is enough to leave the whole net alone, and that
        // counts as success.
        EXPECT_TRUE(CU::completeSurface(s, c, ones, false, false));
        EXPECT_TRUE(CU::completeSurface(s, ones, c, true, true));
        EXPECT_TRUE(CU::completeSurface(QEL_PARAM_U, s, c, false));
    }
    EXPECT_TRUE(sameBits(stored(s), before));

    QEL_NurbsSurface3d_ptr open = wavy(3, {0, 1, 2}, 2, {0, 1, 2}, false);
    open->base().makeUniform(QEL_PARAM_V, QEL_Interval(0.0, 2.0));
    // The bits are compared before the completion along u further down, since that call succeeds
    // and may move points.
    const std::vector<double> openBefore = stored(open);
    EXPECT_FALSE(CU::completeSurface(open, ones, ones, false, false));
    EXPECT_FALSE(CU::completeSurface(QEL_PARAM_V, open, ones, false));
    // Along u it is clamped.
    EXPECT_TRUE(sameBits(stored(open), openBefore));
    EXPECT_TRUE(CU::completeSurface(QEL_PARAM_U, open, ones, false));

    EXPECT_FALSE(CU::completeSurface(QEL_NurbsSurface3d_ptr(), ones, ones, false, false));
    EXPECT_FALSE(CU::completeSurface(QEL_PARAM_U, QEL_NurbsSurface3d_ptr(), ones, false));
    EXPECT_FALSE(CU::completeSurface(s, nullptr, ones, false, false));
    EXPECT_FALSE(CU::completeSurface(QEL_PARAM_BOTH, s, ones, false));
    EXPECT_FALSE(CU::completeSurface(static_cast<QEL_ParamDirection>(7), s, ones, false));
    EXPECT_TRUE(sameBits(stored(s), before));
}

// uCounts (0, 2): row 0 is completed along v from its points in the prescribed columns and then
// kept as a prescribed row.
TEST(CompletionSurface, ASideWithCountZeroIsCompletedFromItsEnds)
{
    QEL_NurbsSurface3d_ptr s = wavy(3, {0, 1, 2}, 3, {0, 1, 2}, false);
    const size_t nu = 5, nv = 5;
    // Read before the call, which replaces the inner points of row 0 but has to keep these two.
    const QEL_3dPoint a = point(s, 0, 0), b = point(s, 0, nv - 1);
    const size_t uCounts[2] = {0, 2}, vCounts[2] = {1, 1};
    ASSERT_TRUE(CU::completeSurface(s, uCounts, vCounts, false, false));
    // The row from its end points: the straight segment, its points at the Greville abscissae.
    QEL_ListOfDouble g;
    s->getKnotVector(QEL_PARAM_V).getGrevilleAbscissae(g);
    // The abscissae are 0, 1/3, 1, 5/3 and 2 on a domain of length 2, so point 1 lies a sixth of
    // the way from a to b.
    for (size_t j = 0; j < nv; ++j)
        EXPECT_LT(point(s, 0, j).Dist(a + (g[j] / 2.0) * (b - a)), 1e-13) << j;
    (void)nu;
}

// Counts above the degree act as the degree in the one-direction form.
TEST(CompletionSurface, OneDirectionLimitsTheCountsToTheDegree)
{
    // Twelve rows are needed here: counts of 5 still leave two rows free, so the call cannot
    // return early as having nothing to do. Limited to 3 they leave six, as for t.
    QEL_NurbsSurface3d_ptr s = wavy(3, {0, 0.5, 1, 1.5, 2, 2.5, 3, 3.5, 4, 5}, 2, {0, 1}, false);
    ASSERT_EQ(s->getControlPointCount(QEL_PARAM_U), 12u);
    QEL_NurbsSurface3d_ptr t;
    t.Create(new QEL_NurbsSurface3d(*s));
    const size_t five[2] = {5, 5}, three[2] = {3, 3};
    ASSERT_TRUE(CU::completeSurface(QEL_PARAM_U, s, five, false));
    ASSERT_TRUE(CU::completeSurface(QEL_PARAM_U, t, three, false));
    EXPECT_TRUE(sameBits(stored(s), stored(t)));
    // Along v the rows are completed instead, the columns of u untouched.
    QEL_NurbsSurface3d_ptr r = wavy(2, {0, 1}, 3, {0, 1, 2, 3}, false);
    const QEL_NurbsSurface3d before(*r);
    const size_t ones[2] = {1, 1};
    ASSERT_TRUE(CU::completeSurface(QEL_PARAM_V, r, ones, false));
    for (size_t i = 0; i < 3; ++i) {
        QEL_3dPoint a, b;
        before.getControlPoint(i, 0, a);
        before.getControlPoint(i, 5, b);
        EXPECT_EQ(point(r, i, 0), a);
        EXPECT_EQ(point(r, i, 5), b);
        QEL_ListOfDouble g;
        r->getKnotVector(QEL_PARAM_V).getGrevilleAbscissae(g);
        // With one prescribed point per end each row becomes a straight segment. The abscissae are
        // 0, 1/3, 1, 2, 8/3 and 3, so point 2 lies a third of the way along.
        for (size_t j = 1; j < 5; ++j)
            EXPECT_LT(point(r, i, j).Dist(a + (g[j] / 3.0) * (b - a)), 1e-12);
    }
}

TEST(CompletionSurface, RestoreCopiesTheBorderRegion)
{
    QEL_NurbsSurface3d_ptr source = wavy(2, {0, 1, 2}, 2, {0, 1, 2, 3}, true);
    const size_t nu = 4, nv = 5;
    struct Case {
        size_t u0, u1, v0, v1;
    };
    for (Case const& k : {Case{1, 0, 0, 0}, Case{0, 2, 1, 0}, Case{1, 1, 1, 1}, Case{2, 2, 0, 0},
                          Case{SIZE_MAX, 1, 0, 0}, Case{0, 0, 3, SIZE_MAX - 1}}) {
        QEL_NurbsSurface3d_ptr target = wavy(2, {0, 1, 2}, 2, {0, 1, 2, 3}, true);
        // No source point comes near this marker, as the source's x and y stay above -0.5, so an
        // uncopied point is told apart from a copied one.
        for (size_t i = 0; i < nu; ++i)
            for (size_t j = 0; j < nv; ++j)
                target->setControlPoint(i, j, QEL_3dPoint(-1, -1, -1));
        const size_t u[2] = {k.u0, k.u1}, v[2] = {k.v0, k.v1};
        ASSERT_TRUE(CU::restoreSurface(source, target, u, v));
        // Comparing with the remainder avoids a sum that could wrap: 3 + (SIZE_MAX - 1) would give
        // 1. The test of the first count comes first, so the subtraction cannot wrap either.
        const bool all = k.u0 >= nu || k.u1 >= nu - k.u0 || k.v0 >= nv || k.v1 >= nv - k.v0;
        for (size_t i = 0; i < nu; ++i)
            for (size_t j = 0; j < nv; ++j) {
                // The sums are reached only when the counts leave something free, so they stay
                // small. Case (0, 2, 1, 0) copies rows 2 and 3 and column 0, 12 of the 20 points.
                const bool border = all || i < k.u0 || i + k.u1 >= nu || j < k.v0 || j + k.v1 >= nv;
                const QEL_3dPoint expected = border ? point(source, i, j) : QEL_3dPoint(-1, -1, -1);
                EXPECT_LT(point(target, i, j).Dist(expected), 1e-15) << i << j;
            }
    }
    const size_t ones[2] = {1, 1};
    // Same degrees and knots as the source but without weights: a rational and a polynomial
    // surface do not match.
    QEL_NurbsSurface3d_ptr other = wavy(2, {0, 1, 2}, 2, {0, 1, 2, 3}, false);
    EXPECT_FALSE(CU::restoreSurface(source, other, ones, ones));
    EXPECT_FALSE(CU::restoreSurface(source, QEL_NurbsSurface3d_ptr(), ones, ones));
}
