/*
 * Reads faces and face sets into projection targets and cuts curves where they run over holes.
 * readFaceLoops turns a face's loops into polygons with boxes, and both the single-face reader and
 * the adapter topology go through it. For cutting, splitAtHoles gathers the crossings with the
 * holes into sorted parameters and piecesOf turns consecutive pairs of them into trimmed curves.
 * The readers and the crossing search are reached through assignable entries of
 * ProjectionServices, set here to the default versions.
 */
#include "qel/surfacecurves/detail/ProjectionTargets.h"

#include <algorithm>
#include <functional>

#include "qel/surfacecurves/CurveOverSurface3d.h"
#include "qel/surfacecurves/detail/CurveOverSurfaceServices.h"
#include "qel/surfacecurves/SurfaceCurve.h"
#include "qel/topology/Face.h"
#include "qel/topology/MultiFace.h"
#include "qel/topology/SurfaceTopologyAdapter.h"
#include "qel/utils/ConstructionUtils.h"
#include "qel/utils/DistUtils.h"

namespace qel_detail {

namespace {

// Two results that windsAround sets apart from real winding numbers; a plain non-zero test would
// take either of them for a point inside.
constexpr int ON_POLYGON = 2147483645;
constexpr int NO_POLYGON = 2147483646;

bool inHole(ProjectionLoop const& hole, QEL_2dPoint const& uv)
{
    // The box test is cheap and spares the winding computation for distant points. A point
    // reported as lying on the hole's border does not count as inside.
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
    // A curve at x = 2 crossing a hole from 1 to 3 overlaps it with zero width, but the curve's
    // own width is zero too, so it meets the hole. A curve box from 0 to 1 beside a hole from 1 to
    // 3 also overlaps with zero width, yet both boxes are wide there, so they just touch.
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
    // The loop may have been used before, so old samples are cleared before the curve is sampled
    // again.
    loop.parameters.RemoveAll(true);
    loop.points.RemoveAll(true);
    QEL_ConstructionUtils::getDiscretization(curve, loop.parameters, loop.points, nullptr, 30, 0, 0);
    // Fewer than three points enclose no area, and the polyline needs one parameter for each
    // point.
    if (loop.points.size() < 3 || loop.points.size() != loop.parameters.size())
        return false;
    loop.polygon.Create(new QEL_PolylineCurve2d(loop.points, loop.parameters));
    // The box encloses the sampled polygon rather than the exact curve, so it agrees with the
    // polygon used for winding tests.
    loop.box.reset();
    for (std::size_t i = 0; i < loop.points.size(); ++i)
        loop.box.expandBy(loop.points[i]);
    return loop.polygon.IsValid() && loop.box.isValid();
}

// Loop 0 is the outer loop and the holes start at index 1. The result is built in a local and
// assigned at the end, so on failure the caller gets an empty face, not one with part of its
// loops.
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
        // A trivial outer loop is not read at all; read.outer stays empty, and users recognise
        // this by its null polygon.
        if (!trivialOuter) {
            ProjectionLoop outer;
            if (!prepare(0, outer))
                return false;
            read.outerCurve = outer.curve;
            read.outerPolygon = outer.polygon;
            read.outer = outer;
        }
        // skipHoles ends the loop before its first round, so holes that are not wanted cannot make
        // the face fail.
        for (std::size_t j = 1; !skipHoles && j < loopCount; ++j) {
            read.holes.emplace_back();
            if (!prepare(j, read.holes.back()))
                return false;
        }
    }
    face = read;
    return true;
}

// The return value tells whether the element is a face at all, not whether it can be used. The
// result of readFaceLoops is therefore dropped: a face with an unreadable loop still answers true,
// with a target whose surface is null.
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
    // Crossings are appended without clearing the list, because splitAtHoles gathers those of
    // several holes in one list.
    for (std::size_t i = 0; i < t.size(); ++i)
        parameters.Append(t[i]);
    return true;
}

