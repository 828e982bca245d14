#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "LoopFixtures.h"
#include "qel/math/BoundingBox.h"
#include "qel/math/Transformation2d.h"
#include "qel/surfacecurves/SurfaceCurve.h"

using qel_test::chain;
using qel_test::nurbs;
using qel_test::plane;
using qel_test::polyline;
using qel_test::segment;
using qel_test::TestLoop;

namespace {

using Loop = TestLoop;
const QEL_FaceLoop::Type OUTER = QEL_FaceLoop::OUTER;
const QEL_FaceLoop::Type INNER = QEL_FaceLoop::INNER;

struct Made {
    QEL_FaceLoop_ptr keep;
    Loop* loop;
    Loop* operator->() const { return loop; }
};

Made make(QEL_FaceLoop::Type type, ListOfQEL_Curve2d_ptr const& curves, QEL_Surface3d_ptr const& surface = plane(),
          double gap = 1e-6, bool skip = false)
{
    Made m;
    m.loop = new Loop(type, gap, surface, curves, skip);
    m.keep.Create(m.loop);
    return m;
}

ListOfQEL_Curve2d_ptr list(std::initializer_list<QEL_Curve2d_ptr> curves)
{
    ListOfQEL_Curve2d_ptr l;
    for (auto const& c : curves)
        l.Append(c);
    return l;
}

const QEL_2dPoint A(0.0, 0.0), B(1.0, 0.0), C(1.0, 1.0), D(0.0, 1.0);

} // namespace

TEST(FaceLoop, OrderingRevertsTrimsUntilTheChainConnects)
{
    struct Case {
        ListOfQEL_Curve2d_ptr curves;
        int state;
        std::vector<bool> reverted;
        const char* name;
    };
    const Case cases[] = {
        {list({segment(A, B), segment(B, C), segment(D, C), segment(D, A)}), 0, {false, false, true, false},
         "third edge backwards"},
        {list({segment(B, A), segment(B, C), segment(C, D), segment(D, A)}), 0, {true, false, false, false},
         "first edge backwards"},
        {list({segment(B, A), segment(C, B), segment(C, D), segment(D, A)}), 0, {true, true, false, false},
         "first two backwards"},
        // Bottom, top, right, left: the first junction fails and nothing stays reverted; trims 0
        // and 2 meet at B without being neighbours, a crossing.
        {list({segment(A, B), segment(D, C), segment(B, C), segment(D, A)}), 8 | 32, {false, false, false, false},
         "bottom top right left"},
        // The failing junction is the third: the revert made at the second stays (the closing
        // junction D to A is open too); trims 0 and 2 meet at A, a crossing.
        {list({segment(A, B), segment(C, B), segment(D, A), segment(C, D)}), 8 | 16 | 32, {false, true, false, false},
         "late failure"},
    };
    for (Case const& c : cases) {
        const Made m = make(OUTER, c.curves);
        EXPECT_EQ(m->getState(), c.state) << c.name;
        EXPECT_EQ(m->reverted(), c.reverted) << c.name;
    }
}

TEST(FaceLoop, RotationClosingAndSurfaceBits)
{
    const ListOfQEL_Curve2d_ptr ccw = chain({A, B, C, D, A});
    const ListOfQEL_Curve2d_ptr cw = chain({A, D, C, B, A});
    EXPECT_EQ(make(OUTER, ccw)->getState(), 0);
    EXPECT_EQ(make(OUTER, cw)->getState(), 64);
    EXPECT_EQ(make(INNER, cw)->getState(), 0);
    EXPECT_EQ(make(INNER, ccw)->getState(), 64);
    // Other types skip the rotation test.
    EXPECT_EQ(make(static_cast<QEL_FaceLoop::Type>(3), cw)->getState(), 0);
    // Open at the closing junction.
    EXPECT_EQ(make(OUTER, chain({A, B, C, D}))->getState(), 16);
    // No trims: bit 2 alone.
    EXPECT_EQ(make(OUTER, ListOfQEL_Curve2d_ptr())->getState(), 2);
    // An invalid trim: bit 4, and the later tests are skipped.
    EXPECT_EQ(make(OUTER, list({segment(A, B), segment(B, QEL_2dPoint(3.0, 1.0)), segment(C, A)}))->getState(), 4);

    // Two surface objects: bit 1; ordering, closing and crossing are skipped, rotation runs.
    for (bool clockwise : {false, true}) {
        const ListOfQEL_Curve2d_ptr& all = clockwise ? cw : ccw;
        const Made m = make(OUTER, list({all[0], all[1]}));
        m->addTrimCurves(0.0, plane(), list({all[2], all[3]}));
        EXPECT_EQ(m->getState(), clockwise ? 65 : 1);
    }

    // A single closed trim compares its own end and start.
    EXPECT_EQ(make(OUTER, list({polyline({A, B, C, D, A})}))->getState(), 0);
    EXPECT_EQ(make(OUTER, list({polyline({A, B, C, D})}))->getState(), 16);

    // A skipped check is valid whatever the curves.
    EXPECT_EQ(make(OUTER, cw, plane(), 1e-6, true)->getState(), 0);
}

