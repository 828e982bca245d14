#pragma once

#include <cstddef>

#include "qel/foundation/ListOfNumbers.h"
#include "qel/foundation/MatrixOfNumbers.h"
#include "qel/foundation/PointNets.h"
#include "qel/geometry/GeometryEnumerations.h"
#include "qel/math/2dPoint.h"
#include "qel/math/3dPoint.h"
#include "qel/math/Interval.h"

class QEL_BoundingBox2d;
class QEL_BoundingBox3d;
class QEL_BoundingCuboid;
class QEL_Circle3d;
class QEL_Cone;
class QEL_Curve1d_ptr;
class QEL_Curve2d_ptr;
class QEL_Curve3d_ptr;
class QEL_Geometry_ptr;
class QEL_Geometry3d_ptr;
class QEL_Face_ptr;
class QEL_Line2d;
class QEL_Line3d;
class ListOfQEL_MeshAdapterParameter;
class QEL_MeshAdapterParameter;
class QEL_MeshAdapter_ptr;
class QEL_MultiFace_ptr;
class QEL_Plane;
class QEL_NurbsCurve3d_ptr;
class QEL_Polyline2d;
class QEL_Polyline3d;
class QEL_PolylineCurve2d_ptr;
class QEL_PolylineCurve3d_ptr;
class QEL_Surface3d_ptr;
class QEL_SurfaceCurve_ptr;
class ListOfQEL_Surface3d_ptr;

namespace qel_detail {
struct DistUtilsAccess;
}

/// Distances and closest points: points against segments, polygons, curves, surfaces, point nets
/// and primitives, and the small lookups every distance function shares.
///
/// Conventions of every function:
/// - Global forms take the geometry alone and sample it (at least MinSize samples, per direction
///   for surfaces); sampled forms take the caller's samples; local forms a start and a search range
///   per direction (in and out: a range that does not contain the start is first replaced by the
///   G1 range around it, and the search never leaves it).
/// - On NURBS curves and surfaces the global and sampled forms return the global closest point
///   over the range the samples span, not only the local minimum the samples lead to.
/// - The foot (or returned distance) is written on success and on failure, pointer results only
///   when not null. Failure (invalid or null geometry, empty or unequal sample lists): unset foot,
///   parameters and distance, sides -1, ranges as passed in.
/// - Sides compare the final parameter exactly with the domain: 0 at its first end, 1 at its
///   second, -1 elsewhere.
///
/// Then the intersections of lines, circles, planes and cones with triangles, quads, point nets,
/// boxes, polylines, curves, surfaces, faces and meshes. Conventions of every intersection function:
/// - A line is valid only with a unit direction; it is infinite both ways. A circle is valid
///   with a valid plane and a positive radius. An invalid probe or target gives false with
///   nothing written.
/// - Global forms test the target's box first and sample it 30 x 30; sampled forms start from
///   the first pierced net cell (all pierced cells for intersectionPoints), else from the net
///   border point nearest to the probe; local forms iterate from start inside the ranges (in
///   and out; a range that does not hold the start is first replaced by the G1 range).
/// - A local solve writes the point (the midpoint of the surface point and its foot on the
///   probe) and uv on both outcomes; true only when it converged onto the probe.
/// - All-points forms keep the first of the points whose parameters agree within the snap
///   tolerances. Sampled all-points forms clear their lists first; global ones leave them as
///   they were when the validity or box test fails.
class QEL_DistUtils {
public:
    /// The foot of point on the segment [a, b]: segment parameter 0 (foot a) for a degenerate
    /// segment or a projection before a, 1 (foot b) beyond b, else the projection's fraction.
    /// parameter and distance are written when not null; foot must hold dimension doubles.
    static void closestPoint(size_t dimension, double const* point, double const* a, double const* b, double* foot,
                             double* parameter, double* distance);

    /// Lookups between fractional sample indices and parameters. An index outside [0, n - 1] or
    /// unset, and an empty list, give the unset value (an unset interval, false).
    ///@{
    static double getParameter(QEL_ListOfDouble const& parameters, double const& index);
    static double getParameter(QEL_PolylineCurve2d_ptr const& curve, double const& index);
    static double getParameter(QEL_PolylineCurve3d_ptr const& curve, double const& index);
    static QEL_2dPoint getParameter(QEL_ListOfDouble const& u, QEL_ListOfDouble const& v, QEL_2dPoint const& index);
    ///@}
    /// The fractional index of t: 0 at or below the first parameter, n - 1 at or above the last;
    /// unset for an empty list, a list that does not increase there, or t not a number.
    ///@{
    static double getPolyParameter(QEL_ListOfDouble const& parameters, double t);
    static QEL_2dPoint getNetParameter(QEL_ListOfDouble const& u, QEL_ListOfDouble const& v, double s, double t);
    ///@}
    /// The parameters from n samples before the segment (sample) of the index to n after it,
    /// clamped to the list.
    ///@{
    static QEL_Interval getRange(QEL_ListOfDouble const& parameters, double index, size_t n);
    static QEL_Interval getRange(QEL_ListOfDouble const& parameters, size_t index, size_t n);
    ///@}
    /// Whether the index is exactly the first or the last sample (in u or in v for a net index);
    /// false for an empty list.
    ///@{
    static bool atBorder(QEL_ListOfDouble const& parameters, double const& index);
    static bool atBorder(QEL_ListOfDouble const& u, QEL_ListOfDouble const& v, QEL_2dPoint const& index);
    ///@}

    /// Point on segments: parameter in [0, 1].
    ///@{
    static void closestPoint(double const& point, double const& a, double const& b, double& foot, double* t,
                             double* dist);
    static void closestPoint(QEL_2dPoint const& point, QEL_2dPoint const& a, QEL_2dPoint const& b, QEL_2dPoint& foot,
                             double* t, double* dist);
    static void closestPoint(QEL_3dPoint const& point, QEL_3dPoint const& a, QEL_3dPoint const& b, QEL_3dPoint& foot,
                             double* t, double* dist);
    ///@}
    /// Point on polygons: t is the fractional vertex index; the earlier segment wins ties.
    ///@{
    static void closestPoint(double const& point, QEL_ListOfDouble const& values, double& foot, double* t,
                             double* dist);
    static void closestPoint(QEL_2dPoint const& point, ListOfQEL_2dPoint const& points, QEL_2dPoint& foot, double* t,
                             double* dist);
    static void closestPoint(QEL_2dPoint const& point, QEL_Polyline2d const& polyline, QEL_2dPoint& foot, double* t,
                             double* dist);
    static void closestPoint(QEL_3dPoint const& point, ListOfQEL_3dPoint const& points, QEL_3dPoint& foot, double* t,
                             double* dist);
    static void closestPoint(QEL_3dPoint const& point, QEL_Polyline3d const& polyline, QEL_3dPoint& foot, double* t,
                             double* dist);
    ///@}

    /// Point on curves, global, sampled and local. Surface curves are searched in the parameter
    /// plane of their surface; polyline curves (global forms) are projected exactly.
    ///@{
    static void closestPoint(double const& point, QEL_Curve1d_ptr const& curve, double& foot, double* t, double* dist,
                             QEL_CurveSide* side);
    static void closestPoint(double const& point, QEL_Curve1d_ptr const& curve, QEL_ListOfDouble const& parameters,
                             QEL_ListOfDouble const& values, double& foot, double* t, double* dist,
                             QEL_CurveSide* side);
    static void closestPoint(double const& point, QEL_Curve1d_ptr const& curve, double start, QEL_Interval& range,
                             double& foot, double* t, double* dist, QEL_CurveSide* side);
    static void closestPoint(QEL_2dPoint const& point, QEL_Curve2d_ptr const& curve, QEL_2dPoint& foot, double* t,
                             double* dist, QEL_CurveSide* side);
    static void closestPoint(QEL_2dPoint const& point, QEL_Curve2d_ptr const& curve,
                             QEL_ListOfDouble const& parameters, ListOfQEL_2dPoint const& points, QEL_2dPoint& foot,
                             double* t, double* dist, QEL_CurveSide* side);
    static void closestPoint(QEL_2dPoint const& point, QEL_Curve2d_ptr const& curve, double start,
                             QEL_Interval& range, QEL_2dPoint& foot, double* t, double* dist, QEL_CurveSide* side);
    static void closestPoint(QEL_2dPoint const& point, QEL_SurfaceCurve_ptr const& curve, QEL_2dPoint& foot,
                             double* t, double* dist, QEL_CurveSide* side);
    static void closestPoint(QEL_2dPoint const& point, QEL_SurfaceCurve_ptr const& curve,
                             QEL_ListOfDouble const& parameters, ListOfQEL_2dPoint const& points, QEL_2dPoint& foot,
                             double* t, double* dist, QEL_CurveSide* side);
    static void closestPoint(QEL_2dPoint const& point, QEL_SurfaceCurve_ptr const& curve, double start,
                             QEL_Interval& range, QEL_2dPoint& foot, double* t, double* dist, QEL_CurveSide* side);
    static void closestPoint(QEL_3dPoint const& point, QEL_Curve3d_ptr const& curve, QEL_3dPoint& foot, double* t,
                             double* dist, QEL_CurveSide* side);
    static void closestPoint(QEL_3dPoint const& point, QEL_Curve3d_ptr const& curve,
                             QEL_ListOfDouble const& parameters, ListOfQEL_3dPoint const& points, QEL_3dPoint& foot,
                             double* t, double* dist, QEL_CurveSide* side);
    static void closestPoint(QEL_3dPoint const& point, QEL_Curve3d_ptr const& curve, double start,
                             QEL_Interval& range, QEL_3dPoint& foot, double* t, double* dist, QEL_CurveSide* side);
    ///@}

    /// Primitives. Weights are barycentric (first, second, third vertex); quad parameters (s, t)
    /// have A = (0, 0), B = (0, 1), C = (1, 0), D = (1, 1).
    ///@{
    static void closestPoint(QEL_3dPoint const& point, QEL_3dPoint const& a, QEL_3dPoint const& b,
                             QEL_3dPoint const& c, QEL_3dPoint& foot, QEL_3dPoint* weights, double* dist);
    static void closestPoint(QEL_3dPoint const& point, QEL_3dPoint const& a, QEL_3dPoint const& b,
                             QEL_3dPoint const& c, QEL_3dPoint const& d, QEL_3dPoint& foot, QEL_2dPoint* st,
                             double* dist);
    ///@}
    /// The point of the triangle whose linearly interpolated vertex normal passes through point.
    static void closestPoint(QEL_3dPoint const& point, QEL_3dPoint const& a, QEL_3dPoint const& b,
                             QEL_3dPoint const& c, QEL_3dVector const& na, QEL_3dVector const& nb,
                             QEL_3dVector const& nc, QEL_3dPoint& foot, QEL_3dPoint* weights, double* dist);
    /// The point of a segment nearest to a line, a circle, or where it meets a cone (else its end
    /// nearer to the cone); dist is from that point to the primitive.
    ///@{
    static void closestPoint(QEL_Line3d const& line, QEL_3dPoint const& s0, QEL_3dPoint const& s1,
                             QEL_3dPoint& foot, double* t, double* dist);
    static void closestPoint(QEL_Circle3d const& circle, QEL_3dPoint const& s0, QEL_3dPoint const& s1,
                             QEL_3dPoint& foot, double* t, double* dist);
    static void closestPoint(QEL_Cone const& cone, QEL_3dPoint const& s0, QEL_3dPoint const& s1, QEL_3dPoint& foot,
                             double* t, double* dist);
    ///@}
    /// The point of a polyline nearest to a line (a circle), index its fractional vertex index;
    /// dist is from that point to the primitive.
    ///@{
    static void closestPoint(QEL_Line3d const& line, ListOfQEL_3dPoint const& points, QEL_3dPoint& foot,
                             double* index, double* dist);
    static void closestPoint(QEL_Circle3d const& circle, ListOfQEL_3dPoint const& points, QEL_3dPoint& foot,
                             double* index, double* dist);
    ///@}
    /// The point of the net's four border polylines nearest to the line (circle).
    ///@{
    static void closestEdgePoint(QEL_Line3d const& line, MatrixOfQEL_3dPoint const& net, QEL_3dPoint& foot,
                                 QEL_2dPoint* netIndex, double* dist);
    static void closestEdgePoint(QEL_Circle3d const& circle, MatrixOfQEL_3dPoint const& net, QEL_3dPoint& foot,
                                 QEL_2dPoint* netIndex, double* dist);
    ///@}

