/*
 * Checks the dimension-independent surface core: its sizes, knots, weights and snap tolerances,
 * and the edits that rebuild or move its control net. Most edits start from a reproducible random
 * surface built by the shared helpers and are judged by evaluating the surface before and after on
 * a grid of parameters. Refused calls are judged by exact comparison with a copy taken beforehand,
 * since a failed edit must not leave partial changes. Control points are stored with their
 * coordinates multiplied by the weight, which several expected values below depend on.
 */
#include "NurbsSurfaceTestHelpers.h"

#include "qel/foundation/MatrixOfDouble.h"
#include "qel/math/BoundingBox.h"
#include "qel/math/Transformation3d.h"
#include "qel/math/Unset.h"
#include "qel/nurbs/NurbsCurveBase.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace surface_test;

namespace {

// Makes init callable from a test and inherits the constructors, so the otherwise unchanged base
// class can be driven into its emptied state.
class ExposedSurface : public QEL_NurbsSurfaceBase {
public:
    using QEL_NurbsSurfaceBase::init;
    using QEL_NurbsSurfaceBase::QEL_NurbsSurfaceBase;
};

// Every evaluation of a and b on a grid agrees, with the parameters of b given by map.
template <class Map>
void expectSameSurface(QEL_NurbsSurfaceBase const& a, QEL_NurbsSurfaceBase const& b, Map const& map,
                       double tol = 1e-12)
{
    const QEL_Interval du = a.getDomain(QEL_PARAM_U);
    const QEL_Interval dv = a.getDomain(QEL_PARAM_V);
    // The buffers are sized by a alone, so b must have the same dimension.
    const size_t n = a.getDimension();
    std::vector<double> pa(n), pb(n);
    for (double f : {0.0, 0.13, 0.5, 0.77, 1.0})
        for (double g : {0.0, 0.29, 0.61, 1.0}) {
            // Samples are fractions of a's domain, so 0 and 1 hit its ends and the grid fits
            // whatever domain the surface has.
            const double u = du.getValueAtBarycentricCoordinate(f);
            const double v = dv.getValueAtBarycentricCoordinate(g);
            double ub = u;
            double vb = v;
            // The map receives a's parameters and writes those of b, which start out as the same
            // values.
            map(u, v, ub, vb);
            ASSERT_TRUE(a.evaluate(u, v, pa.data(), 0, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW));
            ASSERT_TRUE(b.evaluate(ub, vb, pb.data(), 0, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW)) << ub << "," << vb;
            for (size_t c = 0; c < n; ++c)
                EXPECT_NEAR(pa[c], pb[c], tol) << u << "," << v;
        }
}

// The map for edits that keep the parametrization, such as knot insertion.
void identity(double u, double v, double& ub, double& vb)
{
    ub = u;
    vb = v;
}

} // namespace

