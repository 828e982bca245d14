// Curve end alignment of arbitrary polygons, weights, knot vectors, targets, mirrors and factors
// in 2D and 3D, G0 to G4 in turn on the same points as the callers run them. A refused call
// leaves the points as they were, a point that moves lands on finite coordinates, and with a
// blend factor of 0 an order moves at most the one point it computes at each end. Where that
// point is exactly determined (G0 onto a target or mirror, the G1 leg along the tangent with
// the length its rule gives) the result is checked against it, and after G2 on a tame polygon
// the curve's own curvature vector at the end against the target's.
#include "FuzzInput.h"
#include "qel/fitting/AlignUtils.h"
#include "qel/math/Line.h"
#include "qel/math/Plane.h"
#include "qel/nurbs/NurbsCurveBase.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr double eps = 2.220446049250313e-16;

// Whether every number decoded so far came from the grid of ordinary values; only then are the
// curvature checks, whose tolerance needs a well-conditioned polygon, made.
bool tame = true;

template <class L, class P, class V, class CP, class PL, std::size_t D>
struct Space {
    using List = L;
    using Point = P;
    using Vector = V;
    using CurvePoint = CP;
    using Mirror = PL;
    static constexpr std::size_t dim = D;
};
using Planar = Space<ListOfQEL_2dPoint, QEL_2dPoint, QEL_2dVector, QEL_Curve2dPoint, QEL_Line2d, 2>;
using Space3d = Space<ListOfQEL_3dPoint, QEL_3dPoint, QEL_3dVector, QEL_Curve3dPoint, QEL_Plane, 3>;

QEL_Line2d mirror(QEL_2dPoint const& o, QEL_2dVector const& n) { return QEL_Line2d(o, n.perpendicular()); }
QEL_Plane mirror(QEL_3dPoint const& o, QEL_3dVector const& n) { return QEL_Plane(o, n); }

template <class T>
bool finite(T const& v, std::size_t d)
{
    for (std::size_t i = 0; i < d; ++i)
        if (!std::isfinite(v[i]) || isUnset(v[i]))
            return false;
    return true;
}

template <class T>
double maxAbs(T const& v, std::size_t d)
{
    double m = 0.0;
    for (std::size_t i = 0; i < d; ++i)
        m = std::max(m, std::fabs(v[i]));
    return m;
}

// The same bits: NaN equals itself, 0 and -0 differ.
template <class T>
bool samePoint(T const& a, T const& b, std::size_t d)
{
    for (std::size_t i = 0; i < d; ++i)
        if (!sameBits(a[i], b[i]))
            return false;
    return true;
}

// |a x b| / (|a| |b|), computed on copies scaled to unit maximum coordinate so that nothing
// overflows or underflows.
template <class V>
double sine(V a, V b, std::size_t d)
{
    const double ma = maxAbs(a, d), mb = maxAbs(b, d);
    for (std::size_t i = 0; i < d; ++i) {
        a[i] /= ma;
        b[i] /= mb;
    }
    double cross = 0.0;
    if (d == 2) {
        cross = std::fabs(a[0] * b[1] - a[1] * b[0]);
    } else {
        const double c0 = a[1] * b[2] - a[2] * b[1], c1 = a[2] * b[0] - a[0] * b[2], c2 = a[0] * b[1] - a[1] * b[0];
        cross = std::sqrt(c0 * c0 + c1 * c1 + c2 * c2);
    }
    return cross / (std::sqrt(a * a) * std::sqrt(b * b));
}

template <class V>
double angle(V const& a, V const& b, std::size_t d)
{
    const double s = sine(a, b, d) * std::sqrt(a * a) * std::sqrt(b * b);
    return std::atan2(s, a * b);
}

double grid(FuzzInput& in) { return (in.byte() % 16) / 4.0 - 2.0; }

template <class T>
T tuple(FuzzInput& in, double magnitude, std::size_t d)
{
    T t;
    const bool wild = in.byte() % 8 == 0;
    tame = tame && !wild;
    for (std::size_t i = 0; i < d; ++i)
        t[i] = wild ? in.number() : magnitude * grid(in);
    return t;
}

