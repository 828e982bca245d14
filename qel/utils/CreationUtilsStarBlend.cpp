/*
 * Fills a hole between three or more strips with one sector patch per strip, all meeting at a
 * centre point. createStarBlend sets up the shared Star and runs the phases in order: laws across
 * the strips, boundary rows, centre and spokes, then the rows beside the spokes and the surfaces.
 * Later phases read control points written by earlier ones, so the order cannot change. Sector i
 * lies between the spokes to the middles of strips i and i + 1. The result is checked at the end,
 * and automatic degrees are raised if the check fails.
 */
#include "qel/utils/CreationUtils.h"

#include "qel/fitting/ApproxUtils.h"
#include "qel/foundation/MatrixOfDouble.h"
#include "qel/geometry/Surface3d.h"
#include "qel/geometry/Surface3dPoint.h"
#include "qel/math/Interval.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsCurve1d.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/surfacecurves/Strip.h"
#include "qel/utils/ConstructionUtils.h"
#include "qel/utils/detail/CornerPatches.h"
#include "qel/utils/detail/PatchMeeting.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <new>
#include <utility>
#include <vector>

namespace {

using namespace qel_detail;
using Vec = QEL_2dVector;

constexpr double kTwoPi = 6.283185307179586;

// Tells whether v has come close to a value that makes one of the law formulas' divisors vanish.
bool near(double a, double v) { return std::fabs(v - a) < 0.001; }

// Law data of one strip: corner values at its start (g) and end (h), middle values, the
// derivatives at the corner of each half (index = order) and the middle slopes.
struct StripLaws {
    // Suffix 1 belongs to the first-order law across the strip, suffix 2 to the second-order one.
    // Both halves of a strip run from its middle to a corner, so the start half runs against the
    // strip.
    Vec g1, h1, g2, h2, mu1, mu2, piS, piE;
    // dS and dE belong to the first-order law, eS and eE to the second-order one. Entry 0 stays
    // zero, since the corner values are kept in g and h.
    Vec dS[5], dE[5], eS[5], eE[5];
};

// Everything the phases share.
struct Star {
    std::size_t n = 0;
    // d is the continuity towards the strips, c1 that across the spokes and c2 that at the centre.
    int d = 0, c1 = 1, c2 = 1;
    bool tA = false, tB = false, balanced = false, bad = false;
    // bad collects failed divisions and is tested once, at the end of starLaws. Arrays of two
    // entries are indexed by the parity of the strip, because balancing scales even and odd spokes
    // in opposite ways.
    double b = 1.0, x0 = 0.0, x0b = 0.0, X[2] = {0, 0}, Q[2] = {0, 0}, f[2] = {1, 1}, g[2] = {1, 1};
    // A and B hold the degrees of the first- and second-order laws by strip parity and component,
    // p the patch degrees by strip parity.
    std::size_t A[2][2] = {{0, 0}, {0, 0}}, B[2][2] = {{0, 0}, {0, 0}}, p[2] = {0, 0};
    std::vector<double> cosA, cosB;
    std::vector<StripLaws> laws;
    std::vector<double> w;
    std::vector<MatrixOfQEL_3dPoint> nets;
    std::vector<QEL_MatrixOfDouble> weights;
    // Tangents, second derivatives and twists at the centre, stored with the balance factor scaled
    // out. What goes into the nets is scaled back first.
    std::vector<QEL_3dVector> T, K, W;
    QEL_3dPoint C;

