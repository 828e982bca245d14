// The knot-vector search of the space-curve approximation.

#include "qel/operators/Curve3dApproxOperator.h"
#include "qel/operators/detail/AdaptiveKnotSearch.h"

// Forwards to the shared adaptive search, grouping the arguments into a record of the current fit
// (knot vector, result, deviation and where it occurs) and a set of limits and method settings.
// Both groups are filled by position, so their order here has to follow the members of the two
// structs. The unnamed double after maxDeviation has no influence on the search.
void QEL_Curve3dApproxOperator::adaptKnotVector(
    QEL_Curve3d_ptr const& curve, QEL_KnotVector& knotVector, QEL_Curve3d_ptr& result, double& deviation,
    QEL_3dPoint& pointOnCurve, QEL_3dPoint& pointOnResult, double& parOnCurve, double& parOnResult, size_t maxDegree,
    size_t maxSpanCount, int historyLength, bool refineByDensity, bool cyclic, bool tangentContinuous,
    QEL_ApproxUtils::DiscretisationMethod method, double methodParameter, size_t divisions, size_t iterations,
    bool compensation, double maxDeviation, double /*ignoredValue*/, double& knotShift,
    QEL_ApproxUtils::Weight& weights)
{
    qel_detail::adaptiveKnotSearch<QEL_Curve3dApproxOperator>(
        curve,
        qel_detail::SearchRecord<QEL_Curve3d_ptr>{knotVector, result, deviation, pointOnCurve, pointOnResult,
                                                  parOnCurve, parOnResult},
        qel_detail::SearchSettings{maxDegree, maxSpanCount, historyLength, refineByDensity, cyclic, tangentContinuous,
                                   method, methodParameter, divisions, iterations, compensation, maxDeviation,
                                   knotShift},
        weights);
}
