#pragma once

#include <cstddef>

#include "qel/surfacecurves/SurfaceCurve.h"

class QEL_BoundingBox2d;
class QEL_BoundingBox3d;
class QEL_Transformation3d;

/// A surface curve moved across itself, within its surface, by a signed distance: the point at t
/// lies on the base curve's normal plane at distance |offset| from the base point, on the side of
/// N x T for a positive offset (N the surface normal, T the base curve's tangent). The distance is
/// measured along the surface's section by that plane (the default: Gauss quadrature and Newton
/// steps along the chord, or the traced intersection with a rectangle in the plane where the first
/// estimate leaves the domain), or as the straight chord. The parameter is the base curve's.
///
/// The base curve is shared with the caller, and so is the surface, by default the base curve's
/// own surface object; copies keep the two one object. The edits go to the base curve. Derivatives
/// reach the second order (the offset formula of a plane curve in the plane of the base tangent
/// and the offset vector); higher ones are written as zeros. The flow information is a cache
/// filled inside const queries: one curve is used by one thread at a time.
class QEL_OffsetSurfaceCurve : public QEL_SurfaceCurve {
    QEL_DECLARE_CLASS(QEL_OffsetSurfaceCurve, QEL_SurfaceCurve)

    QEL_OffsetSurfaceCurve();
    /// The base curve moved by offset within the given surface (both shared).
    QEL_OffsetSurfaceCurve(QEL_SurfaceCurve_ptr const& curve, QEL_Surface3d_ptr const& surface, double offset,
                           bool chordalMeasuring);
    /// On the curve's own surface.
    QEL_OffsetSurfaceCurve(QEL_SurfaceCurve_ptr const& curve, double offset, bool chordalMeasuring);
    /// The base curve cloned when deep (else shared); a surface that was the base curve's stays
    /// the (new) base curve's, any other is cloned when deep.
    ///@{
    QEL_OffsetSurfaceCurve(QEL_OffsetSurfaceCurve const& other, bool deepCopy = true);
    QEL_OffsetSurfaceCurve& operator=(QEL_OffsetSurfaceCurve const& other);
    ///@}
    /// Releases the base curve and the surface.
    ~QEL_OffsetSurfaceCurve() override;

    /// The base curve and the surface valid and the offset a finite number.
    bool isValid() const override;
    /// A deep copy.
    QEL_Geometry_ptr clone() const override;
    /// The base curve's box grown by |offset| (also when it fails).
    bool getBoundingBox(QEL_BoundingBox3d& box) const override;
    /// The base curve, then the surface unless it is the base curve's.
    bool transform(QEL_Transformation3d const& trafo) override;
    /// Closed base curve whose parameter-plane tangent turns at the seam by less than tol / |offset|.
    bool isClosed(double tol) const override;
    /// The base curve's continuities; -1 or 2147483646 when invalid.
    ///@{
    int getSeamContinuity(double tol) const override;
    int getContinuityAt(double t) const override;
    ///@}
    /// The base curve's breaks, its tangent breaks included for a true offset (a tangent break of
    /// the base curve is a gap of a true offset); false without a base curve.
    bool getInnerDiscontinuities(QEL_ListOfDouble& parameters, int continuity, bool candidatesOnly,
                                 bool geometric) const override;
    /// The base curve's domain and snap tolerance, and their setting; an unset domain, 0 or false
    /// without a base curve.
    ///@{
    QEL_Interval getDomain() const override;
    bool setDomain(QEL_Interval const& domain) override;
    double getParameterSnapTolerance() const override;
    void setParameterSnapTolerance(double tol) override;
    ///@}
    /// Position and derivatives up to the second order, higher ones zero; false when the offset
    /// point cannot be found.
    bool evaluate3d(double t, double* out, std::size_t depth, QEL_LimitSide side) const override;
    /// With offset 0 the base curve answers.
    ///@{
    bool isNurbsLike() const override;
    bool isNurbsConvertible() const override;
    bool createNurbsCurve(QEL_NurbsCurve3d_ptr& result) const override;
    QEL_NurbsCurve3d_ptr getNurbsCurve(bool copy) const override;
    ///@}
    /// The base curve reverted and the offset negated: the same points.
    bool revert() override;
    /// The base curve's own edit; false without a base curve or when it refuses.
    ///@{
    bool smoothParameterization(bool keepWeights, QEL_ListOfDouble* oldBreaks, QEL_ListOfDouble* newBreaks) override;
    bool removeArtificialWeights() override;
    bool removeArtificialDiscontinuities() override;
    bool trim(QEL_Interval const& range) override;
    bool extend(QEL_Interval const& range) override;
    ///@}

