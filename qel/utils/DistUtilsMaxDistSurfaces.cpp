/*
 * Searches for a pair of points, one on each of two surfaces, that lie far apart, and returns
 * their distance, positions and parameters. Control runs from coarse to fine: one overload samples
 * both surfaces into nets, the next foots the samples of each net on the other surface to pick a
 * start pair, and the last walks that pair with damped steps. Each step takes one common line from
 * targetLine and moves both points towards it, because at a stationary pair the connecting line is
 * normal to both surfaces. Two Side records hold the state of the walk.
 */
#include "qel/utils/DistUtils.h"

#include "qel/geometry/Surface3d.h"
#include "qel/geometry/Surface3dPoint.h"
#include "qel/utils/detail/MaxDistance.h"

using qel_detail::DistUtilsAccess;
using namespace qel_detail::dist;

namespace {

// One point on each surface with its parameters.
using SurfacePair = MaxPair<QEL_3dPoint, QEL_2dPoint, QEL_2dPoint>;

// The state of one surface in the local search.
struct Side {
    // The surface pointer is held by reference, so a Side must not outlive it. U and V are copies,
    // so the walk does not touch the caller's intervals.
    QEL_Surface3d_ptr const& surface;
    QEL_Interval U, V;
    QEL_2dPoint uv;
    QEL_Surface3dPoint record;
    QEL_3dPoint P;
    QEL_3dVector N, Su, Sv;

