// Offset curve creator runs on polylines, NURBS curves (open, closed, kinked) and composites of
// them, with settings from the fuzzer's bytes. A failed run holds no result and reports codes of
// its table (a single NURBS curve or the approximating road may report none); a successful run
// holds valid results with finite control points and a finite, non-negative deviation. A measured
// run follows: an ellipse offset inwards (its swallowtails cut) or outwards by the approximating
// road gives one closed curve that does not cross itself, whose samples lie at the offset from the
// ellipse within the reported deviation (measured by brute force).
#include "FuzzOffsetCurves.h"
#include "qel/operators/OffsetCurve3dCreator.h"

#include <cmath>

using namespace fuzz_offset;

namespace {

void measuredRun(FuzzInput& in)
{
    const MeasuredEllipse e = measuredEllipse(in, 0, 0, 0.5, 2.0, 2.0);
    QEL_NurbsCurve3d_ptr ellipse;
    ellipse.Create(new QEL_NurbsCurve3d());
    if (!ellipse->createArc(QEL_Plane(QEL_3dPoint::Origin, QEL_3dVector(0, 0, 1)), e.a, e.seam, e.seam, false, 1e-9))
        return;
    for (std::size_t i = 0; i < ellipse->getControlPointCount(); ++i) {
        QEL_3dPoint p;
        ellipse->getControlPoint(i, p);
        ellipse->setControlPoint(i, QEL_3dPoint(p.x, e.b / e.a * p.y, 0));
    }
    QEL_OffsetCurve3dCreator creator;
    creator.setCurve(QEL_Curve3d_ptr(ellipse));
    creator.setOffset(e.offset);
    creator.setAveragePlane(false);
    creator.setNormal(QEL_3dVector(0, 0, 1));
    creator.setTrivialMethod(false);
    creator.setLoopCutting(true);
    FUZZ_CHECK(creator.run());
    FUZZ_CHECK(creator.getResultCount() == 1);
    checkMeasuredResult(QEL_Curve3d_ptr(creator.getResult(0)), e, creator.getResultCurveDeviation(nullptr, nullptr));
}

} // namespace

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
            FUZZ_CHECK(code >= 1 && code <= 7);
        measuredRun(in);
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
    measuredRun(in);
    return 0;
}
