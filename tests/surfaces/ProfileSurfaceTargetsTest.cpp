#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "ProfileSurfaceFixtures.h"
#include "qel/curves/CompositeCurve.h"
#include "qel/surfaces/detail/TargetSamples.h"

namespace {

using namespace qel_test;
using qel_detail::TargetKind;
using qel_detail::TargetSolution;

constexpr std::size_t NONE = qel_detail::TARGET_NO_INDEX;

// A stand-in solver: solvable where inside says so, with values that are linear in t (so that
// interpolation is exact) and the target index from indexAt; records the calls.
struct StandIn {
    std::function<bool(double)> inside;
    std::function<std::size_t(double)> indexAt = [](double) { return std::size_t(0); };
    std::vector<double> calls;
    std::vector<TargetSolution> starts;

    qel_detail::TargetSolver solver()
    {
        return [this](double t, TargetSolution& s, bool refining) {
            calls.push_back(t);
            starts.push_back(s);
            // Refining keeps to the start target.
            if (!inside(t) || (refining && s.index != NONE && s.index != indexAt(t))) {
                s = TargetSolution();
                return false;
            }
            s.index = indexAt(t);
            s.parameter = 3.0 * t;
            s.uv = QEL_2dPoint(t, -t);
            s.data = QEL_2dPoint(t, 2.0 * t);
            return true;
        };
    }
};

QEL_ListOfDouble tenths() { return doubles({0, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 1.0}); }

// Runs the whole preparation bookkeeping and checks that the caller's list saw every insertion.
void prepare(TargetKind kind, StandIn& standIn, QEL_ListOfDouble& samples, std::vector<TargetSolution>& solutions)
{
    QEL_ListOfDouble mirrored = samples;
    const qel_detail::TargetSolver solve = standIn.solver();
    qel_detail::solveOutward(samples, solutions, solve);
    qel_detail::refineSamples(
        kind, samples, solutions, solve, [&](std::size_t at, double t) { mirrored.InsertAt(at, t); },
        kind.surfaces);
    ASSERT_EQ(mirrored.size(), samples.size());
    ASSERT_EQ(solutions.size(), samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i)
        EXPECT_EQ(mirrored[i], samples[i]);
}

TEST(ProfileSurfaceTargets, SolvesOutwardAndRefinesOnlyTheFirstRun)
{
    for (bool surfaces : {false, true}) {
        SCOPED_TRACE(surfaces);
        StandIn standIn;
        standIn.inside = [](double t) { return (t >= 0.23 && t <= 0.61) || (t >= 0.78 && t <= 0.92); };
        QEL_ListOfDouble s = tenths();
        std::vector<TargetSolution> solutions;
        prepare(TargetKind{surfaces}, standIn, s, solutions);

        // The middle sample first and blind, then onwards and backwards from the solved neighbour.
        ASSERT_GE(standIn.calls.size(), 11u);
        const std::vector<double> order = {0.5, 0.6, 0.7, 0.8, 0.9, 1.0, 0.4, 0.3, 0.2, 0.1, 0.0};
        for (std::size_t i = 0; i < order.size(); ++i)
            EXPECT_NEAR(standIn.calls[i], order[i], 1e-15);
        EXPECT_EQ(standIn.starts[0].data, QEL_2dPoint::Unset);
        EXPECT_NEAR(standIn.starts[1].data[0], 0.5, 1e-15);
        EXPECT_NEAR(standIn.starts[7].data[0], 0.4, 1e-15);

        // Two samples inserted at the ends of the first run, within a thousandth of the spacing.
        ASSERT_EQ(s.size(), 13u);
        EXPECT_GE(s[3], 0.23);
        EXPECT_LE(s[3] - 0.23, 1e-4);
        EXPECT_LE(s[8], 0.61);
        EXPECT_LE(0.61 - s[8], 1e-4);
        const TargetKind kind{surfaces};
        for (std::size_t i = 0; i < s.size(); ++i)
            EXPECT_EQ(kind.isSolved(solutions[i]), standIn.inside(s[i])) << s[i];
        EXPECT_NEAR(solutions[3].data[1], 2.0 * s[3], 1e-15);
        EXPECT_NEAR(solutions[8].parameter, 3.0 * s[8], 1e-15);
    }
}

TEST(ProfileSurfaceTargets, BisectionWithoutProgressRepeatsTheSampleOnlyForCurves)
{
    for (bool surfaces : {false, true}) {
        SCOPED_TRACE(surfaces);
        StandIn standIn;
        standIn.inside = [](double t) { return t >= 0.5; };
        QEL_ListOfDouble s = tenths();
        std::vector<TargetSolution> solutions;
        prepare(TargetKind{surfaces}, standIn, s, solutions);
        ASSERT_EQ(s.size(), surfaces ? 11u : 12u);
        EXPECT_EQ(s[5], 0.5);
        EXPECT_EQ(s[6], surfaces ? 0.6 : 0.5);
    }
}

TEST(ProfileSurfaceTargets, ChangeOfTargetInsertsTheLastAndTheFirstTouch)
{
    StandIn standIn;
    standIn.inside = [](double) { return true; };
    standIn.indexAt = [](double t) { return t < 0.43 ? std::size_t(0) : std::size_t(1); };
    QEL_ListOfDouble s = tenths();
    std::vector<TargetSolution> solutions;
    prepare(TargetKind{true}, standIn, s, solutions);
    ASSERT_EQ(s.size(), 13u);
    EXPECT_EQ(s[4], 0.4);
    EXPECT_LT(s[5], 0.43);
    EXPECT_LE(0.43 - s[5], 1e-4);
    EXPECT_EQ(solutions[5].index, 0u);
    EXPECT_GE(s[6], 0.43);
    EXPECT_LE(s[6] - 0.43, 1e-4);
    EXPECT_EQ(solutions[6].index, 1u);
    EXPECT_EQ(s[7], 0.5);
}

TEST(ProfileSurfaceTargets, StartValuesBetweenSamples)
{
    const QEL_ListOfDouble s = doubles({0.0, 1.0, 2.0, 3.0, 4.0});
    auto solved = [](std::size_t index, double p) {
        TargetSolution x;
        x.index = index;
        x.parameter = p;
        x.uv = QEL_2dPoint(p, p);
        x.data = QEL_2dPoint(p, -p);
        return x;
    };
    // Samples 0, 1 on target 0, 2 unsolved, 3 on target 1; sample 4 lies past the list's end.
    const std::vector<TargetSolution> list = {solved(0, 10.0), solved(0, 20.0), TargetSolution(), solved(1, 40.0)};
    struct Case {
        bool surfaces;
        double t;
        bool found;
        std::size_t index;
        double value;
    };
    const Case cases[] = {
        {true, 0.25, true, 0, 12.5},  // same target: interpolated
        {false, 0.25, true, 0, 12.5}, // a curve target always interpolates
        {true, 1.0, true, 0, 20.0},   // at a solved sample
        {true, 2.0, false, 0, 0.0},   // at an unsolved sample, neighbours solved
        {true, 1.5, true, 0, 20.0},   // only the earlier neighbour solved
        {true, 2.5, true, 1, 40.0},   // only the later one
        {true, 3.5, true, 1, 40.0},   // the later sample lies beyond the list's end: unsolved
        {true, 4.0, false, 0, 0.0},   // at that sample
        {true, -0.5, false, 0, 0.0},  // before the first sample
        {true, 4.5, false, 0, 0.0},   // after the last
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.t);
        TargetSolution out;
        ASSERT_TRUE(qel_detail::initialSolution(TargetKind{c.surfaces}, s, list, c.t, out));
        EXPECT_EQ(TargetKind{c.surfaces}.isSolved(out), c.found);
        if (!c.found)
            continue;
        if (c.surfaces) {
            EXPECT_EQ(out.index, c.index);
            EXPECT_NEAR(out.uv[1], c.value, 1e-12);
        } else {
            EXPECT_NEAR(out.parameter, c.value, 1e-12);
        }
        EXPECT_NEAR(out.data[1], -c.value, 1e-12);
    }