    /// Point on surfaces. sides points to two sides (u, v). The sampled form needs u and v counts
    /// equal to the net's rows and columns; a foot on exactly one domain border slides along it.
    ///@{
    static void closestPoint(QEL_3dPoint const& point, MatrixOfQEL_3dPoint const& net, QEL_3dPoint& foot,
                             QEL_2dPoint* netIndex, double* dist);
    static void closestPoint(QEL_3dPoint const& point, QEL_Surface3d_ptr const& surface, QEL_3dPoint& foot,
                             QEL_2dPoint* uv, double* dist, QEL_CurveSide* const sides);
    static void closestPoint(QEL_3dPoint const& point, QEL_Surface3d_ptr const& surface, QEL_ListOfDouble const& u,
                             QEL_ListOfDouble const& v, MatrixOfQEL_3dPoint const& net, QEL_3dPoint& foot,
                             QEL_2dPoint* uv, double* dist, QEL_CurveSide* const sides);
    static void closestPoint(QEL_3dPoint const& point, QEL_Surface3d_ptr const& surface, QEL_2dPoint const& start,
                             QEL_Interval& uRange, QEL_Interval& vRange, QEL_3dPoint& foot, QEL_2dPoint* uv,
                             double* dist, QEL_CurveSide* const sides);
    ///@}
    /// index is in and out: the surface tried first, then the winner.
    ///@{
    static void closestPoint(QEL_3dPoint const& point, ListOfQEL_Surface3d_ptr const& surfaces, size_t& index,
                             QEL_3dPoint& foot, QEL_2dPoint* uv, double* dist, QEL_CurveSide* const sides);
    static void closestPoint(QEL_3dPoint const& point, ListOfQEL_Surface3d_ptr const& surfaces,
                             ListOfQEL_ListOfDouble const& uLists, ListOfQEL_ListOfDouble const& vLists,
                             ListOfMatrixOfQEL_3dPoint const& nets, size_t& index, QEL_3dPoint& foot, QEL_2dPoint* uv,
                             double* dist, QEL_CurveSide* const sides);
    ///@}

    // Intersections of lines and circles with triangles, quads, point nets, boxes and surfaces;
    // their conventions are in the class comment.

    /// Triangle (p0, p1, p2): barycentric (b0, b1, b2), (0, 0, 0) when the probe does not cross
    /// the triangle's plane there. The line writes its plane crossing also on a miss.
    ///@{
    static bool intersectionPoint(QEL_Line3d const& line, QEL_3dPoint const& p0, QEL_3dPoint const& p1,
                                  QEL_3dPoint const& p2, QEL_3dPoint& point, QEL_3dPoint* barycentric);
    static bool intersectionPoint(QEL_Circle3d const& circle, QEL_3dPoint const& p0, QEL_3dPoint const& p1,
                                  QEL_3dPoint const& p2, QEL_3dPoint& point, QEL_3dPoint* barycentric);
    ///@}
    /// Quad p00, p01, p10, p11 as four flat triangles around its centroid; (s, t) is (0, 0) at p00,
    /// (0, 1) at p01, (1, 0) at p10, and (0.5, 0.5) after a miss. The point is not to be read after
    /// a miss.
    ///@{
    static bool intersectionPoint(QEL_Line3d const& line, QEL_3dPoint const& p00, QEL_3dPoint const& p01,
                                  QEL_3dPoint const& p10, QEL_3dPoint const& p11, QEL_3dPoint& point,
                                  QEL_2dPoint* st);
    static bool intersectionPoint(QEL_Circle3d const& circle, QEL_3dPoint const& p00, QEL_3dPoint const& p01,
                                  QEL_3dPoint const& p10, QEL_3dPoint const& p11, QEL_3dPoint& point,
                                  QEL_2dPoint* st);
    ///@}
    /// The first pierced cell in row-major order; netIndex (i + s, j + t).
    ///@{
    static bool intersectionPoint(QEL_Line3d const& line, MatrixOfQEL_3dPoint const& net, QEL_3dPoint& point,
                                  QEL_2dPoint* netIndex);
    static bool intersectionPoint(QEL_Circle3d const& circle, MatrixOfQEL_3dPoint const& net, QEL_3dPoint& point,
                                  QEL_2dPoint* netIndex);
    ///@}
    /// Whether the probe crosses a face of the box (a circle wholly inside crosses none).
    ///@{
    static bool intersection(QEL_Line3d const& line, QEL_BoundingBox3d const& box);
    static bool intersection(QEL_Circle3d const& circle, QEL_BoundingBox3d const& box);
    static bool intersection(QEL_Line3d const& line, QEL_BoundingCuboid const& box);
    static bool intersection(QEL_Circle3d const& circle, QEL_BoundingCuboid const& box);
    ///@}

    /// Line against surface: global, sampled and local.
    ///@{
    static bool intersectionPoint(QEL_Line3d const& line, QEL_Surface3d_ptr const& surface, QEL_3dPoint& point,
                                  QEL_2dPoint* uv);
    static bool intersectionPoint(QEL_Line3d const& line, QEL_Surface3d_ptr const& surface,
                                  QEL_ListOfDouble const& u, QEL_ListOfDouble const& v, MatrixOfQEL_3dPoint const& net,
                                  QEL_3dPoint& point, QEL_2dPoint* uv);
    static bool intersectionPoint(QEL_Line3d const& line, QEL_Surface3d_ptr const& surface, QEL_2dPoint const& start,
                                  QEL_Interval& uRange, QEL_Interval& vRange, QEL_3dPoint& point, QEL_2dPoint* uv);
    static bool intersectionPoints(QEL_Line3d const& line, QEL_Surface3d_ptr const& surface, ListOfQEL_3dPoint& points,
                                   ListOfQEL_2dPoint* uvs);
    static bool intersectionPoints(QEL_Line3d const& line, QEL_Surface3d_ptr const& surface,
                                   QEL_ListOfDouble const& u, QEL_ListOfDouble const& v,
                                   MatrixOfQEL_3dPoint const& net, ListOfQEL_3dPoint& points, ListOfQEL_2dPoint* uvs);
    ///@}
    /// Circle against surface: the same five forms; the local one follows the crossing of the
    /// circle with the tangent plane nearer to the current point.
    ///@{
    static bool intersectionPoint(QEL_Circle3d const& circle, QEL_Surface3d_ptr const& surface, QEL_3dPoint& point,
                                  QEL_2dPoint* uv);
    static bool intersectionPoint(QEL_Circle3d const& circle, QEL_Surface3d_ptr const& surface,
                                  QEL_ListOfDouble const& u, QEL_ListOfDouble const& v, MatrixOfQEL_3dPoint const& net,
                                  QEL_3dPoint& point, QEL_2dPoint* uv);
    static bool intersectionPoint(QEL_Circle3d const& circle, QEL_Surface3d_ptr const& surface,
                                  QEL_2dPoint const& start, QEL_Interval& uRange, QEL_Interval& vRange,
                                  QEL_3dPoint& point, QEL_2dPoint* uv);
    static bool intersectionPoints(QEL_Circle3d const& circle, QEL_Surface3d_ptr const& surface,
                                   ListOfQEL_3dPoint& points, ListOfQEL_2dPoint* uvs);
    static bool intersectionPoints(QEL_Circle3d const& circle, QEL_Surface3d_ptr const& surface,
                                   QEL_ListOfDouble const& u, QEL_ListOfDouble const& v,
                                   MatrixOfQEL_3dPoint const& net, ListOfQEL_3dPoint& points, ListOfQEL_2dPoint* uvs);
    ///@}

    /// A cone against a 3D polyline or curve: the plane forms with the signed distance along the
    /// cone's normal, the segment-cone crossing and the tangent plane at the foot; no all-points
    /// forms.
    ///@{
    static bool intersectionPoint(QEL_Cone const& cone, ListOfQEL_3dPoint const& polyline, QEL_3dPoint& point,
                                  double* index);
    static bool intersectionPoint(QEL_Cone const& cone, QEL_Curve3d_ptr const& curve, QEL_3dPoint& point, double* t);
    static bool intersectionPoint(QEL_Cone const& cone, QEL_Curve3d_ptr const& curve,
                                  QEL_ListOfDouble const& parameters, ListOfQEL_3dPoint const& points,
                                  QEL_3dPoint& point, double* t);
    static bool intersectionPoint(QEL_Cone const& cone, QEL_Curve3d_ptr const& curve, double start,
                                  QEL_Interval& range, QEL_3dPoint& point, double* t);
    static bool intersectionPointOnExtension(QEL_Cone const& cone, QEL_Curve3d_ptr const& curve, QEL_3dPoint& point,
                                             double* t);
    static bool intersectionPointOnExtension(QEL_Cone const& cone, QEL_Curve3d_ptr const& curve,
                                             QEL_ListOfDouble const& parameters, ListOfQEL_3dPoint const& points,
                                             QEL_3dPoint& point, double* t);
    static bool intersectionPointOnExtension(QEL_Cone const& cone, QEL_Curve3d_ptr const& curve, double start,
                                             QEL_Interval& range, QEL_3dPoint& point, double* t);
    ///@}

    /// Crossings of two planar polylines P (outer) and Q (inner) in scan order, with their
    /// fractional positions on both: the first one, or all of them (lists cleared first). A crossing
    /// at a shared vertex belongs to the segment that ends there; collinear overlaps answer the
    /// middle of the overlap. Without one: the unset point and positions.
    ///@{
    static bool intersectionPoint(ListOfQEL_2dPoint const& P, ListOfQEL_2dPoint const& Q, QEL_2dPoint& point,
                                  double* posP, double* posQ);
    static bool intersectionPoints(ListOfQEL_2dPoint const& P, ListOfQEL_2dPoint const& Q, ListOfQEL_2dPoint& points,
                                   QEL_ListOfDouble* posP, QEL_ListOfDouble* posQ);
    ///@}

