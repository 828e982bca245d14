// The curve alignment and trim operators on curves, targets and tools from the fuzzer's bytes:
// a refused alignment keeps the earlier result and a made one has finite control points; trim
// pieces lie within the input's domain and, start piece then end piece, join up to it.
#include "FuzzInput.h"
#include "qel/math/Interval.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/operators/CurveAlignOperator.h"
#include "qel/operators/CurveTrimOperator.h"

#include <algorithm>
#include <cmath>

namespace {

// Lets the first byte of the input choose one of four runs: aligning a curve in 3D or 2D, or
// trimming one in 3D or 2D. Small readers turn the following values into points, vectors, domains
// and curves, and the align and trim templates configure an operator, run it and check what it
// returns. The dimension enters through template arguments and lambdas, so both dimensions share
// the same checks. All steps draw from one FuzzInput, so adding, dropping or reordering a read
// changes what stored inputs decode to.
QEL_3dPoint point3(FuzzInput& in) { return QEL_3dPoint(in.number(), in.number(), in.number()); }
QEL_2dPoint point2(FuzzInput& in) { return QEL_2dPoint(in.number(), in.number()); }
QEL_3dVector vector3(FuzzInput& in) { return QEL_3dVector(in.number(), in.number(), in.number()); }
QEL_2dVector vector2(FuzzInput& in) { return QEL_2dVector(in.number(), in.number()); }

// The length is added to the start, so a start as large as 1e17 absorbs it in rounding and both
// ends coincide.
QEL_Interval domain(FuzzInput& in)
{
    const double a = in.byte() % 2 ? 0.0 : in.number();
    return QEL_Interval(a, a + 1.0 + in.index(4));
}

QEL_NurbsCurve3d_ptr curve3(FuzzInput& in)
{
    // The count is derived from the degree and never falls below degree + 1, the fewest control
    // points such a curve can have. Indices 2 and 3 give degree 3 and 7 points.
    const size_t degree = 1 + in.index(5), count = degree + 1 + in.index(4);
    ListOfQEL_3dPoint points;
    for (size_t i = 0; i < count; ++i)
        points.Append(point3(in));
    QEL_NurbsCurve3d_ptr c;
    c.Create(new QEL_NurbsCurve3d(QEL_KnotVector(degree, count, domain(in), in.byte() % 4 != 0), &points, nullptr));
    return c;
}

QEL_NurbsCurve2d_ptr curve2(FuzzInput& in)
{
    const size_t degree = 1 + in.index(5), count = degree + 1 + in.index(4);
    ListOfQEL_2dPoint points;
    for (size_t i = 0; i < count; ++i)
        points.Append(point2(in));
    QEL_NurbsCurve2d_ptr c;
    c.Create(new QEL_NurbsCurve2d(QEL_KnotVector(degree, count, domain(in), in.byte() % 4 != 0), &points, nullptr));
    return c;
}

// Point has to be named by the caller, as it cannot be deduced from List. Its size gives the
// number of coordinates, 24 bytes meaning 3, so it must hold nothing but doubles. An empty list
// passes.
template <class Point, class List>
bool finitePoints(List const& points)
{
    for (size_t i = 0; i < points.size(); ++i)
        for (size_t d = 0; d < sizeof(Point) / sizeof(double); ++d)
            if (!std::isfinite(points[i].at(d)))
                return false;
    return true;
}

template <class Op, class CurvePoint, class NurbsPtr, class Point, class List, class MakeTarget, class MakeMirror>
void align(FuzzInput& in, typename Op::CurvePtr const& input, MakeTarget target, MakeMirror mirror)
{
    // One operator serves both runs, so the second starts with the settings and result the first
    // left behind.
    Op op;
    op.setInputCurve(input);
    // Null until a run succeeds, so a refusal in the first run must yield a null result.
    typename Op::CurvePtr earlier;
    for (int run = 0; run < 2; ++run) {
        for (int e = 0; e < 2; ++e) {
            // Drawn afresh each time, so both passes may configure the same side.
            const QEL_CurveSide side = QEL_CurveSide(in.smallInt(-1, 2));
            switch (in.byte() % 3) {
            case 0: op.setInputCurvePoint(side, target(in)); break;
            case 1: op.setInputPlane(side, mirror(in)); break;
            default: break;
            }
            op.setContinuity(side, in.smallInt(-2, 6));
            op.setScaleFactorG1(side, in.byte() % 2 ? 0.0 : in.number());
            op.setScaleFactorG2(side, in.byte() % 2 ? 0.0 : in.number());
        }
        op.setBlendFactor(in.byte() % 2 ? 0.0 : in.number());
        op.setAdaptDegree(in.byte() % 2);
        if (!op.run()) {
            // Compares pointers, not shapes: a refused run must hand back the very same object,
            // not an equal copy.
            FUZZ_CHECK(op.getResult().DataPtr() == earlier.DataPtr());
            continue;
        }
        const NurbsPtr nurbs(op.getResult());
        FUZZ_CHECK(nurbs.IsValid());
        List points;
        FUZZ_CHECK(nurbs->getControlPoints(points));
        FUZZ_CHECK(finitePoints<Point>(points));
        // Updated only after success, so a refused second run is measured against the first run's
        // curve.
        earlier = op.getResult();
    }
}

template <class Op, class CurvePtr, class Point>
void trim(Op& op, CurvePtr const& input, Point const& pick, FuzzInput& in)
{
    op.setCreateAll(in.byte() % 2, QEL_CurveSide(in.smallInt(-1, 2)));
    op.setInputCurve(input, pick);
    const bool made = op.run();
    const QEL_Interval d = input->getDomain();
    // The second term grows with the domain's end to cover rounding: a snap tolerance of 0 and an
    // end of 3 give 4e-12.
    const double tol = 4.0 * input->getParameterSnapTolerance() + 1e-12 * (1.0 + std::fabs(d.getMax()));
    if (!made) {
        FUZZ_CHECK(op.getResult(0).DataPtr() == input.DataPtr());
        return;
    }
    CurvePtr pieces[2] = {op.getResult(0), op.getResult(1)};
    // A slot without a piece returns the input itself, so identity with the input tells one piece
    // from two.
    const size_t count = pieces[1].DataPtr() == input.DataPtr() ? 1 : 2;
    FUZZ_CHECK(op.getResult(2).DataPtr() == input.DataPtr());
    for (size_t i = 0; i < count; ++i) {
        FUZZ_CHECK(pieces[i].IsValid() && pieces[i].DataPtr() != input.DataPtr());
        const QEL_Interval r = pieces[i]->getDomain();
        FUZZ_CHECK(r.getMin() >= d.getMin() - tol && r.getMax() <= d.getMax() + tol);
    }
    // A single piece may lie at either end, so only the containment check above applies to it.
    if (count == 2) {
        FUZZ_CHECK(std::fabs(pieces[0]->getDomain().getMin() - d.getMin()) <= tol);
        // Both pieces may be off by tol at the joint, hence twice the allowance. The absolute
        // value rejects overlaps as well as gaps.
        FUZZ_CHECK(std::fabs(pieces[0]->getDomain().getMax() - pieces[1]->getDomain().getMin()) <= 2.0 * tol);
        FUZZ_CHECK(std::fabs(pieces[1]->getDomain().getMax() - d.getMax()) <= tol);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    switch (in.byte() % 4) {
    case 0:
        align<QEL_Curve3dAlignOperator, QEL_Curve3dPoint, QEL_NurbsCurve3d_ptr, QEL_3dPoint, ListOfQEL_3dPoint>(
            in, QEL_Curve3d_ptr(curve3(in)),
            [](FuzzInput& f) {
                return QEL_Curve3dPoint(point3(f), vector3(f), vector3(f), vector3(f), vector3(f));
            },
            [](FuzzInput& f) { return QEL_Plane(point3(f), vector3(f)); });
        break;
    case 1:
        align<QEL_Curve2dAlignOperator, QEL_Curve2dPoint, QEL_NurbsCurve2d_ptr, QEL_2dPoint, ListOfQEL_2dPoint>(
            in, QEL_Curve2d_ptr(curve2(in)),
            [](FuzzInput& f) { return QEL_Curve2dPoint(point2(f), vector2(f), vector2(f)); },
            [](FuzzInput& f) { return QEL_Line2d(point2(f), vector2(f)); });
        break;
    case 2: {
        QEL_Curve3dTrimOperator op;
        // An even byte leaves the plane unset, so the operator is also run without one.
        if (in.byte() % 2)
            op.setTrimPlane(QEL_Plane(point3(in), vector3(in)));
        trim(op, QEL_Curve3d_ptr(curve3(in)), in.byte() % 2 ? QEL_3dPoint::Unset : point3(in), in);
        break;
    }
    default: {
        QEL_Curve2dTrimOperator op;
        if (in.byte() % 2)
            op.setTrimLine(QEL_Line2d(point2(in), vector2(in)));
        // Chosen independently of the line, so the operator may receive both, either or neither.
        if (in.byte() % 4 == 0)
            op.setTrimCurve(QEL_Curve2d_ptr(curve2(in)));
        trim(op, QEL_Curve2d_ptr(curve2(in)), in.byte() % 2 ? QEL_2dPoint::Unset : point2(in), in);
        break;
    }
    }
    return 0;
}
