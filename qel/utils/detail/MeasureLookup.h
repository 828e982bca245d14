#pragma once

#include <cmath>
#include <cstddef>

#include "qel/foundation/ListOfNumbers.h"
#include "qel/math/Interval.h"
#include "qel/math/Unset.h"
#include "qel/utils/ConstructionUtils.h"
#include "qel/utils/MeasureUtils.h"
#include "qel/utils/detail/Measures.h"

/// The table and span search that every lookup of a parameter at a measure shares: the curve is
/// sampled once, its cumulative measure tabulated at the samples, and each value is found by a
/// linear scan of the table and a safeguarded Newton search inside the span that holds it.
namespace qel_detail {
namespace measures {

/// Calls f with the measure of quantity 1, 2 or 3 and gives its result; false for any other.
template <class F>
bool withMeasure(QEL_MeasureUtils::Quantity quantity, double weight, F const& f)
{
    switch (quantity) {
    case QEL_MeasureUtils::ArcLength:
        f(ArcLengthMeasure{});
        return true;
    case QEL_MeasureUtils::Flexure:
        f(FlexureMeasure{});
        return true;
    case QEL_MeasureUtils::Mixture:
        f(MixtureMeasure{weight});
        return true;
    default:
        return false;
    }
}

/// 0 .. 3 are the quantities.
inline bool knownQuantity(QEL_MeasureUtils::Quantity quantity)
{
    return quantity >= QEL_MeasureUtils::ParamDistance && quantity <= QEL_MeasureUtils::Mixture;
}

/// The tolerance of the dispatching lookups: an unset one becomes the quantity's default (a null
/// curve keeps it; the lookups refuse that curve anyway).
template <class CurvePtr>
double quantityTolerance(QEL_MeasureUtils::Quantity quantity, double weight, CurvePtr const& curve, double tolerance)
{
    if (tolerance != QEL_UNSET || curve.IsNull())
        return tolerance;
    const double arc = QEL_MeasureUtils::default_arc_length_tol;
    const double flex = QEL_MeasureUtils::default_flexure_tol;
    switch (quantity) {
    case QEL_MeasureUtils::ParamDistance:
        return curve->getParameterSnapTolerance();
    case QEL_MeasureUtils::ArcLength:
        return arc;
    case QEL_MeasureUtils::Flexure:
        return flex;
    default:
        return (1.0 - weight) * arc + weight * flex;
    }
}

/// The samples p and cumulative measure q over the range, and the search of a value in them.
template <class CurvePtr, class M>
class LookupTable {
public:
    static constexpr std::size_t NONE = static_cast<std::size_t>(-1);

    /// Empty when the curve gives no sample.
    LookupTable(CurvePtr const& curve, QEL_Interval const* range, M const& measure, double tolerance)
        : m_curve(curve), m_measure(measure), m_tol(tolerance), m_p(10), m_q(10)
    {
        QEL_ConstructionUtils::getDiscretePar(curve, m_p, range, QEL_ConstructionUtils::MinSize, 0, 0);
        if (m_p.size() == 0)
            return;
        cumulate(curve, m_p, m_q, measure);
        m_polygon = QEL_MeasureUtils::isPolygon(curve);
    }

    bool empty() const { return m_p.size() == 0 || m_q.size() != m_p.size(); }
    double total() const { return m_q[m_q.size() - 1]; }
    double first() const { return m_p[0]; }
    double last() const { return m_p[m_p.size() - 1]; }

    /// The parameter where the measure from the first sample reaches v: a sample within the
    /// tolerance, else the span search. The unset value when no usable entry reaches v (the scan
    /// stops at the last entry, also for a value or entry that is not a number).
    double find(double v) const
    {
        const std::size_t i = bracket(v);
        if (i == NONE)
            return QEL_UNSET;
        if (std::fabs(m_q[i - 1] - v) <= m_tol)
            return m_p[i - 1];
        if (std::fabs(m_q[i] - v) <= m_tol)
            return m_p[i];
        return searchSpan(m_p[i - 1], m_p[i], m_q[i] - m_q[i - 1], v - m_q[i - 1]);
    }

    /// The parameter at the fraction f of the total counted from the first sample; the ends for
    /// f outside (0, 1).
    double findRelative(double f) const { return f <= 0.0 ? first() : f >= 1.0 ? last() : find(f * total()); }

private:
    /// The smallest i >= 1 with q(i) >= v, or NONE.
    std::size_t bracket(double v) const
    {
        for (std::size_t i = 1; i < m_q.size(); ++i) {
            if (!usableValue(m_q[i]))
                return NONE;
            if (m_q[i] >= v)
                return i;
        }
        return NONE;
    }

    /// In [a, b] whose measure is dq, the parameter where the measure from a reaches rest.
    double searchSpan(double a, double b, double dq, double rest) const
    {
        if (!(dq > 0.0))
            return a;
        // Inside the span also for a rest outside [0, dq] (a negative tolerance, a measure that
        // decreases where its mixture weight exceeds 1).
        const double share = rest / dq;
        double t = a + (share < 0.0 ? 0.0 : share > 1.0 ? 1.0 : share) * (b - a);
        if (m_polygon)
            return t;
        const double h0 = 10.0 * m_curve->getParameterSnapTolerance();
        double r = 0.0;
        for (int pass = 1; pass <= 30; ++pass) {
            const double previous = t;
            if (pass > 1) {
                const double s = speedAt(*m_curve, t);
                const double step = s > 0.0 ? r / (m_measure.factor(*m_curve, t) * s) : (r > 0.0 ? h0 : -h0);
                const double next = t + step;
                // Halfway to the end a step leaves by (without overflow); a step that is not a number stays.
                t = next < a ? 0.5 * t + 0.5 * a : next > b ? 0.5 * t + 0.5 * b : next >= a ? next : previous;
            }
            r = rest - GaussLegendre3::integrate(a, t, [&](double x) { return integrand(*m_curve, x, m_measure); });
            // Where the curve cannot be evaluated up to t, its measure is unknown: the last
            // iterate whose measure was found stands (the linear start in the first pass).
            if (!std::isfinite(r))
                return previous;
            if (std::fabs(r) <= m_tol)
                break;
        }
        return t;
    }

    CurvePtr const& m_curve;
    M m_measure;
    double m_tol;
    QEL_ListOfDouble m_p;
    QEL_ListOfDouble m_q;
    bool m_polygon = false;
};

/// The parameter where a curve on a surface (or a surface-curve strip's curve) crosses the iso
/// line of its surface parameter dir at the fraction relative of that parameter's growth over
/// range; false for other curves, dir -1 or no crossing, where the callers take the parameter
/// proportional to the fraction.
bool parGrowthCrossing(QEL_ParamDirection dir, QEL_Curve3d_ptr const& curve, QEL_Interval const& range,
                       double relative, double& t);

} // namespace measures
} // namespace qel_detail
