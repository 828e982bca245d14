#include "CompletionTruth.h"

#include "qel/math/Unset.h"
#include "qel/utils/ConstructionUtils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

using namespace completion_test;
using CU = QEL_ConstructionUtils;

namespace {

QEL_3dPoint cp(QEL_NurbsCurve3d_ptr const& c, size_t i)
{
    QEL_3dPoint p;
    c->getControlPoint(i, p);
    return p;
}

// A wavy polygon over clamped knots, optionally rational.
QEL_NurbsCurve3d_ptr wavy(size_t p, std::vector<double> const& domainKnots, bool rational, double swing = 0.4)
{
    const QEL_KnotVector kv = clampedKnots(p, domainKnots);
    std::vector<QEL_3dPoint> pts;
    std::vector<double> w;
    for (size_t i = 0; i < kv.getControlPointCount(); ++i) {
        const double x = static_cast<double>(i);
        pts.emplace_back(x, std::sin(1.3 * x), 0.4 * std::cos(0.7 * x) + 0.1 * x * x);
        if (rational)
            w.push_back(1.0 + swing * std::sin(1.9 * x + 0.3));
    }
    return curve3(kv, pts, w);
}

void expectNear(QEL_3dVector const& a, QEL_3dVector const& b, double tol, const char* what)
{
    EXPECT_LT((a - b).Length(), tol * std::max(1.0, b.Length())) << what;
}

} // namespace

TEST(CompletionCurve, CubicBezierFromItsEndPointsGetsTheChordThirds)
{
    for (bool fill : {false, true}) {
        const QEL_3dPoint A(1, 2, 3), B(4, -1, 9);
        QEL_NurbsCurve3d_ptr c =
            curve3(clampedKnots(3, {0.0, 2.0}), {A, QEL_3dPoint::Unset, QEL_3dPoint(7, 7, 7), B});
        const size_t counts[2] = {1, 1};
        ASSERT_TRUE(CU::completeCurve(c, counts, fill)) << fill;
        EXPECT_EQ(cp(c, 0), A);
        EXPECT_EQ(cp(c, 3), B);
        EXPECT_LT(cp(c, 1).Dist(A + (B - A) / 3.0), 1e-14) << fill;
        EXPECT_LT(cp(c, 2).Dist(A + 2.0 * (B - A) / 3.0), 1e-14) << fill;
    }
}

TEST(CompletionCurve, CountsThatLeaveNothingFreeChangeNothing)
{
    QEL_NurbsCurve3d_ptr c = wavy(3, {0, 1}, false);
    const std::vector<double> before = stored(c);
    // The last two wrap in unsigned arithmetic when subtracted from the count.
    const size_t cases[][2] = {{2, 2}, {4, 0}, {0, 4}, {SIZE_MAX, 1}, {1, SIZE_MAX}, {SIZE_MAX, SIZE_MAX}};
    for (auto const& counts : cases) {
        EXPECT_TRUE(CU::completeCurve(c, counts, false));
        EXPECT_TRUE(sameBits(stored(c), before));
    }
}

// Two prescribed points per end of a clamped cubic: a cubic Hermite interpolant over the whole
// domain, refined by the curve's own knots.
TEST(CompletionCurve, ClampedCubicWithTwoPointsPerEndBecomesOneCubic)
{
    QEL_NurbsCurve3d_ptr c = wavy(3, {0.0, 0.5, 1.2, 2.0, 3.0}, false);
    ASSERT_EQ(c->getControlPointCount(), 7u);
    const std::vector<double> knotsBefore = knots(c->getKnotVector());
    const std::vector<QEL_3dPoint> ends = {cp(c, 0), cp(c, 1), cp(c, 5), cp(c, 6)};
    const auto d0 = derivatives(*c, 0.0, 1);
    const auto d1 = derivatives(*c, 3.0, 1);
    const size_t counts[2] = {2, 2};
    ASSERT_TRUE(CU::completeCurve(c, counts, false));
    EXPECT_EQ(knots(c->getKnotVector()), knotsBefore);
    EXPECT_EQ(cp(c, 0), ends[0]);
    EXPECT_EQ(cp(c, 1), ends[1]);
    EXPECT_EQ(cp(c, 5), ends[2]);
    EXPECT_EQ(cp(c, 6), ends[3]);
    // The cubic Hermite polynomial of the end data, at many parameters.
    const double L = 3.0;
    for (int k = 0; k <= 30; ++k) {
        const double s = k / 30.0;
        const double h00 = 2 * s * s * s - 3 * s * s + 1, h10 = s * s * s - 2 * s * s + s;
        const double h01 = -2 * s * s * s + 3 * s * s, h11 = s * s * s - s * s;
        const QEL_3dVector expected = h00 * d0[0] + (h10 * L) * d0[1] + h01 * d1[0] + (h11 * L) * d1[1];
        expectNear(derivatives(*c, s * L, 0)[0], expected, 1e-12, "hermite");
    }
}

