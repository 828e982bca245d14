/*
 * Tests the face class from construction through editing to copying, mostly by changing a face and
 * reading its state. The state is a bit mask: 0 is valid, 1 stands for a missing or unusable
 * surface, 2 for an invalid loop, 4 for crossing loops and 8 for an inner loop outside the outer
 * one; -1 means not evaluated yet. On a usable surface loop edits refresh it, so it is read right
 * after an edit. Refused operations return false, and several tests then confirm that loops,
 * surface or domain stayed as they were.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "FaceFixtures.h"
#include "qel/math/BoundingBox.h"
#include "qel/math/Transformation2d.h"
#include "qel/math/Transformation3d.h"
#include "qel/topology/MultiFace.h"

using qel_test::face;
using qel_test::hole;
using qel_test::invalidSurface;
using qel_test::plane;
using qel_test::square;

namespace {

const double NaN = std::numeric_limits<double>::quiet_NaN();

QEL_3dPoint pointAt(QEL_Surface3d_ptr const& s, double u, double v)
{
    QEL_3dPoint p;
    EXPECT_TRUE(s->evalPointAt(u, v, p));
    return p;
}

} // namespace

TEST(Face, PlaneGetsOneValidTrivialOuterLoop)
{
    QEL_Face_ptr f = face();
    EXPECT_EQ(f->getState(), 0);
    ASSERT_EQ(f->getLoopCount(), 1u);
    EXPECT_TRUE(f->getOuterLoop()->isValid());
    EXPECT_TRUE(f->getOuterLoop()->isOuterLoop());
    EXPECT_TRUE(f->isTrivial(1e-6));
    EXPECT_TRUE(f->IsAKindOf("QEL_Face"));
    EXPECT_TRUE(f->IsAKindOf("QEL_Geometry3d"));
    QEL_BoundingBox2d box;
    ASSERT_TRUE(f->getBoundingBox(box));
    EXPECT_NEAR(box.getMinCorner().x, 0.0, 1e-12);
    EXPECT_NEAR(box.getMaxCorner().y, 1.0, 1e-12);
    QEL_BoundingBox3d box3;
    ASSERT_TRUE(f->getBoundingBox(box3));
    EXPECT_NEAR(box3.getMaxCorner().x, 1.0, 1e-12);
    EXPECT_TRUE(f->getLoop(1).IsNull());
}

TEST(Face, MissingOrInvalidSurfaceGivesTheFailureOutputs)
{
    // Without a surface there is no loop at all, while the unusable surface further down leaves
    // one loop slot that is null. In both cases the state starts at -1 and becomes 1 when a check
    // is requested.
    QEL_Face_ptr none = face(QEL_Surface3d_ptr());
    EXPECT_EQ(none->getLoopCount(), 0u);
    EXPECT_EQ(none->getState(), -1);
    EXPECT_FALSE(none->isValid());
    none->checkState(15, 127, 31);
    EXPECT_EQ(none->getState(), 1);

    // The empty outer slot is never read through.
    QEL_Face_ptr bad = face(invalidSurface());
    ASSERT_EQ(bad->getLoopCount(), 1u);
    EXPECT_TRUE(bad->getOuterLoop().IsNull());
    EXPECT_EQ(bad->getState(), -1);
    QEL_BoundingBox2d box;
    QEL_BoundingBox3d box3;
    EXPECT_FALSE(bad->getBoundingBox(box));
    EXPECT_FALSE(bad->getBoundingBox(box3));
    EXPECT_FALSE(bad->hasTrivialOuterLoop(1e-6));
    EXPECT_FALSE(bad->removeInvalidLoops());
    EXPECT_FALSE(bad->closeLoopGaps(false));
    EXPECT_FALSE(bad->removeTinyTrimCurves());
    EXPECT_FALSE(bad->removeShakyTrimCurves());
    EXPECT_FALSE(bad->crop());
    EXPECT_FALSE(bad->setDomain(QEL_BoundingBox2d(QEL_2dPoint(0, 0), QEL_2dPoint(1, 1))));
    EXPECT_FALSE(bad->extendLoop(0, square(0, 0, 1, 1)));
    // An inner loop is accepted although the surface is unusable. It goes in behind the empty
    // outer slot, so the count becomes 2.
    EXPECT_TRUE(bad->addLoop(hole(0.2, 0.2, 0.4, 0.4)));
    EXPECT_FALSE(bad->deleteAllLoops());
    EXPECT_EQ(bad->getLoopCount(), 2u) << "a refused reset keeps the inner loops";
    bad->checkState(15, 127, 31);
    EXPECT_EQ(bad->getState(), 1);
    EXPECT_FALSE(bad->isCompatible(*face()));
}

TEST(Face, TolerancesAreNormalisedInTheSurfaceConstructorOnly)
{
    struct Case {
        double given, expected;
    };
    // -1, 1e-9 and NaN end at the floor of 1e-6, 0.5 is cut to the ceiling of 0.1, and 0.01 lies
    // between and is kept. An exact zero is the exception and stays zero.
    const Case cases[] = {{-1.0, 1e-6}, {0.0, 0.0}, {1e-9, 1e-6}, {0.01, 0.01}, {0.5, 0.1}, {NaN, 1e-6}};
    for (Case const& c : cases) {
        QEL_Face f(plane(), c.given, c.given);
        EXPECT_EQ(f.getGapTolerance(), c.expected) << c.given;
        EXPECT_EQ(f.getOutsideTolerance(), c.expected) << c.given;
    }
    ListOfQEL_FaceLoop_ptr loops;
    // The constructor that takes loops stores its arguments as given: 0.5 is above the ceiling, -3
    // is negative and state 4 comes with an empty loop list, yet they are read back unchanged.
    QEL_Face view(plane(), 0.5, -3.0, loops, 4);
    EXPECT_EQ(view.getGapTolerance(), 0.5);
    EXPECT_EQ(view.getOutsideTolerance(), -3.0);
    EXPECT_EQ(view.getState(), 4);
}

TEST(Face, InnerLoopsAreTestedForContainment)
{
    struct Case {
        ListOfQEL_Curve2d_ptr curves;
        int state;
        const char* name;
    };
    // The outer loop ends at u = 0.6, so a hole starting at u = 0.7 sets bit 8. The last case
    // covers the same area in the wrong direction and gives 2, not 2 + 8 = 10.
    const Case cases[] = {
        {hole(0.2, 0.2, 0.4, 0.4), 0, "inside"},
        {hole(0.7, 0.2, 0.9, 0.4), 8, "outside"},
        // Starts on the outer boundary u = 0.6: on the polygon is not outside.
        {hole(0.6, 0.4, 0.8, 0.6), 0, "on the boundary"},
        // Counter-clockwise, so the loop itself is not valid: no geometric test runs.
        {square(0.7, 0.2, 0.9, 0.4), 2, "invalid and outside"},
    };
    for (Case const& c : cases) {
        QEL_Face_ptr f = face();
        ASSERT_TRUE(f->setOuterLoop(square(0.0, 0.0, 0.6, 1.0), false));
        ASSERT_EQ(f->getState(), 0);
        // addLoop answers true even for loops that make the face invalid; the verdict is in the
        // state, not in the return value.
        ASSERT_TRUE(f->addLoop(c.curves)) << c.name;
        EXPECT_EQ(f->getLoopCount(), 2u);
        EXPECT_EQ(f->getState(), c.state) << c.name;
        EXPECT_EQ(f->getLoop(1)->getType(), QEL_FaceLoop::INNER);
    }
}

TEST(Face, CrossingLoopsSetBit4)
{
    QEL_Face_ptr f = face();
    ListOfListOfQEL_Curve2d_ptr holes;
    holes.Append(hole(0.2, 0.2, 0.5, 0.5));
    holes.Append(hole(0.4, 0.4, 0.7, 0.7));
    // An empty entry is skipped without failing the call, which leaves one outer loop and two
    // holes. A list with no entries is refused, as the end of the test shows.
    holes.Append(ListOfQEL_Curve2d_ptr());
    ASSERT_TRUE(f->addLoops(holes));
    EXPECT_EQ(f->getLoopCount(), 3u);
    // The two holes cross.
    EXPECT_EQ(f->getState(), 4);
    // The static form takes the loops and the crossing test as arguments, so loops of different
    // faces can be combined below. -1 is no expected result, so an unwritten output would show.
    int state = -1;
    qel_test::BruteForceServices crossing;
    ListOfQEL_FaceLoop_ptr loops;
    for (std::size_t i = 0; i < f->getLoopCount(); ++i)
        loops.Append(f->getLoop(i));
    QEL_Face::evalState(state, loops, f->getSurface(), 15, 0, 0, crossing);
    EXPECT_EQ(state, 4);
    // Without the second hole nothing crosses; a hole crossing an outer loop too small for it
    // gets bit 4 and, starting outside, bit 8.
    loops.RemoveEnd();
    state = -1;
    QEL_Face::evalState(state, loops, f->getSurface(), 15, 0, 0, crossing);
    EXPECT_EQ(state, 0);
    QEL_Face_ptr small = face();
    ASSERT_TRUE(small->setOuterLoop(square(0.3, 0.3, 0.9, 0.9), false));
    // The hole starts at (0.2, 0.2), outside the outer square that begins at 0.3, and reaches
    // across its border to 0.5: 4 + 8 = 12.
    loops[0] = small->getOuterLoop();
    state = -1;
    QEL_Face::evalState(state, loops, f->getSurface(), 15, 0, 0, crossing);
    EXPECT_EQ(state, 12);
    EXPECT_FALSE(f->addLoops(ListOfListOfQEL_Curve2d_ptr()));
}

// The first mask selects which state bits are cleared and worked out again; the others keep their
// old value.
TEST(Face, MasksClearOnlyTheirBitsAndStartFromZero)
{
    QEL_Face_ptr f = face();
    ASSERT_TRUE(f->setOuterLoop(square(0.0, 0.0, 0.6, 1.0), false));
    ASSERT_TRUE(f->addLoop(hole(0.7, 0.2, 0.9, 0.4)));
    ASSERT_EQ(f->getState(), 8);
    f->checkState(1, 0, 0);
    EXPECT_EQ(f->getState(), 8) << "bit 8 is outside the mask";
    f->checkState(8, 0, 0);
    EXPECT_EQ(f->getState(), 8);

    ListOfQEL_FaceLoop_ptr loops;
    loops.Append(f->getLoop(0));
    loops.Append(f->getLoop(1));
    // State -1 has all its bits set, and clearing bit 1 alone would leave -2, so a check has to
    // start from 0 when nothing was evaluated. The result is 0 although the hole lies outside,
    // because bit 8 was not asked for.
    QEL_Face fresh(f->getSurface(), 1e-6, 1e-6, loops, -1);
    fresh.checkState(1, 0, 0);
    EXPECT_EQ(fresh.getState(), 0);
    QEL_Face onBad(invalidSurface(), 1e-6, 1e-6, loops, -1);
    onBad.checkState(1, 0, 0);
    EXPECT_EQ(onBad.getState(), 1);
    // A single loop never gets bits 4 or 8.
    QEL_Face_ptr single = face();
    single->checkState(15, 127, 31);
    EXPECT_EQ(single->getState(), 0);
}

TEST(Face, LoopEditingAndDeletion)
{
    QEL_Face_ptr f = face();
    EXPECT_FALSE(f->setOuterLoop(ListOfQEL_Curve2d_ptr(), false));
    EXPECT_TRUE(f->isTrivial(1e-6));
    EXPECT_FALSE(f->setLoop(1, hole(0.2, 0.2, 0.4, 0.4), false));
    EXPECT_FALSE(f->addLoop(ListOfQEL_Curve2d_ptr()));
    EXPECT_FALSE(f->extendLoop(3, hole(0.2, 0.2, 0.4, 0.4)));

    ASSERT_TRUE(f->setOuterLoop(square(0.1, 0.1, 0.9, 0.9), false));
    EXPECT_EQ(f->getState(), 0);
    EXPECT_FALSE(f->hasTrivialOuterLoop(1e-6));
    ASSERT_TRUE(f->addLoop(hole(0.95, 0.2, 0.99, 0.4)));
    EXPECT_EQ(f->getState(), 8);
    ASSERT_TRUE(f->setLoop(1, hole(0.2, 0.2, 0.4, 0.4), false));
    EXPECT_EQ(f->getState(), 0);

    // An open inner loop closed by extending it.
    ASSERT_TRUE(f->addLoop(qel_test::chain({QEL_2dPoint(0.5, 0.5), QEL_2dPoint(0.5, 0.7), QEL_2dPoint(0.7, 0.7)})));
    EXPECT_EQ(f->getState(), 2);
    // Three points gave two trims and an open loop. Two more trims lead back to (0.5, 0.5), which
    // makes four and clears bit 2.
    ASSERT_TRUE(f->extendLoop(2, qel_test::chain({QEL_2dPoint(0.7, 0.7), QEL_2dPoint(0.7, 0.5),
                                                  QEL_2dPoint(0.5, 0.5)})));
    EXPECT_EQ(f->getLoop(2)->getTrimCount(), 4u);
    EXPECT_EQ(f->getState(), 0);

    EXPECT_FALSE(f->deleteLoop(3));
    // Deleting loop 0 puts a trivial outer loop in its place instead of shifting the holes down,
    // so the count stays 3. Deleting an inner loop does shorten the list.
    EXPECT_TRUE(f->deleteLoop(0));
    EXPECT_TRUE(f->hasTrivialOuterLoop(1e-6));
    EXPECT_EQ(f->getLoopCount(), 3u);
    EXPECT_TRUE(f->deleteLoop(1));
    EXPECT_EQ(f->getLoopCount(), 2u);
    EXPECT_TRUE(f->deleteAllLoops());
    EXPECT_TRUE(f->isTrivial(1e-6));
    EXPECT_TRUE(f->deleteAllLoops());
    EXPECT_EQ(f->getLoopCount(), 1u);
}

// On a surface that is not valid no trivial outer loop can be made: deleting the outer loop is
// refused and the loop stays, in a face and in a multi-face made of it.
TEST(Face, DeletingTheOuterLoopFailsWithoutATrivialLoop)
{
    QEL_Face_ptr source = face();
    ASSERT_TRUE(source->setOuterLoop(square(0.1, 0.1, 0.9, 0.9), false));
    ListOfQEL_FaceLoop_ptr loops;
    loops.Append(source->getOuterLoop());
    QEL_Face_ptr f;
    f.Create(new QEL_Face(invalidSurface(), 1e-6, 1e-6, loops, 0));
    ASSERT_EQ(f->getLoopCount(), 1u);
    EXPECT_FALSE(f->deleteLoop(0));
    ASSERT_EQ(f->getLoopCount(), 1u);
    // Compares addresses: the very same loop must remain, not an equal one. This also shows that
    // the constructor shares the loops it is given.
    EXPECT_EQ(f->getOuterLoop().DataPtr(), loops[0].DataPtr());

    QEL_MultiFace multi(*f, false);
    ASSERT_EQ(multi.getLoopCount(0), 1u);
    const QEL_FaceLoop_ptr outer = multi.getOuterLoop(0);
    EXPECT_FALSE(multi.deleteLoop(0, 0));
    EXPECT_EQ(multi.getOuterLoop(0).DataPtr(), outer.DataPtr());
}

TEST(Face, RemoveInvalidLoopsKeepsTheValidOnes)
{
    QEL_Face_ptr f = face();
    ASSERT_TRUE(f->addLoop(hole(0.2, 0.2, 0.4, 0.4)));
    // Counter-clockwise and so invalid as an inner loop. It stands between two good ones, which
    // must both survive its removal.
    ASSERT_TRUE(f->addLoop(square(0.5, 0.5, 0.7, 0.7)));
    ASSERT_TRUE(f->addLoop(hole(0.5, 0.1, 0.6, 0.2)));
    ASSERT_EQ(f->getState(), 2);
    EXPECT_TRUE(f->removeInvalidLoops());
    EXPECT_EQ(f->getLoopCount(), 3u);
    EXPECT_EQ(f->getState(), 0);
    EXPECT_FALSE(f->removeInvalidLoops());
}

TEST(Face, CloseLoopGapsMakesTrimEndsMeet)
{
    QEL_Face_ptr f = face(plane(), 1e-3, 1e-6);
    // Gaps of 1e-4 between the sides: within the gap tolerance, so the loop is valid already.
    ListOfQEL_Curve2d_ptr sides;
    sides.Append(qel_test::segment(QEL_2dPoint(0.2, 0.2), QEL_2dPoint(0.2, 0.4)));
    sides.Append(qel_test::segment(QEL_2dPoint(0.2, 0.4001), QEL_2dPoint(0.4, 0.4)));
    sides.Append(qel_test::segment(QEL_2dPoint(0.4, 0.4), QEL_2dPoint(0.4, 0.2)));
    sides.Append(qel_test::segment(QEL_2dPoint(0.4001, 0.2), QEL_2dPoint(0.2, 0.2)));
    ASSERT_TRUE(f->addLoop(sides));
    ASSERT_EQ(f->getState(), 0);
    // A valid state does not mean that the trim ends coincide; closing still finds work to do here
    // and returns true.
    EXPECT_TRUE(f->closeLoopGaps(false));
    EXPECT_EQ(f->getState(), 0);
    QEL_FaceLoop_ptr loop = f->getLoop(1);
    for (std::size_t k = 0; k < loop->getTrimCount(); ++k) {
        const QEL_2dPoint end = loop->getFaceTrim(k)->getPointAtEnd();
        // The modulo pairs the last trim with the first, so the closing joint is tested too.
        const QEL_2dPoint start = loop->getFaceTrim((k + 1) % loop->getTrimCount())->getPointAtStart();
        EXPECT_NEAR(Dist(end, start), 0.0, 1e-12) << k;
    }
    EXPECT_FALSE(f->removeTinyTrimCurves());
    EXPECT_FALSE(f->removeShakyTrimCurves());
    EXPECT_EQ(f->getState(), 0);
}

TEST(Face, CropOnlyShrinksTheDomain)
{
    QEL_Face_ptr trivial = face();
    EXPECT_FALSE(trivial->crop());
    QEL_Face_ptr f = face();
    ASSERT_TRUE(f->setOuterLoop(square(0.2, 0.1, 0.8, 0.7), false));
    // An extra curve that the cropped domain has to respect. It widens the loops' u range [0.2,
    // 0.8] to [-1, 0.8], which is then limited to the old domain [0, 1] and gives [0, 0.8]. Its v
    // = 0.5 lies within [0.1, 0.7] and changes nothing there.
    ListOfQEL_Curve2d_ptr wide;
    wide.Append(qel_test::segment(QEL_2dPoint(-1.0, 0.5), QEL_2dPoint(0.5, 0.5)));
    ASSERT_TRUE(f->crop(wide));
    const QEL_BoundingBox2d domain = f->getSurface()->getDomain();
    EXPECT_NEAR(domain.getMinCorner().x, 0.0, 1e-12) << "never enlarged beyond the old start";
    EXPECT_NEAR(domain.getMaxCorner().x, 0.8, 1e-12);
    EXPECT_NEAR(domain.getMinCorner().y, 0.1, 1e-12);
    EXPECT_NEAR(domain.getMaxCorner().y, 0.7, 1e-12);
    // A trim keeps its parameters: the plane still maps (u, v) to (u, v, 0).
    const QEL_3dPoint p = pointAt(f->getSurface(), 0.5, 0.5);
    EXPECT_NEAR(Dist(p, QEL_3dPoint(0.5, 0.5, 0.0)), 0.0, 1e-12);
}

// Surface and trims have to move together, or a trim would end up over another part of the
// surface. u goes from [0, 1] to [2, 4], so 0.2 becomes 2 + 0.2 * 2 = 2.4; v goes to [-1, 3], so
// 0.2 becomes -1 + 0.2 * 4 = -0.2.
TEST(Face, SetDomainMapsSurfaceAndTrimsTogether)
{
    QEL_Face_ptr f = face();
    ASSERT_TRUE(f->addLoop(hole(0.2, 0.2, 0.4, 0.4)));
    const QEL_3dPoint before = pointAt(f->getSurface(), 0.2, 0.2);
    const QEL_BoundingBox2d target(QEL_2dPoint(2.0, -1.0), QEL_2dPoint(4.0, 3.0));
    ASSERT_TRUE(f->setDomain(target));
    EXPECT_EQ(f->getState(), 0);
    const QEL_2dPoint start = f->getLoop(1)->getFaceTrim(0)->getPointAtStart();
    EXPECT_NEAR(start.x, 2.4, 1e-12);
    EXPECT_NEAR(start.y, -0.2, 1e-12);
    EXPECT_NEAR(Dist(pointAt(f->getSurface(), start.x, start.y), before), 0.0, 1e-12);

    // A NaN corner, a box without width and a default-constructed box. Each refusal must leave no
    // trace, hence the exact comparisons.
    const QEL_BoundingBox2d refused[] = {QEL_BoundingBox2d(QEL_2dPoint(NaN, 0.0), QEL_2dPoint(1.0, 1.0)),
                                         QEL_BoundingBox2d(QEL_2dPoint(0.0, 0.0), QEL_2dPoint(0.0, 1.0)),
                                         QEL_BoundingBox2d()};
    for (QEL_BoundingBox2d const& box : refused) {
        EXPECT_FALSE(f->setDomain(box));
        EXPECT_EQ(f->getLoop(1)->getFaceTrim(0)->getPointAtStart(), start);
        EXPECT_EQ(f->getSurface()->getDomain(), target);
        EXPECT_EQ(f->getState(), 0);
    }
}

TEST(Face, TransformsMoveTrimsOrSurfaceAndScaleTolerances)
{
    QEL_Face_ptr f = face(plane(), 0.05, 0.05);
    ASSERT_TRUE(f->addLoop(hole(0.2, 0.2, 0.4, 0.4)));
    // A map in space scales the tolerances with the surface: 0.05 times 10 is 0.5. That exceeds
    // the constructor's ceiling of 0.1, which is not applied again here.
    ASSERT_TRUE(f->transform(QEL_Transformation3d(QEL_3dPoint::Origin, 10.0)));
    EXPECT_NEAR(f->getGapTolerance(), 0.5, 1e-12);
    EXPECT_NEAR(f->getOutsideTolerance(), 0.5, 1e-12);
    EXPECT_NEAR(Dist(pointAt(f->getSurface(), 1.0, 1.0), QEL_3dPoint(10.0, 10.0, 0.0)), 0.0, 1e-9);
    EXPECT_EQ(f->getState(), 0);

    ASSERT_TRUE(f->transform(QEL_Transformation2d(QEL_2dVector(0.1, 0.3))));
    const QEL_2dPoint start = f->getLoop(1)->getFaceTrim(0)->getPointAtStart();
    EXPECT_NEAR(Dist(start, QEL_2dPoint(0.3, 0.5)), 0.0, 1e-12);
    // A map without a way back moves nothing.
    EXPECT_FALSE(f->transform(QEL_Transformation2d(QEL_2dPoint(0.0, 0.0), 0.0)));
    EXPECT_EQ(f->getLoop(1)->getFaceTrim(0)->getPointAtStart(), start);

    // With no surface to move, the tolerances must stay unscaled too. The refused call leaves the
    // state evaluated as 1, not at -1.
    QEL_Face_ptr none = face(QEL_Surface3d_ptr());
    EXPECT_FALSE(none->transform(QEL_Transformation3d(QEL_3dPoint::Origin, 2.0)));
    EXPECT_EQ(none->getGapTolerance(), 1e-6);
    EXPECT_EQ(none->getState(), 1);
    EXPECT_FALSE(none->transform(QEL_Transformation2d(QEL_2dVector(0.1, 0.3))));
}

TEST(Face, CopiesRebindTheirLoopsToTheirSurface)
{
    QEL_Face_ptr f = face();
    ASSERT_TRUE(f->addLoop(hole(0.2, 0.2, 0.4, 0.4)));
    // The deep copy has its own surface and loops, and its trims refer to the new surface. A trim
    // still bound to the source would be evaluated on a surface that does not follow the copy's
    // transforms.
    QEL_Face_ptr deep(f->clone());
    ASSERT_FALSE(deep.IsNull());
    EXPECT_NE(deep->getSurface().DataPtr(), f->getSurface().DataPtr());
    for (std::size_t i = 0; i < deep->getLoopCount(); ++i) {
        EXPECT_NE(deep->getLoop(i).DataPtr(), f->getLoop(i).DataPtr());
        EXPECT_EQ(deep->getLoop(i)->getFaceTrim(0)->getSurface().DataPtr(), deep->getSurface().DataPtr());
    }
    ASSERT_TRUE(deep->transform(QEL_Transformation3d(QEL_3dVector(0.0, 0.0, 5.0))));
    EXPECT_NEAR(pointAt(f->getSurface(), 0.5, 0.5).z, 0.0, 1e-12);
    EXPECT_NEAR(pointAt(deep->getSurface(), 0.5, 0.5).z, 5.0, 1e-12);

    // cloneSmart shares the surface but copies the loops, so replacing a loop in one need not
    // affect the other.
    QEL_Face_ptr shallow = f->cloneSmart();
    EXPECT_EQ(shallow->getSurface().DataPtr(), f->getSurface().DataPtr());
    EXPECT_NE(shallow->getLoop(1).DataPtr(), f->getLoop(1).DataPtr());
    EXPECT_EQ(shallow->getState(), f->getState());

    QEL_Face assigned(QEL_Surface3d_ptr(), 0.0, 0.0);
    assigned = *f;
    EXPECT_NE(assigned.getSurface().DataPtr(), f->getSurface().DataPtr());
    EXPECT_EQ(assigned.getLoop(1)->getFaceTrim(0)->getSurface().DataPtr(), assigned.getSurface().DataPtr());
    EXPECT_EQ(assigned.getGapTolerance(), 1e-6);
    // Self-assignment must not drop the loops before they have been read.
    assigned = assigned;
    EXPECT_EQ(assigned.getLoopCount(), 2u);
}

// What counts is the number of loops and of trims in them; the second face has another domain and
// a hole of another shape and is still compatible.
TEST(Face, CompatibilityComparesCountsOnly)
{
    QEL_Face_ptr a = face();
    QEL_Face_ptr b = face(plane(QEL_Interval(0.0, 3.0), QEL_Interval(-1.0, 2.0)));
    ASSERT_TRUE(a->addLoop(hole(0.2, 0.2, 0.4, 0.4)));
    EXPECT_TRUE(a->isCompatible(*a));
    EXPECT_FALSE(a->isCompatible(*b));
    ASSERT_TRUE(b->addLoop(hole(1.0, 0.0, 2.0, 1.5)));
    EXPECT_TRUE(a->isCompatible(*b));
    // Four points make three trims, one fewer than the sides of a rectangle, so the faces differ
    // although both have two loops.
    ASSERT_TRUE(b->setLoop(1, qel_test::chain({QEL_2dPoint(1.0, 0.0), QEL_2dPoint(1.0, 1.0), QEL_2dPoint(1.5, 0.0),
                                               QEL_2dPoint(1.0, 0.0)}),
                           false));
    EXPECT_FALSE(a->isCompatible(*b));
}

// A change that fails halfway has to be rolled back: surface and trims already moved return to
// where they were, so a caller sees either the full change or none.
TEST(Face, AFailingTrimPutsSurfaceAndMovedTrimsBack)
{
    // The hole gets a pointer to this flag, which is declared before the face so that it outlives
    // it. It stays false while the loop is added and is switched on for the failing calls.
    bool refuse = false;
    QEL_Face_ptr f = face();
    ASSERT_TRUE(f->addLoop(qel_test::stubbornHole(0.2, 0.2, 0.4, 0.4, &refuse)));
    ASSERT_EQ(f->getState(), 0);
    refuse = true;
    const QEL_2dPoint outerStart = f->getLoop(0)->getFaceTrim(0)->getPointAtStart();
    const QEL_BoundingBox2d domain = f->getSurface()->getDomain();
    EXPECT_FALSE(f->setDomain(QEL_BoundingBox2d(QEL_2dPoint(2.0, 2.0), QEL_2dPoint(3.0, 4.0))));
    EXPECT_EQ(f->getSurface()->getDomain(), domain);
    // Moving a trim and moving it back can cost rounding, so its start gets a tolerance, while the
    // domain must match exactly.
    EXPECT_LT(Dist(f->getLoop(0)->getFaceTrim(0)->getPointAtStart(), outerStart), 1e-12);
    EXPECT_EQ(f->getState(), 0) << "re-checked on the old parameters";
    EXPECT_FALSE(f->transform(QEL_Transformation2d(QEL_2dVector(0.25, 0.0))));
    EXPECT_LT(Dist(f->getLoop(0)->getFaceTrim(0)->getPointAtStart(), outerStart), 1e-12);
    EXPECT_EQ(f->getState(), 0);
    refuse = false;
    // With the flag off again the same face accepts a map, so the failures left nothing blocked.
    EXPECT_TRUE(f->transform(QEL_Transformation2d(QEL_2dVector(0.0, 0.0))));
}
