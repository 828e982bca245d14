/*
 * Finds the farthest distance, or a list of local maxima, between two curves that run roughly side
 * by side. The global forms sample in onSamples, on common parameters if the curves share a knot
 * vector and run the same way, otherwise on separate lists, and then call the public sampled
 * forms. Those measure each sample of one curve against a nearby part of the other, in both
 * directions, and refine the samples that stand out with evalMaxDist or refineCurvePair. The
 * templates are written once and a macro at the end turns them into members for three pairings.
 */
#include "qel/utils/DistUtils.h"

#include "qel/geometry/Curve2d.h"
#include "qel/geometry/Curve3d.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/surfacecurves/SurfaceCurve.h"
#include "qel/utils/detail/MaxDistance.h"
#include "qel/utils/detail/MaxDistanceFast.h"

#include <algorithm>
#include <vector>

using namespace qel_detail::dist;

namespace {

// Projects the vertices of a onto polygon b by walking along its segments. The segment s carries
// over from one vertex to the next, so the polygon is not searched afresh each time; this relies
// on both polygons advancing together, or against each other when opposite is set. Polygon b needs
// at least two points, which mutualProjection checks.
template <class Points>
void marchOnto(Points const& a, Points const& b, bool opposite, QEL_ListOfDouble& index, QEL_ListOfDouble& dist)
{
    const size_t nA = a.size(), nB = b.size();
    size_t s = opposite ? nB - 2 : 0;
    int direction = 0;
    for (size_t i = 0; i < nA;) {
        auto foot = a[i];
        double lambda = 0.0, d = 0.0;
        QEL_DistUtils::closestPoint(a[i], b[s], b[s + 1], foot, &lambda, &d);
        dist[i] = d;
        // The index joins segment and position: segment 2 with lambda 0.25 gives 2.25. On a
        // polygon of five points the far end is segment 3 with lambda 1, thus 4.0, the value
        // callers compare with to recognise an end.
        index[i] = static_cast<double>(s) + lambda;
        // A foot at the segment's end moves the walk to the neighbour and measures the same vertex
        // again, overwriting its entry. The direction forbids turning back for this vertex;
        // without it, a foot on a shared corner could send the walk to and fro forever.
        if (lambda == 1.0 && direction >= 0 && s + 2 < nB) {
            ++s;
            direction = 1;
        } else if (lambda == 0.0 && direction <= 0 && s > 0) {
            --s;
            direction = -1;
        } else {
            direction = 0;
            ++i;
        }
    }
}

template <class Points>
void mutualProjection(Points const& a, Points const& b, bool opposite, QEL_ListOfDouble& aOnB,
                      QEL_ListOfDouble& bOnA, QEL_ListOfDouble& distA, QEL_ListOfDouble& distB)
{
    // The outputs are sized before the check on short polygons, so they match the inputs even when
    // no projection runs.
    aOnB.resize(a.size());
    bOnA.resize(b.size());
    distA.resize(a.size());
    distB.resize(b.size());
    if (a.size() < 2 || b.size() < 2)
        return;
    marchOnto(a, b, opposite, aOnB, distA);
    marchOnto(b, a, opposite, bOnA, distB);
}

// The knot vector both curves share when they are NURBS curves of the pair's dimension on equal
// knot vectors (it belongs to the first curve), else null.
template <class NurbsPtr, class C>
QEL_KnotVector const* equalKnots(C const& c1, C const& c2)
{
    const NurbsPtr n1(c1), n2(c2);
    if (n1.IsNull() || n2.IsNull() || !(n1->getKnotVector() == n2->getKnotVector()))
        return nullptr;
    // The pointer refers to data of the first curve, so it may be used only while that curve is
    // alive and unchanged.
    return &n1->getKnotVector();
}
QEL_KnotVector const* sharedKnots(QEL_Curve2d_ptr const& c1, QEL_Curve2d_ptr const& c2)
{
    return equalKnots<QEL_NurbsCurve2d_ptr>(c1, c2);
}
QEL_KnotVector const* sharedKnots(QEL_Curve3d_ptr const& c1, QEL_Curve3d_ptr const& c2)
{
    return equalKnots<QEL_NurbsCurve3d_ptr>(c1, c2);
}
// A surface curve is no planar NURBS curve.
QEL_KnotVector const* sharedKnots(QEL_SurfaceCurve_ptr const&, QEL_Curve2d_ptr const&) { return nullptr; }

// The local closest point of q on a curve from start within a copy of range, which is handed
// back as the search left it; d < 0 when the search fails.
template <class C, class P>
void footWithin(C const& curve, P const& q, double start, QEL_Interval& range, P& foot, double& t, double& d,
                QEL_CurveSide* side)
{
    // Both results are reset first, so a search that writes nothing is recognised as failed. The
    // value -1 lets callers sort out failures with their ordinary distance comparison.
    d = QEL_UNSET;
    t = QEL_UNSET;
    QEL_DistUtils::closestPoint(q, curve, start, range, foot, &t, &d, side);
    if (!isFinite(d) || !isFinite(t) || !isFinitePoint(foot))
        d = -1.0;
}

// The two-list form: the best vertex whose march ended off the other polygon's ends, refined.
template <class C1, class C2, class P, class Points>
double twoListFast(C1 const& c1, C2 const& c2, bool opposite, QEL_ListOfDouble const& par1,
                   QEL_ListOfDouble const& par2, Points const& pts1, Points const& pts2, P* out1, P* out2,
                   double* outT1, double* outT2)
{
    if (!usableCurve(c1) || !usableCurve(c2))
        return failPair(out1, out2, outT1, outT2);
    QEL_ListOfDouble on2, on1, dist1, dist2;
    closestPoints(pts1, pts2, opposite, on2, on1, dist1, dist2);
    MaxPair<P, double, double> cand;
    // Both points get a defined value because the candidate is also written out when no vertex
    // qualifies.
    cand.p1 = cand.p2 = P::Origin;
    QEL_Interval R1, R2;
    const double n1 = static_cast<double>(pts1.size()), n2 = static_cast<double>(pts2.size());
    // Handles one vertex of either polygon; first tells which one, and swaps the roles of the
    // curves and of the candidate's fields. The candidate thus keeps curve 1 in its first fields
    // whichever side found it.
    auto scan = [&](bool first, size_t i) {
        QEL_ListOfDouble const& index = first ? on2 : on1;
        QEL_ListOfDouble const& otherPar = first ? par2 : par1;
        QEL_ListOfDouble const& ownPar = first ? par1 : par2;
        const double last = (first ? n2 : n1) - 1.0;
        // The polygon distance serves as a cheap filter: a vertex not beyond the best refined
        // distance so far is skipped without a curve search. With a best of 2.0, a vertex at 1.8
        // costs nothing more. Feet at index 0 or last are left out because the other polygon ends
        // there. The final test guards the read of ownPar.
        if (index[i] == 0.0 || index[i] == last || !((first ? dist1 : dist2)[i] > cand.d) || i >= ownPar.size())
            return;
        P const& q = first ? pts1[i] : pts2[i];
        QEL_Interval R = QEL_DistUtils::getRange(otherPar, index[i], 1);
        const double start = QEL_DistUtils::getParameter(otherPar, index[i]);
        P F = q;
        double u = QEL_UNSET, d = -1.0;
        if (first)
            footWithin(c2, q, start, R, F, u, d, nullptr);
        else
            footWithin(c1, q, start, R, F, u, d, nullptr);
        // The refined distance may be smaller than the polygon's, so it has to beat the candidate
        // again. On a tie the earlier vertex stays, and polygon 1 is scanned first.
        if (!(d > cand.d))
            return;
        cand.d = d;
        (first ? cand.t1 : cand.t2) = ownPar[i];
        (first ? cand.t2 : cand.t1) = u;
        (first ? cand.p1 : cand.p2) = q;
        (first ? cand.p2 : cand.p1) = F;
        (first ? R1 : R2) = QEL_DistUtils::getRange(ownPar, i, 1);
        (first ? R2 : R1) = R;
    };
    for (size_t i = 0; i < pts1.size(); ++i)
        scan(true, i);
    for (size_t j = 0; j < pts2.size(); ++j)
        scan(false, j);
    // No vertex qualified, so there are no ranges to search in and the unrefined candidate is
    // written.
    if (cand.d < 0.0)
        return writePair(cand, out1, out2, outT1, outT2);
    return refineCurvePair(c1, c2, cand, R1, R2, out1, out2, outT1, outT2);
}

// The common-parameter form: every sample against the other curve near its own parameter; a
// foot at an end of the other curve does not count.
template <class C1, class C2, class P, class Points>
double commonFast(C1 const& c1, C2 const& c2, QEL_ListOfDouble const& par, Points const& pts1, Points const& pts2,
                  P* out1, P* out2, double* outT1, double* outT2)
{
    const size_t n = par.size();
    if (!usableCurve(c1) || !usableCurve(c2) || n == 0)
        return failPair(out1, out2, outT1, outT2);
    // W spans the whole parameter list, which must therefore be in order. The search windows are
    // derived from it.
    const QEL_Interval W(par[0], par[n - 1]);
    MaxPair<P, double, double> cand;
    for (size_t i = 0; i < n; ++i) {
        const QEL_Interval w = windowOf(par[i], W);
        for (int k = 0; k < 2; ++k) {
            const bool first = k == 0;
            // A point list of the wrong length is skipped, and the other direction can still
            // supply a candidate.
            if ((first ? pts1 : pts2).size() != n)
                continue;
            P const& q = first ? pts1[i] : pts2[i];
            QEL_Interval R = w;
            P F = q;
            double u = QEL_UNSET, d = -1.0;
            // Starting from an end value means that a search which leaves side untouched does not
            // count as an inner foot.
            QEL_CurveSide side = QEL_CURVE_START;
            if (first)
                footWithin(c2, q, par[i], R, F, u, d, &side);
            else
                footWithin(c1, q, par[i], R, F, u, d, &side);
            if (!(d > cand.d) || side != QEL_CURVE_NEITHER_END)
                continue;
            cand.d = d;
            (first ? cand.t1 : cand.t2) = par[i];
            (first ? cand.t2 : cand.t1) = u;
            (first ? cand.p1 : cand.p2) = q;
            (first ? cand.p2 : cand.p1) = F;
        }
    }
    // Without a candidate there is nothing to refine from.
    if (cand.d < 0.0)
        return failPair(out1, out2, outT1, outT2);
    MaxPair<P, double, double> local;
    // The refinement gets fresh windows around both candidate parameters, not the ranges left by
    // the foot search. If it fails, the candidate itself is returned.
    QEL_Interval R1 = windowOf(cand.t1, W), R2 = windowOf(cand.t2, W);
    local.d = QEL_DistUtils::evalMaxDist(c1, c2, cand.t1, cand.t2, R1, R2, &local.p1, &local.p2, &local.t1, &local.t2);
    return writePair(isFinite(local.d) ? local : cand, out1, out2, outT1, outT2);
}

// The global forms: on the common parameters of a shared knot vector when the second curve runs
// along the first (the result stands when keep says so), else on each curve's own samples.
template <class C1, class C2, class Common, class Separate, class Keep>
auto onSamples(C1 const& c1, C2 const& c2, bool opposite, Common common, Separate separate, Keep keep)
{
    using Points = typename qel_detail::SampledCurve<C2>::Points;
    // Curves running against each other do not correspond at equal parameters, so a shared knot
    // vector is of no use then. The pairing with a surface curve also takes the separate route,
    // since its sharedKnots returns null.
    QEL_KnotVector const* knots = opposite ? nullptr : sharedKnots(c1, c2);
    if (knots) {
        QEL_ListOfDouble par;
        Points pts1, pts2;
        QEL_ConstructionUtils::getDiscretePar(*knots, par, nullptr, QEL_ConstructionUtils::MinSize, 0, 0);
        QEL_ConstructionUtils::evalPolygon(c1, par, pts1);
        QEL_ConstructionUtils::evalPolygon(c2, par, pts2);
        // Both callables must return the same type, because the function's return type is deduced
        // from both return statements.
        const auto result = common(par, pts1, pts2);
        if (keep(result))
            return result;
    }
    QEL_ListOfDouble par1(10), par2(10);
    Points pts1, pts2;
    QEL_ConstructionUtils::getDiscretization(c1, par1, pts1, nullptr, QEL_ConstructionUtils::MinSize, 0, 0);
    QEL_ConstructionUtils::getDiscretization(c2, par2, pts2, nullptr, QEL_ConstructionUtils::MinSize, 0, 0);
    return separate(par1, par2, pts1, pts2);
}

// The lambdas call the public sampled forms, which lead back to commonFast and twoListFast. Only
// QEL_UNSET from the common parameters is rejected and starts a second attempt on separate
// samples; any other distance is final.
template <class C1, class C2, class P>
double globalFast(C1 const& c1, C2 const& c2, bool opposite, P* out1, P* out2, double* outT1, double* outT2)
{
    if (!usableCurve(c1) || !usableCurve(c2))
        return failPair(out1, out2, outT1, outT2);
    return onSamples(
        c1, c2, opposite,
        [&](QEL_ListOfDouble const& par, auto const& pts1, auto const& pts2) {
            return QEL_DistUtils::evalMaxDistFast(c1, c2, par, pts1, pts2, out1, out2, outT1, outT2);
        },
        [&](QEL_ListOfDouble const& par1, QEL_ListOfDouble const& par2, auto const& pts1, auto const& pts2) {
            return QEL_DistUtils::evalMaxDistFast(c1, c2, opposite, par1, par2, pts1, pts2, out1, out2, outT1, outT2);
        },
        [](double d) { return d != QEL_UNSET; });
}

// The list forms.

struct Candidate {
    double t1, t2;
    QEL_Interval R1, R2;
};

// The last three sample distances of one direction, with each sample's foot parameter and the
// range its search left.
struct Ring {
    double d[3] = {-1.0, -1.0, -1.0}, u[3] = {QEL_UNSET, QEL_UNSET, QEL_UNSET};
    QEL_Interval R[3];
    // Whether sample k = i - 1 is a local maximum of at least its neighbours above the threshold.
    bool peak(size_t i, double threshold) const
    {
        if (i < 2)
            return false;
        const double c = d[(i - 1) % 3];
        return c > threshold && c >= d[(i - 2) % 3] && c >= d[i % 3];
    }
};

template <class P>
struct Listed {
    double d;
    P p1, p2;
    double t1, t2;
};

// Drops neighbours (in the order of key) closer than tau, keeping the farther one (the earlier on
// equal distances).
template <class P, class Key>
void mergeClose(std::vector<Listed<P>>& entries, double tau, bool descending, Key key)
{
    // The entries must already be sorted by key. After an erase k stays, so the survivor is
    // compared with its next neighbour. With tau 0.1, keys 0.50, 0.55 and 0.80 and distances 2, 3
    // and 1, the first entry goes and 0.55 is then checked against 0.80. Looking back is not
    // needed: a surviving later entry lies at least as far from its predecessor as the erased one
    // did.
    for (size_t k = 1; k < entries.size();) {
        const double gap = descending ? key(entries[k - 1]) - key(entries[k]) : key(entries[k]) - key(entries[k - 1]);
        if (gap < tau)
            entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(entries[k - 1].d < entries[k].d ? k - 1 : k));
        else
            ++k;
    }
}