// More points than the degree can honour: with counts 3 on a quadratic only two per end keep the
// end derivatives; the knot vector is reduced to m0 + m1 points and refined back.
TEST(CompletionCurve, QuadraticKeepsTwoPointsPerEndAndItsEndDerivatives)
{
    for (size_t count : {2, 3}) {
        QEL_NurbsCurve3d_ptr c = wavy(2, {0.0, 0.3, 0.7, 1.0, 1.6, 2.0, 2.2}, false);
        const size_t n = c->getControlPointCount();
        ASSERT_EQ(n, 8u);
        const std::vector<QEL_3dPoint> before = {cp(c, 0), cp(c, 1), cp(c, 2), cp(c, n - 1)};
        const auto d0 = derivatives(*c, 0.0, 1);
        const auto d1 = derivatives(*c, 2.2, 1);
        const std::vector<double> knotsBefore = knots(c->getKnotVector());
        const size_t counts[2] = {count, count};
        ASSERT_TRUE(CU::completeCurve(c, counts, false));
        EXPECT_EQ(knots(c->getKnotVector()), knotsBefore);
        EXPECT_EQ(cp(c, 0), before[0]);
        EXPECT_EQ(cp(c, 1), before[1]);
        EXPECT_EQ(cp(c, n - 1), before[3]);
        const auto e0 = derivatives(*c, 0.0, 1);
        const auto e1 = derivatives(*c, 2.2, 1);
        for (size_t k = 0; k < 2; ++k) {
            expectNear(e0[k], d0[k], 1e-12, "start");
            expectNear(e1[k], d1[k], 1e-12, "end");
        }
        if (count == 3) {
            EXPECT_GT(cp(c, 2).Dist(before[2]), 1e-3);
        }
    }
}

// The end derivatives of orders below the count stay: rational curves are completed in homogeneous
// space, their inner weights from the same interpolation. Checked against the textbook
// derivatives of the curve before and against difference quotients of its positions.
TEST(CompletionCurve, EndDerivativesStay)
{
    struct Case {
        size_t p, m;
        bool rational;
    };
    for (Case const& k : {Case{2, 2, true}, Case{3, 2, true}, Case{4, 2, true}, Case{3, 3, false}, Case{4, 3, false},
                          Case{5, 4, false}, Case{4, 4, false}}) {
        QEL_NurbsCurve3d_ptr c = wavy(k.p, {0.0, 0.4, 1.0, 1.3, 2.1, 2.5, 3.2}, k.rational, 0.1);
        const QEL_NurbsCurve3d old(*c);
        const size_t m = k.m;
        const auto d0 = derivatives(*c, 0.0, m - 1);
        const auto d1 = derivatives(*c, 3.2, m - 1);
        const size_t counts[2] = {m, m};
        ASSERT_TRUE(CU::completeCurve(c, counts, false)) << k.p << " " << m;
        EXPECT_EQ(c->isRational(), k.rational);
        for (size_t i = 0; i < c->getControlPointCount(); ++i)
            EXPECT_GT(c->getControlWeight(i), 0.0);
        const auto e0 = derivatives(*c, 0.0, m - 1);
        const auto e1 = derivatives(*c, 3.2, m - 1);
        for (size_t j = 0; j < m; ++j) {
            expectNear(e0[j], d0[j], 1e-10, "start");
            expectNear(e1[j], d1[j], 1e-10, "end");
        }
        const double h = 1e-6;
        for (double t : {0.0, 3.2 - h}) {
            const QEL_3dVector q = (c->getPointAt(t + h, QEL_LIMIT_FROM_BELOW) - c->getPointAt(t, QEL_LIMIT_FROM_BELOW)) / h;
            const QEL_3dVector q0 = (old.getPointAt(t + h, QEL_LIMIT_FROM_BELOW) - old.getPointAt(t, QEL_LIMIT_FROM_BELOW)) / h;
            expectNear(q, q0, 1e-5, "difference");
        }
    }
}

