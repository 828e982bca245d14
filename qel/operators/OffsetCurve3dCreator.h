#pragma once

#include <cstddef>

#include "qel/geometry/Curve3d.h"
#include "qel/math/3dPoint.h"
#include "qel/operators/GeoBaseOperator.h"
#include "qel/operators/detail/OffsetCurveOptions.h"

class QEL_NurbsCurve3d_ptr;

/// Offsets a space curve by a signed distance within a plane: each point moves by offset along
/// the unit vector usedNormal x tangent. The plane normal is the host's or the curve's regression
/// plane normal. Polygons are offset exactly; NURBS curves and composites of them either by moving
/// their control points (the trivial method) or by approximating the exact offset. Progress codes
/// of a run: 2 missing or invalid input, a non-finite offset or a polygon of fewer than two points,
/// 4 no plane normal, 3 a trivial run on a curve that is not NURBS, 5 a tangent kink inside a NURBS
/// curve, 1 some segment offsets failed; the approximating road adds 3 for an input that is not
/// NURBS-like, 6 for a piece whose refinement could not place a knot and, with loop cutting, 7 for a
/// loop of the offset that could not be cut (the run then fails).
class QEL_OffsetCurve3dCreator : public QEL_GeoBaseOperator {
public:
    QEL_OffsetCurve3dCreator();
    ~QEL_OffsetCurve3dCreator() override;

    /// The input curve (shared, never changed); none by default.
    void setCurve(QEL_Curve3d_ptr const& curve) { m_curve = curve; }
    /// The curves joined into one input; the input stays as it was when they cannot be joined.
    /// A positive tolerance becomes the connect tolerance first.
    void setCurves(ListOfQEL_Curve3d_ptr const& curves, bool merging, double tolerance);
    /// The signed distance within the plane; default 0.
    void setOffset(double offset) { m_options.offset = offset; }
    /// Whether the plane normal is the curve's regression plane normal (default true) or the one
    /// given with setNormal (unset by default).
    ///@{
    void setAveragePlane(bool average) { m_averagePlane = average; }
    void setNormal(QEL_3dVector const& normal) { m_normal = normal; }
    ///@}
    /// Approximating road: whether loops of the offset are cut at its self-intersections (default
    /// false) and tails at inner corners (default true); whether gaps at corners are bridged (default
    /// true), by extending both pieces to the meeting of their tangents when extrapolation is on
    /// (default false), else by a blend of the given continuity (0 to 4, default 1).
    ///@{
    void setLoopCutting(bool cut) { m_options.loopCutting = cut; }
    void setTailCutting(bool cut) { m_options.tailCutting = cut; }
    void setTailConnection(bool connect) { m_options.tailConnection = connect; }
    void setExtrapolation(bool extrapolate) { m_options.extrapolation = extrapolate; }
    void setBlendContinuity(int continuity) { m_options.blendContinuity = continuity; }
    ///@}
    /// Whether NURBS input is offset by moving its control points (true) or by approximating the
    /// exact offset (false, the default). Polygons are always offset exactly.
    void setTrivialMethod(bool trivial) { m_options.trivialMethod = trivial; }
    /// Approximating road: the degree (default 0: the input's, at least the minimum degree, default
    /// 0), the exact number of spans (default 0: as the tolerance needs), the most spans (default 0:
    /// up to the limit, default 100) and the shortest span length (default 0: no limit).
    ///@{
    void setFixDegree(std::size_t degree) { m_options.fixDegree = degree; }
    void setMinDegree(std::size_t degree) { m_options.minDegree = degree; }
    void setFixNSegments(std::size_t count) { m_options.fixNSegments = count; }
    void setMaxNSegments(std::size_t count) { m_options.maxNSegments = count; }
    void setLimitNSegments(std::size_t count) { m_options.limitNSegments = count; }
    void setShortEdgeTolerance(double tol) { m_options.shortEdgeTolerance = tol; }
    ///@}
    /// The largest distance of the result from the exact offset; default 0.001.
    void setDeviationTolerance(double tol) { m_options.deviationTolerance = tol; }
    /// The largest tangent angle (radians) that is not a kink, default 0.0017453292519943296 (0.1
    /// degree), and the curvature deviation up to which a joint counts as G2, default 0.01.
    ///@{
    void setMaxAngleTolerance(double tol) { m_options.maxAngleTolerance = tol; }
    void setCurvatureDeviationTolerance(double tol) { m_options.curvatureDeviationTolerance = tol; }
    ///@}
    /// Whether the continuity of the input's joints and seam, up to order (default 1), is kept in the
    /// result; default false.
    /// A negative order counts as 0.
    void setKeepContinuity(bool keep, int order)
    {
        m_options.keepContinuity = keep;
        m_options.keepContinuityOrder = order < 0 ? 0 : order;
    }

