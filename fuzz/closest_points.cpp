// Closest points on curves (curves on surfaces too), surfaces, nets and primitives from the
// fuzzer's bytes. Null or invalid geometry and unusable samples give the failure values (unset
// foot, parameters and distance, sides -1, ranges untouched); a found foot lies on its object at
// its parameters, inside the domain, at the distance reported, with the side its parameter has;
// triangle weights and quad parameters are barycentric; lookups stay inside their lists.
#include "FuzzFootChecks.h"
#include "FuzzInput.h"
#include "FuzzKnots.h"
#include "qel/curves/PolylineCurve2d.h"
#include "qel/curves/PolylineCurve3d.h"
#include "qel/foundation/ListOfNumbers.h"
#include "qel/math/BoundingBox.h"
#include "qel/math/Circle.h"
#include "qel/math/Cone.h"
#include "qel/math/Interval.h"
#include "qel/math/Line.h"
#include "qel/math/Plane.h"
#include "qel/nurbs/NurbsCurve1d.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/surfacecurves/CurveOnSurface3d.h"
#include "qel/surfacecurves/SurfaceCurve.h"
#include "qel/utils/ConstructionUtils.h"
#include "qel/utils/DistUtils.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace {

using DU = QEL_DistUtils;

// Mostly small values on a grid; now and then anything.
double value(FuzzInput& in) { return in.byte() % 6 == 0 ? in.number() : (static_cast<int>(in.byte()) - 128) / 32.0; }

// The number of coordinates in P, found from its size: 1 for a plain double, 2 or 3 for points. It
// holds only while P consists of nothing but doubles; another member would make the loops below
// run past the coordinates.
template <class P>
constexpr size_t dimensionOf()
{
    return sizeof(P) / sizeof(double);
}

// Gives one indexed access to coordinates for points of any dimension, through the point's own
// conversion to a pointer.
template <class P>
double* coords(P& p)
{
    return static_cast<double*>(p);
}
// A plain double has no such conversion. Overload resolution prefers this non-template form, so
// the one-dimensional curves can use the same templates as the others.
inline double* coords(double& p) { return &p; }
template <class P>
double const* coords(P const& p)
{
    return static_cast<double const*>(p);
}
inline double const* coords(double const& p) { return &p; }

// Reads the coordinates in index order, so the same bytes give the same point.
template <class P>
P decodePoint(FuzzInput& in)
{
    P p;
    for (size_t c = 0; c < dimensionOf<P>(); ++c)
        coords(p)[c] = value(in);
    return p;
}

// True when each coordinate is exactly the unset value. A single coordinate that was written, even
// with NaN, makes it false, so a half-filled result does not pass as a failure.
template <class P>
bool isUnset(P const& p)
{
    for (size_t c = 0; c < dimensionOf<P>(); ++c)
        if (coords(p)[c] != QEL_UNSET)
            return false;
    return true;
}

// Moderate finite coordinates, where the checks of feet are meaningful.
template <class P>
bool moderate(P const& p, double bound = 1e6)
{
    // Written as a negated "less than" so that NaN is refused too; testing for "greater or equal"
    // would let it through.
    for (size_t c = 0; c < dimensionOf<P>(); ++c)
        if (!(std::fabs(coords(p)[c]) < bound))
            return false;
    return true;
}

// Euclidean distance in any dimension, which for plain doubles is |a - b|. The squares can
// overflow for huge coordinates, so the foot checks call moderate() first.
template <class P>
double distance(P const& a, P const& b)
{
    double s = 0;
    for (size_t c = 0; c < dimensionOf<P>(); ++c) {
        const double d = coords(a)[c] - coords(b)[c];
        s += d * d;
    }
    return std::sqrt(s);
}

// Replaces the list by n decoded entries, and n may be 0. The inner loop takes the number of
// coordinates from the entry itself, so lists of doubles work as well as lists of points.
template <class Points>
void fillControlPoints(FuzzInput& in, size_t n, Points& points)
{
    points.resize(n);
    for (size_t i = 0; i < n; ++i)
        for (size_t c = 0; c < sizeof(points[i]) / sizeof(double); ++c)
            coords(points[i])[c] = value(in);
}

