/*
 * Supplies the construction, cloning and comparison of the helical sweep, while the sweep's
 * geometry stays in SweptSurface. Both constructors pass their arguments straight on to it, and
 * the comparison takes a surface of unknown kind and leaves the kind test to the shared helper.
 */
#include "qel/surfaces/HelixSurface.h"

#include "qel/nurbs/detail/NurbsCurveShellImpl.h"

QEL_IMPLEMENT_CLASS(QEL_HelixSurface)

QEL_HelixSurface::QEL_HelixSurface(QEL_Curve3d_ptr const& curve, QEL_Line3d const& axis, double slope,
                                   QEL_Interval const& limits, QEL_Interval const& domain, bool swapped)
    : SweptSurface(curve, axis, slope, limits, domain, swapped)
{
}

QEL_HelixSurface::QEL_HelixSurface(QEL_Curve3d_ptr const& curve, QEL_Line3d const& axis, double slope, double a0,
                                   double a1)
    : SweptSurface(curve, axis, slope, a0, a1)
{
}

QEL_HelixSurface::~QEL_HelixSurface() = default;

QEL_Geometry_ptr QEL_HelixSurface::clone() const { return qel_detail::nurbs_shell::cloneOf(*this); }

bool QEL_HelixSurface::isEqual(QEL_Surface3d const& other, double tol) const
{
    return qel_detail::nurbs_shell::isEqualKind(*this, other, tol);
}
