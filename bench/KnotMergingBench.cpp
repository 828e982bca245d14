/*
 * Times two jobs on knot vectors: merging many into one, and searching for knots that let an
 * approximation meet a tolerance. Both merge benchmarks draw their input from fiftyKnotVectors(),
 * whose fixed seed gives them identical data. The search benchmarks hand a curve to adaptive(),
 * which runs the search with CountingApprox as its operator type and, after the loop, reports what
 * the last iteration left behind.
 */
#include "support/TestClothoids.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/operators/Curve3dApproxOperator.h"
#include "qel/operators/detail/AdaptiveKnotSearch.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

// Merging 50 cubic knot vectors of 500 knots each, against a plain sort-and-sweep merge of the
// same relative knots (no per-input lists), and the adaptive knot search fitting a circle and a
// clothoid to 1e-6; its counters are the approximation runs of one search and the span count and
// degree it ends with.

namespace {

ListOfQEL_KnotVector fiftyKnotVectors()
{
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    ListOfQEL_KnotVector list;
    for (int k = 0; k < 50; ++k) {
        std::vector<double> inner;
        // 494 simple inner knots and two end knots of multiplicity 3 make up the 500. The
        // generator is seeded once for the whole list, so the 50 vectors differ from each other.
        while (inner.size() < 494)
            inner.push_back(u(rng));
        std::sort(inner.begin(), inner.end());
        // unique() drops only adjacent duplicates, hence the sort before it. Each remaining value
        // is entered with multiplicity 1, so the values have to rise strictly; a repeated draw
        // would leave that vector one knot shorter.
        inner.erase(std::unique(inner.begin(), inner.end()), inner.end());
        QEL_ListOfDouble values;
        QEL_ListOfSizeType mult;
        values.Append(0.0);
        // An end knot counts degree times here, not degree + 1, so 500 knots of a cubic go with
        // 500 - 3 + 1 = 498 control points.
        mult.Append(3);
        for (double v : inner) {
            values.Append(v);
            mult.Append(1);
        }
        values.Append(1.0);
        mult.Append(3);
        list.Append(QEL_KnotVector(3, values, mult));
    }
    return list;
}

void BM_MergeKnotVectors(benchmark::State& state)
{
    const ListOfQEL_KnotVector list = fiftyKnotVectors();
    QEL_ListOfDouble relative;
    QEL_ListOfSizeType mult;
    ListOfQEL_ListOfDouble perInput;
    for (auto _ : state) {
        QEL_KnotVector merged = QEL_Curve3dApproxOperator::getMergedKnotVector(
            list, ListOfQEL_ListOfDouble(), 0, relative, mult, perInput, nullptr, 0.001, 0.0, 0);
        benchmark::DoNotOptimize(merged);
    }
    state.counters["knots"] = static_cast<double>(relative.size());
}
BENCHMARK(BM_MergeKnotVectors)->Unit(benchmark::kMillisecond);

// All inner knots sorted, then neighbours closer than the share of the shorter span beside them
// swept into one.
void BM_SortAndSweepMerge(benchmark::State& state)
{
    const ListOfQEL_KnotVector list = fiftyKnotVectors();
    std::vector<double> all;
    for (auto _ : state) {
        all.clear();
        for (size_t k = 0; k < list.size(); ++k) {
            QEL_ListOfDouble values;
            QEL_ListOfSizeType mult;
            list[k].getCompressedKnotVector(values, mult);
            // The first and last values are the domain ends 0 and 1. They are left out here and
            // put back once around the merged list, or each end would turn up 50 times among the
            // inner knots.
            all.insert(all.end(), values.Vector().begin() + 1, values.Vector().end() - 1);
        }
        std::sort(all.begin(), all.end());
        std::vector<double> merged{0.0};
        for (size_t i = 0; i < all.size(); ++i) {
            // The last value has no right neighbour, so the domain end 1.0 takes that place.
            const double next = i + 1 < all.size() ? all[i + 1] : 1.0;
            const double span = std::min(all[i] - merged.back(), next - all[i]);
            if (all[i] - merged.back() <= 0.001 * span)
                merged.back() = 0.5 * (merged.back() + all[i]);
            else
                merged.push_back(all[i]);
        }
        merged.push_back(1.0);
        benchmark::DoNotOptimize(merged);
    }
}
BENCHMARK(BM_SortAndSweepMerge)->Unit(benchmark::kMillisecond);

QEL_Curve3d_ptr circle()
{
    // The rational quadratic full circle of radius 1 on nine control points.
    const double w = std::sqrt(0.5);
    const QEL_3dPoint p[9] = {{1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {-1, 1, 0}, {-1, 0, 0},
                              {-1, -1, 0}, {0, -1, 0}, {1, -1, 0}, {1, 0, 0}};
    ListOfQEL_3dPoint points;
    QEL_ListOfDouble weights;
    // Even points lie on the circle with weight 1; odd ones are corners of the enclosing square
    // with weight cos 45 degrees. The middle of the first quarter then has x = y = (1 + sqrt 2) /
    // (2 + sqrt 2) = 0.7071, which is at radius 1.
    for (int i = 0; i < 9; ++i) {
        points.Append(p[i]);
        weights.Append(i % 2 ? w : 1.0);
    }
    QEL_ListOfDouble values;
    QEL_ListOfSizeType mult;
    for (double v : {0.0, 0.25, 0.5, 0.75, 1.0}) {
        values.Append(v);
        // Multiplicity 2 equals the degree, so the curve passes through a control point at each
        // quarter. The 5 x 2 = 10 knots fit the nine points: 10 - 2 + 1 = 9.
        mult.Append(2);
    }
    QEL_NurbsCurve3d_ptr c;
    c.Create(new QEL_NurbsCurve3d(QEL_KnotVector(2, values, mult), &points, &weights));
    return QEL_Curve3d_ptr(c);
}

QEL_Curve3d_ptr clothoid() { return qel_test::planarClothoid(); }

// The operator of the search, counting its runs.
struct CountingApprox : QEL_Curve3dApproxOperator {
    // Static because the search is given only the type, which leaves adaptive() no instance to
    // ask. All instances share the one count.
    static int runs;
    bool run() override
    {
        // Counted before the base class runs, so a run that returns false is included.
        ++runs;
        return QEL_Curve3dApproxOperator::run();
    }
};
int CountingApprox::runs = 0;

void adaptive(benchmark::State& state, QEL_Curve3d_ptr const& curve)
{
    QEL_KnotVector knots;
    for (auto _ : state) {
        // Without this reset the counter would add up the runs of all iterations instead of
        // showing those of one search.
        CountingApprox::runs = 0;
        // Four control points of a cubic make a single span over the curve's domain. The search
        // refines knots in place, so each iteration has to start again from this vector; it is
        // declared outside the loop for the counters to read.
        knots = QEL_KnotVector(3, 4, curve->getDomain(), true);
        QEL_Curve3d_ptr result;
        double deviation = 0.0, onCurve = 0.0, onResult = 0.0;
        QEL_3dPoint pointOnCurve, pointOnResult;
        QEL_ApproxUtils::Weight weights(0.0, 0.0, 0.0);
        qel_detail::adaptiveKnotSearch<CountingApprox>(
            curve,
            qel_detail::SearchRecord<QEL_Curve3d_ptr>{knots, result, deviation, pointOnCurve, pointOnResult, onCurve,
                                                      onResult},
            qel_detail::SearchSettings{5, 100, 4, false, false, false, QEL_ApproxUtils::KeepParameters, 0.0, 0, 0,
                                       false, 1e-6, 0.05},
            weights);
        benchmark::DoNotOptimize(result);
    }
    state.counters["runs"] = static_cast<double>(CountingApprox::runs);
    state.counters["spans"] = static_cast<double>(knots.getSpanCount());
    state.counters["degree"] = static_cast<double>(knots.getDegree());
}

// The curve is built as an argument, before the timed loop in adaptive() begins.
void BM_AdaptiveKnotsCircle(benchmark::State& state) { adaptive(state, circle()); }
BENCHMARK(BM_AdaptiveKnotsCircle)->Unit(benchmark::kMillisecond);

void BM_AdaptiveKnotsClothoid(benchmark::State& state) { adaptive(state, clothoid()); }
BENCHMARK(BM_AdaptiveKnotsClothoid)->Unit(benchmark::kMillisecond);

} // namespace
