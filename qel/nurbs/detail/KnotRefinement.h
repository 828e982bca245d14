#pragma once

#include <cstddef>

namespace qel_detail {

// The control points of a B-spline on a refinement of its knots, in one pass from the top down
// (the textbook refinement recurrence): each old point is moved once and each added knot costs one
// sweep over the degree points it changes. Knots are stored as QEL_KnotVector stores them: knots
// holds count + degree - 1 values, refined those and `added` more, each added knot strictly inside
// the domain [knots[degree-1], knots[count-1]]. Points are blocks of stride doubles (homogeneous
// coordinates for rational curves); out receives count + added of them and must not overlap points.
void refineControlPoints(size_t degree, size_t stride, const double* knots, size_t count, const double* points,
                         const double* refined, size_t added, double* out);

} // namespace qel_detail
