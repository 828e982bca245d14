#pragma once

// The interval and chain bookkeeping of the approximating offset roads, shared by the offset
// curve creators. Everything here works on parameters of the input curve and on plane data; the
// creators evaluate their curves and call the intersection searches themselves.
//
// - Samples and cusps: mergeSamples puts corners and curvature breaks into the sample list,
//   findCusp brackets a zero of f(u) = R(u) - offset by regula falsi.
// - Valid intervals: IntervalList collects the stretches whose offset runs forward, joins those
//   that meet away from a corner, cuts them at the self-intersections of the offset (loops and
//   tails) and splits them at composite joints.
// - Bridges: blendOrder and tangentLinesMeet decide how a gap between two pieces is closed.
// - Records: DeviationRecord (which stretch of which result came from which interval) and
//   TailCut (two results whose common inner corner is cut after the approximation), cut by
//   cutDeferredTails on chains of the results.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "qel/curves/CompositeCurve.h"
#include "qel/foundation/List.h"
#include "qel/geometry/GeometryEnumerations.h"
#include "qel/math/2dPoint.h"
#include "qel/math/Interval.h"
#include "qel/math/Unset.h"
#include "qel/utils/DistUtils.h"
#include "qel/utils/NurbsCurveUtils.h"

namespace qel_detail {
namespace offsetchain {

/// At most this many regula falsi steps per sign change.
constexpr int kCuspSteps = 30;
/// Samples of a result stretch measured against the exact offset of its piece.
constexpr std::size_t kStretchSamples = 120;

inline bool containsValue(QEL_ListOfDouble const& list, double v)
{
    for (double x : list.Vector())
        if (x == v)
            return true;
    return false;
}

/// Merges ascending values into ascending samples: a value within h of a sample replaces it,
/// else it is inserted before the first larger sample; each search starts after the last merge.
inline void mergeSamples(std::vector<double>& samples, QEL_ListOfDouble const& values, double h)
{
    std::size_t from = 0;
    for (double v : values.Vector()) {
        std::size_t k = from;
        while (k < samples.size() && samples[k] < v && !(std::fabs(samples[k] - v) <= h))
            ++k;
        if (k < samples.size() && std::fabs(samples[k] - v) <= h)
            samples[k] = v;
        else
            samples.insert(samples.begin() + static_cast<std::ptrdiff_t>(k), v);
        from = k + 1;
    }
}

/// One evaluation of the cusp function: value f and whether u is flat (no curvature to speak of).
struct CuspValue {
    bool ok = false;
    double f = 0;
    bool flat = true;
};

/// A zero of f in [a, b] with f(a), f(b) of opposite signs; F(u) -> CuspValue. True with the root
/// when |f| < eps; false when the bracket narrows below snap, a flat value is met or the steps
/// run out.
template <class F>
bool findCusp(F const& f, double a, double fa, double b, double fb, double eps, double snap, double& root)
{
    for (int step = 0; step < kCuspSteps; ++step) {
        const double u = (fb * a - b * fa) / (fb - fa);
        if (!std::isfinite(u))
            return false;
        const CuspValue v = f(u);
        if (!v.ok)
            return false;
        if (std::fabs(v.f) < eps) {
            root = u;
            return true;
        }
        if (v.flat || !(b - a >= snap))
            return false;
        if (v.f * fa < 0) {
            b = u;
            fb = v.f;
        } else if (v.f * fb < 0) {
            a = u;
            fa = v.f;
        } else {
            return false;
        }
    }
    return false;
}

/// The split parameters of the samples: both ends, the cusps (a sample with |f| < eps, or a root
/// of f between samples of opposite signs) and the corners and curvature breaks among the samples,
/// whose values from above go on to the next comparison. F(u, side) -> CuspValue. False when f
/// cannot be evaluated at a sample.
template <class F>
bool findSplits(F const& f, std::vector<double> const& samples, QEL_ListOfDouble const& corners,
                QEL_ListOfDouble const& breaks, double eps, double snap, QEL_ListOfDouble& splits)
{
    if (samples.size() < 2)
        return false;
    CuspValue previous = f(samples[0], QEL_LIMIT_FROM_ABOVE);
    if (!previous.ok)
        return false;
    if (std::fabs(previous.f) < eps)
        splits.Append(samples[0]);
    auto below = [&f](double u) { return f(u, QEL_LIMIT_FROM_BELOW); };
    for (std::size_t i = 1; i < samples.size(); ++i) {
        const double s = samples[i];
        CuspValue value = below(s);
        if (!value.ok)
            return false;
        if (std::fabs(value.f) < eps) {
            splits.Append(s);
        } else if (!value.flat && !previous.flat && value.f * previous.f < 0) {
            double root = 0;
            if (findCusp(below, samples[i - 1], previous.f, s, value.f, eps, snap, root))
                splits.Append(root);
        }
        if (i + 1 < samples.size() && (containsValue(corners, s) || containsValue(breaks, s))) {
            value = f(s, QEL_LIMIT_FROM_ABOVE);
            if (!value.ok)
                return false;
            if (splits.size() == 0 || splits[splits.size() - 1] < s)
                splits.Append(s);
        }
        previous = value;
    }
    if (splits.size() == 0 || splits[0] != samples.front())
        splits.InsertAt(0, samples.front());
    if (splits[splits.size() - 1] != samples.back())
        splits.Append(samples.back());
    return true;
}

/// The blend order of a bridge: 0 .. 4, and low enough that 2 order + 1 fits a fixed degree.
inline int blendOrder(int continuity, std::size_t fixDegree)
{
    int order = continuity < 0 ? 0 : continuity > 4 ? 4 : continuity;
    if (fixDegree != 0 && static_cast<std::size_t>(2 * order + 1) > fixDegree)
        order = static_cast<int>((fixDegree - 1) / 2);
    return order;
}

/// Blend factors 1 for every order of a bridge.
inline QEL_ListOfDouble unitBlendFactors(int order)
{
    QEL_ListOfDouble factors(static_cast<std::size_t>(order));
    for (int k = 0; k < order; ++k)
        factors.Append(1.0);
    return factors;
}

/// s and t with pN + s tN = pR + t tR. False when the tangent lines count as parallel (their cross
/// product at most 1e-12 of the tangent lengths) or a value is not finite.
inline bool tangentLinesMeet(QEL_2dPoint const& pR, QEL_2dVector const& tR, QEL_2dPoint const& pN,
                             QEL_2dVector const& tN, double& s, double& t)
{
    auto cross = [](QEL_2dVector const& a, QEL_2dVector const& b) { return a.x * b.y - a.y * b.x; };
    const double w = cross(tN, tR);
    if (!(std::fabs(w) > 1e-12 * tN.Length() * tR.Length()))
        return false;
    const QEL_2dVector v = pR - pN;
    s = cross(v, tR) / w;
    t = cross(v, tN) / w;
    return std::isfinite(s) && std::isfinite(t);
}

/// next merged onto the end of the NURBS curve chain, their meeting ends shared when they lie
/// within tol. The merge alone refuses a curve closed within its tolerance, but a chain whose own
/// ends come that close before its last short piece is added is no closed curve yet: a gap within
/// tol is joined without that test.
template <class NurbsPtr>
bool mergeAtEnd(NurbsPtr const& chain, NurbsPtr const& next, double tol)
{
    const bool touching = chain->getPointAtEnd().Dist(next->getPointAtStart()) <= tol;
    return chain->append(next, false, touching ? -1.0 : tol);
}

/// One approximated interval of the input: its fit, and the deviation (unset until measured)
/// with its point on the fit and on the exact offset.
template <class FitPtr, class Point>
struct ApproxPiece {
    QEL_Interval interval;
    FitPtr fit;
    double deviation = QEL_UNSET;
    Point onResult;
    Point onOffset;
};

/// Newton steps on A(ta) = B(tb), eval(u, p, dp) of each giving the point and the derivative; a
/// step is kept only when it shrinks the gap and keep(ta, tb) takes its parameters.
template <class EvalA, class EvalB, class Keep>
void newtonCrossing(EvalA const& evalA, EvalB const& evalB, double& ta, double& tb, int steps, Keep const& keep)
{
    QEL_2dPoint pa, pb;
    QEL_2dVector da, db;
    if (!evalA(ta, pa, da) || !evalB(tb, pb, db))
        return;
    double gap = (pa - pb).Length();
    for (int step = 0; step < steps && gap > 0; ++step) {
        const double det = -da.x * db.y + db.x * da.y;
        if (!(std::fabs(det) > 1e-300))
            return;
        const QEL_2dVector r = pb - pa;
        const double sa = (r.x * -db.y + db.x * r.y) / det;
        const double sb = (da.x * r.y - r.x * da.y) / det;
        const double na = ta + sa, nb = tb + sb;
        QEL_2dPoint qa, qb;
        QEL_2dVector ea, eb;
        if (!std::isfinite(na) || !std::isfinite(nb) || !keep(na, nb) || !evalA(na, qa, ea) || !evalB(nb, qb, eb))
            return;
        const double next = (qa - qb).Length();
        if (!(next < gap))
            return;
        ta = na;
        tb = nb;
        pa = qa;
        pb = qb;
        da = ea;
        db = eb;
        gap = next;
    }
}

/// Polishes a crossing of two plane curves (or of one curve with itself) by Newton steps; the
/// searches stop at a looser tolerance than a cut needs.
template <class CurvePtr>
void refineCrossing(CurvePtr const& A, CurvePtr const& B, double& ta, double& tb)
{
    auto evalOf = [](CurvePtr const& curve) {
        return [&curve](double u, QEL_2dPoint& p, QEL_2dVector& d) {
            return curve->evalDeriv1At(u, p, d, QEL_LIMIT_FROM_BELOW);
        };
    };
    newtonCrossing(evalOf(A), evalOf(B), ta, tb, 8, [](double, double) { return true; });
}

/// Which stretch of a result came from which interval, for the final deviation; a seam record
/// counts only when the seam closing moved the ends there.
struct DeviationRecord {
    std::size_t interval = 0;
    std::size_t result = 0;
    QEL_Interval range;
    bool seam = false;

