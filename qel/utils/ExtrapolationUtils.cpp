#include "qel/utils/ExtrapolationUtils.h"

#include "qel/math/3dPoint.h"
#include "qel/math/Interval.h"
#include "qel/math/Unset.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/utils/CVBlendLaw.h"
#include "qel/utils/CVModellingUtils.h"
#include "qel/utils/DistUtils.h"
#include "qel/utils/MeasureUtils.h"

#include <algorithm>
#include <cmath>

namespace {

const double MIN_AMOUNT = 1e-5;
const double MIN_SIDE_LENGTH = 1e-5;
const double TAPER_LIMIT = 0.7;

bool isSide(QEL_SurfaceSide side) { return QEL_getSideBound(side) >= 0; }
// The direction across the side and whether the side lies at the domain start there.
QEL_ParamDirection across(QEL_SurfaceSide side) { return QEL_getSideDirection(side); }
bool atStart(QEL_SurfaceSide side) { return QEL_getSideBound(side) == 0; }

// Moves one end of [lo, hi] to t: the start (atStart) when t lies on its half or below it, the
// end when t lies on its half or above it, by trimming inside and extending outside. No move is
// needed when t is an end or lies on the other half. trim(range) and extend(range) do the work.
template <class Trim, class Extend>
bool moveEnd(QEL_Interval const& domain, bool toStart, double t, Trim const& trim, Extend const& extend)
{
    const double lo = domain[0], hi = domain[1], mid = 0.5 * (lo + hi);
    if (!std::isfinite(t) || t == lo || t == hi)
        return std::isfinite(t);
    if (toStart) {
        if (t < lo)
            return extend(QEL_Interval(t, hi));
        if (t <= mid)
            return trim(QEL_Interval(t, hi));
    } else {
        if (t > hi)
            return extend(QEL_Interval(lo, t));
        if (t > mid)
            return trim(QEL_Interval(lo, t));
    }
    return true;
}

// The parameter of the point's foot on the curve; false when it cannot be had.
bool footOnCurve(QEL_NurbsCurve3d_ptr const& curve, QEL_3dPoint const& point, double& t)
{
    QEL_3dPoint foot;
    double found = QEL_UNSET;
    QEL_DistUtils::closestPoint(point, QEL_Curve3d_ptr(curve), foot, &found, nullptr, nullptr);
    if (found == QEL_UNSET)
        return false;
    t = found;
    return true;
}

// The parameters of the point's foot on the surface's natural extension; false when they
// cannot be had.
bool footOnExtension(QEL_NurbsSurface3d_ptr const& surface, QEL_3dPoint const& point, double& u, double& v)
{
    QEL_3dPoint foot;
    QEL_2dPoint uv = QEL_2dPoint::Unset;
    QEL_DistUtils::closestPointOnExtension(point, QEL_Surface3d_ptr(surface), foot, &uv, nullptr);
    if (uv == QEL_2dPoint::Unset)
        return false;
    u = uv[0];
    v = uv[1];
    return true;
}

// The boundary curve of the side, changed by edit, with the boundary row moved onto its
// control points and the other rows following by the law.
template <class Edit>
bool dragSide(QEL_NurbsSurface3d_ptr const& surface, QEL_SurfaceSide side, QEL_CVBlendLaw const& law,
              Edit const& edit)
{
    QEL_NurbsCurve3d_ptr C;
    if (!surface->getRowCurve(side, 0, C) || C.IsNull() || !edit(C))
        return false;
    const QEL_ParamDirection dir = across(side);
    const size_t count = surface->getControlPointCount(dir);
    ListOfQEL_3dPoint row;
    QEL_NurbsSurface3d_ptr target(surface);
    if (count > 0 && C->getControlPoints(row))
        QEL_CVModellingUtils::blendSrfCtrlptRow(target, row, dir, atStart(side) ? 0 : count - 1, law);
    return true;
}

} // namespace

