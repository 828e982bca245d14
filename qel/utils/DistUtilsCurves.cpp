/*
 * Finds the nearest point, called the foot, of a point on segments, polygons, polylines and
 * parametric curves, and reports its parameter, distance and domain end. The public overloads for
 * curves forward to three templates: globalForm searches the whole curve, sampledForm starts from
 * samples the caller has, and localForm refines from a start parameter. globalForm tries the
 * Bezier pieces of a NURBS core first and otherwise samples the curve and continues in
 * sampledForm. Polyline curves are projected exactly before globalForm is tried. The pointer
 * outputs are optional, and a failed search writes unset values to those asked for.
 */
#include "qel/utils/DistUtils.h"

#include "qel/curves/Polyline2d.h"
#include "qel/curves/Polyline3d.h"
#include "qel/curves/PolylineCurve2d.h"
#include "qel/curves/PolylineCurve3d.h"
#include "qel/geometry/Curve1d.h"
#include "qel/geometry/Curve2d.h"
#include "qel/geometry/Curve3d.h"
#include "qel/nurbs/NurbsCurve1d.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/surfacecurves/CurveOnSurface3d.h"
#include "qel/surfacecurves/SurfaceCurve.h"
#include "qel/utils/ConstructionUtils.h"
#include "qel/utils/detail/FootSearch.h"
#include "qel/utils/detail/GlobalFoot.h"
#include "qel/utils/detail/Sampling.h"

#include <cmath>

