// Fundamental forms, curvatures and the classification of a surface point record.

#include <algorithm>
#include <cmath>

#include "qel/geometry/Surface3dPoint.h"

namespace {
// Principal values from a mean value h and a product k: h -+ sqrt(h^2 - k), both h when the
// discriminant is not positive.
void principalValues(double h, double k, double& k1, double& k2)
{
    if (h == QEL_UNSET || k == QEL_UNSET) {
        k1 = k2 = QEL_UNSET;
        return;
    }
    // The discriminant is the square of half the difference of the two values. With h = 3 and k =
    // 5 it is 4, so the values are 1 and 5; k1 is never the larger one.
    const double d = h * h - k;
    if (d <= 0.0) {
        k1 = k2 = h;
        return;
    }
    const double root = std::sqrt(d);
    k1 = h - root;
    k2 = h + root;
}

// The eigenvector of the 2 x 2 matrix a for the eigenvalue k, from the row of a - k I with the
// larger absolute sum; unset when a - k I is not singular to within rounding. Rounding in the
// entries and in k makes the determinant of the order of the entries squared times the machine
// precision, so the test is relative to them.
QEL_2dVector eigenDirection(const double (&a)[2][2], double k)
{
    const double b11 = a[0][0] - k, b12 = a[0][1], b21 = a[1][0], b22 = a[1][1] - k;
    const double scale = std::max({std::fabs(a[0][0]), std::fabs(a[0][1]), std::fabs(a[1][0]), std::fabs(a[1][1]),
                                   std::fabs(k)});
    const double det = b11 * b22 - b12 * b21;
    // Written as a negated "less than" so that a NaN determinant also gives the unset vector. A
    // zero matrix with k = 0 ends here too, since 0 < 0 is false.
    if (!(std::fabs(det) < 1.490116119385e-8 * scale * scale))
        return QEL_2dVector::Unset;
    QEL_2dVector d;
    // A vector (-y, x) is perpendicular to the row (x, y), and the larger row suffers least from
    // cancellation. For the diagonal matrix 2, 5 and k = 2 the first row is zero and the second is
    // (0, 3), which gives (-1, 0) after normalizing; the sign is left to the caller.
    if (std::fabs(b11) + std::fabs(b12) > std::fabs(b21) + std::fabs(b22))
        d = QEL_2dVector(-b12, b11);
    else
        d = QEL_2dVector(-b22, b21);
    d.normalize();
    return d;
}
} // namespace

// Fills the cached E, F, G and their determinant from the first partials. m_g equals the squared
// length of Su x Sv, so comparing it with the tolerance tells whether the tangent plane is
// degenerate.
void QEL_Surface3dPoint::eval_1st_ff() const
{
    m_E = su() * su();
    m_F = su() * sv();
    m_G = sv() * sv();
    m_g = m_E * m_G - m_F * m_F;
}

void QEL_Surface3dPoint::eval_2nd_ff() const
{
    // The normal has to be current before the second partials (slots 2, 3, 4 for uu, uv, vv) are
    // projected onto it.
    eval_normal();
    m_L = m_partial[2] * m_normal;
    m_M = m_partial[3] * m_normal;
    m_N2 = m_partial[4] * m_normal;
    m_h = m_L * m_N2 - m_M * m_M;
}

// Computes the vectors a1, a2 of the tangent plane with a1 * Su = 1, a1 * Sv = 0 and the reverse
// for a2, so that a dot product with them reads off parameter components. It refreshes the first
// form as well. On false the vectors are only the partials scaled one by one and lack this
// property.
bool QEL_Surface3dPoint::eval_reciprocal_base() const
{
    eval_1st_ff();
    if (m_g >= m_tolerance) {
        const double r = 1.0 / m_g;
        m_a1 = (m_G * su() - m_F * sv()) * r;
        m_a2 = (m_E * sv() - m_F * su()) * r;
        return true;
    }
    m_a1 = m_E >= m_tolerance ? su() * (1.0 / m_E) : su();
    m_a2 = m_G >= m_tolerance ? sv() * (1.0 / m_G) : sv();
    return false;
}

