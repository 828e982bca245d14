/*
 * Gives the tests short ways to build curves and surfaces, to read back their raw doubles and to
 * evaluate them independently of the library. The builders curve3 and surface3 turn plain
 * containers into library objects; stored and sameBits then show whether an operation changed any
 * bit. The textbook overloads copy points, weights and knots into separate evaluators, and
 * derivatives runs the curve evaluator, so a library result can be judged without library
 * evaluation code.
 */
#pragma once

// Small builders and independent checks for the completion, merging and extension tests.

#include "fitting/AlignTruth.h"

#include "qel/foundation/ListOfNumbers.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "support/TextbookNurbsCurve.h"
#include "support/TextbookNurbsSurface.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace completion_test {

using align_test::clampedKnots;

// The result of getControlPoint is not looked at, so i and j must lie within the surface's control
// net.
inline QEL_3dPoint point(QEL_NurbsSurface3d_ptr const& s, size_t i, size_t j)
{
    QEL_3dPoint p;
    s->getControlPoint(i, j, p);
    return p;
}

// An empty weight list is passed on as a null pointer, which asks for a curve without weights.
// Otherwise there should be one weight per point.
inline QEL_NurbsCurve3d_ptr curve3(QEL_KnotVector const& knots, std::vector<QEL_3dPoint> const& points,
                                   std::vector<double> const& weights = {})
{
    ListOfQEL_3dPoint p(points.size());
    for (QEL_3dPoint const& x : points)
        p.Append(x);
    QEL_ListOfDouble w(weights.size());
    for (double x : weights)
        w.Append(x);
    QEL_NurbsCurve3d_ptr c;
    c.Create(new QEL_NurbsCurve3d(knots, &p, weights.empty() ? nullptr : &w));
    return c;
}

inline QEL_NurbsSurface3d_ptr surface3(QEL_KnotVector const& ku, QEL_KnotVector const& kv,
                                       MatrixOfQEL_3dPoint const& net, QEL_MatrixOfDouble const* weights = nullptr)
{
    QEL_NurbsSurface3d_ptr s;
    s.Create(new QEL_NurbsSurface3d(ku, kv, &net, weights));
    return s;
}

// The stored (homogeneous) doubles, for bit-for-bit comparisons.
template <class Core>
std::vector<double> storedCurve(Core const& core)
{
    // A null first point means no storage and gives an empty vector. Otherwise the points are read
    // as one contiguous block: five points of stride 4 give 20 doubles.
    double const* p = core.getCP(0);
    return p ? std::vector<double>(p, p + core.getControlPointCount() * core.getStride()) : std::vector<double>();
}
inline std::vector<double> stored(QEL_NurbsCurve3d_ptr const& c) { return storedCurve(c->base()); }
inline std::vector<double> stored(QEL_NurbsCurve2d_ptr const& c) { return storedCurve(c->base()); }
inline std::vector<double> stored(QEL_NurbsSurface3d_ptr const& s)
{
    // The count without a direction covers the whole net, so the block starting at point (0, 0)
    // holds all rows.
    double const* p = s->base().getCP(0, 0);
    return p ? std::vector<double>(p, p + s->base().getControlPointCount() * s->base().getStride())
             : std::vector<double>();
}
inline bool sameBits(std::vector<double> const& a, std::vector<double> const& b)
{
    // Sizes are compared first so that memcmp stays inside both arrays. Empty vectors are settled
    // before it, since their data() may be null.
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}
inline std::vector<double> knots(QEL_KnotVector const& kv)
{
    QEL_ListOfDouble l;
    kv.getKnotValues(l);
    return l.Vector();
}

// The textbook evaluator over a library curve's Cartesian points, knots and weights.
inline TextbookNurbsCurve textbook(QEL_NurbsCurve3d const& c)
{
    std::vector<double> pts, w;
    for (size_t i = 0; i < c.getControlPointCount(); ++i) {
        QEL_3dPoint p;
        c.getControlPoint(i, p);
        pts.insert(pts.end(), {p[0], p[1], p[2]});
        if (c.isRational())
            w.push_back(c.getControlWeight(i));
    }
    // For a curve without weights w stays empty. The points go in as one flat list, x, y, z in
    // turn, and the knots are passed through fullKnots first.
    return TextbookNurbsCurve(3, c.getDegree(), pts, TextbookNurbsCurve::fullKnots(knots(c.getKnotVector())), w);
}

inline TextbookNurbsSurface textbook(QEL_NurbsSurface3d const& s)
{
    std::vector<double> pts, w;
    const size_t nu = s.getControlPointCount(QEL_PARAM_U), nv = s.getControlPointCount(QEL_PARAM_V);
    // V runs fastest, and the evaluator is given nu and nv to match: with nv = 3, point (1, 0)
    // starts at pts[9].
    for (size_t i = 0; i < nu; ++i)
        for (size_t j = 0; j < nv; ++j) {
            QEL_3dPoint p;
            s.getControlPoint(i, j, p);
            pts.insert(pts.end(), {p[0], p[1], p[2]});
            if (s.isRational())
                w.push_back(s.getControlWeight(i, j));
        }
    return TextbookNurbsSurface(3, s.getDegree(QEL_PARAM_U), s.getDegree(QEL_PARAM_V), nu, nv, pts,
                                TextbookNurbsSurface::fullKnots(knots(s.getKnotVector(QEL_PARAM_U))),
                                TextbookNurbsSurface::fullKnots(knots(s.getKnotVector(QEL_PARAM_V))), w);
}

// Position and derivatives up to order at t, order + 1 points.
inline std::vector<QEL_3dVector> derivatives(QEL_NurbsCurve3d const& c, double t, size_t order)
{
    // Derivative k occupies out[3k] to out[3k + 2], with the position at k = 0. For order 2 that
    // makes 9 doubles, the second derivative being the last three.
    std::vector<double> out(3 * (order + 1));
    textbook(c).evaluate(t, order, out.data());
    std::vector<QEL_3dVector> d;
    for (size_t k = 0; k <= order; ++k)
        d.emplace_back(out[3 * k], out[3 * k + 1], out[3 * k + 2]);
    return d;
}

} // namespace completion_test
