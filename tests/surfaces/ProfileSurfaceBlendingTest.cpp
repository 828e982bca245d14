/*
 * Checks how a QEL_ProfileSurface turns the profiles set at rail stations into one blend surface
 * in the coordinates of the station frames. The tests set a rail, profiles and a transition, then
 * read the results through Audit: frameProfiles gives the local profiles, and frameSurface the
 * blend, with the rail parameter as U and the profile parameter as V. Expected points come from
 * the caller's profiles, moved into station coordinates by localPoint, or from the local profiles
 * themselves. Setters come before the Audit call that depends on them, and after a change of
 * transition the blend is asked for again. The last test goes through isValid and evalPointAt
 * instead, so it covers the way back from local to global points.
 */
#include "ProfileSurfaceFixtures.h"

#include "DerivedSurfaceFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace qel_test;

// Quadratic profiles on one knot vector, different in shape.
QEL_NurbsCurve3d_ptr arch(double height, double z)
{
    // Knot lists here repeat an end value degree times, so four knots serve three control points
    // of degree 2. The curve is y = 2v, z = z0 + 2v(1 - v) * height, which peaks at half the given
    // height: arch(0.5, 0) reaches z = 0.25 at v = 0.5.
    return nurbsCurve(2, {0, 0, 1, 1}, {{0, 0, z}, {0, 1, z + height}, {0, 2, z}});
}

// Shares its control points with arch, but the middle weight 0.5 pulls the curve less towards the
// middle point. At v = 0.5 the height counts with 0.25 / 0.75 = 1/3 instead of 1/2, so a blend
// that dropped the weights would miss it clearly. The end points are the same for both.
QEL_NurbsCurve3d_ptr rationalArch(double height, double z)
{
    return nurbsCurve(2, {0, 0, 1, 1}, {{0, 0, z}, {0, 1, z + height}, {0, 2, z}}, {1.0, 0.5, 1.0});
}

// Takes the base curve pointer, so callers wrap a NURBS pointer in QEL_Curve3d_ptr first.
QEL_3dPoint at(QEL_Curve3d_ptr const& c, double t) { return c->getPointAt(t); }

// Profiles are placed at stations of a parallel-mode surface on the straight rail
// x -> (2x, 0, 0), so the local profile of station s is the profile moved by -C(s).
QEL_3dVector railPoint(double s) { return QEL_3dVector(2.0 * s, 0.0, 0.0); }

// Sets no mode, so the surface keeps the one it is constructed with, which the expected points
// take to be the parallel mode. The profiles are paired with the stations by index, so there must
// be at least as many profiles as stations. The transition is left at its default too; tests that
// need a certain one set it afterwards.
QEL_ProfileSurface parallelBlend(std::vector<double> const& stations, std::vector<QEL_NurbsCurve3d_ptr> const& profiles)
{
    QEL_ProfileSurface s;
    s.setRailCurve(straightRail());
    for (std::size_t i = 0; i < stations.size(); ++i)
        s.setProfile(profiles[i], stations[i], false);
    return s;
}

// The profiles are not moved onto the rail first, so the local x is usually not zero. For
// arch(-0.2, 1.0) at station 1.0 and v = 0.5 the global point (0, 1, 0.9) less the rail point (2,
// 0, 0) gives (-2, 1, 0.9). This holds in parallel mode on the straight rail alone, where the
// station frames do not turn.
QEL_3dPoint localPoint(QEL_NurbsCurve3d_ptr const& profile, double station, double v)
{
    return at(QEL_Curve3d_ptr(profile), v) - railPoint(station);
}

