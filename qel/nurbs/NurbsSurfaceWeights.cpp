/*
 * Switches a surface between plain and homogeneous points and adjusts weights or knots to reach
 * given end weights or an even parameter speed. Both setLimitWeights overloads measure the present
 * end weights, derive a scale s and a Moebius factor q from them, and leave the change of knots
 * and net to applyMoebius. removeArtificialWeights combines the test of isTrueRational with
 * setRational. smoothParameterization moves knots only and never writes a control point. Changes
 * to net or knots are followed by touch().
 */
#include "qel/nurbs/NurbsSurfaceBase.h"

#include "qel/math/Unset.h"
#include "qel/nurbs/detail/NurbsSurfaceKernels.h"

#include <cmath>
#include <cstring>
#include <vector>

// Rational form switches, limit weights by Moebius reparameterisation, and the smoothing of the
// parameter speed across C0 knots. None of them changes the shape.

bool QEL_NurbsSurfaceBase::setRational(bool rational)
{
    if (rational == m_rational)
        return true;
    const size_t count = getControlPointCount();
    const size_t d = m_dimension;
    // With no net to convert, only the flag is switched.
    if (!m_net || count == 0 || !hasNetStorage() || m_stride != d + (m_rational ? 1 : 0)) {
        m_rational = rational;
        touch();
        return true;
    }
    if (!rational) {
        for (size_t k = 0; k < count; ++k) {
            const double* from = m_net + k * (d + 1);
            double* to = m_net + k * d;
            // The weight is read before the point is written, and the target range ends below its
            // slot. A zero weight cannot be divided out, so such a point keeps its stored
            // coordinates.
            const double w = from[d];
            const double f = w != 0.0 ? 1.0 / w : 1.0;
            // Ascending copy: the target never runs ahead of the source.
            for (size_t c = 0; c < d; ++c)
                to[c] = w != 0.0 ? from[c] * f : from[c];
        }
        m_rational = false;
        m_stride = d;
        fillFreeSlots(count * d);
        touch();
        return true;
    }
    // Growing comes before any change, so a failed allocation leaves the non-rational form usable.
    // It may also move the block, so m_net is only read afterwards.
    if (!ensureControlPointCapacity(count * (d + 1)))
        return false;
    // Runs from the last point down because each point moves up by k doubles. With d = 3, point 1
    // goes from slots 3-5 to 4-6 and would overwrite the start of point 2 at slot 6 if it went
    // first.
    for (size_t k = count; k-- > 0;) {
        std::memmove(m_net + k * (d + 1), m_net + k * d, d * sizeof(double));
        m_net[k * (d + 1) + d] = 1.0;
    }
    m_rational = true;
    m_stride = d + 1;
    fillFreeSlots(count * m_stride);
    touch();
    return true;
}

// Tells whether the weights really vary. The test is relative: weights 1 and 1.00001 have the
// ratio 0.99999 and count as varying, while 2 and 2.000001 do not.
bool QEL_NurbsSurfaceBase::isTrueRational() const
{
    if (!isValid() || !m_rational || getControlPointCount() < 2)
        return false;
    const size_t count = getControlPointCount();
    double lo = m_net[m_dimension];
    double hi = lo;
    for (size_t k = 1; k < count; ++k) {
        const double w = m_net[k * m_stride + m_dimension];
        lo = std::fmin(lo, w);
        hi = std::fmax(hi, w);
        if (lo / hi < 0.999999)
            return true;
    }
    return false;
}

// True also when there was nothing to remove or the weights vary and have to stay; an invalid
// surface gives false.
bool QEL_NurbsSurfaceBase::removeArtificialWeights()
{
    if (!isValid() || !m_rational)
        return isValid();
    if (isTrueRational())
        return true;
    return setRational(false);
}