    // Quotient of a law formula; an almost vanishing divisor spoils the call.
    double div(double a, double den)
    {
        // Written as a negated comparison so that a NaN divisor is caught as well.
        if (!(std::fabs(den) > 1e-12)) {
            bad = true;
            return 0.0;
        }
        return a / den;
    }
    // Rows of sector i run along the spoke of strip i, columns along strip i. So pu takes the
    // degree of the other parity; with an odd number of strips both degrees are made equal,
    // otherwise the last and the first sector would not fit together.
    std::size_t pu(std::size_t i) const { return p[(i + 1) % 2]; }
    std::size_t pv(std::size_t i) const { return p[i % 2]; }
    std::size_t prev(std::size_t i) const { return (i + n - 1) % n; }
    std::size_t next(std::size_t i) const { return (i + 1) % n; }
};

double tauOf(Star const& s, double x, double Qv, double a, double bq)
{
    // Without a transition this is 0 and the terms with tS and tE drop out. With one they still
    // cancel in the sum of both halves, because tS = -tE.
    return s.tA ? x * x / a : (s.tB ? Qv / bq : 0.0);
}

void lawDegreeTable(Star& s, bool crossVariation)
{
    const std::size_t k = crossVariation ? 1 : 0, j = 1 - k;
    for (int q = 0; q < 2; ++q) {
        const double x = s.X[q];
        std::size_t* A = s.A[q];
        std::size_t* B = s.B[q];
        if (s.d < 1)
            continue;
        const bool one = s.c1 == 1;
        // Adding near(...) raises the degree by one where the lower one would divide by zero:
        // degree 1 needs 2 - x, so at x = 2 degree 2 with the divisor 3 - x is used.
        A[k] = one ? 1 + near(2, x) : (near(2, x) || near(4, x) ? 3 : 2);
        if (s.d == 1)
            A[j] = one ? 2 + near(4, x) : (near(4, x) || near(6, x) ? 4 : 3);
        else
            A[j] = one ? 3 + near(6, x) : (near(6, x) || near(8, x) ? 5 : 4);
        if (s.d == 2) {
            // Six unbalanced strips give x = 1 and hit this case: the lower degree would divide by
            // 1 - x, so the main component gets degree 2 instead of 1, or 3 instead of 2 for seam
            // continuity 2.
            B[k] = one ? 1 + near(1, x) : (near(1, x) || near(2, x) ? 3 : 2);
            B[j] = one ? 3 + near(3, x) : (near(3, x) || near(4, x) ? 5 : 4);
        }
    }
}

// The middle value and corner derivatives of the main component of one strip's laws.
void mainComponent(Star& s, StripLaws& L, int q, Vec const& tS2, Vec const& tE2, std::size_t k)
{
    const double x = s.X[q], Qv = s.Q[q];
    const double g = L.g1.at(k), h = L.h1.at(k), tS = tS2.at(k), tE = tE2.at(k);
    const std::size_t A = s.A[q][k];
    double mu = 0, PS, PE;
    if (s.c1 == 1) {
        if (A == 1) {
            // The rule behind the formulas for mu1: the slopes of both halves at the middle add up
            // to -x mu. Example: three strips have x = -1, so g = 1 and h = 2 give mu = 3 / 3 = 1,
            // and the slopes 0 and 1 add up to 1.
            mu = s.div(g + h, 2 - x);
            L.dS[1].at(k) = g - mu;
            L.dE[1].at(k) = h - mu;
        } else {
            // With one more control point per half the rule still decides mu: 2 (PS + PE - 2 mu) =
            // 1.5 (g + h) - 3 mu = -x mu. PS lies a quarter of the way from g to mu.
            mu = s.div(1.5 * (g + h), 3 - x);
            PS = 0.75 * g + 0.25 * mu;
            PE = 0.75 * h + 0.25 * mu;
            L.dS[1].at(k) = 2 * (g - PS), L.dE[1].at(k) = 2 * (h - PE);
            L.dS[2].at(k) = 2 * (g - 2 * PS + mu), L.dE[2].at(k) = 2 * (h - 2 * PE + mu);
        }
    } else if (A == 2) {
        mu = s.div(g + h, 2 - x);
        // w shifts PS and PE equally so that PS + PE = (4 - x) mu / 2. The middle slopes, kept in
        // piS and piE for the second-order law, then add up to -x mu.
        const double w = (4 - x) * (2 - x) * mu / 4 - (g + h) / 2, tau = tauOf(s, x, Qv, 4, 2);
        PS = s.div(w + g + tau * tS, 2 - x);
        PE = s.div(w + h + tau * tE, 2 - x);
        L.piS.at(k) = 2 * (PS - mu), L.piE.at(k) = 2 * (PE - mu);
        // The corner derivatives of a quadratic with the control points mu, PS, g, taken in the
        // direction from the middle to the corner.
        L.dS[1].at(k) = 2 * (g - PS), L.dE[1].at(k) = 2 * (h - PE);
        L.dS[2].at(k) = 2 * (g - 2 * PS + mu), L.dE[2].at(k) = 2 * (h - 2 * PE + mu);
    } else {
        // Degree 3 leaves the middle value free, so the mean replaces the division by 2 - x. w
        // makes P1S + P1E = (6 - x) mu / 3, which again gives middle slopes with the sum -x mu.
        mu = (g + h) / 2;
        const double w = (6 - x) * (3 - x) * mu / 6 - mu, tau = tauOf(s, x, Qv, 6, 3);
        const double P1S = s.div(g + w + tau * tS, 3 - x), P1E = s.div(h + w + tau * tE, 3 - x);
        const double P2S = (g + P1S) / 2, P2E = (h + P1E) / 2;
        L.dS[1].at(k) = 3 * (g - P2S), L.dS[2].at(k) = 6 * (g - 2 * P2S + P1S);
        L.dS[3].at(k) = 6 * (g - 3 * P2S + 3 * P1S - mu);
        L.dE[1].at(k) = 3 * (h - P2E), L.dE[2].at(k) = 6 * (h - 2 * P2E + P1E);
        L.dE[3].at(k) = 6 * (h - 3 * P2E + 3 * P1E - mu);
    }
    L.mu1.at(k) = mu;
    if (s.d < 2)
        return;
    // piS and piE were set just above for degree 2 and are still zero otherwise; mu1 is this
    // strip's fresh middle value.
    const double g2 = L.g2.at(k), h2 = L.h2.at(k), mu1 = mu, piS = L.piS.at(k), piE = L.piE.at(k);
    const std::size_t Bd = s.B[q][k];
    double mu2 = 0;
    if (s.c1 == 1) {
        if (Bd == 1) {
            // In the second-order law the middle slopes add up to -2x mu2, hence the divisor 1 - x
            // where the first-order law has 2 - x.
            mu2 = s.div(0.5 * (g2 + h2), 1 - x);
            L.eS[1].at(k) = g2 - mu2, L.eE[1].at(k) = h2 - mu2;
        } else {
            mu2 = s.div(0.75 * (g2 + h2), 1.5 - x);
            PS = 0.75 * g2 + 0.25 * mu2, PE = 0.75 * h2 + 0.25 * mu2;
            L.eS[1].at(k) = 2 * (g2 - PS), L.eE[1].at(k) = 2 * (h2 - PE);
            L.eS[2].at(k) = 2 * (g2 - 2 * PS + mu2), L.eE[2].at(k) = 2 * (h2 - 2 * PE + mu2);
        }
    } else if (Bd == 2) {
        mu2 = s.div(0.5 * (g2 + h2), 1 - x);
        double w = (2 - x) * (1 - x) * mu2 - (g2 + h2) / 2;
        // The degree 2 law above leaves piS + piE = -x mu1. The term added to w cancels that sum,
        // so the transition tilts the two halves against each other while their middle slopes
        // still add up to -2x mu2.
        if (s.tA) {
            w += x * x * x * mu1 / 4;
            PS = s.div((w + g2) * 0.5 + (x * tS / 2 + piS) * (x * x / 4), 1 - x);
            PE = s.div((w + h2) * 0.5 + (x * tE / 2 + piE) * (x * x / 4), 1 - x);
        } else if (s.tB) {
            w += x * Qv * mu1 / 2;
            PS = s.div((w + g2) * 0.5 + (Qv / 2) * piS, 1 - x);
            PE = s.div((w + h2) * 0.5 + (Qv / 2) * piE, 1 - x);
        } else {
            PS = s.div((w + g2) * 0.5, 1 - x);
            PE = s.div((w + h2) * 0.5, 1 - x);
        }
        L.eS[1].at(k) = 2 * (g2 - PS), L.eE[1].at(k) = 2 * (h2 - PE);
        L.eS[2].at(k) = 2 * (g2 - 2 * PS + mu2), L.eE[2].at(k) = 2 * (h2 - 2 * PE + mu2);
    } else {
        // The mean again avoids the divisor 1 - x, which vanishes for six unbalanced strips; 3 -
        // 2x is 1 there.
        mu2 = (g2 + h2) / 2;
        double w = (3 - x) * (3 - 2 * x) * mu2 / 3 - mu2, P1S, P1E;
        if (s.tA) {
            w += x * x * x * mu1 / 6;
            P1S = s.div(w + g2 + (x * tS / 2 + piS) * x * x / 3, 3 - 2 * x);
            P1E = s.div(w + h2 + (x * tE / 2 + piE) * x * x / 3, 3 - 2 * x);
        } else if (s.tB) {
            w += x * Qv * mu1 / 3;
            P1S = s.div(w + g2 + (2 * Qv / 3) * piS, 3 - 2 * x);
            P1E = s.div(w + h2 + (2 * Qv / 3) * piE, 3 - 2 * x);
        } else {
            P1S = s.div(w + g2, 3 - 2 * x);
            P1E = s.div(w + h2, 3 - 2 * x);
        }
        const double P2S = (g2 + P1S) / 2, P2E = (h2 + P1E) / 2;
        L.eS[1].at(k) = 3 * (g2 - P2S), L.eS[2].at(k) = 6 * (g2 - 2 * P2S + P1S);
        L.eS[3].at(k) = 6 * (g2 - 3 * P2S + 3 * P1S - mu2);
        L.eE[1].at(k) = 3 * (h2 - P2E), L.eE[2].at(k) = 6 * (h2 - 2 * P2E + P1E);
        L.eE[3].at(k) = 6 * (h2 - 3 * P2E + 3 * P1E - mu2);
    }
    L.mu2.at(k) = mu2;
}

QEL_3dVector D2(QEL_Surface3dPoint const& S, Vec const& a, Vec const& b) { return germDifferential(S, {a, b}); }
QEL_3dVector D3(QEL_Surface3dPoint const& S, Vec const& a, Vec const& b, Vec const& c)
{
    return germDifferential(S, {a, b, c});
}

// The non-linear parts of the mixed derivatives of orders (2, 1), (1, 2) and (2, 2) of S(phi)
// for phi with the given partials (those of order 3 in t alone vanish here).
QEL_3dVector nl21(QEL_Surface3dPoint const& S, Vec const& s, Vec const& t, Vec const& ss, Vec const& st)
{
    // The chain rule without its last term, the first derivative of S applied to the mixed partial
    // of order three. The callers add that term, as it holds the unknowns.
    return D3(S, s, s, t) + 2.0 * D2(S, s, st) + D2(S, ss, t);
}
QEL_3dVector nl12(QEL_Surface3dPoint const& S, Vec const& s, Vec const& t, Vec const& st)
{
    // Terms with the second partial of phi in t alone are left out, because the parameter runs
    // linearly along a half; nl22 drops them too.
    return D3(S, s, t, t) + 2.0 * D2(S, t, st);
}
QEL_3dVector nl22(QEL_Surface3dPoint const& S, Vec const& s, Vec const& t, Vec const& ss, Vec const& st,
                  Vec const& sst, Vec const& stt)
{
    return germDifferential(S, {s, s, t, t}) + 4.0 * D3(S, s, t, st) + D3(S, ss, t, t) + 2.0 * D2(S, st, st) +
           2.0 * D2(S, s, stt) + 2.0 * D2(S, sst, t);
}

QEL_3dVector partial(QEL_Surface3dPoint const& S, std::size_t c)
{
    return c == 0 ? S.Derivative(1, 0) : S.Derivative(0, 1);
}

// Component j of the two corner quantities x (end of strip i) and y (start of strip i + 1) from
// the agreement of both sides' derivative, V being its part known so far.
void cornerSolve(QEL_Surface3dPoint const& P, QEL_Surface3dPoint const& Cs, std::size_t j, QEL_3dVector const& V,
                 Vec& x, Vec& y)
{
    // A helper surface point is spanned by the two partials, so that getImage splits V into a
    // share of each. The signs solve V + x P_j - y Cs_j = 0: V = 2 P_j - 3 Cs_j gives x = -2 and y
    // = -3, and the sum vanishes.
    const QEL_Surface3dPoint Wp(QEL_3dPoint::Origin, partial(P, j), partial(Cs, j));
    const Vec ab = Wp.getImage(V);
    x.at(j) = -ab.x;
    y.at(j) = ab.y;
}

// The other component j of one strip's laws, from the corner derivatives already solved.
void otherComponent(Star& s, StripLaws& L, int q, Vec const& tS2, Vec const& tE2, std::size_t j)
{
    const double x = s.X[q], Qv = s.Q[q];
    const double g = L.g1.at(j), h = L.h1.at(j), tS = tS2.at(j), tE = tE2.at(j);
    // The corner derivatives solved by cornerSolve fix the control points next to the corner. What
    // remains is the middle value and, for higher degrees, the points beside it. Second
    // derivatives have been solved just for d = 2.
    const double d1S = L.dS[1].at(j), d1E = L.dE[1].at(j), d2S = L.dS[2].at(j), d2E = L.dE[2].at(j);
    const std::size_t A = s.A[q][j];
    double mu1 = 0;
    if (s.c1 == 1 && s.d == 1) {
        if (A == 2) {
            // h - d1E / 2 is the inner control point of a quadratic with the corner value h and
            // the corner slope d1E. The rule for the middle slopes then leaves mu1 as the one
            // unknown.
            mu1 = s.div(2 * ((h - d1E / 2) + (g - d1S / 2)), 4 - x);
        } else {
            // With a cubic one point per half is still free and is put midway between its
            // neighbours b2 and mu1. The second corner derivative follows from that choice.
            const double b2S = g - d1S / 3, b2E = h - d1E / 3;
            mu1 = s.div(1.5 * (b2S + b2E), 3 - x);
            L.dS[2].at(j) = 6 * (g - 2 * b2S + (b2S + mu1) / 2);
            L.dE[2].at(j) = 6 * (h - 2 * b2E + (b2E + mu1) / 2);
        }
    } else if (s.c1 == 1) {
        if (A == 3) {
            mu1 = s.div(3 * ((h - 2 * d1E / 3 + d2E / 6) + (g - 2 * d1S / 3 + d2S / 6)), 6 - x);
        } else {
            const double b3S = g - d1S / 4, b2S = g - d1S / 2 + d2S / 12;
            // For degree 4, b3 follows from the first and b2 from the second corner derivative,
            // since the second derivative at the corner is 12 (g - 2 b3 + b2).
            const double b3E = h - d1E / 4, b2E = h - d1E / 2 + d2E / 12;
            mu1 = s.div(2 * (b2S + b2E), 4 - x);
            const double b1S = (b2S + mu1) / 2, b1E = (b2E + mu1) / 2;
            L.dS[3].at(j) = 24 * (g - 3 * b3S + 3 * b2S - b1S);
            L.dE[3].at(j) = 24 * (h - 3 * b3E + 3 * b2E - b1E);
        }
    } else if (s.d == 1) {
        if (A == 3) {
            const double b2S = g - d1S / 3, b2E = h - d1E / 3, tau = tauOf(s, x, Qv, 6, 3);
            mu1 = (g + h) / 2;
            // w is set so that b1S + b1E = (6 - x) mu1 / 3, which keeps the middle slopes' sum at
            // -x mu1 although the corner points are already fixed.
            const double w = (6 - x) * (4 - x) * mu1 / 12 - (b2S + b2E) / 2;
            const double b1S = s.div(2 * (w + b2S) + tau * tS, 4 - x), b1E = s.div(2 * (w + b2E) + tau * tE, 4 - x);
            L.dS[2].at(j) = 6 * (g - 2 * b2S + b1S);
            L.dE[2].at(j) = 6 * (h - 2 * b2E + b1E);
        } else {
            const double b3S = g - d1S / 4, b3E = h - d1E / 4, tau = tauOf(s, x, Qv, 4, 2);
            mu1 = s.div(g + h, 2 - x);
            const double w = (8 - x) * (9 - 2 * x) * mu1 / 24 - (b3S + b3E) / 2;
            const double b1S = s.div(3 * (b3S + w) + tau * tS, 9 - 2 * x);
            const double b1E = s.div(3 * (b3E + w) + tau * tE, 9 - 2 * x);
            const double b2S = (b3S + b1S) / 2, b2E = (b3E + b1E) / 2;
            L.dS[2].at(j) = 12 * (g - 2 * b3S + b2S), L.dE[2].at(j) = 12 * (h - 2 * b3E + b2E);
            L.dS[3].at(j) = 24 * (g - 3 * b3S + 3 * b2S - b1S), L.dE[3].at(j) = 24 * (h - 3 * b3E + 3 * b2E - b1E);
        }
    } else if (A == 4) {
        const double b3S = g - d1S / 4, b2S = g - d1S / 2 + d2S / 12, tau = tauOf(s, x, Qv, 8, 4);
        const double b3E = h - d1E / 4, b2E = h - d1E / 2 + d2E / 12;
        mu1 = (g + h) / 2;
        const double w = (8 - x) * (6 - x) * mu1 / 24 - (b2S + b2E) / 2;
        const double b1S = s.div(3 * (w + b2S) + tau * tS, 6 - x), b1E = s.div(3 * (w + b2E) + tau * tE, 6 - x);
        // Kept for the second-order law below, whose transition terms depend on the middle slopes.
        L.piS.at(j) = 4 * (b1S - mu1), L.piE.at(j) = 4 * (b1E - mu1);
        L.dS[3].at(j) = 24 * (g - 3 * b3S + 3 * b2S - b1S), L.dE[3].at(j) = 24 * (h - 3 * b3E + 3 * b2E - b1E);
    } else {
        const double b4S = g - d1S / 5, b3S = g - 0.4 * d1S + 0.05 * d2S, tau = tauOf(s, x, Qv, 10, 5);
        const double b4E = h - d1E / 5, b3E = h - 0.4 * d1E + 0.05 * d2E;
        mu1 = s.div(g + h, 2 - x);
        const double r = (b3S + b3E) / 2;
        double b1S, b1E, b2S, b2E;
        // Near x = 6 the other form would divide by almost zero. This one divides by 4 - x and
        // ties b2 to b1 by another relation, so both forms are needed.
        if (std::fabs(6 - x) <= 0.5) {
            const double w = 3 * (10 - x) * (4 - x) * mu1 / 40 - r;
            b1S = s.div(4 * (b3S + w), 12 - 3 * x) + s.div(tau * tS, 4 - x);
            b1E = s.div(4 * (b3E + w), 12 - 3 * x) + s.div(tau * tE, 4 - x);
            b2S = (b3S - mu1) / 3 + b1S, b2E = (b3E - mu1) / 3 + b1E;
        } else {
            const double w = (10 - x) * (6 - x) * mu1 / 20 - r;
            b1S = s.div(2 * (b3S + w) + tau * tS, 6 - x), b1E = s.div(2 * (b3E + w) + tau * tE, 6 - x);
            b2S = (b3S + b1S) / 2, b2E = (b3E + b1E) / 2;
        }
        // The third and fourth corner derivatives of a quintic, with the factors 5 4 3 = 60 and 5
        // 4 3 2 = 120.
        L.dS[3].at(j) = 60 * (g - 3 * b4S + 3 * b3S - b2S), L.dE[3].at(j) = 60 * (h - 3 * b4E + 3 * b3E - b2E);
        L.dS[4].at(j) = 120 * (g - 4 * b4S + 6 * b3S - 4 * b2S + b1S);
        L.dE[4].at(j) = 120 * (h - 4 * b4E + 6 * b3E - 4 * b2E + b1E);
    }
    L.mu1.at(j) = mu1;
    if (s.d < 2)
        return;
    const double g2 = L.g2.at(j), h2 = L.h2.at(j), piS = L.piS.at(j), piE = L.piE.at(j);
    const double e1S = L.eS[1].at(j), e1E = L.eE[1].at(j), e2S = L.eS[2].at(j), e2E = L.eE[2].at(j);
    const std::size_t Bd = s.B[q][j];
    double mu2 = 0;
    if (s.c1 == 1) {
        if (Bd == 3) {
            // The same construction for the second-order law, now with the corner derivatives e1
            // and e2 and middle slopes that add up to -2x mu2.
            mu2 = s.div(1.5 * ((h2 - 2 * e1E / 3 + e2E / 6) + (g2 - 2 * e1S / 3 + e2S / 6)), 3 - x);
        } else {
            const double c3S = g2 - e1S / 4, c2S = g2 - e1S / 2 + e2S / 12;
            const double c3E = h2 - e1E / 4, c2E = h2 - e1E / 2 + e2E / 12;
            mu2 = s.div(c2S + c2E, 2 - x);
            const double c1S = (c2S + mu2) / 2, c1E = (c2E + mu2) / 2;
            L.eS[3].at(j) = 24 * (g2 - 3 * c3S + 3 * c2S - c1S);
            L.eE[3].at(j) = 24 * (h2 - 3 * c3E + 3 * c2E - c1E);
        }
    } else if (Bd == 4) {
        const double c3S = g2 - e1S / 4, c2S = g2 - e1S / 2 + e2S / 12;
        const double c3E = h2 - e1E / 4, c2E = h2 - e1E / 2 + e2E / 12;
        mu2 = (g2 + h2) / 2;
        // w evens out both halves; the divisor 3 - x would vanish at x = 3, where lawDegreeTable
        // chooses degree 5 instead.
        double w = (4 - x) * (3 - x) * mu2 / 6 - (c2S + c2E) / 2, c1S, c1E;
        if (s.tA) {
            w += x * x * x * mu1 / 24;
            c1S = s.div(1.5 * (w + c2S) + (x * tS / 2 + piS) * (x * x / 8), 3 - x);
            c1E = s.div(1.5 * (w + c2E) + (x * tE / 2 + piE) * (x * x / 8), 3 - x);
        } else if (s.tB) {
            w += x * Qv * mu1 / 12;
            c1S = s.div(1.5 * (w + c2S) + (Qv / 4) * piS, 3 - x);
            c1E = s.div(1.5 * (w + c2E) + (Qv / 4) * piE, 3 - x);
        } else {
            c1S = s.div(1.5 * (w + c2S), 3 - x);
            c1E = s.div(1.5 * (w + c2E), 3 - x);
        }
        L.eS[3].at(j) = 24 * (g2 - 3 * c3S + 3 * c2S - c1S);
        L.eE[3].at(j) = 24 * (h2 - 3 * c3E + 3 * c2E - c1E);
    } else {
        const double c4S = g2 - e1S / 5, c3S = g2 - 0.4 * e1S + 0.05 * e2S;
        const double c4E = h2 - e1E / 5, c3E = h2 - 0.4 * e1E + 0.05 * e2E;
        mu2 = s.div(0.5 * (g2 + h2), 1 - x);
        const double r = (c3S + c3E) / 2;
        double c1S, c1E, c2S, c2E;
        // Within 0.5 of x = 3 the divisor 3 - x becomes too small, so the form with 2 - x takes
        // over, as with x = 6 in the first-order law.
        const bool close = std::fabs(3 - x) <= 0.5;
        // The two forms differ in the middle weight, the divisors and how c2 follows from c1.
        double w = close ? 3 * (5 - x) * (2 - x) * mu2 / 10 - r : (5 - x) * (3 - x) * mu2 / 5 - r;
        const double base = close ? 6 - 3 * x : 3 - x, side = close ? 2 - x : 3 - x, mult = close ? 2.0 : 1.0;
        const double lift = close ? (s.tA ? 0.075 : 0.15) : (s.tA ? 0.05 : 0.1);
        if (s.tA) {
            w += lift * x * x * x * mu1;
            c1S = s.div(mult * (c3S + w), base) + s.div((x * tS / 2 + piS) * 0.1 * x * x, side);
            c1E = s.div(mult * (c3E + w), base) + s.div((x * tE / 2 + piE) * 0.1 * x * x, side);
        } else if (s.tB) {
            w += lift * x * Qv * mu1;
            c1S = s.div(mult * (w + c3S), base) + s.div(0.2 * Qv * piS, side);
            c1E = s.div(mult * (w + c3E), base) + s.div(0.2 * Qv * piE, side);
        } else {
            c1S = s.div(mult * (w + c3S), base);
            c1E = s.div(mult * (w + c3E), base);
        }
        if (close)
            c2S = (c3S - mu2) / 3 + c1S, c2E = (c3E - mu2) / 3 + c1E;
        else
            c2S = (c3S + c1S) / 2, c2E = (c3E + c1E) / 2;
        L.eS[3].at(j) = 60 * (g2 - 3 * c4S + 3 * c3S - c2S), L.eE[3].at(j) = 60 * (h2 - 3 * c4E + 3 * c3E - c2E);
        L.eS[4].at(j) = 120 * (g2 - 4 * c4S + 6 * c3S - 4 * c2S + c1S);
        L.eE[4].at(j) = 120 * (h2 - 4 * c4E + 6 * c3E - 4 * c2E + c1E);
    }
    L.mu2.at(j) = mu2;
}

bool finiteLaws(StripLaws const& L)
{
    bool ok = finite(L.g1) && finite(L.h1) && finite(L.g2) && finite(L.h2) && finite(L.mu1) && finite(L.mu2) &&
              finite(L.piS) && finite(L.piE);
    for (int o = 0; o < 5; ++o)
        ok = ok && finite(L.dS[o]) && finite(L.dE[o]) && finite(L.eS[o]) && finite(L.eE[o]);
    return ok;
}

} // namespace

