#include <gtest/gtest.h>

#include <cmath>

#include "ApproxTestCurves.h"
#include "qel/curves/CurveOnCurve3d.h"
#include "qel/surfacecurves/CurveOnStrip.h"
#include "qel/surfacecurves/CurveSetStrip.h"
#include "qel/operators/Curve3dApproxOperator.h"

using approx_test::gap;
using approx_test::knots;
using approx_test::nurbs;

namespace {
const double kPi = 3.141592653589793;

QEL_Curve3d_ptr fitted(QEL_Curve3d_ptr const& input, QEL_KnotVector const& target,
                       void (*configure)(QEL_Curve3dApproxOperator&) = nullptr)
{
    QEL_Curve3dApproxOperator op;
    op.setInputCurve(input);
    op.setKnotVector(target);
    if (configure)
        configure(op);
    EXPECT_TRUE(op.run());
    return op.getResult();
}

ListOfQEL_3dPoint controlPoints(QEL_Curve3d_ptr const& curve)
{
    ListOfQEL_3dPoint points;
    const QEL_NurbsCurve3d_ptr nurbs(curve);
    if (nurbs.IsValid())
        nurbs->getControlPoints(points);
    return points;
}
} // namespace

TEST(Curve3dApproxFit, OneSpanCubicInterpolatesAnArcAtThirds)
{
    const QEL_Curve3d_ptr input = approx_test::arc(2.0, 0.5 * kPi);
    const QEL_Curve3d_ptr result = fitted(input, QEL_KnotVector(3, 4, QEL_Interval(0, 1), true));
    ASSERT_TRUE(result.IsValid());
    for (double t : {0.0, 1.0 / 3.0, 2.0 / 3.0, 1.0})
        EXPECT_LT(gap(result->getPointAt(t), input->getPointAt(t)), 1e-12) << t;
    // Between the samples the cubic stays within the known error of the arc interpolation.
    EXPECT_GT(gap(result->getPointAt(0.5), input->getPointAt(0.5)), 1e-6);
    EXPECT_LT(gap(result->getPointAt(0.5), input->getPointAt(0.5)), 1e-2);
}

// A double knot at degree 2 splits the target into two segments fitted apart: each passes
// through the input at its ends, and they share the control point at the knot.
TEST(Curve3dApproxFit, FullMultiplicityKnotSeparatesTheSegments)
{
    const QEL_Curve3d_ptr input = approx_test::arc(1.0, kPi);
    const QEL_Curve3d_ptr result = fitted(input, knots(2, {0, 0.5, 1}, {2, 2, 2}));
    ASSERT_TRUE(result.IsValid());
    for (double t : {0.0, 0.5, 1.0})
        EXPECT_LT(gap(result->getPointAt(t), input->getPointAt(t)), 1e-12) << t;
    const ListOfQEL_3dPoint P = controlPoints(result);
    ASSERT_EQ(P.size(), 5u);
    EXPECT_LT(gap(P[2], input->getPointAt(0.5)), 1e-12);
    // By symmetry of the half circle about the y axis the two segments mirror each other.
    EXPECT_NEAR(P[1][0], -P[3][0], 1e-9);
    EXPECT_NEAR(P[1][1], P[3][1], 1e-9);
}

// x = t^2: relative arc length 1/4 is reached at t = 1/2, where the inner knot 1/4 lands.
TEST(Curve3dApproxFit, ArcLengthMethodCutsTheInputAtRelativeArcLength)
{
    const QEL_Curve3d_ptr input = approx_test::polynomial({{0, 0, 0}, {0, 0, 0}, {1, 0, 0}});
    QEL_Curve3dApproxOperator op;
    op.setInputCurve(input);
    op.setKnotVector(knots(1, {0, 0.25, 1}, {1, 1, 1}));
    op.setDiscMethod(QEL_ApproxUtils::RelativeArcLength, QEL_UNSET);
    ASSERT_TRUE(op.run());
    const QEL_Curve3d_ptr result = op.getResult();
    EXPECT_LT(gap(result->getPointAt(0.25), QEL_3dPoint(0.25, 0, 0)), 2e-3);
    EXPECT_LT(gap(result->getPointAt(1.0), QEL_3dPoint(1, 0, 0)), 1e-12);
}

