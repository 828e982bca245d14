#pragma once

#include <cstddef>

#include "qel/curves/detail/AngleSweep.h"
#include "qel/geometry/Surface3d.h"
#include "qel/math/Interval.h"
#include "qel/surfacecurves/SurfaceCurve.h"

class QEL_Transformation3d;

/// A pipe of constant radius r about a curve on a surface (the spine C):
///   P(s, t) = C(s) + r (cos theta(t) N(s) + sin theta(t) (T(s) x N(s))),
/// T the unit tangent of the spine and N the unit normal of the spine's surface along it, so angle
/// 0 points along the surface normal. One direction (v unless swapped) runs along the spine, the
/// other around the circles; the rotation parameter is tied linearly to the angle limits. The
/// circles are its iso curves; it has no exact NURBS form. Partials are exact up to total order 3
/// and zero above.
///
/// The spine is shared with whoever handed it over, so edits in the curve direction change it;
/// copies own a clone. Outside evaluation of the rotation direction is a flag changed through a
/// const call.
class QEL_TubularSurface : public QEL_Surface3d {
    QEL_DECLARE_CLASS(QEL_TubularSurface, QEL_Surface3d)

    /// No spine, radius 0 (invalid); a full turn; not swapped.
    QEL_TubularSurface() = default;
    /// Every field as passed, unchecked; the spine is shared.
    QEL_TubularSurface(QEL_SurfaceCurve_ptr const& spine, double radius, QEL_Interval const& limits,
                       QEL_Interval const& domain, bool swapped);
    /// Angle limits [a0, a1], the domain [a0, a1] or, when a0 > a1, [-a0, -a1]; not swapped.
    QEL_TubularSurface(QEL_SurfaceCurve_ptr const& spine, double radius, double a0, double a1);
    /// The copy owns a clone of the spine.
    ///@{
    QEL_TubularSurface(const QEL_TubularSurface& other);
    QEL_TubularSurface& operator=(const QEL_TubularSurface& other);
    ///@}
    /// Releases the spine.
    ~QEL_TubularSurface() override;

