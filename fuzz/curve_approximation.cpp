// The space-curve approximation operator on inputs and settings from the fuzzer's bytes: NURBS
// curves, polylines and curves on NURBS curves, target knot vectors with breaks, every setting
// now and then wild, two runs in a row. Nothing may crash; a false run leaves result and
// deviation as they were; a true run that built something holds the input itself or a valid
// NURBS curve on the target knot vector moved onto the range.
#include "FuzzInput.h"
#include "FuzzKnots.h"
#include "qel/curves/CurveOnCurve3d.h"
#include "qel/curves/PolylineCurve3d.h"
#include "qel/nurbs/NurbsCurve1d.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/operators/Curve3dApproxOperator.h"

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

QEL_ListOfDouble params(FuzzInput& in, QEL_Interval const& d, bool wild)
{
    QEL_ListOfDouble list;
    for (size_t k = in.index(4); k > 0; --k)
        list.Append(wild && in.byte() % 8 == 0 ? in.number() : d[0] + d.getLength() * in.smallInt(-2, 18) / 16.0);
    return list;
}

QEL_CurveSide side(FuzzInput& in) { return static_cast<QEL_CurveSide>(in.smallInt(-3, 3)); }

struct Target {
    QEL_KnotVector knots;
    QEL_Interval range;
};

// The range stays from the round before unless a new one is set.
Target configure(FuzzInput& in, QEL_Curve3dApproxOperator& op, QEL_Curve3d_ptr const& input, bool wild,
                 QEL_Interval const& range)
{
    Target set;
    set.range = range;
    const QEL_Interval d = input.IsValid() ? input->getDomain() : QEL_Interval(0, 1);
    if (in.byte() % 4 == 0) {
        const double a = d[0] + d.getLength() * in.smallInt(-2, 10) / 8.0;
        set.range = wild && in.byte() % 4 == 0 ? QEL_Interval(in.number(), in.number())
                                               : QEL_Interval(a, a + d.getLength() * in.smallInt(-2, 8) / 8.0);
        op.setInputRange(set.range);
    }
    QEL_KnotVector target = knotsWithBreaks(in, wild);
    if (in.byte() % 4 == 0 && input.IsValid())
        target = input->getFitKnotVector();
    op.setKnotVector(target);
    set.knots = target;
    op.setCyclic(in.byte() % 4 == 0);
    if (in.byte() % 4 == 0) {
        QEL_ListOfDouble w;
        for (size_t k = target.getControlPointCount() + in.smallInt(-1, 1); k > 0 && k < 64; --k)
            w.Append(wild && in.byte() % 8 == 0 ? in.number() : 0.5 + in.index(8) / 4.0);
        op.setControlPointWeights(w);
    }
    if (in.byte() % 2 == 0)
        op.setDiscMethod(static_cast<QEL_ApproxUtils::DiscretisationMethod>(in.smallInt(0, 10)), draw(in, wild));
    if (in.byte() % 4 == 0) {
        QEL_ApproxUtils::Weight w(in.byte() % 2 ? draw(in, wild) : 0.0, in.byte() % 4 ? 0.0 : draw(in, wild), 0.0);
        op.setSmoothingWeights(w);
    }
    op.setForceApproximation(in.byte() % 3 == 0);
    op.setPreserveBorder(side(in), in.byte() % 2 == 0);
    op.setPreserveBorderTangent(side(in), in.byte() % 3 == 0);
    op.setVanishBorder2ndDerivative(side(in), in.byte() % 4 == 0);
    if (in.byte() % 4 == 0)
        op.setPreserveTangentParameters(params(in, d, wild));
    if (in.byte() % 4 == 0)
        op.setInterpolationParameters(params(in, d, wild));
    op.setDivisions(in.byte() % 4 == 0 ? in.index(4) : 0);
    op.setIterations(in.byte() % 4 == 0 ? in.index(3) : 0);
    op.setCompensation(in.byte() % 6 == 0);
    op.setDeviationEvaluation(in.byte() % 2 == 0);
    return set;
}

struct Snapshot {
    QEL_Curve3d_ptr result;
    double deviation;
    QEL_3dPoint onResult;
    QEL_3dPoint onInput;
    double tResult;
    double tInput;
};

Snapshot snapshot(QEL_Curve3dApproxOperator& op)
{
    Snapshot s;
    s.result = op.getResult();
    s.deviation = op.getResultDeviation(&s.onResult, &s.onInput, &s.tResult, &s.tInput);
    return s;
}

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }
bool sameBits(QEL_3dPoint const& a, QEL_3dPoint const& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

bool sameDeviation(Snapshot const& a, Snapshot const& b)
{
    return sameBits(a.deviation, b.deviation) && sameBits(a.onResult, b.onResult) &&
           sameBits(a.onInput, b.onInput) && sameBits(a.tResult, b.tResult) && sameBits(a.tInput, b.tInput);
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
        const Target set = configure(in, op, input, wild, range);
        range = set.range;
        const Snapshot before = snapshot(op);
        const bool held = op.run();
        const Snapshot after = snapshot(op);
        FUZZ_CHECK(held == after.result.IsValid());
        if (!held || after.result.DataPtr() == before.result.DataPtr()) {
            // Nothing new: the earlier result and its deviation stand.
            FUZZ_CHECK(after.result.DataPtr() == before.result.DataPtr());
            if (after.result.DataPtr() != input.DataPtr())
                FUZZ_CHECK(sameDeviation(before, after));
            continue;
        }
        if (after.result.DataPtr() == input.DataPtr())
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
    return 0;
}
