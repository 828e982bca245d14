#include "qel/utils/DistUtils.h"

#include "qel/math/Interval.h"
#include "support/FarLoopFaces.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <vector>

// Local feet on a curve on a surface whose search goes on piece by piece between the parameter
// curve's corners: the work such a search does, and the foot it ends on.

namespace {


TEST(DistCurveOnSurfaceFeet, SearchFromAFarPointDoesNotWalkBackAndForthAcrossACorner)
{
    // A pentagon on a patch stretched along x by up to 1e62, seen from points about 1e59 away
    // (the fillet seed search's): beside the corner at 2 the slope points into both pieces,
    // while neither piece's search can move off the corner.
    const qel_test::LoopFace face = qel_test::stretchedPentagonFace();
    const QEL_Curve3d_ptr curve = qel_test::loopOnSurfaceOf(face);
    ASSERT_TRUE(curve->isValid());

    for (QEL_3dPoint const& p : qel_test::FAR_CENTRES)
        for (double start : qel_test::CORNER_STARTS) {
            SCOPED_TRACE(start);
            face.patch->evaluations = 0;
            QEL_Interval range = curve->getDomain();
            QEL_3dPoint foot;
            double t = QEL_UNSET, dist = QEL_UNSET;
            QEL_DistUtils::closestPoint(p, curve, start, range, foot, &t, &dist, nullptr);
            // A few local searches, not one for every one of the 64 pieces a walk may take.
            EXPECT_LT(face.patch->evaluations, 200u);
            ASSERT_TRUE(range.contains(t));
            // The foot is the curve's point at its parameter, at its distance from p, and no
            // farther than the start.
            EXPECT_EQ(foot.DistSqr(curve->getPointAt(t)), 0.0);
            EXPECT_LE(std::fabs(dist - p.Dist(foot)), 1e-15 * dist);
            EXPECT_LE(dist, p.Dist(curve->getPointAt(start)));
        }
}

} // namespace
