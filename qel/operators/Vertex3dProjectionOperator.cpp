/*
 * Projects the input point by trying the base objects in order and stopping at the first accepted
 * hit. run fixes the mode first, a line along the direction or a closest-point search, and the
 * helpers read it from m_directional and m_line, so they must not be called before that. The
 * helpers write their findings straight into the shared result members and judge them afterwards,
 * so a rejected attempt leaves its traces for the next one to overwrite. Surfaces and faces with
 * skipped loops or holes share footOnSurface, and normalTest then separates true perpendicular
 * feet from points merely clamped to an edge.
 */
#include "qel/operators/Vertex3dProjectionOperator.h"

#include <cmath>
#include <limits>

#include "qel/geometry/Curve2d.h"
#include "qel/foundation/ListOfNumbers.h"
#include "qel/geometry/Surface3dPoint.h"
#include "qel/math/Interval.h"
#include "qel/surfacecurves/CurveOnSurface3d.h"
#include "qel/topology/Face.h"
#include "qel/topology/FaceLoop.h"
#include "qel/utils/ConstructionUtils.h"
#include "qel/utils/DistUtils.h"
#include "qel/utils/PolylineUtils.h"

namespace {

constexpr double MIN_DISTANCE = 0.001;
constexpr double NEAR = 0.001;
// Compared with a squared length, so directions up to about 0.000122 long count as no direction.
constexpr double SHORT_DIRECTION = 1.490116119385e-08;
// An angle in radians, 0.1 degree: a direction this close to lying in the mesh's tangent plane is
// not intersected with it, since the quotient would grow without bound.
constexpr double ORTHOGONAL_TOL = 0.001745329252;
constexpr size_t MAX_BORDER = 200;

bool isSetPoint(QEL_3dPoint const& p)
{
    return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]) && !isUnset(p[0]) && !isUnset(p[1]) &&
           !isUnset(p[2]);
}

bool isSetVector(QEL_3dVector const& v)
{
    return isSetPoint(QEL_3dPoint(v[0], v[1], v[2]));
}

// The point of the sampled polygon nearest to p, with the sample parameter interpolated there.
double nearestPolygonParameter(ListOfQEL_2dPoint const& points, QEL_ListOfDouble const& parameters,
                               QEL_2dPoint const& p)
{
    // Reads parameters[0] at once, so the lists must not be empty; the caller ensures at least two
    // entries of equal count.
    double best = std::numeric_limits<double>::infinity(), t = parameters[0];
    for (size_t k = 0; k + 1 < points.size(); ++k) {
        const QEL_2dVector e = points[k + 1] - points[k];
        const double len2 = e * e;
        // A segment of zero length, from duplicate sample points, uses its start instead of
        // dividing by zero.
        double s = len2 > 0.0 ? ((p - points[k]) * e) / len2 : 0.0;
        s = s < 0.0 ? 0.0 : (s > 1.0 ? 1.0 : s);
        const QEL_2dPoint q = points[k] + e * s;
        const double d = (p - q) * (p - q);
        if (d < best) {
            best = d;
            // With points (0,0) and (4,0), parameters 2 and 4 and p = (1,3), s is 4/16 = 0.25 and
            // t becomes 2.5. The strict comparison above keeps the earlier segment on a tie.
            t = parameters[k] + s * (parameters[k + 1] - parameters[k]);
        }
    }
    return t;
}

} // namespace

// The largest finite double accepts every finite distance yet still rejects the infinity that
// footOnSurface reports for an unusable foot.
QEL_Vertex3dProjectionOperator::QEL_Vertex3dProjectionOperator() : m_maxDistance(std::numeric_limits<double>::max())
{
}

QEL_Vertex3dProjectionOperator::~QEL_Vertex3dProjectionOperator() = default;

void QEL_Vertex3dProjectionOperator::setInputVertex(QEL_Vertex3d_ptr const& vertex)
{
    m_input = vertex.IsNull() ? QEL_3dPoint::Unset : vertex->getPoint();
}

void QEL_Vertex3dProjectionOperator::setMaxDistance(double distance)
{
    // The comparison is false for NaN, which therefore falls to the minimum as 0.0005 does.
    m_maxDistance = distance > MIN_DISTANCE ? distance : MIN_DISTANCE;
}

QEL_Vertex3d_ptr QEL_Vertex3dProjectionOperator::getResult() const
{
    QEL_Vertex3d_ptr vertex;
    vertex.Create(new QEL_Vertex3d(m_position));
    return vertex;
}

