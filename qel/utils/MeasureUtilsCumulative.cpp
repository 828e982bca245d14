/*
 * Fills lists with a quantity accumulated along a curve at given parameters: arc length, flexure,
 * a weighted mixture, or plain parameter distance. Overloads convert their curve pointer to a 2d
 * or 3d curve and pass it to a shared template, which picks a measure and leaves the summing to
 * cumulate. Growth of a surface parameter goes its own way through the surface curve and falls
 * back to parameter distance. No state is kept between calls, and getMinQuantityDelta can test a
 * finished list for decreases.
 */
#include "qel/utils/MeasureUtils.h"

#include <cstddef>
#include <vector>

#include "qel/foundation/ListOfNumbers.h"
#include "qel/surfacecurves/SurfaceCurve.h"
#include "qel/surfacecurves/SurfaceCurveStrip.h"
#include "qel/utils/detail/Measures.h"

// Cumulative measures at parameter lists, parameter growth and the monotonicity test.

const double QEL_MeasureUtils::MinCurvature = 0.0001;
const double QEL_MeasureUtils::default_arc_length_tol = 0.001;
const double QEL_MeasureUtils::default_flexure_tol = 0.0017453292519943296;

namespace {

namespace m = qel_detail::measures;

// The surface parameters at the parameters of a curve on a surface; false for every other curve.
bool surfaceParametersOf(QEL_Curve3d_ptr const& curve, QEL_ListOfDouble const& params, ListOfQEL_2dPoint& uv)
{
    // The conversion leaves a null pointer when the curve is no surface curve; the test further
    // down relies on that.
    QEL_SurfaceCurve_ptr surfaceCurve(curve);
    // A surface-curve strip grows as the curve it is made of.
    const QEL_SurfaceCurveStrip_ptr strip(curve);
    if (strip.IsValid() && strip->isValid())
        surfaceCurve = strip->getSurfaceCurve();
    // Returns before uv is resized, so the caller's list is unchanged on failure.
    if (surfaceCurve.IsNull())
        return false;
    uv.resize(params.size());
    // Evaluated from below, so at a break the value belongs to the piece that ends there.
    for (size_t i = 0; i < params.size(); ++i)
        uv[i] = surfaceCurve->getSurfaceParameterAt(params[i], QEL_LIMIT_FROM_BELOW);
    return true;
}

} // namespace

template <class CurvePtr>
void QEL_MeasureUtils::evalArcLengthImpl(CurvePtr const& curve, QEL_ListOfDouble const& params, QEL_ListOfDouble& out)
{
    m::cumulate(curve, params, out, m::ArcLengthMeasure{});
}

template <class CurvePtr>
void QEL_MeasureUtils::evalFlexureImpl(CurvePtr const& curve, QEL_ListOfDouble const& params, QEL_ListOfDouble& out)
{
    m::cumulate(curve, params, out, m::FlexureMeasure{});
}

template <class CurvePtr>
void QEL_MeasureUtils::evalMixtureImpl(double weight, CurvePtr const& curve, QEL_ListOfDouble const& params,
                                       QEL_ListOfDouble& out)
{
    m::cumulate(curve, params, out, m::MixtureMeasure{weight});
}

// ParamDistance never looks at the curve, so it works without one. A quantity outside the four
// cases leaves out as it was.
template <class CurvePtr>
void QEL_MeasureUtils::evalQuantityImpl(Quantity quantity, double weight, CurvePtr const& curve,
                                        QEL_ListOfDouble const& params, QEL_ListOfDouble& out)
{
    switch (quantity) {
    case ParamDistance: evalParamDist(params, out); break;
    case ArcLength: evalArcLengthImpl(curve, params, out); break;
    case Flexure: evalFlexureImpl(curve, params, out); break;
    case Mixture: evalMixtureImpl(weight, curve, params, out); break;
    default: break;
    }
}

void QEL_MeasureUtils::evalArcLength(QEL_Curve2d_ptr const& curve, QEL_ListOfDouble const& params,
                                     QEL_ListOfDouble& out)
{
    evalArcLengthImpl(curve, params, out);
}

void QEL_MeasureUtils::evalArcLength(QEL_Curve3d_ptr const& curve, QEL_ListOfDouble const& params,
                                     QEL_ListOfDouble& out)
{
    evalArcLengthImpl(curve, params, out);
}

// The explicit conversion selects the Curve2d overload; passing the pointer unchanged would call
// this same overload again.
void QEL_MeasureUtils::evalArcLength(QEL_NurbsCurve2d_ptr const& curve, QEL_ListOfDouble const& params,
                                     QEL_ListOfDouble& out)
{
    evalArcLength(QEL_Curve2d_ptr(curve), params, out);
}

void QEL_MeasureUtils::evalArcLength(QEL_NurbsCurve3d_ptr const& curve, QEL_ListOfDouble const& params,
                                     QEL_ListOfDouble& out)
{
    evalArcLength(QEL_Curve3d_ptr(curve), params, out);
}

void QEL_MeasureUtils::evalArcLength(QEL_Strip_ptr const& curve, QEL_ListOfDouble const& params,
                                     QEL_ListOfDouble& out)
{
    evalArcLength(QEL_Curve3d_ptr(curve), params, out);
}