// Uses a curved setup in vector mode, where subtracting a rail point is not enough, and therefore
// compares through the station frame itself.
TEST(ProfileSurfaceBlending, LocalProfilesAreTheProfilesInTheirStationFrames)
{
    QEL_ProfileSurface s;
    s.setRailCurve(planarRail());
    s.setVectorMode(QEL_3dVector::ZAxis);
    const QEL_NurbsCurve3d_ptr p = arch(0.4, 0.1);
    s.setProfile(p, 0.4, false);
    ListOfQEL_NurbsCurve3d_ptr const& local = Audit::frameProfiles(s);
    ASSERT_EQ(local.size(), 1u);
    // The local profile has to be an object of its own: it is held in frame coordinates, and
    // writing those into the caller's curve would move it.
    EXPECT_NE(local[0].DataPtr(), p.DataPtr());
    const QEL_CoordinateSystem3d frame = s.getFrame(0.4, BELOW);
    // Mapping the local point through the frame of the same station must give back the global
    // profile point.
    for (double v : {0.0, 0.3, 1.0})
        expectNear(frame.getPoint(at(QEL_Curve3d_ptr(local[0]), v)), at(QEL_Curve3d_ptr(p), v), 1e-14);
    // One profile has no frame surface.
    EXPECT_FALSE(Audit::frameSurface(s).IsValid());
}

// A profile drawn against the reference profile is turned in the station frames before blending.
TEST(ProfileSurfaceBlending, ProfilesAreOrientedLikeTheReferenceProfile)
{
    const QEL_3dVector up(0.0, 1.0, 0.0);
    const QEL_NurbsCurve3d_ptr a = line(QEL_3dPoint() + railPoint(0.2), QEL_3dPoint() + railPoint(0.2) + up);
    // b runs from y = 1 down to y = 0, against a. Left as it is, its local start would be (0, 1,
    // 0), and a blend with a would cross over itself.
    const QEL_NurbsCurve3d_ptr b = line(QEL_3dPoint() + railPoint(0.8) + up, QEL_3dPoint() + railPoint(0.8));
    const QEL_ProfileSurface s = parallelBlend({0.2, 0.8}, {a, b});
    // The returned surface is not needed; the call makes sure the blend has been asked for before
    // the local profiles are read.
    Audit::frameSurface(s);
    ListOfQEL_NurbsCurve3d_ptr const& local = Audit::frameProfiles(s);
    ASSERT_EQ(local.size(), 2u);
    expectNear(local[0]->getPointAtStart(), QEL_3dPoint(0, 0, 0), 1e-14);
    expectNear(local[1]->getPointAtStart(), QEL_3dPoint(0, 0, 0), 1e-14);
    expectNear(local[1]->getPointAtEnd(), QEL_3dPoint(0, 1, 0), 1e-14);
    // The caller's profile keeps its direction.
    expectNear(b->getPointAtStart(), QEL_3dPoint() + railPoint(0.8) + up, 1e-14);
}

// Two stations leave nothing to smooth between, so the local and global transitions must give the
// same straight blend as the linear one. The three run on one surface object, which also exercises
// switching transitions on a surface already evaluated.
TEST(ProfileSurfaceBlending, LinearBlendOfTwoStationsIsDegreeOne)
{
    const QEL_NurbsCurve3d_ptr a = arch(0.5, 0.0);
    const QEL_NurbsCurve3d_ptr b = arch(-0.2, 1.0);
    QEL_ProfileSurface s = parallelBlend({0.0, 1.0}, {a, b});
    for (int transition : {QEL_ProfileSurface::LINEAR, QEL_ProfileSurface::LOCAL, QEL_ProfileSurface::GLOBAL}) {
        SCOPED_TRACE(transition);
        if (transition == QEL_ProfileSurface::LINEAR)
            s.setLinearTransition();
        else if (transition == QEL_ProfileSurface::LOCAL)
            s.setLocalTransition();
        else
            s.setGlobalTransition();
        const QEL_NurbsSurface3d_ptr blend = Audit::frameSurface(s);
        ASSERT_TRUE(blend.IsValid());
        EXPECT_EQ(blend->getKnotVector(QEL_PARAM_U).getDegree(), 1u);
        // The stations are the rail's ends, so the blend covers the rail's whole domain without
        // constant stretches.
        EXPECT_EQ(blend->getDomain(QEL_PARAM_U), QEL_Interval(0.0, 1.0));
        for (double u : {0.0, 0.25, 1.0})
            for (double v : {0.0, 0.4, 1.0}) {
                // Plain interpolation of the two local points: at u = 0.25, v = 0 it is 0.75 * (0,
                // 0, 0) + 0.25 * (-2, 0, 1) = (-0.5, 0, 0.25).
                const QEL_3dPoint expected((1 - u) * localPoint(a, 0.0, v) + u * localPoint(b, 1.0, v));
                expectNear(blend->getPointAt(u, v), expected, 1e-14);
            }
    }
}

