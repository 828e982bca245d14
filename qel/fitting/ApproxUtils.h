#pragma once

#include "qel/foundation/ListOfNumbers.h"
#include "qel/foundation/MatrixOfDouble.h"
#include "qel/foundation/PointNets.h"
#include "qel/geometry/GeometryEnumerations.h"
#include "qel/math/2dPoint.h"
#include "qel/math/3dPoint.h"
#include "qel/math/Interval.h"
#include "qel/nurbs/KnotVector.h"

#include <cstddef>

class QEL_Curve2d_ptr;
class QEL_Curve3d_ptr;

/// Weighted linear least-squares fitting of control polygons, and the parameter side of a fit:
/// sample parameters of knot vectors, knot vectors for interpolation and their refinement, and
/// relative parameters. Free functions on caller-owned data; nothing is kept between calls and
/// failure is reported by false only.
namespace QEL_ApproxUtils {

/// The smoothing weights of a fit and the weights of its condition rows.
class Weight {
public:
    /// The smoothing weights w1, w2 and w3 (see the fields; default 0: no smoothing); the
    /// condition-row weights start at 10 for end and fixed points, 1 for inner points and end
    /// derivatives, 0.1 for inner derivatives. Copies take every weight.
    ///@{
    Weight(double w1 = 0.0, double w2 = 0.0, double w3 = 0.0);
    Weight(const Weight& other) = default;
    Weight& operator=(const Weight& other) = default;
    ///@}
    /// Virtual, so that a host may derive its own weights.
    virtual ~Weight();

    /// True when any smoothing weight is not zero (also a negative or NaN one, which adds no rows).
    bool anySmoothing() const;

