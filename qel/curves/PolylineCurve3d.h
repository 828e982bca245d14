#pragma once

#include "qel/curves/Polyline3d.h"
#include "qel/curves/detail/PolylineCurveBody.h"
#include "qel/foundation/SmartPointer.h"
#include "qel/geometry/Curve3d.h"

class QEL_NurbsCurve3d;
class QEL_NurbsCurve3d_ptr;
class QEL_Plane;
class QEL_PolylineCurve2d_ptr;
class QEL_PolylineCurve3d;
class QEL_PolylineCurve3d_ptr;

namespace qel_detail {
struct PolylineCurve3dTraits {
    using Interface = QEL_Curve3d;
    using Self = QEL_PolylineCurve3d;
    using SelfPtr = QEL_PolylineCurve3d_ptr;
    using Polyline = QEL_Polyline3d;
    using PolylinePtr = QEL_Polyline3d_ptr;
    using Point = QEL_3dPoint;
    using Vector = QEL_3dVector;
    using PointList = ListOfQEL_3dPoint;
    using Box = QEL_BoundingBox3d;
    using Trafo = QEL_Transformation3d;
    using Nurbs = QEL_NurbsCurve3d;
    using NurbsPtr = QEL_NurbsCurve3d_ptr;
    static constexpr std::size_t dimension = 3;
    static constexpr double ARTIFICIAL_RATIO_TOLERANCE = 1e-3;
};
} // namespace qel_detail
extern template class qel_detail::PolylineCurveBody<qel_detail::PolylineCurve3dTraits>;

/// A parameterised space polyline: one parameter per vertex, linear in between, C0 at the inner
/// vertices. The result of tessellating space curves, the sample chains that measures, distances
/// and operators read, and a curve kind of its own; copies are deep.
class QEL_PolylineCurve3d : public qel_detail::PolylineCurveBody<qel_detail::PolylineCurve3dTraits> {
    QEL_DECLARE_CLASS(QEL_PolylineCurve3d, QEL_Curve3d)
    using Body = qel_detail::PolylineCurveBody<qel_detail::PolylineCurve3dTraits>;

    using Body::Body;
    QEL_PolylineCurve3d() = default;
    /// The planar curve's polyline placed in the plane (see QEL_Polyline3d), with its parameters
    /// and snap tolerance; an empty pointer gives an empty curve.
    QEL_PolylineCurve3d(QEL_Plane const& plane, QEL_PolylineCurve2d_ptr const& curve);
    /// Deep copies.
    ///@{
    QEL_PolylineCurve3d(const QEL_PolylineCurve3d& other) = default;
    QEL_PolylineCurve3d& operator=(const QEL_PolylineCurve3d& other) = default;
    ///@}
    /// Frees the vertices and parameters.
    ~QEL_PolylineCurve3d() override;

    bool evaluate3d(double t, double* out, std::size_t nDeriv, QEL_LimitSide side) const override
    {
        return evaluate(t, out, nDeriv, side);
    }
};
QEL_DECLARE_SMART_POINTER(QEL_PolylineCurve3d)
QEL_DECLARE_LIST(QEL_PolylineCurve3d_ptr)
