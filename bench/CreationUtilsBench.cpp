#include "qel/foundation/ListOfNumbers.h"
#include "qel/foundation/PointNets.h"
#include "qel/geometry/Curve3d.h"
#include "qel/geometry/Curve3dPoint.h"
#include "qel/math/Interval.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/utils/CreationUtils.h"

#include <benchmark/benchmark.h>

#include <cmath>

// The Bezier blend curve at the depths the blend and fillet creators ask for, and the Boolean-sum
// completion of a control net, each beside a plain textbook construction of the same result:
// the blend beside the Hermite-to-Bezier conversion of its own end derivatives, the net beside
// the bilinearly blended Coons net of its boundary (what derivative mode gives for one given
// row and column per side).

namespace {

// Points of a helix of radius 2 and pitch 1 with their derivatives; the end one reversed.
QEL_Curve3dPoint helixPoint(double t, int depth, bool reversed)
{
    const double f = reversed ? -1.0 : 1.0, c = std::cos(t), s = std::sin(t);
    const QEL_3dVector d[4] = {f * QEL_3dVector(-2 * s, 2 * c, 0.16), QEL_3dVector(-2 * c, -2 * s, 0),
                               f * QEL_3dVector(2 * s, -2 * c, 0), QEL_3dVector(2 * c, 2 * s, 0)};
    double data[15] = {2 * c, 2 * s, 0.16 * t};
    for (int k = 0; k < depth; ++k)
        for (int i = 0; i < 3; ++i)
            data[3 * (k + 1) + i] = d[k][i];
    return QEL_Curve3dPoint(static_cast<size_t>(depth), data, QEL_LIMIT_FROM_BELOW);
}

void BM_CreateBlendCurve(benchmark::State& state)
{
    const int depth = static_cast<int>(state.range(0));
    const QEL_Curve3dPoint s = helixPoint(0.0, depth, false), e = helixPoint(1.5, depth, true);
    QEL_ListOfDouble m;
    for (int k = 0; k < 4; ++k)
        m.Append(1.0);
    QEL_Curve3d_ptr result;
    for (auto _ : state) {
        const bool ok = QEL_CreationUtils::createBlendCurve(s, e, m, m, result, false, QEL_3dVector::Unset);
        benchmark::DoNotOptimize(ok);
    }
}
BENCHMARK(BM_CreateBlendCurve)->Arg(1)->Arg(2)->Arg(4);

// The same Bezier from its end derivatives: Delta^k P0 = (p - k)!/p! B^(k)(0) and its mirror at
// the end, then the curve object.
void BM_TextbookHermiteBezier(benchmark::State& state)
{
    const int depth = static_cast<int>(state.range(0));
    const QEL_Curve3dPoint s = helixPoint(0.0, depth, false), e = helixPoint(1.5, depth, true);
    QEL_ListOfDouble m;
    for (int k = 0; k < 4; ++k)
        m.Append(1.0);
    QEL_Curve3d_ptr blend;
    QEL_CreationUtils::createBlendCurve(s, e, m, m, blend, false, QEL_3dVector::Unset);
    const size_t p = static_cast<size_t>(2 * depth + 1);
    QEL_Curve3dPoint at0 = blend->getCurvePointAt(0.0, static_cast<size_t>(depth));
    QEL_Curve3dPoint at1 = blend->getCurvePointAt(1.0, static_cast<size_t>(depth));
    at1.revert();
    const QEL_KnotVector knots(p, QEL_Interval::Unit);
    for (auto _ : state) {
        ListOfQEL_3dPoint P;
        P.resize(p + 1);
        for (int side = 0; side < 2; ++side) {
            QEL_Curve3dPoint const& X = side == 0 ? at0 : at1;
            QEL_3dVector diffs[5];
            double scale = 1.0;
            for (int k = 1; k <= depth; ++k) {
                scale *= static_cast<double>(p - static_cast<size_t>(k) + 1);
                diffs[k] = (1.0 / scale) * X.Derivative(static_cast<size_t>(k));
            }
            for (int k = 0; k <= depth; ++k) {
                // P_k = sum_i C(k, i) Delta^i P0.
                QEL_3dPoint q = X.Position();
                double binomial = 1.0;
                for (int i = 1; i <= k; ++i) {
                    binomial = binomial * (k - i + 1) / i;
                    q += binomial * diffs[i];
                }
                P[side == 0 ? static_cast<size_t>(k) : p - static_cast<size_t>(k)] = q;
            }
        }
        QEL_NurbsCurve3d_ptr curve;
        curve.Create(new QEL_NurbsCurve3d(knots, &P, nullptr));
        benchmark::DoNotOptimize(curve.DataPtr());
    }
}
BENCHMARK(BM_TextbookHermiteBezier)->Arg(1)->Arg(2)->Arg(4);

MatrixOfQEL_3dPoint boundaryNet(size_t n)
{
    MatrixOfQEL_3dPoint net(n, n);
    for (size_t i = 0; i < n; ++i)
        for (size_t j = 0; j < n; ++j) {
            const double u = static_cast<double>(i) / (n - 1), v = static_cast<double>(j) / (n - 1);
            net(i, j) = QEL_3dPoint(u, v, std::sin(3 * u) * std::cos(2 * v));
        }
    return net;
}

void BM_CompleteBezierNet(benchmark::State& state)
{
    const MatrixOfQEL_3dPoint source = boundaryNet(20);
    for (auto _ : state) {
        MatrixOfQEL_3dPoint net = source;
        QEL_CreationUtils::completeBezierNet(net, 1, 1, 1, 1, false, false);
        benchmark::DoNotOptimize(net(10, 10));
    }
}
BENCHMARK(BM_CompleteBezierNet);

void BM_TextbookCoonsNet(benchmark::State& state)
{
    const MatrixOfQEL_3dPoint source = boundaryNet(20);
    const size_t n = 20;
    for (auto _ : state) {
        MatrixOfQEL_3dPoint net = source;
        const QEL_3dPoint c00 = net(0, 0), c0n = net(0, n - 1), cn0 = net(n - 1, 0), cnn = net(n - 1, n - 1);
        for (size_t i = 1; i + 1 < n; ++i)
            for (size_t j = 1; j + 1 < n; ++j) {
                const double u = static_cast<double>(i) / (n - 1), v = static_cast<double>(j) / (n - 1);
                QEL_3dPoint q = QEL_3dPoint::Origin;
                for (int k = 0; k < 3; ++k)
                    q[k] = (1 - u) * net(0, j)[k] + u * net(n - 1, j)[k] + (1 - v) * net(i, 0)[k] +
                           v * net(i, n - 1)[k] -
                           ((1 - u) * (1 - v) * c00[k] + (1 - u) * v * c0n[k] + u * (1 - v) * cn0[k] + u * v * cnn[k]);
                net(i, j) = q;
            }
        benchmark::DoNotOptimize(net(10, 10));
    }
}
BENCHMARK(BM_TextbookCoonsNet);

} // namespace
