#pragma once

#include "qel/foundation/PointNets.h"
#include "qel/math/2dPoint.h"
#include "qel/math/3dPoint.h"

#include <cstddef>
#include <cstdint>

class QEL_Curve2d_ptr;
class QEL_Curve2dPoint;
class QEL_Curve3d_ptr;
class QEL_Curve3dPoint;
class QEL_ListOfDouble;
class QEL_MatrixOfDouble;
class QEL_NurbsCurve2d_ptr;
class QEL_NurbsCurve3d_ptr;
class QEL_TriangleGridOfDouble;
class QEL_TriangleSurface_ptr;
class QEL_Interval;
class QEL_ListOfInt;
class QEL_NurbsCurve1d;
class QEL_Strip_ptr;
class QEL_Surface3d_ptr;
class ListOfQEL_Geometry3d_ptr;
class ListOfQEL_Interval;
class ListOfQEL_Strip_ptr;
class ListOfQEL_Surface3d_ptr;
class ListOfQEL_Surface3dPoint;
class MatrixOfQEL_Surface3dPoint;

/// Constructions of blend curves, corner patches and the Bezier structures they are made of.
/// Static functions on caller-owned data; they keep no state. A result smart pointer changes
/// only when its function succeeds.
class QEL_CreationUtils {
public:
    QEL_CreationUtils() = default;
    /// A class of static functions: copies and assignments hold nothing.
    ///@{
    QEL_CreationUtils(const QEL_CreationUtils&) = default;
    QEL_CreationUtils& operator=(const QEL_CreationUtils&) { return *this; }
    QEL_CreationUtils& operator=(QEL_CreationUtils&&) noexcept { return *this; }
    ///@}

    /// Bezier polygons, nets and triangle grids, worked on in place. A polygon of n entries is
    /// one Bezier function of degree n - 1 over [0, 1].
    ///
    /// Completion: the first s and the last e entries are given (a count of 0 counts as 1) and
    /// never changed; the entries between are computed. Derivative mode (mode false) takes the
    /// lowest-degree Bezier with the given end derivatives (of order below s and e, at most 3)
    /// raised to the polygon's degree; estimate mode (mode true) spreads the entries along the
    /// tangents of the last given legs. Counts that leave no entry to compute leave the polygon.
    ///@{
    static void completeBezierPolygon(ListOfQEL_3dPoint& polygon, std::uint64_t s, std::uint64_t e, bool mode);
    static void completeBezierPolygon(ListOfQEL_3dVector& polygon, std::uint64_t s, std::uint64_t e, bool mode);
    ///@}
    /// The first a and last b rows and the first c and last d columns are given; the inner block
    /// is the Boolean sum of the row and column completions. firstMode completes the columns,
    /// secondMode the rows. A side with count 0 has its own row (column) completed first.
    ///@{
    static void completeBezierNet(MatrixOfQEL_3dPoint& net, std::uint64_t a, std::uint64_t b, std::uint64_t c,
                                  std::uint64_t d, bool firstMode, bool secondMode);
    static void completeBezierNet(QEL_MatrixOfDouble& net, std::uint64_t a, std::uint64_t b, std::uint64_t c,
                                  std::uint64_t d, bool firstMode, bool secondMode);
    ///@}
    /// The nodes with i < a, j < b or k < c are given, the others computed.
    static void completeBezierTriangleGrid(QEL_TriangleGridOfDouble& grid, std::uint64_t a, std::uint64_t b,
                                           std::uint64_t c, bool mode);
    /// Degree raise by one; false for an empty polygon.
    ///@{
    static bool incrementBezierDegree(ListOfQEL_3dPoint& polygon);
    static bool incrementBezierDegree(ListOfQEL_3dVector& polygon);
    static bool incrementBezierDegree(QEL_ListOfDouble& polygon);
    ///@}
    /// Degree reduction by one, its first entries found from the start and the rest from the end
    /// (s and e fix how many; 0 splits evenly). Inverts the raise exactly. False, with the polygon
    /// unchanged, below 2 entries or for s + e above n - 1.
    ///@{
    static bool decrementBezierDegree(ListOfQEL_3dPoint& polygon, std::uint64_t s, std::uint64_t e);
    static bool decrementBezierDegree(ListOfQEL_3dVector& polygon, std::uint64_t s, std::uint64_t e);
    static bool decrementBezierDegree(QEL_ListOfDouble& polygon, std::uint64_t s, std::uint64_t e);
    ///@}
    /// The product with the linear function that is a at 0 and b at 1 (one degree higher); false
    /// for an empty polygon.
    static bool scaleBezierPolygon(ListOfQEL_3dVector& polygon, double a, double b);

