/*
 * Answers questions about a curve without changing it. The discontinuity searches let the knot
 * multiplicities name the candidates and, unless knotsOnly is set, confirm them by comparing
 * one-sided evaluations in knotEvaluationsDiffer. Closedness is first looked for in matching
 * control points at the seam and only then by evaluating both ends. The comparisons and the seam
 * test work on stored points with their weights, so they are stricter than a comparison of the
 * curves' shapes.
 */
#include "qel/nurbs/NurbsCurveBase.h"

#include "qel/geometry/Geometry.h"
#include "qel/math/Unset.h"
#include "qel/utils/DistUtils.h"

#include <cmath>
#include <vector>

// Discontinuities, closedness, comparison and shape of the control polygon.

namespace {

constexpr double CLOSED_TOLERANCE = 1.490116119385e-8;
constexpr double INNER_TOLERANCE = 1e-12;

// Two values both below 1e-12 in size count as equal, which keeps noise around zero from failing a
// relative test. Otherwise the larger one sets the scale: at 1e6 a difference of 1e-7 passes,
// since the bound is 1e-6.
bool relativelyEqual(double x, double y)
{
    const double m = std::fmax(std::fabs(x), std::fabs(y));
    return m < INNER_TOLERANCE || std::fabs(x - y) < INNER_TOLERANCE * m;
}

} // namespace

// Whether the one-sided limits at v differ up to the continuity order. relative selects the
// thresholds of the inner list (1e-12 absolute on positions, relative on derivatives), otherwise
// tol is absolute throughout. A failed evaluation or adaptation counts as a difference.
bool QEL_NurbsCurveBase::knotEvaluationsDiffer(double v, int continuity, bool geometric, double tol,
                                               bool relative) const
{
    const size_t d = m_dimension;
    // Polynomial derivatives above the degree vanish on both sides; a rational curve is compared
    // up to a fixed order, so that an absurd continuity cannot ask for unbounded memory.
    const size_t cap = m_rational ? 64 : getDegree();
    const size_t c = static_cast<size_t>(continuity) < cap ? static_cast<size_t>(continuity) : cap;
    continuity = static_cast<int>(c);
    // Position first, then the derivatives in rising order, d numbers each; the derivative of
    // order k starts at k * d.
    std::vector<double> A((c + 1) * d), B((c + 1) * d);
    if (!evaluate(v, A.data(), c, QEL_LIMIT_FROM_BELOW) || !evaluate(v, B.data(), c, QEL_LIMIT_FROM_ABOVE))
        return true;
    for (size_t i = 0; i < d; ++i)
        if (std::fabs(A[i] - B[i]) >= tol)
            return true;
    // Order 0 ends here, which also guarantees that the first derivatives read at A[d] and B[d]
    // exist further down.
    if (c == 0)
        return false;
    auto equal = [&](const std::vector<double>& X, const std::vector<double>& Y) {
        for (size_t i = d; i < (c + 1) * d; ++i)
            if (relative ? !relativelyEqual(X[i], Y[i]) : std::fabs(X[i] - Y[i]) >= tol)
                return false;
        return true;
    };
    if (!geometric)
        return !equal(A, B);
    std::vector<double> R(B);
    if (relative) {
        double g = 0.0;
        for (size_t i = 0; i < d; ++i)
            g += A[d + i] * B[d + i];
        // Only tangents that clearly point the same way are adapted, and clearly opposed ones
        // differ at once. For a dot product around zero, or if the adaptation fails, the
        // derivatives are compared as they are.
        if (g > INNER_TOLERANCE && QEL_Geometry::getAdaptedDerivatives(d, continuity, A.data(), B.data(), R.data()))
            return !equal(A, R);
        if (g <= -INNER_TOLERANCE)
            return true;
        return !equal(A, B);
    }
    // Tangents that turn back are no tangent continuity, though a reversed parameter adapts them.
    double g = 0.0;
    for (size_t i = 0; i < d; ++i)
        g += A[d + i] * B[d + i];
    // Written as a negation so that a vanishing tangent and a NaN also count as a difference.
    if (!(g > 0.0) || !QEL_Geometry::getAdaptedDerivatives(d, continuity, A.data(), B.data(), R.data()))
        return true;
    return !equal(A, R);
}