    /// The range within the result's domain; false when nothing of it is left.
    bool within(QEL_Interval const& domain, QEL_Interval& kept) const
    {
        const double a = std::max(range.getMin(), domain.getMin()), b = std::min(range.getMax(), domain.getMax());
        if (!(b > a))
            return false;
        kept = QEL_Interval(a, b);
        return true;
    }
};

/// The largest distance of a stretch of a result from the exact offset of its piece, by closest
/// points: samples of the stretch, each projected onto the exact offset from the foot of the sample
/// before (the first from the start of the piece) and never farther than the exact offset's point
/// at the same barycentric position, the largest followed by golden sections between its
/// neighbours. A sample whose distance to that point is no more than floor (a figure the caller
/// already has) or than the largest so far cannot raise the figure and is not projected. Unset
/// when nothing could be measured or nothing exceeded floor.
struct StretchDeviation {
    double distance = QEL_UNSET;
    QEL_3dPoint onResult, onExact;
};

inline StretchDeviation stretchDeviation(QEL_Curve3d_ptr const& exact, QEL_Interval const& exactRange,
                                         QEL_Curve3d_ptr const& result, QEL_Interval const& resultRange,
                                         std::size_t count, double floor = QEL_UNSET)
{
    StretchDeviation worst;
    if (!(resultRange.getLength() > 0) || !(exactRange.getLength() > 0) || count < 2)
        return worst;
    const bool hasFloor = floor != QEL_UNSET && std::isfinite(floor);
    double previousFoot = exactRange.getMin();
    // With bounded, false also for a sample that cannot exceed the floor or the largest so far.
    auto at = [&](double x, StretchDeviation& out, bool bounded) {
        const QEL_3dPoint p = result->getPointAt(resultRange.getValueAtBarycentricCoordinate(x));
        const double mapped = exactRange.getValueAtBarycentricCoordinate(x);
        out.onResult = p;
        out.onExact = exact->getPointAt(mapped);
        out.distance = p.Dist(out.onExact);
        if (bounded && ((hasFloor && out.distance <= floor) ||
                        (worst.distance != QEL_UNSET && out.distance <= worst.distance))) {
            previousFoot = mapped;
            return false;
        }
        QEL_Interval range = exactRange;
        QEL_3dPoint foot;
        double t = QEL_UNSET, dist = QEL_UNSET;
        QEL_DistUtils::closestPoint(p, exact, previousFoot, range, foot, &t, &dist, nullptr);
        const double d = p.Dist(foot);
        previousFoot = mapped;
        if (std::isfinite(d) && std::isfinite(t) && t != QEL_UNSET && d <= out.distance) {
            out.distance = d;
            out.onExact = foot;
            previousFoot = t;
        }
        return std::isfinite(out.distance);
    };
    double bestX = 0;
    for (std::size_t k = 0; k <= count; ++k) {
        const double x = static_cast<double>(k) / static_cast<double>(count);
        StretchDeviation sample;
        if (at(x, sample, true) && (worst.distance == QEL_UNSET || sample.distance > worst.distance)) {
            worst = sample;
            bestX = x;
        }
    }
    if (worst.distance == QEL_UNSET)
        return worst;
    const double h = 1.0 / static_cast<double>(count);
    double lo = std::max(0.0, bestX - h), hi = std::min(1.0, bestX + h);
    const double g = 0.5 * (std::sqrt(5.0) - 1);
    // The distance to the exact offset changes no more than the result point does: once the
    // bracket's ends lie within rounding of the largest sample, nothing in it can raise the figure.
    const QEL_3dPoint peak = worst.onResult;
    const double rounding = 8 * 2.220446049250313e-16 * (1 + peak.Dist(QEL_3dPoint::Origin));
    auto within = [&](double x) {
        return result->getPointAt(resultRange.getValueAtBarycentricCoordinate(x)).Dist(peak) <= rounding;
    };
    for (int k = 0; k < 20 && !(within(lo) && within(hi)); ++k) {
        const double x1 = hi - g * (hi - lo), x2 = lo + g * (hi - lo);
        StretchDeviation s1, s2;
        previousFoot = exactRange.getValueAtBarycentricCoordinate(x1);
        const bool ok1 = at(x1, s1, false);
        previousFoot = exactRange.getValueAtBarycentricCoordinate(x2);
        const bool ok2 = at(x2, s2, false);
        if (!ok1 || !ok2)
            break;
        if (s1.distance > worst.distance)
            worst = s1;
        if (s2.distance > worst.distance)
            worst = s2;
        if (s1.distance > s2.distance)
            hi = x2;
        else
            lo = x1;
    }
    return hasFloor && !(worst.distance > floor) ? StretchDeviation() : worst;
}

/// Records that follow one of the same interval are dropped.
inline void dropRepeatedRecords(std::vector<DeviationRecord>& records)
{
    std::vector<DeviationRecord> kept;
    for (DeviationRecord const& r : records)
        if (kept.empty() || kept.back().interval != r.interval)
            kept.push_back(r);
    records.swap(kept);
}

/// Two results whose common inner corner waits for its cut: the end of a meets the start of b.
struct TailCut {
    std::size_t a = 0;
    std::size_t b = 0;
};

/// The valid intervals of an input, in increasing order.
class IntervalList {
public:
    std::vector<QEL_Interval> items;

