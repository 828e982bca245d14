/*
 * Moves control points near the ends of a B-spline curve so that it meets a target curve point or
 * a mirror plane to a given order. Each of g0, g1 and gk counts the end points taking part, copies
 * them out, recomputes just the one belonging to its order, and hands the copies to alignEnds,
 * which writes them back and can spread the displacement inwards. Points of lower order are used
 * as they stand, so a full alignment has to run the orders upwards from 0.
 */
#pragma once

#include "qel/fitting/detail/AlignCoefficients.h"
#include "qel/foundation/List.h"
#include "qel/foundation/ListOfNumbers.h"
#include "qel/geometry/Curve1dPoint.h"
#include "qel/math/Unset.h"
#include "qel/nurbs/KnotVector.h"

#include <cmath>
#include <cstddef>
#include <cstring>

namespace qel_detail {

/// Spreads the displacement of the end control points into the inner ones: delta holds the
/// displacements of the first m[0] and last m[1] points (zero elsewhere) and is completed in
/// place into the control points of a smooth displacement curve on the knot vector.
///@{
bool completeEndDisplacement(QEL_List<QEL_2dVector>& delta, std::size_t const* m, QEL_KnotVector const& knots);
bool completeEndDisplacement(QEL_List<QEL_3dVector>& delta, std::size_t const* m, QEL_KnotVector const& knots);
///@}

/// One order of end alignment over the point type. P point, V vector, CP curve point, PL the
/// mirror plane (a line in 2D), D the dimension.
template <class P, class V, class CP, class PL, std::size_t D>
struct CurveAlignment {
    using Points = QEL_List<P>;
    // Compared with squared lengths below, so a vector shorter than about 1.5e-8 counts as zero.
    static constexpr double eps = 2.220446049250313e-16;
    /// 85 and 95 degrees: a leg this close to perpendicular keeps its length and takes T's direction.
    ///@{
    static constexpr double nearlyPerpendicularMin = 1.4835298641951802;
    static constexpr double nearlyPerpendicularMax = 1.658062789394613;
    ///@}

    template <class T>
    static bool finite(T const& v)
    {
        // Unset coordinates are tested for separately, besides NaN and infinity.
        for (std::size_t i = 0; i < D; ++i)
            if (!std::isfinite(v[i]) || isUnset(v[i]))
                return false;
        return true;
    }

    // Counts j inwards from the chosen end: with n = 7, j = 2 is point 2 on side 0 and point 4 on
    // side 1.
    static std::size_t index(std::size_t n, int side, std::size_t j) { return side == 0 ? j : n - 1 - j; }

    /// Number of end points taking part at each end for the order.
    static void counts(int order, std::size_t n, std::size_t p, CP const* targets, PL const** planes, std::size_t* m)
    {
        // Indexed by order: a plane takes part in orders 0, 1 and 3, while the zeros make orders 2
        // and 4 leave that end alone.
        static const std::size_t withPlane[5] = {1, 2, 0, 4, 0};
        for (int e = 0; e < 2; ++e) {
            std::size_t c = 0;
            if (planes && planes[e]) {
                c = withPlane[order];
            } else if (targets) {
                const int depth = targets[e].getDerivativeDepth();
                // A target with too few derivatives still claims depth + 1 points. The callers see
                // a count below order + 1 and leave them unchanged, but a blend then holds them in
                // place.
                if (depth >= 0)
                    c = std::min<std::size_t>(static_cast<std::size_t>(depth) + 1, static_cast<std::size_t>(order) + 1);
            }
            c = std::min(c, n);
            // The k-th end derivative involves P_0 to P_k and k may not exceed the degree, hence
            // at most p + 1 points.
            if (order > 0)
                c = std::min(c, p + 1);
            m[e] = c;
        }
        // The two ends must not share points. For order 3 with n = 7, counts 4 and 4 become 3 and
        // 3, so neither end reaches the 4 points it needs and neither is realigned.
        if (order > 0)
            while (m[0] + m[1] > n && m[0] > 0 && m[1] > 0) {
                --m[0];
                --m[1];
            }
    }

