#pragma once

#include "qel/math/2dPoint.h"
#include "qel/foundation/PointNets.h"
#include "qel/geometry/GeometryEnumerations.h"
#include "qel/math/3dPoint.h"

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
class QEL_Curve1d_ptr;
class QEL_Interval;
class QEL_ListOfDouble;
class QEL_ListOfSizeType;
class QEL_NurbsCurve1d_ptr;
class QEL_Polyline3d;
class QEL_Curve2d_ptr;
class QEL_Curve3d_ptr;
class QEL_Face_ptr;
class QEL_Geometry3d_ptr;
class QEL_MatrixOfDouble;
class QEL_MultiFace_ptr;
class QEL_Surface3d_ptr;
class QEL_SurfaceCurve_ptr;
namespace qel_detail {
struct Sampling;
}

/// Point-set fits: enclosing balls (circles in the plane, spheres in space) and the collapse test
/// built on them, gravity centres, main axes and the regression lines and planes derived from
/// them. Static functions on caller-owned data; they keep no state.
///
/// Completion, merging and extension of NURBS geometry. All of it works on the homogeneous
/// control points (weights included) and changes the objects the pointers point to, never the
/// pointers. A call that returns false leaves every object as it was.
///
/// Parameter mappings: scalar NURBS functions m with m(x_i) = y_i that carry the parameters of one
/// parameterisation to another. Parameters are expected increasing. On failure the mapping and
/// the outputs are left as they were.
///
/// Sampling and batch evaluation. The sampling functions turn geometry into increasing
/// parameters (and the points there) with every span between base samples divided into at
/// least nPerSpan + 1 parts (none for all bits set), at least nMin samples and, by refinement,
/// not more than nMax unless the base samples alone exceed it (0 and 1 mean no bound). A null
/// range is the whole domain; only its minimum and maximum are used. Outputs are replaced;
/// empty pointers, invalid geometry, invalid ranges and invalid knot vectors leave them
/// untouched. The batch evaluation computes each parameter's basis once for NURBS kinds and
/// continues the end spans outside the domain; other kinds are evaluated point by point.
/// A face or face set that is not trivial is sampled over its outer loops' box when no range
/// is given; no sample is tested against the loops.
class QEL_ConstructionUtils {
public:
    /// The ball over the segment [a, b]; always true.
    ///@{
    static bool evalRangeVia2Points(QEL_2dPoint const& a, QEL_2dPoint const& b, QEL_2dPoint& center, double& radius);
    static bool evalRangeVia2Points(QEL_3dPoint const& a, QEL_3dPoint const& b, QEL_3dPoint& center, double& radius);
    ///@}
    /// The circle through three points (in space in their plane). False for a degenerate triple,
    /// whose outputs are still a ball covering the three points.
    ///@{
    static bool evalCircleVia3Points(QEL_2dPoint const& p0, QEL_2dPoint const& p1, QEL_2dPoint const& p2,
                                     QEL_2dPoint& center, double& radius);
    static bool evalCircleVia3Points(QEL_3dPoint const& p0, QEL_3dPoint const& p1, QEL_3dPoint const& p2,
                                     QEL_3dPoint& center, double& radius);
    ///@}
    /// The sphere through four points; false for a degenerate quadruple, whose outputs are still
    /// a ball covering the four points.
    static bool evalSphereVia4Points(QEL_3dPoint const& p0, QEL_3dPoint const& p1, QEL_3dPoint const& p2,
                                     QEL_3dPoint const& p3, QEL_3dPoint& center, double& radius);
    /// The smallest ball enclosing all points; false for an empty list (outputs untouched).
    ///@{
    static bool evalBoundingCircle(ListOfQEL_2dPoint const& points, QEL_2dPoint& center, double& radius);
    static bool evalBoundingSphere(ListOfQEL_3dPoint const& points, QEL_3dPoint& center, double& radius);
    ///@}
    /// All points fit into a ball of diameter tol; false for an empty list.
    ///@{
    static bool isCollapsed(ListOfQEL_2dPoint const& points, double tol);
    static bool isCollapsed(ListOfQEL_3dPoint const& points, double tol);
    ///@}

