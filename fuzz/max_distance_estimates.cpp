// Fast maximum distance estimates and their lists between curves (planar, space, a surface curve
// against a planar curve) and between surfaces, and the mutual projections behind them, from the
// fuzzer's bytes. Every walk and march ends and stays on the other polygon or net; null or
// invalid geometry gives the failure values (the unset value with unset outputs; 0 with emptied
// lists from the sampled list forms, untouched lists from the global ones); -1 from the two-list
// curve form comes with origin points and unset parameters; a found distance is finite, not
// negative and that of its pair; listed curve maxima follow their second parameter at least ten
// snap tolerances apart.
#include "FuzzMaxDistances.h"
#include "qel/surfacecurves/CurveOnSurface3d.h"
#include "qel/utils/DistUtils.h"
#include "qel/utils/detail/MaxDistanceFast.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace {

using DU = QEL_DistUtils;
using namespace fuzz_max;

template <class Points>
Points decodePolygon(FuzzInput& in)
{
    Points pts;
    const size_t n = in.index(12);
    for (size_t i = 0; i < n; ++i)
        pts.Append(decodePoint<typename std::decay<decltype(pts[0])>::type>(in));
    return pts;
}

MatrixOfQEL_3dPoint decodeNet(FuzzInput& in)
{
    MatrixOfQEL_3dPoint net(in.index(9), in.index(9));
    // Now and then a warped net: rows folded back and forth, so that walks may circle.
    const bool tame = in.byte() % 2 == 0;
    for (size_t i = 0; i < net.rowCount(); ++i)
        for (size_t j = 0; j < net.columnCount(); ++j)
            net(i, j) = tame ? QEL_3dPoint(double(i) + value(in) / 8, double(j) + value(in) / 8, value(in) / 4)
                             : decodePoint<QEL_3dPoint>(in);
    return net;
}

// Coordinates whose squares and products stay finite.
template <class Points>
bool moderatePoints(Points const& pts)
{
    for (size_t i = 0; i < pts.size(); ++i)
        if (!moderate(pts[i]))
            return false;
    return true;
}

template <class Points>
void polygons(FuzzInput& in)
{
    const Points a = decodePolygon<Points>(in), b = decodePolygon<Points>(in);
    QEL_ListOfDouble aOnB, bOnA, da, db;
    qel_detail::dist::closestPoints(a, b, in.byte() % 2 == 0, aOnB, bOnA, da, db);
    FUZZ_CHECK(aOnB.size() == a.size() && da.size() == a.size() && bOnA.size() == b.size() && db.size() == b.size());
    if (!moderatePoints(a) || !moderatePoints(b) || a.size() < 2 || b.size() < 2)
        return;
    for (size_t i = 0; i < a.size(); ++i)
        FUZZ_CHECK(aOnB[i] >= 0.0 && aOnB[i] <= double(b.size() - 1) && !(da[i] < 0.0));
    for (size_t j = 0; j < b.size(); ++j)
        FUZZ_CHECK(bOnA[j] >= 0.0 && bOnA[j] <= double(a.size() - 1) && !(db[j] < 0.0));
}

bool moderateNet(MatrixOfQEL_3dPoint const& net)
{
    for (size_t i = 0; i < net.rowCount(); ++i)
        for (size_t j = 0; j < net.columnCount(); ++j)
            if (!moderate(net(i, j)))
                return false;
    return true;
}

void nets(FuzzInput& in)
{
    const MatrixOfQEL_3dPoint a = decodeNet(in), b = decodeNet(in);
    MatrixOfQEL_2dPoint aOnB, bOnA;
    QEL_MatrixOfDouble da, db;
    qel_detail::dist::closestNetPoints(a, b, aOnB, bOnA, da, db);
    FUZZ_CHECK(aOnB.rowCount() == a.rowCount() && aOnB.columnCount() == a.columnCount());
    FUZZ_CHECK(da.rowCount() == a.rowCount() && da.columnCount() == a.columnCount());
    FUZZ_CHECK(bOnA.rowCount() == b.rowCount() && bOnA.columnCount() == b.columnCount());
    FUZZ_CHECK(db.rowCount() == b.rowCount() && db.columnCount() == b.columnCount());
    if (a.rowCount() < 2 || a.columnCount() < 2 || b.rowCount() < 2 || b.columnCount() < 2 ||
        !moderateNet(a) || !moderateNet(b))
        return;
    auto inside = [](MatrixOfQEL_2dPoint const& index, MatrixOfQEL_3dPoint const& other) {
        for (size_t i = 0; i < index.rowCount(); ++i)
            for (size_t j = 0; j < index.columnCount(); ++j) {
                QEL_2dPoint const& x = index(i, j);
                FUZZ_CHECK(x[0] >= 0.0 && x[0] <= double(other.rowCount() - 1));
                FUZZ_CHECK(x[1] >= 0.0 && x[1] <= double(other.columnCount() - 1));
            }
    };
    inside(aOnB, b);
    inside(bOnA, a);
}

