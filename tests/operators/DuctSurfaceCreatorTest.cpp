/*
 * Checks how the creator joins chains of curves into rails and keeps the links and pieces of each
 * rail in step with it, and how its settings affect one another. Most tests set the input and read
 * the rails back without calling run(), so tolerances have to be set before the chains. Whenever a
 * rail is turned round or its seam is moved, its link parameters, link points and pieces must
 * follow, which one shared helper verifies. The curves handed in belong to the caller, and
 * fingerprints taken before and after show that they stay unchanged.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ChainTestCurves.h"
#include "qel/curves/PolylineCurve3d.h"
#include "qel/operators/DuctSurfaceCreator.h"
#include "qel/utils/DistUtils.h"

using namespace chain_test;

namespace {

ListOfListOfQEL_Curve3d_ptr given(std::vector<ListOfQEL_Curve3d_ptr> const& chains) { return qel_test::listOf<ListOfListOfQEL_Curve3d_ptr>(chains); }

// Every link parameter evaluates to its link point on its rail; the pieces cover consecutive
// parts of the rail's domain, each piece on the rail where the rail has the same parameter.
void expectConsistentRails(QEL_DuctSurfaceCreator const& op, double tol)
{
    // The assertions that compare sizes guard the indexing that follows. A failed one leaves only
    // this helper, and the calling test goes on.
    ListOfQEL_Curve3d_ptr rails;
    op.getAssembledCurves(rails);
    ASSERT_EQ(op.getLinkParameters().size(), rails.size());
    ASSERT_EQ(op.getPieces().size(), rails.size());
    for (std::size_t i = 0; i < rails.size(); ++i) {
        QEL_ListOfDouble const& params = op.getLinkParameters()[i];
        ListOfQEL_3dPoint const& points = op.getLinkPoints()[i];
        ASSERT_EQ(params.size(), points.size());
        for (std::size_t k = 0; k < params.size(); ++k)
            EXPECT_LT(rails[i]->getPointAt(params[k]).Dist(points[k]), tol) << i << " " << k;
        ListOfQEL_Curve3d_ptr const& pieces = op.getPieces()[i];
        const QEL_Interval domain = rails[i]->getDomain();
        ASSERT_GT(pieces.size(), 0u);
        // The first and last piece must reach the ends of the rail's domain. Together with the
        // check that each piece starts where the one before ends, this rules out gaps and
        // overlaps.
        EXPECT_NEAR(pieces[0]->getDomain().getMin(), domain.getMin(), tol);
        EXPECT_NEAR(pieces.End()->getDomain().getMax(), domain.getMax(), tol);
        for (std::size_t k = 0; k < pieces.size(); ++k) {
            const QEL_Interval d = pieces[k]->getDomain();
            if (k > 0) {
                EXPECT_NEAR(d.getMin(), pieces[k - 1]->getDomain().getMax(), tol) << i << " " << k;
            }
            // The rail is evaluated from above because a piece may start at a kink or at the seam,
            // where the side that belongs to the piece is the later one.
            EXPECT_LT(pieces[k]->getPointAtStart().Dist(rails[i]->getPointAt(d.getMin(), QEL_LIMIT_FROM_ABOVE)), tol);
            EXPECT_LT(pieces[k]->getPointAtEnd().Dist(rails[i]->getPointAt(d.getMax())), tol) << i << " " << k;
            QEL_3dPoint foot;
            // It starts at 1, far above the tolerances in use, so a closest point search that
            // stores no distance fails the check.
            double dist = 1.0;
            // The ends are covered above; this takes a point inside the piece, which catches a
            // piece with the right ends but the wrong course.
            QEL_DistUtils::closestPoint(pieces[k]->getPointAt(d.getValueAtBarycentricCoordinate(0.3)), rails[i], foot,
                                        nullptr, &dist, nullptr);
            EXPECT_LT(dist, tol) << i << " " << k;
        }
    }
}

// The points of the curves at a few parameters, with their domains, to see them unchanged.
std::vector<double> fingerprint(ListOfQEL_Curve3d_ptr const& curves)
{
    // Each curve adds 11 numbers: two for the domain and three for each of three points. The
    // callers compare them exactly, so even a reversal or a shifted domain is seen.
    std::vector<double> out;
    for (std::size_t k = 0; k < curves.size(); ++k) {
        const QEL_Interval d = curves[k]->getDomain();
        out.push_back(d.getMin());
        out.push_back(d.getMax());
        for (double s : {0.0, 0.4, 1.0}) {
            const QEL_3dPoint p = curves[k]->getPointAt(d.getValueAtBarycentricCoordinate(s));
            out.insert(out.end(), {p.x, p.y, p.z});
        }
    }
    return out;
}

} // namespace

TEST(DuctSurfaceCreator, DefaultsAndSetters)
{
    QEL_DuctSurfaceCreator op;
    EXPECT_TRUE(op.getSharedOptions().knotMerging);
    EXPECT_EQ(op.getSharedOptions().limitNSegments, 100u);
    EXPECT_EQ(op.getSettings().limitNSegmentsV, 0u);
    EXPECT_EQ(op.getSettings().profileAngleTolerance, kPi);
    // The points start with values of their own, so that the reset to the origin can be seen.
    QEL_3dPoint onResult(1, 2, 3);
    QEL_3dPoint onInput(4, 5, 6);
    // Before a run the deviation is QEL_UNSET and both points become the origin. After the failed
    // run further down it is 0 and the points are Unset, so callers can tell the two states apart.
    EXPECT_EQ(op.getMaxDeviation(&onResult, &onInput), QEL_UNSET);
    EXPECT_EQ(onResult, QEL_3dPoint::Origin);
    EXPECT_EQ(onInput, QEL_3dPoint::Origin);
    // Both point arguments are optional.
    EXPECT_EQ(op.getMaxDeviation(nullptr, nullptr), QEL_UNSET);

    op.setLimitNSegments(7, 9);
    EXPECT_EQ(op.getSharedOptions().limitNSegments, 7u);
    EXPECT_EQ(op.getSettings().limitNSegmentsV, 9u);
    op.setSplitAtLinks(true);
    EXPECT_TRUE(op.getSettings().splitAtLinksU && op.getSettings().splitAtLinksV);
    op.setLengthAdoption(QEL_DuctSurfaceCreator::CutToShorter, QEL_DuctSurfaceCreator::ExtendToLonger);
    // Index 1 holds the second argument.
    EXPECT_EQ(op.getSettings().lengthAdoption[1], 2);
    // No chains: code 2, nothing measured.
    EXPECT_FALSE(op.run());
    ASSERT_EQ(op.getProgressInfo().size(), 1u);
    EXPECT_EQ(op.getProgressInfo()[0], 2);
    EXPECT_EQ(op.getResult().size(), 0u);
    EXPECT_EQ(op.getMaxDeviation(&onResult, &onInput), 0.0);
    EXPECT_EQ(onResult, QEL_3dPoint::Unset);
    EXPECT_EQ(onInput, QEL_3dPoint::Unset);
}

TEST(DuctSurfaceCreator, CrownsAndProfileExcludeEachOther)
{
    // Three corners make two pieces with one link between them, the counts expected after the
    // profile is set.
    const ListOfQEL_Curve3d_ptr profile = polygon({{0, 0, 0}, {0, 1, 1}, {0, 2, 0}});
    const std::vector<double> hostBefore = fingerprint(profile);
    {
        QEL_DuctSurfaceCreator op;
        op.setProportionalCrown(true, 0.2, false);
        // A profile that joins clears the crown set just before, both its value and its across
        // flag.
        op.setProfileCurve(profile);
        ASSERT_TRUE(op.getProfileCurve().IsValid());
        EXPECT_EQ(op.getProfileLinkParameters().size(), 1u);
        EXPECT_EQ(op.getProfilePieces().size(), 2u);
        EXPECT_EQ(op.getSettings().proportionalCrown, 0.0);
        EXPECT_FALSE(op.getSettings().proportionalCrownAcross);
        // Switched off, a crown leaves the profile alone.
        op.setAbsoluteCrown(false, 5.0);
        EXPECT_TRUE(op.getProfileCurve().IsValid());
        // The value 5 passed along with the switch turned off is not kept.
        EXPECT_EQ(op.getSettings().absoluteCrown, 0.0);
        // Switching a crown on drops the joined profile curve, yet the profile pieces stay. Code
        // that asks whether a profile is in use must look at the curve and not at the pieces.
        op.setAbsoluteCrown(true, 5.0);
        EXPECT_TRUE(op.getProfileCurve().IsNull());
        EXPECT_EQ(op.getSettings().absoluteCrown, 5.0);
        EXPECT_EQ(op.getSettings().proportionalCrown, 0.0);
        EXPECT_EQ(op.getProfilePieces().size(), 2u);
        op.setProportionalCrown(true, 0.1, true);
        EXPECT_EQ(op.getSettings().absoluteCrown, 0.0);
        EXPECT_EQ(op.getSettings().proportionalCrown, 0.1);
        // Switching off one kind of crown must not clear the other kind.
        op.setAbsoluteCrown(false, 5.0);
        EXPECT_EQ(op.getSettings().proportionalCrown, 0.1);
    }
    {
        // A profile that cannot be joined leaves the crowns as they were.
        QEL_DuctSurfaceCreator op;
        op.setProportionalCrown(true, 0.1, true);
        op.setProfileCurve(ListOfQEL_Curve3d_ptr());
        EXPECT_TRUE(op.getProfileCurve().IsNull());
        EXPECT_EQ(op.getSettings().proportionalCrown, 0.1);
    }
    EXPECT_EQ(fingerprint(profile), hostBefore);
}

TEST(DuctSurfaceCreator, DroppedChainsMoveTheLeadingIndex)
{
    const ListOfQEL_Curve3d_ptr a = polygon({{0, 0, 0}, {1, 0, 0}});
    const ListOfQEL_Curve3d_ptr c = polygon({{0, 2, 0}, {1, 2, 0}});
    const ListOfQEL_Curve3d_ptr d = polygon({{0, 3, 0}, {1, 3, 0}});
    const ListOfQEL_Curve3d_ptr empty;
    struct Case {
        std::vector<ListOfQEL_Curve3d_ptr> chains;
        std::size_t leading;
        std::size_t assembled;
        std::size_t expected;
    };
    // The leading index counts the chains as given and has to be moved down by the number of empty
    // chains before it: with a, empty, c the index 2 becomes 1, and with two empty ones before d
    // the index 3 becomes 1. An index that names an empty chain, or lies past the end, becomes
    // kNone.
    const std::vector<Case> cases = {
        {{a, empty, c}, 2, 2, 1},        {{a, empty, c}, 1, 2, kNone}, {{a, empty, c}, 5, 2, kNone},
        {{a, empty, empty, d}, 3, 2, 1}, {{empty, empty}, 0, 0, kNone},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        QEL_DuctSurfaceCreator op;
        op.setInputCurves(given(cases[i].chains), cases[i].leading);
        ListOfQEL_Curve3d_ptr rails;
        op.getAssembledCurves(rails);
        EXPECT_EQ(rails.size(), cases[i].assembled) << i;
        EXPECT_EQ(op.getLeadingChainIndex(), cases[i].expected) << i;
        // Rails and pieces share one index, so a dropped chain must leave no empty entry among the
        // pieces.
        EXPECT_EQ(op.getPieces().size(), rails.size()) << i;
    }
}

// A NURBS chain goes to the connect operator as it is; a mixed one with its convertible curves
// in NURBS form. Either way the host's curves are not the pieces and stay as they were.
TEST(DuctSurfaceCreator, MixedChainsJoinInNurbsFormWithoutTouchingTheHost)
{
    ListOfQEL_3dPoint corners;
    corners.Append({1, 0, 0});
    corners.Append({2, 0, 0});
    QEL_PolylineCurve3d_ptr poly;
    poly.Create(new QEL_PolylineCurve3d(corners));
    ListOfQEL_Curve3d_ptr mixed;
    mixed.Append(line({0, 0, 0}, {1, 0, 0}));
    mixed.Append(QEL_Curve3d_ptr(poly));
    // It runs against the mixed chain, from x = 2 down to 0, so the creator has to reverse it.
    const ListOfQEL_Curve3d_ptr single = polygon({{2, 1, 0}, {0, 1, 0}});
    const std::vector<double> before = fingerprint(mixed);
    const std::vector<double> singleBefore = fingerprint(single);

    QEL_DuctSurfaceCreator op;
    op.setInputCurves(given({mixed, single}), kNone);
    ListOfQEL_Curve3d_ptr rails;
    op.getAssembledCurves(rails);
    ASSERT_EQ(rails.size(), 2u);
    ASSERT_EQ(op.getPieces()[0].size(), 2u);
    for (std::size_t k = 0; k < 2; ++k)
        EXPECT_TRUE(op.getPieces()[0][k].IsAKindOf(QEL_NurbsCurve3d::ClassName()));
    // The single reversed rail is not its own piece: both turned once.
    ASSERT_EQ(op.getPieces()[1].size(), 1u);
    // If the rail and its only piece were one object, reversing each of them would turn that
    // object twice and leave it in its old direction.
    EXPECT_NE(op.getPieces()[1][0].DataPtr(), rails[1].DataPtr());
    EXPECT_LT(rails[1]->getPointAtStart().Dist({0, 1, 0}), 1e-12);
    EXPECT_LT(op.getPieces()[1][0]->getPointAtStart().Dist({0, 1, 0}), 1e-12);
    expectConsistentRails(op, 1e-9);
    EXPECT_EQ(fingerprint(mixed), before);
    EXPECT_EQ(fingerprint(single), singleBefore);
    // This compares objects and not shapes: a piece may look like the host's curve but must not be
    // the same object, since pieces get reversed.
    for (std::size_t i = 0; i < 2; ++i) {
        for (std::size_t k = 0; k < op.getPieces()[i].size(); ++k) {
            EXPECT_NE(op.getPieces()[i][k].DataPtr(), mixed[0].DataPtr());
            EXPECT_NE(op.getPieces()[i][k].DataPtr(), single[0].DataPtr());
        }
    }
}

TEST(DuctSurfaceCreator, ReversedOpenRailReversesItsPieces)
{
    const ListOfQEL_Curve3d_ptr first = polygon({{0, 0, 0}, {3, 0, 0}});
    // Three unit sides from x = 3 to x = 0, against the direction of the first rail. The joined
    // rail has the domain 0 to 3 with links at 1 and 2.
    const ListOfQEL_Curve3d_ptr second = polygon({{3, 1, 0}, {2, 1, 0}, {1, 1, 0}, {0, 1, 0}});
    QEL_DuctSurfaceCreator op;
    op.setInputCurves(given({first, second}), kNone);
    ListOfQEL_Curve3d_ptr rails;
    op.getAssembledCurves(rails);
    ASSERT_EQ(rails.size(), 2u);
    // Reversal negates the domain, so 0 to 3 becomes -3 to 0. The links 1 and 2 become -1 and -2
    // and swap places to stay increasing.
    EXPECT_NEAR(rails[1]->getDomain().getMin(), -3.0, 1e-12);
    QEL_ListOfDouble const& params = op.getLinkParameters()[1];
    ASSERT_EQ(params.size(), 2u);
    EXPECT_NEAR(params[0], -2.0, 1e-12);
    EXPECT_NEAR(params[1], -1.0, 1e-12);
    ListOfQEL_Curve3d_ptr const& pieces = op.getPieces()[1];
    ASSERT_EQ(pieces.size(), 3u);
    for (std::size_t k = 0; k < 3; ++k) {
        // The pieces change order as well. The last one, on 2 to 3, comes first with the domain -3
        // to -2 and starts at x = 0.
        EXPECT_NEAR(pieces[k]->getDomain().getMin(), -3.0 + k, 1e-12);
        EXPECT_NEAR(pieces[k]->getDomain().getMax(), -2.0 + k, 1e-12);
        EXPECT_LT(pieces[k]->getPointAtStart().Dist({double(k), 1, 0}), 1e-12);
    }
    expectConsistentRails(op, 1e-9);
}

TEST(DuctSurfaceCreator, ReversedClosedRailKeepsItsClosureLast)
{
    // Equilateral triangles, so that the joined pieces keep unit domains.
    const double h = std::sqrt(3.0) / 2.0;
    const QEL_3dPoint a(1, 0, 0), b(-0.5, h, 0), c(-0.5, -h, 0);
    const QEL_3dVector up(0, 0, 1);
    const ListOfQEL_Curve3d_ptr first = pieces({{a, b}, {b, c}, {c, a}});
    // The same triangle one unit higher, run the other way round from the same corner, so the
    // seams correspond and only the direction has to change.
    const ListOfQEL_Curve3d_ptr second = pieces({{a + up, c + up}, {c + up, b + up}, {b + up, a + up}});
    QEL_DuctSurfaceCreator op;
    op.setCurveTolerances(0.01, kPi);
    op.setInputCurves(given({first, second}), kNone);
    ListOfQEL_Curve3d_ptr rails;
    op.getAssembledCurves(rails);
    ASSERT_EQ(rails.size(), 2u);
    EXPECT_NEAR(rails[1]->getDomain().getMin(), -3.0, 1e-12);
    EXPECT_NEAR(rails[1]->getDomain().getMax(), 0.0, 1e-12);
    QEL_ListOfDouble const& params = op.getLinkParameters()[1];
    ASSERT_EQ(params.size(), 3u);
    // On a closed rail the last link is the closure at the seam. The links 1, 2 and 3 negate to
    // -1, -2 and -3, but -3 is now the start of the domain. The closure moves to the other end, 0,
    // which is the same point, and the list reads -2, -1, 0.
    EXPECT_NEAR(params[0], -2.0, 1e-12);
    EXPECT_NEAR(params[1], -1.0, 1e-12);
    EXPECT_NEAR(params[2], 0.0, 1e-12);
    expectConsistentRails(op, 1e-9);
}

// Seams that do not correspond: the shifted rail's links and pieces are rebuilt around its new
// seam, splitting the piece that holds it.
TEST(DuctSurfaceCreator, SeamShiftRebuildsLinksAndPieces)
{
    // Both directions of the second ring are tried, so the seam shift is tested with the rings
    // running the same way and against each other.
    for (int turn : {1, -1}) {
        const ListOfQEL_Curve3d_ptr first = pieces({{corner(0, 0), corner(0, 1)},
                                                    {corner(0, 1), corner(0, 2)},
                                                    {corner(0, 2), corner(0, 3)},
                                                    {corner(0, 3), corner(0, 0)}});
        // The ring starts at corner 2, opposite the first ring's seam. Its first piece spans three
        // sides and has corner 0 as its third point: index 2 + 2 = 4 wraps to 0 for turn 1, and 2
        // - 2 = 0 for turn -1.
        const ListOfQEL_Curve3d_ptr second =
            pieces({{corner(1, 2), corner(1, 2 + turn), corner(1, 2 + 2 * turn), corner(1, 2 + 3 * turn)},
                    {corner(1, 2 + 3 * turn), corner(1, 2)}});
        const std::vector<double> before = fingerprint(second);
        QEL_DuctSurfaceCreator op;
        op.setCurveTolerances(0.01, kPi);
        // Chain 0 leads, so its seam stays and the second ring has to adapt.
        op.setInputCurves(given({first, second}), 0);
        ListOfQEL_Curve3d_ptr rails;
        op.getAssembledCurves(rails);
        ASSERT_EQ(rails.size(), 2u);
        EXPECT_EQ(op.getLeadingChainIndex(), 0u);
        expectConsistentRails(op, 1e-9);
        ListOfQEL_3dPoint const& points = op.getLinkPoints()[1];
        // The new seam at corner 0 lay inside the first piece, which is split there.
        EXPECT_LT(rails[1]->getPointAtEnd().Dist(corner(1, 0)), 1e-9);
        // Two pieces were given. Cutting the long one at corner 0 makes three, and the old seam at
        // corner 2 becomes an ordinary link.
        EXPECT_EQ(op.getPieces()[1].size(), 3u);
        ASSERT_EQ(points.size(), 3u);
        // The closure has to be the last link again, now at the new seam.
        EXPECT_LT(points.End().Dist(rails[1]->getPointAtEnd()), 1e-9);
        EXPECT_EQ(fingerprint(second), before);
    }
}
