/*
 * Times intersection queries for lines on surfaces and meshes, surface pairs, polylines and curve
 * pairs, several of them next to a textbook method on the same input. Scenes are built once in
 * function statics from fixed seeds, before the timed loops, and are then read without change. The
 * ray and mesh benchmarks hand a callable to a shared runner, which loops over the queries and
 * publishes the counters. The number of hits restarts with each iteration, so it describes one
 * pass and not the whole run.
 */
#include "support/ArrayMeshAdapter.h"

#include "qel/geometry/MeshAdapterParameter.h"
#include "qel/math/BoundingBox.h"
#include "qel/math/Interval.h"
#include "qel/math/Line.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/utils/ConstructionUtils.h"
#include "qel/utils/DistUtils.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <random>
#include <vector>

// 1,000 rays on a bicubic NURBS surface of 16 x 16 spans: the global form (box test, 30 x 30
// samples, local solve), the sampled form on one reused net, the local form from a start near the
// answer, rays that miss the surface's box, and a brute-force pick over the same 30 x 30 net
// (ray-triangle tests over every cell's two triangles, then plain Newton on the distance to the
// line). Time per iteration is for all 1,000 rays; "found" counts the rays answered, "worst_gap"
// is the largest distance between a form's point and the brute-force point.

namespace {

constexpr size_t RAYS = 1000;

// rays, misses, nearStarts and reference run in parallel: entry k of each comes from the same
// random draw. net(i, j) is the surface point at (u[i], v[j]).
struct Scene {
    QEL_Surface3d_ptr surface;
    std::vector<QEL_Line3d> rays, misses;
    std::vector<QEL_2dPoint> nearStarts;
    QEL_ListOfDouble u, v;
    MatrixOfQEL_3dPoint net;
    // The surface points the rays were aimed at, evaluated at known parameters, so they don't
    // depend on any of the intersection forms being compared.
    std::vector<QEL_3dPoint> reference;
};

double height(double x, double y) { return 0.3 * std::sin(3.0 * x) * std::cos(2.0 * y) + 0.1 * x * y; }

Scene const& scene()
{
    static const Scene s = [] {
        Scene sc;
        const size_t n = 19; // 16 spans of degree 3
        QEL_NurbsSurface3d_ptr nurbs;
        nurbs.Create(new QEL_NurbsSurface3d(QEL_KnotVector(3, n, QEL_Interval(0, 1), true),
                                            QEL_KnotVector(3, n, QEL_Interval(0, 1), true), false));
        for (size_t i = 0; i < n; ++i)
            for (size_t j = 0; j < n; ++j) {
                const double x = double(i) / double(n - 1), y = double(j) / double(n - 1);
                nurbs->setControlPoint(i, j, QEL_3dPoint(x, y, height(x, y)));
            }
        sc.surface = nurbs;
        // One generator feeds all the draws below; adding or reordering a draw changes the rays
        // after it, and times taken before and after are then for different input.
        std::mt19937 rng(7);
        std::uniform_real_distribution<double> unit(0.05, 0.95), tilt(-0.3, 0.3);
        for (size_t k = 0; k < RAYS; ++k) {
            const double a = unit(rng), b = unit(rng);
            const QEL_3dPoint target = nurbs->getPointAt(a, b, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW);
            // The sideways parts stay within 0.3 against 1 downwards, so a ray leans at most about
            // 23 degrees from the vertical and meets the height field steeply.
            const QEL_3dVector d = QEL_3dVector(tilt(rng), tilt(rng), -1).normalized();
            // d has unit length, so the target lies at distance 2 along the ray.
            sc.rays.emplace_back(target - 2.0 * d, d);
            // a and b lie in [0.05, 0.95], so a start reaches at most 0.96 in u and at least 0.04
            // in v and stays inside the domain.
            sc.nearStarts.emplace_back(a + 0.01, b - 0.01);
            // These lines start at x = 3.05 or more. To stay over y in [0, 1] the line parameter
            // can move by at most 0.95, which shifts x by at most 0.3 * 0.95 = 0.285, so x never
            // falls below about 2.76 while the surface ends at x = 1.
            sc.misses.emplace_back(QEL_3dPoint(3.0 + a, b, 0), QEL_3dVector(tilt(rng), 1, 0.1));
            sc.reference.push_back(target);
        }
        // Sampled once here: the sampled form and the brute-force pick both reuse this net, so its
        // cost is in neither time.
        QEL_ConstructionUtils::getDiscretization(sc.surface, sc.u, sc.v, sc.net, nullptr, nullptr, 30, 30, 0, 0, 0,
                                                 0);
        return sc;
    }();
    return s;
}

// Runs form(k, point) over the 1,000 rays; a found point is compared with the ray's target.
template <class Form>
void runRays(benchmark::State& state, Form const& form)
{
    const Scene& s = scene();
    size_t found = 0;
    double worst = 0;
    for (auto _ : state) {
        // Reset per iteration so that the counter doesn't grow with the number of iterations.
        // worst may carry over, because each pass repeats the same rays.
        found = 0;
        for (size_t k = 0; k < RAYS; ++k) {
            QEL_3dPoint p;
            if (form(k, p)) {
                ++found;
                worst = std::max(worst, p.Dist(s.reference[k]));
            }
        }
    }
    state.counters["found"] = double(found);
    state.counters["worst_gap"] = worst;
}

void BM_IntersectionLineSurfaceGlobal(benchmark::State& state)
{
    const Scene& s = scene();
    runRays(state, [&](size_t k, QEL_3dPoint& p) {
        QEL_2dPoint uv;
        return QEL_DistUtils::intersectionPoint(s.rays[k], s.surface, p, &uv);
    });
}
BENCHMARK(BM_IntersectionLineSurfaceGlobal)->Unit(benchmark::kMillisecond);

void BM_IntersectionLineSurfaceSampled(benchmark::State& state)
{
    const Scene& s = scene();
    runRays(state, [&](size_t k, QEL_3dPoint& p) {
        QEL_2dPoint uv;
        return QEL_DistUtils::intersectionPoint(s.rays[k], s.surface, s.u, s.v, s.net, p, &uv);
    });
}
BENCHMARK(BM_IntersectionLineSurfaceSampled)->Unit(benchmark::kMillisecond);

void BM_IntersectionLineSurfaceLocal(benchmark::State& state)
{
    const Scene& s = scene();
    runRays(state, [&](size_t k, QEL_3dPoint& p) {
        QEL_2dPoint uv;
        // Made anew for each ray, so that each solve starts from the full domain.
        QEL_Interval ru(0, 1), rv(0, 1);
        return QEL_DistUtils::intersectionPoint(s.rays[k], s.surface, s.nearStarts[k], ru, rv, p, &uv);
    });
}
BENCHMARK(BM_IntersectionLineSurfaceLocal)->Unit(benchmark::kMillisecond);

void BM_IntersectionLineSurfaceMissingTheBox(benchmark::State& state)
{
    const Scene& s = scene();
    // These lines pass beside the surface, so the expected count is 0 and the time is that of
    // turning them down.
    runRays(state, [&](size_t k, QEL_3dPoint& p) {
        return QEL_DistUtils::intersectionPoint(s.misses[k], s.surface, p, nullptr);
    });
}
BENCHMARK(BM_IntersectionLineSurfaceMissingTheBox)->Unit(benchmark::kMillisecond);

// The textbook pick: Moller-Trumbore over both triangles of every cell, then Newton on
// f(u, v) = the part of S(u, v) - O across the line, with full steps.
bool bruteForce(QEL_Line3d const& ray, Scene const& s, QEL_3dPoint& out)
{
    // The projections below subtract (r * d) * d, which removes the part along the line only when
    // d has unit length; the scene builds its rays from normalized directions.
    const QEL_3dPoint O = ray.getOrigin();
    const QEL_3dVector d = ray.getDirection();
    bool found = false;
    double bestT = 0, bu = 0, bv = 0;
    // Solves O + tt d = a + beta (b - a) + gamma (c - a) for one triangle and keeps the hit with
    // the smallest tt. The line is unbounded, so tt may be negative. The corner parameters travel
    // along so that a hit can be turned into a start for Newton.
    auto test = [&](QEL_3dPoint const& a, QEL_3dPoint const& b, QEL_3dPoint const& c, double ua, double va, double ub,
                    double vb, double uc, double vc) {
        const QEL_3dVector e1 = b - a, e2 = c - a;
        const QEL_3dVector p = CrossProduct(d, e2);
        const double det = e1 * p;
        // The determinant vanishes when the line is parallel to the triangle or the triangle has
        // no area; leaving here avoids the divisions by it.
        if (std::fabs(det) < 1e-14)
            return;
        const QEL_3dVector t = O - a;
        const double beta = (t * p) / det;
        if (beta < 0 || beta > 1)
            return;
        const QEL_3dVector q = CrossProduct(t, e1);
        const double gamma = (d * q) / det;
        if (gamma < 0 || beta + gamma > 1)
            return;
        const double tt = (e2 * q) / det;
        if (!found || tt < bestT) {
            found = true;
            bestT = tt;
            // The same weights that place the hit in the triangle interpolate its parameters. With
            // beta = 0.25, gamma = 0.5 and corner u values 0, 0.2, 0.2, alpha is 0.25 and bu =
            // 0.05 + 0.1 = 0.15.
            const double alpha = 1 - beta - gamma;
            bu = alpha * ua + beta * ub + gamma * uc;
            bv = alpha * va + beta * vb + gamma * vc;
        }
    };
    for (size_t i = 0; i + 1 < s.net.rowCount(); ++i)
        for (size_t j = 0; j + 1 < s.net.columnCount(); ++j) {
            // The two triangles share the diagonal from (i, j) to (i + 1, j + 1). The bounds on
            // beta and gamma include the edges, so a hit on the diagonal isn't rejected by the
            // comparisons, and a tie in tt keeps the first.
            test(s.net(i, j), s.net(i + 1, j), s.net(i + 1, j + 1), s.u[i], s.v[j], s.u[i + 1], s.v[j], s.u[i + 1],
                 s.v[j + 1]);
            test(s.net(i, j), s.net(i + 1, j + 1), s.net(i, j + 1), s.u[i], s.v[j], s.u[i + 1], s.v[j + 1], s.u[i],
                 s.v[j + 1]);
        }
    if (!found)
        return false;
    for (int it = 0; it < 20; ++it) {
        QEL_3dPoint S;
        QEL_3dVector Su, Sv;
        s.surface->evalDeriv1At(bu, bv, S, Su, Sv);
        QEL_3dVector r = S - O;
        // Leaves the offset across the line, which is zero exactly when S lies on it. The
        // derivatives get the same projection, so all three vectors lie in the plane normal to d.
        r = r - (r * d) * d;
        const QEL_3dVector a = Su - (Su * d) * d, b = Sv - (Sv * d) * d;
        const double E = a * a, F = a * b, G = b * b, det = E * G - F * F;
        // E, F and G form the 2 x 2 normal equations for the step. The determinant is the squared
        // area spanned by a and b; it vanishes where the line lies in the tangent plane, and the
        // loop then stops with the parameters reached so far.
        if (det < 1e-300)
            break;
        const double g1 = r * a, g2 = r * b;
        bu -= (G * g1 - F * g2) / det;
        bv -= (E * g2 - F * g1) / det;
        // r was measured before the step just taken, so an offset below 1e-12 still gets this last
        // correction.
        if (r * r < 1e-24)
            break;
    }
    // Evaluated again because bu and bv have moved since S was computed. The return value says
    // that the net was hit; how close the refined point came shows in worst_gap.
    out = s.surface->getPointAt(bu, bv, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW);
    return true;
}

void BM_IntersectionLineSurfaceBruteForce(benchmark::State& state)
{
    const Scene& s = scene();
    runRays(state, [&](size_t k, QEL_3dPoint& p) { return bruteForce(s.rays[k], s, p); });
}
BENCHMARK(BM_IntersectionLineSurfaceBruteForce)->Unit(benchmark::kMillisecond);

} // namespace


