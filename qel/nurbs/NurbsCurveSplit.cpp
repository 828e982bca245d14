/*
 * Cuts a curve in two at a parameter, or shortens it to a range, without refitting. Both methods
 * first snap the parameter to a nearby knot, then raise the cut to p equal knots, at which point
 * one control point lies on the curve and knots and points can be sliced there. Splitting
 * assembles the slices through fillPiece, while trimming inserts knots into a working copy and
 * cuts that down. The results are handed over by takeContents as the last step, so a failure
 * leaves the target curves as they were.
 */
#include "qel/nurbs/NurbsCurveBase.h"

#include "qel/math/SimpleFunctions.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

// Cutting a curve at a parameter and shortening it to a range, both exact: the cut becomes a
// knot of multiplicity p and each piece keeps the points on its side.

namespace {

bool fillPiece(QEL_NurbsCurveBase& piece, bool rational, size_t degree, std::vector<double> const& knots,
               double const* points, size_t stride)
{
    QEL_ListOfDouble list;
    list.Vector() = knots;
    // With the outermost knots not stored there are degree - 1 more knots than points: 9 knots of
    // degree 3 belong to 7 points.
    const size_t count = knots.size() + 1 - degree;
    // The stride is compared before the copy, because the block is sized with the caller's stride
    // and has to fit the piece's own layout.
    if (!piece.setRational(rational) || !piece.init(degree, count) || !piece.setKnotValues(list) ||
        piece.getStride() != stride || !piece.getCP(0))
        return false;
    std::memcpy(piece.getCP(0), points, count * stride * sizeof(double));
    piece.resetDerivativeCache();
    return true;
}

} // namespace

bool QEL_NurbsCurveBase::split(double t, QEL_NurbsCurveBase& left, QEL_NurbsCurveBase& right, double tol) const
{
    if (&left == this || &right == this || &left == &right || left.m_dimension != m_dimension ||
        right.m_dimension != m_dimension || !isValid())
        return false;
    const QEL_Interval domain = getDomain();
    if (!domain.isValid() || !domain.contains(t, true))
        return false;
    if (std::isnan(tol))
        tol = 1.1920928955078125e-7;
    tol = QEL_SimpleFunctions::validateTolerance(tol, true, 1.1920928955078125e-7, 2.220446049250313e-16, 0.01);
    const size_t p = getDegree();
    const size_t n = getControlPointCount();
    const size_t S = m_stride;
    size_t r = p;
    const size_t s = getSpanIndex(t);
    if (s == QEL_KnotVector::NO_INDEX)
        return false;
    const QEL_Interval span = getSpan(s);
    // A piece shorter than the smallest normal double would not be valid: that close to a knot,
    // t is the knot whatever the tolerance.
    const double snap = std::max(tol, std::numeric_limits<double>::min());
    if (std::fabs(span[0] - t) <= snap || std::fabs(span[1] - t) <= snap) {
        t = std::fabs(span[0] - t) <= snap ? span[0] : span[1];
        // A cut at a domain end would leave one piece without length.
        if (t == domain[0] || t == domain[1])
            return false;
        const size_t e = getKnotValueMultiplicity(t, true);
        if (e == QEL_KnotVector::NO_INDEX)
            return false;
        // Only the missing copies are inserted: a double knot on a cubic needs one more, a triple
        // knot none.
        r = e >= p ? 0 : p - e;
    }
    double const* K = m_knots.getKnot(0);
    const size_t knotCount = getKnotCount();
    std::vector<double> leftKnots, rightKnots, leftPoints, rightPoints;
    // Both pieces are built aside and handed over only when both are complete.
    QEL_NurbsCurveBase a(m_dimension), b(m_dimension);
    if (r < 1) {
        const size_t j = m_knots.getPrevKnotIndex(t, false);
        const size_t k = m_knots.getNextKnotIndex(t, false);
        if (j == QEL_KnotVector::NO_INDEX || k == QEL_KnotVector::NO_INDEX || k < p)
            return false;
        // The left piece keeps p knots after index j and the right one starts p knots before index
        // k. For the cubic knots 0 0 0 1 1 1 2 2 2 and t = 1, j = 2 and k = 6: the left takes
        // knots 0..5 with points 0..3, the right starts at knot 3 and point 3, so both own the
        // point at the cut.
        leftKnots.assign(K, K + p + j + 1);
        rightKnots.assign(K + (k - p), K + knotCount);
        if (!fillPiece(a, m_rational, p, leftKnots, m_cp, S) ||
            !fillPiece(b, m_rational, p, rightKnots, m_cp + (k - p) * S, S))
            return false;
    } else {
        if (!ensureScratch(2, getInsertionBufferSize(r)))
            return false;
        double const* buffer = getScratch(2);
        size_t k = 0;
        const int inserted = computeInsertedPoints(t, static_cast<int>(r), k, getScratch(2));
        if (inserted < 1)
            return false;
        const size_t r2 = static_cast<size_t>(inserted);
        // k is the split position in the old knots. For the cubic knots 0 0 0 1 1 1 and t = 0.5, k
        // = 3 and r2 = 3: the left piece gets 0 0 0 0.5 0.5 0.5 with the first old point and three
        // from the buffer.
        leftKnots.assign(K, K + k);
        leftKnots.insert(leftKnots.end(), r2, t);
        leftPoints.assign(m_cp, m_cp + (k - p + 1) * S);
        leftPoints.insert(leftPoints.end(), buffer, buffer + r2 * S);
        rightKnots.assign(p, t);
        rightKnots.insert(rightKnots.end(), K + k, K + knotCount);
        // Buffer point r2 - 1 is the one on the curve at t, so it ends the left piece and also
        // starts the right one. The p points from there are followed by the old points from k on.
        rightPoints.assign(buffer + (r2 - 1) * S, buffer + (r2 + p - 1) * S);
        rightPoints.insert(rightPoints.end(), m_cp + k * S, m_cp + n * S);
        if (!fillPiece(a, m_rational, p, leftKnots, leftPoints.data(), S) ||
            !fillPiece(b, m_rational, p, rightKnots, rightPoints.data(), S))
            return false;
    }
    // A piece too short for its knots to be told apart (t a hair from a span end) is no curve.
    if (!a.isValid() || !b.isValid())
        return false;
    left.takeContents(a);
    right.takeContents(b);
    return true;
}

