#include "qel/utils/DistUtils.h"

#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/surfacecurves/CurveOnSurface3d.h"
#include "qel/utils/detail/MinDistance.h"

using namespace qel_detail::dist;

namespace {

using SurfacePair = MaxPair<QEL_3dPoint, QEL_2dPoint, QEL_2dPoint>;

// Where a surface's point lies in its search ranges: on a u border (u at an end, v inside), a v
// border, a corner, or inside.
struct BorderState {
    bool u = false, v = false;
    bool border() const { return u != v; }
    bool corner() const { return u && v; }
};

BorderState borderState(QEL_2dPoint const& uv, QEL_Interval const& U, QEL_Interval const& V)
{
    BorderState s;
    s.u = qel_detail::DistUtilsAccess::curveSide(uv[0], U) != QEL_CURVE_BOTH_ENDS;
    s.v = qel_detail::DistUtilsAccess::curveSide(uv[1], V) != QEL_CURVE_BOTH_ENDS;
    return s;
}

// The border a surface's point lies on as a curve of the surface with its free parameter and
// the range of that parameter (one of the surface's ranges, so that the curve searches change it).
struct Border {
    QEL_Curve3d_ptr curve;
    int free = 0;
    QEL_Interval* range = nullptr;
    double at(QEL_2dPoint const& uv) const { return uv[free]; }
};

Border borderOf(QEL_Surface3d_ptr const& surface, BorderState const& s, QEL_2dPoint const& uv, QEL_Interval& U,
                QEL_Interval& V)
{
    Border b;
    b.free = s.u ? 1 : 0;
    b.range = s.u ? &V : &U;
    b.curve.Create(new QEL_CurveOnSurface3d(s.u ? QEL_PARAM_U : QEL_PARAM_V, s.u ? uv[0] : uv[1], surface));
    return b;
}

// A pair found along a border replaces the result only when strictly nearer.
void adopt(SurfacePair& r, double d, QEL_3dPoint const& p1, QEL_3dPoint const& p2, QEL_2dPoint const& uv1,
           QEL_2dPoint const& uv2)
{
    if (!isFinite(d) || !(d < r.d))
        return;
    r.d = d;
    r.p1 = p1;
    r.p2 = p2;
    r.t1 = uv1;
    r.t2 = uv2;
}

// The result on the border of the ranges goes on along that border: curve against surface,
// curve against curve, or a corner point against the other's border curve.
void refineOnBorders(QEL_Surface3d_ptr const& s1, QEL_Surface3d_ptr const& s2, SurfacePair& r, QEL_Interval& U1,
                     QEL_Interval& V1, QEL_Interval& U2, QEL_Interval& V2)
{
    const BorderState b1 = borderState(r.t1, U1, V1), b2 = borderState(r.t2, U2, V2);
    if (!b1.border() && !b2.border())
        return;
    QEL_3dPoint p, q;
    double t = QEL_UNSET, s = QEL_UNSET, d = QEL_UNSET;
    QEL_2dPoint uv = QEL_2dPoint::Unset;
    QEL_2dPoint uv1 = r.t1, uv2 = r.t2;
    if (b1.border() && b2.border()) {
        const Border c1 = borderOf(s1, b1, r.t1, U1, V1), c2 = borderOf(s2, b2, r.t2, U2, V2);
        d = QEL_DistUtils::evalMinDist(c1.curve, c2.curve, c1.at(r.t1), c2.at(r.t2), *c1.range, *c2.range, &p, &q,
                                       &t, &s);
        uv1[c1.free] = t;
        uv2[c2.free] = s;
        adopt(r, d, p, q, uv1, uv2);
    } else if (b1.border() && !b2.corner()) {
        const Border c1 = borderOf(s1, b1, r.t1, U1, V1);
        d = QEL_DistUtils::evalMinDist(c1.curve, s2, c1.at(r.t1), r.t2, *c1.range, U2, V2, &p, &q, &t, &uv);
        uv1[c1.free] = t;
        adopt(r, d, p, q, uv1, uv);
    } else if (b2.border() && !b1.corner()) {
        const Border c2 = borderOf(s2, b2, r.t2, U2, V2);
        d = QEL_DistUtils::evalMinDist(c2.curve, s1, c2.at(r.t2), r.t1, *c2.range, U1, V1, &q, &p, &t, &uv);
        uv2[c2.free] = t;
        adopt(r, d, p, q, uv, uv2);
    } else if (b1.border()) {
        const Border c1 = borderOf(s1, b1, r.t1, U1, V1);
        QEL_DistUtils::closestPoint(r.p2, c1.curve, c1.at(r.t1), *c1.range, p, &t, &d, nullptr);
        uv1[c1.free] = t;
        adopt(r, d, p, r.p2, uv1, uv2);
    } else {
        const Border c2 = borderOf(s2, b2, r.t2, U2, V2);
        QEL_DistUtils::closestPoint(r.p1, c2.curve, c2.at(r.t2), *c2.range, q, &t, &d, nullptr);
        uv2[c2.free] = t;
        adopt(r, d, r.p1, q, uv1, uv2);
    }
}

// The stationarity data of the pair in (u1, v1, u2, v2).
Stationarity<4> surfacePairStationarity(SurfaceState const& S1, SurfaceState const& S2)
{
    const QEL_3dVector d = S2.P - S1.P;
    Stationarity<4> s;
    s.r[0] = d * S1.Su;
    s.r[1] = d * S1.Sv;
    s.r[2] = -(d * S2.Su);
    s.r[3] = -(d * S2.Sv);
    s.G[0][0] = S1.Su * S1.Su;
    s.G[0][1] = s.G[1][0] = S1.Su * S1.Sv;
    s.G[1][1] = S1.Sv * S1.Sv;
    s.G[2][2] = S2.Su * S2.Su;
    s.G[2][3] = s.G[3][2] = S2.Su * S2.Sv;
    s.G[3][3] = S2.Sv * S2.Sv;
    s.H[0][0] = s.G[0][0] - d * S1.Suu;
    s.H[0][1] = s.H[1][0] = s.G[0][1] - d * S1.Suv;
    s.H[1][1] = s.G[1][1] - d * S1.Svv;
    s.H[2][2] = s.G[2][2] + d * S2.Suu;
    s.H[2][3] = s.H[3][2] = s.G[2][3] + d * S2.Suv;
    s.H[3][3] = s.G[3][3] + d * S2.Svv;
    QEL_3dVector const* D1[2] = {&S1.Su, &S1.Sv};
    QEL_3dVector const* D2[2] = {&S2.Su, &S2.Sv};
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
            s.H[i][2 + j] = s.H[2 + j][i] = s.G[i][2 + j] = s.G[2 + j][i] = -(*D1[i] * *D2[j]);
    s.scale[0] = S1.Su.Length();
    s.scale[1] = S1.Sv.Length();
    s.scale[2] = S2.Su.Length();
    s.scale[3] = S2.Sv.Length();
    s.dist = d.Length();
    s.size = magnitude(S1.P) + magnitude(S2.P) + s.dist;
    return s;
}

// The polish of the pair with the parameters marked fixed held where they are.
void polishPairHolding(QEL_Surface3d_ptr const& s1, QEL_Surface3d_ptr const& s2, QEL_Interval const& U1,
                       QEL_Interval const& V1, QEL_Interval const& U2, QEL_Interval const& V2, QEL_2dPoint& a,
                       QEL_2dPoint& b, SurfaceState& S1, SurfaceState& S2, bool const (&fixed)[4])
{
    double x[4] = {a[0], a[1], b[0], b[1]};
    // A parameter that may not move gets the range of its value alone and no part in the steps.
    QEL_Interval ranges[4] = {U1, V1, U2, V2};
    for (int k = 0; k < 4; ++k)
        if (fixed[k])
            ranges[k] = QEL_Interval(x[k], x[k]);
    SurfaceState N1, N2;
    polishStationary<4>(
        x, ranges, withFixed(surfacePairStationarity(S1, S2), fixed),
        [&](double const (&next)[4], Stationarity<4>& s) {
            if (!evalSurface(s1, QEL_2dPoint(next[0], next[1]), U1, V1, N1) ||
                !evalSurface(s2, QEL_2dPoint(next[2], next[3]), U2, V2, N2))
                return false;
            s = withFixed(surfacePairStationarity(N1, N2), fixed);
            return true;
        },
        [&]() {
            S1 = N1;
            S2 = N2;
        });
    a = QEL_2dPoint(x[0], x[1]);
    b = QEL_2dPoint(x[2], x[3]);
}

// The joint polish of the pair (moving 0), or of one surface's parameters alone with the other's
// held (moving 1 or 2).
void polishPairOrSide(QEL_Surface3d_ptr const& s1, QEL_Surface3d_ptr const& s2, QEL_Interval const& U1,
                      QEL_Interval const& V1, QEL_Interval const& U2, QEL_Interval const& V2, QEL_2dPoint& a,
                      QEL_2dPoint& b, SurfaceState& S1, SurfaceState& S2, int moving)
{
    bool fixed[4];
    for (int k = 0; k < 4; ++k)
        fixed[k] = moving != 0 && (k < 2) != (moving == 1);
    polishPairHolding(s1, s2, U1, V1, U2, V2, a, b, S1, S2, fixed);
}

// A pair whose stationarity residual is above this share of the scene is not settled.
constexpr double SETTLED = 1e-12;

// The most searches of a pair that is not stationary after its first.
constexpr int SETTLE_ROUNDS = 8;

// The stationarity residual of a pair in its ranges as a share of the scene's size.
double pairResidual(SurfaceState const& S1, SurfaceState const& S2, QEL_Interval const& U1, QEL_Interval const& V1,
                    QEL_Interval const& U2, QEL_Interval const& V2)
{
    const Stationarity<4> s = surfacePairStationarity(S1, S2);
    const double x[4] = {S1.uv[0], S1.uv[1], S2.uv[0], S2.uv[1]};
    const QEL_Interval ranges[4] = {U1, V1, U2, V2};
    bool held[4];
    return std::sqrt(freeResidualSq(x, s, ranges, held)) / s.size;
}

// The stationarity residual of a pair with the parameters marked held pinned where they are.
double heldResidual(SurfaceState const& S1, SurfaceState const& S2, QEL_Interval const& U1, QEL_Interval const& V1,
                    QEL_Interval const& U2, QEL_Interval const& V2, bool const (&held)[4])
{
    const double x[4] = {S1.uv[0], S1.uv[1], S2.uv[0], S2.uv[1]};
    QEL_Interval R[4] = {U1, V1, U2, V2};
    for (int k = 0; k < 4; ++k)
        if (held[k])
            R[k] = QEL_Interval(x[k], x[k]);
    return pairResidual(S1, S2, R[0], R[1], R[2], R[3]);
}

// The most steps onto a crossing of the surfaces.
constexpr int CROSSING_STEPS = 12;

// Where the surfaces cross beside the pair, the pairs at distance 0 form a curve, along which the
// Hessian of the distance is singular, so that the polish creeps towards it: steps of least length
// that solve the linearised gap S2 - S1 = 0 (Gauss-Newton on the three equations in four
// parameters) go onto the crossing while they at least halve the gap; a parameter that a step
// would take into the snap zone of its range end or beyond (where the point stops moving) is held.
// True, with the pair there, when they reach it to rounding.
bool ontoCrossing(QEL_Surface3d_ptr const& s1, QEL_Surface3d_ptr const& s2, QEL_Interval const& U1,
                  QEL_Interval const& V1, QEL_Interval const& U2, QEL_Interval const& V2, QEL_2dPoint& a,
                  QEL_2dPoint& b, SurfaceState& S1, SurfaceState& S2)
{
    SurfaceState N1 = S1, N2 = S2;
    const double size = magnitude(S1.P) + magnitude(S2.P);
    const QEL_Interval ranges[4] = {U1, V1, U2, V2};
    const QEL_2dVector tol1 = s1->getParameterSnapTolerances(), tol2 = s2->getParameterSnapTolerances();
    const double tol[4] = {tol1[0], tol1[1], tol2[0], tol2[1]};
    for (int k = 0; k < CROSSING_STEPS; ++k) {
        const QEL_3dVector F = N2.P - N1.P;
        const double gap = F.Length();
        if (gap <= ROUNDING * size) {
            a = N1.uv;
            b = N2.uv;
            S1 = N1;
            S2 = N2;
            return true;
        }
        QEL_3dVector const* J[4] = {&N1.Su, &N1.Sv, &N2.Su, &N2.Sv};
        const double x[4] = {N1.uv[0], N1.uv[1], N2.uv[0], N2.uv[1]}, sign[4] = {-1.0, -1.0, 1.0, 1.0};
        bool held[4] = {false, false, false, false};
        double next[4];
        for (bool again = true; again;) {
            double M[3][3] = {}, y[3];
            const double rhs[3] = {-F[0], -F[1], -F[2]};
            for (int c = 0; c < 4; ++c)
                for (int i = 0; i < 3 && !held[c]; ++i)
                    for (int j = 0; j < 3; ++j)
                        M[i][j] += (*J[c])[i] * (*J[c])[j];
            if (!solve<3>(M, rhs, y))
                return false;
            again = false;
            for (int c = 0; c < 4; ++c) {
                next[c] = held[c] ? x[c] : x[c] + sign[c] * (*J[c] * QEL_3dVector(y[0], y[1], y[2]));
                if (!held[c] && !(next[c] > ranges[c].getMin() + 2.0 * tol[c] &&
                                  next[c] < ranges[c].getMax() - 2.0 * tol[c])) {
                    held[c] = again = true;
                    next[c] = x[c];
                }
            }
        }
        SurfaceState T1, T2;
        if (!evalSurface(s1, QEL_2dPoint(next[0], next[1]), U1, V1, T1) ||
            !evalSurface(s2, QEL_2dPoint(next[2], next[3]), U2, V2, T2) || !(T1.P.Dist(T2.P) <= 0.5 * gap))
            return false;
        N1 = T1;
        N2 = T2;
    }
    return false;
}

// uv with each parameter within twice the surface's snap tolerance of a knot inside its range
// that may not be a kink (the surface's derivatives are continuous there) put on that knot; false
// when none is. Kinks are the ends of the pieces that the piece searches take as range ends.
bool ontoNearKnots(QEL_Surface3d const& surface, QEL_Interval const& U, QEL_Interval const& V, QEL_2dPoint& uv)
{
    const QEL_2dVector tol = surface.getParameterSnapTolerances();
    bool any = false;
    for (int k = 0; k < 2; ++k) {
        QEL_Interval const& range = k == 0 ? U : V;
        const QEL_ParamDirection dir = k == 0 ? QEL_PARAM_U : QEL_PARAM_V;
        // Every knot (continuity -1), and the knots whose multiplicity allows a kink.
        const double knot = surface.getNextDiscontinuity(dir, uv[k] - 2.0 * tol[k], -1, true, false);
        if (isFinite(knot) && knot != uv[k] && std::fabs(knot - uv[k]) <= 2.0 * tol[k] && knot > range.getMin() &&
            knot < range.getMax() && surface.getNextDiscontinuity(dir, uv[k] - 2.0 * tol[k], 1, true, false) != knot) {
            uv[k] = knot;
            any = true;
        }
    }
    return any;
}

// The joint polish; where the pair's Hessian is singular (parallel planes: a valley of pairs at
// one distance) it takes no step, and each surface then moves alone to the foot of the other's
// point, for as long as that shrinks the residual. A pair still unsettled on a surface whose
// point moves along one direction alone there (its derivatives parallel, as on a net collapsed
// onto a line, or one of them all but vanishing: the damped steps stall) is
// polished with that surface's slower parameter held, so that the Hessian of the others is
// regular; kept where that shrinks the residual or brings the pair nearer.
void polishSurfacePair(QEL_Surface3d_ptr const& s1, QEL_Surface3d_ptr const& s2, QEL_Interval const& U1,
                       QEL_Interval const& V1, QEL_Interval const& U2, QEL_Interval const& V2, QEL_2dPoint& a,
                       QEL_2dPoint& b, SurfaceState& S1, SurfaceState& S2)
{
    polishPairOrSide(s1, s2, U1, V1, U2, V2, a, b, S1, S2, 0);
    double residual = pairResidual(S1, S2, U1, V1, U2, V2);
    // The trial pair replaces the pair where it is no farther to rounding and shrinks the
    // residual, or (where nearer counts) brings the pair nearer.
    QEL_2dPoint ta = a, tb = b;
    SurfaceState T1, T2;
    auto adopt = [&](bool nearerCounts) {
        const double before = S1.P.DistSqr(S2.P), after = T1.P.DistSqr(T2.P);
        const double next = pairResidual(T1, T2, U1, V1, U2, V2);
        if (!(next < residual || (nearerCounts && after < before * (1.0 - ROUNDING_SHARE))) ||
            !(after <= before * (1.0 + ROUNDING_SHARE)))
            return false;
        residual = next;
        a = ta;
        b = tb;
        S1 = T1;
        S2 = T2;
        return true;
    };
    // The others polished with the parameters marked held where they are, kept where they are
    // nearer to stationary and the pair no farther.
    auto holdWhereItIs = [&](bool const (&held)[4]) {
        QEL_2dPoint wa = a, wb = b;
        SurfaceState W1 = S1, W2 = S2;
        polishPairHolding(s1, s2, U1, V1, U2, V2, wa, wb, W1, W2, held);
        if (!(heldResidual(W1, W2, U1, V1, U2, V2, held) < heldResidual(S1, S2, U1, V1, U2, V2, held)) ||
            !(W1.P.DistSqr(W2.P) <= S1.P.DistSqr(S2.P) * (1.0 + ROUNDING_SHARE)))
            return;
        a = wa;
        b = wb;
        S1 = W1;
        S2 = W2;
        residual = pairResidual(S1, S2, U1, V1, U2, V2);
    };
    // A parameter within its snap tolerance of a range end is evaluated on the end, so no step
    // moves it there and its derivatives are those beyond the end: it goes onto the end, kept
    // where the pair is no farther, and the others are polished with it held there (a step into
    // the snap zone would not move its point), then the joint polish goes on from there.
    // So does one the polish counts as settled: beside the end its derivatives are those beyond
    // the end, so its stationarity there may be another piece's.
    const bool moved1 = ontoNearEnds(*s1, U1, V1, ta);
    const bool moved2 = ontoNearEnds(*s2, U2, V2, tb);
    if ((moved1 || moved2) && evalSurface(s1, ta, U1, V1, T1) && evalSurface(s2, tb, U2, V2, T2) &&
        T1.P.DistSqr(T2.P) <= S1.P.DistSqr(S2.P) * (1.0 + ROUNDING_SHARE)) {
        const bool onEnd[4] = {ta[0] != a[0], ta[1] != a[1], tb[0] != b[0], tb[1] != b[1]};
        polishPairHolding(s1, s2, U1, V1, U2, V2, ta, tb, T1, T2, onEnd);
        polishPairOrSide(s1, s2, U1, V1, U2, V2, ta, tb, T1, T2, 0);
        adopt(false);
    }
    for (int round = 0; round < 4 && residual > SETTLED; ++round) {
        ta = a;
        tb = b;
        T1 = S1;
        T2 = S2;
        polishPairOrSide(s1, s2, U1, V1, U2, V2, ta, tb, T1, T2, 1);
        polishPairOrSide(s1, s2, U1, V1, U2, V2, ta, tb, T1, T2, 2);
        if (!adopt(false))
            break;
    }
    if (!(residual > SETTLED))
        return;
    // So does one beside the snap zone of a knot inside its range (a step into the zone moves it
    // onto the knot, and the steps of the others that assumed it moved less stall), kept where
    // the pair is nearer.
    ta = a;
    tb = b;
    const bool knot1 = ontoNearKnots(*s1, U1, V1, ta);
    const bool knot2 = ontoNearKnots(*s2, U2, V2, tb);
    if ((knot1 || knot2) && evalSurface(s1, ta, U1, V1, T1) && evalSurface(s2, tb, U2, V2, T2)) {
        const bool onKnot[4] = {ta[0] != a[0], ta[1] != a[1], tb[0] != b[0], tb[1] != b[1]};
        polishPairHolding(s1, s2, U1, V1, U2, V2, ta, tb, T1, T2, onKnot);
        polishPairOrSide(s1, s2, U1, V1, U2, V2, ta, tb, T1, T2, 0);
        if (adopt(true) && !(residual > SETTLED))
            return;
        // Where the joint polish leaves the pair unsettled, the knot's parameter may have its
        // minimum inside the snap zone, which no step reaches: the others are polished with it
        // held where it is.
        holdWhereItIs(onKnot);
    }
    // So may one just beyond the snap zone of a range end, one inside it (evaluated on the end)
    // whose minimum alone lies inside the zone too, which no step reaches, and one inside the zone
    // of a kink or jump inside its range (evaluated on it: a step that stays in the zone moves the
    // others alone, along the share of the joint step that counted on it moving).
    const QEL_2dVector tol1 = s1->getParameterSnapTolerances(), tol2 = s2->getParameterSnapTolerances();
    const double x[4] = {a[0], a[1], b[0], b[1]}, tol[4] = {tol1[0], tol1[1], tol2[0], tol2[1]};
    QEL_Interval const* ranges[4] = {&U1, &V1, &U2, &V2};
    const Stationarity<4> st = surfacePairStationarity(S1, S2);
    auto onBreak = [&](int k) {
        QEL_Surface3d const& s = k < 2 ? *s1 : *s2;
        const QEL_ParamDirection dir = k % 2 == 0 ? QEL_PARAM_U : QEL_PARAM_V;
        const double knot = s.getNextDiscontinuity(dir, x[k] - tol[k], 1, true, false);
        return isFinite(knot) && std::fabs(knot - x[k]) <= tol[k] && knot > ranges[k]->getMin() &&
               knot < ranges[k]->getMax();
    };
    bool besideEnd[4], anyBeside = false;
    for (int k = 0; k < 4; ++k) {
        const double gap = std::fmin(x[k] - ranges[k]->getMin(), ranges[k]->getMax() - x[k]);
        const bool inZone = gap <= tol[k] && st.H[k][k] > 0.0 && std::fabs(st.r[k]) <= tol[k] * st.H[k][k];
        besideEnd[k] = inZone || (gap > tol[k] && gap <= 2.0 * tol[k]) || onBreak(k);
        anyBeside = anyBeside || besideEnd[k];
    }
    if (anyBeside && residual > SETTLED)
        holdWhereItIs(besideEnd);
    ta = a;
    tb = b;
    T1 = S1;
    T2 = S2;
    if (ontoCrossing(s1, s2, U1, V1, U2, V2, ta, tb, T1, T2) && adopt(true))
        return;
    const bool one1 = rankOne(S1), one2 = rankOne(S2);
    if (!one1 && !one2)
        return;
    const bool slowU1 = S1.Su.Length() < S1.Sv.Length(), slowU2 = S2.Su.Length() < S2.Sv.Length();
    const bool fixed[4] = {one1 && slowU1, one1 && !slowU1, one2 && slowU2, one2 && !slowU2};
    ta = a;
    tb = b;
    T1 = S1;
    T2 = S2;
    polishPairHolding(s1, s2, U1, V1, U2, V2, ta, tb, T1, T2, fixed);
    adopt(true);
}

// Whether any of the four parameters lies on an end of its range.
bool onRangeEnd(double const (&x)[4], QEL_Interval const (&ranges)[4])
{
    for (int k = 0; k < 4; ++k)
        if (x[k] == ranges[k].getMin() || x[k] == ranges[k].getMax())
            return true;
    return false;
}

// The share of its diagonal (and of the largest diagonal) that the damped step adds to the
// first-order block: enough to make it positive definite where the pair lies in a valley of equal
// distances (parallel planes), too little to slow the step elsewhere.
constexpr double DAMPING = 1e-9;

// The step of a pass that the Newton system cannot give, or whose start lies on range ends.
// Parameters whose descent (the sign of r) leads out of their range are held; the others take the
// Newton step of their block where it is positive definite, else the damped step on the
// first-order block (a descent direction in every case); those the step still pushes out of
// their range are held in turn. False when every parameter is held or nothing can be solved.
bool guardedStep(const double (&newton)[4][4], const double (&first)[4][4], double const (&r)[4],
                 double const (&x)[4], QEL_Interval const (&ranges)[4], bool useNewton, double (&step)[4])
{
    Stationarity<4> n, g;
    double top = 0.0;
    for (int i = 0; i < 4; ++i)
        top = std::fmax(top, first[i][i]);
    for (int i = 0; i < 4; ++i) {
        n.r[i] = g.r[i] = r[i];
        for (int j = 0; j < 4; ++j) {
            n.H[i][j] = newton[i][j];
            g.H[i][j] = first[i][j];
        }
        g.H[i][i] += DAMPING * (first[i][i] + top);
    }
    auto outward = [&](int k, double s) {
        return (x[k] == ranges[k].getMin() && s < 0.0) || (x[k] == ranges[k].getMax() && s > 0.0);
    };
    bool held[4];
    for (int k = 0; k < 4; ++k)
        held[k] = outward(k, r[k]);
    for (int pass = 0; pass < 4; ++pass) {
        if (!(useNewton && freeNewtonStep(n, held, step)) && !freeNewtonStep(g, held, step))
            return false;
        bool more = false;
        for (int k = 0; k < 4; ++k)
            if (!held[k] && outward(k, step[k]))
                held[k] = more = true;
        if (!more)
            return true;
    }
    return false;
}

} // namespace

