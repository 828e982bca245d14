/*
 * Evaluates a base curve projected onto a mesh, using a table of samples that construction fills
 * and later queries use as starting points. The sample lists run in parallel: one index gives the
 * parameter, mesh location, point, located flag and boundary index. A query turns its parameter
 * into a fractional sample index, returns a stored sample on an exact hit, and otherwise projects
 * the base point again from a nearby sample's location. Evaluation then moves points that missed
 * the mesh into an extension plane and reduces the base velocity with the same vector helper.
 * Boundary loops and their plane normals are cached during const queries, and the stored boundary
 * indices refer to positions in that cache.
 */
#include "qel/surfacecurves/CurveOverMesh.h"

#include <algorithm>
#include <cmath>

#include "qel/math/BoundingBox.h"
#include "qel/math/Line.h"
#include "qel/math/Unset.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/surfacecurves/detail/ProjectionMarch.h"
#include "qel/utils/ConstructionUtils.h"
#include "qel/utils/DistUtils.h"

QEL_IMPLEMENT_CLASS(QEL_CurveOverMesh)
QEL_IMPLEMENT_LIST(QEL_CurveOverMesh_ptr)

namespace {

// Compared with a squared length in isParallelProjection, so a direction shorter than about
// 0.00012 counts as no direction and closest-point projection is used.
constexpr double TINY = 1.490116119385e-08;
// The sine of 0.1 degree. At this limit, sliding along the direction would already stretch a
// vector's normal component about 573 times.
constexpr double GRAZING = 0.001745329252;
// Longer loops keep an unset normal, and extensionPoint then uses the mesh normal instead.
constexpr std::size_t MAX_NORMAL_BOUNDARY = 200;

// Guards every vector that tangentPart may divide by. The zero vector fails here, so a caller that
// accepts zero has to test for it separately.
bool usable(QEL_3dVector const& v)
{
    return v != QEL_3dVector::Unset && std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) &&
           v.LengthSqr() > 0.0;
}

bool finite(QEL_3dPoint const& p)
{
    return p != QEL_3dPoint::Unset && std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// The direction lies within 0.1 degree of the plane with normal n.
bool grazes(QEL_3dVector const& v, QEL_3dVector const& n)
{
    // Scaling the bound by both lengths avoids a division and lets v and n have any length.
    return std::fabs(v * n) <= GRAZING * std::sqrt(v.LengthSqr() * n.LengthSqr());
}

// x reduced along w so that its component along m vanishes: x - (x . m / w . m) w.
QEL_3dVector along(QEL_3dVector const& x, QEL_3dVector const& m, QEL_3dVector const& w)
{
    // The caller must ensure w . m is not zero. With x = (3,4,5), m = (0,0,1) and w = (1,0,1), x .
    // m is 5 and w . m is 1, giving (-2,4,0), which has no component along m.
    return x - w * ((x * m) / (w * m));
}

} // namespace

QEL_CurveOverMesh::QEL_CurveOverMesh() = default;

QEL_CurveOverMesh::~QEL_CurveOverMesh() = default;

// The comparison also turns a NaN maxDistance into 0.001. Preparation runs only when both inputs
// are present and valid; otherwise m_prepared stays false and isValid reports it.
QEL_CurveOverMesh::QEL_CurveOverMesh(QEL_Curve3d_ptr const& baseCurve, QEL_MeshAdapter_ptr const& mesh,
                                     bool extensionPermission, QEL_3dVector const& projectionDirection,
                                     double maxDistance, bool nurbsSampling, bool boundaryPlaneUsage)
    : m_base(baseCurve), m_mesh(mesh), m_extension(extensionPermission), m_boundaryPlaneUsage(boundaryPlaneUsage),
      m_direction(projectionDirection), m_maxDistance(maxDistance > 0.001 ? maxDistance : 0.001)
{
    if (m_base.IsValid() && m_mesh.IsValid() && m_base->isValid() && m_mesh->isValid())
        prepareCurve(nurbsSampling);
}

