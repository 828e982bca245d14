// The eye fills of two strips from the fuzzer's bytes (Bezier strips from corner A to B and
// back, cross vectors, depths, degree, flags, seam, centres, normals and a base plane): the
// triangular form either leaves both of the caller's pointers or gives two triangle Bezier
// patches of one degree that share their inner edge; the four-patch form either leaves an empty
// list or four finite NURBS patches whose (0, 0) corners of patches 0 and 1 are given centres.
#include "FuzzStrips.h"
#include "qel/foundation/PointNets.h"
#include "qel/geometry/Surface3d.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/surfaces/TriangleBezierSurface.h"
#include "qel/utils/CreationUtils.h"

#include <algorithm>
#include <cmath>

namespace {

bool finitePoint(QEL_3dPoint const& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z) && p != QEL_3dPoint::Unset;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const QEL_3dPoint corners[2] = {fuzzPoint3(in), fuzzPoint3(in)};
    ListOfQEL_Strip_ptr strips;
    const size_t count = in.byte() % 8 == 0 ? in.index(4) : 2;
    int c = -1;
    for (size_t k = 0; k < count; ++k) {
        QEL_Strip_ptr strip = fuzzBezierStrip(in, corners[k % 2], corners[(k + 1) % 2]);
        strip->setCrossDerivativeDepth(in.smallInt(-1, 4));
        c = std::max(c, strip->getCrossDerivativeDepth());
        strips.Append(strip);
    }
    c = std::min(c, 2);
    // Degrees past 16 are left out: the completion of the inner points grows with a high power of
    // the degree, and beyond 32 the patches are refused before any work.
    const uint8_t pick = in.byte();
    const size_t degree = pick % 8 == 0 ? 33 + in.index(8) : (pick % 8 == 1 ? in.index(17) : in.index(13));
    const bool cross = in.byte() % 2, free = in.byte() % 2;
    const int seam = in.smallInt(-1, 3);

    QEL_TriangleSurface_ptr before;
    before.Create(new QEL_TriangleBezierSurface(QEL_3dPoint(0, 0, 0), QEL_3dPoint(1, 0, 0), QEL_3dPoint(0, 1, 0)));
    QEL_TriangleSurface_ptr triangles[2] = {before, before};
    if (!QEL_CreationUtils::createEyeBlend(strips, triangles, degree, cross, free, seam)) {
        FUZZ_CHECK(triangles[0].DataPtr() == before.DataPtr() && triangles[1].DataPtr() == before.DataPtr());
    } else {
        FUZZ_CHECK(count == 2 && c >= 0 && (seam == 1 || seam == 2));
        const QEL_TriangleBezierSurface_ptr t0(triangles[0]), t1(triangles[1]);
        FUZZ_CHECK(t0.IsValid() && t1.IsValid() && t0->isValid() && t1->isValid());
        const size_t n = t0->getDegree();
        FUZZ_CHECK(t1->getDegree() == n && n >= static_cast<size_t>(seam + 2 * c + 1) && n <= 32);
        TriangleGridOfQEL_3dPoint g0(n + 1), g1(n + 1);
        FUZZ_CHECK(t0->getControlPoints(g0) && t1->getControlPoints(g1));
        for (size_t q = 0; q < g0.size(); ++q)
            FUZZ_CHECK(finitePoint(g0[q]) && finitePoint(g1[q]));
        // Away from the strip middles the inner edge is one polygon written to both.
        for (size_t r = static_cast<size_t>(c) + 1; r + static_cast<size_t>(c) + 1 <= n; ++r)
            FUZZ_CHECK(g0(r, n - r, 0) == g1(n - r, r, 0));
    }

    QEL_3dPoint centres[2];
    QEL_3dVector normals[2];
    for (int q = 0; q < 2; ++q) {
        centres[q] = in.byte() % 2 ? fuzzPoint3(in) : QEL_3dPoint::Unset;
        normals[q] = in.byte() % 2 ? QEL_3dVector(in.number(), in.number(), in.number()) : QEL_3dVector::Unset;
    }
    ListOfQEL_Geometry3d_ptr base;
    if (in.byte() % 3 == 0) {
        MatrixOfQEL_3dPoint plane(2, 2);
        for (size_t i = 0; i < 2; ++i)
            for (size_t j = 0; j < 2; ++j)
                plane(i, j) = fuzzPoint3(in);
        QEL_NurbsSurface3d_ptr surface;
        surface.Create(new QEL_NurbsSurface3d(QEL_KnotVector(1, QEL_Interval::Unit),
                                              QEL_KnotVector(1, QEL_Interval::Unit), &plane, nullptr));
        base.Append(QEL_Geometry3d_ptr(surface));
    }
    const bool nullCentres = in.byte() % 4 == 0, nullNormals = in.byte() % 4 == 0;
    const double shape = in.byte() % 4 == 0 ? in.number() : 1.0;
    ListOfQEL_Surface3d_ptr list;
    list.Append(QEL_Surface3d_ptr());
    if (!QEL_CreationUtils::createEyeBlend(strips, nullCentres ? nullptr : centres, nullNormals ? nullptr : normals,
                                           base, list, degree, cross, free, shape)) {
        FUZZ_CHECK(list.size() == 0);
        return 0;
    }
    FUZZ_CHECK(count == 2 && c >= 0 && list.size() == 4);
    for (size_t q = 0; q < 4; ++q) {
        const QEL_NurbsSurface3d_ptr patch(list[q]);
        FUZZ_CHECK(patch.IsValid() && patch->isValid());
        MatrixOfQEL_3dPoint net;
        FUZZ_CHECK(patch->getControlPoints(net) && net.rowCount() == net.columnCount() && net.rowCount() >= 4);
        for (size_t i = 0; i < net.rowCount(); ++i)
            for (size_t j = 0; j < net.columnCount(); ++j)
                FUZZ_CHECK(finitePoint(net(i, j)));
        if (q < 2 && !nullCentres && centres[q] != QEL_3dPoint::Unset)
            FUZZ_CHECK(net(0, 0) == centres[q]);
    }
    return 0;
}
