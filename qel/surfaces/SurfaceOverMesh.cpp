/*
 * Lays a surface over a mesh by projecting points of an original surface, either to their nearest
 * mesh point or along a direction. prepareSurface does this once for a grid of nodes and stores
 * each node's mesh location, hit flag and border loop. Evaluation later starts its mesh search
 * from the nearest stored node. Where the projection misses the mesh, the point is carried on in a
 * plane set at the border. The per-node tables must keep the shape of m_gridPoints, since the same
 * row and column address them all.
 */
#include "qel/surfaces/SurfaceOverMesh.h"

#include <cfloat>
#include <cmath>
#include <vector>

#include "qel/math/Interval.h"
#include "qel/math/Line.h"
#include "qel/math/Unset.h"
#include "qel/surfacecurves/CurveOnSurface3d.h"
#include "qel/surfacecurves/CurveOverMesh.h"
#include "qel/surfaces/detail/SurfaceOverServices.h"
#include "qel/utils/ConstructionUtils.h"

QEL_IMPLEMENT_CLASS(QEL_SurfaceOverMesh)
QEL_IMPLEMENT_LIST(QEL_SurfaceOverMesh_ptr)

using qel_detail::SurfaceOverServices;

namespace {
// Distance up to which a projected node still counts as lying on the mesh, both from the original
// point to its foot and from the original point to the projection line.
const double CLOSE = QEL_Geometry3d::ROUGH_CLOSENESS_TOLERANCE;
// Used in carrierPlane: a direction this close to lying in the face would make b.a almost zero and
// throw the carried points far away.
constexpr double TANGENT_ANGLE = 0.001745329252;
// The adapter's own no-index value, so getBoundaryIndex can test a face index against it too.
constexpr std::size_t NO_LOOP = QEL_MeshAdapterParameter::NO_INDEX;
// Loops longer than this keep no regression plane.
constexpr std::size_t MAX_PLANE_LOOP = 200;
// Deeper evaluations are refused: their layout would not fit into memory.
constexpr std::size_t MAX_DEPTH = std::size_t(1) << 12;

bool isFinite(QEL_3dPoint const& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }
bool isFinite(QEL_3dVector const& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }
// The zero vector is refused because it gives no line and would make the divisor b.a zero.
bool isLineDirection(QEL_3dVector const& w) { return isFinite(w) && w.LengthSqr() > 0.0; }
} // namespace

// Points move along b onto the plane of normal a: X - (X.a / b.a) b.
struct QEL_SurfaceOverMesh::Plane {
    // a is the normal of the target plane, b the direction of travel. Their lengths cancel out in
    // carry, so neither has to be a unit vector.
    QEL_3dVector a, b;
    double ba = 0.0;
    // The result is orthogonal to a. With a = (0,0,1), b = (1,0,1) and x = (3,0,2), x.a is 2 and
    // b.a is 1, which leaves (1,0,0). Carrying a result again changes nothing.
    QEL_3dVector carry(QEL_3dVector const& x) const { return x - ((x * a) / ba) * b; }
};

QEL_SurfaceOverMesh::QEL_SurfaceOverMesh() = default;

// A failed preparation is not reported here; callers find out through isValid().
QEL_SurfaceOverMesh::QEL_SurfaceOverMesh(QEL_Surface3d_ptr const& original, QEL_MeshAdapter_ptr const& mesh,
                                         bool extensionPermission, QEL_3dVector const& direction, double maxDistance,
                                         bool knotSampling, bool boundaryPlaneUsage)
    : SurfaceOver(original, extensionPermission, direction, maxDistance), m_mesh(mesh),
      m_boundaryPlaneUsage(boundaryPlaneUsage), m_boundaryPlaneNormals(10), m_boundaryLoops(10)
{
    if (original.IsValid() && original->isValid() && mesh.IsValid() && mesh->isValid())
        prepareSurface(knotSampling);
}