// Builds a curve of degree 1 to 3, half of the time on clamped knots and otherwise on knots from
// the fuzzer, which may be unusable. The result is therefore not null but may be invalid, and
// checkCurveForms() asks for its validity.
template <class CurvePtr, class Nurbs, class Points>
void decodeNurbs(FuzzInput& in, CurvePtr& curve)
{
    const size_t degree = 1 + in.index(3);
    const size_t n = degree + 1 + in.index(5);
    const bool rational = in.byte() % 3 == 0;
    QEL_KnotVector knots = in.byte() % 2 == 0 ? QEL_KnotVector(degree, n, QEL_Interval(0, 1 + in.index(3)), true)
                                              : makeFuzzKnots(in, degree, n);
    auto* nurbs = new Nurbs(knots, rational);
    Points points;
    // The count is asked of the new curve rather than taken from n, so the indices used below fit
    // the curve that was really built.
    fillControlPoints(in, nurbs->getControlPointCount(), points);
    for (size_t i = 0; i < points.size(); ++i) {
        nurbs->setControlPoint(i, points[i]);
        // One weight in eight is an arbitrary number, which may make the curve invalid. The others
        // run from 0.25 to about 4.23, positive and of similar size.
        if (rational)
            nurbs->setControlWeight(i, in.byte() % 8 == 0 ? in.number() : 0.25 + in.byte() / 64.0);
    }
    curve.Create(nurbs);
}

// Takes 0 to 5 vertices, so empty and single-vertex polylines occur, as do repeated vertices.
template <class CurvePtr, class Polyline, class Points>
void decodePolyline(FuzzInput& in, CurvePtr& curve)
{
    Points points;
    fillControlPoints(in, in.index(6), points);
    curve.Create(new Polyline(points));
}

// The size of a curve's box; infinite when there is none.
inline double extent(QEL_Curve1d_ptr const& curve)
{
    QEL_Interval box;
    // An infinite extent makes checkCurveFoot() stop before it compares positions, because no
    // sensible tolerance can be formed without a size.
    return curve->getBoundingBox(box) && box.isValid() ? box.getLength() : HUGE_VAL;
}
template <class CurvePtr>
double extent(CurvePtr const& curve)
{
    // A surface curve falls into the second case: its box is measured in space, although its feet
    // are points of the parameter plane.
    typename std::conditional<std::is_same<CurvePtr, QEL_Curve2d_ptr>::value, QEL_BoundingBox2d,
                              QEL_BoundingBox3d>::type box;
    return curve->getBoundingBox(box) ? box.getDiagonalLength() : HUGE_VAL;
}

// Whether the foot lies on the vertices' polygon of a polyline curve.
template <class Polyline, class CurvePtr, class P, class Points>
bool onPolygonOf(CurvePtr const& curve, P const& foot, double scale)
{
    // Gives null for a curve that is not this kind of polyline, and the function then answers
    // false.
    auto const* polyline = dynamic_cast<Polyline const*>(curve.operator->());
    Points vertices;
    if (!polyline || !polyline->getVertices(vertices))
        return false;
    P nearest;
    double gap = 0;
    DU::closestPoint(foot, vertices, nearest, nullptr, &gap);
    return gap <= scale;
}
// These overloads pick the polyline, point and list types by the type of curve pointer, so
// checkCurveFoot() can make one call for all of them.
inline bool onPolygon(QEL_Curve3d_ptr const& c, QEL_3dPoint const& f, double s)
{
    return onPolygonOf<QEL_PolylineCurve3d, QEL_Curve3d_ptr, QEL_3dPoint, ListOfQEL_3dPoint>(c, f, s);
}
inline bool onPolygon(QEL_Curve2d_ptr const& c, QEL_2dPoint const& f, double s)
{
    return onPolygonOf<QEL_PolylineCurve2d, QEL_Curve2d_ptr, QEL_2dPoint, ListOfQEL_2dPoint>(c, f, s);
}
// There is no polyline type for these two kinds of curve. The overloads exist because the template
// names onPolygon() for whatever pointer it is given; the answer is false.
inline bool onPolygon(QEL_Curve1d_ptr const&, double, double) { return false; }
inline bool onPolygon(QEL_SurfaceCurve_ptr const&, QEL_2dPoint const&, double) { return false; }

