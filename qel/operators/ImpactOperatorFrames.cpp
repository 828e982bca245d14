/*
 * Builds a local coordinate frame at a point of a curve, polyline curve, surface, mesh or vertex,
 * and prepares the reference data that binding works from. Except for a vertex, which gets the
 * world axes, an eval_cs overload starts from derivatives or mesh edges and passes a frame that
 * fails isSolvable to fallBack. getReferenceDiscretization fills lists with one entry per
 * reference object. takeReferenceNormals then reads the cuboids from that pass, so it has to run
 * second.
 */
#include <cmath>

#include "qel/geometry/Curve3dPoint.h"
#include "qel/geometry/Surface3dPoint.h"
#include "qel/math/Unset.h"
#include "qel/operators/ImpactOperator.h"
#include "qel/utils/ConstructionUtils.h"

namespace {

// Compared with squared lengths, so a vector counts as short below a length of about 1.22e-4.
constexpr double SHORT_AXIS = 1.490116119385e-8;
// Also compared with a squared length: an axis must be longer than about 0.707 to be kept by
// fallBack.
constexpr double LONG_AXIS = 0.5;
constexpr double FLATNESS = 0.05;
constexpr size_t MIN_SAMPLES = 11;

bool isUsable(const QEL_3dVector& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && !(v == QEL_3dVector::Unset);
}

// An axis that is unset or not finite makes the frame as unusable as a flat one.
bool isSolvable(const QEL_CoordinateSystem3d& cs)
{
    return isUsable(cs.Axis(0)) && isUsable(cs.Axis(1)) && isUsable(cs.Axis(2)) && cs.isRegular();
}

bool isLong(const QEL_3dVector& v) { return isUsable(v) && v.LengthSqr() > LONG_AXIS; }

// Keeps a long axis 0 (or, when allowed, a long axis 1) and completes it right-handed; else
// the world axes at the same origin.
void fallBack(QEL_CoordinateSystem3d& cs, bool tryAxis1)
{
    // These references write straight into cs and leave its origin alone. The axis that is kept
    // also keeps its length; only the two new axes are normalized.
    QEL_3dVector& a0 = cs.Axis(0);
    QEL_3dVector& a1 = cs.Axis(1);
    QEL_3dVector& a2 = cs.Axis(2);
    if (isLong(a0)) {
        a1 = a0.perpendicular();
        a2 = CrossProduct(a0, a1);
        a1.normalize();
        a2.normalize();
    } else if (tryAxis1 && isLong(a1)) {
        a0 = -a1.perpendicular();
        a2 = CrossProduct(a0, a1);
        a0.normalize();
        a2.normalize();
    } else {
        a0 = QEL_3dVector::XAxis;
        a1 = QEL_3dVector::YAxis;
        a2 = QEL_3dVector::ZAxis;
    }
}

// Tangent, the in-plane (or principal) normal, and their cross product.
void curveFrame(const QEL_Curve3dPoint& p, const QEL_3dVector& dir, bool curvature, QEL_CoordinateSystem3d& cs)
{
    const QEL_3dVector t = p.Derivative(1);
    // With t = (2,0,0) and dir = (0,0,1), a1 becomes (0,2,0) and a2 becomes (0,0,4). After
    // normalizing, axis 2 points along dir, while axis 0 stays the raw tangent of length 2.
    QEL_3dVector a1 = CrossProduct(dir, t);
    // A dir that is zero or parallel to the tangent ends up here. The negated comparison also
    // catches NaN, which a plain "less than" would let through.
    if (!(a1.LengthSqr() >= SHORT_AXIS))
        a1 = curvature ? p.getCurvatureVector() : t.perpendicular();
    QEL_3dVector a2 = CrossProduct(t, a1);
    a1.normalize();
    a2.normalize();
    cs = QEL_CoordinateSystem3d(p.Position(), t, a1, a2);
    // Axis 1 has just been normalized and could pass isLong however short the tangent is, so only
    // the tangent may be kept here.
    if (!isSolvable(cs))
        fallBack(cs, false);
}

void worldAxesAt(const QEL_3dPoint& origin, QEL_CoordinateSystem3d& cs)
{
    cs = QEL_CoordinateSystem3d(origin, QEL_3dVector::XAxis, QEL_3dVector::YAxis, QEL_3dVector::ZAxis);
}

} // namespace

