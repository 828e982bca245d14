#include "qel/utils/SurfaceUtils.h"

#include "qel/geometry/Surface3d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/utils/detail/UtilsDistanceServices.h"

namespace {
// count points over the isoline, as parameter points.
void isoline(ListOfQEL_2dPoint& points, QEL_Surface3d const& s, QEL_ParamDirection dir, double value,
             std::size_t count)
{
    const QEL_Interval run = s.getDomain(dir == QEL_PARAM_U ? QEL_PARAM_V : QEL_PARAM_U);
    points.RemoveAll(false);
    for (std::size_t i = 0; i < count; ++i) {
        const double w = run.getValueAtBarycentricCoordinate(static_cast<double>(i) / static_cast<double>(count - 1));
        points.Append(dir == QEL_PARAM_U ? QEL_2dPoint(value, w) : QEL_2dPoint(w, value));
    }
}

void lift(ListOfQEL_3dPoint& out, ListOfQEL_2dPoint const& uv, QEL_Surface3d const& s)
{
    out.RemoveAll(false);
    for (std::size_t i = 0; i < uv.size(); ++i)
        out.Append(s.getPointAt(uv[i][0], uv[i][1], QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW));
}

bool usable(QEL_Surface3d_ptr const& s)
{
    return s.IsValid() && s->isValid();
}

// The start of span `span` of a NURBS surface in dir; false (nothing to sample) or no value.
bool spanStart(QEL_Surface3d_ptr const& surface, QEL_ParamDirection dir, std::size_t span, bool& readable,
               double& value)
{
    readable = true;
    if (!surface.IsAKindOf("QEL_NurbsSurface3d") || (dir != QEL_PARAM_U && dir != QEL_PARAM_V))
        return false;
    const QEL_NurbsSurface3d& nurbs = *static_cast<QEL_NurbsSurface3d*>(surface.DataPtr());
    const std::size_t spans = nurbs.getSpanCount(dir);
    if (spans < 2 || span >= spans)
        return false;
    QEL_ListOfDouble breaks;
    if (!nurbs.getSpanVector(dir, breaks) || span >= breaks.size()) {
        readable = false;
        return true;
    }
    value = breaks[span];
    return true;
}
} // namespace

