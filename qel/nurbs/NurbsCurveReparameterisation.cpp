/*
 * Changes how a curve is parameterised, either by mapping its knot values or by replacing them
 * outright. The mapping methods fetch the knots as a list, rewrite them and hand them back through
 * setKnotValues, so the ordering of the list has to survive the arithmetic. The uniform and
 * clamping methods act on m_knots alone and leave the control points where they are, so the shape
 * may change. Code that alters m_knots or the points directly must call resetDerivativeCache
 * afterwards, since cached derivatives depend on both.
 */
#include "qel/nurbs/NurbsCurveBase.h"

#include <algorithm>
#include <cmath>
#include <vector>

// Rewriting the knot values: piecewise linear reparameterisation, unit segments, uniform knot
// vectors, reversal and clamping of the knots.

namespace {

constexpr double SEAM_TOLERANCE = 1.490116119385e-8;

size_t firstIndexOf(std::vector<double> const& knots, double value)
{
    for (size_t i = 0; i < knots.size(); ++i)
        if (knots[i] == value)
            return i;
    return QEL_KnotVector::NO_INDEX;
}

} // namespace

bool QEL_NurbsCurveBase::reparameterize(QEL_ListOfDouble const& oldParameters, QEL_ListOfDouble const& newParameters)
{
    const size_t N = oldParameters.size();
    // Both lists must ascend and have equal length, with at least two entries, because each
    // neighbouring pair defines one linear piece.
    if (N < 2 || newParameters.size() != N || !isValid() || !oldParameters.isAscending(m_snapTolerance) ||
        !newParameters.isAscending(m_snapTolerance))
        return false;
    const QEL_Interval domain = getDomain();
    // The outer breaks are compared exactly, without a tolerance: the pieces must cover the whole
    // domain.
    if (oldParameters[0] != domain[0] || oldParameters[N - 1] != domain[1])
        return false;
    for (size_t i = 0; i < N; ++i)
        if (!std::isfinite(newParameters[i]))
            return false;
    // The breaks become knots of full multiplicity on a copy, so the shape stays and a failure
    // leaves the curve as it was.
    QEL_NurbsCurveBase work(m_dimension);
    if (!copyInto(work))
        return false;
    std::vector<double> used(oldParameters.Vector());
    const size_t p = getDegree();
    // Only inner breaks are inserted. With multiplicity p at a break, the pieces on either side
    // can be stretched by different factors without bending the curve.
    for (size_t i = 1; i + 1 < N; ++i)
        if (!work.insertKnot(used[i], p, m_snapTolerance, false))
            return false;
    QEL_ListOfDouble list;
    if (!work.getKnotValues(list))
        return false;
    std::vector<double>& K = list.Vector();
    std::vector<size_t> index(N);
    for (size_t i = 0; i < N; ++i) {
        // The match is exact, so a break whose value is not found among the knots ends the call
        // with false while this curve is still untouched.
        index[i] = firstIndexOf(K, used[i]);
        if (index[i] == QEL_KnotVector::NO_INDEX)
            return false;
    }
    std::vector<double> mapped(K);
    for (size_t i = 1; i < N; ++i) {
        // A piece runs from the first knot of its start break up to, but excluding, the first knot
        // of its end break. The first and last pieces also take the knots outside the domain,
        // which are extrapolated linearly.
        const size_t from = i == 1 ? 0 : index[i - 1];
        const size_t to = i + 1 == N ? K.size() : index[i];
        const QEL_Interval source(used[i - 1], used[i]);
        const QEL_Interval target(newParameters[i - 1], newParameters[i]);
        // With old breaks 0, 1, 2 and new breaks 0, 1, 4, a knot at 1.5 has coordinate 0.5 in [1,
        // 2] and goes to 2.5.
        for (size_t j = from; j < to; ++j)
            mapped[j] = target.getValueAtBarycentricCoordinate(source.getBarycentricCoordinateOf(K[j]));
    }
    K.swap(mapped);
    if (!work.setKnotValues(list))
        return false;
    takeContents(work);
    return true;
}

