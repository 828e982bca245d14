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

} // namespace

bool QEL_NurbsCurveBase::smoothParameterization(bool keepWeights, QEL_ListOfDouble* oldBreaks,
                                                QEL_ListOfDouble* newBreaks)
{
    (void)keepWeights; // the weights are never changed here, only knots
    if (oldBreaks)
        oldBreaks->RemoveAll(true);
    if (newBreaks)
        newBreaks->RemoveAll(true);
    if (!isValid() || getSeamContinuity(1.490116119385e-8) > 0)
        return false;
    const QEL_Interval domain = getDomain();
    QEL_ListOfSizeType pivots;
    if (!m_knots.getInnerPivotIndices(pivots))
        return false;
    const bool fill = oldBreaks && newBreaks;
    if (pivots.size() == 0) {
        if (fill) {
            oldBreaks->Append(domain.getMin());
            oldBreaks->Append(domain.getMax());
            newBreaks->Append(domain.getMin());
            newBreaks->Append(domain.getMax());
        }
        return true;
    }
    const size_t p = getDegree();
    const size_t dim = m_dimension;
    QEL_ListOfDouble before;
    if (!getKnotValues(before))
        return false;

    // Speed ratios at the pivots from the Cartesian one-sided first derivatives. A vanishing
    // derivative (a repeated control point next to the pivot) leaves that pivot alone.
    std::vector<double> ratio(pivots.size(), 1.0);
    std::vector<double> below(2 * dim), above(2 * dim);
    for (size_t k = 0; k < pivots.size(); ++k) {
        const double u0 = getKnotValue(pivots[k]);
        if (!evaluate(u0, below.data(), 1, QEL_LimitSide(0)) || !evaluate(u0, above.data(), 1, QEL_LimitSide(1)))
            return false;
        const double dm = norm(below.data() + dim, dim);
        const double dp = norm(above.data() + dim, dim);
        if (dm > 1e-12 && dp > 1e-12 && std::isfinite(dp / dm))
            ratio[k] = dp / dm;
    }

    // Scale everything after each pivot; earlier scalings carry over through the working list.
    std::vector<double> K(before.size());
    for (size_t i = 0; i < K.size(); ++i)
        K[i] = before[i];
    for (size_t k = 0; k < pivots.size(); ++k) {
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
    QEL_KnotVector fresh(m_knots);
    if (!fresh.setKnotValues(values) || !fresh.setDomain(domain))
        return false;
    m_knots = fresh;
    resetDerivativeCache();

    if (fill) {
        oldBreaks->Append(domain.getMin());
        newBreaks->Append(domain.getMin());
        for (size_t k = 0; k < pivots.size(); ++k) {
            oldBreaks->Append(before[pivots[k]]);
            newBreaks->Append(getKnotValue(pivots[k]));
        }
        oldBreaks->Append(domain.getMax());
        newBreaks->Append(domain.getMax());
    }
    return true;
}
