/*
 * Drags one point or row of a curve, polyline or surface to a target and lets the others follow.
 * The functions share one scheme: test the input, take closedness and displacement from the
 * unmoved geometry, then add to each point its displacement times the law's factor. Curves are
 * written back in one call, polylines and surfaces piece by piece.
 */
#include "qel/utils/CVModellingUtils.h"

#include "qel/curves/Polyline3d.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/utils/CVBlendLaw.h"

namespace {

const double CURVE_CLOSED_TOLERANCE = 1.490116119385e-8;
const double POLYLINE_CLOSED_TOLERANCE = 1.1920928955078125e-7;

} // namespace

namespace QEL_CVModellingUtils {

void blendCrvCtrlpts(QEL_NurbsCurve3d_ptr& curve, std::size_t moved, QEL_3dPoint const& target,
                     QEL_CVBlendLaw const& law)
{
    ListOfQEL_3dPoint points;
    if (curve.IsNull() || moved >= curve->getControlPointCount() || !curve->getControlPoints(points) ||
        moved >= points.size())
        return;
    const bool closed = curve->isClosed(CURVE_CLOSED_TOLERANCE);
    const int seam = curve->getSeamContinuity(CURVE_CLOSED_TOLERANCE) + 1;
    const std::size_t s = seam > 0 ? static_cast<std::size_t>(seam) : 0;
    // Taken before the loop, which overwrites points[moved]; with a factor of 1 that point lands
    // on the target.
    const QEL_3dVector d = target - points[moved];
    const std::size_t n = points.size();
    for (std::size_t j = 0; j < n; ++j)
        points[j] += law.getBlendfactor(closed, s, moved, j, n) * d;
    curve->setControlPoints(points);
}

void blendPolyCtrlpts(QEL_Polyline3d_ptr& polyline, std::size_t moved, QEL_3dPoint const& target,
                      QEL_CVBlendLaw const& law)
{
    if (polyline.IsNull() || moved >= polyline->getVertexCount())
        return;
    // Measured once up front, since moving the end vertices one at a time can open the polyline
    // for a while.
    const bool closed = polyline->isClosed(POLYLINE_CLOSED_TOLERANCE);
    const QEL_3dVector d = target - polyline->getVertex(moved);
    const std::size_t n = polyline->getVertexCount();
    for (std::size_t j = 0; j < n; ++j)
        polyline->setVertex(j, polyline->getVertex(j) + law.getBlendfactor(closed, closed ? 1 : 0, moved, j, n) * d);
}

void blendSrfCtrlptRow(QEL_NurbsSurface3d_ptr& surface, ListOfQEL_3dPoint const& targetRow, QEL_ParamDirection dir,
                       std::size_t moved, QEL_CVBlendLaw const& law)
{
    if (surface.IsNull() || targetRow.size() < 2 || (dir != QEL_PARAM_U && dir != QEL_PARAM_V))
        return;
    const std::size_t N = surface->getControlPointCount(dir);
    if (moved >= N)
        return;
    // A surface closed in both directions counts as closed in u only.
    const int seamU = surface->getSeamContinuity(QEL_PARAM_U, CURVE_CLOSED_TOLERANCE);
    const int seamV = surface->getSeamContinuity(QEL_PARAM_V, CURVE_CLOSED_TOLERANCE);
    // A negative seam continuity counts as open. Continuity 2 in u gives seam 3, used only when
    // dir is u; rows across v then blend as on an open polygon.
    const QEL_ParamDirection closedDir = seamU >= 0 ? QEL_PARAM_U : seamV >= 0 ? QEL_PARAM_V : QEL_PARAM_BOTH;
    const int seam = seamU >= 0 ? seamU + 1 : seamV >= 0 ? seamV + 1 : 0;
    ListOfQEL_3dPoint row;
    if (!surface->getControlPointRow(dir, moved, row) || row.size() != targetRow.size())
        return;
    // Kept apart from row, which the loop below reuses as its buffer.
    ListOfQEL_3dVector D(row.size());
    for (std::size_t j = 0; j < row.size(); ++j)
        D.Append(targetRow[j] - row[j]);
    for (std::size_t r = 0; r < N; ++r) {
        // A row that cannot be read or differs in length stays put while the others still move.
        if (!surface->getControlPointRow(dir, r, row) || row.size() < 2 || row.size() != D.size())
            continue;
        const double f = law.getBlendfactor(closedDir == dir, static_cast<std::size_t>(seam), moved, r, N);
        for (std::size_t j = 0; j < row.size(); ++j)
            row[j] += f * D[j];
        surface->setControlPointRow(dir, r, row);
    }
}

} // namespace QEL_CVModellingUtils