template <class P>
bool isOrigin(P const& p)
{
    return p == P::Origin;
}

// The lists of one call: as long as the count, each entry the distance of its pair; curve
// entries follow their second parameter (descending when asked) at least tau apart.
template <class Points, class Params>
void checkLists(size_t n, QEL_ListOfDouble const& d, Points const& p1, Points const& p2, Params const& t2,
                bool curves, bool descending, double tau)
{
    FUZZ_CHECK(d.size() == n && p1.size() == n && p2.size() == n && t2.size() == n);
    for (size_t k = 0; k < n; ++k)
        checkFound(d[k], p1[k], p2[k]);
    if (!curves)
        return;
    for (size_t k = 1; k < n; ++k) {
        const double gap = descending ? t2[k - 1][0] - t2[k][0] : t2[k][0] - t2[k - 1][0];
        FUZZ_CHECK(!(gap < tau));
    }
}

// A parameter list seen as a list of one-coordinate points, for the shared checks.
struct Scalars {
    QEL_ListOfDouble const& list;
    size_t size() const { return list.size(); }
    std::array<double, 1> operator[](size_t k) const { return {list[k]}; }
};

template <class C1, class C2, class P, class Points>
void curvePair(FuzzInput& in, C1 const& c1, C2 const& c2)
{
    const bool ok = valid(c1) && valid(c2);
    const bool opposite = in.byte() % 3 == 0;
    P p1, p2;
    double t1 = 0, t2 = 0;
    QEL_ListOfDouble par1, par2;
    Points pts1, pts2;
    curveSamples(in, c1, par1, pts1);
    curveSamples(in, c2, par2, pts2);
    const uint8_t form = in.byte() % 6;
    if (form < 3) {
        double d = 0;
        if (form == 0)
            d = DU::evalMaxDistFast(c1, c2, opposite, &p1, &p2, &t1, &t2);
        else if (form == 1)
            d = DU::evalMaxDistFast(c1, c2, opposite, par1, par2, pts1, pts2, &p1, &p2, &t1, &t2);
        else
            d = DU::evalMaxDistFast(c1, c2, par1, pts1, pts2, &p1, &p2, &t1, &t2);
        if (!ok)
            checkFailed(d, p1, p2, t1, t2);
        else if (d == -1.0)
            FUZZ_CHECK(form != 2 && isOrigin(p1) && isOrigin(p2) && isUnset(t1) && isUnset(t2));
        else if (isUnset(t1))
            checkFailed(d, p1, p2, t1, t2);
        else
            checkFound(d, p1, p2);
        return;
    }
    QEL_ListOfDouble d, l1, l2;
    Points o1, o2;
    d.Append(1.0);
    l2.Append(1.0);
    size_t n = 0;
    if (form == 3)
        n = DU::evalMaxDistsFast(c1, c2, opposite, d, &o1, &o2, &l1, &l2);
    else if (form == 4)
        n = DU::evalMaxDistsFast(c1, c2, opposite, par1, par2, pts1, pts2, d, &o1, &o2, &l1, &l2);
    else
        n = DU::evalMaxDistsFast(c1, c2, par1, pts1, pts2, d, &o1, &o2, &l1, &l2);
    if (!ok) {
        FUZZ_CHECK(n == 0);
        FUZZ_CHECK(form == 3 ? d.size() == 1 && l2.size() == 1 && o1.size() == 0 : d.size() == 0 && l2.size() == 0);
        return;
    }
    // The descending order belongs to the two-list form; the global form takes it only when it
    // samples each curve on its own, which it always does with the flag set.
    checkLists(n, d, o1, o2, Scalars{l2}, true, opposite && form != 5, 10.0 * c2->getParameterSnapTolerance());
    FUZZ_CHECK(l1.size() == n);
}

