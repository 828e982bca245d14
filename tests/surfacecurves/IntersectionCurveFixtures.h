#pragma once

// Surface pairs whose intersections have closed forms, for the intersection and offset curve
// tests, and a fixture that puts the Newton stand-ins in place.
#include <gtest/gtest.h>

#include <cmath>

#include "qel/foundation/PointNets.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/surfacecurves/SurfaceIntersectionCurve.h"

#include "IntersectionStandIns.h"
#include "SurfaceCurveFixtures.h"
#include "support/PointLists.h"

namespace intersection_test {

inline QEL_Surface3d_ptr patch(QEL_3dPoint const& p00, QEL_3dPoint const& p10, QEL_3dPoint const& p11,
                               QEL_3dPoint const& p01, QEL_Interval const& du, QEL_Interval const& dv)
{
    QEL_Surface3d_ptr s;
    s.Create(new QEL_NurbsSurface3d(p00, p10, p11, p01, du, dv));
    return s;
}

// The plane z = x with u = x, v = y over [-2, 2]^2.
inline QEL_Surface3d_ptr planeZx()
{
    return patch(QEL_3dPoint(-2, -2, -2), QEL_3dPoint(2, -2, 2), QEL_3dPoint(2, 2, 2), QEL_3dPoint(-2, 2, -2),
                 QEL_Interval(-2, 2), QEL_Interval(-2, 2));
}

// The plane x = 0.3 with u = y, v = z over [-1, 1]^2.
inline QEL_Surface3d_ptr planeX()
{
    return patch(QEL_3dPoint(0.3, -1, -1), QEL_3dPoint(0.3, 1, -1), QEL_3dPoint(0.3, 1, 1), QEL_3dPoint(0.3, -1, 1),
                 QEL_Interval(-1, 1), QEL_Interval(-1, 1));
}

// The unit cylinder about z, four rational quarter arcs in u over [0, 1] (u = 0 at (1, 0, z)),
// z = v over [zMin, zMax].
inline QEL_Surface3d_ptr cylinder(double zMin, double zMax)
{
    QEL_ListOfSizeType m;
    for (size_t k : {2, 2, 2, 2, 2})
        m.Append(k);
    const QEL_KnotVector ku(2, qel_test::doubles({0, 0.25, 0.5, 0.75, 1}), m);
    const QEL_KnotVector kv(1, QEL_Interval(zMin, zMax));
    const double x[9] = {1, 1, 0, -1, -1, -1, 0, 1, 1};
    const double y[9] = {0, 1, 1, 1, 0, -1, -1, -1, 0};
    const double h = std::sqrt(0.5);
    MatrixOfQEL_3dPoint net(9, 2);
    QEL_MatrixOfDouble weights(9, 2);
    for (size_t i = 0; i < 9; ++i)
        for (size_t j = 0; j < 2; ++j) {
            net(i, j) = QEL_3dPoint(x[i], y[i], j == 0 ? zMin : zMax);
            weights(i, j) = i % 2 ? h : 1.0;
        }
    QEL_Surface3d_ptr s;
    s.Create(new QEL_NurbsSurface3d(ku, kv, &net, &weights));
    return s;
}

// The paraboloid z = x^2 + y^2 - 1 with u = x, v = y over [-2, 2]^2 (biquadratic).
inline QEL_Surface3d_ptr paraboloid()
{
    const QEL_KnotVector k(2, QEL_Interval(-2, 2));
    const double c[3] = {-2, 0, 2}, sq[3] = {4, -4, 4};
    MatrixOfQEL_3dPoint net(3, 3);
    for (size_t i = 0; i < 3; ++i)
        for (size_t j = 0; j < 3; ++j)
            net(i, j) = QEL_3dPoint(c[i], c[j], sq[i] + sq[j] - 1);
    QEL_Surface3d_ptr s;
    s.Create(new QEL_NurbsSurface3d(k, k, &net, nullptr));
    return s;
}

// The parabolic cylinder (u, v, v^2) over [-1, 1] x [0, 1].
inline QEL_Surface3d_ptr parabolicCylinder()
{
    const QEL_KnotVector ku(1, QEL_Interval(-1, 1)), kv(2, QEL_Interval(0, 1));
    const double y[3] = {0, 0.5, 1}, z[3] = {0, 0, 1};
    MatrixOfQEL_3dPoint net(2, 3);
    for (size_t i = 0; i < 2; ++i)
        for (size_t j = 0; j < 3; ++j)
            net(i, j) = QEL_3dPoint(i == 0 ? -1.0 : 1.0, y[j], z[j]);
    QEL_Surface3d_ptr s;
    s.Create(new QEL_NurbsSurface3d(ku, kv, &net, nullptr));
    return s;
}

inline QEL_SurfaceIntersectionCurve_ptr intersect(QEL_Surface3d_ptr const& a, QEL_Surface3d_ptr const& b,
                                                  QEL_2dPoint const* p0, QEL_2dPoint const* p1, int index = 0)
{
    QEL_SurfaceIntersectionCurve_ptr c;
    c.Create(new QEL_SurfaceIntersectionCurve(a, b, p0, p1, index));
    return c;
}

// The Newton stand-ins in place for each test.
class StandIns : public ::testing::Test {
protected:
    void SetUp() override { install(); }
    void TearDown() override { uninstall(); }
};

} // namespace intersection_test