// With continuity -1 or knotsOnly the list from the knots is final. Otherwise it is only a set of
// candidates, and those where the evaluations agree are left out, in unchanged order.
bool QEL_NurbsCurveBase::getInnerDiscontinuities(QEL_ListOfDouble& out, int continuity, bool knotsOnly,
                                                 bool geometric) const
{
    if (!isValid() || continuity < -1)
        return false;
    if (!m_knots.getInnerDiscontinuities(out, continuity))
        return false;
    if (knotsOnly || continuity < 0 || out.size() == 0)
        return true;
    QEL_ListOfDouble kept(out.size());
    for (size_t i = 0; i < out.size(); ++i)
        if (knotEvaluationsDiffer(out[i], continuity, geometric, INNER_TOLERANCE, true))
            kept.Append(out[i]);
    out = kept;
    return true;
}

// Returns the first discontinuity after t, or the domain's end if there is none before it; the end
// itself is not tested. QEL_UNSET stands for an invalid curve or a continuity below -1.
double QEL_NurbsCurveBase::getNextDiscontinuity(double t, int continuity, bool knotsOnly, bool geometric) const
{
    if (!isValid() || continuity < -1)
        return QEL_UNSET;
    const QEL_Interval domain = getDomain();
    size_t i = m_knots.getNextKnotIndex(t, false);
    if (i == QEL_KnotVector::NO_INDEX)
        return domain[1];
    const double* K = m_knots.getKnot(0);
    const int p = static_cast<int>(getDegree());
    const size_t n = getControlPointCount();
    while (i < n - 1) {
        const double v = K[i];
        size_t m = 1;
        while (i + m < n - 1 && K[i + m] == v)
            ++m;
        // A knot of multiplicity m guarantees p - m continuous derivatives. For p = 3 a double
        // knot guarantees one, so it is a candidate for continuity 2 but not for 1. A negative
        // continuity stops at the next distinct knot.
        const bool candidate = continuity < 0 || p - static_cast<int>(m) < continuity;
        if (candidate &&
            (knotsOnly || continuity < 0 || knotEvaluationsDiffer(v, continuity, geometric, CLOSED_TOLERANCE, false)))
            return v;
        i += m;
    }
    return domain[1];
}

double QEL_NurbsCurveBase::getPrevDiscontinuity(double t, int continuity, bool knotsOnly, bool geometric) const
{
    if (!isValid() || continuity < -1)
        return QEL_UNSET;
    const QEL_Interval domain = getDomain();
    size_t i = m_knots.getPrevKnotIndex(t, false);
    if (i == QEL_KnotVector::NO_INDEX)
        return domain[0];
    const double* K = m_knots.getKnot(0);
    const size_t p = getDegree();
    // As i is above p - 1 and m grows only while i - m is too, the unsigned difference never drops
    // below p - 1, and the loop ends at the domain start.
    while (i > p - 1) {
        const double v = K[i];
        size_t m = 1;
        while (i - m > p - 1 && K[i - m] == v)
            ++m;
        const bool candidate = continuity < 0 || static_cast<int>(p) - static_cast<int>(m) < continuity;
        if (candidate &&
            (knotsOnly || continuity < 0 || knotEvaluationsDiffer(v, continuity, geometric, CLOSED_TOLERANCE, false)))
            return v;
        i -= m;
    }
    return domain[0];
}

// All or nothing: the knots name an order c, and the first c + 1 points must match the last c + 1,
// or the result is -1 and no lower order is tried. With n = 7 and c = 2 the points 0, 1, 2 are
// held against 4, 5, 6.
int QEL_NurbsCurveBase::getSeamContinuity(double tol) const
{
    if (!isValid())
        return -1;
    const int c = m_knots.getSupportedSeamContinuity();
    if (c < 0)
        return -1;
    const size_t n = getControlPointCount();
    const size_t cc = static_cast<size_t>(c);
    if (cc + 1 > n)
        return -1;
    for (size_t j = 0; j <= cc; ++j) {
        double const* a = getCP(j);
        double const* b = getCP(n - cc - 1 + j);
        double sum = 0.0;
        for (size_t k = 0; k < m_stride; ++k)
            sum += (a[k] - b[k]) * (a[k] - b[k]);
        // The negated form also rejects a NaN distance.
        if (!(std::sqrt(sum) <= tol))
            return -1;
    }
    return c;
}

bool QEL_NurbsCurveBase::isClosed(double tol) const
{
    bool closed = false;
    return testClosedEnds(tol, closed) && closed;
}

