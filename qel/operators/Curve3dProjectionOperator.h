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
    ///@{
    void setInputCurves(ListOfQEL_Curve3d_ptr const& curves);
    void setProjectionBase(ListOfQEL_Geometry3d_ptr const& base) { m_base = base; }
    void setProjectionDirection(QEL_3dVector const& direction) { m_direction = direction; }
    ///@}
    /// At least 0.001 (also for NaN).
    ///@{
    void setMaxDistance(double distance);
    void setCurveTolerances(double distance, double angle)
    {
        m_curveDistance = distance;
        m_curveAngle = angle;
    }
    void setEnlarging(bool enlarge, double value)
    {
        m_enlarge = enlarge;
        m_enlargeValue = value;
    }
    void setSkipLoops(bool skip) { m_skipLoops = skip; }
    void setSkipHoles(bool skip) { m_skipHoles = skip; }
    void setSSI(bool ssi) { m_ssi = ssi; }
    void setExtensionPermission(bool permission) { m_extension = permission; }
    void setBoundaryPlaneUsage(bool usage) { m_boundaryPlane = usage; }
    void setJoinResult(bool join) { m_join = join; }
    void setSingleSpan(bool single) { m_singleSpan = single; }
    void setDeviationEvaluation(bool evaluate) { m_evaluate = evaluate; }
    void setDeviationTolerance(double tolerance) { m_tolerance = tolerance; }
    ///@}
    /// 0 or less: 9.
    void setMaxDegree(int degree) { m_maxDegree = degree; }
    /// 0 or less: the segment limit; a limit below 1 switches knot refinement off.
    ///@{
    void setMaxNSegments(int count) { m_maxSegments = count; }
    void setLimitNSegments(int count) { m_limitSegments = count; }
    void setDiscMethod(QEL_ApproxUtils::DiscretisationMethod method, double parameter)
    {
        m_method = method;
        m_methodParameter = parameter;
    }
    void setSmoothingWeights(QEL_ApproxUtils::Weight const& weights) { m_smoothing = weights; }
    void setRequiredResult(bool curves2d, bool curves3d)
    {
        m_want2d = curves2d;
        m_want3d = curves3d;
    }
    ///@}

    bool run() override;

    /// The refitted pieces of the last run as space curves and as curves on their surfaces, as asked
    /// for with setRequiredResult; empty before a run.
    ///@{
    ListOfQEL_Curve3d_ptr getResult3d() const { return m_results3d; }
    ListOfQEL_CurveOnSurface3d_ptr getResult2d() const { return m_results2d; }
    ///@}
    /// Entry i is the surface of 2D result i.
    ///@{
    ListOfQEL_Surface3d_ptr getResult2dBase() const { return m_results2dBase; }
    void getAssembledCurves(ListOfQEL_Curve3d_ptr& curves) const { curves = m_inputs; }
    ///@}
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
