#pragma once

#include "qel/foundation/ListOfNumbers.h"
#include "qel/math/2dPoint.h"
#include "qel/math/3dPoint.h"
#include "qel/nurbs/NurbsCurve2d.h"

class QEL_Plane;

/// Intersections in the plane and against a plane: two segments or lines with a classification of
/// the result, two polylines, two NURBS curves (recursive subdivision of copies refined in place,
/// then Newton refinement), and the crossings of a spatial polyline with a plane.
namespace QEL_IntersectionUtils {

/// A bit set; lists and curves give the OR of their pairs' classes.
enum IntersectionClass : int {
    NoIntersection = 0,
    /// A single crossing point (lists and curves: at least one).
    CrossingPoint = 1,
    /// Parallel segments whose extents overlap along the first one.
    Parallel = 2,
    /// With Parallel: the segments lie on one line (within 1e-5).
    CollinearBit = 4,
    Coincident = 6,
    /// Invalid input or a failed refinement (NURBS curves only).
    Failure = 65536
};

/// A piece of a NURBS curve that is refined in place: index ranges into the control points and
/// stored knots of a copy shared by every proxy of the same curve. Its parameter range is
/// [knot(firstKnot), knot(lastKnot)].
struct NurbsCurve2dInPlaceProxy {
    /// The first and last control point of the piece.
    ///@{
    int firstControlPoint = 0;
    int lastControlPoint = 0;
    ///@}
    /// The stored knots that bound the piece's parameter range.
    ///@{
    int firstKnot = 0;
    int lastKnot = 0;
    ///@}
    /// The shared copy the piece lies in.
    QEL_NurbsCurve2d_ptr curve;
};

/// One curve's state in the subdivision.
struct SubcurveData {
    /// The piece being searched.
    NurbsCurve2dInPlaceProxy* proxy = nullptr;
    /// Receives the parameters found on this curve.
    QEL_ListOfDouble* parameters = nullptr;
    /// Knots inserted by splits of this very piece.
    int insertedKnots = 0;
    /// Splits left to the whole search, shared by both curves and every piece; null for no limit.
    /// A split beyond it fails, so that curves that overlap over a long stretch (which would split
    /// down to the length limit everywhere) end with Failure in bounded time.
    int* splitsLeft = nullptr;
};

/// The segments a1-a2 and b1-b2 (or, asLines, the lines through them). Crossing lines write their
/// crossing, also when it lies outside a segment (which counts within 1e-5 of both). Parallel pairs
/// write nothing and are Parallel when their extents overlap (always as lines), Coincident when
/// both ends of b also lie within 1e-5 of a's line. Points that are not finite meet nothing.
IntersectionClass intersection(QEL_2dPoint a1, QEL_2dPoint a2, QEL_2dPoint b1, QEL_2dPoint b2, bool asLines,
                               QEL_2dPoint& crossing);
/// Every segment pair of two polylines: the crossings (each once) with their parameters on A
/// (segment index plus the fraction along it), and the overlaps of collinear pairs as start and
/// end points in coincident. The outputs are replaced.
IntersectionClass intersection(ListOfQEL_2dPoint const& A, ListOfQEL_2dPoint const& B, ListOfQEL_2dPoint& points,
                               QEL_ListOfDouble& parametersOnA, ListOfQEL_2dPoint& coincident);
/// The crossings of two NURBS curves with their parameters on both. Failure for an empty pointer
/// or an invalid curve (outputs untouched), and when a split or the refinement of a found point
/// fails (the lists keep what was found).
IntersectionClass intersection(QEL_NurbsCurve2d_ptr const& A, QEL_NurbsCurve2d_ptr const& B,
                               ListOfQEL_2dPoint& points, QEL_ListOfDouble& parametersOnA,
                               QEL_ListOfDouble& parametersOnB);
/// The overlap of two collinear segments, from start to end in the direction of a.
void determineCoincidentalArea(QEL_2dPoint a1, QEL_2dPoint a2, QEL_2dPoint b1, QEL_2dPoint b2, QEL_2dPoint& start,
                               QEL_2dPoint& end);
/// The subdivision of two pieces: class bits, Failure set when a split failed.
int intersectInPlace(SubcurveData& A, SubcurveData& B, ListOfQEL_2dPoint& points, int depth);
/// Splits the piece at its middle parameter by knot insertion into the shared copy; the piece's
/// indices follow the inserted knots, left and right describe its halves, inserted counts the knots.
bool splitInPlace(NurbsCurve2dInPlaceProxy& piece, NurbsCurve2dInPlaceProxy& left, NurbsCurve2dInPlaceProxy& right,
                  int& inserted);
/// Newton iteration for A(u) = B(v) from the starts (moved into the domains): true when the points
/// meet within pointTol or the steps fall below parameterTol; false on a failed evaluation, a
/// Jacobian determinant of at most 1e-5, the iteration limit or when stuck at a domain end. u and v
/// hold the last finite iterate.
bool improveAccurancy(QEL_NurbsCurve2d_ptr const& A, QEL_NurbsCurve2d_ptr const& B, double startA, double startB,
                      double& u, double& v, double pointTol, double parameterTol, int iterationLimit);

/// Crossings of the polyline with the plane: a segment whose end point lies on the plane or whose
/// ends lie on opposite sides is crossed; a first point on the plane adds one to the count. Each
/// output is optional; with only the flag the walk stops at the first crossing. Segment indices
/// come in descending order.
void calculateIntersectionInformation(QEL_Plane const& plane, ListOfQEL_3dPoint const& points, bool* crosses,
                                      int* count, QEL_ListOfInt* segments);
/// Whether the polyline crosses the plane (as calculateIntersectionInformation).
bool isIntersecting(ListOfQEL_3dPoint const& points, QEL_Plane const& plane);
/// The number of crossings of the polyline with the plane.
int numberOfIntersections(ListOfQEL_3dPoint const& points, QEL_Plane const& plane);
/// The indices of the segments that cross the plane, in descending order.
QEL_ListOfInt intersectedSegments(ListOfQEL_3dPoint const& points, QEL_Plane const& plane);

} // namespace QEL_IntersectionUtils
