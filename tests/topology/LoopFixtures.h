/*
 * Supplies the surfaces, parameter curves, loops and trims that topology tests are built from,
 * plus a simple intersection service. The plane gives the surface, and the small curve builders
 * give the lists that TestLoop and TestTrim combine with it while opening up protected members of
 * their bases. BruteForceServices implements the FaceLoopServices interface by testing each
 * segment of one polyline against each of the other, and by Newton steps for curves. None of these
 * helpers keeps state of its own between calls.
 */
#pragma once

#include <cmath>
#include <initializer_list>
#include <vector>

#include "qel/curves/PolylineCurve2d.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/topology/FaceLoop.h"
#include "qel/topology/FaceTrim.h"
#include "qel/topology/detail/FaceLoopServices.h"

// Loops and trims over planes whose points are (a u, b v, 0), so lengths in the parameter plane
// are lengths in space times the speeds; brute-force stand-ins for the planar intersections.
namespace qel_test {

// The plane (su u, sv v, 0) over the domain: speeds su and sv.
inline QEL_Surface3d_ptr plane(QEL_Interval const& u = QEL_Interval(0.0, 1.0),
                               QEL_Interval const& v = QEL_Interval(0.0, 1.0), double su = 1.0, double sv = 1.0)
{
    // Only the corners in space are scaled; the domain stays as given. With u = [0, 2] and su = 3
    // the x range is 0 to 6, so a step of 0.1 in u moves 0.3 in space.
    const double u0 = u.getMin() * su, u1 = u.getMax() * su, v0 = v.getMin() * sv, v1 = v.getMax() * sv;
    QEL_Surface3d_ptr s;
    // The corners go round the rectangle rather than row by row; swapping the last two would cross
    // the sides.
    s.Create(new QEL_NurbsSurface3d(QEL_3dPoint(u0, v0, 0.0), QEL_3dPoint(u1, v0, 0.0), QEL_3dPoint(u1, v1, 0.0),
                                    QEL_3dPoint(u0, v1, 0.0), u, v));
    return s;
}

// The domain does not depend on the length: by default a segment of length 5 still runs from 0 to
// 1.
inline QEL_Curve2d_ptr segment(QEL_2dPoint const& a, QEL_2dPoint const& b,
                               QEL_Interval const& domain = QEL_Interval(0.0, 1.0))
{
    QEL_Curve2d_ptr c;
    c.Create(new QEL_PolylineCurve2d(a, b, domain));
    return c;
}

inline QEL_Curve2d_ptr polyline(std::initializer_list<QEL_2dPoint> points)
{
    ListOfQEL_2dPoint list;
    for (auto const& p : points)
        list.Append(p);
    QEL_Curve2d_ptr c;
    c.Create(new QEL_PolylineCurve2d(list));
    return c;
}

// The clamped uniform NURBS curve of the degree over the control points.
inline QEL_Curve2d_ptr nurbs(std::size_t degree, std::initializer_list<QEL_2dPoint> points)
{
    ListOfQEL_2dPoint list;
    for (auto const& p : points)
        list.Append(p);
    // The knot vector is sized from the number of points, so the list must be filled first. A
    // curve of degree p needs at least p + 1 points, for example three for degree 2.
    QEL_KnotVector knots(degree, list.size(), QEL_Interval(0.0, 1.0), true);
    QEL_Curve2d_ptr c;
    c.Create(new QEL_NurbsCurve2d(knots, &list, nullptr));
    return c;
}

// Straight segments through consecutive corners (not closed unless the last repeats the first).
inline ListOfQEL_Curve2d_ptr chain(std::initializer_list<QEL_2dPoint> corners)
{
    std::vector<QEL_2dPoint> p(corners);
    ListOfQEL_Curve2d_ptr curves;
    // Writing i + 1 < size keeps an empty list from wrapping the unsigned count. Four corners give
    // three segments, so a closed square takes five.
    for (std::size_t i = 0; i + 1 < p.size(); ++i)
        curves.Append(segment(p[i], p[i + 1]));
    return curves;
}

// The protected parts of a loop and its trims, for tests.
class TestLoop : public QEL_FaceLoop {
public:
    // The third base argument is fixed at 0.0; tests choose only the gap before it.
    TestLoop(Type type, double gap, QEL_Surface3d_ptr const& surface, ListOfQEL_Curve2d_ptr const& curves,
             bool skip = false)
        : QEL_FaceLoop(type, gap, 0.0, surface, curves, skip)
    {
    }
    TestLoop(TestLoop const& other) : QEL_FaceLoop(other) {}
    using QEL_FaceLoop::addTrimCurves;
    using QEL_FaceLoop::checkState;
    using QEL_FaceLoop::closeTrimGaps;
    using QEL_FaceLoop::removeShakyTrimCurves;
    using QEL_FaceLoop::removeTinyTrimCurves;
    using QEL_FaceLoop::setSurface;

