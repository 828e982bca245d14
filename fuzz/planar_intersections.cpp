// Winding numbers and planar intersections from the fuzzer's bytes. On small integer coordinates
// (where every test is exact) the winding number and the classes of segment pairs are checked
// against exact integer arithmetic; on any coordinates the failure codes, the output sizes and
// that found points lie on both inputs (curves: within their refinement's tolerances); the plane
// crossings agree among their forms; a true local crossing of two curves lies within their length
// tolerances of both, the all-points lists stay parallel, and the extension forms leave the curves'
// outside evaluation as they found it; the global all-points form finds every crossing that a
// brute-force search finds.
#include "FuzzInput.h"
#include "qel/math/Plane.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/utils/DistUtils.h"
#include "qel/utils/IntersectionUtils.h"
#include "qel/utils/PolylineUtils.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

namespace IU = QEL_IntersectionUtils;
using PU = QEL_PolylineUtils;
using I = long long;

struct IPoint {
    I x, y;
};

I gridValue(FuzzInput& in) { return static_cast<I>(in.byte() % 17) - 8; }
IPoint gridPoint(FuzzInput& in) { return {gridValue(in), gridValue(in)}; }
QEL_2dPoint real(IPoint p) { return QEL_2dPoint(static_cast<double>(p.x), static_cast<double>(p.y)); }
I cross(IPoint o, IPoint a, IPoint b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }
int sgn(I v) { return v > 0 ? 1 : v < 0 ? -1 : 0; }

bool onSegment(IPoint a, IPoint b, IPoint p)
{
    return cross(a, b, p) == 0 && std::min(a.x, b.x) <= p.x && p.x <= std::max(a.x, b.x) && std::min(a.y, b.y) <= p.y &&
           p.y <= std::max(a.y, b.y);
}

// The class of two segments (or lines) in exact arithmetic.
int exactClass(IPoint a1, IPoint a2, IPoint b1, IPoint b2, bool asLines)
{
    const I dxa = a1.x - a2.x, dya = a1.y - a2.y, dxb = b1.x - b2.x, dyb = b1.y - b2.y;
    if (dyb * dxa - dya * dxb == 0) {
        const bool degenerate = dxa == 0 && dya == 0;
        const int parallel = !degenerate && cross(a1, a2, b1) == 0 && cross(a1, a2, b2) == 0 ? 6 : 2;
        if (asLines)
            return parallel;
        const I dx = -dxa, dy = -dya;
        auto s = [&](IPoint p) { return p.x * dx + p.y * dy; };
        const I loA = std::min(s(a1), s(a2)), hiA = std::max(s(a1), s(a2));
        const I loB = std::min(s(b1), s(b2)), hiB = std::max(s(b1), s(b2));
        return loB > hiA || loA > hiB ? 0 : parallel;
    }
    if (asLines)
        return 1;
    const int o1 = sgn(cross(a1, a2, b1)), o2 = sgn(cross(a1, a2, b2));
    const int o3 = sgn(cross(b1, b2, a1)), o4 = sgn(cross(b1, b2, a2));
    return o1 * o2 <= 0 && o3 * o4 <= 0 ? 1 : 0;
}

// The winding number of the closed integer polygon around p, or ON_POLYGON.
int exactWinding(IPoint const* v, std::size_t n, IPoint p)
{
    int w = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const IPoint a = v[i], b = v[(i + 1) % n];
        if (onSegment(a, b, p))
            return PU::ON_POLYGON;
        if (a.y <= p.y) {
            if (b.y > p.y && cross(a, b, p) > 0)
                ++w;
        } else if (b.y <= p.y && cross(a, b, p) < 0) {
            --w;
        }
    }
    return w;
}

