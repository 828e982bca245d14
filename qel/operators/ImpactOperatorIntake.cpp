/*
 * Takes in the reference and geometry objects, sorts them by kind into parallel arrays that share
 * the index of the object, and hands curves and surfaces to the topologies. A reference fills at
 * most one kind slot, while a geometry face or multi face also fills the surface slot with its
 * underlying surface. Either setter calls init once both sides have objects and otherwise empties
 * m_pointReference. The set_pos overloads write single points back, and the info getters report
 * what the topologies found.
 */
#include "qel/math/Unset.h"
#include "qel/operators/ImpactOperator.h"
#include "qel/utils/MeasureUtils.h"

namespace {

constexpr double SEAM_TOLERANCE = 1.490116119385e-8;
constexpr int NO_SEAM = 2147483646;

// Null entries are objects of no known kind.
bool isKind(const QEL_Geometry3d_ptr& object, const char* name)
{
    return !object.IsNull() && object->IsAKindOf(name);
}

} // namespace

void QEL_ImpactOperator::clearReferenceEntry(size_t r)
{
    // resize keeps entries from an earlier call. Without this reset, a slot that used to hold a
    // curve would still be non-null after the object became a mesh, and the curve tests elsewhere
    // would win.
    m_referenceCurves[r].Clear();
    m_referenceSurfaces[r].Clear();
    m_referenceFaces[r].Clear();
    m_referenceMultiFaces[r].Clear();
    m_referenceVertices[r].Clear();
    m_referencePolylines[r].Clear();
    m_referenceMeshes[r].Clear();
}

// The first kind that matches decides: a polyline curve is never a curve reference.
void QEL_ImpactOperator::sortReference(size_t r)
{
    // An object that matches no kind, or a null one, leaves the whole entry empty; later steps
    // then pass over it.
    const QEL_Geometry3d_ptr& object = m_referenceObjects[r];
    if (isKind(object, "QEL_Vertex3d"))
        m_referenceVertices[r] = object;
    else if (isKind(object, "QEL_PolylineCurve3d"))
        m_referencePolylines[r] = object;
    else if (isKind(object, "QEL_MeshAdapter"))
        m_referenceMeshes[r] = object;
    else if (isKind(object, "QEL_Curve3d"))
        m_referenceCurves[r] = object;
    else if (isKind(object, "QEL_Surface3d"))
        m_referenceSurfaces[r] = object;
    else if (isKind(object, "QEL_Face"))
        m_referenceFaces[r] = object;
    else if (isKind(object, "QEL_MultiFace"))
        m_referenceMultiFaces[r] = object;
}

void QEL_ImpactOperator::setReferenceObjects(const ListOfQEL_Geometry3d_ptr& references)
{
    m_referenceObjects = references;
    // All per-kind arrays get the same length, because other methods test several of them at the
    // same index without checking sizes.
    const size_t n = m_referenceObjects.size();
    m_referenceCurves.resize(n);
    m_referenceSurfaces.resize(n);
    m_referenceFaces.resize(n);
    m_referenceMultiFaces.resize(n);
    m_referenceVertices.resize(n);
    m_referencePolylines.resize(n);
    m_referenceMeshes.resize(n);
    m_referenceNormals.resize(n);
    for (size_t r = 0; r < n; ++r) {
        clearReferenceEntry(r);
        m_referenceNormals[r] = QEL_3dVector::Zero;
        sortReference(r);
    }
    // The empty list means all references. This call and the next read the kind slots, so they
    // must follow the sorting loop.
    updateOutsideEvaluation(QEL_ListOfSizeType());
    takeReferenceExtents();
    // setGeometryObjects makes the mirrored test, so the two setters can be called in either order
    // and the second one triggers init.
    if (n > 0 && m_geometryObjects.size() > 0)
        init();
    else
        m_pointReference.RemoveAll(false);
}