// The stations 0.3 and 0.7 lie inside the rail's domain [0, 1], so the blend has to be continued
// on both sides to be defined for every rail parameter.
TEST(ProfileSurfaceBlending, OpenRailBlendIsConstantBeyondTheOuterStations)
{
    const QEL_NurbsCurve3d_ptr a = arch(0.5, 0.0);
    const QEL_NurbsCurve3d_ptr b = arch(-0.2, 1.0);
    QEL_ProfileSurface s = parallelBlend({0.3, 0.7}, {a, b});
    s.setLinearTransition();
    const QEL_NurbsSurface3d_ptr blend = Audit::frameSurface(s);
    ASSERT_TRUE(blend.IsValid());
    for (double v : {0.0, 0.6, 1.0}) {
        for (double u : {0.0, 0.1, 0.3})
            expectNear(blend->getPointAt(u, v), localPoint(a, 0.3, v), 1e-14);
        for (double u : {0.7, 0.85, 1.0})
            expectNear(blend->getPointAt(u, v), localPoint(b, 0.7, v), 1e-14);
        // 0.5 is halfway between 0.3 and 0.7, so both profiles count with one half.
        expectNear(blend->getPointAt(0.5, v), QEL_3dPoint(0.5 * (localPoint(a, 0.3, v) + localPoint(b, 0.7, v))),
                   1e-14);
    }
    // The smoother transitions still pass through every station.
    s.setLocalTransition();
    const QEL_NurbsSurface3d_ptr local = Audit::frameSurface(s);
    ASSERT_TRUE(local.IsValid());
    // Checked at the stations and at the ends of the domain, where the outer profile must still
    // hold. Nothing is asked about the shape between the stations, since that is what the
    // transitions may do differently.
    for (double v : {0.0, 0.6, 1.0}) {
        expectNear(local->getPointAt(0.0, v), localPoint(a, 0.3, v), 1e-12);
        expectNear(local->getPointAt(0.3, v), localPoint(a, 0.3, v), 1e-12);
        expectNear(local->getPointAt(0.7, v), localPoint(b, 0.7, v), 1e-12);
        expectNear(local->getPointAt(1.0, v), localPoint(b, 0.7, v), 1e-12);
    }
}

// Profiles on different knot vectors blend on their merged knot vector; knot insertion keeps
// each profile where it was.
TEST(ProfileSurfaceBlending, ProfilesOnDifferentKnotVectorsBlendOnTheMergedOne)
{
    const QEL_NurbsCurve3d_ptr a = arch(0.5, 0.0);
    // The inner knot 0.3 occurs in b alone, so a must receive it before the two control polygons
    // can be combined point by point.
    const QEL_NurbsCurve3d_ptr b = nurbsCurve(2, {0, 0, 0.3, 1, 1}, {{0, 0, 1}, {0, 0.5, 1.4}, {0, 1.5, 0.8}, {0, 2, 1}});
    QEL_ProfileSurface s = parallelBlend({0.2, 0.9}, {a, b});
    const QEL_NurbsSurface3d_ptr blend = Audit::frameSurface(s);
    ASSERT_TRUE(blend.IsValid());
    const QEL_KnotVector v = blend->getKnotVector(QEL_PARAM_V);
    EXPECT_EQ(v.getDegree(), 2u);
    // The merged vector has the inner knot once, which gives the two spans [0, 0.3] and [0.3, 1].
    // A multiplicity of 2 would mean that the merge added knots no profile has.
    EXPECT_EQ(v.getKnotValueMultiplicity(0.3), 1u);
    EXPECT_EQ(v.getSpanCount(), 2u);
    // The samples include the shared knot and a point inside each span, so a profile whose shape
    // changed during knot insertion shows up on either side of the knot.
    for (double t : {0.0, 0.15, 0.3, 0.6, 1.0}) {
        expectNear(blend->getPointAt(0.2, t), localPoint(a, 0.2, t), 1e-12);
        expectNear(blend->getPointAt(0.9, t), localPoint(b, 0.9, t), 1e-12);
    }
    // Across the rail the surface's own fit knots must be those of the blend, or a fit could not
    // follow the break at 0.3.
    EXPECT_TRUE(s.getFitKnotVector(QEL_PARAM_V) == v);
    // Along the rail the fit knots hold the rail's knots and the blend's, one at each station.
    s.setLinearTransition();
    const QEL_KnotVector u = s.getFitKnotVector(QEL_PARAM_U);
    ASSERT_GT(u.getControlPointCount(), 0u);
    QEL_ListOfDouble values;
    QEL_ListOfSizeType multiplicities;
    // The compressed form lists distinct knot values with their multiplicities; the values alone
    // are used here.
    ASSERT_TRUE(straightRail()->getFitKnotVector().getCompressedKnotVector(values, multiplicities));
    // At least 1 rather than an exact count, because a value may come from the rail and from the
    // blend.
    for (std::size_t i = 0; i < values.size(); ++i)
        EXPECT_GE(u.getKnotValueMultiplicity(values[i]), 1u) << values[i];
    for (double station : {0.2, 0.9})
        EXPECT_GE(u.getKnotValueMultiplicity(station), 1u) << station;
}

