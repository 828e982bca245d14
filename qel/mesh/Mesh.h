#pragma once

#include <cstddef>

#include "qel/foundation/PointNets.h"
#include "qel/geometry/Geometry3d.h"
#include "qel/math/3dPoint.h"
#include "qel/math/3fPoint.h"
#include "qel/mesh/MeshHandles.h"
#include "qel/mesh/MeshItems.h"

class QEL_BoundingBox3d;
class QEL_MeshIndexedForm;
class QEL_Transformation3d;

/// The library's polygon mesh in half-edge form: vertices, half-edges and faces in three lists
/// of their own, linked by plain pointers and reached from outside through stamped handles.
///
/// - A face is a cycle of half-edges; each half-edge stores its end vertex, its face, the next
///   half-edge of that face and, across an edge shared with another face, its opposite.
/// - Items are never destroyed by editing: taking a face out leaves it and its half-edges (and
///   vertices no face uses any more) unused in the lists until a clean-up removes them. Only
///   clean-ups change the stamp of a kind, so a handle that passes its check names a live item.
/// - Six counters (unused vertices, border and unused half-edges, triangles, quads and unused
///   faces) are kept current by every edit; counts never scan the lists.
/// - The adding operations are const and change the mutable lists, counters and items.
/// - One thread at a time, const access included.
class QEL_Mesh : public QEL_Geometry3d {
    QEL_DECLARE_CLASS(QEL_Mesh, QEL_Geometry3d)

    /// Initial capacities of the item lists of a new mesh: 256 vertices, 128 faces, 1536 half-edges.
    ///@{
    static const std::size_t DEFAULT_INITIAL_VERTEXLIST_SIZE;
    static const std::size_t DEFAULT_INITIAL_FACELIST_SIZE;
    static const std::size_t DEFAULT_INITIAL_HALFEDGELIST_SIZE;
    ///@}

    /// An empty mesh with the default list capacities.
    QEL_Mesh();
    /// A quad for every cell of the grid: vertex r * C + c stands at point (r, c), and the cell
    /// with lower corner (r-1, c-1) runs (r-1, c-1), (r, c-1), (r, c), (r-1, c).
    explicit QEL_Mesh(const MatrixOfQEL_3dPoint& points);
    /// The (n-1)^2 triangles of a triangle grid of edge size n; vertex t stands at point t.
    explicit QEL_Mesh(const TriangleGridOfQEL_3dPoint& points);
    /// Destroys every item.
    ~QEL_Mesh() override;

    /// A mesh is not copied.
    ///@{
    QEL_Mesh(const QEL_Mesh&) = delete;
    QEL_Mesh& operator=(const QEL_Mesh&) = delete;
    ///@}

    /// Geometry. A mesh is valid as soon as it has a vertex, used or not; it is not copied
    /// through the geometry interface (clone is empty). The box covers every vertex, used or
    /// not; transform moves positions only (normals and surface parameters stay).
    ///@{
    bool isValid() const override;
    QEL_Geometry_ptr clone() const override;
    bool getBoundingBox(QEL_BoundingBox3d& box) const override;
    bool transform(QEL_Transformation3d const& trafo) override;
    ///@}

    /// Handle rules: current stamp of the kind, this mesh, an item. The used tests add the
    /// item's category (a vertex with an outgoing half-edge, a half-edge with face, end and
    /// next, a face with a first half-edge).
    ///@{
    bool checkVertexHandle(const QEL_MeshVertexHandle& h) const;
    bool checkEdgeHandle(const QEL_MeshEdgeHandle& h) const;
    bool checkFaceHandle(const QEL_MeshFaceHandle& h) const;
    bool isUsedVertexHandle(const QEL_MeshVertexHandle& h) const;
    bool isUsedEdgeHandle(const QEL_MeshEdgeHandle& h) const;
    bool isUsedFaceHandle(const QEL_MeshFaceHandle& h) const;
    ///@}

