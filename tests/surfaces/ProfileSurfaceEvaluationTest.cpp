/*
 * Checks the points, partial derivatives, iso curves, NURBS form and knots that a
 * QEL_ProfileSurface reports against values worked out independently. withProfiles builds a
 * surface from a rail and profiles at stations, and a test may then switch its mode. evaluate
 * fetches the partials as one flat array, entryAt picks one of them, and
 * expectPartialsMatchDifferences compares them with difference quotients, so no closed formula is
 * needed for the modes with turning frames. The parallel mode has simple exact answers and is
 * tested against those. The remaining tests cover failing input, lookups by parameter and the rail
 * knots that come from corners of a target curve.
 */
#include "ProfileSurfaceFixtures.h"

#include "DerivedSurfaceFixtures.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/surfacecurves/CurveOnSurface3d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "qel/math/Transformation3d.h"

namespace {

using namespace qel_test;

// A cubic profile in the plane x = 0 over [0, 1].
QEL_NurbsCurve3d_ptr cubicProfile()
{
    return nurbsCurve(3, {0, 0, 0, 1, 1, 1}, {{0.0, 0.0, 0.0}, {0.1, 0.4, 0.3}, {-0.1, 0.8, 0.1}, {0.0, 1.0, 0.5}});
}

// A rational quadratic arc (a quarter circle of radius 0.5) over [0, 1].
QEL_NurbsCurve3d_ptr rationalProfile()
{
    // The middle weight of a quarter circle is cos(45 degrees) = sqrt(0.5); with another value the
    // curve would be a different conic arc.
    const double w = std::sqrt(0.5);
    return nurbsCurve(2, {0, 0, 1, 1}, {{0.0, 0.5, 0.0}, {0.0, 0.5, 0.5}, {0.0, 0.0, 0.5}}, {1.0, w, 1.0});
}

// Sizes the array for the partials of total order up to depth, which are (depth + 1)(depth + 2) /
// 2 entries of three numbers: depth 2 gives 6 entries and 18 numbers, depth 4 gives 15 and 45. A
// failed evaluation is reported here, and the zeros are then returned, so callers need not test
// for it.
std::vector<double> evaluate(QEL_Surface3d const& s, double u, double v, std::size_t depth)
{
    std::vector<double> out(3 * (depth + 1) * (depth + 2) / 2, 0.0);
    EXPECT_TRUE(s.evaluate3d(u, v, out.data(), depth, BELOW, BELOW)) << "at " << u << ", " << v;
    return out;
}

// The index counts entries, not numbers: 0 is the point, 1 and 2 are Su and Sv, 3 to 5 are Suu,
// Suv and Svv.
QEL_3dPoint entryAt(std::vector<double> const& out, std::size_t index)
{
    return QEL_3dPoint(out[3 * index], out[3 * index + 1], out[3 * index + 2]);
}

// Every partial of order 1 and 2 against central differences of the one below it.
void expectPartialsMatchDifferences(QEL_Surface3d const& s, double u, double v)
{
    // The step goes to both sides, so u and v must lie at least this far inside the domain.
    const double h = 1e-5;
    const std::vector<double> d = evaluate(s, u, v, 2);
    // Differences entry index in one direction. The depth must be high enough for that entry to
    // exist: 0 for the point, 1 for Su and Sv.
    auto diff = [&](std::size_t index, bool inU, std::size_t depth) {
        const std::vector<double> a = evaluate(s, inU ? u + h : u, inU ? v : v + h, depth);
        const std::vector<double> b = evaluate(s, inU ? u - h : u, inU ? v : v - h, depth);
        return QEL_3dPoint((a[3 * index] - b[3 * index]) / (2 * h), (a[3 * index + 1] - b[3 * index + 1]) / (2 * h),
                           (a[3 * index + 2] - b[3 * index + 2]) / (2 * h));
    };
    expectNear(entryAt(d, 1), diff(0, true, 0), 1e-5);  // Su
    expectNear(entryAt(d, 2), diff(0, false, 0), 1e-5); // Sv
    // The second order differences the analytic first partials rather than taking second
    // differences of points, which would lose far too many digits with so small a step.
    expectNear(entryAt(d, 3), diff(1, true, 1), 1e-4);  // Suu
    expectNear(entryAt(d, 4), diff(1, false, 1), 1e-4); // Suv
    expectNear(entryAt(d, 5), diff(2, false, 1), 1e-4); // Svv
}

// Pairs profiles and stations by index, so there must be at least as many stations as profiles.
// The mode stays the default one until the caller sets another.
QEL_ProfileSurface withProfiles(QEL_Curve3d_ptr const& rail, std::vector<QEL_NurbsCurve3d_ptr> const& profiles,
                                std::vector<double> const& stations)
{
    QEL_ProfileSurface s;
    s.setRailCurve(rail);
    for (std::size_t i = 0; i < profiles.size(); ++i)
        s.setProfile(profiles[i], stations[i], false);
    return s;
}

// In this mode S(u, v) = P(v) + C(u) - C(station). It follows that Su is the rail's velocity for
// every v and that Suv is zero.
TEST(ProfileSurfaceEvaluation, ParallelModeTranslatesTheProfileWithTheRail)
{
    struct Case {
        const char* name;
        QEL_Curve3d_ptr rail;
        QEL_NurbsCurve3d_ptr profile;
        double station;
    };
    const std::vector<Case> cases = {
        {"space rail, cubic profile", spaceRail(), cubicProfile(), 0.3},
        {"circle rail, rational profile", circleRail(2.0), rationalProfile(), 1.0},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        const QEL_ProfileSurface s = withProfiles(c.rail, {c.profile}, {c.station});
        ASSERT_TRUE(s.isValid());
        const QEL_3dPoint c0 = c.rail->getPointAt(c.station);
        const QEL_Interval d = c.rail->getDomain();
        for (double bu : {0.0, 0.37, 1.0}) {
            // The rails have different domains, so samples are given as fractions: on the circle
            // 0.37 stands for 0.37 * 2 pi, about 2.32.
            const double u = d.getValueAtBarycentricCoordinate(bu);
            for (double v : {0.0, 0.25, 0.8}) {
                const std::vector<double> out = evaluate(s, u, v, 2);
                const QEL_3dVector shift = c.rail->getPointAt(u) - c0;
                expectNear(entryAt(out, 0), c.profile->getPointAt(v) + shift, 1e-12);
                // Compared with tolerance zero, since the mixed partial must be exactly zero and
                // not just small.
                expectNear(entryAt(out, 4), QEL_3dPoint::Origin, 0.0); // Suv
                expectNear(entryAt(out, 1), QEL_3dPoint(c.rail->getVelocityAt(u)), 1e-12);
            }
        }
        expectPartialsMatchDifferences(s, d.getValueAtBarycentricCoordinate(0.4), 0.6);
    }
}

// A sum of a rail curve and a profile curve is an exact tensor product surface, because the basis
// functions add up to one in each direction. Its control points are R(i) + P(j) - C(station), and
// its weights across the rail are those of the profile.
TEST(ProfileSurfaceEvaluation, ExactNurbsFormIsTheSumOfTheTwoPolygons)
{
    for (QEL_NurbsCurve3d_ptr const& profile : {cubicProfile(), rationalProfile()}) {
        SCOPED_TRACE(profile->isRational() ? "rational" : "polynomial");
        const QEL_Curve3d_ptr rail = spaceRail();
        const QEL_ProfileSurface s = withProfiles(rail, {profile}, {0.6});
        QEL_NurbsSurface3d_ptr n;
        ASSERT_TRUE(s.createNurbsSurface(n));
        ASSERT_TRUE(n.IsValid());
        EXPECT_EQ(n->isRational(), profile->isRational());
        // The control polygon is needed here, so the rail must be a NURBS curve for this
        // conversion to work.
        const QEL_NurbsCurve3d_ptr r(rail);
        const QEL_3dPoint c = rail->getPointAt(0.6);
        for (std::size_t i = 0; i < r->getControlPointCount(); ++i) {
            for (std::size_t j = 0; j < profile->getControlPointCount(); ++j) {
                QEL_3dPoint ri, pj, nij;
                r->getControlPoint(i, ri);
                profile->getControlPoint(j, pj);
                n->getControlPoint(i, j, nij);
                expectNear(nij, ri + (pj - c), 1e-14);
            }
        }
        // Matching control points alone do not prove that knots and weights are right, so the
        // surfaces are compared pointwise too.
        for (double u : {0.0, 0.13, 0.5, 0.91})
            for (double v : {0.0, 0.3, 0.77, 1.0})
                expectNear(n->getPointAt(u, v), s.getPointAt(u, v), 1e-12);
        QEL_ListOfDouble weights;
        s.getControlWeights(QEL_PARAM_V, weights);
        ASSERT_EQ(weights.size(), profile->getControlPointCount());
        for (std::size_t j = 0; j < weights.size(); ++j)
            EXPECT_EQ(weights[j], profile->getControlWeight(j));
    }
}

// A rail over [0, 1] as a curve on the sheet.
QEL_Curve3d_ptr railOnSheet(QEL_Surface3d_ptr const& sheet)
{
    // These are points in the parameter plane of the sheet, not in space.
    const ListOfQEL_2dPoint points = points2({{0.1, 0.2}, {0.4, 0.7}, {0.8, 0.3}, {0.9, 0.8}});
    QEL_Curve2d_ptr trace;
    trace.Create(new QEL_NurbsCurve2d(QEL_KnotVector(3, 4, QEL_Interval(0.0, 1.0), true), &points, nullptr));
    QEL_Curve3d_ptr c;
    // Building the rail from the trace and the sheet keeps it on the surface that the normal mode
    // gets as its base.
    c.Create(new QEL_CurveOnSurface3d(trace, sheet, QEL_2dVector(0.0, 0.0), false));
    return c;
}

// At its own station the surface must give back the profile, whichever way the mode builds its
// frame. Away from the station there is no simple formula, so the derivatives are checked by
// differences.
TEST(ProfileSurfaceEvaluation, FramedModesReproduceTheProfileAndDifferentiate)
{
    struct Case {
        std::string name;
        std::function<void(QEL_ProfileSurface&)> mode;
        QEL_Curve3d_ptr rail;
    };
    const QEL_Surface3d_ptr sheet(wavySheet(5));
    ListOfQEL_Surface3d_ptr bases;
    bases.Append(sheet);
    // The first entry captures bases by reference, so bases has to outlive the table. A null rail
    // stands for spaceRail().
    const std::vector<Case> cases = {
        {"normal", [&](QEL_ProfileSurface& s) { s.setNormalMode(bases, QEL_3dVector::Zero); }, railOnSheet(sheet)},
        {"vector", [](QEL_ProfileSurface& s) { s.setVectorMode(QEL_3dVector(0.2, 0.1, 1.0)); }, QEL_Curve3d_ptr()},
        {"native", [](QEL_ProfileSurface& s) { s.setNativeMode(QEL_3dVector::Zero); }, QEL_Curve3d_ptr()},
        {"native with fixed direction", [](QEL_ProfileSurface& s) { s.setNativeMode(QEL_3dVector(0.3, 1.0, 0.2)); },
         QEL_Curve3d_ptr()},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        const QEL_NurbsCurve3d_ptr profile = cubicProfile();
        QEL_ProfileSurface s = withProfiles(c.rail.IsValid() ? c.rail : spaceRail(), {profile}, {0.4});
        c.mode(s);
        ASSERT_TRUE(s.isValid());
        for (double v : {0.0, 0.35, 1.0})
            expectNear(s.getPointAt(0.4, v), profile->getPointAt(v), 1e-12);
        expectPartialsMatchDifferences(s, 0.25, 0.45);
        expectPartialsMatchDifferences(s, 0.7, 0.9);
        // Entries of u-order 3 and more follow only where the frame does not turn, but exist.
        EXPECT_EQ(evaluate(s, 0.5, 0.5, 4).size(), 45u);
    }
}

// The profiles differ in shape but share degree and knots. Two ways of reading the surface, by
// point and by extracted profile, have to agree at the stations and between them.
TEST(ProfileSurfaceEvaluation, SeveralProfilesBlendThroughEachStation)
{
    const std::vector<QEL_NurbsCurve3d_ptr> profiles = {
        nurbsCurve(3, {0, 0, 0, 1, 1, 1}, {{0, 0, 0}, {0, 0.3, 0.2}, {0, 0.7, 0.1}, {0, 1, 0}}),
        nurbsCurve(3, {0, 0, 0, 1, 1, 1}, {{0, 0, 0}, {0, 0.5, 0.6}, {0, 1.1, 0.3}, {0, 1.5, 0}}),
        nurbsCurve(3, {0, 0, 0, 1, 1, 1}, {{0, 0, 0}, {0.1, 0.2, 0.4}, {0, 0.6, 0.5}, {0, 0.8, 0}}),
    };
    const std::vector<double> stations = {0.1, 0.5, 0.9};
    const QEL_Curve3d_ptr rail = spaceRail();
    // Called for its effect on the curve behind profiles[k]; the result is not used.
    for (std::size_t k = 0; k < profiles.size(); ++k)
        placedOnRail(profiles[k], rail, stations[k]);
    for (bool parallel : {true, false}) {
        SCOPED_TRACE(parallel ? "parallel" : "vector");
        QEL_ProfileSurface s = withProfiles(rail, profiles, stations);
        if (!parallel)
            s.setVectorMode(QEL_3dVector::ZAxis);
        ASSERT_TRUE(s.isValid());
        for (std::size_t k = 0; k < stations.size(); ++k) {
            for (double v : {0.0, 0.4, 1.0})
                expectNear(s.getPointAt(stations[k], v), profiles[k]->getPointAt(v), 1e-10);
            const QEL_NurbsCurve3d_ptr iso = s.getProfile(stations[k], BELOW);
            ASSERT_TRUE(iso.IsValid());
            for (double v : {0.2, 0.6})
                expectNear(iso->getPointAt(v), profiles[k]->getPointAt(v), 1e-10);
        }
        expectPartialsMatchDifferences(s, 0.2, 0.5);
        expectPartialsMatchDifferences(s, 0.6, 0.2);
        // Off the stations the extracted profile is the surface's iso curve.
        const QEL_NurbsCurve3d_ptr iso = s.getProfile(0.63, BELOW);
        ASSERT_TRUE(iso.IsValid());
        for (double v : {0.1, 0.5, 0.9})
            expectNear(iso->getPointAt(v), s.getPointAt(0.63, v), 1e-10);
        // With several profiles an unset parameter does not say which one is meant, so nothing is
        // returned. ProfileLookupsByParameter shows that a single profile is returned in that
        // case.
        EXPECT_FALSE(s.getProfile(QEL_UNSET, BELOW).IsValid());
    }
}

// A rational profile makes the surface rational across the rail and leaves the rail direction
// polynomial; a rational rail does the reverse. Asking for both directions is true as soon as one
// of them is rational.
TEST(ProfileSurfaceEvaluation, RationalityFollowsTheProfilesAndTheRail)
{
    QEL_ProfileSurface s = withProfiles(spaceRail(), {rationalProfile()}, {0.5});
    EXPECT_TRUE(s.isRational(QEL_PARAM_V));
    EXPECT_FALSE(s.isRational(QEL_PARAM_U));
    EXPECT_TRUE(s.isRational(QEL_PARAM_BOTH));
    const QEL_ProfileSurface p = withProfiles(circleRail(1.0), {cubicProfile()}, {0.5});
    EXPECT_FALSE(p.isRational(QEL_PARAM_V));
    const QEL_NurbsCurve3d_ptr arcRail = rationalProfile();
    const QEL_ProfileSurface r = withProfiles(QEL_Curve3d_ptr(arcRail), {cubicProfile()}, {0.5});
    EXPECT_TRUE(r.isRational(QEL_PARAM_U));
    QEL_ListOfDouble weights;
    // The weights along the rail must be the rail's own, three for its three control points.
    r.getControlWeights(QEL_PARAM_U, weights);
    ASSERT_EQ(weights.size(), 3u);
    EXPECT_EQ(weights[1], arcRail->getControlWeight(1));
}

// Callers may keep earlier results in the array, so a refused evaluation must not write part of an
// answer. The array is filled with 7.5 beforehand, and any other value afterwards shows a write.
TEST(ProfileSurfaceEvaluation, FailuresLeaveTheOutputUntouched)
{
    QEL_ProfileSurface noRail;
    QEL_ProfileSurface noProfile;
    noProfile.setRailCurve(spaceRail());
    const QEL_ProfileSurface ok = withProfiles(spaceRail(), {cubicProfile()}, {0.5});
    struct Case {
        const char* name;
        QEL_ProfileSurface const* s;
        double u, v;
        std::size_t depth;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<Case> cases = {
        {"no rail", &noRail, 0.5, 0.5, 1},
        {"no profile", &noProfile, 0.5, 0.5, 1},
        {"not a number", &ok, nan, 0.5, 1},
        {"too deep", &ok, 0.5, 0.5, 40},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // The array has its full size even for depth 40, 2583 numbers, so a refusal is tested with
        // room for the whole answer.
        std::vector<double> out(3 * (c.depth + 1) * (c.depth + 2) / 2, 7.5);
        EXPECT_FALSE(c.s->evaluate3d(c.u, c.v, out.data(), c.depth, BELOW, BELOW));
        for (double x : out)
            EXPECT_EQ(x, 7.5);
    }
    EXPECT_FALSE(ok.evaluate3d(0.5, 0.5, nullptr, 0, BELOW, BELOW));
}

TEST(ProfileSurfaceEvaluation, ProfileLookupsByParameter)
{
    const QEL_NurbsCurve3d_ptr profile = cubicProfile();
    QEL_ProfileSurface s = withProfiles(spaceRail(), {profile}, {0.5});
    s.setVectorMode(QEL_3dVector::ZAxis);
    // With one profile set, an unset parameter returns that profile, as a copy: the pointer
    // differs, while the points agree exactly.
    const QEL_NurbsCurve3d_ptr same = s.getProfile(QEL_UNSET, BELOW);
    ASSERT_TRUE(same.IsValid());
    EXPECT_NE(same.DataPtr(), profile.DataPtr());
    expectNear(same->getPointAt(0.3), profile->getPointAt(0.3), 0.0);
    // The rail's domain ends at 1, so 1.5 is refused rather than clamped or extended.
    EXPECT_FALSE(s.getProfile(1.5, BELOW).IsValid());
    EXPECT_FALSE(s.getProfile(std::numeric_limits<double>::quiet_NaN(), BELOW).IsValid());
    const QEL_NurbsCurve3d_ptr moved = s.getProfile(0.8, BELOW);
    ASSERT_TRUE(moved.IsValid());
    for (double v : {0.0, 0.5, 1.0})
        expectNear(moved->getPointAt(v), s.getPointAt(0.8, v), 1e-12);
    QEL_Curve3d_ptr iso;
    EXPECT_TRUE(s.createIsoCurve(QEL_PARAM_U, 0.8, iso));
    // Curves along the rail are not offered in vector mode. iso still holds the curve of the call
    // before, so the null check shows that the failing call clears it.
    EXPECT_FALSE(s.createIsoCurve(QEL_PARAM_V, 0.5, iso));
    EXPECT_FALSE(iso.IsValid());
    QEL_NurbsSurface3d_ptr n;
    // The exact form exists for the parallel mode tested above, but not for the vector mode set
    // here.
    EXPECT_FALSE(s.createNurbsSurface(n));

    ListOfQEL_NurbsCurve3d_ptr curves;
    QEL_ListOfDouble stations;
    s.getProfiles(curves, stations);
    ASSERT_EQ(curves.size(), 1u);
    // Unlike getProfile, this hands back the caller's own curve object.
    EXPECT_EQ(curves[0].DataPtr(), profile.DataPtr());
    EXPECT_EQ(stations[0], 0.5);
}

// At fixed v the parallel surface is the rail moved by a constant vector. The result must be a new
// curve, or the move would shift the rail that the surface and the caller share.
TEST(ProfileSurfaceEvaluation, ParallelIsoCurveAlongTheRailIsTheTranslatedRail)
{
    const QEL_Curve3d_ptr rail = spaceRail();
    const QEL_NurbsCurve3d_ptr profile = cubicProfile();
    const QEL_ProfileSurface s = withProfiles(rail, {profile}, {0.2});
    QEL_Curve3d_ptr iso;
    ASSERT_TRUE(s.createIsoCurve(QEL_PARAM_V, 0.7, iso));
    for (double u : {0.0, 0.4, 1.0})
        expectNear(iso->getPointAt(u), s.getPointAt(u, 0.7), 1e-12);
    EXPECT_NE(iso.DataPtr(), rail.DataPtr());
}

// A corner of the target curve must become a knot of the rail, or a smooth fit would round it off.
// The corners come from inner knots doubled in degree 2, which lets the tangent break there.
TEST(ProfileSurfaceEvaluation, TargetCornersImposeRailKnots)
{
    QEL_ProfileSurface s;
    s.setRailCurve(straightRail());
    s.setProfile(line({0, 0, 0}, {0, 1, 0}), 0.5, false);
    struct Case {
        const char* name;
        std::vector<double> knots;
        std::vector<QEL_3dPoint> points;
        std::vector<double> expected;
    };
    // The rail runs from (0, 0, 0) to (2, 0, 0) over [0, 1]: a corner above x lies opposite x / 2.
    const std::vector<Case> cases = {
        {"one corner", {0, 0, 1, 1, 2, 2}, {{0, 1, 0}, {0.5, 1, 0}, {1, 1, 0}, {1.5, 1, 0.5}, {2, 1, 0}},
         {0, 0, 0.5, 1, 1}},
        {"two corners less than 0.001 apart on the rail", {0, 0, 1, 1, 1.001, 1.001, 2, 2},
         {{0, 1, 0}, {0.5, 1, 0}, {1, 1, 0}, {1.0008, 1, 0.5}, {1.0016, 1, 0}, {1.5, 1, 0.5}, {2, 1, 0}},
         {0, 0, 0.5, 1, 1}},
        {"no corner", {0, 0, 2, 2}, {{0, 1, 0}, {1, 1, 0.5}, {2, 1, 0}}, {0, 0, 1, 1}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        s.setCurveMode(QEL_Curve3d_ptr(nurbsCurve(2, c.knots, c.points)), QEL_3dVector::Zero);
        const QEL_KnotVector k = Audit::curveKnotVector(s, -1);
        ASSERT_EQ(k.getDegree(), 2u);
        QEL_ListOfDouble values;
        ASSERT_TRUE(k.getKnotValues(values));
        ASSERT_EQ(values.size(), c.expected.size());
        for (std::size_t i = 0; i < values.size(); ++i)
            EXPECT_NEAR(values[i], c.expected[i], 1e-9);
    }
    // With a fixed direction the rail parameter comes from the plane through the corner (1, 1, 0)
    // normal to it: the plane 2x + y = 3 cuts the rail at 0.75.
    s.setCurveMode(QEL_Curve3d_ptr(nurbsCurve(2, cases[0].knots, cases[0].points)), QEL_3dVector(2, 1, 0));
    const QEL_KnotVector fixed = Audit::curveKnotVector(s, -1);
    QEL_ListOfDouble values;
    ASSERT_TRUE(fixed.getKnotValues(values));
    ASSERT_EQ(values.size(), 5u);
    // Index 2 is the one inner knot, after the doubled start value.
    EXPECT_NEAR(values[2], 0.75, 1e-9);
}

} // namespace
