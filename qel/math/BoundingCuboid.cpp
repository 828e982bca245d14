#include "qel/math/BoundingCuboid.h"

#include "qel/math/Line.h"
#include "qel/math/TransformationUtils.h"

#include <algorithm>
#include <cmath>

namespace {
// Whether the 2D line through o with direction e meets the square [-1, 1]^2.
bool hitsSquare(double oj, double ok, double ej, double ek)
{
    const QEL_Line2d projected(QEL_2dPoint(0, 0), QEL_2dVector(ej, ek));
    if (!projected.isValid())
        return std::fabs(oj) <= 1.0 && std::fabs(ok) <= 1.0;
    const double halfWidth =
        std::max(projected.getDistanceTo(QEL_2dPoint(1, 1)), projected.getDistanceTo(QEL_2dPoint(-1, 1)));
    return halfWidth >= projected.getDistanceTo(QEL_2dPoint(oj, ok));
}
}  // namespace

// In the cuboid's own coordinates the box is the cube [-1, 1]^3, and a line meets it exactly when
// each of its three projections along the coordinate axes meets the square.
bool QEL_BoundingCuboid::isHitBy(const QEL_Line3d& line) const
{
    if (!line.isValid() || !isValid())
        return contains(line.getOrigin(), false);
    if (isEmpty())
        return false;
    const QEL_3dVector d = line.getOrigin() - m_center;
    const QEL_3dVector& e = line.getDirection();
    double axes[3][3], inverse[3][3];
    for (size_t i = 0; i < 3; ++i)
        for (size_t j = 0; j < 3; ++j)
            axes[i][j] = m_axes[j][i];
    double o[3], dir[3];
    if (QEL_TransformationUtils::evalInverse(axes, inverse)) {
        QEL_TransformationUtils::evalProduct(inverse, d, o);
        QEL_TransformationUtils::evalProduct(inverse, e, dir);
    } else {
        // Small but not short axes: their orthogonality gives the coordinates directly.
        for (size_t i = 0; i < 3; ++i) {
            const double lengthSqr = m_axes[i] * m_axes[i];
            o[i] = (d * m_axes[i]) / lengthSqr;
            dir[i] = (e * m_axes[i]) / lengthSqr;
        }
    }
    QEL_3dVector local(dir[0], dir[1], dir[2]);
    local.normalize();
    return hitsSquare(o[2], o[0], local[2], local[0]) && hitsSquare(o[0], o[1], local[0], local[1]) &&
           hitsSquare(o[1], o[2], local[1], local[2]);
}
