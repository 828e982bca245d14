/*
 * Finds stationary values of one coordinate on a surface and builds the surface's bounding box
 * from them. The box starts from a grid of sample points, whose extreme coordinates and grid
 * indices are collected in one scan. Those indices then lead back to parameter values, from which
 * a two-variable Newton search refines each extreme. The arrays idx and ext carry the state
 * between these stages, so the scan has to succeed before the refinement may read them.
 */
#include "qel/utils/DistUtils.h"

#include "qel/geometry/Surface3d.h"
#include "qel/math/BoundingBox.h"
#include "qel/utils/ConstructionUtils.h"
#include "qel/utils/detail/FootSearch.h"

#include <cmath>

using namespace qel_detail::dist;

namespace {

using Access = qel_detail::DistUtilsAccess;

bool finiteRange(QEL_Interval const& r) { return r.isValid() && isFinite(r[0]) && isFinite(r[1]); }

// END means the gradient has vanished, NEWTON that du and dv hold a step, and REPEAT that the
// caller must derive the step from its own position.
enum class Step { END, NEWTON, REPEAT };

// The Newton step towards a stationary point of f = S[c]. On the diagonal a second derivative
// that vanishes leaves its own parameter where it is; without any curvature the last move repeats.
Step newtonStep(double fu, double fv, double fuu, double fuv, double fvv, double& du, double& dv)
{
    // Both steps start at zero because several branches below set just one of them, or neither.
    du = dv = 0.0;
    if (std::fabs(fu) <= EPS && std::fabs(fv) <= EPS)
        return Step::END;
    const double det = fuu * fvv - fuv * fuv;
    if (std::fabs(det) > EPS) {
        // Solves the 2 by 2 system of second derivatives by Cramer's rule. With fu = 2, fv = 4,
        // fuu = 2, fvv = 4 and fuv = 0, det is 8 and both steps are -1.
        du = -(fvv * fu - fuv * fv) / det;
        dv = -(fuu * fv - fuv * fu) / det;
    } else if (std::fabs(fuv) > EPS) {
        // In this singular case u and v share the correction, hence the factor 0.5. If all second
        // derivatives and both slopes are 2, each step is -0.5, and the predicted slope 2 + 2 *
        // -0.5 + 2 * -0.5 is 0.
        if (std::fabs(fuu) > EPS)
            du = -0.5 * fu / fuu;
        if (std::fabs(fvv) > EPS)
            dv = -0.5 * fv / fvv;
    } else if (std::fabs(fuu) > EPS) {
        du = -fu / fuu;
    } else if (std::fabs(fvv) > EPS) {
        dv = -fv / fvv;
    } else {
        return Step::REPEAT;
    }
    return Step::NEWTON;
}

} // namespace

