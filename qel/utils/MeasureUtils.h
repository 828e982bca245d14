#pragma once

#include "qel/foundation/List.h"
#include "qel/geometry/GeometryEnumerations.h"
#include "qel/math/2dPoint.h"
#include "qel/math/3dPoint.h"

class QEL_Curve2d_ptr;
class QEL_Curve3d_ptr;
class QEL_Interval;
class QEL_ListOfDouble;
class QEL_NurbsCurve2d_ptr;
class QEL_NurbsCurve3d_ptr;
class QEL_Strip_ptr;
class QEL_Surface3d_ptr;
class QEL_SurfaceCurve_ptr;

/// How far one walks along a curve: parameter distance, arc length, flexure (the integral of
/// sqrt(max(curvature, MinCurvature)) times the speed) and a weighted mixture of arc length and
/// flexure, as cumulative values at parameters and as totals over a range; the growth of a
/// surface parameter along a curve on a surface; the polygon road of polyline curves and degree-1
/// NURBS curves, which are summed over their edges instead of integrated; and the area of a
/// surface. Static functions; they keep no state. Evaluations take the limit from below.
///
/// Cumulative values start at 0 at the first parameter and are signed integrals from it, each
/// interval integrated by the three-point Gauss-Legendre rule (the caller's sampling sets the
/// accuracy). The output list is replaced; a null curve leaves it untouched. From the first
/// interval on which the curve cannot be evaluated (or a parameter is unset or not finite) every
/// value is the unset value. Totals sample the range with the sampling service (at least MinSize
/// parameters; polygons are summed over their points instead); they give the unset value for a
/// null curve, a range with an unset or infinite limit, a curve the sampling refuses and where
/// the cumulative values would.
///
/// On polygons, flexure and mixture share the turning at each inner vertex between its two edges
/// (through a turning polygon whose points slide along the edges): edge k of length L with
/// turning angle a adds sqrt(a L) of flexure and L (w sqrt(a) + 1 - w) of mixture, so a straight
/// polygon has flexure 0 and the mixture of weight 1 is not the flexure there.
class QEL_MeasureUtils {
public:
    /// Carried as an int: any value outside 0 .. 3 selects nothing.
    enum Quantity : int { ParamDistance = 0, ArcLength = 1, Flexure = 2, Mixture = 3 };

    /// Floor of the curvature inside the flexure and mixture integrands, in 1 / model unit.
    static const double MinCurvature;
    /// The default tolerances of the parameter lookups: model units, and 0.1 degree.
    ///@{
    static const double default_arc_length_tol;
    static const double default_flexure_tol;
    ///@}

    /// A class of static functions: assignment does nothing.
    ///@{
    QEL_MeasureUtils& operator=(QEL_MeasureUtils const&) { return *this; }
    QEL_MeasureUtils& operator=(QEL_MeasureUtils&&) { return *this; }
    ///@}

