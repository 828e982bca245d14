// The drop corner patch on one strip from the fuzzer's bytes (a Bezier strip whose end comes back
// to its start, misses it or lands anywhere; any degrees, depths, flags, shape factors, centres,
// normals and bases, null triangle arrays). Refused: the caller's pointers untouched and an empty
// list. Made: a valid NURBS tip patch and two triangular Bezier patches of one degree, at least
// c + 3, with finite control points, the given centre as their common corner, and seven surfaces
// in the list form.
#include "FuzzStrips.h"
#include "qel/foundation/PointNets.h"
#include "qel/geometry/Geometry3d.h"
#include "qel/geometry/Surface3d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/surfaces/TriangleBezierSurface.h"
#include "qel/utils/CreationUtils.h"

#include <algorithm>
#include <cmath>

namespace {

bool finite(QEL_3dPoint const& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const QEL_3dPoint start = fuzzPoint3(in);
    const uint8_t closure = in.byte();
    QEL_3dPoint end = start;
    if (closure % 4 == 1)
        end = QEL_3dPoint(start.x + 1e-3 * in.number(), start.y, start.z);
    else if (closure % 4 == 2)
        end = fuzzPoint3(in);
    QEL_Strip_ptr strip;
    if (in.byte() % 16 != 0)
        strip = fuzzBezierStrip(in, start, end);
    const int depth = in.smallInt(-1, 4);
    if (strip.IsValid())
        strip->setCrossDerivativeDepth(depth);
    const QEL_3dPoint centre = in.byte() % 2 ? QEL_3dPoint::Unset : fuzzPoint3(in);
    const QEL_3dVector normal =
        in.byte() % 2 ? QEL_3dVector::Unset : QEL_3dVector(in.number(), in.number(), in.number());
    const ListOfQEL_Geometry3d_ptr base = fuzzPlaneBase(in);
    // Degrees past 16 are left out: the completions grow with a high power of the degree, and
    // beyond 32 the patches are refused before any work.
    const uint8_t pick = in.byte();
    const size_t degree = pick % 8 == 0 ? 33 + in.index(8) : (pick % 8 == 1 ? in.index(17) : in.index(11));
    const bool cross = in.byte() % 2, free = in.byte() % 2;
    const uint8_t shapePick = in.byte();
    const double shape = shapePick % 4 == 0 ? in.number() : (shapePick % 4 == 1 ? 2.0 : 1.0);
    const bool noArray = in.byte() % 16 == 0;

    QEL_Surface3d_ptr before;
    before.Create(new QEL_NurbsSurface3d(QEL_3dPoint(0, 0, 0), QEL_3dPoint(1, 0, 0), QEL_3dPoint(1, 1, 0),
                                         QEL_3dPoint(0, 1, 0), QEL_Interval::Unit, QEL_Interval::Unit));
    QEL_TriangleSurface_ptr keep;
    keep.Create(new QEL_TriangleBezierSurface(QEL_3dPoint(0, 0, 0), QEL_3dPoint(1, 0, 0), QEL_3dPoint(0, 1, 0)));
    QEL_Surface3d_ptr patch = before;
    QEL_TriangleSurface_ptr triangles[2] = {keep, keep};
    ListOfQEL_Surface3d_ptr list;
    list.Append(before);
    const bool listMade =
        QEL_CreationUtils::createDropBlend(strip, centre, normal, base, list, degree, cross, free, shape);
    if (!QEL_CreationUtils::createDropBlend(strip, centre, normal, base, patch, noArray ? nullptr : triangles,
                                            degree, cross, free, shape)) {
        FUZZ_CHECK(patch.DataPtr() == before.DataPtr());
        FUZZ_CHECK(triangles[0].DataPtr() == keep.DataPtr() && triangles[1].DataPtr() == keep.DataPtr());
        FUZZ_CHECK(noArray || (!listMade && list.size() == 0));
        return 0;
    }
    FUZZ_CHECK(!noArray && listMade && list.size() == 7);
    FUZZ_CHECK(strip.IsValid() && depth >= 0);
    const size_t c = static_cast<size_t>(std::min(depth, 2));
    FUZZ_CHECK(c == 0 || std::fabs(2.0 - shape) > 1e-12);
    const QEL_NurbsSurface3d_ptr tip(patch);
    FUZZ_CHECK(tip.IsValid() && tip->isValid());
    const size_t p = tip->getDegree(QEL_PARAM_U);
    FUZZ_CHECK(tip->getDegree(QEL_PARAM_V) == p && p >= c + 3 && p <= 32);
    FUZZ_CHECK(degree == 0 || p == std::max(degree, c + 3));
    MatrixOfQEL_3dPoint net;
    FUZZ_CHECK(tip->getControlPoints(net) && net.rowCount() == p + 1 && net.columnCount() == p + 1);
    for (size_t i = 0; i <= p; ++i)
        for (size_t j = 0; j <= p; ++j)
            FUZZ_CHECK(finite(net(i, j)));
    for (auto const& t : triangles) {
        const QEL_TriangleBezierSurface_ptr tri(t);
        FUZZ_CHECK(tri.IsValid() && tri->getDegree() == p && tri->isRational() == tip->isRational());
        TriangleGridOfQEL_3dPoint grid;
        FUZZ_CHECK(tri->getControlPoints(grid) && grid.edgeSize() == p + 1);
        for (size_t q = 0; q < grid.size(); ++q)
            FUZZ_CHECK(finite(grid[q]));
        // All three patches share the centre.
        FUZZ_CHECK(grid(0, 0, p) == net(0, 0));
    }
    if (centre != QEL_3dPoint::Unset)
        FUZZ_CHECK(net(0, 0) == centre);
    for (size_t k = 1; k < 7; ++k)
        FUZZ_CHECK(QEL_NurbsSurface3d_ptr(list[k]).IsValid());
    return 0;
}