TEST(FaceLoop, JunctionsAreMeasuredInModelUnits)
{
    // Speeds 10 in u and 1 in v: a gap of 0.01 in u is 0.1 in space, 0.01 in v is 0.01.
    struct Case {
        QEL_2dVector gap;
        double tolerance;
        bool closed;
    };
    const Case cases[] = {
        {{0.01, 0.0}, 0.05, false}, {{0.01, 0.0}, 0.2, true}, {{0.0, 0.01}, 0.005, false},
        {{0.0, 0.01}, 0.02, true},  {{0.0, 0.0}, 0.0, true},
    };
    for (Case const& c : cases) {
        const QEL_2dPoint e = QEL_2dPoint(0.0, 0.0) + c.gap;
        const Made m = make(OUTER, list({segment(A, B), segment(B, C), segment(C, D), segment(D, e)}),
                            plane(QEL_Interval(0.0, 1.0), QEL_Interval(0.0, 1.0), 10.0, 1.0), c.tolerance);
        EXPECT_EQ(m->getState(), c.closed ? 0 : 16) << c.gap.x << " " << c.gap.y << " " << c.tolerance;
    }
}

TEST(FaceLoop, RevertTransformAndCopies)
{
    Made m = make(OUTER, chain({A, B, C, D, A}));
    ASSERT_TRUE(m->revert());
    EXPECT_EQ(m->getType(), OUTER);
    EXPECT_EQ(m->getState(), 0);
    EXPECT_EQ(m->trim(0)->getPointAtStart(), A);
    EXPECT_EQ(m->trim(0)->getPointAtEnd(), D);
    m->checkState(0x7f, 0);
    EXPECT_EQ(m->getState(), 64);

    // An evaluated loop re-checks bit 4 only: the rotation bit stays, a trim leaving the
    // domain shows as bit 4.
    ASSERT_TRUE(m->transform(QEL_Transformation2d(QEL_2dVector(0.0, 0.0))));
    EXPECT_EQ(m->getState(), 64);
    ASSERT_TRUE(m->transform(QEL_Transformation2d(QEL_2dVector(0.5, 0.0))));
    EXPECT_EQ(m->getState(), 68);

    // Copies clone their trims.
    const Made square = make(OUTER, chain({A, B, C, D, A}));
    const QEL_FaceLoop_ptr copy(square->clone());
    ASSERT_TRUE(copy.IsValid());
    EXPECT_EQ(copy->getState(), 0);
    EXPECT_NE(copy->getFaceTrim(1).DataPtr(), square->getFaceTrim(1).DataPtr());
    EXPECT_EQ(copy->getFaceTrim(1)->getPointAtEnd(), C);
    EXPECT_TRUE(square->getFaceTrim(4).IsNull());

    QEL_BoundingBox2d box;
    ASSERT_TRUE(square->getBoundingBox(box));
    EXPECT_EQ(box.getMinCorner(), A);
    EXPECT_EQ(box.getMaxCorner(), C);
    const Made empty = make(OUTER, ListOfQEL_Curve2d_ptr());
    EXPECT_TRUE(empty->getBoundingBox(box));
    EXPECT_FALSE(box.isValid());
    EXPECT_FALSE(empty->revert());
}

TEST(FaceLoop, CurvesFollowTheTrims)
{
    // The third trim is reverted by the check; the loop curve runs A, B, C, D, A.
    const Made m = make(OUTER, list({segment(A, B), segment(B, C), segment(D, C), segment(D, A)}));
    ASSERT_TRUE(m->isValid());
    ASSERT_TRUE(m->isNurbsConvertible());
    QEL_NurbsCurve2d_ptr nurbsLoop;
    ASSERT_TRUE(m->createNurbsCurve(nurbsLoop));
    const QEL_Interval d = nurbsLoop->getDomain();
    const QEL_2dPoint corners[] = {A, B, C, D, A};
    for (int k = 0; k <= 4; ++k)
        EXPECT_LT(nurbsLoop->getPointAt(d.getMin() + d.getLength() * k / 4.0).Dist(corners[k]), 1e-12) << k;
    QEL_Curve2d_ptr curve;
    ASSERT_TRUE(m->createCurve(curve));
    EXPECT_EQ(curve->getPointAtStart(), A);
    const QEL_SurfaceCurve_ptr onSurface = m->getSurfaceCurve();
    ASSERT_TRUE(onSurface.IsValid());
    EXPECT_TRUE(onSurface->isValid());

    // Not valid: nothing.
    const Made open = make(OUTER, chain({A, B, C}));
    EXPECT_FALSE(open->createNurbsCurve(nurbsLoop));
    EXPECT_TRUE(nurbsLoop.IsNull());
    EXPECT_FALSE(open->createCurve(curve));
    EXPECT_FALSE(open->isNurbsLike());
    EXPECT_TRUE(make(OUTER, ListOfQEL_Curve2d_ptr())->getSurfaceCurve().IsNull());
}

