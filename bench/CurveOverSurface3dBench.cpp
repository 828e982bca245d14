// Curves over a bicubic 10 x 10 patch: construction, and evaluate3d at depths 0 and 2 under
// normal and parallel projection, each against a brute-force reference whose every foot search
// starts from the nearest node of a 30 x 30 grid instead of the interpolated samples. Until the
// distance utilities land, Newton searches stand in for them.
#include "qel/foundation/PointNets.h"
#include "qel/math/Line.h"
#include "qel/math/Unset.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/surfacecurves/CurveOverSurface3d.h"
#include "qel/surfacecurves/detail/CurveOverSurfaceServices.h"

#include "surfacecurves/CurveOverSurfaceStandIns.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>

namespace {

using Services = qel_detail::CurveOverSurfaceServices;

QEL_Surface3d_ptr g_surface;
// Makes newtonFoot and newtonHit ignore the start they are given and search the grid instead.
// Nothing else reads it, so it has an effect only while Setup has these two installed.
bool g_bruteForce = false;
// Surface points at the parameters (i / 29, j / 29). Setup fills them before a curve is made,
// since gridStart relies on them.
QEL_3dPoint g_grid[30][30];

// A null range leaves x as it is.
double clampTo(double x, QEL_Interval const* r) { return r ? std::fmin(std::fmax(x, r->getMin()), r->getMax()) : x; }

// The grid node nearest to p (line: nearest to the line).
template <class Distance>
QEL_2dPoint gridStart(Distance dist)
{
    // Starting from infinity lets the first finite distance win; the strict comparison below keeps
    // the earlier node on a tie. If no distance compares smaller, the middle of the unit square is
    // returned.
    double best = HUGE_VAL;
    QEL_2dPoint at(0.5, 0.5);
    for (int i = 0; i < 30; ++i)
        for (int j = 0; j < 30; ++j) {
            const double d = dist(g_grid[i][j]);
            if (d < best) {
                best = d;
                at = QEL_2dPoint(i / 29.0, j / 29.0);
            }
        }
    return at;
}

// Finds the foot of p by Newton steps on the two conditions r * su = 0 and r * sv = 0, where r
// runs from p to the surface point. Second partials are needed because the conditions themselves
// are differentiated.
void newtonFoot(QEL_3dPoint const& p, QEL_Surface3d_ptr const& surface, QEL_2dPoint const& start, QEL_Interval* ur,
                QEL_Interval* vr, bool, QEL_3dPoint& foot, QEL_2dPoint& uv, double* distance, QEL_CurveSide* sides)
{
    uv = start == QEL_2dPoint::Unset || g_bruteForce ? gridStart([&](QEL_3dPoint const& q) { return p.Dist(q); })
                                                      : start;
    // Six vectors in the order S, Su, Sv, Suu, Suv, Svv.
    double s[18];
    for (int k = 0; k < 20; ++k) {
        if (!surface->evaluate3d(uv.x, uv.y, s, 2, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW))
            break;
        const QEL_3dVector r(s[0] - p.x, s[1] - p.y, s[2] - p.z), su(s[3], s[4], s[5]), sv(s[6], s[7], s[8]);
        const QEL_3dVector suu(s[9], s[10], s[11]), suv(s[12], s[13], s[14]), svv(s[15], s[16], s[17]);
        // a, b and c form the symmetric matrix of second derivatives of half the squared distance;
        // gu and gv are its gradient.
        const double a = su * su + r * suu, b = su * sv + r * suv, c = sv * sv + r * svv;
        const double gu = r * su, gv = r * sv, det = a * c - b * b;
        // Written as a negated comparison so that a NaN determinant also ends the search.
        if (!(std::fabs(det) > 1e-300))
            break;
        const double du = (c * gu - b * gv) / det, dv = (a * gv - b * gu) / det;
        // Each coordinate is clamped on its own after the full step, so the next evaluation stays
        // inside the ranges that were passed.
        uv = QEL_2dPoint(clampTo(uv.x - du, ur), clampTo(uv.y - dv, vr));
        if (std::fabs(du) + std::fabs(dv) < 1e-15)
            break;
    }
    // Evaluated anew at the final uv, because s still belongs to the parameters before the last
    // step.
    foot = surface->getPointAt(uv.x, uv.y, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW);
    if (distance)
        *distance = p.Dist(foot);
    if (sides)
        sides[0] = sides[1] = QEL_CURVE_NEITHER_END;
}

// Intersects the line with the surface by Newton steps in three unknowns: u, v and the line
// parameter h, solving S(u, v) - o - h * d = 0. On false, foot is not written, but uv has already
// been overwritten.
bool newtonHit(QEL_Line3d const& line, QEL_Surface3d_ptr const& surface, QEL_2dPoint const& start, QEL_Interval* ur,
               QEL_Interval* vr, bool, QEL_3dPoint& foot, QEL_2dPoint& uv)
{
    const QEL_3dPoint o = line.getOrigin();
    const QEL_3dVector d = line.getDirection();
    uv = start == QEL_2dPoint::Unset || g_bruteForce
             ? gridStart([&](QEL_3dPoint const& q) { return line.getDistanceTo(q); })
             : start;
    double s[9], h = 0;
    for (int k = 0; k < 20; ++k) {
        if (!surface->evaluate3d(uv.x, uv.y, s, 1, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW))
            return false;
        const QEL_3dVector f(s[0] - o.x - h * d.x, s[1] - o.y - h * d.y, s[2] - o.z - h * d.z);
        const QEL_3dVector su(s[3], s[4], s[5]), sv(s[6], s[7], s[8]), m = -d;
        // The columns of the linear system are su, sv and -d. Cramer's rule then replaces one
        // column at a time by the residual f to get du, dv and dh.
        const double det = TripleProduct(su, sv, m);
        if (!(std::fabs(det) > 1e-300))
            return false;
        const double du = TripleProduct(f, sv, m) / det, dv = TripleProduct(su, f, m) / det,
                     dh = TripleProduct(su, sv, f) / det;
        uv = QEL_2dPoint(clampTo(uv.x - du, ur), clampTo(uv.y - dv, vr));
        h -= dh;
        if (std::fabs(du) + std::fabs(dv) < 1e-15)
            break;
    }
    foot = surface->getPointAt(uv.x, uv.y, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW);
    return true;
}

// Builds the shared geometry and, where needed, swaps the projection services for the Newton
// searches. The services are static, so the swap reaches beyond this object and lasts until the
// destructor undoes it.
struct Setup {
    QEL_Curve3d_ptr base;
    QEL_Surface3d_ptr surface;
    bool standIns = false;

