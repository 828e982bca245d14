#include "qel/nurbs/NurbsCurveBase.h"

#include "qel/math/SimpleFunctions.h"
#include "qel/math/Unset.h"
#include "qel/nurbs/detail/KnotSearch.h"
#include "qel/nurbs/detail/NurbsCurveKernels.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

// Position and derivatives. This is the hottest road of the library: after the first calls of a
// given degree and order nothing is allocated, the hodograph points come from the cache, and the
// span search starts from the span of the previous call.

namespace {

constexpr double CLOSED_TOLERANCE = 1.490116119385e-8;
// Highest derivative order whose homogeneous blocks a rational evaluation keeps on the stack.
constexpr size_t LOCAL_ORDER = 7;

size_t runForward(const double* K, size_t e, size_t last)
{
    size_t m = 1;
    while (e + m <= last && K[e + m] == K[e])
        ++m;
    return m;
}

size_t runBackward(const double* K, size_t e)
{
    size_t m = 1;
    while (m <= e && K[e - m] == K[e])
        ++m;
    return m;
}

} // namespace

bool QEL_NurbsCurveBase::wrapIntoDomain(double& t) const
{
    const QEL_Interval domain = getDomain();
    const double a = domain[0];
    const double b = domain[1];
    if (!(t < a || t > b))
        return true;
    // Without memory to tell whether the curve is closed, wrapping or extending would be a guess.
    bool closed = false;
    if (!testClosedEnds(CLOSED_TOLERANCE, closed))
        return false;
    if (!closed)
        return true;
    const double length = b - a;
    if (!(length > 0.0))
        return false;
    // Whole turns by division: a parameter far out costs no more than a near one.
    if (t < a)
        t += std::ceil((a - t) / length) * length;
    else
        t -= std::ceil((t - b) / length) * length;
    if (t < a)
        t = a;
    else if (t > b)
        t = b;
    return true;
}

size_t QEL_NurbsCurveBase::findSpan(const double* K, double t, QEL_LimitSide side) const
{
    const size_t p = getDegree();
    const size_t n = getControlPointCount();
    if (t <= K[p - 1])
        return p;
    if (t >= K[n - 1])
        return n - 1;
    const bool below = side == QEL_LIMIT_FROM_BELOW;
    for (size_t h = m_spanHint; h <= m_spanHint + 1; ++h) {
        if (h < p || h > n - 1)
            continue;
        if (below ? (K[h - 1] < t && t <= K[h]) : (K[h - 1] <= t && t < K[h]))
            return m_spanHint = h;
    }
    m_spanHint = below ? qel_detail::firstNotBefore(K, p, n - 1, [t](double k) { return k < t; })
                       : qel_detail::firstNotBefore(K, p, n - 1, [t](double k) { return k <= t; });
    return m_spanHint;
}

bool QEL_NurbsCurveBase::isKnotFree(double a, double b) const
{
    const size_t n = getKnotCount();
    const double* K = n > 0 ? m_knots.getKnot(0) : nullptr;
    if (!K || !(a <= b))
        return false;
    // A search that evaluated near [a, b] left its span as the hint.
    const size_t h = m_spanHint;
    if (h >= 1 && h < n && K[h - 1] < a && b < K[h])
        return true;
    const size_t first = static_cast<size_t>(std::lower_bound(K, K + n, a) - K);
    return first > 0 && first < n && K[first] > b;
}

