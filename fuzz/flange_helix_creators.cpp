// Flange and helix surface creators on random strips, directions, lengths, angles, profiles,
// axes, ranges, slopes and limits: nothing may crash, a failed run leaves no result and a
// successful one gives surfaces with finite control points.
#include "FuzzInput.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/operators/FlangeSurfaceCreator.h"
#include "qel/operators/HelixSurfaceCreator.h"
#include "qel/surfacecurves/CurveSetStrip.h"

#include <cmath>

namespace {

// Byte values below 240 fall on a half-unit grid from -2.0 to 2.0, for example 13 gives 13 % 9 = 4
// and so 0.0; the top 16 values take a raw number instead. The coarse grid makes equal points and
// collinear points frequent.
double coordinate(FuzzInput& in)
{
    const int b = in.byte();
    return b < 240 ? (b % 9) * 0.5 - 2.0 : in.number();
}

QEL_3dPoint point(FuzzInput& in)
{
    // z leaves zero for only one byte value in four, so many curves lie flat in the plane z = 0.
    return QEL_3dPoint(coordinate(in), coordinate(in), in.byte() % 4 == 0 ? coordinate(in) : 0.0);
}

// Gives either a straight segment between two points or a curve of degree 2 with three control
// points; the two points of a segment may coincide.
QEL_Curve3d_ptr curve(FuzzInput& in)
{
    const QEL_3dPoint a = point(in);
    QEL_Curve3d_ptr c;
    if (in.byte() % 2 == 0) {
        // The parameter range starts at 0 and ends at 1, 2 or 3, independent of the distance
        // between the points.
        c.Create(new QEL_NurbsCurve3d(a, point(in), QEL_Interval(0.0, 1.0 + in.byte() % 3)));
        return c;
    }
    ListOfQEL_3dPoint pts;
    pts.Append(a);
    pts.Append(point(in));
    pts.Append(point(in));
    QEL_ListOfDouble knots;
    // Three control points of degree 2 need 2 + 3 - 1 = 4 knots in the form without extra end
    // knots.
    for (double k : {0.0, 0.0, 1.0, 1.0})
        knots.Append(k);
    QEL_ListOfDouble weights;
    // A middle weight of 0.7 makes the curve rational, while 1.0 leaves it polynomial.
    for (double w : {1.0, in.byte() % 2 ? 0.7 : 1.0, 1.0})
        weights.Append(w);
    c.Create(new QEL_NurbsCurve3d(QEL_KnotVector(2, knots), &pts, &weights));
    return c;
}

// Stops with false at the first surface that is no NURBS surface or has an unreadable or
// non-finite control point. An empty list passes, so the callers compare the size separately.
bool finiteSurfaces(ListOfQEL_Surface3d_ptr const& surfaces)
{
    for (size_t s = 0; s < surfaces.size(); ++s) {
        QEL_NurbsSurface3d_ptr n(surfaces[s]);
        if (n.IsNull())
            return false;
        for (size_t i = 0; i < n->getControlPointCount(QEL_PARAM_U); ++i)
            for (size_t j = 0; j < n->getControlPointCount(QEL_PARAM_V); ++j) {
                QEL_3dPoint p;
                if (!n->getControlPoint(i, j, p) || !std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
                    return false;
            }
    }
    return true;
}

void flange(FuzzInput& in)
{
    ListOfQEL_Strip_ptr strips;
    const size_t n = in.byte() % 4;
    for (size_t i = 0; i < n; ++i) {
        QEL_Strip_ptr s;
        // One byte value in eight leaves the handle null, and the null strip is still appended.
        if (in.byte() % 8 != 0)
            s.Create(new QEL_CurveSetStrip(curve(in)));
        strips.Append(s);
    }
    QEL_FlangeSurfaceCreator f;
    f.setInputStrips(strips);
    // The optional settings are skipped for half of the byte values, so the creator also runs on
    // its defaults.
    if (in.byte() % 2)
        f.setTolerances(in.byte() % 4 == 0 ? in.number() : 0.01, in.byte() % 4 == 0 ? in.number() : 3.14);
    if (in.byte() % 4 == 0)
        f.setDeviationTolerance(in.byte() % 2 ? 0.0 : in.number());
    // The direction is cast from a small integer with no check that it names an enumerator.
    f.setDirection(in.byte() % 2, static_cast<QEL_Direction>(in.smallInt(-2, 3)), point(in) - QEL_3dPoint::Origin);
    if (in.byte() % 2)
        f.setLength(in.byte() % 4 == 0 ? in.number() : 0.5 * (in.byte() % 8));
    if (in.byte() % 2)
        f.setAngle(in.byte() % 4 == 0 ? in.number() : 0.25 * in.smallInt(-8, 8));
    f.setCreationMode(in.byte() % 2, in.byte() % 2);
    const bool ok = f.run();
    // Checked both ways: success needs at least one surface, and failure needs an empty result.
    FUZZ_CHECK(ok == (f.getResult().size() > 0));
    if (ok)
        FUZZ_CHECK(finiteSurfaces(f.getResult()));
}

void helix(FuzzInput& in)
{
    QEL_HelixSurfaceCreator h;
    QEL_Curve3d_ptr profile = in.byte() % 8 == 0 ? QEL_Curve3d_ptr() : curve(in);
    h.setCurve(profile);
    h.setAxis(point(in), point(in) - QEL_3dPoint::Origin);
    const double a0 = in.byte() % 4 == 0 ? in.number() : 0.5 * in.smallInt(-4, 4);
    // The end is offset from the start: a0 = 1.0 with a step of 4 gives 4.0, while a step of -1
    // gives 0.25 and thus a reversed range.
    const double a1 = in.byte() % 4 == 0 ? in.number() : a0 + 0.75 * in.smallInt(-1, 12);
    h.setAngleRange(QEL_Interval(a0, a1));
    if (in.byte() % 2)
        h.setHelixSlope(in.byte() % 4 == 0 ? in.number() : 0.5 * in.smallInt(-2, 2));
    if (in.byte() % 4 == 0) {
        const QEL_3dPoint limits[2] = {point(in), point(in)};
        h.setLimits(limits);
    }
    const bool ok = h.run();
    FUZZ_CHECK(ok == (h.getResult().size() > 0));
    if (ok) {
        FUZZ_CHECK(finiteSurfaces(h.getResult()));
    } else {
        // After a failed run the deviation must read exactly zero, here asked for with both
        // pointers null.
        FUZZ_CHECK(h.getResultDeviation(nullptr, nullptr) == 0.0);
    }
    QEL_3dPoint a1p, a2p;
    double slope, start, end;
    // The axis helpers are static and run whatever became of the surface. Their outputs are not
    // read, so only the calls themselves are exercised.
    QEL_HelixSurfaceCreator::correctionRotAxis(point(in), point(in), point(in), point(in),
                                               point(in) - QEL_3dPoint::Origin, a1p, a2p, slope, start, end);
    QEL_3dPoint ap;
    QEL_3dVector ad;
    QEL_HelixSurfaceCreator::suggestRotAxisNeighbor(point(in) - QEL_3dPoint::Origin, ap, ad);
    // The helpers below take the curve by dereferencing the handle, so a null profile has to be
    // kept out.
    if (profile.IsValid()) {
        QEL_HelixSurfaceCreator::suggestRotAxisViaCurvePoints(*profile, ap, ad);
        QEL_HelixSurfaceCreator::suggestRotAxisViaCurve(*profile, ap, ad);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    // The parity of the first byte picks the creator, so one input exercises just one of them.
    if (in.byte() % 2)
        flange(in);
    else
        helix(in);
    return 0;
}