double QEL_DistUtils::evalMinDist(QEL_Surface3d_ptr const& surface1, QEL_Surface3d_ptr const& surface2,
                                  QEL_3dPoint* point1, QEL_3dPoint* point2, QEL_2dPoint* uv1, QEL_2dPoint* uv2)
{
    if (!usableSurface(surface1) || !usableSurface(surface2))
        return failPair(point1, point2, uv1, uv2);
    QEL_ListOfDouble u1, v1, u2, v2;
    MatrixOfQEL_3dPoint net1, net2;
    const size_t n = QEL_ConstructionUtils::MinSize;
    QEL_ConstructionUtils::getDiscretization(surface1, u1, v1, net1, nullptr, nullptr, n, n, 0, 0, 0, 0);
    QEL_ConstructionUtils::getDiscretization(surface2, u2, v2, net2, nullptr, nullptr, n, n, 0, 0, 0, 0);
    return evalMinDist(surface1, surface2, u1, v1, u2, v2, net1, net2, point1, point2, uv1, uv2);
}

double QEL_DistUtils::evalMinDist(QEL_Surface3d_ptr const& surface1, QEL_Surface3d_ptr const& surface2,
                                  QEL_ListOfDouble const& u1, QEL_ListOfDouble const& v1, QEL_ListOfDouble const& u2,
                                  QEL_ListOfDouble const& v2, MatrixOfQEL_3dPoint const& net1,
                                  MatrixOfQEL_3dPoint const& net2, QEL_3dPoint* point1, QEL_3dPoint* point2,
                                  QEL_2dPoint* uv1, QEL_2dPoint* uv2)
{
    if (!usableSurface(surface1) || !usableSurface(surface2) || !matchingNet(u1, v1, net1) ||
        !matchingNet(u2, v2, net2))
        return failPair(point1, point2, uv1, uv2);
    double best = net1(0, 0).Dist(net2(0, 0)) + 1.0;
    QEL_2dPoint index1(0.0, 0.0), index2(0.0, 0.0);
    QEL_Interval R[4] = {getRange(u1, size_t(0), 1), getRange(v1, size_t(0), 1), getRange(u2, size_t(0), 1),
                         getRange(v2, size_t(0), 1)};
    // Every point of one net against the other net: the first net's points first, strictly
    // nearer wins; the point's own ranges by its sample, the foot's by its fractional index.
    for (int pass = 0; pass < 2; ++pass) {
        MatrixOfQEL_3dPoint const& own = pass == 0 ? net1 : net2;
        MatrixOfQEL_3dPoint const& other = pass == 0 ? net2 : net1;
        QEL_ListOfDouble const& ou = pass == 0 ? u1 : u2;
        QEL_ListOfDouble const& ov = pass == 0 ? v1 : v2;
        QEL_ListOfDouble const& fu = pass == 0 ? u2 : u1;
        QEL_ListOfDouble const& fv = pass == 0 ? v2 : v1;
        const int o = pass == 0 ? 0 : 2, f = 2 - o;
        for (size_t i = 0; i < own.rowCount(); ++i)
            for (size_t j = 0; j < own.columnCount(); ++j) {
                QEL_3dPoint foot;
                QEL_2dPoint x = QEL_2dPoint::Unset;
                double d = QEL_UNSET;
                closestPoint(own(i, j), other, foot, &x, &d);
                if (!isFinite(d) || !isFinitePoint(x) || !(d < best))
                    continue;
                best = d;
                (pass == 0 ? index1 : index2) = QEL_2dPoint(double(i), double(j));
                (pass == 0 ? index2 : index1) = x;
                R[o] = getRange(ou, i, 1);
                R[o + 1] = getRange(ov, j, 1);
                R[f] = getRange(fu, x[0], 1);
                R[f + 1] = getRange(fv, x[1], 1);
            }
    }
    SurfacePair r;
    r.d = evalMinDist(surface1, surface2, getParameter(u1, v1, index1), getParameter(u2, v2, index2), R[0], R[1], R[2],
                      R[3], &r.p1, &r.p2, &r.t1, &r.t2);
    // Held at an end of the sample ranges inside the domains: the search goes on over the
    // domains from there.
    QEL_Interval D[4] = {surface1->getDomain(QEL_PARAM_U), surface1->getDomain(QEL_PARAM_V),
                         surface2->getDomain(QEL_PARAM_U), surface2->getDomain(QEL_PARAM_V)};
    if (isFinite(r.d) && (heldInsideDomain(r.t1[0], R[0], D[0]) || heldInsideDomain(r.t1[1], R[1], D[1]) ||
                          heldInsideDomain(r.t2[0], R[2], D[2]) || heldInsideDomain(r.t2[1], R[3], D[3]))) {
        SurfacePair g;
        g.d = evalMinDist(surface1, surface2, r.t1, r.t2, D[0], D[1], D[2], D[3], &g.p1, &g.p2, &g.t1, &g.t2);
        if (isFinite(g.d) && g.d < r.d)
            r = g;
    }
    if (!isFinite(r.d))
        return failPair(point1, point2, uv1, uv2);
    return writePair(r, point1, point2, uv1, uv2);
}

