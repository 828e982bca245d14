// Parameter images of space data at a surface point, the projections of a space curve point
// into the parameter plane, and the section curve point.

#include <algorithm>
#include <cmath>

#include "qel/foundation/ListOfNumbers.h"
#include "qel/geometry/Curve2dPoint.h"
#include "qel/geometry/Curve3dPoint.h"
#include "qel/geometry/Surface2dPoint.h"
#include "qel/geometry/Surface3dPoint.h"
#include "qel/geometry/detail/SurfacePartials.h"
#include "qel/math/AlgebraUtils.h"

namespace {
using qel_detail::SurfacePartials;

// Threshold of the coefficient and root tests of the degenerate images.
constexpr double SMALL = 1e-12;
// Smallest determinant that the projection and section systems divide by.
constexpr double EPS = 2.220446049250313e-16;
// A projection direction closer than 0.1 degree to the tangent plane projects nothing.
constexpr double PARALLEL_PROJECTION_ANGLE = 0.001745329252;

// Any side other than QEL_LIMIT_FROM_ABOVE counts as from below.
double signOf(QEL_LimitSide side) { return side == QEL_LIMIT_FROM_ABOVE ? 1.0 : -1.0; }

// num / den; 0 when the quotient is not a finite number (a vanishing denominator).
double quotient(double num, double den)
{
    if (den == 0.0)
        return 0.0;
    const double q = num / den;
    // Catches overflow as well as NaN: 1e300 / 1e-300 is infinite and gives 0, which the callers
    // read as a step left open.
    return std::isfinite(q) ? q : 0.0;
}

// Whether a parameter step x leaves the domain side the record was approached from.
bool againstSide(double x, QEL_LimitSide side) { return side == QEL_LIMIT_FROM_ABOVE ? x <= 0.0 : x > 0.0; }

// The real roots of c0 + c1 x + c2 x^2, distinct and ascending.
QEL_ListOfDouble rootsOf(double c0, double c1, double c2)
{
    QEL_ListOfDouble roots;
    QEL_AlgebraUtils::findRoots(c0, c1, c2, roots, true);
    // chooseRoot and the search for the smallest positive root depend on ascending order.
    if (roots.size() == 2 && roots[1] < roots[0])
        std::swap(roots[0], roots[1]);
    return roots;
}

// The first root, or the second when ratio times the first is negative; 0 without a root.
double chooseRoot(const QEL_ListOfDouble& roots, double ratio)
{
    if (roots.size() == 0)
        return 0.0;
    // ratio carries only a wanted sign. A single root is returned even when its sign does not
    // match.
    if (roots.size() >= 2 && ratio * roots[0] < 0.0)
        return roots[1];
    return roots[0];
}

// sqrt(x) with the sign of s.
double signedRoot(double x, double s) { return s < 0.0 ? -std::sqrt(x) : std::sqrt(x); }

// The two unknowns of a parameter direction that vanishes to first order where the other does
// not: x (the step in the degenerate parameter) and y (in the regular one). With c = x y (1 + b x)
// and d = y (1 + a x^2), x solves c - d x + (c a - d b) x^2 = 0.
void solveMixed(double a, double b, double c, double d, double ratio, double& x, double& y)
{
    // Eliminating y from the two equations gives this quadratic. With a = b = 0, c = 6 and d = 2
    // it reads 6 - 2 x = 0, so x = 3 and y = 2, and x y is 6 again.
    x = chooseRoot(rootsOf(c, -d, c * a - d * b), ratio);
    const double first = 1.0 + a * x * x;
    const double second = (1.0 + b * x) * x;
    // y can be had from either equation; the one whose factor does not vanish at this x is used.
    if (std::fabs(first) > SMALL)
        y = quotient(d, first);
    else if (std::fabs(second) > SMALL)
        y = quotient(c, second);
    else
        y = 0.0;
}
} // namespace

// Finds the parameter vector whose image under the first partials is v. At a regular point the dot
// products with the reciprocal base give it directly, and any part of v along the normal drops
// out. At a degenerate point a limit normal is needed; without one the result is the zero vector,
// and at depth 0 it is unset.
QEL_2dVector QEL_Surface3dPoint::getImage(const QEL_3dVector& v) const
{
    if (m_depth == 0)
        return QEL_2dVector::Unset;
    if (eval_reciprocal_base())
        return QEL_2dVector(v * m_a1, v * m_a2);
    eval_normal();
    if (m_limitNormalLength == QEL_UNSET || !(m_limitNormalLength > 0.0))
        return QEL_2dVector::Zero;
    return degenerateImage(v);
}

