/*
 * Counts how many query points lie inside a large star polygon, once through the library's winding
 * number and once through a plain crossing test. Both cases build the same polygon and points
 * before timing and publish their count as "inside", so the results can be compared as well as the
 * times.
 */
#include "qel/utils/PolylineUtils.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>

// Winding numbers of 10^4 points in a star polygon of 10^5 vertices, against a textbook
// even-odd crossing test of the same points in the same run.

namespace {

constexpr std::size_t VERTICES = 100000;
constexpr std::size_t QUERIES = 10000;

ListOfQEL_2dPoint star()
{
    ListOfQEL_2dPoint polygon;
    for (std::size_t i = 0; i < VERTICES; ++i) {
        const double angle = 2.0 * 3.14159265358979323846 * static_cast<double>(i) / static_cast<double>(VERTICES);
        // Radii alternate between 1 and 0.8 while the angle grows, so the outline is jagged but
        // goes round once, counter-clockwise.
        const double radius = i % 2 == 0 ? 1.0 : 0.8;
        polygon.Append(QEL_2dPoint(radius * std::cos(angle), radius * std::sin(angle)));
    }
    return polygon;
}

ListOfQEL_2dPoint queries()
{
    ListOfQEL_2dPoint points;
    for (std::size_t i = 0; i < QUERIES; ++i) {
        const double t = static_cast<double>(i) / static_cast<double>(QUERIES);
        // x runs from -1.1 to just below 1.1 and y stays within 0.37, so the queries start outside
        // the star, cross it and leave it again.
        points.Append(QEL_2dPoint(2.2 * t - 1.1, 0.37 * std::sin(40.0 * t)));
    }
    return points;
}

// The crossings of a ray to the right, counted even-odd.
bool crossingTest(ListOfQEL_2dPoint const& polygon, QEL_2dPoint const& p)
{
    bool inside = false;
    const std::size_t n = polygon.size();
    // j trails i and starts at the last vertex, which brings in the closing edge.
    for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
        const QEL_2dPoint& a = polygon[i];
        const QEL_2dPoint& b = polygon[j];
        // The first comparison holds only if the edge's ends lie on different sides of the ray's
        // height, so a horizontal edge never reaches the division by b[1] - a[1]. Being strict on
        // one side only, it also counts a vertex at that height consistently for its two edges.
        if ((a[1] > p[1]) != (b[1] > p[1]) && p[0] < (b[0] - a[0]) * (p[1] - a[1]) / (b[1] - a[1]) + a[0])
            inside = !inside;
    }
    return inside;
}

void BM_WindingNumbers(benchmark::State& state)
{
    const ListOfQEL_2dPoint polygon = star();
    const ListOfQEL_2dPoint points = queries();
    for (auto _ : state) {
        int inside = 0;
        for (std::size_t i = 0; i < points.size(); ++i) {
            int index = 0;
            // Inside a simple counter-clockwise outline the winding number is 1, so the comparison
            // adds 1 for an inner point and 0 otherwise.
            inside += QEL_PolylineUtils::computeWindingNumber(polygon, points[i], index, 1e-9) == 1;
        }
        benchmark::DoNotOptimize(inside);
        state.counters["inside"] = inside;
    }
}
BENCHMARK(BM_WindingNumbers)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_TextbookCrossingTest(benchmark::State& state)
{
    const ListOfQEL_2dPoint polygon = star();
    const ListOfQEL_2dPoint points = queries();
    for (auto _ : state) {
        int inside = 0;
        for (std::size_t i = 0; i < points.size(); ++i)
            inside += crossingTest(polygon, points[i]);
        benchmark::DoNotOptimize(inside);
        state.counters["inside"] = inside;
    }
}
// The count is fixed because one iteration is already 10^4 points times 10^5 edges, or 10^9 edge
// tests.
BENCHMARK(BM_TextbookCrossingTest)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
