/*
 * Turns literal number sequences into the library's list and knot vector types and copies them
 * back into standard vectors, so tests can state knots inline and compare results element by
 * element.
 */
#pragma once

#include "qel/math/Unset.h"
#include "qel/nurbs/KnotVector.h"

#include <initializer_list>
#include <vector>

namespace knot_test {

inline QEL_ListOfDouble listOf(std::initializer_list<double> values)
{
    QEL_ListOfDouble list;
    for (double v : values)
        list.Append(v);
    return list;
}

inline QEL_ListOfDouble listOf(std::vector<double> const& values)
{
    QEL_ListOfDouble list;
    for (double v : values)
        list.Append(v);
    return list;
}

// A knot vector from its stored knots.
inline QEL_KnotVector knots(size_t degree, std::initializer_list<double> stored)
{
    return QEL_KnotVector(degree, listOf(stored));
}

// Goes through the count and index accessors, so the result holds just the knots the class stores,
// without the extra outer knot textbooks put at each end.
inline std::vector<double> storedKnots(QEL_KnotVector const& kv)
{
    std::vector<double> out;
    for (size_t i = 0; i < kv.getKnotCount(); ++i)
        out.push_back(kv.getKnotValue(i));
    return out;
}

inline std::vector<double> toVector(QEL_ListOfDouble const& list)
{
    std::vector<double> out;
    for (size_t i = 0; i < list.size(); ++i)
        out.push_back(list[i]);
    return out;
}

// Wraps to one below the largest size_t, so it differs from static_cast<size_t>(-1).
constexpr size_t NONE = static_cast<size_t>(-2);

} // namespace knot_test
