/*
 * Evaluates the curve and its derivatives at a parameter by finding a point common to both
 * surfaces, not by interpolating the polygon alone. The parameter is first located between two
 * nodes, and the interpolated (u, v) pair is corrected onto the surfaces. The surface derivatives
 * there give the curve's tangent and then, order by order, its higher derivatives. Results are
 * computed for both surfaces, and the callers receive those of the surface chosen by
 * m_surfaceIndex. The work is done in fixed stack buffers, which limits the depth to MAX_DEPTH.
 */
#include "qel/surfacecurves/SurfaceIntersectionCurve.h"

#include <cmath>
#include <cstring>

#include "qel/math/Unset.h"
#include "qel/surfacecurves/detail/IntersectionCurveServices.h"
#include "qel/surfacecurves/detail/SurfaceComposition.h"
#include "qel/surfacecurves/detail/SurfacePointFill.h"
#include "qel/utils/DistUtils.h"

using qel_detail::IntersectionCurveServices;

namespace {

constexpr double TINY = 1.490116119385e-08;
constexpr std::size_t MAX_DEPTH = qel_detail::MAX_SURFACE_CURVE_DEPTH;
constexpr std::size_t UV_BUFFER = 2 * (MAX_DEPTH + 1);
constexpr std::size_t CURVE_BUFFER = 3 * (MAX_DEPTH + 1);
// At depth d a surface record has (d + 1)(d + 2) / 2 vectors, the partials of each order up to d:
// depth 2 gives 6 vectors, or 18 doubles.
constexpr std::size_t SURFACE_BUFFER = 3 * (MAX_DEPTH + 1) * (MAX_DEPTH + 2) / 2;

QEL_3dVector vectorAt(double const* a) { return QEL_3dVector(a[0], a[1], a[2]); }

bool isFinite(QEL_2dPoint const& p) { return std::isfinite(p.x) && std::isfinite(p.y) && p != QEL_2dPoint::Unset; }

bool isFinite(QEL_3dPoint const& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z) && p != QEL_3dPoint::Unset;
}

bool allFinite(double const* a, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
        if (!std::isfinite(a[i]))
            return false;
    return true;
}

} // namespace

// Finds the point and both (u, v) at t. The optional chord and speed come from the node polygon:
// chord is the (u, v) step on each surface, used to pick the side of a limit, and speed is the 3d
// distance per unit of parameter.
bool QEL_SurfaceIntersectionCurve::evalSurfaceParameters(double t, QEL_3dPoint& point, QEL_2dPoint* uv,
                                                         QEL_2dVector* chord, double* speed) const
{
    if (!isValid() || !std::isfinite(t) || !getDomain().contains(t, m_snapTolerance))
        return false;
    const std::size_t n = m_parameters.size();
    double s;
    // Parameters within the tolerance of an end are put on the end node, including those slightly
    // outside the domain. Elsewhere s counts nodes: 2.25 means a quarter of the way from node 2 to
    // node 3.
    if (std::fabs(t - m_parameters.Start()) <= m_snapTolerance)
        s = 0.0;
    else if (std::fabs(t - m_parameters.End()) <= m_snapTolerance)
        s = static_cast<double>(n - 1);
    else
        s = QEL_DistUtils::getPolyParameter(m_parameters, t);
    if (s == QEL_UNSET || !(s >= 0.0) || !(s <= static_cast<double>(n - 1)))
        return false;
    std::size_t i = static_cast<std::size_t>(s);
    double f = s - static_cast<double>(i);
    if (i >= n - 1) {
        i = n - 1;
        f = 0.0;
    }
    std::size_t a = i, b = i + 1;
    // On a node the stored values are returned without a correction. The chord then spans both
    // neighbours, from i - 1 to i + 1, or the single adjoining segment at either end of the curve.
    if (f == 0.0) {
        point = m_points[i];
        uv[0] = m_uv[0][i];
        uv[1] = m_uv[1][i];
        a = i == 0 ? 0 : (i == n - 1 ? n - 2 : i - 1);
        b = i == 0 ? 1 : (i == n - 1 ? n - 1 : i + 1);
    } else {
        QEL_2dPoint start[2];
        for (int k = 0; k < 2; ++k)
            start[k] = QEL_2dPoint((1.0 - f) * m_uv[k][i].x + f * m_uv[k][i + 1].x,
                                   (1.0 - f) * m_uv[k][i].y + f * m_uv[k][i + 1].y);
        QEL_Interval ranges[4] = {m_surfaces[0]->getDomain(QEL_PARAM_U), m_surfaces[0]->getDomain(QEL_PARAM_V),
                                  m_surfaces[1]->getDomain(QEL_PARAM_U), m_surfaces[1]->getDomain(QEL_PARAM_V)};
        point = QEL_3dPoint((1.0 - f) * m_points[i].x + f * m_points[i + 1].x,
                            (1.0 - f) * m_points[i].y + f * m_points[i + 1].y,
                            (1.0 - f) * m_points[i].z + f * m_points[i + 1].z);
        uv[0] = start[0];
        uv[1] = start[1];
        // An unconverged correction is used as found; only values that are no values fail.
        IntersectionCurveServices::surfacesHit(m_surfaces[0], m_surfaces[1], start[0], start[1], ranges[0], ranges[1],
                                               ranges[2], ranges[3], point, &uv[0], &uv[1]);
        if (!isFinite(point) || !isFinite(uv[0]) || !isFinite(uv[1]))
            return false;
    }
    if (chord) {
        chord[0] = m_uv[0][b] - m_uv[0][a];
        chord[1] = m_uv[1][b] - m_uv[1][a];
    }
    // Nodes 2 apart with parameters 0 and 4 give a speed of 0.5. The first derivative is scaled to
    // this length, so it follows a change of domain.
    if (speed)
        *speed = m_points[b].Dist(m_points[a]) / (m_parameters[b] - m_parameters[a]);
    return true;
}

