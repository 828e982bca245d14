// Exact NURBS curve edits on curves and arguments from the fuzzer's bytes, now and then with the
// memory running out after a few allocations: nothing may crash, a refused edit leaves the curve
// as it was, and an accepted shape-keeping edit of a well-shaped curve moves no point of its
// domain. Knot lists inserted in one pass and the piecewise Bezier form must agree with their
// definitions, one run of values and one span after another.
#include "FuzzInput.h"
#include "FuzzNurbs.h"
#include "FuzzRefinement.h"
#include "qel/foundation/ListOfNumbers.h"
#include "qel/foundation/detail/AllocationFailure.h"
#include "qel/nurbs/NurbsCurveBase.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

QEL_NurbsCurveBase makeCurve(FuzzInput& in)
{
    const size_t p = 1 + in.index(4);
    const size_t n = p + 1 + in.index(8);
    const bool rational = in.byte() % 2;
    std::vector<double> knots(n + p - 1);
    for (double& k : knots)
        k = in.number();
    if (in.byte() % 4 != 0)
        std::sort(knots.begin(), knots.end());
    QEL_ListOfDouble list;
    list.Vector() = knots;
    QEL_NurbsCurveBase curve(2, QEL_KnotVector(p, list), rational);
    for (size_t i = 0; i < n; ++i) {
        const double x[2] = {in.number(), in.number()};
        curve.setControlPoint(i, x);
        if (rational)
            curve.setControlWeight(i, in.number());
    }
    return curve;
}

// Finite small points, moderate weights and no span much shorter or longer than the domain
// (outer knots included, they shape an unclamped curve): evaluation
// errors stay far below the check's tolerance.
bool wellShaped(QEL_NurbsCurveBase const& c)
{
    if (!c.isValid())
        return false;
    const QEL_Interval d = c.getDomain();
    const double length = d.getLength();
    if (!(length > 1e-3 && length < 1e3))
        return false;
    for (size_t i = 0; i < c.getControlPointCount(); ++i) {
        double x[2];
        if (!c.getControlPoint(i, x) || !(std::fabs(x[0]) <= 100 && std::fabs(x[1]) <= 100))
            return false;
        const double w = c.getControlWeight(i);
        if (!(w >= 0.25 && w <= 4))
            return false;
    }
    for (size_t i = 1; i < c.getKnotCount(); ++i) {
        const double h = c.getKnotValue(i) - c.getKnotValue(i - 1);
        if (h != 0.0 && !(h > 1e-3 * length && h < 1e3 * length))
            return false;
    }
    return true;
}

// Bit for bit, so that NaN coordinates compare equal to themselves.
bool identical(QEL_NurbsCurveBase const& a, QEL_NurbsCurveBase const& b)
{
    if (a.getDegree() != b.getDegree() || a.getControlPointCount() != b.getControlPointCount() ||
        a.getStride() != b.getStride() || a.isRational() != b.isRational())
        return false;
    const size_t knots = a.getKnotCount();
    if (knots > 0 && std::memcmp(a.getKnotVector().getKnot(0), b.getKnotVector().getKnot(0), knots * sizeof(double)))
        return false;
    const size_t doubles = a.getControlPointCount() * a.getStride();
    if (doubles == 0 || !a.getCP(0) || !b.getCP(0))
        return (a.getCP(0) == nullptr) == (b.getCP(0) == nullptr);
    return std::memcmp(a.getCP(0), b.getCP(0), doubles * sizeof(double)) == 0;
}

// With inner, the ends of the range are left out (a piece of a split curve that jumps there
// takes the limit from its own side).
void checkSameShape(QEL_NurbsCurveBase const& before, QEL_NurbsCurveBase const& after, QEL_Interval range,
                    bool inner = false)
{
    for (int k = inner ? 1 : 0; k <= (inner ? 7 : 8); ++k) {
        const double t = range[0] + (range[1] - range[0]) * k / 8.0;
        double a[4], b[2];
        if (!before.evaluate(t, a, 1, QEL_LIMIT_FROM_BELOW))
            continue;
        FUZZ_CHECK(after.evaluate(t, b, 0, QEL_LIMIT_FROM_BELOW));
        // Either curve may snap t onto a knot or end within its snap tolerance, which moves the
        // point by up to that tolerance times the speed.
        const double snap = std::max(before.getParameterSnapTolerance(), after.getParameterSnapTolerance());
        const double slack = 1e-6 + 2.0 * snap * std::max(std::fabs(a[2]), std::fabs(a[3]));
        FUZZ_CHECK(std::fabs(a[0] - b[0]) <= slack && std::fabs(a[1] - b[1]) <= slack);
    }
}