bool QEL_Vertex3dProjectionOperator::run()
{
    m_progress.RemoveAll(true);
    // The results are cleared before the input checks, so that an early failure cannot show the
    // values of a previous run.
    m_position = QEL_3dPoint::Unset;
    m_parameter = QEL_2dPoint::Unset;
    m_meshParameter = QEL_MeshAdapterParameter();
    if (!isSetPoint(m_input)) {
        m_progress.Append(2);
        return false;
    }
    if (m_base.size() == 0) {
        m_progress.Append(3);
        return false;
    }
    m_directional = isSetVector(m_direction) && m_direction * m_direction > SHORT_DIRECTION;
    // The Z axis merely fills the line when there is no direction; the helpers read m_line in
    // directional mode alone.
    m_line = QEL_Line3d(m_input, m_directional ? m_direction : QEL_3dVector::ZAxis);
    for (size_t k = 0; k < m_base.size(); ++k) {
        QEL_Geometry3d_ptr const& object = m_base[k];
        if (object.IsNull())
            continue;
        bool done = false;
        // An object of none of the three kinds leaves done false and is passed over like a miss.
        if (object->IsAKindOf(QEL_Surface3d::ClassName()))
            done = projectOnSurface(QEL_Surface3d_ptr(object));
        else if (object->IsAKindOf(QEL_Face::ClassName()))
            done = projectOnFace(QEL_Face_ptr(object));
        else if (object->IsAKindOf(QEL_MeshAdapter::ClassName()))
            done = projectOnMesh(QEL_MeshAdapter_ptr(object));
        // A success must leave a usable point.
        if (done && isSetPoint(m_position))
            return true;
    }
    m_progress.Append(4);
    return false;
}

bool QEL_Vertex3dProjectionOperator::footOnSurface(QEL_Surface3d_ptr const& surface, bool extension, double& dist,
                                                   bool& onSide)
{
    // Starts at infinity so that a finite distance bound in the callers fails unless a distance
    // was really found.
    dist = std::numeric_limits<double>::infinity();
    onSide = false;
    if (surface.IsNull() || !surface->isValid())
        return false;
    if (m_directional) {
        const bool hit = extension
                             ? QEL_DistUtils::intersectionPointOnExtension(m_line, surface, m_position, &m_parameter)
                             : QEL_DistUtils::intersectionPoint(m_line, surface, m_position, &m_parameter);
        if (hit)
            dist = m_input.Dist(m_position);
        return hit;
    }
    if (extension) {
        QEL_DistUtils::closestPointOnExtension(m_input, surface, m_position, &m_parameter, &dist);
    } else {
        QEL_CurveSide sides[2] = {QEL_CURVE_NEITHER_END, QEL_CURVE_NEITHER_END};
        QEL_DistUtils::closestPoint(m_input, surface, m_position, &m_parameter, &dist, sides);
        // A side other than neither end in one of the two parameters means the foot sits on the
        // domain's border, where it may be clamped rather than perpendicular. The extension branch
        // leaves onSide false, so projectOnSurface then makes no normal test.
        onSide = sides[0] != QEL_CURVE_NEITHER_END || sides[1] != QEL_CURVE_NEITHER_END;
    }
    // An unusable foot still returns true here; the infinite distance is what makes the callers'
    // bound reject it.
    if (!isSetPoint(m_position) || !std::isfinite(dist))
        dist = std::numeric_limits<double>::infinity();
    return true;
}

bool QEL_Vertex3dProjectionOperator::normalTest(QEL_Surface3d_ptr const& surface) const
{
    if (isUnset(m_parameter[0]) || isUnset(m_parameter[1]))
        return false;
    QEL_Surface3dPoint record;
    if (!surface->evalSurfacePointAt(m_parameter[0], m_parameter[1], record, 1, QEL_LIMIT_FROM_BELOW,
                                     QEL_LIMIT_FROM_BELOW))
        return false;
    // The evaluation is repeated with 4 in place of 1 only where the first record is not regular,
    // so ordinary points cost one evaluation.
    if (!record.isRegular() && !surface->evalSurfacePointAt(m_parameter[0], m_parameter[1], record, 4,
                                                            QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW))
        return false;
    const QEL_3dVector n = record.getNormal();
    // Written as a negated comparison so that a NaN length is refused together with a zero one.
    if (!isSetVector(n) || !(n * n > 0.0))
        return false;
    // For a normal line along Z through the origin, an input at (0.0005, 0, 5) passes and one at
    // (0.002, 0, 5) fails, however near the surface is.
    return QEL_Line3d(record.Position(), n).getDistanceTo(m_input) <= NEAR;
}

