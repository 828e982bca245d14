// The curve sketch operator on curve lists, strokes, settings and tool lists made from the
// fuzzer's bytes: segments and cubics with now and then a NaN, unset or far control point and
// empty slots, strokes of any length and coordinates, any ray, snap distance, degree and blend
// law, sometimes a plane to project onto. A run keeps the curve list when it fails and adds or
// replaces at most one curve, a NURBS curve with finite control points. Random tool and index lists never read out of bounds, leave the lists they are given
// as they were and move no curve that no valid tool names. The splicing of polylines keeps at
// most the vertices of both.
#include "FuzzInput.h"
#include "FuzzProjectionBases.h"
#include "support/ArrayMeshAdapter.cpp"

#include "qel/curves/PolylineCurve3d.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/operators/CurveSketchOperator.h"

#include <cmath>
#include <vector>

namespace {

using fuzz_projection::coordinate;

class Sketch : public QEL_CurveSketchOperator {
public:
    using QEL_CurveSketchOperator::combinePolylines;
};

QEL_3dPoint pointOf(FuzzInput& in)
{
    return QEL_3dPoint(coordinate(in), coordinate(in), coordinate(in));
}

QEL_Curve3d_ptr curveOf(FuzzInput& in)
{
    if (in.byte() % 8 == 0)
        return QEL_Curve3d_ptr();
    const size_t degree = 1 + in.index(3);
    const size_t n = degree + 1 + in.index(2);
    ListOfQEL_3dPoint points;
    for (size_t i = 0; i < n; ++i)
        points.Append(pointOf(in));
    QEL_NurbsCurve3d_ptr c;
    c.Create(new QEL_NurbsCurve3d(QEL_KnotVector(degree, n, QEL_Interval(0, 1), true), &points, nullptr));
    return QEL_Curve3d_ptr(c);
}

std::vector<double> state(QEL_Curve3d_ptr const& curve)
{
    std::vector<double> bits;
    const QEL_NurbsCurve3d_ptr c(curve);
    for (size_t i = 0; c.IsValid() && i < c->getControlPointCount(); ++i) {
        QEL_3dPoint p;
        c->getControlPoint(i, p);
        bits.insert(bits.end(), {p[0], p[1], p[2]});
    }
    return bits;
}

bool finiteCurve(QEL_Curve3d_ptr const& curve)
{
    const QEL_NurbsCurve3d_ptr c(curve);
    if (c.IsNull() || c->getControlPointCount() == 0)
        return false;
    for (size_t i = 0; i < c->getControlPointCount(); ++i) {
        QEL_3dPoint p;
        if (!c->getControlPoint(i, p) || !fuzz_projection::finite(p))
            return false;
    }
    return true;
}

QEL_ListOfInt indicesOf(FuzzInput& in)
{
    QEL_ListOfInt list;
    const size_t n = in.index(7);
    for (size_t i = 0; i < n; ++i)
        list.Append(in.byte() % 16 ? in.smallInt(-2, 6) : static_cast<int>(in.index(0x7fffffff)) - 0x3fffffff);
    return list;
}

bool names(QEL_ListOfInt const& indices, size_t curve, int tool)
{
    return curve < indices.size() && indices[curve] == tool;
}

void settings(FuzzInput& in, Sketch& op)
{
    op.setNewCurve(in.byte() % 4 != 0);
    // Small degrees keep one run short; now and then any value.
    op.setMaxDegree(in.byte() % 32 ? in.smallInt(-1, 6) : in.smallInt(-100, 100));
    op.setBlendLaw(in.smallInt(-1, 4));
    if (in.byte() % 4)
        op.setSelRayVector(fuzz_projection::directionOf(in));
    op.setSnapOptions(in.byte() % 2, in.byte() % 2, in.byte() % 4 ? in.byte() / 32.0 : in.number());
    if (in.byte() % 8 == 0) {
        ListOfQEL_Geometry3d_ptr base;
        base.Append(QEL_Geometry3d_ptr(fuzz_projection::planeOf(in)));
        op.setReferenceObjects(base);
        op.setProjectOnReference(true);
    }
}

void fuzzRun(FuzzInput& in, Sketch& op)
{
    ListOfQEL_3dPoint stroke;
    const size_t n = in.index(12);
    for (size_t i = 0; i < n; ++i)
        stroke.Append(pointOf(in));
    op.setInputPoints(stroke);
    const ListOfQEL_Curve3d_ptr before = op.getResults();
    const bool ran = op.run();
    const ListOfQEL_Curve3d_ptr after = op.getResults();
    if (!ran) {
        FUZZ_CHECK(after == before);
        return;
    }
    FUZZ_CHECK(after.size() == before.size() || after.size() == before.size() + 1);
    size_t changed = 0;
    for (size_t i = 0; i < after.size(); ++i) {
        if (i < before.size() && after[i].DataPtr() == before[i].DataPtr())
            continue;
        ++changed;
        FUZZ_CHECK(finiteCurve(after[i]));
    }
    FUZZ_CHECK(changed <= 1);
}

void fuzzTools(FuzzInput& in, Sketch& op)
{
    ListOfQEL_3dPoint points;
    QEL_ListOfInt starts, ends;
    if (in.byte() % 2) {
        op.getCurveEndPoints(in.byte() % 2, points, starts, ends);
        for (size_t i = 0; i < points.size(); ++i) {
            if (in.byte() % 2)
                points[i] = pointOf(in);
        }
    } else {
        const size_t n = in.index(6);
        for (size_t i = 0; i < n; ++i)
            points.Append(pointOf(in));
        starts = indicesOf(in);
        ends = indicesOf(in);
    }
    const QEL_ListOfInt tools = indicesOf(in);
    const ListOfQEL_Curve3d_ptr curves = op.getResults();
    std::vector<std::vector<double>> before;
    for (size_t i = 0; i < curves.size(); ++i)
        before.push_back(state(curves[i]));
    const ListOfQEL_3dPoint pointsBefore = points;
    const QEL_ListOfInt startsBefore = starts, endsBefore = ends;
    op.setCurvesFromTools(tools, points, starts, ends);
    FUZZ_CHECK(sameElementBits(points, pointsBefore) && starts == startsBefore && ends == endsBefore);
    const ListOfQEL_Curve3d_ptr after = op.getResults();
    FUZZ_CHECK(after.size() == curves.size());
    for (size_t i = 0; i < curves.size(); ++i) {
        bool named = false;
        for (size_t t = 0; t < tools.size(); ++t) {
            if (tools[t] >= 0 && static_cast<size_t>(tools[t]) < points.size() &&
                (names(starts, i, tools[t]) || names(ends, i, tools[t])))
                named = true;
        }
        if (!named) {
            FUZZ_CHECK(after[i].DataPtr() == curves[i].DataPtr() && sameElementBits(state(curves[i]), before[i]));
        } else if (finiteCurve(curves[i]) && after[i].DataPtr() == curves[i].DataPtr()) {
            // Dragged in place: a finite curve stays finite.
            FUZZ_CHECK(finiteCurve(after[i]));
        }
    }
    // Tools switch the next run off.
    FUZZ_CHECK(op.run() && op.getResults() == after);
}

void fuzzCombine(FuzzInput& in)
{
    QEL_PolylineCurve3d curve, sketch, result;
    ListOfQEL_3dPoint a, b;
    for (size_t i = 0, n = in.index(8); i < n; ++i)
        a.Append(pointOf(in));
    for (size_t i = 0, n = in.index(8); i < n; ++i)
        b.Append(pointOf(in));
    curve.setVertices(a, false);
    sketch.setVertices(b, false);
    const double tolerance = in.byte() % 4 ? in.byte() / 32.0 : in.number();
    const bool combined = in.byte() % 2
                              ? Sketch::combinePolylines(curve, sketch, fuzz_projection::directionOf(in), tolerance,
                                                         result)
                              : Sketch::combinePolylines(curve, sketch, tolerance, result);
    FUZZ_CHECK(combined ? result.getVertexCount() <= curve.getVertexCount() + sketch.getVertexCount()
                        : result.getVertexCount() == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    if (in.byte() % 4 == 0) {
        fuzzCombine(in);
        return 0;
    }
    Sketch op;
    settings(in, op);
    ListOfQEL_Curve3d_ptr curves;
    for (size_t i = 0, n = in.index(5); i < n; ++i)
        curves.Append(curveOf(in));
    if (curves.size() > 0 || in.byte() % 2)
        op.setInputCurves(curves);
    // A few steps of a session: strokes and tool edits in any order.
    for (int step = 0, steps = 1 + static_cast<int>(in.index(3)); step < steps && !in.empty(); ++step) {
        if (in.byte() % 3)
            fuzzRun(in, op);
        else
            fuzzTools(in, op);
    }
    return 0;
}