// The boundary cache has to be copied with the samples, because the copied m_boundaryIndex values
// are positions in m_boundaries.
QEL_CurveOverMesh::QEL_CurveOverMesh(QEL_CurveOverMesh const& other, bool cloneMesh)
    : QEL_Curve3d(other),
      m_base(other.m_base.IsNull() ? QEL_Curve3d_ptr() : QEL_Curve3d_ptr(other.m_base->clone())),
      m_mesh(cloneMesh && other.m_mesh.IsValid() ? QEL_MeshAdapter_ptr(other.m_mesh->clone()) : other.m_mesh),
      m_extension(other.m_extension), m_boundaryPlaneUsage(other.m_boundaryPlaneUsage),
      m_direction(other.m_direction), m_maxDistance(other.m_maxDistance), m_prepared(other.m_prepared),
      m_t(other.m_t), m_locations(other.m_locations), m_points(other.m_points), m_located(other.m_located),
      m_boundaryIndex(other.m_boundaryIndex), m_boundaryNormals(other.m_boundaryNormals),
      m_boundaries(other.m_boundaries)
{
}

QEL_CurveOverMesh& QEL_CurveOverMesh::operator=(QEL_CurveOverMesh const& other)
{
    if (this == &other)
        return *this;
    // All cloning happens on a local copy before any member here changes. Assignment clones the
    // mesh too, so the two curves do not share it afterwards.
    QEL_CurveOverMesh copy(other, true);
    QEL_Curve3d::operator=(other);
    m_base = copy.m_base;
    m_mesh = copy.m_mesh;
    m_extension = copy.m_extension;
    m_boundaryPlaneUsage = copy.m_boundaryPlaneUsage;
    m_direction = copy.m_direction;
    m_maxDistance = copy.m_maxDistance;
    m_prepared = copy.m_prepared;
    m_t = copy.m_t;
    m_locations = copy.m_locations;
    m_points = copy.m_points;
    m_located = copy.m_located;
    m_boundaryIndex = copy.m_boundaryIndex;
    m_boundaryNormals = copy.m_boundaryNormals;
    m_boundaries = copy.m_boundaries;
    return *this;
}

bool QEL_CurveOverMesh::isValid() const
{
    return m_prepared && m_base.IsValid() && m_mesh.IsValid() && m_base->isValid() && m_mesh->isValid() &&
           m_t.size() >= 2;
}

QEL_Geometry_ptr QEL_CurveOverMesh::clone() const
{
    QEL_Geometry_ptr result;
    result.Create(new QEL_CurveOverMesh(*this, true));
    return result;
}

QEL_Geometry_ptr QEL_CurveOverMesh::cloneSmart() const
{
    QEL_Geometry_ptr result;
    result.Create(new QEL_CurveOverMesh(*this, false));
    return result;
}

bool QEL_CurveOverMesh::isParallelProjection() const
{
    return m_direction != QEL_3dVector::Unset && m_direction.LengthSqr() > TINY;
}

bool QEL_CurveOverMesh::getBoundingBox(QEL_BoundingBox3d& box) const
{
    // Reset comes before the validity test, so a false return leaves a reset box rather than the
    // caller's old one.
    box.reset();
    if (!isValid())
        return false;
    // Only samples are visited and nothing is projected. Samples without a finite point are
    // skipped so they cannot spoil the box.
    for (std::size_t i = 0; i < m_points.size(); ++i)
        if (finite(m_points[i]))
            box.expandBy(m_points[i]);
    return true;
}

bool QEL_CurveOverMesh::transform(QEL_Transformation3d const&) { return false; }

bool QEL_CurveOverMesh::isSeamShiftable(double tol) const { return isValid() && m_base->isSeamShiftable(tol); }

int QEL_CurveOverMesh::getSeamContinuity(double tol) const { return isValid() ? m_base->getSeamContinuity(tol) : -1; }

int QEL_CurveOverMesh::getContinuityAt(double t) const
{
    return isValid() ? m_base->getContinuityAt(t) : 2147483646;
}

bool QEL_CurveOverMesh::getInnerDiscontinuities(QEL_ListOfDouble& parameters, int continuity, bool candidatesOnly,
                                                bool geometric) const
{
    return isValid() && m_base->getInnerDiscontinuities(parameters, continuity, candidatesOnly, geometric);
}

QEL_Interval QEL_CurveOverMesh::getDomain() const { return isValid() ? m_base->getDomain() : QEL_Interval(); }

double QEL_CurveOverMesh::getParameterSnapTolerance() const
{
    return m_base.IsValid() ? m_base->getParameterSnapTolerance() : 0.0;
}

// The tolerance also decides which parameters getMeshParameter accepts and when samplePosition
// snaps to an end sample.
void QEL_CurveOverMesh::setParameterSnapTolerance(double tol)
{
    if (m_base.IsValid())
        m_base->setParameterSnapTolerance(tol);
}

