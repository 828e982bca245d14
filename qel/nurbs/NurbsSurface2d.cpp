/*
 * Holds the one instantiation of the dimension-generic surface shell for points of the plane,
 * along with its class, list and matrix definitions and the collapse test.
 */
#include "qel/nurbs/NurbsSurface2d.h"

#include "qel/geometry/Curve2d.h"
#include "qel/math/BoundingBox.h"
#include "qel/math/Transformation2d.h"
#include "qel/nurbs/detail/NurbsSurfaceShellImpl.h"
#include "qel/utils/ConstructionUtils.h"

// Pairs with the extern template in the header, which keeps including units from instantiating the
// shell.
template class qel_detail::NurbsSurfaceShell<qel_detail::NurbsSurface2dTraits>;

QEL_IMPLEMENT_CLASS(QEL_NurbsSurface2d)
QEL_IMPLEMENT_LIST(QEL_NurbsSurface2d_ptr)
QEL_IMPLEMENT_MATRIX(QEL_NurbsSurface2d_ptr, ListOfQEL_NurbsSurface2d_ptr);

QEL_NurbsSurface2d::~QEL_NurbsSurface2d() = default;

bool qel_detail::NurbsSurface2dTraits::collapsed(ListOfQEL_2dPoint const& points, double tol)
{
    return QEL_ConstructionUtils::isCollapsed(points, tol);
}
