#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "MultiBlendTestCurves.h"
#include "qel/operators/MultiBlendCreator.h"
#include "qel/surfacecurves/CurveSetStrip.h"
#include "qel/surfacecurves/CylinderStrip.h"

namespace {

using namespace qel_test::multiblend;

const double kAngle = 0.017453292519943295;

ListOfQEL_Strip_ptr curveSetStrips(ListOfQEL_Curve3d_ptr const& curves)
{
    ListOfQEL_Strip_ptr strips;
    for (std::size_t i = 0; i < curves.size(); ++i) {
        QEL_Strip_ptr s;
        s.Create(new QEL_CurveSetStrip(curves[i]));
        strips.Append(s);
    }
    return strips;
}

ListOfQEL_Strip_ptr cylinderStrips(ListOfQEL_Curve3d_ptr const& curves, QEL_3dVector const& cross)
{
    ListOfQEL_Strip_ptr strips;
    for (std::size_t i = 0; i < curves.size(); ++i) {
        QEL_Strip_ptr s;
        s.Create(new QEL_CylinderStrip(curves[i], cross));
        strips.Append(s);
    }
    return strips;
}

// The thirteen lists of one selection update, the host's choices given beforehand.
struct Selection {
    QEL_ListOfSizeType sideCounts;
    QEL_ListOfBool invert;
    QEL_ListOfSizeType holeIndices;
    QEL_ListOfInt continuity;
    QEL_ListOfInt maxContinuity;
    QEL_ListOfInt cornerContinuity;
    QEL_ListOfInt splitDefinition;
    QEL_ListOfSizeType splitStripIndices;
    QEL_ListOfSizeType splitSideIndices;
    QEL_ListOfSizeType splitPointIndices;
    ListOfQEL_3dPoint splitPositions;
    ListOfQEL_3dPoint breakPoints;
    ListOfQEL_3dPoint gapPoints;

    void update(ListOfQEL_Strip_ptr const& strips, int defaultContinuity = 1, int defaultCode = 0,
                double maxDist = 0.01)
    {
        QEL_MultiBlendCreator::updateSelection(strips, maxDist, kAngle, defaultContinuity, defaultCode, sideCounts,
                                               invert, holeIndices, continuity, maxContinuity, cornerContinuity,
                                               splitDefinition, splitStripIndices, splitSideIndices,
                                               splitPointIndices, splitPositions, breakPoints, gapPoints);
    }
};

template <class List>
std::vector<std::size_t> sizes(List const& list)
{
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < list.size(); ++i)
        out.push_back(static_cast<std::size_t>(list[i]));
    return out;
}

bool near(QEL_3dPoint const& a, QEL_3dPoint const& b, double tol)
{
    return a.Dist(b) <= tol;
}

} // namespace

TEST(MultiBlendSelection, RingSplitsAtTheQuartersOfItsDomain)
{
    const QEL_Curve3d_ptr loop = smoothLoop();
    std::vector<QEL_3dPoint> quarters;
    for (double f : {0.0, 0.25, 0.5, 0.75, 1.0})
        quarters.push_back(loop->getPointAt(f));
    Selection s;
    s.update(curveSetStrips(curvesOf({loop})));
    EXPECT_EQ(sizes(s.sideCounts), std::vector<std::size_t>({0}));
    EXPECT_EQ(sizes(s.holeIndices), std::vector<std::size_t>({0}));
    ASSERT_EQ(s.invert.size(), 1u);
    EXPECT_FALSE(s.invert[0]);
    EXPECT_EQ(sizes(s.splitPointIndices), std::vector<std::size_t>({0, 1, 2, 3}));
    EXPECT_EQ(sizes(s.splitSideIndices), std::vector<std::size_t>({0, 0, 0, 0}));
    EXPECT_EQ(sizes(s.splitStripIndices), std::vector<std::size_t>({0, 0, 0, 0}));
    // Equal end speeds: the loop's points at 0, 1/4, 1/2 and 3/4 of its domain, run either way.
    ASSERT_EQ(s.splitPositions.size(), 4u);
    for (std::size_t k = 0; k < 4; ++k)
        EXPECT_TRUE(near(s.splitPositions[k], quarters[k], 1e-12) || near(s.splitPositions[k], quarters[4 - k], 1e-12))
            << k;
    // Closed: no start point; the two inner knots and the end.
    ASSERT_EQ(s.breakPoints.size(), 3u);
    EXPECT_TRUE(near(s.breakPoints[2], quarters[0], 1e-12));
    // A plain curve carries position only.
    EXPECT_EQ(s.maxContinuity[0], 0);
    EXPECT_EQ(s.continuity[0], 0);
    EXPECT_EQ(s.gapPoints.size(), 0u);
}

