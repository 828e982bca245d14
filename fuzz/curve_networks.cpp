// Curve networks of lines, cubics and polylines between grid points, joined, split at
// T-junctions, edited and reshaped: nothing may crash, vertex entries and edge ends agree,
// each curve's edges tile its domain, links stay mutual and live, and refused edits change
// nothing.
#include "FuzzInput.h"
#include "qel/curves/PolylineCurve3d.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "topology/Curve3dTopologyAccess.h"

#include <cstdio>
#include <string>
#include <unordered_map>

namespace {

using Access = qel_detail::Curve3dTopologyAccess;

// Mostly coordinates on a grid of halves, so ends meet and lie on other curves.
double coordinate(FuzzInput& in)
{
    const int b = in.byte();
    return b < 248 ? (b % 5) * 0.5 : in.number();
}

QEL_3dPoint gridPoint(FuzzInput& in)
{
    return QEL_3dPoint(coordinate(in), coordinate(in), in.byte() % 8 == 0 ? 0.5 : 0.0);
}

QEL_Curve3d_ptr randomCurve(FuzzInput& in)
{
    const int kind = in.byte() % 8;
    if (kind == 0)
        return QEL_Curve3d_ptr();
    const QEL_3dPoint a = gridPoint(in);
    const QEL_3dPoint b = gridPoint(in);
    const double t0 = in.byte() % 4 == 0 ? 1.0 : 0.0;
    const double t1 = t0 + 1.0 + in.byte() % 3;
    if (kind <= 2) {
        QEL_PolylineCurve3d_ptr c;
        c.Create(new QEL_PolylineCurve3d());
        c->appendVertex(t0, a);
        if (kind == 2)
            c->appendVertex(0.5 * (t0 + t1), gridPoint(in));
        c->appendVertex(t1, in.byte() % 4 == 0 ? a : b);
        return QEL_Curve3d_ptr(c);
    }
    // A cubic with its inner points pulled off the chord now and then.
    const QEL_3dVector d = b - a;
    const QEL_3dVector bend(0.0, 0.0, in.byte() % 4 == 0 ? 0.25 : 0.0);
    ListOfQEL_3dPoint pts;
    pts.Append(a);
    pts.Append(a + d * (1.0 / 3.0) + bend);
    pts.Append(a + d * (2.0 / 3.0) + bend);
    pts.Append(b);
    QEL_ListOfDouble knots;
    for (double k : {t0, t0, t0, t1, t1, t1})
        knots.Append(k);
    QEL_Curve3d_ptr c;
    c.Create(new QEL_NurbsCurve3d(QEL_KnotVector(3, knots), &pts, nullptr));
    return c;
}

// The whole graph as text, records named by their list positions.
std::string signature(QEL_Curve3dTopology& t)
{
    std::unordered_map<Access::Edge const*, size_t> edge;
    std::unordered_map<Access::Vertex const*, size_t> vertex;
    for (size_t i = 0; i < Access::edges(t).size(); ++i)
        edge[Access::edges(t)[i]] = i;
    for (size_t i = 0; i < Access::vertices(t).size(); ++i)
        vertex[Access::vertices(t)[i]] = i;
    std::string s;
    char buf[160];
    for (size_t i = 0; i < Access::edges(t).size(); ++i) {
        Access::Edge const* e = Access::edges(t)[i];
        for (int k = 0; k < 2; ++k) {
            std::snprintf(buf, sizeof buf, "%zu:%d %.17g v%zu n%zd c%d f%d|", i, k, e->interval[static_cast<size_t>(k)],
                          vertex[e->vertices[k]], e->neighbours[k] ? static_cast<ptrdiff_t>(edge[e->neighbours[k]]) : -1,
                          e->conti[k], e->fixConti[k]);
            s += buf;
        }
    }
    for (size_t i = 0; i < Access::units(t).size(); ++i) {
        Access::Unit const* u = Access::units(t)[i];
        std::snprintf(buf, sizeof buf, "u%p %d %d %d|", static_cast<void const*>(u->curve.DataPtr()), u->seamConti,
                      u->isMaster, u->isDependent);
        s += buf;
    }
    return s;
}

void check(QEL_Curve3dTopology const& t)
{
    const std::string broken = Access::brokenInvariant(t);
    if (!broken.empty()) {
        std::fprintf(stderr, "broken: %s\n", broken.c_str());
        FUZZ_CHECK(broken.empty());
    }
}

QEL_Curve3d_ptr pickCurve(QEL_Curve3dTopology& t, FuzzInput& in)
{
    ListOfQEL_Curve3d_ptr curves;
    t.getCurves(curves);
    if (curves.size() == 0 || in.byte() % 8 == 0)
        return randomCurve(in);
    return curves[in.index(curves.size())];
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    QEL_Curve3dTopology t;
    const double gap = in.byte() % 16 == 0 ? in.number() : 1e-3;
    t.setTolerances(gap, 0.01, in.byte() % 2 ? 0.01 : 0.0, in.byte() % 2 ? 0.01 : 0.0, 0.01);
    const size_t n = 1 + in.byte() % 7;
    for (size_t i = 0; i < n; ++i)
        t.addCurve(randomCurve(in));
    check(t);
    const size_t steps = 1 + in.byte() % 10;
    for (size_t s = 0; s < steps && !in.empty(); ++s) {
        switch (in.byte() % 10) {
        case 0:
            t.evaluateTopology();
            break;
        case 1:
            t.evaluateAutoConti();
            break;
        case 2:
            t.setFixConti(in.smallInt(-1, 4));
            t.updateFixConti(in.smallInt(-1, 4));
            break;
        case 3: {
            ListOfQEL_Curve3d_ptr masters;
            masters.Append(pickCurve(t, in));
            t.resetMasters();
            t.setMasters(masters);
            break;
        }
        case 4: {
            QEL_Curve3d_ptr c = pickCurve(t, in);
            const std::string before = signature(t);
            if (!t.removeCurve(c))
                FUZZ_CHECK(signature(t) == before);
            break;
        }
        case 5: {
            QEL_Curve3d_ptr old = pickCurve(t, in);
            QEL_Curve3d_ptr replacement = randomCurve(in);
            const std::string before = signature(t);
            if (!t.replaceCurve(old, replacement))
                FUZZ_CHECK(signature(t) == before);
            break;
        }
        case 6:
        case 7:
            t.computeTopology(in.smallInt(-1, 5), in.byte() % 4 == 0 ? in.number() : 1.0, in.byte() % 2 == 0);
            break;
        case 8: {
            QEL_Curve3dTopology copy(t, in.byte() % 2 == 0);
            check(copy);
            FUZZ_CHECK(Access::edges(copy).size() == Access::edges(t).size());
            break;
        }
        default: {
            ListOfQEL_3dPoint points;
            QEL_ListOfInt contis;
            t.getBorderInfo(points, contis, false);
            FUZZ_CHECK(points.size() == contis.size());
            t.getNeighborhoodInfo(points, contis, true);
            FUZZ_CHECK(points.size() == contis.size());
            QEL_Curve3dTopologyNeighborhoodInfo table;
            t.getNeighborhoodInfo(table);
            for (size_t r = 0; r < table.size(); ++r)
                FUZZ_CHECK(table.unitIndices[0][r] < t.getCurveCount() && table.unitIndices[1][r] < t.getCurveCount());
            break;
        }
        }
        check(t);
    }
    return 0;
}
