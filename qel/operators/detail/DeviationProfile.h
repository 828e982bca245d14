#pragma once

// The deviation of a fitted curve from the curve it approximates, measured along common
// parameters: a cheap first-order distance at dense samples (the distance of the input point to
// the result's tangent line at the same parameter) finds the humps of the distance, and the
// highest of them are refined by a local maximum search on the exact closest-point distance. The
// local maxima found are kept, so that a knot search can refine wherever the fit misses.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "qel/foundation/ListOfNumbers.h"
#include "qel/math/Interval.h"
#include "qel/math/Unset.h"
#include "qel/nurbs/KnotVector.h"

namespace qel_detail {

/// Samples per span of the result beyond twice its degree: two on every hump of the distance of a
/// least-squares fit, which has about degree + 2 of them in a span.
constexpr size_t DEVIATION_SAMPLES_BEYOND_DEGREE = 4;
/// At most this many profile samples per segment.
constexpr size_t DEVIATION_MAX_SAMPLES = 20000;
/// A hump whose sampled height is below this share of the highest is not refined: two samples per
/// hump see at least this share of its top.
constexpr double DEVIATION_HUMP_SHARE = 0.6;
/// At most this many humps are refined exactly, the highest first.
constexpr size_t DEVIATION_MAX_REFINED = 24;

/// Equally spaced parameters over every span of the knot vector, twice its degree and
/// DEVIATION_SAMPLES_BEYOND_DEGREE more per span (fewer when the count would pass the maximum),
/// both domain ends included.
inline void profileParameters(QEL_KnotVector const& knots, QEL_ListOfDouble& parameters)
{
    parameters.RemoveAll(true);
    QEL_ListOfDouble values;
    QEL_ListOfSizeType multiplicities;
    if (!knots.isValid(false) || !knots.getCompressedKnotVector(values, multiplicities) || values.size() < 2)
        return;
    const QEL_Interval domain = knots.getDomain();
    std::vector<double> bounds;
    bounds.push_back(domain[0]);
    for (size_t k = 0; k < values.size(); ++k)
        if (values[k] > domain[0] && values[k] < domain[1])
            bounds.push_back(values[k]);
    bounds.push_back(domain[1]);
    const size_t spans = bounds.size() - 1;
    size_t perSpan = 2 * knots.getDegree() + DEVIATION_SAMPLES_BEYOND_DEGREE;
    if (spans * perSpan > DEVIATION_MAX_SAMPLES)
        perSpan = std::max<size_t>(2, DEVIATION_MAX_SAMPLES / spans);
    parameters.resize(spans * perSpan + 1);
    size_t at = 0;
    for (size_t j = 0; j < spans; ++j) {
        const double a = bounds[j], b = bounds[j + 1];
        for (size_t k = 0; k < perSpan; ++k)
            parameters[at++] = a + (b - a) * static_cast<double>(k) / static_cast<double>(perSpan);
    }
    parameters[at] = domain[1];
}

/// The input's points at params into points, which holds the points at the earlier parameters
/// (when their counts agree): a point at a parameter of the earlier list is kept, any other is
/// evaluated.
template <class CurvePtr, class PointList>
void reuseInputPoints(CurvePtr const& input, QEL_ListOfDouble const& params, QEL_ListOfDouble const& earlier,
                      PointList& points)
{
    const bool usable = earlier.size() == points.size() && earlier.size() > 0;
    PointList kept;
    if (usable)
        kept = points;
    points.resize(params.size());
    size_t j = 0;
    for (size_t i = 0; i < params.size(); ++i) {
        const double t = params[i];
        while (usable && j < earlier.size() && earlier[j] < t)
            ++j;
        if (usable && j < earlier.size() && earlier[j] == t)
            points[i] = kept[j];
        else if (!input->evalPointAt(t, points[i]))
            unset(points[i]);
    }
}

/// The deviation of one segment with its points and parameters, and its local maxima.
template <class Point>
struct ProfileResult {
    double distance = 0.0;
    Point onInput, onResult;
    double parInput = QEL_UNSET, parResult = QEL_UNSET;
    /// Whether an exact distance was measured (false: nothing to count, or a failure).
    bool measured = false;
    /// A sample that could not be evaluated or measured: the deviation is not known.
    bool failed = false;

