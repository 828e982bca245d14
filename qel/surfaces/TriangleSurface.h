#pragma once

#include "qel/geometry/Geometry3d.h"

/// Root of the surfaces over a triangular parameter domain, whose points are named by
/// barycentric coordinates (u, v, w), u + v + w = 1. It has no evaluator of its own.
class QEL_TriangleSurface : public QEL_Geometry3d {
    QEL_DECLARE_CLASS(QEL_TriangleSurface, QEL_Geometry3d)

    QEL_TriangleSurface() = default;
    ~QEL_TriangleSurface() override;

protected:
    /// Copying is for the clone of a concrete kind; there is no content to copy here.
    ///@{
    QEL_TriangleSurface(const QEL_TriangleSurface& other) : QEL_Geometry3d(other) {}
    QEL_TriangleSurface& operator=(const QEL_TriangleSurface& other)
    {
        QEL_Geometry3d::operator=(other);
        return *this;
    }
    ///@}
};
QEL_DECLARE_SMART_POINTER(QEL_TriangleSurface)
QEL_DECLARE_LIST(QEL_TriangleSurface_ptr)