void QEL_ImpactOperator::eval_cs(const QEL_Curve3d_ptr& curve, const double& t, const QEL_3dVector& dir,
                                 QEL_CoordinateSystem3d& cs)
{
    // The second derivative is requested because curveFrame may need the curvature vector.
    curveFrame(curve->getCurvePointAt(t, 2, QEL_LIMIT_FROM_BELOW), dir, true, cs);
}

void QEL_ImpactOperator::eval_cs(const QEL_PolylineCurve3d_ptr& curve, const double& t, const QEL_3dVector& dir,
                                 QEL_CoordinateSystem3d& cs)
{
    // Polyline segments have no curvature, so one derivative is enough and curveFrame takes any
    // perpendicular of the tangent instead.
    curveFrame(curve->getCurvePointAt(t, 1, QEL_LIMIT_FROM_BELOW), dir, false, cs);
}

void QEL_ImpactOperator::eval_cs(const QEL_Surface3d_ptr& surface, const QEL_2dPoint& uv, QEL_CoordinateSystem3d& cs)
{
    const QEL_Surface3dPoint p = surface->getSurfacePointAt(uv.x, uv.y, 1, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW);
    // Axes 0 and 1 are the raw partial derivatives, so their lengths reflect the parametrization
    // of the surface.
    cs = QEL_CoordinateSystem3d(p.Position(), p.Derivative(1, 0), p.Derivative(0, 1), p.getNormal());
    if (!isSolvable(cs))
        fallBack(cs, true);
}

void QEL_ImpactOperator::eval_cs(const QEL_MeshAdapter_ptr& mesh, const QEL_MeshAdapterParameter& p,
                                 QEL_CoordinateSystem3d& cs)
{
    double w[4];
    size_t corners[3] = {0, 1, 2};
    p.fetchBarycentricCoordinates(w);
    p.fetchSubTriangleVertexIndices(corners);
    const QEL_3dPoint origin = mesh->getPointAt(p);
    QEL_MeshAdapter::MeshFace face;
    if (!mesh->fetchFace(p.getFaceIndex(), face) || !face.isValid()) {
        worldAxesAt(origin, cs);
        return;
    }
    // The corner of largest weight is left out so that the edges do not shrink near a corner.
    size_t k = 0;
    // The triangle formed by the origin and the other two corners has w[k] times the full area, so
    // picking the largest weight keeps at least a third of it. On a tie the earlier corner wins.
    for (size_t j = 1; j < 3; ++j)
        if (w[corners[j]] > w[corners[k]])
            k = j;
    QEL_3dPoint q1;
    QEL_3dPoint q2;
    // Stepping cyclically from k keeps the winding of the triangle, so axis 2 points to the same
    // side whichever corner is left out. For k = 1 the edges run to corners 2 and 0.
    if (!mesh->fetchVertex(face[corners[(k + 1) % 3]], q1) || !mesh->fetchVertex(face[corners[(k + 2) % 3]], q2)) {
        worldAxesAt(origin, cs);
        return;
    }
    const QEL_3dVector a0 = q1 - origin;
    const QEL_3dVector a1 = q2 - origin;
    QEL_3dVector a2 = CrossProduct(a0, a1);
    a2.normalize();
    cs = QEL_CoordinateSystem3d(origin, a0, a1, a2);
    if (!isSolvable(cs))
        fallBack(cs, true);
}

void QEL_ImpactOperator::eval_cs(const QEL_Vertex3d_ptr& vertex, QEL_CoordinateSystem3d& cs)
{
    worldAxesAt(vertex->getPoint(), cs);
}

