/*
 * Bundles the many arguments of the scattered surface fits, so that a test sets only what it
 * varies. A test samples a known RationalNet, may add derivative conditions, fixed indices or
 * weights, and then calls the fit, whose net the checks below compare with the expected one. The
 * piecewise and the plain fit get the same arguments, so one prepared case serves both.
 */
#pragma once

#include "FitLists.h"
#include "RationalNetTruth.h"
#include "qel/fitting/ApproxUtils.h"

#include <gtest/gtest.h>

#include <cstddef>

// The arguments of the scattered net fits, filled from a known surface, and the checks the net
// fit tests share.
namespace fit_test {

// Copying a case and changing one member gives a variant, but the copy shares the list behind
// pointWeights.
struct Scattered {
    ListOfQEL_3dPoint points;
    ListOfQEL_2dPoint params;
    // Indices into points and params.
    QEL_ListOfSizeType fixed;
    // Not owned: the list must outlive each fit and hold one weight per point.
    const QEL_ListOfDouble* pointWeights = nullptr;
    // derivs[k][q] belongs to derivParams[k][q]; lists of unequal length make the fit return
    // false.
    ListOfQEL_3dVector derivs[5];  // u, v, uu, uv, vv
    ListOfQEL_2dPoint derivParams[5];
    // -1 leaves a direction open. Seam 2 makes the last three control rows repeat the first three.
    int seamU = -1, seamV = -1;
    // Chooses the larger of the u and v weights over their product: a corner with 10 in each
    // direction gets 10, not 100.
    bool maxPointWeight = false;

    // Replaces points and parameters together, so they stay paired; fixed indices, weights and
    // conditions are kept.
    void sample(const RationalNet& s, const ListOfQEL_2dPoint& at)
    {
        params = at;
        points.RemoveAll(true);
        for (size_t k = 0; k < at.size(); ++k)
            points.Append(s.point(at[k][0], at[k][1]));
    }
    // Conditions of kind k at the parameters.
    void condition(size_t k, const RationalNet& s, const ListOfQEL_2dPoint& at)
    {
        // Derivative orders in u and v, in the order of derivs: k = 3 reads {1, 1}, the mixed
        // derivative. k must be below 5, as it is not checked.
        static const size_t orders[5][2] = {{1, 0}, {0, 1}, {2, 0}, {1, 1}, {0, 2}};
        derivParams[k] = at;
        derivs[k].RemoveAll(true);
        for (size_t q = 0; q < at.size(); ++q)
            derivs[k].Append(s.derivative(at[q][0], at[q][1], orders[k][0], orders[k][1]));
    }
    // The piecewise (separate) or the plain fit of the values.
    template <class LV, class MV>
    bool fitWith(bool separate, const LV& values, const QEL_KnotVector& ku, const QEL_KnotVector& kv,
                 const QEL_MatrixOfDouble* w, MV& out, const QEL_ApproxUtils::Weight& wu = QEL_ApproxUtils::Weight(),
                 const QEL_ApproxUtils::Weight& wv = QEL_ApproxUtils::Weight()) const
    {
        if (separate)
            return QEL_ApproxUtils::evalDeBoorNetSeparate(values, params, fixed, pointWeights, derivs[0], derivParams[0],
                                                          derivs[1], derivParams[1], derivs[2], derivParams[2],
                                                          derivs[3], derivParams[3], derivs[4], derivParams[4], ku, kv,
                                                          seamU, seamV, w, out, wu, wv, maxPointWeight);
        return QEL_ApproxUtils::evalDeBoorNet(values, params, fixed, pointWeights, derivs[0], derivParams[0], derivs[1],
                                              derivParams[1], derivs[2], derivParams[2], derivs[3], derivParams[3],
                                              derivs[4], derivParams[4], ku, kv, seamU, seamV, w, out, wu, wv,
                                              maxPointWeight);
    }
    bool fit(bool separate, const QEL_KnotVector& ku, const QEL_KnotVector& kv, const QEL_MatrixOfDouble* w,
             MatrixOfQEL_3dPoint& out, const QEL_ApproxUtils::Weight& wu = QEL_ApproxUtils::Weight(),
             const QEL_ApproxUtils::Weight& wv = QEL_ApproxUtils::Weight()) const
    {
        return fitWith(separate, points, ku, kv, w, out, wu, wv);
    }
    // Subtracting the origin keeps the coordinates, so a vector fit can be compared with the point
    // fit.
    ListOfQEL_3dVector vectors() const
    {
        ListOfQEL_3dVector v;
        for (size_t k = 0; k < points.size(); ++k)
            v.Append(points[k] - QEL_3dPoint::Origin);
        return v;
    }
};

// Stops at the first coordinate outside the tolerance, which applies to each axis and not to the
// distance.
inline void expectNet(const MatrixOfQEL_3dPoint& actual, const MatrixOfQEL_3dPoint& expected, double tol)
{
    ASSERT_EQ(actual.rowCount(), expected.rowCount());
    ASSERT_EQ(actual.columnCount(), expected.columnCount());
    for (size_t i = 0; i < expected.rowCount(); ++i)
        for (size_t j = 0; j < expected.columnCount(); ++j)
            for (size_t c = 0; c < 3; ++c)
                ASSERT_NEAR(actual(i, j)[c], expected(i, j)[c], tol) << "control point " << i << ", " << j;
}

// The vector net equals the point net number for number.
inline void expectSameNumbers(const MatrixOfQEL_3dVector& vectors, const MatrixOfQEL_3dPoint& points)
{
    ASSERT_EQ(vectors.rowCount(), points.rowCount());
    ASSERT_EQ(vectors.columnCount(), points.columnCount());
    // Exact equality, since both value types should pass through the same arithmetic.
    for (size_t e = 0; e < points.size(); ++e)
        for (size_t c = 0; c < 3; ++c)
            EXPECT_EQ(vectors[e][c], points[e][c]);
}

}  // namespace fit_test