    /// The settings and the input as set.
    ///@{
    double getOffset() const { return m_options.offset; }
    qel_detail::OffsetCurveOptions const& getOptions() const { return m_options; }
    QEL_Curve3d_ptr const& getCurve() const { return m_curve; }
    ///@}
    /// The plane normal of the last run (unset when there was none) and the number of result curves.
    ///@{
    QEL_3dVector const& getUsedNormal() const { return m_usedNormal; }
    std::size_t getResultCount() const { return m_results.size(); }
    ///@}
    /// Empty beyond the count.
    QEL_Curve3d_ptr getResult(std::size_t i) const;
    /// The largest distance of the results from the exact offset found by the last run (0 before
    /// any), with its points on the result and on the offset; null pointers are skipped.
    double getResultCurveDeviation(QEL_3dPoint* onResult, QEL_3dPoint* onOffset) const;

    bool run() override;
    /// The plane normal of a run into usedNormal (not normalised); false when there is none. With
    /// checkInput an average plane needs a valid curve.
    bool evalUsedNormal(bool checkInput);

protected:
    /// The three methods behind run.
    ///@{
    bool runPolygonMethod();
    bool runTrivialMethod();
    bool runNonTrivialMethod();
    ///@}

private:
    /// The joining, seam closing and deviation of the approximating road.
    struct NonTrivialRun;

    /// One NURBS curve offset by moving its control points, corrected against the exact offset;
    /// whether result holds a curve.
    bool offsetCurve(QEL_NurbsCurve3d_ptr const& input, QEL_NurbsCurve3d_ptr& result, double& deviation,
                     QEL_3dPoint& onResult, QEL_3dPoint& onOffset);
    /// The exact offset of one piece fitted by a NURBS curve, refined one knot at a time; false, the
    /// outputs untouched, when no fit was made.
    bool approxCurve(QEL_NurbsCurve3d_ptr const& piece, QEL_NurbsCurve3d_ptr& result, double& deviation,
                     QEL_3dPoint& onResult, QEL_3dPoint& onOffset);
    /// The exact offset of a curve with the options of the run.
    QEL_Curve3d_ptr exactOffset(QEL_Curve3d_ptr const& base) const;
    /// False when a NURBS, polyline or composite curve has a non-finite control point or vertex.
    static bool hasFinitePolygon(QEL_Curve3d_ptr const& curve);
    /// Stores the deviation getResultCurveDeviation reads, with its points.
    void setDeviation(double deviation, QEL_3dPoint const& onResult, QEL_3dPoint const& onOffset);

    QEL_Curve3d_ptr m_curve;
    bool m_averagePlane = true;
    QEL_3dVector m_normal = QEL_3dVector::Unset;
    qel_detail::OffsetCurveOptions m_options;
    QEL_3dVector m_usedNormal = QEL_3dVector::Unset;
    ListOfQEL_Curve3d_ptr m_results;
    double m_resultDeviation = 0;
    QEL_3dPoint m_deviationPointOnOffset = QEL_3dPoint::Origin;
    QEL_3dPoint m_deviationPointOnResult = QEL_3dPoint::Origin;
};