    /// Blend curves between two curve points. Both points' derivatives point into the blend: the
    /// curve leaves start along its tangent and arrives at end against end's tangent.
    ///
    /// One Bezier of degree d0 + d1 + 1 (d the points' derivative depths, at most 4) meeting each
    /// end with geometric continuity of its depth. Magnitude entry 0 scales the end tangent, entry
    /// k the ratio of control leg k + 1 to leg k; each list needs at least its end's depth entries.
    /// With project the chord is taken normal to direction (or, for an unset or zero direction,
    /// normal to the two tangents). False, result untouched, for a point that is reset or of depth
    /// above 4, or a magnitude list shorter than its end's depth.
    ///@{
    static bool createBlendCurve(QEL_Curve3dPoint const& start, QEL_Curve3dPoint const& end,
                                 QEL_ListOfDouble const& startMagnitudes, QEL_ListOfDouble const& endMagnitudes,
                                 QEL_Curve3d_ptr& result, bool project, QEL_3dVector const& direction);
    static bool createBlendCurve(QEL_Curve2dPoint const& start, QEL_Curve2dPoint const& end,
                                 QEL_ListOfDouble const& startMagnitudes, QEL_ListOfDouble const& endMagnitudes,
                                 QEL_Curve2d_ptr& result);
    ///@}
    /// Cubics matching both end directions: class A (legs in geometric progression turning by
    /// equal angles) and Pythagorean hodograph; the same for planar data. False, result untouched,
    /// for a point without a tangent, data that are not finite, or directions no such cubic with
    /// positive legs can join.
    ///@{
    static bool createClassABlendCurve(QEL_Curve3dPoint const& start, QEL_Curve3dPoint const& end,
                                       QEL_Curve3d_ptr& result);
    static bool createClassABlendCurve(QEL_Curve2dPoint const& start, QEL_Curve2dPoint const& end,
                                       QEL_Curve2d_ptr& result);
    static bool createPHBlendCurve(QEL_Curve3dPoint const& start, QEL_Curve3dPoint const& end,
                                   QEL_Curve3d_ptr& result);
    ///@}
    /// A degree-7 polynomial close to the circular arc of the given opening (0, pi] about centre,
    /// symmetric about e1 (centre to the arc's middle), e2 orthogonal to it along the travel, both
    /// of the radius as length. False, result untouched, for data that are not finite, e1 and e2
    /// not orthogonal or of different lengths, or an opening outside (0, pi].
    ///@{
    static bool createApproxArcCurve(QEL_3dPoint const& centre, QEL_3dVector const& e1, QEL_3dVector const& e2,
                                     double angle, QEL_NurbsCurve3d_ptr& result);
    static bool createApproxArcCurve(QEL_2dPoint const& centre, QEL_2dVector const& e1, QEL_2dVector const& e2,
                                     double angle, QEL_NurbsCurve2d_ptr& result);
    ///@}
    /// The same arc through two points with curvature, ending exactly at their positions; false,
    /// result untouched, for points without a second derivative or radius vectors that are not finite.
    ///@{
    static bool createApproxArcCurve(QEL_Curve3dPoint const& start, QEL_Curve3dPoint const& end,
                                     QEL_Curve3d_ptr& result);
    static bool createApproxArcCurve(QEL_Curve2dPoint const& start, QEL_Curve2dPoint const& end,
                                     QEL_Curve2d_ptr& result);
    ///@}
    /// Planar blends, in space in the plane the two points span: the clothoid (a straight segment
    /// or a circular arc where the clothoid degenerates), a rational cubic with the clothoid's end
    /// curvatures, and the conic through the tangents' intersection, shaped by rho. False, result
    /// untouched, for points without a tangent, data that are not finite, coincident points, or
    /// tangents the blend cannot join.
    ///@{
    static bool createClothoidBlendCurve(QEL_Curve2dPoint const& start, QEL_Curve2dPoint const& end,
                                         QEL_Curve2d_ptr& result);
    static bool createClothoidBlendCurve(QEL_Curve3dPoint const& start, QEL_Curve3dPoint const& end,
                                         QEL_Curve3d_ptr& result);
    static bool createApproxClothoidBlendCurve(QEL_Curve2dPoint const& start, QEL_Curve2dPoint const& end,
                                               QEL_Curve2d_ptr& result);
    static bool createApproxClothoidBlendCurve(QEL_Curve3dPoint const& start, QEL_Curve3dPoint const& end,
                                               QEL_Curve3d_ptr& result);
    static bool createConicBlendCurve(QEL_Curve2dPoint const& start, QEL_Curve2dPoint const& end, double rho,
                                      QEL_Curve2d_ptr& result);
    static bool createConicBlendCurve(QEL_Curve3dPoint const& start, QEL_Curve3dPoint const& end, double rho,
                                      QEL_Curve3d_ptr& result);
    ///@}

