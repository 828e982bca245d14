/*
 * Builds clamped curves and surfaces with evenly spaced knots from bare control points, and boils
 * the comparison of a piece with its parent down to one number. The builders get their knots from
 * a degree, a point count and an interval, so knots and points agree in number by construction.
 * The deviation functions walk the piece's own domain and evaluate piece and parent at the same
 * parameter, which tests parametrization as well as shape. They assert nothing themselves; the
 * calling test sets the tolerance.
 */
#pragma once

// Builders and evaluation checks for the connection, splitting, blending and extrapolation tests.

#include "CompletionTruth.h"

#include "qel/foundation/PointNets.h"
#include "qel/math/Interval.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "support/PointLists.h"

#include <functional>
#include <vector>

namespace split_connect_test {

using completion_test::curve3;
using qel_test::doubles;
using qel_test::points2;
using qel_test::points3;
using completion_test::sameBits;
using completion_test::stored;
using completion_test::surface3;

// Clamped uniform over [a, b].
inline QEL_KnotVector uniform(size_t degree, size_t count, double a = 0.0, double b = 1.0)
{
    // count is the number of control points, not of knots: degree 3 with 5 points gives two spans,
    // broken at the middle of [a, b].
    return QEL_KnotVector(degree, count, QEL_Interval(a, b), true);
}

inline QEL_NurbsCurve3d_ptr clamped3(size_t degree, std::vector<QEL_3dPoint> const& points, double a = 0.0,
                                     double b = 1.0)
{
    return curve3(uniform(degree, points.size(), a, b), points);
}

inline QEL_NurbsCurve2d_ptr clamped2(size_t degree, std::vector<QEL_2dPoint> const& points, double a = 0.0,
                                     double b = 1.0)
{
    const ListOfQEL_2dPoint p = points2(points);
    QEL_NurbsCurve2d_ptr c;
    c.Create(new QEL_NurbsCurve2d(uniform(degree, points.size(), a, b), &p, nullptr));
    return c;
}

// The net f(i, j) over clamped uniform knots on [0, 1] x [0, 1] unless given.
inline QEL_NurbsSurface3d_ptr patch(size_t pu, size_t pv, size_t nu, size_t nv,
                                    std::function<QEL_3dPoint(size_t, size_t)> const& f,
                                    QEL_Interval const& du = QEL_Interval(0.0, 1.0),
                                    QEL_Interval const& dv = QEL_Interval(0.0, 1.0))
{
    // Rows follow u and columns v, so nu and nv must also be the counts given to the two knot
    // vectors below.
    MatrixOfQEL_3dPoint net(nu, nv);
    for (size_t i = 0; i < nu; ++i)
        for (size_t j = 0; j < nv; ++j)
            net(i, j) = f(i, j);
    return surface3(QEL_KnotVector(pu, nu, du, true), QEL_KnotVector(pv, nv, dv, true), net);
}

inline std::vector<QEL_3dPoint> points(QEL_NurbsCurve3d_ptr const& c)
{
    // The curve fills its own list type; the vector handed back is separate, so a test can keep it
    // after the curve changes.
    ListOfQEL_3dPoint l;
    c->getControlPoints(l);
    return l.Vector();
}
inline std::vector<QEL_2dPoint> points(QEL_NurbsCurve2d_ptr const& c)
{
    ListOfQEL_2dPoint l;
    c->getControlPoints(l);
    return l.Vector();
}

// The largest distance between the piece and the curve at samples over the piece's domain.
template <class Ptr>
double deviation(Ptr const& piece, Ptr const& curve, int samples = 17)
{
    const QEL_Interval d = piece->getDomain();
    double worst = 0.0;
    // Both ends are included, so 17 samples mean 18 parameters. As 17 is prime, the inner ones
    // miss the halves and quarters of the domain, where breaks tend to lie.
    for (int k = 0; k <= samples; ++k) {
        const double t = d[0] + (d[1] - d[0]) * k / samples;
        // The piece's parameter goes to the curve unchanged: a piece moved to another interval
        // shows a deviation even if its shape fits. Both take the limit from below, so a break is
        // read from the same side.
        worst = std::max(worst, piece->getPointAt(t, QEL_LIMIT_FROM_BELOW).Dist(curve->getPointAt(t, QEL_LIMIT_FROM_BELOW)));
    }
    return worst;
}

inline double surfaceDeviation(QEL_NurbsSurface3d_ptr const& piece, QEL_NurbsSurface3d_ptr const& surface)
{
    const QEL_Interval du = piece->getDomain(QEL_PARAM_U), dv = piece->getDomain(QEL_PARAM_V);
    double worst = 0.0;
    for (int a = 0; a <= 6; ++a)
        for (int b = 0; b <= 6; ++b) {
            // Seven values in each direction, 49 points with the four borders included.
            const double u = du[0] + (du[1] - du[0]) * a / 6.0, v = dv[0] + (dv[1] - dv[0]) * b / 6.0;
            QEL_3dPoint p, q;
            piece->evalPointAt(u, v, p);
            surface->evalPointAt(u, v, q);
            worst = std::max(worst, p.Dist(q));
        }
    return worst;
}

} // namespace split_connect_test