// Refines all candidates, removes duplicates and appends the rest to the output lists, which the
// callers have cleared beforehand. P appears in no parameter, so it cannot be deduced and the
// callers name it explicitly.
template <class C1, class C2, class P, class Points>
size_t finishLists(C1 const& c1, C2 const& c2, std::vector<Candidate> const& candidates, bool descending,
                   QEL_ListOfDouble& dists, Points* points1, Points* points2, QEL_ListOfDouble* t1,
                   QEL_ListOfDouble* t2)
{
    std::vector<Listed<P>> entries;
    entries.reserve(candidates.size());
    for (Candidate const& c : candidates) {
        Listed<P> e;
        // The search may change its ranges, so it works on copies and the candidates stay as they
        // are.
        QEL_Interval R1 = c.R1, R2 = c.R2;
        e.d = QEL_DistUtils::evalMaxDist(c1, c2, c.t1, c.t2, R1, R2, &e.p1, &e.p2, &e.t1, &e.t2);
        // A failed refinement is no maximum.
        if (isFinite(e.d) && !vanishes(e.d, e.p1) && isFinite(e.t1) && isFinite(e.t2))
            entries.push_back(e);
    }
    // Several candidates can climb to the same maximum, so close neighbours are merged first along
    // curve 1 and then along curve 2. Non-finite parameters were dropped above; a NaN would break
    // the ordering the sort depends on.
    std::stable_sort(entries.begin(), entries.end(), [](Listed<P> const& a, Listed<P> const& b) { return a.t1 < b.t1; });
    mergeClose(entries, 10.0 * c1->getParameterSnapTolerance(), false, [](Listed<P> const& e) { return e.t1; });
    // This sort fixes the order of the output: by the parameter on curve 2, falling when the
    // curves run in opposite directions. The stable sort keeps the order along curve 1 among equal
    // values.
    std::stable_sort(entries.begin(), entries.end(), [descending](Listed<P> const& a, Listed<P> const& b) {
        return descending ? a.t2 > b.t2 : a.t2 < b.t2;
    });
    mergeClose(entries, 10.0 * c2->getParameterSnapTolerance(), descending, [](Listed<P> const& e) { return e.t2; });
    for (Listed<P> const& e : entries) {
        // One pass fills all requested lists, so entry i describes the same maximum in each of
        // them.
        dists.Append(e.d);
        if (points1)
            points1->Append(e.p1);
        if (points2)
            points2->Append(e.p2);
        if (t1)
            t1->Append(e.t1);
        if (t2)
            t2->Append(e.t2);
    }
    return dists.size();
}