    // Across two targets the nearer sample wins, the later one on a tie.
    const std::vector<TargetSolution> two = {solved(0, 10.0), solved(1, 20.0)};
    const QEL_ListOfDouble s2 = doubles({0.0, 1.0});
    for (double t : {0.3, 0.5, 0.7}) {
        TargetSolution out;
        ASSERT_TRUE(qel_detail::initialSolution(TargetKind{true}, s2, two, t, out));
        EXPECT_EQ(out.index, t < 0.5 ? 0u : 1u) << t;
        EXPECT_EQ(out.uv[0], t < 0.5 ? 10.0 : 20.0);
    }
    TargetSolution untouched;
    EXPECT_FALSE(qel_detail::initialSolution(TargetKind{true}, doubles({0.0}), two, 0.0, untouched));
    EXPECT_EQ(untouched.index, NONE);
}

TEST(ProfileSurfaceTargets, QuarterTurnRuleMeasuresOnTheCircle)
{
    struct Case {
        double angle, previous;
        bool accepted;
    };
    const Case cases[] = {
        {-3.1, 3.1, true},     {3.1, -3.1, true},   {1.5, 0.0, true}, {1.6, 0.0, false},
        {0.1 + TWO_PI, 0.0, true}, {-1.6, 0.0, false}, {0.3, QEL_UNSET, true},
        {std::numeric_limits<double>::quiet_NaN(), 0.0, false},
    };
    for (Case const& c : cases)
        EXPECT_EQ(qel_detail::withinQuarterTurn(c.angle, c.previous), c.accepted) << c.angle << " " << c.previous;
}

