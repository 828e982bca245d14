/*
 * Finds where a point of one surface falls on a base surface, and how that image and its base
 * parameters (p, q) change with u and v. Stored grid parameters, interpolated bilinearly, seed
 * project, which yields the foot point. Partials follow from differentiating S = B(p, q) + lambda
 * * d, where d is the base normal, a fixed direction or the original's normal. Each order is
 * linear in its own unknowns and builds on the lower ones.
 */
#include "qel/surfaces/SurfaceOverSurface3d.h"

#include <cmath>

#include "qel/math/Interval.h"
#include "qel/math/Unset.h"
#include "qel/surfaces/detail/ChainRule.h"

using qel_detail::ChainRule;
using qel_detail::tupleIndex;

namespace {
constexpr double REGULAR_FRAME = 1.490116119385e-8;
constexpr double TANGENT_ANGLE = 0.001745329252;
constexpr std::size_t MAX_TUPLES = (QEL_SurfaceOverSurface3d::MAX_DEPTH + 2) * (QEL_SurfaceOverSurface3d::MAX_DEPTH + 3) / 2;

static_assert(QEL_SurfaceOverSurface3d::MAX_DEPTH <= ChainRule::MAX_ORDER, "the chain rule covers every depth");

std::size_t tuples(std::size_t depth) { return (depth + 1) * (depth + 2) / 2; }

// After step m the value is C(n - k + m, m), so each division comes out even: n = 4, k = 2 runs 1,
// 3, 6.
double binomial(std::size_t n, std::size_t k)
{
    double c = 1.0;
    for (std::size_t m = 1; m <= k; ++m)
        c = c * static_cast<double>(n - k + m) / static_cast<double>(m);
    return c;
}

QEL_3dVector vectorAt(double const* a, std::size_t t) { return QEL_3dVector(a[3 * t], a[3 * t + 1], a[3 * t + 2]); }

void store(double* out, std::size_t t, QEL_3dVector const& v)
{
    out[3 * t] = v.x;
    out[3 * t + 1] = v.y;
    out[3 * t + 2] = v.z;
}

bool allFinite(double const* a, std::size_t n)
{
    for (std::size_t k = 0; k < n; ++k)
        if (!std::isfinite(a[k]))
            return false;
    return true;
}
} // namespace

QEL_2dPoint QEL_SurfaceOverSurface3d::getAuxSurfaceParameter(double u, double v) const
{
    if (m_baseParameters.rowCount() != m_gridParameters[0].size() ||
        m_baseParameters.columnCount() != m_gridParameters[1].size())
        return QEL_2dPoint::Unset;
    const QEL_2dPoint st = getGridPosition(u, v);
    if (st == QEL_2dPoint::Unset)
        return QEL_2dPoint::Unset;
    const std::size_t i = static_cast<std::size_t>(st.x), j = static_cast<std::size_t>(st.y);
    const double fu = st.x - static_cast<double>(i), fv = st.y - static_cast<double>(j);
    MatrixOfQEL_2dPoint const& M = m_baseParameters;
    // Nodes and grid lines are handled apart because row i + 1 or column j + 1 does not exist at
    // the far edge of the grid.
    if (fu == 0.0 && fv == 0.0)
        return M(i, j);
    if (fu == 0.0)
        return QEL_2dPoint((1 - fv) * M(i, j).x + fv * M(i, j + 1).x, (1 - fv) * M(i, j).y + fv * M(i, j + 1).y);
    if (fv == 0.0)
        return QEL_2dPoint((1 - fu) * M(i, j).x + fu * M(i + 1, j).x, (1 - fu) * M(i, j).y + fu * M(i + 1, j).y);
    QEL_2dPoint r;
    for (int c = 0; c < 2; ++c)
        r[c] = (1 - fu) * ((1 - fv) * M(i, j)[c] + fv * M(i, j + 1)[c]) +
               fu * ((1 - fv) * M(i + 1, j)[c] + fv * M(i + 1, j + 1)[c]);
    return r;
}