// Maps the knots of direction o by the Moebius map of factor q and scales every weight by s times
// the product of the new-knot factors over its support. The knots are mapped as one list (a
// knot-by-knot update would be refused whenever the map moves knots past their neighbours'
// old values); a failure restores knots and net.
bool QEL_NurbsSurfaceBase::applyMoebius(size_t o, double s, double q)
{
    QEL_KnotVector& kv = m_knots[o];
    const QEL_Interval domain = kv.getDomain();
    const double a0 = domain[0];
    const double a1 = domain[1];
    const size_t p = kv.getDegree();
    const size_t count = kv.getKnotCount();
    QEL_ListOfDouble mapped(count);
    std::vector<double> L(count);
    for (size_t k = 0; k < count; ++k) {
        const double x = kv.getKnotValue(k);
        double y;
        // The domain ends are carried over exactly, since rounding in the formula could shift
        // them. In between, a domain of 0 to 1 with q = 2 takes x = 0.5 to 0.25 / 0.75 = 1/3.
        if (x == a0)
            y = a0;
        else if (x == a1)
            y = a1;
        else
            y = ((x - a0) * a1 / q + (a1 - x) * a0) / ((x - a0) / q + (a1 - x));
        mapped.Append(y);
        // The factor is 1 at the domain start and q at its end; for the knot at 1/3 in the example
        // above it is 2/3 + 2/3 = 4/3.
        L[k] = ((y - a0) * q + (a1 - y)) / (a1 - a0);
    }
    // Copies for the way back, taken before the first change. If the new knots are refused, the
    // net has not been touched yet.
    const QEL_KnotVector oldKnots(kv);
    const std::vector<double> oldNet(m_net, m_net + netSize());
    if (oldKnots.getKnotCount() != count || !kv.setKnotValues(mapped))
        return false;
    const size_t n = kv.getControlPointCount();
    const size_t outer = m_knots[1 - o].getControlPointCount();
    bool ok = true;
    for (size_t a = 0; a < outer && ok; ++a)
        for (size_t j = 0; j < n && ok; ++j) {
            // j counts points along o, the direction being mapped, and a counts the rows across
            // it; the weight accessors want the u index first.
            const size_t i = o == 1 ? a : j;
            const size_t jj = o == 1 ? j : a;
            double w = getControlWeight(i, jj) * s;
            // Point j depends on the p knots j to j + p - 1. In a clamped direction these are all
            // a0 for the first point and all a1 for the last, so the end weights are scaled by s
            // and by s * q^p.
            for (size_t k = j; k < j + p; ++k)
                w *= L[k];
            ok = setControlWeight(i, jj, w);
        }
    if (!ok) {
        kv = oldKnots;
        std::memcpy(m_net, oldNet.data(), oldNet.size() * sizeof(double));
    }
    touch();
    return ok;
}

// Sets the weights at both ends of the iso curve at t. factor receives q after a change and stays
// 1 on failure or when the weights already fit.
bool QEL_NurbsSurfaceBase::setLimitWeights(QEL_ParamDirection dir, double t, double w0, double w1, double* factor)
{
    if (factor)
        *factor = 1.0;
    if (!m_rational || !isDirection(dir) || !isValid())
        return false;
    const size_t o = 1 - static_cast<size_t>(dir);
    // Clamped ends are needed so that the end weights depend on the end rows alone. The negated
    // comparisons refuse NaN as well.
    if (!m_knots[o].isClampedKnotVector(QEL_CURVE_BOTH_ENDS) || !(w0 > 0.0) || !(w1 > 0.0) || !std::isfinite(w0) ||
        !std::isfinite(w1))
        return false;
    const QEL_Interval domain = m_knots[o].getDomain();
    double c[2];
    for (size_t e = 0; e < 2; ++e) {
        // dir names the direction fixed at t, so the two ends are taken from the domain of the
        // other one.
        const double u = dir == QEL_PARAM_U ? t : domain[e];
        const double v = dir == QEL_PARAM_U ? domain[e] : t;
        c[e] = getWeightAt(u, v, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW);
        if (!(c[e] > 0.0) || !std::isfinite(c[e]) || c[e] == QEL_UNSET)
            return false;
    }
    if (w0 == c[0] && w1 == c[1])
        return true;
    const double s = w0 / c[0];
    // Solves s * q^p = w1 / c[1] for q. With present weights 1 and 1, targets 2 and 8 and degree
    // 2, s = 2 and q = sqrt(8 / 2) = 2, and the far end becomes 1 * 2 * 4 = 8.
    const double q = std::pow((w1 / c[1]) / s, 1.0 / static_cast<double>(m_knots[o].getDegree()));
    if (!(q > 0.0) || !std::isfinite(q) || !std::isfinite(s) || !applyMoebius(o, s, q))
        return false;
    if (factor)
        *factor = q;
    return true;
}

// Works as the overload above, but for a side of the surface: the present weights are read from
// the two corner points of that side's row. The weights of all other rows are scaled along with
// it.
bool QEL_NurbsSurfaceBase::setLimitWeights(QEL_SurfaceSide side, double w0, double w1, double* factor)
{
    if (factor)
        *factor = 1.0;
    if (!m_rational || side < QEL_SIDE_V_MIN || side > QEL_SIDE_U_MIN || !isValid())
        return false;
    const size_t fd = side == QEL_SIDE_V_MIN || side == QEL_SIDE_V_MAX ? 1 : 0;
    const size_t o = 1 - fd;
    if (!m_knots[o].isClampedKnotVector(QEL_CURVE_BOTH_ENDS) || !(w0 > 0.0) || !(w1 > 0.0) || !std::isfinite(w0) ||
        !std::isfinite(w1))
        return false;
    const size_t row = side == QEL_SIDE_U_MAX || side == QEL_SIDE_V_MAX ? m_knots[fd].getControlPointCount() - 1 : 0;
    const size_t last = m_knots[o].getControlPointCount() - 1;
    const double c0 = fd == 0 ? getControlWeight(row, 0) : getControlWeight(0, row);
    const double c1 = fd == 0 ? getControlWeight(row, last) : getControlWeight(last, row);
    if (!(c0 > 0.0) || !(c1 > 0.0) || !std::isfinite(c0) || !std::isfinite(c1))
        return false;
    if (w0 == c0 && w1 == c1)
        return true;
    const double s = w0 / c0;
    const double q = std::pow((w1 / c1) / s, 1.0 / static_cast<double>(m_knots[o].getDegree()));
    if (!(q > 0.0) || !std::isfinite(q) || !std::isfinite(s) || !applyMoebius(o, s, q))
        return false;
    if (factor)
        *factor = q;
    return true;
}

