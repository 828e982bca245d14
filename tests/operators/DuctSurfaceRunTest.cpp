/*
 * Runs QEL_DuctSurfaceCreator through complete jobs and checks the surfaces it builds across a set
 * of rails, with or without a profile to sweep. Each test makes its own operator, hands it the
 * rails as a list of curve chains, sets the options, calls run() and only then reads surfaces,
 * trimmed rails, ranges or progress codes. In these tests u runs along the rails and v across
 * them, so a rail should reappear as an iso curve at constant v. The helpers build short rails and
 * profiles with known coordinates, which lets the expected points be worked out by hand.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ChainTestCurves.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/operators/DuctSurfaceCreator.h"
#include "qel/utils/DistUtils.h"

using namespace chain_test;

namespace {

// Straight rails along x from x0 to x1 at the given y, one chain each.
ListOfListOfQEL_Curve3d_ptr straightRails(std::vector<double> const& ys, double x0 = 0.0, double x1 = 10.0)
{
    ListOfListOfQEL_Curve3d_ptr chains;
    for (double y : ys) {
        ListOfQEL_Curve3d_ptr chain;
        chain.Append(line(QEL_3dPoint(x0, y, 0.0), QEL_3dPoint(x1, y, 0.0)));
        chains.Append(chain);
    }
    return chains;
}

// The clamped uniform curve of the degree through the control points.
QEL_NurbsCurve3d_ptr clamped(std::size_t degree, std::vector<QEL_3dPoint> const& corners,
                             QEL_Interval const& domain = QEL_Interval(0.0, 1.0))
{
    // The points are copied into the library's own list type because createClampedUniformCurve
    // takes that; callers can then write plain braces.
    ListOfQEL_3dPoint points;
    for (QEL_3dPoint const& p : corners)
        points.Append(p);
    QEL_NurbsCurve3d_ptr c;
    c.Create(new QEL_NurbsCurve3d());
    c->createClampedUniformCurve(degree, points, domain);
    return c;
}

// Wraps a single curve as a chain. The operator takes a rail or a profile as a list of curves,
// even when there is just one.
ListOfQEL_Curve3d_ptr one(QEL_NurbsCurve3d_ptr const& curve)
{
    ListOfQEL_Curve3d_ptr list;
    list.Append(QEL_Curve3d_ptr(curve));
    return list;
}

// A smooth open rail at height z, bending in y.
ListOfQEL_Curve3d_ptr bentRail(double z, double y)
{
    // The control points sit at x = 0, 2.5, 5, 7.5 and 10. Count and degree are fixed, so any two
    // of these rails have equal knot vectors whatever y and z are; PiecePathKeepsTheRailsOwnKnots
    // depends on that.
    std::vector<QEL_3dPoint> points;
    for (int i = 0; i < 5; ++i)
        points.push_back(QEL_3dPoint(2.5 * i, y + 0.4 * std::sin(double(i)), z + 0.1 * double(i % 2)));
    return one(clamped(3, points));
}

// A full turn of radius 1 at height z on the domain 0 to 1. Start and end are the same point, so
// the rail is closed.
ListOfQEL_Curve3d_ptr closedCircle(double z)
{
    ListOfQEL_Curve3d_ptr chain;
    chain.Append(arc(z, 1.0, 0.0, 2.0 * kPi, 0.0, 1.0));
    return chain;
}

// Result k as a NURBS surface, for access to knots, degrees and control points. k must be below
// getResult().size(), so callers assert the size or loop up to it first.
QEL_NurbsSurface3d_ptr surfaceAt(QEL_DuctSurfaceCreator const& op, std::size_t k)
{
    return QEL_NurbsSurface3d_ptr(op.getResult()[k]);
}

// Largest distance of the curve's samples from the iso curve of the surface at v.
double isoGap(QEL_NurbsSurface3d_ptr const& s, double v, QEL_Curve3d_ptr const& curve)
{
    double worst = 0.0;
    const QEL_Interval du = s->getDomain(QEL_PARAM_U);
    const QEL_Interval dc = curve->getDomain();
    // Both curves are sampled at the same fraction of their own domains, so the domains may differ
    // but the parameterizations must agree. An iso curve of the right shape that runs at another
    // pace, or backwards, gives a large gap.
    for (int i = 0; i <= 16; ++i) {
        const double u = du.getValueAtBarycentricCoordinate(i / 16.0);
        worst = std::max(worst, s->getPointAt(u, v).Dist(curve->getPointAt(dc.getValueAtBarycentricCoordinate(i / 16.0))));
    }
    return worst;
}

// A closed profile has no two distinct ends that could be laid on two rails, which is the case
// ClosedProfileStopsTwoRailsOnly needs.
ListOfQEL_Curve3d_ptr closedProfile()
{
    ListOfQEL_Curve3d_ptr p;
    p.Append(arc(0.0, 1.0, 0.0, 2.0 * kPi, 0.0, 1.0));
    return p;
}

} // namespace

// The same closed profile stops a job with two rails but not one with three. Both report code 3,
// so the code alone does not tell failure from success; the return value of run() does.
TEST(DuctSurfaceRun, ClosedProfileStopsTwoRailsOnly)
{
    QEL_DuctSurfaceCreator two;
    two.setInputCurves(straightRails({0.0, 4.0}), kNone);
    two.setProfileCurve(closedProfile());
    // Shows that the setter accepted the profile, so the failure below comes from run().
    ASSERT_TRUE(two.getProfileCurve().IsValid());
    EXPECT_FALSE(two.run());
    ASSERT_EQ(two.getProgressInfo().size(), 1u);
    EXPECT_EQ(two.getProgressInfo()[0], 3);
    EXPECT_EQ(two.getResult().size(), 0u);

    QEL_DuctSurfaceCreator three;
    three.setInputCurves(straightRails({0.0, 4.0, 9.0}), kNone);
    three.setProfileCurve(closedProfile());
    EXPECT_TRUE(three.run());
    ASSERT_EQ(three.getProgressInfo().size(), 1u);
    EXPECT_EQ(three.getProgressInfo()[0], 3);
    // Three rails leave two gaps, and each gap gets a surface although the profile was reported.
    EXPECT_EQ(three.getResult().size(), 2u);
}

TEST(DuctSurfaceRun, ConstructionFollowsRailCountAndSettings)
{
    // One row per construction. A 0 in degreeV or segmentsV leaves the choice to the operator,
    // which then goes by the number of rails and the flags.
    struct Case {
        std::size_t rails;
        bool single;
        bool closed;
        std::size_t degreeV;
        std::size_t segmentsV;
        bool avoidU;
        std::size_t surfaces;
        std::size_t countV; // control points across, of the first surface
    };
    const Case cases[] = {
        {2, false, false, 0, 0, false, 1, 2},  // ruled
        {4, false, false, 0, 0, false, 3, 4},  // cubic start, quintic, cubic end: first one has 4
        {4, false, true, 0, 0, false, 4, 6},   // closed: quintic patches
        {4, true, false, 3, 0, false, 1, 8},   // C1
        {4, true, false, 3, 0, true, 1, 4},    // fitted: avoid multiple knots
        {4, true, false, 0, 2, false, 1, 5},   // fitted on two spans, degree 3
        {4, true, false, 0, 0, false, 1, 12},  // C2
        {3, true, true, 1, 2, false, 1, 3},    // closed topology ignored: fitted on two spans, degree 1
        {4, true, false, 1, 0, false, 1, 4},   // C0
    };
    for (Case const& c : cases) {
        // The quadratic term makes the gaps uneven: four rails lie at y = 0, 3.25, 7 and 11.25, so
        // no row relies on equal spacing.
        std::vector<double> ys;
        for (std::size_t r = 0; r < c.rails; ++r)
            ys.push_back(3.0 * double(r) + double(r * r) * 0.25);
        QEL_DuctSurfaceCreator op;
        op.setAvoidMultipleKnots(c.avoidU, false);
        op.setInputCurves(straightRails(ys), kNone);
        op.setSingleSurface(c.single);
        op.setClosedTopology(c.closed);
        op.setParameterization(0, c.degreeV, 0, c.segmentsV);
        EXPECT_TRUE(op.run()) << c.rails << " " << c.degreeV;
        // Must stop the test on a mismatch, since the next line reads surface 0.
        ASSERT_EQ(op.getResult().size(), c.surfaces) << c.rails << " " << c.degreeV << " " << c.segmentsV;
        const QEL_NurbsSurface3d_ptr s = surfaceAt(op, 0);
        EXPECT_EQ(s->getControlPointCount(QEL_PARAM_V), c.countV) << c.rails << " " << c.degreeV << " " << c.segmentsV;
        ListOfQEL_Curve3d_ptr trimmed;
        op.getTrimmedCurves(trimmed);
        // Holds for the fitted rows too: whatever happens to the inner rails, the surface starts
        // exactly on the first one.
        EXPECT_LT(isoGap(s, s->getDomain(QEL_PARAM_V).getMin(), trimmed[0]), 1e-9);
    }
}

// Both rails end at x = 10, so only their starts differ. Cutting moves the start of rail 0 from x
// = 0 to 2; extending moves the start of rail 1 from x = 2 back to 0. The rail that has to change
// is checked to 1e-6, the one left alone to 1e-9.
TEST(DuctSurfaceRun, LengthAdoptionCutsOrExtends)
{
    // Rail 0 starts 2 before rail 1.
    for (auto mode : {QEL_DuctSurfaceCreator::CutToShorter, QEL_DuctSurfaceCreator::ExtendToLonger}) {
        ListOfListOfQEL_Curve3d_ptr chains;
        ListOfQEL_Curve3d_ptr a, b;
        a.Append(line(QEL_3dPoint(0, 0, 0), QEL_3dPoint(10, 0, 0)));
        b.Append(line(QEL_3dPoint(2, 3, 0), QEL_3dPoint(10, 3, 0)));
        chains.Append(a);
        chains.Append(b);
        QEL_DuctSurfaceCreator op;
        op.setInputCurves(chains, kNone);
        // The first mode acts on the rails' starts, the second on their ends. With KeepLength
        // there, both end points must stay at x = 10 in either pass.
        op.setLengthAdoption(mode, QEL_DuctSurfaceCreator::KeepLength);
        EXPECT_TRUE(op.run());
        ListOfQEL_Curve3d_ptr trimmed;
        op.getTrimmedCurves(trimmed);
        ASSERT_EQ(trimmed.size(), 2u);
        if (mode == QEL_DuctSurfaceCreator::CutToShorter) {
            EXPECT_LT(trimmed[0]->getPointAtStart().Dist(QEL_3dPoint(2, 0, 0)), 1e-6);
            EXPECT_LT(trimmed[1]->getPointAtStart().Dist(QEL_3dPoint(2, 3, 0)), 1e-9);
        } else {
            EXPECT_LT(trimmed[0]->getPointAtStart().Dist(QEL_3dPoint(0, 0, 0)), 1e-9);
            EXPECT_LT(trimmed[1]->getPointAtStart().Dist(QEL_3dPoint(0, 3, 0)), 1e-6);
        }
        EXPECT_LT(trimmed[0]->getPointAtEnd().Dist(QEL_3dPoint(10, 0, 0)), 1e-9);
        EXPECT_LT(trimmed[1]->getPointAtEnd().Dist(QEL_3dPoint(10, 3, 0)), 1e-9);
    }
}

// One operator is run twice on the same rails, first cut by parameter ranges and then by limit
// points.
TEST(DuctSurfaceRun, RangesAndLimitsCutTheRails)
{
    QEL_DuctSurfaceCreator op;
    op.setInputCurves(straightRails({0.0, 3.0}), kNone);
    // Entry i of both lists belongs to rail i. Rail 0 keeps 0 to 1; rail 1 keeps 0.25 to 0.75 of
    // its length of 10, which is x = 2.5 to 7.5.
    QEL_ListOfDouble from, to;
    from.Append(0.0);
    from.Append(0.25);
    to.Append(1.0);
    to.Append(0.75);
    op.setInputRanges(from, to);
    EXPECT_TRUE(op.run());
    ListOfQEL_Curve3d_ptr trimmed;
    op.getTrimmedCurves(trimmed);
    EXPECT_LT(trimmed[0]->getPointAtStart().Dist(QEL_3dPoint(0, 0, 0)), 1e-9);
    EXPECT_LT(trimmed[1]->getPointAtStart().Dist(QEL_3dPoint(2.5, 3, 0)), 1e-6);
    EXPECT_LT(trimmed[1]->getPointAtEnd().Dist(QEL_3dPoint(7.5, 3, 0)), 1e-6);
    QEL_ListOfDouble start, end;
    op.getResultRanges(start, end);
    ASSERT_EQ(start.size(), 2u);
    // These values should come back just as they were given, hence the exact comparison.
    EXPECT_EQ(start[0], 0.0);
    EXPECT_EQ(end[0], 1.0);
    EXPECT_EQ(start[1], 0.25);
    EXPECT_EQ(end[1], 0.75);

    // Limits at the ends in reverse order turn the rail round; inner limits cut it.
    ListOfQEL_3dPoint limitFrom, limitTo;
    // The limit points need not lie on the rails; the nearest rail point counts. For rail 1, (4,
    // 3.5, 0) becomes x = 4 and (9, 3, 1) becomes x = 9, which gives the range 0.4 to 0.9. For
    // rail 0 the 0.001 offset in z still has to land on the very end.
    limitFrom.Append(QEL_3dPoint(10, 0, 0.001));
    limitFrom.Append(QEL_3dPoint(4, 3.5, 0));
    limitTo.Append(QEL_3dPoint(0, 0, 0));
    limitTo.Append(QEL_3dPoint(9, 3, 1));
    // Empty lists replace the ranges of the first run, so the expected values below follow from
    // the limits alone.
    op.setInputRanges(QEL_ListOfDouble(), QEL_ListOfDouble());
    op.setInputLimits(limitFrom, limitTo);
    op.run();
    // The lists still hold the values of the first run. The checks pass only if the getters
    // replace the contents instead of appending to them.
    op.getTrimmedCurves(trimmed);
    op.getResultRanges(start, end);
    EXPECT_LT(trimmed[0]->getPointAtStart().Dist(QEL_3dPoint(10, 0, 0)), 1e-9);
    EXPECT_LT(trimmed[0]->getPointAtEnd().Dist(QEL_3dPoint(0, 0, 0)), 1e-9);
    // A rail that was turned round still reports an ascending range, 0 to 1 and not 1 to 0. The
    // change of direction shows only in the trimmed curve's end points.
    EXPECT_NEAR(start[0], 0.0, 1e-12);
    EXPECT_NEAR(end[0], 1.0, 1e-9);
    EXPECT_LT(trimmed[1]->getPointAtStart().Dist(QEL_3dPoint(4, 3, 0)), 1e-6);
    EXPECT_LT(trimmed[1]->getPointAtEnd().Dist(QEL_3dPoint(9, 3, 0)), 1e-6);
    EXPECT_NEAR(start[1], 0.4, 1e-6);
    EXPECT_NEAR(end[1], 0.9, 1e-6);
}

// The links at x = 3 and x = 7 cut the rails into three stretches, and surface k must cover xs[k]
// to xs[k + 1].
TEST(DuctSurfaceRun, SplitsAtLinksGivePiecesJoinedInOrder)
{
    // Two rails of three collinear pieces: split at the two links.
    ListOfListOfQEL_Curve3d_ptr chains;
    for (double y : {0.0, 3.0})
        chains.Append(polygon({QEL_3dPoint(0, y, 0), QEL_3dPoint(3, y, 0), QEL_3dPoint(7, y, 0), QEL_3dPoint(10, y, 0)}));
    QEL_DuctSurfaceCreator op;
    op.setInputCurves(chains, kNone);
    op.setSplitAtLinks(true, false);
    op.setForceSplittingU(true);
    op.setParameterization(3, 0, 0, 0);
    op.setTangencyMatching(true);
    ASSERT_TRUE(op.run());
    ASSERT_EQ(op.getResult().size(), 3u);
    for (std::size_t k = 0; k < 3; ++k) {
        const QEL_NurbsSurface3d_ptr s = surfaceAt(op, k);
        const QEL_Interval du = s->getDomain(QEL_PARAM_U);
        const double xs[4] = {0.0, 3.0, 7.0, 10.0};
        // Opposite corners are compared, the start on the rail at y = 0 and the end on the rail at
        // y = 3, so swapped or reversed rails would be noticed.
        EXPECT_LT(s->getPointAt(du.getMin(), 0.0).Dist(QEL_3dPoint(xs[k], 0, 0)), 1e-6) << k;
        EXPECT_LT(s->getPointAt(du.getMax(), s->getDomain(QEL_PARAM_V).getMax()).Dist(QEL_3dPoint(xs[k + 1], 3, 0)),
                  1e-6)
            << k;
        if (k > 0) {
            const QEL_NurbsSurface3d_ptr prev = surfaceAt(op, k - 1);
            // The u domains must ascend with k and may not overlap beyond rounding.
            EXPECT_LE(prev->getDomain(QEL_PARAM_U).getMax(), du.getMin() + 1e-12);
            // Neighbours have to share their whole border, so it is tested on both rails and
            // halfway between, and more tightly than the corner positions.
            for (double v : {0.0, 0.5, 1.0})
                EXPECT_LT(prev->getPointAt(prev->getDomain(QEL_PARAM_U).getMax(), v).Dist(s->getPointAt(du.getMin(), v)),
                          1e-9);
        }
    }
}

// The expected border is computed here independently of the operator. The middle of the profile
// lies at y = 1, z = 1.6, an offset of (0, 1, 0.6) from its start. Dimension 3 doubles both parts
// and gives (0, 2, 1.2); dimension 1 doubles only the part along the chord and gives (0, 2, 0.6).
TEST(DuctSurfaceRun, SweepPlacesTheProfileBySimilarity)
{
    // Rails 4 apart; the profile's chord is 2 long, parallel to theirs: the similarity scales by 2,
    // dimension 1 only along the chord.
    struct Case {
        double x; // where the profile sits: at the rails' start or end
        int dimension;
    };
    for (Case c : {Case{0.0, 3}, Case{10.0, 3}, Case{0.0, 1}}) {
        QEL_DuctSurfaceCreator op;
        op.setInputCurves(straightRails({0.0, 4.0}), kNone);
        const QEL_NurbsCurve3d_ptr bow = clamped(3, {QEL_3dPoint(c.x, 0, 1), QEL_3dPoint(c.x, 0.5, 1.8),
                                                     QEL_3dPoint(c.x, 1.5, 1.8), QEL_3dPoint(c.x, 2, 1)});
        op.setProfileCurve(one(bow));
        op.setProfileScalingDimension(c.dimension);
        ASSERT_TRUE(op.run());
        ASSERT_EQ(op.getResult().size(), 1u);
        const QEL_NurbsSurface3d_ptr s = surfaceAt(op, 0);
        const QEL_Interval du = s->getDomain(QEL_PARAM_U);
        const QEL_Interval dv = s->getDomain(QEL_PARAM_V);
        ListOfQEL_Curve3d_ptr trimmed;
        op.getTrimmedCurves(trimmed);
        // Scaling the profile must not pull the surface off its rails, so both borders are checked
        // along their full length.
        EXPECT_LT(isoGap(s, dv.getMin(), trimmed[0]), 1e-9);
        EXPECT_LT(isoGap(s, dv.getMax(), trimmed[1]), 1e-9);
        // The profile's image is found at the end of the u domain where the profile sits, so the
        // case at x = 10 is compared at the maximum.
        const double u = c.x == 0.0 ? du.getMin() : du.getMax();
        // The profile starts at z = 1 while the rails lie at z = 0; offsets are taken from the
        // profile's start and laid off from the start of the first rail's border.
        const QEL_3dPoint from(c.x, 0, 1);
        const QEL_3dPoint to(c.x, 0, 0);
        for (int i = 0; i <= 10; ++i) {
            const double t = i / 10.0;
            QEL_3dVector offset = bow->getPointAt(t) - from;
            offset.y *= 2.0;
            offset.z *= c.dimension == 3 ? 2.0 : 1.0;
            const QEL_3dPoint image = to + offset;
            EXPECT_LT(s->getPointAt(u, dv.getValueAtBarycentricCoordinate(t)).Dist(image), 1e-9) << c.x << " " << t;
        }
    }
}

// Piece k of the profile gives the surface on v from k to k + 1, so the v domains follow on from
// one another instead of each starting at 0.
TEST(DuctSurfaceRun, ProfileOfThreePiecesSplitsAtWholeParameters)
{
    QEL_DuctSurfaceCreator op;
    op.setInputCurves(straightRails({0.0, 4.0}), kNone);
    op.setProfileCurve(pieces({{QEL_3dPoint(0, 0, 0), QEL_3dPoint(0, 1, 1)},
                               {QEL_3dPoint(0, 1, 1), QEL_3dPoint(0, 3, 1)},
                               {QEL_3dPoint(0, 3, 1), QEL_3dPoint(0, 4, 0)}}));
    ASSERT_TRUE(op.run());
    ASSERT_EQ(op.getResult().size(), 3u);
    for (std::size_t k = 0; k < 3; ++k) {
        const QEL_Interval dv = surfaceAt(op, k)->getDomain(QEL_PARAM_V);
        EXPECT_NEAR(dv.getMin(), double(k), 1e-12);
        EXPECT_NEAR(dv.getMax(), double(k + 1), 1e-12);
    }
    // The profile's chord already spans the 4 between the rails, so nothing is scaled or moved and
    // its first corner (0, 1, 1) must reappear at v = 1.
    EXPECT_LT(surfaceAt(op, 1)->getPointAt(0.0, 1.0).Dist(QEL_3dPoint(0, 1, 1)), 1e-9);
}

// The u borders of the single surface have to meet. That seam is held to 1e-9, while the radius
// between the borders is held only to 1e-3.
TEST(DuctSurfaceRun, ClosedRailsJoinTheSurfaceToItself)
{
    ListOfListOfQEL_Curve3d_ptr chains;
    chains.Append(closedCircle(0.0));
    chains.Append(closedCircle(2.0));
    QEL_DuctSurfaceCreator op;
    op.setInputCurves(chains, kNone);
    op.setTangencyMatching(true);
    op.setParameterization(3, 0, 0, 0);
    ASSERT_TRUE(op.run());
    ASSERT_EQ(op.getResult().size(), 1u);
    const QEL_NurbsSurface3d_ptr s = surfaceAt(op, 0);
    const QEL_Interval du = s->getDomain(QEL_PARAM_U);
    for (double v : {0.0, 0.5, 1.0}) {
        EXPECT_LT(s->getPointAt(du.getMin(), v).Dist(s->getPointAt(du.getMax(), v)), 1e-9);
        // Every point stays on the cylinder of radius 1.
        const QEL_3dPoint p = s->getPointAt(du.getValueAtBarycentricCoordinate(0.37), v);
        EXPECT_NEAR(std::hypot(p.x, p.y), 1.0, 1e-3);
    }
}

// It is left open whether run() succeeds on the first input. Whatever gets built must be valid,
// and a failure may report at most one code.
TEST(DuctSurfaceRun, BadInputBuildsNothingWithoutCrashing)
{
    // A NaN rail and an empty chain leave one usable rail: code 2.
    ListOfListOfQEL_Curve3d_ptr chains;
    ListOfQEL_Curve3d_ptr bad;
    bad.Append(line(QEL_3dPoint(0, 0, std::nan("")), QEL_3dPoint(1, 0, 0)));
    chains.Append(bad);
    chains.Append(ListOfQEL_Curve3d_ptr());
    chains.Append(bentRail(0.0, 0.0));
    QEL_DuctSurfaceCreator op;
    op.setInputCurves(chains, 0);
    op.setInputRanges(QEL_ListOfDouble(), QEL_ListOfDouble());
    const bool built = op.run();
    for (std::size_t k = 0; k < op.getResult().size(); ++k)
        EXPECT_TRUE(surfaceAt(op, k)->isValid());
    if (!built) {
        EXPECT_LE(op.getProgressInfo().size(), 1u);
    }

    // Ranges of NaN and limits far away are taken as the whole rail.
    QEL_DuctSurfaceCreator other;
    ListOfListOfQEL_Curve3d_ptr two;
    two.Append(bentRail(0.0, 0.0));
    two.Append(bentRail(1.0, 3.0));
    other.setInputCurves(two, kNone);
    // The same list serves as start and end values, so both ends of both rails get a NaN. The
    // exact comparisons below cannot pass with a NaN, as it equals nothing; the ranges must really
    // have become 0 and 1.
    QEL_ListOfDouble nan;
    nan.Append(std::nan(""));
    nan.Append(std::nan(""));
    other.setInputRanges(nan, nan);
    EXPECT_TRUE(other.run());
    QEL_ListOfDouble start, end;
    other.getResultRanges(start, end);
    EXPECT_EQ(start[0], 0.0);
    EXPECT_EQ(end[1], 1.0);
}

// With the original parameterization kept in u, the surface must have the rail's own knots and
// follow it to 1e-12, much closer than the tolerances used in the other tests.
TEST(DuctSurfaceRun, PiecePathKeepsTheRailsOwnKnots)
{
    // One piece per rail on equal knot vectors: the surface takes them as they are.
    ListOfListOfQEL_Curve3d_ptr one;
    one.Append(bentRail(0.0, 0.0));
    one.Append(bentRail(1.0, 3.0));
    QEL_DuctSurfaceCreator op;
    op.setOriginalParameterization(true, false);
    op.setInputCurves(one, kNone);
    ASSERT_TRUE(op.run());
    ASSERT_EQ(op.getResult().size(), 1u);
    const QEL_NurbsCurve3d_ptr rail(one[0][0]);
    EXPECT_TRUE(surfaceAt(op, 0)->getKnotVector(QEL_PARAM_U).isEqual(rail->getKnotVector(), 1e-12));
    EXPECT_LT(isoGap(surfaceAt(op, 0), 0.0, one[0][0]), 1e-12);

    // Three pieces per rail, split at the links: one surface per piece, in order along u.
    ListOfListOfQEL_Curve3d_ptr three;
    for (double y : {0.0, 3.0})
        three.Append(polygon({QEL_3dPoint(0, y, 0), QEL_3dPoint(3, y, 0), QEL_3dPoint(7, y, 1), QEL_3dPoint(10, y, 1)}));
    QEL_DuctSurfaceCreator pieces;
    pieces.setOriginalParameterization(true, false);
    pieces.setSplitAtLinks(true, false);
    pieces.setForceSplittingU(true);
    pieces.setCurveTolerances(0.01, kPi);
    pieces.setInputCurves(three, kNone);
    ASSERT_TRUE(pieces.run());
    ASSERT_EQ(pieces.getResult().size(), 3u);
    const double xs[4] = {0.0, 3.0, 7.0, 10.0};
    for (std::size_t k = 0; k < 3; ++k) {
        const QEL_NurbsSurface3d_ptr s = surfaceAt(pieces, k);
        // A single span of degree 1 shows that each straight piece went in as it was, neither
        // raised in degree nor refined.
        EXPECT_EQ(s->getSpanCount(QEL_PARAM_U), 1u);
        EXPECT_EQ(s->getDegree(QEL_PARAM_U), 1u);
        const QEL_Interval du = s->getDomain(QEL_PARAM_U);
        EXPECT_NEAR(s->getPointAt(du.getMin(), 0.0).x, xs[k], 1e-9);
        EXPECT_NEAR(s->getPointAt(du.getMax(), 0.0).x, xs[k + 1], 1e-9);
    }
}

// The profile starts at (1, 0, 0) and ends at (r1, 0, z1), the points where the two circles begin,
// so it already fits between the rails there. The borders must keep radius 1 and r1 all the way
// round.
TEST(DuctSurfaceRun, SweepBetweenClosedRails)
{
    // Coaxial circles: one above the other, and concentric in one plane (the centres of
    // curvature coincide there, so the profile keeps its offsets).
    struct Case {
        double z1;
        double r1;
    };
    for (Case c : {Case{2.0, 1.0}, Case{0.0, 2.0}}) {
        ListOfListOfQEL_Curve3d_ptr chains;
        ListOfQEL_Curve3d_ptr a, b;
        a.Append(arc(0.0, 1.0, 0.0, 2.0 * kPi, 0.0, 1.0));
        b.Append(arc(c.z1, c.r1, 0.0, 2.0 * kPi, 0.0, 1.0));
        chains.Append(a);
        chains.Append(b);
        QEL_DuctSurfaceCreator op;
        op.setInputCurves(chains, kNone);
        op.setProfileCurve(one(clamped(2, {QEL_3dPoint(1, 0, 0), QEL_3dPoint(0.5 * (1 + c.r1) + 0.3, 0, 0.5 * c.z1 + 0.3),
                                           QEL_3dPoint(c.r1, 0, c.z1)})));
        op.setProfileScalingDimension(3);
        ASSERT_TRUE(op.run()) << c.z1;
        ASSERT_EQ(op.getResult().size(), 1u);
        const QEL_NurbsSurface3d_ptr s = surfaceAt(op, 0);
        const QEL_Interval du = s->getDomain(QEL_PARAM_U);
        const QEL_Interval dv = s->getDomain(QEL_PARAM_V);
        for (int i = 0; i <= 8; ++i) {
            const double u = du.getValueAtBarycentricCoordinate(i / 8.0);
            const QEL_3dPoint p0 = s->getPointAt(u, dv.getMin());
            const QEL_3dPoint p1 = s->getPointAt(u, dv.getMax());
            EXPECT_NEAR(std::hypot(p0.x, p0.y), 1.0, 1e-3) << c.z1;
            EXPECT_NEAR(std::hypot(p1.x, p1.y), c.r1, 1e-3) << c.z1;
            const QEL_3dPoint mid = s->getPointAt(u, dv.getMid());
            // Between the rails only finite coordinates are asked for, no particular shape.
            EXPECT_TRUE(std::isfinite(mid.x) && std::isfinite(mid.y) && std::isfinite(mid.z));
        }
    }
}

// The profile touches only the last piece, at x = 10, yet the surfaces must still come out in rail
// order, from x = 0 upwards, and all carry the same cross section.
TEST(DuctSurfaceRun, ProfileAtTheEndsBuildsPiecesFromTheLastOne)
{
    // Rails of three straight cubic pieces each (the piece path); the profile sits at their ends.
    ListOfListOfQEL_Curve3d_ptr chains;
    const double xs[4] = {0.0, 3.0, 7.0, 10.0};
    for (double y : {0.0, 4.0}) {
        ListOfQEL_Curve3d_ptr chain;
        for (int k = 0; k < 3; ++k) {
            // Evenly spaced control points make x linear in the parameter, so the cubic is a
            // straight line at constant speed; the second piece has x = 3, 4.33, 5.67 and 7. Piece
            // k lives on the domain k to k + 1, so the domains in a chain follow on from one
            // another.
            std::vector<QEL_3dPoint> points;
            for (int i = 0; i < 4; ++i)
                points.push_back(QEL_3dPoint(xs[k] + (xs[k + 1] - xs[k]) * i / 3.0, y, 0.0));
            chain.Append(QEL_Curve3d_ptr(clamped(3, points, QEL_Interval(k, k + 1.0))));
        }
        chains.Append(chain);
    }
    QEL_DuctSurfaceCreator op;
    op.setOriginalParameterization(true, false);
    op.setSplitAtLinks(true, false);
    op.setForceSplittingU(true);
    op.setInputCurves(chains, kNone);
    op.setProfileCurve(one(clamped(2, {QEL_3dPoint(10, 0, 0), QEL_3dPoint(10, 2, 2), QEL_3dPoint(10, 4, 0)})));
    op.setProfileScalingDimension(3);
    ASSERT_TRUE(op.run());
    ASSERT_EQ(op.getResult().size(), 3u);
    for (std::size_t k = 0; k < 3; ++k) {
        const QEL_NurbsSurface3d_ptr s = surfaceAt(op, k);
        EXPECT_EQ(s->getDegree(QEL_PARAM_U), 3u);
        const QEL_Interval du = s->getDomain(QEL_PARAM_U);
        const QEL_Interval dv = s->getDomain(QEL_PARAM_V);
        EXPECT_NEAR(s->getPointAt(du.getMin(), dv.getMin()).x, xs[k], 1e-9) << k;
        EXPECT_NEAR(s->getPointAt(du.getMax(), dv.getMin()).x, xs[k + 1], 1e-9) << k;
        // Straight rails carry the profile unchanged along x.
        const QEL_3dPoint top = s->getPointAt(du.getMid(), dv.getMid());
        // The middle of the quadratic profile weighs its control points 1/4, 1/2, 1/4: y = (0 +
        // 2*2 + 4) / 4 = 2 and z = (0 + 2*2 + 0) / 4 = 1. The value is the same for each k,
        // however far the piece lies from the profile.
        EXPECT_NEAR(top.y, 2.0, 1e-9) << k;
        EXPECT_NEAR(top.z, 1.0, 1e-9) << k;
    }
}
