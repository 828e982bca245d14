#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "qel/foundation/MatrixOfDouble.h"

// The least-squares system of a cubic fit with uniform B-splines: row r holds the four basis
// values of sample r (at most four non-zeros, following the diagonal), the right-hand sides are
// samples of cos(3t), t^2 and 1. The band is the width p of the strip around the line from the
// first to the last corner that holds every non-zero: |r (n - 1) - c (m - 1)| <= p.
struct QEL_SplineFitSystem {
    QEL_MatrixOfDouble A;
    QEL_MatrixOfDouble B;
    size_t band = 0;

    QEL_SplineFitSystem(size_t rows, size_t controlPoints)
        : A(rows, controlPoints, 0.0), B(rows, 3, 0.0)
    {
        const size_t m = rows, n = controlPoints;
        for (size_t r = 0; r < m; ++r) {
            const double t = double(r) / double(m - 1) * double(n - 3);
            const size_t first = std::min(size_t(t), n - 4);
            const double u = t - double(first);
            const double w[] = {(1 - u) * (1 - u) * (1 - u) / 6, (3 * u * u * u - 6 * u * u + 4) / 6,
                                (-3 * u * u * u + 3 * u * u + 3 * u + 1) / 6, u * u * u / 6};
            for (size_t c = 0; c < 4; ++c) {
                A(r, first + c) = w[c];
                const size_t line = r * (n - 1), column = (first + c) * (m - 1);
                band = std::max(band, line > column ? line - column : column - line);
            }
            B(r, 0) = std::cos(3.0 * t);
            B(r, 1) = t * t;
            B(r, 2) = 1.0;
        }
    }
};
