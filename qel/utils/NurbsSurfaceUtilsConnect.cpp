/*
 * Joins the end of one NURBS surface to the start of another along one direction, by position
 * alone or also with a common tangent direction across the seam. connectSurfaces moves both border
 * rows to their midpoints M. If reach and the requested continuity allow it, the row beside the
 * seam on either side is placed anew, by a rule chosen from the number of points along the seam
 * and the leg ratios at its two ends. Old points are copied out first and written back last. Once
 * the copies are made, a false result still leaves the position join written.
 */
#include "qel/utils/NurbsSurfaceUtils.h"

#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/utils/CreationUtils.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Shortest distance between the seam and a neighbouring corner point from which a tangent
// direction is taken.
const double MIN_LEG = 0.001;
const double SAME_RATIO = 1.490116119385e-8;

// Control point (index across dir, index along the other direction).
struct RowAccess {
    QEL_ParamDirection dir;
    QEL_3dPoint get(QEL_NurbsSurface3d const& S, size_t i, size_t j) const
    {
        QEL_3dPoint p;
        if (dir == QEL_PARAM_U)
            S.getControlPoint(i, j, p);
        else
            S.getControlPoint(j, i, p);
        return p;
    }
    void set(QEL_NurbsSurface3d& S, size_t i, size_t j, QEL_3dPoint const& p) const
    {
        if (dir == QEL_PARAM_U)
            S.setControlPoint(i, j, p);
        else
            S.setControlPoint(j, i, p);
    }
};

// The highest continuity, at most 1, that S has rows for: degree 1 with 2 rows gives 0, degree 3
// with 4 rows gives min(3, 2, 1) = 1. Capping at 64 before the cast keeps huge counts inside int
// without changing the result.
int reach(QEL_NurbsSurface3d const& S, QEL_ParamDirection dir)
{
    const int p = static_cast<int>(std::min<size_t>(S.getDegree(dir), 64));
    const int n = static_cast<int>(std::min<size_t>(S.getControlPointCount(dir), 64));
    return std::min(std::min(p, n - 2), 1);
}

// The new neighbours of the inner rows when the leg ratios differ at the first and the last
// row: the cross vectors T0, B_j - A_j, T1 lose one Bezier degree and are scaled linearly from
// alpha0 to alpha1 (the A side) and from beta0 to beta1 (the B side). False when they cannot be
// had or are not finite.
bool innerRowsByBezierScaling(std::vector<QEL_3dPoint> const& M, std::vector<QEL_3dPoint> const& A,
                              std::vector<QEL_3dPoint> const& B, QEL_3dVector const& T0, QEL_3dVector const& T1,
                              double const (&alpha)[2], double const (&beta)[2], std::vector<QEL_3dPoint>& newA,
                              std::vector<QEL_3dPoint>& newB)
{
    const size_t m = M.size();
    ListOfQEL_3dVector cross;
    cross.Append(T0);
    for (size_t j = 1; j + 1 < m; ++j)
        cross.Append(B[j] - A[j]);
    cross.Append(T1);
    if (!QEL_CreationUtils::decrementBezierDegree(cross, 0, 0))
        return false;
    // The reduced polygon is needed twice, once per side. Scaling by a linear factor brings each
    // copy back to m vectors, which the size test confirms.
    ListOfQEL_3dVector towardsA(cross);
    if (!QEL_CreationUtils::scaleBezierPolygon(towardsA, alpha[0], alpha[1]) ||
        !QEL_CreationUtils::scaleBezierPolygon(cross, beta[0], beta[1]) || towardsA.size() != m || cross.size() != m)
        return false;
    // Work copies, so a non-finite value leaves newA and newB as the caller filled them. The
    // corner entries carry over unchanged.
    std::vector<QEL_3dPoint> rowsA(newA), rowsB(newB);
    for (size_t j = 1; j + 1 < m; ++j) {
        rowsA[j] = M[j] - towardsA[j];
        rowsB[j] = M[j] + cross[j];
        for (size_t c = 0; c < 3; ++c)
            if (!std::isfinite(rowsA[j][c]) || !std::isfinite(rowsB[j][c]))
                return false;
    }
    newA.swap(rowsA);
    newB.swap(rowsB);
    return true;
}

} // namespace