// Coefficients of the cubic form C0 x^3 + 3 C1 x^2 y + 3 C2 x y^2 + C3 y^3, the covariant
// derivative of the second form. Slots 5 to 8 hold uuu, uuv, uvv and vvv.
void QEL_Surface3dPoint::eval_2nd_ff_deriv() const
{
    eval_1st_normal_deriv();
    const QEL_3dVector& N = m_normal;
    const QEL_3dVector& nu = m_normalDeriv[0];
    const QEL_3dVector& nv = m_normalDeriv[1];
    const QEL_3dVector* S = m_partial;
    m_C0 = S[5] * N + 3.0 * (S[2] * nu);
    m_C1 = S[6] * N + 2.0 * (S[3] * nu) + S[2] * nv;
    m_C2 = S[7] * N + 2.0 * (S[3] * nv) + S[4] * nu;
    m_C3 = S[8] * N + 3.0 * (S[4] * nv);
}

void QEL_Surface3dPoint::eval_g3_ff() const
{
    eval_2nd_ff_deriv();
    eval_1st_ff();
    if (m_g >= m_tolerance) {
        // P, Q, R form the quadratic covariant of the cubic form. For C = (1, 0, -1, 0) and g = 1
        // they are -2, 0, -2, so m_PQR is 4.
        m_P = 2.0 * (m_C0 * m_C2 - m_C1 * m_C1) / m_g;
        m_Q = (m_C0 * m_C3 - m_C1 * m_C2) / m_g;
        m_R = 2.0 * (m_C1 * m_C3 - m_C2 * m_C2) / m_g;
    } else {
        m_P = m_Q = m_R = 0.0;
    }
    m_PQR = m_P * m_R - m_Q * m_Q;
}

double QEL_Surface3dPoint::getGaussianCurvature() const
{
    if (m_depth < 2)
        return QEL_UNSET;
    eval_1st_ff();
    // The negated test also turns a NaN determinant away before the division.
    if (!(m_g >= m_tolerance))
        return QEL_UNSET;
    eval_2nd_ff();
    if (m_normal == QEL_3dVector::Unset)
        return QEL_UNSET;
    return m_h / m_g;
}

double QEL_Surface3dPoint::getMeanCurvature() const
{
    if (m_depth < 2)
        return QEL_UNSET;
    eval_1st_ff();
    if (!(m_g >= m_tolerance))
        return QEL_UNSET;
    eval_2nd_ff();
    if (m_normal == QEL_3dVector::Unset)
        return QEL_UNSET;
    return (m_N2 * m_E - 2.0 * m_F * m_M + m_L * m_G) / (2.0 * m_g);
}

void QEL_Surface3dPoint::getPrincipalCurvatures(double& k1, double& k2) const
{
    const double h = getMeanCurvature();
    const double k = getGaussianCurvature();
    principalValues(h, k, k1, k2);
}

void QEL_Surface3dPoint::getPrincipalCurvaturesAndDirections(double& k1, QEL_2dVector& d1, double& k2,
                                                             QEL_2dVector& d2) const
{
    getPrincipalCurvatures(k1, k2);
    if (k1 == QEL_UNSET || k2 == QEL_UNSET) {
        d1 = d2 = QEL_2dVector::Unset;
        return;
    }
    // With equal curvatures every direction is principal, so u is taken for d1. d2 holds the
    // components of a2 in the base Su, Sv, and a2 is perpendicular to Su.
    if (k1 == k2) {
        d1 = QEL_2dVector::XAxis;
        eval_reciprocal_base();
        d2 = QEL_2dVector(m_a1 * m_a2, m_a2 * m_a2);
        d2.normalize();
        return;
    }
    eval_1st_normal_deriv();
    const QEL_3dVector mnu = -m_normalDeriv[0];
    const QEL_3dVector mnv = -m_normalDeriv[1];
    // The matrix of the shape operator in the base Su, Sv: column j holds the components of minus
    // the normal's derivative in parameter j. Its eigenvalues are k1 and k2.
    const double a[2][2] = {{m_a1 * mnu, m_a1 * mnv}, {m_a2 * mnu, m_a2 * mnv}};
    d1 = eigenDirection(a, k1);
    if (d1 != QEL_2dVector::Unset && d1.X() < 0.0)
        d1 = -d1;
    d2 = eigenDirection(a, k2);
    // Turns d2 so that d1, d2 run counterclockwise in the parameter plane.
    if (d1 != QEL_2dVector::Unset && d2 != QEL_2dVector::Unset && CrossProduct(d1, d2) < 0.0)
        d2 = -d2;
}