void QEL_ImpactOperator::takeReferenceExtents()
{
    // Both extents start as unset and stay so unless there is exactly one reference and it has a
    // surface. Each direction is measured separately, so one can be set while the other is not.
    m_referenceExtents[0] = m_referenceExtents[1] = QEL_UNSET;
    if (m_referenceObjects.size() != 1)
        return;
    QEL_Surface3d_ptr surface = m_referenceSurfaces[0];
    if (surface.IsNull() && !m_referenceFaces[0].IsNull())
        surface = m_referenceFaces[0]->getSurface();
    if (surface.IsNull() && !m_referenceMultiFaces[0].IsNull())
        surface = m_referenceMultiFaces[0]->getSurface();
    if (surface.IsNull())
        return;
    for (int d = 0; d < 2; ++d) {
        const QEL_ParamDirection dir = d == 0 ? QEL_PARAM_U : QEL_PARAM_V;
        QEL_Curve3d_ptr iso;
        // The length is taken along the iso curve at the middle of the domain, so for a tapered
        // surface it is the value at mid-parameter and not a maximum.
        const double mid = surface->getDomain(dir).getMid();
        if (!isUnset(mid) && surface->createIsoCurve(dir, mid, iso) && !iso.IsNull())
            m_referenceExtents[d] = QEL_MeasureUtils::getArcLength(iso, nullptr);
    }
}

void QEL_ImpactOperator::updateOutsideEvaluation(const QEL_ListOfSizeType& references)
{
    // An empty list selects every reference. With three references and the list {2, 7}, entry 2 is
    // updated and 7 is skipped as out of range.
    const size_t n = references.size() == 0 ? m_referenceObjects.size() : references.size();
    for (size_t k = 0; k < n; ++k) {
        const size_t r = references.size() == 0 ? k : references[k];
        if (r >= m_referenceObjects.size())
            continue;
        // Only curves and plain surfaces are switched; faces, multi faces, polylines, meshes and
        // vertices are left as they are.
        if (!m_referenceCurves[r].IsNull())
            m_referenceCurves[r]->enableOutsideEvaluation(m_extensionUsage);
        else if (!m_referenceSurfaces[r].IsNull())
            m_referenceSurfaces[r]->enableOutsideEvaluation(QEL_PARAM_BOTH, m_extensionUsage);
    }
}

void QEL_ImpactOperator::clearGeometryEntry(size_t i)
{
    m_geometryNurbsCurves[i].Clear();
    m_geometryNurbsSurfaces[i].Clear();
    m_geometryFaces[i].Clear();
    m_geometryMultiFaces[i].Clear();
    m_geometryVertices[i].Clear();
    m_geometryPolylines[i].Clear();
    m_geometryMeshes[i].Clear();
    // A curve later overwrites only direction 0 of the knot and seam data, so direction 1 must be
    // reset here to hold nothing from an earlier surface.
    m_trivialOuterLoop[i] = false;
    for (int d = 0; d < 2; ++d) {
        m_inputKnotVectors[d][i] = QEL_KnotVector();
        m_seamContinuity[d][i] = NO_SEAM;
    }
}

void QEL_ImpactOperator::takeSurface(size_t i, const QEL_NurbsSurface3d_ptr& surface)
{
    // Faces come through here too, so code that has to tell a face from a plain surface must test
    // the face slots first.
    m_geometryNurbsSurfaces[i] = surface;
    for (int d = 0; d < 2; ++d) {
        const QEL_ParamDirection dir = d == 0 ? QEL_PARAM_U : QEL_PARAM_V;
        // This is the input state. Rebinding copies it into the working knot vectors each time, so
        // it must not be changed by later degree changes.
        m_inputKnotVectors[d][i] = surface->getKnotVector(dir);
        m_seamContinuity[d][i] = surface->getSeamContinuity(dir, SEAM_TOLERANCE);
    }
}