bool QEL_Vertex3dProjectionOperator::projectOnSurface(QEL_Surface3d_ptr const& surface)
{
    double dist;
    bool onSide;
    if (!footOnSurface(surface, m_extension, dist, onSide) || !(dist <= m_maxDistance))
        return false;
    // Inner feet need no test, and within 0.001 the normal says little. A point beside a flat
    // patch has its foot on the edge but lies off the normal there, so it is refused; one straight
    // above the edge is accepted.
    return !(onSide && dist > NEAR) || normalTest(surface);
}

bool QEL_Vertex3dProjectionOperator::projectOnFace(QEL_Face_ptr const& face)
{
    QEL_Surface3d_ptr const& surface = face->getSurface();
    if (surface.IsNull() || !face->isValid())
        return false;
    double dist = std::numeric_limits<double>::infinity();
    if (!m_skipLoops && !m_skipHoles) {
        if (m_directional) {
            if (!QEL_DistUtils::intersectionPoint(m_line, face, m_position, nullptr))
                return false;
            return m_input.Dist(m_position) <= m_maxDistance;
        }
        QEL_DistUtils::closestPoint(m_input, face, m_position, &m_parameter, &dist, nullptr);
        if (!isSetPoint(m_position) || !(dist <= m_maxDistance))
            return false;
        // No border information is requested from the face search, so each foot farther than 0.001
        // is tested, as it may have been stopped by a trimming loop.
        return dist <= NEAR || normalTest(surface);
    }
    bool onSide;
    // Extension applies only when the loops are skipped as well; if just the holes are skipped,
    // the outer loop still bounds the result. When both flags are set, skipping the loops wins.
    const bool hit = footOnSurface(surface, m_extension && m_skipLoops, dist, onSide);
    if (!m_skipLoops) {
        if (!hit || !moveIntoOuterLoop(face, dist))
            return false;
    } else if (!hit) {
        return false;
    }
    // Along a direction the hit need not be perpendicular, so the distance bound alone decides.
    if (m_directional)
        return dist <= m_maxDistance;
    if (!(dist <= m_maxDistance))
        return false;
    return dist <= NEAR || normalTest(surface);
}

bool QEL_Vertex3dProjectionOperator::moveIntoOuterLoop(QEL_Face_ptr const& face, double& dist)
{
    const QEL_FaceLoop_ptr loop = face->getOuterLoop();
    QEL_Curve2d_ptr curve;
    if (loop.IsNull() || !loop->createCurve(curve) || curve.IsNull() || !curve->isValid())
        return false;
    QEL_ListOfDouble parameters;
    ListOfQEL_2dPoint points;
    const QEL_Interval domain = curve->getDomain();
    QEL_ConstructionUtils::getDiscretization(curve, parameters, points, &domain, 0, 0, 0);
    if (points.size() < 2 || parameters.size() != points.size())
        return false;
    int index = 0;
    const int winding = QEL_PolylineUtils::computeWindingNumber(points, m_parameter, index, 1e-5);
    // Inside the loop the foot stays as it is, with dist unchanged. A foot on the polygon is
    // treated like one outside, because the samples only approximate the loop curve.
    if (winding != 0 && winding != QEL_PolylineUtils::ON_POLYGON)
        return true;
    // The nearest sampled place starts the exact search below, which could otherwise settle on a
    // distant part of the loop.
    const double start = nearestPolygonParameter(points, parameters, m_parameter);
    QEL_Curve3d_ptr onSurface;
    // The loop is lifted onto the surface so that distances are measured in space and not in the
    // parameter plane, where they can be distorted.
    onSurface.Create(new QEL_CurveOnSurface3d(curve, face->getSurface(), false, false));
    if (!onSurface->isValid())
        return false;
    QEL_Interval range = onSurface->getDomain();
    double t = start;
    double d = std::numeric_limits<double>::infinity();
    if (m_directional) {
        QEL_DistUtils::closestPoint(m_line, onSurface, start, range, m_position, &t, &d, nullptr);
        // Here d is the gap between the line and the loop, not the projection distance: a line
        // passing more than 0.001 from the loop is a miss, and dist is measured anew from the
        // input.
        if (!isSetPoint(m_position) || !(d <= NEAR))
            return false;
        dist = m_input.Dist(m_position);
    } else {
        QEL_DistUtils::closestPoint(m_input, onSurface, start, range, m_position, &t, &d, nullptr);
        if (!isSetPoint(m_position) || !std::isfinite(d))
            return false;
        dist = d;
    }
    // The lifted curve runs over this same parameter curve, so t gives the matching surface
    // parameter.
    m_parameter = curve->getPointAt(t, QEL_LIMIT_FROM_BELOW);
    return isSetPoint(QEL_3dPoint(m_parameter[0], m_parameter[1], 0.0));
}

