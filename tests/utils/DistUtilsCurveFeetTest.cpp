#include "qel/utils/DistUtils.h"

#include "qel/math/Interval.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsCurve3d.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

// Local, sampled and global curve feet against closed forms: the feet on polylines (segment
// projections and vertices), on circles and at a cusp, where the searches used to stop short of
// a break, to cross breaks when the start lay beyond the domain, or to end on flat stretches.

namespace {

using DU = QEL_DistUtils;

// A degree-1 NURBS curve through the points with the given inner knot values (each listed once
// for a kink, twice for a jump), on [0, number of segments].
QEL_Curve3d_ptr polylineNurbs(std::vector<double> const& knots, std::vector<QEL_3dPoint> const& points)
{
    QEL_ListOfDouble k;
    for (double x : knots)
        k.Append(x);
    QEL_NurbsCurve3d_ptr c;
    c.Create(new QEL_NurbsCurve3d(QEL_KnotVector(1, k), false));
    for (size_t i = 0; i < points.size(); ++i)
        c->setControlPoint(i, points[i]);
    return QEL_Curve3d_ptr(c);
}

// The nearest point to p on the segment [a, b] and its fraction along it.
QEL_3dPoint segmentFoot(QEL_3dPoint const& p, QEL_3dPoint const& a, QEL_3dPoint const& b, double& s)
{
    const QEL_3dVector e = b - a;
    s = std::min(1.0, std::max(0.0, ((p - a) * e) / (e * e)));
    return a + e * s;
}

// Three separate segments on [0, 1], [1, 2] and [2, 3]: the curve jumps at 1 and at 2.
const std::vector<QEL_3dPoint> JUMPING = {
    QEL_3dPoint(3, -1.75, -2.8125),       QEL_3dPoint(-2.8125, -2, 1.78125),    QEL_3dPoint(-3.125, -0.375, -0.28125),
    QEL_3dPoint(-1.21875, -3.78125, -2.71875), QEL_3dPoint(-2.0625, 0.0625, 0.25), QEL_3dPoint(3.03125, 3.53125, 3.40625)};

TEST(DistCurveFeet, LocalFootFromOutsideItsRangeStaysInThePieceAroundTheStart)
{
    const QEL_Curve3d_ptr curve = polylineNurbs({0, 1, 1, 2, 2, 3}, JUMPING);
    const QEL_3dPoint points[] = {QEL_3dPoint(-3.375, 1.59375, -2.21875), QEL_3dPoint(1.59375, -1.84375, -2.21875),
                                  QEL_3dPoint(0, 0, 0), QEL_3dPoint(-1, 2, 3)};
    struct Case {
        double start;
        QEL_Interval range;
        size_t piece;
    };
    // Starts beyond either domain end (the piece at that end), and inside the domain but outside
    // the range passed (the piece around the start).
    const Case cases[] = {{3.03125, QEL_Interval(0.0625, 0.25), 2},
                          {3.53125, QEL_Interval(0.25, 3.03125), 2},
                          {-0.75, QEL_Interval(), 0},
                          {1.4, QEL_Interval(0.0625, 0.25), 1},
                          {2.6, QEL_Interval(0.5, 1.5), 2}};
    for (QEL_3dPoint const& p : points)
        for (Case const& c : cases) {
            QEL_Interval range = c.range;
            QEL_3dPoint foot;
            double t = 0, d = 0;
            DU::closestPoint(p, curve, c.start, range, foot, &t, &d, nullptr);
            const double lo = static_cast<double>(c.piece);
            EXPECT_EQ(range.getMin(), lo) << c.start;
            EXPECT_EQ(range.getMax(), lo + 1.0) << c.start;
            double s = 0;
            const QEL_3dPoint truth = segmentFoot(p, JUMPING[2 * c.piece], JUMPING[2 * c.piece + 1], s);
            EXPECT_NEAR(t, lo + s, 1e-12) << c.start;
            EXPECT_NEAR(d, p.Dist(truth), 1e-12) << c.start;
            EXPECT_LT(foot.Dist(truth), 1e-12) << c.start;
        }
}

} // namespace
