#pragma once

// Profiles, axes and comparisons shared by the tests of the surfaces of revolution and the helix
// surfaces.

#include <gtest/gtest.h>

#include <vector>

#include "qel/math/Line.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "support/PointLists.h"
#include "support/SweepTruth.h"

namespace qel_test {

inline const double PI = 3.141592653589793;
inline const double TWO_PI = 6.283185307179586;
inline const QEL_Line3d Z_AXIS(QEL_3dPoint::Origin, QEL_3dVector::ZAxis);
inline const QEL_LimitSide BELOW = QEL_LIMIT_FROM_BELOW;

inline void expectNear(QEL_3dPoint const& a, QEL_3dPoint const& b, double tol)
{
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

// The straight profile from a to b over [0, 1].
inline QEL_Curve3d_ptr segment(QEL_3dPoint const& a, QEL_3dPoint const& b)
{
    QEL_Curve3d_ptr c;
    c.Create(new QEL_NurbsCurve3d(a, b, QEL_Interval(0.0, 1.0)));
    return c;
}

// A rational cubic profile over the knots, with the given points and weights.
inline QEL_Curve3d_ptr rationalProfile(std::vector<double> const& knots, std::vector<QEL_3dPoint> const& points,
                                       std::vector<double> const& weights)
{
    const QEL_KnotVector kv(3, doubles(knots));
    const ListOfQEL_3dPoint pts = points3(points);
    const QEL_ListOfDouble w = doubles(weights);
    QEL_Curve3d_ptr c;
    c.Create(new QEL_NurbsCurve3d(kv, &pts, &w));
    return c;
}

// The partial of order i in u and j in v of an evaluation.
inline QEL_3dVector partialOf(std::vector<double> const& out, std::size_t i, std::size_t j)
{
    return QEL_3dVector(out.data() + 3 * partialIndex(i, j));
}

// An axis in general position.
inline QEL_Line3d skewAxis() { return QEL_Line3d(QEL_3dPoint(0.5, -0.5, 0.0), QEL_3dVector(0.2, 1.0, 0.4)); }

} // namespace qel_test