void QEL_MeasureUtils::evalFlexure(QEL_Curve2d_ptr const& curve, QEL_ListOfDouble const& params,
                                   QEL_ListOfDouble& out)
{
    evalFlexureImpl(curve, params, out);
}

void QEL_MeasureUtils::evalFlexure(QEL_Curve3d_ptr const& curve, QEL_ListOfDouble const& params,
                                   QEL_ListOfDouble& out)
{
    evalFlexureImpl(curve, params, out);
}

void QEL_MeasureUtils::evalFlexure(QEL_NurbsCurve3d_ptr const& curve, QEL_ListOfDouble const& params,
                                   QEL_ListOfDouble& out)
{
    evalFlexure(QEL_Curve3d_ptr(curve), params, out);
}

void QEL_MeasureUtils::evalFlexure(QEL_Strip_ptr const& curve, QEL_ListOfDouble const& params, QEL_ListOfDouble& out)
{
    evalFlexure(QEL_Curve3d_ptr(curve), params, out);
}

void QEL_MeasureUtils::evalMixture(double weight, QEL_Curve2d_ptr const& curve, QEL_ListOfDouble const& params,
                                   QEL_ListOfDouble& out)
{
    evalMixtureImpl(weight, curve, params, out);
}

void QEL_MeasureUtils::evalMixture(double weight, QEL_Curve3d_ptr const& curve, QEL_ListOfDouble const& params,
                                   QEL_ListOfDouble& out)
{
    evalMixtureImpl(weight, curve, params, out);
}

void QEL_MeasureUtils::evalQuantity(Quantity quantity, double weight, QEL_Curve2d_ptr const& curve,
                                    QEL_ListOfDouble const& params, QEL_ListOfDouble& out)
{
    evalQuantityImpl(quantity, weight, curve, params, out);
}

void QEL_MeasureUtils::evalQuantity(Quantity quantity, double weight, QEL_Curve3d_ptr const& curve,
                                    QEL_ListOfDouble const& params, QEL_ListOfDouble& out)
{
    evalQuantityImpl(quantity, weight, curve, params, out);
}

// A strip is measured as a 3d curve, so it shares the template instance of the 3d overload.
void QEL_MeasureUtils::evalQuantity(Quantity quantity, double weight, QEL_Strip_ptr const& curve,
                                    QEL_ListOfDouble const& params, QEL_ListOfDouble& out)
{
    evalQuantityImpl(quantity, weight, QEL_Curve3d_ptr(curve), params, out);
}

// Distances are signed and start at the first parameter, not at the smallest: 2, 3, 5 give 0, 1,
// 3, while 5, 3, 2 give 0, -2, -3. An empty list gives an empty list.
void QEL_MeasureUtils::evalParamDist(QEL_ListOfDouble const& params, QEL_ListOfDouble& out)
{
    const size_t n = params.size();
    // Built apart from out and swapped in at the end, so params and out may be the same list.
    std::vector<double> values(n, 0.0);
    for (size_t i = 1; i < n; ++i) {
        const double d = params[i] - params[0];
        // An unusable first parameter turns every later entry into QEL_UNSET; an unusable later
        // one spoils just its own entry. Entry 0 stays 0 in both cases.
        values[i] = m::usableValue(params[0]) && m::usableValue(params[i]) ? m::finiteOrUnset(d) : QEL_UNSET;
    }
    out.Vector().swap(values);
}

// Growth of one surface coordinate since the first parameter. A null curve leaves out unchanged; a
// curve without surface parameters, or a direction other than U or V, yields parameter distances
// instead.
void QEL_MeasureUtils::evalParGrowth(QEL_ParamDirection dir, QEL_Curve3d_ptr const& curve,
                                     QEL_ListOfDouble const& params, QEL_ListOfDouble& out)
{
    if (curve.IsNull())
        return;
    ListOfQEL_2dPoint uv;
    const size_t n = params.size();
    // The order of the tests matters: the surface is evaluated only for a valid direction, and an
    // empty list must leave here because uv[0] and uv[n - 1] are read below.
    if (n == 0 || (dir != QEL_PARAM_U && dir != QEL_PARAM_V) || !surfaceParametersOf(curve, params, uv) ||
        uv.size() != n) {
        evalParamDist(params, out);
        return;
    }
    // Signed once, so that the growth at the last parameter is not negative.
    const double start = uv[0][dir];
    // With u running 0.8, 0.5, 0.2 the sign is -1 and the growth is 0, 0.3, 0.6. Entries in
    // between can still be negative: 0.5, 0.3, 0.9 gives 0, -0.2, 0.4.
    const double sign = start > uv[n - 1][dir] ? -1.0 : 1.0;
    std::vector<double> values(n, 0.0);
    for (size_t i = 1; i < n; ++i) {
        const double g = sign * (uv[i][dir] - start);
        values[i] = m::usableValue(start) && m::usableValue(uv[i][dir]) ? m::finiteOrUnset(g) : QEL_UNSET;
    }
    out.Vector().swap(values);
}

// Largest drop between neighbours as a negative number, or 0 when the list never falls or has
// fewer than two entries. For 0, 2, 1.5, 3 the result is -0.5.
double QEL_MeasureUtils::getMinQuantityDelta(QEL_ListOfDouble const& values)
{
    double least = 0.0;
    for (size_t i = 1; i < values.size(); ++i) {
        const double d = values[i] - values[i - 1];
        if (d < least)
            least = d;
    }
    return least;
}
