/*
 * Sweeps a short radial segment around the z axis and compares the resulting surfaces with the
 * exact annulus or helicoid. A shared fixture sets curve, axis, slope and angle range, and a test
 * then changes single settings before calling run(). Flat sweeps are checked for exact rational
 * arcs, sloped ones against the deviation the creator reports. The static helpers for slopes, axis
 * suggestions and axis correction are tested on their own with hand-computed values.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/operators/HelixSurfaceCreator.h"

namespace {

QEL_Curve3d_ptr segment(QEL_3dPoint const& a, QEL_3dPoint const& b)
{
    QEL_Curve3d_ptr c;
    c.Create(new QEL_NurbsCurve3d(a, b, QEL_Interval(0.0, 1.0)));
    return c;
}

// The profile (1, 0, 0)-(2, 0, 0) about the z axis.
struct Helix {
    QEL_HelixSurfaceCreator creator;
    // The fixture keeps its own handle to the curve it gives the creator, so a test can see what a
    // run does to that curve. The initialiser runs before the constructor body, which passes the
    // handle on.
    QEL_Curve3d_ptr profile = segment({1, 0, 0}, {2, 0, 0});
    // Leaves the creator with a curve, an axis, a slope and a range, so a test of bad input has to
    // spoil just one of them.
    Helix(double slope, QEL_Interval const& range)
    {
        creator.setCurve(profile);
        creator.setAxis(QEL_3dPoint::Origin, QEL_3dVector::ZAxis);
        creator.setHelixSlope(slope);
        creator.setAngleRange(range);
    }
    QEL_NurbsSurface3d_ptr result()
    {
        ListOfQEL_Surface3d_ptr results = creator.getResult();
        // Any count other than one gives a null handle, which turns a missing or extra surface
        // into a failed IsNull check.
        return results.size() == 1 ? QEL_NurbsSurface3d_ptr(results[0]) : QEL_NurbsSurface3d_ptr();
    }
};

// The weights along the angle direction, at the first profile control point.
std::vector<double> angleWeights(QEL_NurbsSurface3d_ptr const& s)
{
    std::vector<double> w;
    // U runs along the angle and V along the profile, so index 0 in V stays on the profile's first
    // point.
    for (size_t i = 0; i < s->getControlPointCount(QEL_PARAM_U); ++i)
        w.push_back(s->getControlWeight(i, 0));
    return w;
}

TEST(HelixSurfaceCreator, FlatSpiralsUseRationalArcs)
{
    // The middle weight of a quadratic arc is the cosine of half its angle: cos 45° for the
    // quarter turn, and cos 60° = 0.5 for each of the three 120° arcs in the full turn. The half
    // turn has the coefficients of the quarter arc's weight function squared, with the middle one
    // (2 + 4c²) / 6 = 2/3.
    const double c = std::cos(M_PI / 4.0);
    const struct {
        double end;
        std::vector<double> weights;
    } cases[] = {
        {M_PI / 2.0, {1.0, c, 1.0}},
        {M_PI, {1.0, c, 2.0 / 3.0, c, 1.0}},
        {2.0 * M_PI, {1.0, 0.5, 1.0, 0.5, 1.0, 0.5, 1.0}},
    };
    for (auto const& k : cases) {
        Helix h(0.0, QEL_Interval(0.0, k.end));
        ASSERT_TRUE(h.creator.run()) << k.end;
        QEL_NurbsSurface3d_ptr s = h.result();
        ASSERT_FALSE(s.IsNull());
        const std::vector<double> w = angleWeights(s);
        // Only ratios to the first weight are compared below, since a common factor on all weights
        // leaves the surface unchanged.
        ASSERT_EQ(w.size(), k.weights.size()) << k.end;
        for (size_t i = 0; i < w.size(); ++i)
            EXPECT_NEAR(w[i] / w[0], k.weights[i], 1e-12) << k.end << " " << i;
        // Points of the annulus sector: z = 0, radius between 1 and 2.
        const QEL_Interval du = s->getDomain(QEL_PARAM_U), dv = s->getDomain(QEL_PARAM_V);
        for (int i = 0; i <= 8; ++i) {
            for (int j = 0; j <= 4; ++j) {
                const QEL_3dPoint p = s->getPointAt(du.getValueAtBarycentricCoordinate(i / 8.0),
                                                    dv.getValueAtBarycentricCoordinate(j / 4.0));
                EXPECT_NEAR(p.z, 0.0, 1e-8);
                const double r = std::hypot(p.x, p.y);
                // The profile is linear from radius 1 to 2, so the radius must follow V evenly: j
                // = 2 gives 1.5 at every angle.
                EXPECT_NEAR(r, 1.0 + j / 4.0, 1e-8);
            }
        }
    }
}

TEST(HelixSurfaceCreator, SlopeOneGivesTheQuartic)
{
    // With slope 1 the height equals the angle in radians, so z climbs from 0 to 1 over this
    // range.
    Helix h(1.0, QEL_Interval(0.0, 1.0));
    ASSERT_TRUE(h.creator.run());
    QEL_NurbsSurface3d_ptr s = h.result();
    ASSERT_FALSE(s.IsNull());
    EXPECT_EQ(s->getDegree(QEL_PARAM_U), 4u);
    QEL_3dPoint a, b;
    // A polynomial or rational surface cannot follow a helix exactly, so the result is an
    // approximation and its reported error has to be small, not zero.
    const double deviation = h.creator.getResultDeviation(&a, &b);
    EXPECT_GE(deviation, 0.0);
    EXPECT_LT(deviation, 1e-3);
    // On the helicoid z = atan2(y, x) within twice the reported deviation.
    const QEL_Interval du = s->getDomain(QEL_PARAM_U), dv = s->getDomain(QEL_PARAM_V);
    for (int i = 0; i <= 10; ++i) {
        for (int j = 0; j <= 2; ++j) {
            const QEL_3dPoint p =
                s->getPointAt(du.getValueAtBarycentricCoordinate(i / 10.0), dv.getValueAtBarycentricCoordinate(j / 2.0));
            // atan2 gives the swept angle directly because the range 0 to 1 stays clear of its
            // jump at pi. The added 1e-12 leaves room for rounding.
            EXPECT_NEAR(p.z, std::atan2(p.y, p.x), 2.0 * deviation + 1e-12);
        }
    }
}

TEST(HelixSurfaceCreator, BadSettingsFail)
{
    const double inf = std::numeric_limits<double>::infinity();
    // Refused are an unset range, a decreasing one, one with an infinite end on either side, and a
    // finite one that is far too long.
    const QEL_Interval ranges[] = {QEL_Interval(), QEL_Interval(1.0, 0.0), QEL_Interval(0.0, inf),
                                   QEL_Interval(-inf, 0.0), QEL_Interval(0.0, 1e30)};
    for (auto const& range : ranges) {
        Helix h(0.0, range);
        EXPECT_FALSE(h.creator.run());
        EXPECT_EQ(h.creator.getResult().size(), 0u);
    }
    for (double slope : {std::nan(""), inf}) {
        Helix h(slope, QEL_Interval(0.0, 1.0));
        EXPECT_FALSE(h.creator.run());
    }
    Helix noCurve(0.0, QEL_Interval(0.0, 1.0));
    noCurve.creator.setCurve(QEL_Curve3d_ptr());
    EXPECT_FALSE(noCurve.creator.run());
    Helix noAxis(0.0, QEL_Interval(0.0, 1.0));
    // A zero vector gives no axis direction, so the run has to fail.
    noAxis.creator.setAxis(QEL_3dPoint::Origin, QEL_3dVector(0, 0, 0));
    EXPECT_FALSE(noAxis.creator.run());
    // A failed run after a good one leaves no result.
    Helix h(0.0, QEL_Interval(0.0, 1.0));
    ASSERT_TRUE(h.creator.run());
    h.creator.setAngleRange(QEL_Interval(1.0, 0.0));
    EXPECT_FALSE(h.creator.run());
    EXPECT_EQ(h.creator.getResult().size(), 0u);
    // The deviation is back to 0 after the failure as well, and null may be passed for both points
    // when only the number is wanted.
    EXPECT_EQ(h.creator.getResultDeviation(nullptr, nullptr), 0.0);
}

TEST(HelixSurfaceCreator, LimitsTrimTheSharedProfile)
{
    Helix h(0.0, QEL_Interval(0.0, 1.0));
    // Two equal limits enclose no piece of the profile. The run still succeeds and leaves the
    // curve at its full length, ending at x = 2.
    const QEL_3dPoint same[2] = {{1.5, 0, 0}, {1.5, 0, 0}};
    h.creator.setLimits(same);
    ASSERT_TRUE(h.creator.run());
    EXPECT_NEAR(h.profile->getPointAtEnd().x, 2.0, 1e-12);
    // Given in reverse order, near the profile.
    const QEL_3dPoint limits[2] = {{1.75, 0.1, 0}, {1.25, -0.1, 0}};
    // Both points lie 0.1 off the segment and are taken to their nearest positions on it, x = 1.75
    // and x = 1.25. The shorter curve still runs in its old direction and shows up in the
    // fixture's own handle, because the run trims the shared curve object itself.
    h.creator.setLimits(limits);
    ASSERT_TRUE(h.creator.run());
    EXPECT_NEAR(h.profile->getPointAtStart().x, 1.25, 1e-9);
    EXPECT_NEAR(h.profile->getPointAtEnd().x, 1.75, 1e-9);
}

TEST(HelixSurfaceCreator, SlopeAndLiftAngle)
{
    QEL_HelixSurfaceCreator creator;
    const QEL_3dPoint p(3, 4, 7);
    for (double a : {-1.2, -0.3, 0.0, 0.5, 1.4}) {
        const double slope = QEL_HelixSurfaceCreator::getHelixSlopeFromLiftAngle(p, a, QEL_3dPoint::Origin, QEL_3dVector::ZAxis);
        // The slope is tan(a) times the distance from the axis, here hypot(3, 4) = 5, and the
        // height 7 plays no part. For a = 0.5 that is about 2.73. All the angles lie between -pi/2
        // and pi/2, where the way back is unique.
        EXPECT_NEAR(slope, std::tan(a) * 5.0, 1e-12);
        EXPECT_NEAR(QEL_HelixSurfaceCreator::getLiftAngleFromHelixSlope(p, slope, QEL_3dPoint::Origin, QEL_3dVector::ZAxis),
                    a, 1e-12);
    }
    Helix h(0.0, QEL_Interval(0.0, 1.0));
    // Overrides the slope 0 set by the fixture. At radius 1 a lift of 45° means slope tan(45°) * 1
    // = 1, which calls for the quartic form.
    h.creator.setHelixAngle(M_PI / 4.0);
    ASSERT_TRUE(h.creator.run());
    EXPECT_EQ(h.result()->getDegree(QEL_PARAM_U), 4u) << "slope 1 below a third of a turn";
}

TEST(HelixSurfaceCreator, AxisSuggestions)
{
    const struct {
        // The rows fit a choice by the largest signed component, with ties going to the earlier
        // axis: (1, 1, 0) gives x, and so does (0, 0, -1), whose largest component is the 0 shared
        // by x and y.
        QEL_3dVector direction, axis;
    } neighbours[] = {{{1, 1, 0}, QEL_3dVector::XAxis},
                      {{0, 0, -1}, QEL_3dVector::XAxis},
                      {{0.1, 1, 0.2}, QEL_3dVector::YAxis},
                      {{0.1, 0.2, 1}, QEL_3dVector::ZAxis}};
    for (auto const& k : neighbours) {
        QEL_3dPoint point;
        QEL_3dVector axis;
        QEL_HelixSurfaceCreator::suggestRotAxisNeighbor(k.direction, point, axis);
        EXPECT_EQ(point, QEL_3dPoint::Origin);
        EXPECT_EQ(axis, k.axis);
    }

    // A half circle of radius 2 about (1, 1, 0): the axis through its centre.
    const QEL_KnotVector kv(2, 3, QEL_Interval(0.0, 1.0), true);
    // With weights 1, cos 45°, 1 these points describe the arc from (3, 1, 0) to (1, 3, 0).
    ListOfQEL_3dPoint pts;
    for (QEL_3dPoint p : {QEL_3dPoint(3, 1, 0), QEL_3dPoint(3, 3, 0), QEL_3dPoint(1, 3, 0)})
        pts.Append(p);
    QEL_ListOfDouble w;
    for (double x : {1.0, std::cos(M_PI / 4.0), 1.0})
        w.Append(x);
    QEL_NurbsCurve3d arc(kv, &pts, &w);
    QEL_3dPoint centre;
    QEL_3dVector axis;
    QEL_HelixSurfaceCreator::suggestRotAxisViaCurvePoints(arc, centre, axis);
    EXPECT_NEAR(centre.Dist(QEL_3dPoint(1, 1, 0)), 0.0, 1e-12);
    // The axis takes the direction of the chord from start to end: (-2, 2, 0) normalised.
    EXPECT_NEAR(axis.x, -std::sqrt(0.5), 1e-12);
    EXPECT_NEAR(axis.y, std::sqrt(0.5), 1e-12);
    QEL_HelixSurfaceCreator::suggestRotAxisViaCurve(arc, centre, axis);
    // This variant places the axis point at the start of the curve instead of the centre.
    EXPECT_EQ(centre, QEL_3dPoint(3, 1, 0));

    // A straight curve: no circle, a point half the chord out in the chord's normal plane.
    QEL_NurbsCurve3d line(QEL_3dPoint(0, 0, 0), QEL_3dPoint(0, 0, 4), QEL_Interval(0.0, 1.0));
    QEL_HelixSurfaceCreator::suggestRotAxisViaCurvePoints(line, centre, axis);
    EXPECT_EQ(axis, QEL_3dVector::ZAxis);
    // The chord is 4 long, so the point lies 2 from the line's start, in the plane z = 0. Its
    // direction within that plane is left open.
    EXPECT_NEAR(centre.Dist(QEL_3dPoint::Origin), 2.0, 1e-12);
    EXPECT_NEAR(centre.z, 0.0, 1e-12);
}

TEST(HelixSurfaceCreator, CorrectedAxisCarriesThePointOntoTheTarget)
{
    QEL_3dPoint a1, a2;
    // The outputs start at values that differ from the expected ones, so that a zero found later
    // must have been written by the call.
    double slope = 0, start = 1, end = 1;
    QEL_HelixSurfaceCreator::correctionRotAxis({1, 0, 0}, {-2, 0, 0}, {0, 1, 1}, QEL_3dPoint::Origin,
                                               QEL_3dVector::ZAxis, a1, a2, slope, start, end);
    EXPECT_NEAR(a2.Dist(QEL_3dPoint::Origin), 0.0, 1e-12);
    EXPECT_NEAR(a1.Dist(QEL_3dPoint(0, 0, -1)), 0.0, 1e-12);
    // Going from (1, 0, 0) to (0, 1, 1) is a quarter turn with a climb of 1, so the slope is 1 /
    // (pi / 2) = 2 / pi, and slope times end angle gives the climb back.
    EXPECT_NEAR(slope, 2.0 / M_PI, 1e-12);
    EXPECT_EQ(start, 0.0);
    EXPECT_NEAR(end, M_PI / 2.0, 1e-12);
    // The target straight along the axis from the point: no turn.
    QEL_HelixSurfaceCreator::correctionRotAxis({1, 0, 0}, {-2, 0, 0}, {1, 0, 1}, QEL_3dPoint::Origin,
                                               QEL_3dVector::ZAxis, a1, a2, slope, start, end);
    // Climb over angle would be 1 / 0 here, so slope and both angles are set to 0 instead.
    EXPECT_EQ(slope, 0.0);
    EXPECT_EQ(start, 0.0);
    EXPECT_EQ(end, 0.0);
}

} // namespace