    bool eval(QEL_2dPoint const& at, QEL_Surface3dPoint& r) const
    {
        // The order 2 asks for second derivatives, which curved() needs from the record later. The
        // result goes to r and not to the members, so a failed evaluation leaves the current point
        // intact.
        return surface->evalSurfacePointAt(at[0], at[1], r, 2, DistUtilsAccess::limitSide(at[0], U),
                                           DistUtilsAccess::limitSide(at[1], V)) &&
               isFinitePoint(r.Position()) && isFinitePoint(r.Derivative(1, 0)) && isFinitePoint(r.Derivative(0, 1));
    }
    void take(QEL_2dPoint const& at, QEL_Surface3dPoint const& r)
    {
        uv = at;
        record = r;
        P = r.Position();
        Su = r.Derivative(1, 0);
        Sv = r.Derivative(0, 1);
        // The normal is not tested here and may be non-finite where the surface is degenerate; the
        // search loop checks it before use.
        N = r.getNormal();
    }
    // |kappa| > eps; a curvature that cannot be formed counts as flat.
    bool curved(QEL_3dVector const& t, double& kappa) const
    {
        // kappa is written even when the answer is false, so a caller has to go by the returned
        // value before dividing by it.
        kappa = record.getNormalCurvature(t);
        return isFinite(kappa) && std::fabs(kappa) > EPS;
    }
    // The damped step that moves the point across L onto the line through T, shortened as a
    // whole to stay in the ranges; whether it was shortened.
    bool step(QEL_3dPoint const& T, QEL_3dVector const& e1, QEL_3dVector const& e2, double sr, QEL_2dPoint& next) const
    {
        // Set before any early return: when the step cannot be formed, the point stays where it
        // is.
        next = uv;
        const QEL_3dVector w = T - P;
        const double g1 = w * e1, g2 = w * e2;
        // Solves for the move du * Su + dv * Sv whose components along e1 and e2 equal those of T
        // - P; the component along L is left free. With a11 = 2, a22 = 4, zero cross terms, g1 =
        // 1, g2 = 2 and sr = 1, det is 8 and both du and dv become 0.5.
        const double a11 = Su * e1, a12 = Sv * e1, a21 = Su * e2, a22 = Sv * e2, det = a11 * a22 - a12 * a21;
        if (std::fabs(det) <= EPS)
            return false;
        double du = sr * (a22 * g1 - a12 * g2) / det, dv = sr * (a11 * g2 - a21 * g1) / det;
        if (!isFinite(du) || !isFinite(dv))
            return false;
        bool stopped = false;
        // Scales both components by the same factor, so the step keeps its direction in the
        // parameter plane. From x = 0.75 with dx = 0.5 in the range 0 to 1, the limit is 1, f is
        // 0.5, and du and dv are both halved.
        auto shorten = [&](double x, double dx, QEL_Interval const& R) {
            double limit = x + dx < R.getMin() ? R.getMin() : (x + dx > R.getMax() ? R.getMax() : x + dx);
            if (limit == x + dx || dx == 0.0)
                return;
            const double f = (limit - x) / dx;
            du *= f;
            dv *= f;
            stopped = true;
        };
        shorten(uv[0], du, U);
        // dv has already been scaled by the call for U. A second shortening only makes the step
        // smaller, so the U limit still holds.
        shorten(uv[1], dv, V);
        next = QEL_2dPoint(uv[0] + du, uv[1] + dv);
        U.ropeValue(next[0]);
        V.ropeValue(next[1]);
        return stopped;
    }
};

// The target line of one iteration: a point T and a direction L on which both points should
// come to lie; false when there is none.
bool targetLine(Side const& s1, Side const& s2, QEL_3dPoint& T, QEL_3dVector& L)
{
    const QEL_3dVector& N1 = s1.N;
    const QEL_3dVector& N2 = s2.N;
    const QEL_3dVector d = s2.P - s1.P;
    // The axis a is normal to the plane in which both surfaces are treated as curves. Parallel
    // normals give no axis, so the connecting vector d stands in for one of them. If that fails
    // too, the points already lie on a common normal and there is nothing left to aim at.
    QEL_3dVector a = CrossProduct(N1, N2);
    if (a.LengthSqr() <= EPS)
        a = CrossProduct(N1, d);
    if (a.LengthSqr() <= EPS)
        a = CrossProduct(N2, d);
    // Written as a negated comparison so that a NaN length also ends here.
    const double aa = a.LengthSqr();
    if (!(aa > EPS))
        return false;
    // Half of the part of d that runs along a. Adding it at one point and subtracting it at the
    // other brings both into one plane normal to a. With d = (4, 0, 6) and a = (0, 0, 2), h is (0,
    // 0, 3).
    const QEL_3dVector h = (0.5 * (d * a) / aa) * a;
    double k1 = 0.0, k2 = 0.0;
    // N x a is the tangent direction lying in that plane, so each value is the curvature of the
    // section curve the plane cuts from the surface.
    const bool curved1 = s1.curved(CrossProduct(N1, a), k1), curved2 = s2.curved(CrossProduct(N2, a), k2);
    const double r1 = curved1 ? 1.0 / k1 : 0.0, r2 = curved2 ? 1.0 / k2 : 0.0;
    // For a curved side this is the centre of its curvature circle: a curvature of 0.5 puts it 2
    // units along N. For a flat side r is 0 and only the shifted point remains.
    const QEL_3dPoint C1 = s1.P + h + r1 * N1, C2 = s2.P - h + r2 * N2;
    // The sign test makes the normals add up and not cancel. For N1 = (0, 0, 1) and N2 = (0, 0,
    // -1) the dot product is negative, and the difference (0, 0, 2) is used.
    const QEL_3dVector bisector = N1 * N2 > 0.0 ? N1 + N2 : N1 - N2;
    if (curved1 && curved2) {
        T = 0.5 * (C1 + C2);
        L = C2 - C1;
        bool accepted = false;
        // Nearly coinciding centres give no dependable direction. The limit scales with the radii:
        // for radii 2 and 8 the squared distance must reach 0.0016, a gap of 0.04. The negated
        // form lets a NaN length through to the finite test at the end.
        if (!(L.LengthSqr() < 0.0001 / std::fabs(k1 * k2))) {
            const double D = L.Length();
            L.normalize();
            // The line of centres is considered only when it lies within about 10 degrees of both
            // normals, since cos 10 degrees is 0.9848. The absolute value accepts either
            // orientation of a normal.
            if (std::fabs(L * N1) >= 0.9848 && std::fabs(L * N2) >= 0.9848) {
                const double q1 = (r1 * N1) * L, q2 = (r2 * N2) * L, a1 = std::fabs(r1), a2 = std::fabs(r2);
                if (D >= a1 + a2)
                    accepted = q1 > 0.0 || q2 < 0.0;
                else if (a2 - a1 >= D)
                    accepted = q1 < 0.0 || q2 < 0.0;
                else if (a1 - a2 >= D)
                    accepted = q1 > 0.0 || q2 > 0.0;
                else
                    accepted = true;
            }
        }
        if (!accepted)
            L = bisector;
    } else if (curved1) {
        // With one flat side, the line runs through the centre of the curved side and along the
        // flat side's normal.
        T = C1;
        L = N2;
    } else if (curved2) {
        T = C2;
        L = N1;
    } else {
        T = 0.5 * (s1.P + s2.P);
        L = bisector;
    }
    // Catches both a direction that cancelled out and values that became non-finite above; the
    // caller then ends the walk with the pair it has.
    if (!isFinitePoint(T) || !isFinitePoint(L) || !(L.LengthSqr() > EPS))
        return false;
    L.normalize();
    return true;
}

} // namespace