TEST(FaceLoop, TrivialOuterLoops)
{
    const QEL_Surface3d_ptr surface = plane(QEL_Interval(0.0, 2.0), QEL_Interval(0.0, 1.0));
    ListOfQEL_Curve2d_ptr sides;
    ASSERT_TRUE(QEL_FaceLoop::getTrivialOuterLoopTrimCurves(surface, sides));
    ASSERT_EQ(sides.size(), 4u);
    const QEL_2dPoint corners[] = {{2, 1}, {0, 1}, {0, 0}, {2, 0}, {2, 1}};
    for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(sides[k]->getPointAtStart(), corners[k]);
        EXPECT_EQ(sides[k]->getPointAtEnd(), corners[k + 1]);
        EXPECT_EQ(sides[k]->getDomain(), QEL_Interval::Unit);
    }
    EXPECT_FALSE(QEL_FaceLoop::getTrivialOuterLoopTrimCurves(QEL_Surface3d_ptr(), sides));
    EXPECT_EQ(sides.size(), 0u);

    ASSERT_TRUE(QEL_FaceLoop::getTrivialOuterLoopTrimCurves(surface, sides));
    const Made trivial = make(OUTER, sides, surface);
    EXPECT_EQ(trivial->getState(), 0);
    EXPECT_TRUE(trivial->isTrivialOuterLoop(0.0));
    EXPECT_FALSE(make(INNER, sides, surface)->isTrivialOuterLoop(0.0));

    // The bottom side replaced by a quadratic bulging to v = 0.005 at its middle.
    ListOfQEL_Curve2d_ptr wavy = sides;
    wavy[2] = nurbs(2, {{0, 0}, {1, 0.01}, {2, 0}});
    const Made bent = make(OUTER, wavy, surface);
    EXPECT_EQ(bent->getState(), 0);
    EXPECT_FALSE(bent->isTrivialOuterLoop(0.0));
    EXPECT_FALSE(bent->isTrivialOuterLoop(0.004));
    EXPECT_TRUE(bent->isTrivialOuterLoop(0.006));
    // Two sides off the domain sides still take theirs from the loop order.
    wavy[0] = nurbs(2, {{2, 1}, {1, 0.99}, {0, 1}});
    EXPECT_TRUE(make(OUTER, wavy, surface)->isTrivialOuterLoop(0.006));
}

TEST(FaceLoop, SynchronizeRotatesToTheOtherLoopsStart)
{
    const QEL_Surface3d_ptr surface = plane();
    ListOfQEL_Curve2d_ptr sides;
    ASSERT_TRUE(QEL_FaceLoop::getTrivialOuterLoopTrimCurves(surface, sides));
    // The other loop starts one side later and runs its trims over [0, 5].
    ListOfQEL_Curve2d_ptr later;
    for (std::size_t k = 1; k <= 4; ++k) {
        QEL_Curve2d_ptr c(sides[k % 4]->clone());
        c->setDomain(QEL_Interval(0.0, 5.0));
        later.Append(c);
    }
    const Made other = make(OUTER, later, surface);
    const Made m = make(OUTER, sides, surface);
    ASSERT_TRUE(m->synchronize(other.keep));
    for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(m->trim(k)->getSurfaceSide(), other->trim(k)->getSurfaceSide()) << k;
        EXPECT_EQ(m->trim(k)->getDomain(), QEL_Interval(0.0, 5.0));
        EXPECT_EQ(m->trim(k)->getTrimDomain(), QEL_Interval(0.0, 5.0));
    }
    EXPECT_EQ(m->getState(), 0);

    EXPECT_FALSE(m->synchronize(QEL_FaceLoop_ptr()));
    EXPECT_FALSE(make(OUTER, chain({A, B, QEL_2dPoint(0.5, 0.5), A}))->synchronize(other.keep));
}

TEST(FaceLoop, CrossingTrimsSetBit32)
{
    const Made figure = make(OUTER, chain({A, B, D, C, A}));
    EXPECT_EQ(figure->getState() & 32, 32);
}

