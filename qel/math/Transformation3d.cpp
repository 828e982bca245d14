/*
 * Builds affine maps of space from three blocks: uniform scaling, scaling along a normal, and a
 * screw about an axis. Each block resets the matrix to the identity before filling it, so it
 * replaces the map rather than adding to it; combined maps are built in separate objects and
 * joined with appendTrafo. The scaling factor is read back from the eigenvalues of the linear
 * part.
 */
#include "qel/math/Transformation3d.h"

#include "qel/foundation/ListOfNumbers.h"
#include "qel/math/AlgebraUtils.h"
#include "qel/math/CoordinateSystem.h"
#include "qel/math/Plane.h"

#include <cmath>

QEL_Transformation3d::QEL_Transformation3d(const QEL_3dVector& t)
{
    for (size_t i = 0; i < 3; ++i)
        m_matrix[i][3] = t[i];
}

QEL_Transformation3d::QEL_Transformation3d(const QEL_3dPoint& center, double factor) { setScaling(center, factor); }

QEL_Transformation3d::QEL_Transformation3d(const QEL_Plane& plane, double factor)
{
    setAlongNormal(plane.getOrigin(), plane.getNormal(), factor);
}

QEL_Transformation3d::QEL_Transformation3d(const QEL_3dPoint& point, const QEL_3dVector& axis, double angle,
                                           double radialScale, double shift)
{
    setScrew(point, axis, angle, radialScale, shift);
}

// The delegated constructor has already stored the translation p0 -> p1. What is appended
// afterwards fixes p1, so p0 still ends there. Example: p0 = p1 = (0, 0, 0), p2 = (1, 0, 0), p3 =
// (0, 2, 0) gives a quarter turn about z with s = 2.
QEL_Transformation3d::QEL_Transformation3d(const QEL_3dPoint& p0, const QEL_3dPoint& p1, const QEL_3dPoint& p2,
                                           const QEL_3dPoint& p3, bool uniform)
    : QEL_Transformation3d(p1 - p0)
{
    const QEL_3dVector move = p1 - p0;
    // Equals b - a, the change of the direction vector. When it is negligible the translation
    // alone already takes p2 to p3.
    const QEL_3dVector w = p3 - p2 - move;
    if (!(w * w > kSingular))
        return;
    const QEL_3dVector a = p2 - p0;
    const QEL_3dVector b = p3 - p1;
    const QEL_3dVector axis = CrossProduct(a, b);
    double s = b.Length() / a.Length();
    QEL_Transformation3d second;
    // A vanishing cross product gives no usable turning axis, so this case must be handled before
    // setScrew.
    if (!(axis * axis > kSingular)) {
        // Parallel directions: only a scaling, negative when they point apart.
        if (a * b < 0.0)
            s = -s;
        if (uniform)
            second.setScaling(p1, s);
        else
            second.setAlongNormal(p1, a, s);
        appendTrafo(second);
        return;
    }
    // The axis a x b is perpendicular to both directions, so a right-handed turn by the angle
    // between them carries a onto the direction of b.
    const double angle = a.Angle(b);
    if (uniform) {
        // The screw's radial scale would leave lengths along the axis unchanged, so the uniform
        // case turns with scale 1 and scales about p1 separately.
        second.setScrew(p1, axis, angle, 1.0, 0.0);
        appendTrafo(second);
        QEL_Transformation3d scaling;
        scaling.setScaling(p1, s);
        appendTrafo(scaling);
    } else {
        second.setScrew(p1, axis, angle, s, 0.0);
        appendTrafo(second);
    }
}


QEL_Transformation3d::QEL_Transformation3d(const QEL_CoordinateSystem3d& from, const QEL_CoordinateSystem3d& to)
{
    setFrameMap(from, to);
}

void QEL_Transformation3d::setScaling(const QEL_3dPoint& center, double factor)
{
    setIdentity();
    for (size_t i = 0; i < 3; ++i) {
        m_matrix[i][i] = factor;
        m_matrix[i][3] = (1.0 - factor) * center[i];
    }
}

