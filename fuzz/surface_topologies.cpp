// Surface topologies over random sets of rectangular patches, glued, split, re-glued from random
// neighbourhood rows and measured: nothing may crash, twins stay mutual, every half-edge stays in
// the fans of both its end vertices, both halves of a pair hold equal continuities, and a
// refused split or gluing changes nothing; the computing steps keep one frame per corner.
#include "FuzzInput.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/topology/SurfaceTopology.h"
#include "SurfaceTopologyChecks.h"

#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

namespace {

using Access = qel_detail::SurfaceTopologyAccess;

// Mostly coordinates on a grid of halves, so edges line up, now and then any number.
double coordinate(FuzzInput& in)
{
    // Byte values below 240 give one of seven positions from 0 to 3: 100 % 7 = 2 gives 1.0.
    // Patches therefore often share corners and edges exactly.
    const int b = in.byte();
    return b < 240 ? (b % 7) * 0.5 : in.number();
}

QEL_Geometry3d_ptr randomPatch(FuzzInput& in)
{
    // A null entry still takes a place in the list and counts as a face, so later code tests
    // getSurface(u) for null before using it.
    if (in.byte() % 16 == 0)
        return QEL_Geometry3d_ptr();
    // Declarators in one declaration are evaluated in order, so x0 takes its bytes before y0 and
    // an input always gives the same patch.
    const double x0 = coordinate(in), y0 = coordinate(in);
    const double w = 0.5 * (1 + in.byte() % 4), h = 0.5 * (1 + in.byte() % 4);
    // A z of 0.5 lifts only the side at x0 + w, so that side no longer meets a flat neighbour
    // along the same line.
    const double z = in.byte() % 8 == 0 ? 0.5 : 0.0;
    QEL_3dPoint p00(x0, y0, 0), p10(x0 + w, y0, z), p11(x0 + w, y0 + h, z), p01(x0, y0 + h, 0);
    // Either orientation.
    if (in.byte() % 2)
        std::swap(p10, p01);
    QEL_Surface3d_ptr s;
    s.Create(new QEL_NurbsSurface3d(p00, p10, p11, p01, QEL_Interval(0.0, 1.0), QEL_Interval(0.0, 1.0)));
    return QEL_Geometry3d_ptr(s);
}

Access::HalfEdge* randomHalfEdge(QEL_SurfaceTopology& t, FuzzInput& in)
{
    auto& edges = Access::halfEdges(t);
    // The index one past the last stands for null, so split and glue are also called without a
    // half-edge.
    const size_t i = in.index(edges.size() + 1);
    return i < edges.size() ? edges[i] : nullptr;
}

void randomRows(QEL_SurfaceTopology& t, FuzzInput& in)
{
    QEL_SurfaceTopologyNeighborhoodInfo info;
    const size_t rows = in.byte() % 4;
    for (size_t r = 0; r < rows; ++r) {
        size_t unit[2], face[2], loop[2], edge[2];
        QEL_Interval interval[2];
        for (size_t k = 0; k < 2; ++k) {
            // May be one past the last face, and edge below may be 4 although a rectangle has
            // edges 0 to 3, so rows can name things that do not exist.
            unit[k] = in.index(t.getFaceCount() + 1);
            face[k] = in.byte() % 8 == 0 ? 1 : 0;
            loop[k] = in.byte() % 8 == 0 ? 1 : 0;
            edge[k] = in.byte() % 5;
            if (in.byte() % 3)
                interval[k] = QEL_Interval((in.byte() % 7) / 6.0, (in.byte() % 7) / 6.0);
        }
        info.Append(unit, face, loop, edge, interval, in.smallInt(-1, 4), in.smallInt(-1, 4));
    }
    // An extra entry in conti alone, without a row to go with it.
    if (in.byte() % 8 == 0)
        info.conti.Append(1);
    t.setNeighborhoodInfo(info);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    ListOfQEL_Geometry3d_ptr list;
    const size_t n = 1 + in.byte() % 6;
    for (size_t i = 0; i < n; ++i)
        list.Append(randomPatch(in));
    QEL_SurfaceTopology t;
    t.setFaceEntities(list, in.byte() % 2 == 0);
    FUZZ_CHECK(t.getFaceCount() == n);
    const double gap = in.byte() % 8 == 0 ? in.number() : 1e-3;
    t.setTolerances(gap, 0.01, in.byte() % 2 ? 0.01 : 0.0, 0.01, 0.01);
    // Flags are cleared before the first update, so the topology is built with some units that are
    // not masters.
    for (size_t u = 0; u < n; ++u)
        if (in.byte() % 4 == 0)
            Access::units(t)[u]->isMaster = false;
    t.updateTopology();
    checkRecords(t);

    const size_t steps = in.byte() % 8;
    for (size_t s = 0; s < steps && !in.empty(); ++s) {
        // Counts from before the step, against which a refused split or gluing is compared.
        const size_t edges = Access::halfEdges(t).size();
        const size_t vertices = Access::vertices(t).size();
        const size_t twins = qel_test::twinned(t);
        switch (in.byte() % 8) {
        case 0: {
            Access::HalfEdge* h = randomHalfEdge(t, in);
            // Copied by value, because h->interval is read again after the split to show that a
            // refusal left it alone.
            const QEL_Interval before = h ? h->interval : QEL_Interval();
            // The byte maps to 0 through 1 with both included, so a split exactly at an end of the
            // interval is tried too.
            const double at = in.byte() % 4 == 0 ? in.number() : before.getValueAtBarycentricCoordinate(in.byte() / 255.0);
            if (!Access::split(t, h, at)) {
                FUZZ_CHECK(Access::halfEdges(t).size() == edges && Access::vertices(t).size() == vertices);
                FUZZ_CHECK(!h || h->interval == before);
            }
            break;
        }
        case 1: {
            Access::HalfEdge* a = randomHalfEdge(t, in);
            // Both picks may be the same half-edge, or either may be null.
            Access::HalfEdge* b = randomHalfEdge(t, in);
            // Neighbours in one loop would make a degenerate corner.
            if (a && b && (a->next == b || b->next == a))
                break;
            if (!Access::glue(t, a, b))
                FUZZ_CHECK(qel_test::twinned(t) == twins && Access::vertices(t).size() == vertices);
            break;
        }
        case 2:
            randomRows(t, in);
            break;
        case 3:
            t.evaluateAutoConti();
            break;
        case 4:
            t.stableFixConti(in.smallInt(-1, 4));
            t.setConti(in.smallInt(-1, 4));
            break;
        case 5: {
            Access::HalfEdge* h = nullptr;
            double at = 0.0;
            // The unit index may be n, one past the last. A hit must return a half-edge whose
            // interval holds the returned parameter.
            if (Access::find(t, in.index(n + 1), QEL_2dPoint(in.byte() / 255.0, in.byte() / 255.0), h, at))
                FUZZ_CHECK(h && h->interval.contains(at));
            break;
        }
        case 6: {
            t.resetMasters();
            if (n > 0 && in.byte() % 2)
                Access::units(t)[in.index(n)]->isMaster = true;
            else
                t.setMasters();
            // Taken before computeTopology, which may reshape surfaces. A null surface gets a
            // default box so that domains[u] stays matched to unit u.
            std::vector<QEL_BoundingBox2d> domains;
            const size_t units = t.getFaceCount();
            for (size_t u = 0; u < units; ++u)
                domains.push_back(t.getSurface(u).IsNull() ? QEL_BoundingBox2d() : t.getSurface(u)->getDomain());
            const double blends[] = {0.0, 0.5, 1.0, std::nan("")};
            const double blend = blends[in.byte() % 4];
            t.computeTopology(in.smallInt(-1, 4), blend, in.byte() % 2 == 0);
            // Reshaping keeps every domain, and a loop's alignment lists run in step.
            FUZZ_CHECK(t.getFaceCount() == units);
            for (size_t u = 0; u < units; ++u) {
                FUZZ_CHECK(t.getSurface(u).IsNull() || t.getSurface(u)->getDomain() == domains[u]);
                auto const& loops = Access::loops(t, u);
                for (size_t l = 0; l < loops.size(); ++l) {
                    const size_t groups = loops[l]->alignStrips.size();
                    FUZZ_CHECK(loops[l]->alignCurves.size() == groups && loops[l]->adaptFlags.size() == groups &&
                               loops[l]->measuredFlags.size() == groups && loops[l]->deficitFlags.size() == groups &&
                               loops[l]->sides.size() == groups);
                }
            }
            auto& vertices = Access::vertices(t);
            // A corner lies between two half-edges, so a vertex with six half-edges holds three
            // surface points, or none if no frames are stored.
            for (size_t i = 0; i < vertices.size(); ++i)
                FUZZ_CHECK(vertices[i]->surfacePoints.size() == 0 ||
                           vertices[i]->surfacePoints.size() * 2 == vertices[i]->halfEdges.size());
            break;
        }
        default:
            t.updateTopology();
            break;
        }
        // The breaks above leave only the switch, so this also runs after a refused or skipped
        // step.
        checkRecords(t);
    }
    t.updateComponents();
    FUZZ_CHECK(t.getComponentCount() <= n);
    QEL_SurfaceTopology_ptr copy(t.clone());
    FUZZ_CHECK(!copy.IsNull());
    // The clone must pass the same checks on its own records, then match the source in half-edge
    // and twin counts.
    checkRecords(*copy);
    FUZZ_CHECK(Access::halfEdges(*copy).size() == Access::halfEdges(t).size());
    FUZZ_CHECK(qel_test::twinned(*copy) == qel_test::twinned(t));
    return 0;
}