// The foot lies on the curve at t (from either side, kinks included), t in the domain, the
// distance and the side fit.
template <class CurvePtr, class P>
void checkCurveFoot(CurvePtr const& curve, P const& point, P const& foot, double t, double d, QEL_CurveSide side,
                    bool sideFree, bool exactPolyline = false)
{
    // An unset parameter means that nothing was found, and then the other results must say so as
    // well. A foot without a parameter or a distance without a foot fails here.
    if (t == QEL_UNSET) {
        FUZZ_CHECK(isUnset(foot) && d == QEL_UNSET && side == QEL_CURVE_BOTH_ENDS);
        return;
    }
    const QEL_Interval domain = curve->getDomain();
    FUZZ_CHECK(t >= domain.getMin() && t <= domain.getMax());
    // The side follows from exact equality with a domain end. On a domain from 0 to 2, t = 0 is
    // the start, t = 2 the end, and t = 1.9999 already counts as neither.
    if (!sideFree)
        FUZZ_CHECK(side == (t == domain[0] ? QEL_CURVE_START : (t == domain[1] ? QEL_CURVE_END : QEL_CURVE_BOTH_ENDS)));
    if (!moderate(foot) || !moderate(point))
        return;
    // The tolerance is relative for large distances and absolute for small ones: about 1e-7 at d =
    // 100 and 1e-9 near d = 0. A NaN distance fails.
    FUZZ_CHECK(std::fabs(d - distance(point, foot)) <= 1e-9 * (1 + d));
    P below, above;
    // At a parameter where the curve jumps, the two limits are different points, and a search may
    // return either. Both are evaluated here and one match is enough below.
    const bool okB = curve->evalPointAt(t, below, QEL_LIMIT_FROM_BELOW);
    const bool okA = curve->evalPointAt(t, above, QEL_LIMIT_FROM_ABOVE);
    // Parameters resolve the curve only to about 1e-16 of its size.
    const double size = extent(curve);
    if (!(size < 1e6))
        return;
    // Rounding grows with the place and the size of the curve, so the tolerance does too. A foot 5
    // away from P() on a curve with extent 4 may be off by 1e-7 * 10 = 1e-6.
    const double scale = 1e-7 * (1 + distance(foot, P()) + size);
    // The exact polyline path evaluates nothing, and the curve's evaluator snaps parameters
    // near a vertex onto it: the foot lies on the vertices' polygon instead.
    if (exactPolyline) {
        FUZZ_CHECK(onPolygon(curve, foot, scale));
        return;
    }
    FUZZ_CHECK((okB && distance(below, foot) <= scale) || (okA && distance(above, foot) <= scale));
}

// Runs three searches for one point on one curve: over the whole curve, from samples, and from a
// start value within a range. The curve may be null or invalid, and the searches then have to
// report failure, apart from the first one on polylines.
template <class CurvePtr, class P, class Points>
void checkCurveForms(FuzzInput& in, CurvePtr const& curve)
{
    const P point = decodePoint<P>(in);
    const bool usable = curve.IsValid() && curve->isValid();
    // Polyline curves are projected onto their vertices without a validity test.
    const bool polyline =
        curve.IsValid() && (curve->IsAKindOf("QEL_PolylineCurve2d") || curve->IsAKindOf("QEL_PolylineCurve3d"));
    P foot;
    // Zero, and the start side below, are not failure values. The failure check therefore passes
    // only if the search really wrote its outputs; side is set back before each later search for
    // the same reason.
    double t = 0, d = 0;
    QEL_CurveSide side = QEL_CURVE_START;
    DU::closestPoint(point, curve, foot, &t, &d, &side);
    // Two cases pass unchecked: an invalid polyline, for which either outcome is allowed, and a
    // usable curve where the search found nothing.
    if (!usable && !polyline)
        FUZZ_CHECK(isUnset(foot) && t == QEL_UNSET && d == QEL_UNSET && side == QEL_CURVE_BOTH_ENDS);
    else if (usable && t != QEL_UNSET) {
        // The flag is passed twice: for a polyline the side is left open, and the foot is tested
        // against the polygon instead of the evaluated curve.
        checkCurveFoot(curve, point, foot, t, d, side, polyline, polyline);
        fuzz_feet::checkPointCurveFoot("global curve foot", point, curve, t, curve->getDomain());
    }

    // Sampled: the curve's own samples, or a list of the fuzzer's.
    QEL_ListOfDouble params;
    Points samples;
    if (in.byte() % 2 == 0) {
        QEL_ConstructionUtils::getDiscretization(curve, params, samples, nullptr, 2 + in.index(40), 0, 0);
    } else {
        // The parameters and the samples draw their lengths separately, 0 to 4 each. Lists of
        // unequal length are thus common, and the search has to refuse them.
        const size_t n = in.index(5);
        for (size_t i = 0; i < n; ++i)
            params.Append(value(in));
        fillControlPoints(in, in.index(5), samples);
    }
    side = QEL_CURVE_START;
    DU::closestPoint(point, curve, params, samples, foot, &t, &d, &side);
    // An unusable curve, no samples or unequal lists lead here whatever t is, so a search that
    // returned a foot for them would fail.
    if (!usable || params.size() == 0 || params.size() != samples.size() || t == QEL_UNSET)
        FUZZ_CHECK(isUnset(foot) && t == QEL_UNSET && d == QEL_UNSET && side == QEL_CURVE_BOTH_ENDS);
    else if (curve->getDomain().contains(t)) {
        // Reached only for t inside the domain, because parameters from the fuzzer may lead to a
        // foot outside it. The side is left open, and polylines are evaluated like other curves
        // here.
        checkCurveFoot(curve, point, foot, t, d, side, true);
        fuzz_feet::checkPointCurveFoot("sampled curve foot", point, curve, t, curve->getDomain());
    }

    // Local: any start and range.
    QEL_Interval range = in.byte() % 4 == 0 ? QEL_Interval() : QEL_Interval(value(in), value(in));
    // The search may change the range it is given, so a copy is kept to prove that a failure left
    // it alone. The bits are compared because NaN ends do not equal themselves.
    const QEL_Interval before = range;
    const double start = value(in);
    side = QEL_CURVE_START;
    DU::closestPoint(point, curve, start, range, foot, &t, &d, &side);
    if (!usable || t == QEL_UNSET) {
        FUZZ_CHECK(isUnset(foot) && t == QEL_UNSET && d == QEL_UNSET && side == QEL_CURVE_BOTH_ENDS);
        FUZZ_CHECK(sameBits(range, before));
    } else {
        // Tests the range as it stands after the call. It may reach beyond the curve's domain,
        // hence the separate test of the domain before the foot is evaluated.
        FUZZ_CHECK(range.contains(t));
        if (curve->getDomain().contains(t)) {
            checkCurveFoot(curve, point, foot, t, d, side, false);
            // The foot is tested against the range only where the range lies inside the domain;
            // elsewhere the curve would be judged at parameters it does not have.
            if (curve->getDomain().contains(range))
                fuzz_feet::checkPointCurveFoot("local curve foot", point, curve, t, range);
        }
    }
}

