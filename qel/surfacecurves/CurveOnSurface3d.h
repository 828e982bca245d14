#pragma once

#include <cstddef>

#include "qel/geometry/Curve2d.h"
#include "qel/surfacecurves/SurfaceCurve.h"

class QEL_BoundingBox2d;
class QEL_BoundingBox3d;
class QEL_CurveOnSurface3d_ptr;
class QEL_Transformation3d;

/// The curve S(u(t), v(t)) of a planar parameter curve c = (u, v) in the domain of a surface S,
/// with the parameter curve's parameter: the form of trims, loops, iso-parameter lines, domain
/// sides and most surface-curve results. The 3D derivatives compose the parameter curve with the
/// surface's partials by the chain rule.
///
/// The curve holds both by smart pointer and its edits change them in place, so another holder of
/// the same parameter curve or surface sees the change: the constructors share what they are
/// given (simplification and the extend-surface allowance change only what the new curve holds),
/// cloneSmart and the shallow copy clone the parameter curve and share the surface, clone and
/// assignment clone both. It is valid when both are valid and the parameter curve lies in the
/// surface's domain within the allowance it was built with. The flow information is a cache filled
/// by const queries: one curve is used by one thread at a time.
class QEL_CurveOnSurface3d : public QEL_SurfaceCurve {
    QEL_DECLARE_CLASS(QEL_CurveOnSurface3d, QEL_SurfaceCurve)

    /// Empty and invalid.
    QEL_CurveOnSurface3d();
    /// The parameter curve on the surface. One leaving the domain (beyond the surface's snap
    /// tolerances) is accepted by up to snap more on a surface that evaluates outside its domain.
    /// simplify first simplifies the parameter curve in place.
    QEL_CurveOnSurface3d(QEL_Curve2d_ptr const& curve, QEL_Surface3d_ptr const& surface, QEL_2dVector const& snap,
                         bool simplify);
    /// The same, with the allowance the surface's parameter tolerance of a model-space distance.
    QEL_CurveOnSurface3d(QEL_Curve2d_ptr const& curve, QEL_Surface3d_ptr const& surface, double distance,
                         bool simplify);
    /// The same; with extendSurface a curve leaving the domain takes an extended copy of the surface.
    QEL_CurveOnSurface3d(QEL_Curve2d_ptr const& curve, QEL_Surface3d_ptr const& surface, bool extendSurface,
                         bool simplify);
    /// The iso-parameter line with coordinate dir fixed at value, over the other direction's domain
    /// and with its parameter; invalid for a value outside the domain.
    QEL_CurveOnSurface3d(QEL_ParamDirection dir, double value, QEL_Surface3d_ptr const& surface);
    /// The domain side, running in the increasing sense of the surface's parameter along it.
    QEL_CurveOnSurface3d(QEL_SurfaceSide side, QEL_Surface3d_ptr const& surface);
    /// The parameter curve cloned; the surface cloned when deep, else shared.
    QEL_CurveOnSurface3d(QEL_CurveOnSurface3d const& other, bool deep = true);
    /// Both cloned.
    QEL_CurveOnSurface3d& operator=(QEL_CurveOnSurface3d const& other);
    /// Releases the parameter curve and the surface.
    ~QEL_CurveOnSurface3d() override;

