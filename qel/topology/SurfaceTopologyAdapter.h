#pragma once

#include <cstddef>

#include "qel/geometry/Geometry3d.h"
#include "qel/geometry/Surface3d.h"
#include "qel/math/2dPoint.h"
#include "qel/topology/SurfaceTopology.h"

class QEL_BoundingBox3d;

/// A numbered set of face entities (surfaces, faces, multi-faces) that touch along their borders,
/// with the face a path continues on when it leaves one. Implementations answer getNeighbor from
/// their own topology; getNeighborLight is a geometric search any implementation gets for free.
class QEL_SurfaceTopologyAdapter : public QEL_Geometry3d {
    QEL_DECLARE_CLASS(QEL_SurfaceTopologyAdapter, QEL_Geometry3d)

    QEL_SurfaceTopologyAdapter() = default;
    /// Copying is for derived adapters; there is no content to copy here.
    ///@{
    QEL_SurfaceTopologyAdapter(QEL_SurfaceTopologyAdapter const& other) : QEL_Geometry3d(other) {}
    QEL_SurfaceTopologyAdapter& operator=(QEL_SurfaceTopologyAdapter const& other)
    {
        QEL_Geometry3d::operator=(other);
        return *this;
    }
    ///@}
    ~QEL_SurfaceTopologyAdapter() override;

    // The declaration order is the virtual table: keep it.

    /// Whether the adapter has faces to answer for.
    bool isValid() const override = 0;
    /// A copy of the adapter; empty where an adapter is not copied this way.
    QEL_Geometry_ptr clone() const override = 0;
    /// The union of the boxes of the faces that give one; false when not valid.
    bool getBoundingBox(QEL_BoundingBox3d& box) const override;
    /// Moves the faces; false when they cannot be moved.
    bool transform(QEL_Transformation3d const& trafo) override = 0;
    /// The number of faces, numbered from 0.
    virtual size_t getFaceCount() const = 0;
    /// The box of one face; false for a face out of range or without one.
    virtual bool getBoundingBox(size_t face, QEL_BoundingBox3d& box) const = 0;
    /// The entity of one face; empty for a face out of range.
    virtual QEL_Geometry3d_ptr getFaceEntity(size_t face) const = 0;
    /// The entity itself for a surface, the surface of a face or multi-face, else empty.
    virtual QEL_Surface3d_ptr getSurface(size_t face) const;
    /// The continuity of the crossing, -1 without neighbour (outputs then face, (size_t)-2, uv).
    virtual int getNeighbor(size_t face, QEL_2dPoint const& uv, QEL_2dVector const& dir, size_t& face2,
                            size_t& subFace, QEL_2dPoint& uv2) const = 0;
    /// The neighbour found in space: 1 when the normals agree within 0.1 degree, else 0; -1 without
    /// neighbour or for a uv or dir that is not usable (outputs then face, (size_t)-2, uv).
    virtual int getNeighborLight(size_t face, QEL_2dPoint const& uv, QEL_2dVector const& dir, size_t& face2,
                                 size_t& subFace, QEL_2dPoint& uv2) const;
};
QEL_DECLARE_SMART_POINTER(QEL_SurfaceTopologyAdapter)

/// The adapter over a shared surface topology, which it keeps alive.
class QEL_NativeSurfaceTopologyAdapter : public QEL_SurfaceTopologyAdapter {
    QEL_DECLARE_CLASS(QEL_NativeSurfaceTopologyAdapter, QEL_SurfaceTopologyAdapter)

    /// An adapter of the topology (shared); getTopology hands it back.
    explicit QEL_NativeSurfaceTopologyAdapter(QEL_SurfaceTopology_ptr const& topology) : m_topology(topology) {}
    /// Releases the topology.
    ~QEL_NativeSurfaceTopologyAdapter() override;

    /// Whether the topology is set and valid.
    bool isValid() const override;
    /// Empty: an adapter is not copied this way.
    QEL_Geometry_ptr clone() const override;
    /// The topology's box; false without a topology.
    bool getBoundingBox(QEL_BoundingBox3d& box) const override;
    /// Moves the shared topology and its entities.
    bool transform(QEL_Transformation3d const& trafo) override;
    /// The topology's answers: QEL_SurfaceTopology::getFaceCount, getBoundingBox, getFaceEntity,
    /// getSurface and getNeighbor; 0, false, empty or -1 without a topology.
    ///@{
    size_t getFaceCount() const override;
    bool getBoundingBox(size_t face, QEL_BoundingBox3d& box) const override;
    QEL_Geometry3d_ptr getFaceEntity(size_t face) const override;
    QEL_Surface3d_ptr getSurface(size_t face) const override;
    int getNeighbor(size_t face, QEL_2dPoint const& uv, QEL_2dVector const& dir, size_t& face2, size_t& subFace,
                    QEL_2dPoint& uv2) const override;
    ///@}

    /// The topology the adapter answers from (shared).
    QEL_SurfaceTopology_ptr const& getTopology() const { return m_topology; }

private:
    QEL_SurfaceTopology_ptr m_topology;
};
QEL_DECLARE_SMART_POINTER(QEL_NativeSurfaceTopologyAdapter)
