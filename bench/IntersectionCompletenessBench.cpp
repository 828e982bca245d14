/*
 * Measures the forms that return all intersections for completeness and accuracy as well as time.
 * A scene built once holds four families of inputs together with their reference roots, found
 * independently by scanning for sign changes. Each benchmark runs its family, converts the answers
 * to the parameter in which the roots are stored, and lets a tally match the two lists. The tally
 * starts afresh with each iteration, so the counters describe one pass, and the matching is part
 * of the measured time.
 */
#include "support/RootReference.h"

#include "qel/math/Line.h"
#include "qel/math/Plane.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/utils/DistUtils.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <vector>

// The all-points forms on random but fixed families: 200 lines and 16 cubic curves against a
// wavy bicubic 10 x 10 height field, 16 pairs of planar cubics, 200 planes against a cubic space
// curve. Each answer is checked against a reference written here (sign changes of a function on a
// fine grid, refined by bisection): "found" counts the answers, "missed" and "duplicates" the
// reference crossings found never or more than once, "worst_gap" the largest distance between the
// two objects at an answer. Time per iteration is for the whole family.

namespace {

using qel_test::invertIncreasing;
using qel_test::signChangeRoots;

QEL_Curve3d_ptr curve3d(std::vector<QEL_3dPoint> const& poles)
{
    QEL_NurbsCurve3d_ptr c;
    c.Create(new QEL_NurbsCurve3d(QEL_KnotVector(3, poles.size(), QEL_Interval(0, 1), true), false));
    for (size_t i = 0; i < poles.size(); ++i)
        c->setControlPoint(i, poles[i]);
    return QEL_Curve3d_ptr(c);
}

QEL_Curve2d_ptr curve2d(std::vector<QEL_2dPoint> const& poles)
{
    QEL_NurbsCurve2d_ptr c;
    c.Create(new QEL_NurbsCurve2d(QEL_KnotVector(3, poles.size(), QEL_Interval(0, 1), true), false));
    for (size_t i = 0; i < poles.size(); ++i)
        c->setControlPoint(i, poles[i]);
    return QEL_Curve2d_ptr(c);
}

// Each list of roots runs parallel to its objects: lineRoots[k] belongs to lines[k], and so on. A
// benchmark must express its answers in the same parameter as the roots it compares them with.
struct Scene {
    QEL_Surface3d_ptr field;
    std::vector<QEL_Line3d> lines;
    std::vector<std::vector<double>> lineRoots; // along each line from its origin
    std::vector<QEL_Curve3d_ptr> curves;
    std::vector<std::vector<double>> curveRoots;
    std::vector<QEL_Curve2d_ptr> pairA, pairB;
    // Parameters on the curve in pairA; those on pairB aren't stored.
    std::vector<std::vector<double>> pairRoots;
    QEL_Curve3d_ptr spaceCurve;
    std::vector<QEL_Plane> planes;
    std::vector<std::vector<double>> planeRoots;
};

// The height of p above the field (x follows u alone, y follows v alone); 1 off the field.
double heightAbove(QEL_Surface3d_ptr const& s, QEL_3dPoint const& p, bool* on = nullptr)
{
    // Lets the caller tell a real height from the constant 1 returned outside, since a line
    // leaving the field makes the value jump there.
    if (on)
        *on = p.x >= 0 && p.y >= 0 && p.x <= 9 && p.y <= 9;
    if (!(p.x >= 0 && p.y >= 0 && p.x <= 9 && p.y <= 9))
        return 1.0;
    // x doesn't depend on v, so it can be inverted along the edge v = 0 for a point anywhere on
    // the field; y is treated likewise. This needs x and y to increase with their parameters, as
    // the evenly rising control points ensure.
    const double u = invertIncreasing([&](double t) { return s->getPointAt(t, 0).x; }, p.x, 0, 1);
    const double v = invertIncreasing([&](double t) { return s->getPointAt(0, t).y; }, p.y, 0, 1);
    return p.z - s->getPointAt(u, v).z;
}

Scene const& scene()
{
    static const Scene s = [] {
        Scene sc;
        QEL_NurbsSurface3d_ptr field;
        field.Create(new QEL_NurbsSurface3d(QEL_KnotVector(3, 10, QEL_Interval(0, 1), true),
                                            QEL_KnotVector(3, 10, QEL_Interval(0, 1), true), false));
        for (size_t i = 0; i < 10; ++i)
            for (size_t j = 0; j < 10; ++j)
                field->setControlPoint(i, j, QEL_3dPoint(double(i), double(j), 0.8 * std::sin(1.3 * i) * std::cos(0.9 * j)));
        sc.field = field;
        // A single generator serves the four families in turn, so an extra draw in one of them
        // changes the families after it.
        std::mt19937 rng(2026);
        std::uniform_real_distribution<double> in(0.5, 8.5), d(-1, 1);
        for (int k = 0; k < 200; ++k) {
            const QEL_3dPoint o(in(rng), in(rng), 0);
            // Unit length makes the root a signed distance from o. The downward part is at least
            // 1.5 / sqrt(4.25), about 0.73, so a field within 0.8 of z = 0 is met within about 1.1
            // of o, well inside the scanned [-8, 8].
            const QEL_3dVector dir = QEL_3dVector(d(rng), d(rng), -1.5).normalized();
            sc.lines.emplace_back(o, dir);
            std::vector<double> r;
            for (double a : signChangeRoots([&](double a) { return heightAbove(sc.field, QEL_3dPoint(o + a * dir)); }, -8, 8, 3000)) {
                bool on = false;
                // A sign change can also come from the jump at the field's border. There the
                // height isn't near zero, so this test drops it and keeps true crossings.
                if (std::fabs(heightAbove(sc.field, QEL_3dPoint(o + a * dir), &on)) <= 1e-9 && on)
                    r.push_back(a);
            }
            sc.lineRoots.push_back(r);
        }
        for (int k = 0; k < 16; ++k) {
            std::vector<QEL_3dPoint> poles;
            for (int i = 0; i < 6; ++i)
                poles.emplace_back(in(rng), in(rng), 0.8 * d(rng));
            sc.curves.push_back(curve3d(poles));
            // Valid until the next push_back, which may move the vector's elements; it is used
            // within this pass alone.
            QEL_Curve3d_ptr const& c = sc.curves.back();
            sc.curveRoots.push_back(signChangeRoots([&](double t) { return heightAbove(sc.field, c->getPointAt(t)); }, 0, 1, 4000));
        }
        for (int k = 0; k < 16; ++k) {
            std::vector<QEL_2dPoint> pa, pb;
            for (int i = 0; i < 10; ++i)
                pb.emplace_back(double(i), d(rng));
            for (int i = 0; i < 7; ++i)
                pa.emplace_back(in(rng), 1.5 * d(rng));
            sc.pairA.push_back(curve2d(pa));
            sc.pairB.push_back(curve2d(pb));
            QEL_Curve2d_ptr const &a = sc.pairA.back(), &b = sc.pairB.back();
            sc.pairRoots.push_back(signChangeRoots(
                [&](double t) {
                    const QEL_2dPoint x = a->getPointAt(t);
                    // Finds the point of b with the same x, so that the returned difference in y
                    // changes sign where a crosses b.
                    const double w = invertIncreasing([&](double z) { return b->getPointAt(z).x; }, x.x, 0, 1);
                    return x.y - b->getPointAt(w).y;
                },
                0, 1, 4000));
        }
        std::vector<QEL_3dPoint> poles;
        for (int i = 0; i < 12; ++i)
            poles.emplace_back(double(i), 2 * d(rng), 2 * d(rng));
        sc.spaceCurve = curve3d(poles);
        for (int k = 0; k < 200; ++k) {
            const QEL_3dVector n = QEL_3dVector(d(rng), d(rng), d(rng)).normalized();
            const QEL_3dPoint o(5.5 + 5 * d(rng), 0.5 * d(rng), 0.5 * d(rng));
            // Any direction not parallel to n gives an axis in the plane. The second axis n cross
            // x completes it, and x cross (n cross x) is n again, so n is the plane's normal.
            const QEL_3dVector x = CrossProduct(n, QEL_3dVector(0.3, 0.5, 0.7)).normalized();
            sc.planes.emplace_back(o, x, CrossProduct(n, x));
            QEL_Plane const& plane = sc.planes.back();
            sc.planeRoots.push_back(signChangeRoots(
                [&](double t) { return (sc.spaceCurve->getPointAt(t) - plane.getOrigin()) * plane.getNormal(); }, 0, 1,
                20000));
        }
        return sc;
    }();
    return s;
}

struct Tally {
    double found = 0, missed = 0, duplicates = 0, worst = 0;
    // Counts, for each reference root, the answers within tol. With ref {0.2, 0.7} and got {0.2,
    // 0.2, 0.5}, found grows by 3, missed by 1 for 0.7 and duplicates by 1. The stray 0.5 shows in
    // found alone, so found has to be read against the other counters.
    void match(std::vector<double> const& ref, std::vector<double> const& got, double tol)
    {
        found += double(got.size());
        for (double r : ref) {
            int n = 0;
            for (double g : got)
                n += std::fabs(g - r) <= tol;
            missed += n == 0;
            duplicates += n > 1 ? n - 1 : 0;
        }
    }
    void report(benchmark::State& state) const
    {
        state.counters["found"] = found;
        state.counters["missed"] = missed;
        state.counters["duplicates"] = duplicates;
        state.counters["worst_gap"] = worst;
    }
};

void BM_IntersectionAllLinesSurface(benchmark::State& state)
{
    const Scene& s = scene();
    Tally tally;
    for (auto _ : state) {
        tally = Tally();
        for (size_t k = 0; k < s.lines.size(); ++k) {
            ListOfQEL_3dPoint points;
            ListOfQEL_2dPoint uv;
            QEL_DistUtils::intersectionPoints(s.lines[k], s.field, points, &uv);
            std::vector<double> along;
            for (size_t i = 0; i < points.size(); ++i) {
                // Projecting on the unit direction gives the signed distance from the origin, the
                // measure used in lineRoots: from (1, 1, 0) along (0, 0, -1), the point (1, 1,
                // -0.3) gives 0.3.
                along.push_back((points[i] - s.lines[k].getOrigin()) * s.lines[k].getDirection());
                tally.worst = std::max(tally.worst, s.lines[k].getDistanceTo(points[i]));
                // Checks the returned parameters as well: a correct point with a wrong uv would
                // show up here.
                tally.worst = std::max(tally.worst, points[i].Dist(s.field->getPointAt(uv[i].x, uv[i].y)));
            }
            tally.match(s.lineRoots[k], along, 1e-8);
        }
    }
    tally.report(state);
}
BENCHMARK(BM_IntersectionAllLinesSurface)->Unit(benchmark::kMillisecond);

void BM_IntersectionAllCurvesSurface(benchmark::State& state)
{
    const Scene& s = scene();
    Tally tally;
    for (auto _ : state) {
        tally = Tally();
        for (size_t k = 0; k < s.curves.size(); ++k) {
            ListOfQEL_3dPoint points;
            QEL_ListOfDouble t;
            ListOfQEL_2dPoint uv;
            QEL_DistUtils::intersectionPoints(s.curves[k], s.field, points, &t, &uv);
            std::vector<double> got;
            for (size_t i = 0; i < points.size(); ++i) {
                got.push_back(t[i]);
                // Both objects are evaluated at the returned parameters, so the gap tests t and
                // uv; the returned point itself isn't compared.
                tally.worst = std::max(tally.worst, s.curves[k]->getPointAt(t[i]).Dist(s.field->getPointAt(uv[i].x, uv[i].y)));
            }
            tally.match(s.curveRoots[k], got, 1e-8);
        }
    }
    tally.report(state);
}
BENCHMARK(BM_IntersectionAllCurvesSurface)->Unit(benchmark::kMillisecond);

void BM_IntersectionAllPlanarPairs(benchmark::State& state)
{
    const Scene& s = scene();
    Tally tally;
    for (auto _ : state) {
        tally = Tally();
        for (size_t k = 0; k < s.pairA.size(); ++k) {
            ListOfQEL_2dPoint points;
            QEL_ListOfDouble ta, tb;
            QEL_DistUtils::intersectionPoints(s.pairA[k], s.pairB[k], points, &ta, &tb);
            std::vector<double> got;
            for (size_t i = 0; i < points.size(); ++i) {
                // The roots are parameters on the first curve, so ta is matched; tb enters through
                // the gap below.
                got.push_back(ta[i]);
                tally.worst = std::max(tally.worst, s.pairA[k]->getPointAt(ta[i]).Dist(s.pairB[k]->getPointAt(tb[i])));
            }
            tally.match(s.pairRoots[k], got, 1e-8);
        }
    }
    tally.report(state);
}
BENCHMARK(BM_IntersectionAllPlanarPairs)->Unit(benchmark::kMillisecond);

void BM_IntersectionAllPlanesCurve(benchmark::State& state)
{
    const Scene& s = scene();
    Tally tally;
    for (auto _ : state) {
        tally = Tally();
        for (size_t k = 0; k < s.planes.size(); ++k) {
            ListOfQEL_3dPoint points;
            QEL_ListOfDouble t;
            QEL_DistUtils::intersectionPoints(s.planes[k], s.spaceCurve, points, &t);
            std::vector<double> got;
            for (size_t i = 0; i < points.size(); ++i) {
                got.push_back(t[i]);
                // Measures the point against the plane; whether t fits is tested by the match with
                // the roots, here to 1e-9 in the curve's parameter.
                tally.worst = std::max(tally.worst, s.planes[k].getDistanceTo(points[i]));
            }
            tally.match(s.planeRoots[k], got, 1e-9);
        }
    }
    tally.report(state);
}
BENCHMARK(BM_IntersectionAllPlanesCurve)->Unit(benchmark::kMillisecond);

} // namespace
