#pragma once

#include <cstddef>
#include <vector>

#include "qel/curves/Polyline2d.h"
#include "qel/curves/Polyline3d.h"
#include "qel/foundation/ListOfNumbers.h"

// Lists built from brace-initialised vectors, and the parameters of a polyline curve.
namespace polyline_test {

template <class List, class T>
List listOf(std::vector<T> const& v)
{
    List list;
    for (auto const& x : v)
        list.Append(x);
    return list;
}

inline ListOfQEL_2dPoint points2d(std::vector<QEL_2dPoint> const& v) { return listOf<ListOfQEL_2dPoint>(v); }
inline ListOfQEL_3dPoint points3d(std::vector<QEL_3dPoint> const& v) { return listOf<ListOfQEL_3dPoint>(v); }
inline QEL_ListOfDouble values(std::vector<double> const& v) { return listOf<QEL_ListOfDouble>(v); }

template <class Curve>
std::vector<double> parametersOf(Curve const& c)
{
    std::vector<double> p;
    for (std::size_t i = 0; i < c.getVertexCount(); ++i)
        p.push_back(c.getParameter(i));
    return p;
}

} // namespace polyline_test
