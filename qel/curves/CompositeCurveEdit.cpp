// Editing a chain through its segments' own operations: transforming, new domains,
// reparameterising, smoothing, reversing, trimming, extending and shifting the seam. Every edit
// leaves the segment domains consecutive when it succeeds.
#include "qel/curves/CompositeCurve.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "qel/math/Transformation2d.h"
#include "qel/math/Transformation3d.h"
#include "qel/math/Unset.h"
#include "qel/surfacecurves/CompositeStrip.h"
#include "qel/surfacecurves/CompositeSurfaceCurve.h"

namespace qel_detail {

namespace {

// The parameter length of the later segment per unit of the earlier one that keeps the speed
// across a junction: 1 where either speed vanishes or is not known.
double speedRatio(double later, double earlier)
{
    const bool usable = std::isfinite(later) && std::isfinite(earlier) && later != QEL_UNSET &&
                        earlier != QEL_UNSET && later > 0.0 && earlier > 0.0;
    if (!usable)
        return 1.0;
    const double ratio = later / earlier;
    return std::isfinite(ratio) && ratio > 0.0 ? ratio : 1.0;
}

// The domains of a run of segments laid one after another from `from`, each the image of its
// own domain under the affine map of `source` onto `target`; the last one ends exactly at the
// target's end, so the run stays consecutive whatever the rounding.
template <class List>
bool mapDomains(List& segments, std::size_t first, std::size_t last, QEL_Interval const& source,
                QEL_Interval const& target)
{
    double start = target[0];
    for (std::size_t i = first; i <= last; ++i) {
        const QEL_Interval own = segments[i]->getDomain();
        const double end =
            i == last ? target[1]
                      : target.getValueAtBarycentricCoordinate(source.getBarycentricCoordinateOf(own[1]));
        if (!std::isfinite(end) || !(end > start) || !segments[i]->setDomain(QEL_Interval(start, end)))
            return false;
        start = end;
    }
    return true;
}

// Every junction of the list meets within the tolerance.
template <class List>
bool consecutiveDomains(List const& segments, double tolerance)
{
    for (std::size_t i = 1; i < segments.size(); ++i)
        if (!(std::fabs(segments[i - 1]->getDomain()[1] - segments[i]->getDomain()[0]) < tolerance))
            return false;
    return true;
}

} // namespace

template <class T>
bool CompositeCurveShell<T>::transform(Trafo const& trafo)
{
    // A map that is not finite would leave the segments half moved and broken: refused first.
    for (std::size_t k = 0; k <= T::DIM; ++k) {
        double unit[T::DIM] = {}, image[T::DIM];
        if (k < T::DIM)
            unit[k] = 1.0;
        trafo.applyTrafo(T::DIM, unit, image);
        for (std::size_t c = 0; c < T::DIM; ++c)
            if (!std::isfinite(image[c]))
                return false;
    }
    bool answer = isValid();
    // Segments on one surface object each move it: before a later one moves it again, it goes
    // back, so it is moved once in all.
    std::vector<void const*> moved;
    Trafo inverse;
    bool inverted = false;
    for (std::size_t i = 0; i < m_segments.size() && answer; ++i) {
        auto* shared = T::sharedGeometry(*m_segments[i]);
        if (shared && std::find(moved.begin(), moved.end(), shared) != moved.end()) {
            inverted = inverted || trafo.getReverseTrafo(inverse);
            if (!inverted || !shared->transform(inverse)) {
                answer = false;
                break;
            }
        } else if (shared) {
            moved.push_back(shared);
        }
        answer = m_segments[i]->transform(trafo);
    }
    double ones[T::DIM], image[T::DIM];
    std::fill(ones, ones + T::DIM, 1.0);
    trafo.applyTrafo(ones, image);
    double factor = 0.0;
    for (std::size_t k = 0; k < T::DIM; ++k)
        factor = std::max(factor, std::fabs(image[k]));
    // A reflection must not make the tolerance negative, nor a broken map make it NaN.
    if (std::isfinite(factor))
        m_gapTolerance *= factor;
    return answer;
}

template <class T>
bool CompositeCurveShell<T>::setDomain(QEL_Interval const& domain)
{
    if (!isValid() || !domain.isIncreasing() || !std::isfinite(domain[0]) || !std::isfinite(domain[1]))
        return false;
    const QEL_Interval current = getDomain();
    if (domain == current)
        return true;
    // Mapped on clones first: a segment far out may round its new domain apart or collapse
    // it, and could not be given its old one back.
    const std::size_t n = m_segments.size();
    CurveList probes(n);
    for (std::size_t i = 0; i < n; ++i) {
        const CurvePtr probe(m_segments[i]->clone());
        if (probe.IsNull())
            return false;
        probes.Append(probe);
    }
    if (!mapDomains(probes, 0, n - 1, current, domain) || !consecutiveDomains(probes, JUNCTION_TOLERANCE))
        return false;
    std::vector<QEL_Interval> kept(n);
    for (std::size_t i = 0; i < n; ++i) {
        kept[i] = m_segments[i]->getDomain();
        if (!m_segments[i]->setDomain(probes[i]->getDomain())) {
            // A segment that answers otherwise than its clone: the others go back.
            for (std::size_t k = 0; k < i; ++k)
                m_segments[k]->setDomain(kept[k]);
            return false;
        }
    }
    return true;
}

template <class T>
bool CompositeCurveShell<T>::reparameterize(QEL_ListOfDouble const& oldParameters,
                                            QEL_ListOfDouble const& newParameters)
{
    const std::size_t m = oldParameters.size();
    if (m < 2 || newParameters.size() != m || !isValid())
        return false;
    double shortest = QEL_UNSET;
    for (std::size_t i = 0; i < m_segments.size(); ++i)
        shortest = std::min(shortest, m_segments[i]->getDomain().getLength());
    const double tol = 0.02 * shortest;
    if (!oldParameters.isAscending(tol) || !newParameters.isAscending(tol))
        return false;
    const QEL_Interval domain = getDomain();
    if (oldParameters[0] != domain[0] || oldParameters[m - 1] != domain[1])
        return false;
    for (std::size_t k = 0; k < m; ++k)
        if (!std::isfinite(newParameters[k]))
            return false;

    CurveList work(m_segments.size());
    for (std::size_t i = 0; i < m_segments.size(); ++i) {
        const CurvePtr copy(m_segments[i]->clone());
        if (copy.IsNull())
            return false;
        work.Append(copy);
    }
    std::size_t j = 0;
    for (std::size_t k = 1; k < m; ++k) {
        const std::size_t first = j;
        const double t = oldParameters[k];
        while (j < work.size() && t - tol > work[j]->getDomain()[1])
            ++j;
        if (j >= work.size())
            return false;
        const QEL_Interval own = work[j]->getDomain();
        if (own[1] > t + tol) {
            const CurvePtr front(work[j]->clone());
            if (front.IsNull() || !front->trim(QEL_Interval(own[0], t)) || !work[j]->trim(QEL_Interval(t, own[1])))
                return false;
            work.InsertAt(j, front);
        }
        const QEL_Interval source(work[first]->getDomain()[0], work[j]->getDomain()[1]);
        if (!mapDomains(work, first, j, source, QEL_Interval(newParameters[k - 1], newParameters[k])))
            return false;
        ++j;
    }
    // Every segment must have been mapped.
    if (j != work.size())
        return false;
    // Values so large that the mapped segments can no longer meet within the junction tolerance
    // would leave an invalid chain.
    if (!consecutiveDomains(work, JUNCTION_TOLERANCE))
        return false;
    m_segments = work;
    return true;
}

template <class T>
bool CompositeCurveShell<T>::smoothParameterization(bool keepWeights, QEL_ListOfDouble* oldBreaks,
                                                    QEL_ListOfDouble* newBreaks)
{
    if (!isValid())
        return false;
    const std::size_t n = m_segments.size();
    std::vector<QEL_ListOfDouble> olds(n), news(n);
    auto refuse = [&]() {
        if (oldBreaks)
            *oldBreaks = olds[0];
        if (newBreaks)
            *newBreaks = news[0];
        return false;
    };
    for (std::size_t i = 0; i < n; ++i) {
        const QEL_Interval before = m_segments[i]->getDomain();
        if (!m_segments[i]->smoothParameterization(keepWeights, &olds[i], &news[i]))
            return refuse();
        // A segment that reports no breakpoints stands for its two domain ends.
        if (olds[i].size() == 0) {
            olds[i].Append(before[0]);
            olds[i].Append(before[1]);
        }
        if (news[i].size() == 0) {
            const QEL_Interval after = m_segments[i]->getDomain();
            news[i].Append(after[0]);
            news[i].Append(after[1]);
        }
    }
    QEL_ListOfDouble oldResult(olds[0]), newResult(news[0]);
    for (std::size_t i = 1; i < n; ++i) {
        for (std::size_t k = 1; k < olds[i].size(); ++k)
            oldResult.Append(olds[i][k]);
        // Where segment i - 1 now ends: its own answer, so the junction is exact.
        const double e = m_segments[i - 1]->getDomain()[1];
        const double s = news[i][0];
        const double ratio = speedRatio(m_segments[i]->getSpeedAt(s, QEL_LIMIT_FROM_BELOW),
                                        m_segments[i - 1]->getSpeedAt(e, QEL_LIMIT_FROM_BELOW));
        for (std::size_t k = 1; k < news[i].size(); ++k)
            newResult.Append(e + (news[i][k] - s) * ratio);
        if (!m_segments[i]->setDomain(QEL_Interval(e, newResult.End())))
            return refuse();
    }
    if (oldBreaks)
        *oldBreaks = oldResult;
    if (newBreaks)
        *newBreaks = newResult;
    return true;
}

template <class T>
bool CompositeCurveShell<T>::removeArtificialWeights()
{
    return everySegment(&Interface::removeArtificialWeights);
}

template <class T>
bool CompositeCurveShell<T>::removeArtificialDiscontinuities()
{
    return everySegment(&Interface::removeArtificialDiscontinuities);
}

template <class T>
bool CompositeCurveShell<T>::revert()
{
    if (!isValid())
        return false;
    const std::size_t n = m_segments.size();
    for (std::size_t i = 0; i < n; ++i)
        if (!m_segments[i]->revert()) {
            // Reversal is its own inverse: the segments reversed so far go back.
            for (std::size_t k = 0; k < i; ++k)
                m_segments[k]->revert();
            return false;
        }
    for (std::size_t i = 0; i < n / 2; ++i)
        std::swap(m_segments[i], m_segments[n - 1 - i]);
    return true;
}

template <class T>
bool CompositeCurveShell<T>::trim(QEL_Interval const& range)
{
    if (!isValid() || !range.isValid())
        return false;
    const QEL_Interval domain = getDomain();
    const double snap = getParameterSnapTolerance();
    if (!(range.getLength() > snap))
        return false;
    if (domain.isEqual(range, snap))
        return true;
    if (!domain.contains(range))
        return false;
    const double lo = range.getMin();
    const double hi = range.getMax();
    std::size_t i0 = getSegmentIndexForParameter(lo, QEL_LIMIT_FROM_ABOVE);
    std::size_t i1 = getSegmentIndexForParameter(hi, QEL_LIMIT_FROM_BELOW);
    const std::size_t n = m_segments.size();
    if (i0 >= n || i1 >= n || i0 > i1)
        return false;
    bool startAtJunction = false;
    bool endAtJunction = false;
    {
        const QEL_Interval d0 = m_segments[i0]->getDomain();
        const double s0 = m_segments[i0]->getParameterSnapTolerance();
        if (std::fabs(lo - d0[0]) <= s0) {
            startAtJunction = true;
        } else if (std::fabs(lo - d0[1]) <= s0) {
            ++i0;
            startAtJunction = true;
        }
        const QEL_Interval d1 = m_segments[i1]->getDomain();
        const double s1 = m_segments[i1]->getParameterSnapTolerance();
        if (std::fabs(hi - d1[1]) <= s1) {
            endAtJunction = true;
        } else if (i1 > 0 && std::fabs(hi - d1[0]) <= s1) {
            --i1;
            endAtJunction = true;
        }
    }
    if (i0 >= n || i1 >= n || i0 > i1)
        return false;
    const bool single = i0 == i1;
    CurvePtr const first = m_segments[i0];
    CurvePtr const last = m_segments[i1];
    const bool trimLast = !single && !endAtJunction;
    const QEL_Interval lastPiece(last->getDomain()[0], hi);
    // The end segments are trimmed before any segment leaves the chain, the last one first on
    // a clone: a refusal then changes nothing.
    if (trimLast) {
        const CurvePtr probe(last->clone());
        if (probe.IsNull() || !probe->trim(lastPiece))
            return false;
    }
    if (!startAtJunction || (single && !endAtJunction)) {
        const QEL_Interval own = first->getDomain();
        const QEL_Interval piece(startAtJunction ? own[0] : lo, single && !endAtJunction ? hi : own[1]);
        if (!first->trim(piece))
            return false;
    }
    if (trimLast && !last->trim(lastPiece))
        return false;
    while (m_segments.size() > i1 + 1)
        m_segments.RemoveEnd();
    for (std::size_t k = 0; k < i0; ++k)
        m_segments.RemovePosition(0);
    return true;
}

template <class T>
bool CompositeCurveShell<T>::extend(QEL_Interval const& range)
{
    if (!isValid() || !range.isValid() || range.isCollapsed())
        return false;
    const QEL_Interval domain = getDomain();
    if (!range.contains(domain))
        return false;
    if (m_segments.size() == 1)
        return m_segments[0]->extend(range);
    CurvePtr const first = m_segments.Start();
    CurvePtr const last = m_segments.End();
    const bool extendLast = range.getMax() > last->getDomain()[1];
    const QEL_Interval lastRange(last->getDomain()[0], range.getMax());
    if (extendLast) {
        const CurvePtr probe(last->clone());
        if (probe.IsNull() || !probe->extend(lastRange))
            return false;
    }
    if (first->getDomain()[0] > range.getMin() &&
        !first->extend(QEL_Interval(range.getMin(), first->getDomain()[1])))
        return false;
    return !extendLast || last->extend(lastRange);
}

template <class T>
std::size_t CompositeCurveShell<T>::cutForSeam(std::size_t j, double t, bool atKnot, double relativeTolerance,
                                               QEL_Interval& back)
{
    CurvePtr const segment = m_segments[j];
    const QEL_Interval own = segment->getDomain();
    // Without a usable knot vector the cut is at t itself.
    double cut = t;
    const QEL_KnotVector knots = segment->getFitKnotVector();
    const std::size_t p = knots.getDegree();
    const std::size_t count = knots.getControlPointCount();
    if (p >= 1 && count > p && knots.getKnotCount() > 0) {
        if (atKnot) {
            const std::size_t i = knots.getKnotIndex(t);
            if (i != QEL_KnotVector::NO_INDEX)
                cut = knots.getKnotValue(i);
        } else {
            const std::size_t a = knots.getPrevKnotIndex(t, false);
            const std::size_t b = knots.getNextKnotIndex(t, false);
            if (a != QEL_KnotVector::NO_INDEX && b != QEL_KnotVector::NO_INDEX) {
                const double ka = knots.getKnotValue(a);
                const double kb = knots.getKnotValue(b);
                if (a + 1 == b) {
                    const double r = (t - ka) / (kb - ka);
                    if (!(relativeTolerance < r && r < 1.0 - relativeTolerance))
                        cut = (t - ka < kb - t) ? ka : kb;
                }
                // Otherwise t lies on a knot: the cut is t itself.
            }
        }
    }
    if (!(cut > own[0]))
        return j;
    if (!(cut < own[1]))
        return j + 1;
    // Both pieces on clones first; the segment itself is trimmed once the seam has moved.
    const CurvePtr front(segment->clone());
    const CurvePtr probe(segment->clone());
    back = QEL_Interval(cut, own[1]);
    if (front.IsNull() || probe.IsNull() || !front->trim(QEL_Interval(own[0], cut)) || !probe->trim(back))
        return NO_INDEX;
    m_segments.InsertAt(j, front);
    return j + 1;
}

template <class T>
bool CompositeCurveShell<T>::shiftSeam(double t, bool atKnot, double relativeTolerance, double tolerance)
{
    if (!isValid() || !isClosed(tolerance))
        return false;
    const QEL_Interval domain = getDomain();
    if (!domain.contains(t))
        return false;
    if (t == domain[0] || t == domain[1])
        return true;
    if (m_segments.size() == 1)
        return m_segments[0]->shiftSeam(t, atKnot, relativeTolerance, tolerance);
    std::size_t seam = NO_INDEX;
    for (std::size_t i = 0; i < m_segments.size() && seam == NO_INDEX; ++i)
        if (m_segments[i]->getDomain()[1] == t)
            seam = i + 1;
    QEL_Interval back;
    for (std::size_t j = 0; j < m_segments.size() && seam == NO_INDEX; ++j)
        if (m_segments[j]->getDomain().contains(t)) {
            seam = cutForSeam(j, t, atKnot, relativeTolerance, back);
            if (seam == NO_INDEX)
                return false;
        }
    const std::size_t n = m_segments.size();
    if (seam == NO_INDEX)
        return false;
    // A cut always moves its front piece.
    if (seam == 0 || seam >= n)
        return true;
    CurvePtr const first = m_segments.Start();
    CurvePtr const last = m_segments.End();
    const QEL_Interval firstDomain = first->getDomain();
    const double ratio = speedRatio(first->getSpeedAt(firstDomain[0], QEL_LIMIT_FROM_ABOVE),
                                    last->getSpeedAt(last->getDomain()[1], QEL_LIMIT_FROM_BELOW));
    std::vector<QEL_Interval> kept(seam);
    // Puts the moved segments back and drops the front piece of a cut: the order has not
    // changed yet.
    const auto undo = [&](std::size_t moved) {
        for (std::size_t k = 0; k < moved; ++k)
            m_segments[k]->setDomain(kept[k]);
        if (back.isValid())
            m_segments.RemovePosition(seam - 1);
        return false;
    };
    double start = last->getDomain()[1];
    for (std::size_t i = 0; i < seam; ++i) {
        kept[i] = m_segments[i]->getDomain();
        const double end = start + kept[i].getLength() * ratio;
        if (!std::isfinite(end) || !m_segments[i]->setDomain(QEL_Interval(start, end)))
            return undo(i);
        start = end;
    }
    if (back.isValid() && !m_segments[seam]->trim(back))
        return undo(seam);
    CurveList reordered(n);
    for (std::size_t i = seam; i < n; ++i)
        reordered.Append(m_segments[i]);
    for (std::size_t i = 0; i < seam; ++i) {
        reordered.Append(m_segments[i]);
        segmentMoved(kept[i], m_segments[i]->getDomain());
    }
    m_segments = reordered;
    return true;
}

#define QEL_COMPOSITE_EDITS(Traits)                                                                               \
    template bool CompositeCurveShell<Traits>::transform(Traits::Trafo const&);                                        \
    template bool CompositeCurveShell<Traits>::setDomain(QEL_Interval const&);                                    \
    template bool CompositeCurveShell<Traits>::reparameterize(QEL_ListOfDouble const&, QEL_ListOfDouble const&); \
    template bool CompositeCurveShell<Traits>::smoothParameterization(bool, QEL_ListOfDouble*, QEL_ListOfDouble*); \
    template bool CompositeCurveShell<Traits>::removeArtificialWeights();                                         \
    template bool CompositeCurveShell<Traits>::removeArtificialDiscontinuities();                                 \
    template bool CompositeCurveShell<Traits>::revert();                                                          \
    template bool CompositeCurveShell<Traits>::trim(QEL_Interval const&);                                         \
    template bool CompositeCurveShell<Traits>::extend(QEL_Interval const&);                                       \
    template std::size_t CompositeCurveShell<Traits>::cutForSeam(std::size_t, double, bool, double, QEL_Interval&); \
    template bool CompositeCurveShell<Traits>::shiftSeam(double, bool, double, double);

QEL_COMPOSITE_EDITS(CompositeCurve2dTraits)
QEL_COMPOSITE_EDITS(CompositeCurve3dTraits)
QEL_COMPOSITE_EDITS(CompositeSurfaceCurveTraits)
QEL_COMPOSITE_EDITS(CompositeStripTraits)
#undef QEL_COMPOSITE_EDITS

} // namespace qel_detail
