// The surface-curve approximation operator on curves on and over a NURBS surface, with target
// knot vectors and settings from the fuzzer's bytes, two runs in a row. Nothing may crash; a
// false run or one that builds nothing leaves result and deviation as they were; a new result is
// a valid curve on the input's surface with a NURBS parameter curve on the target knot vector
// moved onto the range, with finite control points.
#include "FuzzApproxSettings.h"
#include "FuzzInput.h"
#include "FuzzKnots.h"
#include "FuzzSearchChecks.h"
#include "qel/curves/CurveOnCurve2d.h"
#include "qel/nurbs/NurbsCurve1d.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/operators/SurfaceCurveApproxOperator.h"
#include "qel/surfacecurves/CurveOverSurface3d.h"

#include <cfloat>
#include <cmath>

namespace {

QEL_NurbsSurface3d_ptr surface(FuzzInput& in, bool wild)
{
    const QEL_KnotVector ku(2 + in.index(2), 4 + in.index(3), QEL_Interval(0, 1), true);
    const QEL_KnotVector kv(2 + in.index(2), 4 + in.index(3), QEL_Interval(0, 1), true);
    MatrixOfQEL_3dPoint net(ku.getControlPointCount(), kv.getControlPointCount());
    for (size_t i = 0; i < net.rowCount(); ++i)
        for (size_t j = 0; j < net.columnCount(); ++j)
            net(i, j) = QEL_3dPoint(static_cast<double>(i), static_cast<double>(j),
                                    wild && in.byte() % 16 == 0 ? in.number() : in.smallInt(-8, 8) / 4.0);
    QEL_NurbsSurface3d_ptr s;
    s.Create(new QEL_NurbsSurface3d(ku, kv, &net, nullptr));
    return s;
}

QEL_NurbsCurve2d_ptr uvCurve(FuzzInput& in, bool wild)
{
    const QEL_KnotVector kv = knotsWithBreaks(in, wild);
    QEL_NurbsCurve2d_ptr c;
    c.Create(new QEL_NurbsCurve2d(kv, false));
    for (size_t i = 0; i < kv.getControlPointCount(); ++i) {
        const double u = wild && in.byte() % 16 == 0 ? in.number() : in.index(17) / 16.0;
        c->setControlPoint(i, QEL_2dPoint(u, in.index(17) / 16.0));
    }
    return c;
}

QEL_SurfaceCurve_ptr inputCurve(FuzzInput& in, bool wild)
{
    const QEL_Surface3d_ptr s(surface(in, wild));
    switch (in.byte() % 5) {
    case 0:
        return QEL_SurfaceCurve_ptr();
    case 1: {
        // A space line projected over the surface.
        QEL_NurbsCurve3d_ptr line;
        line.Create(new QEL_NurbsCurve3d(QEL_3dPoint(in.index(4) / 2.0, 0.3, 3.0),
                                         QEL_3dPoint(in.index(8) / 2.0, in.index(8) / 2.0, 3.0), QEL_Interval(0, 1)));
        QEL_CurveOverSurface3d_ptr c;
        c.Create(new QEL_CurveOverSurface3d(QEL_Curve3d_ptr(line), s, false, QEL_3dVector(0, 0, -1), nullptr, nullptr,
                                            0.0, 0.0, false));
        return QEL_SurfaceCurve_ptr(c);
    }
    case 2: {
        // The parameter curve seen through a 1D map, so that it is fitted.
        const QEL_NurbsCurve2d_ptr uv = uvCurve(in, wild);
        const QEL_Interval d = uv->getDomain();
        QEL_Curve1d_ptr g;
        g.Create(new QEL_NurbsCurve1d(d[0], d[1], QEL_Interval(draw(in, wild), draw(in, wild) + 1.0)));
        QEL_Curve2d_ptr mapped;
        mapped.Create(new QEL_CurveOnCurve2d(g, QEL_Curve2d_ptr(uv)));
        QEL_CurveOnSurface3d_ptr c;
        c.Create(new QEL_CurveOnSurface3d(mapped, s, in.byte() % 2 == 0, false));
        return QEL_SurfaceCurve_ptr(c);
    }
    default: {
        QEL_CurveOnSurface3d_ptr c;
        c.Create(new QEL_CurveOnSurface3d(QEL_Curve2d_ptr(uvCurve(in, wild)), s, in.byte() % 2 == 0, false));
        return QEL_SurfaceCurve_ptr(c);
    }
    }
}

bool finiteNurbs(QEL_NurbsCurve2d_ptr const& c)
{
    ListOfQEL_2dPoint points;
    if (!c->getControlPoints(points))
        return false;
    for (size_t i = 0; i < points.size(); ++i)
        if (!std::isfinite(points[i][0]) || !std::isfinite(points[i][1]))
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const bool wild = in.byte() % 4 == 0;
    QEL_SurfaceCurveApproxOperator op;
    QEL_Interval range;
    for (int round = 0; round < 2; ++round) {
        QEL_SurfaceCurve_ptr input = inputCurve(in, wild);
        if (round == 1 && in.byte() % 2 == 0)
            input = QEL_SurfaceCurve_ptr(op.getResult());
        op.setInputCurve(input);
        const ApproxTarget set = configureApprox(in, op, input, wild, range);
        range = set.range;
        ApproxSnapshot<QEL_CurveOnSurface3d_ptr, QEL_3dPoint> after;
        if (!runForNewResult(op, input, after))
            continue;
        FUZZ_CHECK(input.IsValid());
        FUZZ_CHECK(after.result->isValid());
        FUZZ_CHECK(after.result->getSurface().IsValid());
        const QEL_NurbsCurve2d_ptr uv(after.result->getParameterCurve());
        FUZZ_CHECK(uv.IsValid() && uv->isValid());
        FUZZ_CHECK(finiteNurbs(uv));
        QEL_KnotVector target(set.knots);
        FUZZ_CHECK(target.setDomain(set.range.isValid() ? set.range : input->getDomain()));
        FUZZ_CHECK(uv->getKnotVector().isEqual(target, input->getParameterSnapTolerance()));
        FUZZ_CHECK(after.deviation >= 0.0);
    }
    // A short knot-vector search: its best result, when there is one, lies on the knot vector
    // it reports and has finite control points; reported within the tolerance, it lies within
    // it at dense input points.
    if (in.byte() % 4 == 0) {
        const QEL_SurfaceCurve_ptr input = inputCurve(in, wild);
        QEL_KnotVector knots = knotsWithBreaks(in, wild);
        const QEL_Interval range = knots.getDomain();
        QEL_CurveOnSurface3d_ptr result;
        double deviation = 0.0, tInput = 0.0, tResult = 0.0;
        QEL_3dPoint onInput, onResult;
        double shift = wild ? in.number() : in.index(5) / 10.0;
        QEL_ApproxUtils::Weight weights(in.index(3) / 100.0, in.index(3) / 100.0, in.index(3) / 100.0);
        const double tolerance = wild ? in.number() : in.index(4) / 100.0;
        QEL_SurfaceCurveApproxOperator::adaptKnotVector(
            input, knots, result, deviation, onInput, onResult, tInput, tResult, 1 + in.index(5), in.index(6),
            in.smallInt(-1, 3), in.byte() % 2 == 0, in.byte() % 4 == 0, in.byte() % 2 == 0,
            static_cast<QEL_ApproxUtils::DiscretisationMethod>(in.smallInt(0, 2)), draw(in, wild), in.index(2),
            in.index(2), in.byte() % 8 == 0, tolerance, 0.0, shift, weights);
        FUZZ_CHECK(deviation == DBL_MAX || deviation >= 0.0);
        if (result.IsValid() && result.DataPtr() != input.DataPtr()) {
            const QEL_NurbsCurve2d_ptr uv(result->getParameterCurve());
            FUZZ_CHECK(uv.IsValid() && finiteNurbs(uv));
            FUZZ_CHECK(uv->getKnotVector().isEqual(knots, input->getParameterSnapTolerance()));
        }
        if (!wild && result.IsValid() && input.IsValid())
            checkReportedWithin(QEL_Curve3d_ptr(input), QEL_Curve3d_ptr(result), range, deviation, tolerance);
    }
    return 0;
}
