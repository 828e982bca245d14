/*
 * Supplies the tangent, the transformation and the small private readers of the point record. The
 * three normal-derivative forms evaluate nothing themselves: they read m_normalDeriv as it stands,
 * so it must already hold the derivatives of the current partials up to the requested order.
 */
#include "qel/geometry/Surface3dPoint.h"

#include <algorithm>
#include <cmath>

#include "qel/geometry/detail/SurfacePartials.h"
#include "qel/geometry/detail/SurfacePointRecordImpl.h"
#include "qel/math/Transformation3d.h"

// The one instantiation that the header's extern template declaration relies on; without it, users
// of the base members would not link.
template class qel_detail::SurfacePointRecord<QEL_Surface3dPoint, qel_detail::Surface3dPointTraits>;
QEL_IMPLEMENT_LIST(QEL_Surface3dPoint)
QEL_IMPLEMENT_MATRIX(QEL_Surface3dPoint, ListOfQEL_Surface3dPoint);

using qel_detail::SurfacePartials;
namespace surface_record = qel_detail::surface_record;

QEL_3dVector QEL_Surface3dPoint::getTangent(const QEL_2dVector& w) const
{
    if (m_depth == 0)
        return QEL_3dVector::Zero;
    return w.X() * su() + w.Y() * sv();
}

bool QEL_Surface3dPoint::transform(const QEL_Transformation3d& trafo) { return transformBy(trafo); }

QEL_3dVector QEL_Surface3dPoint::partialWithinDepth(std::size_t slot) const
{
    // Slots start at Su while tuples count the position as 0, hence the + 1. At depth 2, slot 4
    // (Svv) passes and slot 5 (Suuu) gives zero. At depth 0 the first partials are still returned
    // as stored.
    if (SurfacePartials::orderOfTuple(slot + 1) > std::max<std::size_t>(m_depth, 1))
        return QEL_3dVector::Zero;
    return m_partial[slot];
}

// The normal derivatives are laid out like the partials (Nu, Nv, Nuu, ...), so the same form
// serves them.
QEL_3dVector QEL_Surface3dPoint::get_1st_normal_deriv(const QEL_2dVector& a) const
{
    const QEL_2dVector* w[] = {&a};
    return surface_record::derivativeForm(m_normalDeriv, w, 1, QEL_3dVector::Zero);
}

QEL_3dVector QEL_Surface3dPoint::get_2nd_normal_deriv(const QEL_2dVector& a, const QEL_2dVector& b) const
{
    const QEL_2dVector* w[] = {&a, &b};
    return surface_record::derivativeForm(m_normalDeriv, w, 2, QEL_3dVector::Zero);
}

QEL_3dVector QEL_Surface3dPoint::get_3rd_normal_deriv(const QEL_2dVector& a, const QEL_2dVector& b,
                                                      const QEL_2dVector& c) const
{
    const QEL_2dVector* w[] = {&a, &b, &c};
    return surface_record::derivativeForm(m_normalDeriv, w, 3, QEL_3dVector::Zero);
}