// The profile and touch profile from the rail start (0, 0, 0) up to (0, 1, 0) on the straight
// rail along x (rail point (2u, 0, 0)); the touch point is the profile's end.
QEL_ProfileSurface touchSweep()
{
    QEL_ProfileSurface s;
    s.setRailCurve(straightRail());
    s.setProfile(line({0, 0, 0}, {0, 1, 0}), 0.0, false);
    return s;
}

QEL_3dPoint touchPointOf(QEL_ProfileSurface const& s, double u)
{
    const QEL_NurbsCurve3d_ptr p = s.getProfile(u, BELOW);
    return p.IsValid() ? p->getPointAt(1.0) : QEL_3dPoint::Unset;
}

TEST(ProfileSurfaceTargets, TouchPointTurnsOntoTheTargetCurveWhereItReaches)
{
    // The target runs at height 2 above the rail from x = 0.6 on: frame planes cut it from u = 0.3.
    QEL_ProfileSurface s = touchSweep();
    s.setRotateCurveMode(QEL_Curve3d_ptr(line({0.6, 0, 2}, {2.5, 0, 2})), line({0, 0, 0}, {0, 1, 0}), 1.0, true,
                         QEL_3dVector::YAxis, QEL_3dVector::Zero);
    const QEL_ListOfDouble& samples = Audit::railSamples(s);
    ASSERT_EQ(Audit::targetParameters(s).size(), samples.size());
    ASSERT_EQ(Audit::railPoints(s).size(), samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i)
        expectNear(Audit::railPoints(s)[i], QEL_3dPoint(2.0 * samples[i], 0, 0), 1e-12);

    const QEL_Interval range = s.getSuitableRailRange();
    ASSERT_TRUE(range.isIncreasing());
    const double spacing = samples[samples.size() - 1] - samples[samples.size() - 2];
    EXPECT_GE(range.getMin(), 0.3 - 1e-12);
    EXPECT_LE(range.getMin() - 0.3, 0.001 * spacing + 1e-12);
    EXPECT_EQ(range.getMax(), 1.0);
    QEL_Interval used;
    s.getUsedTargetCurveRange(used);
    EXPECT_EQ(used.getMin(), QEL_UNSET); // the first rail sample is unsolved
    EXPECT_NEAR(used.getMax(), (2.0 - 0.6) / 1.9, 1e-9);

    // Turned by a quarter towards the target: the touch point keeps its distance 1.
    for (double u : {0.4, 0.65, 0.9})
        expectNear(touchPointOf(s, u), QEL_3dPoint(2 * u, 0, 1), 1e-9);
    EXPECT_FALSE(s.getProfile(0.2, BELOW).IsValid());
    // Scaled along the touch vector onto the target.
    s.setScalingFlag(true);
    s.setScalingDimension(1);
    for (double u : {0.4, 0.9}) {
        expectNear(touchPointOf(s, u), QEL_3dPoint(2 * u, 0, 2), 1e-9);
        expectNear(s.getProfile(u, BELOW)->getPointAt(0.0), QEL_3dPoint(2 * u, 0, 0), 1e-9);
    }
    // No touch query on a curve target.
    EXPECT_EQ(s.getTouchPoint(0.5, BELOW, nullptr), QEL_3dPoint::Unset);
}

