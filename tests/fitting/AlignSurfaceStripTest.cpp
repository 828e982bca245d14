#include "AlignTruth.h"

#include "support/TestStrips.h"

#include "qel/fitting/AlignUtils.h"
#include "qel/geometry/Deviation.h"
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

    explicit StripAlignment(std::vector<std::array<double, 3>> const& h, size_t pu = 3, size_t pv = 3)
    {
        kv[0] = align_test::clampedKnots(pu, {0.0, 0.5, 1.0});
        kv[1] = align_test::clampedKnots(pv, {0.0, 0.5, 1.0});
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
        strip->domain = QEL_Interval(0.0, 4.0);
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
    bool g(int k)
    {
        if (k == 0)
            return g0();
        if (k == 1)
            return g1();
        auto order = k == 2 ? alignSurfaceG2 : (k == 3 ? alignSurfaceG3 : alignSurfaceG4);
        return order(net, weights, kv, seam, strips, planes, fit, stripPar, 0.0, exact, ends, formula, projection,
                     scales, smooth);
    }
    bool upTo(int k)
    {
        bool ok = true;
        for (int j = 0; j <= k; ++j)
            ok = g(j) && ok;
        return ok;
    }
    QEL_3dVector crossDerivative(double u, size_t k) const { return column(u).derivative(0.0, k); }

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
            a.strip->setCrossDerivativeDepth(-1);
        const MatrixOfQEL_3dPoint before = a.net;
        EXPECT_TRUE(a.g0()) << c;
        EXPECT_TRUE(a.g1()) << c;
        expectSame(a.net, before);
    }
    // Cross depth 0: the boundary row moves, row 1 stays.
    StripAlignment a(turning);
    a.strip->setCrossDerivativeDepth(0);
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

namespace {

// The symmetric k-linear form of N's k-th derivatives at (x, 0) in germ parameters (across y,
// along x) on the parameter vectors vs.
QEL_3dVector germForm(QEL_TestStrip const& s, double x, std::vector<QEL_2dVector> const& vs)
{
    QEL_3dVector sum;
    const size_t k = vs.size();
    for (size_t mask = 0; mask < (size_t(1) << k); ++mask) {
        size_t across = 0;
        double factor = 1.0;
        for (size_t i = 0; i < k; ++i) {
            const bool a = (mask >> i) & 1;
            across += a ? 1 : 0;
            factor *= a ? vs[i][0] : vs[i][1];
        }
        sum += factor * s.partialN(k - across, across, x, 0.0);
    }
    return sum;
}

QEL_2dVector coefficientsIn(QEL_3dVector const& a, QEL_3dVector const& b, QEL_3dVector const& v)
{
    const double E = a * a, F = a * b, G = b * b;
    const double det = E * G - F * F;
    return QEL_2dVector((G * (v * a) - F * (v * b)) / det, (E * (v * b) - F * (v * a)) / det);
}

// The normal parts by which the patch's cross derivatives of orders 2 to 4 at (u, 0) miss those
// of the curve on N that follows the patch's cross curve up to the order below (the chain rule
// of order k over the parameter-plane image w1 .. w3 of the cross curve): all zero for Gk.
std::vector<double> continuityDefects(StripAlignment const& a, double u, size_t depth)
{
    QEL_TestStrip const& s = *a.strip;
    const double x = 4.0 * u;
    std::vector<QEL_3dVector> d(depth + 1);
    for (size_t k = 1; k <= depth; ++k)
        d[k] = a.crossDerivative(u, k);
    const QEL_3dVector Sa = s.partialN(0, 1, x, 0.0), Sb = s.partialN(1, 0, x, 0.0);
    const QEL_3dVector n = s.normal(x, 0.0);
    auto F = [&](std::vector<QEL_2dVector> const& vs) { return germForm(s, x, vs); };
    std::vector<double> defects;
    const QEL_2dVector w1 = coefficientsIn(Sa, Sb, d[1]);
    const QEL_3dVector r2 = d[2] - F({w1, w1});
    defects.push_back(r2 * n);
    if (depth < 3)
        return defects;
    const QEL_2dVector w2 = coefficientsIn(Sa, Sb, r2);
    const QEL_3dVector r3 = d[3] - 3.0 * F({w1, w2}) - F({w1, w1, w1});
    defects.push_back(r3 * n);
    if (depth < 4)
        return defects;
    const QEL_2dVector w3 = coefficientsIn(Sa, Sb, r3);
    const QEL_3dVector r4 = d[4] - 4.0 * F({w1, w3}) - 3.0 * F({w2, w2}) - 6.0 * F({w1, w1, w2}) -
                            F({w1, w1, w1, w1});
    defects.push_back(r4 * n);
    return defects;
}

// The turning surface with third and fourth partials across.
const std::vector<std::array<double, 3>> curved = {{2, 0, 0.1},  {1, 1, 0.15}, {0, 1, 0.3}, {0, 2, -0.2},
                                                   {1, 2, 0.05}, {0, 3, 0.1},  {0, 4, -0.05}};

} // namespace