namespace {

// The walk from one face away on grids of 10^4 and 10^6 triangles, beside the adapter's global
// search over every face: the walk's time must not grow with the mesh.
// The test grid with the faces around each vertex listed once, as a host's adapter would keep
// them, so that a walk's adjacency queries cost what they cost there.
class IndexedGrid : public QEL_TestArrayMesh {
public:
    // Takes ownership of grid: the base is copied from it and its vertex count read before it is
    // deleted, so it must come from new and the caller must not use it again.
    explicit IndexedGrid(QEL_TestArrayMesh* grid) : QEL_TestArrayMesh(*grid), m_around(grid->getVertexCount())
    {
        delete grid;
        for (size_t f = 0; f < getFaceCount(); ++f) {
            const Face face = getFace(f);
            // A triangle contributes three corners; its fourth index must not be read as another
            // vertex.
            for (size_t k = 0; k < (face.isTriangle() ? 3u : 4u); ++k)
                m_around[face[k]].push_back(f);
        }
    }
    using QEL_TestArrayMesh::getAdjacentFaces;
    // An index out of range returns false and leaves faces untouched; a vertex without faces
    // returns true and adds nothing. The using-declaration above keeps the base's other overloads
    // visible, which this override would otherwise hide.
    bool getAdjacentFaces(size_t vertex, QEL_ListOfSizeType& faces, bool append) const override
    {
        if (vertex >= m_around.size())
            return false;
        if (!append)
            faces.RemoveAll(true);
        for (size_t f : m_around[vertex])
            faces.Append(f);
        return true;
    }

private:
    std::vector<std::vector<size_t>> m_around;
};

struct MeshScene {
    QEL_MeshAdapter_ptr mesh;
    std::vector<QEL_Line3d> lines;
    std::vector<QEL_MeshAdapterParameter> starts;
};

MeshScene const& meshScene(size_t side)
{
    static MeshScene scenes[2];
    // One slot for sides up to 100 and one for larger ones, each filled on first use. 71 and 707
    // fall into different slots; a second size within one range would get the mesh already stored
    // there.
    MeshScene& s = scenes[side > 100 ? 1 : 0];
    if (s.mesh.IsNull()) {
        const double h = 1.0 / double(side);
        s.mesh.Create(new IndexedGrid(QEL_TestArrayMesh::grid(side, side, h, true)));
        std::mt19937 rng(3);
        // Starting at 1 guarantees a cell to the left, so that i - 1 below can't wrap around.
        std::uniform_int_distribution<size_t> cell(1, side - 2);
        std::uniform_real_distribution<double> frac(0.1, 0.4);
        for (int k = 0; k < 100; ++k) {
            const size_t i = cell(rng), j = cell(rng);
            // The line pierces cell (i, j); the walk starts in the cell to its left.
            const double x = (double(i) + 0.5 + frac(rng)) * h, y = (double(j) + 0.5 - frac(rng)) * h;
            // The offsets put x 0.6 to 0.9 and y 0.1 to 0.4 of the way across the cell, so the
            // vertical line stays clear of the cell's borders.
            s.lines.emplace_back(QEL_3dPoint(x, y, 1), QEL_3dVector(0, 0, -1));
            // There are two faces per cell, numbered row by row, and this is the first one of cell
            // (i - 1, j). With side = 71, i = 3 and j = 2 it is 2 * (142 + 2) = 288.
            const size_t face = 2 * (j * side + (i - 1));
            // Equal weights on three corners place the start at the triangle's centroid; the
            // fourth weight is not needed for a triangle.
            const double w[4] = {1.0 / 3.0, 1.0 / 3.0, 1.0 / 3.0, 0.0};
            s.starts.emplace_back(face, w, QEL_MeshAdapterParameter::TRIANGLE);
        }
    }
    return s;
}

// Runs hit(k, point, location) over the scene's lines.
template <class Hit>
void runMeshLines(benchmark::State& state, MeshScene const& s, Hit const& hit)
{
    size_t found = 0;
    for (auto _ : state) {
        found = 0;
        for (size_t k = 0; k < s.lines.size(); ++k) {
            QEL_3dPoint p;
            QEL_MeshAdapterParameter location;
            found += hit(k, p, location) ? 1 : 0;
        }
    }
    state.counters["found"] = double(found);
}

void BM_IntersectionMeshWalk(benchmark::State& state)
{
    // Fetched before the runner starts timing, so building the mesh isn't counted.
    const MeshScene& s = meshScene(size_t(state.range(0)));
    runMeshLines(state, s, [&](size_t k, QEL_3dPoint& p, QEL_MeshAdapterParameter& location) {
        return QEL_DistUtils::intersectionPoint(s.lines[k], s.mesh, s.starts[k], p, &location);
    });
}
// 71 and 707 cells a side give 10,082 and 999,698 triangles.
BENCHMARK(BM_IntersectionMeshWalk)->Arg(71)->Arg(707)->Unit(benchmark::kMicrosecond);

void BM_IntersectionMeshAdapterSearch(benchmark::State& state)
{
    const MeshScene& s = meshScene(size_t(state.range(0)));
    runMeshLines(state, s, [&](size_t k, QEL_3dPoint& p, QEL_MeshAdapterParameter& location) {
        return QEL_DistUtils::intersectionPoint(s.lines[k], s.mesh, p, &location, true, false);
    });
}
BENCHMARK(BM_IntersectionMeshAdapterSearch)->Arg(71)->Arg(707)->Unit(benchmark::kMillisecond);

// The local surface-surface point on two crossing bicubic patches, from starts near the crossing.
void BM_IntersectionSurfaceSurfaceLocal(benchmark::State& state)
{
    const Scene& s = scene();
    QEL_NurbsSurface3d_ptr wall;
    const size_t n = 7;
    wall.Create(new QEL_NurbsSurface3d(QEL_KnotVector(3, n, QEL_Interval(0, 1), true),
                                       QEL_KnotVector(3, n, QEL_Interval(0, 1), true), false));
    for (size_t i = 0; i < n; ++i)
        for (size_t j = 0; j < n; ++j) {
            const double a = double(i) / double(n - 1), b = double(j) / double(n - 1);
            // An upright, slightly bent sheet: y follows the first parameter and z the second,
            // from -1 to 1, so it passes through the height field from below to above.
            wall->setControlPoint(i, j, QEL_3dPoint(0.5 + 0.1 * std::sin(3 * b), a, -1.0 + 2.0 * b));
        }
    const QEL_Surface3d_ptr second(wall);
    std::vector<std::pair<QEL_2dPoint, QEL_2dPoint>> starts;
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> unit(0.1, 0.9), jitter(-0.02, 0.02);
    for (int k = 0; k < 100; ++k) {
        const double y = unit(rng);
        // The sheet is at z = 0 where its second parameter is 0.5, and the field is shallow there,
        // which gives the two guesses. The jitter of 0.02 keeps them within [0.08, 0.92].
        starts.emplace_back(QEL_2dPoint(0.5 + jitter(rng), y + jitter(rng)), QEL_2dPoint(y + jitter(rng), 0.5 + jitter(rng)));
    }
    size_t found = 0;
    for (auto _ : state) {
        found = 0;
        for (const auto& st : starts) {
            QEL_Interval r1u(0, 1), r1v(0, 1), r2u(0, 1), r2v(0, 1);
            QEL_3dPoint p;
            // Two surfaces meet along a curve, so different starts may rightly end at different
            // points; success is counted and no point is compared.
            found += QEL_DistUtils::intersectionPoint(s.surface, second, st.first, st.second, r1u, r1v, r2u, r2v, p,
                                                      nullptr, nullptr)
                         ? 1
                         : 0;
        }
    }
    state.counters["found"] = double(found);
}
BENCHMARK(BM_IntersectionSurfaceSurfaceLocal)->Unit(benchmark::kMicrosecond);

} // namespace

