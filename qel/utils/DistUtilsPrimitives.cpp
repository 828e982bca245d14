/*
 * Finds the point of a segment, triangle, quadrilateral, polyline or net border nearest to a
 * point, line, circle or cone. The triangle search also serves the quadrilateral and the triangle
 * with normals, which carry its weights back to their own shape. The line and circle searches on
 * one segment are the inner step of the polyline and net scans, which keep a running best and skip
 * segments that cannot beat it. Positions and distances go out through pointers that may be null.
 */
#include "qel/utils/DistUtils.h"

#include "qel/math/AlgebraUtils.h"
#include "qel/math/Circle.h"
#include "qel/math/Cone.h"
#include "qel/math/Line.h"
#include "qel/utils/detail/FootSearch.h"

#include <cfloat>
#include <cmath>

namespace {

using qel_detail::dist::EPS;

// The foot on segment [a, b] with its fraction.
void segment(QEL_3dPoint const& p, QEL_3dPoint const& a, QEL_3dPoint const& b, QEL_3dPoint& foot, double& t)
{
    qel_detail::dist::segmentFoot(p, a, b, foot, t);
}

// The foot on the triangle abc with its barycentric weights.
void triangleFoot(QEL_3dPoint const& p, QEL_3dPoint const& A, QEL_3dPoint const& B, QEL_3dPoint const& C,
                  QEL_3dPoint& foot, QEL_3dPoint& w)
{
    const QEL_3dVector eA = C - B, eB = A - C, eC = B - A;
    QEL_3dVector n = CrossProduct(eA, eB);
    const double len = n.Length();
    // An edge result: the segment foot of the edge from vertex i to vertex j.
    auto edge = [&](int i, int j) {
        QEL_3dPoint const* v[3] = {&A, &B, &C};
        double t = 0.0;
        segment(p, *v[i], *v[j], foot, t);
        // The vertex off the edge gets exactly 0.0; the triangle form with normals relies on that
        // to recognise a foot on the border.
        w = QEL_3dPoint(0.0, 0.0, 0.0);
        w[i] = 1.0 - t;
        w[j] = t;
    };
    auto vertex = [&](int i) {
        QEL_3dPoint const* v[3] = {&A, &B, &C};
        foot = *v[i];
        w = QEL_3dPoint(0.0, 0.0, 0.0);
        w[i] = 1.0;
    };
    if (len > EPS) {
        n = n * (1.0 / len);
        const QEL_3dPoint Q = p - n * ((p - A) * n);
        const QEL_3dVector a = A - Q, b = B - Q, c = C - Q;
        // Each weight is the signed area between Q and the edge facing the vertex, over the whole
        // area. For A (0,0,0), B (1,0,0), C (0,1,0) and Q (0.25,0.25,0) they are 0.5, 0.25 and
        // 0.25. A negative weight puts Q outside that edge; zero counts as inside.
        const double wA = TripleProduct(b, c, n) / len;
        const double wB = TripleProduct(c, a, n) / len;
        const double wC = TripleProduct(a, b, n) / len;
        const bool nA = wA < 0.0, nB = wB < 0.0, nC = wC < 0.0;
        // Two negative weights put Q in the angle opposite a corner, here C. The first test holds
        // when Q projects onto BC on B's side of C, the second when it projects onto CA on A's
        // side. Both fail at a right or acute corner, which is then the foot itself.
        if (nA && nB) {
            if (c * eA > 0.0)
                edge(1, 2);
            else if (c * eB < 0.0)
                edge(2, 0);
            else
                vertex(2);
        } else if (nB && nC) {
            if (a * eB > 0.0)
                edge(2, 0);
            else if (a * eC < 0.0)
                edge(0, 1);
            else
                vertex(0);
        } else if (nC && nA) {
            if (b * eC > 0.0)
                edge(0, 1);
            else if (b * eA < 0.0)
                edge(1, 2);
            else
                vertex(1);
        } else if (nA) {
            edge(1, 2);
        } else if (nB) {
            edge(2, 0);
        } else if (nC) {
            edge(0, 1);
        } else {
            foot = Q;
            w = QEL_3dPoint(wA, wB, wC);
        }
        return;
    }
    // Degenerate: the longest edge.
    const double lBC = eA.Length(), lCA = eB.Length(), lAB = eC.Length();
    // Finite lengths satisfy one of these three tests, ties included; the vertex is for lengths
    // that are not numbers.
    if (lBC >= lCA && lBC >= lAB)
        edge(1, 2);
    else if (lCA >= lAB && lCA >= lBC)
        edge(2, 0);
    else if (lAB >= lBC && lAB >= lCA)
        edge(0, 1);
    else
        vertex(0);
}

// The scan of one polyline of n vertices at(i) against a line or circle (distance of a vertex,
// seg of a segment), with the two slots and the skip test of the point polygon scan; the first
// vertex's slot starts as the squared best distance.
template <class At, class Distance, class Segment>
void scanLine(size_t n, At const& at, Distance const& distance, Segment const& seg, double& bestSqStart,
              QEL_3dPoint& foot, double& best, bool& any, double baseIndex, bool columnIndex,
              QEL_2dPoint* netIndex, double* index, double fixed)
{
    // Slot i % 2 takes the squared distance of the segment's end while the other still holds that
    // of its start, so no vertex is measured twice in a scan.
    double slot[2] = {bestSqStart, bestSqStart};
    for (size_t i = 1; i < n; ++i) {
        QEL_3dPoint const& a = at(i - 1);
        QEL_3dPoint const& b = at(i);
        const double db = distance(b);
        slot[i % 2] = db * db;
        const double lengthSq = a.DistSqr(b);
        // Between the ends of a segment of length L, the squared distance falls at most L * L / 4
        // below the smaller end value, so a segment whose ends both reach L * L + best * best
        // cannot improve on best. With best 1 and L 2 the ends need 5, and the inside stays at 4
        // or more.
        if (!(lengthSq + best * best > slot[0] || lengthSq + best * best > slot[1]))
            continue;
        QEL_3dPoint q;
        double s = 0.0;
        const double d = seg(a, b, q, s);
        if (d < best) {
            best = d;
            foot = q;
            any = true;
            // The whole part counts segments and the fraction is the place on this one: i = 3 with
            // s = 0.25 gives 2.25. A net index holds the row first and the column second.
            const double x = baseIndex + static_cast<double>(i - 1) + s;
            if (netIndex)
                *netIndex = columnIndex ? QEL_2dPoint(x, fixed) : QEL_2dPoint(fixed, x);
            if (index)
                *index = x;
        }
    }
}

void failPolygon(QEL_3dPoint& foot, double* index, double* dist)
{
    foot = QEL_3dPoint::Unset;
    if (index)
        *index = QEL_UNSET;
    if (dist)
        *dist = QEL_UNSET;
}

template <class Primitive>
void polygonOf(Primitive const& primitive, ListOfQEL_3dPoint const& points, QEL_3dPoint& foot, double* index,
               double* dist)
{
    if (points.size() == 0 || !primitive.isValid()) {
        failPolygon(foot, index, dist);
        return;
    }
    // Starting from the first point at index 0 lets a list of one point answer without a segment.
    foot = points[0];
    double best = primitive.getDistanceTo(points[0]);
    double x = 0.0;
    bool any = false;
    double startSq = best * best;
    scanLine(
        points.size(), [&](size_t i) -> QEL_3dPoint const& { return points[i]; },
        [&](QEL_3dPoint const& q) { return primitive.getDistanceTo(q); },
        [&](QEL_3dPoint const& a, QEL_3dPoint const& b, QEL_3dPoint& q, double& s) {
            double d = QEL_UNSET;
            QEL_DistUtils::closestPoint(primitive, a, b, q, &s, &d);
            return d;
        },
        startSq, foot, best, any, 0.0, true, nullptr, &x, 0.0);
    if (index)
        *index = x;
    if (dist)
        *dist = best;
}

// Scans the border lines in turn, each from the best so far, so an equally near point on a later
// line does not replace the earlier one. Halfway between columns 1 and 2 on the last row of a net
// with 4 rows, the index is (3, 1.5).
template <class Primitive>
void netEdgesOf(Primitive const& primitive, MatrixOfQEL_3dPoint const& net, QEL_3dPoint& foot, QEL_2dPoint* netIndex,
                double* dist)
{
    const size_t n = net.rowCount(), m = net.columnCount();
    if (n == 0 || m == 0 || !primitive.isValid()) {
        foot = QEL_3dPoint::Unset;
        if (netIndex)
            *netIndex = QEL_2dPoint::Unset;
        if (dist)
            *dist = QEL_UNSET;
        return;
    }
    foot = net(0, 0);
    double best = primitive.getDistanceTo(net(0, 0));
    QEL_2dPoint index(0.0, 0.0);
    bool any = false;
    auto distance = [&](QEL_3dPoint const& q) { return primitive.getDistanceTo(q); };
    auto seg = [&](QEL_3dPoint const& a, QEL_3dPoint const& b, QEL_3dPoint& q, double& s) {
        double d = QEL_UNSET;
        QEL_DistUtils::closestPoint(primitive, a, b, q, &s, &d);
        return d;
    };
    // Columns 0 and m - 1 (rows index i), then rows 0 and n - 1.
    for (size_t pass = 0; pass < (m == 1 ? 1u : 2u); ++pass) {
        const size_t j = pass == 0 ? 0 : m - 1;
        double startSq = best * best;
        scanLine(
            n, [&](size_t i) -> QEL_3dPoint const& { return net(i, j); }, distance, seg, startSq, foot, best, any, 0.0,
            true, &index, nullptr, static_cast<double>(j));
    }
    for (size_t pass = 0; pass < (n == 1 ? 1u : 2u); ++pass) {
        const size_t i = pass == 0 ? 0 : n - 1;
        double startSq = best * best;
        scanLine(
            m, [&](size_t j) -> QEL_3dPoint const& { return net(i, j); }, distance, seg, startSq, foot, best, any, 0.0,
            false, &index, nullptr, static_cast<double>(i));
    }
    if (netIndex)
        *netIndex = index;
    if (dist)
        *dist = best;
}

} // namespace