namespace {

// Phases 4 and 5: characteristic values, degrees, corner values and the laws of every strip.
bool starLaws(Star& s, Chain const& chain, MatrixOfQEL_Surface3dPoint const& SP, bool crossVariation)
{
    // k is the component computed first from the corner values alone, j the one that absorbs what
    // the corners demand.
    const std::size_t n = s.n, k = crossVariation ? 1 : 0, j = 1 - k;
    s.laws.assign(n, StripLaws());
    for (auto& L : s.laws) {
        Vec* all[] = {&L.g1, &L.h1, &L.g2, &L.h2, &L.mu1, &L.mu2, &L.piS, &L.piE};
        for (Vec* v : all)
            *v = Vec(0.0, 0.0);
        for (int o = 0; o < 5; ++o)
            L.dS[o] = L.dE[o] = L.eS[o] = L.eE[o] = Vec(0.0, 0.0);
    }
    // With plain positional contact there are no cross laws; the zeroed entries stay, and
    // boundaryRows skips the laws.
    if (s.d < 1)
        return true;
    std::vector<Vec> tS(n), tE(n);
    for (std::size_t i = 0; i < n; ++i) {
        // Both halves are run through from the middle with a parameter from 0 to 1, so the speed
        // along the strip is half its range, negative towards the start.
        const double half = 0.5 * chain.sides[i].range.getLength();
        tS[i] = Vec(0.0, -half);
        tE[i] = Vec(0.0, half);
    }
    auto S0 = [&](std::size_t i) -> QEL_Surface3dPoint const& { return SP(i, 0); };
    auto S1 = [&](std::size_t i) -> QEL_Surface3dPoint const& { return SP(i, 1); };
    for (std::size_t i = 0; i < n; ++i) {
        StripLaws& L = s.laws[i];
        // At a corner the direction across strip i is the direction along its neighbour. The
        // neighbour's tangent is therefore expressed in the parameters of strip i: the previous
        // strip gives g1, the next one h1.
        L.g1 = S0(i).getImage(S1(s.prev(i)).getTangent(tE[s.prev(i)]));
        L.h1 = S1(i).getImage(S0(s.next(i)).getTangent(tS[s.next(i)]));
    }
    if (s.d == 2)
        for (std::size_t i = 0; i < n; ++i) {
            StripLaws& L = s.laws[i];
            const std::size_t a = s.prev(i), c = s.next(i);
            // Second order of the same agreement: what the curvature of strip i already
            // contributes through g1 is subtracted before the rest is expressed in its parameters.
            L.g2 = S0(i).getImage(D2(S1(a), tE[a], tE[a]) - D2(S0(i), L.g1, L.g1));
            L.h2 = S1(i).getImage(D2(S0(c), tS[c], tS[c]) - D2(S1(i), L.h1, L.h1));
        }
    // The main component must be complete for all strips first, because every corner equation
    // below mixes the laws of two neighbouring strips.
    for (std::size_t i = 0; i < n; ++i)
        mainComponent(s, s.laws[i], int(i % 2), tS[i], tE[i], k);

    auto eachCorner = [&](auto const& equation) {
        for (std::size_t i = 0; i < n; ++i)
            equation(i, s.laws[i], s.laws[s.next(i)], S1(i), S0(s.next(i)), tE[i], tS[s.next(i)]);
    };
    eachCorner([&](std::size_t, StripLaws& Li, StripLaws& Ln, QEL_Surface3dPoint const& P,
                   QEL_Surface3dPoint const& Cs, Vec const& te, Vec const& ts) {
        // V is the mismatch of the mixed derivative from what is known so far: the main components
        // and the second differentials. Across and along swap roles between the strips, so Li's
        // values at its end face Ln's at its start.
        const QEL_3dVector V = Li.dE[1].at(k) * partial(P, k) - Ln.dS[1].at(k) * partial(Cs, k) + D2(P, Li.h1, te) -
                               D2(Cs, Ln.g1, ts);
        cornerSolve(P, Cs, j, V, Li.dE[1], Ln.dS[1]);
    });
    if (s.d == 2) {
        eachCorner([&](std::size_t, StripLaws& Li, StripLaws& Ln, QEL_Surface3dPoint const& P,
                       QEL_Surface3dPoint const& Cs, Vec const& te, Vec const& ts) {
            // Order two across strip i equals order two along strip i + 1, so nl21 on one side
            // faces nl12 on the other. Both use the first corner derivatives, which therefore have
            // to be solved already.
            const QEL_3dVector V = Li.eE[1].at(k) * partial(P, k) - Ln.dS[2].at(k) * partial(Cs, k) +
                                   nl21(P, Li.h1, te, Li.h2, Li.dE[1]) - nl12(Cs, Ln.g1, ts, Ln.dS[1]);
            cornerSolve(P, Cs, j, V, Li.eE[1], Ln.dS[2]);
        });
        eachCorner([&](std::size_t, StripLaws& Li, StripLaws& Ln, QEL_Surface3dPoint const& P,
                       QEL_Surface3dPoint const& Cs, Vec const& te, Vec const& ts) {
            const QEL_3dVector V = Li.dE[2].at(k) * partial(P, k) - Ln.eS[1].at(k) * partial(Cs, k) +
                                   nl12(P, Li.h1, te, Li.dE[1]) - nl21(Cs, Ln.g1, ts, Ln.g2, Ln.dS[1]);
            cornerSolve(P, Cs, j, V, Li.dE[2], Ln.eS[1]);
        });
        eachCorner([&](std::size_t, StripLaws& Li, StripLaws& Ln, QEL_Surface3dPoint const& P,
                       QEL_Surface3dPoint const& Cs, Vec const& te, Vec const& ts) {
            // Last of the corner equations, because nl22 on both sides needs the results of all
            // three before it.
            const QEL_3dVector V = Li.eE[2].at(k) * partial(P, k) - Ln.eS[2].at(k) * partial(Cs, k) +
                                   nl22(P, Li.h1, te, Li.h2, Li.dE[1], Li.eE[1], Li.dE[2]) -
                                   nl22(Cs, Ln.g1, ts, Ln.g2, Ln.dS[1], Ln.eS[1], Ln.dS[2]);
            cornerSolve(P, Cs, j, V, Li.eE[2], Ln.eS[2]);
        });
    }
    // Needs the corner derivatives in component j, so it can run no earlier than here.
    for (std::size_t i = 0; i < n; ++i)
        otherComponent(s, s.laws[i], int(i % 2), tS[i], tE[i], j);
    for (auto const& L : s.laws)
        if (!finiteLaws(L))
            return false;
    // Divisions that failed in mainComponent or otherComponent returned 0 and would pass the
    // finite test, hence the separate flag.
    return !s.bad;
}

} // namespace

