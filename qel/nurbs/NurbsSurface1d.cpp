/*
 * Holds the one explicit instantiation of the surface shell for scalar values, which the header
 * declares extern, along with the class's out-of-line parts.
 */
#include "qel/nurbs/NurbsSurface1d.h"

#include "qel/geometry/Curve1d.h"
#include "qel/math/Transformation1d.h"
#include "qel/nurbs/detail/NurbsSurfaceShellImpl.h"

template class qel_detail::NurbsSurfaceShell<qel_detail::NurbsSurface1dTraits>;

QEL_IMPLEMENT_CLASS(QEL_NurbsSurface1d)
QEL_IMPLEMENT_LIST(QEL_NurbsSurface1d_ptr)
QEL_IMPLEMENT_MATRIX(QEL_NurbsSurface1d_ptr, ListOfQEL_NurbsSurface1d_ptr);

QEL_NurbsSurface1d::~QEL_NurbsSurface1d() = default;

bool qel_detail::NurbsSurface1dTraits::collapsed(QEL_ListOfDouble const& values, double tol)
{
    // An empty list does not count as collapsed, and testing the size first keeps Maximum and
    // Minimum from running on it.
    return values.size() != 0 && values.Maximum() - values.Minimum() <= tol;
}
