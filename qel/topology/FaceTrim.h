#pragma once

#include "qel/curves/PolylineCurve2d.h"
#include "qel/foundation/SmartPointer.h"
#include "qel/geometry/Curve2d.h"
#include "qel/geometry/Geometry2d.h"
#include "qel/geometry/GeometryEnumerations.h"
#include "qel/geometry/Surface3d.h"
#include "qel/math/2dPoint.h"
#include "qel/math/Interval.h"

class QEL_CurveTesselationParameter;
class QEL_FaceLoop;
class QEL_NurbsCurve2d_ptr;
class QEL_SurfaceCurve_ptr;

/// One trim of a face loop: a curve in the (u, v) domain of a surface, used over a part of its
/// own domain (the trim domain) and run along or against the curve's direction. Queries that
/// answer in the trim's orientation swap ends and directions of a reverted trim; the curve
/// object itself is never reverted by the trim.
///
/// The working curve is the real trim curve (a private copy of the trim curve cut to the trim
/// domain) when there is one, else the trim curve. Validity (bit 2), the trim-domain test
/// (bit 4), tessellation and getDomain use the trim curve; everything else the working curve.
///
/// State: -1 not evaluated, 0 valid, else the OR of
///   1  no surface,
///   2  no trim curve or an invalid one,
///   4  trim domain invalid, collapsed or outside the curve's domain,
///   8  the curve on the surface made from the trim is not valid,
///   16 the working curve intersects itself.
/// A more basic bit set skips the later tests. Trims are made by their loop only.
class QEL_FaceTrim : public QEL_Geometry2d {
    QEL_DECLARE_CLASS(QEL_FaceTrim, QEL_Geometry2d)
    friend class QEL_FaceLoop;

    ~QEL_FaceTrim() override;

    /// Whether the state is 0.
    bool isValid() const override { return m_state == 0; }
    /// A copy with cloned trim curves and cache, sharing the surface.
    QEL_Geometry_ptr clone() const override;
    /// The working curve's box, false unless the trim curve is valid and the trim domain a proper
    /// part of its domain.
    bool getBoundingBox(QEL_BoundingBox2d& box) const override;
    /// Transforms the trim curve in place and scales the violation tolerance; re-checks all
    /// bits and returns true on success. False, with the trim as it was, when the curve refuses
    /// the move or the real trim curve cannot follow it. The cache stays as it is.
    bool transform(QEL_Transformation2d const& trafo) override;

protected:
    /// Evaluates the bits of the mask (bits above 16 are cleared, never set).
    virtual void checkState(int mask);

public:
    /// The state: -1 not evaluated, 0 valid, else the OR of the bits above.
    virtual int getState() const { return m_state; }

    /// The surface the trim lies on (shared).
    QEL_Surface3d_ptr const& getSurface() const { return m_surface; }
    /// The real trim curve when asked for and there is one, else the trim curve (shared).
    QEL_Curve2d_ptr getTrimCurve(bool real) const;
    /// The part of the trim curve's domain the trim uses.
    QEL_Interval const& getTrimDomain() const { return m_trimDomain; }
    /// The trim curve's whole domain (unset without a curve).
    QEL_Interval getDomain() const;
    /// Whether the trim runs against the curve's direction.
    bool isReverted() const { return m_reverted; }
    /// How far (per parameter direction) the trim may leave the surface's domain.
    QEL_2dVector const& getViolationTolerance() const { return m_violationTolerance; }
    /// The tessellation of buildTesselationCache and the parameter it was made with; empty and
    /// null without a cache.
    ///@{
    QEL_PolylineCurve2d_ptr const& getTesselationCache() const { return m_cache; }
    QEL_CurveTesselationParameter const* getTesselationCacheParameter() const { return m_cacheParameter; }
    ///@}

