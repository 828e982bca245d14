/*
 * Adds the out-of-line members of a surface of revolution and no geometry code of its own: both
 * constructors hand the profile, axis and ranges to the swept base with 0.0 as third argument,
 * while cloning and comparing with another kind go to shared shell helpers.
 */
#include "qel/surfaces/RevolutionSurface.h"

#include "qel/nurbs/detail/NurbsCurveShellImpl.h"

QEL_IMPLEMENT_CLASS(QEL_RevolutionSurface)

QEL_RevolutionSurface::QEL_RevolutionSurface(QEL_Curve3d_ptr const& curve, QEL_Line3d const& axis,
                                             QEL_Interval const& limits, QEL_Interval const& domain, bool swapped)
    : SweptSurface(curve, axis, 0.0, limits, domain, swapped)
{
}

QEL_RevolutionSurface::QEL_RevolutionSurface(QEL_Curve3d_ptr const& curve, QEL_Line3d const& axis, double a0,
                                             double a1)
    : SweptSurface(curve, axis, 0.0, a0, a1)
{
}

QEL_RevolutionSurface::~QEL_RevolutionSurface() = default;

QEL_Geometry_ptr QEL_RevolutionSurface::clone() const { return qel_detail::nurbs_shell::cloneOf(*this); }

bool QEL_RevolutionSurface::isEqual(QEL_Surface3d const& other, double tol) const
{
    return qel_detail::nurbs_shell::isEqualKind(*this, other, tol);
}
