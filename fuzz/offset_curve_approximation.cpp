// The approximating road of the offset curve creator on random NURBS curves, arcs and composites
// with random loop, tail, bridge and fit settings. A successful run holds valid results with
// finite control points and a finite, non-negative deviation; the codes of any run are those of
// the creator's table, 3 (not NURBS-like), 6 (a knot the refinement could not place) or 7 (a loop
// that loop cutting could not cut; the run then fails).
#include "FuzzOffsetCurves.h"
#include "qel/operators/OffsetCurve3dCreator.h"

#include <cmath>

using namespace fuzz_offset;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    QEL_OffsetCurve3dCreator creator;
    creator.setCurve(curveOf(in));
    creator.setOffset(in.byte() % 8 == 0 ? in.number() : (static_cast<int>(in.byte() % 16) - 8) * 0.125);
    creator.setAveragePlane(in.byte() % 4 == 0);
    creator.setNormal(in.byte() % 8 == 0 ? QEL_3dVector(coordinate(in), coordinate(in), coordinate(in))
                                         : QEL_3dVector(0, 0, in.byte() % 2 == 0 ? 1 : -1));
    creator.setTrivialMethod(false);
    creator.setLoopCutting(in.byte() % 2 == 0);
    creator.setTailCutting(in.byte() % 4 != 0);
    creator.setTailConnection(in.byte() % 4 != 0);
    creator.setExtrapolation(in.byte() % 2 == 0);
    creator.setBlendContinuity(static_cast<int>(in.byte() % 9) - 1);
    creator.setKeepContinuity(in.byte() % 2 == 0, static_cast<int>(in.byte() % 5) - 1);
    creator.setFixDegree(in.byte() % 4 == 0 ? in.index(8) : 0);
    creator.setMinDegree(in.byte() % 4 == 0 ? in.index(8) : 0);
    creator.setFixNSegments(in.byte() % 4 == 0 ? in.index(12) : 0);
    creator.setMaxNSegments(in.byte() % 4 == 0 ? in.index(12) : 0);
    creator.setLimitNSegments(in.byte() % 4 == 0 ? in.index(40) : 100);
    creator.setShortEdgeTolerance(in.byte() % 4 == 0 ? setting(in, 0.01) : 0.0);
    creator.setDeviationTolerance(setting(in, 0.001));
    creator.setMaxAngleTolerance(setting(in, 0.0017));
    creator.setCurvatureDeviationTolerance(setting(in, 0.01));

    const bool ok = creator.run();
    for (int code : creator.getProgressInfo().Vector())
        FUZZ_CHECK(code >= 1 && code <= 7);
    QEL_3dPoint onResult, onOffset;
    const double deviation = creator.getResultCurveDeviation(&onResult, &onOffset);
    if (!ok) {
        FUZZ_CHECK(creator.getResultCount() == 0);
        return 0;
    }
    FUZZ_CHECK(creator.getResultCount() > 0);
    FUZZ_CHECK(std::isfinite(deviation) && deviation >= 0);
    for (std::size_t i = 0; i < creator.getResultCount(); ++i) {
        QEL_Curve3d_ptr result = creator.getResult(i);
        FUZZ_CHECK(result.IsValid());
        FUZZ_CHECK(finitePolygon(result));
    }
    return 0;
}