    /// Cumulative arc lengths at the parameters; the parameters need not be sorted or inside the
    /// domain (a decreasing pair adds a negative value).
    ///@{
    static void evalArcLength(QEL_Curve2d_ptr const& curve, QEL_ListOfDouble const& params, QEL_ListOfDouble& out);
    static void evalArcLength(QEL_Curve3d_ptr const& curve, QEL_ListOfDouble const& params, QEL_ListOfDouble& out);
    static void evalArcLength(QEL_NurbsCurve2d_ptr const& curve, QEL_ListOfDouble const& params,
                              QEL_ListOfDouble& out);
    static void evalArcLength(QEL_NurbsCurve3d_ptr const& curve, QEL_ListOfDouble const& params,
                              QEL_ListOfDouble& out);
    ///@}
    /// A strip is measured as the 3D curve of its position.
    static void evalArcLength(QEL_Strip_ptr const& curve, QEL_ListOfDouble const& params, QEL_ListOfDouble& out);
    /// Cumulative flexure at the parameters, as evalArcLength; a strip is measured as the 3D curve
    /// of its position.
    ///@{
    static void evalFlexure(QEL_Curve2d_ptr const& curve, QEL_ListOfDouble const& params, QEL_ListOfDouble& out);
    static void evalFlexure(QEL_Curve3d_ptr const& curve, QEL_ListOfDouble const& params, QEL_ListOfDouble& out);
    static void evalFlexure(QEL_NurbsCurve3d_ptr const& curve, QEL_ListOfDouble const& params,
                            QEL_ListOfDouble& out);
    static void evalFlexure(QEL_Strip_ptr const& curve, QEL_ListOfDouble const& params, QEL_ListOfDouble& out);
    ///@}
    /// Cumulative mixture at the parameters, as evalArcLength. The weight of the mixture is used as
    /// it stands, unclamped.
    ///@{
    static void evalMixture(double weight, QEL_Curve2d_ptr const& curve, QEL_ListOfDouble const& params,
                            QEL_ListOfDouble& out);
    static void evalMixture(double weight, QEL_Curve3d_ptr const& curve, QEL_ListOfDouble const& params,
                            QEL_ListOfDouble& out);
    ///@}
    /// Quantity 0 needs no curve (a null one is fine); the weight is read for quantity 3 only; any
    /// other quantity leaves out untouched.
    ///@{
    static void evalQuantity(Quantity quantity, double weight, QEL_Curve2d_ptr const& curve,
                             QEL_ListOfDouble const& params, QEL_ListOfDouble& out);
    static void evalQuantity(Quantity quantity, double weight, QEL_Curve3d_ptr const& curve,
                             QEL_ListOfDouble const& params, QEL_ListOfDouble& out);
    static void evalQuantity(Quantity quantity, double weight, QEL_Strip_ptr const& curve,
                             QEL_ListOfDouble const& params, QEL_ListOfDouble& out);
    ///@}
    /// out[i] = params[i] - params[0]; the unset value where either is unset or the difference is
    /// not finite.
    static void evalParamDist(QEL_ListOfDouble const& params, QEL_ListOfDouble& out);
    /// The growth of surface parameter u (direction 0) or v (1) along a surface curve or the
    /// surface curve of a surface-curve strip, signed once so that it is not negative at the last
    /// parameter; the parameter distance for direction -1 and for every other curve.
    static void evalParGrowth(QEL_ParamDirection dir, QEL_Curve3d_ptr const& curve, QEL_ListOfDouble const& params,
                              QEL_ListOfDouble& out);

    /// Totals over the range (null: the domain); 0 over a collapsed range.
    ///@{
    static double getArcLength(QEL_Curve2d_ptr const& curve, QEL_Interval const* range);
    static double getArcLength(QEL_Curve3d_ptr const& curve, QEL_Interval const* range);
    static double getArcLength(QEL_NurbsCurve2d_ptr const& curve, QEL_Interval const* range);
    static double getArcLength(QEL_NurbsCurve3d_ptr const& curve, QEL_Interval const* range);
    ///@}
    /// The length of the curve's 3D image.
    static double getArcLength(QEL_SurfaceCurve_ptr const& curve, QEL_Interval const* range);
    /// Total flexure and total mixture over the range (null: the domain).
    ///@{
    static double getFlexure(QEL_Curve2d_ptr const& curve, QEL_Interval const* range);
    static double getFlexure(QEL_Curve3d_ptr const& curve, QEL_Interval const* range);
    static double getMixture(double weight, QEL_Curve2d_ptr const& curve, QEL_Interval const* range);
    static double getMixture(double weight, QEL_Curve3d_ptr const& curve, QEL_Interval const* range);
    ///@}

    /// The most negative step values[i] - values[i - 1], or 0 when the list never decreases.
    static double getMinQuantityDelta(QEL_ListOfDouble const& values);