void checkSegments(FuzzInput& in)
{
    const IPoint a1 = gridPoint(in), a2 = gridPoint(in), b1 = gridPoint(in), b2 = gridPoint(in);
    for (bool asLines : {false, true}) {
        QEL_2dPoint x(0.25, 0.25);
        const int c = IU::intersection(real(a1), real(a2), real(b1), real(b2), asLines, x);
        FUZZ_CHECK(c == exactClass(a1, a2, b1, b2, asLines));
        if (c == 1) {
            // On both lines.
            const QEL_2dVector da = real(a2) - real(a1), db = real(b2) - real(b1);
            const QEL_2dVector ea = x - real(a1), eb = x - real(b1);
            FUZZ_CHECK(std::fabs(da[0] * ea[1] - da[1] * ea[0]) <= 1e-9 * (1 + da.Length() * ea.Length()));
            FUZZ_CHECK(std::fabs(db[0] * eb[1] - db[1] * eb[0]) <= 1e-9 * (1 + db.Length() * eb.Length()));
        }
    }
    // Any numbers: no crossing that is not a number.
    QEL_2dPoint x(0.25, 0.25);
    const QEL_2dPoint r1(in.number(), in.number()), r2(in.number(), in.number());
    const int c = IU::intersection(r1, r2, real(b1), real(b2), in.byte() % 2 == 0, x);
    FUZZ_CHECK(c == 0 || c == 1 || c == 2 || c == 6);
    if (c == 1)
        FUZZ_CHECK(std::isfinite(x[0]) && std::isfinite(x[1]));
}

void checkWinding(FuzzInput& in)
{
    IPoint v[12];
    const std::size_t n = in.index(13);
    ListOfQEL_2dPoint polygon;
    for (std::size_t i = 0; i < n; ++i) {
        v[i] = gridPoint(in);
        polygon.Append(real(v[i]));
    }
    const IPoint p = gridPoint(in);
    int index = 12345;
    const int w = PU::computeWindingNumber(polygon, real(p), index, 0.0);
    if (n < 3) {
        FUZZ_CHECK(w == PU::NO_RESULT && index == 12345);
        return;
    }
    // A repeated first vertex at the end counts once.
    const bool repeated = v[0].x == v[n - 1].x && v[0].y == v[n - 1].y;
    const int expected = exactWinding(v, repeated ? n - 1 : n, p);
    if (!repeated || n > 3)
        FUZZ_CHECK(w == expected);
    if (w == PU::ON_POLYGON)
        FUZZ_CHECK(index > -static_cast<int>(n) && index < static_cast<int>(n));
    else
        FUZZ_CHECK(index == PU::NO_RESULT);
    const bool inside = PU::isPointInside(polygon, real(p), index, 0.0);
    FUZZ_CHECK(inside == (repeated && (w == PU::ON_POLYGON || w == 1 || w == -1)));

    // Any numbers: codes only, never a crash.
    polygon.Append(QEL_2dPoint(in.number(), in.number()));
    const QEL_2dPoint q(in.number(), in.number());
    const int any = PU::computeWindingNumber(polygon, q, index, in.number());
    if (!std::isfinite(q[0]) || !std::isfinite(q[1]))
        FUZZ_CHECK(any == PU::NO_RESULT);
}

ListOfQEL_2dPoint anyPoints(FuzzInput& in, std::size_t bound)
{
    ListOfQEL_2dPoint points;
    const std::size_t n = in.index(bound);
    for (std::size_t i = 0; i < n; ++i)
        points.Append(in.byte() % 8 == 0 ? QEL_2dPoint(in.number(), in.number())
                                         : QEL_2dPoint(in.byte() / 16.0 - 8.0, in.byte() / 16.0 - 8.0));
    return points;
}

double distanceToPolyline(ListOfQEL_2dPoint const& line, QEL_2dPoint const& p)
{
    double best = HUGE_VAL;
    for (std::size_t i = 0; i + 1 < line.size(); ++i) {
        const QEL_2dVector d = line[i + 1] - line[i];
        const double l = d * d;
        const double t = l > 0 ? std::min(1.0, std::max(0.0, ((p - line[i]) * d) / l)) : 0.0;
        best = std::min(best, (line[i] + d * t).Dist(p));
    }
    return best;
}