    /// A plane against a 3D polyline or curve, and a 2D line against a 2D polyline or curve or the
    /// parameter curve of a surface curve (point and parameter then in its surface's parameter
    /// plane). Candidates are the vertices within 0.001 of the target and the sign changes of the
    /// signed distance; the one-point polyline form answers the candidate nearest the target's
    /// origin (unset point and index without one); curve forms refine candidates by Newton steps on
    /// the signed distance and keep every converged one in the all-points forms. The extension
    /// forms may answer a parameter beyond the curve's domain.
    ///@{
    static bool intersectionPoint(QEL_Plane const& plane, ListOfQEL_3dPoint const& polyline, QEL_3dPoint& point,
                                  double* index);
    static bool intersectionPoints(QEL_Plane const& plane, ListOfQEL_3dPoint const& polyline,
                                   ListOfQEL_3dPoint& points, QEL_ListOfDouble* indices);
    static bool intersectionPoint(QEL_Line2d const& line, ListOfQEL_2dPoint const& polyline, QEL_2dPoint& point,
                                  double* index);
    static bool intersectionPoints(QEL_Line2d const& line, ListOfQEL_2dPoint const& polyline,
                                   ListOfQEL_2dPoint& points, QEL_ListOfDouble* indices);
    static bool intersectionPoint(QEL_Plane const& plane, QEL_Curve3d_ptr const& curve, QEL_3dPoint& point, double* t);
    static bool intersectionPoint(QEL_Plane const& plane, QEL_Curve3d_ptr const& curve, QEL_ListOfDouble const& parameters,
                                  ListOfQEL_3dPoint const& points, QEL_3dPoint& point, double* t);
    static bool intersectionPoint(QEL_Plane const& plane, QEL_Curve3d_ptr const& curve, double start, QEL_Interval& range,
                                  QEL_3dPoint& point, double* t);
    static bool intersectionPointOnExtension(QEL_Plane const& plane, QEL_Curve3d_ptr const& curve, QEL_3dPoint& point, double* t);
    static bool intersectionPointOnExtension(QEL_Plane const& plane, QEL_Curve3d_ptr const& curve, QEL_ListOfDouble const& parameters,
                                             ListOfQEL_3dPoint const& points, QEL_3dPoint& point, double* t);
    static bool intersectionPointOnExtension(QEL_Plane const& plane, QEL_Curve3d_ptr const& curve, double start, QEL_Interval& range,
                                             QEL_3dPoint& point, double* t);
    static bool intersectionPoints(QEL_Plane const& plane, QEL_Curve3d_ptr const& curve, ListOfQEL_3dPoint& points, QEL_ListOfDouble* t);
    static bool intersectionPoints(QEL_Plane const& plane, QEL_Curve3d_ptr const& curve, QEL_ListOfDouble const& parameters,
                                   ListOfQEL_3dPoint const& samples, ListOfQEL_3dPoint& points, QEL_ListOfDouble* t);
    static bool intersectionPoint(QEL_Line2d const& line, QEL_Curve2d_ptr const& curve, QEL_2dPoint& point, double* t);
    static bool intersectionPoint(QEL_Line2d const& line, QEL_Curve2d_ptr const& curve, QEL_ListOfDouble const& parameters,
                                  ListOfQEL_2dPoint const& points, QEL_2dPoint& point, double* t);
    static bool intersectionPoint(QEL_Line2d const& line, QEL_Curve2d_ptr const& curve, double start, QEL_Interval& range,
                                  QEL_2dPoint& point, double* t);
    static bool intersectionPointOnExtension(QEL_Line2d const& line, QEL_Curve2d_ptr const& curve, QEL_2dPoint& point, double* t);
    static bool intersectionPointOnExtension(QEL_Line2d const& line, QEL_Curve2d_ptr const& curve, QEL_ListOfDouble const& parameters,
                                             ListOfQEL_2dPoint const& points, QEL_2dPoint& point, double* t);
    static bool intersectionPointOnExtension(QEL_Line2d const& line, QEL_Curve2d_ptr const& curve, double start, QEL_Interval& range,
                                             QEL_2dPoint& point, double* t);
    static bool intersectionPoints(QEL_Line2d const& line, QEL_Curve2d_ptr const& curve, ListOfQEL_2dPoint& points, QEL_ListOfDouble* t);
    static bool intersectionPoints(QEL_Line2d const& line, QEL_Curve2d_ptr const& curve, QEL_ListOfDouble const& parameters,
                                   ListOfQEL_2dPoint const& samples, ListOfQEL_2dPoint& points, QEL_ListOfDouble* t);
    static bool intersectionPoint(QEL_Line2d const& line, QEL_SurfaceCurve_ptr const& curve, QEL_2dPoint& point, double* t);
    static bool intersectionPoint(QEL_Line2d const& line, QEL_SurfaceCurve_ptr const& curve, QEL_ListOfDouble const& parameters,
                                  ListOfQEL_2dPoint const& points, QEL_2dPoint& point, double* t);
    static bool intersectionPoint(QEL_Line2d const& line, QEL_SurfaceCurve_ptr const& curve, double start, QEL_Interval& range,
                                  QEL_2dPoint& point, double* t);
    static bool intersectionPointOnExtension(QEL_Line2d const& line, QEL_SurfaceCurve_ptr const& curve, QEL_2dPoint& point, double* t);
    static bool intersectionPointOnExtension(QEL_Line2d const& line, QEL_SurfaceCurve_ptr const& curve, QEL_ListOfDouble const& parameters,
                                             ListOfQEL_2dPoint const& points, QEL_2dPoint& point, double* t);
    static bool intersectionPointOnExtension(QEL_Line2d const& line, QEL_SurfaceCurve_ptr const& curve, double start, QEL_Interval& range,
                                             QEL_2dPoint& point, double* t);
    static bool intersectionPoints(QEL_Line2d const& line, QEL_SurfaceCurve_ptr const& curve, ListOfQEL_2dPoint& points, QEL_ListOfDouble* t);
    static bool intersectionPoints(QEL_Line2d const& line, QEL_SurfaceCurve_ptr const& curve, QEL_ListOfDouble const& parameters,
                                   ListOfQEL_2dPoint const& samples, ListOfQEL_2dPoint& points, QEL_ListOfDouble* t);
    ///@}

#define QEL_CURVE_PAIR_FORMS(TypeA, TypeB)                                                                        \
    static bool intersectionPoint(TypeA const& A, TypeB const& B, QEL_2dPoint& point, double* tA, double* tB);      \
    static bool intersectionPoint(TypeA const& A, TypeB const& B, QEL_ListOfDouble const& paramsA,                \
                                  QEL_ListOfDouble const& paramsB, ListOfQEL_2dPoint const& pointsA,              \
                                  ListOfQEL_2dPoint const& pointsB, QEL_2dPoint& point, double* tA, double* tB);  \
    static bool intersectionPoint(TypeA const& A, TypeB const& B, double startA, double startB,                   \
                                  QEL_Interval& rangeA, QEL_Interval& rangeB, QEL_2dPoint& point, double* tA,     \
                                  double* tB);                                                                    \
    static bool intersectionPoints(TypeA const& A, TypeB const& B, ListOfQEL_2dPoint& points, QEL_ListOfDouble* tA, \
                                   QEL_ListOfDouble* tB);                                                         \
    static bool intersectionPoints(TypeA const& A, TypeB const& B, QEL_ListOfDouble const& paramsA,               \
                                   QEL_ListOfDouble const& paramsB, ListOfQEL_2dPoint const& pointsA,             \
                                   ListOfQEL_2dPoint const& pointsB, ListOfQEL_2dPoint& points,                   \
                                   QEL_ListOfDouble* tA, QEL_ListOfDouble* tB);                                   \
    static bool intersectionPointOnExtension(TypeA const& A, TypeB const& B, QEL_2dPoint& point, double* tA,      \
                                             double* tB);                                                         \
    static bool intersectionPointOnExtension(TypeA const& A, TypeB const& B, QEL_ListOfDouble const& paramsA,     \
                                             QEL_ListOfDouble const& paramsB, ListOfQEL_2dPoint const& pointsA,   \
                                             ListOfQEL_2dPoint const& pointsB, QEL_2dPoint& point, double* tA,    \
                                             double* tB);                                                         \
    static bool intersectionPointOnExtension(TypeA const& A, TypeB const& B, double startA, double startB,        \
                                             QEL_Interval& rangeA, QEL_Interval& rangeB, QEL_2dPoint& point,      \
                                             double* tA, double* tB);
    /// Crossings of two curves in one parameter plane: two planar curves, two surface curves
    /// (their parameter curves, in the first one's surface parameter plane), or a surface curve
    /// and a planar curve. With a surface curve first, tolerances, convergence and the final gap
    /// are measured in space on its surface. The local solve steps on the crossing of both curves'
    /// osculating parabolas, writes point (the midpoint) and parameters on both outcomes and is
    /// true when it converged within the curves' length tolerances; a range without its start
    /// becomes the G1 range. Global and sampled forms start from the sample polylines' first
    /// crossing (unset point without one); all-points forms refine every polyline crossing and drop
    /// the failed ones (sampled forms clear their lists first, global ones leave them as given for
    /// an invalid curve). The extension forms may answer parameters beyond the domains: from the
    /// end tangents' crossing when the samples do not cross, over ranges 20 % beyond the start,
    /// evaluating outside for the call (flags restored) or on extended copies.
    ///@{
    QEL_CURVE_PAIR_FORMS(QEL_Curve2d_ptr, QEL_Curve2d_ptr)
    QEL_CURVE_PAIR_FORMS(QEL_SurfaceCurve_ptr, QEL_SurfaceCurve_ptr)
    QEL_CURVE_PAIR_FORMS(QEL_SurfaceCurve_ptr, QEL_Curve2d_ptr)
    ///@}
#undef QEL_CURVE_PAIR_FORMS

    /// Line or circle against a trimmed face or a face set on one surface: solutions on the
    /// surface whose parameters are inside the trims (within 1e-5). The single-point global form
    /// samples the loops' parameter box; a trivial target is its bare surface.
    ///@{
    static bool intersectionPoint(QEL_Line3d const& line, QEL_Face_ptr const& face, QEL_3dPoint& point, QEL_2dPoint* uv);
    static bool intersectionPoint(QEL_Line3d const& line, QEL_Face_ptr const& face, QEL_ListOfDouble const& u,
                                  QEL_ListOfDouble const& v, MatrixOfQEL_3dPoint const& net, QEL_3dPoint& point,
                                  QEL_2dPoint* uv);
    static bool intersectionPoints(QEL_Line3d const& line, QEL_Face_ptr const& face, ListOfQEL_3dPoint& points,
                                   ListOfQEL_2dPoint* uvs);
    static bool intersectionPoints(QEL_Line3d const& line, QEL_Face_ptr const& face, QEL_ListOfDouble const& u,
                                   QEL_ListOfDouble const& v, MatrixOfQEL_3dPoint const& net,
                                   ListOfQEL_3dPoint& points, ListOfQEL_2dPoint* uvs);
    static bool intersectionPoint(QEL_Line3d const& line, QEL_MultiFace_ptr const& faces, QEL_3dPoint& point, QEL_2dPoint* uv);
    static bool intersectionPoint(QEL_Line3d const& line, QEL_MultiFace_ptr const& faces, QEL_ListOfDouble const& u,
                                  QEL_ListOfDouble const& v, MatrixOfQEL_3dPoint const& net, QEL_3dPoint& point,
                                  QEL_2dPoint* uv);
    static bool intersectionPoints(QEL_Line3d const& line, QEL_MultiFace_ptr const& faces, ListOfQEL_3dPoint& points,
                                   ListOfQEL_2dPoint* uvs);
    static bool intersectionPoints(QEL_Line3d const& line, QEL_MultiFace_ptr const& faces, QEL_ListOfDouble const& u,
                                   QEL_ListOfDouble const& v, MatrixOfQEL_3dPoint const& net,
                                   ListOfQEL_3dPoint& points, ListOfQEL_2dPoint* uvs);
    static bool intersectionPoint(QEL_Circle3d const& circle, QEL_Face_ptr const& face, QEL_3dPoint& point, QEL_2dPoint* uv);
    static bool intersectionPoint(QEL_Circle3d const& circle, QEL_Face_ptr const& face, QEL_ListOfDouble const& u,
                                  QEL_ListOfDouble const& v, MatrixOfQEL_3dPoint const& net, QEL_3dPoint& point,
                                  QEL_2dPoint* uv);
    static bool intersectionPoints(QEL_Circle3d const& circle, QEL_Face_ptr const& face, ListOfQEL_3dPoint& points,
                                   ListOfQEL_2dPoint* uvs);
    static bool intersectionPoints(QEL_Circle3d const& circle, QEL_Face_ptr const& face, QEL_ListOfDouble const& u,
                                   QEL_ListOfDouble const& v, MatrixOfQEL_3dPoint const& net,
                                   ListOfQEL_3dPoint& points, ListOfQEL_2dPoint* uvs);
    static bool intersectionPoint(QEL_Circle3d const& circle, QEL_MultiFace_ptr const& faces, QEL_3dPoint& point, QEL_2dPoint* uv);
    static bool intersectionPoint(QEL_Circle3d const& circle, QEL_MultiFace_ptr const& faces, QEL_ListOfDouble const& u,
                                  QEL_ListOfDouble const& v, MatrixOfQEL_3dPoint const& net, QEL_3dPoint& point,
                                  QEL_2dPoint* uv);
    static bool intersectionPoints(QEL_Circle3d const& circle, QEL_MultiFace_ptr const& faces, ListOfQEL_3dPoint& points,
                                   ListOfQEL_2dPoint* uvs);
    static bool intersectionPoints(QEL_Circle3d const& circle, QEL_MultiFace_ptr const& faces, QEL_ListOfDouble const& u,
                                   QEL_ListOfDouble const& v, MatrixOfQEL_3dPoint const& net,
                                   ListOfQEL_3dPoint& points, ListOfQEL_2dPoint* uvs);
    ///@}

