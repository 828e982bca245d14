// The surface alignment operator on small NURBS patches with planes, neighbour strips and the
// patch's own boundary as targets, under any settings. A run without a NURBS input keeps the
// earlier result; a run on a NURBS input always leaves a NURBS result; on tame data (ordinary
// finite numbers only) the result's control points are finite.
// The face alignment operator on faces of such patches (whole or trimmed to a box, alone or as a
// face set) with germs of the patch or of neighbours along lines: a run that succeeds leaves a
// valid, finite result over the surface's domain, a failed one keeps the earlier result, and the
// surface under the face never changes.
#include "FuzzInput.h"
#include "FuzzSurfaceNets.h"
#include "qel/math/Plane.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/operators/FaceAlignOperator.h"
#include "qel/operators/SurfaceAlignOperator.h"
#include "qel/surfacecurves/CurveOnSurface3d.h"
#include "qel/surfacecurves/SurfaceCurveStrip.h"

#include <cmath>

namespace {

// A tame number is a multiple of 1/8 between -16 and 15.875: byte 0 gives -16, byte 128 gives 0
// and byte 255 gives 15.875. Each is exact in binary, so the draw itself adds no rounding.
double value(FuzzInput& in, bool tame) { return tame ? (static_cast<int>(in.byte()) - 128) / 8.0 : in.number(); }

QEL_3dPoint point(FuzzInput& in, bool tame)
{
    // x and y are drawn in a declaration of their own because C++ leaves the evaluation order of
    // function arguments open. With a single draw left in the return line, the same bytes give the
    // same point under every compiler.
    const double x = value(in, tame), y = value(in, tame);
    return QEL_3dPoint(x, y, value(in, tame));
}

// A clamped uniform patch over [0, 1]^2 with points near a grid, so that tame patches are not
// folded flat.
QEL_NurbsSurface3d_ptr patch(FuzzInput& in, bool tame)
{
    size_t degree[2], count[2];
    for (int d = 0; d < 2; ++d) {
        degree[d] = static_cast<size_t>(in.smallInt(1, 4));
        // A clamped knot vector of degree p needs at least p + 1 control points, so the count
        // starts there. Degree 2 with a draw of 1 gives 4 control points, which is two spans.
        count[d] = degree[d] + 1 + in.index(3);
    }
    const QEL_KnotVector ku(degree[0], count[0], QEL_Interval::Unit, true);
    const QEL_KnotVector kv(degree[1], count[1], QEL_Interval::Unit, true);
    MatrixOfQEL_3dPoint net(count[0], count[1]);
    // The lift is drawn as tame even in a wild run. The base grid therefore stays finite, and odd
    // values can enter only through the offsets below.
    const double lift = value(in, true);
    for (size_t i = 0; i < count[0]; ++i)
        for (size_t j = 0; j < count[1]; ++j) {
            // Only bytes divisible by 4 move a point. The factor 0.1 limits a tame move to 1.6 per
            // coordinate, against a grid spacing of 1.
            const QEL_3dPoint offset = in.byte() % 4 == 0 ? point(in, tame) : QEL_3dPoint(0, 0, 0);
            net(i, j) = QEL_3dPoint(static_cast<double>(i), static_cast<double>(j), lift) + (offset - QEL_3dPoint(0, 0, 0)) * 0.1;
        }
    QEL_NurbsSurface3d_ptr s;
    s.Create(new QEL_NurbsSurface3d(ku, kv, &net, nullptr));
    return s;
}

// Two wrappers are needed: the side becomes a curve on the neighbour, and the strip is then built
// on that curve. The side passed here belongs to the neighbour and is independent of the side of
// the aligned surface.
QEL_Strip_ptr stripOf(QEL_NurbsSurface3d_ptr const& neighbour, QEL_SurfaceSide side)
{
    QEL_CurveOnSurface3d_ptr curve;
    curve.Create(new QEL_CurveOnSurface3d(side, QEL_Surface3d_ptr(neighbour)));
    QEL_Strip_ptr strip;
    strip.Create(new QEL_SurfaceCurveStrip(QEL_SurfaceCurve_ptr(curve)));
    return strip;
}

// A neighbour with some positive weights, so that strip copies bring weights into the surface.
QEL_NurbsSurface3d_ptr rationalPatch(FuzzInput& in, bool tame)
{
    QEL_NurbsSurface3d_ptr s = patch(in, tame);
    s->setRational(true);
    const size_t nu = s->getControlPointCount(QEL_PARAM_U), nv = s->getControlPointCount(QEL_PARAM_V);
    // The weights run from 0.25 to about 4.23 (0.25 + 255 / 64), so none is zero or negative. A
    // control point may be drawn twice; the later weight then counts.
    for (size_t k = in.index(4); k > 0; --k)
        s->setControlWeight(in.index(nu), in.index(nv), 0.25 + in.byte() / 64.0);
    return s;
}

// Settings are written onto whatever the operator already holds. The entry point calls this twice
// on one operator, so the second run mixes new values with those of the first.
void configure(FuzzInput& in, bool tame, QEL_SurfaceAlignOperator& op)
{
    for (int k = 0; k < 4; ++k) {
        // The borders are 0 to 3; -1 and 4 are drawn as well, so that each setter below also meets
        // a side that does not exist. Rounds may hit the same side again, which can give it both a
        // plane and a strip.
        const QEL_SurfaceSide side = static_cast<QEL_SurfaceSide>(in.smallInt(-1, 4));
        switch (in.byte() % 4) {
        case 0: op.setInputPlane(side, QEL_Plane(point(in, tame), point(in, tame) - QEL_3dPoint(0, 0, 0))); break;
        case 1: op.setInputStrip(side, stripOf(patch(in, tame), static_cast<QEL_SurfaceSide>(in.smallInt(0, 3)))); break;
        case 2:
            op.setInputStrip(side, stripOf(rationalPatch(in, tame), static_cast<QEL_SurfaceSide>(in.smallInt(0, 3))));
            break;
        default: break;
        }
        op.setContinuity(side, in.smallInt(-2, 6));
        const int ends[2] = {in.smallInt(-1, 5), in.smallInt(-1, 5)};
        op.setEndContinuity(side, ends);
        op.setFormulaDepth(side, in.smallInt(-1, 5));
        // Both scales are drawn before the switch, so the number of bytes used is the same
        // whichever order is chosen. On a remainder of 0 they are dropped and the side keeps its
        // earlier scales.
        const double scales[2] = {value(in, tame), value(in, tame)};
        switch (in.byte() % 5) {
        case 1: op.setScaleFactorG1(side, scales); break;
        case 2: op.setScaleFactorG2(side, scales); break;
        case 3: op.setScaleFactorG3(side, scales); break;
        case 4: op.setScaleFactorG4(side, scales); break;
        default: break;
        }
        // A nonzero smoothing factor comes from a tame number even in wild runs. fabs and the
        // division keep it between 0 and 1: -16 gives 1.
        if (in.byte() % 3 == 0)
            op.setSmoothFactor(side, in.byte() % 2 ? 0.0 : std::fabs(value(in, true)) / 16.0);
        op.setPositionAlignment(side, in.byte() % 4 != 0);
        op.setPartial(side, in.byte() % 3 == 0);
        op.setInvert(side, in.byte() % 4 == 0);
        if (in.byte() % 3 == 0) {
            const QEL_3dPoint limits[2] = {point(in, tame), point(in, tame)};
            op.setLimits(side, limits);
        }
        op.setParameterAdoption(side, in.byte() % 2 == 0);
        op.setCorrelationType(side, static_cast<QEL_ApproxUtils::DiscretisationMethod>(in.smallInt(-1, 9)),
                              value(in, true) / 16.0);
        op.setAdapt(side, in.byte() % 4 == 0);
        op.setRaiseDegree(side, in.byte() % 4 == 0);
    }
    if (in.byte() % 3 == 0)
        op.setBlendFactor(in.byte() % 2 ? 0.5 : value(in, tame));
    // One draw in eight asks for a count at the very top of size_t, where adding a few to it wraps
    // round to a small number.
    op.setStretchCount(in.byte() % 8 == 0 ? static_cast<size_t>(-1) - in.index(3) : in.index(5));
    for (int d = 0; d < 2; ++d) {
        op.setAdaptDegree(static_cast<QEL_ParamDirection>(d), in.byte() % 3 == 0);
        op.setForceC1(static_cast<QEL_ParamDirection>(d), in.byte() % 4 == 0);
    }
    if (in.byte() % 4 == 0)
        op.setProjectionDirection(point(in, tame) - QEL_3dPoint(0, 0, 0));
}

// Tame parameters are tenths from -0.2 to 1.2 while the patch lives on [0, 1], so lines can leave
// the domain or run exactly along its border. Two equal draws give a line of length zero.
QEL_2dPoint parameter(FuzzInput& in, bool tame)
{
    if (!tame)
        return QEL_2dPoint(in.number(), in.number());
    const double u = in.smallInt(-2, 12) / 10.0;
    return QEL_2dPoint(u, in.smallInt(-2, 12) / 10.0);
}

QEL_Curve2d_ptr line(QEL_2dPoint const& a, QEL_2dPoint const& b)
{
    QEL_NurbsCurve2d_ptr c;
    c.Create(new QEL_NurbsCurve2d(a, b, QEL_Interval::Unit));
    return QEL_Curve2d_ptr(c);
}

void alignFace(FuzzInput& in, bool tame)
{
    const QEL_NurbsSurface3d_ptr surface = patch(in, tame);
    // The control net is copied before the face exists, so that the comparison at the end covers
    // everything done to the surface in between, building and trimming the face included.
    MatrixOfQEL_3dPoint before;
    surface->getControlPoints(before);
    QEL_Face_ptr face;
    face.Create(new QEL_Face(QEL_Surface3d_ptr(surface)));
    // Two opposite corners span a box parallel to the axes. With a = (0.2, 0.1) and b = (0.8, 0.9)
    // the loop runs through (0.8, 0.1), b and (0.2, 0.9) back to a, counterclockwise; with only
    // b.X() below a.X() it runs clockwise. The answer of setLoop is ignored, so the test goes on
    // after a refused loop.
    if (in.byte() % 3 == 0) {
        const QEL_2dPoint a = parameter(in, tame), b = parameter(in, tame);
        ListOfQEL_Curve2d_ptr loop;
        loop.Append(line(a, QEL_2dPoint(b.X(), a.Y())));
        loop.Append(line(QEL_2dPoint(b.X(), a.Y()), b));
        loop.Append(line(b, QEL_2dPoint(a.X(), b.Y())));
        loop.Append(line(QEL_2dPoint(a.X(), b.Y()), a));
        face->setLoop(0, loop, false);
    }
    QEL_FaceAlignOperator op;
    if (in.byte() % 4 == 0) {
        QEL_MultiFace_ptr faces;
        faces.Create(new QEL_MultiFace(*face, in.byte() % 2 == 0));
        op.setInputMultiFace(faces);
    } else {
        op.setInputFace(face);
    }
    ListOfQEL_Curve2d_ptr curves;
    ListOfQEL_Strip_ptr strips;
    QEL_ListOfBool shared;
    QEL_ListOfInt types;
    const size_t count = in.index(5);
    for (size_t k = 0; k < count; ++k) {
        const QEL_Curve2d_ptr curve = line(parameter(in, tame), parameter(in, tame));
        curves.Append(curve);
        QEL_Strip_ptr strip;
        // A third of the germs come from the side of an unrelated patch, whose position has
        // nothing to do with the line. The others lie on the aligned surface itself, along the
        // very curve stored at the same index.
        if (in.byte() % 3 == 0) {
            strip = stripOf(patch(in, tame), static_cast<QEL_SurfaceSide>(in.smallInt(0, 3)));
        } else {
            QEL_CurveOnSurface3d_ptr onSurface;
            onSurface.Create(new QEL_CurveOnSurface3d(curve, QEL_Surface3d_ptr(surface), QEL_2dVector::Unset, false));
            strip.Create(new QEL_SurfaceCurveStrip(QEL_SurfaceCurve_ptr(onSurface)));
        }
        strip->setCrossDerivativeDepth(in.smallInt(-1, 5));
        strips.Append(strip);
        // These two lists grow only on some rounds, so they can end up shorter than the curves,
        // and entries move forward. If only the third germ draws a flag, that flag lands at index
        // 0.
        if (in.byte() % 2 == 0)
            shared.Append(in.byte() % 2 == 0);
        if (in.byte() % 2 == 0)
            types.Append(in.smallInt(-1, 8));
    }
    // Now and then one curve fewer than strips is passed, to reach the operator's handling of
    // lists of different length.
    if (in.byte() % 8 == 0 && curves.size() > 0)
        curves.RemoveEnd();
    op.setInputStrips(curves, strips, shared, types);
    op.setSmoothFactor(static_cast<QEL_ParamDirection>(in.smallInt(-1, 1)), in.byte() % 2 ? 0.0 : value(in, tame));
    for (int pass = 0; pass < 2; ++pass) {
        // Kept so that a failed pass can be checked by address: the operator must still hold the
        // same object, or still none if it had none.
        const QEL_Surface3d_ptr earlier = op.getResult();
        if (op.run()) {
            const QEL_NurbsSurface3d_ptr result(op.getResult());
            FUZZ_CHECK(result.IsValid() && result->isValid());
            // Unlike the check in the entry point, this one does not depend on tame: a face run
            // that reports success must be finite even for wild input.
            FUZZ_CHECK(finiteNet(*result));
            for (int d = 0; d < 2; ++d) {
                const QEL_ParamDirection dir = static_cast<QEL_ParamDirection>(d);
                FUZZ_CHECK(result->getDomain(dir).isEqual(surface->getDomain(dir), 1e-9));
            }
        } else {
            FUZZ_CHECK(op.getResult().DataPtr() == earlier.DataPtr());
        }
        op.setSmoothFactor(static_cast<QEL_ParamDirection>(-1), in.byte() % 2 ? 0.0 : 0.01);
    }
    MatrixOfQEL_3dPoint after;
    surface->getControlPoints(after);
    FUZZ_CHECK(after.size() == before.size());
    // A point with a NaN coordinate is unequal to itself, so the second half accepts points that
    // held NaN before and still do. Without it an untouched wild patch would fail.
    for (size_t k = 0; k < after.size() && k < before.size(); ++k)
        FUZZ_CHECK(after[k] == before[k] || (after[k] != after[k] && before[k] != before[k]));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const bool tame = in.byte() % 4 != 0;
    QEL_SurfaceAlignOperator op;
    // An operator without any input has to refuse and hold no result, which fixes the starting
    // state for the checks below.
    FUZZ_CHECK(!op.run());
    FUZZ_CHECK(!op.getResult().IsValid());
    const QEL_NurbsSurface3d_ptr input = patch(in, tame);
    op.setInputSurface(QEL_Surface3d_ptr(input));
    configure(in, tame, op);
    // The answer is ignored on purpose: with a NURBS input a result must be there either way, so
    // only getResult is checked.
    op.run();
    const QEL_NurbsSurface3d_ptr result(op.getResult());
    FUZZ_CHECK(result.IsValid());
    // The result has to be an object of its own, never the input surface handed back.
    FUZZ_CHECK(result.DataPtr() != input.DataPtr());
    if (tame)
        FUZZ_CHECK(finiteNet(*result));
    // A second run from the changed members, then a refusal that keeps the result.
    configure(in, tame, op);
    op.run();
    const QEL_Surface3d_ptr kept = op.getResult();
    FUZZ_CHECK(kept.IsValid());
    // Clearing the input forces a refusal while a result is held. The address comparison shows
    // that the operator neither drops nor replaces that result.
    op.setInputSurface(QEL_Surface3d_ptr());
    FUZZ_CHECK(!op.run());
    FUZZ_CHECK(op.getResult().DataPtr() == kept.DataPtr());
    alignFace(in, tame);
    return 0;
}