    /// Building. A new vertex is unused until a face uses it; the point is rounded to floats.
    ///@{
    QEL_MeshVertexHandle addVertex(const QEL_3dPoint& point) const;
    QEL_MeshVertexHandle addVertex(const QEL_3fPoint& point) const;
    ///@}
    /// A face is linked as given, or reversed when its vertex order conflicts with its
    /// neighbours. The empty handle, with the mesh unchanged, for a handle that does not pass,
    /// fewer than three vertices, or a conflict in both orientations. An edge that already has
    /// faces on both sides gets no third: the new half-edge along it stays on the border.
    ///@{
    QEL_MeshFaceHandle addTriangle(const QEL_MeshVertexHandle& a, const QEL_MeshVertexHandle& b,
                                   const QEL_MeshVertexHandle& c) const;
    QEL_MeshFaceHandle addQuad(const QEL_MeshVertexHandle& a, const QEL_MeshVertexHandle& b,
                               const QEL_MeshVertexHandle& c, const QEL_MeshVertexHandle& d) const;
    QEL_MeshFaceHandle addFace(const ListOfQEL_MeshVertexHandle& vertices) const;
    ///@}

    /// Counts. The flag adds the unused items of the kind.
    ///@{
    std::size_t getVertexCount(bool withUnused);
    std::size_t getHalfEdgeCount(bool withUnused);
    std::size_t getFaceCount(bool withUnused);
    std::size_t getBorderEdgeCount();
    std::size_t getTriangleCount();
    std::size_t getQuadCount();
    std::size_t getUnusedVertexCount();
    std::size_t getUnusedHalfEdgeCount();
    std::size_t getUnusedFaceCount();
    ///@}

    /// Handles by list position (order of creation, shifted by clean-ups). The out handle always
    /// gets the current stamp and this mesh; its item is null at or beyond the list's end, and
    /// the result false.
    ///@{
    bool getVertexHandle(std::size_t position, QEL_MeshVertexHandle& handle) const;
    bool getFaceHandle(std::size_t position, QEL_MeshFaceHandle& handle) const;
    ///@}
    /// Position of the vertex in the list, whatever the stamp; (size_t)-2 when it is not there or
    /// the handle is of another mesh.
    std::size_t getVertexIndex(const QEL_MeshVertexHandle& h) const;

    /// Vertex data. Outputs are written only on success.
    /// The vertex position; false for a handle that does not pass.
    bool getVertexLocation(const QEL_MeshVertexHandle& h, QEL_3fPoint& location) const;
    /// Moves the vertex to the point rounded to floats; normals and surface parameters stay.
    /// False, and nothing changed, for a handle that does not pass or a point with a coordinate
    /// that is not finite or the unset value.
    bool setVertexLocation(const QEL_MeshVertexHandle& h, const QEL_3dPoint& location);
    /// Whether the vertex carries a surface parameter or a normal, and their values; false for a
    /// handle that does not pass or a vertex without one. setSurfaceParameter stores or replaces
    /// the parameter; false for a handle that does not pass.
    ///@{
    bool hasSurfaceParameter(const QEL_MeshVertexHandle& h) const;
    bool hasVertexNormal(const QEL_MeshVertexHandle& h) const;
    bool getSurfaceParameter(const QEL_MeshVertexHandle& h, QEL_2dPoint& parameter) const;
    bool getVertexNormal(const QEL_MeshVertexHandle& h, QEL_3dVector& normal) const;
    bool setSurfaceParameter(const QEL_MeshVertexHandle& h, const QEL_2dPoint& parameter);
    ///@}
    /// Stores or replaces the vertex normal; false for a handle that does not pass. Stored as
    /// given, not normalised.
    bool setVertexNormal(const QEL_MeshVertexHandle& h, const QEL_3dVector& normal);
    /// Removes the vertex's surface parameter or normal, true also when it had none; false for a
    /// handle that does not pass.
    ///@{
    bool removeSurfaceParameter(const QEL_MeshVertexHandle& h);
    bool removeVertexNormal(const QEL_MeshVertexHandle& h);
    ///@}
    /// Removes the surface parameters or normals of every vertex; returns how many there were.
    ///@{
    std::size_t removeAllSurfaceParameter();
    std::size_t removeAllVertexNormals();
    ///@}