TEST(ProfileSurfaceTargets, TouchPointAtTheFrameOriginFindsNothing)
{
    QEL_ProfileSurface s = touchSweep();
    s.setRotateCurveMode(QEL_Curve3d_ptr(line({0, 0, 2}, {2, 0, 2})), line({0, 0, 0}, {0, 1, 0}), 0.0, true,
                         QEL_3dVector::YAxis, QEL_3dVector::Zero);
    EXPECT_EQ(s.getSuitableRailRange().getMin(), QEL_UNSET);
    EXPECT_FALSE(s.getProfile(0.5, BELOW).IsValid());
}

// The plane z = 0.6 over x in [x0, x1], y in [-2, 2].
QEL_Surface3d_ptr ceiling(double x0, double x1)
{
    QEL_NurbsSurface3d_ptr s;
    s.Create(new QEL_NurbsSurface3d(QEL_3dPoint(x0, -2, 0.6), QEL_3dPoint(x1, -2, 0.6), QEL_3dPoint(x1, 2, 0.6),
                                    QEL_3dPoint(x0, 2, 0.6), QEL_Interval(0.0, 1.0), QEL_Interval(0.0, 1.0)));
    return QEL_Surface3d_ptr(s);
}

TEST(ProfileSurfaceTargets, TouchCircleMeetsTargetSurfacesWithTheSmallestTurn)
{
    // The unit touch circle about the rail meets z = 0.6 at y = +-0.8; the turn to y = 0.8 is smaller.
    // The first ceiling ends at x = 0.9 (u = 0.45), the second starts there.
    QEL_ProfileSurface s = touchSweep();
    s.setRotateSurfaceMode(listOfSurfaces({ceiling(-1, 0.9), ceiling(0.9, 3)}), line({0, 0, 0}, {0, 1, 0}), 1.0, true,
                           QEL_3dVector::YAxis, QEL_3dVector::Zero);
    const QEL_ListOfDouble& samples = Audit::railSamples(s);
    ASSERT_EQ(Audit::targetIndices(s).size(), samples.size());
    ASSERT_EQ(Audit::targetSurfaceParameters(s).size(), samples.size());
    ASSERT_EQ(Audit::transformationData(s).size(), samples.size());
    ASSERT_EQ(Audit::railPoints(s).size(), samples.size());
    EXPECT_EQ(s.getSuitableRailRange(), QEL_Interval(0.0, 1.0));

    ListOfQEL_Interval first;
    ListOfQEL_Interval second;
    s.getTargetRanges(0, first);
    s.getTargetRanges(1, second);
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(second.size(), 1u);
    const double spacing = samples[1] - samples[0];
    EXPECT_EQ(first[0].getMin(), 0.0);
    EXPECT_LE(std::fabs(first[0].getMax() - 0.45), 0.001 * spacing + 1e-9);
    EXPECT_LE(std::fabs(second[0].getMin() - 0.45), 0.001 * spacing + 1e-9);
    EXPECT_LT(first[0].getMax(), second[0].getMin());
    EXPECT_EQ(second[0].getMax(), 1.0);

    for (double u : {0.2, 0.7}) {
        double v = QEL_UNSET;
        expectNear(s.getTouchPoint(u, BELOW, &v), QEL_3dPoint(2 * u, 0.8, 0.6), 1e-6);
        EXPECT_EQ(v, 1.0);
        expectNear(touchPointOf(s, u), QEL_3dPoint(2 * u, 0.8, 0.6), 1e-6);
        const std::size_t on = u < 0.45 ? 0 : 1;
        const QEL_2dPoint uv = s.getTargetTouchPoint(on, u, BELOW);
        ASSERT_NE(uv, QEL_2dPoint::Unset);
        expectNear(ceiling(on == 0 ? -1 : 0.9, on == 0 ? 0.9 : 3)->getPointAt(uv[0], uv[1]),
                   QEL_3dPoint(2 * u, 0.8, 0.6), 1e-6);
    }
    EXPECT_EQ(s.getTargetTouchPoint(2, 0.5, BELOW), QEL_2dPoint::Unset);
    EXPECT_EQ(s.getTouchPoint(1.5, BELOW, nullptr), QEL_3dPoint::Unset);
    EXPECT_EQ(s.getTouchPoint(std::numeric_limits<double>::quiet_NaN(), BELOW, nullptr), QEL_3dPoint::Unset);
}

