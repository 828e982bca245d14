// Connecting, imaging, splitting and subdividing NURBS curves and surfaces, control-vertex
// blending and extrapolation with arbitrary knots, points, weights, parameters, counts, sides and
// factors. Refusals leave curves, surfaces and lists bit for bit as they were; splits of tame
// geometry (finite, moderate data) reproduce the input by evaluation; blend factors lie in [0, 1].
#include "FuzzInput.h"
#include "FuzzKnots.h"
#include "FuzzNurbs.h"
#include "qel/curves/CompositeCurve.h"
#include "qel/curves/Polyline3d.h"
#include "qel/math/2dPoint.h"
#include "qel/math/BoundingBox.h"
#include "qel/math/Plane.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/surfacecurves/CurveOnSurface3d.h"
#include "qel/utils/CVBlendLaw.h"
#include "qel/utils/CVModellingUtils.h"
#include "qel/utils/ExtrapolationUtils.h"
#include "qel/utils/NurbsCurveUtils.h"
#include "qel/utils/NurbsSurfaceUtils.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Chooses one of four drives from the first byte: 3D curves, 2D curves, surfaces or blend factors.
// The curve and surface drives build two operands, sometimes one object under two handles, store
// their state as plain numbers, run one operation and compare the state afterwards. One tame flag
// per drive decides between well-behaved and arbitrary values, and the comparisons by evaluation
// run only when it is set. Operations work through shared handles, so the snapshots must be taken
// before the call. The drives share no state beyond the input they read from.
const QEL_ParamDirection DIRS[3] = {QEL_PARAM_U, QEL_PARAM_V, QEL_PARAM_BOTH};

double value(FuzzInput& in, bool tame) { return fuzzValue(in, tame); }

// A parameter near the domain [0, 1] of tame geometry, or anything.
double parameter(FuzzInput& in, bool tame)
{
    // Byte values map to steps of 1/32: 0 gives -1/32, just before the domain, 1 gives 0 and 33
    // gives exactly 1. A tame run still takes an arbitrary number when the first byte is a
    // multiple of four.
    return tame && in.byte() % 4 != 0 ? static_cast<double>(in.byte() % 34) / 32.0 - 1.0 / 32.0 : in.number();
}

QEL_KnotVector knots(FuzzInput& in, size_t p, size_t n, bool tame)
{
    if (tame)
        return QEL_KnotVector(p, n, QEL_Interval(0.0, 1.0), in.byte() % 4 != 0);
    return makeFuzzKnots(in, p, n);
}

// Point and D must fit together, since fillFuzzCurve writes D coordinates per point. The count is
// at least degree + 1, the fewest control points a curve of that degree can have: degree 4 comes
// with 5 to 9 points.
template <class Curve, class Ptr, class Point, size_t D>
Ptr makeCurve(FuzzInput& in, bool tame)
{
    const size_t p = 1 + in.index(4);
    const size_t n = p + 1 + in.index(5);
    const bool rational = in.byte() % 3 == 0;
    Ptr c;
    c.Create(new Curve(knots(in, p, n, tame), rational));
    fillFuzzCurve<Point, D>(in, c, tame);
    return c;
}

QEL_NurbsSurface3d_ptr makeSurface(FuzzInput& in, bool tame)
{
    const size_t pu = 1 + in.index(3), pv = 1 + in.index(3);
    const size_t nu = pu + 1 + in.index(4), nv = pv + 1 + in.index(4);
    const bool rational = in.byte() % 3 == 0;
    QEL_NurbsSurface3d_ptr s;
    s.Create(new QEL_NurbsSurface3d(knots(in, pu, nu, tame), knots(in, pv, nv, tame), rational));
    for (size_t i = 0; i < nu; ++i)
        for (size_t j = 0; j < nv; ++j) {
            QEL_3dPoint x;
            for (size_t k = 0; k < 3; ++k)
                x[k] = value(in, tame);
            s->setControlPoint(i, j, x);
            // Tame weights run from 0.25 to 0.25 + 15/4 = 4, so the rational denominator stays
            // well away from zero; arbitrary weights may be zero, negative or not finite.
            if (rational)
                s->setControlWeight(i, j, tame ? 0.25 + (in.byte() % 16) / 4.0 : in.number());
        }
    return s;
}

