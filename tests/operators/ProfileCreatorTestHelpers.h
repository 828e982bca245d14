/*
 * Turns plain points and single curves into the list and curve types that the profile surface
 * creator takes, and copies its progress codes into a std::vector so that a test can compare them
 * with one expectation.
 */
#pragma once

#include <vector>

#include "support/PointLists.h"
#include "qel/geometry/Curve3d.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/operators/ProfileSurfaceCreator.h"

namespace profile_test {

inline ListOfQEL_Curve3d_ptr one(QEL_Curve3d_ptr const& c)
{
    ListOfQEL_Curve3d_ptr out;
    out.Append(c);
    return out;
}

// The clamped uniform cubic through the control points on [0, 1].
inline QEL_Curve3d_ptr cubic(std::vector<QEL_3dPoint> const& points)
{
    QEL_NurbsCurve3d_ptr c;
    c.Create(new QEL_NurbsCurve3d());
    c->createClampedUniformCurve(3, qel_test::points3(points), QEL_Interval(0.0, 1.0));
    return QEL_Curve3d_ptr(c);
}

// Keeps the order in which the creator holds the codes.
inline std::vector<int> codes(QEL_ProfileSurfaceCreator const& c)
{
    std::vector<int> out;
    for (std::size_t i = 0; i < c.getProgressInfo().size(); ++i)
        out.push_back(c.getProgressInfo()[i]);
    return out;
}

} // namespace profile_test