double QEL_DistUtils::evalMaxDist(QEL_Surface3d_ptr const& surface1, QEL_Surface3d_ptr const& surface2,
                                  QEL_ListOfDouble const& u1, QEL_ListOfDouble const& v1, QEL_ListOfDouble const& u2,
                                  QEL_ListOfDouble const& v2, MatrixOfQEL_3dPoint const& net1,
                                  MatrixOfQEL_3dPoint const& net2, QEL_3dPoint* point1, QEL_3dPoint* point2,
                                  QEL_2dPoint* uv1, QEL_2dPoint* uv2)
{
    if (!usableSurface(surface1) || !usableSurface(surface2) || !matchingNet(u1, v1, net1) ||
        !matchingNet(u2, v2, net2))
        return failPair(point1, point2, uv1, uv2);
    // Below any real distance, so a pair at distance zero still counts, and a negative value
    // afterwards means that no foot was counted.
    double best = -1.0;
    SurfacePair cand;
    QEL_Interval U1, V1, U2, V2;
    const NetVertexSearch search1(net1), search2(net2);
    // The samples of one surface against the other's net.
    auto scan = [&](bool first) {
        MatrixOfQEL_3dPoint const& net = first ? net1 : net2;
        QEL_ListOfDouble const& u = first ? u1 : u2;
        QEL_ListOfDouble const& v = first ? v1 : v2;
        for (size_t i = 0; i < net.rowCount(); ++i)
            for (size_t j = 0; j < net.columnCount(); ++j) {
                QEL_2dPoint index, fuv;
                QEL_3dPoint foot;
                QEL_Interval U, V;
                double dn = 0.0, d = -1.0;
                // The sample comes from one surface and the target data from the other, so every
                // argument is swapped by the same flag. Mixing the two would pair a foot with the
                // wrong ranges.
                sampleFoot(first ? surface2 : surface1, first ? u2 : u1, first ? v2 : v1, first ? net2 : net1,
                           net(i, j), best, index, dn, foot, fuv, U, V, d, first ? &search2 : &search1);
                // Strictly greater, so the earlier pair wins a tie; as scan(true) runs first, that
                // favours samples of surface1.
                if (!(d > best))
                    continue;
                best = cand.d = d;
                const QEL_2dPoint own(u[i], v[j]);
                // The ranges travel with the candidate: they confine the later walk to the
                // neighbourhood of the chosen sample and its foot.
                const QEL_Interval ownU = getRange(u, i, 1), ownV = getRange(v, j, 1);
                (first ? cand.p1 : cand.p2) = net(i, j);
                (first ? cand.p2 : cand.p1) = foot;
                (first ? cand.t1 : cand.t2) = own;
                (first ? cand.t2 : cand.t1) = fuv;
                (first ? U1 : U2) = ownU;
                (first ? V1 : V2) = ownV;
                (first ? U2 : U1) = U;
                (first ? V2 : V1) = V;
            }
    };
    scan(true);
    scan(false);
    if (best < 0.0) {
        // No counted foot: from the middle of both sample spans, in G1 ranges.
        cand.t1 = QEL_2dPoint(0.5 * (u1[0] + u1[u1.size() - 1]), 0.5 * (v1[0] + v1[v1.size() - 1]));
        cand.t2 = QEL_2dPoint(0.5 * (u2[0] + u2[u2.size() - 1]), 0.5 * (v2[0] + v2[v2.size() - 1]));
        U1.reset();
        V1.reset();
        U2.reset();
        V2.reset();
    }
    SurfacePair local;
    local.d = evalMaxDist(surface1, surface2, cand.t1, cand.t2, U1, V1, U2, V2, &local.p1, &local.p2, &local.t1,
                          &local.t2);
    // The sampled pair is a fallback for a search that fails. With no counted foot there is no
    // such pair either, and the call fails.
    if (isFinite(local.d))
        return writePair(local, point1, point2, uv1, uv2);
    if (best < 0.0)
        return failPair(point1, point2, uv1, uv2);
    return writePair(cand, point1, point2, uv1, uv2);
}