    /// The mean point (the origin and false without points or with a coordinate that is not finite).
    ///@{
    static bool evalGravityCenter(ListOfQEL_2dPoint const& points, QEL_2dPoint& center);
    static bool evalGravityCenter(ListOfQEL_3dPoint const& points, QEL_3dPoint& center);
    static bool evalGravityCenter(MatrixOfQEL_3dPoint const& points, QEL_3dPoint& center);
    ///@}
    /// The gravity centre and the principal axes of the points' inertia, from the direction of
    /// largest spread to that of smallest spread (right-handed in space). Without spread the
    /// coordinate axes. False without points or with a coordinate that is not finite (zero axes,
    /// centre untouched).
    ///@{
    static bool evalMainAxesSystem(ListOfQEL_2dPoint const& points, QEL_2dPoint& center, QEL_2dVector& first,
                                   QEL_2dVector& second);
    static bool evalMainAxesSystem(ListOfQEL_3dPoint const& points, QEL_3dPoint& center, QEL_3dVector& first,
                                   QEL_3dVector& second, QEL_3dVector& third);
    static bool evalMainAxesSystem(MatrixOfQEL_3dPoint const& points, QEL_3dPoint& center, QEL_3dVector& first,
                                   QEL_3dVector& second, QEL_3dVector& third);
    ///@}
    /// The box along the main axes around the points, every half extent widened by tol. False
    /// without points, with a coordinate or a tol that is not finite (zero axis vectors, centre
    /// untouched).
    ///@{
    static bool evalBoundingCuboid(ListOfQEL_3dPoint const& points, QEL_BoundingCuboid& box, double tol);
    static bool evalBoundingCuboid(MatrixOfQEL_3dPoint const& points, QEL_BoundingCuboid& box, double tol);
    ///@}
    /// Over the mesh's vertices; false as for a point list.
    static bool evalBoundingCuboid(QEL_MeshAdapter const& mesh, QEL_BoundingCuboid& box, double tol);
    /// Over the polyline's vertices; false as for a point list.
    static bool evalBoundingCuboid(QEL_Polyline3d const& polyline, QEL_BoundingCuboid& box, double tol);
    /// The same box in the plane: along the points' main axes, every half extent widened by tol;
    /// false as for the cuboid.
    static bool evalBoundingRectangle(ListOfQEL_2dPoint const& points, QEL_BoundingRectangle& box, double tol);
    /// The box of half extents tol along the coordinate axes around one point; whether tol > 0.
    ///@{
    static bool evalBoundingCuboid(QEL_3dPoint const& point, QEL_BoundingCuboid& box, double tol);
    static bool evalBoundingRectangle(QEL_2dPoint const& point, QEL_BoundingRectangle& box, double tol);
    ///@}
    /// Through the gravity centre along the first main axis; false as evalMainAxesSystem.
    ///@{
    static bool evalRegressionLine(ListOfQEL_2dPoint const& points, QEL_2dPoint& point, QEL_2dVector& direction);
    static bool evalRegressionLine(ListOfQEL_3dPoint const& points, QEL_3dPoint& point, QEL_3dVector& direction);
    static bool evalRegressionLineDirection(ListOfQEL_3dPoint const& points, QEL_3dVector& direction);
    ///@}
    /// Through the gravity centre, normal along the last main axis; false as evalMainAxesSystem.
    ///@{
    static bool evalRegressionPlane(ListOfQEL_3dPoint const& points, QEL_3dPoint& point, QEL_3dVector& normal);
    static bool evalRegressionPlaneNormal(ListOfQEL_3dPoint const& points, QEL_3dVector& normal);
    ///@}

    /// Regression plane of a curve: the normal of the regression plane of n points at equal
    /// arc-length steps (a closed curve does not repeat its start), and the width of the points
    /// across that plane into thickness when not null. False for an empty pointer, an invalid
    /// curve, n < 3, or when a sample cannot be found or evaluated (normal and thickness untouched).
    static bool evalRegressionPlaneNormal(QEL_Curve3d_ptr const& curve, size_t n, QEL_3dVector& normal,
                                          double* thickness);

    // Completion, merging and extension of NURBS geometry (see the class comment).

