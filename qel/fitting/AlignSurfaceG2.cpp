#include "qel/fitting/AlignUtils.h"

#include "qel/fitting/detail/SurfaceAlignment.h"
#include "qel/math/Plane.h"

#include <cmath>

namespace {

using Frame = qel_detail::SurfaceAlignment;

// At a mirror plane the normal components of the second and first cross derivatives get one
// ratio along the side, their mean: each row-2 point moves along the normal only. A column whose
// first derivative has no normal component has no ratio; it stays out of the mean and as it is.
void alignToPlane(Frame& frame, int side)
{
    const QEL_3dVector u = frame.plane(side)->getNormal();
    ListOfQEL_3dPoint& row2 = frame.row(2, side);
    const std::size_t n = row2.size();
    double sum = 0.0;
    std::size_t count = 0;
    for (std::size_t j = 0; j < n; ++j) {
        const Frame::Place place = frame.controlPlace(side, j);
        const QEL_3dVector D1 = place.derivative(1);
        const double ud1 = u * D1;
        if (!place.valid || !(ud1 * ud1 > Frame::eps * D1.LengthSqr()))
            continue;
        sum += (u * place.derivative(2)) / ud1;
        ++count;
    }
    if (count == 0 || !std::isfinite(sum))
        return;
    const double r = sum / static_cast<double>(count);
    for (std::size_t j = 0; j < n; ++j) {
        const Frame::Place place = frame.controlPlace(side, j);
        const QEL_3dVector D1 = place.derivative(1);
        const double ud1 = u * D1;
        if (!place.valid || !(ud1 * ud1 > Frame::eps * D1.LengthSqr()))
            continue;
        const QEL_3dVector D2 = place.derivative(2);
        const QEL_3dPoint q = place.rowPointFor(2, D2 - ((u * D2) - r * ud1) * u);
        if (qel_detail::isFinitePoint(q))
            row2[j] = q;
    }
}

} // namespace

namespace QEL_AlignUtils {

bool alignSurfaceG2(MatrixOfQEL_3dPoint& net, QEL_MatrixOfDouble const& weights,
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
    Frame frame(2, args);
    return frame.run(alignToPlane, qel_detail::alignToStripAboveG1);
}

} // namespace QEL_AlignUtils