QEL_KnotVector knots(FuzzInput& in)
{
    const size_t degree = in.index(7);
    const int mode = in.byte() % 8;
    if (mode <= 2)
        tame = false;
    if (mode == 0)
        return QEL_KnotVector();
    QEL_ListOfDouble values;
    const size_t count = mode == 1 ? in.index(14) : 2 + in.index(5);
    double last = 0.0;
    for (size_t i = 0; i < count; ++i) {
        const int kind = in.byte() % 16;
        tame = tame && kind > 1;
        if (kind == 0)
            last = in.number();
        else if (kind != 1)  // kind 1 repeats the knot: a zero span
            last += 0.25 * (1 + in.byte() % 4);
        values.Append(last);
    }
    if (mode == 1)
        return QEL_KnotVector(degree, values);
    return QEL_KnotVector(degree, values, mode == 2);
}

// Number of end points taking part per end, by the table of orders and its cuts.
template <class S>
void counts(int order, std::size_t n, std::size_t p, typename S::CurvePoint const* targets,
            typename S::Mirror const** planes, std::size_t* m)
{
    static const std::size_t withPlane[5] = {1, 2, 0, 4, 0};
    for (int e = 0; e < 2; ++e) {
        std::size_t c = 0;
        if (planes && planes[e])
            c = withPlane[order];
        else if (targets && targets[e].getDerivativeDepth() >= 0)
            c = std::min<std::size_t>(static_cast<std::size_t>(targets[e].getDerivativeDepth()) + 1,
                                      static_cast<std::size_t>(order) + 1);
        c = std::min(c, n);
        if (order > 0)
            c = std::min(c, p + 1);
        m[e] = c;
    }
    if (order > 0)
        while (m[0] + m[1] > n) {
            --m[0];
            --m[1];
        }
}

template <class S>
struct Check {
    using P = typename S::Point;
    using V = typename S::Vector;
    using CP = typename S::CurvePoint;
    using PL = typename S::Mirror;
    static constexpr std::size_t d = S::dim;
    using Points = typename S::List;

    static std::size_t at(std::size_t n, int e, std::size_t j) { return e == 0 ? j : n - 1 - j; }

    static void g0(Points const& before, Points const& after, CP const* targets, PL const** planes, std::size_t const* m)
    {
        const std::size_t n = after.size();
        // A single point owned by both ends: which one wins is not for the check to say.
        if (n == 1 && m[0] == 1 && m[1] == 1)
            return;
        bool expect[2] = {false, false};
        P expected[2];
        for (int e = 0; e < 2; ++e) {
            if (m[e] != 1)
                continue;
            const std::size_t i = at(n, e, 0);
            PL const* plane = planes ? planes[e] : nullptr;
            if (!plane) {
                const P q = targets[e].Position();
                if (finite(q, d)) {
                    expect[e] = true;
                    expected[e] = q;
                }
                continue;
            }
            const bool moved = !samePoint(after[i], before[i], d);
            if (!plane->isValid()) {
                // No plane to put the end on.
                FUZZ_CHECK(!moved);
                continue;
            }
            const P o = plane->getOrigin();
            const V normal = plane->getNormal();
            const double size = std::max({maxAbs(o, d), maxAbs(before[i], d), maxAbs(after[i], d)});
            if (!finite(o, d) || !finite(before[i], d) || !(size < 1e150))
                continue;
            // On the mirror, reached along its normal.
            FUZZ_CHECK(std::fabs((after[i] - o) * normal) <= 1e-12 * size);
            if (moved && maxAbs(after[i] - before[i], d) > 1e-9 * size)
                FUZZ_CHECK(sine(after[i] - before[i], normal, d) <= 1e-6);
        }
        for (int e = 0; e < 2; ++e)
            if (expect[e])
                FUZZ_CHECK(samePoint(after[at(n, e, 0)], expected[e], d));
    }

