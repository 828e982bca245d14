/*
 * Each wrapper fixes the list type and passes its vector to one template, which appends the values
 * in order to a default-constructed list.
 */
#pragma once

#include <initializer_list>
#include <vector>

#include "qel/foundation/ListOfNumbers.h"
#include "qel/math/2dPoint.h"
#include "qel/math/3dPoint.h"

// Library lists filled from brace lists, for test fixtures.
namespace qel_test {

// List must be named by the caller; T is deduced from the vector, which a bare braced list would
// not allow.
template <class List, class T>
List listOf(std::vector<T> const& values)
{
    List list;
    for (auto const& v : values)
        list.Append(v);
    return list;
}

inline ListOfQEL_2dPoint points2(std::vector<QEL_2dPoint> const& v) { return listOf<ListOfQEL_2dPoint>(v); }
inline ListOfQEL_3dPoint points3(std::vector<QEL_3dPoint> const& v) { return listOf<ListOfQEL_3dPoint>(v); }
inline QEL_ListOfDouble doubles(std::vector<double> const& v) { return listOf<QEL_ListOfDouble>(v); }

} // namespace qel_test