TEST(AlignSurfaceStrip, LawsOfEveryOrderGiveThatContinuity)
{
    for (int order = 2; order <= 4; ++order) {
        // Row 4 needs a quartic across; the laws of order 4 are quartic along the side.
        const size_t p = order == 4 ? 4 : 3;
        StripAlignment a(curved, p, p);
        for (int& f : a.formula)
            f = order;
        a.strip->setCrossDerivativeDepth(order);
        ASSERT_TRUE(a.upTo(order - 1));
        const MatrixOfQEL_3dPoint before = a.net;
        ASSERT_TRUE(a.g(order));
        for (int k = 0; k <= 20; ++k) {
            const double u = 0.05 * k;
            const std::vector<double> defects = continuityDefects(a, u, static_cast<size_t>(order));
            for (size_t j = 0; j < defects.size(); ++j)
                EXPECT_NEAR(defects[j], 0.0, 1e-9) << "G" << order << " order " << j + 2 << " at " << u;
            EXPECT_NEAR(a.crossDerivative(u) * a.strip->normal(4.0 * u, 0.0), 0.0, 1e-12);
        }
        // Only row `order` of side 0 moved, and before it the continuity of that order was off.
        const std::vector<double> earlier = [&] {
            StripAlignment b = a;
            b.net = before;
            return continuityDefects(b, 0.5, static_cast<size_t>(order));
        }();
        EXPECT_GT(std::fabs(earlier.back()), 1e-3) << order;
        for (size_t i = 0; i < a.net.rowCount(); ++i)
            for (size_t j = 0; j < a.net.columnCount(); ++j)
                if (j != static_cast<size_t>(order)) {
                    EXPECT_EQ(a.net(i, j), before(i, j));
                }
    }
}

TEST(AlignSurfaceStrip, ALawCornerOfContinuityTwoRunsPurelyAcross)
{
    StripAlignment a(curved);
    a.formula[0] = 2;
    a.strip->setCrossDerivativeDepth(2);
    a.ends[0][0] = 2;
    ASSERT_TRUE(a.upTo(2));
    // At the start both image derivatives are across: D1 along Sy and D2 - S''(w1, w1) too.
    const QEL_3dVector Sa = a.strip->partialN(0, 1, 0.0, 0.0);
    const QEL_3dVector d1 = a.crossDerivative(0.0, 1);
    const QEL_3dVector d2 = a.crossDerivative(0.0, 2);
    const QEL_2dVector w1 = coefficientsIn(Sa, a.strip->partialN(1, 0, 0.0, 0.0), d1);
    EXPECT_NEAR(w1[1], 0.0, 1e-12);
    EXPECT_NEAR(CrossProduct(d2 - germForm(*a.strip, 0.0, {w1, w1}), Sa).Length(), 0.0, 1e-10);
    EXPECT_GT(CrossProduct(a.crossDerivative(1.0, 1), a.strip->partialN(0, 1, 4.0, 0.0)).Length(), 1e-3);
}