bool QEL_Vertex3dProjectionOperator::projectOnMesh(QEL_MeshAdapter_ptr const& mesh)
{
    if (!mesh->isValid())
        return false;
    bool found;
    if (m_directional) {
        found = QEL_DistUtils::intersectionPoint(m_line, mesh, m_position, &m_meshParameter, true, false);
    } else {
        QEL_MeshAdapterParameter start;
        // The first search supplies the starting location for the second, which writes the result
        // members; found reports on the first.
        found = mesh->getClosestPoint(m_input, start);
        if (found) {
            double dist;
            QEL_DistUtils::closestPoint(m_input, mesh, start, true, m_position, &m_meshParameter, &dist, nullptr,
                                        nullptr);
        }
    }
    if (found || !m_extension)
        return found;
    // A miss is replaced by a point on a plane through the mesh point the search left; without
    // such a point or a normal there is no plane.
    if (!isSetPoint(m_position) || !m_meshParameter.isValid() || m_meshParameter.getFaceIndex() >= mesh->getFaceCount())
        return false;
    const QEL_3dVector N = mesh->getNormalAt(m_meshParameter);
    if (!isSetVector(N) || !(N * N > 0.0))
        return false;
    // Points from the mesh point to the input; each formula below moves the input until its offset
    // from the mesh point has no component along the chosen plane normal.
    const QEL_3dVector V = m_input - m_position;
    QEL_3dPoint moved;
    const QEL_3dVector& d = m_direction;
    if (m_directional && !m_boundaryPlane) {
        // The plane is perpendicular to the direction. With V = (3,0,4) and d = (0,0,2) the factor
        // is 8/4 = 2, and the point lands at (3,0,0) from the mesh point.
        moved = m_input - d * ((V * d) / (d * d));
    } else if (m_directional && !d.isOrthogonal(N, ORTHOGONAL_TOL)) {
        // Meets the tangent plane along the direction: for V = (0,0,2), d = (1,0,1) and N =
        // (0,0,1) the factor is 2, giving (-2,0,0) from the mesh point.
        moved = m_input - d * ((V * N) / (d * N));
    } else {
        // Reached without a direction, or with one nearly parallel to the tangent plane. The mesh
        // normal remains in use when no border normal can be found.
        QEL_3dVector n = N;
        if (!m_boundaryPlane) {
            const QEL_3dVector border = getBoundaryNormal(mesh, m_meshParameter);
            if (isSetVector(border) && border * border > 0.0)
                n = border;
        }
        moved = m_input - n * ((V * n) / (n * n));
    }
    // Checked before m_position is replaced, as the quotients above can overflow.
    if (!isSetPoint(moved))
        return false;
    m_position = moved;
    return true;
}

QEL_3dVector QEL_Vertex3dProjectionOperator::getBoundaryNormal(QEL_MeshAdapter_ptr const& mesh,
                                                               QEL_MeshAdapterParameter const& location) const
{
    QEL_3dVector normal = QEL_3dVector::Unset;
    if (mesh.IsNull() || location.getFaceIndex() >= mesh->getFaceCount())
        return normal;
    const QEL_MeshAdapter::MeshFace face = mesh->getFace(location.getFaceIndex());
    const size_t corner = location.getDominantIndex();
    // Corner indices run from 0 to 3; anything larger names no corner and must not index the face.
    if (!face.isValid() || corner > 3)
        return normal;
    const size_t vertex = face[corner];
    QEL_ListOfSizeType border;
    // Fewer than three points fix no plane, and the upper limit bounds the cost of the fit.
    if (vertex >= mesh->getVertexCount() || !mesh->isBoundaryVertex(vertex) || !mesh->getBoundary(vertex, border) ||
        border.size() < 3 || border.size() > MAX_BORDER)
        return normal;
    ListOfQEL_3dPoint points;
    mesh->getVertices(border, points);
    QEL_3dVector n;
    // A failed fit leaves the normal unset, which the caller detects.
    if (QEL_ConstructionUtils::evalRegressionPlaneNormal(points, n))
        normal = n;
    return normal;
}