    std::size_t size() const { return items.size(); }
    QEL_Interval const& operator[](std::size_t i) const { return items[i]; }

    /// A valid stretch [a, b]: extends the last interval when it ends at a and a is no corner.
    void addStretch(double a, double b, QEL_ListOfDouble const& corners)
    {
        if (!items.empty() && items.back().getMax() == a && !containsValue(corners, a))
            items.back()[1] = b;
        else
            items.emplace_back(a, b);
    }

    /// The search range of interval i: backwards (or forwards) over neighbours that meet it away
    /// from a corner.
    ///@{
    QEL_Interval rangeBackwards(std::size_t i, QEL_ListOfDouble const& corners) const
    {
        std::size_t k = i;
        while (k > 0 && items[k - 1].getMax() == items[k].getMin() && !containsValue(corners, items[k].getMin()))
            --k;
        return QEL_Interval(items[k].getMin(), items[i].getMax());
    }
    QEL_Interval rangeForwards(std::size_t j, QEL_ListOfDouble const& corners) const
    {
        std::size_t k = j;
        while (k + 1 < items.size() && items[k].getMax() == items[k + 1].getMin() &&
               !containsValue(corners, items[k].getMax()))
            ++k;
        return QEL_Interval(items[j].getMin(), items[k].getMax());
    }
    ///@}

