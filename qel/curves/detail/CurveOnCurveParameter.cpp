/*
 * Handles the part of a curve on a curve that does not depend on dimension: the parameter curve g
 * and its optional inverse h. Each change is made on g first, and h is adjusted only after g has
 * accepted it. An h that cannot follow is cleared, after which mapBack falls back to a
 * closest-point search on g.
 */
#include "qel/curves/detail/CurveOnCurveParts.h"

#include "qel/nurbs/NurbsCurve1d.h"
#include "qel/utils/DistUtils.h"

namespace qel_detail {

namespace {

constexpr double PARAMETER_LIST_TOLERANCE = 1.490116119385e-8;

// The parameter of g whose value is closest to value: the global closest point on the 1D curve.
bool closestParameterOnCurve1d(double value, QEL_Curve1d_ptr const& curve, double& parameter)
{
    // t stays unset when no closest point is found, which is the sole sign of failure used here.
    double foot = QEL_UNSET, t = QEL_UNSET;
    QEL_DistUtils::closestPoint(value, curve, foot, &t, nullptr, nullptr);
    if (t == QEL_UNSET)
        return false;
    parameter = t;
    return true;
}

} // namespace

QEL_Interval CurveOnCurveParameter::image(QEL_Curve1d_ptr const& g)
{
    if (g.IsNull())
        return QEL_Interval();
    // The ends are not sorted: a decreasing interval tells callers that the carrier is run
    // backwards.
    return QEL_Interval(g->getPointAtStart(), g->getPointAtEnd());
}

bool CurveOnCurveParameter::mapBack(QEL_Curve1d_ptr const& g, QEL_Curve1d_ptr const& h, double value,
                                    double& parameter)
{
    if (h.IsValid()) {
        // A present h decides alone; if it yields the unset value, the search on g is not tried.
        parameter = h->getPointAt(value, QEL_LIMIT_FROM_BELOW);
        return parameter != QEL_UNSET;
    }
    return closestParameterOnCurve1d(value, g, parameter);
}

void CurveOnCurveParameter::followDomainChange(QEL_Curve1d_ptr& h, QEL_Interval const& oldDomain,
                                               QEL_Interval const& newDomain)
{
    if (h.IsNull())
        return;
    QEL_NurbsCurve1d_ptr nurbs(h);
    QEL_ListOfDouble values;
    bool followed = nurbs.IsValid() && nurbs->getControlPoints(values);
    // The control points of h are curve parameters, so mapping them affinely maps its values while
    // its knots, in carrier parameters, stay. From [0, 1] to [0, 10], 0.25 becomes 2.5.
    for (size_t i = 0; followed && i < values.size(); ++i)
        values[i] = newDomain.getValueAtBarycentricCoordinate(oldDomain.getBarycentricCoordinateOf(values[i]));
    if (!followed || !nurbs->setControlPoints(values))
        h.Clear();
}

bool CurveOnCurveParameter::setDomain(QEL_Curve1d_ptr& g, QEL_Curve1d_ptr& h, QEL_Interval const& domain)
{
    const QEL_Interval oldDomain = g->getDomain();
    if (!g->setDomain(domain))
        return false;
    // g's domain is read back, so h follows what g actually adopted.
    followDomainChange(h, oldDomain, g->getDomain());
    return true;
}

bool CurveOnCurveParameter::revert(QEL_Curve1d_ptr& g, QEL_Curve1d_ptr& h)
{
    const QEL_Interval oldDomain = g->getDomain();
    if (!g->revert())
        return false;
    // The old start is the new end.
    const QEL_Interval newDomain = g->getDomain();
    // If [0, 1] becomes [-1, 0], the exchanged ends send 0.25 to -0.25.
    followDomainChange(h, oldDomain, QEL_Interval(newDomain[1], newDomain[0]));
    return true;
}

bool CurveOnCurveParameter::smoothParameterization(QEL_Curve1d_ptr& g, QEL_Curve1d_ptr& h, bool keepWeights,
                                                   QEL_ListOfDouble* oldBreaks, QEL_ListOfDouble* newBreaks)
{
    QEL_ListOfDouble before, after;
    if (!g->smoothParameterization(keepWeights, &before, &after))
        return false;
    if (h.IsValid() && !before.isEqual(after, PARAMETER_LIST_TOLERANCE)) {
        if (!keepWeights) {
            h.Clear();
        } else {
            // h follows piece by piece: between the carrier parameters of the breaks the old
            // parameters go affinely onto the new ones.
            QEL_ListOfDouble carrier(after.size(), 0.0);
            // g is already smoothed here, hence evaluated at the new breaks.
            for (size_t i = 0; i < after.size(); ++i)
                carrier[i] = g->getPointAt(after[i], QEL_LIMIT_FROM_BELOW);
            if (!h->rescale(carrier, before, after))
                h.Clear();
        }
    }
    if (oldBreaks)
        *oldBreaks = before;
    if (newBreaks)
        *newBreaks = after;
    return true;
}

bool CurveOnCurveParameter::trim(QEL_Curve1d_ptr& g, QEL_Interval const& range)
{
    // h may stay, as trimming does not shift the parameter belonging to a carrier value.
    return g.IsValid() && g->isValid() && g->trim(range);
}

} // namespace qel_detail