// The search does not distinguish minima from maxima, so a caller that needs one kind must compare
// the result with its starting value. On unusable input or a failed first evaluation it returns
// QEL_UNSET and leaves uv unset.
double QEL_DistUtils::findExtremum(QEL_Surface3d_ptr const& surface, QEL_2dPoint const& start, QEL_Interval& uRange,
                                   QEL_Interval& vRange, double tolerance, int c, QEL_2dPoint* uv)
{
    if (uv)
        *uv = QEL_2dPoint::Unset;
    if (surface.IsNull() || !surface->isValid() || c < 0 || c > 2 || !isFinitePoint(start))
        return QEL_UNSET;
    const QEL_Interval uDomain = surface->getDomain(QEL_PARAM_U), vDomain = surface->getDomain(QEL_PARAM_V);
    if (!finiteRange(uDomain) || !finiteRange(vDomain))
        return QEL_UNSET;
    QEL_2dPoint s0 = start;
    uDomain.ropeValue(s0[0]);
    vDomain.ropeValue(s0[1]);
    // If either range misses the start, both are passed to g1Range, and the test that follows
    // checks the outcome. The ranges are references, so changes reach the caller.
    if (!uRange.contains(s0[0]) || !vRange.contains(s0[1]))
        Access::g1Range(surface, s0, uRange, vRange);
    if (!finiteRange(uRange) || !finiteRange(vRange) || !uRange.contains(s0[0]) || !vRange.contains(s0[1]))
        return QEL_UNSET;
    const QEL_2dVector snap = surface->getParameterSnapTolerances();
    const size_t k = static_cast<size_t>(c);
    QEL_3dPoint p, q;
    QEL_3dVector su, sv, suu, suv, svv;
    double u = s0[0], v = s0[1];
    if (!surface->evalDeriv2At(u, v, p, su, sv, suu, suv, svv, Access::limitSide(u, uRange),
                               Access::limitSide(v, vRange)))
        return QEL_UNSET;
    int count = 0;
    double moved = 0.0, du = 0.0, dv = 0.0;
    do {
        double nu = u, nv = v;
        double stepU = 0.0, stepV = 0.0;
        const Step step = newtonStep(su[k], sv[k], suu[k], suv[k], svv[k], stepU, stepV);
        if (step == Step::END) {
            // The parameters stay where they are, and the raised count ends the loop after this
            // pass.
            count = MAX_STEPS;
        } else if (step == Step::REPEAT) {
            // Adds the whole displacement from the start again, which is zero on the first pass.
            nu = u + (u - s0[0]);
            nv = v + (v - s0[1]);
        } else {
            nu = u + stepU;
            nv = v + stepV;
        }
        if (!std::isfinite(nu) || !std::isfinite(nv))
            break;
        if (nu != u)
            uRange.ropeValue(nu);
        if (nv != v)
            vRange.ropeValue(nv);
        // On failure u, v and p still describe the last point that evaluated, and that point is
        // returned.
        if (!surface->evalDeriv2At(nu, nv, q, su, sv, suu, suv, svv, Access::limitSide(nu, uRange),
                                   Access::limitSide(nv, vRange)))
            break;
        moved = q.Dist(p);
        du = std::fabs(nu - u);
        dv = std::fabs(nv - v);
        ++count;
        u = nu;
        v = nv;
        p = q;
    } while (count < MAX_STEPS && moved > tolerance && du > snap[0] && dv > snap[1]);
    if (uv)
        *uv = QEL_2dPoint(u, v);
    return p[k];
}

// The first index of idx selects row or column, the second minimum or maximum, the third the
// coordinate. A mask must match the net in size, and net points whose mask entry is false are
// skipped. When the result is false, idx and ext have not been written.
bool QEL_DistUtils::findDiscreteExtrema(MatrixOfQEL_3dPoint const& net, size_t idx[2][2][3], QEL_3dPoint ext[2],
                                        QEL_MatrixOfBool const* mask)
{
    const size_t rows = net.rowCount(), columns = net.columnCount();
    if (mask && (mask->rowCount() != rows || mask->columnCount() != columns))
        return false;
    bool any = false;
    bool seen[3] = {false, false, false};
    for (size_t i = 0; i < rows; ++i)
        for (size_t j = 0; j < columns; ++j) {
            if (mask && !(*mask)(i, j))
                continue;
            QEL_3dPoint const& p = net(i, j);
            if (!any) {
                any = true;
                for (int m = 0; m < 2; ++m) {
                    // A coordinate without a finite value in the net keeps QEL_UNSET, which
                    // findExtrema tests for, while its indices name the first point visited.
                    ext[m] = QEL_3dPoint(QEL_UNSET, QEL_UNSET, QEL_UNSET);
                    for (size_t c = 0; c < 3; ++c) {
                        idx[0][m][c] = i;
                        idx[1][m][c] = j;
                    }
                }
            }
            for (size_t c = 0; c < 3; ++c) {
                const double x = p[c];
                // Coordinates that are not finite would stick in the comparisons below.
                if (!isFinite(x))
                    continue;
                int m = -1;
                // The first finite value sets the maximum here and the minimum through m = 0, so
                // QEL_UNSET never enters a comparison. For 3, 1, 5 the pair runs from (3, 3) over
                // (1, 3) to (1, 5).
                if (!seen[c]) {
                    seen[c] = true;
                    ext[1][c] = x;
                    idx[0][1][c] = i;
                    idx[1][1][c] = j;
                    m = 0;
                } else if (x < ext[0][c]) {
                    m = 0;
                } else if (x > ext[1][c]) {
                    m = 1;
                }
                if (m >= 0) {
                    ext[m][c] = x;
                    idx[0][m][c] = i;
                    idx[1][m][c] = j;
                }
            }
        }
    return any;
}