    /// Adjacency. Lists are emptied once the handle passed and stay untouched otherwise; an
    /// unused item gives an empty list.
    /// The end vertex, then the start vertex.
    bool getAdjacentVertices(const QEL_MeshEdgeHandle& h, ListOfQEL_MeshVertexHandle& vertices) const;
    /// Cycle order, from the start vertex of the first half-edge.
    ///@{
    bool getAdjacentVertices(const QEL_MeshFaceHandle& h, ListOfQEL_MeshVertexHandle& vertices) const;
    bool getAdjacentEdges(const QEL_MeshFaceHandle& h, ListOfQEL_MeshEdgeHandle& edges) const;
    ///@}
    /// One half-edge per edge at the vertex: the outgoing ones reached turning forward, then, at
    /// a border, the incoming ones reached turning back.
    bool getAdjacentEdges(const QEL_MeshVertexHandle& h, ListOfQEL_MeshEdgeHandle& edges) const;
    /// The half-edge's face, then the opposite's.
    bool getAdjacentFaces(const QEL_MeshEdgeHandle& h, ListOfQEL_MeshFaceHandle& faces) const;
    /// The faces around the vertex in sweep order, each once (also one that holds the vertex at
    /// two corners).
    bool getAdjacentFaces(const QEL_MeshVertexHandle& h, ListOfQEL_MeshFaceHandle& faces) const;
    /// The number of vertices (and so of edges) of the face; 0 for a handle that does not pass or
    /// an unused face.
    ///@{
    std::size_t getAdjacentVertexCount(const QEL_MeshFaceHandle& h) const;
    std::size_t getAdjacentEdgeCount(const QEL_MeshFaceHandle& h) const;
    ///@}
    /// The length of getAdjacentEdges' list; (size_t)-1 for a handle that does not pass, 0 for an
    /// unused vertex.
    std::size_t getAdjacentEdgeCount(const QEL_MeshVertexHandle& h) const;
    /// The length of getAdjacentFaces' list; 0 for a handle that does not pass or an unused
    /// vertex.
    std::size_t getAdjacentFaceCount(const QEL_MeshVertexHandle& h) const;
    /// Whether the half-edge has a face but no opposite; false for a handle that does not pass.
    bool isBorderEdge(const QEL_MeshEdgeHandle& h) const;
    /// Whether the face's cycle passes the vertex; false unless both handles pass and both items
    /// are used.
    bool isVertexOfFace(const QEL_MeshVertexHandle& vertex, const QEL_MeshFaceHandle& face) const;
    /// The vertex steps places after the given one in the face's cycle (wrapping); false for 0
    /// steps.
    bool getNextVertexOfFace(const QEL_MeshFaceHandle& face, const QEL_MeshVertexHandle& vertex,
                             QEL_MeshVertexHandle& next, std::size_t steps) const;
    /// Longest edge in float arithmetic; -1.0 for a handle that does not pass or an unused face.
    double getMaxEdgeLength(const QEL_MeshFaceHandle& h) const;

    /// Clean-up. unuseFace takes a face out without destroying anything (no stamp changes);
    /// removeFace then clears every unused item. False for a handle that does not pass; a face
    /// unused already gives true.
    ///@{
    bool unuseFace(const QEL_MeshFaceHandle& h);
    bool removeFace(const QEL_MeshFaceHandle& h);
    ///@}
    /// Destroys every item and raises every stamp; the lists keep their room.
    void clearAll();
    /// The clear functions return how many items they destroyed and raise their kind's stamp
    /// when that is not 0.
    ///@{
    std::size_t clearUnusedVertices();
    std::size_t clearUnusedEdges();
    std::size_t clearUnusedFaces();
    ///@}
    /// All three clear functions, vertices first.
    void clearUnused();

