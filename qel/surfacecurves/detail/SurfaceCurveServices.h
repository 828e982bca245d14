#pragma once

#include "qel/geometry/GeometryEnumerations.h"

class QEL_2dPoint;
class QEL_BoundingBox2d;
class QEL_Curve2d_ptr;

namespace qel_detail {

/// The distance and intersection searches the surface curves call, in one place, with the
/// signatures of their owner. Both forward to the distance utilities (the tight box is false when
/// the curve gives none).
/// Tests may put a closed-form stand-in in place of an entry and must put the default back.
struct SurfaceCurveServices {
    /// A tight box of the curve's points (tighter than its control box); false when none.
    using EvalBoundingBox2d = bool (*)(QEL_Curve2d_ptr const& curve, QEL_BoundingBox2d& box);
    /// The global closest point of p on the plane curve; unset foot, parameter and distance and
    /// side -1 when there is none (the optional outputs only where given).
    using ClosestPoint2d = void (*)(QEL_2dPoint const& p, QEL_Curve2d_ptr const& curve, QEL_2dPoint& closest,
                                    double* t, double* distance, QEL_CurveSide* side);

    static EvalBoundingBox2d evalBoundingBox;
    static ClosestPoint2d closestPoint;

    static bool defaultEvalBoundingBox(QEL_Curve2d_ptr const& curve, QEL_BoundingBox2d& box);
    static void defaultClosestPoint(QEL_2dPoint const& p, QEL_Curve2d_ptr const& curve, QEL_2dPoint& closest,
                                    double* t, double* distance, QEL_CurveSide* side);
};

} // namespace qel_detail
