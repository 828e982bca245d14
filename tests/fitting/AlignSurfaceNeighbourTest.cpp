#include "AlignTruth.h"

#include "qel/fitting/AlignUtils.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/surfacecurves/CurveOnSurface3d.h"
#include "qel/surfacecurves/SurfaceCurveStrip.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace QEL_AlignUtils;

namespace {

// A bicubic neighbour N over [0, 1]^2 in y <= 0 whose side v = 1 runs along y = 0, and a patch
// beyond it whose side 0 (v minimal) is aligned to the surface-curve strip on that side of N.
// Both have the same knot vector along the side.
struct NeighbourAlignment {
    QEL_KnotVector kv[2];
    QEL_NurbsSurface3d_ptr neighbour;
    MatrixOfQEL_3dPoint other;
    MatrixOfQEL_3dPoint net;
    QEL_MatrixOfDouble weights;
    int seam[2] = {-1, -1};
    QEL_Strip_ptr strips[4];
    QEL_Plane const* planes[4] = {nullptr, nullptr, nullptr, nullptr};
    QEL_ListOfDouble fit[2];
    QEL_ListOfDouble stripPar[4];
    int exact[4] = {1, 1, 1, 1};
    int ends[4][2] = {{0, 0}, {0, 0}, {0, 0}, {0, 0}};
    int formula[4] = {1, 1, 1, 1};
    double scales[4][2] = {{0, 0}, {0, 0}, {0, 0}, {0, 0}};
    double smooth[4] = {0, 0, 0, 0};
    bool invert[4] = {false, false, false, false};

    NeighbourAlignment(std::vector<double> const& alongKnots, bool reversed,
                       std::vector<double> const& neighbourKnots = {}, size_t crossDegree = 3)
    {
        kv[0] = align_test::clampedKnots(3, alongKnots);
        kv[1] = align_test::clampedKnots(crossDegree, {0.0, 1.0});
        const QEL_KnotVector ku = neighbourKnots.empty() ? kv[0] : align_test::clampedKnots(3, neighbourKnots);
        const size_t nu = kv[0].getControlPointCount();
        const size_t mu = ku.getControlPointCount();
        other = MatrixOfQEL_3dPoint(mu, 4);
        for (size_t i = 0; i < mu; ++i)
            for (size_t j = 0; j < 4; ++j) {
                const double x = 3.0 * ku.getGrevilleAbscissa(i);
                const double y = static_cast<double>(j);
                other(i, j) = QEL_3dPoint(x + 0.1 * y * y, y - 3.0, 0.2 * std::sin(x + y) + 0.05 * x * y);
            }
        const size_t nv = crossDegree + 1;
        net = MatrixOfQEL_3dPoint(nu, nv);
        weights = QEL_MatrixOfDouble(nu, nv, 1.0);
        for (size_t i = 0; i < nu; ++i)
            for (size_t j = 0; j < nv; ++j) {
                const double x = 3.0 * kv[0].getGrevilleAbscissa(i);
                const double y = static_cast<double>(j);
                net(i, j) = QEL_3dPoint(x, 0.4 + 0.5 * y, 0.3 - 0.1 * x + 0.2 * y);
            }
        neighbour.Create(new QEL_NurbsSurface3d(ku, align_test::clampedKnots(3, {0.0, 1.0}), &other, nullptr));
        const double v = 1.0;
        QEL_NurbsCurve2d_ptr line;
        line.Create(reversed ? new QEL_NurbsCurve2d(QEL_2dPoint(1, v), QEL_2dPoint(0, v), QEL_Interval(0, 1))
                             : new QEL_NurbsCurve2d(QEL_2dPoint(0, v), QEL_2dPoint(1, v), QEL_Interval(0, 1)));
        QEL_CurveOnSurface3d_ptr curve;
        curve.Create(new QEL_CurveOnSurface3d(QEL_Curve2d_ptr(line), QEL_Surface3d_ptr(neighbour), QEL_2dVector::Unset, false));
        strips[0].Create(new QEL_SurfaceCurveStrip(QEL_SurfaceCurve_ptr(curve)));
        strips[0]->setCrossDerivativeDepth(1);
        for (int k = 0; k <= 20; ++k) {
            fit[0].Append(0.05 * k);
            stripPar[0].Append(reversed ? 1.0 - 0.05 * k : 0.05 * k);
        }
    }

