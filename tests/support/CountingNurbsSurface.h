#pragma once

#include <cstddef>
#include <vector>

#include "qel/foundation/ListOfNumbers.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsSurface3d.h"

// A NURBS surface (non-rational unless asked) that counts its evaluations, for tests that bound
// the work of a search on it.
namespace qel_test {

class CountingNurbsSurface : public QEL_NurbsSurface3d {
public:
    CountingNurbsSurface(QEL_KnotVector const& u, QEL_KnotVector const& v, bool rational = false)
        : QEL_NurbsSurface3d(u, v, rational)
    {
    }
    bool evaluate3d(double u, double v, double* out, std::size_t depth, QEL_LimitSide sideU,
                    QEL_LimitSide sideV) const override
    {
        ++evaluations;
        return QEL_NurbsSurface3d::evaluate3d(u, v, out, depth, sideU, sideV);
    }
    // A control point with a weight of either sign (the weight setter takes positive ones alone;
    // edits of nets give the others).
    bool setWeightedPoint(std::size_t i, std::size_t j, QEL_3dPoint const& x, double w)
    {
        double* h = getCP(i, j);
        if (!h || !isRational())
            return false;
        for (int k = 0; k < 3; ++k)
            h[k] = x[k] * w;
        h[3] = w;
        return true;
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