void QEL_DistUtils::closestPoint(QEL_3dPoint const& point, QEL_3dPoint const& a, QEL_3dPoint const& b,
                                 QEL_3dPoint const& c, QEL_3dPoint& foot, QEL_3dPoint* weights, double* dist)
{
    QEL_3dPoint w;
    triangleFoot(point, a, b, c, foot, w);
    if (weights)
        *weights = w;
    if (dist)
        *dist = point.Dist(foot);
}

// Splits the quadrilateral into four triangles around the mean M of its corners and takes the
// nearest foot. In st the corners are a (0,0), c (1,0), d (1,1) and b (0,1). If the corners are
// not coplanar, the foot lies on these triangles, not on a curved patch.
void QEL_DistUtils::closestPoint(QEL_3dPoint const& point, QEL_3dPoint const& a, QEL_3dPoint const& b,
                                 QEL_3dPoint const& c, QEL_3dPoint const& d, QEL_3dPoint& foot, QEL_2dPoint* st,
                                 double* dist)
{
    const QEL_3dPoint M = (a + b + c + d) * 0.25;
    const QEL_3dPoint* corner[4][2] = {{&a, &c}, {&c, &d}, {&d, &b}, {&b, &a}};
    const QEL_2dPoint param[4][2] = {{QEL_2dPoint(0.0, 0.0), QEL_2dPoint(1.0, 0.0)},
                                     {QEL_2dPoint(1.0, 0.0), QEL_2dPoint(1.0, 1.0)},
                                     {QEL_2dPoint(1.0, 1.0), QEL_2dPoint(0.0, 1.0)},
                                     {QEL_2dPoint(0.0, 1.0), QEL_2dPoint(0.0, 0.0)}};
    QEL_3dPoint feet[4], w[4];
    double dists[4];
    for (int k = 0; k < 4; ++k) {
        triangleFoot(point, *corner[k][0], *corner[k][1], M, feet[k], w[k]);
        dists[k] = point.Dist(feet[k]);
    }
    // The first triangle that no other beats wins. A distance that is not a number fails every
    // candidate's comparison with it, which leaves win at -1 and M as the answer.
    int win = -1;
    for (int k = 0; k < 4 && win < 0; ++k) {
        bool smallest = true;
        for (int l = 0; l < 4; ++l)
            smallest = smallest && dists[k] <= dists[l];
        if (smallest)
            win = k;
    }
    if (win < 0) {
        foot = M;
        if (st)
            *st = QEL_2dPoint(0.5, 0.5);
        if (dist)
            *dist = point.Dist(M);
        return;
    }
    foot = feet[win];
    if (st) {
        // Blends the parameters as the weights blend the corners: 0.5, 0.25 and 0.25 on the first
        // triangle give (0.375, 0.125). The clamp absorbs rounding.
        QEL_2dPoint s = param[win][0] * w[win][0] + param[win][1] * w[win][1] + QEL_2dPoint(0.5, 0.5) * w[win][2];
        for (int k = 0; k < 2; ++k)
            s[k] = s[k] < 0.0 ? 0.0 : (s[k] > 1.0 ? 1.0 : s[k]);
        *st = s;
    }
    if (dist)
        *dist = dists[win];
}

