// Minimum distances between curves (planar, space, a surface curve against a planar curve) and
// their lists, from a curve to a surface, face or face set, between surfaces and between faces
// and surfaces, and the rough pair search, from the fuzzer's bytes. Null or invalid geometry,
// unusable samples and starts that are not numbers give the failure values (the unset distance,
// unset points and parameters, ranges untouched); a found distance is finite, not negative and
// the distance of the returned pair; the local forms keep their parameters in the ranges they
// hand back; the rough search ends for any counts and tolerances, false only for null counts or
// tolerances and unusable geometry, and a pair it writes is its distance apart.

// The pairs found on moderate NURBS geometry are stationary in their ranges, one-sidedly (see
// FuzzFootChecks.h; QEL_FUZZ_STATIONARITY=0 turns that check off).
#include "FuzzFootChecks.h"
#include "FuzzMaxDistances.h"
#include "qel/curves/PolylineCurve2d.h"
#include "qel/foundation/ListOfNumbers.h"
#include "qel/math/Interval.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/surfacecurves/CurveOnSurface3d.h"
#include "qel/topology/Face.h"
#include "qel/topology/MultiFace.h"
#include "qel/utils/ConstructionUtils.h"
#include "qel/utils/DistUtils.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace {

using DU = QEL_DistUtils;
using namespace fuzz_max;

// The value the distance functions leave in a loop or face index when there is none. The cast
// wraps round to the second largest size_t, which no real index reaches.
constexpr size_t NO_INDEX = size_t(-2);

// P is the point type both curves share and Points its list. The first byte picks one of five
// forms: the whole domains (0), start samples (1), start samples with a list of results (3), a
// list without samples (4), or local ranges (2). For usable input an unset t1 is accepted as
// "nothing found".
template <class C1, class C2, class P, class Points>
void curvePair(FuzzInput& in, C1 const& c1, C2 const& c2)
{
    const bool ok = valid(c1) && valid(c2);
    P p1, p2;
    // They start at 0, not at the unset value, so isUnset() below is true just when the call
    // itself has written the unset parameter.
    double t1 = 0, t2 = 0;
    const uint8_t form = in.byte() % 5;
    if (form == 0) {
        const double d = DU::evalMinDist(c1, c2, &p1, &p2, &t1, &t2);
        if (!ok)
            checkFailed(d, p1, p2, t1, t2);
        else if (!isUnset(t1)) {
            checkFound(d, p1, p2);
            fuzz_feet::checkCurvePair("global curve pair", c1, c2, t1, t2, c1->getDomain(), c2->getDomain(), p1, p2);
        }
    } else if (form == 1 || form == 3) {
        QEL_ListOfDouble par1, par2;
        Points pts1, pts2;
        curveSamples(in, c1, par1, pts1);
        curveSamples(in, c2, par2, pts2);
        // Each parameter needs its point, but the two curves may have different numbers of
        // samples: 5 and 5 against 3 and 3 is usable, 5 parameters with 4 points is not.
        const bool usable = ok && par1.size() > 0 && par2.size() > 0 && pts1.size() == par1.size() &&
                            pts2.size() == par2.size();
        if (form == 1) {
            const double d = DU::evalMinDist(c1, c2, par1, par2, pts1, pts2, &p1, &p2, &t1, &t2);
            if (!usable)
                checkFailed(d, p1, p2, t1, t2);
            else if (!isUnset(t1)) {
                checkFound(d, p1, p2);
                fuzz_feet::checkCurvePair("sampled curve pair", c1, c2, t1, t2, c1->getDomain(), c2->getDomain(),
                                           p1, p2);
            }
            return;
        }
        QEL_ListOfDouble dists, s1, s2;
        Points q1, q2;
        // An entry from before the call. The count must match the list afterwards, so results
        // appended behind it would show: 2 pairs found would leave a size of 3.
        dists.Append(1.0);
        const size_t n = DU::evalMinDists(c1, c2, par1, par2, pts1, pts2, dists, &q1, &q2, &s1, &s2);
        FUZZ_CHECK(n == dists.size() && n == q1.size() && n == q2.size() && n == s1.size() && n == s2.size());
        if (!usable)
            FUZZ_CHECK(n == 0);
        for (size_t k = 0; k < n; ++k) {
            checkFound(dists[k], q1[k], q2[k]);
            fuzz_feet::checkCurvePair("listed curve pair", c1, c2, s1[k], s2[k], c1->getDomain(), c2->getDomain(),
                                       q1[k], q2[k]);
        }
    } else if (form == 4) {
        QEL_ListOfDouble dists;
        Points q1;
        // Null arguments ask for no second points and no parameters, so the pairs cannot be
        // rebuilt here and the distances alone are checked.
        const size_t n = DU::evalMinDists(c1, c2, dists, &q1, nullptr, nullptr, nullptr);
        FUZZ_CHECK(n == dists.size() && n == q1.size());
        if (!ok)
            FUZZ_CHECK(n == 0);
        for (size_t k = 0; k < n; ++k)
            FUZZ_CHECK(std::isfinite(dists[k]) && dists[k] >= 0.0);
    } else {
        const double s1 = value(in), s2 = value(in);
        QEL_Interval r1 = decodeRange(in), r2 = decodeRange(in);
        const QEL_Interval k1 = r1, k2 = r2;
        const double d = DU::evalMinDist(c1, c2, s1, s2, r1, r2, &p1, &p2, &t1, &t2);
        if (!ok || !std::isfinite(s1) || !std::isfinite(s2))
            checkFailed(d, p1, p2, t1, t2);
        // Not an else of the check above: after a refused call this branch also confirms that the
        // distance is unset and both ranges kept their values.
        if (isUnset(t1)) {
            FUZZ_CHECK(d == QEL_UNSET);
            FUZZ_CHECK(same(r1, k1) && same(r2, k2));
        } else {
            checkFound(d, p1, p2);
            FUZZ_CHECK(r1.contains(t1) && r2.contains(t2));
            // A decoded range may reach beyond the curve's domain. The stationarity check is made
            // against the returned ranges, and just when both lie inside the domains.
            if (c1->getDomain().contains(r1) && c2->getDomain().contains(r2))
                fuzz_feet::checkCurvePair("local curve pair", c1, c2, t1, t2, r1, r2, p1, p2);
        }
    }
}

