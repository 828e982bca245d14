#pragma once

#include "qel/curves/CompositeCurve.h"
#include "qel/foundation/ListOfNumbers.h"
#include "qel/math/2dPoint.h"
#include "qel/math/Interval.h"
#include "qel/math/Line.h"

#include <cstddef>
#include <vector>

// What the data parameterisation asks of the curve kinds, for the 2D and 3D curve interfaces.
//
// Unfinished: the measure utilities (QEL_MeasureUtils), the surface curves and surface-curve
// strips (QEL_SurfaceCurve, QEL_SurfaceCurveStrip) and the line intersections (QEL_DistUtils::intersectionPoint) are not
// part of the library yet. Until they are, each service below answers as its owner answers for a
// curve it cannot handle: the relative measures leave their output untouched, chord length and
// angle change keep the parameters, and no curve has a parameter-plane trace. The callers then
// keep the target parameters.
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

    // QEL_MeasureUtils::getParamsOfRelArcLength, getParamsOfRelFlexure and getParamsOfRelMixture.
    static void getParamsOfRelArcLength(const CurvePtr&, const QEL_ListOfDouble&, QEL_ListOfDouble&,
                                        const QEL_Interval*, double)
    {
    }
    static void getParamsOfRelFlexure(const CurvePtr&, const QEL_ListOfDouble&, QEL_ListOfDouble&,
                                      const QEL_Interval*, double)
    {
    }
    static void getParamsOfRelMixture(double, const CurvePtr&, const QEL_ListOfDouble&, QEL_ListOfDouble&,
                                      const QEL_Interval*, double, double)
    {
    }
    // QEL_MeasureUtils::getParamsOfChordLength and getParamsOfAngleChange.
    static void getParamsOfChordLength(const CurvePtr&, const QEL_ListOfDouble& params, QEL_ListOfDouble& out)
    {
        out = params;
    }
    static void getParamsOfAngleChange(const CurvePtr&, const QEL_ListOfDouble& params, QEL_ListOfDouble& out)
    {
        out = params;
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
