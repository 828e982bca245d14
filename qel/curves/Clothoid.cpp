/*
 * Builds planar and spatial clothoids on a shared template that does the evaluation. The planar
 * constructor turns a parameter and an angle into two axis vectors; the spatial one maps such a
 * planar curve into a plane.
 */
#include "qel/curves/Clothoid.h"

#include "qel/curves/detail/ClothoidShellImpl.h"
#include "qel/math/BoundingBox.h"
#include "qel/math/Plane.h"
#include "qel/math/Transformation2d.h"
#include "qel/math/Transformation3d.h"

// Clothoid.h declares both instantiations extern, so other units rely on these definitions when
// linking.
template class qel_detail::ClothoidShell<qel_detail::Clothoid2dTraits>;
template class qel_detail::ClothoidShell<qel_detail::Clothoid3dTraits>;

QEL_IMPLEMENT_CLASS(QEL_Clothoid2d)
QEL_IMPLEMENT_CLASS(QEL_Clothoid3d)

namespace {

QEL_2dVector scaledDirection(double A, double angle)
{
    const double length = A * qel_detail::clothoid::SQRT_PI;
    return QEL_2dVector(length * std::cos(angle), length * std::sin(angle));
}

// Swapping coordinates keeps the length and the right angle exact: (1, 0) becomes (0, -1)
// clockwise and (0, 1) otherwise.
QEL_2dVector quarterTurn(QEL_2dVector const& x, bool clockwise)
{
    return clockwise ? QEL_2dVector(x.y, -x.x) : QEL_2dVector(-x.y, x.x);
}

} // namespace

QEL_Clothoid2d::QEL_Clothoid2d(QEL_2dPoint const& center, double A, double angle, bool clockwise,
                               QEL_Interval const& limits, QEL_Interval const& domain)
    : Shell(center, scaledDirection(A, angle), quarterTurn(scaledDirection(A, angle), clockwise), limits, domain)
{
}

QEL_Clothoid2d::~QEL_Clothoid2d() = default;

// The side is ignored because a clothoid is smooth, with equal derivatives from both sides.
bool QEL_Clothoid2d::evaluate2d(double t, double* out, std::size_t nDeriv, QEL_LimitSide) const
{
    return evaluate(t, out, nDeriv);
}

QEL_Clothoid3d::QEL_Clothoid3d(QEL_Plane const& plane, QEL_Clothoid2d_ptr const& planar)
    : Shell(QEL_3dPoint::Unset, QEL_3dVector::Unset, QEL_3dVector::Unset, QEL_Interval(), QEL_Interval())
{
    QEL_Clothoid2d const* c = planar.DataPtr();
    if (!c)
        return;
    const QEL_2dPoint& o = c->getCenter();
    const QEL_2dVector& x = c->getXAxis();
    const QEL_2dVector& y = c->getYAxis();
    const QEL_3dVector& px = plane.getXAxis();
    const QEL_3dVector& py = plane.getYAxis();
    // The center is mapped as a point, including the plane's origin, while the axes are mapped as
    // vectors without it.
    assign(plane.getPointAt(o.x, o.y), px * x.x + py * x.y, px * y.x + py * y.y, c->getLimits(), c->getDomain(),
           c->getParameterSnapTolerance());
}

QEL_Clothoid3d::~QEL_Clothoid3d() = default;

bool QEL_Clothoid3d::evaluate3d(double t, double* out, std::size_t nDeriv, QEL_LimitSide) const
{
    return evaluate(t, out, nDeriv);
}
