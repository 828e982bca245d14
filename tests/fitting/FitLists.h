#pragma once

#include "qel/foundation/ListOfNumbers.h"

#include <cstddef>
#include <initializer_list>

// Parameter lists for the fitting tests.
namespace fit_test {

inline QEL_ListOfDouble listOf(std::initializer_list<double> values)
{
    QEL_ListOfDouble list;
    for (double v : values)
        list.Append(v);
    return list;
}

// count equally spaced values from a to b, both ends exact.
inline QEL_ListOfDouble uniformList(double a, double b, size_t count)
{
    QEL_ListOfDouble params;
    for (size_t i = 0; i < count; ++i)
        params.Append(a + (b - a) * static_cast<double>(i) / static_cast<double>(count - 1));
    params.End() = b;
    return params;
}

}  // namespace fit_test
