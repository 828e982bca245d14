/*
 * Builds, copies and evaluates a pipe around a curve that lies on a surface. Evaluation first
 * passes isValid, since the constructors store their arguments unchecked, then snaps the rotation
 * parameter to its domain. It takes the derivatives of the spine and of the surface normal along
 * it, and combines them with those of sine and cosine. Which of u and v plays which part depends
 * on the swap flag alone.
 */
#include "qel/surfaces/TubularSurface.h"

#include <algorithm>
#include <cmath>

#include "qel/geometry/Curve2dPoint.h"
#include "qel/geometry/Curve3dPoint.h"
#include "qel/geometry/Surface3dPoint.h"
#include "qel/math/SimpleFunctions.h"
#include "qel/nurbs/detail/NurbsCurveShellImpl.h"

QEL_IMPLEMENT_CLASS(QEL_TubularSurface)
QEL_IMPLEMENT_LIST(QEL_TubularSurface_ptr)

namespace {
// Partials above this total order are zero.
constexpr std::size_t MAX_ORDER = 3;
// Deeper evaluations are refused: their layout would not fit into memory.
constexpr std::size_t MAX_DEPTH = std::size_t(1) << 20;

void store(double* out, QEL_3dVector const& v)
{
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}
} // namespace

QEL_TubularSurface::QEL_TubularSurface(QEL_SurfaceCurve_ptr const& spine, double radius, QEL_Interval const& limits,
                                       QEL_Interval const& domain, bool swapped)
    : m_spine(spine), m_radius(radius), m_angles(limits, domain), m_swapped(swapped)
{
}

QEL_TubularSurface::QEL_TubularSurface(QEL_SurfaceCurve_ptr const& spine, double radius, double a0, double a1)
    : m_spine(spine), m_radius(radius), m_angles(a0, a1)
{
}

QEL_TubularSurface::QEL_TubularSurface(const QEL_TubularSurface& other) : QEL_Surface3d(other) { *this = other; }

QEL_TubularSurface& QEL_TubularSurface::operator=(const QEL_TubularSurface& other)
{
    // Going on with the same object would replace a spine shared with others by a private clone.
    if (this == &other)
        return *this;
    QEL_SurfaceCurve_ptr spine;
    if (other.m_spine.IsValid())
        spine = other.m_spine->clone();
    m_spine = spine;
    m_radius = other.m_radius;
    m_angles = other.m_angles;
    m_swapped = other.m_swapped;
    m_outside = other.m_outside;
    return *this;
}

QEL_TubularSurface::~QEL_TubularSurface() = default;

bool QEL_TubularSurface::isValid() const
{
    // NaN passes the comparison with 0, so the finiteness test is what rejects it; a negative
    // radius is valid.
    return hasValidSpine() && m_radius != 0.0 && qel_detail::isFiniteValue(m_radius) && m_angles.isProper();
}

QEL_Geometry_ptr QEL_TubularSurface::clone() const { return qel_detail::nurbs_shell::cloneOf(*this); }

void QEL_TubularSurface::setSurfaceCurve(QEL_SurfaceCurve_ptr const& spine)
{
    if (spine.IsValid() && spine->isValid())
        m_spine = spine;
}

bool QEL_TubularSurface::evaluate3d(double u, double v, double* out, std::size_t depth, QEL_LimitSide sideU,
                                    QEL_LimitSide sideV) const
{
    if (!out || !isValid() || depth > MAX_DEPTH)
        return false;
    // One vector for each partial up to total order depth: depth 2 gives 3 * 3 * 4 / 2 = 18
    // doubles, six vectors.
    const std::size_t n = 3 * (depth + 1) * (depth + 2) / 2;
    std::fill(out, out + n, 0.0);
    double t = m_swapped ? v : u;
    const double s = m_swapped ? u : v;
    // The circles are smooth, so the side given for the rotation direction has no effect.
    const QEL_LimitSide side = m_swapped ? sideU : sideV;
    if (!m_angles.snap(t, m_outside))
        return false;
    // Orders above MAX_ORDER stay zero, so the spine is asked for no more than they need.
    const std::size_t m = std::min(depth, MAX_ORDER);
    double a[2 * (MAX_ORDER + 1)];
    double b[3 * (MAX_ORDER + 2)];
    // Order k of the unit tangent needs order k + 1 of the space curve, which is therefore
    // evaluated one order higher than its trace in the surface's parameter plane.
    if (!m_spine->evaluate2d(s, a, m, side) || !m_spine->evaluate3d(s, b, m + 1, side))
        return false;
    const QEL_Curve2dPoint trace(m, a, side);
    const QEL_Curve3dPoint curve(m + 1, b, side);
    const QEL_Surface3dPoint surface = m_spine->getSurfacePointAt(s, m + 1, side);
    ListOfQEL_3dVector tangents, normals;
    curve.getDirectionDerivatives(tangents);
    surface.getNormalDerivatives(trace, normals);
    // No frame where the spine stops or its surface gives no normal derivatives.
    if (tangents.size() < m + 1 || normals.size() < m + 1)
        return false;
    QEL_3dVector across[MAX_ORDER + 1];
    // Leibniz rule for T x N: k = 1 gives T x N' + T' x N.
    for (std::size_t k = 0; k <= m; ++k) {
        across[k] = QEL_3dVector::Zero;
        for (std::size_t l = 0; l <= k; ++l)
            across[k] += double(QEL_SimpleFunctions::getBinomialCoefficient(k, l)) *
                         CrossProduct(tangents[l], normals[k - l]);
    }

    const double theta = m_angles.angleAt(t);
    const double sigma = m_angles.factor();
    const double c = std::cos(theta);
    const double sn = std::sin(theta);
    const double gamma[4] = {c, -sn, -c, sn};
    const double delta[4] = {sn, c, -sn, -c};
    for (std::size_t k = 0; k <= m; ++k) {
        // The angle is linear in t, so each rotation order adds just one factor sigma and no
        // further chain rule terms.
        double sigmaJ = 1.0;
        for (std::size_t j = 0; j <= k; ++j, sigmaJ *= sigma) {
            const std::size_t i = k - j;
            QEL_3dVector d = (m_radius * sigmaJ) * (gamma[j % 4] * normals[i] + delta[j % 4] * across[i]);
            // The spine point does not depend on the angle, so it enters only the partials without
            // a rotation order.
            if (j == 0)
                d += QEL_3dVector(b + 3 * i);
            // Within one total order the slot is the order in v: k = 2 with i = j = 1 goes to
            // vector 3 + 1 = 4.
            store(out + 3 * (k * (k + 1) / 2 + (m_swapped ? j : i)), d);
        }
    }
    // Overflow is reported only here, when out has already been filled.
    return qel_detail::allFinite(out, n);
}
