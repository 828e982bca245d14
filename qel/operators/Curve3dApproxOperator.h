#pragma once

#include <cstddef>

#include "qel/curves/CompositeCurve.h"
#include "qel/geometry/Curve3d.h"
#include "qel/math/3dPoint.h"
#include "qel/operators/detail/CurveApproxMeasures.h"
#include "qel/operators/detail/CurveApproxShell.h"

class QEL_Curve3dApproxOperator;
class QEL_NurbsCurve3d;
class QEL_NurbsCurve3d_ptr;
class ListOfQEL_NurbsCurve3d_ptr;
class ListOfQEL_Strip_ptr;
class QEL_CurveOnSurface3d_ptr;

namespace qel_detail {
struct Curve3dApproxTraits : CurveApproxMeasures<QEL_Curve3d_ptr, QEL_3dPoint, ListOfQEL_3dPoint> {
    using Curve = QEL_Curve3d;
    using CurvePtr = QEL_Curve3d_ptr;
    using Nurbs = QEL_NurbsCurve3d;
    using NurbsPtr = QEL_NurbsCurve3d_ptr;
    using Point = QEL_3dPoint;
    using Vector = QEL_3dVector;
    using PointList = ListOfQEL_3dPoint;
    using VectorList = ListOfQEL_3dVector;
    using PointLists = ListOfListOfQEL_3dPoint;
    static constexpr std::size_t dimension = 3;
    static constexpr bool exactSegments = true;

    /// A strip that is a NURBS curve in another form becomes that curve.
    static CurvePtr adoptInput(CurvePtr const& curve);
    /// A polyline, or a NURBS curve of degree 1.
    static bool isLinear(CurvePtr const& curve, NurbsPtr const& nurbs);
    /// A curve running along a carrier curve.
    static bool onCarrier(CurvePtr const& curve);
    /// From a curve on a carrier to the carrier: maps the range through the parameter curve
    /// (reversed when it runs backwards); false, nothing changed, for any other curve.
    static bool descend(CurvePtr& curve, QEL_Interval& range, bool& reversed);
    /// The NURBS curve itself, or the NURBS form of a strip that has one.
    static NurbsPtr baseNurbs(CurvePtr const& curve);
};
} // namespace qel_detail
extern template class qel_detail::CurveApproxShell<qel_detail::Curve3dApproxTraits>;

/// Approximates a space curve over a parameter range by a NURBS curve on a target knot vector.
/// Configure it with the setters, run it and read the result:
/// - A NURBS input whose knot vector (trimmed to the range, raised to the target's degree) the
///   target equals or refines is taken over exactly: the input object itself when its knot vector
///   is the target's, else an adapted copy. Forced approximation fits it anyway, but only together
///   with smoothing, a discretisation method or a vanishing second derivative.
/// - Otherwise the target is cut at its C0 knots into segments, each fitted by least squares to
///   samples of the input (one low-degree span without conditions by Bezier interpolation), with
///   the optional iterations, compensation and tangent conditions, and the segments joined.
/// - A run that builds no result keeps the earlier result and deviation and answers whether one
///   is held. The operator reports no progress codes.
class QEL_Curve3dApproxOperator : public qel_detail::CurveApproxShell<qel_detail::Curve3dApproxTraits> {
public:
    QEL_Curve3dApproxOperator() = default;
    ~QEL_Curve3dApproxOperator() override;

    bool run() override;

