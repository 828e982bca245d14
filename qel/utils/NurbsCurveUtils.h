#pragma once

#include "qel/foundation/ListOfNumbers.h"

class QEL_BoundingBox2d;
class QEL_Curve2d_ptr;
class QEL_Curve3d_ptr;
class QEL_CurveOnSurface3d_ptr;
class QEL_NurbsCurve2d_ptr;
class QEL_NurbsCurve3d_ptr;
class QEL_Plane;
class QEL_PolylineCurve2d_ptr;
class QEL_PolylineCurve3d_ptr;
class ListOfQEL_NurbsCurve2d_ptr;
class ListOfQEL_NurbsCurve3d_ptr;

/// Joining, imaging and cutting NURBS curves. Free functions without state; the curves passed in
/// are changed in place only by connectCurves.
namespace QEL_NurbsCurveUtils {

/// Moves control points at the end of first and the start of second so that they meet with the
/// continuity: 0 position (both end points to their midpoint), 1 tangent (the neighbours shifted
/// onto one line through it), 2 to 4 the derivatives of a common target point (curvature and
/// above, matched geometrically). Above 4 acts as 4, below 0 does nothing. The order is limited
/// by what the curves can match: min(degree, count - 2, 4) for the one that reaches further.
/// Both ends must be clamped; one curve given twice is closed onto itself. A pair that cannot be
/// joined, or whose alignment fails, is left exactly as it was.
///@{
void connectCurves(QEL_NurbsCurve2d_ptr& first, QEL_NurbsCurve2d_ptr& second, int continuity);
void connectCurves(QEL_NurbsCurve3d_ptr& first, QEL_NurbsCurve3d_ptr& second, int continuity);
///@}
/// NURBS curves, or composites whose last (first curve) and first (second curve) segment is a
/// NURBS curve, changed in place; other kinds are left alone.
///@{
void connectCurves(QEL_Curve2d_ptr& first, QEL_Curve2d_ptr& second, int continuity);
void connectCurves(QEL_Curve3d_ptr& first, QEL_Curve3d_ptr& second, int continuity);
///@}
/// Curves on surfaces, joined through their NURBS parameter curves (or the end segments of
/// composite ones): on one surface (or none) in the parameter plane with the continuity; on two
/// surfaces the ends are first put onto domain sides lying within 2 % along their tangents, then
/// matched in space (a single end on a side stays, the other one goes to its foot point) and, for
/// continuity 1 and more, the neighbours turned towards a common tangent.
void connectCurves(QEL_CurveOnSurface3d_ptr& first, QEL_CurveOnSurface3d_ptr& second, int continuity);

/// The curve in the plane's own coordinates (the foot of each control point or vertex), with the
/// same parameterisation. NURBS, polyline and composite curves; other kinds, a composite with a
/// segment whose image fails and empty pointers give an empty pointer.
QEL_Curve2d_ptr getImageCurve(QEL_Curve3d_ptr const& curve, QEL_Plane const& plane);
/// Same knots, rational flag and weights; empty only for an empty pointer.
QEL_NurbsCurve2d_ptr getImageCurve(QEL_NurbsCurve3d_ptr const& curve, QEL_Plane const& plane);
/// Empty when the polyline has no parameter list.
QEL_PolylineCurve2d_ptr getImageCurve(QEL_PolylineCurve3d_ptr const& curve, QEL_Plane const& plane);

/// Replaces the list by the pieces between the parameters (increasing, inside the domain): one
/// copy of the curve without parameters. False, the list untouched, for an invalid curve; false
/// when a split fails, the list then holding the pieces made before it and the unsplit rest.
///@{
bool splitAtParameters(ListOfQEL_NurbsCurve2d_ptr& pieces, QEL_NurbsCurve2d_ptr const& curve,
                       QEL_ListOfDouble const& parameters);
bool splitAtParameters(ListOfQEL_NurbsCurve3d_ptr& pieces, QEL_NurbsCurve3d_ptr const& curve,
                       QEL_ListOfDouble const& parameters);
///@}
/// The same at the links, the inner knots where the curve is at most position continuous; the
/// flags go to getInnerDiscontinuities (knots only, geometric comparison).
///@{
bool splitAtLinks(ListOfQEL_NurbsCurve2d_ptr& pieces, QEL_NurbsCurve2d_ptr const& curve, bool knotsOnly,
                  bool geometric);
bool splitAtLinks(ListOfQEL_NurbsCurve3d_ptr& pieces, QEL_NurbsCurve3d_ptr const& curve, bool knotsOnly,
                  bool geometric);
///@}

/// Replaces the list by the pieces of the curve inside the closed box: the curve itself when the
/// box holds its control box, nothing when its control box misses the box's interior (touching
/// gives nothing), else the pieces between the crossings of the box sides whose middle lies in
/// the box, a piece through the seam of a closed curve joined into one.
void splitAtBoundary(QEL_NurbsCurve2d_ptr const& curve, QEL_BoundingBox2d const& box,
                     ListOfQEL_NurbsCurve2d_ptr& pieces);

} // namespace QEL_NurbsCurveUtils