void checkPolylines(FuzzInput& in)
{
    const ListOfQEL_2dPoint a = anyPoints(in, 8), b = anyPoints(in, 8);
    ListOfQEL_2dPoint points, coincident;
    QEL_ListOfDouble params;
    const int c = IU::intersection(a, b, points, params, coincident);
    FUZZ_CHECK((c & ~7) == 0);
    FUZZ_CHECK(points.size() == params.size() && coincident.size() % 2 == 0);
    FUZZ_CHECK(((c & 1) != 0) == (points.size() > 0));
    FUZZ_CHECK(((c & 4) != 0) == (coincident.size() > 0));
    for (std::size_t i = 0; i < points.size(); ++i) {
        FUZZ_CHECK(params[i] >= 0.0 && params[i] <= static_cast<double>(a.size() - 1));
        double scale = 1.0;
        for (std::size_t k = 0; k < a.size(); ++k)
            scale = std::max(scale, std::max(std::fabs(a[k][0]), std::fabs(a[k][1])));
        for (std::size_t k = 0; k < b.size(); ++k)
            scale = std::max(scale, std::max(std::fabs(b[k][0]), std::fabs(b[k][1])));
        if (scale < 1e6) {
            FUZZ_CHECK(distanceToPolyline(a, points[i]) <= 1e-4 * scale);
            FUZZ_CHECK(distanceToPolyline(b, points[i]) <= 1e-4 * scale);
        }
    }
}

void checkPlane(FuzzInput& in)
{
    ListOfQEL_3dPoint points;
    const std::size_t n = in.index(10);
    for (std::size_t i = 0; i < n; ++i)
        points.Append(QEL_3dPoint(gridValue(in), gridValue(in), in.byte() % 8 == 0 ? in.number() : gridValue(in)));
    const QEL_Plane plane(QEL_3dPoint(0, 0, 0), QEL_3dVector(0, 0, 1));
    bool crosses = false;
    int count = -1;
    QEL_ListOfInt segments;
    IU::calculateIntersectionInformation(plane, points, &crosses, &count, &segments);
    const bool firstOn = n > 0 && plane.getSignedDistanceTo(points[0]) == 0.0;
    FUZZ_CHECK(count == static_cast<int>(segments.size()) + (firstOn ? 1 : 0));
    FUZZ_CHECK(crosses == (segments.size() > 0));
    FUZZ_CHECK(IU::isIntersecting(points, plane) == crosses);
    FUZZ_CHECK(IU::numberOfIntersections(points, plane) == count);
    for (std::size_t i = 0; i < segments.size(); ++i) {
        FUZZ_CHECK(segments[i] >= 0 && segments[i] + 1 < static_cast<int>(n));
        if (i > 0)
            FUZZ_CHECK(segments[i] < segments[i - 1]);
    }
}

QEL_NurbsCurve2d_ptr anyCurve(FuzzInput& in)
{
    QEL_NurbsCurve2d_ptr curve;
    if (in.byte() % 8 == 0)
        return curve;
    const std::size_t degree = 1 + in.index(3);
    const std::size_t count = degree + 1 + in.index(4);
    const double a = in.byte() % 8 == 0 ? in.number() : in.byte() / 64.0 - 2.0;
    const double b = a + (in.byte() % 8 == 0 ? in.number() : 0.25 + in.byte() / 64.0);
    ListOfQEL_2dPoint points;
    for (std::size_t i = 0; i < count; ++i)
        points.Append(in.byte() % 16 == 0 ? QEL_2dPoint(in.number(), in.number())
                                          : QEL_2dPoint(in.byte() / 32.0 - 4.0, in.byte() / 32.0 - 4.0));
    curve.Create(new QEL_NurbsCurve2d(QEL_KnotVector(degree, count, QEL_Interval(a, b), in.byte() % 4 != 0), &points,
                                      nullptr));
    return curve;
}

bool usableCurve(QEL_Curve2d_ptr const& c) { return c.IsValid() && c->isValid(); }

// The local solve's length tolerance at its start: the snap tolerance times the speed there.
double startTolerance(QEL_Curve2d_ptr const& c, double start, QEL_Interval const& range)
{
    QEL_2dPoint p;
    QEL_2dVector d1, d2;
    c->evalDeriv2At(start, p, d1, d2, start == range[0] ? QEL_LIMIT_FROM_ABOVE : QEL_LIMIT_FROM_BELOW);
    return c->getParameterSnapTolerance() * d1.Length();
}