TEST(ProfileSurfaceTargets, TargetRangeIsRefinedToWhereTheTargetIsReached)
{
    // Only the rail from x = 0.8 to 1.2 (u from 0.4 to 0.6) reaches the ceiling.
    QEL_ProfileSurface s = touchSweep();
    s.setRotateSurfaceMode(listOfSurfaces({ceiling(0.8, 1.2)}), line({0, 0, 0}, {0, 1, 0}), 1.0, true,
                           QEL_3dVector::YAxis, QEL_3dVector::Zero);
    const QEL_Interval range = s.getSuitableRailRange();
    ListOfQEL_Interval ranges;
    s.getTargetRanges(0, ranges);
    // The run is refined to its ends, so it spans the ceiling's width in u.
    ASSERT_EQ(ranges.size(), 1u);
    EXPECT_EQ(ranges[0], range);
    EXPECT_NEAR(range.getMin(), 0.4, 1e-4);
    EXPECT_NEAR(range.getMax(), 0.6, 1e-4);
    s.getTargetRanges(NONE, ranges);
    EXPECT_EQ(ranges.size(), 0u);
}

} // namespace

namespace {

// The ground z = 0 over [-3, 3] x [-3, 3] under the straight rail, and the upright profile on it.
QEL_Surface3d_ptr ground()
{
    QEL_NurbsSurface3d_ptr s;
    s.Create(new QEL_NurbsSurface3d(QEL_3dPoint(-3, -3, 0), QEL_3dPoint(3, -3, 0), QEL_3dPoint(3, 3, 0),
                                    QEL_3dPoint(-3, 3, 0), QEL_Interval(0.0, 1.0), QEL_Interval(0.0, 1.0)));
    return QEL_Surface3d_ptr(s);
}

QEL_ProfileSurface uprightSweep()
{
    QEL_ProfileSurface s;
    s.setRailCurve(straightRail());
    s.setProfile(line({0, 0, 0}, {0, 0, 1}), 0.0, false);
    return s;
}

TEST(ProfileSurfaceTargets, TouchPointSlidesAcrossTheGroundOntoTheTargetCurve)
{
    // The target curve runs at y = 0.7, height 2: the ray through the touch point meets it at twice
    // the touch distance after a slide by 0.7.
    QEL_ProfileSurface s = uprightSweep();
    s.setSlideCurveMode(QEL_Curve3d_ptr(line({-1, 0.7, 2}, {3, 0.7, 2})), listOfSurfaces({ground()}),
                        line({0, 0, 0}, {0, 0, 1}), 1.0, true, QEL_3dVector::Zero);
    ASSERT_EQ(Audit::baseIndices(s).size(), Audit::railSamples(s).size());
    EXPECT_EQ(s.getSuitableRailRange(), QEL_Interval(0.0, 1.0));
    for (double u : {0.3, 0.8}) {
        expectNear(touchPointOf(s, u), QEL_3dPoint(2 * u, 0.7, 1), 1e-6);
        expectNear(s.getProfile(u, BELOW)->getPointAt(0.0), QEL_3dPoint(2 * u, 0.7, 0), 1e-6);
    }
    s.setScalingFlag(true);
    expectNear(touchPointOf(s, 0.5), QEL_3dPoint(1, 0.7, 2), 1e-6);
}

TEST(ProfileSurfaceTargets, TouchPointSlidesAcrossTheGroundOntoTheWall)
{
    // The wall y = 0.7 stops the touch point's slide path.
    QEL_NurbsSurface3d_ptr wall;
    wall.Create(new QEL_NurbsSurface3d(QEL_3dPoint(-1, 0.7, -1), QEL_3dPoint(3, 0.7, -1), QEL_3dPoint(3, 0.7, 3),
                                       QEL_3dPoint(-1, 0.7, 3), QEL_Interval(0.0, 1.0), QEL_Interval(0.0, 1.0)));
    QEL_ProfileSurface t = uprightSweep();
    t.setSlideSurfaceMode(listOfSurfaces({QEL_Surface3d_ptr(wall)}), listOfSurfaces({ground()}),
                          line({0, 0, 0}, {0, 0, 1}), 1.0, true, QEL_3dVector::Zero);
    EXPECT_EQ(t.getSuitableRailRange(), QEL_Interval(0.0, 1.0));
    for (double u : {0.3, 0.8}) {
        double v = QEL_UNSET;
        expectNear(t.getTouchPoint(u, BELOW, &v), QEL_3dPoint(2 * u, 0.7, 1), 1e-6);
        EXPECT_EQ(v, 1.0);
        expectNear(touchPointOf(t, u), QEL_3dPoint(2 * u, 0.7, 1), 1e-6);
    }
}

} // namespace