// A curve on a NURBS carrier, or on a strip made from it, through a straight parameter curve: the
// segment is the carrier's piece, forwards and backwards, without fitting.
TEST(Curve3dApproxFit, CurveOnCurveReproducesTheCarrierPiece)
{
    const QEL_NurbsCurve3d_ptr carrier = nurbs(knots(3, {0, 0.3, 0.6, 1}, {3, 1, 1, 3}),
                                               {{0, 0, 0}, {1, 2, 0}, {2, -1, 1}, {3, 1, 0}, {4, 0, 2}, {5, 1, 1}});
    struct Case {
        double g0;
        double g1;
    };
    QEL_Strip_ptr strip;
    strip.Create(new QEL_CurveSetStrip(QEL_Curve3d_ptr(carrier)));
    for (Case c : {Case{0.2, 0.8}, Case{0.8, 0.2}}) {
        for (bool onStrip : {false, true}) {
            // The carrier itself, or a strip made from it.
            QEL_Curve3d_ptr input;
            if (onStrip)
                input.Create(new QEL_CurveOnStrip(approx_test::line1d(0, 1, c.g0, c.g1), strip));
            else
                input.Create(new QEL_CurveOnCurve3d(approx_test::line1d(0, 1, c.g0, c.g1), QEL_Curve3d_ptr(carrier)));
            QEL_KnotVector target(carrier->getKnotVector());
            ASSERT_TRUE(target.trimDomain(QEL_Interval(0.2, 0.8), 1e-9));
            if (c.g0 > c.g1) {
                ASSERT_TRUE(target.revertKnotVector());
            }
            ASSERT_TRUE(target.setDomain(QEL_Interval(0, 1)));
            const QEL_Curve3d_ptr result = fitted(input, target);
            ASSERT_TRUE(result.IsValid());
            for (int i = 0; i <= 20; ++i) {
                const double t = i / 20.0;
                EXPECT_LT(gap(result->getPointAt(t), carrier->getPointAt(c.g0 + t * (c.g1 - c.g0))), 1e-12)
                    << t << " " << onStrip;
            }
        }
    }
}

// Held samples: on a least-squares target and on a one-span target, which they send to least
// squares.
TEST(Curve3dApproxFit, InterpolationParametersAreHeld)
{
    const QEL_Curve3d_ptr input = approx_test::arc(1.0, 1.2 * kPi);
    struct Case {
        QEL_KnotVector target;
        QEL_ListOfDouble params;
    };
    const Case cases[] = {
        {QEL_KnotVector(3, 7, QEL_Interval(0, 1), true), approx_test::list({0.3, 0.55, 0.9})},
        {QEL_KnotVector(3, 4, QEL_Interval(0, 1), true), approx_test::list({0.4})},
        // A parameter on a fitting parameter (the Greville abscissa 0.5 of a symmetric target).
        {QEL_KnotVector(3, 5, QEL_Interval(0, 1), true), approx_test::list({0.5, 0.61})},
    };
    for (Case const& c : cases) {
        QEL_Curve3dApproxOperator op;
        op.setInputCurve(input);
        op.setKnotVector(c.target);
        op.setInterpolationParameters(c.params);
        ASSERT_TRUE(op.run());
        const QEL_Curve3d_ptr result = op.getResult();
        for (size_t k = 0; k < c.params.size(); ++k)
            EXPECT_LT(gap(result->getPointAt(c.params[k]), input->getPointAt(c.params[k])), 1e-10) << c.params[k];
    }
}

