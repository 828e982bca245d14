/*
 * Finds the point of a curve that lies farthest from a plane or from a surface. Each target has
 * three levels: the global form samples the input, the sampled form picks the sample with the
 * largest distance, and the local form refines it by iteration inside parameter ranges around it.
 * The distance is one-sided: a curve point counts at its distance to the nearest place on the
 * target, and the largest such distance is wanted. When no sample has an accepted foot on the
 * surface, borderFallback measures against the surface's border curves instead.
 */
#include "qel/utils/DistUtils.h"

#include <vector>

#include "qel/geometry/Curve3d.h"
#include "qel/geometry/Surface3d.h"
#include "qel/math/Plane.h"
#include "qel/utils/detail/MaxDistance.h"

using qel_detail::DistUtilsAccess;
using namespace qel_detail::dist;

namespace {

bool usablePlane(QEL_Plane const& plane) { return plane.isValid() && isFinitePoint(plane.getOrigin()); }

// Resets the point and parameter together with returning QEL_UNSET, so a failed plane query does
// not hand back values from an earlier call.
double failPlane(QEL_3dPoint* point, double* t)
{
    writeIf(point, QEL_3dPoint::Unset);
    writeIf(t, double(QEL_UNSET));
    return QEL_UNSET;
}

// The derivatives are one-sided, which matters at a kink, where the two sides differ. A successful
// evaluation with non-finite numbers also counts as failure. The outputs may be overwritten by
// then, which is why the search loop evaluates into nP, nD and nS first.
bool evalCurve3(QEL_Curve3d const& curve, double t, QEL_Interval const& range, QEL_3dPoint& p, QEL_3dVector& d1,
                QEL_3dVector& d2)
{
    return curve.evalDeriv2At(t, p, d1, d2, DistUtilsAccess::limitSide(t, range)) && isFinitePoint(p) &&
           isFinitePoint(d1) && isFinitePoint(d2);
}

// The curve point, the surface point and their parameters.
using CurveSurfacePair = MaxPair<QEL_3dPoint, double, QEL_2dPoint>;

} // namespace

double QEL_DistUtils::evalMaxDist(QEL_Curve3d_ptr const& curve, QEL_Plane const& plane,
                                  QEL_ListOfDouble const& parameters, ListOfQEL_3dPoint const& points,
                                  QEL_3dPoint* point, double* t)
{
    const size_t n = parameters.size();
    if (!usableCurve(curve) || !usablePlane(plane) || n == 0 || points.size() != n)
        return failPlane(point, t);
    // Starting at -1 lets a sample lying in the plane, with distance 0, still be chosen. The
    // strict comparison below keeps the first of equally far samples.
    double best = -1.0;
    size_t k = 0;
    QEL_3dPoint F;
    for (size_t i = 0; i < n; ++i) {
        QEL_3dPoint f;
        plane.getClosestPoint(points[i], f);
        const double d2 = points[i].DistSqr(f);
        if (isFinite(d2) && d2 > best) {
            best = d2;
            k = i;
            F = f;
        }
    }
    if (best < 0.0)
        return failPlane(point, t);
    const QEL_3dVector v = F - points[k];
    const double tk = parameters[k];
    // The vector v points from the sample to the plane. If the curve recedes from the plane before
    // the sample and approaches it afterwards, the sample is already a local maximum, even at a
    // kink, and needs no search. With v = (0, 0, -2), a tangent (0.6, 0, 0.8) before gives -1.6
    // and (0.6, 0, -0.8) after gives 1.6, so both tests hold.
    if (curve->getTangentAt(tk, QEL_LIMIT_FROM_BELOW) * v <= EPS &&
        curve->getTangentAt(tk, QEL_LIMIT_FROM_ABOVE) * v >= -EPS) {
        writeIf(point, points[k]);
        writeIf(t, tk);
        return std::sqrt(best);
    }
    QEL_Interval range = getRange(parameters, k, 1);
    QEL_3dPoint p;
    double s = QEL_UNSET;
    const double d = evalMaxDist(curve, plane, tk, range, &p, &s);
    if (!isFinite(d)) {
        writeIf(point, points[k]);
        writeIf(t, tk);
        return std::sqrt(best);
    }
    writeIf(point, p);
    writeIf(t, s);
    return d;
}

