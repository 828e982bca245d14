#pragma once

#include "qel/geometry/GeometryEnumerations.h"

class QEL_3dPoint;
class QEL_NurbsCurve3d_ptr;
class QEL_NurbsSurface3d_ptr;
class QEL_CVBlendLaw;

/// Lengthening and shortening NURBS curves and surfaces beyond or within their domains. The
/// objects behind the pointers change in place; false leaves them as they were.
namespace QEL_ExtrapolationUtils {

/// [a, b] becomes [a - amount, b + amount]; true without change for amount 0. False for an empty
/// pointer or an extension that fails (a negative amount).
bool extrapolateCurve(QEL_NurbsCurve3d_ptr curve, double const& amount);
/// The end moves to the parameter of the point's foot on the curve extended by a tenth of its
/// length, when the foot lies on that end's half or beyond it (else true, unchanged). False for an
/// empty pointer, an invalid curve, a side other than start or end, or when no foot can be had.
bool extrapolateCurve(QEL_NurbsCurve3d_ptr curve, QEL_CurveSide side, QEL_3dPoint const& point);
/// The side moves to the parameter of the point's foot on the surface's natural extension, when
/// that foot lies on the side's half or beyond it. False, unchanged, when no foot can be had.
bool extrapolateSurface(QEL_NurbsSurface3d_ptr surface, QEL_SurfaceSide side, QEL_3dPoint const& point);
/// The boundary curve of the side extended by the amount at both ends; the boundary row moves
/// onto its control points and the other rows follow by the law. False for an empty pointer,
/// side -1, an amount below 1e-5 or a failed extension.
bool extrapolateSurfaceEdge(QEL_NurbsSurface3d_ptr surface, QEL_SurfaceSide side, double const& amount,
                            QEL_CVBlendLaw const& law);
/// The same with one end of the boundary curve moved towards the point.
bool extrapolateSurfaceEdge(QEL_NurbsSurface3d_ptr surface, QEL_SurfaceSide side, QEL_CurveSide curveSide,
                            QEL_3dPoint const& point, QEL_CVBlendLaw const& law);
/// Both directions extended by factor times their domain length at both ends; true without
/// change for factor 0. False, unchanged, for an empty pointer or a failed extension.
bool extrapolateSurfaceFactor(QEL_NurbsSurface3d_ptr surface, double const& factor);
/// The short side of the more strongly tapered pair of opposite sides, when it is shorter than
/// 0.7 of its opposite, and the amount (1 - ratio) / 2 for extrapolateSurfaceEdge; otherwise -1
/// and amount 0, also for an empty pointer or a side whose length cannot be measured.
QEL_SurfaceSide recommendSurfaceEdge(QEL_NurbsSurface3d_ptr const& surface, double& amount);

} // namespace QEL_ExtrapolationUtils
