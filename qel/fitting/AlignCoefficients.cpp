/*
 * Computes the numbers that turn the first control points at a clamped curve end, or the first
 * control rows at a surface border, into derivatives there. getEndSpanFactors supplies reciprocal
 * knot spans f measured inward from the end, and the getG functions combine them with the degree p
 * and the weights w. Entry i - 1 of an output multiplies P[i] - P[0], and the sum of these
 * products is the derivative of that order, taken in the inward direction at both ends.
 */
#include "qel/fitting/detail/AlignCoefficients.h"

#include "qel/nurbs/KnotVector.h"

namespace QEL_AlignUtils {

// The knot list holds n + p - 1 values, so the domain runs from index p - 1 to n - 1. Degree 3
// with knots 0,0,0,1,1,1 and count 3 gives 1, 1, 1 on both sides. A refused call writes nothing,
// so a caller must preset out to notice it.
void getEndSpanFactors(int side, QEL_KnotVector const* knots, std::size_t count, double* out)
{
    if (!knots || !out || (side != 0 && side != 1))
        return;
    const std::size_t p = knots->getDegree();
    const std::size_t n = knots->getControlPointCount();
    const std::size_t stored = knots->getKnotCount();
    // Degree 0 would make the index p - 1 wrap around.
    if (p == 0 || stored == 0 || stored != n + p - 1)
        return;
    if (side == 0) {
        if (p + count > stored)
            return;
        const double start = knots->getKnotValue(p - 1);
        for (std::size_t i = 0; i < count; ++i)
            out[i] = 1.0 / (knots->getKnotValue(p + i) - start);
    } else {
        if (count + 1 > n)
            return;
        const double end = knots->getKnotValue(n - 1);
        for (std::size_t i = 0; i < count; ++i)
            out[i] = 1.0 / (end - knots->getKnotValue(n - 2 - i));
    }
}

namespace {

// These are the factors of a single clamped span of length 1. The fourth-order formula reads f[3],
// hence four entries.
const double unitSpans[4] = {1.0, 1.0, 1.0, 1.0};

// The weight ratios a_j = w_j / w_0, j = 1 .. k.
void ratios(std::size_t k, double const* w, double* a)
{
    // a[0] stays unset and the formulas do not read it. w[0] must not be zero.
    for (std::size_t j = 1; j <= k; ++j)
        a[j] = w[j] / w[0];
}

} // namespace

void getG1Coefficients(std::size_t p, double const* f, double const* w, double* out)
{
    double a[2];
    ratios(1, w, a);
    out[0] = static_cast<double>(p) * f[0] * a[1];
}

void getG2Coefficients(std::size_t p, double const* f, double const* w, double* out)
{
    double a[3];
    ratios(2, w, a);
    const double d = static_cast<double>(p);
    // E is the first derivative of the weight function over w[0] and vanishes for equal weights.
    // Degree 3 with unit spans and equal weights then gives -12 and 6, that is 6 (P2 - 2 P1 + P0).
    const double E = d * f[0] * (a[1] - 1.0);
    out[0] = -d * f[0] * a[1] * ((d - 1.0) * (f[0] + f[1]) + 2.0 * E);
    out[1] = d * (d - 1.0) * f[0] * f[1] * a[2];
}

void getG3Coefficients(std::size_t p, double const* f, double const* w, double* out)
{
    double a[4];
    ratios(3, w, a);
    const double d = static_cast<double>(p);
    const double E = d * f[0] * (a[1] - 1.0);
    // F is the second derivative of the weight function over w[0], needed by the quotient rule.
    const double F = d * (d - 1.0) * f[0] * ((a[2] - 1.0) * f[1] - (a[1] - 1.0) * (f[0] + f[1]));
    const double S = f[0] * f[0] + f[0] * f[1] + f[1] * f[1];
    out[0] = d * f[0] * a[1] *
             ((d - 1.0) * (d - 2.0) * S + 3.0 * (d - 1.0) * (f[0] + f[1]) * E - 3.0 * (F - 2.0 * E * E));
    out[1] = -d * (d - 1.0) * f[0] * f[1] * a[2] * ((d - 2.0) * (f[0] + f[1] + f[2]) + 3.0 * E);
    out[2] = d * (d - 1.0) * (d - 2.0) * f[0] * f[1] * f[2] * a[3];
}

void getG4Coefficients(std::size_t p, double const* f, double const* w, double* out)
{
    double a[5];
    ratios(4, w, a);
    const double d = static_cast<double>(p);
    const double E = d * f[0] * (a[1] - 1.0);
    const double F = d * (d - 1.0) * f[0] * ((a[2] - 1.0) * f[1] - (a[1] - 1.0) * (f[0] + f[1]));
    const double S = f[0] * f[0] + f[0] * f[1] + f[1] * f[1];
    const double sum3 = f[0] + f[1] + f[2];
    const double G = 4.0 * d * (d - 1.0) * (d - 2.0) * f[0] *
                     ((a[3] - 1.0) * f[1] * f[2] - sum3 * f[1] * (a[2] - 1.0) + S * (a[1] - 1.0));
    const double cube = f[0] * f[0] * f[0] + f[0] * f[0] * f[1] + f[0] * f[1] * f[1] + f[1] * f[1] * f[1];
    const double square3 =
        f[0] * f[0] + f[1] * f[1] + f[2] * f[2] + f[0] * f[1] + f[1] * f[2] + f[0] * f[2];
    out[0] = -d * f[0] * a[1] *
             ((d - 1.0) * (d - 2.0) * (d - 3.0) * cube + 4.0 * (d - 1.0) * (d - 2.0) * S * E -
              6.0 * (d - 1.0) * (f[0] + f[1]) * (F - 2.0 * E * E) + G - 24.0 * E * (F - E * E));
    out[1] = d * (d - 1.0) * f[0] * f[1] * a[2] *
             ((d - 2.0) * (d - 3.0) * square3 + 4.0 * (d - 2.0) * sum3 * E - 6.0 * (F - 2.0 * E * E));
    out[2] = -d * (d - 1.0) * (d - 2.0) * f[0] * f[1] * f[2] * a[3] *
             ((d - 3.0) * (sum3 + f[3]) + 4.0 * E);
    // The factor d - 3 makes this zero for degree 3, which SurfaceAlignment::coefficients rejects
    // as a divisor.
    out[3] = d * (d - 1.0) * (d - 2.0) * (d - 3.0) * f[0] * f[1] * f[2] * f[3] * a[4];
}

void getG1CoefficientsUnitSpan(std::size_t p, double const* w, double* out) { getG1Coefficients(p, unitSpans, w, out); }
void getG2CoefficientsUnitSpan(std::size_t p, double const* w, double* out) { getG2Coefficients(p, unitSpans, w, out); }
void getG3CoefficientsUnitSpan(std::size_t p, double const* w, double* out) { getG3Coefficients(p, unitSpans, w, out); }
void getG4CoefficientsUnitSpan(std::size_t p, double const* w, double* out) { getG4Coefficients(p, unitSpans, w, out); }

} // namespace QEL_AlignUtils
