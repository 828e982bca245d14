/*
 * Searches a curve for the point whose nearest point on a second curve, or on a surface-like
 * object, lies farthest away. Both searches run alike from a given start: find the foot on the
 * target, step the curve parameter so that the distance should grow, clamp it to its range, find
 * the foot again, and repeat until the step drops below the tolerances or MAX_STEPS is reached.
 * Parameters, points and derivatives are replaced together, because the next step is computed from
 * all of them. Feet at a curve end or surface border get an extra correction towards a
 * perpendicular connection. The result is local, so start and ranges decide which maximum is
 * found.
 */
#include "qel/utils/DistUtils.h"

#include "qel/geometry/Curve3d.h"
#include "qel/geometry/Geometry3d.h"
#include "qel/math/TransformationUtils.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/surfacecurves/SurfaceCurve.h"
#include "qel/surfaces/ProfileSurface.h"
#include "qel/utils/detail/MaxDistance.h"
#include "qel/utils/detail/OneSidedTargets.h"

#include <algorithm>
#include <cmath>

using qel_detail::DistUtilsAccess;
using namespace qel_detail::dist;

namespace {

// A point of a space curve with its first two derivatives.
struct CurveJet {
    double t = QEL_UNSET;
    QEL_3dPoint P;
    QEL_3dVector D1, D2;
    bool eval(QEL_Curve3d_ptr const& curve, double at, QEL_Interval const& range)
    {
        // Set even when the evaluation fails, so the loops evaluate into a fresh jet and copy it
        // over the current one only on success.
        t = at;
        return evalCurve(curve, at, range, P, D1, D2);
    }
};

// The farthest crossing, inside the curve's range, of the curve with the ribbon that stands on
// the surface normal along the border curve: a profile from the foot q towards p, twice the
// normal part of q - p long, swept along the border. t and uv (on the border) when one is met.
bool ribbonCrossing(QEL_Curve3d_ptr const& curve, QEL_Interval const& range, QEL_Surface3d_ptr const& surface,
                    QEL_SurfaceCurve_ptr const& border, QEL_2dPoint const& footUV, QEL_3dPoint const& q,
                    QEL_3dVector const& D, QEL_3dVector const& N, double& t, QEL_2dPoint& uv)
{
    if (border.IsNull() || !border->isValid())
        return false;
    QEL_2dPoint onBorder;
    double tB = QEL_UNSET;
    // This search runs in the parameter plane of the surface: tB is the border parameter nearest
    // to the foot's uv and tells the ribbon where on its rail the profile belongs.
    QEL_DistUtils::closestPoint(footUV, border, onBorder, &tB, nullptr, nullptr);
    if (!isFinite(tB))
        return false;
    QEL_NurbsCurve3d_ptr profile;
    // Dividing by N * N makes the length of N irrelevant. With q = (0,0,0), p = (3,0,4) and N =
    // (0,0,2), D * N is -8 and the profile ends at (0,0,8), twice the height of p. The spare
    // length lets the ribbon reach beyond the level of p.
    profile.Create(new QEL_NurbsCurve3d(q, q - N * (2.0 * (D * N) / (N * N)), QEL_Interval::Unit));
    QEL_ProfileSurface_ptr ribbon;
    ribbon.Create(new QEL_ProfileSurface());
    ribbon->setRailCurve(QEL_Curve3d_ptr(border));
    ribbon->setProfile(profile, tB, false);
    ListOfQEL_Surface3d_ptr bases;
    bases.Append(surface);
    ribbon->setNormalMode(bases, QEL_3dVector::Zero);
    ListOfQEL_3dPoint points(10);
    QEL_ListOfDouble ts(10);
    ListOfQEL_2dPoint uvs(10);
    if (!QEL_DistUtils::intersectionPoints(curve, QEL_Surface3d_ptr(ribbon), points, &ts, &uvs))
        return false;
    // Squared distances are enough for comparing. The value stays at -1 when no crossing lies in
    // the range, and then t and uv are left as the caller set them.
    double best = -1.0;
    for (size_t i = 0; i < ts.size() && i < uvs.size(); ++i) {
        if (!range.contains(ts[i]))
            continue;
        // The first ribbon parameter runs along the rail, so it is a border parameter, which the
        // border curve turns into uv of the surface.
        const QEL_2dPoint at = border->getSurfaceParameterAt(uvs[i][0]);
        const double d = curve->getPointAt(ts[i]).DistSqr(surface->getPointAt(at[0], at[1]));
        if (isFinite(d) && d > best) {
            best = d;
            t = ts[i];
            uv = at;
        }
    }
    return best >= 0.0;
}

} // namespace

