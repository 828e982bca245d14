/*
 * Checks how normal mode gives each rail sample a base surface and a parameter pair on it, and how
 * later lookups use these lists. setNormalMode fills them for the samples that exist at that
 * moment, so the rail has to be set before it. Audit::baseSurfaceInfo and Audit::surfacePoint then
 * answer for a rail parameter together with a point in space. Small flat patches, two of which
 * meet at x = 1 with opposite normals, keep the expected values easy to work out by hand.
 */
#include "ProfileSurfaceFixtures.h"

#include "DerivedSurfaceFixtures.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/surfacecurves/CurveOnSurface3d.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace {

using namespace qel_test;

// Marks a sample or lookup without a base surface; it is far beyond any list position.
constexpr std::size_t NONE = static_cast<std::size_t>(-2);

// The corners go round the patch: u runs from p00 to p10 and v from p00 to p01, both over [0, 1].
// Their order therefore also decides the side of the normal.
QEL_Surface3d_ptr patch(QEL_3dPoint const& p00, QEL_3dPoint const& p10, QEL_3dPoint const& p11,
                        QEL_3dPoint const& p01)
{
    QEL_Surface3d_ptr s;
    s.Create(new QEL_NurbsSurface3d(p00, p10, p11, p01, QEL_Interval(0.0, 1.0), QEL_Interval(0.0, 1.0)));
    return s;
}

// z = 0 over [0, 1] x [-1, 1] with the normal +z, and over [1, 2] x [-1, 1] with the normal -z.
QEL_Surface3d_ptr upPlane() { return patch({0, -1, 0}, {1, -1, 0}, {1, 1, 0}, {0, 1, 0}); }
// Here u runs along y and v along x, which turns the normal to -z.
QEL_Surface3d_ptr downPlane() { return patch({1, -1, 0}, {1, 1, 0}, {2, 1, 0}, {2, -1, 0}); }

ListOfQEL_Surface3d_ptr surfaces(std::vector<QEL_Surface3d_ptr> const& v)
{
    ListOfQEL_Surface3d_ptr list;
    for (auto const& s : v)
        list.Append(s);
    return list;
}

// The rail from (0.05, 0.3, 0.2) to (1.95, 0.3, 0.2) over [0, 1], above both planes.
QEL_Curve3d_ptr railAbove() { return QEL_Curve3d_ptr(line({0.05, 0.3, 0.2}, {1.95, 0.3, 0.2})); }

TEST(ProfileSurfaceProjection, RailOnItsSurfaceReadsItsParameterCurve)
{
    const QEL_Surface3d_ptr sheet(wavySheet(6));
    const ListOfQEL_2dPoint points = points2({{0.1, 0.2}, {0.5, 0.9}, {0.9, 0.4}});
    QEL_Curve2d_ptr trace;
    trace.Create(new QEL_NurbsCurve2d(QEL_KnotVector(2, 3, QEL_Interval(0.0, 1.0), true), &points, nullptr));
    QEL_Curve3d_ptr rail;
    // The rail carries its own parameter curve on the very sheet that is passed to setNormalMode
    // below, so the parameters can be read from the trace.
    rail.Create(new QEL_CurveOnSurface3d(trace, sheet, QEL_2dVector(0.0, 0.0), false));
    QEL_ProfileSurface s;
    s.setRailCurve(rail);
    s.setNormalMode(surfaces({sheet}), QEL_3dVector::Zero);
    QEL_ListOfDouble const& samples = Audit::railSamples(s);
    ASSERT_EQ(Audit::baseIndices(s).size(), samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i) {
        EXPECT_EQ(Audit::baseIndices(s)[i], 0u);
        // Compared exactly: parameters found by a numerical projection would be expected to differ
        // in the last digits.
        EXPECT_EQ(Audit::baseParameters(s)[i], trace->getPointAt(samples[i]));
    }
    // Starts as NONE, so that index 0 below must come from the lookup.
    std::size_t index = NONE;
    QEL_2dPoint uv;
    Audit::baseSurfaceInfo(s, 0.37, rail->getPointAt(0.37), index, uv);
    EXPECT_EQ(index, 0u);
    EXPECT_NEAR(uv.x, trace->getPointAt(0.37).x, 1e-9);
    EXPECT_NEAR(uv.y, trace->getPointAt(0.37).y, 1e-9);
}