TEST(NurbsSurfaceBase, SizedConstructionFillsUnsetPointsAndUnitWeights)
{
    for (bool rational : {false, true}) {
        QEL_NurbsSurfaceBase s(3, 2, 3, 4, 5, rational);
        // Sized knot vectors hold unset knots until they are given values.
        EXPECT_FALSE(s.isValid());
        // A direction has points + degree - 1 knots: 4 + 2 - 1 = 5 in u and 5 + 3 - 1 = 7 in v.
        EXPECT_EQ(s.getKnotCount(QEL_PARAM_U), 5u);
        EXPECT_EQ(s.getKnotCount(QEL_PARAM_V), 7u);
        // A rational point takes one more double than the dimension, with the weight last, at
        // index 3 here.
        EXPECT_EQ(s.getStride(), rational ? 4u : 3u);
        EXPECT_EQ(s.getControlPointCount(QEL_PARAM_U), 4u);
        EXPECT_EQ(s.getControlPointCount(QEL_PARAM_V), 5u);
        EXPECT_EQ(s.getControlPointCount(), 20u);
        for (size_t i = 0; i < 4; ++i)
            for (size_t j = 0; j < 5; ++j) {
                double const* p = s.getCP(i, j);
                ASSERT_NE(p, nullptr);
                for (size_t c = 0; c < 3; ++c)
                    EXPECT_EQ(p[c], QEL_UNSET);
                if (rational) {
                    EXPECT_EQ(p[3], 1.0);
                }
            }
        // An index equal to the count is already out of range and gives null, in either direction.
        EXPECT_EQ(s.getCP(4, 0), nullptr);
        EXPECT_EQ(s.getCP(0, 5), nullptr);
        ASSERT_TRUE(s.makeClampedUniform(QEL_PARAM_U, QEL_Interval(0, 1)));
        ASSERT_TRUE(s.makeClampedUniform(QEL_PARAM_V, QEL_Interval(0, 1)));
        // The points are still QEL_UNSET here; giving both directions knots is enough to make the
        // surface valid.
        EXPECT_TRUE(s.isValid());
    }
    // Given a dimension only, the surface has no points, and reads and evaluation have to report
    // that instead of touching out.
    const QEL_NurbsSurfaceBase empty(3);
    EXPECT_FALSE(empty.isValid());
    EXPECT_EQ(empty.getCP(0, 0), nullptr);
    double out[3];
    EXPECT_FALSE(empty.getControlPoint(0, 0, out));
    EXPECT_FALSE(empty.evaluate(0.0, 0.0, out, 0, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW));
}

TEST(NurbsSurfaceBase, BadCharacteristicsAreRefused)
{
    ExposedSurface s(3, 2, 3, 4, 5, false);
    ASSERT_TRUE(s.makeClampedUniform(QEL_PARAM_U, QEL_Interval(0, 1)));
    ASSERT_TRUE(s.makeClampedUniform(QEL_PARAM_V, QEL_Interval(0, 1)));
    const QEL_KnotVector ku = s.getKnotVector(QEL_PARAM_U);
    // Three separate reasons to refuse: degree 0, 2 points where degree 2 needs at least 3, and
    // degree 33, which is too high even though 40 points would be enough for it.
    EXPECT_FALSE(s.changeCharacteristics(0, 2, 3, 4));
    EXPECT_FALSE(s.changeCharacteristics(2, 2, 2, 4));
    EXPECT_FALSE(s.changeCharacteristics(33, 2, 40, 4));
    EXPECT_TRUE(s.isValid());
    EXPECT_TRUE(s.getKnotVector(QEL_PARAM_U) == ku);
    // init with bad arguments empties both knot vectors.
    EXPECT_FALSE(s.init(2, 2, 2, 4));
    EXPECT_FALSE(s.isValid());
    EXPECT_EQ(s.getControlPointCount(QEL_PARAM_U), 0u);
    EXPECT_EQ(s.getControlPointCount(QEL_PARAM_V), 0u);
    // The emptied surface can still be given a new size: 5 x 2 points make 10.
    EXPECT_TRUE(s.changeCharacteristics(3, 1, 5, 2));
    EXPECT_EQ(s.getControlPointCount(), 10u);
}

