/*
 * Finds the curve parameter at which a measured quantity reaches a given value or a given fraction
 * of its total. The public overloads settle the tolerance and forward to two templates, which
 * answer the simple cases directly and otherwise build a LookupTable over the range and search it.
 * Growth of a surface parameter uses no table but intersects the parameter curve with a line of
 * constant u or v. Failure is reported as QEL_UNSET, and each call builds its own table, so
 * nothing is shared between calls.
 */
#include <cmath>

#include "qel/geometry/Curve2d.h"
#include "qel/geometry/Curve3d.h"
#include "qel/math/Interval.h"
#include "qel/math/Line.h"
#include "qel/math/Unset.h"
#include "qel/surfacecurves/SurfaceCurve.h"
#include "qel/surfacecurves/SurfaceCurveStrip.h"
#include "qel/utils/DistUtils.h"
#include "qel/utils/MeasureUtils.h"
#include "qel/utils/detail/MeasureLookup.h"

namespace m = qel_detail::measures;

// Finds where the curve crosses the constant u or v lying at the fraction relative between its
// values at the two range ends. It returns false for curves that lead to no surface curve, and t
// is written only on success, so callers can choose their own fallback.
bool qel_detail::measures::parGrowthCrossing(QEL_ParamDirection dir, QEL_Curve3d_ptr const& curve,
                                             QEL_Interval const& range, double relative, double& t)
{
    if (dir != QEL_PARAM_U && dir != QEL_PARAM_V)
        return false;
    // A curve that is not itself a surface curve may still be a strip, whose underlying surface
    // curve is used then.
    QEL_SurfaceCurve_ptr onSurface(curve);
    if (onSurface.IsNull()) {
        const QEL_SurfaceCurveStrip_ptr strip(curve);
        if (strip.IsNull())
            return false;
        onSurface = strip->getSurfaceCurve();
    }
    if (onSurface.IsNull())
        return false;
    // range[0] and range[1] are taken in the order given, so on a decreasing range the fraction
    // runs from the higher parameter.
    const QEL_2dPoint a = onSurface->getSurfaceParameterAt(range[0], QEL_LIMIT_FROM_BELOW);
    const QEL_2dPoint b = onSurface->getSurfaceParameterAt(range[1], QEL_LIMIT_FROM_BELOW);
    QEL_2dPoint origin = QEL_2dPoint::Origin;
    // With u = 2 at the start, u = 6 at the end and relative 0.25, the line sits at u = 3. The
    // other coordinate of origin does not matter, as the line runs along it.
    origin[dir] = (1.0 - relative) * a[dir] + relative * b[dir];
    const QEL_Line2d iso(origin, dir == QEL_PARAM_U ? QEL_2dVector::YAxis : QEL_2dVector::XAxis);
    QEL_2dPoint point;
    double found = QEL_UNSET;
    if (!QEL_DistUtils::intersectionPoint(iso, onSurface, point, &found))
        return false;
    t = found;
    return true;
}

// The value is an absolute amount counted from the lower end of the range, whichever way the range
// runs. A null range stands for the whole domain.
template <class CurvePtr>
double QEL_MeasureUtils::getParamOfQuantityImpl(Quantity quantity, double weight, CurvePtr const& curve,
                                                double value, QEL_Interval const* range, double tolerance)
{
    if (curve.IsNull() || !m::knownQuantity(quantity) || std::isnan(value) || !m::usableRange(range))
        return QEL_UNSET;
    const QEL_Interval r = range ? *range : curve->getDomain();
    // The domain comes from the curve and has not been checked yet, unlike a range passed in.
    if (!m::usableRange(&r))
        return QEL_UNSET;
    // Also catches negative values, which therefore give the lower end rather than QEL_UNSET.
    if (value <= tolerance)
        return r.getMin();
    // Parameter distance needs no sampling. The sum is not held to the range: a value of 10 on the
    // range 2 to 5 gives 12.
    if (quantity == ParamDistance)
        return m::finiteOrUnset(r.getMin() + value);
    double result = QEL_UNSET;
    // withMeasure hands the lambda a measure of the type belonging to the quantity. The parameter
    // is a const reference, so decay_t is needed to get the plain type for the table.
    m::withMeasure(quantity, weight, [&](auto const& measure) {
        const m::LookupTable<CurvePtr, std::decay_t<decltype(measure)>> table(curve, range, measure, tolerance);
        if (table.empty())
            return;
        const double total = table.total();
        // Compared before the search, so a value just beside the total lands on the end. With
        // total 10 and tolerance 0.001, 10.0005 gives the last parameter, 4 is searched for, and
        // 10.5 stays QEL_UNSET.
        if (std::fabs(total - value) <= tolerance)
            result = table.last();
        else if (value < total)
            result = table.find(value);
    });
    return result;
}

