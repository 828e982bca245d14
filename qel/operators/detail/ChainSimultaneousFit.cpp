/*
 * Fits the chains one after another by approximation on a single common knot vector, which is
 * refined while a chain that counts still deviates too much. A refinement makes the fits of the
 * other chains stale, so the loop goes round until the chains have all been settled on the same
 * vector. Preparation fixes the limits, shared control point weights and symmetry first; after the
 * loop, results that still lie on an earlier vector are brought onto the final one or emptied. The
 * run object carries the working curves, the common vector, the segment lists and the deviation
 * report, and is changed along the way.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "qel/curves/detail/AngleSweep.h"
#include "qel/operators/Curve3dApproxOperator.h"
#include "qel/operators/detail/ChainApproximationRun.h"

namespace qel_detail {

// Gives an empty pointer for a null curve and for one that is not a NURBS curve, so callers test
// the result before using it.
QEL_NurbsCurve3d_ptr asNurbs(QEL_Curve3d_ptr const& c)
{
    if (c.IsNull() || !c->IsAKindOf(QEL_NurbsCurve3d::ClassName()))
        return QEL_NurbsCurve3d_ptr();
    return c->getNurbsCurve(false);
}

// Index k of the segment from values[k] up to, but not including, values[k + 1]. With values 0, 1,
// 2, x = 1 gives 1; x = 2 would give 2 but is cut to the last segment, 1. An x below the first
// value gives 0, as does a list of fewer than two values.
std::size_t segmentOf(QEL_ListOfDouble const& values, double x)
{
    const auto it = std::upper_bound(values.Vector().begin(), values.Vector().end(), x);
    const std::size_t k = static_cast<std::size_t>(it - values.Vector().begin());
    return k == 0 ? 0 : std::min(k - 1, values.size() >= 2 ? values.size() - 2 : 0);
}

namespace {

constexpr double KNOT_TOL = CHAIN_KNOT_TOL;
constexpr double BIG = CHAIN_BIG;
// Beyond this many fits every chain is accepted as it stands; no true refinement gets near it.
constexpr std::size_t MAX_FITS = 4000;

// The fit of every chain on the common knot vector and its refinement.
class FitLoop {
public:
    FitLoop(Run& run, ListOfQEL_Curve3d_ptr& curves) : r(run), o(run.o), n(run.n), B(curves) {}
    void start(bool& closed);
    void loop();
    void finish();

private:
    // Changed means the common vector is different now and chains settled on the old one must be
    // fitted again; Stopped means that the chain at hand has to be taken as it is.
    enum class Refined { Stopped, Changed };
    void controlPointWeights();
    void closedFewControlPoints();
    void symmetry();
    bool relax(std::size_t i);
    Refined refineEqually();
    Refined refineAtDeviation(std::size_t i);
    bool insert(double x, bool mirrored, double c, std::size_t k);
    void splitSegment(std::size_t k, double x);
    void accept(std::size_t i);
    // Whether the curve lies on the common knot vector (moved onto its domain), after inserting
    // the knots it lacks when asked to.
    bool onCommon(QEL_NurbsCurve3d_ptr const& c, bool insert) const;
    void resetFields();
    std::size_t spansAround(double x) const;

    // Held by reference: refinement edits the run's knot vector, segment values and lengths
    // directly.
    Run& r;
    ChainApproxOptions const& o;
    std::size_t n;
    ListOfQEL_Curve3d_ptr& B;
    QEL_Curve3dApproxOperator op;
    QEL_Interval D;
    double tau = 0.0;
    std::vector<QEL_ApproxUtils::Weight> weights;
    // One weight list for the fits of all chains. It matches the common vector's control points
    // only until a knot is added, so each such change empties it.
    QEL_ListOfDouble cpWeights;
    // Upper limit for the number of spans.
    std::size_t T = 0;
    // Highest multiplicity that refinement may give an inner knot.
    std::size_t mu = 1;
    bool symmetric = false;
    double middle = 0.0;
    // Outlives a single refinement: when a step computes no distance of its own, the symmetry test
    // falls back on the previous one.
    double lastMove = 0.0;
    // The common vector as it was when each chain was last settled. A chain is finished exactly
    // while its entry equals the current common vector.
    ListOfQEL_KnotVector F;
    // Per chain: d is the deviation of the latest fit, b that of the kept result, parResult the
    // parameter on the latest result where the deviation occurs.
    std::vector<double> d, b, parResult;
    std::vector<QEL_3dPoint> bestOnInput, bestOnResult, lastOnInput, lastOnResult;
    std::vector<QEL_Curve3d_ptr> last;
    // Per chain, the deviations before the last three knot changes, oldest first, each lowered by
    // a small margin. BIG in the unused places keeps the stall test from firing before three
    // changes.
    std::vector<std::array<double, 3>> H;
    std::vector<bool> knotChanged;
};

void FitLoop::start(bool& closed)
{
    closed = r.s >= 0;
    op.setCyclic(closed);
    op.setDeviationEvaluation(true);
    op.setDivisions(o.divisions);
    op.setIterations(o.iterations);
    op.setCompensation(o.compensation);
    D = r.common.getDomain();
    // Reads the first working curve without a test, so the run needs at least one chain and a
    // valid first curve.
    tau = r.W[0]->getParameterSnapTolerance();
    if (!isFiniteValue(tau) || tau < 0.0)
        tau = 0.0;
    lastMove = tau;
    QEL_ApproxUtils::Weight w = o.smoothingWeightsU;
    w.w3 = 0.0;
    weights.assign(n, w);
    controlPointWeights();
    // The first non-zero value wins: the requested segment count, then the requested maximum, then
    // the general limit.
    T = r.in.segments != 0 ? r.in.segments : r.in.maxSegments != 0 ? r.in.maxSegments : o.limitNSegments;
    const std::size_t degree = r.common.getDegree();
    // A knot of multiplicity m leaves degree - m continuous derivatives. For degree 3 the cap is 1
    // without multiple knots, 2 where C1 must hold, and 3 otherwise.
    mu = o.avoidMultipleKnots ? 1 : o.forceC1Approximation ? std::max<std::size_t>(1, degree - 1) : degree;
    // Has to come before the symmetry test, because it can add knots to the common vector.
    if (closed)
        closedFewControlPoints();
    symmetry();
    resetFields();
    F.RemoveAll(true);
    F.resize(n);
    d.assign(n, BIG);
    b.assign(n, BIG);
    parResult.assign(n, QEL_UNSET);
    bestOnInput.assign(n, QEL_3dPoint::Origin);
    bestOnResult.assign(n, QEL_3dPoint::Origin);
    lastOnInput.assign(n, QEL_3dPoint::Origin);
    lastOnResult.assign(n, QEL_3dPoint::Origin);
    last.assign(n, QEL_Curve3d_ptr());
    H.assign(n, {BIG, BIG, BIG});
    knotChanged.assign(n, false);
}

// Takes the weights of the first rational chain that can be brought onto the common vector and
// ignores later ones. That chain's working curve is replaced by the adapted copy, so curve and
// weights agree. Without such a chain the weight list is left untouched.
void FitLoop::controlPointWeights()
{
    for (std::size_t i = 0; i < n; ++i) {
        const QEL_NurbsCurve3d_ptr w = asNurbs(r.W[i]);
        if (w.IsNull() || !w->isRational())
            continue;
        // A copy brought onto the common knot vector stands in for the chain: same shape.
        QEL_NurbsCurve3d_ptr copy;
        copy.Create(new QEL_NurbsCurve3d(*w));
        copy->setDomain(D);
        const QEL_KnotVector& common = r.common;
        if (!copy->getKnotVector().isEqual(common, tau)) {
            // Degree, clamping and seam are matched before the knots are compared, since the
            // missing knots can only be listed between vectors of the same structure.
            if (copy->getDegree() < common.getDegree())
                copy->raiseDegree(common.getDegree());
            if (common.isClampedKnotVector(QEL_CURVE_START) && !copy->getKnotVector().isClampedKnotVector(QEL_CURVE_START))
                copy->convertToClamped(QEL_CURVE_START);
            if (common.isClampedKnotVector(QEL_CURVE_END) && !copy->getKnotVector().isClampedKnotVector(QEL_CURVE_END))
                copy->convertToClamped(QEL_CURVE_END);
            const double seamTol = r.blend() ? r.in.distanceTolerance : 1.490116119385e-8;
            if (copy->getSeamContinuity(seamTol) > r.s)
                copy->reduceSeamContinuity(r.s);
            QEL_ListOfDouble missing;
            if (!common.includes(copy->getKnotVector(), missing, tau))
                continue;
            copy->insertKnots(missing, tau, true);
            // Insertion may leave the copy short of a match; its weights would then not fit the
            // common control points, so the next chain is tried.
            if (!copy->getKnotVector().isEqual(common, tau))
                continue;
        }
        copy->getControlWeights(cpWeights);
        r.W[i] = QEL_Curve3d_ptr(copy);
        return;
    }
}

// Adds knots to a closed vector that has fewer than four control points. Two points on the domain
// 0..3 get knots at 2 and 1, degree 2 gets one in the middle of the domain, and the remaining case
// halves one of two spans.
void FitLoop::closedFewControlPoints()
{
    QEL_KnotVector& k = r.common;
    if (k.getControlPointCount() >= 4)
        return;
    const double a = D.getMin();
    const double len = D.getMax() - D.getMin();
    std::vector<std::pair<double, std::size_t>> knots;
    if (k.getDegree() == 2)
        knots.push_back({a + 0.5 * len, 0});
    else if (k.getControlPointCount() == 2)
        knots = {{a + 2.0 * len / 3.0, 0}, {a + len / 3.0, 0}};
    else if (k.getKnotValue(1) < a + 0.5 * len)
        knots.push_back({0.5 * (k.getKnotValue(1) + k.getKnotValue(2)), 1});
    else
        knots.push_back({0.5 * (k.getKnotValue(0) + k.getKnotValue(1)), 0});
    for (auto const& x : knots) {
        if (k.insertKnot(x.first, 1))
            splitSegment(segmentOf(r.values, x.first), x.first);
    }
    // Weights collected earlier were counted for the vector without these knots.
    cpWeights.RemoveAll(true);
}

// Symmetric refinement needs symmetry throughout: one reparameterised, non-NURBS or asymmetric
// chain turns it off. When it is on, knots are added in pairs mirrored at the middle of the
// domain.
void FitLoop::symmetry()
{
    symmetric = !r.mergeReparameterised && !r.out.couplingReparameterised && r.common.isSymmetric(KNOT_TOL);
    for (std::size_t i = 0; i < n && symmetric; ++i) {
        const QEL_NurbsCurve3d_ptr w = asNurbs(r.W[i]);
        symmetric = w.IsValid() && w->isSymmetric(r.in.distanceTolerance, nullptr);
    }
    middle = 0.5 * (D.getMin() + D.getMax());
}

// The report belongs to one state of the common vector. accept only ever raises the maxima, so
// they must be cleared after a knot change or old deviations would survive.
void FitLoop::resetFields()
{
    for (int k = 0; k < 2; ++k) {
        r.out.maxDeviation[k] = 0.0;
        r.out.onInput[k] = QEL_3dPoint::Origin;
        r.out.onResult[k] = QEL_3dPoint::Origin;
    }
}

// Keeps values, multiplicities and lengths in step when a knot splits segment k; this bookkeeping
// is done only with a short edge tolerance. Length is shared by parameter: a segment 0..4 of
// length 10 split at 1 becomes 2.5 and 7.5. An x on a segment end changes nothing.
void FitLoop::splitSegment(std::size_t k, double x)
{
    if (!(o.shortEdgeTolerance > 0.0) || k + 1 >= r.values.size() || k >= r.L.size())
        return;
    const double a = r.values[k];
    const double c = r.values[k + 1];
    if (!(a < x && x < c))
        return;
    const double ratio = (x - a) / (c - a);
    r.values.InsertAt(k + 1, x);
    r.multiplicities.InsertAt(k + 1, 1);
    const double old = r.L[k];
    r.L[k] = ratio * old;
    r.L.insert(r.L.begin() + static_cast<std::ptrdiff_t>(k + 1), (1.0 - ratio) * old);
}

// Lowers the smoothing of one chain by one step and returns false once nothing is left to lower.
// With w2 = 0.04 the steps are 0.02 and 0.01, then w1 is halved in the same way, then w2 drops to
// 0 and finally w1. The weights are not raised again after later knot changes.
bool FitLoop::relax(std::size_t i)
{
    QEL_ApproxUtils::Weight& w = weights[i];
    const std::size_t cp = r.common.getControlPointCount();
    const std::size_t degree = r.common.getDegree();
    const bool w2ok = r.blend() || (cp >= 4 && degree >= 3);
    const bool w1ok = r.blend() || (cp >= 3 && degree >= 2);
    if (w2ok && w.w2 > 0.01)
        w.w2 /= 2;
    else if (w1ok && w.w1 > 0.01)
        w.w1 /= 2;
    else if (w2ok && w.w2 > 0.0)
        w.w2 = 0.0;
    else if (w1ok && w.w1 > 0.0)
        w.w1 = 0.0;
    else
        return false;
    return true;
}

// Gives the segment chosen by getLessDenseSpan one more span and spreads its knots anew. Existing
// knots can move, so an earlier fit need not be convertible to the new vector.
FitLoop::Refined FitLoop::refineEqually()
{
    QEL_KnotVector& k = r.common;
    if (k.getSpanCount() >= T)
        return Refined::Stopped;
    std::size_t count = 0;
    std::size_t first = 0;
    std::size_t lastIndex = 0;
    const std::size_t seg = QEL_ApproxUtils::getLessDenseSpan(r.values, k, count, first, lastIndex);
    if (seg == QEL_KnotVector::NO_INDEX)
        return Refined::Stopped;
    ++count;
    // Length 10 cut into 4 spans gives 2.5 each; with a short edge tolerance of 3 the refinement
    // ends here.
    if (o.shortEdgeTolerance > 0.0 && seg < r.L.size() && r.L[seg] / static_cast<double>(count) < o.shortEdgeTolerance)
        return Refined::Stopped;
    const std::size_t spansBefore = k.getSpanCount();
    // The middle segment is its own mirror and is refilled once: with 4 values, segment 1 gives 2
    // * 1 + 2 = 4. Other segments are refilled together with their mirror, which takes two free
    // spans instead of one.
    if (symmetric && 2 * seg + 2 != r.values.size()) {
        if (k.getSpanCount() + 1 >= T)
            return Refined::Stopped;
        // The mirror of knot index j is knot index (knot count - 1 - j); the higher range first,
        // so that the lower one keeps its indices.
        const std::size_t top = k.getKnotCount() - 1;
        if (lastIndex > top)
            return Refined::Stopped;
        const std::size_t mFirst = top - lastIndex;
        const std::size_t mLast = top - first;
        if (mFirst > first) {
            QEL_ApproxUtils::refillSpan(k, count, mFirst, mLast);
            QEL_ApproxUtils::refillSpan(k, count, first, lastIndex);
        } else {
            QEL_ApproxUtils::refillSpan(k, count, first, lastIndex);
            QEL_ApproxUtils::refillSpan(k, count, mFirst, mLast);
        }
    } else {
        QEL_ApproxUtils::refillSpan(k, count, first, lastIndex);
    }
    // Reporting a change without a new span would make the loop fit the same vector again and
    // again.
    return k.getSpanCount() > spansBefore ? Refined::Changed : Refined::Stopped;
}

// The span count that the limit applies to. Without blend rules it covers only the piece between
// the split parameters around x: splits at 0.3 and 0.6 with x = 0.4 count the spans in 0.3..0.6. A
// failed trim falls back to the whole vector.
std::size_t FitLoop::spansAround(double x) const
{
    QEL_ListOfDouble const* split = r.out.splitParametersU;
    if (r.blend() || split == nullptr || split->size() == 0)
        return r.common.getSpanCount();
    double lo = D.getMin();
    double hi = D.getMax();
    for (std::size_t j = 0; j < split->size(); ++j) {
        const double t = (*split)[j];
        if (t <= x && t > lo)
            lo = t;
        if (t > x && t < hi)
            hi = t;
    }
    QEL_KnotVector piece = r.common;
    if (!piece.trimDomain(QEL_Interval(lo, hi), KNOT_TOL))
        return r.common.getSpanCount();
    return piece.getSpanCount();
}

// Inserts x, a parameter in segment k, and on request its mirror 2c - x; for c = 0.5, 0.2 brings
// 0.8. A refused mirror knot still returns true, as the vector has already changed.
bool FitLoop::insert(double x, bool mirrored, double c, std::size_t k)
{
    QEL_KnotVector& kv = r.common;
    if (spansAround(x) + (mirrored ? 1 : 0) >= T)
        return false;
    if (!kv.insertKnot(x, 1))
        return false;
    splitSegment(k, x);
    if (!mirrored)
        return true;
    const double y = 2.0 * c - x;
    // The segment is looked up only now, because splitting at x may have shifted the indices.
    if (kv.insertKnot(y, 1))
        splitSegment(segmentOf(r.values, y), y);
    return true;
}

// Refines near the place of the largest deviation, either by a new knot or by raising the
// multiplicity of a knot close by. Minimum distances keep new knots from crowding existing ones or
// making edges too short.
FitLoop::Refined FitLoop::refineAtDeviation(std::size_t i)
{
    QEL_KnotVector& kv = r.common;
    if (B[i].IsNull() || !isFiniteValue(parResult[i]))
        return Refined::Stopped;
    const QEL_Interval bd = B[i]->getDomain();
    const double g = bd.getMax() > bd.getMin() ? (parResult[i] - bd.getMin()) / (bd.getMax() - bd.getMin()) : 0.5;
    // The relative place, in the common domain (a leading rail keeps its own).
    const double gD = D.getMin() + g * (D.getMax() - D.getMin());
    double ratio = QEL_UNSET;
    double x = kv.getKnotOfGrevilleAbscissa(gD, &ratio);
    // The negated range test also rejects a ratio that is not a number; the deviation's own
    // parameter then serves as the knot.
    if (!isFiniteValue(x) || x < D.getMin() || x > D.getMax() || !(ratio >= 0.02 && ratio <= 0.98))
        x = gD;
    if (!isFiniteValue(x))
        return Refined::Stopped;
    x = std::max(D.getMin(), std::min(D.getMax(), x));
    QEL_ListOfDouble vals;
    QEL_ListOfSizeType mults;
    kv.getCompressedKnotVector(vals, mults);
    std::vector<double> v;
    std::vector<std::size_t> m;
    for (std::size_t j = 0; j < vals.size(); ++j) {
        if (vals[j] >= D.getMin() && vals[j] <= D.getMax()) {
            v.push_back(vals[j]);
            m.push_back(mults[j]);
        }
    }
    if (v.size() < 2)
        return Refined::Stopped;
    const double f0 = r.tm;
    // Share of segment k taken up by the shortest permitted edge: tolerance 2 on length 10 gives
    // 0.2. Above 0.5 the segment cannot be cut into two pieces that are both long enough.
    auto shortShare = [&](std::size_t k) {
        return o.shortEdgeTolerance > 0.0 && k < r.L.size() && r.L[k] > 0.0 ? o.shortEdgeTolerance / r.L[k] : 0.0;
    };
    auto multOf = [&](double t) -> std::size_t {
        for (std::size_t j = 0; j < v.size(); ++j) {
            if (v[j] == t)
                return m[j];
        }
        return 0;
    };
    bool raise = false;
    std::size_t mult = 0;
    double move = lastMove;
    std::size_t k = segmentOf(r.values, x);
    const std::size_t at = static_cast<std::size_t>(std::lower_bound(v.begin(), v.end(), x) - v.begin());
    const bool isKnot = at < v.size() && v[at] == x;
    if (x <= v.front()) {
        // No knot is added on a domain end; x moves inwards by a share of the first span.
        const double rs = shortShare(0);
        if (rs > 0.5)
            return Refined::Stopped;
        const double f = std::max(rs, f0);
        move = (v[1] - x) * f;
        x += move;
        k = 0;
    } else if (x >= v.back()) {
        const double rs = shortShare(r.L.empty() ? 0 : r.L.size() - 1);
        if (rs > 0.5)
            return Refined::Stopped;
        const double f = std::max(rs, f0);
        move = (x - v[v.size() - 2]) * f;
        x -= move;
    } else if (!isKnot) {
        const double a = v[at - 1];
        const double bb = v[at];
        const double rs = shortShare(k);
        // No room for a cut, so the nearer knot is raised instead, the upper one at equal
        // distance.
        if (rs > 0.5) {
            x = bb - x > x - a ? a : bb;
            mult = multOf(x) + 1;
            if (mult > mu)
                return Refined::Stopped;
            raise = true;
        } else {
            const double dd = (bb - a) * std::max(rs, f0);
            move = dd;
            // On a span 0..1 with dd = 0.2, x = 0.05 goes to the knot at 0, x = 0.15 moves out to
            // 0.2, and x = 0.5 stays. A domain end or a knot already at the highest multiplicity
            // is not raised; x then goes to distance dd from it.
            if (dd / 2 > x - a) {
                mult = multOf(a) + 1;
                if (a == D.getMin() || mult > mu)
                    x = a + dd;
                else {
                    x = a;
                    raise = true;
                }
            } else if (dd / 2 > bb - x) {
                mult = multOf(bb) + 1;
                if (bb == D.getMax() || mult > mu)
                    x = bb - dd;
                else {
                    x = bb;
                    raise = true;
                }
            } else if (dd > x - a) {
                x = a + dd;
            } else if (dd > bb - x) {
                x = bb - dd;
            }
        }
    } else {
        // Both neighbours exist, because x lies strictly between the first and last knot here.
        const double a = v[at - 1];
        const double bb = v[at + 1];
        mult = m[at] + 1;
        const bool towardsB = bb - x < x - a;
        const double rs = shortShare(towardsB && k > 0 ? k - 1 : k);
        if (mult <= mu)
            raise = true;
        else if (rs > 0.5)
            return Refined::Stopped;
        else {
            const double f = std::max(rs, f0);
            // A full knot sends x into the wider neighbouring span: between 0 and 1, x = 0.7 with
            // f = 0.2 moves back by 0.14 to 0.56.
            move = towardsB ? (x - a) * f : (bb - x) * f;
            x = towardsB ? x - move : x + move;
        }
    }
    lastMove = move;
    bool mirrored = false;
    if (symmetric) {
        // Closer to the middle than half a move, x and its mirror would lie less than one move
        // apart, so a single knot in the middle replaces the pair.
        if (std::fabs(x - middle) < move / 2)
            x = middle;
        mirrored = x != middle;
    }
    if (raise) {
        // Raising a multiplicity adds no span, which is why the span limit is not consulted on
        // this path.
        if (!kv.setKnotValueMultiplicity(x, mult))
            return Refined::Stopped;
        if (mirrored)
            kv.setKnotValueMultiplicity(2.0 * middle - x, mult);
        return Refined::Changed;
    }
    return insert(x, mirrored, middle, k) ? Refined::Changed : Refined::Stopped;
}

bool FitLoop::onCommon(QEL_NurbsCurve3d_ptr const& c, bool insert) const
{
    // The comparison is made on the curve's own domain, since a result need not share the common
    // one. Missing knots go into c itself, so the curve passed in changes although the method is
    // const.
    QEL_KnotVector moved = r.common;
    if (c.IsNull() || !moved.setDomain(c->getDomain()))
        return false;
    if (c->getKnotVector().isEqual(moved, tau))
        return true;
    QEL_ListOfDouble missing;
    return insert && moved.includes(c->getKnotVector(), missing, tau) && c->insertKnots(missing, tau, true) &&
           c->getKnotVector().isEqual(moved, tau);
}

void FitLoop::finish()
{
    // A chain whose last fits failed keeps an earlier result: onto the final knot vector, or none.
    for (std::size_t i = 0; i < n; ++i) {
        if (B[i].IsValid() && !onCommon(asNurbs(B[i]), true))
            B[i] = QEL_Curve3d_ptr();
    }
}

// Settles a chain on the current vector and enters its deviation in the report.
void FitLoop::accept(std::size_t i)
{
    const QEL_NurbsCurve3d_ptr best = asNurbs(B[i]);
    if (best.IsValid() && r.common.getKnotCount() > best->getKnotVector().getKnotCount()) {
        // With knots added at the deviation, the older best result can take the missing knots
        // without changing shape, so its deviation stays valid. Equally spaced refinement moves
        // knots, so the latest fit is taken there even if it deviates more.
        if (!o.addEquallySpacedKnots) {
            onCommon(best, true);
        } else if (last[i].IsValid()) {
            B[i] = last[i];
            b[i] = d[i];
            bestOnInput[i] = lastOnInput[i];
            bestOnResult[i] = lastOnResult[i];
        }
    }
    F[i] = r.common;
    // Blend rules report chain 0 and the rest separately; otherwise all chains share the first
    // entry.
    const std::size_t field = r.blend() ? std::min<std::size_t>(i, 1) : 0;
    if (B[i].IsValid() && b[i] != BIG && b[i] > r.out.maxDeviation[field]) {
        r.out.maxDeviation[field] = b[i];
        r.out.onInput[field] = bestOnInput[i];
        r.out.onResult[field] = bestOnResult[i];
    }
}

// Per chain: fit, keep the better result, then accept it, lower the smoothing or refine the knots.
// Both of the latter fit the same chain again before moving on.
void FitLoop::loop()
{
    const double tol = o.deviationTolerance;
    const double margin = 0.01 * tol;
    std::size_t i = 0;
    for (;;) {
        // A later chain may have changed the vector after earlier ones were settled, so one pass
        // is enough only if all entries still match.
        if (i == n) {
            bool done = true;
            for (std::size_t j = 0; j < n && done; ++j)
                done = F[j] == r.common;
            if (done)
                return;
            i = 0;
        }
        if (F[i] == r.common) {
            ++i;
            continue;
        }
        if (r.out.fits >= MAX_FITS) {
            accept(i);
            ++i;
            continue;
        }
        op.setKnotVector(r.common);
        op.setControlPointWeights(cpWeights);
        op.setSmoothingWeights(weights[i]);
        op.setInputCurve(r.W[i]);
        if (r.reparameterised[i])
            op.setDiscMethod(o.correlationType, o.correlationParameter);
        else
            op.setDiscMethod(QEL_ApproxUtils::KeepParameters, QEL_UNSET);
        ++r.out.fits;
        // A failed fit settles the chain without a report entry; whatever result it had before is
        // kept.
        if (!op.run() || op.getResult().IsNull()) {
            F[i] = r.common;
            ++i;
            continue;
        }
        // Must run before d[i] is overwritten below: it stores the deviation from before the knot
        // change.
        if (knotChanged[i]) {
            H[i][0] = H[i][1];
            H[i][1] = H[i][2];
            H[i][2] = d[i] - margin;
            knotChanged[i] = false;
        }
        last[i] = op.getResult();
        double parInput = QEL_UNSET;
        d[i] = op.getResultDeviation(&lastOnResult[i], &lastOnInput[i], &parResult[i], &parInput);
        if (!isFiniteValue(d[i]))
            d[i] = BIG;
        if (d[i] < b[i] || B[i].IsNull()) {
            B[i] = last[i];
            b[i] = d[i];
            bestOnInput[i] = lastOnInput[i];
            bestOnResult[i] = lastOnResult[i];
        }
        const bool follower = r.in.leading < n && i != r.in.leading;
        // The last condition detects a stall. With tolerance 0.01 the margin is 0.0001; earlier
        // deviations 0.0300, 0.02995 and 0.02996 are stored as 0.0299, 0.02985 and 0.02986, so a
        // new 0.02998 exceeds all three and ends the refinement. With a leading chain, the others
        // are accepted at any deviation.
        if (!(tol > 0.0) || follower || d[i] <= tol || (d[i] > H[i][0] && d[i] > H[i][1] && d[i] > H[i][2])) {
            accept(i);
            ++i;
            continue;
        }
        // Smoothing is used up before knots are added: it affects this chain alone, while a new
        // knot makes all chains fit again.
        if (relax(i))
            continue;
        const Refined refined = o.addEquallySpacedKnots ? refineEqually() : refineAtDeviation(i);
        if (refined == Refined::Stopped) {
            accept(i);
            ++i;
            continue;
        }
        resetFields();
        cpWeights.RemoveAll(true);
        knotChanged[i] = true;
    }
}

} // namespace

// The caller provides curves with one entry per chain, since the loop indexes the list without
// resizing it. An entry can come out empty when no usable result lies on the final vector.
void fitChains(Run& run, bool& closed, ListOfQEL_Curve3d_ptr& curves)
{
    FitLoop fit(run, curves);
    fit.start(closed);
    fit.loop();
    fit.finish();
}

} // namespace qel_detail