namespace {

using qel_detail::DistUtilsAccess;
using namespace qel_detail::dist;

// The point types of each curve kind; surface curves are searched in their parameter plane.
template <class CurvePtr>
struct CurveKind : qel_detail::SampledCurve<CurvePtr> {
};
// No Nurbs type is named here, so the nurbsCoreOf template cannot serve this pointer; the overload
// for QEL_SurfaceCurve_ptr is chosen instead, because a non-template match wins over a template.
template <>
struct CurveKind<QEL_SurfaceCurve_ptr> {
    using Point = QEL_2dPoint;
    using Points = ListOfQEL_2dPoint;
};

// The NURBS core whose Bezier pieces bound the curve's points, or null: the curve itself, or
// for a curve on a surface its parameter curve, whose points are the curve's (u, v) points.
template <class CurvePtr>
QEL_NurbsCurveBase const* nurbsCoreOf(CurvePtr const& curve)
{
    return nurbsCoreAs<typename CurveKind<CurvePtr>::Nurbs>(curve);
}
QEL_NurbsCurveBase const* nurbsCoreOf(QEL_SurfaceCurve_ptr const& curve)
{
    const QEL_CurveOnSurface3d_ptr onSurface(curve);
    return onSurface.IsValid() ? nurbsCoreOf(onSurface->getParameterCurve()) : nullptr;
}

// QEL_CURVE_BOTH_ENDS is also what a foot inside the domain reports, so side alone does not tell a
// failure; callers have to look at t.
template <class P>
void writeFailure(P& foot, double* t, double* dist, QEL_CurveSide* side)
{
    foot = unsetOf<P>();
    if (t)
        *t = QEL_UNSET;
    if (dist)
        *dist = QEL_UNSET;
    if (side)
        *side = QEL_CURVE_BOTH_ENDS;
}

// Side is judged against the whole domain, not the range searched. With accepted set the end test
// is skipped, because a foot taken between the end samples is held by its normal cone.
template <class P>
void writeFoot(Foot<P> const& f, QEL_Interval const& domain, P& foot, double* t, double* dist, QEL_CurveSide* side,
               bool accepted = false)
{
    foot = f.point;
    if (t)
        *t = f.t;
    if (dist)
        *dist = f.dist;
    if (side)
        *side = accepted ? QEL_CURVE_BOTH_ENDS : DistUtilsAccess::curveSide(f.t, domain);
}

// A NURBS curve that has its Bezier form (made only for a valid curve and dropped by every edit)
// needs no new scan of its data.
template <class CurvePtr>
bool usable(CurvePtr const& curve)
{
    if (curve.IsNull())
        return false;
    QEL_NurbsCurveBase const* nurbs = nurbsCoreOf<CurvePtr>(curve);
    return (nurbs && nurbs->getBezierPieces()) || curve->isValid();
}
bool usable(QEL_SurfaceCurve_ptr const& curve) { return curve.IsValid() && curve->isValid(); }

template <class CurvePtr, class P>
Foot<P> localFoot(P const& point, CurvePtr const& curve, double start, QEL_Interval& range)
{
    return localFootOnCurve<P>(PointTarget<P>{point}, curve, start, range);
}

// The Bezier search over span for NURBS kinds: a nearer foot replaces f. False when the curve
// has no Bezier form (f is then untouched).
template <class CurvePtr, class P>
bool bezierStage(P const& point, CurvePtr const& curve, QEL_Interval const& span, Foot<P>& f)
{
    QEL_NurbsCurveBase const* nurbs = nurbsCoreOf(curve);
    QEL_BezierPieces const* pieces = nurbs ? nurbs->getBezierPieces() : nullptr;
    if (!pieces || !isFinitePoint(point))
        return false;
    // The foot given need not be stationary: only the search's own feet settle a piece.
    double best = f.found ? f.dist : HUGE_VAL, bestT = QEL_UNSET;
    // Whether the foot is held on an end of the piece it was searched in.
    bool onPieceEnd = false;
    // Refines one piece [a, b] from start. Besides returning the distance it keeps the nearest
    // foot in f, and onPieceEnd describes the foot that last replaced f, not the piece searched
    // last. HUGE_VAL tells the search that the piece gave no foot.
    auto local = [&](double a, double b, double start, double& t) {
        QEL_Interval piece(a, b);
        const Foot<P> g = localCurveFoot(point, CurveEvaluator<CurvePtr>{curve}, start, piece);
        if (g.found && (!f.found || g.dist < f.dist)) {
            f = g;
            onPieceEnd = g.t <= a || g.t >= b;
        }
        t = g.t;
        return g.found ? g.dist : HUGE_VAL;
    };
    // The result is read from f, which local updates as a side effect; best and bestT only steer
    // the search and are not read afterwards.
    const bool searched = bezierCurveSearch(*pieces, coordinates(point), span, best, bestT, local);
    if (!searched || !f.found)
        return false;
    // Held at a piece end inside the domain (a nearer foot across it within the rounding margin
    // of the bounds; the piece end is then the range held at; far from the curve that margin
    // holds feet well away from the minimum, which the distance no longer tells), or at an end
    // of the span searched where the domain goes on: the search goes on in the G1 range from
    // there.
    bool held = false;
    if (DistUtilsAccess::curveSide(f.t, curve->getDomain()) == QEL_CURVE_BOTH_ENDS) {
        held = onPieceEnd && span.contains(f.t, true);
        // Also catches a foot that came in with f, for which onPieceEnd was never set. Piece k has
        // its ends in entries 2k and 2k + 1, so piece 1 is tested against ranges[2] and ranges[3];
        // the comparison is exact, so only a foot sitting on the stored value counts.
        for (size_t k = 0; k < pieces->count && !held; ++k)
            held = f.t == pieces->ranges[2 * k] || f.t == pieces->ranges[2 * k + 1];
    }
    searchPastRangeEnd(PointTarget<P>{point}, curve, held ? QEL_Interval(f.t, f.t) : span, f);
    return true;
}

// Compares without tolerance: pieces over [0, 1] do not cover a domain [0, 2], and globalForm then
// samples the curve. For a surface curve the pieces come from its parameter curve but the domain
// from the curve itself.
template <class CurvePtr>
bool coversDomain(CurvePtr const& curve)
{
    QEL_NurbsCurveBase const* nurbs = nurbsCoreOf(curve);
    QEL_BezierPieces const* pieces = nurbs ? nurbs->getBezierPieces() : nullptr;
    if (!pieces)
        return false;
    const QEL_Interval domain = curve->getDomain();
    return pieces->ranges.front() == domain.getMin() && pieces->ranges.back() == domain.getMax();
}

template <class CurvePtr, class P>
void globalStage(P const& point, CurvePtr const& curve, QEL_Interval const& span, Foot<P>& f)
{
    if (f.found)
        bezierStage(point, curve, span, f);
}

// Goes from coarse to fine: nearest point on the polygon through the samples, its curve parameter
// t0, then either the kink test at t0 or a local search around it, and last the Bezier search for
// a nearer foot elsewhere in the sampled span.
template <class CurvePtr, class P, class Points>
void sampledForm(P const& point, CurvePtr const& curve, QEL_ListOfDouble const& parameters, Points const& points,
                 P& foot, double* t, double* dist, QEL_CurveSide* side)
{
    const size_t n = parameters.size();
    // The end samples are read by index below and points are paired with parameters, so empty or
    // unequal lists are a failure.
    if (!usable(curve) || n == 0 || points.size() != n) {
        writeFailure(foot, t, dist, side);
        return;
    }
    P scanFoot;
    double x = 0.0, scanDist = 0.0;
    // x is a position along the polygon in sample indices, from 0 to n - 1; getParameter turns it
    // into a curve parameter.
    polygonFoot(point, n, [&](size_t i) -> P const& { return points[i]; }, scanFoot, x, scanDist);
    const double t0 = QEL_DistUtils::getParameter(parameters, x);
    const QEL_Interval domain = curve->getDomain();
    Foot<P> f;
    bool accepted = false;
    if (t0 > parameters[0] && t0 < parameters[n - 1]) {
        // A kink (or a sample that already is the foot) whose normal cone holds the point.
        using V = decltype(point - point);
        P qb, qa;
        V db, da;
        if (curve->evalDeriv1At(t0, qb, db, QEL_LIMIT_FROM_BELOW) &&
            curve->evalDeriv1At(t0, qa, da, QEL_LIMIT_FROM_ABOVE) && isFinitePoint(qb)) {
            // Within rounding of the products, which on a small curve are far below EPS.
            const V d = point - qb;
            const double rounding = EPS * std::sqrt(d * d) * std::fmax(std::sqrt(db * db), std::sqrt(da * da));
            // The point must lie neither behind the arriving tangent db nor ahead along the
            // leaving one da. With qb = (0, 0), db = (1, 0) and da = (0, -1), the point (1, 1)
            // gives products 1 and -1 and qb is accepted; (-1, 1) gives -1 for the first and is
            // left to the local search. Where db equals da, the test asks for d at right angles to
            // the tangent.
            if (d * db >= -rounding && d * da <= rounding) {
                f.point = qb;
                f.t = t0;
                f.dist = std::sqrt(distSq(point, qb));
                f.found = accepted = true;
            }
        }
    }
    if (!f.found) {
        QEL_Interval range = QEL_DistUtils::getRange(parameters, x, 1);
        f = localFoot(point, curve, t0, range);
        // Held at an end of the sample range where the domain goes on.
        searchPastRangeEnd(PointTarget<P>{point}, curve, range, f);
    }
    if (!f.found) {
        writeFailure(foot, t, dist, side);
        return;
    }
    // Kept to see whether the Bezier stage moved the foot: its pieces replace a foot only by a
    // strictly nearer one, so an equal distance means the accepted kink still stands and its side
    // needs no end test.
    const double before = f.dist;
    // The span is that of the samples, not the domain: samples from 0.2 to 0.6 limit the piece
    // search to [0.2, 0.6] even on a domain [0, 1].
    globalStage(point, curve, QEL_Interval(parameters[0], parameters[n - 1]), f);
    writeFoot(f, domain, foot, t, dist, side, accepted && f.dist == before);
}

template <class CurvePtr, class P>
void globalForm(P const& point, CurvePtr const& curve, P& foot, double* t, double* dist, QEL_CurveSide* side)
{
    // NURBS kinds are searched over their Bezier form alone, which only a valid curve has, when
    // its pieces cover the curve's domain.
    Foot<P> f;
    // IsValid guards the dereference in coversDomain, so it has to come first. When bezierStage
    // returns false, f is dropped and the search begins anew from samples.
    if (curve.IsValid() && coversDomain(curve) && bezierStage(point, curve, curve->getDomain(), f)) {
        writeFoot(f, curve->getDomain(), foot, t, dist, side);
        return;
    }
    if (!usable(curve)) {
        writeFailure(foot, t, dist, side);
        return;
    }
    QEL_ListOfDouble parameters;
    typename CurveKind<CurvePtr>::Points points;
    QEL_ConstructionUtils::getDiscretization(curve, parameters, points, nullptr, QEL_ConstructionUtils::MinSize, 0,
                                             0);
    sampledForm(point, curve, parameters, points, foot, t, dist, side);
}

template <class CurvePtr, class P>
void localForm(P const& point, CurvePtr const& curve, double start, QEL_Interval& range, P& foot, double* t,
               double* dist, QEL_CurveSide* side)
{
    if (!usable(curve)) {
        writeFailure(foot, t, dist, side);
        return;
    }
    // No global stage follows, so a nearer foot on a distant part of the curve is not looked for.
    // A foot held at 0.4, the end of a range [0.2, 0.4] on the domain [0, 1], counts as inside.
    const Foot<P> f = localFoot(point, curve, start, range);
    if (!f.found)
        writeFailure(foot, t, dist, side);
    else
        writeFoot(f, curve->getDomain(), foot, t, dist, side);
}

// The exact projection onto a polyline curve; false for other kinds.
template <class PolylinePtr, class CurvePtr, class P>
bool polylineForm(P const& point, CurvePtr const& curve, P& foot, double* t, double* dist, QEL_CurveSide* side)
{
    // The pointer conversion tests the kind: for other curves it gives null, and false is returned
    // before any output is written. True means the case was dealt with, even if it failed, so
    // globalForm is not tried then.
    const PolylinePtr polyline(curve);
    if (polyline.IsNull())
        return false;
    auto const& vertices = polyline->getPolyline();
    const size_t n = vertices.IsValid() ? vertices->getVertexCount() : 0;
    P f;
    double x = 0.0, d = 0.0;
    if (!polygonFoot(point, n, [&](size_t i) { return (*vertices)[i]; }, f, x, d)) {
        writeFailure(foot, t, dist, side);
        return true;
    }
    foot = f;
    if (t)
        *t = QEL_DistUtils::getParameter(polyline, x);
    if (dist)
        *dist = d;
    // The end test runs on the vertex position x, not on the parameter: with 4 vertices the
    // interval is [0, 3], so x = 1.5 is inside and x = 3 is the upper end.
    if (side)
        *side = DistUtilsAccess::curveSide(x, QEL_Interval(0.0, static_cast<double>(n - 1)));
    return true;
}

} // namespace

