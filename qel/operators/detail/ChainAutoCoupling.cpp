/*
 * Finds parameters and points that correspond on two or more chains. prepareChain collects the
 * links and inner discontinuities of a chain as candidates and measures the pieces between them;
 * mergeShortPieces then removes candidates that lie too close together. If the remaining
 * candidates agree in number and piece lengths, they are paired by index; otherwise sectionPasses
 * cuts the other chains with a plane through a candidate. orderCouplings finally sorts the
 * couplings and drops those that do not advance on every chain. Curves and strips share the
 * templates and differ in the section correction.
 */
#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

#include "qel/curves/detail/AngleSweep.h"
#include "qel/math/Plane.h"
#include "qel/math/Unset.h"
#include "qel/operators/detail/ChainCoupling.h"
#include "qel/utils/DistUtils.h"
#include "qel/utils/MeasureUtils.h"

namespace qel_detail {

namespace {

constexpr double PI = 3.14159265358979323846;

// The first derivative across a strip, for the section correction; curves have none.
bool crossDirection(QEL_Curve3d_ptr const&, double, QEL_3dVector&) { return false; }
// Returns false, which leaves the section uncorrected, when the strip has no cross derivative or a
// zero or non-finite one at t.
bool crossDirection(QEL_Strip_ptr const& strip, double t, QEL_3dVector& c)
{
    if (strip->getMaxCrossDerivativeDepth() <= 0)
        return false;
    c = strip->getCrossCurvePointAt(t, 1, QEL_LIMIT_FROM_BELOW).Derivative(1);
    return isFinitePoint(c, 3) && c.Length() > 0.0;
}

// The crossing of the section plane with a chain nearest the plane's origin.
bool planeIntersection(QEL_3dPoint const& origin, QEL_3dVector const& normal, QEL_Curve3d_ptr const& curve,
                       QEL_3dPoint& x, double& t)
{
    if (curve.IsNull() || !isFinitePoint(normal, 3) || !(normal.Length() > 0.0) || !isFinitePoint(origin, 3))
        return false;
    double s = QEL_UNSET;
    if (!QEL_DistUtils::intersectionPoint(QEL_Plane(origin, normal), curve, x, &s) || !isFinitePoint(x, 3) ||
        s == QEL_UNSET || !std::isfinite(s))
        return false;
    t = s;
    return true;
}

double angleBetween(QEL_3dVector const& a, QEL_3dVector const& b)
{
    const double la = a.Length();
    const double lb = b.Length();
    if (!(la > 0.0) || !(lb > 0.0))
        return QEL_UNSET;
    // Rounding can push the quotient slightly past 1 for parallel vectors, and acos would then
    // return NaN.
    return std::acos(std::max(-1.0, std::min(1.0, (a * b) / (la * lb))));
}

// At a kink the tangents from below and above differ, and the plane normal to their sum lies
// between the two normal planes; for tangents of equal length it bisects the corner.
QEL_3dVector tangentSum(QEL_Curve3d_ptr const& c, double t)
{
    return c->getTangentAt(t, QEL_LIMIT_FROM_BELOW) + c->getTangentAt(t, QEL_LIMIT_FROM_ABOVE);
}

// One chain during the coupling: candidates P with their points Q, and its pieces L (piece j ends
// at candidate j, the last one at the domain end) with their relative lengths R taken before
// short pieces merged.
template <class Ptr>
struct Chain {
    Ptr chain;
    QEL_Curve3d_ptr curve;
    bool closed = false;
    // P ascends and pairs with Q by index, and L has one entry more than P: two candidates split a
    // chain into three pieces.
    std::vector<double> P;
    std::vector<QEL_3dPoint> Q;
    std::vector<double> L;
    // Mergers and removals leave R alone, so it can be longer than L.
    std::vector<double> R;

