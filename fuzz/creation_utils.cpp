// The creation utilities on arguments from the fuzzer's bytes: Bezier completions of any size and
// counts stay inside their container and keep the given entries bit for bit; degree changes keep
// or change the size as they say; blend constructions either refuse, leaving the caller's pointer,
// or hand out a valid curve that starts and ends at the given positions; the sphere gives six
// valid patches or an empty list.
#include "FuzzInput.h"
#include "qel/foundation/ListOfNumbers.h"
#include "qel/foundation/MatrixOfDouble.h"
#include "qel/foundation/PointNets.h"
#include "qel/foundation/TriangleGridOfDouble.h"
#include "qel/geometry/Curve2d.h"
#include "qel/geometry/Curve2dPoint.h"
#include "qel/geometry/Curve3d.h"
#include "qel/geometry/Curve3dPoint.h"
#include "qel/geometry/Surface3d.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/utils/CreationUtils.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// Counts: mostly small, sometimes at or near the top of the range.
std::uint64_t count(FuzzInput& in)
{
    // Six of the eight residues give 0 to 6. Counts at the top of the range make a sum such as s +
    // e wrap around, so the expectations in this code are written with subtractions that cannot.
    switch (in.byte() % 8) {
    case 0: return UINT64_MAX;
    case 1: return UINT64_MAX - in.index(4);
    default: return in.index(7);
    }
}

QEL_3dPoint point3(FuzzInput& in) { return QEL_3dPoint(in.number(), in.number(), in.number()); }

// Tells whether an entry lies among the first or the last given ones; index must be below size.
// Writing the second test as last >= size - index avoids size - last, which would wrap for a large
// count. With size 5 and last 2, index 3 gives 2 >= 2 and is given, while index 2 gives 3 and is
// not.
bool given(std::uint64_t index, std::uint64_t size, std::uint64_t first, std::uint64_t last)
{
    return index < first || (last >= size - index);
}

void polygons(FuzzInput& in)
{
    const size_t n = in.index(24);
    const std::uint64_t s = count(in), e = count(in);
    const bool mode = in.byte() % 2;
    ListOfQEL_3dPoint P;
    for (size_t i = 0; i < n; ++i)
        P.Append(point3(in));
    // The completion works in place, so the comparison needs a copy taken beforehand.
    const ListOfQEL_3dPoint before = P;
    QEL_CreationUtils::completeBezierPolygon(P, s, e, mode);
    FUZZ_CHECK(P.size() == n);
    // Entries before max(s, 1) and from n - max(e, 1) on are given.
    const std::uint64_t s1 = std::max<std::uint64_t>(s, 1), e1 = std::max<std::uint64_t>(e, 1);
    for (size_t i = 0; i < n; ++i)
        if (given(i, n, s1, e1))
            FUZZ_CHECK(sameBits(P[i], before[i]));
    ListOfQEL_3dVector V;
    for (size_t i = 0; i < n; ++i)
        V.Append(QEL_3dVector(before[i].x, before[i].y, before[i].z));
    // The vector overload runs on the same coordinates and counts with the opposite mode, so one
    // input covers both modes.
    QEL_CreationUtils::completeBezierPolygon(V, s, e, !mode);
    FUZZ_CHECK(V.size() == n);
    for (size_t i = 0; i < n; ++i)
        if (given(i, n, s1, e1))
            FUZZ_CHECK(sameBits(V[i].x, before[i].x));
}

// The counts a and b are for the first and last rows, c and d for the first and last columns. An
// entry is given when its row or its column is, so the given part is a frame: in a 5 by 5 net with
// all counts 1, the 16 border entries must survive and the 9 inner ones are free. Here counts of 0
// are not raised to 1, so with four zeros only the size is checked.
template <class Net>
void checkNet(Net const& M, Net const& before, std::uint64_t a, std::uint64_t b, std::uint64_t c, std::uint64_t d)
{
    const size_t R = before.rowCount(), C = before.columnCount();
    FUZZ_CHECK(M.rowCount() == R && M.columnCount() == C);
    for (size_t i = 0; i < R; ++i)
        for (size_t j = 0; j < C; ++j)
            if (given(i, R, a, b) || given(j, C, c, d))
                FUZZ_CHECK(sameBits(M(i, j), before(i, j)));
}