namespace {

// The ground strip z = 0 over x in [-3, 3], y in [y0, y1].
QEL_Surface3d_ptr strip(double y0, double y1, double x0 = -3, double x1 = 3)
{
    QEL_NurbsSurface3d_ptr s;
    s.Create(new QEL_NurbsSurface3d(QEL_3dPoint(x0, y0, 0), QEL_3dPoint(x1, y0, 0), QEL_3dPoint(x1, y1, 0),
                                    QEL_3dPoint(x0, y1, 0), QEL_Interval(0.0, 1.0), QEL_Interval(0.0, 1.0)));
    return QEL_Surface3d_ptr(s);
}

TEST(ProfileSurfaceTargets, SlidingCurveJoinsTheSectionsAcrossTheRail)
{
    // The frame at (1, 0, 0) across the rail: local x is global y, local y the ground's normal.
    const QEL_CoordinateSystem3d frame(QEL_3dPoint(1, 0, 0), QEL_3dVector::YAxis, QEL_3dVector::ZAxis,
                                       QEL_3dVector::XAxis);
    struct Case {
        const char* what;
        std::vector<QEL_Surface3d_ptr> bases;
        bool found;
        bool composite;
        double from, to;
    };
    const Case cases[] = {
        {"one section", {strip(-3, 3)}, true, false, -3, 3},
        {"touching sections", {strip(0.3, 3), strip(-3, 0.3)}, true, true, -3, 3},
        {"overlapping sections", {strip(-3, 0.5), strip(0.3, 3)}, true, true, -3, 3},
        {"a section beyond a gap is dropped", {strip(-3, 0.3), strip(0.5, 3)}, false, false, -3, 0.3},
        {"a surface ahead of the frame plane", {strip(-3, 3, 2, 3)}, false, false, 0, 0},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        QEL_ProfileSurface s;
        s.setRailCurve(straightRail());
        s.setNormalMode(listOfSurfaces(c.bases), QEL_3dVector::Zero);
        QEL_Curve3d_ptr curve;
        const bool ok = Audit::slidingCurve(s, frame, curve);
        if (c.to == 0) {
            EXPECT_FALSE(ok);
            continue;
        }
        ASSERT_TRUE(ok);
        ASSERT_TRUE(curve.IsValid());
        EXPECT_EQ(curve->IsAKindOf(QEL_CompositeCurve3d::ClassName()), c.composite);
        EXPECT_NEAR(curve->getDomain().getMin(), c.from, 1e-6);
        EXPECT_NEAR(curve->getDomain().getMax(), c.to, 1e-6);
        // The parameter is the local x coordinate.
        for (double x : {c.from + 0.05, 0.0, 0.29, c.to - 0.05})
            expectNear(curve->getPointAt(x), QEL_3dPoint(1, x, 0), 1e-6);
    }
}

} // namespace