template <class Points>
void clearLists(QEL_ListOfDouble& dists, Points* points1, Points* points2, QEL_ListOfDouble* t1, QEL_ListOfDouble* t2)
{
    dists.RemoveAll(true);
    if (points1)
        points1->RemoveAll(true);
    if (points2)
        points2->RemoveAll(true);
    if (t1)
        t1->RemoveAll(true);
    if (t2)
        t2->RemoveAll(true);
}

template <class C1, class C2, class P, class Points>
size_t twoListMaxima(C1 const& c1, C2 const& c2, bool opposite, QEL_ListOfDouble const& par1,
                     QEL_ListOfDouble const& par2, Points const& pts1, Points const& pts2, QEL_ListOfDouble& dists,
                     Points* points1, Points* points2, QEL_ListOfDouble* t1, QEL_ListOfDouble* t2)
{
    // Clearing comes before the validity check, so unusable curves give 0 together with empty
    // lists.
    clearLists(dists, points1, points2, t1, t2);
    if (!usableCurve(c1) || !usableCurve(c2))
        return 0;
    QEL_ListOfDouble on2, on1, dist1, dist2;
    closestPoints(pts1, pts2, opposite, on2, on1, dist1, dist2);
    std::vector<Candidate> candidates;
    for (int k = 0; k < 2; ++k) {
        const bool first = k == 0;
        Points const& pts = first ? pts1 : pts2;
        QEL_ListOfDouble const& index = first ? on2 : on1;
        QEL_ListOfDouble const& otherPar = first ? par2 : par1;
        QEL_ListOfDouble const& ownPar = first ? par1 : par2;
        // This is the end index on the other polygon, the one being projected onto, so its size
        // comes from the opposite list.
        const double last = static_cast<double>((first ? pts2 : pts1).size()) - 1.0;
        // Polygon 1 takes DBL_EPSILON as its threshold, polygon 2 any positive distance.
        const double threshold = first ? EPS : 0.0;
        Ring ring;
        for (size_t i = 0; i < pts.size(); ++i) {
            const size_t slot = i % 3;
            // The slot still holds sample i - 3. It is reset so that a vertex whose foot lies at
            // an end counts as -1, lower than real distances, and not with stale values.
            ring.d[slot] = -1.0;
            ring.u[slot] = QEL_UNSET;
            if (index[i] != 0.0 && index[i] != last) {
                ring.R[slot] = QEL_DistUtils::getRange(otherPar, index[i], 1);
                P F = pts[i];
                if (first)
                    footWithin(c2, pts[i], QEL_DistUtils::getParameter(otherPar, index[i]), ring.R[slot], F,
                               ring.u[slot], ring.d[slot], nullptr);
                else
                    footWithin(c1, pts[i], QEL_DistUtils::getParameter(otherPar, index[i]), ring.R[slot], F,
                               ring.u[slot], ring.d[slot], nullptr);
            }
            // The ring must hold sample i before this test, which judges sample i - 1. For i = 0
            // peak returns false first, so the wrapped value of i - 1 is not used.
            if (!ring.peak(i, threshold) || i - 1 >= ownPar.size())
                continue;
            // All data of the candidate come from sample i - 1: its own parameter from the list,
            // the foot and range from its ring slot.
            const size_t at = (i - 1) % 3;
            Candidate c;
            (first ? c.t1 : c.t2) = ownPar[i - 1];
            (first ? c.t2 : c.t1) = ring.u[at];
            (first ? c.R1 : c.R2) = QEL_DistUtils::getRange(ownPar, i - 1, 1);
            (first ? c.R2 : c.R1) = ring.R[at];
            candidates.push_back(c);
        }
    }
    return finishLists<C1, C2, P>(c1, c2, candidates, opposite, dists, points1, points2, t1, t2);
}