// Where Su x Sv vanishes, the step w whose image under the leading terms of the Taylor model of
// the surface (in the limit sides) is v, as far as the model determines it. Components the model
// leaves open, or that would divide by zero, stay 0.
QEL_2dVector QEL_Surface3dPoint::degenerateImage(const QEL_3dVector& v) const
{
    const auto P = [this](std::size_t slot) { return partialWithinDepth(slot); };
    const auto tiny = [](const QEL_3dVector& x) { return x * x < m_tolerance; };
    // The branches below share one device: N x X lies in the tangent plane perpendicular to X, so
    // a dot product with it removes the X term from the Taylor model and leaves one scalar
    // equation.
    const QEL_3dVector& N = m_normal;
    const double su = signOf(m_sideU), sv = signOf(m_sideV);
    const QEL_3dVector Su = P(0), Sv = P(1), Suu = P(2), Suv = P(3), Svv = P(4), Suuu = P(5), Suuv = P(6),
                       Suvv = P(7), Svvv = P(8);
    double w0 = 0.0, w1 = 0.0;

    if (!tiny(Su) && !tiny(Sv)) {
        // Su parallel to Sv: alpha w0 + beta w1 = p and w0 w1 = q.
        const QEL_3dVector K = CrossProduct(N, Suv);
        const QEL_3dVector T = su * Su - sv * Sv;
        const QEL_3dVector M = CrossProduct(N, T);
        // Su and Sv are both multiples of T, with factors alpha and beta. The model is then v =
        // (alpha w0 + beta w1) T + w0 w1 Suv, and K and M each remove one of its two terms.
        const double tt = T * T;
        const double alpha = quotient(Su * T, tt), beta = quotient(Sv * T, tt);
        const double p = quotient(v * K, T * K), q = quotient(v * M, Suv * M);
        if (std::fabs(q) > SMALL) {
            // alpha w0 and beta w1 have the sum p and the product alpha beta q, so they are the
            // roots of a quadratic. For alpha = 1, beta = -1, p = 1, q = 2 the discriminant is 9,
            // which gives w0 = 2 and w1 = 1. A negative discriminant leaves both steps 0.
            const double disc = p * p - 4.0 * alpha * beta * q;
            if (std::fabs(disc) <= SMALL) {
                w0 = quotient(p, 2.0 * alpha);
                w1 = quotient(p, 2.0 * beta);
            } else if (disc > 0.0) {
                const double r = std::sqrt(disc);
                w0 = quotient(p + r, 2.0 * alpha);
                w1 = quotient(p - r, 2.0 * beta);
                // Exchanging the two roots gives the other solution; it is taken without a further
                // test of its sides.
                if (againstSide(w0, m_sideU) || againstSide(w1, m_sideV)) {
                    w0 = quotient(p - r, 2.0 * alpha);
                    w1 = quotient(p + r, 2.0 * beta);
                }
            }
        } else if (std::fabs(p) > SMALL) {
            // A vanishing product means that one of the steps is zero. The u step is tried alone
            // first, and the v step replaces it if u would leave its side.
            w0 = quotient(p, alpha);
            if (againstSide(w0, m_sideU)) {
                w0 = 0.0;
                w1 = quotient(p, beta);
            }
        }
    } else if (!tiny(Su)) {
        // Sv vanishes: the v step enters at second or third order.
        const QEL_3dVector Pu = CrossProduct(N, Su);
        if (!tiny(Svv)) {
            const QEL_3dVector B = CrossProduct(N, Svv);
            // Here v = Su w0 + Svv w1^2 / 2. B removes the Svv term and gives w0; Pu removes the
            // Su term and gives w1^2, whose root takes the sign of the v side. A negative square
            // leaves w1 at 0.
            w0 = quotient(v * B, Su * B);
            const double s = 2.0 * quotient(v * Pu, Svv * Pu);
            if (s > 0.0)
                w1 = sv * std::sqrt(s);
        } else if (!tiny(Suv)) {
            const QEL_3dVector K = CrossProduct(N, Suv);
            // The model is v = Su w0 + Suv w0 w1 + Suvv w0 w1^2 / 2. Divided by their leading
            // factors, the products with K and Pu become the two equations of solveMixed, with w1
            // as x and w0 as y.
            const double a = quotient(Suvv * K, 2.0 * (Su * K));
            const double b = quotient(Suvv * Pu, 2.0 * (Suv * Pu));
            const double c = quotient(v * Pu, Suv * Pu);
            const double d = quotient(v * K, Su * K);
            solveMixed(a, b, c, d, quotient(v * Pu, (su * Suv) * Pu), w1, w0);
        } else if (!tiny(Svvv)) {
            const QEL_3dVector Q = CrossProduct(N, Svvv);
            w0 = quotient(v * Q, Su * Q);
            // The v step enters as w1^3 / 6, and a cube root keeps the sign, so the side is not
            // needed: a quotient of 36 gives cbrt(216) = 6.
            w1 = std::cbrt(6.0 * quotient(v * Pu, Svvv * Pu));
        } else if (!tiny(Suvv)) {
            const QEL_3dVector R = CrossProduct(N, Suvv);
            w0 = quotient(v * R, Su * R);
            // The second order v term is multiplied by w0, so w0 has to be known and nonzero
            // before w1 can be solved.
            if (w0 != 0.0) {
                const double s = 2.0 * quotient(v * Pu, (Suvv * Pu) * w0);
                if (s > 0.0)
                    w1 = m_sideU != m_sideV ? -std::sqrt(s) : std::sqrt(s);
            }
        }
    } else if (!tiny(Sv)) {
        // Su vanishes: the mirror image.
        const QEL_3dVector Pv = CrossProduct(N, Sv);
        if (!tiny(Suu)) {
            const QEL_3dVector A = CrossProduct(N, Suu);
            w1 = quotient(v * A, Sv * A);
            const double s = 2.0 * quotient(v * Pv, Suu * Pv);
            if (s > 0.0)
                w0 = su * std::sqrt(s);
        } else if (!tiny(Suv)) {
            const QEL_3dVector K = CrossProduct(N, Suv);
            const double a = quotient(Suuv * K, 2.0 * (Sv * K));
            const double b = quotient(Suuv * Pv, 2.0 * (Suv * Pv));
            const double c = quotient(v * Pv, Suv * Pv);
            const double d = quotient(v * K, Sv * K);
            // The outputs are passed in the order w0, w1, the reverse of the call above, because u
            // is now the degenerate parameter.
            solveMixed(a, b, c, d, quotient(v * Pv, (sv * Suv) * Pv), w0, w1);
        } else if (!tiny(Suuu)) {
            const QEL_3dVector Q = CrossProduct(N, Suuu);
            w1 = quotient(v * Q, Sv * Q);
            w0 = std::cbrt(6.0 * quotient(v * Pv, Suuu * Pv));
        } else if (!tiny(Suuv)) {
            const QEL_3dVector R = CrossProduct(N, Suuv);
            w1 = quotient(v * R, Sv * R);
            if (w1 != 0.0) {
                const double s = 2.0 * quotient(v * Pv, (Suuv * Pv) * w1);
                if (s > 0.0)
                    w0 = m_sideU != m_sideV ? -std::sqrt(s) : std::sqrt(s);
            }
        }
    } else {
        // Both vanish: p = w0^2 + 2 a w0 w1 and q = w1^2 + 2 b w0 w1.
        const QEL_3dVector A = CrossProduct(N, Suu), B = CrossProduct(N, Svv);
        // The ratios serve only for their signs, in the choice between two roots and in
        // signedRoot.
        const double ratioU = quotient(v * B, (su * Suu) * B);
        const double ratioV = quotient(v * A, (sv * Svv) * A);
        // Suv enters the Taylor model without the factor 1/2 of Suu and Svv.
        const double a = quotient(Suv * B, Suu * B);
        const double b = quotient(Suv * A, Svv * A);
        const double p = 2.0 * quotient(v * B, Suu * B);
        const double q = 2.0 * quotient(v * A, Svv * A);
        const double r = q * a - p * b;
        const bool aSmall = std::fabs(a) <= SMALL, bSmall = std::fabs(b) <= SMALL;
        // Without the mixed term the equation for q is w1^2 = q and can be solved alone; the same
        // holds for p and w0. These values have to be set before the next branches, which use the
        // solved step in the coupled equation of the other.
        if (bSmall)
            w1 = q > SMALL ? signedRoot(q, ratioV) : 0.0;
        if (aSmall)
            w0 = p > SMALL ? signedRoot(p, ratioU) : 0.0;
        if (aSmall && !bSmall) {
            w1 = chooseRoot(rootsOf(-q, 2.0 * b * w0, 1.0), ratioV);
        } else if (bSmall && !aSmall) {
            w0 = chooseRoot(rootsOf(-p, 2.0 * a * w1, 1.0), ratioU);
        } else if (!aSmall && !bSmall) {
            // With X = w0^2 and w1 = (p - X) / (2 a w0), the second equation becomes a quadratic
            // in X with leading coefficient D. For a = b = 1, p = 5, q = 8 it is 25 - 22 X - 3 X^2
            // = 0; its positive root X = 1 gives w1 = 2 when w0 = 1, and both equations hold.
            const double D = 1.0 - 4.0 * a * b;
            const auto firstAbove = [](const QEL_ListOfDouble& roots, double& x) {
                for (std::size_t k = 0; k < roots.size(); ++k) {
                    if (roots[k] > SMALL) {
                        x = roots[k];
                        return true;
                    }
                }
                return false;
            };
            double X = 0.0, Y = 0.0;
            if (firstAbove(rootsOf(p * p, -2.0 * (p + 2.0 * a * r), D), X)) {
                w0 = signedRoot(X, ratioU);
                // firstAbove accepts only X > SMALL, so w0 is not zero here, and a is not small in
                // this branch.
                w1 = quotient(p - X, 2.0 * a * w0);
            } else if (firstAbove(rootsOf(q * q, -2.0 * (q - 2.0 * b * r), D), Y)) {
                w1 = signedRoot(Y, ratioV);
                w0 = quotient(q - Y, 2.0 * b * w1);
            }
        }
    }
    return QEL_2dVector(w0, w1);
}