    // The leg P_1 - P_0 after G1, by the rule its end falls under, where the numbers are tame
    // enough for the rule to be decided without doubt.
    static void g1(Points const& before, Points const& after, CP const* targets, PL const** planes, double const* scales,
                   std::size_t const* m)
    {
        const std::size_t n = after.size();
        for (int e = 0; e < 2; ++e) {
            if (m[e] != 2)
                continue;
            const P p0 = before[at(n, e, 0)];
            const P p1 = before[at(n, e, 1)];
            const P q = after[at(n, e, 1)];
            PL const* plane = planes ? planes[e] : nullptr;
            const V T = plane ? V(plane->getNormal()) : targets[e].Derivative(1);
            const double s = scales ? scales[e] : 0.0;
            const double mt = maxAbs(T, d);
            const double size = std::max(maxAbs(p0, d), maxAbs(p1, d));
            if (!finite(T, d) || !(mt >= 1e-50 && mt <= 1e50) || !(size <= 1e50) || !(std::fabs(s) <= 1e50) ||
                !finite(p0, d) || !finite(p1, d))
                continue;
            const V leg = q - p0;
            const V dv = p1 - p0;
            // Bound of the rounding of q = P_0 + l T and of q - P_0, per coordinate.
            const double slack = 8.0 * eps * std::max(size, maxAbs(q, d));
            const double legLength = std::sqrt(leg * leg);
            if (legLength > 1e7 * slack)
                FUZZ_CHECK(sine(leg, T, d) <= 1e-6);
            const double dd = dv * dv;
            const double tt = T * T;
            const double x = tt / dd;
            const double unit = std::sqrt(tt);
            auto near = [](double a, double b) { return a > 0.99 * b && a < 1.01 * b; };
            auto expectLength = [&](double length, double sign) {
                if (!(std::fabs(legLength - length) <= 1e-9 * length + 4 * slack))
                    std::fprintf(stderr, "G1 end %d: leg %.17g, expected %.17g; |d|^2 %.17g |T|^2 %.17g s %.17g\n", e,
                                 legLength, length, dv * dv, T * T, s);
                FUZZ_CHECK(std::fabs(legLength - length) <= 1e-9 * length + 4 * slack);
                if (length > 1e3 * slack)
                    FUZZ_CHECK(sign * (leg * T) > 0);
            };
            if (near(dd, eps))
                continue;
            if (dd <= eps) {
                expectLength(1.0, 1.0);
                continue;
            }
            const double legOld = std::sqrt(dd);
            if (s != 0.0) {
                if (near(x, eps))
                    continue;
                if (x <= eps)
                    expectLength(1.0, 1.0);
                else
                    expectLength(std::fabs(s) * legOld, s);
                continue;
            }
            const double a = angle(dv, T, d);
            const double lo = 1.4835298641951802, hi = 1.658062789394613;
            if (std::fabs(a - lo) < 1e-9 || std::fabs(a - hi) < 1e-9)
                continue;
            if (a >= lo && a <= hi) {
                if (near(x, eps))
                    continue;
                if (x <= eps)
                    expectLength(1.0, 1.0);
                else
                    expectLength(legOld, 1.0);
                continue;
            }
            if (near(tt, eps))
                continue;
            if (tt <= eps) {
                expectLength(1.0, 1.0);
                continue;
            }
            const double along = (dv * T) / unit;
            if (std::fabs(along) > 1e-6 * legOld)
                expectLength(std::fabs(along), along);
        }
    }

