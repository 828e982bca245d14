#pragma once

#include "qel/foundation/ListOfNumbers.h"
#include "qel/geometry/Curve2dPoint.h"
#include "qel/geometry/Curve3dPoint.h"
#include "qel/foundation/MatrixOfDouble.h"
#include "qel/foundation/PointNets.h"
#include "qel/geometry/GeometryEnumerations.h"
#include "qel/math/2dPoint.h"
#include "qel/math/3dPoint.h"
#include "qel/nurbs/KnotVector.h"

#include <cstddef>

class QEL_Line2d;
class QEL_Plane;
class QEL_Strip_ptr;

/// Alignment of the ends of a clamped B-spline control polygon to targets, one order per call:
/// the function of order k moves only the (k + 1)-th control point from each end and takes the
/// ones before it as aligned, so callers run G0, G1, ... in turn on the same points.
///
/// targets[0] / targets[1] are the curve points at the start / end (their derivative depth is the
/// highest order they prescribe; a record never set prescribes nothing). planes[0] / planes[1],
/// where not null, replace the target of that end by a mirror plane (a line in 2D): the end is put
/// on it and leaves it perpendicularly. A blend factor of exactly 0 moves only the end control
/// points; any other value lets the inner points follow the displacement. A scale factor of 0
/// leaves the free magnitude of the new derivative to the current polygon; s scales it to |s|
/// times the current one. The weights (one per control point) are read from G2 on.
///
/// False, with the points unchanged, when the sizes of points, weights and knot vector disagree
/// or the displacement of the inner points cannot be spread.
namespace QEL_AlignUtils {

/// Order 0: puts the end control points on the target positions (or their planes).
///@{
bool alignCurveG0(ListOfQEL_2dPoint& points, QEL_ListOfDouble const& weights, QEL_KnotVector const& knots,
                  QEL_Curve2dPoint const* const targets, QEL_Line2d const** const planes, double blend);
bool alignCurveG0(ListOfQEL_3dPoint& points, QEL_ListOfDouble const& weights, QEL_KnotVector const& knots,
                  QEL_Curve3dPoint const* const targets, QEL_Plane const** const planes, double blend);
///@}

/// Order 1: moves the second control point from each end so that the end tangent is the target's
/// (or perpendicular to the plane), scaled by scales (two entries, null for none).
///@{
bool alignCurveG1(ListOfQEL_2dPoint& points, QEL_ListOfDouble const& weights, QEL_KnotVector const& knots,
                  QEL_Curve2dPoint const* const targets, QEL_Line2d const** const planes, double blend,
                  double const* const scales);
bool alignCurveG1(ListOfQEL_3dPoint& points, QEL_ListOfDouble const& weights, QEL_KnotVector const& knots,
                  QEL_Curve3dPoint const* const targets, QEL_Plane const** const planes, double blend,
                  double const* const scales);
///@}

/// Order 2: the same for the third control point from each end and the target's curvature.
///@{
bool alignCurveG2(ListOfQEL_2dPoint& points, QEL_ListOfDouble const& weights, QEL_KnotVector const& knots,
                  QEL_Curve2dPoint const* const targets, QEL_Line2d const** const planes, double blend,
                  double const* const scales);
bool alignCurveG2(ListOfQEL_3dPoint& points, QEL_ListOfDouble const& weights, QEL_KnotVector const& knots,
                  QEL_Curve3dPoint const* const targets, QEL_Plane const** const planes, double blend,
                  double const* const scales);
///@}

/// Order 3: the same for the fourth control point from each end and the target's third derivative.
///@{
bool alignCurveG3(ListOfQEL_2dPoint& points, QEL_ListOfDouble const& weights, QEL_KnotVector const& knots,
                  QEL_Curve2dPoint const* const targets, QEL_Line2d const** const planes, double blend,
                  double const* const scales);
bool alignCurveG3(ListOfQEL_3dPoint& points, QEL_ListOfDouble const& weights, QEL_KnotVector const& knots,
                  QEL_Curve3dPoint const* const targets, QEL_Plane const** const planes, double blend,
                  double const* const scales);
///@}

/// Order 4: the same for the fifth control point from each end and the target's fourth derivative.
///@{
bool alignCurveG4(ListOfQEL_2dPoint& points, QEL_ListOfDouble const& weights, QEL_KnotVector const& knots,
                  QEL_Curve2dPoint const* const targets, QEL_Line2d const** const planes, double blend,
                  double const* const scales);
bool alignCurveG4(ListOfQEL_3dPoint& points, QEL_ListOfDouble const& weights, QEL_KnotVector const& knots,
                  QEL_Curve3dPoint const* const targets, QEL_Plane const** const planes, double blend,
                  double const* const scales);
///@}

/// Alignment of the sides of a control net to targets, one order per call: the function of order
/// k recomputes row k of every side it aligns (row 0 is the boundary row, counted inward) and
/// takes rows 0 .. k-1 as aligned, so callers run G0, G1, ... in turn on the same net.
///
/// The net has one matrix row per u control point and one column per v control point, the
/// weights the same shape. Arrays by direction have two entries (u, v), arrays by side four,
/// indexed by QEL_SurfaceSide. A side is aligned only when its cross direction is open
/// (seamContinuity < 0); its target is its plane (a mirror plane: the net and its mirror image join
/// with the continuity) or else its strip, whose stripParameters match fitParameters of the
/// direction along the side entry by entry. A row along a closed direction is fitted closed.
/// A blend factor of exactly 0 moves only the aligned rows; any other value lets the rest of the
/// net follow their displacement.
///
/// False, with the net unchanged, when the arguments do not fit together (shapes, knot vectors,
/// weights that are not positive) or the displacement cannot be spread into the net. Sides that
/// cannot be aligned are left alone without a report.
bool alignSurfaceG0(MatrixOfQEL_3dPoint& net, QEL_MatrixOfDouble const& weights,
                    QEL_KnotVector const* const knotVectors, int const* const seamContinuity,
                    QEL_Strip_ptr const* const strips, QEL_Plane const** const planes,
                    QEL_ListOfDouble const* const fitParameters, QEL_ListOfDouble const* const stripParameters,
                    double blendFactor, int const* const exactDepth);

/// endContinuity: continuity at the start [0] and end [1] of each side's row (its corners).
/// formulaDepth: up to this order the cross derivatives come from the strip's germ, above it the
/// existing rows are projected (along projectionDirection, unless that is the zero vector).
/// scaleFactors: the factors of the order at each side's start and end, 0 for none. smoothFactor:
/// the bending weight of the row fit. invert (G1 only) reverses a side's cross tangent.
bool alignSurfaceG1(MatrixOfQEL_3dPoint& net, QEL_MatrixOfDouble const& weights,
                    QEL_KnotVector const* const knotVectors, int const* const seamContinuity,
                    QEL_Strip_ptr const* const strips, QEL_Plane const** const planes,
                    QEL_ListOfDouble const* const fitParameters, QEL_ListOfDouble const* const stripParameters,
                    double blendFactor, int const* const exactDepth, int const (*const endContinuity)[2],
                    int const* const formulaDepth, QEL_3dVector const& projectionDirection,
                    double const (*const scaleFactors)[2], double const* const smoothFactor,
                    bool const* const invert);

/// Orders 2, 3 and 4: as alignSurfaceG1 (without invert) for rows 2, 3 and 4.
///@{
bool alignSurfaceG2(MatrixOfQEL_3dPoint& net, QEL_MatrixOfDouble const& weights,
                    QEL_KnotVector const* const knotVectors, int const* const seamContinuity,
                    QEL_Strip_ptr const* const strips, QEL_Plane const** const planes,
                    QEL_ListOfDouble const* const fitParameters, QEL_ListOfDouble const* const stripParameters,
                    double blendFactor, int const* const exactDepth, int const (*const endContinuity)[2],
                    int const* const formulaDepth, QEL_3dVector const& projectionDirection,
                    double const (*const scaleFactors)[2], double const* const smoothFactor);
bool alignSurfaceG3(MatrixOfQEL_3dPoint& net, QEL_MatrixOfDouble const& weights,
                    QEL_KnotVector const* const knotVectors, int const* const seamContinuity,
                    QEL_Strip_ptr const* const strips, QEL_Plane const** const planes,
                    QEL_ListOfDouble const* const fitParameters, QEL_ListOfDouble const* const stripParameters,
                    double blendFactor, int const* const exactDepth, int const (*const endContinuity)[2],
                    int const* const formulaDepth, QEL_3dVector const& projectionDirection,
                    double const (*const scaleFactors)[2], double const* const smoothFactor);
bool alignSurfaceG4(MatrixOfQEL_3dPoint& net, QEL_MatrixOfDouble const& weights,
                    QEL_KnotVector const* const knotVectors, int const* const seamContinuity,
                    QEL_Strip_ptr const* const strips, QEL_Plane const** const planes,
                    QEL_ListOfDouble const* const fitParameters, QEL_ListOfDouble const* const stripParameters,
                    double blendFactor, int const* const exactDepth, int const (*const endContinuity)[2],
                    int const* const formulaDepth, QEL_3dVector const& projectionDirection,
                    double const (*const scaleFactors)[2], double const* const smoothFactor);
///@}

/// Row k of a side, counted inward from it, in increasing index order; false for a side or row
/// the matrix does not have (the row then untouched).
///@{
bool extractRow(QEL_SurfaceSide side, std::size_t k, MatrixOfQEL_3dPoint const& net, ListOfQEL_3dPoint& row);
bool extractRow(QEL_SurfaceSide side, std::size_t k, QEL_MatrixOfDouble const& weights, QEL_ListOfDouble& row);
///@}

} // namespace QEL_AlignUtils