namespace {

QEL_3dPoint mid(QEL_3dPoint const& a, QEL_3dPoint const& b) { return a + 0.5 * (b - a); }

// The private corner-patch functions the phases call, handed over by the builder.
struct Privates {
    // Free functions in an unnamed namespace cannot name private members of QEL_CreationUtils, but
    // they can call them through pointers.
    void (*getRow)(QEL_NurbsCurve3d_ptr const&, QEL_Interval const&, std::size_t, ListOfQEL_3dPoint&,
                   QEL_ListOfDouble*);
    void (*setLaws1)(QEL_NurbsCurve1d* const, QEL_2dPoint const&, QEL_2dPoint const&, QEL_2dVector const&,
                     QEL_2dVector const&, QEL_2dVector const&, QEL_2dVector const&);
    void (*placeStar)(QEL_3dPoint const&, QEL_3dVector const&, ListOfQEL_Geometry3d_ptr const&, QEL_3dPoint&,
                      QEL_3dVector*, std::size_t);
};

// Phase 6: the strip rows of every sector net (exact or fitted) and, with an exact strip, the
// weight nets.
bool boundaryRows(Star& s, Chain const& chain, Privates const& calls, bool freeDistribution)
{
    const std::size_t n = s.n, d = static_cast<std::size_t>(s.d);
    std::vector<QEL_NurbsCurve3d_ptr> curves(n);
    bool anyExact = false;
    for (std::size_t i = 0; i < n; ++i) {
        // One exact strip is enough to give every sector a weight net, so that neighbouring
        // sectors are of the same kind.
        curves[i] = exactCurve(chain.sides[i], s.p[i % 2]);
        anyExact = anyExact || curves[i].IsValid();
    }
    s.w.assign(n, 0.0);
    for (std::size_t i = 0; i < n; ++i)
        s.w[i] = smoothingWeight(s.p[i % 2], curves[i].IsValid());
    QEL_ListOfDouble params[2];
    // The comma runs getDiscretePar first and leaves the size of the filled list as the condition.
    for (int q = 0; q < 2; ++q)
        if (QEL_ApproxUtils::getDiscretePar(QEL_KnotVector(s.p[q], QEL_Interval::Unit), params[q], -1, 2),
            params[q].size() < 2)
            return false;
    s.nets.assign(n, MatrixOfQEL_3dPoint());
    s.weights.assign(anyExact ? n : 0, QEL_MatrixOfDouble());
    for (std::size_t i = 0; i < n; ++i) {
        s.nets[i].resize(s.pu(i) + 1, s.pv(i) + 1);
        // The nets start at the origin; the phases overwrite the points they determine, and
        // completeSurface deals with the free ones.
        for (std::size_t r = 0; r <= s.pu(i); ++r)
            for (std::size_t c = 0; c <= s.pv(i); ++c)
                s.nets[i](r, c) = QEL_3dPoint::Origin;
    }
    // Rows of both halves of every strip (0 first, 1 second), from the middle to the corner.
    std::vector<ListOfQEL_3dPoint> rows[2][3];
    std::vector<QEL_ListOfDouble> rowWeights[2][3];
    for (int h = 0; h < 2; ++h)
        for (int r = 0; r < 3; ++r) {
            rows[h][r].assign(n, ListOfQEL_3dPoint());
            rowWeights[h][r].assign(n, QEL_ListOfDouble());
        }
    auto half = [&](std::size_t i, int h) {
        QEL_Interval const& D = chain.sides[i].range;
        const double m = 0.5 * (D.getMin() + D.getMax());
        // For the first half the interval runs backwards, from the middle down to the minimum, so
        // both halves start at the spoke.
        return QEL_Interval(m, h == 0 ? D.getMin() : D.getMax());
    };
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t k = s.next(i), pu = s.pu(i), pv = s.pv(i);
        if (curves[i].IsValid()) {
            // Sector i borders on the second half of strip i and the first half of the next strip.
            // After the loop over the sectors both halves of every exact strip have their row.
            calls.getRow(curves[i], half(i, 1), pv, rows[1][0][i], &rowWeights[1][0][i]);
            if (rows[1][0][i].size() != pv + 1 || rowWeights[1][0][i].size() != pv + 1)
                return false;
        }
        if (curves[k].IsValid()) {
            calls.getRow(curves[k], half(k, 0), pu, rows[0][0][k], &rowWeights[0][0][k]);
            if (rows[0][0][k].size() != pu + 1 || rowWeights[0][0][k].size() != pu + 1)
                return false;
        }
        if (!anyExact)
            continue;
        QEL_MatrixOfDouble& W = s.weights[i];
        W = QEL_MatrixOfDouble(pu + 1, pv + 1, 1.0);
        // The last row of the weight net belongs to strip i, the last column to the next strip.
        // They share the outer corner, which is set to 1 for both.
        for (std::size_t c = 0; c < pv; ++c)
            W(pu, c) = curves[i].IsValid() ? rowWeights[1][0][i][c] : 1.0;
        for (std::size_t r = 0; r < pu; ++r)
            W(r, pv) = curves[k].IsValid() ? rowWeights[0][0][k][r] : 1.0;
        W(pu, pv) = 1.0;
        QEL_CreationUtils::completeBezierNet(W, 0, 1, 0, 1, freeDistribution, freeDistribution);
        for (std::size_t r = 0; r < pu + 1; ++r)
            for (std::size_t c = 0; c < pv + 1; ++c)
                if (!usable(W(r, c)) || !(W(r, c) > 0.0))
                    return false;
        for (std::size_t r = 0; r <= d; ++r) {
            // The rows further in take their weights from the completed net, because the fit must
            // use the weights with which the surface will later be evaluated.
            rowWeights[1][r][i].resize(pv + 1);
            for (std::size_t c = 0; c <= pv; ++c)
                rowWeights[1][r][i][c] = W(pu - r, c);
            rowWeights[0][r][k].resize(pu + 1);
            for (std::size_t c = 0; c <= pu; ++c)
                rowWeights[0][r][k][c] = W(c, pv - r);
        }
    }
    for (std::size_t i = 0; i < n; ++i) {
        const int q = int(i % 2);
        const std::size_t p = s.p[q];
        StripLaws const& L = s.laws[i];
        for (int h = 0; h < 2; ++h) {
            // Fresh laws for each half, running from the middle value to the corner value and
            // shaped by the derivatives at the corner.
            QEL_NurbsCurve1d LA[2] = {makeLaw(s.A[q][0]), makeLaw(s.A[q][1])};
            QEL_NurbsCurve1d LB[2] = {makeLaw(s.B[q][0]), makeLaw(s.B[q][1])};
            if (s.d >= 1) {
                Vec const* dd = h == 0 ? L.dS : L.dE;
                calls.setLaws1(LA, asPoint(L.mu1), asPoint(h == 0 ? L.g1 : L.h1), dd[1], dd[2], dd[3], dd[4]);
            }
            if (s.d == 2) {
                Vec const* ee = h == 0 ? L.eS : L.eE;
                calls.setLaws1(LB, asPoint(L.mu2), asPoint(h == 0 ? L.g2 : L.h2), ee[1], ee[2], ee[3], ee[4]);
            }
            // A copy, as its range is cut down to one half while the chain keeps the full range
            // for later phases.
            Side side = chain.sides[i];
            side.range = half(i, h);
            ListOfQEL_3dPoint samples[3];
            // The rows step inwards across the strip, where the sectors have the other parity's degree.
            if (!sampleRows(side, params[q], s.d, s.p[1 - q], LA, LB, samples, 0.5, h == 0 ? 0.0 : 1.0))
                return false;
            for (std::size_t r = 0; r <= d; ++r) {
                if (r == 0 && curves[i].IsValid())
                    continue;
                if (!fitRow(samples[r], params[q], p, anyExact ? &rowWeights[h][r][i] : nullptr, s.w[i],
                            rows[h][r][i]))
                    return false;
            }
        }
    }
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t k = s.next(i), pu = s.pu(i), pv = s.pv(i);
        MatrixOfQEL_3dPoint& N = s.nets[i];
        const int di = chain.sides[i].depth, dk = chain.sides[k].depth;
        for (std::size_t r = 0; r <= d; ++r) {
            ListOfQEL_3dPoint const &B = rows[1][r][i], &A = rows[0][r][k];
            // Row r of strip i stops before the diagonal; beyond it the rows of the next strip
            // apply.
            for (std::size_t c = 0; c + r < pv; ++c)
                N(pu - r, c) = B[c];
            for (std::size_t t = 0; t + r < pu; ++t)
                N(t, pv - r) = A[t];
            const QEL_3dPoint &a = A[pu - r], &b = B[pv - r];
            // On the diagonal both strips offer a point. The strip with the greater depth wins,
            // and equal depths or the outer corner itself give the mean.
            N(pu - r, pv - r) = r == 0 || di == dk ? mid(a, b) : (di < dk ? a : b);
        }
    }
    return true;
}

} // namespace