template <class C1, class C2, class P, class Points>
size_t commonMaxima(C1 const& c1, C2 const& c2, QEL_ListOfDouble const& par, Points const& pts1, Points const& pts2,
                    QEL_ListOfDouble& dists, Points* points1, Points* points2, QEL_ListOfDouble* t1,
                    QEL_ListOfDouble* t2)
{
    clearLists(dists, points1, points2, t1, t2);
    const size_t n = par.size();
    if (!usableCurve(c1) || !usableCurve(c2) || n == 0)
        return 0;
    const QEL_Interval W(par[0], par[n - 1]);
    std::vector<Candidate> candidates;
    // Each direction needs its own ring, because the inner loop alternates between the curves at
    // every parameter.
    Ring rings[2];
    for (size_t i = 0; i < n; ++i) {
        const QEL_Interval w = windowOf(par[i], W);
        for (int k = 0; k < 2; ++k) {
            const bool first = k == 0;
            Points const& pts = first ? pts1 : pts2;
            if (pts.size() != n)
                continue;
            Ring& ring = rings[k];
            const size_t slot = i % 3;
            QEL_Interval R = w;
            P F = pts[i];
            // A failed search still writes -1 and QEL_UNSET into the slot, so no reset is needed
            // here as in twoListMaxima.
            if (first)
                footWithin(c2, pts[i], par[i], R, F, ring.u[slot], ring.d[slot], nullptr);
            else
                footWithin(c1, pts[i], par[i], R, F, ring.u[slot], ring.d[slot], nullptr);
            // No threshold here; a sample whose search failed (d < 0) is no candidate.
            if (!ring.peak(i, -0.5))
                continue;
            const size_t at = (i - 1) % 3;
            Candidate c;
            (first ? c.t1 : c.t2) = par[i - 1];
            (first ? c.t2 : c.t1) = ring.u[at];
            c.R1 = windowOf(c.t1, W);
            c.R2 = windowOf(c.t2, W);
            candidates.push_back(c);
        }
    }
    // Common parameters imply that both curves run the same way, hence the ascending order on
    // curve 2.
    return finishLists<C1, C2, P>(c1, c2, candidates, false, dists, points1, points2, t1, t2);
}