// The node tables are copied in both modes, so no projection is repeated. Deep clones the mesh;
// otherwise the mesh stays shared, which is enough for cloneSmart and for the trial surface in
// extend.
QEL_SurfaceOverMesh::QEL_SurfaceOverMesh(QEL_SurfaceOverMesh const& other, bool deep)
    : SurfaceOver(other), m_boundaryPlaneUsage(other.m_boundaryPlaneUsage), m_meshParameters(other.m_meshParameters),
      m_nodeOnMesh(other.m_nodeOnMesh), m_nodeBoundaryIndex(other.m_nodeBoundaryIndex),
      m_boundaryPlaneNormals(other.m_boundaryPlaneNormals), m_boundaryLoops(other.m_boundaryLoops),
      m_loopOfVertex(other.m_loopOfVertex)
{
    if (!deep)
        m_mesh = other.m_mesh;
    else if (other.m_mesh.IsValid())
        m_mesh = QEL_MeshAdapter_ptr(other.m_mesh->clone());
}

// Works like the deep copy: the mesh is cloned, and an empty mesh pointer in the source empties
// this one as well.
QEL_SurfaceOverMesh& QEL_SurfaceOverMesh::operator=(QEL_SurfaceOverMesh const& other)
{
    if (this == &other)
        return *this;
    SurfaceOver::operator=(other);
    QEL_MeshAdapter_ptr copy;
    if (other.m_mesh.IsValid())
        copy = QEL_MeshAdapter_ptr(other.m_mesh->clone());
    m_mesh = copy;
    m_boundaryPlaneUsage = other.m_boundaryPlaneUsage;
    m_meshParameters = other.m_meshParameters;
    m_nodeOnMesh = other.m_nodeOnMesh;
    m_nodeBoundaryIndex = other.m_nodeBoundaryIndex;
    m_boundaryPlaneNormals = other.m_boundaryPlaneNormals;
    m_boundaryLoops = other.m_boundaryLoops;
    m_loopOfVertex = other.m_loopOfVertex;
    return *this;
}

QEL_SurfaceOverMesh::~QEL_SurfaceOverMesh() = default;

bool QEL_SurfaceOverMesh::isValid() const
{
    // The original and the mesh are asked again on each call, because they are held by pointer and
    // can change after the preparation succeeded.
    return m_prepared && m_original.IsValid() && m_mesh.IsValid() && m_original->isValid() && m_mesh->isValid();
}

QEL_Geometry_ptr QEL_SurfaceOverMesh::clone() const
{
    QEL_Geometry_ptr p;
    p.Create(new QEL_SurfaceOverMesh(*this, true));
    return p;
}

QEL_Geometry_ptr QEL_SurfaceOverMesh::cloneSmart() const
{
    QEL_Geometry_ptr p;
    p.Create(new QEL_SurfaceOverMesh(*this, false));
    return p;
}

bool QEL_SurfaceOverMesh::transform(QEL_Transformation3d const&) { return false; }

// Keeps m_boundaryLoops and m_boundaryPlaneNormals the same length, so one index serves both. An
// Unset normal means not computed yet. emplace keeps an existing entry, so a vertex that occurs in
// two loops stays with the first. Const queries can get here, so they may grow these caches.
std::size_t QEL_SurfaceOverMesh::appendLoop(QEL_ListOfSizeType const& loop) const
{
    const std::size_t index = m_boundaryLoops.size();
    m_boundaryLoops.Append(loop);
    m_boundaryPlaneNormals.Append(QEL_3dVector::Unset);
    for (std::size_t k = 0; k < loop.size(); ++k)
        m_loopOfVertex.emplace(loop[k], index);
    return index;
}

// Replaces the whole loop list, which voids every loop index handed out before. prepareSurface
// therefore calls it before it stores the first index.
void QEL_SurfaceOverMesh::fetchAllLoops() const
{
    ListOfQEL_ListOfSizeType loops;
    m_mesh->getBoundaries(loops, false);
    m_boundaryLoops.RemoveAll(true);
    m_boundaryPlaneNormals.RemoveAll(true);
    m_loopOfVertex.clear();
    for (std::size_t k = 0; k < loops.size(); ++k)
        appendLoop(loops[k]);
}

