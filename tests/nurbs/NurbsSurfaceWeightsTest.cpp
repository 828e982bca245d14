/*
 * These tests change the weights or the parameterization of a surface and check that its shape
 * stays the same. The usual pattern is to keep a copy, modify the other surface, and compare
 * points at corresponding parameters, mapped by moebius where the change is rational. Refused
 * calls are checked by their return value and by an exact comparison with the copy.
 */
#include "NurbsSurfaceTestHelpers.h"

#include "qel/math/Unset.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace surface_test;

namespace {

// The buffers hold three coordinates, so both surfaces must have dimension 3. Evaluating from
// below keeps the upper end of a domain inside its last span. A failed ASSERT leaves this helper
// but not the calling test.
void expectSamePoint(QEL_NurbsSurfaceBase const& a, double ua, double va, QEL_NurbsSurfaceBase const& b, double ub,
                     double vb, double tol)
{
    std::vector<double> pa(3), pb(3);
    ASSERT_TRUE(a.evaluate(ua, va, pa.data(), 0, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW));
    ASSERT_TRUE(b.evaluate(ub, vb, pb.data(), 0, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW));
    for (size_t c = 0; c < 3; ++c)
        EXPECT_NEAR(pa[c], pb[c], tol) << ua << "," << va;
}

// The parameter of the Moebius-mapped direction that corresponds to x.
double moebius(double x, double a0, double a1, double q)
{
    // Both ends stay fixed for a positive q, and q = 1 gives x back. On [0, 1] with q = 2, x = 0.5
    // maps to 0.25 / 0.75 = 1/3.
    return ((x - a0) * a1 / q + (a1 - x) * a0) / ((x - a0) / q + (a1 - x));
}

} // namespace

TEST(NurbsSurfaceWeights, RationalSwitchesKeepTheCartesianPoints)
{
    SurfaceData data = randomSurface(81, 3, 2, 2, 4, 3, false);
    QEL_NurbsSurfaceBase s = makeSurface(data);
    const QEL_NurbsSurfaceBase before(s);
    ASSERT_TRUE(s.setRational(true));
    EXPECT_TRUE(s.isValid());
    EXPECT_EQ(s.getStride(), 4u);
    EXPECT_EQ(s.getControlWeight(2, 1), 1.0);
    EXPECT_FALSE(s.isTrueRational());
    ASSERT_TRUE(s.setRational(false));
    EXPECT_TRUE(s.isEqual(before, 0.0));

    data.weights.assign(12, 2.0);
    QEL_NurbsSurfaceBase twos = makeSurface(data);
    // Rational points are stored multiplied by their weight. Point (1, 1) has index 1 * 3 + 1 = 4
    // in a net with three points per row, and its coordinates start at 4 * 3.
    EXPECT_EQ(twos.getCP(1, 1)[0], 2.0 * data.points[4 * 3]);
    // A zero weight cannot be divided out, so dropping the weights must leave this point's stored
    // coordinates as they are, while its neighbours return to Cartesian values.
    twos.getCP(0, 0)[3] = 0.0;
    const double stored = twos.getCP(0, 0)[1];
    ASSERT_TRUE(twos.setRational(false));
    EXPECT_EQ(twos.getCP(1, 1)[0], data.points[4 * 3]);
    EXPECT_EQ(twos.getCP(0, 0)[1], stored);
}

TEST(NurbsSurfaceWeights, TrueRationalAndArtificialWeights)
{
    SurfaceData data = randomSurface(82, 3, 1, 1, 3, 1 + 1, false);
    // A deviation of 5e-7 from equal weights still counts as equal, while 0.9 beside ones makes
    // the surface truly rational.
    data.weights = {1, 1, 1, 1, 1, 1 - 5e-7};
    EXPECT_FALSE(makeSurface(data).isTrueRational());
    data.weights.back() = 0.9;
    EXPECT_TRUE(makeSurface(data).isTrueRational());
    // Equal weights other than one are artificial too: they can be divided out without changing
    // the shape.
    data.weights.assign(6, 3.0);
    QEL_NurbsSurfaceBase threes = makeSurface(data);
    ASSERT_TRUE(threes.removeArtificialWeights());
    EXPECT_FALSE(threes.isRational());
    double p[3];
    ASSERT_TRUE(threes.getControlPoint(2, 1, p));
    for (size_t c = 0; c < 3; ++c)
        EXPECT_NEAR(p[c], data.points[5 * 3 + c], 1e-15);
    EXPECT_TRUE(threes.removeArtificialWeights());
    data.weights.back() = 0.9;
    QEL_NurbsSurfaceBase kept = makeSurface(data);
    // Success does not mean that the weights are gone: with differing weights the call returns
    // true and the surface stays rational.
    EXPECT_TRUE(kept.removeArtificialWeights());
    EXPECT_TRUE(kept.isRational());
    EXPECT_FALSE(QEL_NurbsSurfaceBase(3).removeArtificialWeights());
}