double QEL_DistUtils::evalMaxDist(QEL_Surface3d_ptr const& surface1, QEL_Surface3d_ptr const& surface2,
                                  QEL_2dPoint const& start1, QEL_2dPoint const& start2, QEL_Interval& uRange1,
                                  QEL_Interval& vRange1, QEL_Interval& uRange2, QEL_Interval& vRange2,
                                  QEL_3dPoint* point1, QEL_3dPoint* point2, QEL_2dPoint* uv1, QEL_2dPoint* uv2)
{
    if (!usableSurface(surface1) || !usableSurface(surface2))
        return failPair(point1, point2, uv1, uv2);
    // The members are initialised by position, so the order of the fields in Side matters here.
    Side s1{surface1, uRange1, vRange1, start1, QEL_Surface3dPoint(), QEL_3dPoint(), QEL_3dVector(), QEL_3dVector(),
            QEL_3dVector()};
    Side s2{surface2, uRange2, vRange2, start2, QEL_Surface3dPoint(), QEL_3dPoint(), QEL_3dVector(), QEL_3dVector(),
            QEL_3dVector()};
    if (!searchRanges(surface1, s1.uv, s1.U, s1.V) || !searchRanges(surface2, s2.uv, s2.U, s2.V))
        return failPair(point1, point2, uv1, uv2);
    QEL_Surface3dPoint r1, r2;
    if (!s1.eval(s1.uv, r1) || !s2.eval(s2.uv, r2))
        return failPair(point1, point2, uv1, uv2);
    s1.take(s1.uv, r1);
    s2.take(s2.uv, r2);
    const QEL_2dVector tol1 = surface1->getParameterSnapTolerances(), tol2 = surface2->getParameterSnapTolerances();
    // Turns the parameter tolerances into a length on the surface at the start point. Tolerances
    // of 0.001 with derivative lengths 10 and 30 give 0.25 * 0.04 = 0.01.
    const double e1 = 0.25 * (tol1[0] * s1.Su.Length() + tol1[1] * s1.Sv.Length());
    const double e2 = 0.25 * (tol2[0] * s2.Su.Length() + tol2[1] * s2.Sv.Length());
    // These feet must be taken before the loop, while s1 and s2 still hold the start. They give
    // the final choice a result that does not depend on the walk.
    const SurfacePair A = footOfFirst<SurfacePair>(s1.P, s1.uv, surface2, s2.uv, s2.U, s2.V);
    const SurfacePair B = footOfSecond<SurfacePair>(s2.P, s2.uv, surface1, s1.uv, s1.U, s1.V);
    const double sr = DistUtilsAccess::stepRatio();
    // k rises only after a completed step; every other path leaves the loop, so it cannot run on
    // without counting.
    for (int k = 0; k < MAX_STEPS;) {
        if (!isFinitePoint(s1.N) || !isFinitePoint(s2.N))
            break;
        QEL_3dPoint T;
        QEL_3dVector L;
        if (!targetLine(s1, s2, T, L))
            break;
        // a and b span the plane across L. Both surfaces get the same T and the same basis, which
        // draws their points to one common line.
        QEL_3dVector a = L.perpendicular();
        a.normalize();
        QEL_3dVector b = CrossProduct(L, a);
        b.normalize();
        QEL_2dPoint n1, n2;
        const bool stopped1 = s1.step(T, a, b, sr, n1), stopped2 = s2.step(T, a, b, sr, n2);
        // A step shortened at a limit: the other surface follows the shortened point's foot.
        QEL_2dPoint Y1, Y2;
        // Negative means that no foot was found; the tests below rely on this before they use Y1
        // or Y2.
        double dX1 = -1.0, dX2 = -1.0;
        QEL_3dPoint X, foot;
        if (stopped1 && surface1->evalPointAt(n1[0], n1[1], X, DistUtilsAccess::limitSide(n1[0], s1.U),
                                              DistUtilsAccess::limitSide(n1[1], s1.V)))
            footOn(surface2, X, s2.uv, s2.U, s2.V, foot, Y1, dX1);
        if (stopped2 && surface2->evalPointAt(n2[0], n2[1], X, DistUtilsAccess::limitSide(n2[0], s2.U),
                                              DistUtilsAccess::limitSide(n2[1], s2.V)))
            footOn(surface1, X, s1.uv, s1.U, s1.V, foot, Y2, dX2);
        if (stopped1 && !stopped2) {
            if (dX1 >= 0.0)
                n2 = Y1;
        } else if (stopped2 && !stopped1) {
            if (dX2 >= 0.0)
                n1 = Y2;
        } else if (stopped1 && stopped2) {
            if (dX2 > dX1 && dX1 >= 0.0)
                n2 = Y1;
            else if (dX1 > dX2 && dX2 >= 0.0)
                n1 = Y2;
        }
        // Both points are evaluated before either is taken, so a failure leaves s1 and s2 as the
        // last complete pair.
        if (!s1.eval(n1, r1) || !s2.eval(n2, r2))
            break;
        // Measured before take() overwrites the old positions and parameters.
        const double m1 = r1.Position().Dist(s1.P), m2 = r2.Position().Dist(s2.P);
        const bool moved = std::fabs(n1[0] - s1.uv[0]) > tol1[0] || std::fabs(n1[1] - s1.uv[1]) > tol1[1] ||
                           std::fabs(n2[0] - s2.uv[0]) > tol2[0] || std::fabs(n2[1] - s2.uv[1]) > tol2[1];
        ++k;
        s1.take(n1, r1);
        s2.take(n2, r2);
        // The walk goes on only while some point moves noticeably both in space and in its
        // parameters; the step just taken is kept either way.
        if (!((m1 > e1 || m2 > e2) && moved))
            break;
    }
    const SurfacePair raw = pairOf<SurfacePair>(s1.P, s2.P, s1.uv, s2.uv);
    const SurfacePair I = footOfFirst<SurfacePair>(s1.P, s1.uv, surface2, s2.uv, s2.U, s2.V);
    const SurfacePair J = footOfSecond<SurfacePair>(s2.P, s2.uv, surface1, s1.uv, s1.U, s1.V);
    // The caller's ranges are handed over as pointers together with the ranges the search worked
    // in, as they have not been touched until now.
    return finishSearch(chooseResult(I, J, raw, A, B), {&uRange1, &vRange1, &uRange2, &vRange2},
                        {s1.U, s1.V, s2.U, s2.V}, point1, point2, uv1, uv2);
}

double QEL_DistUtils::evalMaxDist(QEL_Surface3d_ptr const& surface1, QEL_Surface3d_ptr const& surface2,
                                  QEL_3dPoint* point1, QEL_3dPoint* point2, QEL_2dPoint* uv1, QEL_2dPoint* uv2)
{
    if (!usableSurface(surface1) || !usableSurface(surface2))
        return failPair(point1, point2, uv1, uv2);
    QEL_ListOfDouble u1, v1, u2, v2;
    MatrixOfQEL_3dPoint net1, net2;
    // Both nets use the smallest sampling size, as they only have to supply a start for the local
    // search.
    const size_t m = QEL_ConstructionUtils::MinSize;
    QEL_ConstructionUtils::getDiscretization(surface1, u1, v1, net1, nullptr, nullptr, m, m, 0, 0, 0, 0);
    QEL_ConstructionUtils::getDiscretization(surface2, u2, v2, net2, nullptr, nullptr, m, m, 0, 0, 0, 0);
    return evalMaxDist(surface1, surface2, u1, v1, u2, v2, net1, net2, point1, point2, uv1, uv2);
}