TEST(ProfileSurfaceProjection, OppositeNormalsAreFlippedToAgree)
{
    QEL_ProfileSurface s;
    s.setRailCurve(railAbove());
    s.setNormalMode(surfaces({upPlane(), downPlane()}), QEL_3dVector::Zero);
    // One flag per base surface: the first keeps its normal and the second is turned to agree with
    // it.
    ASSERT_EQ(Audit::flipped(s).size(), 2u);
    EXPECT_FALSE(Audit::flipped(s)[0]);
    EXPECT_TRUE(Audit::flipped(s)[1]);
    QEL_ListOfDouble const& samples = Audit::railSamples(s);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const double x = 0.05 + 1.9 * samples[i];
        // At x = 1, for example at the sample 0.5, both planes are equally near and rounding may
        // decide, so no index is expected there.
        if (std::fabs(x - 1.0) < 1e-9)
            continue;
        EXPECT_EQ(Audit::baseIndices(s)[i], x < 1.0 ? 0u : 1u);
        const QEL_2dPoint uv = Audit::baseParameters(s)[i];
        // Both planes are parameterised by the position, the lower one with u along x.
        if (x < 1.0) {
            EXPECT_NEAR(uv.x, x, 1e-12);
            EXPECT_NEAR(uv.y, 0.65, 1e-12);
        } else {
            EXPECT_NEAR(uv.x, 0.65, 1e-12);
            EXPECT_NEAR(uv.y, x - 1.0, 1e-12);
        }
    }
    // 0.1 gives x = 0.24 on the first plane and 0.9 gives x = 1.76 on the second, so both the
    // plain and the flipped record are covered.
    for (double t : {0.1, 0.9}) {
        const QEL_Surface3dPoint p = Audit::surfacePoint(s, t, railAbove()->getPointAt(t), 1);
        expectVectorNear(p.getNormal(), QEL_3dVector::ZAxis, 1e-14);
        expectNear(p.Position(), railAbove()->getPointAt(t) - QEL_3dVector(0, 0, 0.2), 1e-12);
        // The flipped record swaps its directions: the lower plane's u runs along x.
        expectVectorNear(p.Derivative(1, 0), QEL_3dVector::XAxis, 1e-12);
    }
    // The normal-mode frame takes x from the agreeing normals on both sides.
    expectVectorNear(s.getFrame(0.1, BELOW).Axis(0), s.getFrame(0.9, BELOW).Axis(0), 1e-14);
}

TEST(ProfileSurfaceProjection, EqualDistancesKeepTheEarlierSurface)
{
    QEL_ProfileSurface s;
    s.setRailCurve(QEL_Curve3d_ptr(line({0.1, 0.3, 0.2}, {0.9, 0.3, 0.2})));
    // The same plane twice, as two objects.
    s.setNormalMode(surfaces({upPlane(), upPlane()}), QEL_3dVector::Zero);
    // Without any samples the loop below would pass without checking anything.
    ASSERT_GT(Audit::baseIndices(s).size(), 0u);
    for (std::size_t i = 0; i < Audit::baseIndices(s).size(); ++i)
        EXPECT_EQ(Audit::baseIndices(s)[i], 0u);
    // A nearer surface later in the list wins.
    const QEL_Surface3d_ptr below = patch({0, -1, -1}, {1, -1, -1}, {1, 1, -1}, {0, 1, -1});
    // The rail at height 0.2 is 1.2 away from the plane at z = -1 and 0.2 away from z = 0, so
    // index 1 wins. List order only settles ties.
    s.setNormalMode(surfaces({below, upPlane()}), QEL_3dVector::Zero);
    for (std::size_t i = 0; i < Audit::baseIndices(s).size(); ++i)
        EXPECT_EQ(Audit::baseIndices(s)[i], 1u);
}

