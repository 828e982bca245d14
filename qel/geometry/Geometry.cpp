#include "qel/geometry/Geometry.h"

#include <vector>

#include "qel/geometry/detail/CloneList.h"
#include "qel/math/2dPoint.h"

QEL_IMPLEMENT_CLASS(QEL_Geometry)

QEL_Geometry::~QEL_Geometry() = default;

void QEL_Geometry::evalLimit(QEL_LimitSide side, double const& d, QEL_LimitSide& result)
{
    if (d < 0.0)
        result = side == QEL_LIMIT_FROM_BELOW ? QEL_LIMIT_FROM_ABOVE : QEL_LIMIT_FROM_BELOW;
    else
        result = side;
}

void QEL_Geometry::evalLimits(QEL_LimitSide side, QEL_2dVector const& d, QEL_LimitSide& resultU,
                              QEL_LimitSide& resultV)
{
    evalLimit(side, d[0], resultU);
    evalLimit(side, d[1], resultV);
}

namespace {

constexpr double ADAPT_REGULARITY = 1.490116119385e-8;

double squaredLength(std::size_t n, double const* v)
{
    double sum = 0.0;
    for (std::size_t i = 0; i < n; ++i)
        sum += v[i] * v[i];
    return sum;
}

} // namespace

// Faa di Bruno: the k-th derivative of B(phi(t)) is sum over m of B_m * Bell(k, m)(phi_1, ...),
// with the partial Bell polynomials from the recurrence
//   Bell(k, m) = sum_{i=1}^{k-m+1} C(k-1, i-1) phi_i Bell(k-i, m-1),  Bell(0, 0) = 1.
// Bell(k, m) for m >= 2 needs phi_1 .. phi_(k-1) only, so each order is one linear step in phi_k:
// the part known so far, then phi_k from the tangential condition, then the term phi_k B_1.
// The cost is cubic in the depth where a list of terms would grow like the Bell numbers.
bool QEL_Geometry::getAdaptedDerivatives(std::size_t n, int depth, double const* reference,
                                         double const* source, double* result)
{
    if (n == 0 || reference == nullptr || source == nullptr || result == nullptr)
        return false;
    // Without derivatives there is nothing to re-express, and block 1 does not exist.
    if (depth < 1)
        return true;

    double const* a1 = reference + n;
    double const* b1 = source + n;
    const double b1Sqr = squaredLength(n, b1);
    if (squaredLength(n, a1) < ADAPT_REGULARITY || b1Sqr < ADAPT_REGULARITY)
        return false;

    const std::size_t d = static_cast<std::size_t>(depth);
    std::vector<double> phi(d + 1, 0.0);
    // bell[k * (d + 1) + m] = Bell(k, m); binom holds row k - 1 of Pascal's triangle.
    std::vector<double> bell((d + 1) * (d + 1), 0.0);
    std::vector<double> binom(d + 1, 0.0);
    bell[0] = 1.0;
    binom[0] = 1.0;

    for (std::size_t k = 1; k <= d; ++k) {
        if (k >= 2) {
            for (std::size_t i = k - 1; i >= 1; --i)
                binom[i] += binom[i - 1];
        }
        for (std::size_t m = 2; m <= k; ++m) {
            double sum = 0.0;
            for (std::size_t i = 1; i + m <= k + 1; ++i)
                sum += binom[i - 1] * phi[i] * bell[(k - i) * (d + 1) + m - 1];
            bell[k * (d + 1) + m] = sum;
        }

        double const* ak = reference + k * n;
        double* rk = result + k * n;
        for (std::size_t c = 0; c < n; ++c) {
            double sum = 0.0;
            for (std::size_t m = 2; m <= k; ++m)
                sum += bell[k * (d + 1) + m] * source[m * n + c];
            rk[c] = sum;
        }
        double dot = 0.0;
        for (std::size_t c = 0; c < n; ++c)
            dot += (ak[c] - rk[c]) * b1[c];
        phi[k] = dot / b1Sqr;
        bell[k * (d + 1) + 1] = phi[k];
        for (std::size_t c = 0; c < n; ++c)
            rk[c] += phi[k] * b1[c];
    }
    return true;
}

QEL_IMPLEMENT_LIST(QEL_Geometry_ptr)

void QEL_Geometry::cloneList(ListOfQEL_Geometry_ptr const& input, ListOfQEL_Geometry_ptr& output)
{
    qel_detail::cloneGeometryList(input, output);
}
