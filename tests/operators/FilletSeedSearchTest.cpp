#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <vector>

#include "qel/math/BoundingBox.h"
#include "qel/operators/FilletSurfaceCreator.h"
#include "support/FarLoopFaces.h"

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
    // (an input of the fuzz target): the picks lie about 1e59 apart, so some 200 trial radii are
    // halved down to 1 before the search gives up, and below the rounding of the far patch's
    // coordinates a trial's centres are those of the trial before it.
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

} // namespace