    /// The whole sphere as six rational biquartic Bezier patches, one per face of the inscribed
    /// cube. False, with the list emptied, for a vanishing radius or one or a centre that is not
    /// finite.
    static bool createSphere(QEL_3dPoint const& centre, double const& radius, ListOfQEL_Surface3d_ptr& result);

    /// The triangular Bezier patch filling the hole of three strips that meet end to start in a
    /// cycle: the strip curves are its boundary, and it meets each strip's germ tangent-plane
    /// (curvature) continuously as far as the strips carry cross derivatives (at most 2). Degree 0
    /// lets the strips choose; any degree is raised to 3c + 1. crossVariation lets the across
    /// component of the cross-derivative laws vary with full degree (else the along component);
    /// freeDistribution is the completion mode of the inner points. False, result untouched, for
    /// other than three strips, an invalid strip, no cross depth of 0 or more, a degree above 32,
    /// or a failed evaluation, fit or completion.
    static bool createTriangleBlend(ListOfQEL_Strip_ptr const& strips, QEL_TriangleSurface_ptr& result,
                                    std::size_t degree, bool crossVariation, bool freeDistribution);
    /// The same patch split at its centre into three NURBS patches; the list is emptied first.
    static bool createTriangleBlend(ListOfQEL_Strip_ptr const& strips, ListOfQEL_Surface3d_ptr& result,
                                    std::size_t degree, bool crossVariation, bool freeDistribution);
    /// The four-sided patch filling the hole of four strips that meet end to start in a cycle:
    /// strip 0 runs along v = 0 from (0, 0), then u = 1, v = 1 backwards and u = 0 backwards. It
    /// takes over the strips' curves and, as far as they carry cross derivatives (at most 2), their
    /// germs; at each corner the mixed derivatives of both sides are made to agree. Degrees 0 let
    /// the strips choose; any degree is raised to 2c + 1. crossVariation and freeDistribution as
    /// for the triangle. False, result untouched, for other than four strips, an invalid strip, no
    /// cross depth of 0 or more, a degree above 32, or a failed evaluation or fit.
    static bool createRectangleBlend(ListOfQEL_Strip_ptr const& strips, QEL_Surface3d_ptr& result,
                                     std::size_t degreeU, std::size_t degreeV, bool crossVariation,
                                     bool freeDistribution);
    /// The same patch as a list of one; the list is emptied first.
    static bool createRectangleBlend(ListOfQEL_Strip_ptr const& strips, ListOfQEL_Surface3d_ptr& result,
                                     std::size_t degreeU, std::size_t degreeV, bool crossVariation,
                                     bool freeDistribution);

