/*
 * Finds the foot of a point or line on a curve or surface that may be continued past its domain.
 * The global and sampled forms run the ordinary closestPoint first and, when its foot lies on a
 * domain end, extrapolate it to a start parameter outside. The local forms take the start from the
 * caller. From an outside start the extension is searched in place with outside evaluation on, or
 * else on an extended clone, or else the ordinary search runs from the clamped start. The
 * evaluation switch belongs to the caller's object, so it is put back once the search is done.
 */
#include "qel/utils/DistUtils.h"

#include "qel/geometry/Curve2d.h"
#include "qel/geometry/Curve2dPoint.h"
#include "qel/geometry/Curve3d.h"
#include "qel/geometry/Curve3dPoint.h"
#include "qel/geometry/Surface3d.h"
#include "qel/geometry/Surface3dPoint.h"
#include "qel/math/Line.h"
#include "qel/utils/detail/FootSearch.h"

namespace {

using namespace qel_detail::dist;

// How far the extension range reaches beyond the extrapolated start, relative to the start's
// distance from the domain end.
constexpr double REACH = 1.2;

// A search result; ordinary marks a result that did not search an extension.
template <class P, class T>
struct Result {
    P foot = unsetOf<P>();
    T parameter = unsetOf<T>();
    double dist = QEL_UNSET;
    // The other fields mean something only when this is set; the write functions turn everything
    // else into unset outputs.
    bool found = false;
    // Set only by the clamped fallback. A start inside the domain also gets the ordinary search
    // but leaves this false.
    bool ordinary = false;
};

template <class P>
bool usableTarget(P const& point)
{
    return isFinitePoint(point);
}
bool usableTarget(QEL_Line3d const& line) { return line.isValid() && isFinitePoint(line.getOrigin()); }

template <class G>
bool usableGeometry(G const& geometry)
{
    // IsValid tests the pointer and isValid the object behind it, so the order must stay.
    return geometry.IsValid() && geometry->isValid();
}

// The point the foot at q moves towards: the point itself, or q's foot on the line.
template <class P>
P aimOf(P const& point, P const&)
{
    return point;
}
QEL_3dPoint aimOf(QEL_Line3d const& line, QEL_3dPoint const& q)
{
    QEL_3dPoint onLine;
    return line.getClosestPoint(q, onLine) ? onLine : QEL_3dPoint::Unset;
}

template <class P>
void writeCurve(Result<P, double> const& r, P& foot, double* t, double* dist)
{
    foot = r.found ? r.foot : unsetOf<P>();
    if (t)
        *t = r.found ? r.parameter : QEL_UNSET;
    if (dist)
        *dist = r.found ? r.dist : QEL_UNSET;
}

// The ordinary local curve form from start in range; found when it gave a parameter.
template <class Target, class CurvePtr, class P>
Result<P, double> ordinaryLocal(Target const& target, CurvePtr const& curve, double start, QEL_Interval& range)
{
    Result<P, double> r;
    // closestPoint returns nothing, so success is read from the parameter: it is preset to
    // QEL_UNSET, and a value other than that means a foot was found.
    r.parameter = QEL_UNSET;
    QEL_DistUtils::closestPoint(target, curve, start, range, r.foot, &r.parameter, &r.dist, nullptr);
    r.found = r.parameter != QEL_UNSET;
    return r;
}

// The local search of an extension from t0 in range (in and out). A start inside the domain is
// the ordinary local search. Outside, the range becomes the extension range on t0's side and the
// curve is searched in place when it evaluates outside its domain (the switch set back after),
// else on a clone extended over the range. Where neither can be had the ordinary search from the
// start clamped into the domain stands, marked ordinary.
template <class P, class Target, class CurvePtr>
Result<P, double> curveExtension(Target const& target, CurvePtr const& curve, double t0, QEL_Interval& range)
{
    const QEL_Interval domain = curve->getDomain();
    // Here the caller's range goes into the search. For a start outside it is ignored, and
    // overwritten only when a foot is found.
    if (domain.contains(t0))
        return ordinaryLocal<Target, CurvePtr, P>(target, curve, t0, range);
    if (!isFinite(t0) || !domain.isValid())
        return Result<P, double>();
    const size_t b = t0 >= domain.getMid() ? 1 : 0;
    const double e = domain[b];
    QEL_Interval R;
    // With the domain [0, 10], t0 = 12 gives R = [10, 12.4] and t0 = -5 gives R = [-6, 0]. The
    // extra fifth keeps the start off the outer end of the range, so the search has room on both
    // sides.
    R[b] = e + REACH * (t0 - e);
    R[1 - b] = e;
    // A very large t0 can overflow the product, which counts as no foot.
    if (!isFinite(R[b]))
        return Result<P, double>();
    const bool was = curve->isOutsideEvaluable();
    if (was || curve->enableOutsideEvaluation(true)) {
        // A copy is searched so that the caller's range stays as it was when no foot is found.
        QEL_Interval searched = R;
        Result<P, double> r = ordinaryLocal<Target, CurvePtr, P>(target, curve, t0, searched);
        curve->enableOutsideEvaluation(was);
        if (r.found)
            range = searched;
        return r;
    }
    // Covers a switch that changed although enabling reported failure.
    if (curve->isOutsideEvaluable() != was)
        curve->enableOutsideEvaluation(was);
    // The clone lives for this call only.
    const CurvePtr copy(curve->clone());
    // The clone has to grow as a whole, from [0, 10] to [0, 12.4] for t0 = 12, while only the new
    // part [10, 12.4] is searched.
    QEL_Interval grown = domain;
    grown[b] = R[b];
    if (copy.IsValid() && copy->extend(grown)) {
        QEL_Interval searched = R;
        Result<P, double> r = ordinaryLocal<Target, CurvePtr, P>(target, copy, t0, searched);
        if (r.found)
            range = searched;
        return r;
    }
    double clamped = t0;
    domain.ropeValue(clamped);
    QEL_Interval searched;
    Result<P, double> r = ordinaryLocal<Target, CurvePtr, P>(target, curve, clamped, searched);
    if (r.found)
        range = searched;
    // Tells curveFromFoot to keep the foot it already has; curveLocal does not look at the flag
    // and returns this result.
    r.ordinary = true;
    return r;
}

// The global and sampled forms: the ordinary foot (from search), and past an end the extension
// searched from the first-order extrapolation of that foot towards the target. An image that
// cannot be had, or that leads back into the domain, keeps the ordinary foot.
template <class P, class Target, class CurvePtr, class Search>
void curveFromFoot(Target const& target, CurvePtr const& curve, Search const& search, P& foot, double* t, double* dist)
{
    Result<P, double> r;
    if (!usableTarget(target) || !usableGeometry(curve)) {
        writeCurve(r, foot, t, dist);
        return;
    }
    r.parameter = QEL_UNSET;
    QEL_CurveSide side = QEL_CURVE_BOTH_ENDS;
    search(r.foot, &r.parameter, &r.dist, &side);
    r.found = r.parameter != QEL_UNSET;
    if (r.found && side != QEL_CURVE_BOTH_ENDS) {
        const auto point = curve->getCurvePointAt(r.parameter, 1, QEL_LIMIT_FROM_BELOW);
        const P q = point.Position();
        const P aim = aimOf(target, q);
        // The image is the parameter step towards the target. On [0, 1] with the foot at 1, an
        // image of 0.5 gives t1 = 1.5 and a search there, while -0.2 gives 0.8 and the ordinary
        // foot stays.
        const double image = isFinitePoint(aim) ? point.getImage(aim - q) : QEL_UNSET;
        const double t1 = r.parameter + image;
        if (isFinite(image) && isFinite(t1) && !curve->getDomain().contains(t1)) {
            // curveExtension does not read the range for a start outside the domain, so a fresh
            // one will do; what it writes back is not used here.
            QEL_Interval none;
            const Result<P, double> e = curveExtension<P>(target, curve, t1, none);
            // The extension foot replaces the ordinary one without a comparison of distances. A
            // clamped result is refused, as it comes from another ordinary search and not from the
            // extension.
            if (e.found && !e.ordinary)
                r = e;
        }
    }
    writeCurve(r, foot, t, dist);
}

template <class P, class Target, class CurvePtr>
void curveGlobal(Target const& target, CurvePtr const& curve, P& foot, double* t, double* dist)
{
    curveFromFoot(
        target, curve,
        [&](P& f, double* pt, double* pd, QEL_CurveSide* ps) { QEL_DistUtils::closestPoint(target, curve, f, pt, pd, ps); },
        foot, t, dist);
}

template <class P, class Target, class CurvePtr, class Points>
void curveSampled(Target const& target, CurvePtr const& curve, QEL_ListOfDouble const& parameters,
                  Points const& points, P& foot, double* t, double* dist)
{
    // The samples serve the ordinary search alone; the extension starts from the extrapolated
    // foot.
    curveFromFoot(
        target, curve,
        [&](P& f, double* pt, double* pd, QEL_CurveSide* ps) {
            QEL_DistUtils::closestPoint(target, curve, parameters, points, f, pt, pd, ps);
        },
        foot, t, dist);
}

template <class P, class Target, class CurvePtr>
void curveLocal(Target const& target, CurvePtr const& curve, double start, QEL_Interval& range, P& foot, double* t,
                double* dist)
{
    Result<P, double> r;
    // start is used as given, without extrapolation, and range is left alone when the target or
    // curve is unusable.
    if (usableTarget(target) && usableGeometry(curve))
        r = curveExtension<P>(target, curve, start, range);
    writeCurve(r, foot, t, dist);
}

using SurfaceResult = Result<QEL_3dPoint, QEL_2dPoint>;

void writeSurface(SurfaceResult const& r, QEL_3dPoint& foot, QEL_2dPoint* uv, double* dist)
{
    foot = r.found ? r.foot : QEL_3dPoint::Unset;
    if (uv)
        *uv = r.found ? r.parameter : QEL_2dPoint::Unset;
    if (dist)
        *dist = r.found ? r.dist : QEL_UNSET;
}

SurfaceResult ordinarySurfaceLocal(QEL_3dPoint const& point, QEL_Surface3d_ptr const& surface,
                                   QEL_2dPoint const& start, QEL_Interval& uRange, QEL_Interval& vRange)
{
    SurfaceResult r;
    r.parameter = QEL_2dPoint::Unset;
    QEL_DistUtils::closestPoint(point, surface, start, uRange, vRange, r.foot, &r.parameter, &r.dist, nullptr);
    r.found = r.parameter != QEL_2dPoint::Unset;
    return r;
}

// The surface counterpart of curveExtension: per direction the extension range on the start's
// side (the whole domain where the start lies inside), outside evaluation switched on in both
// directions when the surface allows it (every switch set back after), else a clone extended in
// the directions the start leaves.
SurfaceResult surfaceExtension(QEL_3dPoint const& point, QEL_Surface3d_ptr const& surface, QEL_2dPoint const& start,
                               QEL_Interval& uRange, QEL_Interval& vRange)
{
    const QEL_ParamDirection dirs[2] = {QEL_PARAM_U, QEL_PARAM_V};
    const QEL_Interval domain[2] = {surface->getDomain(QEL_PARAM_U), surface->getDomain(QEL_PARAM_V)};
    if (domain[0].contains(start[0]) && domain[1].contains(start[1]))
        return ordinarySurfaceLocal(point, surface, start, uRange, vRange);
    if (!isFinite(start[0]) || !isFinite(start[1]) || !domain[0].isValid() || !domain[1].isValid())
        return SurfaceResult();
    QEL_Interval R[2];
    bool outside[2] = {false, false};
    // On the domain [0, 1] x [0, 1] a start (1.5, 0.4) gives R[0] = [1, 1.6] and R[1] = [0, 1],
    // with only outside[0] set. Below the domain the range is mirrored, -0.5 giving [-0.6, 0].
    for (int k = 0; k < 2; ++k) {
        const double s = start[k], d0 = domain[k].getMin(), d1 = domain[k].getMax();
        R[k] = QEL_Interval(d0, d1);
        if (s < d0)
            R[k] = QEL_Interval(d0 + REACH * (s - d0), d0);
        else if (s > d1)
            R[k] = QEL_Interval(d1, d1 + REACH * (s - d1));
        outside[k] = s < d0 || s > d1;
        if (!isFinite(R[k][0]) || !isFinite(R[k][1]))
            return SurfaceResult();
    }
    const bool was[2] = {surface->isOutsideEvaluable(QEL_PARAM_U), surface->isOutsideEvaluable(QEL_PARAM_V)};
    bool inPlace = true;
    // Both directions are needed, and the loop stops at the first refusal, by which time U may
    // already be on.
    for (int k = 0; k < 2 && inPlace; ++k)
        inPlace = was[k] || surface->enableOutsideEvaluation(dirs[k], true);
    // Only switches that differ from their first state are touched, so this also suits the case
    // where just one was turned on.
    auto restore = [&]() {
        for (int k = 0; k < 2; ++k)
            if (surface->isOutsideEvaluable(dirs[k]) != was[k])
                surface->enableOutsideEvaluation(dirs[k], was[k]);
    };
    // Shared by the surface itself and its clone. U and V are copies, so the caller's ranges
    // change only when a foot is found.
    auto searchOn = [&](QEL_Surface3d_ptr const& s) {
        QEL_Interval U = R[0], V = R[1];
        const SurfaceResult r = ordinarySurfaceLocal(point, s, start, U, V);
        if (r.found) {
            uRange = U;
            vRange = V;
        }
        return r;
    };
    if (inPlace) {
        const SurfaceResult r = searchOn(surface);
        restore();
        return r;
    }
    // Put back before cloning, so the clone is made from the surface in its first state.
    restore();
    // The clone lives for this call only.
    QEL_Surface3d_ptr copy(surface->clone());
    bool grown = copy.IsValid();
    for (int k = 0; k < 2 && grown; ++k) {
        if (!outside[k])
            continue;
        QEL_Interval g = domain[k];
        // The end the start lies beyond moves out and the other stays: [0, 1] with a start of 1.5
        // becomes [0, 1.6].
        g[start[k] < g.getMin() ? 0 : 1] = start[k] < domain[k].getMin() ? R[k][0] : R[k][1];
        grown = copy->extend(dirs[k], g);
    }
    // If either direction refuses to grow, the clone is given up, even when the other has already
    // been extended.
    if (grown)
        return searchOn(copy);
    QEL_2dPoint clamped = start;
    domain[0].ropeValue(clamped[0]);
    domain[1].ropeValue(clamped[1]);
    QEL_Interval U, V;
    SurfaceResult r = ordinarySurfaceLocal(point, surface, clamped, U, V);
    if (r.found) {
        uRange = U;
        vRange = V;
    }
    r.ordinary = true;
    return r;
}

template <class Search>
void surfaceFromFoot(QEL_3dPoint const& point, QEL_Surface3d_ptr const& surface, Search const& search,
                     QEL_3dPoint& foot, QEL_2dPoint* uv, double* dist)
{
    SurfaceResult r;
    if (!usableTarget(point) || !usableGeometry(surface)) {
        writeSurface(r, foot, uv, dist);
        return;
    }
    r.parameter = QEL_2dPoint::Unset;
    QEL_CurveSide sides[2] = {QEL_CURVE_BOTH_ENDS, QEL_CURVE_BOTH_ENDS};
    search(r.foot, &r.parameter, &r.dist, sides);
    r.found = r.parameter != QEL_2dPoint::Unset;
    if (r.found && (sides[0] != QEL_CURVE_BOTH_ENDS || sides[1] != QEL_CURVE_BOTH_ENDS)) {
        const QEL_Surface3dPoint s =
            surface->getSurfacePointAt(r.parameter[0], r.parameter[1], 1, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW);
        const QEL_2dVector image = s.getImage(point - s.Position());
        const QEL_2dPoint uv1(r.parameter[0] + image[0], r.parameter[1] + image[1]);
        // The step has to leave the domain in at least one direction: on [0, 1] x [0, 1], (1, 0.5)
        // plus an image (0.3, -0.1) gives (1.3, 0.4), outside in u, and is searched; an image
        // (-0.2, 0.1) leads to (0.8, 0.6) and keeps the ordinary foot.
        const bool inside = surface->getDomain(QEL_PARAM_U).contains(uv1[0]) &&
                            surface->getDomain(QEL_PARAM_V).contains(uv1[1]);
        if (isFinite(image[0]) && isFinite(image[1]) && isFinitePoint(uv1) && !inside) {
            QEL_Interval U, V;
            const SurfaceResult e = surfaceExtension(point, surface, uv1, U, V);
            if (e.found && !e.ordinary)
                r = e;
        }
    }
    writeSurface(r, foot, uv, dist);
}

} // namespace

