/*
 * Implements the planar and the space vertex as thin classes: construction, copying and assignment
 * pass the point to the shared base, and clone builds on the copy constructor.
 */
#include "qel/geometry/Vertex.h"

QEL_IMPLEMENT_CLASS(QEL_Vertex2d)
QEL_IMPLEMENT_LIST(QEL_Vertex2d_ptr)
QEL_IMPLEMENT_CLASS(QEL_Vertex3d)

QEL_Vertex2d::QEL_Vertex2d() : QEL_Vertex2d(QEL_2dPoint::Origin) {}
QEL_Vertex2d::QEL_Vertex2d(const QEL_2dPoint& p) : QEL_DirectBase(p) {}
QEL_Vertex2d::QEL_Vertex2d(const QEL_Vertex2d& other) : QEL_DirectBase(other) {}
QEL_Vertex2d& QEL_Vertex2d::operator=(const QEL_Vertex2d& other)
{
    // The class declares no data of its own, so assigning the base is enough; a field added here
    // must also be copied in the copy constructor, on which clone relies.
    QEL_DirectBase::operator=(other);
    return *this;
}
QEL_Vertex2d::~QEL_Vertex2d() = default;

QEL_Geometry_ptr QEL_Vertex2d::clone() const
{
    QEL_Vertex2d_ptr copy;
    copy.Create(new QEL_Vertex2d(*this));
    return QEL_Geometry_ptr(copy);
}

QEL_Vertex3d::QEL_Vertex3d() : QEL_Vertex3d(QEL_3dPoint::Origin) {}
QEL_Vertex3d::QEL_Vertex3d(const QEL_3dPoint& p) : QEL_DirectBase(p) {}
QEL_Vertex3d::QEL_Vertex3d(const QEL_Vertex3d& other) : QEL_DirectBase(other) {}
QEL_Vertex3d& QEL_Vertex3d::operator=(const QEL_Vertex3d& other)
{
    QEL_DirectBase::operator=(other);
    return *this;
}
QEL_Vertex3d::~QEL_Vertex3d() = default;

QEL_Geometry_ptr QEL_Vertex3d::clone() const
{
    QEL_Vertex3d_ptr copy;
    copy.Create(new QEL_Vertex3d(*this));
    return QEL_Geometry_ptr(copy);
}
