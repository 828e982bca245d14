#include "qel/nurbs/detail/KnotRefinement.h"

#include <cstring>

namespace qel_detail {

void refineControlPoints(size_t p, size_t S, const double* knots, size_t count, const double* points,
                         const double* refined, size_t added, double* out)
{
    const size_t block = S * sizeof(double);
    if (added == 0) {
        std::memcpy(out, points, count * block);
        return;
    }
    // Points are a few doubles each: a loop beats a call.
    auto copy = [S](double* to, double const* from) {
        for (size_t c = 0; c < S; ++c)
            to[c] = from[c];
    };
    // Indices below are those of the full knot vectors, whose knot i is stored at i - 1.
    auto u = [knots](size_t i) { return knots[i - 1]; };
    auto v = [refined](size_t i) { return refined[i - 1]; };
    auto Q = [out, S](size_t i) { return out + i * S; };
    auto P = [points, S](size_t i) { return points + i * S; };
    // The span of the lowest added knot: where the two lists first differ.
    size_t a = p;
    while (refined[a] == knots[a])
        ++a;
    // The points below the first changed one and the last point keep their values.
    std::memcpy(out, points, (a - p + 1) * block);
    size_t i = count + p - 1;
    size_t k = i + added;
    copy(Q(count - 1 + added), P(count - 1));
    for (size_t left = added; left > 0; --left, --k) {
        // Old knots at or above the next added one bring their points down unchanged.
        while (i > a && u(i) >= v(k)) {
            copy(Q(k - p - 1), P(i - p - 1));
            --k;
            --i;
        }
        const double x = v(k);
        copy(Q(k - p - 1), Q(k - p));
        for (size_t l = 1; l <= p; ++l) {
            double* lower = Q(k - p + l - 1);
            double const* upper = Q(k - p + l);
            double alpha = v(k + l) - x;
            if (alpha == 0.0) {
                copy(lower, upper);
                continue;
            }
            alpha /= v(k + l) - u(i - p + l);
            const double beta = 1.0 - alpha;
            for (size_t c = 0; c < S; ++c)
                lower[c] = alpha * lower[c] + beta * upper[c];
        }
    }
}

} // namespace qel_detail
