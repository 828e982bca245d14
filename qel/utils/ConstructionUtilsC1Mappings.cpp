#include "qel/utils/ConstructionUtils.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "qel/foundation/ListOfNumbers.h"
#include "qel/geometry/Curve1d.h"
#include "qel/math/Interval.h"
#include "qel/nurbs/NurbsCurve1d.h"
#include "qel/utils/detail/MappingCurve.h"

namespace {

constexpr double JOIN_TOLERANCE = 1.1920928955078125e-7;
constexpr double KNOT_MATCH_TOLERANCE = 1.490116119385e-08;
// Below this share of the mean slope the alternating slope sum of a periodic quadratic
// counts as zero.
constexpr double ALTERNATING_SUM_RATIO = 0.0001;
constexpr double PERIODIC_PRODUCT_LIMIT = 1e-12;

// The abscissae, values, interval lengths and rises of the points.
struct MappingData {
    std::vector<double> x, y, h, d;

    MappingData(QEL_ListOfDouble const& parameters, QEL_ListOfDouble const& values)
        : x(parameters.Vector()), y(values.Vector())
    {
        update();
    }
    void update()
    {
        const size_t n = x.size();
        h.assign(n > 0 ? n - 1 : 0, 0.0);
        d.assign(h.size(), 0.0);
        for (size_t i = 0; i + 1 < n; ++i) {
            h[i] = x[i + 1] - x[i];
            d[i] = y[i + 1] - y[i];
        }
    }
    size_t size() const { return x.size(); }
    double slope(size_t i) const { return d[i] / h[i]; }
};

// Strictly increasing, finite parameters and as many values; the builders divide by every
// interval length.
bool acceptsPoints(QEL_ListOfDouble const& parameters, QEL_ListOfDouble const& values)
{
    const size_t n = parameters.size();
    if (n < 2 || values.size() != n)
        return false;
    for (size_t i = 0; i < n; ++i)
        if (!std::isfinite(parameters[i]) || (i > 0 && !(parameters[i - 1] < parameters[i])))
            return false;
    return true;
}

// Non-decreasing or non-increasing.
bool isMonotone(QEL_ListOfDouble const& c)
{
    bool up = true, down = true;
    for (size_t i = 1; i < c.size(); ++i) {
        up = up && c[i - 1] <= c[i];
        down = down && c[i - 1] >= c[i];
    }
    return up || down;
}

// The knots of the given degree clamped at both ends with every inner abscissa `inner` times.
QEL_ListOfDouble clampedKnots(std::vector<double> const& x, size_t degree, size_t inner)
{
    QEL_ListOfDouble knots(2 * degree + inner * (x.size() - 2));
    for (size_t k = 0; k < degree; ++k)
        knots.Append(x.front());
    for (size_t i = 1; i + 1 < x.size(); ++i)
        for (size_t k = 0; k < inner; ++k)
            knots.Append(x[i]);
    for (size_t k = 0; k < degree; ++k)
        knots.Append(x.back());
    return knots;
}

// |v| limited to |s / 2|, taking the sign of s when it is limited.
double limitSlope(double v, double s)
{
    return std::fabs(v) > std::fabs(0.5 * s) ? 0.5 * s : v;
}

// The interpolating inner control values of the periodic quadratic: z_k = c_{k+1} / h_k solves
// the cyclic system z_k + z_{k+1} = r_k of odd size, z_k = (1/2) sum_j (-1)^j r_{(k+j) mod N}.
void periodicQuadraticValues(MappingData const& p, QEL_ListOfDouble& c)
{
    const size_t m = p.size();
    const size_t N = m - 1;
    std::vector<double> r(N);
    for (size_t i = 0; i + 1 < N; ++i)
        r[i] = (p.h[i] + p.h[i + 1]) * p.y[i + 1] / (p.h[i] * p.h[i + 1]);
    r[N - 1] = (p.h[0] * p.y[m - 1] + p.h[N - 1] * p.y[0]) / (p.h[N - 1] * p.h[0]);
    for (size_t k = 0; k < N; ++k) {
        double sum = 0.0;
        for (size_t j = 0; j < N; ++j)
            sum += (j % 2 == 0 ? 1.0 : -1.0) * r[(k + j) % N];
        c[k + 1] = 0.5 * p.h[k] * sum;
    }
}

// The interval-length-weighted mean of the interpolating control values in which one
// interval is straight, over every interval.
void meanQuadraticValues(MappingData const& p, QEL_ListOfDouble& c)
{
    const size_t m = p.size();
    if (m < 2)
        return;
    const double L = p.x[m - 1] - p.x[0];
    std::vector<double> Q(m + 1, 0.0);
    std::fill(c.Vector().begin() + 1, c.Vector().begin() + static_cast<std::ptrdiff_t>(m), 0.0);
    for (size_t i = 0; i + 1 < m; ++i) {
        Q[i + 1] = 0.5 * (p.y[i] + p.y[i + 1]);
        for (size_t a = i; a >= 1; --a)
            Q[a] = ((p.h[a - 1] + p.h[a]) * p.y[a] - p.h[a - 1] * Q[a + 1]) / p.h[a];
        for (size_t k = i + 1; k + 1 < m; ++k)
            Q[k + 1] = ((p.h[k - 1] + p.h[k]) * p.y[k] - p.h[k] * Q[k]) / p.h[k - 1];
        const double weight = p.h[i] / L;
        for (size_t k = 1; k < m; ++k)
            c[k] += weight * Q[k];
    }
}

// The result is true, refusing curves that cannot be evaluated or carry values that are not
// finite (an overflow of the data).
bool assignIfUsable(QEL_NurbsCurve1d_ptr const& curve, QEL_Curve1d_ptr& mapping)
{
    if (curve.IsNull() || !curve->isValid() || !qel_detail::hasFiniteControlValues(*curve))
        return false;
    mapping = curve;
    return true;
}

// The piecewise-linear mapping through all points.
bool assignLinearMapping(QEL_ListOfDouble const& parameters, QEL_ListOfDouble const& values,
                         QEL_Curve1d_ptr& mapping)
{
    return assignIfUsable(qel_detail::makeMappingCurve(1, parameters, values, nullptr), mapping);
}

// Entries first .. last of the list.
QEL_ListOfDouble sublist(QEL_ListOfDouble const& list, size_t first, size_t last)
{
    QEL_ListOfDouble part(last - first + 1);
    for (size_t i = first; i <= last; ++i)
        part.Append(list[i]);
    return part;
}

// Each knot within the match tolerance of one of the targets (both ascending) set onto it.
void matchKnots(QEL_ListOfDouble& knots, std::vector<double> const& targets)
{
    size_t j = 0;
    for (size_t i = 0; i < knots.size(); ++i) {
        while (j < targets.size() && targets[j] < knots[i] - KNOT_MATCH_TOLERANCE)
            ++j;
        if (j < targets.size() && std::fabs(knots[i] - targets[j]) <= KNOT_MATCH_TOLERANCE)
            knots[i] = targets[j];
    }
}

} // namespace

