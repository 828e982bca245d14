#pragma once

#include <cstddef>

#include "qel/geometry/Geometry3d.h"
#include "qel/geometry/Surface3d.h"
#include "qel/math/3dPoint.h"
#include "qel/math/Interval.h"

class QEL_Transformation3d;

/// The exact offset of a space surface: P(u, v) = S(u, v) + d N(u, v), N the unit normal of the
/// base surface S and d a signed distance. It has the base's parameterisation and domain; its
/// partials are those of the base plus d times those of the unit normal.
///
/// The base is shared with whoever handed it over, so edits change it for every holder; copies
/// own a clone of it. An offset of an offset is one offset over the innermost base.
class QEL_OffsetSurface : public QEL_Surface3d {
    QEL_DECLARE_CLASS(QEL_OffsetSurface, QEL_Surface3d)

    /// No base, distance 0: invalid.
    QEL_OffsetSurface() = default;
    /// The base is shared; an offset surface as base gives its base and the sum of the distances.
    QEL_OffsetSurface(QEL_Surface3d_ptr const& surface, double offset);
    /// The copy owns a clone of the base.
    ///@{
    QEL_OffsetSurface(const QEL_OffsetSurface& other);
    QEL_OffsetSurface& operator=(const QEL_OffsetSurface& other);
    ///@}
    /// Releases the base.
    ~QEL_OffsetSurface() override;

    /// A valid base and a finite distance.
    bool isValid() const override;
    /// A copy owning a clone of the base; empty when memory runs out.
    QEL_Geometry_ptr clone() const override;
    /// The base box grown by |d|; false (the box grown all the same) when the base gives none.
    bool getBoundingBox(QEL_BoundingBox3d& box) const override;
    /// The base; a reflection negates d, so that the offset stays on the image's side.
    bool transform(QEL_Transformation3d const& trafo) override;
    /// An offset surface: the same distance over an equal base; another surface: d about 0 and
    /// the base equal to it.
    bool isEqual(QEL_Surface3d const& other, double tol) const override;
    /// Closed when the base is closed and its seam either tangent-continuous or kinked by less than
    /// tol / |d| in every place the base's kind offers to look at.
    bool isClosed(QEL_ParamDirection dir, double tol) const override;
    /// The base's answers; when invalid, seam continuity -1 and continuity 2147483646.
    ///@{
    int getSeamContinuity(QEL_ParamDirection dir, double tol) const override;
    int getContinuityAt(QEL_ParamDirection dir, double t) const override;
    ///@}
    /// At d != 0 a positional request lists the tangent discontinuities: the offset tears there.
    bool getInnerDiscontinuities(QEL_ParamDirection dir, QEL_ListOfDouble& parameters, int continuity,
                                 bool candidatesOnly, bool geometric) const override;
    using QEL_Surface3d::getDomain;
    using QEL_Surface3d::setDomain;
    using QEL_Surface3d::trim;
    using QEL_Surface3d::extend;
    /// The base's domain and snap tolerance; the unset interval and 0 without a base.
    ///@{
    QEL_Interval getDomain(QEL_ParamDirection dir) const override;
    double getParameterSnapTolerance(QEL_ParamDirection dir) const override;
    ///@}
    /// One base evaluation one order deeper; at a domain edge from inside the domain.
    bool evaluate3d(double u, double v, double* out, std::size_t depth, QEL_LimitSide sideU,
                    QEL_LimitSide sideV) const override;
    /// The base's outside-evaluation flag; false without a base.
    ///@{
    bool enableOutsideEvaluation(QEL_ParamDirection dir, bool enable) const override;
    bool isOutsideEvaluable(QEL_ParamDirection dir) const override;
    ///@}
    /// The base reverted and d negated: the points stay. False, nothing changed, without a base
    /// or when the base refuses.
    bool revert(QEL_ParamDirection dir) override;
    /// The edit done on the base, which is shared: every holder of it sees the change. False
    /// without a base or when the base refuses; the setter does nothing without a base.
    ///@{
    bool setDomain(QEL_ParamDirection dir, QEL_Interval const& domain) override;
    void setParameterSnapTolerance(QEL_ParamDirection dir, double tol) override;
    bool smoothParameterization(QEL_ParamDirection dir, bool keepWeights, QEL_ListOfDouble* oldBreaks,
                                QEL_ListOfDouble* newBreaks) override;
    bool removeArtificialWeights() override;
    bool removeArtificialDiscontinuities(QEL_ParamDirection dir) override;
    bool trim(QEL_ParamDirection dir, QEL_Interval const& range) override;
    bool extend(QEL_ParamDirection dir, QEL_Interval const& range) override;
    ///@}
    /// The base's fit knot vector; empty when invalid.
    QEL_KnotVector getFitKnotVector(QEL_ParamDirection dir) const override;
    /// The base swapped and d negated.
    bool swapUV() override;
    /// Only at d = 0, as the base.
    bool isNurbsLike(QEL_ParamDirection dir) const override;
    using QEL_Surface3d::createIsoCurve;
    /// Only at d = 0: the base's.
    bool createIsoCurve(QEL_ParamDirection dir, double t, QEL_Curve3d_ptr& curve) const override;
    /// Only at d = 0: the base's.
    bool createNurbsSurface(QEL_NurbsSurface3d_ptr& surface) const override;

    /// Both valid, the offsets within tol and the bases equal within tol (the same object: true).
    bool isEqual(QEL_OffsetSurface const& other, double tol) const;
    /// The base point and the offset point at (u, v); the base point is written also when no
    /// normal can be formed there.
    bool evalPointPairAt(double u, double v, QEL_3dPoint& basePoint, QEL_3dPoint& offsetPoint,
                         QEL_LimitSide sideU = QEL_LIMIT_FROM_BELOW,
                         QEL_LimitSide sideV = QEL_LIMIT_FROM_BELOW) const;

    /// The base surface (shared).
    QEL_Surface3d_ptr const& getSurface() const { return m_surface; }
    /// Shares the surface; ignores an empty or invalid surface; does not unwrap an offset surface.
    void setSurface(QEL_Surface3d_ptr const& surface);
    /// The signed distance d, 0 by default; the setter stores it unchecked (a non-finite d leaves
    /// the surface invalid).
    ///@{
    double getOffset() const { return m_offset; }
    void setOffset(double offset) { m_offset = offset; }
    ///@}

    /// The ranges of the smaller and the larger principal curvature over samples of a surface's
    /// domain (at least 30 per direction, 3 per span); false for other kinds or when no sample is
    /// regular.
    static bool getPrincipalCurvatureRanges(QEL_Geometry3d_ptr const& geometry, QEL_Interval ranges[2]);

private:
    bool evaluateCore(double u, double v, double* out, QEL_3dPoint* basePoint, std::size_t depth,
                      QEL_LimitSide sideU, QEL_LimitSide sideV) const;

    QEL_Surface3d_ptr m_surface;
    double m_offset = 0.0;
};
QEL_DECLARE_SMART_POINTER(QEL_OffsetSurface)
QEL_DECLARE_LIST(QEL_OffsetSurface_ptr)