void QEL_DistUtils::closestPointOnExtension(QEL_2dPoint const& point, QEL_Curve2d_ptr const& curve,
                                            QEL_2dPoint& foot, double* t, double* dist)
{
    curveGlobal(point, curve, foot, t, dist);
}

void QEL_DistUtils::closestPointOnExtension(QEL_2dPoint const& point, QEL_Curve2d_ptr const& curve,
                                            QEL_ListOfDouble const& parameters, ListOfQEL_2dPoint const& points,
                                            QEL_2dPoint& foot, double* t, double* dist)
{
    curveSampled(point, curve, parameters, points, foot, t, dist);
}

void QEL_DistUtils::closestPointOnExtension(QEL_2dPoint const& point, QEL_Curve2d_ptr const& curve, double start,
                                            QEL_Interval& range, QEL_2dPoint& foot, double* t, double* dist)
{
    // For a start outside the domain, range need not be set beforehand; when a foot is found it
    // returns the range as the search left it.
    curveLocal(point, curve, start, range, foot, t, dist);
}

void QEL_DistUtils::closestPointOnExtension(QEL_3dPoint const& point, QEL_Curve3d_ptr const& curve,
                                            QEL_3dPoint& foot, double* t, double* dist)
{
    curveGlobal(point, curve, foot, t, dist);
}

