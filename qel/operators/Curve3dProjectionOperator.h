#pragma once

#include "qel/fitting/ApproxUtils.h"
#include "qel/geometry/Curve3d.h"
#include "qel/geometry/Geometry3d.h"
#include "qel/geometry/Surface3d.h"
#include "qel/math/3dPoint.h"
#include "qel/operators/GeoBaseOperator.h"
#include "qel/surfacecurves/CurveOnSurface3d.h"
#include "qel/surfacecurves/CurveOverMesh.h"
#include "qel/surfacecurves/CurveOverSurface3d.h"
#include "qel/surfacecurves/SurfaceIntersectionCurve.h"

QEL_DECLARE_LIST(ListOfQEL_SurfaceIntersectionCurve_ptr)

/// Projects space curves onto a base of surfaces, faces, face sets, surface topologies and meshes,
/// along a direction or (unset direction) normal to the base, and hands back every projected
/// piece refitted: as a space curve, as a curve on the surface it lies on, or both. Along a
/// direction with the SSI flag the pieces are intersection curves with the base. Several input
/// curves are joined into chains when they are set; the space results are joined again after the
/// run. Progress codes: 2 no input curve, 3 empty base, 4 no piece. Pieces that all fail to refit
/// give false without a code.
class QEL_Curve3dProjectionOperator : public QEL_GeoBaseOperator {
public:
    QEL_Curve3dProjectionOperator();
    ~QEL_Curve3dProjectionOperator() override;

    /// The one curve to project (shared, never changed), replacing any input.
    void setInputCurve(QEL_Curve3d_ptr const& curve);
    /// Joins the curves at once with the curve tolerances in force; a failed join leaves no input.
    void setInputCurves(ListOfQEL_Curve3d_ptr const& curves);
    /// The surfaces, faces, face sets, surface topologies and meshes to project onto (shared).
    void setProjectionBase(ListOfQEL_Geometry3d_ptr const& base) { m_base = base; }
    /// The projection direction; unset (the default) projects normal to the base.
    void setProjectionDirection(QEL_3dVector const& direction) { m_direction = direction; }
    /// The largest distance of a projected point from its foot (default no bound); at least 0.001
    /// (also for NaN).
    void setMaxDistance(double distance);
    /// The gap and the angle (radians) within which input curves and space results are joined
    /// (default 0.01 and 0.008726646259971648, half a degree).
    void setCurveTolerances(double distance, double angle)
    {
        m_curveDistance = distance;
        m_curveAngle = angle;
    }
    /// Let a NURBS curve grow at its ends up to the border of the base, by at most value (unset or
    /// not positive: no bound); default off.
    void setEnlarging(bool enlarge, double value)
    {
        m_enlarge = enlarge;
        m_enlargeValue = value;
    }
    /// Project onto the surfaces of faces, ignoring their loops (default false).
    void setSkipLoops(bool skip) { m_skipLoops = skip; }
    /// Cut by the outer loops of faces only, ignoring their holes (default false).
    void setSkipHoles(bool skip) { m_skipHoles = skip; }
    /// Along a set direction, make the pieces intersection curves with the base (default false).
    void setSSI(bool ssi) { m_ssi = ssi; }
    /// Let feet land beyond the domain of the base (default false).
    void setExtensionPermission(bool permission) { m_extension = permission; }
    /// Beyond a mesh border, extend in the mesh's tangent plane (default true).
    void setBoundaryPlaneUsage(bool usage) { m_boundaryPlane = usage; }
    /// Join the space results into chains after the run (default true).
    void setJoinResult(bool join) { m_join = join; }
    /// Start the refit of a curve on a surface from one span (default true) rather than from knots
    /// at its sample parameters.
    void setSingleSpan(bool single) { m_singleSpan = single; }
    /// Measure the largest deviation of the results from the projections (default false).
    void setDeviationEvaluation(bool evaluate) { m_evaluate = evaluate; }
    /// The tolerance of the adaptive refits (default 0).
    void setDeviationTolerance(double tolerance) { m_tolerance = tolerance; }
    /// The highest degree of a refit (default 0); 0 or less: 9.
    void setMaxDegree(int degree) { m_maxDegree = degree; }
    /// The span bound of a refit (default 0) and the limit that stands in for it (default 100):
    /// a bound of 0 or less takes the limit; a limit below 1 switches knot refinement off.
    ///@{
    void setMaxNSegments(int count) { m_maxSegments = count; }
    void setLimitNSegments(int count) { m_limitSegments = count; }
    ///@}
    /// The discretisation method of the refits and its parameter (default KeepParameters and the
    /// unset value).
    void setDiscMethod(QEL_ApproxUtils::DiscretisationMethod method, double parameter)
    {
        m_method = method;
        m_methodParameter = parameter;
    }
    /// The smoothing weights of the refits (default all 0).
    void setSmoothingWeights(QEL_ApproxUtils::Weight const& weights) { m_smoothing = weights; }
    /// Which results are made: curves on surfaces (default false), space curves (default true).
    /// With neither, a run does nothing and answers true.
    void setRequiredResult(bool curves2d, bool curves3d)
    {
        m_want2d = curves2d;
        m_want3d = curves3d;
    }

