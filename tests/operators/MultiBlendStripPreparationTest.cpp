/*
 * Checks two steps that ready boundary strips for a blend: gathering loose strips into a closed
 * loop of four sides, and reparametrizing strips so that chosen split points fall at even
 * fractions of the domain. Small builders make strips from curves, the function under test
 * replaces entries of the strip list or the strip pointer it is given, and the result is read back
 * by domain fraction. The adaptation calls share two running cursors, pos into the split positions
 * and def into the split codes. They move on by a fixed amount per strip even when the strip stays
 * as it was, so that calls can follow one another over the same lists. An unchanged strip is
 * recognised by pointer equality, an adapted one by its class QEL_CurveOnStrip.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <vector>

#include "qel/math/Plane.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/operators/detail/MultiBlendStripPreparation.h"
#include "qel/surfacecurves/CurveOnStrip.h"
#include "qel/surfacecurves/CurveSetStrip.h"
#include "support/PointLists.h"
#include "surfacecurves/SurfaceCurveFixtures.h"

using qel_detail::adaptStripFor1Ring;
using qel_detail::adaptStripFor1Side;
using qel_detail::adaptStripsFor2Sides;
using qel_detail::adaptStripsForNSides;
using qel_detail::prepareStrips;

namespace {

constexpr double kPi = 3.14159265358979323846;

// Wraps the curve in a QEL_CurveSetStrip, so a later IsAKindOf("QEL_CurveOnStrip") can hold only
// if the adaptation put a new strip in its place.
QEL_Strip_ptr stripOf(QEL_NurbsCurve3d_ptr const& curve)
{
    QEL_Strip_ptr s;
    s.Create(new QEL_CurveSetStrip(QEL_Curve3d_ptr(curve)));
    return s;
}

// Straight and of even speed over [0, 1], so parameter, domain fraction and share of the length
// agree: on a segment of length 2, a point above x = 0.1 projects to 0.05.
QEL_Strip_ptr segment(QEL_3dPoint const& a, QEL_3dPoint const& b)
{
    QEL_NurbsCurve3d_ptr c;
    c.Create(new QEL_NurbsCurve3d(a, b, QEL_Interval(0.0, 1.0)));
    return stripOf(c);
}

// A Bezier curve of the control points over [0, 1].
QEL_Strip_ptr bezier(std::vector<QEL_3dPoint> const& points)
{
    const ListOfQEL_3dPoint cps = qel_test::points3(points);
    QEL_NurbsCurve3d_ptr c;
    // One knot span whose degree is one less than the number of points: four points make a cubic,
    // five a quartic.
    c.Create(new QEL_NurbsCurve3d(QEL_KnotVector(points.size() - 1, QEL_Interval(0.0, 1.0)), &cps, nullptr));
    return stripOf(c);
}

// The bottom border of the unit cylinder about z, a strip with all its rows, so that it can move
// its seam.
QEL_Strip_ptr cylinderBorder()
{
    QEL_Strip_ptr s;
    s.Create(new QEL_CurveSetStrip(QEL_SIDE_V_MIN, QEL_Surface3d_ptr(surface_curve_test::cylinder())));
    return s;
}

// The unit circle about the origin in the xy plane, from angle 0.
QEL_Strip_ptr unitCircle()
{
    QEL_NurbsCurve3d_ptr c;
    c.Create(new QEL_NurbsCurve3d());
    // EXPECT rather than ASSERT, because a fatal gtest assertion can stand only in a function
    // returning void.
    EXPECT_TRUE(c->createArc(QEL_Plane(QEL_3dPoint(0, 0, 0), QEL_3dVector::XAxis, QEL_3dVector::YAxis), 1.0, 0.0,
                             2.0 * kPi, false, 1e-9));
    return stripOf(c);
}

QEL_3dPoint onCircle(double angle) { return QEL_3dPoint(std::cos(angle), std::sin(angle), 0.0); }

ListOfQEL_Strip_ptr listOf(std::vector<QEL_Strip_ptr> const& strips)
{
    return qel_test::listOf<ListOfQEL_Strip_ptr>(strips);
}

// Split codes as the tests below use them: 3 takes the splits from the given positions, 1 spaces
// them evenly by arc length.
QEL_ListOfInt codesOf(std::vector<int> const& codes) { return qel_test::listOf<QEL_ListOfInt>(codes); }

// The fraction is of the parameter domain, not of the length. Reparametrizing a strip therefore
// changes the point found at a fraction while the curve's shape stays, which is how the tests see
// where a split landed.
QEL_3dPoint at(QEL_Strip_ptr const& strip, double fraction)
{
    return strip->getPointAt(strip->getDomain().getValueAtBarycentricCoordinate(fraction), QEL_LIMIT_FROM_BELOW);
}

// Compares by distance, so tol is the radius of a ball around b and not a bound per coordinate.
void expectNear(QEL_3dPoint const& a, QEL_3dPoint const& b, double tol)
{
    EXPECT_NEAR(a.Dist(b), 0.0, tol) << a.X() << " " << a.Y() << " " << a.Z() << " vs " << b.X() << " " << b.Y()
                                     << " " << b.Z();
}

// The sides close into a loop: each ends where the next starts.
void expectClosedLoop(ListOfQEL_Strip_ptr const& sides, double tol)
{
    ASSERT_EQ(sides.size(), 4u);
    // The index wraps, so the end of side 3 is also held against the start of side 0.
    for (std::size_t k = 0; k < 4; ++k) {
        ASSERT_TRUE(sides[k].IsValid());
        expectNear(sides[k]->getPointAtEnd(), sides[(k + 1) % 4]->getPointAtStart(), tol);
    }
}

// The two points may come in either order. The size is tested first, since an empty list has no
// entries to index.
bool samePair(ListOfQEL_3dPoint const& gap, QEL_3dPoint const& p, QEL_3dPoint const& q, double tol)
{
    if (gap.size() != 2)
        return false;
    return (gap[0].Dist(p) < tol && gap[1].Dist(q) < tol) || (gap[0].Dist(q) < tol && gap[1].Dist(p) < tol);
}

// --- prepareStrips ---

TEST(MultiBlendPrepareStrips, EmptyInputLeavesGapPointsAlone)
{
    // Both outputs start filled, so the test can tell a cleared list from an untouched one: the
    // strips must be emptied while the single gap point stays.
    ListOfQEL_Strip_ptr result = listOf({segment(QEL_3dPoint(0, 0, 0), QEL_3dPoint(1, 0, 0))});
    ListOfQEL_3dPoint gap = qel_test::points3({QEL_3dPoint(7, 7, 7)});
    prepareStrips(ListOfQEL_Strip_ptr(), 0.01, 0.0175, result, gap);
    EXPECT_EQ(result.size(), 0u);
    ASSERT_EQ(gap.size(), 1u);
    EXPECT_EQ(gap[0], QEL_3dPoint(7, 7, 7));
    // A null strip is no input either.
    prepareStrips(listOf({QEL_Strip_ptr()}), 0.01, 0.0175, result, gap);
    EXPECT_EQ(result.size(), 0u);
    EXPECT_EQ(gap.size(), 1u);
}

// With these points the fourth corner is (0, 0, 0) + (0.5, 1, 0.3) = (0.5, 1, 0.3). The test
// leaves open at which corner the loop starts and which way it runs.
TEST(MultiBlendPrepareStrips, TwoStripChainGetsParallelogram)
{
    const QEL_3dPoint A(0, 0, 0), B(1, 0, 0), C(1.5, 1, 0.3);
    ListOfQEL_Strip_ptr result;
    ListOfQEL_3dPoint gap;
    prepareStrips(listOf({segment(A, B), segment(B, C)}), 0.01, 0.0175, result, gap);
    expectClosedLoop(result, 1e-12);
    EXPECT_EQ(gap.size(), 0u);
    // The corners are A, B, C and the fourth one A + C - B, opposite B.
    const QEL_3dPoint D = A + (C - B);
    std::vector<QEL_3dPoint> corners;
    for (std::size_t k = 0; k < 4; ++k)
        corners.push_back(result[k]->getPointAtStart());
    // 4 is no valid corner index and stands for "not found". Opposite corners of a loop of four
    // lie two steps apart in both directions, for instance 1 and 3.
    std::size_t atB = 4, atD = 4;
    for (std::size_t k = 0; k < 4; ++k) {
        if (corners[k].Dist(B) < 1e-12)
            atB = k;
        if (corners[k].Dist(D) < 1e-12)
            atD = k;
    }
    ASSERT_LT(atB, 4u);
    ASSERT_LT(atD, 4u);
    EXPECT_EQ((atB + 2) % 4, atD);
    // The new sides are straight: their middles lie halfway.
    for (std::size_t k = 2; k < 4; ++k)
        expectNear(at(result[k], 0.5), result[k]->getPointAtStart() + 0.5 * (result[k]->getPointAtEnd() -
                                                                            result[k]->getPointAtStart()),
                   1e-12);
}

// The second strip spans (0.2, 1.5, 0.2) from B to C, but the gap from A to D spans (-0.1, 1.4,
// 0.4). Shifting the copy alone would miss one end, so it must also be fitted for the loop to
// close.
TEST(MultiBlendPrepareStrips, ThreeStripChainClosesWithMovedCopy)
{
    // A, B, C, D: an open U whose fourth side is the second one carried over.
    const QEL_3dPoint A(0, 0, 0), B(2, 0, 0), C(2.2, 1.5, 0.2), D(-0.1, 1.4, 0.4);
    ListOfQEL_Strip_ptr result;
    ListOfQEL_3dPoint gap;
    prepareStrips(listOf({segment(A, B), bezier({B, QEL_3dPoint(2.5, 0.7, 0.1), C}), segment(C, D)}), 0.01,
                  0.0175, result, gap);
    expectClosedLoop(result, 1e-9);
    EXPECT_EQ(gap.size(), 0u);
}

// Both segments run towards +x, so one has to be reversed to form a loop. Otherwise the connecting
// sides would cross.
TEST(MultiBlendPrepareStrips, TwoSingleChainsRunningTheSameWay)
{
    const QEL_3dPoint A0(0, 0, 0), A1(1, 0, 0), B0(0, 1, 0), B1(1, 1, 0.2);
    QEL_Strip_ptr second = segment(B0, B1);
    ListOfQEL_Strip_ptr result;
    ListOfQEL_3dPoint gap;
    prepareStrips(listOf({segment(A0, A1), second}), 0.01, 0.0175, result, gap);
    expectClosedLoop(result, 1e-12);
    EXPECT_EQ(gap.size(), 0u);
    // The given strips are opposite sides, running against each other.
    const QEL_3dVector d0 = result[0]->getPointAtEnd() - result[0]->getPointAtStart();
    const QEL_3dVector d2 = result[2]->getPointAtEnd() - result[2]->getPointAtStart();
    // The product is a dot product: (1, 0, 0) with the reversed (-1, 0, -0.2) gives -1. Without
    // the reversal it would be +1.
    EXPECT_LT(d0 * d2, 0.0);
}

// Among several chains only the ends of different chains compete. In the last case the first
// chain's own ends are about 1.41 apart, yet the reported pair is the one between the chains,
// about 2.24 apart. A single open chain reports its own two ends.
TEST(MultiBlendPrepareStrips, PiecesLeftApartGiveTheirClosestPair)
{
    struct Case {
        const char* name;
        std::vector<QEL_Strip_ptr> strips;
        QEL_3dPoint p, q;
    };
    const std::vector<Case> cases = {
        {"three chains",
         {segment(QEL_3dPoint(0, 0, 0), QEL_3dPoint(1, 0, 0)), segment(QEL_3dPoint(3, 1, 0), QEL_3dPoint(4, 3, 0)),
          segment(QEL_3dPoint(10, 10, 10), QEL_3dPoint(11, 10, 10))},
         QEL_3dPoint(1, 0, 0),
         QEL_3dPoint(3, 1, 0)},
        {"open chain of four",
         {segment(QEL_3dPoint(0, 0, 0), QEL_3dPoint(1, 0, 0)), segment(QEL_3dPoint(1, 0, 0), QEL_3dPoint(1, 1, 0)),
          segment(QEL_3dPoint(1, 1, 0), QEL_3dPoint(0, 1, 0)), segment(QEL_3dPoint(0, 1, 0), QEL_3dPoint(0, 0.5, 0))},
         QEL_3dPoint(0, 0, 0),
         QEL_3dPoint(0, 0.5, 0)},
        {"two chains, one of two strips",
         {segment(QEL_3dPoint(0, 0, 0), QEL_3dPoint(1, 0, 0)), segment(QEL_3dPoint(1, 0, 0), QEL_3dPoint(1, 1, 0)),
          segment(QEL_3dPoint(3, 2, 0), QEL_3dPoint(3, 4, 0))},
         QEL_3dPoint(1, 1, 0),
         QEL_3dPoint(3, 2, 0)},
    };
    for (auto const& c : cases) {
        // Filled beforehand, to show that strips which cannot form four sides leave an empty
        // result and not the former one.
        ListOfQEL_Strip_ptr result = listOf({segment(QEL_3dPoint(0, 0, 0), QEL_3dPoint(1, 0, 0))});
        ListOfQEL_3dPoint gap;
        prepareStrips(listOf(c.strips), 0.01, 0.0175, result, gap);
        EXPECT_EQ(result.size(), 0u) << c.name;
        EXPECT_TRUE(samePair(gap, c.p, c.q, 1e-6)) << c.name;
    }
}

// --- adaptations ---

TEST(MultiBlendAdaptStrips, NSidesClampsAndCentresTheSplit)
{
    const QEL_3dPoint A(0, 0, 0), B(2, 0, 0);
    QEL_Strip_ptr original = segment(A, B);
    // Projections at 0.05 and at 0.5 of the domain; the third strip has no definition entry.
    ListOfQEL_Strip_ptr strips = listOf({original, segment(A, B), segment(A, B)});
    QEL_Strip_ptr middle = strips[1], third = strips[2];
    const ListOfQEL_3dPoint positions = qel_test::points3({QEL_3dPoint(0.1, 0.3, 0), QEL_3dPoint(1.0, -0.2, 0)});
    // The cursor starts at entry 5, so the leading zeros are never read. The strips look at
    // entries 5, 6 and 7, and the last lies past the end of the list.
    std::size_t pos = 0, def = 5;
    QEL_ListOfInt definition = codesOf({0, 0, 0, 0, 0, 3, 3});
    adaptStripsForNSides(strips, positions, pos, definition, def, 1);
    EXPECT_EQ(pos, 3u);
    EXPECT_EQ(def, 8u);
    ASSERT_TRUE(strips[0].IsAKindOf("QEL_CurveOnStrip"));
    // The cast relies on the class check above, which ends the test if it fails.
    QEL_CurveOnStrip const& moved = static_cast<QEL_CurveOnStrip const&>(*strips[0]);
    EXPECT_TRUE(moved.getInverseParameterCurve().IsValid());
    EXPECT_TRUE(moved.getStrip() == original);
    // The projection 0.05 lies too near the start and is raised to 0.1, and that point moves to
    // the middle of the domain. The ends stay where they were.
    expectNear(at(strips[0], 0.5), at(original, 0.1), 1e-9);
    expectNear(strips[0]->getPointAtStart(), A, 1e-12);
    expectNear(strips[0]->getPointAtEnd(), B, 1e-12);
    // A split already at 0.5 needs no mapping, so the very same strip object must remain.
    EXPECT_TRUE(strips[1] == middle);
    EXPECT_TRUE(strips[2] == third);
}

TEST(MultiBlendAdaptStrips, TwoSidesClampsBothSplits)
{
    const QEL_3dPoint A(0, 0, 0), B(3, 0, 0);
    QEL_Strip_ptr original = segment(A, B);
    ListOfQEL_Strip_ptr strips = listOf({original, segment(A, B)});
    QEL_Strip_ptr second = strips[1];
    // Strip 0 projects at 0.1 and 0.9 (clamped), strip 1 at its own thirds (kept).
    const ListOfQEL_3dPoint positions =
        qel_test::points3({QEL_3dPoint(0.3, 1, 0), QEL_3dPoint(2.7, 1, 0), QEL_3dPoint(-5, -5, -5), QEL_3dPoint(1, 1, 0),
                  QEL_3dPoint(2, -1, 0)});
    // Every side owns three positions, but only the first two steer its splits here. Strip 0 reads
    // entries 0 and 1, the far-off point at 2 has no effect, and strip 1 reads 3 and 4. The cursor
    // still ends at 6, beyond the five given.
    std::size_t pos = 0, def = 0;
    adaptStripsFor2Sides(strips, positions, pos, codesOf({3, 3}), def, 3);
    EXPECT_EQ(pos, 6u);
    EXPECT_EQ(def, 2u);
    ASSERT_TRUE(strips[0].IsAKindOf("QEL_CurveOnStrip"));
    expectNear(at(strips[0], 1.0 / 3.0), at(original, 0.2 + 1e-05), 1e-9);
    expectNear(at(strips[0], 2.0 / 3.0), at(original, 0.8 - 1e-05), 1e-9);
    EXPECT_TRUE(strips[1] == second);
}

TEST(MultiBlendAdaptStrips, OneSideByArcLengthEvensTheSpeed)
{
    // A straight curve with uneven speed: equal arc lengths need the mapping.
    const QEL_3dPoint A(0, 0, 0), B(4, 0, 0);
    // At parameter 0.5 this cubic has only reached x = (3 * 0.2 + 3 * 0.5 + 4) / 8 = 0.7625, while
    // half of its length lies at x = 2.
    QEL_Strip_ptr strip = bezier({A, QEL_3dPoint(0.2, 0, 0), QEL_3dPoint(0.5, 0, 0), B});
    std::size_t pos = 2, def = 0;
    adaptStripFor1Side(strip, ListOfQEL_3dPoint(), pos, codesOf({1}), def);
    EXPECT_EQ(pos, 5u);
    EXPECT_EQ(def, 1u);
    ASSERT_TRUE(strip.IsAKindOf("QEL_CurveOnStrip"));
    for (double f : {0.25, 0.5, 0.75})
        expectNear(at(strip, f), A + f * (B - A), 1e-3 * 4.0);
    expectNear(strip->getPointAtEnd(), B, 1e-12);
}

// Splits keep a distance of 0.1 from the start and from one another. Three equal parameters would
// otherwise have to serve the fractions 0.25, 0.5 and 0.75 at once, and the mapping could not be
// inverted.
TEST(MultiBlendAdaptStrips, OneSideSpacesCrowdedSplits)
{
    const QEL_3dPoint A(0, 0, 0), B(1, 0, 0);
    QEL_Strip_ptr original = segment(A, B);
    QEL_Strip_ptr strip = original;
    // All three positions project to 0.02: the splits become 0.1, 0.2 and 0.3.
    const ListOfQEL_3dPoint positions =
        qel_test::points3({QEL_3dPoint(0.02, 1, 0), QEL_3dPoint(0.02, 1, 0), QEL_3dPoint(0.02, -1, 0)});
    std::size_t pos = 0, def = 0;
    adaptStripFor1Side(strip, positions, pos, codesOf({3}), def);
    ASSERT_TRUE(strip.IsAKindOf("QEL_CurveOnStrip"));
    expectNear(at(strip, 0.25), at(original, 0.1), 1e-9);
    expectNear(at(strip, 0.5), at(original, 0.2), 1e-9);
    expectNear(at(strip, 0.75), at(original, 0.3), 1e-9);
}

TEST(MultiBlendAdaptStrips, RingWithoutDefinitionIsOnlySpeedBalanced)
{
    // Smooth closed curves: the end derivatives point the same way, 3 % and 1 % apart in length.
    const auto loop = [](double factor) {
        return bezier({QEL_3dPoint(0, 0, 0), QEL_3dPoint(1, 0, 0), QEL_3dPoint(1, 2, 0), QEL_3dPoint(-factor, 0, 0),
                       QEL_3dPoint(0, 0, 0)});
    };
    // A quartic's end speed is four times its outer control leg, giving 4 at the start and 4 *
    // 1.03 = 4.12 at the end.
    QEL_Strip_ptr uneven = loop(1.03);
    QEL_Strip_ptr original = uneven;
    std::size_t pos = 1, def = 1;
    adaptStripFor1Ring(uneven, ListOfQEL_3dPoint(), pos, QEL_ListOfInt(), def);
    EXPECT_EQ(pos, 5u);
    EXPECT_EQ(def, 2u);
    ASSERT_TRUE(uneven.IsAKindOf("QEL_CurveOnStrip"));
    QEL_CurveOnStrip const& balanced = static_cast<QEL_CurveOnStrip const&>(*uneven);
    EXPECT_TRUE(balanced.getInverseParameterCurve().IsValid());
    const double s0 = original->getSpeedAt(0.0), s1 = original->getSpeedAt(1.0);
    // The geometric mean, about 4.06, so both ends change by the same factor, one up and one down.
    const double expected = std::sqrt(s0 * s1);
    EXPECT_NEAR(uneven->getSpeedAt(0.0), expected, 1e-9 * expected);
    EXPECT_NEAR(uneven->getSpeedAt(1.0), expected, 1e-9 * expected);
    // Its points are the old strip's at the mapped parameters.
    for (double s : {0.2, 0.5, 0.9})
        expectNear(uneven->getPointAt(s), original->getPointAt(balanced.getParameterCurve()->getPointAt(s)), 1e-12);

    // End speeds of 4 and 4.04 are close enough to leave the strip alone.
    QEL_Strip_ptr even = loop(1.01);
    QEL_Strip_ptr kept = even;
    adaptStripFor1Ring(even, ListOfQEL_3dPoint(), pos, QEL_ListOfInt(), def);
    EXPECT_TRUE(even == kept);
}

TEST(MultiBlendAdaptStrips, RingTakesSeamAndSplitsFromPositions)
{
    // The cylinder border strip moves its seam; a strip from the bare circle cannot, and keeps it.
    const double angles[4] = {0.8, 0.8 + 1.4, 0.8 + 3.3, 0.8 + 4.6};
    ListOfQEL_3dPoint positions = qel_test::points3({QEL_3dPoint(9, 9, 9)});
    // The factor 1.2 puts the points off the circle, and projection brings them back to the same
    // angles. The filler at index 0 is skipped because pos starts at 1.
    for (double a : angles)
        positions.Append(onCircle(a) * 1.2);
    struct Case {
        QEL_Strip_ptr ring;
        double seam;
    };
    // Each case is copied, since the call replaces its ring pointer. The first position sets the
    // seam where it can be moved, and the other three give the splits in both cases. The largest
    // angle, 5.4, is below a full turn, so the splits keep their order from seam 0 too.
    for (Case c : {Case{cylinderBorder(), angles[0]}, Case{unitCircle(), 0.0}}) {
        std::size_t pos = 1, def = 0;
        adaptStripFor1Ring(c.ring, positions, pos, codesOf({3}), def);
        EXPECT_EQ(pos, 5u);
        EXPECT_EQ(def, 1u);
        ASSERT_TRUE(c.ring.IsAKindOf("QEL_CurveOnStrip")) << c.seam;
        expectNear(c.ring->getPointAtStart(), onCircle(c.seam), 1e-6);
        expectNear(c.ring->getPointAtEnd(), onCircle(c.seam), 1e-6);
        expectNear(at(c.ring, 0.25), onCircle(angles[1]), 1e-6);
        expectNear(at(c.ring, 0.5), onCircle(angles[2]), 1e-6);
        expectNear(at(c.ring, 0.75), onCircle(angles[3]), 1e-6);
        // The seam stays smooth: equal end speeds.
        const QEL_Interval d = c.ring->getDomain();
        const double s0 = c.ring->getSpeedAt(d.getMin()), s1 = c.ring->getSpeedAt(d.getMax());
        EXPECT_NEAR(s0, s1, 1e-6 * s0) << c.seam;
    }
}

TEST(MultiBlendAdaptStrips, MissingInputOnlyAdvancesCursors)
{
    // Unset positions, lists too short and null strips: nothing changes, the cursors advance.
    const ListOfQEL_3dPoint unsetPositions = qel_test::points3({QEL_3dPoint::Unset, QEL_3dPoint::Unset, QEL_3dPoint::Unset,
                                                       QEL_3dPoint::Unset});
    const QEL_ListOfInt byPosition = codesOf({3, 3});
    // The same calls run once with positions present but unset, and once with none at all.
    for (ListOfQEL_3dPoint const& p : {unsetPositions, ListOfQEL_3dPoint()}) {
        QEL_Strip_ptr strip = segment(QEL_3dPoint(0, 0, 0), QEL_3dPoint(1, 0, 0));
        QEL_Strip_ptr kept = strip;
        std::size_t pos = 0, def = 0;
        adaptStripFor1Ring(strip, p, pos, byPosition, def);
        adaptStripFor1Side(strip, p, pos, byPosition, def);
        EXPECT_TRUE(strip == kept);
        ListOfQEL_Strip_ptr list = listOf({strip, QEL_Strip_ptr()});
        adaptStripsFor2Sides(list, p, pos, byPosition, def, 3);
        adaptStripsForNSides(list, p, pos, byPosition, def, 1);
        EXPECT_TRUE(list[0] == kept);
        EXPECT_TRUE(list[1].IsNull());
        // One ring takes 4 positions and one single side 3. The list of two takes 2 * 3 and then 2
        // * 1, its null strip counted like the other. The codes advance by one per strip: 1 + 1 +
        // 2 + 2 = 6.
        EXPECT_EQ(pos, 4u + 3u + 6u + 2u);
        EXPECT_EQ(def, 6u);
    }
}

} // namespace