TEST(NurbsSurfaceBase, SnapTolerancesFollowTheDomains)
{
    QEL_NurbsSurfaceBase s(3, QEL_KnotVector(3, 6, QEL_Interval(0, 10), true), QEL_KnotVector(2, 4, QEL_Interval(0, 2), true),
                           false);
    // The tolerance is 1e-6 times the domain length: 10 gives 1e-5 in u and 2 gives 2e-6 in v.
    // Stretching u to length 20 below doubles it to 2e-5.
    EXPECT_NEAR(s.getParameterSnapTolerance(QEL_PARAM_U), 1e-5, 1e-20);
    EXPECT_NEAR(s.getParameterSnapTolerance(QEL_PARAM_V), 2e-6, 1e-20);
    EXPECT_TRUE(s.setDomain(QEL_PARAM_U, QEL_Interval(0, 20)));
    EXPECT_NEAR(s.getParameterSnapTolerance(QEL_PARAM_U), 2e-5, 1e-20);
    // An interval of length zero cannot be a domain, and QEL_PARAM_BOTH does not name a single
    // direction to set.
    EXPECT_FALSE(s.setDomain(QEL_PARAM_U, QEL_Interval(3, 3)));
    EXPECT_FALSE(s.setDomain(QEL_PARAM_BOTH, QEL_Interval(0, 1)));

    s.setParameterSnapTolerance(QEL_PARAM_V, 0);
    // Zero is a legal setting and is kept. A negative value or NaN instead gives 1e-6, not the
    // 2e-6 that came from the domain.
    EXPECT_EQ(s.getParameterSnapTolerance(QEL_PARAM_V), 0.0);
    s.setParameterSnapTolerance(QEL_PARAM_V, -1);
    EXPECT_EQ(s.getParameterSnapTolerance(QEL_PARAM_V), 1e-6);
    s.setParameterSnapTolerance(QEL_PARAM_V, NAN);
    EXPECT_EQ(s.getParameterSnapTolerance(QEL_PARAM_V), 1e-6);
    s.setParameterSnapTolerance(QEL_PARAM_V, 0.5);
    // A tolerance of 0.5 is too large for these knots and is cut down to the maximum the knot
    // vector permits.
    EXPECT_EQ(s.getParameterSnapTolerance(QEL_PARAM_V), s.getKnotVector(QEL_PARAM_V).getMaxKnotSnapTolerance());
}

TEST(NurbsSurfaceBase, ControlPointsAndWeights)
{
    QEL_NurbsSurfaceBase s(3, 1, 1, 2, 3, true);
    const double p[3] = {1, 2, 3};
    ASSERT_TRUE(s.setControlPoint(1, 2, p));
    ASSERT_TRUE(s.setControlWeight(1, 2, 4.0));
    double out[3];
    ASSERT_TRUE(s.getControlPoint(1, 2, out));
    EXPECT_EQ(out[0], 1.0);
    EXPECT_EQ(out[2], 3.0);
    // Changing the weight keeps the Cartesian point, so the stored coordinate is rescaled: x = 1
    // with weight 4 is stored as 4, while getControlPoint divides and returns 1 again.
    EXPECT_EQ(s.getCP(1, 2)[0], 4.0);
    EXPECT_EQ(s.getControlWeight(1, 2), 4.0);
    // The u index runs from 0 to 1 only, so asking for row 2 yields the unset value rather than a
    // weight.
    EXPECT_EQ(s.getControlWeight(2, 0), QEL_UNSET);
    for (double bad : {0.0, -1.0, double(NAN), double(INFINITY)})
        EXPECT_FALSE(s.setControlWeight(0, 0, bad));
    EXPECT_FALSE(s.setControlPoint(2, 0, p));
    EXPECT_FALSE(s.setControlPoint(0, 0, nullptr));
    // Writing through getCP bypasses the check in setControlWeight. With weight 0 there is no
    // Cartesian point to return, so the read must fail.
    s.getCP(0, 0)[3] = 0.0;
    EXPECT_FALSE(s.getControlPoint(0, 0, out));

    QEL_MatrixOfDouble w;
    s.getControlWeights(w);
    // Rows follow u and columns follow v; the 3 x 2 matrix below is refused because it has the two
    // sizes exchanged.
    EXPECT_EQ(w.rowCount(), 2u);
    EXPECT_EQ(w.columnCount(), 3u);
    EXPECT_EQ(w(1, 2), 4.0);
    QEL_MatrixOfDouble wrong(3, 2);
    EXPECT_FALSE(s.setControlWeights(wrong));

    const QEL_NurbsSurfaceBase polynomial(3, 1, 1, 2, 2, false);
    // A polynomial surface reports weight 1 for its points but has no place to store another one.
    EXPECT_EQ(polynomial.getControlWeight(0, 0), 1.0);
    EXPECT_FALSE(QEL_NurbsSurfaceBase(3, 1, 1, 2, 2, false).setControlWeight(0, 0, 2.0));
}

