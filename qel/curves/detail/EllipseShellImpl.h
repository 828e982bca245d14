/*
 * Computes ellipse points as the centre plus the cosine and sine of an angle times two axes, while
 * m_angles turns the parameter into that angle. Many operations test isValid first, so the axes
 * can be written freely through the accessors and are judged when used. Changes of the domain go
 * through editAngles, which works on a copy of the angle data. The NURBS form and the orthogonal
 * form both rest on the same linear combination of the axes.
 */
#pragma once

// The bodies of the ellipse shell, included by the source of each dimension, which instantiates
// them for its traits.

#include <cmath>
#include <new>

#include "qel/curves/detail/EllipseShell.h"
#include "qel/geometry/Geometry.h"
#include "qel/nurbs/detail/NurbsCurveShellImpl.h"

namespace qel_detail {

namespace ellipse_shell {
/// Parallel or orthogonal axes of two ellipses compare within this angle.
constexpr double EQUAL_AXIS_ANGLE = 0.001745329252;
/// The axis lengths of a circle agree within this.
constexpr double ARC_LENGTH_TOLERANCE = 0.0001;
/// cos^2 of 0.1 degree.
constexpr double PARALLEL_COSINE_SQR = 0.9999969538288952;
} // namespace ellipse_shell

template <class T>
bool EllipseShell<T>::isValid() const
{
    using namespace ellipse_shell;
    // Finiteness comes first, so the comparisons below do not start from NaN or infinite
    // coordinates.
    if (!isFinitePoint(m_centre, T::dimension) || !isFinitePoint(m_xAxis, T::dimension) ||
        !isFinitePoint(m_yAxis, T::dimension))
        return false;
    // The limit applies to the squared length: an axis of length 0.0001 has the square 1e-8 and is
    // refused, one of 0.0002 has 4e-8 and passes.
    if (!(m_xAxis.LengthSqr() > SMALL_LENGTH) || !(m_yAxis.LengthSqr() > SMALL_LENGTH))
        return false;
    // Parallel within the angle, without the arc cosine: cos^2 of the angle at least cos^2 of it.
    const double dot = m_xAxis * m_yAxis;
    // Squaring drops the sign, so axes pointing in opposite directions count as parallel too, and
    // multiplying out avoids a division. For X = (1, 0) and Y = (1, 0.001) the left side is 1 and
    // the right side about 0.999998, so the ellipse is refused; with Y = (1, 0.01) the right side
    // is about 1.0001 and it passes.
    if (dot * dot >= PARALLEL_COSINE_SQR * (m_xAxis.LengthSqr() * m_yAxis.LengthSqr()))
        return false;
    return m_angles.isProper(SMALL_LENGTH);
}

template <class T>
QEL_Geometry_ptr EllipseShell<T>::clone() const
{
    return nurbs_shell::cloneOf(static_cast<Self const&>(*this));
}

template <class T>
bool EllipseShell<T>::getBoundingBox(Box& box) const
{
    // Cleared before the validity test, so a caller never keeps an old box after a failure.
    box.reset();
    if (!isValid())
        return false;
    const QEL_Interval& limits = m_angles.getLimits();
    if (addSweepBox<Box, Point, Vector, T::dimension>(box, m_centre, m_xAxis, m_yAxis, Vector::Zero, limits.getMin(),
                                                      limits.getMax()))
        return true;
    box.reset();
    return false;
}

template <class T>
bool EllipseShell<T>::transform(Trafo const& trafo)
{
    if (!isValid())
        return false;
    // A linear map with translation carries the combination of centre and axes into the same
    // combination of their images, which is why angles and domain need no change.
    trafo.applyTrafo(m_centre);
    trafo.applyTrafo(m_xAxis);
    trafo.applyTrafo(m_yAxis);
    return true;
}

template <class T>
bool EllipseShell<T>::isEqual(Interface const& other, double tol) const
{
    return nurbs_shell::isEqualKind(static_cast<Self const&>(*this), other, tol);
}

template <class T>
bool EllipseShell<T>::isEqual(Self const& other, double tol) const
{
    using namespace ellipse_shell;
    // This test precedes the validity test, so an ellipse equals itself even when it is invalid.
    if (&other == this)
        return true;
    if (!isValid() || !other.isValid())
        return false;
    // Compares the representation, not the set of points: the same ellipse written with its axes
    // swapped and its angles shifted by a quarter turn is unequal.
    return m_centre.Dist(other.m_centre) <= tol &&
           m_xAxis.isParallelWithSameOrientation(other.m_xAxis, EQUAL_AXIS_ANGLE) &&
           m_yAxis.isParallelWithSameOrientation(other.m_yAxis, EQUAL_AXIS_ANGLE) &&
           std::fabs(m_xAxis.Length() - other.m_xAxis.Length()) <= tol &&
           std::fabs(m_yAxis.Length() - other.m_yAxis.Length()) <= tol && m_angles.isEqual(other.m_angles, tol);
}

template <class T>
int EllipseShell<T>::getSeamContinuity(double tol) const
{
    return this->isClosed(tol) ? QEL_KnotVector::SMOOTH : -1;
}

// Runs the edit on a copy and assigns it back only on success, so an edit that fails halfway
// leaves m_angles untouched. The edit takes an AngleParameter by reference and returns whether it
// succeeded. Only the angles are tested here; centre and axes play no part.
template <class T>
template <class Edit>
bool EllipseShell<T>::editAngles(Edit const& edit)
{
    AngleParameter angles(m_angles);
    if (!edit(angles) || !angles.isProper(SMALL_LENGTH))
        return false;
    m_angles = angles;
    return true;
}

template <class T>
bool EllipseShell<T>::setDomain(QEL_Interval const& domain)
{
    return editAngles([&](AngleParameter& a) { return a.setDomain(domain); });
}

template <class T>
bool EllipseShell<T>::trim(QEL_Interval const& range)
{
    return editAngles([&](AngleParameter& a) { return a.trim(range); });
}

template <class T>
bool EllipseShell<T>::extend(QEL_Interval const& range)
{
    return editAngles([&](AngleParameter& a) { return a.extend(range, false); });
}

template <class T>
bool EllipseShell<T>::revert()
{
    return isValid() && m_angles.revert();
}

template <class T>
typename EllipseShell<T>::Point EllipseShell<T>::getPointAt(double t, QEL_LimitSide) const
{
    // The side is ignored because sine and cosine have no kinks to approach from one side or the
    // other.
    const double phi = m_angles.angleAt(t);
    return m_centre + (std::cos(phi) * m_xAxis + std::sin(phi) * m_yAxis);
}

template <class T>
bool EllipseShell<T>::evaluateEllipse(double t, double* out, std::size_t n) const
{
    // The parameter t is a local copy, so snapping it does not reach the caller.
    if (!out || !isValid() || !m_angles.snap(t, false))
        return false;
    // Derivatives of a long arc over a short domain can overflow.
    return evaluateSweep<T::dimension>(m_angles, t, m_centre, m_xAxis, m_yAxis, Vector::Zero, out, n);
}

template <class T>
bool EllipseShell<T>::createNurbsCurve(NurbsPtr& result) const
{
    if (!isValid())
        return false;
    typename T::NurbsCurve* curve = new (std::nothrow) typename T::NurbsCurve();
    // The result takes the curve over before any step that can fail, so the early returns below
    // need no delete; when the allocation fails it receives null.
    result.Create(curve);
    if (!curve)
        return false;
    const std::size_t m = m_angles.getArcCount();
    if (m == 0)
        return false;
    // Degree 2 with 2m + 1 control points needs 2m + 2 knots in this convention: three arcs give 7
    // points and 8 knots.
    QEL_ListOfDouble knots(2 * m + 2);
    getArcKnots(m, knots);
    if (!curve->changeCharacteristics(2, 2 * m + 1) || !curve->setRational(true) || !curve->setKnotValues(knots) ||
        !curve->setDomain(m_angles.getDomain()))
        return false;
    const bool filled =
        forEachArcControlPoint(m_angles.getLimits(), m, [&](std::size_t i, double c, double s, double w) {
            // The ellipse is an affine image of the unit circle, so the circle's control points
            // (c, s) carried through centre and axes give its control points, and the weights stay
            // the same.
            return curve->setControlPoint(i, m_centre + (c * m_xAxis + s * m_yAxis)) && curve->setControlWeight(i, w);
        });
    // Points that overflow or knots that the domain's rounding merges make no curve.
    return filled && curve->isValid();
}

template <class T>
bool EllipseShell<T>::smoothParameterization(bool, QEL_ListOfDouble* oldBreaks, QEL_ListOfDouble* newBreaks)
{
    if (!isValid())
        return false;
    m_angles.getIdentityMapping(oldBreaks, newBreaks);
    return true;
}

template <class T>
QEL_KnotVector EllipseShell<T>::getFitKnotVector() const
{
    return m_angles.getFitKnotVector(this->isClosed(SMALL_LENGTH));
}

template <class T>
bool EllipseShell<T>::isArc() const
{
    // The length tolerance is absolute, not relative to the radius: 1000 and 1000.00005 pass, and
    // so do 0.001 and 0.00105.
    return isValid() && m_xAxis.isOrthogonal(m_yAxis, AXIS_ANGLE_TOLERANCE) &&
           std::fabs(m_xAxis.Length() - m_yAxis.Length()) <= ellipse_shell::ARC_LENGTH_TOLERANCE;
}

template <class T>
bool EllipseShell<T>::normalize()
{
    if (!isValid())
        return false;
    if (m_xAxis.isOrthogonal(m_yAxis, AXIS_ANGLE_TOLERANCE))
        return true;
    // The rotated axes c X + s Y and c Y - s X have the dot product cos(2x) X*Y - sin(2x) (X*X -
    // Y*Y) / 2, which this x makes zero. For X = (1, 0) and Y = (1, 1), atan2(1, -0.5) gives x of
    // about 1.017 and axes of length 1.618 and 0.618. With equally long axes the second argument
    // is 0, which atan2 accepts.
    const double x = 0.5 * std::atan2(m_xAxis * m_yAxis, (m_xAxis * m_xAxis - m_yAxis * m_yAxis) / 2.0);
    const double c = std::cos(x);
    const double s = std::sin(x);
    const QEL_Interval& limits = m_angles.getLimits();
    // A point at the old angle phi has the angle phi - x on the new axes, so both limits move by
    // -x while the domain stays; in the example above [0, 2 pi] becomes about [-1.017, 5.266].
    const AngleParameter angles(QEL_Interval(limits[0] - x, limits[1] - x), m_angles.getDomain());
    if (!angles.isProper(SMALL_LENGTH))
        return false;
    // Kept in a local until the new y axis is computed, since that still needs the old x axis. No
    // member is written before this point, so a failure above changes nothing.
    const Vector xAxis = c * m_xAxis + s * m_yAxis;
    m_yAxis = c * m_yAxis - s * m_xAxis;
    m_xAxis = xAxis;
    // The new angle object was built without the snap tolerance, so it is carried over by hand.
    const double snap = m_angles.getSnapTolerance();
    m_angles = angles;
    m_angles.setSnapTolerance(snap);
    return true;
}

} // namespace qel_detail
