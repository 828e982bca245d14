#pragma once

#include <cstddef>

#include "qel/curves/CompositeCurve.h"
#include "qel/geometry/Curve3d.h"
#include "qel/math/3dPoint.h"
#include "qel/operators/detail/CurveApproxMeasures.h"
#include "qel/operators/detail/CurveApproxShell.h"

class QEL_Curve3dApproxOperator;
class QEL_NurbsCurve3d;
class QEL_NurbsCurve3d_ptr;

namespace qel_detail {
struct Curve3dApproxTraits : CurveApproxMeasures<QEL_Curve3d_ptr, QEL_3dPoint, ListOfQEL_3dPoint> {
    using Curve = QEL_Curve3d;
    using CurvePtr = QEL_Curve3d_ptr;
    using Nurbs = QEL_NurbsCurve3d;
    using NurbsPtr = QEL_NurbsCurve3d_ptr;
    using Point = QEL_3dPoint;
    using Vector = QEL_3dVector;
    using PointList = ListOfQEL_3dPoint;
    using VectorList = ListOfQEL_3dVector;
    using PointLists = ListOfListOfQEL_3dPoint;
    static constexpr std::size_t dimension = 3;
    static constexpr bool exactSegments = true;

    // A strip that is a NURBS curve in another form becomes that curve.
    static CurvePtr adoptInput(CurvePtr const& curve);
    // A polyline, or a NURBS curve of degree 1.
    static bool isLinear(CurvePtr const& curve, NurbsPtr const& nurbs);
    // A curve running along a carrier curve.
    static bool onCarrier(CurvePtr const& curve);
    // From a curve on a carrier to the carrier: maps the range through the parameter curve
    // (reversed when it runs backwards); false, nothing changed, for any other curve.
    static bool descend(CurvePtr& curve, QEL_Interval& range, bool& reversed);
    // The NURBS curve itself, or the NURBS form of a strip that has one.
    static NurbsPtr baseNurbs(CurvePtr const& curve);
};
} // namespace qel_detail
extern template class qel_detail::CurveApproxShell<qel_detail::Curve3dApproxTraits>;

// Approximates a space curve over a parameter range by a NURBS curve on a target knot vector.
// Configure it with the setters, run it and read the result:
// - A NURBS input whose knot vector (trimmed to the range, raised to the target's degree) the
//   target equals or refines is taken over exactly: the input object itself when its knot vector
//   is the target's, else an adapted copy. Forced approximation fits it anyway, but only together
//   with smoothing, a discretisation method or a vanishing second derivative.
// - Otherwise the target is cut at its C0 knots into segments, each fitted by least squares to
//   samples of the input (one low-degree span without conditions by Bezier interpolation), with
//   the optional iterations, compensation and tangent conditions, and the segments joined.
// - A run that builds no result keeps the earlier result and deviation and answers whether one
//   is held. The operator reports no progress codes.
class QEL_Curve3dApproxOperator : public qel_detail::CurveApproxShell<qel_detail::Curve3dApproxTraits> {
public:
    QEL_Curve3dApproxOperator() = default;
    ~QEL_Curve3dApproxOperator() override;

    bool run() override;
};

QEL_DECLARE_LIST(QEL_CompositeCurve3d_ptr)
