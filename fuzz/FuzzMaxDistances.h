#pragma once

// The geometry, samples and result checks that the maximum-distance targets share: NURBS curves
// and surfaces (or none, or empty ones) from the fuzzer's bytes, their samples now and then
// spoilt, and the checks of found and failed results.

#include "FuzzGeometry.h"
#include "FuzzInput.h"
#include "FuzzKnots.h"
#include "qel/foundation/ListOfNumbers.h"
#include "qel/math/Interval.h"
#include "qel/math/Unset.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/utils/ConstructionUtils.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace fuzz_max {

using ::decodeCurve;
using ::decodeKnots;
using ::decodePoint;
using ::decodeSurface;
using ::valid;
using ::value;

template <class P>
bool isUnset(P const& p)
{
    for (size_t c = 0; c < sizeof(P) / sizeof(double); ++c)
        if (p[c] != QEL_UNSET)
            return false;
    return true;
}

template <class P>
bool moderate(P const& p)
{
    for (size_t c = 0; c < sizeof(P) / sizeof(double); ++c)
        if (!(std::fabs(p[c]) < 1e6))
            return false;
    return true;
}

inline QEL_Interval decodeRange(FuzzInput& in) { return QEL_Interval(value(in), value(in)); }

// Bit for bit, so that a range of NaN limits equals itself.
inline bool same(QEL_Interval const& a, QEL_Interval const& b)
{
    const double x[2] = {a[0], a[1]}, y[2] = {b[0], b[1]};
    return std::memcmp(x, y, sizeof x) == 0;
}

// The samples of a curve, now and then spoilt: one point short, or a point not a number.
template <class Ptr, class Points>
void curveSamples(FuzzInput& in, Ptr const& curve, QEL_ListOfDouble& par, Points& pts)
{
    if (!valid(curve))
        return;
    QEL_ConstructionUtils::getDiscretization(curve, par, pts, nullptr, 3 + in.index(30), 0, 0);
    const uint8_t spoil = in.byte() % 8;
    if (spoil == 0 && pts.size() > 0)
        pts.RemoveEnd();
    else if (spoil == 1 && pts.size() > 0)
        pts[in.index(pts.size())][0] = in.number();
}

// Of a surface, or of any object the sampling takes (a face, a face set).
template <class Ptr>
void surfaceSamples(FuzzInput& in, Ptr const& surface, QEL_ListOfDouble& u, QEL_ListOfDouble& v,
                    MatrixOfQEL_3dPoint& net)
{
    if (!valid(surface))
        return;
    QEL_ConstructionUtils::getDiscretization(surface, u, v, net, nullptr, nullptr, 2 + in.index(12),
                                             2 + in.index(12), 0, 0, 0, 0);
    const uint8_t spoil = in.byte() % 8;
    if (spoil == 0 && u.size() > 0)
        u.RemoveEnd();
    else if (spoil == 1 && net.rowCount() > 0 && net.columnCount() > 0)
        net(in.index(net.rowCount()), in.index(net.columnCount()))[2] = in.number();
}

// A found distance is finite, not negative and that of the pair when both points are moderate.
template <class P>
void checkFound(double d, P const& p1, P const& p2)
{
    FUZZ_CHECK(std::isfinite(d) && d >= 0.0);
    if (moderate(p1) && moderate(p2) && d < 1e6)
        FUZZ_CHECK(std::fabs(d - p1.Dist(p2)) <= 1e-9 * (1 + d));
}

using ::isUnset;

template <class P, class T1, class T2>
void checkFailed(double d, P const& p1, P const& p2, T1 const& t1, T2 const& t2)
{
    FUZZ_CHECK(d == QEL_UNSET && isUnset(p1) && isUnset(p2));
    FUZZ_CHECK(isUnset(t1) && isUnset(t2));
}

} // namespace fuzz_max
