/*
 * Exercises the lookups and point-to-curve searches of QEL_DistUtils against answers known in
 * closed form or found by brute force. The tests climb in layers: index and parameter lookups on
 * sorted lists, ranges and tolerances that bound a search, then feet on segments, polygons and
 * curves. A curve search comes in three forms, global, from given samples, and local from a start
 * within a range, and several tests send the same point through more than one of them. The local
 * form takes its range by reference and may replace it, so ranges are set up afresh before such
 * calls. Failure is reported through the outputs, as unset foot, parameter and distance with side
 * QEL_CURVE_BOTH_ENDS.
 */
#include "qel/utils/DistUtils.h"

#include "qel/curves/Polyline3d.h"
#include "qel/curves/PolylineCurve2d.h"
#include "qel/curves/PolylineCurve3d.h"
#include "qel/foundation/ListOfNumbers.h"
#include "qel/geometry/Curve1d.h"
#include "qel/nurbs/NurbsCurve1d.h"
#include "qel/utils/ConstructionUtils.h"
#include "qel/utils/detail/DistUtilsAccess.h"
#include "qel/utils/detail/FootSearch.h"
#include "support/PointLists.h"
#include "support/TestCurves.h"
#include "tests/utils/DistFixtures.h"

#include <gtest/gtest.h>

#include "surfacecurves/SurfaceCurveFixtures.h"

#include <cmath>
#include <limits>
#include <random>

