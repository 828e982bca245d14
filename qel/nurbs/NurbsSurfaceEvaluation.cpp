/*
 * Computes position, partial derivatives and weight of a NURBS surface at a parameter pair.
 * evaluate lets locate wrap, snap and place each parameter, while evaluateBSpline and
 * evaluateRational take it as given and use findSpan. Both ways lead to sumAtSpans, and
 * quotientAtSpans then divides by the weight on rational surfaces. directionCache must have
 * succeeded for both directions before spans are searched or summed. The methods are const but
 * write caches, span hints and scratch blocks of the object without a lock, so calls on one object
 * must not overlap.
 */
#include "qel/nurbs/NurbsSurfaceBase.h"

#include "qel/math/Unset.h"
#include "qel/nurbs/detail/DoubleBlock.h"
#include "qel/nurbs/detail/KnotSearch.h"
#include "qel/nurbs/detail/NurbsCurveKernels.h"
#include "qel/nurbs/detail/NurbsSurfaceKernels.h"

#include <new>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

// Position and partial derivatives. After the first call of a given degree and depth nothing is
// allocated: the reciprocal knot differences of every span are cached per direction, the span
// search starts from the previous span, and the common degrees and widths run fixed kernels
// whose work lives on the stack.

namespace {

// The answer found with this value is cached per direction, so the tolerance cannot vary from call
// to call.
constexpr double CLOSED_TOLERANCE = 1.490116119385e-8;
// Deepest polynomial evaluation: beyond it the tuple count of the output is absurd.
constexpr size_t MAX_DEPTH = 1024;

// Carries a number in a type, so that the generic lambdas below can read it back with
// decltype(P)::value as a template argument.
template <size_t N>
using Size = std::integral_constant<size_t, N>;

// One direction of an evaluation: knots, degree, span, parameter and derivative order.
struct SpanData {
    const double* K;
    size_t p;
    size_t s;
    double t;
    // Reciprocals of this one span, not of the whole direction. Like K, the pointer is borrowed.
    const double* inv;
    size_t order;
};

// Comparing bit patterns is stricter than ==: 0.0 and -0.0 count as different, so stored sums are
// reused only for the identical number.
std::uint64_t bitsOf(double x)
{
    std::uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return bits;
}

// The tensor sum on the spans of U and V. With a row memory (fixed sizes only) the v half is taken
// from it when it was made for the same v parameter, spans and v order, and kept there otherwise:
// the same operations on the same numbers, so the result does not depend on it.
template <size_t PF, size_t QF, size_t CF, class Memory>
void sumAtSpans(SpanData const& U, SpanData const& V, size_t stride, const double* net, size_t countV, size_t depth,
                double* out, double* bufferU, double* bufferV, double* work, Memory* memory)
{
    // A template size of 0 means known only at run time. The caller must then supply bufferU,
    // bufferV and work, which the fixed case replaces by stack arrays or the row memory.
    constexpr bool fixed = PF > 0 && QF > 0 && CF > 0;
    constexpr size_t WU = PF > 0 ? (PF + 1) * (PF + 1) : 1;
    constexpr size_t WV = QF > 0 ? (QF + 1) * (QF + 1) : 1;
    static_assert(!fixed || (QF + 1) * (PF + 1) * CF <= Memory::SIZE, "row memory too small");
    double localU[WU];
    double* Nu = PF > 0 ? localU : bufferU;
    qel_detail::basisDerivatives<PF>(U.p, U.K, U.s, U.t, U.inv, U.order, Nu);
    const double* sums = nullptr;
    const std::uint64_t vBits = bitsOf(V.t);
    // The key holds neither net nor knots, so valid has to be cleared whenever one of them
    // changes. The u parameter and its order are left out because the sums are made before the u
    // basis is applied: stepping u inside one span at a fixed v reuses them.
    if (fixed && memory && memory->valid && memory->vBits == vBits && memory->spanU == U.s && memory->spanV == V.s &&
        memory->orderV == V.order) {
        sums = memory->sums;
    } else {
        double localV[WV];
        double* Nv = QF > 0 ? localV : bufferV;
        qel_detail::basisDerivatives<QF>(V.p, V.K, V.s, V.t, V.inv, V.order, Nv);
        double localSums[fixed ? (QF + 1) * (PF + 1) * CF : 1];
        double* target = fixed ? (memory ? memory->sums : localSums) : work;
        // First control point of the block that acts on the two spans; v runs fastest in the net.
        // With U.s = 4, U.p = 2, V.s = V.p = 3, countV = 5 and stride = 4, the offset is (2 * 5 +
        // 0) * 4 = 40 doubles.
        const double* P0 = net + ((U.s - U.p) * countV + (V.s - V.p)) * stride;
        qel_detail::contractV<PF, QF, CF>(U.p, V.p, stride, P0, countV * stride, Nv, V.order, target);
        if (fixed && memory) {
            memory->valid = true;
            memory->vBits = vBits;
            memory->spanU = U.s;
            memory->spanV = V.s;
            memory->orderV = V.order;
        }
        sums = target;
    }
    qel_detail::sumU<PF, CF>(U.p, stride, sums, Nu, U.order, V.order, depth, out);
}

template <size_t P, size_t Q, class F>
bool withWidth(size_t stride, F& f)
{
    // The return value says whether f was called, so the caller knows when to fall back to the
    // run-time sizes.
    switch (stride) {
    case 1: f(Size<P>(), Size<Q>(), Size<1>()); return true;
    case 2: f(Size<P>(), Size<Q>(), Size<2>()); return true;
    case 3: f(Size<P>(), Size<Q>(), Size<3>()); return true;
    case 4: f(Size<P>(), Size<Q>(), Size<4>()); return true;
    default: return false;
    }
}

template <size_t P, class F>
bool withDegreeV(size_t q, size_t stride, F& f)
{
    switch (q) {
    case 1: return withWidth<P, 1>(stride, f);
    case 2: return withWidth<P, 2>(stride, f);
    case 3: return withWidth<P, 3>(stride, f);
    default: return false;
    }
}

// Calls f with compile-time degrees and width for degrees 1 .. 3 and widths 1 .. 4; false (f not
// called) for any other combination.
template <class F>
bool dispatchSurface(size_t p, size_t q, size_t stride, F&& f)
{
    switch (p) {
    case 1: return withDegreeV<1>(q, stride, f);
    case 2: return withDegreeV<2>(q, stride, f);
    case 3: return withDegreeV<3>(q, stride, f);
    default: return false;
    }
}

// NaN and infinities cannot be placed by the span comparisons or the wrap arithmetic. QEL_UNSET,
// which getWeightAt returns for no result, is refused as an input too.
bool usableParameter(double t) { return std::isfinite(t) && t != QEL_UNSET; }

} // namespace