    /// The outputs take the measured values, the unset value and unset outputs after a failure;
    /// nothing measured leaves them.
    void handOut(double& d, Point& input, Point& result, double& tInput, double& tResult) const
    {
        if (failed) {
            d = QEL_UNSET;
            unset(input);
            unset(result);
            tInput = QEL_UNSET;
            tResult = QEL_UNSET;
            return;
        }
        if (!measured)
            return;
        d = distance;
        input = onInput;
        result = onResult;
        tInput = parInput;
        tResult = parResult;
    }
};

template <class CurvePtr, class Point, class Vector, class PointList>
class DeviationProfile {
public:
    /// Measures input against result at the parameters (increasing, in the result's domain), with
    /// the input points given at them; a parameter of the result is searched within domain.
    /// peakParameters and peakDistances receive the local maxima along the result (appended).
    static ProfileResult<Point> measure(CurvePtr const& input, CurvePtr const& result,
                                        QEL_ListOfDouble const& params, PointList const& inputPoints,
                                        QEL_Interval const& domain, QEL_ListOfDouble& peakParameters,
                                        QEL_ListOfDouble& peakDistances)
    {
        ProfileResult<Point> out;
        const size_t n = params.size();
        if (n == 0 || inputPoints.size() != n || !std::isfinite(domain[0]) || !std::isfinite(domain[1]))
            return out;
        std::vector<double> approx(n, 0.0), feet(n, 0.0);
        for (size_t i = 0; i < n; ++i) {
            if (!usablePoint(inputPoints[i])) {
                out.failed = true;
                return out;
            }
            Point r;
            Vector r1;
            feet[i] = params[i];
            if (!result->evalDeriv1At(params[i], r, r1)) {
                out.failed = true;
                return out;
            }
            const Vector e = inputPoints[i] - r;
            const double s = r1 * r1;
            const double along = s > 0.0 ? (e * r1) / s : 0.0;
            // A foot beyond an end of the result leaves the whole gap to that end.
            const double u = params[i] + along;
            feet[i] = clampTo(domain, u);
            const double d = feet[i] == u ? (e - r1 * along).Length() : e.Length();
            if (!std::isfinite(d)) {
                out.failed = true;
                return out;
            }
            approx[i] = d;
        }
        double top = 0.0;
        std::vector<size_t> humps;
        for (size_t i = 0; i < n; ++i) {
            const double d = approx[i];
            if (!(d > 0.0))
                continue;
            const bool left = i == 0 || d >= approx[i - 1];
            const bool right = i + 1 == n || d > approx[i + 1];
            if (!left || !right)
                continue;
            humps.push_back(i);
            top = std::max(top, d);
            peakParameters.Append(feet[i]);
            peakDistances.Append(d);
        }
        std::sort(humps.begin(), humps.end(), [&](size_t a, size_t b) { return approx[a] > approx[b]; });
        size_t refined = 0;
        for (size_t i : humps) {
            if (refined == DEVIATION_MAX_REFINED || approx[i] < DEVIATION_HUMP_SHARE * std::max(top, out.distance))
                break;
            ++refined;
            const double a = params[i == 0 ? 0 : i - 1], b = params[i + 1 == n ? n - 1 : i + 1];
            refine(input, result, domain, a, params[i], b, feet[i], out);
        }
        return out;
    }

private:
    /// Finite and set in every coordinate.
    static bool usablePoint(Point const& p)
    {
        static_assert(sizeof(Point) % sizeof(double) == 0, "a point is a tuple of doubles");
        for (size_t k = 0; k < sizeof(Point) / sizeof(double); ++k)
            if (!std::isfinite(p[k]) || isUnset(p[k]))
                return false;
        return true;
    }

    static double clampTo(QEL_Interval const& domain, double t)
    {
        if (!std::isfinite(t))
            return domain[0];
        return std::min(domain[1], std::max(domain[0], t));
    }

