#pragma once

#include <cfloat>
#include <cstddef>
#include <vector>

#include "qel/foundation/ListOfBool.h"
#include "qel/foundation/ListOfNumbers.h"
#include "qel/foundation/MatrixOfDouble.h"
#include "qel/foundation/PointNets.h"
#include "qel/math/2dPoint.h"
#include "qel/math/3dPoint.h"
#include "qel/math/Interval.h"
#include "qel/math/Plane.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/operators/ProfileSurfaceCreator.h"
#include "qel/operators/SurfaceApproxOperator.h"
#include "qel/surfaces/ProfileSurface.h"

/// The knot vectors, rational flags and weights of the input curves of one direction.
struct QEL_ProfileSurfaceCreator::InputKnots {
    ListOfQEL_KnotVector knots;
    QEL_ListOfBool rational;
    ListOfQEL_ListOfDouble weights;
    bool inUse = false;
};

/// The values of one run call that every piece shares.
struct QEL_ProfileSurfaceCreator::RunState {
    QEL_Interval railDomain;
    bool rangeDiffers = false;
    bool symmetric = false;
    QEL_Plane symmetryPlane;
    std::size_t limit[2] = {0, 0};
    double stopTolerance = 0.0;
    bool candidate[2] = {false, false};
    InputKnots inputU;
    QEL_SurfaceApproxOperator approx;
};

/// The working values of one piece; u along the rail, v along the profile.
struct QEL_ProfileSurfaceCreator::PieceState {
    std::size_t index = 0;
    QEL_ProfileSurface_ptr piece;
    ListOfQEL_NurbsCurve3d_ptr profiles;
    QEL_ListOfDouble stations;
    bool referencePiece = false;
    QEL_KnotVector fit[2];
    QEL_KnotVector knots[2];
    QEL_Interval domain[2];
    bool closed[2] = {false, false};
    bool inPlane = false;
    InputKnots inputV;
    QEL_ListOfDouble vLinks;
    bool g1Closed = false;
    bool c1Closed = false;
    QEL_ListOfDouble tangents[2];
    QEL_ListOfDouble spans[2];
    QEL_ListOfDouble minSpan[2];
    double merge[2] = {0.001, 0.001};
    bool same[2] = {false, false};
    bool rational[2] = {false, false};
};

/// The values of the adaptive approximation of one piece.
struct QEL_ProfileSurfaceCreator::AdaptiveState {
    std::vector<QEL_ListOfDouble> profileParameters;
    std::vector<ListOfQEL_3dPoint> profilePoints;
    QEL_ListOfDouble targetParameters;
    ListOfQEL_3dPoint targetPoints;
    QEL_Curve3d_ptr isoCurve;
    QEL_MatrixOfDouble weights;
    bool cyclic[2] = {false, false};
    double smoothing[2] = {0.0, 0.0};
    bool symmetricU = false;
    QEL_Surface3d_ptr result;
    bool gridMade = false;
    QEL_ListOfDouble gridU;
    QEL_ListOfDouble gridV;
    MatrixOfQEL_3dPoint grid;
    double deviation = 0.0;
    QEL_3dPoint deviationPoints[2];
    QEL_2dPoint deviationParameters[2];
    double deciding = 0.0;
    QEL_2dPoint worst;
    QEL_Surface3d_ptr best;
    double bestDeviation = DBL_MAX;
    QEL_3dPoint bestPoints[2];
    double bestProfile = DBL_MAX;
    double bestTarget = DBL_MAX;
    double history[3] = {DBL_MAX, DBL_MAX, DBL_MAX};
    bool refined = false;
};

namespace qel_detail {
/// Runs the approximator; true only for a new result (a failed run keeps the earlier one).
inline bool runApproximator(QEL_SurfaceApproxOperator& op)
{
    const QEL_Surface3d_ptr before = op.getResult();
    if (!op.run())
        return false;
    const QEL_Surface3d_ptr after = op.getResult();
    return after.IsValid() && after.operator->() != before.operator->() && after->isValid();
}

/// Weights of a net from per-direction lists; a direction without usable weights counts 1.
inline QEL_MatrixOfDouble netWeights(std::size_t rows, std::size_t columns, QEL_ListOfDouble const* u,
                                     QEL_ListOfDouble const* v)
{
    QEL_MatrixOfDouble w(rows, columns, 1.0);
    const bool useU = u != nullptr && u->size() == rows;
    const bool useV = v != nullptr && v->size() == columns;
    for (std::size_t i = 0; i < rows; ++i) {
        for (std::size_t j = 0; j < columns; ++j)
            w(i, j) = (useU ? (*u)[i] : 1.0) * (useV ? (*v)[j] : 1.0);
    }
    return w;
}
} // namespace qel_detail

namespace qel_detail {
/// The u knot vectors of the NURBS results that continue each other along the rail, from the
/// first: each next one is the first result in the list whose u domain starts where the chain
/// ends, so every u band of a split result joins.
void chainKnotVectors(ListOfQEL_Surface3d_ptr const& results, ListOfQEL_KnotVector& chain);
/// The knot vector of the chain over range, the chained knot vectors that range meets put
/// together at their highest degree; false where it gives no valid knot vector.
bool rangeKnotVector(ListOfQEL_KnotVector const& chain, QEL_Interval const& range, QEL_KnotVector& knots);
} // namespace qel_detail
