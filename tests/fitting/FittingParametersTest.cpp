/*
 * Checks how target parameters are turned into fitting parameters on a curve by one of several
 * numbered methods. Most tests run the template getFittingParameters on FakeCurve through
 * FakeServices, whose measures note their arguments in the global calls and answer with
 * recognisable values, so a test resets calls before it looks at them. The last test runs the
 * public function on real curves lying on a surface and compares the answers with closed-form
 * roots. getRelativePar, which scales a list to the span from 0 to 1, has a test of its own.
 */
#include "qel/fitting/ApproxUtils.h"
#include "qel/fitting/detail/FittingParameters.h"
#include "qel/curves/CompositeCurve.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/surfacecurves/CurveOnSurface3d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace {

QEL_ListOfDouble listOf(std::initializer_list<double> values)
{
    QEL_ListOfDouble list;
    for (double v : values)
        list.Append(v);
    return list;
}

// A stretch of a parameter-plane trace given by a formula and the exact inverse of its
// coordinate k, so that intersections with lines of constant u or v are closed forms.
struct FakePiece {
    // The stretch of parameters this piece answers for; a composite finds the piece of a target by
    // it.
    QEL_Interval domain;
    std::function<QEL_2dPoint(double)> trace;
    std::function<double(double, size_t)> inverse;  // the parameter where coordinate k equals a value
    // Succeeds for any t, as the formula is not limited to the domain.
    bool point(double t, QEL_2dPoint& p) const
    {
        p = trace(t);
        return true;
    }
    bool intersect(const QEL_Line2d& line, double, QEL_Interval& range, QEL_2dPoint& p, double* parameter) const
    {
        // A line whose direction has no x component is a line of constant u, so its origin gives
        // the value for coordinate 0; otherwise v is constant and coordinate 1 counts.
        const size_t k = line.getDirection()[0] == 0.0 ? 0 : 1;
        const double t = inverse(line.getOrigin()[k], k);
        // Written as a negated test so that a NaN from the inverse, such as the root of a negative
        // value, also counts as a miss. On a miss p and parameter are left alone.
        if (!(t >= range.getMin() && t <= range.getMax()))
            return false;
        p = trace(t);
        *parameter = t;
        return true;
    }
};

// Stands in for a curve. With composite false it has at most one piece in use, and that piece
// takes on the range asked for; with composite true the pieces keep their own domains.
struct FakeCurve {
    QEL_Interval domain;
    std::vector<FakePiece> pieces;  // empty: no surface curve
    bool composite = false;
};

// What the measure doubles were asked.
struct Calls {
    // Keeps the address and not a copy, so that a test can tell a null range from a given one. The
    // interval must outlive the call for a test to read it afterwards.
    const QEL_Interval* range = nullptr;
    bool called = false;
    double tolerance = 0.0, tolerance2 = 0.0, weight = 0.0;
    QEL_ListOfDouble relative;
    // Makes the measure return without writing its output, as a measure that fails quietly would.
    bool leaveUntouched = false;
};
// Shared by the static functions of FakeServices, which have no object to keep state in.
Calls calls;