// Finds the border loop next to a mesh location through the dominant corner of its face, and fits
// the loop's plane on first use. Gives NO_LOOP when the face is unusable or that corner is not a
// border vertex; carrierPlane then falls back to the face normal.
std::size_t QEL_SurfaceOverMesh::getBoundaryIndex(QEL_MeshAdapterParameter const& location) const
{
    const std::size_t faceIndex = location.getFaceIndex();
    if (faceIndex == NO_LOOP || faceIndex >= m_mesh->getFaceCount())
        return NO_LOOP;
    const QEL_MeshAdapter::MeshFace face = m_mesh->getFace(faceIndex);
    const std::size_t corner = location.getDominantIndex();
    if (!face.isValid() || corner > 3)
        return NO_LOOP;
    const std::size_t vertex = face[corner];
    if (vertex >= m_mesh->getVertexCount() || !m_mesh->isBoundaryVertex(vertex))
        return NO_LOOP;
    std::size_t index = NO_LOOP;
    const auto found = m_loopOfVertex.find(vertex);
    if (found != m_loopOfVertex.end()) {
        index = found->second;
    } else {
        QEL_ListOfSizeType loop;
        // Two vertices or fewer span no plane. Nothing is cached in this case, so the next call
        // asks the mesh again.
        if (!m_mesh->getBoundary(vertex, loop) || loop.size() <= 2)
            return NO_LOOP;
        index = appendLoop(loop);
    }
    // Runs until a normal is found: a failed fit leaves it Unset and is tried again at the next
    // call. For a loop above MAX_PLANE_LOOP it stays Unset, yet the index is still returned.
    if (index < m_boundaryPlaneNormals.size() && m_boundaryPlaneNormals[index] == QEL_3dVector::Unset &&
        m_boundaryLoops[index].size() <= MAX_PLANE_LOOP) {
        ListOfQEL_3dPoint points;
        m_mesh->getVertices(m_boundaryLoops[index], points);
        QEL_3dVector normal;
        if (QEL_ConstructionUtils::evalRegressionPlaneNormal(points, normal) && isLineDirection(normal))
            m_boundaryPlaneNormals[index] = normal;
    }
    return index;
}

// Chooses the plane and the travel direction for carry. Without parallel projection, points drop
// at right angles onto the face plane or, off the mesh, onto the fitted plane of the border loop
// if there is one; w is not used then. With parallel projection off the mesh and no boundary plane
// usage, the plane stands at right angles to w.
bool QEL_SurfaceOverMesh::carrierPlane(bool onMesh, QEL_3dVector const& w, QEL_3dVector const& N, std::size_t loop,
                                       Plane& plane) const
{
    if (!isLineDirection(N))
        return false;
    if (!isParallelProjection()) {
        plane.a = plane.b = N;
        if (!onMesh && !m_boundaryPlaneUsage && loop < m_boundaryPlaneNormals.size() &&
            m_boundaryPlaneNormals[loop] != QEL_3dVector::Unset)
            plane.a = plane.b = m_boundaryPlaneNormals[loop];
    } else if (!isLineDirection(w)) {
        return false;
    } else if (onMesh || m_boundaryPlaneUsage) {
        // On the mesh, and beyond it on the border face's plane, the points move along w.
        plane.a = N;
        // A direction almost within the face hardly meets its plane, so the face normal takes
        // over.
        plane.b = w.isOrthogonal(N, TANGENT_ANGLE) ? N : w;
    } else {
        plane.a = plane.b = w;
    }
    // carry divides by this value, so zero, infinite and NaN products are all refused here.
    plane.ba = plane.b * plane.a;
    return std::isfinite(plane.ba) && plane.ba != 0.0;
}