void QEL_ImpactOperator::sortGeometry(size_t i)
{
    const QEL_Geometry3d_ptr& object = m_geometryObjects[i];
    if (isKind(object, "QEL_Vertex3d")) {
        m_geometryVertices[i] = object;
    } else if (isKind(object, "QEL_PolylineCurve3d")) {
        m_geometryPolylines[i] = object;
    } else if (isKind(object, "QEL_MeshAdapter")) {
        QEL_MeshAdapter_ptr mesh(object);
        // Results are written to a mesh vertex by vertex, so a mesh that cannot be changed is not
        // taken and its entry stays empty.
        if (mesh->isMutable())
            m_geometryMeshes[i] = mesh;
    } else if (isKind(object, "QEL_NurbsCurve3d")) {
        // Only NURBS curves and surfaces are accepted as geometry, whereas references may be
        // curves or surfaces of any type.
        QEL_NurbsCurve3d_ptr curve(object);
        m_geometryNurbsCurves[i] = curve;
        m_inputKnotVectors[0][i] = curve->getKnotVector();
        m_seamContinuity[0][i] = curve->getSeamContinuity(SEAM_TOLERANCE);
    } else if (isKind(object, "QEL_NurbsSurface3d")) {
        takeSurface(i, QEL_NurbsSurface3d_ptr(object));
    } else if (isKind(object, "QEL_Face")) {
        QEL_Face_ptr face(object);
        const QEL_NurbsSurface3d_ptr surface(face->getSurface());
        // Returning before any slot is written leaves the entry empty, so reinit and
        // feedTopologies skip the object.
        if (surface.IsNull())
            return;
        // A failed crop is not an error and the face is used as it is. Cropping comes before the
        // loop test so that the test sees its result.
        if (m_cropping)
            (void)face->crop();
        m_trivialOuterLoop[i] = face->hasTrivialOuterLoop(0.0);
        m_geometryFaces[i] = face;
        takeSurface(i, surface);
    } else if (isKind(object, "QEL_MultiFace")) {
        QEL_MultiFace_ptr faces(object);
        const QEL_NurbsSurface3d_ptr surface(faces->getSurface());
        if (surface.IsNull())
            return;
        if (m_cropping)
            (void)faces->crop();
        // Two or more faces never count as trivial, even if each one covers its own region fully.
        // Testing the count first also avoids asking for face 0 when there is none.
        m_trivialOuterLoop[i] = faces->getFaceCount() == 1 && faces->hasTrivialOuterLoop(0, 0.0);
        m_geometryMultiFaces[i] = faces;
        takeSurface(i, surface);
    }
}

void QEL_ImpactOperator::setGeometryObjects(const ListOfQEL_Geometry3d_ptr& objects)
{
    m_geometryObjects = objects;
    const size_t m = m_geometryObjects.size();
    m_geometryNurbsCurves.resize(m);
    m_geometryNurbsSurfaces.resize(m);
    m_geometryFaces.resize(m);
    m_geometryMultiFaces.resize(m);
    m_geometryVertices.resize(m);
    m_geometryPolylines.resize(m);
    m_geometryMeshes.resize(m);
    m_trivialOuterLoop.resize(m);
    for (int d = 0; d < 2; ++d) {
        m_inputKnotVectors[d].resize(m);
        m_seamContinuity[d].resize(m);
    }
    for (size_t i = 0; i < m; ++i) {
        // Clearing comes first because sortGeometry writes only the slots of the matching kind.
        clearGeometryEntry(i);
        sortGeometry(i);
    }
    if (m > 0 && m_referenceObjects.size() > 0)
        init();
    else
        m_pointReference.RemoveAll(false);
    // Runs in both cases, so the topologies follow the new geometry even while there are no
    // references.
    feedTopologies();
}

