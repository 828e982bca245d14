#include <gtest/gtest.h>

#include <cmath>

#include "qel/math/Unset.h"
#include "qel/surfacecurves/SurfaceIntersectionCurve.h"

#include "IntersectionCurveFixtures.h"

namespace {

using namespace intersection_test;

// Without a given start the library's own searches find one at the surfaces' nearest pair and
// trace from it: the ellipse where z = x meets the unit cylinder, and the line where z = 0 meets
// x = 0.3, every node on both surfaces.
TEST(SurfaceIntersectionCurveStart, TracesFromTheNearestPairWithoutAGivenStart)
{
    const QEL_SurfaceIntersectionCurve_ptr ellipse = intersect(planeZx(), cylinder(-2, 2), nullptr, nullptr);
    ASSERT_TRUE(ellipse->isValid());
    EXPECT_TRUE(ellipse->isClosed(1e-6));
    EXPECT_NEAR(ellipse->getDomain().getLength(), 7.6404, 0.01 * 7.6404);
    const QEL_SurfaceIntersectionCurve_ptr line = intersect(surface_curve_test::plane(-1, 1), planeX(), nullptr, nullptr);
    ASSERT_TRUE(line->isValid());
    EXPECT_NEAR(line->getDomain().getLength(), 2.0, 1e-6);
    for (QEL_SurfaceIntersectionCurve_ptr const& c : {ellipse, line}) {
        ASSERT_GT(c->getNodePoints().size(), 2u);
        for (size_t i = 0; i < c->getNodePoints().size(); ++i) {
            const QEL_3dPoint p = c->getNodePoints()[i];
            for (int k = 0; k < 2; ++k) {
                const QEL_2dPoint uv = c->getNodeSurfaceParameters(k)[i];
                EXPECT_LT(c->getSurface(k)->getPointAt(uv.x, uv.y).Dist(p), 1e-6);
            }
        }
    }
    for (size_t i = 0; i < ellipse->getNodePoints().size(); ++i) {
        const QEL_3dPoint p = ellipse->getNodePoints()[i];
        EXPECT_NEAR(p.z, p.x, 1e-6);
        EXPECT_NEAR(p.x * p.x + p.y * p.y, 1.0, 1e-6);
    }
}

} // namespace