TEST(NurbsSurfaceWeights, LimitWeightsOfASideReparameterizeAlongIt)
{
    // Degree 2 along u with unit corner weights; the side v = v_min gets corner weights 1 and 4.
    SurfaceData data = randomSurface(83, 3, 2, 2, 5, 3, true);
    // Six stored knots of degree 2 fit the five rows of the net. The two inner knots are unevenly
    // placed, so the comparison below also tests how knots are mapped.
    data.ku = {0, 0, 0.3, 0.55, 1, 1};
    for (size_t j = 0; j < 3; ++j) {
        data.weights[j] = 1.0;
        data.weights[4 * 3 + j] = 1.0;
    }
    const QEL_NurbsSurfaceBase before = makeSurface(data);
    QEL_NurbsSurfaceBase s(before);
    double f = 0.0;
    // The side v = v_min runs along u, so u is the direction that gets reparameterized. The corner
    // ratio rises from 1 to 4, and at degree 2 the factor is the square root, 2.
    ASSERT_TRUE(s.setLimitWeights(QEL_SIDE_V_MIN, 1.0, 4.0, &f));
    EXPECT_NEAR(f, 2.0, 1e-15);
    EXPECT_NEAR(s.getControlWeight(0, 0), 1.0, 1e-14);
    EXPECT_NEAR(s.getControlWeight(4, 0), 4.0, 1e-14);
    EXPECT_EQ(s.getDomain(QEL_PARAM_U), before.getDomain(QEL_PARAM_U));
    for (double u : {0.0, 0.2, 0.5, 0.8, 1.0})
        for (double v : {-1.0, 0.4, 2.0})
            expectSamePoint(before, u, v, s, moebius(u, 0.0, 1.0, f), v, 1e-12);

    // The weight-function form on the other direction; the knot map must move knots past the
    // old values of their neighbours, which a knot-by-knot update would refuse.
    SurfaceData close = randomSurface(86, 3, 2, 2, 4, 5, true);
    // Lowering the end weight to 0.01 makes the factor small. With a factor of 0.1, the knot -0.95
    // would move to about -0.57, well past the old position of its neighbour at -0.9.
    close.kv = {-1, -1, -0.95, -0.9, 2, 2};
    const QEL_NurbsSurfaceBase tight = makeSurface(close);
    QEL_NurbsSurfaceBase t(tight);
    const double w0 = 1.5;
    const double w1 = 0.01;
    // Here u is held at 0.4 and the two weights are those at the ends of v, so the knots of v move
    // and u keeps its parameters.
    ASSERT_TRUE(t.setLimitWeights(QEL_PARAM_U, 0.4, w0, w1, &f));
    EXPECT_NEAR(t.getWeightAt(0.4, -1.0, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW), w0, 1e-12);
    EXPECT_NEAR(t.getWeightAt(0.4, 2.0, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW), w1, 1e-12);
    for (double u : {0.0, 0.4, 1.0})
        for (double v : {-1.0, -0.97, 0.0, 1.2, 2.0})
            expectSamePoint(tight, u, v, t, u, moebius(v, -1.0, 2.0, f), 1e-10);

    // Already there: nothing changes.
    QEL_NurbsSurfaceBase same(t);
    ASSERT_TRUE(same.setLimitWeights(QEL_PARAM_U, 0.4, t.getWeightAt(0.4, -1.0, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW),
                                     t.getWeightAt(0.4, 2.0, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW), &f));
    EXPECT_EQ(f, 1.0);
    EXPECT_TRUE(same.isEqual(t, 0.0));
}

