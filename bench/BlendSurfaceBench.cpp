#include "qel/math/3dPoint.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/operators/BlendSurfaceCreator.h"
#include "qel/surfacecurves/CylinderStrip.h"
#include "qel/utils/DistUtils.h"

#include <benchmark/benchmark.h>

#include <cmath>

// The blend creator between two wavy cubic strips of 30 spans each, continuity 2 on both sides
// with shaping on (a correlation type asks for laws, so every column gets a cross section); and
// the foot search of those sections: warm-started from the previous foot within the strip's
// domain, as the construction does, against a global closest point per section.

namespace {

QEL_Strip_ptr wavyStrip(double y, double phase)
{
    QEL_NurbsCurve3d_ptr c;
    c.Create(new QEL_NurbsCurve3d(QEL_KnotVector(3, 33, QEL_Interval(0.0, 1.0), true), false));
    for (std::size_t i = 0; i < 33; ++i) {
        const double x = static_cast<double>(i) / 32.0;
        c->setControlPoint(i, QEL_3dPoint(10.0 * x, y, 0.2 * std::sin(7.0 * x + phase)));
    }
    QEL_CylinderStrip_ptr s;
    s.Create(new QEL_CylinderStrip(QEL_Curve3d_ptr(c), QEL_3dVector(0.0, y > 0.0 ? -1.0 : 1.0, 0.3)));
    return QEL_Strip_ptr(s);
}

ListOfListOfQEL_Strip_ptr chains()
{
    ListOfListOfQEL_Strip_ptr out;
    for (double y : {0.0, 2.0}) {
        ListOfQEL_Strip_ptr chain;
        chain.Append(wavyStrip(y, y));
        out.Append(chain);
    }
    return out;
}

void BM_BlendRunContinuity2Shaping(benchmark::State& state)
{
    const ListOfListOfQEL_Strip_ptr input = chains();
    std::size_t columns = 0;
    for (auto _ : state) {
        QEL_BlendSurfaceCreator op;
        op.setInputStrips(input, static_cast<std::size_t>(-2));
        op.setContinuity(0, 2);
        op.setContinuity(1, 2);
        op.setCorrelationType(QEL_ApproxUtils::RelativeArcLength, QEL_UNSET);
        op.setDeviationTolerance(1e-4);
        const bool ok = op.run();
        benchmark::DoNotOptimize(ok);
        ListOfQEL_Surface3d_ptr result = op.getResult();
        if (result.size() == 1)
            columns = QEL_NurbsSurface3d_ptr(result[0])->getControlPointCount(QEL_PARAM_U);
    }
    state.counters["columns"] = static_cast<double>(columns);
}
BENCHMARK(BM_BlendRunContinuity2Shaping)->Unit(benchmark::kMillisecond);

// The section points: one per Greville abscissa of a 60-span cubic knot vector, a little off the
// strip as the net's boundary row is.
ListOfQEL_3dPoint sectionPoints(QEL_Strip_ptr const& strip)
{
    ListOfQEL_3dPoint out;
    const QEL_KnotVector k(3, 63, QEL_Interval(0.0, 1.0), true);
    for (std::size_t i = 0; i < k.getControlPointCount(); ++i)
        out.Append(strip->getPointAt(k.getGrevilleAbscissa(i)) + QEL_3dVector(0.0, 0.0, 1e-4));
    return out;
}

void BM_BlendSectionFeetWarmStarted(benchmark::State& state)
{
    const QEL_Strip_ptr strip = wavyStrip(0.0, 0.0);
    const ListOfQEL_3dPoint points = sectionPoints(strip);
    const QEL_Curve3d_ptr curve(strip);
    for (auto _ : state) {
        double previous = strip->getDomain().getMin();
        for (std::size_t i = 0; i < points.size(); ++i) {
            QEL_Interval range = strip->getDomain();
            QEL_3dPoint foot;
            double t = previous;
            QEL_DistUtils::closestPoint(points[i], curve, previous, range, foot, &t, nullptr, nullptr);
            previous = t;
        }
        benchmark::DoNotOptimize(previous);
    }
}
BENCHMARK(BM_BlendSectionFeetWarmStarted)->Unit(benchmark::kMicrosecond);

void BM_BlendSectionFeetGlobal(benchmark::State& state)
{
    const QEL_Strip_ptr strip = wavyStrip(0.0, 0.0);
    const ListOfQEL_3dPoint points = sectionPoints(strip);
    const QEL_Curve3d_ptr curve(strip);
    for (auto _ : state) {
        double last = 0.0;
        for (std::size_t i = 0; i < points.size(); ++i) {
            QEL_3dPoint foot;
            double t = 0.0;
            QEL_DistUtils::closestPoint(points[i], curve, foot, &t, nullptr, nullptr);
            last = t;
        }
        benchmark::DoNotOptimize(last);
    }
}
BENCHMARK(BM_BlendSectionFeetGlobal)->Unit(benchmark::kMicrosecond);

} // namespace