void QEL_ImpactOperator::feedTopologies()
{
    ListOfQEL_Curve3d_ptr curves;
    ListOfQEL_Geometry3d_ptr entities;
    // These lists map a position in a topology back to the geometry index. For a vertex, a curve,
    // a face and another curve, the curve list becomes {1, 3} and the surface list {2}, so curve
    // unit 1 is geometry object 3.
    m_curveTopologyObjects.RemoveAll(false);
    m_surfaceTopologyObjects.RemoveAll(false);
    for (size_t i = 0; i < m_geometryObjects.size(); ++i) {
        if (!m_geometryPolylines[i].IsNull() || !m_geometryNurbsCurves[i].IsNull()) {
            curves.Append(QEL_Curve3d_ptr(m_geometryObjects[i]));
            m_curveTopologyObjects.Append(i);
            continue;
        }
        QEL_Geometry3d_ptr entity;
        // Faces go before surfaces because a face entry also holds its surface; the other order
        // would hand over the surface without its trims.
        if (!m_geometryFaces[i].IsNull())
            entity = m_geometryFaces[i];
        else if (!m_geometryMultiFaces[i].IsNull())
            entity = m_geometryMultiFaces[i];
        else if (!m_geometryNurbsSurfaces[i].IsNull())
            entity = m_geometryNurbsSurfaces[i];
        else
            continue;
        // The entity and its index must be appended together, or all later units would map to the
        // wrong object.
        entities.Append(entity);
        m_surfaceTopologyObjects.Append(i);
    }
    m_curveTopology.setCurves(curves);
    m_surfaceTopology.setFaceEntities(entities, true);
    // The topologies receive their input even when evaluation is switched off.
    if (m_topology)
        evaluateTopologies();
}

void QEL_ImpactOperator::set_pos(ListOfQEL_3dPoint& points, size_t index, const QEL_3dPoint& point)
{
    // An index beyond the end is ignored here, while the polyline and mesh overloads pass it on to
    // setVertex unchecked.
    if (index < points.size())
        points[index] = point;
}

void QEL_ImpactOperator::set_pos(MatrixOfQEL_3dPoint& net, size_t index, const QEL_3dPoint& point)
{
    // The net is addressed by one running index over all its points, not by row and column.
    if (index < net.size())
        net[index] = point;
}

void QEL_ImpactOperator::set_pos(QEL_PolylineCurve3d& polyline, size_t index, const QEL_3dPoint& point)
{
    polyline.setVertex(index, point);
}

void QEL_ImpactOperator::set_pos(QEL_MeshAdapter& mesh, size_t index, const QEL_3dPoint& point)
{
    mesh.setVertex(index, point);
}

void QEL_ImpactOperator::getBorderInfo(ListOfQEL_3dPoint& points, QEL_ListOfInt& codes) const
{
    // Both topologies write to the same two lists, the curves first, so the order of these calls
    // and their last arguments belong together.
    m_curveTopology.getBorderInfo(points, codes, false);
    m_surfaceTopology.getBorderInfo(points, codes, true);
}

void QEL_ImpactOperator::getNeighborhoodInfo(ListOfQEL_3dPoint& points, QEL_ListOfInt& codes) const
{
    m_curveTopology.getNeighborhoodInfo(points, codes, false);
    m_surfaceTopology.getNeighborhoodInfo(points, codes, true);
}

namespace {

// Topology unit indices to geometry indices; an index the topology should not give is marked
// as none rather than read beyond the list.
void toGeometryIndices(QEL_ListOfSizeType (&units)[2], size_t rows, const QEL_ListOfSizeType& objects)
{
    // The indices are replaced in place, so this may run only once per query; a second run would
    // treat geometry indices as units. With objects = {2, 5}, unit 1 becomes 5 and unit 7 becomes
    // the marker.
    for (auto& column : units) {
        for (size_t k = 0; k < rows && k < column.size(); ++k)
            column[k] = column[k] < objects.size() ? objects[column[k]] : static_cast<size_t>(-2);
    }
}

} // namespace

void QEL_ImpactOperator::getNeighborhoodInfo(QEL_SurfaceTopologyNeighborhoodInfo& info) const
{
    m_surfaceTopology.getNeighborhoodInfo(info);
    toGeometryIndices(info.unit, info.size(), m_surfaceTopologyObjects);
}
