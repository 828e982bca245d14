/*
 * Turns whole lists of fractions into curve parameters, and cumulative values into fractions. For
 * arc length, flexure and mixture one LookupTable is built for each call and searched for every
 * fraction, which spares sampling the curve again for each entry. Growth of a surface parameter
 * has no table and solves one intersection for each inner fraction. Results are collected in a
 * local vector and swapped into the caller's list at the end, so calls that give up early leave
 * that list as it was.
 */
#include <cmath>
#include <cstddef>
#include <vector>

#include "qel/geometry/Curve2d.h"
#include "qel/geometry/Curve3d.h"
#include "qel/math/Interval.h"
#include "qel/math/Unset.h"
#include "qel/surfacecurves/Strip.h"
#include "qel/utils/MeasureUtils.h"
#include "qel/utils/detail/MeasureLookup.h"

namespace m = qel_detail::measures;

namespace {

// Position j of the result: R at the fraction relative[j], unclamped.
void proportional(QEL_Interval const& r, QEL_ListOfDouble const& relative, std::vector<double>& out)
{
    // Writes by index, so out must already hold at least as many entries as relative.
    for (std::size_t j = 0; j < relative.size(); ++j)
        out[j] = m::finiteOrUnset(r.getValueAtBarycentricCoordinate(relative[j]));
}

} // namespace

// Answers come back in the order of the fractions, which need not be sorted. With a null curve, an
// unknown quantity, an unusable range or an empty table, result keeps its old contents, so callers
// cannot take a changed list for granted.
template <class CurvePtr>
void QEL_MeasureUtils::getParamsOfRelQuantityImpl(Quantity quantity, double weight, CurvePtr const& curve,
                                                  QEL_ListOfDouble const& relative, QEL_ListOfDouble& result,
                                                  QEL_Interval const* range, double tolerance)
{
    if (curve.IsNull() || !m::knownQuantity(quantity) || !m::usableRange(range))
        return;
    const QEL_Interval r = range ? *range : curve->getDomain();
    if (!m::usableRange(&r))
        return;
    const std::size_t n = relative.size();
    // Written here first, so that the result may be the input list.
    std::vector<double> out(n, QEL_UNSET);
    // Parameter distance is linear in the parameter, so no table is built and the tolerance plays
    // no part.
    if (quantity == ParamDistance) {
        proportional(r, relative, out);
        result.Vector().swap(out);
        return;
    }
    // A return inside the lambda leaves only the lambda. This flag tells the code after it whether
    // out was really filled; otherwise a list of QEL_UNSET would replace the caller's result.
    bool sampled = false;
    m::withMeasure(quantity, weight, [&](auto const& measure) {
        const m::LookupTable<CurvePtr, std::decay_t<decltype(measure)>> table(curve, range, measure, tolerance);
        if (table.empty())
            return;
        // Set ahead of the test on the total, so that the proportional answer is delivered too.
        sampled = true;
        const double total = table.total();
        // The quantity hardly grows here, for instance the flexure of a straight line, so the
        // fractions are spread over the parameters instead.
        if (total <= tolerance) {
            proportional(r, relative, out);
            return;
        }
        // Only a range passed by the caller is checked for direction; with a null range the
        // fractions are used as they are.
        const bool backwards = range && range->isDecreasing();
        for (std::size_t j = 0; j < n; ++j) {
            // On a range from 8 to 0 the fractions 0, 0.25 and 1 are looked up as 1, 0.75 and 0,
            // since the table counts from the lower end.
            const double f = backwards ? 1.0 - relative[j] : relative[j];
            out[j] = table.findRelative(f);
        }
    });
    if (sampled)
        result.Vector().swap(out);
}

void QEL_MeasureUtils::getParamsOfRelArcLength(QEL_Curve2d_ptr const& curve, QEL_ListOfDouble const& relative,
                                               QEL_ListOfDouble& result, QEL_Interval const* range, double tolerance)
{
    getParamsOfRelQuantityImpl(ArcLength, QEL_UNSET, curve, relative, result, range, tolerance);
}

void QEL_MeasureUtils::getParamsOfRelArcLength(QEL_Curve3d_ptr const& curve, QEL_ListOfDouble const& relative,
                                               QEL_ListOfDouble& result, QEL_Interval const* range, double tolerance)
{
    getParamsOfRelQuantityImpl(ArcLength, QEL_UNSET, curve, relative, result, range, tolerance);
}

// Strips go through the 3d overload, so they follow the same rules for range, tolerance and
// untouched results.
void QEL_MeasureUtils::getParamsOfRelArcLength(QEL_Strip_ptr const& curve, QEL_ListOfDouble const& relative,
                                               QEL_ListOfDouble& result, QEL_Interval const* range, double tolerance)
{
    getParamsOfRelArcLength(QEL_Curve3d_ptr(curve), relative, result, range, tolerance);
}

void QEL_MeasureUtils::getParamsOfRelFlexure(QEL_Curve2d_ptr const& curve, QEL_ListOfDouble const& relative,
                                             QEL_ListOfDouble& result, QEL_Interval const* range, double tolerance)
{
    getParamsOfRelQuantityImpl(Flexure, QEL_UNSET, curve, relative, result, range, tolerance);
}

void QEL_MeasureUtils::getParamsOfRelFlexure(QEL_Curve3d_ptr const& curve, QEL_ListOfDouble const& relative,
                                             QEL_ListOfDouble& result, QEL_Interval const* range, double tolerance)
{
    getParamsOfRelQuantityImpl(Flexure, QEL_UNSET, curve, relative, result, range, tolerance);
}