// Sends one point through the global, local, listed and sampled searches of one surface. They
// write to the same variables, which the two lambdas read by reference, so the checks must follow
// a search before the next one starts.
void checkSurface(FuzzInput& in)
{
    QEL_Surface3d_ptr surface;
    // One surface in five stays null, and the searches below then have to find nothing.
    if (in.byte() % 5 != 0) {
        const size_t pu = 1 + in.index(3), pv = 1 + in.index(3);
        const size_t nu = pu + 1 + in.index(3), nv = pv + 1 + in.index(3);
        const bool clamped = in.byte() % 2 == 0;
        auto* s = new QEL_NurbsSurface3d(clamped ? QEL_KnotVector(pu, nu, QEL_Interval(0, 1), true)
                                                 : makeFuzzKnots(in, pu, nu),
                                         clamped ? QEL_KnotVector(pv, nv, QEL_Interval(0, 1), true)
                                                 : makeFuzzKnots(in, pv, nv),
                                         in.byte() % 4 == 0);
        // The counts come from the surface itself, so the indices fit whatever the two knot
        // vectors gave.
        for (size_t i = 0; i < s->getControlPointCount(QEL_PARAM_U); ++i)
            for (size_t j = 0; j < s->getControlPointCount(QEL_PARAM_V); ++j) {
                s->setControlPoint(i, j, decodePoint<QEL_3dPoint>(in));
                if (s->isRational())
                    s->setControlWeight(i, j, in.byte() % 8 == 0 ? in.number() : 0.25 + in.byte() / 64.0);
            }
        surface.Create(s);
    }
    const QEL_3dPoint point = decodePoint<QEL_3dPoint>(in);
    const bool usable = surface.IsValid() && surface->isValid();
    QEL_3dPoint foot;
    QEL_2dPoint uv;
    double d = 0;
    QEL_CurveSide sides[2] = {QEL_CURVE_START, QEL_CURVE_START};
    // With sideFree the foot must lie in the surface's domain and its side is not tested. Without
    // it a foot outside the domain ends the check early, and one inside has its side in U compared
    // with the domain's ends.
    auto check = [&](bool sideFree) {
        if (uv == QEL_2dPoint::Unset) {
            FUZZ_CHECK(isUnset(foot) && d == QEL_UNSET);
            FUZZ_CHECK(sides[0] == QEL_CURVE_BOTH_ENDS && sides[1] == QEL_CURVE_BOTH_ENDS);
            return;
        }
        // A foot that was found on a null or invalid surface fails here, before the surface is
        // asked for its domain.
        FUZZ_CHECK(usable);
        const QEL_Interval U = surface->getDomain(QEL_PARAM_U), V = surface->getDomain(QEL_PARAM_V);
        // A local search keeps to the caller's ranges, which may leave the domain.
        if (sideFree)
            FUZZ_CHECK(U.contains(uv[0]) && V.contains(uv[1]));
        else if (!U.contains(uv[0]) || !V.contains(uv[1]))
            return;
        if (!sideFree)
            FUZZ_CHECK(sides[0] == (uv[0] == U[0] ? QEL_CURVE_START : (uv[0] == U[1] ? QEL_CURVE_END : QEL_CURVE_BOTH_ENDS)));
        if (!moderate(foot) || !moderate(point))
            return;
        FUZZ_CHECK(std::fabs(d - point.Dist(foot)) <= 1e-9 * (1 + d));
        const double scale = 1e-7 * (1 + QEL_3dVector(foot[0], foot[1], foot[2]).Length());
        bool on = false;
        // Tries the four combinations of limits in u and v until one gives the foot. Along a jump
        // in the surface the sides give different points, and the foot may belong to any of them.
        for (int su = 0; su < 2 && !on; ++su)
            for (int sv = 0; sv < 2 && !on; ++sv) {
                QEL_3dPoint q;
                on = surface->evalPointAt(uv[0], uv[1], q, static_cast<QEL_LimitSide>(su), static_cast<QEL_LimitSide>(sv)) &&
                     q.Dist(foot) <= scale;
            }
        FUZZ_CHECK(on);
    };
    auto stationary = [&](char const* what, QEL_Interval const& U, QEL_Interval const& V) {
        // A search that found nothing has no foot to test, so callers need not ask first.
        if (uv != QEL_2dPoint::Unset)
            fuzz_feet::checkPointSurfaceFoot(what, point, surface, uv, U, V, foot);
    };
    DU::closestPoint(point, surface, foot, &uv, &d, sides);
    if (!usable)
        FUZZ_CHECK(uv == QEL_2dPoint::Unset);
    check(true);
    if (usable)
        stationary("global surface foot", surface->getDomain(QEL_PARAM_U), surface->getDomain(QEL_PARAM_V));
    QEL_Interval U = in.byte() % 3 == 0 ? QEL_Interval() : QEL_Interval(value(in), value(in));
    QEL_Interval V = in.byte() % 3 == 0 ? QEL_Interval() : QEL_Interval(value(in), value(in));
    // Kept to show that a failed local search leaves both ranges as they were.
    const QEL_Interval U0 = U, V0 = V;
    DU::closestPoint(point, surface, decodePoint<QEL_2dPoint>(in), U, V, foot, &uv, &d, sides);
    if (uv == QEL_2dPoint::Unset)
        FUZZ_CHECK(sameBits(U, U0) && sameBits(V, V0));
    else
        FUZZ_CHECK(U.contains(uv[0]) && V.contains(uv[1]));
    check(false);
    // Both ranges must lie inside the domain, for the same reason as with the curves.
    if (usable && surface->getDomain(QEL_PARAM_U).contains(U) && surface->getDomain(QEL_PARAM_V).contains(V))
        stationary("local surface foot", U, V);
    // A list holding the surface and nothing.
    ListOfQEL_Surface3d_ptr list;
    list.Append(QEL_Surface3d_ptr());
    list.Append(surface);
    // The incoming index may be 2, one past the end of this list of two. After the call it must
    // name an entry, even when no foot was found.
    size_t index = in.index(3);
    DU::closestPoint(point, list, index, foot, &uv, &d, sides);
    FUZZ_CHECK(index < 2);
    check(true);
    if (usable)
        stationary("listed surface foot", surface->getDomain(QEL_PARAM_U), surface->getDomain(QEL_PARAM_V));
    // Sampled: the surface's own samples over its domain, over a part of it or over ranges of the
    // fuzzer's (which may leave the domain), or lists and a net of the fuzzer's.
    QEL_ListOfDouble su, sv;
    MatrixOfQEL_3dPoint net;
    if (in.byte() % 2 == 0) {
        // Kind 0 samples the whole domain, 1 a part of it, and 2 ranges that need not touch it.
        const int kind = in.byte() % 3;
        QEL_Interval parts[2];
        // The domain is asked for only when the surface is usable. Otherwise both parts stay
        // default intervals.
        for (int dir = 0; dir < 2 && kind != 0 && usable; ++dir) {
            const QEL_Interval D = surface->getDomain(dir == 0 ? QEL_PARAM_U : QEL_PARAM_V);
            // The two fractions are not sorted, so the interval may be reversed or have no length:
            // bytes 255 and 0 run from the end of the domain to its start.
            parts[dir] = kind == 1 ? QEL_Interval(D.getValueAtBarycentricCoordinate(in.byte() / 255.0),
                                                  D.getValueAtBarycentricCoordinate(in.byte() / 255.0))
                                   : QEL_Interval(value(in), value(in));
        }
        const size_t m = 2 + in.index(8), n = 2 + in.index(8), perU = in.index(3), perV = in.index(3);
        if (surface.IsValid())
            QEL_ConstructionUtils::getDiscretization(surface, su, sv, net, kind != 0 ? &parts[0] : nullptr,
                                                     kind != 0 ? &parts[1] : nullptr, m, n, perU, perV, 0, 0);
    } else {
        const size_t m = in.index(5), n = in.index(5);
        for (size_t i = 0; i < m; ++i)
            su.Append(value(in));
        for (size_t j = 0; j < n; ++j)
            sv.Append(value(in));
        // The size of the net is drawn apart from the lengths of su and sv, so the three often do
        // not fit together.
        net = MatrixOfQEL_3dPoint(in.index(5), in.index(5));
        for (size_t i = 0; i < net.rowCount(); ++i)
            for (size_t j = 0; j < net.columnCount(); ++j)
                net(i, j) = decodePoint<QEL_3dPoint>(in);
    }
    // What the sampled search needs: a usable surface, samples in both directions, and a net with
    // one row per u and one column per v. Two u and three v values, for example, call for a net of
    // 2 by 3.
    const bool sampled = usable && su.size() > 0 && sv.size() > 0 && net.rowCount() == su.size() &&
                         net.columnCount() == sv.size();
    sides[0] = sides[1] = QEL_CURVE_START;
    DU::closestPoint(point, surface, su, sv, net, foot, &uv, &d, sides);
    if (!sampled)
        FUZZ_CHECK(uv == QEL_2dPoint::Unset);
    // The side-testing form is used because it accepts a foot outside the domain, to which the
    // fuzzer's own samples can lead.
    check(false);
    if (sampled && uv != QEL_2dPoint::Unset && surface->getDomain(QEL_PARAM_U).contains(uv[0]) &&
        surface->getDomain(QEL_PARAM_V).contains(uv[1]))
        stationary("sampled surface foot", surface->getDomain(QEL_PARAM_U), surface->getDomain(QEL_PARAM_V));
}