    /// Writes the new end points; with a blend factor other than 0 the inner points follow.
    static bool alignEnds(std::size_t const* m, Points const* ends, Points& points, QEL_KnotVector const& knots,
                          double blend)
    {
        const std::size_t n = points.size();
        // Without a blend the knot vector is not consulted and inner points stay put.
        if (blend == 0.0) {
            for (int e = 0; e < 2; ++e)
                for (std::size_t j = 0; j < m[e]; ++j)
                    points[index(n, e, j)] = ends[e][j];
            return true;
        }
        if (knots.getControlPointCount() != n)
            return false;
        QEL_List<V> delta(n);
        delta.resize(n);
        for (std::size_t i = 0; i < n; ++i)
            delta[i] = V();
        // Counted points that the caller left unchanged enter with zero displacement, which pins
        // them while the inner points move.
        for (int e = 0; e < 2; ++e)
            for (std::size_t j = 0; j < m[e]; ++j)
                delta[index(n, e, j)] = ends[e][j] - points[index(n, e, j)];
        if (!std::isfinite(blend) || !completeEndDisplacement(delta, m, knots) || delta.size() != n)
            return false;
        // Moved aside first: a blend that overflows moves nothing.
        Points moved = points;
        for (std::size_t i = 0; i < n; ++i) {
            // With n = 8 and m = {2, 3}, points 2 to 4 are inner. They take the displacement
            // scaled by blend; end points take it in full, so the alignment does not depend on the
            // factor.
            const bool inner = i >= m[0] && i + m[1] < n;
            moved[i] += inner ? blend * delta[i] : delta[i];
            // A point that was already unset or not finite is tolerated as long as its bytes did
            // not change.
            if (!finite(moved[i]) && std::memcmp(&moved[i], &points[i], sizeof(P)) != 0)
                return false;
        }
        points = moved;
        return true;
    }

    /// The end points that take part, as they are.
    static void copyEnds(Points const& points, std::size_t const* m, Points* ends)
    {
        const std::size_t n = points.size();
        for (int e = 0; e < 2; ++e) {
            ends[e].RemoveAll(true);
            for (std::size_t j = 0; j < m[e]; ++j)
                ends[e].Append(points[index(n, e, j)]);
        }
    }

    static bool g0(Points& points, QEL_KnotVector const& knots, CP const* targets, PL const** planes, double blend)
    {
        std::size_t m[2];
        counts(0, points.size(), 0, targets, planes, m);
        Points ends[2];
        copyEnds(points, m, ends);
        for (int e = 0; e < 2; ++e) {
            // A count of 1 also guarantees that this end has a plane or a target, so targets[e]
            // can be read below.
            if (m[e] != 1)
                continue;
            P q = ends[e][0];
            if (planes && planes[e]) {
                // A plane that is not valid has no closest point, though the 3D one answers.
                if (!planes[e]->isValid() || !planes[e]->getClosestPoint(ends[e][0], q))
                    continue;
            } else {
                q = targets[e].Position();
            }
            if (finite(q))
                ends[e][0] = q;
        }
        return alignEnds(m, ends, points, knots, blend);
    }

    // Keeps P_0 and moves P_1 onto the line through P_0 along the target tangent or plane normal.
    // True does not mean that both ends were aligned: an end that cannot be is skipped.
    static bool g1(Points& points, QEL_KnotVector const& knots, CP const* targets, PL const** planes, double blend,
                   double const* scales)
    {
        const std::size_t n = points.size();
        if (knots.getControlPointCount() != n || knots.getDegree() == 0)
            return false;
        std::size_t m[2];
        counts(1, n, knots.getDegree(), targets, planes, m);
        Points ends[2];
        copyEnds(points, m, ends);
        for (int e = 0; e < 2; ++e) {
            if (m[e] != 2)
                continue;
            const P& p0 = ends[e][0];
            const V d = ends[e][1] - p0;
            V T = planes && planes[e] ? V(planes[e]->getNormal()) : targets[e].Derivative(1);
            const double s = scales ? scales[e] : 0.0;
            // A target without a tangent prescribes no direction: the leg stays.
            if (!finite(T) || T.LengthSqr() == 0.0 || !std::isfinite(s))
                continue;
            V unitT = T;
            unitT.normalize();
            const double dd = d.LengthSqr();
            const double tt = T.LengthSqr();
            P q;
            // A vanishing leg has no usable length or direction, so P_1 is placed at unit distance
            // along T.
            if (dd <= eps) {
                q = p0 + unitT;
            } else if (s != 0.0 || (d.Angle(T) >= nearlyPerpendicularMin && d.Angle(T) <= nearlyPerpendicularMax)) {
                // Gives the leg the length |s| times its old one: with |d| = 2, |T| = 4 and s =
                // 0.5, x is 4 and 0.25 T has length 1. A negative s points it against T.
                const double x = tt / dd;
                const double scale = s != 0.0 ? s : 1.0;
                q = x <= eps ? p0 + unitT : p0 + (scale / std::sqrt(x)) * T;
            } else {
                // Projects the old leg onto T, so d = (3, 4) with T = (2, 0) gives (3, 0). A leg
                // pointing away from T stays on its side.
                q = tt <= eps ? p0 + unitT : p0 + ((d * T) / tt) * T;
            }
            if (finite(q))
                ends[e][1] = q;
        }
        return alignEnds(m, ends, points, knots, blend);
    }