// Finds the foot from which the normal interpolated between na, nb and nc passes through the
// point. The triangle is shifted by h along its vertex normals until its plane contains the point,
// and the weights found there are applied to the given triangle. If all three are the unit plane
// normal and the point is 2 above, h is 2.
void QEL_DistUtils::closestPoint(QEL_3dPoint const& point, QEL_3dPoint const& a, QEL_3dPoint const& b,
                                 QEL_3dPoint const& c, QEL_3dVector const& na, QEL_3dVector const& nb,
                                 QEL_3dVector const& nc, QEL_3dPoint& foot, QEL_3dPoint* weights, double* dist)
{
    const QEL_3dVector p = point - a, e1 = b - a, e2 = c - b, d1 = nb - na, d2 = nc - nb;
    // The condition that point - (a + na * h), e1 + d1 * h and e2 + d2 * h are coplanar, expanded
    // in powers of h.
    const double c0 = TripleProduct(p, e1, e2);
    const double c1 = TripleProduct(p, d1, e2) + TripleProduct(p, e1, d2) - TripleProduct(na, e1, e2);
    const double c2 = TripleProduct(p, d1, d2) - TripleProduct(na, d1, e2) - TripleProduct(na, e1, d2);
    const double c3 = -TripleProduct(na, d1, d2);
    QEL_ListOfDouble roots;
    QEL_AlgebraUtils::findRoots(c0, c1, c2, c3, roots, true);
    // The smallest shift wins, whatever its sign; without a root h stays 0.
    double h = 0.0;
    for (size_t i = 0; i < roots.size(); ++i)
        if (i == 0 || std::fabs(roots[i]) < std::fabs(h))
            h = roots[i];
    QEL_3dPoint offsetFoot, w;
    triangleFoot(point, a + na * h, b + nb * h, c + nc * h, offsetFoot, w);
    // Weights held to an edge of the shifted triangle need not mark the nearest point of the given
    // one, so its own edges are measured.
    if (w[0] == 0.0 || w[1] == 0.0 || w[2] == 0.0) {
        // On the border of the offset triangle: the nearest edge of the given one.
        QEL_3dPoint q[3];
        double t[3];
        segment(point, a, b, q[0], t[0]);
        segment(point, b, c, q[1], t[1]);
        segment(point, c, a, q[2], t[2]);
        int k = 0;
        for (int l = 1; l < 3; ++l)
            if (point.Dist(q[l]) < point.Dist(q[k]))
                k = l;
        w = k == 0 ? QEL_3dPoint(1.0 - t[0], t[0], 0.0)
                   : (k == 1 ? QEL_3dPoint(0.0, 1.0 - t[1], t[1]) : QEL_3dPoint(t[2], 0.0, 1.0 - t[2]));
    }
    foot = a * w[0] + b * w[1] + c * w[2];
    if (weights)
        *weights = w;
    if (dist)
        *dist = point.Dist(foot);
}