namespace QEL_ExtrapolationUtils {

bool extrapolateCurve(QEL_NurbsCurve3d_ptr curve, double const& amount)
{
    if (curve.IsNull())
        return false;
    if (amount == 0.0)
        return true;
    const QEL_Interval domain = curve->getDomain();
    return curve->extend(QEL_Interval(domain[0] - amount, domain[1] + amount));
}

bool extrapolateCurve(QEL_NurbsCurve3d_ptr curve, QEL_CurveSide side, QEL_3dPoint const& point)
{
    if (curve.IsNull() || (side != QEL_CURVE_START && side != QEL_CURVE_END) || !curve->isValid())
        return false;
    QEL_NurbsCurve3d_ptr copy(curve->clone());
    if (copy.IsNull() || (copy->getDegree() < 2 && !copy->incrementDegree()))
        return false;
    const QEL_Interval domain = curve->getDomain();
    const double reach = 0.1 * (domain[1] - domain[0]);
    double t = QEL_UNSET;
    if (!copy->extend(QEL_Interval(domain[0] - reach, domain[1] + reach)) || !footOnCurve(copy, point, t))
        return false;
    return moveEnd(
        domain, side == QEL_CURVE_START, t, [&](QEL_Interval const& r) { return curve->trim(r); },
        [&](QEL_Interval const& r) { return curve->extend(r); });
}

bool extrapolateSurface(QEL_NurbsSurface3d_ptr surface, QEL_SurfaceSide side, QEL_3dPoint const& point)
{
    if (surface.IsNull() || !isSide(side) || !surface->isValid())
        return false;
    double u = QEL_UNSET, v = QEL_UNSET;
    if (!footOnExtension(surface, point, u, v))
        return false;
    const QEL_ParamDirection dir = across(side);
    return moveEnd(
        surface->getDomain(dir), atStart(side), dir == QEL_PARAM_U ? u : v,
        [&](QEL_Interval const& r) { return surface->trim(dir, r); },
        [&](QEL_Interval const& r) { return surface->extend(dir, r); });
}

bool extrapolateSurfaceEdge(QEL_NurbsSurface3d_ptr surface, QEL_SurfaceSide side, double const& amount,
                            QEL_CVBlendLaw const& law)
{
    if (surface.IsNull() || !isSide(side) || !(amount >= MIN_AMOUNT))
        return false;
    return dragSide(surface, side, law, [&](QEL_NurbsCurve3d_ptr const& C) { return extrapolateCurve(C, amount); });
}

bool extrapolateSurfaceEdge(QEL_NurbsSurface3d_ptr surface, QEL_SurfaceSide side, QEL_CurveSide curveSide,
                            QEL_3dPoint const& point, QEL_CVBlendLaw const& law)
{
    if (surface.IsNull() || !isSide(side) || (curveSide != QEL_CURVE_START && curveSide != QEL_CURVE_END))
        return false;
    return dragSide(surface, side, law,
                    [&](QEL_NurbsCurve3d_ptr const& C) { return extrapolateCurve(C, curveSide, point); });
}

bool extrapolateSurfaceFactor(QEL_NurbsSurface3d_ptr surface, double const& factor)
{
    if (surface.IsNull())
        return false;
    if (factor == 0.0)
        return true;
    // Both directions on a copy: a refused v leaves u as it was too.
    QEL_NurbsSurface3d work(*surface);
    for (QEL_ParamDirection dir : {QEL_PARAM_U, QEL_PARAM_V}) {
        const QEL_Interval d = work.getDomain(dir);
        const double grow = factor * (d[1] - d[0]);
        if (!work.extend(dir, QEL_Interval(d[0] - grow, d[1] + grow)))
            return false;
    }
    *surface = work;
    return true;
}

QEL_SurfaceSide recommendSurfaceEdge(QEL_NurbsSurface3d_ptr const& surface, double& amount)
{
    amount = 0.0;
    if (surface.IsNull())
        return QEL_SIDE_NONE;
    double L[4];
    for (int s = 3; s >= 0; --s) {
        QEL_NurbsCurve3d_ptr C;
        if (!surface->getRowCurve(static_cast<QEL_SurfaceSide>(s), 0, C))
            return QEL_SIDE_NONE;
        const double length = QEL_MeasureUtils::getArcLength(C, nullptr);
        if (!std::isfinite(length) || length == QEL_UNSET)
            return QEL_SIDE_NONE;
        L[s] = std::max(length, MIN_SIDE_LENGTH);
    }
    int j = 3;
    for (int s = 2; s >= 0; --s)
        if (L[j] > L[s])
            j = s;
    const int opposite = (j + 2) % 4;
    const double r1 = L[j] / L[opposite];
    // The other pair: sides 0 and 2 when j is 1 or 3, else 1 and 3.
    const int shorterOther = j % 2 == 1 ? (L[2] <= L[0] ? 2 : 0) : (L[1] <= L[3] ? 1 : 3);
    const double r2 = L[shorterOther] / L[(shorterOther + 2) % 4];
    int side = -1;
    double ratio = 0.0;
    if (r2 > r1 && r1 < TAPER_LIMIT) {
        side = j;
        ratio = r1;
    } else if (r1 > r2 && r2 < TAPER_LIMIT) {
        side = shorterOther;
        ratio = r2;
    }
    if (side < 0)
        return QEL_SIDE_NONE;
    amount = (1.0 - ratio) * 0.5;
    return static_cast<QEL_SurfaceSide>(side);
}

} // namespace QEL_ExtrapolationUtils