    /// Line or circle against the surface and its natural extension beyond the domain: uv may lie
    /// outside it. The local form first tries the ordinary solve for a start inside the domain,
    /// then solves over the ranges from the nearer domain end to 20 % beyond the start (set into
    /// uRange and vRange), with outside evaluation switched on for the call or on an extended
    /// copy; the surface's flags are back as they were on return.
    ///@{
    static bool intersectionPointOnExtension(QEL_Line3d const& line, QEL_Surface3d_ptr const& surface,
                                             QEL_3dPoint& point, QEL_2dPoint* uv);
    static bool intersectionPointOnExtension(QEL_Line3d const& line, QEL_Surface3d_ptr const& surface,
                                             QEL_2dPoint const& start, QEL_Interval& uRange, QEL_Interval& vRange,
                                             QEL_3dPoint& point, QEL_2dPoint* uv);
    static bool intersectionPointOnExtension(QEL_Line3d const& line, QEL_Surface3d_ptr const& surface,
                                             QEL_ListOfDouble const& u, QEL_ListOfDouble const& v,
                                             MatrixOfQEL_3dPoint const& net, QEL_3dPoint& point, QEL_2dPoint* uv);
    static bool intersectionPointOnExtension(QEL_Circle3d const& circle, QEL_Surface3d_ptr const& surface,
                                             QEL_3dPoint& point, QEL_2dPoint* uv);
    static bool intersectionPointOnExtension(QEL_Circle3d const& circle, QEL_Surface3d_ptr const& surface,
                                             QEL_2dPoint const& start, QEL_Interval& uRange, QEL_Interval& vRange,
                                             QEL_3dPoint& point, QEL_2dPoint* uv);
    static bool intersectionPointOnExtension(QEL_Circle3d const& circle, QEL_Surface3d_ptr const& surface,
                                             QEL_ListOfDouble const& u, QEL_ListOfDouble const& v,
                                             MatrixOfQEL_3dPoint const& net, QEL_3dPoint& point, QEL_2dPoint* uv);
    ///@}

    /// Segment p0-p1 against the triangle q0 q1 q2: the pierce point x, the segment fraction s
    /// and the barycentric coordinates (s = 0 and (0, 0, 0) when the segment runs parallel to the
    /// triangle or has no length).
    static bool intersectionPoint(QEL_3dPoint const& p0, QEL_3dPoint const& p1, QEL_3dPoint const& q0,
                                  QEL_3dPoint const& q1, QEL_3dPoint const& q2, QEL_3dPoint& x, double* s,
                                  QEL_3dPoint* barycentric);
    /// A polyline against the quad q00, q01, q10, q11 (four triangles around its centre): the
    /// first segment's crossing, its polyline index i + s and its quad coordinates.
    static bool intersectionPoint(ListOfQEL_3dPoint const& polyline, QEL_3dPoint const& q00, QEL_3dPoint const& q01,
                                  QEL_3dPoint const& q10, QEL_3dPoint const& q11, QEL_3dPoint& x, double* index,
                                  QEL_2dPoint* st);
    /// A polyline against a net: the first pierced cell in row-major order, or every one (one hit
    /// per cell; lists cleared first).
    ///@{
    static bool intersectionPoint(ListOfQEL_3dPoint const& polyline, MatrixOfQEL_3dPoint const& net, QEL_3dPoint& x,
                                  double* index, QEL_2dPoint* netIndex);
    static bool intersectionPoints(ListOfQEL_3dPoint const& polyline, MatrixOfQEL_3dPoint const& net,
                                   ListOfQEL_3dPoint& points, QEL_ListOfDouble* indices,
                                   ListOfQEL_2dPoint* netIndices);
    ///@}
    /// Curve against surface: global, sampled and local one point, global and sampled all points.
    /// The all-points forms keep every converged candidate; the local solve is undamped and goes
    /// back to its start pair when it ends farther apart.
    ///@{
    static bool intersectionPoint(QEL_Curve3d_ptr const& curve, QEL_Surface3d_ptr const& surface, QEL_3dPoint& point,
                                  double* t, QEL_2dPoint* uv);
    static bool intersectionPoint(QEL_Curve3d_ptr const& curve, QEL_Surface3d_ptr const& surface,
                                  QEL_ListOfDouble const& curveParameters, QEL_ListOfDouble const& u,
                                  QEL_ListOfDouble const& v, ListOfQEL_3dPoint const& curvePoints,
                                  MatrixOfQEL_3dPoint const& net, QEL_3dPoint& point, double* t, QEL_2dPoint* uv);
    static bool intersectionPoint(QEL_Curve3d_ptr const& curve, QEL_Surface3d_ptr const& surface, double t0,
                                  QEL_2dPoint const& uv0, QEL_Interval& tRange, QEL_Interval& uRange,
                                  QEL_Interval& vRange, QEL_3dPoint& point, double* t, QEL_2dPoint* uv);
    static bool intersectionPoints(QEL_Curve3d_ptr const& curve, QEL_Surface3d_ptr const& surface,
                                   ListOfQEL_3dPoint& points, QEL_ListOfDouble* ts, ListOfQEL_2dPoint* uvs);
    static bool intersectionPoints(QEL_Curve3d_ptr const& curve, QEL_Surface3d_ptr const& surface,
                                   QEL_ListOfDouble const& curveParameters, QEL_ListOfDouble const& u,
                                   QEL_ListOfDouble const& v, ListOfQEL_3dPoint const& curvePoints,
                                   MatrixOfQEL_3dPoint const& net, ListOfQEL_3dPoint& points, QEL_ListOfDouble* ts,
                                   ListOfQEL_2dPoint* uvs);
    ///@}
    /// A point common to two surfaces near the starts a0 (on the first) and b0 (on the second):
    /// steps towards the line in which the tangent planes meet; the result is the best of the
    /// iterated pair and the two projections of the start points.
    static bool intersectionPoint(QEL_Surface3d_ptr const& first, QEL_Surface3d_ptr const& second,
                                  QEL_2dPoint const& a0, QEL_2dPoint const& b0, QEL_Interval& firstU,
                                  QEL_Interval& firstV, QEL_Interval& secondU, QEL_Interval& secondV,
                                  QEL_3dPoint& point, QEL_2dPoint* a, QEL_2dPoint* b);