// Unlike the absolute lookup, the fraction follows the direction of the range: 0 is r[0] and 1 is
// r[1], even when r[0] is the higher parameter.
template <class CurvePtr>
double QEL_MeasureUtils::getParamOfRelQuantityImpl(Quantity quantity, double weight, CurvePtr const& curve,
                                                   double relative, QEL_Interval const* range, double tolerance)
{
    if (curve.IsNull() || !m::knownQuantity(quantity) || std::isnan(relative) || !m::usableRange(range))
        return QEL_UNSET;
    const QEL_Interval r = range ? *range : curve->getDomain();
    if (!m::usableRange(&r))
        return QEL_UNSET;
    // Both ends are returned exactly and without sampling the curve.
    if (relative == 0.0)
        return r[0];
    if (relative == 1.0)
        return r[1];
    if (quantity == ParamDistance)
        return m::finiteOrUnset(r.getValueAtBarycentricCoordinate(relative));
    double result = QEL_UNSET;
    m::withMeasure(quantity, weight, [&](auto const& measure) {
        const m::LookupTable<CurvePtr, std::decay_t<decltype(measure)>> table(curve, range, measure, tolerance);
        if (table.empty())
            return;
        const double total = table.total();
        // A total within the tolerance gives nothing to divide up, so the fraction is applied to
        // the parameters: 0.25 on the range 2 to 6 gives 3.
        if (total <= tolerance)
            result = m::finiteOrUnset(r.getValueAtBarycentricCoordinate(relative));
        else
            result = table.findRelative(range && range->isDecreasing() ? 1.0 - relative : relative);
    });
    return result;
}

// Arc length takes no weight, so QEL_UNSET fills that argument; the flexure overloads do the same.
double QEL_MeasureUtils::getParamOfArcLength(QEL_Curve2d_ptr const& curve, double value, QEL_Interval const* range,
                                             double tolerance)
{
    return getParamOfQuantityImpl(ArcLength, QEL_UNSET, curve, value, range, tolerance);
}

double QEL_MeasureUtils::getParamOfArcLength(QEL_Curve3d_ptr const& curve, double value, QEL_Interval const* range,
                                             double tolerance)
{
    return getParamOfQuantityImpl(ArcLength, QEL_UNSET, curve, value, range, tolerance);
}

double QEL_MeasureUtils::getParamOfFlexure(QEL_Curve2d_ptr const& curve, double value, QEL_Interval const* range,
                                           double tolerance)
{
    return getParamOfQuantityImpl(Flexure, QEL_UNSET, curve, value, range, tolerance);
}

double QEL_MeasureUtils::getParamOfFlexure(QEL_Curve3d_ptr const& curve, double value, QEL_Interval const* range,
                                           double tolerance)
{
    return getParamOfQuantityImpl(Flexure, QEL_UNSET, curve, value, range, tolerance);
}

// The tolerance is first adapted to the quantity, whereas the arc length and flexure overloads
// pass theirs on unchanged. quantityTolerance receives the curve before the template tests it for
// null.
double QEL_MeasureUtils::getParamOfQuantity(Quantity quantity, double weight, QEL_Curve2d_ptr const& curve,
                                            double value, QEL_Interval const* range, double tolerance)
{
    return getParamOfQuantityImpl(quantity, weight, curve, value, range,
                                  m::quantityTolerance(quantity, weight, curve, tolerance));
}