TEST(ProfileSurfaceBlending, EveryTransitionInterpolatesItsStations)
{
    // Four profiles with different heights and offsets, at unevenly spaced stations that include
    // both ends of the rail, so the smoother transitions have inner stations to pass through.
    const std::vector<QEL_NurbsCurve3d_ptr> profiles = {arch(0.5, 0.0), arch(-0.2, 1.0), arch(0.8, -0.5),
                                                        arch(0.1, 0.3)};
    const std::vector<double> stations = {0.0, 0.3, 0.6, 1.0};
    QEL_ProfileSurface s = parallelBlend(stations, profiles);
    for (int transition : {0, 1, 2, 3}) {
        SCOPED_TRACE(transition);
        switch (transition) {
        case 0: s.setLinearTransition(); break;
        case 1: s.setLocalTransition(); break;
        // No station was entered with the flag true here, and the span transition must still meet
        // all four.
        case 2: s.setSpanTransition(false, false); break;
        default: s.setGlobalTransition(); break;
        }
        const QEL_NurbsSurface3d_ptr blend = Audit::frameSurface(s);
        ASSERT_TRUE(blend.IsValid());
        for (std::size_t i = 0; i < stations.size(); ++i)
            for (double v : {0.0, 0.5, 1.0})
                expectNear(blend->getPointAt(stations[i], v), localPoint(profiles[i], stations[i], v), 1e-11);
    }
}

// The third argument of setProfile marks the stations 0.2 and 0.8, and there the derivative of the
// blend along the rail must vanish. The middle station is entered with false, so it is tested for
// its position and not for its derivative.
TEST(ProfileSurfaceBlending, SpanStationsHaveZeroRailDerivatives)
{
    const std::vector<QEL_NurbsCurve3d_ptr> profiles = {arch(0.5, 0.0), arch(-0.2, 1.0), arch(0.8, -0.5)};
    QEL_ProfileSurface s;
    s.setRailCurve(straightRail());
    s.setProfile(profiles[0], 0.2, true);
    s.setProfile(profiles[1], 0.5, false);
    s.setProfile(profiles[2], 0.8, true);
    s.setSpanTransition(false, false);
    const QEL_NurbsSurface3d_ptr blend = Audit::frameSurface(s);
    ASSERT_TRUE(blend.IsValid());
    for (double v : {0.0, 0.5, 1.0}) {
        QEL_3dPoint p;
        QEL_3dVector su;
        QEL_3dVector sv;
        for (double station : {0.2, 0.8}) {
            ASSERT_TRUE(blend->evalDeriv1At(station, v, p, su, sv));
            expectVectorNear(su, QEL_3dVector::Zero, 1e-11);
        }
        ASSERT_TRUE(blend->evalDeriv1At(0.5, v, p, su, sv));
        // The point returned with the derivatives must still be the one on the middle profile.
        expectNear(p, localPoint(profiles[1], 0.5, v), 1e-11);
    }
}