// Stretches each segment between consecutive breaks to parameter length 1, keeping the domain
// start fixed. The caller passes inner breaks only: the domain ends are added to the list in
// place, and they stay there even if a later check fails. The old and new break values are
// recorded only when two different lists are supplied.
bool QEL_NurbsCurveBase::setUnitDomains(QEL_ListOfDouble& breaks, QEL_ListOfDouble* oldBreaks,
                                        QEL_ListOfDouble* newBreaks)
{
    if (oldBreaks)
        oldBreaks->RemoveAll(true);
    if (newBreaks)
        newBreaks->RemoveAll(true);
    const bool record = oldBreaks && newBreaks && oldBreaks != newBreaks;
    if (!isValid() || getSeamContinuity(SEAM_TOLERANCE) >= 1)
        return false;
    QEL_ListOfDouble list;
    if (!getKnotValues(list))
        return false;
    std::vector<double>& K = list.Vector();
    const QEL_Interval domain = getDomain();
    const size_t p = getDegree();
    breaks.InsertAt(0, domain[0]);
    breaks.Append(domain[1]);
    const size_t N = breaks.size();
    // Positions from the last break down, each search starting below the run found before.
    std::vector<size_t> index(N, QEL_KnotVector::NO_INDEX);
    size_t start = K.size();
    for (size_t i = N; i-- > 0;) {
        for (size_t j = start; j-- > 0;)
            if (K[j] == breaks[i]) {
                index[i] = j;
                break;
            }
        if (index[i] == QEL_KnotVector::NO_INDEX)
            return false;
        // Skips p knots counted from the last one of the run just found, so the next break has to
        // be found below them.
        start = index[i] >= p ? index[i] - p + 1 : 0;
    }
    // Strictly increasing breaks keep the divisor b - a below positive.
    for (size_t i = 1; i < N; ++i)
        if (!(K[index[i]] > K[index[i - 1]]) || !(index[i] > index[i - 1]))
            return false;
    std::vector<double> oldValues(N), newValues(N);
    for (size_t i = 0; i < N; ++i)
        oldValues[i] = K[index[i]];
    for (size_t i = 1; i < N; ++i) {
        const double a = K[index[i - 1]];
        const double b = K[index[i]];
        // The map is applied to every later knot, not just to this segment, which keeps the vector
        // ascending between passes. Breaks 0, 2, 6 become 0, 1, 3 after the first pass and 0, 1, 2
        // after the second.
        for (size_t j = index[i - 1] + 1; j < K.size(); ++j)
            K[j] = (K[j] - a) / (b - a) + a;
    }
    for (size_t i = 0; i < N; ++i)
        newValues[i] = K[index[i]];
    if (!setKnotValues(list))
        return false;
    if (record) {
        for (size_t i = 0; i < N; ++i) {
            oldBreaks->Append(oldValues[i]);
            newBreaks->Append(newValues[i]);
        }
    }
    return true;
}

bool QEL_NurbsCurveBase::makeClampedUniform(QEL_Interval const& domain)
{
    if (!m_knots.makeClampedUniform(domain))
        return false;
    resetDerivativeCache();
    return true;
}

bool QEL_NurbsCurveBase::makeUniform(QEL_Interval const& domain)
{
    if (!m_knots.makeUniform(domain))
        return false;
    resetDerivativeCache();
    return true;
}

bool QEL_NurbsCurveBase::makeCyclicUniform(QEL_Interval const& domain)
{
    // Two steps have to succeed, so they run on a copy that is swapped in at the end.
    QEL_KnotVector knots(m_knots);
    if (knots.getKnotCount() != getKnotCount() || !knots.makeClampedUniform(domain) || !knots.cycleKnotVector())
        return false;
    m_knots.swap(knots);
    resetDerivativeCache();
    return true;
}

bool QEL_NurbsCurveBase::revertControlPoints()
{
    if (!hasPointStorage())
        return false;
    const size_t n = getControlPointCount();
    // The condition compares before j is decremented, so the body sees i < j. Five points swap 0
    // with 4 and 1 with 3, and the middle one stays. Whole strides are swapped, so a weight
    // travels with its point.
    for (size_t i = 0, j = n; i + 1 < j--; ++i)
        std::swap_ranges(m_cp + i * m_stride, m_cp + (i + 1) * m_stride, m_cp + j * m_stride);
    resetDerivativeCache();
    return true;
}

bool QEL_NurbsCurveBase::revert()
{
    if (!isValid() || !m_knots.revertKnotVector())
        return false;
    return revertControlPoints();
}

bool QEL_NurbsCurveBase::clampKnotVector(QEL_CurveSide side)
{
    if (!m_knots.clampKnotVector(side))
        return false;
    resetDerivativeCache();
    return true;
}