// Climbs from start to a local maximum of the distance. It works on copies and assigns range only
// on success, so a failed call leaves the caller's range as it was.
double QEL_DistUtils::evalMaxDist(QEL_Curve3d_ptr const& curve, QEL_Plane const& plane, double start,
                                  QEL_Interval& range, QEL_3dPoint* point, double* t)
{
    QEL_Interval R = range;
    double u = start;
    if (!usableCurve(curve) || !usablePlane(plane) || !searchRange(curve, u, R))
        return failPlane(point, t);
    QEL_3dPoint P;
    QEL_3dVector D, S;
    if (!evalCurve3(*curve, u, R, P, D, S))
        return failPlane(point, t);
    const QEL_3dVector n = plane.getNormal();
    // The value e is the length covered by one parameter tolerance at the start speed, so the
    // stopping tests in space and in parameter are of matching scale.
    const double s = curve->getParameterSnapTolerance(), e = D.Length() * s;
    const QEL_3dPoint P0 = P;
    const double u0 = u, d0 = plane.getDistanceTo(P0);
    for (int k = 0; k < MAX_STEPS;) {
        QEL_3dPoint F;
        plane.getClosestPoint(P, F);
        const QEL_3dVector v = F - P;
        const double A = D * D, B = v * D, C = n * D, E = n * S;
        // The plain step -B / A leads to where the distance grows, since B is negative when going
        // forward leaves the plane. A point with almost no speed offers no step and ends the
        // search.
        double next = u;
        // For a unit normal, C and E are the first and second derivatives of the signed height,
        // and B is minus the height times C. A positive product means the distance curves
        // downwards, so a Newton step on C leads to a maximum. With A = 1.25, B = -1, C = 0.5 and
        // E = -1 the product is 0.5 and E * B / C = 2 exceeds 0.625, so the step is +0.5. Testing
        // the product first keeps C and E away from zero in the divisions.
        if (C * B * E > EPS && E * B / C > 0.5 * A)
            next = u - C / E;
        else if (A > EPS)
            next = u - B / A;
        else
            break;
        if (!isFinite(next))
            break;
        R.ropeValue(next);
        QEL_3dPoint nP;
        QEL_3dVector nD, nS;
        if (!evalCurve3(*curve, next, R, nP, nD, nS))
            break;
        const double m = nP.Dist(P), delta = std::fabs(next - u);
        // The state changes only after the new point has been evaluated, so each break above
        // leaves P and u belonging together.
        ++k;
        u = next;
        P = nP;
        D = nD;
        S = nS;
        if (!(m > e && delta > s))
            break;
    }
    const double d = plane.getDistanceTo(P);
    // The iteration can end nearer to the plane than it began. Then, or when d is not finite, the
    // start point is reported, provided d0 is finite.
    const bool startWins = d0 > d || !std::isfinite(d);
    if (!std::isfinite(startWins ? d0 : d))
        return failPlane(point, t);
    range = R;
    writeIf(point, startWins ? P0 : P);
    writeIf(t, startWins ? u0 : u);
    return startWins ? d0 : d;
}

double QEL_DistUtils::evalMaxDist(QEL_Curve3d_ptr const& curve, QEL_Plane const& plane, QEL_3dPoint* point,
                                  double* t)
{
    if (!usableCurve(curve) || !usablePlane(plane))
        return failPlane(point, t);
    // Sample density decides which maximum is found; its precision comes from the refinement that
    // follows.
    QEL_ListOfDouble parameters;
    ListOfQEL_3dPoint points;
    QEL_ConstructionUtils::getDiscretization(curve, parameters, points, nullptr, QEL_ConstructionUtils::MinSize, 0,
                                             0);
    return evalMaxDist(curve, plane, parameters, points, point, t);
}