    /// Line against a host mesh. The global forms hand the search to the adapter (nearest: the
    /// crossing nearest to the origin, else the first in face order; forwardOnly: in front of
    /// the origin only). The local form walks from start across sub-triangles towards the line
    /// for at most 30 steps and is true when it ends within 0.001 of it.
    ///@{
    static bool intersectionPoint(QEL_Line3d const& line, QEL_MeshAdapter_ptr const& mesh, QEL_3dPoint& point,
                                  QEL_MeshAdapterParameter* location, bool nearest, bool forwardOnly);
    static bool intersectionPoint(QEL_Line3d const& line, QEL_MeshAdapter_ptr const& mesh,
                                  QEL_MeshAdapterParameter const& start, QEL_3dPoint& point,
                                  QEL_MeshAdapterParameter* location);
    static bool intersectionPoints(QEL_Line3d const& line, QEL_MeshAdapter_ptr const& mesh, ListOfQEL_3dPoint& points,
                                   ListOfQEL_MeshAdapterParameter* locations, bool forwardOnly);
    ///@}
    /// Maximum distances. Curves: the larger of the two one-sided largest distances between the
    /// pieces (a surface curve against a planar curve in its surface's parameter plane). A plane
    /// or a surface: the largest distance from the curve to it; surfaces: both ways. Sampled forms
    /// refine the best sample pair locally, local forms search from a start inside ranges (in and
    /// out, replaced by G1 ranges when they do not hold the start). Failure (invalid geometry,
    /// sample lists empty or of unequal sizes, starts or ranges not finite): the unset value,
    /// unset outputs, ranges as passed in.
    ///@{
    static double evalMaxDist(QEL_Curve2d_ptr const& curve1, QEL_Curve2d_ptr const& curve2,
                              QEL_ListOfDouble const& parameters1, QEL_ListOfDouble const& parameters2,
                              ListOfQEL_2dPoint const& points1, ListOfQEL_2dPoint const& points2,
                              QEL_2dPoint* point1, QEL_2dPoint* point2, double* t1, double* t2);
    static double evalMaxDist(QEL_Curve2d_ptr const& curve1, QEL_Curve2d_ptr const& curve2, double start1,
                              double start2, QEL_Interval& range1, QEL_Interval& range2, QEL_2dPoint* point1,
                              QEL_2dPoint* point2, double* t1, double* t2);
    static double evalMaxDist(QEL_Curve2d_ptr const& curve1, QEL_Curve2d_ptr const& curve2, QEL_2dPoint* point1,
                              QEL_2dPoint* point2, double* t1, double* t2, QEL_Interval const* range1,
                              QEL_Interval const* range2);
    static double evalMaxDist(QEL_Curve3d_ptr const& curve1, QEL_Curve3d_ptr const& curve2,
                              QEL_ListOfDouble const& parameters1, QEL_ListOfDouble const& parameters2,
                              ListOfQEL_3dPoint const& points1, ListOfQEL_3dPoint const& points2,
                              QEL_3dPoint* point1, QEL_3dPoint* point2, double* t1, double* t2);
    static double evalMaxDist(QEL_Curve3d_ptr const& curve1, QEL_Curve3d_ptr const& curve2, double start1,
                              double start2, QEL_Interval& range1, QEL_Interval& range2, QEL_3dPoint* point1,
                              QEL_3dPoint* point2, double* t1, double* t2);
    static double evalMaxDist(QEL_Curve3d_ptr const& curve1, QEL_Curve3d_ptr const& curve2, QEL_3dPoint* point1,
                              QEL_3dPoint* point2, double* t1, double* t2, QEL_Interval const* range1,
                              QEL_Interval const* range2);
    static double evalMaxDist(QEL_SurfaceCurve_ptr const& curve1, QEL_Curve2d_ptr const& curve2,
                              QEL_ListOfDouble const& parameters1, QEL_ListOfDouble const& parameters2,
                              ListOfQEL_2dPoint const& points1, ListOfQEL_2dPoint const& points2,
                              QEL_2dPoint* point1, QEL_2dPoint* point2, double* t1, double* t2);
    static double evalMaxDist(QEL_SurfaceCurve_ptr const& curve1, QEL_Curve2d_ptr const& curve2, double start1,
                              double start2, QEL_Interval& range1, QEL_Interval& range2, QEL_2dPoint* point1,
                              QEL_2dPoint* point2, double* t1, double* t2);
    static double evalMaxDist(QEL_SurfaceCurve_ptr const& curve1, QEL_Curve2d_ptr const& curve2,
                              QEL_2dPoint* point1, QEL_2dPoint* point2, double* t1, double* t2,
                              QEL_Interval const* range1, QEL_Interval const* range2);
    static double evalMaxDist(QEL_Curve3d_ptr const& curve, QEL_Plane const& plane, QEL_ListOfDouble const& parameters,
                              ListOfQEL_3dPoint const& points, QEL_3dPoint* point, double* t);
    static double evalMaxDist(QEL_Curve3d_ptr const& curve, QEL_Plane const& plane, double start,
                              QEL_Interval& range, QEL_3dPoint* point, double* t);
    static double evalMaxDist(QEL_Curve3d_ptr const& curve, QEL_Plane const& plane, QEL_3dPoint* point, double* t);
    ///@}
    /// Maximum distances of a curve to a surface and of two surfaces (both ways), with the
    /// conventions above. For a curve, without a counted foot inside the surface, the farthest
    /// border sample's side(s) of the surface stand in: the largest distance of the curve's
    /// samples to that border curve.
    ///@{
    static double evalMaxDist(QEL_Curve3d_ptr const& curve, QEL_Surface3d_ptr const& surface,
                              QEL_ListOfDouble const& parameters, QEL_ListOfDouble const& u,
                              QEL_ListOfDouble const& v, ListOfQEL_3dPoint const& points,
                              MatrixOfQEL_3dPoint const& net, QEL_3dPoint* curvePoint, QEL_3dPoint* surfacePoint,
                              double* t, QEL_2dPoint* uv);
    static double evalMaxDist(QEL_Curve3d_ptr const& curve, QEL_Surface3d_ptr const& surface, double start,
                              QEL_2dPoint const& startUV, QEL_Interval& range, QEL_Interval& uRange,
                              QEL_Interval& vRange, QEL_3dPoint* curvePoint, QEL_3dPoint* surfacePoint, double* t,
                              QEL_2dPoint* uv);
    static double evalMaxDist(QEL_Curve3d_ptr const& curve, QEL_Surface3d_ptr const& surface,
                              QEL_3dPoint* curvePoint, QEL_3dPoint* surfacePoint, double* t, QEL_2dPoint* uv);
    static double evalMaxDist(QEL_Surface3d_ptr const& surface1, QEL_Surface3d_ptr const& surface2,
                              QEL_ListOfDouble const& u1, QEL_ListOfDouble const& v1, QEL_ListOfDouble const& u2,
                              QEL_ListOfDouble const& v2, MatrixOfQEL_3dPoint const& net1,
                              MatrixOfQEL_3dPoint const& net2, QEL_3dPoint* point1, QEL_3dPoint* point2,
                              QEL_2dPoint* uv1, QEL_2dPoint* uv2);
    static double evalMaxDist(QEL_Surface3d_ptr const& surface1, QEL_Surface3d_ptr const& surface2,
                              QEL_2dPoint const& start1, QEL_2dPoint const& start2, QEL_Interval& uRange1,
                              QEL_Interval& vRange1, QEL_Interval& uRange2, QEL_Interval& vRange2,
                              QEL_3dPoint* point1, QEL_3dPoint* point2, QEL_2dPoint* uv1, QEL_2dPoint* uv2);
    static double evalMaxDist(QEL_Surface3d_ptr const& surface1, QEL_Surface3d_ptr const& surface2,
                              QEL_3dPoint* point1, QEL_3dPoint* point2, QEL_2dPoint* uv1, QEL_2dPoint* uv2);
    ///@}
    /// Fast maximum distances of two curves (or surfaces) that run alongside each other, from the
    /// mutual projection of their sample polygons (nets): a sample counts only where its nearest
    /// point on the other polygon (net) lies off its ends (border), so overhanging ends are
    /// ignored. The best sample is refined once by the local form of evalMaxDist (a two-list pair
    /// of curves that is already stationary is not); the list forms refine every discrete local
    /// maximum, drop distances below DBL_EPSILON and merge entries within ten snap tolerances.
    /// opposite: the second curve runs against the first. The two-list forms take each curve's
    /// own samples, the common-parameter forms both curves (surfaces) at one list (grid) of
    /// parameters and skip the direction of a point list (net) that does not match it. The
    /// global forms take the common parameters of equal knot vectors of two NURBS curves (of
    /// different ones for surfaces) and fall back to separate samples when that finds nothing.
    /// Results: the distance; -1 with origin points and unset parameters when no sample of a
    /// two-list pair of curves counts; the unset value with unset outputs for invalid geometry
    /// or when no sample counts in the other forms. The list forms return the number of entries:
    /// curves in the order of their second parameter (descending with opposite in the two-list
    /// form), surfaces in the order found; the sampled forms empty the lists first, the global
    /// forms leave them as they were for invalid geometry.
    ///@{
    static double evalMaxDistFast(QEL_Curve2d_ptr const& curve1, QEL_Curve2d_ptr const& curve2, bool opposite,
                                  QEL_2dPoint* point1, QEL_2dPoint* point2, double* t1, double* t2);
    static double evalMaxDistFast(QEL_Curve2d_ptr const& curve1, QEL_Curve2d_ptr const& curve2, bool opposite,
                                  QEL_ListOfDouble const& parameters1, QEL_ListOfDouble const& parameters2,
                                  ListOfQEL_2dPoint const& points1, ListOfQEL_2dPoint const& points2,
                                  QEL_2dPoint* point1, QEL_2dPoint* point2, double* t1, double* t2);
    static double evalMaxDistFast(QEL_Curve2d_ptr const& curve1, QEL_Curve2d_ptr const& curve2,
                                  QEL_ListOfDouble const& parameters, ListOfQEL_2dPoint const& points1,
                                  ListOfQEL_2dPoint const& points2, QEL_2dPoint* point1, QEL_2dPoint* point2,
                                  double* t1, double* t2);
    static double evalMaxDistFast(QEL_Curve3d_ptr const& curve1, QEL_Curve3d_ptr const& curve2, bool opposite,
                                  QEL_3dPoint* point1, QEL_3dPoint* point2, double* t1, double* t2);
    static double evalMaxDistFast(QEL_Curve3d_ptr const& curve1, QEL_Curve3d_ptr const& curve2, bool opposite,
                                  QEL_ListOfDouble const& parameters1, QEL_ListOfDouble const& parameters2,
                                  ListOfQEL_3dPoint const& points1, ListOfQEL_3dPoint const& points2,
                                  QEL_3dPoint* point1, QEL_3dPoint* point2, double* t1, double* t2);
    static double evalMaxDistFast(QEL_Curve3d_ptr const& curve1, QEL_Curve3d_ptr const& curve2,
                                  QEL_ListOfDouble const& parameters, ListOfQEL_3dPoint const& points1,
                                  ListOfQEL_3dPoint const& points2, QEL_3dPoint* point1, QEL_3dPoint* point2,
                                  double* t1, double* t2);
    static double evalMaxDistFast(QEL_SurfaceCurve_ptr const& curve1, QEL_Curve2d_ptr const& curve2, bool opposite,
                                  QEL_2dPoint* point1, QEL_2dPoint* point2, double* t1, double* t2);
    static double evalMaxDistFast(QEL_SurfaceCurve_ptr const& curve1, QEL_Curve2d_ptr const& curve2, bool opposite,
                                  QEL_ListOfDouble const& parameters1, QEL_ListOfDouble const& parameters2,
                                  ListOfQEL_2dPoint const& points1, ListOfQEL_2dPoint const& points2,
                                  QEL_2dPoint* point1, QEL_2dPoint* point2, double* t1, double* t2);
    static double evalMaxDistFast(QEL_SurfaceCurve_ptr const& curve1, QEL_Curve2d_ptr const& curve2,
                                  QEL_ListOfDouble const& parameters, ListOfQEL_2dPoint const& points1,
                                  ListOfQEL_2dPoint const& points2, QEL_2dPoint* point1, QEL_2dPoint* point2,
                                  double* t1, double* t2);
    static double evalMaxDistFast(QEL_Surface3d_ptr const& surface1, QEL_Surface3d_ptr const& surface2,
                                  QEL_3dPoint* point1, QEL_3dPoint* point2, QEL_2dPoint* uv1, QEL_2dPoint* uv2);
    static double evalMaxDistFast(QEL_Surface3d_ptr const& surface1, QEL_Surface3d_ptr const& surface2,
                                  QEL_ListOfDouble const& u1, QEL_ListOfDouble const& v1, QEL_ListOfDouble const& u2,
                                  QEL_ListOfDouble const& v2, MatrixOfQEL_3dPoint const& net1,
                                  MatrixOfQEL_3dPoint const& net2, QEL_3dPoint* point1, QEL_3dPoint* point2,
                                  QEL_2dPoint* uv1, QEL_2dPoint* uv2);
    static double evalMaxDistFast(QEL_Surface3d_ptr const& surface1, QEL_Surface3d_ptr const& surface2,
                                  QEL_ListOfDouble const& u, QEL_ListOfDouble const& v,
                                  MatrixOfQEL_3dPoint const& net1, MatrixOfQEL_3dPoint const& net2,
                                  QEL_3dPoint* point1, QEL_3dPoint* point2, QEL_2dPoint* uv1, QEL_2dPoint* uv2);
    static size_t evalMaxDistsFast(QEL_Curve2d_ptr const& curve1, QEL_Curve2d_ptr const& curve2, bool opposite,
                                   QEL_ListOfDouble& dists, ListOfQEL_2dPoint* points1, ListOfQEL_2dPoint* points2,
                                   QEL_ListOfDouble* t1, QEL_ListOfDouble* t2);
    static size_t evalMaxDistsFast(QEL_Curve2d_ptr const& curve1, QEL_Curve2d_ptr const& curve2, bool opposite,
                                   QEL_ListOfDouble const& parameters1, QEL_ListOfDouble const& parameters2,
                                   ListOfQEL_2dPoint const& samples1, ListOfQEL_2dPoint const& samples2,
                                   QEL_ListOfDouble& dists, ListOfQEL_2dPoint* points1, ListOfQEL_2dPoint* points2,
                                   QEL_ListOfDouble* t1, QEL_ListOfDouble* t2);
    static size_t evalMaxDistsFast(QEL_Curve2d_ptr const& curve1, QEL_Curve2d_ptr const& curve2,
                                   QEL_ListOfDouble const& parameters, ListOfQEL_2dPoint const& samples1,
                                   ListOfQEL_2dPoint const& samples2, QEL_ListOfDouble& dists,
                                   ListOfQEL_2dPoint* points1, ListOfQEL_2dPoint* points2, QEL_ListOfDouble* t1,
                                   QEL_ListOfDouble* t2);
    static size_t evalMaxDistsFast(QEL_Curve3d_ptr const& curve1, QEL_Curve3d_ptr const& curve2, bool opposite,
                                   QEL_ListOfDouble& dists, ListOfQEL_3dPoint* points1, ListOfQEL_3dPoint* points2,
                                   QEL_ListOfDouble* t1, QEL_ListOfDouble* t2);
    static size_t evalMaxDistsFast(QEL_Curve3d_ptr const& curve1, QEL_Curve3d_ptr const& curve2, bool opposite,
                                   QEL_ListOfDouble const& parameters1, QEL_ListOfDouble const& parameters2,
                                   ListOfQEL_3dPoint const& samples1, ListOfQEL_3dPoint const& samples2,
                                   QEL_ListOfDouble& dists, ListOfQEL_3dPoint* points1, ListOfQEL_3dPoint* points2,
                                   QEL_ListOfDouble* t1, QEL_ListOfDouble* t2);
    static size_t evalMaxDistsFast(QEL_Curve3d_ptr const& curve1, QEL_Curve3d_ptr const& curve2,
                                   QEL_ListOfDouble const& parameters, ListOfQEL_3dPoint const& samples1,
                                   ListOfQEL_3dPoint const& samples2, QEL_ListOfDouble& dists,
                                   ListOfQEL_3dPoint* points1, ListOfQEL_3dPoint* points2, QEL_ListOfDouble* t1,
                                   QEL_ListOfDouble* t2);
    static size_t evalMaxDistsFast(QEL_SurfaceCurve_ptr const& curve1, QEL_Curve2d_ptr const& curve2, bool opposite,
                                   QEL_ListOfDouble& dists, ListOfQEL_2dPoint* points1, ListOfQEL_2dPoint* points2,
                                   QEL_ListOfDouble* t1, QEL_ListOfDouble* t2);
    static size_t evalMaxDistsFast(QEL_SurfaceCurve_ptr const& curve1, QEL_Curve2d_ptr const& curve2, bool opposite,
                                   QEL_ListOfDouble const& parameters1, QEL_ListOfDouble const& parameters2,
                                   ListOfQEL_2dPoint const& samples1, ListOfQEL_2dPoint const& samples2,
                                   QEL_ListOfDouble& dists, ListOfQEL_2dPoint* points1, ListOfQEL_2dPoint* points2,
                                   QEL_ListOfDouble* t1, QEL_ListOfDouble* t2);
    static size_t evalMaxDistsFast(QEL_SurfaceCurve_ptr const& curve1, QEL_Curve2d_ptr const& curve2,
                                   QEL_ListOfDouble const& parameters, ListOfQEL_2dPoint const& samples1,
                                   ListOfQEL_2dPoint const& samples2, QEL_ListOfDouble& dists,
                                   ListOfQEL_2dPoint* points1, ListOfQEL_2dPoint* points2, QEL_ListOfDouble* t1,
                                   QEL_ListOfDouble* t2);
    static size_t evalMaxDistsFast(QEL_Surface3d_ptr const& surface1, QEL_Surface3d_ptr const& surface2,
                                   QEL_ListOfDouble& dists, ListOfQEL_3dPoint* points1, ListOfQEL_3dPoint* points2,
                                   ListOfQEL_2dPoint* uv1, ListOfQEL_2dPoint* uv2);
    static size_t evalMaxDistsFast(QEL_Surface3d_ptr const& surface1, QEL_Surface3d_ptr const& surface2,
                                   QEL_ListOfDouble const& u1, QEL_ListOfDouble const& v1, QEL_ListOfDouble const& u2,
                                   QEL_ListOfDouble const& v2, MatrixOfQEL_3dPoint const& net1,
                                   MatrixOfQEL_3dPoint const& net2, QEL_ListOfDouble& dists,
                                   ListOfQEL_3dPoint* points1, ListOfQEL_3dPoint* points2, ListOfQEL_2dPoint* uv1,
                                   ListOfQEL_2dPoint* uv2);
    static size_t evalMaxDistsFast(QEL_Surface3d_ptr const& surface1, QEL_Surface3d_ptr const& surface2,
                                   QEL_ListOfDouble const& u, QEL_ListOfDouble const& v,
                                   MatrixOfQEL_3dPoint const& net1, MatrixOfQEL_3dPoint const& net2,
                                   QEL_ListOfDouble& dists, ListOfQEL_3dPoint* points1, ListOfQEL_3dPoint* points2,
                                   ListOfQEL_2dPoint* uv1, ListOfQEL_2dPoint* uv2);
    ///@}

