#pragma once

#include "SplineTruth.h"
#include "qel/foundation/PointNets.h"

#include <cmath>
#include <vector>

// A tensor-product B-spline surface evaluated through the independent curve evaluation: the
// control rows in v first, then the resulting column in u.
namespace fit_test {

struct NetSurface {
    QEL_KnotVector ku, kv;
    MatrixOfQEL_3dPoint net;

    NetSurface(QEL_KnotVector u, QEL_KnotVector v) : ku(u), kv(v), net(u.getControlPointCount(), v.getControlPointCount())
    {
        for (size_t i = 0; i < net.rowCount(); ++i)
            for (size_t j = 0; j < net.columnCount(); ++j)
                net(i, j) = QEL_3dPoint(double(i) + 0.1 * std::sin(double(j)), double(j) + 0.2 * std::cos(double(i * j)),
                                        std::sin(0.7 * double(i)) * std::cos(0.5 * double(j)) + 0.05 * double(i * j));
    }

    // d^a/du^a d^b/dv^b at (u, v), as a vector (the point itself for a = b = 0).
    QEL_3dVector derivative(double u, double v, size_t a, size_t b) const
    {
        std::vector<QEL_3dPoint> column;
        for (size_t i = 0; i < net.rowCount(); ++i) {
            std::vector<QEL_3dPoint> row;
            for (size_t j = 0; j < net.columnCount(); ++j)
                row.push_back(net(i, j));
            const QEL_3dVector q = b == 0 ? QEL_3dVector(Spline(kv, row).point(v) - QEL_3dPoint::Origin)
                                          : Spline(kv, row).derivative(v, b);
            column.push_back(QEL_3dPoint(q[0], q[1], q[2]));
        }
        return a == 0 ? QEL_3dVector(Spline(ku, column).point(u) - QEL_3dPoint::Origin)
                      : Spline(ku, column).derivative(u, a);
    }
    QEL_3dPoint point(double u, double v) const { return QEL_3dPoint::Origin + derivative(u, v, 0, 0); }
};

inline std::vector<double> uniform(size_t count, double a, double b)
{
    std::vector<double> t;
    for (size_t i = 0; i < count; ++i)
        t.push_back(a + (b - a) * double(i) / double(count - 1));
    return t;
}

}  // namespace fit_test