// The crossing test itself, with brute-force intersections.
TEST(LoopCrossings, OnlyCrossingsAwayFromJunctionsCount)
{
    const qel_test::BruteForceServices brute;
    struct Case {
        ListOfQEL_Curve2d_ptr curves;
        bool crosses;
        const char* name;
    };
    const Case cases[] = {
        {chain({A, B, C, D, A}), false, "square"},
        {chain({A, B, D, C, A}), true, "bowtie of trims"},
        // Neighbours touching at their junction, and a junction within the gap.
        {list({segment(A, B), segment(B, C), segment(C, QEL_2dPoint(1e-7, 0.0))}), false, "near closing"},
        // A trim running back over its neighbour's interior.
        {list({segment(A, B), segment(B, QEL_2dPoint(0.5, 0.5)), segment(QEL_2dPoint(0.5, 0.5), QEL_2dPoint(0.5, -0.5))}),
         true, "non-neighbours cross"},
    };
    for (Case const& c : cases) {
        const Made m = make(OUTER, c.curves, plane(QEL_Interval(-1.0, 2.0), QEL_Interval(-1.0, 2.0)), 1e-6, true);
        ListOfQEL_FaceTrim_ptr trims;
        for (std::size_t k = 0; k < m->getTrimCount(); ++k)
            trims.Append(m->trim(k));
        EXPECT_EQ(qel_detail::trimsCross(trims, m->getGapTolerance(), brute), c.crosses) << c.name;
        EXPECT_EQ(qel_detail::trimsCross(trims, m->getGapTolerance(), qel_detail::FaceLoopServices::library()), c.crosses)
            << c.name;
    }
}

// Crossings of curved trims need the refinement of the curve pair: the brute-force polyline hits
// stay off the curves.
TEST(LoopCrossings, CurvedTrimsAreRefinedOntoBothCurves)
{
    // A quadratic top trim dipping to y = -0.1 crosses the bottom; dipping to 0.6 it does not.
    for (double control : {-1.2, 0.2}) {
        const Made m = make(OUTER, list({segment(A, B), segment(B, C), nurbs(2, {C, QEL_2dPoint(0.5, control), D}),
                                         segment(D, A)}),
                            plane(QEL_Interval(-1.0, 2.0), QEL_Interval(-1.0, 2.0)), 1e-6, true);
        ListOfQEL_FaceTrim_ptr trims;
        for (std::size_t k = 0; k < m->getTrimCount(); ++k)
            trims.Append(m->trim(k));
        EXPECT_EQ(qel_detail::trimsCross(trims, m->getGapTolerance(), qel_detail::FaceLoopServices::library()),
                  control < 0.0)
            << control;
    }
}

TEST(FaceLoop, SkipCheckedLoopsWithoutTrimsOrCurvesAnswerSafely)
{
    // Valid by the skip flag, yet without trims or with a trim without curve.
    for (bool withTrim : {false, true}) {
        const Made m = make(OUTER, withTrim ? list({QEL_Curve2d_ptr()}) : ListOfQEL_Curve2d_ptr(), plane(), 1e-6, true);
        ASSERT_TRUE(m->isValid());
        QEL_Curve2d_ptr curve;
        EXPECT_FALSE(m->createCurve(curve));
        EXPECT_TRUE(curve.IsNull());
        QEL_NurbsCurve2d_ptr nurbsLoop;
        EXPECT_FALSE(m->createNurbsCurve(nurbsLoop));
        EXPECT_FALSE(m->isNurbsLike());
        EXPECT_FALSE(m->isTrivialOuterLoop(0.1));
        if (withTrim) {
            const QEL_FaceTrim_ptr trim = m->trim(0);
            ASSERT_TRUE(trim->isValid());
            EXPECT_FALSE(trim->isNurbsConvertible());
            EXPECT_FALSE(trim->createNurbsCurve(nurbsLoop));
            EXPECT_FALSE(trim->getSurfaceCurve()->isValid());
            EXPECT_EQ(trim->getPointAtStart(), QEL_2dPoint::Unset);
        }
    }
}

TEST(FaceLoop, ChecksWithoutTheTrimBitsOnAnEmptyLoop)
{
    // Masks that leave bit 2 unevaluated must not run the tests that read trims.
    const Made m = make(OUTER, ListOfQEL_Curve2d_ptr(), plane(), 1e-6, true);
    for (int mask : {8, 16, 32, 64, 0x78}) {
        m->checkState(mask, 0x1f);
        EXPECT_EQ(m->getState(), 0) << mask;
    }
    m->checkState(2, 0);
    EXPECT_EQ(m->getState(), 2);
}
