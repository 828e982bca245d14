/*
 * Checks the editing and query methods that a profile surface offers as a surface: domains,
 * reversal, trimming, transforms, boxes, fit knots and weights. Most edit tests sample points,
 * apply the edit and compare samples at the matching new parameters. Profiles, rails and base
 * surfaces are shared with the test by pointer, so several tests look at those objects directly to
 * see that an edit reached them once, or was undone after a failure. Refused edits must return
 * false and leave the surface as it was.
 */
#include "ProfileSurfaceFixtures.h"

#include "DerivedSurfaceFixtures.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/surfacecurves/CurveOnSurface3d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "qel/math/BoundingBox.h"
#include "qel/math/Transformation3d.h"
#include "qel/utils/ConstructionUtils.h"
#include "qel/utils/detail/DistUtilsAccess.h"

namespace {

using namespace qel_test;

// Lies in the plane x = 0 and runs from (0, 0, 0) to (0, 1, 0) over [0, 1]. The lift moves one
// inner control point, so profiles of different lift share their ends and knot vector but differ
// in shape.
QEL_NurbsCurve3d_ptr bentProfile(double lift)
{
    return nurbsCurve(3, {0, 0, 0, 1, 1, 1}, {{0, 0, 0}, {0, 0.3, lift}, {0, 0.7, 0.1}, {0, 1, 0}});
}

QEL_ProfileSurface twoProfiles()
{
    QEL_ProfileSurface s;
    const QEL_Curve3d_ptr rail = spaceRail();
    s.setRailCurve(rail);
    // Each station gets its own bentProfile, because placedOnRail moves the curve it is given. The
    // last argument ends up in the span flags.
    s.setProfile(placedOnRail(bentProfile(0.2), rail, 0.2), 0.2, true);
    s.setProfile(placedOnRail(bentProfile(0.6), rail, 0.7), 0.7, false);
    s.setVectorMode(QEL_3dVector::ZAxis);
    return s;
}

// Samples u in the outer loop and v in the inner one, four points per u, so two grids can be
// compared index by index. The v values assume a v domain of [0, 1].
std::vector<QEL_3dPoint> grid(QEL_ProfileSurface const& s, std::vector<double> const& us)
{
    std::vector<QEL_3dPoint> points;
    for (double u : us)
        for (double v : {0.0, 0.3, 0.8, 1.0})
            points.push_back(s.getPointAt(u, v));
    return points;
}

// Stretching [0, 1] to [0, 10] must carry the stations along: 0.2 becomes 2 and 0.7 becomes 7. The
// second grid uses the first one's parameters times ten, so equal indices mean the same point.
TEST(ProfileSurfaceInterface, NewDomainInUScalesTheParameterOnly)
{
    QEL_ProfileSurface s = twoProfiles();
    const std::vector<QEL_3dPoint> before = grid(s, {0.0, 0.15, 0.2, 0.55, 1.0});
    ASSERT_TRUE(s.setDomain(QEL_PARAM_U, QEL_Interval(0.0, 10.0)));
    EXPECT_EQ(s.getDomain(QEL_PARAM_U), QEL_Interval(0.0, 10.0));
    EXPECT_DOUBLE_EQ(Audit::stations(s)[0], 2.0);
    EXPECT_DOUBLE_EQ(Audit::stations(s)[1], 7.0);
    const std::vector<QEL_3dPoint> after = grid(s, {0.0, 1.5, 2.0, 5.5, 10.0});
    for (std::size_t k = 0; k < before.size(); ++k)
        expectNear(after[k], before[k], 1e-10);
    // Decreasing, collapsed and unset intervals are refused and change nothing.
    for (QEL_Interval const& bad : {QEL_Interval(3.0, 1.0), QEL_Interval(2.0, 2.0), QEL_Interval()}) {
        EXPECT_FALSE(s.setDomain(QEL_PARAM_U, bad));
        EXPECT_FALSE(s.trim(QEL_PARAM_U, bad));
        EXPECT_FALSE(s.extend(QEL_PARAM_U, bad));
    }
    // A domain belongs to one direction, so asking for both at once is refused.
    EXPECT_FALSE(s.setDomain(QEL_PARAM_BOTH, QEL_Interval(0.0, 1.0)));
    EXPECT_EQ(s.getDomain(QEL_PARAM_U), QEL_Interval(0.0, 10.0));
}

TEST(ProfileSurfaceInterface, RevertInUMirrorsTheParameterAndTwiceRestores)
{
    QEL_ProfileSurface s;
    const QEL_Curve3d_ptr rail(nurbsCurve(3, {0, 0, 0, 1, 1, 1}, {{0, 0, 0}, {1, 0.2, 0.1}, {1.6, 1.1, -0.3},
                                                                 {2.4, 1.5, 0.8}}));
    s.setRailCurve(rail);
    s.setProfile(placedOnRail(bentProfile(0.2), rail, 0.2), 0.2, true);
    s.setProfile(placedOnRail(bentProfile(0.5), rail, 0.4), 0.4, false);
    s.setProfile(placedOnRail(bentProfile(0.3), rail, 0.9), 0.9, false);
    const std::vector<double> stations = {0.2, 0.4, 0.9};
    const std::vector<QEL_3dPoint> before = grid(s, {0.0, 0.3, 0.65, 1.0});
    ASSERT_TRUE(s.revert(QEL_PARAM_U));
    EXPECT_EQ(s.getDomain(QEL_PARAM_U), QEL_Interval(-1.0, 0.0));
    // Reversal maps u to -u, which also reverses the order of the stations: 0.2, 0.4, 0.9 become
    // -0.9, -0.4, -0.2. Negation is exact, so no tolerance is needed.
    EXPECT_EQ(Audit::stations(s)[0], -0.9);
    // The flag given with the profile at 0.2 follows that profile from index 0 to index 2, and the
    // reference index does the same.
    EXPECT_EQ(Audit::spanFlags(s)[2], true);
    EXPECT_EQ(Audit::referenceIndex(s), 2u);
    // A parallel sweep is the same point set: S'(-u, v) = S(u, v).
    const std::vector<QEL_3dPoint> mirrored = grid(s, {0.0, -0.3, -0.65, -1.0});
    for (std::size_t k = 0; k < before.size(); ++k)
        expectNear(mirrored[k], before[k], 1e-10);
    ASSERT_TRUE(s.revert(QEL_PARAM_U));
    for (std::size_t i = 0; i < stations.size(); ++i)
        EXPECT_DOUBLE_EQ(Audit::stations(s)[i], stations[i]);
    EXPECT_EQ(Audit::spanFlags(s)[0], true);
    EXPECT_EQ(Audit::referenceIndex(s), 0u);
    const std::vector<QEL_3dPoint> again = grid(s, {0.0, 0.3, 0.65, 1.0});
    for (std::size_t k = 0; k < before.size(); ++k)
        expectNear(again[k], before[k], 1e-12);
}

// One profile object stands at two stations. Reversing it once per station would reverse it twice
// and bring back the domain [0, 1], so the surface has to act once per distinct object.
TEST(ProfileSurfaceInterface, RevertInVActsOncePerProfileObject)
{
    const QEL_NurbsCurve3d_ptr shared = bentProfile(0.3);
    QEL_ProfileSurface s;
    s.setRailCurve(straightRail());
    s.setProfile(shared, 0.1, false);
    s.setProfile(shared, 0.8, false);
    const QEL_3dPoint start = shared->getPointAt(0.0);
    const QEL_3dPoint end = shared->getPointAt(1.0);
    ASSERT_TRUE(s.revert(QEL_PARAM_V));
    // Reverted once, not back: the new curve at -t is the old one at t.
    EXPECT_EQ(shared->getDomain(), QEL_Interval(-1.0, 0.0));
    expectNear(shared->getPointAt(-1.0), end, 1e-15);
    expectNear(shared->getPointAt(0.0), start, 1e-15);
    EXPECT_EQ(s.getDomain(QEL_PARAM_V), QEL_Interval(-1.0, 0.0));
    // At station 0.1 the surface passes through the profile itself, so v = -1 gives the point that
    // used to be at v = 1.
    expectNear(s.getPointAt(0.1, -1.0), end, 1e-12);
}

// The edit has to succeed on both profiles or change neither. The first one can be edited and the
// second cannot, so a surface that stopped halfway would leave the first with the domain [0, 4].
TEST(ProfileSurfaceInterface, FailedEditInVPutsBackTheEarlierProfiles)
{
    const QEL_NurbsCurve3d_ptr first = bentProfile(0.3);
    const QEL_NurbsCurve3d_ptr second = bentProfile(0.5);
    QEL_ProfileSurface s;
    s.setRailCurve(straightRail());
    s.setProfile(first, 0.1, false);
    s.setProfile(second, 0.8, false);
    // The shared second profile is emptied behind the surface's back.
    *second = QEL_NurbsCurve3d();
    EXPECT_FALSE(s.setDomain(QEL_PARAM_V, QEL_Interval(0.0, 4.0)));
    EXPECT_EQ(first->getDomain(), QEL_Interval(0.0, 1.0));
    const QEL_3dPoint start = first->getPointAt(0.0);
    EXPECT_FALSE(s.revert(QEL_PARAM_V));
    // The tolerance of 0.0 asks for the earlier curve back exactly, not for one reversed twice
    // with rounding.
    expectNear(first->getPointAt(0.0), start, 0.0);
}

// The same profile is used at two stations and is also passed as touch profile. Moving it once per
// use would shift it by a multiple of the vector, which the comparison with p + shift would show.
TEST(ProfileSurfaceInterface, TransformMovesEveryObjectOnce)
{
    const QEL_NurbsCurve3d_ptr profile = bentProfile(0.3);
    const QEL_Curve3d_ptr rail = spaceRail();
    QEL_ProfileSurface s;
    s.setRailCurve(rail);
    s.setProfile(profile, 0.2, false);
    s.setProfile(profile, 0.9, false);
    // The touch profile is the profile itself.
    s.setRotateCurveMode(QEL_Curve3d_ptr(line({0, 0, 1}, {2, 0, 1})), profile, 0.5, true, QEL_3dVector::ZAxis,
                         QEL_3dVector::Zero);
    // Back to parallel mode before sampling, so the grid is that of a plain parallel sweep, whose
    // points all move by the shift.
    s.setParallelMode();
    const QEL_3dPoint p = profile->getPointAt(0.5);
    const QEL_3dPoint c = rail->getPointAt(0.4);
    const std::vector<QEL_3dPoint> before = grid(s, {0.1, 0.5, 0.95});
    const QEL_3dVector shift(1.0, -2.0, 0.5);
    ASSERT_TRUE(s.transform(QEL_Transformation3d(shift)));
    expectNear(profile->getPointAt(0.5), p + shift, 1e-14);
    expectNear(rail->getPointAt(0.4), c + shift, 1e-14);
    const std::vector<QEL_3dPoint> after = grid(s, {0.1, 0.5, 0.95});
    for (std::size_t k = 0; k < before.size(); ++k)
        expectNear(after[k], before[k] + shift, 1e-12);
}

// The full circle is closed in u; cutting it to [0.5, 3] opens it, and extending it back to [0, 2
// pi] closes it again. The rail keeps its own range throughout, which is what makes the way back
// possible.
TEST(ProfileSurfaceInterface, TrimAndExtendChangeTheUDomainOnly)
{
    QEL_ProfileSurface s;
    s.setRailCurve(circleRail(2.0));
    s.setProfile(bentProfile(0.3), 1.0, false);
    ASSERT_TRUE(s.isClosed(QEL_PARAM_U, 1e-9));
    EXPECT_GE(s.getSeamContinuity(QEL_PARAM_U, 1e-9), 2);
    const QEL_3dPoint p = s.getPointAt(2.0, 0.4);
    ASSERT_TRUE(s.trim(QEL_PARAM_U, QEL_Interval(0.5, 3.0)));
    EXPECT_EQ(s.getDomain(QEL_PARAM_U), QEL_Interval(0.5, 3.0));
    EXPECT_FALSE(s.isClosed(QEL_PARAM_U, 1e-9));
    // A seam exists only on a closed surface, so an open one answers -1.
    EXPECT_EQ(s.getSeamContinuity(QEL_PARAM_U, 1e-9), -1);
    QEL_ListOfDouble breaks;
    EXPECT_FALSE(s.getInnerDiscontinuities(QEL_PARAM_U, breaks, 1, false, false));
    // Trimming narrows the allowed range without changing the parameterisation: the same u gives
    // exactly the same point.
    expectNear(s.getPointAt(2.0, 0.4), p, 0.0);
    // A trim has to stay inside the current domain, and 0 lies before its start at 0.5. The
    // extension below fails for another reason: -1 lies outside the rail's own range.
    EXPECT_FALSE(s.trim(QEL_PARAM_U, QEL_Interval(0.0, 3.0)));
    EXPECT_FALSE(s.extend(QEL_PARAM_U, QEL_Interval(-1.0, 3.0)));
    ASSERT_TRUE(s.extend(QEL_PARAM_U, QEL_Interval(0.0, TWO_PI)));
    EXPECT_TRUE(s.isClosed(QEL_PARAM_U, 1e-9));
    // The v direction follows the profiles, so it can be neither trimmed nor extended here, and
    // the domain checked at the end is still that of the profile.
    EXPECT_FALSE(s.trim(QEL_PARAM_V, QEL_Interval(0.2, 0.4)));
    EXPECT_FALSE(s.extend(QEL_PARAM_V, QEL_Interval(-1.0, 2.0)));
    EXPECT_FALSE(s.swapUV());
    EXPECT_EQ(s.getDomain(QEL_PARAM_V), QEL_Interval(0.0, 1.0));
}

// Pins the answers of a surface that has no rail and no profile. Queries return neutral values and
// edits return false, so callers need not test for missing objects first.
TEST(ProfileSurfaceInterface, QueriesWithoutTheirObjects)
{
    QEL_ProfileSurface empty;
    QEL_BoundingBox3d box;
    EXPECT_FALSE(empty.getBoundingBox(box));
    EXPECT_FALSE(empty.isValid());
    EXPECT_EQ(empty.getParameterSnapTolerance(QEL_PARAM_BOTH), QEL_UNSET);
    EXPECT_EQ(empty.getParameterSnapTolerance(QEL_PARAM_U), 0.0);
    EXPECT_EQ(empty.getDomain(QEL_PARAM_V), QEL_Interval(0.0, 1.0));
    EXPECT_EQ(empty.getContinuityAt(QEL_PARAM_U, 0.5), 2147483646);
    EXPECT_EQ(empty.getSeamContinuity(QEL_PARAM_V, 0.1), -1);
    EXPECT_FALSE(empty.isClosed(QEL_PARAM_V, 0.1));
    EXPECT_FALSE(empty.revert(QEL_PARAM_U));
    EXPECT_FALSE(empty.revert(QEL_PARAM_V));
    EXPECT_FALSE(empty.removeArtificialWeights());
    EXPECT_FALSE(empty.getFitKnotVector(QEL_PARAM_U).getControlPointCount() > 0);
    QEL_ListOfDouble old, mapped;
    EXPECT_FALSE(empty.smoothParameterization(QEL_PARAM_U, false, &old, &mapped));
    // A rail without profile accepts a new u domain and keeps everything.
    QEL_ProfileSurface railOnly;
    railOnly.setRailCurve(spaceRail());
    EXPECT_TRUE(railOnly.setDomain(QEL_PARAM_U, QEL_Interval(0.0, 5.0)));
    EXPECT_EQ(railOnly.getDomain(QEL_PARAM_U), QEL_Interval(0.0, 1.0));
}

TEST(ProfileSurfaceInterface, ParallelBoxHoldsTheSurface)
{
    QEL_ProfileSurface s;
    s.setRailCurve(spaceRail());
    s.setProfile(bentProfile(0.4), 0.3, false);
    QEL_BoundingBox3d box;
    ASSERT_TRUE(s.getBoundingBox(box));
    // The step 0.125 is exact in binary, so both loops really reach 1.0 and test the borders: 9 by
    // 9 points.
    for (double u = 0.0; u <= 1.0; u += 0.125)
        for (double v = 0.0; v <= 1.0; v += 0.125)
            EXPECT_TRUE(box.contains(s.getPointAt(u, v), 1e-12));
}

// Reparameterising the rail moves its parameters, so the station has to be mapped in the same way.
// The new station is read back from the surface, and the surface there must give the point that
// was at u = 0.1 before.
TEST(ProfileSurfaceInterface, SmoothParameterizationKeepsTheSurface)
{
    QEL_ProfileSurface s;
    s.setRailCurve(QEL_Curve3d_ptr(nurbsCurve(2, {0, 0, 0.2, 1, 1}, {{0, 0, 0}, {0.2, 0.3, 0}, {1.5, 0.8, 0.2},
                                                                       {3, 0, 0}})));
    s.setProfile(bentProfile(0.4), 0.1, false);
    const QEL_3dPoint at = s.getPointAt(0.1, 0.6);
    QEL_ListOfDouble old, mapped;
    ASSERT_TRUE(s.smoothParameterization(QEL_PARAM_U, true, &old, &mapped));
    const double station = Audit::stations(s)[0];
    // The profile still stands where it stood, at its mapped station.
    expectNear(s.getPointAt(station, 0.6), at, 1e-9);
    EXPECT_TRUE(s.getDomain(QEL_PARAM_U).isIncreasing());
    EXPECT_FALSE(s.smoothParameterization(QEL_PARAM_V, true, nullptr, nullptr));
}

TEST(ProfileSurfaceInterface, FitKnotVectorsAndWeights)
{
    const QEL_NurbsCurve3d_ptr profile = bentProfile(0.4);
    QEL_ProfileSurface s;
    const QEL_Curve3d_ptr rail = spaceRail();
    s.setRailCurve(rail);
    s.setProfile(profile, 0.3, false);
    EXPECT_EQ(s.getFitKnotVector(QEL_PARAM_V), profile->getKnotVector());
    // With a single profile there is no blend along u, so the u knots are just those of the rail,
    // and the v knots are those of the profile.
    EXPECT_EQ(s.getFitKnotVector(QEL_PARAM_U), rail->getFitKnotVector());
    QEL_ListOfDouble weights;
    s.getControlWeights(QEL_PARAM_U, weights);
    EXPECT_EQ(weights.size(), rail->getFitKnotVector().getControlPointCount());
    ASSERT_TRUE(s.trim(QEL_PARAM_U, QEL_Interval(0.25, 0.75)));
    const QEL_KnotVector trimmed = s.getFitKnotVector(QEL_PARAM_U);
    // After a trim the fit knots cover the trimmed range alone and are clamped at both new ends,
    // although the rail still reaches from 0 to 1.
    EXPECT_EQ(trimmed.getDomain(), QEL_Interval(0.25, 0.75));
    EXPECT_TRUE(trimmed.isClampedKnotVector(QEL_CURVE_BOTH_ENDS));
    EXPECT_EQ(s.getFitKnotVector(QEL_PARAM_BOTH).getControlPointCount(), 0u);
    // Both profiles on one knot vector: the blend's v knots are theirs.
    const QEL_ProfileSurface two = twoProfiles();
    EXPECT_EQ(two.getFitKnotVector(QEL_PARAM_V), profile->getKnotVector());
    two.getControlWeights(QEL_PARAM_V, weights);
    // One weight per control point: a cubic on {0, 0, 0, 1, 1, 1} has four.
    EXPECT_EQ(weights.size(), 4u);
}

// Evaluating a whole net must agree with evaluating its points one by one, in parallel mode and in
// a mode with a turning frame. The profile is rational with a knot at 0.5, and the lists include
// that knot, the station 0.3 and the domain ends.
TEST(ProfileSurfaceInterface, NetRowsAreTheProfilesAtU)
{
    for (bool parallel : {true, false}) {
        SCOPED_TRACE(parallel ? "parallel" : "vector");
        QEL_ProfileSurface s;
        s.setRailCurve(spaceRail());
        s.setProfile(nurbsCurve(2, {0, 0, 0.5, 1, 1}, {{0, 0, 0}, {0, 0.4, 0.3}, {0, 0.7, 0.1}, {0, 1, 0}},
                                {1.0, 0.7, 1.3, 1.0}),
                     0.3, false);
        if (!parallel)
            s.setVectorMode(QEL_3dVector::ZAxis);
        const QEL_ListOfDouble u = doubles({0.0, 0.3, 0.45, 1.0});
        const QEL_ListOfDouble v = doubles({0.0, 0.2, 0.5, 0.9, 1.0});
        QEL_ProfileSurface_ptr held;
        // The net function takes a smart pointer, so it gets a copy made on the heap while the
        // local surface supplies the reference points.
        held.Create(new QEL_ProfileSurface(s));
        MatrixOfQEL_3dPoint net;
        QEL_ConstructionUtils::evalNet(QEL_Surface3d_ptr(held), u, v, net);
        ASSERT_EQ(net.rowCount(), u.size());
        ASSERT_EQ(net.columnCount(), v.size());
        // Rows follow u and columns follow v; the sizes are asserted first because the loops index
        // the net by the lengths of the lists.
        for (std::size_t i = 0; i < u.size(); ++i)
            for (std::size_t j = 0; j < v.size(); ++j)
                expectNear(net(i, j), s.getPointAt(u[i], v[j]), 1e-12);
    }
}

TEST(ProfileSurfaceInterface, G1RangesAreThoseOfRailAndProfile)
{
    QEL_ProfileSurface_ptr s;
    s.Create(new QEL_ProfileSurface());
    // A rail with a corner at 0.5 and a profile with one at 0.4.
    s->setRailCurve(QEL_Curve3d_ptr(nurbsCurve(1, {0, 0.5, 1}, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}})));
    s->setProfile(nurbsCurve(1, {0, 0.4, 1}, {{0, 0, 0}, {0, 0, 1}, {0.5, 0, 1}}), 0.2, false);
    QEL_Interval uRange, vRange;
    // The range is the stretch between corners around the given point. For u = 0.3 the rail's
    // corner at 0.5 ends it, giving [0, 0.5]; for v = 0.2 the profile's corner at 0.4 gives [0,
    // 0.4].
    qel_detail::DistUtilsAccess::g1Range(QEL_Surface3d_ptr(s), QEL_2dPoint(0.3, 0.2), uRange, vRange);
    EXPECT_EQ(uRange, QEL_Interval(0.0, 0.5));
    EXPECT_EQ(vRange, QEL_Interval(0.0, 0.4));
    ASSERT_TRUE(s->trim(QEL_PARAM_U, QEL_Interval(0.6, 0.9)));
    qel_detail::DistUtilsAccess::g1Range(QEL_Surface3d_ptr(s), QEL_2dPoint(0.7, 0.6), uRange, vRange);
    // The trimmed domain bounds the range too: between corners alone u = 0.7 would give [0.5, 1],
    // but the trim cuts this to [0.6, 0.9].
    EXPECT_EQ(uRange, QEL_Interval(0.6, 0.9));
    EXPECT_EQ(vRange, QEL_Interval(0.4, 1.0));
}

