/*
 * Checks how the creator prepares a sweep: joining the input curves, choosing the rail range,
 * matching profiles, picking a frame mode and building the pieces. A test fills a creator through
 * its setters, calls init() and then looks at the pieces, the progress codes and the stored
 * curves. Since init() may turn, extend or reparameterize what is stored, the tests read rails,
 * targets and profiles again afterwards. Getters for frames, profiles and limits are also called
 * without a preceding init(), as they build the pieces themselves. Joined curves, their input
 * curves and their link parameters must stay aligned through all of this.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ChainTestCurves.h"
#include "ProfileCreatorTestHelpers.h"
#include "qel/curves/Helix3d.h"
#include "qel/math/Line.h"
#include "qel/math/Unset.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/operators/ProfileSurfaceCreator.h"
#include "qel/utils/DistUtils.h"

using namespace chain_test;
using namespace profile_test;

namespace {

using Creator = QEL_ProfileSurfaceCreator;

// The straight rail from (0, 0, 0) to (10, 0, 0) in three pieces meeting at x = 3 and x = 6.
ListOfQEL_Curve3d_ptr straightRail()
{
    return polygon({QEL_3dPoint(0, 0, 0), QEL_3dPoint(3, 0, 0), QEL_3dPoint(6, 0, 0), QEL_3dPoint(10, 0, 0)});
}

// A cubic on [t0, t1] with five control points evenly along the segment: one interior knot.
QEL_Curve3d_ptr cubicSegment(QEL_3dPoint const& a, QEL_3dPoint const& b, double t0, double t1)
{
    ListOfQEL_3dPoint points;
    for (int i = 0; i <= 4; ++i)
        points.Append(a + (b - a) * (i / 4.0));
    QEL_NurbsCurve3d_ptr c;
    c.Create(new QEL_NurbsCurve3d());
    c->createClampedUniformCurve(3, points, QEL_Interval(t0, t1));
    return QEL_Curve3d_ptr(c);
}

// The full circle of radius r about centre in the plane normal to the x axis.
QEL_Curve3d_ptr circleAcrossX(QEL_3dPoint const& centre, double r)
{
    QEL_NurbsCurve3d_ptr c;
    c.Create(new QEL_NurbsCurve3d());
    c->createArc(QEL_Plane(centre, QEL_3dVector::YAxis, QEL_3dVector::ZAxis), r, 0.0, 2.0 * kPi, false, 1e-12);
    return QEL_Curve3d_ptr(c);
}

// A creator on the straight rail with one upright profile standing on the rail at x.
void standUp(Creator& c, double x)
{
    c.setRailCurve(straightRail());
    c.setProfileCurve(one(line(QEL_3dPoint(x, 0, 0), QEL_3dPoint(x, 0, 2))), false, QEL_3dPoint::Unset);
}

} // namespace

TEST(ProfileSurfaceCreator, NewCreatorDefaultsAndSettings)
{
    Creator c;
    EXPECT_EQ(c.getResult().size(), 0u);
    EXPECT_EQ(c.getResultTouchCurves().size(), 0u);
    EXPECT_EQ(c.getResultTargetTouchCurves().size(), 0u);
    // The points start away from the origin, so finding the origin in them proves that the call
    // wrote to both even though there is no result to measure.
    QEL_3dPoint onResult(1, 1, 1);
    QEL_3dPoint onInput(2, 2, 2);
    EXPECT_EQ(c.getResultDeviation(&onResult, &onInput), 0.0);
    EXPECT_EQ(onResult, QEL_3dPoint::Origin);
    EXPECT_EQ(onInput, QEL_3dPoint::Origin);
    EXPECT_EQ(c.getResultDeviation(nullptr, nullptr), 0.0);
    EXPECT_EQ(c.getProfileTravel(), Creator::Parallel);
    EXPECT_EQ(c.getProfileTransition(), Creator::Global);

    std::size_t u = 0;
    std::size_t v = 0;
    c.getLimitNSegments(u, v);
    EXPECT_EQ(u, 100u);
    EXPECT_EQ(v, 0u);
    // The one-argument form sets both directions, replacing the different defaults of 100 in u and
    // 0 in v.
    c.setLimitNSegments(7);
    c.getLimitNSegments(u, v);
    EXPECT_EQ(u, 7u);
    EXPECT_EQ(v, 7u);
    double tol = 0.0;
    // A negative merging tolerance is not stored: reading it back gives 0.1, while the merging
    // itself is switched on.
    c.setKnotMerging(true, -1.0);
    EXPECT_TRUE(c.getKnotMerging(&tol));
    EXPECT_EQ(tol, 0.1);
    // Null limits and an empty rail list are accepted as input; the empty list leaves the rail
    // null instead of raising an error.
    c.setLimits(nullptr);
    c.setRailCurve(ListOfQEL_Curve3d_ptr());
    EXPECT_TRUE(c.getRailCurve().IsNull());
}

TEST(ProfileSurfaceCreator, InitReportsMissingInputs)
{
    Creator c;
    // The odd origin serves as a marker: a failing getFrame() must leave the caller's frame as it
    // was. The two limit points below play the same part for getLimits().
    QEL_CoordinateSystem3d frame(QEL_3dPoint(7, 7, 7), QEL_3dVector::XAxis, QEL_3dVector::YAxis, QEL_3dVector::ZAxis);
    EXPECT_FALSE(c.init());
    // The rail is looked for first. Code 2 reports that it is missing, and code 3 follows once
    // there is a rail but no profile.
    EXPECT_EQ(codes(c), std::vector<int>{2});
    EXPECT_FALSE(c.getFrame(QEL_3dPoint::Origin, frame));
    EXPECT_EQ(frame.Origin(), QEL_3dPoint(7, 7, 7));
    EXPECT_TRUE(c.getProfile().IsNull());
    QEL_3dPoint limits[2] = {QEL_3dPoint(1, 1, 1), QEL_3dPoint(1, 1, 1)};
    EXPECT_FALSE(c.getLimits(limits));
    EXPECT_EQ(limits[0], QEL_3dPoint(1, 1, 1));

    c.setRailCurve(straightRail());
    EXPECT_FALSE(c.init());
    EXPECT_EQ(codes(c), std::vector<int>{3});

    c.setProfileCurve(one(line(QEL_3dPoint(0, 0, 0), QEL_3dPoint(0, 0, 2))), false, QEL_3dPoint::Unset);
    struct Case {
        Creator::ProfileTravelType travel;
        int code;
    };
    // The travel type decides which further input init() demands: code 4 for the base surface, 5
    // for the target curve and 6 for the target surface. An empty base surface list counts as
    // none.
    for (Case const& k : {Case{Creator::Normal, 4}, Case{Creator::SlideSurface, 4}, Case{Creator::Curve, 5},
                          Case{Creator::RotateCurveEnd, 5}, Case{Creator::RotateSurface, 6}}) {
        c.setProfileTravel(k.travel);
        if (k.travel == Creator::SlideSurface)
            c.setBaseSurface(ListOfQEL_Surface3d_ptr());
        EXPECT_FALSE(c.init()) << k.travel;
        // Comparing the whole list also shows that init() starts a new one: codes of the earlier
        // failures in this loop must not pile up.
        EXPECT_EQ(codes(c), std::vector<int>{k.code}) << k.travel;
        EXPECT_EQ(c.getPieces().size(), 0u);
    }
    // A travel type outside the table builds the pieces without a frame-mode call.
    c.setProfileTravel(static_cast<Creator::ProfileTravelType>(99));
    EXPECT_TRUE(c.init());
    EXPECT_EQ(c.getPieces().size(), 1u);
    EXPECT_TRUE(codes(c).empty());
    // init again refills the same pieces; reset keeps the rail.
    EXPECT_TRUE(c.init());
    EXPECT_EQ(c.getPieces().size(), 1u);
    c.reset();
    EXPECT_EQ(c.getProfileCurves().size(), 0u);
    EXPECT_FALSE(c.init());
    EXPECT_EQ(codes(c), std::vector<int>{3});
    c.setProfileTravel(Creator::Parallel);
    c.setProfileCurve(one(line(QEL_3dPoint(0, 0, 0), QEL_3dPoint(0, 0, 2))), false, QEL_3dPoint::Unset);
    EXPECT_TRUE(c.init());
}

TEST(ProfileSurfaceCreator, TargetsReplaceEachOther)
{
    Creator c;
    c.setTargetCurve(one(line(QEL_3dPoint(0, 1, 0), QEL_3dPoint(10, 1, 0))));
    ASSERT_TRUE(c.getTargetCurve().IsValid());
    ListOfQEL_Surface3d_ptr surfaces;
    // A list with one null surface is enough to displace the target curve, and the null entry is
    // counted.
    surfaces.Append(QEL_Surface3d_ptr());
    c.setTargetSurface(surfaces);
    EXPECT_TRUE(c.getTargetCurve().IsNull());
    EXPECT_EQ(c.getTargetSurfaces().size(), 1u);
    // Joining nothing fails, yet the target surfaces go.
    c.setTargetCurve(ListOfQEL_Curve3d_ptr());
    EXPECT_EQ(c.getTargetSurfaces().size(), 0u);
    EXPECT_TRUE(c.getTargetCurve().IsNull());
}

TEST(ProfileSurfaceCreator, JoinedProfilesKeepTheirInputsAligned)
{
    Creator c;
    // Two chains far apart: two joined curves, each with its own input curves and link list.
    ListOfQEL_Curve3d_ptr curves = polygon({QEL_3dPoint(0, 0, 0), QEL_3dPoint(0, 0, 1), QEL_3dPoint(0, 1, 1)});
    curves.Append(line(QEL_3dPoint(0, 5, 5), QEL_3dPoint(0, 5, 6)));
    // The curves are handed over as shared pointers, so joining must not reparameterize them in
    // place.
    ListOfQEL_Curve3d_ptr hostCopy = curves;
    const QEL_Interval hostDomain = curves[1]->getDomain();
    c.setProfileCurve(curves, true, QEL_3dPoint::Unset);
    // One call to setProfileCurve() makes one profile, whatever the number of chains in it. The
    // outer index selects the profile, the next one the joined curve within it: here one profile
    // with two joined curves, made of two inputs and one input.
    ASSERT_EQ(c.getProfileCurves().size(), 1u);
    ASSERT_EQ(c.getProfileCurves()[0].size(), 2u);
    ASSERT_EQ(c.getProfilePieces()[0].size(), 2u);
    EXPECT_EQ(c.getProfileLinkParameters().size(), 2u);
    // The host's curves are not touched by the joining.
    EXPECT_EQ(curves[1]->getDomain(), hostDomain);
    for (std::size_t k = 0; k < 2; ++k) {
        QEL_Curve3d_ptr const& joined = c.getProfileCurves()[0][k];
        ListOfQEL_Curve3d_ptr const& inputs = c.getProfilePieces()[0][k];
        for (std::size_t j = 0; j < inputs.size(); ++j) {
            const QEL_Interval d = inputs[j]->getDomain();
            for (double s : {0.0, 0.5, 1.0}) {
                const double t = d.getValueAtBarycentricCoordinate(s);
                // The input and the joined curve are evaluated at the same t. The stored inputs
                // must therefore share the joined curve's parameterization, not merely trace the
                // same points.
                EXPECT_LT(inputs[j]->getPointAt(t).Dist(joined->getPointAt(t)), 1e-9) << k << " " << j;
            }
        }
    }
}

TEST(ProfileSurfaceCreator, OriginalKnotDataOfInputCurves)
{
    ListOfQEL_Curve3d_ptr inputs;
    inputs.Append(cubicSegment(QEL_3dPoint(0, 0, 0), QEL_3dPoint(1, 0, 0), 0.0, 1.0));
    inputs.Append(cubicSegment(QEL_3dPoint(1, 0, 0), QEL_3dPoint(1, 1, 0), 1.0, 2.0));
    inputs.Append(cubicSegment(QEL_3dPoint(1, 1, 0), QEL_3dPoint(0, 1, 0), 2.0, 3.0));
    ListOfQEL_KnotVector knots;
    QEL_ListOfBool rational;
    ListOfQEL_ListOfDouble weights;
    // The range [1, 2] overlaps only the second input; the first and the third merely touch it at
    // 1 and at 2 and must not contribute.
    Creator::get_orig_data(QEL_Interval(1.0, 2.0), inputs, knots, rational, weights);
    ASSERT_EQ(knots.size(), 1u);
    EXPECT_TRUE(knots[0] == QEL_NurbsCurve3d_ptr(inputs[1])->getKnotVector());
    EXPECT_FALSE(rational[0]);
    // A default constructed interval sets no restriction, so all three inputs come back. The
    // output lists are refilled and not appended to, otherwise there would be four knot vectors.
    Creator::get_orig_data(QEL_Interval(), inputs, knots, rational, weights);
    EXPECT_EQ(knots.size(), 3u);

    // A rational arc cut by the range: clamped on the cut range, rational, with the cut's weights.
    QEL_Curve3d_ptr half = arc(0.0, 2.0, 0.0, kPi, 0.0, 1.0);
    ListOfQEL_Curve3d_ptr arcs = one(half);
    // The range reaches past the arc's domain [0, 1] and is clipped to [0.3, 1].
    Creator::get_orig_data(QEL_Interval(0.3, 5.0), arcs, knots, rational, weights);
    ASSERT_EQ(knots.size(), 1u);
    EXPECT_TRUE(rational[0]);
    EXPECT_EQ(knots[0].getDomain(), QEL_Interval(0.3, 1.0));
    EXPECT_TRUE(knots[0].isClampedKnotVector(QEL_CURVE_BOTH_ENDS));
    // A rational curve has one weight for each control point, so the two lists can be used
    // together only when their sizes agree.
    ASSERT_EQ(weights[0].size(), knots[0].getControlPointCount());
    // A trimmed circle keeps weights below one inside (positive, not all equal).
    bool varies = false;
    for (std::size_t i = 0; i < weights[0].size(); ++i) {
        EXPECT_GT(weights[0][i], 0.0);
        varies = varies || std::fabs(weights[0][i] - weights[0][0]) > 1e-6;
    }
    EXPECT_TRUE(varies);
    // The cut is made without trimming the caller's arc, whose domain must stay complete.
    EXPECT_EQ(half->getDomain(), QEL_Interval(0.0, 1.0));
}

TEST(ProfileSurfaceCreator, RailRangeFromLimits)
{
    Creator c;
    standUp(c, 0.0);
    ASSERT_TRUE(c.getRailCurve().IsValid());
    const QEL_Interval d = c.getRailCurve()->getDomain();
    QEL_ListOfDouble const& links = c.getRailLinkParameters();
    // Three straight pieces meet at two inner joints, x = 3 and x = 6, so there are two links, and
    // each link parameter must lead to its link point.
    ASSERT_EQ(links.size(), 2u);
    for (std::size_t k = 0; k < 2; ++k)
        EXPECT_LT(c.getRailCurve()->getPointAt(links[k]).Dist(c.getRailLinks()[k]), 1e-9);

    struct Case {
        QEL_3dPoint a;
        QEL_3dPoint b;
        // Expected ends: -1 and -2 for the domain ends, k >= 0 for link k, 9 for the foot itself.
        int ends[2];
    };
    const Case cases[] = {
        {QEL_3dPoint(10.005, 0, 0), QEL_3dPoint(-0.005, 0, 0), {-1, -2}}, // reversed ends: the whole rail
        {QEL_3dPoint(3.006, 0.005, 0), QEL_3dPoint(10, 1, 0), {0, -2}},   // within 0.01 of a link
        {QEL_3dPoint(3.03, 0, 0), QEL_3dPoint(6, 0, 0.004), {9, 1}},      // too far from the link
        {QEL_3dPoint(4, 0, 0), QEL_3dPoint(4, 0, 1), {-1, -2}},           // too short: the whole rail
    };
    // Each limit is dropped onto the rail and then pulled to a nearby link or rail end. In the
    // second case (3.006, 0.005, 0) lies about 0.008 from the link at x = 3 and takes its
    // parameter; in the third, x = 3.03 is 0.03 away and keeps its own foot. In the fourth both
    // feet fall on x = 4, which leaves no length, so the whole rail is used.
    for (Case const& k : cases) {
        const QEL_3dPoint limits[2] = {k.a, k.b};
        c.setLimits(limits);
        ASSERT_TRUE(c.init());
        QEL_Interval const& r = c.getRailRange();
        for (std::size_t i = 0; i < 2; ++i) {
            const int e = k.ends[i];
            if (e == -1 || e == -2) {
                // A limit that was pulled to an end or a link must take over that parameter
                // exactly, hence EXPECT_EQ. A free foot comes from a numeric search and is
                // compared as a point within 1e-6.
                EXPECT_EQ(r[i], d[e == -1 ? 0 : 1]) << k.a[0] << " " << i;
            } else if (e == 9) {
                EXPECT_NEAR(c.getRailCurve()->getPointAt(r[i]).Dist(QEL_3dPoint(k.a[0], 0, 0)), 0.0, 1e-6);
            } else {
                EXPECT_EQ(r[i], links[static_cast<std::size_t>(e)]) << k.a[0] << " " << i;
            }
        }
        EXPECT_LT(r[0], r[1]);
    }
}

TEST(ProfileSurfaceCreator, DecreasingLimitsTurnTheSeamOfAClosedRail)
{
    ListOfQEL_Curve3d_ptr arcs;
    // Arc k covers the quarter from k * 90 to (k + 1) * 90 degrees on the domain [k, k + 1], so
    // the rail starts and ends at (5, 0, 0).
    for (int k = 0; k < 4; ++k)
        arcs.Append(arc(0.0, 5.0, k * kPi / 2, (k + 1) * kPi / 2, k, k + 1.0));
    Creator c;
    c.setRailCurve(arcs);
    ASSERT_TRUE(c.getRailCurve().IsValid());
    ASSERT_TRUE(c.getRailCurve()->isClosed(0.01));
    c.setProfileCurve(one(line(QEL_3dPoint(0, 5, 0), QEL_3dPoint(0, 5, 1))), false, QEL_3dPoint::Unset);
    // From three o'clock below the old seam... the range runs from (0, -5) over (5, 0) to (0, 5).
    const QEL_3dPoint limits[2] = {QEL_3dPoint(0, -5, 0), QEL_3dPoint(0, 5, 0)};
    c.setLimits(limits);
    ASSERT_TRUE(c.init());
    // Read only after init(), because moving the seam changes the rail and its domain.
    QEL_Curve3d_ptr const& rail = c.getRailCurve();
    const QEL_Interval d = rail->getDomain();
    QEL_Interval const& r = c.getRailRange();
    ASSERT_TRUE(r.isIncreasing());
    EXPECT_LT(rail->getPointAt(r[0]).Dist(limits[0]), 1e-6);
    EXPECT_LT(rail->getPointAt(r[1]).Dist(limits[1]), 1e-6);
    // The old seam lies inside the swept range.
    QEL_3dPoint foot;
    double seam = QEL_UNSET;
    QEL_DistUtils::closestPoint(QEL_3dPoint(5, 0, 0), rail, foot, &seam, nullptr, nullptr);
    // The margin of 0.1 on both sides rules out a seam that still sits at an end of the range.
    EXPECT_GT(seam, r[0] + 0.1);
    EXPECT_LT(seam, r[1] - 0.1);
    QEL_ListOfDouble const& links = c.getRailLinkParameters();
    ASSERT_GT(links.size(), 0u);
    // Moving the seam shifts the link parameters as well. They must come out strictly increasing
    // within the new domain and still lead to their link points; the index check is needed because
    // there can be more parameters than stored points.
    for (std::size_t k = 0; k < links.size(); ++k) {
        EXPECT_GE(links[k], d[0]);
        EXPECT_LE(links[k], d[1] + 1e-9);
        if (k > 0) {
            EXPECT_GT(links[k], links[k - 1]);
        }
        if (k < c.getRailLinks().size()) {
            EXPECT_LT(rail->getPointAt(links[k]).Dist(c.getRailLinks()[k]), 1e-6);
        }
    }
    // The rail pieces cover the new domain in order, each ending on the rail where it lies.
    ListOfQEL_Curve3d_ptr const& pieces = c.getRailPieces();
    ASSERT_GT(pieces.size(), 0u);
    EXPECT_LE(pieces[0]->getDomain()[0], d[0] + 1e-9);
    EXPECT_GE(pieces[pieces.size() - 1]->getDomain()[1], d[1] - 1e-9);
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        const QEL_Interval pd = pieces[k]->getDomain();
        if (k > 0) {
            EXPECT_NEAR(pd[0], pieces[k - 1]->getDomain()[1], 1e-9);
        }
        for (std::size_t i = 0; i < 2; ++i) {
            // The first and the last piece may reach beyond the rail's domain, so an end is
            // compared with the rail only where the rail is defined.
            if (d.contains(pd[i], 1e-9)) {
                EXPECT_LT(pieces[k]->getPointAt(pd[i]).Dist(rail->getPointAt(pd[i])), 1e-6) << k;
            }
        }
    }
    // The host's arcs keep their domains.
    EXPECT_EQ(arcs[0]->getDomain(), QEL_Interval(0.0, 1.0));
}

TEST(ProfileSurfaceCreator, ProfilesTouchingWithTheOtherEndAreTurned)
{
    Creator c;
    c.setRailCurve(straightRail());
    // The first profile meets the rail with its end and is made of two input curves.
    c.setProfileCurve(polygon({QEL_3dPoint(0, 1, 2), QEL_3dPoint(0, 0, 2), QEL_3dPoint(0, 0, 0)}), false,
                      QEL_3dPoint::Unset);
    c.setProfileCurve(polygon({QEL_3dPoint(5, 0, 0), QEL_3dPoint(5, 0, 2), QEL_3dPoint(5, 1, 2)}), false,
                      QEL_3dPoint::Unset);
    c.setProfileCurve(polygon({QEL_3dPoint(10, 0, 0), QEL_3dPoint(10, 0, 2), QEL_3dPoint(10, 1, 2)}), false,
                      QEL_3dPoint::Unset);
    ASSERT_EQ(c.getProfileCurves().size(), 3u);
    // A copy by value, taken before init(): the stored curve is turned there, and its old start
    // has to turn up as its new end.
    const QEL_3dPoint firstStart = c.getProfileCurves()[0][0]->getPointAtStart();
    ASSERT_TRUE(c.init());
    ASSERT_EQ(c.getPieces().size(), 1u);
    QEL_Curve3d_ptr const& first = c.getProfileCurves()[0][0];
    EXPECT_LT(first->getPointAtStart().Dist(QEL_3dPoint(0, 0, 0)), 1e-9);
    EXPECT_LT(first->getPointAtEnd().Dist(firstStart), 1e-9);
    // A profile that already starts on the rail keeps its direction.
    EXPECT_LT(c.getProfileCurves()[1][0]->getPointAtStart().Dist(QEL_3dPoint(5, 0, 0)), 1e-9);
    // The input curves follow the turned curve: each lies on it over its own domain.
    ListOfQEL_Curve3d_ptr const& inputs = c.getProfilePieces()[0][0];
    // Turning the joined curve has to reverse the order of its inputs as well as each input. The
    // segment that came last, from (0, 0, 2) to (0, 0, 0), is now the first and starts on the
    // rail.
    ASSERT_EQ(inputs.size(), 2u);
    EXPECT_LT(inputs[0]->getPointAtStart().Dist(QEL_3dPoint(0, 0, 0)), 1e-9);
    for (std::size_t j = 0; j < inputs.size(); ++j) {
        const QEL_Interval d = inputs[j]->getDomain();
        for (double s : {0.0, 0.3, 1.0}) {
            const double t = d.getValueAtBarycentricCoordinate(s);
            EXPECT_LT(inputs[j]->getPointAt(t).Dist(first->getPointAt(t)), 1e-9) << j << " " << s;
        }
    }
    // The corner at (0, 0, 2) is still the only link, but its parameter has to be mirrored with
    // the curve to go on pointing there.
    QEL_ListOfDouble const& links = c.getProfileLinkParameters()[0];
    ASSERT_EQ(links.size(), 1u);
    EXPECT_LT(first->getPointAt(links[0]).Dist(QEL_3dPoint(0, 0, 2)), 1e-9);
}

TEST(ProfileSurfaceCreator, UnmatchedJoinedCurvesDropWithOneCode)
{
    Creator c;
    c.setRailCurve(straightRail());
    // First profile: an upright line and two far L shapes of two stretches; second: one line.
    ListOfQEL_Curve3d_ptr first = one(line(QEL_3dPoint(0, 0, 0), QEL_3dPoint(0, 0, 2)));
    for (double y : {4.0, 8.0}) {
        ListOfQEL_Curve3d_ptr l = polygon({QEL_3dPoint(0, y, 0), QEL_3dPoint(0, y, 1), QEL_3dPoint(0, y + 1, 1)});
        first.Append(l[0]);
        first.Append(l[1]);
    }
    c.setProfileCurve(first, false, QEL_3dPoint::Unset);
    c.setProfileCurve(one(line(QEL_3dPoint(8, 0, 0), QEL_3dPoint(8, 0, 2))), false, QEL_3dPoint::Unset);
    // Five input curves join into three: the upright line and two L shapes of two segments each.
    // The second profile has one curve to offer as a partner, so two of the three stay unmatched.
    ASSERT_EQ(c.getProfileCurves()[0].size(), 3u);
    ASSERT_TRUE(c.init());
    // Two curves are dropped, yet code 7 appears once.
    EXPECT_EQ(codes(c), std::vector<int>{7});
    ASSERT_EQ(c.getPieces().size(), 1u);
    // In this setup a joined curve's domain is as long as its number of inputs: 1 for the line, 2
    // for an L. A length of 1 at index 0 thus identifies the upright line as the matched curve,
    // and the same relation shows below whether the input lists moved together with their curves.
    EXPECT_NEAR(c.getProfileCurves()[0][0]->getDomain().getLength(), 1.0, 1e-9);
    // Matching keeps the inputs with their joined curves.
    for (std::size_t k = 0; k < 3; ++k)
        EXPECT_EQ(c.getProfilePieces()[0][k].size(),
                  static_cast<std::size_t>(c.getProfileCurves()[0][k]->getDomain().getLength() + 0.5));
}

TEST(ProfileSurfaceCreator, FramesAndFittedProfiles)
{
    Creator c;
    c.setRailCurve(straightRail());
    // The circle surrounds the rail without touching it, so the standing point, its centre, has to
    // be given explicitly.
    c.setProfileCurve(one(circleAcrossX(QEL_3dPoint(5, 0, 0), 2.0)), false, QEL_3dPoint(5, 0, 0));
    // Beyond the rail's end: the frame at the end.
    QEL_CoordinateSystem3d frame;
    // No init() was called before this; getFrame() builds the piece itself.
    ASSERT_TRUE(c.getFrame(QEL_3dPoint(15, 1, 0), frame));
    ASSERT_EQ(c.getPieces().size(), 1u);
    EXPECT_LT(frame.Origin().Dist(QEL_3dPoint(10, 0, 0)), 1e-9);
    // At the end of the domain the rail exists only on the lower side, so the limit is taken from
    // below.
    const QEL_CoordinateSystem3d end = c.getPieces()[0]->getFrame(c.getRailCurve()->getDomain()[1], QEL_LIMIT_FROM_BELOW);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_LT((frame.Axis(i) - end.Axis(i)).Length(), 1e-12);

    ListOfQEL_Curve3d_ptr profiles;
    // The last argument asks for a frame fitted to the profile. Its X axis then carries a length,
    // the distance from the origin to the profile's farthest point, here the circle's radius of 2,
    // while Y stays a unit vector.
    ASSERT_TRUE(c.getProfile(QEL_3dPoint(5, 3, 0), profiles, frame, true));
    ASSERT_EQ(profiles.size(), 1u);
    const QEL_3dVector x = frame.Axis(0);
    EXPECT_NEAR(x.Length(), 2.0, 1e-9);
    EXPECT_NEAR(frame.Axis(1).Length(), 1.0, 1e-9);
    EXPECT_NEAR(x * QEL_3dVector::XAxis, 0.0, 1e-9);
    EXPECT_LT(frame.Origin().Dist(QEL_3dPoint(5, 0, 0)), 1e-9);
    // X reaches a sample of the profile, which lies on the circle.
    QEL_3dPoint foot;
    double dist = 1.0;
    QEL_DistUtils::closestPoint(frame.Origin() + x, profiles[0], foot, nullptr, &dist, nullptr);
    EXPECT_LT(dist, 1e-9);
    // The product equals the length of Z only when Z is parallel to the x axis; the absolute value
    // accepts either direction along the rail.
    EXPECT_NEAR(std::fabs(frame.Axis(2) * QEL_3dVector::XAxis), frame.Axis(2).Length(), 1e-9);

    ListOfQEL_Curve3d_ptr each;
    ASSERT_TRUE(c.getProfile(QEL_3dPoint(5, 3, 0), each));
    EXPECT_EQ(each.size(), 1u);
    EXPECT_TRUE(c.getProfile().IsValid());
    QEL_3dPoint limits[2];
    // No limits were set, so the rail's own ends come back.
    ASSERT_TRUE(c.getLimits(limits));
    EXPECT_LT(limits[0].Dist(QEL_3dPoint(0, 0, 0)), 1e-9);
    EXPECT_LT(limits[1].Dist(QEL_3dPoint(10, 0, 0)), 1e-9);
}

TEST(ProfileSurfaceCreator, FitFrameLeavesDegenerateProfilesAlone)
{
    const QEL_CoordinateSystem3d start(QEL_3dPoint(1, 0, 0), QEL_3dVector::YAxis, QEL_3dVector::ZAxis,
                                       QEL_3dVector::XAxis);
    QEL_Curve3d_ptr rail = line(QEL_3dPoint(0, 0, 0), QEL_3dPoint(10, 0, 0));
    struct Case {
        QEL_Curve3d_ptr profile;
        bool parallel;
        bool changes;
    };
    // The frame's X axis is meant to point at the profile in the plane across the frame's Z axis.
    // A single point has no direction and a profile along Z has no part in that plane, so neither
    // can define X. The last profile reaches 2 along y, which gives X = (0, 2, 0).
    const Case cases[] = {
        {line(QEL_3dPoint(1, 0, 0), QEL_3dPoint(1, 0, 0)), false, false}, // a single point at the origin
        {line(QEL_3dPoint(1, 0, 0), QEL_3dPoint(3, 0, 0)), false, false}, // along the frame's z axis
        {line(QEL_3dPoint(1, 0, 0), QEL_3dPoint(1, 2, 0)), true, true},   // a line: the rail tangent is z
    };
    for (Case const& k : cases) {
        QEL_CoordinateSystem3d frame = start;
        ListOfQEL_Curve3d_ptr profiles = one(k.profile);
        Creator::fitFrame(rail, 1.0, profiles, k.parallel, frame);
        if (!k.changes) {
            // Exact equality is intended: a frame that cannot be fitted must not be touched, not
            // even by normalizing its axes.
            for (std::size_t i = 0; i < 3; ++i)
                EXPECT_EQ(frame.Axis(i), start.Axis(i));
            continue;
        }
        EXPECT_LT((frame.Axis(0) - QEL_3dVector(0, 2, 0)).Length(), 1e-9);
        EXPECT_LT((frame.Axis(2).normalized() - QEL_3dVector::XAxis).Length(), 1e-9);
        EXPECT_NEAR(frame.Axis(1).Length(), 1.0, 1e-9);
    }
}

TEST(ProfileSurfaceCreator, OriginalProfilesKeepTheInputKnots)
{
    Creator c;
    c.setRailCurve(straightRail());
    ListOfQEL_Curve3d_ptr inputs;
    const QEL_3dPoint corners[4] = {QEL_3dPoint(5, 0, 0), QEL_3dPoint(5, 0, 2), QEL_3dPoint(5, 2, 2),
                                    QEL_3dPoint(5, 2, 0)};
    // The inputs come with the domain [0, 2], but the stretch an input takes up in the joined
    // profile has length 1, and the returned curves must use that stretch while keeping degree 3
    // and five control points.
    for (int k = 0; k < 3; ++k)
        inputs.Append(cubicSegment(corners[k], corners[k + 1], 0.0, 2.0));
    c.setProfileCurve(inputs, false, QEL_3dPoint::Unset);
    ListOfQEL_Curve3d_ptr profiles;
    QEL_CoordinateSystem3d frame;
    ASSERT_TRUE(c.getOriginalProfile(QEL_3dPoint(5, 0, 0), profiles, frame, false));
    ASSERT_EQ(profiles.size(), 3u);
    for (std::size_t k = 0; k < 3; ++k) {
        QEL_NurbsCurve3d_ptr n(profiles[k]);
        ASSERT_TRUE(n.IsValid());
        QEL_KnotVector const& knots = n->getKnotVector();
        EXPECT_EQ(knots.getDegree(), 3u);
        EXPECT_EQ(knots.getControlPointCount(), 5u);
        EXPECT_TRUE(knots.isClampedKnotVector(QEL_CURVE_BOTH_ENDS));
        // Uniform input: the one interior knot sits in the middle of the stretch.
        const QEL_Interval d = knots.getDomain();
        EXPECT_NEAR(d.getLength(), 1.0, 1e-9);
        QEL_ListOfDouble breaks;
        EXPECT_LT(n->getPointAtStart().Dist(corners[k]), 1e-9);
        EXPECT_LT(n->getPointAtEnd().Dist(corners[k + 1]), 1e-9);
        // Evenly spaced control points on a symmetric knot vector put the curve's middle parameter
        // at the segment's midpoint. A displaced interior knot would move this point.
        EXPECT_LT(n->getPointAt(d.getMid()).Dist(corners[k] + (corners[k + 1] - corners[k]) * 0.5), 1e-9);
    }
}

namespace {

// A cubic through the control points on [0, 1].
} // namespace

TEST(ProfileSurfaceCreator, FrameModeByTravelAndRail)
{
    QEL_Helix3d_ptr helix;
    helix.Create(new QEL_Helix3d(QEL_3dPoint(3, 0, 0), QEL_Line3d(QEL_3dPoint::Origin, QEL_3dVector::ZAxis), 0.5, 0.0,
                                 kPi));
    const QEL_Curve3d_ptr planar = arc(0.0, 10.0, 0.0, kPi / 2, 0.0, 1.0);
    const QEL_Curve3d_ptr inflected = cubic({QEL_3dPoint(0, 0, 0), QEL_3dPoint(3, 3, 2), QEL_3dPoint(6, -3, -1),
                                             QEL_3dPoint(9, 0, 3)});
    struct Case {
        char const* name;
        QEL_Curve3d_ptr rail;
        Creator::ProfileTravelType travel;
        int mode;   // expected frame mode of the piece
        bool fixed; // parallel rather than vector mode (mode 0)
        std::vector<int> codes;
    };
    // On the rail in the xy plane the vector modes turn the frame about the plane's normal.
    const Case cases[] = {
        {"vector, zero base vector, planar", planar, Creator::Vector, 0, false, {}},
        {"native, planar", planar, Creator::Native, 0, false, {}},
        {"native axis, planar", planar, Creator::NativeAxis, 0, true, {}},
        {"native, helix", QEL_Curve3d_ptr(helix), Creator::Native, 1, false, {}},
        {"native, inflected", inflected, Creator::Native, 0, false, {12}},
        {"native axis, inflected", inflected, Creator::NativeAxis, 0, true, {12}},
    };
    for (Case const& k : cases) {
        Creator c;
        // With a zero base vector the Vector travel gets no direction from the caller and has to
        // find one from the planar rail.
        c.setBaseVector(QEL_3dVector::Zero);
        c.setRailCurve(one(k.rail));
        ASSERT_TRUE(c.getRailCurve().IsValid()) << k.name;
        // The profile stands on the actual start of the joined rail, so one setup serves all the
        // rails in the table.
        const QEL_3dPoint s = c.getRailCurve()->getPointAtStart();
        c.setProfileCurve(one(line(s, s + QEL_3dVector(0, 0, 1))), false, QEL_3dPoint::Unset);
        c.setProfileTravel(k.travel);
        ASSERT_TRUE(c.init()) << k.name;
        ASSERT_EQ(c.getPieces().size(), 1u);
        // For the inflected rail init() falls back to mode 0 and says so with code 12, but it
        // still succeeds. The other rows must report nothing.
        EXPECT_EQ(codes(c), k.codes) << k.name;
        EXPECT_EQ(c.getPieces()[0]->getFrameMode(), k.mode) << k.name;
        // isParallelMode() separates two kinds of mode 0, so it is asked only there.
        if (k.mode == 0) {
            EXPECT_EQ(c.getPieces()[0]->isParallelMode(), k.fixed) << k.name;
        }
        if (k.mode == 0 && !k.fixed && k.rail == planar) {
            const QEL_3dVector y = c.getPieces()[0]->getFrame(c.getRailCurve()->getDomain().getMid(), QEL_LIMIT_FROM_BELOW).Axis(1);
            // The product with the unit z axis equals the length of Y only if Y is parallel to z,
            // the normal of the rail's plane. The length check that follows is needed because a
            // zero vector would pass this one.
            EXPECT_NEAR(std::fabs(y * QEL_3dVector::ZAxis), y.Length(), 1e-9) << k.name;
            EXPECT_GT(y.Length(), 0.1) << k.name;
        }
    }
}

TEST(ProfileSurfaceCreator, CurveTravelExtendsTheTargetToTheEndPlanes)
{
    Creator c;
    standUp(c, 0.0);
    // The target covers x from 2 to 8, whereas the rail runs from 0 to 10. init() extends the
    // stored target until it meets the planes across both rail ends, x = 0 and x = 10.
    c.setTargetCurve(one(line(QEL_3dPoint(2, 3, 0), QEL_3dPoint(8, 3, 0))));
    c.setProfileTravel(Creator::Curve);
    ASSERT_TRUE(c.init());
    EXPECT_TRUE(codes(c).empty());
    EXPECT_EQ(c.getPieces()[0]->getFrameMode(), QEL_ProfileSurface::CURVE);
    QEL_Curve3d_ptr const& target = c.getTargetCurve();
    // The extended target may run in either direction, so its ends are sorted by x before they are
    // compared.
    QEL_3dPoint ends[2] = {target->getPointAtStart(), target->getPointAtEnd()};
    if (ends[0][0] > ends[1][0])
        std::swap(ends[0], ends[1]);
    EXPECT_LT(ends[0].Dist(QEL_3dPoint(0, 3, 0)), 1e-6);
    EXPECT_LT(ends[1].Dist(QEL_3dPoint(10, 3, 0)), 1e-6);

    // A target parallel to the end planes meets neither: code 13 and the parallel mode.
    c.setTargetCurve(one(line(QEL_3dPoint(-1, 3, 0), QEL_3dPoint(-1, 3, 5))));
    ASSERT_TRUE(c.init());
    EXPECT_EQ(codes(c), std::vector<int>{13});
    EXPECT_TRUE(c.getPieces()[0]->isParallelMode());
}

TEST(ProfileSurfaceCreator, ReferencePointOfTheRotateModes)
{
    struct Case {
        char const* name;
        Creator::ProfileTravelType travel;
        QEL_3dPoint profilePoint;
        double profileMaxDist;
        double profileTop; // the upright profile's height
        int code;          // 0: pieces built
        double parameter;  // expected barycentric coordinate of the reference parameter
    };
    const Case cases[] = {
        {"end point set far", Creator::RotateCurveEnd, QEL_3dPoint(0, 0, 2), 0.01, 2.0, 0, 1.0},
        {"end point at the rail", Creator::RotateCurveEnd, QEL_3dPoint(0, 0, 0), 0.01, 2.0, 9, 0.0},
        {"point off the profile", Creator::RotateCurve, QEL_3dPoint(0, 1, 1), 0.01, 2.0, 9, 0.0},
        {"unset: the 0.75 point", Creator::RotateCurve, QEL_3dPoint::Unset, 0.01, 2.0, 0, 0.75},
        {"unset: the farthest sample", Creator::RotateCurve, QEL_3dPoint::Unset, 1.6, 2.0, 0, 1.0},
        {"unset: all within reach", Creator::RotateCurve, QEL_3dPoint::Unset, 0.01, 0.004, 10, 0.0},
    };
    for (Case const& k : cases) {
        Creator c;
        // The first value is the distance from the rail within which a point is too close to serve
        // as reference. With an unset point and a height of 2, the 0.75 point at height 1.5 is
        // taken for a distance of 0.01; for 1.6 it is too near, and the top at height 2 is taken
        // instead. With a height of 0.004 nothing is far enough away, which gives code 10.
        c.setProfileCurveTolerances(k.profileMaxDist, 3.141592653589793);
        c.setRailCurve(straightRail());
        c.setProfileCurve(one(line(QEL_3dPoint(0, 0, 0), QEL_3dPoint(0, 0, k.profileTop))), false, QEL_3dPoint::Unset);
        c.setTargetCurve(one(line(QEL_3dPoint(0, 0, 3), QEL_3dPoint(10, 0, 3))));
        c.setProfileTravel(k.travel);
        c.setProfilePoint(k.profilePoint);
        const bool built = c.init();
        EXPECT_EQ(built, k.code == 0) << k.name;
        if (!built) {
            // Code 9 covers two refusals of a given point: one lying on the rail, where turning
            // has no effect, and one lying a distance of 1 off the profile.
            EXPECT_EQ(codes(c), std::vector<int>{k.code}) << k.name;
            EXPECT_EQ(c.getPieces().size(), 0u);
            continue;
        }
        ASSERT_EQ(c.getPieces().size(), 1u);
        EXPECT_EQ(c.getPieces()[0]->getFrameMode(), QEL_ProfileSurface::ROTATE_CURVE) << k.name;
        const QEL_Interval d = c.getReferenceProfile()->getDomain();
        EXPECT_NEAR(c.getReferenceParameter(), d.getValueAtBarycentricCoordinate(k.parameter), 1e-9) << k.name;
    }
}

TEST(ProfileSurfaceCreator, TwoProfilesBlendAndMatchIntoPieces)
{
    // Concentric circles of radius 2 and 4 at the ends of a straight rail, blended linearly.
    Creator c;
    c.setRailCurve(one(line(QEL_3dPoint(0, 0, 0), QEL_3dPoint(10, 0, 0))));
    c.setProfileCurve(one(circleAcrossX(QEL_3dPoint(0, 0, 0), 2.0)), false, QEL_3dPoint(0, 0, 0));
    c.setProfileCurve(one(circleAcrossX(QEL_3dPoint(10, 0, 0), 4.0)), false, QEL_3dPoint(10, 0, 0));
    c.setProfileTransition(Creator::Linear);
    // With two profiles no single one can be returned, so the result is null, yet the call has
    // built the piece that the next line counts.
    EXPECT_TRUE(c.getProfile().IsNull());
    ASSERT_EQ(c.getPieces().size(), 1u);
    ListOfQEL_Curve3d_ptr profiles;
    // The point's nearest rail point is x = 5, halfway between the profiles, so the linear blend
    // of the radii must give (2 + 4) / 2 = 3.
    ASSERT_TRUE(c.getProfile(QEL_3dPoint(5, 7, 0), profiles));
    ASSERT_EQ(profiles.size(), 1u);
    ASSERT_TRUE(profiles[0].IsValid());
    const QEL_Interval d = profiles[0]->getDomain();
    // Uneven positions around the circle test the shape between knots as well, where blended
    // circles could bulge if their parameterizations did not match.
    for (double s : {0.0, 0.2, 0.45, 0.7, 0.9}) {
        const QEL_3dPoint p = profiles[0]->getPointAt(d.getValueAtBarycentricCoordinate(s));
        EXPECT_NEAR(p.Dist(QEL_3dPoint(5, 0, 0)), 3.0, 1e-9) << s;
        EXPECT_NEAR(p[0], 5.0, 1e-9) << s;
    }

    // Two profiles of two chains each (a line on the rail and a far L shape): two pieces of
    // two profiles each.
    Creator two;
    // Each profile joins into two curves, the line and the L shape. Curves are paired across the
    // profiles, line with line and L with L, so there are two pieces, and each carries the two
    // curves of its pair.
    two.setRailCurve(straightRail());
    for (double x : {1.0, 9.0}) {
        ListOfQEL_Curve3d_ptr curves = one(line(QEL_3dPoint(x, 0, 0), QEL_3dPoint(x, 0, 2)));
        ListOfQEL_Curve3d_ptr l = polygon({QEL_3dPoint(x, 4, 4), QEL_3dPoint(x, 4, 5), QEL_3dPoint(x, 5, 5)});
        curves.Append(l[0]);
        curves.Append(l[1]);
        two.setProfileCurve(curves, false, QEL_3dPoint::Unset);
    }
    ASSERT_TRUE(two.init());
    EXPECT_TRUE(codes(two).empty());
    ASSERT_EQ(two.getPieces().size(), 2u);
    for (std::size_t k = 0; k < 2; ++k) {
        ListOfQEL_NurbsCurve3d_ptr carried;
        QEL_ListOfDouble stations;
        two.getPieces()[k]->getProfiles(carried, stations);
        EXPECT_EQ(carried.size(), 2u) << k;
    }
    ASSERT_TRUE(two.getProfile(QEL_3dPoint(5, 0, 0), profiles));
    // The profile at a rail point has one curve from each piece, so the count follows the pieces
    // and not the two input profiles.
    EXPECT_EQ(profiles.size(), 2u);
}
