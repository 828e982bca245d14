#include "qel/surfacecurves/detail/ProjectionTargets.h"

#include <algorithm>

#include "qel/surfacecurves/CurveOverSurface3d.h"
#include "qel/surfacecurves/detail/CurveOverSurfaceServices.h"
#include "qel/utils/ConstructionUtils.h"

namespace qel_detail {

namespace {

constexpr int ON_POLYGON = 2147483645;
constexpr int NO_POLYGON = 2147483646;

bool inHole(ProjectionLoop const& hole, QEL_2dPoint const& uv)
{
    if (!hole.box.contains(uv, 0.0))
        return false;
    const int w = CurveOverSurfaceServices::windingNumber(hole.polygon, uv, 1e-5);
    return w != 0 && w != ON_POLYGON && w != NO_POLYGON;
}

// Whether the curve's box reaches into the hole's box. A curve at constant u or v has a box of
// zero width, which still crosses a hole; boxes that only touch along a side do not meet.
bool meets(QEL_BoundingBox2d const& curve, QEL_BoundingBox2d const& hole)
{
    QEL_BoundingBox2d overlap(curve);
    if (!overlap.intersect(hole))
        return false;
    const double width[3][2] = {
        {curve.getMaxCorner().x - curve.getMinCorner().x, curve.getMaxCorner().y - curve.getMinCorner().y},
        {hole.getMaxCorner().x - hole.getMinCorner().x, hole.getMaxCorner().y - hole.getMinCorner().y},
        {overlap.getMaxCorner().x - overlap.getMinCorner().x, overlap.getMaxCorner().y - overlap.getMinCorner().y}};
    for (std::size_t k = 0; k < 2; ++k)
        if (!(width[2][k] > 0.0) && width[0][k] > 0.0 && width[1][k] > 0.0)
            return false;
    return true;
}

} // namespace

bool makeProjectionLoop(QEL_Curve2d_ptr const& curve, ProjectionLoop& loop)
{
    if (curve.IsNull() || !curve->isValid())
        return false;
    loop.curve = curve;
    loop.parameters.RemoveAll(true);
    loop.points.RemoveAll(true);
    QEL_ConstructionUtils::getDiscretization(curve, loop.parameters, loop.points, nullptr, 30, 0, 0);
    if (loop.points.size() < 3 || loop.points.size() != loop.parameters.size())
        return false;
    loop.polygon.Create(new QEL_PolylineCurve2d(loop.points, loop.parameters));
    loop.box.reset();
    for (std::size_t i = 0; i < loop.points.size(); ++i)
        loop.box.expandBy(loop.points[i]);
    return loop.polygon.IsValid() && loop.box.isValid();
}

// Not built yet: faces (QEL_Face: getSurface, hasTrivialOuterLoop, getOuterLoop, getLoopCount,
// getLoop, and QEL_FaceLoop::createCurve of their loops). Until they exist no element reads as a
// face, so the projections skip faces.
bool ProjectionServices::defaultReadFace(QEL_Geometry3d_ptr const&, bool, bool, ProjectionFace&) { return false; }

// Not built yet: the crossings of a surface curve with a 2D curve (QEL_DistUtils::intersectionPoints
// with the curve's and the loop's samples). Until they exist a piece whose box meets a hole's box
// cannot be cut and gives no piece.
bool ProjectionServices::defaultLoopCrossings(QEL_CurveOverSurface3d_ptr const&, ProjectionLoop const&,
                                              QEL_ListOfDouble&)
{
    return false;
}

ProjectionServices::FaceRead ProjectionServices::readFace = &ProjectionServices::defaultReadFace;
ProjectionServices::LoopCrossings ProjectionServices::loopCrossings = &ProjectionServices::defaultLoopCrossings;

void cutAtHoles(QEL_CurveOverSurface3d_ptr const& curve, std::vector<ProjectionLoop> const& holes,
                ListOfQEL_CurveOverSurface3d_ptr& pieces)
{
    if (curve.IsNull() || !curve->isValid())
        return;
    const QEL_Interval domain = curve->getDomain();
    const double c0 = domain.getMin(), c1 = domain.getMax();
    if (holes.empty()) {
        pieces.Append(curve);
        return;
    }
    QEL_2dPoint uv0, uv1;
    QEL_BoundingBox2d box;
    if (!curve->evalPointAt(c0, uv0, QEL_LIMIT_FROM_BELOW) || !curve->evalPointAt(c1, uv1, QEL_LIMIT_FROM_BELOW) ||
        !curve->getBoundingBox(box))
        return;
    bool startIn = false, endIn = false;
    QEL_ListOfDouble split;
    for (ProjectionLoop const& hole : holes) {
        startIn = startIn || inHole(hole, uv0);
        endIn = endIn || inHole(hole, uv1);
        if (meets(box, hole.box) && !ProjectionServices::loopCrossings(curve, hole, split))
            return;
    }
    std::vector<double>& s = split.Vector();
    s.erase(std::remove_if(s.begin(), s.end(), [&](double t) { return !(t >= c0 && t <= c1); }), s.end());
    std::sort(s.begin(), s.end());
    if (s.empty()) {
        if (!startIn && !endIn)
            pieces.Append(curve);
        return;
    }
    if (!startIn)
        s.insert(s.begin(), c0);
    if (!endIn)
        s.push_back(c1);
    if (s.size() % 2 == 1)
        s.pop_back();
    for (std::size_t k = 0; k + 1 < s.size(); k += 2) {
        if (!(s[k + 1] > s[k]))
            continue;
        QEL_CurveOverSurface3d_ptr piece(curve->clone());
        if (piece.IsValid() && piece->trim(QEL_Interval(s[k], s[k + 1])) && piece->isValid())
            pieces.Append(piece);
    }
}

} // namespace qel_detail