// Covers the searches that need no curve or surface object: triangles, quads, lines, circles,
// cones, polygons, nets and lookups in lists. Results are checked where a bound follows from the
// arguments; the other calls are made for the run itself.
void checkPrimitives(FuzzInput& in)
{
    const QEL_3dPoint p = decodePoint<QEL_3dPoint>(in), a = decodePoint<QEL_3dPoint>(in),
                      b = decodePoint<QEL_3dPoint>(in), c = decodePoint<QEL_3dPoint>(in),
                      e = decodePoint<QEL_3dPoint>(in);
    QEL_3dPoint foot, w;
    double d = 0;
    DU::closestPoint(p, a, b, c, foot, &w, &d);
    if (moderate(p) && moderate(a) && moderate(b) && moderate(c)) {
        // Weights between 0 and 1 with the sum 1 mean that the foot lies in the triangle. The
        // small margin allows for rounding.
        for (int i = 0; i < 3; ++i)
            FUZZ_CHECK(w[i] >= -1e-9 && w[i] <= 1 + 1e-9);
        FUZZ_CHECK(std::fabs(w[0] + w[1] + w[2] - 1) <= 1e-9);
        // The weights must rebuild the foot from the corners: (0.5, 0.5, 0) has to give the middle
        // of a and b. The tolerance grows with two of the triangle's edges.
        FUZZ_CHECK(foot.Dist(a * w[0] + b * w[1] + c * w[2]) <= 1e-6 * (1 + a.Dist(b) + b.Dist(c)));
        // The corners belong to the triangle, so the nearest distance cannot exceed the distance
        // to any of them. This bounds the answer without working out the true foot.
        FUZZ_CHECK(d <= p.Dist(a) + 1e-9 && d <= p.Dist(b) + 1e-9 && d <= p.Dist(c) + 1e-9);
    }
    QEL_2dPoint st;
    DU::closestPoint(p, a, b, c, e, foot, &st, &d);
    // Unlike the triangle's weights, these two parameters have no margin: they must lie in 0 to 1
    // exactly.
    if (moderate(p) && moderate(a) && moderate(b) && moderate(c) && moderate(e))
        FUZZ_CHECK(st[0] >= 0 && st[0] <= 1 && st[1] >= 0 && st[1] <= 1);
    const QEL_3dVector normal(value(in), value(in), value(in));
    // The vectors are arbitrary and may be zero or far from unit length, so no bound on the foot
    // or its weights is tested after this call.
    DU::closestPoint(p, a, b, c, normal, normal * value(in), QEL_3dVector(value(in), value(in), value(in)), foot, &w,
                     &d);
    double t = 0;
    const QEL_Line3d line(a, b);
    DU::closestPoint(line, c, e, foot, &t, &d);
    // t != t is true only for NaN, which is let through here; a and b may coincide and leave the
    // line without a direction. Any other parameter must lie on the segment from c to e.
    FUZZ_CHECK(t != t || (t >= 0 && t <= 1));
    // The normal may be zero and the radius zero or negative, so the circle itself may be
    // unusable. NaN is let through below for that reason too.
    const QEL_Circle3d circle(QEL_Plane(a, QEL_3dVector(value(in), value(in), value(in))), value(in));
    DU::closestPoint(circle, c, e, foot, &t, &d);
    FUZZ_CHECK(t != t || (t >= 0 && t <= 1));
    const QEL_Cone cone(QEL_Plane(a, QEL_3dVector(value(in), value(in), value(in))), value(in));
    DU::closestPoint(cone, c, e, foot, &t, &d);
    ListOfQEL_3dPoint polygon;
    fillControlPoints(in, in.index(6), polygon);
    DU::closestPoint(line, polygon, foot, &t, &d);
    // The empty polygon has to be caught first: size() - 1 is unsigned and would wrap to a huge
    // bound in the other branch. With four vertices the parameter runs from 0 to 3.
    if (polygon.size() == 0 || !line.isValid())
        FUZZ_CHECK(isUnset(foot) && t == QEL_UNSET && d == QEL_UNSET);
    else
        FUZZ_CHECK(t != t || (t >= 0 && t <= static_cast<double>(polygon.size() - 1)));
    DU::closestPoint(circle, polygon, foot, &t, &d);
    // Zero to three rows and columns, drawn apart, so the net can be empty, a single point or a
    // single line of points.
    MatrixOfQEL_3dPoint net(in.index(4), in.index(4));
    for (size_t i = 0; i < net.rowCount(); ++i)
        for (size_t j = 0; j < net.columnCount(); ++j)
            net(i, j) = decodePoint<QEL_3dPoint>(in);
    DU::closestEdgePoint(line, net, foot, &st, &d);
    DU::closestEdgePoint(circle, net, foot, &st, &d);
    DU::closestPoint(p, net, foot, &st, &d);
    // As with the polygon, an empty net is dealt with before anything is subtracted from its
    // counts. The last branch skips parameters that are NaN.
    if (net.rowCount() == 0 || net.columnCount() == 0)
        FUZZ_CHECK(st == QEL_2dPoint::Unset && d == QEL_UNSET);
    else if (st[0] == st[0] && st[1] == st[1])
        FUZZ_CHECK(st[0] >= 0 && st[0] <= static_cast<double>(net.rowCount() - 1) && st[1] >= 0 &&
                   st[1] <= static_cast<double>(net.columnCount() - 1));

    // Lookups: inside the list's values or unset.
    QEL_ListOfDouble list;
    const size_t n = in.index(6);
    for (size_t i = 0; i < n; ++i)
        list.Append(value(in));
    const double x = value(in);
    const double q = DU::getParameter(list, x);
    if (q != QEL_UNSET && q == q) {
        // Here x is a position in the list, not one of its values. With four entries a set result
        // is allowed for x from 0 to 3.
        FUZZ_CHECK(x >= 0 && x <= static_cast<double>(n - 1));
    }
    const QEL_Interval r = DU::getRange(list, x, in.index(4));
    // A valid range can only come from a list that holds something.
    FUZZ_CHECK(!r.isValid() || n > 0);
    const double y = DU::getPolyParameter(list, value(in));
    // The other way round: the argument is a value and the result a position, so now the result is
    // held to 0 to n - 1. NaN and unset pass.
    FUZZ_CHECK(y == QEL_UNSET || y != y || (y >= 0 && y <= static_cast<double>(n - 1)));
    // The index goes up to 7 while the list has at most 5 entries, so positions past its end are
    // asked for as well.
    DU::getRange(list, in.index(8), in.index(4));
    DU::atBorder(list, x);
}

} // namespace

