/*
 * Finds where two polylines in the plane meet, giving for each crossing a point and its position
 * along both. Both public methods pass a callback to one pairwise scan of the segments; the
 * callback's return value decides whether the scan continues, so one method stops at the first
 * crossing and the other gathers a list. Each segment pair takes one of two paths: a direct
 * solution for segments that are not parallel, or, for collinear ones, a midpoint of their overlap
 * or a test for touching vertices. Crossings arrive in segment order, P outermost, and are not
 * sorted by position within a segment.
 */
#include "qel/utils/DistUtils.h"

#include "qel/math/Unset.h"

#include <cfloat>
#include <cmath>

namespace {

constexpr double kParallel = 0.001745329252;
constexpr double kVertex = FLT_EPSILON;
constexpr double kWiden = 1e-12;

double cross(QEL_2dVector const& a, QEL_2dVector const& b) { return a.x * b.y - a.y * b.x; }

// The half-open range (lo, hi] of a segment's parameter: (0, 1], the first and last segment of an
// open polyline widened by 1e-12, so that a crossing at a shared vertex is found once.
struct Admissible {
    double lo, hi;
    bool holds(double s) const { return s > lo && s <= hi; }
};

// Closedness is an exact comparison of the first and last point, so ends that differ by rounding
// count as open. With three points and open ends, segment 0 gets a lower bound of -1e-12 and
// segment 1 an upper bound of 1 + 1e-12. The polyline must not be empty, which scan ensures.
Admissible admissible(ListOfQEL_2dPoint const& polyline, size_t segment)
{
    const size_t n = polyline.size();
    const bool closed = polyline[0] == polyline[n - 1];
    Admissible a{0.0, 1.0};
    if (!closed) {
        if (segment == 0)
            a.lo = -kWiden;
        if (segment + 2 == n)
            a.hi = 1.0 + kWiden;
    }
    return a;
}

struct Crossing {
    QEL_2dPoint point;
    // Segment index plus the fraction along that segment: 2.25 is a quarter of the way along
    // segment 2, and a whole number is a vertex.
    double posP, posQ;
};

// The snapped point and position on a segment for intersectionPoints.
void snapped(QEL_2dPoint const& a, QEL_2dPoint const& b, size_t k, double s, QEL_2dPoint& point, double& pos)
{
    // Near an end the vertex itself is copied rather than computed, so its coordinates stay exact
    // and the position becomes a whole number.
    if (s < kWiden) {
        point = a;
        pos = double(k);
    } else if (s > 1.0 - kWiden) {
        point = b;
        pos = double(k + 1);
    } else {
        point = QEL_2dPoint(a + s * (b - a));
        pos = double(k) + s;
    }
}

// Whether [a0, a1] and [b0, b1] (in either order) lie more than margin apart.
bool apart(double a0, double a1, double b0, double b1, double margin)
{
    const double aLo = a0 < a1 ? a0 : a1, aHi = a0 < a1 ? a1 : a0;
    const double bLo = b0 < b1 ? b0 : b1, bHi = b0 < b1 ? b1 : b0;
    return aLo > bHi + margin || bLo > aHi + margin;
}

// The widened ranges admit parameters slightly outside 0 to 1; clamping keeps the resulting point
// and position on the segment.
double clamped(double s) { return s < 0.0 ? 0.0 : (s > 1.0 ? 1.0 : s); }

// Scans every segment pair in order and hands each crossing to add, which answers whether to go
// on. all selects the snapping of intersectionPoints and its applying every vertex test.
template <class Add>
void scan(ListOfQEL_2dPoint const& P, ListOfQEL_2dPoint const& Q, bool all, Add const& add)
{
    if (P.size() < 2 || Q.size() < 2)
        return;
    for (size_t i = 0; i + 1 < P.size(); ++i) {
        const Admissible rangeP = admissible(P, i);
        const QEL_2dVector dP = P[i + 1] - P[i];
        for (size_t j = 0; j + 1 < Q.size(); ++j) {
            const QEL_2dVector dQ = Q[j + 1] - Q[j];
            // Segments whose boxes are apart by more than the tolerances meet in no way below.
            const double margin = 2.0 * kVertex + 1e-9 * (std::fabs(dP.x) + std::fabs(dP.y) + std::fabs(dQ.x) +
                                                         std::fabs(dQ.y));
            if (apart(P[i].x, P[i + 1].x, Q[j].x, Q[j + 1].x, margin) ||
                apart(P[i].y, P[i + 1].y, Q[j].y, Q[j + 1].y, margin))
                continue;
            const Admissible rangeQ = admissible(Q, j);
            const QEL_2dVector w = Q[j] - P[i];
            if (!dP.isParallel(dQ, kParallel)) {
                // Solves P[i] + s * dP = Q[j] + t * dQ. Crossing both sides with dQ removes t, and
                // with dP removes s, leaving the same divisor. For P from (0,0) to (4,0) and Q
                // from (1,-1) to (1,3), c is 16 and both numerators are 4, so s = t = 0.25 and the
                // point is (1,0).
                const double c = cross(dP, dQ);
                const double s = cross(w, dQ) / c, t = cross(w, dP) / c;
                if (!rangeP.holds(s) || !rangeQ.holds(t))
                    continue;
                Crossing x;
                if (all) {
                    QEL_2dPoint onP, onQ;
                    snapped(P[i], P[i + 1], i, s, onP, x.posP);
                    snapped(Q[j], Q[j + 1], j, t, onQ, x.posQ);
                    // Averaging is skipped when both sides agree, so a shared vertex keeps its
                    // exact coordinates.
                    x.point = onP == onQ ? onP : QEL_2dPoint(0.5 * onP + 0.5 * onQ);
                } else {
                    const double sc = clamped(s), tc = clamped(t);
                    x.point = QEL_2dPoint(0.5 * (P[i] + sc * dP) + 0.5 * (Q[j] + tc * dQ));
                    x.posP = double(i) + sc;
                    x.posQ = double(j) + tc;
                }
                if (!add(x))
                    return;
                continue;
            }
            // The length test comes first because a very short w has no dependable direction to
            // compare.
            const bool collinear = w.Length() < kVertex || w.isParallel(dP, kParallel) || w.isParallel(dQ, kParallel);
            if (!collinear)
                continue;
            // a and b place the ends of P's segment on Q's; c0 and c1 place the ends of Q's
            // segment on P's.
            double a = 0, b = 0, c0 = 0, c1 = 0;
            QEL_2dPoint foot;
            QEL_DistUtils::closestPoint(P[i], Q[j], Q[j + 1], foot, &a, nullptr);
            QEL_DistUtils::closestPoint(P[i + 1], Q[j], Q[j + 1], foot, &b, nullptr);
            QEL_DistUtils::closestPoint(Q[j], P[i], P[i + 1], foot, &c0, nullptr);
            QEL_DistUtils::closestPoint(Q[j + 1], P[i], P[i + 1], foot, &c1, nullptr);
            auto inside = [](double x) { return x > 0.0 && x < 1.0; };
            const double fi = double(i), fj = double(j);
            Crossing x;
            bool overlap = true;
            // Each case needs one end of each segment strictly inside the other; the overlap runs
            // between those two ends and its midpoint is reported. For P from (0,0) to (4,0) and Q
            // from (2,0) to (6,0), b and c0 are both 0.5, giving the point (3,0) at fi + 0.75 and
            // fj + 0.25.
            if (inside(a) && inside(c0))
                x = {QEL_2dPoint(0.5 * P[i] + 0.5 * Q[j]), fi + c0 / 2, fj + a / 2};
            else if (inside(a) && inside(c1))
                x = {QEL_2dPoint(0.5 * P[i] + 0.5 * Q[j + 1]), fi + c1 / 2, fj + 1 - (1 - a) / 2};
            else if (inside(b) && inside(c0))
                x = {QEL_2dPoint(0.5 * P[i + 1] + 0.5 * Q[j]), fi + 1 - (1 - c0) / 2, fj + b / 2};
            else if (inside(b) && inside(c1))
                x = {QEL_2dPoint(0.5 * P[i + 1] + 0.5 * Q[j + 1]), fi + 1 - (1 - c1) / 2, fj + 1 - (1 - b) / 2};
            else
                overlap = false;
            if (overlap) {
                if (!add(x))
                    return;
                continue;
            }
            // Coincident vertices of collinear segments.
            auto meet = [](QEL_2dPoint const& p, QEL_2dPoint const& q) { return p.Dist(q) < kVertex; };
            // Segment starts are tested only on the first segment, since any later start was
            // already tested as the end of the segment before it. This keeps a shared vertex from
            // being reported again by the next pair.
            const struct {
                bool holds;
                QEL_2dPoint const& p;
                QEL_2dPoint const& q;
                double posP, posQ;
            } tests[4] = {{i == 0 && j == 0 && meet(P[i], Q[j]), P[i], Q[j], 0.0, 0.0},
                          {i == 0 && meet(P[i], Q[j + 1]), P[i], Q[j + 1], 0.0, fj + 1},
                          {j == 0 && meet(P[i + 1], Q[j]), P[i + 1], Q[j], fi + 1, 0.0},
                          {meet(P[i + 1], Q[j + 1]), P[i + 1], Q[j + 1], fi + 1, fj + 1}};
            for (auto const& test : tests) {
                if (!test.holds)
                    continue;
                if (!add(Crossing{QEL_2dPoint(0.5 * test.p + 0.5 * test.q), test.posP, test.posQ}))
                    return;
                if (!all)
                    break;
            }
        }
    }
}

} // namespace

