#pragma once

#include "qel/geometry/Geometry3d.h"
#include "qel/geometry/MeshAdapter.h"
#include "qel/geometry/MeshAdapterParameter.h"
#include "qel/geometry/Surface3d.h"
#include "qel/geometry/Vertex.h"
#include "qel/math/2dPoint.h"
#include "qel/math/3dPoint.h"
#include "qel/math/Line.h"
#include "qel/operators/GeoBaseOperator.h"

class QEL_Face_ptr;

/// Projects one point onto the first of a list of surfaces, faces and meshes that gives an
/// acceptable projection: along a direction, or to the closest point when no direction is set.
/// Faces may be taken without their holes or without any trimming; with extension permission a
/// projection may fall beside a surface's domain, and a mesh miss is replaced by a point on a plane
/// through the nearest mesh point. Progress codes: 2 unset input, 3 empty base, 4 no base gave a
/// projection. After a failed run the results hold what the last attempt wrote.
class QEL_Vertex3dProjectionOperator : public QEL_GeoBaseOperator {
public:
    QEL_Vertex3dProjectionOperator();
    ~QEL_Vertex3dProjectionOperator() override;

    /// The point to project (default unset: a run fails).
    void setInputPosition(QEL_3dPoint const& position) { m_input = position; }
    /// The vertex's point as the input; an empty pointer makes the input unset.
    void setInputVertex(QEL_Vertex3d_ptr const& vertex);
    /// The surfaces, faces and meshes to project onto, tried in order (shared).
    void setProjectionBase(ListOfQEL_Geometry3d_ptr const& base) { m_base = base; }
    /// Unset, or of squared length at most 1.490116119385e-08: closest-point projection.
    void setProjectionDirection(QEL_3dVector const& direction) { m_direction = direction; }
    /// The largest distance of an accepted projection from the input (default no bound); at least
    /// 0.001 (also for NaN); meshes ignore it.
    void setMaxDistance(double distance);
    /// Take faces as their whole surfaces, without trimming (default false).
    void setSkipLoops(bool skip) { m_skipLoops = skip; }
    /// Take faces without their holes (default false).
    void setSkipHoles(bool skip) { m_skipHoles = skip; }
    /// Let a projection fall beside a surface's domain, and replace a mesh miss by a point on a
    /// plane through the nearest mesh point (default false).
    void setExtensionPermission(bool permission) { m_extension = permission; }
    /// For a replaced mesh miss, the mesh's tangent plane there (default true) rather than a plane
    /// across the mesh border.
    void setBoundaryPlaneUsage(bool usage) { m_boundaryPlane = usage; }

    /// Projects the input onto the base, element after element, until one gives an acceptable
    /// projection; whether one did (progress codes above otherwise).
    bool run() override;

    /// A new vertex at the result position on every call.
    QEL_Vertex3d_ptr getResult() const;
    /// The projected point (the origin before any run).
    QEL_3dPoint getResultPosition() const { return m_position; }
    /// The surface parameter of the projected point on a surface or face (the origin before any).
    QEL_2dPoint getResultSurfaceParameter() const { return m_parameter; }
    /// The location of the projected point on a mesh.
    QEL_MeshAdapterParameter getResultMeshParameter() const { return m_meshParameter; }

private:
    bool projectOnSurface(QEL_Surface3d_ptr const& surface);
    bool projectOnFace(QEL_Face_ptr const& face);
    bool projectOnMesh(QEL_MeshAdapter_ptr const& mesh);
    /// The foot on the surface (extension variants when asked); dist receives the distance of a
    /// closest point, sides the domain sides of its foot. False for a directional miss.
    bool footOnSurface(QEL_Surface3d_ptr const& surface, bool extension, double& dist, bool& onSide);
    /// The input within 0.001 of the surface normal line at the result parameter.
    bool normalTest(QEL_Surface3d_ptr const& surface) const;
    /// The result parameter moved onto the outer loop of the face when it lies outside it.
    bool moveIntoOuterLoop(QEL_Face_ptr const& face, double& dist);
    /// The regression normal of the border through the located face's dominant vertex; unset
    /// without a border of 3 to 200 vertices.
    QEL_3dVector getBoundaryNormal(QEL_MeshAdapter_ptr const& mesh, QEL_MeshAdapterParameter const& location) const;

    QEL_3dVector m_direction = QEL_3dVector::Unset;
    double m_maxDistance;
    bool m_skipLoops = false;
    bool m_skipHoles = false;
    QEL_3dPoint m_input = QEL_3dPoint::Unset;
    ListOfQEL_Geometry3d_ptr m_base;
    bool m_extension = false;
    bool m_boundaryPlane = true;
    QEL_3dPoint m_position = QEL_3dPoint::Origin;
    QEL_2dPoint m_parameter = QEL_2dPoint::Origin;
    QEL_MeshAdapterParameter m_meshParameter;
    /// Per run: whether the projection runs along the direction, and its line through the input.
    ///@{
    bool m_directional = false;
    QEL_Line3d m_line;
    ///@}
};