    /// The closest point of q on the result from u by Newton steps on the foot condition, kept in
    /// domain, and its distance; false when the result cannot be evaluated. The distance is taken
    /// to the tangent line at the foot, which is the same at a converged foot and stays true where
    /// the evaluator snaps parameters near a knot onto it (the steps then cannot settle).
    static bool foot(CurvePtr const& result, Point const& q, QEL_Interval const& domain, double& u, Point& f,
                     double& d)
    {
        const double scale = std::max(1.0, std::fabs(domain[0]) + std::fabs(domain[1]));
        Vector r1, r2;
        for (int k = 0; k < 8; ++k) {
            if (!result->evalDeriv2At(u, f, r1, r2))
                return false;
            const Vector e = f - q;
            const double g = e * r1;
            const double h = r1 * r1 + e * r2;
            if (!(h > 0.0) || !std::isfinite(g))
                break;
            const double next = clampTo(domain, u - g / h);
            const double step = std::fabs(next - u);
            if (step <= 1e-15 * scale)
                break;
            u = next;
            if (k == 7 && !result->evalDeriv1At(u, f, r1))
                return false;
        }
        const Vector e = q - f;
        const double s = r1 * r1;
        const bool inside = u > domain[0] && u < domain[1];
        d = (e - r1 * (s > 0.0 && inside ? (e * r1) / s : 0.0)).Length();
        return std::isfinite(d);
    }

    /// The exact distance of the input point at t to the result, the foot parameter carried over.
    struct Probe {
        double t = 0.0, d = -1.0, u = 0.0;
        Point q, f;
    };
    static bool probe(CurvePtr const& input, CurvePtr const& result, QEL_Interval const& domain, double t,
                      double start, Probe& p)
    {
        p.t = t;
        p.u = start;
        p.d = -1.0;
        double d = -1.0;
        if (!input->evalPointAt(t, p.q) || !foot(result, p.q, domain, p.u, p.f, d))
            return false;
        p.d = d;
        return true;
    }

    /// The local maximum of the exact distance over [a, c] around b: successive parabolas through
    /// the best three probes, a golden step where a parabola does not help.
    static void refine(CurvePtr const& input, CurvePtr const& result, QEL_Interval const& domain, double a,
                       double b, double c, double start, ProfileResult<Point>& out)
    {
        Probe P[3];
        const double ts[3] = {a, b, c};
        for (int k = 0; k < 3; ++k)
            if (!probe(input, result, domain, ts[k], clampTo(domain, start + (ts[k] - b)), P[k]))
                return;
        auto keep = [&](Probe const& p) {
            if (p.d > out.distance || !out.measured) {
                out.distance = p.d;
                out.onInput = p.q;
                out.onResult = p.f;
                out.parInput = p.t;
                out.parResult = p.u;
                out.measured = true;
            }
        };
        const double width = c - a;
        for (int it = 0; it < 10 && width > 0.0; ++it) {
            // The best probe in the middle.
            std::sort(P, P + 3, [](Probe const& x, Probe const& y) { return x.t < y.t; });
            if (P[0].d > P[1].d || P[2].d > P[1].d) {
                // The maximum lies at an end of the bracket (at a boundary of the search).
                break;
            }
            const double x0 = P[0].t, x1 = P[1].t, x2 = P[2].t;
            const double f0 = P[0].d, f1 = P[1].d, f2 = P[2].d;
            const double num = (x1 - x0) * (x1 - x0) * (f1 - f2) - (x1 - x2) * (x1 - x2) * (f1 - f0);
            const double den = (x1 - x0) * (f1 - f2) - (x1 - x2) * (f1 - f0);
            double x = den != 0.0 ? x1 - 0.5 * num / den : QEL_UNSET;
            const double wide = std::max(x1 - x0, x2 - x1);
            if (!(x > x0 && x < x2) || std::fabs(x - x1) < 1e-3 * wide)
                x = x1 - x0 > x2 - x1 ? x1 - 0.381966 * (x1 - x0) : x1 + 0.381966 * (x2 - x1);
            if (x2 - x0 < 2e-3 * width)
                break;
            Probe p;
            if (!probe(input, result, domain, x, P[1].u + (x - x1), p))
                break;
            // Keep the three probes that bracket the best.
            if (p.d >= f1) {
                if (x < x1)
                    P[2] = P[1];
                else
                    P[0] = P[1];
                P[1] = p;
            } else if (x < x1) {
                P[0] = p;
            } else {
                P[2] = p;
            }
            if (std::fabs(p.d - f1) <= 1e-4 * f1 && p.d <= f1)
                break;
        }
        for (Probe const& p : P)
            keep(p);
    }
};

} // namespace qel_detail
