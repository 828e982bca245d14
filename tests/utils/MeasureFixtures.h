#pragma once

#include <cstddef>
#include <vector>

#include "qel/curves/PolylineCurve2d.h"
#include "qel/math/Interval.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "support/PointLists.h"
#include "support/TestStrips.h"

// Curves of the measure tests.
namespace measure_test {

using qel_test::adopt;
using qel_test::doubles;


// One Bezier span over [0, 1] on the points.
template <class Nurbs, class Points>
typename Nurbs::SelfPtr bezier(Points const& points)
{
    return adopt<typename Nurbs::SelfPtr>(
        new Nurbs(QEL_KnotVector(points.size() - 1, QEL_Interval(0, 1)), &points, nullptr));
}

// The segment from (0, 0, 0) to (10, 0, 0) over [0, 1] with evenly spaced control points, so of
// constant speed 10.
inline QEL_NurbsCurve3d_ptr straight(std::size_t degree)
{
    ListOfQEL_3dPoint points;
    for (std::size_t i = 0; i <= degree; ++i)
        points.Append(QEL_3dPoint(10.0 * double(i) / double(degree), 0.0, 0.0));
    return bezier<QEL_NurbsCurve3d>(points);
}

// The polyline (0, 0), (1, 0), (1, 1) with its vertices at 0, 1, 2.
inline QEL_PolylineCurve2d_ptr corner()
{
    return adopt<QEL_PolylineCurve2d_ptr>(
        new QEL_PolylineCurve2d(qel_test::points2({{0, 0}, {1, 0}, {1, 1}}), doubles({0, 1, 2})));
}

// A NURBS-like strip along its NURBS curve whose fit knot vector is that curve's.
class NurbsStrip : public QEL_TestStrip {
public:
    QEL_KnotVector getFitKnotVector() const override
    {
        return nurbs.IsValid() ? nurbs->getKnotVector() : QEL_KnotVector();
    }
};

inline QEL_Strip_ptr strip(QEL_NurbsCurve3d_ptr const& curve)
{
    auto* raw = new NurbsStrip;
    raw->nurbs = curve;
    return adopt<QEL_Strip_ptr>(raw);
}

} // namespace measure_test
