// Maximum distances between curves (planar, space, a surface curve against a planar curve), from a
// curve to a plane or a surface, and between surfaces, from the fuzzer's bytes. Null or invalid
// geometry, unusable samples and starts that are not numbers give the failure values (the unset
// distance, unset points and parameters, ranges untouched); a found distance (set parameters) is
// finite, not negative and the distance of the returned pair, even when it happens to equal the
// unset value; the local forms keep their parameters in the ranges they hand back.
#include "FuzzMaxDistances.h"
#include "qel/foundation/ListOfNumbers.h"
#include "qel/math/Interval.h"
#include "qel/math/Plane.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/surfacecurves/CurveOnSurface3d.h"
#include "qel/utils/ConstructionUtils.h"
#include "qel/utils/DistUtils.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

using DU = QEL_DistUtils;
using namespace fuzz_max;

// The three forms of a curve pair.
template <class C1, class C2, class P, class Points>
void curvePair(FuzzInput& in, C1 const& c1, C2 const& c2)
{
    // Validity is settled before any call, so each form below knows in advance whether the failure
    // values are required or a found pair is possible.
    const bool ok = valid(c1) && valid(c2);
    P p1, p2;
    // The parameters start at 0, which is not the unset value, so a call that fails must write the
    // unset value itself to be seen as failed.
    double t1 = 0, t2 = 0;
    // One byte picks the form: 0 searches with optional ranges, 1 works from given samples, 2
    // starts locally from given parameters. A byte of 7 gives 7 % 3 = 1, the sample form.
    const uint8_t form = in.byte() % 3;
    if (form == 0) {
        // Both ranges are decoded before the choice to pass them, so the bytes that follow keep
        // their meaning even when a null pointer replaces a range.
        const QEL_Interval r1 = decodeRange(in), r2 = decodeRange(in);
        const bool use1 = in.byte() % 2 == 0, use2 = in.byte() % 2 == 0;
        const double d = DU::evalMaxDist(c1, c2, &p1, &p2, &t1, &t2, use1 ? &r1 : nullptr, use2 ? &r2 : nullptr);
        // Bad curves must give the failure values. Good curves may still end without a pair, and
        // this form then accepts an unset t1 without looking at d.
        if (!ok)
            checkFailed(d, p1, p2, t1, t2);
        else if (!isUnset(t1))
            checkFound(d, p1, p2);
    } else if (form == 1) {
        QEL_ListOfDouble par1, par2;
        Points pts1, pts2;
        curveSamples(in, c1, par1, pts1);
        curveSamples(in, c2, par2, pts2);
        // Samples count as usable when both lists are non-empty and there is one point per
        // parameter; three parameters with two points must fail even on valid curves.
        const bool usable = ok && par1.size() > 0 && par2.size() > 0 && pts1.size() == par1.size() &&
                            pts2.size() == par2.size();
        const double d = DU::evalMaxDist(c1, c2, par1, par2, pts1, pts2, &p1, &p2, &t1, &t2);
        if (!usable)
            checkFailed(d, p1, p2, t1, t2);
        else if (!isUnset(t1))
            checkFound(d, p1, p2);
    } else {
        const double s1 = value(in), s2 = value(in);
        QEL_Interval r1 = decodeRange(in), r2 = decodeRange(in);
        // The local form takes its ranges by reference and may change them, so copies are kept to
        // prove that a failure left them alone.
        const QEL_Interval k1 = r1, k2 = r2;
        const double d = DU::evalMaxDist(c1, c2, s1, s2, r1, r2, &p1, &p2, &t1, &t2);
        // There is no else after this check: a failing input goes on to the unset branch below,
        // where its ranges are compared with the copies as well.
        if (!ok || !std::isfinite(s1) || !std::isfinite(s2))
            checkFailed(d, p1, p2, t1, t2);
        if (isUnset(t1)) {
            FUZZ_CHECK(d == QEL_UNSET);
            FUZZ_CHECK(same(r1, k1) && same(r2, k2));
        } else {
            checkFound(d, p1, p2);
            // The parameters are tested against the ranges as the call left them, not against the
            // copies, because a caller goes on with the returned ranges.
            FUZZ_CHECK(r1.contains(t1) && r2.contains(t2));
        }
    }
}