    /// The free control points endCounts[0] .. n - endCounts[1] - 1 of a curve clamped at both ends
    /// are replaced so that the curve keeps the end derivatives its first and last points define
    /// (at most degree points per end are honoured) and is otherwise as simple as possible; with
    /// bezierFill a Bezier curve is filled directly from its innermost prescribed points. True
    /// without change when nothing is free; false for an empty pointer, a curve not clamped at both
    /// ends, a rational curve with a count 0, or when a step fails or gives points that are not
    /// finite or weights that are not positive.
    ///@{
    static bool completeCurve(QEL_NurbsCurve2d_ptr curve, std::size_t const* endCounts, bool bezierFill);
    static bool completeCurve(QEL_NurbsCurve3d_ptr curve, std::size_t const* endCounts, bool bezierFill);
    ///@}
    /// The p + 1 control points of one Bezier segment of degree p over a parameter interval of
    /// length h from the derivatives of orders 0 .. derivOrders[e] at its start (e = 0) and end
    /// (e = 1), stride doubles per order in derivs[e]. The end derivatives are taken in the
    /// curve's own parameter; those of odd order are left negated in the caller's block. The end
    /// run, written last, wins where the two overlap. Writes nothing for a null argument, degree 0,
    /// stride 0 or an order above the degree; the sizes of the blocks and the array are trusted.
    static void setDerivatives(std::size_t degree, double h, unsigned int stride, std::size_t const* derivOrders,
                               double* const* derivs, double* controlPoints);
    /// The prescribed end control points (endCounts as for completeCurve; all points when the
    /// counts leave none free) copied from source to target. False for an empty pointer or curves
    /// of different dimension, rational flag or count.
    ///@{
    static bool restoreCurve(QEL_NurbsCurve2d_ptr source, QEL_NurbsCurve2d_ptr target, std::size_t const* endCounts);
    static bool restoreCurve(QEL_NurbsCurve3d_ptr source, QEL_NurbsCurve3d_ptr target, std::size_t const* endCounts);
    ///@}

    /// The inner net of a surface clamped in both directions from its first and last uCounts rows
    /// along u and vCounts columns along v: the Boolean sum of the row-wise and column-wise curve
    /// completions (flagU is bezierFill along u, flagV along v). A side with count 0 first has its
    /// boundary row completed from its own ends. True without change when a direction has nothing
    /// free; false for an empty pointer, a surface not clamped in both directions or a failed row.
    static bool completeSurface(QEL_NurbsSurface3d_ptr surface, std::size_t const* uCounts,
                                std::size_t const* vCounts, bool flagU, bool flagV);
    /// The same along one direction only (0 u, 1 v), the counts limited to the degree there; false
    /// for another direction.
    static bool completeSurface(QEL_ParamDirection dir, QEL_NurbsSurface3d_ptr surface, std::size_t const* counts,
                                bool bezierFill);
    /// Fills the inner points of every row across dir with the shape of the reference row at the
    /// side of dir (0 start, 1 end, -1 both, blended by the row's position), carried through frames
    /// spanned by each row's end points and cross vectors. transportScaling: 1 or less, only the
    /// chord stretches the shape; 2 also the normal; 3 or more all three axes. Cross vectors from
    /// net differences or from surface derivatives; keepCrossDirection keeps the summed cross
    /// vector as second axis instead of making it perpendicular. A row with a degenerate frame keeps
    /// its points, a degenerate reference row changes nothing. False for an empty pointer or a
    /// direction other than 0 and 1; true without change for fewer than 3 points in a direction.
    static bool completeSurface(QEL_ParamDirection dir, QEL_CurveSide side, QEL_NurbsSurface3d_ptr surface,
                                int transportScaling, bool useNetDifferences, bool keepCrossDirection);
    /// The inner points (i >= sideCounts[0], j >= sideCounts[1], k >= sideCounts[2]) of a triangle
    /// Bezier patch from the rows near its sides: every row parallel to a side completed as a
    /// Bezier curve, the three row-wise completions combined with a correction term; a side with
    /// count 0 first has its boundary row completed from its points near the corners. True without
    /// change when two counts together exceed the degree; false for an empty pointer, an invalid
    /// patch, a degree above 32 or a failed row.
    static bool completeSurface(QEL_TriangleBezierSurface_ptr surface, std::size_t const* sideCounts,
                                bool bezierFill);
    /// The prescribed border rows and columns copied from source to target (every point when the
    /// counts leave no inner point). False for an empty pointer or surfaces of different rational
    /// flag or counts.
    static bool restoreSurface(QEL_NurbsSurface3d_ptr source, QEL_NurbsSurface3d_ptr target,
                               std::size_t const* uCounts, std::size_t const* vCounts);