    // G2 at an end aligned to a target whose tangent the end already has: the new curve's
    // curvature vector there is the target's, evaluated on the curve itself.
    static void g2(Points const& after, QEL_ListOfDouble const& weights, QEL_KnotVector const& kv, CP const* targets,
                   PL const** planes, double const* scales, std::size_t const* m)
    {
        const std::size_t n = after.size();
        const std::size_t p = kv.getDegree();
        if (!tame || kv.getControlPointCount() != n || weights.size() != n)
            return;
        QEL_NurbsCurveBase curve(d, kv, true);
        double wMin = 1e300, wMax = 0.0, size = 0.0;
        for (std::size_t i = 0; i < n; ++i) {
            double c[3];
            for (std::size_t j = 0; j < d; ++j)
                c[j] = after[i][j];
            if (!curve.setControlWeight(i, weights[i]) || !curve.setControlPoint(i, c))
                return;
            wMin = std::min(wMin, weights[i]);
            wMax = std::max(wMax, weights[i]);
            size = std::max(size, maxAbs(after[i], d));
        }
        // Wild scale factors of G1 may have thrown the polygon far out.
        if (!(size <= 1e4))
            return;
        const QEL_Interval domain = kv.getDomain();
        for (int e = 0; e < 2; ++e) {
            if (m[e] != 3 || (planes && planes[e]))
                continue;
            const double s = scales ? scales[e] : 0.0;
            if (!(std::fabs(s) <= 1e3))
                continue;
            CP const& target = targets[e];
            const V T1 = target.Derivative(1), T2 = target.Derivative(2);
            double out[9];
            if (!curve.evaluate(domain[e], out, 2, e == 0 ? QEL_LIMIT_FROM_ABOVE : QEL_LIMIT_FROM_BELOW))
                continue;
            V D1, D2;
            for (std::size_t j = 0; j < d; ++j) {
                D1[j] = out[d + j];
                D2[j] = out[2 * d + j];
            }
            const double t1 = std::sqrt(T1 * T1), d1 = std::sqrt(D1 * D1);
            // The lower orders must have been reached for the curvature to be the target's.
            if (!(t1 > 0.0) || !(d1 > 1e-3 * size) || sine(D1, T1, d) > 1e-9)
                continue;
            const V t = T1 / t1;
            const double phi1 = d1 / t1;
            const V across = D2 - (D2 * t) * t;
            const V expected = (phi1 * phi1) * (T2 - (T2 * t) * t);
            // Spans of the end are 1/4 at least, so its coefficients stay below this.
            const double f = 4.0 * static_cast<double>(p * p) * (wMax / wMin) * (wMax / wMin);
            const double tol = 1e-7 * (std::sqrt(D2 * D2) + phi1 * phi1 * std::sqrt(T2 * T2)) + 1e-9 * f * size;
            if (!(std::sqrt((across - expected) * (across - expected)) <= tol))
                std::fprintf(stderr, "G2 end %d: across %g expected %g tol %g; D1 %g D2 %g T1 %g T2 %g\n", e,
                             std::sqrt(across * across), std::sqrt(expected * expected), tol, d1, std::sqrt(D2 * D2),
                             t1, std::sqrt(T2 * T2));
            FUZZ_CHECK(std::sqrt((across - expected) * (across - expected)) <= tol);
        }
    }