// The sheet can be reached in three ways: beneath the rail and twice in the base list. Moving the
// sheet already moves a rail that lies on it, so the surface has to recognise both the repeated
// sheet and the dependent rail to shift everything once.
TEST(ProfileSurfaceInterface, RailOnItsBaseSurfaceMovesTheSurfaceOnce)
{
    const QEL_Surface3d_ptr sheet(wavySheet(4));
    const ListOfQEL_2dPoint points = points2({{0.1, 0.2}, {0.5, 0.6}, {0.9, 0.7}});
    QEL_Curve2d_ptr trace;
    trace.Create(new QEL_NurbsCurve2d(QEL_KnotVector(2, 3, QEL_Interval(0.0, 1.0), true), &points, nullptr));
    QEL_Curve3d_ptr rail;
    rail.Create(new QEL_CurveOnSurface3d(trace, sheet, QEL_2dVector(0.0, 0.0), false));
    QEL_ProfileSurface s;
    s.setRailCurve(rail);
    s.setProfile(bentProfile(0.2), 0.5, false);
    ListOfQEL_Surface3d_ptr bases;
    bases.Append(sheet);
    bases.Append(sheet);
    s.setNormalMode(bases, QEL_3dVector::Zero);
    const QEL_3dPoint p = sheet->getPointAt(0.3, 0.6);
    const QEL_3dPoint r = rail->getPointAt(0.4);
    const QEL_3dVector shift(0.5, 1.0, -2.0);
    ASSERT_TRUE(s.transform(QEL_Transformation3d(shift)));
    expectNear(sheet->getPointAt(0.3, 0.6), p + shift, 1e-14);
    expectNear(rail->getPointAt(0.4), r + shift, 1e-14);
}