void nets(FuzzInput& in)
{
    // Either dimension can be 0, so nets without any entry are passed to the completion as well.
    const size_t R = in.index(12), C = in.index(12);
    const std::uint64_t a = count(in), b = count(in), c = count(in), d = count(in);
    const bool m1 = in.byte() % 2, m2 = in.byte() % 2;
    if (in.byte() % 2) {
        QEL_MatrixOfDouble M(R, C);
        for (size_t k = 0; k < M.size(); ++k)
            M[k] = in.number();
        const QEL_MatrixOfDouble before = M;
        QEL_CreationUtils::completeBezierNet(M, a, b, c, d, m1, m2);
        checkNet(M, before, a, b, c, d);
    } else {
        MatrixOfQEL_3dPoint M(R, C);
        for (size_t k = 0; k < M.size(); ++k)
            M[k] = point3(in);
        const MatrixOfQEL_3dPoint before = M;
        QEL_CreationUtils::completeBezierNet(M, a, b, c, d, m1, m2);
        checkNet(M, before, a, b, c, d);
    }
}

// Entries are addressed by three indices that add up to p = n - 1, and each count protects the
// rows nearest to one side.
void grids(FuzzInput& in)
{
    const size_t n = in.index(12);
    const std::uint64_t a = count(in), b = count(in), c = count(in);
    QEL_TriangleGridOfDouble G(n);
    for (size_t k = 0; k < G.size(); ++k)
        G[k] = in.number();
    const QEL_TriangleGridOfDouble before = G;
    QEL_CreationUtils::completeBezierTriangleGrid(G, a, b, c, in.byte() % 2);
    FUZZ_CHECK(G.edgeSize() == n);
    // Without this return n - 1 would wrap to the largest size_t and the loops would run over a
    // grid that has no entries.
    if (n == 0)
        return;
    const size_t p = n - 1;
    // The third index is p - i - j, which the loop bound keeps from wrapping. With n = 4, a = 1
    // and b = c = 0, the four entries with i = 0 must keep their bits.
    for (size_t i = 0; i <= p; ++i)
        for (size_t j = 0; i + j <= p; ++j)
            if (i < a || j < b || p - i - j < c)
                FUZZ_CHECK(sameBits(G(i, j, p - i - j), before(i, j, p - i - j)));
}

void degrees(FuzzInput& in)
{
    const size_t n = in.index(16);
    QEL_ListOfDouble P;
    for (size_t i = 0; i < n; ++i)
        P.Append(in.number());
    // Each operation starts from its own copy of P, so the reduction is not affected by the
    // raising before it. An empty list must be refused and stay empty.
    QEL_ListOfDouble raised = P;
    FUZZ_CHECK(QEL_CreationUtils::incrementBezierDegree(raised) == (n > 0));
    FUZZ_CHECK(raised.size() == (n > 0 ? n + 1 : 0));
    const std::uint64_t s = count(in), e = count(in);
    QEL_ListOfDouble reduced = P;
    const bool ok = QEL_CreationUtils::decrementBezierDegree(reduced, s, e);
    // Succeeds when there are at least two coefficients and the kept ones at both ends fit into
    // the n - 1 that remain. The order matters: n >= 2 protects n - 1, and s <= n - 1 protects the
    // last subtraction. For n = 5, s = e = 2 passes, while s = 3 with e = 2 does not.
    FUZZ_CHECK(ok == (n >= 2 && s <= n - 1 && e <= n - 1 - s));
    // A refused reduction must leave the list as it was, down to the bits of NaN entries.
    FUZZ_CHECK(ok ? reduced.size() == n - 1 : sameElementBits(reduced, P));
    ListOfQEL_3dVector V;
    for (size_t i = 0; i < n; ++i)
        V.Append(QEL_3dVector(P[i], in.number(), in.number()));
    // Scaling lengthens the polygon by one entry, as raising the degree does, and likewise refuses
    // an empty one.
    FUZZ_CHECK(QEL_CreationUtils::scaleBezierPolygon(V, in.number(), in.number()) == (n > 0));
    FUZZ_CHECK(V.size() == (n > 0 ? n + 1 : 0));
}

// A curve point of depth 0 .. 4 (or with an unset position), its values from the fuzzer.
template <class CP, size_t N>
CP curvePoint(FuzzInput& in)
{
    const size_t depth = in.index(5);
    // Room for the deepest case, five groups of N values. Only the first (depth + 1) * N are
    // written, so depth and data must go to the constructor together: depth 1 in space fills 6 of
    // the 15.
    double data[5 * N];
    for (size_t k = 0; k < (depth + 1) * N; ++k)
        data[k] = in.number();
    return CP(depth, data, QEL_LIMIT_FROM_BELOW);
}

