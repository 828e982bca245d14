#pragma once

#include "qel/math/Interval.h"
#include "qel/math/Unset.h"
#include "qel/utils/ConstructionUtils.h"
#include "qel/utils/DistUtils.h"
#include "qel/utils/detail/DistUtilsAccess.h"
#include "qel/utils/detail/FootSearch.h"
#include "qel/utils/detail/Sampling.h"

#include <cmath>
#include <cstddef>

// The maximum distance between two curves, written once for planar, space and surface-curve
// pairs: every curve is reached through its own evaluators and the closest points of
// QEL_DistUtils for its kind, so one point type serves both curves of a pair.
namespace qel_detail {
namespace dist {

template <class CurvePtr>
bool usableCurve(CurvePtr const& curve)
{
    return curve.IsValid() && curve->isValid();
}

inline bool finiteRange(QEL_Interval const& r) { return isFinite(r[0]) && isFinite(r[1]); }

// The range the local searches use: the caller's when it holds the start, else the G1 range
// around it (the domain when there is none); the start clamped into it. False when neither is
// usable or the start is not finite.
template <class CurvePtr>
bool searchRange(CurvePtr const& curve, double& t, QEL_Interval& range)
{
    if (!isFinite(t))
        return false;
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

// One point on each curve and the distance between them; d < 0 for none.
template <class P>
struct CurvePair {
    P p1, p2;
    double t1 = QEL_UNSET, t2 = QEL_UNSET;
    double d = -1.0;
};

template <class P>
double writePair(CurvePair<P> const& pair, P* p1, P* p2, double* t1, double* t2)
{
    writeIf(p1, pair.p1);
    writeIf(p2, pair.p2);
    writeIf(t1, pair.t1);
    writeIf(t2, pair.t2);
    return pair.d;
}

template <class P>
double failPair(P* p1, P* p2, double* t1, double* t2)
{
    CurvePair<P> none;
    none.p1 = none.p2 = unsetOf<P>();
    none.d = QEL_UNSET;
    return writePair(none, p1, p2, t1, t2);
}

// The local closest point of q on curve from start within a copy of range; d < 0 when it fails.
template <class CurvePtr, class P>
void footOn(CurvePtr const& curve, P const& q, double start, QEL_Interval range, P& foot, double& t, double& d)
{
    d = QEL_UNSET;
    t = QEL_UNSET;
    QEL_DistUtils::closestPoint(q, curve, start, range, foot, &t, &d, nullptr);
    if (!isFinite(d) || !isFinite(t) || !isFinitePoint(foot))
        d = -1.0;
}

template <class CurvePtr, class P, class V>
bool evalCurve(CurvePtr const& curve, double t, QEL_Interval const& range, P& p, V& d1, V& d2)
{
    return curve->evalDeriv2At(t, p, d1, d2, DistUtilsAccess::limitSide(t, range)) && isFinitePoint(p) &&
           isFinitePoint(d1) && isFinitePoint(d2);
}

// The local search from (t1, t2) towards a pair whose connecting vector is normal to both curves.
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
    range1 = R1;
    range2 = R2;
    const double L1 = R1.getLength(), L2 = R2.getLength();
    const double sigma1 = 1e-5 * L1, sigma2 = 1e-5 * L2, beta1 = 0.25 * L1, beta2 = 0.25 * L2;
    const double s1 = c1->getParameterSnapTolerance(), s2 = c2->getParameterSnapTolerance();
    const double e1 = D1.Length() * (0.5 * s1), e2 = D2.Length() * (0.5 * s2);
    const double start1 = t1, start2 = t2;
    const P Q1 = P1, Q2 = P2;
    CurvePair<P> A, B;
    A.p1 = Q1;
    A.t1 = start1;
    footOn(c2, Q1, start2, R2, A.p2, A.t2, A.d);
    B.p2 = Q2;
    B.t2 = start2;
    footOn(c1, Q2, start1, R1, B.p1, B.t1, B.d);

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
    // The searched pair counts at the larger distance of its points from the other curve: held
    // at a range end its own distance can exceed both.
    CurvePair<P> I, J;
    I.p1 = P1;
    I.t1 = t1;
    footOn(c2, P1, t2, R2, I.p2, I.t2, I.d);
    J.p2 = P2;
    J.t2 = t2;
    footOn(c1, P2, t1, R1, J.p1, J.t1, J.d);
    CurvePair<P> searched = J.d > I.d ? J : I;
    if (searched.d < 0.0) {
        searched.p1 = P1;
        searched.p2 = P2;
        searched.t1 = t1;
        searched.t2 = t2;
        searched.d = std::sqrt(distSq(P1, P2));
    }
    CurvePair<P> const* chosen = &searched;
    if (A.d > searched.d && A.d >= B.d)
        chosen = &A;
    else if (B.d > searched.d && B.d >= A.d)
        chosen = &B;
    if (chosen->d < 0.0)
        return failPair(out1, out2, outT1, outT2);
    return writePair(*chosen, out1, out2, outT1, outT2);
}

// The sampled form: every sample of one curve against the other's polygon, projected exactly
// only when its polygon distance beats the best exact distance so far.
template <class C1, class C2, class P, class Points>
double sampledCurvePair(C1 const& c1, C2 const& c2, QEL_ListOfDouble const& par1, QEL_ListOfDouble const& par2,
                        Points const& pts1, Points const& pts2, P* out1, P* out2, double* outT1, double* outT2)
{
    using V = decltype(P() - P());
    const size_t n1 = par1.size(), n2 = par2.size();
    if (!usableCurve(c1) || !usableCurve(c2) || n1 == 0 || n2 == 0 || pts1.size() != n1 || pts2.size() != n2)
        return failPair(out1, out2, outT1, outT2);
    double best = -1.0;
    CurvePair<P> cand;
    cand.p1 = cand.p2 = P();
    QEL_Interval candR1, candR2;
    // One sample of the first (second) list against the other curve.
    auto scan = [&](bool first, size_t i) {
        P const& q = first ? pts1[i] : pts2[i];
        QEL_ListOfDouble const& otherPar = first ? par2 : par1;
        P polyFoot;
        double f = QEL_UNSET, dp = QEL_UNSET;
        QEL_DistUtils::closestPoint(q, first ? pts2 : pts1, polyFoot, &f, &dp);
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
    // Final when moving either point along its curve, either way, does not lengthen v.
    const V v = cand.p2 - cand.p1;
    P q;
    V a, b, c, d;
    if (c1->evalDeriv1At(cand.t1, q, a, QEL_LIMIT_FROM_BELOW) && c1->evalDeriv1At(cand.t1, q, b, QEL_LIMIT_FROM_ABOVE) &&
        c2->evalDeriv1At(cand.t2, q, c, QEL_LIMIT_FROM_BELOW) && c2->evalDeriv1At(cand.t2, q, d, QEL_LIMIT_FROM_ABOVE) &&
        a * v <= EPS && b * v >= -EPS && c * v >= -EPS && d * v <= EPS)
        return writePair(cand, out1, out2, outT1, outT2);
    P l1, l2;
    double lt1 = QEL_UNSET, lt2 = QEL_UNSET;
    const double local = QEL_DistUtils::evalMaxDist(c1, c2, cand.t1, cand.t2, candR1, candR2, &l1, &l2, &lt1, &lt2);
    if (!isFinite(local))
        return writePair(cand, out1, out2, outT1, outT2);
    writeIf(out1, l1);
    writeIf(out2, l2);
    writeIf(outT1, lt1);
    writeIf(outT2, lt2);
    return local;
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

} // namespace dist
} // namespace qel_detail
