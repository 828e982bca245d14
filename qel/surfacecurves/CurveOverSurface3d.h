#pragma once

#include <cstddef>

#include "qel/curves/PolylineCurve2d.h"
#include "qel/geometry/Curve2d.h"
#include "qel/math/Interval.h"
#include "qel/surfacecurves/SurfaceCurve.h"

class ListOfQEL_CurveOverSurface3d_ptr;
class ListOfQEL_Geometry3d_ptr;
class QEL_BoundingBox2d;
class QEL_BoundingBox3d;
class QEL_CurveOverSurface3d_ptr;
class QEL_Line3d;
class QEL_SurfaceTopologyAdapter_ptr;
class QEL_Transformation3d;

/// The image of a space curve (the base curve) projected onto a surface, orthogonally (each point
/// to its foot point) or along a fixed direction, with the base curve's parameter. Nothing is
/// approximated: every evaluation projects the base point again by a local search started from
/// samples recorded once when the curve is prepared, and derives the derivatives exactly from
/// C = S + h N (orthogonal) or C = S + h d (parallel).
///
/// Preparation samples the base curve, projects every sample, keeps the run of samples that really
/// project (within the max distance, inside the search ranges or a boundary curve), refines where
/// the curve leaves the surface and cuts the base curve there. A curve whose preparation finds no
/// such run is invalid. The base curve and the surface are shared with whoever built the curve and
/// its edits change them in place; the search ranges and the flow information are caches filled
/// inside const queries: one curve is used by one thread at a time.
class QEL_CurveOverSurface3d : public QEL_SurfaceCurve {
    QEL_DECLARE_CLASS(QEL_CurveOverSurface3d, QEL_SurfaceCurve)

    /// Invalid.
    QEL_CurveOverSurface3d();
    /// Projects baseCurve onto surface: in parallel along projectionDirection when it is set and
    /// not tiny, else orthogonally. endUV (null or two points, either unset) are the (u, v)
    /// expected at the ends; enlarge (null or two flags) lets a NURBS base curve grow at that end
    /// up to the border, by at most enlargeDistance (unset or not positive: no bound). maxDistance
    /// (at least 0.001) is the largest distance of a projected point from its foot. With
    /// extensionPermission feet may land beyond the surface's domain (an extended copy of the
    /// surface is then held). nurbsSampling samples a NURBS base curve at its knots' abscissae.
    QEL_CurveOverSurface3d(QEL_Curve3d_ptr const& baseCurve, QEL_Surface3d_ptr const& surface,
                           bool extensionPermission, QEL_3dVector const& projectionDirection,
                           QEL_2dPoint const* const endUV, bool const* const enlarge, double enlargeDistance,
                           double maxDistance, bool nurbsSampling);
    /// The same confined to the closed parameter-plane boundary curve (its polygon is sampled when
    /// none is given); the search ranges are the boundary's box.
    QEL_CurveOverSurface3d(QEL_Curve3d_ptr const& baseCurve, QEL_Surface3d_ptr const& surface,
                           QEL_Curve2d_ptr const& boundaryCurve, QEL_PolylineCurve2d_ptr const& boundaryPolyline,
                           QEL_3dVector const& projectionDirection, QEL_2dPoint const* const endUV,
                           bool const* const enlarge, double enlargeDistance, double maxDistance);
    /// The base curve cloned; the surface, boundary curve and polygon cloned when deep, else shared.
    QEL_CurveOverSurface3d(QEL_CurveOverSurface3d const& other, bool deepCopy = true);
    /// All held objects cloned.
    QEL_CurveOverSurface3d& operator=(QEL_CurveOverSurface3d const& other);
    /// Releases the held objects.
    ~QEL_CurveOverSurface3d() override;

