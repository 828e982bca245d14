#pragma once

#include "qel/curves/CompositeCurve.h"
#include "qel/foundation/ListOfNumbers.h"
#include "qel/math/2dPoint.h"
#include "qel/math/Interval.h"
#include "qel/math/Line.h"
#include "qel/utils/MeasureUtils.h"

#include <cstddef>
#include <vector>

// What the data parameterisation asks of the curve kinds, for the 2D and 3D curve interfaces.
//
// The measures are those of QEL_MeasureUtils. Unfinished: the surface curves and surface-curve
// strips (QEL_SurfaceCurve, QEL_SurfaceCurveStrip) and the line intersections
// (QEL_DistUtils::intersectionPoint) are not part of the library yet. Until they are, no curve has
// a parameter-plane trace, and the callers keep the target parameters there.
namespace qel_detail {
namespace fitting {

template <class CurvePtr>
struct CurveParameterServices {
    // A stretch of a surface curve's parameter-plane trace.
    struct Piece {
        QEL_Interval domain;
        // QEL_SurfaceCurve::evalPointAt(t, point, 0) once surface curves exist.
        bool point(double, QEL_2dPoint&) const { return false; }
        // QEL_DistUtils::intersectionPoint(line, surfaceCurve, start, range, point, parameter).
        bool intersect(const QEL_Line2d&, double, QEL_Interval&, QEL_2dPoint&, double*) const { return false; }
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

    // The trace of a surface curve over the range (one piece whose domain is the range), of the
    // surface curve of a surface-curve strip, or of every segment of a composite curve made of
    // them (the pieces' domains are the segments' domains); false for any other curve, and for
    // every plane curve.
    static bool getTracePieces(const CurvePtr&, const QEL_Interval&, std::vector<Piece>&) { return false; }
    // The segment holding t (from below) of a composite curve, else 0.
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
