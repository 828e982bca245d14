// NURBS surface cores from the fuzzer's bytes: evaluation at any parameters, depths, sides and
// outside flags, and the direction edits, weight changes, queries and curves taken from the net.
// Nothing may crash; a refused evaluation leaves the output as it was and writes nothing beyond
// its tuples; an accepted one on finite data inside the domain gives a finite position; an edit
// that fails leaves the surface bit for bit as it was; a used surface evaluates bit for bit like
// a fresh copy.
#include "FuzzInput.h"
#include "FuzzKnots.h"
#include "qel/foundation/ListOfNumbers.h"
#include "qel/foundation/MatrixOfDouble.h"
#include "qel/foundation/String.h"
#include "qel/foundation/detail/AllocationFailure.h"
#include "qel/nurbs/NurbsCurveBase.h"
#include "qel/nurbs/NurbsSurfaceBase.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Fills the output buffers before an evaluation, so a slot still holding it counts as unwritten.
// The value has an exact binary form, so comparing with == is reliable.
const double SENTINEL = -7777.25;
// The highest derivative order requested; at 14 an evaluation fills 15 * 16 / 2 = 120 tuples.
const size_t MAX_DEPTH = 14;

// Makes the n + p - 1 knots that n points of degree p need, 8 of them for p = 3 and n = 6. Style 0
// sorts arbitrary numbers; the others draw whole values from 0 to 7, so repeated knots are
// frequent. Style 1 is left unsorted and so can give an invalid vector, and style 2 is clamped
// after sorting.
std::vector<double> makeKnots(FuzzInput& in, size_t p, size_t n)
{
    std::vector<double> knots(n + p - 1);
    const uint8_t style = in.byte() % 4;
    for (size_t i = 0; i < knots.size(); ++i)
        knots[i] = style == 0 ? in.number() : std::floor(static_cast<double>(in.byte() % 8) * 4) / 4;
    if (style != 1)
        std::sort(knots.begin(), knots.end());
    if (style == 2)
        clampFuzzKnots(knots, p);
    return knots;
}

// Builds the surface under test from the input, U before V. Points go through a vector because dim
// can exceed 3 here. Setter results are ignored, so a refused value does not end the building.
QEL_NurbsSurfaceBase makeSurface(FuzzInput& in, size_t dim)
{
    size_t p[2], n[2];
    QEL_KnotVector kv[2];
    for (size_t d = 0; d < 2; ++d) {
        // Degrees reach 4, or 8 when the byte is a multiple of 16. The count that follows exceeds
        // the degree by 1 to 5.
        p[d] = 1 + in.index(in.byte() % 16 == 0 ? 8 : 4);
        n[d] = p[d] + 1 + in.index(5);
        QEL_ListOfDouble list;
        list.Vector() = makeKnots(in, p[d], n[d]);
        kv[d] = QEL_KnotVector(p[d], list);
    }
    const bool rational = in.byte() % 2;
    QEL_NurbsSurfaceBase s(dim, kv[0], kv[1], rational);
    const bool tame = in.byte() % 2;
    std::vector<double> x(dim);
    for (size_t i = 0; i < n[0]; ++i)
        for (size_t j = 0; j < n[1]; ++j) {
            for (double& c : x)
                c = tame ? (static_cast<int>(in.byte()) - 128) / 8.0 : in.number();
            if (rational)
                s.setControlWeight(i, j, tame ? 0.25 + (in.byte() % 16) / 4.0 : in.number());
            s.setControlPoint(i, j, x.data());
        }
    if (in.byte() % 4 == 0)
        s.setParameterSnapTolerance(static_cast<QEL_ParamDirection>(in.byte() % 2), in.number());
    return s;
}

// Decides when checkEvaluation may insist on a finite position. The negated comparisons reject NaN
// along with large values, and the bound on weights keeps the rational division away from zero.
bool finiteData(QEL_NurbsSurfaceBase const& s)
{
    if (!s.isValid())
        return false;
    for (QEL_ParamDirection d : {QEL_PARAM_U, QEL_PARAM_V})
        for (size_t i = 0; i < s.getKnotCount(d); ++i)
            if (!(std::fabs(s.getKnotValue(d, i)) <= 1e6))
                return false;
    for (size_t i = 0; i < s.getControlPointCount(QEL_PARAM_U); ++i)
        for (size_t j = 0; j < s.getControlPointCount(QEL_PARAM_V); ++j) {
            double const* p = s.getCP(i, j);
            for (size_t k = 0; k < s.getStride(); ++k)
                if (!(std::fabs(p[k]) <= 1e6))
                    return false;
            if (s.isRational() && !(p[s.getDimension()] >= 1e-3))
                return false;
        }
    return true;
}

