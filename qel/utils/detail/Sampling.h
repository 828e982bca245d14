#pragma once

#include <cstddef>

#include "qel/curves/CompositeCurve.h"
#include "qel/curves/PolylineCurve2d.h"
#include "qel/curves/PolylineCurve3d.h"
#include "qel/foundation/ListOfNumbers.h"
#include "qel/foundation/PointNets.h"
#include "qel/geometry/Curve1d.h"
#include "qel/geometry/Curve2d.h"
#include "qel/geometry/Curve3d.h"
#include "qel/math/2dPoint.h"
#include "qel/math/3dPoint.h"
#include "qel/math/Interval.h"
#include "qel/nurbs/NurbsCurve1d.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/surfacecurves/CompositeStrip.h"
#include "qel/surfacecurves/CompositeSurfaceCurve.h"
#include "qel/surfacecurves/SurfaceCurve.h"
#include "qel/surfacecurves/SurfaceCurveStrip.h"

/// The curve kinds the sampling service and the batch evaluation treat by dimension: the NURBS
/// curve of the dimension, the point type and its list, and the composite kinds whose segments
/// are sampled one by one.
namespace qel_detail {

inline double* coordinatesOf(double& value) { return &value; }
inline double* coordinatesOf(QEL_2dPoint& p) { return p; }
inline double* coordinatesOf(QEL_3dPoint& p) { return p; }

template <class P>
constexpr std::size_t coordinateCount()
{
    return sizeof(P) / sizeof(double);
}

template <class CurvePtr>
struct SampledCurve;

template <>
struct SampledCurve<QEL_Curve1d_ptr> {
    using Nurbs = QEL_NurbsCurve1d;
    using NurbsPtr = QEL_NurbsCurve1d_ptr;
    using Point = double;
    using Points = QEL_ListOfDouble;
    static double unsetPoint() { return QEL_UNSET; }
    /// Scalar curves have no composite kind.
    ///@{
    static bool singleSegment(QEL_Curve1d_ptr const&, QEL_Interval const*, QEL_Curve1d_ptr&) { return false; }
    static bool polylineSamples(QEL_Curve1d_ptr const&, QEL_ListOfDouble&, Points*) { return false; }
    static bool nurbsForm(QEL_Curve1d_ptr const&, NurbsPtr&) { return false; }
    ///@}
};

/// The segment of the chain that holds the whole range (the domain without one); false when the
/// range ends lie in different segments or outside the domain.
template <class ChainPtr, class CurvePtr>
bool chainSegmentOf(ChainPtr const& chain, QEL_Interval const* range, CurvePtr& segment)
{
    if (chain.IsNull())
        return false;
    const std::size_t n = chain->getSegmentCount();
    std::size_t first = 0, last = n - 1;
    if (range) {
        first = chain->getSegmentIndexForParameter(range->getMin(), QEL_LIMIT_FROM_ABOVE);
        last = chain->getSegmentIndexForParameter(range->getMax(), QEL_LIMIT_FROM_BELOW);
    }
    if (first != last || first >= n)
        return false;
    segment = chain->getSegment(first);
    return segment.IsValid();
}

/// The vertex parameters (and the vertices) of a polyline curve; false for any other curve.
template <class PolylinePtr, class Points>
bool polylineSamplesOf(PolylinePtr const& polyline, QEL_ListOfDouble& parameters, Points* vertices)
{
    if (polyline.IsNull() || !polyline->getParameterList(parameters))
        return false;
    return !vertices || polyline->getVertices(*vertices);
}

template <>
struct SampledCurve<QEL_Curve2d_ptr> {
    using Nurbs = QEL_NurbsCurve2d;
    using NurbsPtr = QEL_NurbsCurve2d_ptr;
    using Point = QEL_2dPoint;
    using Points = ListOfQEL_2dPoint;
    static QEL_2dPoint unsetPoint() { return QEL_2dPoint::Unset; }
    static bool singleSegment(QEL_Curve2d_ptr const& curve, QEL_Interval const* range, QEL_Curve2d_ptr& segment)
    {
        return chainSegmentOf(QEL_CompositeCurve2d_ptr(curve), range, segment);
    }
    /// The vertex parameters (and vertices) of a polyline curve.
    static bool polylineSamples(QEL_Curve2d_ptr const& curve, QEL_ListOfDouble& parameters, Points* vertices)
    {
        return polylineSamplesOf(QEL_PolylineCurve2d_ptr(curve), parameters, vertices);
    }
    /// Planar curves give no NURBS form for the batch evaluation: false.
    static bool nurbsForm(QEL_Curve2d_ptr const&, NurbsPtr&) { return false; }
};

template <>
struct SampledCurve<QEL_Curve3d_ptr> {
    using Nurbs = QEL_NurbsCurve3d;
    using NurbsPtr = QEL_NurbsCurve3d_ptr;
    using Point = QEL_3dPoint;
    using Points = ListOfQEL_3dPoint;
    static QEL_3dPoint unsetPoint() { return QEL_3dPoint::Unset; }
    static bool singleSegment(QEL_Curve3d_ptr const& curve, QEL_Interval const* range, QEL_Curve3d_ptr& segment)
    {
        return chainSegmentOf(QEL_CompositeCurve3d_ptr(curve), range, segment) ||
               chainSegmentOf(QEL_CompositeSurfaceCurve_ptr(curve), range, segment) ||
               chainSegmentOf(QEL_CompositeStrip_ptr(curve), range, segment);
    }
    static bool polylineSamples(QEL_Curve3d_ptr const& curve, QEL_ListOfDouble& parameters, Points* vertices)
    {
        return polylineSamplesOf(QEL_PolylineCurve3d_ptr(curve), parameters, vertices);
    }
    /// The NURBS form through which a NURBS-like surface curve or surface-curve strip is sampled
    /// with points.
    static bool nurbsForm(QEL_Curve3d_ptr const& curve, NurbsPtr& form)
    {
        const QEL_SurfaceCurve_ptr surfaceCurve(curve);
        if (surfaceCurve.IsValid()) {
            if (surfaceCurve->isNurbsLike())
                form = surfaceCurve->getNurbsCurve(false);
            return form.IsValid();
        }
        const QEL_SurfaceCurveStrip_ptr strip(curve);
        if (strip.IsValid() && strip->isNurbsLike())
            form = strip->getNurbsCurve(false);
        return form.IsValid();
    }
};

/// The sampling and batch evaluation written once over the curve dimension; it may use the
/// private list operations of QEL_ConstructionUtils.
struct Sampling {
    template <class CurvePtr>
    static void curveParameters(CurvePtr const& curve, QEL_ListOfDouble& parameters, QEL_Interval const* range,
                                std::size_t nMin, std::size_t nPerSpan, std::size_t nMax);
    template <class CurvePtr>
    static void curvePoints(CurvePtr const& curve, QEL_ListOfDouble& parameters,
                            typename SampledCurve<CurvePtr>::Points& points, QEL_Interval const* range,
                            std::size_t nMin, std::size_t nPerSpan, std::size_t nMax);
    template <class CurvePtr>
    static void curvePolygon(CurvePtr const& curve, QEL_ListOfDouble const& parameters,
                             typename SampledCurve<CurvePtr>::Points& points);
};

} // namespace qel_detail
