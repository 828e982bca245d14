/*
 * Builds the touch curves that belong to finished result surfaces: 3D curves through the first
 * piece's touch points and 2D curves for each target surface. The U knot vectors of the results
 * are first linked into a chain, and this chain supplies the knots for both kinds. A 3D curve is
 * fitted per chain element, a 2D curve per target range on the chain cut to that range. The result
 * surfaces must exist before buildTouchCurves runs, since without them it returns at once. Small
 * wrappers around the piece's queries give unset values or empty lists for a null piece.
 */
#include <algorithm>
#include <cmath>
#include <vector>

#include "qel/fitting/ApproxUtils.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/operators/ProfileSurfaceCreator.h"
#include "qel/operators/detail/ProfileSurfaceRun.h"

namespace {
constexpr double kKnotTolerance = 1.1920928955078125e-07;

// Fits a curve on knots to the points at the knots' sample parameters, which point(t, p) gives
// until it reports false; null when a point is missing or the fit fails.
template <class Curve, class CurvePtr, class Point, class Points, class Vectors, class Make>
CurvePtr fitTouchCurve(QEL_KnotVector const& knots, Make point)
{
    CurvePtr curve;
    QEL_ListOfDouble parameters;
    QEL_ApproxUtils::getDiscretePar(knots, parameters, -1, 2);
    // The size only reserves room; points are appended in step with the parameters, so equal
    // indices belong together.
    Points points(parameters.size());
    for (double t : parameters.Vector()) {
        Point p;
        // One missing point gives up the whole curve, rather than bridging the gap.
        if (!point(t, p))
            return curve;
        points.Append(p);
    }
    const QEL_ListOfSizeType none;
    const Vectors noVectors;
    const QEL_ListOfDouble noParameters;
    Points control;
    if (parameters.size() == 0 ||
        !QEL_ApproxUtils::evalDeBoorPolygon(points, parameters, none, noVectors, noParameters, noVectors, noParameters,
                                            knots, -1, nullptr, control, QEL_ApproxUtils::Weight(0.0, 0.0, 0.0)))
        return curve;
    curve.Create(new Curve(knots, &control, nullptr));
    // An invalid fit is turned into null, so callers need only test the pointer.
    if (!curve->isValid())
        curve = CurvePtr();
    return curve;
}
} // namespace

// Starts with the first NURBS result and keeps appending a surface whose U domain begins where the
// chain ends. U domains [0,1], [2,3], [1,2] give the chain [0,1], [1,2], [2,3]. The chain grows
// forwards only, and of several patches with the same U start just the first is taken.
void qel_detail::chainKnotVectors(ListOfQEL_Surface3d_ptr const& results, ListOfQEL_KnotVector& chain)
{
    chain.RemoveAll(false);
    std::vector<bool> used(results.size(), false);
    for (std::size_t k = 0; k < results.size() && chain.size() == 0; ++k) {
        const QEL_NurbsSurface3d_ptr s(results[k]);
        if (s.IsValid()) {
            chain.Append(s->getKnotVector(QEL_PARAM_U));
            used[k] = true;
        }
    }
    bool grown = chain.size() > 0;
    while (grown) {
        grown = false;
        const double end = chain.End().getDomain()[1];
        for (std::size_t k = 0; k < results.size() && !grown; ++k) {
            const QEL_NurbsSurface3d_ptr s(results[k]);
            // The bounds are compared exactly, so neighbouring patches must carry the identical
            // value. The used flag makes the loop end, as each round consumes a surface.
            if (used[k] || s.IsNull() || s->getDomain(QEL_PARAM_U)[0] != end)
                continue;
            chain.Append(s->getKnotVector(QEL_PARAM_U));
            used[k] = true;
            grown = true;
        }
    }
}

// Produces one knot vector for the range: the chain's elements that meet it are brought to a
// common degree, joined and trimmed. A chain of one element needs no joining.
bool qel_detail::rangeKnotVector(ListOfQEL_KnotVector const& chain, QEL_Interval const& range, QEL_KnotVector& knots)
{
    if (!range.isValid() || chain.size() == 0)
        return false;
    if (chain.size() == 1) {
        knots = chain[0];
    } else {
        // Every chained knot vector that the range meets, also those between its ends.
        ListOfQEL_KnotVector selected(chain.size());
        std::size_t p = 0;
        for (QEL_KnotVector const& kv : chain.Vector()) {
            const QEL_Interval dom = kv.getDomain();
            const bool meets = dom.contains(range[0]) || dom.contains(range[1]) ||
                               (range.contains(dom.getMin()) && range.contains(dom.getMax()));
            if (!meets)
                continue;
            selected.Append(kv);
            p = std::max(p, kv.getDegree());
        }
        if (selected.size() == 0)
            return false;
        QEL_ListOfDouble values;
        for (std::size_t k = 0; k < selected.size(); ++k) {
            QEL_KnotVector& kv = selected[k];
            // Clamping gives each end the full multiplicity, which the joining below counts on.
            if (!kv.isClampedKnotVector(QEL_CURVE_BOTH_ENDS) && !kv.clampKnotVector(QEL_CURVE_BOTH_ENDS))
                return false;
            if (kv.getDegree() < p && !kv.raiseDegree(p))
                return false;
            QEL_ListOfDouble own;
            if (!kv.getKnotValues(own))
                return false;
            // End knots are stored p times, so a later vector drops its first p values, already
            // present as the end of the previous one. For degree 3, 0,0,0,1,1,1 and 1,1,1,2,2,2
            // become nine values, and 9 + 1 - 3 gives 7 control points.
            for (std::size_t i = k == 0 ? 0 : p; i < own.size(); ++i)
                values.Append(own[i]);
        }
        // Keeps the unsigned control point count below from wrapping round.
        if (values.size() + 1 < p || p == 0)
            return false;
        QEL_KnotVector joined;
        if (!joined.changeCharacteristics(p, values.size() + 1 - p) || !joined.setKnotValues(values))
            return false;
        knots = joined;
    }
    return knots.trimDomain(range, kKnotTolerance) && knots.isValid(false);
}