    /// Prepared with at least one sample, the base curve and the surface valid.
    bool isValid() const override;
    /// A copy with every held object cloned.
    QEL_Geometry_ptr clone() const override;
    /// The box of the sample feet (of the base curve with curve position usage); false when invalid.
    bool getBoundingBox(QEL_BoundingBox3d& box) const override;
    /// Base curve, then surface, in place; the direction and the sample feet follow.
    bool transform(QEL_Transformation3d const& trafo) override;
    /// The base curve's answers; false or -1 when invalid.
    ///@{
    bool isSeamShiftable(double tol) const override;
    int getSeamContinuity(double tol) const override;
    ///@}
    /// The base curve's, lowered to the surface's in each direction the projection moves in.
    int getContinuityAt(double t) const override;
    /// The base curve's breaks and domain; false or an unset interval when invalid.
    ///@{
    bool getInnerDiscontinuities(QEL_ListOfDouble& parameters, int continuity, bool candidatesOnly,
                                 bool geometric) const override;
    QEL_Interval getDomain() const override;
    ///@}
    /// The base curve re-domained, the samples mapped along; false when invalid or it refuses.
    bool setDomain(QEL_Interval const& domain) override;
    /// The base curve's snap tolerance (0 without one), and setting it.
    ///@{
    double getParameterSnapTolerance() const override;
    void setParameterSnapTolerance(double tol) override;
    ///@}
    /// Up to the third derivative.
    bool evalCurvePointAt(double t, QEL_Curve3dPoint& record, std::size_t depth,
                          QEL_LimitSide side = QEL_LIMIT_FROM_BELOW) const override;
    /// The foot point; (0, 0, 0) for an invalid curve.
    QEL_3dPoint getPointAt(double t, QEL_LimitSide side = QEL_LIMIT_FROM_BELOW) const override;
    /// Depths up to 16; false, out untouched, above.
    bool evaluate3d(double t, double* out, std::size_t depth, QEL_LimitSide side) const override;
    /// With curve position usage the base curve's answers, else the surface curve's (exact iso
    /// curves only); false or empty when invalid.
    ///@{
    bool isNurbsLike() const override;
    bool isNurbsConvertible() const override;
    bool createNurbsCurve(QEL_NurbsCurve3d_ptr& result) const override;
    QEL_NurbsCurve3d_ptr getNurbsCurve(bool copy) const override;
    ///@}
    /// The base curve's edit with the samples following; false when invalid or it refuses.
    ///@{
    bool revert() override;
    bool smoothParameterization(bool keepWeights, QEL_ListOfDouble* oldBreaks, QEL_ListOfDouble* newBreaks) override;
    ///@}
    /// The base curve's own edit; false without a base curve or when it refuses.
    ///@{
    bool removeArtificialWeights() override;
    bool removeArtificialDiscontinuities() override;
    ///@}
    /// The base curve trimmed; interpolated end samples stand in as start values. False when
    /// invalid or the base curve refuses.
    bool trim(QEL_Interval const& range) override;
    /// The base curve extended and prepared again, feet allowed on the surface's extension. False,
    /// nothing changed (it is tried on a copy of the base curve first), when invalid, when the base
    /// curve refuses or when the extension does not prepare.
    bool extend(QEL_Interval const& range) override;
    /// The base curve's seam shifted (finite period only); the samples rotated. False when invalid
    /// or the base curve refuses.
    bool shiftSeam(double t, bool noInsertion, double relativeTolerance, double tolerance) override;
    /// The base curve's fit knot vector; empty when invalid.
    QEL_KnotVector getFitKnotVector() const override;

    /// The box of the samples' (u, v); false when invalid.
    bool getBoundingBox(QEL_BoundingBox2d& box) const override;
    using QEL_SurfaceCurve::getBoundingBox;
    bool evalSurfacePointAt(double t, QEL_Surface3dPoint& point, std::size_t depth,
                            QEL_LimitSide side = QEL_LIMIT_FROM_BELOW) const override;
    QEL_Surface3d_ptr const& getSurface() const override { return m_surface; }
    /// A projected curve lies on no side of the domain: QEL_SIDE_NONE.
    QEL_SurfaceSide getSurfaceSide() const override { return QEL_SIDE_NONE; }
    QEL_ParamDirection getMatchParamDirection() const override;
    QEL_ParamDirection getCrossParamDirection() const override;
    bool getParamDirectionReverse() const override;
    void setParamDirection(DirectionCheckMode mode, QEL_ParamDirection requested) override;
    void evalFlowInfo() const override;
    /// The stored sample at a sample parameter, else a fresh foot; unset outside the domain.
    QEL_2dPoint getSurfaceParameterAt(double t, QEL_LimitSide side = QEL_LIMIT_FROM_BELOW) const override;
    bool evaluate2d(double t, double* out, std::size_t depth, QEL_LimitSide side = QEL_LIMIT_FROM_BELOW) const override;
    /// The surface curve's answer for a NURBS-like curve without curve position usage; else empty.
    QEL_NurbsSurface3d_ptr getNurbsSurface(bool copy) const override;