// Past the domain's end (a piece through the seam of a closed curve) the curve's point one period
// back.
template <class Ptr>
double gap(Ptr const& piece, Ptr const& curve, double t)
{
    const QEL_Interval d = curve->getDomain();
    // One period at most is taken off: on [0, 1], t = 1.25 is compared with the curve at 0.25. The
    // end itself is not wrapped, so t = 1 is compared with the curve's end and not with its start.
    const double s = t > d[1] ? t - (d[1] - d[0]) : t;
    return piece->getPointAt(t, QEL_LIMIT_FROM_BELOW).Dist(curve->getPointAt(s, QEL_LIMIT_FROM_BELOW));
}

// Every piece agrees with the curve at its samples; checked on tame geometry only (uniform knots
// on [0, 1], grid points, weights from 0.25), where evaluation is accurate.
template <class Ptr, class List>
void checkPieces(List const& pieces, Ptr const& curve, bool tame)
{
    // An invalid curve has no reliable evaluation to compare with, so its pieces are not looked
    // at.
    if (!tame || !curve->isValid())
        return;
    for (size_t i = 0; i < pieces.size(); ++i) {
        FUZZ_CHECK(pieces[i].IsValid());
        // The limit is relative to the position: the piece [0.5, 0.50001] is 1e-5 long against a
        // limit of about 2e-5 and is skipped. Validity was already checked above, so slivers must
        // still be valid curves.
        const QEL_Interval d = pieces[i]->getDomain();
        // A sliver within a few snap tolerances has its ends snapped to nearby knots: it is not
        // the curve's own stretch to 1e-7.
        if (!(d[1] - d[0] > 1e-5 * (1.0 + std::fabs(d[0]) + std::fabs(d[1]))))
            continue;
        // Five samples with both ends: a piece on [0.25, 0.75] is compared at 0.25, 0.375, 0.5,
        // 0.625 and 0.75.
        for (int k = 0; k <= 4; ++k)
            FUZZ_CHECK(gap(pieces[i], curve, d[0] + (d[1] - d[0]) * k / 4.0) <= 1e-7);
    }
}

// Maps a generic curve handle to the chain class of the same dimension, so that curves can wrap
// either kind. The primary template has no body, so a handle type without a specialization fails
// to compile.
template <class CurvePtr>
struct CompositeOf;
template <>
struct CompositeOf<QEL_Curve2d_ptr> {
    using Type = QEL_CompositeCurve2d;
};
template <>
struct CompositeOf<QEL_Curve3d_ptr> {
    using Type = QEL_CompositeCurve3d;
};

// The pieces of a 2D curve inside a box: the curve itself or pieces of its domain.
void boundary(FuzzInput& in, QEL_NurbsCurve2d_ptr const& curve, bool tame)
{
    QEL_2dPoint lo(value(in, tame), value(in, tame)), hi(value(in, tame), value(in, tame));
    // Corners are put in order only for odd bytes; otherwise the box may be inverted in one or
    // both directions, and splitAtBoundary has to cope with that.
    if (in.byte() % 2)
        for (size_t c = 0; c < 2; ++c)
            if (lo[c] > hi[c])
                std::swap(lo[c], hi[c]);
    const QEL_BoundingBox2d box(lo, hi);
    const std::vector<double> before = curveState(curve->base());
    ListOfQEL_NurbsCurve2d_ptr pieces;
    // The list already holds the curve when the call starts, so the same object is both the input
    // and an entry of the output list.
    pieces.Append(curve);
    QEL_NurbsCurveUtils::splitAtBoundary(curve, box, pieces);
    FUZZ_CHECK(same(curveState(curve->base()), before));
    // A piece runs past the domain's end only through the seam of a closed curve, by less than
    // one period.
    const QEL_Interval domain = curve->getDomain();
    for (size_t i = 0; i < pieces.size(); ++i) {
        // Compared by address: the untouched curve may remain in the list and needs no domain
        // check against itself.
        if (pieces[i].DataPtr() == curve.DataPtr())
            continue;
        const QEL_Interval d = pieces[i]->getDomain();
        // Even a piece through the seam has to start inside the domain; only its end may lie
        // beyond.
        FUZZ_CHECK(domain.contains(d[0], false));
        // The last comparison is the length limit rearranged. On [0, 1] the piece [0.8, 1.3]
        // passes, since 0.3 <= 0.8, while [0.2, 1.3] fails, since 0.3 > 0.2 means it is longer
        // than one period. gap relies on this when it takes off a single period.
        FUZZ_CHECK(domain.contains(d[1], false) ||
                   (curve->isClosed(1.490116119385e-8) && d[1] - domain[1] <= d[0] - domain[0]));
    }
    checkPieces(pieces, curve, tame);
}