void QEL_DistUtils::closestPoint(double const& point, double const& a, double const& b, double& foot, double* t,
                                 double* dist)
{
    // The distance is taken after foot is written, so point and foot must be separate variables;
    // if they were one, the distance would come out as 0.
    double s = 0.0;
    segmentFoot(point, a, b, foot, s);
    if (t)
        *t = s;
    if (dist)
        *dist = std::fabs(point - foot);
}

void QEL_DistUtils::closestPoint(QEL_2dPoint const& point, QEL_2dPoint const& a, QEL_2dPoint const& b,
                                 QEL_2dPoint& foot, double* t, double* dist)
{
    double s = 0.0;
    segmentFoot(point, a, b, foot, s);
    if (t)
        *t = s;
    if (dist)
        *dist = point.Dist(foot);
}

void QEL_DistUtils::closestPoint(QEL_3dPoint const& point, QEL_3dPoint const& a, QEL_3dPoint const& b,
                                 QEL_3dPoint& foot, double* t, double* dist)
{
    double s = 0.0;
    segmentFoot(point, a, b, foot, s);
    if (t)
        *t = s;
    if (dist)
        *dist = point.Dist(foot);
}

namespace {

// t is the vertex position x itself, not a curve parameter as in polylineForm. There is no side to
// report, hence the null pointer on failure.
template <class P, class At>
void polygonForm(P const& point, size_t n, At const& at, P& foot, double* t, double* dist)
{
    double x = 0.0, d = 0.0;
    if (!polygonFoot(point, n, at, foot, x, d)) {
        writeFailure(foot, t, dist, nullptr);
        return;
    }
    if (t)
        *t = x;
    if (dist)
        *dist = d;
}

} // namespace