    /// Five Bezier patches of one degree filling a ring, one strip closed on itself with a smooth
    /// closure: four quarter patches (entries 0 to 3, quarter k over the k-th quarter of the
    /// strip's domain, its corner (0, 0) star point k) and the inner patch (entry 4). The quarters
    /// take over the strip's curve and, as far as it carries cross derivatives (at most 2), its
    /// germ; inside they meet tangent-plane continuously. centres and normals (four each; null or
    /// unset entries: none given) fix the star points and their normals, else a star point moves
    /// to its foot on the base and takes the normal there. Degree 0 lets the strip choose; any
    /// degree is raised to max(c + 2, 3). shapeFactor scales how far the inner points lie from the
    /// strip, invert turns the cross direction. False, the list emptied, for a null or invalid
    /// strip, no cross depth of 0 or more, a degree above 32, a failed evaluation or fit, or
    /// patches that do not meet each other tangent-plane continuously and the strip (when it is
    /// taken over exactly) to its depth (an automatic degree is raised first, up to six above the
    /// strip's choice).
    static bool createCircleBlend(QEL_Strip_ptr const& strip, QEL_3dPoint const* const centres,
                                  QEL_3dVector const* const normals, ListOfQEL_Geometry3d_ptr const& base,
                                  ListOfQEL_Surface3d_ptr& result, std::size_t degree, bool freeDistribution,
                                  double shapeFactor, bool invert);

    /// The tip patch (a NURBS patch, its corner (0, 0) the centre, (1, 1) the tip) and two
    /// triangular Bezier patches of one degree filling the hole of one strip closed on itself
    /// with a corner. The strip's quarters are the patches' strip sides; the patches take over
    /// its curve and, as far as it carries cross derivatives (at most 2), its germ, and meet
    /// tangent-plane continuously along the three spokes from the centre. centre and normal (unset:
    /// none given) fix the centre and its tangent plane, else the centre moves to its foot on the
    /// base and takes the normal there. Degree 0 lets the strip choose; any degree is raised to
    /// c + 3. shapeFactor sets how far the spokes leave the junction points straight. False,
    /// outputs untouched, for a null strip or triangle array, an invalid strip, no cross depth of
    /// 0 or more, a shape factor of 2 with cross depth, a degree above 32, a failed evaluation, or
    /// patches that do not meet each other and the strip (when it is taken over exactly) with that
    /// continuity: an automatic degree is raised first, up to six above the strip's choice.
    static bool createDropBlend(QEL_Strip_ptr const& strip, QEL_3dPoint const& centre, QEL_3dVector const& normal,
                                ListOfQEL_Geometry3d_ptr const& base, QEL_Surface3d_ptr& patch,
                                QEL_TriangleSurface_ptr* const triangles, std::size_t degree, bool crossVariation,
                                bool freeDistribution, double shapeFactor);
    /// The same as seven surfaces: the tip patch, then each triangle's three parts; the list is
    /// emptied first.
    static bool createDropBlend(QEL_Strip_ptr const& strip, QEL_3dPoint const& centre, QEL_3dVector const& normal,
                                ListOfQEL_Geometry3d_ptr const& base, ListOfQEL_Surface3d_ptr& result,
                                std::size_t degree, bool crossVariation, bool freeDistribution, double shapeFactor);

