/*
 * Runs the creator from input curves to finished surfaces and checks the geometry that comes out.
 * Small setup functions load a rail and a profile; a test then adjusts tolerances or flags, calls
 * run() and reads the results, the progress codes and the reported deviation. Two sampling
 * functions measure how far the results lie from a known cylinder or from the swept piece the
 * creator built, so the creator's own figure can be compared with an independent one. Some tests
 * skip run() and hand a surface straight to post_process(), or call the knot vector functions of
 * qel_detail directly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "ChainTestCurves.h"
#include "ProfileCreatorTestHelpers.h"
#include "qel/curves/Helix3d.h"
#include "qel/math/Unset.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/operators/ProfileSurfaceCreator.h"
#include "qel/operators/detail/ProfileSurfaceRun.h"
#include "qel/utils/DistUtils.h"

using namespace chain_test;
using namespace profile_test;

namespace {

using Creator = QEL_ProfileSurfaceCreator;

// Passes when the code is present among others, where comparing codes(c) with a whole list would
// also demand that nothing else was reported.
bool hasCode(Creator const& c, int code)
{
    // codes() returns by value, so the copy has to be named: begin() and end() of two separate
    // calls would belong to different vectors.
    const std::vector<int> all = codes(c);
    return std::find(all.begin(), all.end(), code) != all.end();
}

QEL_NurbsSurface3d_ptr nurbs(QEL_Surface3d_ptr const& s) { return QEL_NurbsSurface3d_ptr(s); }

// A vertical segment of height 2 standing on the quarter circle of radius 5 in the xy plane.
void quarterCylinder(Creator& c)
{
    c.setRailCurve(one(arc(0.0, 5.0, 0.0, 0.5 * kPi, 0.0, 1.0)));
    // The segment's lower end (5, 0, 0) is the point of the circle at angle 0, so the profile
    // already stands on the rail and its standing point can stay unset.
    c.setProfileCurve(one(line(QEL_3dPoint(5, 0, 0), QEL_3dPoint(5, 0, 2))), false, QEL_3dPoint::Unset);
    c.setProfileTravel(Creator::Parallel);
}

// Largest distance of a dense sample of every result surface from the cylinder x^2 + y^2 = 25.
double cylinderDeviation(Creator const& c)
{
    // Stays 0 when there are no results, so a caller has to assert the number of results before a
    // small deviation means anything.
    double worst = 0.0;
    // The local list outlives the loop, which keeps the references into it valid however
    // getResult() hands its list over.
    const ListOfQEL_Surface3d_ptr results = c.getResult();
    for (QEL_Surface3d_ptr const& s : results.Vector()) {
        const QEL_Interval du = s->getDomain(QEL_PARAM_U);
        const QEL_Interval dv = s->getDomain(QEL_PARAM_V);
        for (int i = 0; i <= 40; ++i) {
            for (int j = 0; j <= 10; ++j) {
                // Both end indices are included, so the borders are measured too: 41 by 11 points
                // on each surface.
                const QEL_3dPoint p = s->getPointAt(du[0] + du.getLength() * i / 40.0,
                                                    dv[0] + dv.getLength() * j / 10.0);
                // Only the distance from the z axis enters. A point (3, 4, 1.7) counts as exact
                // because hypot(3, 4) = 5, whatever its height.
                worst = std::max(worst, std::fabs(std::hypot(p.x, p.y) - 5.0));
            }
        }
    }
    return worst;
}

} // namespace

TEST(ProfileSurfaceCreatorRun, ParallelSweepAlongQuarterCircleIsACylinder)
{
    Creator c;
    quarterCylinder(c);
    c.setDeviationTolerance(1e-5);
    ASSERT_TRUE(c.run());
    ASSERT_EQ(c.getResult().size(), 1u);
    EXPECT_TRUE(c.getResult()[0]->isValid());
    // The sampled bound is ten times the tolerance given to the creator; the creator's own figure
    // below must keep to the tolerance itself.
    EXPECT_LT(cylinderDeviation(c), 1e-4);
    EXPECT_LE(c.getResultDeviation(nullptr, nullptr), 1e-5);
    EXPECT_FALSE(hasCode(c, 15));
}

namespace {
// A bicubic Bezier patch over [0, 1]^2 with a fixed pseudo-random net.
QEL_Surface3d_ptr bicubic()
{
    // The fixed seed repeats the same net on each run. With jitter of at most 0.3 on a grid of
    // spacing 1, neighbouring points stay at least 0.4 apart along their grid direction, so the
    // net cannot fold over.
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> jitter(-0.3, 0.3);
    MatrixOfQEL_3dPoint net(4, 4);
    for (std::size_t i = 0; i < 4; ++i) {
        for (std::size_t j = 0; j < 4; ++j)
            net(i, j) = QEL_3dPoint(i + jitter(rng), j + jitter(rng), jitter(rng));
    }
    // Four control points at degree 3 leave no room for an interior knot, so any knot inside (0,
    // 1) that shows up later comes from splitting.
    const QEL_KnotVector k(3, 4, QEL_Interval(0, 1), true);
    QEL_Surface3d_ptr s;
    s.Create(new QEL_NurbsSurface3d(k, k, &net, nullptr));
    return s;
}
} // namespace

TEST(ProfileSurfaceCreatorRun, PostProcessFilesNineBandsInOrder)
{
    const QEL_Surface3d_ptr original = bicubic();
    // post_process() keeps the object it is given as the first band and narrows it to U [0, 0.3],
    // V [0, 0.2]. The comparison further down needs the whole patch, hence a deep copy taken
    // before the call.
    const QEL_NurbsSurface3d copy(*nurbs(original));
    // A second handle goes into the call, so that original still points to the input object when
    // the identity of out[0] is checked.
    QEL_Surface3d_ptr s = original;
    bool split[2] = {true, true};
    QEL_ListOfDouble params[2];
    // Two cuts in each direction make three bands in each, and 3 x 3 = 9 surfaces.
    params[0].Append(0.3);
    params[0].Append(0.7);
    params[1].Append(0.2);
    params[1].Append(0.6);
    Creator c;
    c.post_process(s, split, params);
    ListOfQEL_Surface3d_ptr const& out = c.getResult();
    ASSERT_EQ(out.size(), 9u);
    EXPECT_EQ(out[0].operator->(), original.operator->());
    const double u[] = {0.0, 0.3, 0.7, 1.0};
    const double v[] = {0.0, 0.2, 0.6, 1.0};
    // U0V0, U2V2, U2V1, U2V0, U1V2, U1V1, U1V0, U0V2, U0V1.
    const int bands[9][2] = {{0, 0}, {2, 2}, {2, 1}, {2, 0}, {1, 2}, {1, 1}, {1, 0}, {0, 2}, {0, 1}};
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    // The band table gives the place of each output in the grid. For k = 4 it holds {1, 2}, so
    // out[4] must cover U [0.3, 0.7] and V [0.6, 1].
    for (std::size_t k = 0; k < 9; ++k) {
        SCOPED_TRACE(k);
        const QEL_NurbsSurface3d_ptr part = nurbs(out[k]);
        ASSERT_TRUE(part.IsValid());
        const int bu = bands[k][0];
        const int bv = bands[k][1];
        EXPECT_NEAR(part->getDomain(QEL_PARAM_U)[0], u[bu], 1e-15);
        EXPECT_NEAR(part->getDomain(QEL_PARAM_U)[1], u[bu + 1], 1e-15);
        EXPECT_NEAR(part->getDomain(QEL_PARAM_V)[0], v[bv], 1e-15);
        EXPECT_NEAR(part->getDomain(QEL_PARAM_V)[1], v[bv + 1], 1e-15);
        for (int n = 0; n < 20; ++n) {
            // The parameters are drawn inside the band and used unchanged on both surfaces: a band
            // keeps the parameterization of the patch it was cut from, so equal parameters must
            // give equal points.
            const double a = u[bu] + (u[bu + 1] - u[bu]) * unit(rng);
            const double b = v[bv] + (v[bv + 1] - v[bv]) * unit(rng);
            EXPECT_LT(part->getPointAt(a, b).Dist(copy.getPointAt(a, b)), 1e-12);
        }
    }
}

TEST(ProfileSurfaceCreatorRun, PostProcessWithoutCutsOrWithBadInput)
{
    QEL_ListOfDouble params[2];
    params[1].Append(0.5);
    struct Case {
        bool split[2];
        bool addU;
        std::size_t expected;
    };
    // Flags with empty lists, u only with parameters in both lists, a parameter split rejects.
    const Case cases[] = {{{true, false}, false, 1}, {{true, false}, true, 2}, {{false, false}, true, 1}};
    // A cut needs both its flag and a usable parameter. In the second case u is cut at 0.5, while
    // 7.0 lies outside the domain [0, 1] and adds nothing, and the v parameter is ignored because
    // its flag is off: two surfaces. With both flags off the same lists leave the single input
    // surface.
    for (Case const& cs : cases) {
        QEL_ListOfDouble p[2];
        if (cs.addU) {
            p[0].Append(0.5);
            p[0].Append(7.0);
            p[1] = params[1];
        }
        QEL_Surface3d_ptr s = bicubic();
        Creator c;
        c.post_process(s, cs.split, p);
        EXPECT_EQ(c.getResult().size(), cs.expected);
    }
    // A null surface and a default constructed, invalid one are both dropped without a result. The
    // flag and parameter pointers may be null in these calls.
    Creator c;
    QEL_Surface3d_ptr none;
    c.post_process(none, nullptr, nullptr);
    QEL_Surface3d_ptr invalid;
    invalid.Create(new QEL_NurbsSurface3d());
    c.post_process(invalid, nullptr, nullptr);
    EXPECT_EQ(c.getResult().size(), 0u);
}

namespace {
// The largest distance from a dense sample of the creator's results to the piece.
double bruteDeviation(Creator const& c, QEL_Surface3d_ptr const& piece, int along = 30)
{
    // Measures in one direction, from the results to the piece, with five samples across and along
    // + 1 samples in u. A long rail needs a larger along, or the peaks between two samples are
    // missed. As with the cylinder, no results give 0.
    double worst = 0.0;
    const ListOfQEL_Surface3d_ptr results = c.getResult();
    for (QEL_Surface3d_ptr const& s : results.Vector()) {
        const QEL_Interval du = s->getDomain(QEL_PARAM_U);
        const QEL_Interval dv = s->getDomain(QEL_PARAM_V);
        for (int i = 0; i <= along; ++i) {
            for (int j = 0; j <= 4; ++j) {
                const QEL_3dPoint p =
                    s->getPointAt(du[0] + du.getLength() * i / along, dv[0] + dv.getLength() * j / 4.0);
                QEL_3dPoint foot;
                double dist = QEL_UNSET;
                QEL_DistUtils::closestPoint(p, piece, foot, nullptr, &dist, nullptr);
                worst = std::max(worst, dist);
            }
        }
    }
    return worst;
}

// A symmetric planar cubic rail about x = 0 with a horizontal profile in that plane at its middle.
void symmetricSweep(Creator& c)
{
    c.setRailCurve(one(cubic({QEL_3dPoint(-4, 0, 0), QEL_3dPoint(-2, 3, 0), QEL_3dPoint(2, 3, 0), QEL_3dPoint(4, 0, 0)})));
    // The rail is a single Bezier span, so at its middle the weights 1, 3, 3, 1 over 8 give x =
    // (-4 - 6 + 6 + 4) / 8 = 0 and y = (9 + 9) / 8 = 2.25. The profile therefore starts exactly on
    // the rail.
    c.setProfileCurve(one(line(QEL_3dPoint(0, 2.25, 0), QEL_3dPoint(0, 3.25, 0.5))), false, QEL_3dPoint(0, 2.25, 0));
    c.setProfileTravel(Creator::Native);
    // A test that wants another tolerance has to set it after this function, which would otherwise
    // overwrite it.
    c.setDeviationTolerance(1e-4);
}
} // namespace

TEST(ProfileSurfaceCreatorRun, NativeHelixMeetsTheToleranceByBruteForce)
{
    // Half a turn of a narrow helix at 1e-4 keeps the number of refinements small enough for a
    // quick test.
    QEL_Helix3d_ptr helix;
    helix.Create(new QEL_Helix3d(QEL_3dPoint(0.5, 0, 0), QEL_Line3d(QEL_3dPoint::Origin, QEL_3dVector::ZAxis), 0.1,
                                 0.0, kPi));
    Creator c;
    c.setRailCurve(one(QEL_Curve3d_ptr(helix)));
    c.setProfileCurve(one(cubic({QEL_3dPoint(0.5, 0, 0), QEL_3dPoint(0.45, 0, 0.06), QEL_3dPoint(0.4, 0, 0.06),
                                 QEL_3dPoint(0.38, 0, 0)})),
                      false, QEL_3dPoint(0.5, 0, 0));
    c.setProfileTravel(Creator::Native);
    c.setDeviationTolerance(1e-4);
    ASSERT_TRUE(c.run());
    const double reported = c.getResultDeviation(nullptr, nullptr);
    // Code 15 means that refinement stopped before the tolerance was met; the run still succeeds,
    // so the tolerance can be demanded only when the code is absent.
    if (!hasCode(c, 15)) {
        EXPECT_LE(reported, 1e-4);
    }
    const double brute = bruteDeviation(c, QEL_Surface3d_ptr(c.getPieces()[0]));
    // The reported and the sampled deviation come from different sample points, so they agree only
    // roughly. Checking a factor of 2 both ways catches a report that is too small as well as one
    // that is too large, and the 1e-9 absorbs rounding when both are nearly zero.
    EXPECT_LE(brute, 2.0 * reported + 1e-9);
    EXPECT_LE(reported, 2.0 * brute + 1e-9);
}

TEST(ProfileSurfaceCreatorRun, HelixRailWithASegmentProfileReportsItsTrueDeviation)
{
    // A full turn of radius 5 rising 0.4 per radian, the profile the radial segment to radius 6:
    // the result is linear across the rail, and its reported deviation must be the one a brute
    // force measure finds, within the tolerance unless the run says it could not refine further.
    QEL_Helix3d_ptr helix;
    helix.Create(new QEL_Helix3d(QEL_3dPoint(5, 0, 0), QEL_Line3d(QEL_3dPoint::Origin, QEL_3dVector::ZAxis), 0.4,
                                 0.0, 2 * kPi));
    Creator c;
    c.setRailCurve(one(QEL_Curve3d_ptr(helix)));
    c.setProfileCurve(one(line(QEL_3dPoint(5, 0, 0), QEL_3dPoint(6, 0, 0))), false, QEL_3dPoint(5, 0, 0));
    c.setProfileTravel(Creator::Native);
    c.setDeviationTolerance(1e-5);
    ASSERT_TRUE(c.run());
    const double reported = c.getResultDeviation(nullptr, nullptr);
    if (!hasCode(c, 15)) {
        EXPECT_LE(reported, 1e-5);
    }
    // With 200 steps over the full turn instead of 30, the sampled maximum is close enough to the
    // true one to narrow the allowed factor from 2 to 1.1.
    const double brute = bruteDeviation(c, QEL_Surface3d_ptr(c.getPieces()[0]), 200);
    EXPECT_LE(brute, 1.1 * reported + 1e-9);
    EXPECT_LE(reported, 1.1 * brute + 1e-9);
}

TEST(ProfileSurfaceCreatorRun, ZeroTolerancesKeepTheAdaptedKnotVectors)
{
    Creator c;
    symmetricSweep(c);
    // A zero tolerance switches refinement off instead of asking for an exact fit, so the result
    // must carry the knot vectors that the piece proposes for fitting, in both directions.
    c.setDeviationTolerance(0.0);
    ASSERT_TRUE(c.run());
    ASSERT_EQ(c.getResult().size(), 1u);
    const QEL_NurbsSurface3d_ptr s = nurbs(c.getResult()[0]);
    ASSERT_TRUE(s.IsValid());
    for (QEL_ParamDirection d : {QEL_PARAM_U, QEL_PARAM_V}) {
        QEL_KnotVector fit = c.getPieces()[0]->getFitKnotVector(d);
        EXPECT_TRUE(s->getKnotVector(d).isEqual(fit, 1e-12)) << d;
    }
}

TEST(ProfileSurfaceCreatorRun, SymmetricSweepRefinesSymmetrically)
{
    // Symmetry has to hold both for knots placed where the refinement wants them and for equally
    // spaced ones.
    for (bool equally : {false, true}) {
        SCOPED_TRACE(equally);
        Creator c;
        symmetricSweep(c);
        c.setAddEquallySpacedKnots(equally);
        ASSERT_TRUE(c.run());
        ASSERT_EQ(c.getResult().size(), 1u);
        const QEL_NurbsSurface3d_ptr s = nurbs(c.getResult()[0]);
        ASSERT_TRUE(s.IsValid());
        QEL_KnotVector const& ku = s->getKnotVector(QEL_PARAM_U);
        // Proves that knots were added at all; without this the symmetry check could pass on the
        // unrefined vector.
        EXPECT_GT(ku.getSpanCount(), c.getPieces()[0]->getFitKnotVector(QEL_PARAM_U).getSpanCount());
        EXPECT_TRUE(ku.isSymmetric(1e-9));
        EXPECT_LE(c.getResultDeviation(nullptr, nullptr), 1e-4);
    }
}

TEST(ProfileSurfaceCreatorRun, ShortEdgeToleranceStopsTheFirstRefinement)
{
    Creator c;
    symmetricSweep(c);
    c.setDeviationTolerance(1e-9);
    // The rail's control polygon is about 11.2 long, so an edge limit of 100 forbids any
    // subdivision, while the deviation tolerance of 1e-9 asks for it. The limit wins: run()
    // succeeds, reports code 15 alone and leaves the u knots as they were, with the deviation
    // still above the tolerance.
    c.setShortEdgeTolerance(100.0);
    ASSERT_TRUE(c.run());
    EXPECT_EQ(c.getResult().size(), 1u);
    EXPECT_EQ(codes(c), std::vector<int>{15});
    const QEL_NurbsSurface3d_ptr s = nurbs(c.getResult()[0]);
    EXPECT_EQ(s->getKnotVector(QEL_PARAM_U), c.getPieces()[0]->getFitKnotVector(QEL_PARAM_U));
    EXPECT_GT(c.getResultDeviation(nullptr, nullptr), 1e-9);
}

TEST(ProfileSurfaceCreatorRun, FailedRunLeavesNoResults)
{
    Creator c;
    quarterCylinder(c);
    ASSERT_TRUE(c.run());
    // reset() takes the profile away but not the finished surface. The next run() clears the old
    // results and the deviation before it fails with code 3 for the missing profile, so a caller
    // never reads surfaces of an earlier run after a failure.
    c.reset();
    EXPECT_EQ(c.getResult().size(), 1u);
    EXPECT_FALSE(c.run());
    EXPECT_EQ(c.getResult().size(), 0u);
    EXPECT_EQ(c.getResultDeviation(nullptr, nullptr), 0.0);
    EXPECT_EQ(codes(c), std::vector<int>{3});
}

TEST(ProfileSurfaceCreatorRun, OriginalParameterizationGivesMeetingSubPatches)
{
    Creator c;
    c.setOriginalParameterization(true, false);
    ListOfQEL_Curve3d_ptr rail;
    rail.Append(cubic({QEL_3dPoint(0, 0, 0), QEL_3dPoint(1, 1, 0), QEL_3dPoint(2, 1, 0), QEL_3dPoint(3, 0, 0)}));
    rail.Append(cubic({QEL_3dPoint(3, 0, 0), QEL_3dPoint(4, -1, 0), QEL_3dPoint(5, -1, 0), QEL_3dPoint(6, 0, 0)}));
    // The three curves join without a kink: both sides run along (1, -1) at (3, 0, 0) and along
    // (1, 1) at (6, 0, 0). The split into three patches thus comes from the link and force
    // settings below, not from corners in the rail.
    rail.Append(cubic({QEL_3dPoint(6, 0, 0), QEL_3dPoint(7, 1, 0), QEL_3dPoint(8, 2, 0), QEL_3dPoint(10, 0, 0)}));
    c.setRailCurve(rail);
    c.setProfileCurve(one(cubic({QEL_3dPoint(0, 0, 0), QEL_3dPoint(0, 0.5, 1), QEL_3dPoint(0, -0.5, 2),
                                 QEL_3dPoint(0, 0, 3)})),
                      false, QEL_3dPoint(0, 0, 0));
    // Without refinement no knots are added, which is what lets the single span and the four
    // control points of each input survive into its patch.
    c.setDeviationTolerance(0.0);
    c.setSplitAtLinks(true, false);
    c.setForceSplitting(true, false);
    ASSERT_TRUE(c.run());
    const ListOfQEL_Surface3d_ptr results = c.getResult();
    ASSERT_EQ(results.size(), 3u);
    const QEL_Interval rd = c.getRailCurve()->getDomain();
    // Carries the end of one patch's u domain to the start of the next. Together with the check
    // after the loop this shows that the patches tile the rail's domain in order, with neither gap
    // nor overlap.
    double start = rd[0];
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const QEL_NurbsSurface3d_ptr s = nurbs(results[i]);
        ASSERT_TRUE(s.IsValid());
        // Each input curve is one cubic Bezier span.
        EXPECT_EQ(s->getKnotVector(QEL_PARAM_U).getSpanCount(), 1u);
        EXPECT_EQ(s->getKnotVector(QEL_PARAM_U).getControlPointCount(), 4u);
        EXPECT_NEAR(s->getDomain(QEL_PARAM_U)[0], start, 1e-12);
        start = s->getDomain(QEL_PARAM_U)[1];
        if (i == 0)
            continue;
        const QEL_NurbsSurface3d_ptr prev = nurbs(results[i - 1]);
        const QEL_Interval dv = s->getDomain(QEL_PARAM_V);
        for (int k = 0; k <= 10; ++k) {
            const double v = dv[0] + dv.getLength() * k / 10.0;
            // Neighbouring patches are evaluated on their shared border at the same v, so the
            // borders must agree in parameterization and not just in shape.
            EXPECT_LT(prev->getPointAt(prev->getDomain(QEL_PARAM_U)[1], v).Dist(s->getPointAt(s->getDomain(QEL_PARAM_U)[0], v)),
                      1e-9);
        }
    }
    EXPECT_NEAR(start, rd[1], 1e-12);
}

TEST(ProfileSurfaceCreatorRun, TouchCurveKnotVectorsChainAcrossBands)
{
    // The nine bands of a split result chain into three u knot vectors.
    QEL_Surface3d_ptr s = bicubic();
    bool split[2] = {true, true};
    QEL_ListOfDouble params[2];
    params[0].Append(0.3);
    params[0].Append(0.7);
    // Two cuts in u and one in v make 3 x 2 = 6 bands. Bands lying side by side in v repeat the
    // same u range, and chaining has to count each range once to end up with three knot vectors.
    params[1].Append(0.5);
    Creator c;
    c.post_process(s, split, params);
    ListOfQEL_KnotVector chain;
    qel_detail::chainKnotVectors(c.getResult(), chain);
    ASSERT_EQ(chain.size(), 3u);
    const double ends[] = {0.0, 0.3, 0.7, 1.0};
    for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_NEAR(chain[k].getDomain()[0], ends[k], 1e-15);
        EXPECT_NEAR(chain[k].getDomain()[1], ends[k + 1], 1e-15);
    }

    // Degrees 3 and 4 put together at degree 4 over a range across their join.
    ListOfQEL_KnotVector two;
    two.Append(QEL_KnotVector(3, 5, QEL_Interval(0, 1), true));
    two.Append(QEL_KnotVector(4, 5, QEL_Interval(1, 2), true));
    QEL_KnotVector kv;
    // The range begins inside the first vector and ends inside the second. The result takes the
    // higher degree, 4, is cut to [0.25, 1.75] and must keep the join at 1.0 as a knot.
    ASSERT_TRUE(qel_detail::rangeKnotVector(two, QEL_Interval(0.25, 1.75), kv));
    EXPECT_EQ(kv.getDegree(), 4u);
    EXPECT_NEAR(kv.getDomain()[0], 0.25, 1e-12);
    EXPECT_NEAR(kv.getDomain()[1], 1.75, 1e-12);
    EXPECT_NE(kv.getKnotValueMultiplicity(1.0), 0u);
    EXPECT_TRUE(kv.isValid(false));
    // A range that meets no chained knot vector gives none.
    EXPECT_FALSE(qel_detail::rangeKnotVector(two, QEL_Interval(3, 4), kv));
    EXPECT_FALSE(qel_detail::rangeKnotVector(two, QEL_Interval(), kv));
    EXPECT_FALSE(qel_detail::rangeKnotVector(ListOfQEL_KnotVector(), QEL_Interval(0, 1), kv));
}

// Both touch curve flags are switched on, yet the parallel travel of the quarter cylinder has no
// target surface to touch, so both lists stay empty and the run is not disturbed.
TEST(ProfileSurfaceCreatorRun, TouchCurvesOnlyForTargetSurfaceTravel)
{
    Creator c;
    quarterCylinder(c);
    c.setTouchCurveCreation(true);
    c.setTargetTouchCurveCreation(true);
    ASSERT_TRUE(c.run());
    EXPECT_EQ(c.getResultTouchCurves().size(), 0u);
    EXPECT_EQ(c.getResultTargetTouchCurves().size(), 0u);
}

TEST(ProfileSurfaceCreatorRun, ClosedRailOnInputCurvesIsNotCyclic)
{
    Creator c;
    c.setOriginalParameterization(true, false);
    ListOfQEL_Curve3d_ptr rail;
    rail.Append(arc(0.0, 5.0, 0.0, kPi, 0.0, 1.0));
    // The second half circle leads back to (5, 0, 0), which closes the rail. Each patch still has
    // to end in clamped knots, since it covers only its own half.
    rail.Append(arc(0.0, 5.0, kPi, 2.0 * kPi, 1.0, 2.0));
    c.setRailCurve(rail);
    c.setProfileCurve(one(line(QEL_3dPoint(5, 0, 0), QEL_3dPoint(5, 0, 2))), false, QEL_3dPoint(5, 0, 0));
    c.setDeviationTolerance(0.0);
    c.setSplitAtLinks(true, false);
    c.setForceSplitting(true, false);
    ASSERT_TRUE(c.run());
    const ListOfQEL_Surface3d_ptr results = c.getResult();
    ASSERT_EQ(results.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        const QEL_NurbsSurface3d_ptr s = nurbs(results[i]);
        ASSERT_TRUE(s.IsValid());
        EXPECT_TRUE(s->getKnotVector(QEL_PARAM_U).isClampedKnotVector(QEL_CURVE_BOTH_ENDS)) << i;
    }
    // Refinement is off, so a bound this tight can be met only if the patches reproduce the
    // circles instead of approximating them.
    EXPECT_LT(cylinderDeviation(c), 1e-9);
}

namespace {

// A straight profile standing on the rail along x, turned about the rail until its end touches
// the plane z = 0.6.
TEST(ProfileSurfaceCreatorRun, TouchCurvesLieOnTheTargetSurface)
{
    Creator c;
    c.setRailCurve(one(line(QEL_3dPoint(0, 0, 0), QEL_3dPoint(4, 0, 0))));
    c.setProfileCurve(one(line(QEL_3dPoint(0, 0, 0), QEL_3dPoint(0, 1, 0))), false, QEL_3dPoint(0, 0, 0));
    QEL_NurbsSurface3d_ptr plane;
    // The plane spans x from -1 to 5 and y from -2 to 2, more than the rail's 0 to 4 and the
    // profile's reach of 1, so the contact cannot run off its border.
    plane.Create(new QEL_NurbsSurface3d(QEL_3dPoint(-1, -2, 0.6), QEL_3dPoint(5, -2, 0.6), QEL_3dPoint(5, 2, 0.6),
                                        QEL_3dPoint(-1, 2, 0.6), QEL_Interval(0.0, 1.0), QEL_Interval(0.0, 1.0)));
    ListOfQEL_Surface3d_ptr targets;
    targets.Append(QEL_Surface3d_ptr(plane));
    c.setTargetSurface(targets);
    // The profile's free end is the point that has to reach the target while the profile turns
    // about the rail.
    c.setProfilePoint(QEL_3dPoint(0, 1, 0));
    c.setProfileTravel(Creator::RotateSurface);
    c.setTouchCurveCreation(true);
    c.setTargetTouchCurveCreation(true);
    ASSERT_TRUE(c.run()) << ::testing::PrintToString(codes(c));
    ListOfQEL_Curve3d_ptr touch = c.getResultTouchCurves();
    ASSERT_GE(touch.size(), 1u) << ::testing::PrintToString(codes(c));
    for (QEL_Curve3d_ptr const& t : touch.Vector()) {
        const QEL_Interval d = t->getDomain();
        for (int k = 0; k <= 10; ++k) {
            const QEL_3dPoint p = t->getPointAt(d.getValueAtBarycentricCoordinate(k / 10.0));
            // The end moves on a circle of radius 1 about the x axis. At height 0.6 its y is 0.8
            // or -0.8, as 0.36 + 0.64 = 1, so both checks together fix the touch curve up to the
            // side it lies on.
            EXPECT_NEAR(p.z, 0.6, 1e-3);
            EXPECT_NEAR(std::hypot(p.y, p.z), 1.0, 1e-3) << "the profile's end, turned about the rail";
        }
    }
    // The curves on the targets are grouped in an outer list, which has one entry here for the one
    // target surface.
    ASSERT_EQ(c.getResultTargetTouchCurves().size(), 1u);
    EXPECT_GE(c.getResultTargetTouchCurves()[0].size(), 1u);
}

} // namespace
