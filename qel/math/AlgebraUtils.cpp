#include "qel/math/AlgebraUtils.h"

#include "qel/foundation/ListOfNumbers.h"

#include <algorithm>
#include <cmath>

namespace {

const double kZero = 1e-12;
const double kTwoPi = 6.283185307179586;

// Room for the at most four roots of a quartic, so that the cases can call each other without
// allocating.
struct Roots {
    double value[4];
    int count = 0;

    void clear() { count = 0; }
    // Rounding may turn a result into NaN only on input that is not a polynomial (infinite or NaN
    // coefficients); such a root is dropped.
    void append(double x)
    {
        if (!std::isnan(x) && count < 4)
            value[count++] = x;
    }
    bool contains(double x) const { return std::find(value, value + count, x) != value + count; }
    void appendZero(bool unique)
    {
        if (!unique || !contains(0.0))
            append(0.0);
    }
    void copyTo(QEL_ListOfDouble& list) const
    {
        list.RemoveAll(true);
        for (int i = 0; i < count; ++i)
            list.Append(value[i]);
    }
};

// A radicand that is mathematically non-negative but came out slightly negative by rounding.
double radicand(double x) { return x < 0.0 ? 0.0 : x; }

double realCubeRoot(double x) { return x > 0.0 ? std::pow(x, 1.0 / 3.0) : -std::pow(-x, 1.0 / 3.0); }

void linear(double c0, double c1, Roots& roots)
{
    roots.clear();
    if (std::fabs(c0) <= kZero)
        roots.append(0.0);
    else if (!(std::fabs(c1) <= kZero))
        roots.append(-c0 / c1);
}

void quadratic(double c0, double c1, double c2, Roots& roots, bool unique)
{
    if (std::fabs(c0) <= kZero) {
        linear(c1, c2, roots);
        roots.appendZero(unique);
        return;
    }
    if (std::fabs(c2) <= kZero) {
        linear(c0, c1, roots);
        return;
    }
    roots.clear();
    const double p = c1 * -0.5 / c2;
    const double d = p * p - c0 / c2;
    if (std::fabs(d) < kZero) {
        roots.append(p);
        if (!unique)
            roots.append(p);
    } else if (d > 0.0) {
        const double s = std::sqrt(d);
        roots.append(p - s);
        roots.append(p + s);
    }
}

// The discriminant decides between one real root (below oneRootBelow) and three. For a cubic of
// the caller it is -1e-12: a discriminant within 1e-12 of zero counts as zero, as in the quadratic,
// because rounding easily makes that of a double root slightly negative, which would lose the
// double root. The quartic's resolvent keeps the strict sign test: when two real roots of the
// quartic nearly coincide its complex pair of values is nearly real, and taking it for a real
// double value would lose the roots.
void cubic(double c0, double c1, double c2, double c3, Roots& roots, bool unique, double oneRootBelow = -kZero)
{
    if (std::fabs(c0) <= kZero) {
        quadratic(c1, c2, c3, roots, unique);
        roots.appendZero(unique);
        return;
    }
    if (std::fabs(c3) <= kZero) {
        quadratic(c0, c1, c2, roots, unique);
        return;
    }
    roots.clear();
    // x = a + y turns the cubic into y^3 - 3Q y + 2R = 0.
    const double a = c2 * (-1.0 / 3.0) / c3;
    const double b = c1 * (1.0 / 3.0) / c3;
    const double c = (-c0 / c3) * 0.5;
    const double q = a * a - b;
    const double r = (1.5 * b - a * a) * a - c;
    const double q3 = q * q * q;
    const double delta = q3 - r * r;
    if (delta < oneRootBelow) {
        // One real root (Cardano).
        const double s = std::sqrt(-delta);
        double sum = 0.0;
        for (const double base : {s - r, -s - r}) {
            if (base != 0.0)
                sum += realCubeRoot(base);
        }
        roots.append(a + sum);
    } else if (std::fabs(r) < kZero) {
        roots.append(a);
        if (q < kZero) {
            if (!unique) {
                roots.append(a);
                roots.append(a);
            }
        } else {
            const double s = std::sqrt(3.0 * q);
            roots.append(a - s);
            roots.append(a + s);
        }
    } else {
        const double rr = -2.0 * std::sqrt(radicand(q));
        if (delta < kZero) {
            const double h = rr / 2.0;
            if (r < 0.0) {
                roots.append(a - rr);
                if (!unique)
                    roots.append(a + h);
                roots.append(a + h);
            } else {
                roots.append(a - h);
                if (!unique)
                    roots.append(a - h);
                roots.append(a + rr);
            }
        } else {
            // Three distinct roots (trigonometric form).
            const double ratio = std::max(-1.0, std::min(1.0, -r / std::sqrt(q3)));
            const double theta = std::asin(ratio);
            roots.append(a + rr * std::sin((theta - kTwoPi) / 3.0));
            roots.append(a + rr * std::sin(theta / 3.0));
            roots.append(a + rr * std::sin((theta + kTwoPi) / 3.0));
        }
    }
}

void quartic(double c0, double c1, double c2, double c3, double c4, Roots& roots, bool unique)
{
    if (std::fabs(c0) <= kZero) {
        cubic(c1, c2, c3, c4, roots, unique);
        roots.appendZero(unique);
        return;
    }
    if (std::fabs(c4) <= kZero) {
        cubic(c0, c1, c2, c3, roots, unique);
        return;
    }
    roots.clear();
    // x = a + y gives the depressed quartic y^4 + p y^2 + q y + r = 0.
    const double a = c3 * -0.25 / c4;
    const double b = c2 * (1.0 / 6.0) / c4;
    const double c = c1 * -0.25 / c4;
    const double e = c0 / c4;
    const double p = (b - a * a) * 6.0;
    const double q = ((b * 3.0 * a - (a + a) * a * a) - c) * 4.0;
    const double r = ((b * 6.0 * a * a - a * 3.0 * a * a * a) - c * 4.0 * a) + e;
    Roots inner;
    if (q * q < kZero) {
        // A quadratic in z = y^2.
        quadratic(r, p, 1.0, inner, unique);
        for (int i = 0; i < inner.count; ++i) {
            const double z = inner.value[i];
            if (std::fabs(z) < kZero) {
                roots.append(a);
                if (!unique)
                    roots.append(a);
            } else if (z > 0.0) {
                const double s = std::sqrt(z);
                roots.append(a - s);
                roots.append(a + s);
            }
        }
        return;
    }
    // The resolvent cubic in u = s^2, where y^2 + s y + t1 and y^2 - s y + t2 factor the quartic.
    cubic(-q * q, p * p - 4.0 * r, 2.0 * p, 1.0, inner, false, 0.0);
    if (inner.count == 3) {
        std::sort(inner.value, inner.value + 3);
        const double u0 = inner.value[0], u1 = inner.value[1], u2 = inner.value[2];
        if (u0 > 0.0) {
            const double s1 = std::sqrt(u0), s2 = std::sqrt(u1);
            const double s3 = q > 0.0 ? -std::sqrt(u2) : std::sqrt(u2);
            roots.append(a + (-s1 - s2 + s3) * 0.5);
            roots.append(a + (s2 - s1 - s3) * 0.5);
            roots.append(a + (s1 - s2 - s3) * 0.5);
            roots.append(a + (s1 + s2 + s3) * 0.5);
        } else if (u0 == u1) {
            const double s = std::sqrt(radicand(u2)) * 0.5;
            if (u0 < 0.0) {
                // A real double root beside a complex pair, whose real part is the other of a -+ s.
                const double x = q > 0.0 ? a - s : a + s;
                roots.append(x);
                roots.append(x);
            } else {
                roots.append(a - s);
                roots.append(a + s);
            }
        }
    } else if (inner.count == 1) {
        double u = inner.value[0];
        double m = -p;
        double w;
        if (u <= kZero) {
            u = 0.0;
            w = 2.0 * std::sqrt(radicand(-r));
        } else {
            m = -p - u * 0.5;
            w = std::sqrt(radicand(q * q / u - m * m));
        }
        const double rho = std::sqrt(w * w + m * m);
        const double phi = std::atan2(w, m);
        const double g = std::cos(phi * 0.5) * std::sqrt(rho);
        const double d = q > 0.0 ? -std::sqrt(u) : std::sqrt(u);
        roots.append(a + ((d - g) - g) * 0.5);
        roots.append(a + ((g + d) + g) * 0.5);
    }
}

// The closed forms of the quartic lose digits through the resolvent cubic (relative errors near
// 1e-5 occur for plain coefficients); Newton steps on the quartic itself restore them. A step is
// kept only when it lowers the residual, so double roots and rounding noise cannot move a root
// away.
void polishQuarticRoots(double const (&c)[5], Roots& roots)
{
    const auto residual = [&c](double x, double& slope) {
        double value = c[4];
        slope = 0.0;
        for (int i = 3; i >= 0; --i) {
            slope = slope * x + value;
            value = value * x + c[i];
        }
        return value;
    };
    for (int i = 0; i < roots.count; ++i) {
        double& x = roots.value[i];
        for (int step = 0; step < 3; ++step) {
            double slope;
            const double value = residual(x, slope);
            if (value == 0.0 || !(slope != 0.0))
                break;
            const double next = x - value / slope;
            double ignored;
            if (!std::isfinite(next) || !(std::fabs(residual(next, ignored)) < std::fabs(value)))
                break;
            x = next;
        }
    }
}

}  // namespace

void QEL_AlgebraUtils::findRoots(double c0, double c1, QEL_ListOfDouble& roots)
{
    Roots found;
    linear(c0, c1, found);
    found.copyTo(roots);
}

void QEL_AlgebraUtils::findRoots(double c0, double c1, double c2, QEL_ListOfDouble& roots, bool unique)
{
    Roots found;
    quadratic(c0, c1, c2, found, unique);
    found.copyTo(roots);
}

void QEL_AlgebraUtils::findRoots(double c0, double c1, double c2, double c3, QEL_ListOfDouble& roots, bool unique)
{
    Roots found;
    cubic(c0, c1, c2, c3, found, unique);
    found.copyTo(roots);
}

void QEL_AlgebraUtils::findRoots(double c0, double c1, double c2, double c3, double c4, QEL_ListOfDouble& roots,
                                 bool unique)
{
    Roots found;
    quartic(c0, c1, c2, c3, c4, found, unique);
    if (std::fabs(c4) > kZero && std::fabs(c0) > kZero)
        polishQuarticRoots({c0, c1, c2, c3, c4}, found);
    found.copyTo(roots);
}
