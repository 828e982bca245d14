#include "qel/math/SimpleFunctions.h"

#include "qel/math/Unset.h"

#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

namespace {

constexpr std::uint64_t kInitialBinomialDepth = 9;
constexpr std::size_t kInitialBinomialEntries = (kInitialBinomialDepth + 1) * (kInitialBinomialDepth + 2) / 2;

constexpr std::array<std::uint64_t, kInitialBinomialEntries> initialPascalTriangle()
{
    std::array<std::uint64_t, kInitialBinomialEntries> table{};
    for (std::size_t row = 0; row <= kInitialBinomialDepth; ++row) {
        const std::size_t start = row * (row + 1) / 2;
        table[start] = 1;
        table[start + row] = 1;
        for (std::size_t j = 1; j < row; ++j)
            table[start + j] = table[start - row + j - 1] + table[start - row + j];
    }
    return table;
}

// Rows 0 to 9 exist before any code runs, so the common orders never take the lock.
constexpr std::array<std::uint64_t, kInitialBinomialEntries> kInitialPascalTriangle = initialPascalTriangle();

std::mutex& pascalGrowthMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Every grown table lives until the process ends: a reader on another thread may still hold an
// older one. Never destroyed, so calls from static destructors stay safe.
std::vector<std::unique_ptr<std::uint64_t[]>>& pascalTables()
{
    static auto* tables = new std::vector<std::unique_ptr<std::uint64_t[]>>;
    return *tables;
}

constexpr std::uint64_t entriesForDepth(std::uint64_t depth) { return (depth + 1) * (depth + 2) / 2; }

} // namespace

const double QEL_SimpleFunctions::m_decShift[13] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6,
                                                    1e7, 1e8, 1e9, 1e10, 1e11, 1e12};

std::atomic<const std::uint64_t*> QEL_SimpleFunctions::m_pascal_triangle{kInitialPascalTriangle.data()};
std::atomic<std::uint64_t> QEL_SimpleFunctions::m_binom_depth{kInitialBinomialDepth};

double QEL_SimpleFunctions::validateTolerance(double value, bool zeroAllowed, double defaultValue,
                                              double minimum, double maximum)
{
    if (value < 0.0)
        return defaultValue;
    if (!zeroAllowed && value == 0.0)
        return defaultValue;
    if (!(value > 0.0))
        return value;
    if (value < minimum)
        return minimum;
    if (value > maximum)
        return maximum;
    return value;
}

bool QEL_SimpleFunctions::fcmp(double a, double b, double tolerance)
{
    return std::fabs(std::fabs(a) - std::fabs(b)) <= tolerance;
}

std::uint64_t QEL_SimpleFunctions::growPascalTriangle(std::uint64_t n, std::uint64_t k)
{
    std::lock_guard<std::mutex> lock(pascalGrowthMutex());
    const std::uint64_t oldDepth = m_binom_depth.load(std::memory_order_relaxed);
    if (n > oldDepth) {
        // Old tables are kept, so grow by half at least: what is kept stays a fraction of the table.
        const std::uint64_t least = oldDepth + oldDepth / 2;
        const std::uint64_t depth = n > least ? n : least;
        // (depth + 1)(depth + 2) must not wrap, nor the byte count of the table.
        if (depth >= (std::uint64_t(1) << 32) - 2 || entriesForDepth(depth) > SIZE_MAX / sizeof(std::uint64_t))
            throw std::bad_alloc();
        std::unique_ptr<std::uint64_t[]> table(new std::uint64_t[entriesForDepth(depth)]);
        const std::uint64_t* old = m_pascal_triangle.load(std::memory_order_relaxed);
        std::memcpy(table.get(), old, entriesForDepth(oldDepth) * sizeof(std::uint64_t));
        for (std::uint64_t row = oldDepth + 1; row <= depth; ++row) {
            std::uint64_t* current = table.get() + row * (row + 1) / 2;
            const std::uint64_t* above = current - row;
            current[0] = 1;
            current[row] = 1;
            for (std::uint64_t j = 1; j < row; ++j)
                current[j] = above[j - 1] + above[j];
        }
        pascalTables().push_back(std::move(table));
        // Table before depth: whoever sees the new depth finds rows at least that deep.
        m_pascal_triangle.store(pascalTables().back().get(), std::memory_order_release);
        m_binom_depth.store(depth, std::memory_order_release);
    }
    return m_pascal_triangle.load(std::memory_order_relaxed)[n * (n + 1) / 2 + k];
}