// Knots, flags and every stored double, compared by their bits.
std::vector<unsigned char> snapshot(QEL_NurbsSurfaceBase const& s)
{
    // Raw bytes are collected because two vectors of them compare equal even where the doubles are
    // NaN. Degrees, counts and the rational flag go in as well, so equal numbers in a different
    // layout still differ.
    std::vector<unsigned char> bytes;
    auto put = [&](const void* p, size_t n) {
        const unsigned char* b = static_cast<const unsigned char*>(p);
        bytes.insert(bytes.end(), b, b + n);
    };
    for (QEL_ParamDirection d : {QEL_PARAM_U, QEL_PARAM_V}) {
        const size_t p = s.getDegree(d), n = s.getControlPointCount(d);
        put(&p, sizeof p);
        put(&n, sizeof n);
        for (size_t i = 0; i < s.getKnotCount(d); ++i) {
            const double k = s.getKnotValue(d, i);
            put(&k, sizeof k);
        }
    }
    const bool r = s.isRational();
    put(&r, sizeof r);
    for (size_t i = 0; i < s.getControlPointCount(QEL_PARAM_U); ++i)
        for (size_t j = 0; j < s.getControlPointCount(QEL_PARAM_V); ++j)
            if (double const* p = s.getCP(i, j))
                put(p, s.getStride() * sizeof(double));
    return bytes;
}

double parameter(FuzzInput& in, QEL_NurbsSurfaceBase const& s, QEL_ParamDirection d)
{
    const QEL_Interval domain = s.getDomain(d);
    const double snap = s.getParameterSnapTolerance(d);
    switch (in.byte() % 6) {
    case 0: return in.number();
    case 1: return s.getKnotValue(d, in.index(s.getKnotCount(d) + 1));
    // Lands up to 1.5 snap tolerances from a knot, so both sides of the snapping limit are met: a
    // draw of 1 is off by half a tolerance, a draw of 3 by one and a half.
    case 2: return s.getKnotValue(d, in.index(s.getKnotCount(d) + 1)) + snap * in.smallInt(-3, 3) * 0.5;
    case 3: return (in.byte() % 2 ? domain[1] : domain[0]) + snap * in.smallInt(-4, 4) * 0.5;
    case 4: return domain[0] + domain.getLength() * in.smallInt(-8, 24) / 16.0;
    default: return domain[0] + domain.getLength() * (in.byte() / 255.0);
    }
}

void checkEvaluation(FuzzInput& in, QEL_NurbsSurfaceBase const& s)
{
    const size_t dim = s.getDimension();
    const double u = parameter(in, s, QEL_PARAM_U);
    const double v = parameter(in, s, QEL_PARAM_V);
    // Usually 0 to 4; a byte divisible by 8 opens the range up to MAX_DEPTH.
    const size_t depth = in.index(in.byte() % 8 == 0 ? MAX_DEPTH + 1 : 5);
    const QEL_LimitSide su = in.byte() % 2 ? QEL_LIMIT_FROM_ABOVE : QEL_LIMIT_FROM_BELOW;
    const QEL_LimitSide sv = in.byte() % 2 ? QEL_LIMIT_FROM_ABOVE : QEL_LIMIT_FROM_BELOW;
    // Order k has k + 1 partial derivatives, so the tuples add up to 1 + 2 + ... + (depth + 1).
    // Depth 2 in dimension 3 gives 3 * 4 / 2 * 3 = 18 doubles. The eight slots added behind them
    // detect writing too far.
    const size_t written = (depth + 1) * (depth + 2) / 2 * dim;
    std::vector<double> out(written + 8, SENTINEL);
    bool ok;
    if (in.byte() % 8 == 0) {
        // The copy is made before the scope opens, so the failure can strike only the evaluation.
        // The scope closes with the block, leaving the checks below undisturbed.
        const QEL_NurbsSurfaceBase starved(s);
        qel_detail::AllocationFailureScope scope(static_cast<long>(in.index(4)));
        ok = starved.evaluate(u, v, out.data(), depth, su, sv);
    } else {
        ok = s.evaluate(u, v, out.data(), depth, su, sv);
    }
    for (size_t k = written; k < out.size(); ++k)
        FUZZ_CHECK(out[k] == SENTINEL);
    if (!ok) {
        // Holds for every refusal, including one for lack of memory: no tuple may be partly
        // written.
        for (size_t k = 0; k < written; ++k)
            FUZZ_CHECK(out[k] == SENTINEL);
        return;
    }
    FUZZ_CHECK(std::isfinite(u) && std::isfinite(v));
    const QEL_Interval du = s.getDomain(QEL_PARAM_U);
    const QEL_Interval dv = s.getDomain(QEL_PARAM_V);
    const double tu = s.getParameterSnapTolerance(QEL_PARAM_U);
    const double tv = s.getParameterSnapTolerance(QEL_PARAM_V);
    const bool inside = du[0] - tu <= u && u <= du[1] + tu && dv[0] - tv <= v && v <= dv[1] + tv;
    // A point outside the domain may be accepted only if at least one direction allows it. Which
    // of the two parameters lies outside is not asked.
    if (!s.isOutsideEvaluable(QEL_PARAM_BOTH))
        FUZZ_CHECK(inside || s.isOutsideEvaluable(QEL_PARAM_U) || s.isOutsideEvaluable(QEL_PARAM_V));
    // Only the first dim doubles, the position, must be finite. Derivatives are left out, since
    // they divide by span lengths and can overflow on very short spans.
    if (inside && finiteData(s) && std::fabs(u) <= 1e6 && std::fabs(v) <= 1e6)
        for (size_t k = 0; k < dim; ++k)
            FUZZ_CHECK(std::isfinite(out[k]));
}