    /// Going backwards from i, intervals without p are removed (the first is never tested); the
    /// one reached ends at p. Returns the index reached.
    std::size_t cutEndAt(std::size_t i, double p)
    {
        while (i > 0 && !items[i].contains(p)) {
            items.erase(items.begin() + static_cast<std::ptrdiff_t>(i));
            --i;
        }
        items[i][1] = p;
        return i;
    }

    /// Going forwards from j, intervals without p are removed while one follows (or, with
    /// keepOne, while more than one remains); the one reached starts at p. Returns its index.
    std::size_t cutStartAt(std::size_t j, double p, bool keepOne)
    {
        while (j < items.size() && !items[j].contains(p)) {
            const bool last = keepOne ? items.size() <= 1 : j + 1 >= items.size();
            if (last)
                break;
            items.erase(items.begin() + static_cast<std::ptrdiff_t>(j));
        }
        if (j < items.size())
            items[j][0] = p;
        return j;
    }

    void insert(std::size_t at, QEL_Interval const& interval)
    {
        items.insert(items.begin() + static_cast<std::ptrdiff_t>(at), interval);
    }

    /// Collapsed and reversed intervals go; the rest are split at the joints strictly inside.
    void finish(QEL_ListOfDouble const& joints)
    {
        std::vector<QEL_Interval> out;
        for (QEL_Interval const& iv : items) {
            if (!(iv[1] > iv[0]))
                continue;
            double start = iv[0];
            for (double j : joints.Vector())
                if (j > start && j < iv[1]) {
                    out.emplace_back(start, j);
                    start = j;
                }
            out.emplace_back(start, iv[1]);
        }
        items.swap(out);
    }
};

/// The valid intervals between consecutive splits: the stretches whose offset runs forward at
/// their middles. False when there is none.
template <class Forward>
bool forwardIntervals(QEL_ListOfDouble const& splits, QEL_ListOfDouble const& corners, Forward const& forward,
                      IntervalList& intervals)
{
    for (std::size_t i = 0; i + 1 < splits.size(); ++i)
        if (splits[i + 1] > splits[i] && forward(0.5 * (splits[i] + splits[i + 1])))
            intervals.addStretch(splits[i], splits[i + 1], corners);
    return intervals.size() > 0;
}

/// A crossing of a plane curve with itself: its parameters on the two stretches searched.
struct SelfCrossing {
    double onI = 0;
    double onJ = 0;
};

/// The crossings of the stretch rangeI of a plane curve with its stretch rangeJ. Both stretches are
/// sampled by polygons that grow dense towards their ends (where loops and tails cross), every pair
/// of segments that are not neighbours on the curve is tested, and each crossing of two segments is
/// polished by Newton steps on the curve. eval(u, side, p, dp) gives the point and, unless dp is
/// null, the derivative;
/// a stretch is evaluated from above at its start and from below elsewhere, so a stretch must not
/// reach over a jump of the curve. Empty when the curve cannot be evaluated.
template <class Eval>
std::vector<SelfCrossing> selfCrossings(Eval const& eval, QEL_Interval const& rangeI, QEL_Interval const& rangeJ,
                                        std::size_t count = 600)
{
    struct Polygon {
        std::vector<double> u;
        std::vector<QEL_2dPoint> p;
    };
    auto sample = [&](QEL_Interval const& range, Polygon& poly) {
        const double a = range.getMin(), b = range.getMax();
        if (!(b > a))
            return false;
        for (std::size_t k = 0; k <= count; ++k) {
            // Chebyshev spacing, exact at both ends.
            const double c = 0.5 - 0.5 * std::cos(M_PI * static_cast<double>(k) / static_cast<double>(count));
            const double u = k == 0 ? a : k == count ? b : a + c * (b - a);
            QEL_2dPoint p;
            if (!eval(u, k == 0 ? QEL_LIMIT_FROM_ABOVE : QEL_LIMIT_FROM_BELOW, p, nullptr) || !std::isfinite(p.x) ||
                !std::isfinite(p.y))
                return false;
            poly.u.push_back(u);
            poly.p.push_back(p);
        }
        return true;
    };
    std::vector<SelfCrossing> found;
    Polygon A, B;
    if (!sample(rangeI, A) || !sample(rangeJ, B))
        return found;
    auto side = [](QEL_2dPoint const& a, QEL_2dPoint const& b, QEL_2dPoint const& c) {
        return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    };
    auto below = [&eval](double u, QEL_2dPoint& p, QEL_2dVector& dp) { return eval(u, QEL_LIMIT_FROM_BELOW, p, &dp); };
    for (std::size_t i = 0; i + 1 < A.u.size(); ++i) {
        const QEL_2dPoint& a0 = A.p[i];
        const QEL_2dPoint& a1 = A.p[i + 1];
        const double minX = std::min(a0.x, a1.x), maxX = std::max(a0.x, a1.x);
        const double minY = std::min(a0.y, a1.y), maxY = std::max(a0.y, a1.y);
        for (std::size_t j = 0; j + 1 < B.u.size(); ++j) {
            // Segments that share a stretch of the curve, or touch on it, are no crossing.
            if (B.u[j] <= A.u[i + 1] && B.u[j + 1] >= A.u[i])
                continue;
            const QEL_2dPoint& b0 = B.p[j];
            const QEL_2dPoint& b1 = B.p[j + 1];
            if (std::max(b0.x, b1.x) < minX || std::min(b0.x, b1.x) > maxX || std::max(b0.y, b1.y) < minY ||
                std::min(b0.y, b1.y) > maxY)
                continue;
            const double s0 = side(a0, a1, b0), s1 = side(a0, a1, b1);
            const double t0 = side(b0, b1, a0), t1 = side(b0, b1, a1);
            if (!(s0 * s1 <= 0 && t0 * t1 <= 0) || s0 == s1 || t0 == t1)
                continue;
            const double sa = t0 / (t0 - t1), sb = s0 / (s0 - s1);
            double ua = A.u[i] + sa * (A.u[i + 1] - A.u[i]);
            double ub = B.u[j] + sb * (B.u[j + 1] - B.u[j]);
            const QEL_Interval nearA(A.u[i > 0 ? i - 1 : 0], A.u[std::min(i + 2, A.u.size() - 1)]);
            const QEL_Interval nearB(B.u[j > 0 ? j - 1 : 0], B.u[std::min(j + 2, B.u.size() - 1)]);
            // Newton steps from the chord crossing, kept near the two segments.
            newtonCrossing(below, below, ua, ub, 12,
                           [&](double a, double b) { return nearA.contains(a) && nearB.contains(b); });
            bool repeated = false;
            for (SelfCrossing const& c : found)
                repeated = repeated || (std::fabs(c.onI - ua) <= 1e-9 * (1 + std::fabs(ua)) &&
                                        std::fabs(c.onJ - ub) <= 1e-9 * (1 + std::fabs(ub)));
            if (!repeated)
                found.push_back({ua, ub});
            // A curve that runs over itself crosses at nearly every segment pair: the crossings
            // found so far stand for it, and the quadratic repeat test stays bounded.
            if (found.size() >= count)
                return found;
        }
    }
    return found;
}

/// Of the crossings that accept(onI, onJ) takes, the one that cuts least of the curve: the nearest
/// to the end of I plus the nearest to the start of J. False when none is taken.
template <class Accept>
bool nearestCrossing(std::vector<SelfCrossing> const& crossings, double endOfI, double startOfJ,
                     Accept const& accept, double& pI, double& pJ)
{
    double best = 0;
    bool any = false;
    for (SelfCrossing const& c : crossings) {
        if (!accept(c.onI, c.onJ))
            continue;
        const double cost = std::fabs(endOfI - c.onI) + std::fabs(c.onJ - startOfJ);
        if (!any || cost < best) {
            any = true;
            best = cost;
            pI = c.onI;
            pJ = c.onJ;
        }
    }
    return any;
}

/// Loops and tails between consecutive intervals and, for a closed input, across the seam (D holds
/// one period of the list), as for cutLoopsAndTails.
template <class Crossings>
void cutInOrder(IntervalList& intervals, QEL_Interval const& D, bool closed, bool loopCutting, bool tailCutting,
                QEL_ListOfDouble const& corners, QEL_ListOfDouble& innerCorners, bool& seamBreak, bool& seamInner,
                bool& uncutLoop, Crossings const& crossings)
{
    // Loops and tails between consecutive intervals.
    for (std::size_t i = 0; i + 1 < intervals.size(); ++i) {
        const QEL_Interval I = intervals[i], J = intervals[i + 1];
        const bool gap = I.getMax() < J.getMin();
        const bool loop = loopCutting && gap;
        const bool tail = tailCutting && I.getMax() == J.getMin() && containsValue(innerCorners, I.getMax());
        bool cut = false;
        if (loop || tail) {
            const QEL_Interval rangeI = intervals.rangeBackwards(i, corners);
            const QEL_Interval rangeJ = intervals.rangeForwards(i + 1, corners);
            double pI = 0, pJ = 0;
            if (nearestCrossing(crossings(rangeI, rangeJ), I.getMax(), J.getMin(),
                                [](double a, double b) { return a < b; }, pI, pJ)) {
                const double corner = I.getMax();
                const std::size_t reached = intervals.cutEndAt(i, pI);
                intervals.cutStartAt(reached + 1, pJ, false);
                i = reached;
                cut = true;
                if (tail)
                    innerCorners.RemoveValue(corner);
            } else if (loop) {
                uncutLoop = true;
            }
        }
        if (!cut && gap && i + 1 < intervals.size()) {
            intervals.insert(i + 1, QEL_Interval(intervals[i].getMax(), intervals[i + 1].getMin()));
            ++i;
        }
    }
    // The seam of a closed input. A single interval short of the whole domain takes both
    // roles, so the stretch around the seam is cut or kept, never closed over.
    if (closed && intervals.size() >= 1) {
        const std::size_t last = intervals.size() - 1;
        const bool shortOfDomain = intervals[last].getMax() < D.getMax() || intervals[0].getMin() > D.getMin();
        const bool loop = loopCutting && shortOfDomain;
        const bool tail = intervals.size() > 1 && tailCutting && !shortOfDomain && seamInner;
        bool cut = false;
        if (loop || tail) {
            QEL_Interval const I = intervals[last], J = intervals[0];
            const QEL_Interval rangeI = intervals.rangeBackwards(last, corners);
            const QEL_Interval rangeJ = intervals.rangeForwards(0, corners);
            // One interval cut against itself keeps the stretch between its start and its end cut.
            auto accept = [last](double a, double b) { return last > 0 || b < a; };
            double pI = 0, pJ = 0;
            if (nearestCrossing(crossings(rangeI, rangeJ), I.getMax(), J.getMin(), accept, pI, pJ)) {
                intervals.cutEndAt(last, pI);
                intervals.cutStartAt(0, pJ, true);
                cut = true;
                if (tail)
                    seamInner = false;
            } else if (loop) {
                uncutLoop = true;
            }
        }
        if (!cut && shortOfDomain) {
            if (intervals[0].getMin() > D.getMin())
                intervals.insert(0, QEL_Interval(D.getMin(), intervals[0].getMin()));
            if (intervals[intervals.size() - 1].getMax() < D.getMax())
                intervals.insert(intervals.size(), QEL_Interval(intervals[intervals.size() - 1].getMax(), D.getMax()));
        }
        // The seam is a break for the closing whenever it was cut or kept as its own stretch.
        if (shortOfDomain)
            seamBreak = true;
    }
}

/// Loops and tails between consecutive intervals and, for a closed input, across the seam: the
/// neighbouring stretches are cut at the self-intersection of the offset nearest to them, else the
/// stretch between them stays as an interval of its own. crossings(rangeI, rangeJ) gives the
/// crossings of the offset over rangeI with the offset over rangeJ (selfCrossings); for a closed
/// input its ranges may reach one period beyond D, where the curve repeats. A loop that cannot be
/// cut with loopCutting on sets uncutLoop.
///
/// A smooth seam inside a forward stretch would split that stretch in two, neither long enough to
/// reach the crossing of the loop beside it: the first interval is then moved one period on behind
/// the last, the list cut as it stands (its own ends now lie in a gap), and mapped back into D.
template <class Crossings>
void cutLoopsAndTails(IntervalList& intervals, QEL_Interval const& D, bool closed, bool loopCutting,
                      bool tailCutting, QEL_ListOfDouble const& corners, QEL_ListOfDouble& innerCorners,
                      bool& seamBreak, bool& seamInner, bool& uncutLoop, Crossings const& crossings)
{
    uncutLoop = false;
    const std::size_t n = intervals.size();
    bool cornerInFirst = false;
    for (double c : corners.Vector())
        cornerInFirst = cornerInFirst || (n > 0 && c <= intervals[0].getMax());
    const bool rotate = closed && !seamBreak && n >= 2 && !cornerInFirst && intervals[0].getMin() == D.getMin() &&
                        intervals[n - 1].getMax() == D.getMax();
    if (!rotate) {
        cutInOrder(intervals, D, closed, loopCutting, tailCutting, corners, innerCorners, seamBreak, seamInner,
                   uncutLoop, crossings);
        return;
    }
    const double period = D.getLength();
    intervals.items.back()[1] = intervals[0].getMax() + period;
    intervals.items.erase(intervals.items.begin());
    const QEL_Interval cycle(intervals[0].getMin(), intervals[0].getMin() + period);
    bool cycleBreak = false, cycleInner = false;
    cutInOrder(intervals, cycle, closed, loopCutting, tailCutting, corners, innerCorners, cycleBreak, cycleInner,
               uncutLoop, crossings);
    // Back into D: what lies beyond its end moves one period back to the front.
    std::vector<QEL_Interval> front, back;
    for (QEL_Interval const& iv : intervals.items) {
        if (iv.getMin() >= D.getMax()) {
            front.emplace_back(iv.getMin() - period, iv.getMax() - period);
        } else if (iv.getMax() > D.getMax()) {
            front.emplace_back(D.getMin(), iv.getMax() - period);
            back.emplace_back(iv.getMin(), D.getMax());
        } else {
            back.push_back(iv);
        }
    }
    front.insert(front.end(), back.begin(), back.end());
    intervals.items.swap(front);
}

/// The inner corners that could not be cut before the approximation, cut on chains of the results:
/// each recorded pair is grown into two plane chains over the results that touch it, the chains
/// are intersected and the results trimmed and connected there; results lying wholly inside an
/// overlap go. imagesOf(result) gives the plane curves of a result's segments with their domains
/// in the result.
template <class Results, class ImagesOf>
class DeferredTailCutter {
public:
    DeferredTailCutter(Results& results, double tol, ImagesOf const& imagesOf)
        : m_results(results), m_tol(tol), m_imagesOf(imagesOf)
    {
    }

