/*
 * Pins down the state that a QEL_ProfileSurface keeps between its setters: the rail with its
 * samples, the parallel lists of stations, profiles and span flags, the reference index, the mode
 * inputs and the cached frames. Each test builds a small surface and then reads its inner state
 * through Audit. The rail goes in first, because a profile offered without one is dropped. No test
 * reads a result from setProfile, so refused input shows only as unchanged lists.
 */
#include "ProfileSurfaceFixtures.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using namespace qel_test;

// The length stretches only the parameter domain: profileOn(2.0) is still the unit segment along
// y, but over [0, 2]. This lets a test vary the domain length that setProfile compares without
// changing the shape.
QEL_NurbsCurve3d_ptr profileOn(double length)
{
    return line({0, 0, 0}, {0, 1, 0}, QEL_Interval(0.0, length));
}

// A surface on the straight rail [0, 1] with profiles at the given stations.
QEL_ProfileSurface withStations(std::vector<double> const& stations)
{
    QEL_ProfileSurface s;
    s.setRailCurve(straightRail());
    // Stations are passed on in the given order, so that sorting, replacing and rejecting are left
    // to setProfile.
    for (double t : stations)
        s.setProfile(profileOn(1.0), t, false);
    return s;
}

TEST(ProfileSurfaceModel, NewObjectHasNoRailAndIgnoresProfiles)
{
    QEL_ProfileSurface s;
    EXPECT_FALSE(s.getRailCurve().IsValid());
    EXPECT_TRUE(s.isParallelMode());
    EXPECT_EQ(s.getTransition(), QEL_ProfileSurface::LOCAL);
    // -2 converted to std::size_t is a huge value that no list position reaches, so "no reference
    // yet" cannot be confused with index 0.
    EXPECT_EQ(Audit::referenceIndex(s), static_cast<std::size_t>(-2));
    s.setProfile(profileOn(1.0), 0.0, false);
    EXPECT_EQ(Audit::profiles(s).size(), 0u);
    EXPECT_STREQ(s.IsA(), "QEL_ProfileSurface");
    EXPECT_TRUE(s.IsAKindOf("QEL_Surface3d"));
}

TEST(ProfileSurfaceModel, RailSetterIgnoresBadCurvesAndSamples)
{
    QEL_ProfileSurface s;
    s.setRailCurve(QEL_Curve3d_ptr());
    EXPECT_FALSE(s.getRailCurve().IsValid());
    QEL_Curve3d_ptr invalid;
    // The pointer is set but the curve in it is empty, a case that a null check alone would let
    // through.
    invalid.Create(new QEL_NurbsCurve3d());
    s.setRailCurve(invalid);
    EXPECT_FALSE(s.getRailCurve().IsValid());
    const QEL_Curve3d_ptr rail = spaceRail();
    s.setRailCurve(rail);
    // Equal data pointers mean that the surface shares the caller's rail and does not duplicate
    // it.
    EXPECT_EQ(s.getRailCurve().DataPtr(), rail.DataPtr());
    EXPECT_GE(Audit::railSamples(s).size(), 30u);
    // Both domain ends have to be samples themselves, hence the exact comparison.
    EXPECT_EQ(Audit::railSamples(s).Start(), 0.0);
    EXPECT_EQ(Audit::railSamples(s).End(), 1.0);
}