bool QEL_NurbsSurfaceBase::smoothParameterization(QEL_ParamDirection dir, bool, QEL_ListOfDouble* oldParameters,
                                                  QEL_ListOfDouble* newParameters)
{
    if (!isDirection(dir))
        return false;
    // The lists are emptied before the validity test, so a later refusal does not leave old
    // entries in them.
    if (oldParameters)
        oldParameters->RemoveAll(true);
    if (newParameters)
        newParameters->RemoveAll(true);
    const bool record = oldParameters && newParameters;
    // A seam that is already smooth is refused, since stretching knots would change the speed at
    // one end against the other.
    if (!isValid() || getSeamContinuity(dir, 1.490116119385e-8) >= 1)
        return false;
    const size_t d = static_cast<size_t>(dir);
    const size_t o = 1 - d;
    QEL_KnotVector& kv = m_knots[d];
    const QEL_Interval domain = kv.getDomain();
    if (record) {
        oldParameters->Append(domain[0]);
        newParameters->Append(domain[0]);
    }
    QEL_ListOfDouble candidates;
    bool result = kv.getInnerDiscontinuities(candidates, 1);
    if (!result)
        candidates.RemoveAll(true);
    std::vector<double> factors;
    std::vector<double> kept;
    QEL_ListOfDouble abscissae(10);
    m_knots[o].getGrevilleAbscissae(abscissae);
    const QEL_Interval other = m_knots[o].getDomain();
    const size_t n = m_dimension;
    double work[2 * 3 * 64];
    std::vector<double> bigWork;
    double* W = work;
    if (n > 64) {
        bigWork.resize(2 * 3 * n);
        W = bigWork.data();
    }
    // A and B take the values below and above the knot: the point in the first n slots, the first
    // derivative in the next n.
    std::vector<double> A(2 * n), B(2 * n);
    for (size_t e = 0; e < candidates.size(); ++e) {
        const double x = candidates[e];
        double below = 0.0;
        double above = 0.0;
        // The speeds are summed over the Greville abscissae of the other direction, because one
        // factor has to serve the whole knot line.
        for (size_t g = 0; g < abscissae.size(); ++g) {
            if (!other.contains(abscissae[g], false) || !evaluateAcross(d, x, abscissae[g], 1, W, A.data(), B.data()))
                continue;
            for (size_t c = 0; c < n; ++c) {
                below += A[n + c] * A[n + c];
                above += B[n + c] * B[n + c];
            }
        }
        // A vanishing derivative on either side gives no usable ratio, so this knot is left alone.
        if (above <= 1e-12 || below <= 1e-12) {
            result = false;
            continue;
        }
        // Ratio of the root mean square speeds. Sums of 4 below and 16 above give f = 2, and
        // stretching the part above by 2 halves its speed to match.
        const double f = std::sqrt(above / below);
        result = true;
        if (std::fabs(f - 1.0) < 1e-12)
            continue;
        kept.push_back(x);
        factors.push_back(f);
    }
    if (!kept.empty()) {
        QEL_ListOfDouble K;
        kv.getKnotValues(K);
        const size_t p = kv.getDegree();
        std::vector<size_t> index(kept.size());
        // The search starts after the p knots up to the domain start and goes on past each find,
        // as the candidates are taken in ascending order. A value not found gets the index
        // K.size(), which the loops below skip.
        size_t from = p;
        for (size_t c = 0; c < kept.size(); ++c) {
            size_t i = from;
            while (i < K.size() && K[i] != kept[c])
                ++i;
            index[c] = i;
            from = i + p;
        }
        for (size_t c = 0; c < kept.size(); ++c)
            if (record && index[c] < K.size())
                oldParameters->Append(K[index[c]]);
        for (size_t c = 0; c < kept.size(); ++c) {
            if (index[c] >= K.size())
                continue;
            const double t0 = K[index[c]];
            // Moves everything from p places after the first copy, keeping the copies themselves.
            // For degree 2, knots 0 0 1 1 2 2 and factor 2 at 1 give 0 0 1 1 3 3. Later kinks keep
            // their speed ratio, since both their sides are stretched alike.
            for (size_t k = index[c] + p; k < K.size(); ++k)
                K[k] = (K[k] - t0) * factors[c] + t0;
        }
        // Read only after all factors are applied, because each one also shifts the later kept
        // knots.
        for (size_t c = 0; c < kept.size(); ++c)
            if (record && index[c] < K.size())
                newParameters->Append(K[index[c]]);
        result = kv.setKnotValues(K);
        touch();
    }
    if (record) {
        oldParameters->Append(domain[1]);
        // The domain is fetched again here, since the stretching moves its end while its start
        // stays.
        newParameters->Append(kv.getDomain()[1]);
    }
    return result;
}
