/*
 * Times two services of the approximation operator: changing the number of segments in a list of
 * knot values, and dropping short segments from a knot vector. The second is measured against a
 * plain loop that recomputes its costs after every removal. Both of those benchmarks share one
 * fixture and copy its knots in each iteration, because the removals change the vector they work
 * on.
 */
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/operators/Curve3dApproxOperator.h"
#include "qel/utils/MeasureUtils.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

// Needs n of at least 2 to give numbers from 0 to 1; with n = 1 the division would be 0 / 0.
QEL_ListOfDouble uniformValues(size_t n)
{
    QEL_ListOfDouble values(n);
    for (size_t i = 0; i < n; ++i)
        values.Append(static_cast<double>(i) / static_cast<double>(n - 1));
    return values;
}

// 10^4 values brought to 100 segments, and 100 brought back to 10^4, with one companion list.
void BM_SetSegmentsThinAndRefine(benchmark::State& state)
{
    const QEL_ListOfDouble start = uniformValues(10000);
    for (auto _ : state) {
        QEL_ListOfDouble values(start);
        QEL_ListOfSizeType mult(values.size());
        // The constructor argument above only reserves room, so the entries come into being here,
        // each with multiplicity 1.
        mult.resize(values.size(), 1);
        ListOfQEL_ListOfDouble companions(1);
        companions.Append(values);
        size_t last = values.size() - 1;
        QEL_Curve3dApproxOperator::setSegments(100, 0, last, values, mult, companions);
        // 9999 segments are 10,000 values again. Both calls share the same lists and last, so this
        // one starts from what the thinning left.
        QEL_Curve3dApproxOperator::setSegments(9999, 0, last, values, mult, companions);
        benchmark::DoNotOptimize(last);
    }
}
BENCHMARK(BM_SetSegmentsThinAndRefine)->Unit(benchmark::kMicrosecond);

// A cubic on 5,000 knots, every other segment tiny, control points wavy: many cheap removals.
struct SkipFixture {
    QEL_KnotVector knots;
    QEL_Curve3d_ptr curve;
    SkipFixture()
    {
        QEL_ListOfDouble values(5000);
        double t = 0.0;
        for (size_t i = 0; i < 5000; ++i) {
            values.Append(t);
            // Gaps alternate between 1e-4 and 1e-2. On this curve a tiny gap is a few 1e-4 of arc
            // length, below the 1e-3 limit the benchmarks use, while a long one is well above it.
            t += i % 2 == 0 ? 1e-4 : 1e-2;
        }
        QEL_ListOfSizeType mult(5000);
        mult.resize(5000, 1);
        // End multiplicities of 3 give 4998 + 6 = 5004 knots and so 5004 - 3 + 1 = 5002 control
        // points. The simple inner knots keep a cubic's second derivative continuous, so curvature
        // jumps are little more than rounding and removals stay cheap.
        mult[0] = 3;
        mult[4999] = 3;
        knots = QEL_KnotVector(3, values, mult);
        const size_t count = knots.getControlPointCount();
        ListOfQEL_3dPoint points(count);
        for (size_t i = 0; i < count; ++i) {
            const double s = static_cast<double>(i) / static_cast<double>(count - 1);
            points.Append(QEL_3dPoint(50.0 * s, 0.05 * std::sin(40.0 * s), 0.0));
        }
        QEL_NurbsCurve3d_ptr c;
        c.Create(new QEL_NurbsCurve3d(knots, &points, nullptr));
        curve = QEL_Curve3d_ptr(c);
    }
};

SkipFixture const& skipFixture()
{
    // Built once, on the first call. The benchmarks call this before their timed loops, so the
    // construction is not measured.
    static const SkipFixture fixture;
    return fixture;
}

void BM_SkipSegments5000Knots(benchmark::State& state)
{
    SkipFixture const& f = skipFixture();
    size_t removed = 0;
    for (auto _ : state) {
        QEL_KnotVector kv(f.knots);
        removed = QEL_Curve3dApproxOperator::skipSegments(f.curve, 0.0, 1e-3, false, kv);
        benchmark::DoNotOptimize(removed);
    }
    state.counters["removed"] = static_cast<double>(removed);
}
BENCHMARK(BM_SkipSegments5000Knots)->Unit(benchmark::kMillisecond);

// The reference: the same costs, each recomputed for every value after every removal, and the
// smallest found by a full scan.
void BM_SkipSegments5000KnotsRecomputingAll(benchmark::State& state)
{
    SkipFixture const& f = skipFixture();
    const double never = std::numeric_limits<double>::max();
    size_t removed = 0;
    for (auto _ : state) {
        QEL_KnotVector kv(f.knots);
        QEL_ListOfDouble values;
        QEL_ListOfSizeType mult;
        kv.getCompressedKnotVector(values, mult);
        QEL_ListOfDouble s;
        QEL_MeasureUtils::evalArcLength(f.curve, values, s);
        // Three arrays that run in parallel, one entry per knot value. The jumps are taken from
        // the original curve and not updated after a removal; the two ends keep 0.
        std::vector<double> v(values.size()), arc(values.size()), jump(values.size(), 0.0);
        for (size_t i = 0; i < values.size(); ++i) {
            v[i] = values[i];
            arc[i] = s[i];
            if (i > 0 && i + 1 < values.size())
                jump[i] = (f.curve->getCurvatureVectorAt(v[i], QEL_LIMIT_FROM_ABOVE) -
                           f.curve->getCurvatureVectorAt(v[i], QEL_LIMIT_FROM_BELOW))
                              .Length();
        }
        // The whole arc length serves as the limit on the cost of a removal.
        const double threshold = arc.back();
        removed = 0;
        // With more than two values index 1 is an inner one, so the neighbours read below exist.
        while (v.size() > 2) {
            std::vector<double> cost(v.size(), never);
            for (size_t i = 1; i + 1 < v.size(); ++i) {
                const double left = arc[i] - arc[i - 1];
                const double right = arc[i + 1] - arc[i];
                // Only a value beside a segment shorter than 1e-3 can go; the others keep the cost
                // never. With segments of 2e-4 and 0.02 and a jump of 1, the cost is 0.5 x 0.02 x
                // 0.02 x 1 = 2e-4.
                if (std::min(left, right) < 1e-3)
                    cost[i] = 0.5 * std::max(left, right) * std::max(left, right) * jump[i];
            }
            size_t best = 1;
            for (size_t i = 2; i + 1 < v.size(); ++i) {
                // On equal cost the value whose two segments are shorter together wins.
                if (cost[i] < cost[best] || (cost[i] == cost[best] && arc[i + 1] - arc[i - 1] < arc[best + 1] - arc[best - 1]))
                    best = i;
            }
            // The negated comparison also stops the loop when the cost is not a number.
            if (!(cost[best] <= threshold) || cost[best] >= never)
                break;
            // Must come before the erasures, which shift another value into this index. All three
            // arrays lose the same entry to stay aligned.
            kv.removeKnot(v[best]);
            v.erase(v.begin() + static_cast<std::ptrdiff_t>(best));
            arc.erase(arc.begin() + static_cast<std::ptrdiff_t>(best));
            jump.erase(jump.begin() + static_cast<std::ptrdiff_t>(best));
            ++removed;
        }
        benchmark::DoNotOptimize(removed);
    }
    state.counters["removed"] = static_cast<double>(removed);
}
BENCHMARK(BM_SkipSegments5000KnotsRecomputingAll)->Unit(benchmark::kMillisecond);

} // namespace