// The set of static functions through which the template reaches a curve. None of them measures
// anything: the tests are about which function is asked, with what arguments, and what becomes of
// the answer.
struct FakeServices {
    using Piece = FakePiece;
    static bool isValid(const FakeCurve* c) { return c != nullptr; }
    static QEL_Interval getDomain(const FakeCurve* c) { return c->domain; }
    static void record(const QEL_ListOfDouble& relative, QEL_ListOfDouble& out, const QEL_Interval* range, double tol)
    {
        calls.called = true;
        calls.range = range;
        calls.tolerance = tol;
        calls.relative = relative;
        // The arguments are noted before this exit, so a test can still see that the measure was
        // called.
        if (calls.leaveUntouched)
            return;
        out.resize(relative.size());
        // The offset of 100 marks values that came from a measure: a share of 0.25 is answered by
        // 100.25.
        for (size_t i = 0; i < relative.size(); ++i)
            out[i] = 100.0 + relative[i];
    }
    static void getParamsOfRelArcLength(const FakeCurve*, const QEL_ListOfDouble& r, QEL_ListOfDouble& out,
                                        const QEL_Interval* range, double tol)
    {
        record(r, out, range, tol);
    }
    static void getParamsOfRelFlexure(const FakeCurve*, const QEL_ListOfDouble& r, QEL_ListOfDouble& out,
                                      const QEL_Interval* range, double tol)
    {
        record(r, out, range, tol);
    }
    static void getParamsOfRelMixture(double w, const FakeCurve*, const QEL_ListOfDouble& r, QEL_ListOfDouble& out,
                                      const QEL_Interval* range, double tolA, double tolF)
    {
        record(r, out, range, tolA);
        // The first tolerance went through record; the second and the weight are stored here, as
        // the other measures have neither.
        calls.tolerance2 = tolF;
        calls.weight = w;
    }
    // Chord length and angle change: the inner values moved by a recognisable amount.
    static void getParamsOfChordLength(const FakeCurve*, const QEL_ListOfDouble& t, QEL_ListOfDouble& out)
    {
        out = t;
        // The ends stay as they are. Writing i + 1 < size keeps an empty list from wrapping
        // around, and 0.125 is exact in binary, which allows the exact comparisons below.
        for (size_t i = 1; i + 1 < t.size(); ++i)
            out[i] += 0.125;
    }
    static void getParamsOfAngleChange(const FakeCurve*, const QEL_ListOfDouble& t, QEL_ListOfDouble& out)
    {
        out = t;
        // Moves the values the other way from chord length, so the two methods cannot be mistaken
        // for each other.
        for (size_t i = 1; i + 1 < t.size(); ++i)
            out[i] -= 0.125;
    }
    static bool getTracePieces(const FakeCurve* c, const QEL_Interval& range, std::vector<FakePiece>& pieces)
    {
        pieces = c->pieces;
        // A single surface curve is cut to the range, so the shares of the targets are measured
        // between the range ends and not over the whole curve.
        if (!c->composite && !pieces.empty())
            pieces[0].domain = range;
        // Succeeds even without pieces; the empty list is what says that the curve lies on no
        // surface.
        return true;
    }
    static size_t getPieceIndex(const FakeCurve* c, double t)
    {
        if (!c->composite)
            return 0;
        for (size_t s = 0; s < c->pieces.size(); ++s)
            if (c->pieces[s].domain.contains(t, false))
                return s;
        // One past the last index means that no piece contains t.
        return c->pieces.size();
    }
};

QEL_ListOfDouble fittingPar(int method, double parameter, const FakeCurve* curve, const QEL_Interval& range,
                            const QEL_ListOfDouble& targets, const QEL_Interval& domain)
{
    // Starts with a value no test expects, so an output that was never written shows up as a wrong
    // result.
    QEL_ListOfDouble out = listOf({-7});
    qel_detail::fitting::getFittingParameters<const FakeCurve*, FakeServices>(method, parameter, curve, range,
                                                                             targets, domain, out);
    return out;
}

// The trace (t^2, 1 + t): u = c at t = sqrt(c), v = c at t = c - 1.
FakePiece parabola(QEL_Interval domain)
{
    // The inverse takes the root that is not negative, so it is exact for stretches with t >= 0,
    // which all callers use.
    return {domain, [](double t) { return QEL_2dPoint(t * t, 1 + t); },
            [](double c, size_t k) { return k == 0 ? std::sqrt(c) : c - 1; }};
}

TEST(ApproxFittingPar, KeptParametersAndUnknownMethods)
{
    const FakeCurve curve{QEL_Interval(0, 1), {}};
    const QEL_ListOfDouble t = listOf({0, 0.3, 0.7, 1});
    // None of these numbers selects a method that changes the targets.
    for (int method : {0, 12, -1, 10})
        EXPECT_EQ(fittingPar(method, 0.0, &curve, QEL_Interval(0, 1), t, QEL_Interval(0, 1)), t) << method;
    // An empty target list must also clear the -7 that the helper puts in the output.
    EXPECT_EQ(fittingPar(1, 0.0, &curve, QEL_Interval(0, 1), QEL_ListOfDouble(), QEL_Interval(0, 1)).size(), 0u);
    // A missing curve keeps the parameters for every method that measures it.
    for (int method = 1; method <= 7; ++method)
        EXPECT_EQ(fittingPar(method, 0.0, nullptr, QEL_Interval(0, 1), t, QEL_Interval(0, 1)), t) << method;
}