TEST(AlignSurfaceStrip, CarriedCrossCurvesGiveCurvatureContinuity)
{
    // Laws for G1, then the current cross curve carried onto the strip's surface (no corner asks
    // for G2) or along the vertical onto it.
    for (int mode = 0; mode < 2; ++mode) {
        StripAlignment a(tilted);
        a.strip->setCrossDerivativeDepth(2);
        a.formula[0] = 1;
        if (mode == 1)
            a.projection = QEL_3dVector(0.0, 0.0, 1.0);
        ASSERT_TRUE(a.upTo(1));
        const MatrixOfQEL_3dPoint placed = a.net;
        ASSERT_TRUE(a.g(2));
        for (int k = 0; k <= 20; ++k) {
            const double u = 0.05 * k;
            EXPECT_NEAR(continuityDefects(a, u, 2)[0], 0.0, 1e-10) << mode << " " << u;
            if (mode == 1) {
                // The vertical projection keeps the horizontal part of the second derivative.
                StripAlignment b = a;
                b.net = placed;
                const QEL_3dVector old2 = b.crossDerivative(u, 2);
                EXPECT_NEAR(a.crossDerivative(u, 2)[0], old2[0], 1e-10);
                EXPECT_NEAR(a.crossDerivative(u, 2)[1], old2[1], 1e-10);
            }
        }
    }
}

TEST(AlignSurfaceStrip, CrossCurvesAtCornersThatAskForTheOrder)
{
    // Both corners ask for G2: the target is the strip's cross curve reparameterised to follow the
    // current one, whose second derivative is phi1^2 Syy + phi2 Sy.
    StripAlignment a(tilted);
    a.strip->setCrossDerivativeDepth(2);
    a.formula[0] = 1;
    a.ends[0][0] = a.ends[0][1] = 2;
    ASSERT_TRUE(a.upTo(2));
    for (int k = 0; k <= 20; ++k) {
        const double u = 0.05 * k;
        const QEL_3dVector K1 = a.strip->partialN(0, 1, 4.0 * u, 0.0);
        const QEL_3dVector K2 = a.strip->partialN(0, 2, 4.0 * u, 0.0);
        const QEL_3dVector d1 = a.crossDerivative(u, 1);
        const QEL_3dVector d2 = a.crossDerivative(u, 2);
        const double phi1 = (d1 * K1) / K1.LengthSqr();
        const QEL_3dVector rest = d2 - (phi1 * phi1) * K2;
        EXPECT_NEAR(CrossProduct(rest, K1).Length(), 0.0, 1e-10) << u;
    }
}

TEST(AlignSurfaceStrip, AStripOfLowerDepthKeepsTheHigherRows)
{
    StripAlignment a(curved, 4, 4);
    for (int& f : a.formula)
        f = 4;
    a.strip->setCrossDerivativeDepth(2);
    ASSERT_TRUE(a.upTo(2));
    const MatrixOfQEL_3dPoint placed = a.net;
    ASSERT_TRUE(a.g(3));
    ASSERT_TRUE(a.g(4));
    for (size_t i = 0; i < a.net.rowCount(); ++i)
        for (size_t j = 0; j < a.net.columnCount(); ++j)
            EXPECT_EQ(a.net(i, j), placed(i, j));
}

