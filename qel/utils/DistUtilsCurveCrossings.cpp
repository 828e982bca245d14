#include "qel/utils/DistUtils.h"

#include "qel/geometry/Curve2d.h"
#include "qel/geometry/Surface3d.h"
#include "qel/math/AlgebraUtils.h"
#include "qel/surfacecurves/SurfaceCurve.h"
#include "qel/utils/ConstructionUtils.h"
#include "qel/utils/detail/DistUtilsAccess.h"
#include "qel/utils/detail/BezierSegments.h"
#include "qel/utils/detail/CompleteSearch.h"
#include "qel/utils/detail/FootSearch.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

namespace {

using qel_detail::DistUtilsAccess;
using qel_detail::dist::isFinite;
using qel_detail::dist::isFinitePoint;

constexpr int kMaxSteps = 30;
constexpr double kBeyond = 1.2;

// The operations the pair solver calls on a curve kind, always in the parameter plane. Surface
// curves never evaluate outside their domain: their extensions are always copies.
template <class CurvePtr>
struct PairCurve;

template <>
struct PairCurve<QEL_Curve2d_ptr> {
    static constexpr bool evaluatesOutside = true;
    static QEL_Surface3d_ptr const& surface(QEL_Curve2d_ptr const&)
    {
        static const QEL_Surface3d_ptr none;
        return none;
    }
};

template <>
struct PairCurve<QEL_SurfaceCurve_ptr> {
    static constexpr bool evaluatesOutside = false;
    static QEL_Surface3d_ptr const& surface(QEL_SurfaceCurve_ptr const& c)
    {
        return c.IsValid() ? c->getSurface() : PairCurve<QEL_Curve2d_ptr>::surface(QEL_Curve2d_ptr());
    }
};

template <class CurvePtr>
bool usable(CurvePtr const& c)
{
    return c.IsValid() && c->isValid();
}

// Where the gap and the tolerances are measured: in space on the first surface curve's surface,
// else in the plane.
struct Measure {
    QEL_Surface3d_ptr const& surface;
    bool inSpace() const { return surface.IsValid(); }
    QEL_3dPoint space(QEL_2dPoint const& p) const
    {
        return inSpace() ? surface->getPointAt(p[0], p[1], QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW)
                         : QEL_3dPoint(p[0], p[1], 0.0);
    }
    double length(QEL_2dPoint const& p, QEL_2dVector const& d) const
    {
        if (!inSpace())
            return d.Length();
        QEL_3dPoint S;
        QEL_3dVector Su, Sv;
        surface->evalDeriv1At(p[0], p[1], S, Su, Sv, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW);
        return (d[0] * Su + d[1] * Sv).Length();
    }
};

// One curve's iterate: parameter, plane point and derivatives, and its point in space.
struct Iterate {
    double t = 0.0;
    QEL_2dPoint p;
    QEL_2dVector d1, d2;
    QEL_3dPoint s;
};

// Newton's steps need no second derivative (d2 then stays zero).
template <class CurvePtr>
Iterate evaluate(CurvePtr const& c, double t, QEL_Interval const& range, Measure const& m, bool second = true)
{
    Iterate x;
    x.t = t;
    if (second)
        c->evalDeriv2At(t, x.p, x.d1, x.d2, DistUtilsAccess::limitSide(t, range));
    else
        c->evalDeriv1At(t, x.p, x.d1, DistUtilsAccess::limitSide(t, range));
    x.s = m.space(x.p);
    return x;
}

inline double cross(QEL_2dVector const& a, QEL_2dVector const& b) { return a[0] * b[1] - a[1] * b[0]; }

// The qualifying root (same strict sign as the linear step) nearest to it, the first on a tie.
bool pickRoot(QEL_ListOfDouble const& roots, double linear, double& out)
{
    bool found = false;
    for (size_t i = 0; i < roots.size(); ++i) {
        if (!(roots[i] * linear > 0.0))
            continue;
        if (!found || std::fabs(roots[i] - linear) < std::fabs(out - linear))
            out = roots[i];
        found = true;
    }
    return found;
}

struct Step {
    bool valid = false;
    double s = 0.0, r = 0.0;
};

// The steps (s on A, r on B) where the osculating parabolas of both curves meet, eliminating one
// step with the other curve's curvature term; first B's step, then A's.
void secondOrderSteps(Iterate const& a, Iterate const& b, double sA, double sB, double snapA, double snapB,
                      QEL_ListOfDouble& roots, Step& first, Step& second)
{
    const QEL_2dVector w = b.p - a.p;
    const double c = cross(a.d1, b.d1), WA = cross(w, a.d1), WB = cross(w, b.d1);
    const double KA = cross(a.d1, a.d2), KB = cross(b.d1, b.d2), X = cross(a.d2, b.d2);
    const double VA = cross(w, a.d2), VB = cross(w, b.d2), G = cross(b.d1, a.d2), H = cross(a.d1, b.d2);
    if (std::fabs(sB) <= snapB) {
        first = {true, sA, sB};
    } else if (std::fabs(KA) > DBL_EPSILON) {
        QEL_AlgebraUtils::findRoots(VA * VA + 2 * KA * WA, 2 * (G * VA - KA * c), G * G - VA * X - KA * H, -G * X,
                                    X * X / 4, roots, true);
        if (pickRoot(roots, sB, first.r)) {
            first.s = (VA + G * first.r - X / 2 * first.r * first.r) / KA;
            first.valid = std::isfinite(first.s);
        }
    } else {
        QEL_AlgebraUtils::findRoots(-WA, c, H / 2, roots, true);
        if (pickRoot(roots, sB, first.r)) {
            QEL_AlgebraUtils::findRoots(WB - KB / 2 * first.r * first.r, -c, G / 2, roots, true);
            first.valid = pickRoot(roots, sA, first.s);
        }
    }
    if (std::fabs(sA) <= snapA) {
        second = {true, sA, sB};
    } else if (std::fabs(KB) > DBL_EPSILON) {
        QEL_AlgebraUtils::findRoots(VB * VB - 2 * KB * WB, -2 * (H * VB - KB * c), H * H - VB * X - G * KB, H * X,
                                    X * X / 4, roots, true);
        if (pickRoot(roots, sA, second.s)) {
            second.r = (X / 2 * second.s * second.s + H * second.s - VB) / KB;
            second.valid = std::isfinite(second.r);
        }
    } else {
        QEL_AlgebraUtils::findRoots(WB, -c, G / 2, roots, true);
        if (pickRoot(roots, sA, second.s)) {
            QEL_AlgebraUtils::findRoots(-(WA + KA / 2 * second.s * second.s), c, H / 2, roots, true);
            second.valid = pickRoot(roots, sB, second.r);
        }
    }
}

// The first rule that applies: a whole candidate that agrees with the linear step (damped), then
// one agreeing component with twice the linear step for the other.
Step chooseStep(Step const& first, Step const& second, double sA, double sB)
{
    const double ratio = DistUtilsAccess::stepRatio();
    auto agreeA = [&](Step const& x) { return x.valid && std::fabs(x.s - sA) <= std::fabs(sA); };
    auto agreeB = [&](Step const& x) { return x.valid && std::fabs(x.r - sB) <= std::fabs(sB); };
    if (agreeA(second) && agreeB(second))
        return {true, ratio * second.s, ratio * second.r};
    if (agreeA(first) && agreeB(first))
        return {true, ratio * first.s, ratio * first.r};
    if (agreeA(second))
        return {true, second.s, 2 * sB};
    if (agreeB(first))
        return {true, 2 * sA, first.r};
    if (agreeB(second))
        return {true, 2 * sA, second.r};
    if (agreeA(first))
        return {true, first.s, 2 * sB};
    if (!first.valid && !second.valid)
        return {true, ratio * sA, ratio * sB};
    return {true, 2 * sA, 2 * sB};
}

double gapSqr(Iterate const& a, Iterate const& b, Measure const& m)
{
    return m.inSpace() ? a.s.DistSqr(b.s) : a.p.DistSqr(b.p);
}

double moved(Iterate const& from, Iterate const& to, Measure const& m)
{
    return m.inSpace() ? from.s.Dist(to.s) : from.p.Dist(to.p);
}

// Full steps to the crossing of the tangent lines (Newton's) while they shrink the gap, each
// parameter clamped into its range. Unconfined (the solves of the complete search), a step that
// does not shrink the gap is halved first, up to HALVINGS times: where a curve's speed all but
// vanishes (control points repeated at its start) the full step overshoots far past the crossing.
template <class CA, class CB>
void newtonSteps(CA const& A, CB const& B, QEL_Interval const& rangeA, QEL_Interval const& rangeB, Measure const& m,
                 int steps, bool confined, Iterate& a, Iterate& b)
{
    constexpr int HALVINGS = 10;
    for (int step = 0; step < steps; ++step) {
        const double c = cross(a.d1, b.d1), gap = gapSqr(a, b, m);
        if (!(std::fabs(c) > DBL_EPSILON) ||
            qel_detail::complete::atRounding(std::sqrt(gap), m.inSpace() ? qel_detail::complete::sizeOf(a.s, 3)
                                                                          : qel_detail::complete::sizeOf(a.p, 2)))
            return;
        const QEL_2dVector w = b.p - a.p;
        double nextA = a.t + cross(w, b.d1) / c, nextB = b.t + cross(w, a.d1) / c;
        rangeA.ropeValue(nextA);
        rangeB.ropeValue(nextB);
        if (!isFinite(nextA) || !isFinite(nextB))
            return;
        Iterate na = evaluate(A, nextA, rangeA, m, false), nb = evaluate(B, nextB, rangeB, m, false);
        for (int halving = 0; !confined && halving < HALVINGS && !(gapSqr(na, nb, m) < gap); ++halving) {
            nextA = a.t + 0.5 * (nextA - a.t);
            nextB = b.t + 0.5 * (nextB - b.t);
            na = evaluate(A, nextA, rangeA, m, false);
            nb = evaluate(B, nextB, rangeB, m, false);
        }
        // A refinement, not a jump, where asked: the points move by a hundred gaps at most.
        if (!(gapSqr(na, nb, m) < gap) || (confined && moved(a, na, m) > 100.0 * std::sqrt(gap)))
            return;
        a = na;
        b = nb;
    }
}

// The local solver that every form ends in.
template <class CA, class CB>
bool solvePair(CA const& A, CB const& B, QEL_Surface3d_ptr const& surface, double startA, double startB,
               QEL_Interval& rangeA, QEL_Interval& rangeB, QEL_2dPoint& point, double* tA, double* tB)
{
    if (!usable(A) || !usable(B) || !isFinite(startA) || !isFinite(startB))
        return false;
    if (!rangeA.contains(startA, false))
        DistUtilsAccess::g1Range(A, startA, rangeA);
    if (!rangeB.contains(startB, false))
        DistUtilsAccess::g1Range(B, startB, rangeB);
    const Measure m{surface};
    Iterate a = evaluate(A, startA, rangeA, m), b = evaluate(B, startB, rangeB, m);
    const double snapA = A->getParameterSnapTolerance(), snapB = B->getParameterSnapTolerance();
    const double tolA = snapA * m.length(a.p, a.d1), tolB = snapB * m.length(b.p, b.d1);
    const Iterate a0 = a, b0 = b;
    QEL_ListOfDouble roots(4);
    bool degenerate = false, converged = false;
    for (int step = 0; step < kMaxSteps; ++step) {
        const double c = cross(a.d1, b.d1);
        if (a.d1.LengthSqr() <= DBL_EPSILON || b.d1.LengthSqr() <= DBL_EPSILON || std::fabs(c) <= DBL_EPSILON) {
            degenerate = true;
            break;
        }
        const QEL_2dVector w = b.p - a.p;
        const double sA = cross(w, b.d1) / c, sB = cross(w, a.d1) / c;
        Step first, second;
        secondOrderSteps(a, b, sA, sB, snapA, snapB, roots, first, second);
        const Step d = chooseStep(first, second, sA, sB);
        double nextA = a.t + d.s, nextB = b.t + d.r;
        // Unusable derivatives (a failed evaluation) end the solve at the last iterate.
        if (!isFinite(nextA) || !isFinite(nextB))
            break;
        rangeA.ropeValue(nextA);
        rangeB.ropeValue(nextB);
        const Iterate na = evaluate(A, nextA, rangeA, m), nb = evaluate(B, nextB, rangeB, m);
        const bool doneA = moved(a, na, m) <= tolA || std::fabs(nextA - a.t) <= snapA;
        const bool doneB = moved(b, nb, m) <= tolB || std::fabs(nextB - b.t) <= snapB;
        a = na;
        b = nb;
        converged = doneA || doneB;
        if (doneA && doneB)
            break;
    }
    // A solve that ended farther apart than it began goes back to the start.
    const double start = gapSqr(a0, b0, m);
    if (!(gapSqr(a, b, m) <= start) && isFinitePoint(a0.p) && isFinitePoint(b0.p)) {
        a = a0;
        b = b0;
    }
    const bool found = !degenerate && converged && std::sqrt(gapSqr(a, b, m)) <= tolA + tolB;
    if (found)
        newtonSteps(A, B, rangeA, rangeB, m, 8, true, a, b);
    point = QEL_2dPoint(0.5 * (a.p[0] + b.p[0]), 0.5 * (a.p[1] + b.p[1]));
    if (tA)
        *tA = a.t;
    if (tB)
        *tB = b.t;
    return found;
}

struct Crossing {
    double a, b;
    QEL_2dPoint point;
};

// One crossing is one entry: in the order of the first curve's parameter, then the second's, of
// the crossings whose parameters agree within both snap tolerances the first stays.
void removeDuplicates(std::vector<Crossing>& found, double snapA, double snapB)
{
    qel_detail::complete::keepFirst(
        found, [](Crossing const& x, Crossing const& y) { return x.a < y.a || (x.a == y.a && x.b < y.b); },
        [&](Crossing const& x, Crossing const& k) {
            return std::fabs(x.a - k.a) <= snapA && std::fabs(x.b - k.b) <= snapB;
        });
}

void deliver(std::vector<Crossing> const& found, ListOfQEL_2dPoint& points, QEL_ListOfDouble* tA, QEL_ListOfDouble* tB)
{
    points.RemoveAll(true);
    if (tA)
        tA->RemoveAll(true);
    if (tB)
        tB->RemoveAll(true);
    for (Crossing const& x : found) {
        points.Append(x.point);
        if (tA)
            tA->Append(x.a);
        if (tB)
            tB->Append(x.b);
    }
}

// Newton's steps from the starts, while they shrink the gap.
// The gap where they end.
double newtonPair(QEL_Curve2d_ptr const& A, QEL_Curve2d_ptr const& B, double startA, double startB,
                  QEL_Interval const& domA, QEL_Interval const& domB, Crossing& x)
{
    const Measure m{QEL_Surface3d_ptr()};
    Iterate a = evaluate(A, startA, domA, m, false), b = evaluate(B, startB, domB, m, false);
    newtonSteps(A, B, domA, domB, m, 12, false, a, b);
    x.a = a.t;
    x.b = b.t;
    x.point = QEL_2dPoint(0.5 * (a.p[0] + b.p[0]), 0.5 * (a.p[1] + b.p[1]));
    return std::sqrt(gapSqr(a, b, m));
}

template <class CA, class CB>
bool completeCrossings(CA const&, CB const&, std::vector<Crossing>&)
{
    return false;
}

// Every crossing of two planar NURBS curves: pairs of Bezier spans whose boxes meet are halved
// until both are flat and cross at an angle, then solved from where their chords cross.
bool completeCrossings(QEL_Curve2d_ptr const& A, QEL_Curve2d_ptr const& B, std::vector<Crossing>& found)
{
    using qel_detail::bezier::Span;
    std::vector<Span> spansA, spansB;
    // Spans outside the other curve's box take no part.
    if (!qel_detail::bezier::spansOf(B, spansB))
        return false;
    qel_detail::bezier::Box boxB;
    for (Span const& s : spansB) {
        boxB.add(QEL_3dPoint(s.box.lo[0], s.box.lo[1], s.box.lo[2]));
        boxB.add(QEL_3dPoint(s.box.hi[0], s.box.hi[1], s.box.hi[2]));
    }
    auto nearB = [&](Span const& w) { return w.box.meets(boxB, 1e-9 * (w.box.diagonal() + boxB.diagonal())); };
    if (!qel_detail::bezier::spansOf(A, spansA, nearB))
        return false;
    const QEL_Interval domA = A->getDomain(), domB = B->getDomain();
    const QEL_Surface3d_ptr none;
    // Ruled out by the boxes, else by a line that parts the two hulls: the fat line of either.
    auto excluded = [](Span const& a, Span const& b) {
        const double slack = 1e-9 * (a.size + b.size);
        return !a.box.meets(b.box, slack) || qel_detail::bezier::partedInPlane(a, b, slack);
    };
    // Settled where the tangents of the two pieces lie in disjoint cones (polynomial pieces: then
    // they cross once at most), or where both are flat, their polygons within 8 degrees of their
    // chords, and cross at an angle. Flatness alone does not settle: a flat piece can fold back
    // along its chord, or turn sharply at one end, and cross the other piece twice.
    auto settled = [](Span const& a, Span const& b, int) {
        if (qel_detail::bezier::equalWeights(a) && qel_detail::bezier::equalWeights(b)) {
            // Disjoint when the angle between the chords exceeds the sum of the half angles:
            // compared through cosines, the sum below a right angle.
            const double ca = qel_detail::bezier::tangentCone(a), cb = qel_detail::bezier::tangentCone(b);
            if (ca > 0.0 && cb > 0.0) {
                const double cosSum = ca * cb - std::sqrt((1.0 - ca * ca) * (1.0 - cb * cb));
                const double cosBetween = std::fabs(a.chord * b.chord);
                if (cosSum > 0.0 && cosBetween < cosSum * (1.0 - 1e-9))
                    return true;
            }
        }
        return a.flat <= 0.02 && b.flat <= 0.02 && a.cone >= 0.99 && b.cone >= 0.99 &&
               std::fabs(a.chord.x * b.chord.y - a.chord.y * b.chord.x) >= 0.3;
    };
    const double size1 = std::fmax(1.0, qel_detail::bezier::largestSize(spansA));
    const double exact = 1e-10 * size1;
    auto emit = [&](Span const& a, Span const& b) {
        // The starts where the chords cross, else the middles.
        const QEL_3dVector da = a.point(a.degree) - a.point(0), db = b.point(b.degree) - b.point(0);
        const QEL_3dVector w = b.point(0) - a.point(0);
        const double c = da.x * db.y - da.y * db.x;
        double s = 0.5, r = 0.5;
        if (std::fabs(c) > 0.0) {
            s = (w.x * db.y - w.y * db.x) / c;
            r = (w.x * da.y - w.y * da.x) / c;
            s = s >= 0.0 && s <= 1.0 ? s : 0.5;
            r = r >= 0.0 && r <= 1.0 ? r : 0.5;
        }
        // Over the whole domains, so that no range end stops the solve short of the crossing; a
        // solve that ends loose is no crossing of this pair.
        // A crossing found already inside both pieces (one near their common end) is not sought
        // again.
        for (Crossing const& y : found)
            if (y.a >= a.t0 && y.a <= a.t1 && y.b >= b.t0 && y.b <= b.t1)
                return true;
        QEL_Interval rangeA = domA, rangeB = domB;
        // Kept within the pieces: a share of a span of huge parameters, added to its start, may
        // round off its end.
        auto share = [](Span const& p, double t) { return std::fmin(p.t1, std::fmax(p.t0, p.t0 + t * (p.t1 - p.t0))); };
        const double startA = share(a, s), startB = share(b, r);
        Crossing x;
        // Newton's steps from the chords' crossing of a settled pair converge at once (where the
        // second-order model misleads too: its quartics lose their roots on tiny domains); the
        // local solve is the fallback.
        // First inside the pieces (a little beyond them), where their one crossing lies: Newton's
        // steps from a large settled pair may otherwise run to another crossing.
        auto around = [](Span const& p, QEL_Interval const& dom) {
            const double m = 0.1 * (p.t1 - p.t0);
            return QEL_Interval(std::fmax(dom.getMin(), p.t0 - m), std::fmin(dom.getMax(), p.t1 + m));
        };
        double gap = newtonPair(A, B, startA, startB, around(a, domA), around(b, domB), x);
        if (gap > exact)
            gap = newtonPair(A, B, startA, startB, domA, domB, x);
        if (gap <= exact) {
            found.push_back(x);
            // A crossing beyond the pieces (Newton's steps ran on into a neighbouring piece) is
            // that pair's, which then looks no further: this pair's own is sought in halves.
            const double snapA = A->getParameterSnapTolerance(), snapB = B->getParameterSnapTolerance();
            const bool own = x.a >= a.t0 - snapA && x.a <= a.t1 + snapA && x.b >= b.t0 - snapB && x.b <= b.t1 + snapB;
            return own || !(a.flat > 0.02 || b.flat > 0.02 || a.size + b.size > 1e-2 * size1);
        }
        // Newton's steps failed: on pieces still large (settled by their tangent cones, or flat
        // but long) the search goes on in halves, until the hulls part or the pieces are small.
        if (a.flat > 0.02 || b.flat > 0.02 || a.size + b.size > 1e-2 * size1)
            return false;
        // Pieces whose hulls meet without a crossing end far apart: only a near miss is worth
        // the local solve.
        const double near = 0.01 * (a.size + b.size);
        if (gap <= near && solvePair(A, B, none, startA, startB, rangeA, rangeB, x.point, &x.a, &x.b) &&
            A->getPointAt(x.a, QEL_LIMIT_FROM_BELOW).Dist(B->getPointAt(x.b, QEL_LIMIT_FROM_BELOW)) <= exact)
            found.push_back(x);
        return true;
    };
    auto halve = [](Span const& s, Span& low, Span& high) { s.halve(low, high); };
    auto first = [](Span const& a, Span const& b) { return a.size >= b.size; };
    qel_detail::complete::Budget budget;
    for (Span const& a : spansA)
        for (Span const& b : spansB)
            if (!qel_detail::complete::subdividePair(a, b, 48, budget, excluded, settled, emit, halve, halve, first)) {
                found.clear();
                return false;
            }
    removeDuplicates(found, A->getParameterSnapTolerance(), B->getParameterSnapTolerance());
    return true;
}

template <class CurvePtr>
void sample(CurvePtr const& c, QEL_ListOfDouble& params, ListOfQEL_2dPoint& points)
{
    QEL_ConstructionUtils::getDiscretization(c, params, points, nullptr, QEL_ConstructionUtils::MinSize, 0, 0);
}

template <class CA, class CB>
bool samplesUsable(CA const& A, CB const& B, QEL_ListOfDouble const& paramsA, QEL_ListOfDouble const& paramsB,
                   ListOfQEL_2dPoint const& pointsA, ListOfQEL_2dPoint const& pointsB)
{
    return usable(A) && usable(B) && paramsA.size() == pointsA.size() && paramsB.size() == pointsB.size();
}

template <class CA, class CB>
bool solveFromIndices(CA const& A, CB const& B, QEL_Surface3d_ptr const& surface, QEL_ListOfDouble const& paramsA,
                      QEL_ListOfDouble const& paramsB, double iA, double iB, QEL_2dPoint& point, double* tA,
                      double* tB)
{
    QEL_Interval rangeA = QEL_DistUtils::getRange(paramsA, iA, 1), rangeB = QEL_DistUtils::getRange(paramsB, iB, 1);
    return solvePair(A, B, surface, QEL_DistUtils::getParameter(paramsA, iA), QEL_DistUtils::getParameter(paramsB, iB),
                     rangeA, rangeB, point, tA, tB);
}

template <class CA, class CB>
bool sampledOne(CA const& A, CB const& B, QEL_ListOfDouble const& paramsA, QEL_ListOfDouble const& paramsB,
                ListOfQEL_2dPoint const& pointsA, ListOfQEL_2dPoint const& pointsB, QEL_2dPoint& point, double* tA,
                double* tB)
{
    if (!samplesUsable(A, B, paramsA, paramsB, pointsA, pointsB))
        return false;
    double iA = 0.0, iB = 0.0;
    if (!QEL_DistUtils::intersectionPoint(pointsA, pointsB, point, &iA, &iB))
        return false;
    return solveFromIndices(A, B, PairCurve<CA>::surface(A), paramsA, paramsB, iA, iB, point, tA, tB);
}

template <class CA, class CB>
bool sampledAll(CA const& A, CB const& B, QEL_ListOfDouble const& paramsA, QEL_ListOfDouble const& paramsB,
                ListOfQEL_2dPoint const& pointsA, ListOfQEL_2dPoint const& pointsB, ListOfQEL_2dPoint& points,
                QEL_ListOfDouble* tA, QEL_ListOfDouble* tB)
{
    points.RemoveAll(true);
    if (tA)
        tA->RemoveAll(true);
    if (tB)
        tB->RemoveAll(true);
    if (!samplesUsable(A, B, paramsA, paramsB, pointsA, pointsB))
        return false;
    QEL_ListOfDouble iA(10), iB(10);
    if (!QEL_DistUtils::intersectionPoints(pointsA, pointsB, points, &iA, &iB))
        return false;
    QEL_ListOfDouble foundA, foundB;
    foundA.resize(points.size());
    foundB.resize(points.size());
    // From the back, so that removals leave the crossings still to be refined in place.
    for (size_t k = points.size(); k-- > 0;) {
        if (!solveFromIndices(A, B, PairCurve<CA>::surface(A), paramsA, paramsB, iA[k], iB[k], points[k], &foundA[k],
                              &foundB[k])) {
            points.RemovePosition(k);
            foundA.RemovePosition(k);
            foundB.RemovePosition(k);
        }
    }
    std::vector<Crossing> found;
    for (size_t k = 0; k < points.size(); ++k)
        found.push_back(Crossing{foundA[k], foundB[k], points[k]});
    removeDuplicates(found, A->getParameterSnapTolerance(), B->getParameterSnapTolerance());
    deliver(found, points, tA, tB);
    return points.size() > 0;
}

// Samples both curves and runs a sampled form on them.
template <class CA, class CB, class Sampled>
bool sampleBoth(CA const& A, CB const& B, Sampled const& sampled)
{
    if (!usable(A) || !usable(B))
        return false;
    QEL_ListOfDouble paramsA, paramsB;
    ListOfQEL_2dPoint pointsA, pointsB;
    sample(A, paramsA, pointsA);
    sample(B, paramsB, pointsB);
    return sampled(paramsA, paramsB, pointsA, pointsB);
}

// The global forms: every crossing where both curves allow the complete search, else the samples.
template <class CA, class CB>
bool globalAll(CA const& A, CB const& B, ListOfQEL_2dPoint& points, QEL_ListOfDouble* tA, QEL_ListOfDouble* tB)
{
    if (!usable(A) || !usable(B))
        return false;
    std::vector<Crossing> found;
    if (completeCrossings(A, B, found)) {
        deliver(found, points, tA, tB);
        return points.size() > 0;
    }
    return sampleBoth(A, B, [&](QEL_ListOfDouble const& pa, QEL_ListOfDouble const& pb, ListOfQEL_2dPoint const& xa,
                                ListOfQEL_2dPoint const& xb) { return sampledAll(A, B, pa, pb, xa, xb, points, tA, tB); });
}

template <class CA, class CB>
bool globalOne(CA const& A, CB const& B, QEL_2dPoint& point, double* tA, double* tB)
{
    if (!usable(A) || !usable(B))
        return false;
    std::vector<Crossing> found;
    if (completeCrossings(A, B, found)) {
        if (found.empty()) {
            point = QEL_2dPoint::Unset;
            return false;
        }
        point = found[0].point;
        if (tA)
            *tA = found[0].a;
        if (tB)
            *tB = found[0].b;
        return true;
    }
    return sampleBoth(A, B, [&](QEL_ListOfDouble const& pa, QEL_ListOfDouble const& pb, ListOfQEL_2dPoint const& xa,
                                ListOfQEL_2dPoint const& xb) { return sampledOne(A, B, pa, pb, xa, xb, point, tA, tB); });
}

// The near end of t (1 from the middle of the domain on) and the ranges that reach beyond it:
// from the end to 20 % past an outside start, or from an inside start to a fifth of the domain
// past the end.
size_t nearEnd(QEL_Interval const& dom, double t) { return dom.getMid() <= t ? 1 : 0; }

QEL_Interval ordered(double a, double b) { return a <= b ? QEL_Interval(a, b) : QEL_Interval(b, a); }

QEL_Interval extensionRange(QEL_Interval const& dom, double t)
{
    const size_t k = nearEnd(dom, t);
    if (dom.contains(t, false))
        return ordered(t, dom[k] + 0.2 * (dom[k] - dom[1 - k]));
    return ordered(dom[k], dom[k] + kBeyond * (t - dom[k]));
}

// Outside evaluation switched on for one solve where the curve allows it, the flag back as it was
// on every path; otherwise a copy extended to the hull of the domain and the range.
template <class CurvePtr>
class ExtendedOperand {
public:
    ExtendedOperand(CurvePtr const& curve, QEL_Interval const& range) : m_curve(curve)
    {
        if (PairCurve<CurvePtr>::evaluatesOutside) {
            m_previous = curve->isOutsideEvaluable();
            m_restore = true;
            if (m_previous || curve->enableOutsideEvaluation(true)) {
                m_operand = curve;
                return;
            }
        }
        const QEL_Interval dom = curve->getDomain();
        m_operand = CurvePtr(curve->clone());
        if (m_operand.IsValid())
            m_operand->extend(QEL_Interval(std::fmin(dom[0], range[0]), std::fmax(dom[1], range[1])));
    }
    ~ExtendedOperand()
    {
        if (m_restore)
            m_curve->enableOutsideEvaluation(m_previous);
    }
    ExtendedOperand(ExtendedOperand const&) = delete;
    ExtendedOperand& operator=(ExtendedOperand const&) = delete;
    CurvePtr const& operand() const { return m_operand; }

private:
    CurvePtr const& m_curve;
    CurvePtr m_operand;
    bool m_previous = false;
    bool m_restore = false;
};

template <class CA, class CB>
bool extensionLocal(CA const& A, CB const& B, double startA, double startB, QEL_Interval& rangeA,
                    QEL_Interval& rangeB, QEL_2dPoint& point, double* tA, double* tB)
{
    if (!usable(A) || !usable(B) || !isFinite(startA) || !isFinite(startB))
        return false;
    QEL_Surface3d_ptr const& surface = PairCurve<CA>::surface(A);
    const QEL_Interval domA = A->getDomain(), domB = B->getDomain();
    const bool insideA = domA.contains(startA, false), insideB = domB.contains(startB, false);
    if (insideA && insideB) {
        if (solvePair(A, B, surface, startA, startB, rangeA, rangeB, point, tA, tB))
            return true;
    } else if (insideA) {
        rangeB = extensionRange(domB, startB);
        const ExtendedOperand<CB> b(B, rangeB);
        if (solvePair(A, b.operand(), surface, startA, startB, rangeA, rangeB, point, tA, tB))
            return true;
    } else if (insideB) {
        rangeA = extensionRange(domA, startA);
        const ExtendedOperand<CA> a(A, rangeA);
        if (solvePair(a.operand(), B, surface, startA, startB, rangeA, rangeB, point, tA, tB))
            return true;
    }
    rangeA = extensionRange(domA, startA);
    rangeB = extensionRange(domB, startB);
    const ExtendedOperand<CA> a(A, rangeA);
    const ExtendedOperand<CB> b(B, rangeB);
    return solvePair(a.operand(), b.operand(), surface, startA, startB, rangeA, rangeB, point, tA, tB);
}

template <class CA, class CB>
bool extensionSampled(CA const& A, CB const& B, QEL_ListOfDouble const& paramsA, QEL_ListOfDouble const& paramsB,
                      ListOfQEL_2dPoint const& pointsA, ListOfQEL_2dPoint const& pointsB, QEL_2dPoint& point,
                      double* tA, double* tB)
{
    if (!samplesUsable(A, B, paramsA, paramsB, pointsA, pointsB))
        return false;
    double iA = 0.0, iB = 0.0;
    if (QEL_DistUtils::intersectionPoint(pointsA, pointsB, point, &iA, &iB))
        return solveFromIndices(A, B, PairCurve<CA>::surface(A), paramsA, paramsB, iA, iB, point, tA, tB);
    // The end tangent lines that cross beyond both ends, the shortest way.
    const QEL_Interval domA = A->getDomain(), domB = B->getDomain();
    QEL_2dPoint EA[2], EB[2];
    QEL_2dVector TA[2], TB[2];
    for (size_t k = 0; k < 2; ++k) {
        A->evalDeriv1At(domA[k], EA[k], TA[k], QEL_LIMIT_FROM_BELOW);
        B->evalDeriv1At(domB[k], EB[k], TB[k], QEL_LIMIT_FROM_BELOW);
    }
    double best = DBL_MAX, startA = 0.0, startB = 0.0;
    for (size_t i = 0; i < 2; ++i) {
        for (size_t j = 0; j < 2; ++j) {
            const double c = cross(TA[i], TB[j]);
            if (!(std::fabs(c) > DBL_EPSILON))
                continue;
            const QEL_2dVector w = EB[j] - EA[i];
            const double s = cross(w, TB[j]) / c, r = cross(w, TA[i]) / c;
            const bool beyond = (i == 0 ? s < 0.0 : s > 0.0) && (j == 0 ? r < 0.0 : r > 0.0);
            const double score = std::fabs(s) + std::fabs(r);
            if (beyond && score < best) {
                best = score;
                startA = domA[i] + s;
                startB = domB[j] + r;
            }
        }
    }
    if (!(best < DBL_MAX))
        return false;
    QEL_Interval rangeA, rangeB;
    return extensionLocal(A, B, startA, startB, rangeA, rangeB, point, tA, tB);
}

} // namespace

