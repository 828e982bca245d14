/*
 * Holds the one instantiation of the dimension-generic surface shell for points of space, along
 * with its class, list and matrix definitions and the collapse test.
 */
#include "qel/nurbs/NurbsSurface3d.h"

#include "qel/geometry/Curve3d.h"
#include "qel/math/BoundingBox.h"
#include "qel/math/Transformation3d.h"
#include "qel/nurbs/detail/NurbsSurfaceShellImpl.h"
#include "qel/utils/ConstructionUtils.h"

// NurbsSurfaceShellImpl.h has to come before this, since an explicit instantiation needs the
// member definitions.
template class qel_detail::NurbsSurfaceShell<qel_detail::NurbsSurface3dTraits>;

QEL_IMPLEMENT_CLASS(QEL_NurbsSurface3d)
QEL_IMPLEMENT_LIST(QEL_NurbsSurface3d_ptr)
QEL_IMPLEMENT_MATRIX(QEL_NurbsSurface3d_ptr, ListOfQEL_NurbsSurface3d_ptr);

QEL_NurbsSurface3d::~QEL_NurbsSurface3d() = default;

bool qel_detail::NurbsSurface3dTraits::collapsed(ListOfQEL_3dPoint const& points, double tol)
{
    return QEL_ConstructionUtils::isCollapsed(points, tol);
}
