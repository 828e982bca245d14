/*
 * Raises end and inner knots of a curve to full multiplicity, and builds the joining of two curves
 * and the continuation past the domain on that. A curve of degree p with n points has n + p - 1
 * knots K, its domain runs from K[p-1] to K[n-1], and p equal knots at an end clamp it; the index
 * arithmetic relies on this layout. Joining and continuing need the end concerned clamped, because
 * only then is the outermost control point the curve's end point. Finished work reaches the curve
 * through takeContents, or through installRefinement on the short path.
 */
#include "qel/nurbs/NurbsCurveBase.h"

#include "qel/math/Unset.h"
#include "qel/nurbs/detail/KnotRefinement.h"

#include <cmath>
#include <cstring>
#include <vector>

// Bezier spans, clamping, joining two curves and extension beyond the domain. Every edit runs on
// a copy and is taken over only when all its steps succeeded.

namespace {

// Compares control points without evaluating, so the result is the gap between the curves only
// when both are clamped where they meet; append sees to that first. QEL_UNSET means that a point
// has no Cartesian form, as with a zero weight, and must be tested before the result is compared
// with a tolerance.
double distanceOfEnds(QEL_NurbsCurveBase const& earlier, QEL_NurbsCurveBase const& later)
{
    const size_t d = earlier.getDimension();
    std::vector<double> a(d), b(d);
    if (!earlier.getControlPoint(earlier.getControlPointCount() - 1, a.data()) ||
        !later.getControlPoint(0, b.data()))
        return QEL_UNSET;
    double sum = 0.0;
    for (size_t c = 0; c < d; ++c)
        sum += (a[c] - b[c]) * (a[c] - b[c]);
    return std::sqrt(sum);
}

} // namespace

// Inserts the missing copies of the span's two end knots, after which the p + 1 control points
// acting on the span are its Bezier points. For p = 3 and simple knots at both ends, each knot
// gets 2 more copies.
bool QEL_NurbsCurveBase::convertToBezierSpan(size_t j)
{
    QEL_NurbsCurveBase work(m_dimension);
    if (!copyInto(work))
        return false;
    const QEL_Interval span = work.getSpan(j);
    if (!span.isValid())
        return false;
    const size_t p = getDegree();
    const size_t e = work.m_knots.getNextKnotIndex(span[0], false);
    // The start knot is addressed as e - 1 further down, so an e of 0 has to be refused before the
    // index wraps round.
    if (e == QEL_KnotVector::NO_INDEX || e == 0)
        return false;
    const size_t m = work.getKnotMultiplicity(e);
    if (m == QEL_KnotVector::NO_INDEX || (m < p && !work.raiseKnotMultiplicity(e, p - m, false)))
        return false;
    // The end knot first: index e - 1 still addresses the start knot afterwards.
    const size_t m0 = work.getKnotMultiplicity(e - 1);
    if (m0 == QEL_KnotVector::NO_INDEX || (m0 < p && !work.raiseKnotMultiplicity(e - 1, p - m0, false)))
        return false;
    takeContents(work);
    return true;
}

bool QEL_NurbsCurveBase::convertToPiecewiseBezierCurve()
{
    const size_t count = getSpanCount();
    if (count == 0)
        return true;
    // Clamped at both ends, only the inner knots need raising, to multiplicity p: one refinement
    // instead of a pass over the whole curve for every span.
    if (isClamped(QEL_CURVE_BOTH_ENDS) && isInsertable() && m_knots.isValid(false)) {
        // This path needs no working copy, since installRefinement changes nothing when it fails.
        // If the refined knots cannot be built, the span-by-span loop below takes over.
        QEL_KnotVector refined;
        size_t added = 0;
        if (qel_detail::piecewiseBezierKnots(m_knots, refined, added))
            return added == 0 || installRefinement(*this, refined);
    }
    QEL_NurbsCurveBase work(m_dimension);
    if (!copyInto(work))
        return false;
    // Raising a multiplicity creates no new break, so count and the span numbers stay right while
    // the loop inserts knots.
    for (size_t j = 0; j < count; ++j)
        if (!work.convertToBezierSpan(j))
            return false;
    takeContents(work);
    return true;
}

