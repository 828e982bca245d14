#pragma once

// The state of NURBS cores that a refused call must leave alone, for bit-for-bit comparisons.

#include "qel/foundation/ListOfNumbers.h"
#include "qel/nurbs/NurbsSurfaceBase.h"

#include <cstring>
#include <vector>

// Degree, count, stride, stored knots and stored points.
template <class Core>
std::vector<double> curveState(Core const& c)
{
    std::vector<double> s = {static_cast<double>(c.getDegree()), static_cast<double>(c.getControlPointCount()),
                             static_cast<double>(c.getStride())};
    QEL_ListOfDouble k;
    c.getKnotValues(k);
    s.insert(s.end(), k.Vector().begin(), k.Vector().end());
    if (double const* p = c.getCP(0))
        s.insert(s.end(), p, p + c.getControlPointCount() * c.getStride());
    return s;
}

// Stride, per direction degree, count and stored knots, then the stored points.
inline std::vector<double> surfaceState(QEL_NurbsSurfaceBase const& s)
{
    std::vector<double> out = {static_cast<double>(s.getStride())};
    for (QEL_ParamDirection d : {QEL_PARAM_U, QEL_PARAM_V}) {
        out.push_back(static_cast<double>(s.getDegree(d)));
        out.push_back(static_cast<double>(s.getControlPointCount(d)));
        QEL_ListOfDouble k;
        s.getKnotValues(d, k);
        out.insert(out.end(), k.Vector().begin(), k.Vector().end());
    }
    if (double const* p = s.getCP(0, 0))
        out.insert(out.end(), p, p + s.getControlPointCount() * s.getStride());
    return out;
}

inline bool same(std::vector<double> const& a, std::vector<double> const& b)
{
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

// The first count entries agree bit for bit (sizes equal).
inline bool sameHead(std::vector<double> const& a, std::vector<double> const& b, size_t count)
{
    return a.size() == b.size() && count <= a.size() && std::memcmp(a.data(), b.data(), count * sizeof(double)) == 0;
}
