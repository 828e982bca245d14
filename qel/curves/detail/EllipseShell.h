#pragma once

#include <cstddef>

#include "qel/curves/detail/AngleSweep.h"
#include "qel/foundation/ListOfNumbers.h"
#include "qel/math/Interval.h"

class QEL_Geometry_ptr;

namespace qel_detail {

/// The ellipse of one dimension, written once for the plane and for space: the point at angle
/// phi is C + cos(phi) X + sin(phi) Y with axes that need be neither orthogonal nor of equal
/// length, the angle tied to the parameter by an AngleParameter. T names the dimension:
///   Interface, Self, Point, Vector, Box, Trafo, NurbsCurve, NurbsPtr, dimension.
/// The core evaluator (evaluate2d / evaluate3d) is the concrete class's and calls evaluateEllipse.
template <class T>
class EllipseShell : public T::Interface {
public:
    using Interface = typename T::Interface;
    using Self = typename T::Self;
    using Point = typename T::Point;
    using Vector = typename T::Vector;
    using Box = typename T::Box;
    using Trafo = typename T::Trafo;
    using NurbsPtr = typename T::NurbsPtr;

    /// Axes at or below this squared length, and spans at or below it, make the ellipse invalid.
    static constexpr double SMALL_LENGTH = AngleParameter::SMALL_LENGTH;
    /// 0.1 degree: axes parallel within it make the ellipse invalid; orthogonal within it, a
    /// circle's axes.
    static constexpr double AXIS_ANGLE_TOLERANCE = 0.0017453292519943296;

    /// The unit circle, [0, 2 pi] for angles and parameters.
    EllipseShell() : m_centre(Point::Origin), m_xAxis(Vector::XAxis), m_yAxis(Vector::YAxis) {}
    /// Every field as passed, unchecked.
    EllipseShell(Point const& centre, Vector const& xAxis, Vector const& yAxis, QEL_Interval const& limits,
                 QEL_Interval const& domain)
        : m_centre(centre), m_xAxis(xAxis), m_yAxis(yAxis), m_angles(limits, domain)
    {
    }
    /// Angle limits [a0, a1], the domain [a0, a1] or, when a0 > a1, [-a0, -a1].
    EllipseShell(Point const& centre, Vector const& xAxis, Vector const& yAxis, double a0, double a1)
        : m_centre(centre), m_xAxis(xAxis), m_yAxis(yAxis), m_angles(a0, a1)
    {
    }
    /// Copies of every field.
    ///@{
    EllipseShell(const EllipseShell& other) = default;
    EllipseShell& operator=(const EllipseShell& other) = default;
    ///@}
    /// Nothing to free beyond the fields.
    ~EllipseShell() override = default;

    /// Axes longer than sqrt(1.49e-8) and not parallel within 0.1 degree, a set and finite centre
    /// and axes, angle span and domain longer than 1.49e-8, the domain increasing.
    bool isValid() const override;
    /// A copy; empty when memory runs out.
    QEL_Geometry_ptr clone() const override;
    /// The exact box of the arc; false and reset when it overflows.
    bool getBoundingBox(Box& box) const override;
    /// Centre as a point, axes as vectors; angles and domain stay. False, nothing changed, when
    /// invalid.
    bool transform(Trafo const& trafo) override;
    /// Only ellipses of this dimension can be equal.
    bool isEqual(Interface const& other, double tol) const override;
    /// Infinitely smooth when closed within tol, else -1.
    int getSeamContinuity(double tol) const override;
    /// Infinitely smooth everywhere.
    int getContinuityAt(double) const override { return QEL_KnotVector::SMOOTH; }
    /// The parameter domain, [0, 2 pi] by default.
    QEL_Interval getDomain() const override { return m_angles.getDomain(); }
    /// The same arc over a new increasing range; false, nothing changed, when the range is
    /// refused or the ellipse would not stay valid.
    bool setDomain(QEL_Interval const& domain) override;
    /// The snap tolerance of the parameter, 1.2e-7 by default; the setter restores the default
    /// for a negative or NaN tol.
    ///@{
    double getParameterSnapTolerance() const override { return m_angles.getSnapTolerance(); }
    void setParameterSnapTolerance(double tol) override { m_angles.setSnapTolerance(tol); }
    ///@}
    /// The point for any t, extrapolating beyond the domain; nothing is tested.
    Point getPointAt(double t, QEL_LimitSide side = QEL_LIMIT_FROM_BELOW) const override;
    /// Whenever the ellipse is valid.
    bool isNurbsConvertible() const override { return isValid(); }
    /// The exact rational quadratic form, one arc per third of a turn at most; refused above 2^20
    /// arcs. The pointer is replaced as soon as the ellipse is valid, also when a later step fails.
    bool createNurbsCurve(NurbsPtr& result) const override;
    /// The angles run backwards: the same points, traversed backwards, the domain [-d1, -d0].
    /// False when invalid.
    bool revert() override;
    /// The identity mapping [d0, d1] into both lists when both are given; false when invalid.
    bool smoothParameterization(bool keepWeights, QEL_ListOfDouble* oldBreaks,
                                QEL_ListOfDouble* newBreaks) override;
    /// The arc over a part of the domain, its ends keeping their angles; false, nothing changed,
    /// for a range that is refused or leaves the ellipse invalid.
    bool trim(QEL_Interval const& range) override;
    /// The arc over a range containing the domain, the angles extrapolated (the domain itself
    /// accepted); false, nothing changed, for a range that is refused or leaves it invalid.
    bool extend(QEL_Interval const& range) override;
    /// Cubic, one span per pi/4 of angle, cyclic when closed; empty above 2^20 spans.
    QEL_KnotVector getFitKnotVector() const override;

    /// The centre and the two axes, writable or read-only (a write is not checked: see isValid).
    ///@{
    Point& getCenter() { return m_centre; }
    Point const& getCenter() const { return m_centre; }
    Vector& getXAxis() { return m_xAxis; }
    Vector const& getXAxis() const { return m_xAxis; }
    Vector& getYAxis() { return m_yAxis; }
    Vector const& getYAxis() const { return m_yAxis; }
    ///@}
    /// The range of the angle phi over the domain; it may run backwards.
    QEL_Interval const& getAngleLimits() const { return m_angles.getLimits(); }
    /// A circle or circular arc: valid, axes orthogonal within 0.1 degree, lengths within 0.0001.
    bool isArc() const;
    /// Orthogonal axes (the principal semi-axes) with every point kept at its parameter; true,
    /// unchanged, when they are orthogonal within 0.1 degree; false when invalid.
    bool normalize();
    /// Centres and axis lengths within tol, axes parallel with the same orientation within 0.1
    /// degree, angle limits and domains within tol; false when either is invalid.
    bool isEqual(Self const& other, double tol) const;

protected:
    /// Position and n derivatives at t, snapped to the domain ends; no point outside.
    bool evaluateEllipse(double t, double* out, std::size_t n) const;
    /// The edits of the angle parameterisation, kept only when the ellipse stays valid.
    template <class Edit>
    bool editAngles(Edit const& edit);

    Point m_centre;
    Vector m_xAxis;
    Vector m_yAxis;
    AngleParameter m_angles;
};

} // namespace qel_detail