TEST(CompletionCurve, FreeStartOfAPolynomialCurveIsTheOrigin)
{
    QEL_NurbsCurve3d_ptr c = wavy(3, {0.0, 1.0, 2.0}, false);
    const size_t n = c->getControlPointCount();
    const QEL_3dPoint last = cp(c, n - 1);
    const size_t counts[2] = {0, 1};
    ASSERT_TRUE(CU::completeCurve(c, counts, false));
    EXPECT_EQ(cp(c, 0), QEL_3dPoint(0, 0, 0));
    EXPECT_EQ(cp(c, n - 1), last);
    // The straight segment from the origin to the last point.
    for (double t : {0.3, 1.0, 1.7})
        EXPECT_LT(CrossProduct(c->getPointAt(t, QEL_LIMIT_FROM_BELOW) - QEL_3dPoint::Origin, last - QEL_3dPoint::Origin)
                      .Length(),
                  1e-12);
}

TEST(CompletionCurve, RefusalsLeaveTheCurve)
{
    const size_t counts[2] = {1, 1};
    // A rational curve with a free end point would get the weight 0.
    {
        QEL_NurbsCurve3d_ptr c = wavy(3, {0.0, 1.0, 2.0}, true);
        const std::vector<double> before = stored(c);
        for (auto const& z : {std::vector<size_t>{0, 1}, std::vector<size_t>{2, 0}, std::vector<size_t>{0, 0}}) {
            EXPECT_FALSE(CU::completeCurve(c, z.data(), false));
            EXPECT_TRUE(sameBits(stored(c), before));
        }
    }
    // Not clamped.
    {
        QEL_NurbsCurve3d_ptr c = wavy(3, {0.0, 1.0, 2.0}, false);
        c->base().makeUniform(QEL_Interval(0.0, 2.0));
        const std::vector<double> before = stored(c);
        EXPECT_FALSE(CU::completeCurve(c, counts, false));
        EXPECT_FALSE(CU::completeCurve(c, counts, true));
        EXPECT_TRUE(sameBits(stored(c), before));
    }
    // Prescribed points that are not finite give no curve.
    {
        QEL_NurbsCurve3d_ptr c = wavy(3, {0.0, 1.0, 2.0}, false);
        const double nan = std::numeric_limits<double>::quiet_NaN();
        // Written behind the setters, which refuse it.
        EXPECT_FALSE(c->setControlPoint(0, QEL_3dPoint(nan, 0, 0)));
        c->base().getCP(0)[0] = nan;
        const std::vector<double> before = stored(c);
        EXPECT_FALSE(CU::completeCurve(c, counts, false));
        EXPECT_FALSE(CU::completeCurve(c, counts, true));
        EXPECT_TRUE(sameBits(stored(c), before));
    }
    // Weights that vary fast at the ends interpolate to weights below zero inside: refused.
    {
        QEL_NurbsCurve3d_ptr c = wavy(3, {0.0, 0.4, 1.0, 1.3, 2.1, 2.5, 3.2}, true, 0.4);
        const std::vector<double> before = stored(c);
        const size_t three[2] = {3, 3};
        EXPECT_FALSE(CU::completeCurve(c, three, false));
        EXPECT_TRUE(sameBits(stored(c), before));
    }
    EXPECT_FALSE(CU::completeCurve(QEL_NurbsCurve3d_ptr(), counts, false));
    EXPECT_FALSE(CU::completeCurve(QEL_NurbsCurve2d_ptr(), counts, false));
    QEL_NurbsCurve3d_ptr c = wavy(3, {0.0, 1.0}, false);
    EXPECT_FALSE(CU::completeCurve(c, nullptr, false));
}

