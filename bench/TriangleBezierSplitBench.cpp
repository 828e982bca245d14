/*
 * Times two ways of splitting the same patch at one inner point and compares their results before
 * the slower road is timed. Both benchmarks seed their generator alike, so for a given degree they
 * work on the same patch. The reference writes its three control nets into one flat array, patch
 * by patch and row by row, and the check reads that layout back against the library's surfaces.
 */
#include "surfaces/TriangleBezierTruth.h"

#include "qel/math/SimpleFunctions.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/surfaces/TriangleBezierSurface.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <vector>

// The split of a rational triangular Bezier patch of degree 3, 6 and 9 into three rectangular
// patches: the library's memoised blossom values against a reference that computes every blossom
// value of every output control point afresh by plain de Casteljau steps on the homogeneous net.

namespace {

using triangle_truth::Barycentric;
using triangle_truth::blossom;
using triangle_truth::Homogeneous;

// Every output control point from blossoms computed afresh.
void referenceSplit(std::vector<Homogeneous> const& net, size_t n, double u, double v, double w,
                    std::vector<Homogeneous>& out)
{
    // Each Q is P with one coordinate dropped and the other two rescaled to sum 1, so it lies on
    // an edge; P must not be a corner, or a sum is 0. For P = (0.3, 0.45, 0.25), Q12 is (0.4, 0.6,
    // 0).
    const Barycentric P{u, v, w}, Q12{u / (u + v), v / (u + v), 0}, Q23{0, v / (v + w), w / (v + w)},
        Q13{u / (u + w), 0, w / (u + w)};
    // With P at r = s = 0, a row gives the other corners of its patch: the first entry at r = n, s
    // = 0, the second at r = s = n, the third at r = 0, s = n.
    const Barycentric quads[3][3] = {{Q23, {0, 0, 1}, Q13}, {Q13, {1, 0, 0}, Q12}, {Q12, {0, 1, 0}, Q23}};
    // The sums below add into these entries, so a reused buffer has to be zeroed on each call.
    out.assign(3 * (n + 1) * (n + 1), Homogeneous{});
    std::vector<Barycentric> points;
    auto C = [](size_t a, size_t b) { return static_cast<double>(QEL_SimpleFunctions::getBinomialCoefficient(a, b)); };
    for (size_t o = 0; o < 3; ++o)
        for (size_t r = 0; r <= n; ++r)
            for (size_t s = 0; s <= n; ++s) {
                Homogeneous& target = out[(o * (n + 1) + r) * (n + 1) + s];
                // The bounds keep the four repeat counts below from going negative; the counts
                // always sum to n. For n = 3, r = 2, s = 1, m runs over 2 and 3 with the factors
                // 2/3 and 1/3, which sum to 1.
                for (size_t m = std::max(r, s); m <= std::min(r + s, n); ++m) {
                    points.clear();
                    points.insert(points.end(), r + s - m, quads[o][1]);
                    points.insert(points.end(), n - m, P);
                    points.insert(points.end(), m - s, quads[o][0]);
                    points.insert(points.end(), m - r, quads[o][2]);
                    const Homogeneous f = blossom(net, n, points);
                    const double factor = C(m, r) * C(n, m) * C(r, m - s) / (C(n, r) * C(n, s));
                    for (size_t c = 0; c < 4; ++c)
                        target[c] += factor * f[c];
                }
            }
}

const double U = 0.3, V = 0.45, W = 0.25;

void BM_TriangleBezierSplit(benchmark::State& state)
{
    const size_t n = static_cast<size_t>(state.range(0));
    std::mt19937_64 rng(17);
    const QEL_TriangleBezierSurface patch = triangle_truth::randomPatch(rng, n, true);
    QEL_NurbsSurface3d_ptr s1, s2, s3;
    for (auto _ : state) {
        patch.split(U, V, W, s1, s2, s3);
        benchmark::DoNotOptimize(s1.DataPtr());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_TriangleBezierSplit)->Arg(3)->Arg(6)->Arg(9);

void BM_TriangleBezierSplitReference(benchmark::State& state)
{
    const size_t n = static_cast<size_t>(state.range(0));
    std::mt19937_64 rng(17);
    const QEL_TriangleBezierSurface patch = triangle_truth::randomPatch(rng, n, true);
    const std::vector<Homogeneous> net = triangle_truth::homogeneousNet(patch);
    std::vector<Homogeneous> out;
    // Both roads give the same control points.
    QEL_NurbsSurface3d_ptr s[3];
    referenceSplit(net, n, U, V, W, out);
    if (!patch.split(U, V, W, s[0], s[1], s[2])) {
        state.SkipWithError("split refused");
        return;
    }
    for (size_t o = 0; o < 3; ++o)
        for (size_t r = 0; r <= n; ++r)
            for (size_t c = 0; c <= n; ++c) {
                QEL_3dPoint p;
                s[o]->getControlPoint(r, c, p);
                Homogeneous const& h = out[(o * (n + 1) + r) * (n + 1) + c];
                // The test is negated so that a NaN counts as a difference too.
                for (size_t k = 0; k < 3; ++k)
                    if (!(std::fabs(p[k] - h[k] / h[3]) <= 1e-9)) {
                        state.SkipWithError("reference and split differ");
                        return;
                    }
            }
    for (auto _ : state) {
        referenceSplit(net, n, U, V, W, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_TriangleBezierSplitReference)->Arg(3)->Arg(6)->Arg(9);

} // namespace
