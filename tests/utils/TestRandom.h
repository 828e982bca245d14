#pragma once

#include <cstdint>

namespace utils_test {

/// A small deterministic generator, the same on every platform: numbers in [0, 1).
struct Lcg {
    uint64_t s;
    double next()
    {
        s = s * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<double>(s >> 11) / 9007199254740992.0;
    }
};

} // namespace utils_test