namespace QEL_NurbsSurfaceUtils {

bool connectSurfaces(QEL_ParamDirection dir, QEL_NurbsSurface3d_ptr& first, QEL_NurbsSurface3d_ptr& second,
                     int continuity)
{
    if ((dir != QEL_PARAM_U && dir != QEL_PARAM_V) || first.IsNull() || second.IsNull() || !first->isValid() ||
        !second->isValid())
        return false;
    QEL_NurbsSurface3d& S1 = *first;
    QEL_NurbsSurface3d& S2 = *second;
    // Only at a clamped end do the outer control points describe the surface border, so that
    // moving them moves the border itself.
    if (!S1.isClamped(dir, QEL_CURVE_END) || !S2.isClamped(dir, QEL_CURVE_START))
        return false;
    const QEL_ParamDirection other = dir == QEL_PARAM_U ? QEL_PARAM_V : QEL_PARAM_U;
    const size_t m = S1.getControlPointCount(other);
    if (m != S2.getControlPointCount(other) || m == 0)
        return false;
    const size_t c1 = S1.getControlPointCount(dir);
    // Requests above 1 are treated as 1. A negative continuity gives k < 0, which changes nothing
    // and still counts as success.
    const int k = std::min(std::min(continuity, 1), std::max(reach(S1, dir), reach(S2, dir)));
    if (k < 0)
        return true;
    const RowAccess at{dir};
    // Every new row comes from the old ones before anything is written: the same surface may
    // be given twice to close it.
    std::vector<QEL_3dPoint> M(m), A(m), B(m);
    for (size_t j = 0; j < m; ++j) {
        const QEL_3dPoint e = at.get(S1, c1 - 1, j);
        M[j] = e + 0.5 * (at.get(S2, 0, j) - e);
        A[j] = at.get(S1, c1 - 2, j);
        B[j] = at.get(S2, 1, j);
    }
    // Closes the gap alone. The two failure exits below call it too, so false can mean that the
    // borders meet without a common tangent.
    auto writePosition = [&]() {
        for (size_t j = 0; j < m; ++j) {
            at.set(S1, c1 - 1, j, M[j]);
            at.set(S2, 0, j, M[j]);
        }
    };
    if (k < 1) {
        writePosition();
        return true;
    }
    const size_t last = m - 1;
    const QEL_3dVector a0 = M[0] - A[0], b0 = B[0] - M[0], a1 = M[last] - A[last], b1 = B[last] - M[last];
    const double la0 = a0.Length(), lb0 = b0.Length(), la1 = a1.Length(), lb1 = b1.Length();
    // Written as a negated >= so that a NaN length also ends here.
    if (!(la0 >= MIN_LEG && lb0 >= MIN_LEG && la1 >= MIN_LEG && lb1 >= MIN_LEG)) {
        writePosition();
        return false;
    }
    const QEL_3dVector T0 = a0 + b0, T1 = a1 + b1;
    // T0 equals B[0] - A[0] and is shared out by the old leg lengths: legs 1 and 3 give alpha0 =
    // 0.25 and beta0 = 0.75. As the two add up to 1, the new A, M and the new B lie on one line
    // and still span T0.
    const double alpha0 = la0 / (la0 + lb0), beta0 = lb0 / (la0 + lb0);
    const double alpha1 = la1 / (la1 + lb1), beta1 = lb1 / (la1 + lb1);
    const QEL_3dVector a0n = alpha0 * T0, b0n = beta0 * T0, a1n = alpha1 * T1, b1n = beta1 * T1;
    std::vector<QEL_3dPoint> newA(A), newB(B);
    newA[0] = M[0] - a0n;
    newB[0] = M[0] + b0n;
    newA[last] = M[last] - a1n;
    newB[last] = M[last] + b1n;
    // Zero when la0 / lb0 equals la1 / lb1: legs 1, 3 and 2, 6 give 6 * 1 - 2 * 3 = 0, and one
    // ratio then serves every inner point. The divisions by det below are reached only when it is
    // clearly not zero.
    const double det = lb1 * la0 - la1 * lb0;
    if (std::fabs(det) < SAME_RATIO) {
        for (size_t j = 1; j + 1 < m; ++j) {
            const QEL_3dVector T = B[j] - A[j];
            newA[j] = M[j] - alpha0 * T;
            newB[j] = M[j] + beta0 * T;
        }
    } else if (m == 3) {
        // det cancels out again: X is -0.5 * det / (la0 + lb0) * T0 and Y is 0.5 * det / (la1 +
        // lb1) * T1. With la0 = lb0 = la1 = 1 and lb1 = 3, det is 2 and newA[1] becomes M[1] -
        // 0.25 * T0 - 0.125 * T1. On a quadratic Bezier seam this is the middle coefficient of a
        // linear direction field times a linear leg length, so both sides share the direction all
        // along it.
        const QEL_3dVector X = 0.5 * (la1 * b0n - lb1 * a0n);
        const QEL_3dVector Y = 0.5 * (la0 * b1n - lb0 * a1n);
        newA[1] = M[1] + (la1 / det) * X - (la0 / det) * Y;
        newB[1] = M[1] - (lb1 / det) * X + (lb0 / det) * Y;
    } else if (m > 3 && !innerRowsByBezierScaling(M, A, B, T0, T1, {alpha0, alpha1}, {beta0, beta1}, newA, newB)) {
        writePosition();
        return false;
    }
    // With two points along the seam there are no inner ones, and the corner values set above are
    // the whole change.
    writePosition();
    for (size_t j = 0; j < m; ++j) {
        at.set(S1, c1 - 2, j, newA[j]);
        at.set(S2, 1, j, newB[j]);
    }
    return true;
}

} // namespace QEL_NurbsSurfaceUtils
