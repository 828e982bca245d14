#include "qel/math/BoundingBox.h"
#include "qel/math/Interval.h"
#include "qel/math/Line.h"
#include "qel/nurbs/KnotVector.h"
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

struct Scene {
    QEL_Surface3d_ptr surface;
    std::vector<QEL_Line3d> rays, misses;
    std::vector<QEL_2dPoint> nearStarts;
    QEL_ListOfDouble u, v;
    MatrixOfQEL_3dPoint net;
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
        std::mt19937 rng(7);
        std::uniform_real_distribution<double> unit(0.05, 0.95), tilt(-0.3, 0.3);
        for (size_t k = 0; k < RAYS; ++k) {
            const double a = unit(rng), b = unit(rng);
            const QEL_3dPoint target = nurbs->getPointAt(a, b, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW);
            const QEL_3dVector d = QEL_3dVector(tilt(rng), tilt(rng), -1).normalized();
            sc.rays.emplace_back(target - 2.0 * d, d);
            sc.nearStarts.emplace_back(a + 0.01, b - 0.01);
            sc.misses.emplace_back(QEL_3dPoint(3.0 + a, b, 0), QEL_3dVector(tilt(rng), 1, 0.1));
            sc.reference.push_back(target);
        }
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
        QEL_Interval ru(0, 1), rv(0, 1);
        return QEL_DistUtils::intersectionPoint(s.rays[k], s.surface, s.nearStarts[k], ru, rv, p, &uv);
    });
}
BENCHMARK(BM_IntersectionLineSurfaceLocal)->Unit(benchmark::kMillisecond);

void BM_IntersectionLineSurfaceMissingTheBox(benchmark::State& state)
{
    const Scene& s = scene();
    runRays(state, [&](size_t k, QEL_3dPoint& p) {
        return QEL_DistUtils::intersectionPoint(s.misses[k], s.surface, p, nullptr);
    });
}
BENCHMARK(BM_IntersectionLineSurfaceMissingTheBox)->Unit(benchmark::kMillisecond);

// The textbook pick: Moller-Trumbore over both triangles of every cell, then Newton on
// f(u, v) = the part of S(u, v) - O across the line, with full steps.
bool bruteForce(QEL_Line3d const& ray, Scene const& s, QEL_3dPoint& out)
{
    const QEL_3dPoint O = ray.getOrigin();
    const QEL_3dVector d = ray.getDirection();
    bool found = false;
    double bestT = 0, bu = 0, bv = 0;
    auto test = [&](QEL_3dPoint const& a, QEL_3dPoint const& b, QEL_3dPoint const& c, double ua, double va, double ub,
                    double vb, double uc, double vc) {
        const QEL_3dVector e1 = b - a, e2 = c - a;
        const QEL_3dVector p = CrossProduct(d, e2);
        const double det = e1 * p;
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
            const double alpha = 1 - beta - gamma;
            bu = alpha * ua + beta * ub + gamma * uc;
            bv = alpha * va + beta * vb + gamma * vc;
        }
    };
    for (size_t i = 0; i + 1 < s.net.rowCount(); ++i)
        for (size_t j = 0; j + 1 < s.net.columnCount(); ++j) {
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
        r = r - (r * d) * d;
        const QEL_3dVector a = Su - (Su * d) * d, b = Sv - (Sv * d) * d;
        const double E = a * a, F = a * b, G = b * b, det = E * G - F * F;
        if (det < 1e-300)
            break;
        const double g1 = r * a, g2 = r * b;
        bu -= (G * g1 - F * g2) / det;
        bv -= (E * g2 - F * g1) / det;
        if (r * r < 1e-24)
            break;
    }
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
