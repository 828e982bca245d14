// The star blend on a closed chain of 3 to 12 strips from the fuzzer's bytes (Bezier sides
// meeting in a cycle with cross vectors; any degrees, depths, flags, shape and balance factors,
// centres, normals and base planes): refused, an empty list; made, one valid NURBS patch per
// strip with finite control points, all sharing their (0, 0) corner (the given centre if any).
#include "FuzzStrips.h"
#include "qel/foundation/PointNets.h"
#include "qel/geometry/Geometry3d.h"
#include "qel/geometry/Surface3d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/utils/CreationUtils.h"

#include <cmath>
#include <vector>

namespace {

bool finite(QEL_3dPoint const& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const size_t count = in.byte() % 8 == 0 ? in.index(3) : 3 + in.index(10);
    std::vector<QEL_3dPoint> corners;
    for (size_t k = 0; k < count; ++k)
        corners.push_back(fuzzPoint3(in));
    ListOfQEL_Strip_ptr strips;
    for (size_t k = 0; k < count; ++k) {
        strips.Append(fuzzBezierStrip(in, corners[(k + count - 1) % count], corners[k]));
        strips[k]->setCrossDerivativeDepth(in.smallInt(-1, 4));
    }
    // Degrees past 12 are left out: twelve sectors of high degree make a slow run; beyond 32 the
    // call is refused before any work.
    auto pickDegree = [&] {
        const uint8_t pick = in.byte();
        return pick % 8 == 0 ? 33 + in.index(8) : in.index(13);
    };
    const uint64_t degreeU = pickDegree(), degreeV = pickDegree();
    const uint8_t flags = in.byte();
    const bool cross = flags & 1, free = flags & 2, t1 = flags & 4, t2 = flags & 8;
    const int seam = in.smallInt(0, 3), centreContinuity = in.smallInt(0, 3);
    const double shape = in.byte() % 4 ? 1.0 : (in.byte() % 4 ? 2.0 : in.number());
    const double balance = in.byte() % 2 ? 1.0 : in.number();
    const QEL_3dPoint centre = in.byte() % 2 ? QEL_3dPoint::Unset : fuzzPoint3(in);
    const QEL_3dVector normal =
        in.byte() % 2 ? QEL_3dVector::Unset : QEL_3dVector(in.number(), in.number(), in.number());
    ListOfQEL_Geometry3d_ptr base;
    if (in.byte() % 2) {
        QEL_NurbsSurface3d_ptr plane;
        plane.Create(new QEL_NurbsSurface3d(fuzzPoint3(in), fuzzPoint3(in), fuzzPoint3(in), fuzzPoint3(in),
                                            QEL_Interval::Unit, QEL_Interval::Unit));
        base.Append(QEL_Geometry3d_ptr(plane));
    }
    ListOfQEL_Surface3d_ptr list;
    list.Append(QEL_Surface3d_ptr());
    if (!QEL_CreationUtils::createStarBlend(strips, centre, normal, base, list, degreeU, degreeV, cross, free, seam,
                                            centreContinuity, t1, t2, shape, balance)) {
        FUZZ_CHECK(list.size() == 0);
        return 0;
    }
    FUZZ_CHECK(count >= 3 && list.size() == count && (seam == 1 || seam == 2) && centreContinuity >= seam &&
               centreContinuity <= 2);
    QEL_3dPoint first;
    for (size_t i = 0; i < count; ++i) {
        const QEL_NurbsSurface3d_ptr patch(list[i]);
        FUZZ_CHECK(patch.IsValid() && patch->isValid());
        const size_t pu = patch->getDegree(QEL_PARAM_U), pv = patch->getDegree(QEL_PARAM_V);
        FUZZ_CHECK(pu >= 2 && pv >= 2 && pu <= 32 && pv <= 32);
        MatrixOfQEL_3dPoint net;
        FUZZ_CHECK(patch->getControlPoints(net) && net.rowCount() == pu + 1 && net.columnCount() == pv + 1);
        for (size_t r = 0; r <= pu; ++r)
            for (size_t c = 0; c <= pv; ++c)
                FUZZ_CHECK(finite(net(r, c)));
        if (i == 0)
            first = net(0, 0);
        FUZZ_CHECK(net(0, 0) == first);
    }
    FUZZ_CHECK(centre == QEL_3dPoint::Unset || first == centre);
    return 0;
}