namespace {

// Two 400-point polylines crossing about ten times: a sine wave and a slanted zigzag, beside the
// textbook test of every segment pair.
struct PolylinePair {
    ListOfQEL_2dPoint P, Q;
};

PolylinePair const& polylinePair()
{
    static const PolylinePair pair = [] {
        PolylinePair p;
        for (int k = 0; k < 400; ++k) {
            const double x = 10.0 * k / 399.0;
            p.P.Append(QEL_2dPoint(x, std::sin(3.0 * x)));
            // The offset of 0.01 changes sign from vertex to vertex, so Q turns at each inner
            // vertex: it starts at y = -0.51 and goes to about -0.4875.
            p.Q.Append(QEL_2dPoint(x, 0.1 * x - 0.5 + 0.01 * ((k % 2) ? 1 : -1)));
        }
        return p;
    }();
    return pair;
}

void BM_IntersectionPolylineCrossings(benchmark::State& state)
{
    const PolylinePair& p = polylinePair();
    ListOfQEL_2dPoint points;
    for (auto _ : state)
        QEL_DistUtils::intersectionPoints(p.P, p.Q, points, nullptr, nullptr);
    // The list outlives the loop, so this is the number of points the last call left in it.
    state.counters["crossings"] = double(points.size());
}
BENCHMARK(BM_IntersectionPolylineCrossings)->Unit(benchmark::kMicrosecond);

void BM_IntersectionPolylineSegmentPairs(benchmark::State& state)
{
    const PolylinePair& p = polylinePair();
    size_t crossings = 0;
    for (auto _ : state) {
        crossings = 0;
        for (size_t i = 0; i + 1 < p.P.size(); ++i)
            for (size_t j = 0; j + 1 < p.Q.size(); ++j) {
                const QEL_2dVector r = p.P[i + 1] - p.P[i], s = p.Q[j + 1] - p.Q[j], w = p.Q[j] - p.P[i];
                // Cross product of the two directions; zero means parallel segments, or one of no
                // length, and those are skipped before the division.
                const double c = r.x * s.y - r.y * s.x;
                if (c == 0.0)
                    continue;
                // Solves P[i] + t r = Q[j] + u s. For (0,0)-(2,2) against (0,2)-(2,0): c = -8, and
                // t and u are both -4 / -8 = 0.5.
                const double t = (w.x * s.y - w.y * s.x) / c, u = (w.x * r.y - w.y * r.x) / c;
                // The half-open range counts a crossing at an inner vertex once, as the end of one
                // segment and not also as the start of the next. One at the very first vertex
                // isn't counted.
                crossings += t > 0.0 && t <= 1.0 && u > 0.0 && u <= 1.0;
            }
        benchmark::DoNotOptimize(crossings);
    }
    state.counters["crossings"] = double(crossings);
}
BENCHMARK(BM_IntersectionPolylineSegmentPairs)->Unit(benchmark::kMicrosecond);

// Two cubic NURBS curves crossing at 40 starts along them: the local curve-pair solver beside a
// textbook Newton iteration on A(s) - B(r) = 0 with the same stop (a step within the snap
// tolerance). "steps" is the Newton iterations summed over the starts, "found" the solves that
// succeeded.
struct CubicPair {
    QEL_Curve2d_ptr A, B;
    std::vector<std::pair<double, double>> starts;
};

QEL_Curve2d_ptr cubic(std::vector<QEL_2dPoint> const& points)
{
    QEL_NurbsCurve2d_ptr c;
    // Degree 3 needs at least four points. The domain [0, 1] is assumed by the search ranges and
    // by the clamping in the Newton loop.
    c.Create(new QEL_NurbsCurve2d(QEL_KnotVector(3, points.size(), QEL_Interval(0, 1), true), false));
    for (size_t i = 0; i < points.size(); ++i)
        c->setControlPoint(i, points[i]);
    return QEL_Curve2d_ptr(c);
}

CubicPair const& cubicPair()
{
    static const CubicPair pair = [] {
        CubicPair p;
        p.A = cubic({{0, 0}, {1, 2}, {2, -1}, {3, 1}, {4, 0.5}});
        p.B = cubic({{0, 1.5}, {1, -1}, {2, 2}, {3, -0.5}, {4, 0}});
        // Starts around the middle crossing, up to a tenth of the domain away.
        for (int k = 0; k < 40; ++k) {
            // d runs from -0.1 to 0.095, and the start on B moves half as far the other way: k = 0
            // gives (0.4, 0.55), k = 20 gives (0.5, 0.5).
            const double d = 0.1 * (k - 20) / 20.0;
            p.starts.push_back({0.5 + d, 0.5 - 0.5 * d});
        }
        return p;
    }();
    return pair;
}

void BM_IntersectionCurvePairLocal(benchmark::State& state)
{
    const CubicPair& p = cubicPair();
    size_t found = 0;
    for (auto _ : state) {
        found = 0;
        for (auto const& st : p.starts) {
            QEL_Interval ra(0, 1), rb(0, 1);
            QEL_2dPoint point;
            double ta = 0, tb = 0;
            found += QEL_DistUtils::intersectionPoint(p.A, p.B, st.first, st.second, ra, rb, point, &ta, &tb);
        }
        benchmark::DoNotOptimize(found);
    }
    state.counters["found"] = double(found);
}
BENCHMARK(BM_IntersectionCurvePairLocal)->Unit(benchmark::kMicrosecond);

void BM_IntersectionCurvePairNewton(benchmark::State& state)
{
    const CubicPair& p = cubicPair();
    // Taken from A and applied to the steps on both curves.
    const double snap = p.A->getParameterSnapTolerance();
    size_t found = 0, steps = 0;
    for (auto _ : state) {
        found = steps = 0;
        for (auto const& st : p.starts) {
            double s = st.first, r = st.second;
            for (int k = 0; k < 30; ++k) {
                QEL_2dPoint a, b;
                QEL_2dVector da, db;
                p.A->evalDeriv1At(s, a, da);
                p.B->evalDeriv1At(r, b, db);
                const QEL_2dVector w = b - a;
                // Zero when the tangents are parallel, where the linear system has no unique
                // solution; that start is then given up and not counted as found.
                const double c = da.x * db.y - da.y * db.x;
                if (c == 0.0)
                    break;
                // Solves a + ds da = b + dr db. With a = (0,0), da = (1,1), b = (0,2), db =
                // (1,-1): c = -2 and ds = dr = 1, and both sides arrive at (1,1).
                const double ds = (w.x * db.y - w.y * db.x) / c, dr = (w.x * da.y - w.y * da.x) / c;
                // Clamping keeps the evaluation inside the domain. The stop below tests the
                // unclamped steps, so an iterate pressed against an end by a large step doesn't
                // pass as converged.
                s = std::min(1.0, std::max(0.0, s + ds));
                r = std::min(1.0, std::max(0.0, r + dr));
                ++steps;
                if (std::fabs(ds) <= snap && std::fabs(dr) <= snap) {
                    ++found;
                    break;
                }
            }
        }
        benchmark::DoNotOptimize(found);
    }
    state.counters["found"] = double(found);
    state.counters["steps"] = double(steps);
}
BENCHMARK(BM_IntersectionCurvePairNewton)->Unit(benchmark::kMicrosecond);

} // namespace
