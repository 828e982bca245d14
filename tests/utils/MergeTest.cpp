/*
 * Checks that `mergeCurve` and `mergeSurface` compute (1 - t) * first + t * second over the stored
 * doubles, and that the output may be one of the inputs. The helpers build operands whose knots
 * depend only on the point counts, so equal counts give mergeable shapes that differ only through
 * `offset`. Refused calls are tested by comparing the targets bit for bit with a copy taken
 * beforehand.
 */
#include "CompletionTruth.h"

#include "qel/utils/ConstructionUtils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

using namespace completion_test;
using CU = QEL_ConstructionUtils;

namespace {

// Point i is (i, offset, offset * i), with weight 1 + offset + 0.5 * i: offset 3 and i = 2 give
// (2, 3, 6) with weight 5. A non-rational curve passes an empty weight list.
QEL_NurbsCurve3d_ptr line(size_t n, double offset, bool rational)
{
    std::vector<QEL_3dPoint> pts;
    std::vector<double> w;
    for (size_t i = 0; i < n; ++i) {
        pts.emplace_back(static_cast<double>(i), offset, offset * i);
        if (rational)
            w.push_back(1.0 + offset + 0.5 * i);
    }
    return curve3(QEL_KnotVector(2, n, QEL_Interval(0.0, 1.0), true), pts, w);
}

QEL_NurbsSurface3d_ptr patch(size_t nu, size_t nv, double offset, bool rational)
{
    MatrixOfQEL_3dPoint net(nu, nv);
    QEL_MatrixOfDouble w(nu, nv);
    for (size_t i = 0; i < nu; ++i)
        for (size_t j = 0; j < nv; ++j) {
            net(i, j) = QEL_3dPoint(static_cast<double>(i), static_cast<double>(j), offset * (i + j));
            // Filled in both cases, but handed on only for a rational patch; otherwise the null
            // pointer below stands for no weights.
            w(i, j) = 1.0 + offset + 0.25 * i;
        }
    return surface3(QEL_KnotVector(2, nu, QEL_Interval(0.0, 1.0), true), QEL_KnotVector(1, nv, QEL_Interval(0.0, 1.0), true),
                    net, rational ? &w : nullptr);
}

} // namespace

TEST(Merge, CurveEndsOfTheBlendAreTheInputs)
{
    for (bool rational : {false, true}) {
        // C starts from an offset of its own, so a merge that returned true without writing would
        // fail the comparisons.
        QEL_NurbsCurve3d_ptr A = line(5, 1.0, rational), B = line(5, 3.0, rational), C = line(5, 9.0, rational);
        ASSERT_TRUE(CU::mergeCurve(0.0, A, B, C));
        EXPECT_TRUE(sameBits(stored(C), stored(A)));
        ASSERT_TRUE(CU::mergeCurve(1.0, A, B, C));
        EXPECT_TRUE(sameBits(stored(C), stored(B)));
        // Between the ends rounding is allowed, so values are compared as doubles and not as bits.
        // In the plain case every y becomes 0.75 * 1 + 0.25 * 3 = 1.5.
        ASSERT_TRUE(CU::mergeCurve(0.25, A, B, C));
        const std::vector<double> a = stored(A), b = stored(B), c = stored(C);
        for (size_t k = 0; k < c.size(); ++k)
            EXPECT_DOUBLE_EQ(c[k], 0.75 * a[k] + 0.25 * b[k]);
        // The blend moves the shape: the point at a parameter comes from the blended homogeneous net.
        if (!rational) {
            const QEL_3dVector a3 = A->getPointAt(0.3, QEL_LIMIT_FROM_BELOW) - QEL_3dPoint::Origin;
            const QEL_3dVector b3 = B->getPointAt(0.3, QEL_LIMIT_FROM_BELOW) - QEL_3dPoint::Origin;
            EXPECT_LT(C->getPointAt(0.3, QEL_LIMIT_FROM_BELOW).Dist(QEL_3dPoint::Origin + 0.75 * a3 + 0.25 * b3), 1e-13);
        }
    }
}