    static int run(FuzzInput& in)
    {
        const double magnitudes[6] = {1.0, 1e-150, 1e150, 1e-8, 1e8, 3.0};
        const double mag = magnitudes[in.byte() % 6];
        tame = mag == 1.0 || mag == 3.0;
        const QEL_KnotVector kv = knots(in);
        std::size_t n = kv.getControlPointCount();
        if (in.byte() % 16 == 0)
            n = in.index(12);
        Points points;
        for (std::size_t i = 0; i < n; ++i) {
            const int kind = in.byte() % 16;
            if (kind == 0 && i > 0) {
                const P previous = points[i - 1];
                points.Append(previous);
                continue;
            }
            P q = tuple<P>(in, mag, d);
            q[0] += mag * static_cast<double>(i);
            points.Append(q);
        }
        QEL_ListOfDouble weights;
        std::size_t wn = n;
        if (in.byte() % 16 == 0)
            wn = in.index(12);
        const int weightKind = in.byte() % 4;
        tame = tame && (weightKind != 1 || wn == 0);
        for (std::size_t i = 0; i < wn; ++i)
            weights.Append(weightKind == 0   ? 1.0
                           : weightKind == 1 ? in.number()
                                             : 0.5 + (in.byte() % 8) / 4.0);

        CP targets[2];
        for (int e = 0; e < 2; ++e) {
            const int depth = in.smallInt(-1, 5);
            if (depth < 0)
                continue;
            targets[e] = CP(static_cast<std::size_t>(depth));
            // Mostly near the polygon's own end, so that the orders meet a sensible shape.
            const int kind = in.byte() % 8;
            if (kind == 0)
                targets[e].Position() = P::Unset;
            else if (kind == 1 || n == 0)
                targets[e].Position() = tuple<P>(in, mag, d);
            else
                targets[e].Position() = points[e == 0 ? 0 : n - 1] + (tuple<V>(in, mag, d) / 4.0);
            for (std::size_t k = 1; k <= 4; ++k)
                targets[e].Derivative(k) = in.byte() % 8 == 0 ? V() : tuple<V>(in, mag, d);
        }
        PL planeStore[2];
        PL const* planes[2] = {nullptr, nullptr};
        for (int e = 0; e < 2; ++e) {
            switch (in.byte() % 4) {
            case 0:
                planeStore[e] = mirror(P::Origin + tuple<V>(in, mag, d), tuple<V>(in, 1.0, d));
                planes[e] = &planeStore[e];
                break;
            case 1:
                planes[e] = &planeStore[e];
                break;
            default:
                break;
            }
        }
        double scales[5][2];
        for (int k = 1; k <= 4; ++k)
            for (int e = 0; e < 2; ++e) {
                const int kind = in.byte() % 4;
                scales[k][e] = kind < 2 ? 0.0 : (kind == 2 ? grid(in) : in.number());
            }
        const double blend = in.byte() % 4 == 0 ? in.number() : 0.0;
        const int shape = in.byte();
        CP const* targetArg = shape % 16 == 0 ? nullptr : targets;
        PL const** planeArg = shape % 16 == 1 ? nullptr : planes;
        const bool noScales = shape % 16 == 2;
        const int highest = in.smallInt(0, 4);

        for (int order = 0; order <= highest; ++order) {
            const Points before = points;
            double const* s = noScales ? nullptr : scales[std::max(order, 1)];
            bool ok = false;
            switch (order) {
            case 0: ok = QEL_AlignUtils::alignCurveG0(points, weights, kv, targetArg, planeArg, blend); break;
            case 1: ok = QEL_AlignUtils::alignCurveG1(points, weights, kv, targetArg, planeArg, blend, s); break;
            case 2: ok = QEL_AlignUtils::alignCurveG2(points, weights, kv, targetArg, planeArg, blend, s); break;
            case 3: ok = QEL_AlignUtils::alignCurveG3(points, weights, kv, targetArg, planeArg, blend, s); break;
            default: ok = QEL_AlignUtils::alignCurveG4(points, weights, kv, targetArg, planeArg, blend, s); break;
            }
            FUZZ_CHECK(points.size() == before.size());
            if (!ok) {
                for (std::size_t i = 0; i < n; ++i)
                    FUZZ_CHECK(samePoint(points[i], before[i], d));
                continue;
            }
            for (std::size_t i = 0; i < n; ++i)
                FUZZ_CHECK(samePoint(points[i], before[i], d) || finite(points[i], d));
            if (blend != 0.0)
                continue;
            std::size_t m[2];
            counts<S>(order, n, kv.getDegree(), targetArg, planeArg, m);
            const std::size_t k = static_cast<std::size_t>(order);
            for (std::size_t i = 0; i < n; ++i) {
                const bool computed = (m[0] == k + 1 && i == k) || (m[1] == k + 1 && i + k + 1 == n);
                if (!computed)
                    FUZZ_CHECK(samePoint(points[i], before[i], d));
            }
            if (order == 0)
                g0(before, points, targetArg, planeArg, m);
            else if (order == 1)
                g1(before, points, targetArg, planeArg, s, m);
            else if (order == 2)
                g2(points, weights, kv, targetArg, planeArg, s, m);
        }
        return 0;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    if (in.byte() % 2 == 0)
        return Check<Planar>::run(in);
    return Check<Space3d>::run(in);
}