// The first byte picks the kind of geometry and the rest describes it. Seven remainders lead to
// curves, surfaces and traces, and the eighth to the primitives.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    switch (in.byte() % 8) {
    case 0: {
        QEL_Curve3d_ptr curve;
        // The types are spelled out because the curve class and the list type do not appear among
        // the parameters and cannot be deduced.
        decodeNurbs<QEL_Curve3d_ptr, QEL_NurbsCurve3d, ListOfQEL_3dPoint>(in, curve);
        checkCurveForms<QEL_Curve3d_ptr, QEL_3dPoint, ListOfQEL_3dPoint>(in, curve);
        break;
    }
    case 1: {
        QEL_Curve2d_ptr curve;
        decodeNurbs<QEL_Curve2d_ptr, QEL_NurbsCurve2d, ListOfQEL_2dPoint>(in, curve);
        checkCurveForms<QEL_Curve2d_ptr, QEL_2dPoint, ListOfQEL_2dPoint>(in, curve);
        break;
    }
    case 2: {
        QEL_Curve1d_ptr curve;
        decodeNurbs<QEL_Curve1d_ptr, QEL_NurbsCurve1d, QEL_ListOfDouble>(in, curve);
        // The point type is a plain double here, which is what the double overloads of coords()
        // are for.
        checkCurveForms<QEL_Curve1d_ptr, double, QEL_ListOfDouble>(in, curve);
        break;
    }
    case 3: {
        QEL_Curve3d_ptr curve;
        // One polyline in four is left null, so that the searches meet a missing curve.
        if (in.byte() % 4 != 0)
            decodePolyline<QEL_Curve3d_ptr, QEL_PolylineCurve3d, ListOfQEL_3dPoint>(in, curve);
        checkCurveForms<QEL_Curve3d_ptr, QEL_3dPoint, ListOfQEL_3dPoint>(in, curve);
        break;
    }
    case 4: {
        QEL_Curve2d_ptr curve;
        if (in.byte() % 4 != 0)
            decodePolyline<QEL_Curve2d_ptr, QEL_PolylineCurve2d, ListOfQEL_2dPoint>(in, curve);
        checkCurveForms<QEL_Curve2d_ptr, QEL_2dPoint, ListOfQEL_2dPoint>(in, curve);
        break;
    }
    case 5: checkSurface(in); break;
    case 6: {
        // A curve on a surface, searched in the parameter plane.
        QEL_Curve2d_ptr trace;
        // Ordinary coordinates lie between -4 and just under 4, well inside the surface's domain
        // below. The arbitrary ones may leave it.
        decodeNurbs<QEL_Curve2d_ptr, QEL_NurbsCurve2d, ListOfQEL_2dPoint>(in, trace);
        QEL_NurbsSurface3d_ptr plane;
        // The corner heights 0, 1, 0 and 2 do not lie in one plane, so the surface is slightly
        // twisted. Its parameter ranges equal its extents in x and y.
        plane.Create(new QEL_NurbsSurface3d(QEL_3dPoint(-8, -8, 0), QEL_3dPoint(8, -8, 1), QEL_3dPoint(8, 8, 0),
                                            QEL_3dPoint(-8, 8, 2), QEL_Interval(-8, 8), QEL_Interval(-8, 8)));
        QEL_SurfaceCurve_ptr curve;
        if (in.byte() % 4 != 0)
            curve.Create(new QEL_CurveOnSurface3d(trace, QEL_Surface3d_ptr(plane), QEL_2dVector::Unset, false));
        // The point and the samples are two-dimensional although the curve lies in space, since
        // the distance is measured between parameter pairs.
        checkCurveForms<QEL_SurfaceCurve_ptr, QEL_2dPoint, ListOfQEL_2dPoint>(in, curve);
        break;
    }
    default: checkPrimitives(in); break;
    }
    return 0;
}
