#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <vector>

#include "qel/math/BoundingBox.h"
#include "qel/operators/FilletSurfaceCreator.h"
#include "support/CountingNurbsSurface.h"
#include "support/FarLoopFaces.h"
#include "support/StretchedRibbonFaces.h"

// The seed search of the fillet creator on faces that lie far apart: the work its trials do.

namespace {

double diagonalOf(QEL_Surface3d_ptr const& surface)
{
    QEL_BoundingBox3d box;
    surface->getBoundingBox(box);
    return box.getDiagonalLength();
}

TEST(FilletSeedSearch, TrialsOnFarOffFacesDoNotRepeatTheirContactSearches)
{
    // A pentagon on a patch stretched along x by up to 1e62 and a triangle on a small patch
    // (an input of the fuzz target): the picks lie about 1e59 apart, no trial radius finds a
    // ball, and the radii are halved until the patches lie out of their reach, not down to 1.
    const qel_test::LoopFace far = qel_test::stretchedPentagonFace(), near = qel_test::smallTriangleFace();
    const QEL_Geometry3d_ptr a = qel_test::faceOf(far), b = qel_test::faceOf(near);

    QEL_FilletSurfaceCreator creator;
    ListOfQEL_Geometry3d_ptr sets[2];
    sets[0].Append(a);
    sets[1].Append(b);
    creator.setInputSet(0, sets[0]);
    creator.setInputSet(1, sets[1]);
    creator.setInvert(0, true);
    QEL_3dPoint points[2] = {QEL_3dPoint(-4, -4, -4), QEL_3dPoint(-4, -4, -4)};
    QEL_3dVector arrows[2];
    far.patch->evaluations = near.patch->evaluations = 0;
    creator.getInputSetInfo(points, arrows);

    // No trial finds a ball: the arrows have 4/3 of 0.2 times the smaller set's size.
    const double size = std::fmin(diagonalOf(creator.getSetSurfaces(0)[0]), diagonalOf(creator.getSetSurfaces(1)[0]));
    for (int s = 0; s < 2; ++s)
        EXPECT_NEAR(arrows[s].Length(), 4.0 / 3.0 * 0.2 * size, 1e-12 * size) << s;
    // Each contact search is made once, not once for every trial radius that repeats it.
    EXPECT_LT(far.patch->evaluations + near.patch->evaluations, 200000u);
}

TEST(FilletSeedSearch, TrialsAlongStretchedSetsTakeTheContactsTheyRepeatFromTheMemo)
{
    // Some 160 trial radii in four orientations each walk their centres out along x over some 50
    // steps; below the rounding of x there, a trial's steps repeat those of the trial before it
    // in the same orientation, all but the last few, and half the contact searches are repeats.
    qel_test::CountingNurbsSurface* ribbon = nullptr;
    const QEL_Surface3d_ptr surface = qel_test::ribbonPatch(ribbon);
    const qel_test::LoopFace triangle = qel_test::ribbonTriangleFace();
    QEL_FilletSurfaceCreator creator;
    ListOfQEL_Geometry3d_ptr sets[2];
    sets[0].Append(surface);
    sets[1].Append(qel_test::faceOf(triangle));
    creator.setInputSet(0, sets[0]);
    creator.setInputSet(1, sets[1]);
    QEL_3dPoint points[2] = {QEL_3dPoint(-4, -4, -4), QEL_3dPoint(-4, -4, -4)};
    QEL_3dVector arrows[2];
    ribbon->evaluations = triangle.patch->evaluations = 0;
    creator.getInputSetInfo(points, arrows);

    const double size = std::fmin(diagonalOf(creator.getSetSurfaces(0)[0]), diagonalOf(creator.getSetSurfaces(1)[0]));
    for (int s = 0; s < 2; ++s)
        EXPECT_NEAR(arrows[s].Length(), 4.0 / 3.0 * 0.2 * size, 1e-12 * size) << s;
    EXPECT_LT(ribbon->evaluations + triangle.patch->evaluations, 450000u);
}

// A bilinear patch with corners a, b, c, d (u from a to b, v from a to d) that counts its
// evaluations.
qel_test::CountingNurbsSurface* countingPatch(QEL_3dPoint const& a, QEL_3dPoint const& b, QEL_3dPoint const& c,
                                              QEL_3dPoint const& d)
{
    auto* patch = new qel_test::CountingNurbsSurface(qel_test::knotsOf(1, {0, 1}), qel_test::knotsOf(1, {0, 1}));
    patch->setControlPoint(0, 0, a);
    patch->setControlPoint(1, 0, b);
    patch->setControlPoint(1, 1, c);
    patch->setControlPoint(0, 1, d);
    return patch;
}

TEST(FilletSeedSearch, TrialsEndWhereTheBallCannotSpanTheGapBetweenTheSets)
{
    // The floor z = 0 over [0, 10]^2 and a wall x = -gap facing it over y, z in [0, 10]: both sets
    // have the size 10 sqrt 2, so the first trial radius is t = 2.5 sqrt 2, and a ball of radius
    // t that touches both has its centre at x = t - gap, over the floor when t >= gap.
    const double t = 0.25 * std::sqrt(200.0);
    struct Case {
        double gap;
        bool found;
    };
    for (Case c : {Case{2.0, true}, Case{5.0, false}, Case{1e6, false}}) {
        auto* floor = countingPatch(QEL_3dPoint(0, 0, 0), QEL_3dPoint(10, 0, 0), QEL_3dPoint(10, 10, 0),
                                    QEL_3dPoint(0, 10, 0));
        auto* wall = countingPatch(QEL_3dPoint(-c.gap, 0, 0), QEL_3dPoint(-c.gap, 10, 0),
                                   QEL_3dPoint(-c.gap, 10, 10), QEL_3dPoint(-c.gap, 0, 10));
        QEL_Surface3d_ptr surfaces[2];
        surfaces[0].Create(floor);
        surfaces[1].Create(wall);
        QEL_FilletSurfaceCreator creator;
        for (int s = 0; s < 2; ++s) {
            ListOfQEL_Geometry3d_ptr set;
            set.Append(surfaces[s]);
            creator.setInputSet(s, set);
        }
        floor->evaluations = wall->evaluations = 0;
        QEL_3dPoint points[2] = {QEL_3dPoint::Unset, QEL_3dPoint::Unset};
        QEL_3dVector arrows[2];
        creator.getInputSetInfo(points, arrows);
        if (c.found) {
            // The ball of the first radius: its contacts lie t below and t beside the centre.
            EXPECT_NEAR(points[0].x, t - c.gap, 1e-6);
            EXPECT_NEAR(points[0].z, 0.0, 1e-12);
            EXPECT_NEAR(points[1].x, -c.gap, 1e-12);
            EXPECT_NEAR(points[1].z, t, 1e-6);
            EXPECT_NEAR((arrows[0] - QEL_3dVector(0, 0, 4.0 / 3.0 * t)).Length(), 0.0, 1e-6);
            EXPECT_NEAR((arrows[1] - QEL_3dVector(4.0 / 3.0 * t, 0, 0)).Length(), 0.0, 1e-6);
            continue;
        }
        // No ball: the references stay in the middles and the arrows have 4/3 of 0.2 times the size.
        EXPECT_EQ(points[0], QEL_3dPoint(5, 5, 0)) << c.gap;
        EXPECT_EQ(points[1], QEL_3dPoint(-c.gap, 5, 5)) << c.gap;
        for (int s = 0; s < 2; ++s)
            EXPECT_NEAR(arrows[s].Length(), 4.0 / 3.0 * 0.2 * std::sqrt(200.0), 1e-12) << c.gap;
        if (c.gap > 2.0 * t) {
            // Out of reach of the first radius already: no contact is searched, the references
            // alone are evaluated.
            EXPECT_LE(floor->evaluations, 2u);
            EXPECT_LE(wall->evaluations, 2u);
        }
    }
}

} // namespace
