// Offset curve creator runs on polylines, NURBS curves (open, closed, kinked) and composites of
// them, with settings from the fuzzer's bytes. A failed run holds no result and reports codes of
// its table (a single NURBS curve or the approximating road may report none); a successful run
// holds valid results with finite control points and a finite, non-negative deviation.
#include "FuzzOffsetCurves.h"
#include "qel/operators/OffsetCurve3dCreator.h"

#include <cmath>

using namespace fuzz_offset;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    QEL_OffsetCurve3dCreator creator;
    const QEL_Curve3d_ptr curve = curveOf(in);
    creator.setCurve(curve);
    creator.setOffset(in.byte() % 8 == 0 ? in.number() : (static_cast<int>(in.byte() % 16) - 8) * 0.125);
    creator.setAveragePlane(in.byte() % 2 == 0);
    switch (in.byte() % 4) {
    case 0: break;
    case 1: creator.setNormal(QEL_3dVector(0, 0, in.byte() % 2 == 0 ? 1 : -1)); break;
    default: creator.setNormal(QEL_3dVector(coordinate(in), coordinate(in), coordinate(in))); break;
    }
    creator.setTrivialMethod(in.byte() % 4 != 0);
    creator.setKeepContinuity(in.byte() % 2 == 0, static_cast<int>(in.byte() % 5) - 1);
    creator.setDeviationTolerance(setting(in, 0.001));
    creator.setMaxAngleTolerance(setting(in, 0.0017));
    creator.setCurvatureDeviationTolerance(setting(in, 0.01));
    if (in.byte() % 8 == 0) {
        ListOfQEL_Curve3d_ptr pieces;
        for (std::size_t k = in.index(3); k > 0; --k)
            pieces.Append(curveOf(in));
        creator.setCurves(pieces, in.byte() % 2 == 0, setting(in, 0.001));
    }

    const bool ok = creator.run();
    QEL_3dPoint onResult, onOffset;
    const double deviation = creator.getResultCurveDeviation(&onResult, &onOffset);
    if (!ok) {
        FUZZ_CHECK(creator.getResultCount() == 0);
        for (int code : creator.getProgressInfo().Vector())
            FUZZ_CHECK(code >= 1 && code <= 6);
        return 0;
    }
    FUZZ_CHECK(creator.getResultCount() > 0);
    FUZZ_CHECK(std::isfinite(deviation) && deviation >= 0);
    for (std::size_t i = 0; i < creator.getResultCount(); ++i) {
        QEL_Curve3d_ptr result = creator.getResult(i);
        FUZZ_CHECK(result.IsValid());
        FUZZ_CHECK(finitePolygon(result));
    }
    FUZZ_CHECK(!creator.getResult(creator.getResultCount()).IsValid());
    return 0;
}