QEL_2dPoint QEL_SurfaceOverSurface3d::getSurfaceParameterAt(double u, double v) const
{
    if (!isValid() || !isInOriginalDomain(u, v))
        return QEL_2dPoint::Unset;
    const QEL_2dPoint st = getGridPosition(u, v);
    if (st == QEL_2dPoint::Unset)
        return QEL_2dPoint::Unset;
    if (st.x == std::floor(st.x) && st.y == std::floor(st.y)) {
        // A grid node whose projection failed holds no parameters, as a failed projection here.
        const QEL_2dPoint node = m_baseParameters(static_cast<std::size_t>(st.x), static_cast<std::size_t>(st.y));
        return std::isfinite(node.x) && std::isfinite(node.y) ? node : QEL_2dPoint::Unset;
    }
    const QEL_3dPoint S = m_original->getPointAt(u, v, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW);
    const QEL_3dVector w =
        isOffset() ? m_original->getNormalAt(u, v, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW) : m_direction;
    // The interpolated parameters are only a seed; between nodes the answer is the projected foot.
    const QEL_2dPoint start = getAuxSurfaceParameter(u, v);
    if (S == QEL_3dPoint::Unset || start == QEL_2dPoint::Unset)
        return QEL_2dPoint::Unset;
    QEL_3dPoint foot;
    QEL_2dPoint uv;
    project(S, w, start, foot, uv);
    return std::isfinite(uv.x) && std::isfinite(uv.y) ? uv : QEL_2dPoint::Unset;
}

bool QEL_SurfaceOverSurface3d::evaluate3d(double u, double v, double* out, std::size_t depth, QEL_LimitSide sideU,
                                          QEL_LimitSide sideV) const
{
    double parameters[2 * MAX_TUPLES];
    return depth <= MAX_DEPTH && evaluateWithParameters(u, v, parameters, out, depth, sideU, sideV);
}

