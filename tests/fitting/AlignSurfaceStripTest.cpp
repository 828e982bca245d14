#include "AlignTruth.h"

#include "support/TestStrips.h"

#include "qel/fitting/AlignUtils.h"
#include "qel/math/Plane.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace QEL_AlignUtils;

namespace {

// A cubic x cubic net of a patch in y >= 0 whose side 0 (v minimal) is to meet the graph surface
// N(x, y) = (x, y, h(x, y)) along y = 0, carried by a test strip. The control x coordinates are
// 4 times the u Greville abscissae, so the patch's u runs as x / 4 along the side, and the strip
// is sampled at x = 4 u.
struct StripAlignment {
    QEL_KnotVector kv[2];
    MatrixOfQEL_3dPoint net;
    QEL_MatrixOfDouble weights;
    int seam[2] = {-1, -1};
    QEL_TestStrip* strip = nullptr;
    QEL_Strip_ptr strips[4];
    QEL_Plane const* planes[4] = {nullptr, nullptr, nullptr, nullptr};
    QEL_ListOfDouble fit[2];
    QEL_ListOfDouble stripPar[4];
    int exact[4] = {-1, -1, -1, -1};
    int ends[4][2] = {{0, 0}, {0, 0}, {0, 0}, {0, 0}};
    int formula[4] = {1, 1, 1, 1};
    QEL_3dVector projection = QEL_3dVector::Zero;
    double scales[4][2] = {{0, 0}, {0, 0}, {0, 0}, {0, 0}};
    double smooth[4] = {0, 0, 0, 0};
    bool invert[4] = {false, false, false, false};

    explicit StripAlignment(std::vector<std::array<double, 3>> const& h)
    {
        kv[0] = align_test::clampedKnots(3, {0.0, 0.5, 1.0});
        kv[1] = align_test::clampedKnots(3, {0.0, 0.5, 1.0});
        const size_t nu = kv[0].getControlPointCount();
        const size_t nv = kv[1].getControlPointCount();
        net = MatrixOfQEL_3dPoint(nu, nv);
        weights = QEL_MatrixOfDouble(nu, nv, 1.0);
        for (size_t i = 0; i < nu; ++i)
            for (size_t j = 0; j < nv; ++j) {
                const double x = static_cast<double>(i);
                const double y = static_cast<double>(j);
                net(i, j) = QEL_3dPoint(4.0 * kv[0].getGrevilleAbscissa(i), 0.2 + 0.5 * y + 0.03 * x,
                                        0.3 + 0.1 * x - 0.05 * y + 0.02 * x * y);
            }
        for (int k = 0; k <= 20; ++k) {
            fit[0].Append(0.05 * k);
            stripPar[0].Append(0.2 * k);
        }
        strip = new QEL_TestStrip;
        for (auto const& term : h)
            strip->c[static_cast<size_t>(term[0])][static_cast<size_t>(term[1])] = term[2];
        strips[0].Create(strip);
    }

    bool g0() { return alignSurfaceG0(net, weights, kv, seam, strips, planes, fit, stripPar, 0.0, exact); }
    bool g1()
    {
        return alignSurfaceG1(net, weights, kv, seam, strips, planes, fit, stripPar, 0.0, exact, ends, formula,
                              projection, scales, smooth, invert);
    }

    // The patch's position and its v derivative at (u, v = 0), by the independent evaluator.
    QEL_3dPoint point(double u) const { return column(u).point(0.0); }
    QEL_3dVector crossDerivative(double u) const { return column(u).derivative(0.0, 1); }
    fit_test::Spline column(double u) const
    {
        std::vector<QEL_3dPoint> q;
        for (size_t j = 0; j < net.columnCount(); ++j) {
            std::vector<QEL_3dPoint> c;
            for (size_t i = 0; i < net.rowCount(); ++i)
                c.push_back(net(i, j));
            q.push_back(fit_test::Spline(kv[0], c).point(u));
        }
        return fit_test::Spline(kv[1], q);
    }
};

// h = 0.1 x^2 + 0.15 x y + 0.3 y - 0.2 y^2: the tangent plane turns along the side.
const std::vector<std::array<double, 3>> turning = {{2, 0, 0.1}, {1, 1, 0.15}, {0, 1, 0.3}, {0, 2, -0.2}};
// h = 0.3 y - 0.2 y^2: one tangent plane along the whole side.
const std::vector<std::array<double, 3>> tilted = {{0, 1, 0.3}, {0, 2, -0.2}};

void expectSame(MatrixOfQEL_3dPoint const& a, MatrixOfQEL_3dPoint const& b)
{
    for (size_t i = 0; i < a.rowCount(); ++i)
        for (size_t j = 0; j < a.columnCount(); ++j)
            EXPECT_EQ(a(i, j), b(i, j)) << i << ", " << j;
}

} // namespace