void QEL_ProfileSurfaceCreator::buildTouchCurves()
{
    // Requires an odd travel type, not below RotateSurface.
    const bool targetSurfaceType = m_travelType >= RotateSurface && m_travelType % 2 == 1;
    if (m_resultSurfaces.size() == 0 || m_pieces.size() == 0 || m_pieces[0].IsNull() || !targetSurfaceType ||
        !(m_touchCurveCreation || m_targetTouchCurveCreation))
        return;
    QEL_ProfileSurface_ptr const& first = m_pieces[0];
    ListOfQEL_KnotVector chain;
    qel_detail::chainKnotVectors(m_resultSurfaces, chain);
    if (m_touchCurveCreation) {
        for (QEL_KnotVector const& kv : chain.Vector()) {
            QEL_NurbsCurve3d_ptr curve = fitTouchCurve<QEL_NurbsCurve3d, QEL_NurbsCurve3d_ptr, QEL_3dPoint, ListOfQEL_3dPoint, ListOfQEL_3dVector>(
                kv, [&](double t, QEL_3dPoint& p) {
                    p = touchPoint(first, t, nullptr);
                    return p != QEL_3dPoint::Unset;
                });
            if (curve.IsValid())
                m_resultTouchCurves.Append(QEL_Curve3d_ptr(curve));
        }
    }
    if (!m_targetTouchCurveCreation)
        return;
    for (std::size_t s = 0; s < m_targetSurfaces.size(); ++s) {
        // Appended even if no curve follows, so that index s matches the target surface. The list
        // must be empty on entry for this to hold.
        m_resultTargetTouchCurves.Append(ListOfQEL_Curve2d_ptr());
        ListOfQEL_Interval ranges;
        targetRanges(first, s, ranges);
        for (QEL_Interval const& r : ranges.Vector()) {
            QEL_KnotVector kv;
            // A range without usable knots is passed over; the other ranges are still fitted.
            if (!qel_detail::rangeKnotVector(chain, r, kv))
                continue;
            QEL_NurbsCurve2d_ptr curve = fitTouchCurve<QEL_NurbsCurve2d, QEL_NurbsCurve2d_ptr, QEL_2dPoint, ListOfQEL_2dPoint, ListOfQEL_2dVector>(
                kv, [&](double t, QEL_2dPoint& p) {
                    p = targetTouchPoint(first, s, t);
                    return p != QEL_2dPoint::Unset;
                });
            if (curve.IsValid())
                m_resultTargetTouchCurves[s].Append(QEL_Curve2d_ptr(curve));
        }
    }
}

// The first piece's target queries; a missing piece answers as one without a solved target.
bool QEL_ProfileSurfaceCreator::usedTargetCurveRange(QEL_ProfileSurface_ptr const& piece, QEL_Interval& range)
{
    range.reset();
    if (piece.IsNull())
        return false;
    piece->getUsedTargetCurveRange(range);
    // Bounds are checked before they are compared, and on failure the caller gets a reset
    // interval.
    if (!std::isfinite(range[0]) || !std::isfinite(range[1]) || range[0] == QEL_UNSET || range[1] == QEL_UNSET) {
        range.reset();
        return false;
    }
    // A target running against the rail is sampled over the same stretch.
    if (range[0] > range[1])
        range = QEL_Interval(range[1], range[0]);
    // Bounds 5 and 2 come back as 2 and 5 with true; bounds 3 and 3 give false, with the interval
    // left as it is.
    return range[0] < range[1];
}

QEL_3dPoint QEL_ProfileSurfaceCreator::touchPoint(QEL_ProfileSurface_ptr const& piece, double t, double* v)
{
    // Set first, so that a null piece leaves an unset value behind.
    if (v != nullptr)
        *v = QEL_UNSET;
    return piece.IsNull() ? QEL_3dPoint::Unset : piece->getTouchPoint(t, QEL_LIMIT_FROM_BELOW, v);
}

void QEL_ProfileSurfaceCreator::targetRanges(QEL_ProfileSurface_ptr const& piece, std::size_t s, ListOfQEL_Interval& ranges)
{
    ranges.RemoveAll(false);
    if (piece.IsValid())
        piece->getTargetRanges(s, ranges);
}

QEL_2dPoint QEL_ProfileSurfaceCreator::targetTouchPoint(QEL_ProfileSurface_ptr const& piece, std::size_t s, double t)
{
    return piece.IsNull() ? QEL_2dPoint::Unset : piece->getTargetTouchPoint(s, t, QEL_LIMIT_FROM_BELOW);
}