// Each output holds one buffer per surface, large enough for depth. Order n of the (u, v) curve
// starts at index 2n, and order n of the point at 3n.
bool QEL_SurfaceIntersectionCurve::evaluateCore(double t, double** uvOut, double** pointOut, double** surfaceOut,
                                                std::size_t depth, QEL_LimitSide side) const
{
    if (depth > MAX_DEPTH)
        return false;
    QEL_3dPoint p;
    QEL_2dPoint uv[2];
    QEL_2dVector chord[2];
    double speed = 0.0;
    if (!evalSurfaceParameters(t, p, uv, chord, &speed))
        return false;
    for (int k = 0; k < 2; ++k) {
        // The side along the curve is turned into a side in u and one in v, using the direction of
        // the chord on this surface.
        QEL_LimitSide su, sv;
        QEL_Geometry::evalLimits(side, chord[k], su, sv);
        if (!m_surfaces[k]->evaluate3d(uv[k].x, uv[k].y, surfaceOut[k], depth, su, sv))
            return false;
        uvOut[k][0] = uv[k].x;
        uvOut[k][1] = uv[k].y;
        std::memcpy(pointOut[k], surfaceOut[k], 3 * sizeof(double));
    }
    // The position needs no tangent, so depth 0 can succeed even where the surfaces touch.
    if (depth == 0)
        return true;
    QEL_3dVector su[2], sv[2], normal[2];
    for (int k = 0; k < 2; ++k) {
        su[k] = vectorAt(surfaceOut[k] + 3);
        sv[k] = vectorAt(surfaceOut[k] + 6);
        normal[k] = CrossProduct(su[k], sv[k]);
    }
    const QEL_3dVector tangent = CrossProduct(normal[0], normal[1]);
    const double lengthSqr = tangent.LengthSqr();
    // Tangent surfaces give no direction.
    if (!(lengthSqr > TINY))
        return false;
    QEL_3dVector d1 = (speed / std::sqrt(lengthSqr)) * tangent;
    // N0 x N1 has a fixed sense, so a curve that runs against it needs the flag.
    if (m_reversed)
        d1 = -d1;
    for (int k = 0; k < 2; ++k) {
        const double nn = normal[k].LengthSqr();
        pointOut[k][3] = d1.x;
        pointOut[k][4] = d1.y;
        pointOut[k][5] = d1.z;
        // From d1 = u' Su + v' Sv follows d1 x Sv = u' N and Su x d1 = v' N. Multiplying by N and
        // dividing by N * N gives u' and v'.
        uvOut[k][2] = TripleProduct(d1, sv[k], normal[k]) / nn;
        uvOut[k][3] = TripleProduct(su[k], d1, normal[k]) / nn;
    }
    if (depth >= 2) {
        // Per surface: the acceleration stays orthogonal to the tangent, and both surfaces agree
        // along the other's normal.
        double inverse[2][4];
        // The rows of the 2x2 system are Su and Sv against the tangent, then against the other
        // surface's normal. It holds only first derivatives, so one inverse serves all the higher
        // orders.
        for (int k = 0; k < 2; ++k) {
            const int o = 1 - k;
            const double m00 = su[k] * d1, m01 = sv[k] * d1, m10 = su[k] * normal[o], m11 = sv[k] * normal[o];
            const double det = m00 * m11 - m01 * m10;
            if (!(std::fabs(det) >= TINY))
                return false;
            inverse[k][0] = m11 / det;
            inverse[k][1] = -m01 / det;
            inverse[k][2] = -m10 / det;
            inverse[k][3] = m00 / det;
        }
        double composed[CURVE_BUFFER];
        // The orders must ascend, since the chain rule for one order uses the (u, v) derivatives
        // of the orders below it.
        for (std::size_t order = 2; order <= depth; ++order) {
            // Everything of the order's chain rule but Su u^(n) + Sv v^(n): the composition with
            // those two left at zero.
            QEL_3dVector rest[2];
            for (int k = 0; k < 2; ++k) {
                uvOut[k][2 * order] = uvOut[k][2 * order + 1] = 0.0;
                if (!qel_detail::composeSurfaceCurve(order, uvOut[k], surfaceOut[k], composed))
                    return false;
                rest[k] = vectorAt(composed + 3 * order);
            }
            // This needs a loop of its own, as each surface uses the other's rest. Su and Sv of
            // the other surface are orthogonal to its normal, so rest[o] * normal[o] is already
            // its full part in that direction, and r1 is what surface k has to make up.
            for (int k = 0; k < 2; ++k) {
                const int o = 1 - k;
                const double r0 = -(rest[k] * d1), r1 = (rest[o] - rest[k]) * normal[o];
                const double du = inverse[k][0] * r0 + inverse[k][1] * r1;
                const double dv = inverse[k][2] * r0 + inverse[k][3] * r1;
                uvOut[k][2 * order] = du;
                uvOut[k][2 * order + 1] = dv;
                const QEL_3dVector d = rest[k] + du * su[k] + dv * sv[k];
                pointOut[k][3 * order] = d.x;
                pointOut[k][3 * order + 1] = d.y;
                pointOut[k][3 * order + 2] = d.z;
            }
        }
    }
    return true;
}