    /// C = (1 - t) A + t B on the homogeneous control points; knots and degrees are neither read
    /// nor changed. C may be A or B. False for an empty pointer, B or C not compatible with A (in
    /// dimension, rational flag and counts), a t that is not finite, or a blend whose points are
    /// not finite or whose weights are not positive.
    ///@{
    static bool mergeCurve(double t, QEL_NurbsCurve2d_ptr A, QEL_NurbsCurve2d_ptr B, QEL_NurbsCurve2d_ptr C);
    static bool mergeCurve(double t, QEL_NurbsCurve3d_ptr A, QEL_NurbsCurve3d_ptr B, QEL_NurbsCurve3d_ptr C);
    static bool mergeSurface(double t, QEL_NurbsSurface3d_ptr A, QEL_NurbsSurface3d_ptr B, QEL_NurbsSurface3d_ptr C);
    ///@}

    /// One Bezier span of the degree added beyond every open side, the first leg of the net
    /// continued straight outward so that the new border lies at least d across the old one on the
    /// net. Sides that cannot be extended (no leg height to measure) stay. True without change for
    /// d <= 0 or a surface closed in both directions; false for an empty pointer, an invalid
    /// surface, a d that is not finite or an extension that fails.
    static bool extendSurface(QEL_NurbsSurface3d_ptr surface, double d);

    // Parameter mappings (see the class comment).

    /// The piecewise-linear mapping (degree 1, the parameters as knots, the values as control
    /// values). False for fewer than two points, lists of different sizes or a first parameter
    /// not below the last; inner parameters are not tested.
    static bool constructC0ParameterMapping(QEL_ListOfDouble const& parameters, QEL_ListOfDouble const& values,
                                            QEL_Curve1d_ptr& mapping);
    /// The piecewise-linear mapping applied to a list, a value or the coordinates of uv points
    /// (u and v mapped by their own lists: pointers to two lists each). Equal parameter and value
    /// lists copy the input; an empty input list leaves the output as it is. False, the output
    /// untouched, for lists of different sizes or a mapping that cannot be built or is not
    /// valid. Input and output may be the same.
    ///@{
    static bool applyC0ParameterMapping(QEL_ListOfDouble const& parameters, QEL_ListOfDouble const& values,
                                        QEL_ListOfDouble const& input, QEL_ListOfDouble& output);
    static bool applyC0ParameterMapping(QEL_ListOfDouble const& parameters, QEL_ListOfDouble const& values,
                                        double const& input, double& output);
    static bool applyC0ParameterMapping(QEL_ListOfDouble const* parameters, QEL_ListOfDouble const* values,
                                        ListOfQEL_2dPoint const& input, ListOfQEL_2dPoint& output);
    ///@}
    /// Rational maps of an increasing interval [a, b] onto itself that keep both ends: the one
    /// sending the midpoint to t (t strictly inside); the one sending a + (b - a) / 3 to t1 and
    /// a + 2 (b - a) / 3 to t2 (a < t1 < t2 < b, refused when a weight would not be positive);
    /// the one with the slopes sqrt(q1 / q0) at a and sqrt(q0 / q1) at b (q0, q1 > 0). Weights
    /// so extreme that evaluation misses the ends are refused too.
    ///@{
    static bool constructParameterMapping(QEL_Interval const& interval, double t, QEL_Curve1d_ptr& mapping);
    static bool constructParameterMapping(QEL_Interval const& interval, double t1, double t2,
                                          QEL_Curve1d_ptr& mapping);
    static bool constructParameterMapping(QEL_Interval const& interval, double const* slopeFactors,
                                          QEL_Curve1d_ptr& mapping);
    ///@}
    /// Sets ascending parameters lying within 1e-12 of a knot of the domain exactly onto it;
    /// each knot value takes only the first parameter near it.
    static void correctParameters(QEL_KnotVector const& knots, QEL_ListOfDouble& parameters);
    /// A continuously differentiable mapping through the points, monotone for monotone values:
    /// a quadratic one when its control values are monotone (unless cubicOnly), else a cubic
    /// one with double inner knots. periodic makes the slopes at both ends equal. False for
    /// fewer than two points, lists of different sizes or parameters that do not increase.
    static bool constructC1ParameterMapping(QEL_ListOfDouble const& parameters, QEL_ListOfDouble const& values,
                                            bool periodic, bool cubicOnly, QEL_Curve1d_ptr& mapping);
    /// The same in C1 pieces between the break points (inner points whose level is at least
    /// breakLevel), joined with C0 continuity. Without periodic a failing piece or join ends the
    /// construction with false, the mapping holding the pieces joined before it.
    static bool constructC1ParameterMapping(QEL_ListOfDouble const& parameters, QEL_ListOfSizeType const& levels,
                                            size_t breakLevel, QEL_ListOfDouble const& values, bool periodic,
                                            bool cubicOnly, QEL_Curve1d_ptr& mapping);

private:
    /// Degree 2 with the parameters as simple inner knots; true when its control values are
    /// monotone. The result is made also when the answer is false.
    static bool constructQuadraticMapping(QEL_ListOfDouble const& parameters, QEL_ListOfDouble const& values,
                                          bool periodic, QEL_NurbsCurve1d_ptr& result);
    /// Degree 3 with double inner knots and limited slopes; monotone for strictly monotone values.
    static bool constructCubicMapping(QEL_ListOfDouble const& parameters, QEL_ListOfDouble const& values,
                                      bool periodic, QEL_NurbsCurve1d_ptr& result);

public:
    // Sampling and batch evaluation (see the class comment).

