#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <vector>

#include "qel/curves/PolylineCurve2d.h"
#include "qel/math/BoundingBox.h"
#include "qel/operators/FilletSurfaceCreator.h"
#include "qel/topology/Face.h"
#include "support/CountingNurbsSurface.h"

// The seed search of the fillet creator on faces that lie far apart: the work its trials do.

namespace {

using qel_test::knotsOf;
using CountingSurface = qel_test::CountingNurbsSurface;

// A face on the patch (control points row by row in u) bounded by the closed polygon.
QEL_Geometry3d_ptr faceOf(CountingSurface* patch, std::size_t nu, std::size_t nv, std::vector<QEL_3dPoint> const& net,
                          std::vector<QEL_2dPoint> const& loop)
{
    for (std::size_t i = 0; i < nu; ++i)
        for (std::size_t j = 0; j < nv; ++j)
            patch->setControlPoint(i, j, net[i * nv + j]);
    QEL_Surface3d_ptr surface;
    surface.Create(patch);
    QEL_Face_ptr face;
    face.Create(new QEL_Face(surface));
    ListOfQEL_2dPoint corners;
    for (QEL_2dPoint const& c : loop)
        corners.Append(c);
    QEL_Curve2d_ptr outer;
    outer.Create(new QEL_PolylineCurve2d(corners));
    ListOfQEL_Curve2d_ptr curves;
    curves.Append(outer);
    EXPECT_TRUE(face->setOuterLoop(curves, false));
    return face;
}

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
    auto* far = new CountingSurface(knotsOf(1, {0x1.8c4f976c546dcp-4, 0x1.ff33333333333p-1}),
                                    knotsOf(2, {0x1.2af69d7921adp-2, 0x1.2af69d7921adp-2, 0x1.f2b5a9d9a759p-1,
                                                0x1.f2b5a9d9a759p-1}));
    const QEL_Geometry3d_ptr a = faceOf(
        far, 2, 3,
        {QEL_3dPoint(0x1.8d545b537e7fap+204, -0x1.b0245c50090bcp-1, 0x1.2d7eb2331dbb5p-1),
         QEL_3dPoint(0x1.d221940dc18e6p+199, 0x1.71ce06f4ab68p-5, 0x1.0d8da9bab12c5p-1),
         QEL_3dPoint(0x1.116c5aabc038bp+195, 0x1.311807c404728p-2, -0x1.d40b99b271557p-4),
         QEL_3dPoint(0x1.0041c7b2e05a5p+208, 0x1.aa133286bea19p-1, -0x1.2b20f46064a59p+0),
         QEL_3dPoint(0x1.2ca1653ba8039p+203, 0x1.dd66553f9ef7fp+0, -0x1.1ac59a9819d4ep+1),
         QEL_3dPoint(0x1.60b00b322ee9ap+198, 0x1.95072dea1ea2dp+1, -0x1.bad0a31fa56c6p+0)},
        {QEL_2dPoint(0x1.ff33333333333p-1, 0x1p-1), QEL_2dPoint(0x1.4edc7378dbd8cp-1, 0x1.f2b5a9d9a759p-1),
         QEL_2dPoint(0x1.8c4f976c546dcp-4, 0x1.9600b7438e4a5p-1), QEL_2dPoint(0x1.3dd5fef10c551p-2, 0x1.72ee795e8fda4p-2),
         QEL_2dPoint(0x1.229c22a093d84p-1, 0x1.2af69d7921adp-2), QEL_2dPoint(0x1.ff33333333333p-1, 0x1p-1)});
    auto* near = new CountingSurface(knotsOf(1, {0x1.cccccccccccccp-2, 0x1.3333333333333p-1}),
                                     knotsOf(1, {0x1.a751a9e54bd78p-2, 0x1.2c572b0d5a144p-1}));
    const QEL_Geometry3d_ptr b = faceOf(
        near, 2, 2,
        {QEL_3dPoint(-0x1.36a7c5225e232p+2, -0x1.62a05450c2805p+2, -0x1.769bc01bd2c88p+2),
         QEL_3dPoint(-0x1.501b609d62016p+2, -0x1.88fe68eda3e82p+2, -0x1.6be5f8bb24977p+2),
         QEL_3dPoint(-0x1.20f841515101bp+2, -0x1.7bbbfdd0d50d4p+2, -0x1.8cb1a653bc31ap+2),
         QEL_3dPoint(-0x1.322fac01dfd61p+2, -0x1.aba2fadbe915ap+2, -0x1.771a374aac8eep+2)},
        {QEL_2dPoint(0x1.3333333333333p-1, 0x1p-1), QEL_2dPoint(0x1.ccccccccccccdp-2, 0x1.2c572b0d5a144p-1),
         QEL_2dPoint(0x1.cccccccccccccp-2, 0x1.a751a9e54bd78p-2), QEL_2dPoint(0x1.3333333333333p-1, 0x1p-1)});

    QEL_FilletSurfaceCreator creator;
    ListOfQEL_Geometry3d_ptr sets[2];
    sets[0].Append(a);
    sets[1].Append(b);
    creator.setInputSet(0, sets[0]);
    creator.setInputSet(1, sets[1]);
    creator.setInvert(0, true);
    QEL_3dPoint points[2] = {QEL_3dPoint(-4, -4, -4), QEL_3dPoint(-4, -4, -4)};
    QEL_3dVector arrows[2];
    far->evaluations = near->evaluations = 0;
    creator.getInputSetInfo(points, arrows);

    // No trial finds a ball: the arrows have 4/3 of 0.2 times the smaller set's size.
    const double size = std::fmin(diagonalOf(creator.getSetSurfaces(0)[0]), diagonalOf(creator.getSetSurfaces(1)[0]));
    for (int s = 0; s < 2; ++s)
        EXPECT_NEAR(arrows[s].Length(), 4.0 / 3.0 * 0.2 * size, 1e-12 * size) << s;
    // Each contact search is made once, not once for every trial radius that repeats it.
    EXPECT_LT(far->evaluations + near->evaluations, 200000u) << far->evaluations << " " << near->evaluations;
}

} // namespace
