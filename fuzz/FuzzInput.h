#pragma once

// Decodes a fuzzer's bytes into arguments. Numbers are drawn with a bias towards the values that
// break geometry code: NaN, infinities, the unset value, huge and tiny magnitudes, zero, -0.

#include "qel/math/Unset.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

class FuzzInput {
public:
    FuzzInput(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    bool empty() const { return m_pos >= m_size; }

    uint8_t byte()
    {
        return m_pos < m_size ? m_data[m_pos++] : 0;
    }

    // An integer in [0, bound); 0 when bound is 0.
    size_t index(size_t bound)
    {
        if (bound == 0)
            return 0;
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v = (v << 8) | byte();
        return v % bound;
    }

    int smallInt(int lo, int hi) { return lo + static_cast<int>(index(static_cast<size_t>(hi - lo + 1))); }

    double number()
    {
        switch (byte() % 16) {
        case 0: return std::numeric_limits<double>::quiet_NaN();
        case 1: return std::numeric_limits<double>::infinity();
        case 2: return -std::numeric_limits<double>::infinity();
        case 3: return QEL_UNSET;
        case 4: return QEL_UNSET_NEGATIVE;
        case 5: return 1e300;
        case 6: return 1e-300;
        case 7: return -0.0;
        case 8: return 0.0;
        case 9: {
            double d;
            uint64_t bits = 0;
            for (int i = 0; i < 8; ++i)
                bits = (bits << 8) | byte();
            std::memcpy(&d, &bits, sizeof d);
            return d;
        }
        default:
            // Ordinary values on a coarse grid, so that repeats and exact coincidences happen.
            return (static_cast<int>(byte()) - 128) / 8.0;
        }
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};

// Invariant failures end the run with a message libFuzzer records as a crash.
#define FUZZ_CHECK(cond)                                                              \
    do {                                                                              \
        if (!(cond)) {                                                                \
            std::fprintf(stderr, "invariant failed: %s (%s:%d)\n", #cond, __FILE__, __LINE__); \
            std::abort();                                                             \
        }                                                                             \
    } while (0)

// Bitwise equality, for "left as it was" checks: NaN equals itself, 0 and -0 differ.
template <class T>
bool sameBits(const T& a, const T& b)
{
    static_assert(std::is_trivially_copyable<T>::value, "compares object bytes");
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// The same for lists and matrices, element by element.
template <class L>
bool sameElementBits(const L& a, const L& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!sameBits(a[i], b[i]))
            return false;
    return true;
}