    /// The usual arguments of the sampling functions: nMin 30, nPerSpan 3 and nMax 400.
    ///@{
    static const size_t MinSize;
    static const size_t MinDivide;
    static const size_t MaxSize;
    ///@}

    /// A class of static functions: assignment does nothing.
    ///@{
    QEL_ConstructionUtils& operator=(QEL_ConstructionUtils const&) { return *this; }
    QEL_ConstructionUtils& operator=(QEL_ConstructionUtils&&) { return *this; }
    ///@}

    /// The sample parameters of a curve or of a knot vector over the range, as described above.
    ///@{
    static void getDiscretePar(QEL_Curve1d_ptr const& curve, QEL_ListOfDouble& parameters, QEL_Interval const* range,
                               size_t nMin, size_t nPerSpan, size_t nMax);
    static void getDiscretePar(QEL_Curve2d_ptr const& curve, QEL_ListOfDouble& parameters, QEL_Interval const* range,
                               size_t nMin, size_t nPerSpan, size_t nMax);
    static void getDiscretePar(QEL_Curve3d_ptr const& curve, QEL_ListOfDouble& parameters, QEL_Interval const* range,
                               size_t nMin, size_t nPerSpan, size_t nMax);
    static void getDiscretePar(QEL_KnotVector const& knots, QEL_ListOfDouble& parameters, QEL_Interval const* range,
                               size_t nMin, size_t nPerSpan, size_t nMax);
    ///@}
    /// Equal steps from the interval's minimum to its maximum.
    static void getDiscretePar(QEL_Interval const& interval, QEL_ListOfDouble& parameters, size_t nMin,
                               size_t nPerSpan, size_t nMax);
    /// The sample parameters of the surface in direction dir over the range: its fit knot vector's,
    /// or a degree-1 NURBS surface's knots refined.
    static void getDiscretePar(QEL_ParamDirection dir, QEL_Surface3d_ptr const& surface, QEL_ListOfDouble& parameters,
                               QEL_Interval const* range, size_t nMin, size_t nPerSpan, size_t nMax);