namespace QEL_SurfaceUtils {

bool getEdgePoints(ListOfQEL_3dPoint& points, QEL_Surface3d_ptr const& surface, QEL_SurfaceSide side,
                   std::size_t count)
{
    if (side == QEL_SIDE_NONE || count < 2 || !usable(surface) || side < QEL_SIDE_V_MIN || side > QEL_SIDE_U_MIN)
        return false;
    const QEL_Interval u = surface->getDomain(QEL_PARAM_U);
    const QEL_Interval v = surface->getDomain(QEL_PARAM_V);
    // Sides 1 and 3 hold u at an end and run along v; 0 and 2 hold v.
    const bool holdU = side == QEL_SIDE_U_MAX || side == QEL_SIDE_U_MIN;
    const double value = side == QEL_SIDE_U_MAX ? u.getMax()
                         : side == QEL_SIDE_U_MIN ? u.getMin()
                         : side == QEL_SIDE_V_MAX ? v.getMax()
                                                  : v.getMin();
    ListOfQEL_2dPoint uv(count);
    isoline(uv, *surface, holdU ? QEL_PARAM_U : QEL_PARAM_V, value, count);
    lift(points, uv, *surface);
    return true;
}

bool getEdgePoints(ListOfQEL_3dPoint&, QEL_Face_ptr const&, std::size_t, std::size_t, std::size_t)
{
    // Not built yet: faces (QEL_Face, its loops and trims); no loop can be read.
    return false;
}

bool getIsolinePoints(ListOfQEL_2dPoint& points, QEL_Surface3d_ptr const& surface, QEL_ParamDirection dir,
                      double value, std::size_t count)
{
    if (count < 2 || !usable(surface) || (dir != QEL_PARAM_U && dir != QEL_PARAM_V))
        return false;
    isoline(points, *surface, dir, value, count);
    return true;
}

bool getIsolinePoints(ListOfQEL_3dPoint& points, QEL_Surface3d_ptr const& surface, QEL_ParamDirection dir,
                      double value, std::size_t count)
{
    ListOfQEL_2dPoint uv(count);
    if (!getIsolinePoints(uv, surface, dir, value, count))
        return false;
    lift(points, uv, *surface);
    return true;
}

bool getIsolinePoints(ListOfQEL_PolylineCurve2d_ptr& pieces, QEL_Face_ptr const&, QEL_ParamDirection, double,
                      std::size_t count)
{
    if (count < 2)
        return false;
    pieces.RemoveAll(true);
    // Not built yet: faces; a face without surface gives no piece.
    return false;
}

bool getIsolinePoints(ListOfQEL_PolylineCurve3d_ptr&, QEL_Face_ptr const&, QEL_ParamDirection, double,
                      std::size_t count)
{
    // Not built yet: faces; as for a face without surface the list stays and the count decides.
    return count >= 2;
}

bool getSpanPoints(ListOfQEL_2dPoint& points, QEL_Surface3d_ptr const& surface, QEL_ParamDirection dir,
                   std::size_t span, std::size_t count)
{
    bool readable = true;
    double value = 0.0;
    if (count < 2 || !usable(surface) || !spanStart(surface, dir, span, readable, value))
        return false;
    if (readable)
        isoline(points, *surface, dir, value, count);
    return true;
}

bool getSpanPoints(ListOfQEL_3dPoint& points, QEL_Surface3d_ptr const& surface, QEL_ParamDirection dir,
                   std::size_t span, std::size_t count)
{
    bool readable = true;
    double value = 0.0;
    if (count < 2 || !usable(surface) || !spanStart(surface, dir, span, readable, value))
        return false;
    if (readable) {
        ListOfQEL_2dPoint uv(count);
        isoline(uv, *surface, dir, value, count);
        lift(points, uv, *surface);
    }
    return true;
}

bool getSpanPoints(ListOfQEL_PolylineCurve3d_ptr&, QEL_Face_ptr const&, std::size_t)
{
    // Not built yet: faces; no face has a NURBS surface to read.
    return false;
}

QEL_3dVector getNormalAt(QEL_NurbsSurface3d_ptr const& surface, std::size_t i, std::size_t j)
{
    QEL_3dPoint q;
    if (surface.IsNull() || !surface->isValid() || !surface->getControlPoint(i, j, q))
        return QEL_3dVector::ZAxis;
    QEL_3dPoint foot;
    QEL_2dPoint uv;
    if (!qel_detail::UtilsDistanceServices::closestOnSurface(q, QEL_Surface3d_ptr(surface), foot, &uv, nullptr,
                                                             nullptr))
        return QEL_3dVector::ZAxis;
    return surface->getNormalAt(uv[0], uv[1], QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW);
}

bool preCheckIsolineActive(QEL_ParamDirection, double, QEL_Face_ptr const&)
{
    // Not built yet: faces; a face whose box cannot be had lets every isoline through.
    return true;
}

bool preCheckLineActive(QEL_2dPoint const&, QEL_2dPoint const&, QEL_Face_ptr const&)
{
    // Not built yet: faces; without a box no line is cut.
    return false;
}

bool checkEdgeIntersection(QEL_2dPoint const&, QEL_2dPoint const&, QEL_Face_ptr const&, double tolerance,
                           QEL_2dPoint&)
{
    if (!(tolerance >= 1e-5))
        return false;
    // Not built yet: QEL_FaceUtils::isActiveParameter(face, x, false, 1e-5) and the face's surface;
    // with them this is qel_detail::findBorderCrossing. No crossing is found.
    return false;
}

bool extractActiveArea(ListOfQEL_PolylineCurve2d_ptr&, QEL_PolylineCurve2d_ptr const& polyline, QEL_Face_ptr const&,
                       double tolerance)
{
    if (!(tolerance >= 1e-5) || polyline.IsNull())
        return false;
    // Not built yet: QEL_FaceUtils::isActiveParameter for the vertex list; with it the pieces are
    // qel_detail::collectActiveRuns over checkEdgeIntersection. The activity cannot be evaluated.
    return false;
}

bool smoothSurface(QEL_NurbsSurface3d_ptr& surface, bool, double)
{
    if (surface.IsNull())
        return false;
    // Not built yet: QEL_SurfaceApproxOperator (input, own knot vectors, smoothing weight,
    // forced approximation, preserved border, run, getResult); the surface stays.
    return false;
}

QEL_Surface3d_ptr surfaceFromCurves(ListOfQEL_Curve3d_ptr&)
{
    // Not built yet: QEL_MultiBlendCreator (input curves, single, cross variation, continuity
    // 0, 0, 0, 0, run, first result).
    return QEL_Surface3d_ptr();
}

} // namespace QEL_SurfaceUtils
