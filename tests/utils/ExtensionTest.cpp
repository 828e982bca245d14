/*
 * Checks CU::extendSurface, which grows a surface in place by a distance. The tests build a small
 * surface, keep a copy or its stored numbers where the old state is needed, extend it, and compare
 * domain, control net and evaluated points. A side that is extended gains as many control rows as
 * the degree in that direction, so the expected counts and the offset of the old net follow from
 * the degree. Closed directions and degenerate sides are left out, and the last test covers calls
 * that must leave the surface as it was.
 */
#include "CompletionTruth.h"

#include "qel/utils/ConstructionUtils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

using namespace completion_test;
using CU = QEL_ConstructionUtils;

namespace {

// Order 1 fills three tuples of three doubles: tuple 0 is the point and tuple 1 the first
// derivative in u, so tuple must stay below 3. The sides su and sv choose the limit taken at a
// knot, which matters where a derivative could jump.
QEL_3dPoint eval(QEL_NurbsSurface3d const& s, double u, double v, QEL_LimitSide su = QEL_LIMIT_FROM_BELOW,
                 QEL_LimitSide sv = QEL_LIMIT_FROM_BELOW, size_t tuple = 0)
{
    double out[9];
    EXPECT_TRUE(s.base().evaluate(u, v, out, 1, su, sv));
    return QEL_3dPoint(out[3 * tuple], out[3 * tuple + 1], out[3 * tuple + 2]);
}

// One interior knot at degree 3 gives 3 + 2 = 5 control points per direction, over [0, 1] in u and
// [0, 2] in v. The weights lie between 0.8 and 1.2, so they stay positive.
QEL_NurbsSurface3d_ptr bicubic(bool rational)
{
    const QEL_KnotVector ku = clampedKnots(3, {0.0, 0.6, 1.0}), kv = clampedKnots(3, {0.0, 1.0, 2.0});
    MatrixOfQEL_3dPoint net(5, 5);
    QEL_MatrixOfDouble w(5, 5);
    for (size_t i = 0; i < 5; ++i)
        for (size_t j = 0; j < 5; ++j) {
            net(i, j) = QEL_3dPoint(i + 0.1 * j * j, j - 0.2 * i, 0.3 * std::sin(1.0 + i + 2.0 * j));
            w(i, j) = 1.0 + 0.2 * std::cos(0.9 * i + 0.4 * j);
        }
    return surface3(ku, kv, net, rational ? &w : nullptr);
}

} // namespace

TEST(Extension, UnitBilinearPatchGrowsByOneSpanEachSide)
{
    MatrixOfQEL_3dPoint net(3, 3);
    for (size_t i = 0; i < 3; ++i)
        for (size_t j = 0; j < 3; ++j)
            net(i, j) = QEL_3dPoint(0.5 * i, 0.5 * j, 0.0);
    QEL_NurbsSurface3d_ptr s = surface3(clampedKnots(1, {0, 0.5, 1}), clampedKnots(1, {0, 0.5, 1}), net);
    // The legs of the net are 0.5 long over knot spans of 0.5, so the parameter runs at unit speed
    // and the distance 0.5 becomes 0.5 of parameter: [0, 1] grows to [-0.5, 1.5].
    ASSERT_TRUE(CU::extendSurface(s, 0.5));
    ASSERT_TRUE(s->isValid());
    EXPECT_EQ(s->getDomain(QEL_PARAM_U), QEL_Interval(-0.5, 1.5));
    EXPECT_EQ(s->getDomain(QEL_PARAM_V), QEL_Interval(-0.5, 1.5));
    // Degree 1 adds one row per side, 3 + 2 = 5, and the row added in front shifts the old net by
    // one index.
    ASSERT_EQ(s->getControlPointCount(QEL_PARAM_U), 5u);
    ASSERT_EQ(s->getControlPointCount(QEL_PARAM_V), 5u);
    for (size_t i = 0; i < 3; ++i)
        for (size_t j = 0; j < 3; ++j)
            EXPECT_EQ(point(s, i + 1, j + 1), net(i, j));
    for (double u : {-0.5, 1.5})
        for (double v : {-0.5, 1.5})
            EXPECT_LT(eval(*s, u, v).Dist(QEL_3dPoint(u, v, 0.0)), 1e-14);
}

