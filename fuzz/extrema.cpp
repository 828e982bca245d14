// Exact boxes, coordinate and curvature extrema, curve adjacency and the curve-on-surface distance
// analyzer, from the fuzzer's bytes. Invalid geometry gives empty boxes and unset results and
// outputs; a box holds every sample (curves) or net point (surfaces) whose coordinates are finite
// and not the unset value; found extrema keep their parameters in the ranges handed back; found
// curvatures are not negative; a failed analyzer search leaves its outputs as they were.
#include "FuzzGeometry.h"
#include "qel/foundation/ListOfNumbers.h"
#include "qel/math/BoundingBox.h"
#include "qel/nurbs/NurbsCurve1d.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/surfacecurves/CurveOnSurface3d.h"
#include "qel/utils/ConstructionUtils.h"
#include "qel/utils/CurveOnSurfaceDistanceAnalyzer.h"
#include "qel/utils/DistUtils.h"
#include "qel/utils/detail/FaceBox.h"
#include "qel/utils/detail/FaceFoot.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

using DU = QEL_DistUtils;

// Rejects NaN, both infinities and the unset marker. The searches below must refuse a start value
// that fails this test.
bool usable(double x) { return std::isfinite(x) && x != QEL_UNSET; }
// The negated unset value is the upper corner of an empty box: no box can be said to hold it.
bool boxable(double x) { return usable(x) && x != QEL_UNSET_NEGATIVE; }

// A null pointer, an empty curve or a 1D NURBS curve from the input.
QEL_Curve1d_ptr decodeCurve1d(FuzzInput& in)
{
    QEL_Curve1d_ptr curve;
    // Remainder 0 gives the null pointer, 1 a curve without any data, and the other six a filled
    // curve, so most inputs get past the validity checks.
    const uint8_t kind = in.byte() % 8;
    if (kind == 0)
        return curve;
    if (kind == 1) {
        curve.Create(new QEL_NurbsCurve1d());
        return curve;
    }
    const size_t degree = 1 + in.index(3);
    // n runs from degree + 1, the fewest control points a curve of that degree can have, to degree
    // + 4.
    const size_t n = degree + 1 + in.index(4);
    const bool rational = in.byte() % 4 == 0;
    auto* nurbs = new QEL_NurbsCurve1d(decodeKnots(in, degree, n), rational);
    for (size_t i = 0; i < nurbs->getControlPointCount(); ++i) {
        nurbs->setControlPoint(i, value(in));
        // Ordinary weights lie between 0.25 and about 4.23, so they are positive; a byte divisible
        // by 8 brings in an arbitrary number, which may be zero, negative or not finite.
        if (rational)
            nurbs->setControlWeight(i, in.byte() % 8 == 0 ? in.number() : 0.25 + in.byte() / 64.0);
    }
    curve.Create(nurbs);
    return curve;
}

// The overload for double and the template for points let the same checks serve 1D curves, whose
// points are plain numbers, and 2D or 3D ones. The index is ignored for a number.
double coordinateOf(double p, size_t) { return p; }
template <class P>
double coordinateOf(P const& p, size_t c)
{
    return p[c];
}
template <class P>
constexpr size_t dimensionOf()
{
    // Counts coordinates by size: 1 for double, 2 for a 2D point, 3 for a 3D point. This holds
    // only while the point types store nothing but their doubles; one more member would send
    // finitePoint past the last coordinate.
    return sizeof(P) / sizeof(double);
}

// For 1D curves the box is an interval, so validity is tested before the ends are compared. Both
// ends count as inside and there is no tolerance.
bool holds(QEL_Interval const& box, double p, size_t) { return box.isValid() && box.getMin() <= p && p <= box.getMax(); }
template <class Box, class P>
bool holds(Box const& box, P const& p, size_t)
{
    return box.contains(p);
}
bool isEmpty(QEL_Interval const& box) { return !box.isValid(); }
template <class Box>
bool isEmpty(Box const& box)
{
    return box.isEmpty();
}