TEST(NurbsSurfaceBase, ARefusedWeightMatrixChangesNoWeight)
{
    // The refused last entry must not leave the earlier ones written.
    const SurfaceData data = randomSurface(11, 3, 2, 1, 4, 3, true);
    QEL_NurbsSurfaceBase s = makeSurface(data);
    const QEL_NurbsSurfaceBase before = s;
    QEL_MatrixOfDouble w(4, 3);
    for (size_t i = 0; i < 4; ++i)
        for (size_t j = 0; j < 3; ++j)
            w(i, j) = 2.0 + static_cast<double>(i + j);
    for (double bad : {0.0, -1.0, double(NAN), double(INFINITY)}) {
        w(3, 2) = bad;
        EXPECT_FALSE(s.setControlWeights(w));
        EXPECT_TRUE(s.isEqual(before, 0.0));
    }
    w(3, 2) = 5.0;
    ASSERT_TRUE(s.setControlWeights(w));
    double out[3];
    ASSERT_TRUE(s.getControlPoint(3, 2, out));
    EXPECT_EQ(s.getControlWeight(3, 2), 5.0);
    // Points in data run with v fastest, three doubles each, so point (3, 2) starts at (3 * 3 + 2)
    // * 3 = 33. The new weight must leave it in place up to rounding.
    for (size_t c = 0; c < 3; ++c)
        EXPECT_NEAR(out[c], data.points[(3 * 3 + 2) * 3 + c], 1e-14);
}

TEST(NurbsSurfaceBase, ClampingBothDirectionsRefusedInVLeavesUAsItWas)
{
    // v has no knots yet, so u must keep its unclamped knots.
    QEL_NurbsSurfaceBase k(3, 2, 1, 5, 2, false);
    ASSERT_TRUE(k.makeUniform(QEL_PARAM_U, QEL_Interval(0, 1)));
    QEL_ListOfDouble knotsU;
    k.getKnotValues(QEL_PARAM_U, knotsU);
    EXPECT_FALSE(k.setClamped(QEL_PARAM_BOTH, QEL_CURVE_BOTH_ENDS));
    QEL_ListOfDouble after;
    k.getKnotValues(QEL_PARAM_U, after);
    EXPECT_EQ(after.Vector(), knotsU.Vector());
    EXPECT_FALSE(k.isClamped(QEL_PARAM_U, QEL_CURVE_BOTH_ENDS));
    // The same request for u alone succeeds, which shows that v caused the refusal above.
    EXPECT_TRUE(k.setClamped(QEL_PARAM_U, QEL_CURVE_BOTH_ENDS));
    EXPECT_TRUE(k.isClamped(QEL_PARAM_U, QEL_CURVE_BOTH_ENDS));
}

TEST(NurbsSurfaceBase, DirectionCurvesCarryWholeRowsBothWays)
{
    const SurfaceData data = randomSurface(5, 3, 3, 2, 4, 6, true);
    const QEL_NurbsSurfaceBase s = makeSurface(data);
    QEL_NurbsCurveBase curve(0);
    ASSERT_TRUE(s.getDirectionCurve(QEL_PARAM_V, curve));
    EXPECT_FALSE(curve.isRational());
    // A curve point in v gathers the 4 points along u with 4 doubles each, so the dimension is 16.
    // Weights travel as plain coordinates, which is why the curve itself is not rational.
    EXPECT_EQ(curve.getDimension(), 16u);
    EXPECT_EQ(curve.getControlPointCount(), 6u);
    // Within curve point 2, the surface point with u index 1 starts at 1 * 4, and its weight is at
    // offset 7.
    EXPECT_EQ(curve.getCP(2)[1 * 4 + 3], s.getCP(1, 2)[3]);
    EXPECT_FALSE(s.getDirectionCurve(QEL_PARAM_BOTH, curve));

    // Knot insertion on the direction curve refines the net without moving the surface.
    for (QEL_ParamDirection dir : {QEL_PARAM_U, QEL_PARAM_V}) {
        QEL_NurbsSurfaceBase refined(s);
        QEL_NurbsCurveBase c(0);
        ASSERT_TRUE(refined.getDirectionCurve(dir, c));
        double t = refined.getDomain(dir).getValueAtBarycentricCoordinate(0.4);
        ASSERT_TRUE(c.insertKnot(t, 2, 1e-9, true));
        ASSERT_TRUE(refined.setDirectionCurve(dir, c));
        // The knot goes in with multiplicity 2, adding two rows: 4 points become 6 in u, or 6
        // become 8 in v.
        EXPECT_EQ(refined.getControlPointCount(dir), s.getControlPointCount(dir) + 2);
        EXPECT_TRUE(refined.isValid());
        expectSameSurface(s, refined, identity);
    }
}