// A rational and a polynomial profile can share one surface when the result carries weights. The
// false pass of the loop leaves the transition at its default, so both ways of blending are
// covered. Since the last station is 0.5, the value at u = 1 must equal the rational profile as
// well.
TEST(ProfileSurfaceBlending, OneRationalProfileMakesTheBlendRational)
{
    const QEL_NurbsCurve3d_ptr a = arch(0.5, 0.0);
    const QEL_NurbsCurve3d_ptr b = rationalArch(-0.2, 1.0);
    for (bool linear : {true, false}) {
        QEL_ProfileSurface s = parallelBlend({0.0, 0.5}, {a, b});
        if (linear)
            s.setLinearTransition();
        const QEL_NurbsSurface3d_ptr blend = Audit::frameSurface(s);
        ASSERT_TRUE(blend.IsValid());
        EXPECT_TRUE(blend->isRational());
        for (double v : {0.0, 0.3, 0.5, 1.0}) {
            expectNear(blend->getPointAt(0.0, v), localPoint(a, 0.0, v), 1e-12);
            expectNear(blend->getPointAt(0.5, v), localPoint(b, 0.5, v), 1e-12);
            expectNear(blend->getPointAt(1.0, v), localPoint(b, 0.5, v), 1e-12);
        }
    }
}

TEST(ProfileSurfaceBlending, ClosedRailsBlendAroundUnlessTheirSeamIsSharp)
{
    // A smooth closed rail: the blends close over the whole domain; the local one passes through
    // every station.
    QEL_ProfileSurface round;
    // The rail's domain is [0, 2 pi], so the stations 0, 2 and 4 are parameters on that range and
    // the stretch from 4 to 2 pi leads back to the first profile.
    const QEL_Curve3d_ptr rail = circleRail(2.0);
    round.setRailCurve(rail);
    round.setProfile(placedOnRail(arch(0.5, 0.0), rail, 0.0), 0.0, false);
    round.setProfile(placedOnRail(arch(-0.3, 0.2), rail, 2.0), 2.0, false);
    round.setProfile(placedOnRail(arch(0.9, 0.4), rail, 4.0), 4.0, false);
    for (bool global : {false, true}) {
        SCOPED_TRACE(global);
        if (global)
            round.setGlobalTransition();
        const QEL_NurbsSurface3d_ptr closed = Audit::frameSurface(round);
        ASSERT_TRUE(closed.IsValid());
        EXPECT_EQ(closed->getDomain(QEL_PARAM_U), QEL_Interval(0.0, TWO_PI));
        ListOfQEL_NurbsCurve3d_ptr const& local = Audit::frameProfiles(round);
        for (double v : {0.0, 0.5, 1.0}) {
            // Both transitions must join at the seam, whatever happens in between.
            expectNear(closed->getPointAt(TWO_PI, v), closed->getPointAt(0.0, v), 1e-12);
            // For the global transition only the closing is checked; passing through the stations
            // is asked of the local one.
            if (global)
                continue;
            // 2.0 * i gives back the stations 0, 2 and 4 in the order in which the profiles were
            // set.
            for (std::size_t i = 0; i < 3; ++i)
                expectNear(closed->getPointAt(2.0 * i, v), at(QEL_Curve3d_ptr(local[i]), v), 1e-12);
        }
    }

    // A closed rail with a corner at its seam blends as an open one: the last profile holds to
    // the end.
    QEL_ProfileSurface sharp;
    // A unit square of degree 1: it arrives at the seam (0, 0, 0) along -y and leaves it along +x,
    // so the rail is closed in position but not in direction.
    sharp.setRailCurve(QEL_Curve3d_ptr(nurbsCurve(1, {0, 0.25, 0.5, 0.75, 1},
                                                  {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 0}})));
    sharp.setProfile(arch(0.5, 0.0), 0.0, false);
    sharp.setProfile(arch(-0.3, 0.2), 0.5, false);
    const QEL_NurbsSurface3d_ptr open = Audit::frameSurface(sharp);
    ASSERT_TRUE(open.IsValid());
    ListOfQEL_NurbsCurve3d_ptr const& sharpLocal = Audit::frameProfiles(sharp);
    for (double v : {0.0, 0.5, 1.0})
        expectNear(open->getPointAt(1.0, v), at(QEL_Curve3d_ptr(sharpLocal[1]), v), 1e-12);
    // The linear transition closes such a rail all the same: back to the first profile.
    sharp.setLinearTransition();
    const QEL_NurbsSurface3d_ptr linear = Audit::frameSurface(sharp);
    ASSERT_TRUE(linear.IsValid());
    for (double v : {0.0, 0.5, 1.0}) {
        expectNear(linear->getPointAt(1.0, v), at(QEL_Curve3d_ptr(sharpLocal[0]), v), 1e-12);
        expectNear(linear->getPointAt(0.5, v), at(QEL_Curve3d_ptr(sharpLocal[1]), v), 1e-12);
    }
}

