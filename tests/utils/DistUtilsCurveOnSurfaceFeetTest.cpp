#include "qel/utils/DistUtils.h"

#include "qel/foundation/ListOfNumbers.h"
#include "qel/math/Interval.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/surfacecurves/CurveOnSurface3d.h"
#include "support/CountingNurbsSurface.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <vector>

// Local feet on a curve on a surface whose search goes on piece by piece between the parameter
// curve's corners: the work such a search does, and the foot it ends on.

namespace {

using qel_test::knotsOf;
using CountingSurface = qel_test::CountingNurbsSurface;

TEST(DistCurveOnSurfaceFeet, SearchFromAFarPointDoesNotWalkBackAndForthAcrossACorner)
{
    // A pentagon on a bilinear-by-quadratic patch stretched along x by up to 1e62, seen from a
    // point about 1e59 away (an input of the fillet seed search): beside the corner at 2 the
    // slope points into both pieces, while neither piece's search can move off the corner.
    const double u0 = 0x1.8c4f976c546dcp-4, u1 = 0x1.ff33333333333p-1;
    const double v0 = 0x1.2af69d7921adp-2, v1 = 0x1.f2b5a9d9a759p-1;
    auto* patch = new CountingSurface(knotsOf(1, {u0, u1}), knotsOf(2, {v0, v0, v1, v1}));
    const QEL_3dPoint net[2][3] = {
        {QEL_3dPoint(0x1.8d545b537e7fap+204, -0x1.b0245c50090bcp-1, 0x1.2d7eb2331dbb5p-1),
         QEL_3dPoint(0x1.d221940dc18e6p+199, 0x1.71ce06f4ab68p-5, 0x1.0d8da9bab12c5p-1),
         QEL_3dPoint(0x1.116c5aabc038bp+195, 0x1.311807c404728p-2, -0x1.d40b99b271557p-4)},
        {QEL_3dPoint(0x1.0041c7b2e05a5p+208, 0x1.aa133286bea19p-1, -0x1.2b20f46064a59p+0),
         QEL_3dPoint(0x1.2ca1653ba8039p+203, 0x1.dd66553f9ef7fp+0, -0x1.1ac59a9819d4ep+1),
         QEL_3dPoint(0x1.60b00b322ee9ap+198, 0x1.95072dea1ea2dp+1, -0x1.bad0a31fa56c6p+0)}};
    for (std::size_t i = 0; i < 2; ++i)
        for (std::size_t j = 0; j < 3; ++j)
            patch->setControlPoint(i, j, net[i][j]);
    QEL_Surface3d_ptr surface;
    surface.Create(patch);
    const QEL_2dPoint corners[6] = {
        QEL_2dPoint(0x1.ff33333333333p-1, 0x1p-1),           QEL_2dPoint(0x1.4edc7378dbd8cp-1, 0x1.f2b5a9d9a759p-1),
        QEL_2dPoint(0x1.8c4f976c546dcp-4, 0x1.9600b7438e4a5p-1), QEL_2dPoint(0x1.3dd5fef10c551p-2, 0x1.72ee795e8fda4p-2),
        QEL_2dPoint(0x1.229c22a093d84p-1, 0x1.2af69d7921adp-2),  QEL_2dPoint(0x1.ff33333333333p-1, 0x1p-1)};
    QEL_NurbsCurve2d_ptr loop;
    loop.Create(new QEL_NurbsCurve2d(knotsOf(1, {0, 1, 2, 3, 4, 5}), false));
    for (std::size_t i = 0; i < 6; ++i)
        loop->setControlPoint(i, corners[i]);
    QEL_Curve3d_ptr curve;
    curve.Create(new QEL_CurveOnSurface3d(QEL_Curve2d_ptr(loop), surface, false, false));
    ASSERT_TRUE(curve->isValid());

    // Two ball centres of that search, each with the starts it took from the face's sampled loop.
    const QEL_3dPoint near(0x1.4caa0f82091fp+194, -0x1.52cc1d0ff1e75p+193, -0x1.4b2dca416ac4ap+193);
    const QEL_3dPoint far(0x1.ce423caa0c5f8p+199, -0x1.a23574a59ecccp+197, -0x1.7e62fb9003f4ep+198);
    for (QEL_3dPoint const& p : {near, far})
        for (double start : {0x1.e78dde6e5fd2ap+0, 0x1.f646d1ba91d89p+0}) {
            SCOPED_TRACE(start);
            patch->evaluations = 0;
            QEL_Interval range = curve->getDomain();
            QEL_3dPoint foot;
            double t = QEL_UNSET, dist = QEL_UNSET;
            QEL_DistUtils::closestPoint(p, curve, start, range, foot, &t, &dist, nullptr);
            // A few local searches, not one for every one of the 64 pieces a walk may take.
            EXPECT_LT(patch->evaluations, 200u);
            ASSERT_TRUE(range.contains(t));
            // The foot is the curve's point at its parameter, at its distance from p, and no
            // farther than the start.
            EXPECT_EQ(foot.DistSqr(curve->getPointAt(t)), 0.0);
            EXPECT_LE(std::fabs(dist - p.Dist(foot)), 1e-15 * dist);
            EXPECT_LE(dist, p.Dist(curve->getPointAt(start)));
        }
}

} // namespace
