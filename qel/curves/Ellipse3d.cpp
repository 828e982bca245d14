/*
 * Instantiates the ellipse shell for space and adds constructors that reduce a swept point, a
 * placed planar ellipse or a pair of semi-axes to a centre, two axis vectors and angle limits.
 */
#include "qel/curves/Ellipse3d.h"

#include "qel/curves/detail/EllipseShellImpl.h"
#include "qel/math/BoundingBox.h"
#include "qel/math/Line.h"
#include "qel/math/Plane.h"
#include "qel/math/Transformation3d.h"
#include "qel/nurbs/NurbsCurve3d.h"

template class qel_detail::EllipseShell<qel_detail::Ellipse3dTraits>;

QEL_IMPLEMENT_CLASS(QEL_Ellipse3d)
QEL_IMPLEMENT_LIST(QEL_Ellipse3d_ptr)

QEL_Ellipse3d::~QEL_Ellipse3d() = default;

QEL_Ellipse3d::QEL_Ellipse3d(QEL_3dPoint const& p, QEL_Line3d const& axis, double a0, double a1)
    : Shell(QEL_3dPoint::Unset, QEL_3dVector::XAxis, QEL_3dVector::YAxis, a0, a1)
{
    QEL_3dPoint foot;
    if (!axis.getClosestPoint(p, foot))
        return;
    // For the z axis and p = (2, 0, 5) the foot is (0, 0, 5), the x axis (2, 0, 0) and the y axis
    // (0, 2, 0), so angle 0 falls on p.
    m_centre = foot;
    m_xAxis = p - foot;
    m_yAxis = CrossProduct(axis.getDirection(), m_xAxis);
}

QEL_Ellipse3d::QEL_Ellipse3d(QEL_Plane const& plane, QEL_Ellipse2d_ptr const& e)
    : Shell(plane.getOrigin(), QEL_3dVector::Zero, QEL_3dVector::Zero, 0.0, qel_detail::AngleParameter::FULL_TURN)
{
    if (e.IsNull())
        return;
    const QEL_2dPoint& c = e->getCenter();
    const QEL_2dVector& x = e->getXAxis();
    const QEL_2dVector& y = e->getYAxis();
    m_centre = plane.getPointAt(c.x, c.y);
    // Axis vectors are combined from the plane's directions alone; getPointAt, used for the
    // centre, would add the plane's origin to them.
    m_xAxis = x.x * plane.getXAxis() + x.y * plane.getYAxis();
    m_yAxis = y.x * plane.getXAxis() + y.y * plane.getYAxis();
    m_angles = qel_detail::AngleParameter(e->getAngleLimits(), e->getDomain());
    m_angles.setSnapTolerance(e->getParameterSnapTolerance());
}

QEL_Ellipse3d::QEL_Ellipse3d(QEL_Plane const& plane, double a, double b, double a0, double a1)
    : Shell(plane.getOrigin(), a * plane.getXAxis(), b * plane.getYAxis(), a0, a1)
{
}
