#pragma once

#include "qel/curves/Polyline3d.h"
#include "qel/foundation/ListOfNumbers.h"
#include "qel/geometry/MeshAdapter.h"
#include "qel/math/3dPoint.h"
#include "qel/operators/GeoBaseOperator.h"

/// Selects the connected region of mesh faces around a picked point whose normals stay within an
/// angle of the picked face's normal, and replaces, extends or reduces a face list kept from run
/// to run by it. The selection comes back as a sub-mesh made by the host's adapter (the native
/// adapter makes none), with its complement and outer boundary.
class QEL_MeshSubsetOperator : public QEL_GeoBaseOperator {
public:
    QEL_MeshSubsetOperator();
    ~QEL_MeshSubsetOperator() override;

    /// The mesh to select from (shared, never changed).
    void setReferenceAdapter(QEL_MeshAdapter_ptr& adapter) { m_reference = adapter; }
    /// The picked point (default the origin) and the largest normal angles (radians) of a
    /// selection (default 5 degrees) and of a subtraction (default 1 degree). Each angle is
    /// stored only when in [0, a right angle).
    void setRefNormalSelection(const QEL_3dPoint& pick, double selectionAngle, double subtractionAngle);
    /// true (the default) adds the region to a kept face list; false with subtraction off
    /// replaces the list by it.
    void setMergeMode(bool merge) { m_merge = merge; }
    /// Removes the region from the kept face list (default false). Subtracting switches merging off.
    void setSubtractMode(bool subtract);
    /// Replaces the kept face list (face indices of the reference mesh).
    void setResultFaceList(const QEL_ListOfSizeType& faces) { m_faces = faces; }
    /// The kept face list.
    void getResultFaceList(QEL_ListOfSizeType& faces) const { faces = m_faces; }

    /// Grows the region around the face nearest the pick and combines it with the face list;
    /// true when the adapter made a sub-mesh of the list. The result is dropped first; a failure
    /// before the combination keeps the face list.
    bool run() override;
    /// The sub-mesh of the face list made by the last run; empty when it made none.
    QEL_MeshAdapter_ptr getResult() const { return m_result; }
    /// The faces of the reference mesh that are not in the list; empty without a reference or when
    /// the adapter makes no sub-mesh.
    QEL_MeshAdapter_ptr getInverseMesh() const;
    /// The first boundary of the result.
    QEL_Polyline3d_ptr getOuterBoundary() const;

protected:
    /// Breadth-first growth from the start face over neighbours whose normals are similar to the
    /// start face's; false when a neighbour query fails (the region as far as grown).
    bool findNeighbouredFaces(size_t startFace, QEL_ListOfSizeType& region, double cosLimit);
    /// Dot product of the two stored normals (as they are) at least cosLimit.
    bool haveSimiliarFaceNormals(size_t face1, size_t face2, double cosLimit) const;

private:
    QEL_MeshAdapter_ptr m_reference;
    bool m_merge = true;
    bool m_subtract = false;
    double m_selectionAngle = 0.08726646259971647;
    double m_subtractionAngle = 0.017453292519943295;
    QEL_3dPoint m_pick = QEL_3dPoint::Origin;
    QEL_ListOfSizeType m_faces;
    QEL_MeshAdapter_ptr m_result;
};