    Setup()
    {
        // The foot service alone decides for all three: if it is no longer the default, none of
        // them is replaced.
        standIns = Services::surfaceFoot == &Services::defaultSurfaceFoot;
        if (standIns) {
            Services::surfaceFoot = &newtonFoot;
            Services::lineHit = &newtonHit;
            Services::polyParameter = &over_surface_test::polyParameter;
        }
        const QEL_KnotVector knots(3, 10, QEL_Interval(0, 1), true);
        MatrixOfQEL_3dPoint net(10, 10);
        for (std::size_t i = 0; i < 10; ++i)
            for (std::size_t j = 0; j < 10; ++j) {
                const double x = static_cast<double>(i) / 9.0, y = static_cast<double>(j) / 9.0;
                net(i, j) = QEL_3dPoint(x, y, 0.2 * std::sin(3 * x) * std::cos(2 * y));
            }
        surface.Create(new QEL_NurbsSurface3d(knots, knots, &net, nullptr));
        g_surface = surface;
        // Needs the surface created above; the divisor 29 puts the first and last nodes on the
        // borders of the unit square.
        for (int i = 0; i < 30; ++i)
            for (int j = 0; j < 30; ++j)
                g_grid[i][j] = surface->getPointAt(i / 29.0, j / 29.0);
        ListOfQEL_3dPoint points;
        points.Append(QEL_3dPoint(0.05, 0.1, 0.15));
        points.Append(QEL_3dPoint(0.4, 0.9, 0.2));
        points.Append(QEL_3dPoint(0.7, 0.05, 0.1));
        points.Append(QEL_3dPoint(0.95, 0.8, 0.2));
        base.Create(new QEL_NurbsCurve3d(QEL_KnotVector(3, QEL_Interval(0, 1)), &points, nullptr));
    }
    ~Setup()
    {
        g_bruteForce = false;
        g_surface = QEL_Surface3d_ptr();
        // Restores the defaults only if this object replaced them, so services installed elsewhere
        // stay in place.
        if (standIns) {
            Services::surfaceFoot = &Services::defaultSurfaceFoot;
            Services::lineHit = &Services::defaultLineHit;
            Services::polyParameter = &Services::defaultPolyParameter;
        }
    }
    // An unset direction selects normal projection, (0, 0, 1) parallel projection along z.
    QEL_CurveOverSurface3d_ptr make(bool parallel) const
    {
        QEL_CurveOverSurface3d_ptr c;
        c.Create(new QEL_CurveOverSurface3d(base, surface, false,
                                            parallel ? QEL_3dVector(0, 0, 1) : QEL_3dVector::Unset, nullptr, nullptr,
                                            QEL_UNSET, 1.0, false));
        return c;
    }
};

void BM_CurveOverSurface3dConstruct(benchmark::State& state)
{
    const Setup s;
    // The curve is a temporary, so each iteration prepares a new one.
    for (auto _ : state)
        benchmark::DoNotOptimize(s.make(state.range(0) != 0)->isValid());
}
BENCHMARK(BM_CurveOverSurface3dConstruct)->Arg(0)->Arg(1);

// Arguments: depth, parallel, brute force. 10^5 evaluations per iteration.
void BM_CurveOverSurface3dEvaluate(benchmark::State& state)
{
    const Setup s;
    const std::size_t depth = static_cast<std::size_t>(state.range(0));
    // Made while g_bruteForce is still false, so the preparation is the same for both variants and
    // only the evaluations below differ.
    const QEL_CurveOverSurface3d_ptr c = s.make(state.range(1) != 0);
    if (!c->isValid()) {
        state.SkipWithError("curve not prepared");
        return;
    }
    g_bruteForce = state.range(2) != 0;
    double out[9];
    for (auto _ : state)
        for (int i = 0; i < 100000; ++i) {
            // The parameters run from 0 to 0.99999; out holds the three vectors needed at depth 2.
            benchmark::DoNotOptimize(c->evaluate3d(i * 1e-5, out, depth, QEL_LIMIT_FROM_BELOW));
            benchmark::DoNotOptimize(out);
        }
    g_bruteForce = false;
}
BENCHMARK(BM_CurveOverSurface3dEvaluate)
    ->ArgsProduct({{0, 2}, {0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

} // namespace