void curvePlane(FuzzInput& in, QEL_Curve3d_ptr const& curve)
{
    QEL_Plane plane;
    if (in.byte() % 2 == 0)
        plane = QEL_Plane(decodePoint<QEL_3dPoint>(in), decodePoint<QEL_3dVector>(in));
    else
        plane.setOrigin(decodePoint<QEL_3dPoint>(in));
    // ok and broken are not opposites. A finite origin that moderate() rejects makes both false:
    // the call need not fail, and its distance is not compared with the plane's own, where
    // rounding could dominate.
    const bool ok = valid(curve) && plane.isValid() && moderate(plane.getOrigin());
    const bool broken = !valid(curve) || !plane.isValid() || !std::isfinite(plane.getOrigin()[0]) ||
                        !std::isfinite(plane.getOrigin()[1]) || !std::isfinite(plane.getOrigin()[2]);
    QEL_3dPoint p;
    double t = 0;
    const uint8_t form = in.byte() % 3;
    // The distance is declared outside the branches because the checks after them apply to all
    // three forms.
    double d = 0;
    if (form == 0) {
        d = DU::evalMaxDist(curve, plane, &p, &t);
    } else if (form == 1) {
        QEL_ListOfDouble par;
        ListOfQEL_3dPoint pts;
        curveSamples(in, curve, par, pts);
        d = DU::evalMaxDist(curve, plane, par, pts, &p, &t);
        // Sample lists that are empty or differ in length must fail even when curve and plane are
        // good, a case that broken below does not cover.
        if (par.size() == 0 || pts.size() != par.size())
            FUZZ_CHECK(d == QEL_UNSET && isUnset(p) && t == QEL_UNSET);
    } else {
        const double s = value(in);
        QEL_Interval r = decodeRange(in);
        const QEL_Interval k = r;
        d = DU::evalMaxDist(curve, plane, s, r, &p, &t);
        if (t == QEL_UNSET)
            FUZZ_CHECK(same(r, k));
        else
            FUZZ_CHECK(r.contains(t));
    }
    if (broken)
        FUZZ_CHECK(d == QEL_UNSET && isUnset(p) && t == QEL_UNSET);
    // Unlike the pair forms, a plane gives back one point, so the distance is checked against the
    // plane's own distance to that point.
    if (t != QEL_UNSET) {
        FUZZ_CHECK(std::isfinite(d) && d >= 0.0);
        // The tolerance grows with the distance: 1e-9 at d = 0, about 1e-6 at d = 1000. Large
        // values are left out, and for them the finite, non-negative check above is all that
        // applies.
        if (ok && moderate(p) && d < 1e6)
            FUZZ_CHECK(std::fabs(d - plane.getDistanceTo(p)) <= 1e-9 * (1 + d));
    }
}

