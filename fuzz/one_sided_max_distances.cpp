// One-sided maximum distances from a curve to a curve, from a curve to a surface, face or face
// set, and between surfaces, faces and face sets, from the fuzzer's bytes. Null, invalid or
// wrong-kind objects and starts that are not numbers give the failure values (the unset distance,
// unset points and parameters, ranges untouched); a found distance is finite, not negative and
// that of the returned pair, and the first object's parameters lie in the ranges handed back.
#include "FuzzMaxDistances.h"
#include "qel/curves/PolylineCurve2d.h"
#include "qel/geometry/Geometry3d.h"
#include "qel/topology/Face.h"
#include "qel/topology/MultiFace.h"
#include "qel/utils/DistUtils.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace {

using DU = QEL_DistUtils;
using namespace fuzz_max;

// The closed polygon through the corners, as a loop's curves.
ListOfQEL_Curve2d_ptr polygon(QEL_2dPoint const* corners, size_t n)
{
    ListOfQEL_Curve2d_ptr curves;
    for (size_t i = 0; i < n; ++i) {
        QEL_Curve2d_ptr c;
        c.Create(new QEL_PolylineCurve2d(corners[i], corners[(i + 1) % n], QEL_Interval(0, 1)));
        curves.Append(c);
    }
    return curves;
}

// A face on the surface trimmed by a box of its domain (its corners in either turn), now and
// then with a hole; the face may be invalid.
QEL_Face_ptr decodeFace(FuzzInput& in, QEL_Surface3d_ptr const& surface)
{
    QEL_Face_ptr face;
    face.Create(new QEL_Face(surface));
    if (!valid(surface))
        return face;
    const QEL_Interval U = surface->getDomain(QEL_PARAM_U), V = surface->getDomain(QEL_PARAM_V);
    auto at = [&](double fu, double fv) { return QEL_2dPoint(U[0] + fu * (U[1] - U[0]), V[0] + fv * (V[1] - V[0])); };
    const double a = in.byte() / 512.0, b = 1.0 - in.byte() / 512.0;
    QEL_2dPoint outer[4] = {at(a, a), at(b, a), at(b, b), at(a, b)};
    if (in.byte() % 8 == 0)
        std::swap(outer[1], outer[3]);
    face->setOuterLoop(polygon(outer, 4), in.byte() % 4 == 0);
    if (in.byte() % 3 == 0) {
        const double c = 0.3 + in.byte() / 2048.0, d = 0.7 - in.byte() / 2048.0;
        const QEL_2dPoint hole[4] = {at(c, c), at(c, d), at(d, d), at(d, c)};
        face->addLoop(polygon(hole, 4));
    }
    return face;
}

// A surface, a face or face set on it, a curve, or nothing.
QEL_Geometry3d_ptr decodeObject(FuzzInput& in)
{
    const uint8_t kind = in.byte() % 8;
    if (kind == 0)
        return QEL_Geometry3d_ptr();
    if (kind == 1)
        return QEL_Geometry3d_ptr(decodeCurve<QEL_Curve3d_ptr, QEL_NurbsCurve3d, QEL_3dPoint>(in));
    const QEL_Surface3d_ptr surface = decodeSurface(in);
    if (kind < 5)
        return QEL_Geometry3d_ptr(surface);
    const QEL_Face_ptr face = decodeFace(in, surface);
    if (kind < 7)
        return QEL_Geometry3d_ptr(face);
    QEL_MultiFace_ptr faces;
    faces.Create(new QEL_MultiFace(*face, true));
    return QEL_Geometry3d_ptr(faces);
}

// Whether the object may be searched: valid and of one of the three kinds.
bool surfaceLike(QEL_Geometry3d_ptr const& g)
{
    return valid(g) && (g->IsAKindOf(QEL_Surface3d::ClassName()) || g->IsAKindOf(QEL_Face::ClassName()) ||
                        g->IsAKindOf(QEL_MultiFace::ClassName()));
}

bool finite(QEL_2dPoint const& p) { return std::isfinite(p[0]) && std::isfinite(p[1]); }