bool QEL_SurfaceOverSurface3d::evaluateWithParameters(double u, double v, double* parameterOut, double* out,
                                                      std::size_t depth, QEL_LimitSide sideU,
                                                      QEL_LimitSide sideV) const
{
    if (!out || !parameterOut || depth > MAX_DEPTH || !isValid())
        return false;
    const bool offset = isOffset(), parallel = isParallelProjection();
    // The original one order deeper in offset mode: its normal's partials take part.
    double S[3 * MAX_TUPLES];
    const std::size_t originalDepth = offset && depth > 0 ? depth + 1 : depth;
    if (!m_original->evaluate3d(u, v, S, originalDepth, sideU, sideV) || !allFinite(S, 3 * tuples(depth)))
        return false;
    const QEL_3dPoint S0(S[0], S[1], S[2]);
    QEL_3dVector w = m_direction;
    if (offset)
        w = m_original->getNormalAt(u, v, sideU, sideV);
    const QEL_2dPoint start = getAuxSurfaceParameter(u, v);
    if (start == QEL_2dPoint::Unset)
        return false;
    QEL_3dPoint foot;
    QEL_2dPoint uv;
    project(S0, w, start, foot, uv);
    if (!std::isfinite(uv.x) || !std::isfinite(uv.y))
        return false;
    // The base one order deeper for normal projection: its normal's partials take part.
    double B[3 * MAX_TUPLES];
    if (!m_base->evaluate3d(uv.x, uv.y, B, parallel ? depth : depth + 1, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW) ||
        !allFinite(B, 3 * tuples(depth)))
        return false;
    // Where the foot is not finite but its parameters are, the base point there stands in, because
    // lambda is measured from the foot.
    if (!std::isfinite(foot.x) || !std::isfinite(foot.y) || !std::isfinite(foot.z))
        foot = QEL_3dPoint(B[0], B[1], B[2]);
    parameterOut[0] = uv.x;
    parameterOut[1] = uv.y;
    // Position and parameters are delivered from here on: a later false leaves them written and
    // the partials untouched.
    out[0] = B[0];
    out[1] = B[1];
    out[2] = B[2];
    if (depth == 0)
        return true;

    const QEL_3dVector Bu = vectorAt(B, 1), Bv = vectorAt(B, 2);
    const double E = Bu * Bu, F = Bu * Bv, G = Bv * Bv, det = E * G - F * F;
    if (!(det > REGULAR_FRAME))
        return false;
    QEL_3dVector N = CrossProduct(Bu, Bv);
    N.normalize();
    // Dual vectors of the tangent frame: Du * Bu = 1 and Du * Bv = 0, likewise for Dv. For r = p
    // Bu + q Bv the products r * Du and r * Dv therefore give p and q.
    QEL_3dVector Du = (G * Bu - F * Bv) / det, Dv = (E * Bv - F * Bu) / det;
    double NB[3 * MAX_TUPLES], W[3 * MAX_TUPLES];
    double lambda;
    QEL_3dVector Nu, Nv;
    if (!parallel) {
        if (!QEL_Surface3d::evaluateNormal(B, NB, depth))
            return false;
        N = vectorAt(NB, 0);
        Nu = vectorAt(NB, 1);
        Nv = vectorAt(NB, 2);
        lambda = (S0 - foot) * N;
        // Moving the foot also turns the normal, so the frame becomes Bu + lambda Nu, Bv + lambda
        // Nv, and a, b, c are its products with Bu and Bv. On a plane they are E, F, G again; for
        // a point at the centre of a spherical base all three are 0 and no solution exists.
        const double a = E + lambda * (Nu * Bu), b = F + lambda * (Nu * Bv), c = G + lambda * (Nv * Bv);
        const double detN = a * c - b * b;
        if (!(std::fabs(detN) > REGULAR_FRAME))
            return false;
        Du = (c * Bu - b * Bv) / detN;
        Dv = (a * Bv - b * Bu) / detN;
    } else {
        // The direction must clearly leave the tangent plane, because every lambda partial is
        // divided by w * N; the length test keeps w * w from being a zero divisor.
        if (w.isOrthogonal(N, TANGENT_ANGLE) || !(w.LengthSqr() > 0.0))
            return false;
        lambda = (S0 - foot) * w / (w * w);
        if (offset) {
            if (!QEL_Surface3d::evaluateNormal(S, W, depth))
                return false;
            w = vectorAt(W, 0);
        }
    }
    const double wN = w * N;

    double pq[2 * MAX_TUPLES], lam[MAX_TUPLES], NC[3 * MAX_TUPLES];
    pq[0] = uv.x;
    pq[1] = uv.y;
    lam[0] = lambda;
    store(NC, 0, N);
    double result[3 * MAX_TUPLES];
    // Total order must ascend: step (j, i) reads pq, lam and NC of lower orders.
    for (std::size_t k = 1; k <= depth; ++k)
        for (std::size_t i = 0; i <= k; ++i) {
            const std::size_t j = k - i, t = tupleIndex(j, i);
            double known[3];
            // K is the partial of B(p, q) without the terms in the new p and q, which enter later
            // as p Bu + q Bv.
            ChainRule::knownPart(3, j, i, B, pq, known);
            const QEL_3dVector K(known[0], known[1], known[2]);
            QEL_3dVector r = vectorAt(S, t) - K;
            double p, q;
            if (!parallel) {
                double knownN[3];
                ChainRule::knownPart(3, j, i, NB, pq, knownN);
                const QEL_3dVector KN(knownN[0], knownN[1], knownN[2]);
                // Product rule for lambda * N, leaving out a = b = 0, which carries the unknown
                // lam[t]. For the partial (1, 1) it subtracts lambda_u N_v, lambda_v N_u and
                // lambda KN.
                for (std::size_t a = 0; a <= j; ++a)
                    for (std::size_t b = 0; b <= i; ++b) {
                        if (a == 0 && b == 0)
                            continue;
                        const QEL_3dVector nc = a == j && b == i ? KN : vectorAt(NC, tupleIndex(a, b));
                        r -= (binomial(j, a) * binomial(i, b) * lam[tupleIndex(j - a, i - b)]) * nc;
                    }
                // The terms in p and q are tangent to the base, so the normal component of r is
                // the lambda partial alone. Once it is removed, Du and Dv give p and q.
                lam[t] = r * N;
                r -= lam[t] * N;
                p = r * Du;
                q = r * Dv;
                // With p and q known, the normal's partial can be completed for the higher orders
                // that read it.
                store(NC, t, KN + p * Nu + q * Nv);
            } else {
                // W depends on u and v alone, so its partials are all known beforehand; a fixed
                // direction has none and skips the sum.
                if (offset)
                    for (std::size_t a = 0; a <= j; ++a)
                        for (std::size_t b = 0; b <= i; ++b)
                            if (a != 0 || b != 0)
                                r -= (binomial(j, a) * binomial(i, b) * lam[tupleIndex(j - a, i - b)]) *
                                     vectorAt(W, tupleIndex(a, b));
                lam[t] = (r * N) / wN;
                r -= lam[t] * w;
                p = r * Du;
                q = r * Dv;
            }
            pq[2 * t] = p;
            pq[2 * t + 1] = q;
            store(result, t, K + p * Bu + q * Bv);
        }
    const std::size_t n = tuples(depth);
    // Tuple 0 of result is never filled and that of pq was checked earlier, so both tests start at
    // tuple 1.
    if (!allFinite(result + 3, 3 * (n - 1)) || !allFinite(pq + 2, 2 * (n - 1)))
        return false;
    for (std::size_t m = 3; m < 3 * n; ++m)
        out[m] = result[m];
    for (std::size_t m = 2; m < 2 * n; ++m)
        parameterOut[m] = pq[m];
    return true;
}
