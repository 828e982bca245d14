#include "qel/geometry/Surface3d.h"

#include <algorithm>
#include <cmath>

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

bool QEL_Surface3d::isEqual(QEL_Surface3d const& other, double) const { return &other == this; }

bool QEL_Surface3d::isClosed(QEL_ParamDirection, double) const { return false; }

bool QEL_Surface3d::isSeamShiftable(QEL_ParamDirection, double) const { return false; }

int QEL_Surface3d::getSeamContinuity(QEL_ParamDirection dir, double tol) const
{
    return Road::getSeamContinuity(*this, dir, tol);
}

bool QEL_Surface3d::getInnerDiscontinuities(QEL_ParamDirection dir, QEL_ListOfDouble& parameters, int, bool,
                                            bool) const
{
    return Road::getInnerDiscontinuities(*this, dir, parameters);
}

double QEL_Surface3d::getPrevDiscontinuity(QEL_ParamDirection dir, double t, int continuity, bool candidatesOnly,
                                           bool geometric) const
{
    return Road::getPrevDiscontinuity(*this, dir, t, continuity, candidatesOnly, geometric);
}

double QEL_Surface3d::getNextDiscontinuity(QEL_ParamDirection dir, double t, int continuity, bool candidatesOnly,
                                           bool geometric) const
{
    return Road::getNextDiscontinuity(*this, dir, t, continuity, candidatesOnly, geometric);
}

QEL_BoundingBox2d QEL_Surface3d::getDomain() const { return Road::getDomain(*this); }

bool QEL_Surface3d::setDomain(QEL_BoundingBox2d const& domain)
{
    return Road::inBothDirections(domain, [this](QEL_ParamDirection d, QEL_Interval const& i) { return setDomain(d, i); });
}

QEL_2dVector QEL_Surface3d::getParameterSnapTolerances() const { return Road::getParameterSnapTolerances(*this); }

void QEL_Surface3d::setParameterSnapTolerances(QEL_2dVector const& tolerances)
{
    Road::setParameterSnapTolerances(*this, tolerances);
}

bool QEL_Surface3d::evalPointAt(double u, double v, QEL_3dPoint& p, QEL_LimitSide sideU, QEL_LimitSide sideV) const
{
    return Road::evalPointAt(*this, u, v, p, sideU, sideV);
}

bool QEL_Surface3d::evalDeriv1At(double u, double v, QEL_3dPoint& p, QEL_3dVector& su, QEL_3dVector& sv,
                                 QEL_LimitSide sideU, QEL_LimitSide sideV) const
{
    return Road::evalDeriv1At(*this, u, v, p, su, sv, sideU, sideV);
}

bool QEL_Surface3d::evalDeriv2At(double u, double v, QEL_3dPoint& p, QEL_3dVector& su, QEL_3dVector& sv,
                                 QEL_3dVector& suu, QEL_3dVector& suv, QEL_3dVector& svv, QEL_LimitSide sideU,
                                 QEL_LimitSide sideV) const
{
    return Road::evalDeriv2At(*this, u, v, p, su, sv, suu, suv, svv, sideU, sideV);
}

bool QEL_Surface3d::evalSurfacePointAt(double u, double v, QEL_Surface3dPoint& record, std::size_t depth,
                                       QEL_LimitSide sideU, QEL_LimitSide sideV) const
{
    return Road::evalSurfacePointAt(*this, u, v, record, depth, sideU, sideV);
}

QEL_3dPoint QEL_Surface3d::getPointAt(double u, double v, QEL_LimitSide sideU, QEL_LimitSide sideV) const
{
    return Road::getPointAt(*this, u, v, sideU, sideV);
}

