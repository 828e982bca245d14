#pragma once

#include "qel/geometry/Surface3d.h"
#include "qel/math/Interval.h"
#include "qel/math/Unset.h"
#include "qel/utils/ConstructionUtils.h"
#include "qel/utils/DistUtils.h"
#include "qel/utils/detail/DistUtilsAccess.h"
#include "qel/utils/detail/FootSearch.h"
#include "qel/utils/detail/NetFoot.h"
#include "qel/utils/detail/PolygonFootSearch.h"
#include "qel/utils/detail/Sampling.h"

#include <cmath>
#include <cstddef>

/// The maximum distances: the pair records, fallback candidates and result choice that every
/// local search shares; the curve pair written once for planar, space and surface-curve pairs
/// (every curve is reached through its own evaluators and the closest points of QEL_DistUtils for
/// its kind, so one point type serves both curves of a pair); ranges, feet and the interior-foot
/// test of the surface searches.
namespace qel_detail {
namespace dist {

template <class CurvePtr>
bool usableCurve(CurvePtr const& curve)
{
    return curve.IsValid() && curve->isValid();
}

inline bool finiteRange(QEL_Interval const& r) { return isFinite(r[0]) && isFinite(r[1]); }

/// The range the local searches use, increasing: the caller's when it holds the start, else the
/// G1 range around it (the domain when there is none); the start clamped into it. False when
/// neither is usable or the start is not finite.
template <class CurvePtr>
bool searchRange(CurvePtr const& curve, double& t, QEL_Interval& range)
{
    if (!isFinite(t))
        return false;
    // The searches read a range end by end: a decreasing one is the same range increasing.
    if (range.isDecreasing())
        range.swapLimits();
    if (!range.contains(t)) {
        DistUtilsAccess::g1Range(curve, t, range);
        if (!range.isValid())
            range = curve->getDomain();
    }
    if (!finiteRange(range))
        return false;
    range.ropeValue(t);
    return true;
}

template <class P>
void writeIf(P* out, P const& value)
{
    if (out)
        *out = value;
}

/// A point on each object with its parameters (double for curves, (u, v) for surfaces) and their
/// distance; d < 0 for none.
template <class P, class T1, class T2>
struct MaxPair {
    P p1 = unsetOf<P>(), p2 = unsetOf<P>();
    T1 t1 = unsetOf<T1>();
    T2 t2 = unsetOf<T2>();
    double d = -1.0;
};

template <class P, class T1, class T2>
double writePair(MaxPair<P, T1, T2> const& pair, P* p1, P* p2, T1* t1, T2* t2)
{
    writeIf(p1, pair.p1);
    writeIf(p2, pair.p2);
    writeIf(t1, pair.t1);
    writeIf(t2, pair.t2);
    return pair.d;
}

template <class P, class T1, class T2>
double failPair(P* p1, P* p2, T1* t1, T2* t2)
{
    MaxPair<P, T1, T2> none;
    none.d = QEL_UNSET;
    return writePair(none, p1, p2, t1, t2);
}

/// What a local search hands back: the failure outputs when its result has no distance, else the
/// result, with the ranges it searched (found) written to the caller's (out).
template <class P, class T1, class T2, size_t N>
double finishSearch(MaxPair<P, T1, T2> const& result, QEL_Interval* const (&out)[N], QEL_Interval const (&found)[N],
                    P* p1, P* p2, T1* t1, T2* t2)
{
    if (result.d < 0.0)
        return failPair(p1, p2, t1, t2);
    for (size_t k = 0; k < N; ++k)
        *out[k] = found[k];
    return writePair(result, p1, p2, t1, t2);
}

/// The pair of two given points at their distance (d < 0 when that overflows).
template <class Pair>
Pair pairOf(decltype(Pair::p1) const& p1, decltype(Pair::p2) const& p2, decltype(Pair::t1) const& t1,
            decltype(Pair::t2) const& t2)
{
    Pair r;
    r.p1 = p1;
    r.p2 = p2;
    r.t1 = t1;
    r.t2 = t2;
    r.d = std::sqrt(distSq(p1, p2));
    if (!std::isfinite(r.d))
        r.d = -1.0;
    return r;
}

/// The local closest point of q on a curve from start within a copy of range; d < 0 when it fails.
template <class CurvePtr, class P>
void footOn(CurvePtr const& curve, P const& q, double start, QEL_Interval range, P& foot, double& t, double& d)
{
    d = QEL_UNSET;
    t = QEL_UNSET;
    QEL_DistUtils::closestPoint(q, curve, start, range, foot, &t, &d, nullptr);
    if (!isFinite(d) || !isFinite(t) || !isFinitePoint(foot))
        d = -1.0;
}

/// The same on a surface within copies of its ranges.
inline void footOn(QEL_Surface3d_ptr const& surface, QEL_3dPoint const& q, QEL_2dPoint const& start,
                   QEL_Interval U, QEL_Interval V, QEL_3dPoint& foot, QEL_2dPoint& uv, double& d)
{
    d = QEL_UNSET;
    uv = QEL_2dPoint::Unset;
    QEL_DistUtils::closestPoint(q, surface, start, U, V, foot, &uv, &d, nullptr);
    if (!isFinite(d) || !isFinitePoint(uv) || !isFinitePoint(foot))
        d = -1.0;
}

/// A point of the first (second) object with its parameters and its foot on the other object,
/// searched from start within the ranges.
///@{
template <class Pair, class Other, class... Ranges>
Pair footOfFirst(decltype(Pair::p1) const& q, decltype(Pair::t1) const& at, Other const& other,
                 decltype(Pair::t2) const& start, Ranges const&... ranges)
{
    Pair r;
    r.p1 = q;
    r.t1 = at;
    footOn(other, q, start, ranges..., r.p2, r.t2, r.d);
    return r;
}
template <class Pair, class Other, class... Ranges>
Pair footOfSecond(decltype(Pair::p2) const& q, decltype(Pair::t2) const& at, Other const& other,
                  decltype(Pair::t1) const& start, Ranges const&... ranges)
{
    Pair r;
    r.p2 = q;
    r.t2 = at;
    footOn(other, q, start, ranges..., r.p1, r.t1, r.d);
    return r;
}
///@}

/// The searched pair counts at the larger distance of its points from the other object (held at
/// a range end its own distance can exceed both), as it stands when neither foot is found; the
/// fallback candidates A and B replace it when farther: ties go to the searched pair, then to A.
/// d < 0 when none of them has a distance.
template <class Pair>
Pair chooseResult(Pair const& I, Pair const& J, Pair const& raw, Pair const& A, Pair const& B)
{
    Pair searched = J.d > I.d ? J : I;
    if (searched.d < 0.0)
        searched = raw;
    if (A.d > searched.d && A.d >= B.d)
        return A;
    if (B.d > searched.d && B.d >= A.d)
        return B;
    return searched;
}

template <class CurvePtr, class P, class V>
bool evalCurve(CurvePtr const& curve, double t, QEL_Interval const& range, P& p, V& d1, V& d2)
{
    return curve->evalDeriv2At(t, p, d1, d2, DistUtilsAccess::limitSide(t, range)) && isFinitePoint(p) &&
           isFinitePoint(d1) && isFinitePoint(d2);
}

/// The local search from (t1, t2) towards a pair whose connecting vector is normal to both curves.
template <class C1, class C2, class P>
double localCurvePair(C1 const& c1, C2 const& c2, double t1, double t2, QEL_Interval& range1,
                      QEL_Interval& range2, P* out1, P* out2, double* outT1, double* outT2)
{
    using V = decltype(P() - P());
    QEL_Interval R1 = range1, R2 = range2;
    if (!usableCurve(c1) || !usableCurve(c2) || !searchRange(c1, t1, R1) || !searchRange(c2, t2, R2))
        return failPair(out1, out2, outT1, outT2);
    P P1, P2;
    V D1, D2, S1, S2;
    if (!evalCurve(c1, t1, R1, P1, D1, S1) || !evalCurve(c2, t2, R2, P2, D2, S2))
        return failPair(out1, out2, outT1, outT2);
    const double L1 = R1.getLength(), L2 = R2.getLength();
    const double sigma1 = 1e-5 * L1, sigma2 = 1e-5 * L2, beta1 = 0.25 * L1, beta2 = 0.25 * L2;
    const double s1 = c1->getParameterSnapTolerance(), s2 = c2->getParameterSnapTolerance();
    const double e1 = D1.Length() * (0.5 * s1), e2 = D2.Length() * (0.5 * s2);
    using Pair = MaxPair<P, double, double>;
    const Pair A = footOfFirst<Pair>(P1, t1, c2, t2, R2), B = footOfSecond<Pair>(P2, t2, c1, t1, R1);

    const double sr = DistUtilsAccess::stepRatio();
    for (int r = 0; r < MAX_STEPS;) {
        const V v = P2 - P1;
        const double c = D1 * D2, a = D1 * D1 - v * S1, b = D2 * D2 + v * S2;
        const double det = a * b - c * c, g1 = v * D1, g2 = v * D2;
        const double N1 = g1 * b - g2 * c, N2 = g2 * a - g1 * c;
        const double fd = std::fabs(det), fc = std::fabs(c);
        const bool reject = fd <= EPS || (fc * sigma1 <= std::fabs(g2) && N1 * det * g2 * c < 0.0) ||
                            (fc * sigma2 <= std::fabs(g1) && N2 * det * g1 * c < 0.0) ||
                            fd * beta1 <= std::fabs(N1) || fd * beta2 <= std::fabs(N2);
        double n1 = t1, n2 = t2;
        if (!reject) {
            n1 = t1 + N1 / det;
            n2 = t2 - N2 / det;
        } else if (fc > EPS) {
            n1 = t1 + sr * g2 / c;
            n2 = t2 - sr * g1 / c;
        } else {
            break;
        }
        if (!isFinite(n1) || !isFinite(n2))
            break;
        R1.ropeValue(n1);
        R2.ropeValue(n2);
        P nP1, nP2;
        V nD1, nD2, nS1, nS2;
        if (!evalCurve(c1, n1, R1, nP1, nD1, nS1) || !evalCurve(c2, n2, R2, nP2, nD2, nS2))
            break;
        const double m1 = std::sqrt(distSq(nP1, P1)), m2 = std::sqrt(distSq(nP2, P2));
        const double d1 = std::fabs(n1 - t1), d2 = std::fabs(n2 - t2);
        ++r;
        t1 = n1;
        t2 = n2;
        P1 = nP1;
        P2 = nP2;
        D1 = nD1;
        D2 = nD2;
        S1 = nS1;
        S2 = nS2;
        if (!((m1 > e1 || m2 > e2) && (d1 > s1 || d2 > s2)))
            break;
    }
    const Pair raw = pairOf<Pair>(P1, P2, t1, t2);
    const Pair I = footOfFirst<Pair>(P1, t1, c2, t2, R2), J = footOfSecond<Pair>(P2, t2, c1, t1, R1);
    return finishSearch(chooseResult(I, J, raw, A, B), {&range1, &range2}, {R1, R2}, out1, out2, outT1, outT2);
}

/// Whether moving either point of the pair along its curve, either way, does not lengthen the
/// vector between them to first order (one-sided derivatives, so a kink can hold it).
template <class C1, class C2, class P>
bool stationaryCurvePair(C1 const& c1, C2 const& c2, MaxPair<P, double, double> const& cand)
{
    using V = decltype(P() - P());
    const V v = cand.p2 - cand.p1;
    P q;
    V a, b, c, d;
    return c1->evalDeriv1At(cand.t1, q, a, QEL_LIMIT_FROM_BELOW) &&
           c1->evalDeriv1At(cand.t1, q, b, QEL_LIMIT_FROM_ABOVE) &&
           c2->evalDeriv1At(cand.t2, q, c, QEL_LIMIT_FROM_BELOW) &&
           c2->evalDeriv1At(cand.t2, q, d, QEL_LIMIT_FROM_ABOVE) && a * v <= EPS && b * v >= -EPS && c * v >= -EPS &&
           d * v <= EPS;
}

/// A sampled candidate: final when stationary, else refined by the local search within its
/// ranges; the candidate stands when the search fails.
template <class C1, class C2, class P>
double refineCurvePair(C1 const& c1, C2 const& c2, MaxPair<P, double, double> const& cand, QEL_Interval R1,
                       QEL_Interval R2, P* out1, P* out2, double* outT1, double* outT2)
{
    if (stationaryCurvePair(c1, c2, cand))
        return writePair(cand, out1, out2, outT1, outT2);
    MaxPair<P, double, double> local;
    local.d = QEL_DistUtils::evalMaxDist(c1, c2, cand.t1, cand.t2, R1, R2, &local.p1, &local.p2, &local.t1, &local.t2);
    if (!isFinite(local.d))
        return writePair(cand, out1, out2, outT1, outT2);
    return writePair(local, out1, out2, outT1, outT2);
}

/// The sampled form: every sample of one curve against the other's polygon, projected exactly
/// only when its polygon distance beats the best exact distance so far.
template <class C1, class C2, class P, class Points>
double sampledCurvePair(C1 const& c1, C2 const& c2, QEL_ListOfDouble const& par1, QEL_ListOfDouble const& par2,
                        Points const& pts1, Points const& pts2, P* out1, P* out2, double* outT1, double* outT2)
{
    const size_t n1 = par1.size(), n2 = par2.size();
    if (!usableCurve(c1) || !usableCurve(c2) || n1 == 0 || n2 == 0 || pts1.size() != n1 || pts2.size() != n2)
        return failPair(out1, out2, outT1, outT2);
    double best = -1.0;
    MaxPair<P, double, double> cand;
    QEL_Interval candR1, candR2;
    // Every sample of one list meets the other's polygon: each polygon is searched through a tree.
    const PolygonFootSearch<P> polygon1(n1, [&](size_t i) -> P const& { return pts1[i]; });
    const PolygonFootSearch<P> polygon2(n2, [&](size_t i) -> P const& { return pts2[i]; });
    // The segments of the last feet: samples come in order along their curve.
    size_t hint1 = 0, hint2 = 0;
    // One sample of the first (second) list against the other curve; a polygon foot no farther
    // than the best exact distance ends the sample.
    auto scan = [&](bool first, size_t i) {
        P const& q = first ? pts1[i] : pts2[i];
        QEL_ListOfDouble const& otherPar = first ? par2 : par1;
        P polyFoot;
        double f = QEL_UNSET, dp = QEL_UNSET;
        (first ? polygon2 : polygon1).foot(q, polyFoot, f, dp, first ? hint2 : hint1, best);
        if (!isFinite(dp) || !(dp > best))
            return;
        QEL_Interval R = QEL_DistUtils::getRange(otherPar, f, 1);
        const double start = QEL_DistUtils::getParameter(otherPar, f);
        P F;
        double u = QEL_UNSET, d = QEL_UNSET;
        if (first)
            QEL_DistUtils::closestPoint(q, c2, start, R, F, &u, &d, nullptr);
        else
            QEL_DistUtils::closestPoint(q, c1, start, R, F, &u, &d, nullptr);
        if (!isFinite(d) || !isFinite(u) || !(d > best))
            return;
        best = d;
        cand.d = d;
        const QEL_Interval own = QEL_DistUtils::getRange(first ? par1 : par2, i, 1);
        if (first) {
            cand.t1 = par1[i];
            cand.t2 = u;
            cand.p1 = q;
            cand.p2 = F;
            candR1 = own;
            candR2 = R;
        } else {
            cand.t1 = u;
            cand.t2 = par2[i];
            cand.p1 = F;
            cand.p2 = q;
            candR1 = R;
            candR2 = own;
        }
    };
    for (size_t i = 0; i < n1; ++i)
        scan(true, i);
    for (size_t j = 0; j < n2; ++j)
        scan(false, j);
    if (best < 0.0)
        return failPair(out1, out2, outT1, outT2);
    return refineCurvePair(c1, c2, cand, candR1, candR2, out1, out2, outT1, outT2);
}

template <class C1, class C2, class P>
double globalCurvePair(C1 const& c1, C2 const& c2, P* out1, P* out2, double* outT1, double* outT2,
                       QEL_Interval const* range1, QEL_Interval const* range2)
{
    if (!usableCurve(c1) || !usableCurve(c2))
        return failPair(out1, out2, outT1, outT2);
    QEL_ListOfDouble par1, par2;
    typename SampledCurve<C2>::Points pts1, pts2;
    QEL_ConstructionUtils::getDiscretization(c1, par1, pts1, range1, QEL_ConstructionUtils::MinSize, 0, 0);
    QEL_ConstructionUtils::getDiscretization(c2, par2, pts2, range2, QEL_ConstructionUtils::MinSize, 0, 0);
    return QEL_DistUtils::evalMaxDist(c1, c2, par1, par2, pts1, pts2, out1, out2, outT1, outT2);
}

// Surfaces.

inline bool usableSurface(QEL_Surface3d_ptr const& surface) { return surface.IsValid() && surface->isValid(); }

/// The surface's ranges for a local search from uv, increasing: the caller's when both hold it,
/// else the G1 ranges around it (the domains when there are none); uv clamped into them.
inline bool searchRanges(QEL_Surface3d_ptr const& surface, QEL_2dPoint& uv, QEL_Interval& U, QEL_Interval& V)
{
    if (!isFinite(uv[0]) || !isFinite(uv[1]))
        return false;
    if (U.isDecreasing())
        U.swapLimits();
    if (V.isDecreasing())
        V.swapLimits();
    if (!U.contains(uv[0]) || !V.contains(uv[1])) {
        DistUtilsAccess::g1Range(surface, uv, U, V);
        if (!U.isValid())
            U = surface->getDomain(QEL_PARAM_U);
        if (!V.isValid())
            V = surface->getDomain(QEL_PARAM_V);
    }
    if (!finiteRange(U) || !finiteRange(V))
        return false;
    U.ropeValue(uv[0]);
    V.ropeValue(uv[1]);
    return true;
}

/// A foot counts when the surface is regular there and the connecting vector lies within pi/10
/// of the normal, either way; a sample on the surface (vanishing vector) counts at its distance.
inline bool interiorFoot(QEL_Surface3d const& surface, QEL_3dPoint const& q, QEL_3dPoint const& foot,
                         QEL_2dPoint const& uv)
{
    QEL_3dPoint s;
    QEL_3dVector su, sv;
    if (!surface.evalDeriv1At(uv[0], uv[1], s, su, sv, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW))
        return false;
    const QEL_3dVector N = CrossProduct(su, sv), w = q - foot;
    if (!(N.LengthSqr() > EPS))
        return false;
    if (w.LengthSqr() <= EPS)
        return true;
    const double angle = N.Angle(w);
    return angle <= 0.3141592653589793 || angle >= 2.827433388230814;
}

/// The scan of one sample against the other surface's net: the foot when its net distance beats
/// best, its net projection lies off the net's border and the foot counts; d < 0 otherwise.
/// netIndex and netDist are the net projection's; false when the sample was not projected.
/// search, when given, serves the net and spares the scan over all its vertices.
inline bool sampleFoot(QEL_Surface3d_ptr const& surface, QEL_ListOfDouble const& u, QEL_ListOfDouble const& v,
                       MatrixOfQEL_3dPoint const& net, QEL_3dPoint const& q, double best, QEL_2dPoint& netIndex,
                       double& netDist, QEL_3dPoint& foot, QEL_2dPoint& uv, QEL_Interval& U, QEL_Interval& V,
                       double& d, NetVertexSearch const* search = nullptr)
{
    d = -1.0;
    QEL_3dPoint netPoint;
    netIndex = QEL_2dPoint::Unset;
    netDist = QEL_UNSET;
    closestNetPoint(q, net, netPoint, &netIndex, &netDist, search);
    if (!isFinite(netDist) || !isFinitePoint(netIndex) || !(netDist > best) ||
        QEL_DistUtils::atBorder(u, v, netIndex))
        return false;
    const QEL_2dPoint start = QEL_DistUtils::getParameter(u, v, netIndex);
    U = QEL_DistUtils::getRange(u, netIndex[0], 2);
    V = QEL_DistUtils::getRange(v, netIndex[1], 2);
    d = QEL_UNSET;
    uv = QEL_2dPoint::Unset;
    QEL_DistUtils::closestPoint(q, surface, start, U, V, foot, &uv, &d, nullptr);
    if (!isFinite(d) || !isFinitePoint(uv) || !isFinitePoint(foot) || !interiorFoot(*surface, q, foot, uv))
        d = -1.0;
    return true;
}

/// Sample lists that match their net.
inline bool matchingNet(QEL_ListOfDouble const& u, QEL_ListOfDouble const& v, MatrixOfQEL_3dPoint const& net)
{
    return u.size() > 0 && v.size() > 0 && net.rowCount() == u.size() && net.columnCount() == v.size();
}

} // namespace dist
} // namespace qel_detail