namespace {

// A pair still unsettled beside a range end that a parameter's descent leads to, so near that
// the first-order model of the distance along that parameter falls to zero only at the end or
// past it (the other surface meets the border there or crosses beyond it, and the steps creep
// towards it where the other surface's point swings far for each of them): that parameter goes
// onto the end and the other surface's foot of its point is searched. True, with the pair there,
// where that is nearer.
bool ontoBorderFoot(QEL_Surface3d_ptr const& s1, QEL_Surface3d_ptr const& s2, QEL_Interval const& U1,
                    QEL_Interval const& V1, QEL_Interval const& U2, QEL_Interval const& V2, SurfaceState const& S1,
                    SurfaceState const& S2, SurfacePair& result)
{
    const Stationarity<4> s = surfacePairStationarity(S1, S2);
    const double x[4] = {S1.uv[0], S1.uv[1], S2.uv[0], S2.uv[1]};
    const QEL_Interval ranges[4] = {U1, V1, U2, V2};
    SurfacePair best = result;
    for (int k = 0; k < 4; ++k) {
        const double end = s.r[k] > 0.0 ? ranges[k].getMax() : ranges[k].getMin();
        if (s.r[k] == 0.0 || x[k] == end || !(std::fabs(end - x[k]) * std::fabs(s.r[k]) <= s.dist * s.dist))
            continue;
        QEL_2dPoint uv = k < 2 ? S1.uv : S2.uv;
        uv[k % 2] = end;
        QEL_3dPoint q;
        if (!(k < 2 ? s1 : s2)->evalPointAt(uv[0], uv[1], q))
            continue;
        const SurfacePair f = k < 2 ? footOfFirst<SurfacePair>(q, uv, s2, S2.uv, U2, V2)
                                    : footOfSecond<SurfacePair>(q, uv, s1, S1.uv, U1, V1);
        if (f.d >= 0.0 && f.d < best.d)
            best = f;
    }
    if (!(best.d < result.d))
        return false;
    result = best;
    return true;
}

// The four-parameter search from (a, b) within the ranges, which hold them: the Newton step of
// half the squared distance, a guarded step where it is singular or a parameter lies on a range
// end; the projections of the start points stand in when nearer, and a result on the border of
// the ranges goes on along it. d < 0 when the surfaces cannot be evaluated; residual is the
// stationarity residual of the polished pair as a share of the scene's size, at least twice
// SETTLED where a surface point stands still along a parameter.
SurfacePair localPair(QEL_Surface3d_ptr const& surface1, QEL_Surface3d_ptr const& surface2, QEL_2dPoint a,
                      QEL_2dPoint b, QEL_Interval& U1, QEL_Interval& V1, QEL_Interval& U2, QEL_Interval& V2,
                      double& residual)
{
    SurfacePair failed;
    failed.d = -1.0;
    residual = 0.0;
    SurfaceState S1, S2;
    if (!evalSurface(surface1, a, U1, V1, S1) || !evalSurface(surface2, b, U2, V2, S2))
        return failed;
    const double tau1 = surfaceThreshold(*surface1, S1), tau2 = surfaceThreshold(*surface2, S2);
    const QEL_2dVector tol1 = surface1->getParameterSnapTolerances(), tol2 = surface2->getParameterSnapTolerances();
    SurfacePair A, B;
    A.p1 = S1.P;
    A.t1 = a;
    footOn(surface2, S1.P, b, U2, V2, A.p2, A.t2, A.d);
    B.p2 = S2.P;
    B.t2 = b;
    footOn(surface1, S2.P, a, U1, V1, B.p1, B.t1, B.d);

    for (int count = 0; count < MAX_STEPS;) {
        const QEL_3dVector d = S2.P - S1.P;
        const double a11 = S1.Su * S1.Su, a12 = S1.Su * S1.Sv, a22 = S1.Sv * S1.Sv;
        const double b11 = S2.Su * S2.Su, b12 = S2.Su * S2.Sv, b22 = S2.Sv * S2.Sv;
        const double h11 = a11 - d * S1.Suu, h12 = a12 - d * S1.Suv, h22 = a22 - d * S1.Svv;
        const double g11 = b11 + d * S2.Suu, g12 = b12 + d * S2.Suv, g22 = b22 + d * S2.Svv;
        const double c11 = S1.Su * S2.Su, c12 = S1.Su * S2.Sv, c21 = S1.Sv * S2.Su, c22 = S1.Sv * S2.Sv;
        const bool hOk = h11 * h22 - h12 * h12 > EPS, gOk = g11 * g22 - g12 * g12 > EPS;
        const double k11 = hOk ? h11 : a11, k12 = hOk ? h12 : a12, k22 = hOk ? h22 : a22;
        const double l11 = gOk ? g11 : b11, l12 = gOk ? g12 : b12, l22 = gOk ? g22 : b22;
        const double M[4][4] = {{k11, k12, -c11, -c12}, {k12, k22, -c21, -c22}, {-c11, -c21, l11, l12},
                                {-c12, -c22, l12, l22}};
        const double r[4] = {d * S1.Su, d * S1.Sv, -(d * S2.Su), -(d * S2.Sv)};
        double s[4] = {0.0, 0.0, 0.0, 0.0};
        bool last = false;
        const double x[4] = {a[0], a[1], b[0], b[1]};
        const QEL_Interval ranges[4] = {U1, V1, U2, V2};
        // The first-order block, for the damped step where Newton's fails.
        const double F[4][4] = {{a11, a12, -c11, -c12}, {a12, a22, -c21, -c22}, {-c11, -c21, b11, b12},
                                {-c12, -c22, b12, b22}};
        const bool solved = solve<4>(M, r, s);
        if ((!solved || onRangeEnd(x, ranges)) && !guardedStep(M, F, r, x, ranges, solved, s)) {
            s[0] = s[1] = s[2] = s[3] = 0.0;
            last = true;
        }
        QEL_2dPoint na, nb;
        SurfaceState N1, N2;
        auto trial = [&](double const (&st)[4]) {
            na = QEL_2dPoint(a[0] + st[0], a[1] + st[1]);
            nb = QEL_2dPoint(b[0] + st[2], b[1] + st[3]);
            if (!isFinitePoint(na) || !isFinitePoint(nb))
                return false;
            U1.ropeValue(na[0]);
            V1.ropeValue(na[1]);
            U2.ropeValue(nb[0]);
            V2.ropeValue(nb[1]);
            return evalSurface(surface1, na, U1, V1, N1) && evalSurface(surface2, nb, U2, V2, N2);
        };
        if (!trial(s))
            break;
        // A step that takes the points apart is cut where it first meets a range end (the other
        // parameters move on along it), then halved until it brings them nearer; when no halving
        // does, the damped first-order step (a descent direction) is tried the same way.
        const double before = S1.P.DistSqr(S2.P);
        bool refused = false;
        double cut[4];
        if (N1.P.DistSqr(N2.P) > before && cutAtRangeEnd(x, s, ranges, cut)) {
            const double share[4] = {cut[0] - a[0], cut[1] - a[1], cut[2] - b[0], cut[3] - b[1]};
            refused = !trial(share);
        }
        for (int attempt = 0; attempt < 2 && !refused && N1.P.DistSqr(N2.P) > before; ++attempt) {
            if (attempt == 1) {
                if (!guardedStep(M, F, r, x, ranges, false, s))
                    break;
                refused = !trial(s);
            }
            for (int h = 0; h < MAX_HALVINGS && !refused && N1.P.DistSqr(N2.P) > before; ++h) {
                const double half[4] = {0.5 * (na[0] - a[0]), 0.5 * (na[1] - a[1]), 0.5 * (nb[0] - b[0]),
                                        0.5 * (nb[1] - b[1])};
                refused = !trial(half);
            }
        }
        if (refused || N1.P.DistSqr(N2.P) > before)
            break;
        const double move1 = N1.P.Dist(S1.P), move2 = N2.P.Dist(S2.P);
        const bool moved = std::fabs(na[0] - a[0]) > tol1[0] || std::fabs(na[1] - a[1]) > tol1[1] ||
                           std::fabs(nb[0] - b[0]) > tol2[0] || std::fabs(nb[1] - b[1]) > tol2[1];
        ++count;
        a = na;
        b = nb;
        S1 = N1;
        S2 = N2;
        if (last || !(move1 > tau1 || move2 > tau2) || !moved)
            break;
    }
    polishSurfacePair(surface1, surface2, U1, V1, U2, V2, a, b, S1, S2);
    SurfacePair result = pairOf<SurfacePair>(S1.P, S2.P, a, b);
    if (result.d < 0.0)
        return failed;
    // The start projections stand in when nearer, the first on ties.
    bool replaced = false;
    if (A.d >= 0.0 && result.d > A.d && (B.d < 0.0 || A.d <= B.d)) {
        result = A;
        replaced = true;
    } else if (B.d >= 0.0 && result.d > B.d && (A.d < 0.0 || B.d <= A.d)) {
        result = B;
        replaced = true;
    }
    // A projection that stands in is one foot of a pair: the pair's Newton steps go on from it.
    if (replaced && evalSurface(surface1, result.t1, U1, V1, S1) && evalSurface(surface2, result.t2, U2, V2, S2)) {
        a = result.t1;
        b = result.t2;
        polishSurfacePair(surface1, surface2, U1, V1, U2, V2, a, b, S1, S2);
        // Kept where no farther to rounding: the projection is no nearer than that when the pair
        // started at it. Otherwise the residual below is the projection's.
        const SurfacePair polished = pairOf<SurfacePair>(S1.P, S2.P, a, b);
        if (polished.d >= 0.0 && polished.d <= result.d * (1.0 + ROUNDING_SHARE))
            result = polished;
        else if (!evalSurface(surface1, result.t1, U1, V1, S1) || !evalSurface(surface2, result.t2, U2, V2, S2))
            return failed;
    }
    residual = pairResidual(S1, S2, U1, V1, U2, V2);
    if (residual > SETTLED && ontoBorderFoot(surface1, surface2, U1, V1, U2, V2, S1, S2, result) &&
        evalSurface(surface1, result.t1, U1, V1, S1) && evalSurface(surface2, result.t2, U2, V2, S2))
        residual = pairResidual(S1, S2, U1, V1, U2, V2);
    const SurfacePair before = result;
    refineOnBorders(surface1, surface2, result, U1, V1, U2, V2);
    // A pair the border searches found is polished as a pair, kept where that leaves it no farther
    // (to rounding) and nearer to stationary.
    if (!(result.t1 == before.t1 && result.t2 == before.t2) && evalSurface(surface1, result.t1, U1, V1, S1) &&
        evalSurface(surface2, result.t2, U2, V2, S2)) {
        const double found = pairResidual(S1, S2, U1, V1, U2, V2);
        a = result.t1;
        b = result.t2;
        polishSurfacePair(surface1, surface2, U1, V1, U2, V2, a, b, S1, S2);
        const SurfacePair polished = pairOf<SurfacePair>(S1.P, S2.P, a, b);
        const double now = pairResidual(S1, S2, U1, V1, U2, V2);
        if (polished.d >= 0.0 && polished.d <= result.d * (1.0 + ROUNDING_SHARE) && now < found) {
            result = polished;
            residual = now;
        } else {
            residual = found;
        }
    }
    // A surface point that all but stands still along a parameter may sit on a break beyond which
    // its surface moves again: the pair counts as unsettled, so that the pieces there are searched.
    const double size = magnitude(S1.P) + magnitude(S2.P);
    if (S1.uv == result.t1 && S2.uv == result.t2 && (standsStill(S1, U1, V1, size) || standsStill(S2, U2, V2, size)))
        residual = std::fmax(residual, 2.0 * SETTLED);
    return result;
}

// The descent of half the squared distance along one parameter of one surface, seen from side.
bool descentAlong(QEL_Surface3d_ptr const& surface, QEL_2dPoint const& uv, int dir, QEL_LimitSide side,
                  QEL_3dVector const& towards, double& r)
{
    QEL_3dPoint p;
    QEL_3dVector su, sv;
    if (!surface->evalDeriv1At(uv[0], uv[1], p, su, sv, dir == 0 ? side : QEL_LIMIT_FROM_BELOW,
                               dir == 1 ? side : QEL_LIMIT_FROM_BELOW))
        return false;
    r = towards * (dir == 0 ? su : sv);
    return std::isfinite(r);
}

// The G1 piece of one parameter of a surface within range (see pieceAround).
QEL_Interval pieceOf(QEL_Surface3d_ptr const& surface, QEL_2dPoint& uv, int dir, QEL_Interval const& range,
                     QEL_3dVector const& towards)
{
    return pieceAround(
        uv[dir], surface->getParameterSnapTolerances()[dir], range,
        [&](double x) {
            QEL_2dPoint at = uv;
            at[dir] = x;
            QEL_Interval G[2];
            qel_detail::DistUtilsAccess::g1Range(surface, at, G[0], G[1]);
            return G[dir];
        },
        [&] {
            double r = 0.0;
            return descentAlong(surface, uv, dir, QEL_LIMIT_FROM_ABOVE, towards, r) && r > 0.0;
        });
}

// The most doublings of alongLastMove.
constexpr int VALLEY_DOUBLINGS = 8;

// A pair that a search in the same pieces as the one before moved a little way down the floor of
// a long narrow valley of the distance is searched again from further along that move (from
// before to pair), twice as far each time while that brings it nearer, within the pieces P;
// true, with the nearest pair so found, where one is.
bool alongLastMove(QEL_Surface3d_ptr const& s1, QEL_Surface3d_ptr const& s2, QEL_Interval const (&P)[4],
                   SurfacePair const& before, SurfacePair& pair)
{
    const double x0[4] = {pair.t1[0], pair.t1[1], pair.t2[0], pair.t2[1]};
    const double move[4] = {x0[0] - before.t1[0], x0[1] - before.t1[1], x0[2] - before.t2[0], x0[3] - before.t2[1]};
    SurfacePair best = pair;
    double h = 2.0;
    for (int k = 0; k < VALLEY_DOUBLINGS; ++k, h *= 2.0) {
        double x[4];
        for (int i = 0; i < 4; ++i) {
            x[i] = x0[i] + h * move[i];
            P[i].ropeValue(x[i]);
        }
        QEL_Interval R[4] = {P[0], P[1], P[2], P[3]};
        double residual = 0.0;
        const SurfacePair g =
            localPair(s1, s2, QEL_2dPoint(x[0], x[1]), QEL_2dPoint(x[2], x[3]), R[0], R[1], R[2], R[3], residual);
        if (!(g.d >= 0.0) || !(g.d < best.d * (1.0 - ROUNDING_SHARE)))
            break;
        best = g;
    }
    if (!(best.d < pair.d))
        return false;
    pair = best;
    return true;
}

// A pair that is not stationary after the search (Newton steps that swung across a kink of
// either surface, a start projection that stood in) is searched again from where it is, piece by
// piece between the surfaces' G1 breaks, the breaks being range ends there, from piece to piece
// while the distance falls.
void settleInPieces(QEL_Surface3d_ptr const& s1, QEL_Surface3d_ptr const& s2, QEL_Interval const (&ranges)[4],
                    SurfacePair& result)
{
    QEL_Interval last[4];
    bool fell = false;
    for (int round = 0; round < SETTLE_ROUNDS; ++round) {
        const QEL_3dVector d = result.p2 - result.p1;
        // The start of the next search: the pair's parameters, put on piece ends beside them.
        QEL_2dPoint a = result.t1, b = result.t2;
        QEL_Interval P[4] = {pieceOf(s1, a, 0, ranges[0], d), pieceOf(s1, a, 1, ranges[1], d),
                             pieceOf(s2, b, 0, ranges[2], -d), pieceOf(s2, b, 1, ranges[3], -d)};
        bool same = true, whole = true;
        for (int k = 0; k < 4; ++k) {
            same = same && round > 0 && P[k] == last[k];
            whole = whole && P[k] == ranges[k];
            last[k] = P[k];
        }
        // The same pieces again end the rounds unless the last one still brought the pair nearer
        // (a long narrow valley that one search follows only part of the way).
        if ((same || (whole && round > 0)) && !fell)
            return;
        double residual = 0.0;
        const SurfacePair g = localPair(s1, s2, a, b, P[0], P[1], P[2], P[3], residual);
        if (!(g.d >= 0.0) || !(g.d <= result.d * (1.0 + ROUNDING_SHARE)))
            return;
        fell = g.d < result.d * (1.0 - ROUNDING_SHARE);
        const SurfacePair before = result;
        result = g;
        // In the same pieces again and nearer, the search crept along a valley's floor: it goes on
        // further along it.
        if (fell && same)
            alongLastMove(s1, s2, P, before, result);
    }
}

// A pair the search left unsettled on a saddle of the distance (the gradient all but gone while
// the distance falls along a direction of negative curvature, too slowly at first for any step to
// see) moves along that direction by the least length that brings it clearly nearer and is
// searched again from there; kept when nearer.
bool leaveSaddle(QEL_Surface3d_ptr const& s1, QEL_Surface3d_ptr const& s2, QEL_Interval const (&ranges)[4],
                 SurfacePair& result)
{
    SurfaceState S1, S2;
    if (!evalSurface(s1, result.t1, ranges[0], ranges[1], S1) ||
        !evalSurface(s2, result.t2, ranges[2], ranges[3], S2) ||
        !(pairResidual(S1, S2, ranges[0], ranges[1], ranges[2], ranges[3]) > SETTLED))
        return false;
    const Stationarity<4> s = surfacePairStationarity(S1, S2);
    double dir[4];
    if (!downhillCurvature(s, dir))
        return false;
    const double before = S1.P.DistSqr(S2.P);
    QEL_2dPoint a, b;
    bool nearer = false;
    for (double h = 1e-6 * s.size; h < s.size && !nearer; h *= 2.0) {
        a = QEL_2dPoint(result.t1[0] + h * dir[0], result.t1[1] + h * dir[1]);
        b = QEL_2dPoint(result.t2[0] + h * dir[2], result.t2[1] + h * dir[3]);
        ranges[0].ropeValue(a[0]);
        ranges[1].ropeValue(a[1]);
        ranges[2].ropeValue(b[0]);
        ranges[3].ropeValue(b[1]);
        SurfaceState T1, T2;
        if (!evalSurface(s1, a, ranges[0], ranges[1], T1) || !evalSurface(s2, b, ranges[2], ranges[3], T2))
            return false;
        nearer = T1.P.DistSqr(T2.P) < before * (1.0 - 1e3 * ROUNDING_SHARE);
    }
    QEL_Interval R[4] = {ranges[0], ranges[1], ranges[2], ranges[3]};
    double residual = 0.0;
    const SurfacePair g = nearer ? localPair(s1, s2, a, b, R[0], R[1], R[2], R[3], residual) : SurfacePair();
    if (!nearer || !(g.d >= 0.0) || !(g.d < result.d))
        return false;
    result = g;
    return true;
}

// Whether a parameter of a NURBS surface lies within its snap tolerance of a knot inside its
// range where the surface may kink (a knot of full multiplicity): the evaluator puts it on the
// kink and takes the derivatives of one side, so the pair may be stationary on that side alone.
bool besideKink(QEL_Surface3d_ptr const& surface, QEL_2dPoint const& uv, QEL_Interval const& U, QEL_Interval const& V)
{
    auto const* nurbs = dynamic_cast<QEL_NurbsSurface3d const*>(&*surface);
    if (!nurbs)
        return false;
    const QEL_2dVector tol = surface->getParameterSnapTolerances();
    for (int k = 0; k < 2; ++k) {
        QEL_Interval const& range = k == 0 ? U : V;
        if (uv[k] - tol[k] > range.getMin() && uv[k] + tol[k] < range.getMax() &&
            nurbs->getKnotVector(k == 0 ? QEL_PARAM_U : QEL_PARAM_V).getContinuityAt(uv[k], tol[k]) < 1)
            return true;
    }
    return false;
}

} // namespace

