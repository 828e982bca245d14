/*
 * Finds a point shared by two surfaces, starting from a parameter pair on each. Each step
 * intersects the two current tangent planes, aims both surfaces at one point on that line and
 * turns the move into parameter changes, kept inside the ranges. Before iterating, each start
 * point is also projected onto the other surface, and the closest of the three resulting pairs
 * supplies the output. The ranges are shared state: the caller's intervals may be replaced here or
 * by the projections, and both sides read them through pointers.
 */
#include "qel/utils/DistUtils.h"

#include "qel/geometry/Surface3d.h"
#include "qel/utils/detail/DistUtilsAccess.h"
#include "qel/utils/detail/FootSearch.h"

#include <cfloat>
#include <cmath>

namespace {

using qel_detail::DistUtilsAccess;
using qel_detail::dist::isFinite;

constexpr double kEps = DBL_EPSILON;
constexpr int kMaxSteps = 30;

bool usable(QEL_Surface3d_ptr const& s) { return s.IsValid() && s->isValid(); }

// One surface's part of the iteration: parameters, point, first derivatives, and the dual basis
// of its tangent plane.
struct Side {
    // Not owned: the surface and both ranges belong to the caller and must outlive the Side.
    // Copying a Side copies these pointers, so a saved copy still sees the current ranges.
    QEL_Surface3d const* surface = nullptr;
    QEL_Interval* ru = nullptr;
    QEL_Interval* rv = nullptr;
    QEL_2dPoint uv;
    QEL_3dPoint P;
    QEL_3dVector Su, Sv;

    bool eval()
    {
        return surface->evalDeriv1At(uv.x, uv.y, P, Su, Sv, DistUtilsAccess::limitSide(uv.x, *ru),
                              DistUtilsAccess::limitSide(uv.y, *rv));
    }
    QEL_3dVector normal() const { return CrossProduct(Su, Sv).normalized(); }
    // The parameter change for a move by m in the tangent plane.
    QEL_2dVector dual(QEL_3dVector const& m) const
    {
        // Gu and Gv satisfy Gu * Su = 1 and Gu * Sv = 0, and the reverse, so skewed derivatives
        // are handled too. With Su = (2,0,0), Sv = (0,4,0) and m = (1,1,0) the result is (0.5,
        // 0.25).
        const double g11 = Su * Su, g12 = Su * Sv, g22 = Sv * Sv, D = g11 * g22 - g12 * g12;
        const QEL_3dVector Gu = (g22 * Su - g12 * Sv) / D, Gv = (g11 * Sv - g12 * Su) / D;
        return QEL_2dVector(m * Gu, m * Gv);
    }
    // The point of this tangent plane in the other's (normal n, through q), reached from P by a
    // move perpendicular to L.
    QEL_3dPoint meeting(QEL_3dVector const& L, QEL_3dVector const& n, QEL_3dPoint const& q) const
    {
        // Solves x * a + y * b = 0 (perpendicular to L) and x * d + y * e = c (onto the other
        // plane). den vanishes for parallel planes, so L has to be tested before this is called.
        const double a = Su * L, b = Sv * L, c = (q - P) * n, d = Su * n, e = Sv * n, den = a * e - b * d;
        return P - (b * c / den) * Su + (a * c / den) * Sv;
    }
    double lengthTolerance() const
    {
        // Half the length the snap tolerances span at the current derivatives: tolerances (0.001,
        // 0.002) with speeds 10 and 5 give 0.5 * (0.01 + 0.01) = 0.01.
        const QEL_2dVector t = surface->getParameterSnapTolerances();
        return 0.5 * (t.x * Su.Length() + t.y * Sv.Length());
    }
    bool inRanges(QEL_2dPoint const& p) const { return ru->contains(p.x, false) && rv->contains(p.y, false); }
};

// Narrows [lo, hi] to the shifts along d that keep coordinate x inside range.
void narrow(double x, double d, QEL_Interval const& range, double& lo, double& hi)
{
    if (!(std::fabs(d) > kEps))
        return;
    // For x = 1.2, d = 0.5 and range [0, 1] the shifts are -2.4 and -0.4; the shift -0.4 brings x
    // back to 1. A negative d swaps which end bounds which side.
    const double toFirst = (range.getMin() - x) / d, toSecond = (range.getMax() - x) / d;
    if (d > 0.0) {
        lo = std::fmax(lo, toFirst);
        hi = std::fmin(hi, toSecond);
    } else {
        hi = std::fmin(hi, toFirst);
        lo = std::fmax(lo, toSecond);
    }
}

} // namespace