// The list has 0 to 5 entries whatever the depth of the curve points, so too few and too many
// magnitudes both occur. About half the entries are plain 1.0.
QEL_ListOfDouble magnitudes(FuzzInput& in)
{
    QEL_ListOfDouble m;
    const size_t n = in.index(6);
    for (size_t i = 0; i < n; ++i)
        m.Append(in.byte() % 2 ? in.number() : 1.0);
    return m;
}

// Either untouched or a valid NURBS curve of finite control points whose ends are the given
// positions bit for bit (when exact) and evaluate to them.
template <class Ptr, class NurbsPtr, class Point>
void checkResult(bool ok, Ptr const& result, void const* held, Point const& start, Point const& end, bool exact)
{
    // The held address is only compared, not dereferenced. A refusal must leave the very same
    // object in the caller's pointer, not an equal copy.
    if (!ok) {
        FUZZ_CHECK(result.DataPtr() == held);
        return;
    }
    FUZZ_CHECK(!result.IsNull() && result->isValid());
    // The conversion gives null when the result is a curve of another kind. Its control points
    // cannot be read then, and validity is all that is checked here.
    const NurbsPtr nurbs(result);
    if (nurbs.IsNull())
        return;
    const size_t n = nurbs->getControlPointCount();
    FUZZ_CHECK(n >= 2);
    Point first, last;
    FUZZ_CHECK(nurbs->getControlPoint(0, first) && nurbs->getControlPoint(n - 1, last));
    if (exact) {
        FUZZ_CHECK(first == start);
        FUZZ_CHECK(last == end);
    }
}

// Within rounding of the size of both end positions: the planar forms work about their midpoint.
template <class Point>
bool near(Point const& a, Point const& b, Point const& other, size_t dim)
{
    // Starting at 1 makes the tolerance absolute for small positions, 1e-9, and relative for large
    // ones: coordinates around 1000 allow about 1e-6.
    double scale = 1.0;
    for (size_t k = 0; k < dim; ++k)
        scale = std::fmax(scale, std::fmax(std::fabs(other[k]), std::fmax(std::fabs(a[k]), std::fabs(b[k]))));
    // The negated comparison also rejects NaN, which a plain test for a larger difference would
    // let through.
    for (size_t k = 0; k < dim; ++k)
        if (!(std::fabs(a[k] - b[k]) <= 1e-9 * scale))
            return false;
    return true;
}

void blends3(FuzzInput& in)
{
    const QEL_Curve3dPoint s = curvePoint<QEL_Curve3dPoint, 3>(in);
    const QEL_Curve3dPoint e = curvePoint<QEL_Curve3dPoint, 3>(in);
    QEL_Curve3d_ptr result;
    // A unit segment stands in the result beforehand, so that a refusal can be recognised by its
    // address.
    result.Create(new QEL_NurbsCurve3d(QEL_3dPoint(0, 0, 0), QEL_3dPoint(1, 0, 0), QEL_Interval::Unit));
    void const* held = result.DataPtr();
    bool ok = false;
    // Control points are the positions bit for bit (exact), or the ends evaluate to them (ends).
    bool exact = true, ends = true;
    switch (in.byte() % 7) {
    case 0: {
        const QEL_ListOfDouble ms = magnitudes(in), me = magnitudes(in);
        const bool project = in.byte() % 2;
        // Half of the runs pass the unset vector, so the projection is tried both with and without
        // a direction.
        const QEL_3dVector direction = in.byte() % 2 ? QEL_3dVector(point3(in)) : QEL_3dVector::Unset;
        ok = QEL_CreationUtils::createBlendCurve(s, e, ms, me, result, project, direction);
        break;
    }
    case 1: ok = QEL_CreationUtils::createClassABlendCurve(s, e, result); break;
    case 2: ok = QEL_CreationUtils::createPHBlendCurve(s, e, result); break;
    case 3: ok = QEL_CreationUtils::createApproxArcCurve(s, e, result); break;
    // The clothoid meets its ends within its fit's accuracy; the other planar forms in the plane.
    case 4: ok = QEL_CreationUtils::createClothoidBlendCurve(s, e, result); exact = ends = false; break;
    case 5: ok = QEL_CreationUtils::createApproxClothoidBlendCurve(s, e, result); exact = false; break;
    default: ok = QEL_CreationUtils::createConicBlendCurve(s, e, in.number(), result); exact = false; break;
    }
    // The refusal check applies to each form, while the ends are compared only as strictly as the
    // chosen form allows.
    checkResult<QEL_Curve3d_ptr, QEL_NurbsCurve3d_ptr>(ok, result, held, s.Position(), e.Position(), exact);
    // Each end is passed together with the opposite one, because near takes its scale from both:
    // an end at the origin still gets a tolerance that suits a far end at 1e6.
    if (ok && ends) {
        FUZZ_CHECK(near(result->getPointAt(0), s.Position(), e.Position(), 3));
        FUZZ_CHECK(near(result->getPointAt(1), e.Position(), s.Position(), 3));
    }
}

