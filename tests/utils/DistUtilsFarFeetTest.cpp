#include "qel/utils/DistUtils.h"

#include "qel/math/Interval.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/utils/ConstructionUtils.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <vector>

// Feet of points far from a small curve, against closed forms: the distance is many times the
// curve's size, so that a step that is short against the distance still moves the foot along the
// curve by far more than rounding.

namespace {

using DU = QEL_DistUtils;

// A rational cubic on [2, 6] in the plane z = 0.71875 whose span [3, 6] runs along the line
// x = 0.71875 from y = 0.71875 down to y = -2.5 (its weights make the speed vary along it), and
// whose span [2, 3] bends off towards x = -0.71875.
QEL_Curve3d_ptr planarRationalCubic()
{
    QEL_ListOfDouble knots;
    for (double x : {2.0, 2.0, 2.0, 3.0, 6.0, 6.0, 6.0})
        knots.Append(x);
    QEL_NurbsCurve3d_ptr c;
    c.Create(new QEL_NurbsCurve3d(QEL_KnotVector(3, knots), true));
    const QEL_3dPoint points[] = {QEL_3dPoint(-0.71875, -0.53125, 0.71875), QEL_3dPoint(0.71875, 0.71875, 0.71875),
                                  QEL_3dPoint(0.71875, 0.71875, 0.71875), QEL_3dPoint(0.71875, 0.71875, 0.71875),
                                  QEL_3dPoint(0.71875, -2.5, 0.71875)};
    const double weights[] = {0.796875, 2.609375, 2.609375, 2.609375, 2.609375};
    for (size_t i = 0; i < 5; ++i) {
        c->setControlPoint(i, points[i]);
        c->setControlWeight(i, weights[i]);
    }
    return QEL_Curve3d_ptr(c);
}

TEST(DistFarFeet, PointFarAbovePlanarCurveHasTheFootBelowIt)
{
    const QEL_Curve3d_ptr curve = planarRationalCubic();
    ASSERT_TRUE(curve->isValid());
    QEL_ListOfDouble params;
    ListOfQEL_3dPoint samples;
    QEL_ConstructionUtils::getDiscretization(curve, params, samples, nullptr, 12, 0, 0);
    // Points straight above the segment: the foot is the point below, at the height's distance.
    for (double y : {-0.875, 0.25, -2.0})
        for (double height : {1e3, 3e4, 131063.12505590025}) {
            const QEL_3dPoint p(0.71875, y, height), truth(0.71875, y, 0.71875);
            // Rounding of the scene: a thousand units of the last place of the height.
            const double tol = 1e3 * DBL_EPSILON * height;
            auto expectFoot = [&](char const* form, QEL_3dPoint const& foot, double t, double d) {
                EXPECT_LT(foot.Dist(truth), tol) << form << " y " << y << " height " << height;
                EXPECT_NEAR(d, height - 0.71875, tol) << form << " y " << y << " height " << height;
                QEL_3dPoint at;
                ASSERT_TRUE(curve->evalPointAt(t, at));
                EXPECT_LT(at.Dist(truth), tol) << form << " y " << y << " height " << height;
            };
            QEL_3dPoint foot;
            double t = 0, d = 0;
            DU::closestPoint(p, curve, foot, &t, &d, nullptr);
            expectFoot("global", foot, t, d);
            DU::closestPoint(p, curve, params, samples, foot, &t, &d, nullptr);
            expectFoot("sampled", foot, t, d);
            for (double start : {3.2, 4.5, 5.6165594855305461}) {
                QEL_Interval range(3, 6);
                DU::closestPoint(p, curve, start, range, foot, &t, &d, nullptr);
                expectFoot("local", foot, t, d);
            }
        }
}

} // namespace