// Homogeneous blending averages the weights too: with different weights the Cartesian result
// is not the mean of the Cartesian points.
TEST(Merge, RationalBlendAveragesHomogeneousCoordinates)
{
    QEL_NurbsCurve3d_ptr A = line(4, 0.0, true), B = line(4, 2.0, true);
    ASSERT_TRUE(CU::mergeCurve(0.5, A, B, A));
    // The merge overwrote A, so the expected values need freshly built operands.
    QEL_NurbsCurve3d_ptr a = line(4, 0.0, true), b = line(4, 2.0, true);
    for (size_t i = 0; i < 4; ++i) {
        const double wa = a->getControlWeight(i), wb = b->getControlWeight(i);
        EXPECT_DOUBLE_EQ(A->getControlWeight(i), 0.5 * (wa + wb));
        QEL_3dPoint pa, pb, p;
        a->getControlPoint(i, pa);
        b->getControlPoint(i, pb);
        A->getControlPoint(i, p);
        // The factor 0.5 cancels between points and weights. For i = 1 the weights are 1.5 and 3.5
        // and the y values 0 and 2, giving 7 / 5 = 1.4 where a plain mean would give 1.
        const QEL_3dPoint expected =
            QEL_3dPoint::Origin + (wa * (pa - QEL_3dPoint::Origin) + wb * (pb - QEL_3dPoint::Origin)) / (wa + wb);
        EXPECT_LT(p.Dist(expected), 1e-14);
    }
}

TEST(Merge, SurfacesBlendInPlace)
{
    for (bool rational : {false, true}) {
        QEL_NurbsSurface3d_ptr A = patch(3, 4, 0.5, rational), B = patch(3, 4, 2.0, rational);
        // Copied before the merge, because B is both operand and output.
        const std::vector<double> a = stored(A), b = stored(B);
        ASSERT_TRUE(CU::mergeSurface(0.6, A, B, B));
        const std::vector<double> c = stored(B);
        for (size_t k = 0; k < c.size(); ++k)
            EXPECT_DOUBLE_EQ(c[k], 0.4 * a[k] + 0.6 * b[k]);
        // Extrapolating a surface with itself keeps it.
        EXPECT_TRUE(CU::mergeSurface(-0.5, A, A, A));
        // The factors 1.5 and -0.5 sum to 1, but rounding may change the last bits, hence a
        // tolerance that grows with values above 1.
        const std::vector<double> again = stored(A);
        for (size_t k = 0; k < a.size(); ++k)
            EXPECT_NEAR(again[k], a[k], 1e-14 * std::max(1.0, std::fabs(a[k])));
    }
}

TEST(Merge, RefusalsWriteNothing)
{
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    QEL_NurbsCurve3d_ptr A = line(4, 0.0, true), B = line(4, 1.0, true), C = line(4, 5.0, true);
    QEL_NurbsCurve3d_ptr longer = line(5, 1.0, true), plain = line(4, 1.0, false);
    const std::vector<double> c = stored(C);
    EXPECT_FALSE(CU::mergeCurve(0.5, A, longer, C));
    EXPECT_FALSE(CU::mergeCurve(0.5, A, B, longer));
    EXPECT_FALSE(CU::mergeCurve(0.5, A, plain, C));
    EXPECT_FALSE(CU::mergeCurve(nan, A, B, C));
    EXPECT_FALSE(CU::mergeCurve(inf, A, B, C));
    EXPECT_FALSE(CU::mergeCurve(0.5, QEL_NurbsCurve3d_ptr(), B, C));
    EXPECT_FALSE(CU::mergeCurve(0.5, A, B, QEL_NurbsCurve3d_ptr()));
    // Extrapolation that drives a weight below zero gives no curve.
    EXPECT_FALSE(CU::mergeCurve(-40.0, A, B, C));
    // At -40 the first weights, 1 and 2, would blend to 41 * 1 - 40 * 2 = -39. One comparison here
    // covers all the refusals above that target C.
    EXPECT_TRUE(sameBits(stored(C), c));

    QEL_NurbsCurve2d_ptr a2, b2;
    EXPECT_FALSE(CU::mergeCurve(0.5, a2, b2, a2));

    // S and T both hold 12 points, so only the counts per direction tell them apart; R matches S
    // in size but is rational.
    QEL_NurbsSurface3d_ptr S = patch(3, 4, 0.0, false), T = patch(4, 3, 1.0, false), R = patch(3, 4, 1.0, true);
    const std::vector<double> s = stored(S);
    EXPECT_FALSE(CU::mergeSurface(0.5, S, T, S));
    EXPECT_FALSE(CU::mergeSurface(0.5, S, R, S));
    EXPECT_FALSE(CU::mergeSurface(nan, S, S, S));
    EXPECT_FALSE(CU::mergeSurface(0.5, S, QEL_NurbsSurface3d_ptr(), S));
    EXPECT_TRUE(sameBits(stored(S), s));
}
