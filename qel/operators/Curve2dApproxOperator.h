#pragma once

#include <cstddef>

#include "qel/curves/CurveOnCurve2d.h"
#include "qel/geometry/Curve2d.h"
#include "qel/math/2dPoint.h"
#include "qel/operators/detail/CurveApproxMeasures.h"
#include "qel/operators/detail/CurveApproxShell.h"

class QEL_NurbsCurve2d;
class QEL_NurbsCurve2d_ptr;

namespace qel_detail {
struct Curve2dApproxTraits : CurveApproxMeasures<QEL_Curve2d_ptr, QEL_2dPoint, ListOfQEL_2dPoint> {
    using Curve = QEL_Curve2d;
    using CurvePtr = QEL_Curve2d_ptr;
    using Nurbs = QEL_NurbsCurve2d;
    using NurbsPtr = QEL_NurbsCurve2d_ptr;
    using Point = QEL_2dPoint;
    using Vector = QEL_2dVector;
    using PointList = ListOfQEL_2dPoint;
    using VectorList = ListOfQEL_2dVector;
    using PointLists = ListOfListOfQEL_2dPoint;
    static constexpr std::size_t dimension = 2;
    /// In the plane every segment the exact path does not take is fitted.
    static constexpr bool exactSegments = false;

    static CurvePtr adoptInput(CurvePtr const& curve) { return curve; }
    static bool isLinear(CurvePtr const& curve, NurbsPtr const& nurbs);
    /// A curve on a curve: its result samples are not measured against the input.
    static bool onCarrier(CurvePtr const& curve);
    /// No step to a carrier in the plane: always false.
    static bool descend(CurvePtr&, QEL_Interval&, bool&) { return false; }
    /// The curve when it is a NURBS curve; empty otherwise.
    static NurbsPtr baseNurbs(CurvePtr const& curve);
};
} // namespace qel_detail
extern template class qel_detail::CurveApproxShell<qel_detail::Curve2dApproxTraits>;

/// Approximates a planar curve over a parameter range by a planar NURBS curve on a target knot
/// vector: the space-curve operator's settings, run and deviation in the plane, except that a run
/// without an input curve answers false, and no segment is taken over from the carrier of a curve
/// on a curve (every segment off the exact path is fitted).
class QEL_Curve2dApproxOperator : public qel_detail::CurveApproxShell<qel_detail::Curve2dApproxTraits> {
public:
    QEL_Curve2dApproxOperator() = default;
    ~QEL_Curve2dApproxOperator() override;

    /// Approximates the input; false without an input curve, else whether a result is held.
    bool run() override;

    /// The range a run works on: the set range when valid, else the input's domain; an invalid
    /// interval without input curve.
    QEL_Interval getInputRange();
    /// Whether deviation evaluation is on.
    bool isDeviationRequested() const { return deviationEvaluation(); }

private:
    /// Drops the planar result before each of its runs, so that a failed fit is not taken for
    /// the earlier result.
    friend class QEL_CurveOnSurfaceApproxOperator;
};