    /// One-sided maximum distances: the largest distance from a point of the first object to its
    /// foot on the second (a curve, or a surface, face or face set: the geometry's kind decides),
    /// searching the first object's parameters only, so that the second's trims hold. The curve
    /// forms are local only; the surface-like pairs have the sampled form (it refines the sample
    /// whose foot lies farthest, off the second net's border, within 18 degrees of its normal and
    /// inside both trims) and the global one (MinSize samples per direction). A local search ends
    /// where its start was farther and then returns the start. The start foot is taken on the
    /// second object's bare surface. Failure (invalid geometry, an object of another kind, a start
    /// that is not finite, in the sampled form no accepted sample or samples that the trims cannot
    /// place): the unset value, unset outputs, ranges as passed in.
    ///@{
    static double evalMaxDistAsym(QEL_Curve3d_ptr const& curve1, QEL_Curve3d_ptr const& curve2, double start1,
                                  double start2, QEL_Interval& range1, QEL_Interval& range2, QEL_3dPoint* point1,
                                  QEL_3dPoint* point2, double* t1, double* t2);
    static double evalMaxDistAsym(QEL_Curve3d_ptr const& curve, QEL_Geometry3d_ptr const& object, double start,
                                  QEL_2dPoint const& startUV, QEL_Interval& range, QEL_Interval& uRange,
                                  QEL_Interval& vRange, QEL_3dPoint* point1, QEL_3dPoint* point2, double* t,
                                  QEL_2dPoint* uv);
    static double evalMaxDistAsym(QEL_Geometry3d_ptr const& object1, QEL_Geometry3d_ptr const& object2,
                                  QEL_2dPoint const& start1, QEL_2dPoint const& start2, QEL_Interval& uRange1,
                                  QEL_Interval& vRange1, QEL_Interval& uRange2, QEL_Interval& vRange2,
                                  QEL_3dPoint* point1, QEL_3dPoint* point2, QEL_2dPoint* uv1, QEL_2dPoint* uv2);
    static double evalMaxDistAsym(QEL_Geometry3d_ptr const& object1, QEL_Geometry3d_ptr const& object2,
                                  QEL_ListOfDouble const& u1, QEL_ListOfDouble const& v1, QEL_ListOfDouble const& u2,
                                  QEL_ListOfDouble const& v2, MatrixOfQEL_3dPoint const& net1,
                                  MatrixOfQEL_3dPoint const& net2, QEL_3dPoint* point1, QEL_3dPoint* point2,
                                  QEL_2dPoint* uv1, QEL_2dPoint* uv2);
    static double evalMaxDistAsym(QEL_Geometry3d_ptr const& object1, QEL_Geometry3d_ptr const& object2,
                                  QEL_3dPoint* point1, QEL_3dPoint* point2, QEL_2dPoint* uv1, QEL_2dPoint* uv2);
    ///@}

    /// Point on trimmed faces and face sets on one surface: the surface foot, moved onto the loop
    /// that excludes it when it lies outside the trimmed region. loop is the loop of the foot (0
    /// the outer loop, k an inner loop), (size_t)-3 inside the face, (size_t)-2 on failure; face
    /// the face of the set that holds the foot. A loop whose curve search fails reports
    /// (size_t)-2 with that search's unset outputs. The sampled forms take a net of the surface.
    ///@{
    static void closestPoint(QEL_3dPoint const& point, QEL_Face_ptr const& face, QEL_3dPoint& foot, QEL_2dPoint* uv,
                             double* dist, size_t* loop);
    static void closestPoint(QEL_3dPoint const& point, QEL_Face_ptr const& face, QEL_ListOfDouble const& u,
                             QEL_ListOfDouble const& v, MatrixOfQEL_3dPoint const& net, QEL_3dPoint& foot,
                             QEL_2dPoint* uv, double* dist, size_t* loop);
    static void closestPoint(QEL_3dPoint const& point, QEL_Face_ptr const& face, QEL_2dPoint const& start,
                             QEL_Interval& uRange, QEL_Interval& vRange, QEL_3dPoint& foot, QEL_2dPoint* uv,
                             double* dist, size_t* loop);
    static void closestPoint(QEL_3dPoint const& point, QEL_MultiFace_ptr const& faces, QEL_3dPoint& foot,
                             QEL_2dPoint* uv, double* dist, size_t* face, size_t* loop);
    static void closestPoint(QEL_3dPoint const& point, QEL_MultiFace_ptr const& faces, QEL_ListOfDouble const& u,
                             QEL_ListOfDouble const& v, MatrixOfQEL_3dPoint const& net, QEL_3dPoint& foot,
                             QEL_2dPoint* uv, double* dist, size_t* face, size_t* loop);
    static void closestPoint(QEL_3dPoint const& point, QEL_MultiFace_ptr const& faces, QEL_2dPoint const& start,
                             QEL_Interval& uRange, QEL_Interval& vRange, QEL_3dPoint& foot, QEL_2dPoint* uv,
                             double* dist, size_t* face, size_t* loop);
    ///@}

    /// Point on meshes. The global form is the adapter's closest point. The local form walks from
    /// start over faces and quad halves (along the vertex normals when useNormals), at most 30
    /// steps; inside tells whether the walk ended inside the mesh (not held at a border), settled
    /// whether it ended on an accepted foot. A start face the adapter does not have, or a face that
    /// names a missing vertex, gives the failure outputs: unset foot and distance, a default
    /// location, both flags false.
    ///@{
    static void closestPoint(QEL_3dPoint const& point, QEL_MeshAdapter_ptr const& mesh, QEL_3dPoint& foot,
                             QEL_MeshAdapterParameter* location, double* dist);
    static void closestPoint(QEL_3dPoint const& point, QEL_MeshAdapter_ptr const& mesh,
                             QEL_MeshAdapterParameter const& start, bool useNormals, QEL_3dPoint& foot,
                             QEL_MeshAdapterParameter* location, double* dist, bool* inside, bool* settled);
    ///@}
    /// The point of the mesh's boundary edges (of all face edges for a closed mesh) nearest to the
    /// line; with boundaries given, of their closed loops of vertex indices (boundary: the index
    /// of the nearest loop, (size_t)-2 over all face edges). Edges naming a missing vertex are
    /// skipped; an edge that no face lists keeps foot and dist with a default location; no edge at
    /// all gives the failure outputs.
    ///@{
    static void closestEdgePoint(QEL_Line3d const& line, QEL_MeshAdapter_ptr const& mesh, QEL_3dPoint& foot,
                                 QEL_MeshAdapterParameter* location, double* dist);
    static void closestEdgePoint(QEL_Line3d const& line, QEL_MeshAdapter_ptr const& mesh,
                                 ListOfQEL_ListOfSizeType const& boundaries, QEL_3dPoint& foot,
                                 QEL_MeshAdapterParameter* location, double* dist, size_t* boundary);
    ///@}

    /// The point of a space curve nearest to a line: global, sampled and local; dist is to the
    /// line. A line with a direction that is not unit or an origin that is not finite fails.
    ///@{
    static void closestPoint(QEL_Line3d const& line, QEL_Curve3d_ptr const& curve, QEL_3dPoint& foot, double* t,
                             double* dist, QEL_CurveSide* side);
    static void closestPoint(QEL_Line3d const& line, QEL_Curve3d_ptr const& curve, QEL_ListOfDouble const& parameters,
                             ListOfQEL_3dPoint const& points, QEL_3dPoint& foot, double* t, double* dist,
                             QEL_CurveSide* side);
    static void closestPoint(QEL_Line3d const& line, QEL_Curve3d_ptr const& curve, double start, QEL_Interval& range,
                             QEL_3dPoint& foot, double* t, double* dist, QEL_CurveSide* side);
    ///@}