bool QEL_ConstructionUtils::constructQuadraticMapping(QEL_ListOfDouble const& parameters,
                                                      QEL_ListOfDouble const& values, bool periodic,
                                                      QEL_NurbsCurve1d_ptr& result)
{
    MappingData p(parameters, values);
    const size_t n = p.size();
    const double L = p.x[n - 1] - p.x[0];
    const double R = p.y[n - 1] - p.y[0];
    bool solvePeriodic = periodic && n % 2 == 0;
    if (periodic && n % 2 == 1) {
        double alternating = 0.0;
        for (size_t i = 0; i + 1 < n; ++i)
            alternating += (i % 2 == 0 ? 1.0 : -1.0) * p.slope(i);
        if (!(std::fabs(alternating) < ALTERNATING_SUM_RATIO * std::fabs(R / L))) {
            // An even count: the middle of the interval of largest rise becomes a point.
            const size_t k = static_cast<size_t>(std::max_element(p.d.begin(), p.d.end()) - p.d.begin());
            p.x.insert(p.x.begin() + static_cast<std::ptrdiff_t>(k + 1), p.x[k] + 0.5 * p.h[k]);
            p.y.insert(p.y.begin() + static_cast<std::ptrdiff_t>(k + 1), p.y[k] + 0.5 * p.d[k]);
            p.update();
            solvePeriodic = true;
        }
    }
    const size_t m = p.size();
    QEL_ListOfDouble c(m + 1, QEL_UNSET);
    c[0] = p.y[0];
    c[m] = p.y[m - 1];
    bool solved = true;
    if (solvePeriodic) {
        double product = 2.0;
        for (size_t i = 0; i + 1 < m; ++i)
            product *= p.h[i];
        solved = std::fabs(product) > PERIODIC_PRODUCT_LIMIT;
        if (solved)
            periodicQuadraticValues(p, c);
    } else {
        meanQuadraticValues(p, c);
    }
    result = qel_detail::makeMappingCurve(2, clampedKnots(p.x, 2, 1), c, nullptr);
    return solved && result.IsValid() && isMonotone(c);
}

