// The knot-vector search of the surface-curve approximation.

#include "qel/operators/SurfaceCurveApproxOperator.h"
#include "qel/operators/detail/AdaptiveKnotSearch.h"

// Runs no pass of its own: the shared search template is instantiated with this operator and does
// the work, so a change to the search strategy belongs there. The unnamed double before the shift
// factor is accepted and ignored.
void QEL_SurfaceCurveApproxOperator::adaptKnotVector(
    QEL_SurfaceCurve_ptr const& curve, QEL_KnotVector& knotVector, QEL_CurveOnSurface3d_ptr& result,
    double& deviation, QEL_3dPoint& pointOnInput, QEL_3dPoint& pointOnResult, double& parameterOnInput,
    double& parameterOnResult, size_t maxDegree, size_t maxSpanCount, int historyLength, bool spanWise, bool cyclic,
    bool preserveTangentContinuity, QEL_ApproxUtils::DiscretisationMethod method, double methodParameter,
    size_t divisions, size_t iterations, bool compensation, double tolerance, double /*unused*/,
    double& shiftFactor, QEL_ApproxUtils::Weight& weights)
{
    // Both bundles are filled by position. Neighbours of one type, such as maxDegree and
    // maxSpanCount or the two points, would still compile if swapped, so their order must follow
    // the struct's members.
    qel_detail::adaptiveKnotSearch<QEL_SurfaceCurveApproxOperator>(
        curve,
        qel_detail::SearchRecord<QEL_CurveOnSurface3d_ptr>{knotVector, result, deviation, pointOnInput, pointOnResult,
                                                           parameterOnInput, parameterOnResult},
        qel_detail::SearchSettings{maxDegree, maxSpanCount, historyLength, spanWise, cyclic, preserveTangentContinuity,
                                   method, methodParameter, divisions, iterations, compensation, tolerance,
                                   shiftFactor},
        weights);
}