TEST(ApproxFittingPar, RelativeMeasuresGetTheRangeOnlyWhenItDiffersFromTheDomain)
{
    const FakeCurve curve{QEL_Interval(0, 2), {}};
    const QEL_ListOfDouble t = listOf({1, 2, 5});
    const QEL_Interval targetDomain(1, 5);

    calls = Calls();
    QEL_ListOfDouble out = fittingPar(1, 0.0, &curve, QEL_Interval(0, 2), t, targetDomain);
    // The range equals the curve's own domain, so the measure gets a null pointer and works on the
    // whole curve.
    EXPECT_EQ(calls.range, nullptr);
    EXPECT_EQ(calls.tolerance, 0.001);
    // Target 2 lies a quarter of the way from 1 to 5, so the measure is asked for the share 0.25.
    EXPECT_EQ(calls.relative, listOf({0, 0.25, 1}));
    EXPECT_EQ(out, listOf({100, 100.25, 101}));

    // One range differs at the end, one at the start, and one has the right ends in reverse order;
    // each of them must be passed on.
    for (const QEL_Interval& range : {QEL_Interval(0, 1.5), QEL_Interval(0.5, 2), QEL_Interval(2, 0)}) {
        calls = Calls();
        fittingPar(2, 0.0, &curve, range, t, targetDomain);
        ASSERT_NE(calls.range, nullptr);
        EXPECT_EQ(*calls.range, range);
        EXPECT_EQ(calls.tolerance, 0.0017453292519943296);
    }

    calls = Calls();
    fittingPar(7, 0.3, &curve, QEL_Interval(0, 2), t, targetDomain);
    // The mixture takes its weight from the method's parameter and gets both tolerances, that of
    // method 1 first and that of method 2 second.
    EXPECT_EQ(calls.weight, 0.3);
    EXPECT_EQ(calls.tolerance, 0.001);
    EXPECT_EQ(calls.tolerance2, 0.0017453292519943296);

    // A measure that leaves its output untouched keeps the parameters.
    calls = Calls();
    calls.leaveUntouched = true;
    EXPECT_EQ(fittingPar(1, 0.0, &curve, QEL_Interval(0, 2), t, targetDomain), t);
    EXPECT_TRUE(calls.called);

    // Methods 3 and 4 receive the targets themselves and not their shares: 2 becomes 2.125 with
    // chord length and 1.875 with angle change.
    EXPECT_EQ(fittingPar(3, 0.0, &curve, QEL_Interval(0, 2), t, targetDomain), listOf({1, 2.125, 5}));
    EXPECT_EQ(fittingPar(4, 0.0, &curve, QEL_Interval(0, 2), t, targetDomain), listOf({1, 1.875, 5}));
}

TEST(ApproxFittingPar, TangentStretches)
{
    const QEL_ListOfDouble t = listOf({0, 1, 2, 3, 4});
    const QEL_Interval range(0, 4);
    // The stretches need no curve as long as their formula is defined, hence the null pointer.
    const QEL_ListOfDouble half = fittingPar(8, 0.0, nullptr, range, t, range);
    // Here the middle is 2 and the half length 2, so target 3 goes to 2 + 2 atan(tan(1) / 2),
    // about 3.323, and target 1 to about 0.677 by symmetry.
    const double a = 2.0 * std::atan(std::tan(1.0) / 2.0);
    const std::vector<double> expected8 = {0, 2 - a, 2, 2 + a, 4};
    // Method 9 uses a quarter of the length over two as its angle, which stretches less: target 3
    // goes to about 3.067.
    const double b = 4.0 * std::atan(std::tan(0.5) / 2.0);
    const std::vector<double> expected9 = {0, 2 - b, 2, 2 + b, 4};
    const QEL_ListOfDouble quarter = fittingPar(9, 0.0, nullptr, range, t, range);
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_NEAR(half[i], expected8[i], 1e-15) << i;
        EXPECT_NEAR(quarter[i], expected9[i], 1e-15) << i;
    }
    // The range ends map onto themselves, the middle is stretched.
    const QEL_ListOfDouble ends = fittingPar(8, 0.0, nullptr, QEL_Interval(1, 3), listOf({0, 1, 2, 3, 4}), range);
    EXPECT_NEAR(ends[1], 1.0, 1e-15);
    EXPECT_NEAR(ends[3], 3.0, 1e-15);
    // The first and last values are kept although they lie outside the range from 1 to 3. The
    // formula itself would move 0 to about 0.341.
    EXPECT_EQ(ends[0], 0.0);
    EXPECT_EQ(ends[4], 4.0);

    // Beyond the angle where the map is defined: chord length (of the double), or the kept
    // parameters without a curve.
    const FakeCurve curve{QEL_Interval(0, 20), {}};
    const QEL_ListOfDouble wide = listOf({0, 5, 10, 15, 20});
    // The tangent of half the half length must stay finite, so method 8 is defined for lengths
    // below 2 pi. The limit itself already counts as beyond it.
    for (double length : {2.0 * M_PI, 7.0, 20.0}) {
        const QEL_Interval r(0, length);
        EXPECT_EQ(fittingPar(8, 0.0, &curve, r, wide, r), listOf({0, 5.125, 10.125, 15.125, 20})) << length;
    }
    // The limit of method 9 is 4 pi, about 12.57, so a length of 13 is beyond it and the 12 in the
    // next check is not.
    EXPECT_EQ(fittingPar(9, 0.0, nullptr, QEL_Interval(0, 13), wide, QEL_Interval(0, 13)), wide);
    EXPECT_NE(fittingPar(9, 0.0, &curve, QEL_Interval(0, 12), wide, QEL_Interval(0, 12)), wide);
    // A range without length would divide by zero in the formula, so it takes the chord length
    // road too.
    EXPECT_EQ(fittingPar(8, 0.0, &curve, QEL_Interval(2, 2), wide, QEL_Interval(2, 2)), listOf({0, 5.125, 10.125, 15.125, 20}));
}