bool QEL_NurbsCurveBase::trim(QEL_Interval const& range)
{
    if (!range.isValid() || range.isCollapsed() || !isValid())
        return false;
    const double s = m_snapTolerance;
    const QEL_Interval domain = getDomain();
    const double A = domain[0];
    const double B = domain[1];
    double a = range.getMin();
    double b = range.getMax();
    // The range may overshoot the domain by up to s at either end; the next two steps pull such
    // ends back onto it.
    if (std::isnan(a) || std::isnan(b) || a + s < A || B < b - s)
        return false;
    if (a == A && b == B)
        return true;
    if (std::fabs(A - a) <= s)
        a = A;
    if (std::fabs(B - b) <= s)
        b = B;
    const size_t sa = getSpanIndex(a);
    const size_t sb = getSpanIndex(b);
    if (sa == QEL_KnotVector::NO_INDEX || sb == QEL_KnotVector::NO_INDEX)
        return false;
    // Using an existing knot within s avoids a tiny span next to the cut.
    const QEL_Interval spanA = getSpan(sa);
    if (std::fabs(spanA[0] - a) <= s)
        a = spanA[0];
    else if (std::fabs(spanA[1] - a) <= s)
        a = spanA[1];
    const QEL_Interval spanB = getSpan(sb);
    if (std::fabs(spanB[1] - b) <= s)
        b = spanB[1];
    else if (std::fabs(spanB[0] - b) <= s)
        b = spanB[0];
    // Snapping can bring both ends together, so the length is tested again here.
    if (!(b - a > s))
        return false;
    if (a == A && b == B)
        return true;
    QEL_NurbsCurveBase work(m_dimension);
    if (!copyInto(work))
        return false;
    const size_t p = getDegree();
    if (a > A && !work.insertKnot(a, p, s, false))
        return false;
    if (b < B && !work.insertKnot(b, p, s, false))
        return false;
    QEL_ListOfDouble list;
    if (!work.getKnotValues(list))
        return false;
    std::vector<double>& K = list.Vector();
    const size_t n = work.getControlPointCount();
    const size_t S = m_stride;
    // The run of p knots at a starts at k - p, which is also the index of the point on the curve
    // there. With k = 6 and p = 3 the first three knots and the first three points go.
    const size_t k = work.m_knots.getNextKnotIndex(a, false);
    const size_t f = k == QEL_KnotVector::NO_INDEX || k <= p ? 0 : k - p;
    size_t cut = 0;
    // The tail is cut before the front, since j counts in the list that still has all its knots.
    if (b < work.getDomain()[1]) {
        const size_t j = work.m_knots.getPrevKnotIndex(b, false);
        if (j == QEL_KnotVector::NO_INDEX || j + 1 + p > K.size())
            return false;
        cut = K.size() - (j + 1 + p);
        K.resize(j + 1 + p);
    }
    if (f > 0) {
        K.erase(K.begin(), K.begin() + static_cast<std::ptrdiff_t>(f));
        std::memmove(work.m_cp, work.m_cp + f * S, (n - f) * S * sizeof(double));
    }
    if (f + cut >= n || !work.init(p, n - f - cut) || !work.setKnotValues(list))
        return false;
    takeContents(work);
    return true;
}