// Continues the surface beyond the border: the offset from the border point Q0 to the original
// point S is carried into the plane through Q0. With Q0 = (0,0,0), S = (3,0,2) and the normal
// (0,0,1) for both vectors, the result is (3,0,0). On failure point keeps its value.
bool QEL_SurfaceOverMesh::continuePoint(QEL_3dPoint const& S, QEL_3dPoint const& Q0,
                                        QEL_MeshAdapterParameter const& location, QEL_3dVector const& w,
                                        std::size_t loop, QEL_3dPoint& point) const
{
    if (!isFinite(S) || !isFinite(Q0) || !location.isValid())
        return false;
    Plane plane;
    if (!carrierPlane(false, w, m_mesh->getNormalAt(location), loop, plane))
        return false;
    // Built in a local first, because callers pass the same object as Q0 and point.
    const QEL_3dPoint p = Q0 + plane.carry(S - Q0);
    if (!isFinite(p))
        return false;
    point = p;
    return true;
}

// Projects the nodes in a first pass and continues those off the mesh in a second. sampleOriginal
// has to leave m_gridPoints and m_gridParameters in the size of net, as the loops index them by
// its rows and columns. Each early return leaves before m_prepared is set.
void QEL_SurfaceOverMesh::prepareSurface(bool knotSampling)
{
    MatrixOfQEL_3dPoint net;
    m_meshParameters.RemoveAll(false);
    m_nodeOnMesh.RemoveAll(false);
    m_nodeBoundaryIndex.RemoveAll(false);
    m_boundaryPlaneNormals.RemoveAll(true);
    m_boundaryLoops.RemoveAll(true);
    m_loopOfVertex.clear();
    if (!sampleOriginal(knotSampling, net))
        return;
    const std::size_t rows = net.rowCount(), columns = net.columnCount();
    m_meshParameters.resize(rows, columns);
    m_meshParameters.SetAll(QEL_MeshAdapterParameter());
    m_nodeOnMesh.resize(rows, columns);
    m_nodeOnMesh.SetAll(false);
    m_nodeBoundaryIndex.resize(rows, columns);
    m_nodeBoundaryIndex.SetAll(NO_LOOP);
    const bool parallel = isParallelProjection();
    bool loopsFetched = false;
    std::vector<std::pair<std::size_t, std::size_t>> order;
    getSpiralOrder(rows, columns, order);
    // An order that leaves nodes out counts as a rejection from the outset, as those nodes never
    // get a projection.
    bool someRejected = order.size() != rows * columns, someAccepted = false;
    // Points at the location of the node just accepted, inside m_meshParameters, so that matrix
    // must not be resized during the loop.
    const QEL_MeshAdapterParameter* start = nullptr;
    for (auto const& [i, j] : order) {
        const QEL_3dPoint P = net(i, j);
        QEL_3dPoint& point = m_gridPoints(i, j);
        QEL_MeshAdapterParameter& location = m_meshParameters(i, j);
        bool& onMesh = m_nodeOnMesh(i, j);
        point = QEL_3dPoint::Unset;
        QEL_3dVector w = m_direction;
        if (isOffset())
            w = m_original->getNormalAt(m_gridParameters[0][i], m_gridParameters[1][j], QEL_LIMIT_FROM_BELOW,
                                        QEL_LIMIT_FROM_BELOW);
        double d = QEL_UNSET;
        bool projected = isFinite(P) && (!parallel || isLineDirection(w));
        // The nearest-point search needs a starting location: the last accepted node if there is
        // one, else a closest-point query over the mesh.
        if (projected && !parallel) {
            QEL_MeshAdapterParameter from;
            if (start)
                from = *start;
            else
                projected = m_mesh->getClosestPoint(P, from);
            if (projected)
                onMesh = SurfaceOverServices::meshFoot(P, m_mesh, from, point, location, &d);
        } else if (projected) {
            const QEL_Line3d line(P, w);
            onMesh = SurfaceOverServices::meshLineHit(line, m_mesh, start, point, location);
            // The line missed and gave no location, so a point on the mesh border is looked up
            // instead. The loops are fetched once, at the first such miss.
            if (!onMesh && !location.isValid()) {
                if (!loopsFetched) {
                    fetchAllLoops();
                    loopsFetched = true;
                }
                double edgeDistance = QEL_UNSET;
                std::size_t loop = NO_LOOP;
                SurfaceOverServices::meshEdgePoint(line, m_mesh, m_boundaryLoops, point, location, edgeDistance,
                                                   loop);
                m_nodeBoundaryIndex(i, j) = loop;
            }
            d = P.Dist(point);
        }
        bool accepted = false;
        // Written as a negated comparison so that a NaN distance is rejected too.
        if (!projected || !(d <= m_maxDistance) || !isFinite(point) || !location.isValid()) {
            onMesh = false;
        } else if (onMesh || d <= CLOSE) {
            accepted = onMesh = true;
        } else {
            // The foot lies on the border, but the node is still accepted if its original point
            // sits on the projection line through that foot. The foot is then the true projection
            // and needs no continuation.
            const QEL_3dVector along = parallel ? w : m_mesh->getNormalAt(location);
            if (isLineDirection(along)) {
                const double off = QEL_Line3d(point, along).getDistanceTo(P);
                accepted = onMesh = off != QEL_UNSET && off <= CLOSE;
            }
        }
        // After a rejected node the next search starts afresh rather than from a doubtful place.
        start = accepted ? &location : nullptr;
        (accepted ? someAccepted : someRejected) = true;
        // Without extension permission one rejected node decides.
        if (!accepted && !m_extension)
            return;
    }
    // Rejected nodes are tolerated only with extension permission and at least one accepted node
    // to extend from.
    if (someRejected && (!m_extension || !someAccepted))
        return;
    // Brings the normals to the length of the loop list again, all waiting to be computed.
    m_boundaryPlaneNormals.RemoveAll(true);
    m_boundaryPlaneNormals.resize(m_boundaryLoops.size(), QEL_3dVector::Unset);
    // Nodes off the mesh continue beyond its border; one that cannot leaves the surface unprepared.
    for (std::size_t i = 0; i < rows; ++i)
        for (std::size_t j = 0; j < columns; ++j) {
            if (m_nodeOnMesh(i, j))
                continue;
            const double u = m_gridParameters[0][i], v = m_gridParameters[1][j];
            const QEL_3dPoint S = m_original->getPointAt(u, v, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW);
            const QEL_3dVector w =
                isOffset() ? m_original->getNormalAt(u, v, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW) : m_direction;
            // This is the one case in which carrierPlane reads the loop index.
            if (!isParallelProjection() && !m_boundaryPlaneUsage)
                m_nodeBoundaryIndex(i, j) = getBoundaryIndex(m_meshParameters(i, j));
            // Overwrites the border point with the continued point, while m_meshParameters keeps
            // the border location. A node that never got a valid location or a finite point fails
            // here.
            if (!continuePoint(S, m_gridPoints(i, j), m_meshParameters(i, j), w, m_nodeBoundaryIndex(i, j),
                               m_gridPoints(i, j)))
                return;
        }
    m_prepared = true;
}

