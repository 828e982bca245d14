/*
 * Changes the held parameter curve and, in extend and transform, the surface under it. Edits act
 * in place on the shared objects, except where append converts this curve to NURBS or extend falls
 * back on its trial copy; there m_curve is replaced and other holders keep the old object. The
 * edits that can alter the followed direction mark the cached flow information stale, and the next
 * flow query evaluates it again, while revert corrects the cache itself. Joining, trimming,
 * extending and reversing first require a valid curve, whereas the plain forwarders need only the
 * object they forward to.
 */
#include "qel/surfacecurves/CurveOnSurface3d.h"

#include "qel/curves/PolylineCurve2d.h"
#include "qel/math/BoundingBox.h"
#include "qel/math/Transformation3d.h"
#include "qel/nurbs/NurbsCurve2d.h"

// The edits of a curve on a surface: joining, trimming, extending, reversal and the forwarders
// to the parameter curve and the surface.

namespace {

constexpr double SAME_SURFACE = 1.490116119385e-08;

// The NURBS form of a convertible curve; empty when there is none.
QEL_NurbsCurve2d_ptr nurbsFormOf(QEL_Curve2d_ptr const& curve)
{
    QEL_NurbsCurve2d_ptr nurbs;
    // Cleared on failure so that the caller can test the pointer alone, even if the conversion
    // left something in it.
    if (!curve->isNurbsConvertible() || !curve->createNurbsCurve(nurbs))
        nurbs.Clear();
    return nurbs;
}

} // namespace

bool QEL_CurveOnSurface3d::append(QEL_CurveOnSurface3d_ptr const& other, bool atStart, double tol)
{
    if (!isValid() || other.IsNull() || !other->isValid())
        return false;
    // The other parameter curve is joined with its (u, v) values unchanged, which describes the
    // same 3D curve only if both surfaces map those values to the same points.
    if (!m_surface->isEqual(*other->m_surface, SAME_SURFACE))
        return false;
    const QEL_Interval mine = getDomain();
    const QEL_Interval theirs = other->getDomain();
    // Opposite ends meet: joining at the end with domains [0, 1] and [5, 7] compares this curve at
    // 1 with the other at 5, and joining at the start compares 0 with 7.
    const QEL_3dPoint here = getPointAt(atStart ? mine.getMin() : mine.getMax(), QEL_LIMIT_FROM_BELOW);
    const QEL_3dPoint there = other->getPointAt(atStart ? theirs.getMax() : theirs.getMin(), QEL_LIMIT_FROM_BELOW);
    // The negated comparison also refuses a distance that is not a number.
    if (here == QEL_3dPoint::Unset || there == QEL_3dPoint::Unset || !(here.Dist(there) <= tol))
        return false;

    // A curve joined to itself, or to a curve sharing its parameter curve, joins a copy.
    const QEL_Curve2d_ptr theirCurve =
        other->m_curve.DataPtr() == m_curve.DataPtr() ? QEL_Curve2d_ptr(m_curve->clone()) : other->m_curve;
    if (theirCurve.IsNull())
        return false;
    const QEL_NurbsCurve2d_ptr nurbs(m_curve);
    const QEL_NurbsCurve2d_ptr theirNurbs(theirCurve);
    bool joined = false;
    // Curves of like kind are joined directly, so two polylines stay a polyline. Conversion
    // happens only when exactly one side is NURBS already; a polyline with some other non-NURBS
    // curve ends in the last branch and is refused.
    if (nurbs.IsValid() && theirNurbs.IsValid()) {
        joined = nurbs->append(theirNurbs, atStart, tol);
    } else if (m_curve->IsAKindOf(QEL_PolylineCurve2d::ClassName()) &&
               theirCurve->IsAKindOf(QEL_PolylineCurve2d::ClassName())) {
        joined = QEL_PolylineCurve2d_ptr(m_curve)->append(QEL_PolylineCurve2d_ptr(theirCurve), atStart, tol);
    } else if (nurbs.IsValid() && theirCurve->isNurbsConvertible()) {
        const QEL_NurbsCurve2d_ptr converted = nurbsFormOf(theirCurve);
        joined = converted.IsValid() && nurbs->append(converted, atStart, tol);
    } else if (m_curve->isNurbsConvertible() && theirNurbs.IsValid()) {
        const QEL_NurbsCurve2d_ptr converted = nurbsFormOf(m_curve);
        if (converted.IsNull())
            return false;
        joined = converted->append(theirNurbs, atStart, tol);
        m_curve = converted;
    } else {
        return false;
    }
    if (joined) {
        m_curve->removeArtificialDiscontinuities();
        markFlowStale();
    }
    return joined;
}