double QEL_MeasureUtils::getParamOfQuantity(Quantity quantity, double weight, QEL_Curve3d_ptr const& curve,
                                            double value, QEL_Interval const* range, double tolerance)
{
    return getParamOfQuantityImpl(quantity, weight, curve, value, range,
                                  m::quantityTolerance(quantity, weight, curve, tolerance));
}

double QEL_MeasureUtils::getParamOfRelArcLength(QEL_Curve2d_ptr const& curve, double relative,
                                                QEL_Interval const* range, double tolerance)
{
    return getParamOfRelQuantityImpl(ArcLength, QEL_UNSET, curve, relative, range, tolerance);
}

double QEL_MeasureUtils::getParamOfRelArcLength(QEL_Curve3d_ptr const& curve, double relative,
                                                QEL_Interval const* range, double tolerance)
{
    return getParamOfRelQuantityImpl(ArcLength, QEL_UNSET, curve, relative, range, tolerance);
}

double QEL_MeasureUtils::getParamOfRelFlexure(QEL_Curve2d_ptr const& curve, double relative,
                                              QEL_Interval const* range, double tolerance)
{
    return getParamOfRelQuantityImpl(Flexure, QEL_UNSET, curve, relative, range, tolerance);
}

double QEL_MeasureUtils::getParamOfRelFlexure(QEL_Curve3d_ptr const& curve, double relative,
                                              QEL_Interval const* range, double tolerance)
{
    return getParamOfRelQuantityImpl(Flexure, QEL_UNSET, curve, relative, range, tolerance);
}

// The tolerance is blended by the weight: with weight 0.25 and tolerances 0.001 and 0.002 it
// becomes 0.00125. Weight 0 leaves just the arc length tolerance, weight 1 just the flexure
// tolerance.
double QEL_MeasureUtils::getParamOfRelMixture(double weight, QEL_Curve2d_ptr const& curve, double relative,
                                              QEL_Interval const* range, double arcLengthTol, double flexureTol)
{
    return getParamOfRelQuantityImpl(Mixture, weight, curve, relative, range,
                                     (1.0 - weight) * arcLengthTol + weight * flexureTol);
}

double QEL_MeasureUtils::getParamOfRelMixture(double weight, QEL_Curve3d_ptr const& curve, double relative,
                                              QEL_Interval const* range, double arcLengthTol, double flexureTol)
{
    return getParamOfRelQuantityImpl(Mixture, weight, curve, relative, range,
                                     (1.0 - weight) * arcLengthTol + weight * flexureTol);
}

double QEL_MeasureUtils::getParamOfRelQuantity(Quantity quantity, double weight, QEL_Curve2d_ptr const& curve,
                                               double relative, QEL_Interval const* range, double tolerance)
{
    return getParamOfRelQuantityImpl(quantity, weight, curve, relative, range,
                                     m::quantityTolerance(quantity, weight, curve, tolerance));
}

double QEL_MeasureUtils::getParamOfRelQuantity(Quantity quantity, double weight, QEL_Curve3d_ptr const& curve,
                                               double relative, QEL_Interval const* range, double tolerance)
{
    return getParamOfRelQuantityImpl(quantity, weight, curve, relative, range,
                                     m::quantityTolerance(quantity, weight, curve, tolerance));
}

// Needs no tolerance because the parameter comes from an intersection. Without a crossing the
// fraction is applied to the parameter range itself, so a curve off any surface still gets an
// answer.
double QEL_MeasureUtils::getParamOfRelParGrowth(QEL_ParamDirection dir, QEL_Curve3d_ptr const& curve,
                                                double relative, QEL_Interval const* range)
{
    if (curve.IsNull() || !m::usableRange(range))
        return QEL_UNSET;
    const QEL_Interval r = range ? *range : curve->getDomain();
    if (!m::usableRange(&r))
        return QEL_UNSET;
    if (relative == 0.0)
        return r[0];
    if (relative == 1.0)
        return r[1];
    double t = QEL_UNSET;
    if (m::parGrowthCrossing(dir, curve, r, relative, t))
        return t;
    return m::finiteOrUnset(r.getValueAtBarycentricCoordinate(relative));
}