// Returns the data of the grid node nearest to (u, v); exact halves go to the lower index. A grid
// position of (2.5, 3.75) gives node (2, 4). When the position is unset or the tables differ in
// size, the outputs stay untouched and the location is a default one.
QEL_MeshAdapterParameter QEL_SurfaceOverMesh::getAuxMeshParameter(double u, double v, QEL_3dPoint& point,
                                                                  bool& onMesh) const
{
    const QEL_2dPoint st = getGridPosition(u, v);
    if (st == QEL_2dPoint::Unset || m_meshParameters.rowCount() != m_gridPoints.rowCount() ||
        m_meshParameters.columnCount() != m_gridPoints.columnCount())
        return QEL_MeshAdapterParameter();
    std::size_t i = static_cast<std::size_t>(st.x), j = static_cast<std::size_t>(st.y);
    if (st.x - static_cast<double>(i) > 0.5)
        ++i;
    if (st.y - static_cast<double>(j) > 0.5)
        ++j;
    point = m_gridPoints(i, j);
    onMesh = m_nodeOnMesh(i, j);
    return m_meshParameters(i, j);
}

// Finds the mesh location for any parameter pair, using the stored node on a grid point and a mesh
// search elsewhere. point is not yet continued after a search that misses; evaluatePoint does
// that. boundaryIndex is written only for a grid node or a nearest-point miss, so callers preset
// it.
QEL_MeshAdapterParameter QEL_SurfaceOverMesh::getMeshParameterAt(double u, double v, QEL_3dPoint& point,
                                                                 bool& onMesh, std::size_t& boundaryIndex) const
{
    if (!isValid() || !isInOriginalDomain(u, v))
        return QEL_MeshAdapterParameter();
    const QEL_2dPoint st = getGridPosition(u, v);
    if (st == QEL_2dPoint::Unset)
        return QEL_MeshAdapterParameter();
    // Off the mesh the stored point is already continued. Continuing it again from the same
    // original point is harmless: what remains between them runs along b, and carry reduces that
    // to zero.
    if (st.x == std::floor(st.x) && st.y == std::floor(st.y)) {
        const std::size_t i = static_cast<std::size_t>(st.x), j = static_cast<std::size_t>(st.y);
        point = m_gridPoints(i, j);
        onMesh = m_nodeOnMesh(i, j);
        boundaryIndex = m_nodeBoundaryIndex(i, j);
        return m_meshParameters(i, j);
    }
    const QEL_3dPoint S = m_original->getPointAt(u, v, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW);
    QEL_3dPoint nodePoint;
    bool nodeOnMesh = false;
    const QEL_MeshAdapterParameter start = getAuxMeshParameter(u, v, nodePoint, nodeOnMesh);
    QEL_MeshAdapterParameter location;
    if (!isFinite(S))
        return location;
    if (!isParallelProjection()) {
        onMesh = SurfaceOverServices::meshFoot(S, m_mesh, start, point, location, nullptr);
        if (!onMesh && !m_boundaryPlaneUsage)
            boundaryIndex = getBoundaryIndex(location);
        return location;
    }
    const QEL_3dVector w =
        isOffset() ? m_original->getNormalAt(u, v, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW) : m_direction;
    if (!isLineDirection(w))
        return location;
    onMesh = SurfaceOverServices::meshLineHit(QEL_Line3d(S, w), m_mesh, &start, point, location);
    return location;
}