void QEL_MeasureUtils::getParamsOfRelFlexure(QEL_Strip_ptr const& curve, QEL_ListOfDouble const& relative,
                                             QEL_ListOfDouble& result, QEL_Interval const* range, double tolerance)
{
    getParamsOfRelFlexure(QEL_Curve3d_ptr(curve), relative, result, range, tolerance);
}

// Arc length and flexure have separate tolerances, and the weight that mixes the quantities mixes
// these as well: weight 0.5 with 0.001 and 0.003 gives 0.002.
void QEL_MeasureUtils::getParamsOfRelMixture(double weight, QEL_Curve2d_ptr const& curve,
                                             QEL_ListOfDouble const& relative, QEL_ListOfDouble& result,
                                             QEL_Interval const* range, double arcLengthTol, double flexureTol)
{
    getParamsOfRelQuantityImpl(Mixture, weight, curve, relative, result, range,
                               (1.0 - weight) * arcLengthTol + weight * flexureTol);
}

void QEL_MeasureUtils::getParamsOfRelMixture(double weight, QEL_Curve3d_ptr const& curve,
                                             QEL_ListOfDouble const& relative, QEL_ListOfDouble& result,
                                             QEL_Interval const* range, double arcLengthTol, double flexureTol)
{
    getParamsOfRelQuantityImpl(Mixture, weight, curve, relative, result, range,
                               (1.0 - weight) * arcLengthTol + weight * flexureTol);
}

void QEL_MeasureUtils::getParamsOfRelMixture(double weight, QEL_Strip_ptr const& curve,
                                             QEL_ListOfDouble const& relative, QEL_ListOfDouble& result,
                                             QEL_Interval const* range, double arcLengthTol, double flexureTol)
{
    getParamsOfRelMixture(weight, QEL_Curve3d_ptr(curve), relative, result, range, arcLengthTol, flexureTol);
}

// The tolerance is adapted to the quantity before the template runs, so quantityTolerance sees the
// curve ahead of the null test.
void QEL_MeasureUtils::getParamsOfRelQuantity(Quantity quantity, double weight, QEL_Curve2d_ptr const& curve,
                                              QEL_ListOfDouble const& relative, QEL_ListOfDouble& result,
                                              QEL_Interval const* range, double tolerance)
{
    getParamsOfRelQuantityImpl(quantity, weight, curve, relative, result, range,
                               m::quantityTolerance(quantity, weight, curve, tolerance));
}

void QEL_MeasureUtils::getParamsOfRelQuantity(Quantity quantity, double weight, QEL_Curve3d_ptr const& curve,
                                              QEL_ListOfDouble const& relative, QEL_ListOfDouble& result,
                                              QEL_Interval const* range, double tolerance)
{
    getParamsOfRelQuantityImpl(quantity, weight, curve, relative, result, range,
                               m::quantityTolerance(quantity, weight, curve, tolerance));
}

void QEL_MeasureUtils::getParamsOfRelQuantity(Quantity quantity, double weight, QEL_Strip_ptr const& curve,
                                              QEL_ListOfDouble const& relative, QEL_ListOfDouble& result,
                                              QEL_Interval const* range, double tolerance)
{
    getParamsOfRelQuantity(quantity, weight, QEL_Curve3d_ptr(curve), relative, result, range, tolerance);
}

// List form of getParamOfRelParGrowth, with the same fallback for each entry: a fraction without a
// crossing gets the parameter at that fraction of the range, while its neighbours may still come
// from crossings. Once curve and range pass the tests, result is always replaced, by an empty list
// if there are no fractions.
void QEL_MeasureUtils::getParamsOfRelParGrowth(QEL_ParamDirection dir, QEL_Curve3d_ptr const& curve,
                                               QEL_ListOfDouble const& relative, QEL_ListOfDouble& result,
                                               QEL_Interval const* range)
{
    if (curve.IsNull() || !m::usableRange(range))
        return;
    const QEL_Interval r = range ? *range : curve->getDomain();
    if (!m::usableRange(&r))
        return;
    // Kept apart from result, so relative and result may be the same list.
    std::vector<double> out(relative.size(), QEL_UNSET);
    for (std::size_t j = 0; j < relative.size(); ++j) {
        const double rho = relative[j];
        double t = QEL_UNSET;
        // The order of the conditions counts: the exact ends are settled without an intersection,
        // and t is read only after parGrowthCrossing has returned true and set it.
        out[j] = rho == 0.0                                    ? r[0]
                 : rho == 1.0                                  ? r[1]
                 : m::parGrowthCrossing(dir, curve, r, rho, t) ? t
                                                               : m::finiteOrUnset(r.getValueAtBarycentricCoordinate(rho));
    }
    result.Vector().swap(out);
}

// Divides cumulative values, which are expected to start at 0, by the last one. Reversed, they are
// counted from the other end: 0, 2, 8 gives 0, 0.25, 1 forwards and 0, 0.75, 1 reversed.
void QEL_MeasureUtils::getRelQuantity(QEL_ListOfDouble const& values, QEL_ListOfDouble& relative, bool reversed)
{
    const std::size_t n = values.size();
    std::vector<double> out(n, 0.0);
    // An empty list has no last value to read and gives an empty result.
    if (n > 0) {
        const double last = values[n - 1];
        for (std::size_t i = 0; i < n; ++i) {
            // Only an exact 0 counts as no total. Three values then give 0, 0.5, 1, and a single
            // value gives 0, which avoids dividing by n - 1 = 0.
            if (last == 0.0)
                // No total to divide by: evenly spread, the same seen from either end.
                out[i] = n > 1 ? double(i) / double(n - 1) : 0.0;
            else
                out[i] = reversed ? 1.0 - values[n - 1 - i] / last : values[i] / last;
        }
    }
    // Swapped in after the last read of values, so both arguments may be the same list.
    relative.Vector().swap(out);
}