// Calls the reparameterisation alone: the mapped curve must pass at merged[i] through the point
// the profile has at own[i]. Here the profile's point at 0.3 moves to the parameter 0.5, while the
// ends stay.
TEST(ProfileSurfaceBlending, ReparameterisedProfileMeetsTheMergedKnots)
{
    const QEL_NurbsCurve3d_ptr profile = nurbsCurve(2, {0, 0, 0.3, 1, 1}, {{0, 0, 0}, {1, 2, 0}, {2, 1, 1}, {3, 0, 0}});
    const QEL_ListOfDouble merged = doubles({0.0, 0.5, 1.0});
    QEL_ListOfSizeType multiplicities;
    // These multiplicities count the ends degree + 1 times, 3 for degree 2, unlike the knot lists
    // given to nurbsCurve, which repeat them twice.
    for (std::size_t m : {3u, 1u, 3u})
        multiplicities.Append(m);
    const QEL_ListOfDouble own = doubles({0.0, 0.3, 1.0});
    const QEL_Curve3d_ptr mapped = Audit::reparameterize(merged, multiplicities, 2, own, false, profile);
    ASSERT_TRUE(mapped.IsValid());
    for (std::size_t i = 0; i < 3; ++i)
        expectNear(mapped->getPointAt(merged[i]), at(QEL_Curve3d_ptr(profile), own[i]), 1e-12);
    // Two own values cannot be paired with three merged ones, so the result is null; the same goes
    // for a null profile below.
    EXPECT_FALSE(Audit::reparameterize(merged, multiplicities, 2, doubles({0.0, 1.0}), false, profile).IsValid());
    EXPECT_FALSE(Audit::reparameterize(merged, multiplicities, 2, own, false, QEL_NurbsCurve3d_ptr()).IsValid());
}

TEST(ProfileSurfaceBlending, TouchDataOfTheRotateModes)
{
    const QEL_NurbsCurve3d_ptr touch = line({0.5, 0.2, 0.3}, {0.5, 1.2, 0.3});
    // The rail x -> (2x, 0, 0) with a fixed direction z: local coordinates are global ones moved by
    // -C(station), turned so that z stays z.
    QEL_ProfileSurface s;
    s.setRailCurve(straightRail());
    s.setProfile(arch(0.5, 0.0), 0.25, false);
    s.setRotateCurveMode(planarRail(), touch, 0.5, false, QEL_3dVector::YAxis, QEL_3dVector::ZAxis);
    ASSERT_EQ(Audit::frameProfiles(s).size(), 1u);
    const QEL_NurbsCurve3d_ptr local = Audit::frameTouchProfile(s);
    ASSERT_TRUE(local.IsValid());
    const QEL_3dPoint p = at(QEL_Curve3d_ptr(local), 0.5);
    // The circle must run about the local z axis, so its radius is the distance of the touch point
    // from that axis. Reading it from the local touch profile keeps the check free of how the
    // frame is turned in x and y.
    const double radius = std::hypot(p.x, p.y);
    ListOfQEL_3dPoint const& circle = Audit::touchCirclePoints(s);
    ASSERT_GE(circle.size(), 30u);
    ASSERT_TRUE(Audit::touchCircle(s).IsValid());
    // A constant distance from the axis and a constant z together put each point on that circle.
    for (std::size_t i = 0; i < circle.size(); ++i) {
        EXPECT_NEAR(std::hypot(circle[i].x, circle[i].y), radius, 1e-12);
        EXPECT_NEAR(circle[i].z, p.z, 1e-12);
    }
    EXPECT_GE(Audit::touchRevolutionPoints(s).rowCount(), 30u);

    // The same setup with the flag set to true: now a touch vector and an angle are kept, and no
    // touch circle is built.
    s.setRotateCurveMode(planarRail(), touch, 0.5, true, QEL_3dVector::YAxis, QEL_3dVector::ZAxis);
    ASSERT_EQ(Audit::frameProfiles(s).size(), 1u);
    const QEL_3dPoint q = at(QEL_Curve3d_ptr(Audit::frameTouchProfile(s)), 0.5);
    // The tolerance is zero, as the touch vector must be exactly the local touch point taken from
    // the frame origin.
    expectVectorNear(Audit::touchVector(s), q - QEL_3dPoint::Origin, 0.0);
    // The angle between the touch vector and the local z axis, from the quotient of its z part and
    // its length.
    EXPECT_NEAR(Audit::touchAngle(s), std::acos(q.z / (q - QEL_3dPoint::Origin).Length()), 1e-12);
    EXPECT_FALSE(Audit::touchCircle(s).IsValid());

    // Without a touch profile the rotate and slide modes keep no local profiles.
    s.setRotateSurfaceMode(ListOfQEL_Surface3d_ptr(), QEL_NurbsCurve3d_ptr(), 0.5, true, QEL_3dVector::YAxis,
                           QEL_3dVector::ZAxis);
    EXPECT_EQ(Audit::frameProfiles(s).size(), 0u);
}

} // namespace