// Inverts the chain rule order by order. A derivative of c is the first partials applied to the
// unknown w of that order plus terms in lower orders; those terms are subtracted and getImage(v)
// solves for the rest. The result lies at the origin of the parameter plane and has the smaller of
// the two depths.
QEL_Curve2dPoint QEL_Surface3dPoint::getImage(const QEL_Curve3dPoint& c) const
{
    const int k = std::min(getDerivativeDepth(), c.getDerivativeDepth());
    if (k <= 0)
        return QEL_Curve2dPoint(QEL_2dPoint::Origin);
    QEL_2dVector w[MAX_DEPTH];
    w[0] = getImage(c.Derivative(1));
    if (k >= 2)
        w[1] = getImage(c.Derivative(2) - get_2nd_deriv(w[0], w[0]));
    if (k >= 3)
        w[2] = getImage(c.Derivative(3) - (get_3rd_deriv(w[0], w[0], w[0]) + 3.0 * get_2nd_deriv(w[0], w[1])));
    // The factors 6, 3 and 4 count the ways to split four differentiations into groups of 2+1+1,
    // 2+2 and 3+1.
    if (k >= 4)
        w[3] = getImage(c.Derivative(4) - (get_4th_deriv(w[0], w[0], w[0], w[0]) + 6.0 * get_3rd_deriv(w[0], w[0], w[1]) +
                                           3.0 * get_2nd_deriv(w[1], w[1]) + 4.0 * get_2nd_deriv(w[0], w[2])));
    const QEL_2dPoint o = QEL_2dPoint::Origin;
    switch (k) {
    case 1: return QEL_Curve2dPoint(o, w[0]);
    case 2: return QEL_Curve2dPoint(o, w[0], w[1]);
    case 3: return QEL_Curve2dPoint(o, w[0], w[1], w[2]);
    default: return QEL_Curve2dPoint(o, w[0], w[1], w[2], w[3]);
    }
}

