#pragma once

#include <cmath>

#include "qel/geometry/Curve3dPoint.h"
#include "qel/geometry/Surface3dPoint.h"

/// The frames in which the blend creator turns its boundary conditions by an angle.
namespace qel_detail {

/// A place along a strip where the scaling law takes a value, with zero slope when flagged.
struct ScalingStation {
    double t;
    double value;
    bool flag;
};

/// T: the unit tangent along the strip (the germ's second parameter); C: T x normal, unit, turned
/// over with the cross orientation.
inline void stripFrame(QEL_Surface3dPoint const& point, bool turn, QEL_3dVector& tangent, QEL_3dVector& across)
{
    const QEL_3dVector along = point.Derivative(0, 1);
    tangent = along.normalized();
    across = CrossProduct(along, point.getNormal()).normalize();
    if (turn)
        across.negate();
}

/// The germ's curve point that leaves at the angle from the tangent towards C; the tangent is
/// taken backwards when the piece lies before the point.
inline QEL_Curve3dPoint blendConditionAtAngle(QEL_Surface3dPoint const& point, double angle, bool backwards, bool turn)
{
    QEL_3dVector tangent;
    QEL_3dVector across;
    stripFrame(point, turn, tangent, across);
    if (backwards)
        tangent.negate();
    return point.getCurvePoint(tangent * std::cos(angle) + across * std::sin(angle));
}

} // namespace qel_detail