QEL_NurbsSurfaceBase::DirectionCache const* QEL_NurbsSurfaceBase::directionCache(size_t d) const
{
    // The entry stays unready until the last step, so a failed allocation is tried again by the
    // next call. ready has to be cleared when the knots change, because the tables are taken from
    // them.
    DirectionCache& c = m_cache[d];
    if (c.ready)
        return &c;
    const QEL_KnotVector& kv = m_knots[d];
    const double* K = kv.getKnot(0);
    if (!K)
        return nullptr;
    const size_t p = kv.getDegree();
    const size_t n = kv.getControlPointCount();
    const size_t R = qel_detail::basisReciprocalCount(p);
    // One block of R numbers per span from p to n - 1. Degree 3 with 6 control points has spans 3,
    // 4 and 5, stored as blocks 0, 1 and 2; sumAtSpans uses the same offset.
    if (!qel_detail::growDoubleBlock(c.reciprocals, c.capacity, (n - p) * R))
        return nullptr;
    for (size_t s = p; s < n; ++s)
        qel_detail::basisReciprocals(K, p, s, c.reciprocals + (s - p) * R);
    c.K = K;
    c.p = p;
    c.n = n;
    c.a = K[p - 1];
    c.b = K[n - 1];
    const double length = c.b - c.a;
    // Slope of the first guess in locate: 4 spans over a domain of length 8 give 0.5. An empty or
    // non-finite domain gives 0, which sends the guess to span p.
    c.spansPerUnit = length > 0.0 && std::isfinite(length) ? static_cast<double>(n - p) / length : 0.0;
    // The hint may date from other knots, and the searches read K[h - 1] and K[h] unchecked, so it
    // is brought back into p .. n - 1.
    if (c.spanHint < p || c.spanHint > n - 1)
        c.spanHint = p;
    c.ready = true;
    return &c;
}