// One unusable coordinate excuses the whole point from the box check, even if its other
// coordinates are good.
template <class P>
bool finitePoint(P const& p)
{
    for (size_t c = 0; c < dimensionOf<P>(); ++c)
        if (!boxable(coordinateOf(p, c)))
            return false;
    return true;
}

// The box of a curve and a search on it.
template <class Ptr, class Box, class P, class Points>
void curveCase(FuzzInput& in, Ptr const& curve)
{
    Box box;
    DU::evalBoundingBox(curve, box);
    const bool ok = valid(curve);
    if (!ok) {
        FUZZ_CHECK(isEmpty(box));
    } else {
        QEL_ListOfDouble t(10);
        Points p(10);
        QEL_ConstructionUtils::getDiscretization(curve, t, p, nullptr, QEL_ConstructionUtils::MinSize, 3, 0);
        for (size_t i = 0; i < p.size(); ++i)
            if (finitePoint(p[i]))
                FUZZ_CHECK(holds(box, p[i], i));
    }
    // The two ends come in any order, so the range may be reversed or lie outside the curve's
    // domain. The search may change it, and the check below uses the range as it stands
    // afterwards.
    QEL_Interval range(value(in), value(in));
    const double start = in.byte() % 4 == 0 ? in.number() : value(in);
    const int c = in.smallInt(-1, 3);
    // Starts at an ordinary number so that a refused search is seen to write the unset value
    // rather than just leave the variable alone.
    double at = 0.5;
    const double x = DU::findExtremum(curve, start, range, in.byte() % 4 == 0 ? in.number() : 1e-9, c, &at);
    // These inputs must be refused. The highest coordinate index depends on the curve: c = 1 is
    // refused for a 1D curve but allowed for a 2D one. Other inputs may also end without an
    // extremum, and then nothing more is demanded.
    if (!ok || !usable(start) || c < 0 || c >= static_cast<int>(dimensionOf<P>())) {
        FUZZ_CHECK(x == QEL_UNSET && at == QEL_UNSET);
    } else if (at != QEL_UNSET) {
        FUZZ_CHECK(range.isValid() && range.getMin() <= at && at <= range.getMax());
    }
}

// One rectangle face on the surface, trimmed by a box of the input; holes now and then.
class FuzzFaces : public qel_detail::FaceReader {
public:
    // surfaceCase fills these fields directly. They are independent of each other, so a face may
    // call itself valid while its surface is null or invalid.
    QEL_Surface3d_ptr surface;
    double u0 = 0, u1 = 1, v0 = 0, v1 = 1;
    bool trivial = false, hole = false, valid = true;

