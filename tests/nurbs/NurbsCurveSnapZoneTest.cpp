#include "qel/math/Interval.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsCurve3d.h"

#include <gtest/gtest.h>

#include <cmath>

// A parameter at the edge of the snap zone above an inner knot is on the knot or in the span above
// it: its point is on the piece above, never on the piece below carried past the knot.

namespace {

// The distance of p from the segment ab.
double segmentDistance(QEL_3dPoint const& p, QEL_3dPoint const& a, QEL_3dPoint const& b)
{
    const QEL_3dVector ab = b - a;
    double s = ((p - a) * ab) / (ab * ab);
    s = s < 0.0 ? 0.0 : (s > 1.0 ? 1.0 : s);
    return p.Dist(a + ab * s);
}

TEST(NurbsCurveSnapZone, ParameterJustBeyondTheZoneOfAKnotIsOnThePieceAbove)
{
    const QEL_3dPoint P[4] = {{2.375, 1.25, -4}, {2.25, -3.5, -2.375}, {-1, -2.375, 0.375}, {-1.75, -1.625, -0.875}};
    QEL_NurbsCurve3d_ptr c;
    c.Create(new QEL_NurbsCurve3d(QEL_KnotVector(1, 4, QEL_Interval(0, 1), true), false));
    for (size_t i = 0; i < 4; ++i)
        c->setControlPoint(i, P[i]);
    const double tol = c->getParameterSnapTolerance();
    const double knots[2] = {1.0 / 3.0, 2.0 / 3.0};
    for (int k = 0; k < 2; ++k) {
        // Parameters from just inside the zone above the knot to well beyond it, in rounding steps
        // at its edge, where t - tol rounds onto the knot.
        const double edge = knots[k] + tol;
        for (double t : {std::nextafter(edge, 0.0), edge, std::nextafter(edge, 2.0), knots[k] + 1.0000000000000288e-6,
                         knots[k] + 1.5 * tol, knots[k] + 4.0 * tol}) {
            for (QEL_LimitSide side : {QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_ABOVE}) {
                // First a point below the knot, so a remembered span of the piece below is at hand.
                c->getPointAt(knots[k] - 0.01, side);
                QEL_3dPoint q;
                QEL_3dVector d;
                ASSERT_TRUE(c->evalDeriv1At(t, q, d, side));
                EXPECT_LE(segmentDistance(q, P[k + 1], P[k + 2]), 1e-14) << "knot " << k << " t " << t;
                // From above, or clear of the zone, the derivative is the piece above's.
                if (side == QEL_LIMIT_FROM_ABOVE || t - knots[k] > 2.0 * tol) {
                    const QEL_3dVector above = (P[k + 2] - P[k + 1]) * 3.0;
                    EXPECT_LE((d - above).Length(), 1e-12) << "knot " << k << " t " << t;
                }
            }
        }
    }
}

} // namespace