    /// Bending rows (second divided differences over the Greville abscissae).
    double w1;
    /// Third-difference rows (-1, 3, -3, 1).
    double w2;
    /// Ellipse rows of a closed fit (projection onto the Fourier modes 0 and +-1).
    double w3;
    /// Data points at or beyond a domain end of an open fit.
    double endPointWeight;
    /// Data points strictly inside the domain, and every data point of a closed fit.
    double innerPointWeight;
    /// Data points listed to be matched exactly.
    double fixedPointWeight;
    /// First-derivative conditions at or beyond an end of an open fit, and inside.
    ///@{
    double endDeriv1Weight;
    double innerDeriv1Weight;
    ///@}
    /// Second-derivative conditions at or beyond an end of an open fit, and inside.
    ///@{
    double endDeriv2Weight;
    double innerDeriv2Weight;
    ///@}
};

/// How the data points of a fit get their parameters on the input curve. Carried as an int: any
/// value outside 0 .. 9 behaves as KeepParameters.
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

/// Control points of a curve on knotVector fitted to points at params in the weighted
/// least-squares sense, with first and second derivative conditions, smoothing rows, an optional
/// closed seam (seamContinuity >= 0: the last seamContinuity + 1 control points repeat the first)
/// and optional rational control weights. After the solve the points listed in fixedIndices are
/// matched exactly, the clamped ends of an open fit are put on the end data and the end legs turned
/// into the end tangent directions (a tangent whose length times the domain length is at most
/// 1.49e-8 of its leg, a zero one say, collapses the leg). False, controlPoints untouched, on
/// inconsistent arguments, a fixed index beyond the data, a missing end tangent, an unsolvable
/// system or a solution that is not finite.
///@{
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
///@}

/// The polygon fit of a knot vector with inner knots of full multiplicity (C0 breaks), piece by
/// piece: each piece between two breaks is fitted open to the data whose parameters lie on it
/// (ends included, so data at a break serve both neighbours) and consecutive pieces share the
/// control point at their break, which the later piece writes. A closed fit (seamContinuity >= 0)
/// also hands the data near the seam to the first and the last piece. Without breaks it is the
/// polygon fit. False, controlPoints untouched, for an invalid knot vector or inconsistent sizes;
/// false at the first piece that cannot be fitted (the earlier pieces are written then).
///@{
bool evalDeBoorPolygonSeparate(const ListOfQEL_2dPoint& points, const QEL_ListOfDouble& params,
                               const QEL_ListOfSizeType& fixedIndices, const ListOfQEL_2dVector& derivs1,
                               const QEL_ListOfDouble& derivParams1, const ListOfQEL_2dVector& derivs2,
                               const QEL_ListOfDouble& derivParams2, const QEL_KnotVector& knotVector,
                               int seamContinuity, const QEL_ListOfDouble* controlWeights,
                               ListOfQEL_2dPoint& controlPoints, const Weight& weight);
bool evalDeBoorPolygonSeparate(const ListOfQEL_3dPoint& points, const QEL_ListOfDouble& params,
                               const QEL_ListOfSizeType& fixedIndices, const ListOfQEL_3dVector& derivs1,
                               const QEL_ListOfDouble& derivParams1, const ListOfQEL_3dVector& derivs2,
                               const QEL_ListOfDouble& derivParams2, const QEL_KnotVector& knotVector,
                               int seamContinuity, const QEL_ListOfDouble* controlWeights,
                               ListOfQEL_3dPoint& controlPoints, const Weight& weight);
bool evalDeBoorPolygonSeparate(const ListOfQEL_3dVector& points, const QEL_ListOfDouble& params,
                               const QEL_ListOfSizeType& fixedIndices, const ListOfQEL_3dVector& derivs1,
                               const QEL_ListOfDouble& derivParams1, const ListOfQEL_3dVector& derivs2,
                               const QEL_ListOfDouble& derivParams2, const QEL_KnotVector& knotVector,
                               int seamContinuity, const QEL_ListOfDouble* controlWeights,
                               ListOfQEL_3dVector& controlPoints, const Weight& weight);
///@}

/// Control points of the Bezier curve of degree n - 1 that passes through the n points (2 <= n <= 6)
/// at the parameters 0, 1/(n - 1), .., 1, in closed form. controlPoints always gets n entries; false,
/// all at the origin, for fewer than two or more than six points or a polygon that is not finite.
///@{
bool evalBezierPolygon(const ListOfQEL_2dPoint& points, ListOfQEL_2dPoint& controlPoints);
bool evalBezierPolygon(const ListOfQEL_3dPoint& points, ListOfQEL_3dPoint& controlPoints);
///@}

/// Sample parameters of a fit on knotVector: the Greville abscissae, trimmed to the domain with
/// exact ends. A closed fit (0 <= seamContinuity <= what the knot vector supports) keeps one
/// parameter per free control point and returns how many leading abscissae below the domain
/// were dropped; an open fit on a single clamped span gets equally spaced parameters, extraSamples
/// more than the control points (unless the span is linear; params untouched when that count
/// does not fit into a size_t). Returns 0 otherwise.
size_t getDiscretePar(const QEL_KnotVector& knotVector, QEL_ListOfDouble& params, int seamContinuity,
                      size_t extraSamples);

// Knot vectors for the interpolation of data at params within range; fewer than two parameters
// give the empty knot vector. The closure flag asks for a periodic knot vector when it is 1 or
// more and reports -1 for a single span and the seam continuity given to a periodic result.

/// One clamped span of degree min(m - 1, 32); empty for fewer than two parameters.
QEL_KnotVector getGlobalKnotVector(const QEL_Interval& range, const QEL_ListOfDouble& params);
/// Degree 1 on the parameters, completed by the range start or else by its end; empty for fewer
/// than two parameters.
QEL_KnotVector getLinearKnotVector(const QEL_Interval& range, const QEL_ListOfDouble& params);
/// Degree 2 with one control point per parameter; empty for fewer than two parameters.
QEL_KnotVector getLocalKnotVector(const QEL_Interval& range, const QEL_ListOfDouble& params, int& closure);
/// One span of degree 1, 2 or 3 as the parameters reach none, one or both range ends.
QEL_KnotVector getSingleSpanKnotVector(const QEL_Interval& range, const QEL_ListOfDouble& params);
/// Degree 3 with double knots at the tangent parameters and not-a-knot ends without a tangent;
/// empty for fewer than two parameters.
QEL_KnotVector getSpanKnotVector(const QEL_Interval& range, const QEL_ListOfDouble& params,
                                 const QEL_ListOfDouble& tangentParams, int& closure);

/// The data step with the largest distance to the next knot: returns its index i and writes the
/// knot indices bounding [params[i], params[i + 1]] and the number of knot steps between them.
/// QEL_KnotVector::NO_INDEX, outputs untouched, when no step lies inside the domain.
size_t getLessDenseSpan(const QEL_ListOfDouble& params, const QEL_KnotVector& knotVector, size_t& spanCount,
                        size_t& firstIndex, size_t& lastIndex);
/// Replaces the knots strictly between the knot indices first and last by spans equally spaced
/// knots (spans - 1 of them). Nothing happens for indices that do not bound a stretch of knots.
void refillSpan(QEL_KnotVector& knotVector, size_t spans, size_t firstIndex, size_t lastIndex);

/// Curve parameters for data at the target parameters (ascending, in targetDomain) of a fit to
/// the input curve over range, by the discretisation method; methodParameter is the flexure
/// weight of the arc length and flexure mixture. Every failure keeps the target parameters.
///@{
void getFittingPar(DiscretisationMethod method, double methodParameter, const QEL_Curve2d_ptr& curve,
                   const QEL_Interval& range, const QEL_ListOfDouble& targetParams, const QEL_Interval& targetDomain,
                   QEL_ListOfDouble& curveParams);
void getFittingPar(DiscretisationMethod method, double methodParameter, const QEL_Curve3d_ptr& curve,
                   const QEL_Interval& range, const QEL_ListOfDouble& targetParams, const QEL_Interval& targetDomain,
                   QEL_ListOfDouble& curveParams);
///@}

/// The values as relative positions between the first and the last one: exactly 0 and 1 there,
/// and 0 throughout when the first and the last are equal.
void getRelativePar(const QEL_ListOfDouble& values, QEL_ListOfDouble& relative);

// --- Net fits -------------------------------------------------------------------------------
// Element (i, j) of every data and control matrix belongs to u position i and v position j.

/// Control nets of the lines of a matrix fitted in one direction on one knot vector: direction 0
/// fits every column (the lines run along the first index), any other value every row. All lines
/// share the parameters, fixed positions, derivative parameters, weights, smoothing, seam and
/// control weights of the polygon fit, and one factorisation serves them all. The derivative
/// matrices hold one condition per position along the fit direction, laid out like points.
/// False, controlPoints untouched, on inconsistent sizes, an unsolvable system or a result that is
/// not finite.
///@{
bool evalDeBoorNet(QEL_ParamDirection direction, const MatrixOfQEL_3dPoint& points, const QEL_ListOfDouble& params,
                   const QEL_ListOfSizeType& fixedIndices, const MatrixOfQEL_3dVector& derivs1,
                   const QEL_ListOfDouble& derivParams1, const MatrixOfQEL_3dVector& derivs2,
                   const QEL_ListOfDouble& derivParams2, const QEL_KnotVector& knotVector, int seamContinuity,
                   const QEL_ListOfDouble* controlWeights, MatrixOfQEL_3dPoint& controlPoints, const Weight& weight);
bool evalDeBoorNet(QEL_ParamDirection direction, const MatrixOfQEL_3dVector& points, const QEL_ListOfDouble& params,
                   const QEL_ListOfSizeType& fixedIndices, const MatrixOfQEL_3dVector& derivs1,
                   const QEL_ListOfDouble& derivParams1, const MatrixOfQEL_3dVector& derivs2,
                   const QEL_ListOfDouble& derivParams2, const QEL_KnotVector& knotVector, int seamContinuity,
                   const QEL_ListOfDouble* controlWeights, MatrixOfQEL_3dVector& controlPoints, const Weight& weight);
bool evalDeBoorNet(QEL_ParamDirection direction, const QEL_MatrixOfDouble& points, const QEL_ListOfDouble& params,
                   const QEL_ListOfSizeType& fixedIndices, const QEL_MatrixOfDouble& derivs1,
                   const QEL_ListOfDouble& derivParams1, const QEL_MatrixOfDouble& derivs2,
                   const QEL_ListOfDouble& derivParams2, const QEL_KnotVector& knotVector, int seamContinuity,
                   const QEL_ListOfDouble* controlWeights, QEL_MatrixOfDouble& controlPoints, const Weight& weight);
///@}

/// The row-wise fit of data points with weights (dataWeights like points; derivWeights1 and
/// derivWeights2 the derivatives of the weight at the derivative conditions, laid out like derivs1
/// and derivs2). Weights that factor into a row and a column part give the plain fit with one
/// constant weight per line; otherwise the lines are fitted homogeneously, every derivative
/// condition needing a data point (and a second derivative a first derivative) at its parameter.
/// False, outputs untouched, on inconsistent arguments, an unsolvable system or weights that are
/// zero or not finite.
bool evalDeBoorNet(QEL_ParamDirection direction, const MatrixOfQEL_3dPoint& points,
                   const QEL_MatrixOfDouble& dataWeights, const QEL_ListOfDouble& params,
                   const QEL_ListOfSizeType& fixedIndices, const MatrixOfQEL_3dVector& derivs1,
                   const QEL_MatrixOfDouble& derivWeights1, const QEL_ListOfDouble& derivParams1,
                   const MatrixOfQEL_3dVector& derivs2, const QEL_MatrixOfDouble& derivWeights2,
                   const QEL_ListOfDouble& derivParams2, const QEL_KnotVector& knotVector, int seamContinuity,
                   MatrixOfQEL_3dPoint& controlPoints, QEL_MatrixOfDouble& netWeights, const Weight& weight);

/// True when weights(i, j) = rowFactors[i] · columnFactors[j] / pivot for every entry (rank one, to
/// an absolute 2.22e-16 on the cross products, times the pivot's magnitude when that is below one,
/// so that every weight is reproduced to 2.22e-16); the factors are the pivot column and row, the
/// pivot the first entry of magnitude above 2.22e-16. False for a matrix without such an entry (lists
/// unchanged) or at the first entry that does not factor (lists partly filled).
bool isDecomposable(const QEL_MatrixOfDouble& weights, QEL_ListOfDouble& rowFactors, QEL_ListOfDouble& columnFactors,
                    double& pivot);

/// Control net (n_u x n_v) of a tensor-product surface on knotVectorU and knotVectorV fitted to
/// gridded data: points(i, j) at (paramsU[i], paramsV[j]), first and second derivative lines in
/// each direction with the mixed derivatives at their crossings, fixed data rows and columns,
/// seams, optional control weights and the weights and smoothing of each direction. A direction
/// with two control points takes the data lines as they are; otherwise one direction is fitted
/// after the other, or all control points in one system when maxPointWeight is set (a data point
/// then weighs the larger of its two weights, else their product), when both directions have
/// fixed lines or when the control weights do not factor. False, controlPoints untouched, on
/// inconsistent arguments or an unsolvable system.
bool evalDeBoorNet(const MatrixOfQEL_3dPoint& points, const QEL_ListOfDouble& paramsU, const QEL_ListOfDouble& paramsV,
                   const QEL_ListOfSizeType& fixedIndicesU, const QEL_ListOfSizeType& fixedIndicesV,
                   const MatrixOfQEL_3dVector& derivsU, const QEL_ListOfDouble& derivParamsU,
                   const MatrixOfQEL_3dVector& derivsV, const QEL_ListOfDouble& derivParamsV,
                   const MatrixOfQEL_3dVector& derivsUU, const QEL_ListOfDouble& derivParamsUU,
                   const MatrixOfQEL_3dVector& derivsVV, const QEL_ListOfDouble& derivParamsVV,
                   const MatrixOfQEL_3dVector& derivsUV, const MatrixOfQEL_3dVector& derivsUUV,
                   const MatrixOfQEL_3dVector& derivsUVV, const MatrixOfQEL_3dVector& derivsUUVV,
                   const QEL_KnotVector& knotVectorU, const QEL_KnotVector& knotVectorV, int seamContinuityU,
                   int seamContinuityV, const QEL_MatrixOfDouble* controlWeights, MatrixOfQEL_3dPoint& controlPoints,
                   const Weight& weightU, const Weight& weightV, bool maxPointWeight);

/// Control net (n_u x n_v) of a tensor-product surface fitted to scattered data: points[k] at
/// params[k] = (u, v), first, second and mixed partial derivative conditions at their own
/// parameters, seams, optional control weights (n_u x n_v, positive) and the weights and smoothing
/// of each direction, all control points in one least-squares system. A data point weighs
/// pointWeights[k] when given, else the larger (maxPointWeight) or the product of its u and v
/// weights, which fixedIndices raise. Second derivatives are dropped in a direction of degree 1.
/// False, controlPoints untouched, on inconsistent sizes, a seam the knot vector does not support,
/// a knot vector of degree 0 or not valid, or control weights that are not positive; false with
/// controlPoints resized to n_u x n_v on too few conditions or a system that cannot be solved.
///@{
bool evalDeBoorNet(const ListOfQEL_3dPoint& points, const ListOfQEL_2dPoint& params,
                   const QEL_ListOfSizeType& fixedIndices, const QEL_ListOfDouble* pointWeights,
                   const ListOfQEL_3dVector& derivsU, const ListOfQEL_2dPoint& derivParamsU,
                   const ListOfQEL_3dVector& derivsV, const ListOfQEL_2dPoint& derivParamsV,
                   const ListOfQEL_3dVector& derivsUU, const ListOfQEL_2dPoint& derivParamsUU,
                   const ListOfQEL_3dVector& derivsUV, const ListOfQEL_2dPoint& derivParamsUV,
                   const ListOfQEL_3dVector& derivsVV, const ListOfQEL_2dPoint& derivParamsVV,
                   const QEL_KnotVector& knotVectorU, const QEL_KnotVector& knotVectorV, int seamContinuityU,
                   int seamContinuityV, const QEL_MatrixOfDouble* controlWeights, MatrixOfQEL_3dPoint& controlPoints,
                   const Weight& weightU, const Weight& weightV, bool maxPointWeight);
bool evalDeBoorNet(const ListOfQEL_3dVector& points, const ListOfQEL_2dPoint& params,
                   const QEL_ListOfSizeType& fixedIndices, const QEL_ListOfDouble* pointWeights,
                   const ListOfQEL_3dVector& derivsU, const ListOfQEL_2dPoint& derivParamsU,
                   const ListOfQEL_3dVector& derivsV, const ListOfQEL_2dPoint& derivParamsV,
                   const ListOfQEL_3dVector& derivsUU, const ListOfQEL_2dPoint& derivParamsUU,
                   const ListOfQEL_3dVector& derivsUV, const ListOfQEL_2dPoint& derivParamsUV,
                   const ListOfQEL_3dVector& derivsVV, const ListOfQEL_2dPoint& derivParamsVV,
                   const QEL_KnotVector& knotVectorU, const QEL_KnotVector& knotVectorV, int seamContinuityU,
                   int seamContinuityV, const QEL_MatrixOfDouble* controlWeights, MatrixOfQEL_3dVector& controlPoints,
                   const Weight& weightU, const Weight& weightV, bool maxPointWeight);
///@}

/// The net fits of knot vectors with inner knots of full multiplicity (C0 breaks), patch by
/// patch: both knot vectors are split at their breaks, each patch is fitted with the plain fit to
/// the data whose parameters lie in its rectangle (borders included, so data on a break serve
/// both neighbours), split directions open, and neighbouring patches share the control row or
/// column at their break, which the later patch writes. A closed direction also hands the data
/// near its seam to its first and last patches. Without breaks it is the plain fit. False,
/// controlPoints untouched, for an invalid knot vector or inconsistent sizes; false at the first
/// patch that cannot be fitted (the earlier patches are written then).
///@{
bool evalDeBoorNetSeparate(const ListOfQEL_3dPoint& points, const ListOfQEL_2dPoint& params,
                           const QEL_ListOfSizeType& fixedIndices, const QEL_ListOfDouble* pointWeights,
                           const ListOfQEL_3dVector& derivsU, const ListOfQEL_2dPoint& derivParamsU,
                           const ListOfQEL_3dVector& derivsV, const ListOfQEL_2dPoint& derivParamsV,
                           const ListOfQEL_3dVector& derivsUU, const ListOfQEL_2dPoint& derivParamsUU,
                           const ListOfQEL_3dVector& derivsUV, const ListOfQEL_2dPoint& derivParamsUV,
                           const ListOfQEL_3dVector& derivsVV, const ListOfQEL_2dPoint& derivParamsVV,
                           const QEL_KnotVector& knotVectorU, const QEL_KnotVector& knotVectorV, int seamContinuityU,
                           int seamContinuityV, const QEL_MatrixOfDouble* controlWeights,
                           MatrixOfQEL_3dPoint& controlPoints, const Weight& weightU, const Weight& weightV,
                           bool maxPointWeight);
bool evalDeBoorNetSeparate(const ListOfQEL_3dVector& points, const ListOfQEL_2dPoint& params,
                           const QEL_ListOfSizeType& fixedIndices, const QEL_ListOfDouble* pointWeights,
                           const ListOfQEL_3dVector& derivsU, const ListOfQEL_2dPoint& derivParamsU,
                           const ListOfQEL_3dVector& derivsV, const ListOfQEL_2dPoint& derivParamsV,
                           const ListOfQEL_3dVector& derivsUU, const ListOfQEL_2dPoint& derivParamsUU,
                           const ListOfQEL_3dVector& derivsUV, const ListOfQEL_2dPoint& derivParamsUV,
                           const ListOfQEL_3dVector& derivsVV, const ListOfQEL_2dPoint& derivParamsVV,
                           const QEL_KnotVector& knotVectorU, const QEL_KnotVector& knotVectorV, int seamContinuityU,
                           int seamContinuityV, const QEL_MatrixOfDouble* controlWeights,
                           MatrixOfQEL_3dVector& controlPoints, const Weight& weightU, const Weight& weightV,
                           bool maxPointWeight);
bool evalDeBoorNetSeparate(const MatrixOfQEL_3dPoint& points, const QEL_ListOfDouble& paramsU,
                           const QEL_ListOfDouble& paramsV, const QEL_ListOfSizeType& fixedIndicesU,
                           const QEL_ListOfSizeType& fixedIndicesV, const MatrixOfQEL_3dVector& derivsU,
                           const QEL_ListOfDouble& derivParamsU, const MatrixOfQEL_3dVector& derivsV,
                           const QEL_ListOfDouble& derivParamsV, const MatrixOfQEL_3dVector& derivsUU,
                           const QEL_ListOfDouble& derivParamsUU, const MatrixOfQEL_3dVector& derivsVV,
                           const QEL_ListOfDouble& derivParamsVV, const MatrixOfQEL_3dVector& derivsUV,
                           const MatrixOfQEL_3dVector& derivsUUV, const MatrixOfQEL_3dVector& derivsUVV,
                           const MatrixOfQEL_3dVector& derivsUUVV, const QEL_KnotVector& knotVectorU,
                           const QEL_KnotVector& knotVectorV, int seamContinuityU, int seamContinuityV,
                           const QEL_MatrixOfDouble* controlWeights, MatrixOfQEL_3dPoint& controlPoints,
                           const Weight& weightU, const Weight& weightV, bool maxPointWeight);
bool evalDeBoorNetSeparate(const MatrixOfQEL_3dVector& points, const QEL_ListOfDouble& paramsU,
                           const QEL_ListOfDouble& paramsV, const QEL_ListOfSizeType& fixedIndicesU,
                           const QEL_ListOfSizeType& fixedIndicesV, const MatrixOfQEL_3dVector& derivsU,
                           const QEL_ListOfDouble& derivParamsU, const MatrixOfQEL_3dVector& derivsV,
                           const QEL_ListOfDouble& derivParamsV, const MatrixOfQEL_3dVector& derivsUU,
                           const QEL_ListOfDouble& derivParamsUU, const MatrixOfQEL_3dVector& derivsVV,
                           const QEL_ListOfDouble& derivParamsVV, const MatrixOfQEL_3dVector& derivsUV,
                           const MatrixOfQEL_3dVector& derivsUUV, const MatrixOfQEL_3dVector& derivsUVV,
                           const MatrixOfQEL_3dVector& derivsUUVV, const QEL_KnotVector& knotVectorU,
                           const QEL_KnotVector& knotVectorV, int seamContinuityU, int seamContinuityV,
                           const QEL_MatrixOfDouble* controlWeights, MatrixOfQEL_3dVector& controlPoints,
                           const Weight& weightU, const Weight& weightV, bool maxPointWeight);
///@}

}  // namespace QEL_ApproxUtils
