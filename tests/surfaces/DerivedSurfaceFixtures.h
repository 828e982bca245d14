#pragma once

// Surfaces and checks shared by the tests of the sum, offset and tubular surfaces.

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <vector>

#include "RevolutionFixtures.h"
#include "qel/curves/Ellipse3d.h"
#include "qel/math/Plane.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/surfaces/RevolutionSurface.h"

namespace qel_test {

// The half circle of radius 1 about centre in the plane of x and y, from centre + x over
// centre + y to centre - x, parameterised by the angle in [0, pi].
inline QEL_Curve3d_ptr halfCircle(QEL_3dPoint const& centre, QEL_3dVector const& x, QEL_3dVector const& y)
{
    QEL_Curve3d_ptr c;
    c.Create(new QEL_Ellipse3d(QEL_Plane(centre, x, y), 1.0, 1.0, 0.0, PI));
    return c;
}

// The sphere of the given radius about the origin as a surface of revolution: u the longitude
// in [0, 2 pi], v the latitude angle in [0, pi] from the south pole; the normal points outwards.
inline QEL_Surface3d_ptr revolvedSphere(double radius)
{
    QEL_Curve3d_ptr meridian;
    meridian.Create(new QEL_Ellipse3d(QEL_Plane(QEL_3dPoint::Origin, QEL_3dVector(0, 0, -1), QEL_3dVector(1, 0, 0)),
                                      radius, radius, 0.0, PI));
    QEL_Surface3d_ptr s;
    s.Create(new QEL_RevolutionSurface(meridian, Z_AXIS, 0.0, TWO_PI));
    return s;
}

// The same sphere as a rational NURBS surface.
inline QEL_Surface3d_ptr nurbsSphere(double radius)
{
    QEL_NurbsSurface3d_ptr n;
    EXPECT_TRUE(revolvedSphere(radius)->createNurbsSurface(n));
    return QEL_Surface3d_ptr(n);
}

// A bicubic NURBS surface over [0, 1]^2 with an n x n net of a gently waved sheet.
inline QEL_NurbsSurface3d_ptr wavySheet(std::size_t n)
{
    QEL_NurbsSurface3d_ptr s;
    s.Create(new QEL_NurbsSurface3d(QEL_KnotVector(3, n, QEL_Interval(0.0, 1.0), true),
                                    QEL_KnotVector(3, n, QEL_Interval(0.0, 1.0), true), false));
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < n; ++j) {
            const double x = double(i) / double(n - 1);
            const double y = double(j) / double(n - 1);
            s->setControlPoint(i, j, QEL_3dPoint(x, y + 0.1 * x * x, 0.3 * std::sin(3 * x) * std::cos(2 * y)));
        }
    return s;
}

// Position and partials of the given depth, expected to succeed.
inline std::vector<double> evaluated(QEL_Surface3d const& s, double u, double v, std::size_t depth)
{
    std::vector<double> out(3 * (depth + 1) * (depth + 2) / 2, 99.0);
    EXPECT_TRUE(s.evaluate3d(u, v, out.data(), depth, BELOW, BELOW));
    return out;
}

inline void expectVectorNear(QEL_3dVector const& a, QEL_3dVector const& b, double tol)
{
    expectNear(QEL_3dPoint(a), QEL_3dPoint(b), tol);
}

} // namespace qel_test