    bool isValid() const override { return valid; }
    bool isTrivial() const override { return trivial; }
    QEL_Surface3d_ptr getSurface() const override { return surface; }
    bool getBoundingBox(QEL_BoundingBox2d& box) const override
    {
        box.reset();
        box.expandBy(QEL_2dPoint(u0, v0));
        box.expandBy(QEL_2dPoint(u1, v1));
        return true;
    }
    size_t getFaceCount() const override { return 1; }
    size_t getLoopCount(size_t) const override { return hole ? 2 : 1; }
    QEL_SurfaceCurve_ptr getLoopCurve(size_t, size_t loop) const override
    {
        ListOfQEL_2dPoint corners;
        // Loop 0 is the rectangle itself and loop 1 the hole, shrunk to half size about the same
        // centre. On the range 0 to 1 the outer corners lie at 0 and 1, those of the hole at 0.25
        // and 0.75.
        const double s = loop == 0 ? 1.0 : 0.5;
        const double cu = 0.5 * (u0 + u1), cv = 0.5 * (v0 + v1), hu = 0.5 * (u1 - u0) * s, hv = 0.5 * (v1 - v0) * s;
        // The first corner is repeated as the fifth point to close the polygon; the degree 1 curve
        // below counts on exactly five points.
        for (QEL_2dPoint const& p : {QEL_2dPoint(cu - hu, cv - hv), QEL_2dPoint(cu + hu, cv - hv),
                                     QEL_2dPoint(cu + hu, cv + hv), QEL_2dPoint(cu - hu, cv + hv),
                                     QEL_2dPoint(cu - hu, cv - hv)})
            corners.Append(p);
        QEL_Curve2d_ptr polygon;
        polygon.Create(new QEL_NurbsCurve2d(QEL_KnotVector(1, 5, QEL_Interval(0, 4), true), &corners, nullptr));
        QEL_SurfaceCurve_ptr curve;
        curve.Create(new QEL_CurveOnSurface3d(polygon, surface, QEL_2dVector::Unset, false));
        return curve;
    }
    size_t getExcludingLoopIndex(size_t, QEL_2dPoint const& uv, bool& onLoop, double) const override
    {
        onLoop = false;
        // Compares with the rectangle alone, and strictly: a point on its border gets index 0, the
        // outer loop, just like one outside. Written as a negation, the test sends NaN parameters
        // the same way. A rectangle of zero width has no inside at all.
        if (!(uv[0] > u0 && uv[0] < u1 && uv[1] > v0 && uv[1] < v1))
            return 0;
        return qel_detail::FaceFoot::INSIDE;
    }
};

// Checks the surface's own box, then a coordinate search, then the box of a face on the same
// surface. The first box is kept because the last check compares the face box with it.
void surfaceCase(FuzzInput& in, QEL_Surface3d_ptr const& surface)
{
    QEL_BoundingBox3d box;
    DU::evalBoundingBox(surface, box);
    const bool ok = valid(surface);
    if (!ok) {
        FUZZ_CHECK(box.isEmpty());
    } else {
        QEL_ListOfDouble u, v;
        MatrixOfQEL_3dPoint net;
        const size_t n = QEL_ConstructionUtils::MinSize;
        QEL_ConstructionUtils::getDiscretization(surface, u, v, net, nullptr, nullptr, n, n, 3, 3, 0, 0);
        for (size_t i = 0; i < net.rowCount(); ++i)
            for (size_t j = 0; j < net.columnCount(); ++j)
                if (finitePoint(net(i, j)))
                    FUZZ_CHECK(box.contains(net(i, j)));
    }
    QEL_Interval ur(value(in), value(in)), vr(value(in), value(in));
    const QEL_2dPoint start(in.byte() % 4 == 0 ? in.number() : value(in), value(in));
    const int c = in.smallInt(-1, 3);
    QEL_2dPoint uv(0.5, 0.5);
    const double x = DU::findExtremum(surface, start, ur, vr, 1e-9, c, &uv);
    // Both start parameters must be usable, and c must name x, y or z. As with curves, uv begins
    // at an ordinary value so that the unset result must have been written by the search.
    if (!ok || !usable(start[0]) || !usable(start[1]) || c < 0 || c > 2) {
        FUZZ_CHECK(x == QEL_UNSET && uv == QEL_2dPoint::Unset);
    } else if (uv != QEL_2dPoint::Unset) {
        FUZZ_CHECK(ur.getMin() <= uv[0] && uv[0] <= ur.getMax() && vr.getMin() <= uv[1] && uv[1] <= vr.getMax());
    }

    FuzzFaces faces;
    faces.surface = surface;
    faces.u0 = value(in);
    // The absolute value keeps the upper end from falling below the lower one; a zero gives a
    // rectangle without width.
    faces.u1 = faces.u0 + std::fabs(value(in));
    faces.v0 = value(in);
    faces.v1 = faces.v0 + std::fabs(value(in));
    // One byte carries three independent switches: 5 (binary 101) makes a trivial, invalid face
    // without a hole, 2 a valid one with a hole.
    const uint8_t flags = in.byte();
    faces.trivial = flags & 1;
    faces.hole = flags & 2;
    faces.valid = !(flags & 4);
    QEL_BoundingBox3d faceBox;
    // The box is filled beforehand, so an evaluation that returns early without resetting it fails
    // the emptiness check below.
    faceBox.expandBy(QEL_3dPoint(1, 2, 3));
    qel_detail::evalFaceBox(faces, faceBox);
    if (!faces.valid || !ok)
        FUZZ_CHECK(faceBox.isEmpty());
    // A trivial face must give exactly the surface's box, whatever the rectangle and the hole are.
    // With an invalid surface both boxes are empty and still have to compare equal.
    if (faces.trivial && faces.valid)
        FUZZ_CHECK(faceBox == box);
}