TEST(ApproxFittingPar, LinesOfConstantUOrVOnASurfaceCurve)
{
    const FakeCurve curve{QEL_Interval(0, 3), {parabola(QEL_Interval(0, 3))}};
    const QEL_Interval range(1, 2);
    // u runs from 1 to 4 over the range; the target 1.25 asks for u = 1.75.
    const QEL_ListOfDouble t = listOf({0.9, 1.25, 1.5, 2.1});
    const QEL_ListOfDouble u = fittingPar(5, 0.0, &curve, range, t, range);
    ASSERT_EQ(u.size(), 4u);
    // The first and last results are the range ends, even though the targets 0.9 and 2.1 lie
    // outside the range.
    EXPECT_EQ(u[0], 1.0);
    EXPECT_EQ(u[3], 2.0);
    // The inner results are where the trace reaches the wanted u: t^2 = 1.75 here, and t^2 = 2.5
    // for the middle target.
    EXPECT_NEAR(u[1], std::sqrt(1.75), 1e-15);
    EXPECT_NEAR(u[2], std::sqrt(2.5), 1e-15);
    // v = 1 + t is linear in t: the lines of constant v give the targets back.
    const QEL_ListOfDouble v = fittingPar(6, 0.0, &curve, range, t, range);
    EXPECT_NEAR(v[1], 1.25, 1e-15);
    EXPECT_NEAR(v[2], 1.5, 1e-15);

    // A line that misses the trace discards the intersections found before it.
    const QEL_ListOfDouble beyond = listOf({1, 1.2, 1.5, 2.5, 2});
    // Target 2.5 asks for u = 1 + 1.5 * 3 = 5.5, which the trace reaches at about 2.35, past the
    // range end 2. The answers already found for 1.2 and 1.5 must not survive in the result.
    EXPECT_EQ(fittingPar(5, 0.0, &curve, range, beyond, range), beyond);
    // No surface curve: kept parameters.
    const FakeCurve plain{QEL_Interval(0, 3), {}};
    // Without pieces there is no trace to intersect.
    EXPECT_EQ(fittingPar(5, 0.0, &plain, range, t, range), t);
    // Two targets: only the range ends.
    EXPECT_EQ(fittingPar(6, 0.0, &curve, range, listOf({0, 3}), range), listOf({1, 2}));
}

TEST(ApproxFittingPar, LinesOnACompositeOfSurfaceCurves)
{
    // Each target is measured between the ends of its own segment. Over the whole chain u runs
    // from 0 to 4, and target 0.5 would ask for u = 1 and give 1 instead of about 0.707.
    FakeCurve composite{QEL_Interval(0, 2), {parabola(QEL_Interval(0, 1)), parabola(QEL_Interval(1, 2))}, true};
    const QEL_ListOfDouble t = listOf({0, 0.5, 1.5, 2});
    const QEL_ListOfDouble u = fittingPar(5, 0.0, &composite, QEL_Interval(0, 2), t, QEL_Interval(0, 2));
    // Segment 0: u from 0 to 1, halfway 0.5; segment 1: u from 1 to 4, halfway 2.5.
    EXPECT_NEAR(u[1], std::sqrt(0.5), 1e-15);
    // Target 1.5 is halfway through the second segment, so its own u span from 1 to 4 applies.
    EXPECT_NEAR(u[2], std::sqrt(2.5), 1e-15);
    // A target outside every segment.
    EXPECT_EQ(fittingPar(5, 0.0, &composite, QEL_Interval(0, 2), listOf({0, 2.5, 2}), QEL_Interval(0, 2)),
              listOf({0, 2.5, 2}));
}