// Joins search and continuation. The mesh location is always sought with limits from below, while
// the caller's sides affect only the continuation off the mesh. Presetting Q0, onMesh and loop
// matters because the search may leave them unwritten.
bool QEL_SurfaceOverMesh::evaluatePoint(double u, double v, QEL_LimitSide sideU, QEL_LimitSide sideV,
                                        QEL_3dPoint& point, QEL_MeshAdapterParameter& location, bool& onMesh,
                                        std::size_t& loop) const
{
    if (!isValid())
        return false;
    QEL_3dPoint Q0 = QEL_3dPoint::Unset;
    onMesh = false;
    loop = NO_LOOP;
    location = getMeshParameterAt(u, v, Q0, onMesh, loop);
    // After a miss the location need not be valid: test it before reading its face.
    if (!location.isValid() || !isFinite(Q0))
        return false;
    if (onMesh) {
        point = Q0;
        return true;
    }
    const QEL_3dPoint S = m_original->getPointAt(u, v, sideU, sideV);
    const QEL_3dVector w = isOffset() ? m_original->getNormalAt(u, v, sideU, sideV) : m_direction;
    return continuePoint(S, Q0, location, w, loop, point);
}

QEL_3dPoint QEL_SurfaceOverMesh::getPointAt(double u, double v, QEL_LimitSide sideU, QEL_LimitSide sideV) const
{
    QEL_3dPoint point;
    QEL_MeshAdapterParameter location;
    bool onMesh = false;
    std::size_t loop = NO_LOOP;
    return evaluatePoint(u, v, sideU, sideV, point, location, onMesh, loop) ? point : QEL_3dPoint::Unset;
}

