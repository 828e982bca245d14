#pragma once

#include "qel/curves/detail/PolylineBody.h"
#include "qel/foundation/SmartPointer.h"
#include "qel/geometry/Geometry3d.h"
#include "qel/math/3dPoint.h"
#include "qel/math/BoundingBox.h"
#include "qel/math/Transformation3d.h"

class QEL_Plane;
class QEL_Polyline2d_ptr;
class QEL_Polyline3d;
class QEL_Polyline3d_ptr;

namespace qel_detail {
struct Polyline3dTraits {
    using Base = QEL_Geometry3d;
    using Self = QEL_Polyline3d;
    using SelfPtr = QEL_Polyline3d_ptr;
    using Point = QEL_3dPoint;
    using Vector = QEL_3dVector;
    using PointList = ListOfQEL_3dPoint;
    using Box = QEL_BoundingBox3d;
    using Trafo = QEL_Transformation3d;
    static constexpr std::size_t dimension = 3;
    /// A segment exactly as long as the tolerance counts.
    static bool longEnough(double distance, double tol) { return distance >= tol; }
    /// Unsigned: every turn adds to the total.
    static double turn(QEL_3dVector const& prev, QEL_3dVector const& cur) { return prev.Angle(cur); }
};
} // namespace qel_detail
extern template class qel_detail::PolylineBody<qel_detail::Polyline3dTraits>;

/// An ordered sequence of points in space, without parameterisation: the vertex store of the
/// space polyline curves, the boundary polylines of meshes and the point chains the utilities
/// test for straightness, closure and duplicates.
class QEL_Polyline3d : public qel_detail::PolylineBody<qel_detail::Polyline3dTraits> {
    QEL_DECLARE_CLASS(QEL_Polyline3d, QEL_Geometry3d)
    using Body = qel_detail::PolylineBody<qel_detail::Polyline3dTraits>;

    using Body::Body;
    QEL_Polyline3d() = default;
    /// Each planar vertex (x, y) placed at the plane point of plane coordinates (x, y); an empty
    /// pointer gives an empty polyline.
    QEL_Polyline3d(QEL_Plane const& plane, QEL_Polyline2d_ptr const& polyline);
    /// Copies of the vertices.
    ///@{
    QEL_Polyline3d(const QEL_Polyline3d& other) = default;
    QEL_Polyline3d& operator=(const QEL_Polyline3d& other) = default;
    ///@}
    /// Frees the vertices.
    ~QEL_Polyline3d() override;

    QEL_Geometry_ptr clone() const override;
};
QEL_DECLARE_SMART_POINTER(QEL_Polyline3d)
QEL_DECLARE_LIST(QEL_Polyline3d_ptr)
