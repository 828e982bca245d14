#pragma once

#include <cstddef>

#include "qel/foundation/ListOfNumbers.h"
#include "qel/math/IVPSystem.h"
#include "qel/surfacecurves/CurveOnSurface3d.h"

class QEL_Curve3d;
class QEL_Curve3d_ptr;
class QEL_NurbsCurve2d_ptr;
class QEL_PolylineCurve2d_ptr;
class QEL_Surface3d;
class QEL_Surface3d_ptr;
class QEL_Surface3dPoint;

/// The path (u(t), v(t)) of the foot of the normal projection of a space curve onto a surface, as
/// an initial-value problem in the curve parameter. The surface and the curve are not owned: they
/// outlive the system.
class QEL_ProjectionIVPSystem : public QEL_IVPSystem {
public:
    /// The system of the curve's projection onto the surface (both held by reference).
    QEL_ProjectionIVPSystem(QEL_Surface3d const& surface, QEL_Curve3d const& curve);
    ~QEL_ProjectionIVPSystem() = default;

    /// (u', v') at t for the foot (u, v); false where the curve or the surface cannot be
    /// evaluated or the foot is not locally unique, the output then untouched.
    bool computeDerivative(double t, const double* y, double* derivative) const override;

private:
    QEL_Surface3d const* m_surface;
    QEL_Curve3d const* m_curve;
};

/// Normal projection of space curves onto surfaces, as curves on the surface.
class QEL_ProjectionUtils {
public:
    /// One curve on the surface per run of the curve (within the range, when given and inside
    /// the curve's domain) whose samples project perpendicularly into the surface's domain; runs
    /// that leave the domain end on its border. out is cleared first; false with out untouched for
    /// a missing or invalid surface or curve, false with out empty when the projection fails or
    /// no sample projects perpendicularly.
    static bool computeProjection(QEL_Surface3d_ptr const& surface, QEL_Curve3d_ptr const& curve,
                                  ListOfQEL_CurveOnSurface3d_ptr& out, QEL_Interval const* range = nullptr);

private:
    friend class QEL_ProjectionIVPSystem;
    friend struct QEL_ProjectionUtilsTestAccess;

    /// The working arrays of one projection, one entry per sample.
    struct Samples {
        /// Per sample the curve parameter, point and first derivative.
        ///@{
        QEL_ListOfDouble t;
        ListOfQEL_3dPoint points;
        ListOfQEL_3dVector derivatives;
        ///@}
        /// Per sample the foot, its (u, v) and the (u, v) derivative along the curve.
        ///@{
        ListOfQEL_3dPoint feet;
        ListOfQEL_2dPoint footParameters;
        ListOfQEL_2dVector footDerivatives;
        ///@}
        /// Start of each run and the first sample after it, alternately.
        QEL_ListOfInt runs;
        /// Per run entry: whether its outer sample was integrated up to a domain bound.
        QEL_ListOfInt atBound;
    };

    /// At least 10 samples of the curve (over the range when it lies in the domain) with their
    /// first derivatives; false when fewer come or a derivative fails.
    static bool computeDiscretization(QEL_Curve3d_ptr const& curve, QEL_ListOfDouble& parameters,
                                      ListOfQEL_3dPoint& points, ListOfQEL_3dVector& derivatives,
                                      QEL_Interval const* range);
    /// (u', v') of the foot from the foot's surface point (depth 2), C' and the signed distance d;
    /// false, out unset, where the foot is not locally unique.
    static bool computeParameterCurveDerivative(QEL_Surface3dPoint const& point, QEL_3dVector const& derivative,
                                                double d, QEL_2dVector& out);
    /// Integrates the foot path from each run's outer sample towards the domain's border, marking
    /// the runs that reach it.
    static bool expandTowardsBorder(QEL_Surface3d_ptr const& surface, QEL_Curve3d_ptr const& curve, Samples& s);
    /// Moves the outer samples of the runs that reached a bound onto the border; false when one
    /// cannot be moved or evaluated there.
    static bool adjustBorderPoints(QEL_Surface3d_ptr const& surface, Samples& s);
    /// Moves the point onto the nearest side of the domain (ties to v); false unless it lies in
    /// the domain within 0.0001.
    static bool computeClosestDomainBorderPoint(QEL_Surface3d_ptr const& surface, QEL_2dPoint& point,
                                                QEL_SurfaceSide& side);
    /// The cubic Hermite curve through the samples first..last with their foot derivatives.
    static QEL_NurbsCurve2d_ptr interpolateHermitesch(QEL_ListOfDouble const& parameters,
                                                      ListOfQEL_2dPoint const& footParameters,
                                                      ListOfQEL_2dVector const& footDerivatives, int first, int last);
    /// The degree-1 curve through the feet of samples first..last; empty for a bad range or
    /// parameters that do not increase.
    static QEL_NurbsCurve2d_ptr interpolateLinear(QEL_ListOfDouble const& parameters,
                                                  ListOfQEL_2dPoint const& footParameters, int first, int last);
    /// Splits span s of the Hermite curve where it strays from the projection; true when split.
    static bool subdivideProjectionCurve(QEL_Surface3d_ptr const& surface, QEL_Curve3d_ptr const& curve,
                                         QEL_NurbsCurve2d_ptr& hermite, int span, int depth);
    /// The foot path from sample first to sample last integrated by Runge-Kutta, as a polyline;
    /// empty for missing input or a bad range.
    static QEL_PolylineCurve2d_ptr solveIVP(QEL_Surface3d_ptr const& surface, QEL_Curve3d_ptr const& curve,
                                            QEL_ListOfDouble const& parameters,
                                            ListOfQEL_2dPoint const& footParameters, int first, int last);
    /// Moves the point onto the nearest side of the domain and gives the iso curve along that side
    /// through it; false as computeClosestDomainBorderPoint or when the iso curve cannot be made.
    static bool createIsoCurveClosestToParam(QEL_Surface3d_ptr const& surface, QEL_2dPoint& point,
                                             QEL_Curve3d_ptr& curve, QEL_SurfaceSide& side);

    QEL_ProjectionUtils() = delete;
};
