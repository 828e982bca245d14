#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

/// Small numeric tools shared by the whole library. Stateless apart from the process-wide cache of
/// binomial coefficients, which any number of threads may read and grow at once.
class QEL_SimpleFunctions {
public:
    ~QEL_SimpleFunctions() {}
    /// A class of static functions: assignment does nothing.
    QEL_SimpleFunctions& operator=(const QEL_SimpleFunctions&) { return *this; }

    /// The tolerance to use for a requested one: a negative value (or zero when zero is not allowed)
    /// gives defaultValue, an allowed zero and NaN pass through, else the value is clamped to
    /// [minimum, maximum] (minimum first; the bounds are not compared with each other).
    static double validateTolerance(double value, bool zeroAllowed, double defaultValue, double minimum,
                                    double maximum);

    /// True when the magnitudes of a and b differ by at most tolerance.
    static bool fcmp(double a, double b, double tolerance);

    /// C(n, k); 0 for k > n. Exact up to n = 67, wrapping modulo 2^64 beyond.
    static std::uint64_t getBinomialCoefficient(std::uint64_t n, std::uint64_t k);

    /// Elementary symmetric function of degree k of the n values: 1 for k == 0, the unset value for
    /// n == 0, k > n or no values.
    static double getSigmaFunction(const double* values, std::uint64_t n, std::uint64_t k);

    /// Smallest / largest value and its index (index may be null). Without a value that beats the start
    /// (the unset value, resp. its negation) the start value and SIZE_MAX - 1 come back.
    ///@{
    static double getMinimum(std::uint64_t n, const double* values, std::size_t* index);
    static double getMaximum(std::uint64_t n, const double* values, std::size_t* index);
    ///@}

    /// floor(log2 n) and n - 2^result through rest (may be null); -1 for n < 1, rest untouched.
    static int ilog2(int n, int* rest);

    /// The angle reduced by multiples of 2 pi: into [0, 2 pi) for non-negative angles, into
    /// [-2 pi, 0) for negative ones; symmetric maps [pi, 2 pi) further down to [-pi, 0).
    static double mod2Pi(double angle, bool symmetric);

    /// Rounded to the given number of decimals (at most 12; more count as 12), halves upwards.
    static double roundSymmetric(double value, unsigned int decimals);

    /// +1 for zero and positive values, -1 for negative ones; 0 for NaN.
    ///@{
    static int sign(int value);
    static int sign(float value);
    static int sign(double value);
    ///@}

    /// The dot product of two arrays of 2 or 3 doubles (both must hold them; no null check).
    ///@{
    static double getDotProduct2d(const double* a, const double* b);
    static double getDotProduct3d(const double* a, const double* b);
    ///@}

private:
    QEL_SimpleFunctions() {}

    static std::uint64_t growPascalTriangle(std::uint64_t n, std::uint64_t k);

    static const double m_decShift[13];
    /// Rows 0 to m_binom_depth of Pascal's triangle, row after row. A grown table is published before
    /// its depth and older tables are never freed, so a reader that sees a depth may use any table
    /// it loads afterwards.
    ///@{
    static std::atomic<const std::uint64_t*> m_pascal_triangle;
    static std::atomic<std::uint64_t> m_binom_depth;
    ///@}
};

inline std::uint64_t QEL_SimpleFunctions::getBinomialCoefficient(std::uint64_t n, std::uint64_t k)
{
    if (k > n)
        return 0;
    if (k == 0 || k == n)
        return 1;
    if (n <= m_binom_depth.load(std::memory_order_acquire))
        return m_pascal_triangle.load(std::memory_order_acquire)[n * (n + 1) / 2 + k];
    return growPascalTriangle(n, k);
}
