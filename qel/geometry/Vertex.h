#pragma once

#include "qel/geometry/Geometry2d.h"
#include "qel/geometry/Geometry3d.h"
#include "qel/geometry/detail/PointVertex.h"
#include "qel/math/2dPoint.h"
#include "qel/math/3dPoint.h"
#include "qel/math/BoundingBox.h"
#include "qel/math/Transformation2d.h"
#include "qel/math/Transformation3d.h"

namespace qel_detail {
using Vertex2dBody = PointVertex<QEL_Geometry2d, QEL_2dPoint, QEL_BoundingBox2d, QEL_Transformation2d>;
using Vertex3dBody = PointVertex<QEL_Geometry3d, QEL_3dPoint, QEL_BoundingBox3d, QEL_Transformation3d>;
} // namespace qel_detail

/// One planar point as a reference-counted geometry object, so that a single position travels
/// wherever geometry does. Any point is carried as it is, also the unset point.
class QEL_Vertex2d : public qel_detail::Vertex2dBody {
    QEL_DECLARE_CLASS(QEL_Vertex2d, qel_detail::Vertex2dBody)

    /// A vertex at the origin.
    QEL_Vertex2d();
    /// A vertex at p (the default: at the origin); copies take the point.
    ///@{
    explicit QEL_Vertex2d(const QEL_2dPoint& p);
    QEL_Vertex2d(const QEL_Vertex2d& other);
    QEL_Vertex2d& operator=(const QEL_Vertex2d& other);
    ///@}
    /// Destroys the vertex.
    ~QEL_Vertex2d() override;

    /// A new vertex at the same point.
    QEL_Geometry_ptr clone() const override;
};
QEL_DECLARE_SMART_POINTER(QEL_Vertex2d)
QEL_DECLARE_LIST(QEL_Vertex2d_ptr)

/// One space point as a reference-counted geometry object, so that a single position travels
/// wherever geometry does. Any point is carried as it is, also the unset point.
class QEL_Vertex3d : public qel_detail::Vertex3dBody {
    QEL_DECLARE_CLASS(QEL_Vertex3d, qel_detail::Vertex3dBody)

    /// A vertex at the origin.
    QEL_Vertex3d();
    /// A vertex at p (the default: at the origin); copies take the point.
    ///@{
    explicit QEL_Vertex3d(const QEL_3dPoint& p);
    QEL_Vertex3d(const QEL_Vertex3d& other);
    QEL_Vertex3d& operator=(const QEL_Vertex3d& other);
    ///@}
    /// Destroys the vertex.
    ~QEL_Vertex3d() override;

    /// A new vertex at the same point.
    QEL_Geometry_ptr clone() const override;
};
QEL_DECLARE_SMART_POINTER(QEL_Vertex3d)