TEST(NurbsSurfaceBase, AFailedDirectionWriteBackLeavesTheSurfaceAsItWas)
{
    const SurfaceData data = randomSurface(6, 3, 2, 2, 4, 5, false);
    QEL_NurbsSurfaceBase s = makeSurface(data);
    const QEL_NurbsSurfaceBase before(s);
    QEL_NurbsCurveBase c(0);
    ASSERT_TRUE(s.getDirectionCurve(QEL_PARAM_U, c));
    // A u curve of this 4 x 5 net has width 5 * 3 = 15. The three curves break one condition each:
    // width 14, a rational curve of the right width, and a curve that has no points or knots.
    QEL_NurbsCurveBase wrongWidth(14, QEL_KnotVector(3, 7, QEL_Interval(0, 1), true), false);
    QEL_NurbsCurveBase rational(15, QEL_KnotVector(3, 7, QEL_Interval(0, 1), true), true);
    QEL_NurbsCurveBase invalid(15);
    for (QEL_NurbsCurveBase const* bad : {&wrongWidth, &rational, &invalid}) {
        EXPECT_FALSE(s.setDirectionCurve(QEL_PARAM_U, *bad));
        EXPECT_TRUE(s.isEqual(before, 0.0));
        EXPECT_TRUE(s.getKnotVector(QEL_PARAM_U) == before.getKnotVector(QEL_PARAM_U));
        EXPECT_TRUE(s.getKnotVector(QEL_PARAM_V) == before.getKnotVector(QEL_PARAM_V));
    }
    EXPECT_FALSE(s.setDirectionCurve(QEL_PARAM_BOTH, c));
    // Writing back the unmodified curve must reproduce the surface exactly, so the round trip
    // itself adds no rounding.
    EXPECT_TRUE(s.setDirectionCurve(QEL_PARAM_U, c));
    EXPECT_TRUE(s.isEqual(before, 0.0));
}

