#include "qel/utils/detail/CornerPatches.h"

namespace qel_detail {

QEL_3dVector germDifferential(QEL_Surface3dPoint const& germ, std::initializer_list<QEL_2dVector> vectors)
{
    const std::size_t m = vectors.size();
    QEL_3dVector sum = QEL_3dVector::Zero;
    if (m < 1 || m > 4 || germ.getDerivativeDepth() < static_cast<int>(m))
        return sum;
    QEL_2dVector const* v = vectors.begin();
    // Each bit pattern picks u (0) or v (1) for each vector; the partial depends only on the count.
    for (unsigned mask = 0; mask < (1u << m); ++mask) {
        double coefficient = 1.0;
        std::size_t inV = 0;
        for (std::size_t l = 0; l < m; ++l) {
            const bool alongV = (mask >> l) & 1u;
            coefficient *= alongV ? v[l].y : v[l].x;
            inV += alongV ? 1 : 0;
        }
        if (coefficient != 0.0)
            sum += coefficient * germ.Derivative(m - inV, inV);
    }
    return sum;
}

TriangleNode triangleRowNode(std::size_t side, std::size_t r, std::size_t t, std::size_t n)
{
    const std::size_t rest = n - r - t;
    if (side == 0)
        return {r, rest, t};
    if (side == 1)
        return {t, r, rest};
    return {rest, t, r};
}

} // namespace qel_detail