namespace {

TEST(ProfileSurfaceTargets, TurnedProfilePassesThroughTheTargetCurve)
{
    // The upright profile of length 1.5 turns about the rail until it passes through the target
    // line at y = 0.7, z = 1 (distance sqrt(1.49) from the rail).
    QEL_ProfileSurface s = uprightSweep();
    s.setProfile(line({0, 0, 0}, {0, 0, 1.5}), 0.0, false);
    s.setRotateCurveMode(QEL_Curve3d_ptr(line({-1, 0.7, 1}, {3, 0.7, 1})), line({0, 0, 0}, {0, 0, 1.5}), 0.5, false,
                         QEL_3dVector::YAxis, QEL_3dVector::Zero);
    EXPECT_EQ(s.getSuitableRailRange(), QEL_Interval(0.0, 1.0));
    const double r = std::sqrt(1.49);
    for (double u : {0.25, 0.6}) {
        const QEL_NurbsCurve3d_ptr p = s.getProfile(u, BELOW);
        ASSERT_TRUE(p.IsValid());
        expectNear(p->getPointAt(0.0), QEL_3dPoint(2 * u, 0, 0), 1e-9);
        expectNear(p->getPointAt(r / 1.5), QEL_3dPoint(2 * u, 0.7, 1), 1e-6);
    }
}

} // namespace

namespace {

// The upper half of the circle about (0, 1, 0) with radius 0.5 in the plane x = 0, in two
// rational quarters.
QEL_NurbsCurve3d_ptr bump()
{
    const double w = std::sqrt(0.5);
    return nurbsCurve(2, {0, 0, 0.5, 0.5, 1, 1},
                      {{0, 0.5, 0}, {0, 0.5, 0.5}, {0, 1, 0.5}, {0, 1.5, 0.5}, {0, 1.5, 0}}, {1, w, 1, w, 1});
}

TEST(ProfileSurfaceTargets, TurnedArcTouchesTheCeilingTangentially)
{
    // The arc touches z = 0.6 when its centre has turned to height 0.1. Near a tangent point a
    // gap of 0.001 leaves the touch point up to sqrt(2 r 0.001) along the arc.
    QEL_ProfileSurface s;
    s.setRailCurve(straightRail());
    s.setProfile(bump(), 0.0, false);
    s.setRotateSurfaceMode(listOfSurfaces({ceiling(-1, 3)}), bump(), 0.75, false, QEL_3dVector::YAxis,
                           QEL_3dVector::Zero);
    const QEL_Interval range = s.getSuitableRailRange();
    EXPECT_EQ(range, QEL_Interval(0.0, 1.0));
    for (double u : {0.3, 0.7}) {
        double v = QEL_UNSET;
        const QEL_3dPoint touch = s.getTouchPoint(u, BELOW, &v);
        ASSERT_NE(touch, QEL_3dPoint::Unset);
        EXPECT_NEAR(touch.z, 0.6, 1e-9);
        EXPECT_NEAR(touch.x, 2 * u, 1e-6);
        EXPECT_NEAR(std::fabs(touch.y), std::sqrt(1 - 0.01), 0.032);
        const QEL_NurbsCurve3d_ptr p = s.getProfile(u, BELOW);
        ASSERT_TRUE(p.IsValid());
        EXPECT_LE(p->getPointAt(v).Dist(touch), 1e-3);
        double top = -1.0;
        for (int i = 0; i <= 200; ++i)
            top = std::max(top, p->getPointAt(i / 200.0).z);
        EXPECT_NEAR(top, 0.6, 1e-3);
    }
}

} // namespace