bool QEL_NurbsCurveBase::convertToClamped(QEL_CurveSide side)
{
    if (!isValid())
        return false;
    const int which = static_cast<int>(side);
    if (which != 0 && which != 1 && which != -1)
        return true;
    QEL_NurbsCurveBase work(m_dimension);
    if (!copyInto(work))
        return false;
    const size_t p = getDegree();
    // The value 1 selects the end alone, 0 the start alone and -1 both. The end goes first: copies
    // inserted there lie behind index p - 1, which still addresses the domain start.
    if (which != 0) {
        const size_t m = work.getKnotMultiplicity(work.getControlPointCount() - 1);
        if (m == QEL_KnotVector::NO_INDEX ||
            (m < p && !work.raiseKnotMultiplicity(work.getControlPointCount() - 1, p - m, false)))
            return false;
    }
    if (which != 1) {
        const size_t m = work.getKnotMultiplicity(p - 1);
        if (m == QEL_KnotVector::NO_INDEX || (m < p && !work.raiseKnotMultiplicity(p - 1, p - m, false)))
            return false;
    }
    takeContents(work);
    return true;
}

// The parameters of this curve stay as they are and those of other are shifted to meet them. Both
// curves must agree in degree, stride and clamping at the joint before their knots and points can
// be strung together.
bool QEL_NurbsCurveBase::append(QEL_NurbsCurveBase const& other, bool atStart, double tol)
{
    if (!isValid() || !other.isValid() || other.m_dimension != m_dimension || isClosed(tol) || other.isClosed(tol))
        return false;
    const QEL_CurveSide otherEnd = atStart ? QEL_CURVE_END : QEL_CURVE_START;
    const QEL_CurveSide ownEnd = atStart ? QEL_CURVE_START : QEL_CURVE_END;
    const bool direct = &other != this && (!m_rational || other.m_rational) && other.getDegree() >= getDegree() &&
                        other.isClamped(otherEnd);
    // The copy meets every condition of direct, so the nested call goes straight on to the
    // joining. The check before that call keeps the recursion from repeating if a conversion did
    // not deliver the form needed.
    if (!direct) {
        // Brought to this curve's form on a copy: the argument (possibly this curve) stays as it is.
        QEL_NurbsCurveBase copy(m_dimension);
        if (!other.copyInto(copy))
            return false;
        if ((m_rational && !copy.setRational(true)) || !copy.raiseDegree(getDegree()) ||
            !copy.convertToClamped(otherEnd))
            return false;
        if (!copy.isClamped(otherEnd) || copy.getDegree() < getDegree() || (m_rational && !copy.m_rational))
            return false;
        return append(copy, atStart, tol);
    }
    QEL_NurbsCurveBase work(m_dimension);
    if (!copyInto(work))
        return false;
    if ((!work.m_rational && other.m_rational && !work.setRational(true)) ||
        (work.getDegree() < other.getDegree() && !work.raiseDegree(other.getDegree())) ||
        (!work.isClamped(ownEnd) && !work.convertToClamped(ownEnd)))
        return false;
    QEL_NurbsCurveBase const& earlier = atStart ? other : work;
    QEL_NurbsCurveBase const& later = atStart ? work : other;
    const double distance = distanceOfEnds(earlier, later);
    if (distance == QEL_UNSET)
        return false;
    // A negative tol joins across any gap: the end point of this curve is kept and the one of
    // other dropped, which bends other's end towards it.
    const bool joined = tol < 0.0 || distance <= tol;
    const size_t p = work.getDegree();
    const size_t n = work.getControlPointCount();
    const size_t m = other.getControlPointCount();
    // Two cubics of 4 points have 6 knots each. Joined, they share a point: 3 are added, giving 7
    // points and 9 knots. With a jump all 4 are added, giving 8 points and 10 knots.
    const size_t add = joined ? m - 1 : m;
    const size_t S = work.m_stride;
    const size_t oldKnotCount = work.getKnotCount();
    QEL_ListOfDouble oldKnots, otherKnots;
    if (!work.getKnotValues(oldKnots) || !other.getKnotValues(otherKnots))
        return false;
    const size_t newKnotCount = oldKnotCount + add;
    QEL_ListOfDouble list;
    std::vector<double>& K = list.Vector();
    K.reserve(newKnotCount);
    // Weight factor that makes the joining weights agree.
    auto weightFactor = [&](size_t ownIndex, size_t otherIndex) {
        if (!work.m_rational)
            return 1.0;
        // One common factor on all homogeneous points of other leaves its shape alone. With an own
        // weight of 2 and a meeting weight of 0.5 the factor is 4, so both sides carry the weight
        // 2 at the joint.
        const double a = work.getControlWeight(ownIndex);
        const double b = other.getControlWeight(otherIndex);
        return a != b && b != 0.0 ? a / b : 1.0;
    };
    std::vector<double> points;
    points.reserve((n + add) * S);
    auto appendPoints = [&](QEL_NurbsCurveBase const& curve, size_t first, size_t count, double f) {
        for (size_t i = first; i < first + count; ++i) {
            double const* q = curve.getCP(i);
            for (size_t c = 0; c < S; ++c)
                points.push_back(q[c] * f);
        }
    };
    if (!atStart) {
        // With own domain [0, 2] and other on [5, 6], d is -3 and other continues over [2, 3].
        const double d = work.getDomain()[1] - other.getDomain()[0];
        K.assign(oldKnots.Vector().begin(), oldKnots.Vector().end());
        if (!joined)
            K.push_back(K.back());
        // The first p knots of other repeat its start value, which the end knots of this curve
        // already supply. The extra copy pushed above for a jump raises the multiplicity to p + 1,
        // which lets the curve break there.
        for (size_t i = p; K.size() < newKnotCount && i < otherKnots.size(); ++i)
            K.push_back(otherKnots[i] + d);
        appendPoints(work, 0, n, 1.0);
        appendPoints(other, joined ? 1 : 0, add, weightFactor(n - 1, 0));
    } else {
        const double d = work.getDomain()[0] - other.getDomain()[1];
        // Mirror case: the last p knots of other are left out, because the start knots of this
        // curve stand in for them.
        for (size_t i = 0; i + 1 < m; ++i)
            K.push_back(otherKnots[i] + d);
        if (!joined)
            K.push_back(oldKnots[0]);
        K.insert(K.end(), oldKnots.Vector().begin(), oldKnots.Vector().end());
        appendPoints(other, 0, add, weightFactor(0, m - 1));
        appendPoints(work, 0, n, 1.0);
    }
    if (K.size() != newKnotCount || !work.changeCharacteristics(p, n + add) || !work.setKnotValues(list))
        return false;
    // The points are written past the setters, so the cached derivatives and Bezier pieces have to
    // be forgotten by hand.
    std::memcpy(work.m_cp, points.data(), points.size() * sizeof(double));
    work.resetDerivativeCache();
    takeContents(work);
    return true;
}

