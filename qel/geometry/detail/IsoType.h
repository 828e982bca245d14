#pragma once

#include "qel/geometry/GeometryEnumerations.h"

class QEL_Curve2d;
class QEL_Interval;

namespace qel_detail {

/// How a planar curve lies in a surface domain given by its u and v intervals (both null for an
/// empty surface): QEL_ISO_NONE unless the curve answers isLinear and its end points line up
/// with an axis; then constant u when it runs more in v than in u, else constant v, at the first
/// or second stored bound of that domain when the start point lies within 1.490116119385e-8 of it.
QEL_IsoparametricType getIsoType(QEL_Curve2d const& curve, QEL_Interval const* uDomain, QEL_Interval const* vDomain);

} // namespace qel_detail