// The local search, then piece by piece where its pair is not stationary.
double QEL_DistUtils::evalMinDist(QEL_Surface3d_ptr const& surface1, QEL_Surface3d_ptr const& surface2,
                                  QEL_2dPoint const& start1, QEL_2dPoint const& start2, QEL_Interval& uRange1,
                                  QEL_Interval& vRange1, QEL_Interval& uRange2, QEL_Interval& vRange2,
                                  QEL_3dPoint* point1, QEL_3dPoint* point2, QEL_2dPoint* uv1, QEL_2dPoint* uv2)
{
    QEL_Interval U1 = uRange1, V1 = vRange1, U2 = uRange2, V2 = vRange2;
    QEL_2dPoint a = start1, b = start2;
    if (!usableSurface(surface1) || !usableSurface(surface2) || !searchRanges(surface1, a, U1, V1) ||
        !searchRanges(surface2, b, U2, V2))
        return failPair(point1, point2, uv1, uv2);
    const QEL_Interval searched[4] = {U1, V1, U2, V2};
    double residual = 0.0;
    SurfacePair result = localPair(surface1, surface2, a, b, U1, V1, U2, V2, residual);
    if (result.d < 0.0)
        return failPair(point1, point2, uv1, uv2);
    for (int round = 0; round < SETTLE_ROUNDS && residual > SETTLED; ++round) {
        settleInPieces(surface1, surface2, searched, result);
        if (!leaveSaddle(surface1, surface2, searched, result))
            break;
    }
    // A pair on a kink inside its ranges, or within the snap tolerance of one, is evaluated there
    // from one side alone: the pieces are searched from the kink, since the distance may fall
    // beyond it.
    if (besideKink(surface1, result.t1, searched[0], searched[1]) ||
        besideKink(surface2, result.t2, searched[2], searched[3]))
        settleInPieces(surface1, surface2, searched, result);
    // A parameter the rounds left within its snap tolerance of a range end (a break ending a piece,
    // where the evaluator puts it anyway) goes onto the end where the pair is no farther: beside
    // it, its derivative from beyond is the next piece's. Only where the points stay where they
    // are (to rounding): an end that is no knot moves the point, and the others' stationarity
    // with it.
    SurfacePair onEnds = result;
    const bool end1 = ontoNearEnds(*surface1, searched[0], searched[1], onEnds.t1);
    const bool end2 = ontoNearEnds(*surface2, searched[2], searched[3], onEnds.t2);
    if ((end1 || end2) && surface1->evalPointAt(onEnds.t1[0], onEnds.t1[1], onEnds.p1) &&
        surface2->evalPointAt(onEnds.t2[0], onEnds.t2[1], onEnds.p2) &&
        onEnds.p1.Dist(result.p1) + onEnds.p2.Dist(result.p2) <=
            ROUNDING * (magnitude(result.p1) + magnitude(result.p2) + result.d)) {
        onEnds = pairOf<SurfacePair>(onEnds.p1, onEnds.p2, onEnds.t1, onEnds.t2);
        if (onEnds.d >= 0.0 && onEnds.d <= result.d * (1.0 + ROUNDING_SHARE))
            result = onEnds;
    }
    uRange1 = U1;
    vRange1 = V1;
    uRange2 = U2;
    vRange2 = V2;
    return writePair(result, point1, point2, uv1, uv2);
}
