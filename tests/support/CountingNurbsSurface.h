#pragma once

#include <cstddef>
#include <vector>

#include "qel/foundation/ListOfNumbers.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsSurface3d.h"

// A non-rational NURBS surface that counts its evaluations, for tests that bound the work of a
// search on it.
namespace qel_test {

class CountingNurbsSurface : public QEL_NurbsSurface3d {
public:
    CountingNurbsSurface(QEL_KnotVector const& u, QEL_KnotVector const& v) : QEL_NurbsSurface3d(u, v, false) {}
    bool evaluate3d(double u, double v, double* out, std::size_t depth, QEL_LimitSide sideU,
                    QEL_LimitSide sideV) const override
    {
        ++evaluations;
        return QEL_NurbsSurface3d::evaluate3d(u, v, out, depth, sideU, sideV);
    }
    mutable std::size_t evaluations = 0;
};

// The knot vector of the degree from its values (count + degree - 1 of them).
inline QEL_KnotVector knotsOf(std::size_t degree, std::vector<double> const& values)
{
    QEL_ListOfDouble k;
    for (double x : values)
        k.Append(x);
    return QEL_KnotVector(degree, k);
}

} // namespace qel_test
