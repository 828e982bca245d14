#pragma once

#include "qel/foundation/ListOfNumbers.h"
#include "qel/math/2dPoint.h"
#include "qel/math/3dPoint.h"
#include "qel/math/Interval.h"
#include "qel/nurbs/KnotVector.h"

#include <cstddef>

class QEL_Curve2d_ptr;
class QEL_Curve3d_ptr;

// Weighted linear least-squares fitting of control polygons, and the parameter side of a fit:
// sample parameters of knot vectors, knot vectors for interpolation and their refinement, and
// relative parameters. Free functions on caller-owned data; nothing is kept between calls and
// failure is reported by false only.
namespace QEL_ApproxUtils {

// The smoothing weights of a fit and the weights of its condition rows.
class Weight {
public:
    Weight(double w1 = 0.0, double w2 = 0.0, double w3 = 0.0);
    Weight(const Weight& other) = default;
    Weight& operator=(const Weight& other) = default;
    virtual ~Weight();

    // True when any smoothing weight is not zero (also a negative or NaN one, which adds no rows).
    bool anySmoothing() const;

    // Bending rows (second divided differences over the Greville abscissae).
    double w1;
    // Third-difference rows (-1, 3, -3, 1).
    double w2;
    // Ellipse rows of a closed fit (projection onto the Fourier modes 0 and +-1).
    double w3;
    // Data points at or beyond a domain end of an open fit.
    double endPointWeight;
    // Data points strictly inside the domain, and every data point of a closed fit.
    double innerPointWeight;
    // Data points listed to be matched exactly.
    double fixedPointWeight;
    // First-derivative conditions at or beyond an end of an open fit, and inside.
    double endDeriv1Weight;
    double innerDeriv1Weight;
    // Second-derivative conditions at or beyond an end of an open fit, and inside.
    double endDeriv2Weight;
    double innerDeriv2Weight;
};

// How the data points of a fit get their parameters on the input curve. Carried as an int: any
// value outside 0 .. 9 behaves as KeepParameters.
enum DiscretisationMethod : int {
    KeepParameters = 0,
    RelativeArcLength = 1,
    RelativeFlexure = 2,
    ChordLength = 3,
    AngleChange = 4,
    ConstantULines = 5,
    ConstantVLines = 6,
    ArcLengthFlexureMixture = 7,
    TangentStretchHalfAngle = 8,
    TangentStretchQuarterAngle = 9
};

// Control points of a curve on knotVector fitted to points at params in the weighted
// least-squares sense, with first and second derivative conditions, smoothing rows, an optional
// closed seam (seamContinuity >= 0: the last seamContinuity + 1 control points repeat the first)
// and optional rational control weights. After the solve the points listed in fixedIndices are
// matched exactly, the clamped ends of an open fit are put on the end data and the end legs turned
// into the end tangent directions. False, controlPoints untouched, on inconsistent arguments, a
// fixed index beyond the data, a missing end tangent, an unsolvable system or a solution that is
// not finite.
bool evalDeBoorPolygon(const QEL_ListOfDouble& points, const QEL_ListOfDouble& params,
                       const QEL_ListOfSizeType& fixedIndices, const QEL_ListOfDouble& derivs1,
                       const QEL_ListOfDouble& derivParams1, const QEL_ListOfDouble& derivs2,
                       const QEL_ListOfDouble& derivParams2, const QEL_KnotVector& knotVector,
                       int seamContinuity, const QEL_ListOfDouble* controlWeights,
                       QEL_ListOfDouble& controlPoints, const Weight& weight);
bool evalDeBoorPolygon(const ListOfQEL_2dPoint& points, const QEL_ListOfDouble& params,
                       const QEL_ListOfSizeType& fixedIndices, const ListOfQEL_2dVector& derivs1,
                       const QEL_ListOfDouble& derivParams1, const ListOfQEL_2dVector& derivs2,
                       const QEL_ListOfDouble& derivParams2, const QEL_KnotVector& knotVector,
                       int seamContinuity, const QEL_ListOfDouble* controlWeights,
                       ListOfQEL_2dPoint& controlPoints, const Weight& weight);
bool evalDeBoorPolygon(const ListOfQEL_2dVector& points, const QEL_ListOfDouble& params,
                       const QEL_ListOfSizeType& fixedIndices, const ListOfQEL_2dVector& derivs1,
                       const QEL_ListOfDouble& derivParams1, const ListOfQEL_2dVector& derivs2,
                       const QEL_ListOfDouble& derivParams2, const QEL_KnotVector& knotVector,
                       int seamContinuity, const QEL_ListOfDouble* controlWeights,
                       ListOfQEL_2dVector& controlPoints, const Weight& weight);
bool evalDeBoorPolygon(const ListOfQEL_3dPoint& points, const QEL_ListOfDouble& params,
                       const QEL_ListOfSizeType& fixedIndices, const ListOfQEL_3dVector& derivs1,
                       const QEL_ListOfDouble& derivParams1, const ListOfQEL_3dVector& derivs2,
                       const QEL_ListOfDouble& derivParams2, const QEL_KnotVector& knotVector,
                       int seamContinuity, const QEL_ListOfDouble* controlWeights,
                       ListOfQEL_3dPoint& controlPoints, const Weight& weight);
bool evalDeBoorPolygon(const ListOfQEL_3dVector& points, const QEL_ListOfDouble& params,
                       const QEL_ListOfSizeType& fixedIndices, const ListOfQEL_3dVector& derivs1,
                       const QEL_ListOfDouble& derivParams1, const ListOfQEL_3dVector& derivs2,
                       const QEL_ListOfDouble& derivParams2, const QEL_KnotVector& knotVector,
                       int seamContinuity, const QEL_ListOfDouble* controlWeights,
                       ListOfQEL_3dVector& controlPoints, const Weight& weight);

// Sample parameters of a fit on knotVector: the Greville abscissae, trimmed to the domain with
// exact ends. A closed fit (0 <= seamContinuity <= what the knot vector supports) keeps one
// parameter per free control point and returns how many leading abscissae below the domain
// were dropped; an open fit on a single clamped span gets equally spaced parameters, extraSamples
// more than the control points (unless the span is linear). Returns 0 otherwise.
size_t getDiscretePar(const QEL_KnotVector& knotVector, QEL_ListOfDouble& params, int seamContinuity,
                      size_t extraSamples);

// Knot vectors for the interpolation of data at params within range; fewer than two parameters
// give the empty knot vector. The closure flag asks for a periodic knot vector when it is 1 or
// more and reports -1 for a single span and the seam continuity given to a periodic result.

// One clamped span of degree min(m - 1, 32).
QEL_KnotVector getGlobalKnotVector(const QEL_Interval& range, const QEL_ListOfDouble& params);
// Degree 1 on the parameters, completed by the range start or else by its end.
QEL_KnotVector getLinearKnotVector(const QEL_Interval& range, const QEL_ListOfDouble& params);
// Degree 2 with one control point per parameter.
QEL_KnotVector getLocalKnotVector(const QEL_Interval& range, const QEL_ListOfDouble& params, int& closure);
// One span of degree 1, 2 or 3 as the parameters reach none, one or both range ends.
QEL_KnotVector getSingleSpanKnotVector(const QEL_Interval& range, const QEL_ListOfDouble& params);
// Degree 3 with double knots at the tangent parameters and not-a-knot ends without a tangent.
QEL_KnotVector getSpanKnotVector(const QEL_Interval& range, const QEL_ListOfDouble& params,
                                 const QEL_ListOfDouble& tangentParams, int& closure);

// The data step with the largest distance to the next knot: returns its index i and writes the
// knot indices bounding [params[i], params[i + 1]] and the number of knot steps between them.
// QEL_KnotVector::NO_INDEX, outputs untouched, when no step lies inside the domain.
size_t getLessDenseSpan(const QEL_ListOfDouble& params, const QEL_KnotVector& knotVector, size_t& spanCount,
                        size_t& firstIndex, size_t& lastIndex);
// Replaces the knots strictly between the knot indices first and last by spans equally spaced
// knots (spans - 1 of them). Nothing happens for indices that do not bound a stretch of knots.
void refillSpan(QEL_KnotVector& knotVector, size_t spans, size_t firstIndex, size_t lastIndex);

// Curve parameters for data at the target parameters (ascending, in targetDomain) of a fit to
// the input curve over range, by the discretisation method; methodParameter is the flexure
// weight of the arc length and flexure mixture. Every failure keeps the target parameters.
void getFittingPar(DiscretisationMethod method, double methodParameter, const QEL_Curve2d_ptr& curve,
                   const QEL_Interval& range, const QEL_ListOfDouble& targetParams, const QEL_Interval& targetDomain,
                   QEL_ListOfDouble& curveParams);
void getFittingPar(DiscretisationMethod method, double methodParameter, const QEL_Curve3d_ptr& curve,
                   const QEL_Interval& range, const QEL_ListOfDouble& targetParams, const QEL_Interval& targetDomain,
                   QEL_ListOfDouble& curveParams);

// The values as relative positions between the first and the last one: exactly 0 and 1 there,
// and 0 throughout when the first and the last are equal.
void getRelativePar(const QEL_ListOfDouble& values, QEL_ListOfDouble& relative);

}  // namespace QEL_ApproxUtils
