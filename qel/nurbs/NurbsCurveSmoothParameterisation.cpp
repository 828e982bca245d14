/*
 * Evens out the speed jumps at a curve's inner pivots by moving knots, and weights where allowed,
 * while the shape stays as it is. The static helpers work on a plain knot vector K with one weight
 * factor per knot in F, and K runs ahead of the curve until it is stored back. The main method
 * first balances the weights around each pivot, then gives the ends and the unbalanced pivots
 * their old weights, and last scales the knots behind each pivot by the measured speed ratio. A
 * guard holding a copy undoes an edit that does not commit.
 */
#include "qel/nurbs/NurbsCurveBase.h"

#include <cmath>
#include <vector>

namespace {

double norm(double const* v, size_t count)
{
    double sum = 0.0;
    for (size_t i = 0; i < count; ++i)
        sum += v[i] * v[i];
    return std::sqrt(sum);
}

// x' of the Moebius map with fixed ends u0 and q and factor c, and the knot's factor.
double moebius(double x, double u0, double q, double c, double& factor)
{
    // The ends stay put, with factor 1 at u0 and c at q. For u0 = 0, q = 1, c = 2 the knot x = 0.5
    // goes to 0.25 / 0.75 = 1/3 and gets the factor 4/3.
    const double y = (q * (x - u0) / c + (q - x) * u0) / ((x - u0) / c + (q - x));
    factor = ((y - u0) * c + (q - y)) / (q - u0);
    return y;
}

} // namespace

// Maps knots from..to (inclusive) by the Moebius map (u0, q, c) into K and F; knots after `to`
// move with the change of K[to] when shiftAfter is set.
static void mapStretch(std::vector<double>& K, std::vector<double>& F, size_t from, size_t to, double u0, double q,
                       double c, bool shiftAfter)
{
    if (from > to || to >= K.size())
        return;
    // The loop overwrites K[to], and the shift needs the distance that knot moved.
    const double oldEnd = K[to];
    for (size_t i = from; i <= to; ++i)
        K[i] = moebius(K[i], u0, q, c, F[i]);
    if (shiftAfter)
        for (size_t i = to + 1; i < K.size(); ++i)
            K[i] += K[to] - oldEnd;
}

// Weights of points first..last times g and the product of their knots' factors; later points by
// the last such product.
static bool rescaleWeights(QEL_NurbsCurveBase& curve, std::vector<double> const& F, size_t first, size_t last, double g,
                           bool carry = true)
{
    const size_t n = curve.getControlPointCount();
    const size_t p = curve.getDegree();
    double product = 1.0;
    for (size_t j = first; j <= last && j < n; ++j) {
        product = g;
        // Point j depends on the p knots from j on, as the outermost knots are not stored. For p =
        // 3, factors 1, 1, 2 and g = 1 its weight doubles.
        for (size_t i = j; i < j + p && i < F.size(); ++i)
            product *= F[i];
        if (!curve.setControlWeight(j, curve.getControlWeight(j) * product))
            return false;
    }
    // One common factor for the points behind the stretch leaves the shape there unchanged.
    for (size_t j = last + 1; carry && j < n; ++j)
        if (!curve.setControlWeight(j, curve.getControlWeight(j) * product))
            return false;
    return true;
}

static bool storeKnots(QEL_NurbsCurveBase& curve, std::vector<double> const& K)
{
    QEL_ListOfDouble values;
    for (double v : K)
        values.Append(v);
    return curve.setKnotValues(values);
}

// Speed ratio |D+| / |D-| at u over the first count coordinates of the homogeneous (whole
// stride) or Cartesian derivatives; 1 when a side has no speed.
static bool pivotSpeedRatio(QEL_NurbsCurveBase const& curve, double u, bool homogeneous, double& ratio)
{
    const size_t width = homogeneous ? curve.getStride() : curve.getDimension();
    // Each buffer holds the point in its first width entries and the first derivative in the next,
    // so the norms start at offset width.
    std::vector<double> below(2 * width), above(2 * width);
    const bool ok = homogeneous ? curve.evaluateIntegral(u, below.data(), 1, QEL_LimitSide(0)) &&
                                      curve.evaluateIntegral(u, above.data(), 1, QEL_LimitSide(1))
                                : curve.evaluate(u, below.data(), 1, QEL_LimitSide(0)) &&
                                      curve.evaluate(u, above.data(), 1, QEL_LimitSide(1));
    if (!ok)
        return false;
    const double dm = norm(below.data() + width, width);
    const double dp = norm(above.data() + width, width);
    ratio = (dm > 1e-12 && dp > 1e-12 && std::isfinite(dp / dm)) ? dp / dm : 1.0;
    return true;
}

