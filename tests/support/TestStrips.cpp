/*
 * Evaluates a polynomial graph surface and its partials in closed form, and builds from them both
 * the strip's curve and the surface germ along y = y0. Both rest on partial, which differentiates
 * the height term by term, and on partialN, which adds the x and y coordinates. A NURBS curve,
 * when set, replaces the curve evaluation only.
 */
#include "support/TestStrips.h"

#include <cmath>

namespace {
// The factor m (m-1) ... (m-a+1) that a derivatives of x^m leave: m = 4 and a = 2 give 12, and a =
// 0 gives 1.
double fallingFactorial(std::size_t m, std::size_t a)
{
    double f = 1.0;
    for (std::size_t i = 0; i < a; ++i)
        f *= static_cast<double>(m - i);
    return f;
}
} // namespace

double QEL_TestStrip::partial(std::size_t a, std::size_t b, double x, double y) const
{
    double sum = 0.0;
    // Starting at a and b skips the terms that differentiation removes and keeps the unsigned
    // exponents m - a and n - b from wrapping. An order above 4 gives 0.
    for (std::size_t m = a; m < 5; ++m)
        for (std::size_t n = b; n < 5; ++n)
            sum += c[m][n] * fallingFactorial(m, a) * fallingFactorial(n, b) * std::pow(x, static_cast<double>(m - a)) *
                   std::pow(y, static_cast<double>(n - b));
    return sum;
}

QEL_3dVector QEL_TestStrip::partialN(std::size_t a, std::size_t b, double x, double y) const
{
    // x and y are coordinates of N, so each contributes 1 to its own first partial and 0 to the
    // others. Order (0, 0) does not give the position here; callers build that themselves.
    const double px = a == 1 && b == 0 ? 1.0 : 0.0;
    const double py = a == 0 && b == 1 ? 1.0 : 0.0;
    return QEL_3dVector(px, py, partial(a, b, x, y));
}

QEL_3dVector QEL_TestStrip::normal(double x, double y) const
{
    // The product is (-h_x, -h_y, 1), which is never zero, so it can be normalised.
    QEL_3dVector n = CrossProduct(partialN(1, 0, x, y), partialN(0, 1, x, y));
    n.normalize();
    return n;
}

bool QEL_TestStrip::evalGerm(double t, QEL_Surface3dPoint& point, std::size_t depth) const
{
    if (germFailFrom <= t && t <= germFailTo) {
        point.reset();
        return false;
    }
    depth = depth > 4 ? 4 : depth;
    point = QEL_Surface3dPoint(depth);
    point.Position() = QEL_3dPoint(t, y0, partial(0, 0, t, y0));
    // The germ counts y first and partialN counts x first, so the orders swap: Derivative(1, 0)
    // receives partialN(0, 1).
    for (std::size_t total = 1; total <= depth; ++total)
        for (std::size_t i = 0; i <= total; ++i)
            point.Derivative(i, total - i) = partialN(total - i, i, t, y0);
    return true;
}

bool QEL_TestStrip::evalSurfacePointAt(double t, QEL_Surface3dPoint& point, std::size_t depth,
                                       QEL_LimitSide side) const
{
    (void)side;
    return evalGerm(t, point, depth);
}

bool QEL_TestStrip::evalBaseSurfacePointAt(double t, QEL_Surface3dPoint& point, std::size_t depth,
                                           QEL_LimitSide) const
{
    return evalGerm(t, point, depth);
}

bool QEL_TestStrip::evaluate3d(double t, double* out, std::size_t nDeriv, QEL_LimitSide side) const
{
    evaluations.push_back({t, nDeriv, side});
    if (failing)
        return false;
    if (nurbs.IsValid())
        return nurbs->evaluate3d(t, out, nDeriv, side);
    for (std::size_t k = 0; k <= nDeriv; ++k) {
        const QEL_3dVector d = k == 0 ? QEL_3dVector(t, y0, partial(0, 0, t, y0)) : partialN(k, 0, t, y0);
        for (int i = 0; i < 3; ++i)
            out[3 * k + static_cast<std::size_t>(i)] = d[i];
    }
    return true;
}

bool QEL_TestStrip::createNurbsCurve(QEL_NurbsCurve3d_ptr& result) const
{
    if (nurbs.IsNull())
        return false;
    result.Create(new QEL_NurbsCurve3d(*nurbs));
    return true;
}

QEL_Geometry_ptr QEL_TestStrip::clone() const
{
    QEL_Geometry_ptr p;
    p.Create(new QEL_TestStrip(*this));
    return p;
}