void curvePair(FuzzInput& in)
{
    const QEL_Curve3d_ptr c1 = decodeCurve<QEL_Curve3d_ptr, QEL_NurbsCurve3d, QEL_3dPoint>(in);
    const QEL_Curve3d_ptr c2 = decodeCurve<QEL_Curve3d_ptr, QEL_NurbsCurve3d, QEL_3dPoint>(in);
    const double s1 = value(in), s2 = value(in);
    QEL_Interval r1 = decodeRange(in), r2 = decodeRange(in);
    const QEL_Interval k1 = r1, k2 = r2;
    QEL_3dPoint p1, p2;
    double t1 = 0, t2 = 0;
    const double d = DU::evalMaxDistAsym(c1, c2, s1, s2, r1, r2, &p1, &p2, &t1, &t2);
    if (!valid(c1) || !valid(c2) || !std::isfinite(s1) || !std::isfinite(s2))
        checkFailed(d, p1, p2, t1, t2);
    if (isUnset(t1)) {
        checkFailed(d, p1, p2, t1, t2);
        FUZZ_CHECK(same(r1, k1) && same(r2, k2));
    } else {
        checkFound(d, p1, p2);
        FUZZ_CHECK(r1.contains(t1));
    }
}

void curveObject(FuzzInput& in)
{
    const QEL_Curve3d_ptr curve = decodeCurve<QEL_Curve3d_ptr, QEL_NurbsCurve3d, QEL_3dPoint>(in);
    const QEL_Geometry3d_ptr object = decodeObject(in);
    const double s = value(in);
    const QEL_2dPoint w = decodePoint<QEL_2dPoint>(in);
    QEL_Interval r = decodeRange(in), U = decodeRange(in), V = decodeRange(in);
    const QEL_Interval kr = r, kU = U, kV = V;
    QEL_3dPoint p, q;
    double t = 0;
    QEL_2dPoint uv;
    const double d = DU::evalMaxDistAsym(curve, object, s, w, r, U, V, &p, &q, &t, &uv);
    if (!valid(curve) || !surfaceLike(object) || !std::isfinite(s) || !finite(w))
        checkFailed(d, p, q, t, uv);
    if (isUnset(t)) {
        checkFailed(d, p, q, t, uv);
        FUZZ_CHECK(same(r, kr) && same(U, kU) && same(V, kV));
    } else {
        checkFound(d, p, q);
        FUZZ_CHECK(r.contains(t));
    }
}

void objectPair(FuzzInput& in)
{
    const QEL_Geometry3d_ptr g1 = decodeObject(in);
    const QEL_Geometry3d_ptr g2 = decodeObject(in);
    const bool ok = surfaceLike(g1) && surfaceLike(g2);
    QEL_3dPoint p1, p2;
    QEL_2dPoint uv1, uv2;
    const uint8_t form = in.byte() % 3;
    if (form == 0) {
        const double d = DU::evalMaxDistAsym(g1, g2, &p1, &p2, &uv1, &uv2);
        if (!ok || isUnset(uv1))
            checkFailed(d, p1, p2, uv1, uv2);
        else
            checkFound(d, p1, p2);
    } else if (form == 1) {
        QEL_ListOfDouble u1, v1, u2, v2;
        MatrixOfQEL_3dPoint n1, n2;
        surfaceSamples(in, g1, u1, v1, n1);
        surfaceSamples(in, g2, u2, v2, n2);
        const bool usable = ok && u1.size() > 0 && v1.size() > 0 && n1.rowCount() == u1.size() &&
                            n1.columnCount() == v1.size() && u2.size() > 0 && v2.size() > 0 &&
                            n2.rowCount() == u2.size() && n2.columnCount() == v2.size();
        const double d = DU::evalMaxDistAsym(g1, g2, u1, v1, u2, v2, n1, n2, &p1, &p2, &uv1, &uv2);
        if (!usable || isUnset(uv1))
            checkFailed(d, p1, p2, uv1, uv2);
        else
            checkFound(d, p1, p2);
    } else {
        const QEL_2dPoint w1 = decodePoint<QEL_2dPoint>(in), w2 = decodePoint<QEL_2dPoint>(in);
        QEL_Interval U1 = decodeRange(in), V1 = decodeRange(in), U2 = decodeRange(in), V2 = decodeRange(in);
        const QEL_Interval k[4] = {U1, V1, U2, V2};
        const double d = DU::evalMaxDistAsym(g1, g2, w1, w2, U1, V1, U2, V2, &p1, &p2, &uv1, &uv2);
        if (!ok || !finite(w1) || !finite(w2))
            checkFailed(d, p1, p2, uv1, uv2);
        if (isUnset(uv1)) {
            checkFailed(d, p1, p2, uv1, uv2);
            FUZZ_CHECK(same(U1, k[0]) && same(V1, k[1]) && same(U2, k[2]) && same(V2, k[3]));
        } else {
            checkFound(d, p1, p2);
            FUZZ_CHECK(U1.contains(uv1[0]) && V1.contains(uv1[1]));
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    switch (in.byte() % 3) {
    case 0:
        curvePair(in);
        break;
    case 1:
        curveObject(in);
        break;
    default:
        objectPair(in);
        break;
    }
    return 0;
}
