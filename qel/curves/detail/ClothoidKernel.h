#pragma once

// The clothoid written with the normalised Fresnel integrals, on plain coordinate arrays so that
// the planar and the spatial clothoid share one evaluator.

#include <cstddef>

namespace qel_detail {
namespace clothoid {

constexpr double PI = 3.14159265358979323846;
constexpr double HALF_PI = 1.5707963267948966;
constexpr double SQRT_PI = 1.772453850905516;
/// Beyond this clothoid parameter the one-term asymptotic form replaces the power series.
constexpr double SERIES_LIMIT = 4.0;
/// Series terms and parameters at or below this count as zero.
constexpr double TERM_TOLERANCE = 2.220446049250313e-16;
/// Squared axis lengths, limit and domain lengths at or below this make a clothoid invalid.
constexpr double LENGTH_TOLERANCE = 1.490116119385e-8;
/// 0.1 degree: axes parallel within it make a clothoid invalid; orthogonal within it, regular.
constexpr double PARALLEL_TOLERANCE = 0.0017453292519943296;
/// The parameter snap tolerance of a new clothoid.
constexpr double DEFAULT_SNAP_TOLERANCE = 1.1920928955078125e-7;
/// The continuity everywhere on a clothoid.
constexpr int SMOOTH_CONTINUITY = 2147483647;

/// C(t) and S(t) by the power series; only for |t| <= SERIES_LIMIT.
void fresnelSeries(double t, double& c, double& s);

/// center + C(t) X + S(t) Y and its first nDeriv derivatives, each derivative of order i scaled by
/// sigma^i (the speed of t in the curve parameter), into out: nDeriv + 1 blocks of dim doubles.
/// False when a value overflows or the scratch space for a very high order cannot be had.
bool evaluate(std::size_t dim, double const* center, double const* x, double const* y, double t, double sigma,
              double* out, std::size_t nDeriv);

/// Clothoid parameters of the interior extremes of a coordinate whose axis components are xk and
/// yk, over [lo, hi] (lo < hi): at most four on each side of the inflection point, written to
/// params; their count.
std::size_t coordinateExtremes(double xk, double yk, double lo, double hi, double params[8]);

} // namespace clothoid
} // namespace qel_detail
