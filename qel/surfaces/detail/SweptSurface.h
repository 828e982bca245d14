#pragma once

#include <cstddef>

#include "qel/curves/detail/AngleSweep.h"
#include "qel/geometry/Curve3d.h"
#include "qel/geometry/Surface3d.h"
#include "qel/math/Line.h"

class QEL_NurbsSurface3d_ptr;
class QEL_Transformation3d;

namespace qel_detail {

/// The surface swept by a profile curve under the screw motion about an axis line: the rotation by
/// theta followed by the advance theta s along the axis, S = H_theta(C(c)). Slope 0 is the surface
/// of revolution, which is all of it but for seam shifting and the kind; the helix surface adds the
/// slope. One direction (u unless swapped) is the rotation direction with an angle parameter, the
/// other the profile's own parameter; queries in the profile direction go to the profile.
///
/// The profile is shared with whoever handed it over, so edits in the profile direction change that
/// curve; copies own a clone of it. Outside evaluation of the rotation direction is a flag changed
/// through a const call.
class SweptSurface : public QEL_Surface3d {
public:
    /// Continuity answered where no answer can be given.
    static constexpr int NO_CONTINUITY = 2147483646;

    ~SweptSurface() override;

    /// A valid profile, a valid axis with a finite origin, a set and finite slope, angle limits and
    /// domain set, finite and not collapsed, the domain increasing.
    bool isValid() const override;
    /// A box containing the surface: the exact boxes of the sweeps of the profile box's corners;
    /// false and reset when it overflows.
    bool getBoundingBox(QEL_BoundingBox3d& box) const override;
    /// The profile and the axis, the slope scaled with the axis; a reflection reverses the axis and
    /// the slope, so that the turning sense is that of the image. False, nothing changed, when
    /// invalid or when the profile or the axis cannot be transformed.
    bool transform(QEL_Transformation3d const& trafo) override;
    /// Profile direction: the profile closed; rotation direction: slope 0 and a full turn within
    /// tol. False for a negative or NaN tol and for any other direction.
    bool isClosed(QEL_ParamDirection dir, double tol) const override;
    /// Valid, and in the profile direction the profile's answer, in the rotation direction closed.
    bool isSeamShiftable(QEL_ParamDirection dir, double tol) const override;
    /// Profile direction: the profile's, -1 without a valid profile; rotation direction: smooth
    /// (2147483647) when closed, else -1.
    int getSeamContinuity(QEL_ParamDirection dir, double tol) const override;
    /// Profile direction: the profile's; rotation direction: smooth (2147483647). 2147483646
    /// without a valid profile or for any other direction.
    int getContinuityAt(QEL_ParamDirection dir, double t) const override;
    /// Profile direction: the profile's; rotation direction: none, the list emptied. False when
    /// invalid (profile direction: without a valid profile) and for any other direction.
    bool getInnerDiscontinuities(QEL_ParamDirection dir, QEL_ListOfDouble& parameters, int continuity,
                                 bool candidatesOnly, bool geometric) const override;
    using QEL_Surface3d::getDomain;
    using QEL_Surface3d::setDomain;
    /// The profile's domain, or the angle parameter's; the unset interval without a valid
    /// profile or for any other direction.
    QEL_Interval getDomain(QEL_ParamDirection dir) const override;
    /// The profile's domain set (the shared profile changes), or the angle parameter's with the
    /// same angles. False for an unset or collapsed domain, a refusal or any other direction.
    bool setDomain(QEL_ParamDirection dir, QEL_Interval const& domain) override;
    /// The snap tolerance of the profile (0 without one) or of the angle parameter (1.2e-7 by
    /// default), the unset value for both directions at once; the setter sets both for
    /// QEL_PARAM_BOTH.
    ///@{
    double getParameterSnapTolerance(QEL_ParamDirection dir) const override;
    void setParameterSnapTolerance(QEL_ParamDirection dir, double tol) override;
    ///@}
    /// One profile evaluation, one sine and cosine; the rotation derivatives come from a four-cycle.
    /// Allocates nothing: the profile is evaluated into the last order's place in out. False when
    /// invalid, outside the angle domain (unless outside evaluation is on), when the profile
    /// cannot be evaluated or a value overflows.
    bool evaluate3d(double u, double v, double* out, std::size_t depth, QEL_LimitSide sideU,
                    QEL_LimitSide sideV) const override;
    /// Profile direction: the profile's flag; rotation direction: the surface's own flag (off by
    /// default); QEL_PARAM_BOTH: both. False when invalid.
    ///@{
    bool enableOutsideEvaluation(QEL_ParamDirection dir, bool enable) const override;
    bool isOutsideEvaluable(QEL_ParamDirection dir) const override;
    ///@}
    /// Profile direction: the profile reverted (the shared profile changes); rotation direction:
    /// the angles run backwards. False when that refuses, without a valid profile and for any
    /// other direction.
    bool revert(QEL_ParamDirection dir) override;
    /// Profile direction: the profile's; rotation direction: nothing moves, the identity mapping
    /// of the domain is written to the lists. False when invalid and for any other direction.
    bool smoothParameterization(QEL_ParamDirection dir, bool keepWeights, QEL_ListOfDouble* oldBreaks,
                                QEL_ListOfDouble* newBreaks) override;
    /// The profile's; false without a profile.
    bool removeArtificialWeights() override;
    /// Rotation direction: true, there are none; profile direction and both: the profile's,
    /// false without a profile.
    bool removeArtificialDiscontinuities(QEL_ParamDirection dir) override;
    using QEL_Surface3d::trim;
    using QEL_Surface3d::extend;
    /// Profile direction: a range inside the profile's domain, the profile trimmed (the shared
    /// profile changes); rotation direction: the angle domain trimmed, the angles kept. False,
    /// nothing changed, for an unset or collapsed range, a refusal or any other direction.
    bool trim(QEL_ParamDirection dir, QEL_Interval const& range) override;
    /// In the rotation direction the domain itself is refused.
    bool extend(QEL_ParamDirection dir, QEL_Interval const& range) override;
    /// A full turn in the rotation direction starts anew at t.
    bool shiftSeam(QEL_ParamDirection dir, double t, bool noInsertion, double relativeTolerance,
                   double tolerance) override;
    /// Rotation direction: cubic, one span per pi/4, cyclic when closed; empty above 2^20 spans.
    /// Profile direction: the profile's. Empty when invalid and for any other direction.
    QEL_KnotVector getFitKnotVector(QEL_ParamDirection dir) const override;
    /// Exchanges the rotation and the profile direction; false when invalid.
    bool swapUV() override;
    /// Only in the profile direction, when the profile is NURBS-like; false when invalid.
    bool isNurbsLike(QEL_ParamDirection dir) const override;
    /// Profile direction: the profile's answer; rotation direction: slope 0; both: both. False
    /// when invalid.
    bool isNurbsConvertible(QEL_ParamDirection dir) const override;
    using QEL_Surface3d::createIsoCurve;
    /// Rotation direction held: the profile moved by the screw motion of that angle; profile
    /// direction held: the circular arc (slope 0; refused on the axis) or the helix of the point.
    bool createIsoCurve(QEL_ParamDirection dir, double t, QEL_Curve3d_ptr& curve) const override;
    /// Slope 0 and a profile with a NURBS form: every rotation row a chain of rational quadratic
    /// arcs; refused above 2^20 arcs or 2^22 control points. The pointer is replaced once the
    /// surface is convertible, also when a later step fails.
    bool createNurbsSurface(QEL_NurbsSurface3d_ptr& surface) const override;

