#include "qel/curves/detail/ClothoidKernel.h"

#include <cmath>
#include <cstdlib>

#include "qel/nurbs/detail/DoubleBlock.h"

namespace qel_detail {
namespace clothoid {

namespace {

// Reciprocals of k and of 2k + 1 for the series: |t| <= 4 needs fewer than 120 terms, and
// multiplications are several times cheaper than divisions.
constexpr unsigned TABLE_SIZE = 160;

struct Reciprocals {
    double ofK[TABLE_SIZE];
    double ofOdd[TABLE_SIZE];
    constexpr Reciprocals() : ofK(), ofOdd()
    {
        for (unsigned k = 0; k < TABLE_SIZE; ++k) {
            ofK[k] = k == 0 ? 0.0 : 1.0 / k;
            ofOdd[k] = 1.0 / (2 * k + 1);
        }
    }
};

constexpr Reciprocals RECIPROCALS;

} // namespace

void fresnelSeries(double t, double& c, double& s)
{
    c = 0.0;
    s = 0.0;
    if (std::fabs(t) <= TERM_TOLERANCE)
        return;
    const double theta = HALF_PI * t * t;
    // term_k = t (pi t^2 / 2)^k / k! with the signs + + - - + + ...; even k feed C, odd k feed S.
    double term = t;
    for (unsigned k = 0;;) {
        const double part = k < TABLE_SIZE ? term * RECIPROCALS.ofOdd[k] : term / (2 * k + 1);
        if (k % 2 == 0)
            c += part;
        else
            s += part;
        ++k;
        term *= (k % 2 == 1 ? theta : -theta) * (k < TABLE_SIZE ? RECIPROCALS.ofK[k] : 1.0 / k);
        if (std::fabs(term) <= TERM_TOLERANCE)
            break;
    }
}

namespace {

// The k-th derivative of cos and of sin at theta, from c = cos theta and s = sin theta.
double cosDerivative(unsigned k, double c, double s)
{
    switch (k % 4) {
    case 0: return c;
    case 1: return -s;
    case 2: return -c;
    default: return s;
    }
}

double sinDerivative(unsigned k, double c, double s)
{
    switch (k % 4) {
    case 0: return s;
    case 1: return c;
    case 2: return -s;
    default: return -c;
    }
}

// Scratch for the coefficient and power lists: on the stack up to this order.
constexpr std::size_t LOCAL_ORDERS = 32;

} // namespace

bool evaluate(std::size_t dim, double const* center, double const* x, double const* y, double t, double sigma,
              double* out, std::size_t nDeriv)
{
    const double theta = HALF_PI * t * t;
    if (!std::isfinite(theta))
        return false;
    const bool trig = nDeriv > 0 || std::fabs(t) > SERIES_LIMIT;
    const double ct = trig ? std::cos(theta) : 0.0;
    const double st = trig ? std::sin(theta) : 0.0;
    double c;
    double s;
    if (t > SERIES_LIMIT) {
        c = 0.5 + st / (PI * t);
        s = 0.5 - ct / (PI * t);
    } else if (t < -SERIES_LIMIT) {
        c = -0.5 + st / (PI * t);
        s = -0.5 - ct / (PI * t);
    } else {
        fresnelSeries(t, c, s);
    }
    for (std::size_t k = 0; k < dim; ++k)
        out[k] = center[k] + c * x[k] + s * y[k];

    if (nDeriv > 0) {
        // C^(i)(t) = sum over j = m, m-2, ... >= 0 of a(m, j) t^j cos^((m+j)/2)(theta), m = i - 1,
        // and S^(i) the same with sin; a grows in place one order at a time, each order writing
        // only the entries of its own parity.
        double local[2 * LOCAL_ORDERS];
        double* heap = nullptr;
        std::size_t capacity = 0;
        double* a = local;
        if (nDeriv > LOCAL_ORDERS) {
            if (nDeriv > (static_cast<std::size_t>(-1) / sizeof(double)) / 2 ||
                !growDoubleBlock(heap, capacity, 2 * nDeriv))
                return false;
            a = heap;
        }
        double* powers = a + nDeriv;
        double speed = 1.0;
        for (std::size_t i = 1; i <= nDeriv; ++i) {
            const std::size_t m = i - 1;
            if (m == 0) {
                a[0] = 1.0;
                powers[0] = 1.0;
            } else {
                a[m] = PI * a[m - 1];
                for (std::size_t j = m - 1; j-- > 0;) {
                    if ((m - j) % 2 != 0)
                        continue;
                    a[j] = static_cast<double>(j + 1) * a[j + 1] + (j >= 1 ? PI * a[j - 1] : 0.0);
                }
                powers[m] = powers[m - 1] * t;
            }
            double ci = 0.0;
            double si = 0.0;
            for (std::size_t j = m + 2; j >= 2; j -= 2) {
                const std::size_t jj = j - 2;
                const unsigned k = static_cast<unsigned>(((m + jj) / 2) % 4);
                const double f = a[jj] * powers[jj];
                ci += f * cosDerivative(k, ct, st);
                si += f * sinDerivative(k, ct, st);
            }
            speed *= sigma;
            double* block = out + dim * i;
            for (std::size_t k = 0; k < dim; ++k)
                block[k] = speed * (ci * x[k] + si * y[k]);
        }
        std::free(heap);
    }
    for (std::size_t k = 0; k < dim * (nDeriv + 1); ++k)
        if (!std::isfinite(out[k]))
            return false;
    return true;
}

namespace {

// The candidates t_n = sqrt((theta0 + n pi) / (pi/2)) in (lo, hi) on the positive side, at most
// four, starting at the first n whose candidate reaches max(lo, 0) rather than at n = 0: far
// from the inflection point that skips up to ~t^2/2 candidates.
std::size_t positiveExtremes(double theta0, double lo, double hi, double* params)
{
    if (!(hi > 0.0))
        return 0;
    const double from = lo > 0.0 ? lo : 0.0;
    double n = std::ceil(from * from / 2.0 - theta0 / PI) - 1.0;
    if (!std::isfinite(n))
        return 0;
    if (n < 0.0)
        n = 0.0;
    std::size_t count = 0;
    // A bounded loop: where n + 1 no longer changes the candidate the same point would repeat.
    for (int step = 0; step < 8 && count < 4; ++step, n += 1.0) {
        const double t = std::sqrt((theta0 + n * PI) / HALF_PI);
        if (!(t < hi))
            break;
        if (t > lo)
            params[count++] = t;
    }
    return count;
}

} // namespace

std::size_t coordinateExtremes(double xk, double yk, double lo, double hi, double params[8])
{
    // d/dt (C xk + S yk) = cos(theta) xk + sin(theta) yk vanishes where theta = theta0 + n pi.
    double theta0 = std::atan2(-xk, yk);
    if (theta0 < 0.0)
        theta0 += PI;
    std::size_t count = positiveExtremes(theta0, lo, hi, params);
    // The negative side is the positive one of the mirrored range.
    const std::size_t negative = positiveExtremes(theta0, -hi, -lo, params + count);
    for (std::size_t i = count; i < count + negative; ++i)
        params[i] = -params[i];
    return count + negative;
}

} // namespace clothoid
} // namespace qel_detail