namespace {

// The patch's surface point at (u, 0) with its partials up to the depth (first parameter u, then
// v), by the independent evaluator.
QEL_Surface3dPoint patchPoint(StripAlignment const& a, double u, size_t depth)
{
    QEL_Surface3dPoint point(depth);
    auto partial = [&](size_t i, size_t j) {
        std::vector<QEL_3dPoint> q;
        for (size_t c = 0; c < a.net.columnCount(); ++c) {
            std::vector<QEL_3dPoint> col;
            for (size_t r = 0; r < a.net.rowCount(); ++r)
                col.push_back(a.net(r, c));
            const fit_test::Spline s(a.kv[0], col);
            q.push_back(i == 0 ? s.point(u) : QEL_3dPoint(s.derivative(u, i)));
        }
        const fit_test::Spline s(a.kv[1], q);
        return j == 0 ? QEL_3dVector(s.point(0.0) - QEL_3dPoint::Origin) : s.derivative(0.0, j);
    };
    point.Position() = QEL_3dPoint::Origin + partial(0, 0);
    for (size_t total = 1; total <= depth; ++total)
        for (size_t i = 0; i <= total; ++i)
            point.Derivative(total - i, i) = partial(total - i, i);
    return point;
}

// The neighbour's point at (x, 0) in its own parameters (x, y).
QEL_Surface3dPoint neighbourPoint(QEL_TestStrip const& s, double x, size_t depth)
{
    QEL_Surface3dPoint point(depth);
    point.Position() = QEL_3dPoint(x, 0.0, s.partial(0, 0, x, 0.0));
    for (size_t total = 1; total <= depth; ++total)
        for (size_t i = 0; i <= total; ++i)
            point.Derivative(total - i, i) = s.partialN(total - i, i, x, 0.0);
    return point;
}

} // namespace

TEST(AlignSurfaceStrip, TheContinuityMeasuresSeeTheOrderOfTheAlignment)
{
    for (int order = 1; order <= 4; ++order) {
        const size_t p = order == 4 ? 4 : 3;
        StripAlignment a(curved, p, p);
        for (int& f : a.formula)
            f = order;
        a.strip->setCrossDerivativeDepth(order);
        ASSERT_TRUE(a.upTo(order));
        for (int k = 1; k < 10; ++k) {
            const double u = 0.1 * k;
            const QEL_Surface3dPoint mine = patchPoint(a, u, static_cast<size_t>(order));
            const QEL_Surface3dPoint theirs = neighbourPoint(*a.strip, 4.0 * u, static_cast<size_t>(order));
            // Sections across the boundary and slanted to it.
            for (QEL_3dVector const& d : {QEL_3dVector(1.0, 0.0, 0.0), QEL_3dVector(1.0, 0.7, 0.1)}) {
                EXPECT_NEAR(QEL_Deviation::G0(mine, theirs), 0.0, 1e-12);
                EXPECT_NEAR(QEL_Deviation::G1(mine, theirs), 0.0, 1e-9) << order << " " << u;
                if (order >= 2) {
                    EXPECT_NEAR(QEL_Deviation::G2(mine, theirs, d), 0.0, 1e-8) << order << " " << u;
                }
                if (order >= 3) {
                    EXPECT_NEAR(QEL_Deviation::G3(mine, theirs, d), 0.0, 1e-7) << order << " " << u;
                }
                if (order >= 4) {
                    EXPECT_NEAR(QEL_Deviation::G4(mine, theirs, d), 0.0, 1e-6) << order << " " << u;
                }
            }
        }
    }
}

TEST(AlignSurfaceStrip, AnIrregularStripPointIsTakenOnceMoreFurtherInside)
{
    // The germ fails at the second sample: the projection routes evaluate it 0.001 of the strip
    // range further on, where the tilted surface has the same tangent plane, so the result is
    // that of a strip without the failure; the law route has no second evaluation and leaves the
    // side as it was.
    for (int route = 0; route < 3; ++route) {
        StripAlignment plain(tilted), failing(tilted);
        for (StripAlignment* a : {&plain, &failing}) {
            a->formula[0] = route == 2 ? 1 : 0;
            if (route == 1)
                a->projection = QEL_3dVector(0.0, 0.0, 1.0);
            ASSERT_TRUE(a->g0());
        }
        failing.strip->germFailFrom = 0.2 - 1e-9;
        failing.strip->germFailTo = 0.2 + 1e-9;
        const MatrixOfQEL_3dPoint placed = failing.net;
        ASSERT_TRUE(plain.g1());
        ASSERT_TRUE(failing.g1());
        for (size_t i = 0; i < plain.net.rowCount(); ++i) {
            const QEL_3dPoint expected = route == 2 ? placed(i, 1) : plain.net(i, 1);
            EXPECT_NEAR((failing.net(i, 1) - expected).Length(), 0.0, 1e-12) << route << " " << i;
        }
    }
}
