/*
 * Instantiates the shared polyline body for planar points and clones a polyline through its copy
 * constructor, so the clone has its own vertices.
 */
#include "qel/curves/Polyline2d.h"

#include "qel/curves/detail/PolylineBodyImpl.h"

template class qel_detail::PolylineBody<qel_detail::Polyline2dTraits>;

QEL_IMPLEMENT_CLASS(QEL_Polyline2d)
QEL_IMPLEMENT_LIST(QEL_Polyline2d_ptr)

QEL_Polyline2d::~QEL_Polyline2d() = default;

QEL_Geometry_ptr QEL_Polyline2d::clone() const
{
    QEL_Polyline2d_ptr copy;
    copy.Create(new QEL_Polyline2d(*this));
    return QEL_Geometry_ptr(copy);
}
