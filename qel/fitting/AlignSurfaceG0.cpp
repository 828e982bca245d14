#include "qel/fitting/AlignUtils.h"

#include "qel/fitting/detail/SurfaceAlignment.h"
#include "qel/math/Plane.h"
#include "qel/surfacecurves/Strip.h"

namespace {

using Frame = qel_detail::SurfaceAlignment;

void alignToPlane(Frame& frame, int side)
{
    ListOfQEL_3dPoint& row = frame.row(0, side);
    QEL_Plane const& plane = *frame.plane(side);
    for (std::size_t j = 0; j < row.size(); ++j) {
        QEL_3dPoint q;
        if (plane.getClosestPoint(row[j], q) && qel_detail::isFinitePoint(q))
            row[j] = q;
    }
}

void alignToStrip(Frame& frame, int side)
{
    // A strip whose curve is a NURBS curve on the row's knot vector with the row's weights could
    // hand over its control points without a fit; that needs the public NURBS curve classes, so
    // for now every strip side is fitted.
    QEL_Strip const& strip = *frame.strip(side);
    QEL_ListOfDouble const& parameters = frame.stripParameters(side);
    ListOfQEL_3dPoint targets(parameters.size());
    for (std::size_t i = 0; i < parameters.size(); ++i)
        targets.Append(strip.getPointAt(parameters[i], QEL_LIMIT_FROM_BELOW));
    frame.fitRow(side, targets, 0.0);
}

} // namespace

namespace QEL_AlignUtils {

bool alignSurfaceG0(MatrixOfQEL_3dPoint& net, QEL_MatrixOfDouble const& weights,
                    QEL_KnotVector const* const knotVectors, int const* const seamContinuity,
                    QEL_Strip_ptr const* const strips, QEL_Plane const** const planes,
                    QEL_ListOfDouble const* const fitParameters, QEL_ListOfDouble const* const stripParameters,
                    double blendFactor, int const* const exactDepth)
{
    Frame::Arguments args(net, weights, knotVectors, seamContinuity, strips, planes, fitParameters, stripParameters,
                          blendFactor, exactDepth);
    Frame frame(0, args);
    return frame.run(alignToPlane, alignToStrip);
}

} // namespace QEL_AlignUtils