TEST(AlignSurfaceStrip, G0FitsTheBoundaryRowToTheStripCurve)
{
    StripAlignment a(turning);
    const MatrixOfQEL_3dPoint before = a.net;
    ASSERT_TRUE(a.g0());
    for (int k = 0; k <= 10; ++k) {
        const double u = 0.1 * k;
        const QEL_3dPoint p = a.point(u);
        const QEL_3dPoint q(4.0 * u, 0.0, a.strip->partial(0, 0, 4.0 * u, 0.0));
        EXPECT_NEAR((p - q).Length(), 0.0, 1e-12) << u;
    }
    for (size_t i = 0; i < a.net.rowCount(); ++i)
        for (size_t j = 1; j < a.net.columnCount(); ++j)
            EXPECT_EQ(a.net(i, j), before(i, j));
}

TEST(AlignSurfaceStrip, G0TakesANurbsStripCurveOnTheRowKnotsAsItIs)
{
    // The strip's curve on the row's knot vector mapped to [0, 4].
    const QEL_KnotVector knots = align_test::clampedKnots(3, {0.0, 2.0, 4.0});
    ListOfQEL_3dPoint q(5);
    for (int i = 0; i < 5; ++i)
        q.Append(QEL_3dPoint(i, 0.1 * i * i, 0.3 * std::sin(i)));
    // exact depth, strip parameters reversed, expected row
    for (int c = 0; c < 3; ++c) {
        StripAlignment a(turning);
        a.strip->nurbs.Create(new QEL_NurbsCurve3d(knots, &q, nullptr));
        a.exact[0] = c == 1 ? -1 : 0;
        if (c == 2) {
            QEL_ListOfDouble reversed(a.stripPar[0].size());
            for (size_t i = a.stripPar[0].size(); i-- > 0;)
                reversed.Append(a.stripPar[0][i]);
            a.stripPar[0] = reversed;
        }
        ASSERT_TRUE(a.g0());
        for (size_t i = 0; i < 5; ++i) {
            const QEL_3dPoint expected = c == 2 ? q[4 - i] : q[i];
            if (c == 1)
                EXPECT_NEAR((a.net(i, 0) - expected).Length(), 0.0, 1e-12);
            else
                EXPECT_EQ(a.net(i, 0), expected) << c << " " << i;
        }
        // Only the fit samples the strip.
        EXPECT_EQ(a.strip->evaluations.empty(), c != 1) << c;
    }
    // Weights that the curve cannot take: fitted.
    StripAlignment a(turning);
    a.strip->nurbs.Create(new QEL_NurbsCurve3d(knots, &q, nullptr));
    a.exact[0] = 0;
    a.weights(2, 0) = 1.5;
    ASSERT_TRUE(a.g0());
    EXPECT_FALSE(a.strip->evaluations.empty());
}

TEST(AlignSurfaceStrip, G0KeepsTheRowWhenTheStripCannotBeFitted)
{
    StripAlignment a(turning);
    const MatrixOfQEL_3dPoint before = a.net;
    a.strip->failing = true;
    EXPECT_TRUE(a.g0());
    expectSame(a.net, before);
}

TEST(AlignSurfaceStrip, UnusableStripsAreSkipped)
{
    for (int c = 0; c < 3; ++c) {
        StripAlignment a(turning);
        if (c == 0)
            a.stripPar[0].Append(4.2);
        else if (c == 1)
            a.strip->valid = false;
        else
            a.strip->crossDepth = -1;
        const MatrixOfQEL_3dPoint before = a.net;
        EXPECT_TRUE(a.g0()) << c;
        EXPECT_TRUE(a.g1()) << c;
        expectSame(a.net, before);
    }
    // Cross depth 0: the boundary row moves, row 1 stays.
    StripAlignment a(turning);
    a.strip->crossDepth = 0;
    ASSERT_TRUE(a.g0());
    const MatrixOfQEL_3dPoint placed = a.net;
    ASSERT_TRUE(a.g1());
    expectSame(a.net, placed);
}

TEST(AlignSurfaceStrip, G1LawGivesTangentPlaneContinuity)
{
    StripAlignment a(turning);
    ASSERT_TRUE(a.g0());
    const MatrixOfQEL_3dPoint placed = a.net;
    ASSERT_TRUE(a.g1());
    for (int k = 0; k <= 20; ++k) {
        const double u = 0.05 * k;
        const QEL_3dVector n = a.strip->normal(4.0 * u, 0.0);
        const QEL_3dVector dv = a.crossDerivative(u);
        // The patch's tangent plane is the neighbour's: its cross derivative lies in it and
        // points away from the neighbour, and the boundary stays on the curve.
        EXPECT_NEAR(dv * n / dv.Length(), 0.0, 1e-12) << u;
        EXPECT_GT(dv[1], 0.0);
        const QEL_3dPoint q(4.0 * u, 0.0, a.strip->partial(0, 0, 4.0 * u, 0.0));
        EXPECT_NEAR((a.point(u) - q).Length(), 0.0, 1e-12);
    }
    for (size_t i = 0; i < a.net.rowCount(); ++i) {
        EXPECT_EQ(a.net(i, 0), placed(i, 0));
        for (size_t j = 2; j < a.net.columnCount(); ++j)
            EXPECT_EQ(a.net(i, j), placed(i, j));
    }
}

