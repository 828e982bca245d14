/*
 * Instantiates the shared polyline body for space points, clones through the copy constructor and
 * lifts planar polylines into space through a plane.
 */
#include "qel/curves/Polyline3d.h"

#include "qel/curves/Polyline2d.h"
#include "qel/curves/detail/PolylineBodyImpl.h"
#include "qel/math/Plane.h"

template class qel_detail::PolylineBody<qel_detail::Polyline3dTraits>;

QEL_IMPLEMENT_CLASS(QEL_Polyline3d)
QEL_IMPLEMENT_LIST(QEL_Polyline3d_ptr)

QEL_Polyline3d::~QEL_Polyline3d() = default;

// The base initialiser runs before the null test in the body, so it needs its own test before it
// reads the vertex count.
QEL_Polyline3d::QEL_Polyline3d(QEL_Plane const& plane, QEL_Polyline2d_ptr const& polyline)
    : Body(polyline.IsNull() ? 0 : polyline->getVertexCount())
{
    if (polyline.IsNull())
        return;
    for (std::size_t i = 0; i < polyline->getVertexCount(); ++i) {
        const QEL_2dPoint& q = polyline->getVertex(i);
        appendVertex(plane.getPointAt(q.x, q.y));
    }
}

QEL_Geometry_ptr QEL_Polyline3d::clone() const
{
    QEL_Polyline3d_ptr copy;
    copy.Create(new QEL_Polyline3d(*this));
    return QEL_Geometry_ptr(copy);
}
