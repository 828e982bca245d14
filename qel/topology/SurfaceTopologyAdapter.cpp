/*
 * Finds, for a point on one face of a joined set of surfaces and a travel direction, the face that
 * the travel continues onto. Candidates come first from the far side of a closed surface's own
 * seam, then from other faces whose closest point lies within a fixed distance. They are then
 * tested in that order for whether the 3D travel direction enters them, using trim joints on
 * trimmed faces and domain corners on untrimmed ones. A second adapter does no geometry itself and
 * forwards its queries to a wrapped topology object, with a neutral answer when that pointer is
 * null.
 */
#include "qel/topology/SurfaceTopologyAdapter.h"

#include <cmath>
#include <functional>
#include <vector>

#include "qel/geometry/Surface3dPoint.h"
#include "qel/math/BoundingBox.h"
#include "qel/topology/Face.h"
#include "qel/topology/MultiFace.h"
#include "qel/topology/detail/UsablePoint.h"
#include "qel/utils/DistUtils.h"

QEL_IMPLEMENT_CLASS(QEL_SurfaceTopologyAdapter)
QEL_IMPLEMENT_CLASS(QEL_NativeSurfaceTopologyAdapter)

namespace {

using qel_detail::isUsable2d;
// Wraps to the second largest size_t, so it fails the check against the subface count and is not
// used as an index.
constexpr size_t NO_INDEX = static_cast<size_t>(-2);
// One model-space distance serves the seam closure test, the widening of face boxes and the
// acceptance of a closest point. Changing it shifts all three together.
constexpr double CLOSENESS = 0.001;
// In radians, 0.1 degrees. It decides both whether a joint counts as straight and whether two
// normals count as smooth.
constexpr double PARALLEL_ANGLE = 0.001745329252;

// A place where the travel might continue. The uv belongs to the surface of this face, and subFace
// is 0 for a seam candidate or NO_INDEX when the closest point search gave none.
struct Candidate {
    size_t face;
    size_t subFace;
    QEL_2dPoint uv;
};

bool evalRecord(QEL_Surface3d_ptr const& surface, QEL_2dPoint const& uv, QEL_Surface3dPoint& record)
{
    if (surface.IsNull() || !surface->evalSurfacePointAt(uv[0], uv[1], record, 1))
        return false;
    return record.isRegular();
}

// Whether the entity covers its whole surface, so that a closed surface's seam is an inner edge.
bool coversSurface(QEL_Geometry3d_ptr const& entity)
{
    const QEL_Face_ptr face(entity);
    if (!face.IsNull())
        return face->hasTrivialOuterLoop(0.0);
    const QEL_MultiFace_ptr faces(entity);
    // The count is tested first, so index 0 is not asked of an empty multi-face. With several
    // subfaces no single one speaks for the whole surface.
    if (!faces.IsNull())
        return faces->getFaceCount() == 1 && faces->hasTrivialOuterLoop(0, 0.0);
    return true;
}

// The direction of a trim leaving its start (atStart) or arriving back from its end, in the
// trim's own sense.
QEL_2dVector trimDirection(QEL_FaceTrim_ptr const& trim, bool leaving)
{
    const QEL_Curve2d_ptr curve = trim->getTrimCurve(true);
    if (curve.IsNull())
        return QEL_2dVector::Unset;
    QEL_Interval const& d = trim->getTrimDomain();
    // A reverted trim runs against its curve: it starts at the domain maximum and ends at the
    // minimum, with the tangent's sign flipped. Both results point away from the joint into the
    // trim.
    const bool reverted = trim->isReverted();
    if (leaving)
        return reverted ? -curve->getTangentAt(d.getMax()) : curve->getTangentAt(d.getMin());
    return reverted ? curve->getTangentAt(d.getMin()) : -curve->getTangentAt(d.getMax());
}

// 1 enters, 0 does not, -1 undecided: the candidate's point lies on no joint of its loops.
int entersAtJoint(std::size_t loopCount, std::function<QEL_FaceLoop_ptr(std::size_t)> const& loopAt,
                  QEL_Surface3d_ptr const& surface, QEL_2dPoint const& uv, QEL_3dVector const& travel)
{
    for (size_t l = 0; l < loopCount; ++l) {
        const QEL_FaceLoop_ptr loop = loopAt(l);
        if (loop.IsNull())
            continue;
        const size_t n = loop->getTrimCount();
        for (size_t k = 0; k < n; ++k) {
            // Loops are cyclic, so the trim before the first is the last: with 4 trims, k = 0
            // pairs trim 0 with trim 3.
            const QEL_FaceTrim_ptr later = loop->getFaceTrim(k), earlier = loop->getFaceTrim(k == 0 ? n - 1 : k - 1);
            if (later.IsNull() || earlier.IsNull() ||
                !(earlier->getPointAtEnd() == uv || later->getPointAtStart() == uv))
                continue;
            const QEL_2dVector a = trimDirection(later, true), b = trimDirection(earlier, false);
            QEL_Surface3dPoint frame;
            if (!isUsable2d(a) || !isUsable2d(b) || !surface->evalSurfacePointAt(uv[0], uv[1], frame, 1))
                return 0;
            // A straight joint: the face lies left of its loops, so it is entered towards the left.
            const bool straight = a.isParallel(b, PARALLEL_ANGLE);
            // Re-expresses the frame along the two trim directions, so the signs of the travel's
            // coordinates tell its side. At a bent joint, coordinates (2, 1) give product 2 and
            // enter, while (2, -1) give -2 and do not. At a straight joint a and b span no plane,
            // so the left normal replaces b and its coordinate alone decides.
            frame.applyTrafo(a, straight ? a.perpendicular() : b);
            const QEL_2dVector xy = frame.getImage(travel);
            return (straight ? xy[1] > 0.0 : xy[0] * xy[1] > 0.0) ? 1 : 0;
        }
    }
    return -1;
}

// 1 enters, 0 does not, -1 undecided: the point is no corner of the domain.
int entersAtCorner(QEL_Surface3d_ptr const& surface, QEL_Surface3dPoint const& record, QEL_2dPoint const& uv,
                   QEL_3dVector const& travel)
{
    const QEL_BoundingBox2d domain = surface->getDomain();
    for (int c = 0; c < 4; ++c) {
        if (!(domain.getCorner(c) == uv))
            continue;
        const QEL_2dVector xy = record.getImage(travel);
        // At the minimum corner the domain lies towards growing u and v, at the maximum towards
        // falling ones, so the inward signs agree. At the other two corners they differ. At the
        // minimum, travel (1, 2) gives 2 and enters; (1, -2) gives -2 and does not.
        const double p = xy[0] * xy[1];
        // Corners 0 and 2 are the maximum and the minimum.
        return (c % 2 == 0 ? p > 0.0 : p <= 0.0) ? 1 : 0;
    }
    return -1;
}

} // namespace