// Unlike in globalFast, the result on common parameters stands even when it is 0, since finding no
// inner maximum is a valid answer and not a failure.
template <class C1, class C2, class P, class Points>
size_t globalMaxima(C1 const& c1, C2 const& c2, bool opposite, QEL_ListOfDouble& dists, Points* points1,
                    Points* points2, QEL_ListOfDouble* t1, QEL_ListOfDouble* t2)
{
    if (!usableCurve(c1) || !usableCurve(c2))
        return 0;
    return onSamples(
        c1, c2, opposite,
        [&](QEL_ListOfDouble const& par, Points const& pts1, Points const& pts2) {
            return QEL_DistUtils::evalMaxDistsFast(c1, c2, par, pts1, pts2, dists, points1, points2, t1, t2);
        },
        [&](QEL_ListOfDouble const& par1, QEL_ListOfDouble const& par2, Points const& pts1, Points const& pts2) {
            return QEL_DistUtils::evalMaxDistsFast(c1, c2, opposite, par1, par2, pts1, pts2, dists, points1, points2,
                                                   t1, t2);
        },
        [](size_t) { return true; });
}

} // namespace

namespace qel_detail {
namespace dist {

// These overloads give the projection a plain, non-template entry point for each dimension. Each
// input vertex receives a fractional index on the other polygon and its distance to it; with fewer
// than two points on either side the lists are sized but not computed.
void closestPoints(ListOfQEL_2dPoint const& a, ListOfQEL_2dPoint const& b, bool opposite, QEL_ListOfDouble& aOnB,
                   QEL_ListOfDouble& bOnA, QEL_ListOfDouble& distA, QEL_ListOfDouble& distB)
{
    mutualProjection(a, b, opposite, aOnB, bOnA, distA, distB);
}

void closestPoints(ListOfQEL_3dPoint const& a, ListOfQEL_3dPoint const& b, bool opposite, QEL_ListOfDouble& aOnB,
                   QEL_ListOfDouble& bOnA, QEL_ListOfDouble& distA, QEL_ListOfDouble& distB)
{
    mutualProjection(a, b, opposite, aOnB, bOnA, distA, distB);
}

} // namespace dist
} // namespace qel_detail