void QEL_DistUtils::closestPoint(double const& point, QEL_ListOfDouble const& values, double& foot, double* t,
                                 double* dist)
{
    polygonForm(point, values.size(), [&](size_t i) -> double const& { return values[i]; }, foot, t, dist);
}

void QEL_DistUtils::closestPoint(QEL_2dPoint const& point, ListOfQEL_2dPoint const& points, QEL_2dPoint& foot,
                                 double* t, double* dist)
{
    polygonForm(point, points.size(), [&](size_t i) -> QEL_2dPoint const& { return points[i]; }, foot, t, dist);
}

void QEL_DistUtils::closestPoint(QEL_2dPoint const& point, QEL_Polyline2d const& polyline, QEL_2dPoint& foot,
                                 double* t, double* dist)
{
    polygonForm(point, polyline.size(), [&](size_t i) -> QEL_2dPoint const& { return polyline[i]; }, foot, t, dist);
}

void QEL_DistUtils::closestPoint(QEL_3dPoint const& point, ListOfQEL_3dPoint const& points, QEL_3dPoint& foot,
                                 double* t, double* dist)
{
    polygonForm(point, points.size(), [&](size_t i) -> QEL_3dPoint const& { return points[i]; }, foot, t, dist);
}

void QEL_DistUtils::closestPoint(QEL_3dPoint const& point, QEL_Polyline3d const& polyline, QEL_3dPoint& foot,
                                 double* t, double* dist)
{
    polygonForm(point, polyline.size(), [&](size_t i) -> QEL_3dPoint const& { return polyline[i]; }, foot, t, dist);
}