    /// The base curve's parameter-plane box grown by |offset| divided by the surface's speeds at the
    /// curve's middle; false when invalid.
    bool getBoundingBox(QEL_BoundingBox2d& box) const override;
    using QEL_SurfaceCurve::getBoundingBox;
    bool evalSurfacePointAt(double t, QEL_Surface3dPoint& point, std::size_t depth,
                            QEL_LimitSide side = QEL_LIMIT_FROM_BELOW) const override;
    QEL_Surface3d_ptr const& getSurface() const override { return m_surface; }
    /// An offset curve lies on no side of the domain: QEL_SIDE_NONE.
    QEL_SurfaceSide getSurfaceSide() const override { return QEL_SIDE_NONE; }
    QEL_ParamDirection getMatchParamDirection() const override;
    QEL_ParamDirection getCrossParamDirection() const override;
    bool getParamDirectionReverse() const override;
    void setParamDirection(DirectionCheckMode mode, QEL_ParamDirection requested) override;
    void evalFlowInfo() const override;
    QEL_2dPoint getSurfaceParameterAt(double t, QEL_LimitSide side = QEL_LIMIT_FROM_BELOW) const override;
    /// Depths up to 16; orders 3 and up are zero.
    bool evaluate2d(double t, double* out, std::size_t depth, QEL_LimitSide side = QEL_LIMIT_FROM_BELOW) const override;
    /// With offset 0 the base curve's; else the surface curve's (exact iso curves only).
    QEL_NurbsSurface3d_ptr getNurbsSurface(bool copy) const override;

    /// The base curve (shared) and the offset; setOffset forgets the flow information on a change.
    ///@{
    QEL_SurfaceCurve_ptr const& getCurve() const { return m_curve; }
    double getOffset() const { return m_offset; }
    void setOffset(double offset);
    ///@}
    /// The (u, v) of the base point and of the offset point at t; false, both untouched, when the
    /// offset point cannot be found.
    bool evalPointPairAt(double t, QEL_2dPoint& base, QEL_2dPoint& offset,
                         QEL_LimitSide side = QEL_LIMIT_FROM_BELOW) const;
    /// A copy sharing the base curve (and the surface).
    QEL_Geometry_ptr cloneSmart() const;

    /// The ranges of the normal and of the signed geodesic curvature over samples of any valid
    /// surface curve; false, the range reset, for an invalid curve or when no sample gives a value.
    ///@{
    static bool getNormalCurvatureRange(QEL_SurfaceCurve_ptr const& curve, QEL_Interval& range);
    static bool getSignedGeodesicCurvatureRange(QEL_SurfaceCurve_ptr const& curve, QEL_Interval& range);
    ///@}

private:
    QEL_Curve3d_ptr getCurve3d() const override;

    bool evaluateCore(double t, double* uv, double* xyz, double* surfaceValues, QEL_2dPoint* baseUv,
                      std::size_t depth, QEL_LimitSide side) const;
    /// Evaluates into buffers of its own and copies out what the caller asks for.
    bool evaluateInto(double t, double* uv, double* xyz, double* surfaceValues, QEL_2dPoint* baseUv,
                      std::size_t depth, QEL_LimitSide side) const;
    /// The (u, v) of the offset point by the section measure and by the traced intersection.
    ///@{
    bool sectionParameter(QEL_Surface3dPoint const& base, QEL_3dVector const& tangent, QEL_2dPoint const& baseUv,
                          QEL_2dPoint const& estimate, QEL_2dPoint& result) const;
    bool intersectionParameter(QEL_Surface3dPoint const& base, QEL_3dVector const& normal, QEL_3dVector const& c,
                               QEL_2dPoint const& baseUv, QEL_2dPoint const& estimate, QEL_2dPoint& result) const;
    ///@}
    /// The surface shared with the base curve as copies keep it.
    void copySurface(QEL_OffsetSurfaceCurve const& other, bool deepCopy);
    /// Marks the flow information for re-evaluation.
    void markFlowStale();

    QEL_SurfaceCurve_ptr m_curve;
    QEL_Surface3d_ptr m_surface;
    double m_offset = 0.0;
    bool m_chordal = false;
    mutable bool m_flowValid = false;
    mutable bool m_monotonic[2] = {false, false};
    mutable QEL_ParamDirection m_match = QEL_PARAM_BOTH;
    mutable QEL_ParamDirection m_cross = QEL_PARAM_BOTH;
    mutable bool m_reverse = false;
    DirectionCheckMode m_mode = DIRECTION_CHECK_TOLERANT;
    QEL_ParamDirection m_requested = QEL_PARAM_BOTH;
};
QEL_DECLARE_SMART_POINTER(QEL_OffsetSurfaceCurve)
QEL_DECLARE_LIST(QEL_OffsetSurfaceCurve_ptr)
