/*
 * Runs the blend creator on closed and open curve chains and checks what it reports: patches,
 * control grids, star points with their normals and hole indices, and base faces. Input and
 * options are set first, then run() is called, and only then do the getters hold results; a failed
 * run leaves them empty. The curves are chained into loops, and the shape of a loop together with
 * the single flag decides how it is filled, so tests check the counts before the geometry.
 * Settings persist between runs of one creator, while results are replaced. The index permutation
 * is tested separately, through an access struct.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <limits>
#include <vector>

#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/operators/MultiBlendCreator.h"
#include "qel/surfacecurves/CurveSetStrip.h"
#include "qel/topology/Face.h"
#include "MultiBlendTestCurves.h"
#include "support/PointLists.h"

// Forwards to the creator's static permutation helper. It stands outside the unnamed namespace, so
// its name has external linkage and can be referred to from other headers. The template lets a
// test choose the list type.
struct QEL_MultiBlendCreatorTestAccess {
    template <class List>
    static void reorder(QEL_ListOfSizeType const& indices, List& list)
    {
        QEL_MultiBlendCreator::reorderByIndices(indices, list);
    }
};

namespace {

using namespace qel_test::multiblend;
using qel_test::listOf;

// The case table below fills this by position, so a change in the order of the fields silently
// changes the meaning of its numbers.
struct Counts {
    std::size_t patches, stars, triangles, rectangles;
};

Counts countsOf(QEL_MultiBlendCreator const& creator)
{
    return {creator.getResult().size(), creator.getResultStarPositions().size(),
            creator.getResultTriangleGrids().size(), creator.getResultRectangleGrids().size()};
}

// The lists are checked one by one because they are filled separately: a failed run could clear
// the patches and still leave star points or grids behind.
void expectEmptyResults(QEL_MultiBlendCreator const& creator)
{
    EXPECT_EQ(creator.getResult().size(), 0u);
    EXPECT_EQ(creator.getResultFaces().size(), 0u);
    EXPECT_EQ(creator.getResultRectangleGrids().size(), 0u);
    EXPECT_EQ(creator.getResultTriangleGrids().size(), 0u);
    EXPECT_EQ(creator.getResultStarPositions().size(), 0u);
    EXPECT_EQ(creator.getResultStarNormals().size(), 0u);
    EXPECT_EQ(creator.getResultStarHoleIndices().size(), 0u);
}

// The order of the points does not matter, and a distance equal to the tolerance still counts as a
// hit.
bool hasPoint(std::vector<QEL_3dPoint> const& points, QEL_3dPoint const& p, double tol)
{
    for (auto const& q : points)
        if (q.Dist(p) <= tol)
            return true;
    return false;
}

std::vector<QEL_3dPoint> domainCorners(QEL_Surface3d_ptr const& s)
{
    // The order goes round the domain: (u min, v min), (u max, v min), (u max, v max), (u min, v
    // max). Tests rely on it, taking index 0 as the star point of a sector and index 2 as the
    // corner opposite to it.
    const QEL_Interval u = s->getDomain(QEL_PARAM_U);
    const QEL_Interval v = s->getDomain(QEL_PARAM_V);
    return {s->getPointAt(u[0], v[0]), s->getPointAt(u[1], v[0]), s->getPointAt(u[1], v[1]),
            s->getPointAt(u[0], v[1])};
}

// Largest |z| and largest distance from the z axis over a 9 x 9 sample of the patch.
void sampleExtent(QEL_Surface3d_ptr const& s, double& maxZ, double& maxRadius)
{
    // The maxima are only ever raised, never reset, so a caller starts them at 0 and can gather
    // several patches in one pair.
    const QEL_Interval u = s->getDomain(QEL_PARAM_U);
    const QEL_Interval v = s->getDomain(QEL_PARAM_V);
    for (int i = 0; i <= 8; ++i)
        for (int j = 0; j <= 8; ++j) {
            // The barycentric values i / 8 run from 0 to 1, so the sample includes the patch's
            // borders and, at i = 4, its middle, whatever the domain is.
            const QEL_3dPoint p =
                s->getPointAt(u.getValueAtBarycentricCoordinate(i / 8.0), v.getValueAtBarycentricCoordinate(j / 8.0));
            maxZ = std::max(maxZ, std::fabs(p.z));
            maxRadius = std::max(maxRadius, std::hypot(p.x, p.y));
        }
}

} // namespace

TEST(MultiBlendCreator, GettersAreEmptyBeforeARunAndAfterAFailedOne)
{
    QEL_MultiBlendCreator creator;
    expectEmptyResults(creator);
    EXPECT_FALSE(creator.run());
    expectEmptyResults(creator);

    // A successful run, then an input that fails: the first results are gone.
    creator.setInputCurves(polygon(kSquare));
    ASSERT_TRUE(creator.run());
    // An empty list replaces the square, so the next run has nothing to fill and must also drop
    // what the first one left.
    creator.setInputCurves(ListOfQEL_Curve3d_ptr());
    EXPECT_FALSE(creator.run());
    expectEmptyResults(creator);
}

TEST(MultiBlendCreator, SingleSquareIsOneRectangleThroughItsCorners)
{
    QEL_MultiBlendCreator creator;
    // The single flag is left alone here. That one patch comes out, and not four sectors, shows
    // that the single fill is the default.
    creator.setInputCurves(polygon(kSquare));
    ASSERT_TRUE(creator.run());
    const ListOfQEL_Surface3d_ptr result = creator.getResult();
    ASSERT_EQ(result.size(), 1u);
    const std::vector<QEL_3dPoint> corners = domainCorners(result[0]);
    for (auto const& c : kSquare)
        EXPECT_TRUE(hasPoint(corners, c, 1e-9)) << c.x << " " << c.y;

    ASSERT_EQ(creator.getResultStarPositions().size(), 1u);
    EXPECT_LE(creator.getResultStarPositions()[0].Dist(QEL_3dPoint(0.5, 0.5, 0)), 1e-9);
    const QEL_3dVector normal = creator.getResultStarNormals()[0];
    // Only the direction up to its sign is checked, so the normal may point to either side of the
    // square.
    EXPECT_NEAR(std::fabs(normal.z), 1.0, 1e-9);
    EXPECT_EQ(creator.getResultStarHoleIndices()[0], 0u);
    // The grid is the patch's own net; no triangles and no base face.
    ASSERT_EQ(creator.getResultRectangleGrids().size(), 1u);
    MatrixOfQEL_3dPoint net;
    // The control net is read back from the patch and compared exactly, without a tolerance, since
    // the reported grid has to hold the same points.
    ASSERT_TRUE(QEL_NurbsSurface3d_ptr(result[0])->getControlPoints(net));
    EXPECT_TRUE(net == creator.getResultRectangleGrids()[0]);
    EXPECT_EQ(creator.getResultTriangleGrids().size(), 0u);
    EXPECT_EQ(creator.getResultFaces().size(), 0u);

    // A second run replaces the results instead of adding to them.
    ASSERT_TRUE(creator.run());
    EXPECT_EQ(creator.getResult().size(), 1u);
    EXPECT_EQ(creator.getResultStarPositions().size(), 1u);
}

TEST(MultiBlendCreator, StarOfTheSquareMeetsInOneCentreAndReachesEveryCorner)
{
    QEL_MultiBlendCreator creator;
    creator.setInputCurves(polygon(kSquare));
    creator.setSingle(false);
    ASSERT_TRUE(creator.run());
    const ListOfQEL_Surface3d_ptr result = creator.getResult();
    // The star has one sector per side of the hole, and each has its own rectangle grid.
    ASSERT_EQ(result.size(), 4u);
    EXPECT_EQ(creator.getResultRectangleGrids().size(), 4u);
    ASSERT_EQ(creator.getResultStarPositions().size(), 1u);
    const QEL_3dPoint centre = creator.getResultStarPositions()[0];
    std::vector<QEL_3dPoint> outer;
    for (std::size_t i = 0; i < result.size(); ++i) {
        const std::vector<QEL_3dPoint> c = domainCorners(result[i]);
        // Each sector starts at the star point and ends in a corner of the square.
        EXPECT_LE(c[0].Dist(centre), 1e-9);
        // Index 2 is the corner diagonally opposite the star point. The sectors may come in any
        // order, so the corners are collected first and searched afterwards.
        outer.push_back(c[2]);
    }
    for (auto const& c : kSquare)
        EXPECT_TRUE(hasPoint(outer, c, 1e-9)) << c.x << " " << c.y;
    // By symmetry the estimated centre is the square's middle.
    EXPECT_LE(centre.Dist(QEL_3dPoint(0.5, 0.5, 0)), 1e-9);
}

TEST(MultiBlendCreator, EachFillCaseYieldsItsPatchesGridsAndStarPoints)
{
    struct Case {
        const char* name;
        ListOfQEL_Curve3d_ptr curves;
        bool single;
        Counts expected;
    };
    // The counts are patches, stars, triangles, rectangles. A triangle grid stands for three
    // patches and a rectangle grid for one: the drop gives 2 * 3 + 1 = 7, the single eye 2 * 3 =
    // 6. The ring is the exception, with five patches but four grids. The pentagon has the single
    // flag set and still becomes a star.
    const Case cases[] = {
        {"ring", curvesOf({circle()}), true, {5, 4, 0, 5}},
        {"drop", drop(), true, {7, 1, 2, 1}},
        {"single eye", eye(), true, {6, 2, 2, 0}},
        {"eye", eye(), false, {4, 2, 0, 4}},
        {"single triangle", regularPolygon(3), true, {3, 1, 1, 0}},
        {"triangle star", regularPolygon(3), false, {3, 1, 0, 3}},
        {"single rectangle", polygon(kSquare), true, {1, 1, 0, 1}},
        {"pentagon star", regularPolygon(5), true, {5, 1, 0, 5}},
        {"hexagon star", regularPolygon(6), false, {6, 1, 0, 6}},
    };
    for (auto const& c : cases) {
        QEL_MultiBlendCreator creator;
        creator.setInputCurves(c.curves);
        creator.setSingle(c.single);
        ASSERT_TRUE(creator.run()) << c.name;
        const Counts got = countsOf(creator);
        EXPECT_EQ(got.patches, c.expected.patches) << c.name;
        EXPECT_EQ(got.stars, c.expected.stars) << c.name;
        EXPECT_EQ(got.triangles, c.expected.triangles) << c.name;
        EXPECT_EQ(got.rectangles, c.expected.rectangles) << c.name;
        // Normals run parallel to the star positions, so both lists must have the same length in
        // each case.
        EXPECT_EQ(creator.getResultStarNormals().size(), got.stars) << c.name;
        // Every fill here is planar and stays within the hole's reach.
        double maxZ = 0, maxRadius = 0;
        const ListOfQEL_Surface3d_ptr result = creator.getResult();
        for (std::size_t i = 0; i < result.size(); ++i)
            sampleExtent(result[i], maxZ, maxRadius);
        EXPECT_LE(maxZ, 1e-9) << c.name;
        // The bound is coarse on purpose of covering all the shapes in the table; it catches
        // patches that run far out of the hole, not small deviations.
        EXPECT_LE(maxRadius, 3.0) << c.name;
    }
}

TEST(MultiBlendCreator, RingPatchesFillTheDiskAndShareItsBoundary)
{
    QEL_MultiBlendCreator creator;
    creator.setInputCurves(curvesOf({circle()}));
    ASSERT_TRUE(creator.run());
    const ListOfQEL_Surface3d_ptr result = creator.getResult();
    ASSERT_EQ(result.size(), 5u);
    double maxZ = 0, maxRadius = 0;
    for (std::size_t i = 0; i < result.size(); ++i)
        sampleExtent(result[i], maxZ, maxRadius);
    EXPECT_LE(maxZ, 1e-9);
    // The quarters are polynomial, so they only approximate the rational circle.
    EXPECT_LE(maxRadius, 1.03);
    // The four star points are the quarters' (u min, v min) corners, inside the disk.
    const ListOfQEL_3dPoint stars = creator.getResultStarPositions();
    ASSERT_EQ(stars.size(), 4u);
    // The first four patches are the quarters, in the order of the star points. The fifth patch
    // has no star point of its own and is left out.
    for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_LE(domainCorners(result[k])[0].Dist(stars[k]), 1e-12);
        EXPECT_LT(std::hypot(stars[k].x, stars[k].y), 1.0);
    }
}

TEST(MultiBlendCreator, OpenChainsGiveNothingAndConsumeNoHoleIndex)
{
    QEL_MultiBlendCreator creator;
    creator.setInputCurves(polygon(kSquare, false));
    EXPECT_FALSE(creator.run());
    expectEmptyResults(creator);

    // An open chain among two closed ones: the holes are numbered 0 and 1.
    ListOfQEL_Curve3d_ptr curves = polygon({{5, 0, 0}, {6, 0, 0}, {6, 1, 0}}, false);
    for (auto const& square : {polygon(kSquare), regularPolygon(5, QEL_3dPoint(0, 5, 0))})
        for (std::size_t i = 0; i < square.size(); ++i)
            curves.Append(square[i]);
    creator.setInputCurves(curves);
    ASSERT_TRUE(creator.run());
    const QEL_ListOfSizeType holes = creator.getResultStarHoleIndices();
    ASSERT_EQ(holes.size(), 2u);
    // The indices are unsigned, so a sum of 1 means one is 0 and the other 1. The test does not
    // depend on which hole is found first.
    EXPECT_EQ(holes[0] + holes[1], 1u);
    // The square gives one patch and the pentagon a star of five. The open chain adds none and
    // does not make the run fail.
    EXPECT_EQ(creator.getResult().size(), 6u);
}

TEST(MultiBlendCreator, SmoothHalvesJoinIntoOneRing)
{
    // Two halves of a circle meet tangentially at both joints: chained, they are one ring.
    const double w = std::sqrt(0.5);
    std::vector<QEL_Curve3d_ptr> halves;
    // The factor -1 mirrors the half through the origin: the first runs from (1, 0) over (0, 1) to
    // (-1, 0), the second from there over (0, -1) back to (1, 0). They join head to tail in one
    // sense of rotation.
    for (double s : {1.0, -1.0}) {
        const ListOfQEL_3dPoint net =
            qel_test::points3({{s, 0, 0}, {s, s, 0}, {0, s, 0}, {-s, s, 0}, {-s, 0, 0}});
        const QEL_ListOfDouble weights = qel_test::doubles({1, w, 1, w, 1});
        QEL_Curve3d_ptr half;
        // Each half is two quadratic quarter arcs, joined at the double knot 0.5. The weight
        // sqrt(0.5) = cos 45 degrees on the tangent corners makes the arcs exactly circular. Five
        // points of degree 2 take 5 + 2 - 1 = 6 knots in this form, without the extra one at each
        // end.
        half.Create(new QEL_NurbsCurve3d(QEL_KnotVector(2, qel_test::doubles({0, 0, 0.5, 0.5, 1, 1})), &net, &weights));
        halves.push_back(half);
    }
    QEL_MultiBlendCreator creator;
    creator.setInputCurves(curvesOf(halves));
    creator.setSingle(false);
    ASSERT_TRUE(creator.run());
    // These are the counts of the single closed circle, although the single flag is off. Were the
    // joints taken for corners, the loop would be filled as a two-sided hole instead.
    EXPECT_EQ(creator.getResult().size(), 5u);
    EXPECT_EQ(creator.getResultStarPositions().size(), 4u);
}

TEST(MultiBlendCreator, FailedHoleKeepsItsIndexAndTheOthersAreFilled)
{
    // Continuities are consumed in chain order: the first hole gets depths no builder takes.
    ListOfQEL_Curve3d_ptr curves = polygon(kSquare);
    const ListOfQEL_Curve3d_ptr second = polygon({{5, 0, 0}, {6, 0, 0}, {6, 1, 0}, {5, 1, 0}});
    for (std::size_t i = 0; i < second.size(); ++i)
        curves.Append(second[i]);
    QEL_MultiBlendCreator creator;
    creator.setInputCurves(curves);
    // The four entries of -1 are used up by the four sides of the first square. The second square
    // finds none left and is filled all the same.
    creator.setContinuity(QEL_ListOfInt(4, -1));
    // One filled hole is enough for the run to succeed.
    ASSERT_TRUE(creator.run());
    EXPECT_EQ(creator.getResult().size(), 1u);
    ASSERT_EQ(creator.getResultStarHoleIndices().size(), 1u);
    // The failed hole has used index 0, so the filled one reports 1. This differs from an open
    // chain, which takes no index.
    EXPECT_EQ(creator.getResultStarHoleIndices()[0], 1u);
    EXPECT_EQ(creator.getResultRectangleGrids().size(), 1u);
}

TEST(MultiBlendCreator, GivenCentreIsTheStarPointAndMissingOnesAreEstimated)
{
    QEL_MultiBlendCreator creator;
    creator.setInputCurves(polygon(kSquare));
    creator.setSingle(false);
    ListOfQEL_3dPoint centres;
    // The height 0.25 sets the given centre apart from the estimated one, which lies in the plane
    // of the square at z = 0.
    centres.Append(QEL_3dPoint(0.5, 0.5, 0.25));
    creator.setStarPositions(centres);
    ASSERT_TRUE(creator.run());
    ASSERT_EQ(creator.getResultStarPositions().size(), 1u);
    EXPECT_LE(creator.getResultStarPositions()[0].Dist(centres[0]), 1e-9);

    // The single rectangle consumes the centre unread.
    creator.setSingle(true);
    ASSERT_TRUE(creator.run());
    EXPECT_LE(creator.getResultStarPositions()[0].Dist(QEL_3dPoint(0.5, 0.5, 0)), 1e-9);
}

TEST(MultiBlendCreator, BaseSubstitutionGivesAFacePerSubstitutingHole)
{
    struct Case {
        const char* name;
        bool single;
        bool given;
        std::size_t faces;
    };
    // The single rectangle takes no base; a given base list is used instead of a derived one.
    const Case cases[] = {{"star", false, false, 1}, {"single", true, false, 0}, {"given", false, true, 0}};
    for (auto const& c : cases) {
        QEL_MultiBlendCreator creator;
        creator.setInputCurves(polygon(kSquare));
        creator.setSingle(c.single);
        creator.setBaseGeometrySubstitution(true);
        if (c.given) {
            ListOfQEL_Geometry3d_ptr base;
            // One empty entry is enough to count as a given list: no base is derived for the hole,
            // so no face is reported although substitution is on.
            base.Append(QEL_Geometry3d_ptr());
            creator.setBaseGeometry(base);
        }
        ASSERT_TRUE(creator.run()) << c.name;
        const ListOfQEL_Face_ptr faces = creator.getResultFaces();
        ASSERT_EQ(faces.size(), c.faces) << c.name;
        if (c.faces == 0)
            continue;
        // The square's base is planar: so is the face's surface and the star on it.
        const QEL_Surface3d_ptr base = faces[0]->getSurface();
        ASSERT_TRUE(base.IsValid());
        double maxZ = 0, maxRadius = 0;
        sampleExtent(base, maxZ, maxRadius);
        EXPECT_LE(maxZ, 1e-9) << c.name;
        // Reset so that the next check judges the patches alone and not the base surface sampled
        // before.
        maxZ = 0;
        const ListOfQEL_Surface3d_ptr result = creator.getResult();
        for (std::size_t i = 0; i < result.size(); ++i)
            sampleExtent(result[i], maxZ, maxRadius);
        EXPECT_LE(maxZ, 1e-9) << c.name;
    }
}

TEST(MultiBlendCreator, GivenSplitPositionsEndTheRingQuarters)
{
    // Code 3 with four positions on the loop away from its quarters: the first is for the seam,
    // the others become the quarters' ends.
    const QEL_Curve3d_ptr loop = smoothLoop();
    ListOfQEL_3dPoint positions;
    // The fractions are a quarter apart but shifted by 0.1, so splits left at 0, 0.25, 0.5 and
    // 0.75 would miss them. The creator receives points, not parameters, and has to find them on
    // the loop itself.
    for (double f : {0.1, 0.35, 0.6, 0.85})
        positions.Append(loop->getPointAt(f));
    QEL_Strip_ptr strip;
    strip.Create(new QEL_CurveSetStrip(loop));
    ListOfQEL_Strip_ptr strips;
    strips.Append(strip);
    QEL_MultiBlendCreator creator;
    creator.setInputStrips(strips);
    // The list holds a single entry, the code 3, for the single hole.
    creator.setSplitDefinition(QEL_ListOfInt(1, 3));
    creator.setSplitPositions(positions);
    ASSERT_TRUE(creator.run());
    const ListOfQEL_Surface3d_ptr result = creator.getResult();
    ASSERT_EQ(result.size(), 5u);
    // Each quarter patch runs between consecutive split positions along the boundary.
    std::vector<QEL_3dPoint> ends;
    // Only the four quarters are gathered. The fifth patch is skipped, so its corners cannot
    // satisfy the search by accident.
    for (std::size_t k = 0; k < 4; ++k) {
        const std::vector<QEL_3dPoint> c = domainCorners(result[k]);
        ends.insert(ends.end(), c.begin(), c.end());
    }
    // The search starts at 1 because position 0 belongs to the seam, which may stay where the loop
    // starts and is tested separately below.
    for (std::size_t k = 1; k < 4; ++k)
        EXPECT_TRUE(hasPoint(ends, positions[k], 1e-6)) << k;
    // A seam that cannot move stays at the loop's start.
    EXPECT_TRUE(hasPoint(ends, positions[0], 1e-6) || hasPoint(ends, loop->getPointAt(0.0), 1e-9));
}

TEST(MultiBlendCreator, BadInputGivesFalseAndEmptyResults)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        ListOfQEL_Curve3d_ptr curves;
        double distance, angle;
    };
    // Three sides of the square and an empty entry: the empty entry must not count as the missing
    // fourth side.
    ListOfQEL_Curve3d_ptr withNull = polygon(kSquare, false);
    withNull.Append(QEL_Curve3d_ptr());
    // Only the first case has a bad tolerance, on a square that can otherwise be filled. The
    // others pass finite tolerances, so there the curves are what makes the run fail.
    const Case cases[] = {
        {"nan distance", polygon(kSquare), nan, 0.0174},
        {"only empty entries", curvesOf({QEL_Curve3d_ptr(), QEL_Curve3d_ptr()}), 0.01, 0.0174},
        {"open with empty entry", withNull, 0.01, 0.0174},
        {"nan point", polygon({{0, 0, 0}, {1, 0, 0}, {nan, 1, 0}}), 0.01, 0.0174},
        {"collapsed", polygon({{1, 1, 1}, {1, 1, 1}, {1, 1, 1}}), 0.01, 0.0174},
    };
    for (auto const& c : cases) {
        QEL_MultiBlendCreator creator;
        creator.setInputCurves(c.curves);
        creator.setTolerances(c.distance, c.angle);
        EXPECT_FALSE(creator.run()) << c.name;
        expectEmptyResults(creator);
    }
    // Builder settings they refuse: false, nothing half-filled.
    QEL_MultiBlendCreator creator;
    creator.setInputCurves(polygon(kSquare));
    // The square itself is good input, so the refusal comes from the degree and is met only when
    // the patches are built.
    creator.setDegree(40);
    EXPECT_FALSE(creator.run());
    expectEmptyResults(creator);
}

TEST(MultiBlendCreator, InputCurvesBecomeStripsAndStripsStayShared)
{
    QEL_Strip_ptr strip;
    strip.Create(new QEL_CurveSetStrip(bezier({{0, 0, 0}, {1, 0, 0}})));
    ListOfQEL_Curve3d_ptr curves = polygon(kSquare);
    // The strip takes the place of one side, passed as an ordinary curve. The single patch below
    // shows that it still chains with the other three.
    curves[0] = QEL_Curve3d_ptr(strip);
    QEL_MultiBlendCreator creator;
    creator.setInputCurves(curves);
    QEL_ListOfInt depths(4, 0);
    creator.setContinuity(depths);
    ASSERT_TRUE(creator.run());
    EXPECT_EQ(creator.getResult().size(), 1u);
    // The depth is read through the test's own handle, so it reflects what the run left on the
    // shared strip.
    EXPECT_EQ(strip->getCrossDerivativeDepth(), 0);
}

TEST(MultiBlendCreator, ReorderByIndicesPermutesFromTheFormerEntries)
{
    // The number is stored in x only, which is enough to tell the entries apart after the
    // permutation.
    auto list = [](std::vector<double> const& xs) {
        std::vector<QEL_3dVector> v;
        for (double x : xs)
            v.push_back(QEL_3dVector(x, 0, 0));
        return listOf<ListOfQEL_3dVector>(v);
    };
    auto indices = [](std::vector<std::size_t> const& is) { return listOf<QEL_ListOfSizeType>(is); };
    struct Case {
        QEL_ListOfSizeType order;
        ListOfQEL_3dVector expected;
    };
    // Entry i of the result is the former entry order[i]: {1, 2, 0} turns 10, 11, 12 into 11, 12,
    // 10, while working in place would read 11 for the last one. Repeated indices are allowed. An
    // index beyond the list's length is ignored, as the 5 in fourth place shows, but one out of
    // range within it leaves the whole list unchanged.
    const Case cases[] = {
        // A cycle: reading in place would pick up entries already overwritten.
        {indices({1, 2, 0}), list({11, 12, 10})},
        {indices({2, 0, 1, 5}), list({12, 10, 11})},
        {indices({0, 0, 0}), list({10, 10, 10})},
        // Too few indices or one out of range: unchanged.
        {indices({1, 0}), list({10, 11, 12})},
        {indices({0, 1, 3}), list({10, 11, 12})},
    };
    for (auto const& c : cases) {
        // Each case starts from a fresh list, so one permutation does not carry over into the
        // next.
        ListOfQEL_3dVector v = list({10, 11, 12});
        QEL_MultiBlendCreatorTestAccess::reorder(c.order, v);
        ASSERT_EQ(v.size(), 3u);
        for (std::size_t i = 0; i < 3; ++i)
            EXPECT_EQ(v[i].x, c.expected[i].x);
    }
}