namespace {
// Puts the curve back as it was when an edit ends without committing.
class Restorer {
public:
    explicit Restorer(QEL_NurbsCurveBase& curve) : m_curve(curve), m_copy(curve) {}
    Restorer(Restorer const&) = delete;
    Restorer& operator=(Restorer const&) = delete;
    ~Restorer()
    {
        if (!m_kept)
            m_curve = m_copy;
    }
    // Whether the copy could be taken (it needs memory).
    bool ready() const { return m_copy.isValid(); }
    // The edit succeeds when it leaves a valid curve; otherwise the copy goes back.
    bool commit()
    {
        m_kept = m_curve.isValid();
        return m_kept;
    }

private:
    QEL_NurbsCurveBase& m_curve;
    QEL_NurbsCurveBase m_copy;
    bool m_kept = false;
};
} // namespace

bool QEL_NurbsCurveBase::smoothParameterization(bool keepWeights, QEL_ListOfDouble* oldBreaks,
                                                QEL_ListOfDouble* newBreaks)
{
    // Cleared before any check, so a refused call leaves no stale breaks behind.
    if (oldBreaks)
        oldBreaks->RemoveAll(true);
    if (newBreaks)
        newBreaks->RemoveAll(true);
    if (!isValid() || getSeamContinuity(1.490116119385e-8) > 0)
        return false;
    // The steps change the curve one after another: a failure on the way, or a result that is
    // no valid curve, gives the original back.
    Restorer restorer(*this);
    if (!restorer.ready())
        return false;
    const QEL_Interval domain = getDomain();
    QEL_ListOfSizeType pivots;
    if (!m_knots.getInnerPivotIndices(pivots))
        return false;
    const bool fill = oldBreaks && newBreaks;
    if (pivots.size() == 0) {
        restorer.commit();
        if (fill) {
            oldBreaks->Append(domain.getMin());
            oldBreaks->Append(domain.getMax());
            newBreaks->Append(domain.getMin());
            newBreaks->Append(domain.getMax());
        }
        return true;
    }
    const size_t p = getDegree();
    const size_t n = getControlPointCount();
    const size_t dim = m_dimension;
    const size_t count = pivots.size();
    QEL_ListOfDouble before;
    if (!getKnotValues(before))
        return false;
    std::vector<double> K(before.size());
    for (size_t i = 0; i < K.size(); ++i)
        K[i] = before[i];
    // Taken before any edit, because balancing one pivot also rescales the weights at later ones.
    std::vector<double> pivotWeights(count);
    for (size_t k = 0; k < count; ++k)
        pivotWeights[k] = getControlWeight(pivots[k]);
    const double firstWeight = getControlWeight(0);
    const double lastWeight = getControlWeight(n - 1);
    std::vector<bool> balanced(count, false);
    bool result = true;

    if (m_rational && !keepWeights) {
        std::vector<double> a(dim), b(dim), c(dim);
        for (size_t k = 0; k < count && result; ++k) {
            const size_t s = pivots[k];
            // The pivot's knot fills the p entries s..e, so point s lies on the curve. The next
            // segment ends at point sNext and knot eNext; behind the last pivot these are the last
            // point and the last knot.
            const size_t e = s + p - 1;
            const size_t sNext = k + 1 < count ? pivots[k + 1] : n - 1;
            const size_t eNext = sNext + p - 1;
            // Each continue in this loop leaves the pivot unbalanced, so that later only its
            // Cartesian speed is matched.
            if (s == 0 || s + 1 >= n || eNext >= K.size())
                continue;
            const double u0 = K[s];
            if (!getControlPoint(s - 1, a.data()) || !getControlPoint(s, b.data()) || !getControlPoint(s + 1, c.data()))
                continue;
            double d1 = 0.0, d2 = 0.0;
            for (size_t d = 0; d < dim; ++d) {
                d1 += (b[d] - a[d]) * (b[d] - a[d]);
                d2 += (c[d] - b[d]) * (c[d] - b[d]);
            }
            d1 = std::sqrt(d1);
            d2 = std::sqrt(d2);
            if (!(d1 + d2 > 0.0))
                continue;
            const double r = d1 / (d1 + d2);
            const double wPrev = getControlWeight(s - 1), wNext = getControlWeight(s + 1);
            double ws = getControlWeight(s);
            // This solves 1/target = (1 - r)/wPrev + r/wNext, which puts the weighted pivot on the
            // line between its weighted neighbours when the three points are collinear. For r =
            // 0.25, wPrev = 1, wNext = 2 it gives 2 / 1.75, about 1.143.
            double target = wNext * wPrev / (wNext * (1 - r) + wPrev * r);
            double rho = target / ws;
            if (!std::isfinite(rho) || !(rho > 0.0))
                continue;
            if (rho == 1.0) {
                balanced[k] = true;
            } else {
                double rho95 = 0.95 * rho;
                const double aMinus = K[s - 1];
                // A and B are lower limits for rho: at rho = A the left map has its pole on K[0],
                // at rho = B the right one on K[eNext]. With K[0] = 0, aMinus = 1 and u0 = 2, A is
                // 0.5. The 0.95 keeps a margin from the pole.
                const double A = (K[0] - aMinus) / (K[0] - u0);
                double B = (K[eNext] - K[s + p]) / (K[eNext] - u0);
                if (A > rho95 && B > rho95)
                    continue;
                double factor = 1.0;
                bool chosen = false;
                if (A > 1e-12 && B > 1e-12 && ((A <= rho95) != (B <= rho95)) &&
                    wNext * wPrev > ((1 - r) * A * wNext + r * B * wPrev) * ws) {
                    // Mapping the next segment by factor multiplies both B and wNext by it, so A /
                    // B makes the two limits equal.
                    factor = A / B;
                    chosen = true;
                } else if (A <= 1e-12 && B > 1e-12 && B > rho95 && 0.95 * wNext > r * B * ws) {
                    // Solved so that 0.95 times the new rho equals the new B; the condition keeps
                    // the numerator positive.
                    factor = (0.95 * wNext - r * B * ws) * wPrev / ((1 - r) * B * wNext * ws);
                    chosen = true;
                } else if (A > 1e-12 && B <= 1e-12 && A > rho95 && 0.95 * wPrev > (1 - r) * A * ws) {
                    // Here A stays fixed, and a larger wNext raises rho until 0.95 * rho meets it.
                    factor = r * A * wPrev * ws / ((0.95 * wPrev - (1 - r) * A * ws) * wNext);
                    chosen = true;
                }
                // The negated comparisons also turn down a NaN factor.
                if (chosen && (!(factor > 0.1) || !(factor < 10.0)))
                    continue;
                if (factor != 1.0) {
                    std::vector<double> F(K.size(), 1.0);
                    mapStretch(K, F, e + 1, eNext, u0, K[s + p], factor, true);
                    if (!rescaleWeights(*this, F, s, sNext, 1.0) || !storeKnots(*this, K)) {
                        result = false;
                        break;
                    }
                    // The stretch moved K[eNext] and rescaled wNext, so B, target and rho are
                    // taken anew. A still holds, as no knot before the pivot moved.
                    B = (K[eNext] - K[s + p]) / (K[eNext] - u0);
                    ws = getControlWeight(s);
                    const double wp = getControlWeight(s - 1), wn = getControlWeight(s + 1);
                    target = wn * wp / (wn * (1 - r) + wp * r);
                    rho = target / ws;
                    rho95 = 0.95 * rho;
                }
                // The factors solved above land right on the limit, hence the 1e-12 allowance for
                // rounding.
                if (rho95 + 1e-12 > A && rho95 + 1e-12 > B && std::isfinite(rho) && rho > 0.0) {
                    const double c2 = 1.0 / rho;
                    if (!setControlWeight(s, target)) {
                        result = false;
                        break;
                    }
                    std::vector<double> F(K.size(), 1.0);
                    const double b0 = K[s + p];
                    // F[s - 1] becomes 1 / rho and cancels the rho passed to rescaleWeights, so
                    // point s - 1 keeps its weight and target stays right; the same happens to
                    // point s + 1 on the other side. Starting at knot 0 takes the earlier pivots
                    // through one smooth map, which keeps their balance.
                    mapStretch(K, F, 0, s - 1, u0, aMinus, c2, false);
                    if (!rescaleWeights(*this, F, 0, s - 1, rho, false)) {
                        result = false;
                        break;
                    }
                    std::vector<double> G(K.size(), 1.0);
                    mapStretch(K, G, e + 1, eNext, u0, b0, c2, true);
                    if (!rescaleWeights(*this, G, s + 1, sNext, rho) || !storeKnots(*this, K)) {
                        result = false;
                        break;
                    }
                    balanced[k] = true;
                }
            }
            if (balanced[k]) {
                double lambda = 1.0;
                if (!pivotSpeedRatio(*this, K[s], true, lambda)) {
                    result = false;
                    break;
                }
                if (std::fabs(lambda - 1.0) > 1e-12) {
                    // Divides the speed above the pivot by lambda: with K[s] = 1 and lambda = 2 a
                    // knot at 1.5 moves to 2.
                    for (size_t i = e + 1; i < K.size(); ++i)
                        K[i] = lambda * (K[i] - K[s]) + K[s];
                    if (!storeKnots(*this, K)) {
                        result = false;
                        break;
                    }
                }
            }
        }
        if (!result)
            return false;
    }

    if (m_rational && isClamped(QEL_CURVE_BOTH_ENDS)) {
        bool allBalanced = true;
        for (size_t k = 0; k < count; ++k)
            allBalanced = allBalanced && balanced[k];
        if (allBalanced) {
            // A single map over the whole domain restores both end weights without disturbing the
            // balanced pivots. It changes the curve's own knots, so K has to be read back.
            result = setLimitWeights(firstWeight, lastWeight, nullptr);
            for (size_t i = 0; i < K.size(); ++i)
                K[i] = getKnotValue(i);
        } else {
            // Segments between unbalanced pivots take back their end weights by a Moebius map.
            std::vector<size_t> cuts(1, 0);
            std::vector<double> targets(1, firstWeight);
            for (size_t k = 0; k < count; ++k)
                if (!balanced[k]) {
                    cuts.push_back(pivots[k]);
                    targets.push_back(pivotWeights[k]);
                }
            cuts.push_back(n - 1);
            targets.push_back(lastWeight);
            // Balanced pivots are no cuts and are mapped along with the inside of their segment.
            // With keepWeights set no weight has changed, so each segment is skipped.
            for (size_t g = 0; g + 1 < cuts.size(); ++g) {
                const size_t i0 = cuts[g], i1 = cuts[g + 1];
                const double w0 = getControlWeight(i0), w1 = getControlWeight(i1);
                if (w0 == targets[g] && w1 == targets[g + 1])
                    continue;
                const double alpha = targets[g] / w0, beta = targets[g + 1] / w1;
                const double fa = K[i0 == 0 ? p - 1 : i0];
                const double fb = K[i1];
                // The p knots at the far end each carry factor, so alpha * factor^p must give
                // beta: alpha = 1, beta = 8, p = 3 gives 2.
                const double factor = std::pow(beta / alpha, 1.0 / static_cast<double>(p));
                const size_t lastKnot = i1 == n - 1 ? K.size() - 1 : i1 + p - 1;
                std::vector<double> F(K.size(), 1.0);
                for (size_t i = i0; i <= lastKnot; ++i) {
                    // Comparing exactly keeps both end runs bit for bit; rounding in the map could
                    // split a multiple knot.
                    if (K[i] == fa)
                        F[i] = 1.0;
                    else if (K[i] == fb)
                        F[i] = factor;
                    else
                        K[i] = moebius(K[i], fa, fb, factor, F[i]);
                }
                // Later segments start at a point that already has its target weight, so only the
                // first one sets its start.
                if (g == 0 && !setControlWeight(0, targets[0]))
                    return false;
                double product = alpha;
                for (size_t j = i0 + 1; j < i1; ++j) {
                    product = alpha;
                    for (size_t i = j; i < j + p; ++i)
                        product *= F[i];
                    if (!setControlWeight(j, getControlWeight(j) * product))
                        return false;
                }
                if (!setControlWeight(i1, targets[g + 1]))
                    return false;
                for (size_t j = i1 + 1; j < n; ++j)
                    if (!setControlWeight(j, getControlWeight(j) * beta))
                        return false;
            }
            result = storeKnots(*this, K);
        }
    }
    if (!result)
        return false;

    // Speed ratios at the pivots; a vanishing one-sided derivative (a repeated control point next
    // to the pivot) leaves that pivot alone.
    std::vector<double> ratio(count, 1.0);
    // All ratios are measured before K changes, while the curve still holds the same knots.
    // Scaling behind one pivot stretches both sides of the later ones alike, so their ratios stay
    // valid.
    for (size_t k = 0; k < count; ++k)
        if (!pivotSpeedRatio(*this, K[pivots[k]], balanced[k], ratio[k]))
            return false;
    for (size_t k = 0; k < count; ++k) {
        if (!(std::fabs(ratio[k] - 1.0) > 1e-12))
            continue;
        const size_t s = pivots[k];
        const double u0 = K[s];
        for (size_t i = s + p; i < K.size(); ++i)
            K[i] = (K[i] - u0) * ratio[k] + u0;
    }
    QEL_ListOfDouble values;
    for (double v : K)
        values.Append(v);
    // The stretches moved the domain's ends, so the domain read at the start is set again. This
    // happens on a copy, and m_knots changes only when both calls succeed.
    QEL_KnotVector fresh(m_knots);
    if (!fresh.setKnotValues(values) || !fresh.setDomain(domain))
        return false;
    m_knots = fresh;
    resetDerivativeCache();
    if (!restorer.commit())
        return false;

    // Filled after the commit, so a failure leaves both lists empty. Entry i of one list belongs
    // to entry i of the other, with count + 2 entries in each.
    if (fill) {
        oldBreaks->Append(domain.getMin());
        newBreaks->Append(domain.getMin());
        for (size_t k = 0; k < count; ++k) {
            oldBreaks->Append(before[pivots[k]]);
            newBreaks->Append(getKnotValue(pivots[k]));
        }
        oldBreaks->Append(domain.getMax());
        newBreaks->Append(domain.getMax());
    }
    return true;
}