// First derivatives are those of the original carried into the plane that carries the point. out
// is written only after every check has passed, so a false result leaves it as it was.
bool QEL_SurfaceOverMesh::evaluate3d(double u, double v, double* out, std::size_t depth, QEL_LimitSide sideU,
                                     QEL_LimitSide sideV) const
{
    if (!out || depth > MAX_DEPTH)
        return false;
    QEL_3dPoint point;
    QEL_MeshAdapterParameter location;
    bool onMesh = false;
    std::size_t loop = NO_LOOP;
    if (!evaluatePoint(u, v, sideU, sideV, point, location, onMesh, loop))
        return false;
    QEL_3dVector du, dv;
    if (depth > 0) {
        QEL_3dPoint p;
        QEL_3dVector su, sv;
        if (!m_original->evalDeriv1At(u, v, p, su, sv, sideU, sideV) || !isFinite(su) || !isFinite(sv))
            return false;
        // The cross product is not normalised, which is fine because its length cancels out in
        // carry.
        const QEL_3dVector w = isOffset() ? CrossProduct(su, sv) : m_direction;
        Plane plane;
        if (!carrierPlane(onMesh, w, m_mesh->getNormalAt(location), loop, plane))
            return false;
        du = plane.carry(su);
        dv = plane.carry(sv);
        if (!isFinite(du) || !isFinite(dv))
            return false;
    }
    out[0] = point.x;
    out[1] = point.y;
    out[2] = point.z;
    if (depth == 0)
        return true;
    out[3] = du.x;
    out[4] = du.y;
    out[5] = du.z;
    out[6] = dv.x;
    out[7] = dv.y;
    out[8] = dv.z;
    // Three numbers for each partial derivative up to depth. Depth 2 gives 3 * 3 * 4 / 2 = 18, so
    // entries 9 to 17 become zero; at depth 1 the count is 9 and the loop does nothing.
    const std::size_t n = 3 * (depth + 1) * (depth + 2) / 2;
    for (std::size_t k = 9; k < n; ++k)
        out[k] = 0.0;
    return true;
}

// Rehearses the extension on a trial surface and touches this one only once the new grid has
// proved valid. That needs the trial to hold its own original, as a shared one would be extended
// before the outcome is known.
bool QEL_SurfaceOverMesh::extend(QEL_ParamDirection dir, QEL_Interval const& range)
{
    if (!isValid() || (dir != QEL_PARAM_U && dir != QEL_PARAM_V))
        return false;
    QEL_SurfaceOverMesh trial(*this, false);
    if (!trial.m_original->extend(dir, range))
        return false;
    trial.prepareSurface(false);
    if (!trial.isValid() || !m_original->extend(dir, range))
        return false;
    // Grid, node tables and loops are taken over together, because the stored loop indices mean
    // nothing without the loop list they were made for.
    takeGrid(trial);
    m_meshParameters = trial.m_meshParameters;
    m_nodeOnMesh = trial.m_nodeOnMesh;
    m_nodeBoundaryIndex = trial.m_nodeBoundaryIndex;
    m_boundaryPlaneNormals = trial.m_boundaryPlaneNormals;
    m_boundaryLoops = trial.m_boundaryLoops;
    m_loopOfVertex = trial.m_loopOfVertex;
    return true;
}

// curve is assigned only when the new curve is valid; on failure it keeps its value.
bool QEL_SurfaceOverMesh::createIsoCurve(QEL_ParamDirection dir, double t, QEL_Curve3d_ptr& curve) const
{
    if (!isValid() || (dir != QEL_PARAM_U && dir != QEL_PARAM_V))
        return false;
    QEL_Curve3d_ptr result;
    if (!isOffset()) {
        QEL_Curve3d_ptr iso;
        if (!m_original->createIsoCurve(dir, t, iso) || iso.IsNull())
            return false;
        // DBL_MAX stands in for the distance limit, so the surface's own m_maxDistance is not
        // passed on.
        result.Create(new QEL_CurveOverMesh(iso, m_mesh, getExtensionPermission(), getDirection(), DBL_MAX, false,
                                            true));
        if (result.IsNull() || !result->isValid())
            return false;
        curve = result;
        return true;
    }
    result.Create(new QEL_CurveOnSurface3d(dir, t, m_original));
    if (result.IsNull() || !result->isValid())
        return false;
    curve = result;
    return true;
}