    /// Subdivision. New vertices come from addVertex and must be unused; replaced faces and
    /// half-edges stay in the lists, unused, until a clean-up. A refusal changes nothing; a
    /// failure after the mesh began to change keeps what was done.
    /// Splits the face along the segment between two of its vertices that are not neighbours on
    /// it. out[0] begins with the new half-edge from the first vertex to the second, out[1] with
    /// the one running back. Raises the edge stamp.
    bool subdivideFace(const QEL_MeshFaceHandle& face, const QEL_MeshVertexHandle (&vertices)[2],
                       QEL_MeshFaceHandle (&out)[2]);
    /// Quads along their shorter diagonal (a tie along corners 0 and 2), larger faces fanned from
    /// the end of their first half-edge; the faces present at the start are visited. Returns how
    /// many faces were split.
    std::size_t subdivideAllFacesIntoTriangles();
    /// A fan of triangles (w_i, w_i+1, vertex) around the new vertex.
    bool subdivideFaceTriangular(const QEL_MeshFaceHandle& face, const QEL_MeshVertexHandle& vertex,
                                 ListOfQEL_MeshFaceHandle& faces);
    /// Quads (c_k, mid k, centre, mid k-1) around the new centre. Entry k of mids is the midpoint
    /// of the edge from corner k to corner k+1: a used vertex must already lie on the face between
    /// those corners, an unused one is inserted into the edge (and into the neighbour across it,
    /// which is fanned from it when triangulateNeighbours is set).
    bool subdivideFaceRectangular(const QEL_MeshFaceHandle& face, const QEL_MeshVertexHandle& centre,
                                  const ListOfQEL_MeshVertexHandle& mids, ListOfQEL_MeshFaceHandle& faces,
                                  bool triangulateNeighbours);

    /// Indexed export: used vertices, edges and used faces by export number. False, with the
    /// form untouched, only when a count exceeds the form's 32-bit range.
    bool getIndexedForm(QEL_MeshIndexedForm& form);

private:
    bool subdivideHalfEdge(QEL_MeshHalfEdge* h, QEL_MeshVertex* v, bool triangulateOwn, bool triangulateOpposite);
    bool subdivideFace(QEL_MeshFace* f, QEL_MeshVertex* const (&vertices)[2], QEL_MeshFace* (&out)[2]);
    bool subdivideFaceIntoTriangles(QEL_MeshFace* f, QEL_MeshVertex* v, ListOfQEL_MeshFaceHandle& faces);
    /// Replaces h (from s to e) in its face by two new half-edges s-v and v-e, which the face's
    /// counters follow; h becomes unused. Returns the half-edge arriving at v.
    QEL_MeshHalfEdge* splitInFace(QEL_MeshHalfEdge* h, QEL_MeshHalfEdge* prev, QEL_MeshVertex* v,
                                  QEL_MeshHalfEdge* a, QEL_MeshHalfEdge* b);
    /// Faces change their vertex count: the triangle and quad counters follow.
    void recountFaceKind(std::size_t before, std::size_t after);
    /// The half-edge of the face's cycle that ends at v, or null.
    QEL_MeshHalfEdge* arrivingAt(const QEL_MeshFace* f, const QEL_MeshVertex* v) const;
    /// Gives the used items of each kind their export numbers, in list order.
    void prepareExport() const;

    friend struct qel_detail::MeshAudit;

    QEL_MeshFace* addNewFace(std::size_t n, QEL_MeshVertex* const* vertices) const;
    bool prepareHalfedgesForFace(QEL_MeshFace* face, std::size_t n, QEL_MeshVertex* const* vertices,
                                 QEL_MeshHalfEdge* const* halfEdges, bool reversed) const;
    /// The opposite of h (from s to e) in the fan around e, or null; sets conflict when the
    /// first half-edge met that ends at a vertex of the new face does not end at s.
    QEL_MeshHalfEdge* findPartner(QEL_MeshHalfEdge* h, QEL_MeshVertex* s, QEL_MeshVertex* e, std::size_t n,
                                  QEL_MeshHalfEdge* const* halfEdges, bool& conflict) const;
    /// Pairs border half-edges that run along one edge in opposite directions, when exactly two
    /// do. The triangle grid needs it: its second pass closes gaps between faces that meet only
    /// at pinch vertices, where no walk around a vertex reaches the partner.
    void pairBorderGaps() const;
    /// addFace for n vertex handles.
    QEL_MeshFaceHandle addFaceOf(std::size_t n, const QEL_MeshVertexHandle* const* handles) const;
    /// A handle of the item with its kind's current stamp and this mesh.
    ///@{
    QEL_MeshVertexHandle makeVertexHandle(QEL_MeshVertex* v) const;
    QEL_MeshEdgeHandle makeEdgeHandle(QEL_MeshHalfEdge* e) const;
    QEL_MeshFaceHandle makeFaceHandle(QEL_MeshFace* f) const;
    ///@}

