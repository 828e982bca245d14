/*
 * Converts between weighted and plain point storage in place, and changes the end weights of a
 * clamped curve while keeping its shape. Rational points take one slot more than the dimension,
 * with coordinates stored times the weight, so each conversion has to shift the points and update
 * flag and stride together. The derivative cache is reset after each such change.
 */
#include "qel/nurbs/NurbsCurveBase.h"

#include "qel/math/Unset.h"

#include <cmath>
#include <cstring>
#include <vector>

// Switching between rational and polynomial storage, and weight changes that keep the shape.

void QEL_NurbsCurveBase::dropWeights()
{
    const size_t n = getControlPointCount();
    const size_t d = m_dimension;
    for (size_t i = 0; i < n; ++i) {
        const double* from = m_cp + i * (d + 1);
        double* to = m_cp + i * d;
        const double w = from[d];
        // A zero weight cannot be divided out, so its coordinates are copied as they are.
        const double f = w != 0.0 ? 1.0 / w : 1.0;
        // Ascending copy: the target never runs ahead of the source.
        for (size_t c = 0; c < d; ++c)
            to[c] = f == 1.0 ? from[c] : from[c] * f;
    }
    m_rational = false;
    m_stride = d;
    fillFreeSlots(n * d);
    resetDerivativeCache();
}

bool QEL_NurbsCurveBase::setRational(bool rational)
{
    if (rational == m_rational)
        return true;
    const size_t n = getControlPointCount();
    const size_t d = m_dimension;
    // Without usable points there is nothing to convert, and only the flag changes.
    if (!m_cp || n == 0 || m_stride != d + (m_rational ? 1 : 0) || !hasPointStorage()) {
        m_rational = rational;
        resetDerivativeCache();
        return true;
    }
    if (!rational) {
        dropWeights();
        return true;
    }
    if (!ensureControlPointCapacity(n * (d + 1)))
        return false;
    // Points grow from d to d + 1 slots, so the last one moves first; going forward would
    // overwrite points not yet moved.
    for (size_t i = n; i-- > 0;) {
        std::memmove(m_cp + i * (d + 1), m_cp + i * d, d * sizeof(double));
        m_cp[i * (d + 1) + d] = 1.0;
    }
    m_rational = true;
    m_stride = d + 1;
    fillFreeSlots(n * m_stride);
    resetDerivativeCache();
    return true;
}

bool QEL_NurbsCurveBase::removeArtificialWeights()
{
    if (!isValid())
        return false;
    if (!m_rational || isTrueRational())
        return true;
    dropWeights();
    return true;
}

bool QEL_NurbsCurveBase::setLimitWeights(double w0, double wn, double* factor)
{
    if (factor)
        *factor = 1.0;
    if (!isValid() || !m_rational || !m_knots.isClampedKnotVector(QEL_CURVE_BOTH_ENDS) || !(w0 > 0.0) ||
        !(wn > 0.0) || !std::isfinite(w0) || !std::isfinite(wn))
        return false;
    const size_t n = getControlPointCount();
    const size_t p = getDegree();
    const double W0 = getControlWeight(0);
    const double Wn = getControlWeight(n - 1);
    if (!(W0 > 0.0) || !(Wn > 0.0))
        return false;
    if (w0 == W0 && wn == Wn)
        return true;
    const double s = w0 / W0;
    // s scales all weights and c is the factor of each of the p knots at the far end, so s * c^p
    // must equal wn / Wn. From weights 1 and 1 to 2 and 16 with p = 3, s is 2 and c is the cube
    // root of 8, again 2.
    const double c = std::pow((wn / Wn) / s, 1.0 / static_cast<double>(p));
    if (!(c > 0.0) || !std::isfinite(c))
        return false;

    const QEL_Interval domain = getDomain();
    const double a = domain[0];
    const double b = domain[1];
    const size_t count = getKnotCount();
    QEL_ListOfDouble mapped(count);
    std::vector<double> F(count);
    for (size_t i = 0; i < count; ++i) {
        const double u = getKnotValue(i);
        // End knots are copied, not computed, so that rounding cannot break the clamped runs.
        if (u == a) {
            mapped.Append(u);
            F[i] = 1.0;
        } else if (u == b) {
            mapped.Append(u);
            F[i] = c;
        } else {
            const double v = ((u - a) * b / c + (b - u) * a) / ((u - a) / c + (b - u));
            mapped.Append(v);
            F[i] = ((v - a) * c + (b - v)) / (b - a);
        }
    }

    // Knots first: when they cannot be stored nothing has changed yet.
    const QEL_KnotVector oldKnots(m_knots);
    if (!m_knots.setKnotValues(mapped))
        return false;
    std::vector<double> oldPoints(m_cp, m_cp + n * m_stride);
    bool ok = true;
    for (size_t i = 0; i < n && ok; ++i) {
        double w = getControlWeight(i) * s;
        for (size_t j = i; j < i + p; ++j)
            w *= F[j];
        // The last point takes wn itself, as the product of powers may miss it by rounding.
        ok = setControlWeight(i, i + 1 == n ? wn : w);
    }
    if (!ok) {
        // Knots and points go back together, since either alone would describe another curve.
        m_knots = oldKnots;
        std::memcpy(m_cp, oldPoints.data(), oldPoints.size() * sizeof(double));
        resetDerivativeCache();
        return false;
    }
    resetDerivativeCache();
    if (factor)
        *factor = c;
    return true;
}