// The chain rule inversion of the curve image, carried out for all partials of a
// reparametrization. The images in m use the slot order of m_partial, and the result maps the
// parameters of other to those of this record.
QEL_Surface2dPoint QEL_Surface3dPoint::getImage(const QEL_Surface3dPoint& other) const
{
    const int k = std::min(getDerivativeDepth(), other.getDerivativeDepth());
    if (k <= 0)
        return QEL_Surface2dPoint(QEL_2dPoint::Origin);
    QEL_2dVector m[PARTIAL_COUNT];
    m[0] = getImage(other.m_partial[0]);
    m[1] = getImage(other.m_partial[1]);
    // Tuple 0 is the position, which m does not store, hence the offset of one between slot and
    // tuple. Ascending slots make sure that the lower orders read by getNonLinearPart are already
    // there.
    for (std::size_t s = 2; s < SurfacePartials::tupleCount(static_cast<std::size_t>(k)) - 1; ++s) {
        const std::size_t p = SurfacePartials::orderInU(s + 1), q = SurfacePartials::orderInV(s + 1);
        QEL_3dVector nonLinear;
        if (p + q == 2)
            nonLinear = getNonLinearPart(p, q, m[0], m[1]);
        else if (p + q == 3)
            nonLinear = getNonLinearPart(p, q, m[0], m[1], m[2], m[3], m[4]);
        else
            nonLinear = getNonLinearPart(p, q, m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7], m[8]);
        m[s] = getImage(other.m_partial[s] - nonLinear);
    }
    switch (k) {
    case 1: return QEL_Surface2dPoint(QEL_2dPoint::Origin, m[0], m[1]);
    case 2: return QEL_Surface2dPoint(QEL_2dPoint::Origin, m[0], m[1], m[2], m[3], m[4]);
    case 3: return QEL_Surface2dPoint(QEL_2dPoint::Origin, m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7], m[8]);
    default:
        return QEL_Surface2dPoint(QEL_2dPoint::Origin, m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7], m[8], m[9],
                                  m[10], m[11], m[12], m[13]);
    }
}