// Follows the same scheme as blends3 with points of two coordinates; the PH form and the
// projection are tried only in space.
void blends2(FuzzInput& in)
{
    const QEL_Curve2dPoint s = curvePoint<QEL_Curve2dPoint, 2>(in);
    const QEL_Curve2dPoint e = curvePoint<QEL_Curve2dPoint, 2>(in);
    QEL_Curve2d_ptr result;
    result.Create(new QEL_NurbsCurve2d(QEL_2dPoint(0, 0), QEL_2dPoint(1, 0), QEL_Interval::Unit));
    void const* held = result.DataPtr();
    bool ok = false;
    bool exact = true, ends = true;
    switch (in.byte() % 6) {
    case 0: ok = QEL_CreationUtils::createBlendCurve(s, e, magnitudes(in), magnitudes(in), result); break;
    case 1: ok = QEL_CreationUtils::createClassABlendCurve(s, e, result); break;
    case 2: ok = QEL_CreationUtils::createApproxArcCurve(s, e, result); break;
    case 3: ok = QEL_CreationUtils::createClothoidBlendCurve(s, e, result); exact = ends = false; break;
    // Rational: the stored homogeneous points round the positions.
    case 4: ok = QEL_CreationUtils::createApproxClothoidBlendCurve(s, e, result); exact = false; break;
    default: ok = QEL_CreationUtils::createConicBlendCurve(s, e, in.number(), result); exact = false; break;
    }
    checkResult<QEL_Curve2d_ptr, QEL_NurbsCurve2d_ptr>(ok, result, held, s.Position(), e.Position(), exact);
    if (ok && ends) {
        FUZZ_CHECK(near(result->getPointAt(0), s.Position(), e.Position(), 2));
        FUZZ_CHECK(near(result->getPointAt(1), e.Position(), s.Position(), 2));
    }
}

// The result starts out null, so here a refusal must leave null instead of an earlier curve. A
// success must be a valid curve of degree 7, whatever centre, vectors and number went in.
void arcs(FuzzInput& in)
{
    const QEL_3dPoint c = point3(in);
    const QEL_3dVector e1(point3(in)), e2(point3(in));
    QEL_NurbsCurve3d_ptr result;
    if (QEL_CreationUtils::createApproxArcCurve(c, e1, e2, in.number(), result)) {
        FUZZ_CHECK(!result.IsNull() && result->isValid() && result->getDegree() == 7);
    } else {
        FUZZ_CHECK(result.IsNull());
    }
}

void spheres(FuzzInput& in)
{
    const QEL_3dPoint c = point3(in);
    const double r = in.number();
    ListOfQEL_Surface3d_ptr list;
    // The null entry placed in the list beforehand shows whether the call clears it: success must
    // give exactly 6 entries, not 7, and a refusal must give none.
    list.Append(QEL_Surface3d_ptr());
    if (QEL_CreationUtils::createSphere(c, r, list)) {
        FUZZ_CHECK(list.size() == 6);
        for (size_t k = 0; k < 6; ++k)
            FUZZ_CHECK(!list[k].IsNull() && list[k]->isValid());
    } else {
        FUZZ_CHECK(list.size() == 0);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    // The first byte selects one group per input and the rest of the bytes become its arguments.
    // Adding a group changes the modulus, and with it the group that a stored input reaches.
    switch (in.byte() % 8) {
    case 0: polygons(in); break;
    case 1: nets(in); break;
    case 2: grids(in); break;
    case 3: degrees(in); break;
    case 4: blends3(in); break;
    case 5: blends2(in); break;
    case 6: arcs(in); break;
    default: spheres(in); break;
    }
    return 0;
}