    QEL_MeshHalfEdge* getPreviousHalfEdge(const QEL_MeshHalfEdge* h) const;
    QEL_MeshVertex* getStartVertex(const QEL_MeshHalfEdge* h) const;
    bool isVertexOfFace(const QEL_MeshHalfEdge* h, const QEL_MeshVertex* v) const;
    static bool isUsed(const QEL_MeshVertex* v);
    static bool isUsed(const QEL_MeshHalfEdge* h);
    static bool isUsed(const QEL_MeshFace* f);
    std::size_t countVerticesOfFace(const QEL_MeshFace* f) const;
    /// The stored vertex count, counted first when it is not counted yet.
    std::size_t storedVertexCount(QEL_MeshFace* f) const;
    /// Recount the counters of a kind from its list.
    ///@{
    void countVertexCategories();
    void countHalfEdgeCategories();
    void countFaceCategories();
    ///@}
    /// Walks around v as the vertex sweeps do: outgoing gets every half-edge taken that leaves v
    /// (forward), incoming every one that arrives at v (backward).
    template <class Outgoing, class Incoming>
    void sweep(const QEL_MeshVertex* v, Outgoing&& outgoing, Incoming&& incoming) const;
    /// The sweep with one visitor for both directions.
    template <class Visit>
    void sweepEdges(const QEL_MeshVertex* v, Visit&& visit) const;
    /// The faces around v in sweep order, each visited once.
    template <class Visit>
    void sweepFaces(const QEL_MeshVertex* v, Visit&& visit) const;
    /// Calls visit for every half-edge of the cycle from first, reading each next before the
    /// visit.
    template <class Visit>
    void forEachOfCycle(QEL_MeshHalfEdge* first, Visit&& visit) const
    {
        QEL_MeshHalfEdge* x = first;
        const std::size_t limit = walkLimit();
        for (std::size_t step = 0; x && step < limit; ++step) {
            QEL_MeshHalfEdge* next = x->m_next;
            visit(x);
            x = next;
            if (x == first)
                break;
        }
    }
    /// A bound on every walk, so that no walk runs for ever.
    std::size_t walkLimit() const { return m_halfEdges.size() + 1; }

    /// The fresh vertices (count of them) are known to belong to no face but f: when they lose
    /// their last face, no search for another fan of faces around them is needed.
    bool unuseFace(QEL_MeshFace* f, const QEL_MeshVertex* const* fresh = nullptr, std::size_t freshCount = 0);

    mutable int m_vertexStamp = 0;
    mutable int m_edgeStamp = 0;
    mutable int m_faceStamp = 0;
    mutable ListOfQEL_MeshVertex_ptr m_vertices;
    mutable ListOfQEL_MeshFace_ptr m_faces;
    mutable ListOfQEL_MeshHalfEdge_ptr m_halfEdges;
    mutable std::size_t m_unusedVertexCount = 0;
    mutable std::size_t m_borderHalfEdgeCount = 0;
    mutable std::size_t m_unusedHalfEdgeCount = 0;
    mutable std::size_t m_triangleCount = 0;
    mutable std::size_t m_quadCount = 0;
    mutable std::size_t m_unusedFaceCount = 0;
};
QEL_DECLARE_SMART_POINTER(QEL_Mesh)