    /// The n >= 3 Bezier sectors filling the hole of n strips that meet end to start in a cycle,
    /// all meeting in one centre point: sector i lies between the second half of strip i and the
    /// first half of strip i + 1, its corner (0, 0) the centre, (1, 1) the corner of the two strips.
    /// The sectors take over the strips' curves and, as far as they carry cross derivatives (at
    /// most 2), their germs, and meet along the spokes with tangent-plane (seamContinuity 1) or
    /// curvature (2) continuity; centreContinuity (seamContinuity or 2) is the order they share at
    /// the centre. An unset centre is estimated and moved to its foot on the base; an unset normal
    /// is the base normal there. degreeU (strips 0, 2, ..), degreeV (strips 1, 3, .., even n only):
    /// 0 lets the strips choose. transition1/2 pick a curvature transition (both: none), shapeFactor
    /// how far the centre lies in, balanceFactor (even n) weights even against odd spokes. False,
    /// the list emptied, for fewer than three strips, an invalid strip, other continuities, no cross
    /// depth of 0 or more, a degree above 32, a shape factor of 2, an unusable balance factor or
    /// a failed evaluation or fit, or sectors that do not meet along the spokes and the strips
    /// they take over exactly with their continuity (automatic degrees are raised first, up to
    /// six above the strips' choice).
    static bool createStarBlend(ListOfQEL_Strip_ptr const& strips, QEL_3dPoint const& centre,
                                QEL_3dVector const& normal, ListOfQEL_Geometry3d_ptr const& base,
                                ListOfQEL_Surface3d_ptr& result, std::uint64_t degreeU, std::uint64_t degreeV,
                                bool crossVariation, bool freeDistribution, int seamContinuity, int centreContinuity,
                                bool transition1, bool transition2, double shapeFactor, double balanceFactor);
    /// Two triangular Bezier patches filling the eye of two strips: strip 0 runs from corner A to
    /// corner B, strip 1 back. triangles[0] holds corner A, triangles[1] corner B; both are bounded
    /// by the strip halves meeting at their corner and share the straight-through edge between
    /// the strip middles, across which they meet with seamContinuity 1 (tangent plane) or 2
    /// (curvature). The strips' curves and, as far as they carry cross derivatives (at most 2),
    /// their germs are taken over. Degree 0 lets the strips choose; any degree is raised to
    /// seamContinuity + 2c + 1. False, triangles untouched, for a null array, other than two
    /// strips, an invalid strip, another seam continuity, no cross depth of 0 or more, a degree
    /// above 32, a result that is not finite, or triangles that do not meet each other and the
    /// strips they take over exactly with that continuity (an automatic degree is raised first,
    /// up to six above the strips' choice).
    static bool createEyeBlend(ListOfQEL_Strip_ptr const& strips, QEL_TriangleSurface_ptr* const triangles,
                               std::size_t degree, bool crossVariation, bool freeDistribution, int seamContinuity);
    /// The same eye filled by four Bezier patches around two centre points joined to each other
    /// and to the strips' third points: entries 0 and 1 the corner patches of corners B and A,
    /// entries 2 and 3 the middle patches of strips 1 and 0; centre q is the corner (0, 0) of
    /// entries q and q + 2. centres and normals (two each; null or unset entries: none given) fix
    /// the centres (entry 0 that of corner B) and their normals, else a centre moves to its foot
    /// on the base and takes the normal there. shapeFactor scales how far the estimated centres
    /// lie inside the strips. Degree 0 lets the strips choose; any degree is raised to
    /// max(c + 2, 3). False, the list emptied, for other than two strips, an invalid strip, no
    /// cross depth of 0 or more, a degree above 32, a result that is not finite, or patches that
    /// do not meet each other tangent-plane continuously and the strips they take over exactly to
    /// their depth (an automatic degree is raised first, up to six above the strips' choice).
    static bool createEyeBlend(ListOfQEL_Strip_ptr const& strips, QEL_3dPoint const* const centres,
                               QEL_3dVector const* const normals, ListOfQEL_Geometry3d_ptr const& base,
                               ListOfQEL_Surface3d_ptr& result, std::size_t degree, bool crossVariation,
                               bool freeDistribution, double shapeFactor);

    /// Result lists of corner patches. A triangle Bezier patch is split at its centre into three
    /// NURBS patches. False, the list untouched, for a triangle that is null, of another kind or
    /// cannot be split (the first triangle is checked before the second); else the list holds
    /// exactly the surface (not inspected), then the pieces of each triangle in order.
    ///@{
    static bool createResultList(QEL_Surface3d_ptr const& surface, ListOfQEL_Surface3d_ptr& result);
    static bool createResultList(QEL_TriangleSurface_ptr const& surface, ListOfQEL_Surface3d_ptr& result);
    static bool createResultList(QEL_TriangleSurface_ptr const* const triangles, ListOfQEL_Surface3d_ptr& result);
    static bool createResultList(QEL_Surface3d_ptr const& surface, QEL_TriangleSurface_ptr const* const triangles,
                                 ListOfQEL_Surface3d_ptr& result);
    ///@}

private:
    friend struct QEL_CreationUtilsTestAccess;