    /// Polyline curves and degree-1 NURBS curves; in space also NURBS-like strips whose fit knot
    /// vector has degree 1; a curve on a surface whose parameter curve is one. False for null.
    ///@{
    static bool isPolygon(QEL_Curve2d_ptr const& curve);
    static bool isPolygon(QEL_Curve3d_ptr const& curve);
    static bool isPolygon(QEL_SurfaceCurve_ptr const& curve);
    ///@}
    /// The vertices of a polyline curve, the control points of a NURBS curve (of a strip's NURBS
    /// form), replacing points. With a range that differs from the domain (end by end, as stored)
    /// the points outside [min, max] of the range go and a point evaluated at each limit that
    /// lies strictly inside an edge or beyond the vertices is added. A kind without polygon (a
    /// NURBS curve of degree above 1 counts as one when a range is given) keeps the caller's
    /// points, between the two limit points when a range counts. A null curve and a range with
    /// an unset or infinite limit leave points untouched.
    ///@{
    static void getPolygon(QEL_Curve2d_ptr const& curve, ListOfQEL_2dPoint& points, QEL_Interval const* range);
    static void getPolygon(QEL_Curve3d_ptr const& curve, ListOfQEL_3dPoint& points, QEL_Interval const* range);
    ///@}
    /// The surface parameters of a curve on a surface's parameter-curve polygon.
    static void getPolygon(QEL_SurfaceCurve_ptr const& curve, ListOfQEL_2dPoint& points, QEL_Interval const* range);

    /// The area over the ranges (null: the domain in that direction) by the tensor-product
    /// three-point rule on the cells of the sampling service. The unset value for a null surface,
    /// and where the surface cannot be evaluated or the sum is not finite.
    static double getAreaSize(QEL_Surface3d_ptr const& surface, QEL_Interval const* uRange,
                              QEL_Interval const* vRange);

    /// Parameters at measures. Values are counted from the range minimum (null range: the
    /// domain); relative values from R[0] towards R[1], in either orientation. Each call samples
    /// the curve once (at least MinSize parameters), tabulates the cumulative measure and searches
    /// the span holding the value: linear on polygons, else at most 30 safeguarded Newton passes
    /// whose last iterate is the answer. The named forms take their tolerance as it stands (an
    /// unset one makes every value snap to the range minimum); the dispatching forms replace an
    /// unset tolerance by the quantity's default. The unset value for a null curve, a quantity
    /// outside 0 .. 3, an absolute value beyond the total by more than the tolerance, a value that
    /// is not a number and a curve that cannot be sampled or measured. Relative values outside
    /// [0, 1] give the nearer range end.
    ///@{
    static double getParamOfArcLength(QEL_Curve2d_ptr const& curve, double value, QEL_Interval const* range,
                                      double tolerance);
    static double getParamOfArcLength(QEL_Curve3d_ptr const& curve, double value, QEL_Interval const* range,
                                      double tolerance);
    static double getParamOfFlexure(QEL_Curve2d_ptr const& curve, double value, QEL_Interval const* range,
                                    double tolerance);
    static double getParamOfFlexure(QEL_Curve3d_ptr const& curve, double value, QEL_Interval const* range,
                                    double tolerance);
    static double getParamOfQuantity(Quantity quantity, double weight, QEL_Curve2d_ptr const& curve, double value,
                                     QEL_Interval const* range, double tolerance);
    static double getParamOfQuantity(Quantity quantity, double weight, QEL_Curve3d_ptr const& curve, double value,
                                     QEL_Interval const* range, double tolerance);
    static double getParamOfRelArcLength(QEL_Curve2d_ptr const& curve, double relative, QEL_Interval const* range,
                                         double tolerance);
    static double getParamOfRelArcLength(QEL_Curve3d_ptr const& curve, double relative, QEL_Interval const* range,
                                         double tolerance);
    static double getParamOfRelFlexure(QEL_Curve2d_ptr const& curve, double relative, QEL_Interval const* range,
                                       double tolerance);
    static double getParamOfRelFlexure(QEL_Curve3d_ptr const& curve, double relative, QEL_Interval const* range,
                                       double tolerance);
    ///@}
    /// The parameter at the relative mixture, as the lookups above, with the tolerance
    /// (1 - weight) arcLengthTol + weight flexureTol.
    ///@{
    static double getParamOfRelMixture(double weight, QEL_Curve2d_ptr const& curve, double relative,
                                       QEL_Interval const* range, double arcLengthTol, double flexureTol);
    static double getParamOfRelMixture(double weight, QEL_Curve3d_ptr const& curve, double relative,
                                       QEL_Interval const* range, double arcLengthTol, double flexureTol);
    ///@}
    /// The parameter at the relative value of the quantity, as the lookups above; an unset
    /// tolerance takes the quantity's default.
    ///@{
    static double getParamOfRelQuantity(Quantity quantity, double weight, QEL_Curve2d_ptr const& curve,
                                        double relative, QEL_Interval const* range, double tolerance);
    static double getParamOfRelQuantity(Quantity quantity, double weight, QEL_Curve3d_ptr const& curve,
                                        double relative, QEL_Interval const* range, double tolerance);
    ///@}
    /// Where surface parameter u (0) or v (1) of a curve on a surface has grown by the fraction;
    /// the parameter proportional to it for direction -1, every other curve and a trace that
    /// never reaches the iso line. Not clamped.
    static double getParamOfRelParGrowth(QEL_ParamDirection dir, QEL_Curve3d_ptr const& curve, double relative,
                                         QEL_Interval const* range);

