// The four-sided and the ring corner patches on strips from the fuzzer's bytes (Bezier sides
// meeting in a cycle with cross vectors, the germ of a Bezier patch along its sides, or a closed
// Bezier ring; any degrees, depths, flags, centres, normals and null arrays). The four-sided patch:
// refused, the caller's pointer and an empty list; made, one valid NURBS patch of finite control
// points and degrees of at least 2c + 1 whose corners are the means of the strips' ends. The
// ring: refused, an empty list; made, five valid patches of one degree with finite control points.
#include "FuzzStrips.h"
#include "qel/foundation/PointNets.h"
#include "qel/geometry/Geometry3d.h"
#include "qel/geometry/Surface3d.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/surfacecurves/CurveSetStrip.h"
#include "qel/surfacecurves/CylinderStrip.h"
#include "qel/utils/CreationUtils.h"

#include <algorithm>
#include <cmath>

namespace {

bool finite(QEL_3dPoint const& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// The sides of a Bezier patch of small degrees, running around it.
void surfaceStrips(FuzzInput& in, ListOfQEL_Strip_ptr& strips)
{
    const size_t p = 1 + in.index(4), q = 1 + in.index(4);
    MatrixOfQEL_3dPoint net(p + 1, q + 1);
    for (size_t i = 0; i <= p; ++i)
        for (size_t j = 0; j <= q; ++j)
            net(i, j) = fuzzPoint3(in);
    QEL_NurbsSurface3d_ptr s;
    s.Create(new QEL_NurbsSurface3d(QEL_KnotVector(p, QEL_Interval::Unit), QEL_KnotVector(q, QEL_Interval::Unit), &net,
                                    nullptr));
    const QEL_SurfaceSide sides[4] = {QEL_SIDE_V_MIN, QEL_SIDE_U_MAX, QEL_SIDE_V_MAX, QEL_SIDE_U_MIN};
    const QEL_Interval ranges[4] = {QEL_Interval(0, 1), QEL_Interval(0, 1), QEL_Interval(1, 0), QEL_Interval(1, 0)};
    for (size_t k = 0; k < 4; ++k) {
        QEL_Strip_ptr strip;
        strip.Create(new QEL_CurveSetStrip(sides[k], QEL_Surface3d_ptr(s), ranges[k]));
        strips.Append(strip);
    }
}

void ringBlend(FuzzInput& in)
{
    const QEL_3dPoint start = fuzzPoint3(in);
    QEL_Strip_ptr strip;
    if (in.byte() % 16 != 0)
        strip = fuzzBezierStrip(in, start, start);
    if (strip.IsValid())
        strip->setCrossDerivativeDepth(in.smallInt(-1, 4));
    QEL_3dPoint centres[4];
    QEL_3dVector normals[4];
    for (int k = 0; k < 4; ++k) {
        centres[k] = in.byte() % 2 ? QEL_3dPoint::Unset : fuzzPoint3(in);
        normals[k] = in.byte() % 2 ? QEL_3dVector::Unset : QEL_3dVector(in.number(), in.number(), in.number());
    }
    const bool withCentres = in.byte() % 2, withNormals = in.byte() % 2;
    const ListOfQEL_Geometry3d_ptr base = fuzzPlaneBase(in);
    const uint8_t pick = in.byte();
    const size_t degree = pick % 8 == 0 ? 33 + in.index(8) : in.index(11);
    const bool free = in.byte() % 2, invert = in.byte() % 2;
    const double shape = in.byte() % 4 ? 1.0 : in.number();
    ListOfQEL_Surface3d_ptr list;
    list.Append(QEL_Surface3d_ptr());
    if (!QEL_CreationUtils::createCircleBlend(strip, withCentres ? centres : nullptr, withNormals ? normals : nullptr,
                                              base, list, degree, free, shape, invert)) {
        FUZZ_CHECK(list.size() == 0);
        return;
    }
    FUZZ_CHECK(strip.IsValid() && strip->getCrossDerivativeDepth() >= 0 && list.size() == 5);
    const size_t c = static_cast<size_t>(std::min(strip->getCrossDerivativeDepth(), 2));
    size_t n = 0;
    for (size_t k = 0; k < 5; ++k) {
        const QEL_NurbsSurface3d_ptr patch(list[k]);
        FUZZ_CHECK(patch.IsValid() && patch->isValid());
        const size_t pu = patch->getDegree(QEL_PARAM_U);
        n = k == 0 ? pu : n;
        FUZZ_CHECK(pu == n && patch->getDegree(QEL_PARAM_V) == n && n >= std::max<size_t>(c + 2, 3) && n <= 32);
        FUZZ_CHECK(degree == 0 || n == std::max({degree, c + 2, size_t(3)}));
        MatrixOfQEL_3dPoint net;
        FUZZ_CHECK(patch->getControlPoints(net) && net.rowCount() == n + 1 && net.columnCount() == n + 1);
        for (size_t i = 0; i <= n; ++i)
            for (size_t j = 0; j <= n; ++j)
                FUZZ_CHECK(finite(net(i, j)));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    if (in.byte() % 3 == 0) {
        ringBlend(in);
        return 0;
    }
    ListOfQEL_Strip_ptr strips;
    if (in.byte() % 2) {
        surfaceStrips(in, strips);
    } else {
        const QEL_3dPoint corners[4] = {fuzzPoint3(in), fuzzPoint3(in), fuzzPoint3(in), fuzzPoint3(in)};
        const size_t count = in.byte() % 8 == 0 ? in.index(6) : 4;
        for (size_t k = 0; k < count; ++k)
            strips.Append(fuzzBezierStrip(in, corners[k % 4], corners[(k + 1) % 4]));
    }
    int c = -1;
    for (size_t k = 0; k < strips.size(); ++k) {
        strips[k]->setCrossDerivativeDepth(in.smallInt(-1, 4));
        c = std::max(c, strips[k]->getCrossDerivativeDepth());
    }
    // Degrees past 16 are left out: the completion grows with a high power of the degree, and
    // beyond 32 the patch is refused before any work.
    auto pickDegree = [&] {
        const uint8_t pick = in.byte();
        return pick % 8 == 0 ? 33 + in.index(8) : (pick % 8 == 1 ? in.index(17) : in.index(13));
    };
    const size_t p = pickDegree(), q = pickDegree();
    const bool cross = in.byte() % 2, free = in.byte() % 2;

    QEL_Surface3d_ptr before;
    {
        QEL_NurbsSurface3d_ptr unit;
        unit.Create(new QEL_NurbsSurface3d(QEL_3dPoint(0, 0, 0), QEL_3dPoint(1, 0, 0), QEL_3dPoint(1, 1, 0),
                                           QEL_3dPoint(0, 1, 0), QEL_Interval::Unit, QEL_Interval::Unit));
        before = QEL_Surface3d_ptr(unit);
    }
    QEL_Surface3d_ptr result = before;
    ListOfQEL_Surface3d_ptr list;
    list.Append(before);
    const bool listMade = QEL_CreationUtils::createRectangleBlend(strips, list, p, q, cross, free);
    if (!QEL_CreationUtils::createRectangleBlend(strips, result, p, q, cross, free)) {
        FUZZ_CHECK(result.DataPtr() == before.DataPtr());
        FUZZ_CHECK(!listMade && list.size() == 0);
        return 0;
    }
    FUZZ_CHECK(listMade && list.size() == 1);
    FUZZ_CHECK(strips.size() == 4 && c >= 0);
    const QEL_NurbsSurface3d_ptr patch(result);
    FUZZ_CHECK(patch.IsValid() && patch->isValid());
    const size_t pu = patch->getDegree(QEL_PARAM_U), pv = patch->getDegree(QEL_PARAM_V);
    c = std::min(c, 2);
    FUZZ_CHECK(pu >= static_cast<size_t>(2 * c + 1) && pv >= static_cast<size_t>(2 * c + 1) && pu <= 32 && pv <= 32);
    FUZZ_CHECK((p == 0 || pu == std::max(p, static_cast<size_t>(2 * c + 1))) &&
               (q == 0 || pv == std::max(q, static_cast<size_t>(2 * c + 1))));
    MatrixOfQEL_3dPoint net;
    FUZZ_CHECK(patch->getControlPoints(net) && net.rowCount() == pu + 1 && net.columnCount() == pv + 1);
    for (size_t i = 0; i <= pu; ++i)
        for (size_t j = 0; j <= pv; ++j)
            FUZZ_CHECK(finite(net(i, j)));
    // Corner k is the mean of the ends meeting there: strip k's start and strip k - 1's end.
    const QEL_3dPoint P[4] = {net(0, 0), net(pu, 0), net(pu, pv), net(0, pv)};
    for (size_t k = 0; k < 4; ++k) {
        const QEL_3dPoint a = strips[k]->getPointAtStart(), b = strips[(k + 3) % 4]->getPointAtEnd();
        const QEL_3dPoint mid(0.5 * a.x + 0.5 * b.x, 0.5 * a.y + 0.5 * b.y, 0.5 * a.z + 0.5 * b.z);
        // Coordinate by coordinate: the distance of points near the top of the range overflows.
        const double tol = 1e-9 * (1.0 + fuzzMagnitude(a) + fuzzMagnitude(b));
        FUZZ_CHECK(std::fabs(P[k].x - mid.x) <= tol && std::fabs(P[k].y - mid.y) <= tol &&
                   std::fabs(P[k].z - mid.z) <= tol);
    }
    return 0;
}
