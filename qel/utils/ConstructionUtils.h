#pragma once

#include "qel/math/2dPoint.h"
#include "qel/foundation/PointNets.h"
#include "qel/math/3dPoint.h"
#include "qel/geometry/GeometryEnumerations.h"

#include <cstddef>

class QEL_BoundingCuboid;
class QEL_BoundingRectangle;
class QEL_MeshAdapter;
class QEL_KnotVector;
class QEL_NurbsCurveBase;
class QEL_NurbsSurfaceBase;
class QEL_NurbsCurve2d_ptr;
class QEL_NurbsCurve3d_ptr;
class QEL_NurbsSurface3d_ptr;
class QEL_TriangleBezierSurface_ptr;
class QEL_Polyline3d;

// Point-set fits: enclosing balls (circles in the plane, spheres in space) and the collapse test
// built on them, gravity centres, main axes and the regression lines and planes derived from
// them. Static functions on caller-owned data; they keep no state.
class QEL_ConstructionUtils {
public:
    // The ball over the segment [a, b]; always true.
    static bool evalRangeVia2Points(QEL_2dPoint const& a, QEL_2dPoint const& b, QEL_2dPoint& center, double& radius);
    static bool evalRangeVia2Points(QEL_3dPoint const& a, QEL_3dPoint const& b, QEL_3dPoint& center, double& radius);
    // The circle through three points (in space in their plane). False for a degenerate triple,
    // whose outputs are still a ball covering the three points.
    static bool evalCircleVia3Points(QEL_2dPoint const& p0, QEL_2dPoint const& p1, QEL_2dPoint const& p2,
                                     QEL_2dPoint& center, double& radius);
    static bool evalCircleVia3Points(QEL_3dPoint const& p0, QEL_3dPoint const& p1, QEL_3dPoint const& p2,
                                     QEL_3dPoint& center, double& radius);
    // The sphere through four points; false for a degenerate quadruple, whose outputs are still
    // a ball covering the four points.
    static bool evalSphereVia4Points(QEL_3dPoint const& p0, QEL_3dPoint const& p1, QEL_3dPoint const& p2,
                                     QEL_3dPoint const& p3, QEL_3dPoint& center, double& radius);
    // The smallest ball enclosing all points; false for an empty list (outputs untouched).
    static bool evalBoundingCircle(ListOfQEL_2dPoint const& points, QEL_2dPoint& center, double& radius);
    static bool evalBoundingSphere(ListOfQEL_3dPoint const& points, QEL_3dPoint& center, double& radius);
    // All points fit into a ball of diameter tol; false for an empty list.
    static bool isCollapsed(ListOfQEL_2dPoint const& points, double tol);
    static bool isCollapsed(ListOfQEL_3dPoint const& points, double tol);

    // The mean point (the origin and false without points or with a coordinate that is not finite).
    static bool evalGravityCenter(ListOfQEL_2dPoint const& points, QEL_2dPoint& center);
    static bool evalGravityCenter(ListOfQEL_3dPoint const& points, QEL_3dPoint& center);
    static bool evalGravityCenter(MatrixOfQEL_3dPoint const& points, QEL_3dPoint& center);
    // The gravity centre and the principal axes of the points' inertia, from the direction of
    // largest spread to that of smallest spread (right-handed in space). Without spread the
    // coordinate axes. False without points or with a coordinate that is not finite (zero axes,
    // centre untouched).
    static bool evalMainAxesSystem(ListOfQEL_2dPoint const& points, QEL_2dPoint& center, QEL_2dVector& first,
                                   QEL_2dVector& second);
    static bool evalMainAxesSystem(ListOfQEL_3dPoint const& points, QEL_3dPoint& center, QEL_3dVector& first,
                                   QEL_3dVector& second, QEL_3dVector& third);
    static bool evalMainAxesSystem(MatrixOfQEL_3dPoint const& points, QEL_3dPoint& center, QEL_3dVector& first,
                                   QEL_3dVector& second, QEL_3dVector& third);
    // The box along the main axes around the points, every half extent widened by tol. False
    // without points, with a coordinate or a tol that is not finite (zero axis vectors, centre
    // untouched).
    static bool evalBoundingCuboid(ListOfQEL_3dPoint const& points, QEL_BoundingCuboid& box, double tol);
    static bool evalBoundingCuboid(MatrixOfQEL_3dPoint const& points, QEL_BoundingCuboid& box, double tol);
    // Over the mesh's vertices.
    static bool evalBoundingCuboid(QEL_MeshAdapter const& mesh, QEL_BoundingCuboid& box, double tol);
    // Over the polyline's vertices.
    static bool evalBoundingCuboid(QEL_Polyline3d const& polyline, QEL_BoundingCuboid& box, double tol);
    static bool evalBoundingRectangle(ListOfQEL_2dPoint const& points, QEL_BoundingRectangle& box, double tol);
    // The box of half extents tol along the coordinate axes around one point; whether tol > 0.
    static bool evalBoundingCuboid(QEL_3dPoint const& point, QEL_BoundingCuboid& box, double tol);
    static bool evalBoundingRectangle(QEL_2dPoint const& point, QEL_BoundingRectangle& box, double tol);
    // Through the gravity centre along the first main axis.
    static bool evalRegressionLine(ListOfQEL_2dPoint const& points, QEL_2dPoint& point, QEL_2dVector& direction);
    static bool evalRegressionLine(ListOfQEL_3dPoint const& points, QEL_3dPoint& point, QEL_3dVector& direction);
    static bool evalRegressionLineDirection(ListOfQEL_3dPoint const& points, QEL_3dVector& direction);
    // Through the gravity centre, normal along the last main axis.
    static bool evalRegressionPlane(ListOfQEL_3dPoint const& points, QEL_3dPoint& point, QEL_3dVector& normal);
    static bool evalRegressionPlaneNormal(ListOfQEL_3dPoint const& points, QEL_3dVector& normal);