// Covers three ways to ask for the extreme curvature: on the whole curve, from given samples, and
// by a search from a start value within a range. Each form adds its own reasons to refused, so one
// check at the end serves all of them.
void curvatureCase(FuzzInput& in, QEL_Curve3d_ptr const& curve)
{
    const bool ok = valid(curve);
    QEL_3dPoint p;
    double t = 0.25;
    const uint8_t form = in.byte() % 3;
    const bool maximum = in.byte() % 2 == 0;
    double k = 0.0;
    bool refused = !ok;
    if (form == 0) {
        k = maximum ? DU::evalMaxCurvature(curve, &p, &t) : DU::evalMinCurvature(curve, &p, &t);
    } else if (form == 1) {
        QEL_ListOfDouble par;
        ListOfQEL_3dPoint pts;
        if (ok)
            QEL_ConstructionUtils::getDiscretization(curve, par, pts, nullptr, 2 + in.index(40), 0, 0);
        // Dropping the last parameter leaves, say, 9 parameters for 10 points. Lists of unequal
        // length must be refused even on a valid curve.
        if (in.byte() % 4 == 0 && par.size() > 0)
            par.RemoveEnd();
        refused = refused || par.size() != pts.size();
        k = maximum ? DU::evalMaxCurvature(curve, par, pts, &p, &t) : DU::evalMinCurvature(curve, par, pts, &p, &t);
    } else {
        QEL_Interval range(value(in), value(in));
        const QEL_Interval before = range;
        const double start = in.byte() % 4 == 0 ? in.number() : value(in);
        refused = refused || !usable(start);
        k = maximum ? DU::evalMaxCurvature(curve, start, range, &p, &t)
                    : DU::evalMinCurvature(curve, start, range, &p, &t);
        // A refused search must not touch the range. Comparing bytes rather than numbers makes a
        // range with a NaN end still count as unchanged, as NaN is never equal to itself.
        if (refused)
            FUZZ_CHECK(std::memcmp(&before, &range, sizeof range) == 0);
        else if (k != QEL_UNSET && t != QEL_UNSET)
            FUZZ_CHECK(range.getMin() <= t && t <= range.getMax());
    }
    // On refusal the value, the point and the parameter must all be unset. An accepted call may
    // still find nothing, so an unset k passes without further checks.
    if (refused)
        FUZZ_CHECK(k == QEL_UNSET && p == QEL_3dPoint::Unset && t == QEL_UNSET);
    else if (k != QEL_UNSET)
        FUZZ_CHECK(!(k < 0.0));
}

void adjacencyCase(FuzzInput& in, QEL_Curve3d_ptr const& a, QEL_Curve3d_ptr const& b)
{
    QEL_ListOfDouble ta, tb;
    ListOfQEL_3dPoint pa, pb;
    // For an invalid curve the lists stay empty and are passed on like that, so the call also
    // meets missing samples.
    if (valid(a))
        QEL_ConstructionUtils::getDiscretization(a, ta, pa, nullptr, 2 + in.index(30), 0, 0);
    if (valid(b))
        QEL_ConstructionUtils::getDiscretization(b, tb, pb, nullptr, 2 + in.index(30), 0, 0);
    if (in.byte() % 4 == 0 && ta.size() > 0)
        ta.RemoveEnd();
    const double tol = in.byte() % 4 == 0 ? in.number() : std::fabs(value(in));
    const bool adjacent = DU::areAdjacent(a, b, in.byte() % 2 == 0, tol, ta, tb, pa, pb);
    // Only the cases that must give false are checked; for good input either answer is accepted.
    // The negated comparison catches a NaN tolerance as well as a negative one.
    if (!valid(a) || !valid(b) || ta.size() != pa.size() || pa.size() < 2 || pb.size() < 2 || !(tol >= 0.0))
        FUZZ_CHECK(!adjacent);
}

