// Random subdivisions of random meshes: faces of 3 to 6 vertices from a small pool, then edge
// splits, diagonal splits, fans, triangular and rectangular splits with new, used, stale and
// foreign vertices, the whole-mesh triangulation and the indexed export. After every step the
// linking invariants and the counters against a recount hold; a refused diagonal or edge split
// changes nothing; the export's edge references chain head to tail around every face.
#include "FuzzInput.h"
#include "qel/mesh/Mesh.h"
#include "qel/mesh/MeshIndexedForm.h"
#include "qel/mesh/detail/MeshAudit.h"

namespace {

using Audit = qel_detail::MeshAudit;

// Tested before Subject::vertex() adds one, with the eight vertices of the starting pool counted
// in: at 39 a draw still adds, at 40 it hands back a default handle.
constexpr size_t kMaxVertices = 40;
constexpr int kMaxSteps = 60;

void audit(const QEL_Mesh& mesh)
{
    const std::string fault = Audit::check(mesh);
    if (!fault.empty()) {
        std::fprintf(stderr, "mesh fault: %s\n", fault.c_str());
        std::abort();
    }
}

bool sameStamps(const QEL_Mesh& a, int v, int e, int f)
{
    int v2 = 0, e2 = 0, f2 = 0;
    Audit::stamps(a, v2, e2, f2);
    return v == v2 && e == e2 && f == f2;
}

struct Subject {
    QEL_Mesh mesh;
    QEL_Mesh foreign;
    QEL_MeshVertexHandle stale;