    /// Projects every input curve and refits the pieces; true when at least one result was made.
    /// Forgets the earlier results first.
    bool run() override;

    /// The refitted pieces of the last run as space curves and as curves on their surfaces, as asked
    /// for with setRequiredResult; empty before a run.
    ///@{
    ListOfQEL_Curve3d_ptr getResult3d() const { return m_results3d; }
    ListOfQEL_CurveOnSurface3d_ptr getResult2d() const { return m_results2d; }
    ///@}
    /// Entry i is the surface of 2D result i.
    ListOfQEL_Surface3d_ptr getResult2dBase() const { return m_results2dBase; }
    /// The input curves as projected: the chains setInputCurves joined, or the one input curve.
    void getAssembledCurves(ListOfQEL_Curve3d_ptr& curves) const { curves = m_inputs; }
    /// The largest deviation of the last run (0 when not evaluated); non-null outputs receive its
    /// point on the projection and on the result.
    double getMaxDeviation(QEL_3dPoint* onProjection, QEL_3dPoint* onResult) const;

private:
    struct Piece;
    struct Refit;

    void fit2d(Piece const& piece, Refit const& refit, bool baseMode);
    void fit3d(Piece const& piece, Refit const& refit, bool baseMode);
    void record(double deviation, QEL_3dPoint const& onProjection, QEL_3dPoint const& onResult);

    double m_curveDistance = 0.01;
    double m_curveAngle = 0.008726646259971648;
    QEL_3dVector m_direction = QEL_3dVector::Unset;
    double m_maxDistance;
    bool m_enlarge = false;
    double m_enlargeValue;
    bool m_skipLoops = false;
    bool m_skipHoles = false;
    bool m_ssi = false;
    double m_tolerance = 0.0;
    bool m_evaluate = false;
    int m_maxDegree = 0;
    int m_maxSegments = 0;
    int m_limitSegments = 100;
    QEL_ApproxUtils::DiscretisationMethod m_method = QEL_ApproxUtils::KeepParameters;
    double m_methodParameter;
    QEL_ApproxUtils::Weight m_smoothing;
    bool m_want2d = false;
    bool m_want3d = true;
    bool m_join = true;
    bool m_singleSpan = true;
    ListOfQEL_Curve3d_ptr m_inputs;
    ListOfQEL_Geometry3d_ptr m_base;
    bool m_extension = false;
    bool m_boundaryPlane = true;
    ListOfQEL_CurveOnSurface3d_ptr m_results2d;
    ListOfQEL_Surface3d_ptr m_results2dBase;
    ListOfQEL_Curve3d_ptr m_results3d;
    double m_deviation = 0.0;
    QEL_3dPoint m_deviationOnProjection = QEL_3dPoint::Origin;
    QEL_3dPoint m_deviationOnResult = QEL_3dPoint::Origin;
};
