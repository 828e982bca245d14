#pragma once

#include "qel/curves/CompositeCurve.h"
#include "qel/foundation/ListOfNumbers.h"
#include "qel/math/2dPoint.h"
#include "qel/math/Interval.h"
#include "qel/math/Line.h"
#include "qel/surfacecurves/SurfaceCurve.h"
#include "qel/surfacecurves/SurfaceCurveStrip.h"
#include "qel/utils/DistUtils.h"
#include "qel/utils/MeasureUtils.h"

#include <cstddef>
#include <vector>

/// What the data parameterisation asks of the curve kinds, for the 2D and 3D curve interfaces.
/// The measures are those of QEL_MeasureUtils; parameter-plane traces are those of surface curves
/// and surface-curve strips, alone or as the segments of a chain.
namespace qel_detail {
namespace fitting {

/// The surface curve of a surface curve or a surface-curve strip; empty for other curves.
///@{
inline QEL_SurfaceCurve_ptr traceCurveOf(const QEL_Curve3d_ptr& curve)
{
    const QEL_SurfaceCurve_ptr onSurface(curve);
    if (onSurface.IsValid())
        return onSurface;
    const QEL_SurfaceCurveStrip_ptr strip(curve);
    return strip.IsValid() ? strip->getSurfaceCurve() : QEL_SurfaceCurve_ptr();
}
inline QEL_SurfaceCurve_ptr traceCurveOf(const QEL_Curve2d_ptr&) { return QEL_SurfaceCurve_ptr(); }
///@}

template <class CurvePtr>
struct CurveParameterServices {
    /// A stretch of a surface curve's parameter-plane trace.
    struct Piece {
        QEL_Interval domain;
        QEL_SurfaceCurve_ptr curve;
        bool point(double t, QEL_2dPoint& p) const
        {
            return curve.IsValid() && curve->evalPointAt(t, p, QEL_LIMIT_FROM_BELOW);
        }
        bool intersect(const QEL_Line2d& line, double start, QEL_Interval& range, QEL_2dPoint& p,
                       double* parameter) const
        {
            return curve.IsValid() && QEL_DistUtils::intersectionPoint(line, curve, start, range, p, parameter);
        }
    };

    static bool isValid(const CurvePtr& curve) { return curve.IsValid(); }
    static QEL_Interval getDomain(const CurvePtr& curve) { return curve->getDomain(); }

    static void getParamsOfRelArcLength(const CurvePtr& curve, const QEL_ListOfDouble& relative,
                                        QEL_ListOfDouble& out, const QEL_Interval* range, double tol)
    {
        QEL_MeasureUtils::getParamsOfRelArcLength(curve, relative, out, range, tol);
    }
    static void getParamsOfRelFlexure(const CurvePtr& curve, const QEL_ListOfDouble& relative, QEL_ListOfDouble& out,
                                      const QEL_Interval* range, double tol)
    {
        QEL_MeasureUtils::getParamsOfRelFlexure(curve, relative, out, range, tol);
    }
    static void getParamsOfRelMixture(double weight, const CurvePtr& curve, const QEL_ListOfDouble& relative,
                                      QEL_ListOfDouble& out, const QEL_Interval* range, double arcTol, double flexTol)
    {
        QEL_MeasureUtils::getParamsOfRelMixture(weight, curve, relative, out, range, arcTol, flexTol);
    }
    static void getParamsOfChordLength(const CurvePtr& curve, const QEL_ListOfDouble& params, QEL_ListOfDouble& out)
    {
        QEL_MeasureUtils::getParamsOfChordLength(curve, params, out);
    }
    static void getParamsOfAngleChange(const CurvePtr& curve, const QEL_ListOfDouble& params, QEL_ListOfDouble& out)
    {
        QEL_MeasureUtils::getParamsOfAngleChange(curve, params, out);
    }

    /// The trace of a surface curve over the range (one piece whose domain is the range), of the
    /// surface curve of a surface-curve strip, or of every segment of a composite curve made of
    /// them (the pieces' domains are the segments' domains); false for any other curve, and for
    /// every plane curve.
    static bool getTracePieces(const CurvePtr& curve, const QEL_Interval& range, std::vector<Piece>& pieces)
    {
        pieces.clear();
        const QEL_SurfaceCurve_ptr single = traceCurveOf(curve);
        if (single.IsValid()) {
            pieces.push_back(Piece{range, single});
            return true;
        }
        const QEL_CompositeCurve3d_ptr chain(curve);
        if (chain.IsNull() || chain->getSegmentCount() == 0)
            return false;
        for (size_t s = 0; s < chain->getSegmentCount(); ++s) {
            const QEL_Curve3d_ptr segment = chain->getSegment(s);
            const QEL_SurfaceCurve_ptr trace = traceCurveOf(segment);
            if (trace.IsNull())
                return false;
            pieces.push_back(Piece{segment->getDomain(), trace});
        }
        return true;
    }
    /// The segment holding t (from below) of a composite curve, else 0.
    static size_t getPieceIndex(const CurvePtr& curve, double t)
    {
        const QEL_CompositeCurve2d_ptr planar(curve);
        if (planar.IsValid())
            return planar->getSegmentIndexForParameter(t, QEL_LIMIT_FROM_BELOW);
        const QEL_CompositeCurve3d_ptr spatial(curve);
        if (spatial.IsValid())
            return spatial->getSegmentIndexForParameter(t, QEL_LIMIT_FROM_BELOW);
        return 0;
    }
};

}  // namespace fitting
}  // namespace qel_detail
