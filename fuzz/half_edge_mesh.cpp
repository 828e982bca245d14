// Random sequences of mesh edits: vertices, faces of 3 to 6 vertices taken from a small pool
// (repeats and every orientation happen often), unused and removed faces, the clean-ups, and
// stale or foreign handles. After every step the linking invariants and the counters against a
// recount must hold, and a refused add must have changed nothing. Beside the mesh, an indexed form
// is resized at random against a model of its entries: a kept array keeps them, a grown one
// holds fresh default entries only.
#include "FuzzInput.h"
#include "qel/mesh/Mesh.h"
#include "qel/mesh/MeshIndexedForm.h"
#include "qel/mesh/detail/MeshAudit.h"

#include <algorithm>
#include <vector>

namespace {

// Serves both as the cap on added vertices and as the index range for picks. The mesh starts with
// six vertices, so a pick such as 10 can lie beyond the current ones.
constexpr size_t kMaxVertices = 14;
constexpr int kMaxSteps = 120;

// The audit reports a fault as text and a sound mesh as an empty string. Aborting makes the fuzzer
// keep the input that led to the fault.
void audit(const QEL_Mesh& mesh)
{
    const std::string fault = qel_detail::MeshAudit::check(mesh);
    if (!fault.empty()) {
        std::fprintf(stderr, "mesh fault: %s\n", fault.c_str());
        std::abort();
    }
}

// Of 16 byte values, one gives an empty handle, one a vertex of the other mesh and one the handle
// taken at the start. The rest look up an index in this mesh, and a failed lookup is passed on as
// it is, since its return value is ignored.
QEL_MeshVertexHandle pickVertex(FuzzInput& in, const QEL_Mesh& mesh, const QEL_Mesh& foreign,
                                const QEL_MeshVertexHandle& stale)
{
    QEL_MeshVertexHandle h;
    switch (in.byte() % 16) {
    case 0: return QEL_MeshVertexHandle();
    case 1: foreign.getVertexHandle(0, h); return h;
    case 2: return stale;
    default: mesh.getVertexHandle(in.index(kMaxVertices), h); return h;
    }
}

// The model of an indexed form: what each entry must read.
struct FormModel {
    std::vector<QEL_3fPoint> vertices;
    std::vector<QEL_EdgeByVertexIndex> edges;
    // The count is enough to model a face, because the entries written into it are always 1, 2, 3
    // and so on.
    std::vector<std::int32_t> faceEdgeCounts;
};

bool sameEdge(const QEL_EdgeByVertexIndex& a, const QEL_EdgeByVertexIndex& b)
{
    return a.firstVertex == b.firstVertex && a.secondVertex == b.secondVertex;
}

// One resize of one array of the form, then writes into some entries; the form must match the
// model before and after.
void resizeForm(FuzzInput& in, QEL_MeshIndexedForm& form, FormModel& model)
{
    // A request of -1 is legal input here, and the model treats it like 0.
    const int n = in.smallInt(-1, 8);
    const size_t m = static_cast<size_t>(std::max(n, 0));
    switch (in.byte() % 3) {
    case 0:
        // The old count decides, so this must come before the form is resized. Growing from 3 to 5
        // gives five fresh zero points and drops the three old ones; going from 5 to 3 keeps the
        // first three.
        if (static_cast<size_t>(form.vertexCount) < m)
            model.vertices.assign(m, QEL_3fPoint(0.0f, 0.0f, 0.0f));
        else
            model.vertices.resize(m);
        form.setVertexCount(n);
        if (m > 0) {
            const size_t k = in.index(m);
            // The same value goes into form and model, so a later resize shows whether kept
            // entries survive and grown ones are reset.
            form.vertices[k] = model.vertices[k] = QEL_3fPoint(7.0f, float(k), 7.0f);
        }
        break;
    case 1:
        if (static_cast<size_t>(form.edgeCount) < m)
            model.edges.assign(m, QEL_EdgeByVertexIndex());
        else
            model.edges.resize(m);
        form.setEdgeCount(n);
        if (m > 0) {
            const size_t k = in.index(m);
            // Only one end is written; the other keeps its default, and sameEdge compares it as
            // well.
            form.edges[k].firstVertex = model.edges[k].firstVertex = 7;
        }
        break;
    default:
        // A fresh face must have no edges, so growth resets all modelled counts to 0.
        if (static_cast<size_t>(form.faceCount) < m)
            model.faceEdgeCounts.assign(m, 0);
        else
            model.faceEdgeCounts.resize(m);
        form.setFaceCount(n);
        if (m > 0) {
            const size_t k = in.index(m);
            const int edges = in.smallInt(0, 4);
            // The count is set before the entries are written, as it says how many there are. With
            // three edges they become 1, 2, 3, the pattern the final loop expects.
            form.faces[k].setEdgeCount(edges);
            for (int e = 0; e < edges; ++e)
                form.faces[k].edges[e] = e + 1;
            model.faceEdgeCounts[k] = edges;
        }
        break;
    }
    // A negative count left in the form would turn into a huge value in the cast and fail here, so
    // a request of -1 must end as 0.
    FUZZ_CHECK(static_cast<size_t>(form.vertexCount) == model.vertices.size());
    FUZZ_CHECK(static_cast<size_t>(form.edgeCount) == model.edges.size());
    FUZZ_CHECK(static_cast<size_t>(form.faceCount) == model.faceEdgeCounts.size());
    for (size_t k = 0; k < model.vertices.size(); ++k)
        FUZZ_CHECK(form.vertices[k] == model.vertices[k]);
    for (size_t k = 0; k < model.edges.size(); ++k)
        FUZZ_CHECK(sameEdge(form.edges[k], model.edges[k]));
    for (size_t k = 0; k < model.faceEdgeCounts.size(); ++k) {
        FUZZ_CHECK(form.faces[k].edgeCount == model.faceEdgeCounts[k]);
        for (std::int32_t e = 0; e < form.faces[k].edgeCount; ++e)
            FUZZ_CHECK(form.faces[k].edges[e] == e + 1);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    QEL_Mesh mesh;
    QEL_Mesh foreign;
    // The other mesh needs one vertex so that pickVertex can take a handle from it.
    foreign.addVertex(QEL_3dPoint(0, 0, 0));
    for (size_t i = 0; i < 6; ++i)
        mesh.addVertex(QEL_3dPoint(in.number(), in.number(), in.number()));
    // Taken before any edit; the handle is kept unchanged while later clean-ups may remove its
    // vertex.
    QEL_MeshVertexHandle stale;
    mesh.getVertexHandle(0, stale);
    QEL_MeshIndexedForm form;
    FormModel model;

    for (int step = 0; step < kMaxSteps && !in.empty(); ++step) {
        // Taken before the step so that a refused face can be compared with the state it met.
        const qel_detail::MeshAudit::Counts before = qel_detail::MeshAudit::cached(mesh);
        switch (in.byte() % 11) {
        case 0:
            // At the cap the step adds nothing, which keeps the pool small and lets faces share
            // vertices and edges often.
            if (mesh.getVertexCount(true) < kMaxVertices)
                mesh.addVertex(QEL_3dPoint(in.number(), in.number(), in.number()));
            break;
        case 1:
        case 2:
        case 3:
        case 4: {
            // The count runs from 2 to 6, so addFace is also called with too few vertices for a
            // triangle.
            const size_t n = 2 + in.index(5);
            ListOfQEL_MeshVertexHandle vertices;
            for (size_t i = 0; i < n; ++i)
                vertices.Append(pickVertex(in, mesh, foreign, stale));
            // Three and four vertices go through their own methods and other counts through the
            // general one; all three answer to the same checks below.
            const QEL_MeshFaceHandle f = n == 3 ? mesh.addTriangle(vertices[0], vertices[1], vertices[2])
                                         : n == 4 ? mesh.addQuad(vertices[0], vertices[1], vertices[2], vertices[3])
                                                  : mesh.addFace(vertices);
            if (f.isValid()) {
                FUZZ_CHECK(f.isUsed());
                FUZZ_CHECK(mesh.getAdjacentVertexCount(f) == n);
            } else {
                FUZZ_CHECK(qel_detail::MeshAudit::cached(mesh) == before);
            }
            break;
        }
        case 5:
        case 6: {
            QEL_MeshFaceHandle f;
            // The index may be one past the last face, so the failing lookup is tried too. The
            // added 1 also keeps the range non-empty when the mesh has no faces.
            if (mesh.getFaceHandle(in.index(mesh.getFaceCount(true) + 1), f)) {
                const bool remove = in.byte() % 4 == 0;
                FUZZ_CHECK(remove ? mesh.removeFace(f) : mesh.unuseFace(f));
                // An unused face keeps a valid handle. After a removal the handle is not looked at
                // again.
                if (!remove)
                    FUZZ_CHECK(f.isValid() && !f.isUsed());
            } else {
                // A handle from a failed lookup must be refused.
                FUZZ_CHECK(!mesh.unuseFace(f));
            }
            break;
        }
        case 7:
            switch (in.byte() % 5) {
            case 0: mesh.clearUnusedVertices(); break;
            case 1: mesh.clearUnusedEdges(); break;
            case 2: mesh.clearUnusedFaces(); break;
            case 3: mesh.clearUnused(); break;
            default:
                // Clearing everything needs a further one-in-eight byte value, so that meshes have
                // time to grow.
                if (in.byte() % 8 == 0)
                    mesh.clearAll();
                break;
            }
            break;
        case 8: {
            // Every sweep ends and lists used faces only, each once (also one that holds the
            // vertex twice).
            QEL_MeshVertexHandle v = pickVertex(in, mesh, foreign, stale);
            ListOfQEL_MeshFaceHandle faces;
            ListOfQEL_MeshEdgeHandle edges;
            // The vertex may be empty, foreign or stale. When the face sweep refuses it, the edge
            // count must answer with the largest size_t value instead of a number.
            if (mesh.getAdjacentFaces(v, faces)) {
                FUZZ_CHECK(faces.size() <= mesh.getFaceCount(false));
                std::vector<const QEL_MeshFace*> met;
                for (size_t i = 0; i < faces.size(); ++i) {
                    FUZZ_CHECK(faces[i].isUsed());
                    // Duplicates are found by the face behind the handle, so two handles to one
                    // face count as a repeat.
                    const QEL_MeshFace* f = qel_detail::MeshAudit::faceOf(faces[i]);
                    FUZZ_CHECK(std::find(met.begin(), met.end(), f) == met.end());
                    met.push_back(f);
                }
                FUZZ_CHECK(mesh.getAdjacentEdges(v, edges));
                // The separate counting methods must agree with the lists the sweeps return.
                FUZZ_CHECK(edges.size() == mesh.getAdjacentEdgeCount(v));
                FUZZ_CHECK(faces.size() == mesh.getAdjacentFaceCount(v));
            } else {
                FUZZ_CHECK(mesh.getAdjacentEdgeCount(v) == static_cast<size_t>(-1));
            }
            break;
        }
        case 9:
            resizeForm(in, form, model);
            break;
        default: {
            QEL_MeshFaceHandle f;
            mesh.getFaceHandle(in.index(mesh.getFaceCount(true) + 1), f);
            ListOfQEL_MeshEdgeHandle edges;
            if (mesh.getAdjacentEdges(f, edges)) {
                for (size_t i = 0; i < edges.size(); ++i) {
                    ListOfQEL_MeshVertexHandle ends;
                    FUZZ_CHECK(mesh.getAdjacentVertices(edges[i], ends));
                    // Each edge of a face must have two ends, both still in use.
                    FUZZ_CHECK(ends.size() == 2 && ends[0].isUsed() && ends[1].isUsed());
                }
                QEL_MeshVertexHandle first, next;
                // The step count runs from 1 to 9, past the six corners a face can have, so the
                // walk has to wrap round: 9 steps on a triangle go round three times. A start
                // vertex for which the walk fails is skipped.
                if (mesh.getVertexHandle(in.index(kMaxVertices), first) &&
                    mesh.getNextVertexOfFace(f, first, next, 1 + in.index(9)))
                    FUZZ_CHECK(mesh.isVertexOfFace(next, f));
            }
            break;
        }
        }
        // Runs after each step, including those that were refused or touched only the indexed
        // form.
        audit(mesh);
    }
    return 0;
}