bool QEL_DistUtils::intersectionPoint(ListOfQEL_2dPoint const& P, ListOfQEL_2dPoint const& Q, QEL_2dPoint& point,
                                      double* posP, double* posQ)
{
    // This return leaves the outputs as they were, whereas a scan that finds nothing sets them to
    // the unset values.
    if (P.size() < 2 || Q.size() < 2)
        return false;
    bool found = false;
    scan(P, Q, false, [&](Crossing const& x) {
        point = x.point;
        if (posP)
            *posP = x.posP;
        if (posQ)
            *posQ = x.posQ;
        found = true;
        // Returning false ends the scan, so the result is the first crossing in scan order, which
        // need not be the one nearest the start of P.
        return false;
    });
    if (!found) {
        point = QEL_2dPoint::Unset;
        if (posP)
            *posP = QEL_UNSET;
        if (posQ)
            *posQ = QEL_UNSET;
    }
    return found;
}

bool QEL_DistUtils::intersectionPoints(ListOfQEL_2dPoint const& P, ListOfQEL_2dPoint const& Q,
                                       ListOfQEL_2dPoint& points, QEL_ListOfDouble* posP, QEL_ListOfDouble* posQ)
{
    // The outputs are emptied before the inputs are read, so points must not be the same list as P
    // or Q. Short inputs therefore yield empty lists.
    points.RemoveAll(true);
    if (posP)
        posP->RemoveAll(true);
    if (posQ)
        posQ->RemoveAll(true);
    scan(P, Q, true, [&](Crossing const& x) {
        // Each list that was passed in grows by one entry per crossing, so equal indices describe
        // the same crossing.
        points.Append(x.point);
        if (posP)
            posP->Append(x.posP);
        if (posQ)
            posQ->Append(x.posQ);
        return true;
    });
    return points.size() > 0;
}