// Two parameter curves on one surface or on two, joined through the curves on surfaces.
void onSurfaces(FuzzInput& in, QEL_NurbsCurve2d_ptr const& a, QEL_NurbsCurve2d_ptr const& b, bool tame)
{
    QEL_Surface3d_ptr S1 = makeSurface(in, tame);
    // Half of the runs put both curves on the same surface object, the rest on two separate ones.
    QEL_Surface3d_ptr S2 = in.byte() % 2 ? S1 : QEL_Surface3d_ptr(makeSurface(in, tame));
    QEL_CurveOnSurface3d_ptr c1, c2;
    c1.Create(new QEL_CurveOnSurface3d(QEL_Curve2d_ptr(a), S1, in.byte() % 2 == 0, false));
    c2.Create(new QEL_CurveOnSurface3d(QEL_Curve2d_ptr(b), S2, in.byte() % 2 == 0, false));
    // The curves are fetched back from the curves on surfaces instead of using a and b, so the
    // checks look at the objects that connectCurves will reach. A null handle means there is no
    // NURBS parameter curve to compare, and the run stops there.
    QEL_NurbsCurve2d_ptr p1(c1->getParameterCurve()), p2(c2->getParameterCurve());
    if (p1.IsNull() || p2.IsNull())
        return;
    const std::vector<double> s1 = curveState(p1->base()), s2 = curveState(p2->base());
    const int continuity = in.smallInt(-2, 5);
    QEL_NurbsCurveUtils::connectCurves(c1, c2, continuity);
    // A negative continuity asks for no joining at all, so both curves must keep every bit.
    if (continuity < 0) {
        FUZZ_CHECK(same(curveState(p1->base()), s1));
        FUZZ_CHECK(same(curveState(p2->base()), s2));
    }
    // Only the leading 3 + knot count entries of the state are compared. The control data behind
    // them may change, as joining moves the end of the first curve.
    FUZZ_CHECK(sameHead(curveState(p1->base()), s1, 3 + p1->getKnotCount()));
}

