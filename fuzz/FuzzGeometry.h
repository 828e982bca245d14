#pragma once

// NURBS curves and surfaces from the fuzzer's bytes: null pointers, empty (invalid) objects, or
// control points mostly on a small grid and now and then any number, rational now and then.

#include "FuzzInput.h"
#include "FuzzKnots.h"
#include "qel/math/Interval.h"
#include "qel/nurbs/NurbsSurface3d.h"

#include <cstddef>
#include <cstdint>

// Mostly small values on a grid; now and then anything.
inline double value(FuzzInput& in)
{
    return in.byte() % 6 == 0 ? in.number() : (static_cast<int>(in.byte()) - 128) / 32.0;
}

template <class P>
P decodePoint(FuzzInput& in)
{
    P p;
    for (size_t c = 0; c < sizeof(P) / sizeof(double); ++c)
        p[c] = value(in);
    return p;
}

inline QEL_KnotVector decodeKnots(FuzzInput& in, size_t degree, size_t n)
{
    return in.byte() % 2 == 0 ? QEL_KnotVector(degree, n, QEL_Interval(0, 1 + in.index(3)), true)
                              : makeFuzzKnots(in, degree, n);
}

// A null pointer, an empty (invalid) NURBS curve or a NURBS curve from the input.
template <class Ptr, class Nurbs, class P>
Ptr decodeCurve(FuzzInput& in)
{
    Ptr curve;
    const uint8_t kind = in.byte() % 8;
    if (kind == 0)
        return curve;
    if (kind == 1) {
        curve.Create(new Nurbs());
        return curve;
    }
    const size_t degree = 1 + in.index(3);
    const size_t n = degree + 1 + in.index(4);
    const bool rational = in.byte() % 4 == 0;
    auto* nurbs = new Nurbs(decodeKnots(in, degree, n), rational);
    for (size_t i = 0; i < nurbs->getControlPointCount(); ++i) {
        nurbs->setControlPoint(i, decodePoint<P>(in));
        if (rational)
            nurbs->setControlWeight(i, in.byte() % 8 == 0 ? in.number() : 0.25 + in.byte() / 64.0);
    }
    curve.Create(nurbs);
    return curve;
}

inline QEL_Surface3d_ptr decodeSurface(FuzzInput& in)
{
    QEL_Surface3d_ptr surface;
    const uint8_t kind = in.byte() % 8;
    if (kind == 0)
        return surface;
    if (kind == 1) {
        surface.Create(new QEL_NurbsSurface3d());
        return surface;
    }
    const size_t du = 1 + in.index(3), dv = 1 + in.index(3);
    const size_t nu = du + 1 + in.index(3), nv = dv + 1 + in.index(3);
    const bool rational = in.byte() % 4 == 0;
    const QEL_KnotVector ku = decodeKnots(in, du, nu), kv = decodeKnots(in, dv, nv);
    auto* nurbs = new QEL_NurbsSurface3d(ku, kv, rational);
    for (size_t i = 0; i < nurbs->getControlPointCount(QEL_PARAM_U); ++i)
        for (size_t j = 0; j < nurbs->getControlPointCount(QEL_PARAM_V); ++j) {
            nurbs->setControlPoint(i, j, decodePoint<QEL_3dPoint>(in));
            if (rational)
                nurbs->setControlWeight(i, j, in.byte() % 8 == 0 ? in.number() : 0.25 + in.byte() / 64.0);
        }
    surface.Create(nurbs);
    return surface;
}

template <class Ptr>
bool valid(Ptr const& p)
{
    return p.IsValid() && p->isValid();
}