void surfacePair(FuzzInput& in, QEL_Surface3d_ptr const& s1, QEL_Surface3d_ptr const& s2)
{
    const bool ok = valid(s1) && valid(s2);
    QEL_ListOfDouble u1, v1, u2, v2;
    MatrixOfQEL_3dPoint n1, n2;
    surfaceSamples(in, s1, u1, v1, n1);
    surfaceSamples(in, s2, u2, v2, n2);
    const bool shared = in.byte() % 2 == 0;
    if (shared && valid(s2))
        QEL_ConstructionUtils::evalNet(s2, u1, v1, n2);
    const uint8_t form = in.byte() % 6;
    if (form < 3) {
        QEL_3dPoint p1, p2;
        QEL_2dPoint uv1, uv2;
        double d = 0;
        if (form == 0)
            d = DU::evalMaxDistFast(s1, s2, &p1, &p2, &uv1, &uv2);
        else if (form == 1)
            d = DU::evalMaxDistFast(s1, s2, u1, v1, u2, v2, n1, n2, &p1, &p2, &uv1, &uv2);
        else
            d = DU::evalMaxDistFast(s1, s2, u1, v1, n1, n2, &p1, &p2, &uv1, &uv2);
        if (!ok || isUnset(uv1))
            checkFailed(d, p1, p2, uv1, uv2);
        else
            checkFound(d, p1, p2);
        return;
    }
    QEL_ListOfDouble d;
    ListOfQEL_3dPoint o1, o2;
    ListOfQEL_2dPoint l1, l2;
    d.Append(1.0);
    l1.Append(QEL_2dPoint(0, 0));
    size_t n = 0;
    if (form == 3)
        n = DU::evalMaxDistsFast(s1, s2, d, &o1, &o2, &l1, &l2);
    else if (form == 4)
        n = DU::evalMaxDistsFast(s1, s2, u1, v1, u2, v2, n1, n2, d, &o1, &o2, &l1, &l2);
    else
        n = DU::evalMaxDistsFast(s1, s2, u1, v1, n1, n2, d, &o1, &o2, &l1, &l2);
    if (!ok) {
        FUZZ_CHECK(n == 0);
        FUZZ_CHECK(form == 3 ? d.size() == 1 && l1.size() == 1 : d.size() == 0 && l1.size() == 0);
        return;
    }
    checkLists(n, d, o1, o2, l2, false, false, 0.0);
    FUZZ_CHECK(l1.size() == n);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    switch (in.byte() % 7) {
    case 0:
        polygons<ListOfQEL_2dPoint>(in);
        break;
    case 1:
        polygons<ListOfQEL_3dPoint>(in);
        break;
    case 2:
        nets(in);
        break;
    case 3:
        curvePair<QEL_Curve2d_ptr, QEL_Curve2d_ptr, QEL_2dPoint, ListOfQEL_2dPoint>(
            in, decodeCurve<QEL_Curve2d_ptr, QEL_NurbsCurve2d, QEL_2dPoint>(in),
            decodeCurve<QEL_Curve2d_ptr, QEL_NurbsCurve2d, QEL_2dPoint>(in));
        break;
    case 4:
        curvePair<QEL_Curve3d_ptr, QEL_Curve3d_ptr, QEL_3dPoint, ListOfQEL_3dPoint>(
            in, decodeCurve<QEL_Curve3d_ptr, QEL_NurbsCurve3d, QEL_3dPoint>(in),
            decodeCurve<QEL_Curve3d_ptr, QEL_NurbsCurve3d, QEL_3dPoint>(in));
        break;
    case 5: {
        const QEL_Curve2d_ptr trace = decodeCurve<QEL_Curve2d_ptr, QEL_NurbsCurve2d, QEL_2dPoint>(in);
        const QEL_Surface3d_ptr surface = decodeSurface(in);
        QEL_SurfaceCurve_ptr curve;
        if (in.byte() % 4 != 0)
            curve.Create(new QEL_CurveOnSurface3d(trace, surface, QEL_2dVector::Unset, false));
        curvePair<QEL_SurfaceCurve_ptr, QEL_Curve2d_ptr, QEL_2dPoint, ListOfQEL_2dPoint>(
            in, curve, decodeCurve<QEL_Curve2d_ptr, QEL_NurbsCurve2d, QEL_2dPoint>(in));
        break;
    }
    default: {
        const QEL_Surface3d_ptr s1 = decodeSurface(in);
        surfacePair(in, s1, decodeSurface(in));
        break;
    }
    }
    return 0;
}
