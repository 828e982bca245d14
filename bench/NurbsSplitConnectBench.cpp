/*
 * Times joining, cutting, blending and extrapolating NURBS curves and surfaces. Each case builds
 * its input with helixPiece or wave before the timed loop and reads its sizes and options from the
 * benchmark arguments. The cases that edit their input pass copyOf results to the library; the two
 * that cut pass the shared input itself and collect the pieces in a list. The inputs are computed
 * from sines and cosines without random numbers, so repeated runs see the same geometry.
 */
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/utils/CVBlendLaw.h"
#include "qel/utils/CVModellingUtils.h"
#include "qel/utils/ExtrapolationUtils.h"
#include "qel/utils/NurbsCurveUtils.h"
#include "qel/utils/NurbsSurfaceUtils.h"

#include <benchmark/benchmark.h>

#include <cmath>

// Joining, cutting, blending and extrapolating on the sizes the offset, blend and sketch code
// hands them: cubic pieces of a few to a few dozen control points, bicubic nets of up to 24 rows.
// Edits work on fresh copies each iteration, so the copy is part of each figure.

namespace {

// Control points lie 0.4 radians apart on a unit helix, and shift is the angle of the first one.
// Two pieces with different shifts therefore lie on the same helix.
QEL_NurbsCurve3d_ptr helixPiece(size_t n, double shift)
{
    QEL_NurbsCurve3d_ptr c;
    c.Create(new QEL_NurbsCurve3d(QEL_KnotVector(3, n, QEL_Interval(0.0, 1.0), true), false));
    for (size_t i = 0; i < n; ++i) {
        const double a = shift + 0.4 * static_cast<double>(i);
        c->setControlPoint(i, QEL_3dPoint(std::cos(a), std::sin(a), 0.1 * a));
    }
    return c;
}

// The shift moves the net along x and also enters the height, so a shifted net continues the same
// wave instead of repeating it.
QEL_NurbsSurface3d_ptr wave(size_t n, double shift)
{
    QEL_NurbsSurface3d_ptr s;
    s.Create(new QEL_NurbsSurface3d(QEL_KnotVector(3, n, QEL_Interval(0.0, 1.0), true),
                                    QEL_KnotVector(3, n, QEL_Interval(0.0, 1.0), true), false));
    for (size_t i = 0; i < n; ++i)
        for (size_t j = 0; j < n; ++j) {
            const double x = shift + static_cast<double>(i), y = static_cast<double>(j);
            s->setControlPoint(i, j, QEL_3dPoint(x, y, 0.3 * std::sin(0.5 * x + 0.2 * y)));
        }
    return s;
}

// A clone per iteration keeps the input the same for every pass; otherwise a later pass would
// start from an already edited object.
QEL_NurbsCurve3d_ptr copyOf(QEL_NurbsCurve3d_ptr const& c) { return QEL_NurbsCurve3d_ptr(c->clone()); }
QEL_NurbsSurface3d_ptr copyOf(QEL_NurbsSurface3d_ptr const& s) { return QEL_NurbsSurface3d_ptr(s->clone()); }

// range(0): control points per curve; range(1): continuity.
void BM_ConnectCurves(benchmark::State& state)
{
    const size_t n = static_cast<size_t>(state.range(0));
    // The two pieces don't touch: for n = 6 the last control point of a is at angle 2.0 and the
    // first of b at 0.4 * 6 + 0.2 = 2.6, a gap wider than the usual 0.4.
    const QEL_NurbsCurve3d_ptr a = helixPiece(n, 0.0), b = helixPiece(n, 0.4 * n + 0.2);
    for (auto _ : state) {
        QEL_NurbsCurve3d_ptr x = copyOf(a), y = copyOf(b);
        QEL_NurbsCurveUtils::connectCurves(x, y, static_cast<int>(state.range(1)));
        benchmark::DoNotOptimize(x.DataPtr());
    }
}
// The last pair asks for continuity 4, above the degree 3 of the pieces.
BENCHMARK(BM_ConnectCurves)->Args({6, 0})->Args({6, 1})->Args({6, 2})->Args({24, 2})->Args({24, 4});

// range(0): control points; range(1): cuts.
void BM_SplitCurveAtParameters(benchmark::State& state)
{
    const QEL_NurbsCurve3d_ptr c = helixPiece(static_cast<size_t>(state.range(0)), 0.0);
    QEL_ListOfDouble params;
    // Cuts are evenly spaced, ascending and strictly inside 0 to 1: two cuts give 1/3 and 2/3. The
    // casts matter, since integer division would make every parameter 0.
    for (int k = 1; k <= state.range(1); ++k)
        params.Append(static_cast<double>(k) / static_cast<double>(state.range(1) + 1));
    // One list serves all iterations, so its construction stays out of the figure.
    ListOfQEL_NurbsCurve3d_ptr pieces;
    for (auto _ : state) {
        QEL_NurbsCurveUtils::splitAtParameters(pieces, c, params);
        benchmark::DoNotOptimize(pieces.size());
    }
}
BENCHMARK(BM_SplitCurveAtParameters)->Args({8, 2})->Args({32, 8});

// range(0): rows per direction; range(1): continuity.
void BM_ConnectSurfaces(benchmark::State& state)
{
    const size_t n = static_cast<size_t>(state.range(0));
    // For n = 6 the last row of a is at x = 5 and the first of b at 6.1, so the nets are 1.1 apart
    // where rows are 1 apart.
    const QEL_NurbsSurface3d_ptr a = wave(n, 0.0), b = wave(n, static_cast<double>(n) + 0.1);
    for (auto _ : state) {
        QEL_NurbsSurface3d_ptr x = copyOf(a), y = copyOf(b);
        benchmark::DoNotOptimize(QEL_NurbsSurfaceUtils::connectSurfaces(QEL_PARAM_U, x, y, static_cast<int>(state.range(1))));
    }
}
BENCHMARK(BM_ConnectSurfaces)->Args({6, 0})->Args({6, 1})->Args({24, 1});

// range(0): rows per direction; range(1): pieces per direction.
void BM_EquidistantSubdivision(benchmark::State& state)
{
    const QEL_NurbsSurface3d_ptr s = wave(static_cast<size_t>(state.range(0)), 0.0);
    for (auto _ : state) {
        // Unlike in the curve split, the list is created and destroyed in every iteration, so that
        // cost is timed too.
        ListOfQEL_NurbsSurface3d_ptr pieces;
        QEL_NurbsSurfaceUtils::equidistantSubdivision(pieces, s, static_cast<unsigned int>(state.range(1)));
        benchmark::DoNotOptimize(pieces.size());
    }
}
BENCHMARK(BM_EquidistantSubdivision)->Args({6, 2})->Args({12, 6});

// range(0): control points; range(1): law type.
void BM_BlendCurveControlPoints(benchmark::State& state)
{
    const size_t n = static_cast<size_t>(state.range(0));
    const QEL_NurbsCurve3d_ptr c = helixPiece(n, 0.0);
    QEL_CVBlendLaw law;
    // The argument is cast to the enum unchecked, so a new Args entry must name an existing law
    // type.
    law.setBlendLawType(static_cast<QEL_CVBlendLaw::BlendLawType>(state.range(1)));
    for (auto _ : state) {
        QEL_NurbsCurve3d_ptr x = copyOf(c);
        // Integer division picks an inner index a third of the way along: 4 of 12, 16 of 48.
        QEL_CVModellingUtils::blendCrvCtrlpts(x, n / 3, QEL_3dPoint(0.0, 0.0, 2.0), law);
        benchmark::DoNotOptimize(x.DataPtr());
    }
}
BENCHMARK(BM_BlendCurveControlPoints)->Args({12, 1})->Args({48, 2});

// range(0): rows per direction.
void BM_ExtrapolateSurfaceEdge(benchmark::State& state)
{
    const QEL_NurbsSurface3d_ptr s = wave(static_cast<size_t>(state.range(0)), 0.0);
    // This law keeps its constructor's defaults, where the curve blend sets a type.
    const QEL_CVBlendLaw law;
    for (auto _ : state) {
        QEL_NurbsSurface3d_ptr x = copyOf(s);
        benchmark::DoNotOptimize(QEL_ExtrapolationUtils::extrapolateSurfaceEdge(x, QEL_SIDE_U_MAX, 0.2, law));
    }
}
BENCHMARK(BM_ExtrapolateSurfaceEdge)->Arg(6)->Arg(24);

} // namespace
