/*
 * Fits a NURBS curve in the parameter plane of the extra surface to the offset of one curve piece,
 * while judging the fit by its distance in space. SurfaceOffsetMeasure gives the generic piece
 * fitter its exact points, deviations and arc lengths; approxCurve builds that measure, runs the
 * fitter and turns the best fit into a result with its deviation points. The extra surface has to
 * be set beforehand, since both the exact offset and the candidate are evaluated on it.
 */
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "qel/math/BoundingBox.h"
#include "qel/math/Unset.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/operators/OffsetSurfaceCurveCreator.h"
#include "qel/operators/detail/KnotVectorServices.h"
#include "qel/operators/detail/OffsetFitLoop.h"
#include "qel/surfacecurves/CurveOnSurface3d.h"
#include "qel/surfacecurves/OffsetSurfaceCurve.h"
#include "qel/utils/ConstructionUtils.h"
#include "qel/utils/DistUtils.h"
#include "qel/utils/MeasureUtils.h"

namespace {

enum Code { kShortEdge = 5 };

bool isFinite(QEL_3dPoint const& p)
{
    // The unset marker is compared separately, so that a point carrying it is refused even if the
    // marker is itself a finite number.
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z) && p.x != QEL_UNSET;
}

// How far outside an interval a value lies (0 inside).
double outside(QEL_Interval const& range, double x)
{
    // For the range 0 to 1, x = 1.25 gives 0.25 and x = -0.5 gives 0.5; the result is never
    // negative.
    return x < range.getMin() ? range.getMin() - x : x > range.getMax() ? x - range.getMax() : 0.0;
}

// The exact offset of a piece on the extra surface: fitted in its parameter plane, measured in
// space on the surface.
struct SurfaceOffsetMeasure {
    using Piece = QEL_NurbsCurve2d;
    using Fit = QEL_NurbsCurve2d;
    using Point = QEL_2dPoint;
    using PointList = ListOfQEL_2dPoint;
    using VectorList = ListOfQEL_2dVector;
    using PairPoint = QEL_2dPoint;

    QEL_NurbsCurve2d_ptr piece;
    QEL_OffsetSurfaceCurve_ptr offset;
    QEL_SurfaceCurve_ptr exactCurve;
    QEL_Surface3d_ptr surface;
    // The points of the last measured deviation in space, which the 2D fit cannot carry.
    mutable QEL_3dPoint onFit3d;
    mutable QEL_3dPoint onExact3d;

    bool pair(double t, QEL_2dPoint& base, QEL_2dPoint& off) const
    {
        return offset->evalPointPairAt(t, base, off, QEL_LIMIT_FROM_BELOW) && std::isfinite(off.x) &&
               std::isfinite(off.y) && std::isfinite(base.x) && std::isfinite(base.y);
    }