TEST(NurbsSurfaceWeights, LimitWeightsRefuseBadInputWithoutChange)
{
    const SurfaceData data = randomSurface(84, 3, 2, 2, 4, 4, true);
    QEL_NurbsSurfaceBase s = makeSurface(data);
    const QEL_NurbsSurfaceBase before(s);
    SurfaceData polynomialData = data;
    polynomialData.weights.clear();
    QEL_NurbsSurfaceBase polynomial = makeSurface(polynomialData);
    double f = 0.0;
    // The factor is set to 0 beforehand, so reading 1 afterwards shows that a refused call writes
    // the neutral value.
    EXPECT_FALSE(polynomial.setLimitWeights(QEL_SIDE_V_MIN, 1, 2, &f));
    EXPECT_EQ(f, 1.0);
    f = 0.0;
    EXPECT_FALSE(s.setLimitWeights(QEL_SIDE_NONE, 1, 2, &f));
    EXPECT_EQ(f, 1.0);
    for (double bad : {0.0, -1.0, double(NAN), double(INFINITY)}) {
        EXPECT_FALSE(s.setLimitWeights(QEL_SIDE_U_MAX, bad, 2, &f));
        EXPECT_FALSE(s.setLimitWeights(QEL_PARAM_V, 0.5, 1, bad, &f));
    }
    EXPECT_FALSE(s.setLimitWeights(QEL_PARAM_BOTH, 0.5, 1, 2, &f));
    EXPECT_FALSE(s.setLimitWeights(QEL_PARAM_U, QEL_UNSET, 1, 2, &f));
    SurfaceData open = data;
    // Only u is unclamped here. Holding v fixed asks for limit weights along u, which is refused
    // because that direction has no clamped ends.
    open.ku = knot_test::storedKnots(QEL_KnotVector(2, 4, QEL_Interval(0, 1), false));
    QEL_NurbsSurfaceBase unclamped = makeSurface(open);
    EXPECT_FALSE(unclamped.setLimitWeights(QEL_PARAM_V, 0.5, 1, 2, &f));
    EXPECT_EQ(f, 1.0);
    EXPECT_TRUE(s.isEqual(before, 0.0));
    // A null factor pointer is accepted. This call succeeds and may change s, so it comes after
    // the comparison with the copy.
    EXPECT_TRUE(s.setLimitWeights(QEL_SIDE_U_MAX, 2, 3, nullptr));
}

TEST(NurbsSurfaceWeights, SmoothParameterizationEvensTheSpeedAcrossAC0Knot)
{
    // Two bicubic pieces in u joined C0 at 1: x = u below, x = 1 + 2 (u - 1) above.
    SurfaceData data{3, 3, 1, {0, 0, 0, 1, 1, 1, 2, 2, 2}, {0, 1}, {}, {}};
    const double x[7] = {0, 1.0 / 3, 2.0 / 3, 1, 5.0 / 3, 7.0 / 3, 3};
    for (double xi : x)
        for (double v : {0.0, 1.0}) {
            data.points.push_back(xi);
            data.points.push_back(v);
            data.points.push_back(0.1 * v * xi);
        }
    const QEL_NurbsSurfaceBase before = makeSurface(data);
    QEL_NurbsSurfaceBase s(before);
    QEL_ListOfDouble oldP, newP;
    ASSERT_TRUE(s.smoothParameterization(QEL_PARAM_U, false, &oldP, &newP));
    // Doubling the length of the second span halves its speed, so both pieces run at speed 1 and
    // the domain grows from [0, 2] to [0, 3].
    EXPECT_NEAR(s.getDomain(QEL_PARAM_U)[1], 3.0, 1e-14);
    ASSERT_EQ(oldP.size(), 3u);
    ASSERT_EQ(newP.size(), 3u);
    const double o[3] = {0, 1, 2};
    const double n[3] = {0, 1, 3};
    for (size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(oldP[k], o[k]);
        EXPECT_NEAR(newP[k], n[k], 1e-14);
    }
    for (double u : {0.0, 0.5, 1.0, 1.5, 2.0})
        for (double v : {0.0, 0.7})
            expectSamePoint(before, u, v, s, u <= 1 ? u : 1 + 2 * (u - 1), v, 1e-12);
    // A smooth direction has nothing to move.
    EXPECT_TRUE(s.smoothParameterization(QEL_PARAM_V, false, &oldP, &newP));
    // The lists held three entries from the call before, so a size of 2 shows that they are
    // refilled and not extended. With one span, just the two domain ends are left.
    EXPECT_EQ(oldP.size(), 2u);
    EXPECT_FALSE(s.smoothParameterization(QEL_PARAM_BOTH, false, &oldP, &newP));
}

TEST(NurbsSurfaceWeights, SmoothParameterizationRefusesASmoothSeam)
{
    const size_t n = 6;
    SurfaceData data = randomSurface(85, 3, 2, 1, n, 2, false);
    data.ku = knot_test::storedKnots(QEL_KnotVector(2, n, QEL_Interval(0, 1), false));
    // Copying the first two rows onto the last two closes the surface over the unclamped knots.
    // With degree 2, the seam then joins with a continuous first derivative, which the ASSERT
    // confirms before the refusal is tested.
    for (size_t i = 0; i < 2; ++i)
        for (size_t j = 0; j < 2; ++j)
            for (size_t c = 0; c < 3; ++c)
                data.points[((n - 2 + i) * 2 + j) * 3 + c] = data.points[(i * 2 + j) * 3 + c];
    QEL_NurbsSurfaceBase s = makeSurface(data);
    ASSERT_GE(s.getSeamContinuity(QEL_PARAM_U, 1.490116119385e-8), 1);
    const QEL_NurbsSurfaceBase before(s);
    EXPECT_FALSE(s.smoothParameterization(QEL_PARAM_U, false, nullptr, nullptr));
    EXPECT_TRUE(s.isEqual(before, 0.0));
}
