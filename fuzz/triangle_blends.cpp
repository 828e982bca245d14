// The triangle corner patch on three strips from the fuzzer's bytes (Bezier sides meeting in a
// cycle, cross vectors, depths, degree and flags): a refused patch leaves the caller's pointer;
// a made one is a valid triangle Bezier patch of degree at least 3c + 1 whose corners are the
// strips' ends, and its list form gives three valid patches.
#include "FuzzStrips.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/geometry/Surface3d.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/surfacecurves/CylinderStrip.h"
#include "qel/surfaces/TriangleBezierSurface.h"
#include "qel/utils/CreationUtils.h"

#include <algorithm>
#include <cmath>


extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const QEL_3dPoint corners[3] = {fuzzPoint3(in), fuzzPoint3(in), fuzzPoint3(in)};
    ListOfQEL_Strip_ptr strips;
    const size_t count = in.byte() % 8 == 0 ? in.index(5) : 3;
    int c = -1;
    for (size_t k = 0; k < count; ++k) {
        QEL_Strip_ptr strip = fuzzBezierStrip(in, corners[k % 3], corners[(k + 1) % 3]);
        const int depth = in.smallInt(-1, 4);
        strip->setCrossDerivativeDepth(depth);
        c = std::max(c, strip->getCrossDerivativeDepth());
        strips.Append(strip);
    }
    // Degrees past 16 are left out: the completion of the inner points grows with a high power of
    // the degree, and beyond 32 the patch is refused before any work.
    const uint8_t pick = in.byte();
    const size_t degree = pick % 8 == 0 ? 33 + in.index(8) : (pick % 8 == 1 ? in.index(17) : in.index(13));
    const bool cross = in.byte() % 2, free = in.byte() % 2;

    QEL_TriangleSurface_ptr result;
    QEL_TriangleSurface_ptr before;
    before.Create(new QEL_TriangleBezierSurface(QEL_3dPoint(0, 0, 0), QEL_3dPoint(1, 0, 0), QEL_3dPoint(0, 1, 0)));
    result = before;
    if (!QEL_CreationUtils::createTriangleBlend(strips, result, degree, cross, free)) {
        FUZZ_CHECK(result.DataPtr() == before.DataPtr());
        return 0;
    }
    FUZZ_CHECK(count == 3 && c >= 0);
    const QEL_TriangleBezierSurface_ptr patch(result);
    FUZZ_CHECK(patch.IsValid() && patch->isValid());
    const size_t n = patch->getDegree();
    c = std::min(c, 2);
    FUZZ_CHECK(n >= static_cast<size_t>(3 * c + 1) && n <= 32);
    // Corner (0, n, 0) starts side 0, (0, 0, n) side 1, (n, 0, 0) side 2.
    QEL_3dPoint P[3];
    FUZZ_CHECK(patch->getControlPoint(0, n, 0, P[0]) && patch->getControlPoint(0, 0, n, P[1]) &&
               patch->getControlPoint(n, 0, 0, P[2]));
    for (size_t k = 0; k < 3; ++k) {
        const QEL_3dPoint end = strips[k]->getPointAtStart();
        // Coordinate by coordinate: the distance of points near the top of the range overflows.
        const double tol = 1e-9 * (1.0 + fuzzMagnitude(end));
        FUZZ_CHECK(std::fabs(P[k].x - end.x) <= tol && std::fabs(P[k].y - end.y) <= tol &&
                   std::fabs(P[k].z - end.z) <= tol);
    }
    ListOfQEL_Surface3d_ptr list;
    if (QEL_CreationUtils::createTriangleBlend(strips, list, degree, cross, free)) {
        FUZZ_CHECK(list.size() == 3);
        for (size_t q = 0; q < 3; ++q)
            FUZZ_CHECK(list[q].IsValid() && list[q]->isValid());
    }
    return 0;
}