bool QEL_CurveOverMesh::createNurbsCurve(QEL_NurbsCurve3d_ptr&) const { return false; }

bool QEL_CurveOverMesh::removeArtificialWeights() { return m_base.IsValid() && m_base->removeArtificialWeights(); }

bool QEL_CurveOverMesh::removeArtificialDiscontinuities()
{
    return m_base.IsValid() && m_base->removeArtificialDiscontinuities();
}

QEL_KnotVector QEL_CurveOverMesh::getFitKnotVector() const
{
    return isValid() ? m_base->getFitKnotVector() : QEL_KnotVector();
}

bool QEL_CurveOverMesh::reduceSeamContinuity(int continuity)
{
    if (!isValid() || !m_base->IsAKindOf(QEL_NurbsCurve3d::ClassName()))
        return false;
    return QEL_NurbsCurve3d_ptr(m_base)->reduceSeamContinuity(continuity);
}

double QEL_CurveOverMesh::samplePosition(double t) const
{
    const std::size_t n = m_t.size();
    if (n == 0 || !std::isfinite(t))
        return QEL_UNSET;
    const double s = getParameterSnapTolerance();
    // Snapping to exactly 0 or n - 1 makes the equality test in getMeshParameter succeed, so the
    // curve's ends return the stored samples instead of a new projection.
    if (std::fabs(t - m_t[0]) <= s)
        return 0.0;
    if (std::fabs(t - m_t[n - 1]) <= s)
        return static_cast<double>(n - 1);
    return QEL_DistUtils::getPolyParameter(m_t, t);
}

// The caller must initialise boundaryIndex: a fresh projection writes it only for a closest point
// that missed the mesh while boundary planes are not taken from the mesh's tangent plane.
QEL_MeshAdapterParameter QEL_CurveOverMesh::getMeshParameter(double t, QEL_3dPoint& point, bool& located,
                                                             std::size_t& boundaryIndex) const
{
    if (!isValid() || !m_base->getDomain().contains(t, getParameterSnapTolerance()))
        return QEL_MeshAdapterParameter();
    const double f = samplePosition(t);
    // The negated comparison rejects NaN as well as negative positions, before the cast to an
    // unsigned index.
    if (f == QEL_UNSET || !(f >= 0.0))
        return QEL_MeshAdapterParameter();
    const std::size_t n = m_t.size();
    const std::size_t i = std::min(static_cast<std::size_t>(f), n - 1);
    // Position 2.0 returns sample 2 as stored; position 1.75 continues with i = 1, and its
    // fraction above 0.5 makes sample 2 the start.
    if (f == static_cast<double>(i)) {
        point = m_points[i];
        located = m_located[i];
        boundaryIndex = m_boundaryIndex[i];
        return m_locations[i];
    }
    // The nearest sample with a location starts the walk.
    std::size_t start = (f - static_cast<double>(i) > 0.5 && i + 1 < n) ? i + 1 : i;
    // The nearer neighbour may have no location to walk from, so all samples are scanned for the
    // closest valid one in parameter. On a tie the earlier sample wins.
    if (!m_locations[start].isValid()) {
        std::size_t best = n;
        for (std::size_t k = 0; k < n; ++k)
            if (m_locations[k].isValid() && (best == n || std::fabs(m_t[k] - t) < std::fabs(m_t[best] - t)))
                best = k;
        if (best == n)
            return QEL_MeshAdapterParameter();
        start = best;
    }
    const QEL_3dPoint c = m_base->getPointAt(t, QEL_LIMIT_FROM_BELOW);
    if (!finite(c))
        return QEL_MeshAdapterParameter();
    QEL_MeshAdapterParameter location;
    if (isParallelProjection()) {
        const QEL_Line3d line(c, m_direction);
        located = QEL_DistUtils::intersectionPoint(line, m_mesh, m_locations[start], point, &location);
    } else {
        bool inside = false;
        QEL_DistUtils::closestPoint(c, m_mesh, m_locations[start], true, point, &location, nullptr, &inside, nullptr);
        located = inside;
        // The boundary is looked up only here because extensionPoint uses its normal in just this
        // case, and the lookup may have to collect a new loop.
        if (!located && !m_boundaryPlaneUsage)
            boundaryIndex = getBoundaryIndex(location);
    }
    return location;
}

