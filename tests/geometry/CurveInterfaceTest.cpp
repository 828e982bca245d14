/*
 * Exercises the default behaviour of the curve base classes in one, two and three dimensions,
 * using test curves with known formulas. A test sets up a curve and queries it, often through a
 * base class reference, then compares the answers with the formula. The test curve also logs calls
 * and evaluations and has switches that make it fail, so tests can check which overridable method
 * a query goes through, from which side it evaluates and what a failure leaves in the outputs. The
 * log accumulates, so it has to be cleared before a step whose calls are counted.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "qel/geometry/Surface3d.h"
#include "qel/geometry/detail/IsoType.h"
#include "support/TestCurves.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

void expectNear(QEL_3dVector const& a, QEL_3dVector const& b, double tol = 1e-12)
{
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

void expectNear(QEL_2dVector const& a, QEL_2dVector const& b, double tol = 1e-12)
{
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
}

// Turns a point into its offset from the origin, so that points can go through the same vector
// comparison as derivatives.
QEL_3dVector asVector(QEL_3dPoint const& p) { return p - QEL_3dPoint::Origin; }

// (r cos t, r sin t, h t): speed sqrt(r^2 + h^2), curvature r / (r^2 + h^2).
struct Helix : QEL_TestCurve3d {
    static constexpr double r = 2.0;
    static constexpr double h = 0.5;
    Helix()
    {
        setCircle(r, 1.0);
        // The polynomial is added to the circle, its rows being the coefficients of 1, t, t^2 and
        // so on. The second row therefore makes z rise by h per unit of t.
        setPolynomial({{0.0, 0.0, 0.0}, {0.0, 0.0, h}});
        domain = QEL_Interval(0.0, 2.0 * kPi);
    }
    static QEL_3dVector position(double t) { return {r * std::cos(t), r * std::sin(t), h * t}; }
    static QEL_3dVector d1(double t) { return {-r * std::sin(t), r * std::cos(t), h}; }
    static QEL_3dVector d2(double t) { return {-r * std::cos(t), -r * std::sin(t), 0.0}; }
    static QEL_3dVector d3(double t) { return {r * std::sin(t), -r * std::cos(t), 0.0}; }
};

// (t^3, t^2, 0): a cusp at t = 0 with d1 = 0 and d2 = (0, 2, 0).
struct Cusp : QEL_TestCurve3d {
    Cusp()
    {
        // Row 2 is the t^2 coefficient (0, 1, 0), which gives a second derivative of (0, 2, 0);
        // row 3 puts t^3 into x. Row 1 is zero, and that makes t = 0 singular.
        setPolynomial({{0.0, 0.0, 0.0}, {0.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {1.0, 0.0, 0.0}});
        domain = QEL_Interval(-1.0, 1.0);
    }
};

// A reset record looks like a default one, and its first derivative still reads as the x axis.
// Only the depth of -1 tells it apart from a real evaluation.
void expectReset(QEL_Curve3dPoint const& r)
{
    EXPECT_EQ(r.getDerivativeDepth(), -1);
    EXPECT_EQ(r.Position(), QEL_3dPoint::Unset);
    EXPECT_EQ(r.Derivative(1), QEL_3dVector::XAxis);
    EXPECT_EQ(r.getLimitSide(), QEL_LIMIT_FROM_BELOW);
}

} // namespace

TEST(Curve3dInterface, DefaultsDeriveEveryQueryFromTheCoreEvaluator)
{
    Helix c;
    // Queries go through the base class while c stays at hand for the formulas.
    QEL_Curve3d const& curve = c;
    const double t = 0.7;

    QEL_3dPoint p;
    QEL_3dVector d1, d2;
    ASSERT_TRUE(curve.evalPointAt(t, p));
    expectNear(asVector(p), Helix::position(t));
    ASSERT_TRUE(curve.evalDeriv1At(t, p, d1));
    expectNear(asVector(p), Helix::position(t));
    expectNear(d1, Helix::d1(t));
    ASSERT_TRUE(curve.evalDeriv2At(t, p, d1, d2));
    expectNear(d2, Helix::d2(t));

    // For r = 2 and h = 0.5 the speed is sqrt(4.25) = 2.0616 and the curvature 2 / 4.25 = 0.4706,
    // both the same at any t.
    const double speed = std::sqrt(Helix::r * Helix::r + Helix::h * Helix::h);
    const double kappa = Helix::r / (Helix::r * Helix::r + Helix::h * Helix::h);
    expectNear(asVector(curve.getPointAt(t)), Helix::position(t));
    EXPECT_NEAR(curve.getSpeedAt(t), speed, 1e-12);
    expectNear(curve.getVelocityAt(t), Helix::d1(t));
    expectNear(curve.getTangentAt(t), Helix::d1(t) / speed);
    EXPECT_NEAR(curve.getCurvatureAt(t), kappa, 1e-12);
    // The curvature vector points at the helix axis, so it has no z part although the tangent
    // does.
    expectNear(curve.getCurvatureVectorAt(t), -kappa * QEL_3dVector(std::cos(t), std::sin(t), 0.0));

    const QEL_Curve3dPoint record = curve.getCurvePointAt(t, 3, QEL_LIMIT_FROM_ABOVE);
    EXPECT_EQ(record.getDerivativeDepth(), 3);
    // The side asked for is stored in the record, so later queries on the record know which limit
    // it stands for.
    EXPECT_EQ(record.getLimitSide(), QEL_LIMIT_FROM_ABOVE);
    expectNear(record.Derivative(3), Helix::d3(t));

    expectNear(asVector(curve.getPointAtStart()), Helix::position(0.0));
    // One full turn returns x and y to the start but leaves z at 0.5 * 2 pi = pi.
    expectNear(asVector(curve.getPointAtEnd()), Helix::position(2.0 * kPi), 1e-12);
}

TEST(Curve3dInterface, FailedEvaluationGivesTheUnsetOutputs)
{
    Helix c;
    c.failing = true;
    QEL_Curve3d const& curve = c;
    const double t = 0.3;

    // The failing evaluator scribbles over the array: nothing of it may come through.
    QEL_3dPoint p(1.0, 2.0, 3.0);
    QEL_3dVector d1(1.0, 1.0, 1.0), d2(1.0, 1.0, 1.0);
    EXPECT_FALSE(curve.evalPointAt(t, p));
    EXPECT_EQ(p, QEL_3dPoint::Unset);
    // Outputs are put back to ordinary values between calls, so an unset result has to come from
    // the call under test and not from the one before.
    p = QEL_3dPoint::Origin;
    EXPECT_FALSE(curve.evalDeriv1At(t, p, d1));
    EXPECT_EQ(p, QEL_3dPoint::Unset);
    EXPECT_EQ(d1, QEL_3dVector::Unset);
    p = QEL_3dPoint::Origin;
    d1 = QEL_3dVector::Zero;
    EXPECT_FALSE(curve.evalDeriv2At(t, p, d1, d2));
    EXPECT_EQ(p, QEL_3dPoint::Unset);
    EXPECT_EQ(d1, QEL_3dVector::Unset);
    EXPECT_EQ(d2, QEL_3dVector::Unset);

    QEL_Curve3dPoint record(QEL_3dPoint(1.0, 2.0, 3.0), QEL_3dVector(0.0, 1.0, 0.0));
    EXPECT_FALSE(curve.evalCurvePointAt(t, record, 2));
    // The record starts with a valid position and direction, so the reset has to be an active
    // step.
    expectReset(record);
    expectReset(curve.getCurvePointAt(t, 2));

    EXPECT_EQ(curve.getPointAt(t), QEL_3dPoint::Unset);
    EXPECT_EQ(curve.getPointAtStart(), QEL_3dPoint::Unset);
    EXPECT_EQ(curve.getPointAtEnd(), QEL_3dPoint::Unset);
    // Derived values must report the failure too, and not return a number computed from unset
    // components.
    EXPECT_EQ(curve.getSpeedAt(t), QEL_UNSET);
    EXPECT_EQ(curve.getVelocityAt(t), QEL_3dVector::Unset);
    EXPECT_EQ(curve.getTangentAt(t), QEL_3dVector::Unset);
    EXPECT_EQ(curve.getCurvatureAt(t), QEL_UNSET);
    EXPECT_EQ(curve.getCurvatureVectorAt(t), QEL_3dVector::Unset);
}

TEST(Curve3dInterface, TangentAtASingularPointFollowsTheFirstNonVanishingDerivative)
{
    Cusp c;
    QEL_Curve3d const& curve = c;
    // Near t = 0 the velocity behaves like t * (0, 2, 0), so it points to +y just after the cusp
    // and to -y just before it.
    expectNear(curve.getTangentAt(0.0, QEL_LIMIT_FROM_ABOVE), QEL_3dVector(0.0, 1.0, 0.0));
    expectNear(curve.getTangentAt(0.0, QEL_LIMIT_FROM_BELOW), QEL_3dVector(0.0, -1.0, 0.0));
    // Depth 4 through the record slot, only at the singular point.
    EXPECT_EQ(c.countCalls("evalCurvePointAt"), 2u);
    c.clearLog();
    // At t = 0.5 the first derivative is (3 * 0.25, 2 * 0.5) = (0.75, 1), of length 1.25. A
    // regular point needs a single evaluation of depth 1.
    expectNear(curve.getTangentAt(0.5), QEL_3dVector(0.75, 1.0, 0.0) / 1.25);
    ASSERT_EQ(c.evaluations.size(), 1u);
    EXPECT_EQ(c.evaluations[0].depth, 1u);

    // When the depth-4 evaluation fails, the reset record's direction (1, 0, 0) is the answer.
    c.maxDepth = 1;
    // The depth-1 evaluation still succeeds here, so the tangent is not unset. That differs from a
    // curve that fails outright, where the tangent is unset.
    EXPECT_EQ(curve.getTangentAt(0.0, QEL_LIMIT_FROM_ABOVE), QEL_3dVector::XAxis);
}

TEST(Curve3dInterface, RecordDepthsBeyondFourAndUnsizableDepths)
{
    Helix c;
    QEL_Curve3d const& curve = c;
    QEL_Curve3dPoint record;
    ASSERT_TRUE(curve.evalCurvePointAt(0.4, record, 6));
    // The evaluator is asked for all six orders, but the record stores no more than four and
    // reports 4 as its depth.
    EXPECT_EQ(c.evaluations.back().depth, 6u);
    EXPECT_EQ(record.getDerivativeDepth(), 4);
    // d4 = -d2 for the circle part.
    expectNear(record.Derivative(4), -1.0 * Helix::d2(0.4));

    // A lower depth keeps the derivatives above it.
    ASSERT_TRUE(curve.evalCurvePointAt(1.0, record, 1));
    EXPECT_EQ(record.getDerivativeDepth(), 1);
    expectNear(record.Derivative(1), Helix::d1(1.0));
    // Orders above the depth are left over from the earlier call, here from t = 0.4. A reused
    // record may thus hold values of two parameters, and only the depth tells which ones belong to
    // the last evaluation.
    expectNear(record.Derivative(2), Helix::d2(0.4));

    // Buffer sizes that overflow are refused before the evaluator sees them.
    for (std::size_t depth : {std::numeric_limits<std::size_t>::max(), std::numeric_limits<std::size_t>::max() / 3,
                              std::numeric_limits<std::size_t>::max() / 24}) {
        // Depth d needs (d + 1) * 3 doubles. The largest value already wraps at d + 1, a third of
        // it wraps when multiplied by 3, and a 24th of it wraps only when the count is turned into
        // bytes at 8 per double.
        c.clearLog();
        record = QEL_Curve3dPoint(QEL_3dPoint(1.0, 2.0, 3.0), QEL_3dVector(0.0, 1.0, 0.0));
        EXPECT_FALSE(curve.evalCurvePointAt(0.4, record, depth)) << depth;
        expectReset(record);
        // An empty log shows that the refusal came before the evaluator was called at all.
        EXPECT_TRUE(c.evaluations.empty());
        expectReset(curve.getCurvePointAt(0.4, depth));
    }
}

TEST(Curve3dInterface, ClosednessAndSeamContinuity)
{
    Helix circle;
    // Dropping the polynomial takes away the rise, which leaves a plain circle that closes after
    // one turn.
    circle.setPolynomial({});
    QEL_Curve3d const& curve = circle;
    EXPECT_TRUE(curve.isClosed(1e-12));
    // No distance is below zero, so passing with a negative tolerance shows that its sign does not
    // count.
    EXPECT_TRUE(curve.isClosed(-1e-12));
    EXPECT_EQ(curve.getSeamContinuity(1e-12), 0);
    // Through getPointAt: the start from above, the end from below.
    circle.clearLog();
    curve.isClosed(0.1);
    EXPECT_EQ(circle.countCalls("getPointAt"), 2u);
    ASSERT_EQ(circle.evaluations.size(), 2u);
    // The ends are approached from inside the domain.
    EXPECT_EQ(circle.evaluations[0].side, QEL_LIMIT_FROM_ABOVE);
    EXPECT_EQ(circle.evaluations[1].side, QEL_LIMIT_FROM_BELOW);
    circle.clearLog();
    curve.getSeamContinuity(0.1);
    // The seam query relies on isClosed, so a class that overrides isClosed changes both answers:
    // 0 for a closed curve here and -1 for an open one.
    EXPECT_EQ(circle.countCalls("isClosed"), 1u);

    // t (1 - t) has equal ends exactly.
    QEL_TestCurve3d parabola;
    parabola.setPolynomial({{0.0, 0.0, 0.0}, {1.0, 0.0, 0.0}, {-1.0, 0.0, 0.0}});
    // Passing at tolerance 0 shows that the bound is inclusive: a gap equal to the tolerance
    // counts as closed.
    EXPECT_TRUE(parabola.isClosed(0.0));

    Helix helix;
    // The ends of the helix lie pi = 3.1416 apart in z, which is more than 1.0 and less than 3.2.
    EXPECT_FALSE(helix.isClosed(1.0));
    EXPECT_EQ(helix.getSeamContinuity(1.0), -1);
    EXPECT_TRUE(helix.isClosed(3.2));

    // Both ends unset coincide, yet a curve that cannot be evaluated is not closed.
    helix.failing = true;
    EXPECT_FALSE(helix.isClosed(0.0));
    EXPECT_EQ(helix.getSeamContinuity(0.0), -1);
}

TEST(Curve3dInterface, StartAndEndFollowTheDomainsMinimumAndMaximum)
{
    Helix c;
    // The interval runs backwards on purpose: the start must be taken at 1.0, the smaller bound,
    // and the end at 2.0.
    c.domain = QEL_Interval(2.0, 1.0);
    c.getPointAtStart();
    c.getPointAtEnd();
    EXPECT_EQ(c.countCalls("evalPointAt"), 2u);
    ASSERT_EQ(c.evaluations.size(), 2u);
    EXPECT_EQ(c.evaluations[0].t, 1.0);
    EXPECT_EQ(c.evaluations[0].side, QEL_LIMIT_FROM_ABOVE);
    EXPECT_EQ(c.evaluations[1].t, 2.0);
    EXPECT_EQ(c.evaluations[1].side, QEL_LIMIT_FROM_BELOW);

    // Curvature through the record slots.
    c.clearLog();
    // The results are dropped because only the route matters: both curvature queries fetch a
    // record, and that in turn goes through the record evaluator. Overriding the evaluator
    // therefore reaches them both.
    c.getCurvatureAt(1.5);
    c.getCurvatureVectorAt(1.5);
    EXPECT_EQ(c.countCalls("getCurvePointAt"), 2u);
    EXPECT_EQ(c.countCalls("evalCurvePointAt"), 2u);
    c.getPointAt(1.5, QEL_LIMIT_FROM_BELOW);
    EXPECT_EQ(c.countCalls("evalPointAt"), 1u);
}

TEST(Curve3dInterface, DiscontinuitiesFromTheListSlot)
{
    Helix c;
    c.domain = QEL_Interval(0.0, 1.0);
    QEL_ListOfDouble list;
    // A stale entry shows that the default method empties the list before it reports that there
    // are no inner discontinuities.
    list.Append(7.0);
    // The qualified name calls the base version directly, bypassing any override in the test
    // curve.
    EXPECT_TRUE(c.QEL_Curve3d::getInnerDiscontinuities(list, 1, false, false));
    EXPECT_EQ(list.size(), 0u);
    // With no inner discontinuity the search ends at the bounds of the domain.
    EXPECT_EQ(c.getNextDiscontinuity(0.5, 1, false, false), 1.0);
    EXPECT_EQ(c.getPrevDiscontinuity(0.5, 1, false, false), 0.0);

    // From here on the list method returns the test curve's own entries, 0.3 and 0.6.
    c.ownDiscontinuities = true;
    c.discontinuities.Append(0.3);
    c.discontinuities.Append(0.6);
    struct Case {
        double t;
        double next;
        double prev;
    };
    // The search is strict: at 0.3 itself the next is 0.6 and the previous is the domain start
    // 0.0. At 0.0 nothing lies before, so the previous one is the start itself.
    for (Case k : {Case{0.0, 0.3, 0.0}, Case{0.3, 0.6, 0.0}, Case{0.45, 0.6, 0.3}, Case{0.6, 1.0, 0.3},
                   Case{0.9, 1.0, 0.6}}) {
        EXPECT_EQ(c.getNextDiscontinuity(k.t, 2, true, true), k.next) << k.t;
        EXPECT_EQ(c.getPrevDiscontinuity(k.t, 2, true, true), k.prev) << k.t;
    }
    c.discontinuitiesFail = true;
    // A list that could not be fetched must not look like an empty one, which would have given 1.0
    // and 0.0.
    EXPECT_EQ(c.getNextDiscontinuity(0.5, 0, false, false), QEL_UNSET);
    EXPECT_EQ(c.getPrevDiscontinuity(0.5, 0, false, false), QEL_UNSET);

    c.ownDiscontinuities = false;
    // The default list method fails for an invalid curve, and the search passes this on as unset.
    c.valid = false;
    EXPECT_EQ(c.getNextDiscontinuity(0.5, 0, false, false), QEL_UNSET);
}

TEST(Curve3dInterface, FixedDefaultsAndKind)
{
    Helix c;
    QEL_Curve3d& curve = c;
    QEL_Curve3d_ptr copy(curve.clone());
    ASSERT_TRUE(copy.IsValid());
    EXPECT_TRUE(curve.isEqual(curve, 0.0));
    // By default equality means being the same object: a fresh copy is unequal even at a tolerance
    // of 1e9.
    EXPECT_FALSE(curve.isEqual(*copy, 1e9));
    EXPECT_STREQ(QEL_Curve3d::ClassName(), "QEL_Curve3d");
    EXPECT_TRUE(copy.IsAKindOf("QEL_Curve3d"));
    EXPECT_TRUE(copy.IsAKindOf("QEL_Geometry3d"));
    EXPECT_EQ(curve.getDimension(), 3);

    QEL_ListOfDouble from, to;
    // The base class claims no optional ability, so a derived class has to override these to offer
    // one.
    EXPECT_FALSE(curve.isSeamShiftable(1.0));
    EXPECT_FALSE(curve.isLinear(1.0, 1.0));
    EXPECT_FALSE(curve.reparameterize(from, to));
    EXPECT_FALSE(curve.shiftSeam(0.5, false, 0.0, 0.0));
    EXPECT_FALSE(curve.enableOutsideEvaluation(true));
    EXPECT_FALSE(curve.isOutsideEvaluable());
    EXPECT_FALSE(curve.isNurbsLike());
    EXPECT_FALSE(curve.isNurbsConvertible());
    // Having nothing to remove counts as success, so the result depends only on whether the curve
    // is valid.
    EXPECT_TRUE(curve.removeArtificialWeights());
    EXPECT_TRUE(curve.removeArtificialDiscontinuities());
    c.valid = false;
    EXPECT_FALSE(curve.removeArtificialWeights());
    EXPECT_FALSE(curve.removeArtificialDiscontinuities());
}

// f(t) = 2 - 3 t + t^2 on [0, 2]: f' = -3 + 2t.
struct Scalar : QEL_TestCurve1d {
    Scalar()
    {
        // The polynomial factors into (t - 1)(t - 2), so the ends have values 2 and 0 and the
        // turning point lies at t = 1.5.
        setPolynomial({{2.0}, {-3.0}, {1.0}});
        domain = QEL_Interval(0.0, 2.0);
    }
};

TEST(Curve1dInterface, ValuesSpeedAndDirection)
{
    Scalar c;
    QEL_Curve1d const& f = c;
    double v = 0.0, d1 = 0.0, d2 = 0.0;
    ASSERT_TRUE(f.evalDeriv2At(0.5, v, d1, d2));
    // At 0.5 the value is 2 - 1.5 + 0.25 = 0.75 and the slope is -3 + 1 = -2.
    EXPECT_DOUBLE_EQ(v, 0.75);
    EXPECT_DOUBLE_EQ(d1, -2.0);
    EXPECT_DOUBLE_EQ(d2, 2.0);
    // Speed is the size of the derivative, velocity keeps its sign, and the tangent is the sign
    // alone: f'(0) = -3 gives -1 and f'(2) = 1 gives 1.
    EXPECT_DOUBLE_EQ(f.getSpeedAt(0.5), 2.0);
    EXPECT_DOUBLE_EQ(f.getVelocityAt(0.5), -2.0);
    EXPECT_EQ(f.getTangentAt(0.0), -1.0);
    EXPECT_EQ(f.getTangentAt(2.0), 1.0);
    // f' = 0 at 1.5 with f'' = 2: the sign of f'' for the side, from a depth-4 record.
    c.clearLog();
    EXPECT_EQ(f.getTangentAt(1.5, QEL_LIMIT_FROM_ABOVE), 1.0);
    EXPECT_EQ(f.getTangentAt(1.5, QEL_LIMIT_FROM_BELOW), -1.0);
    EXPECT_EQ(c.countCalls("evalCurvePointAt"), 2u);
    EXPECT_DOUBLE_EQ(f.getPointAtStart(), 2.0);
    EXPECT_DOUBLE_EQ(f.getPointAtEnd(), 0.0);
    const QEL_Curve1dPoint record = f.getCurvePointAt(1.0, 5);
    // As in three dimensions the record stops at order 4, even when order 5 is requested.
    EXPECT_EQ(record.getDerivativeDepth(), 4);
    EXPECT_DOUBLE_EQ(record.Derivative(2), 2.0);
    EXPECT_EQ(record.Derivative(3), 0.0);
}

TEST(Curve1dInterface, FailureOutputsAndClosedness)
{
    Scalar c;
    QEL_Curve1d const& f = c;
    // f(0) = 2, f(2) = 0.
    EXPECT_TRUE(f.isClosed(2.0));
    // The ends differ by 2, so a tolerance of exactly 2 still counts as closed and 1.9 does not.
    EXPECT_FALSE(f.isClosed(1.9));
    EXPECT_FALSE(f.isClosed(-1.0));
    c.clearLog();
    f.isClosed(0.5);
    ASSERT_EQ(c.evaluations.size(), 2u);
    // In one dimension the first end is evaluated from below, unlike the curve in space, where it
    // is evaluated from above.
    EXPECT_EQ(c.evaluations[0].side, QEL_LIMIT_FROM_BELOW);
    EXPECT_EQ(c.countCalls("getPointAt"), 2u);

    c.failing = true;
    double v = 1.0, d1 = 1.0, d2 = 1.0;
    EXPECT_FALSE(f.evalDeriv2At(0.5, v, d1, d2));
    EXPECT_EQ(v, QEL_UNSET);
    EXPECT_EQ(d1, QEL_UNSET);
    EXPECT_EQ(d2, QEL_UNSET);
    v = 1.0;
    EXPECT_FALSE(f.evalPointAt(0.5, v));
    EXPECT_EQ(v, QEL_UNSET);
    EXPECT_EQ(f.getPointAt(0.5), QEL_UNSET);
    EXPECT_EQ(f.getSpeedAt(0.5), QEL_UNSET);
    EXPECT_EQ(f.getVelocityAt(0.5), QEL_UNSET);
    EXPECT_EQ(f.getTangentAt(0.5), QEL_UNSET);
    EXPECT_EQ(f.getCurvePointAt(0.5, 2).getDerivativeDepth(), -1);
    // The two unset values differ by 0, yet nothing was evaluated.
    EXPECT_FALSE(f.isClosed(0.0));
    // Even a huge tolerance must not turn a failed evaluation into a closed curve.
    EXPECT_FALSE(f.isClosed(1e300));
    EXPECT_EQ(f.getSeamContinuity(1.0), -1);

    EXPECT_FALSE(f.isLine());
    EXPECT_EQ(f.getDimension(), 1);
    EXPECT_STREQ(QEL_Curve1d::ClassName(), "QEL_Curve1d");
    EXPECT_TRUE(f.IsAKindOf("QEL_Geometry1d"));
    // Evaluation still fails at this point, but the search needs only the list and the domain, so
    // it returns the domain end.
    EXPECT_EQ(f.getNextDiscontinuity(0.5, 0, false, false), 2.0);
}

// (r cos t, r sin t): curvature 1 / r.
struct Circle2d : QEL_TestCurve2d {
    Circle2d()
    {
        // Radius 0.5 gives curvature 2 and, at unit angular rate, speed 0.5, so a mix-up of radius
        // and curvature would show.
        setCircle(0.5, 1.0);
        domain = QEL_Interval(0.0, 2.0 * kPi);
    }
};

TEST(Curve2dInterface, EvaluationCurvatureAndClosedness)
{
    Circle2d c;
    QEL_Curve2d const& curve = c;
    const double t = 1.1;
    expectNear(curve.getTangentAt(t), QEL_2dVector(-std::sin(t), std::cos(t)));
    EXPECT_NEAR(curve.getCurvatureAt(t), 2.0, 1e-12);
    expectNear(curve.getCurvatureVectorAt(t), -2.0 * QEL_2dVector(std::cos(t), std::sin(t)));
    EXPECT_NEAR(curve.getSpeedAt(t), 0.5, 1e-15);

    // Both ends from below.
    c.clearLog();
    EXPECT_TRUE(curve.isClosed(1e-12));
    ASSERT_EQ(c.evaluations.size(), 2u);
    EXPECT_EQ(c.evaluations[0].side, QEL_LIMIT_FROM_BELOW);
    EXPECT_EQ(c.evaluations[1].side, QEL_LIMIT_FROM_BELOW);
    c.clearLog();
    curve.getPointAtStart();
    // Asking for the start point uses the limit from above, although the closedness check takes
    // the same end from below.
    EXPECT_EQ(c.evaluations[0].side, QEL_LIMIT_FROM_ABOVE);

    c.failing = true;
    EXPECT_FALSE(curve.isClosed(1.0));
    EXPECT_EQ(curve.getTangentAt(t), QEL_2dVector::Unset);
    EXPECT_EQ(curve.getCurvatureAt(t), QEL_UNSET);
    QEL_2dPoint p;
    QEL_2dVector d1;
    EXPECT_FALSE(curve.evalDeriv1At(t, p, d1));
    EXPECT_EQ(p, QEL_2dPoint::Unset);
    EXPECT_EQ(d1, QEL_2dVector::Unset);
    // This depends on the curve being valid, not on whether it can be evaluated, so it succeeds
    // while evaluation fails.
    EXPECT_TRUE(c.removeArtificialWeights());
    EXPECT_STREQ(QEL_Curve2d::ClassName(), "QEL_Curve2d");
    EXPECT_EQ(curve.getDimension(), 2);
}

TEST(Curve2dInterface, SingularTangentFallsBackToTheFirstAxis)
{
    QEL_TestCurve2d c;
    // (t^2, 0): d1 = 0 at t = 0, d2 = (2, 0); inside the domain, where both sides exist.
    c.domain = QEL_Interval(-1.0, 1.0);
    c.setPolynomial({{0.0, 0.0}, {0.0, 0.0}, {1.0, 0.0}});
    // Just before t = 0 the derivative 2 t is negative, hence the direction -x. The base version
    // is named explicitly so that it is the one under test.
    expectNear(c.QEL_Curve2d::getTangentAt(0.0, QEL_LIMIT_FROM_BELOW), QEL_2dVector(-1.0, 0.0));
    c.maxDepth = 1;
    // With depth 4 out of reach the answer is the fixed x axis, which ignores the requested side:
    // (1, 0) here against (-1, 0) above.
    EXPECT_EQ(c.QEL_Curve2d::getTangentAt(0.0, QEL_LIMIT_FROM_BELOW), QEL_2dVector::XAxis);
}

namespace {
struct IsoTyped : QEL_TestCurve2d {
    // Returned as it stands by the override below, so a test can feed any type into the side
    // lookup without building a surface.
    QEL_IsoparametricType type = QEL_ISO_NONE;
    QEL_IsoparametricType getIsoType(QEL_Surface3d_ptr const&) const override { return type; }
};

// Nothing reads the surface.
QEL_Surface3d_ptr const& noSurface()
{
    // Static because a reference is returned; it has to outlive the call.
    static const QEL_Surface3d_ptr none;
    return none;
}
} // namespace

TEST(Curve2dInterface, SurfaceSideFollowsTheIsoTypeSlot)
{
    IsoTyped c;
    struct Case {
        std::int32_t type;
        QEL_SurfaceSide side;
    };
    // Only the four boundary types name a side of the surface. The lines with a constant parameter
    // inside the domain (1 and 2) and the other values give none.
    for (Case k : {Case{5, QEL_SIDE_U_MIN}, Case{9, QEL_SIDE_U_MAX}, Case{6, QEL_SIDE_V_MIN}, Case{10, QEL_SIDE_V_MAX},
                   Case{0, QEL_SIDE_NONE}, Case{1, QEL_SIDE_NONE}, Case{2, QEL_SIDE_NONE}, Case{13, QEL_SIDE_NONE}}) {
        c.type = static_cast<QEL_IsoparametricType>(k.type);
        EXPECT_EQ(c.getSurfaceSide(noSurface()), k.side) << k.type;
    }
}

TEST(Curve2dInterface, IsoTypeOfStraightParameterLines)
{
    const QEL_Interval uDomain(0.0, 1.0);
    const QEL_Interval vDomain(0.0, 2.0);
    struct Case {
        QEL_2dPoint from;
        QEL_2dPoint to;
        bool linear;
        bool surface;
        std::int32_t expected;
    };
    // A straight curve with constant u gives 5 at u = 0, 9 at u = 1 and 1 in between; constant v
    // gives 6, 10 and 2 in the same way. Direction does not matter, and a drift of 1e-9 still
    // counts as constant. A curve not reported as linear gives 0 even if its ends fit, and so does
    // a slanted one.
    const Case cases[] = {
        {{0.0, 0.2}, {0.0, 0.9}, true, true, 5},   {{1.0, 0.2}, {1.0, 0.9}, true, true, 9},
        {{0.5, 0.2}, {0.5, 0.9}, true, true, 1},   {{0.1, 0.0}, {0.8, 0.0}, true, true, 6},
        {{0.1, 2.0}, {0.8, 2.0}, true, true, 10},  {{0.1, 1.0}, {0.8, 1.0}, true, true, 2},
        {{0.0, 0.2}, {0.0, 0.9}, false, true, 0},  {{0.0, 0.2}, {0.3, 0.9}, true, true, 0},
        {{0.0, 0.2}, {0.0, 0.9}, true, false, 1},  {{0.1, 0.0}, {0.8, 0.0}, true, false, 2},
        {{1.0, 0.9}, {1.0, 0.2}, true, true, 9},   {{1e-9, 0.2}, {0.0, 0.9}, true, true, 5},
    };
    for (Case const& k : cases) {
        QEL_TestCurve2d c;
        c.linear = k.linear;
        // Runs from one end to the other as from + t * (to - from), so t = 0 and t = 1 give the
        // two points of the case.
        c.setPolynomial({{k.from.x, k.from.y}, {k.to.x - k.from.x, k.to.y - k.from.y}});
        const QEL_IsoparametricType type =
            qel_detail::getIsoType(c, k.surface ? &uDomain : nullptr, k.surface ? &vDomain : nullptr);
        EXPECT_EQ(type, k.expected) << k.from.x << "," << k.from.y << " -> " << k.to.x << "," << k.to.y;
        EXPECT_EQ(QEL_getSurfaceSideOf(type), QEL_getSurfaceSideOf(static_cast<QEL_IsoparametricType>(k.expected)));
    }

    QEL_TestCurve2d failing;
    failing.linear = true;
    failing.failing = true;
    // The curve claims to be linear, but its points cannot be evaluated, so no type may be
    // reported.
    EXPECT_EQ(qel_detail::getIsoType(failing, &uDomain, &vDomain), QEL_ISO_NONE);
}
