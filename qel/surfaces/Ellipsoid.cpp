/*
 * Represents an ellipsoid by a centre and three axis vectors that may be skew, and evaluates it as
 * the image of the unit sphere. The box, transform, sphere test and normalize check isValid first,
 * since the axes can be written freely through the accessors; point and normal evaluation skip
 * that check. Angle tests share one tolerance, so the sphere test and normalize agree on what
 * counts as orthogonal.
 */
#include "qel/surfaces/Ellipsoid.h"

#include <cmath>

#include "qel/math/BoundingBox.h"
#include "qel/math/Plane.h"
#include "qel/math/Transformation3d.h"
#include "qel/math/Unset.h"
#include "qel/nurbs/detail/NurbsCurveShellImpl.h"

QEL_IMPLEMENT_CLASS(QEL_Ellipsoid)
QEL_IMPLEMENT_LIST(QEL_Ellipsoid_ptr)

namespace {

// A tenth of a degree, in radians.
const double AXIS_ANGLE_TOLERANCE = 0.0017453292519943296;
// Compared with a squared length, so the shortest accepted axis is about 1.22e-4 long.
const double MIN_SQUARED_LENGTH = 1.490116119385e-8;
const double SPHERE_LENGTH_TOLERANCE = 0.0001;

template <class T>
bool isSetAndFinite(T const& t)
{
    for (size_t c = 0; c < 3; ++c)
        if (!std::isfinite(t[c]) || t[c] == QEL_UNSET)
            return false;
    return true;
}

bool isProperAxis(QEL_3dVector const& a)
{
    const double squared = a.LengthSqr();
    // Finite components can still overflow when squared, for example 1e200, hence the separate
    // test of the squared length.
    return isSetAndFinite(a) && squared > MIN_SQUARED_LENGTH && std::isfinite(squared);
}

} // namespace

QEL_Ellipsoid::QEL_Ellipsoid()
    : m_center(QEL_3dPoint::Origin), m_xAxis(QEL_3dVector::Zero), m_yAxis(QEL_3dVector::Zero),
      m_zAxis(QEL_3dVector::Zero)
{
}

QEL_Ellipsoid::QEL_Ellipsoid(QEL_3dPoint const& centre, QEL_3dVector const& x, QEL_3dVector const& y,
                             QEL_3dVector const& z)
    : m_center(centre), m_xAxis(x), m_yAxis(y), m_zAxis(z)
{
}

// A zero factor gives a zero axis, which isValid then rejects.
QEL_Ellipsoid::QEL_Ellipsoid(QEL_Plane const& plane, double a, double b, double c)
    : m_center(plane.getOrigin()), m_xAxis(a * plane.getXAxis()), m_yAxis(b * plane.getYAxis()),
      m_zAxis(c * plane.getNormal())
{
}

QEL_Ellipsoid::QEL_Ellipsoid(const QEL_Ellipsoid& other)
    : QEL_Geometry3d(other), m_center(other.m_center), m_xAxis(other.m_xAxis), m_yAxis(other.m_yAxis),
      m_zAxis(other.m_zAxis)
{
}

QEL_Ellipsoid& QEL_Ellipsoid::operator=(const QEL_Ellipsoid& other)
{
    QEL_Geometry3d::operator=(other);
    m_center = other.m_center;
    m_xAxis = other.m_xAxis;
    m_yAxis = other.m_yAxis;
    m_zAxis = other.m_zAxis;
    return *this;
}

QEL_Ellipsoid::~QEL_Ellipsoid() = default;

bool QEL_Ellipsoid::isValid() const
{
    if (!isSetAndFinite(m_center) || !isProperAxis(m_xAxis) || !isProperAxis(m_yAxis) || !isProperAxis(m_zAxis))
        return false;
    return !m_xAxis.isParallel(m_yAxis, AXIS_ANGLE_TOLERANCE) && !m_yAxis.isParallel(m_zAxis, AXIS_ANGLE_TOLERANCE) &&
           !m_zAxis.isParallel(m_xAxis, AXIS_ANGLE_TOLERANCE);
}