    // Completion, merging and extension of NURBS geometry. All of it works on the homogeneous
    // control points (weights included) and changes the objects the pointers point to, never the
    // pointers. A call that returns false leaves every object as it was.

    // The free control points endCounts[0] .. n - endCounts[1] - 1 of a curve clamped at both ends
    // are replaced so that the curve keeps the end derivatives its first and last points define
    // (at most degree points per end are honoured) and is otherwise as simple as possible; with
    // bezierFill a Bezier curve is filled directly from its innermost prescribed points. True
    // without change when nothing is free; false for an empty pointer, a curve not clamped at both
    // ends, a rational curve with a count 0, or when a step fails or gives points that are not
    // finite or weights that are not positive.
    static bool completeCurve(QEL_NurbsCurve2d_ptr curve, std::size_t const* endCounts, bool bezierFill);
    static bool completeCurve(QEL_NurbsCurve3d_ptr curve, std::size_t const* endCounts, bool bezierFill);
    // The p + 1 control points of one Bezier segment of degree p over a parameter interval of
    // length h from the derivatives of orders 0 .. derivOrders[e] at its start (e = 0) and end
    // (e = 1), stride doubles per order in derivs[e]. The end derivatives are taken in the
    // curve's own parameter; those of odd order are left negated in the caller's block. The end
    // run, written last, wins where the two overlap. Writes nothing for a null argument, degree 0,
    // stride 0 or an order above the degree; the sizes of the blocks and the array are trusted.
    static void setDerivatives(std::size_t degree, double h, unsigned int stride, std::size_t const* derivOrders,
                               double* const* derivs, double* controlPoints);
    // The prescribed end control points (endCounts as for completeCurve; all points when the
    // counts leave none free) copied from source to target. False for an empty pointer or curves
    // of different dimension, rational flag or count.
    static bool restoreCurve(QEL_NurbsCurve2d_ptr source, QEL_NurbsCurve2d_ptr target, std::size_t const* endCounts);
    static bool restoreCurve(QEL_NurbsCurve3d_ptr source, QEL_NurbsCurve3d_ptr target, std::size_t const* endCounts);