    /// Corner data of strips meeting end to start in a cycle (strip i - 1 ends where strip i
    /// starts): corners(i, 0) the germ at the start of ranges[i], corners(i, 1) at its end, each
    /// brought to depth 2c. Missing cross derivatives are taken from the neighbour's curve, so
    /// the two germs of a corner agree. Trusts its caller: lists of equal length, depths >= 0.
    static void get_surface_points(int continuity, ListOfQEL_Strip_ptr const& strips, ListOfQEL_Interval const& ranges,
                                   QEL_ListOfInt const& depths, MatrixOfQEL_Surface3dPoint& corners);
    /// One strip whose end meets its own start: ends[0] at the range's minimum, ends[1] at its maximum.
    static void get_surface_points(int continuity, QEL_Strip_ptr const& strip, QEL_Interval const& range, int depth,
                                   ListOfQEL_Surface3dPoint& ends);
    /// The control polygon (and weights) of the curve's piece over range, running with the range,
    /// clamped and raised to degree.
    static void get_row(QEL_NurbsCurve3d_ptr const& curve, QEL_Interval const& range, std::size_t degree,
                        ListOfQEL_3dPoint& points, QEL_ListOfDouble* weights);
    /// Foot point and normal on the nearest surface, face or mesh adapter of base (the first of
    /// equally near ones); objects whose query fails are skipped. False, outputs unset, for none.
    static bool get_base_info(QEL_3dPoint const& point, ListOfQEL_Geometry3d_ptr const& base, QEL_3dPoint& foot,
                              QEL_3dVector& normal);
    /// A star point P with its tangents T[0..2]: P becomes the given centre, else its foot on the
    /// base; the tangents turn to the given normal, else to the base normal found for this point.
    static void place_star_point(QEL_3dPoint const& centre, QEL_3dVector const& normal,
                                 ListOfQEL_Geometry3d_ptr const& base, QEL_3dPoint& P, QEL_3dVector* T,
                                 std::size_t count = 3);
    /// Control points of two single-span Bezier laws over [0, 1] (law 0 takes coordinate 0, law 1
    /// coordinate 1), each by its own degree. set_laws1: start value, end value and end
    /// derivatives 1 to 4 (degrees 1 to 5); set_laws2: values and first and second derivatives at
    /// both ends (degrees 1, 3 and 5). Laws of other degrees keep their points.
    ///@{
    static void set_laws1(QEL_NurbsCurve1d* const laws, QEL_2dPoint const& a, QEL_2dPoint const& b,
                          QEL_2dVector const& d1, QEL_2dVector const& d2, QEL_2dVector const& d3,
                          QEL_2dVector const& d4);
    static void set_laws2(QEL_NurbsCurve1d* const laws, QEL_2dPoint const* const values,
                          QEL_2dVector const* const d1, QEL_2dVector const* const d2);
    ///@}

    static void completeBezierPolygon(QEL_ListOfDouble& polygon, std::uint64_t s, std::uint64_t e, bool mode);
    /// The law pairs of one piece of an eye strip, of the degrees A (first order) and B (second
    /// order): values[0] at the piece's inner point, values[1] at its corner, then the corner
    /// derivatives 1 to 3; the same for the second order in values2. Depth D sets what is used.
    static void set_eye_laws(QEL_NurbsCurve1d* const phi, QEL_NurbsCurve1d* const psi, std::size_t const* A,
                             std::size_t const* B, int D, QEL_2dVector const* values, QEL_2dVector const* values2);

    /// The chord of the Bezier blend seen from either end (D1 = -D0), projected as
    /// createBlendCurve describes.
    ///@{
    static void evalDifferenceVectors(QEL_Curve3dPoint const& start, QEL_Curve3dPoint const& end, bool project,
                                      QEL_3dVector const& direction, QEL_3dVector& D0, QEL_3dVector& D1);
    static void evalDifferenceVectors(QEL_Curve2dPoint const& start, QEL_Curve2dPoint const& end, bool project,
                                      QEL_2dVector const& direction, QEL_2dVector& D0, QEL_2dVector& D1);
    ///@}
};
