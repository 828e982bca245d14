#pragma once

#include <cstddef>

#include "qel/geometry/Curve2d.h"
#include "qel/geometry/GeometryEnumerations.h"
#include "qel/geometry/Surface3d.h"
#include "qel/math/3dPoint.h"
#include "qel/operators/GeoBaseOperator.h"
#include "qel/operators/detail/OffsetCurveOptions.h"
#include "qel/surfacecurves/SurfaceCurve.h"

class QEL_CurveOnSurface3d_ptr;
class QEL_NurbsCurve2d_ptr;

/// Offsets a curve on a surface by a signed distance within that surface: the result stays on the
/// surface, at the distance of the exact offset (QEL_OffsetSurfaceCurve). All work is done on the
/// curve's parameter curve, on an extra surface (an extended copy of the input's surface) so that
/// an offset leaving the surface can still be evaluated; the results are then moved back onto the
/// input's own surface and, with clipping, cut at its domain boundary. Progress codes of a run:
/// 2 missing or invalid input, a non-finite offset or a polygon of fewer than two points; the
/// trivial method adds 3 for an input that is not a curve on a surface over NURBS curves, 4 for a
/// tangent kink and 1 for failed segment offsets; the approximating road adds 3 for an input that
/// is not NURBS-like, 5 for a piece whose refinement could not place a knot and, with loop
/// cutting, 6 for a loop of the offset that could not be cut (the run then fails).
class QEL_OffsetSurfaceCurveCreator : public QEL_GeoBaseOperator {
public:
    QEL_OffsetSurfaceCurveCreator();
    ~QEL_OffsetSurfaceCurveCreator() override;

    /// The input curve on a surface (shared, never changed); none by default.
    void setSurfaceCurve(QEL_SurfaceCurve_ptr const& curve) { m_surfaceCurve = curve; }
    /// The parameter curves joined into one curve on the surface, whose outside evaluation is then
    /// switched on; the input stays as it was when they cannot be joined. A positive tolerance
    /// becomes the connect tolerance, turned into a parameter-plane distance at the domain middle.
    void setSurfaceCurves(ListOfQEL_Curve2d_ptr const& curves, QEL_Surface3d_ptr const& surface, bool merging,
                          double tolerance, double domainTolerance);
    /// The signed distance within the surface; default 0.
    void setOffset(double offset) { m_options.offset = offset; }
    /// The corner and gap treatment, the method and the fitting settings, as for
    /// QEL_OffsetCurve3dCreator and with its defaults.
    ///@{
    void setLoopCutting(bool cut) { m_options.loopCutting = cut; }
    void setTailCutting(bool cut) { m_options.tailCutting = cut; }
    void setTailConnection(bool connect) { m_options.tailConnection = connect; }
    void setExtrapolation(bool extrapolate) { m_options.extrapolation = extrapolate; }
    void setBlendContinuity(int continuity) { m_options.blendContinuity = continuity; }
    void setTrivialMethod(bool trivial) { m_options.trivialMethod = trivial; }
    ///@}
    /// Whether the distance is measured as the straight chord (true) or along the surface (false, the
    /// default), and whether the results are cut at the domain of the input's surface (default true).
    ///@{
    void setChordalMeasuring(bool chordal) { m_chordalMeasuring = chordal; }
    void setClipping(bool clip) { m_clipping = clip; }
    ///@}
    /// The fitting settings of the approximating road, as for QEL_OffsetCurve3dCreator and with its
    /// defaults.
    ///@{
    void setFixDegree(std::size_t degree) { m_options.fixDegree = degree; }
    void setMinDegree(std::size_t degree) { m_options.minDegree = degree; }
    void setFixNSegments(std::size_t count) { m_options.fixNSegments = count; }
    void setMaxNSegments(std::size_t count) { m_options.maxNSegments = count; }
    void setLimitNSegments(std::size_t count) { m_options.limitNSegments = count; }
    void setShortEdgeTolerance(double tol) { m_options.shortEdgeTolerance = tol; }
    void setDeviationTolerance(double tol) { m_options.deviationTolerance = tol; }
    void setMaxAngleTolerance(double tol) { m_options.maxAngleTolerance = tol; }
    void setCurvatureDeviationTolerance(double tol) { m_options.curvatureDeviationTolerance = tol; }
    ///@}
    /// Whether the continuity of the input's joints and seam, up to order, is kept in the result, as
    /// for QEL_OffsetCurve3dCreator. A negative order counts as 0.
    void setKeepContinuity(bool keep, int order)
    {
        m_options.keepContinuity = keep;
        m_options.keepContinuityOrder = order < 0 ? 0 : order;
    }
    /// Whether the results are enlarged at an end (default neither), limited or not. Side 0 the
    /// start, 1 the end, any other both; the limit is kept only with the enlargement.
    void setEndEnlarging(QEL_CurveSide side, bool enlarge, bool limited);

