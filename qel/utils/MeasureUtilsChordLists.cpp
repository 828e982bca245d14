/*
 * Moves the inner parameters of a list until each span's chord, or discrete flexure, per input
 * span is nearly the same. One template does the work for both dimensions, and the public
 * functions only pick its mode. Each pass evaluates the curve at the current values, compares the
 * rate of each span with their geometric mean and rescales the spans.
 */
#include <cmath>
#include <cstddef>
#include <vector>

#include "qel/geometry/Curve2d.h"
#include "qel/geometry/Curve3d.h"
#include "qel/utils/MeasureUtils.h"
#include "qel/utils/detail/Measures.h"

namespace m = qel_detail::measures;

namespace {

// Coinciding points count as this far apart, which keeps the logarithm and the divisions below
// defined.
constexpr double CHORD_FLOOR = 1e-05;
constexpr double ANGLE_RATE_FLOOR = 0.0001;
constexpr double ACCEPTANCE = 1.001;
constexpr int MAX_PASSES = 30;

// Finite and strictly increasing.
bool strictlyIncreasing(QEL_ListOfDouble const& t)
{
    for (std::size_t i = 0; i < t.size(); ++i)
        if (!m::usableValue(t[i]) || (i > 0 && !(t[i] > t[i - 1])))
            return false;
    return true;
}

} // namespace

template <class CurvePtr>
void QEL_MeasureUtils::getParamsOfPolygonImpl(int mode, CurvePtr const& curve, QEL_ListOfDouble const& params,
                                              QEL_ListOfDouble& result)
{
    using K = qel_detail::measures::MeasuredCurve<CurvePtr>;
    using Point = typename K::Point;
    using Vector = decltype(Point() - Point());
    const std::size_t n = params.size();
    // Works on a copy and writes result only by a swap on leaving, so result may be the same list
    // as params.
    std::vector<double> u(params.Vector());
    if (curve.IsNull() || n <= 2 || (mode != 0 && mode != 1) || !strictlyIncreasing(params)) {
        result.Vector().swap(u);
        return;
    }
    const bool angles = mode == 1;
    const std::size_t spans = n - 1;
    std::vector<double> delta(spans), ratio(spans), next(spans);
    for (std::size_t i = 0; i < spans; ++i)
        delta[i] = params[i + 1] - params[i];
    const double length = params[n - 1] - params[0];
    std::vector<Point> points(n);
    std::vector<Vector> d1(n);
    auto evaluate = [&](std::size_t i) {
        const bool ok = angles ? curve->evalDeriv1At(u[i], points[i], d1[i], QEL_LIMIT_FROM_BELOW)
                               : curve->evalPointAt(u[i], points[i], QEL_LIMIT_FROM_BELOW);
        return ok && m::usablePoint(points[i]);
    };
    // A curve that cannot be evaluated at a value keeps the input.
    auto keepInput = [&]() {
        std::vector<double> copy(params.Vector());
        result.Vector().swap(copy);
    };
    // The end values never move, so their points are evaluated once, before the passes.
    if (!evaluate(0) || !evaluate(n - 1)) {
        keepInput();
        return;
    }
    for (int pass = 0; pass < MAX_PASSES; ++pass) {
        for (std::size_t i = 1; i + 1 < n; ++i)
            if (!evaluate(i)) {
                keepInput();
                return;
            }
        // The geometric mean from the mean of the logarithms, which neither over- nor underflows.
        double logSum = 0.0;
        for (std::size_t i = 0; i < spans; ++i) {
            double c = points[i].Dist(points[i + 1]);
            if (!(c > CHORD_FLOOR))
                c = CHORD_FLOOR;
            double r = c / delta[i];
            if (angles) {
                double a = d1[i].Angle(d1[i + 1]) / c;
                if (!(a > ANGLE_RATE_FLOOR))
                    a = ANGLE_RATE_FLOOR;
                // Equals sqrt(angle * c) / delta: an angle of 0.09 over a chord of 4 gives 0.6
                // before the division.
                r = std::sqrt(a) * c / delta[i];
            }
            ratio[i] = r;
            logSum += std::log(r);
        }
        const double mean = std::exp(logSum / double(spans));
        double sum = 0.0;
        for (std::size_t i = 0; i < spans; ++i) {
            // Spans with a rate above the mean shrink, the others grow. For u = 0, 1, 2 with
            // chords 1 and 4 the mean is 2, next is 2 and 0.5, and scaling by 2 / 2.5 puts the
            // middle value at 1.6.
            next[i] = (u[i + 1] - u[i]) * mean / ratio[i];
            sum += next[i];
        }
        if (!std::isfinite(sum) || !(sum > 0.0)) {
            keepInput();
            return;
        }
        // The factor makes the new spans add up to the full length again, so they still fit the
        // fixed last value.
        for (std::size_t i = 1; i + 1 < n; ++i)
            u[i] = u[i - 1] + (length / sum) * next[i - 1];
        // The rates tested here were measured before the move above, so the accepted pass has
        // still applied its correction.
        bool accepted = true;
        for (std::size_t i = 0; i < spans && accepted; ++i)
            accepted = ratio[i] < mean ? !(mean > ACCEPTANCE * ratio[i]) : !(ratio[i] > ACCEPTANCE * mean);
        if (accepted)
            break;
    }
    result.Vector().swap(u);
}

void QEL_MeasureUtils::getParamsOfChordLength(QEL_Curve2d_ptr const& curve, QEL_ListOfDouble const& params,
                                              QEL_ListOfDouble& result)
{
    getParamsOfPolygonImpl(0, curve, params, result);
}

void QEL_MeasureUtils::getParamsOfChordLength(QEL_Curve3d_ptr const& curve, QEL_ListOfDouble const& params,
                                              QEL_ListOfDouble& result)
{
    getParamsOfPolygonImpl(0, curve, params, result);
}

void QEL_MeasureUtils::getParamsOfAngleChange(QEL_Curve2d_ptr const& curve, QEL_ListOfDouble const& params,
                                              QEL_ListOfDouble& result)
{
    getParamsOfPolygonImpl(1, curve, params, result);
}

void QEL_MeasureUtils::getParamsOfAngleChange(QEL_Curve3d_ptr const& curve, QEL_ListOfDouble const& params,
                                              QEL_ListOfDouble& result)
{
    getParamsOfPolygonImpl(1, curve, params, result);
}