    bool align(int order = 1)
    {
        strips[0]->setCrossDerivativeDepth(order);
        bool ok = alignSurfaceG0(net, weights, kv, seam, strips, planes, fit, stripPar, 0.0, exact) &&
                  alignSurfaceG1(net, weights, kv, seam, strips, planes, fit, stripPar, 0.0, exact, ends, formula,
                                 QEL_3dVector::Zero, scales, smooth, invert);
        if (order >= 2)
            ok = ok && alignSurfaceG2(net, weights, kv, seam, strips, planes, fit, stripPar, 0.0, exact, ends, formula,
                                      QEL_3dVector::Zero, scales, smooth);
        if (order >= 3)
            ok = ok && alignSurfaceG3(net, weights, kv, seam, strips, planes, fit, stripPar, 0.0, exact, ends, formula,
                                      QEL_3dVector::Zero, scales, smooth);
        if (order >= 4)
            ok = ok && alignSurfaceG4(net, weights, kv, seam, strips, planes, fit, stripPar, 0.0, exact, ends, formula,
                                      QEL_3dVector::Zero, scales, smooth);
        return ok;
    }
};

// One Bezier span takes the along parts of the laws exactly; on three spans the ends of order k
// ask for none.
struct ExactCase {
    const char* name;
    std::vector<double> knots;
    bool reversed;
    int endContinuity;
};
std::vector<ExactCase> exactCases(int k)
{
    return {{"one Bezier span", {0.0, 1.0}, false, 0},
            {"one Bezier span, reversed strip", {0.0, 1.0}, true, 0},
            {"three spans", {0.0, 0.3, 0.6, 1.0}, false, k},
            {"three spans, reversed strip", {0.0, 0.3, 0.6, 1.0}, true, k}};
}

// The patch's and the neighbour's points of the depth at 41 places along the side.
template <class Check>
void alongTheSide(NeighbourAlignment const& a, std::size_t depth, Check const& check)
{
    QEL_NurbsSurface3d patch(a.kv[0], a.kv[1], &a.net, nullptr);
    for (int k = 0; k <= 40; ++k) {
        const double u = k / 40.0;
        check(u, patch.getSurfacePointAt(u, 0.0, depth, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW),
              a.neighbour->getSurfacePointAt(u, 1.0, depth, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW));
    }
}

// Along the side the patch meets the neighbour within the distance, with normals of the same
// sense within the angle.
void expectTangent(NeighbourAlignment const& a, double distance, double angle)
{
    alongTheSide(a, 1, [&](double u, QEL_Surface3dPoint const& mine, QEL_Surface3dPoint const& theirs) {
        EXPECT_NEAR(mine.Position().Dist(theirs.Position()), 0.0, distance) << u;
        EXPECT_NEAR(CrossProduct(mine.getNormal(), theirs.getNormal()).Length(), 0.0, angle) << u;
        EXPECT_GT(mine.getNormal() * theirs.getNormal(), 0.0) << u;
    });
}

// The patch aligned to a neighbour's border strip meets it with one tangent plane along the whole
// side: the positions agree and the normals of both surfaces are the same at every point of it.
// On several spans the along part of the cross law is laid on the control points at their
// Greville abscissae, which is exact only without along part: there the ends ask for it.
TEST(AlignSurfaceNeighbour, G1CopiesTheNeighbourRowsExactly)
{
    for (ExactCase const& c : exactCases(1)) {
        SCOPED_TRACE(c.name);
        NeighbourAlignment a(c.knots, c.reversed);
        a.ends[0][0] = a.ends[0][1] = c.endContinuity;
        ASSERT_TRUE(a.align());
        expectTangent(a, 1e-12, 1e-12);
    }
}

// Order 2 copies row 2 from the neighbour's first three rows: the curves across the side have the
// neighbour's normal curvature in their own direction at every point of it.
TEST(AlignSurfaceNeighbour, G2CopiesTheNeighbourRowsExactly)
{
    for (ExactCase const& c : exactCases(2)) {
        SCOPED_TRACE(c.name);
        NeighbourAlignment a(c.knots, c.reversed);
        a.exact[0] = a.formula[0] = 2;
        a.ends[0][0] = a.ends[0][1] = c.endContinuity;
        ASSERT_TRUE(a.align(2));
        expectTangent(a, 1e-12, 1e-12);
        alongTheSide(a, 2, [](double u, QEL_Surface3dPoint const& mine, QEL_Surface3dPoint const& theirs) {
            const QEL_3dVector D1 = mine.Derivative(0, 1);
            const double across = (mine.Derivative(0, 2) * mine.getNormal()) / (D1 * D1);
            EXPECT_NEAR(across, theirs.getNormalCurvature(D1), 1e-9) << u;
        });
    }
}

// The cross derivatives of N(u + c s, 1 + L s) at s = 0, from the neighbour's own partials at (u, 1):
// derivative j is the sum over i of C(j, i) L^i c^(j - i) d^j N / du^(j - i) dv^i.
std::vector<QEL_3dVector> continuation(QEL_NurbsSurface3d const& N, double u, double L, double c, size_t depth)
{
    const QEL_Surface3dPoint p = N.getSurfacePointAt(u, 1.0, depth, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW);
    std::vector<QEL_3dVector> T(depth + 1, QEL_3dVector::Zero);
    T[0] = p.Position() - QEL_3dPoint::Origin;
    for (size_t j = 1; j <= depth; ++j) {
        double binom = 1.0;
        for (size_t i = 0; i <= j; ++i) {
            T[j] += (binom * std::pow(L, static_cast<double>(i)) * std::pow(c, static_cast<double>(j - i))) *
                    p.Derivative(j - i, i);
            binom = binom * static_cast<double>(j - i) / static_cast<double>(i + 1);
        }
    }
    return T;
}

// The patch's rows 0 to k made to continue the neighbour as N(u + c s, 1 + L s) up to order k,
// with the inner points of row k then moved off. Rows of a Bezier patch of degree p across from
// the cross derivatives T_j: row m = sum over j <= m of C(m, j) (p - j)! / p! T_j. On one span along
// the rows are the cubics through four of their points; on several spans (c = 0 only) they are
// taken column by column from the neighbour's cubic columns, whose v-derivatives at v = 1 are
// 3! / (3 - j)! times the backward differences of the column.
void continueNeighbour(NeighbourAlignment& a, double L, double c, size_t k)
{
    const size_t p = a.kv[1].getDegree(), nu = a.kv[0].getControlPointCount();
    auto rowOf = [&](std::vector<QEL_3dVector> const& T, size_t m) {
        QEL_3dVector r = QEL_3dVector::Zero;
        double binom = 1.0, scale = 1.0;
        for (size_t j = 0; j <= m && j < T.size(); ++j) {
            r += (binom * scale) * T[j];
            binom = binom * static_cast<double>(m - j) / static_cast<double>(j + 1);
            scale /= static_cast<double>(p - j);
        }
        return r;
    };
    if (a.kv[0].getSpanCount() == 1) {
        // Bernstein interpolation at u = 0, 1/3, 2/3, 1 by elimination.
        for (size_t m = 0; m <= k; ++m) {
            double M[4][4];
            QEL_3dVector b[4];
            for (size_t r = 0; r < 4; ++r) {
                const double u = r / 3.0;
                const double B[4] = {(1 - u) * (1 - u) * (1 - u), 3 * u * (1 - u) * (1 - u), 3 * u * u * (1 - u),
                                     u * u * u};
                for (size_t q = 0; q < 4; ++q)
                    M[r][q] = B[q];
                b[r] = rowOf(continuation(*a.neighbour, u, L, c, k), m);
            }
            for (size_t col = 0; col < 4; ++col)
                for (size_t r = col + 1; r < 4; ++r) {
                    const double f = M[r][col] / M[col][col];
                    for (size_t q = col; q < 4; ++q)
                        M[r][q] -= f * M[col][q];
                    b[r] -= f * b[col];
                }
            for (size_t r = 4; r-- > 0;) {
                QEL_3dVector x = b[r];
                for (size_t q = r + 1; q < 4; ++q)
                    x -= M[r][q] * (a.net(q, m) - QEL_3dPoint::Origin);
                a.net(r, m) = QEL_3dPoint::Origin + x / M[r][r];
            }
        }
    } else {
        ASSERT_EQ(c, 0.0);
        const double falling[5] = {1.0, 3.0, 6.0, 6.0, 0.0};
        for (size_t i = 0; i < nu; ++i) {
            QEL_3dPoint col[4];
            for (size_t q = 0; q < 4; ++q)
                col[q] = a.other(i, q);
            std::vector<QEL_3dVector> T(k + 1);
            const QEL_3dVector back[4] = {col[3] - QEL_3dPoint::Origin, col[3] - col[2], (col[3] - col[2]) - (col[2] - col[1]),
                                          ((col[3] - col[2]) - (col[2] - col[1])) - ((col[2] - col[1]) - (col[1] - col[0]))};
            for (size_t j = 0; j <= k; ++j)
                T[j] = j < 4 ? (falling[j] * std::pow(L, static_cast<double>(j))) * back[j] : QEL_3dVector::Zero;
            for (size_t m = 0; m <= k; ++m)
                a.net(i, m) = QEL_3dPoint::Origin + rowOf(T, m);
        }
    }
    for (size_t i = 1; i + 1 < nu; ++i)
        a.net(i, k) = a.net(i, k) + QEL_3dVector(0.3, -0.2, 0.5);
}

// Orders 3 and 4 copy their row from the neighbour's rows: along the whole side the patch's cross
// derivatives up to the order are those of the neighbour continued with cross rate L and along
// rate c, from the neighbour's own partials. One Bezier span takes an along rate exactly; on three
// spans the ends of the order ask for none. Order 4 raises the cubic neighbour first.
TEST(AlignSurfaceNeighbour, G3AndG4CopyTheNeighbourRowsExactly)
{
    for (size_t k : {3u, 4u})
        for (ExactCase const& e : exactCases(static_cast<int>(k))) {
            const double L = 0.7, c = e.endContinuity == 0 ? 0.3 : 0.0;
            SCOPED_TRACE(testing::Message() << e.name << ", order " << k);
            NeighbourAlignment a(e.knots, e.reversed, {}, k);
            a.exact[0] = a.formula[0] = static_cast<int>(k);
            a.ends[0][0] = a.ends[0][1] = e.endContinuity;
            // A fit would be pulled off by the smoothing; the copy takes none.
            a.smooth[0] = 1.0;
            continueNeighbour(a, L, c, k);
            ASSERT_TRUE(a.align(static_cast<int>(k)));
            alongTheSide(a, k, [&](double u, QEL_Surface3dPoint const& mine, QEL_Surface3dPoint const&) {
                const std::vector<QEL_3dVector> T = continuation(*a.neighbour, u, L, c, k);
                ASSERT_LT(T[k].Length(), 1e3);
                EXPECT_NEAR(mine.Position().Dist(QEL_3dPoint::Origin + T[0]), 0.0, 1e-9) << u;
                for (size_t j = 1; j <= k; ++j)
                    EXPECT_NEAR((mine.Derivative(0, j) - T[j]).Length(), 0.0, 1e-8 * (1.0 + T[j].Length()))
                        << u << " order " << j;
            });
        }
}

// A neighbour on other knots along the side, or a side without the exact depth, is sampled and
// fitted instead: the side still meets the neighbour's tangent plane as far as the fit reaches.
TEST(AlignSurfaceNeighbour, OtherKnotsOrNoExactDepthTakeTheFit)
{
    for (int exact : {0, 1}) {
        SCOPED_TRACE(exact);
        NeighbourAlignment a({0.0, 0.3, 0.6, 1.0}, false, exact ? std::vector<double>{0.0, 0.5, 1.0} : std::vector<double>{});
        a.exact[0] = exact;
        a.ends[0][0] = a.ends[0][1] = 1;
        ASSERT_TRUE(a.align());
        expectTangent(a, 1e-3, 1e-2);
    }
}

} // namespace