double QEL_SimpleFunctions::getSigmaFunction(const double* values, std::uint64_t n, std::uint64_t k)
{
    if (k == 0)
        return 1.0;
    if (n == 0 || k > n || values == nullptr)
        return QEL_UNSET;
    if (k == 1) {
        double sum = 0.0;
        for (std::uint64_t i = 0; i < n; ++i)
            sum += values[i];
        return sum;
    }
    if (k == n) {
        double product = 1.0;
        for (std::uint64_t i = 0; i < n; ++i)
            product *= values[i];
        return product;
    }
    if (k == n - 1) {
        double sum = 0.0;
        for (std::uint64_t skip = 0; skip < n; ++skip) {
            double product = 1.0;
            for (std::uint64_t i = 0; i < n; ++i)
                if (i != skip)
                    product *= values[i];
            sum += product;
        }
        return sum;
    }
    if (n <= 16) {
        // Few values: sum the subset products directly, subset by subset.
        double sum = 0.0;
        for (std::uint32_t mask = 0; mask < (std::uint32_t(1) << n); ++mask) {
            std::uint32_t bits = mask;
            std::uint64_t count = 0;
            while (bits) {
                bits &= bits - 1;
                ++count;
            }
            if (count != k)
                continue;
            double product = 1.0;
            for (std::uint64_t i = 0; i < n; ++i)
                if (mask & (std::uint32_t(1) << i))
                    product *= values[i];
            sum += product;
        }
        return sum;
    }
    // e[j] holds the degree-j function of the values taken so far: adding x gives e[j] + x e[j-1].
    std::vector<double> e(k + 1, 0.0);
    e[0] = 1.0;
    for (std::uint64_t i = 0; i < n; ++i) {
        const std::uint64_t top = i + 1 < k ? i + 1 : k;
        for (std::uint64_t j = top; j >= 1; --j)
            e[j] += values[i] * e[j - 1];
    }
    return e[k];
}

namespace {

// Scan for the first value that beats every earlier one (and the start value); NaN never wins.
template <typename Beats>
double extremum(std::uint64_t n, const double* values, std::size_t* index, double start, Beats beats)
{
    if (values == nullptr)
        return start;
    double best = start;
    std::size_t at = SIZE_MAX - 1;
    for (std::uint64_t i = 0; i < n; ++i)
        if (beats(values[i], best)) {
            best = values[i];
            at = static_cast<std::size_t>(i);
        }
    if (index)
        *index = at;
    return best;
}

} // namespace

double QEL_SimpleFunctions::getMinimum(std::uint64_t n, const double* values, std::size_t* index)
{
    return extremum(n, values, index, QEL_UNSET, [](double a, double b) { return a < b; });
}

double QEL_SimpleFunctions::getMaximum(std::uint64_t n, const double* values, std::size_t* index)
{
    return extremum(n, values, index, QEL_UNSET_NEGATIVE, [](double a, double b) { return a > b; });
}

int QEL_SimpleFunctions::ilog2(int n, int* rest)
{
    if (n < 1)
        return -1;
    // 64 bits: the power passes the largest int before the loop ends.
    std::int64_t power = 1;
    int exponent = 0;
    while (power < n) {
        power *= 2;
        ++exponent;
    }
    if (power == n) {
        if (rest)
            *rest = 0;
        return exponent;
    }
    if (rest)
        *rest = static_cast<int>(n - power / 2);
    return exponent - 1;
}

double QEL_SimpleFunctions::mod2Pi(double angle, bool symmetric)
{
    const double twoPi = 6.283185307179586;
    const double pi = 3.141592653589793;
    double r = angle;
    if (angle < 0.0)
        r = angle - (std::floor(angle / twoPi) + 1.0) * twoPi;
    else if (angle >= twoPi)
        r = angle - std::floor(angle / twoPi) * twoPi;
    if (symmetric && r >= pi)
        return r - twoPi;
    return r;
}

double QEL_SimpleFunctions::roundSymmetric(double value, unsigned int decimals)
{
    const double f = m_decShift[decimals < 12 ? decimals : 12];
    const double scaled = f * value;
    // So large that no decimals are left to round (and scaling overflowed): keep the value.
    if (!std::isfinite(scaled) && std::isfinite(value))
        return value;
    return std::floor(scaled + 0.5) / f;
}

int QEL_SimpleFunctions::sign(int value) { return value < 0 ? -1 : 1; }

int QEL_SimpleFunctions::sign(float value) { return (value >= 0.0f) - (value < 0.0f); }

int QEL_SimpleFunctions::sign(double value) { return (value >= 0.0) - (value < 0.0); }

double QEL_SimpleFunctions::getDotProduct2d(const double* a, const double* b) { return a[1] * b[1] + a[0] * b[0]; }

double QEL_SimpleFunctions::getDotProduct3d(const double* a, const double* b)
{
    return (a[1] * b[1] + a[0] * b[0]) + a[2] * b[2];
}
