/*
 * Checks the face queries that tell which loop excludes a parameter point and whether the point is
 * active, and the repair of curve chains that cross a periodic seam. Three tests share one square
 * face with two holes, asked by single points, a list or a grid, and the forms have to agree. Loop
 * index 0 is the outer loop; the holes follow in the order they were added. Segments that count
 * their tessellations show how much work a query does, so the counters are reset right before the
 * measured calls.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "FaceFixtures.h"
#include "qel/math/BoundingBox.h"
#include "qel/topology/FaceUtils.h"

using qel_test::countingLoop;
using qel_test::face;
using qel_test::hole;
using qel_test::plane;
using qel_test::segment;
using qel_test::square;

namespace {

// The unit square with holes 1 = [0.1, 0.3]^2 and 2 = [0.6, 0.8]^2.
QEL_Face_ptr holedFace(long* outerCount = nullptr, long* holeCount = nullptr)
{
    // Takes the counts nobody asked for. It is static because the segments keep the pointer and
    // live on in the returned face.
    static long spare = 0;
    QEL_Face_ptr f = face();
    EXPECT_TRUE(f->setOuterLoop(countingLoop({QEL_2dPoint(0, 0), QEL_2dPoint(1, 0), QEL_2dPoint(1, 1), QEL_2dPoint(0, 1)},
                                             outerCount ? outerCount : &spare),
                                false));
    EXPECT_TRUE(f->addLoop(hole(0.1, 0.1, 0.3, 0.3)));
    // The corners run clockwise, up the left side first, as hole() does for an inner loop. Hole 1
    // is made of plain segments and is never counted.
    EXPECT_TRUE(f->addLoop(countingLoop({QEL_2dPoint(0.6, 0.6), QEL_2dPoint(0.6, 0.8), QEL_2dPoint(0.8, 0.8), QEL_2dPoint(0.8, 0.6)},
                                        holeCount ? holeCount : &spare)));
    EXPECT_TRUE(f->isValid());
    return f;
}

// Two answers that name no loop: the point is on the face, or, as for a null face, nothing could
// be decided.
constexpr std::size_t ON_FACE = QEL_FaceUtils::ON_FACE;
constexpr std::size_t UNDECIDED = QEL_FaceUtils::UNDECIDED;

} // namespace

TEST(FaceLoopQueries, PointsGetTheLoopThatExcludesThem)
{
    const QEL_Face_ptr f = holedFace();
    struct Case {
        QEL_2dPoint p;
        std::size_t index;
        bool onLoop;
    } cases[] = {
        {QEL_2dPoint(0.7, 0.7), 2, false}, {QEL_2dPoint(0.8, 0.7), 2, true}, {QEL_2dPoint(0.2, 0.2), 1, false},
        {QEL_2dPoint(0.5, 0.5), ON_FACE, false}, {QEL_2dPoint(1.0, 0.5), 0, true}, {QEL_2dPoint(0.0, 0.0), 0, true},
        {QEL_2dPoint(1.5, 0.5), 0, false},      {QEL_2dPoint(0.5, -0.2), 0, false},
    };
    ListOfQEL_2dPoint points;
    for (auto const& c : cases) {
        // Starts as the opposite of the expected value, so a call that leaves the flag unwritten
        // fails.
        bool onLoop = !c.onLoop;
        EXPECT_EQ(QEL_FaceUtils::getExcludingLoopIndex(f, c.p, onLoop, 1e-5), c.index) << c.p.x << " " << c.p.y;
        EXPECT_EQ(onLoop, c.onLoop);
        // Points on a loop are active only while the third argument is false: (0.8, 0.7) on the
        // edge of hole 2 is active with false and inactive with true, although its index is 2 both
        // times.
        const bool active = c.index == ON_FACE || c.onLoop;
        EXPECT_EQ(QEL_FaceUtils::isActiveParameter(f, c.p, false, 1e-5), active);
        EXPECT_EQ(QEL_FaceUtils::isActiveParameter(f, c.p, true, 1e-5), c.index == ON_FACE);
        points.Append(c.p);
    }
    // The list form gives the same answers.
    QEL_ListOfSizeType indices;
    QEL_ListOfBool flags, active;
    ASSERT_TRUE(QEL_FaceUtils::getExcludingLoopIndex(f, points, indices, flags, 1e-5));
    ASSERT_TRUE(QEL_FaceUtils::isActiveParameter(f, points, active, false, 1e-5));
    ASSERT_EQ(indices.size(), points.size());
    for (std::size_t k = 0; k < points.size(); ++k) {
        EXPECT_EQ(indices[k], cases[k].index);
        EXPECT_EQ(flags[k], cases[k].onLoop);
        EXPECT_EQ(active[k], cases[k].index == ON_FACE || cases[k].onLoop);
    }
}

TEST(FaceLoopQueries, TheGridAgreesWithSinglePointsAndTessellatesEachLoopOnce)
{
    long outer = 0, inner = 0;
    const QEL_Face_ptr f = holedFace(&outer, &inner);
    QEL_ListOfDouble us, vs;
    // u runs from -0.1 to 1.1 and v from -0.05 to 1.0, so the grid has points outside the square,
    // in both holes and on edges, such as v = 0.3 at j = 5.
    for (int i = 0; i <= 20; ++i)
        us.Append(-0.1 + 0.06 * i);
    for (int j = 0; j <= 15; ++j)
        vs.Append(-0.05 + 0.07 * j);
    QEL_MatrixOfSizeType indices;
    QEL_MatrixOfBool flags;
    // Building and validating the face may have tessellated too; only the grid call is to be
    // counted.
    outer = inner = 0;
    ASSERT_TRUE(QEL_FaceUtils::getExcludingLoopIndex(f, us, vs, indices, flags, 1e-5));
    // Four segments a loop, so 4 means one tessellation each for all 21 * 16 = 336 points.
    EXPECT_EQ(outer, 4);
    EXPECT_EQ(inner, 4);
    // Rows follow u and columns follow v.
    ASSERT_EQ(indices.rowCount(), us.size());
    ASSERT_EQ(indices.columnCount(), vs.size());
    QEL_MatrixOfBool active;
    ASSERT_TRUE(QEL_FaceUtils::isActiveParameter(f, us, vs, active, true, 1e-5));
    for (std::size_t i = 0; i < us.size(); ++i) {
        for (std::size_t j = 0; j < vs.size(); ++j) {
            bool onLoop = false;
            EXPECT_EQ(indices(i, j), QEL_FaceUtils::getExcludingLoopIndex(f, QEL_2dPoint(us[i], vs[j]), onLoop, 1e-5));
            EXPECT_EQ(flags(i, j), onLoop);
            EXPECT_EQ(active(i, j), indices(i, j) == ON_FACE);
        }
    }
    // Loops whose trims keep tessellation caches are read from them.
    const QEL_CurveTesselationParameter parameter;
    for (std::size_t k = 0; k < f->getLoopCount(); ++k)
        for (std::size_t i = 0; i < f->getLoop(k)->getTrimCount(); ++i)
            ASSERT_TRUE(f->getLoop(k)->getFaceTrim(i)->buildTesselationCache(parameter));
    // Filling the caches tessellates the segments itself, so the counters start again at zero
    // before the query.
    outer = inner = 0;
    QEL_MatrixOfSizeType cached;
    ASSERT_TRUE(QEL_FaceUtils::getExcludingLoopIndex(f, us, vs, cached, flags, 1e-5));
    EXPECT_EQ(outer + inner, 0);
    EXPECT_TRUE(cached == indices);
    // Points outside the domain need no loop; points outside the outer loop no hole.
    outer = inner = 0;
    // Set to true so that the check below proves the call writes false even when it returns early.
    bool onLoop = true;
    EXPECT_EQ(QEL_FaceUtils::getExcludingLoopIndex(f, QEL_2dPoint(3.0, 0.5), onLoop, 1e-5), 0u);
    EXPECT_FALSE(onLoop);
    EXPECT_EQ(outer + inner, 0);
}

TEST(FaceLoopQueries, BadInputGivesTheFailureOutputs)
{
    const QEL_Face_ptr f = holedFace();
    const double NaN = std::numeric_limits<double>::quiet_NaN();
    // The lists go in with three entries; a call refused for an empty point list must leave that
    // size alone.
    QEL_ListOfSizeType indices(3, 7);
    QEL_ListOfBool flags(3, true), active(3, true);
    const ListOfQEL_2dPoint none;
    EXPECT_FALSE(QEL_FaceUtils::getExcludingLoopIndex(f, none, indices, flags, 1e-5));
    EXPECT_FALSE(QEL_FaceUtils::isActiveParameter(f, none, active, false, 1e-5));
    EXPECT_EQ(indices.size(), 3u);
    EXPECT_EQ(active.size(), 3u);
    QEL_ListOfDouble us, vs;
    us.Append(0.5);
    QEL_MatrixOfSizeType grid;
    QEL_MatrixOfBool gridFlags;
    // One empty direction is enough to refuse the grid: there is a u but no v.
    EXPECT_FALSE(QEL_FaceUtils::getExcludingLoopIndex(f, us, vs, grid, gridFlags, 1e-5));
    EXPECT_FALSE(QEL_FaceUtils::isActiveParameter(f, us, vs, gridFlags, false, 1e-5));
    bool onLoop = true;
    EXPECT_EQ(QEL_FaceUtils::getExcludingLoopIndex(QEL_Face_ptr(), QEL_2dPoint(0.5, 0.5), onLoop, 1e-5), UNDECIDED);
    EXPECT_FALSE(onLoop);
    EXPECT_FALSE(QEL_FaceUtils::isActiveParameter(QEL_Face_ptr(), QEL_2dPoint(0.5, 0.5), false, 1e-5));
    // A point that is not a number lies in no domain; a bad tolerance is made valid.
    EXPECT_EQ(QEL_FaceUtils::getExcludingLoopIndex(f, QEL_2dPoint(NaN, 0.5), onLoop, 1e-5), 0u);
    // The NaN tolerance must not spoil the comparisons: the middle of the face is still found on
    // the face.
    EXPECT_EQ(QEL_FaceUtils::getExcludingLoopIndex(f, QEL_2dPoint(0.5, 0.5), onLoop, NaN), ON_FACE);
    EXPECT_EQ(QEL_FaceUtils::getExcludingLoopIndex(f, QEL_2dPoint::Unset, onLoop, -1.0), 0u);
}

TEST(FaceLoopQueries, AFaceSetIsActiveWhereOneOfItsFacesIs)
{
    QEL_MultiFace_ptr set;
    // Both faces lie on one surface over [0, 2] x [0, 1]; their outer loops leave the strip 0.8 <
    // u < 1.2 uncovered.
    set.Create(new QEL_MultiFace(plane(QEL_Interval(0, 2), QEL_Interval(0, 1))));
    ASSERT_TRUE(set->setOuterLoop(0, square(0, 0, 0.8, 1), false));
    ASSERT_TRUE(set->setOuterLoop(1, square(1.2, 0, 2, 1), false));
    ASSERT_EQ(set->getFaceCount(), 2u);
    EXPECT_TRUE(QEL_FaceUtils::isActiveParameter(set, QEL_2dPoint(1.5, 0.5), true, 1e-5));
    EXPECT_TRUE(QEL_FaceUtils::isActiveParameter(set, QEL_2dPoint(0.5, 0.5), true, 1e-5));
    // u = 1.0 lies in the strip and stays inactive even with edges counted, while u = 1.2 is the
    // edge of the second face.
    EXPECT_FALSE(QEL_FaceUtils::isActiveParameter(set, QEL_2dPoint(1.0, 0.5), false, 1e-5));
    EXPECT_TRUE(QEL_FaceUtils::isActiveParameter(set, QEL_2dPoint(1.2, 0.5), false, 1e-5));
    QEL_ListOfDouble us, vs;
    us.Append(0.5);
    us.Append(1.0);
    us.Append(1.5);
    vs.Append(0.5);
    QEL_MatrixOfBool active;
    ASSERT_TRUE(QEL_FaceUtils::isActiveParameter(set, us, vs, active, true, 1e-5));
    EXPECT_TRUE(active(0, 0));
    EXPECT_FALSE(active(1, 0));
    EXPECT_TRUE(active(2, 0));

    // Without faces: false, and an all-false matrix for the grid.
    QEL_MultiFace_ptr empty;
    empty.Create(new QEL_MultiFace(QEL_Surface3d_ptr()));
    EXPECT_FALSE(QEL_FaceUtils::isActiveParameter(empty, QEL_2dPoint(0.5, 0.5), false, 1e-5));
    EXPECT_FALSE(QEL_FaceUtils::isActiveParameter(empty, us, vs, active, false, 1e-5));
    // The matrix still held true in rows 0 and 2 from the call before, so the failing call has to
    // overwrite it.
    ASSERT_EQ(active.rowCount(), 3u);
    for (std::size_t k = 0; k < active.size(); ++k)
        EXPECT_FALSE(active[k]);
    EXPECT_FALSE(QEL_FaceUtils::isActiveParameter(QEL_MultiFace_ptr(), QEL_2dPoint(0.5, 0.5), false, 1e-5));
    EXPECT_FALSE(QEL_FaceUtils::isActiveParameter(QEL_MultiFace_ptr(), us, vs, active, false, 1e-5));
}

TEST(FaceLoopQueries, ChainsAcrossTheSeamAreMovedIntoTheDomain)
{
    const double P = 2.0 * M_PI;
    // Chains of segments along u at v = 0.5 (or, transposed, along v at u = 0.5), as their u ends.
    struct Case {
        // A chain of n ends makes n - 1 segments; ends below 0 or above P lie outside the domain.
        std::vector<double> chain;
        // For {1, 4, P + 1} the second segment is split at P; its part from P to P + 1 moves down
        // by P and comes first, which gives 0, 1, 4, P. A chain wholly outside, as P + 1 to P + 4,
        // is only shifted. An overhang of 1e-9 is within the tolerance of 1e-6 and stays.
        std::vector<double> repaired;
        // Without a closed direction there is no seam to move across, so the chain must come back
        // unchanged.
        bool closedU;
    } cases[] = {
        {{1, 3, P, P + 1}, {0, 1, 3, P}, true},
        {{1, 4, P + 1}, {0, 1, 4, P}, true},
        {{P + 1, P + 2, P + 4}, {1, 2, 4}, true},
        {{-1, 1, P - 1}, {0, 1, P - 1, P}, true},
        {{-1.5, -0.5, 1, P - 1.5}, {0, 1, P - 1.5, P - 0.5, P}, true},
        {{-1e-9, 3, P + 1e-9}, {-1e-9, 3, P + 1e-9}, true},
        {{1, 3, P, P + 1}, {1, 3, P, P + 1}, false},
    };
    // The second pass swaps u and v, so the same numbers test the seam in the other direction.
    for (bool transposed : {false, true}) {
        for (auto const& c : cases) {
            auto at = [&](double s) { return transposed ? QEL_2dPoint(0.5, s) : QEL_2dPoint(s, 0.5); };
            ListOfQEL_Curve2d_ptr curves;
            for (std::size_t i = 0; i + 1 < c.chain.size(); ++i)
                curves.Append(segment(at(c.chain[i]), at(c.chain[i + 1])));
            // Index 0 stands for u and index 1 for v, in the domain and tolerance arrays as well.
            const bool closed[2] = {transposed ? false : c.closedU, transposed ? c.closedU : false};
            const QEL_Interval domain[2] = {transposed ? QEL_Interval(0, 1) : QEL_Interval(0, P),
                                            transposed ? QEL_Interval(0, P) : QEL_Interval(0, 1)};
            const double tolerance[2] = {1e-6, 1e-6};
            QEL_FaceUtils::repairSeamCrossing(curves, closed, domain, tolerance);
            ASSERT_EQ(curves.size() + 1, c.repaired.size()) << c.chain[0];
            for (std::size_t i = 0; i < curves.size(); ++i) {
                // Comparing both ends of each curve checks the order and direction of the pieces
                // and that they still join.
                EXPECT_NEAR(curves[i]->getPointAtStart().Dist(at(c.repaired[i])), 0.0, 1e-9) << c.chain[0] << " " << i;
                EXPECT_NEAR(curves[i]->getPointAtEnd().Dist(at(c.repaired[i + 1])), 0.0, 1e-9) << c.chain[0] << " " << i;
            }
        }
    }
    // Nothing to do, or nothing to do it with.
    ListOfQEL_Curve2d_ptr empty;
    const bool closed[2] = {true, true};
    const QEL_Interval domain[2] = {QEL_Interval(0, P), QEL_Interval(0, P)};
    const double tolerance[2] = {1e-6, std::numeric_limits<double>::quiet_NaN()};
    QEL_FaceUtils::repairSeamCrossing(empty, closed, domain, tolerance);
    EXPECT_EQ(empty.size(), 0u);
    // With no curves to repair, null arrays have to be accepted; reading through them would crash
    // the test.
    QEL_FaceUtils::repairSeamCrossing(empty, nullptr, nullptr, nullptr);
}