// Differentiates c = S + h N along the foot point, where h is the height over the surface, and
// solves for the parameter derivatives up to third order. Only the part of the offset along the
// normal is used, so c is expected on the normal line of this point.
QEL_Curve2dPoint QEL_Surface3dPoint::getOrthogonalProjection(const QEL_Curve3dPoint& c) const
{
    const QEL_Curve2dPoint none(QEL_2dPoint::Origin);
    // Derivatives of the normal use one surface order more than the curve order, so one order of
    // depth is given up.
    const int k = std::min(static_cast<int>(m_depth) - 1, c.getDerivativeDepth());
    if (k < 1 || !isRegular())
        return none;
    eval_normal();
    const double h = (c.Position() - m_position) * m_normal;
    // Also the fundamental forms.
    eval_1st_normal_deriv();
    // The first form corrected for the height. At h = 2 over a point with E = G = 1, F = M = 0 and
    // L = N = 0.5 all three are 0: the curve point is a centre of curvature, the foot point is not
    // determined and no derivatives are returned.
    const double E = m_E - h * m_L, F = m_F - h * m_M, G = m_G - h * m_N2;
    const double det = E * G - F * F;
    if (!(std::fabs(det) >= EPS) || !std::isfinite(det))
        return none;
    // The tangential system of the foot-point condition.
    const auto solve = [&](const QEL_3dVector& r) {
        // Cramer's rule for the symmetric 2 x 2 system. The dot products with Su and Sv drop any
        // part of r along the normal, so the derivatives of h need no subtraction of their own.
        const double ru = r * su(), rv = r * sv();
        return QEL_2dVector((G * ru - F * rv) / det, (E * rv - F * ru) / det);
    };
    const QEL_3dVector c1 = c.Derivative(1);
    const QEL_2dVector w1 = solve(c1);
    if (k == 1)
        return QEL_Curve2dPoint(QEL_2dPoint::Origin, w1);
    // t1 and, further down, t2 are the first and second derivatives of h: tangent vectors and
    // first derivatives of the unit normal are perpendicular to the normal.
    const double t1 = c1 * m_normal;
    eval_2nd_normal_deriv();
    // Subtracts what lower orders contribute to the second derivative of S + h N, leaving the
    // terms linear in w2 and a part along the normal.
    const QEL_3dVector r2 = c.Derivative(2) - get_2nd_deriv(w1, w1) - h * get_2nd_normal_deriv(w1, w1) -
                            (2.0 * t1) * get_1st_normal_deriv(w1);
    const QEL_2dVector w2 = solve(r2);
    if (k == 2)
        return QEL_Curve2dPoint(QEL_2dPoint::Origin, w1, w2);
    const double t2 = r2 * m_normal;
    eval_3rd_normal_deriv();
    const QEL_3dVector r3 = c.Derivative(3) - (get_3rd_deriv(w1, w1, w1) + 3.0 * get_2nd_deriv(w1, w2)) -
                            h * (get_3rd_normal_deriv(w1, w1, w1) + 3.0 * get_2nd_normal_deriv(w1, w2)) -
                            (3.0 * t1) * (get_1st_normal_deriv(w2) + get_2nd_normal_deriv(w1, w1)) -
                            (3.0 * t2) * get_1st_normal_deriv(w1);
    return QEL_Curve2dPoint(QEL_2dPoint::Origin, w1, w2, solve(r3));
}