    /// Both valid and the parameter curve in the surface's domain within the allowance it was
    /// built with.
    bool isValid() const override;
    /// A copy with both cloned.
    QEL_Geometry_ptr clone() const override;
    /// An enclosing box of the surface patch over the parameter curve's box (of the iso curve for
    /// a collapsed box), not a tight box of the curve.
    bool getBoundingBox(QEL_BoundingBox3d& box) const override;
    /// Transforms the surface (in place); false without one or when it refuses.
    bool transform(QEL_Transformation3d const& trafo) override;
    /// An exact iso-parameter curve gives the surface's seam continuity in its direction (-1 when
    /// not closed), any other curve the parameter curve's; -1 when invalid.
    int getSeamContinuity(double tol) const override;
    /// The parameter curve's, lowered to the surface's in each direction the curve moves in.
    int getContinuityAt(double t) const override;
    /// An exact iso-parameter curve gives the surface's breaks in its direction, any other curve
    /// the parameter curve's; false when invalid.
    bool getInnerDiscontinuities(QEL_ListOfDouble& parameters, int continuity, bool candidatesOnly,
                                 bool geometric) const override;
    /// The parameter curve's domain, snap tolerance and edits of the parameterisation; an unset
    /// domain, 0 or false without a parameter curve.
    ///@{
    QEL_Interval getDomain() const override;
    bool setDomain(QEL_Interval const& domain) override;
    bool reparameterize(QEL_ListOfDouble const& oldParameters, QEL_ListOfDouble const& newParameters) override;
    double getParameterSnapTolerance() const override;
    void setParameterSnapTolerance(double tol) override;
    ///@}
    /// Depths up to 16; false, out untouched, above.
    bool evaluate3d(double t, double* out, std::size_t depth, QEL_LimitSide side) const override;
    /// The parameter curve's own edits (revert also flips the flow's sense); false when invalid, or
    /// without a parameter curve, or when it refuses.
    ///@{
    bool revert() override;
    bool smoothParameterization(bool keepWeights, QEL_ListOfDouble* oldBreaks, QEL_ListOfDouble* newBreaks) override;
    bool removeArtificialWeights() override;
    bool removeArtificialDiscontinuities() override;
    bool trim(QEL_Interval const& range) override;
    ///@}
    /// The parameter curve extended, and the surface extended in place where the curve leaves its
    /// domain. When a needed surface extension fails the parameter curve stays as it was (an
    /// extension of the surface already made stays) and the result is false.
    bool extend(QEL_Interval const& range) override;
    /// A closed curve whose parameter curve moves its own seam, or that runs once across a domain
    /// direction (monotonic in it) of a surface that can move its seam there.
    bool isSeamShiftable(double tol) const override;
    /// Makes the curve start and end at its former point at t: through the parameter curve's own
    /// seam shift, else by moving the surface's seam and rebuilding the parameter curve in the new
    /// domain. Every step is tried on copies first; a refusal changes neither curve nor surface.
    bool shiftSeam(double t, bool noInsertion, double relativeTolerance, double closeTolerance) override;

    bool getBoundingBox(QEL_BoundingBox2d& box) const override;
    bool evalSurfacePointAt(double t, QEL_Surface3dPoint& point, std::size_t depth,
                            QEL_LimitSide side = QEL_LIMIT_FROM_BELOW) const override;
    QEL_Surface3d_ptr const& getSurface() const override { return m_surface; }
    QEL_SurfaceSide getSurfaceSide() const override;
    QEL_ParamDirection getMatchParamDirection() const override;
    QEL_ParamDirection getCrossParamDirection() const override;
    bool getParamDirectionReverse() const override;
    void setParamDirection(DirectionCheckMode mode, QEL_ParamDirection requested) override;
    void evalFlowInfo() const override;
    QEL_2dPoint getSurfaceParameterAt(double t, QEL_LimitSide side = QEL_LIMIT_FROM_BELOW) const override;
    QEL_3dVector getCrossDirectionAt(double t, QEL_LimitSide side = QEL_LIMIT_FROM_BELOW) const override;
    double getNormalCurvatureAt(double t, QEL_LimitSide side = QEL_LIMIT_FROM_BELOW) const override;
    double getSignedGeodesicCurvatureAt(double t, QEL_LimitSide side = QEL_LIMIT_FROM_BELOW) const override;
    bool evaluate2d(double t, double* out, std::size_t depth, QEL_LimitSide side = QEL_LIMIT_FROM_BELOW) const override;

    // Added operations.

