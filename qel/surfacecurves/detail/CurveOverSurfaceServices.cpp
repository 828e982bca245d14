/*
 * Forwards the closest-point, intersection, list-parameter and winding-number searches of a curve
 * over a surface to QEL_DistUtils and QEL_PolylineUtils. Callers go through static function
 * pointers that start out at the default functions, so replacing one redirects every later call
 * made through it. The defaults add what the utilities are not relied on for: unset outputs when
 * nothing is found, the choice between global and local search, and a second search past a domain
 * border.
 */
#include "qel/surfacecurves/detail/CurveOverSurfaceServices.h"

#include "qel/curves/PolylineCurve2d.h"
#include "qel/geometry/Curve3d.h"
#include "qel/geometry/Surface3d.h"
#include "qel/math/2dPoint.h"
#include "qel/math/3dPoint.h"
#include "qel/math/Interval.h"
#include "qel/math/Line.h"
#include "qel/math/Unset.h"
#include "qel/utils/DistUtils.h"
#include "qel/utils/PolylineUtils.h"

namespace qel_detail {

// Constant-initialised, so the pointers are already set when the initialisers of other static
// objects run. They are shared by the whole program and changed without any lock.
CurveOverSurfaceServices::SurfaceFoot CurveOverSurfaceServices::surfaceFoot =
    &CurveOverSurfaceServices::defaultSurfaceFoot;
CurveOverSurfaceServices::LineHit CurveOverSurfaceServices::lineHit = &CurveOverSurfaceServices::defaultLineHit;
CurveOverSurfaceServices::LineCurveClosest CurveOverSurfaceServices::lineCurveClosest =
    &CurveOverSurfaceServices::defaultLineCurveClosest;
CurveOverSurfaceServices::PointCurveClosest CurveOverSurfaceServices::pointCurveClosest =
    &CurveOverSurfaceServices::defaultPointCurveClosest;
CurveOverSurfaceServices::PolyParameter CurveOverSurfaceServices::polyParameter =
    &CurveOverSurfaceServices::defaultPolyParameter;
CurveOverSurfaceServices::WindingNumber CurveOverSurfaceServices::windingNumber =
    &CurveOverSurfaceServices::defaultWindingNumber;

// uv is cleared before start is read, so the two must not be the same object; otherwise a local
// search would turn into a global one. A uv still unset on return means no foot was found.
void CurveOverSurfaceServices::defaultSurfaceFoot(QEL_3dPoint const& p, QEL_Surface3d_ptr const& surface,
                                                  QEL_2dPoint const& start, QEL_Interval* uRange,
                                                  QEL_Interval* vRange, bool extension, QEL_3dPoint& foot,
                                                  QEL_2dPoint& uv, double* distance, QEL_CurveSide* sides)
{
    uv = QEL_2dPoint::Unset;
    QEL_Interval U, V;
    // A null range is replaced by a local one the caller never sees; a range that was given is
    // passed by reference, so changes the search makes reach the caller.
    QEL_Interval& u = uRange ? *uRange : U;
    QEL_Interval& v = vRange ? *vRange : V;
    const bool local = start != QEL_2dPoint::Unset;
    if (!extension) {
        if (local)
            QEL_DistUtils::closestPoint(p, surface, start, u, v, foot, &uv, distance, sides);
        else
            QEL_DistUtils::closestPoint(p, surface, foot, &uv, distance, sides);
        return;
    }
    // Kept in a local because distance may be null while the comparison below still needs the
    // value.
    double d = QEL_UNSET;
    if (local)
        QEL_DistUtils::closestPointOnExtension(p, surface, start, u, v, foot, &uv, &d);
    else
        QEL_DistUtils::closestPointOnExtension(p, surface, foot, &uv, &d);
    // A foot on the extension lies on no border; one exactly on a domain end does.
    QEL_CurveSide at[2] = {QEL_CURVE_NEITHER_END, QEL_CURVE_NEITHER_END};
    // Compares exactly, without a tolerance. With a domain of [0, 1] in both directions, uv (1,
    // 0.4) gives END and NEITHER, while (1.2, 0.4) gives NEITHER twice. An unset uv skips the
    // loop.
    for (int k = 0; k < 2 && uv != QEL_2dPoint::Unset; ++k) {
        const QEL_Interval domain = surface->getDomain(k == 0 ? QEL_PARAM_U : QEL_PARAM_V);
        at[k] = uv[k] == domain[0] ? QEL_CURVE_START : uv[k] == domain[1] ? QEL_CURVE_END : QEL_CURVE_NEITHER_END;
    }
    if (local && (at[0] != QEL_CURVE_NEITHER_END || at[1] != QEL_CURVE_NEITHER_END)) {
        // A local search from inside the domain stops at its border: go on from there over the
        // extension and keep the nearer foot.
        QEL_3dPoint beyond;
        QEL_2dPoint uvBeyond = QEL_2dPoint::Unset;
        double dBeyond = QEL_UNSET;
        // Runs without start and ranges, so it is global and the border cannot hold it back.
        QEL_DistUtils::closestPointOnExtension(p, surface, beyond, &uvBeyond, &dBeyond);
        // Strictly nearer only: on a tie the border foot and its sides stay.
        if (uvBeyond != QEL_2dPoint::Unset && dBeyond < d) {
            foot = beyond;
            uv = uvBeyond;
            d = dBeyond;
            at[0] = at[1] = QEL_CURVE_NEITHER_END;
        }
    }
    if (distance)
        *distance = d;
    if (sides) {
        sides[0] = at[0];
        sides[1] = at[1];
    }
}

bool CurveOverSurfaceServices::defaultLineHit(QEL_Line3d const& line, QEL_Surface3d_ptr const& surface,
                                              QEL_2dPoint const& start, QEL_Interval* uRange, QEL_Interval* vRange,
                                              bool extension, QEL_3dPoint& foot, QEL_2dPoint& uv)
{
    QEL_3dPoint point;
    QEL_2dPoint at;
    // Both ranges are needed for a local search; if either is null, start is ignored and the
    // search is global.
    const bool local = start != QEL_2dPoint::Unset && uRange && vRange;
    bool hit;
    if (extension)
        hit = local ? QEL_DistUtils::intersectionPointOnExtension(line, surface, start, *uRange, *vRange, point, &at)
                    : QEL_DistUtils::intersectionPointOnExtension(line, surface, point, &at);
    else
        hit = local ? QEL_DistUtils::intersectionPoint(line, surface, start, *uRange, *vRange, point, &at)
                    : QEL_DistUtils::intersectionPoint(line, surface, point, &at);
    // A miss overwrites both outputs, so no foot from an earlier call survives.
    if (!hit) {
        foot = QEL_3dPoint::Unset;
        uv = QEL_2dPoint::Unset;
        return false;
    }
    foot = point;
    uv = at;
    return true;
}

namespace {

// The point of the curve nearest to the target (a point or a line): global for an unset start,
// else a local search from start within a copy of range.
template <class Target>
void closestOnCurve(Target const& target, QEL_Curve3d_ptr const& curve, double start, QEL_Interval const& range,
                    QEL_3dPoint& foot, double& t, double& distance)
{
    // Preset so that a search that finds nothing can be told by t; foot is not preset, so test t
    // before using it.
    t = distance = QEL_UNSET;
    // The caller's range is const, so any change the search makes to its range stays in this copy.
    QEL_Interval searched = range;
    if (start == QEL_UNSET)
        QEL_DistUtils::closestPoint(target, curve, foot, &t, &distance, nullptr);
    else
        QEL_DistUtils::closestPoint(target, curve, start, searched, foot, &t, &distance, nullptr);
}

} // namespace

void CurveOverSurfaceServices::defaultLineCurveClosest(QEL_Line3d const& line, QEL_Curve3d_ptr const& curve,
                                                       double start, QEL_Interval const& range, QEL_3dPoint& foot,
                                                       double& t, double& distance)
{
    closestOnCurve(line, curve, start, range, foot, t, distance);
}

void CurveOverSurfaceServices::defaultPointCurveClosest(QEL_3dPoint const& p, QEL_Curve3d_ptr const& curve,
                                                        double start, QEL_Interval const& range, QEL_3dPoint& foot,
                                                        double& t, double& distance)
{
    closestOnCurve(p, curve, start, range, foot, t, distance);
}

double CurveOverSurfaceServices::defaultPolyParameter(QEL_ListOfDouble const& parameters, double t)
{
    // One entry or none spans no interval in which t could be placed.
    return parameters.size() < 2 ? QEL_UNSET : QEL_DistUtils::getPolyParameter(parameters, t);
}

int CurveOverSurfaceServices::defaultWindingNumber(QEL_PolylineCurve2d_ptr const& polygon, QEL_2dPoint const& uv,
                                                   double tol)
{
    // Receives a second result of the utility that is not passed on. The two special values near
    // the top of int are returned unchanged, so callers must test for them before reading the
    // result as a count.
    int index = 0;
    return QEL_PolylineUtils::computeWindingNumber(polygon, uv, index, tol);
}

} // namespace qel_detail
