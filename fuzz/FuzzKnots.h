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

// A small grid value, or now and then (wild) anything.
inline double draw(FuzzInput& in, bool wild)
{
    return wild && in.byte() % 4 == 0 ? in.number() : in.smallInt(-64, 64) / 8.0;
}

// Distinct knot values with multiplicities up to the degree (C0 breaks) or, now and then, beyond
// it or out of order; the ends clamped or not.
inline QEL_KnotVector knotsWithBreaks(FuzzInput& in, bool wild)
{
    const size_t p = 1 + in.index(3);
    QEL_ListOfDouble values;
    QEL_ListOfSizeType multiplicities;
    double t = in.smallInt(-4, 4) / 2.0;
    for (size_t k = 2 + in.index(5); k > 0; --k) {
        values.Append(t);
        multiplicities.Append(1 + in.index(p + (in.byte() % 8 == 0 ? 1 : 0)));
        t = wild && in.byte() % 8 == 0 ? in.number() : t + (1 + in.index(4)) / 4.0;
    }
    if (in.byte() % 2) {
        multiplicities[0] = p;
        multiplicities.End() = p;
    }
    return QEL_KnotVector(p, values, multiplicities);
}