    /// Closest points that may lie on the natural extension beyond a curve's end or a surface's
    /// border. A foot inside is the ordinary one; one at an end continues past it from the first
    /// order extrapolation of the start, within 1.2 times the start's distance from the end. Kinds
    /// that evaluate outside their domain are searched in place (their switch is set back on every
    /// path, so the geometry must not be shared with another thread during the call), others on a
    /// clone extended for the call. Where no extension can be searched the ordinary foot stands.
    ///@{
    static void closestPointOnExtension(QEL_2dPoint const& point, QEL_Curve2d_ptr const& curve, QEL_2dPoint& foot,
                                        double* t, double* dist);
    static void closestPointOnExtension(QEL_2dPoint const& point, QEL_Curve2d_ptr const& curve,
                                        QEL_ListOfDouble const& parameters, ListOfQEL_2dPoint const& points,
                                        QEL_2dPoint& foot, double* t, double* dist);
    static void closestPointOnExtension(QEL_2dPoint const& point, QEL_Curve2d_ptr const& curve, double start,
                                        QEL_Interval& range, QEL_2dPoint& foot, double* t, double* dist);
    static void closestPointOnExtension(QEL_3dPoint const& point, QEL_Curve3d_ptr const& curve, QEL_3dPoint& foot,
                                        double* t, double* dist);
    static void closestPointOnExtension(QEL_3dPoint const& point, QEL_Curve3d_ptr const& curve,
                                        QEL_ListOfDouble const& parameters, ListOfQEL_3dPoint const& points,
                                        QEL_3dPoint& foot, double* t, double* dist);
    static void closestPointOnExtension(QEL_3dPoint const& point, QEL_Curve3d_ptr const& curve, double start,
                                        QEL_Interval& range, QEL_3dPoint& foot, double* t, double* dist);
    static void closestPointOnExtension(QEL_3dPoint const& point, QEL_Surface3d_ptr const& surface,
                                        QEL_3dPoint& foot, QEL_2dPoint* uv, double* dist);
    static void closestPointOnExtension(QEL_3dPoint const& point, QEL_Surface3d_ptr const& surface,
                                        QEL_2dPoint const& start, QEL_Interval& uRange, QEL_Interval& vRange,
                                        QEL_3dPoint& foot, QEL_2dPoint* uv, double* dist);
    static void closestPointOnExtension(QEL_3dPoint const& point, QEL_Surface3d_ptr const& surface,
                                        QEL_ListOfDouble const& u, QEL_ListOfDouble const& v,
                                        MatrixOfQEL_3dPoint const& net, QEL_3dPoint& foot, QEL_2dPoint* uv,
                                        double* dist);
    static void closestPointOnExtension(QEL_Line3d const& line, QEL_Curve3d_ptr const& curve, QEL_3dPoint& foot,
                                        double* t, double* dist);
    static void closestPointOnExtension(QEL_Line3d const& line, QEL_Curve3d_ptr const& curve,
                                        QEL_ListOfDouble const& parameters, ListOfQEL_3dPoint const& points,
                                        QEL_3dPoint& foot, double* t, double* dist);
    static void closestPointOnExtension(QEL_Line3d const& line, QEL_Curve3d_ptr const& curve, double start,
                                        QEL_Interval& range, QEL_3dPoint& foot, double* t, double* dist);
    ///@}

    /// Minimum distances: the closest pair of points of two curves (a surface curve through its
    /// parameter-plane trace against a planar curve of that plane), of a curve and a surface, face
    /// or face set, and of two surfaces, faces or a face and a surface. Global forms sample (at
    /// least MinSize per curve or surface direction; a trimmed face over its loops' box), sampled
    /// forms refine the nearest sample pair by the local form, local forms run a damped Newton
    /// search from the starts inside the ranges (in and out; a range that does not hold its start
    /// is first replaced by the G1 range around it), at most 30 passes, and on the border of a
    /// surface's ranges go on along that border. A foot outside a face's trims gives way to the
    /// nearest pair on the loop that cuts it off: loop the index of the loop holding the face's
    /// point (0 the outer loop), (size_t)-3 inside the face, (size_t)-2 on failure; face its face
    /// in a set. Failure (invalid or null geometry, empty or unequal sample lists, starts that are
    /// not finite): the unset value, unset points and parameters, ranges as passed in.
    ///@{
    static double evalMinDist(QEL_Curve2d_ptr const& curve1, QEL_Curve2d_ptr const& curve2, QEL_2dPoint* point1,
                              QEL_2dPoint* point2, double* t1, double* t2);
    static double evalMinDist(QEL_Curve2d_ptr const& curve1, QEL_Curve2d_ptr const& curve2,
                              QEL_ListOfDouble const& parameters1, QEL_ListOfDouble const& parameters2,
                              ListOfQEL_2dPoint const& points1, ListOfQEL_2dPoint const& points2,
                              QEL_2dPoint* point1, QEL_2dPoint* point2, double* t1, double* t2);
    static double evalMinDist(QEL_Curve2d_ptr const& curve1, QEL_Curve2d_ptr const& curve2, double start1,
                              double start2, QEL_Interval& range1, QEL_Interval& range2, QEL_2dPoint* point1,
                              QEL_2dPoint* point2, double* t1, double* t2);
    static double evalMinDist(QEL_Curve3d_ptr const& curve1, QEL_Curve3d_ptr const& curve2, QEL_3dPoint* point1,
                              QEL_3dPoint* point2, double* t1, double* t2);
    static double evalMinDist(QEL_Curve3d_ptr const& curve1, QEL_Curve3d_ptr const& curve2,
                              QEL_ListOfDouble const& parameters1, QEL_ListOfDouble const& parameters2,
                              ListOfQEL_3dPoint const& points1, ListOfQEL_3dPoint const& points2,
                              QEL_3dPoint* point1, QEL_3dPoint* point2, double* t1, double* t2);
    static double evalMinDist(QEL_Curve3d_ptr const& curve1, QEL_Curve3d_ptr const& curve2, double start1,
                              double start2, QEL_Interval& range1, QEL_Interval& range2, QEL_3dPoint* point1,
                              QEL_3dPoint* point2, double* t1, double* t2);
    static double evalMinDist(QEL_SurfaceCurve_ptr const& curve1, QEL_Curve2d_ptr const& curve2,
                              QEL_2dPoint* point1, QEL_2dPoint* point2, double* t1, double* t2);
    static double evalMinDist(QEL_SurfaceCurve_ptr const& curve1, QEL_Curve2d_ptr const& curve2,
                              QEL_ListOfDouble const& parameters1, QEL_ListOfDouble const& parameters2,
                              ListOfQEL_2dPoint const& points1, ListOfQEL_2dPoint const& points2,
                              QEL_2dPoint* point1, QEL_2dPoint* point2, double* t1, double* t2);
    static double evalMinDist(QEL_SurfaceCurve_ptr const& curve1, QEL_Curve2d_ptr const& curve2, double start1,
                              double start2, QEL_Interval& range1, QEL_Interval& range2, QEL_2dPoint* point1,
                              QEL_2dPoint* point2, double* t1, double* t2);
    ///@}
    /// Every local minimum the samples of two curves show, refined and freed of duplicates: the
    /// entries found from the first curve's samples, then those from the second's (a minimum both
    /// show once); returns their number. The lists are emptied first.
    ///@{
    static size_t evalMinDists(QEL_Curve2d_ptr const& curve1, QEL_Curve2d_ptr const& curve2, QEL_ListOfDouble& dists,
                               ListOfQEL_2dPoint* points1, ListOfQEL_2dPoint* points2, QEL_ListOfDouble* t1,
                               QEL_ListOfDouble* t2);
    static size_t evalMinDists(QEL_Curve2d_ptr const& curve1, QEL_Curve2d_ptr const& curve2,
                               QEL_ListOfDouble const& parameters1, QEL_ListOfDouble const& parameters2,
                               ListOfQEL_2dPoint const& samples1, ListOfQEL_2dPoint const& samples2,
                               QEL_ListOfDouble& dists, ListOfQEL_2dPoint* points1, ListOfQEL_2dPoint* points2,
                               QEL_ListOfDouble* t1, QEL_ListOfDouble* t2);
    static size_t evalMinDists(QEL_Curve3d_ptr const& curve1, QEL_Curve3d_ptr const& curve2, QEL_ListOfDouble& dists,
                               ListOfQEL_3dPoint* points1, ListOfQEL_3dPoint* points2, QEL_ListOfDouble* t1,
                               QEL_ListOfDouble* t2);
    static size_t evalMinDists(QEL_Curve3d_ptr const& curve1, QEL_Curve3d_ptr const& curve2,
                               QEL_ListOfDouble const& parameters1, QEL_ListOfDouble const& parameters2,
                               ListOfQEL_3dPoint const& samples1, ListOfQEL_3dPoint const& samples2,
                               QEL_ListOfDouble& dists, ListOfQEL_3dPoint* points1, ListOfQEL_3dPoint* points2,
                               QEL_ListOfDouble* t1, QEL_ListOfDouble* t2);
    static size_t evalMinDists(QEL_SurfaceCurve_ptr const& curve1, QEL_Curve2d_ptr const& curve2,
                               QEL_ListOfDouble& dists, ListOfQEL_2dPoint* points1, ListOfQEL_2dPoint* points2,
                               QEL_ListOfDouble* t1, QEL_ListOfDouble* t2);
    static size_t evalMinDists(QEL_SurfaceCurve_ptr const& curve1, QEL_Curve2d_ptr const& curve2,
                               QEL_ListOfDouble const& parameters1, QEL_ListOfDouble const& parameters2,
                               ListOfQEL_2dPoint const& samples1, ListOfQEL_2dPoint const& samples2,
                               QEL_ListOfDouble& dists, ListOfQEL_2dPoint* points1, ListOfQEL_2dPoint* points2,
                               QEL_ListOfDouble* t1, QEL_ListOfDouble* t2);
    ///@}
    /// Minimum distances of a curve and a surface, face or face set, and of two surfaces: global,
    /// sampled and local forms, with the conventions of the minimum distances above.
    ///@{
    static double evalMinDist(QEL_Curve3d_ptr const& curve, QEL_Surface3d_ptr const& surface,
                              QEL_3dPoint* curvePoint, QEL_3dPoint* surfacePoint, double* t, QEL_2dPoint* uv);
    static double evalMinDist(QEL_Curve3d_ptr const& curve, QEL_Surface3d_ptr const& surface,
                              QEL_ListOfDouble const& parameters, QEL_ListOfDouble const& u,
                              QEL_ListOfDouble const& v, ListOfQEL_3dPoint const& points,
                              MatrixOfQEL_3dPoint const& net, QEL_3dPoint* curvePoint, QEL_3dPoint* surfacePoint,
                              double* t, QEL_2dPoint* uv);
    static double evalMinDist(QEL_Curve3d_ptr const& curve, QEL_Surface3d_ptr const& surface, double start,
                              QEL_2dPoint const& startUV, QEL_Interval& range, QEL_Interval& uRange,
                              QEL_Interval& vRange, QEL_3dPoint* curvePoint, QEL_3dPoint* surfacePoint, double* t,
                              QEL_2dPoint* uv);
    static double evalMinDist(QEL_Curve3d_ptr const& curve, QEL_Face_ptr const& face, QEL_3dPoint* curvePoint,
                              QEL_3dPoint* facePoint, double* t, QEL_2dPoint* uv, size_t* loop);
    static double evalMinDist(QEL_Curve3d_ptr const& curve, QEL_Face_ptr const& face,
                              QEL_ListOfDouble const& parameters, QEL_ListOfDouble const& u,
                              QEL_ListOfDouble const& v, ListOfQEL_3dPoint const& points,
                              MatrixOfQEL_3dPoint const& net, QEL_3dPoint* curvePoint, QEL_3dPoint* facePoint,
                              double* t, QEL_2dPoint* uv, size_t* loop);
    static double evalMinDist(QEL_Curve3d_ptr const& curve, QEL_MultiFace_ptr const& faces,
                              QEL_3dPoint* curvePoint, QEL_3dPoint* facePoint, double* t, QEL_2dPoint* uv,
                              size_t* face, size_t* loop);
    static double evalMinDist(QEL_Curve3d_ptr const& curve, QEL_MultiFace_ptr const& faces,
                              QEL_ListOfDouble const& parameters, QEL_ListOfDouble const& u,
                              QEL_ListOfDouble const& v, ListOfQEL_3dPoint const& points,
                              MatrixOfQEL_3dPoint const& net, QEL_3dPoint* curvePoint, QEL_3dPoint* facePoint,
                              double* t, QEL_2dPoint* uv, size_t* face, size_t* loop);
    static double evalMinDist(QEL_Surface3d_ptr const& surface1, QEL_Surface3d_ptr const& surface2,
                              QEL_3dPoint* point1, QEL_3dPoint* point2, QEL_2dPoint* uv1, QEL_2dPoint* uv2);
    static double evalMinDist(QEL_Surface3d_ptr const& surface1, QEL_Surface3d_ptr const& surface2,
                              QEL_ListOfDouble const& u1, QEL_ListOfDouble const& v1, QEL_ListOfDouble const& u2,
                              QEL_ListOfDouble const& v2, MatrixOfQEL_3dPoint const& net1,
                              MatrixOfQEL_3dPoint const& net2, QEL_3dPoint* point1, QEL_3dPoint* point2,
                              QEL_2dPoint* uv1, QEL_2dPoint* uv2);
    static double evalMinDist(QEL_Surface3d_ptr const& surface1, QEL_Surface3d_ptr const& surface2,
                              QEL_2dPoint const& start1, QEL_2dPoint const& start2, QEL_Interval& uRange1,
                              QEL_Interval& vRange1, QEL_Interval& uRange2, QEL_Interval& vRange2,
                              QEL_3dPoint* point1, QEL_3dPoint* point2, QEL_2dPoint* uv1, QEL_2dPoint* uv2);
    ///@}
    /// Faces against faces and surfaces (point1 and uv1 on the first argument); a trivial face is
    /// measured as its surface; geometry is a face or a surface.
    ///@{
    static double evalMinDist(QEL_Face_ptr const& face1, QEL_Face_ptr const& face2, QEL_3dPoint* point1,
                              QEL_3dPoint* point2, QEL_2dPoint* uv1, QEL_2dPoint* uv2);
    static double evalMinDist(QEL_Face_ptr const& face, QEL_Surface3d_ptr const& surface, QEL_3dPoint* point1,
                              QEL_3dPoint* point2, QEL_2dPoint* uv1, QEL_2dPoint* uv2);
    static double evalMinDist(QEL_Surface3d_ptr const& surface, QEL_Face_ptr const& face, QEL_3dPoint* point1,
                              QEL_3dPoint* point2, QEL_2dPoint* uv1, QEL_2dPoint* uv2);
    static double evalMinDist(QEL_Geometry3d_ptr const& geometry, QEL_Face_ptr const& face, QEL_3dPoint* point1,
                              QEL_3dPoint* point2, QEL_2dPoint* uv1, QEL_2dPoint* uv2);
    ///@}
    /// The nearest pair of samples of the geometry (a face or a surface; only samples inside its
    /// trims) and the face's surface (only feet inside its trims), resampled around the best pair
    /// until every range is no longer than its tolerance (u then v), at most 60 passes; a pair
    /// within 1e-5 ends the search. counts (u then v) below 5 count as 5, above 32 as 32. True
    /// also when no pair was found (then nothing is written); false, with nothing written, for
    /// null counts or tolerances and invalid geometry.
    static bool findClosestPointPairRough(QEL_Geometry3d_ptr const& geometry, QEL_Face_ptr const& face,
                                          QEL_Interval const& uRange1, QEL_Interval const& vRange1,
                                          QEL_Interval const& uRange2, QEL_Interval const& vRange2,
                                          QEL_3dPoint& point1, QEL_3dPoint& point2, QEL_2dPoint* uv1,
                                          QEL_2dPoint* uv2, double* dist, size_t const* counts,
                                          double const* tolerances1, double const* tolerances2);