namespace {

// Without an interior foot: the largest distance of the curve's samples to the border iso curve
// of each recorded side, taken from the net's first or last row (column).
double borderFallback(QEL_Surface3d_ptr const& surface, QEL_ListOfDouble const& parameters,
                      QEL_ListOfDouble const& u, QEL_ListOfDouble const& v, ListOfQEL_3dPoint const& points,
                      MatrixOfQEL_3dPoint const& net, QEL_CurveSide const* sides, QEL_3dPoint* curvePoint,
                      QEL_3dPoint* surfacePoint, double* t, QEL_2dPoint* uv)
{
    // The borders the samples lie beside (two at a corner), each with its net row or column.
    struct Border {
        int dir;
        double fixed;
        QEL_Curve3d_ptr iso;
        ListOfQEL_3dPoint points;
    };
    std::vector<Border> borders;
    for (int dir = 0; dir < 2; ++dir) {
        QEL_ListOfDouble const& fixedList = dir == 0 ? u : v;
        QEL_ListOfDouble const& freeList = dir == 0 ? v : u;
        for (int side = 0; side < 2; ++side) {
            // A side that is neither start nor end, like the initial QEL_CURVE_BOTH_ENDS, matches
            // no pass and contributes no border.
            if (sides[dir] != (side == 0 ? QEL_CURVE_START : QEL_CURVE_END))
                continue;
            const size_t line = side == 0 ? 0 : fixedList.size() - 1;
            Border border{dir, fixedList[line], QEL_Curve3d_ptr(), ListOfQEL_3dPoint()};
            if (!surface->createIsoCurve(dir == 0 ? QEL_PARAM_U : QEL_PARAM_V, border.fixed, border.iso) ||
                !usableCurve(border.iso))
                continue;
            for (size_t k = 0; k < freeList.size(); ++k)
                border.points.Append(dir == 0 ? net(line, k) : net(k, line));
            borders.push_back(border);
        }
    }
    if (borders.empty())
        return QEL_UNSET;
    // Each sample is as far from the surface as from the nearer border, so a curve along one
    // border is not measured against the cross border at its corner.
    CurveSurfacePair far;
    bool found = false;
    for (size_t i = 0; i < points.size(); ++i) {
        CurveSurfacePair nearest;
        bool any = false;
        for (Border const& border : borders) {
            QEL_ListOfDouble const& freeList = border.dir == 0 ? v : u;
            QEL_3dPoint foot;
            double s = QEL_UNSET, d = QEL_UNSET;
            QEL_DistUtils::closestPoint(points[i], border.iso, freeList, border.points, foot, &s, &d, nullptr);
            if (!isFinite(d) || !isFinite(s) || (any && !(d < nearest.d)))
                continue;
            any = true;
            nearest.d = d;
            nearest.p1 = points[i];
            nearest.p2 = foot;
            nearest.t1 = parameters[i];
            nearest.t2 = border.dir == 0 ? QEL_2dPoint(border.fixed, s) : QEL_2dPoint(s, border.fixed);
        }
        // This takes the smallest distance over the borders, then the largest over the samples.
        // Distances 3 and 5 for one sample and 4 and 9 for the next reduce to 3 and 4, so 4 is the
        // result.
        if (any && (!found || nearest.d > far.d)) {
            far = nearest;
            found = true;
        }
    }
    return found ? writePair(far, curvePoint, surfacePoint, t, uv) : QEL_UNSET;
}

} // namespace

