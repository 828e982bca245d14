// A small glued grid of squares (plain surfaces and trimmed faces) edited at random: half-edges
// and loops disconnected, entities removed, replaced and updated, the whole set glued again.
// After every step the records keep their structural rules, a refused edit leaves the border
// and neighbourhood tables as they were, and the queries stay within their outputs.
#include "SurfaceTopologyChecks.h"
#include "qel/topology/MultiFace.h"
#include "topology/FaceFixtures.h"

#include <cstddef>
#include <vector>

namespace {

using Access = qel_detail::SurfaceTopologyAccess;
// The value query() demands in sub when getNeighbor answers a negative code. It differs from the 7
// stored there before the call, so an output left unwritten is caught.
constexpr size_t NONE = static_cast<size_t>(-2);

// One byte picks the kind: 0 gives the bare square, 1 a face with an outer loop, 3 the same face
// with a hole. Kind 2 reads one more byte and wraps the face in a multi-face when that byte is
// odd.
QEL_Geometry3d_ptr cell(FuzzInput& in, double x, double y)
{
    const int kind = in.byte() % 4;
    if (kind == 0)
        return qel_test::g(qel_test::square3d(x, y));
    QEL_Face_ptr f = qel_test::face(qel_test::square3d(x, y), 1e-6, 1e-6);
    // A hole now and then; a face whose loop is refused stays a face without loops.
    f->setOuterLoop(qel_test::square(0, 0, 1, 1), false);
    if (kind == 3)
        f->addLoop(qel_test::hole(0.25, 0.25, 0.75, 0.75));
    if (kind == 2 && in.byte() % 2) {
        QEL_MultiFace_ptr m;
        m.Create(new QEL_MultiFace(*f, true));
        return QEL_Geometry3d_ptr(m);
    }
    return QEL_Geometry3d_ptr(f);
}

// What a refused edit must leave alone.
struct Tables {
    size_t units = 0, edges = 0, vertices = 0, twins = 0;
    // Unit and edge of each border row alternate here. The comparison is by position, so the same
    // rows in another order count as a change.
    std::vector<size_t> border;
    std::vector<int> conti;
    static Tables of(QEL_SurfaceTopology& t)
    {
        Tables s;
        s.units = t.getFaceCount();
        s.edges = Access::halfEdges(t).size();
        s.vertices = Access::vertices(t).size();
        s.twins = qel_test::twinned(t);
        QEL_SurfaceTopologyBorderInfo info;
        t.getBorderInfo(info, true);
        for (size_t r = 0; r < info.size(); ++r) {
            s.border.push_back(info.unit[r]);
            s.border.push_back(info.edge[r]);
        }
        QEL_SurfaceTopologyNeighborhoodInfo rows;
        t.getNeighborhoodInfo(rows);
        for (size_t r = 0; r < rows.size(); ++r)
            s.conti.push_back(rows.conti[r]);
        return s;
    }
    bool operator==(Tables const& o) const
    {
        return units == o.units && edges == o.edges && vertices == o.vertices && twins == o.twins &&
               border == o.border && conti == o.conti;
    }
};

// With four faces, draws 0 to 3 name a present entity, 4 gives a null pointer and 5 a new square
// at (7, 7) that the set has never held. The edits thus meet both missing and foreign entities.
QEL_Geometry3d_ptr someEntity(QEL_SurfaceTopology& t, FuzzInput& in)
{
    const size_t i = in.index(t.getFaceCount() + 2);
    if (i < t.getFaceCount())
        return t.getFaceEntity(i);
    return i == t.getFaceCount() ? QEL_Geometry3d_ptr() : qel_test::g(qel_test::square3d(7, 7));
}

void query(QEL_SurfaceTopology& t, FuzzInput& in)
{
    // The index may equal the face count, one past the last face, so the refusal path of
    // getNeighbor is reached too.
    const size_t face = in.index(t.getFaceCount() + 1);
    const QEL_2dPoint uv(in.byte() % 5 * 0.25, in.byte() % 5 * 0.25);
    // Both components can be 0, so a direction of zero length is asked as well.
    const QEL_2dVector dir(in.smallInt(-1, 1), in.smallInt(-1, 1));
    size_t face2 = 7, sub = 7;
    QEL_2dPoint uv2;
    const int c = t.getNeighbor(face, uv, dir, face2, sub, uv2);
    if (c < 0) {
        FUZZ_CHECK(face2 == face && sub == NONE && uv2 == uv);
    } else {
        FUZZ_CHECK(face2 < t.getFaceCount());
    }
    // Each half-edge is either twinned or on the border. Two squares glued along one side have 8
    // half-edges: 2 twinned plus 6 on the border.
    FUZZ_CHECK(t.getTwinnedEdgeCount(true) + t.getBorderEdgeCount(false) == Access::halfEdges(t).size());
    // Components are brought up to date first because their count bounds the index drawn for
    // getBorderInfo below, which may again be one past the last.
    t.updateComponents();
    ListOfListOfQEL_CurveOnSurface3d_ptr curves;
    ListOfQEL_ListOfDouble angles;
    ListOfQEL_ListOfSizeType faces;
    ListOfListOfQEL_2dPoint starts2d;
    ListOfListOfQEL_3dPoint starts;
    t.getBorderInfo(in.index(t.getComponentCount() + 1), curves, angles, faces, starts2d, starts, in.byte() % 2);
    FUZZ_CHECK(curves.size() == angles.size() && curves.size() == starts.size());
    for (size_t k = 0; k < curves.size(); ++k)
        FUZZ_CHECK(curves[k].size() == angles[k].size() && curves[k].size() == faces[k].size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const size_t nx = 1 + in.byte() % 3, ny = 1 + in.byte() % 3;
    ListOfQEL_Geometry3d_ptr cells;
    for (size_t j = 0; j < ny; ++j)
        for (size_t i = 0; i < nx; ++i)
            cells.Append(cell(in, static_cast<double>(i), static_cast<double>(j)));
    QEL_SurfaceTopology t;
    t.setFaceEntities(cells, in.byte() % 2 == 0);
    t.setTolerances(1e-3, 0.01, 0.0, 0.0, 0.0);
    t.updateTopology();
    if (in.byte() % 2)
        t.setConti(in.smallInt(-1, 2));
    checkRecords(t);

    const size_t steps = 1 + in.byte() % 10;
    for (size_t s = 0; s < steps && !in.empty(); ++s) {
        // Taken before every step, since only the edit's own answer tells whether the tables
        // should have stayed the same.
        const Tables before = Tables::of(t);
        // Stays false for the steps that report no refusal, such as gluing again or a query, so
        // these are held to checkRecords alone.
        bool refused = false;
        switch (in.byte() % 9) {
        case 0: {
            auto& edges = Access::halfEdges(t);
            // An index equal to the list size becomes a null half-edge.
            const size_t i = in.index(edges.size() + 1);
            refused = !Access::disconnect(t, i < edges.size() ? edges[i] : nullptr);
            break;
        }
        case 1: {
            const size_t u = in.index(t.getFaceCount() + 1);
            // The bound on u is tested before the unit is read, and a loop index is drawn only
            // where there is at least one loop.
            if (u < t.getFaceCount() && Access::units(t)[u]->loops.size() > 0)
                Access::disconnectLoop(t, u, in.index(Access::units(t)[u]->loops.size()));
            break;
        }
        case 2:
            refused = !t.removeFaceEntity(someEntity(t, in));
            break;
        case 3: {
            // The old entity is held in its own pointer before the new cell is decoded, which also
            // fixes the order in which the input bytes are used.
            const QEL_Geometry3d_ptr old = someEntity(t, in);
            // The place is drawn from 0 to 2 whatever the grid's size, so the new cell can overlap
            // a neighbour or lie apart from the grid.
            const double x = in.byte() % 3, y = in.byte() % 3;
            refused = !t.replaceFaceEntity(old, cell(in, x, y));
            break;
        }
        case 4:
            refused = !t.updateFaceEntity(someEntity(t, in));
            break;
        case 5:
            t.evaluateTopology();
            break;
        case 6:
            t.updateTopology();
            break;
        case 7:
            t.setConti(in.smallInt(-1, 2));
            t.disbandStaleNeighborhoods();
            break;
        default:
            query(t, in);
            break;
        }
        // Runs after refused steps as well, ahead of the comparison with the earlier tables.
        checkRecords(t);
        if (refused)
            FUZZ_CHECK(Tables::of(t) == before);
    }
    return 0;
}