    /// Exact boxes and coordinate extrema. A box is the union of the sample box and the refined
    /// extremes of every coordinate (samples: MinSize, and three per span for curves and surfaces);
    /// every sample whose coordinates are finite lies in it. A face counts its outer loop and its
    /// surface inside the trim only (inner loops add nothing; on a NURBS plane the loop box alone).
    /// Invalid geometry leaves the box empty.
    ///@{
    static void evalBoundingBox(QEL_Curve1d_ptr const& curve, QEL_Interval& box);
    static void evalBoundingBox(QEL_Curve2d_ptr const& curve, QEL_BoundingBox2d& box);
    static void evalBoundingBox(QEL_Curve3d_ptr const& curve, QEL_BoundingBox3d& box);
    static void evalBoundingBox(QEL_Surface3d_ptr const& surface, QEL_BoundingBox3d& box);
    static void evalBoundingBox(QEL_Face_ptr const& face, QEL_BoundingBox3d& box);
    static void evalBoundingBox(QEL_MultiFace_ptr const& faces, QEL_BoundingBox3d& box);
    ///@}
    /// The stationary point of coordinate c nearest to the start in Newton's sense (a minimum or a
    /// maximum alike), at most 30 steps inside the range; returns that coordinate. Failure (invalid
    /// geometry, a start that is not a number, a coordinate the points do not have): the unset
    /// value and unset parameters. A start outside the domain is clamped; a failed evaluation ends
    /// the search at the last good point.
    ///@{
    static double findExtremum(QEL_Curve1d_ptr const& curve, double start, QEL_Interval& range, double tolerance,
                               int c, double* t);
    static double findExtremum(QEL_Curve2d_ptr const& curve, double start, QEL_Interval& range, double tolerance,
                               int c, double* t);
    static double findExtremum(QEL_Curve3d_ptr const& curve, double start, QEL_Interval& range, double tolerance,
                               int c, double* t);
    static double findExtremum(QEL_Surface3d_ptr const& surface, QEL_2dPoint const& start, QEL_Interval& uRange,
                               QEL_Interval& vRange, double tolerance, int c, QEL_2dPoint* uv);
    ///@}

    /// The largest (smallest) curvature of a space curve: global, sampled (the best sample refined)
    /// and local (damped Newton from start). Failure (invalid curve, sample lists of unequal sizes,
    /// a start that is not a number): the unset value, unset point and parameter; a sampled form
    /// without any curvature returns the unset value and writes nothing.
    ///@{
    static double evalMaxCurvature(QEL_Curve3d_ptr const& curve, QEL_3dPoint* point, double* t);
    static double evalMaxCurvature(QEL_Curve3d_ptr const& curve, QEL_ListOfDouble const& parameters,
                                   ListOfQEL_3dPoint const& points, QEL_3dPoint* point, double* t);
    static double evalMaxCurvature(QEL_Curve3d_ptr const& curve, double start, QEL_Interval& range,
                                   QEL_3dPoint* point, double* t);
    static double evalMinCurvature(QEL_Curve3d_ptr const& curve, QEL_3dPoint* point, double* t);
    static double evalMinCurvature(QEL_Curve3d_ptr const& curve, QEL_ListOfDouble const& parameters,
                                   ListOfQEL_3dPoint const& points, QEL_3dPoint* point, double* t);
    static double evalMinCurvature(QEL_Curve3d_ptr const& curve, double start, QEL_Interval& range,
                                   QEL_3dPoint* point, double* t);
    ///@}

    /// Whether every sample of each curve lies within tolerance of the other curve, samples whose
    /// nearest place lies beyond the other curve's ends aside. False for invalid curves, fewer than
    /// two points, parameter and point lists of different lengths, or a tolerance that is negative
    /// or not a number.
    static bool areAdjacent(QEL_Curve3d_ptr const& curve1, QEL_Curve3d_ptr const& curve2, bool opposite,
                            double tolerance, QEL_ListOfDouble const& parameters1,
                            QEL_ListOfDouble const& parameters2, ListOfQEL_3dPoint const& points1,
                            ListOfQEL_3dPoint const& points2);

private:
    QEL_DistUtils() = delete;

    /// The factor by which damped local searches shorten a step.
    static const double StepRatio;

    /// From above (1) exactly at the range's first end, else from below (0).
    static QEL_LimitSide getLimitSide(double t, QEL_Interval const& range);
    /// 0 exactly at the domain's first end, 1 at its second, -1 elsewhere.
    static QEL_CurveSide getCurveSide(double t, QEL_Interval const& domain);
    /// The search tolerances: 1e-6 of a box's diagonal or an interval's length (unset for an
    /// invalid interval), 1e-9 for a number, the rough closeness tolerance of the dimension for a
    /// point or geometry (1e-9 for one without a dimension).
    ///@{
    static QEL_2dVector getTolerance(QEL_BoundingBox2d const& box);
    static QEL_3dVector getTolerance(QEL_BoundingBox3d const& box);
    static double getTolerance(QEL_Interval const& interval);
    static double getTolerance(double const& point);
    static double getTolerance(QEL_2dPoint const& point);
    static double getTolerance(QEL_3dPoint const& point);
    static double getTolerance(QEL_Geometry_ptr const& geometry);
    ///@}

    /// The parameter range around t bounded by the nearest breaks of position or tangent
    /// direction (the whole domain for kinds without such lookups), each end clamped into limit
    /// when one is given; (u, v) ranges for surfaces.
    ///@{
    static void getG1Range(QEL_Curve1d_ptr const& curve, double t, QEL_Interval& range, QEL_Interval const* limit);
    static void getG1Range(QEL_Curve2d_ptr const& curve, double t, QEL_Interval& range, QEL_Interval const* limit);
    static void getG1Range(QEL_Curve3d_ptr const& curve, double t, QEL_Interval& range, QEL_Interval const* limit);
    static void getG1Range(QEL_NurbsCurve3d_ptr const& curve, double t, QEL_Interval& range,
                           QEL_Interval const* limit);
    static void getG1Range(QEL_SurfaceCurve_ptr const& curve, double t, QEL_Interval& range,
                           QEL_Interval const* limit);
    static void getG1Range(QEL_Surface3d_ptr const& surface, QEL_2dPoint const& uv, QEL_Interval& uRange,
                           QEL_Interval& vRange);
    ///@}

    /// Every pierced cell of the net in row-major order (a probe through a shared edge or vertex
    /// once per cell); the lists are cleared first.
    ///@{
    static bool intersectionPoints(QEL_Line3d const& line, MatrixOfQEL_3dPoint const& net, ListOfQEL_3dPoint& points,
                                   ListOfQEL_2dPoint* netIndices);
    static bool intersectionPoints(QEL_Circle3d const& circle, MatrixOfQEL_3dPoint const& net,
                                   ListOfQEL_3dPoint& points, ListOfQEL_2dPoint* netIndices);
    ///@}
    /// The box given by its corners 4i + 2j + k (i, j, k choosing the low or high side of x, y, z).
    ///@{
    static bool intersectionBoxCorners(QEL_Line3d const& line, QEL_3dPoint const* corners);
    static bool intersectionBoxCorners(QEL_Circle3d const& circle, QEL_3dPoint const* corners);
    ///@}

    /// The net points (those the mask keeps) with the smallest and largest value of each
    /// coordinate: idx[0][m][c] their rows, idx[1][m][c] their columns, ext[0] (ext[1]) the values.
    /// Coordinates that are not finite take no part; a coordinate without any keeps the unset
    /// value. False when no point took part or the mask has another shape than the net.
    static bool findDiscreteExtrema(MatrixOfQEL_3dPoint const& net, size_t idx[2][2][3], QEL_3dPoint ext[2],
                                    QEL_MatrixOfBool const* mask);
    /// Refines the extremes of the net indices idx on the surface sampled at u and v; a refined
    /// value replaces ext only when finite; params receive where (left as they were where not refined).
    static void findExtrema(QEL_Surface3d_ptr const& surface, QEL_ListOfDouble const uv[2], size_t const idx[2][2][3],
                            QEL_3dPoint ext[2], QEL_2dPoint params[2][3], QEL_3dVector const& tolerances);

    friend struct qel_detail::DistUtilsAccess;
};