double QEL_Surface3dPoint::getNormalCurvature(const QEL_2dVector& w) const
{
    if (m_depth < 2)
        return QEL_UNSET;
    eval_1st_ff();
    const double wu = w.X(), wv = w.Y();
    const double first = m_E * wu * wu + 2.0 * m_F * wu * wv + m_G * wv * wv;
    if (!(first >= m_tolerance))
        return QEL_UNSET;
    eval_2nd_ff();
    if (m_normal == QEL_3dVector::Unset)
        return QEL_UNSET;
    // Both forms are quadratic in w, so its length cancels: w = (2, 0) gives 4 L / 4 E. A zero or
    // very short w is stopped by the test on first.
    return (m_L * wu * wu + 2.0 * m_M * wu * wv + m_N2 * wv * wv) / first;
}

double QEL_Surface3dPoint::getNormalCurvature(QEL_Direction d) const
{
    if (d != QEL_AXIS_X && d != QEL_AXIS_Y && d != QEL_AXIS_Z)
        return QEL_UNSET;
    if (m_depth < 2)
        return QEL_UNSET;
    eval_reciprocal_base();
    const std::size_t axis = static_cast<std::size_t>(d);
    // The components of the axis vector in a1 and a2 give the parameter direction of its
    // projection into the tangent plane. The cast relies on the axis enumerators indexing x, y and
    // z.
    return getNormalCurvature(QEL_2dVector(m_a1[axis], m_a2[axis]));
}

QEL_3dVector QEL_Surface3dPoint::getCurvatureVector(const QEL_2dVector& w) const
{
    if (m_depth < 2)
        return QEL_3dVector::Unset;
    eval_1st_ff();
    const double wu = w.X(), wv = w.Y();
    const double first = m_E * wu * wu + 2.0 * m_F * wu * wv + m_G * wv * wv;
    // A degenerate tangent plane gives no normal to point along.
    if (!(first >= m_tolerance) || !(m_g >= m_tolerance))
        return QEL_3dVector::Unset;
    // The normal is left unnormalized. It enters once in second and once in the result, so
    // dividing by its squared length m_g gives the normal curvature times the unit normal.
    const QEL_3dVector n = CrossProduct(su(), sv());
    const double second = (m_partial[2] * n) * wu * wu + 2.0 * (m_partial[3] * n) * wu * wv + (m_partial[4] * n) * wv * wv;
    return (second / (first * m_g)) * n;
}

double QEL_Surface3dPoint::getDistortion() const
{
    if (m_depth < 3)
        return QEL_UNSET;
    eval_g3_ff();
    // eval_g3_ff sets P, Q and R to zero at a degenerate point; this test keeps that zero from
    // passing as a value.
    if (!(m_g >= m_tolerance))
        return QEL_UNSET;
    return m_PQR / m_g;
}

double QEL_Surface3dPoint::getMeanExpansion() const
{
    if (m_depth < 3)
        return QEL_UNSET;
    eval_g3_ff();
    if (!(m_g >= m_tolerance))
        return QEL_UNSET;
    // The mean curvature formula with P, Q, R in place of L, M, N.
    return (m_R * m_E - 2.0 * m_F * m_Q + m_P * m_G) / (2.0 * m_g);
}

void QEL_Surface3dPoint::getPrincipalExpansions(double& e1, double& e2) const
{
    const double h = getMeanExpansion();
    const double k = getDistortion();
    principalValues(h, k, e1, e2);
}

