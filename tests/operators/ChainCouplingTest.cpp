/*
 * Checks how places on several chains are paired into couplings and how link parameters become
 * knots. Given points are projected to parameters, snapped to knots and paired by rank, while
 * automatic coupling pairs links by index when the rails are alike and cuts them with sections
 * when they are not. Most tests use straight chains along x, so that an expected parameter or
 * crossing can be read off the x coordinate. The remaining tests cover raising the number of
 * segments of a surface and the option setters shared by the blend and duct creators.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "ApproxTestSurfaces.h"
#include "ChainTestCurves.h"
#include "qel/operators/BlendSurfaceCreator.h"
#include "qel/operators/DuctSurfaceCreator.h"
#include "qel/operators/detail/ChainCoupling.h"

namespace {

using chain_test::line;

// A straight chain of length 10 along x: parameter t is the point (10 t, 0, 0).
QEL_Curve3d_ptr xLine() { return line(QEL_3dPoint(0, 0, 0), QEL_3dPoint(10, 0, 0)); }

// Builds a degree 1 knot vector with simple knots. At degree 1 a multiplicity of 1 is enough to
// clamp the ends, so the list gives the span borders directly.
QEL_KnotVector knots(std::vector<double> const& values)
{
    QEL_ListOfDouble v;
    QEL_ListOfSizeType m;
    for (std::size_t k = 0; k < values.size(); ++k) {
        v.Append(values[k]);
        m.Append(1);
    }
    return QEL_KnotVector(1, v, m);
}

// The offset moves the points sideways in y, off the chain, while their projection keeps the
// parameter t.
ListOfQEL_3dPoint onXLine(std::vector<double> const& ts, double offset = 0.0)
{
    ListOfQEL_3dPoint out;
    for (double t : ts)
        out.Append(QEL_3dPoint(10 * t, offset, 0));
    return out;
}

// Copies into a standard vector so that whole lists can be compared, and printed on failure, in a
// single expectation.
std::vector<double> values(QEL_ListOfDouble const& list) { return std::vector<double>(list.Vector().begin(), list.Vector().end()); }

} // namespace

TEST(ChainCoupling, GivenPointsSnapToKnotsSortAndPairByRank)
{
    ListOfQEL_Curve3d_ptr chains;
    chains.Append(xLine());
    chains.Append(xLine());
    ListOfQEL_KnotVector kv;
    kv.Append(knots({0.0, 0.5, 1.0}));
    kv.Append(knots({0.0, 0.5, 1.0}));
    ListOfListOfQEL_3dPoint points;
    // Chain 0: three points near the knot 0.5 (the second takes 2 % of the span, the third is
    // dropped), given out of order, one 0.02 off the chain, one beyond the end, one NaN.
    ListOfQEL_3dPoint p0 = onXLine({0.8, 0.505, 0.507, 0.503, 0.2});
    // This point projects to t = 0.3. If it were accepted, 0.3 would be the second value of the
    // first chain, so the expected 0.5 in that place shows that it is rejected.
    p0.Append(QEL_3dPoint(3, 0.02, 0));
    p0.Append(QEL_3dPoint(11, 0, 0));
    p0.Append(QEL_3dPoint(std::nan(""), 0, 0));
    points.Append(p0);
    // Chain 1: descending points, two fewer usable ones.
    points.Append(onXLine({0.9, 0.3, 0.1}));
    ListOfQEL_ListOfDouble out;
    qel_detail::couplingParameters(chains, points, kv, out);
    ASSERT_EQ(out.size(), 2u);
    const std::vector<double> first = values(out[0]);
    const std::vector<double> second = values(out[1]);
    // Pairing by rank stops with the shorter list: chain 1 offers three points, so the point at
    // 0.8 on chain 0 finds no partner and is dropped.
    ASSERT_EQ(first.size(), 3u);
    ASSERT_EQ(second.size(), 3u);
    EXPECT_NEAR(first[0], 0.2, 1e-9);
    // A snapped value is the knot itself, hence the exact comparison, while projected values need
    // a tolerance. The next one sits 2 % into the span [0.5, 1]: 0.5 + 0.02 * 0.5 = 0.51.
    EXPECT_EQ(first[1], 0.5);
    EXPECT_NEAR(first[2], 0.51, 1e-12);
    EXPECT_NEAR(second[0], 0.1, 1e-9);
    EXPECT_NEAR(second[1], 0.3, 1e-9);
    EXPECT_NEAR(second[2], 0.9, 1e-9);
}

TEST(ChainCoupling, BlendKeepsTwoSidesAndMissingListsGiveNoCoupling)
{
    QEL_BlendSurfaceCreator blend;
    ListOfListOfQEL_3dPoint points;
    for (int k = 0; k < 3; ++k)
        points.Append(onXLine({0.5}));
    blend.setCouplingPoints(points);
    // The same three lists go to both creators: a blend has two sides and keeps the first two
    // sizes' worth, a duct can have more rails and keeps all three.
    EXPECT_EQ(blend.getSharedOptions().couplingPoints.size(), 2u);
    QEL_DuctSurfaceCreator duct;
    duct.setCouplingPoints(points);
    EXPECT_EQ(duct.getSharedOptions().couplingPoints.size(), 3u);

    ListOfQEL_Curve3d_ptr chains;
    chains.Append(xLine());
    chains.Append(xLine());
    ListOfQEL_KnotVector kv;
    kv.Append(knots({0.0, 1.0}));
    kv.Append(knots({0.0, 1.0}));
    ListOfListOfQEL_3dPoint one;
    one.Append(onXLine({0.5}));
    ListOfQEL_ListOfDouble out;
    // With one list of points for two chains there is nothing to pair. The output still has an
    // entry for each chain, both empty, so callers can index it by chain.
    qel_detail::couplingParameters(chains, one, kv, out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].size(), 0u);
    EXPECT_EQ(out[1].size(), 0u);
}

// Links close to a knot take over that knot, the ends of the domain are skipped, and a link away
// from the knots counts only when insertion is forced.
TEST(ChainCoupling, SplitParametersSnapInsertOrSkip)
{
    struct Case {
        bool force;
        bool reversed;
        std::vector<double> expected;
        std::size_t knotCount;
    };
    // Links 0.3 (off the knots), 0.505 (snaps to 0.5), 0.005 (snaps to the start: skipped),
    // 0.5 (a knot, already there), 1.0 (the end: skipped).
    const Case cases[] = {{false, false, {0.5}, 3}, {true, false, {0.3, 0.5}, 4}};
    for (Case const& c : cases) {
        ListOfQEL_ListOfDouble links;
        QEL_ListOfDouble l;
        for (double t : {0.3, 0.505, 0.005, 0.5, 1.0})
            l.Append(c.reversed ? -t : t);
        links.Append(l);
        QEL_ListOfBool reversed;
        reversed.Append(c.reversed);
        ListOfQEL_KnotVector kv;
        kv.Append(knots({0.0, 0.5, 1.0}));
        ListOfQEL_ListOfDouble out;
        // The knot vectors are passed for change: a forced link is added to kv[0] itself, which is
        // why the knots are counted after the call.
        qel_detail::splitParameters(links, reversed, true, c.force, kv, out);
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(values(out[0]), c.expected);
        QEL_ListOfDouble v;
        QEL_ListOfSizeType m;
        kv[0].getCompressedKnotVector(v, m);
        EXPECT_EQ(v.size(), c.knotCount);
        // The output still holds the values of the call before, so an empty list here shows that
        // it is cleared when splitting is switched off.
        qel_detail::splitParameters(links, reversed, false, c.force, kv, out);
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0].size(), 0u);
    }
    // A reversed rail's links are negated back onto its domain.
    ListOfQEL_ListOfDouble links;
    QEL_ListOfDouble l;
    l.Append(-0.5);
    links.Append(l);
    QEL_ListOfBool reversed;
    reversed.Append(true);
    ListOfQEL_KnotVector kv;
    kv.Append(knots({0.0, 0.5, 1.0}));
    ListOfQEL_ListOfDouble out;
    qel_detail::splitParameters(links, reversed, true, false, kv, out);
    EXPECT_EQ(values(out[0]), std::vector<double>{0.5});
}

TEST(ChainCoupling, RaiseSegmentsOnlyAdds)
{
    // Degree 3 with 5 control points gives two spans, degree 1 with 2 control points gives one.
    // The single span in V must stay untouched while U is raised.
    QEL_KnotVector ku(3, 5, QEL_Interval(0, 1), true);
    QEL_KnotVector kv(1, 2, QEL_Interval(0, 1), true);
    ASSERT_EQ(ku.getSpanCount(), 2u);
    struct Case {
        std::size_t wanted;
        bool intervals;
        std::size_t spans;
    };
    // Asking for 1 where there are 2 spans leaves 2, since the count is a lower bound and existing
    // knots are kept. The surface is built anew for each case because raiseSegments changes it in
    // place.
    for (Case const c : {Case{5, false, 5}, Case{2, false, 2}, Case{1, false, 2}, Case{4, true, 4}}) {
        QEL_NurbsSurface3d_ptr s = approx_test::wavySurface(ku, kv);
        const QEL_3dPoint before = s->getPointAt(0.37, 0.6);
        qel_detail::raiseSegments(QEL_PARAM_U, c.wanted, c.intervals, s);
        EXPECT_EQ(s->getSpanCount(QEL_PARAM_U), c.spans);
        EXPECT_EQ(s->getSpanCount(QEL_PARAM_V), 1u);
        // Knot insertion leaves every point in place.
        EXPECT_LT(s->getPointAt(0.37, 0.6).Dist(before), 1e-12);
    }
    // A double inner knot counts as two intervals.
    QEL_KnotVector doubled(2, 4, QEL_Interval(0, 1), true);
    // The knot 0.5 now counts twice: two spans, but three intervals. A request for 3 intervals is
    // therefore already met, and a request for 4 adds one knot, giving three spans.
    doubled.setKnotValueMultiplicity(0.5, 2);
    QEL_NurbsSurface3d_ptr s = approx_test::wavySurface(doubled, kv);
    ASSERT_EQ(s->getSpanCount(QEL_PARAM_U), 2u);
    qel_detail::raiseSegments(QEL_PARAM_U, 3, true, s);
    EXPECT_EQ(s->getSpanCount(QEL_PARAM_U), 2u);
    qel_detail::raiseSegments(QEL_PARAM_U, 4, true, s);
    EXPECT_EQ(s->getSpanCount(QEL_PARAM_U), 3u);
    // A null surface is accepted and stays null.
    QEL_NurbsSurface3d_ptr none;
    qel_detail::raiseSegments(QEL_PARAM_U, 4, false, none);
    EXPECT_TRUE(none.IsNull());
}

TEST(ChainCoupling, OrderRemovesPairsGoingBackwards)
{
    struct Case {
        std::vector<double> first, second;
        std::vector<double> keptFirst, keptSecond;
    };
    // After sorting along the first chain, the second chain must increase too. Which pair goes
    // depends on where the conflict shows up, as the last two cases tell.
    const Case cases[] = {
        // Unsorted input comes out sorted along the first chain.
        {{0.6, 0.2, 0.4}, {0.7, 0.1, 0.5}, {0.2, 0.4, 0.6}, {0.1, 0.5, 0.7}},
        // The third pair goes backwards: it goes.
        {{0.2, 0.4, 0.6}, {0.3, 0.5, 0.4}, {0.2, 0.4}, {0.3, 0.5}},
        // Found at the second pair: the first pair goes.
        {{0.2, 0.4, 0.6}, {0.5, 0.3, 0.7}, {0.4, 0.6}, {0.3, 0.7}},
    };
    for (Case const& c : cases) {
        ListOfQEL_ListOfDouble parameters(2);
        ListOfListOfQEL_3dPoint points(2);
        // Both lists need their two entries before parameters[0] and points[0] are indexed below.
        parameters.resize(2);
        points.resize(2);
        for (std::size_t k = 0; k < c.first.size(); ++k) {
            parameters[0].Append(c.first[k]);
            parameters[1].Append(c.second[k]);
            // The x coordinate repeats the parameter, so the final loop can tell whether points
            // were moved and removed together with their parameters.
            points[0].Append(QEL_3dPoint(c.first[k], 0, 0));
            points[1].Append(QEL_3dPoint(c.second[k], 1, 0));
        }
        qel_detail::orderCouplings(points, parameters);
        EXPECT_EQ(values(parameters[0]), c.keptFirst);
        EXPECT_EQ(values(parameters[1]), c.keptSecond);
        for (std::size_t k = 0; k < points[1].size(); ++k)
            EXPECT_EQ(points[1][k].x, parameters[1][k]);
    }
}

TEST(ChainCoupling, SimilarStripsCoupleTheirLinksByIndex)
{
    ListOfListOfQEL_Strip_ptr chains;
    chains.Append(chain_test::strips(chain_test::polygon(
        {QEL_3dPoint(0, 0, 0), QEL_3dPoint(1, 0, 0), QEL_3dPoint(2, 0, 0), QEL_3dPoint(3, 0, 0)})));
    // Pieces 1 % longer: still alike.
    chains.Append(chain_test::strips(chain_test::polygon(
        {QEL_3dPoint(0, 1, 0), QEL_3dPoint(1.01, 1, 0), QEL_3dPoint(2.02, 1, 0), QEL_3dPoint(3.03, 1, 0)})));
    QEL_BlendSurfaceCreator blend;
    blend.setInputStrips(chains, chain_test::kNone);
    ListOfListOfQEL_3dPoint points;
    ListOfQEL_ListOfDouble parameters;
    blend.getAutoCouplingPoints(points, parameters);
    ASSERT_EQ(parameters.size(), 2u);
    ASSERT_EQ(parameters[0].size(), 2u);
    ASSERT_EQ(parameters[1].size(), 2u);
    // Coupling by index pairs the links at x = 1 and x = 1.01, and those at x = 2 and x = 2.02.
    // Sections at constant x would give other parameters on one of the chains, so matching the
    // link parameters on both proves the pairing.
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_NEAR(parameters[i][0], blend.getLinkParameters()[i][0], 1e-9);
        EXPECT_NEAR(parameters[i][1], blend.getLinkParameters()[i][1], 1e-9);
        EXPECT_LT(points[i][0].Dist(blend.getLinkPoints()[i][0]), 1e-9);
    }
}

TEST(ChainCoupling, UnlikeRailsCoupleThroughSections)
{
    // Rail 0 breaks at x = 1 and 2, rail 1 at x = 1 and 2.5 (straight, parallel): the pieces
    // differ, the sections pair x = 1 with its candidate and cut each other rail at the
    // remaining breaks.
    ListOfListOfQEL_Curve3d_ptr chains;
    chains.Append(chain_test::polygon(
        {QEL_3dPoint(0, 0, 0), QEL_3dPoint(1, 0, 0), QEL_3dPoint(2, 0, 0), QEL_3dPoint(3, 0, 0)}));
    chains.Append(chain_test::polygon(
        {QEL_3dPoint(0, 2, 0), QEL_3dPoint(1, 2, 0), QEL_3dPoint(2.5, 2, 0), QEL_3dPoint(3, 2, 0)}));
    for (bool blendRules : {false, true}) {
        ListOfQEL_Curve3d_ptr rails;
        ListOfQEL_ListOfDouble links;
        for (std::size_t i = 0; i < 2; ++i) {
            // Joins the pieces into one rail. The link parameters are the places on this rail
            // where pieces meet, so they can be read only after a successful run.
            QEL_Curve3dConnectOperator connect;
            connect.setInputList(chains[i]);
            ASSERT_TRUE(connect.run());
            rails.Append(connect.getResult(0));
            QEL_ListOfDouble l;
            connect.getResultLinkParameters(l, 0);
            links.Append(l);
        }
        qel_detail::AutoCouplingOptions options;
        options.blendRules = blendRules;
        ListOfListOfQEL_3dPoint points;
        ListOfQEL_ListOfDouble parameters;
        if (blendRules) {
            qel_detail::autoCoupling(chain_test::strips(rails), links, options, points, parameters);
        } else {
            qel_detail::autoCoupling(rails, links, options, points, parameters);
        }
        ASSERT_EQ(parameters.size(), 2u);
        // The breaks are at 1 and 2 on one rail and at 1 and 2.5 on the other. The shared break at
        // 1 counts once, which leaves the three pairs 1, 2 and 2.5.
        ASSERT_EQ(parameters[0].size(), 3u) << blendRules;
        ASSERT_EQ(parameters[1].size(), 3u);
        const double xs[3] = {1.0, 2.0, 2.5};
        for (std::size_t k = 0; k < 3; ++k) {
            // Sections are planes x = const through straight pieces along x.
            EXPECT_NEAR(points[0][k].x, xs[k], 1e-6);
            EXPECT_NEAR(points[1][k].x, xs[k], 1e-6);
            // Points and parameters are returned separately, so evaluating the rail at a parameter
            // has to give the point stored under the same index.
            for (std::size_t i = 0; i < 2; ++i)
                EXPECT_LT(rails[i]->getPointAt(parameters[i][k]).Dist(points[i][k]), 1e-9);
        }
        EXPECT_LT(parameters[1][0], parameters[1][1]);
        EXPECT_LT(parameters[1][1], parameters[1][2]);
    }
}

TEST(ChainCoupling, SectionsTakeTheCrossingNearestTheirCandidate)
{
    // Rail 1, one degree-1 curve, crosses the plane x = 1 three times: at y = 6, about 4.67 and 2.
    // The section through rail 0's break at (1, 0, 0) takes the nearest, (1, 2, 0), not the first
    // along rail 1. Rail 1's corners (parameters 1/3 and 2/3) are its links; their sections miss
    // rail 0.
    QEL_Curve3dConnectOperator connect;
    connect.setInputList(chain_test::polygon(
        {QEL_3dPoint(0, 0, 0), QEL_3dPoint(1, 0, 0), QEL_3dPoint(2, 0, 0), QEL_3dPoint(3, 0, 0)}));
    ASSERT_TRUE(connect.run());
    ListOfQEL_Curve3d_ptr rails;
    rails.Append(connect.getResult(0));
    // The middle piece runs from (1.5, 6) to (0, 2) and passes x = 1 after a third of its length,
    // at y = 6 - 4/3, about 4.67. The last piece passes x = 1 at parameter 2/3 + 1/9 = 7/9.
    rails.Append(chain_test::pieces(
        {{QEL_3dPoint(0, 6, 0), QEL_3dPoint(1.5, 6, 0), QEL_3dPoint(0, 2, 0), QEL_3dPoint(3, 2, 0)}})[0]);
    ListOfQEL_ListOfDouble links(2);
    QEL_ListOfDouble l;
    connect.getResultLinkParameters(l, 0);
    links.Append(l);
    l = QEL_ListOfDouble();
    l.Append(1.0 / 3.0);
    l.Append(2.0 / 3.0);
    links.Append(l);
    ASSERT_LT(rails[1]->getPointAt(1.0 / 3.0).Dist(QEL_3dPoint(1.5, 6, 0)), 1e-12);
    ListOfListOfQEL_3dPoint points;
    ListOfQEL_ListOfDouble parameters;
    qel_detail::autoCoupling(rails, links, qel_detail::AutoCouplingOptions(), points, parameters);
    ASSERT_EQ(parameters.size(), 2u);
    ASSERT_EQ(parameters[1].size(), 2u);
    EXPECT_LT(points[0][0].Dist(QEL_3dPoint(1, 0, 0)), 1e-9);
    EXPECT_LT(points[1][0].Dist(QEL_3dPoint(1, 2, 0)), 1e-6);
    // For the break at x = 2 there is no choice: only the last piece of rail 1 reaches that far,
    // so the plane meets it once, at y = 2.
    EXPECT_LT(points[1][1].Dist(QEL_3dPoint(2, 2, 0)), 1e-6);
    for (std::size_t k = 0; k < 2; ++k)
        EXPECT_LT(rails[1]->getPointAt(parameters[1][k]).Dist(points[1][k]), 1e-9);
}

TEST(ChainCoupling, FewerThanTwoChainsOrNoCandidatesGiveEmptyLists)
{
    QEL_DuctSurfaceCreator duct;
    ListOfListOfQEL_Curve3d_ptr chains;
    chains.Append(chain_test::polygon({QEL_3dPoint(0, 0, 0), QEL_3dPoint(1, 0, 0), QEL_3dPoint(2, 0, 0)}));
    duct.setInputCurves(chains, chain_test::kNone);
    ListOfListOfQEL_3dPoint points;
    ListOfQEL_ListOfDouble parameters;
    duct.getAutoCouplingPoints(points, parameters);
    // The polygon has one link, but a single rail has no partner. The result keeps one entry for
    // the rail, and that entry is empty.
    ASSERT_EQ(parameters.size(), 1u);
    EXPECT_EQ(parameters[0].size(), 0u);
    // A rail without links beside one with a link: one has no candidate, nothing couples.
    chains.Append(chain_test::polygon({QEL_3dPoint(0, 1, 0), QEL_3dPoint(2, 1, 0)}));
    duct.setInputCurves(chains, chain_test::kNone);
    duct.getAutoCouplingPoints(points, parameters);
    // The lists are reused from the call before and must now have grown to two entries, both
    // without couplings.
    ASSERT_EQ(parameters.size(), 2u);
    EXPECT_EQ(parameters[0].size(), 0u);
    EXPECT_EQ(points[1].size(), 0u);
}

TEST(ChainCoupling, SharedSettersStoreOrIgnore)
{
    QEL_BlendSurfaceCreator blend;
    QEL_DuctSurfaceCreator duct;
    // Both creators are addressed through their common base, so the same calls and expectations
    // apply to the two of them.
    for (qel_detail::ChainApproxSetters* c :
         {static_cast<qel_detail::ChainApproxSetters*>(&blend), static_cast<qel_detail::ChainApproxSetters*>(&duct)}) {
        c->setCorrelationType(QEL_ApproxUtils::ArcLengthFlexureMixture, 0.3);
        // These types are refused as a whole: neither the type nor the value 0.9 sent along with
        // it may replace the pair stored above.
        for (auto ignored : {QEL_ApproxUtils::ChordLength, QEL_ApproxUtils::AngleChange,
                             QEL_ApproxUtils::TangentStretchHalfAngle, QEL_ApproxUtils::TangentStretchQuarterAngle})
            c->setCorrelationType(ignored, 0.9);
        EXPECT_EQ(c->getSharedOptions().correlationType, QEL_ApproxUtils::ArcLengthFlexureMixture);
        EXPECT_EQ(c->getSharedOptions().correlationParameter, 0.3);
        c->setKnotMerging(true, 0.5);
        c->setKnotMerging(false, -1.0);
        c->setKnotMerging(true, std::nan(""));
        EXPECT_TRUE(c->getSharedOptions().knotMerging);
        // Neither -1 nor NaN replaces the stored tolerance. The setter keeps 0.5 as given, and the
        // cut to 0.25 is made by mergeTolerance.
        EXPECT_EQ(c->getSharedOptions().knotMergingTolerance, 0.5);
        c->setSmoothingWeightsU(QEL_ApproxUtils::Weight(0.1, 0.2, 0.3));
        EXPECT_EQ(c->getSharedOptions().smoothingWeightsU.w3, 0.3);
    }
    // The defaults differ between the creators. New objects are needed here, since the loop has
    // already changed the settings of blend and duct.
    EXPECT_FALSE(QEL_BlendSurfaceCreator().getSharedOptions().knotMerging);
    EXPECT_TRUE(QEL_DuctSurfaceCreator().getSharedOptions().knotMerging);
    // The duct's one-value forms set both directions.
    duct.setLimitNSegments(7);
    duct.setAvoidMultipleKnots(true);
    // The shared options hold the value for U and the duct's own settings the one for V, so both
    // places are checked.
    EXPECT_EQ(duct.getSharedOptions().limitNSegments, 7u);
    EXPECT_EQ(duct.getSettings().limitNSegmentsV, 7u);
    EXPECT_TRUE(duct.getSharedOptions().avoidMultipleKnots);
    EXPECT_TRUE(duct.getSettings().avoidMultipleKnotsV);
}