TEST(CompletionCurve, PlanarCurvesAreCompletedAlike)
{
    const QEL_KnotVector kv = clampedKnots(3, {0.0, 1.0});
    ListOfQEL_2dPoint pts(4);
    for (QEL_2dPoint p : {QEL_2dPoint(0, 0), QEL_2dPoint(5, 5), QEL_2dPoint(-5, 5), QEL_2dPoint(3, 6)})
        pts.Append(p);
    QEL_NurbsCurve2d_ptr c;
    c.Create(new QEL_NurbsCurve2d(kv, &pts, nullptr));
    const size_t counts[2] = {1, 1};
    ASSERT_TRUE(CU::completeCurve(c, counts, false));
    QEL_2dPoint p1, p2;
    c->getControlPoint(1, p1);
    c->getControlPoint(2, p2);
    EXPECT_LT(p1.Dist(QEL_2dPoint(1, 2)), 1e-14);
    EXPECT_LT(p2.Dist(QEL_2dPoint(2, 4)), 1e-14);
}

// The direct fill keeps every prescribed point, also beyond the degree, and puts the free ones on
// the blend of the innermost prescribed points and their extrapolated legs.
TEST(CompletionCurve, BezierFillKeepsAllPrescribedPoints)
{
    const QEL_KnotVector kv = clampedKnots(6, {0.0, 1.0});
    std::vector<QEL_3dPoint> pts;
    for (int i = 0; i < 7; ++i)
        pts.emplace_back(i, (i % 2) * 3.0, -i);
    QEL_NurbsCurve3d_ptr c = curve3(kv, pts);
    const size_t counts[2] = {2, 3};
    ASSERT_TRUE(CU::completeCurve(c, counts, true));
    for (size_t i : {0, 1, 4, 5, 6})
        EXPECT_EQ(cp(c, i), pts[i]) << i;
    // g = 3, A = P1, B = P4, E0 = A + 3 (A - P0), E1 = B + 3 (B - P5).
    const QEL_3dPoint A = pts[1], B = pts[4];
    const QEL_3dPoint E0 = A + 3.0 * (A - pts[0]), E1 = B + 3.0 * (B - pts[5]);
    for (size_t i = 1; i <= 2; ++i) {
        const double s = static_cast<double>(i), r = 3.0 - s;
        const QEL_3dPoint expected = QEL_3dPoint::Origin +
                                     0.25 * (r * r * (A - QEL_3dPoint::Origin) + r * s * (E0 - QEL_3dPoint::Origin) +
                                             r * s * (E1 - QEL_3dPoint::Origin) + s * s * (B - QEL_3dPoint::Origin)) /
                                         9.0 +
                                     0.75 * (r * (A - QEL_3dPoint::Origin) + s * (B - QEL_3dPoint::Origin)) / 3.0;
        EXPECT_LT(cp(c, 1 + i).Dist(expected), 1e-12) << i;
    }
}

