/*
 * Works on copies of the strip's NURBS curves and moves their control points until both ends meet
 * the wanted points and derivatives. Row 0 takes its targets from the surface point records; while
 * a record has orders left, a later row's targets are the previous row's plus an increment of
 * cross derivatives, so rows must be handled in ascending order. The copies replace the caller's
 * curves only at the very end.
 */
#include "qel/surfacecurves/detail/StripRowAlignment.h"

#include <algorithm>

#include "qel/fitting/AlignUtils.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/surfacecurves/detail/StripRows.h"

namespace qel_detail {

namespace {

using AlignFunction = bool (*)(ListOfQEL_3dPoint&, QEL_ListOfDouble const&, QEL_KnotVector const&,
                               QEL_Curve3dPoint const* const, QEL_Plane const** const, double, double const* const);

// Drops the scale array, which alignCurveG0 does not take, so that order 0 fits the same table as
// orders 1 to 4.
bool alignG0(ListOfQEL_3dPoint& points, QEL_ListOfDouble const& weights, QEL_KnotVector const& knots,
             QEL_Curve3dPoint const* const targets, QEL_Plane const** const planes, double blend, double const* const)
{
    return QEL_AlignUtils::alignCurveG0(points, weights, knots, targets, planes, blend);
}

const AlignFunction ORDERS[5] = {alignG0, QEL_AlignUtils::alignCurveG1, QEL_AlignUtils::alignCurveG2,
                                 QEL_AlignUtils::alignCurveG3, QEL_AlignUtils::alignCurveG4};

// Orders 0 .. order on the curve's polygon, written back only when every one succeeded.
bool alignCurve(QEL_NurbsCurve3d& curve, QEL_Curve3dPoint const* targets, int order)
{
    if (order < 0)
        return true;
    ListOfQEL_3dPoint points;
    QEL_ListOfDouble weights;
    if (!curve.getControlPoints(points))
        return false;
    curve.getControlWeights(weights);
    if (weights.size() != points.size())
        weights = QEL_ListOfDouble(points.size(), 1.0);
    const double scales[2] = {0.0, 0.0};
    // Orders run upwards on one local point list, so each aligner starts from what the lower ones
    // left.
    for (int k = 0; k <= order && k <= 4; ++k)
        if (!ORDERS[k](points, weights, curve.getKnotVector(), targets, nullptr, 1.0, scales))
            return false;
    return curve.setControlPoints(points);
}

QEL_Curve3dPoint pinned(QEL_NurbsCurve3d const& curve, bool atEnd)
{
    QEL_3dPoint p;
    const std::size_t n = curve.getControlPointCount();
    if (n == 0 || !curve.getControlPoint(atEnd ? n - 1 : 0, p))
        return QEL_Curve3dPoint();
    return QEL_Curve3dPoint(p);
}

} // namespace

bool alignStripRows(QEL_Curve3d_ptr* curves, std::size_t maxDepth, QEL_Surface3dPoint const* ends, bool pin)
{
    using strip_rows::rowIncrement;
    if (!curves || !ends || maxDepth > 4)
        return false;
    QEL_NurbsCurve3d_ptr trial[strip_rows::ROW_COUNT];
    for (std::size_t k = 0; k <= maxDepth; ++k) {
        QEL_NurbsCurve3d_ptr nurbs(curves[k]);
        if (nurbs.IsNull())
            return false;
        trial[k].Create(new QEL_NurbsCurve3d(*nurbs));
    }
    int depth[2] = {std::min(ends[0].getDerivativeDepth(), 4), std::min(ends[1].getDerivativeDepth(), 4)};
    // With both depths negative there is nothing to meet, and the curves stay as they are even
    // when pin is set.
    const int dmax = std::max(depth[0], depth[1]);
    if (dmax < 0)
        return true;
    QEL_Curve3dPoint targets[2];
    for (int e = 0; e < 2; ++e) {
        if (depth[e] >= 0)
            targets[e] = ends[e].getCurvePoint(QEL_PARAM_V);
        else if (pin) {
            targets[e] = pinned(*trial[0], e == 1);
            depth[e] = 0;
        }
    }
    if (!alignCurve(*trial[0], targets, dmax))
        return false;
    // With dmax 2, row 1 is aligned up to order 1 and row 2 to order 0, while rows 3 and 4 pass
    // through as plain copies.
    for (std::size_t k = 1; k <= maxDepth && static_cast<int>(k) <= dmax; ++k) {
        for (int e = 0; e < 2; ++e) {
            if (depth[e] >= 1) {
                // The record's cross derivatives D(i, j), i = 1 .. k, move the along germ on.
                QEL_3dVector D[strip_rows::ROW_COUNT];
                // depth[e] still belongs to the previous row, which keeps i + j within the record:
                // from depth 4, row 2 finds 3 here and reads i and j up to 2, total order 4.
                for (int j = 0; j < depth[e]; ++j) {
                    for (std::size_t i = 1; i <= k; ++i)
                        D[i] = ends[e].Derivative(i, static_cast<std::size_t>(j));
                    // For k = 2 this is D[1] / 4 + D[2] / 12, the step from row 1 to row 2,
                    // differentiated j times along the strip.
                    const QEL_3dVector step = rowIncrement(k, D);
                    if (j == 0)
                        targets[e].Position() = targets[e].Position() + step;
                    else
                        targets[e].Derivative(static_cast<std::size_t>(j)) += step;
                }
                targets[e].setDerivativeDepth(static_cast<std::size_t>(depth[e] - 1));
                --depth[e];
            } else if (pin) {
                // Each row has its own end point, so the pin is read from this row's copy and not
                // from row 0.
                targets[e] = pinned(*trial[k], e == 1);
                depth[e] = 0;
            } else {
                targets[e] = QEL_Curve3dPoint();
                depth[e] = -1;
            }
        }
        if (!alignCurve(*trial[k], targets, dmax - static_cast<int>(k)))
            return false;
    }
    for (std::size_t k = 0; k <= maxDepth; ++k)
        curves[k] = QEL_Curve3d_ptr(trial[k]);
    return true;
}

} // namespace qel_detail