namespace {

// A face set read through its adapter: a face entity has one sub-face, a multi-face its faces,
// any other entity one sub-face without loops.
class AdapterTopology : public ProjectionTopology {
public:
    // The adapter is used without further checks in the methods below, so it must be valid;
    // readAdapter tests this before building the object.
    explicit AdapterTopology(QEL_SurfaceTopologyAdapter_ptr const& adapter) : m_adapter(adapter) {}
    std::size_t getFaceCount() const override { return m_adapter->getFaceCount(); }
    bool getBoundingBox(std::size_t face, QEL_BoundingBox3d& box) const override
    {
        return m_adapter->getBoundingBox(face, box);
    }
    std::size_t getSubFaceCount(std::size_t face) const override
    {
        const QEL_MultiFace_ptr faces(m_adapter->getFaceEntity(face));
        // Any entity that is not a multi-face counts as one sub-face, matching readSubFace, which
        // ignores the sub-face index for such entities.
        return faces.IsNull() ? 1 : faces->getFaceCount();
    }
    bool readSubFace(std::size_t face, std::size_t subFace, bool skipLoops, bool skipHoles,
                     ProjectionFace& target) const override
    {
        const QEL_Geometry3d_ptr entity = m_adapter->getFaceEntity(face);
        const QEL_Face_ptr f(entity);
        const QEL_MultiFace_ptr m(entity);
        if (!f.IsNull())
            return readFaceLoops(f->getSurface(), f->hasTrivialOuterLoop(0.0), f->getLoopCount(),
                                 [&f](std::size_t j) { return f->getLoop(j); }, skipLoops, skipHoles, target);
        if (!m.IsNull()) {
            // The index can come from a neighbour answer, so it is checked before it reaches the
            // multi-face.
            if (subFace >= m->getFaceCount())
                return false;
            return readFaceLoops(m->getSurface(), m->hasTrivialOuterLoop(subFace, 0.0), m->getLoopCount(subFace),
                                 [&m, subFace](std::size_t j) { return m->getLoop(subFace, j); }, skipLoops,
                                 skipHoles, target);
        }
        // Without a face entity the bare surface is the target: no loops are read, and the loop
        // callback is there just to fill the parameter.
        return readFaceLoops(m_adapter->getSurface(face), true, 0, [](std::size_t) { return QEL_FaceLoop_ptr(); },
                             true, true, target);
    }
    void getNeighbor(std::size_t face, QEL_2dPoint const& uv, QEL_2dVector const& direction, bool light,
                     Neighbor& neighbor) const override
    {
        // Face, sub-face and parameters are written straight into neighbor; the returned
        // continuity tells whether they mean anything, with a negative value standing for no
        // neighbour.
        neighbor.continuity = light ? m_adapter->getNeighborLight(face, uv, direction, neighbor.face,
                                                                  neighbor.subFace, neighbor.uv)
                                    : m_adapter->getNeighbor(face, uv, direction, neighbor.face, neighbor.subFace,
                                                             neighbor.uv);
    }

private:
    QEL_SurfaceTopologyAdapter_ptr m_adapter;
};

} // namespace

std::unique_ptr<ProjectionTopology> ProjectionServices::defaultReadTopology(QEL_Geometry3d_ptr const& element)
{
    return readAdapter(QEL_SurfaceTopologyAdapter_ptr(element));
}

std::unique_ptr<ProjectionTopology> readAdapter(QEL_SurfaceTopologyAdapter_ptr const& adapter)
{
    if (adapter.IsNull() || !adapter->isValid())
        return nullptr;
    return std::make_unique<AdapterTopology>(adapter);
}

// splitAtHoles calls through loopCrossings, so assigning another function there changes how curves
// are cut without touching this code.
ProjectionServices::FaceRead ProjectionServices::readFace = &ProjectionServices::defaultReadFace;
ProjectionServices::TopologyRead ProjectionServices::readTopology = &ProjectionServices::defaultReadTopology;
ProjectionServices::LoopCrossings ProjectionServices::loopCrossings = &ProjectionServices::defaultLoopCrossings;

// Collects the parameters between which the curve lies outside the holes, as consecutive pairs.
// With a domain of 0 to 10, both ends outside and crossings at 3 and 5, split becomes 0, 3, 5, 10.
// A curve starting inside a hole and leaving it at 4 gets 4, 10.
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
        // Holes whose box the curve does not reach are skipped. If the crossings of a reached hole
        // cannot be computed, the whole split is marked as failed, as a missing crossing would
        // shift the pairs.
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
    // Without crossings the curve is either wholly kept or wholly dropped; piecesOf decides this
    // from startIn and endIn.
    if (s.empty())
        return result;
    // Closes the first pair when the curve starts outside: its first stretch runs from the
    // domain's start to the first crossing.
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
    // An uncut curve is appended as the same object, not as a copy; later changes to it would show
    // in the list.
    if (s.empty()) {
        if (!split.startIn && !split.endIn)
            pieces.Append(curve);
        return;
    }
    for (std::size_t k = 0; k + 1 < s.size(); k += 2) {
        // A crossing exactly at the start gives an empty pair. Crossings at 0 and 5 on a domain of
        // 0 to 10, with neither end inside, make 0, 0, 5, 10, and just 5 to 10 becomes a piece.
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
    // A failed split appends nothing and is not reported; callers who must tell failure from a
    // fully covered curve need to call splitAtHoles and look at ok.
    piecesOf(curve, splitAtHoles(curve, holes), pieces);
}

} // namespace qel_detail
