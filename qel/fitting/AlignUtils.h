#pragma once

#include "qel/foundation/ListOfNumbers.h"
#include "qel/geometry/Curve2dPoint.h"
#include "qel/geometry/Curve3dPoint.h"
#include "qel/math/2dPoint.h"
#include "qel/math/3dPoint.h"
#include "qel/nurbs/KnotVector.h"

class QEL_Line2d;
class QEL_Plane;

// Alignment of the ends of a clamped B-spline control polygon to targets, one order per call:
// the function of order k moves only the (k + 1)-th control point from each end and takes the
// ones before it as aligned, so callers run G0, G1, ... in turn on the same points.
//
// targets[0] / targets[1] are the curve points at the start / end (their derivative depth is the
// highest order they prescribe; a record never set prescribes nothing). planes[0] / planes[1],
// where not null, replace the target of that end by a mirror plane (a line in 2D): the end is put
// on it and leaves it perpendicularly. A blend factor of exactly 0 moves only the end control
// points; any other value lets the inner points follow the displacement. A scale factor of 0
// leaves the free magnitude of the new derivative to the current polygon; s scales it to |s|
// times the current one. The weights (one per control point) are read from G2 on.
//
// False, with the points unchanged, when the sizes of points, weights and knot vector disagree
// or the displacement of the inner points cannot be spread.
namespace QEL_AlignUtils {

bool alignCurveG0(ListOfQEL_2dPoint& points, QEL_ListOfDouble const& weights, QEL_KnotVector const& knots,
                  QEL_Curve2dPoint const* const targets, QEL_Line2d const** const planes, double blend);
bool alignCurveG0(ListOfQEL_3dPoint& points, QEL_ListOfDouble const& weights, QEL_KnotVector const& knots,
                  QEL_Curve3dPoint const* const targets, QEL_Plane const** const planes, double blend);

bool alignCurveG1(ListOfQEL_2dPoint& points, QEL_ListOfDouble const& weights, QEL_KnotVector const& knots,
                  QEL_Curve2dPoint const* const targets, QEL_Line2d const** const planes, double blend,
                  double const* const scales);
bool alignCurveG1(ListOfQEL_3dPoint& points, QEL_ListOfDouble const& weights, QEL_KnotVector const& knots,
                  QEL_Curve3dPoint const* const targets, QEL_Plane const** const planes, double blend,
                  double const* const scales);

bool alignCurveG2(ListOfQEL_2dPoint& points, QEL_ListOfDouble const& weights, QEL_KnotVector const& knots,
                  QEL_Curve2dPoint const* const targets, QEL_Line2d const** const planes, double blend,
                  double const* const scales);
bool alignCurveG2(ListOfQEL_3dPoint& points, QEL_ListOfDouble const& weights, QEL_KnotVector const& knots,
                  QEL_Curve3dPoint const* const targets, QEL_Plane const** const planes, double blend,
                  double const* const scales);

bool alignCurveG3(ListOfQEL_2dPoint& points, QEL_ListOfDouble const& weights, QEL_KnotVector const& knots,
                  QEL_Curve2dPoint const* const targets, QEL_Line2d const** const planes, double blend,
                  double const* const scales);
bool alignCurveG3(ListOfQEL_3dPoint& points, QEL_ListOfDouble const& weights, QEL_KnotVector const& knots,
                  QEL_Curve3dPoint const* const targets, QEL_Plane const** const planes, double blend,
                  double const* const scales);

bool alignCurveG4(ListOfQEL_2dPoint& points, QEL_ListOfDouble const& weights, QEL_KnotVector const& knots,
                  QEL_Curve2dPoint const* const targets, QEL_Line2d const** const planes, double blend,
                  double const* const scales);
bool alignCurveG4(ListOfQEL_3dPoint& points, QEL_ListOfDouble const& weights, QEL_KnotVector const& knots,
                  QEL_Curve3dPoint const* const targets, QEL_Plane const** const planes, double blend,
                  double const* const scales);

} // namespace QEL_AlignUtils