TEST(NurbsSurfaceBase, SwapRevertAndTransformKeepTheShape)
{
    const SurfaceData data = randomSurface(7, 3, 3, 2, 5, 4, true);
    const QEL_NurbsSurfaceBase s = makeSurface(data);

    QEL_NurbsSurfaceBase swapped(s);
    swapped.setParameterSnapTolerance(QEL_PARAM_U, 1e-7);
    ASSERT_TRUE(swapped.swapUV());
    EXPECT_EQ(swapped.getControlPointCount(QEL_PARAM_U), 4u);
    // The tolerance belongs to the direction, not to the knots: u still reads 1e-7 after receiving
    // the knots of v.
    EXPECT_EQ(swapped.getParameterSnapTolerance(QEL_PARAM_U), 1e-7);
    expectSameSurface(s, swapped, [](double u, double v, double& a, double& b) {
        a = v;
        b = u;
    });
    ASSERT_TRUE(swapped.swapUV());
    // Swapping only rearranges stored values, so doing it twice has to restore them with tolerance
    // 0.
    EXPECT_TRUE(swapped.isEqual(s, 0.0));
    EXPECT_TRUE(swapped.isCompatible(s, false));

    for (QEL_ParamDirection dir : {QEL_PARAM_U, QEL_PARAM_V}) {
        QEL_NurbsSurfaceBase reverted(s);
        ASSERT_TRUE(reverted.revert(dir));
        // The domain [a, b] becomes [-b, -a].
        expectSameSurface(s, reverted, [&](double u, double v, double& a, double& b) {
            a = dir == QEL_PARAM_U ? -u : u;
            b = dir == QEL_PARAM_V ? -v : v;
        });
    }

    QEL_NurbsSurfaceBase moved(s);
    const QEL_Transformation3d rotation(QEL_3dPoint(1, 2, 3), QEL_3dVector(1, 1, 0), 0.7, 1.0, 0.0);
    // Moving the control points must have the same effect as moving each evaluated point, which
    // the loop below checks by applying the rotation to points of s.
    ASSERT_TRUE(moved.transform(rotation));
    std::vector<double> a(3), b(3);
    for (double u : {0.1, 0.6})
        for (double v : {-0.5, 1.5}) {
            ASSERT_TRUE(s.evaluate(u, v, a.data(), 0, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW));
            ASSERT_TRUE(moved.evaluate(u, v, b.data(), 0, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW));
            QEL_3dPoint p(a[0], a[1], a[2]);
            rotation.applyTrafo(p);
            for (size_t c = 0; c < 3; ++c)
                EXPECT_NEAR(b[c], p[c], 1e-12);
        }
    QEL_BoundingBox3d box;
    ASSERT_TRUE(s.getBoundingBox(box));
    QEL_BoundingBox2d flat;
    // A box of two dimensions cannot hold a surface of dimension 3, so the call is refused.
    EXPECT_FALSE(s.getBoundingBox(flat));
    for (size_t i = 0; i < 5; ++i)
        for (size_t j = 0; j < 4; ++j)
            for (size_t c = 0; c < 3; ++c) {
                // The box has to contain the Cartesian control points, not the stored weighted
                // ones. The small slack allows for rounding when the weight is divided out.
                const double x = data.points[(i * 4 + j) * 3 + c];
                EXPECT_LE(box.getMinCorner()[c], x + 1e-15);
                EXPECT_GE(box.getMaxCorner()[c], x - 1e-15);
            }
    // A box would skip an unset coordinate that the surface still passes near.
    QEL_NurbsSurfaceBase broken(s);
    const double unsetPoint[3] = {0.5, QEL_UNSET, 0.5};
    ASSERT_TRUE(broken.setControlPoint(2, 1, unsetPoint));
    EXPECT_FALSE(broken.getBoundingBox(box));
}

TEST(NurbsSurfaceBase, EqualityComparesStoredValues)
{
    SurfaceData data = randomSurface(9, 3, 2, 2, 3, 3, true);
    const QEL_NurbsSurfaceBase a = makeSurface(data);
    QEL_NurbsSurfaceBase b(a);
    EXPECT_TRUE(a.isEqual(b, 0.0));
    // Same Cartesian point, other weight: not equal.
    double p[3];
    ASSERT_TRUE(b.getControlPoint(1, 1, p));
    // Doubling the weight also doubles the stored coordinates, so the comparison fails although
    // the Cartesian point is unchanged.
    ASSERT_TRUE(b.setControlWeight(1, 1, b.getControlWeight(1, 1) * 2));
    EXPECT_FALSE(a.isEqual(b, 1e-9));
    QEL_NurbsSurfaceBase c(3);
    // Assignment must replace the sizes and knots of an empty surface as well as its points.
    c = a;
    EXPECT_TRUE(c.isEqual(a, 0.0));
    data.weights.clear();
    // The rebuilt surface uses the same points and knots as a, so the missing weights alone make
    // the two incompatible.
    EXPECT_FALSE(makeSurface(data).isCompatible(a, true));
}