TEST(Curve3dApproxFit, BorderAndInnerTangentsFollowTheInput)
{
    const QEL_Curve3d_ptr input = approx_test::polynomial({{0, 0, 0}, {1, 0, 0}, {0, 3, 0}, {0, -2, 1}});
    QEL_Curve3dApproxOperator op;
    op.setInputCurve(input);
    op.setKnotVector(QEL_KnotVector(3, 6, QEL_Interval(0, 1), true));
    op.setPreserveBorderTangent(QEL_CURVE_BOTH_ENDS, true);
    op.setPreserveTangentParameters(approx_test::list({0.5}));
    ASSERT_TRUE(op.run());
    const QEL_Curve3d_ptr result = op.getResult();
    const struct {
        double t;
        QEL_LimitSide side;
    } at[] = {{0.0, QEL_LIMIT_FROM_ABOVE}, {0.5, QEL_LIMIT_FROM_ABOVE}, {1.0, QEL_LIMIT_FROM_BELOW}};
    for (auto const& a : at)
        EXPECT_LT(result->getTangentAt(a.t, a.side).Angle(input->getTangentAt(a.t, a.side)), 1e-9) << a.t;
}

// A cyclic clamped fit of a full circle is closed and gets both end legs in one direction.
TEST(Curve3dApproxFit, CyclicClampedFitAlignsTheLegsAtTheSeam)
{
    const QEL_Curve3d_ptr input = approx_test::arc(1.0, 2.0 * kPi);
    for (size_t degree : {3u, 2u}) {
        QEL_Curve3dApproxOperator op;
        op.setInputCurve(input);
        op.setKnotVector(QEL_KnotVector(degree, 9, QEL_Interval(0, 1), true));
        op.setCyclic(true);
        ASSERT_TRUE(op.run());
        const ListOfQEL_3dPoint P = controlPoints(op.getResult());
        ASSERT_EQ(P.size(), 9u);
        const size_t n = P.size();
        EXPECT_LT(gap(P[0], P[n - 1]), 1e-12) << degree;
        const QEL_3dVector end = P[n - 1] - P[n - 2];
        const QEL_3dVector start = P[1] - P[0];
        // Both legs on one line through the seam point.
        EXPECT_LT(CrossProduct(end, start).Length(), 1e-12 * end.Length() * start.Length() + 1e-14) << degree;
        EXPECT_GE(end * start, 0.0) << degree;
    }
}

// On a closed smooth input without symmetry: the seam closing turns both end legs of the fit
// into one direction and keeps their lengths' ratio; with border preservation the same fit stays
// as it is.
TEST(Curve3dApproxFit, SeamClosingKeepsTheLegRatio)
{
    ListOfQEL_3dPoint loop;
    for (QEL_3dPoint p : {QEL_3dPoint(2, 0, 0), QEL_3dPoint(1, 1.5, 0.5), QEL_3dPoint(-1, 2, 0), QEL_3dPoint(-2, 0, 1),
                          QEL_3dPoint(-1, -2, 0), QEL_3dPoint(1.5, -1, -0.5), QEL_3dPoint(2.5, -0.5, 0)})
        loop.Append(p);
    QEL_NurbsCurve3d_ptr closed;
    closed.Create(new QEL_NurbsCurve3d);
    ASSERT_TRUE(closed->createCyclicUniformCurve(3, loop, QEL_Interval(0, 1), 1e-9));
    auto legs = [&](bool preserve) {
        QEL_Curve3dApproxOperator op;
        op.setInputCurve(QEL_Curve3d_ptr(closed));
        op.setKnotVector(QEL_KnotVector(3, 9, QEL_Interval(0, 1), true));
        op.setCyclic(true);
        op.setPreserveBorder(QEL_CURVE_START, preserve);
        EXPECT_TRUE(op.run());
        return controlPoints(op.getResult());
    };
    const ListOfQEL_3dPoint open = legs(true);
    const ListOfQEL_3dPoint shut = legs(false);
    ASSERT_EQ(open.size(), 9u);
    ASSERT_EQ(shut.size(), 9u);
    const size_t n = 9;
    const QEL_3dVector openEnd = open[n - 1] - open[n - 2], openStart = open[1] - open[0];
    const QEL_3dVector shutEnd = shut[n - 1] - shut[n - 2], shutStart = shut[1] - shut[0];
    EXPECT_GT(openEnd.Angle(openStart), 1e-3);
    EXPECT_LT(shutEnd.Angle(shutStart), 1e-12);
    EXPECT_NEAR(shutEnd.Length() / shutStart.Length(), openEnd.Length() / openStart.Length(), 1e-12);
    for (size_t i : {0u, 2u, 5u, 6u, 8u})
        EXPECT_EQ(shut[i], open[i]) << i;
}