    /// The sample parameters of the curve over the range and the curve's values or points there.
    ///@{
    static void getDiscretization(QEL_Curve1d_ptr const& curve, QEL_ListOfDouble& parameters,
                                  QEL_ListOfDouble& values, QEL_Interval const* range, size_t nMin, size_t nPerSpan,
                                  size_t nMax);
    static void getDiscretization(QEL_Curve2d_ptr const& curve, QEL_ListOfDouble& parameters,
                                  ListOfQEL_2dPoint& points, QEL_Interval const* range, size_t nMin, size_t nPerSpan,
                                  size_t nMax);
    static void getDiscretization(QEL_Curve3d_ptr const& curve, QEL_ListOfDouble& parameters,
                                  ListOfQEL_3dPoint& points, QEL_Interval const* range, size_t nMin, size_t nPerSpan,
                                  size_t nMax);
    ///@}
    /// The uv points of the curve in its surface's parameter plane.
    static void getDiscretization(QEL_SurfaceCurve_ptr const& curve, QEL_ListOfDouble& parameters,
                                  ListOfQEL_2dPoint& uv, QEL_Interval const* range, size_t nMin, size_t nPerSpan,
                                  size_t nMax);
    /// u and v values and the net: row i along u[i], column j along v[j].
    ///@{
    static void getDiscretization(QEL_Surface3d_ptr const& surface, QEL_ListOfDouble& u, QEL_ListOfDouble& v,
                                  MatrixOfQEL_3dPoint& net, QEL_Interval const* uRange, QEL_Interval const* vRange,
                                  size_t nMinU, size_t nMinV, size_t nPerSpanU, size_t nPerSpanV, size_t nMaxU,
                                  size_t nMaxV);
    static void getDiscretization(QEL_Face_ptr const& face, QEL_ListOfDouble& u, QEL_ListOfDouble& v,
                                  MatrixOfQEL_3dPoint& net, QEL_Interval const* uRange, QEL_Interval const* vRange,
                                  size_t nMinU, size_t nMinV, size_t nPerSpanU, size_t nPerSpanV, size_t nMaxU,
                                  size_t nMaxV);
    static void getDiscretization(QEL_MultiFace_ptr const& faces, QEL_ListOfDouble& u, QEL_ListOfDouble& v,
                                  MatrixOfQEL_3dPoint& net, QEL_Interval const* uRange, QEL_Interval const* vRange,
                                  size_t nMinU, size_t nMinV, size_t nPerSpanU, size_t nPerSpanV, size_t nMaxU,
                                  size_t nMaxV);
    ///@}
    /// A surface, face or face set; any other kind leaves the outputs untouched.
    static void getDiscretization(QEL_Geometry3d_ptr const& geometry, QEL_ListOfDouble& u, QEL_ListOfDouble& v,
                                  MatrixOfQEL_3dPoint& net, QEL_Interval const* uRange, QEL_Interval const* vRange,
                                  size_t nMinU, size_t nMinV, size_t nPerSpanU, size_t nPerSpanV, size_t nMaxU,
                                  size_t nMaxV);

