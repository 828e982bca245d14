/*
 * Tests QEL_MultiFace, which holds several faces on one surface, through its public calls. The
 * cases cover missing and invalid surfaces, editing by face and loop index, single-face views,
 * copies, and changes of domain or position, including one that fails halfway. Most objects come
 * from faces(), and minU tells which face sits at an index or whether it has moved. Many steps
 * build on the state left by the ones before, so their order within a test matters.
 */
#include <gtest/gtest.h>

#include "FaceFixtures.h"
#include "qel/math/BoundingBox.h"
#include "qel/math/Transformation2d.h"
#include "qel/math/Transformation3d.h"
#include "qel/topology/MultiFace.h"

using qel_test::hole;
using qel_test::invalidSurface;
using qel_test::plane;
using qel_test::square;

namespace {

// With a surface the object starts with one face, with a null one it has none. The default plane
// is created anew for each call, so two results never share a surface unless a test passes one in.
QEL_MultiFace_ptr faces(QEL_Surface3d_ptr const& surface = plane(), double gap = 1e-6)
{
    QEL_MultiFace_ptr m;
    m.Create(new QEL_MultiFace(surface, gap, gap));
    return m;
}

double minU(QEL_MultiFace const& m, std::size_t face)
{
    QEL_BoundingBox2d box;
    // EXPECT is used because the ASSERT macros return without a value and so cannot stand in a
    // function that returns a double.
    EXPECT_TRUE(m.getOuterLoop(face)->getBoundingBox(box));
    return box.getMinCorner().x;
}

} // namespace

TEST(MultiFace, EmptyAndInvalidSurfaces)
{
    QEL_MultiFace_ptr none = faces(QEL_Surface3d_ptr());
    EXPECT_EQ(none->getFaceCount(), 0u);
    EXPECT_FALSE(none->isValid());
    // State 1 is also what an index without a face reports, as the edit test shows with face 7.
    EXPECT_EQ(none->getState(0), 1);
    QEL_BoundingBox2d box;
    QEL_BoundingBox3d box3;
    EXPECT_FALSE(none->getBoundingBox(box));
    EXPECT_FALSE(none->getBoundingBox(box3));
    EXPECT_TRUE(none->getFace(0).IsNull());
    EXPECT_FALSE(none->crop());
    EXPECT_FALSE(none->deleteFace(0));
    // Either outcome passes: the loop is refused, or it is accepted and the object stays invalid.
    EXPECT_FALSE(none->setOuterLoop(0, square(0, 0, 1, 1), false) && none->isValid());

    QEL_MultiFace_ptr bad = faces(invalidSurface());
    // Unlike a null surface, an invalid one still gets a face, but its outer loop slot is null.
    // Code that walks the faces must therefore expect a null loop.
    ASSERT_EQ(bad->getFaceCount(), 1u);
    EXPECT_TRUE(bad->getOuterLoop(0).IsNull());
    EXPECT_FALSE(bad->hasTrivialOuterLoop(0, 1e-6));
    EXPECT_FALSE(bad->getBoundingBox(box));
    EXPECT_FALSE(bad->closeLoopGaps(true));
    EXPECT_EQ(bad->getState(0), 2) << "the repairs leave the surface bit alone; the empty slot is no loop";
    EXPECT_FALSE(bad->transform(QEL_Transformation3d(QEL_3dPoint::Origin, 2.0)));
    // The refused scaling by 2 must not reach the tolerance, which would otherwise read 2e-6.
    EXPECT_EQ(bad->getGapTolerance(), 1e-6);
    EXPECT_EQ(bad->getState(0), 1);
    // Without a trivial loop to reset to, deleting all loops (or the only face) refuses and
    // keeps the inner loops.
    ASSERT_TRUE(bad->addLoop(0, hole(0.1, 0.1, 0.2, 0.2)));
    EXPECT_FALSE(bad->deleteAllLoops(0));
    EXPECT_FALSE(bad->deleteFace(0));
    // The count of 2 is the empty outer slot plus the hole.
    EXPECT_EQ(bad->getLoopCount(0), 2u);
}

