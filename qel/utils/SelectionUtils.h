#pragma once

#include "qel/geometry/Curve3d.h"
#include "qel/geometry/Geometry3d.h"
#include "qel/math/3dPoint.h"

class QEL_Line3d;

/// Picking and sketching on reference geometry (surfaces and meshes).
namespace QEL_SelectionUtils {
/// The hit of the ray on the references nearest to the pick point, or of each reference the foot
/// of the pick point where the ray misses it; the pick point itself when no reference qualifies.
/// False only for an empty list (hit untouched).
bool intersectReferences(ListOfQEL_Geometry3d_ptr const& references, QEL_3dPoint const& pick, QEL_Line3d const& ray,
                         QEL_3dPoint& hit);
/// The curve dropped onto the reference (a surface or a mesh) along the direction, or along the
/// reference's normals when alongNormals is set or the direction is unset or nearly zero: a
/// polyline for a polyline input, else one Bezier-like curve of the degree (1 to 32). Empty on
/// every refusal.
QEL_Curve3d_ptr projectCurveToReference(QEL_Curve3d_ptr const& curve, int degree, QEL_Geometry3d_ptr const& reference,
                                        bool alongNormals, QEL_3dVector const& direction);
} // namespace QEL_SelectionUtils
