#pragma once

#include "qel/curves/detail/PolylineBody.h"
#include "qel/foundation/SmartPointer.h"
#include "qel/geometry/Geometry2d.h"
#include "qel/math/2dPoint.h"
#include "qel/math/BoundingBox.h"
#include "qel/math/Transformation2d.h"

class QEL_Polyline2d;
class QEL_Polyline2d_ptr;

namespace qel_detail {
struct Polyline2dTraits {
    using Base = QEL_Geometry2d;
    using Self = QEL_Polyline2d;
    using SelfPtr = QEL_Polyline2d_ptr;
    using Point = QEL_2dPoint;
    using Vector = QEL_2dVector;
    using PointList = ListOfQEL_2dPoint;
    using Box = QEL_BoundingBox2d;
    using Trafo = QEL_Transformation2d;
    static constexpr std::size_t dimension = 2;
    /// A segment exactly as long as the tolerance does not count.
    static bool longEnough(double distance, double tol) { return distance > tol; }
    /// Signed: small turns to alternate sides cancel.
    static double turn(QEL_2dVector const& prev, QEL_2dVector const& cur) { return prev.SignedAngle(cur); }
};
} // namespace qel_detail
extern template class qel_detail::PolylineBody<qel_detail::Polyline2dTraits>;

/// An ordered sequence of points in the plane, without parameterisation: the vertex store of the
/// planar polyline curves and the point chains of trims and parameter-space utilities.
class QEL_Polyline2d : public qel_detail::PolylineBody<qel_detail::Polyline2dTraits> {
    QEL_DECLARE_CLASS(QEL_Polyline2d, QEL_Geometry2d)
    using Body = qel_detail::PolylineBody<qel_detail::Polyline2dTraits>;

    using Body::Body;
    QEL_Polyline2d() = default;
    /// Deep copies.
    ///@{
    QEL_Polyline2d(const QEL_Polyline2d& other) = default;
    QEL_Polyline2d& operator=(const QEL_Polyline2d& other) = default;
    ///@}
    /// Frees the vertices.
    ~QEL_Polyline2d() override;

    QEL_Geometry_ptr clone() const override;
};
QEL_DECLARE_SMART_POINTER(QEL_Polyline2d)
QEL_DECLARE_LIST(QEL_Polyline2d_ptr)