bool QEL_ConstructionUtils::constructCubicMapping(QEL_ListOfDouble const& parameters, QEL_ListOfDouble const& values,
                                                  bool periodic, QEL_NurbsCurve1d_ptr& result)
{
    const MappingData p(parameters, values);
    const size_t n = p.size();
    QEL_ListOfDouble c(2 * n, 0.0);
    c[0] = p.y[0];
    c[2 * n - 1] = p.y[n - 1];
    // The slope at every inner point is 3 v: the two-interval secant slope, at most 1.5 times
    // each neighbouring slope, so every segment's Bezier values stay monotone with the data.
    for (size_t i = 1; i + 1 < n; ++i) {
        double v = (p.d[i - 1] + p.d[i]) / (3.0 * (p.h[i - 1] + p.h[i]));
        v = limitSlope(limitSlope(v, p.slope(i - 1)), p.slope(i));
        c[2 * i] = p.y[i] - v * p.h[i - 1];
        c[2 * i + 1] = p.y[i] + v * p.h[i];
    }
    if (periodic) {
        double v = (p.d[n - 2] + p.d[0]) / (3.0 * (p.h[0] + p.h[n - 2]));
        v = limitSlope(limitSlope(v, p.slope(n - 2)), p.slope(0));
        c[2 * n - 2] = p.y[n - 1] - v * p.h[n - 2];
        c[1] = p.y[0] + v * p.h[0];
    } else {
        // No bending at the ends.
        c[1] = 0.5 * (c[2] + p.y[0]);
        c[2 * n - 2] = 0.5 * (c[2 * n - 3] + p.y[n - 1]);
    }
    result = qel_detail::makeMappingCurve(3, clampedKnots(p.x, 3, 2), c, nullptr);
    return true;
}

bool QEL_ConstructionUtils::constructC1ParameterMapping(QEL_ListOfDouble const& parameters,
                                                        QEL_ListOfDouble const& values, bool periodic, bool cubicOnly,
                                                        QEL_Curve1d_ptr& mapping)
{
    if (!acceptsPoints(parameters, values))
        return false;
    if (parameters.size() == 2)
        return assignLinearMapping(parameters, values, mapping);
    QEL_NurbsCurve1d_ptr curve;
    if (cubicOnly || !constructQuadraticMapping(parameters, values, periodic, curve))
        constructCubicMapping(parameters, values, periodic, curve);
    return assignIfUsable(curve, mapping);
}

