#pragma once

#include <cmath>
#include <initializer_list>
#include <vector>

#include "support/PointLists.h"
#include "qel/math/Interval.h"
#include "qel/math/Plane.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/operators/Curve3dConnectOperator.h"
#include "qel/surfacecurves/CylinderStrip.h"

// Rails and strips for the chain creators: straight pieces on chosen domains and arcs of circles.
namespace chain_test {

constexpr double kPi = 3.14159265358979323846;
constexpr std::size_t kNone = static_cast<std::size_t>(-2);

inline QEL_Curve3d_ptr line(QEL_3dPoint const& a, QEL_3dPoint const& b, double t0 = 0.0, double t1 = 1.0)
{
    QEL_NurbsCurve3d_ptr c;
    c.Create(new QEL_NurbsCurve3d(a, b, QEL_Interval(t0, t1)));
    return QEL_Curve3d_ptr(c);
}

// The arc of the circle of radius r about (0, 0, z) from angle a0 to a1, on the domain [t0, t1].
inline QEL_Curve3d_ptr arc(double z, double r, double a0, double a1, double t0, double t1)
{
    QEL_NurbsCurve3d_ptr c;
    c.Create(new QEL_NurbsCurve3d());
    c->createArc(QEL_Plane(QEL_3dPoint(0, 0, z), QEL_3dVector::XAxis, QEL_3dVector::YAxis), r, a0, a1, false, 1e-12);
    c->setDomain(QEL_Interval(t0, t1));
    return QEL_Curve3d_ptr(c);
}

// Consecutive pieces along the polygon, piece k on [k, k + 1].
inline ListOfQEL_Curve3d_ptr polygon(std::initializer_list<QEL_3dPoint> corners)
{
    ListOfQEL_Curve3d_ptr out;
    QEL_3dPoint const* prev = nullptr;
    double t = 0.0;
    for (QEL_3dPoint const& p : corners) {
        if (prev) {
            out.Append(line(*prev, p, t, t + 1.0));
            t += 1.0;
        }
        prev = &p;
    }
    return out;
}

// Degree-1 pieces through the given corner lists, piece k on [k, k + 1].
inline ListOfQEL_Curve3d_ptr pieces(std::initializer_list<std::initializer_list<QEL_3dPoint>> corners)
{
    ListOfQEL_Curve3d_ptr out;
    double t = 0.0;
    for (auto const& list : corners) {
        ListOfQEL_3dPoint points;
        for (QEL_3dPoint const& p : list)
            points.Append(p);
        QEL_NurbsCurve3d_ptr c;
        c.Create(new QEL_NurbsCurve3d());
        c->createClampedUniformCurve(1, points, QEL_Interval(t, t + 1.0));
        out.Append(QEL_Curve3d_ptr(c));
        t += 1.0;
    }
    return out;
}

// Corner k of the square about (0, 0, z) with corners on the unit axes, counter-clockwise.
inline QEL_3dPoint corner(double z, int k)
{
    static const double xs[4] = {1.0, 0.0, -1.0, 0.0};
    static const double ys[4] = {0.0, 1.0, 0.0, -1.0};
    return QEL_3dPoint(xs[((k % 4) + 4) % 4], ys[((k % 4) + 4) % 4], z);
}

inline ListOfQEL_Strip_ptr strips(ListOfQEL_Curve3d_ptr const& curves)
{
    ListOfQEL_Strip_ptr out;
    for (std::size_t k = 0; k < curves.size(); ++k) {
        QEL_CylinderStrip_ptr s;
        s.Create(new QEL_CylinderStrip(curves[k], QEL_3dVector::ZAxis));
        out.Append(QEL_Strip_ptr(s));
    }
    return out;
}

} // namespace chain_test