// The rail is a quarter of the unit circle, whose middle weight sqrt(0.5) is the cosine of 45
// degrees. Trimming changes the weights of the piece, so copying the weights of the whole arc
// would give the wrong values.
TEST(ProfileSurfaceInterface, TrimmedRationalRailGivesTheWeightsOfItsPiece)
{
    const double w = std::sqrt(0.5);
    const QEL_NurbsCurve3d_ptr arc = nurbsCurve(2, {0, 0, 1, 1}, {{1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {1.0, w, 1.0});
    QEL_ProfileSurface s;
    s.setRailCurve(QEL_Curve3d_ptr(arc));
    s.setProfile(bentProfile(0.2), 0.5, false);
    ASSERT_TRUE(s.trim(QEL_PARAM_U, QEL_Interval(0.0, 0.5)));
    QEL_ListOfDouble weights;
    s.getControlWeights(QEL_PARAM_U, weights);
    // The piece made by hand: trimmed and clamped, its weights, the rail itself untouched.
    QEL_NurbsCurve3d_ptr piece(arc->clone());
    ASSERT_TRUE(piece->trim(QEL_Interval(0.0, 0.5)));
    // The clamping follows the trim so that the control points, and with them the weights, belong
    // to the piece's own ends.
    ASSERT_TRUE(piece->convertToClamped(QEL_CURVE_BOTH_ENDS));
    ASSERT_EQ(weights.size(), piece->getControlPointCount());
    for (std::size_t i = 0; i < weights.size(); ++i)
        EXPECT_DOUBLE_EQ(weights[i], piece->getControlWeight(i));
    // The trim is kept by the surface; the shared arc still has its full domain.
    EXPECT_EQ(arc->getDomain(), QEL_Interval(0.0, 1.0));
    EXPECT_EQ(s.getFitKnotVector(QEL_PARAM_U).getControlPointCount(), weights.size());
}

// With two profiles a rational rail is approximated on the u fit knot vector: that of the rail
// refined by the linear blend's stations (double knots once raised to the rail's degree), so the
// weights are those of the rail with the stations inserted.
TEST(ProfileSurfaceInterface, RationalRailWeightsOnTheMergedKnots)
{
    const double w = std::sqrt(0.5);
    const QEL_NurbsCurve3d_ptr arc = nurbsCurve(2, {0, 0, 1, 1}, {{1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {1.0, w, 1.0});
    QEL_ProfileSurface s;
    s.setRailCurve(QEL_Curve3d_ptr(arc));
    s.setProfile(bentProfile(0.2), 0.3, false);
    s.setProfile(bentProfile(0.6), 0.6, false);
    s.setLinearTransition();
    // Starting from {0, 0, 1, 1}, both stations entered twice give {0, 0, 0.3, 0.3, 0.6, 0.6, 1,
    // 1}, which means 8 - 2 + 1 = 7 control points instead of 3.
    const QEL_KnotVector K = s.getFitKnotVector(QEL_PARAM_U);
    ASSERT_GT(K.getControlPointCount(), 3u);
    QEL_ListOfDouble weights;
    s.getControlWeights(QEL_PARAM_U, weights);
    ASSERT_EQ(weights.size(), K.getControlPointCount());
    QEL_NurbsCurve3d_ptr refined(arc->clone());
    for (double station : {0.3, 0.6})
        ASSERT_TRUE(refined->insertKnot(station, 2, 1e-12, false));
    // The weights are compared by index, which makes sense only if both sides use the same knots,
    // so this has to hold before the loop.
    ASSERT_TRUE(refined->getKnotVector() == K);
    for (std::size_t i = 0; i < weights.size(); ++i)
        EXPECT_NEAR(weights[i], refined->getControlWeight(i), 1e-12) << i;
}

} // namespace