// A parameter for an insertion into c: mostly on, near or between its knots and at its ends.
double insertionValue(FuzzInput& in, QEL_NurbsCurveBase const& c)
{
    const size_t count = c.getKnotCount();
    const uint8_t kind = in.byte() % 8;
    if (count == 0 || kind == 0)
        return in.number();
    const double knot = c.getKnotValue(in.index(count));
    const double other = c.getKnotValue(in.index(count));
    switch (kind) {
    case 1: return knot;
    case 2: return knot + (in.byte() % 2 ? 1 : -1) * std::ldexp(1.0, -static_cast<int>(in.index(60)));
    case 3: return std::nextafter(knot, in.byte() % 2 ? knot + 1.0 : knot - 1.0);
    default: return knot + (other - knot) * static_cast<double>(in.byte()) / 256.0;
    }
}

// One pass against the definition: the same knots bit for bit, the same points up to the
// rounding of the two recurrences, 1e-14 of the largest coordinate for every knot added.
void checkSameRefinement(QEL_NurbsCurveBase const& a, QEL_NurbsCurveBase const& b, size_t oldCount)
{
    FUZZ_CHECK(a.getControlPointCount() == b.getControlPointCount() && a.getStride() == b.getStride());
    FUZZ_CHECK(a.getKnotCount() == b.getKnotCount());
    for (size_t i = 0; i < a.getKnotCount(); ++i)
        FUZZ_CHECK(sameBits(a.getKnotValue(i), b.getKnotValue(i)));
    const size_t added = a.getControlPointCount() - std::min(a.getControlPointCount(), oldCount);
    checkRefinedPoints(a.getCP(0), b.getCP(0), a.getControlPointCount() * a.getStride(), added);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    QEL_NurbsCurveBase curve = makeCurve(in);
    for (int step = 0; step < 6 && !in.empty(); ++step) {
        const QEL_NurbsCurveBase before(curve);
        const bool check = wellShaped(before);
        const QEL_Interval domain = before.getDomain();
        bool ok = false;
        bool keepsShape = true;
        QEL_Interval range = domain;
        const bool armed = in.byte() % 8 == 0;
        if (armed)
            qel_detail::armAllocationFailure(static_cast<long>(in.index(6)));
        switch (in.byte() % 16) {
        case 14: {
            // Setters take finite values only, and keep a valid curve valid.
            const size_t i = in.index(curve.getControlPointCount() + 1);
            const double x[2] = {in.number(), in.number()};
            const double w = in.number();
            if (in.byte() % 2) {
                ok = curve.setControlPoint(i, x);
                FUZZ_CHECK(!ok || finiteValues(x, 2));
            } else {
                ok = curve.setControlWeight(i, w);
                FUZZ_CHECK(!ok || (std::isfinite(w) && w > 0.0));
            }
            FUZZ_CHECK(!ok || !before.isValid() || curve.isValid());
            keepsShape = false;
            break;
        }
        case 15:
            // Scaling that overflows, and smoothing that fails, are refused; accepted, either
            // leaves a valid curve.
            ok = in.byte() % 2 ? scaleCore(curve, in.number()) : curve.smoothParameterization(in.byte() % 2, nullptr, nullptr);
            FUZZ_CHECK(!ok || curve.isValid());
            keepsShape = false;
            break;
        case 0: {
            double t = in.number();
            ok = curve.insertKnot(t, in.index(6), in.number(), in.byte() % 2);
            break;
        }
        case 1: {
            QEL_ListOfDouble values;
            for (size_t i = in.index(5); i > 0; --i)
                values.Append(in.number());
            const QEL_ListOfDouble given(values);
            ok = curve.insertKnots(values, in.number(), in.byte() % 2);
            if (!ok)
                FUZZ_CHECK(sameElementBits(values.Vector(), given.Vector()));
            break;
        }
        case 2: ok = curve.raiseKnotMultiplicity(in.index(16), in.index(5), in.byte() % 2); break;
        case 3: ok = curve.raiseDegree(in.index(8)); break;
        case 4: {
            ok = curve.convertToPiecewiseBezierCurve();
            qel_detail::disarmAllocationFailure();
            // The definition: span by span.
            QEL_NurbsCurveBase spans(before);
            bool all = true;
            for (size_t j = 0, count = before.getSpanCount(); all && j < count; ++j)
                all = spans.convertToBezierSpan(j);
            FUZZ_CHECK(ok == all || (armed && !ok));
            if (ok && all)
                checkSameRefinement(curve, spans, before.getControlPointCount());
            break;
        }
        case 12:
        case 13: {
            // Longer lists of values where refinement has work: on, near and between the knots.
            QEL_ListOfDouble values;
            for (size_t i = in.index(24); i > 0; --i) {
                const double t = insertionValue(in, before);
                for (size_t r = in.byte() % 4 == 0 ? 1 + in.index(6) : 1; r > 0; --r)
                    values.Append(t);
            }
            const QEL_ListOfDouble given(values);
            const double tolerance = in.byte() % 2 ? 0.0 : in.number();
            const bool additive = in.byte() % 2;
            ok = curve.insertKnots(values, tolerance, additive);
            qel_detail::disarmAllocationFailure();
            QEL_NurbsCurveBase single(before);
            QEL_ListOfDouble used(given);
            const bool defined = insertRunByRun(single, used, tolerance, additive);
            FUZZ_CHECK(ok == defined || (armed && !ok));
            if (ok) {
                FUZZ_CHECK(sameElementBits(values.Vector(), used.Vector()));
                checkSameRefinement(curve, single, before.getControlPointCount());
            } else {
                FUZZ_CHECK(sameElementBits(values.Vector(), given.Vector()));
            }
            break;
        }
        case 5: ok = curve.convertToClamped(static_cast<QEL_CurveSide>(in.smallInt(-1, 1))); break;
        case 6: {
            QEL_NurbsCurveBase left(2), right(2);
            const double t = in.number();
            const double tolerance = in.number();
            const bool parted = curve.split(t, left, right, tolerance);
            qel_detail::disarmAllocationFailure();
            if (parted) {
                FUZZ_CHECK(left.isValid() && right.isValid());
                if (check && std::isfinite(t)) {
                    checkSameShape(before, left, QEL_Interval(domain[0], left.getDomain()[1]), true);
                    checkSameShape(before, right, QEL_Interval(right.getDomain()[0], domain[1]), true);
                }
            }
            keepsShape = false;
            break;
        }
        case 7: {
            range = QEL_Interval(in.number(), in.number());
            ok = curve.trim(range);
            if (ok)
                range = curve.getDomain();
            break;
        }
        case 8: {
            const QEL_Interval to(in.number(), in.number());
            ok = curve.extend(to);
            // Far extrapolation cancels digits of the old points: only moderate ranges are checked.
            keepsShape = ok && to.getLength() <= 10 * domain.getLength();
            break;
        }
        case 9: ok = curve.shiftSeam(in.smallInt(-20, 20), in.number()); keepsShape = false; break;
        case 10: ok = curve.reduceSeamContinuity(in.smallInt(-1, 4)); break;
        default: {
            QEL_NurbsCurveBase other = makeCurve(in);
            ok = curve.append(other, in.byte() % 2, in.number());
            keepsShape = false;
            break;
        }
        }
        qel_detail::disarmAllocationFailure();
        // What the knots remember of their check follows every edit, kept or refused.
        QEL_KnotVector knots(curve.getKnotVector());
        FUZZ_CHECK(knots.getKnotCount() != curve.getKnotCount() || knots.isValidKept() == knots.isValid(true));
        if (!ok) {
            FUZZ_CHECK(identical(curve, before) || !before.isValid());
            continue;
        }
        if (check && keepsShape)
            checkSameShape(before, curve, range, range != domain);
    }
    return 0;
}