void curveSurface(FuzzInput& in, QEL_Curve3d_ptr const& curve, QEL_Surface3d_ptr const& surface)
{
    const bool ok = valid(curve) && valid(surface);
    QEL_3dPoint p, q;
    double t = 0;
    QEL_2dPoint uv;
    const uint8_t form = in.byte() % 3;
    if (form == 0) {
        const double d = DU::evalMaxDist(curve, surface, &p, &q, &t, &uv);
        if (!ok)
            checkFailed(d, p, q, t, uv);
        else if (!isUnset(t))
            checkFound(d, p, q);
    } else if (form == 1) {
        QEL_ListOfDouble par, u, v;
        ListOfQEL_3dPoint pts;
        MatrixOfQEL_3dPoint net;
        curveSamples(in, curve, par, pts);
        surfaceSamples(in, surface, u, v, net);
        // Without an interior foot and a border sample the outputs keep what they held.
        p = q = QEL_3dPoint::Unset;
        // Without this reset t would still hold 0 from its declaration, and untouched outputs
        // would be taken for a found pair.
        t = QEL_UNSET;
        uv = QEL_2dPoint::Unset;
        // The net has one row per u and one column per v: four u and three v values need a 4 by 3
        // net, and a 3 by 4 one must be refused.
        const bool usable = ok && par.size() > 0 && pts.size() == par.size() && u.size() > 0 && v.size() > 0 &&
                            net.rowCount() == u.size() && net.columnCount() == v.size();
        const double d = DU::evalMaxDist(curve, surface, par, u, v, pts, net, &p, &q, &t, &uv);
        if (!usable)
            checkFailed(d, p, q, t, uv);
        else if (!isUnset(t))
            checkFound(d, p, q);
    } else {
        const double s = value(in);
        const QEL_2dPoint w = decodePoint<QEL_2dPoint>(in);
        QEL_Interval r = decodeRange(in), U = decodeRange(in), V = decodeRange(in);
        const QEL_Interval kr = r, kU = U, kV = V;
        const double d = DU::evalMaxDist(curve, surface, s, w, r, U, V, &p, &q, &t, &uv);
        // One coordinate of the surface start that is not finite is enough to require failure,
        // whatever the curve start is.
        if (!ok || !std::isfinite(s) || !std::isfinite(w[0]) || !std::isfinite(w[1]))
            checkFailed(d, p, q, t, uv);
        if (isUnset(t)) {
            FUZZ_CHECK(d == QEL_UNSET);
            FUZZ_CHECK(same(r, kr) && same(U, kU) && same(V, kV));
        } else {
            checkFound(d, p, q);
            // The first surface parameter belongs to U and the second to V, both as returned by
            // the call.
            FUZZ_CHECK(r.contains(t) && U.contains(uv[0]) && V.contains(uv[1]));
        }
    }
}

void surfacePair(FuzzInput& in, QEL_Surface3d_ptr const& s1, QEL_Surface3d_ptr const& s2)
{
    const bool ok = valid(s1) && valid(s2);
    QEL_3dPoint p1, p2;
    QEL_2dPoint uv1, uv2;
    const uint8_t form = in.byte() % 3;
    if (form == 0) {
        const double d = DU::evalMaxDist(s1, s2, &p1, &p2, &uv1, &uv2);
        // Surface pairs have no curve parameter, so the first surface's parameter point tells
        // whether a pair was found.
        if (!ok)
            checkFailed(d, p1, p2, uv1, uv2);
        else if (!isUnset(uv1))
            checkFound(d, p1, p2);
    } else if (form == 1) {
        QEL_ListOfDouble u1, v1, u2, v2;
        MatrixOfQEL_3dPoint n1, n2;
        surfaceSamples(in, s1, u1, v1, n1);
        surfaceSamples(in, s2, u2, v2, n2);
        const bool usable = ok && u1.size() > 0 && v1.size() > 0 && n1.rowCount() == u1.size() &&
                            n1.columnCount() == v1.size() && u2.size() > 0 && v2.size() > 0 &&
                            n2.rowCount() == u2.size() && n2.columnCount() == v2.size();
        const double d = DU::evalMaxDist(s1, s2, u1, v1, u2, v2, n1, n2, &p1, &p2, &uv1, &uv2);
        if (!usable)
            checkFailed(d, p1, p2, uv1, uv2);
        else if (!isUnset(uv1))
            checkFound(d, p1, p2);
    } else {
        const QEL_2dPoint w1 = decodePoint<QEL_2dPoint>(in), w2 = decodePoint<QEL_2dPoint>(in);
        QEL_Interval U1 = decodeRange(in), V1 = decodeRange(in), U2 = decodeRange(in), V2 = decodeRange(in);
        // The copies keep the order U1, V1, U2, V2, which the indices in the comparison below rely
        // on.
        const QEL_Interval k[4] = {U1, V1, U2, V2};
        const double d = DU::evalMaxDist(s1, s2, w1, w2, U1, V1, U2, V2, &p1, &p2, &uv1, &uv2);
        if (!ok || !std::isfinite(w1[0]) || !std::isfinite(w1[1]) || !std::isfinite(w2[0]) || !std::isfinite(w2[1]))
            checkFailed(d, p1, p2, uv1, uv2);
        if (isUnset(uv1)) {
            FUZZ_CHECK(d == QEL_UNSET);
            FUZZ_CHECK(same(U1, k[0]) && same(V1, k[1]) && same(U2, k[2]) && same(V2, k[3]));
        } else {
            checkFound(d, p1, p2);
            FUZZ_CHECK(U1.contains(uv1[0]) && V1.contains(uv1[1]) && U2.contains(uv2[0]) && V2.contains(uv2[1]));
        }
    }
}

} // namespace

