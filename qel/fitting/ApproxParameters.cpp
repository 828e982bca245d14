/*
 * Expresses a parameter list relative to its own span, and picks curve parameters for a fit from a
 * given discretisation method. The two curve overloads hold no logic of their own: each binds the
 * shared template to the services for its curve type and forwards its arguments unchanged.
 */
#include "qel/fitting/ApproxUtils.h"
#include "qel/fitting/detail/CurveParameterServices.h"
#include "qel/fitting/detail/FittingParameters.h"
#include "qel/geometry/Curve2d.h"
#include "qel/geometry/Curve3d.h"

namespace QEL_ApproxUtils {

void getRelativePar(const QEL_ListOfDouble& values, QEL_ListOfDouble& relative)
{
    const size_t n = values.size();
    if (n == 0) {
        relative.resize(0);
        return;
    }
    // The span comes from the first and last entries, not from a search for the smallest and
    // largest, so an unsorted list is measured against its end entries.
    const QEL_Interval span(values.Start(), values.End());
    QEL_ListOfDouble result(n);
    result.resize(n);
    for (size_t i = 0; i < n; ++i)
        result[i] = qel_detail::fitting::relativePosition(span, values[i]);
    // Assigned only after the loop has read all values, so a caller may pass the same list as
    // input and output.
    relative = result;
}

void getFittingPar(DiscretisationMethod method, double methodParameter, const QEL_Curve2d_ptr& curve,
                   const QEL_Interval& range, const QEL_ListOfDouble& targetParams, const QEL_Interval& targetDomain,
                   QEL_ListOfDouble& curveParams)
{
    using Services = qel_detail::fitting::CurveParameterServices<QEL_Curve2d_ptr>;
    qel_detail::fitting::getFittingParameters<QEL_Curve2d_ptr, Services>(method, methodParameter, curve, range,
                                                                         targetParams, targetDomain, curveParams);
}

void getFittingPar(DiscretisationMethod method, double methodParameter, const QEL_Curve3d_ptr& curve,
                   const QEL_Interval& range, const QEL_ListOfDouble& targetParams, const QEL_Interval& targetDomain,
                   QEL_ListOfDouble& curveParams)
{
    using Services = qel_detail::fitting::CurveParameterServices<QEL_Curve3d_ptr>;
    qel_detail::fitting::getFittingParameters<QEL_Curve3d_ptr, Services>(method, methodParameter, curve, range,
                                                                         targetParams, targetDomain, curveParams);
}

}  // namespace QEL_ApproxUtils