TEST(MultiFace, FacesAreAddedAtTheCountAndRenumberedOnDeletion)
{
    QEL_MultiFace_ptr m = faces();
    ASSERT_EQ(m->getFaceCount(), 1u);
    EXPECT_TRUE(m->isValid());
    EXPECT_TRUE(m->isTrivial(1e-6));
    ASSERT_TRUE(m->setOuterLoop(0, square(0.0, 0.0, 0.3, 1.0), false));
    // A new face may only go in at the index equal to the count. With one face that is 1, so 2
    // would leave a gap and is refused.
    EXPECT_FALSE(m->setOuterLoop(2, square(0.4, 0.0, 0.6, 1.0), false));
    EXPECT_EQ(m->getFaceCount(), 1u);
    EXPECT_FALSE(m->setOuterLoop(1, ListOfQEL_Curve2d_ptr(), false));
    EXPECT_EQ(m->getFaceCount(), 1u) << "refused curves add no face";
    ASSERT_TRUE(m->setOuterLoop(1, square(0.4, 0.0, 0.6, 1.0), false));
    ASSERT_TRUE(m->setOuterLoop(2, square(0.7, 0.0, 0.9, 1.0), false));
    ASSERT_EQ(m->getFaceCount(), 3u);
    EXPECT_TRUE(m->isValid());
    EXPECT_FALSE(m->isTrivial(1e-6));
    QEL_BoundingBox2d box;
    ASSERT_TRUE(m->getBoundingBox(box));
    EXPECT_NEAR(box.getMinCorner().x, 0.0, 1e-12);
    EXPECT_NEAR(box.getMaxCorner().x, 0.9, 1e-12);

    EXPECT_FALSE(m->deleteFace(3));
    // Removing the middle face moves the last one from index 2 to 1, which its left edge at 0.7
    // confirms.
    ASSERT_TRUE(m->deleteFace(1));
    ASSERT_EQ(m->getFaceCount(), 2u);
    EXPECT_NEAR(minU(*m, 1), 0.7, 1e-12);
    // Index 0 is deleted twice: the first call leaves one face, and the second finds it alone and
    // resets it to the trivial loop.
    ASSERT_TRUE(m->deleteFace(0));
    ASSERT_TRUE(m->deleteFace(0));
    ASSERT_EQ(m->getFaceCount(), 1u) << "the only face is reset, not removed";
    EXPECT_TRUE(m->isTrivial(0, 1e-6));
    EXPECT_EQ(m->getState(0), 0);
}

TEST(MultiFace, EditsRecheckTheEditedFaceOnly)
{
    QEL_MultiFace_ptr m = faces();
    ASSERT_TRUE(m->setOuterLoop(0, square(0.0, 0.0, 0.5, 1.0), false));
    ASSERT_TRUE(m->setOuterLoop(1, square(0.5, 0.0, 1.0, 1.0), false));
    EXPECT_FALSE(m->addLoop(2, hole(0.1, 0.1, 0.2, 0.2)));
    EXPECT_FALSE(m->addLoop(0, ListOfQEL_Curve2d_ptr()));
    // The hole spans 0.6 to 0.7 in u while face 0 ends at 0.5. It is accepted all the same, and
    // the misplacement shows up only as state 8 of that face.
    ASSERT_TRUE(m->addLoop(0, hole(0.6, 0.1, 0.7, 0.2)));
    EXPECT_EQ(m->getState(0), 8);
    EXPECT_EQ(m->getState(1), 0);
    EXPECT_FALSE(m->isValid());
    // The face has loops 0 and 1. Here an index equal to the count is refused: setLoop replaces
    // but does not append, unlike setOuterLoop for faces.
    EXPECT_FALSE(m->setLoop(0, 2, hole(0.1, 0.1, 0.2, 0.2), false));
    ASSERT_TRUE(m->setLoop(0, 1, hole(0.1, 0.1, 0.2, 0.2), false));
    EXPECT_EQ(m->getState(0), 0);

    ListOfListOfQEL_Curve2d_ptr two;
    two.Append(hole(0.6, 0.1, 0.7, 0.2));
    two.Append(hole(0.6, 0.5, 0.7, 0.6));
    EXPECT_FALSE(m->addLoops(5, two));
    ASSERT_TRUE(m->addLoops(1, two));
    // The outer loop plus two holes, both inside the 0.5 to 1.0 range of face 1.
    EXPECT_EQ(m->getLoopCount(1), 3u);
    EXPECT_EQ(m->getState(1), 0);

    // Deletion leaves the state as it was until the face is re-evaluated.
    ASSERT_TRUE(m->addLoop(1, hole(0.1, 0.5, 0.2, 0.6)));
    ASSERT_EQ(m->getState(1), 8);
    EXPECT_FALSE(m->deleteLoop(1, 4));
    ASSERT_TRUE(m->deleteLoop(1, 3));
    EXPECT_EQ(m->getState(1), 8);
    m->checkState(1, 15, 0, 0);
    EXPECT_EQ(m->getState(1), 0);
    // Deleting loop 0 puts the trivial loop in its place, so the face is never left without an
    // outer loop.
    ASSERT_TRUE(m->deleteLoop(1, 0));
    EXPECT_TRUE(m->hasTrivialOuterLoop(1, 1e-6));
    EXPECT_TRUE(m->deleteAllLoops(1));
    EXPECT_TRUE(m->isTrivial(1, 1e-6));
    EXPECT_FALSE(m->deleteAllLoops(2));
    EXPECT_FALSE(m->setTrivialOuterLoop(2));
    // Checking a face that does not exist is allowed and has no effect on the reported state.
    m->checkState(7, 15, 0, 0);
    EXPECT_EQ(m->getState(7), 1);
}