    // Joins the pieces on both sides of candidate k, so that L keeps one entry more than P: with L
    // = 2, 3, 4, removing candidate 0 gives 5, 4.
    void removeCandidate(std::size_t k)
    {
        P.erase(P.begin() + static_cast<std::ptrdiff_t>(k));
        Q.erase(Q.begin() + static_cast<std::ptrdiff_t>(k));
        L[k + 1] += L[k];
        L.erase(L.begin() + static_cast<std::ptrdiff_t>(k));
    }
    // The candidate nearest to t by parameter, with the length of the piece around t.
    std::size_t nearest(double t, double& piece) const
    {
        // Callers test for an empty P first, as P[0] is read unconditionally.
        std::size_t best = 0;
        for (std::size_t j = 1; j < P.size(); ++j) {
            if (std::fabs(P[j] - t) < std::fabs(P[best] - t))
                best = j;
        }
        // Piece best ends at the candidate and piece best + 1 starts there, so the side on which t
        // lies selects the piece that contains it.
        piece = P[best] > t ? L[best] : L[best + 1];
        return best;
    }
};

template <class Ptr>
bool prepareChain(Ptr const& chain, QEL_ListOfDouble const* links, double distanceTolerance, Chain<Ptr>& c)
{
    c.chain = chain;
    c.curve = QEL_Curve3d_ptr(chain);
    c.closed = chain->isClosed(distanceTolerance);
    const QEL_Interval d = chain->getDomain();
    QEL_ListOfDouble candidates;
    chain->getInnerDiscontinuities(candidates, 1, false, false);
    // The last link of a closed chain is its closure and no inner candidate; the size test keeps
    // the unsigned count from wrapping below zero.
    const std::size_t linkCount = links == nullptr ? 0 : links->size() - (c.closed && links->size() > 0 ? 1 : 0);
    for (std::size_t k = 0; k < linkCount; ++k)
        candidates.Append((*links)[k]);
    std::vector<double> all;
    for (std::size_t k = 0; k < candidates.size(); ++k) {
        if (strictlyInside(d, candidates[k]))
            all.push_back(candidates[k]);
    }
    std::sort(all.begin(), all.end());
    all.erase(std::unique(all.begin(), all.end()), all.end());
    c.P = all;
    QEL_ListOfDouble at;
    at.Append(d.getMin());
    for (double t : all)
        at.Append(t);
    at.Append(d.getMax());
    QEL_ListOfDouble lengths;
    QEL_MeasureUtils::evalArcLength(c.curve, at, lengths);
    if (lengths.size() != at.size())
        return false;
    const double total = lengths.End() - lengths[0];
    if (!std::isfinite(total) || !(total > 0.0))
        return false;
    // Cumulative lengths 0, 2, 5, 10 give L = 2, 3, 5 and R = 0.2, 0.3, 0.5.
    for (std::size_t j = 1; j < lengths.size(); ++j) {
        const double piece = lengths[j] - lengths[j - 1];
        if (!std::isfinite(piece))
            return false;
        c.L.push_back(piece);
        c.R.push_back(piece / total);
    }
    for (double t : c.P) {
        c.Q.push_back(chain->getPointAt(t, QEL_LIMIT_FROM_BELOW));
        if (!isFinitePoint(c.Q.back(), 3))
            return false;
    }
    return true;
}

// Short pieces join a neighbour and the candidate between them goes; relative lengths stay.
template <class Ptr>
void mergeShortPieces(Chain<Ptr>& c, double distanceTolerance)
{
    // j stays put after a merger, so the piece that now has this index is tested as well; a single
    // remaining piece is kept however short it is.
    std::size_t j = 0;
    while (c.L.size() >= 2 && j < c.L.size()) {
        if (!(c.L[j] < distanceTolerance)) {
            ++j;
            continue;
        }
        const std::size_t last = c.L.size() - 1;
        // The shorter neighbour takes the piece, the next one on a tie; the first and the last
        // piece have just one neighbour. With a tolerance of 0.001 and L = 5, 0.0005, 3, piece 1
        // joins piece 2, candidate 1 goes and L becomes 5, 3.0005.
        const bool toNext = j == 0 || (j != last && !(c.L[j - 1] < c.L[j + 1]));
        const std::size_t candidate = toNext ? j : j - 1;
        c.L[toNext ? j + 1 : j - 1] += c.L[j];
        c.L.erase(c.L.begin() + static_cast<std::ptrdiff_t>(j));
        c.P.erase(c.P.begin() + static_cast<std::ptrdiff_t>(candidate));
        c.Q.erase(c.Q.begin() + static_cast<std::ptrdiff_t>(candidate));
    }
}

// Whether the piece lengths of consecutive chains compare, never two failing pieces in a row
// (the last piece leads); a piece beyond a chain's list fails.
template <class Ptr>
bool piecesCompare(std::vector<Chain<Ptr>> const& chains, std::vector<double> Chain<Ptr>::*lengths, double f)
{
    std::vector<double> const& first = chains[0].*lengths;
    if (first.empty())
        return false;
    auto compares = [&](std::size_t j) {
        for (std::size_t i = 0; i + 1 < chains.size(); ++i) {
            std::vector<double> const& a = chains[i].*lengths;
            std::vector<double> const& b = chains[i + 1].*lengths;
            // The test is symmetric in both lengths: with f = 1.02, 100 and 101 compare, 100 and
            // 103 do not.
            if (j >= a.size() || j >= b.size() || !(a[j] <= f * b[j] && b[j] <= f * a[j]))
                return false;
        }
        return true;
    };
    bool previousFailed = !compares(first.size() - 1);
    for (std::size_t j = 0; j < first.size(); ++j) {
        const bool failed = !compares(j);
        if (failed && previousFailed)
            return false;
        previousFailed = failed;
    }
    return true;
}

// The section of chain o by the plane through candidate k of chain s.
template <class Ptr>
bool section(Chain<Ptr> const& s, std::size_t k, Chain<Ptr> const& o, bool correct, QEL_3dPoint& x, double& tx)
{
    const QEL_3dVector n = tangentSum(s.curve, s.P[k]);
    if (!planeIntersection(s.Q[k], n, o.curve, x, tx))
        return false;
    QEL_3dVector c;
    if (!correct || !o.closed || !crossDirection(s.chain, s.P[k], c))
        return true;
    // A line to the section point that meets the other chain at 60 to 120 degrees is accepted as
    // it is, and so is one without a measurable angle.
    const double g = angleBetween(x - s.Q[k], tangentSum(o.curve, tx));
    if (g == QEL_UNSET || !(std::fabs(g - PI / 2) > PI / 6))
        return true;
    // The double product is n without its part along c, scaled by the squared length of c, so the
    // new plane contains the cross direction. If that plane misses the chain, the section fails
    // and the first hit is not used.
    return planeIntersection(s.Q[k], CrossProduct(c, CrossProduct(n, c)), o.curve, x, tx);
}

template <class Ptr>
void appendCoupling(std::vector<QEL_3dPoint> const& xs, std::vector<double> const& ts, ListOfListOfQEL_3dPoint& points,
                    ListOfQEL_ListOfDouble& parameters)
{
    for (std::size_t i = 0; i < xs.size(); ++i) {
        points[i].Append(xs[i]);
        parameters[i].Append(ts[i]);
    }
}

template <class Ptr>
void sectionPasses(std::vector<Chain<Ptr>>& c, AutoCouplingOptions const& options, ListOfListOfQEL_3dPoint& points,
                   ListOfQEL_ListOfDouble& parameters)
{
    const std::size_t n = c.size();
    const double tol = options.relativeLengthTolerance;
    std::vector<QEL_3dPoint> xs(n);
    std::vector<double> ts(n);
    std::vector<std::size_t> used(n);
    // Pass one: every other chain has a candidate near the section.
    for (std::size_t s = 0; s < n; ++s) {
        std::size_t k = 0;
        while (k < c[s].P.size()) {
            bool ok = true;
            for (std::size_t o = 0; o < n && ok; ++o) {
                if (o == s)
                    continue;
                QEL_3dPoint x;
                double tx = 0.0;
                ok = !c[o].P.empty() && section(c[s], k, c[o], options.blendRules, x, tx);
                if (!ok)
                    break;
                double h = 0.0;
                used[o] = c[o].nearest(tx, h);
                // The allowed distance grows with the piece: a length of 10 and a tolerance of
                // 0.02 allow 0.2.
                ok = c[o].Q[used[o]].Dist(x) <= h * tol;
            }
            if (!ok) {
                // A pass-one coupling takes a candidate from every chain, so none can follow once
                // a chain has run out.
                if (std::any_of(c.begin(), c.end(), [](Chain<Ptr> const& ch) { return ch.P.empty(); }))
                    break;
                ++k;
                continue;
            }
            used[s] = k;
            for (std::size_t i = 0; i < n; ++i) {
                xs[i] = c[i].Q[used[i]];
                ts[i] = c[i].P[used[i]];
            }
            appendCoupling<Ptr>(xs, ts, points, parameters);
            // The removal moves the next candidate of chain s to index k, so k does not advance.
            for (std::size_t i = 0; i < n; ++i)
                c[i].removeCandidate(used[i]);
        }
    }
    // Pass two: the section point itself where no candidate is near.
    for (std::size_t s = 0; s < n; ++s) {
        std::size_t k = 0;
        while (k < c[s].P.size()) {
            bool ok = true;
            std::vector<bool> candidate(n, false);
            for (std::size_t o = 0; o < n && ok; ++o) {
                if (o == s)
                    continue;
                QEL_3dPoint x;
                double tx = 0.0;
                ok = section(c[s], k, c[o], options.blendRules, x, tx);
                if (!ok)
                    break;
                const QEL_3dPoint start = c[o].curve->getPointAtStart();
                const QEL_3dPoint end = c[o].curve->getPointAtEnd();
                if (options.blendRules) {
                    // Under the blend rules the section point is used as it is, but it has to stay
                    // clear of both chain ends by a share of the first and the last piece.
                    ok = x.Dist(start) > tol * c[o].L.front() && x.Dist(end) > tol * c[o].L.back();
                } else {
                    double h = 0.0;
                    const std::size_t j = c[o].P.empty() ? 0 : c[o].nearest(tx, h);
                    // Without the blend rules, a candidate near the section replaces the section
                    // point and is removed after the coupling, so that it is not coupled again.
                    if (!c[o].P.empty() && c[o].Q[j].Dist(x) <= h * tol) {
                        candidate[o] = true;
                        used[o] = j;
                        x = c[o].Q[j];
                        tx = c[o].P[j];
                    } else {
                        ok = x.Dist(start) > options.distanceTolerance && x.Dist(end) > options.distanceTolerance;
                    }
                }
                xs[o] = x;
                ts[o] = tx;
            }
            if (!ok) {
                ++k;
                continue;
            }
            xs[s] = c[s].Q[k];
            ts[s] = c[s].P[k];
            appendCoupling<Ptr>(xs, ts, points, parameters);
            if (options.blendRules) {
                ++k;
                continue;
            }
            candidate[s] = true;
            used[s] = k;
            for (std::size_t i = 0; i < n; ++i) {
                if (candidate[i])
                    c[i].removeCandidate(used[i]);
            }
        }
    }
}

template <class Ptr, class List>
void autoCouplingOf(List const& chains, ListOfQEL_ListOfDouble const& linkParameters,
                    AutoCouplingOptions const& options, ListOfListOfQEL_3dPoint& points,
                    ListOfQEL_ListOfDouble& parameters)
{
    const std::size_t n = chains.size();
    points.RemoveAll(true);
    parameters.RemoveAll(true);
    points.resize(n);
    parameters.resize(n);
    // The lists are sized before the early returns, so the caller gets one empty list per chain
    // when nothing can be coupled.
    if (n < 2 || (options.blendRules && n != 2))
        return;
    std::vector<Chain<Ptr>> c(n);
    std::size_t withCandidates = 0;
    std::size_t total = 0;
    bool notNurbsLike = false;
    for (std::size_t i = 0; i < n; ++i) {
        if (chains[i].IsNull() ||
            !prepareChain<Ptr>(chains[i], i < linkParameters.size() ? &linkParameters[i] : nullptr,
                               options.distanceTolerance, c[i]))
            return;
        withCandidates += c[i].P.empty() ? 0 : 1;
        total += c[i].P.size();
        notNurbsLike = notNurbsLike || !chains[i]->isNurbsLike();
    }
    // A chain without candidates ends the search, unless another chain has one and some chain is
    // not NURBS-like; sections can then still place points on it.
    if (withCandidates < n && !(total > 0 && notNurbsLike))
        return;
    for (Chain<Ptr>& ch : c)
        mergeShortPieces(ch, options.distanceTolerance);

    const double f = 1.0 + options.relativeLengthTolerance;
    // Pairing by index needs equal, non-zero candidate counts. After that either absolute or
    // relative piece lengths may agree, so pieces 2, 3, 5 match 4, 6, 10 through their shares 0.2,
    // 0.3, 0.5.
    bool alike = !c[0].P.empty() &&
                 std::all_of(c.begin(), c.end(), [&](Chain<Ptr> const& ch) { return ch.P.size() == c[0].P.size(); });
    alike = alike && ((options.blendRules && options.forceLinkCoupling) || piecesCompare(c, &Chain<Ptr>::L, f) ||
                      piecesCompare(c, &Chain<Ptr>::R, f));
    if (alike) {
        for (std::size_t i = 0; i < n; ++i) {
            for (std::size_t k = 0; k < c[i].P.size(); ++k) {
                points[i].Append(c[i].Q[k]);
                parameters[i].Append(c[i].P[k]);
            }
        }
    } else {
        sectionPasses(c, options, points, parameters);
    }
    orderCouplings(points, parameters);
}

} // namespace

void orderCouplings(ListOfListOfQEL_3dPoint& points, ListOfQEL_ListOfDouble& parameters)
{
    const std::size_t n = parameters.size();
    if (n == 0 || points.size() != n)
        return;
    const std::size_t m = parameters[0].size();
    for (std::size_t i = 0; i < n; ++i) {
        if (parameters[i].size() != m || points[i].size() != m)
            return;
    }
    // Sorting indices by the first chain's parameters and applying the same order to every chain
    // keeps entry j of all lists one coupling.
    std::vector<std::size_t> order(m);
    std::iota(order.begin(), order.end(), std::size_t(0));
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return parameters[0][a] < parameters[0][b]; });
    for (std::size_t i = 0; i < n; ++i) {
        QEL_ListOfDouble t;
        ListOfQEL_3dPoint p;
        for (std::size_t j : order) {
            t.Append(parameters[i][j]);
            p.Append(points[i][j]);
        }
        parameters[i] = t;
        points[i] = p;
    }
    std::size_t j = 1;
    while (j < parameters[0].size()) {
        bool advances = true;
        for (std::size_t i = 0; i < n; ++i)
            advances = advances && parameters[i][j] > parameters[i][j - 1];
        if (advances) {
            ++j;
            continue;
        }
        // A conflict between the first two couplings drops the first, a later one drops the second
        // of the pair. Parameters 1, 2, 3 and 5, 4, 6 lose entry 0 and leave 2, 3 and 4, 6. j
        // stays, so the new neighbours are compared next.
        const std::size_t drop = j == 1 ? 0 : j;
        for (std::size_t i = 0; i < n; ++i) {
            parameters[i].RemovePosition(drop);
            points[i].RemovePosition(drop);
        }
    }
}

void autoCoupling(ListOfQEL_Curve3d_ptr const& chains, ListOfQEL_ListOfDouble const& linkParameters,
                  AutoCouplingOptions const& options, ListOfListOfQEL_3dPoint& points,
                  ListOfQEL_ListOfDouble& parameters)
{
    autoCouplingOf<QEL_Curve3d_ptr>(chains, linkParameters, options, points, parameters);
}

void autoCoupling(ListOfQEL_Strip_ptr const& chains, ListOfQEL_ListOfDouble const& linkParameters,
                  AutoCouplingOptions const& options, ListOfListOfQEL_3dPoint& points,
                  ListOfQEL_ListOfDouble& parameters)
{
    // Strips keep their own type here so that crossDirection can read their cross derivatives.
    autoCouplingOf<QEL_Strip_ptr>(chains, linkParameters, options, points, parameters);
}

} // namespace qel_detail
