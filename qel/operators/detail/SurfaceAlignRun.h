#pragma once

#include "qel/foundation/ListOfNumbers.h"
#include "qel/foundation/MatrixOfDouble.h"
#include "qel/foundation/PointNets.h"
#include "qel/math/Interval.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/operators/SurfaceAlignOperator.h"

/// The working state of one surface alignment run, dropped at its end.
struct QEL_SurfaceAlignOperator::Run {
    static constexpr double closedTolerance = 1.490116119385e-08;

    QEL_NurbsSurface3d_ptr surface;
    int continuity[4] = {-1, -1, -1, -1};
    bool ownBoundary[4] = {false, false, false, false};
    QEL_Interval piece[4];
    bool reversed[4] = {false, false, false, false};
    bool stripClosed[4] = {false, false, false, false};
    /// A NURBS-like strip's copy on the surface's knots along the side: its curve, or its base
    /// surface with the side the strip lies on.
    ///@{
    QEL_NurbsCurve3d_ptr curveCopy[4];
    QEL_NurbsSurface3d_ptr surfaceCopy[4];
    QEL_SurfaceSide copySide[4] = {QEL_SIDE_NONE, QEL_SIDE_NONE, QEL_SIDE_NONE, QEL_SIDE_NONE};
    ///@}
    bool closed[2] = {false, false};
    QEL_Interval domain[2];
    int maxContinuity = -1;
    double distanceSqr = 1e-4;

    /// Correlation half.
    ///@{
    QEL_KnotVector knots[2];
    int seam[2] = {-1, -1};
    QEL_ListOfDouble fit[2];
    QEL_ListOfDouble stripPar[4];
    int formulaLevel[4] = {0, 0, 0, 0};
    ///@}

    static QEL_ParamDirection along(int s) { return static_cast<QEL_ParamDirection>(s % 2); }
    static QEL_ParamDirection across(int s) { return static_cast<QEL_ParamDirection>(1 - s % 2); }
    static QEL_CurveSide end(int s) { return s == 1 || s == 2 ? QEL_CURVE_END : QEL_CURVE_START; }
};
