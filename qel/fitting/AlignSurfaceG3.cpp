/*
 * Moves the fourth row of a control net for third-order continuity at planes and strips. A plane
 * side is treated column by column: the cross derivatives at the boundary are gathered into a
 * curve point, the third one is corrected and then turned back into a row-3 point. Strip sides go
 * to the shared routine alignToStripAboveG1.
 */
#include "qel/fitting/AlignUtils.h"

#include "qel/fitting/detail/SurfaceAlignment.h"
#include "qel/geometry/Curve3dPoint.h"
#include "qel/math/Plane.h"

namespace {

using Frame = qel_detail::SurfaceAlignment;

// At a mirror plane the curvature of every cross curve is made stationary at the boundary: the
// part of the third derivative along the curvature vector that changes the curvature goes, its
// tangential and binormal parts stay.
void alignToPlane(Frame& frame, int side)
{
    ListOfQEL_3dPoint& row3 = frame.row(3, side);
    for (std::size_t j = 0; j < row3.size(); ++j) {
        const Frame::Place place = frame.controlPlace(side, j);
        if (!place.valid)
            continue;
        QEL_Curve3dPoint C(3);
        C.Position() = place.P[0];
        for (std::size_t k = 1; k <= 3; ++k)
            C.Derivative(k) = place.derivative(k);
        const QEL_3dVector kappa = C.getCurvatureVector();
        if (!qel_detail::isFiniteVector(kappa))
            continue;
        const double kk = kappa.LengthSqr();
        // A column without curvature has no direction to correct along and would divide by zero,
        // so it keeps its point.
        if (!(kk > Frame::eps))
            continue;
        const QEL_3dVector C3 = C.Derivative(3);
        // The curvature is stationary when kappa * C3 equals 3 (C1 * C2) kk. With C1 = (1, 0), C2
        // = kappa = (0, 2) and C3 = (5, 3), kk is 4 and kappa * C3 is 6, so 1.5 kappa is taken off
        // and C3 becomes (5, 0).
        const QEL_3dPoint q =
            place.rowPointFor(3, C3 - ((kappa * C3) / kk - 3.0 * (C.Derivative(1) * C.Derivative(2))) * kappa);
        if (qel_detail::isFinitePoint(q))
            row3[j] = q;
    }
}

} // namespace

namespace QEL_AlignUtils {

bool alignSurfaceG3(MatrixOfQEL_3dPoint& net, QEL_MatrixOfDouble const& weights,
                    QEL_KnotVector const* const knotVectors, int const* const seamContinuity,
                    QEL_Strip_ptr const* const strips, QEL_Plane const** const planes,
                    QEL_ListOfDouble const* const fitParameters, QEL_ListOfDouble const* const stripParameters,
                    double blendFactor, int const* const exactDepth, int const (*const endContinuity)[2],
                    int const* const formulaDepth, QEL_3dVector const& projectionDirection,
                    double const (*const scaleFactors)[2], double const* const smoothFactor)
{
    Frame::Arguments args(net, weights, knotVectors, seamContinuity, strips, planes, fitParameters, stripParameters,
                          blendFactor, exactDepth);
    args.orderSettings(endContinuity, formulaDepth, projectionDirection, scaleFactors, smoothFactor);
    Frame frame(3, args);
    return frame.run(alignToPlane, qel_detail::alignToStripAboveG1);
}

} // namespace QEL_AlignUtils
