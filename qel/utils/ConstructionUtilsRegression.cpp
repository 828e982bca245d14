// The regression plane of a curve, from samples at equal arc-length steps.

#include "qel/utils/ConstructionUtils.h"

#include "qel/foundation/ListOfNumbers.h"
#include "qel/geometry/Curve3d.h"
#include "qel/math/Unset.h"
#include "qel/utils/MeasureUtils.h"

#include <algorithm>
#include <cmath>

namespace {

bool usable(QEL_3dPoint const& p)
{
    // The unset markers are compared by value because isfinite would let a finite marker through.
    for (int c = 0; c < 3; ++c)
        if (!std::isfinite(p[c]) || p[c] == QEL_UNSET || p[c] == QEL_UNSET_NEGATIVE)
            return false;
    return true;
}

} // namespace

bool QEL_ConstructionUtils::evalRegressionPlaneNormal(QEL_Curve3d_ptr const& curve, size_t n, QEL_3dVector& normal,
                                                      double* thickness)
{
    if (curve.IsNull() || !curve->isValid() || n < 3)
        return false;
    const bool closed = curve->isClosed(0.001);
    // On a closed curve the end repeats the start, so n samples take n steps and stop one short: n
    // = 4 gives 0, 0.25, 0.5, 0.75. An open curve takes n - 1 steps: 0, 1/3, 2/3, 1.
    const double m = static_cast<double>(closed ? n : n - 1);
    QEL_ListOfDouble relative;
    relative.Append(0.0);
    for (size_t i = 1; i + 1 < n; ++i)
        relative.Append(static_cast<double>(i) / m);
    relative.Append(closed ? static_cast<double>(n - 1) / m : 1.0);
    QEL_ListOfDouble params;
    QEL_MeasureUtils::getParamsOfRelArcLength(curve, relative, params, nullptr, 0.001);
    if (params.size() != n)
        return false;
    ListOfQEL_3dPoint points;
    evalPolygon(curve, params, points);
    if (points.size() != n)
        return false;
    for (size_t i = 0; i < n; ++i)
        if (!usable(points[i]))
            return false;
    QEL_3dVector found;
    // This is the overload for a list of points; normal is assigned only after it succeeds.
    if (!evalRegressionPlaneNormal(points, found))
        return false;
    normal = found;
    if (thickness) {
        // The dot product with the normal is a height along it, and the spread between the lowest
        // and highest sample is the thickness.
        double low = points[0] * found, high = low;
        for (size_t i = 1; i < n; ++i) {
            const double h = points[i] * found;
            low = std::min(low, h);
            high = std::max(high, h);
        }
        *thickness = high - low;
    }
    return true;
}