    // The inner net of a surface clamped in both directions from its first and last uCounts rows
    // along u and vCounts columns along v: the Boolean sum of the row-wise and column-wise curve
    // completions (flagU is bezierFill along u, flagV along v). A side with count 0 first has its
    // boundary row completed from its own ends. True without change when a direction has nothing
    // free; false for an empty pointer, a surface not clamped in both directions or a failed row.
    static bool completeSurface(QEL_NurbsSurface3d_ptr surface, std::size_t const* uCounts,
                                std::size_t const* vCounts, bool flagU, bool flagV);
    // The same along one direction only (0 u, 1 v), the counts limited to the degree there; false
    // for another direction.
    static bool completeSurface(QEL_ParamDirection dir, QEL_NurbsSurface3d_ptr surface, std::size_t const* counts,
                                bool bezierFill);
    // Fills the inner points of every row across dir with the shape of the reference row at the
    // side of dir (0 start, 1 end, -1 both, blended by the row's position), carried through frames
    // spanned by each row's end points and cross vectors. transportScaling: 1 or less, only the
    // chord stretches the shape; 2 also the normal; 3 or more all three axes. Cross vectors from
    // net differences or from surface derivatives; keepCrossDirection keeps the summed cross
    // vector as second axis instead of making it perpendicular. A row with a degenerate frame keeps
    // its points, a degenerate reference row changes nothing. False for an empty pointer or a
    // direction other than 0 and 1; true without change for fewer than 3 points in a direction.
    static bool completeSurface(QEL_ParamDirection dir, QEL_CurveSide side, QEL_NurbsSurface3d_ptr surface,
                                int transportScaling, bool useNetDifferences, bool keepCrossDirection);
    // The inner points (i >= sideCounts[0], j >= sideCounts[1], k >= sideCounts[2]) of a triangle
    // Bezier patch from the rows near its sides: every row parallel to a side completed as a
    // Bezier curve, the three row-wise completions combined with a correction term; a side with
    // count 0 first has its boundary row completed from its points near the corners. True without
    // change when two counts together exceed the degree; false for an empty pointer, an invalid
    // patch, a degree above 32 or a failed row.
    static bool completeSurface(QEL_TriangleBezierSurface_ptr surface, std::size_t const* sideCounts,
                                bool bezierFill);
    // The prescribed border rows and columns copied from source to target (every point when the
    // counts leave no inner point). False for an empty pointer or surfaces of different rational
    // flag or counts.
    static bool restoreSurface(QEL_NurbsSurface3d_ptr source, QEL_NurbsSurface3d_ptr target,
                               std::size_t const* uCounts, std::size_t const* vCounts);

    // C = (1 - t) A + t B on the homogeneous control points; knots and degrees are neither read
    // nor changed. C may be A or B. False for an empty pointer, B or C not compatible with A (in
    // dimension, rational flag and counts), a t that is not finite, or a blend whose points are
    // not finite or whose weights are not positive.
    static bool mergeCurve(double t, QEL_NurbsCurve2d_ptr A, QEL_NurbsCurve2d_ptr B, QEL_NurbsCurve2d_ptr C);
    static bool mergeCurve(double t, QEL_NurbsCurve3d_ptr A, QEL_NurbsCurve3d_ptr B, QEL_NurbsCurve3d_ptr C);
    static bool mergeSurface(double t, QEL_NurbsSurface3d_ptr A, QEL_NurbsSurface3d_ptr B, QEL_NurbsSurface3d_ptr C);

    // One Bezier span of the degree added beyond every open side, the first leg of the net
    // continued straight outward so that the new border lies at least d across the old one on the
    // net. Sides that cannot be extended (no leg height to measure) stay. True without change for
    // d <= 0 or a surface closed in both directions; false for an empty pointer, an invalid
    // surface, a d that is not finite or an extension that fails.
    static bool extendSurface(QEL_NurbsSurface3d_ptr surface, double d);

private:
    // The enclosing search, stopping as soon as the radius exceeds limit; true when the list
    // is not empty and the final radius is at most limit.
    static bool evalBoundingCircleBase(ListOfQEL_2dPoint const& points, QEL_2dPoint& center, double& radius,
                                       double limit);
    static bool evalBoundingSphereBase(ListOfQEL_3dPoint const& points, QEL_3dPoint& center, double& radius,
                                       double limit);

    // Completion helpers on the curve cores.
    static bool completeCurveBase(QEL_NurbsCurveBase& curve, std::size_t const* endCounts, bool bezierFill);
    static bool restoreCurveBase(QEL_NurbsCurveBase const& source, QEL_NurbsCurveBase& target,
                                 std::size_t const* endCounts);
    static bool mergeCurveBase(double t, QEL_NurbsCurveBase const& a, QEL_NurbsCurveBase const& b,
                               QEL_NurbsCurveBase& c);
    // The first derivOrders[0] + 1 and the last derivOrders[1] + 1 of the knot vector's control
    // points from the end derivatives, as the public form does for one Bezier segment.
    static void setDerivatives(QEL_KnotVector const& knots, unsigned int stride, std::size_t const* derivOrders,
                               double* const* derivs, double* controlPoints);

    QEL_ConstructionUtils() = delete;
};