// L = I - c P and t = c (o . n) / |n|^2 n, with P = n n^T / |n|^2 and c = 1 - factor.
void QEL_Transformation3d::setAlongNormal(const QEL_3dPoint& origin, const QEL_3dVector& n, double factor)
{
    // Comes before the length test so that a normal that is too short yields the identity,
    // whatever the matrix held before.
    setIdentity();
    const double lengthSqr = n * n;
    if (!(lengthSqr >= kSingular))
        return;
    const double c = 1.0 - factor;
    // The plane's offset along n, already divided by |n|^2, so n need not be a unit vector.
    const double on = (origin - QEL_3dPoint::Origin) * n / lengthSqr;
    for (size_t i = 0; i < 3; ++i) {
        for (size_t j = 0; j < 3; ++j)
            m_matrix[i][j] = (i == j ? 1.0 : 0.0) - c * n[i] * n[j] / lengthSqr;
        m_matrix[i][3] = c * on * n[i];
    }
}

// With u the unit axis, Q = I - u u^T, K the cross-product matrix of u and
// W = radialScale (cos(angle) Q + sin(angle) K): L = u u^T + W and t = shift u + (Q - W) point.
void QEL_Transformation3d::setScrew(const QEL_3dPoint& point, const QEL_3dVector& axis, double angle,
                                    double radialScale, double shift)
{
    setIdentity();
    const double lengthSqr = axis * axis;
    if (!(lengthSqr >= kSingular))
        return;
    // uu is the projection onto the axis only for a unit vector, hence the normalization.
    const QEL_3dVector u = axis / std::sqrt(lengthSqr);
    const double k[3][3] = {{0.0, -u[2], u[1]}, {u[2], 0.0, -u[0]}, {-u[1], u[0], 0.0}};
    const double c = std::cos(angle), s = std::sin(angle);
    for (size_t i = 0; i < 3; ++i) {
        double t = shift * u[i];
        for (size_t j = 0; j < 3; ++j) {
            const double uu = u[i] * u[j];
            const double q = (i == j ? 1.0 : 0.0) - uu;
            const double w = radialScale * (c * q + s * k[i][j]);
            m_matrix[i][j] = uu + w;
            // Adds (Q - W) point, which cancels the turn and radial scaling for points on the
            // line: they move by shift alone.
            t += (q - w) * point[j];
        }
        m_matrix[i][3] = t;
    }
}

double QEL_Transformation3d::getScalingFactor() const
{
    const double(&m)[4][4] = m_matrix;
    const double trace = m[0][0] + m[1][1] + m[2][2];
    // The sum of the three principal 2 x 2 minors, I2 in the polynomial below.
    const double minors = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) + (m[0][0] * m[2][2] - m[0][2] * m[2][0]) +
                          (m[1][1] * m[2][2] - m[1][2] * m[2][1]);
    QEL_ListOfDouble roots;
    // det L - I2 x + trace x^2 - x^3.
    QEL_AlgebraUtils::findRoots(evalDeterminant(), -minors, trace, -1.0, roots, false);
    // Fills up with zeros when fewer than three real roots are found; the loop skips zeros, so
    // they affect neither the product nor the root taken.
    roots.resize(3, 0.0);
    double product = 1.0;
    int nonzero = 0;
    for (size_t i = 0; i < 3; ++i) {
        if (roots[i] != 0.0) {
            product *= roots[i];
            ++nonzero;
        }
    }
    // Geometric mean of the nonzero magnitudes: eigenvalues 1, 2 and 4 give the cube root of 8,
    // which is 2.
    switch (nonzero) {
    case 1: return std::fabs(product);
    case 2: return std::sqrt(std::fabs(product));
    case 3: return std::pow(std::fabs(product), 1.0 / 3.0);
    default: return 0.0;
    }
}