// The first byte picks the kind of pair, and the same input object then feeds the decoders and the
// chosen check. A first byte of 8 gives 8 % 6 = 2, the surface curve against a planar curve.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    switch (in.byte() % 6) {
    case 0:
        // The point and list types appear in no parameter of curvePair, so they cannot be deduced
        // and the template arguments are spelled out.
        curvePair<QEL_Curve2d_ptr, QEL_Curve2d_ptr, QEL_2dPoint, ListOfQEL_2dPoint>(
            in, decodeCurve<QEL_Curve2d_ptr, QEL_NurbsCurve2d, QEL_2dPoint>(in),
            decodeCurve<QEL_Curve2d_ptr, QEL_NurbsCurve2d, QEL_2dPoint>(in));
        break;
    case 1:
        curvePair<QEL_Curve3d_ptr, QEL_Curve3d_ptr, QEL_3dPoint, ListOfQEL_3dPoint>(
            in, decodeCurve<QEL_Curve3d_ptr, QEL_NurbsCurve3d, QEL_3dPoint>(in),
            decodeCurve<QEL_Curve3d_ptr, QEL_NurbsCurve3d, QEL_3dPoint>(in));
        break;
    case 2: {
        const QEL_Curve2d_ptr trace = decodeCurve<QEL_Curve2d_ptr, QEL_NurbsCurve2d, QEL_2dPoint>(in);
        const QEL_Surface3d_ptr surface = decodeSurface(in);
        QEL_SurfaceCurve_ptr curve;
        // A byte divisible by 4 leaves the handle empty, so a null surface curve reaches curvePair
        // too.
        if (in.byte() % 4 != 0)
            curve.Create(new QEL_CurveOnSurface3d(trace, surface, QEL_2dVector::Unset, false));
        // Points and samples are planar for both curves here, although the first one is built on a
        // surface.
        curvePair<QEL_SurfaceCurve_ptr, QEL_Curve2d_ptr, QEL_2dPoint, ListOfQEL_2dPoint>(
            in, curve, decodeCurve<QEL_Curve2d_ptr, QEL_NurbsCurve2d, QEL_2dPoint>(in));
        break;
    }
    case 3:
        curvePlane(in, decodeCurve<QEL_Curve3d_ptr, QEL_NurbsCurve3d, QEL_3dPoint>(in));
        break;
    case 4: {
        // The curve is decoded into a local first, which puts its bytes ahead of the surface's;
        // C++ leaves the order of evaluating two arguments open.
        const QEL_Curve3d_ptr curve = decodeCurve<QEL_Curve3d_ptr, QEL_NurbsCurve3d, QEL_3dPoint>(in);
        curveSurface(in, curve, decodeSurface(in));
        break;
    }
    default: {
        const QEL_Surface3d_ptr s1 = decodeSurface(in);
        surfacePair(in, s1, decodeSurface(in));
        break;
    }
    }
    // libFuzzer expects 0 from a normal run; wrong results are reported through the checks, not
    // through this value.
    return 0;
}
