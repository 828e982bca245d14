#pragma once

#include <cstddef>

// Distances and closest points between basic objects of any dimension.
class QEL_DistUtils {
public:
    // The foot of point on the segment [a, b]: segment parameter 0 (foot a) for a degenerate
    // segment or a projection before a, 1 (foot b) beyond b, else the projection's fraction.
    // parameter and distance are written when not null; foot must hold dimension doubles.
    static void closestPoint(size_t dimension, double const* point, double const* a, double const* b, double* foot,
                             double* parameter, double* distance);

private:
    QEL_DistUtils() = delete;
};
