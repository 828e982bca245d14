/*
 * Gives the total arc length, flexure or mixture of a curve over a range as a single number. The
 * overloads reduce their curve to a 2d or 3d pointer, and the templates differ only in the measure
 * they pass to total, which does the summing and receives the range pointer unchanged.
 */
#include "qel/utils/MeasureUtils.h"

#include "qel/utils/detail/Measures.h"

// Arc length, flexure and mixture totals over a parameter range.

namespace {
namespace m = qel_detail::measures;
} // namespace

template <class CurvePtr>
double QEL_MeasureUtils::getArcLengthImpl(CurvePtr const& curve, QEL_Interval const* range)
{
    return m::total(curve, range, m::ArcLengthMeasure{});
}

template <class CurvePtr>
double QEL_MeasureUtils::getFlexureImpl(CurvePtr const& curve, QEL_Interval const* range)
{
    return m::total(curve, range, m::FlexureMeasure{});
}

// The weight travels inside the measure, so total needs no extra argument for it and is called
// just as for the other two quantities.
template <class CurvePtr>
double QEL_MeasureUtils::getMixtureImpl(double weight, CurvePtr const& curve, QEL_Interval const* range)
{
    return m::total(curve, range, m::MixtureMeasure{weight});
}

double QEL_MeasureUtils::getArcLength(QEL_Curve2d_ptr const& curve, QEL_Interval const* range)
{
    return getArcLengthImpl(curve, range);
}

double QEL_MeasureUtils::getArcLength(QEL_Curve3d_ptr const& curve, QEL_Interval const* range)
{
    return getArcLengthImpl(curve, range);
}

// Converted explicitly to reach the Curve2d overload; without the conversion the call would come
// back to this one.
double QEL_MeasureUtils::getArcLength(QEL_NurbsCurve2d_ptr const& curve, QEL_Interval const* range)
{
    return getArcLength(QEL_Curve2d_ptr(curve), range);
}

double QEL_MeasureUtils::getArcLength(QEL_NurbsCurve3d_ptr const& curve, QEL_Interval const* range)
{
    return getArcLength(QEL_Curve3d_ptr(curve), range);
}

double QEL_MeasureUtils::getArcLength(QEL_SurfaceCurve_ptr const& curve, QEL_Interval const* range)
{
    // Measured as its space curve.
    return getArcLength(QEL_Curve3d_ptr(curve), range);
}

double QEL_MeasureUtils::getFlexure(QEL_Curve2d_ptr const& curve, QEL_Interval const* range)
{
    return getFlexureImpl(curve, range);
}

double QEL_MeasureUtils::getFlexure(QEL_Curve3d_ptr const& curve, QEL_Interval const* range)
{
    return getFlexureImpl(curve, range);
}

double QEL_MeasureUtils::getMixture(double weight, QEL_Curve2d_ptr const& curve, QEL_Interval const* range)
{
    return getMixtureImpl(weight, curve, range);
}

// Neither the weight nor the curve is checked here; both go on as given.
double QEL_MeasureUtils::getMixture(double weight, QEL_Curve3d_ptr const& curve, QEL_Interval const* range)
{
    return getMixtureImpl(weight, curve, range);
}
