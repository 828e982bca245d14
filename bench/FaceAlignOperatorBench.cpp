/*
 * Times one full run of the face alignment operator and, separately, its nearest-sample lookup.
 * Scene builds the operator with its face and strips, and the first benchmark repeats run() on it.
 * Nearest runs such a scene once and keeps the resulting curve samples together with a parameter
 * grid. Both lookup benchmarks query samples and grids built in that same way, so their times
 * compare directly.
 */
#include "qel/fitting/ApproxUtils.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/operators/FaceAlignOperator.h"
#include "qel/operators/detail/FaceAlignRun.h"
#include "qel/surfacecurves/CurveOnSurface3d.h"
#include "qel/surfacecurves/SurfaceCurveStrip.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

QEL_NurbsSurface3d_ptr wavyNet(size_t count, double lift)
{
    // Degree 3 with count control points: 30 points per direction give 27 spans, and both
    // directions share the one knot vector.
    const QEL_KnotVector k(3, count, QEL_Interval::Unit, true);
    MatrixOfQEL_3dPoint net(count, count);
    for (size_t i = 0; i < count; ++i)
        for (size_t j = 0; j < count; ++j) {
            const double x = static_cast<double>(i), y = static_cast<double>(j);
            // The lift is a pure shift in z, so two nets of equal count and different lift have
            // the same shape at a constant offset.
            net(i, j) = QEL_3dPoint(x, y, lift + 0.3 * std::sin(0.4 * x) * std::cos(0.3 * y));
        }
    QEL_NurbsSurface3d_ptr s;
    s.Create(new QEL_NurbsSurface3d(k, k, &net, nullptr));
    return s;
}

// A 30 x 30 net whose four sides are to meet the germs of a lifted copy, tangents included.
struct Scene {
    QEL_NurbsSurface3d_ptr surface = wavyNet(30, 0.0);
    QEL_FaceAlignOperator op;

    Scene()
    {
        const QEL_NurbsSurface3d_ptr target = wavyNet(30, 0.1);
        const QEL_2dPoint corners[4] = {QEL_2dPoint(0, 0), QEL_2dPoint(1, 0), QEL_2dPoint(1, 1), QEL_2dPoint(0, 1)};
        ListOfQEL_Curve2d_ptr curves;
        ListOfQEL_Strip_ptr strips;
        // The modulo closes the boundary: s = 3 runs from (0, 1) back to (0, 0).
        for (int s = 0; s < 4; ++s) {
            QEL_NurbsCurve2d_ptr line;
            line.Create(new QEL_NurbsCurve2d(corners[s], corners[(s + 1) % 4], QEL_Interval::Unit));
            // The same line is the curve on the input face and the parameter curve on the target,
            // which pairs each side with its counterpart.
            curves.Append(QEL_Curve2d_ptr(line));
            QEL_CurveOnSurface3d_ptr onSurface;
            onSurface.Create(new QEL_CurveOnSurface3d(QEL_Curve2d_ptr(line), QEL_Surface3d_ptr(target),
                                                      QEL_2dVector::Unset, false));
            QEL_Strip_ptr strip;
            strip.Create(new QEL_SurfaceCurveStrip(QEL_SurfaceCurve_ptr(onSurface)));
            strip->setCrossDerivativeDepth(1);
            strips.Append(strip);
        }
        QEL_Face_ptr face;
        face.Create(new QEL_Face(QEL_Surface3d_ptr(surface)));
        op.setInputFace(face);
        op.setInputStrips(curves, strips, QEL_ListOfBool(), QEL_ListOfInt());
    }
};

void BM_FaceAlign30x30FourStrips(benchmark::State& state)
{
    Scene scene;
    for (auto _ : state)
        benchmark::DoNotOptimize(scene.op.run());
}
BENCHMARK(BM_FaceAlign30x30FourStrips)->Unit(benchmark::kMillisecond);

// The fill-in's nearest curve sample for every grid point of the scene, with the run's search
// and with a plain scan over all samples (the same samples, the first one on ties).
struct Nearest {
    std::vector<QEL_2dPoint> samples;
    std::vector<QEL_2dPoint> grid;

    Nearest()
    {
        Scene scene;
        // The run has to come first, because the sample parameters are read from the operator
        // afterwards.
        scene.op.run();
        ListOfQEL_2dPoint const& uv = scene.op.getCurveSampleParameters();
        // Copied out, since the scene with its operator ends with this constructor.
        for (size_t k = 0; k < uv.size(); ++k)
            samples.push_back(uv[k]);
        QEL_ListOfDouble par;
        // The U parameters serve for V as well, because wavyNet uses equal knots in both
        // directions.
        QEL_ApproxUtils::getDiscretePar(scene.surface->getKnotVector(QEL_PARAM_U), par, -1, 2);
        for (size_t i = 0; i < par.size(); ++i)
            for (size_t j = 0; j < par.size(); ++j)
                grid.push_back(QEL_2dPoint(par[i], par[j]));
    }

    size_t scan(QEL_2dPoint const& q) const
    {
        // Without samples the result stays at the largest size_t, which is no valid index.
        size_t best = static_cast<size_t>(-1);
        double bestSqr = 0.0;
        for (size_t k = 0; k < samples.size(); ++k) {
            const double sqr = samples[k].DistSqr(q);
            // Squared distances 4, 1, 1 give index 1: the third is not strictly smaller, so the
            // earlier sample stays.
            if (k == 0 || sqr < bestSqr) {
                best = k;
                bestSqr = sqr;
            }
        }
        return best;
    }
};

void BM_FaceAlignNearestSampleSearch(benchmark::State& state)
{
    const Nearest data;
    const qel_detail::NearestSampleSearch check(data.samples);
    for (QEL_2dPoint const& q : data.grid) {
        double sqr = 0.0;
        // Indices are compared, not distances, so the search must also break ties towards the
        // first sample.
        if (check.nearest(q, sqr) != data.scan(q)) {
            state.SkipWithError("the search and the scan disagree");
            return;
        }
    }
    for (auto _ : state) {
        // Built inside the timed loop, so the cost of setting up the search counts against the
        // plain scan.
        const qel_detail::NearestSampleSearch search(data.samples);
        size_t sum = 0;
        for (QEL_2dPoint const& q : data.grid) {
            double sqr = 0.0;
            sum += search.nearest(q, sqr);
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_FaceAlignNearestSampleSearch)->Unit(benchmark::kMicrosecond);

void BM_FaceAlignNearestSamplePlainScan(benchmark::State& state)
{
    const Nearest data;
    for (auto _ : state) {
        size_t sum = 0;
        for (QEL_2dPoint const& q : data.grid)
            sum += data.scan(q);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_FaceAlignNearestSamplePlainScan)->Unit(benchmark::kMicrosecond);

} // namespace