QEL_SurfaceTopologyAdapter::~QEL_SurfaceTopologyAdapter() = default;

// Unites the boxes of the faces. A face without an entity or a box is passed over, so true means
// the topology is valid, not that every face contributed.
bool QEL_SurfaceTopologyAdapter::getBoundingBox(QEL_BoundingBox3d& box) const
{
    if (!isValid())
        return false;
    box.reset();
    for (size_t i = 0; i < getFaceCount(); ++i) {
        const QEL_Geometry3d_ptr entity = getFaceEntity(i);
        QEL_BoundingBox3d part;
        if (!entity.IsNull() && entity->getBoundingBox(part))
            box.expandBy(part);
    }
    return true;
}

// Reduces the three supported kinds of entity to their underlying surface. A multi-face has one
// surface for all its subfaces, so no subface index is needed. Other kinds and a missing entity
// give a null pointer.
QEL_Surface3d_ptr QEL_SurfaceTopologyAdapter::getSurface(size_t face) const
{
    const QEL_Geometry3d_ptr entity = getFaceEntity(face);
    if (entity.IsNull())
        return QEL_Surface3d_ptr();
    if (entity->IsAKindOf(QEL_Surface3d::ClassName()))
        return QEL_Surface3d_ptr(entity);
    if (entity->IsAKindOf(QEL_Face::ClassName()))
        return QEL_Face_ptr(entity)->getSurface();
    if (entity->IsAKindOf(QEL_MultiFace::ClassName()))
        return QEL_MultiFace_ptr(entity)->getSurface();
    return QEL_Surface3d_ptr();
}

