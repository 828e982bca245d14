/*
 * Turns fuzz bytes into corner chains for profiles, plus points, vectors and tolerances on coarse
 * steps with occasional extreme values. The chain builder draws grid corners first and then asks
 * for one piece per pair of neighbours, so most pieces meet end to end while some are null,
 * reversed or unrelated to their corners.
 */
#pragma once

// Inputs of the profile surface creator targets: chains of grid lines, arcs and arbitrary NURBS
// (null entries among them), points, vectors and tolerances.
#include <vector>

#include "FuzzGeometry.h"
#include "FuzzInput.h"
#include "qel/math/Plane.h"
#include "qel/nurbs/NurbsCurve3d.h"

namespace {

QEL_3dPoint gridPoint(FuzzInput& in)
{
    return QEL_3dPoint((in.byte() % 9) * 0.5 - 2.0, (in.byte() % 9) * 0.5 - 2.0, (in.byte() % 5) * 0.5);
}

// Four of six selector values give a line from a to b; a decoded curve ignores both corners, and
// an arc takes a as its plane's origin, so these break the chain on purpose.
QEL_Curve3d_ptr piece(FuzzInput& in, QEL_3dPoint const& a, QEL_3dPoint const& b, double t0)
{
    QEL_NurbsCurve3d_ptr c;
    switch (in.byte() % 6) {
    case 0:
        return decodeCurve<QEL_Curve3d_ptr, QEL_NurbsCurve3d, QEL_3dPoint>(in);
    case 1: {
        c.Create(new QEL_NurbsCurve3d());
        const QEL_3dVector x = b - a;
        // The 0.5 keeps y from being zero when a and b differ only in height.
        QEL_3dVector y(-x[1], x[0], 0.5);
        c->createArc(QEL_Plane(a, x, y), 0.5 + (in.byte() % 4) * 0.5, 0.0, 0.5 + (in.byte() % 6), false, 1e-10);
        break;
    }
    default:
        c.Create(new QEL_NurbsCurve3d(a, b, QEL_Interval(t0, t0 + 0.5 + in.byte() % 3)));
        break;
    }
    return QEL_Curve3d_ptr(c);
}

ListOfQEL_Curve3d_ptr chain(FuzzInput& in, std::size_t maxCorners)
{
    ListOfQEL_Curve3d_ptr out;
    std::vector<QEL_3dPoint> corners;
    for (std::size_t k = 1 + in.index(maxCorners); k > 0; --k) {
        const QEL_3dPoint p = gridPoint(in);
        if (corners.empty() || !(corners.back() == p))
            corners.push_back(p);
    }
    if (corners.size() > 2 && in.byte() % 3 == 0)
        corners.push_back(corners.front());
    for (std::size_t k = 1; k < corners.size(); ++k) {
        if (in.byte() % 16 == 0) {
            // The null takes the slot of its piece, and the next piece still starts at its own
            // corner.
            out.Append(QEL_Curve3d_ptr());
            continue;
        }
        QEL_Curve3d_ptr c = piece(in, corners[k - 1], corners[k], static_cast<double>(k));
        if (c.IsValid() && in.byte() % 4 == 0)
            c->revert();
        out.Append(c);
    }
    return out;
}

QEL_3dPoint maybePoint(FuzzInput& in)
{
    switch (in.byte() % 4) {
    case 0:
        return QEL_3dPoint::Unset;
    case 1:
        return decodePoint<QEL_3dPoint>(in);
    default:
        return gridPoint(in);
    }
}

QEL_3dVector vector(FuzzInput& in)
{
    switch (in.byte() % 4) {
    case 0:
        return QEL_3dVector::Zero;
    case 1:
        return QEL_3dVector(value(in), value(in), value(in));
    default:
        return QEL_3dVector(in.byte() % 3 - 1.0, in.byte() % 3 - 1.0, in.byte() % 3 - 1.0);
    }
}

// With usual 0.01 the common results are 0.01, 0.02, 0.03 and 0.04.
double tolerance(FuzzInput& in, double usual)
{
    return in.byte() % 5 == 0 ? in.number() : usual * (1 + in.byte() % 4);
}

} // namespace
