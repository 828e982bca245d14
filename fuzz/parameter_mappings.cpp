// Parameter mappings and curves on curves on arbitrary point lists, intervals and parameters:
// a refusal leaves the mapping and the outputs as they were, a mapping that is reported built
// keeps its ends and passes through its points, C1 maps of increasing data increase, and a
// curve on a curve evaluates like the chain rule or fails.
#include "FuzzInput.h"
#include "qel/curves/CurveOnCurve2d.h"
#include "qel/math/Interval.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsCurve1d.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/utils/ConstructionUtils.h"

#include <algorithm>
#include <cmath>

namespace {

// Point data on which rounding stays far below the checks' slack.
struct Data {
    QEL_ListOfDouble x, y;
    bool increasing = true; // x strictly increasing, finite
    bool rising = true;     // y strictly increasing, finite
    // Every test that sets this is false for NaN, so moderate data is also finite. The spacing of
    // the points is tested only where x increases, so callers ask for increasing as well.
    bool moderate = true;   // every value below 1e6 in magnitude, intervals not tiny

    // Each flag is a running "and": once a point breaks it, it stays false. Empty data keeps all
    // three true.
    explicit Data(FuzzInput& in)
    {
        const size_t n = in.index(12);
        double lastX = 0.0, lastY = 0.0;
        // Either free numbers or increasing sums of small steps.
        const bool steps = in.byte() % 2 == 0;
        for (size_t i = 0; i < n; ++i) {
            // Two declarators are evaluated in order, so x's number is taken from the input before
            // y's.
            double a = in.number(), b = in.number();
            if (steps && std::isfinite(a) && std::isfinite(b)) {
                // The first point is its own base. For example, a first number of -8 gives -7.5,
                // and a following 4 gives -7.25. A zero adds nothing, so x can still repeat and
                // increasing become false.
                a = (i == 0 ? a : lastX) + std::fabs(a) / 16.0;
                b = (i == 0 ? b : lastY) + std::fabs(b) / 16.0;
            }
            increasing = increasing && std::isfinite(a) && (i == 0 || a > lastX);
            rising = rising && std::isfinite(b) && (i == 0 || b > lastY);
            moderate = moderate && std::fabs(a) < 1e6 && std::fabs(b) < 1e6;
            x.Append(a);
            y.Append(b);
            lastX = a;
            lastY = b;
        }
        if (n >= 2 && increasing) {
            const double L = x[n - 1] - x[0];
            moderate = moderate && L > 1e-6;
            // The steps are measured against the whole length, so one very short span among long
            // ones is refused too. A y that stays level or falls also fails: for y = 0, 1, 0 the
            // whole rise is 0 and the last step of -1 is not above it.
            for (size_t i = 1; i < n; ++i)
                moderate = moderate && x[i] - x[i - 1] > 1e-6 * L && y[i] - y[i - 1] > 1e-6 * (y[n - 1] - y[0]);
        }
    }
    // The largest magnitude in y, but at least 1, so that the slack does not shrink to nothing for
    // small values. For y = -250, 40 it is 250, which makes checkMapping's slack 2.5e-7.
    double scale() const
    {
        double s = 1.0;
        for (size_t i = 0; i < y.size(); ++i)
            s = std::max(s, std::fabs(y[i]));
        return s;
    }
};

// A live curve to start from: callers keep its address, and a refused construction must leave the
// pointer on that same object.
QEL_Curve1d_ptr placeholder()
{
    QEL_Curve1d_ptr p;
    p.Create(new QEL_NurbsCurve1d(0.0, 1.0, QEL_Interval(0, 1)));
    return p;
}

// Passes through the points and never falls by more than rounding across its domain.
void checkMapping(QEL_Curve1d_ptr const& m, Data const& d, bool monotone)
{
    FUZZ_CHECK(m.IsValid() && m->isValid());
    const size_t n = d.x.size();
    const double slack = 1e-9 * d.scale();
    for (size_t i = 0; i < n; ++i)
        FUZZ_CHECK(std::fabs(m->getPointAt(d.x[i]) - d.y[i]) <= slack);
    if (!monotone)
        return;
    // Each sample is compared with the one before it, the last of them at the domain's end. A
    // value that is not a number fails the comparison as well.
    const QEL_Interval domain = m->getDomain();
    double previous = m->getPointAt(domain[0]);
    for (int j = 1; j <= 64; ++j) {
        const double value = m->getPointAt(domain.getValueAtBarycentricCoordinate(j / 64.0));
        FUZZ_CHECK(value >= previous - slack);
        previous = value;
    }
}

// Tests the piecewise mapping in four forms on the same data: built as a curve, then applied to a
// list, to a single number and to planar points.
void fuzzC0(Data const& d, FuzzInput& in)
{
    QEL_Curve1d_ptr m = placeholder();
    const QEL_Curve1d* before = m.DataPtr();
    if (!QEL_ConstructionUtils::constructC0ParameterMapping(d.x, d.y, m))
        FUZZ_CHECK(m.DataPtr() == before);
    else if (d.increasing && d.moderate && m->isValid())
        checkMapping(m, d, d.rising);
    if (m.DataPtr() != before && !m->isValid()) {
        // Inner parameters are not tested when building, but such a mapping is never applied.
        double value = 0.0;
        // Equal lists are exempt, because for them a successful application hands the input
        // through, as the list form below checks.
        FUZZ_CHECK(d.x == d.y || !QEL_ConstructionUtils::applyC0ParameterMapping(d.x, d.y, 0.5, value));
    }

    QEL_ListOfDouble input, output;
    const size_t k = in.index(6);
    for (size_t i = 0; i < k; ++i)
        input.Append(in.number());
    // One element is placed in the output beforehand, so that a refusal which emptied or overwrote
    // the list would show.
    output.Append(in.number());
    const QEL_ListOfDouble kept(output);
    if (!QEL_ConstructionUtils::applyC0ParameterMapping(d.x, d.y, input, output))
        FUZZ_CHECK(sameElementBits(output, kept));
    else if (d.x == d.y)
        FUZZ_CHECK(sameElementBits(output, input));

    double value = in.number();
    const double keptValue = value;
    if (!QEL_ConstructionUtils::applyC0ParameterMapping(d.x, d.y, in.number(), value))
        FUZZ_CHECK(sameBits(value, keptValue));

    // The first entry maps u and the second v. With d.y chosen, the second pair is y against y,
    // the equal-lists case; otherwise both directions share one mapping.
    const QEL_ListOfDouble params[2] = {d.x, in.byte() % 2 ? d.x : d.y};
    const QEL_ListOfDouble values[2] = {d.y, d.y};
    ListOfQEL_2dPoint uv, uvOut;
    for (size_t i = 0; i < k; ++i) {
        // u is read in its own statement because the order in which constructor arguments are
        // evaluated is unspecified, and the same bytes could otherwise give swapped coordinates.
        const double u = in.number();
        uv.Append(QEL_2dPoint(u, in.number()));
    }
    uvOut.Append(QEL_2dPoint(1.5, -2.5));
    if (!QEL_ConstructionUtils::applyC0ParameterMapping(params, values, uv, uvOut))
        FUZZ_CHECK(uvOut.size() == 1 && sameBits(uvOut[0][0], 1.5) && sameBits(uvOut[0][1], -2.5));
}

void fuzzRational(FuzzInput& in)
{
    const double a = in.number(), b = in.number();
    const QEL_Interval interval(a, b);
    const double t1 = in.number(), t2 = in.number();
    const double slopes[2] = {t1, t2};
    QEL_Curve1d_ptr m = placeholder();
    const QEL_Curve1d* before = m.DataPtr();
    bool made = false;
    // The three overloads take one slope, two slopes or an array of two, and must all meet the
    // same checks below.
    switch (in.byte() % 3) {
    case 0: made = QEL_ConstructionUtils::constructParameterMapping(interval, t1, m); break;
    case 1: made = QEL_ConstructionUtils::constructParameterMapping(interval, t1, t2, m); break;
    default: made = QEL_ConstructionUtils::constructParameterMapping(interval, slopes, m); break;
    }
    if (!made) {
        FUZZ_CHECK(m.DataPtr() == before);
        return;
    }
    FUZZ_CHECK(m->isValid() && interval.isIncreasing());
    QEL_NurbsCurve1d_ptr nurbs(m);
    QEL_ListOfDouble weights;
    nurbs->getControlWeights(weights);
    for (size_t i = 0; i < weights.size(); ++i)
        FUZZ_CHECK(weights[i] > 0.0);
    // NaN or infinite ends fail these comparisons, so the evaluation is tried only on intervals
    // where the slack means something.
    if (std::fabs(a) < 1e6 && std::fabs(b) < 1e6 && b - a > 1e-6) {
        // Positive weights and increasing control values: an increasing map keeping both ends.
        const double slack = 1e-9 * (std::fabs(a) + std::fabs(b) + 1);
        FUZZ_CHECK(std::fabs(m->getPointAt(a) - a) <= slack && std::fabs(m->getPointAt(b) - b) <= slack);
        // Starts from the end itself, not from the mapped value, which the check above has already
        // tied to it. With a = 2 and b = 6 the slack is 9e-9 and the samples lie 0.125 apart.
        double previous = a;
        for (int j = 1; j <= 32; ++j) {
            const double value = m->getPointAt(interval.getValueAtBarycentricCoordinate(j / 32.0));
            FUZZ_CHECK(value >= previous - slack);
            previous = value;
        }
    }
}

// The correction works in place on any knots and parameters, valid or not. It may move a parameter
// by less than 1e-12 and must not change their number.
void fuzzCorrect(Data const& d, FuzzInput& in)
{
    const QEL_KnotVector knots(1 + in.index(3), d.x);
    QEL_ListOfDouble parameters;
    const size_t k = in.index(8);
    for (size_t i = 0; i < k; ++i)
        parameters.Append(in.number());
    const QEL_ListOfDouble before(parameters);
    QEL_ConstructionUtils::correctParameters(knots, parameters);
    // Checked before the loop, which indexes both lists by k.
    FUZZ_CHECK(parameters.size() == before.size());
    // The comparison by bits comes first because an untouched NaN or infinity has no finite
    // difference from itself.
    for (size_t i = 0; i < k; ++i)
        FUZZ_CHECK(sameBits(parameters[i], before[i]) || std::fabs(parameters[i] - before[i]) < 1e-12);
}

void fuzzC1(Data const& d, FuzzInput& in)
{
    const bool periodic = in.byte() % 2, cubicOnly = in.byte() % 2, broken = in.byte() % 2;
    QEL_ListOfSizeType levels;
    for (size_t i = 0; i < d.x.size(); ++i)
        levels.Append(in.index(4));
    // Now and then there is one level too many, so that the break-aware form also meets lists of
    // unequal length.
    if (in.byte() % 8 == 0)
        levels.Append(0);
    const size_t breakLevel = in.index(4);
    QEL_Curve1d_ptr m = placeholder();
    const QEL_Curve1d* before = m.DataPtr();
    const bool made =
        broken ? QEL_ConstructionUtils::constructC1ParameterMapping(d.x, levels, breakLevel, d.y, periodic, cubicOnly, m)
               : QEL_ConstructionUtils::constructC1ParameterMapping(d.x, d.y, periodic, cubicOnly, m);
    if (!made) {
        // Only the break-aware form without periodic ends keeps the pieces it has joined.
        if (!broken || periodic || levels.size() != d.x.size() || !d.increasing)
            FUZZ_CHECK(m.DataPtr() == before);
        return;
    }
    // Stricter than fuzzC0: here a mapping reported as built implies strictly increasing x.
    FUZZ_CHECK(d.increasing);
    if (d.moderate)
        checkMapping(m, d, d.rising);

    // The mapping as the parameter curve of a curve over a planar cubic on its image.
    const QEL_Interval image(m->getPointAtStart(), m->getPointAtEnd());
    // Written as a negated comparison so that a NaN length also leaves here. The bound grows with
    // the start: at 999 the image must be longer than 0.001.
    if (!d.moderate || !(image.getLength() > 1e-6 * (1 + std::fabs(image[0]))))
        return;
    // The control points are (0, 0), (1, 1.5), (2, -1) and (3, 0.5), the four that a single cubic
    // span needs.
    ListOfQEL_2dPoint points;
    for (int i = 0; i < 4; ++i)
        points.Append(QEL_2dPoint(i, (i % 2) * 2.0 - i * 0.5));
    QEL_Curve2d_ptr base;
    base.Create(new QEL_NurbsCurve2d(QEL_KnotVector(3, image), &points, nullptr));
    QEL_CurveOnCurve2d curve(m, base);
    FUZZ_CHECK(curve.isValid());
    const size_t depth = in.index(9);
    // A free number may lie outside the domain, where the evaluation may refuse; the other choice
    // is a thousandth step of the domain, ends included.
    const double t = in.byte() % 2 ? in.number()
                                   : m->getDomain().getValueAtBarycentricCoordinate(in.index(1001) / 1000.0);
    // Planar results take 2 * (depth + 1) doubles and the mapping's depth + 1. At depth 8 that is
    // 18 and 9, so these sizes must grow with the bound on depth.
    double out[20], g[10], c[20];
    const QEL_LimitSide side = in.byte() % 2 ? QEL_LIMIT_FROM_ABOVE : QEL_LIMIT_FROM_BELOW;
    if (!curve.evaluate2d(t, out, depth, side))
        return;
    // At least one derivative is asked for even at depth 0, because the slope g[1] decides the
    // side below.
    FUZZ_CHECK(m->evaluate1d(t, g, std::max<size_t>(depth, 1), side));
    QEL_LimitSide baseSide = side;
    // Where the mapping falls, coming to t from above means coming to g[0] from below, so the base
    // curve's side follows from the sign of the slope.
    QEL_Geometry::evalLimit(side, g[1], baseSide);
    FUZZ_CHECK(base->evaluate2d(g[0], c, depth, baseSide));
    // The point is the base curve's own value at g[0] with no further arithmetic, so it must agree
    // to the bit.
    FUZZ_CHECK(sameBits(out[0], c[0]) && sameBits(out[1], c[1]));
    // First derivatives only: a base derivative of 3 and a slope of 0.5 must give 1.5. Higher
    // orders are evaluated but not compared.
    if (depth >= 1)
        for (int j = 0; j < 2; ++j)
            FUZZ_CHECK(std::fabs(out[2 + j] - c[2 + j] * g[1]) <= 1e-12 * (1 + std::fabs(c[2 + j] * g[1])));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    // The data is decoded before the choice of test, even for fuzzRational, which does not use it.
    // Changing this order would change what every stored input means.
    const Data d(in);
    switch (in.byte() % 4) {
    case 0: fuzzC0(d, in); break;
    case 1: fuzzRational(in); break;
    case 2: fuzzCorrect(d, in); break;
    default: fuzzC1(d, in); break;
    }
    return 0;
}