double QEL_Surface3dPoint::getMeanCurvatureGradientLength() const
{
    if (m_depth < 3)
        return QEL_UNSET;
    eval_2nd_ff_deriv();
    eval_1st_ff();
    if (!(m_g >= m_tolerance))
        return QEL_UNSET;
    // hu and hv are the partials of the mean curvature, traces of the cubic form by the metric.
    // The sum below is the squared gradient length under the inverse metric.
    const double hu = (m_G * m_C0 - 2.0 * m_F * m_C1 + m_E * m_C2) / (2.0 * m_g);
    const double hv = (m_G * m_C1 - 2.0 * m_F * m_C2 + m_E * m_C3) / (2.0 * m_g);
    const double sum = (m_E * hv * hv - 2.0 * m_F * hu * hv + m_G * hu * hu) / m_g;
    // The metric is positive definite: a negative sum is rounding.
    return std::sqrt(std::max(sum, 0.0));
}

bool QEL_Surface3dPoint::isElliptic() const
{
    const double k = getGaussianCurvature();
    return k > 0.0 && k != QEL_UNSET;
}

bool QEL_Surface3dPoint::isHyperbolic() const { return getGaussianCurvature() < 0.0; }

bool QEL_Surface3dPoint::isParabolic() const
{
    const double k = getGaussianCurvature();
    const double h = getMeanCurvature();
    // The comparison with zero is exact, so a curvature of rounding size already counts as
    // elliptic or hyperbolic.
    return k == 0.0 && h != 0.0 && h != QEL_UNSET;
}

bool QEL_Surface3dPoint::isFlat() const { return getGaussianCurvature() == 0.0 && getMeanCurvature() == 0.0; }

bool QEL_Surface3dPoint::isUmbilic() const
{
    double k1, k2;
    getPrincipalCurvatures(k1, k2);
    if (k1 == QEL_UNSET || k2 == QEL_UNSET)
        return false;
    // Squared: k2 - k1 grows with the square root of the discriminant, so rounding alone makes it
    // some 1e-8 of the curvatures at an exactly umbilic point.
    const double spread = (k2 - k1) / (std::fabs(k1) + std::fabs(k2));
    // The equality must stand beside the quotient: with both curvatures zero the spread is 0 / 0,
    // a NaN that fails every comparison. Otherwise a relative spread of up to 1e-6 passes.
    return k1 == k2 || spread * spread <= 1e-12;
}

// The sign runs opposite to the Gaussian case: x^3 + y^3 with g = 1 gives P = R = 0, Q = 1 and so
// -1, while three real asymptotic directions give a positive value.
bool QEL_Surface3dPoint::isCubicElliptic() const { return getDistortion() < 0.0; }

bool QEL_Surface3dPoint::isCubicHyperbolic() const
{
    const double d = getDistortion();
    return d > 0.0 && d != QEL_UNSET;
}

bool QEL_Surface3dPoint::isCubicParabolicHyperbolic() const
{
    const double d = getDistortion();
    const double e = getMeanExpansion();
    return d == 0.0 && e != 0.0 && e != QEL_UNSET;
}

bool QEL_Surface3dPoint::isCubicFlat() const
{
    eval_2nd_ff_deriv();
    return std::fabs(m_C0) < m_tolerance && std::fabs(m_C1) < m_tolerance && std::fabs(m_C2) < m_tolerance &&
           std::fabs(m_C3) < m_tolerance;
}

bool QEL_Surface3dPoint::isCubicParabolic() const
{
    eval_g3_ff();
    const bool cubic = std::fabs(m_C0) >= m_tolerance || std::fabs(m_C1) >= m_tolerance ||
                       std::fabs(m_C2) >= m_tolerance || std::fabs(m_C3) >= m_tolerance;
    // The covariant of a nonzero cubic form vanishes just when the form is a perfect cube, as for
    // C = (1, 0, 0, 0).
    return cubic && std::fabs(m_P) < m_tolerance && std::fabs(m_Q) < m_tolerance && std::fabs(m_R) < m_tolerance;
}