// Entries of ext and params change only where a search succeeds; elsewhere they keep what the
// caller put there, so params may stay without a value for a sample that is already the extreme.
void QEL_DistUtils::findExtrema(QEL_Surface3d_ptr const& surface, QEL_ListOfDouble const uv[2],
                                size_t const idx[2][2][3], QEL_3dPoint ext[2], QEL_2dPoint params[2][3],
                                QEL_3dVector const& tolerances)
{
    const size_t nu = uv[0].size(), nv = uv[1].size();
    for (size_t c = 0; c < 3; ++c)
        for (int m = 0; m < 2; ++m) {
            const size_t i = idx[0][m][c], j = idx[1][m][c];
            if (i >= nu || j >= nv || !isFinite(ext[m][c]))
                continue;
            const QEL_2dPoint start(uv[0][i], uv[1][j]);
            // Only corners of the grid can skip the search. A sample on an edge but not at a
            // corner may still have a better value along that edge.
            const bool uEnd = i == 0 || i + 1 == nu, vEnd = j == 0 || j + 1 == nv;
            if (uEnd && vEnd) {
                QEL_3dPoint p;
                QEL_3dVector su, sv;
                const QEL_LimitSide sideU = i == 0 ? QEL_LIMIT_FROM_ABOVE : QEL_LIMIT_FROM_BELOW;
                const QEL_LimitSide sideV = j == 0 ? QEL_LIMIT_FROM_ABOVE : QEL_LIMIT_FROM_BELOW;
                if (surface->evalDeriv1At(start[0], start[1], p, su, sv, sideU, sideV)) {
                    // Both slopes are turned to point into the surface. At the last u and first v,
                    // su[c] = -2 and sv[c] = 3 give gu = 2 and gv = 3: the coordinate rises both
                    // ways, so a minimum here is kept.
                    const double gu = (i == 0 ? 1.0 : -1.0) * su[c], gv = (j == 0 ? 1.0 : -1.0) * sv[c];
                    if (m == 0 ? gu > 0.0 && gv > 0.0 : gu < 0.0 && gv < 0.0)
                        continue;
                }
            }
            QEL_Interval uRange = getRange(uv[0], i, 1), vRange = getRange(uv[1], j, 1);
            QEL_2dPoint at;
            const double x = findExtremum(surface, start, uRange, vRange, tolerances[c], static_cast<int>(c), &at);
            if (isFinite(x)) {
                ext[m][c] = x;
                params[m][c] = at;
            }
        }
}

void QEL_DistUtils::evalBoundingBox(QEL_Surface3d_ptr const& surface, QEL_BoundingBox3d& box)
{
    box.reset();
    if (surface.IsNull() || !surface->isValid())
        return;
    QEL_ListOfDouble uv[2];
    MatrixOfQEL_3dPoint net;
    const size_t n = QEL_ConstructionUtils::MinSize;
    QEL_ConstructionUtils::getDiscretization(surface, uv[0], uv[1], net, nullptr, nullptr, n, n, 3, 3, 0, 0);
    size_t idx[2][2][3];
    QEL_3dPoint ext[2];
    // The grid indices are later used on the parameter lists, so the sizes must agree first.
    // Otherwise the box stays reset.
    if (net.rowCount() != uv[0].size() || net.columnCount() != uv[1].size() ||
        !findDiscreteExtrema(net, idx, ext, nullptr))
        return;
    // These expansions give getTolerance a box to work on and retain the samples in case a refined
    // value is less extreme.
    box.expandBy(ext[0]);
    box.expandBy(ext[1]);
    QEL_2dPoint params[2][3];
    findExtrema(surface, uv, idx, ext, params, getTolerance(box));
    box.expandBy(ext[0]);
    box.expandBy(ext[1]);
}