void QEL_DistUtils::closestPointOnExtension(QEL_3dPoint const& point, QEL_Curve3d_ptr const& curve,
                                            QEL_ListOfDouble const& parameters, ListOfQEL_3dPoint const& points,
                                            QEL_3dPoint& foot, double* t, double* dist)
{
    curveSampled(point, curve, parameters, points, foot, t, dist);
}

void QEL_DistUtils::closestPointOnExtension(QEL_3dPoint const& point, QEL_Curve3d_ptr const& curve, double start,
                                            QEL_Interval& range, QEL_3dPoint& foot, double* t, double* dist)
{
    curveLocal(point, curve, start, range, foot, t, dist);
}

void QEL_DistUtils::closestPointOnExtension(QEL_Line3d const& line, QEL_Curve3d_ptr const& curve, QEL_3dPoint& foot,
                                            double* t, double* dist)
{
    // The target is the whole line: the foot is on the curve, and the extrapolation aims at the
    // point of the line closest to that foot.
    curveGlobal(line, curve, foot, t, dist);
}

void QEL_DistUtils::closestPointOnExtension(QEL_Line3d const& line, QEL_Curve3d_ptr const& curve,
                                            QEL_ListOfDouble const& parameters, ListOfQEL_3dPoint const& points,
                                            QEL_3dPoint& foot, double* t, double* dist)
{
    curveSampled(line, curve, parameters, points, foot, t, dist);
}