// The old domain keeps its shape, the surface goes on with matching first derivative across the
// old borders, and the new border rows lie at least d out on the net.
TEST(Extension, CubicContinuesTangentially)
{
    for (bool rational : {false, true}) {
        QEL_NurbsSurface3d_ptr s = bicubic(rational);
        // extendSurface works on s itself, so the reference has to be copied before the call.
        const QEL_NurbsSurface3d old(*s);
        const double d = 0.7;
        ASSERT_TRUE(CU::extendSurface(s, d));
        ASSERT_TRUE(s->isValid());
        // Three rows per side at degree 3: 5 + 2 * 3 = 11.
        ASSERT_EQ(s->getControlPointCount(QEL_PARAM_U), 11u);
        ASSERT_EQ(s->getControlPointCount(QEL_PARAM_V), 11u);
        for (double u : {0.0, 0.3, 0.6, 1.0})
            for (double v : {0.0, 0.5, 1.7, 2.0})
                EXPECT_LT(eval(*s, u, v).Dist(eval(old, u, v)), 1e-12) << u << " " << v;
        if (!rational) {
            // First derivatives across the old u borders from both sides.
            for (double v : {0.2, 1.3})
                for (double u : {0.0, 1.0}) {
                    // At u = 0 the limit from below is taken on the new part and the one from
                    // above on the old part; at u = 1 it is the other way round.
                    const QEL_3dPoint below = eval(*s, u, v, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW, 1);
                    const QEL_3dPoint above = eval(*s, u, v, QEL_LIMIT_FROM_ABOVE, QEL_LIMIT_FROM_BELOW, 1);
                    EXPECT_LT(below.Dist(above), 1e-10) << u << " " << v;
                }
        }
        // Rows 3 .. 7 of the 11 hold the old net; row 0 is the new border at u start.
        double nearest = std::numeric_limits<double>::max();
        for (size_t j = 3; j < 8; ++j) {
            QEL_3dPoint was;
            old.getControlPoint(0, j - 3, was);
            EXPECT_EQ(point(s, 3, j), was);
            const QEL_3dPoint border = point(s, 3, j), inner = point(s, 4, j), out = point(s, 0, j);
            // On the continued leg, with the border row's weight.
            EXPECT_LT(CrossProduct(out - border, border - inner).Length(), 1e-10);
            // The cross product also vanishes for a leg folded back into the surface, so the sign
            // of the dot product is needed to fix the direction.
            EXPECT_GT((out - border) * (border - inner), 0.0);
            if (rational) {
                EXPECT_DOUBLE_EQ(s->getControlWeight(0, j), s->getControlWeight(3, j));
            }
            nearest = std::min(nearest, out.Dist(border));
        }
        // The five legs differ in length but share one knot vector, so the shortest one must reach
        // d while the others may go further.
        EXPECT_GE(nearest, d * (1 - 1e-12));
    }
}

TEST(Extension, ClosedDirectionsStayAndUnclampedOnesAreClampedFirst)
{
    // Closed in u: the first and the last row coincide.
    MatrixOfQEL_3dPoint net(4, 3);
    const double angles[4] = {0.0, 2.0, 4.0, 0.0};
    for (size_t i = 0; i < 4; ++i)
        for (size_t j = 0; j < 3; ++j)
            net(i, j) = QEL_3dPoint(std::cos(angles[i]), std::sin(angles[i]), static_cast<double>(j));
    QEL_NurbsSurface3d_ptr tube = surface3(clampedKnots(1, {0, 1, 2, 3}), clampedKnots(2, {0, 1}), net);
    ASSERT_TRUE(CU::extendSurface(tube, 0.5));
    EXPECT_EQ(tube->getDomain(QEL_PARAM_U), QEL_Interval(0.0, 3.0));
    EXPECT_EQ(tube->getControlPointCount(QEL_PARAM_U), 4u);
    // Degree 2 in v adds two rows per side, 3 + 4 = 7, while the closed u direction keeps its
    // four.
    EXPECT_EQ(tube->getControlPointCount(QEL_PARAM_V), 7u);
    EXPECT_LT(tube->getDomain(QEL_PARAM_V)[0], 0.0);
    EXPECT_GT(tube->getDomain(QEL_PARAM_V)[1], 1.0);

    // Unclamped uniform knots in u: clamped (shape kept), then extended.
    QEL_NurbsSurface3d_ptr s = bicubic(false);
    s->base().makeUniform(QEL_PARAM_U, QEL_Interval(0.0, 1.0));
    // Copied after makeUniform, so that the comparison is with the very surface extendSurface is
    // given.
    const QEL_NurbsSurface3d old(*s);
    ASSERT_TRUE(CU::extendSurface(s, 0.3));
    EXPECT_LT(s->getDomain(QEL_PARAM_U)[0], 0.0);
    EXPECT_GT(s->getDomain(QEL_PARAM_U)[1], 1.0);
    for (double u : {0.0, 0.5, 1.0})
        for (double v : {0.0, 1.0, 2.0})
            EXPECT_LT(eval(*s, u, v).Dist(eval(old, u, v)), 1e-12);
}

// A border whose legs have no height (the first two rows coincide) is left unextended; the other
// sides are extended and the surface stays valid.
TEST(Extension, ASideWithoutLegHeightStays)
{
    QEL_NurbsSurface3d_ptr s = bicubic(false);
    for (size_t j = 0; j < 5; ++j)
        s->setControlPoint(1, j, point(s, 0, j));
    ASSERT_TRUE(CU::extendSurface(s, 0.5));
    ASSERT_TRUE(s->isValid());
    EXPECT_EQ(s->getDomain(QEL_PARAM_U)[0], 0.0);
    EXPECT_GT(s->getDomain(QEL_PARAM_U)[1], 1.0);
    // Three rows are added at the u end and none at the start: 5 + 3 = 8.
    EXPECT_EQ(s->getControlPointCount(QEL_PARAM_U), 8u);
}

TEST(Extension, BadDistancesAndSurfaces)
{
    QEL_NurbsSurface3d_ptr s = bicubic(true);
    const std::vector<double> before = stored(s);
    // Zero and negative distances count as nothing to do and return true, while NaN, infinity and
    // the finite but huge 1e306 are refused. The stored bits are compared after all five calls, so
    // none of them may leave a partial change.
    EXPECT_TRUE(CU::extendSurface(s, 0.0));
    EXPECT_TRUE(CU::extendSurface(s, -1.0));
    for (double d : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), 1e306})
        EXPECT_FALSE(CU::extendSurface(s, d)) << d;
    EXPECT_TRUE(sameBits(stored(s), before));
    EXPECT_EQ(s->getControlPointCount(QEL_PARAM_U), 5u);
    EXPECT_FALSE(CU::extendSurface(QEL_NurbsSurface3d_ptr(), 1.0));
    QEL_NurbsSurface3d_ptr empty;
    empty.Create(new QEL_NurbsSurface3d());
    EXPECT_FALSE(CU::extendSurface(empty, 1.0));
}