QEL_2dPoint pointOn(QEL_Curve2d_ptr const& c, double t, QEL_Interval const& range)
{
    QEL_2dPoint p;
    QEL_2dVector d1, d2;
    c->evalDeriv2At(t, p, d1, d2, t == range[0] ? QEL_LIMIT_FROM_ABOVE : QEL_LIMIT_FROM_BELOW);
    return p;
}

double parameterIn(FuzzInput& in, QEL_Curve2d_ptr const& c)
{
    if (in.byte() % 8 == 0)
        return in.number();
    const QEL_Interval d = c->getDomain();
    return d.getValueAtBarycentricCoordinate(in.byte() / 200.0 - 0.1);
}

// Completeness on small inputs: a brute-force search (segment crossings of fine polylines, then
// Newton's steps) gives crossings that every global all-points answer must contain, where they are
// transversal, apart, away from the ends and the curves' coordinates moderate.
void checkCompleteness(QEL_Curve2d_ptr const& A, QEL_Curve2d_ptr const& B, ListOfQEL_2dPoint const& points)
{
    const int n = 400;
    const QEL_Interval da = A->getDomain(), db = B->getDomain();
    // Parameters of a moderate scale only: where the speeds are far below DBL_EPSILON, the
    // solvers rightly see vanishing derivatives.
    if (!(da.getLength() > 1e-6 && da.getLength() < 1e6 && db.getLength() > 1e-6 && db.getLength() < 1e6))
        return;
    std::vector<QEL_2dPoint> pa(n + 1), pb(n + 1);
    for (int k = 0; k <= n; ++k) {
        pa[k] = A->getPointAt(da.getValueAtBarycentricCoordinate(double(k) / n));
        pb[k] = B->getPointAt(db.getValueAtBarycentricCoordinate(double(k) / n));
        if (!(std::fabs(pa[k][0]) + std::fabs(pa[k][1]) + std::fabs(pb[k][0]) + std::fabs(pb[k][1]) < 100))
            return;
    }
    auto crossz = [](QEL_2dVector const& a, QEL_2dVector const& b) { return a[0] * b[1] - a[1] * b[0]; };
    std::vector<QEL_2dPoint> reference, params;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            const QEL_2dVector e = pa[i + 1] - pa[i], f = pb[j + 1] - pb[j], w = pb[j] - pa[i];
            const double c = crossz(e, f);
            if (c == 0.0)
                continue;
            const double s = crossz(w, f) / c, r = crossz(w, e) / c;
            if (s < -0.01 || s > 1.01 || r < -0.01 || r > 1.01)
                continue;
            double ta = da.getValueAtBarycentricCoordinate((i + s) / n), tb = db.getValueAtBarycentricCoordinate((j + r) / n);
            QEL_2dPoint x, y;
            QEL_2dVector dx, dy;
            auto evaluate = [&]() {
                A->evalDeriv1At(ta, x, dx, QEL_LIMIT_FROM_BELOW);
                B->evalDeriv1At(tb, y, dy, QEL_LIMIT_FROM_BELOW);
            };
            // Crossing at an angle, neither curve standing still.
            auto atAngle = [&](QEL_2dVector const& u, QEL_2dVector const& v) {
                const double c = std::fabs(crossz(u, v));
                return c > 0.0 && c >= 0.3 * u.Length() * v.Length();
            };
            auto meets = [&]() { return x.Dist(y) <= 1e-12 && atAngle(dx, dy); };
            bool good = false;
            for (int k = 0; k < 40; ++k) {
                evaluate();
                const double cc = crossz(dx, dy);
                if (!(std::fabs(cc) > 1e-300))
                    break;
                const QEL_2dVector g = y - x;
                ta += crossz(g, dy) / cc;
                tb += crossz(g, dx) / cc;
                if (!da.contains(ta, false) || !db.contains(tb, false))
                    break;
                good = meets();
            }
            // Judged again where the steps ended: a last step past a knot may land on a span that
            // runs along the other curve (the two overlap there), where the curves do not cross;
            // and on a knot, from above too: an overlap may begin there, or a polyline's corner
            // touch the other curve and turn back to the side it came from.
            if (good) {
                evaluate();
                good = meets();
                QEL_2dPoint xa, ya;
                QEL_2dVector dxa, dya;
                A->evalDeriv1At(ta, xa, dxa, QEL_LIMIT_FROM_ABOVE);
                B->evalDeriv1At(tb, ya, dya, QEL_LIMIT_FROM_ABOVE);
                const bool side = crossz(dx, dy) > 0.0;
                for (QEL_2dVector const& u : {dx, dxa})
                    for (QEL_2dVector const& v : {dy, dya})
                        good = good && atAngle(u, v) && (crossz(u, v) > 0.0) == side;
            }
            // Apart from the ends, where the answer may lie on either side of a domain end.
            const double ea = 1e-3 * da.getLength(), eb = 1e-3 * db.getLength();
            if (!good || ta < da.getMin() + ea || ta > da.getMax() - ea || tb < db.getMin() + eb || tb > db.getMax() - eb)
                continue;
            bool known = false;
            for (QEL_2dPoint const& q : params)
                known = known || (std::fabs(q[0] - ta) <= 1e-7 * da.getLength() && std::fabs(q[1] - tb) <= 1e-7 * db.getLength());
            if (!known) {
                params.emplace_back(ta, tb);
                reference.push_back(x);
            }
        }
    // Crossings close together are left out: which of them a coarse reference sees is chance.
    for (std::size_t i = 0; i < reference.size(); ++i)
        for (std::size_t j = i + 1; j < reference.size(); ++j)
            if (reference[i].Dist(reference[j]) < 1e-3)
                return;
    for (QEL_2dPoint const& x : reference) {
        bool found = false;
        for (std::size_t k = 0; k < points.size(); ++k)
            found = found || points[k].Dist(x) <= 1e-9;
        FUZZ_CHECK(found);
    }
}