// Image, blending and extrapolation of a 3D curve.
void curveEdits(FuzzInput& in, QEL_NurbsCurve3d_ptr const& curve, bool tame)
{
    const std::vector<double> before = curveState(curve->base());
    // Two of the four remainders fall to the default, so extrapolation is run about twice as often
    // as imaging or blending.
    switch (in.byte() % 4) {
    case 0: {
        const QEL_Plane plane(QEL_3dPoint(value(in, tame), value(in, tame), value(in, tame)),
                              QEL_3dVector(value(in, tame), value(in, tame), value(in, tame)));
        // The returned image is dropped; what matters is that the call survives any plane,
        // including one with a zero normal, and leaves the source curve alone.
        QEL_NurbsCurveUtils::getImageCurve(curve, plane);
        QEL_Curve3d_ptr generic(curve);
        // Wrapping the curve in a chain sends the general overload through a composite instead of
        // a plain NURBS curve.
        if (in.byte() % 2) {
            QEL_Curve3d_ptr chain;
            chain.Create(new QEL_CompositeCurve3d(generic));
            generic = chain;
        }
        QEL_NurbsCurveUtils::getImageCurve(generic, plane);
        FUZZ_CHECK(same(curveState(curve->base()), before));
        break;
    }
    case 1: {
        QEL_CVBlendLaw law;
        law.setBlendLawType(static_cast<QEL_CVBlendLaw::BlendLawType>(in.smallInt(-1, 4)));
        // Goes two past the last index: with 5 control points it is 0 to 6, and 5 and 6 name no
        // point, so the curve must come out unchanged.
        const size_t moved = in.index(curve->getControlPointCount() + 2);
        QEL_NurbsCurve3d_ptr c(curve);
        QEL_CVModellingUtils::blendCrvCtrlpts(c, moved, QEL_3dPoint(value(in, tame), value(in, tame), value(in, tame)),
                                              law);
        if (moved >= curve->getControlPointCount())
            FUZZ_CHECK(same(curveState(curve->base()), before));
        ListOfQEL_3dPoint vertices;
        // Read after the blend above, so the polyline starts from the moved control points. It
        // gets the same index, which may again lie past the end.
        curve->getControlPoints(vertices);
        QEL_Polyline3d_ptr poly;
        poly.Create(new QEL_Polyline3d(vertices));
        QEL_CVModellingUtils::blendPolyCtrlpts(poly, moved, QEL_3dPoint(value(in, tame), 0.0, 0.0), law);
        break;
    }
    default: {
        bool ok;
        if (in.byte() % 2)
            ok = QEL_ExtrapolationUtils::extrapolateCurve(curve, value(in, tame));
        else
            ok = QEL_ExtrapolationUtils::extrapolateCurve(curve, static_cast<QEL_CurveSide>(in.smallInt(-1, 1)),
                                                          QEL_3dPoint(value(in, tame), value(in, tame), 0.0));
        // A refusal must be decided before anything is written, or a half-extended curve would
        // show up here. Accepted extrapolations are not compared with anything.
        if (!ok)
            FUZZ_CHECK(same(curveState(curve->base()), before));
        break;
    }
    }
}

template <class Curve, class Ptr, class CurvePtr, class List, class Point, size_t D>
void curves(FuzzInput& in)
{
    const bool tame = in.byte() % 2;
    Ptr a = makeCurve<Curve, Ptr, Point, D>(in, tame);
    // One time in five both names refer to the same object, so a curve gets connected to itself
    // and any change to one operand shows up in the other.
    Ptr b = in.byte() % 5 == 0 ? a : makeCurve<Curve, Ptr, Point, D>(in, tame);
    const std::vector<double> sa = curveState(a->base()), sb = curveState(b->base());
    switch (in.byte() % 4) {
    case 0: {
        const int continuity = in.smallInt(-2, 6);
        // Worked out before the call, because connecting moves control points and the tests must
        // describe the curves as they were handed over. The join needs the end of a and the start
        // of b clamped.
        const bool refused = continuity < 0 || !a->isValid() || !b->isValid() || !a->isClamped(QEL_CURVE_END) ||
                             !b->isClamped(QEL_CURVE_START);
        if (in.byte() % 2) {
            QEL_NurbsCurveUtils::connectCurves(a, b, continuity);
        } else {
            // Through the general form, now and then with the first curve as a chain's segment.
            CurvePtr first(a), second(b);
            if (in.byte() % 2) {
                CurvePtr chain;
                chain.Create(new typename CompositeOf<CurvePtr>::Type(first));
                // The chain is built on the handle of a, and the checks below still look at a
                // itself and not at the chain.
                first = chain;
            }
            QEL_NurbsCurveUtils::connectCurves(first, second, continuity);
        }
        if (refused) {
            FUZZ_CHECK(same(curveState(a->base()), sa));
            FUZZ_CHECK(same(curveState(b->base()), sb));
        }
        // Only control points move: degree, count and knots stay.
        FUZZ_CHECK(sameHead(curveState(a->base()), sa, 3 + a->getKnotCount()));
        break;
    }
    case 1: {
        QEL_ListOfDouble params;
        const size_t n = in.index(4);
        for (size_t i = 0; i < n; ++i)
            params.Append(parameter(in, tame));
        // Tame parameters are put in ascending order but duplicates stay; arbitrary ones keep the
        // order they were read in, so unsorted lists are tried as well.
        if (tame)
            std::sort(params.Vector().begin(), params.Vector().end());
        List pieces;
        // The list starts with an unrelated curve, so that a refusal can be told from a call that
        // cleared or replaced it.
        pieces.Append(b);
        const bool ok = in.byte() % 2 ? QEL_NurbsCurveUtils::splitAtParameters(pieces, a, params)
                                      : QEL_NurbsCurveUtils::splitAtLinks(pieces, a, in.byte() % 2, in.byte() % 2);
        FUZZ_CHECK(same(curveState(a->base()), sa));
        // For an invalid curve the call must report failure and leave the list with just its first
        // entry, the same object as before.
        if (!a->isValid()) {
            FUZZ_CHECK(!ok && pieces.size() == 1 && pieces[0].DataPtr() == b.DataPtr());
            break;
        }
        // With a valid curve the list may not end up empty, whatever the call returned.
        // checkPieces then starts at index 0 and treats each entry as a piece of a, so the
        // starting entry b must have been replaced.
        FUZZ_CHECK(pieces.size() >= 1);
        checkPieces(pieces, a, tame);
        break;
    }
    default:
        // The branch for the other dimension is discarded at compile time; a plain if would not
        // build, since boundary and onSurfaces take 2D handles and curveEdits a 3D one.
        if constexpr (D == 2) {
            if (in.byte() % 2)
                boundary(in, a, tame);
            else
                onSurfaces(in, a, b, tame);
        } else {
            curveEdits(in, a, tame);
        }
        break;
    }
}