    QEL_MeshVertexHandle vertex(FuzzInput& in)
    {
        QEL_MeshVertexHandle h;
        // Ten of the sixteen values, 6 to 15, reach the default case and pick from the mesh; three
        // add a vertex, and one each gives a default, a foreign and the stale handle.
        switch (in.byte() % 16) {
        case 0: return QEL_MeshVertexHandle();
        case 1: foreign.getVertexHandle(0, h); return h;
        case 2: return stale;
        case 3:
        case 4:
        case 5:
            if (mesh.getVertexCount(true) < kMaxVertices)
                return mesh.addVertex(QEL_3dPoint(in.number(), in.number(), in.number()));
            return h;
        // The bound is one above the count, so with 8 vertices the index runs from 0 to 8, and 8
        // asks for a vertex that does not exist; h then goes to the caller as the call leaves it.
        default: mesh.getVertexHandle(in.index(mesh.getVertexCount(true) + 1), h); return h;
        }
    }
    QEL_MeshFaceHandle face(FuzzInput& in)
    {
        QEL_MeshFaceHandle f;
        mesh.getFaceHandle(in.index(mesh.getFaceCount(true) + 1), f);
        return f;
    }
};

void checkExport(QEL_Mesh& mesh)
{
    QEL_MeshIndexedForm form;
    FUZZ_CHECK(mesh.getIndexedForm(form));
    FUZZ_CHECK(static_cast<size_t>(form.vertexCount) == mesh.getVertexCount(false));
    FUZZ_CHECK(static_cast<size_t>(form.faceCount) == mesh.getFaceCount(false));
    for (int e = 0; e < form.edgeCount; ++e) {
        FUZZ_CHECK(form.edges[e].firstVertex >= 0 && form.edges[e].firstVertex < form.vertexCount);
        FUZZ_CHECK(form.edges[e].secondVertex >= 0 && form.edges[e].secondVertex < form.vertexCount);
    }
    for (int f = 0; f < form.faceCount; ++f) {
        const QEL_FaceByEdgeIndex& face = form.faces[f];
        FUZZ_CHECK(face.edgeCount >= 3);
        for (int k = 0; k < face.edgeCount; ++k) {
            // References are signed and count from 1, so 0 is refused and edge r sits at abs(r) -
            // 1. The remainder makes the last edge meet the first: with 4 edges, k = 3 pairs with
            // 0.
            const int r = face.edges[k];
            const int s = face.edges[(k + 1) % face.edgeCount];
            FUZZ_CHECK(r != 0 && std::abs(r) <= form.edgeCount && s != 0 && std::abs(s) <= form.edgeCount);
            const QEL_EdgeByVertexIndex& a = form.edges[std::abs(r) - 1];
            const QEL_EdgeByVertexIndex& b = form.edges[std::abs(s) - 1];
            // A positive reference runs from firstVertex to secondVertex, a negative one back.
            // With edges[2] = (5, 9) and edges[6] = (4, 9), r = 3 ends at 9 and s = -7 starts at
            // 9, so they chain.
            FUZZ_CHECK((r > 0 ? a.secondVertex : a.firstVertex) == (s > 0 ? b.firstVertex : b.secondVertex));
        }
    }
    QEL_MeshIndexedForm copy(form);
    // The copy needs an array of its own, since both forms are destroyed at the end of this
    // function. Without faces the two pointers may be equal, for instance both null, so they are
    // not compared.
    FUZZ_CHECK(copy.faceCount == form.faceCount && (form.faceCount == 0 || copy.faces != form.faces));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    Subject s;
    s.foreign.addVertex(QEL_3dPoint(0, 0, 0));
    for (size_t i = 0; i < 8; ++i)
        s.mesh.addVertex(QEL_3dPoint(in.number(), in.number(), in.number()));
    s.mesh.getVertexHandle(0, s.stale);
    // Faces from the pool first.
    const size_t faces = in.index(10);
    for (size_t f = 0; f < faces; ++f) {
        ListOfQEL_MeshVertexHandle vs;
        // Vertices are drawn with repetition, so a list of 3 to 6 may name one twice. What
        // addFace() returns is ignored: a refused list just leaves the mesh with fewer faces.
        const size_t n = 3 + in.index(4);
        for (size_t k = 0; k < n; ++k) {
            QEL_MeshVertexHandle h;
            s.mesh.getVertexHandle(in.index(8), h);
            vs.Append(h);
        }
        s.mesh.addFace(vs);
    }
    audit(s.mesh);

    for (int step = 0; step < kMaxSteps && !in.empty(); ++step) {
        const Audit::Counts before = Audit::cached(s.mesh);
        int sv = 0, se = 0, sf = 0;
        Audit::stamps(s.mesh, sv, se, sf);
        switch (in.byte() % 8) {
        case 0: {
            QEL_MeshFaceHandle f = s.face(in);
            const QEL_MeshVertexHandle pair[2] = {s.vertex(in), s.vertex(in)};
            QEL_MeshFaceHandle out[2];
            // Read before the split, after which f is no longer used. Both ends of the diagonal
            // belong to both parts, hence n + 2: a hexagon gives 4 + 4 or 3 + 5, which is 8 either
            // way.
            const size_t n = s.mesh.getAdjacentVertexCount(f);
            if (s.mesh.subdivideFace(f, pair, out)) {
                FUZZ_CHECK(!f.isUsed() && out[0].isUsed() && out[1].isUsed());
                FUZZ_CHECK(s.mesh.getAdjacentVertexCount(out[0]) + s.mesh.getAdjacentVertexCount(out[1]) == n + 2);
            } else {
                // The new vertices drawn for the pair are the only change a refusal leaves.
                Audit::Counts now = Audit::cached(s.mesh);
                FUZZ_CHECK(now.faces == before.faces && now.halfEdges == before.halfEdges);
                FUZZ_CHECK(now.triangles == before.triangles && now.quads == before.quads);
                FUZZ_CHECK(sameStamps(s.mesh, sv, se, sf));
            }
            break;
        }
        case 1: {
            QEL_MeshFaceHandle f = s.face(in);
            ListOfQEL_MeshEdgeHandle edges;
            if (!s.mesh.getAdjacentEdges(f, edges) || edges.size() == 0)
                break;
            const QEL_MeshEdgeHandle e = edges[in.index(edges.size())];
            const QEL_MeshVertexHandle v = s.vertex(in);
            // Taken after s.vertex(), which may itself add a vertex; compared with before, a clean
            // refusal would look like a change.
            const Audit::Counts ready = Audit::cached(s.mesh);
            const bool own = in.byte() % 2, opposite = in.byte() % 2;
            if (!Audit::splitEdge(s.mesh, e, v, own, opposite) && !own && !opposite)
                FUZZ_CHECK(Audit::cached(s.mesh) == ready);
            break;
        }
        case 2: {
            QEL_MeshFaceHandle f = s.face(in);
            const QEL_MeshVertexHandle v = s.vertex(in);
            ListOfQEL_MeshFaceHandle out;
            const size_t n = s.mesh.getAdjacentVertexCount(f);
            // Must be read before the call, because a success makes v a used vertex. One triangle
            // per side comes out, so a quad gives 4.
            const bool fresh = v.isValid() && !v.isUsed();
            if (s.mesh.subdivideFaceTriangular(f, v, out))
                FUZZ_CHECK(fresh && out.size() == n);
            break;
        }
        case 3: {
            QEL_MeshFaceHandle f = s.face(in);
            const QEL_MeshVertexHandle centre = s.vertex(in);
            ListOfQEL_MeshVertexHandle mids;
            const size_t m = in.index(7);
            // Often the face's own vertices, so that used midpoints in and out of place occur.
            ListOfQEL_MeshVertexHandle own;
            s.mesh.getAdjacentVertices(f, own);
            // Without own vertices the first test fails, and no index into an empty list is drawn.
            for (size_t k = 0; k < m; ++k)
                mids.Append(own.size() && in.byte() % 3 == 0 ? own[in.index(own.size())] : s.vertex(in));
            ListOfQEL_MeshFaceHandle out;
            if (s.mesh.subdivideFaceRectangular(f, centre, mids, out, in.byte() % 2))
                FUZZ_CHECK(out.size() == m && !f.isUsed());
            break;
        }
        case 4: s.mesh.subdivideAllFacesIntoTriangles(); break;
        case 5: checkExport(s.mesh); break;
        case 6:
            if (in.byte() % 4 == 0)
                s.mesh.clearUnused();
            break;
        default: {
            QEL_MeshFaceHandle f = s.face(in);
            if (in.byte() % 4 == 0)
                s.mesh.unuseFace(f);
            break;
        }
        }
        // Each break above leaves just the switch, so a step that gave up early is audited too.
        audit(s.mesh);
    }
    checkExport(s.mesh);
    return 0;
}