void QEL_DistUtils::closestPoint(double const& point, QEL_Curve1d_ptr const& curve, double& foot, double* t,
                                 double* dist, QEL_CurveSide* side)
{
    globalForm(point, curve, foot, t, dist, side);
}

void QEL_DistUtils::closestPoint(double const& point, QEL_Curve1d_ptr const& curve,
                                 QEL_ListOfDouble const& parameters, QEL_ListOfDouble const& values, double& foot,
                                 double* t, double* dist, QEL_CurveSide* side)
{
    sampledForm(point, curve, parameters, values, foot, t, dist, side);
}

void QEL_DistUtils::closestPoint(double const& point, QEL_Curve1d_ptr const& curve, double start,
                                 QEL_Interval& range, double& foot, double* t, double* dist, QEL_CurveSide* side)
{
    localForm(point, curve, start, range, foot, t, dist, side);
}

void QEL_DistUtils::closestPoint(QEL_2dPoint const& point, QEL_Curve2d_ptr const& curve, QEL_2dPoint& foot,
                                 double* t, double* dist, QEL_CurveSide* side)
{
    if (!polylineForm<QEL_PolylineCurve2d_ptr>(point, curve, foot, t, dist, side))
        globalForm(point, curve, foot, t, dist, side);
}

void QEL_DistUtils::closestPoint(QEL_2dPoint const& point, QEL_Curve2d_ptr const& curve,
                                 QEL_ListOfDouble const& parameters, ListOfQEL_2dPoint const& points,
                                 QEL_2dPoint& foot, double* t, double* dist, QEL_CurveSide* side)
{
    // Given samples are used as they are, also for a polyline curve; the exact projection is tried
    // only in the form without samples or a start.
    sampledForm(point, curve, parameters, points, foot, t, dist, side);
}

void QEL_DistUtils::closestPoint(QEL_2dPoint const& point, QEL_Curve2d_ptr const& curve, double start,
                                 QEL_Interval& range, QEL_2dPoint& foot, double* t, double* dist,
                                 QEL_CurveSide* side)
{
    localForm(point, curve, start, range, foot, t, dist, side);
}

void QEL_DistUtils::closestPoint(QEL_2dPoint const& point, QEL_SurfaceCurve_ptr const& curve, QEL_2dPoint& foot,
                                 double* t, double* dist, QEL_CurveSide* side)
{
    // point, foot and dist are measured in the (u, v) parameter plane, not in space.
    globalForm(point, curve, foot, t, dist, side);
}

void QEL_DistUtils::closestPoint(QEL_2dPoint const& point, QEL_SurfaceCurve_ptr const& curve,
                                 QEL_ListOfDouble const& parameters, ListOfQEL_2dPoint const& points,
                                 QEL_2dPoint& foot, double* t, double* dist, QEL_CurveSide* side)
{
    sampledForm(point, curve, parameters, points, foot, t, dist, side);
}

void QEL_DistUtils::closestPoint(QEL_2dPoint const& point, QEL_SurfaceCurve_ptr const& curve, double start,
                                 QEL_Interval& range, QEL_2dPoint& foot, double* t, double* dist,
                                 QEL_CurveSide* side)
{
    localForm(point, curve, start, range, foot, t, dist, side);
}

void QEL_DistUtils::closestPoint(QEL_3dPoint const& point, QEL_Curve3d_ptr const& curve, QEL_3dPoint& foot,
                                 double* t, double* dist, QEL_CurveSide* side)
{
    if (!polylineForm<QEL_PolylineCurve3d_ptr>(point, curve, foot, t, dist, side))
        globalForm(point, curve, foot, t, dist, side);
}

void QEL_DistUtils::closestPoint(QEL_3dPoint const& point, QEL_Curve3d_ptr const& curve,
                                 QEL_ListOfDouble const& parameters, ListOfQEL_3dPoint const& points,
                                 QEL_3dPoint& foot, double* t, double* dist, QEL_CurveSide* side)
{
    sampledForm(point, curve, parameters, points, foot, t, dist, side);
}

void QEL_DistUtils::closestPoint(QEL_3dPoint const& point, QEL_Curve3d_ptr const& curve, double start,
                                 QEL_Interval& range, QEL_3dPoint& foot, double* t, double* dist,
                                 QEL_CurveSide* side)
{
    localForm(point, curve, start, range, foot, t, dist, side);
}