// A NURBS input with a C0 knot where its polygon runs straight, smoothed on its own knot vector:
// the result's control point at the knot lies on the line of its neighbours.
TEST(Curve3dApproxFit, KnotRepairKeepsASmoothInputSmoothAtItsC0Knot)
{
    const QEL_NurbsCurve3d_ptr input =
        nurbs(knots(2, {0, 0.5, 1}, {2, 2, 2}), {{0, 0, 0}, {1, 1, 0}, {2, 1, 0}, {3, 1, 0}, {4, 0, 0}});
    QEL_Curve3dApproxOperator op;
    op.setInputCurve(QEL_Curve3d_ptr(input));
    op.setKnotVector(input->getKnotVector());
    op.setForceApproximation(true);
    op.setSmoothingWeights(QEL_ApproxUtils::Weight(0.01, 0.0, 0.0));
    ASSERT_TRUE(op.run());
    const ListOfQEL_3dPoint P = controlPoints(op.getResult());
    ASSERT_EQ(P.size(), 5u);
    EXPECT_LT(CrossProduct(P[2] - P[1], P[3] - P[2]).Length(), 1e-12);
    EXPECT_GT((P[2] - P[1]) * (P[3] - P[2]), 0.0);
}

// Divisions, iterations and compensation each bring the fit of an unevenly parameterised input
// closer to it in space. On the Greville samples alone the fit interpolates, which iterations
// leave as it is; so they and the compensation are measured on divided samples.
TEST(Curve3dApproxFit, RefinementsBringTheFitCloser)
{
    const QEL_Curve3d_ptr input = approx_test::polynomial({{0, 0, 0}, {0.2, 0, 0}, {0, 3, 0}, {2, -2, 0}, {0, 0, 1}});
    const QEL_KnotVector target(3, 7, QEL_Interval(0, 1), true);
    using Configure = void (*)(QEL_Curve3dApproxOperator&);
    const Configure none = [](QEL_Curve3dApproxOperator&) {};
    const Configure divided = [](QEL_Curve3dApproxOperator& op) { op.setDivisions(3); };
    struct Case {
        const char* name;
        Configure base;
        Configure refined;
    };
    const Case cases[] = {
        {"divisions", none, divided},
        {"iterations", divided,
         [](QEL_Curve3dApproxOperator& op) {
             op.setDivisions(3);
             op.setIterations(3);
         }},
        {"compensation", divided,
         [](QEL_Curve3dApproxOperator& op) {
             op.setDivisions(3);
             op.setCompensation(true);
         }},
    };
    for (Case const& c : cases) {
        const double base = approx_test::spaceGap(fitted(input, target, c.base), input);
        const QEL_Curve3d_ptr result = fitted(input, target, c.refined);
        ASSERT_TRUE(result.IsValid());
        EXPECT_LT(gap(result->getPointAtStart(), input->getPointAtStart()), 1e-12) << c.name;
        EXPECT_LT(gap(result->getPointAtEnd(), input->getPointAtEnd()), 1e-12) << c.name;
        const double refined = approx_test::spaceGap(result, input);
        EXPECT_LT(refined, base) << c.name;
    }
}

// With iterations the samples of a two-point fit have no inside: the parameters stay.
TEST(Curve3dApproxFit, IterationsWithoutInnerSamplesChangeNothing)
{
    const QEL_Curve3d_ptr input = approx_test::polynomial({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    const QEL_KnotVector target(1, 2, QEL_Interval(0, 1), true);
    const QEL_Curve3d_ptr plain = fitted(input, target);
    const QEL_Curve3d_ptr iterated =
        fitted(input, target, [](QEL_Curve3dApproxOperator& op) { op.setIterations(4); });
    EXPECT_LT(approx_test::pointwiseGap(plain, iterated, QEL_Interval(0, 1)), 1e-15);
}