// Returns -1 if no neighbor is found, 1 if the normals at the crossing are parallel within
// PARALLEL_ANGLE, and 0 if the crossing is a crease. The outputs are preset to the starting place,
// so after -1 they hold the input face and uv with NO_INDEX.
int QEL_SurfaceTopologyAdapter::getNeighborLight(size_t face, QEL_2dPoint const& uv, QEL_2dVector const& dir,
                                                 size_t& face2, size_t& subFace, QEL_2dPoint& uv2) const
{
    face2 = face;
    subFace = NO_INDEX;
    uv2 = uv;
    if (!isUsable2d(uv) || !isUsable2d(dir))
        return -1;
    const QEL_Surface3d_ptr surface = getSurface(face);
    QEL_Surface3dPoint start;
    if (surface.IsNull() || !surface->evalSurfacePointAt(uv[0], uv[1], start, 1))
        return -1;
    // A start record that is not regular is evaluated again with 4 in place of 1, and the search
    // ends if that fails too.
    if (!start.isRegular() && !surface->evalSurfacePointAt(uv[0], uv[1], start, 4))
        return -1;
    const QEL_3dPoint p = start.Position();

    std::vector<Candidate> candidates;
    if (coversSurface(getFaceEntity(face))) {
        for (int k = 0; k < 2; ++k) {
            const QEL_ParamDirection d = k == 0 ? QEL_PARAM_U : QEL_PARAM_V;
            const QEL_Interval range = surface->getDomain(d);
            // The comparison is exact, so a point slightly inside the border yields no seam
            // candidate. For a closed range of 0 to 1, u = 0 gives a candidate at u = 1 with v
            // unchanged.
            const bool atMin = uv[k] == range.getMin(), atMax = uv[k] == range.getMax();
            if (!(atMin || atMax) || !surface->isClosed(d, CLOSENESS))
                continue;
            QEL_2dPoint other = uv;
            other[k] = atMin ? range.getMax() : range.getMin();
            candidates.push_back({face, 0, other});
        }
    }
    for (size_t i = 0; i < getFaceCount(); ++i) {
        QEL_BoundingBox3d box;
        // Widened by the closeness: a point on a shared edge may round just outside the box.
        if (i == face || !getBoundingBox(i, box) || !box.contains(p, CLOSENESS))
            continue;
        const QEL_Geometry3d_ptr entity = getFaceEntity(i);
        if (entity.IsNull())
            continue;
        QEL_3dPoint foot;
        QEL_2dPoint at = QEL_2dPoint::Unset;
        double dist = QEL_UNSET;
        size_t sub = NO_INDEX, loop = NO_INDEX;
        if (entity->IsAKindOf(QEL_Surface3d::ClassName()))
            QEL_DistUtils::closestPoint(p, QEL_Surface3d_ptr(entity), foot, &at, &dist, nullptr);
        else if (entity->IsAKindOf(QEL_Face::ClassName()))
            QEL_DistUtils::closestPoint(p, QEL_Face_ptr(entity), foot, &at, &dist, &loop);
        else if (entity->IsAKindOf(QEL_MultiFace::ClassName()))
            QEL_DistUtils::closestPoint(p, QEL_MultiFace_ptr(entity), foot, &at, &dist, &sub, &loop);
        else
            continue;
        // The distance and uv start out unset, so a search that writes neither adds no candidate.
        if (dist != QEL_UNSET && dist <= CLOSENESS && isUsable2d(at))
            candidates.push_back({i, sub, at});
    }
    if (candidates.empty())
        return -1;

    const QEL_3dVector n0 = start.getNormal();
    // Travel is carried in 3D because the parameters of different faces are unrelated. The joint
    // and corner tests map it back into the candidate's own frame.
    const QEL_3dVector t0 = start.getTangent(dir);
    const auto choose = [&](Candidate const& c, QEL_3dVector const& normal, size_t sub) {
        face2 = c.face;
        subFace = sub;
        uv2 = c.uv;
        return normal.isParallel(n0, PARALLEL_ANGLE) ? 1 : 0;
    };
    std::vector<Candidate> undecided;
    for (Candidate const& c : candidates) {
        const QEL_Surface3d_ptr s = getSurface(c.face);
        QEL_Surface3dPoint record;
        // A candidate whose surface cannot be evaluated, or is not regular there, is dropped and
        // does not count as undecided either.
        if (!evalRecord(s, c.uv, record))
            continue;
        const QEL_Geometry3d_ptr entity = getFaceEntity(c.face);
        const QEL_Face_ptr f(entity);
        const QEL_MultiFace_ptr m(entity);
        int enters;
        size_t sub = c.subFace;
        if (!f.IsNull() && !f->isTrivial(0.0))
            enters = entersAtJoint(f->getLoopCount(), [&f](size_t l) { return f->getLoop(l); }, s, c.uv, t0);
        else if (!m.IsNull() && c.subFace < m->getFaceCount() && !m->isTrivial(c.subFace, 0.0))
            enters = entersAtJoint(m->getLoopCount(c.subFace),
                                   [&m, &c](size_t l) { return m->getLoop(c.subFace, l); }, s, c.uv, t0);
        else {
            enters = entersAtCorner(s, record, c.uv, t0);
            sub = 0;
        }
        // The first entering candidate wins, so the order of collection matters: seams come before
        // other faces, and those follow by index.
        if (enters == 1)
            return choose(c, record.getNormal(), sub);
        if (enters == -1)
            undecided.push_back(c);
    }
    // Reached when no candidate was entered. Those that answered 0 are ruled out; the first
    // undecided one, typically inside an edge and not at a joint or corner, is taken as the
    // neighbor.
    if (undecided.empty())
        return -1;
    Candidate const& c = undecided.front();
    return choose(c, getSurface(c.face)->getNormalAt(c.uv[0], c.uv[1]), c.subFace);
}

