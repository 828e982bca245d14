/*
 * Fits a NURBS curve to the exact offset of one NURBS piece. The generic fitter does the work and
 * sees the geometry through the measure struct, which samples the exact offset, compares a
 * candidate fit with it and gives arc lengths on the piece. approxCurve builds that struct, runs
 * the fitter and writes its outputs once a fit exists, so a failed call leaves the caller's values
 * alone.
 */
#include <cmath>

#include "qel/curves/OffsetCurve3d.h"
#include "qel/math/Unset.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/operators/OffsetCurve3dCreator.h"
#include "qel/operators/detail/KnotVectorServices.h"
#include "qel/operators/detail/OffsetFitLoop.h"
#include "qel/utils/ConstructionUtils.h"
#include "qel/utils/DistUtils.h"
#include "qel/utils/MeasureUtils.h"

namespace {

enum Code { kShortEdge = 6 };

// The exact offset of a space piece in the plane of the used normal, measured in space.
struct SpaceOffsetMeasure {
    using Piece = QEL_NurbsCurve3d;
    using Fit = QEL_NurbsCurve3d;
    using Point = QEL_3dPoint;
    using PointList = ListOfQEL_3dPoint;
    using VectorList = ListOfQEL_3dVector;
    using PairPoint = QEL_3dPoint;

    QEL_NurbsCurve3d_ptr piece;
    QEL_OffsetCurve3d_ptr offset;
    QEL_Curve3d_ptr exactCurve;

    bool pair(double t, QEL_3dPoint& base, QEL_3dPoint& off) const
    {
        return offset->evalPointPairAt(t, base, off, QEL_LIMIT_FROM_BELOW);
    }

    bool exact(QEL_ListOfDouble const& t, ListOfQEL_3dPoint& points) const
    {
        // One non-finite coordinate rejects the whole sample set, so the distances are not
        // computed from broken points.
        QEL_ConstructionUtils::evalPolygon(exactCurve, t, points);
        for (QEL_3dPoint const& p : points.Vector())
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
                return false;
        return true;
    }

    bool measure(QEL_NurbsCurve3d const& fit, QEL_ListOfDouble const& t, QEL_ListOfDouble const& fitT,
                 ListOfQEL_3dPoint const& exactPoints, QEL_3dPoint& onFit, QEL_3dPoint& onExact, double& at,
                 double& deviation) const
    {
        // The distance routine works on curve pointers, so the candidate is copied into a curve of
        // its own. The lists t and fitT hold the matching parameters on the exact offset and on
        // the fit.
        QEL_Curve3d_ptr fitCurve;
        fitCurve.Create(new QEL_NurbsCurve3d(fit));
        ListOfQEL_3dPoint fitPoints;
        QEL_ConstructionUtils::evalPolygon(fitCurve, fitT, fitPoints);
        double onFitT = QEL_UNSET;
        deviation = QEL_DistUtils::evalMaxDist(exactCurve, fitCurve, t, fitT, exactPoints, fitPoints, &onExact,
                                               &onFit, &at, &onFitT);
        return deviation != QEL_UNSET && std::isfinite(deviation) && at != QEL_UNSET && std::isfinite(at);
    }

    void arcLengths(QEL_ListOfDouble const& t, QEL_ListOfDouble& lengths) const
    {
        QEL_MeasureUtils::evalArcLength(piece, t, lengths);
    }
};

} // namespace

bool QEL_OffsetCurve3dCreator::approxCurve(QEL_NurbsCurve3d_ptr const& piece, QEL_NurbsCurve3d_ptr& result,
                                           double& deviation, QEL_3dPoint& onResult, QEL_3dPoint& onOffset)
{
    if (!piece.IsValid() || !piece->isValid())
        return false;
    SpaceOffsetMeasure measure;
    measure.piece = piece;
    measure.offset.Create(new QEL_OffsetCurve3d(QEL_Curve3d_ptr(piece), m_options.offset, m_usedNormal));
    measure.exactCurve = measure.offset;
    if (!measure.offset->isValid())
        return false;
    qel_detail::PieceFitter<SpaceOffsetMeasure> fitter(measure, m_options);
    qel_detail::PieceFit<QEL_NurbsCurve3d, QEL_3dPoint> fit = fitter.run(*piece);
    // Recorded before the test for a fit, so the code is reported even when the piece then fails.
    if (fit.code6)
        m_progress.Append(kShortEdge);
    if (!fit.made)
        return false;
    result.Create(new QEL_NurbsCurve3d(fit.curve));
    deviation = fit.deviation;
    onResult = fit.onFit;
    onOffset = fit.onExact;
    // Spans are only added here: with a fixed count of 8, a fit of 5 spans gets 3 more, while one
    // of 9 stays as it is. The deviation was taken before this step.
    const std::size_t spans = result->getKnotVector().getSpanCount();
    if (m_options.fixNSegments != 0 && spans < m_options.fixNSegments)
        qel_detail::addSegmentsTo(m_options.fixNSegments - spans, result);
    return true;
}