namespace {

using DU = QEL_DistUtils;
using Access = qel_detail::DistUtilsAccess;
using qel_test::doubles;
using qel_test::points3;
using namespace dist_test;

// NaN compares false with everything, so a bounds check written as x < lo or x > hi lets it
// through; the tests pass it wherever a parameter or index is checked against a range.
const double NaN = std::numeric_limits<double>::quiet_NaN();

TEST(DistLookups, ParameterAtFractionalIndex)
{
    const QEL_ListOfDouble p = doubles({0, 1, 3, 7});
    EXPECT_EQ(DU::getParameter(p, 2.0), 3.0);
    EXPECT_EQ(DU::getParameter(p, 3.0), 7.0);
    // The whole part of the index picks the interval and the fraction interpolates in it: 1.25
    // lies a quarter of the way from 1 to 3, giving 1.5, and 2.5 lies halfway from 3 to 7, giving
    // 5.
    EXPECT_DOUBLE_EQ(DU::getParameter(p, 1.25), 1.5);
    EXPECT_DOUBLE_EQ(DU::getParameter(p, 2.5), 5.0);
    // Outside [0, n - 1], unset, NaN, empty: unset.
    for (double x : {-0.5, 3.5, QEL_UNSET, NaN})
        EXPECT_EQ(DU::getParameter(p, x), QEL_UNSET);
    EXPECT_EQ(DU::getParameter(QEL_ListOfDouble(), 0.0), QEL_UNSET);
    // Each coordinate is looked up in its own list with the same interpolation: 0.5 gives 0.5
    // between 0 and 1 in the first, and 5 between 0 and 10 in the second.
    const QEL_2dPoint uv = DU::getParameter(p, doubles({0, 10}), QEL_2dPoint(0.5, 0.5));
    EXPECT_DOUBLE_EQ(uv[0], 0.5);
    EXPECT_DOUBLE_EQ(uv[1], 5.0);
}

TEST(DistLookups, PolyParameterInvertsTheLookup)
{
    const QEL_ListOfDouble p = doubles({0, 1, 3, 7});
    // Here values beyond the list are clamped to the first or last index, whereas getParameter
    // answers an index outside the list with unset. Code that swaps one for the other has to allow
    // for this.
    EXPECT_EQ(DU::getPolyParameter(p, -1.0), 0.0);
    EXPECT_EQ(DU::getPolyParameter(p, 9.0), 3.0);
    EXPECT_EQ(DU::getPolyParameter(p, 3.0), 2.0);
    for (double x : {0.3, 1.0, 1.7, 2.5, 2.99})
        EXPECT_NEAR(DU::getParameter(p, DU::getPolyParameter(p, DU::getParameter(p, x))), DU::getParameter(p, x),
                    1e-14);
    EXPECT_EQ(DU::getPolyParameter(QEL_ListOfDouble(), 1.0), QEL_UNSET);
    EXPECT_EQ(DU::getPolyParameter(p, NaN), QEL_UNSET);
    // The value 2 lies halfway between entries 1 and 2 of the first list, giving 1.5, and the
    // value 1 halfway between entries 0 and 1 of the second, giving 0.5.
    const QEL_2dPoint net = DU::getNetParameter(p, doubles({0, 2}), 2.0, 1.0);
    EXPECT_DOUBLE_EQ(net[0], 1.5);
    EXPECT_DOUBLE_EQ(net[1], 0.5);
}

TEST(DistLookups, RangesAroundIndices)
{
    QEL_ListOfDouble ten;
    for (int i = 0; i < 10; ++i)
        ten.Append(i * 10.0);
    // A fractional index is widened from both of its neighbours: 4.5 lies between 4 and 5, so one
    // step outwards reaches entries 3 and 6, or 30 to 60. A whole index widens from itself, so 4.0
    // gives 30 to 50. Steps past either end stop at the end entry.
    EXPECT_EQ(DU::getRange(ten, 4.5, 1), QEL_Interval(30, 60));
    EXPECT_EQ(DU::getRange(ten, 4.0, 1), QEL_Interval(30, 50));
    EXPECT_EQ(DU::getRange(ten, 8.5, 1), QEL_Interval(70, 90));
    EXPECT_EQ(DU::getRange(ten, 0.0, 3), QEL_Interval(0, 30));
    EXPECT_EQ(DU::getRange(doubles({5}), 0.0, 1), QEL_Interval(5, 5));
    // The cast selects the overload for whole indices. Index 1 less 2 steps would wrap round in
    // unsigned arithmetic, so the lower end has to be clamped before subtracting; the expected
    // start is entry 0.
    EXPECT_EQ(DU::getRange(ten, size_t(1), 2), QEL_Interval(0, 30));
    EXPECT_EQ(DU::getRange(ten, size_t(8), 2), QEL_Interval(60, 90));
    EXPECT_FALSE(DU::getRange(ten, 9.5, 1).isValid());
    EXPECT_FALSE(DU::getRange(ten, size_t(10), 1).isValid());
    EXPECT_FALSE(DU::getRange(QEL_ListOfDouble(), 0.0, 1).isValid());
    EXPECT_TRUE(DU::atBorder(ten, 0.0));
    EXPECT_TRUE(DU::atBorder(ten, 9.0));
    EXPECT_FALSE(DU::atBorder(ten, 0.5));
    EXPECT_FALSE(DU::atBorder(QEL_ListOfDouble(), 0.0));
    // One direction on its border is enough: index 3 is inside the ten values, but 1 is the last
    // index of the two-value list. With three values, as in the next check, 1 is an inner index
    // and the answer turns false.
    EXPECT_TRUE(DU::atBorder(ten, doubles({0, 1}), QEL_2dPoint(3, 1)));
    EXPECT_FALSE(DU::atBorder(ten, doubles({0, 1, 2}), QEL_2dPoint(3, 1)));
}

TEST(DistLookups, SidesAndTolerances)
{
    const QEL_Interval r(1.0, 2.0);
    // At an end of the range the side is the one that looks into the range, so that derivatives
    // there belong to the piece being searched and not to its neighbour.
    EXPECT_EQ(Access::limitSide(1.0, r), QEL_LIMIT_FROM_ABOVE);
    EXPECT_EQ(Access::limitSide(2.0, r), QEL_LIMIT_FROM_BELOW);
    EXPECT_EQ(Access::curveSide(1.0, r), QEL_CURVE_START);
    EXPECT_EQ(Access::curveSide(2.0, r), QEL_CURVE_END);
    // Ends are matched exactly, without a tolerance: the double just below 2 already counts as
    // inside. A foot that should be reported as an end must therefore carry the end parameter
    // itself.
    EXPECT_EQ(Access::curveSide(std::nextafter(2.0, 0.0), r), QEL_CURVE_BOTH_ENDS);
    EXPECT_EQ(Access::curveSide(NaN, r), QEL_CURVE_BOTH_ENDS);
    EXPECT_DOUBLE_EQ(Access::tolerance(QEL_Interval(0, 2)), 2e-6);
    EXPECT_EQ(Access::tolerance(1.0), 1e-9);
    EXPECT_EQ(Access::tolerance(QEL_3dPoint(0, 0, 0)), 0.001);
    EXPECT_EQ(Access::tolerance(QEL_Geometry_ptr(plane())), 0.001);
    EXPECT_EQ(Access::stepRatio(), 2.0 / 3.0);
}

TEST(DistLookups, G1RangesStopAtKinksOnly)
{
    // Degree 2 with a double inner knot at 0.5: a kink there, C1 elsewhere.
    QEL_NurbsCurve3d_ptr kinked;
    QEL_ListOfDouble knots = doubles({0, 0, 0.5, 0.5, 1, 1});
    // A knot vector here holds one knot fewer at each end than the textbook form, so six knots of
    // degree 2 go with 6 - 2 + 1 = 5 control points. The double knot makes the curve pass through
    // the third point, where its direction turns from x to y.
    kinked.Create(new QEL_NurbsCurve3d(QEL_KnotVector(2, knots), false));
    const QEL_3dPoint pts[5] = {QEL_3dPoint(0, 0, 0), QEL_3dPoint(1, 0, 0), QEL_3dPoint(2, 0, 0),
                                QEL_3dPoint(2, 1, 0), QEL_3dPoint(2, 2, 0)};
    for (size_t i = 0; i < 5; ++i)
        kinked->setControlPoint(i, pts[i]);
    QEL_Interval range;
    Access::g1Range(QEL_Curve3d_ptr(kinked), 0.7, range);
    EXPECT_EQ(range, QEL_Interval(0.5, 1));
    Access::g1Range(QEL_Curve3d_ptr(kinked), 0.0, range);
    EXPECT_EQ(range, QEL_Interval(0, 0.5));
    // Smooth knots and other kinds: the whole domain; a limit clamps each end.
    Access::g1Range(QEL_Curve3d_ptr(hairpin()), 0.3, range);
    EXPECT_EQ(range, QEL_Interval(0, 1));
    const QEL_Interval limit(0.2, 0.6);
    Access::g1Range(QEL_Curve3d_ptr(hairpin()), 0.3, range, &limit);
    EXPECT_EQ(range, limit);
    QEL_PolylineCurve3d_ptr corner;
    corner.Create(new QEL_PolylineCurve3d(points3({QEL_3dPoint(0, 0, 0), QEL_3dPoint(1, 0, 0), QEL_3dPoint(1, 1, 0)})));
    // The polyline does have a corner at its middle vertex, yet its range is the whole domain:
    // only knots of NURBS curves split it. A caller cannot take the result as proof of smoothness
    // for other kinds of curve.
    Access::g1Range(QEL_Curve3d_ptr(corner), 0.2, range);
    EXPECT_EQ(range, corner->getDomain());
    // A sphere of revolution: the profile's range along v, the whole turn along u.
    QEL_Interval u, v;
    Access::g1Range(sphere(), QEL_2dPoint(1.0, 0.3), u, v);
    EXPECT_EQ(u, QEL_Interval(0, 2 * PI));
    EXPECT_TRUE(v.contains(0.3));
}

TEST(DistLookups, KnotFreeStretchesLieBetweenTheKnotsOfNurbsCurves)
{
    // Knots 0 0 0.2 0.5 0.5 0.7 1 1 of a quadratic: stored once each beyond the ends.
    QEL_NurbsCurve3d_ptr curve;
    curve.Create(new QEL_NurbsCurve3d(QEL_KnotVector(2, doubles({0, 0, 0.2, 0.5, 0.5, 0.7, 1, 1})), false));
    for (size_t i = 0; i < 7; ++i)
        curve->setControlPoint(i, QEL_3dPoint(static_cast<double>(i), std::sin(static_cast<double>(i)), 0));
    const QEL_Curve3d_ptr c(curve);
    struct Case {
        double a, b;
        bool free;
    };
    // A stretch counts as free only if it lies strictly between two neighbouring knots. Touching
    // one is enough to fail, as 0.9 to 1.0 and 0.0 to 0.1 do at the domain ends, and so does the
    // zero-length stretch on 0.5. Stretches outside the domain, reversed ones and NaN are refused
    // as well.
    const Case cases[] = {
        {0.3, 0.4, true},   {0.21, 0.49, true}, {0.19, 0.21, false}, {0.5, 0.5, false}, {0.45, 0.55, false},
        {0.71, 0.99, true}, {0.9, 1.0, false},  {-1, -0.5, false},   {0.0, 0.1, false}, {1.5, 2, false},
        {NaN, 0.4, false},  {0.4, 0.3, false},
    };
    for (Case const& k : cases)
        EXPECT_EQ(qel_detail::dist::knotFree(c, k.a, k.b), k.free) << k.a << " " << k.b;
    // Uniform knots many spans long, where the place in the range is guessed.
    QEL_NurbsCurve3d_ptr wavy;
    wavy.Create(new QEL_NurbsCurve3d(QEL_KnotVector(3, 40, QEL_Interval(0, 1), true), false));
    for (size_t i = 0; i < 40; ++i)
        wavy->setControlPoint(i, QEL_3dPoint(static_cast<double>(i), std::cos(static_cast<double>(i)), 0));
    const QEL_Curve3d_ptr w(wavy);
    // Degree 3 with 40 control points gives 37 equal spans. The loop stops one span early so that
    // k1 is an inner knot each time, from 1/37 to 36/37, and the stretch across it stays inside
    // the domain. The margin of 1e-9 is far wider than the rounding of j / 37.
    for (size_t j = 0; j + 1 < 37; ++j) {
        const double k0 = static_cast<double>(j) / 37, k1 = static_cast<double>(j + 1) / 37;
        EXPECT_TRUE(qel_detail::dist::knotFree(w, k0 + 1e-9, k1 - 1e-9)) << j;
        EXPECT_FALSE(qel_detail::dist::knotFree(w, k1 - 1e-9, k1 + 1e-9)) << j;
    }
    // Other kinds may break anywhere.
    QEL_PolylineCurve3d_ptr corner;
    corner.Create(new QEL_PolylineCurve3d(points3({QEL_3dPoint(0, 0, 0), QEL_3dPoint(1, 0, 0), QEL_3dPoint(1, 1, 0)})));
    EXPECT_FALSE(qel_detail::dist::knotFree(QEL_Curve3d_ptr(corner), 0.2, 0.3));
    EXPECT_FALSE(qel_detail::dist::knotFree(QEL_Curve3d_ptr(), 0.2, 0.3));
}

TEST(DistSegments, AllDimensions)
{
    struct Case {
        double p, t;
    };
    // The three points project before, inside and beyond the segment, so the parameter is clamped
    // to 0, kept at 0.25 and clamped to 1. The offsets added in 2D and 3D are perpendicular to the
    // segment and must leave it unchanged.
    for (Case c : {Case{-1.0, 0.0}, Case{0.25, 0.25}, Case{3.0, 1.0}}) {
        double f1 = 0, t1 = 0, d1 = 0;
        DU::closestPoint(c.p, 0.0, 1.0, f1, &t1, &d1);
        EXPECT_EQ(t1, c.t);
        QEL_2dPoint f2;
        double t2 = 0, d2 = 0;
        DU::closestPoint(QEL_2dPoint(c.p, 2.0), QEL_2dPoint(0, 0), QEL_2dPoint(1, 0), f2, &t2, &d2);
        EXPECT_DOUBLE_EQ(t2, c.t);
        EXPECT_DOUBLE_EQ(d2, std::hypot(c.p - f2[0], 2.0));
        QEL_3dPoint f3;
        double t3 = 0;
        DU::closestPoint(QEL_3dPoint(c.p, 0, 5), QEL_3dPoint(0, 0, 0), QEL_3dPoint(1, 0, 0), f3, &t3, nullptr);
        EXPECT_DOUBLE_EQ(t3, c.t);
        EXPECT_DOUBLE_EQ(f3[0], c.t);
    }
    // A degenerate segment gives its first point.
    QEL_3dPoint f;
    double t = 7;
    // Projecting onto a segment of no length would divide zero by zero, so this case needs its own
    // answer. The parameter starts at 7 to show that it is written.
    DU::closestPoint(QEL_3dPoint(1, 1, 1), QEL_3dPoint(0, 0, 0), QEL_3dPoint(0, 0, 0), f, &t, nullptr);
    EXPECT_EQ(t, 0.0);
    EXPECT_EQ(f, QEL_3dPoint(0, 0, 0));
}

TEST(DistPolygons, ScanCases)
{
    QEL_3dPoint foot;
    double t = 0, d = 0;
    // The outputs start at valid-looking values, so the unset ones below must have been written by
    // the call for the empty polygon.
    DU::closestPoint(QEL_3dPoint(1, 1, 1), ListOfQEL_3dPoint(), foot, &t, &d);
    EXPECT_EQ(foot, QEL_3dPoint::Unset);
    EXPECT_EQ(t, QEL_UNSET);
    EXPECT_EQ(d, QEL_UNSET);
    DU::closestPoint(QEL_3dPoint(1, 1, 1), points3({QEL_3dPoint(1, 1, 0)}), foot, &t, &d);
    EXPECT_EQ(t, 0.0);
    EXPECT_EQ(d, 1.0);
    // Equidistant from two segments: the earlier one wins; a vertex gets its index.
    const ListOfQEL_3dPoint u = points3({QEL_3dPoint(0, 2, 0), QEL_3dPoint(0, 0, 0), QEL_3dPoint(2, 0, 0),
                                         QEL_3dPoint(2, 2, 0)});
    // A polygon parameter is the segment's index plus the fraction along it. The foot on the first
    // segment is (0, 1.5, 0), a quarter of the way down, giving 0.25; the third segment has one at
    // 2.75, also 1 away, which must not replace it.
    DU::closestPoint(QEL_3dPoint(1, 1.5, 0), u, foot, &t, &d);
    EXPECT_EQ(t, 0.25);
    EXPECT_EQ(d, 1.0);
    const ListOfQEL_3dPoint vee = points3({QEL_3dPoint(-1, 1, 0), QEL_3dPoint(0, 0, 0), QEL_3dPoint(1, 1, 0)});
    DU::closestPoint(QEL_3dPoint(0, -1, 0), vee, foot, &t, &d);
    EXPECT_EQ(t, 1.0);
    // A zero-length segment is passed over.
    const ListOfQEL_3dPoint twice = points3({QEL_3dPoint(0, 0, 0), QEL_3dPoint(1, 0, 0), QEL_3dPoint(1, 0, 0),
                                             QEL_3dPoint(2, 0, 0)});
    // The empty segment is skipped in the search but still counts in the numbering: the foot lies
    // halfway along the segment from vertex 2 to vertex 3, hence 2.5 and not 1.5.
    DU::closestPoint(QEL_3dPoint(1.5, 1, 0), twice, foot, &t, &d);
    EXPECT_DOUBLE_EQ(t, 2.5);
    // Values as a 1D polygon, polylines as their vertices.
    double f1 = 0;
    // The value 2.5 is met twice, at 1.75 while rising from 1 to 3 and at 2.5 while falling from 3
    // to 2. The earlier one is reported, as with points.
    DU::closestPoint(2.5, doubles({0, 1, 3, 2}), f1, &t, &d);
    EXPECT_EQ(f1, 2.5);
    EXPECT_DOUBLE_EQ(t, 1.75);
    QEL_Polyline3d line(vee);
    DU::closestPoint(QEL_3dPoint(0, -1, 0), line, foot, &t, &d);
    EXPECT_EQ(t, 1.0);
}

// Points outside the unit circle project radially, in every form and dimension.
TEST(DistCurves, CircleProjectsRadially)
{
    const QEL_Curve3d_ptr c3 = unitCircle3d();
    const QEL_Curve2d_ptr c2 = unitCircle2d();
    QEL_ListOfDouble params;
    ListOfQEL_3dPoint samples3;
    ListOfQEL_2dPoint samples2;
    QEL_ConstructionUtils::getDiscretization(c3, params, samples3, nullptr, 40, 0, 0);
    QEL_ListOfDouble params2;
    QEL_ConstructionUtils::getDiscretization(c2, params2, samples2, nullptr, 40, 0, 0);
    for (int k = 0; k < 24; ++k) {
        // The angles go once round the circle, from 0.13 to about 6.13, and the radius grows from
        // 1.2 to 3.5. The points lie 0.3 above the circle's plane, which leaves the foot radial
        // but makes the distance the hypotenuse of r - 1 and 0.3.
        const double a = 0.13 + k * 0.261, r = 1.2 + 0.1 * k;
        const QEL_3dPoint p(r * std::cos(a), r * std::sin(a), 0.3);
        const QEL_3dPoint radial(std::cos(a), std::sin(a), 0);
        QEL_3dPoint foot;
        double t = 0, d = 0;
        DU::closestPoint(p, c3, foot, &t, &d, nullptr);
        EXPECT_NEAR(foot.Dist(radial), 0.0, 1e-10) << k;
        EXPECT_NEAR(d, std::hypot(r - 1, 0.3), 1e-10);
        DU::closestPoint(p, c3, params, samples3, foot, &t, &d, nullptr);
        EXPECT_NEAR(foot.Dist(radial), 0.0, 1e-10) << k;
        QEL_Interval range = c3->getDomain();
        // The start is moved 0.05 off the foot just found, so the local search has to work its way
        // back instead of confirming its start.
        DU::closestPoint(p, c3, t + 0.05, range, foot, &t, &d, nullptr);
        EXPECT_NEAR(foot.Dist(radial), 0.0, 1e-10) << k;
        QEL_2dPoint f2;
        DU::closestPoint(QEL_2dPoint(p[0], p[1]), c2, f2, &t, &d, nullptr);
        EXPECT_NEAR(f2.Dist(QEL_2dPoint(radial[0], radial[1])), 0.0, 1e-10) << k;
        DU::closestPoint(QEL_2dPoint(p[0], p[1]), c2, params2, samples2, f2, &t, &d, nullptr);
        EXPECT_NEAR(f2.Dist(QEL_2dPoint(radial[0], radial[1])), 0.0, 1e-10) << k;
    }
}

TEST(DistCurves, EndsAndKinks)
{
    const QEL_Curve3d_ptr c = clamped3d(3, {QEL_3dPoint(0, 0, 0), QEL_3dPoint(1, 1, 0), QEL_3dPoint(2, -1, 0),
                                            QEL_3dPoint(3, 0, 0)});
    QEL_3dPoint foot;
    double t = 0;
    QEL_CurveSide side = QEL_CURVE_BOTH_ENDS;
    // The point lies beyond the end, so the distance is still falling where the domain stops. The
    // parameter has to be the end exactly, since the side reported depends on it.
    DU::closestPoint(QEL_3dPoint(5, 0.5, 0), c, foot, &t, nullptr, &side);
    EXPECT_EQ(t, 1.0);
    EXPECT_EQ(side, QEL_CURVE_END);
    EXPECT_EQ(foot, c->getPointAtEnd());
    DU::closestPoint(QEL_3dPoint(-2, -0.5, 0), c, foot, &t, nullptr, &side);
    EXPECT_EQ(t, 0.0);
    EXPECT_EQ(side, QEL_CURVE_START);

    // A corner at t = 1 sampled there: taken at once, side -1.
    QEL_NurbsCurve3d_ptr corner;
    corner.Create(new QEL_NurbsCurve3d(QEL_KnotVector(1, doubles({0, 1, 2})), false));
    corner->setControlPoint(0, QEL_3dPoint(0, 0, 0));
    corner->setControlPoint(1, QEL_3dPoint(1, 0, 0));
    corner->setControlPoint(2, QEL_3dPoint(1, 1, 0));
    const QEL_ListOfDouble params = doubles({0, 0.5, 1, 1.5, 2});
    ListOfQEL_3dPoint samples;
    QEL_ConstructionUtils::evalPolygon(QEL_Curve3d_ptr(corner), params, samples);
    double d = 0;
    // Both legs have their nearest point to (2, -1, 0) at the corner (1, 0, 0), the square root of
    // 2 away. The distance has different slopes on the two sides there and neither vanishes, so a
    // search for a zero slope alone would not settle on it.
    DU::closestPoint(QEL_3dPoint(2, -1, 0), QEL_Curve3d_ptr(corner), params, samples, foot, &t, &d, &side);
    EXPECT_EQ(t, 1.0);
    EXPECT_EQ(side, QEL_CURVE_BOTH_ENDS);
    EXPECT_DOUBLE_EQ(d, std::sqrt(2.0));

    // A start outside the range: the range becomes the G1 range around the start, and the foot
    // stays in it although the first leg is nearer.
    QEL_Interval range(5, 6);
    // The start 1.7 is outside 5 to 6, and the corner at 1 bounds the smooth piece around it, so
    // the range comes back as 1 to 2. On that leg the foot is (1, 0.5, 0), 0.8 away, although the
    // first leg passes at 0.5.
    DU::closestPoint(QEL_3dPoint(0.2, 0.5, 0), QEL_Curve3d_ptr(corner), 1.7, range, foot, &t, &d, &side);
    EXPECT_EQ(range, QEL_Interval(1, 2));
    EXPECT_NEAR(t, 1.5, 1e-12);
    EXPECT_NEAR(d, 0.8, 1e-12);
}

TEST(DistCurves, CuspStart)
{
    // The first two control points coincide: no speed at t = 0.
    const QEL_Curve3d_ptr c =
        clamped3d(3, {QEL_3dPoint(0, 0, 0), QEL_3dPoint(0, 0, 0), QEL_3dPoint(1, 1, 0), QEL_3dPoint(2, 0, 0)});
    for (QEL_3dPoint p : {QEL_3dPoint(0.3, 0.5, 0), QEL_3dPoint(1.5, 0.9, 0.2)}) {
        QEL_Interval range = c->getDomain();
        QEL_3dPoint foot;
        double d = 0;
        // With no speed at the start, the slope of the distance is zero there whatever the point
        // is. The search must not take that for a minimum, and has to leave the cusp to reach the
        // true foot.
        DU::closestPoint(p, c, 0.0, range, foot, nullptr, &d, nullptr);
        const double truth = bruteMinimum([&](double t) { return p.Dist(c->getPointAt(t)); }, 0, 1);
        EXPECT_NEAR(d, truth, 1e-9);
    }
    // The point on the cusp stays there.
    QEL_Interval range = c->getDomain();
    double t = 1;
    QEL_3dPoint foot;
    DU::closestPoint(QEL_3dPoint(0, 0, 0), c, 0.0, range, foot, &t, nullptr, nullptr);
    EXPECT_EQ(t, 0.0);
}

TEST(DistCurves, PolylineCurvesAreExact)
{
    QEL_PolylineCurve3d_ptr c;
    c.Create(new QEL_PolylineCurve3d(points3({QEL_3dPoint(0, 0, 0), QEL_3dPoint(2, 0, 0), QEL_3dPoint(2, 2, 0)}),
                                     doubles({0, 10, 30})));
    QEL_3dPoint foot;
    double t = 0, d = 0;
    QEL_CurveSide side = QEL_CURVE_START;
    // The foot lies a quarter of the way along the first leg, whose parameters run from 0 to 10,
    // hence 2.5. Parameters follow the given list and not the length: the second leg is as long
    // but spans 20.
    DU::closestPoint(QEL_3dPoint(0.5, -1, 0), QEL_Curve3d_ptr(c), foot, &t, &d, &side);
    EXPECT_EQ(foot, QEL_3dPoint(0.5, 0, 0));
    EXPECT_DOUBLE_EQ(t, 2.5);
    EXPECT_EQ(side, QEL_CURVE_BOTH_ENDS);
    DU::closestPoint(QEL_3dPoint(3, 3, 0), QEL_Curve3d_ptr(c), foot, &t, &d, &side);
    EXPECT_EQ(t, 30.0);
    EXPECT_EQ(side, QEL_CURVE_END);
    QEL_PolylineCurve2d_ptr c2;
    c2.Create(new QEL_PolylineCurve2d(qel_test::points2({QEL_2dPoint(0, 0), QEL_2dPoint(2, 0)})));
    QEL_2dPoint f2;
    DU::closestPoint(QEL_2dPoint(-1, 1), QEL_Curve2d_ptr(c2), f2, &t, &d, &side);
    EXPECT_EQ(side, QEL_CURVE_START);
    EXPECT_EQ(t, c2->getDomain()[0]);
    // Without vertices: the failure values.
    QEL_PolylineCurve3d_ptr empty;
    empty.Create(new QEL_PolylineCurve3d());
    DU::closestPoint(QEL_3dPoint(1, 1, 1), QEL_Curve3d_ptr(empty), foot, &t, &d, &side);
    EXPECT_EQ(foot, QEL_3dPoint::Unset);
    EXPECT_EQ(t, QEL_UNSET);
    EXPECT_EQ(d, QEL_UNSET);
    EXPECT_EQ(side, QEL_CURVE_BOTH_ENDS);
}

TEST(DistCurves, BadInputGivesTheFailureValues)
{
    const QEL_3dPoint p(1, 2, 3);
    // The generic foot and unset value let the same check serve space points, plane points and
    // plain numbers. Where side is set to QEL_CURVE_START before a call, the check also shows that
    // the call wrote it.
    auto expectFailure = [](auto const& foot, auto const& unset, double t, double d, QEL_CurveSide side) {
        EXPECT_EQ(foot, unset);
        EXPECT_EQ(t, QEL_UNSET);
        EXPECT_EQ(d, QEL_UNSET);
        EXPECT_EQ(side, QEL_CURVE_BOTH_ENDS);
    };
    QEL_3dPoint foot;
    double t = 0, d = 0;
    QEL_CurveSide side = QEL_CURVE_START;
    QEL_Curve3d_ptr none;
    QEL_Curve3d_ptr invalid;
    // A default-constructed curve is a pointer that is not null to a curve that is not valid, so
    // testing the pointer alone would not catch it.
    invalid.Create(new QEL_NurbsCurve3d());
    const QEL_ListOfDouble params = doubles({0, 0.5, 1});
    const ListOfQEL_3dPoint two = points3({QEL_3dPoint(0, 0, 0), QEL_3dPoint(1, 0, 0)});
    for (QEL_Curve3d_ptr const& c : {none, invalid}) {
        DU::closestPoint(p, c, foot, &t, &d, &side);
        expectFailure(foot, QEL_3dPoint::Unset, t, d, side);
        side = QEL_CURVE_START;
        DU::closestPoint(p, c, params, two, foot, &t, &d, &side);
        expectFailure(foot, QEL_3dPoint::Unset, t, d, side);
        QEL_Interval range(0, 1);
        side = QEL_CURVE_START;
        DU::closestPoint(p, c, 0.5, range, foot, &t, &d, &side);
        expectFailure(foot, QEL_3dPoint::Unset, t, d, side);
        // A failed search leaves the caller's range alone; it is replaced only when a usable start
        // lies outside it.
        EXPECT_EQ(range, QEL_Interval(0, 1));
    }
    // Unequal or empty sample lists.
    const QEL_Curve3d_ptr c = hairpin();
    side = QEL_CURVE_START;
    DU::closestPoint(p, c, params, two, foot, &t, &d, &side);
    expectFailure(foot, QEL_3dPoint::Unset, t, d, side);
    side = QEL_CURVE_START;
    DU::closestPoint(p, c, QEL_ListOfDouble(), ListOfQEL_3dPoint(), foot, &t, &d, &side);
    expectFailure(foot, QEL_3dPoint::Unset, t, d, side);
    // A NaN start fails and keeps the range.
    QEL_Interval range(0.2, 0.4);
    DU::closestPoint(p, c, NaN, range, foot, &t, &d, &side);
    expectFailure(foot, QEL_3dPoint::Unset, t, d, side);
    EXPECT_EQ(range, QEL_Interval(0.2, 0.4));
    // Planar, scalar and surface-curve null curves too.
    QEL_2dPoint f2;
    side = QEL_CURVE_START;
    // The empty pointers carry their types so that the planar, scalar and surface-curve overloads
    // are each chosen.
    DU::closestPoint(QEL_2dPoint(1, 1), QEL_Curve2d_ptr(), f2, &t, &d, &side);
    expectFailure(f2, QEL_2dPoint::Unset, t, d, side);
    double f1 = 0;
    side = QEL_CURVE_START;
    DU::closestPoint(1.0, QEL_Curve1d_ptr(), f1, &t, &d, &side);
    expectFailure(f1, QEL_UNSET, t, d, side);
    side = QEL_CURVE_START;
    DU::closestPoint(QEL_2dPoint(1, 1), QEL_SurfaceCurve_ptr(), f2, &t, &d, &side);
    expectFailure(f2, QEL_2dPoint::Unset, t, d, side);
}

// Surface curves are searched in the parameter plane: the foot is nearest in (u, v), not in
// space. A quarter circle in the parameter plane of a plane stretched tenfold along x.
TEST(DistCurves, SurfaceCurvesInTheParameterPlane)
{
    QEL_NurbsSurface3d_ptr stretched;
    stretched.Create(new QEL_NurbsSurface3d(QEL_3dPoint(0, 0, 0), QEL_3dPoint(10, 0, 0), QEL_3dPoint(10, 1, 0),
                                            QEL_3dPoint(0, 1, 0), QEL_Interval(0, 1), QEL_Interval(0, 1)));
    QEL_NurbsCurve2d_ptr arc;
    arc.Create(new QEL_NurbsCurve2d());
    ASSERT_TRUE(arc->createArc(QEL_2dPoint(0, 0), 0.8, 0.0, PI / 2, false, 1e-9));
    const QEL_SurfaceCurve_ptr c(surface_curve_test::on(QEL_Curve2d_ptr(arc), QEL_Surface3d_ptr(stretched)));
    ASSERT_TRUE(c->isValid());
    QEL_ListOfDouble params;
    ListOfQEL_2dPoint samples;
    QEL_ConstructionUtils::getDiscretization(c, params, samples, nullptr, 30, 0, 0);
    for (double a : {0.1, 0.5, 0.9, 1.3}) {
        // Points at radius 0.5 against an arc of radius 0.8 about the same centre have their foot
        // on the same ray, 0.3 away in the parameter plane. Measured on the stretched plane, the
        // distance would change with the angle.
        const QEL_2dPoint p(0.5 * std::cos(a), 0.5 * std::sin(a));
        const QEL_2dPoint radial(0.8 * std::cos(a), 0.8 * std::sin(a));
        QEL_2dPoint foot;
        double t = 0, d = 0;
        QEL_CurveSide side = QEL_CURVE_START;
        DU::closestPoint(p, c, foot, &t, &d, &side);
        EXPECT_NEAR(foot.Dist(radial), 0.0, 1e-10) << a;
        EXPECT_NEAR(d, 0.3, 1e-10);
        EXPECT_EQ(side, QEL_CURVE_BOTH_ENDS);
        DU::closestPoint(p, c, params, samples, foot, &t, &d, &side);
        EXPECT_NEAR(foot.Dist(radial), 0.0, 1e-10) << a;
        QEL_Interval range;
        // The default range does not hold the start, so the search fills it in; the arc has no
        // kink, and the whole domain comes back.
        DU::closestPoint(p, c, t, range, foot, &t, &d, &side);
        EXPECT_EQ(range, c->getDomain());
        EXPECT_NEAR(foot.Dist(radial), 0.0, 1e-10) << a;
    }
    // The G1 range of a curve on a surface is its parameter curve's, as a space curve too.
    QEL_Interval range;
    Access::g1Range(QEL_Curve3d_ptr(c), 0.3, range);
    EXPECT_EQ(range, arc->getDomain());
}

// The global and sampled forms find the true foot where the samples lead to the other leg of a
// hairpin.
TEST(DistCurves, HairpinGlobalMinimum)
{
    const QEL_Curve3d_ptr c = hairpin();
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> x(-0.5, 8.5), y(-0.1, 0.35), z(-0.1, 0.1);
    QEL_ListOfDouble params;
    ListOfQEL_3dPoint samples;
    QEL_ConstructionUtils::getDiscretization(c, params, samples, nullptr, QEL_ConstructionUtils::MinSize, 0, 0);
    for (int k = 0; k < 150; ++k) {
        const QEL_3dPoint p(x(rng), y(rng), z(rng));
        const double truth = bruteMinimum([&](double t) { return p.Dist(c->getPointAt(t)); }, 0, 1);
        QEL_3dPoint foot;
        double t = 0, d = 0;
        DU::closestPoint(p, c, foot, &t, &d, nullptr);
        // Distances are compared and not parameters, because a point midway between the legs can
        // have two feet equally near. The check after it ties the foot to the reported parameter.
        EXPECT_NEAR(d, truth, 1e-9) << k;
        EXPECT_NEAR(foot.Dist(c->getPointAt(t)), 0.0, 1e-12);
        DU::closestPoint(p, c, params, samples, foot, &t, &d, nullptr);
        EXPECT_NEAR(d, truth, 1e-9) << k;
        // So few samples that their polygon leads some points to the wrong leg.
        for (size_t n : {3, 5}) {
            QEL_ListOfDouble coarse;
            ListOfQEL_3dPoint coarsePoints;
            for (size_t i = 0; i < n; ++i)
                coarse.Append(double(i) / double(n - 1));
            QEL_ConstructionUtils::evalPolygon(c, coarse, coarsePoints);
            // Three samples give the parameters 0, 0.5 and 1, a polygon that can miss the shape of
            // the hairpin altogether. The result must still be the global minimum, so the samples
            // may guide the search but not confine it to the leg they favour.
            DU::closestPoint(p, c, coarse, coarsePoints, foot, &t, &d, nullptr);
            EXPECT_NEAR(d, truth, 1e-9) << k << " " << n;
        }
    }
}

TEST(DistCurves, ScalarCurves)
{
    // A 1D cubic rising and falling back: the value 0.5 is met twice.
    QEL_NurbsCurve1d_ptr g;
    g.Create(new QEL_NurbsCurve1d(QEL_KnotVector(3, 4, QEL_Interval(0, 1), true), false));
    const double v[4] = {0, 1.5, 1.5, 0.2};
    for (size_t i = 0; i < 4; ++i)
        g->setControlPoint(i, v[i]);
    // The control values lie between 0 and 1.5, and so does the curve, so -1 and 3 are never met:
    // their feet are at its lowest and highest values, and the distance stays above zero. For a
    // value the curve does meet, the distance is zero and has a kink there.
    for (double value : {0.5, 1.0, -1.0, 3.0}) {
        double foot = 0, t = 0, d = 0;
        DU::closestPoint(value, QEL_Curve1d_ptr(g), foot, &t, &d, nullptr);
        const double truth = bruteMinimum([&](double s) { return std::fabs(value - g->getPointAt(s)); }, 0, 1);
        EXPECT_NEAR(d, truth, 1e-9) << value;
        EXPECT_NEAR(foot, g->getPointAt(t), 1e-12);
    }
}

} // namespace
