#pragma once

#include <cstddef>
#include <vector>

namespace qel_detail {

/// Scratch of one offset evaluation at depth k in dimension dim: the base curve's derivatives
/// (k + 3 blocks, room for the fallback's k + 2 derivatives), the normal derivatives (k + 1
/// blocks) and the length derivatives (k + 1 values). Up to depth 4 on the stack.
class OffsetScratch {
public:
    static constexpr std::size_t STACK_DEPTH = 4;

    /// False when the scratch of so deep an evaluation cannot be had.
    bool reserve(std::size_t dim, std::size_t k);

    double* base = nullptr;
    double* normals = nullptr;
    double* lengths = nullptr;

private:
    double m_stack[3 * (STACK_DEPTH + 3) + 3 * (STACK_DEPTH + 1) + (STACK_DEPTH + 1)];
    std::vector<double> m_heap;
};

/// Normals shorter than this give no offset direction.
constexpr double OFFSET_NORMAL_TOLERANCE = 2.220446049250313e-16;

/// Whether an offset distance is usable: finite and not the unset value.
bool isOffsetDistance(double offset);

/// The offset curve's point and first k derivatives, B_i + offset (N / |N|)^(i), into out from
/// the base derivatives B_0..B_k and the normal derivatives N_0..N_k (dim doubles each). The
/// derivatives of L = |N| follow from L L' = N N', those of Q = offset N / L from Q L = offset N.
/// lengths receives L_0..L_k. False when N_0 is too short or a result is not finite.
bool offsetDerivatives(std::size_t dim, std::size_t k, double offset, double const* base, double const* normals,
                       double* lengths, double* out);

} // namespace qel_detail