    /// The settings and the input as set; the extended copy of the input's surface the last run
    /// worked on (empty before a run).
    ///@{
    double getOffset() const { return m_options.offset; }
    qel_detail::OffsetCurveOptions const& getOptions() const { return m_options; }
    QEL_SurfaceCurve_ptr const& getSurfaceCurve() const { return m_surfaceCurve; }
    QEL_Surface3d_ptr const& getExtraSurface() const { return m_extraSurface; }
    bool getChordalMeasuring() const { return m_chordalMeasuring; }
    bool getClipping() const { return m_clipping; }
    ///@}
    /// Whether the results are enlarged at the start (atEnd false) or the end, and through limited,
    /// when not null, whether that enlargement is limited.
    bool getEndEnlarging(bool atEnd, bool* limited) const;
    /// The number of result curves.
    std::size_t getResultCount() const { return m_results.size(); }
    /// Empty beyond the count.
    QEL_SurfaceCurve_ptr getResult(std::size_t i) const;
    /// The largest distance of the results from the exact offset found by the last run (0 before
    /// any), with its points on the result and on the offset; null pointers are skipped.
    double getResultCurveDeviation(QEL_3dPoint* onResult, QEL_3dPoint* onOffset) const;

    bool run() override;

protected:
    /// The three methods behind run.
    ///@{
    bool runPolygonMethod();
    bool runTrivialMethod();
    bool runNonTrivialMethod();
    ///@}

private:
    struct NonTrivialRun;

    /// The surface the offsets are evaluated on: the input's, or an extended copy of it.
    void createExtraSurface();
    /// A curve on a surface over a NURBS curve offset by moving the control points in the
    /// parameter plane, corrected against the exact offset; whether result holds a curve.
    bool offsetCurve(QEL_CurveOnSurface3d_ptr const& input, QEL_NurbsCurve2d_ptr& result, double& deviation,
                     QEL_3dPoint& onResult, QEL_3dPoint& onOffset);
    /// The exact offset of one piece fitted in the parameter plane of the extra surface; false,
    /// the outputs untouched, when no fit was accepted.
    bool approxCurve(QEL_CurveOnSurface3d_ptr const& piece, QEL_NurbsCurve2d_ptr& result, double& deviation,
                     QEL_3dPoint& onResult, QEL_3dPoint& onOffset);
    /// A curve on the surface over the parameter curve, as given.
    static QEL_SurfaceCurve_ptr onSurface(QEL_Curve2d_ptr const& curve, QEL_Surface3d_ptr const& surface);
    /// The exact offset of a curve on the extra surface.
    QEL_SurfaceCurve_ptr exactOffset(QEL_SurfaceCurve_ptr const& base) const;
    /// The results moved onto the input's surface and, with clipping, cut at its domain.
    void rebase();
    /// Stores the deviation getResultCurveDeviation reads, with its points.
    void setDeviation(double deviation, QEL_3dPoint const& onResult, QEL_3dPoint const& onOffset);

    QEL_SurfaceCurve_ptr m_surfaceCurve;
    qel_detail::OffsetCurveOptions m_options;
    bool m_chordalMeasuring = false;
    bool m_clipping = true;
    bool m_enlargeStart = false;
    bool m_enlargeEnd = false;
    bool m_enlargeStartLimited = false;
    bool m_enlargeEndLimited = false;
    QEL_Surface3d_ptr m_extraSurface;
    QEL_List<QEL_SurfaceCurve_ptr> m_results;
    double m_resultDeviation = 0;
    QEL_3dPoint m_deviationPointOnOffset = QEL_3dPoint::Origin;
    QEL_3dPoint m_deviationPointOnResult = QEL_3dPoint::Origin;
};
