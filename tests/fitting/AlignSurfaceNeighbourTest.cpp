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
                       std::vector<double> const& neighbourKnots = {})
    {
        kv[0] = align_test::clampedKnots(3, alongKnots);
        kv[1] = align_test::clampedKnots(3, {0.0, 1.0});
        const QEL_KnotVector ku = neighbourKnots.empty() ? kv[0] : align_test::clampedKnots(3, neighbourKnots);
        const size_t nu = kv[0].getControlPointCount();
        const size_t mu = ku.getControlPointCount();
        MatrixOfQEL_3dPoint other(mu, 4);
        for (size_t i = 0; i < mu; ++i)
            for (size_t j = 0; j < 4; ++j) {
                const double x = 3.0 * ku.getGrevilleAbscissa(i);
                const double y = static_cast<double>(j);
                other(i, j) = QEL_3dPoint(x + 0.1 * y * y, y - 3.0, 0.2 * std::sin(x + y) + 0.05 * x * y);
            }
        net = MatrixOfQEL_3dPoint(nu, 4);
        weights = QEL_MatrixOfDouble(nu, 4, 1.0);
        for (size_t i = 0; i < nu; ++i)
            for (size_t j = 0; j < 4; ++j) {
                const double x = 3.0 * kv[0].getGrevilleAbscissa(i);
                const double y = static_cast<double>(j);
                net(i, j) = QEL_3dPoint(x, 0.4 + 0.5 * y, 0.3 - 0.1 * x + 0.2 * y);
            }
        neighbour.Create(new QEL_NurbsSurface3d(ku, kv[1], &other, nullptr));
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
