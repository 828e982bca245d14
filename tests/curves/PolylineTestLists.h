#pragma once

#include <cstddef>
#include <vector>

#include "support/PointLists.h"

// The list helpers of the polyline tests, and the parameters of a polyline curve.
namespace polyline_test {

inline constexpr auto& points2d = qel_test::points2;
inline constexpr auto& points3d = qel_test::points3;
inline constexpr auto& values = qel_test::doubles;

template <class Curve>
std::vector<double> parametersOf(Curve const& c)
{
    std::vector<double> p;
    for (std::size_t i = 0; i < c.getVertexCount(); ++i)
        p.push_back(c.getParameter(i));
    return p;
}

} // namespace polyline_test