    /// The points at the parameters, one each; a point that cannot be evaluated is unset.
    ///@{
    static void evalPolygon(QEL_Curve1d_ptr const& curve, QEL_ListOfDouble const& parameters,
                            QEL_ListOfDouble& values);
    static void evalPolygon(QEL_Curve2d_ptr const& curve, QEL_ListOfDouble const& parameters,
                            ListOfQEL_2dPoint& points);
    static void evalPolygon(QEL_Curve3d_ptr const& curve, QEL_ListOfDouble const& parameters,
                            ListOfQEL_3dPoint& points);
    ///@}
    /// The surface at the uv points.
    static void evalPolygon(QEL_Surface3d_ptr const& surface, ListOfQEL_2dPoint const& uv, ListOfQEL_3dPoint& points);
    /// The uv points of a surface curve.
    static void evalPolygon(QEL_SurfaceCurve_ptr const& curve, QEL_ListOfDouble const& parameters,
                            ListOfQEL_2dPoint& uv);
    /// The net of the surface: row i along u[i], column j along v[j]; a null surface leaves it untouched.
    static void evalNet(QEL_Surface3d_ptr const& surface, QEL_ListOfDouble const& u, QEL_ListOfDouble const& v,
                        MatrixOfQEL_3dPoint& net);
    /// uv: the u values, then the v values; null leaves the net untouched.
    static void evalNet(QEL_Surface3d_ptr const& surface, QEL_ListOfDouble const* uv, MatrixOfQEL_3dPoint& net);

private:
    /// The list operations of the sampling: clip drops values outside the interval from the ends,
    /// closure makes the list start and end exactly at the interval's ends (adding them when the
    /// nearest value is farther than FLT_EPSILON), refine divides every interval into k equal parts.
    /// The point-carrying forms do the same to the points, evaluating only added or moved ends;
    /// the surface forms work on net rows (direction 0) or columns (direction 1).
    ///@{
    static void clip(QEL_Interval const& range, QEL_ListOfDouble& parameters);
    static void clip(QEL_Interval const& range, QEL_ListOfDouble& parameters, QEL_ListOfDouble& values);
    static void clip(QEL_Interval const& range, QEL_ListOfDouble& parameters, ListOfQEL_2dPoint& points);
    static void clip(QEL_Interval const& range, QEL_ListOfDouble& parameters, ListOfQEL_3dPoint& points);
    static void clip(QEL_ParamDirection dir, QEL_Interval const& range, QEL_ListOfDouble& values,
                     MatrixOfQEL_3dPoint& net);
    static void closure(QEL_Interval const& range, QEL_ListOfDouble& parameters);
    static void closure(QEL_Interval const& range, QEL_ListOfDouble& parameters, QEL_ListOfDouble& values,
                        QEL_Curve1d_ptr const& curve);
    static void closure(QEL_Interval const& range, QEL_ListOfDouble& parameters, ListOfQEL_2dPoint& points,
                        QEL_Curve2d_ptr const& curve);
    static void closure(QEL_Interval const& range, QEL_ListOfDouble& parameters, ListOfQEL_3dPoint& points,
                        QEL_Curve3d_ptr const& curve);
    static void closure(QEL_ParamDirection dir, QEL_Surface3d_ptr const& surface, QEL_Interval const& range,
                        QEL_ListOfDouble& values, QEL_ListOfDouble const& otherValues, MatrixOfQEL_3dPoint& net);
    ///@}
    /// Throws std::length_error when the refined list could not be counted.
    ///@{
    static void refine(QEL_ListOfDouble& parameters, size_t nMin, size_t nPerSpan, size_t nMax);
    static void refine(QEL_ListOfDouble& parameters, QEL_ListOfDouble& values, size_t nMin, size_t nPerSpan,
                       size_t nMax);
    static void refine(QEL_ListOfDouble& parameters, ListOfQEL_2dPoint& points, size_t nMin, size_t nPerSpan,
                       size_t nMax);
    static void refine(QEL_ListOfDouble& parameters, ListOfQEL_3dPoint& points, size_t nMin, size_t nPerSpan,
                       size_t nMax);
    static void refine(QEL_ParamDirection dir, QEL_ListOfDouble& values, MatrixOfQEL_3dPoint& net, size_t nMin,
                       size_t nPerSpan, size_t nMax);
    ///@}
    /// For each parameter the index of the first control point of its span and the degree + 1
    /// basis values there; a parameter without span (NaN, unset) gets the index (size_t)-2 and
    /// zeros.
    static void evaluateBasis(QEL_KnotVector const& knots, QEL_ListOfDouble const& parameters,
                              QEL_ListOfSizeType& indices, QEL_MatrixOfDouble& basis);

    /// The sampling and batch evaluation of the curve kinds, written once for the dimensions.
    friend struct qel_detail::Sampling;

private:
    /// The enclosing search, stopping as soon as the radius exceeds limit; true when the list
    /// is not empty and the final radius is at most limit.
    ///@{
    static bool evalBoundingCircleBase(ListOfQEL_2dPoint const& points, QEL_2dPoint& center, double& radius,
                                       double limit);
    static bool evalBoundingSphereBase(ListOfQEL_3dPoint const& points, QEL_3dPoint& center, double& radius,
                                       double limit);
    ///@}

    /// Completion helpers on the curve cores.
    ///@{
    static bool completeCurveBase(QEL_NurbsCurveBase& curve, std::size_t const* endCounts, bool bezierFill);
    static bool restoreCurveBase(QEL_NurbsCurveBase const& source, QEL_NurbsCurveBase& target,
                                 std::size_t const* endCounts);
    static bool mergeCurveBase(double t, QEL_NurbsCurveBase const& a, QEL_NurbsCurveBase const& b,
                               QEL_NurbsCurveBase& c);
    ///@}
    /// The first derivOrders[0] + 1 and the last derivOrders[1] + 1 of the knot vector's control
    /// points from the end derivatives, as the public form does for one Bezier segment.
    static void setDerivatives(QEL_KnotVector const& knots, unsigned int stride, std::size_t const* derivOrders,
                               double* const* derivs, double* controlPoints);

    QEL_ConstructionUtils() = delete;
};