TEST(CompletionCurve, SetDerivativesBezierForm)
{
    // p = 3, h = 2, D0 = 0, D1 = (3, 0): P1 = D0 + h D1 / p.
    double start[4] = {0, 0, 3, 0};
    double end[2] = {5, 1};
    double* derivs[2] = {start, end};
    const size_t orders[2] = {1, 0};
    double P[8] = {};
    CU::setDerivatives(3, 2.0, 2, orders, derivs, P);
    EXPECT_EQ(P[2], 2.0);
    EXPECT_EQ(P[3], 0.0);
    EXPECT_EQ(P[6], 5.0);
    EXPECT_EQ(P[7], 1.0);

    // Orders up to 2 at both ends of a quintic over [0, h]: the textbook derivatives of the
    // resulting Bezier curve are the given ones; the end block's odd orders come back negated.
    const double h = 1.7;
    double s[9] = {1, 2, 3, -1, 0.5, 2, 0.3, -0.2, 0.7};
    double e[9] = {4, 0, 1, 2, 2, -1, 0.1, 0.4, -0.6};
    const std::vector<double> e0(e, e + 9);
    double* blocks[2] = {s, e};
    const size_t two[2] = {2, 2};
    std::vector<double> Q(18, QEL_UNSET);
    CU::setDerivatives(5, h, 3, two, blocks, Q.data());
    for (size_t c = 0; c < 3; ++c) {
        EXPECT_EQ(e[3 + c], -e0[3 + c]);
        EXPECT_EQ(e[6 + c], e0[6 + c]);
    }
    TextbookNurbsCurve bezier(3, 5, Q, {0, 0, 0, 0, 0, 0, h, h, h, h, h, h});
    double out[9];
    bezier.evaluate(0.0, 2, out);
    for (size_t k = 0; k < 9; ++k)
        EXPECT_NEAR(out[k], s[k], 1e-12) << k;
    bezier.evaluate(h, 2, out);
    for (size_t k = 0; k < 9; ++k)
        EXPECT_NEAR(out[k], e0[k], 1e-12) << k;

    // Orders above the degree and null blocks write nothing.
    std::vector<double> untouched(6, 7.0);
    const size_t tooHigh[2] = {2, 0};
    CU::setDerivatives(1, 1.0, 3, tooHigh, blocks, untouched.data());
    double* none[2] = {nullptr, e};
    CU::setDerivatives(3, 1.0, 3, orders, none, untouched.data());
    CU::setDerivatives(3, 1.0, 3, nullptr, blocks, untouched.data());
    EXPECT_EQ(untouched, std::vector<double>(6, 7.0));
}

TEST(CompletionCurve, RestoreCopiesThePrescribedEnds)
{
    QEL_NurbsCurve3d_ptr source = wavy(3, {0, 1, 2, 3}, false);
    const size_t n = source->getControlPointCount();
    struct Case {
        size_t c0, c1;
        std::vector<size_t> copied;
    };
    const std::vector<Case> cases = {
        {1, 2, {0, n - 2, n - 1}},
        {0, 1, {n - 1}},
        {3, 3, {0, 1, 2, 3, 4, 5}},
        // Counts above the count copy everything; none of them wraps.
        {n + 1, 0, {0, 1, 2, 3, 4, 5}},
        {SIZE_MAX, SIZE_MAX, {0, 1, 2, 3, 4, 5}},
        {2, SIZE_MAX - 1, {0, 1, 2, 3, 4, 5}},
    };
    for (Case const& k : cases) {
        QEL_NurbsCurve3d_ptr target = wavy(3, {0, 1, 2, 3}, false);
        for (size_t i = 0; i < n; ++i)
            target->setControlPoint(i, QEL_3dPoint(-1, -1, -1));
        const size_t counts[2] = {k.c0, k.c1};
        ASSERT_TRUE(CU::restoreCurve(source, target, counts));
        for (size_t i = 0; i < n; ++i) {
            const bool copied = std::find(k.copied.begin(), k.copied.end(), i) != k.copied.end();
            EXPECT_EQ(cp(target, i), copied ? cp(source, i) : QEL_3dPoint(-1, -1, -1)) << k.c0 << " " << i;
        }
    }
    const size_t counts[2] = {1, 1};
    QEL_NurbsCurve3d_ptr other = wavy(3, {0, 1, 2}, false);
    const std::vector<double> before = stored(other);
    EXPECT_FALSE(CU::restoreCurve(source, other, counts));
    QEL_NurbsCurve3d_ptr rational = wavy(3, {0, 1, 2, 3}, true);
    EXPECT_FALSE(CU::restoreCurve(source, rational, counts));
    EXPECT_FALSE(CU::restoreCurve(source, QEL_NurbsCurve3d_ptr(), counts));
    EXPECT_FALSE(CU::restoreCurve(QEL_NurbsCurve3d_ptr(), source, counts));
    EXPECT_TRUE(sameBits(stored(other), before));
}
