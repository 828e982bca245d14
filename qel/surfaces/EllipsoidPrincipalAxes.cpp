#include "qel/surfaces/Ellipsoid.h"

#include <cmath>

// Principal axes. The ellipsoid is C + A s for unit s, A = [X Y Z]; for a rotation R, A R is the
// same ellipsoid, and its columns are orthogonal when the columns of R are eigenvectors of the
// Gram matrix G = A^T A. The largest eigenvalue comes in closed form and its eigenvector from
// the cross product of two independent rows of G - lambda I; the other two are the eigenvectors
// of G within the plane normal to it. Plane rotations then remove what rounding left of the
// off-diagonal terms of R^T G R, so the new axes are orthogonal to the last bits also where
// eigenvalues lie close together.

namespace {

const double MIN_ROW_SQUARED = 1.490116119385e-8;
const double ROW_ANGLE_TOLERANCE = 0.001745329252;
const double PI = 3.14159265358979323846;

struct Gram {
    double g[3][3];

    QEL_3dVector row(size_t i, double shift) const
    {
        QEL_3dVector r(g[i][0], g[i][1], g[i][2]);
        r[i] -= shift;
        return r;
    }
    QEL_3dVector times(QEL_3dVector const& v) const
    {
        return QEL_3dVector(g[0][0] * v[0] + g[0][1] * v[1] + g[0][2] * v[2],
                            g[1][0] * v[0] + g[1][1] * v[1] + g[1][2] * v[2],
                            g[2][0] * v[0] + g[2][1] * v[1] + g[2][2] * v[2]);
    }
};

// The largest root of the characteristic polynomial, from the trigonometric form.
bool largestEigenvalue(Gram const& G, double& lambda)
{
    double const(&g)[3][3] = G.g;
    const double m = (g[0][0] + g[1][1] + g[2][2]) / 3.0;
    const double q =
        ((g[0][0] * g[1][1] - g[0][1] * g[1][0]) + (g[1][1] * g[2][2] - g[1][2] * g[2][1]) +
         (g[2][2] * g[0][0] - g[2][0] * g[0][2])) /
        3.0;
    const double d = g[0][0] * (g[1][1] * g[2][2] - g[1][2] * g[2][1]) -
                     g[0][1] * (g[1][0] * g[2][2] - g[1][2] * g[2][0]) +
                     g[0][2] * (g[1][0] * g[2][1] - g[1][1] * g[2][0]);
    const double p = m * m - q;
    if (!(p > 0.0))
        return false;
    const double r = m * m * m - 1.5 * q * m + d / 2.0;
    const double w = r / std::sqrt(p * p * p);
    const double phi = w >= 1.0 ? PI / 2 : w <= -1.0 ? -PI / 2 : std::asin(w);
    bool first = true;
    for (double psi : {(phi - 2 * PI) / 3, phi / 3, (phi + 2 * PI) / 3}) {
        const double root = m - 2.0 * std::sqrt(p) * std::sin(psi);
        if (first || root >= lambda)
            lambda = root;
        first = false;
    }
    return true;
}

// A unit eigenvector of the eigenvalue lambda, which must be the largest.
QEL_3dVector largestEigenvector(Gram const& G, double lambda)
{
    const QEL_3dVector rows[3] = {G.row(0, lambda), G.row(1, lambda), G.row(2, lambda)};
    for (size_t a = 0; a < 3; ++a) {
        const QEL_3dVector& r0 = rows[a];
        const QEL_3dVector& r1 = rows[(a + 1) % 3];
        if (r0.LengthSqr() >= MIN_ROW_SQUARED && r1.LengthSqr() >= MIN_ROW_SQUARED &&
            !r0.isParallel(r1, ROW_ANGLE_TOLERANCE))
            return CrossProduct(r0, r1).normalize();
    }
    // A multiple eigenvalue: the rows that count are parallel, and every unit vector normal to
    // them is an eigenvector; any at all when no row counts.
    size_t longest = 0;
    for (size_t a = 1; a < 3; ++a)
        if (rows[a].LengthSqr() > rows[longest].LengthSqr())
            longest = a;
    if (rows[longest].LengthSqr() < MIN_ROW_SQUARED)
        return QEL_3dVector::XAxis;
    return rows[longest].perpendicular().normalize();
}

// e2 and e3 within the plane normal to e1: the eigenvectors of G restricted to it, e3 that of
// the smaller eigenvalue, e2 = e3 x e1.
void completeFrame(Gram const& G, QEL_3dVector e[3])
{
    const QEL_3dVector p = e[0].perpendicular().normalize();
    const QEL_3dVector q = CrossProduct(e[0], p).normalize();
    const QEL_3dVector Gp = G.times(p), Gq = G.times(q);
    const double b00 = p * Gp, b01 = p * Gq, b11 = q * Gq;
    const double theta = 0.5 * std::atan2(2.0 * b01, b00 - b11);
    e[2] = (-std::sin(theta)) * p + std::cos(theta) * q;
    e[2].normalize();
    e[1] = CrossProduct(e[2], e[0]).normalize();
}

// Plane rotations of the frame until R^T G R is diagonal to rounding.
void polishFrame(Gram const& G, QEL_3dVector e[3])
{
    for (int sweep = 0; sweep < 8; ++sweep) {
        bool turned = false;
        for (size_t a = 0; a < 3; ++a) {
            const size_t b = (a + 1) % 3;
            const QEL_3dVector Ga = G.times(e[a]), Gb = G.times(e[b]);
            const double maa = e[a] * Ga, mbb = e[b] * Gb, mab = e[a] * Gb;
            if (!(std::fabs(mab) > 1e-16 * (std::fabs(maa) + std::fabs(mbb))))
                continue;
            const double tau = (mbb - maa) / (2.0 * mab);
            const double t = (tau >= 0 ? 1.0 : -1.0) / (std::fabs(tau) + std::sqrt(1.0 + tau * tau));
            const double c = 1.0 / std::sqrt(1.0 + t * t), s = t * c;
            const QEL_3dVector ea = e[a], eb = e[b];
            e[a] = c * ea - s * eb;
            e[b] = s * ea + c * eb;
            turned = true;
        }
        if (!turned)
            break;
    }
}

} // namespace

void QEL_Ellipsoid::alignPrincipalAxes()
{
    const QEL_3dVector axes[3] = {m_xAxis, m_yAxis, m_zAxis};
    // Scaled to entries of at most 1, so that the row tests do not depend on the size.
    Gram G;
    double largest = 0.0;
    for (size_t i = 0; i < 3; ++i)
        for (size_t j = 0; j < 3; ++j) {
            G.g[i][j] = axes[i] * axes[j];
            largest = std::fmax(largest, std::fabs(G.g[i][j]));
        }
    for (size_t i = 0; i < 3; ++i)
        for (size_t j = 0; j < 3; ++j)
            G.g[i][j] /= largest;

    double lambda;
    if (!largestEigenvalue(G, lambda))
        return;
    QEL_3dVector e[3];
    e[0] = largestEigenvector(G, lambda);
    completeFrame(G, e);
    polishFrame(G, e);
    for (size_t k = 0; k < 3; ++k) {
        const QEL_3dVector axis = e[k][0] * axes[0] + e[k][1] * axes[1] + e[k][2] * axes[2];
        (k == 0 ? m_xAxis : k == 1 ? m_yAxis : m_zAxis) = axis;
    }
}