    /// The knot vector adaptation of the shell, next to the search below.
    using CurveApproxShell::adaptKnotVector;
    /// Searches a knot vector, from the given one (its domain is the range), on which the fit of
    /// curve meets maxDeviation: relaxes the smoothing weights (in place), raises the degree, then
    /// refines the knots while the tolerance is missed and maxSpanCount leaves room: first knots
    /// at the curve's inner breaks of continuity (at most C1), then in batches where the latest
    /// fit misses (by density: each starting span that misses is refilled with the equal
    /// sub-spans its deviation predicts; else each run of missing spans), a batch that changes
    /// nothing giving way to one knot at the worst parameter held knotShift away from knots.
    /// Outputs 2 to 8 describe the best run and are written only when a run improves on it;
    /// deviation reads the largest double while none succeeded. A history of historyLength
    /// structural changes that each failed to improve by 1 % of the tolerance ends the search;
    /// 0 or less allows one run. ignoredValue has no effect.
    static void adaptKnotVector(QEL_Curve3d_ptr const& curve, QEL_KnotVector& knotVector, QEL_Curve3d_ptr& result,
                                double& deviation, QEL_3dPoint& pointOnCurve, QEL_3dPoint& pointOnResult,
                                double& parOnCurve, double& parOnResult, size_t maxDegree, size_t maxSpanCount,
                                int historyLength, bool refineByDensity, bool cyclic, bool tangentContinuous,
                                QEL_ApproxUtils::DiscretisationMethod method, double methodParameter,
                                size_t divisions, size_t iterations, bool compensation, double maxDeviation,
                                double ignoredValue, double& knotShift, QEL_ApproxUtils::Weight& weights);

    /// Common knot vectors of several inputs, on the relative domain [0, 1]. relativeKnots and
    /// multiplicities describe the merged (lifted) knots, knotsPerInput[k] the parameter each has
    /// on input k. Merging joins knots of different inputs that lie within a share relTolerance
    /// (at most 0.499) of the shorter span beside them; with absTolerance > 0 the per-knot
    /// referenceValues (one per distinct knot of the clamped input, e.g. arc lengths) widen that
    /// share to absTolerance over the reference span. Reference values that are missing or do not
    /// match merge as without absTolerance. degree 0 takes the highest (merging) or lowest
    /// (lifting) input degree; seamContinuity > 0 makes the result cyclic. An empty or invalid
    /// input gives the empty knot vector and leaves the outputs as they were.
    static QEL_KnotVector getMergedKnotVector(ListOfQEL_KnotVector const& knotVectors,
                                              ListOfQEL_ListOfDouble const& referenceValues, int seamContinuity,
                                              QEL_ListOfDouble& relativeKnots, QEL_ListOfSizeType& multiplicities,
                                              ListOfQEL_ListOfDouble& knotsPerInput, double* maxShift,
                                              double relTolerance, double absTolerance, size_t degree);
    /// The curves' knot vectors; an absolute tolerance is an arc length.
    static QEL_KnotVector getMergedKnotVector(ListOfQEL_NurbsCurve3d_ptr const& curves, int seamContinuity,
                                              QEL_ListOfDouble& relativeKnots, QEL_ListOfSizeType& multiplicities,
                                              ListOfQEL_ListOfDouble& knotsPerInput, double* maxShift,
                                              double relTolerance, double absTolerance, size_t degree);
    /// Only the knots that every input has (strictly within the merging distance).
    static QEL_KnotVector getLiftedKnotVector(ListOfQEL_KnotVector const& knotVectors, int seamContinuity,
                                              QEL_ListOfDouble& relativeKnots, QEL_ListOfSizeType& multiplicities,
                                              ListOfQEL_ListOfDouble& knotsPerInput, double relTolerance,
                                              size_t degree);
    /// Equal once mapped onto [0, 1] and raised to one degree; false for an invalid knot vector.
    static bool equalKnotVectors(ListOfQEL_KnotVector const& knotVectors, double tolerance);
    /// Whether the curves distribute the measure of the method alike over their parameters (each
    /// inner relative value within tolerance of the neighbouring reference interval). A relative
    /// value that is not finite, or an empty curve, disagrees.
    ///@{
    static bool sameParameterFlow(ListOfQEL_Curve3d_ptr const& curves, QEL_ApproxUtils::DiscretisationMethod method,
                                  double methodParameter, double tolerance);
    static bool sameParameterFlow(ListOfQEL_Strip_ptr const& strips, QEL_ApproxUtils::DiscretisationMethod method,
                                  double methodParameter, double tolerance);
    ///@}
    /// A NURBS curve in space for a curve on a surface, a chain of them, or any curve with an exact
    /// NURBS form, with knots where the parameter curves have theirs and the joints their true
    /// continuity. The knot vector is split at its C0 knots; each piece is fitted within tolerance
    /// (adaptively, raising the degree up to the raise limit, while degree or spans have room) and
    /// the pieces joined. Outputs 3 to 7 give the largest deviation of the pieces and where it
    /// occurs; the largest double when a piece is missing from the result, and 0 with unset
    /// points when there is no result. An unsplit input keeps the direction check mode set on it.
    static void createSpatialCurve(QEL_Curve3d_ptr const& curve, QEL_Curve3d_ptr& result, double& deviation,
                                   QEL_3dPoint& pointOnInput, QEL_3dPoint& pointOnResult, double& parameterOnInput,
                                   double& parameterOnResult, size_t degree, size_t degreeCap, size_t defaultRaiseLimit,
                                   size_t spans, size_t maxSpans, size_t defaultSpanBound, int historyCount,
                                   bool refineSpans, QEL_ApproxUtils::DiscretisationMethod method,
                                   double methodParameter, size_t divisions, size_t iterations, bool compensation,
                                   double tolerance, double secondTolerance, double smoothing);
    /// The same for one curve on a surface, whose pieces are rebuilt on its surface; a NURBS-like
    /// curve comes back as its NURBS form.
    static void createSpatialCurve(QEL_CurveOnSurface3d_ptr const& curve, QEL_Curve3d_ptr& result, double& deviation,
                                   QEL_3dPoint& pointOnInput, QEL_3dPoint& pointOnResult, double& parameterOnInput,
                                   double& parameterOnResult, size_t degree, size_t degreeCap, size_t defaultRaiseLimit,
                                   size_t spans, size_t maxSpans, size_t defaultSpanBound, int historyCount,
                                   bool refineSpans, QEL_ApproxUtils::DiscretisationMethod method,
                                   double methodParameter, size_t divisions, size_t iterations, bool compensation,
                                   double tolerance, double secondTolerance, double smoothing);
    /// One adaptive fit on the curve's fit knot vector (degree up to 5, 100 spans). result is
    /// replaced only by a fit; deviation is the largest double when none succeeds. An empty curve
    /// leaves both as they were.
    static void createSpatialCurve(QEL_CurveOnSurface3d_ptr const& curve, QEL_Curve3d_ptr& result, double& deviation,
                                   double tolerance);