    /// The same for a list of relative values, on one table; the result has the input's size and
    /// order, the unset value where a single lookup would give it. A null curve, a quantity outside
    /// 0 .. 3 and a curve that cannot be sampled leave the result untouched.
    ///@{
    static void getParamsOfRelArcLength(QEL_Curve2d_ptr const& curve, QEL_ListOfDouble const& relative,
                                        QEL_ListOfDouble& result, QEL_Interval const* range, double tolerance);
    static void getParamsOfRelArcLength(QEL_Curve3d_ptr const& curve, QEL_ListOfDouble const& relative,
                                        QEL_ListOfDouble& result, QEL_Interval const* range, double tolerance);
    static void getParamsOfRelArcLength(QEL_Strip_ptr const& curve, QEL_ListOfDouble const& relative,
                                        QEL_ListOfDouble& result, QEL_Interval const* range, double tolerance);
    static void getParamsOfRelFlexure(QEL_Curve2d_ptr const& curve, QEL_ListOfDouble const& relative,
                                      QEL_ListOfDouble& result, QEL_Interval const* range, double tolerance);
    static void getParamsOfRelFlexure(QEL_Curve3d_ptr const& curve, QEL_ListOfDouble const& relative,
                                      QEL_ListOfDouble& result, QEL_Interval const* range, double tolerance);
    static void getParamsOfRelFlexure(QEL_Strip_ptr const& curve, QEL_ListOfDouble const& relative,
                                      QEL_ListOfDouble& result, QEL_Interval const* range, double tolerance);
    static void getParamsOfRelMixture(double weight, QEL_Curve2d_ptr const& curve, QEL_ListOfDouble const& relative,
                                      QEL_ListOfDouble& result, QEL_Interval const* range, double arcLengthTol,
                                      double flexureTol);
    static void getParamsOfRelMixture(double weight, QEL_Curve3d_ptr const& curve, QEL_ListOfDouble const& relative,
                                      QEL_ListOfDouble& result, QEL_Interval const* range, double arcLengthTol,
                                      double flexureTol);
    static void getParamsOfRelMixture(double weight, QEL_Strip_ptr const& curve, QEL_ListOfDouble const& relative,
                                      QEL_ListOfDouble& result, QEL_Interval const* range, double arcLengthTol,
                                      double flexureTol);
    static void getParamsOfRelQuantity(Quantity quantity, double weight, QEL_Curve2d_ptr const& curve,
                                       QEL_ListOfDouble const& relative, QEL_ListOfDouble& result,
                                       QEL_Interval const* range, double tolerance);
    static void getParamsOfRelQuantity(Quantity quantity, double weight, QEL_Curve3d_ptr const& curve,
                                       QEL_ListOfDouble const& relative, QEL_ListOfDouble& result,
                                       QEL_Interval const* range, double tolerance);
    static void getParamsOfRelQuantity(Quantity quantity, double weight, QEL_Strip_ptr const& curve,
                                       QEL_ListOfDouble const& relative, QEL_ListOfDouble& result,
                                       QEL_Interval const* range, double tolerance);
    static void getParamsOfRelParGrowth(QEL_ParamDirection dir, QEL_Curve3d_ptr const& curve,
                                        QEL_ListOfDouble const& relative, QEL_ListOfDouble& result,
                                        QEL_Interval const* range);
    ///@}
    /// values[i] / values[n - 1], or seen from the other end (1 - values[n - 1 - i] / values[n - 1]);
    /// i / (n - 1) when the last value is 0.
    static void getRelQuantity(QEL_ListOfDouble const& values, QEL_ListOfDouble& relative, bool reversed);