// Every piece agrees with the surface at its samples.
void checkSurfacePieces(ListOfQEL_NurbsSurface3d_ptr const& pieces, size_t from, QEL_NurbsSurface3d_ptr const& s,
                        bool tame)
{
    if (!tame || !s->isValid())
        return;
    // from skips entries that were in the list before the split: callers pass 1 when it began with
    // the unrelated surface and 0 for a fresh list.
    for (size_t k = from; k < pieces.size(); ++k) {
        FUZZ_CHECK(pieces[k].IsValid());
        const QEL_Interval du = pieces[k]->getDomain(QEL_PARAM_U), dv = pieces[k]->getDomain(QEL_PARAM_V);
        // Three by three samples: the corners, the middles of the edges and the centre of each
        // piece.
        for (int a = 0; a <= 2; ++a)
            for (int b = 0; b <= 2; ++b) {
                const double u = du[0] + (du[1] - du[0]) * a / 2.0, v = dv[0] + (dv[1] - dv[0]) * b / 2.0;
                FUZZ_CHECK(pieces[k]->getPointAt(u, v).Dist(s->getPointAt(u, v)) <= 1e-7);
            }
    }
}

void surfaces(FuzzInput& in)
{
    const bool tame = in.byte() % 2;
    QEL_NurbsSurface3d_ptr s = makeSurface(in, tame);
    QEL_NurbsSurface3d_ptr t = in.byte() % 5 == 0 ? s : makeSurface(in, tame);
    const std::vector<double> ss = surfaceState(s->base()), st = surfaceState(t->base());
    const QEL_ParamDirection dir = DIRS[in.byte() % 3];
    ListOfQEL_NurbsSurface3d_ptr pieces;
    pieces.Append(t);
    switch (in.byte() % 8) {
    case 0: {
        const int continuity = in.smallInt(-2, 3);
        const bool ok = QEL_NurbsSurfaceUtils::connectSurfaces(dir, s, t, continuity);
        // Refusals before the position step change nothing.
        const bool early = dir == QEL_PARAM_BOTH || !s->isValid() || !t->isValid() ||
                           !s->isClamped(dir, QEL_CURVE_END) || !t->isClamped(dir, QEL_CURVE_START);
        // Continuity from 0 upwards on acceptable surfaces is run without a check of the result,
        // since the control points may then move.
        if (early || continuity < 0) {
            // A negative continuity changes nothing but still reports whether the surfaces could
            // be joined: joining in U with 4 control points across V on one side and 5 on the
            // other must return false. In the early cases false is the only answer accepted.
            FUZZ_CHECK(ok == (!early && continuity < 0 && s->getControlPointCount(dir == QEL_PARAM_U ? QEL_PARAM_V
                                                                                                  : QEL_PARAM_U) ==
                                                            t->getControlPointCount(dir == QEL_PARAM_U ? QEL_PARAM_V
                                                                                                       : QEL_PARAM_U)));
            FUZZ_CHECK(same(surfaceState(s->base()), ss));
            FUZZ_CHECK(same(surfaceState(t->base()), st));
        }
        break;
    }
    case 1: {
        // Runs from 0 to 9, so zero pieces is tried too; the form without a direction gets only 0
        // to 3.
        const unsigned int n = static_cast<unsigned int>(in.index(10));
        const bool ok = in.byte() % 2 ? QEL_NurbsSurfaceUtils::equidistantSubdivision(pieces, s, dir, n)
                                      : QEL_NurbsSurfaceUtils::equidistantSubdivision(pieces, s, n % 4);
        FUZZ_CHECK(same(surfaceState(s->base()), ss));
        // New pieces are appended behind the entry that was there, on success and on refusal
        // alike, which is why the comparison starts at index 1.
        FUZZ_CHECK(pieces[0].DataPtr() == t.DataPtr());
        if (ok)
            checkSurfacePieces(pieces, 1, s, tame);
        break;
    }
    case 2: {
        const bool ok = QEL_NurbsSurfaceUtils::splitHalfRecursion(pieces, s, dir, in.smallInt(-1, 4));
        FUZZ_CHECK(same(surfaceState(s->base()), ss));
        if (ok)
            checkSurfacePieces(pieces, 1, s, tame);
        break;
    }
    case 3: {
        const bool ok =
            QEL_NurbsSurfaceUtils::subdivideAtPoint(pieces, s, QEL_2dPoint(parameter(in, tame), parameter(in, tame)));
        FUZZ_CHECK(same(surfaceState(s->base()), ss));
        // Success adds exactly four pieces to the one surface already in the list; a refusal must
        // not leave some of them behind.
        FUZZ_CHECK(pieces.size() == (ok ? 5u : 1u));
        if (ok)
            checkSurfacePieces(pieces, 1, s, tame);
        break;
    }
    case 4: {
        QEL_ListOfDouble params[2];
        for (QEL_ListOfDouble& l : params) {
            const size_t n = in.index(3);
            for (size_t i = 0; i < n; ++i)
                l.Append(parameter(in, tame));
            if (tame)
                std::sort(l.Vector().begin(), l.Vector().end());
        }
        MatrixOfQEL_NurbsSurface3d_ptr grid;
        const bool ok = in.byte() % 2 ? QEL_NurbsSurfaceUtils::splitAtParameters(grid, s, params)
                                      : QEL_NurbsSurfaceUtils::splitAtLinks(grid, s, in.byte() % 2, in.byte() % 2);
        FUZZ_CHECK(same(surfaceState(s->base()), ss));
        if (ok) {
            // The grid is copied into a flat list because checkSurfacePieces takes one. Nothing
            // was in the grid before, so the check starts at 0.
            ListOfQEL_NurbsSurface3d_ptr all;
            for (size_t k = 0; k < grid.size(); ++k)
                all.Append(grid[k]);
            checkSurfacePieces(all, 0, s, tame);
        }
        break;
    }
    case 5: {
        QEL_CVBlendLaw law;
        law.setBlendLawType(static_cast<QEL_CVBlendLaw::BlendLawType>(in.smallInt(-1, 4)));
        ListOfQEL_3dPoint row;
        // The row has 0 to 6 points while the surface has 2 to 7 in each direction, so it is often
        // too short or too long. The index below goes up to 7, which lies past the last row of
        // even the largest surface.
        const size_t n = in.index(7);
        for (size_t i = 0; i < n; ++i)
            row.Append(QEL_3dPoint(value(in, tame), value(in, tame), value(in, tame)));
        QEL_CVModellingUtils::blendSrfCtrlptRow(s, row, dir, in.index(8), law);
        // Accepted or not, blending may change only control data: the five leading entries and the
        // knots of both directions stay.
        FUZZ_CHECK(sameHead(surfaceState(s->base()), ss, 5 + s->getKnotCount(QEL_PARAM_U) + s->getKnotCount(QEL_PARAM_V)));
        break;
    }
    case 6: {
        QEL_CVBlendLaw law;
        bool ok;
        const QEL_SurfaceSide side = static_cast<QEL_SurfaceSide>(in.smallInt(-1, 4));
        switch (in.byte() % 4) {
        case 0:
            ok = QEL_ExtrapolationUtils::extrapolateSurfaceEdge(s, side, value(in, tame), law);
            break;
        case 1:
            ok = QEL_ExtrapolationUtils::extrapolateSurfaceEdge(s, side, static_cast<QEL_CurveSide>(in.smallInt(-1, 1)),
                                                                QEL_3dPoint(value(in, tame), 0.0, 0.0), law);
            break;
        case 2:
            ok = QEL_ExtrapolationUtils::extrapolateSurface(s, side, QEL_3dPoint(value(in, tame), 0.0, 0.0));
            break;
        default:
            ok = QEL_ExtrapolationUtils::extrapolateSurfaceFactor(s, value(in, tame));
            break;
        }
        // One check serves all four extrapolation forms: whichever refused must have left every
        // bit of the surface in place.
        if (!ok)
            FUZZ_CHECK(same(surfaceState(s->base()), ss));
        break;
    }
    default: {
        // Starts outside every accepted range, so a call that forgets to set it fails the check
        // below whichever side it returns.
        double amount = -1.0;
        const QEL_SurfaceSide side = QEL_ExtrapolationUtils::recommendSurfaceEdge(s, amount);
        FUZZ_CHECK(same(surfaceState(s->base()), ss));
        FUZZ_CHECK(side == QEL_SIDE_NONE ? amount == 0.0 : amount >= 0.0 && amount <= 0.5);
        break;
    }
    }
}

