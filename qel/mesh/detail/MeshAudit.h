#pragma once

#include <cstddef>
#include <string>

class QEL_Mesh;
class QEL_MeshVertex;
class QEL_MeshEdgeHandle;
class QEL_MeshFace;
class QEL_MeshFaceHandle;
class QEL_MeshVertexHandle;

namespace qel_detail {

/// Structural self-check of a mesh, for tests and fuzzing: the four invariants of the linking
/// and the six counters against a fresh recount. Only splitEdge changes the mesh.
struct MeshAudit {
    struct Counts {
        std::size_t unusedVertices = 0;
        std::size_t borderHalfEdges = 0;
        std::size_t unusedHalfEdges = 0;
        std::size_t triangles = 0;
        std::size_t quads = 0;
        std::size_t unusedFaces = 0;
        std::size_t vertices = 0;
        std::size_t halfEdges = 0;
        std::size_t faces = 0;
        bool operator==(const Counts& o) const;
    };

    /// The cached counters and list sizes as they stand.
    static Counts cached(const QEL_Mesh& mesh);
    /// The same, counted from the items.
    static Counts recount(const QEL_Mesh& mesh);
    /// The stamps of vertices, edges and faces.
    static void stamps(const QEL_Mesh& mesh, int& vertex, int& edge, int& face);
    /// The vertex behind a handle, whatever the handle's state (null for the empty handle).
    static const QEL_MeshVertex* vertexOf(const QEL_MeshVertexHandle& h);
    /// The face behind a handle alike.
    static const QEL_MeshFace* faceOf(const QEL_MeshFaceHandle& h);
    /// The mesh's own edge split (v into the edge of h, fanning the faces on request) for handles
    /// that pass; false otherwise.
    static bool splitEdge(QEL_Mesh& mesh, const QEL_MeshEdgeHandle& h, const QEL_MeshVertexHandle& v,
                          bool triangulateOwn, bool triangulateOpposite);
    /// Empty when every invariant holds and the counters match; otherwise the first fault found.
    static std::string check(const QEL_Mesh& mesh);
};

} // namespace qel_detail