    /// One segment of a chain of result images: the result it came from and its own domain there.
    struct ChainPart {
        std::size_t result;
        QEL_Interval domain;
    };

    /// Adds the images of a result at the start or the end of a chain; false when one is refused.
    bool extendChain(QEL_CompositeCurve2d_ptr& chain, std::vector<ChainPart>& parts, std::size_t result,
                     bool atStart) const
    {
        auto images = m_imagesOf(m_results[result]);
        if (images.empty())
            return false;
        const double tol = m_tol;
        if (atStart) {
            for (std::size_t k = images.size(); k-- > 0;) {
                if (!chain->append(images[k].first, false, true, tol))
                    return false;
                parts.insert(parts.begin(), {result, images[k].second});
            }
        } else {
            for (auto const& image : images) {
                if (!chain->append(image.first, false, false, tol))
                    return false;
                parts.push_back({result, image.second});
            }
        }
        return true;
    }

    /// The result and its parameter at a chain parameter.
    bool locate(QEL_CompositeCurve2d_ptr const& chain, std::vector<ChainPart> const& parts, double t,
                std::size_t& result, double& u) const
    {
        const std::size_t k = chain->getSegmentIndexForParameter(t, QEL_LIMIT_FROM_BELOW);
        if (k >= parts.size())
            return false;
        const QEL_Interval inChain = chain->getSegment(k)->getDomain();
        result = parts[k].result;
        u = parts[k].domain.getValueAtBarycentricCoordinate(inChain.getBarycentricCoordinateOf(t));
        return std::isfinite(u);
    }