bool QEL_SurfaceIntersectionCurve::evaluateInto(double t, double* uv, double* point, double* surface,
                                                std::size_t depth, QEL_LimitSide side) const
{
    if (depth > MAX_DEPTH)
        return false;
    double uvBuffer[2][UV_BUFFER], curveBuffer[2][CURVE_BUFFER], surfaceBuffer[2][SURFACE_BUFFER];
    double* uvOut[2] = {uvBuffer[0], uvBuffer[1]};
    double* pointOut[2] = {curveBuffer[0], curveBuffer[1]};
    double* surfaceOut[2] = {surfaceBuffer[0], surfaceBuffer[1]};
    if (!evaluateCore(t, uvOut, pointOut, surfaceOut, depth, side))
        return false;
    const int k = m_surfaceIndex;
    const std::size_t nUv = 2 * (depth + 1), nCurve = 3 * (depth + 1), nSurface = 3 * (depth + 1) * (depth + 2) / 2;
    // Huge inputs overflow: that is a failure, not a result.
    if (!allFinite(uvOut[k], nUv) || !allFinite(pointOut[k], nCurve) || !allFinite(surfaceOut[k], nSurface))
        return false;
    // The caller's arrays are written only from here on, so a failure leaves them untouched.
    if (uv)
        std::memcpy(uv, uvOut[k], nUv * sizeof(double));
    if (point)
        std::memcpy(point, pointOut[k], nCurve * sizeof(double));
    if (surface)
        std::memcpy(surface, surfaceOut[k], nSurface * sizeof(double));
    return true;
}

bool QEL_SurfaceIntersectionCurve::evaluate3d(double t, double* out, std::size_t depth, QEL_LimitSide side) const
{
    return out != nullptr && evaluateInto(t, nullptr, out, nullptr, depth, side);
}

bool QEL_SurfaceIntersectionCurve::evaluate2d(double t, double* out, std::size_t depth, QEL_LimitSide side) const
{
    return out != nullptr && evaluateInto(t, out, nullptr, nullptr, depth, side);
}

bool QEL_SurfaceIntersectionCurve::evalSurfacePointAt(double t, QEL_Surface3dPoint& point, std::size_t depth,
                                                      QEL_LimitSide side) const
{
    return qel_detail::fillSurfacePoint(depth, point, [&](double* surface, std::size_t k) {
        return evaluateInto(t, nullptr, nullptr, surface, k, side);
    });
}

QEL_3dPoint QEL_SurfaceIntersectionCurve::getPointAt(double t, QEL_LimitSide side) const
{
    double p[3];
    return evaluateInto(t, nullptr, p, nullptr, 0, side) ? QEL_3dPoint(p[0], p[1], p[2]) : QEL_3dPoint::Unset;
}

// This stops after the (u, v) search: no surface record is built, and the limit side plays no
// part.
QEL_2dPoint QEL_SurfaceIntersectionCurve::getSurfaceParameterAt(double t, QEL_LimitSide) const
{
    QEL_3dPoint p;
    QEL_2dPoint uv[2];
    if (!evalSurfaceParameters(t, p, uv, nullptr, nullptr))
        return QEL_2dPoint::Unset;
    return uv[m_surfaceIndex];
}
