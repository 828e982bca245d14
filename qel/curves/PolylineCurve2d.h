#pragma once

#include "qel/curves/Polyline2d.h"
#include "qel/curves/detail/PolylineCurveBody.h"
#include "qel/foundation/SmartPointer.h"
#include "qel/geometry/Curve2d.h"

class QEL_NurbsCurve2d;
class QEL_NurbsCurve2d_ptr;
class QEL_PolylineCurve2d;
class QEL_PolylineCurve2d_ptr;

namespace qel_detail {
struct PolylineCurve2dTraits {
    using Interface = QEL_Curve2d;
    using Self = QEL_PolylineCurve2d;
    using SelfPtr = QEL_PolylineCurve2d_ptr;
    using Polyline = QEL_Polyline2d;
    using PolylinePtr = QEL_Polyline2d_ptr;
    using Point = QEL_2dPoint;
    using Vector = QEL_2dVector;
    using PointList = ListOfQEL_2dPoint;
    using Box = QEL_BoundingBox2d;
    using Trafo = QEL_Transformation2d;
    using Nurbs = QEL_NurbsCurve2d;
    using NurbsPtr = QEL_NurbsCurve2d_ptr;
    static constexpr std::size_t dimension = 2;
    static constexpr double ARTIFICIAL_RATIO_TOLERANCE = 1e-4;
};
} // namespace qel_detail
extern template class qel_detail::PolylineCurveBody<qel_detail::PolylineCurve2dTraits>;

/// A parameterised planar polyline: one parameter per vertex, linear in between, C0 at the inner
/// vertices. The result of tessellating planar curves and the trim and sample chains of the
/// parameter domains; copies are deep.
class QEL_PolylineCurve2d : public qel_detail::PolylineCurveBody<qel_detail::PolylineCurve2dTraits> {
    QEL_DECLARE_CLASS(QEL_PolylineCurve2d, QEL_Curve2d)
    using Body = qel_detail::PolylineCurveBody<qel_detail::PolylineCurve2dTraits>;

    using Body::Body;
    QEL_PolylineCurve2d() = default;
    /// Deep copies.
    ///@{
    QEL_PolylineCurve2d(const QEL_PolylineCurve2d& other) = default;
    QEL_PolylineCurve2d& operator=(const QEL_PolylineCurve2d& other) = default;
    ///@}
    /// Frees the vertices and parameters.
    ~QEL_PolylineCurve2d() override;

    bool evaluate2d(double t, double* out, std::size_t nDeriv, QEL_LimitSide side) const override
    {
        return evaluate(t, out, nDeriv, side);
    }
};
QEL_DECLARE_SMART_POINTER(QEL_PolylineCurve2d)
QEL_DECLARE_LIST(QEL_PolylineCurve2d_ptr)