// Continues the polynomial (or rational) piece of the first or last span, so the curve inside the
// old domain keeps its shape. Each side is clamped, given its new end points, then its p end knots
// are moved outwards.
bool QEL_NurbsCurveBase::extend(QEL_Interval const& range)
{
    if (!isValid() || !range.isValid() || range.isCollapsed())
        return false;
    const QEL_Interval domain = getDomain();
    const double x = range.getMin();
    const double y = range.getMax();
    if (!std::isfinite(x) || !std::isfinite(y) || !(x <= domain[0] && domain[1] <= y))
        return false;
    if (x == domain[0] && y == domain[1])
        return true;
    const size_t p = getDegree();
    QEL_NurbsCurveBase work(m_dimension);
    if (!copyInto(work) || !work.ensureScratch(2, work.getInsertionBufferSize(p)))
        return false;
    double* buffer = work.getScratch(2);
    const size_t S = m_stride;
    size_t k = 0;
    if (x < domain[0]) {
        // Clamping first: the first span then carries the polynomial continued below.
        if (!work.convertToClamped(QEL_CURVE_START) || !work.ensureScratch(2, work.getInsertionBufferSize(p)))
            return false;
        buffer = work.getScratch(2);
        // The points must be computed while the old knots are in place, as they define the piece
        // being continued. Fewer than p insertions would not yield a point on the curve at x.
        if (work.computeInsertedPoints(x, static_cast<int>(p), k, buffer) != static_cast<int>(p))
            return false;
        // Lowering the knots from the first one upwards keeps the list ascending after every
        // single step.
        for (size_t i = 0; i < p; ++i)
            if (!work.setKnotValue(i, x))
                return false;
        // Of the 2p - 1 points in buffer, number p - 1 is the curve point at x. For p = 3, points
        // 2, 3 and 4 replace P[0] to P[2], while P[3] stays. As many points go in as come out, so
        // no knot is inserted.
        if (!work.replaceControlPoints(0, p - 1, p, buffer + (p - 1) * S, 0, x))
            return false;
    }
    if (y > domain[1]) {
        if (!work.convertToClamped(QEL_CURVE_END) || !work.ensureScratch(2, work.getInsertionBufferSize(p)))
            return false;
        buffer = work.getScratch(2);
        if (work.computeInsertedPoints(y, static_cast<int>(p), k, buffer) != static_cast<int>(p))
            return false;
        // Read only now, since clamping may have added control points.
        const size_t n = work.getControlPointCount();
        // Here the last knot is raised first, again so that the list stays ascending.
        for (size_t i = work.getKnotCount(); i-- > n - 1;)
            if (!work.setKnotValue(i, y))
                return false;
        // At this end the first p points of buffer are taken, the last of them being the curve
        // point at y.
        if (!work.replaceControlPoints(n - p, n - 1, p, buffer, n - 1, y))
            return false;
    }
    takeContents(work);
    return true;
}
