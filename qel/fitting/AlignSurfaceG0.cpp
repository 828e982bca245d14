/*
 * Moves the boundary row of a control net onto the plane or strip given for a side. alignSurfaceG0
 * packs its arguments into a frame of order 0 and hands run one routine for planes and one for
 * strips. A strip side first tries to take over the control points of the strip's own curve and
 * otherwise samples the strip and fits the row to the samples.
 */
#include "qel/fitting/AlignUtils.h"

#include "qel/fitting/detail/SurfaceAlignment.h"
#include "qel/math/Interval.h"
#include "qel/math/Plane.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/surfacecurves/Strip.h"

namespace {

using Frame = qel_detail::SurfaceAlignment;

void alignToPlane(Frame& frame, int side)
{
    ListOfQEL_3dPoint& row = frame.row(0, side);
    QEL_Plane const& plane = *frame.plane(side);
    for (std::size_t j = 0; j < row.size(); ++j) {
        QEL_3dPoint q;
        // A failed or non-finite projection leaves this point where it was, while the rest of the
        // row still moves.
        if (plane.getClosestPoint(row[j], q) && qel_detail::isFinitePoint(q))
            row[j] = q;
    }
}

// The strip's own NURBS curve as the row, when it lies on the row's knot vector (up to the
// domain) with the row's weights; false, the row untouched, otherwise.
bool transferExactly(Frame& frame, int side, QEL_Strip const& strip)
{
    QEL_NurbsCurve3d_ptr c = strip.getNurbsCurve(true);
    if (c.IsNull() || !c->isValid())
        return false;
    QEL_ListOfDouble const& u = frame.stripParameters(side);
    QEL_Interval range(u.Start(), u.End());
    if (range.isDecreasing()) {
        // The side may run against the strip. Reversing negates the curve's parameters, so a range
        // from 5 to 2 becomes one from -5 to -2, which increases and can be trimmed.
        if (!c->revert())
            return false;
        range = QEL_Interval(-range[0], -range[1]);
    }
    if (c->getDomain() != range && !c->trim(range))
        return false;
    QEL_KnotVector knots(c->getKnotVector());
    QEL_KnotVector const& row = frame.alongKnots(side);
    // Only this copy of the knots is rescaled; control points do not depend on a linear change of
    // the domain.
    if (knots.getDomain() != row.getDomain() && !knots.setDomain(row.getDomain()))
        return false;
    if (!knots.isEqual(row, c->getParameterSnapTolerance()))
        return false;
    if (!c->isRational() && !c->setRational(true))
        return false;
    QEL_ListOfDouble const& w = frame.weightRow(0, side);
    // Matching the end weights first takes out the freedom a rational curve has in its weights, so
    // the exact comparison below rejects only what still differs.
    c->setLimitWeights(w.Start(), w.End(), nullptr);
    QEL_ListOfDouble weights;
    c->getControlWeights(weights);
    ListOfQEL_3dPoint points;
    if (!(weights == w) || !c->getControlPoints(points) || points.size() != frame.rowLength(side))
        return false;
    // One bad point rejects the whole curve before the row is written.
    for (std::size_t j = 0; j < points.size(); ++j)
        if (!qel_detail::isFinitePoint(points[j]))
            return false;
    frame.row(0, side) = points;
    return true;
}

void alignToStrip(Frame& frame, int side)
{
    QEL_Strip const& strip = *frame.strip(side);
    if (frame.exactDepth(side) >= 0 && strip.isNurbsLike() && transferExactly(frame, side, strip))
        return;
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