namespace {

QEL_3dPoint meanOf(std::vector<QEL_3dPoint> const& P)
{
    // Sums differences from the first point, so just vectors are added and the result stays an
    // affine mean.
    QEL_3dVector sum = QEL_3dVector::Zero;
    for (auto const& x : P)
        sum += x - P[0];
    return P[0] + sum / double(P.size());
}

// Phase 7: the centre, the spoke tangents and second derivatives, the twists and the spoke
// polygons.
bool centreAndSpokes(Star& s, Privates const& calls, QEL_3dPoint const& centre, QEL_3dVector const& normal,
                     ListOfQEL_Geometry3d_ptr const& base, double shapeFactor)
{
    const std::size_t n = s.n;
    // h is how far the strip's slope is followed inwards. The default-like value 1 gives h = 0.5
    // and F = 2; at 2 the factor F has no finite value, which createStarBlend excludes.
    const double dn = double(n), h = 0.5 * shapeFactor, F = 1.0 / (1.0 - h);
    std::vector<QEL_3dPoint> M(n), Ci(n);
    std::vector<QEL_3dVector> D(n, QEL_3dVector::Zero);
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t pu = s.pu(i);
        M[i] = s.nets[i](pu, 0);
        // The outward derivative of the spoke where it meets the strip, known once the strip fixes
        // a second row.
        if (s.d >= 1)
            D[i] = double(pu) * (M[i] - s.nets[i](pu - 1, 0));
    }
    QEL_3dPoint C0;
    if (s.d == 0) {
        C0 = meanOf(M);
        // Without slopes the estimate points at the mean instead. Ci - C0 is then (1 - h) (M -
        // C0), so F cancels the shape factor in the tangents.
        for (std::size_t i = 0; i < n; ++i)
            Ci[i] = M[i] + h * (C0 - M[i]);
    } else {
        for (std::size_t i = 0; i < n; ++i)
            Ci[i] = M[i] - h * D[i];
        C0 = meanOf(Ci);
    }
    std::vector<QEL_3dVector>& T = s.T;
    T.assign(n, QEL_3dVector::Zero);
    if (n == 3) {
        for (std::size_t i = 0; i < n; ++i)
            T[i] = F * (Ci[i] - C0);
    } else if (n == 4) {
        for (std::size_t i = 0; i < 2; ++i) {
            // Opposite spokes share one line through the centre; with three strips the tangents
            // add up to zero because C0 is their mean. Both are the rule T[i - 1] + T[i + 1] = x0
            // T[i] for x0 = 0 and x0 = -1.
            T[i] = (F / 2) * (Ci[i] - Ci[i + 2]);
            T[i + 2] = -1.0 * T[i];
        }
    } else {
        // The first harmonic of the estimates: T[i - 1] + T[i + 1] = x0 T[i] exactly.
        for (std::size_t i = 0; i < n; ++i)
            for (std::size_t j = 0; j < n; ++j)
                T[i] += (2.0 / dn) * s.cosA[(j + n - i) % n] * (F * (Ci[j] - C0));
    }
    s.C = C0;
    // Receives the centre and the tangents for changing in place, so everything below has to use
    // s.C and T as they are after this call.
    calls.placeStar(centre, normal, base, s.C, T.data(), n);
    if (!finite(s.C))
        return false;
    const QEL_3dPoint& C = s.C;
    std::vector<QEL_3dVector> Tb(n), Kb(n);
    std::vector<QEL_3dVector>& K = s.K;
    K.assign(n, QEL_3dVector::Zero);
    for (std::size_t i = 0; i < n; ++i) {
        // With balancing, even spokes are run through 1 / b times as fast and odd ones b times. Tb
        // is the real derivative and T the one with the factor taken out; second derivatives scale
        // with the square, as g has it.
        Tb[i] = s.balanced ? s.f[(i + 1) % 2] * T[i] : T[i];
        if (s.d >= 1) {
            // Second derivative at the centre of the cubic that has the centre's tangent and the
            // strip's slope at its ends; without a slope a quadratic through centre and strip
            // serves.
            const QEL_3dPoint Q1 = C + Tb[i] / 3.0, Q2 = M[i] - D[i] / 3.0;
            Kb[i] = 6.0 * ((C - Q1) + (Q2 - Q1));
        } else {
            const QEL_3dPoint Q1 = C + Tb[i] / 2.0;
            Kb[i] = 2.0 * ((C - Q1) + (M[i] - Q1));
        }
        K[i] = s.balanced ? s.g[i % 2] * Kb[i] : Kb[i];
    }
    std::vector<QEL_3dVector>& W = s.W;
    W.assign(n, QEL_3dVector::Zero);
    const double x0 = s.x0, x0b = s.x0b;
    auto alt = [](std::size_t k) { return k % 2 ? -1.0 : 1.0; };
    if (s.c2 == 1) {
        std::vector<QEL_3dVector> E(n);
        // Tangent-plane continuity at order two asks for W[i - 1] + W[i] = E[i] around the centre.
        for (std::size_t i = 0; i < n; ++i)
            E[i] = x0 * (K[i] - s.f[i % 2] * T[i]);
        // For an odd number this cyclic system has one solution. With three strips W[0] = (E[1] -
        // E[2] + E[0]) / 2.
        if (n % 2) {
            for (std::size_t k = 1; k <= n; ++k)
                W[0] += (0.5 * -alt(k)) * E[k % n];
        } else if (n != 4) {
            // For an even number the alternating sum of E has to vanish, or the recursion below
            // would not close. The alternating part of K is removed for that. With four strips x0
            // is 0 and the twists stay practically zero.
            QEL_3dVector Ka = QEL_3dVector::Zero;
            for (std::size_t k = 0; k < n; ++k)
                Ka += (alt(k) / dn) * K[k];
            for (std::size_t k = 0; k < n; ++k) {
                K[k] -= alt(k) * Ka;
                E[k] -= (x0 * alt(k)) * Ka;
            }
            // One twist remains free; this choice makes the alternating sum of all twists zero and
            // so favours no sector.
            W[0] = E[0];
            for (std::size_t k = 1; k < n; ++k)
                W[0] += (alt(k) * double(k) / dn) * E[k];
        }
        for (std::size_t k = 1; k < n; ++k)
            W[k] = E[k] - W[k - 1];
    } else if (n == 3) {
        // Each twist comes from the spoke opposite its sector and the two spokes beside it.
        for (std::size_t i = 0; i < 3; ++i)
            W[i] = 0.5 * (K[s.prev(i)] - K[i] - K[s.next(i)]) - T[s.prev(i)];
    } else if (n == 4) {
        // The general formula divides by x0, which is 0 here. Opposite spokes lie on one line, so
        // they must share their second derivative.
        for (std::size_t i = 0; i < 2; ++i)
            K[i] = K[i + 2] = 0.5 * (K[i] + K[i + 2]);
    } else {
        QEL_3dVector Kbar = QEL_3dVector::Zero;
        for (auto const& k : K)
            Kbar += k / dn;
        // x0b equals x0 just for three strips, which have their own branch. Five strips give x0 =
        // 0.618, x0b = -1.618 and sigma = 0.382 / -2.236 = -0.171.
        const double sigma = x0 * x0 / (x0b - x0);
        double gamma[2] = {0.0, 0.0};
        // Six balanced spokes keep the weights 0: the balanced ones would divide by x0' + x0 = 0.
        const bool plain = (s.c1 == 1 || (!s.tA && !s.tB)) && !(n == 6 && s.balanced);
        if (plain) {
            gamma[0] = gamma[1] = sigma;
            if (s.balanced) {
                gamma[0] = (x0 / s.b + x0b * s.b) * sigma / (x0b + x0);
                gamma[1] = (x0b / s.b + x0 * s.b) * sigma / (x0b + x0);
            }
        } else if (s.c1 == 2 && s.tA && s.balanced) {
            // The transition of kind tA changes the first-harmonic weights; X0 and X1 are not
            // negative here, so the divisors X + 2 stay away from zero.
            const double X0 = s.X[0], X1 = s.X[1];
            const double Delta = 4 * x0 * (X0 - X1) / ((X0 + 2) * (x0b - x0) * (X1 + 2));
            gamma[0] = (x0b / s.b - x0 * s.b) * Delta / (x0b + x0);
            gamma[1] = -(x0b * s.b - x0 / s.b) * Delta / (x0b + x0);
        }
        std::vector<QEL_3dVector> R(n);
        for (std::size_t i = 0; i < n; ++i)
            R[i] = K[i] - Kbar - gamma[i % 2] * T[i];
        // Curvature continuity at the centre leaves the second derivatives just a mean, a second
        // harmonic and a part along the tangents. The estimates are projected onto that form.
        for (std::size_t i = 0; i < n; ++i) {
            QEL_3dVector harmonic = QEL_3dVector::Zero;
            for (std::size_t j = 0; j < n; ++j)
                harmonic += (2.0 / dn) * s.cosB[(n - i + j) % n] * R[j];
            K[i] = Kbar + gamma[i % 2] * T[i] + harmonic;
        }
        // Kc is the share of the mean in the sum of two neighbouring second derivatives; the rest
        // of that sum determines the twist of the sector between them.
        const QEL_3dVector Kc = ((2 - x0b) / 2) * Kbar;
        double rho[2] = {0.0, 0.0};
        if (s.c1 == 2 && s.tA)
            rho[0] = s.X[0] * s.b / (s.X[0] + 2), rho[1] = s.X[1] / (s.b * (s.X[1] + 2));
        else if (s.c1 == 2 && s.tB)
            rho[0] = s.Q[0] / (s.b * x0), rho[1] = s.Q[1] * s.b / x0;
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t a = s.prev(i);
            W[a] = (K[a] + K[i] - Kc) / x0 - rho[i % 2] * T[a] - rho[a % 2] * T[i];
        }
    }
    for (std::size_t i = 0; i < n; ++i) {
        // K now holds the corrected values, so the real second derivatives have to be formed
        // again.
        Kb[i] = s.balanced ? s.g[(i + 1) % 2] * K[i] : K[i];
        if (!finite(T[i]) || !finite(Kb[i]) || !finite(W[i]) || !finite(K[i]))
            return false;
    }
    // The spoke of strip i: column 0 of sector i, row 0 of sector i - 1.
    const double p01 = double(s.p[0] * s.p[1]);
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t a = s.prev(i), p = s.pu(i);
        MatrixOfQEL_3dPoint &Ni = s.nets[i], &Na = s.nets[a];
        Ni(0, 0) = C;
        // The spoke is written into both sectors that share it, which makes them meet without a
        // gap.
        Ni(1, 0) = Na(0, 1) = C + Tb[i] / double(p);
        // The strip already owns the last d + 1 points of the spoke. Index 2 is free only if p - d
        // is above 2; with p = 4 and d = 2 it belongs to the strip.
        if (p - static_cast<std::size_t>(s.d) > 2)
            Ni(2, 0) = Na(0, 2) = Ni(1, 0) + (Ni(1, 0) - C) + Kb[i] / double(p * (p - 1));
    }
    // The fourth corner of a parallelogram plus the twist. It needs both neighbouring spokes,
    // hence a loop of its own after they are all written.
    for (std::size_t i = 0; i < n; ++i)
        s.nets[i](1, 1) = s.nets[i](1, 0) + (s.nets[i](0, 1) - C) + W[i] / p01;
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t a = s.prev(i), p = s.pu(i);
        ListOfQEL_3dPoint L;
        for (std::size_t r = 0; r <= p; ++r)
            L.Append(s.nets[i](r, 0));
        // Points 0 to 2 and the strip's d + 1 points are kept, those between are filled in and
        // copied to both sectors.
        QEL_CreationUtils::completeBezierPolygon(L, 3, static_cast<std::uint64_t>(s.d) + 1, false);
        for (std::size_t r = 3; r + static_cast<std::size_t>(s.d) < p; ++r)
            s.nets[i](r, 0) = s.nets[a](0, r) = L[r];
    }
    return true;
}

} // namespace