// Same scheme as curvePair(), with three forms and no lists of results. The curve parameter t
// alone decides whether a pair counts as found, so the tested call must set it on success and
// unset it on failure.
void curveSurface(FuzzInput& in, QEL_Curve3d_ptr const& curve, QEL_Surface3d_ptr const& surface)
{
    const bool ok = valid(curve) && valid(surface);
    QEL_3dPoint p, q;
    double t = 0;
    QEL_2dPoint uv;
    const uint8_t form = in.byte() % 3;
    if (form == 0) {
        const double d = DU::evalMinDist(curve, surface, &p, &q, &t, &uv);
        if (!ok)
            checkFailed(d, p, q, t, uv);
        else if (!isUnset(t)) {
            checkFound(d, p, q);
            fuzz_feet::checkCurveSurfacePair("global curve-surface pair", curve, surface, t, uv, curve->getDomain(),
                                             surface->getDomain(QEL_PARAM_U), surface->getDomain(QEL_PARAM_V), p, q);
        }
    } else if (form == 1) {
        QEL_ListOfDouble par, u, v;
        ListOfQEL_3dPoint pts;
        MatrixOfQEL_3dPoint net;
        curveSamples(in, curve, par, pts);
        surfaceSamples(in, surface, u, v, net);
        // Rows of the net go with u and columns with v: 5 values of u and 3 of v need a net of 5
        // by 3, and a net of 3 by 5 is not usable.
        const bool usable = ok && par.size() > 0 && pts.size() == par.size() && u.size() > 0 && v.size() > 0 &&
                            net.rowCount() == u.size() && net.columnCount() == v.size();
        const double d = DU::evalMinDist(curve, surface, par, u, v, pts, net, &p, &q, &t, &uv);
        // From samples the pair gets the distance checks but not the stationarity check that the
        // sampled curve pair gets above.
        if (!usable)
            checkFailed(d, p, q, t, uv);
        else if (!isUnset(t))
            checkFound(d, p, q);
    } else {
        const double s = value(in);
        const QEL_2dPoint w = decodePoint<QEL_2dPoint>(in);
        QEL_Interval r = decodeRange(in), U = decodeRange(in), V = decodeRange(in);
        const QEL_Interval kr = r, kU = U, kV = V;
        const double d = DU::evalMinDist(curve, surface, s, w, r, U, V, &p, &q, &t, &uv);
        if (!ok || !std::isfinite(s) || !std::isfinite(w[0]) || !std::isfinite(w[1]))
            checkFailed(d, p, q, t, uv);
        if (isUnset(t)) {
            FUZZ_CHECK(d == QEL_UNSET);
            FUZZ_CHECK(same(r, kr) && same(U, kU) && same(V, kV));
        } else {
            checkFound(d, p, q);
            FUZZ_CHECK(r.contains(t) && U.contains(uv[0]) && V.contains(uv[1]));
            if (curve->getDomain().contains(r) && surface->getDomain(QEL_PARAM_U).contains(U) &&
                surface->getDomain(QEL_PARAM_V).contains(V))
                fuzz_feet::checkCurveSurfacePair("local curve-surface pair", curve, surface, t, uv, r, U, V, p, q);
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
        const double d = DU::evalMinDist(s1, s2, &p1, &p2, &uv1, &uv2);
        if (!ok)
            checkFailed(d, p1, p2, uv1, uv2);
        else if (!isUnset(uv1)) {
            checkFound(d, p1, p2);
            fuzz_feet::checkSurfacePair("global surface pair", s1, s2, uv1, uv2, s1->getDomain(QEL_PARAM_U),
                                        s1->getDomain(QEL_PARAM_V), s2->getDomain(QEL_PARAM_U),
                                        s2->getDomain(QEL_PARAM_V), p1, p2);
        }
    } else if (form == 1) {
        QEL_ListOfDouble u1, v1, u2, v2;
        MatrixOfQEL_3dPoint n1, n2;
        surfaceSamples(in, s1, u1, v1, n1);
        surfaceSamples(in, s2, u2, v2, n2);
        const bool usable = ok && u1.size() > 0 && v1.size() > 0 && n1.rowCount() == u1.size() &&
                            n1.columnCount() == v1.size() && u2.size() > 0 && v2.size() > 0 &&
                            n2.rowCount() == u2.size() && n2.columnCount() == v2.size();
        const double d = DU::evalMinDist(s1, s2, u1, v1, u2, v2, n1, n2, &p1, &p2, &uv1, &uv2);
        if (!usable)
            checkFailed(d, p1, p2, uv1, uv2);
        else if (!isUnset(uv1))
            checkFound(d, p1, p2);
    } else {
        const QEL_2dPoint w1 = decodePoint<QEL_2dPoint>(in), w2 = decodePoint<QEL_2dPoint>(in);
        QEL_Interval U1 = decodeRange(in), V1 = decodeRange(in), U2 = decodeRange(in), V2 = decodeRange(in);
        // Kept in the order of the arguments, U and V of s1, then U and V of s2; the comparison
        // below relies on it.
        const QEL_Interval k[4] = {U1, V1, U2, V2};
        const double d = DU::evalMinDist(s1, s2, w1, w2, U1, V1, U2, V2, &p1, &p2, &uv1, &uv2);
        if (!ok || !std::isfinite(w1[0]) || !std::isfinite(w1[1]) || !std::isfinite(w2[0]) || !std::isfinite(w2[1]))
            checkFailed(d, p1, p2, uv1, uv2);
        if (isUnset(uv1)) {
            FUZZ_CHECK(d == QEL_UNSET);
            FUZZ_CHECK(same(U1, k[0]) && same(V1, k[1]) && same(U2, k[2]) && same(V2, k[3]));
        } else {
            checkFound(d, p1, p2);
            FUZZ_CHECK(U1.contains(uv1[0]) && V1.contains(uv1[1]) && U2.contains(uv2[0]) && V2.contains(uv2[1]));
            if (s1->getDomain(QEL_PARAM_U).contains(U1) && s1->getDomain(QEL_PARAM_V).contains(V1) &&
                s2->getDomain(QEL_PARAM_U).contains(U2) && s2->getDomain(QEL_PARAM_V).contains(V2))
                fuzz_feet::checkSurfacePair("local surface pair", s1, s2, uv1, uv2, U1, V1, U2, V2, p1, p2);
        }
    }
}

// The rectangle between two fractions of each domain direction as a loop of four segments,
// counter-clockwise (an outer loop) or clockwise (a hole).
ListOfQEL_Curve2d_ptr rectangle(FuzzInput& in, QEL_Surface3d_ptr const& surface, bool hole)
{
    const QEL_Interval U = surface->getDomain(QEL_PARAM_U), V = surface->getDomain(QEL_PARAM_V);
    // A byte of 0 gives the start of the domain and 255 its end. The fractions are not sorted, so
    // u0 may equal or exceed u1 and the loop may collapse or turn the other way; faces() asks
    // isValid() before it expects a result.
    const double u0 = U.getValueAtBarycentricCoordinate(in.byte() / 255.0),
                 u1 = U.getValueAtBarycentricCoordinate(in.byte() / 255.0),
                 v0 = V.getValueAtBarycentricCoordinate(in.byte() / 255.0),
                 v1 = V.getValueAtBarycentricCoordinate(in.byte() / 255.0);
    QEL_2dPoint c[4] = {QEL_2dPoint(u0, v0), QEL_2dPoint(u1, v0), QEL_2dPoint(u1, v1), QEL_2dPoint(u0, v1)};
    // Exchanging corners 1 and 3 reverses the turn and keeps the first corner: (u0, v0), (u0, v1),
    // (u1, v1), (u1, v0).
    if (hole)
        std::swap(c[1], c[3]);
    ListOfQEL_Curve2d_ptr curves;
    for (int k = 0; k < 4; ++k) {
        QEL_Curve2d_ptr segment;
        segment.Create(new QEL_PolylineCurve2d(c[k], c[(k + 1) % 4], QEL_Interval(0, 1)));
        curves.Append(segment);
    }
    return curves;
}

// A null face, a face on an invalid surface, a trivial face, or one trimmed to a rectangle with
// now and then a hole.
QEL_Face_ptr decodeFace(FuzzInput& in, QEL_Surface3d_ptr const& surface)
{
    QEL_Face_ptr face;
    if (surface.IsNull() || in.byte() % 8 == 0)
        return face;
    face.Create(new QEL_Face(surface));
    // Has to come before the trimming, because rectangle() reads the surface's domain. A face on
    // an invalid surface is returned rather than dropped, so that it reaches the distance
    // functions.
    if (!valid(surface) || in.byte() % 3 == 0)
        return face;
    face->setOuterLoop(rectangle(in, surface, false), false);
    if (in.byte() % 2 == 0)
        face->addLoop(rectangle(in, surface, true));
    return face;
}

void checkFaceResult(double d, QEL_3dPoint const& p1, QEL_3dPoint const& p2, QEL_2dPoint const& uv1,
                     QEL_2dPoint const& uv2, bool ok)
{
    // Unusable input must fail, usable input may. In either case an unset distance has to come
    // with unset points and parameters, not with half a result.
    if (!ok)
        checkFailed(d, p1, p2, uv1, uv2);
    else if (d != QEL_UNSET)
        checkFound(d, p1, p2);
    else
        checkFailed(d, p1, p2, uv1, uv2);
}

void faces(FuzzInput& in, QEL_Curve3d_ptr const& curve, QEL_Surface3d_ptr const& s1, QEL_Surface3d_ptr const& s2)
{
    const QEL_Face_ptr f1 = decodeFace(in, s1), f2 = decodeFace(in, s2);
    // IsValid() asks the pointer and isValid() the face behind it, so the first must stay in
    // front: a null face would be dereferenced otherwise.
    const bool ok1 = f1.IsValid() && f1->isValid(), ok2 = f2.IsValid() && f2->isValid();
    QEL_3dPoint p1, p2;
    QEL_2dPoint uv1, uv2;
    double t = 0;
    switch (in.byte() % 6) {
    case 0: {
        // A start value that differs from NO_INDEX, so the check below proves that a failing call
        // writes the index.
        size_t loop = 7;
        const double d = DU::evalMinDist(curve, f2, &p1, &p2, &t, &uv2, &loop);
        if (!valid(curve) || !ok2 || d == QEL_UNSET) {
            checkFailed(d, p1, p2, t, uv2);
            FUZZ_CHECK(loop == NO_INDEX);
        } else {
            checkFound(d, p1, p2);
            FUZZ_CHECK(loop != NO_INDEX);
        }
        break;
    }
    case 1: {
        QEL_MultiFace_ptr set;
        // The set stays null for an unusable face. It otherwise holds the one face f2, which is
        // why a found face index has to be 0.
        if (ok2)
            set.Create(new QEL_MultiFace(*f2, true));
        size_t face = 7, loop = 7;
        const double d = DU::evalMinDist(curve, set, &p1, &p2, &t, &uv2, &face, &loop);
        if (d == QEL_UNSET) {
            checkFailed(d, p1, p2, t, uv2);
            FUZZ_CHECK(face == NO_INDEX && loop == NO_INDEX);
        } else {
            checkFound(d, p1, p2);
            FUZZ_CHECK(face == 0);
        }
        break;
    }
    case 2:
        checkFaceResult(DU::evalMinDist(f1, f2, &p1, &p2, &uv1, &uv2), p1, p2, uv1, uv2, ok1 && ok2);
        break;
    // This case and the next pass the same face and surface in both orders, so that both overloads
    // are reached.
    case 3:
        checkFaceResult(DU::evalMinDist(f2, s1, &p1, &p2, &uv1, &uv2), p1, p2, uv1, uv2, ok2 && valid(s1));
        break;
    case 4:
        checkFaceResult(DU::evalMinDist(s1, f2, &p1, &p2, &uv1, &uv2), p1, p2, uv1, uv2, ok2 && valid(s1));
        break;
    default: {
        // Any counts and tolerances, now and then none.
        size_t counts[2];
        double tol1[2], tol2[2];
        // One draw in four takes one of the three largest values of size_t, where adding to a
        // count or multiplying two of them can wrap; the others run from 0 to 39.
        for (size_t& c : counts)
            c = in.byte() % 4 == 0 ? size_t(-1) - in.index(3) : in.index(40);
        // The braces list pointers to the two arrays, so the loop fills tol1 and tol2 themselves.
        // About two draws in three give 0 to 0.255, the rest whatever number the input holds.
        for (double* tol : {tol1, tol2})
            for (int k = 0; k < 2; ++k)
                tol[k] = in.byte() % 3 == 0 ? in.number() : in.byte() / 1000.0;
        const uint8_t nulls = in.byte() % 8;
        const QEL_Geometry3d_ptr g = in.byte() % 2 == 0 ? QEL_Geometry3d_ptr(s1) : QEL_Geometry3d_ptr(f1);
        const bool gOk = in.byte() % 2 == 0;
        QEL_Interval R[4];
        for (QEL_Interval& r : R)
            r = gOk ? QEL_Interval(0, 1) : decodeRange(in);
        // Values that mark "not written": a distance is never negative, so a d still at -7 shows
        // that no pair was stored.
        double d = -7;
        p1 = p2 = QEL_3dPoint(7, 7, 7);
        const bool done = DU::findClosestPointPairRough(g, f2, R[0], R[1], R[2], R[3], p1, p2, &uv1, &uv2, &d,
                                                        nulls == 0 ? nullptr : counts, nulls == 1 ? nullptr : tol1,
                                                        nulls == 2 ? nullptr : tol2);
        if (nulls <= 2 || !ok2 || g.IsNull() || !g->isValid())
            FUZZ_CHECK(!done);
        // A search may return true and yet have no pair to give; the points then have to be
        // untouched, just as after false.
        if (!done || d == -7) {
            FUZZ_CHECK(d == -7 && p1 == QEL_3dPoint(7, 7, 7));
        } else {
            FUZZ_CHECK(std::isfinite(d) && d >= 0.0);
            // The allowance grows with the distance: 1e-9 at d = 0, about 1e-6 at d = 1000. Points
            // that are not moderate are left out, as rounding in large coordinates could exceed
            // it.
            if (moderate(p1) && moderate(p2) && d < 1e6)
                FUZZ_CHECK(std::fabs(d - p1.Dist(p2)) <= 1e-9 * (1 + d));
        }
        break;
    }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    // This byte and those that follow are read in sequence, so an extra read or another modulus
    // gives saved inputs a different meaning from there on.
    switch (in.byte() % 6) {
    case 0:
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
        // In one case of four the surface curve stays null; otherwise trace and surface go in as
        // decoded, with no check before.
        if (in.byte() % 4 != 0)
            curve.Create(new QEL_CurveOnSurface3d(trace, surface, QEL_2dVector::Unset, false));
        curvePair<QEL_SurfaceCurve_ptr, QEL_Curve2d_ptr, QEL_2dPoint, ListOfQEL_2dPoint>(
            in, curve, decodeCurve<QEL_Curve2d_ptr, QEL_NurbsCurve2d, QEL_2dPoint>(in));
        break;
    }
    case 3: {
        // Read in a statement of its own, the curve takes its bytes before the surface; inside one
        // argument list C++ leaves the order open.
        const QEL_Curve3d_ptr curve = decodeCurve<QEL_Curve3d_ptr, QEL_NurbsCurve3d, QEL_3dPoint>(in);
        curveSurface(in, curve, decodeSurface(in));
        break;
    }
    case 4: {
        const QEL_Surface3d_ptr s1 = decodeSurface(in);
        surfacePair(in, s1, decodeSurface(in));
        break;
    }
    default: {
        const QEL_Curve3d_ptr curve = decodeCurve<QEL_Curve3d_ptr, QEL_NurbsCurve3d, QEL_3dPoint>(in);
        // s1 is used twice in faces(), as the base of f1 and as a bare surface; the second surface
        // is used just through f2.
        const QEL_Surface3d_ptr s1 = decodeSurface(in);
        faces(in, curve, s1, decodeSurface(in));
        break;
    }
    }
    return 0;
}
