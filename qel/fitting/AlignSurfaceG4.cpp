/*
 * Moves the fifth row of a control net so that the surface continues its strips to fourth order.
 * The work is done by the frame and by alignToStripAboveG1, the routine that orders 2 and 3 pass
 * to run as well; the order given to the frame tells them which row to move.
 */
#include "qel/fitting/AlignUtils.h"

#include "qel/fitting/detail/SurfaceAlignment.h"

namespace QEL_AlignUtils {

bool alignSurfaceG4(MatrixOfQEL_3dPoint& net, QEL_MatrixOfDouble const& weights,
                    QEL_KnotVector const* const knotVectors, int const* const seamContinuity,
                    QEL_Strip_ptr const* const strips, QEL_Plane const** const planes,
                    QEL_ListOfDouble const* const fitParameters, QEL_ListOfDouble const* const stripParameters,
                    double blendFactor, int const* const exactDepth, int const (*const endContinuity)[2],
                    int const* const formulaDepth, QEL_3dVector const& projectionDirection,
                    double const (*const scaleFactors)[2], double const* const smoothFactor)
{
    qel_detail::SurfaceAlignment::Arguments args(net, weights, knotVectors, seamContinuity, strips, planes,
                                                 fitParameters, stripParameters, blendFactor, exactDepth);
    // The settings are completed before the frame is built from args.
    args.orderSettings(endContinuity, formulaDepth, projectionDirection, scaleFactors, smoothFactor);
    qel_detail::SurfaceAlignment frame(4, args);
    // A mirrored net keeps G4 at its plane by itself, so plane sides take no row.
    return frame.run(nullptr, qel_detail::alignToStripAboveG1);
}

} // namespace QEL_AlignUtils
