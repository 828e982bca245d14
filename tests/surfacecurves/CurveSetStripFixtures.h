#pragma once

#include <cmath>
#include <cstddef>
#include <vector>

#include "qel/foundation/PointNets.h"
#include "qel/geometry/Surface3dPoint.h"
#include "qel/math/3dPoint.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsCurve1d.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "support/TestCurves.h"

// Surfaces, curves and partial-derivative readers for the curve-set strip and curve on strip tests.
namespace strip_test {

using qel_test::adopt;

inline QEL_ListOfDouble values(std::vector<double> const& v)
{
    QEL_ListOfDouble list(v.size());
    for (double x : v)
        list.Append(x);
    return list;
}

inline QEL_ListOfSizeType counts(std::vector<std::size_t> const& v)
{
    QEL_ListOfSizeType list(v.size());
    for (std::size_t x : v)
        list.Append(x);
    return list;
}

// A clamped knot vector of the degree over [0, 1] with the given inner knots.
inline QEL_KnotVector clamped(std::size_t degree, std::vector<double> const& inner)
{
    std::vector<double> v{0.0};
    std::vector<std::size_t> m{degree};
    for (double x : inner) {
        v.push_back(x);
        m.push_back(1);
    }
    v.push_back(1.0);
    m.push_back(degree);
    return QEL_KnotVector(degree, values(v), counts(m));
}

// A curved net over the knot vectors: no two control points in a plane by accident.
inline QEL_NurbsSurface3d_ptr patch(QEL_KnotVector const& ku, QEL_KnotVector const& kv, bool rational = false)
{
    const std::size_t nu = ku.getControlPointCount(), nv = kv.getControlPointCount();
    MatrixOfQEL_3dPoint net(nu, nv);
    QEL_MatrixOfDouble weights(nu, nv);
    for (std::size_t i = 0; i < nu; ++i)
        for (std::size_t j = 0; j < nv; ++j) {
            const double x = static_cast<double>(i), y = static_cast<double>(j);
            net(i, j) = QEL_3dPoint(x + 0.2 * std::sin(1.3 * y + 0.4 * x), y + 0.15 * std::cos(0.7 * x * y + 1.0),
                                    0.4 * std::sin(x + 2.0 * y) + 0.1 * x * y);
            weights(i, j) = 1.0 + 0.3 * std::sin(1.7 * x + 0.9 * y + 0.5) * 0.9;
        }
    return adopt<QEL_NurbsSurface3d_ptr>(new QEL_NurbsSurface3d(ku, kv, &net, rational ? &weights : nullptr));
}

// The partial of order a in u and b in v.
inline QEL_3dVector partial(QEL_NurbsSurface3d_ptr const& s, double u, double v, std::size_t a, std::size_t b,
                            QEL_LimitSide su = QEL_LIMIT_FROM_BELOW, QEL_LimitSide sv = QEL_LIMIT_FROM_BELOW)
{
    double buffer[3 * 15];
    if (!s->evaluate3d(u, v, buffer, 4, su, sv))
        return QEL_3dVector::Unset;
    const std::size_t k = a + b;
    const std::size_t index = k * (k + 1) / 2 + b;
    return QEL_3dVector(buffer[3 * index], buffer[3 * index + 1], buffer[3 * index + 2]);
}

// The partial of the strip along side `side` at its parameter t: order i across into the surface,
// j along the side.
inline QEL_3dVector borderPartial(QEL_NurbsSurface3d_ptr const& s, int side, double t, std::size_t i, std::size_t j)
{
    const double sign = (side == 1 || side == 2) && i % 2 ? -1.0 : 1.0;
    switch (side) {
    case 0: return partial(s, t, 0.0, j, i, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_ABOVE) * sign;
    case 1: return partial(s, 1.0, t, i, j, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW) * sign;
    case 2: return partial(s, t, 1.0, j, i, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW) * sign;
    default: return partial(s, 0.0, t, i, j, QEL_LIMIT_FROM_ABOVE, QEL_LIMIT_FROM_BELOW) * sign;
    }
}

inline QEL_Curve3d_ptr line(QEL_3dPoint a, QEL_3dPoint b, QEL_Interval d = QEL_Interval(0.0, 1.0))
{
    return adopt<QEL_Curve3d_ptr>(new QEL_NurbsCurve3d(a, b, d));
}

// The scalar line from a to b over the domain.
inline QEL_Curve1d_ptr line1(double a, double b, QEL_Interval d)
{
    return adopt<QEL_Curve1d_ptr>(new QEL_NurbsCurve1d(a, b, d));
}

// A cubic space curve on three spans with uneven knots.
inline QEL_Curve3d_ptr wavyCurve()
{
    const QEL_KnotVector k = clamped(3, {0.2, 0.7});
    ListOfQEL_3dPoint p(k.getControlPointCount());
    for (std::size_t i = 0; i < k.getControlPointCount(); ++i) {
        const double x = static_cast<double>(i);
        p.Append(QEL_3dPoint(x, 0.5 * std::sin(x), 0.3 * std::cos(1.5 * x)));
    }
    return adopt<QEL_Curve3d_ptr>(new QEL_NurbsCurve3d(k, &p, nullptr));
}

inline double distance(QEL_3dVector const& a, QEL_3dVector const& b)
{
    return (a - b).Length();
}

} // namespace strip_test