// Turns only the tables kept here; m_gridPoints has to be reversed by the caller to stay in step.
// Loops and normals are not stored per node and need no change.
void QEL_SurfaceOverMesh::reverseNodes(QEL_ParamDirection dir)
{
    qel_detail::reverseLines(m_meshParameters, dir);
    qel_detail::reverseLines(m_nodeOnMesh, dir);
    qel_detail::reverseLines(m_nodeBoundaryIndex, dir);
}

// As with reversing, m_gridPoints is left to the caller. All three tables must turn together, or a
// lookup would mix the data of different nodes.
void QEL_SurfaceOverMesh::transposeNodes()
{
    m_meshParameters.Transpose();
    m_nodeOnMesh.Transpose();
    m_nodeBoundaryIndex.Transpose();
}

void QEL_SurfaceOverMesh::removeNodeLine(QEL_ParamDirection dir, bool first)
{
    qel_detail::removeLine(m_meshParameters, dir, first);
    qel_detail::removeLine(m_nodeOnMesh, dir, first);
    qel_detail::removeLine(m_nodeBoundaryIndex, dir, first);
}

// Collects the data of a new grid line at value in the m_border lists, one entry per parameter of
// the other direction. It reads the present grid and must therefore run before insertBorderLine.
// The mesh is not searched again: location, flag and loop come from the nearest node.
void QEL_SurfaceOverMesh::makeBorderLine(QEL_ParamDirection dir, double value)
{
    QEL_ListOfDouble const& other = m_gridParameters[dir == QEL_PARAM_U ? 1 : 0];
    m_borderLocations.RemoveAll(false);
    m_borderPoints.RemoveAll(false);
    m_borderOnMesh.RemoveAll(false);
    m_borderLoops.RemoveAll(false);
    for (std::size_t k = 0; k < other.size(); ++k) {
        const double u = dir == QEL_PARAM_U ? value : other[k], v = dir == QEL_PARAM_U ? other[k] : value;
        QEL_3dPoint point = QEL_3dPoint::Unset;
        bool onMesh = false;
        const QEL_MeshAdapterParameter location = getAuxMeshParameter(u, v, point, onMesh);
        std::size_t loop = NO_LOOP;
        const QEL_2dPoint st = getGridPosition(u, v);
        if (st != QEL_2dPoint::Unset) {
            // Rounds exactly as getAuxMeshParameter does, so the loop belongs to the same node as
            // the location; 1.75 becomes 2 and 1.5 becomes 1.
            const std::size_t i = static_cast<std::size_t>(st.x) + (st.x - std::floor(st.x) > 0.5 ? 1 : 0);
            const std::size_t j = static_cast<std::size_t>(st.y) + (st.y - std::floor(st.y) > 0.5 ? 1 : 0);
            loop = m_nodeBoundaryIndex(i, j);
        }
        if (!onMesh) {
            const QEL_3dPoint S = m_original->getPointAt(u, v, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW);
            const QEL_3dVector w =
                isOffset() ? m_original->getNormalAt(u, v, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW) : m_direction;
            // Starts from the node's point, which may be a continued one; it lies in the carrier
            // plane already, so the new point stays in that plane when the direction is the same.
            continuePoint(S, point, location, w, loop, point);
        }
        m_borderLocations.Append(location);
        m_borderPoints.Append(point);
        m_borderOnMesh.Append(onMesh);
        m_borderLoops.Append(loop);
    }
}

// Puts in the line gathered by the last makeBorderLine call, which must have used the same
// direction for the lengths to fit. Unlike the reversing and removing methods above, it also
// updates m_gridPoints.
void QEL_SurfaceOverMesh::insertBorderLine(QEL_ParamDirection dir, bool first)
{
    qel_detail::insertLine(m_meshParameters, dir, first, m_borderLocations);
    qel_detail::insertLine(m_gridPoints, dir, first, m_borderPoints);
    qel_detail::insertLine(m_nodeOnMesh, dir, first, m_borderOnMesh);
    qel_detail::insertLine(m_nodeBoundaryIndex, dir, first, m_borderLoops);
}
