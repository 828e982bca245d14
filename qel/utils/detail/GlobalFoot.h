#pragma once

#include "qel/math/Interval.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsCurveBase.h"
#include "qel/nurbs/NurbsSurfaceBase.h"

#include <cmath>
#include <cstddef>
#include <vector>

// The second stage of the global closest-point searches on NURBS curves and surfaces: after the
// sampled road has found a foot at distance best, every Bezier span (patch) of the range is
// ruled out when the box of its control points lies at least best away (the piece lies in their
// convex hull), else halved until it is small enough for a local search of its own. So no piece
// that could hold a nearer point is left unsearched.
namespace qel_detail {
namespace dist {

// Halving depth per direction below which a piece goes to a local search.
constexpr int BEZIER_LEAF_DEPTH_CURVE = 4;
constexpr int BEZIER_LEAF_DEPTH_SURFACE = 3;

// A piece is ruled out when its box is this close to the best distance (relative).
inline bool ruledOut(double lowerBound, double best) { return lowerBound >= best * (1.0 - 1e-12); }

// Distance from p (dimension doubles) to the box of count homogeneous points of the given stride
// (weight last when rational). Unset for a point that is not finite.
inline double boxDistance(double const* p, size_t dimension, double const* points, size_t count, size_t stride,
                          bool rational)
{
    double sum = 0.0;
    for (size_t c = 0; c < dimension; ++c) {
        double lo = HUGE_VAL, hi = -HUGE_VAL;
        for (size_t i = 0; i < count; ++i) {
            double const* q = points + i * stride;
            const double x = rational ? q[c] / q[dimension] : q[c];
            lo = x < lo ? x : lo;
            hi = x > hi ? x : hi;
        }
        const double gap = p[c] < lo ? lo - p[c] : (p[c] > hi ? p[c] - hi : 0.0);
        sum += gap * gap;
    }
    return std::sqrt(sum);
}

// The index of the point nearest to p among count homogeneous points.
inline size_t nearestPoint(double const* p, size_t dimension, double const* points, size_t count, size_t stride,
                           bool rational)
{
    size_t best = 0;
    double bestSq = HUGE_VAL;
    for (size_t i = 0; i < count; ++i) {
        double const* q = points + i * stride;
        double sq = 0.0;
        for (size_t c = 0; c < dimension; ++c) {
            const double x = (rational ? q[c] / q[dimension] : q[c]) - p[c];
            sq += x * x;
        }
        if (sq < bestSq) {
            bestSq = sq;
            best = i;
        }
    }
    return best;
}

// The Bezier points of stored span s (knots k[s-1] .. k[s]) from the p + 1 B-spline points
// in[i * inStride] (stride doubles each), written to out[i * outStride], by evaluating the
// blossom at (a, .., a, b, .., b) with de Boor's scheme.
inline void bezierOfSpan(QEL_KnotVector const& knots, size_t s, double const* const* in, double* out,
                         size_t outStride, size_t stride, double* work)
{
    const size_t p = knots.getDegree();
    double const* k = knots.getKnot(0);
    const double a = k[s - 1], b = k[s];
    for (size_t j = 0; j <= p; ++j) {
        for (size_t i = 0; i <= p; ++i)
            for (size_t c = 0; c < stride; ++c)
                work[i * stride + c] = in[i][c];
        for (size_t r = 1; r <= p; ++r) {
            const double x = r <= p - j ? a : b;
            for (size_t i = p; i >= r; --i) {
                const double lo = k[s - p + i - 1];
                const double hi = k[s + i - r];
                const double alpha = hi > lo ? (x - lo) / (hi - lo) : 0.0;
                for (size_t c = 0; c < stride; ++c)
                    work[i * stride + c] = (1.0 - alpha) * work[(i - 1) * stride + c] + alpha * work[i * stride + c];
            }
        }
        for (size_t c = 0; c < stride; ++c)
            out[j * outStride + c] = work[p * stride + c];
    }
}

// de Casteljau split of the p + 1 points P[i * step] (stride doubles) at u: the lower half into
// L, the upper into U (same layout); P may be L or U.
inline void splitBezier(double const* P, size_t step, size_t p, size_t stride, double u, double* L, double* U,
                        double* work)
{
    for (size_t i = 0; i <= p; ++i)
        for (size_t c = 0; c < stride; ++c)
            work[i * stride + c] = P[i * step + c];
    for (size_t r = 0; r <= p; ++r) {
        for (size_t c = 0; c < stride; ++c) {
            L[r * step + c] = work[c];
            U[(p - r) * step + c] = work[(p - r) * stride + c];
        }
        for (size_t i = 0; i + r < p; ++i)
            for (size_t c = 0; c < stride; ++c)
                work[i * stride + c] = (1.0 - u) * work[i * stride + c] + u * work[(i + 1) * stride + c];
    }
}

// Whether count stored points hold finite coordinates and positive weights.
inline bool soundPoints(double const* const* points, size_t count, size_t stride, bool rational)
{
    for (size_t i = 0; i < count; ++i) {
        if (!points[i])
            return false;
        for (size_t c = 0; c < stride; ++c)
            if (!std::isfinite(points[i][c]))
                return false;
        if (rational && !(points[i][stride - 1] > 0.0))
            return false;
    }
    return true;
}

// Runs local(lo, hi, start) -> distance on every piece of the curve over range that the bound
// cannot rule out against best; best follows the local results.
template <class Local>
void bezierCurveSearch(QEL_NurbsCurveBase const& curve, double const* p, QEL_Interval const& range, double& best,
                       Local const& local)
{
    QEL_KnotVector const& knots = curve.getKnotVector();
    const size_t deg = knots.getDegree();
    const size_t n = knots.getControlPointCount();
    const size_t dim = curve.getDimension();
    const bool rational = curve.isRational();
    const size_t stride = dim + (rational ? 1 : 0);
    const double lo = range.getMin(), hi = range.getMax();
    if (deg < 1 || deg > QEL_KnotVector::MAX_DEGREE || n <= deg || !knots.getKnot(0) || !(lo < hi) ||
        !(best < HUGE_VAL))
        return;
    const size_t piece = (deg + 1) * stride;
    std::vector<double const*> local_(deg + 1);
    std::vector<double> work(piece), pool, spline(piece), scrap(piece);
    struct Piece {
        size_t offset;
        double a, b;
        int depth;
    };
    std::vector<Piece> stack;
    double const* k = knots.getKnot(0);
    for (size_t s = deg; s < n; ++s) {
        const double a = k[s - 1], b = k[s];
        if (!(b > a) || b <= lo || a >= hi)
            continue;
        for (size_t i = 0; i <= deg; ++i)
            local_[i] = curve.getCP(s - deg + i);
        if (!soundPoints(local_.data(), deg + 1, stride, rational))
            return;
        for (size_t i = 0; i <= deg; ++i)
            for (size_t c = 0; c < stride; ++c)
                spline[i * stride + c] = local_[i][c];
        if (ruledOut(boxDistance(p, dim, spline.data(), deg + 1, stride, rational), best))
            continue;
        pool.assign(piece, 0.0);
        bezierOfSpan(knots, s, local_.data(), pool.data(), stride, stride, work.data());
        // Clip to the range.
        double pa = a, pb = b;
        if (lo > pa) {
            splitBezier(pool.data(), stride, deg, stride, (lo - pa) / (pb - pa), scrap.data(), pool.data(), work.data());
            pa = lo;
        }
        if (hi < pb) {
            splitBezier(pool.data(), stride, deg, stride, (hi - pa) / (pb - pa), pool.data(), scrap.data(), work.data());
            pb = hi;
        }
        stack.clear();
        stack.push_back({0, pa, pb, 0});
        while (!stack.empty()) {
            const Piece top = stack.back();
            stack.pop_back();
            double const* P = pool.data() + top.offset;
            if (ruledOut(boxDistance(p, dim, P, deg + 1, stride, rational), best))
                continue;
            if (top.depth >= BEZIER_LEAF_DEPTH_CURVE || deg == 1) {
                const size_t i = nearestPoint(p, dim, P, deg + 1, stride, rational);
                const double start = top.a + (top.b - top.a) * static_cast<double>(i) / static_cast<double>(deg);
                const double d = local(top.a, top.b, start);
                if (d < best)
                    best = d;
                continue;
            }
            const size_t lower = pool.size(), upper = lower + piece;
            pool.resize(upper + piece);
            P = pool.data() + top.offset;
            splitBezier(P, stride, deg, stride, 0.5, pool.data() + lower, pool.data() + upper, work.data());
            const double mid = 0.5 * (top.a + top.b);
            const double dl = boxDistance(p, dim, pool.data() + lower, deg + 1, stride, rational);
            const double du = boxDistance(p, dim, pool.data() + upper, deg + 1, stride, rational);
            // The nearer half goes first, so that its result can rule out the other.
            const Piece pl{lower, top.a, mid, top.depth + 1}, pu{upper, mid, top.b, top.depth + 1};
            stack.push_back(dl <= du ? pu : pl);
            stack.push_back(dl <= du ? pl : pu);
        }
    }
}

// The same for surfaces: local(uRange, vRange, start) -> distance on every patch piece over
// the ranges that the bound cannot rule out.
template <class Local>
void bezierSurfaceSearch(QEL_NurbsSurfaceBase const& surface, double const* p, QEL_Interval const& uRange,
                         QEL_Interval const& vRange, double& best, Local const& local)
{
    QEL_KnotVector const& ku = surface.getKnotVector(QEL_PARAM_U);
    QEL_KnotVector const& kv = surface.getKnotVector(QEL_PARAM_V);
    const size_t pu = ku.getDegree(), pv = kv.getDegree();
    const size_t nu = ku.getControlPointCount(), nv = kv.getControlPointCount();
    const size_t dim = surface.getDimension();
    const bool rational = surface.isRational();
    const size_t stride = dim + (rational ? 1 : 0);
    const double ulo = uRange.getMin(), uhi = uRange.getMax(), vlo = vRange.getMin(), vhi = vRange.getMax();
    if (pu < 1 || pv < 1 || pu > QEL_KnotVector::MAX_DEGREE || pv > QEL_KnotVector::MAX_DEGREE || nu <= pu ||
        nv <= pv || !ku.getKnot(0) || !kv.getKnot(0) || !(ulo < uhi) || !(vlo < vhi) || !(best < HUGE_VAL))
        return;
    // A patch: (pu + 1) rows of (pv + 1) points, row i along v.
    const size_t count = (pu + 1) * (pv + 1);
    const size_t piece = count * stride;
    const size_t wmax = (pu > pv ? pu : pv) + 1;
    std::vector<double const*> rows(wmax);
    std::vector<double> work(wmax * stride), patch(piece),
        spline(piece), pool;
    struct Piece {
        size_t offset;
        QEL_Interval u, v;
        int depth;
    };
    std::vector<Piece> stack;
    double const* ukn = ku.getKnot(0);
    double const* vkn = kv.getKnot(0);
    // Splits the patch at src in direction u (dir 0) or v into lower and upper at w.
    auto split = [&](double const* src, double* lower, double* upper, int dir, double w) {
        if (dir == 0) {
            for (size_t j = 0; j <= pv; ++j)
                splitBezier(src + j * stride, (pv + 1) * stride, pu, stride, w, lower + j * stride, upper + j * stride,
                            work.data());
        } else {
            for (size_t i = 0; i <= pu; ++i)
                splitBezier(src + i * (pv + 1) * stride, stride, pv, stride, w, lower + i * (pv + 1) * stride,
                            upper + i * (pv + 1) * stride, work.data());
        }
    };
    std::vector<double> scrap(piece);
    for (size_t su = pu; su < nu; ++su) {
        const double ua = ukn[su - 1], ub = ukn[su];
        if (!(ub > ua) || ub <= ulo || ua >= uhi)
            continue;
        for (size_t sv = pv; sv < nv; ++sv) {
            const double va = vkn[sv - 1], vb = vkn[sv];
            if (!(vb > va) || vb <= vlo || va >= vhi)
                continue;
            bool sound = true;
            for (size_t i = 0; i <= pu && sound; ++i)
                for (size_t j = 0; j <= pv && sound; ++j) {
                    double const* q = surface.getCP(su - pu + i, sv - pv + j);
                    sound = soundPoints(&q, 1, stride, rational);
                    for (size_t c = 0; sound && c < stride; ++c)
                        spline[(i * (pv + 1) + j) * stride + c] = q[c];
                }
            if (!sound)
                return;
            if (ruledOut(boxDistance(p, dim, spline.data(), count, stride, rational), best))
                continue;
            // Bezier form: along u for every v index, then along v for every u row.
            for (size_t j = 0; j <= pv; ++j) {
                for (size_t i = 0; i <= pu; ++i)
                    rows[i] = spline.data() + (i * (pv + 1) + j) * stride;
                bezierOfSpan(ku, su, rows.data(), patch.data() + j * stride, (pv + 1) * stride, stride, work.data());
            }
            for (size_t i = 0; i <= pu; ++i) {
                for (size_t j = 0; j <= pv; ++j)
                    rows[j] = patch.data() + (i * (pv + 1) + j) * stride;
                bezierOfSpan(kv, sv, rows.data(), scrap.data() + i * (pv + 1) * stride, stride, stride, work.data());
            }
            pool.assign(scrap.begin(), scrap.end());
            QEL_Interval U(ua, ub), V(va, vb);
            // Clip to the ranges.
            if (ulo > U[0]) {
                split(pool.data(), scrap.data(), pool.data(), 0, (ulo - U[0]) / (U[1] - U[0]));
                U[0] = ulo;
            }
            if (uhi < U[1]) {
                split(pool.data(), pool.data(), scrap.data(), 0, (uhi - U[0]) / (U[1] - U[0]));
                U[1] = uhi;
            }
            if (vlo > V[0]) {
                split(pool.data(), scrap.data(), pool.data(), 1, (vlo - V[0]) / (V[1] - V[0]));
                V[0] = vlo;
            }
            if (vhi < V[1]) {
                split(pool.data(), pool.data(), scrap.data(), 1, (vhi - V[0]) / (V[1] - V[0]));
                V[1] = vhi;
            }
            stack.clear();
            stack.push_back({0, U, V, 0});
            while (!stack.empty()) {
                const Piece top = stack.back();
                stack.pop_back();
                double const* P = pool.data() + top.offset;
                if (ruledOut(boxDistance(p, dim, P, count, stride, rational), best))
                    continue;
                if (top.depth >= 2 * BEZIER_LEAF_DEPTH_SURFACE || (pu == 1 && pv == 1)) {
                    const size_t m = nearestPoint(p, dim, P, count, stride, rational);
                    const double fu = static_cast<double>(m / (pv + 1)) / static_cast<double>(pu);
                    const double fv = static_cast<double>(m % (pv + 1)) / static_cast<double>(pv);
                    QEL_Interval lu = top.u, lv = top.v;
                    const double d = local(lu, lv, lu.getValueAtBarycentricCoordinate(fu),
                                           lv.getValueAtBarycentricCoordinate(fv));
                    if (d < best)
                        best = d;
                    continue;
                }
                // Halve u and v in turn.
                const int dir = top.depth % 2;
                const size_t lower = pool.size(), upper = lower + piece;
                pool.resize(upper + piece);
                P = pool.data() + top.offset;
                split(P, pool.data() + lower, pool.data() + upper, dir, 0.5);
                Piece pl{lower, top.u, top.v, top.depth + 1}, ph{upper, top.u, top.v, top.depth + 1};
                QEL_Interval& l = dir == 0 ? pl.u : pl.v;
                QEL_Interval& h = dir == 0 ? ph.u : ph.v;
                const double mid = l.getMid();
                l[1] = mid;
                h[0] = mid;
                const double dl = boxDistance(p, dim, pool.data() + lower, count, stride, rational);
                const double dh = boxDistance(p, dim, pool.data() + upper, count, stride, rational);
                stack.push_back(dl <= dh ? ph : pl);
                stack.push_back(dl <= dh ? pl : ph);
            }
        }
    }
}

} // namespace dist
} // namespace qel_detail