    /// Move the inner values of a strictly increasing parameter list until the chords (or the
    /// discrete flexure from the angles between first derivatives) of the curve's polygon at them
    /// are proportional to the spans of the input; the ends stay. At most 30 passes, the last one
    /// kept. The input comes back for a null curve, fewer than three values, a list that does not
    /// strictly increase and a curve that cannot be evaluated at one of the values.
    ///@{
    static void getParamsOfChordLength(QEL_Curve2d_ptr const& curve, QEL_ListOfDouble const& params,
                                       QEL_ListOfDouble& result);
    static void getParamsOfChordLength(QEL_Curve3d_ptr const& curve, QEL_ListOfDouble const& params,
                                       QEL_ListOfDouble& result);
    static void getParamsOfAngleChange(QEL_Curve2d_ptr const& curve, QEL_ListOfDouble const& params,
                                       QEL_ListOfDouble& result);
    static void getParamsOfAngleChange(QEL_Curve3d_ptr const& curve, QEL_ListOfDouble const& params,
                                       QEL_ListOfDouble& result);
    ///@}

private:
    template <class CurvePtr>
    static double getParamOfQuantityImpl(Quantity quantity, double weight, CurvePtr const& curve, double value,
                                         QEL_Interval const* range, double tolerance);
    template <class CurvePtr>
    static double getParamOfRelQuantityImpl(Quantity quantity, double weight, CurvePtr const& curve,
                                            double relative, QEL_Interval const* range, double tolerance);
    template <class CurvePtr>
    static void getParamsOfRelQuantityImpl(Quantity quantity, double weight, CurvePtr const& curve,
                                           QEL_ListOfDouble const& relative, QEL_ListOfDouble& result,
                                           QEL_Interval const* range, double tolerance);
    /// Mode 0 chord length, 1 angle change; any other mode keeps the input.
    template <class CurvePtr>
    static void getParamsOfPolygonImpl(int mode, CurvePtr const& curve, QEL_ListOfDouble const& params,
                                       QEL_ListOfDouble& result);

private:
    /// One body per measure for both dimensions (CurvePtr QEL_Curve2d_ptr or QEL_Curve3d_ptr), over
    /// the rule and integrands of detail/Measures.h; defined where they are used.
    ///@{
    template <class CurvePtr>
    static void evalArcLengthImpl(CurvePtr const& curve, QEL_ListOfDouble const& params, QEL_ListOfDouble& out);
    template <class CurvePtr>
    static void evalFlexureImpl(CurvePtr const& curve, QEL_ListOfDouble const& params, QEL_ListOfDouble& out);
    template <class CurvePtr>
    static void evalMixtureImpl(double weight, CurvePtr const& curve, QEL_ListOfDouble const& params,
                                QEL_ListOfDouble& out);
    template <class CurvePtr>
    static void evalQuantityImpl(Quantity quantity, double weight, CurvePtr const& curve,
                                 QEL_ListOfDouble const& params, QEL_ListOfDouble& out);
    template <class CurvePtr>
    static double getArcLengthImpl(CurvePtr const& curve, QEL_Interval const* range);
    template <class CurvePtr>
    static double getFlexureImpl(CurvePtr const& curve, QEL_Interval const* range);
    template <class CurvePtr>
    static double getMixtureImpl(double weight, CurvePtr const& curve, QEL_Interval const* range);
    ///@}

    QEL_MeasureUtils() = delete;
};
