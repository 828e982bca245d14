/*
 * Carries queries and edits of the planar curve between base parameters and curve parameters. The
 * fit knot vector and the inner discontinuities come from the base curve and are sent back through
 * h by mapBaseParameter. The edits change g first; a new domain, a reversal or a smoothing then
 * moves the values of h along or clears h, because a stale h would send base parameters to the
 * wrong u. The image of g may run backwards, so it is put in increasing order before the base
 * curve is trimmed or extended.
 */
#include "qel/curves/CurveOnCurve2d.h"

#include <algorithm>
#include <cstddef>

#include "qel/math/Unset.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsCurve1d.h"
#include "qel/nurbs/NurbsCurve2d.h"

namespace {

constexpr double KNOT_TRIM_TOLERANCE = 1.1920928955078125e-7;
// Old and new breaks that agree within this count as unchanged, and h is then left alone.
constexpr double PARAMETER_LIST_TOLERANCE = 1.490116119385e-8;

// Not built yet: the closest point on a 1D curve (the parameter of g whose value is closest to
// a given value) belongs to the distance utilities. Until they provide it the mapping of base
// parameters without an inverse parameter curve fails, and with it the fit knot vector and
// the inner discontinuities of such a curve.
bool closestParameterOnCurve1d(double /*value*/, QEL_Curve1d_ptr const& /*curve*/, double& /*parameter*/)
{
    return false;
}

QEL_Interval increasing(QEL_Interval range)
{
    if (range.isDecreasing())
        range.swapLimits();
    return range;
}

} // namespace

// The base parameter comes in by value, so a caller may pass one variable as both input and
// output, as getInnerDiscontinuities does. On failure the output may already be overwritten.
bool QEL_CurveOnCurve2d::mapBaseParameter(double value, double& parameter) const
{
    if (m_inverseParameterCurve.IsValid()) {
        parameter = m_inverseParameterCurve->getPointAt(value, QEL_LIMIT_FROM_BELOW);
        return parameter != QEL_UNSET;
    }
    return closestParameterOnCurve1d(value, m_parameterCurve, parameter);
}

// The values of h are curve parameters, so an affine change of the domain is applied to its
// control points, which maps the whole function the same way. With the domain going from [0, 2] to
// [10, 20], a control value 0.5 has barycentric coordinate 0.25 and becomes 12.5. Nothing is
// written back afterwards: the edit relies on the NURBS pointer referring to the same object as
// the member. An h that is no NURBS function, or refuses the new values, is cleared.
void QEL_CurveOnCurve2d::followDomainChange(QEL_Interval const& oldDomain, QEL_Interval const& newDomain)
{
    if (m_inverseParameterCurve.IsNull())
        return;
    QEL_NurbsCurve1d_ptr h(m_inverseParameterCurve);
    QEL_ListOfDouble values;
    bool followed = h.IsValid() && h->getControlPoints(values);
    for (size_t i = 0; followed && i < values.size(); ++i)
        values[i] = newDomain.getValueAtBarycentricCoordinate(oldDomain.getBarycentricCoordinateOf(values[i]));
    if (!followed || !h->setControlPoints(values))
        m_inverseParameterCurve.Clear();
}

bool QEL_CurveOnCurve2d::getInnerDiscontinuities(QEL_ListOfDouble& parameters, int continuity, bool candidatesOnly,
                                                 bool geometric) const
{
    if (!isValid())
        return false;
    QEL_ListOfDouble found;
    const bool result = m_curve->getInnerDiscontinuities(found, continuity, candidatesOnly, geometric);
    for (size_t i = 0; i < found.size(); ++i)
        if (!mapBaseParameter(found[i], found[i]))
            return false;
    // A decreasing g turns the ascending base parameters into descending ones; comparing first and
    // last is enough to detect this, and reversing restores ascending order.
    if (found.size() > 1 && found[0] > found[found.size() - 1])
        std::reverse(found.Vector().begin(), found.Vector().end());
    // The caller's list is written only once every parameter has been mapped, so a failed mapping
    // leaves it untouched.
    parameters = found;
    return result;
}

QEL_KnotVector QEL_CurveOnCurve2d::getFitKnotVector() const
{
    if (!isValid())
        return QEL_KnotVector();
    const QEL_Interval image = getImage();
    QEL_KnotVector knots = m_curve->getFitKnotVector();
    if (knots.getDomain() != increasing(image) && !knots.trimDomain(increasing(image), KNOT_TRIM_TOLERANCE))
        return QEL_KnotVector();
    QEL_ListOfDouble values;
    if (!knots.getKnotValues(values))
        return QEL_KnotVector();
    // A decreasing g meets the base knots in the opposite order: 0, 1, 3 become 3, 1, 0, so that
    // their mapped values ascend.
    if (image.isDecreasing())
        std::reverse(values.Vector().begin(), values.Vector().end());
    const size_t p = knots.getDegree();
    const size_t n = knots.getControlPointCount();
    const QEL_Interval domain = getDomain();
    // The p knots at either end are set to the domain limits directly instead of being mapped, so
    // they match the domain exactly and do not depend on h.
    for (size_t i = 0; i < p; ++i) {
        values[i] = domain[0];
        values[values.size() - 1 - i] = domain[1];
    }
    // Equal knots take the same mapped value.
    double previous = QEL_UNSET, previousMapped = QEL_UNSET;
    // Only the interior knots are mapped: with degree 3 and 6 control points these are values[3]
    // and values[4]. A vector without interior knots therefore needs no mapping at all.
    for (size_t i = p; i + 1 < n; ++i) {
        const double knot = values[i];
        if (knot == previous) {
            values[i] = previousMapped;
            continue;
        }
        if (!mapBaseParameter(knot, values[i]))
            return QEL_KnotVector();
        previous = knot;
        previousMapped = values[i];
    }
    if (!knots.setKnotValues(values))
        return QEL_KnotVector();
    return knots;
}