// The measure is one-sided: for segments [0,1] and [0,10] on one line the largest distance from
// the first to the second is 0, but from the second to the first it is 9. Swapping the curves
// therefore changes the answer.
double QEL_DistUtils::evalMaxDistAsym(QEL_Curve3d_ptr const& curve1, QEL_Curve3d_ptr const& curve2, double start1,
                                      double start2, QEL_Interval& range1, QEL_Interval& range2, QEL_3dPoint* point1,
                                      QEL_3dPoint* point2, double* t1, double* t2)
{
    // The search narrows and clamps with copies, so the failure returns leave the caller's ranges
    // as they were.
    QEL_Interval R1 = range1, R2 = range2;
    double t = start1, s = start2;
    if (!usableCurve(curve1) || !usableCurve(curve2) || !searchRange(curve1, t, R1) || !searchRange(curve2, s, R2))
        return failPair(point1, point2, t1, t2);
    CurveJet A, B;
    // Stays negative when either the evaluation or the foot search gives nothing, so one test
    // below covers both.
    double d = -1.0;
    QEL_3dPoint Q;
    if (A.eval(curve1, t, R1))
        footOn(curve2, A.P, s, R2, Q, s, d);
    if (d < 0.0 || !B.eval(curve2, s, R2))
        return failPair(point1, point2, t1, t2);
    using Pair = MaxPair<QEL_3dPoint, double, double>;
    const Pair start = pairOf<Pair>(A.P, Q, t, s);
    const double tau1 = curve1->getParameterSnapTolerance(), tau2 = curve2->getParameterSnapTolerance();
    // Parameter tolerances turned into lengths by the speed at the start: a speed of 20 and a
    // tolerance of 1e-6 give 2e-5. They are not updated as the search moves on.
    const double eps1 = A.D1.Length() * tau1, eps2 = B.D1.Length() * tau2;

    // The count rises only when a step is taken; every other way through the body leaves the loop.
    for (int count = 0; count < MAX_STEPS;) {
        const double a = A.D1 * A.D1, b = A.D1 * B.D1, c = B.D1 * B.D1;
        const QEL_3dVector D = Q - A.P;
        const double e = D * A.D1;
        if (a <= EPS)
            break;
        // The tangent step directly away from the foot. With e = -2 and a = 4 it is +0.5: the foot
        // lies behind, so the parameter goes forward. A zero step means D is already perpendicular
        // to the curve.
        const double h = -e / a;
        if (std::fabs(h) <= EPS)
            break;
        double tn = t + h;
        // Only the part of the second derivative normal to the tangent bends the curve; the rest
        // is mere change of speed. The sign of g tells whether the bend goes towards the foot.
        const QEL_3dVector N1 = A.D2 - A.D1 * ((A.D1 * A.D2) / a);
        const double g = D * N1;
        if (g > EPS) {
            // Here the bend limits how far the distance can grow, so g sets the step length. Since
            // g is positive, the direction is that of h: e = -0.5 and g = 2 give t + 0.25.
            tn = t - e / g;
        } else if (g < -EPS) {
            if (c > EPS) {
                const QEL_3dVector N2 = B.D2 - B.D1 * ((B.D1 * B.D2) / c);
                // The second curve bends towards P: aim past its centre of curvature.
                if (D * N2 < -EPS) {
                    const QEL_3dVector K2 = N2 / c, K1 = N1 / a;
                    // K2 is a curvature vector, so K2 / (K2 * K2) leads from Q to the centre of
                    // curvature, and E leads from P to that centre.
                    const QEL_3dVector E = D + K2 / (K2 * K2);
                    // A Newton step for the point of the first curve where E is perpendicular to
                    // it. The floor of 0.1 keeps the divisor positive and stretches the step at
                    // most tenfold: 0.2 with E * K1 = 0.5 gives 0.4, with E * K1 = 1.5 it gives 2.
                    tn = t + ((E * A.D1) / a) / std::max(0.1, 1.0 - E * K1);
                }
            }
        } else if (c > EPS && std::fabs(h * b / c) > EPS) {
            const QEL_3dVector N2 = B.D2 - B.D1 * ((B.D1 * B.D2) / c);
            // The first curve is nearly straight as seen from the foot. F is D without its
            // tangential part, and one Newton step on the second curve looks for the place where
            // its tangent is perpendicular to F; that point, projected onto the tangent at P,
            // gives the new parameter.
            const QEL_3dVector F = D - A.D1 * (e / a);
            const double den = F * B.D2;
            QEL_3dPoint Qs;
            if (std::fabs(D * N2) > EPS && std::fabs(den) > EPS &&
                curve2->evalPointAt(s - (F * B.D1) / den, Qs) && isFinitePoint(Qs))
                tn = t + ((Qs - A.P) * A.D1) / a;
        }
        if (!isFinite(tn))
            break;
        R1.ropeValue(tn);
        CurveJet An, Bn;
        if (!An.eval(curve1, tn, R1))
            break;
        QEL_3dPoint Qn;
        double sn = QEL_UNSET, dn = QEL_UNSET;
        QEL_CurveSide side = QEL_CURVE_BOTH_ENDS;
        // The closest point search gets its own copy of the range, so that R2 stays the same for
        // later steps.
        QEL_Interval footRange = R2;
        QEL_DistUtils::closestPoint(An.P, curve2, s, footRange, Qn, &sn, &dn, &side);
        if (!isFinite(dn) || !isFinite(sn) || !isFinitePoint(Qn) || !Bn.eval(curve2, sn, R2))
            break;
        // A foot at an end of the second curve: move P into the normal plane there.
        if (side != QEL_CURVE_BOTH_ENDS) {
            const double u = An.D1 * Bn.D1;
            if (std::fabs(u) > EPS) {
                const double v = (Qn - An.P) * Bn.D1;
                // Solves (Qn - P) * Bn.D1 = 0 with the first curve replaced by its tangent: v =
                // 0.6 and u = 2 move the parameter by 0.3. The foot is kept, so only dn has to be
                // measured again.
                double tc = tn + v / u;
                CurveJet Ac;
                if (std::fabs(v) > EPS && isFinite(tc)) {
                    R1.ropeValue(tc);
                    if (Ac.eval(curve1, tc, R1)) {
                        tn = tc;
                        An = Ac;
                        dn = An.P.Dist(Qn);
                    }
                }
            }
        }
        // These compare the old state with the new one and must be taken before the assignments
        // below.
        const double m1 = An.P.Dist(A.P), m2 = Qn.Dist(Q), dt = std::fabs(tn - t), ds = std::fabs(sn - s),
                     grew = dn - d;
        t = tn;
        s = sn;
        A = An;
        B = Bn;
        Q = Qn;
        d = dn;
        ++count;
        // Going on needs a real gain in distance, a point that moved and a parameter that moved.
        // The negated form also stops on a NaN. The step is already stored here, even if it lost
        // distance.
        if (!(grew > eps1 && (m1 > eps1 || m2 > eps2) && (dt > tau1 || ds > tau2)))
            break;
    }
    // The start stands when the search ended nearer.
    return finishSearch(start.d > d ? start : pairOf<Pair>(A.P, Q, t, s), {&range1, &range2}, {R1, R2}, point1,
                        point2, t1, t2);
}

