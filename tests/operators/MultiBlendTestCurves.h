#pragma once

#include <cmath>
#include <cstddef>
#include <vector>

#include "qel/geometry/Curve3d.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "support/PointLists.h"

// Boundary curves of holes for the multi-blend tests.
namespace qel_test {
namespace multiblend {

inline QEL_Curve3d_ptr bezier(std::vector<QEL_3dPoint> const& points)
{
    const ListOfQEL_3dPoint net = qel_test::points3(points);
    QEL_Curve3d_ptr curve;
    curve.Create(new QEL_NurbsCurve3d(QEL_KnotVector(points.size() - 1, QEL_Interval::Unit), &net, nullptr));
    return curve;
}

// The closed polygon through the corners, one straight curve per side.
inline ListOfQEL_Curve3d_ptr polygon(std::vector<QEL_3dPoint> const& corners, bool closed = true)
{
    ListOfQEL_Curve3d_ptr curves;
    const std::size_t sides = closed ? corners.size() : corners.size() - 1;
    for (std::size_t i = 0; i < sides; ++i)
        curves.Append(bezier({corners[i], corners[(i + 1) % corners.size()]}));
    return curves;
}

inline const std::vector<QEL_3dPoint> kSquare = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};

// The unit circle in z = 0 as the 9-point rational quadratic, a quarter per quarter domain.
inline QEL_Curve3d_ptr circle()
{
    const double w = std::sqrt(0.5);
    const ListOfQEL_3dPoint net = qel_test::points3(
        {{1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {-1, 1, 0}, {-1, 0, 0}, {-1, -1, 0}, {0, -1, 0}, {1, -1, 0}, {1, 0, 0}});
    const QEL_ListOfDouble weights = qel_test::doubles({1, w, 1, w, 1, w, 1, w, 1});
    const QEL_ListOfDouble knots = qel_test::doubles({0, 0, 0.25, 0.25, 0.5, 0.5, 0.75, 0.75, 1, 1});
    QEL_Curve3d_ptr c;
    c.Create(new QEL_NurbsCurve3d(QEL_KnotVector(2, knots), &net, &weights));
    return c;
}

// A closed cubic B-spline whose ends meet with equal tangents and speeds, symmetric about the
// x axis.
inline QEL_Curve3d_ptr smoothLoop()
{
    const ListOfQEL_3dPoint net =
        qel_test::points3({{1, 0, 0}, {1, 1, 0}, {-1, 1, 0}, {-1, -1, 0}, {1, -1, 0}, {1, 0, 0}});
    const QEL_ListOfDouble knots = qel_test::doubles({0, 0, 0, 1.0 / 3.0, 2.0 / 3.0, 1, 1, 1});
    QEL_Curve3d_ptr c;
    c.Create(new QEL_NurbsCurve3d(QEL_KnotVector(3, knots), &net, nullptr));
    return c;
}

inline ListOfQEL_Curve3d_ptr curvesOf(std::vector<QEL_Curve3d_ptr> const& curves)
{
    return qel_test::listOf<ListOfQEL_Curve3d_ptr>(curves);
}

// A drop: one closed cubic whose ends meet at a corner.
inline ListOfQEL_Curve3d_ptr drop()
{
    return curvesOf({bezier({{0, 0, 0}, {3, -2, 0}, {3, 2, 0}, {0, 0, 0}})});
}

// An eye: two arcs between (-1, 0, 0) and (1, 0, 0), meeting at corners.
inline ListOfQEL_Curve3d_ptr eye()
{
    return curvesOf({bezier({{-1, 0, 0}, {0, 1, 0}, {1, 0, 0}}), bezier({{1, 0, 0}, {0, -1, 0}, {-1, 0, 0}})});
}

inline ListOfQEL_Curve3d_ptr regularPolygon(std::size_t n, QEL_3dPoint const& centre = QEL_3dPoint(0, 0, 0))
{
    std::vector<QEL_3dPoint> corners;
    for (std::size_t i = 0; i < n; ++i) {
        const double a = 2.0 * 3.14159265358979323846 * static_cast<double>(i) / static_cast<double>(n);
        corners.push_back(centre + QEL_3dVector(std::cos(a), std::sin(a), 0));
    }
    return polygon(corners);
}

} // namespace multiblend
} // namespace qel_test
