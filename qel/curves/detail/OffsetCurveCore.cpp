/*
 * Computes the points and derivatives of a curve offset along its unit normal by solving
 * product-rule recurrences one order at a time. OffsetScratch supplies the working arrays, and its
 * pointers may be used only after reserve has returned true. offsetDerivatives fills the length
 * derivatives first, because each offset term divides by or subtracts them.
 */
#include "qel/curves/detail/OffsetCurveCore.h"

#include <cmath>
#include <new>
#include <stdexcept>

#include "qel/math/SimpleFunctions.h"
#include "qel/math/Unset.h"

namespace qel_detail {

bool OffsetScratch::reserve(std::size_t dim, std::size_t k)
{
    if (dim == 0 || dim > 3)
        return false;
    const std::size_t stackPoints = STACK_DEPTH + 3;
    double* data = m_stack;
    if (k > STACK_DEPTH) {
        // In three dimensions the heap needs 7k + 13 doubles; this bound keeps that sum from
        // wrapping round to a small allocation.
        if (k >= static_cast<std::size_t>(-1) / 64)
            return false;
        try {
            m_heap.resize(dim * (k + 3) + dim * (k + 1) + (k + 1));
        } catch (std::bad_alloc const&) {
            return false;
        } catch (std::length_error const&) {
            return false;
        }
        data = m_heap.data();
        base = data;
        normals = base + dim * (k + 3);
        lengths = normals + dim * (k + 1);
        return true;
    }
    base = data;
    // The strides here are those of three dimensions whatever dim is: normals start at 21, lengths
    // at 36.
    normals = base + 3 * stackPoints;
    lengths = normals + 3 * (STACK_DEPTH + 1);
    return true;
}

bool isOffsetDistance(double offset)
{
    // The unset value is itself finite, so isfinite alone would accept it.
    return std::isfinite(offset) && offset != QEL_UNSET && offset != QEL_UNSET_NEGATIVE;
}

bool offsetDerivatives(std::size_t dim, std::size_t k, double offset, double const* base, double const* normals,
                       double* lengths, double* out)
{
    auto dot = [dim](double const* a, double const* b) {
        double sum = 0.0;
        for (std::size_t j = 0; j < dim; ++j)
            sum += a[j] * b[j];
        return sum;
    };
    const double l0 = std::sqrt(dot(normals, normals));
    // Negated so that a NaN length fails too; lengths and out are still untouched here.
    if (!(l0 >= OFFSET_NORMAL_TOLERANCE) || !std::isfinite(l0))
        return false;
    lengths[0] = l0;
    for (std::size_t i = 1; i <= k; ++i) {
        double sum = dot(normals, normals + i * dim);
        // Order 2 gives L_2 = (N_0 N_2 + N_1 N_1 - L_1 L_1) / L_0.
        for (std::size_t j = 1; j < i; ++j) {
            const double c = static_cast<double>(QEL_SimpleFunctions::getBinomialCoefficient(i - 1, j));
            sum += c * (dot(normals + j * dim, normals + (i - j) * dim) - lengths[j] * lengths[i - j]);
        }
        lengths[i] = sum / l0;
    }
    // Q_i first, in out; the base derivatives are added once all Q_j are known.
    for (std::size_t i = 0; i <= k; ++i) {
        double* q = out + i * dim;
        for (std::size_t d = 0; d < dim; ++d)
            q[d] = offset * normals[i * dim + d];
        // With offset 10, N_0 = (3, 4) and N_1 = (5, 0): L_0 = 5, L_1 = 3, Q_0 = (6, 8), Q_1 =
        // ((50, 0) - 3 Q_0) / 5 = (6.4, -4.8).
        for (std::size_t j = 0; j < i; ++j) {
            const double c = static_cast<double>(QEL_SimpleFunctions::getBinomialCoefficient(i, j));
            for (std::size_t d = 0; d < dim; ++d)
                q[d] -= c * out[j * dim + d] * lengths[i - j];
        }
        for (std::size_t d = 0; d < dim; ++d)
            q[d] /= l0;
    }
    bool finite = true;
    for (std::size_t i = 0; i < dim * (k + 1); ++i) {
        // The base is read only now, so out must not overlap it.
        out[i] += base[i];
        finite = finite && std::isfinite(out[i]);
    }
    return finite;
}

} // namespace qel_detail
