#include "qel/geometry/detail/IsoType.h"

#include <cmath>

#include "qel/geometry/Curve2d.h"

namespace qel_detail {

namespace {

constexpr double ISO_TOLERANCE = 1.490116119385e-8;
constexpr double ISO_ANGLE_TOLERANCE = 1e-4;

QEL_IsoparametricType isoType(QEL_IsoparametricType direction, double value, QEL_Interval const* domain)
{
    if (domain == nullptr)
        return direction;
    if (std::fabs(value - (*domain)[0]) <= ISO_TOLERANCE)
        return static_cast<QEL_IsoparametricType>(direction | QEL_ISO_AT_FIRST_BOUND);
    if (std::fabs(value - (*domain)[1]) <= ISO_TOLERANCE)
        return static_cast<QEL_IsoparametricType>(direction | QEL_ISO_AT_SECOND_BOUND);
    return direction;
}

} // namespace

QEL_IsoparametricType getIsoType(QEL_Curve2d const& curve, QEL_Interval const* uDomain, QEL_Interval const* vDomain)
{
    const QEL_2dPoint s = curve.getPointAtStart();
    const QEL_2dPoint e = curve.getPointAtEnd();
    if (s == QEL_2dPoint::Unset || e == QEL_2dPoint::Unset)
        return QEL_ISO_NONE;
    const double dx = std::fabs(e.x - s.x);
    const double dy = std::fabs(e.y - s.y);
    if (!(dx <= ISO_TOLERANCE || dy <= ISO_TOLERANCE))
        return QEL_ISO_NONE;
    if (!curve.isLinear(ISO_TOLERANCE, ISO_ANGLE_TOLERANCE))
        return QEL_ISO_NONE;
    if (dy > dx)
        return isoType(QEL_ISO_U_CONSTANT, s.x, uDomain);
    return isoType(QEL_ISO_V_CONSTANT, s.y, vDomain);
}

} // namespace qel_detail