QEL_3dVector QEL_Surface3d::getNormalAt(double u, double v, QEL_LimitSide sideU, QEL_LimitSide sideV) const
{
    double data[9];
    if (!evaluate3d(u, v, data, 1, sideU, sideV))
        return QEL_3dVector::Unset;
    const QEL_3dVector su(data + 3), sv(data + 6);
    const QEL_3dVector n = CrossProduct(su, sv);
    const double lengthSqr = n * n;
    if (su * su < DEGENERATE_TOLERANCE || sv * sv < DEGENERATE_TOLERANCE || lengthSqr < DEGENERATE_TOLERANCE) {
        // A failed evaluation leaves the reset record, whose normal is the z axis.
        QEL_Surface3dPoint record;
        evalSurfacePointAt(u, v, record, 4, sideU, sideV);
        return record.getNormal();
    }
    const double length = std::sqrt(lengthSqr);
    return QEL_3dVector(n.X() / length, n.Y() / length, n.Z() / length);
}

QEL_Surface3dPoint QEL_Surface3d::getSurfacePointAt(double u, double v, std::size_t depth, QEL_LimitSide sideU,
                                                    QEL_LimitSide sideV) const
{
    return Road::getSurfacePointAt(*this, u, v, depth, sideU, sideV);
}

bool QEL_Surface3d::enableOutsideEvaluation(QEL_ParamDirection, bool) const { return false; }

bool QEL_Surface3d::isOutsideEvaluable(QEL_ParamDirection) const { return false; }

bool QEL_Surface3d::trim(QEL_BoundingBox2d const& range)
{
    return Road::inBothDirections(range, [this](QEL_ParamDirection d, QEL_Interval const& i) { return trim(d, i); });
}

bool QEL_Surface3d::extend(QEL_BoundingBox2d const& range)
{
    return Road::inBothDirections(range, [this](QEL_ParamDirection d, QEL_Interval const& i) { return extend(d, i); });
}

bool QEL_Surface3d::shiftSeam(QEL_ParamDirection, double, bool, double, double) { return false; }

QEL_2dVector QEL_Surface3d::getViolationTolerance(double tol) const
{
    QEL_2dVector result = QEL_2dVector::Unset;
    if (!isValid())
        return result;
    const QEL_Interval domains[2] = {getDomain(QEL_PARAM_U), getDomain(QEL_PARAM_V)};
    for (std::size_t k = 0; k < 2; ++k) {
        const std::size_t o = 1 - k;
        double p[2];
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
        result[k] = slowest >= EPS ? tol / slowest : EPS;
    }
    return result;
}

bool QEL_Surface3d::isNurbsLike(QEL_ParamDirection) const { return false; }

bool QEL_Surface3d::isNurbsConvertible(QEL_ParamDirection dir) const { return isNurbsLike(dir); }

bool QEL_Surface3d::createIsoCurve(QEL_SurfaceSide side, QEL_Curve3d_ptr& curve) const
{
    return Road::onSide(*this, side, [&](QEL_ParamDirection d, double t) { return createIsoCurve(d, t, curve); });
}

bool QEL_Surface3d::createNurbsIsoCurve(QEL_SurfaceSide side, QEL_NurbsCurve3d_ptr& curve) const
{
    return Road::onSide(*this, side, [&](QEL_ParamDirection d, double t) { return createNurbsIsoCurve(d, t, curve); });
}

bool QEL_Surface3d::evaluateNormal(const double* derivs, double* normals, std::size_t depth)
{
    if (!derivs || !normals)
        return false;
    const QEL_3dVector su(derivs + 3), sv(derivs + 6);
    const double E = su * su, F = su * sv, G = sv * sv;
    const double W = E * G - F * F;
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
    const QEL_3dVector svStar = (E * sv - F * su) * (1.0 / W);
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
                    if (a + b == k)
                        continue;
                    const double c = double(QEL_SimpleFunctions::getBinomialCoefficient(i, a)) *
                                     double(QEL_SimpleFunctions::getBinomialCoefficient(j, b));
                    const QEL_3dVector nab = Nab(a, b);
                    A += c * (S(i - a + 1, j - b) * nab);
                    B += c * (S(i - a, j - b + 1) * nab);
                    if (a + b > 0)
                        H += c * (Nab(i - a, j - b) * nab);
                }
            store(SurfacePartials::tupleIndex(i, j), -(A * suStar + B * svStar + (0.5 * H) * n));
        }
    return true;
}
