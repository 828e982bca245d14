/*
 * Builds one fixed curve and one fixed surface with query points and reference answers, then times
 * closest-point queries on them and scores the results. Each case is made on first use inside a
 * function-local static, and the benchmarks that need it share it. The wrappers hand a case, a
 * query function and a form to one runner, which times the queries first and measures their errors
 * afterwards in a separate untimed pass. The reference benchmarks bypass that runner and time a
 * sample scan plus one refinement directly.
 */
#include "qel/utils/DistUtils.h"

#include "AllocationCounter.h"
#include "qel/foundation/ListOfNumbers.h"
#include "qel/math/BoundingBox.h"
#include "qel/math/Interval.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/utils/ConstructionUtils.h"
#include "support/TextbookNurbsCurve.h"
#include "support/TextbookNurbsSurface.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <random>
#include <vector>

// Closest points on a cubic space NURBS curve of 20 control points and on a bicubic 10 x 10
// NURBS surface, for 10^4 random points up to 10 % of the box diagonal away: the global,
// sampled and local forms against a brute-force reference (2,000 curve and 200 x 200 surface
// samples of the textbook evaluators, the nearest few refined by Newton). Time per query is the
// time per iteration; the counter "worst_error" is the largest amount by which a form's distance
// exceeds the reference's over all 10^4 points (negative: the form is nearer), "worst_foot" the
// largest distance of a form's foot to the reference foot, "allocations" the heap allocations per
// query.