    /// A valid spine, a finite radius other than 0, finite angle limits and an increasing domain,
    /// neither collapsed.
    bool isValid() const override;
    /// A copy owning a clone of the spine; empty when memory runs out.
    QEL_Geometry_ptr clone() const override;
    /// The spine's box grown by |r|; false, the box reset, when invalid.
    bool getBoundingBox(QEL_BoundingBox3d& box) const override;
    /// The spine; r is not scaled. A reflection reverses the normal of the spine's surface, so the
    /// angle limits theta become pi - theta and the circles keep their points. False when invalid
    /// or when the spine refuses or would leave the range of doubles.
    bool transform(QEL_Transformation3d const& trafo) override;
    /// Only tubes can be equal: false for any other kind.
    bool isEqual(QEL_Surface3d const& other, double tol) const override;
    /// Curve direction: the spine closed; rotation direction: a full turn within tol. False for
    /// a negative or NaN tol and for any other direction.
    bool isClosed(QEL_ParamDirection dir, double tol) const override;
    /// Valid, and in the curve direction the spine's answer, in the rotation direction closed.
    bool isSeamShiftable(QEL_ParamDirection dir, double tol) const override;
    /// Curve direction: the spine's, -1 without a valid spine; rotation direction: smooth
    /// (2147483647) when closed, else -1.
    int getSeamContinuity(QEL_ParamDirection dir, double tol) const override;
    /// Curve direction: the spine's; rotation direction: smooth (2147483647). 2147483646 without
    /// a valid spine or for any other direction.
    int getContinuityAt(QEL_ParamDirection dir, double t) const override;
    /// Curve direction: the spine's; rotation direction: none, the list emptied (false when
    /// invalid). False for any other direction.
    bool getInnerDiscontinuities(QEL_ParamDirection dir, QEL_ListOfDouble& parameters, int continuity,
                                 bool candidatesOnly, bool geometric) const override;
    using QEL_Surface3d::getDomain;
    using QEL_Surface3d::setDomain;
    /// The spine's domain, or the angle parameter's; the unset interval without a valid spine or
    /// for any other direction.
    QEL_Interval getDomain(QEL_ParamDirection dir) const override;
    /// The spine's domain set (the shared spine changes), or the angle parameter's; false for a
    /// range that is not usable, a refusal or any other direction.
    bool setDomain(QEL_ParamDirection dir, QEL_Interval const& domain) override;
    /// The snap tolerance of the spine (0 without one) or of the angle parameter (1.2e-7 by
    /// default), the unset value for both at once; the setter sets both for QEL_PARAM_BOTH.
    ///@{
    double getParameterSnapTolerance(QEL_ParamDirection dir) const override;
    void setParameterSnapTolerance(QEL_ParamDirection dir, double tol) override;
    ///@}
    /// One spine evaluation, its surface record, one sine and cosine.
    bool evaluate3d(double u, double v, double* out, std::size_t depth, QEL_LimitSide sideU,
                    QEL_LimitSide sideV) const override;
    /// Curve direction: the spine's flag; rotation direction: the tube's own flag (off by
    /// default); QEL_PARAM_BOTH: both. False when invalid.
    ///@{
    bool enableOutsideEvaluation(QEL_ParamDirection dir, bool enable) const override;
    bool isOutsideEvaluable(QEL_ParamDirection dir) const override;
    ///@}
    /// Curve direction: the spine alone, which turns the circles' angles to -theta; rotation
    /// direction: the angles run backwards. False when that refuses, without a valid spine or
    /// for any other direction.
    bool revert(QEL_ParamDirection dir) override;
    /// Curve direction: the spine's; rotation direction: nothing moves, the identity mapping of
    /// the domain written to the lists. False when invalid and for any other direction.
    bool smoothParameterization(QEL_ParamDirection dir, bool keepWeights, QEL_ListOfDouble* oldBreaks,
                                QEL_ListOfDouble* newBreaks) override;
    /// The spine's; false without a spine.
    bool removeArtificialWeights() override;
    /// Rotation direction: true, there are none; curve direction and both: the spine's, false
    /// without a spine.
    bool removeArtificialDiscontinuities(QEL_ParamDirection dir) override;
    using QEL_Surface3d::trim;
    using QEL_Surface3d::extend;
    /// Curve direction: a range inside the spine's domain, the spine trimmed (the shared spine
    /// changes); rotation direction: the angle domain trimmed. False, nothing changed, for a
    /// range that is not usable, a refusal or any other direction.
    bool trim(QEL_ParamDirection dir, QEL_Interval const& range) override;
    /// Curve direction: the spine extended (the shared spine changes); rotation direction: the
    /// angles extrapolated. False, nothing changed, for a range that is not usable, a refusal or
    /// any other direction.
    bool extend(QEL_ParamDirection dir, QEL_Interval const& range) override;
    /// Rotation direction: a full turn starting anew at t.
    bool shiftSeam(QEL_ParamDirection dir, double t, bool noInsertion, double relativeTolerance,
                   double tolerance) override;
    /// Rotation direction: cubic, one span per pi/4, cyclic when closed. Curve direction: the
    /// spine's. Empty when invalid and for any other direction.
    QEL_KnotVector getFitKnotVector(QEL_ParamDirection dir) const override;
    /// Exchanges the rotation and the curve direction; false when invalid.
    bool swapUV() override;
    /// Only in the curve direction, when the spine is NURBS-like; false when invalid.
    bool isNurbsLike(QEL_ParamDirection dir) const override;
    /// True in the rotation direction (the circles convert), although the tube itself does not.
    /// Curve direction and both: the spine's answer. False when invalid.
    bool isNurbsConvertible(QEL_ParamDirection dir) const override;
    using QEL_Surface3d::createIsoCurve;
    /// Curve direction held: the circle (an ellipse) at that spine point; rotation direction
    /// held: an iso curve on a copy of the tube.
    bool createIsoCurve(QEL_ParamDirection dir, double t, QEL_Curve3d_ptr& curve) const override;
    /// Always false: the tube has no exact NURBS form.
    bool createNurbsSurface(QEL_NurbsSurface3d_ptr& surface) const override;

    /// Both valid, radii and angle limits within tol, the same direction order and spines equal
    /// within tol (the same object: true).
    bool isEqual(QEL_TubularSurface const& other, double tol) const;

    /// The spine curve (shared).
    QEL_SurfaceCurve_ptr const& getSurfaceCurve() const { return m_spine; }
    /// Shares the curve; ignores an empty or invalid curve.
    void setSurfaceCurve(QEL_SurfaceCurve_ptr const& spine);
    /// The signed radius r, 0 by default.
    double getRadius() const { return m_radius; }
    /// The angle limits in radians, [0, 2 pi] by default; they may run backwards.
    QEL_Interval const& getAngleLimits() const { return m_angles.getLimits(); }
    /// The spine's parameter direction: v, or u when swapped.
    QEL_ParamDirection getCurveDirection() const { return m_swapped ? QEL_PARAM_U : QEL_PARAM_V; }
    /// The rotation direction: u, or v when swapped.
    QEL_ParamDirection getRotationDirection() const { return m_swapped ? QEL_PARAM_V : QEL_PARAM_U; }

private:
    bool hasValidSpine() const { return m_spine.IsValid() && m_spine->isValid(); }

    QEL_SurfaceCurve_ptr m_spine;
    double m_radius = 0.0;
    qel_detail::AngleParameter m_angles;
    bool m_swapped = false;
    mutable bool m_outside = false;
};
QEL_DECLARE_SMART_POINTER(QEL_TubularSurface)
QEL_DECLARE_LIST(QEL_TubularSurface_ptr)
