/*
 * Adds normals and parameter tolerances to the shared surface defaults that Road builds on
 * evaluate3d. getNormalAt works from first derivatives and turns to a depth-4 record only where
 * they span no usable plane, while evaluateNormal works on plain arrays and needs no surface
 * object. Their thresholds differ, so at a nearly degenerate point getNormalAt can give a normal
 * where evaluateNormal fails.
 */
#include "qel/geometry/Surface3d.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "qel/geometry/Curve3d.h"

#include "qel/geometry/detail/SurfaceEvaluation.h"
#include "qel/math/SimpleFunctions.h"

QEL_IMPLEMENT_CLASS(QEL_Surface3d)
QEL_IMPLEMENT_LIST(QEL_Surface3d_ptr)
QEL_IMPLEMENT_MATRIX(QEL_Surface3d_ptr, ListOfQEL_Surface3d_ptr);

namespace {
using Road = qel_detail::SurfaceRoad<qel_detail::SurfaceTraits<QEL_Surface3d, QEL_3dPoint, QEL_3dVector,
                                                               QEL_Surface3dPoint, 3, &QEL_Surface3d::evaluate3d>>;
using qel_detail::SurfacePartials;

// Squared length of Su, Sv or Su x Sv below which getNormalAt takes the limit normal.
constexpr double DEGENERATE_TOLERANCE = 1e-12;
// |Su x Sv|^2 up to which evaluateNormal has no tangent plane.
constexpr double TANGENT_PLANE_TOLERANCE = 1.490116119385e-8;
constexpr double EPS = 2.220446049250313e-16;
} // namespace

QEL_Surface3d::~QEL_Surface3d() = default;

QEL_DEFINE_SURFACE_DEFAULTS(QEL_Surface3d, Road, QEL_3dPoint, QEL_3dVector, QEL_Surface3dPoint, QEL_Curve3d_ptr,
                            QEL_NurbsCurve3d_ptr)

QEL_3dVector QEL_Surface3d::getNormalAt(double u, double v, QEL_LimitSide sideU, QEL_LimitSide sideV) const
{
    double data[9];
    if (!evaluate3d(u, v, data, 1, sideU, sideV))
        return QEL_3dVector::Unset;
    const QEL_3dVector su(data + 3), sv(data + 6);
    const QEL_3dVector n = CrossProduct(su, sv);
    const double lengthSqr = n * n;
    // The third test catches tangents that are long enough but nearly parallel. The limits apply
    // to squares, so 1e-12 means a length of 1e-6.
    if (su * su < DEGENERATE_TOLERANCE || sv * sv < DEGENERATE_TOLERANCE || lengthSqr < DEGENERATE_TOLERANCE) {
        // A failed evaluation leaves the reset record, whose normal is the z axis.
        QEL_Surface3dPoint record;
        evalSurfacePointAt(u, v, record, 4, sideU, sideV);
        return record.getNormal();
    }
    const double length = std::sqrt(lengthSqr);
    return QEL_3dVector(n.X() / length, n.Y() / length, n.Z() / length);
}

QEL_2dVector QEL_Surface3d::getViolationTolerance(double tol) const
{
    QEL_2dVector result = QEL_2dVector::Unset;
    if (!isValid())
        return result;
    const QEL_Interval domains[2] = {getDomain(QEL_PARAM_U), getDomain(QEL_PARAM_V)};
    for (std::size_t k = 0; k < 2; ++k) {
        const std::size_t o = 1 - k;
        double p[2];
        // The other parameter stays at mid-domain while this one takes both of its ends.
        p[o] = domains[o].getMid();
        double slowest = std::numeric_limits<double>::max();
        for (std::size_t end = 0; end < 2; ++end) {
            p[k] = domains[k][end];
            // A failed evaluation leaves the reset record, of unit speed in both directions.
            QEL_Surface3dPoint record;
            evalSurfacePointAt(p[0], p[1], record, 1, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW);
            const QEL_3dVector d = k == 0 ? record.Derivative(1, 0) : record.Derivative(0, 1);
            slowest = std::min(slowest, d.Length());
        }
        // With end speeds 4 and 2 and tol 0.01 the result is 0.01 / 2 = 0.005. A speed near zero
        // would make the quotient huge or infinite, so EPS is given instead.
        result[k] = slowest >= EPS ? tol / slowest : EPS;
    }
    return result;
}

bool QEL_Surface3d::evaluateNormal(const double* derivs, double* normals, std::size_t depth)
{
    if (!derivs || !normals)
        return false;
    const QEL_3dVector su(derivs + 3), sv(derivs + 6);
    const double E = su * su, F = su * sv, G = sv * sv;
    const double W = E * G - F * F;
    // W equals |Su x Sv|^2. The negated comparison also refuses a NaN.
    if (!(W > TANGENT_PLANE_TOLERANCE))
        return false;
    QEL_3dVector n = CrossProduct(su, sv);
    n.normalize();
    const auto store = [normals](std::size_t tuple, QEL_3dVector const& v) {
        for (std::size_t c = 0; c < 3; ++c)
            normals[3 * tuple + c] = v[c];
    };
    store(0, n);
    if (depth == 0)
        return true;
    // The base dual to Su, Sv in the tangent plane.
    const QEL_3dVector suStar = (G * su - F * sv) * (1.0 / W);
    // Su* . Su = (E G - F F) / W = 1 and Su* . Sv = 0, and the reverse holds for Sv*.
    const QEL_3dVector svStar = (E * sv - F * su) * (1.0 / W);
    // The sums below read derivs up to order depth + 1. From depth 2 on, normals must not overlap
    // derivs, since a stored Nuu would replace Suu while it is still needed.
    const auto S = [derivs](std::size_t p, std::size_t q) { return QEL_3dVector(derivs + 3 * SurfacePartials::tupleIndex(p, q)); };
    const auto Nab = [normals](std::size_t a, std::size_t b) {
        return QEL_3dVector(normals + 3 * SurfacePartials::tupleIndex(a, b));
    };
    // The Leibniz rule on N.Su = 0, N.Sv = 0 and N.N = 1, solved in the base Su*, Sv*, N.
    for (std::size_t k = 1; k <= depth; ++k)
        for (std::size_t j = 0; j <= k; ++j) {
            const std::size_t i = k - j;
            double A = 0.0, B = 0.0, H = 0.0;
            for (std::size_t a = 0; a <= i; ++a)
                for (std::size_t b = 0; b <= j; ++b) {
                    // This term holds the partial being solved for; the others have lower order
                    // and are already stored, because k ascends.
                    if (a + b == k)
                        continue;
                    const double c = double(QEL_SimpleFunctions::getBinomialCoefficient(i, a)) *
                                     double(QEL_SimpleFunctions::getBinomialCoefficient(j, b));
                    const QEL_3dVector nab = Nab(a, b);
                    A += c * (S(i - a + 1, j - b) * nab);
                    B += c * (S(i - a, j - b + 1) * nab);
                    // The product N . Nij stands at both ends of the expansion of N . N, so it is
                    // left out here and H is halved below.
                    if (a + b > 0)
                        H += c * (Nab(i - a, j - b) * nab);
                }
            // For Nu (i = 1, j = 0) the sums give A = Suu . N, B = Suv . N and H = 0, hence Nu =
            // -(A Su* + B Sv*).
            store(SurfacePartials::tupleIndex(i, j), -(A * suStar + B * svStar + (0.5 * H) * n));
        }
    return true;
}