// The members of one pair of curve kinds, written once.
#define QEL_CURVE_PAIR_MEMBERS(TypeA, TypeB)                                                                      \
    bool QEL_DistUtils::intersectionPoint(TypeA const& A, TypeB const& B, QEL_2dPoint& point, double* tA,         \
                                          double* tB)                                                             \
    {                                                                                                             \
        return globalOne(A, B, point, tA, tB);                                                                    \
    }                                                                                                             \
    bool QEL_DistUtils::intersectionPoint(TypeA const& A, TypeB const& B, QEL_ListOfDouble const& paramsA,        \
                                          QEL_ListOfDouble const& paramsB, ListOfQEL_2dPoint const& pointsA,      \
                                          ListOfQEL_2dPoint const& pointsB, QEL_2dPoint& point, double* tA,       \
                                          double* tB)                                                             \
    {                                                                                                             \
        return sampledOne(A, B, paramsA, paramsB, pointsA, pointsB, point, tA, tB);                               \
    }                                                                                                             \
    bool QEL_DistUtils::intersectionPoint(TypeA const& A, TypeB const& B, double startA, double startB,           \
                                          QEL_Interval& rangeA, QEL_Interval& rangeB, QEL_2dPoint& point,         \
                                          double* tA, double* tB)                                                 \
    {                                                                                                             \
        return solvePair(A, B, PairCurve<TypeA>::surface(A), startA, startB, rangeA, rangeB, point, tA, tB);      \
    }                                                                                                             \
    bool QEL_DistUtils::intersectionPoints(TypeA const& A, TypeB const& B, ListOfQEL_2dPoint& points,             \
                                           QEL_ListOfDouble* tA, QEL_ListOfDouble* tB)                            \
    {                                                                                                             \
        return globalAll(A, B, points, tA, tB);                                                                   \
    }                                                                                                             \
    bool QEL_DistUtils::intersectionPoints(TypeA const& A, TypeB const& B, QEL_ListOfDouble const& paramsA,       \
                                           QEL_ListOfDouble const& paramsB, ListOfQEL_2dPoint const& pointsA,     \
                                           ListOfQEL_2dPoint const& pointsB, ListOfQEL_2dPoint& points,           \
                                           QEL_ListOfDouble* tA, QEL_ListOfDouble* tB)                            \
    {                                                                                                             \
        return sampledAll(A, B, paramsA, paramsB, pointsA, pointsB, points, tA, tB);                              \
    }                                                                                                             \
    bool QEL_DistUtils::intersectionPointOnExtension(TypeA const& A, TypeB const& B, QEL_2dPoint& point,          \
                                                     double* tA, double* tB)                                      \
    {                                                                                                             \
        return sampleBoth(A, B, [&](QEL_ListOfDouble const& pa, QEL_ListOfDouble const& pb,                       \
                                    ListOfQEL_2dPoint const& xa, ListOfQEL_2dPoint const& xb) {                   \
            return extensionSampled(A, B, pa, pb, xa, xb, point, tA, tB);                                         \
        });                                                                                                       \
    }                                                                                                             \
    bool QEL_DistUtils::intersectionPointOnExtension(TypeA const& A, TypeB const& B,                              \
                                                     QEL_ListOfDouble const& paramsA,                             \
                                                     QEL_ListOfDouble const& paramsB,                             \
                                                     ListOfQEL_2dPoint const& pointsA,                            \
                                                     ListOfQEL_2dPoint const& pointsB, QEL_2dPoint& point,        \
                                                     double* tA, double* tB)                                      \
    {                                                                                                             \
        return extensionSampled(A, B, paramsA, paramsB, pointsA, pointsB, point, tA, tB);                         \
    }                                                                                                             \
    bool QEL_DistUtils::intersectionPointOnExtension(TypeA const& A, TypeB const& B, double startA,               \
                                                     double startB, QEL_Interval& rangeA, QEL_Interval& rangeB,   \
                                                     QEL_2dPoint& point, double* tA, double* tB)                  \
    {                                                                                                             \
        return extensionLocal(A, B, startA, startB, rangeA, rangeB, point, tA, tB);                               \
    }

QEL_CURVE_PAIR_MEMBERS(QEL_Curve2d_ptr, QEL_Curve2d_ptr)
QEL_CURVE_PAIR_MEMBERS(QEL_SurfaceCurve_ptr, QEL_SurfaceCurve_ptr)
QEL_CURVE_PAIR_MEMBERS(QEL_SurfaceCurve_ptr, QEL_Curve2d_ptr)

#undef QEL_CURVE_PAIR_MEMBERS