void factors(FuzzInput& in)
{
    QEL_CVBlendLaw law;
    law.setBlendLawType(static_cast<QEL_CVBlendLaw::BlendLawType>(in.smallInt(-2, 5)));
    // Now and then the count is one of the four largest size_t values, so that sums and
    // differences in the blend law come close to wrapping around.
    const size_t n = in.byte() % 8 == 0 ? static_cast<size_t>(-1) - in.index(4) : in.index(40);
    const size_t seam = in.byte() % 8 == 0 ? static_cast<size_t>(-1) - in.index(4) : in.index(6);
    // Reaches two past the end, so n = 5 gives 0 to 6. For the largest counts n + 2 itself wraps:
    // the maximum gives a range of 1, the value below it a range of 0.
    const size_t moved = in.index(n + 2), index = in.index(n + 2);
    const double f = law.getBlendfactor(in.byte() % 2, seam, moved, index, n);
    // A NaN fails both comparisons, so it is caught here along with factors outside the range.
    FUZZ_CHECK(f >= 0.0 && f <= 1.0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    // Each drive reads on from the byte after this one, so the same remaining bytes mean something
    // different in each of the four.
    switch (in.byte() % 4) {
    case 0:
        curves<QEL_NurbsCurve3d, QEL_NurbsCurve3d_ptr, QEL_Curve3d_ptr, ListOfQEL_NurbsCurve3d_ptr, QEL_3dPoint, 3>(in);
        break;
    case 1:
        curves<QEL_NurbsCurve2d, QEL_NurbsCurve2d_ptr, QEL_Curve2d_ptr, ListOfQEL_NurbsCurve2d_ptr, QEL_2dPoint, 2>(in);
        break;
    case 2:
        surfaces(in);
        break;
    default:
        factors(in);
        break;
    }
    return 0;
}
