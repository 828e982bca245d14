/*
 * Projects a point onto a segment in any dimension, working on plain coordinate arrays.
 */
#include "qel/utils/DistUtils.h"

#include <cmath>

void QEL_DistUtils::closestPoint(size_t dimension, double const* point, double const* a, double const* b,
                                 double* foot, double* parameter, double* distance)
{
    if (!point || !a || !b || !foot)
        return;
    double dot = 0.0;
    double length = 0.0;
    for (size_t k = 0; k < dimension; ++k) {
        const double e = b[k] - a[k];
        dot += (point[k] - a[k]) * e;
        length += e * e;
    }
    double u = 0.0;
    // length is the squared length: a = (0, 0), b = (4, 0), point = (1, 3) give 4 / 16 = 0.25,
    // foot (1, 0), distance 3.
    if (length > 0.0 && dot > 0.0)
        u = dot >= length ? 1.0 : dot / length;
    double sum = 0.0;
    for (size_t k = 0; k < dimension; ++k) {
        // Copying the ends keeps them exact, free of interpolation rounding.
        foot[k] = u == 1.0 ? b[k] : (u == 0.0 ? a[k] : a[k] + u * (b[k] - a[k]));
        const double e = point[k] - foot[k];
        sum += e * e;
    }
    if (parameter)
        *parameter = u;
    if (distance)
        *distance = std::sqrt(sum);
}
