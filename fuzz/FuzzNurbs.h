#pragma once

// NURBS geometry from the fuzzer's bytes, and the state of NURBS cores that a refused call must
// leave alone, for bit-for-bit comparisons.

#include "FuzzInput.h"
#include "qel/foundation/ListOfNumbers.h"
#include "qel/math/2dPoint.h"
#include "qel/math/3dPoint.h"
#include "qel/math/Transformation1d.h"
#include "qel/math/Transformation2d.h"
#include "qel/math/Transformation3d.h"
#include "qel/nurbs/NurbsSurfaceBase.h"

#include <cmath>
#include <cstring>
#include <vector>

// Ordinary grid values (tame), or anything the input says.
inline double fuzzValue(FuzzInput& in, bool tame)
{
    return tame ? (static_cast<int>(in.byte()) - 128) / 8.0 : in.number();
}

// Every control point of c (of dimension D) from the input, with a weight for a rational curve:
// tame weights lie in [0.25, 4].
template <class Point, size_t D, class Ptr>
void fillFuzzCurve(FuzzInput& in, Ptr const& c, bool tame)
{
    const bool rational = c->isRational();
    for (size_t i = 0; i < c->getControlPointCount(); ++i) {
        Point x;
        for (size_t k = 0; k < D; ++k)
            x[k] = fuzzValue(in, tame);
        c->setControlPoint(i, x);
        if (rational)
            c->setControlWeight(i, tame ? 0.25 + (in.byte() % 16) / 4.0 : in.number());
    }
}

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

// Scaling about the origin by f in the core's own dimension (1 to 3; false for any other): a
// factor that overflows a stored point must be refused.
template <class Core>
bool scaleCore(Core& c, double f)
{
    switch (c.getDimension()) {
    case 1: return c.transform(QEL_Transformation1d(0.0, f));
    case 2: return c.transform(QEL_Transformation2d(QEL_2dPoint(0, 0), f));
    case 3: return c.transform(QEL_Transformation3d(QEL_3dPoint(0, 0, 0), f));
    default: return false;
    }
}

inline bool finiteValues(double const* x, size_t n)
{
    for (size_t k = 0; k < n; ++k)
        if (!std::isfinite(x[k]))
            return false;
    return true;
}