TEST(AlignSurfaceStrip, G1ScaleFactorsAndCornerContinuityShapeTheLaw)
{
    StripAlignment a(turning);
    ASSERT_TRUE(a.g0());
    const QEL_3dVector start = a.crossDerivative(0.0);
    const QEL_3dVector end = a.crossDerivative(1.0);
    StripAlignment b = a;
    b.scales[0][0] = 2.0;
    b.scales[0][1] = 0.5;
    ASSERT_TRUE(b.g1());
    EXPECT_NEAR(b.crossDerivative(0.0).Length(), 2.0 * start.Length(), 1e-11);
    EXPECT_NEAR(b.crossDerivative(1.0).Length(), 0.5 * end.Length(), 1e-11);

    // Continuity 1 at the start corner: the cross tangent there runs purely across the strip.
    StripAlignment c = a;
    c.ends[0][0] = 1;
    ASSERT_TRUE(c.g1());
    const QEL_3dVector across = a.strip->partialN(0, 1, 0.0, 0.0);
    EXPECT_NEAR(CrossProduct(c.crossDerivative(0.0), across).Length(), 0.0, 1e-12);
    EXPECT_GT(CrossProduct(c.crossDerivative(1.0), a.strip->partialN(0, 1, 4.0, 0.0)).Length(), 1e-3);

    // Inverted: the cross tangent points into the neighbour.
    StripAlignment d = a;
    d.invert[0] = true;
    ASSERT_TRUE(d.g1());
    EXPECT_LT(d.crossDerivative(0.5)[1], 0.0);
    EXPECT_NEAR(d.crossDerivative(0.5) * a.strip->normal(2.0, 0.0), 0.0, 1e-12);
}

TEST(AlignSurfaceStrip, G1ProjectsRowOneAlongTheDirection)
{
    StripAlignment a(tilted);
    a.formula[0] = 0;
    a.projection = QEL_3dVector(0.0, 0.0, 1.0);
    ASSERT_TRUE(a.g0());
    const MatrixOfQEL_3dPoint placed = a.net;
    ASSERT_TRUE(a.g1());
    const QEL_3dVector n = a.strip->normal(0.0, 0.0);
    for (size_t i = 0; i < a.net.rowCount(); ++i) {
        EXPECT_NEAR(a.net(i, 1)[0], placed(i, 1)[0], 1e-12);
        EXPECT_NEAR(a.net(i, 1)[1], placed(i, 1)[1], 1e-12);
        EXPECT_NEAR((a.net(i, 1) - a.net(i, 0)) * n, 0.0, 1e-12);
    }
    // A direction within the tangent plane moves nothing.
    StripAlignment b(tilted);
    b.formula[0] = 0;
    b.projection = QEL_3dVector(1.0, 0.0, 0.0);
    ASSERT_TRUE(b.g0());
    const MatrixOfQEL_3dPoint still = b.net;
    ASSERT_TRUE(b.g1());
    for (size_t i = 0; i < b.net.rowCount(); ++i)
        EXPECT_NEAR((b.net(i, 1) - still(i, 1)).Length(), 0.0, 1e-12);
}

TEST(AlignSurfaceStrip, G1TangentPlaneProjectionBlendsTowardsTheCrossDirection)
{
    // ends, then the row-1 target at control index i of the 5 (exact: a constant tangent plane).
    for (int mode = 0; mode < 2; ++mode) {
        StripAlignment a(tilted);
        a.formula[0] = 0;
        a.ends[0][0] = a.ends[0][1] = mode;
        ASSERT_TRUE(a.g0());
        const MatrixOfQEL_3dPoint placed = a.net;
        ASSERT_TRUE(a.g1());
        const QEL_3dVector n = a.strip->normal(0.0, 0.0);
        QEL_3dVector across = a.strip->partialN(0, 1, 0.0, 0.0);
        across.normalize();
        for (size_t i = 0; i < a.net.rowCount(); ++i) {
            const QEL_3dVector d = placed(i, 1) - placed(i, 0);
            const QEL_3dPoint expected = mode == 0 ? placed(i, 1) - (d * n) * n : placed(i, 0) + (d * across) * across;
            EXPECT_NEAR((a.net(i, 1) - expected).Length(), 0.0, 1e-12) << mode << " " << i;
        }
    }
}