    /// The profile curve, shared; empty when there is none.
    QEL_Curve3d_ptr const& getCurve() const { return m_curve; }
    /// Shares the curve; ignores an empty or invalid curve.
    void setCurve(QEL_Curve3d_ptr const& curve);
    /// The rotation axis, the z axis by default; the non-const form lets it be changed unchecked.
    ///@{
    QEL_Line3d& getRotationAxis() { return m_axis; }
    QEL_Line3d const& getRotationAxis() const { return m_axis; }
    ///@}
    /// Ignores a line that is not valid.
    void setRotationAxis(QEL_Line3d const& axis);
    /// The angle limits [a0, a1] in radians, [0, 2 pi] by default; they may run backwards.
    QEL_Interval const& getAngleLimits() const { return m_angles.getLimits(); }
    /// The profile's parameter direction: v, or u when swapped.
    QEL_ParamDirection getCurveDirection() const { return m_swapped ? QEL_PARAM_U : QEL_PARAM_V; }
    /// The rotation direction: u, or v when swapped.
    QEL_ParamDirection getRotationDirection() const { return m_swapped ? QEL_PARAM_V : QEL_PARAM_U; }

protected:
    /// No profile (invalid); the z axis; a full turn; not swapped.
    SweptSurface() = default;
    /// Every field as passed, unchecked; the profile is shared.
    SweptSurface(QEL_Curve3d_ptr const& curve, QEL_Line3d const& axis, double slope, QEL_Interval const& limits,
                 QEL_Interval const& domain, bool swapped);
    /// Angle limits [a0, a1], the domain [a0, a1] or, when a0 > a1, [-a0, -a1]; not swapped.
    SweptSurface(QEL_Curve3d_ptr const& curve, QEL_Line3d const& axis, double slope, double a0, double a1);
    /// The copy owns a clone of the profile.
    ///@{
    SweptSurface(const SweptSurface& other);
    SweptSurface& operator=(const SweptSurface& other);
    ///@}

    /// The typed comparison of two sweeps, the slopes included.
    bool isSameSweep(SweptSurface const& other, double tol) const;

    QEL_Curve3d_ptr m_curve;
    QEL_Line3d m_axis;
    AngleParameter m_angles;
    double m_slope = 0.0;
    bool m_swapped = false;
    mutable bool m_outside = false;

private:
    bool hasValidCurve() const { return m_curve.IsValid() && m_curve->isValid(); }
    /// The answer in direction dir: onCurve() in the profile direction, onRotation() in the
    /// rotation direction, otherwise for any other value.
    template <class R, class OnCurve, class OnRotation>
    R byDirection(QEL_ParamDirection dir, OnCurve const& onCurve, OnRotation const& onRotation, R otherwise) const
    {
        if (dir == getCurveDirection())
            return onCurve();
        if (dir == getRotationDirection())
            return onRotation();
        return otherwise;
    }
};

} // namespace qel_detail