size_t QEL_NurbsSurfaceBase::findSpan(size_t d, double t, QEL_LimitSide side) const
{
    // Needs a ready cache. Span h reaches from K[h - 1] to K[h]; a parameter beyond the domain
    // gets the end span, whose polynomial is then continued outward.
    DirectionCache& c = m_cache[d];
    const double* K = c.K;
    const size_t p = c.p;
    const size_t n = c.n;
    if (t <= c.a)
        return p;
    if (t >= c.b)
        return n - 1;
    size_t& hint = c.spanHint;
    const size_t h = hint;
    // On a knot the side decides. For degree 1 and knots 0, 1, 2, t = 1 from below gives span 1 (0
    // to 1), otherwise span 2 (1 to 2).
    if (side == QEL_LIMIT_FROM_BELOW) {
        if (K[h - 1] < t && t <= K[h])
            return h;
        return hint = qel_detail::firstNotBefore(K, p, n - 1, [t](double k) { return k < t; });
    }
    if (K[h - 1] <= t && t < K[h])
        return h;
    return hint = qel_detail::firstNotBefore(K, p, n - 1, [t](double k) { return k <= t; });
}

bool QEL_NurbsSurfaceBase::isClosedCached(size_t d) const
{
    DirectionCache& cache = m_cache[d];
    // closed has three states: negative for not yet known, then 0 or 1 for the answer.
    if (cache.closed < 0)
        cache.closed = isClosed(static_cast<QEL_ParamDirection>(d), CLOSED_TOLERANCE) ? 1 : 0;
    return cache.closed == 1;
}

void QEL_NurbsSurfaceBase::wrapParameter(size_t d, double& t) const
{
    const QEL_Interval domain = m_knots[d].getDomain();
    const double a = domain[0];
    const double b = domain[1];
    // The range is tested first, so closure is not computed for parameters inside the domain. On
    // an open direction t stays outside.
    if (!(t < a || t > b) || !isClosedCached(d))
        return;
    const double length = b - a;
    if (!(length > 0.0))
        return;
    // Whole turns by division: a parameter far out costs no more than a near one.
    if (t < a)
        t += std::ceil((a - t) / length) * length;
    else
        t -= std::ceil((t - b) / length) * length;
    // Rounding can leave the shifted value slightly past an end. For a domain from 0 to 2, t = 5
    // goes back 2 turns to 1, and t = -0.5 goes forward 1 turn to 1.5.
    if (t < a)
        t = a;
    else if (t > b)
        t = b;
}

bool QEL_NurbsSurfaceBase::locate(size_t d, double& t, QEL_LimitSide side, size_t& span) const
{
    DirectionCache const* c = directionCache(d);
    if (!c || !usableParameter(t))
        return false;
    const double a = c->a;
    const double b = c->b;
    const double s = m_snapTolerance[d];
    // Without m_outside, t may pass an end by at most s and is then snapped onto it. With it, t is
    // wrapped on a closed direction; on an open one it keeps its value and the end span is
    // continued.
    if (!m_outside[d]) {
        if (!(a - s <= t && t <= b + s))
            return false;
    } else {
        wrapParameter(d, t);
    }
    const size_t p = c->p;
    const size_t n = c->n;
    if (t <= a + s) {
        if (std::fabs(t - a) <= s)
            t = a;
        span = p;
        return true;
    }
    if (t >= b - s) {
        if (std::fabs(t - b) <= s)
            t = b;
        span = n - 1;
        return true;
    }
    // k: the first inner knot not more than s below t, the only one t may snap to (n - 1 when
    // there is none). Without a snap t lies strictly inside span k; with one, the limit side
    // picks the span below or above the knot's run.
    const double* K = c->K;
    const double x = t;
    auto before = [x, s](double knot) { return x - knot > s; };
    // True when h is the k described above. The tests for h == p and h == n - 1 come first because
    // no inner knot lies beyond them.
    auto isFirst = [&](size_t h) { return (h == p || before(K[h - 1])) && (h == n - 1 || !before(K[h])); };
    size_t k = c->spanHint;
    if (!isFirst(k)) {
        const double guess = (t - a) * c->spansPerUnit;
        // The range is tested in double, so the cast to size_t cannot overflow. With p = 3, n = 8
        // and a domain from 0 to 5, the slope is 1 and t = 2.4 gives span 5. Evenly spaced knots
        // confirm the guess; otherwise the search follows.
        k = guess > 0.0 && guess < static_cast<double>(n - 1 - p) ? p + static_cast<size_t>(guess) : p;
        if (!isFirst(k))
            k = qel_detail::firstNotBefore(K, p, n - 1, before);
        m_cache[d].spanHint = k;
    }
    span = k;
    if (k < n - 1 && std::fabs(t - K[k]) <= s) {
        t = K[k];
        // Skips repeated knots so that the span is not empty. With K[4] = K[5] = t and K[6]
        // larger, the limit from below uses span 4 and the one from above span 6.
        if (side == QEL_LIMIT_FROM_ABOVE) {
            size_t j = k + 1;
            while (j < n - 1 && K[j] == t)
                ++j;
            span = j;
        }
    }
    return true;
}

