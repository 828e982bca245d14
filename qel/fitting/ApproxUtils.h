#pragma once

#include "qel/foundation/ListOfNumbers.h"
#include "qel/math/2dPoint.h"
#include "qel/math/3dPoint.h"
#include "qel/math/Interval.h"
#include "qel/nurbs/KnotVector.h"

#include <cstddef>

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

}  // namespace QEL_ApproxUtils
