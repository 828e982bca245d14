// The surface alignment operator on small NURBS patches with planes, neighbour strips and the
// patch's own boundary as targets, under any settings. A run without a NURBS input keeps the
// earlier result; a run on a NURBS input always leaves a NURBS result; on tame data (ordinary
// finite numbers only) the result's control points are finite.
#include "FuzzInput.h"
#include "FuzzSurfaceNets.h"
#include "qel/math/Plane.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/operators/SurfaceAlignOperator.h"
#include "qel/surfacecurves/CurveOnSurface3d.h"
#include "qel/surfacecurves/SurfaceCurveStrip.h"

#include <cmath>

namespace {

double value(FuzzInput& in, bool tame) { return tame ? (static_cast<int>(in.byte()) - 128) / 8.0 : in.number(); }

QEL_3dPoint point(FuzzInput& in, bool tame)
{
    const double x = value(in, tame), y = value(in, tame);
    return QEL_3dPoint(x, y, value(in, tame));
}

// A clamped uniform patch over [0, 1]^2 with points near a grid, so that tame patches are not
// folded flat.
QEL_NurbsSurface3d_ptr patch(FuzzInput& in, bool tame)
{
    size_t degree[2], count[2];
    for (int d = 0; d < 2; ++d) {
        degree[d] = static_cast<size_t>(in.smallInt(1, 4));
        count[d] = degree[d] + 1 + in.index(3);
    }
    const QEL_KnotVector ku(degree[0], count[0], QEL_Interval::Unit, true);
    const QEL_KnotVector kv(degree[1], count[1], QEL_Interval::Unit, true);
    MatrixOfQEL_3dPoint net(count[0], count[1]);
    const double lift = value(in, true);
    for (size_t i = 0; i < count[0]; ++i)
        for (size_t j = 0; j < count[1]; ++j) {
            const QEL_3dPoint offset = in.byte() % 4 == 0 ? point(in, tame) : QEL_3dPoint(0, 0, 0);
            net(i, j) = QEL_3dPoint(static_cast<double>(i), static_cast<double>(j), lift) + (offset - QEL_3dPoint(0, 0, 0)) * 0.1;
        }
    QEL_NurbsSurface3d_ptr s;
    s.Create(new QEL_NurbsSurface3d(ku, kv, &net, nullptr));
    return s;
}

QEL_Strip_ptr stripOf(QEL_NurbsSurface3d_ptr const& neighbour, QEL_SurfaceSide side)
{
    QEL_CurveOnSurface3d_ptr curve;
    curve.Create(new QEL_CurveOnSurface3d(side, QEL_Surface3d_ptr(neighbour)));
    QEL_Strip_ptr strip;
    strip.Create(new QEL_SurfaceCurveStrip(QEL_SurfaceCurve_ptr(curve)));
    return strip;
}

void configure(FuzzInput& in, bool tame, QEL_SurfaceAlignOperator& op)
{
    for (int k = 0; k < 4; ++k) {
        const QEL_SurfaceSide side = static_cast<QEL_SurfaceSide>(in.smallInt(-1, 4));
        switch (in.byte() % 4) {
        case 0: op.setInputPlane(side, QEL_Plane(point(in, tame), point(in, tame) - QEL_3dPoint(0, 0, 0))); break;
        case 1: op.setInputStrip(side, stripOf(patch(in, tame), static_cast<QEL_SurfaceSide>(in.smallInt(0, 3)))); break;
        default: break;
        }
        op.setContinuity(side, in.smallInt(-2, 6));
        const int ends[2] = {in.smallInt(-1, 5), in.smallInt(-1, 5)};
        op.setEndContinuity(side, ends);
        op.setFormulaDepth(side, in.smallInt(-1, 5));
        const double scales[2] = {value(in, tame), value(in, tame)};
        switch (in.byte() % 5) {
        case 1: op.setScaleFactorG1(side, scales); break;
        case 2: op.setScaleFactorG2(side, scales); break;
        case 3: op.setScaleFactorG3(side, scales); break;
        case 4: op.setScaleFactorG4(side, scales); break;
        default: break;
        }
        if (in.byte() % 3 == 0)
            op.setSmoothFactor(side, in.byte() % 2 ? 0.0 : std::fabs(value(in, true)) / 16.0);
        op.setPositionAlignment(side, in.byte() % 4 != 0);
        op.setPartial(side, in.byte() % 3 == 0);
        op.setInvert(side, in.byte() % 4 == 0);
        if (in.byte() % 3 == 0) {
            const QEL_3dPoint limits[2] = {point(in, tame), point(in, tame)};
            op.setLimits(side, limits);
        }
        op.setParameterAdoption(side, in.byte() % 2 == 0);
        op.setCorrelationType(side, static_cast<QEL_ApproxUtils::DiscretisationMethod>(in.smallInt(-1, 9)),
                              value(in, true) / 16.0);
        op.setAdapt(side, in.byte() % 4 == 0);
        op.setRaiseDegree(side, in.byte() % 4 == 0);
    }
    if (in.byte() % 3 == 0)
        op.setBlendFactor(in.byte() % 2 ? 0.5 : value(in, tame));
    op.setStretchCount(in.byte() % 8 == 0 ? static_cast<size_t>(-1) - in.index(3) : in.index(5));
    for (int d = 0; d < 2; ++d) {
        op.setAdaptDegree(static_cast<QEL_ParamDirection>(d), in.byte() % 3 == 0);
        op.setForceC1(static_cast<QEL_ParamDirection>(d), in.byte() % 4 == 0);
    }
    if (in.byte() % 4 == 0)
        op.setProjectionDirection(point(in, tame) - QEL_3dPoint(0, 0, 0));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const bool tame = in.byte() % 4 != 0;
    QEL_SurfaceAlignOperator op;
    FUZZ_CHECK(!op.run());
    FUZZ_CHECK(!op.getResult().IsValid());
    const QEL_NurbsSurface3d_ptr input = patch(in, tame);
    op.setInputSurface(QEL_Surface3d_ptr(input));
    configure(in, tame, op);
    op.run();
    const QEL_NurbsSurface3d_ptr result(op.getResult());
    FUZZ_CHECK(result.IsValid());
    FUZZ_CHECK(result.DataPtr() != input.DataPtr());
    if (tame)
        FUZZ_CHECK(finiteNet(*result));
    // A second run from the changed members, then a refusal that keeps the result.
    configure(in, tame, op);
    op.run();
    const QEL_Surface3d_ptr kept = op.getResult();
    FUZZ_CHECK(kept.IsValid());
    op.setInputSurface(QEL_Surface3d_ptr());
    FUZZ_CHECK(!op.run());
    FUZZ_CHECK(op.getResult().DataPtr() == kept.DataPtr());
    return 0;
}