double QEL_DistUtils::evalMaxDistAsym(QEL_Curve3d_ptr const& curve, QEL_Geometry3d_ptr const& object, double start,
                                      QEL_2dPoint const& startUV, QEL_Interval& range, QEL_Interval& uRange,
                                      QEL_Interval& vRange, QEL_3dPoint* point1, QEL_3dPoint* point2, double* t,
                                      QEL_2dPoint* uv)
{
    const SurfaceLike target(object);
    QEL_Interval R = range, U = uRange, V = vRange;
    double tc = start;
    QEL_2dPoint w = startUV;
    if (!usableCurve(curve) || !target.usable())
        return failPair(point1, point2, t, uv);
    QEL_Surface3d_ptr const& S = target.surface();
    if (!searchRange(curve, tc, R) || !searchRanges(S, w, U, V))
        return failPair(point1, point2, t, uv);
    CurveJet C;
    SurfaceJet G;
    // A negative d marks a missing start foot, as in the curve search.
    double d = -1.0;
    QEL_3dPoint Q;
    // The start foot lies on the bare surface, also for a face.
    if (C.eval(curve, tc, R))
        footOn(S, C.P, QEL_2dPoint(w), U, V, Q, w, d);
    if (d < 0.0 || !G.eval(S, w, U, V))
        return failPair(point1, point2, t, uv);
    using Pair = MaxPair<QEL_3dPoint, double, QEL_2dPoint>;
    const Pair first = pairOf<Pair>(C.P, Q, tc, w);
    const double tau = curve->getParameterSnapTolerance();
    const QEL_2dVector tauS = S->getParameterSnapTolerances();
    // The surface tolerance is the mean of the lengths that the u and v tolerances span at the
    // start foot.
    const double epsP = C.D1.Length() * tau, epsQ = 0.5 * (tauS[0] * G.Su.Length() + tauS[1] * G.Sv.Length());

    for (int count = 0; count < MAX_STEPS;) {
        const double a = C.D1 * C.D1, E = G.Su * G.Su, F = G.Su * G.Sv, Gg = G.Sv * G.Sv;
        const QEL_3dVector D = Q - C.P;
        const double e = D * C.D1, du = D * G.Su, dv = D * G.Sv;
        // Second derivatives of half the squared distance in t, u and v; the matching gradient is
        // (-e, du, dv).
        const double H[3][3] = {{a - D * C.D2, -(C.D1 * G.Su), -(C.D1 * G.Sv)},
                                {-(C.D1 * G.Su), E + D * G.Suu, F + D * G.Suv},
                                {-(C.D1 * G.Sv), F + D * G.Suv, Gg + D * G.Svv}};
        double Hi[3][3];
        double tn = tc;
        if (QEL_TransformationUtils::evalInverse(H, Hi)) {
            // Only the t row of the Newton step is used, because u and v come from the new foot
            // search.
            tn = tc + Hi[0][0] * e - Hi[0][1] * du - Hi[0][2] * dv;
        } else {
            if (a <= EPS)
                break;
            const double h = -e / a;
            const QEL_3dVector Vs = C.D1 * h;
            if (Vs * Vs <= EPS)
                break;
            QEL_3dVector W = C.D2 * (h * h);
            W = W - Vs * ((Vs * W) / (Vs * Vs));
            if (W * W > EPS && D * W > 0.0) {
                // The same step as -e / g in the curve search: D * Vs is e * h and D * W is h * h
                // * g, so h cancels down to -e / g.
                tn = tc - ((D * Vs) / (D * W)) * h;
            } else {
                tn = tc + h;
                const double det = E * Gg - F * F;
                if (det > EPS) {
                    // The parameter step whose image best matches the curve's step.
                    const double su = ((Vs * G.Su) * Gg - (Vs * G.Sv) * F) / det,
                                 sv = ((Vs * G.Sv) * E - (Vs * G.Su) * F) / det;
                    const QEL_3dVector V1 = G.Su * su + G.Sv * sv;
                    if (V1 * V1 > EPS) {
                        QEL_3dVector W1 = G.Suu * (su * su) + G.Suv * (2.0 * su * sv) + G.Svv * (sv * sv);
                        W1 = W1 - V1 * ((V1 * W1) / (V1 * V1));
                        // As in the curve search, sigma leads along the matching surface direction
                        // to where it is perpendicular to Hn, and that surface point is projected
                        // onto the curve's tangent.
                        const QEL_3dVector Hn = D - C.D1 * (e / a);
                        const double den = Hn * W1;
                        QEL_3dPoint Qs;
                        if (W1 * W1 > EPS && std::fabs(den) > EPS) {
                            const double sigma = -(Hn * V1) / den;
                            if (S->evalPointAt(w[0] + sigma * su, w[1] + sigma * sv, Qs) && isFinitePoint(Qs))
                                tn = tc + ((Qs - C.P) * C.D1) / a;
                        }
                    }
                }
            }
        }
        if (!isFinite(tn))
            break;
        R.ropeValue(tn);
        CurveJet Cn;
        SurfaceJet Gn;
        if (!Cn.eval(curve, tn, R))
            break;
        // Unlike the start foot, this one is sought on the object itself, so it can land on a
        // border.
        TargetFoot f = target.foot(Cn.P, w, U, V);
        if (f.d < 0.0 || !Gn.eval(S, f.uv, U, V))
            break;
        double dn = f.d;
        if (f.border) {
            const QEL_3dVector N = CrossProduct(Gn.Su, Gn.Sv), Dn = f.q - Cn.P;
            double tr = QEL_UNSET;
            QEL_2dPoint uvr;
            CurveJet Cr;
            SurfaceJet Gr;
            // A connection already normal to the surface needs no correction. Cr and Gr are
            // separate so that a failure at any stage leaves the ordinary foot in force.
            if (N * N > EPS && (std::fabs(Dn * Gn.Su) > EPS || std::fabs(Dn * Gn.Sv) > EPS) &&
                ribbonCrossing(curve, R, S, target.borderCurve(f, U, V), f.uv, f.q, Dn, N, tr, uvr) &&
                Cr.eval(curve, tr, R) && Gr.eval(S, uvr, U, V)) {
                tn = tr;
                Cn = Cr;
                Gn = Gr;
                f.uv = uvr;
                f.q = Gr.P;
                dn = Cn.P.Dist(f.q);
            }
        }
        const double m1 = Cn.P.Dist(C.P), m2 = f.q.Dist(Q), dt = std::fabs(tn - tc), du1 = std::fabs(f.uv[0] - w[0]),
                     dv1 = std::fabs(f.uv[1] - w[1]);
        tc = tn;
        w = f.uv;
        C = Cn;
        G = Gn;
        Q = f.q;
        d = dn;
        ++count;
        // A border foot ends the search: the ribbon step has taken it as far as it goes.
        if (f.border || !((m1 > epsP || m2 > epsQ) && (dt > tau || du1 > tauS[0] || dv1 > tauS[1])))
            break;
    }
    return finishSearch(first.d > d ? first : pairOf<Pair>(C.P, Q, tc, w), {&range, &uRange, &vRange}, {R, U, V},
                        point1, point2, t, uv);
}