namespace {

TEST(ProfileSurfaceTargets, SlidArcTouchesTheLeaningWallTangentially)
{
    // The bump slides across the ground until it touches the wall y + z = 2.5: its centre then
    // lies 0.5 from the wall, at y = 2.5 - 0.5 sqrt(2).
    QEL_NurbsSurface3d_ptr wall;
    wall.Create(new QEL_NurbsSurface3d(QEL_3dPoint(-1, 3, -0.5), QEL_3dPoint(3, 3, -0.5), QEL_3dPoint(3, 1.5, 1),
                                       QEL_3dPoint(-1, 1.5, 1), QEL_Interval(0.0, 1.0), QEL_Interval(0.0, 1.0)));
    QEL_ProfileSurface s;
    s.setRailCurve(straightRail());
    s.setProfile(bump(), 0.0, false);
    s.setSlideSurfaceMode(listOfSurfaces({QEL_Surface3d_ptr(wall)}), listOfSurfaces({ground()}), bump(), 0.75, false,
                          QEL_3dVector::Zero);
    EXPECT_EQ(s.getSuitableRailRange(), QEL_Interval(0.0, 1.0));
    for (double u : {0.3, 0.7}) {
        double v = QEL_UNSET;
        const QEL_3dPoint touch = s.getTouchPoint(u, BELOW, &v);
        ASSERT_NE(touch, QEL_3dPoint::Unset);
        EXPECT_NEAR(touch.y + touch.z, 2.5, 1e-9);
        const QEL_NurbsCurve3d_ptr p = s.getProfile(u, BELOW);
        ASSERT_TRUE(p.IsValid());
        double reach = -1.0;
        for (int i = 0; i <= 200; ++i) {
            const QEL_3dPoint q = p->getPointAt(i / 200.0);
            reach = std::max(reach, q.y + q.z);
            EXPECT_NEAR(q.x, 2 * u, 1e-9);
        }
        EXPECT_NEAR(reach / std::sqrt(2.0), 2.5 / std::sqrt(2.0), 1e-3);
        EXPECT_NEAR(p->getPointAt(0.0).z, 0.0, 1e-9);
    }
}

} // namespace

namespace {

TEST(ProfileSurfaceTargets, TargetRangesAreRunsOfMoreThanOneSample)
{
    QEL_ProfileSurface s = touchSweep();
    s.setRotateSurfaceMode(listOfSurfaces({ceiling(-1, 3), ceiling(-1, 3)}), line({0, 0, 0}, {0, 1, 0}), 1.0, true,
                           QEL_3dVector::YAxis, QEL_3dVector::Zero);
    const QEL_ListOfDouble& t = Audit::railSamples(s);
    ASSERT_GE(t.size(), 8u);
    // Two stretches on target 0, one of them a single sample, and one on target 1; the list
    // ends before the samples do.
    QEL_ListOfSizeType indices;
    for (std::size_t i : {std::size_t(0), std::size_t(0), NONE, std::size_t(0), NONE, std::size_t(1),
                          std::size_t(1), std::size_t(0)})
        indices.Append(i);
    Audit::setTargetIndices(s, indices);
    ListOfQEL_Interval ranges;
    s.getTargetRanges(0, ranges);
    ASSERT_EQ(ranges.size(), 1u);
    EXPECT_EQ(ranges[0], QEL_Interval(t[0], t[1]));
    s.getTargetRanges(1, ranges);
    ASSERT_EQ(ranges.size(), 1u);
    EXPECT_EQ(ranges[0], QEL_Interval(t[5], t[6]));
    EXPECT_EQ(s.getSuitableRailRange(), QEL_Interval(t[0], t[1]));
}

} // namespace
