#pragma once

#include <cstddef>

#include "qel/surfacecurves/Strip.h"
#include "qel/surfacecurves/SurfaceCurve.h"

class QEL_NurbsSurface3d_ptr;
class QEL_SurfaceCurveStrip_ptr;

/// A curve lying on a surface taken as a strip whose germ is that surface: the cross derivatives
/// at a curve point are the surface's own derivatives across the curve. The creators, alignment
/// operators and topologies take boundary conditions from surfaces along trims, borders and
/// iso-parameter curves this way.
///
/// The surface curve is shared with the maker and every edit of the strip edits it in place (and
/// its surface, where the curve's edit does). Edits are tried on a deep copy of the strip first: a
/// refused edit changes neither the strip nor what it shares. Copies own a clone of the curve.
class QEL_SurfaceCurveStrip : public QEL_Strip {
    QEL_DECLARE_CLASS(QEL_SurfaceCurveStrip, QEL_Strip)

    /// Maximum and cross-derivative depth 4; the curve shared.
    explicit QEL_SurfaceCurveStrip(QEL_SurfaceCurve_ptr const& curve);
    /// Copies take the strip base and own a clone of the curve.
    ///@{
    QEL_SurfaceCurveStrip(const QEL_SurfaceCurveStrip& other);
    QEL_SurfaceCurveStrip& operator=(const QEL_SurfaceCurveStrip& other);
    ///@}
    /// Releases the curve.
    ~QEL_SurfaceCurveStrip() override;

    bool isValid() const override;
    QEL_Geometry_ptr clone() const override;
    /// The curve's box; the box is reset first.
    bool getBoundingBox(QEL_BoundingBox3d& box) const override;
    bool transform(QEL_Transformation3d const& trafo) override;
    int getSeamContinuity(double tol) const override;
    int getContinuityAt(double t) const override;
    QEL_Interval getDomain() const override;
    bool setDomain(QEL_Interval const& domain) override;
    double getParameterSnapTolerance() const override;
    void setParameterSnapTolerance(double tol) override;
    QEL_3dPoint getPointAt(double t, QEL_LimitSide side = QEL_LIMIT_FROM_BELOW) const override;
    bool evaluate3d(double t, double* out, std::size_t nDeriv, QEL_LimitSide side) const override;
    bool isNurbsLike() const override;
    bool isNurbsConvertible() const override;
    bool isSeamShiftable(double tol) const override;
    bool createNurbsCurve(QEL_NurbsCurve3d_ptr& result) const override;
    QEL_NurbsCurve3d_ptr getNurbsCurve(bool copy) const override;
    bool revert() override;
    bool smoothParameterization(bool keepWeights, QEL_ListOfDouble* oldBreaks, QEL_ListOfDouble* newBreaks) override;
    bool removeArtificialWeights() override;
    bool removeArtificialDiscontinuities() override;
    bool trim(QEL_Interval const& range) override;
    bool extend(QEL_Interval const& range) override;
    /// The curve's seam shift; the cross directions roll with their parameters into the new
    /// domain.
    bool shiftSeam(double t, bool noInsertion, double relativeTolerance, double tolerance) override;
    /// The curve's fit knot vector; empty for an invalid strip.
    QEL_KnotVector getFitKnotVector() const override;

    /// A curve on or over a surface reduces its parameter curve's seam continuity; other kinds
    /// refuse.
    bool reduceSeamContinuity(int continuity) override;
    /// The curve on a surface's own conversion; nothing for other kinds.
    void convertToNurbs() override;
    /// The surface point at the curve's (u, v) in the surface's own parameters.
    bool evalSurfacePointAt(double t, QEL_Surface3dPoint& point, std::size_t depth,
                            QEL_LimitSide side) const override;
    /// An exact iso-parameter curve re-orients the surface point by sign changes and a swap only,
    /// keeping the surface's speeds. Any other curve, or any curve with the orthogonal base
    /// forced, runs across along T x N (or along the surface's own cross direction, for a curve
    /// following a direction approximately) and along T, both with unit speed.
    bool evalBaseSurfacePointAt(double t, QEL_Surface3dPoint& point, std::size_t depth,
                                QEL_LimitSide side) const override;

    /// Joins other's curve at the end (or, with atStart, at the start): two curves on surfaces or
    /// two curves over surfaces. other is then re-domained to its stretch of the joined domain (its
    /// curve with it) and its cross directions join this strip's. False, neither strip changed (the
    /// join is tried on copies), for an invalid strip, other missing, invalid or this one, curves of
    /// other kinds or a join that fails.
    virtual bool append(QEL_SurfaceCurveStrip_ptr const& other, bool atStart, double tol);

    /// The surface curve the strip runs along (shared).
    QEL_SurfaceCurve_ptr const& getSurfaceCurve() const { return m_curve; }
    /// Whether the base surface point is forced onto the orthogonal base (default false). Setting
    /// changes only the flag: a built cross function stays until the next emptying change.
    ///@{
    void setForceOrthogonalBase(bool force) { m_forceOrthogonalBase = force; }
    bool getForceOrthogonalBase() const { return m_forceOrthogonalBase; }
    ///@}
    /// The curve's surface and flow information for a valid curve; empty, -1 or false otherwise.
    ///@{
    QEL_Surface3d_ptr getSurface() const;
    QEL_SurfaceSide getSurfaceSide() const;
    QEL_ParamDirection getMatchParamDirection() const;
    QEL_ParamDirection getCrossParamDirection() const;
    QEL_ParamDirection getParamDirection() const;
    bool getParamDirectionReverse() const;
    ///@}
    /// The curve's NURBS surface (exact iso curves only); empty otherwise or for an invalid strip.
    QEL_NurbsSurface3d_ptr getNurbsSurface(bool copy) const;
    /// The curve's (u, v) at t from below; unset for an invalid strip.
    QEL_2dPoint getSurfaceParameterAt(double t) const;

private:
    bool hasValidCurve() const { return m_curve.IsValid() && m_curve->isValid(); }
    /// Runs edit on a deep copy, then, when the copy took it, on this strip; the strip's own state
    /// is put back if this run fails after all.
    template <class Edit>
    bool allOrNothing(Edit const& edit);
    /// The base part of an edit, then the curve's; with a range the directions follow where the
    /// curve's ends went.
    template <class CurveEdit>
    bool withCurve(bool basePart, CurveEdit const& curveEdit, QEL_Interval const* range = nullptr);
    /// Appends other to the curve: two curves on surfaces or two over surfaces; false otherwise.
    bool joinCurve(QEL_SurfaceCurve_ptr const& other, bool atStart, double tol);

    QEL_SurfaceCurve_ptr m_curve;
    bool m_forceOrthogonalBase = false;
};
QEL_DECLARE_SMART_POINTER(QEL_SurfaceCurveStrip)