TEST(ApproxFittingPar, OutputMayBeTheTargetList)
{
    // The same list is input and output, so no target may be overwritten while it is still needed.
    QEL_ListOfDouble t = listOf({0, 1, 2, 3, 4});
    qel_detail::fitting::getFittingParameters<const FakeCurve*, FakeServices>(8, 0.0, nullptr, QEL_Interval(0, 4), t,
                                                                             QEL_Interval(0, 4), t);
    EXPECT_NEAR(t[1], 2 - 2.0 * std::atan(std::tan(1.0) / 2.0), 1e-15);
    const FakeCurve curve{QEL_Interval(1, 2), {parabola(QEL_Interval(1, 2))}};
    QEL_ListOfDouble s = listOf({1, 1.2, 1.5, 2.5, 2});
    // The expected values are copied first, because the call writes to s itself.
    const QEL_ListOfDouble copy(s);
    qel_detail::fitting::getFittingParameters<const FakeCurve*, FakeServices>(5, 0.0, &curve, QEL_Interval(1, 2), s,
                                                                             QEL_Interval(1, 2), s);
    // The fourth target fails after two were found. The targets must come back whole, although the
    // output is the list they came in.
    EXPECT_EQ(s, copy);
}

TEST(ApproxRelativePar, RelativeValues)
{
    // Longer than the input, so the function has to shrink the output and not just fill its front.
    QEL_ListOfDouble out = listOf({9, 9, 9, 9, 9});
    QEL_ApproxUtils::getRelativePar(listOf({2, 3, 6}), out);
    EXPECT_EQ(out, listOf({0, 0.25, 1}));
    QEL_ApproxUtils::getRelativePar(listOf({6, 5, 2}), out);
    // A falling list gives rising shares: (5 - 6) / (2 - 6) = 0.25.
    EXPECT_EQ(out, listOf({0, 0.25, 1}));
    QEL_ApproxUtils::getRelativePar(listOf({2, 2, 2}), out);
    // First and last value are equal, so there is no span to divide by and all shares are zero.
    EXPECT_EQ(out, listOf({0, 0, 0}));
    QEL_ApproxUtils::getRelativePar(QEL_ListOfDouble(), out);
    EXPECT_EQ(out.size(), 0u);
    QEL_ListOfDouble self = listOf({1, 2, 5});
    // In place the first value becomes 0 at once, so the start and the span must be read before
    // anything is written.
    QEL_ApproxUtils::getRelativePar(self, self);
    EXPECT_EQ(self, listOf({0, 0.25, 1}));
}

}  // namespace

namespace {

// Builds a curve on a surface from the Bezier control points of its trace in the parameter plane.
// The degree is one less than the number of controls, so at least two are needed, and the domain
// is a single knot span.
QEL_SurfaceCurve_ptr traceOnUnitSquare(std::vector<QEL_2dPoint> const& controls, QEL_Interval const& domain)
{
    // Created on the first call and shared afterwards, so all curves made here, and the segments
    // of a chain, lie on the same surface object.
    static QEL_Surface3d_ptr square;
    if (square.IsNull())
        square.Create(new QEL_NurbsSurface3d(QEL_3dPoint(0, 0, 0), QEL_3dPoint(3, 0, 0), QEL_3dPoint(3, 2, 1),
                                             QEL_3dPoint(0, 2, 1), QEL_Interval(0, 1), QEL_Interval(0, 1)));
    QEL_NurbsCurve2d_ptr trace;
    trace.Create(new QEL_NurbsCurve2d(QEL_KnotVector(controls.size() - 1, controls.size(), domain, true), false));
    for (size_t i = 0; i < controls.size(); ++i)
        trace->setControlPoint(i, controls[i]);
    QEL_SurfaceCurve_ptr c;
    c.Create(new QEL_CurveOnSurface3d(QEL_Curve2d_ptr(trace), square, QEL_2dVector::Unset, false));
    return c;
}

} // namespace