namespace {

// Third mixed derivatives at the centre in the unbalanced frame: A_i of order (1, 2) and B_i of
// order (2, 1) of sector i, with J the third spoke derivatives.
struct ThirdOrder {
    std::vector<QEL_3dVector> J, A, B;
};

// Phase 8, first half: the third-order centre points (centre continuity 2) and the first rows
// beside every spoke for tangent-plane continuity across it.
void firstRows(Star& s, bool freeDistribution, ThirdOrder& third)
{
    const std::size_t n = s.n, d = static_cast<std::size_t>(s.d);
    const QEL_3dPoint& C = s.C;
    third.J.assign(n, QEL_3dVector::Zero);
    third.A.assign(n, QEL_3dVector::Zero);
    third.B.assign(n, QEL_3dVector::Zero);
    if (s.c2 == 2) {
        std::vector<QEL_3dVector>&J = third.J, &A = third.A, &B = third.B;
        for (std::size_t i = 0; i < n; ++i) {
            MatrixOfQEL_3dPoint const& N = s.nets[i];
            const double p = double(s.pu(i));
            // The third derivative from the first four spoke points, brought to the unbalanced
            // frame by the cube of the scaling.
            J[i] = p * (p - 1) * (p - 2) * ((N(3, 0) - C) - 3.0 * (N(2, 0) - C) + 3.0 * (N(1, 0) - C));
            if (s.balanced)
                J[i] = (i % 2 ? 1.0 / (s.b * s.b * s.b) : s.b * s.b * s.b) * J[i];
        }
        // With four strips x0 is 0 and the mixed third derivatives are left at zero, but their
        // control points are still set further down.
        if (n != 4) {
            const double x0 = s.x0, b = s.b;
            std::vector<QEL_3dVector> Z(n), Y(n);
            // Z[i] is what the seam condition demands of B[i] + A[i - 1]; once A is known, B
            // follows by subtraction.
            for (std::size_t i = 0; i < n; ++i)
                Z[i] = x0 * (J[i] - (2.0 * s.f[i % 2]) * s.K[i]);
            double rho[2] = {s.f[0], s.f[1]}, sigma[2] = {0.0, 0.0};
            if (s.c1 == 2 && s.tA) {
                rho[0] = 2 * b / (s.X[0] + 2), rho[1] = 2 / (b * (s.X[1] + 2));
            } else if (s.c1 == 2 && s.tB) {
                rho[0] = (x0 * b - s.Q[0] / b) / x0, rho[1] = (x0 / b - s.Q[1] * b) / x0;
                sigma[0] = s.Q[0] * s.Q[0] / (b * b * x0), sigma[1] = b * b * s.Q[1] * s.Q[1] / x0;
            }
            for (std::size_t i = 0; i < n; ++i) {
                const std::size_t a = s.prev(i), a2 = s.prev(a);
                Y[a] = x0 * Z[a] + Z[a2] - rho[a % 2] * (s.K[i] - s.K[a2]) - sigma[a % 2] * (s.T[i] - s.T[a2]);
            }
            if (n == 3) {
                // The general solution below would divide by x0 + cos 0 = -1 + 1 = 0 for three
                // strips, so the system is solved by its own formula.
                const QEL_3dVector S = Z[0] + Z[1] + Z[2];
                for (std::size_t i = 0; i < n; ++i)
                    A[s.prev(i)] = (S - 2.0 * Y[i]) / 6.0;
            } else if (n == 6) {
                // Six strips are singular too: x0 = 1 and the cosine for k = 3 is -1. The sums
                // over even and odd spokes replace the part that the system cannot determine.
                const QEL_3dVector P[2] = {Z[0] + Z[2] + Z[4], Z[1] + Z[3] + Z[5]};
                for (std::size_t j = 0; j < n; ++j)
                    A[j] = (1.0 / 12.0) * ((P[(j + 1) % 2] - P[j % 2]) + Y[(j + 5) % 6] - 4.0 * Y[j] +
                                           9.0 * Y[(j + 1) % 6] - 4.0 * Y[(j + 2) % 6] + Y[(j + 3) % 6]);
            } else {
                const double dn = double(n);
                std::vector<double> row(n, 0.0);
                // First row of the inverse of the cyclic matrix with 2 x0 on the diagonal and 1 on
                // both sides, built from its eigenvalues 2 (x0 + cosA). The other rows are shifts
                // of it, hence the index (i + n - j) % n.
                for (std::size_t t = 0; t < n; ++t)
                    for (std::size_t k = 0; k < n; ++k)
                        row[t] += std::cos(kTwoPi * double(k * t) / dn) / (x0 + s.cosA[k]) / (2.0 * dn);
                for (std::size_t i = 0; i < n; ++i) {
                    QEL_3dVector sum = QEL_3dVector::Zero;
                    for (std::size_t j = 0; j < n; ++j)
                        sum += row[(i + n - j) % n] * Y[j];
                    A[s.prev(i)] = sum;
                }
            }
            for (std::size_t i = 0; i < n; ++i)
                B[i] = Z[i] - A[s.prev(i)];
        }
        for (std::size_t i = 0; i < n; ++i) {
            MatrixOfQEL_3dPoint& N = s.nets[i];
            const QEL_3dVector Bs = s.balanced ? s.f[(i + 1) % 2] * B[i] : B[i];
            const QEL_3dVector As = s.balanced ? s.f[i % 2] * A[i] : A[i];
            const double pu = double(s.pu(i)), pv = double(s.pv(i));
            // Solves the third difference of order (2, 1) for its outermost point, so that the net
            // has exactly the derivative Bs at the centre; the next line does the same for (1, 2).
            N(2, 1) = N(2, 0) + 2.0 * (N(1, 1) - N(1, 0)) - (N(0, 1) - C) + Bs / (pu * (pu - 1) * pv);
            N(1, 2) = N(0, 2) + 2.0 * (N(1, 1) - N(0, 1)) - (N(1, 0) - C) + As / (pv * (pv - 1) * pu);
        }
    }
    // The centre owns the first c2 + 1 points of a row and the strip the last d + 1. Just those
    // between may be completed freely.
    const std::uint64_t front = static_cast<std::uint64_t>(s.c2) + 1, back = d + 1;
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t a = s.prev(i), p = s.p[a % 2];
        const double q = double(s.p[i % 2]), x = s.X[i % 2];
        MatrixOfQEL_3dPoint &Na = s.nets[a], &Ni = s.nets[i];
        ListOfQEL_3dPoint S, A, B;
        // Sector a holds the spoke as row 0 and sector i as column 0, so their first rows beside
        // it are row 1 and column 1.
        for (std::size_t k = 0; k <= p; ++k) {
            S.Append(Na(0, k));
            A.Append(Na(1, k));
            B.Append(Ni(k, 1));
        }
        QEL_CreationUtils::completeBezierPolygon(A, front, back, freeDistribution);
        QEL_CreationUtils::completeBezierPolygon(B, front, back, freeDistribution);
        // For a strip with a smoothing weight the correction also moves its points near the spoke,
        // up to k = p - 1. Otherwise the strip's points are left alone.
        const std::size_t e = s.w[i] != 0.0 ? 1 : d + 1;
        for (std::size_t k = front; k + e <= p; ++k) {
            // The seam condition: the offsets to both sides add up to X (1 - u) times the spoke's
            // derivative. For p = q = 5, X = -1 and k = 2 the factor is 3 (-1) / 5 = -0.6. At the
            // strip it is 0, so both offsets are opposite there.
            const QEL_3dVector delta = (double(p - k) * x / q) * (S[k + 1] - S[k]);
            const QEL_3dVector av = A[k] - S[k], cv = B[k] - S[k], m = av + cv - delta;
            // The mismatch m is shared equally, which moves the two rows as little as possible and
            // treats both sectors alike.
            Na(1, k) = S[k] + (av - 0.5 * m);
            Ni(k, 1) = S[k] + (cv - 0.5 * m);
        }
    }
}

// C + sum of c (P - C): an affine combination whose weights, C's included, sum to one.
QEL_3dPoint combo(QEL_3dPoint const& C, std::initializer_list<std::pair<double, QEL_3dPoint>> terms)
{
    QEL_3dVector sum = QEL_3dVector::Zero;
    for (auto const& t : terms)
        sum += t.first * (t.second - C);
    return C + sum;
}