void checkCurvePairs(QEL_Curve2d_ptr const& A, QEL_Curve2d_ptr const& B, FuzzInput& in)
{
    using DU = QEL_DistUtils;
    const bool usable = usableCurve(A) && usableCurve(B);
    ListOfQEL_2dPoint points;
    points.Append(QEL_2dPoint(9, 9));
    QEL_ListOfDouble tA, tB;
    const bool any = DU::intersectionPoints(A, B, points, &tA, &tB);
    if (!usable) {
        // The global form leaves its lists as given, the sampled one empties them.
        FUZZ_CHECK(!any && points.size() == 1 && tA.size() == 0);
        QEL_ListOfDouble params;
        ListOfQEL_2dPoint samples;
        FUZZ_CHECK(!DU::intersectionPoints(A, B, params, params, samples, samples, points, &tA, &tB));
        FUZZ_CHECK(points.size() == 0);
        QEL_2dPoint point(7, 7);
        double a = 7, b = 7;
        QEL_Interval ra(0, 1), rb(0, 1);
        FUZZ_CHECK(!DU::intersectionPoint(A, B, 0.5, 0.5, ra, rb, point, &a, &b));
        FUZZ_CHECK(!DU::intersectionPointOnExtension(A, B, point, &a, &b));
        FUZZ_CHECK(point == QEL_2dPoint(7, 7) && a == 7 && b == 7);
        return;
    }
    FUZZ_CHECK(any == (points.size() > 0) && points.size() == tA.size() && points.size() == tB.size());
    checkCompleteness(A, B, points);
    for (std::size_t k = 0; k < points.size(); ++k)
        FUZZ_CHECK(A->getDomain().contains(tA[k], false) && B->getDomain().contains(tB[k], false));

    // The local form from starts of the input's choosing.
    const double startA = parameterIn(in, A), startB = parameterIn(in, B);
    QEL_Interval rangeA = in.byte() % 4 == 0 ? QEL_Interval(in.number(), in.number()) : A->getDomain();
    QEL_Interval rangeB = B->getDomain();
    QEL_2dPoint point;
    double a = QEL_UNSET, b = QEL_UNSET;
    if (DU::intersectionPoint(A, B, startA, startB, rangeA, rangeB, point, &a, &b)) {
        // Inside the ranges, unless the solve went back to a start that the repaired range misses.
        FUZZ_CHECK(rangeA.contains(a, false) || a == startA);
        FUZZ_CHECK(rangeB.contains(b, false) || b == startB);
        const double tol = startTolerance(A, startA, rangeA) + startTolerance(B, startB, rangeB);
        const QEL_2dPoint pa = pointOn(A, a, rangeA), pb = pointOn(B, b, rangeB);
        FUZZ_CHECK(pa.Dist(pb) <= tol * (1 + 1e-9) + 1e-300);
        FUZZ_CHECK(point.Dist(QEL_2dPoint(0.5 * (pa[0] + pb[0]), 0.5 * (pa[1] + pb[1]))) <= 1e-9 * (1 + pa.Dist(QEL_2dPoint())));
    }

    // Extension forms, with outside evaluation on or off beforehand: as it was afterwards, and
    // the domains unchanged.
    if (in.byte() % 2 == 0)
        A->enableOutsideEvaluation(true);
    const bool outsideA = A->isOutsideEvaluable(), outsideB = B->isOutsideEvaluable();
    const QEL_Interval domA = A->getDomain(), domB = B->getDomain();
    DU::intersectionPointOnExtension(A, B, point, &a, &b);
    QEL_Interval ra = A->getDomain(), rb = B->getDomain();
    if (DU::intersectionPointOnExtension(A, B, parameterIn(in, A) + (in.byte() - 128) / 64.0, parameterIn(in, B), ra, rb, point, &a,
                                         &b))
        FUZZ_CHECK(std::isfinite(a) && std::isfinite(b));
    FUZZ_CHECK(A->isOutsideEvaluable() == outsideA && B->isOutsideEvaluable() == outsideB);
    FUZZ_CHECK(sameBits(A->getDomain(), domA) && sameBits(B->getDomain(), domB));
    A->enableOutsideEvaluation(false);
}