void QEL_DistUtils::closestPoint(QEL_Line3d const& line, QEL_3dPoint const& s0, QEL_3dPoint const& s1,
                                 QEL_3dPoint& foot, double* t, double* dist)
{
    foot = s0;
    double s = 0.0;
    const QEL_3dVector d = s1 - s0, u = line.getDirection();
    const QEL_3dVector k = CrossProduct(u, d);
    const double kk = k * k;
    // A segment parallel to the line, or of almost no length, keeps s0 and fraction 0.
    if (kk > EPS) {
        const QEL_3dVector w = s0 - line.getOrigin();
        // The squared distance to the line is smallest at r, and it is convex, so beyond 0 to 1
        // the end on that side is nearest. For the x axis and a segment from (0,-1,0) to (0,3,0),
        // r is 4 / 16 = 0.25 and the foot is the origin.
        const double r = ((u * d) * (w * u) - (u * u) * (w * d)) / kk;
        if (r > 1.0) {
            s = 1.0;
            foot = s1;
        } else if (r >= 0.0) {
            s = r;
            foot = s0 + d * r;
        }
    }
    if (t)
        *t = s;
    if (dist)
        *dist = line.getDistanceTo(foot);
}

// Compares the two ends with the segment points that face a circle point whose distance to the
// segment's line is stationary, and keeps the nearest.
void QEL_DistUtils::closestPoint(QEL_Circle3d const& circle, QEL_3dPoint const& s0, QEL_3dPoint const& s1,
                                 QEL_3dPoint& foot, double* t, double* dist)
{
    foot = s0;
    double s = 0.0;
    const QEL_3dVector d = s1 - s0;
    const double dd = d * d;
    if (dd > EPS) {
        double best = DBL_MAX;
        auto consider = [&](QEL_3dPoint const& candidate, double at, double distance) {
            if (distance < best) {
                best = distance;
                foot = candidate;
                s = at;
            }
        };
        for (int end = 0; end < 2; ++end) {
            QEL_3dPoint const& e = end == 0 ? s0 : s1;
            double theta = 0.0;
            if (circle.getClosestPoint(e, theta))
                consider(e, end, e.Dist(circle.getPointAt(theta)));
        }
        const QEL_3dPoint& O = circle.getCenter();
        const double r = circle.getRadius();
        const QEL_3dVector a = circle.getPlane().getXAxis() * r, b = circle.getPlane().getYAxis() * r;
        const QEL_3dVector w = s0 - O;
        const double ad = a * d, bd = b * d, dw = d * w;
        // For the circle point O + a * cos + b * sin, the derivative of the squared distance to
        // the segment's line vanishes where K1 * sin - K2 * cos + K3 * sin * cos - K4 * (cos * cos
        // - sin * sin) is 0.
        const double K1 = (a * w) * dd - dw * ad;
        const double K2 = (b * w) * dd - bd * dw;
        const double K3 = ad * ad - bd * bd;
        const double K4 = ad * bd;
        // A circle point X counts when its projection onto the segment's line lies inside.
        auto atCirclePoint = [&](QEL_3dPoint const& X) {
            const double q = (d * (X - s0)) / dd;
            if (q > 0.0 && q < 1.0) {
                const QEL_3dPoint c = s0 * (1.0 - q) + s1 * q;
                consider(c, q, c.Dist(X));
            }
        };
        QEL_ListOfDouble roots;
        // Putting tau = tan(theta / 2) into that condition and multiplying by (1 + tau * tau)
        // squared leaves a quartic, passed with the constant term first.
        QEL_AlgebraUtils::findRoots(-(K2 + K4), 2.0 * (K1 + K3), 6.0 * K4, 2.0 * (K1 - K3), K2 - K4, roots, true);
        for (size_t i = 0; i < roots.size(); ++i) {
            const double tau = roots[i];
            const double q = 1.0 + tau * tau;
            atCirclePoint(O + a * ((1.0 - tau * tau) / q) + b * (2.0 * tau / q));
        }
        // tan(theta / 2) has no value at theta = pi, where the quartic loses a stationary point.
        atCirclePoint(O - a);
    }
    if (t)
        *t = s;
    // Measured afresh, since candidates from the quartic were ranked by the distance to one circle
    // point, which need not be the nearest.
    if (dist)
        *dist = circle.getDistanceTo(foot);
}