// A profile given from its other end is reverted by the orientation; it must come back onto the
// domain of the others to share their knot vector, or the surface has no frame surface at all.
TEST(ProfileSurfaceBlending, RevertedProfilesBlendOnTheCommonDomain)
{
    QEL_ProfileSurface s;
    s.setRailCurve(QEL_Curve3d_ptr(line({0, 0, 0}, {1, 0, 0})));
    s.setProfile(nurbsCurve(2, {0, 0, 1, 1}, {{0, -1, 0}, {0, 0, 1}, {0, 1, 0}}), 0.0, false);
    // Starts at y = 1 while the first profile starts at y = -1. Blended without turning, the y
    // values would cancel to 0 halfway along the rail.
    s.setProfile(nurbsCurve(2, {0, 0, 1, 1}, {{1, 1, 0}, {1, 0, 1}, {1, -1, 0}}), 1.0, false);
    ASSERT_TRUE(s.isValid());
    for (double u : {0.0, 0.3, 1.0})
        for (double v : {0.0, 0.25, 0.7, 1.0}) {
            QEL_3dPoint p;
            ASSERT_TRUE(s.evalPointAt(u, v, p)) << u << " " << v;
            // Once turned, both profiles have y = 2v - 1 and z = 2v(1 - v), so the surface depends
            // on u in x alone: v = 0.25 gives y = -0.5, z = 0.375 at any u.
            expectNear(p, QEL_3dPoint(u, 2 * v - 1, 2 * v * (1 - v)), 1e-12);
        }

    // One profile object at both stations of a space rail: both stations show that curve.
    QEL_ProfileSurface twice;
    const QEL_Curve3d_ptr rail = spaceRail();
    twice.setRailCurve(rail);
    const QEL_NurbsCurve3d_ptr arc = nurbsCurve(2, {0, 0, 1, 1}, {{0, -1, 0}, {0, 0, 1}, {0, 1, 0}});
    twice.setProfile(arc, 0.0, false);
    twice.setProfile(arc, 1.0, false);
    ASSERT_TRUE(twice.isValid());
    for (double v : {0.0, 0.4, 1.0}) {
        QEL_3dPoint start, end;
        ASSERT_TRUE(twice.evalPointAt(0.0, v, start));
        ASSERT_TRUE(twice.evalPointAt(1.0, v, end));
        expectNear(start, arc->getPointAt(v), 1e-9);
        // The orientation may turn the profile at the second station, so the end curve is accepted
        // in either direction: the distance to the arc at v or at 1 - v must vanish, whichever is
        // smaller.
        const double d0 = end.Dist(arc->getPointAt(v)), d1 = end.Dist(arc->getPointAt(1 - v));
        EXPECT_NEAR(std::fmin(d0, d1), 0.0, 1e-9) << v;
    }
}