    void run(std::vector<TailCut>& tailCuts)
    {
        if (tailCuts.empty())
            return;
        const std::size_t n = m_results.size();
        const double tol = m_tol;
        for (std::size_t r = 0; r < n; ++r)
            m_results[r]->smoothParameterization(false, nullptr, nullptr);
        struct Cut {
            std::size_t a, b;
            double ta, tb;
        };
        std::vector<Cut> cuts;
        std::vector<bool> removed(n, false), dropped(tailCuts.size(), false);
        auto markBetween = [&](std::size_t a, std::size_t b) {
            for (std::size_t k = (a + 1) % n; k != b && k != a; k = (k + 1) % n)
                removed[k] = true;
        };
        for (std::size_t p = 0; p < tailCuts.size(); ++p) {
            const std::size_t a = tailCuts[p].a, b = tailCuts[p].b;
            if (a >= n || b >= n)
                continue;
            QEL_CompositeCurve2d_ptr A, B;
            A.Create(new QEL_CompositeCurve2d());
            B.Create(new QEL_CompositeCurve2d());
            std::vector<ChainPart> partsA, partsB;
            if (!extendChain(A, partsA, a, false) || !extendChain(B, partsB, b, false))
                continue;
            for (std::size_t k = (a + n - 1) % n, steps = 1; steps < n; k = (k + n - 1) % n, ++steps) {
                auto images = m_imagesOf(m_results[k]);
                if (images.empty() || images.back().first->getPointAtEnd().Dist(A->getPointAtStart()) > tol ||
                    !extendChain(A, partsA, k, true))
                    break;
            }
            for (std::size_t k = (b + 1) % n, steps = 1; steps < n; k = (k + 1) % n, ++steps) {
                auto images = m_imagesOf(m_results[k]);
                if (images.empty() || images.front().first->getPointAtStart().Dist(B->getPointAtEnd()) > tol ||
                    !extendChain(B, partsB, k, false))
                    break;
            }
            if (A->getPointAtEnd().Dist(B->getPointAtStart()) <= tol) {
                cuts.push_back({a, b, QEL_UNSET, QEL_UNSET});
                markBetween(a, b);
                continue;
            }
            const bool loop = partsA.front().result == b;
            const QEL_Interval dA = A->getDomain(), dB = B->getDomain();
            QEL_Interval rangeA(dA.getValueAtBarycentricCoordinate(loop ? 0.55 : 0.05), dA.getMax());
            QEL_Interval rangeB(dB.getMin(), dB.getValueAtBarycentricCoordinate(loop ? 0.45 : 0.95));
            QEL_2dPoint point;
            double tA = QEL_UNSET, tB = QEL_UNSET;
            const QEL_Curve2d_ptr curveA(A), curveB(B);
            std::size_t rA = 0, rB = 0;
            double uA = 0, uB = 0;
            if (QEL_DistUtils::intersectionPoint(curveA, curveB, rangeA.getValueAtBarycentricCoordinate(0.9),
                                                 rangeB.getValueAtBarycentricCoordinate(0.1), rangeA, rangeB, point,
                                                 &tA, &tB) &&
                std::isfinite(tA) && std::isfinite(tB) && tA != QEL_UNSET && tB != QEL_UNSET &&
                (refineCrossing(curveA, curveB, tA, tB), true) && locate(A, partsA, tA, rA, uA) &&
                locate(B, partsB, tB, rB, uB)) {
                cuts.push_back({rA, rB, uA, uB});
                if (rA != rB)
                    markBetween(rA, rB);
            } else if (p + 1 < tailCuts.size() && tailCuts[p + 1].a == b) {
                dropped[p] = true;
                tailCuts[p + 1].a = a;
            } else if (p == 0 && tailCuts.size() > 1 && tailCuts.back().b == a) {
                dropped[p] = true;
                tailCuts.back().b = b;
            }
        }
        for (Cut const& cut : cuts) {
            if (removed[cut.a] || removed[cut.b])
                continue;
            auto ra = m_results[cut.a];
            auto rb = m_results[cut.b];
            if (cut.a == cut.b) {
                if (cut.ta != QEL_UNSET && cut.tb != QEL_UNSET && cut.tb < cut.ta &&
                    ra->trim(QEL_Interval(cut.tb, cut.ta)))
                    QEL_NurbsCurveUtils::connectCurves(ra, ra, 0);
                continue;
            }
            const QEL_Interval da = ra->getDomain(), db = rb->getDomain();
            if (cut.ta != QEL_UNSET && cut.ta > da.getMin() && cut.ta < da.getMax())
                ra->trim(QEL_Interval(da.getMin(), cut.ta));
            if (cut.tb != QEL_UNSET && cut.tb > db.getMin() && cut.tb < db.getMax())
                rb->trim(QEL_Interval(cut.tb, db.getMax()));
            QEL_NurbsCurveUtils::connectCurves(ra, rb, 0);
        }
        for (std::size_t r = n; r-- > 0;)
            if (removed[r])
                m_results.RemovePosition(r);
    }

private:
    Results& m_results;
    double m_tol;
    ImagesOf const& m_imagesOf;
};

template <class Results, class ImagesOf>
void cutDeferredTails(Results& results, std::vector<TailCut>& tailCuts, double tol, ImagesOf const& imagesOf)
{
    DeferredTailCutter<Results, ImagesOf>(results, tol, imagesOf).run(tailCuts);
}

} // namespace offsetchain
} // namespace qel_detail