    /// Joins other (over an equal surface) after the end, or before the start, when the parameter-
    /// plane ends meet within tolerance in u and v, and prepares again. False, nothing joined, when
    /// they do not; false also when the joined curve no longer prepares (the join stays).
    virtual bool append(QEL_CurveOverSurface3d_ptr const& other, bool atStart, double tolerance);

    /// The base curve (shared), and whether the projection runs along a fixed direction.
    ///@{
    QEL_Curve3d_ptr const& getBaseCurve() const { return m_base; }
    bool isParallelProjection() const;
    ///@}
    /// Whether the curve answers with the base curve's own positions (its box, points and NURBS
    /// form) instead of the projected ones; default false.
    ///@{
    bool getCurvePositionUsage() const { return m_usePosition; }
    void setCurvePositionUsage(bool use) { m_usePosition = use; }
    ///@}
    /// Lowers the seam continuity of a NURBS base curve; false for an invalid curve or another base.
    bool reduceSeamContinuity(int continuity);
    /// A copy with the base curve cloned, sharing the surface, the boundary curve and its polygon.
    QEL_Geometry_ptr cloneSmart() const;

    /// Cuts curve into the pieces that project onto the surfaces and faces of projectionBase (other
    /// kinds are skipped), element after element, each march going on from the end of the previous
    /// piece; pieces of a face are cut at its holes. enlarge (null or two flags) reaches only the
    /// pieces at the start and the end of curve's domain.
    static ListOfQEL_CurveOverSurface3d_ptr getCurves(QEL_Curve3d_ptr const& curve,
                                                      ListOfQEL_Geometry3d_ptr const& projectionBase,
                                                      bool extensionPermission, bool skipLoops, bool skipHoles,
                                                      QEL_3dVector const& projectionDirection,
                                                      bool const* enlarge, double enlargeDistance,
                                                      double maxDistance, bool nurbsSampling);

    /// The same onto one face set, walking from face to face across shared borders (neighborLight:
    /// the geometric neighbour search). Pieces come in the order they are made.
    static ListOfQEL_CurveOverSurface3d_ptr getCurves(QEL_Curve3d_ptr const& curve,
                                                      QEL_SurfaceTopologyAdapter_ptr const& adapter,
                                                      bool neighborLight, bool extensionPermission, bool skipLoops,
                                                      bool skipHoles, QEL_3dVector const& projectionDirection,
                                                      bool const* enlarge, double enlargeDistance,
                                                      double maxDistance);

    /// The prepared samples: base-curve parameters, (u, v) and feet.
    ///@{
    QEL_ListOfDouble const& getSampleParameters() const { return m_t; }
    ListOfQEL_2dPoint const& getSampleSurfaceParameters() const { return m_uv; }
    ListOfQEL_3dPoint const& getSampleFootPoints() const { return m_foot; }
    ///@}
    /// Whether the preparation cut the curve where it leaves the surface or the boundary, at the
    /// start and at the end.
    ///@{
    bool startsOnBoundary() const { return m_startOnBoundary; }
    bool endsOnBoundary() const { return m_endOnBoundary; }
    ///@}

private:
    QEL_Curve3d_ptr getCurve3d() const override { return m_base; }

    struct Preparation;