TEST(FittingParametersOnSurfaces, ConstantLinesFollowTheTrace)
{
    // The trace ((t + t^2) / 2, t): the line u = c meets it where t^2 + t = 2c, the line v = c at
    // t = c. (Each search starts from the previous answer, so the trace must not run along a line
    // there.)
    const QEL_Curve3d_ptr curve(traceOnUnitSquare({{0, 0}, {0.25, 0.5}, {1, 1}}, QEL_Interval(0, 1)));
    // The root of t^2 + t = 2c that is not negative.
    auto root = [](double c) { return (std::sqrt(1 + 8 * c) - 1) / 2; };
    const QEL_ListOfDouble targets = listOf({0, 0.25, 0.49, 0.81, 1});
    QEL_ListOfDouble out;
    QEL_ApproxUtils::getFittingPar(QEL_ApproxUtils::ConstantULines, 0, curve, QEL_Interval(0, 1), targets,
                                   QEL_Interval(0, 1), out);
    ASSERT_EQ(out.size(), targets.size());
    for (size_t i = 0; i < targets.size(); ++i)
        EXPECT_NEAR(out[i], root(targets[i]), 1e-6) << i;
    QEL_ApproxUtils::getFittingPar(QEL_ApproxUtils::ConstantVLines, 0, curve, QEL_Interval(0, 1), targets,
                                   QEL_Interval(0, 1), out);
    for (size_t i = 0; i < targets.size(); ++i)
        EXPECT_NEAR(out[i], targets[i], 1e-6) << i;

    // A chain of the bent trace halved on [0, 1] and a straight one on [1, 2]: each segment
    // answers on its own line, the root on the first, the identity on the second.
    ListOfQEL_Curve3d_ptr segments;
    // This trace is ((t + t^2) / 4, t / 2), so u ends at 0.5, where the next segment starts.
    segments.Append(QEL_Curve3d_ptr(traceOnUnitSquare({{0, 0}, {0.125, 0.25}, {0.5, 0.5}}, QEL_Interval(0, 1))));
    segments.Append(QEL_Curve3d_ptr(traceOnUnitSquare({{0.5, 0.5}, {1, 1}}, QEL_Interval(1, 2))));
    QEL_CompositeCurve3d_ptr chain;
    chain.Create(new QEL_CompositeCurve3d(segments, false, 1e-9));
    ASSERT_EQ(chain->getSegmentCount(), 2u);
    const QEL_ListOfDouble spread = listOf({0, 0.48, 1.5, 2});
    QEL_ApproxUtils::getFittingPar(QEL_ApproxUtils::ConstantULines, 0, QEL_Curve3d_ptr(chain), QEL_Interval(0, 2),
                                   spread, QEL_Interval(0, 2), out);
    ASSERT_EQ(out.size(), 4u);
    // Target 0.48 asks for u = 0.24 on the first segment, so t^2 + t = 0.96 and t = 0.6.
    EXPECT_NEAR(out[1], root(0.48), 1e-6);
    // The second trace is straight: target 1.5 asks for u = 0.75, which it reaches at 1.5.
    EXPECT_NEAR(out[2], 1.5, 1e-6);

    // A chain with a segment off every surface keeps the targets.
    ListOfQEL_Curve3d_ptr mixed;
    mixed.Append(segments[0]);
    QEL_NurbsCurve3d_ptr plain;
    plain.Create(new QEL_NurbsCurve3d(QEL_KnotVector(1, 2, QEL_Interval(1, 2), true), false));
    // The plain segment starts at the surface point of the trace end (1, 1), while segments[0]
    // stops at (0.5, 0.5). The two do not meet, hence the very large last argument of the chain
    // below.
    plain->setControlPoint(0, curve->getPointAt(1.0, QEL_LIMIT_FROM_BELOW));
    plain->setControlPoint(1, QEL_3dPoint(5, 5, 5));
    mixed.Append(QEL_Curve3d_ptr(plain));
    QEL_CompositeCurve3d_ptr offSurface;
    offSurface.Create(new QEL_CompositeCurve3d(mixed, false, 1e9));
    QEL_ApproxUtils::getFittingPar(QEL_ApproxUtils::ConstantULines, 0, QEL_Curve3d_ptr(offSurface), QEL_Interval(0, 2),
                                   spread, QEL_Interval(0, 2), out);
    // One segment without a trace is enough to keep all targets, also 0.48, which lies on a
    // segment that has one.
    EXPECT_EQ(out, spread);
}