QEL_Geometry_ptr QEL_Ellipsoid::clone() const { return qel_detail::nurbs_shell::cloneOf(*this); }

bool QEL_Ellipsoid::getBoundingBox(QEL_BoundingBox3d& box) const
{
    box.reset();
    if (!isValid())
        return false;
    // Coordinate k of a surface point is the centre's plus the dot product of a unit vector with
    // (X_k, Y_k, Z_k), whose maximum is that triple's length. X = (3, 0, 0), Y = (4, 2, 0), Z =
    // (0, 0, 1) give a half extent of 5 along the first coordinate.
    QEL_3dVector half;
    for (size_t k = 0; k < 3; ++k)
        half[k] = std::sqrt(m_xAxis[k] * m_xAxis[k] + m_yAxis[k] * m_yAxis[k] + m_zAxis[k] * m_zAxis[k]);
    box.expandBy(m_center - half);
    box.expandBy(m_center + half);
    return true;
}

bool QEL_Ellipsoid::transform(QEL_Transformation3d const& trafo)
{
    if (!isValid())
        return false;
    trafo.applyTrafo(m_center);
    trafo.applyTrafo(m_xAxis);
    trafo.applyTrafo(m_yAxis);
    trafo.applyTrafo(m_zAxis);
    return true;
}

bool QEL_Ellipsoid::isSphere() const
{
    if (!isValid())
        return false;
    if (!m_xAxis.isOrthogonal(m_yAxis, AXIS_ANGLE_TOLERANCE) || !m_yAxis.isOrthogonal(m_zAxis, AXIS_ANGLE_TOLERANCE) ||
        !m_zAxis.isOrthogonal(m_xAxis, AXIS_ANGLE_TOLERANCE))
        return false;
    const double x = m_xAxis.Length(), y = m_yAxis.Length(), z = m_zAxis.Length();
    // All three pairs are compared because closeness within a tolerance does not carry over: with
    // lengths 1, 1.00008 and 1.00016 both neighbouring pairs pass, but the outer pair differs by
    // 0.00016.
    return std::fabs(x - y) <= SPHERE_LENGTH_TOLERANCE && std::fabs(y - z) <= SPHERE_LENGTH_TOLERANCE &&
           std::fabs(z - x) <= SPHERE_LENGTH_TOLERANCE;
}

QEL_3dPoint QEL_Ellipsoid::getPointAt(double u, double v) const
{
    const double cu = std::cos(u), su = std::sin(u), cv = std::cos(v), sv = std::sin(v);
    return m_center + (cu * cv) * m_xAxis + (su * cv) * m_yAxis + sv * m_zAxis;
}

QEL_3dVector QEL_Ellipsoid::getNormalAt(double u, double v) const
{
    const double cu = std::cos(u), su = std::sin(u), cv = std::cos(v), sv = std::sin(v);
    // The normal comes from the partial derivatives because on a general ellipsoid it does not
    // point along the radius. At u = v = 0 they are Y and Z, so the result lies along Y x Z.
    const QEL_3dVector pu = (-su * cv) * m_xAxis + (cu * cv) * m_yAxis;
    const QEL_3dVector pv = (-cu * sv) * m_xAxis + (-su * sv) * m_yAxis + cv * m_zAxis;
    return CrossProduct(pu, pv).normalize();
}

bool QEL_Ellipsoid::normalize()
{
    if (!isValid())
        return false;
    // Orthogonal axes return here in their present order, so lengths 1, 2, 3 stay that way;
    // callers cannot count on X being the longest after a true result.
    if (m_xAxis.isOrthogonal(m_yAxis, AXIS_ANGLE_TOLERANCE) && m_yAxis.isOrthogonal(m_zAxis, AXIS_ANGLE_TOLERANCE) &&
        m_zAxis.isOrthogonal(m_xAxis, AXIS_ANGLE_TOLERANCE))
        return true;
    alignPrincipalAxes();
    return true;
}