// The return value tells whether the question could be answered, closed holds the answer. An
// invalid curve is answered with not closed; only a failed evaluation returns false.
bool QEL_NurbsCurveBase::testClosedEnds(double tol, bool& closed) const
{
    closed = false;
    if (!isValid())
        return true;
    if (getSeamContinuity(tol) >= 0) {
        closed = true;
        return true;
    }
    // Reached also by curves whose ends meet although their stored points do not match, for
    // example with different weights at the two ends.
    const QEL_Interval domain = getDomain();
    std::vector<double> a(m_dimension), b(m_dimension);
    // The ends are inside the domain: the outside flag plays no part here.
    if (!evaluate(domain[0], a.data(), 0, QEL_LIMIT_FROM_BELOW) ||
        !evaluate(domain[1], b.data(), 0, QEL_LIMIT_FROM_BELOW))
        return false;
    double sum = 0.0;
    for (size_t k = 0; k < m_dimension; ++k)
        sum += (a[k] - b[k]) * (a[k] - b[k]);
    closed = std::sqrt(sum) <= tol;
    return true;
}

// With countOnly the degree and the knots may differ; otherwise the knot vectors must be equal,
// which isEqual relies on when it walks both point arrays with one size.
bool QEL_NurbsCurveBase::isCompatible(QEL_NurbsCurveBase const& other, bool countOnly) const
{
    if (m_dimension != other.m_dimension || m_rational != other.m_rational)
        return false;
    return countOnly ? getControlPointCount() == other.getControlPointCount() : m_knots == other.m_knots;
}

bool QEL_NurbsCurveBase::isEqual(QEL_NurbsCurveBase const& other, double tol) const
{
    if (this == &other)
        return true;
    if (!isCompatible(other, false))
        return false;
    const size_t size = getControlPointCount() * m_stride;
    if (size == 0)
        return true;
    // Two curves without point storage are equal here, one with and one without are not.
    if (!hasPointStorage() || !other.hasPointStorage())
        return !hasPointStorage() && !other.hasPointStorage();
    // The tolerance applies to each stored number by itself, the weight included, and not to
    // distances between points.
    for (size_t i = 0; i < size; ++i)
        if (!(std::fabs(m_cp[i] - other.m_cp[i]) <= tol))
            return false;
    return true;
}

// Only the ratio of the smallest to the largest weight matters, so a common positive factor on all
// weights changes nothing. Weights 2 and 2 give false, 1 and 0.5 give true.
bool QEL_NurbsCurveBase::isTrueRational() const
{
    if (!isValid() || !m_rational || getControlPointCount() < 2)
        return false;
    double lo = getControlWeight(0);
    double hi = lo;
    const size_t n = getControlPointCount();
    for (size_t i = 1; i < n; ++i) {
        const double w = getControlWeight(i);
        lo = std::fmin(lo, w);
        hi = std::fmax(hi, w);
        if (lo / hi < 0.999999)
            return true;
    }
    return false;
}

bool QEL_NurbsCurveBase::isBezierCurve() const
{
    return getSpanCount() == 1 && m_knots.isClampedKnotVector(QEL_CURVE_BOTH_ENDS);
}

// Straight means that the inner points lie near the chord between the end points and advance along
// it. The tolerance is relative to the chord: 0.01 on a chord of length 10 allows a distance of
// 0.1. A closed curve has no usable chord and is refused first.
bool QEL_NurbsCurveBase::isStraightPolygon(double tol) const
{
    if (isClosed(CLOSED_TOLERANCE))
        return false;
    const size_t n = getControlPointCount();
    if (n == 2)
        return true;
    if (n < 2)
        return false;
    const size_t d = m_dimension;
    std::vector<double> P0(d), P1(d), Q(d), foot(d);
    if (!getControlPoint(0, P0.data()) || !getControlPoint(n - 1, P1.data()))
        return false;
    double chord = 0.0;
    for (size_t k = 0; k < d; ++k)
        chord += (P1[k] - P0[k]) * (P1[k] - P0[k]);
    const double e = tol * std::sqrt(chord);
    double previous = 0.0;
    for (size_t i = 1; i + 1 < n; ++i) {
        if (!getControlPoint(i, Q.data()))
            return false;
        double u = 0.0;
        double dist = 0.0;
        QEL_DistUtils::closestPoint(d, Q.data(), P0.data(), P1.data(), foot.data(), &u, &dist);
        // A point that steps back fails even if it lies on the chord: after one at 3 of 10, one at
        // 2 lowers u.
        if (!(u >= previous && dist <= e))
            return false;
        previous = u;
    }
    return true;
}