namespace {

// Also the length of every per-query vector in the two cases, so an index taken modulo this value
// is valid in all of them.
constexpr size_t QUERIES = 10000;

// Entry q of points, refDist, refT and refFoot belongs to the same query, so the four must grow
// together. The pointer is not owned: it refers to a static evaluator, which keeps it valid when
// the struct is returned by value.
struct CurveCase {
    QEL_NurbsCurve3d_ptr curve;
    TextbookNurbsCurve* textbook = nullptr;
    std::vector<QEL_3dPoint> points;
    std::vector<double> refDist, refT;
    std::vector<QEL_3dPoint> refFoot;
    QEL_ListOfDouble params;
    ListOfQEL_3dPoint samples;
};

// Laid out like the curve case, with a parameter pair per reference foot. The net holds the
// surface points that go with the parameter lists u and v, and the three are passed to the sampled
// query together.
struct SurfaceCase {
    QEL_NurbsSurface3d_ptr surface;
    TextbookNurbsSurface* textbook = nullptr;
    std::vector<QEL_3dPoint> points;
    std::vector<double> refDist;
    std::vector<QEL_2dPoint> refUV;
    std::vector<QEL_3dPoint> refFoot;
    QEL_ListOfDouble u, v;
    MatrixOfQEL_3dPoint net;
};

// Lets the textbook evaluators be built from the very knots the tested geometry holds, so both
// describe the same shape.
std::vector<double> storedKnots(QEL_KnotVector const& k)
{
    QEL_ListOfDouble values;
    k.getKnotValues(values);
    return values.Vector();
}

double clamp01(double t) { return t < 0 ? 0 : (t > 1 ? 1 : t); }

// Newton on the squared distance with the textbook evaluator, inside [0, 1].
double refineCurve(TextbookNurbsCurve const& c, QEL_3dPoint const& p, double t, double& dist)
{
    // Three doubles each for the point, the first and the second derivative.
    double out[9];
    for (int k = 0; k < 50; ++k) {
        c.evaluate(t, 2, out);
        const QEL_3dVector d(p[0] - out[0], p[1] - out[1], p[2] - out[2]);
        const QEL_3dVector d1(out[3], out[4], out[5]), d2(out[6], out[7], out[8]);
        // With f half the squared distance, f' is -(d * d1) and f'' is this value, so the Newton
        // step -f'/f'' becomes (d * d1) / den.
        const double den = d1 * d1 - d * d2;
        // Where den is not positive, a Newton step would head uphill, so the second derivative
        // term is dropped. With d1 = (1, 0, 0), d2 = (0, 1, 0) and d = (0.2, 2, 0), den is 1 - 2 =
        // -1 and Newton would give -0.2, while the fallback steps +0.2 towards the foot.
        const double step = den > 0 ? (d * d1) / den : (d * d1) / (d1 * d1);
        const double next = clamp01(t + step);
        // The test uses the clamped value, so a step that pushes out of the interval at t = 0 or t
        // = 1 also ends the loop.
        if (std::fabs(next - t) < 1e-15)
            break;
        t = next;
    }
    // When all 50 rounds are used up, the buffer still belongs to the t before the last step, so
    // the point is evaluated again.
    c.evaluate(t, 0, out);
    dist = p.Dist(QEL_3dPoint(out[0], out[1], out[2]));
    return t;
}

// The two-parameter counterpart of refineCurve: it returns the refined parameters, writes their
// distance to dist, and keeps both parameters inside the unit square.
QEL_2dPoint refineSurface(TextbookNurbsSurface const& s, QEL_3dPoint const& p, QEL_2dPoint uv, double& dist)
{
    // Three doubles each, in the order point, u, v, uu, uv and vv derivative.
    double out[18];
    for (int k = 0; k < 50; ++k) {
        s.evaluate(uv[0], uv[1], 2, out);
        const QEL_3dVector d(p[0] - out[0], p[1] - out[1], p[2] - out[2]);
        const QEL_3dVector su(out[3], out[4], out[5]), sv(out[6], out[7], out[8]);
        const QEL_3dVector suu(out[9], out[10], out[11]), suv(out[12], out[13], out[14]), svv(out[15], out[16], out[17]);
        // A, B and C form the matrix of second derivatives of half the squared distance; g1 and g2
        // are its negated gradient, so a positive g1 means that raising u brings the surface point
        // nearer.
        const double A = su * su - d * suu, B = su * sv - d * suv, C = sv * sv - d * svv;
        const double g1 = d * su, g2 = d * sv, H = A * C - B * B;
        // A parameter on a border whose descent points out of the square stays there; the
        // other then moves along the border.
        const bool heldU = (uv[0] <= 0 && g1 < 0) || (uv[0] >= 1 && g1 > 0);
        const bool heldV = (uv[1] <= 0 && g2 < 0) || (uv[1] >= 1 && g2 > 0);
        double du = 0, dv = 0;
        // Descent points outwards in both parameters, so the corner is kept.
        if (heldU && heldV) {
            break;
        } else if (heldU) {
            dv = C > 0 ? g2 / C : g2 / (sv * sv);
        } else if (heldV) {
            // One-dimensional Newton in u alone, with the same fallback as on the curve when the
            // curvature term is not positive.
            du = A > 0 ? g1 / A : g1 / (su * su);
        } else if (H > 0 && A > 0) {
            // Both conditions together mean the matrix is positive definite, so the solved step
            // descends. For A = 2, B = 1, C = 3, g1 = 1, g2 = 2, H is 5 and the step is (0.2,
            // 0.6).
            du = (C * g1 - B * g2) / H;
            dv = (A * g2 - B * g1) / H;
        } else {
            // Each parameter steps by itself here; dividing by a squared length keeps the sign of
            // the gradient term, so neither step goes uphill.
            du = g1 / (su * su);
            dv = g2 / (sv * sv);
        }
        const QEL_2dPoint next(clamp01(uv[0] + du), clamp01(uv[1] + dv));
        if (std::fabs(next[0] - uv[0]) + std::fabs(next[1] - uv[1]) < 1e-15)
            break;
        uv = next;
    }
    s.evaluate(uv[0], uv[1], 0, out);
    dist = p.Dist(QEL_3dPoint(out[0], out[1], out[2]));
    return uv;
}

// The first call does all the work, including the reference search for every query point; later
// calls return the same object.
CurveCase& curveCase()
{
    static CurveCase c = [] {
        CurveCase k;
        const size_t n = 20;
        ListOfQEL_3dPoint cps;
        std::vector<double> flat;
        for (size_t i = 0; i < n; ++i) {
            const double x = static_cast<double>(i);
            cps.Append(QEL_3dPoint(x, 2.0 * std::sin(0.9 * x), 1.5 * std::cos(0.7 * x)));
            for (int c = 0; c < 3; ++c)
                flat.push_back(cps[i][c]);
        }
        k.curve.Create(new QEL_NurbsCurve3d(QEL_KnotVector(3, n, QEL_Interval(0, 1), true), &cps, nullptr));
        // Static because the case keeps its address after the lambda has returned. The initializer
        // runs once, so a single evaluator is enough.
        static TextbookNurbsCurve textbook(3, 3, flat,
                                           TextbookNurbsCurve::fullKnots(storedKnots(k.curve->getKnotVector())));
        k.textbook = &textbook;
        QEL_BoundingBox3d box;
        k.curve->getBoundingBox(box);
        const double reach = 0.1 * box.getDiagonalLength();
        // A fixed seed repeats the same points from run to run with a given standard library, so
        // the counters can be compared.
        std::mt19937 rng(42);
        std::uniform_real_distribution<double> unit(0, 1), dir(-1, 1);
        const size_t m = 2000;
        std::vector<QEL_3dPoint> ref(m + 1);
        double out[3];
        for (size_t i = 0; i <= m; ++i) {
            textbook.evaluate(static_cast<double>(i) / m, 0, out);
            ref[i] = QEL_3dPoint(out[0], out[1], out[2]);
        }
        for (size_t q = 0; q < QUERIES; ++q) {
            textbook.evaluate(unit(rng), 0, out);
            QEL_3dVector d(dir(rng), dir(rng), dir(rng));
            // Unit length makes the factor below the true offset, so no query point lies farther
            // than reach from the curve.
            d.normalize();
            const QEL_3dPoint p = QEL_3dPoint(out[0], out[1], out[2]) + d * (reach * unit(rng));
            k.points.push_back(p);
            // Pairs compare by squared distance first and by sample index on a tie; the square
            // root is not needed for ordering.
            std::vector<std::pair<double, size_t>> near;
            for (size_t i = 0; i <= m; ++i)
                near.push_back({p.DistSqr(ref[i]), i});
            // Several starts are refined because the nearest sample need not lead Newton to the
            // nearest foot when two stretches of the curve are almost equally close.
            std::partial_sort(near.begin(), near.begin() + 4, near.end());
            double best = HUGE_VAL, bestT = 0;
            for (int r = 0; r < 4; ++r) {
                double dist = 0;
                const double t = refineCurve(textbook, p, static_cast<double>(near[r].second) / m, dist);
                if (dist < best) {
                    best = dist;
                    bestT = t;
                }
            }
            k.refDist.push_back(best);
            k.refT.push_back(bestT);
            textbook.evaluate(bestT, 0, out);
            k.refFoot.push_back(QEL_3dPoint(out[0], out[1], out[2]));
        }
        // Made once during setup, so the sampled form's time covers the search but not the
        // sampling.
        QEL_ConstructionUtils::getDiscretization(QEL_Curve3d_ptr(k.curve), k.params, k.samples, nullptr,
                                                 QEL_ConstructionUtils::MinSize, 0, 0);
        return k;
    }();
    return c;
}

// Follows the same steps as curveCase. Its setup is much heavier, since each of the 10,000 points
// is compared with 201 x 201 = 40,401 samples.
SurfaceCase& surfaceCase()
{
    static SurfaceCase c = [] {
        SurfaceCase k;
        const size_t n = 10;
        std::vector<double> flat;
        k.surface.Create(new QEL_NurbsSurface3d(QEL_KnotVector(3, n, QEL_Interval(0, 1), true),
                                                QEL_KnotVector(3, n, QEL_Interval(0, 1), true), false));
        // The flat list receives the points with j running fastest, three coordinates each,
        // alongside the same points set on the surface.
        for (size_t i = 0; i < n; ++i)
            for (size_t j = 0; j < n; ++j) {
                const double x = static_cast<double>(i), y = static_cast<double>(j);
                const QEL_3dPoint p(x, y, 1.5 * std::sin(0.8 * x) * std::cos(0.6 * y));
                k.surface->setControlPoint(i, j, p);
                for (int c = 0; c < 3; ++c)
                    flat.push_back(p[c]);
            }
        // One knot list serves both directions because the two knot vectors are constructed from
        // identical arguments.
        const std::vector<double> full =
            TextbookNurbsSurface::fullKnots(storedKnots(k.surface->getKnotVector(QEL_PARAM_U)));
        static TextbookNurbsSurface textbook(3, 3, 3, n, n, flat, full, full);
        k.textbook = &textbook;
        QEL_BoundingBox3d box;
        k.surface->getBoundingBox(box);
        const double reach = 0.1 * box.getDiagonalLength();
        std::mt19937 rng(43);
        std::uniform_real_distribution<double> unit(0, 1), dir(-1, 1);
        const size_t m = 200;
        std::vector<QEL_3dPoint> ref((m + 1) * (m + 1));
        double out[3];
        for (size_t i = 0; i <= m; ++i)
            for (size_t j = 0; j <= m; ++j) {
                textbook.evaluate(static_cast<double>(i) / m, static_cast<double>(j) / m, 0, out);
                ref[i * (m + 1) + j] = QEL_3dPoint(out[0], out[1], out[2]);
            }
        for (size_t q = 0; q < QUERIES; ++q) {
            textbook.evaluate(unit(rng), unit(rng), 0, out);
            QEL_3dVector d(dir(rng), dir(rng), dir(rng));
            d.normalize();
            const QEL_3dPoint p = QEL_3dPoint(out[0], out[1], out[2]) + d * (reach * unit(rng));
            k.points.push_back(p);
            std::vector<std::pair<double, size_t>> near(ref.size());
            for (size_t i = 0; i < ref.size(); ++i)
                near[i] = {p.DistSqr(ref[i]), i};
            std::partial_sort(near.begin(), near.begin() + 4, near.end());
            double best = HUGE_VAL;
            QEL_2dPoint bestUV;
            for (int r = 0; r < 4; ++r) {
                double dist = 0;
                // Undoes the index i * (m + 1) + j: sample 1007 gives i = 5 and j = 2, hence the
                // start (0.025, 0.01).
                const size_t i = near[r].second / (m + 1), j = near[r].second % (m + 1);
                const QEL_2dPoint uv = refineSurface(
                    textbook, p, QEL_2dPoint(static_cast<double>(i) / m, static_cast<double>(j) / m), dist);
                if (dist < best) {
                    best = dist;
                    bestUV = uv;
                }
            }
            k.refDist.push_back(best);
            k.refUV.push_back(bestUV);
            textbook.evaluate(bestUV[0], bestUV[1], 0, out);
            k.refFoot.push_back(QEL_3dPoint(out[0], out[1], out[2]));
        }
        QEL_ConstructionUtils::getDiscretization(QEL_Surface3d_ptr(k.surface), k.u, k.v, k.net, nullptr, nullptr,
                                                 QEL_ConstructionUtils::MinSize, QEL_ConstructionUtils::MinSize, 0, 0,
                                                 0, 0);
        return k;
    }();
    return c;
}

// Chooses how much help a query gets: none, precomputed samples, or a start value with a range to
// stay in.
enum Form { GLOBAL, SAMPLED, LOCAL };

// Returns the distance and writes the foot, so the runner can use one signature for timing and for
// checking.
double curveQuery(CurveCase& k, size_t q, Form form, QEL_3dPoint& foot)
{
    double d = 0;
    const QEL_Curve3d_ptr curve(k.curve);
    if (form == GLOBAL) {
        QEL_DistUtils::closestPoint(k.points[q], curve, foot, nullptr, &d, nullptr);
    } else if (form == SAMPLED) {
        QEL_DistUtils::closestPoint(k.points[q], curve, k.params, k.samples, foot, nullptr, &d, nullptr);
    } else {
        // From the reference foot moved by a thousandth, inside the span range around it.
        const double t = k.refT[q];
        // Clipped to the domain: t = 0.98 gives the range from 0.93 to 1.
        QEL_Interval range(std::max(0.0, t - 0.05), std::min(1.0, t + 0.05));
        // The start is capped at the range's end, so t = 0.9995 starts at 1 and not at 1.0005.
        QEL_DistUtils::closestPoint(k.points[q], curve, std::min(range[1], t + 1e-3), range, foot, nullptr, &d,
                                    nullptr);
    }
    return d;
}

double surfaceQuery(SurfaceCase& k, size_t q, Form form, QEL_3dPoint& foot)
{
    double d = 0;
    const QEL_Surface3d_ptr surface(k.surface);
    if (form == GLOBAL) {
        QEL_DistUtils::closestPoint(k.points[q], surface, foot, nullptr, &d, nullptr);
    } else if (form == SAMPLED) {
        QEL_DistUtils::closestPoint(k.points[q], surface, k.u, k.v, k.net, foot, nullptr, &d, nullptr);
    } else {
        const QEL_2dPoint uv = k.refUV[q];
        QEL_Interval U(std::max(0.0, uv[0] - 0.05), std::min(1.0, uv[0] + 0.05));
        QEL_Interval V(std::max(0.0, uv[1] - 0.05), std::min(1.0, uv[1] + 0.05));
        // Only u is displaced; v starts at the reference value, which already lies inside V.
        QEL_DistUtils::closestPoint(k.points[q], surface, QEL_2dPoint(std::min(U[1], uv[0] + 1e-3), uv[1]), U, V,
                                    foot, nullptr, &d, nullptr);
    }
    return d;
}

// The case arrives fully built, because the argument is evaluated before the call; its setup
// enters neither the time nor the allocation count.
template <class Case, class Query>
void run(benchmark::State& state, Case& k, Query const& query, Form form)
{
    size_t q = 0;
    const std::uint64_t before = bench_support::allocationCount();
    size_t queries = 0;
    QEL_3dPoint foot;
    for (auto _ : state) {
        benchmark::DoNotOptimize(query(k, q, form, foot));
        q = (q + 1) % QUERIES;
        ++queries;
    }
    // Read before the error pass below, whose queries would otherwise be counted too.
    const std::uint64_t allocations = bench_support::allocationCount() - before;
    state.counters["allocations"] = static_cast<double>(allocations) / static_cast<double>(queries);
    // Starting at minus infinity lets a negative worst error show; a start of zero would hide that
    // a form beat the reference everywhere. Foot distances cannot be negative, so zero suffices
    // there.
    double worst = -HUGE_VAL, worstFoot = 0.0;
    // Visits every point however few iterations were timed, so the error counters do not depend on
    // the iteration count.
    for (size_t i = 0; i < QUERIES; ++i) {
        worst = std::max(worst, query(k, i, form, foot) - k.refDist[i]);
        worstFoot = std::max(worstFoot, foot.Dist(k.refFoot[i]));
    }
    state.counters["worst_error"] = worst;
    state.counters["worst_foot"] = worstFoot;
}

void BM_ClosestPointCurveGlobal(benchmark::State& state) { run(state, curveCase(), curveQuery, GLOBAL); }
void BM_ClosestPointCurveSampled(benchmark::State& state) { run(state, curveCase(), curveQuery, SAMPLED); }
void BM_ClosestPointCurveLocal(benchmark::State& state) { run(state, curveCase(), curveQuery, LOCAL); }
void BM_ClosestPointSurfaceGlobal(benchmark::State& state) { run(state, surfaceCase(), surfaceQuery, GLOBAL); }
void BM_ClosestPointSurfaceSampled(benchmark::State& state) { run(state, surfaceCase(), surfaceQuery, SAMPLED); }
void BM_ClosestPointSurfaceLocal(benchmark::State& state) { run(state, surfaceCase(), surfaceQuery, LOCAL); }

// The reference's cost per query: 2,000 (200 x 200) sample distances and the Newton refinement.
void BM_ClosestPointCurveReference(benchmark::State& state)
{
    // The sample table is filled before the timed loop; an iteration pays for the scan and for one
    // refinement from the nearest sample, where the setup refined four.
    CurveCase& k = curveCase();
    size_t q = 0;
    std::vector<QEL_3dPoint> ref(2001);
    double out[3];
    for (size_t i = 0; i <= 2000; ++i) {
        k.textbook->evaluate(static_cast<double>(i) / 2000, 0, out);
        ref[i] = QEL_3dPoint(out[0], out[1], out[2]);
    }
    for (auto _ : state) {
        size_t best = 0;
        for (size_t i = 1; i <= 2000; ++i)
            if (k.points[q].DistSqr(ref[i]) < k.points[q].DistSqr(ref[best]))
                best = i;
        double d = 0;
        benchmark::DoNotOptimize(refineCurve(*k.textbook, k.points[q], static_cast<double>(best) / 2000, d));
        q = (q + 1) % QUERIES;
    }
}

void BM_ClosestPointSurfaceReference(benchmark::State& state)
{
    SurfaceCase& k = surfaceCase();
    const size_t m = 200;
    std::vector<QEL_3dPoint> ref((m + 1) * (m + 1));
    double out[3];
    for (size_t i = 0; i <= m; ++i)
        for (size_t j = 0; j <= m; ++j) {
            k.textbook->evaluate(static_cast<double>(i) / m, static_cast<double>(j) / m, 0, out);
            ref[i * (m + 1) + j] = QEL_3dPoint(out[0], out[1], out[2]);
        }
    size_t q = 0;
    for (auto _ : state) {
        size_t best = 0;
        for (size_t i = 1; i < ref.size(); ++i)
            if (k.points[q].DistSqr(ref[i]) < k.points[q].DistSqr(ref[best]))
                best = i;
        double d = 0;
        // The last sample, 40400, splits into 200 and 200 and so starts at the corner (1, 1).
        const QEL_2dPoint start(static_cast<double>(best / (m + 1)) / m, static_cast<double>(best % (m + 1)) / m);
        benchmark::DoNotOptimize(refineSurface(*k.textbook, k.points[q], start, d));
        q = (q + 1) % QUERIES;
    }
}

} // namespace

BENCHMARK(BM_ClosestPointCurveGlobal);
BENCHMARK(BM_ClosestPointCurveSampled);
BENCHMARK(BM_ClosestPointCurveLocal);
BENCHMARK(BM_ClosestPointCurveReference);
BENCHMARK(BM_ClosestPointSurfaceGlobal);
BENCHMARK(BM_ClosestPointSurfaceSampled);
BENCHMARK(BM_ClosestPointSurfaceLocal);
BENCHMARK(BM_ClosestPointSurfaceReference);
