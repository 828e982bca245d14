// How the segments of a chain meet: gaps, closedness, seam and point continuity, the inner
// discontinuities and linearity.
#include "qel/curves/CompositeCurve.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "qel/geometry/Geometry.h"
#include "qel/math/SimpleFunctions.h"
#include "qel/math/Unset.h"
#include "qel/surfacecurves/CompositeStrip.h"
#include "qel/surfacecurves/CompositeSurfaceCurve.h"

namespace qel_detail {

namespace {

// Positions at a junction agree absolutely, derivatives relatively, within this.
constexpr double JUNCTION_AGREEMENT = 1e-12;
// Orders above this are not compared at a junction: the buffers stay small for any request.
constexpr int MAX_JUNCTION_ORDER = 32;

// The tolerance rule of the queries, with NaN taken as no request at all.
double tolerance(double value, double defaultValue, double minimum, double maximum)
{
    if (std::isnan(value))
        return defaultValue;
    return QEL_SimpleFunctions::validateTolerance(value, true, defaultValue, minimum, maximum);
}

// Equality on the scale of the larger value: 1000 and 1000 + 5e-10 agree because the bound is
// 1e-9, while 1 and 1 + 5e-10 do not because it is 1e-12. Two values both below 1e-12 in size
// count as equal whatever their signs. An infinite value agrees with nothing, not even itself.
bool agree(double x, double y)
{
    // std::max may drop a NaN: for 0 and NaN it gives 0, which would pass as agreement below.
    if (std::isnan(x) || std::isnan(y))
        return false;
    const double m = std::max(std::fabs(x), std::fabs(y));
    return m < JUNCTION_AGREEMENT || m * JUNCTION_AGREEMENT > std::fabs(x - y);
}

// Values from..to-1 of the two arrays agree pairwise.
bool agreeFrom(double const* a, double const* b, std::size_t from, std::size_t to)
{
    for (std::size_t k = from; k < to; ++k)
        if (!agree(a[k], b[k]))
            return false;
    return true;
}

} // namespace

// Junction j lies between segments j - 1 and j, and the answer is the first such j above start
// that does not meet, or NO_INDEX. Passing a returned index as the next start therefore resumes
// the search behind that junction.
template <class T>
std::size_t CompositeCurveShell<T>::findJunctionIndexWithGap(std::size_t start, double tolerance) const
{
    // The parameter hides the helper function of the same name, hence the qualified call.
    const double tol = qel_detail::tolerance(tolerance, 1e-5, 1e-6, 0.1);
    const std::size_t n = m_segments.size();
    // The empty chain is tested first: n - 1 is unsigned and would wrap round to a huge value.
    if (n == 0 || start >= n - 1)
        return NO_INDEX;
    for (std::size_t j = start + 1; j < n; ++j) {
        // A segment lost in copying, or an end that cannot be evaluated, meets nothing.
        if (m_segments[j - 1].IsNull() || m_segments[j].IsNull())
            return j;
        const typename T::Point a = m_segments[j - 1]->getPointAtEnd();
        const typename T::Point b = m_segments[j]->getPointAtStart();
        if (a == T::Point::Unset || b == T::Point::Unset)
            return j;
        const double d2 = a.DistSqr(b);
        // Written as a negation so that a NaN distance counts as a gap.
        if (!(d2 <= tol * tol))
            return j;
    }
    return NO_INDEX;
}

// A gap at an inner junction makes the chain open even when its two outer ends meet.
template <class T>
bool CompositeCurveShell<T>::isClosed(double tol) const
{
    if (!isValid())
        return false;
    const double t = tolerance(tol, 1.490116119385e-8, 1e-6, 0.1);
    if (m_segments.size() == 1)
        return m_segments[0]->isClosed(t);
    if (findJunctionIndexWithGap(0, t) != NO_INDEX)
        return false;
    // The qualified call runs the base class test; an unqualified one would come back here without
    // end.
    return Interface::isClosed(t);
}

// With several segments the answer is never above 0, since only positions are compared at the
// seam, not tangents.
template <class T>
int CompositeCurveShell<T>::getSeamContinuity(double tol) const
{
    if (!isValid())
        return -1;
    if (m_segments.size() == 1)
        return m_segments[0]->getSeamContinuity(tol);
    return isClosed(tol) ? 0 : -1;
}

// Mirrors the conditions of shiftSeam, which hands a single segment its own shift and refuses a
// longer chain that is not closed.
template <class T>
bool CompositeCurveShell<T>::isSeamShiftable(double tol) const
{
    if (!isValid())
        return false;
    if (m_segments.size() == 1)
        return m_segments[0]->isSeamShiftable(tol);
    return isClosed(tol);
}

// Looking t up from both sides detects a junction, because the two indices then differ. The answer
// there is 0 without evaluating anything, even if the segments join smoothly; isContinuousAt does
// the real comparison.
template <class T>
int CompositeCurveShell<T>::getContinuityAt(double t) const
{
    if (!isValid())
        return QEL_KnotVector::INVALID_CONTINUITY;
    const std::size_t below = getSegmentIndexForParameter(t, QEL_LIMIT_FROM_BELOW);
    const std::size_t above = getSegmentIndexForParameter(t, QEL_LIMIT_FROM_ABOVE);
    if (below >= m_segments.size() || above >= m_segments.size())
        return QEL_KnotVector::INVALID_CONTINUITY;
    if (below != above)
        return 0;
    return m_segments[below]->getContinuityAt(t);
}

// Needs j from 1 to the last segment index and a continuity of at least 0, since a negative order
// would wrap in the cast to size_t. getInnerDiscontinuities keeps to both.
template <class T>
bool CompositeCurveShell<T>::isContinuousAt(std::size_t j, int continuity, bool geometric) const
{
    // The two segments that meet at junction j, asked directly: the chain's own lookup would
    // find them too, at the price of a scan of the whole chain per junction.
    const double t = m_segments[j]->getDomain()[0];
    constexpr std::size_t D = T::DIM;
    const std::size_t order = static_cast<std::size_t>(std::min(continuity, MAX_JUNCTION_ORDER));
    // Values are stored order by order: with D = 3 and order 2 there are 9, the point at 0 to 2,
    // the first derivative at 3 to 5 and the second at 6 to 8. Comparing derivatives thus starts
    // at D.
    const std::size_t m = D * (order + 1);
    std::vector<double> below(m), above(m), adapted(m);
    if (!T::evaluate(*m_segments[j - 1], t, below.data(), order, QEL_LIMIT_FROM_BELOW) ||
        !T::evaluate(*m_segments[j], t, above.data(), order, QEL_LIMIT_FROM_ABOVE))
        return false;
    for (std::size_t k = 0; k < D; ++k)
        if (!(std::fabs(below[k] - above[k]) < JUNCTION_AGREEMENT))
            return false;
    if (order == 0)
        return true;
    if (!geometric)
        return agreeFrom(below.data(), above.data(), D, m);
    // The dot product of the two first derivatives tells whether the tangents point the same way.
    double p = 0.0;
    for (std::size_t k = D; k < 2 * D; ++k)
        p += below[k] * above[k];
    // For tangents of like direction, the derivatives after the junction are adapted to those
    // before it, so a mere change of speed need not count as a break. If that fails, the plain
    // values decide.
    if (p > JUNCTION_AGREEMENT) {
        if (QEL_Geometry::getAdaptedDerivatives(D, static_cast<int>(order), below.data(), above.data(),
                                                adapted.data()))
            return agreeFrom(below.data(), adapted.data(), D, m);
        return agreeFrom(below.data(), above.data(), D, m);
    }
    // Tangents turning back never agree; a NaN product neither.
    if (!(std::fabs(p) < JUNCTION_AGREEMENT))
        return false;
    // The product is practically zero: perpendicular tangents fail here, while two vanishing ones
    // pass and leave the decision to the higher orders.
    return agreeFrom(below.data(), above.data(), D, m);
}

// Each junction is appended before the inner parameters of the segment that starts there, which
// keeps the list in chain order. An invalid chain leaves the list untouched; a segment that fails
// later leaves it partly filled.
template <class T>
bool CompositeCurveShell<T>::getInnerDiscontinuities(QEL_ListOfDouble& parameters, int continuity,
                                                     bool candidatesOnly, bool geometric) const
{
    if (!isValid())
        return false;
    // Every segment's own answer starts afresh, whether or not the segment clears the list.
    parameters.RemoveAll(true);
    bool answer = m_segments[0]->getInnerDiscontinuities(parameters, continuity, candidatesOnly, geometric);
    QEL_ListOfDouble own;
    for (std::size_t i = 1; i < m_segments.size() && answer; ++i) {
        const double t = m_segments[i]->getDomain()[0];
        // Candidates include every junction unevaluated. Otherwise a negative continuity reports
        // no junction, and the test order keeps it away from isContinuousAt.
        if (candidatesOnly || (continuity >= 0 && !isContinuousAt(i, continuity, geometric)))
            parameters.Append(t);
        own.RemoveAll(true);
        answer = m_segments[i]->getInnerDiscontinuities(own, continuity, candidatesOnly, geometric);
        if (answer)
            for (std::size_t k = 0; k < own.size(); ++k)
                parameters.Append(own[k]);
    }
    return answer;
}

// Straight segments alone could still form a polygon, so the junctions must also have neither gap
// nor bend.
template <class T>
bool CompositeCurveShell<T>::isLinear(double distTol, double angleTol) const
{
    if (!isValid())
        return false;
    const double dtol = tolerance(distTol, 1.490116119385e-8, 1e-6, 0.1);
    const double atol = tolerance(angleTol, 0.0001, 1e-6, 0.1);
    const std::size_t n = m_segments.size();
    if (n == 1)
        return m_segments[0]->isLinear(dtol, atol);
    // The gap test does not use dtol: the zero goes through the tolerance rule of
    // findJunctionIndexWithGap.
    if (findJunctionIndexWithGap(0, 0.0) != NO_INDEX)
        return false;
    for (std::size_t i = 0; i < n; ++i)
        if (!m_segments[i]->isLinear(dtol, atol))
            return false;
    for (std::size_t j = 1; j < n; ++j) {
        typename T::Point p;
        typename T::Vector before, after;
        if (!m_segments[j - 1]->evalDeriv1At(m_segments[j - 1]->getDomain()[1], p, before, QEL_LIMIT_FROM_BELOW) ||
            !m_segments[j]->evalDeriv1At(m_segments[j]->getDomain()[0], p, after, QEL_LIMIT_FROM_BELOW))
            return false;
        // Each bend is measured between neighbours, not against the first segment. A chain that
        // doubles back fails with an angle near pi, and a NaN angle fails too.
        if (!(before.Angle(after) <= atol))
            return false;
    }
    return true;
}

// The template bodies live in this source file, so other sources can link only to what is
// instantiated here. A new method defined above needs its line in this list, and a new traits
// class its own use of the macro.
#define QEL_COMPOSITE_JUNCTIONS(Traits)                                                                          \
    template std::size_t CompositeCurveShell<Traits>::findJunctionIndexWithGap(std::size_t, double) const;      \
    template bool CompositeCurveShell<Traits>::isClosed(double) const;                                          \
    template int CompositeCurveShell<Traits>::getSeamContinuity(double) const;                                  \
    template bool CompositeCurveShell<Traits>::isSeamShiftable(double) const;                                   \
    template int CompositeCurveShell<Traits>::getContinuityAt(double) const;                                    \
    template bool CompositeCurveShell<Traits>::isContinuousAt(std::size_t, int, bool) const;                    \
    template bool CompositeCurveShell<Traits>::getInnerDiscontinuities(QEL_ListOfDouble&, int, bool, bool) const; \
    template bool CompositeCurveShell<Traits>::isLinear(double, double) const;

QEL_COMPOSITE_JUNCTIONS(CompositeCurve2dTraits)
QEL_COMPOSITE_JUNCTIONS(CompositeCurve3dTraits)
QEL_COMPOSITE_JUNCTIONS(CompositeSurfaceCurveTraits)
QEL_COMPOSITE_JUNCTIONS(CompositeStripTraits)
#undef QEL_COMPOSITE_JUNCTIONS

} // namespace qel_detail
