/*
 * Implements a helix stored as a point, an axis line, a slope and an angle range. Evaluation and
 * conversion rebuild the foot and the two radial vectors from point and axis on each call, so no
 * derived frame has to be kept up to date. Domain changes, trimming, extending and reversal act on
 * the angle range alone, while a transformation changes point, axis and slope.
 */
#include "qel/curves/Helix3d.h"

#include <cmath>

#include "qel/curves/Ellipse3d.h"
#include "qel/curves/detail/EllipseShellImpl.h"
#include "qel/math/BoundingBox.h"
#include "qel/math/Transformation3d.h"
#include "qel/nurbs/NurbsCurve3d.h"

QEL_IMPLEMENT_CLASS(QEL_Helix3d)
QEL_IMPLEMENT_LIST(QEL_Helix3d_ptr)

using qel_detail::AngleParameter;

namespace {
constexpr double EQUAL_AXIS_ANGLE = 0.001745329252;

bool isFinite(double v) { return qel_detail::isFiniteValue(v); }
bool isFinite(QEL_3dPoint const& p) { return qel_detail::isFinitePoint(p, 3); }
} // namespace

QEL_Helix3d::QEL_Helix3d() : m_point(QEL_3dPoint::Origin + QEL_3dVector::XAxis) {}

QEL_Helix3d::QEL_Helix3d(QEL_3dPoint const& p, QEL_Line3d const& axis, double slope, double a0, double a1)
    : m_point(p), m_axis(axis), m_slope(slope), m_angles(a0, a1)
{
}

QEL_Helix3d::~QEL_Helix3d() = default;

bool QEL_Helix3d::isValid() const
{
    return isFinite(m_point) && m_axis.isValid() && isFinite(m_axis.getOrigin()) && isFinite(m_slope) &&
           m_angles.isProper();
}

QEL_Geometry_ptr QEL_Helix3d::clone() const { return qel_detail::nurbs_shell::cloneOf(*this); }

bool QEL_Helix3d::getBoundingBox(QEL_BoundingBox3d& box) const
{
    box.reset();
    if (!isValid())
        return false;
    // The limits may run backwards, and the box does not depend on the direction of travel, so
    // they are passed in order.
    const QEL_Interval& limits = m_angles.getLimits();
    if (qel_detail::addHelixBox(box, m_axis, m_point, m_slope, limits.getMin(), limits.getMax()))
        return true;
    box.reset();
    return false;
}

bool QEL_Helix3d::transform(QEL_Transformation3d const& trafo)
{
    if (!isValid() || !qel_detail::transformScrewAxis(trafo, m_axis, m_slope))
        return false;
    // The point moves last, after the axis step that can refuse, so a refusal leaves it in step
    // with the axis.
    trafo.applyTrafo(m_point);
    return true;
}

bool QEL_Helix3d::isEqual(QEL_Curve3d const& other, double tol) const
{
    return qel_detail::nurbs_shell::isEqualKind(*this, other, tol);
}

bool QEL_Helix3d::isEqual(QEL_Helix3d const& other, double tol) const
{
    if (&other == this)
        return true;
    if (!isValid() || !other.isValid())
        return false;
    // The axis origins may differ by a slide along the line, so distances to the lines are
    // compared. Both are needed because the directions may differ slightly: if the lines cross at
    // one origin and the other origin lies 1000 away at 0.1 degree, one distance is 0 and the
    // other about 1.75.
    return m_point.Dist(other.m_point) <= tol && std::fabs(m_slope - other.m_slope) <= tol &&
           m_angles.isEqual(other.m_angles, tol) &&
           m_axis.getDirection().isParallelWithSameOrientation(other.m_axis.getDirection(), EQUAL_AXIS_ANGLE) &&
           m_axis.getDistanceTo(other.m_axis.getOrigin()) <= tol &&
           other.m_axis.getDistanceTo(m_axis.getOrigin()) <= tol;
}

// Any slope separates the ends, however small, so it is compared exactly; tol applies to the angle
// alone.
bool QEL_Helix3d::isClosed(double tol) const { return m_slope == 0.0 && m_angles.isFullTurn(tol); }

int QEL_Helix3d::getSeamContinuity(double tol) const { return isClosed(tol) ? QEL_KnotVector::SMOOTH : -1; }

int QEL_Helix3d::getContinuityAt(double) const { return QEL_KnotVector::SMOOTH; }

bool QEL_Helix3d::setDomain(QEL_Interval const& domain) { return m_angles.setDomain(domain); }

bool QEL_Helix3d::evaluate3d(double t, double* out, std::size_t nDeriv, QEL_LimitSide) const
{
    if (!out || !isValid() || !m_angles.snap(t, false))
        return false;
    QEL_3dPoint foot;
    QEL_3dVector r, w;
    // At angle 0 the frame gives the stored point. For the point (1, 0, 0), the z axis and slope
    // 0.5, the angle pi gives (-1, 0, 1.5708).
    if (!qel_detail::getAxisFrame(m_axis, m_point, foot, r, w))
        return false;
    // The advance along the axis is linear in the angle.
    return qel_detail::evaluateSweep<3>(m_angles, t, foot, r, w, m_slope * m_axis.getDirection(), out, nDeriv);
}

bool QEL_Helix3d::isNurbsConvertible() const { return isValid() && m_slope == 0.0; }

bool QEL_Helix3d::createNurbsCurve(QEL_NurbsCurve3d_ptr& result) const
{
    if (!isNurbsConvertible())
        return false;
    QEL_3dPoint foot;
    QEL_3dVector r, w;
    if (!qel_detail::getAxisFrame(m_axis, m_point, foot, r, w))
        return false;
    // Limits and domain are both handed over so that the arc keeps the helix's relation of
    // parameter to angle; the snap tolerance has to be copied separately.
    QEL_Ellipse3d arc(foot, r, w, m_angles.getLimits(), m_angles.getDomain());
    arc.setParameterSnapTolerance(m_angles.getSnapTolerance());
    return arc.createNurbsCurve(result);
}

bool QEL_Helix3d::revert() { return m_angles.revert(); }

bool QEL_Helix3d::smoothParameterization(bool, QEL_ListOfDouble* oldBreaks, QEL_ListOfDouble* newBreaks)
{
    if (!isValid())
        return false;
    m_angles.getIdentityMapping(oldBreaks, newBreaks);
    return true;
}

// The stored point stays at angle 0 and need not lie on the remaining piece: after trimming [0, 2
// pi] to [1, 2] it is off the curve but still defines radius and height.
bool QEL_Helix3d::trim(QEL_Interval const& range) { return m_angles.trim(range); }

bool QEL_Helix3d::extend(QEL_Interval const& range) { return m_angles.extend(range, false); }

QEL_KnotVector QEL_Helix3d::getFitKnotVector() const
{
    if (!isValid())
        return QEL_KnotVector();
    return m_angles.getFitKnotVector(isClosed(AngleParameter::SMALL_LENGTH));
}

void QEL_Helix3d::setRotationAxis(QEL_Line3d const& axis)
{
    if (axis.isValid())
        m_axis = axis;
}