void QEL_NurbsCurveBase::locateSpan(const double* K, double& t, QEL_LimitSide side, size_t& span, bool& bezier) const
{
    const size_t p = getDegree();
    const size_t n = getControlPointCount();
    const size_t last = n + p - 2;
    const double tol = m_snapTolerance;
    const double a = K[p - 1];
    const double b = K[n - 1];

    if (t <= a + tol) {
        if (std::fabs(t - a) <= tol)
            t = a;
        span = p;
        bezier = K[0] == K[p - 1] && K[p] == K[2 * p - 1];
        return;
    }
    if (t >= b - tol) {
        if (std::fabs(t - b) <= tol)
            t = b;
        span = n - 1;
        bezier = K[n - 1] == K[last] && K[n - p - 1] == K[n - 2];
        return;
    }

    // The first distinct knot value v not below t - tol: t snaps to it or lies before it.
    const double lo = t - tol;
    size_t e = QEL_KnotVector::NO_INDEX;
    for (size_t h = m_spanHint; h <= m_spanHint + 1; ++h)
        if (h >= p && h <= n - 1 && K[h - 1] < lo && lo <= K[h]) {
            e = h;
            break;
        }
    if (e == QEL_KnotVector::NO_INDEX) {
        // Knots are often close to uniform: guess the index from the place of t in the domain
        // and step a little before falling back to the binary search.
        const double x = (lo - a) / (b - a) * static_cast<double>(n - p);
        size_t g = x > 0.0 ? (x < static_cast<double>(n - 1 - p) ? p + static_cast<size_t>(x) : n - 1) : p;
        for (int step = 0; step < 3; ++step) {
            if (!(K[g] >= lo)) {
                if (g == n - 1)
                    break;
                ++g;
            } else if (g > p && K[g - 1] >= lo) {
                --g;
            } else {
                e = g;
                break;
            }
        }
        if (e == QEL_KnotVector::NO_INDEX)
            e = qel_detail::firstNotBefore(K, p, n - 1, [lo](double k) { return k < lo; });
    }
    m_spanHint = e;

    const double v = K[e];
    const size_t m = runForward(K, e, last);
    const bool startBezier = K[e - 1] == a ? K[0] == K[p - 1] : runBackward(K, e - 1) == p;
    // t - tol is not above v, so a t beyond v snaps to it: measured as |t - v| instead, a t a
    // rounding step past the zone would be left in the span below v, carried past its end.
    if (v - t <= tol) {
        t = v;
        if (side == QEL_LIMIT_FROM_ABOVE) {
            const size_t next = e + m <= n - 1 ? e + m : n - 1;
            span = next;
            bezier = m == p && runForward(K, next, last) == p;
            return;
        }
    }
    span = e;
    bezier = startBezier && m == p;
    // Clear of the knot: every parameter that passes the same tests gets this span, unsnapped.
    // The tests stand in for the domain test only when the tolerance widens the domain.
    if (m_cache && tol >= 0.0) {
        QEL_DerivativeCache::LastSpan& last = m_cache->getLastSpan();
        last.start = a + tol;
        last.end = b - tol;
        last.low = e == p ? -HUGE_VAL : K[e - 1];
        last.high = v;
        last.span = e;
        last.bezier = bezier;
    }
}

bool QEL_NurbsCurveBase::sumAtSpan(const double* K, double t, size_t s, double* out, size_t order) const
{
    const size_t p = getDegree();
    const size_t n = getControlPointCount();
    const size_t stride = m_stride;
    const size_t f = s - p;
    QEL_DerivativeCache* cache = getDerivativeCache();
    double const* inv = cache ? cache->getSpanReciprocals(K, p, s) : nullptr;
    double local[qel_detail::basisReciprocalCount(qel_detail::MAX_CURVE_DEGREE)];
    if (!inv) {
        qel_detail::basisReciprocals(K, p, s, local);
        inv = local;
    }
    if (order == 0) {
        if (qel_detail::pointOnSpanFixed(p, stride, K, s, t, inv, m_cp + f * stride, out))
            return true;
        double N[qel_detail::MAX_CURVE_DEGREE + 1];
        qel_detail::basisFunctions(K, p, s, t, inv, N);
        qel_detail::dispatchStride(stride, [&](auto tag) {
            qel_detail::weightedSum<decltype(tag)::value>(N, m_cp + f * stride, p + 1, stride, 1.0, out);
        });
        return true;
    }

    if (!cache || !cache->update(order))
        return false;
    if (p <= 5 && stride <= 4) {
        const size_t top = order < p ? order : p;
        const double* D[6];
        D[0] = m_cp + f * stride;
        for (size_t k = 1; k <= top; ++k)
            D[k] = cache->getBlock(n, k, stride) + f * stride;
        qel_detail::dispatchFixed(p, stride, [&](auto P, auto C) {
            qel_detail::derivativesOnSpan<decltype(P)::value, decltype(C)::value>(K, s, t, inv, D, top, out);
        });
        if (order > top)
            std::memset(out + (top + 1) * stride, 0, (order - top) * stride * sizeof(double));
        return true;
    }
    if (!ensureScratch(0, (p + 1) * (p + 1)))
        return false;
    double* table = m_scratch[0];
    qel_detail::basisTriangle(K, p, s, t, inv, table);
    const double* hodograph = cache->getDerivativePoint(1, 0);
    const size_t w = p + 1;
    qel_detail::dispatchStride(stride, [&](auto tag) {
        constexpr size_t C = decltype(tag)::value;
        qel_detail::weightedSum<C>(table, m_cp + f * stride, p + 1, stride, 1.0, out);
        double factor = 1.0;
        for (size_t k = 1; k <= order; ++k) {
            double* block = out + k * stride;
            if (k > p) {
                std::memset(block, 0, stride * sizeof(double));
                continue;
            }
            factor *= static_cast<double>(p - k + 1);
            const double* D = hodograph + (QEL_DerivativeCache::getBlockOffset(n, k) + f) * stride;
            qel_detail::weightedSum<C>(table + k * w + k, D, p + 1 - k, stride, factor, block);
        }
    });
    return true;
}