TEST(ProfileSurfaceModel, StationsAreOrderedReplacedAndClamped)
{
    struct Case {
        const char* name;
        std::vector<double> stations;
        std::vector<double> expected;
    };
    const double snap = straightRail()->getParameterSnapTolerance();
    // Half the snap tolerance still counts as the same parameter. So 0.5 followed by 0.5 + 0.5 *
    // snap leaves one station at exactly 0.5, and 1.0 + 0.5 * snap becomes exactly 1.0, whereas
    // 1.5 is dropped.
    const std::vector<Case> cases = {
        {"ascending", {0.2, 0.5, 0.9}, {0.2, 0.5, 0.9}},
        {"inserted between", {0.9, 0.1, 0.5}, {0.1, 0.5, 0.9}},
        {"within the snap tolerance replaces", {0.5, 0.5 + 0.5 * snap}, {0.5}},
        {"outside the domain is ignored", {0.5, 1.5, -0.5}, {0.5}},
        {"near a domain end is clamped", {1.0 + 0.5 * snap}, {1.0}},
        {"not a number is ignored", {std::numeric_limits<double>::quiet_NaN(), 0.3}, {0.3}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        const QEL_ProfileSurface s = withStations(c.stations);
        // Fatal on a mismatch, because the loop below indexes the stations by the expected count.
        ASSERT_EQ(Audit::stations(s).size(), c.expected.size());
        for (std::size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ(Audit::stations(s)[i], c.expected[i]);
        // Profiles and span flags run parallel to the stations, so an insertion or replacement
        // must leave all three lists equally long.
        EXPECT_EQ(Audit::profiles(s).size(), c.expected.size());
        EXPECT_EQ(Audit::spanFlags(s).size(), c.expected.size());
    }
}

TEST(ProfileSurfaceModel, ReplacementKeepsStationAndFlag)
{
    QEL_ProfileSurface s;
    s.setRailCurve(straightRail());
    s.setProfile(profileOn(1.0), 0.25, true);
    s.setProfile(profileOn(1.0), 0.75, false);
    const QEL_NurbsCurve3d_ptr other = line({0, 0, 0}, {0, 0, 1});
    // Only the curve is taken from this call: the station stays 0.25 and the flag stays true,
    // although 0.25 + 1e-9 and false are passed.
    s.setProfile(other, 0.25 + 1e-9, false);
    ASSERT_EQ(Audit::stations(s).size(), 2u);
    EXPECT_EQ(Audit::stations(s)[0], 0.25);
    EXPECT_TRUE(Audit::spanFlags(s)[0]);
    EXPECT_EQ(Audit::profiles(s)[0].DataPtr(), other.DataPtr());
}

TEST(ProfileSurfaceModel, RoundedDomainLengthsMustAgree)
{
    QEL_ProfileSurface s;
    s.setRailCurve(straightRail());
    s.setProfile(profileOn(1.0), 0.0, false);
    // Lengths are compared after rounding: 1.4 rounds to 1 and fits the first profile, while 2.0
    // differs and is dropped, which leaves the stations 0.0 and 0.5.
    s.setProfile(profileOn(1.4), 0.5, false);
    s.setProfile(profileOn(2.0), 1.0, false);
    ASSERT_EQ(Audit::stations(s).size(), 2u);
    EXPECT_EQ(Audit::stations(s)[1], 0.5);
    // The only profile may be replaced by any length.
    QEL_ProfileSurface one;
    one.setRailCurve(straightRail());
    one.setProfile(profileOn(1.0), 0.3, false);
    const QEL_NurbsCurve3d_ptr longer = profileOn(2.0);
    one.setProfile(longer, 0.3, false);
    EXPECT_EQ(Audit::profiles(one)[0].DataPtr(), longer.DataPtr());
}

TEST(ProfileSurfaceModel, ClosedRailMatchesItsDomainEnds)
{
    const QEL_Curve3d_ptr rail = circleRail(2.0);
    {
        QEL_ProfileSurface s;
        s.setRailCurve(rail);
        s.setProfile(profileOn(1.0), 1.0, false);
        s.setProfile(profileOn(1.0), TWO_PI, true);
        const QEL_NurbsCurve3d_ptr atStart = profileOn(1.0);
        // On a closed rail 0 and TWO_PI are the same point, so this replaces the profile at
        // TWO_PI. The station and its true flag stay, and no third entry appears.
        s.setProfile(atStart, 0.0, false);
        ASSERT_EQ(Audit::stations(s).size(), 2u);
        EXPECT_EQ(Audit::stations(s)[1], TWO_PI);
        EXPECT_TRUE(Audit::spanFlags(s)[1]);
        EXPECT_EQ(Audit::profiles(s)[1].DataPtr(), atStart.DataPtr());
    }
    {
        QEL_ProfileSurface s;
        s.setRailCurve(rail);
        // The mirrored case: the existing station is the domain start, so the profile offered at
        // TWO_PI lands in entry 0.
        s.setProfile(profileOn(1.0), 0.0, false);
        s.setProfile(profileOn(1.0), 2.0, false);
        const QEL_NurbsCurve3d_ptr atEnd = profileOn(1.0);
        s.setProfile(atEnd, TWO_PI, false);
        ASSERT_EQ(Audit::stations(s).size(), 2u);
        EXPECT_EQ(Audit::stations(s)[0], 0.0);
        EXPECT_EQ(Audit::profiles(s)[0].DataPtr(), atEnd.DataPtr());
    }
    {
        // An open rail keeps both ends apart.
        QEL_ProfileSurface s = withStations({0.0});
        s.setProfile(profileOn(1.0), 1.0, false);
        EXPECT_EQ(Audit::stations(s).size(), 2u);
    }
}

// The reference is the first profile set, here at 0.5. Adding 0.8 behind it leaves the index at 0,
// while 0.2 and then 0.1 ahead of it move the index to 1 and 2, where the station is still 0.5.
TEST(ProfileSurfaceModel, ReferenceIndexFollowsInsertions)
{
    QEL_ProfileSurface s;
    s.setRailCurve(straightRail());
    s.setProfile(profileOn(1.0), 0.5, false);
    EXPECT_EQ(Audit::referenceIndex(s), 0u);
    s.setProfile(profileOn(1.0), 0.8, false);
    EXPECT_EQ(Audit::referenceIndex(s), 0u);
    s.setProfile(profileOn(1.0), 0.2, false);
    EXPECT_EQ(Audit::referenceIndex(s), 1u);
    s.setProfile(profileOn(1.0), 0.1, false);
    EXPECT_EQ(Audit::referenceIndex(s), 2u);
    EXPECT_EQ(Audit::stations(s)[2], 0.5);
}

TEST(ProfileSurfaceModel, ModeSettersKeepEarlierInputs)
{
    QEL_ProfileSurface s;
    s.setRailCurve(planarRail());
    const QEL_Curve3d_ptr target = straightRail();
    // A zero vector as the second argument means that no fixed direction is used.
    s.setCurveMode(target, QEL_3dVector::Zero);
    EXPECT_EQ(s.getFrameMode(), QEL_ProfileSurface::CURVE);
    EXPECT_FALSE(Audit::usesFixedDirection(s));
    EXPECT_GE(Audit::targetSamples(s).size(), 30u);

    s.setVectorMode(QEL_3dVector::Zero);
    EXPECT_EQ(s.getFrameMode(), QEL_ProfileSurface::CURVE);
    // A vector of length 1e-5 is refused just like the zero vector, and the earlier mode stays in
    // force.
    s.setVectorMode(QEL_3dVector(1e-5, 0, 0));
    EXPECT_EQ(s.getFrameMode(), QEL_ProfileSurface::CURVE);
    s.setVectorMode(QEL_3dVector(0, 0, 2));
    EXPECT_EQ(s.getFrameMode(), QEL_ProfileSurface::PARALLEL_OR_VECTOR);
    EXPECT_FALSE(s.isParallelMode());
    EXPECT_EQ(Audit::targetCurve(s).DataPtr(), target.DataPtr());
    // The vector is stored as given, with its length 2, not as a unit vector.
    EXPECT_EQ(Audit::referenceVector(s), QEL_3dVector(0, 0, 2));

    s.setNativeMode(QEL_3dVector(0, 0, 3));
    EXPECT_TRUE(Audit::usesFixedDirection(s));
    EXPECT_EQ(Audit::fixedDirection(s), QEL_3dVector(0, 0, 3));
    EXPECT_EQ(s.getAddDerivDepth(), 2);
    // Unlike in setVectorMode, zero has an effect here: it switches the fixed direction off.
    s.setNativeMode(QEL_3dVector::Zero);
    EXPECT_FALSE(Audit::usesFixedDirection(s));
    s.setParallelMode();
    EXPECT_TRUE(s.isParallelMode());
    EXPECT_EQ(s.getAddDerivDepth(), 0);
    EXPECT_EQ(Audit::targetCurve(s).DataPtr(), target.DataPtr());
}

TEST(ProfileSurfaceModel, TolerancesKeepCachesAndTransitionsResetThem)
{
    QEL_ProfileSurface s = withStations({0.2, 0.8});
    // Audit::frames fills the cache, whereas cachedFrameCount only counts what is there. Without
    // this call the counts below would have nothing to show.
    EXPECT_EQ(Audit::frames(s).size(), 2u);
    s.setTolerances(0.5, 0.1, 2.0);
    s.setUniAngle(0.2);
    s.setKnotMerging(true, -1.0);
    s.setShortEdgeTolerance(0.01);
    s.setScalingFlag(true);
    EXPECT_EQ(Audit::cachedFrameCount(s), 2u);
    EXPECT_EQ(Audit::tolerance(s), 0.5);
    // The negative tolerance passed to setKnotMerging was ignored, so the 0.1 from setTolerances
    // remains.
    EXPECT_EQ(Audit::knotMergingTolerance(s), 0.1);
    s.setKnotMerging(true, 0.3);
    EXPECT_EQ(Audit::knotMergingTolerance(s), 0.3);
    s.setSpanTransition(true, false);
    EXPECT_EQ(s.getTransition(), QEL_ProfileSurface::SPAN);
    EXPECT_EQ(Audit::cachedFrameCount(s), 0u);

    QEL_ProfileSurface one = withStations({0.5});
    EXPECT_EQ(Audit::frames(one).size(), 1u);
    // With a single station the change of transition leaves the cached frame in place, unlike the
    // two-station case above.
    one.setGlobalTransition();
    EXPECT_EQ(Audit::cachedFrameCount(one), 1u);
}

TEST(ProfileSurfaceModel, CopiesShareInputsAndStartWithEmptyCaches)
{
    QEL_ProfileSurface s = withStations({0.2, 0.8});
    s.setVectorMode(QEL_3dVector::ZAxis);
    EXPECT_EQ(Audit::frames(s).size(), 2u);
    const QEL_ProfileSurface copy(s);
    EXPECT_EQ(copy.getRailCurve().DataPtr(), s.getRailCurve().DataPtr());
    EXPECT_EQ(Audit::profiles(copy)[1].DataPtr(), Audit::profiles(s)[1].DataPtr());
    EXPECT_EQ(Audit::cachedFrameCount(copy), 0u);
    EXPECT_EQ(Audit::railSamples(copy).size(), Audit::railSamples(s).size());
    // A tolerance of zero asks for identical frames: the copy has to compute its own and still
    // arrive at the same numbers.
    for (double u : {0.0, 0.3, 1.0})
        expectFrameNear(copy.getFrame(u, BELOW), s.getFrame(u, BELOW), 0.0);

    const QEL_Geometry_ptr cloned = s.clone();
    const QEL_ProfileSurface_ptr typed(cloned);
    ASSERT_TRUE(typed.IsValid());
    EXPECT_EQ(Audit::stations(*typed).size(), 2u);

    QEL_ProfileSurface assigned;
    assigned = s;
    QEL_ProfileSurface const& alias = assigned;
    // Self-assignment through a reference must not lose the inputs; the vector mode taken over
    // from s is checked next.
    assigned = alias;
    EXPECT_FALSE(assigned.isParallelMode());
    EXPECT_EQ(Audit::cachedFrameCount(assigned), 0u);
}

} // namespace