    /// A cubic NURBS curve on uniform knots within tolerance (0 or less: one fit), between minSpans
    /// and maxSpans (0: no limit) spans. A uniform cubic comes back as itself, a Bezier piece of
    /// lower degree raised, a polyline exactly as a cubic; these leave outputs 3 to 7 alone, which
    /// otherwise describe the best fit. Misses relax the weights (in place), then add spans, until
    /// historyCount span increases fail to improve by 1 % of the tolerance.
    static void createUniformCubicSpline(QEL_Curve3d_ptr const& curve, QEL_Curve3d_ptr& result, double& deviation,
                                         QEL_3dPoint& pointOnInput, QEL_3dPoint& pointOnResult,
                                         double& parameterOnInput, double& parameterOnResult, size_t minSpans,
                                         size_t maxSpans, int historyCount, QEL_ApproxUtils::DiscretisationMethod method,
                                         double methodParameter, size_t divisions, size_t iterations, bool compensation,
                                         bool preserveBorderTangent, bool vanishBorder2ndDerivative, double tolerance,
                                         QEL_ApproxUtils::Weight& weights);

    /// The smallest seam continuity; -1 for an empty list or one holding an empty pointer.
    ///@{
    static int getMinSeamContinuity(ListOfQEL_Curve3d_ptr const& curves);
    static int getMinSeamContinuity(ListOfQEL_NurbsCurve3d_ptr const& curves);
    static int getMinSeamContinuity(ListOfQEL_Strip_ptr const& strips);
    ///@}
};

QEL_DECLARE_LIST(QEL_CompositeCurve3d_ptr)