bool QEL_CurveOnSurface3d::trim(QEL_Interval const& range)
{
    if (!isValid() || !m_curve->trim(range))
        return false;
    // A piece of a curve that follows one direction still follows it, so a match already found is
    // kept. Without one the piece may have its own: a curve running diagonally and then along U
    // can match U once the diagonal part is cut off.
    if (m_match == QEL_PARAM_BOTH)
        markFlowStale();
    return true;
}

bool QEL_CurveOnSurface3d::extend(QEL_Interval const& range)
{
    if (!isValid())
        return false;
    // The extension is tried on a copy first: the held curve changes only once the surface
    // covers it.
    const QEL_Curve2d_ptr trial(m_curve->clone());
    QEL_BoundingBox2d box;
    if (trial.IsNull() || !trial->extend(range) || !trial->getBoundingBox(box))
        return false;
    QEL_Interval limits[2] = {m_surface->getDomain(QEL_PARAM_U), m_surface->getDomain(QEL_PARAM_V)};
    bool changed[2] = {false, false};
    // Each limit is widened only where the curve's box passes it, never narrowed. With a U domain
    // of [0, 1] and a box from -0.5 to 1.2, the limits become [-0.5, 1] and then [-0.5, 1.2].
    for (std::size_t i = 0; i < 2; ++i) {
        const QEL_Interval reach = box.getDomain(i);
        if (reach.getMin() < limits[i].getMin()) {
            limits[i] = QEL_Interval(reach.getMin(), limits[i].getMax());
            changed[i] = true;
        }
        if (reach.getMax() > limits[i].getMax()) {
            limits[i] = QEL_Interval(limits[i].getMin(), reach.getMax());
            changed[i] = true;
        }
    }
    bool covered = true;
    if (changed[0])
        covered = m_surface->extend(QEL_PARAM_U, limits[0]);
    if (covered && changed[1])
        covered = m_surface->extend(QEL_PARAM_V, limits[1]);
    // Marked before the result is looked at, because an extension in U stays in place even when
    // the one in V then fails, and the flow information depends on the surface's domain.
    markFlowStale();
    if (!covered)
        return false;
    // Extending the held curve itself lets its other holders see the change. If it refuses, the
    // trial, already extended over the same range, takes its place.
    if (!m_curve->extend(range))
        m_curve = trial;
    return true;
}

bool QEL_CurveOnSurface3d::revert()
{
    if (!isValid() || !m_curve->revert())
        return false;
    // Reversal changes neither the direction followed nor the side, so flipping the sense is
    // enough. On a stale cache the flip does no harm, since evalFlowInfo resets the flag before
    // working it out.
    m_reverse = !m_reverse;
    return true;
}

bool QEL_CurveOnSurface3d::transform(QEL_Transformation3d const& trafo)
{
    // The parameter curve needs no change: its points are coordinates in the surface's domain and
    // move with the surface.
    return m_surface.IsValid() && m_surface->transform(trafo);
}

bool QEL_CurveOnSurface3d::setDomain(QEL_Interval const& domain)
{
    return m_curve.IsValid() && m_curve->setDomain(domain);
}

bool QEL_CurveOnSurface3d::reparameterize(QEL_ListOfDouble const& oldParameters, QEL_ListOfDouble const& newParameters)
{
    return m_curve.IsValid() && m_curve->reparameterize(oldParameters, newParameters);
}

bool QEL_CurveOnSurface3d::smoothParameterization(bool keepWeights, QEL_ListOfDouble* oldBreaks,
                                                  QEL_ListOfDouble* newBreaks)
{
    return m_curve.IsValid() && m_curve->smoothParameterization(keepWeights, oldBreaks, newBreaks);
}

bool QEL_CurveOnSurface3d::removeArtificialWeights() { return m_curve.IsValid() && m_curve->removeArtificialWeights(); }

bool QEL_CurveOnSurface3d::removeArtificialDiscontinuities()
{
    return m_curve.IsValid() && m_curve->removeArtificialDiscontinuities();
}

bool QEL_CurveOnSurface3d::reduceSeamContinuity(int continuity)
{
    if (!isValid())
        return false;
    const QEL_NurbsCurve2d_ptr nurbs(m_curve);
    return nurbs.IsValid() && nurbs->reduceSeamContinuity(continuity);
}
