#pragma once

#include "qel/geometry/Surface3d.h"
#include "qel/utils/detail/MaxDistance.h"

// The pieces the maximum distances to and between surfaces share: ranges, local feet and the
// test whether a foot is an interior one.
namespace qel_detail {
namespace dist {

inline bool usableSurface(QEL_Surface3d_ptr const& surface) { return surface.IsValid() && surface->isValid(); }

// The surface's ranges for a local search from uv: the caller's when both hold it, else the G1
// ranges around it (the domains when there are none); uv clamped into them.
inline bool searchRanges(QEL_Surface3d_ptr const& surface, QEL_2dPoint& uv, QEL_Interval& U, QEL_Interval& V)
{
    if (!isFinite(uv[0]) || !isFinite(uv[1]))
        return false;
    if (!U.contains(uv[0]) || !V.contains(uv[1])) {
        DistUtilsAccess::g1Range(surface, uv, U, V);
        if (!U.isValid())
            U = surface->getDomain(QEL_PARAM_U);
        if (!V.isValid())
            V = surface->getDomain(QEL_PARAM_V);
    }
    if (!finiteRange(U) || !finiteRange(V))
        return false;
    U.ropeValue(uv[0]);
    V.ropeValue(uv[1]);
    return true;
}

// The local closest point of q on the surface from start within copies of the ranges; d < 0
// when it fails.
inline void surfaceFoot(QEL_Surface3d_ptr const& surface, QEL_3dPoint const& q, QEL_2dPoint const& start,
                        QEL_Interval U, QEL_Interval V, QEL_3dPoint& foot, QEL_2dPoint& uv, double& d)
{
    d = QEL_UNSET;
    uv = QEL_2dPoint::Unset;
    QEL_DistUtils::closestPoint(q, surface, start, U, V, foot, &uv, &d, nullptr);
    if (!isFinite(d) || !isFinitePoint(uv) || !isFinitePoint(foot))
        d = -1.0;
}

// A foot counts when the surface is regular there and the connecting vector lies within pi/10
// of the normal, either way; a sample on the surface (vanishing vector) counts at its distance.
inline bool interiorFoot(QEL_Surface3d const& surface, QEL_3dPoint const& q, QEL_3dPoint const& foot,
                         QEL_2dPoint const& uv)
{
    QEL_3dPoint s;
    QEL_3dVector su, sv;
    if (!surface.evalDeriv1At(uv[0], uv[1], s, su, sv, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW))
        return false;
    const QEL_3dVector N = CrossProduct(su, sv), w = q - foot;
    if (!(N.LengthSqr() > EPS))
        return false;
    if (w.LengthSqr() <= EPS)
        return true;
    const double angle = N.Angle(w);
    return angle <= 0.3141592653589793 || angle >= 2.827433388230814;
}

// The scan of one sample against the other surface's net: the foot when its net distance beats
// best, its net projection lies off the net's border and the foot counts; d < 0 otherwise.
// netIndex and netDist are the net projection's; false when the sample was not projected.
inline bool sampleFoot(QEL_Surface3d_ptr const& surface, QEL_ListOfDouble const& u, QEL_ListOfDouble const& v,
                       MatrixOfQEL_3dPoint const& net, QEL_3dPoint const& q, double best, QEL_2dPoint& netIndex,
                       double& netDist, QEL_3dPoint& foot, QEL_2dPoint& uv, QEL_Interval& U, QEL_Interval& V,
                       double& d)
{
    d = -1.0;
    QEL_3dPoint netPoint;
    netIndex = QEL_2dPoint::Unset;
    netDist = QEL_UNSET;
    QEL_DistUtils::closestPoint(q, net, netPoint, &netIndex, &netDist);
    if (!isFinite(netDist) || !isFinitePoint(netIndex) || !(netDist > best) ||
        QEL_DistUtils::atBorder(u, v, netIndex))
        return false;
    const QEL_2dPoint start = QEL_DistUtils::getParameter(u, v, netIndex);
    U = QEL_DistUtils::getRange(u, netIndex[0], 2);
    V = QEL_DistUtils::getRange(v, netIndex[1], 2);
    d = QEL_UNSET;
    uv = QEL_2dPoint::Unset;
    QEL_DistUtils::closestPoint(q, surface, start, U, V, foot, &uv, &d, nullptr);
    if (!isFinite(d) || !isFinitePoint(uv) || !isFinitePoint(foot) || !interiorFoot(*surface, q, foot, uv))
        d = -1.0;
    return true;
}

// Sample lists that match their net.
inline bool matchingNet(QEL_ListOfDouble const& u, QEL_ListOfDouble const& v, MatrixOfQEL_3dPoint const& net)
{
    return u.size() > 0 && v.size() > 0 && net.rowCount() == u.size() && net.columnCount() == v.size();
}

} // namespace dist
} // namespace qel_detail
