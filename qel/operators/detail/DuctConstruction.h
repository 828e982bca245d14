#pragma once

#include <cstddef>

#include "qel/foundation/ListOfNumbers.h"
#include "qel/foundation/MatrixOfDouble.h"
#include "qel/foundation/PointNets.h"
#include "qel/geometry/Curve3d.h"
#include "qel/geometry/GeometryEnumerations.h"
#include "qel/geometry/Surface3d.h"
#include "qel/math/3dPoint.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/operators/DuctSurfaceCreator.h"

/// The surface constructions of the duct creator. Each receives the control net of the rails (P,
/// W: one row per control point of the common u knot vector, one column per rail), builds the
/// cross direction its own way, raises the surface to the wanted degrees and segment counts and
/// appends it to the result list; an invalid surface is dropped.
namespace qel_detail {

/// The creator's members that the constructions read and write.
struct DuctConstruction {
    QEL_DuctSurfaceCreator::Settings const& settings;
    bool avoidMultipleKnotsU;
    ListOfQEL_Curve3d_ptr const& trimmedCurves;
    ListOfQEL_Surface3d_ptr& result;
    double& maxDeviation;
    QEL_3dPoint& onInput;
    QEL_3dPoint& onResult;
    /// Read by the sweep: the split parameters across the rails and the joined profile's pieces.
    ///@{
    QEL_ListOfDouble const& splitParametersV;
    ListOfQEL_Curve3d_ptr const& joinedProfilePieces;
    ///@}

    /// One surface of degree 1 across, a span per gap (d: gap distances; d.size() equal to the
    /// rail count closes the cross direction back onto rail 0).
    void singleC0(MatrixOfQEL_3dPoint const& P, QEL_MatrixOfDouble const& W, QEL_KnotVector const& knotsU,
                  bool rational, QEL_ListOfDouble const& d) const;
    /// Degree 3 across with double knots at the rails, through every rail (D: distances of
    /// corresponding control points per gap). Three rails at least.
    void singleC1(MatrixOfQEL_3dPoint const& P, QEL_MatrixOfDouble const& W, QEL_KnotVector const& knotsU,
                  bool rational, QEL_ListOfDouble const& d, QEL_MatrixOfDouble const& D) const;
    /// Degree 5 across with triple knots at the rails, through every rail. Three rails at least.
    void singleC2(MatrixOfQEL_3dPoint const& P, QEL_MatrixOfDouble const& W, QEL_KnotVector const& knotsU,
                  bool rational, QEL_ListOfDouble const& d, QEL_MatrixOfDouble const& D) const;
    /// The rails' net fitted across on a reduced knot vector; the deviation is measured where the
    /// fit does not interpolate.
    void singleCr(MatrixOfQEL_3dPoint const& P, QEL_MatrixOfDouble const& W, QEL_KnotVector const& knotsU,
                  bool rational, QEL_ListOfDouble const& d) const;
    /// One Bezier surface per gap, tangent directions matching at the rails.
    void perGap(MatrixOfQEL_3dPoint const& P, QEL_MatrixOfDouble const& W, QEL_KnotVector const& knotsU,
                bool rational, QEL_ListOfDouble const& d, QEL_MatrixOfDouble const& D) const;
    /// A crowned arc of degree 2 or 3 between two rails.
    void crowned(MatrixOfQEL_3dPoint const& P, QEL_MatrixOfDouble const& W, QEL_KnotVector const& knotsU,
                 bool periodic, bool rational) const;
    /// The profile swept between two rails from the side (0 start, 1 end of u); the far profile
    /// comes back in profile, rebuilt pieces replace entries of profiles.
    void sweep(MatrixOfQEL_3dPoint const& P, QEL_MatrixOfDouble const& W, QEL_KnotVector const& knotsU,
               QEL_KnotVector const& knotsV, bool closed, bool rational, bool reversed, QEL_CurveSide side,
               QEL_Curve3d_ptr& profile, ListOfQEL_Curve3d_ptr& profiles) const;
    /// Raises the deviation to the largest distance of a trimmed curve from the surface.
    void evalMaxDeviation(QEL_Surface3d_ptr const& surface) const;
    /// Raises degree and segments in u and v as set.
    void raise(QEL_NurbsSurface3d_ptr& surface) const;
    /// Raises a valid surface and appends it.
    void finish(QEL_NurbsSurface3d_ptr surface) const;
};

/// 2 min(a, b) / (a + b): how far a tangent term may reach between neighbours at distances a and
/// b; 0 where both vanish (the rails share the point: no tangent term).
double tangentShare(double a, double b);
/// A valid surface with finite control points and weights.
bool usable(QEL_NurbsSurface3d_ptr const& surface);

} // namespace qel_detail
