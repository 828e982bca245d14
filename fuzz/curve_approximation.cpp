// The space-curve approximation operator on inputs and settings from the fuzzer's bytes: NURBS
// curves, polylines and curves on NURBS curves, target knot vectors with breaks, every setting
// now and then wild, two runs in a row. Nothing may crash; a false run leaves result and
// deviation as they were; a true run that built something holds the input itself or a valid
// NURBS curve on the target knot vector moved onto the range. Now and then a short knot-vector
// search follows: a result it reports within the tolerance lies within it at dense input points.
#include "FuzzInput.h"
#include "FuzzApproxSettings.h"
#include "FuzzKnots.h"
#include "FuzzSearchChecks.h"
#include "qel/curves/CurveOnCurve3d.h"
#include "qel/curves/PolylineCurve3d.h"
#include "qel/nurbs/NurbsCurve1d.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/operators/Curve3dApproxOperator.h"

#include <cfloat>
#include <cmath>
#include <cstring>

namespace {

QEL_3dPoint point(FuzzInput& in, bool wild) { return QEL_3dPoint(draw(in, wild), draw(in, wild), draw(in, wild)); }

QEL_NurbsCurve3d_ptr nurbsCurve(FuzzInput& in, bool wild)
{
    const QEL_KnotVector kv = knotsWithBreaks(in, wild);
    const bool rational = in.byte() % 4 == 0;
    QEL_NurbsCurve3d_ptr c;
    c.Create(new QEL_NurbsCurve3d(kv, rational));
    for (size_t i = 0; i < kv.getControlPointCount(); ++i) {
        c->setControlPoint(i, point(in, wild));
        if (rational)
            c->setControlWeight(i, wild && in.byte() % 8 == 0 ? in.number() : 0.25 + in.index(16) / 4.0);
    }
    return c;
}

QEL_Curve3d_ptr inputCurve(FuzzInput& in, bool wild)
{
    switch (in.byte() % 5) {
    case 0:
        return QEL_Curve3d_ptr();
    case 1: {
        ListOfQEL_3dPoint vertices;
        for (size_t k = in.index(8); k > 0; --k)
            vertices.Append(point(in, wild));
        QEL_PolylineCurve3d_ptr p;
        p.Create(new QEL_PolylineCurve3d(vertices));
        return QEL_Curve3d_ptr(p);
    }
    case 2: {
        const QEL_NurbsCurve3d_ptr carrier = nurbsCurve(in, wild);
        const QEL_Interval d = carrier->getDomain();
        const double a = d[0] + d.getLength() * in.smallInt(-2, 10) / 8.0;
        const double b = d[0] + d.getLength() * in.smallInt(-2, 10) / 8.0;
        QEL_Curve1d_ptr g;
        g.Create(new QEL_NurbsCurve1d(a, b, QEL_Interval(draw(in, wild), draw(in, wild) + 1.0)));
        QEL_Curve3d_ptr c;
        c.Create(new QEL_CurveOnCurve3d(g, QEL_Curve3d_ptr(carrier)));
        return c;
    }
    default:
        return QEL_Curve3d_ptr(nurbsCurve(in, wild));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const bool wild = in.byte() % 4 == 0;
    QEL_Curve3dApproxOperator op;
    QEL_Interval range;
    for (int round = 0; round < 2; ++round) {
        QEL_Curve3d_ptr input = inputCurve(in, wild);
        if (round == 1 && in.byte() % 2 == 0)
            input = op.getResult();
        op.setInputCurve(input);
        const ApproxTarget set = configureApprox(in, op, input, wild, range);
        range = set.range;
        ApproxSnapshot<QEL_Curve3d_ptr, QEL_3dPoint> after;
        if (!runForNewResult(op, input, after))
            continue;
        // A new curve: valid, on the target knot vector moved onto the range.
        const QEL_NurbsCurve3d_ptr result(after.result);
        FUZZ_CHECK(result.IsValid() && result->isValid());
        FUZZ_CHECK(input.IsValid());
        QEL_KnotVector target(set.knots);
        FUZZ_CHECK(target.setDomain(set.range.isValid() ? set.range : input->getDomain()));
        FUZZ_CHECK(result->getKnotVector().isEqual(target, input->getParameterSnapTolerance()));
        FUZZ_CHECK(after.deviation >= 0.0);
    }
    if (in.byte() % 4 == 0) {
        const QEL_Curve3d_ptr input = inputCurve(in, wild);
        QEL_KnotVector knots = knotsWithBreaks(in, wild);
        const QEL_Interval range = knots.getDomain();
        QEL_Curve3d_ptr result;
        double deviation = 0.0, tInput = 0.0, tResult = 0.0;
        QEL_3dPoint onInput, onResult;
        double shift = wild ? in.number() : in.index(5) / 10.0;
        const double tolerance = wild ? in.number() : std::pow(10.0, -static_cast<double>(1 + in.index(6)));
        QEL_ApproxUtils::Weight weights(in.index(3) / 100.0, in.index(3) / 100.0, in.index(3) / 100.0);
        QEL_Curve3dApproxOperator::adaptKnotVector(
            input, knots, result, deviation, onInput, onResult, tInput, tResult, 1 + in.index(5), in.index(40),
            in.smallInt(-1, 4), in.byte() % 2 == 0, in.byte() % 4 == 0, in.byte() % 2 == 0,
            static_cast<QEL_ApproxUtils::DiscretisationMethod>(in.smallInt(0, 2)), draw(in, wild), in.index(2),
            in.index(2), in.byte() % 8 == 0, tolerance, 0.0, shift, weights);
        FUZZ_CHECK(deviation == DBL_MAX || deviation >= 0.0);
        if (result.IsValid() && result.DataPtr() != input.DataPtr()) {
            const QEL_NurbsCurve3d_ptr nurbs(result);
            FUZZ_CHECK(nurbs.IsValid() && nurbs->isValid());
            FUZZ_CHECK(nurbs->getKnotVector().isEqual(knots, input->getParameterSnapTolerance()));
        }
        if (!wild && result.IsValid())
            checkReportedWithin(input, result, range, deviation, tolerance);
    }
    return 0;
}