    /// In trim orientation; Unset without a trim curve.
    ///@{
    QEL_2dPoint getPointAtStart() const;
    QEL_2dPoint getPointAtEnd() const;
    QEL_2dVector getTangentAtStart() const;
    QEL_2dVector getTangentAtEnd() const;
    ///@}
    /// Whether the working curve is an iso-parameter line of the surface and on which side of its
    /// domain it runs; QEL_ISO_NONE and QEL_SIDE_NONE without a trim curve.
    ///@{
    QEL_IsoparametricType getIsoType() const;
    QEL_SurfaceSide getSurfaceSide() const;
    ///@}
    /// A new curve on the surface over a copy of the working curve, in the curve's own
    /// direction, with the violation tolerance; it reports its own validity.
    QEL_SurfaceCurve_ptr getSurfaceCurve() const;

    /// False for a trim that is not valid, else the working curve's answer.
    ///@{
    bool isNurbsLike() const;
    bool isNurbsConvertible() const;
    ///@}
    /// Copies of the working curve in trim orientation. createCurve hands out a clone that is not
    /// valid with false; a failed revert or conversion leaves the output empty.
    ///@{
    bool createCurve(QEL_Curve2d_ptr& out) const;
    bool createNurbsCurve(QEL_NurbsCurve2d_ptr& out) const;
    ///@}

    /// Tessellates the trim curve over its whole domain, in trim orientation; nothing is stored
    /// on failure (the old cache is dropped in any case).
    bool buildTesselationCache(QEL_CurveTesselationParameter const& parameter);
    /// Drops the tessellation cache.
    void removeTesselationCache();
    /// A valid, proper, contained interval; false and nothing changed otherwise. No re-check.
    bool setTrimDomain(QEL_Interval const& domain);
    /// Reparameterises the trim curve and maps the trim domain along; on any failure the curve
    /// and the trim domain are put back. No re-check.
    bool setDomain(QEL_Interval const& domain);

protected:
    /// Shares the curve and the surface; the trim domain is the curve's whole domain. Every bit is
    /// checked unless skipCheck (the state stays -1 then).
    QEL_FaceTrim(QEL_Curve2d_ptr const& curve, QEL_Surface3d_ptr const& surface, bool reverted,
                 QEL_2dVector const& violationTolerance, bool skipCheck);
    /// Copies clone the trim curves and the tessellation cache and share the surface.
    ///@{
    QEL_FaceTrim(QEL_FaceTrim const& other);
    QEL_FaceTrim& operator=(QEL_FaceTrim const& other);
    ///@}

    /// Replaces the trim curve by a clamped NURBS copy of the working curve with its end control
    /// points moved (start and end in trim orientation). False, and nothing changed, when that
    /// cannot be made or would collapse a segment. With recheck every bit but 4 is re-evaluated.
    virtual bool setEndPoints(QEL_2dPoint const& start, QEL_2dPoint const& end, bool recheck);
    /// Flips the trim orientation (and the cache with it); the curve stays as it is.
    void revert();
    /// Binds the trim to the surface (shared); nothing is re-checked.
    void setSurface(QEL_Surface3d_ptr const& surface) { m_surface = surface; }

private:
    QEL_FaceTrim();
    QEL_Curve2d_ptr const& working() const { return m_realTrimCurve.IsNull() ? m_trimCurve : m_realTrimCurve; }
    bool trimDomainFits() const;
    QEL_2dVector tangentAt(bool atEnd) const;
    /// The real trim curve of curve for the trim domain: empty when the domain is the whole
    /// one; false when the cut fails.
    bool cutRealTrimCurve(QEL_Curve2d_ptr const& curve, QEL_Curve2d_ptr& real) const;
    /// Cuts the real trim curve for the current trim domain; false, the former one kept, when the
    /// cut fails.
    bool updateRealTrimCurve();

    int m_state;
    QEL_Surface3d_ptr m_surface;
    QEL_PolylineCurve2d_ptr m_cache;
    QEL_CurveTesselationParameter* m_cacheParameter;
    QEL_Curve2d_ptr m_trimCurve;
    QEL_Curve2d_ptr m_realTrimCurve;
    QEL_Interval m_trimDomain;
    bool m_reverted;
    QEL_2dVector m_violationTolerance;
};
QEL_DECLARE_SMART_POINTER(QEL_FaceTrim)
QEL_DECLARE_LIST(QEL_FaceTrim_ptr)