    QEL_FaceTrim_ptr trim(std::size_t i) const { return getFaceTrim(i); }
    // One flag per trim in loop order, so a test can compare the orientation of the whole loop at
    // once.
    std::vector<bool> reverted() const
    {
        std::vector<bool> r;
        for (std::size_t i = 0; i < getTrimCount(); ++i)
            r.push_back(getFaceTrim(i)->isReverted());
        return r;
    }
};

// Reaches the protected trim members.
class TestTrim : public QEL_FaceTrim {
public:
    TestTrim(QEL_Curve2d_ptr const& curve, QEL_Surface3d_ptr const& surface, bool reverted = false,
             QEL_2dVector const& violation = QEL_2dVector::Unset, bool skip = false)
        : QEL_FaceTrim(curve, surface, reverted, violation, skip)
    {
    }
    using QEL_FaceTrim::checkState;
    using QEL_FaceTrim::revert;
    using QEL_FaceTrim::setEndPoints;
    using QEL_FaceTrim::setSurface;
};

// Every segment pair tested; hits at a shared vertex are that vertex exactly.
inline bool crossSegments(QEL_2dPoint const& a0, QEL_2dPoint const& a1, QEL_2dPoint const& b0,
                          QEL_2dPoint const& b1, QEL_2dPoint& hit, double& s, double& t)
{
    // Solves a0 + s da = b0 + t db by Cramer's rule. For (0,0)-(2,0) and (1,-1)-(1,1), det is 4, s
    // and t are both 0.5 and the hit is (1,0).
    const QEL_2dVector da = a1 - a0, db = b1 - b0, w = b0 - a0;
    const double det = da.x * db.y - da.y * db.x;
    // Parallel segments give no hit even when they overlap, and neither does a segment of zero
    // length. The test also guards the divisions below.
    if (det == 0.0)
        return false;
    s = (w.x * db.y - w.y * db.x) / det;
    t = (w.x * da.y - w.y * da.x) / det;
    // Both ranges are closed, so touching ends count. By now s and t are written even if the
    // result is false.
    if (s < 0.0 || s > 1.0 || t < 0.0 || t > 1.0)
        return false;
    // At an end the given point is returned instead of a computed one, which rounding could shift;
    // the ends of a come before those of b.
    hit = s == 0.0 ? a0 : s == 1.0 ? a1 : t == 0.0 ? b0 : t == 1.0 ? b1 : a0 + da * s;
    return true;
}

class BruteForceServices : public qel_detail::FaceLoopServices {
public:
    bool intersectPolylines(ListOfQEL_2dPoint const& a, ListOfQEL_2dPoint const& b, ListOfQEL_2dPoint& hits,
                            QEL_ListOfDouble* ta, QEL_ListOfDouble* tb) const override
    {
        // Old results are dropped first. Both parameter lists are written without a test, so
        // neither pointer may be null; entry h of all three lists describes the same hit.
        hits.RemoveAll(false);
        ta->RemoveAll(false);
        tb->RemoveAll(false);
        for (std::size_t i = 0; i + 1 < a.size(); ++i) {
            for (std::size_t j = 0; j + 1 < b.size(); ++j) {
                QEL_2dPoint hit;
                double s, t;
                if (crossSegments(a[i], a[i + 1], b[j], b[j + 1], hit, s, t)) {
                    hits.Append(hit);
                    // A parameter is the segment index plus the fraction along it: segment 2 at
                    // 0.25 gives 2.25. A crossing at an inner vertex is found by both adjoining
                    // segments, so it appears twice, for example as 0 + 1 and as 1 + 0.
                    ta->Append(static_cast<double>(i) + s);
                    tb->Append(static_cast<double>(j) + t);
                }
            }
        }
        // True means both inputs had a segment to test, not that anything was hit; callers must
        // look at the lists for that.
        return a.size() > 1 && b.size() > 1;
    }
    // Newton on C(u1) = C(u2) from the start, inside the ranges, the two parameters apart.
    bool intersectLocally(QEL_Curve2d_ptr const& a, QEL_Curve2d_ptr const& b, double u1, double u2,
                          QEL_Interval& ra, QEL_Interval& rb, QEL_2dPoint& point) const override
    {
        for (int k = 0; k < 50; ++k) {
            QEL_2dPoint p, q;
            QEL_2dVector dp, dq;
            if (!a->evalDeriv1At(u1, p, dp) || !b->evalDeriv1At(u2, q, dq))
                return false;
            const QEL_2dVector f = p - q;
            if (f.Length() < 1e-12) {
                point = p;
                // When both arguments are the same curve, equal parameters solve the equation
                // trivially. Such a solution is rejected, so only a real self-crossing is
                // reported.
                return std::fabs(u1 - u2) > 1e-6;
            }
            // The Jacobian has the columns dp and -dq. With p = (0.2,0), q = (0.5,0.2), dp = (1,0)
            // and dq = (0,1), det is -1, and the step moves u1 up by 0.3 and u2 down by 0.2, where
            // the lines meet.
            const double det = -dp.x * dq.y + dp.y * dq.x;
            if (det == 0.0)
                return false;
            u1 -= (-f.x * dq.y + f.y * dq.x) / det;
            u2 -= (dp.x * f.y - dp.y * f.x) / det;
            // Leaving either range ends the search instead of clamping, so a start too far from
            // the crossing yields false.
            if (!ra.contains(u1, 1e-9) || !rb.contains(u2, 1e-9))
                return false;
        }
        return false;
    }
    bool intersectSampled(QEL_Curve2d_ptr const&, QEL_Curve2d_ptr const&, QEL_ListOfDouble const& pa,
                          QEL_ListOfDouble const& pb, ListOfQEL_2dPoint const& a, ListOfQEL_2dPoint const& b,
                          ListOfQEL_2dPoint& hits, QEL_ListOfDouble* ta, QEL_ListOfDouble* tb) const override
    {
        QEL_ListOfDouble ia, ib;
        // The return value is not needed, because inputs without segments leave hits empty and so
        // give false below. The index parameters are then mapped to curve parameters, which needs
        // one entry in pa and pb per sample point.
        intersectPolylines(a, b, hits, &ia, &ib);
        ta->RemoveAll(false);
        tb->RemoveAll(false);
        for (std::size_t h = 0; h < hits.size(); ++h) {
            ta->Append(at(pa, ia[h]));
            tb->Append(at(pb, ib[h]));
        }
        return hits.size() > 0;
    }

private:
    static double at(QEL_ListOfDouble const& p, double index)
    {
        std::size_t k = static_cast<std::size_t>(index);
        // An index on the last point has no following entry to blend with. For p = {0, 0.5, 2},
        // index 2 returns 2 here, while 1.5 gives 0.5 * 0.5 + 0.5 * 2 = 1.25 below.
        if (k + 1 >= p.size())
            return p[p.size() - 1];
        const double f = index - static_cast<double>(k);
        return (1.0 - f) * p[k] + f * p[k + 1];
    }
};

} // namespace qel_test