TEST(MultiFace, ViewsShareLoopObjectsButNotTheLoopList)
{
    QEL_MultiFace_ptr m = faces();
    ASSERT_TRUE(m->addLoop(0, hole(0.1, 0.1, 0.2, 0.2)));
    QEL_Face_ptr view = m->getFace(0);
    ASSERT_FALSE(view.IsNull());
    EXPECT_EQ(view->getState(), m->getState(0));
    EXPECT_EQ(view->getSurface().DataPtr(), m->getSurface().DataPtr());
    EXPECT_EQ(view->getLoop(1).DataPtr(), m->getLoop(0, 1).DataPtr());
    // The view has its own list, so the new hole raises its count to 3 and leaves the source at 2.
    // Loops 0 and 1 are still the same objects in both, so a change to one of them would show in
    // each.
    ASSERT_TRUE(view->addLoop(hole(0.5, 0.5, 0.6, 0.6)));
    EXPECT_EQ(view->getLoopCount(), 3u);
    EXPECT_EQ(m->getLoopCount(0), 2u);
    EXPECT_TRUE(m->getFace(1).IsNull());
    EXPECT_TRUE(m->getLoop(0, 2).IsNull());
    EXPECT_TRUE(m->getLoop(1, 0).IsNull());
}

TEST(MultiFace, CopiesAndTheFaceConstructorRebindLoops)
{
    QEL_Face_ptr f = qel_test::face();
    ASSERT_TRUE(f->addLoop(hole(0.1, 0.1, 0.2, 0.2)));
    // The flag decides only whether the surface is duplicated. The loops are copied either way,
    // and their trims must point at the surface of the new object, not at that of the source.
    for (bool deep : {true, false}) {
        QEL_MultiFace m(*f, deep);
        ASSERT_EQ(m.getFaceCount(), 1u);
        EXPECT_EQ(m.getState(0), f->getState());
        EXPECT_EQ(m.getSurface().DataPtr() == f->getSurface().DataPtr(), !deep);
        EXPECT_NE(m.getLoop(0, 1).DataPtr(), f->getLoop(1).DataPtr());
        EXPECT_EQ(m.getLoop(0, 1)->getFaceTrim(0)->getSurface().DataPtr(), m.getSurface().DataPtr());
    }
    QEL_MultiFace_ptr m = faces();
    ASSERT_TRUE(m->setOuterLoop(1, square(0.5, 0.0, 1.0, 1.0), false));
    QEL_MultiFace_ptr deep(m->clone());
    ASSERT_EQ(deep->getFaceCount(), 2u);
    EXPECT_NE(deep->getSurface().DataPtr(), m->getSurface().DataPtr());
    EXPECT_EQ(deep->getLoop(1, 0)->getFaceTrim(0)->getSurface().DataPtr(), deep->getSurface().DataPtr());
    EXPECT_EQ(m->cloneSmart()->getSurface().DataPtr(), m->getSurface().DataPtr());
    // The target starts without surface or faces, so everything found after the assignment must
    // come from the source.
    QEL_MultiFace assigned(QEL_Surface3d_ptr(), 0.0, 0.0);
    assigned = *m;
    EXPECT_EQ(assigned.getFaceCount(), 2u);
    EXPECT_EQ(assigned.getLoop(1, 0)->getFaceTrim(0)->getSurface().DataPtr(), assigned.getSurface().DataPtr());
    EXPECT_TRUE(assigned.isCompatible(*m));
    EXPECT_TRUE(m->isCompatible(*m));
    // A new object with its own equal plane and a single face does not count as compatible.
    EXPECT_FALSE(faces()->isCompatible(*m));
}