// Each sample either yields a foot that competes as candidate or, when sampleFoot returns false,
// at most a record of the sides it lies beside. A single candidate is enough to leave that record
// unused.
double QEL_DistUtils::evalMaxDist(QEL_Curve3d_ptr const& curve, QEL_Surface3d_ptr const& surface,
                                  QEL_ListOfDouble const& parameters, QEL_ListOfDouble const& u,
                                  QEL_ListOfDouble const& v, ListOfQEL_3dPoint const& points,
                                  MatrixOfQEL_3dPoint const& net, QEL_3dPoint* curvePoint, QEL_3dPoint* surfacePoint,
                                  double* t, QEL_2dPoint* uv)
{
    const size_t n = parameters.size();
    if (!usableCurve(curve) || !usableSurface(surface) || n == 0 || points.size() != n || !matchingNet(u, v, net))
        return failPair(curvePoint, surfacePoint, t, uv);
    double best = -1.0, borderBest = -1.0;
    QEL_CurveSide sides[2] = {QEL_CURVE_BOTH_ENDS, QEL_CURVE_BOTH_ENDS};
    const QEL_Interval rows(0.0, double(u.size() - 1)), columns(0.0, double(v.size() - 1));
    CurveSurfacePair cand;
    QEL_Interval candR, candU, candV;
    for (size_t i = 0; i < n; ++i) {
        QEL_2dPoint index, fuv;
        QEL_3dPoint foot;
        QEL_Interval U, V;
        double dn = QEL_UNSET, d = -1.0;
        if (!sampleFoot(surface, u, v, net, points[i], best, index, dn, foot, fuv, U, V, d)) {
            // Only the rejected sample with the largest net distance decides which borders are
            // examined later, so both sides are replaced together.
            if (isFinite(dn) && dn > borderBest) {
                borderBest = dn;
                sides[0] = getCurveSide(index[0], rows);
                sides[1] = getCurveSide(index[1], columns);
            }
            continue;
        }
        if (d > best) {
            best = d;
            cand.d = d;
            cand.p1 = points[i];
            cand.p2 = foot;
            cand.t1 = parameters[i];
            cand.t2 = fuv;
            candR = getRange(parameters, i, 1);
            candU = U;
            candV = V;
        }
    }
    if (best > -1.0) {
        CurveSurfacePair local;
        local.d = evalMaxDist(curve, surface, cand.t1, cand.t2, candR, candU, candV, &local.p1, &local.p2,
                              &local.t1, &local.t2);
        // The candidate is itself a valid pair, so it stands in when the refinement gives no
        // finite distance.
        return writePair(isFinite(local.d) ? local : cand, curvePoint, surfacePoint, t, uv);
    }
    return borderFallback(surface, parameters, u, v, points, net, sides, curvePoint, surfacePoint, t, uv);
}

