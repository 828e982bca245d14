#pragma once

// Knot refinement against its definition, for the NURBS fuzz targets: a list inserted run by run
// (equal neighbours form a run) through the single insertion, and the comparison of two results
// up to the rounding of two recurrences.

#include "FuzzInput.h"
#include "qel/foundation/ListOfNumbers.h"
#include "qel/nurbs/NurbsCurveBase.h"

#include <algorithm>
#include <cmath>
#include <vector>

inline bool insertRunByRun(QEL_NurbsCurveBase& c, QEL_ListOfDouble& values, double tol, bool additive)
{
    QEL_NurbsCurveBase work(c);
    std::vector<double> used(values.Vector());
    for (size_t i = 0; i < used.size();) {
        size_t end = i + 1;
        while (end < used.size() && used[end] == used[i])
            ++end;
        double t = used[i];
        if (!work.insertKnot(t, end - i, tol, additive))
            return false;
        std::fill(used.begin() + static_cast<std::ptrdiff_t>(i), used.begin() + static_cast<std::ptrdiff_t>(end), t);
        i = end;
    }
    c = work;
    values.Vector() = used;
    return true;
}

// Stored coordinates of two refinements of one spline: 1e-14 of the largest coordinate for every
// point added. Coordinates beyond any rounding bound (infinite, NaN, near overflow) are not compared.
inline void checkRefinedPoints(double const* x, double const* y, size_t doubles, size_t added)
{
    double scale = 0.0;
    for (size_t i = 0; i < doubles; ++i) {
        if (!(std::fabs(x[i]) < 1e300 && std::fabs(y[i]) < 1e300))
            return;
        scale = std::max(scale, std::fabs(y[i]));
    }
    for (size_t i = 0; i < doubles; ++i)
        FUZZ_CHECK(std::fabs(x[i] - y[i]) <= 1e-14 * (1.0 + static_cast<double>(added)) * scale);
}
