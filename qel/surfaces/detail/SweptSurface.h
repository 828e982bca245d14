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
    /// the slope, so that the turning sense is that of the image.
    ///@{
    bool transform(QEL_Transformation3d const& trafo) override;
    bool isClosed(QEL_ParamDirection dir, double tol) const override;
    bool isSeamShiftable(QEL_ParamDirection dir, double tol) const override;
    int getSeamContinuity(QEL_ParamDirection dir, double tol) const override;
    int getContinuityAt(QEL_ParamDirection dir, double t) const override;
    bool getInnerDiscontinuities(QEL_ParamDirection dir, QEL_ListOfDouble& parameters, int continuity,
                                 bool candidatesOnly, bool geometric) const override;
    using QEL_Surface3d::getDomain;
    QEL_Interval getDomain(QEL_ParamDirection dir) const override;
    using QEL_Surface3d::setDomain;
    bool setDomain(QEL_ParamDirection dir, QEL_Interval const& domain) override;
    double getParameterSnapTolerance(QEL_ParamDirection dir) const override;
    void setParameterSnapTolerance(QEL_ParamDirection dir, double tol) override;
    ///@}
    /// One profile evaluation, one sine and cosine; the rotation derivatives come from a four-cycle.
    /// Allocates nothing: the profile is evaluated into the last order's place in out.
    ///@{
    bool evaluate3d(double u, double v, double* out, std::size_t depth, QEL_LimitSide sideU,
                    QEL_LimitSide sideV) const override;
    bool enableOutsideEvaluation(QEL_ParamDirection dir, bool enable) const override;
    bool isOutsideEvaluable(QEL_ParamDirection dir) const override;
    bool revert(QEL_ParamDirection dir) override;
    bool smoothParameterization(QEL_ParamDirection dir, bool keepWeights, QEL_ListOfDouble* oldBreaks,
                                QEL_ListOfDouble* newBreaks) override;
    bool removeArtificialWeights() override;
    bool removeArtificialDiscontinuities(QEL_ParamDirection dir) override;
    using QEL_Surface3d::trim;
    bool trim(QEL_ParamDirection dir, QEL_Interval const& range) override;
    using QEL_Surface3d::extend;
    ///@}
    /// In the rotation direction the domain itself is refused.
    bool extend(QEL_ParamDirection dir, QEL_Interval const& range) override;
    /// A full turn in the rotation direction starts anew at t.
    bool shiftSeam(QEL_ParamDirection dir, double t, bool noInsertion, double relativeTolerance,
                   double tolerance) override;
    /// Rotation direction: cubic, one span per pi/4, cyclic when closed; empty above 2^20 spans.
    ///@{
    QEL_KnotVector getFitKnotVector(QEL_ParamDirection dir) const override;
    bool swapUV() override;
    bool isNurbsLike(QEL_ParamDirection dir) const override;
    bool isNurbsConvertible(QEL_ParamDirection dir) const override;
    using QEL_Surface3d::createIsoCurve;
    ///@}
    /// Rotation direction held: the profile moved by the screw motion of that angle; profile
    /// direction held: the circular arc (slope 0; refused on the axis) or the helix of the point.
    bool createIsoCurve(QEL_ParamDirection dir, double t, QEL_Curve3d_ptr& curve) const override;
    /// Slope 0 and a profile with a NURBS form: every rotation row a chain of rational quadratic
    /// arcs; refused above 2^20 arcs or 2^22 control points. The pointer is replaced once the
    /// surface is convertible, also when a later step fails.
    bool createNurbsSurface(QEL_NurbsSurface3d_ptr& surface) const override;

    QEL_Curve3d_ptr const& getCurve() const { return m_curve; }
    /// Ignores an empty or invalid curve.
    ///@{
    void setCurve(QEL_Curve3d_ptr const& curve);
    QEL_Line3d& getRotationAxis() { return m_axis; }
    QEL_Line3d const& getRotationAxis() const { return m_axis; }
    ///@}
    /// Ignores a line that is not valid.
    ///@{
    void setRotationAxis(QEL_Line3d const& axis);
    QEL_Interval const& getAngleLimits() const { return m_angles.getLimits(); }
    QEL_ParamDirection getCurveDirection() const { return m_swapped ? QEL_PARAM_U : QEL_PARAM_V; }
    QEL_ParamDirection getRotationDirection() const { return m_swapped ? QEL_PARAM_V : QEL_PARAM_U; }
    ///@}

protected:
    /// No profile (invalid); the z axis; a full turn; not swapped.
    ///@{
    SweptSurface() = default;
    SweptSurface(QEL_Curve3d_ptr const& curve, QEL_Line3d const& axis, double slope, QEL_Interval const& limits,
                 QEL_Interval const& domain, bool swapped);
    SweptSurface(QEL_Curve3d_ptr const& curve, QEL_Line3d const& axis, double slope, double a0, double a1);
    ///@}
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