bool QEL_NurbsCurveBase::evaluateAtSpan(const double* K, double t, size_t span, bool bezier, double* out,
                                        size_t order) const
{
    const size_t p = getDegree();
    if (bezier) {
        const QEL_Interval interval(K[span - p], K[span]);
        double const* P = m_cp + (span - p) * m_stride;
        if (!ensureScratch(3, 2 * (p + 1) * m_stride))
            return false;
        if (!m_rational)
            return evaluateBezierSpan(P, m_dimension, p, interval, t, order, out, m_snapTolerance, m_scratch[3]);
        if (!ensureScratch(1, (order + 1) * m_stride))
            return false;
        return evaluateRationalBezierSpan(P, m_dimension, p, interval, t, order, out, m_snapTolerance, m_scratch[1],
                                          m_scratch[3]);
    }
    if (!m_rational)
        return sumAtSpan(K, t, span, out, order);
    // The homogeneous derivatives of the common orders stay on the stack, next to the quotient.
    double local[(LOCAL_ORDER + 1) * 4];
    double* H = order <= LOCAL_ORDER && m_stride <= 4 ? local : nullptr;
    if (!H) {
        if (!ensureScratch(1, (order + 1) * m_stride))
            return false;
        H = m_scratch[1];
    }
    return sumAtSpan(K, t, span, H, order) && projectHomogeneous(m_dimension, order, H, out);
}

bool QEL_NurbsCurveBase::evaluate(double t, double* out, size_t order, QEL_LimitSide side) const
{
    const double* K = m_knots.getKnot(0);
    // The tests of the inner zone that led to the remembered span, in the same arithmetic: a
    // parameter passing them takes the road a fresh search would give it.
    if (m_cache && out) {
        QEL_DerivativeCache::LastSpan const& last = m_cache->getLastSpan();
        // One branch for all tests: at random parameters they fail unpredictably one by one.
        const double lo = t - m_snapTolerance;
        const bool hit = (t > last.start) & (t < last.end) & (lo > last.low) & (lo <= last.high) &
                         (last.high - t > m_snapTolerance) & (t != QEL_UNSET);
        if (hit)
            return evaluateAtSpan(K, t, last.span, last.bezier, out, order);
    }
    // An infinite domain end would let an infinite or unset t pass the domain test.
    if (!out || !K || !hasPointStorage() || m_stride != m_dimension + (m_rational ? 1 : 0) || !std::isfinite(t) ||
        t == QEL_UNSET)
        return false;
    if (m_outside) {
        if (!wrapIntoDomain(t))
            return false;
    } else {
        const double a = K[getDegree() - 1];
        const double b = K[getControlPointCount() - 1];
        if (!(a - m_snapTolerance <= t && t <= b + m_snapTolerance))
            return false;
    }
    size_t span = 0;
    bool bezier = false;
    locateSpan(K, t, side, span, bezier);
    return evaluateAtSpan(K, t, span, bezier, out, order);
}

bool QEL_NurbsCurveBase::evaluateIntegral(double t, double* out, size_t order, QEL_LimitSide side) const
{
    const double* K = m_knots.getKnot(0);
    if (!out || !K || !hasPointStorage() || !std::isfinite(t) || t == QEL_UNSET)
        return false;
    return sumAtSpan(K, t, findSpan(K, t, side), out, order);
}

bool QEL_NurbsCurveBase::evaluateRational(double t, double* out, size_t order, QEL_LimitSide side) const
{
    if (!m_rational || !out || !ensureScratch(1, (order + 1) * m_stride))
        return false;
    if (!evaluateIntegral(t, m_scratch[1], order, side))
        return false;
    return projectHomogeneous(m_dimension, order, m_scratch[1], out);
}

