/*
 * Turns fuzzer bytes into one round of settings for a curve approximation operator, then runs it
 * and compares what it reports before and after. configureApprox writes the settings and hands
 * back the knots and range it chose; runForNewResult brackets run() with two snapshots and tells
 * the caller whether there is a fresh curve to examine.
 */
#pragma once

// Settings of the curve approximation operators drawn from the fuzzer's bytes, and the snapshot
// of what a run leaves readable.
#include "FuzzInput.h"
#include "FuzzKnots.h"
#include "qel/fitting/ApproxUtils.h"
#include "qel/geometry/GeometryEnumerations.h"

// Parameters in sixteenths of the domain, reaching past its ends: over [0, 1] a draw of -2 gives
// -0.125 and 16 gives the end itself. With wild set, one byte value in eight puts in.number() in
// place of such a step.
inline QEL_ListOfDouble approxParams(FuzzInput& in, QEL_Interval const& d, bool wild)
{
    QEL_ListOfDouble list;
    for (size_t k = in.index(4); k > 0; --k)
        list.Append(wild && in.byte() % 8 == 0 ? in.number() : d[0] + d.getLength() * in.smallInt(-2, 18) / 16.0);
    return list;
}

inline QEL_CurveSide approxSide(FuzzInput& in) { return static_cast<QEL_CurveSide>(in.smallInt(-3, 3)); }

// What configureApprox chose, for the caller to hold a result against; range is passed back in on
// the next round.
struct ApproxTarget {
    QEL_KnotVector knots;
    QEL_Interval range;
};

// The range stays from the round before unless a new one is set.
template <class Op, class CurvePtr>
ApproxTarget configureApprox(FuzzInput& in, Op& op, CurvePtr const& input, bool wild, QEL_Interval const& range)
{
    ApproxTarget set;
    set.range = range;
    // Without an input curve, [0, 1] gives the draws below a scale.
    const QEL_Interval d = input.IsValid() ? input->getDomain() : QEL_Interval(0, 1);
    if (in.byte() % 4 == 0) {
        const double a = d[0] + d.getLength() * in.smallInt(-2, 10) / 8.0;
        // The drawn length may be negative: over [0, 1], draws of 4 and -2 give QEL_Interval(0.5,
        // 0.25).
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
        // The count may miss the control point count by one either way. The bound of 64 also stops
        // a count of 0 less 1, which wraps to a huge size_t, and then leaves the list empty.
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
    op.setPreserveBorder(approxSide(in), in.byte() % 2 == 0);
    op.setPreserveBorderTangent(approxSide(in), in.byte() % 3 == 0);
    op.setVanishBorder2ndDerivative(approxSide(in), in.byte() % 4 == 0);
    if (in.byte() % 4 == 0)
        op.setPreserveTangentParameters(approxParams(in, d, wild));
    if (in.byte() % 4 == 0)
        op.setInterpolationParameters(approxParams(in, d, wild));
    // Unlike the settings made under an if, these are written in every round, with 0 when nothing
    // is drawn.
    op.setDivisions(in.byte() % 4 == 0 ? in.index(4) : 0);
    op.setIterations(in.byte() % 4 == 0 ? in.index(3) : 0);
    op.setCompensation(in.byte() % 6 == 0);
    op.setDeviationEvaluation(in.byte() % 2 == 0);
    return set;
}

template <class ResultPtr, class Point>
struct ApproxSnapshot {
    ResultPtr result;
    double deviation;
    Point onResult;
    Point onInput;
    double tResult;
    double tInput;
};

template <class ResultPtr, class Point, class Op>
ApproxSnapshot<ResultPtr, Point> approxSnapshot(Op& op)
{
    ApproxSnapshot<ResultPtr, Point> s;
    s.result = op.getResult();
    s.deviation = op.getResultDeviation(&s.onResult, &s.onInput, &s.tResult, &s.tInput);
    return s;
}


// Leaves out the result pointer, which runForNewResult compares by itself.
template <class S>
bool sameDeviation(S const& a, S const& b)
{
    return sameBits(a.deviation, b.deviation) && sameBits(a.onResult, b.onResult) &&
           sameBits(a.onInput, b.onInput) && sameBits(a.tResult, b.tResult) && sameBits(a.tInput, b.tInput);
}


// Runs the operator; checks that a run that builds nothing new leaves the earlier result and its
// deviation as they were. True, with the snapshot after the run, when there is a new result that
// is not the input itself.
template <class ResultPtr, class Point, class Op, class InputPtr>
bool runForNewResult(Op& op, InputPtr const& input, ApproxSnapshot<ResultPtr, Point>& after)
{
    // Must be taken before run(), which may replace both the result and its deviation.
    const ApproxSnapshot<ResultPtr, Point> before = approxSnapshot<ResultPtr, Point>(op);
    const bool held = op.run();
    after = approxSnapshot<ResultPtr, Point>(op);
    // The return value of run() has to say whether a result is there, not whether a new one was
    // built.
    FUZZ_CHECK(held == after.result.IsValid());
    if (!held || after.result.DataPtr() == before.result.DataPtr()) {
        // With the check above, a false return passes only if there was no result before either:
        // going from a curve to none fails here.
        FUZZ_CHECK(after.result.DataPtr() == before.result.DataPtr());
        if (static_cast<void*>(after.result.DataPtr()) != static_cast<void*>(input.DataPtr()))
            FUZZ_CHECK(sameDeviation(before, after));
        return false;
    }
    return static_cast<void*>(after.result.DataPtr()) != static_cast<void*>(input.DataPtr());
}