// Phase 8, second half (seam continuity 2): the fourth-order centre points, the transition
// reshaping of the first rows and the second rows beside every spoke.
void secondRows(Star& s, bool freeDistribution, ThirdOrder const& third)
{
    const std::size_t n = s.n, d = static_cast<std::size_t>(s.d);
    const QEL_3dPoint& C = s.C;
    const double x0 = s.x0, b = s.b, b2 = b * b;
    std::vector<QEL_3dVector> G(n, QEL_3dVector::Zero);
    // Four strips have x0 = 0: G stays zero, and the points (3, 1) and (1, 3) remain as firstRows
    // left them.
    if (n != 4) {
        std::vector<QEL_3dVector> L(n), U(n), V(n), H(n), R(n);
        QEL_3dVector sumH = QEL_3dVector::Zero, sumV = QEL_3dVector::Zero;
        for (std::size_t i = 0; i < n; ++i) {
            MatrixOfQEL_3dPoint const& N = s.nets[i];
            const double p = double(s.pu(i)), q = double(s.pv(i));
            const QEL_3dVector spoke3 = (N(3, 0) - C) - 3.0 * (N(2, 0) - C) + 3.0 * (N(1, 0) - C);
            const QEL_3dVector other3 = (N(0, 3) - C) - 3.0 * (N(0, 2) - C) + 3.0 * (N(0, 1) - C);
            // Fourth derivative along the spoke; U and V are the mixed ones of orders (3, 1) and
            // (1, 3), read from the rows that firstRows has already corrected.
            L[i] = p * (p - 1) * (p - 2) * (p - 3) *
                   ((N(4, 0) - C) - 4.0 * (N(3, 0) - C) + 6.0 * (N(2, 0) - C) - 4.0 * (N(1, 0) - C));
            U[i] = p * (p - 1) * (p - 2) * q *
                   (((N(3, 1) - N(0, 1)) - 3.0 * (N(2, 1) - N(0, 1)) + 3.0 * (N(1, 1) - N(0, 1))) - spoke3);
            V[i] = q * (q - 1) * (q - 2) * p *
                   (((N(1, 3) - N(1, 0)) - 3.0 * (N(1, 2) - N(1, 0)) + 3.0 * (N(1, 1) - N(1, 0))) - other3);
            // Taken to the unbalanced frame, so that the equations between neighbouring sectors
            // have the same form for even and odd spokes.
            if (s.balanced) {
                const bool odd = i % 2;
                L[i] = (odd ? 1.0 / (b2 * b2) : b2 * b2) * L[i];
                U[i] = (odd ? 1.0 / b2 : b2) * U[i];
                V[i] = (odd ? b2 : 1.0 / b2) * V[i];
            }
            H[i] = x0 * (L[i] - (3.0 * s.f[i % 2]) * third.J[i]);
            sumH += H[i];
            sumV += V[i];
        }
        // Makes the sums of U and V equal, each half of sumH. U and V move in opposite directions,
        // so the sums U[i] + V[i - 1] demanded by the first-order seam condition do not change.
        // Without this the differences below would not close around the centre.
        const QEL_3dVector D = (0.5 * sumH - sumV) / double(n);
        for (std::size_t i = 0; i < n; ++i) {
            V[i] += D;
            U[i] -= D;
        }
        const double X0 = s.X[0], X1 = s.X[1];
        double c[2] = {2 * b * x0, 2 * x0 / b}, e[2] = {0.0, 0.0};
        if (s.tA) {
            c[0] = x0 * b * (3 * X0 + 4) / (X0 + 2), c[1] = x0 * (3 * X1 + 4) / (b * (X1 + 2));
            e[0] = 2 * b * X0 / (X0 + 2), e[1] = 2 * X1 / (b * (X1 + 2));
        } else if (s.tB) {
            c[0] = 2 * b * x0 - s.Q[0] / b, c[1] = 2 * x0 / b - b * s.Q[1];
            e[0] = 2 * s.Q[0], e[1] = 2 * s.Q[1];
        }
        std::vector<QEL_3dVector> const &A = third.A, &B = third.B;
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t a = s.prev(i);
            // R[i] is the step from G[i - 1] to G[i] that curvature continuity across spoke i asks
            // for; the transition adds its own terms.
            R[i] = x0 * (U[i] - V[a]) - c[i % 2] * (B[i] - A[a]);
            if (s.tA)
                R[i] += e[i % 2] * (A[i] - B[a]);
            else if (s.tB)
                R[i] -= e[i % 2] * (s.W[i] - s.W[a]);
        }
        // The steps leave one constant free. This start value makes the sum of all G zero,
        // provided the steps add up to zero.
        G[0] = R[0];
        for (std::size_t i = 1; i < n; ++i)
            G[0] += (double(i) / double(n)) * R[i];
        for (std::size_t i = 1; i < n; ++i)
            G[i] = G[i - 1] + R[i];
        for (std::size_t i = 0; i < n; ++i) {
            MatrixOfQEL_3dPoint& N = s.nets[i];
            const bool odd = i % 2;
            const QEL_3dVector Us = s.balanced ? (odd ? b2 : 1.0 / b2) * U[i] : U[i];
            const QEL_3dVector Vs = s.balanced ? (odd ? 1.0 / b2 : b2) * V[i] : V[i];
            const double p = double(s.pu(i)), q = double(s.pv(i));
            // The weights given here add up to 2, so the centre enters with -1. Us and Vs are
            // scaled back to the balanced frame before they reach the net.
            N(3, 1) = combo(C, {{1.0, N(3, 0)}, {-3.0, N(2, 0)}, {3.0, N(1, 0)}, {3.0, N(2, 1)}, {-3.0, N(1, 1)},
                                {1.0, N(0, 1)}}) +
                      Us / (p * (p - 1) * (p - 2) * q);
            N(1, 3) = combo(C, {{1.0, N(0, 3)}, {-3.0, N(0, 2)}, {3.0, N(0, 1)}, {3.0, N(1, 2)}, {-3.0, N(1, 1)},
                                {1.0, N(1, 0)}}) +
                      Vs / (q * (q - 1) * (q - 2) * p);
        }
    }
    const double p0 = double(s.p[0]), p1 = double(s.p[1]);
    for (std::size_t i = 0; i < n; ++i) {
        MatrixOfQEL_3dPoint& N = s.nets[i];
        // Comes after the points (2, 1), (1, 2) and (1, 1) are final, since the mixed difference
        // of order (2, 2) is solved for its outermost point.
        N(2, 2) = combo(C, {{2.0, N(2, 1)}, {-4.0, N(1, 1)}, {2.0, N(0, 1)}, {-1.0, N(2, 0)}, {2.0, N(1, 0)},
                            {2.0, N(1, 2)}, {-1.0, N(0, 2)}}) +
                  G[i] / (p0 * (p0 - 1) * p1 * (p1 - 1));
    }
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t a = s.prev(i), p = s.p[a % 2];
        const double q = double(s.p[i % 2]), X = s.X[i % 2], Qv = s.Q[i % 2];
        MatrixOfQEL_3dPoint &Na = s.nets[a], &Ni = s.nets[i];
        ListOfQEL_3dPoint S;
        for (std::size_t k = 0; k <= p; ++k)
            S.Append(Na(0, k));
        ListOfQEL_3dVector F;
        if (s.tA || s.tB) {
            ListOfQEL_3dVector E;
            // The difference of the first rows on both sides of the spoke. A transition is
            // possible only if it has a special form, so it is reshaped while the sum of the rows
            // stays as it is.
            for (std::size_t k = 0; k <= p; ++k)
                E.Append(Ni(k, 1) - Na(1, k));
            const double dp = double(p);
            if (s.tA) {
                // E becomes the product of F with the linear function X + 2 at the centre, 2 at the strip.
                F.resize(p);
                // F has one point fewer than E, as its degree is one lower. The product rule reads
                // p E[k] = (p - k) (X + 2) F[k] + 2 k F[k - 1].
                for (std::size_t k = 0; k < p; ++k)
                    F[k] = QEL_3dVector::Zero;
                F[0] = E[0] / (X + 2);
                // Solved forwards from the centre for the four points fixed there, and backwards
                // from the strip for its d + 1 points. The minimum degree of d + 5 keeps the two
                // ranges from overlapping.
                for (std::size_t k = 1; k <= 3; ++k)
                    F[k] = (dp * E[k] - (2.0 * double(k)) * F[k - 1]) / (double(p - k) * (X + 2));
                F[p - 1] = E[p] / 2.0;
                for (std::size_t k = p - 1; k >= p - d && k > 0; --k)
                    F[k - 1] = (dp * E[k] - (double(p - k) * (X + 2)) * F[k]) / (2.0 * double(k));
                QEL_CreationUtils::completeBezierPolygon(F, 4, d + 1, false);
                // Just the points between centre and strip are recomputed from F; the others
                // already satisfy the product.
                for (std::size_t k = 4; k + d + 1 <= p; ++k)
                    E[k] = ((double(p - k) * (X + 2)) * F[k] + (2.0 * double(k)) * F[k - 1]) / dp;
            } else {
                // Here E must have a degree one lower than its row. Lowering and raising it again
                // keeps the first 4 and the last d + 1 points' conditions and gives F on the way.
                QEL_CreationUtils::decrementBezierDegree(E, 4, d + 1);
                F = E;
                QEL_CreationUtils::incrementBezierDegree(E);
            }
            for (std::size_t k = 4; k + d + 1 <= p && k < E.size(); ++k) {
                const QEL_3dVector delta = (double(p - k) * X / q) * (S[k + 1] - S[k]);
                // Half the sum minus and plus half the difference: the first-order seam condition
                // holds again and Ni(k, 1) - Na(1, k) is exactly E[k].
                Na(1, k) = S[k] + 0.5 * (delta - E[k]);
                Ni(k, 1) = S[k] + 0.5 * (delta + E[k]);
            }
        }
        ListOfQEL_3dPoint A1, B1, A2, B2;
        for (std::size_t k = 0; k <= p; ++k) {
            // Copied after the reshaping, because the second rows have to follow the final first
            // rows.
            A1.Append(Na(1, k));
            B1.Append(Ni(k, 1));
            A2.Append(Na(2, k));
            B2.Append(Ni(k, 2));
        }
        QEL_CreationUtils::completeBezierPolygon(A2, 3, d + 1, freeDistribution);
        QEL_CreationUtils::completeBezierPolygon(B2, 3, d + 1, freeDistribution);
        const std::size_t e = s.w[i] != 0.0 ? 1 : d + 1;
        const double tq = s.tA ? X * X : (s.tB ? Qv : 0.0);
        for (std::size_t k = 3; k + e <= p; ++k) {
            const QEL_3dVector a1 = A1[k + 1] - A1[k], b1 = B1[k + 1] - B1[k];
            // The jump in the second differences across the spoke that the seam law permits: its
            // linear factor times the change of the difference between the first rows, plus the
            // transition term with F.
            QEL_3dVector gamma = (X * double(p - k) / (q - 1)) * (b1 - a1);
            if (tq != 0.0 && k < F.size())
                gamma += (tq * double(p - k) / ((q - 1) * double(p))) * F[k];
            const QEL_3dVector m = ((B2[k] - A2[k]) - 2.0 * (B1[k] - A1[k])) - gamma;
            // The mismatch is split evenly with opposite signs, so both second rows move by the
            // same amount.
            Na(2, k) = A2[k] + 0.5 * m;
            Ni(k, 2) = B2[k] - 0.5 * m;
        }
    }
}