// The three pairings, each form written once above.
#define QEL_FAST_CURVE_PAIR(C1, C2, P, Points)                                                                     \
    double QEL_DistUtils::evalMaxDistFast(C1 const& curve1, C2 const& curve2, bool opposite, P* point1, P* point2, \
                                          double* t1, double* t2)                                                  \
    {                                                                                                              \
        return globalFast(curve1, curve2, opposite, point1, point2, t1, t2);                                       \
    }                                                                                                              \
    double QEL_DistUtils::evalMaxDistFast(C1 const& curve1, C2 const& curve2, bool opposite,                       \
                                          QEL_ListOfDouble const& parameters1, QEL_ListOfDouble const& parameters2, \
                                          Points const& points1, Points const& points2, P* point1, P* point2,      \
                                          double* t1, double* t2)                                                  \
    {                                                                                                              \
        return twoListFast(curve1, curve2, opposite, parameters1, parameters2, points1, points2, point1, point2,   \
                           t1, t2);                                                                                \
    }                                                                                                              \
    double QEL_DistUtils::evalMaxDistFast(C1 const& curve1, C2 const& curve2, QEL_ListOfDouble const& parameters,  \
                                          Points const& points1, Points const& points2, P* point1, P* point2,      \
                                          double* t1, double* t2)                                                  \
    {                                                                                                              \
        return commonFast(curve1, curve2, parameters, points1, points2, point1, point2, t1, t2);                   \
    }                                                                                                              \
    size_t QEL_DistUtils::evalMaxDistsFast(C1 const& curve1, C2 const& curve2, bool opposite,                      \
                                           QEL_ListOfDouble& dists, Points* points1, Points* points2,               \
                                           QEL_ListOfDouble* t1, QEL_ListOfDouble* t2)                              \
    {                                                                                                              \
        return globalMaxima<C1, C2, P>(curve1, curve2, opposite, dists, points1, points2, t1, t2);                 \
    }                                                                                                              \
    size_t QEL_DistUtils::evalMaxDistsFast(C1 const& curve1, C2 const& curve2, bool opposite,                      \
                                           QEL_ListOfDouble const& parameters1,                                    \
                                           QEL_ListOfDouble const& parameters2, Points const& samples1,            \
                                           Points const& samples2, QEL_ListOfDouble& dists, Points* points1,       \
                                           Points* points2, QEL_ListOfDouble* t1, QEL_ListOfDouble* t2)            \
    {                                                                                                              \
        return twoListMaxima<C1, C2, P>(curve1, curve2, opposite, parameters1, parameters2, samples1, samples2,    \
                                        dists, points1, points2, t1, t2);                                          \
    }                                                                                                              \
    size_t QEL_DistUtils::evalMaxDistsFast(C1 const& curve1, C2 const& curve2, QEL_ListOfDouble const& parameters, \
                                           Points const& samples1, Points const& samples2,                         \
                                           QEL_ListOfDouble& dists, Points* points1, Points* points2,               \
                                           QEL_ListOfDouble* t1, QEL_ListOfDouble* t2)                              \
    {                                                                                                              \
        return commonMaxima<C1, C2, P>(curve1, curve2, parameters, samples1, samples2, dists, points1, points2,    \
                                       t1, t2);                                                                    \
    }

// Each line defines six members: a global, a two-list and a common-parameter form, once for the
// single maximum and once for the lists. The point types must fit the second curve, because
// onSamples takes its point list type from there.
QEL_FAST_CURVE_PAIR(QEL_Curve2d_ptr, QEL_Curve2d_ptr, QEL_2dPoint, ListOfQEL_2dPoint)
QEL_FAST_CURVE_PAIR(QEL_Curve3d_ptr, QEL_Curve3d_ptr, QEL_3dPoint, ListOfQEL_3dPoint)
QEL_FAST_CURVE_PAIR(QEL_SurfaceCurve_ptr, QEL_Curve2d_ptr, QEL_2dPoint, ListOfQEL_2dPoint)
