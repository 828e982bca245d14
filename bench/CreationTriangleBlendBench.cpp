/*
 * Times the triangular corner patch and, for scale, a plain dense solution of least-squares fits
 * of the same sizes. Both benchmarks obtain their three boundary strips from one helper and derive
 * the strip depth from the degree by the same rule. The dense version samples the strips before
 * its loop, so only setting up and solving the equations is timed there.
 */
#include "qel/foundation/PointNets.h"
#include "qel/math/Interval.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/surfacecurves/CylinderStrip.h"
#include "qel/surfaces/TriangleBezierSurface.h"
#include "qel/utils/CreationUtils.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

// The triangle corner patch at degrees 4 (tangent-plane continuity), 7 and 10 (curvature
// continuity), beside the same row fits (3 sides, c + 1 rows of n + 3 samples each) solved by a
// textbook dense least squares: Bernstein collocation matrix, normal equations and Gaussian
// elimination.

namespace {

// Curved sides in a saddle, each strip's cross vector leaning into the hole.
ListOfQEL_Strip_ptr strips(int depth)
{
    const QEL_3dPoint corners[3] = {QEL_3dPoint(0, 0, 0), QEL_3dPoint(2, 0, 0.3), QEL_3dPoint(0.8, 1.7, -0.2)};
    ListOfQEL_Strip_ptr list;
    for (int k = 0; k < 3; ++k) {
        // Side k runs from corner k to corner k + 1, modulo 3, so the sides form a closed loop in
        // which each one starts where the last ended.
        const QEL_3dPoint a = corners[k], b = corners[(k + 1) % 3];
        const QEL_3dVector chord = b - a;
        const QEL_3dVector lift(0, 0, 0.25);
        ListOfQEL_3dPoint points;
        points.Append(a);
        // One inner control point is raised and the other lowered by the same amount, which gives
        // the side an S shape.
        points.Append(a + chord / 3.0 + lift);
        points.Append(a + 2.0 * chord / 3.0 - lift);
        points.Append(b);
        QEL_NurbsCurve3d_ptr curve;
        curve.Create(new QEL_NurbsCurve3d(QEL_KnotVector(3, QEL_Interval::Unit), &points, nullptr));
        // Points from the middle of the chord to the opposite corner. For k = 0 that is (0.8, 1.7,
        // -0.2) - (1, 0, 0.15) = (-0.2, 1.7, -0.35).
        const QEL_3dVector inward = corners[(k + 2) % 3] - (a + 0.5 * chord);
        QEL_Strip_ptr strip;
        strip.Create(new QEL_CylinderStrip(QEL_Curve3d_ptr(curve), 0.3 * inward + QEL_3dVector(0, 0, 0.1)));
        strip->setCrossDerivativeDepth(depth);
        list.Append(strip);
    }
    return list;
}

void BM_CreateTriangleBlend(benchmark::State& state)
{
    const size_t n = static_cast<size_t>(state.range(0));
    // Degree 4 gets strips of depth 1, degrees 7 and 10 get depth 2.
    const ListOfQEL_Strip_ptr list = strips(n < 7 ? 1 : 2);
    for (auto _ : state) {
        QEL_TriangleSurface_ptr patch;
        benchmark::DoNotOptimize(QEL_CreationUtils::createTriangleBlend(list, patch, n, true, false));
    }
}
BENCHMARK(BM_CreateTriangleBlend)->Arg(4)->Arg(7)->Arg(10);

// Least squares of the degree-p Bezier through m samples at equal parameters, dense.
void denseBezierFit(std::vector<QEL_3dPoint> const& samples, size_t p, std::vector<QEL_3dPoint>& out)
{
    // Needs at least two samples for the parameter step and at least p + 1 for the normal
    // equations to be solvable.
    const size_t m = samples.size(), q = p + 1;
    std::vector<double> A(m * q), N(q * q, 0.0), R(q * 3, 0.0);
    for (size_t s = 0; s < m; ++s) {
        const double t = double(s) / double(m - 1);
        for (size_t i = 0; i < q; ++i) {
            // tgamma(k + 1) is k!, so this is the binomial coefficient: for p = 4 and i = 2 it is
            // 24 / (2 * 2) = 6.
            double b = std::tgamma(double(p) + 1) / (std::tgamma(double(i) + 1) * std::tgamma(double(p - i) + 1));
            A[s * q + i] = b * std::pow(t, double(i)) * std::pow(1 - t, double(p - i));
        }
    }
    // Accumulates N = A^T A and R = A^T samples, with one right-hand column per coordinate, so a
    // single elimination serves x, y and z.
    for (size_t i = 0; i < q; ++i)
        for (size_t s = 0; s < m; ++s) {
            const double a = A[s * q + i];
            for (size_t j = 0; j < q; ++j)
                N[i * q + j] += a * A[s * q + j];
            for (size_t d = 0; d < 3; ++d)
                R[i * 3 + d] += a * samples[s].at(d);
        }
    for (size_t c = 0; c < q; ++c) {
        // Partial pivoting: the row with the largest entry in this column moves up, which keeps
        // the factors f at magnitude 1 or below.
        size_t pivot = c;
        for (size_t r = c + 1; r < q; ++r)
            if (std::fabs(N[r * q + c]) > std::fabs(N[pivot * q + c]))
                pivot = r;
        for (size_t j = 0; j < q; ++j)
            std::swap(N[c * q + j], N[pivot * q + j]);
        for (size_t d = 0; d < 3; ++d)
            std::swap(R[c * 3 + d], R[pivot * 3 + d]);
        for (size_t r = c + 1; r < q; ++r) {
            // Stored before the row update, which starts at j = c and overwrites the entry it is
            // computed from.
            const double f = N[r * q + c] / N[c * q + c];
            for (size_t j = c; j < q; ++j)
                N[r * q + j] -= f * N[c * q + j];
            for (size_t d = 0; d < 3; ++d)
                R[r * 3 + d] -= f * R[c * 3 + d];
        }
    }
    out.assign(q, QEL_3dPoint());
    // Counts down from q - 1 to 0; testing before the decrement ends the loop without relying on a
    // negative value, which size_t cannot hold. Going backwards means that the later points needed
    // in the sum are already solved.
    for (size_t c = q; c-- > 0;) {
        double x[3];
        for (size_t d = 0; d < 3; ++d) {
            x[d] = R[c * 3 + d];
            for (size_t j = c + 1; j < q; ++j)
                x[d] -= N[c * q + j] * out[j].at(d);
            x[d] /= N[c * q + c];
        }
        out[c] = QEL_3dPoint(x[0], x[1], x[2]);
    }
}

void BM_TextbookRowFits(benchmark::State& state)
{
    const size_t n = static_cast<size_t>(state.range(0));
    const size_t c = n < 7 ? 1 : 2;
    const ListOfQEL_Strip_ptr list = strips(static_cast<int>(c));
    std::vector<QEL_3dPoint> samples[3];
    for (size_t k = 0; k < 3; ++k)
        for (size_t s = 0; s < n + 3; ++s)
            samples[k].push_back(list[k]->getPointAt(double(s) / double(n + 2)));
    std::vector<QEL_3dPoint> row;
    for (auto _ : state) {
        // Row r is fitted with degree n - r, as rows of a triangular net get shorter away from the
        // side. For n = 7 that is degrees 7, 6 and 5 on each of three sides, nine fits from 10
        // samples each. All rows of a side reuse the samples of its boundary curve, since only the
        // size of the systems matters for the cost.
        for (size_t k = 0; k < 3; ++k)
            for (size_t r = 0; r <= c; ++r) {
                denseBezierFit(samples[k], n - r, row);
                benchmark::DoNotOptimize(row.data());
            }
    }
}
BENCHMARK(BM_TextbookRowFits)->Arg(4)->Arg(7)->Arg(10);

} // namespace
