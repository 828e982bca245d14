// The smoothing operators, the planar approximation operator and the curve-on-surface
// approximation operator on curves and settings from the fuzzer's bytes. Nothing may crash; a
// smoothing result is a valid NURBS curve with the initial curve's number of control points whose
// kept end control points are the initial curve's exactly (without border influence); blend(0)
// is the initial curve; a planar run without input is false; the curve-on-surface operator
// answers false and no result for an input that is not valid, and its 3D deviation is unset
// without result.
#include "FuzzInput.h"
#include "FuzzKnots.h"
#include "qel/math/Unset.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/operators/CurveOnSurfaceApproxOperator.h"
#include "qel/operators/CurveSmoothOperator.h"

#include <cmath>

namespace {

// Values other than start, end and both ends are drawn too; fuzzSmoothing leaves its own flags
// unchanged for those.
QEL_CurveSide side(FuzzInput& in) { return static_cast<QEL_CurveSide>(in.smallInt(-3, 3)); }

template <class Nurbs, class Ptr, class Point>
Ptr curve(FuzzInput& in, bool wild, QEL_KnotVector const& kv)
{
    const bool rational = in.byte() % 4 == 0;
    Ptr c;
    c.Create(new Nurbs(kv, rational));
    for (size_t i = 0; i < kv.getControlPointCount(); ++i) {
        Point p;
        // The size of Point gives the number of coordinates, two or three, which holds only while
        // a point consists of nothing but doubles.
        for (size_t k = 0; k < sizeof(Point) / sizeof(double); ++k)
            p[k] = draw(in, wild);
        c->setControlPoint(i, p);
        // Ordinary weights run from 0.25 to 4 in steps of 0.25. Only a wild curve can get a zero,
        // negative or non-finite one.
        if (rational)
            c->setControlWeight(i, wild && in.byte() % 8 == 0 ? in.number() : 0.25 + in.index(16) / 4.0);
    }
    // Now and then closed: the last control point on the first.
    if (in.byte() % 4 == 0 && kv.getControlPointCount() > 2) {
        // With just two control points this would shrink the curve to a single point, hence the
        // count above. End weights are not matched.
        Point first;
        c->getControlPoint(0, first);
        c->setControlPoint(kv.getControlPointCount() - 1, first);
    }
    return c;
}

// Drives one smoothing operator, in 2D or 3D depending on the template arguments. It keeps its own
// copy of the control points and border flags, so the result is judged against what was asked for
// and not against what the operator reports.
template <class Op, class Nurbs, class Ptr, class Point, class PointList>
void fuzzSmoothing(FuzzInput& in)
{
    using CurvePtr = typename Op::CurvePtr;
    const bool wild = in.byte() % 4 == 0;
    const QEL_KnotVector kv = knotsWithBreaks(in, wild);
    const Ptr initial = curve<Nurbs, Ptr, Point>(in, wild, kv);
    Op op;
    // The input curve may be set before the initial curve, after it, both times or not at all.
    if (in.byte() % 8 == 0)
        op.setInputCurve(CurvePtr(initial));
    op.setInitialCurve(in.byte() % 16 == 0 ? CurvePtr() : CurvePtr(initial));
    if (in.byte() % 3 == 0)
        op.setInputCurve(CurvePtr(curve<Nurbs, Ptr, Point>(in, wild, in.byte() % 2 ? kv : knotsWithBreaks(in, wild))));
    op.setSmoothingWeights(QEL_ApproxUtils::Weight(draw(in, wild), in.byte() % 4 ? 0.0 : draw(in, wild),
                                                   in.byte() % 4 ? 0.0 : draw(in, wild)));
    // These mirror the operator's flags, with index 0 for the start and 1 for the end. They must
    // be updated in the order of the setter calls, as a later call overrides an earlier one: both
    // ends on, then end off, leaves true and false.
    bool border[2] = {false, false};
    bool tangent[2] = {false, false};
    for (int k = in.index(4); k > 0; --k) {
        const QEL_CurveSide s = side(in);
        const bool on = in.byte() % 2 == 0;
        const bool isTangent = in.byte() % 2 == 0;
        if (isTangent)
            op.setPreserveBorderTangent(s, on);
        else
            op.setPreserveBorder(s, on);
        bool(&flags)[2] = isTangent ? tangent : border;
        if (s == QEL_CURVE_BOTH_ENDS)
            flags[0] = flags[1] = on;
        else if (s == QEL_CURVE_START || s == QEL_CURVE_END)
            flags[s] = on;
    }
    const bool keep = in.byte() % 2 == 0;
    op.setKeepControlPoints(keep);
    const double influence = in.byte() % 2 ? 0.0 : draw(in, wild);
    op.setBorderInfluence(influence);
    op.setDeviationEvaluation(in.byte() % 2 == 0);

    // Copied before the run, since the checks below need the points as they were.
    PointList original;
    initial->getControlPoints(original);
    const bool usable = initial->isValid();
    const bool ran = op.run();
    if (!usable)
        FUZZ_CHECK(!ran && op.getResult().IsNull());
    if (ran) {
        const Ptr result(op.getResult());
        FUZZ_CHECK(result.IsValid());
        FUZZ_CHECK(result->getKnotVector().getControlPointCount() == kv.getControlPointCount());
        PointList cps;
        result->getControlPoints(cps);
        const bool closed = initial->getSeamContinuity(1.490116119385e-8) >= 0;
        // Written as a negation so that a NaN influence also counts as no influence. Closed curves
        // are left out of the end point check.
        if (!(influence > 0.0) && !closed && cps.size() == original.size()) {
            const size_t n = cps.size();
            for (int s = 0; s < 2; ++s) {
                // Without clamping, the curve does not end on its outermost control point, so
                // keeping the border does not pin that point.
                if (!initial->isClamped(static_cast<QEL_CurveSide>(s)))
                    continue;
                // Preserving the tangent fixes two control points only if control points are to be
                // kept; otherwise just the outermost must match. With n = 6 and two kept at the
                // end, i takes 5 and then 4.
                const size_t kept = tangent[s] ? (keep ? 2 : 1) : (border[s] ? 1 : 0);
                for (size_t k = 0; k < kept && k < n; ++k) {
                    const size_t i = s == 0 ? k : n - 1 - k;
                    FUZZ_CHECK(sameBits(cps[i], original[i]));
                }
            }
        }
    }
    // The initial curve is never edited.
    PointList after;
    initial->getControlPoints(after);
    FUZZ_CHECK(sameElementBits(after, original));

    const double factor = in.byte() % 2 ? 0.0 : draw(in, wild);
    const bool blended = op.blend(factor);
    // The blend result must be there exactly when blend() succeeds, so a failed blend may not
    // leave one behind.
    FUZZ_CHECK(blended == op.getBlendResult().IsValid());
    if (blended) {
        FUZZ_CHECK(ran);
        if (factor == 0.0 && !initial->isRational()) {
            PointList b;
            Ptr(op.getBlendResult())->getControlPoints(b);
            FUZZ_CHECK(b.size() == original.size());
            // The tolerance grows with the distance from the origin: a point 1000 away may differ
            // by about 1e-9.
            for (size_t i = 0; i < b.size(); ++i)
                FUZZ_CHECK((b[i] - original[i]).Length() <= 1e-12 * (1.0 + (original[i] - Point::Origin).Length()));
        }
    }
}

void fuzzPlanarAndOnSurface(FuzzInput& in)
{
    const bool wild = in.byte() % 4 == 0;
    QEL_Curve2dApproxOperator planar;
    // Nothing has been set on this operator yet, so the run must fail and the input range must be
    // invalid.
    FUZZ_CHECK(!planar.run());
    FUZZ_CHECK(!planar.getInputRange().isValid());

    // The surface stays null for one byte value in eight, and the curve on surface is then still
    // built on it.
    QEL_Surface3d_ptr surface;
    if (in.byte() % 8 != 0) {
        const double a = draw(in, wild);
        const double b = draw(in, wild);
        // The corner heights alternate between 0 and 1, so the corners are not coplanar unless a
        // or b is zero, in which case the patch collapses.
        surface.Create(new QEL_NurbsSurface3d(QEL_3dPoint(0, 0, 0), QEL_3dPoint(a, 0, 1), QEL_3dPoint(a, b, 0),
                                              QEL_3dPoint(0, b, 1), QEL_Interval(0, 1), QEL_Interval(0, 1)));
    }
    const QEL_NurbsCurve2d_ptr g = curve<QEL_NurbsCurve2d, QEL_NurbsCurve2d_ptr, QEL_2dPoint>(in, wild, knotsWithBreaks(in, wild));
    QEL_CurveOnSurface3d_ptr input;
    if (in.byte() % 8 != 0)
        input.Create(new QEL_CurveOnSurface3d(QEL_Curve2d_ptr(g), surface, in.byte() % 2 == 0, false));
    QEL_CurveOnSurfaceApproxOperator op;
    if (in.byte() % 2)
        op.setDeviationEvaluation(true);
    op.setInputCurveOnSurf(input);
    op.setKnotVector(in.byte() % 2 ? g->getKnotVector() : knotsWithBreaks(in, wild));
    // The range may be reversed or reach outside the domain of the curve.
    if (in.byte() % 4 == 0)
        op.setInputRange(QEL_Interval(draw(in, wild), draw(in, wild)));
    op.setPreserveBorder(side(in), in.byte() % 2 == 0);
    op.setPreserveBorderTangent(side(in), in.byte() % 2 == 0);
    op.setForceApproximation(in.byte() % 3 == 0);
    if (in.byte() % 4 == 0)
        op.setSmoothingWeights(QEL_ApproxUtils::Weight(draw(in, wild), 0.0, 0.0));
    // A null input counts as invalid, and the test for it must come first. A valid input may still
    // fail to run, so only the invalid case has a fixed outcome.
    const bool valid = input.IsValid() && input->isValid();
    const bool ran = op.run();
    if (!valid)
        FUZZ_CHECK(!ran && op.getResult().IsNull());
    if (op.getResult().IsNull()) {
        // Filled with known values so that any write shows: without a result, the call must return
        // unset and leave p alone.
        QEL_3dPoint p(1, 2, 3);
        FUZZ_CHECK(isUnset(op.get3dResultDeviation(&p, nullptr, nullptr, nullptr)));
        FUZZ_CHECK(sameBits(p, QEL_3dPoint(1, 2, 3)));
    }
    if (ran)
        FUZZ_CHECK(op.getResult().IsValid() && op.getResult()->isValid());
    // Called with or without a result, mostly with null outputs; what it returns is not checked.
    double t = 0.0;
    op.get2dResultDeviation(nullptr, nullptr, &t, nullptr);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    // The first byte picks the operator family and the bytes after it supply the curves and
    // settings.
    switch (in.byte() % 3) {
    case 0:
        fuzzSmoothing<QEL_Curve3dSmoothOperator, QEL_NurbsCurve3d, QEL_NurbsCurve3d_ptr, QEL_3dPoint, ListOfQEL_3dPoint>(in);
        break;
    case 1:
        fuzzSmoothing<QEL_Curve2dSmoothOperator, QEL_NurbsCurve2d, QEL_NurbsCurve2d_ptr, QEL_2dPoint, ListOfQEL_2dPoint>(in);
        break;
    default: fuzzPlanarAndOnSurface(in); break;
    }
    return 0;
}