void QEL_ImpactOperator::getReferenceDiscretization(ListOfQEL_ListOfDouble* const parameters,
                                                    ListOfListOfQEL_3dPoint& points, ListOfMatrixOfQEL_3dPoint& nets,
                                                    ListOfQEL_BoundingCuboid& cuboids) const
{
    const size_t n = m_referenceObjects.size();
    parameters[0].resize(n);
    parameters[1].resize(n);
    points.resize(n);
    nets.resize(n);
    cuboids.resize(n);
    const double tol = 10 * QEL_Geometry3d::ROUGH_CLOSENESS_TOLERANCE;
    for (size_t r = 0; r < n; ++r) {
        // Surfaces, faces and multi faces share one base pointer so that a single sampling branch
        // serves all three.
        QEL_Geometry3d_ptr sheet;
        if (!m_referenceSurfaces[r].IsNull())
            sheet = m_referenceSurfaces[r];
        else if (!m_referenceFaces[r].IsNull())
            sheet = m_referenceFaces[r];
        else if (!m_referenceMultiFaces[r].IsNull())
            sheet = m_referenceMultiFaces[r];
        // Curves fill parameters[0] and points, sheets fill both parameter lists and nets, and the
        // remaining kinds get a cuboid only. A reference of no known kind keeps its entries as
        // resize left them.
        if (!m_referenceCurves[r].IsNull()) {
            QEL_ConstructionUtils::getDiscretization(m_referenceCurves[r], parameters[0][r], points[r], nullptr,
                                                     MIN_SAMPLES, 0, 0);
            QEL_ConstructionUtils::evalBoundingCuboid(points[r], cuboids[r], tol);
        } else if (!sheet.IsNull()) {
            QEL_ConstructionUtils::getDiscretization(sheet, parameters[0][r], parameters[1][r], nets[r], nullptr,
                                                     nullptr, MIN_SAMPLES, MIN_SAMPLES, 0, 0, 0, 0);
            QEL_ConstructionUtils::evalBoundingCuboid(nets[r], cuboids[r], tol);
        } else if (!m_referenceVertices[r].IsNull()) {
            QEL_ConstructionUtils::evalBoundingCuboid(m_referenceVertices[r]->getPoint(), cuboids[r], tol);
        } else if (!m_referencePolylines[r].IsNull()) {
            if (!m_referencePolylines[r]->getPolyline().IsNull())
                QEL_ConstructionUtils::evalBoundingCuboid(*m_referencePolylines[r]->getPolyline(), cuboids[r], tol);
        } else if (!m_referenceMeshes[r].IsNull()) {
            QEL_ConstructionUtils::evalBoundingCuboid(*m_referenceMeshes[r], cuboids[r], tol);
        }
    }
}

void QEL_ImpactOperator::takeReferenceNormals(const ListOfQEL_BoundingCuboid& cuboids)
{
    const size_t n = m_referenceObjects.size();
    m_referenceNormals.resize(n);
    for (size_t r = 0; r < n; ++r) {
        QEL_3dVector& normal = m_referenceNormals[r];
        // Zero stands for "no normal" and stays for references that are not curves or not flat
        // enough.
        normal = QEL_3dVector::Zero;
        if (m_referenceCurves[r].IsNull() && m_referencePolylines[r].IsNull())
            continue;
        const QEL_BoundingCuboid& box = cuboids[r];
        // With an axis 0 of length 10, an axis 2 of 0.4 counts as flat and one of 0.6 does not.
        // The strict comparison also rejects a box collapsed to a point, since 0 < 0 is false.
        if (!(box.Axis(2).Length() < FLATNESS * box.Axis(0).Length()))
            continue;
        const QEL_3dVector c = CrossProduct(box.Axis(0), box.Axis(1));
        // A straight curve has a box without width, so its cross product vanishes and no plane can
        // be derived from it. The test also prevents a division by zero.
        if (isUsable(c) && c.LengthSqr() >= SHORT_AXIS)
            normal = c / c.Length();
    }
}