bool QEL_NurbsSurfaceBase::sumAtSpans(double u, double v, size_t spanU, size_t spanV, double* out,
                                      size_t depth) const
{
    DirectionCache const& cu = m_cache[0];
    DirectionCache const& cv = m_cache[1];
    // The order is capped at the degree, as higher derivatives of a polynomial vanish: depth 3 on
    // degrees 2 by 5 gives orders 2 and 3. The full depth still goes on to sumU.
    SpanData U{cu.K, cu.p, spanU, u, nullptr, depth < cu.p ? depth : cu.p};
    SpanData V{cv.K, cv.p, spanV, v, nullptr, depth < cv.p ? depth : cv.p};
    U.inv = cu.reciprocals + (spanU - cu.p) * qel_detail::basisReciprocalCount(cu.p);
    V.inv = cv.reciprocals + (spanV - cv.p) * qel_detail::basisReciprocalCount(cv.p);
    const size_t countV = cv.n;
    const size_t stride = m_stride;
    // The row memory is optional: when its allocation fails, the fixed kernels use the stack and
    // the next call tries again.
    if (!m_row)
        m_row = new (std::nothrow) RowMemory();
    const bool fixed = dispatchSurface(U.p, V.p, stride, [&](auto P, auto Q, auto C) {
        ::sumAtSpans<decltype(P)::value, decltype(Q)::value, decltype(C)::value>(U, V, stride, m_net, countV, depth,
                                                                                  out, nullptr, nullptr, nullptr,
                                                                                  m_row);
    });
    if (fixed)
        return true;
    // Depth 1 on degrees 4 by 5 with a stride of 4 needs (1 + 1) * (4 + 1) * 4 = 40 doubles for
    // the sums over v.
    const size_t workSize = (V.order + 1) * (U.p + 1) * stride;
    if (!ensureScratch(0, (U.p + 1) * (U.p + 1)) || !ensureScratch(1, (V.p + 1) * (V.p + 1)) ||
        !qel_detail::growDoubleBlock(m_work, m_workSize, workSize))
        return false;
    qel_detail::dispatchStride(stride, [&](auto C) {
        ::sumAtSpans<0, 0, decltype(C)::value>(U, V, stride, m_net, countV, depth, out, m_scratch[0], m_scratch[1],
                                               m_work, static_cast<RowMemory*>(nullptr));
    });
    return true;
}

