#pragma once

#include <cstddef>
#include <map>

#include "qel/foundation/ListOfNumbers.h"
#include "qel/foundation/MatrixOfNumbers.h"
#include "qel/geometry/MeshAdapter.h"
#include "qel/geometry/MeshAdapterParameter.h"
#include "qel/surfaces/detail/SurfaceOver.h"

class QEL_Transformation3d;

/// The twin of QEL_SurfaceOverSurface3d over a host's mesh: the original surface's points carried
/// onto the mesh along a fixed direction, along the original's normal (offset mode) or to the
/// closest mesh point, with the original's parameterisation. Sampling, spiral order and
/// acceptance are the twin's. Beyond the mesh border (nodes tolerated only with extension
/// permission) a point goes onto a plane through the nearest border point instead: the border
/// face's plane along the direction with boundary-plane use, else the plane normal to the
/// direction (parallel) or the border loop's regression plane (normal projection). The surface is
/// piecewise planar: second and higher partials are zero.
///
/// The mesh belongs to the host and is shared; copies clone the original and (unless smart) the
/// adapter. The border loops met so far and their plane normals are a cache that const queries
/// fill: one surface is used by one thread at a time.
class QEL_SurfaceOverMesh : public qel_detail::SurfaceOver {
    QEL_DECLARE_CLASS(QEL_SurfaceOverMesh, qel_detail::SurfaceOver)

    /// Invalid, with boundary-plane use.
    QEL_SurfaceOverMesh();
    /// Shares original and mesh; maxDistance at least 0.001 (also for NaN). The grid is prepared
    /// when both are valid (knotSampling as for QEL_SurfaceOverSurface3d); otherwise the surface
    /// stays invalid.
    QEL_SurfaceOverMesh(QEL_Surface3d_ptr const& original, QEL_MeshAdapter_ptr const& mesh, bool extensionPermission,
                        QEL_3dVector const& direction, double maxDistance, bool knotSampling,
                        bool boundaryPlaneUsage);
    /// The original cloned; the mesh adapter cloned when deep, else shared.
    ///@{
    QEL_SurfaceOverMesh(QEL_SurfaceOverMesh const& other, bool deep = true);
    QEL_SurfaceOverMesh& operator=(QEL_SurfaceOverMesh const& other);
    ///@}
    /// Releases original and mesh.
    ~QEL_SurfaceOverMesh() override;

    /// Original and mesh valid and the grid prepared.
    bool isValid() const override;
    /// A deep copy: original and mesh adapter cloned.
    QEL_Geometry_ptr clone() const override;
    /// A copy sharing the mesh adapter.
    QEL_Geometry_ptr cloneSmart() const;
    /// The mesh is the host's: always false, nothing changed.
    bool transform(QEL_Transformation3d const& trafo) override;
    /// Position and first partials; the rest zero. False, nothing written, at a location that is
    /// not valid, where the mesh has no normal or the original no partials.
    bool evaluate3d(double u, double v, double* out, std::size_t depth, QEL_LimitSide sideU,
                    QEL_LimitSide sideV) const override;
    /// The point alone; the unset point where evaluate3d fails.
    QEL_3dPoint getPointAt(double u, double v, QEL_LimitSide sideU = QEL_LIMIT_FROM_BELOW,
                           QEL_LimitSide sideV = QEL_LIMIT_FROM_BELOW) const override;
    using QEL_Surface3d::extend;
    using QEL_Surface3d::createIsoCurve;
    /// The original extended and the grid prepared anew, on a copy: false, nothing changed, when
    /// the copy does not prepare.
    bool extend(QEL_ParamDirection dir, QEL_Interval const& range) override;
    /// Offset mode: the original's iso curve on the original; else the original's iso curve over
    /// the mesh.
    bool createIsoCurve(QEL_ParamDirection dir, double t, QEL_Curve3d_ptr& curve) const override;

