// Linear ranges of random NURBS curves, sample points of random bilinear and NURBS surfaces, and
// projections and drops of random curves: every entry either answers within its bounds or gives
// its failure output (0 and a reset range, false with the list untouched, an empty pointer).
#include "FuzzInput.h"
#include "FuzzKnots.h"
#include "qel/curves/PolylineCurve3d.h"
#include "qel/math/Interval.h"
#include "qel/math/Line.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/utils/CurveShapeUtils.h"
#include "qel/utils/ProjectionUtils.h"
#include "qel/utils/SelectionUtils.h"
#include "qel/utils/SurfaceUtils.h"

#include <cmath>

namespace {
// Turns the bytes into one call, or a short run of calls, to the geometry utilities and checks the
// answers against the state before them. The first byte picks the route: a space or plane curve
// for the linear range check, a surface for the sample point check, or a surface and a curve that
// projection, drop and picking share. Outputs hold recognisable values beforehand, so that one
// left alone can be told from one that was cleared. The builders promise no valid geometry, so the
// checks must hold for invalid shapes too.
QEL_3dPoint point3(FuzzInput& in)
{
    return QEL_3dPoint(in.number(), in.number(), in.number());
}

// Mostly tame grid points, now and then arbitrary numbers.
double coordinate(FuzzInput& in)
{
    // The grid runs from -8 (byte 0) to 7.9375 (byte 255) in steps of 1/16.
    return in.byte() % 8 == 0 ? in.number() : (static_cast<int>(in.byte()) - 128) / 16.0;
}

template <class Curve, class Point, class Points>
Curve makeCurve(FuzzInput& in, Point (*make)(FuzzInput&))
{
    const size_t p = 1 + in.index(4);
    // A NURBS curve of degree p needs at least p + 1 control points, so n starts there; draws of 3
    // and 5 give p = 4 and n = 10.
    const size_t n = p + 1 + in.index(6);
    const QEL_KnotVector kv = makeFuzzKnots(in, p, n);
    Points q(n);
    for (size_t i = 0; i < n; ++i)
        q.Append(make(in));
    return Curve(kv, &q, nullptr);
}

QEL_3dPoint gridPoint3(FuzzInput& in)
{
    return QEL_3dPoint(coordinate(in), coordinate(in), coordinate(in));
}
QEL_2dPoint gridPoint2(FuzzInput& in)
{
    return QEL_2dPoint(coordinate(in), coordinate(in));
}

template <class Curve>
void checkLinearRange(FuzzInput& in, Curve const& c)
{
    // Starts out valid: a call that returned 0 but left the range alone would reach the length
    // comparison below as 0 against 1 and fail there.
    QEL_Interval range(1.0, 2.0);
    const double t = in.byte() % 2 ? in.number() : c.getDomain().getMid();
    const double length = QEL_CurveShapeUtils::computeLinearRange(c, range, in.byte() % 2 == 0, t, in.number(),
                                                                   in.number());
    FUZZ_CHECK(length >= 0.0 && std::isfinite(length));
    if (!range.isValid()) {
        FUZZ_CHECK(length == 0.0);
        return;
    }
    FUZZ_CHECK(length == range.getLength());
    FUZZ_CHECK(c.getDomain().contains(range, false));
}

// Gives a bilinear patch from four corners and two arbitrary intervals, or a NURBS surface with
// one degree for both directions but separate control point counts.
QEL_Surface3d_ptr makeSurface(FuzzInput& in)
{
    QEL_Surface3d_ptr s;
    if (in.byte() % 2) {
        s.Create(new QEL_NurbsSurface3d(gridPoint3(in), gridPoint3(in), gridPoint3(in), gridPoint3(in),
                                        QEL_Interval(in.number(), in.number()), QEL_Interval(in.number(), in.number())));
        return s;
    }
    const size_t p = 1 + in.index(3);
    const size_t nu = p + 1 + in.index(3);
    const size_t nv = p + 1 + in.index(3);
    auto* nurbs = new QEL_NurbsSurface3d(makeFuzzKnots(in, p, nu), makeFuzzKnots(in, p, nv), false);
    for (size_t i = 0; i < nu; ++i)
        for (size_t j = 0; j < nv; ++j)
            nurbs->setControlPoint(i, j, gridPoint3(in));
    // Filled through the raw pointer first, because s is typed as a general surface.
    s.Create(nurbs);
    return s;
}

void checkSurfacePoints(FuzzInput& in, QEL_Surface3d_ptr const& s)
{
    const size_t count = in.index(6);
    ListOfQEL_3dPoint points;
    points.Append(QEL_3dPoint(1, 2, 3));
    const ListOfQEL_3dPoint before = points;
    // The shift by one makes the direction run from -1 to 2, and the side below from -1 to 4, so
    // negative values are tried as well.
    const auto dir = static_cast<QEL_ParamDirection>(static_cast<int>(in.byte() % 4) - 1);
    bool ok = false;
    switch (in.byte() % 3) {
    case 0:
        ok = QEL_SurfaceUtils::getEdgePoints(points, s, static_cast<QEL_SurfaceSide>(static_cast<int>(in.byte() % 6) - 1),
                                             count);
        break;
    case 1:
        ok = QEL_SurfaceUtils::getIsolinePoints(points, s, dir, in.number(), count);
        break;
    default:
        ok = QEL_SurfaceUtils::getSpanPoints(points, s, dir, in.index(5), count);
        break;
    }
    // A successful call replaces the list instead of adding to it: for count 3 the size must be 3,
    // where appending would give 4. Success with an unchanged list is accepted too.
    if (!ok)
        FUZZ_CHECK(sameElementBits(points, before));
    else
        FUZZ_CHECK(points.size() == count || sameElementBits(points, before));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    switch (in.byte() % 4) {
    case 0:
        checkLinearRange(in, makeCurve<QEL_NurbsCurve3d, QEL_3dPoint, ListOfQEL_3dPoint>(in, &gridPoint3));
        break;
    case 1:
        checkLinearRange(in, makeCurve<QEL_NurbsCurve2d, QEL_2dPoint, ListOfQEL_2dPoint>(in, &gridPoint2));
        break;
    case 2:
        checkSurfacePoints(in, makeSurface(in));
        break;
    default: {
        const QEL_Surface3d_ptr s = makeSurface(in);
        QEL_Curve3d_ptr c;
        c.Create(new QEL_NurbsCurve3d(makeCurve<QEL_NurbsCurve3d, QEL_3dPoint, ListOfQEL_3dPoint>(in, &gridPoint3)));
        ListOfQEL_CurveOnSurface3d_ptr out;
        out.Append(QEL_CurveOnSurface3d_ptr());
        const QEL_Interval range(in.number(), in.number());
        // Leaves the range out: it may be unusable while both shapes are valid, and a refusal then
        // has to clear the list, marker entry included.
        const bool usable = s->isValid() && c->isValid();
        const bool ok = QEL_ProjectionUtils::computeProjection(s, c, out, in.byte() % 2 ? &range : nullptr);
        // A projection gives curves on the surface; a refused one leaves out empty, or as it was
        // for unusable input.
        if (ok) {
            FUZZ_CHECK(usable && out.size() > 0);
            for (size_t i = 0; i < out.size(); ++i)
                FUZZ_CHECK(out[i].IsValid());
        } else {
            FUZZ_CHECK(out.size() == (usable ? 0u : 1u));
        }
        const QEL_Curve3d_ptr dropped = QEL_SelectionUtils::projectCurveToReference(
            c, static_cast<int>(in.byte()) - 2, QEL_Geometry3d_ptr(s), in.byte() % 2 == 0, QEL_3dVector::Unset);
        // A polyline input drops to a polyline, any other curve to its valid approximation.
        FUZZ_CHECK(dropped.IsNull() || dropped.IsAKindOf("QEL_PolylineCurve3d") || dropped->isValid());
        ListOfQEL_Geometry3d_ptr references;
        QEL_3dPoint hit = point3(in);
        const QEL_3dPoint pick = hit;
        FUZZ_CHECK(!QEL_SelectionUtils::intersectReferences(references, pick, QEL_Line3d(), hit));
        FUZZ_CHECK(sameBits(hit, pick));
        // With a reference the hit is the pick itself or a finite foot on the surface.
        references.Append(QEL_Geometry3d_ptr(s));
        // The call must succeed for an invalid surface as well, since s is added without a
        // validity test.
        FUZZ_CHECK(QEL_SelectionUtils::intersectReferences(references, pick, QEL_Line3d(), hit));
        FUZZ_CHECK(sameBits(hit, pick) || (std::isfinite(hit.x) && std::isfinite(hit.y) && std::isfinite(hit.z)));
        break;
    }
    }
    return 0;
}