TEST(MultiBlendSelection, TriangleByArcLengthSplitsAtTheEdgeMiddles)
{
    // Straight edges whose parameter runs unevenly: the parameter middle lies at 0.65 of the edge.
    const QEL_3dPoint P[3] = {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}};
    ListOfQEL_Curve3d_ptr curves;
    for (int i = 0; i < 3; ++i)
        curves.Append(bezier({P[i], P[i] + 0.8 * (P[(i + 1) % 3] - P[i]), P[(i + 1) % 3]}));
    Selection s;
    // Choices of a former, larger selection are cut to the new length.
    for (int k = 0; k < 3; ++k)
        s.invert.Append(true);
    s.update(curveSetStrips(curves), 1, 1);
    EXPECT_EQ(sizes(s.sideCounts), std::vector<std::size_t>({3}));
    ASSERT_EQ(s.invert.size(), 1u);
    EXPECT_TRUE(s.invert[0]);
    EXPECT_EQ(sizes(s.splitDefinition), std::vector<std::size_t>({1, 1, 1}));
    EXPECT_EQ(sizes(s.splitSideIndices), std::vector<std::size_t>({0, 1, 2}));
    EXPECT_EQ(sizes(s.splitPointIndices), std::vector<std::size_t>({0, 0, 0}));
    ASSERT_EQ(s.splitPositions.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        const QEL_3dPoint middle = P[i] + 0.5 * (P[(i + 1) % 3] - P[i]);
        bool found = false;
        for (std::size_t k = 0; k < 3; ++k)
            found = found || near(s.splitPositions[k], middle, 3e-3);
        EXPECT_TRUE(found) << i;
    }
    // Open strips: start, end.
    EXPECT_EQ(s.breakPoints.size(), 6u);
}

TEST(MultiBlendSelection, TwoSidedHoleTakesThreePositionsPerSide)
{
    Selection s;
    s.update(curveSetStrips(eye()));
    EXPECT_EQ(sizes(s.sideCounts), std::vector<std::size_t>({2}));
    EXPECT_EQ(sizes(s.splitPointIndices), std::vector<std::size_t>({0, 1, 2, 0, 1, 2}));
    EXPECT_EQ(sizes(s.splitSideIndices), std::vector<std::size_t>({0, 0, 0, 1, 1, 1}));
    EXPECT_EQ(sizes(s.splitStripIndices), std::vector<std::size_t>({0, 0, 0, 1, 1, 1}));
    // Code 0: the domain values; the third position is each arc's apex.
    ASSERT_EQ(s.splitPositions.size(), 6u);
    EXPECT_NEAR(std::fabs(s.splitPositions[2].y), 0.5, 1e-12);
    EXPECT_NEAR(s.splitPositions[2].x, 0.0, 1e-12);
    EXPECT_NEAR(s.splitPositions[2].y + s.splitPositions[5].y, 0.0, 1e-12);
}