// A few evaluations along a row of constant v on the surface and on a fresh copy of it: the
// evaluation caches (spans, the v half of the tensor sum) must not change a single bit. On
// unsorted knots the span search has no unique answer, so only valid surfaces are compared.
void checkMemory(FuzzInput& in, QEL_NurbsSurfaceBase const& s)
{
    if (!s.isValid())
        return;
    const double v = parameter(in, s, QEL_PARAM_V);
    const size_t depth = in.index(5);
    const QEL_LimitSide sv = in.byte() % 2 ? QEL_LIMIT_FROM_ABOVE : QEL_LIMIT_FROM_BELOW;
    const size_t size = (depth + 1) * (depth + 2) / 2 * s.getDimension();
    // The buffers are not refilled between rounds. A refused evaluation leaves both with the equal
    // contents of the round before, so the comparison below holds for refusals too.
    std::vector<double> used(size, SENTINEL), fresh(size, SENTINEL);
    for (int k = 0; k < 4; ++k) {
        const double u = parameter(in, s, QEL_PARAM_U);
        const QEL_LimitSide su = in.byte() % 2 ? QEL_LIMIT_FROM_ABOVE : QEL_LIMIT_FROM_BELOW;
        // Made anew in each round, so the copy has no evaluations of its own behind it when it is
        // compared.
        const QEL_NurbsSurfaceBase copy(s);
        const bool ok = s.evaluate(u, v, used.data(), depth, su, sv);
        FUZZ_CHECK(ok == copy.evaluate(u, v, fresh.data(), depth, su, sv));
        FUZZ_CHECK(sameElementBits(used, fresh));
    }
}