// Curve and surface are passed on without a validity check, so null and empty ones reach the
// analyzer, which then has to fail in an orderly way.
void analyzerCase(FuzzInput& in, QEL_Curve2d_ptr const& curve, QEL_Surface3d_ptr const& surface)
{
    const QEL_CurveOnSurface3d onSurface(curve, surface, QEL_2dVector::Unset, false);
    const QEL_CurveOnSurfaceDistanceAnalyzer analyzer(onSurface);
    const QEL_3dPoint point = decodePoint<QEL_3dPoint>(in);
    const double start = in.byte() % 4 == 0 ? in.number() : value(in);
    // The sevens are marks: after a failed search the foot and the distance must still hold them.
    QEL_3dPoint foot(7, 7, 7);
    double t = 7, d = 7;
    if (!analyzer.getClosestPoint(point, foot, start, &t, &d)) {
        FUZZ_CHECK(foot == QEL_3dPoint(7, 7, 7) && d == 7);
    } else {
        FUZZ_CHECK(!(d < 0.0));
        const QEL_Interval domain = onSurface.getDomain();
        FUZZ_CHECK(domain.getMin() <= t && t <= domain.getMax());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    switch (in.byte() % 6) {
    // The box, point and list types appear only inside curveCase, where the compiler cannot deduce
    // them from the arguments, so they are spelled out and must match in dimension.
    case 0: curveCase<QEL_Curve1d_ptr, QEL_Interval, double, QEL_ListOfDouble>(in, decodeCurve1d(in)); break;
    case 1:
        curveCase<QEL_Curve2d_ptr, QEL_BoundingBox2d, QEL_2dPoint, ListOfQEL_2dPoint>(
            in, decodeCurve<QEL_Curve2d_ptr, QEL_NurbsCurve2d, QEL_2dPoint>(in));
        break;
    case 2:
        curveCase<QEL_Curve3d_ptr, QEL_BoundingBox3d, QEL_3dPoint, ListOfQEL_3dPoint>(
            in, decodeCurve<QEL_Curve3d_ptr, QEL_NurbsCurve3d, QEL_3dPoint>(in));
        break;
    case 3: surfaceCase(in, decodeSurface(in)); break;
    case 4: {
        const QEL_Curve3d_ptr a = decodeCurve<QEL_Curve3d_ptr, QEL_NurbsCurve3d, QEL_3dPoint>(in);
        if (in.byte() % 2 == 0) {
            curvatureCase(in, a);
        } else {
            // Half of these inputs pass the same curve twice, which covers a curve tested against
            // itself, a case two separately decoded curves would hardly ever hit.
            const QEL_Curve3d_ptr b =
                in.byte() % 2 == 0 ? a : decodeCurve<QEL_Curve3d_ptr, QEL_NurbsCurve3d, QEL_3dPoint>(in);
            adjacencyCase(in, a, b);
        }
        break;
    }
    default: {
        // Decoding the curve in its own statement fixes which bytes it gets. With both decoders as
        // arguments of one call, the compiler could run either first, and one input could mean
        // different geometry in different builds.
        const QEL_Curve2d_ptr curve = decodeCurve<QEL_Curve2d_ptr, QEL_NurbsCurve2d, QEL_2dPoint>(in);
        analyzerCase(in, curve, decodeSurface(in));
        break;
    }
    }
    return 0;
}