double QEL_NurbsCurveBase::getWeightAt(double t, QEL_LimitSide side) const
{
    if (!m_rational)
        return 1.0;
    if (!std::isfinite(t) || t == QEL_UNSET || !hasPointStorage() || !m_knots.getKnot(0))
        return QEL_UNSET;
    if (m_outside && !wrapIntoDomain(t))
        return QEL_UNSET;
    const QEL_Interval domain = getDomain();
    if (std::fabs(t - domain[0]) <= m_snapTolerance)
        t = domain[0];
    else if (std::fabs(t - domain[1]) <= m_snapTolerance)
        t = domain[1];
    if (!ensureScratch(1, m_stride) || !evaluateIntegral(t, m_scratch[1], 0, side))
        return QEL_UNSET;
    // Far outside the domain the extrapolated weight can overflow.
    const double w = m_scratch[1][m_dimension];
    return std::isfinite(w) ? w : QEL_UNSET;
}

bool QEL_NurbsCurveBase::evaluateBezierSpan(double const* points, size_t stride, size_t degree,
                                            QEL_Interval const& span, double t, size_t order, double* out, double tol,
                                            double* work)
{
    if (!points || !out || stride == 0 || degree == 0 || degree > qel_detail::MAX_CURVE_DEGREE || !span.isValid() ||
        !std::isfinite(t) || t == QEL_UNSET)
        return false;
    const double a = span[0];
    const double b = span[1];
    if (!(b != a) || !std::isfinite(b - a))
        return false;
    const double snap = QEL_SimpleFunctions::validateTolerance(tol, true, 1e-6, 2.220446049250313e-16, 0.001);
    const size_t p = degree;
    const double h = 1.0 / (b - a);
    const double da = std::fabs(t - a);
    const double db = std::fabs(b - t);
    double u;
    double cu;
    if (db <= snap && da > db) {
        u = 1.0;
        cu = 0.0;
    } else if (da <= snap && db > da) {
        u = 0.0;
        cu = 1.0;
    } else if (t <= (a + b) * 0.5) {
        cu = (b - t) * h;
        u = 1.0 - cu;
    } else {
        u = (t - a) * h;
        cu = 1.0 - u;
    }
    const bool fixed = qel_detail::dispatchFixed(p, stride, [&](auto P, auto C) {
        qel_detail::bezierFixed<decltype(P)::value, decltype(C)::value>(points, u, cu, h, order, out);
    });
    if (fixed)
        return true;
    // The common degrees and widths need no work block; the others a caller's or one of the call.
    double* own = nullptr;
    if (!work) {
        own = static_cast<double*>(std::malloc(2 * (p + 1) * stride * sizeof(double)));
        if (!own)
            return false;
        work = own;
    }
    double* W = work;
    double* V = work + (p + 1) * stride;
    qel_detail::dispatchStride(stride, [&](auto tag) {
        constexpr size_t C = decltype(tag)::value;
        qel_detail::bezierWithDerivatives<C>(points, stride, p, u, cu, h, order, out, W, V);
    });
    std::free(own);
    return true;
}

bool QEL_NurbsCurveBase::evaluateRationalBezierSpan(double const* points, size_t dimension, size_t degree,
                                                    QEL_Interval const& span, double t, size_t order, double* out,
                                                    double tol, double* homogeneousWork, double* bezierWork)
{
    if (!points || !out || dimension == 0)
        return false;
    double* ownH = nullptr;
    if (!homogeneousWork) {
        ownH = static_cast<double*>(std::malloc((order + 1) * (dimension + 1) * sizeof(double)));
        if (!ownH)
            return false;
        homogeneousWork = ownH;
    }
    // evaluateBezierSpan allocates the de Casteljau block itself when bezierWork is null.
    bool ok = evaluateBezierSpan(points, dimension + 1, degree, span, t, order, homogeneousWork, tol, bezierWork) &&
              projectHomogeneous(dimension, order, homogeneousWork, out);
    std::free(ownH);
    return ok;
}

bool QEL_NurbsCurveBase::projectHomogeneous(size_t dimension, size_t order, double const* H, double* out)
{
    if (dimension == 0 || !H || !out || H[dimension] == 0.0)
        return false;
    qel_detail::dispatchStride(dimension, [&](auto tag) {
        qel_detail::quotientRule<decltype(tag)::value>(dimension, order, H, out);
    });
    return true;
}