void QEL_DistUtils::closestPointOnExtension(QEL_Line3d const& line, QEL_Curve3d_ptr const& curve, double start,
                                            QEL_Interval& range, QEL_3dPoint& foot, double* t, double* dist)
{
    curveLocal(line, curve, start, range, foot, t, dist);
}

void QEL_DistUtils::closestPointOnExtension(QEL_3dPoint const& point, QEL_Surface3d_ptr const& surface,
                                            QEL_3dPoint& foot, QEL_2dPoint* uv, double* dist)
{
    // Unqualified closestPoint resolves here because the lambda stands in a member function; the
    // helpers above have to name the class.
    surfaceFromFoot(
        point, surface,
        [&](QEL_3dPoint& f, QEL_2dPoint* puv, double* pd, QEL_CurveSide* ps) {
            closestPoint(point, surface, f, puv, pd, ps);
        },
        foot, uv, dist);
}

void QEL_DistUtils::closestPointOnExtension(QEL_3dPoint const& point, QEL_Surface3d_ptr const& surface,
                                            QEL_2dPoint const& start, QEL_Interval& uRange, QEL_Interval& vRange,
                                            QEL_3dPoint& foot, QEL_2dPoint* uv, double* dist)
{
    SurfaceResult r;
    // The result of the clamped fallback is returned as well, since ordinary is not checked here.
    if (usableTarget(point) && usableGeometry(surface))
        r = surfaceExtension(point, surface, start, uRange, vRange);
    writeSurface(r, foot, uv, dist);
}

void QEL_DistUtils::closestPointOnExtension(QEL_3dPoint const& point, QEL_Surface3d_ptr const& surface,
                                            QEL_ListOfDouble const& u, QEL_ListOfDouble const& v,
                                            MatrixOfQEL_3dPoint const& net, QEL_3dPoint& foot, QEL_2dPoint* uv,
                                            double* dist)
{
    // u, v and net only feed the ordinary search. The extension is searched from the foot that
    // comes out of it.
    surfaceFromFoot(
        point, surface,
        [&](QEL_3dPoint& f, QEL_2dPoint* puv, double* pd, QEL_CurveSide* ps) {
            closestPoint(point, surface, u, v, net, f, puv, pd, ps);
        },
        foot, uv, dist);
}