// Whether the sectors meet along the spokes, and the strips they take over exactly, with the
// continuity of the star.
bool sectorsMeet(Star const& s, Chain const& chain, ListOfQEL_Surface3d_ptr const& result)
{
    std::vector<PatchView> views;
    for (std::size_t i = 0; i < result.size(); ++i) {
        auto const* sector =
            result[i].IsNull() ? nullptr : dynamic_cast<QEL_NurbsSurface3d const*>(&*result[i]);
        if (sector == nullptr)
            return false;
        views.push_back(patchView(*sector));
    }
    std::vector<StripPiece> pieces;
    for (std::size_t i = 0; i < s.n; ++i) {
        Side const& side = chain.sides[i];
        // Strips that are less deep than the star or have no exact curve are left out, since the
        // sectors just approximate them; only the spokes are then compared.
        if (side.depth < s.d || exactCurve(side, s.p[i % 2]).IsNull())
            continue;
        // Split at the middle, because each sector borders on one half of a strip.
        const double m = side.range.getMid();
        pieces.push_back({side.strip, QEL_Interval(m, side.range.getMin())});
        pieces.push_back({side.strip, QEL_Interval(m, side.range.getMax())});
    }
    return patchesMeet(views, pieces, s.d, s.c1 == 2);
}

// Phase 9: the sector surfaces, their free control points completed.
bool sectorSurfaces(Star const& s, bool freeDistribution, ListOfQEL_Surface3d_ptr& result)
{
    const bool rational = !s.weights.empty();
    std::vector<QEL_Surface3d_ptr> patches;
    for (std::size_t i = 0; i < s.n; ++i) {
        const std::size_t pu = s.pu(i), pv = s.pv(i);
        QEL_NurbsSurface3d_ptr surface;
        surface.Create(new (std::nothrow) QEL_NurbsSurface3d(QEL_KnotVector(pu, QEL_Interval::Unit),
                                                             QEL_KnotVector(pv, QEL_Interval::Unit), rational));
        if (surface.IsNull() || !surface->setControlPoints(s.nets[i]) ||
            (rational && !surface->setControlWeights(s.weights[i])))
            return false;
        // The centre side keeps c1 + 1 rows and the strip side d + 1 in both directions; the rest
        // of the net may be completed.
        const std::size_t counts[2] = {static_cast<std::size_t>(s.c1) + 1, static_cast<std::size_t>(s.d) + 1};
        QEL_ConstructionUtils::completeSurface(surface, counts, counts, freeDistribution, freeDistribution);
        MatrixOfQEL_3dPoint net;
        if (!surface->getControlPoints(net) || net.rowCount() != pu + 1 || net.columnCount() != pv + 1)
            return false;
        for (std::size_t r = 0; r <= pu; ++r)
            for (std::size_t c = 0; c <= pv; ++c)
                if (!finite(net(r, c)))
                    return false;
        patches.push_back(QEL_Surface3d_ptr(surface));
    }
    // Appended after every sector has passed its checks, so a failure adds nothing to the result.
    for (auto const& patch : patches)
        result.Append(patch);
    return true;
}

} // namespace

bool QEL_CreationUtils::createStarBlend(ListOfQEL_Strip_ptr const& strips, QEL_3dPoint const& centre,
                                        QEL_3dVector const& normal, ListOfQEL_Geometry3d_ptr const& base,
                                        ListOfQEL_Surface3d_ptr& result, std::uint64_t degreeU, std::uint64_t degreeV,
                                        bool crossVariation, bool freeDistribution, int seamContinuity,
                                        int centreContinuity, bool transition1, bool transition2, double shapeFactor,
                                        double balanceFactor)
{
    result.RemoveAll(true);
    Star s;
    s.n = strips.size();
    s.c1 = seamContinuity;
    s.c2 = centreContinuity;
    const std::size_t n = s.n;
    // The centre must be at least as smooth as the seams that run into it, hence c2 >= c1.
    if (n < 3 || (s.c1 != 1 && s.c1 != 2) || s.c2 < s.c1 || s.c2 > 2)
        return false;
    // A shape factor of 2 puts the centre at infinity.
    if (!usable(shapeFactor) || !(std::fabs(2.0 - shapeFactor) > 1e-12))
        return false;
    if (centre != QEL_3dPoint::Unset && !finite(centre))
        return false;
    Chain chain;
    if (!openChain(strips, n, crossVariation, chain))
        return false;
    s.d = chain.c;

    const bool even = n % 2 == 0;
    s.balanced = even && balanceFactor != 1.0;
    // The two kinds exclude each other: asking for both gives neither, except that three strips
    // then fall back to tB, as they do without a request.
    s.tA = transition1 && !transition2;
    s.tB = transition2 && !transition1;
    if (n == 3 && !s.tA && !s.tB)
        s.tB = true;
    // For six strips x0b + x0 = -1 + 1 = 0, a divisor of the balanced formulas in centreAndSpokes.
    // So balancing goes with tB, and a request for tA gives it up.
    if (n == 6 && s.balanced && !s.tB) {
        if (!s.tA)
            s.tB = true;
        else
            s.balanced = false;
    }
    if (s.balanced && !(usable(balanceFactor) && balanceFactor > 0.0))
        return false;
    s.b = s.balanced ? balanceFactor : 1.0;
    const double b = s.b;
    // f scales first derivatives and g second ones, with entry 0 for even spokes and entry 1 for
    // odd ones.
    s.f[0] = b, s.f[1] = 1.0 / b, s.g[0] = b * b, s.g[1] = 1.0 / (b * b);
    s.cosA.resize(n);
    s.cosB.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        s.cosA[i] = std::cos(kTwoPi * double(i) / double(n));
        s.cosB[i] = std::cos(2.0 * kTwoPi * double(i) / double(n));
    }
    // The cosines for one and two steps around the centre. Three strips give x0 = -1 and x0b = -1,
    // four give 0 and -2, six give 1 and -1.
    s.x0 = 2.0 * s.cosA[1];
    s.x0b = 2.0 * s.cosB[1];
    s.X[0] = s.balanced ? b * b * s.x0 : s.x0;
    s.X[1] = s.balanced ? s.x0 / (b * b) : s.x0;
    // The divisor equals 4 sin^2(2 pi / n) and is positive for three or more strips. Q is 1 for
    // three strips and 1 / 3 for six unbalanced ones.
    for (int q = 0; q < 2; ++q)
        s.Q[q] = (2 - s.X[q]) * s.x0 * s.x0 / (4 - s.x0 * s.x0);
    if (!usable(s.X[0]) || !usable(s.X[1]) || !usable(s.f[1]) || !usable(s.g[0]) || !usable(s.g[1]))
        return false;

    lawDegreeTable(s, crossVariation);
    // With an odd number of strips the parities meet between the last and the first, so one degree
    // has to serve both and degreeU decides.
    std::uint64_t given[2] = {degreeU, even ? degreeV : degreeU};
    const std::size_t d = static_cast<std::size_t>(s.d);
    for (int q = 0; q < 2; ++q) {
        std::uint64_t p = given[q];
        if (p == 0) {
            for (std::size_t i = std::size_t(q); i < n; i += 2)
                p = std::max<std::uint64_t>(p, chain.sides[i].strip->getFitKnotVector().getDegree());
            std::size_t const *A = s.A[q], *B = s.B[q];
            // The second law component multiplies the derivative along the strip, which has a
            // degree one lower. That is why it counts with one less; the first component counts in
            // full.
            if (s.d == 1)
                p += std::max(A[0], A[1] - 1);
            else if (s.d == 2)
                p += std::max(std::max(A[0], B[0]), std::max(A[1], B[1]) - 1);
        }
        p = std::max<std::uint64_t>(p, std::uint64_t(s.c1) + d + 1);
        // Room for the points fixed at the centre and at the strip: four plus d + 1 need degree d
        // + 4, and the lower-degree F of a transition needs one more. With d = 2 that is 6 or 7.
        // For seam continuity 1 three points at the centre suffice, or two for an odd count with
        // centre continuity 1.
        if (s.c1 == 2)
            p = std::max<std::uint64_t>(p, (s.tA || s.tB ? 4 : 3) + d + 1);
        else
            p = std::max<std::uint64_t>(p, s.c2 == 2 || even ? d + 3 : d + 2);
        given[q] = p;
    }
    if (!even)
        given[0] = given[1] = std::max(given[0], given[1]);
    if (given[0] > QEL_KnotVector::MAX_DEGREE || given[1] > QEL_KnotVector::MAX_DEGREE)
        return false;
    s.p[0] = static_cast<std::size_t>(given[0]);
    s.p[1] = static_cast<std::size_t>(given[1]);

    MatrixOfQEL_Surface3dPoint SP;
    get_surface_points(s.d, strips, chain.ranges, chain.depths, SP);
    if (!takeCornerGerms(SP, chain.sides.data(), n, s.d) || !starLaws(s, chain, SP, crossVariation))
        return false;
    const Privates calls = {&QEL_CreationUtils::get_row, &QEL_CreationUtils::set_laws1,
                            &QEL_CreationUtils::place_star_point};
    if (!boundaryRows(s, chain, calls, freeDistribution) ||
        !centreAndSpokes(s, calls, centre, normal, base, shapeFactor))
        return false;
    ThirdOrder third;
    firstRows(s, freeDistribution, third);
    // Reads the third-order terms and the corrected first rows, so it has to follow firstRows.
    if (s.c1 == 2)
        secondRows(s, freeDistribution, third);
    if (!sectorSurfaces(s, freeDistribution, result))
        return false;
    if (sectorsMeet(s, chain, result))
        return true;
    // The sectors that failed the check are dropped before other degrees are tried. The recursive
    // call gets degrees above 0, so it cannot start this loop again, and each attempt passes the
    // same check.
    result.RemoveAll(true);
    // The automatic degrees can be too low for the continuity: the lowest higher ones that reach it.
    if (degreeU == 0 && degreeV == 0)
        for (std::size_t k = 1; k <= kContinuityDegreeRaise; ++k)
            if (std::max(s.p[0], s.p[1]) + k <= QEL_KnotVector::MAX_DEGREE &&
                createStarBlend(strips, centre, normal, base, result, s.p[0] + k, s.p[1] + k, crossVariation,
                                freeDistribution, seamContinuity, centreContinuity, transition1, transition2,
                                shapeFactor, balanceFactor))
                return true;
    return false;
}