// A fraction of exactly one half keeps the lower sample: position 3.5 gives sample 3, 3.6 gives
// sample 4. The returned location can be invalid if that sample has none.
QEL_MeshAdapterParameter QEL_CurveOverMesh::getAuxMeshParameter(double t, QEL_3dPoint& point, bool& located) const
{
    const double f = samplePosition(t);
    if (f == QEL_UNSET || !(f >= 0.0) || m_t.size() == 0)
        return QEL_MeshAdapterParameter();
    const std::size_t n = m_t.size();
    std::size_t i = std::min(static_cast<std::size_t>(f), n - 1);
    if (f - static_cast<double>(i) > 0.5 && i + 1 < n)
        ++i;
    point = m_points[i];
    located = m_located[i];
    return m_locations[i];
}

// Finds the loop through the location's dominant vertex, adding it to the cache on first use.
// Loops are only appended here, so indices handed out earlier stay correct.
std::size_t QEL_CurveOverMesh::getBoundaryIndex(QEL_MeshAdapterParameter const& location) const
{
    if (m_mesh.IsNull() || !location.isValid() || location.getFaceIndex() >= m_mesh->getFaceCount())
        return NO_BOUNDARY;
    const QEL_MeshAdapter::MeshFace face = m_mesh->getFace(location.getFaceIndex());
    if (!face.isValid())
        return NO_BOUNDARY;
    const std::size_t v = face[location.getDominantIndex()];
    if (v >= m_mesh->getVertexCount() || !m_mesh->isBoundaryVertex(v))
        return NO_BOUNDARY;
    std::size_t index = NO_BOUNDARY;
    for (std::size_t k = 0; k < m_boundaries.size() && index == NO_BOUNDARY; ++k)
        if (m_boundaries[k].contains(v, false))
            index = k;
    if (index == NO_BOUNDARY) {
        QEL_ListOfSizeType loop;
        // A loop of two or fewer vertices spans no plane, so it is not cached.
        if (!m_mesh->getBoundary(v, loop) || loop.size() <= 2)
            return NO_BOUNDARY;
        // Both lists grow together, since one index serves the loop and its normal.
        m_boundaries.Append(loop);
        m_boundaryNormals.Append(QEL_3dVector::Unset);
        index = m_boundaries.size() - 1;
    }
    if (m_boundaryNormals.size() != m_boundaries.size())
        m_boundaryNormals.resize(m_boundaries.size(), QEL_3dVector::Unset);
    // The normal is computed on demand. If the regression fails, the entry stays unset and the
    // next query for this loop tries again.
    if (m_boundaryNormals[index] == QEL_3dVector::Unset && m_boundaries[index].size() <= MAX_NORMAL_BOUNDARY) {
        ListOfQEL_3dPoint points;
        m_mesh->getVertices(m_boundaries[index], points);
        QEL_3dVector normal;
        if (QEL_ConstructionUtils::evalRegressionPlaneNormal(points, normal) && usable(normal))
            m_boundaryNormals[index] = normal;
    }
    return index;
}

// Three cases: drop the component along the direction, slide along the direction into the plane of
// n, or drop the component along n. For x = (1,0,0), n = (1,0,1) and direction (0,0,1), sliding
// gives (1,0,-1) while the perpendicular case gives (0.5,0,-0.5).
QEL_3dVector QEL_CurveOverMesh::tangentPart(QEL_3dVector const& x, QEL_3dVector const& n, bool useDirection,
                                            bool directionPlane) const
{
    if (useDirection) {
        if (directionPlane)
            return along(x, m_direction, m_direction);
        // A direction almost inside the plane would make the divisor in along nearly zero, so such
        // cases fall through to the perpendicular reduction.
        if (usable(n) && !grazes(m_direction, n))
            return along(x, n, m_direction);
    }
    // Without a usable normal there is no plane to reduce into, and x is returned unchanged.
    return usable(n) ? along(x, n, n) : x;
}

QEL_3dPoint QEL_CurveOverMesh::extensionPoint(QEL_3dPoint const& c, QEL_3dPoint const& p,
                                              QEL_MeshAdapterParameter const& location, std::size_t boundary,
                                              bool usage) const
{
    // With no mesh point to anchor a plane, the base point itself is the answer.
    if (!finite(p))
        return c;
    QEL_3dVector n = m_mesh->getNormalAt(location);
    const bool parallel = isParallelProjection();
    // NO_BOUNDARY is close to the largest size_t value, so the size test also rejects a point at
    // no boundary and keeps the mesh normal.
    if (!parallel && !usage && boundary < m_boundaryNormals.size() && usable(m_boundaryNormals[boundary]))
        n = m_boundaryNormals[boundary];
    // Reducing only the offset c - p keeps the result in the plane through p. With p at the
    // origin, normal (0,0,1) and c = (2,0,3), the result is (2,0,0).
    return p + tangentPart(c - p, n, parallel, parallel && !usage);
}

