/*
 * Composes a parameter curve with a surface by multiplying truncated power series instead of
 * writing out the chain rule. The derivatives of u and v become Taylor coefficients, fillPowers
 * tabulates their powers, and the double sum over the surface partials collects the coefficients
 * of the space curve. Multiplying by k! at the end turns these back into derivatives. Depths 0 and
 * 1 return early without any series.
 */
#include "qel/surfacecurves/detail/SurfaceComposition.h"

namespace qel_detail {

namespace {

constexpr std::size_t N = MAX_SURFACE_CURVE_DEPTH + 1;

// Partials are stored by total order, then by j: (2, 0), (1, 1) and (0, 2) land at 3, 4 and 5.
std::size_t tupleOf(std::size_t i, std::size_t j) { return (i + j) * (i + j + 1) / 2 + j; }

// powers[i] = series^i truncated after degree n; series[0] is zero, so powers[i] starts at h^i.
void fillPowers(std::size_t n, double const* series, double (*powers)[N])
{
    for (std::size_t k = 0; k <= n; ++k)
        powers[0][k] = k == 0 ? 1.0 : 0.0;
    for (std::size_t i = 1; i <= n; ++i) {
        for (std::size_t k = 0; k <= n; ++k)
            powers[i][k] = 0.0;
        // The previous power has no terms below h^(i - 1), so the product can start there.
        for (std::size_t a = i - 1; a <= n; ++a) {
            const double p = powers[i - 1][a];
            if (p == 0.0)
                continue;
            for (std::size_t b = 1; a + b <= n; ++b)
                powers[i][a + b] += p * series[b];
        }
    }
}

} // namespace

bool composeSurfaceCurve(std::size_t depth, double const* curve, double const* surface, double* out)
{
    if (depth > MAX_SURFACE_CURVE_DEPTH || !curve || !surface || !out)
        return false;
    const std::size_t n = depth;
    // The orders the hot paths ask for most, without the series.
    for (std::size_t c = 0; c < 3; ++c)
        out[c] = surface[c];
    if (n == 0)
        return true;
    if (n == 1) {
        for (std::size_t c = 0; c < 3; ++c)
            out[3 + c] = surface[3 + c] * curve[2] + surface[6 + c] * curve[3];
        return true;
    }
    double factorial[N];
    factorial[0] = 1.0;
    for (std::size_t k = 1; k <= n; ++k)
        factorial[k] = factorial[k - 1] * static_cast<double>(k);

    // Taylor coefficients of the parameter curve's increments.
    double du[N] = {};
    double dv[N] = {};
    for (std::size_t k = 1; k <= n; ++k) {
        du[k] = curve[2 * k] / factorial[k];
        dv[k] = curve[2 * k + 1] / factorial[k];
    }
    double powU[N][N];
    double powV[N][N];
    fillPowers(n, du, powU);
    fillPowers(n, dv, powV);

    double result[N][3];
    for (std::size_t k = 0; k <= n; ++k)
        result[k][0] = result[k][1] = result[k][2] = 0.0;
    // For n = 2 the mixed partial enters once, as u' v' S_11 at h^2, and the final factor 2! gives
    // the familiar 2 u' v' S_11.
    for (std::size_t i = 0; i <= n; ++i) {
        // sum over j of S_ij / (i! j!) dv^j, a series of space vectors.
        double inner[N][3];
        // Degrees above n - i are not needed, because du^i starts at h^i and would push them past
        // the truncation.
        for (std::size_t k = 0; k + i <= n; ++k)
            inner[k][0] = inner[k][1] = inner[k][2] = 0.0;
        for (std::size_t j = 0; i + j <= n; ++j) {
            double const* s = surface + 3 * tupleOf(i, j);
            const double scale = 1.0 / (factorial[i] * factorial[j]);
            for (std::size_t k = j; k + i <= n; ++k) {
                const double c = powV[j][k] * scale;
                if (c == 0.0)
                    continue;
                inner[k][0] += c * s[0];
                inner[k][1] += c * s[1];
                inner[k][2] += c * s[2];
            }
        }
        for (std::size_t a = i; a <= n; ++a) {
            const double p = powU[i][a];
            if (p == 0.0)
                continue;
            for (std::size_t b = 0; a + b <= n; ++b) {
                result[a + b][0] += p * inner[b][0];
                result[a + b][1] += p * inner[b][1];
                result[a + b][2] += p * inner[b][2];
            }
        }
    }
    // Starts at 1 because the position was already copied to out unchanged.
    for (std::size_t k = 1; k <= n; ++k)
        for (std::size_t c = 0; c < 3; ++c)
            out[3 * k + c] = result[k][c] * factorial[k];
    return true;
}

} // namespace qel_detail