TEST(MultiFace, DomainAndTransforms)
{
    QEL_MultiFace_ptr m = faces(plane(), 0.05);
    ASSERT_TRUE(m->setOuterLoop(1, square(0.5, 0.0, 1.0, 1.0), false));
    ASSERT_TRUE(m->setOuterLoop(0, square(0.0, 0.0, 0.5, 1.0), false));
    ASSERT_TRUE(m->setDomain(QEL_BoundingBox2d(QEL_2dPoint(0.0, 0.0), QEL_2dPoint(2.0, 2.0))));
    // Doubling the domain carries the loops along: the left edge of face 1 goes from 0.5 to 1.0.
    EXPECT_NEAR(minU(*m, 1), 1.0, 1e-12);
    EXPECT_TRUE(m->isValid());
    // The default box is refused, and the next check shows that the loops stayed where they were.
    EXPECT_FALSE(m->setDomain(QEL_BoundingBox2d()));
    EXPECT_NEAR(minU(*m, 1), 1.0, 1e-12);
    ASSERT_TRUE(m->transform(QEL_Transformation2d(QEL_2dVector(0.0, 0.0))));
    // A factor of zero would collapse the loops to a point, so it is refused, while the zero shift
    // above is accepted.
    EXPECT_FALSE(m->transform(QEL_Transformation2d(QEL_2dPoint(0.0, 0.0), 0.0)));
    EXPECT_NEAR(minU(*m, 1), 1.0, 1e-12);
    ASSERT_TRUE(m->transform(QEL_Transformation3d(QEL_3dPoint::Origin, 10.0)));
    // The tolerance is a length in space and scales with the surface: 0.05 times 10.
    EXPECT_NEAR(m->getGapTolerance(), 0.5, 1e-12);
    EXPECT_TRUE(m->isValid());
    QEL_BoundingBox3d box;
    ASSERT_TRUE(m->getBoundingBox(box));
    // The corner is at 10, not 20, because setDomain changed only the parameters and the plane was
    // still 1 wide before scaling.
    EXPECT_NEAR(box.getMaxCorner().x, 10.0, 1e-9);

    QEL_MultiFace_ptr c = faces();
    ASSERT_TRUE(c->setOuterLoop(0, square(0.2, 0.2, 0.6, 0.6), false));
    ASSERT_TRUE(c->setOuterLoop(1, square(0.6, 0.3, 0.7, 0.5), false));
    ASSERT_TRUE(c->crop());
    // The new domain is the box around both faces: u from 0.2 to 0.7 and v from 0.2 to 0.6. A
    // second crop finds nothing left to cut and returns false.
    EXPECT_EQ(c->getSurface()->getDomain(), QEL_BoundingBox2d(QEL_2dPoint(0.2, 0.2), QEL_2dPoint(0.7, 0.6)));
    EXPECT_FALSE(c->crop());
}

TEST(MultiFace, AFailingTrimPutsSurfaceAndMovedTrimsBack)
{
    // The stubborn hole reads this flag through the pointer, so it is declared before the object
    // and outlives it. It stays false during setup and is switched on just before the changes that
    // must fail.
    bool refuse = false;
    QEL_MultiFace_ptr m = faces();
    ASSERT_TRUE(m->setOuterLoop(1, square(0.5, 0.0, 1.0, 1.0), false));
    ASSERT_TRUE(m->setOuterLoop(0, square(0.0, 0.0, 0.5, 1.0), false));
    ASSERT_TRUE(m->addLoop(1, qel_test::stubbornHole(0.6, 0.2, 0.8, 0.4, &refuse)));
    ASSERT_TRUE(m->isValid());
    refuse = true;
    EXPECT_FALSE(m->setDomain(QEL_BoundingBox2d(QEL_2dPoint(0.0, 0.0), QEL_2dPoint(2.0, 2.0))));
    EXPECT_EQ(m->getSurface()->getDomain(), QEL_BoundingBox2d(QEL_2dPoint(0.0, 0.0), QEL_2dPoint(1.0, 1.0)));
    // Had the trims stayed on the doubled domain, this edge would be at 1.0. Surface and loops
    // must go back together, or the face would no longer fit its domain.
    EXPECT_NEAR(minU(*m, 1), 0.5, 1e-12);
    EXPECT_TRUE(m->isValid());
    // The same rollback for a shift: without it the edges would read 0.6 and 0.1. Both faces are
    // checked, since the failing hole belongs to face 1 only.
    EXPECT_FALSE(m->transform(QEL_Transformation2d(QEL_2dVector(0.1, 0.0))));
    EXPECT_NEAR(minU(*m, 1), 0.5, 1e-12);
    EXPECT_NEAR(minU(*m, 0), 0.0, 1e-12);
}