    /// Joins other (on a surface equal to this one's within 1.490116119385e-08) at the end, or at
    /// the start, when the 3D ends meet within tol. A polyline or other NURBS-convertible
    /// parameter curve of either side is turned into NURBS first; when this curve's own is turned
    /// into NURBS it keeps that form even if the join then fails.
    virtual bool append(QEL_CurveOnSurface3d_ptr const& other, bool atStart, double tol);
    /// The rational weights w0 at the start and w1 at the end of an exact iso-parameter curve,
    /// set on the generating curve of a revolution, helix or sum surface (that surface changes in
    /// place) or on a trimmed copy of a NURBS surface that becomes this curve's own. False when
    /// the weights already are in place (within 1e-12) or nothing rational can carry them.
    virtual bool setLimitWeights(double w0, double w1, double* extra);
    /// On a surface of revolution: a parallel takes the surface's NURBS form as its own surface
    /// (the arc's ends mapped to the rational parameters), a meridian has the surface's profile
    /// replaced by its NURBS form in place. Nothing otherwise or when the conversion fails.
    virtual void convertToNurbs();

    /// The parameter curve itself, not a copy.
    QEL_Curve2d_ptr const& getParameterCurve() const { return m_curve; }
    /// The surface's evaluation array of the depth at the curve point (no snap to the domain).
    bool evaluateSurface(double t, double* out, std::size_t depth, QEL_LimitSide side) const;
    /// The NURBS parameter curve's seam reduction; false unless the curve is valid with a NURBS
    /// parameter curve.
    bool reduceSeamContinuity(int continuity);
    /// A copy with the parameter curve cloned and the surface shared.
    QEL_Geometry_ptr cloneSmart() const;

    /// Whether the curve's box lies in the surface's domain widened by its snap tolerances: the
    /// control box first, then a tight box of the curve when the curve is no polygon. box receives
    /// the last box tested.
    static bool isInside(QEL_Curve2d_ptr const& curve, QEL_Surface3d_ptr const& surface, QEL_BoundingBox2d& box);
    /// A NURBS curve simplified within the tolerances; then any curve's parameterisation smoothed
    /// and its artificial discontinuities removed. In place.
    static void simplifyCurve(QEL_Curve2d_ptr& curve, QEL_2dVector const& tolerance);

private:
    QEL_Curve2d_ptr getCurve2d() const override { return m_curve; }

    /// The start of every constructor from a parameter curve: simplification and the inside test.
    /// False when the curve is outside the domain with a valid box in box.
    bool takeCurve(bool simplify, QEL_BoundingBox2d& box);
    /// On a surface that evaluates outside its domain: inside when the domain widened by the
    /// surface's snap tolerances and extra includes the box.
    void acceptOutside(QEL_BoundingBox2d const& box, QEL_2dVector const& extra);
    /// The parameter curve's point and derivatives to depth at t, and the limit sides for the
    /// surface; false for an invalid curve or when the parameter curve cannot be evaluated.
    bool evaluateCurve(double t, double* uv, std::size_t depth, QEL_LimitSide side, QEL_LimitSide& sideU,
                       QEL_LimitSide& sideV) const;
    /// The flow information of a straight two-point parameter curve; false for any other curve.
    bool straightFlowInfo() const;
    /// The degree-1 parameter line with coordinate fixed at value over the other direction's
    /// domain, and its flow information.
    void setIsoLine(QEL_ParamDirection fixed, double value, QEL_SurfaceSide side);
    /// Marks the flow information for re-evaluation.
    void markFlowStale() { m_flowCurrent = false; }
    /// Evaluates the flow information when it is stale.
    void ensureFlowInfo() const;

    QEL_Curve2d_ptr m_curve;
    QEL_Surface3d_ptr m_surface;
    bool m_inside = false;
    mutable bool m_flowCurrent = false;
    mutable bool m_monotonic[2] = {false, false};
    mutable QEL_SurfaceSide m_side = QEL_SIDE_NONE;
    mutable QEL_ParamDirection m_match = QEL_PARAM_BOTH;
    mutable QEL_ParamDirection m_cross = QEL_PARAM_BOTH;
    mutable bool m_reverse = false;
    DirectionCheckMode m_mode = DIRECTION_CHECK_TOLERANT;
    QEL_ParamDirection m_requested = QEL_PARAM_BOTH;
};
QEL_DECLARE_SMART_POINTER(QEL_CurveOnSurface3d)
QEL_DECLARE_LIST(QEL_CurveOnSurface3d_ptr)
QEL_DECLARE_LIST(ListOfQEL_CurveOnSurface3d_ptr)