bool QEL_ConstructionUtils::constructC1ParameterMapping(QEL_ListOfDouble const& parameters,
                                                        QEL_ListOfSizeType const& levels, size_t breakLevel,
                                                        QEL_ListOfDouble const& values, bool periodic, bool cubicOnly,
                                                        QEL_Curve1d_ptr& mapping)
{
    const size_t n = parameters.size();
    if (levels.size() != n || !acceptsPoints(parameters, values))
        return false;
    std::vector<size_t> breaks(1, 0);
    for (size_t i = 1; i + 1 < n; ++i)
        if (levels[i] >= breakLevel)
            breaks.push_back(i);
    breaks.push_back(n - 1);
    if (breaks.size() == 2)
        return constructC1ParameterMapping(parameters, values, periodic, cubicOnly, mapping);
    if (breaks.size() == n)
        return assignLinearMapping(parameters, values, mapping);

    if (!periodic) {
        QEL_NurbsCurve1d_ptr joined;
        for (size_t k = 0; k + 1 < breaks.size(); ++k) {
            const size_t b = breaks[k], next = breaks[k + 1];
            QEL_Curve1d_ptr piece;
            if (!constructC1ParameterMapping(sublist(parameters, b, next), sublist(values, b, next), false,
                                             cubicOnly, piece))
                return false;
            if (k == 0) {
                // The first piece goes straight into the mapping; the later ones are joined to it.
                joined = QEL_NurbsCurve1d_ptr(piece);
                mapping = piece;
                continue;
            }
            const double tol = std::min({JOIN_TOLERANCE, std::fabs(values[b] - values[0]),
                                         std::fabs(values[next] - values[b])});
            if (joined.IsNull() || !joined->append(QEL_NurbsCurve1d_ptr(piece), false, tol))
                return false;
        }
        return true;
    }

    // Periodic: the points rotated to start at the first inner break, so that the seam lies
    // inside a smooth piece; the mapping built there is cut at the seam and its two parts
    // exchanged.
    const size_t b1 = breaks[1];
    const double L = parameters[n - 1] - parameters[0];
    const double R = values[n - 1] - values[0];
    QEL_ListOfDouble x(n), y(n);
    QEL_ListOfSizeType lv(n);
    for (size_t i = b1; i < n; ++i) {
        x.Append(parameters[i]);
        y.Append(values[i]);
        lv.Append(i == n - 1 ? 1 : levels[i]);
    }
    for (size_t i = 1; i <= b1; ++i) {
        x.Append(parameters[i] + L);
        y.Append(values[i] + R);
        lv.Append(levels[i]);
    }
    QEL_Curve1d_ptr rotated;
    if (!constructC1ParameterMapping(x, lv, breakLevel, y, false, cubicOnly, rotated))
        return false;
    QEL_NurbsCurve1d_ptr whole(rotated), A, B;
    if (whole.IsNull() || !whole->split(parameters[n - 1], A, B, JOIN_TOLERANCE))
        return false;
    QEL_ListOfDouble cA, cB, knots;
    if (!A->getControlPoints(cA) || !B->getControlPoints(cB) || !B->getKnotValues(knots) || cB.size() < 2)
        return false;
    cA[cA.size() - 1] = values[n - 1];
    for (size_t i = 1; i + 1 < cB.size(); ++i)
        cB[i] -= R;
    cB[0] = values[0];
    cB[cB.size() - 1] = values[b1];
    for (size_t i = 0; i < knots.size(); ++i)
        knots[i] -= L;
    matchKnots(knots, std::vector<double>(parameters.Vector().begin(),
                                          parameters.Vector().begin() + static_cast<std::ptrdiff_t>(b1 + 1)));
    if (!A->setControlPoints(cA) || !B->setControlPoints(cB) || !B->setKnotValues(knots) ||
        !B->append(A, false, JOIN_TOLERANCE))
        return false;
    return assignIfUsable(B, mapping);
}
