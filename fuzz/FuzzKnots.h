#pragma once

// Knot vectors from the fuzzer's bytes: arbitrary numbers, small integers or halves, sorted, and
// now and then with clamped ends.

#include "FuzzInput.h"
#include "qel/foundation/ListOfNumbers.h"
#include "qel/nurbs/KnotVector.h"

#include <algorithm>
#include <vector>

// The first and the last p knots made equal to the end knots: clamped ends.
inline void clampFuzzKnots(std::vector<double>& knots, size_t p)
{
    for (size_t i = 0; i < p && i < knots.size(); ++i) {
        knots[i] = knots[0];
        knots[knots.size() - 1 - i] = knots.back();
    }
}

inline QEL_KnotVector fuzzKnotVector(size_t p, std::vector<double> const& knots)
{
    QEL_ListOfDouble list;
    list.Vector() = knots;
    return QEL_KnotVector(p, list);
}

inline QEL_KnotVector makeFuzzKnots(FuzzInput& in, size_t p, size_t n)
{
    std::vector<double> knots(n + p - 1);
    const uint8_t style = in.byte() % 4;
    for (double& k : knots)
        k = style == 0 ? in.number() : static_cast<double>(in.byte() % 8) * (style == 3 ? 0.5 : 1.0);
    if (style != 1)
        std::sort(knots.begin(), knots.end());
    if (style == 2)
        clampFuzzKnots(knots, p);
    return fuzzKnotVector(p, knots);
}