    /// Orders 2 to 4: P_k from the coefficients of the end derivatives.
    static bool gk(int order, Points& points, QEL_ListOfDouble const& weights, QEL_KnotVector const& knots,
                   CP const* targets, PL const** planes, double blend, double const* scales)
    {
        using Coefficients = void (*)(std::size_t, double const*, double const*, double*);
        // Entry j yields the coefficients of derivative j + 1.
        static const Coefficients coefficients[4] = {QEL_AlignUtils::getG1Coefficients, QEL_AlignUtils::getG2Coefficients,
                                                     QEL_AlignUtils::getG3Coefficients, QEL_AlignUtils::getG4Coefficients};
        const std::size_t n = points.size();
        const std::size_t p = knots.getDegree();
        if (knots.getControlPointCount() != n || weights.size() != n || p == 0)
            return false;
        const std::size_t k = static_cast<std::size_t>(order);
        std::size_t m[2];
        counts(order, n, p, targets, planes, m);
        Points ends[2];
        copyEnds(points, m, ends);
        for (int e = 0; e < 2; ++e) {
            // Requiring all k + 1 points also ensures that k is at most the degree, as the
            // coefficient functions demand.
            if (m[e] != k + 1)
                continue;
            double f[4];
            double w[5];
            double c[4][4];
            QEL_AlignUtils::getEndSpanFactors(e, &knots, k, f);
            // Weights are read inwards from the end, in the same order as the points in E.
            for (std::size_t j = 0; j <= k; ++j)
                w[j] = weights[index(n, e, j)];
            for (std::size_t j = 0; j < k; ++j)
                coefficients[j](p, f, w, c[j]);
            const Points& E = ends[e];
            // Evaluates the current end derivatives from the control points; derivative j depends
            // on P_0 to P_j alone, so changing P_k later leaves the lower ones intact.
            CP current(k);
            current.Position() = E[0];
            for (std::size_t j = 1; j <= k; ++j) {
                V dj;
                for (std::size_t i = 1; i <= j; ++i)
                    dj += c[j - 1][i - 1] * (E[i] - E[0]);
                current.Derivative(j) = dj;
            }
            V dk = current.Derivative(k);
            if (planes && planes[e]) {
                // Only G3 is needed at a mirror plane: a stationary curvature there.
                const V kappa = current.getCurvatureVector();
                if (!finite(kappa))
                    continue;
                const double kk = kappa.LengthSqr();
                // Leaves dk with just the part along kappa that changing parameter speed causes,
                // so that dk * kappa equals 3 (C' * C'') kk. With kk = 4, kappa * dk = 20 and C' *
                // C'' = 1, the factor is 2 and the product drops from 20 to 12. Where the
                // curvature vanishes dk stays.
                if (kk > eps)
                    dk -= ((kappa * dk) / kk - 3.0 * (current.Derivative(1) * current.Derivative(2))) * kappa;
            } else {
                CP const& target = targets[e];
                QEL_Curve1dPoint phi = target.getImage(current);
                const double s = scales ? scales[e] : 0.0;
                // A nonzero scale sizes the linear part relative to what the current derivative
                // has beyond the nonlinear part: for lengths 6 and 3, x is 4, and s = 1 halves the
                // k-th derivative of phi.
                if (s != 0.0) {
                    const V R = dk - target.getNonLinearPart(k, phi);
                    const double rr = R.LengthSqr();
                    if (rr > eps) {
                        const V L = target.getLinearPart(k, phi);
                        const double x = L.LengthSqr() / rr;
                        if (x > eps)
                            phi.Derivative(k) *= s / std::sqrt(x);
                    }
                }
                dk = target.getCurvePoint(phi).Derivative(k);
            }
            // Solves the derivative formula for P_k: the terms of P_1 to P_(k-1) are subtracted,
            // and the remainder is divided by the coefficient of P_k - P_0.
            V rest = dk;
            for (std::size_t i = 1; i < k; ++i)
                rest -= c[k - 1][i - 1] * (E[i] - E[0]);
            // Without a usable coefficient P_k cannot be determined, and this end keeps its
            // points.
            const double ckk = c[k - 1][k - 1];
            if (!std::isfinite(ckk) || ckk == 0.0)
                continue;
            const P q = E[0] + rest / ckk;
            if (finite(q))
                ends[e][k] = q;
        }
        return alignEnds(m, ends, points, knots, blend);
    }
};

} // namespace qel_detail