// The buffer must hold 3 * (depth + 1) doubles. It is written only after every check has passed,
// so a failure leaves it untouched.
bool QEL_CurveOverMesh::evaluate3d(double t, double* out, std::size_t depth, QEL_LimitSide side) const
{
    if (!isValid() || !out)
        return false;
    QEL_3dPoint p(0.0, 0.0, 0.0);
    bool located = false;
    // This start value matters because getMeshParameter does not write the index on every path.
    std::size_t boundary = NO_BOUNDARY;
    const QEL_MeshAdapterParameter location = getMeshParameter(t, p, located, boundary);
    if (!location.isValid())
        return false;
    if (!located) {
        const QEL_3dPoint c = m_base->getPointAt(t, side);
        if (!finite(c))
            return false;
        p = extensionPoint(c, p, location, boundary, m_boundaryPlaneUsage);
    }
    if (!finite(p))
        return false;
    QEL_3dVector d1(0.0, 0.0, 0.0);
    if (depth >= 1) {
        const QEL_3dVector v = m_base->getVelocityAt(t, side);
        // A zero velocity is legitimate and gives a zero derivative; unset or non-finite
        // velocities fail the evaluation.
        if (!usable(v) && v != QEL_3dVector(0.0, 0.0, 0.0))
            return false;
        const bool parallel = isParallelProjection();
        d1 = tangentPart(v, m_mesh->getNormalAt(location), parallel, parallel && !m_boundaryPlaneUsage);
        if (!std::isfinite(d1.x) || !std::isfinite(d1.y) || !std::isfinite(d1.z))
            return false;
    }
    out[0] = p.x;
    out[1] = p.y;
    out[2] = p.z;
    if (depth >= 1) {
        out[3] = d1.x;
        out[4] = d1.y;
        out[5] = d1.z;
    }
    // For depth 2 this clears entries 6 to 8; for depth 0 or 1 the loop does not run.
    for (std::size_t k = 6; k < 3 * (depth + 1); ++k)
        out[k] = 0.0;
    return true;
}

QEL_3dPoint QEL_CurveOverMesh::getPointAt(double t, QEL_LimitSide side) const
{
    // Three doubles are enough because depth 0 writes only the position and skips the velocity.
    double out[3];
    return evaluate3d(t, out, 0, side) ? QEL_3dPoint(out[0], out[1], out[2]) : QEL_3dPoint::Unset;
}

ListOfQEL_CurveOverMesh_ptr QEL_CurveOverMesh::getCurves(QEL_Curve3d_ptr const& curve,
                                                         ListOfQEL_Geometry3d_ptr const& projectionBase,
                                                         bool extensionPermission,
                                                         QEL_3dVector const& projectionDirection, double maxDistance,
                                                         bool nurbsSampling, bool boundaryPlaneUsage)
{
    ListOfQEL_CurveOverMesh_ptr result(10);
    if (curve.IsNull())
        return result;
    for (std::size_t e = 0; e < projectionBase.size(); ++e) {
        QEL_Geometry3d_ptr const& element = projectionBase[e];
        if (element.IsNull() || !element->IsAKindOf(QEL_MeshAdapter::ClassName()))
            continue;
        const QEL_MeshAdapter_ptr mesh(element);
        // The callback returns the end of the piece just made, which tells the march where to go
        // on, or NaN when the piece gave no valid curve. Each mesh starts its own march over the
        // whole curve, so pieces over different meshes may cover the same parameters.
        qel_detail::marchPieces(curve, [&](QEL_Curve3d_ptr const& piece, bool) {
            QEL_CurveOverMesh_ptr made;
            made.Create(new QEL_CurveOverMesh(piece, mesh, extensionPermission, projectionDirection, maxDistance,
                                              nurbsSampling, boundaryPlaneUsage));
            if (made.IsNull() || !made->isValid())
                return std::nan("");
            result.Append(made);
            return made->getDomain().getMax();
        });
    }
    return result;
}
