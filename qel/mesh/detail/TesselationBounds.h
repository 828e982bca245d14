#pragma once

#include <cstddef>

namespace qel_detail {

/// The bounds of one surface tessellation: the grid points and faces it may make, and how many
/// times a grid cell may be halved.
///@{
constexpr std::size_t kTesselationMaxItems = std::size_t(1) << 24;
constexpr int kTesselationMaxDepth = 30;
///@}

} // namespace qel_detail
