#include "qel/math/Interval.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/operators/detail/MultiBlendBaseGeometry.h"
#include "qel/surfacecurves/CylinderStrip.h"

#include <benchmark/benchmark.h>

#include <cmath>

// The base face of a hole bounded by 12 lifted cubic strips of depth 1 around a circle: the plane
// path with its section grid, the degree 5 fit, the alignment and the trimmed face.

namespace {

ListOfQEL_Strip_ptr chain(std::size_t n)
{
    ListOfQEL_Strip_ptr list;
    for (std::size_t i = 0; i < n; ++i) {
        const double a = 6.283185307179586 * double(i) / double(n), b = 6.283185307179586 * double(i + 1) / double(n);
        const QEL_3dPoint A(std::cos(a), std::sin(a), 0.0), B(std::cos(b), std::sin(b), 0.0);
        const QEL_3dVector lift(0, 0, 0.15);
        ListOfQEL_3dPoint points;
        points.Append(A);
        points.Append(A + (B - A) / 3.0 + lift);
        points.Append(B + (A - B) / 3.0 + lift);
        points.Append(B);
        QEL_NurbsCurve3d_ptr curve;
        curve.Create(new QEL_NurbsCurve3d(QEL_KnotVector(3, QEL_Interval::Unit), &points, nullptr));
        QEL_Strip_ptr strip;
        strip.Create(new QEL_CylinderStrip(QEL_Curve3d_ptr(curve),
                                           -0.3 * (A + 0.5 * (B - A) - QEL_3dPoint::Origin) + QEL_3dVector(0, 0, 0.1)));
        strip->setCrossDerivativeDepth(1);
        list.Append(strip);
    }
    return list;
}

void BM_MultiBlendBaseFace(benchmark::State& state)
{
    const ListOfQEL_Strip_ptr list = chain(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        QEL_Face_ptr face;
        qel_detail::getBaseFace(list, 0.01, face);
        benchmark::DoNotOptimize(face.IsValid());
    }
}
BENCHMARK(BM_MultiBlendBaseFace)->Arg(12)->Unit(benchmark::kMillisecond);

} // namespace
