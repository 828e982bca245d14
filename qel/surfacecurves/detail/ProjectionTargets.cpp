#include "qel/surfacecurves/detail/ProjectionTargets.h"

#include <algorithm>
#include <functional>

#include "qel/surfacecurves/CurveOverSurface3d.h"
#include "qel/surfacecurves/detail/CurveOverSurfaceServices.h"
#include "qel/surfacecurves/SurfaceCurve.h"
#include "qel/topology/Face.h"
#include "qel/utils/ConstructionUtils.h"
#include "qel/utils/DistUtils.h"

namespace qel_detail {

namespace {

constexpr int ON_POLYGON = 2147483645;
constexpr int NO_POLYGON = 2147483646;

bool inHole(ProjectionLoop const& hole, QEL_2dPoint const& uv)
{
    return hole.box.contains(uv, 0.0) && windsAround(loopWinding(hole.polygon, uv));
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

int loopWinding(QEL_PolylineCurve2d_ptr const& polygon, QEL_2dPoint const& uv)
{
    return CurveOverSurfaceServices::windingNumber(polygon, uv, 1e-5);
}

bool windsAround(int winding) { return winding != 0 && winding != ON_POLYGON && winding != NO_POLYGON; }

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

bool readFaceLoops(QEL_Surface3d_ptr const& surface, bool trivialOuter, std::size_t loopCount,
                   std::function<QEL_FaceLoop_ptr(std::size_t)> const& loopAt, bool skipLoops, bool skipHoles,
                   ProjectionFace& face)
{
    face = ProjectionFace();
    if (surface.IsNull() || !surface->isValid())
        return false;
    ProjectionFace read;
    read.surface = surface;
    if (!skipLoops) {
        // A loop that cannot be read loses the face: without it the projection could reach
        // what the face trims away.
        const auto prepare = [&](std::size_t j, ProjectionLoop& loop) {
            QEL_FaceLoop_ptr const l = loopAt(j);
            QEL_Curve2d_ptr curve;
            return l.IsValid() && l->createCurve(curve) && makeProjectionLoop(curve, loop);
        };
        if (!trivialOuter) {
            ProjectionLoop outer;
            if (!prepare(0, outer))
                return false;
            read.outerCurve = outer.curve;
            read.outerPolygon = outer.polygon;
            read.outer = outer;
        }
        for (std::size_t j = 1; !skipHoles && j < loopCount; ++j) {
            read.holes.emplace_back();
            if (!prepare(j, read.holes.back()))
                return false;
        }
    }
    face = read;
    return true;
}

bool ProjectionServices::defaultReadFace(QEL_Geometry3d_ptr const& element, bool skipLoops, bool skipHoles,
                                         ProjectionFace& face)
{
    face = ProjectionFace();
    QEL_Face_ptr const f(element);
    if (f.IsNull())
        return false;
    // A face that is not valid is still a face, one that nothing projects onto.
    if (f->isValid())
        readFaceLoops(f->getSurface(), f->hasTrivialOuterLoop(0.0), f->getLoopCount(),
                      [&f](std::size_t j) { return f->getLoop(j); }, skipLoops, skipHoles, face);
    return true;
}

// The crossings of the curve's parameter curve with the loop, found in space on the surface.
bool ProjectionServices::defaultLoopCrossings(QEL_CurveOverSurface3d_ptr const& curve, ProjectionLoop const& loop,
                                              QEL_ListOfDouble& parameters)
{
    const QEL_SurfaceCurve_ptr onSurface(curve);
    if (onSurface.IsNull() || !onSurface->isValid() || loop.curve.IsNull() || !loop.curve->isValid())
        return false;
    ListOfQEL_2dPoint points;
    QEL_ListOfDouble t;
    // Between two valid curves false means no crossing.
    if (!QEL_DistUtils::intersectionPoints(onSurface, loop.curve, points, &t, nullptr))
        return true;
    for (std::size_t i = 0; i < t.size(); ++i)
        parameters.Append(t[i]);
    return true;
}

// Not built yet: face sets with their neighbourhood (QEL_SurfaceTopologyAdapter: getFaceCount, the
// box of a face, getSurface, getFaceEntity, getNeighbor and getNeighborLight, and QEL_MultiFace
// entities). Until they exist neither an element nor an adapter reads as a face set and the
// face-set projections are empty.
std::unique_ptr<ProjectionTopology> ProjectionServices::defaultReadTopology(QEL_Geometry3d_ptr const&)
{
    return nullptr;
}

std::unique_ptr<ProjectionTopology> readAdapter(QEL_SurfaceTopologyAdapter_ptr const&) { return nullptr; }

ProjectionServices::FaceRead ProjectionServices::readFace = &ProjectionServices::defaultReadFace;
ProjectionServices::TopologyRead ProjectionServices::readTopology = &ProjectionServices::defaultReadTopology;
ProjectionServices::LoopCrossings ProjectionServices::loopCrossings = &ProjectionServices::defaultLoopCrossings;

HoleSplit splitAtHoles(QEL_CurveOverSurface3d_ptr const& curve, std::vector<ProjectionLoop> const& holes)
{
    HoleSplit result;
    if (curve.IsNull() || !curve->isValid()) {
        result.ok = false;
        return result;
    }
    if (holes.empty())
        return result;
    const QEL_Interval domain = curve->getDomain();
    const double c0 = domain.getMin(), c1 = domain.getMax();
    QEL_2dPoint uv0, uv1;
    QEL_BoundingBox2d box;
    if (!curve->evalPointAt(c0, uv0, QEL_LIMIT_FROM_BELOW) || !curve->evalPointAt(c1, uv1, QEL_LIMIT_FROM_BELOW) ||
        !curve->getBoundingBox(box)) {
        result.ok = false;
        return result;
    }
    QEL_ListOfDouble split;
    for (ProjectionLoop const& hole : holes) {
        result.startIn = result.startIn || inHole(hole, uv0);
        result.endIn = result.endIn || inHole(hole, uv1);
        if (meets(box, hole.box) && !ProjectionServices::loopCrossings(curve, hole, split)) {
            result.ok = false;
            return result;
        }
    }
    std::vector<double>& s = result.split;
    for (std::size_t i = 0; i < split.size(); ++i)
        if (split[i] >= c0 && split[i] <= c1)
            s.push_back(split[i]);
    std::sort(s.begin(), s.end());
    if (s.empty())
        return result;
    if (!result.startIn)
        s.insert(s.begin(), c0);
    if (!result.endIn)
        s.push_back(c1);
    if (s.size() % 2 == 1)
        s.pop_back();
    return result;
}

void piecesOf(QEL_CurveOverSurface3d_ptr const& curve, HoleSplit const& split,
              ListOfQEL_CurveOverSurface3d_ptr& pieces)
{
    if (!split.ok)
        return;
    std::vector<double> const& s = split.split;
    if (s.empty()) {
        if (!split.startIn && !split.endIn)
            pieces.Append(curve);
        return;
    }
    for (std::size_t k = 0; k + 1 < s.size(); k += 2) {
        if (!(s[k + 1] > s[k]))
            continue;
        QEL_CurveOverSurface3d_ptr piece(curve->clone());
        if (piece.IsValid() && piece->trim(QEL_Interval(s[k], s[k + 1])) && piece->isValid())
            pieces.Append(piece);
    }
}

void cutAtHoles(QEL_CurveOverSurface3d_ptr const& curve, std::vector<ProjectionLoop> const& holes,
                ListOfQEL_CurveOverSurface3d_ptr& pieces)
{
    piecesOf(curve, splitAtHoles(curve, holes), pieces);
}

} // namespace qel_detail