// If the inputs are rejected at the top, nothing is written. After that point, a and b are filled
// even when the result is false, so callers must test the return value.
bool QEL_DistUtils::intersectionPoint(QEL_Surface3d_ptr const& first, QEL_Surface3d_ptr const& second,
                                      QEL_2dPoint const& a0, QEL_2dPoint const& b0, QEL_Interval& firstU,
                                      QEL_Interval& firstV, QEL_Interval& secondU, QEL_Interval& secondV,
                                      QEL_3dPoint& point, QEL_2dPoint* a, QEL_2dPoint* b)
{
    if (!usable(first) || !usable(second) || !isFinite(a0.x) || !isFinite(a0.y) || !isFinite(b0.x) ||
        !isFinite(b0.y))
        return false;
    if (!firstU.contains(a0.x, false) || !firstV.contains(a0.y, false))
        DistUtilsAccess::g1Range(first, a0, firstU, firstV);
    if (!secondU.contains(b0.x, false) || !secondV.contains(b0.y, false))
        DistUtilsAccess::g1Range(second, b0, secondU, secondV);
    Side s1{first.DataPtr(), &firstU, &firstV, a0, {}, {}, {}};
    Side s2{second.DataPtr(), &secondU, &secondV, b0, {}, {}, {}};
    const bool firstStarted = s1.eval();
    // s2.eval() stands first so that it runs even when the first surface failed; the projections
    // below use both start points.
    const bool started = s2.eval() && firstStarted;
    // Measured once at the starts; the same values serve the convergence tests and the final gap
    // test.
    const double eps1 = s1.lengthTolerance(), eps2 = s2.lengthTolerance();
    const QEL_2dVector t1 = first->getParameterSnapTolerances(), t2 = second->getParameterSnapTolerances();
    const QEL_3dPoint P1start = s1.P, P2start = s2.P;

    // The projections of each start point onto the other surface.
    QEL_3dPoint F1, F2;
    QEL_2dPoint AF = a0, BF = b0;
    double d1 = QEL_UNSET, d2 = QEL_UNSET;
    closestPoint(P1start, second, b0, secondU, secondV, F2, &BF, &d2, nullptr);
    closestPoint(P2start, first, a0, firstU, firstV, F1, &AF, &d1, nullptr);
    if (!isFinite(d1))
        d1 = QEL_UNSET;
    if (!isFinite(d2))
        d2 = QEL_UNSET;

    bool failed = !started, done1 = false, done2 = false;
    for (int step = 0; step < kMaxSteps && !failed && !(done1 && done2); ++step) {
        const QEL_3dVector N1 = s1.normal(), N2 = s2.normal();
        const QEL_3dVector L = CrossProduct(N1, N2);
        // L * L is the squared sine of the angle between unit normals, so near-parallel tangent
        // planes end the iteration. The negated test also catches NaN.
        if (!(L * L > kEps)) {
            failed = true;
            break;
        }
        // Each is the point of the common line nearest to its own surface point; their midpoint M
        // lies in both tangent planes.
        const QEL_3dPoint X1 = s1.meeting(L, N2, s2.P), X2 = s2.meeting(L, N1, s1.P);
        const QEL_3dPoint M = 0.5 * X1 + 0.5 * X2;
        const QEL_2dVector stepA = s1.dual(M - s1.P), stepB = s2.dual(M - s2.P);
        QEL_2dPoint A(s1.uv.x + stepA.x, s1.uv.y + stepA.y), B(s2.uv.x + stepB.x, s2.uv.y + stepB.y);
        if (!s1.inRanges(A) || !s2.inRanges(B)) {
            // Back along one common direction to the nearest range end, then clamped.
            const QEL_2dVector dA = s1.dual(X2 - X1), dB = s2.dual(X2 - X1);
            double lo = -DBL_MAX, hi = DBL_MAX;
            narrow(A.x, dA.x, firstU, lo, hi);
            narrow(A.y, dA.y, firstV, lo, hi);
            narrow(B.x, dB.x, secondU, lo, hi);
            narrow(B.y, dB.y, secondV, lo, hi);
            // Without any usable direction there is no shift: only the clamping below.
            if (lo <= hi && !(lo == -DBL_MAX && hi == DBL_MAX)) {
                // The end nearer zero is the smallest shift that reaches the bounds. Using one s
                // for A and B keeps both aimed at the same point of the line.
                const double s = std::fabs(lo) < std::fabs(hi) ? lo : hi;
                A = QEL_2dPoint(A.x + s * dA.x, A.y + s * dA.y);
                B = QEL_2dPoint(B.x + s * dB.x, B.y + s * dB.y);
            }
            firstU.ropeValue(A.x);
            firstV.ropeValue(A.y);
            secondU.ropeValue(B.x);
            secondV.ropeValue(B.y);
        }
        if (!isFinite(A.x) || !isFinite(A.y) || !isFinite(B.x) || !isFinite(B.y)) {
            failed = true;
            break;
        }
        // Full copies, because a failed evaluation may leave point and derivatives half updated;
        // restoring both keeps the pair consistent for the comparison after the loop.
        const Side before1 = s1, before2 = s2;
        s1.uv = A;
        s2.uv = B;
        const bool firstMoved = s1.eval();
        if (!(s2.eval() && firstMoved)) {
            s1 = before1;
            s2 = before2;
            failed = true;
            break;
        }
        // Recomputed every step, so a surface that had settled can become unsettled again. The
        // loop needs both flags, the result only one.
        done1 = before1.P.Dist(s1.P) <= eps1 ||
                (std::fabs(A.x - before1.uv.x) <= t1.x && std::fabs(A.y - before1.uv.y) <= t1.y);
        done2 = before2.P.Dist(s2.P) <= eps2 ||
                (std::fabs(B.x - before2.uv.x) <= t2.x && std::fabs(B.y - before2.uv.y) <= t2.y);
    }

    // The best of the iterated pair and the two projection pairs; the iteration wins ties, then
    // the projection onto the second surface.
    QEL_3dPoint P1 = s1.P, P2 = s2.P;
    QEL_2dPoint A = s1.uv, B = s2.uv;
    double d = P1.Dist(P2);
    if (!(d <= d2 && d <= d1)) {
        // When d1 equals d2 and both beat d, this branch pairs the foot on the first surface with
        // the second's start.
        if (d1 < d && d1 <= d2) {
            P1 = F1;
            P2 = P2start;
            A = AF;
            B = b0;
            d = d1;
        } else {
            P1 = P1start;
            P2 = F2;
            A = a0;
            B = BF;
            d = d2;
        }
    }
    point = QEL_3dPoint(0.5 * P1 + 0.5 * P2);
    if (a)
        *a = A;
    if (b)
        *b = B;
    // A projection pair may supply the point, but a failed iteration still returns false. With
    // eps1 = 0.001 and eps2 = 0.002 a gap up to 0.003 is accepted; the finiteness test stops an
    // infinite tolerance from accepting everything.
    return !failed && (done1 || done2) && std::isfinite(eps1 + eps2) && d <= eps1 + eps2 &&
           qel_detail::dist::isFinitePoint(point);
}
