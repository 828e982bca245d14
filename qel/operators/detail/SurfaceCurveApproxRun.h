/*
 * Keeps the data of a surface-curve approximation at two levels: Run for the whole curve, Segment
 * for one piece with its own knots, parameters and conditions. The step with logic is
 * Segment::solve, which fits control points from what the segment holds at that moment, so
 * parameters and conditions must be set before the call.
 */
#pragma once

// What a run of the surface-curve approximation computes at its start and per segment; shared by
// the operator's sources.

#include <cstddef>

#include "qel/fitting/ApproxUtils.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/operators/SurfaceCurveApproxOperator.h"

struct QEL_SurfaceCurveApproxOperator::Run {
    QEL_Surface3d_ptr surface;
    QEL_NurbsCurve2d_ptr inputNurbs;
    QEL_Interval range;
    QEL_KnotVector knots;
    size_t degree = 0;
    size_t count = 0;
    int seam = -1;
    double tol = 0.0;
    bool weighted = false;
    QEL_ListOfDouble missing;
    int cyclic = -1;
    int fitSeam = -1;
    bool closing = false;
    bool bezier = false;
    ListOfQEL_KnotVector segments;
    ListOfQEL_Interval ranges;
};

struct QEL_SurfaceCurveApproxOperator::Segment {
    QEL_KnotVector knots;
    QEL_Interval domain;
    QEL_Interval range;
    bool first = false;
    bool last = false;
    bool bezier = false;
    QEL_ListOfDouble params;
    QEL_ListOfDouble dataParams;
    ListOfQEL_2dPoint samples;
    QEL_ListOfSizeType fixed;
    ListOfQEL_2dVector tangents;
    QEL_ListOfDouble tangentParams;
    ListOfQEL_2dVector vanish;
    QEL_ListOfDouble vanishParams;
    QEL_ListOfDouble borderTangentParams;
    QEL_ListOfDouble weights;
    // The list that solve passes on, not owned here; filling weights alone does not change the
    // fit, and the default null goes to the fitter as it is.
    QEL_ListOfDouble const* weightList = nullptr;

    /// The least-squares fit on the current parameters and conditions.
    bool solve(QEL_ApproxUtils::Weight const& smoothing, int seam, ListOfQEL_2dPoint& points) const
    {
        return QEL_ApproxUtils::evalDeBoorPolygon(samples, params, fixed, tangents, tangentParams, vanish,
                                                  vanishParams, knots, seam, weightList, points, smoothing);
    }
};