    bool exact(QEL_ListOfDouble const& t, ListOfQEL_2dPoint& points) const
    {
        // The points are parameter pairs on the surface, not space points; a single unusable one
        // refuses the whole list.
        QEL_ConstructionUtils::evalPolygon(exactCurve, t, points);
        for (QEL_2dPoint const& p : points.Vector())
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || p.x == QEL_UNSET)
                return false;
        return true;
    }

    bool measure(QEL_NurbsCurve2d const& fit, QEL_KnotVector const& working, QEL_ListOfDouble const& t,
                 QEL_ListOfDouble const& fitT, ListOfQEL_2dPoint const& exactPoints, QEL_2dPoint& onFit,
                 QEL_2dPoint& onExact, double& at, double& deviation) const
    {
        QEL_Curve2d_ptr fitCurve;
        fitCurve.Create(new QEL_NurbsCurve2d(fit));
        QEL_Curve3d_ptr candidate;
        candidate.Create(new QEL_CurveOnSurface3d(fitCurve, surface, false, false));
        if (!candidate->isValid()) {
            // The next knot goes under the control point farthest outside the surface's domain.
            deviation = DBL_MAX;
            // The domain start is the fallback position, kept when no control point is found
            // outside the surface's domain.
            at = working.getDomain().getMin();
            const QEL_Interval u = surface->getDomain(QEL_PARAM_U), v = surface->getDomain(QEL_PARAM_V);
            ListOfQEL_2dPoint control;
            fit.getControlPoints(control);
            double farthest = 0;
            for (std::size_t i = 0; i < control.size() && i < working.getControlPointCount(); ++i) {
                const double du = outside(u, control[i].x), dv = outside(v, control[i].y);
                // Squared distances suffice for the comparison. In a unit domain, control points
                // (1.1, 0.5) and (1.3, -0.4) give 0.01 and 0.25, so the second one sets the
                // position; on a tie the earlier one stays.
                if (du * du + dv * dv > farthest) {
                    farthest = du * du + dv * dv;
                    at = working.getGrevilleAbscissa(i);
                }
            }
            // An invalid candidate still counts as measured: the fitter receives the largest
            // possible deviation and a place to refine, while onFit and onExact stay as they were.
            return std::isfinite(at) && at != QEL_UNSET;
        }
        ListOfQEL_3dPoint exact3d, fit3d;
        QEL_ConstructionUtils::evalPolygon(surface, exactPoints, exact3d);
        QEL_ConstructionUtils::evalPolygon(candidate, fitT, fit3d);
        const QEL_Curve3d_ptr exactSpace(exactCurve);
        double onFitT = QEL_UNSET;
        deviation = QEL_DistUtils::evalMaxDist(exactSpace, candidate, t, fitT, exact3d, fit3d, &onExact3d, &onFit3d,
                                               &at, &onFitT);
        if (!(deviation != QEL_UNSET && std::isfinite(deviation) && at != QEL_UNSET && std::isfinite(at)))
            return false;
        // The fitter keeps 2D points; the space points ride along in the measure.
        onFit = QEL_2dPoint(onFitT, 0);
        // Only x carries information here: the curve parameter of the largest deviation, on the
        // fit and on the exact offset respectively. approxCurve reads them back from x.
        onExact = QEL_2dPoint(at, 0);
        return true;
    }

    void arcLengths(QEL_ListOfDouble const& t, QEL_ListOfDouble& lengths) const
    {
        // The lengths belong to the 2D base piece, so they are in parameter units and not lengths
        // in space.
        QEL_MeasureUtils::evalArcLength(piece, t, lengths);
    }
};

} // namespace

// The output arguments are written only after the last check has passed, so a false return leaves
// them untouched.
bool QEL_OffsetSurfaceCurveCreator::approxCurve(QEL_CurveOnSurface3d_ptr const& piece, QEL_NurbsCurve2d_ptr& result,
                                                double& deviation, QEL_3dPoint& onResult, QEL_3dPoint& onOffset)
{
    if (!piece.IsValid() || !piece->isValid() || !m_extraSurface.IsValid())
        return false;
    SurfaceOffsetMeasure measure;
    measure.piece = QEL_NurbsCurve2d_ptr(piece->getParameterCurve());
    if (!measure.piece.IsValid() || !measure.piece->isValid())
        return false;
    measure.surface = m_extraSurface;
    measure.offset.Create(
        new QEL_OffsetSurfaceCurve(QEL_SurfaceCurve_ptr(piece), m_extraSurface, m_options.offset, m_chordalMeasuring));
    measure.exactCurve = measure.offset;
    if (!measure.offset->isValid())
        return false;
    qel_detail::PieceFitter<SurfaceOffsetMeasure> fitter(measure, m_options);
    const qel_detail::PieceFit<QEL_NurbsCurve2d, QEL_2dPoint> fit = fitter.run(*measure.piece);
    // Reported before the check for a made fit, so the code reaches the progress list even when
    // the piece fails.
    if (fit.code6)
        m_progress.Append(kShortEdge);
    if (!fit.made)
        return false;
    // The space points of the best fit, evaluated again at its parameters on both curves.
    QEL_NurbsCurve2d_ptr best;
    best.Create(new QEL_NurbsCurve2d(fit.curve));
    const QEL_Curve3d_ptr bestOnSurface(onSurface(QEL_Curve2d_ptr(best), m_extraSurface));
    const QEL_3dPoint r = bestOnSurface->getPointAt(fit.onFit.x), o = measure.offset->getPointAt(fit.onExact.x);
    if (!isFinite(r) || !isFinite(o))
        return false;
    result = best;
    deviation = fit.deviation;
    onResult = r;
    onOffset = o;
    // Spans are added after the deviation was taken. With 8 fixed spans and a fit of 5, 3 more are
    // requested; a fit that already has 8 or more is left alone, and 0 means no fixed number.
    const std::size_t spans = result->getKnotVector().getSpanCount();
    if (m_options.fixNSegments != 0 && spans < m_options.fixNSegments)
        qel_detail::addSegmentsTo(m_options.fixNSegments - spans, result);
    return true;
}
