// The offset surface-curve creator on random parameter curves (polygons, NURBS curves, arcs and
// composites) on random NURBS patches, by every method and with random settings. A failed run
// leaves no result and only codes of the creator's tables; a successful one holds curves on
// surfaces whose parameter curves have finite control points, and a finite deviation. A measured
// run follows: an ellipse on the unit plane offset inwards (its swallowtails cut) or outwards by
// the approximating road gives one closed curve that does not cross itself, whose samples lie at
// the offset from the ellipse within the reported deviation (measured by brute force).
#include "FuzzOffsetCurves.h"
#include "qel/curves/CompositeCurve.h"
#include "qel/curves/PolylineCurve2d.h"
#include "qel/foundation/PointNets.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/operators/OffsetSurfaceCurveCreator.h"
#include "qel/surfacecurves/CurveOnSurface3d.h"

#include <cmath>

using namespace fuzz_offset;

namespace {

// One byte gives one value from -1 up to 127/128; +1 is never reached. Byte 128 gives 0 and byte
// 192 gives 0.5.
double moderate(FuzzInput& in) { return (static_cast<int>(in.byte()) - 128) / 128.0; }

// A patch over the unit square near the plane z = 0, sometimes rational or wavy.
QEL_Surface3d_ptr patchOf(FuzzInput& in)
{
    // Degrees run from 1 to 3, and each direction gets at least degree + 1 control points, so nu
    // and nv are at least 2 and the divisions by nu - 1 and nv - 1 below never meet a zero.
    const std::size_t pu = 1 + in.index(3), pv = 1 + in.index(3);
    const std::size_t nu = pu + 1 + in.index(3), nv = pv + 1 + in.index(3);
    MatrixOfQEL_3dPoint net(nu, nv);
    QEL_MatrixOfDouble weights(nu, nv);
    const bool rational = in.byte() % 4 == 0;
    const double wave = in.byte() % 2 == 0 ? 0.0 : 0.3;
    for (std::size_t i = 0; i < nu; ++i)
        for (std::size_t j = 0; j < nv; ++j) {
            // The points start on an even grid over the unit square and move by at most 0.05 in x
            // and y. With six points in a row the spacing is 0.2, so two neighbours can close in
            // by 0.1 at most and the grid keeps its order. A flat patch still reads the byte for
            // z, which keeps the byte layout the same for both values of wave.
            net(i, j) = QEL_3dPoint(static_cast<double>(i) / static_cast<double>(nu - 1) + 0.05 * moderate(in),
                                    static_cast<double>(j) / static_cast<double>(nv - 1) + 0.05 * moderate(in),
                                    wave * moderate(in));
            // Weights stay within 0.5 and 2.25 (0.5 + 7 / 4), so they are positive. The byte is
            // read only for a rational patch.
            weights(i, j) = rational ? 0.5 + (in.byte() % 8) / 4.0 : 1.0;
        }
    QEL_Surface3d_ptr s;
    s.Create(new QEL_NurbsSurface3d(QEL_KnotVector(pu, nu, QEL_Interval::Unit, true),
                                    QEL_KnotVector(pv, nv, QEL_Interval::Unit, true), &net,
                                    rational ? &weights : nullptr));
    return s;
}

QEL_2dPoint uvOf(FuzzInput& in)
{
    // Usually each coordinate lies between -0.1 and about 1.095, a little beyond the patch's unit
    // domain on both sides, so curves also cross the border and give clipping and extrapolation
    // something to do. One byte value in sixteen takes unrestricted numbers instead.
    return in.byte() % 16 == 0 ? QEL_2dPoint(in.number(), in.number())
                               : QEL_2dPoint(0.5 + 0.6 * moderate(in), 0.5 + 0.6 * moderate(in));
}

QEL_NurbsCurve2d_ptr nurbsOf(FuzzInput& in, QEL_2dPoint const& start)
{
    // Degree 1 to 4 with at most eight control points. The knot vector is clamped, so the curve
    // begins exactly at start, which the composite case of parameterCurveOf relies on to join its
    // segments.
    const std::size_t p = 1 + in.index(4);
    const std::size_t n = p + 1 + in.index(4);
    ListOfQEL_2dPoint points;
    points.Append(start);
    for (std::size_t i = 1; i < n; ++i)
        points.Append(uvOf(in));
    QEL_NurbsCurve2d_ptr c;
    c.Create(new QEL_NurbsCurve2d(QEL_KnotVector(p, n, QEL_Interval::Unit, true), &points, nullptr));
    return c;
}

QEL_Curve2d_ptr parameterCurveOf(FuzzInput& in)
{
    // Remainders 3 and 4 both fall to the default, so a single NURBS curve is twice as likely as
    // each other kind.
    switch (in.byte() % 5) {
    case 0: {
        ListOfQEL_2dPoint points;
        // n may be 0 or 1, so empty and one-point polygons reach the creator too; equal
        // neighbouring points are not filtered out either.
        const std::size_t n = in.index(6);
        for (std::size_t i = 0; i < n; ++i)
            points.Append(uvOf(in));
        QEL_Curve2d_ptr c;
        c.Create(new QEL_PolylineCurve2d(points));
        return c;
    }
    case 1: {
        QEL_NurbsCurve2d_ptr c;
        c.Create(new QEL_NurbsCurve2d());
        const double start = moderate(in) * 3;
        // The centre stays within 0.2 of the middle and the radius within 0.05 and 0.45. The sweep
        // is a full turn or anything from -4 to just under 4 radians, so zero and backward sweeps
        // occur as well.
        c->createArc(QEL_2dPoint(0.5 + 0.2 * moderate(in), 0.5 + 0.2 * moderate(in)), 0.05 + 0.4 * std::fabs(moderate(in)),
                     start, start + (in.byte() % 2 == 0 ? 6.283185307179586 : 4 * moderate(in)), false, 1e-9);
        return QEL_Curve2d_ptr(c);
    }
    case 2: {
        QEL_CompositeCurve2d_ptr chain;
        chain.Create(new QEL_CompositeCurve2d());
        QEL_2dPoint at = uvOf(in);
        const std::size_t n = 1 + in.index(3);
        for (std::size_t k = 0; k < n; ++k) {
            // Each segment starts at the end point of the one before, so the chain has no gaps,
            // though it may have kinks. One to three segments are made.
            const QEL_NurbsCurve2d_ptr segment = nurbsOf(in, at);
            chain->append(QEL_Curve2d_ptr(segment), false, false, 0.001);
            at = segment->getPointAtEnd();
        }
        return QEL_Curve2d_ptr(chain);
    }
    default: return QEL_Curve2d_ptr(nurbsOf(in, uvOf(in)));
    }
}

bool finiteParameterCurve(QEL_Curve2d_ptr const& c)
{
    // The conversion gives a null pointer when the curve is of another kind, so IsValid serves as
    // the type test. A composite is judged by its segments, recursively, and one without segments
    // counts as finite.
    if (const QEL_CompositeCurve2d_ptr chain(c); chain.IsValid()) {
        for (std::size_t k = 0; k < chain->getSegmentCount(); ++k)
            if (!finiteParameterCurve(chain->getSegment(k)))
                return false;
        return true;
    }
    ListOfQEL_2dPoint points;
    if (const QEL_NurbsCurve2d_ptr nurbs(c); nurbs.IsValid())
        nurbs->getControlPoints(points);
    else if (const QEL_PolylineCurve2d_ptr line(c); line.IsValid())
        for (std::size_t k = 0; k < line->getVertexCount(); ++k)
            points.Append((*line)[k]);
    for (QEL_2dPoint const& p : points.Vector())
        if (!std::isfinite(p.x) || !std::isfinite(p.y))
            return false;
    // A curve that is neither NURBS nor polyline leaves the list empty and passes on its validity
    // alone; a null pointer ends here as false.
    return c.IsValid();
}

// The unit plane S(u, v) = (u, v, 0), where parameter and model distances agree.
QEL_Surface3d_ptr unitPlane()
{
    MatrixOfQEL_3dPoint net(2, 2);
    // The first index runs along u. With the two mixed corners exchanged, the curve in space would
    // have its x and y swapped and no longer match the ellipse it is measured against.
    net(0, 0) = QEL_3dPoint(0, 0, 0);
    net(0, 1) = QEL_3dPoint(0, 1, 0);
    net(1, 0) = QEL_3dPoint(1, 0, 0);
    net(1, 1) = QEL_3dPoint(1, 1, 0);
    QEL_Surface3d_ptr s;
    s.Create(new QEL_NurbsSurface3d(QEL_KnotVector(1, 2, QEL_Interval::Unit, true),
                                    QEL_KnotVector(1, 2, QEL_Interval::Unit, true), &net, nullptr));
    return s;
}

void measuredRun(FuzzInput& in)
{
    // Semi-axes up to 0.35 about the middle, outwards at most 0.4 b: the offset stays in the square.
    const MeasuredEllipse e = measuredEllipse(in, 0.5, 0.5, 0.1, 0.25, 0.4);
    QEL_NurbsCurve2d_ptr ellipse;
    ellipse.Create(new QEL_NurbsCurve2d());
    // Equal start and end angles ask for the full circle, with its seam at that angle. A refused
    // arc ends the measured run without a failure.
    if (!ellipse->createArc(QEL_2dPoint(0.5, 0.5), e.a, e.seam, e.seam, false, 1e-9))
        return;
    for (std::size_t i = 0; i < ellipse->getControlPointCount(); ++i) {
        QEL_2dPoint p;
        ellipse->getControlPoint(i, p);
        // Scaling the distance from y = 0.5 by b / a turns the circle of radius a into the
        // ellipse. With a = 0.3 and b = 0.15 the top moves from 0.8 to 0.65, which is 0.5 + b.
        ellipse->setControlPoint(i, QEL_2dPoint(p.x, 0.5 + e.b / e.a * (p.y - 0.5)));
    }
    QEL_SurfaceCurve_ptr input;
    input.Create(new QEL_CurveOnSurface3d(QEL_Curve2d_ptr(ellipse), unitPlane(), false, false));
    // A fresh creator keeps the random settings of the main run out of the measurement. The
    // trivial method is not set here, so the run depends on the creator's default being the
    // approximating road.
    QEL_OffsetSurfaceCurveCreator creator;
    creator.setSurfaceCurve(input);
    creator.setOffset(e.offset);
    creator.setLoopCutting(true);
    // Unlike the random run, this one has to succeed: the input is well-formed, so a refusal
    // counts as a failure.
    FUZZ_CHECK(creator.run());
    FUZZ_CHECK(creator.getResultCount() == 1);
    checkMeasuredResult(QEL_Curve3d_ptr(creator.getResult(0)), e, creator.getResultCurveDeviation(nullptr, nullptr));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const QEL_Surface3d_ptr surface = patchOf(in);
    QEL_OffsetSurfaceCurveCreator creator;
    QEL_SurfaceCurve_ptr input;
    input.Create(new QEL_CurveOnSurface3d(parameterCurveOf(in), surface, false, false));
    creator.setSurfaceCurve(input);
    // The usual offsets are multiples of 0.05 from -0.4 to 0.35, zero included (remainder 8). The
    // cast comes before the subtraction so that remainders below 8 turn negative, whatever the
    // signedness of the byte.
    creator.setOffset(in.byte() % 8 == 0 ? in.number() : (static_cast<int>(in.byte() % 16) - 8) * 0.05);
    creator.setTrivialMethod(in.byte() % 3 == 0);
    creator.setClipping(in.byte() % 4 != 0);
    creator.setChordalMeasuring(in.byte() % 4 == 0);
    creator.setLoopCutting(in.byte() % 2 == 0);
    creator.setTailCutting(in.byte() % 4 != 0);
    creator.setTailConnection(in.byte() % 4 != 0);
    creator.setExtrapolation(in.byte() % 2 == 0);
    creator.setBlendContinuity(static_cast<int>(in.byte() % 9) - 1);
    creator.setKeepContinuity(in.byte() % 2 == 0, static_cast<int>(in.byte() % 5) - 1);
    // The remainders 0 to 2 become -1 to 1 before the cast to the side.
    creator.setEndEnlarging(static_cast<QEL_CurveSide>(static_cast<int>(in.byte() % 3) - 1), in.byte() % 2 == 0,
                            in.byte() % 2 == 0);
    // The degree and segment settings are drawn independently, so they may contradict each other,
    // such as a fixed count above the maximum; the creator has to answer that with a result or a
    // clean failure.
    creator.setFixDegree(in.byte() % 4 == 0 ? in.index(6) : 0);
    creator.setMinDegree(in.byte() % 4 == 0 ? in.index(6) : 0);
    creator.setFixNSegments(in.byte() % 4 == 0 ? in.index(10) : 0);
    creator.setMaxNSegments(in.byte() % 4 == 0 ? in.index(10) : 0);
    creator.setLimitNSegments(in.byte() % 4 == 0 ? in.index(30) : 100);
    creator.setShortEdgeTolerance(in.byte() % 4 == 0 ? setting(in, 0.01) : 0.0);
    creator.setDeviationTolerance(setting(in, 0.001));
    creator.setMaxAngleTolerance(setting(in, 0.0017));
    creator.setCurvatureDeviationTolerance(setting(in, 0.01));

    const bool ok = creator.run();
    // The codes are checked before looking at ok, because a successful run has to keep to the
    // table as well.
    for (int code : creator.getProgressInfo().Vector())
        FUZZ_CHECK(code >= 1 && code <= 6);
    QEL_3dPoint onResult, onOffset;
    // The deviation is also asked for after a failed run, to exercise the call without a result;
    // its value is judged only on success.
    const double deviation = creator.getResultCurveDeviation(&onResult, &onOffset);
    if (!ok) {
        FUZZ_CHECK(creator.getResultCount() == 0);
        // The measured run does not depend on the outcome above, so it follows on both paths and
        // uses the bytes that are left.
        measuredRun(in);
        return 0;
    }
    FUZZ_CHECK(creator.getResultCount() > 0);
    FUZZ_CHECK(std::isfinite(deviation) && deviation >= 0);
    for (std::size_t i = 0; i < creator.getResultCount(); ++i) {
        // The conversion gives null for a result that is not a curve on a surface, so the validity
        // check has to come before the parameter curve is fetched.
        const QEL_CurveOnSurface3d_ptr result(creator.getResult(i));
        FUZZ_CHECK(result.IsValid());
        FUZZ_CHECK(finiteParameterCurve(result->getParameterCurve()));
    }
    measuredRun(in);
    return 0;
}
