#pragma once

#include "qel/geometry/Curve2dPoint.h"
#include "qel/geometry/Curve3dPoint.h"
#include "qel/geometry/Surface3dPoint.h"

/// How far two evaluated points are from meeting with geometric continuity of order 0 to 4: 0 when
/// they join with that continuity, growing with the defect. G0 is a distance, G1 and G3 are angles
/// in radians (opposite tangents and normals count as continuous), G2 and G4 relative differences
/// of curvature vectors in [0, 1]. The surface forms of G2 to G4 compare the normal sections of the two
/// surfaces by the plane through the point with normal d (getSectionCurvePoint). Every measure is the unset value when a record lacks the
/// derivatives it needs (G0: a position, G1 to G4: depth 1 to 4), when a direction or curvature
/// it needs cannot be formed, and never NaN. The order of the two records does not matter.
namespace QEL_Deviation {
/// The distance between the two positions.
///@{
double G0(const QEL_Curve2dPoint& a, const QEL_Curve2dPoint& b);
double G0(const QEL_Curve3dPoint& a, const QEL_Curve3dPoint& b);
double G0(const QEL_Surface3dPoint& a, const QEL_Surface3dPoint& b);
///@}
/// The angle between the tangent lines of curves, or between the normal lines of surfaces.
///@{
double G1(const QEL_Curve2dPoint& a, const QEL_Curve2dPoint& b);
double G1(const QEL_Curve3dPoint& a, const QEL_Curve3dPoint& b);
double G1(const QEL_Surface3dPoint& a, const QEL_Surface3dPoint& b);
///@}
/// The relative difference of the curvature vectors.
///@{
double G2(const QEL_Curve2dPoint& a, const QEL_Curve2dPoint& b);
double G2(const QEL_Curve3dPoint& a, const QEL_Curve3dPoint& b);
double G2(const QEL_Surface3dPoint& a, const QEL_Surface3dPoint& b, const QEL_3dVector& d);
///@}
/// The angle between the tangents of the mid-radius curves (each point moved halfway to its
/// centre of curvature).
///@{
double G3(const QEL_Curve2dPoint& a, const QEL_Curve2dPoint& b);
double G3(const QEL_Curve3dPoint& a, const QEL_Curve3dPoint& b);
double G3(const QEL_Surface3dPoint& a, const QEL_Surface3dPoint& b, const QEL_3dVector& d);
///@}
/// The relative difference of the curvature vectors of the mid-radius curves.
///@{
double G4(const QEL_Curve2dPoint& a, const QEL_Curve2dPoint& b);
double G4(const QEL_Curve3dPoint& a, const QEL_Curve3dPoint& b);
double G4(const QEL_Surface3dPoint& a, const QEL_Surface3dPoint& b, const QEL_3dVector& d);
///@}
} // namespace QEL_Deviation