TEST(ProfileSurfaceProjection, LookupsOutsideTheSamplesAndBetweenSurfaces)
{
    QEL_ProfileSurface s;
    s.setRailCurve(railAbove());
    s.setNormalMode(surfaces({upPlane(), downPlane()}), QEL_3dVector::Zero);
    // Starts at a valid index, so the first lookup shows that NONE is really written on failure.
    std::size_t index = 0;
    QEL_2dPoint uv;
    for (double t : {-0.1, 1.1, std::numeric_limits<double>::quiet_NaN()}) {
        // The point lies above the planes in each case, so it is the parameter alone that makes
        // the lookup fail.
        Audit::baseSurfaceInfo(s, t, railAbove()->getPointAt(0.5), index, uv);
        EXPECT_EQ(index, NONE);
        EXPECT_EQ(uv, QEL_2dPoint::Unset);
    }
    // Between the samples around x = 1 the nearer surface wins, whichever sample it belongs to.
    QEL_ListOfDouble const& samples = Audit::railSamples(s);
    for (std::size_t i = 0; i + 1 < samples.size(); ++i) {
        // Only the interval where the base surface changes is of interest; elsewhere both samples
        // share one.
        if (Audit::baseIndices(s)[i] == Audit::baseIndices(s)[i + 1])
            continue;
        const double t = 0.5 * (samples[i] + samples[i + 1]);
        // The parameter stays at the middle of the interval while the point moves across x = 1, so
        // the choice must follow the point passed in.
        for (double x : {0.99999, 1.00001}) {
            Audit::baseSurfaceInfo(s, t, QEL_3dPoint(x, 0.3, 0.2), index, uv);
            EXPECT_EQ(index, x < 1.0 ? 0u : 1u);
        }
    }
    // At a sample, its own surface is taken without comparing.
    Audit::baseSurfaceInfo(s, samples[0] + 1e-9, QEL_3dPoint(1.5, 0.3, 0.2), index, uv);
    EXPECT_EQ(index, 0u);
    // The point at x = 1.5 is beyond the first plane, whose closest point is on its edge x = 1,
    // hence u = 1.
    EXPECT_NEAR(uv.x, 1.0, 1e-12);
}

TEST(ProfileSurfaceProjection, MissingSurfacesAndStaleListsFindNothing)
{
    QEL_ProfileSurface s;
    s.setRailCurve(railAbove());
    ListOfQEL_Surface3d_ptr bases;
    // A null pointer and an empty surface are both passed over, yet the lists still get one entry
    // per sample, filled with NONE and unset parameters.
    bases.Append(QEL_Surface3d_ptr());
    QEL_Surface3d_ptr empty;
    empty.Create(new QEL_NurbsSurface3d());
    bases.Append(empty);
    s.setNormalMode(bases, QEL_3dVector::Zero);
    ASSERT_EQ(Audit::baseIndices(s).size(), Audit::railSamples(s).size());
    for (std::size_t i = 0; i < Audit::baseIndices(s).size(); ++i) {
        EXPECT_EQ(Audit::baseIndices(s)[i], NONE);
        EXPECT_EQ(Audit::baseParameters(s)[i], QEL_2dPoint::Unset);
    }
    // With no base surface the result is a default record, not a failure.
    const QEL_Surface3dPoint none = Audit::surfacePoint(s, 0.5, railAbove()->getPointAt(0.5), 1);
    EXPECT_EQ(none.Position(), QEL_Surface3dPoint().Position());

    // A rail set after the mode setter keeps the old, shorter lists.
    s.setNormalMode(surfaces({upPlane()}), QEL_3dVector::Zero);
    std::vector<QEL_3dPoint> points;
    std::vector<double> knots;
    // 81 points zigzagging by 0.01 in y, joined by straight pieces, make this rail take more
    // samples than the straight one; the assertion below relies on that.
    for (int i = 0; i <= 80; ++i) {
        points.push_back(QEL_3dPoint(0.05 + 0.9 * i / 80.0, 0.3 + 0.01 * (i % 2), 0.2));
        knots.push_back(i / 80.0);
    }
    s.setRailCurve(QEL_Curve3d_ptr(nurbsCurve(1, knots, points)));
    ASSERT_GT(Audit::railSamples(s).size(), Audit::baseIndices(s).size());
    std::size_t index = 0;
    QEL_2dPoint uv;
    // The last sample has no entry in the shorter lists, so the lookup has to test the list length
    // before reading.
    Audit::baseSurfaceInfo(s, Audit::railSamples(s).End(), QEL_3dPoint(0.95, 0.3, 0.2), index, uv);
    EXPECT_EQ(index, NONE);
    // Close to that end the frame must still come out regular, even though the last sample has no
    // base surface.
    EXPECT_TRUE(s.getFrame(0.999, BELOW).isRegular());
}

} // namespace