    void construct(QEL_2dPoint const* endUV, bool const* enlarge, double enlargeDistance, bool nurbsSampling);
    /// The (u, v) a search for the foot of the base point at t starts from; unset without samples.
    QEL_2dPoint getAuxSurfaceParameter(double t) const;
    /// The foot of p from start; false when the search finds none.
    bool footPoint(QEL_3dPoint const& p, QEL_2dPoint const& start, QEL_3dPoint& foot, QEL_2dPoint& uv) const;
    /// The (u, v) and space derivatives to k at t; false when invalid, k too deep or no foot is found.
    bool evaluateCore(double t, double* out2d, double* out3d, std::size_t k, QEL_LimitSide side) const;
    /// The surface record at uv with the sides into which the projection of base moves when the
    /// surface is not smooth enough there; false when it cannot be evaluated.
    bool surfaceRecordAt(QEL_2dPoint const& uv, QEL_Curve3dPoint const& base, std::size_t depth, std::size_t k,
                         QEL_LimitSide side, QEL_Surface3dPoint& record) const;
    /// The base record projected into the parameter plane (along the direction or orthogonally).
    QEL_Curve2dPoint projectRecord(QEL_Surface3dPoint const& surface, QEL_Curve3dPoint const& base) const;
    /// Samples, projects and cuts the base curve (see the class comment).
    void prepareCurve(bool nurbsSampling, QEL_2dPoint const* const endUV);
    /// Projects sample i from the start (u, v) and records its foot and domain sides.
    void projectSample(Preparation& prep, std::size_t i, QEL_2dPoint const& start);
    /// A parallel line missing the surface: the nearest border point (a corner when both are as near).
    void nearestBorder(Preparation& prep, QEL_Line3d const& line, QEL_3dPoint& foot, QEL_2dPoint& uv,
                       QEL_CurveSide* sides) const;
    /// A foot outside the boundary polygon moved onto the boundary curve.
    void moveOntoBoundary(Preparation& prep, std::size_t i, QEL_3dPoint& foot, QEL_2dPoint& uv, double& dist) const;
    /// Whether point lies within 0.001 of the projection line through the surface point at uv.
    bool projectsOnto(QEL_2dPoint const& uv, QEL_3dPoint const& point, bool parallel) const;
    /// Whether sample i really projects: a set foot within the max distance that projects onto it.
    bool acceptSample(Preparation const& prep, std::size_t i, double dist, bool hit) const;
    /// Widens the search ranges onto the extended surface's domain.
    void widenForExtension(Preparation const& prep);
    /// Keeps the run of accepted samples and refines its ends where the curve leaves the surface.
    void refineCrossings(Preparation& prep);
    /// The crossing between the rejected sample r and its accepted neighbour g; returns the index
    /// at which the stretch begins or ends.
    std::size_t refineCrossing(Preparation& prep, std::size_t r, std::size_t g);
    /// The crossing with the border of the search ranges between samples g and r.
    void walkToBorder(Preparation& prep, std::size_t r, std::size_t g, QEL_Interval const& tRange, double& tc,
                      QEL_2dPoint& uvc, QEL_3dPoint& fc);
    /// The crossing with the boundary curve beyond sample g.
    void walkAlongBoundary(Preparation& prep, std::size_t g, QEL_Interval const& tRange, double& tc, QEL_2dPoint& uvc,
                           QEL_3dPoint& fc, double& sc);
    /// Lets a NURBS base curve grow at the flagged ends up to the border; whether it grew.
    bool enlargeCurve(bool const* const enlarge, double enlargeDistance);
    /// Marks the flow information for re-evaluation.
    void markFlowStale() { m_flowValid = false; }
    /// The samples brought onto the base curve's domain after an edit: first and last sample at
    /// its ends (interpolated start values where none was), nothing outside, ascending.
    void alignEnds();
    /// The base curve, surface, ranges, samples and flags of saved (a shallow copy of this curve).
    void restore(QEL_CurveOverSurface3d const& saved);

    QEL_Curve3d_ptr m_base;
    QEL_Surface3d_ptr m_surface;
    mutable QEL_Interval m_uRange;
    mutable QEL_Interval m_vRange;
    bool m_extension = false;
    QEL_Curve2d_ptr m_boundary;
    QEL_PolylineCurve2d_ptr m_boundaryPolyline;
    QEL_3dVector m_direction = QEL_3dVector::Unset;
    double m_maxDistance = 0.001;
    bool m_prepared = false;
    bool m_startOnBoundary = false;
    bool m_endOnBoundary = false;
    mutable bool m_flowValid = false;
    mutable bool m_monotonic[2] = {false, false};
    mutable QEL_ParamDirection m_match = QEL_PARAM_BOTH;
    mutable QEL_ParamDirection m_cross = QEL_PARAM_BOTH;
    mutable bool m_reverse = false;
    DirectionCheckMode m_mode = DIRECTION_CHECK_TOLERANT;
    QEL_ParamDirection m_requested = QEL_PARAM_BOTH;
    QEL_ListOfDouble m_t;
    ListOfQEL_2dPoint m_uv;
    ListOfQEL_3dPoint m_foot;
    bool m_usePosition = false;
};
QEL_DECLARE_SMART_POINTER(QEL_CurveOverSurface3d)
QEL_DECLARE_LIST(QEL_CurveOverSurface3d_ptr)
