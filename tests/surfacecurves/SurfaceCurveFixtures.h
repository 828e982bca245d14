#pragma once

#include <cmath>
#include <vector>

#include "qel/foundation/PointNets.h"
#include "qel/math/2dPoint.h"
#include "qel/math/3dPoint.h"
#include "qel/math/Interval.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/surfacecurves/CurveOnSurface3d.h"
#include "support/PointLists.h"

// Surfaces and parameter curves with closed forms, for the surface-curve tests.
namespace surface_curve_test {

const double PI = 3.14159265358979323846;

// The bilinear patch (0,0,0), (1,0,0), (1,1,1), (0,1,0) over [0, 1]^2: S = (u, v, uv).
inline QEL_NurbsSurface3d_ptr bilinear()
{
    QEL_NurbsSurface3d_ptr s;
    s.Create(new QEL_NurbsSurface3d(QEL_3dPoint(0, 0, 0), QEL_3dPoint(1, 0, 0), QEL_3dPoint(1, 1, 1),
                                    QEL_3dPoint(0, 1, 0), QEL_Interval(0, 1), QEL_Interval(0, 1)));
    return s;
}

// The plane z = 0 with u = x, v = y over [a, b]^2.
inline QEL_NurbsSurface3d_ptr plane(double a, double b)
{
    QEL_NurbsSurface3d_ptr s;
    s.Create(new QEL_NurbsSurface3d(QEL_3dPoint(a, a, 0), QEL_3dPoint(b, a, 0), QEL_3dPoint(b, b, 0),
                                    QEL_3dPoint(a, b, 0), QEL_Interval(a, b), QEL_Interval(a, b)));
    return s;
}

// The unit cylinder about z, rational quadratic in u over [0, 1] (four quarter arcs), linear
// in v over [0, 1] (z = v).
inline QEL_NurbsSurface3d_ptr cylinder()
{
    const QEL_KnotVector ku(2, qel_test::doubles({0, 0.25, 0.5, 0.75, 1}), [] {
        QEL_ListOfSizeType m;
        for (size_t k : {2, 2, 2, 2, 2})
            m.Append(k);
        return m;
    }());
    const QEL_KnotVector kv(1, QEL_Interval(0, 1));
    const double x[9] = {1, 1, 0, -1, -1, -1, 0, 1, 1};
    const double y[9] = {0, 1, 1, 1, 0, -1, -1, -1, 0};
    const double h = std::sqrt(0.5);
    MatrixOfQEL_3dPoint net(9, 2);
    QEL_MatrixOfDouble weights(9, 2);
    for (size_t i = 0; i < 9; ++i)
        for (size_t j = 0; j < 2; ++j) {
            net(i, j) = QEL_3dPoint(x[i], y[i], static_cast<double>(j));
            weights(i, j) = i % 2 ? h : 1.0;
        }
    QEL_NurbsSurface3d_ptr s;
    s.Create(new QEL_NurbsSurface3d(ku, kv, &net, &weights));
    return s;
}

// The Bezier curve through the control points.
inline QEL_NurbsCurve2d_ptr bezier2(std::vector<QEL_2dPoint> const& points,
                                    QEL_Interval const& domain = QEL_Interval(0, 1))
{
    const ListOfQEL_2dPoint list = qel_test::points2(points);
    QEL_NurbsCurve2d_ptr c;
    c.Create(new QEL_NurbsCurve2d(QEL_KnotVector(points.size() - 1, domain), &list, nullptr));
    return c;
}

inline QEL_NurbsCurve2d_ptr segment2(QEL_2dPoint const& a, QEL_2dPoint const& b,
                                     QEL_Interval const& domain = QEL_Interval(0, 1))
{
    QEL_NurbsCurve2d_ptr c;
    c.Create(new QEL_NurbsCurve2d(a, b, domain));
    return c;
}

inline QEL_CurveOnSurface3d_ptr on(QEL_Curve2d_ptr const& curve, QEL_Surface3d_ptr const& surface)
{
    QEL_CurveOnSurface3d_ptr c;
    c.Create(new QEL_CurveOnSurface3d(curve, surface, QEL_2dVector::Unset, false));
    return c;
}

inline void expectNear(QEL_3dVector const& a, QEL_3dVector const& b, double tol)
{
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(a[k], b[k], tol) << "coordinate " << k;
}

} // namespace surface_curve_test

namespace surface_curve_test {

// Smart pointers adopting a new object.
inline QEL_CurveOnSurface3d_ptr own(QEL_CurveOnSurface3d* p)
{
    QEL_CurveOnSurface3d_ptr c;
    c.Create(p);
    return c;
}
inline QEL_Curve2d_ptr own2d(QEL_Curve2d* p)
{
    QEL_Curve2d_ptr c;
    c.Create(p);
    return c;
}

} // namespace surface_curve_test
