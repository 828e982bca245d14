/*
 * Checks the simultaneous approximation of several chains on one common knot vector. The tests put
 * their chains, tolerances and optional callbacks into the Fit fixture, whose run hands them to
 * approxChainsSimultaneously, and then compare the returned curves and knots with values known in
 * advance. Expected knots are worked out by hand, and distances are measured against exact circles
 * or the input chains. The callbacks and pointers in the input refer to locals of the test, so
 * these locals have to outlive the call to run.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ChainTestCurves.h"
#include "qel/curves/CurveOnCurve3d.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/utils/ConstructionUtils.h"
#include "qel/utils/DistUtils.h"
#include "qel/operators/Curve3dApproxOperator.h"
#include "qel/operators/detail/ChainApproximation.h"
#include "qel/operators/detail/ChainCoupling.h"

namespace {

using chain_test::kPi;

// A cubic curve on the given inner knots over [t0, t1], control points on a wave.
QEL_Curve3d_ptr cubic(std::vector<double> const& inner, double y, double t0 = 0.0, double t1 = 1.0)
{
    QEL_ListOfDouble values;
    QEL_ListOfSizeType mult;
    // The end knots get multiplicity 3, equal to the degree, which clamps the curve; the simple
    // inner knots keep it C2. With inner knots {0.5} the multiplicities add up to 7 and the curve
    // has 5 control points.
    values.Append(t0);
    mult.Append(3);
    for (double t : inner) {
        // Inner knots are relative positions, not parameters: 0.25 on [2, 4] becomes 2 + 0.25 * 2
        // = 2.5. Chains on different domains can therefore be given the same relative knots.
        values.Append(t0 + t * (t1 - t0));
        mult.Append(1);
    }
    values.Append(t1);
    mult.Append(3);
    QEL_KnotVector k(3, values, mult);
    ListOfQEL_3dPoint points;
    for (std::size_t i = 0; i < k.getControlPointCount(); ++i)
        points.Append(QEL_3dPoint(static_cast<double>(i), y, std::sin(1.3 * static_cast<double>(i))));
    QEL_NurbsCurve3d_ptr c;
    c.Create(new QEL_NurbsCurve3d(k, &points, nullptr));
    return QEL_Curve3d_ptr(c);
}

// The curve seen through a linear mapping from [t0, t1] onto its domain [0, 1]: not NURBS, so no
// rational weights reproduce it exactly.
QEL_Curve3d_ptr polynomialView(QEL_Curve3d_ptr const& c, double t0 = 0.0, double t1 = 1.0)
{
    QEL_ListOfDouble from;
    from.Append(t0);
    from.Append(t1);
    QEL_ListOfDouble unit;
    unit.Append(0.0);
    unit.Append(1.0);
    QEL_Curve1d_ptr identity;
    // The mapping takes t0 to 0 and t1 to 1, so the view is evaluated on [t0, t1] while the curve
    // beneath it stays on [0, 1].
    QEL_ConstructionUtils::constructC1ParameterMapping(from, unit, false, false, identity);
    QEL_CurveOnCurve3d_ptr view;
    view.Create(new QEL_CurveOnCurve3d(identity, c));
    return QEL_Curve3d_ptr(view);
}

// Multiplicities are dropped, so a test that cares about them has to ask the knot vector itself.
// Values outside the domain are left out, and the rest come back in the knot vector's own order
// for exact comparison.
std::vector<double> distinctKnots(QEL_KnotVector const& k)
{
    QEL_ListOfDouble v;
    QEL_ListOfSizeType m;
    k.getCompressedKnotVector(v, m);
    std::vector<double> out;
    for (std::size_t j = 0; j < v.size(); ++j) {
        if (v[j] >= k.getDomain().getMin() && v[j] <= k.getDomain().getMax())
            out.push_back(v[j]);
    }
    return out;
}

// Whether the curve lies on the common knot vector, up to the domain.
bool onKnotVector(QEL_Curve3d_ptr const& c, QEL_KnotVector const& common)
{
    QEL_NurbsCurve3d_ptr n = c->getNurbsCurve(false);
    if (n.IsNull())
        return false;
    // The fitted curves may live on another domain than the common knots, so a copy is rescaled
    // first. A common knot 0.25 on [0, 1] is thus compared with 2.5 on a curve over [2, 4].
    QEL_KnotVector moved = common;
    moved.setDomain(n->getDomain());
    return n->getKnotVector().isEqual(moved, 1e-9);
}

// Bundles the input, the output and the returned values of one fit. The members keep their values
// between runs, so a test that calls run twice sees the second result on top of the state left by
// the first.
struct Fit {
    qel_detail::ChainApproxOptions options{false};
    qel_detail::ChainFitInput in;
    qel_detail::ChainFitOutput out;
    QEL_KnotVector knots;
    // Starts as true so that a later false shows that the call has written the flag.
    bool closed = true;
    ListOfQEL_Curve3d_ptr curves;

    void run(ListOfQEL_Curve3d_ptr const& chains)
    {
        // The input holds a pointer to the options of this same object, and it is set here so that
        // it refers to the Fit being run. Changes made to the options before run therefore take
        // effect.
        in.options = &options;
        in.chains = chains;
        qel_detail::approxChainsSimultaneously(in, out, knots, closed, curves);
    }
};

} // namespace

TEST(ChainApproximation, MergeToleranceClampsTheSetting)
{
    // The accepted range is 0.001 to 0.25: 0.5 is cut to the upper end, 0.1 passes unchanged and
    // 0.0005 is lifted to the lower end. With merging off, or with NaN as the setting, the lower
    // end is the result.
    EXPECT_EQ(qel_detail::mergeTolerance(true, 0.5), 0.25);
    EXPECT_EQ(qel_detail::mergeTolerance(true, 0.1), 0.1);
    EXPECT_EQ(qel_detail::mergeTolerance(true, 0.0005), 0.001);
    EXPECT_EQ(qel_detail::mergeTolerance(false, 0.1), 0.001);
    EXPECT_EQ(qel_detail::mergeTolerance(true, std::nan("")), 0.001);
}

TEST(ChainApproximation, WithoutCouplingTheKnotVectorsMergeOnTheUnitInterval)
{
    Fit fit;
    fit.options.deviationTolerance = 0.0;
    ListOfQEL_Curve3d_ptr chains;
    chains.Append(cubic({0.5}, 0.0));
    // The inner knot lies at 2.5 on [2, 4], which is 0.25 in relative terms. Together with 0.5
    // from the first chain this gives the common knots 0, 0.25, 0.5 and 1.
    chains.Append(cubic({0.25}, 1.0, 2.0, 4.0));
    fit.run(chains);
    EXPECT_FALSE(fit.closed);
    EXPECT_EQ(distinctKnots(fit.knots), (std::vector<double>{0.0, 0.25, 0.5, 1.0}));
    EXPECT_EQ(fit.knots.getDegree(), 3u);
    // Tolerance 0: each chain fitted once; each lies in the refined space, so it comes back.
    EXPECT_EQ(fit.out.fits, 2u);
    ASSERT_EQ(fit.curves.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        ASSERT_TRUE(fit.curves[i].IsValid());
        EXPECT_TRUE(onKnotVector(fit.curves[i], fit.knots));
        // Sampling on the input chain's own domain also checks that the result keeps it: the
        // second curve has to agree with its chain at equal parameters over [2, 4], not just in
        // shape.
        const QEL_Interval d = chains[i]->getDomain();
        for (int k = 0; k <= 40; ++k) {
            const double t = d.getMin() + (d.getMax() - d.getMin()) * k / 40.0;
            EXPECT_LT(fit.curves[i]->getPointAt(t).Dist(chains[i]->getPointAt(t)), 1e-9);
        }
    }
}

TEST(ChainApproximation, LeadingChainGivesItsKnots)
{
    for (bool blendRules : {false, true}) {
        Fit fit;
        fit.options.deviationTolerance = 1e-6;
        ListOfQEL_Curve3d_ptr chains;
        chains.Append(cubic({0.3, 0.6}, 0.0, 2.0, 4.0));
        chains.Append(cubic({0.5}, 1.0, 2.0, 4.0));
        ListOfQEL_Strip_ptr strips = chain_test::strips(chains);
        if (blendRules) {
            chains = qel_detail::asCurves(strips);
            // Handing over the strips is what selects the blend's behaviour in this test. The
            // input keeps a pointer, so the list must stay alive until run returns.
            fit.in.strips = &strips;
        }
        // This is an index: chain 1 leads, so its inner knot 2 + 0.5 * 2 = 3 is expected, and the
        // relative knots 0.3 and 0.6 of chain 0 must not show up.
        fit.in.leading = 1;
        fit.run(chains);
        // The duct keeps the leading rail's domain, the blend works on [0, 1].
        const std::vector<double> expected =
            blendRules ? std::vector<double>{0.0, 0.5, 1.0} : std::vector<double>{2.0, 3.0, 4.0};
        EXPECT_EQ(distinctKnots(fit.knots), expected) << blendRules;
        for (std::size_t i = 0; i < 2; ++i) {
            ASSERT_TRUE(fit.curves[i].IsValid());
            EXPECT_TRUE(onKnotVector(fit.curves[i], fit.knots));
        }
    }
}

TEST(ChainApproximation, RefinementBringsEveryArcWithinTolerance)
{
    struct Case {
        bool equallySpaced;
        bool symmetricRange;
    };
    for (Case c : {Case{false, true}, Case{true, false}, Case{false, false}}) {
        Fit fit;
        const double tol = 1e-4;
        fit.options.deviationTolerance = tol;
        fit.options.addEquallySpacedKnots = c.equallySpaced;
        fit.in.degree = 3;
        ListOfQEL_Curve3d_ptr chains;
        const double end = c.symmetricRange ? kPi : 2.0;
        // The arc is wrapped because a cubic fit can only approach a circle, which forces the
        // tolerance to be reached by adding knots.
        chains.Append(polynomialView(chain_test::arc(0.0, 1.0, 0.0, end, 0.0, 1.0)));
        chains.Append(polynomialView(chain_test::arc(1.0, 2.0, 0.0, end, 0.0, 1.0)));
        fit.run(chains);
        ASSERT_TRUE(fit.knots.isValid(false));
        EXPECT_GT(fit.knots.getSpanCount(), 2u);
        const double radius[2] = {1.0, 2.0};
        for (std::size_t i = 0; i < 2; ++i) {
            ASSERT_TRUE(fit.curves[i].IsValid());
            EXPECT_TRUE(onKnotVector(fit.curves[i], fit.knots));
            // Distance to the circle, by dense sampling: a closed form.
            double worst = 0.0;
            for (int k = 0; k <= 400; ++k) {
                const QEL_3dPoint p = fit.curves[i]->getPointAt(k / 400.0);
                // The inner hypot gives the distance from the z axis, the outer one joins the
                // radial and the height error. A point (1.03, 0, 0.04) against the circle of
                // radius 1 at z = 0 is off by hypot(0.03, 0.04) = 0.05.
                const double off = std::hypot(std::hypot(p.x, p.y) - radius[i], p.z - static_cast<double>(i));
                worst = std::max(worst, off);
            }
            EXPECT_LT(worst, 1.05 * tol) << c.equallySpaced << c.symmetricRange;
            EXPECT_LE(fit.out.maxDeviation[0], 1.05 * tol);
        }
    }
}

TEST(ChainApproximation, LeadingRailRefinesOnItsOwnDomain)
{
    // The duct keeps the leading rail's domain [2, 4]: the place of largest deviation must be
    // looked up there, not on [0, 1].
    Fit fit;
    const double tol = 1e-4;
    fit.options.deviationTolerance = tol;
    fit.in.degree = 3;
    fit.in.leading = 0;
    ListOfQEL_Curve3d_ptr chains;
    chains.Append(polynomialView(chain_test::arc(0.0, 1.0, 0.0, 2.0, 0.0, 1.0), 2.0, 4.0));
    chains.Append(polynomialView(chain_test::arc(1.0, 2.0, 0.0, 2.0, 0.0, 1.0)));
    fit.run(chains);
    EXPECT_EQ(fit.knots.getDomain().getMin(), 2.0);
    EXPECT_EQ(fit.knots.getDomain().getMax(), 4.0);
    ASSERT_GT(fit.knots.getSpanCount(), 2u);
    ASSERT_TRUE(fit.curves[0].IsValid());
    double worst = 0.0;
    for (int k = 0; k <= 400; ++k) {
        // The steps of 1/200 run from 2 to 4, the whole domain of the leading rail. Sampling from
        // 0 to 1 would miss it altogether.
        const QEL_3dPoint p = fit.curves[0]->getPointAt(2.0 + k / 200.0);
        worst = std::max(worst, std::hypot(std::hypot(p.x, p.y) - 1.0, p.z));
    }
    EXPECT_LT(worst, 1.05 * tol);
    ASSERT_TRUE(fit.curves[1].IsValid());
    EXPECT_TRUE(onKnotVector(fit.curves[1], fit.knots));
}

TEST(ChainApproximation, SymmetricChainsGetMirroredKnots)
{
    for (bool equallySpaced : {false, true}) {
        Fit fit;
        const double tol = 1e-5;
        fit.options.deviationTolerance = tol;
        fit.options.addEquallySpacedKnots = equallySpaced;
        fit.in.degree = 3;
        ListOfQEL_Curve3d_ptr chains;
        for (double h : {1.0, 2.5}) {
            // One quintic span, mirror-symmetric about x = 0 (its parameter runs backwards there).
            ListOfQEL_3dPoint points;
            // Mirrored control points put the middle of the curve on x = 0 at parameter 0.5. The
            // height h also serves as z, so the two chains differ in shape and position but share
            // the symmetry.
            for (QEL_3dPoint p : {QEL_3dPoint(-2, 0, 0), QEL_3dPoint(-1.5, h, 0), QEL_3dPoint(-0.5, 2 * h, 0),
                                  QEL_3dPoint(0.5, 2 * h, 0), QEL_3dPoint(1.5, h, 0), QEL_3dPoint(2, 0, 0)})
                points.Append(QEL_3dPoint(p.x, p.y, h));
            QEL_NurbsCurve3d_ptr c;
            c.Create(new QEL_NurbsCurve3d());
            ASSERT_TRUE(c->createClampedUniformCurve(5, points, QEL_Interval(0, 1)));
            chains.Append(QEL_Curve3d_ptr(c));
        }
        fit.run(chains);
        ASSERT_GT(fit.knots.getSpanCount(), 1u);
        // A symmetric knot vector on [0, 1] holds 1 - u for each knot u. Asking for more than one
        // span beforehand matters, since a single span would be symmetric without any refinement.
        EXPECT_TRUE(fit.knots.isSymmetric(1e-9)) << equallySpaced;
        for (std::size_t i = 0; i < 2; ++i) {
            ASSERT_TRUE(fit.curves[i].IsValid());
            EXPECT_TRUE(onKnotVector(fit.curves[i], fit.knots));
            double worst = 0.0;
            for (int k = 0; k <= 200; ++k) {
                QEL_3dPoint foot;
                double dist = 0.0;
                // The nearest point on the chain is used, so a shift along the curve does not
                // count as an error and the check is on shape alone.
                QEL_DistUtils::closestPoint(fit.curves[i]->getPointAt(k / 200.0), chains[i], foot, nullptr, &dist,
                                            nullptr);
                worst = std::max(worst, dist);
            }
            EXPECT_LT(worst, 1.05 * tol) << equallySpaced;
        }
    }
}

TEST(ChainApproximation, GivenCouplingPointsMeetOnOneCrossLine)
{
    // Rail 0 runs fast to x = 3 on [0, 1] and slowly on, with a kink, on [1, 2]; rail 1 is
    // uniform.
    ListOfQEL_3dPoint corners;
    corners.Append(QEL_3dPoint(0, 0, 0));
    corners.Append(QEL_3dPoint(3, 0, 0));
    corners.Append(QEL_3dPoint(10, 2, 0));
    QEL_NurbsCurve3d_ptr rail0;
    rail0.Create(new QEL_NurbsCurve3d());
    // Three corners at degree 1 on [0, 2] put the kink at parameter 1, the relative position 0.5.
    // On the straight rail x = 3 lies at 0.3.
    ASSERT_TRUE(rail0->createClampedUniformCurve(1, corners, QEL_Interval(0, 2)));
    ListOfQEL_Curve3d_ptr chains;
    chains.Append(QEL_Curve3d_ptr(rail0));
    chains.Append(chain_test::line(QEL_3dPoint(0, 1, 0), QEL_3dPoint(10, 1, 0)));
    Fit fit;
    fit.options.deviationTolerance = 1e-4;
    ListOfQEL_3dPoint at;
    at.Append(QEL_3dPoint(3, 0, 0));
    ListOfQEL_3dPoint at1;
    at1.Append(QEL_3dPoint(3, 1, 0));
    fit.options.couplingPoints.Append(at);
    fit.options.couplingPoints.Append(at1);
    // The lambda captures by reference, so the coupling is computed during run from the chains and
    // points as they are then.
    fit.in.couplingParameters = [&](ListOfQEL_KnotVector const& k, ListOfQEL_ListOfDouble& c) {
        qel_detail::couplingParameters(chains, fit.options.couplingPoints, k, c);
    };
    fit.run(chains);
    // The common coupling parameter is the mean of the relative positions 0.5 and 0.3.
    const std::vector<double> knots = distinctKnots(fit.knots);
    ASSERT_EQ(knots.size(), 3u);
    EXPECT_NEAR(knots[1], 0.4, 1e-12);
    for (std::size_t i = 0; i < 2; ++i) {
        ASSERT_TRUE(fit.curves[i].IsValid());
        const QEL_Interval d = fit.curves[i]->getDomain();
        // Reaching x = 3 here takes a reparametrization: at relative position 0.4 the original
        // rail 0 is at t = 0.8 with x = 2.4, and rail 1 is at x = 4.
        const double t = d.getMin() + 0.4 * (d.getMax() - d.getMin());
        EXPECT_NEAR(fit.curves[i]->getPointAt(t).x, 3.0, 1e-3) << i;
    }
}

TEST(ChainApproximation, SplitKnotsOfRailsAreReportedAndMadeC0)
{
    for (bool splitApproximation : {false, true}) {
        Fit fit;
        fit.options.deviationTolerance = 0.0;
        fit.options.avoidMultipleKnots = true;
        fit.in.splitApproximation = splitApproximation;
        ListOfQEL_Curve3d_ptr chains;
        chains.Append(cubic({0.5}, 0.0));
        // The chain has knots at 2.5 and 3. Its link at 3 and the link at 0.5 of the first chain
        // share the relative position 0.5, so one common split is reported instead of two.
        chains.Append(cubic({0.25, 0.5}, 1.0, 2.0, 4.0));
        ListOfQEL_ListOfDouble links;
        QEL_ListOfDouble l0;
        l0.Append(0.5);
        QEL_ListOfDouble l1;
        l1.Append(3.0);
        links.Append(l0);
        links.Append(l1);
        fit.in.splitParameters = [&](ListOfQEL_KnotVector& k, ListOfQEL_ListOfDouble& out) {
            qel_detail::splitParameters(links, QEL_ListOfBool(), true, false, k, out);
        };
        QEL_ListOfDouble splitU;
        fit.out.splitParametersU = &splitU;
        fit.run(chains);
        ASSERT_EQ(splitU.size(), 1u);
        EXPECT_EQ(splitU[0], 0.5);
        // Multiplicity 3 equals the degree and lowers the continuity at the split to C0. This
        // holds although avoidMultipleKnots is set; without split approximation the knot stays
        // simple.
        EXPECT_EQ(fit.knots.getKnotValueMultiplicity(0.5), splitApproximation ? 3u : 1u);
        for (std::size_t i = 0; i < 2; ++i) {
            ASSERT_TRUE(fit.curves[i].IsValid());
            EXPECT_TRUE(onKnotVector(fit.curves[i], fit.knots));
        }
    }
}

TEST(ChainApproximation, BadInputGivesEmptyResults)
{
    Fit fit;
    ListOfQEL_Curve3d_ptr chains;
    fit.run(chains);
    EXPECT_EQ(fit.curves.size(), 0u);
    chains.Append(QEL_Curve3d_ptr());
    fit.run(chains);
    // A null chain keeps its place as a null result, so results can still be matched to chains by
    // index.
    ASSERT_EQ(fit.curves.size(), 1u);
    EXPECT_TRUE(fit.curves[0].IsNull());
    EXPECT_FALSE(fit.closed);
    qel_detail::ChainFitInput none;
    qel_detail::ChainFitOutput out;
    QEL_KnotVector k;
    // A fresh flag is needed because the one in fit has already been written by the earlier runs.
    // This input has neither options nor chains set.
    bool closed = true;
    ListOfQEL_Curve3d_ptr curves;
    qel_detail::approxChainsSimultaneously(none, out, k, closed, curves);
    EXPECT_FALSE(closed);
}