// Projects the curve derivatives along d instead of along the normal, to third order at most. An
// unset or very short d, or one nearly in the tangent plane, gives a point without derivatives, as
// does an irregular surface point.
QEL_Curve2dPoint QEL_Surface3dPoint::getParallelProjection(const QEL_Curve3dPoint& c, const QEL_3dVector& d) const
{
    const QEL_Curve2dPoint none(QEL_2dPoint::Origin);
    const int k = std::min(getDerivativeDepth(), c.getDerivativeDepth());
    if (k < 1 || !isRegular())
        return none;
    eval_normal();
    if (d * d < m_tolerance || d == QEL_3dVector::Unset || d.isOrthogonal(m_normal, PARALLEL_PROJECTION_ANGLE))
        return none;
    // The angle test above keeps this divisor away from zero. With normal (0, 0, 1), d = (1, 0, 1)
    // and r = (3, 0, 2) the factor is 2, and r - 2 d = (1, 0, 0) lies in the tangent plane.
    const double dn = d * m_normal;
    // Removes the part along d that leaves the tangent plane.
    const auto image = [&](const QEL_3dVector& r) { return getImage(r - ((r * m_normal) / dn) * d); };
    const QEL_2dVector w1 = image(c.Derivative(1));
    if (k == 1)
        return QEL_Curve2dPoint(QEL_2dPoint::Origin, w1);
    const QEL_2dVector w2 = image(c.Derivative(2) - get_2nd_deriv(w1, w1));
    if (k == 2)
        return QEL_Curve2dPoint(QEL_2dPoint::Origin, w1, w2);
    const QEL_2dVector w3 = image(c.Derivative(3) - (get_3rd_deriv(w1, w1, w1) + 3.0 * get_2nd_deriv(w1, w2)));
    return QEL_Curve2dPoint(QEL_2dPoint::Origin, w1, w2, w3);
}

// Builds the point of the curve cut from the surface by the plane through this position with
// normal v, first in the parameter plane and then mapped to space by getCurvePoint.
QEL_Curve3dPoint QEL_Surface3dPoint::getSectionCurvePoint(const QEL_3dVector& v) const
{
    const QEL_Curve3dPoint none(m_position);
    if (m_depth == 0)
        return none;
    // Su w0 + Sv w1 with these components is perpendicular to v, since the two products cancel. If
    // v is normal to the tangent plane both components vanish, and the test on tt returns the bare
    // position.
    const QEL_2dVector w(-(sv() * v), su() * v);
    const QEL_3dVector T = get_1st_deriv(w);
    const double tt = T * T;
    if (!(tt >= m_tolerance))
        return none;
    // The division gives the section a unit tangent in space. T itself keeps its length, as only
    // its direction matters below.
    QEL_Curve2dPoint c(QEL_2dPoint::Origin, w / std::sqrt(tt));
    if (m_depth >= 2) {
        const double s1 = su() * v, s2 = sv() * v, t1 = su() * T, t2 = sv() * T;
        const double det = s1 * t2 - s2 * t1;
        if (std::fabs(det) >= EPS) {
            // Each higher derivative of the section is orthogonal to v and to the tangent.
            for (std::size_t j = 2; j <= m_depth; ++j) {
                // The part of derivative j that follows from the lower orders already in c; this
                // is why the orders are filled in ascending sequence. The new parameter vector has
                // to cancel its components along v and T, which are the two equations solved here.
                const QEL_3dVector nonLinear = getNonLinearPart(j, c);
                const double A = -(nonLinear * v), B = -(nonLinear * T);
                c.setDerivativeDepth(j);
                c.Derivative(j) = QEL_2dVector((t2 * A - s2 * B) / det, (s1 * B - t1 * A) / det);
            }
        }
    }
    return getCurvePoint(c);
}

double QEL_Surface3dPoint::getNormalCurvature(const QEL_3dVector& v) const { return getNormalCurvature(getImage(v)); }

// Taking v to the parameter plane and back drops its normal part and adds the derivatives that the
// surface itself imposes on the curve.
QEL_Curve3dPoint QEL_Surface3dPoint::getCurvePoint(const QEL_3dVector& v) const { return getCurvePoint(getImage(v)); }

QEL_Curve3dPoint QEL_Surface3dPoint::getCurvePoint(const QEL_Curve3dPoint& c) const
{
    return getCurvePoint(getImage(c));
}

// Expresses other in the parameters of this record and evaluates this surface there, so that the
// result follows this surface with the parametrization of other.
QEL_Surface3dPoint QEL_Surface3dPoint::getSurfacePoint(const QEL_Surface3dPoint& other) const
{
    return getSurfacePoint(getImage(other));
}