// One edit or query; the edits that promise it leave the surface as it was when they fail.
void edit(FuzzInput& in, QEL_NurbsSurfaceBase& s)
{
    // The range includes -1 besides the two values makeSurface draws for a direction, so the edits
    // meet that argument too.
    const QEL_ParamDirection dir = static_cast<QEL_ParamDirection>(in.smallInt(-1, 1));
    const std::vector<unsigned char> before = snapshot(s);
    bool ok = true;
    // Queries leave ok true and so skip the comparison at the end. Cases that may fail with the
    // surface already changed clear keepsOnFailure.
    bool keepsOnFailure = true;
    switch (in.byte() % 20) {
    case 0: {
        // A parameter needs one definite direction, so anything other than V is drawn from the U
        // domain.
        double t = parameter(in, s, dir == QEL_PARAM_V ? QEL_PARAM_V : QEL_PARAM_U);
        ok = s.insertKnot(dir, t, in.index(4), in.number(), in.byte() % 2);
        break;
    }
    case 1: ok = s.raiseDegree(dir, in.index(8)); break;
    case 2: ok = s.trim(dir, QEL_Interval(parameter(in, s, QEL_PARAM_U), parameter(in, s, QEL_PARAM_U))); break;
    case 3: ok = s.extend(dir, QEL_Interval(in.number(), in.number())); break;
    case 4: ok = s.convertToBezierSpan(dir, in.index(6)); break;
    case 5: ok = s.convertToClamped(dir, static_cast<QEL_CurveSide>(in.smallInt(-1, 1))); break;
    case 6: ok = s.shiftSeam(dir, in.smallInt(-3, 3), in.number()); break;
    case 7: ok = s.setLimitWeights(dir, in.number(), in.number(), in.number(), nullptr); break;
    case 8:
        ok = s.setLimitWeights(static_cast<QEL_SurfaceSide>(in.smallInt(-1, 4)), in.number(), in.number(), nullptr);
        break;
    case 9: ok = s.removeControlPointRow(dir, in.index(8)) != 0; break;
    case 10: {
        QEL_NurbsSurfaceBase lower(s.getDimension()), upper(s.getDimension());
        s.split(dir, parameter(in, s, QEL_PARAM_U), lower, upper, in.number());
        break;
    }
    case 11: {
        QEL_NurbsCurveBase c(s.getDimension());
        if (s.createNurbsIsoCurve(dir, in.number(), c)) {
            // Room for three tuples: the position and the two derivatives that order 2 asks for.
            std::vector<double> out(3 * s.getDimension());
            c.evaluate(in.number(), out.data(), 2, QEL_LIMIT_FROM_BELOW);
        }
        break;
    }
    case 12: {
        QEL_NurbsCurveBase c(s.getDimension());
        const QEL_SurfaceSide side = static_cast<QEL_SurfaceSide>(in.smallInt(-1, 4));
        // The row is written back at an index drawn separately, so an accepted call can overwrite
        // a different row from the one it read.
        if (s.getRowCurve(side, in.index(8), c) && in.byte() % 2)
            ok = s.setRowCurve(side, in.index(8), c);
        break;
    }
    case 13: {
        QEL_ListOfDouble list;
        s.getInnerDiscontinuities(dir, list, in.smallInt(-2, 5), in.byte() % 2, in.byte() % 2);
        s.getNextDiscontinuity(dir, in.number(), in.smallInt(-2, 5), in.byte() % 2, in.byte() % 2);
        s.getPrevDiscontinuity(dir, in.number(), in.smallInt(-2, 5), in.byte() % 2, in.byte() % 2);
        s.getSeamContinuity(dir, in.number());
        break;
    }
    case 14: {
        QEL_ListOfDouble a, b;
        ok = s.smoothParameterization(dir, false, &a, &b);
        break;
    }
    case 15: ok = s.setRational(in.byte() % 2); break;
    case 16:
        keepsOnFailure = false;
        s.swapUV();
        s.revert(dir);
        break;
    case 17: {
        QEL_String text;
        s.toString(text, false);
        break;
    }
    case 18: {
        const QEL_NurbsSurfaceBase copy(s);
        // Lives until the end of the case, so the failure can hit either of the two edits.
        qel_detail::AllocationFailureScope scope(static_cast<long>(in.index(6)));
        double t = parameter(in, s, QEL_PARAM_U);
        // The insertion can succeed and the degree raise then fail, which leaves ok false on a
        // changed surface; hence no comparison is made for this case.
        ok = s.insertKnot(QEL_PARAM_U, t, 1, 1e-9, false) && s.raiseDegree(QEL_PARAM_V, s.getDegree(QEL_PARAM_V) + 1);
        keepsOnFailure = false;
        break;
    }
    default: s.enableOutsideEvaluation(dir, in.byte() % 2); break;
    }
    if (!ok && keepsOnFailure)
        FUZZ_CHECK(snapshot(s) == before);
}

} // namespace

// Builds one surface and runs up to eight rounds, each an evaluation, a comparison with fresh
// copies and, depending on a byte, an edit. The edits add up, so later rounds evaluate what
// earlier ones produced. Running out of input ends the loop early.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    // One first byte in eight gives dimension 5, beyond the usual 1 to 3, so that code assuming at
    // most three coordinates would be noticed.
    const size_t dim = in.byte() % 8 == 0 ? 5 : 1 + in.index(3);
    QEL_NurbsSurfaceBase s = makeSurface(in, dim);
    s.enableOutsideEvaluation(static_cast<QEL_ParamDirection>(in.smallInt(-1, 1)), in.byte() % 2);
    for (int step = 0; step < 8 && !in.empty(); ++step) {
        checkEvaluation(in, s);
        checkMemory(in, s);
        if (s.isRational()) {
            // No value is expected of the weight; the call only has to return on whatever data the
            // edits have left.
            const double w = s.getWeightAt(parameter(in, s, QEL_PARAM_U), parameter(in, s, QEL_PARAM_V),
                                           QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW);
            (void)w;
        }
        if (in.byte() % 2)
            edit(in, s);
    }
    return 0;
}