// Here g contributes only its image and its domain: the base curve's NURBS form is trimmed to the
// image, reversed if g decreases and then given the domain. Working on a local pointer keeps
// result unchanged on every failure.
bool QEL_CurveOnCurve2d::createNurbsCurve(QEL_NurbsCurve2d_ptr& result) const
{
    if (!isValid())
        return false;
    QEL_NurbsCurve2d_ptr nurbs;
    const QEL_Interval image = getImage();
    if (!m_curve->createNurbsCurve(nurbs) || nurbs.IsNull() || !nurbs->trim(increasing(image)))
        return false;
    if (image.isDecreasing() && !nurbs->revert())
        return false;
    const QEL_Interval domain = getDomain();
    if (nurbs->getDomain() != domain && !nurbs->setDomain(domain))
        return false;
    result = nurbs;
    return true;
}

bool QEL_CurveOnCurve2d::setDomain(QEL_Interval const& domain)
{
    if (!isValid())
        return false;
    // Taken before g changes, since the old limits are needed to locate the values of h within the
    // old domain.
    const QEL_Interval oldDomain = getDomain();
    if (!m_parameterCurve->setDomain(domain))
        return false;
    followDomainChange(oldDomain, getDomain());
    return true;
}

bool QEL_CurveOnCurve2d::revert()
{
    if (!isValid())
        return false;
    const QEL_Interval oldDomain = getDomain();
    if (!m_parameterCurve->revert())
        return false;
    // The old start is the new end.
    const QEL_Interval newDomain = getDomain();
    // Handing over the limits swapped makes the affine map reverse direction. If [0, 2] turns into
    // [-2, 0], the map runs from [0, 2] to [0, -2] and a value 0.5 in h becomes -0.5.
    followDomainChange(oldDomain, QEL_Interval(newDomain[1], newDomain[0]));
    return true;
}

bool QEL_CurveOnCurve2d::smoothParameterization(bool keepWeights, QEL_ListOfDouble* oldBreaks,
                                                QEL_ListOfDouble* newBreaks)
{
    if (!isValid())
        return false;
    QEL_ListOfDouble before, after;
    if (!m_parameterCurve->smoothParameterization(keepWeights, &before, &after))
        return false;
    if (m_inverseParameterCurve.IsValid() && !before.isEqual(after, PARAMETER_LIST_TOLERANCE)) {
        if (!keepWeights) {
            m_inverseParameterCurve.Clear();
        } else {
            // h follows piece by piece: between the base parameters of the breaks the old
            // parameters go affinely onto the new ones.
            QEL_ListOfDouble base(after.size(), 0.0);
            // g already has its new parameterisation here, so it must be evaluated at the new
            // breaks to give the base parameters where the pieces of h meet.
            for (size_t i = 0; i < after.size(); ++i)
                base[i] = m_parameterCurve->getPointAt(after[i], QEL_LIMIT_FROM_BELOW);
            if (!m_inverseParameterCurve->rescale(base, before, after))
                m_inverseParameterCurve.Clear();
        }
    }
    if (oldBreaks)
        *oldBreaks = before;
    if (newBreaks)
        *newBreaks = after;
    return true;
}

// Needs only a valid g, not a base curve; h and the base curve stay as they are.
bool QEL_CurveOnCurve2d::trim(QEL_Interval const& range)
{
    if (m_parameterCurve.IsNull() || !m_parameterCurve->isValid())
        return false;
    return m_parameterCurve->trim(range);
}

bool QEL_CurveOnCurve2d::extend(QEL_Interval const& range)
{
    if (!isValid() || !range.isValid() || range.isCollapsed() || !range.contains(getDomain()))
        return false;
    if (!m_parameterCurve->extend(range))
        return false;
    const QEL_Interval image = increasing(getImage());
    QEL_Interval baseDomain = increasing(m_curve->getDomain());
    if (!(image.getMin() < baseDomain.getMin() || image.getMax() > baseDomain.getMax()))
        return true;
    // The base curve grows just enough to cover the image: a base domain [0, 5] and an image [-1,
    // 4] give [-1, 5]. It is extended in place, so others sharing that curve see the change too.
    baseDomain.setLimits(std::min(baseDomain.getMin(), image.getMin()), std::max(baseDomain.getMax(), image.getMax()));
    if (!m_curve->extend(baseDomain))
        return false;
    return m_inverseParameterCurve.IsNull() || m_inverseParameterCurve->extend(baseDomain);
}