    /// Read-back: the mesh (shared), whether the border loops' planes are used, and per grid node its
    /// mesh location, whether it projects onto the mesh and the border it lies at; the border loops
    /// met so far and their plane normals.
    ///@{
    QEL_MeshAdapter_ptr const& getMesh() const { return m_mesh; }
    bool getBoundaryPlaneUsage() const { return m_boundaryPlaneUsage; }
    MatrixOfQEL_MeshAdapterParameter const& getMeshParameters() const { return m_meshParameters; }
    QEL_MatrixOfBool const& getNodeOnMesh() const { return m_nodeOnMesh; }
    QEL_MatrixOfSizeType const& getNodeBoundaryIndex() const { return m_nodeBoundaryIndex; }
    ListOfQEL_ListOfSizeType const& getBoundaryLoops() const { return m_boundaryLoops; }
    ListOfQEL_3dVector const& getBoundaryPlaneNormals() const { return m_boundaryPlaneNormals; }
    ///@}
    /// The mesh location at (u, v) with its point, whether it lies on the mesh and its border loop
    /// (written only where the normal projection leaves the mesh without boundary-plane use). At a
    /// node the stored entries. A location with no face, outputs untouched, outside the original's
    /// domain or for an invalid surface.
    QEL_MeshAdapterParameter getMeshParameterAt(double u, double v, QEL_3dPoint& point, bool& onMesh,
                                                std::size_t& boundaryIndex) const;
    /// The nearest node's location, point and flag; a fraction of exactly one half takes the
    /// lower node. A location with no face, outputs untouched, without a grid position.
    QEL_MeshAdapterParameter getAuxMeshParameter(double u, double v, QEL_3dPoint& point, bool& onMesh) const;

private:
    void prepareSurface(bool knotSampling);
    struct Plane;
    /// The plane that carries the point at a location: n, along which points move, and the
    /// normal a of the plane through the location's point; false when it cannot be formed.
    bool carrierPlane(bool onMesh, QEL_3dVector const& w, QEL_3dVector const& N, std::size_t loop,
                      Plane& plane) const;
    /// S carried onto the plane through Q0: the continuation beyond the border.
    bool continuePoint(QEL_3dPoint const& S, QEL_3dPoint const& Q0, QEL_MeshAdapterParameter const& location,
                       QEL_3dVector const& w, std::size_t loop, QEL_3dPoint& point) const;
    /// The point at (u, v) with its location, on-mesh flag and loop; false when invalid or where
    /// no point can be had.
    bool evaluatePoint(double u, double v, QEL_LimitSide sideU, QEL_LimitSide sideV, QEL_3dPoint& point,
                       QEL_MeshAdapterParameter& location, bool& onMesh, std::size_t& loop) const;
    /// The border loop of the location's dominant vertex, fetched and cached on first need.
    std::size_t getBoundaryIndex(QEL_MeshAdapterParameter const& location) const;
    /// Caches a loop (its plane normal unset) and answers its index.
    std::size_t appendLoop(QEL_ListOfSizeType const& loop) const;
    /// Caches every border loop of the mesh afresh.
    void fetchAllLoops() const;

    void reverseNodes(QEL_ParamDirection dir) override;
    void transposeNodes() override;
    void removeNodeLine(QEL_ParamDirection dir, bool first) override;
    void makeBorderLine(QEL_ParamDirection dir, double value) override;
    void insertBorderLine(QEL_ParamDirection dir, bool first) override;

    QEL_MeshAdapter_ptr m_mesh;
    bool m_boundaryPlaneUsage = true;
    MatrixOfQEL_MeshAdapterParameter m_meshParameters;
    QEL_MatrixOfBool m_nodeOnMesh;
    QEL_MatrixOfSizeType m_nodeBoundaryIndex;
    mutable ListOfQEL_3dVector m_boundaryPlaneNormals;
    mutable ListOfQEL_ListOfSizeType m_boundaryLoops;
    /// The first loop of every vertex met in a loop.
    mutable std::map<std::size_t, std::size_t> m_loopOfVertex;
    /// The border line of a trim between makeBorderLine and insertBorderLine.
    ///@{
    ListOfQEL_MeshAdapterParameter m_borderLocations;
    ListOfQEL_3dPoint m_borderPoints;
    QEL_ListOfBool m_borderOnMesh;
    QEL_ListOfSizeType m_borderLoops;
    ///@}
};
QEL_DECLARE_SMART_POINTER(QEL_SurfaceOverMesh)
QEL_DECLARE_LIST(QEL_SurfaceOverMesh_ptr)
