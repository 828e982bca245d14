/*
 * Cuts curves and surfaces into Bezier pieces, one for each knot span of positive length, and
 * keeps them with their parameter ranges and boxes. The control points of a span must pass
 * soundPoint before bezierOfSpan converts them and boxOf bounds the result. The first successful
 * call builds the data; later calls return it unchecked while ready is set, so a change of knots
 * or points must reset that state. The curve or surface keeps the object, and callers get a
 * pointer to it, or null if the input is unusable or memory runs out.
 */
#include "qel/nurbs/BezierForm.h"
#include "qel/nurbs/NurbsCurveBase.h"
#include "qel/nurbs/NurbsSurfaceBase.h"
#include "qel/nurbs/detail/DoubleBlock.h"

#include <cmath>
#include <new>

// The Bezier forms that curves and surfaces keep for repeated searches.

namespace {

// Whether a stored point has finite coordinates and, when rational, a positive weight.
bool soundPoint(double const* q, size_t stride, bool rational)
{
    if (!q)
        return false;
    for (size_t c = 0; c < stride; ++c)
        if (!std::isfinite(q[c]))
            return false;
    // The weight is the last of the stride doubles. Bezier weights are convex combinations of the
    // stored ones, so positive input keeps them positive, as the division by weight requires.
    return !rational || q[stride - 1] > 0.0;
}

// The Bezier points of stored span s (knots k[s-1] .. k[s]) from the p + 1 B-spline points in[i]
// (stride doubles each), written to out[j * outStride], by evaluating the blossom at
// (a, .., a, b, .., b) with de Boor's scheme.
void bezierOfSpan(double const* k, size_t p, size_t s, double const* const* in, double* out, size_t outStride,
                  size_t stride, double* work)
{
    // For degree 2, knots {0, 0, 1, 2, 2} and s = 2, the span is 0 .. 1 and the points P0, P1, P2
    // become P0, P1, (P1 + P2) / 2.
    const double a = k[s - 1], b = k[s];
    for (size_t j = 0; j <= p; ++j) {
        // Each j overwrites work, so it is reloaded from in every time; out must therefore not
        // overlap the input points.
        for (size_t i = 0; i <= p; ++i)
            for (size_t c = 0; c < stride; ++c)
                work[i * stride + c] = in[i][c];
        for (size_t r = 1; r <= p; ++r) {
            // Point j takes a in its first p - j rounds and b in the other j, so j = 0 gives the
            // start of the span and j = p its end.
            const double x = r <= p - j ? a : b;
            // Running i downwards leaves work[i - 1] at its value from the previous round until it
            // has been used.
            for (size_t i = p; i >= r; --i) {
                // The two knots enclose the span, lo <= a and hi >= b, so alpha stays within 0 ..
                // 1. The indices run from s - p to s + p - 1, which stays inside the list for p <=
                // s < n.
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

// The box (lows, then highs) of count homogeneous points.
void boxOf(double const* points, size_t count, size_t dimension, size_t stride, bool rational, double* box)
{
    // A Bezier curve or patch with positive weights lies in the convex hull of its points, so a
    // box around the points also encloses the geometry.
    for (size_t c = 0; c < dimension; ++c)
        qel_detail::homogeneousRange(points, count, dimension, stride, rational, c, box[c], box[dimension + c]);
}

// With n > p the span loops, which start at s = p, have at least one span to look at.
bool usableDegree(size_t p, size_t n) { return p >= 1 && p <= QEL_KnotVector::MAX_DEGREE && n > p; }

} // namespace

QEL_BezierPieces const* QEL_NurbsCurveBase::getBezierPieces() const
{
    if (m_pieces && m_pieces->ready)
        return m_pieces;
    const size_t p = getDegree(), n = getControlPointCount();
    double const* k = m_knots.getKnot(0);
    if (!isValid() || !usableDegree(p, n) || !k)
        return nullptr;
    // An object left by a failed attempt is reused; its lists are cleared below and filled afresh.
    if (!m_pieces)
        m_pieces = new (std::nothrow) QEL_BezierPieces();
    if (!m_pieces)
        return nullptr;
    QEL_BezierPieces& b = *m_pieces;
    const size_t stride = m_stride, dim = m_dimension;
    try {
        b.count = 0;
        b.degree = p;
        b.dimension = dim;
        b.stride = stride;
        b.rational = m_rational;
        b.ranges.clear();
        b.points.clear();
        b.boxes.clear();
        std::vector<double const*> in(p + 1);
        std::vector<double> work((p + 1) * stride);
        for (size_t s = p; s < n; ++s) {
            // Repeated knots enclose no parameter range and give no piece. Degree 2 knots {0, 0,
            // 1, 1, 2, 2} yield two pieces with the ranges {0, 1, 1, 2}.
            if (!(k[s] > k[s - 1]))
                continue;
            for (size_t i = 0; i <= p; ++i) {
                in[i] = getCP(s - p + i);
                if (!soundPoint(in[i], stride, m_rational))
                    return nullptr;
            }
            // An offset rather than a pointer, because the resize may move the block.
            const size_t at = b.points.size();
            b.points.resize(at + (p + 1) * stride);
            bezierOfSpan(k, p, s, in.data(), b.points.data() + at, stride, stride, work.data());
            b.ranges.push_back(k[s - 1]);
            b.ranges.push_back(k[s]);
            b.boxes.resize(b.boxes.size() + 2 * dim);
            boxOf(b.points.data() + at, p + 1, dim, stride, m_rational, b.boxes.data() + b.boxes.size() - 2 * dim);
            ++b.count;
        }
    } catch (std::bad_alloc const&) {
        return nullptr;
    }
    if (b.count == 0)
        return nullptr;
    // Set last, so a build abandoned halfway is never returned by a later call but started again.
    b.ready = true;
    return &b;
}

QEL_BezierPatches const* QEL_NurbsSurfaceBase::getBezierPatches() const
{
    if (m_patches && m_patches->ready)
        return m_patches;
    QEL_KnotVector const& ku = m_knots[0];
    QEL_KnotVector const& kv = m_knots[1];
    const size_t pu = ku.getDegree(), pv = kv.getDegree();
    const size_t nu = ku.getControlPointCount(), nv = kv.getControlPointCount();
    double const* uk = ku.getKnot(0);
    double const* vk = kv.getKnot(0);
    if (!isValid() || !usableDegree(pu, nu) || !usableDegree(pv, nv) || !uk || !vk)
        return nullptr;
    if (!m_patches)
        m_patches = new (std::nothrow) QEL_BezierPatches();
    if (!m_patches)
        return nullptr;
    QEL_BezierPatches& b = *m_patches;
    const size_t stride = m_stride, dim = m_dimension;
    const size_t count = (pu + 1) * (pv + 1);
    try {
        // The counts stay zero until every patch is complete, so an early return leaves no count
        // for half-filled lists.
        b.countU = b.countV = 0;
        b.degreeU = pu;
        b.degreeV = pv;
        b.dimension = dim;
        b.stride = stride;
        b.rational = m_rational;
        b.uRanges.clear();
        b.vRanges.clear();
        b.points.clear();
        b.boxes.clear();
        std::vector<size_t> uSpans, vSpans;
        for (size_t s = pu; s < nu; ++s)
            if (uk[s] > uk[s - 1]) {
                uSpans.push_back(s);
                b.uRanges.push_back(uk[s - 1]);
                b.uRanges.push_back(uk[s]);
            }
        for (size_t s = pv; s < nv; ++s)
            if (vk[s] > vk[s - 1]) {
                vSpans.push_back(s);
                b.vRanges.push_back(vk[s - 1]);
                b.vRanges.push_back(vk[s]);
            }
        // Both passes share rows and work, so these are sized for the larger of the two degrees.
        const size_t wmax = (pu > pv ? pu : pv) + 1;
        std::vector<double const*> rows(wmax);
        std::vector<double> work(wmax * stride), half(count * stride);
        // Sized once for all patches, so the patch pointers taken in the loop stay valid.
        b.points.resize(uSpans.size() * vSpans.size() * count * stride);
        b.boxes.resize(uSpans.size() * vSpans.size() * 2 * dim);
        for (size_t i = 0; i < uSpans.size(); ++i)
            for (size_t j = 0; j < vSpans.size(); ++j) {
                const size_t su = uSpans[i], sv = vSpans[j];
                // Patches are stored with the v span running fastest, and so are the points within
                // a patch. With 4 v spans and degrees 2 and 3, a patch has 12 points, patch (1, 0)
                // starts at point 48, and its point (1, 2) is number 6 within it.
                double* patch = b.points.data() + (i * vSpans.size() + j) * count * stride;
                // Along u for every v index, then along v for every u row.
                for (size_t c = 0; c <= pv; ++c) {
                    for (size_t r = 0; r <= pu; ++r) {
                        rows[r] = getCP(su - pu + r, sv - pv + c);
                        // One unsound point under any span pair of positive size rejects the whole
                        // surface, not just that patch.
                        if (!soundPoint(rows[r], stride, m_rational))
                            return nullptr;
                    }
                    // The u pass writes column c of half: consecutive results lie a full row of pv
                    // + 1 points apart, so the v pass can read each row contiguously.
                    bezierOfSpan(uk, pu, su, rows.data(), half.data() + c * stride, (pv + 1) * stride, stride,
                                 work.data());
                }
                for (size_t r = 0; r <= pu; ++r) {
                    for (size_t c = 0; c <= pv; ++c)
                        rows[c] = half.data() + (r * (pv + 1) + c) * stride;
                    bezierOfSpan(vk, pv, sv, rows.data(), patch + r * (pv + 1) * stride, stride, stride, work.data());
                }
                boxOf(patch, count, dim, stride, m_rational, b.boxes.data() + (i * vSpans.size() + j) * 2 * dim);
            }
        b.countU = uSpans.size();
        b.countV = vSpans.size();
    } catch (std::bad_alloc const&) {
        // ready is still false here, so a later call tries again once memory is available.
        return nullptr;
    }
    if (b.countU == 0 || b.countV == 0)
        return nullptr;
    b.ready = true;
    return &b;
}