bool QEL_NurbsSurfaceBase::quotientAtSpans(double u, double v, size_t spanU, size_t spanV, double* out,
                                           size_t depth) const
{
    if (!m_rational || depth > MAX_RATIONAL_DEPTH || m_stride != m_dimension + 1)
        return false;
    // Depth 0 has 1 tuple, depth 1 has 3 and depth 2 has 6. They go to scratch block 2 because
    // sumAtSpans may use blocks 0 and 1 while filling it.
    const size_t tuples = (depth + 1) * (depth + 2) / 2;
    if (!ensureScratch(2, tuples * m_stride))
        return false;
    double* H = m_scratch[2];
    // The entry after the coordinates of the first tuple is the weight at the point. The quotient
    // divides by it, so zero is refused.
    if (!sumAtSpans(u, v, spanU, spanV, H, depth) || H[m_dimension] == 0.0)
        return false;
    bool ok = false;
    qel_detail::dispatchStride(m_dimension, [&](auto C) {
        ok = qel_detail::rationalQuotient<decltype(C)::value>(m_dimension, depth, H, out);
    });
    return ok;
}

bool QEL_NurbsSurfaceBase::evaluate(double u, double v, double* out, size_t depth, QEL_LimitSide sideU,
                                    QEL_LimitSide sideV) const
{
    size_t spanU = 0;
    size_t spanV = 0;
    // u and v are copies, so the caller does not see the wrapped or snapped values.
    if (!out || depth > MAX_DEPTH || !hasNetStorage() || !locate(0, u, sideU, spanU) || !locate(1, v, sideV, spanV))
        return false;
    return m_rational ? quotientAtSpans(u, v, spanU, spanV, out, depth) : sumAtSpans(u, v, spanU, spanV, out, depth);
}

bool QEL_NurbsSurfaceBase::evaluateBSpline(double u, double v, double* out, size_t depth, QEL_LimitSide sideU,
                                           QEL_LimitSide sideV) const
{
    // On a rational surface the tuples written are homogeneous, m_stride numbers each with the
    // weight undivided. The parameters are neither wrapped nor snapped nor tested against the
    // domain.
    if (!out || depth > MAX_DEPTH || !usableParameter(u) || !usableParameter(v) || !hasNetStorage())
        return false;
    // Called to build the caches, which findSpan and sumAtSpans read straight from m_cache.
    DirectionCache const* cu = directionCache(0);
    DirectionCache const* cv = directionCache(1);
    if (!cu || !cv)
        return false;
    return sumAtSpans(u, v, findSpan(0, u, sideU), findSpan(1, v, sideV), out, depth);
}

bool QEL_NurbsSurfaceBase::evaluateRational(double u, double v, double* out, size_t depth, QEL_LimitSide sideU,
                                            QEL_LimitSide sideV) const
{
    // depth is not tested here because quotientAtSpans limits it; that method also refuses a
    // surface that is not rational.
    if (!out || !usableParameter(u) || !usableParameter(v) || !hasNetStorage())
        return false;
    DirectionCache const* cu = directionCache(0);
    DirectionCache const* cv = directionCache(1);
    if (!cu || !cv)
        return false;
    return quotientAtSpans(u, v, findSpan(0, u, sideU), findSpan(1, v, sideV), out, depth);
}

double QEL_NurbsSurfaceBase::getWeightAt(double u, double v, QEL_LimitSide sideU, QEL_LimitSide sideV) const
{
    if (!m_rational)
        return 1.0;
    if (!usableParameter(u) || !usableParameter(v) || !m_knots[0].getKnot(0) || !m_knots[1].getKnot(0))
        return QEL_UNSET;
    // evaluateBSpline neither wraps nor snaps, so both happen here, for the domain ends but not
    // for inner knots. Wrapping comes first, as it can bring a parameter close to an end.
    double* t[2] = {&u, &v};
    for (size_t d = 0; d < 2; ++d) {
        if (m_outside[d])
            wrapParameter(d, *t[d]);
        const QEL_Interval domain = m_knots[d].getDomain();
        if (std::fabs(*t[d] - domain[0]) <= m_snapTolerance[d])
            *t[d] = domain[0];
        else if (std::fabs(*t[d] - domain[1]) <= m_snapTolerance[d])
            *t[d] = domain[1];
    }
    // Depth 0 yields one tuple of m_stride numbers, the last being the weight. The block pointer
    // is read only after ensureScratch has succeeded.
    if (!ensureScratch(2, m_stride) || !evaluateBSpline(u, v, m_scratch[2], 0, sideU, sideV))
        return QEL_UNSET;
    return m_scratch[2][m_dimension];
}