QEL_NativeSurfaceTopologyAdapter::~QEL_NativeSurfaceTopologyAdapter() = default;

bool QEL_NativeSurfaceTopologyAdapter::isValid() const
{
    return !m_topology.IsNull() && m_topology->isValid();
}

// Copying is not supported: the result is a null pointer whether or not a topology is set, so
// callers must check it.
QEL_Geometry_ptr QEL_NativeSurfaceTopologyAdapter::clone() const
{
    return QEL_Geometry_ptr();
}

bool QEL_NativeSurfaceTopologyAdapter::getBoundingBox(QEL_BoundingBox3d& box) const
{
    return !m_topology.IsNull() && m_topology->getBoundingBox(box);
}

// Forwards to the wrapped topology, so the change applies to that object itself and not to a copy
// held here.
bool QEL_NativeSurfaceTopologyAdapter::transform(QEL_Transformation3d const& trafo)
{
    return !m_topology.IsNull() && m_topology->transform(trafo);
}

size_t QEL_NativeSurfaceTopologyAdapter::getFaceCount() const
{
    return m_topology.IsNull() ? 0 : m_topology->getFaceCount();
}

bool QEL_NativeSurfaceTopologyAdapter::getBoundingBox(size_t face, QEL_BoundingBox3d& box) const
{
    return !m_topology.IsNull() && m_topology->getBoundingBox(face, box);
}

QEL_Geometry3d_ptr QEL_NativeSurfaceTopologyAdapter::getFaceEntity(size_t face) const
{
    return m_topology.IsNull() ? QEL_Geometry3d_ptr() : m_topology->getFaceEntity(face);
}

QEL_Surface3d_ptr QEL_NativeSurfaceTopologyAdapter::getSurface(size_t face) const
{
    return m_topology.IsNull() ? QEL_Surface3d_ptr() : m_topology->getSurface(face);
}

// Uses the topology's own neighbor search instead of getNeighborLight. With a null topology it
// returns -1 and leaves face2, subFace and uv2 unwritten.
int QEL_NativeSurfaceTopologyAdapter::getNeighbor(size_t face, QEL_2dPoint const& uv, QEL_2dVector const& dir,
                                                  size_t& face2, size_t& subFace, QEL_2dPoint& uv2) const
{
    return m_topology.IsNull() ? -1 : m_topology->getNeighbor(face, uv, dir, face2, subFace, uv2);
}