// Scales the height by the tangent of the cone's angle, so that the cone becomes x * x + y * y = z
// * z in the frame of its plane. Crossings on both sides of the apex count.
void QEL_DistUtils::closestPoint(QEL_Cone const& cone, QEL_3dPoint const& s0, QEL_3dPoint const& s1,
                                 QEL_3dPoint& foot, double* t, double* dist)
{
    QEL_Plane const& plane = cone.getPlane();
    const double slope = std::tan(cone.getAngle());
    auto local = [&](QEL_3dPoint const& q) {
        const QEL_3dVector v = q - plane.getOrigin();
        return QEL_3dVector(v * plane.getXAxis(), v * plane.getYAxis(), (v * plane.getNormal()) * slope);
    };
    const QEL_3dVector p0 = local(s0), p1 = local(s1), d = p1 - p0;
    const double c = p0[0] * p0[0] + p0[1] * p0[1] - p0[2] * p0[2];
    const double b = p0[0] * d[0] + p0[1] * d[1] - p0[2] * d[2];
    const double a = d[0] * d[0] + d[1] * d[1] - d[2] * d[2];
    bool crossing = true;
    double s = 0.0;
    if (std::fabs(c) < EPS) {
        s = 0.0;
    } else if (std::fabs(a) >= EPS) {
        // Roots of a * s * s + 2 * b * s + c. For slope 1 and local ends (-2,0,1) and (2,0,1), a
        // is 16, b is -8 and c is 3, which gives 0.75 and 0.25. Of two roots on the segment the
        // one nearer to an end is taken; this tie goes to r1, 0.75.
        const double s0r = -b / a, disc = s0r * s0r - c / a;
        if (disc > EPS) {
            const double r1 = s0r + std::sqrt(disc), r2 = s0r - std::sqrt(disc);
            const bool in1 = r1 >= 0.0 && r1 <= 1.0, in2 = r2 >= 0.0 && r2 <= 1.0;
            auto nearEnd = [](double x) { return x < 1.0 - x ? x : 1.0 - x; };
            if (in1 && (!in2 || nearEnd(r1) <= nearEnd(r2)))
                s = r1;
            else if (in2)
                s = r2;
            else
                crossing = false;
        } else if (disc >= -EPS) {
            // A double root may lie outside 0 to 1, as may the root of the linear case; the end
            // selection below then takes s0 or s1.
            s = s0r;
        } else {
            crossing = false;
        }
    } else if (std::fabs(b) < EPS) {
        crossing = false;
    } else {
        s = -c / (2.0 * b);
    }
    QEL_3dPoint onCone = QEL_3dPoint::Unset;
    double at = 0.0;
    auto toEnd = [&](int end) {
        at = end;
        foot = end == 0 ? s0 : s1;
        if (!cone.getClosestPoint(foot, onCone))
            onCone = QEL_3dPoint::Unset;
    };
    if (!crossing) {
        QEL_3dPoint q0, q1;
        const bool ok0 = cone.getClosestPoint(s0, q0), ok1 = cone.getClosestPoint(s1, q1);
        const double e0 = ok0 ? s0.Dist(q0) : QEL_UNSET, e1 = ok1 ? s1.Dist(q1) : QEL_UNSET;
        // Without a crossing the end nearer to the cone is the foot, and equal distances give s1.
        toEnd(e1 > e0 ? 0 : 1);
    } else if (s < 0.0) {
        toEnd(0);
    } else if (s > 1.0) {
        toEnd(1);
    } else {
        at = s;
        foot = s0 * (1.0 - s) + s1 * s;
        onCone = foot;
    }
    if (t)
        *t = at;
    if (dist)
        *dist = onCone == QEL_3dPoint::Unset ? QEL_UNSET : foot.Dist(onCone);
}

void QEL_DistUtils::closestPoint(QEL_Line3d const& line, ListOfQEL_3dPoint const& points, QEL_3dPoint& foot,
                                 double* index, double* dist)
{
    polygonOf(line, points, foot, index, dist);
}

void QEL_DistUtils::closestPoint(QEL_Circle3d const& circle, ListOfQEL_3dPoint const& points, QEL_3dPoint& foot,
                                 double* index, double* dist)
{
    polygonOf(circle, points, foot, index, dist);
}

void QEL_DistUtils::closestEdgePoint(QEL_Line3d const& line, MatrixOfQEL_3dPoint const& net, QEL_3dPoint& foot,
                                     QEL_2dPoint* netIndex, double* dist)
{
    netEdgesOf(line, net, foot, netIndex, dist);
}

void QEL_DistUtils::closestEdgePoint(QEL_Circle3d const& circle, MatrixOfQEL_3dPoint const& net, QEL_3dPoint& foot,
                                     QEL_2dPoint* netIndex, double* dist)
{
    netEdgesOf(circle, net, foot, netIndex, dist);
}