TEST(MultiBlendSelection, ContinuityIsCappedByTheStripAndByItsCorners)
{
    struct Case {
        const char* name;
        QEL_3dVector cross;
        int corner;
    };
    // Standing walls: the neighbours' tangents run along the normal, so corners allow 0; a flat
    // germ (normal z) keeps the strip's 2.
    const Case cases[] = {{"walls", QEL_3dVector(0, 0, 1), 0}, {"flat", QEL_3dVector(1, 1, 0), 2}};
    for (auto const& c : cases) {
        Selection s;
        s.continuity.Append(5);
        s.update(cylinderStrips(polygon(kSquare), c.cross), 1);
        ASSERT_EQ(s.continuity.size(), 4u) << c.name;
        EXPECT_EQ(sizes(s.maxContinuity), std::vector<std::size_t>({2, 2, 2, 2})) << c.name;
        for (std::size_t i = 0; i < 4; ++i)
            EXPECT_EQ(s.cornerContinuity[i], c.corner) << c.name;
        // The given 5 is lowered to what the strip carries, not to what its corners allow; the
        // others take the smaller of the corners' value and the default.
        EXPECT_EQ(s.continuity[0], 2) << c.name;
        for (std::size_t i = 1; i < 4; ++i)
            EXPECT_EQ(s.continuity[i], std::min(c.corner, 1)) << c.name;
    }
}

TEST(MultiBlendSelection, GivenPositionsAreProjectedAndMissingOnesDefault)
{
    Selection s;
    // Code 3: the first side's position is given off the curve, the others are missing.
    s.splitPositions.Append(QEL_3dPoint(0.3, 0.5, 0));
    s.update(curveSetStrips(polygon(kSquare)), 1, 3);
    ASSERT_EQ(s.splitPositions.size(), 4u);
    std::vector<QEL_3dPoint> middles = {{0.5, 0, 0}, {1, 0.5, 0}, {0.5, 1, 0}, {0, 0.5, 0}};
    // The given point projects onto whichever side comes first; its foot lies on that side.
    const QEL_3dPoint first = s.splitPositions[0];
    EXPECT_TRUE(near(first, QEL_3dPoint(0.3, 0, 0), 1e-9) || near(first, QEL_3dPoint(1, 0.5, 0), 1e-9) ||
                near(first, QEL_3dPoint(0.3, 1, 0), 1e-9) || near(first, QEL_3dPoint(0, 0.5, 0), 1e-9));
    for (std::size_t k = 1; k < 4; ++k) {
        bool middle = false;
        for (auto const& m : middles)
            middle = middle || near(s.splitPositions[k], m, 1e-12);
        EXPECT_TRUE(middle) << k;
    }
}

TEST(MultiBlendSelection, OpenStripsGiveTheSmallestGap)
{
    Selection s;
    s.update(curveSetStrips(curvesOf({bezier({{0, 0, 0}, {5, 0, 0}})})));
    ASSERT_EQ(s.gapPoints.size(), 2u);
    EXPECT_NEAR(s.gapPoints[0].Dist(s.gapPoints[1]), 5.0, 1e-12);
    EXPECT_NEAR(s.gapPoints[0].x + s.gapPoints[1].x, 5.0, 1e-12);
    EXPECT_EQ(s.sideCounts.size(), 0u);
    EXPECT_EQ(s.splitPositions.size(), 0u);
    EXPECT_EQ(s.breakPoints.size(), 0u);

    // Two open strips 0.5 apart: the gap between them is smaller than either strip's own.
    s.update(curveSetStrips(curvesOf({bezier({{0, 0, 0}, {5, 0, 0}}), bezier({{0, 0.5, 0}, {5, 0.5, 0}})})));
    ASSERT_EQ(s.gapPoints.size(), 2u);
    EXPECT_NEAR(s.gapPoints[0].Dist(s.gapPoints[1]), 0.5, 1e-9);

    // Closed chains only: no gap.
    s.update(curveSetStrips(polygon(kSquare)));
    EXPECT_EQ(s.gapPoints.size(), 0u);
}

TEST(MultiBlendSelection, NoStripsOrUnchainableStripsChangeNothing)
{
    Selection s;
    s.continuity.Append(7);
    s.gapPoints.Append(QEL_3dPoint(1, 2, 3));
    s.update(ListOfQEL_Strip_ptr());
    EXPECT_EQ(s.continuity.size(), 1u);
    EXPECT_EQ(s.gapPoints.size(), 1u);
    ListOfQEL_Strip_ptr empties;
    empties.Append(QEL_Strip_ptr());
    s.update(empties);
    EXPECT_EQ(s.continuity.size(), 1u);
    EXPECT_EQ(s.gapPoints.size(), 1u);
}