void checkUtilityCurves(QEL_NurbsCurve2d_ptr const& a, QEL_NurbsCurve2d_ptr const& b)
{
    ListOfQEL_2dPoint points;
    points.Append(QEL_2dPoint(9, 9));
    QEL_ListOfDouble u, v;
    const int c = IU::intersection(a, b, points, u, v);
    const bool usable = a.IsValid() && a->isValid() && b.IsValid() && b->isValid();
    if (!usable) {
        FUZZ_CHECK(c == IU::Failure && points.size() == 1 && u.size() == 0 && v.size() == 0);
        return;
    }
    FUZZ_CHECK(c == IU::Failure || (c & ~(7 | IU::Failure)) == 0);
    FUZZ_CHECK(points.size() == u.size() && points.size() == v.size());
    if (c & IU::Failure)
        return;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const QEL_2dPoint pa = a->getPointAt(u[i]), pb = b->getPointAt(v[i]);
        // The refinement stops at a point within 1e-7 or at a parameter step below 1e-7, which
        // moves the points by up to the speeds times the step. A speed that overflows (a huge
        // control point) bounds nothing.
        const double speeds = a->getSpeedAt(u[i]) + b->getSpeedAt(v[i]);
        if (std::isfinite(speeds))
            FUZZ_CHECK(pa.Dist(pb) <= 1e-6 * (1.0 + std::fabs(pa[0]) + std::fabs(pa[1]) + speeds));
        FUZZ_CHECK(a->getDomain().contains(u[i], 1e-9) && b->getDomain().contains(v[i], 1e-9));
    }
}

void checkCurves(FuzzInput& in)
{
    const QEL_NurbsCurve2d_ptr a = anyCurve(in), b = anyCurve(in);
    checkUtilityCurves(a, b);
    checkCurvePairs(QEL_Curve2d_ptr(a), QEL_Curve2d_ptr(b), in);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    switch (in.byte() % 5) {
    case 0: checkSegments(in); break;
    case 1: checkWinding(in); break;
    case 2: checkPolylines(in); break;
    case 3: checkPlane(in); break;
    default: checkCurves(in); break;
    }
    return 0;
}