// Moves the curve parameter and both surface parameters together. The iteration comes to rest
// where the vector joining the two points is perpendicular to the curve and to the surface.
double QEL_DistUtils::evalMaxDist(QEL_Curve3d_ptr const& curve, QEL_Surface3d_ptr const& surface, double start,
                                  QEL_2dPoint const& startUV, QEL_Interval& range, QEL_Interval& uRange,
                                  QEL_Interval& vRange, QEL_3dPoint* curvePoint, QEL_3dPoint* surfacePoint, double* t,
                                  QEL_2dPoint* uv)
{
    QEL_Interval R = range, U = uRange, V = vRange;
    double s = start;
    QEL_2dPoint w0 = startUV;
    if (!usableCurve(curve) || !usableSurface(surface) || !searchRange(curve, s, R) ||
        !searchRanges(surface, w0, U, V))
        return failPair(curvePoint, surfacePoint, t, uv);
    QEL_Curve3d const& C = *curve;
    QEL_Surface3d const& S = *surface;
    auto evalC = [&](double x, QEL_3dPoint& p, QEL_3dVector& d) {
        return C.evalDeriv1At(x, p, d, DistUtilsAccess::limitSide(x, R)) && isFinitePoint(p) && isFinitePoint(d);
    };
    auto evalS = [&](double a, double b, QEL_3dPoint& q, QEL_3dVector& su, QEL_3dVector& sv) {
        return S.evalDeriv1At(a, b, q, su, sv, DistUtilsAccess::limitSide(a, U), DistUtilsAccess::limitSide(b, V)) &&
               isFinitePoint(q) && isFinitePoint(su) && isFinitePoint(sv);
    };
    double pu = w0[0], pv = w0[1];
    QEL_3dPoint P, Q;
    QEL_3dVector D, Su, Sv;
    if (!evalC(s, P, D) || !evalS(pu, pv, Q, Su, Sv))
        return failPair(curvePoint, surfacePoint, t, uv);
    const double sC = C.getParameterSnapTolerance(), eC = D.Length() * (0.5 * sC);
    const QEL_2dVector tols = S.getParameterSnapTolerances();
    const double sU = tols[0], sV = tols[1], eS = 0.25 * (sU * Su.Length() + sV * Sv.Length());
    // Both feet belong to the start pair, so they are taken before the loop changes P and Q. They
    // compete with the searched pair in chooseResult.
    const CurveSurfacePair A = footOfFirst<CurveSurfacePair>(P, s, surface, w0, U, V);
    const CurveSurfacePair B = footOfSecond<CurveSurfacePair>(Q, w0, curve, s, R);
    const double sr = DistUtilsAccess::stepRatio();
    for (int k = 0; k < MAX_STEPS;) {
        const double a = Su * Su, b = Su * Sv, c = Sv * Sv, det = a * c - b * b;
        const QEL_3dVector N = CrossProduct(Su, Sv);
        const double nn = N * N;
        // Parallel or vanishing Su and Sv span no tangent plane, and both divisions below would
        // fail.
        if (det <= EPS || nn <= EPS)
            break;
        // Dt is the curve tangent without its part along the surface normal. For D = (1, 0, 1) and
        // N = (0, 0, 2) it is (1, 0, 0), and dd is 1. A curve running straight along the normal
        // has dd = 0 and ends the loop.
        const QEL_3dVector w = Q - P, Dt = D - ((N * D) / nn) * N;
        const double dd = D * Dt;
        if (std::fabs(dd) <= EPS)
            break;
        double ns = s + sr * (w * Dt) / dd, nu = pu, nv = pv;
        if (!isFinite(ns))
            break;
        R.ropeValue(ns);
        // M is the part of N perpendicular to D, scaled by the squared length of D. Subtracting a
        // multiple of it from w below gives wt, which lies in the tangent plane.
        const QEL_3dVector M = CrossProduct(CrossProduct(D, N), D);
        const double mn = M * N;
        const bool last = std::fabs(mn) <= EPS;
        if (!last) {
            const QEL_3dVector wt = w - ((w * N) / mn) * M;
            // The two steps solve a 2 by 2 system that expresses wt in Su and Sv. With Su = (2, 0,
            // 0), Sv = (0, 1, 0) and wt = (1, 1, 0), g1 = 2, g2 = 1 and det = 4 give 0.5 and 1,
            // before the factor -sr.
            const double g1 = wt * Su, g2 = wt * Sv;
            nu = pu - sr * (g1 * c - g2 * b) / det;
            nv = pv - sr * (g2 * a - g1 * b) / det;
            if (!isFinite(nu) || !isFinite(nv))
                break;
            U.ropeValue(nu);
            V.ropeValue(nv);
        }
        QEL_3dPoint nP, nQ;
        QEL_3dVector nD, nSu, nSv;
        if (!evalC(ns, nP, nD) || !evalS(nu, nv, nQ, nSu, nSv))
            break;
        const double mP = nP.Dist(P), mQ = nQ.Dist(Q);
        const double dt = std::fabs(ns - s), du = std::fabs(nu - pu), dv = std::fabs(nv - pv);
        ++k;
        s = ns;
        pu = nu;
        pv = nv;
        P = nP;
        Q = nQ;
        D = nD;
        Su = nSu;
        Sv = nSv;
        // Going on takes a noticeable move of at least one point and of at least one parameter. A
        // step that left the surface parameters alone is the final one.
        if (last || !((mP > eC || mQ > eS) && (dt > sC || du > sU || dv > sV)))
            break;
    }
    // One-sided: the searched curve point counts at its distance from the surface.
    const CurveSurfacePair raw = pairOf<CurveSurfacePair>(P, Q, s, QEL_2dPoint(pu, pv));
    // The final curve point gets a fresh foot on the surface, since Q need not be the nearest
    // point to P. The final Q gets no foot on the curve.
    const CurveSurfacePair I = footOfFirst<CurveSurfacePair>(P, s, surface, raw.t2, U, V);
    return finishSearch(chooseResult(I, I, raw, A, B), {&range, &uRange, &vRange}, {R, U, V}, curvePoint, surfacePoint,
                        t, uv);
}

double QEL_DistUtils::evalMaxDist(QEL_Curve3d_ptr const& curve, QEL_Surface3d_ptr const& surface,
                                  QEL_3dPoint* curvePoint, QEL_3dPoint* surfacePoint, double* t, QEL_2dPoint* uv)
{
    if (!usableCurve(curve) || !usableSurface(surface))
        return failPair(curvePoint, surfacePoint, t, uv);
    QEL_ListOfDouble parameters, u, v;
    ListOfQEL_3dPoint points;
    MatrixOfQEL_3dPoint net;
    const size_t m = QEL_ConstructionUtils::MinSize;
    QEL_ConstructionUtils::getDiscretization(curve, parameters, points, nullptr, m, 0, 0);
    QEL_ConstructionUtils::getDiscretization(surface, u, v, net, nullptr, nullptr, m, m, 0, 0, 0, 0);
    return evalMaxDist(curve, surface, parameters, u, v, points, net, curvePoint, surfacePoint, t, uv);
}
