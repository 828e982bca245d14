#include "qel/operators/FilletSurfaceCreator.h"

#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/utils/DistUtils.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>

// The rolling-ball stations between two perpendicular sets of bicubic patches of 20 x 20 spans
// with a ball of 1 % of their size (about 200 stations): one set of one patch each, and sets of
// 50 strips each; against the bare price of two local closest points per station on the same
// contacts.

namespace {

constexpr double SIZE = 100.0;
constexpr std::size_t SPANS = 20;

// The bicubic patch over [x0, x1] x [y0, y1] of the plane z = 0 (floor) or x = 0 (wall).
QEL_Surface3d_ptr bicubic(double y0, double y1, bool wall)
{
    const std::size_t n = SPANS + 3;
    auto* nurbs = new QEL_NurbsSurface3d(QEL_KnotVector(3, n, QEL_Interval(0, 1), true),
                                         QEL_KnotVector(3, n, QEL_Interval(0, 1), true), false);
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < n; ++j) {
            const double a = y0 + (y1 - y0) * double(i) / double(n - 1), b = SIZE * double(j) / double(n - 1);
            nurbs->setControlPoint(i, j, wall ? QEL_3dPoint(0, a, b) : QEL_3dPoint(b, a, 0));
        }
    QEL_Surface3d_ptr s;
    s.Create(nurbs);
    // The wall's normal into the quadrant.
    if (!wall)
        s->revert(QEL_PARAM_V);
    return s;
}

// Strips of uneven widths, so that no march step lands exactly on a shared edge.
ListOfQEL_Geometry3d_ptr setOf(std::size_t patches, bool wall)
{
    ListOfQEL_Geometry3d_ptr set;
    auto edge = [patches](std::size_t k) { return SIZE * std::pow(double(k) / double(patches), 1.1); };
    for (std::size_t k = 0; k < patches; ++k)
        set.Append(bicubic(edge(k), edge(k + 1), wall));
    return set;
}

void BM_FilletStations(benchmark::State& state)
{
    QEL_FilletSurfaceCreator creator;
    const std::size_t patches = static_cast<std::size_t>(state.range(0));
    creator.setInputSet(0, setOf(patches, false));
    creator.setInputSet(1, setOf(patches, true));
    std::size_t stations = 0;
    bool odd = false;
    for (auto _ : state) {
        // A new radius each time, so that the stations are evaluated again.
        creator.setBallRadius(odd ? 1.0 : 1.0 + 1e-12);
        odd = !odd;
        creator.run();
        stations = creator.getPolygon().size();
        benchmark::DoNotOptimize(stations);
    }
    state.counters["stations"] = double(stations);
}
// The straight spine thins to its border stations; the march behind it takes about 200.
BENCHMARK(BM_FilletStations)->Arg(1)->Arg(50)->Unit(benchmark::kMillisecond);

// Two local closest points per station of the march (every 0.5 along the corner line).
void BM_FilletBareClosestPoints(benchmark::State& state)
{
    const QEL_Surface3d_ptr floor = bicubic(0, SIZE, false), wall = bicubic(0, SIZE, true);
    const std::size_t stations = static_cast<std::size_t>(SIZE / 0.5);
    for (auto _ : state) {
        for (std::size_t k = 0; k < stations; ++k) {
            const QEL_3dPoint centre(1.0, 0.5 * double(k), 1.0);
            for (QEL_Surface3d_ptr const& s : {floor, wall}) {
                QEL_Interval u = s->getDomain(QEL_PARAM_U), v = s->getDomain(QEL_PARAM_V);
                QEL_3dPoint foot;
                QEL_2dPoint uv;
                double dist = 0.0;
                QEL_DistUtils::closestPoint(centre, s, QEL_2dPoint(0.005 * double(k), 0.01), u, v, foot, &uv, &dist,
                                            nullptr);
                benchmark::DoNotOptimize(dist);
            }
        }
    }
    state.counters["stations"] = double(stations);
}
BENCHMARK(BM_FilletBareClosestPoints)->Unit(benchmark::kMillisecond);

} // namespace
