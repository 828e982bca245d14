/*
 * Brings the surface and the strips into a state in which they can be correlated and aligned. Each
 * side first gets its effective continuity and a clamped end, then the piece of its strip that it
 * follows and the direction of travel, and on request a refined knot vector along the side. That
 * refinement may leave a NURBS copy of the strip or of its surface in the Run object. Since later
 * sides and the degree raises can still change the surface's knots, the copies are matched to it
 * at the very end. The methods are const where they leave the operator's members alone, yet they
 * edit the surface through the Run object.
 */
#include <algorithm>

#include "qel/math/Unset.h"
#include "qel/fitting/ApproxUtils.h"
#include "qel/operators/Curve3dApproxOperator.h"
#include "qel/operators/SurfaceAlignOperator.h"
#include "qel/operators/detail/SurfaceAlignRun.h"
#include "qel/surfacecurves/CurveOnStrip.h"
#include "qel/surfacecurves/CurveOnSurface3d.h"
#include "qel/surfacecurves/SurfaceCurveStrip.h"
#include "qel/utils/ConstructionUtils.h"
#include "qel/utils/DistUtils.h"
#include "qel/utils/MeasureUtils.h"

namespace {

// The parameter of the curve point closest to p.
double closestParameter(QEL_3dPoint const& p, QEL_Curve3d_ptr const& curve)
{
    QEL_3dPoint foot;
    double t = QEL_UNSET;
    // t keeps QEL_UNSET if the search does not set it; the seam handling in prepareStripPiece
    // tests for this.
    QEL_DistUtils::closestPoint(p, curve, foot, &t, nullptr, nullptr);
    return t;
}

QEL_3dPoint sidePoint(QEL_NurbsSurface3d const& surface, int s, double t, double constant)
{
    // Even sides run along the first parameter and odd sides along the second; constant is the
    // fixed value of the other one.
    return s % 2 == 0 ? surface.getPointAt(t, constant) : surface.getPointAt(constant, t);
}

// The copy's part over the piece, turned with the side and stretched over the surface's domain.
template <class Copy, class... Dir>
void spreadOverDomain(Copy& copy, QEL_Interval const& piece, bool reversed, QEL_Interval const& domain, Dir... dir)
{
    // The piece is given in the copy's original parameters, so trimming has to come before the
    // turn and the new domain. With piece [2, 5] and domain [0, 1], old parameter 2 lands at 0, or
    // 5 does when reversed.
    if (copy.getDomain(dir...) != piece)
        copy.trim(dir..., piece);
    if (reversed)
        copy.revert(dir...);
    copy.setDomain(dir..., domain);
}

// Gives the copy exactly the knots along the side; false when they do not refine its own.
template <class Copy, class... Dir>
bool takeKnots(Copy& copy, QEL_KnotVector const& knots, double tol, Dir... dir)
{
    // Raising the degree also raises knot multiplicities, so it must precede the comparison that
    // lists the missing knots.
    if (copy.getDegree(dir...) < knots.getDegree())
        copy.raiseDegree(dir..., knots.getDegree());
    QEL_ListOfDouble missing;
    if (!knots.includes(copy.getKnotVector(dir...), missing, tol))
        return false;
    if (missing.size() > 0 && !copy.insertKnots(dir..., missing, tol, true))
        return false;
    // Catches what insertion cannot repair, such as a copy of higher degree. On false the copy may
    // already have been altered, so the caller drops it.
    return copy.getKnotVector(dir...).isEqual(knots, tol);
}

} // namespace

void QEL_SurfaceAlignOperator::prepareTargets(Run& run)
{
    QEL_NurbsSurface3d& surface = *run.surface;
    for (int s = 0; s < 4; ++s) {
        const int c = m_continuity[s];
        run.continuity[s] = c;
        const auto clamp = [&]() {
            if (!surface.isClamped(Run::across(s), Run::end(s)))
                surface.convertToClamped(Run::across(s), Run::end(s));
        };
        // A plane takes the requested continuity as it is, and the strip handling below is
        // skipped.
        if (m_planes[s]) {
            run.maxContinuity = std::max(run.maxContinuity, c);
            if (c >= 0)
                clamp();
            continue;
        }
        // With a blend factor a side without a target gets a strip along its own boundary. It
        // stays in m_strips after the run, and the ownBoundary flag keeps it out of the piece
        // search and the scale-factor degree raise.
        if (c >= 0 && !m_strips[s].IsValid() && m_blend != 0.0) {
            QEL_CurveOnSurface3d_ptr boundary;
            boundary.Create(new QEL_CurveOnSurface3d(static_cast<QEL_SurfaceSide>(s), m_input));
            m_strips[s].Create(new QEL_SurfaceCurveStrip(QEL_SurfaceCurve_ptr(boundary)));
            run.ownBoundary[s] = true;
        }
        if (m_strips[s].IsValid()) {
            // The depth is read back because the strip's answer counts, not the request: if 3 is
            // asked for and the strip answers 1, the side goes on with order 1.
            m_strips[s]->setCrossDerivativeDepth(c);
            run.continuity[s] = m_strips[s]->getCrossDerivativeDepth();
            run.maxContinuity = std::max(run.maxContinuity, run.continuity[s]);
            if (run.continuity[s] >= 0)
                clamp();
        }
    }
}

void QEL_SurfaceAlignOperator::prepareStripPiece(Run& run, int s) const
{
    QEL_Strip_ptr const& strip = m_strips[s];
    if (run.continuity[s] < 0 || !strip.IsValid() || run.ownBoundary[s])
        return;
    QEL_NurbsSurface3d const& surface = *run.surface;
    const int a = Run::along(s);
    const QEL_Interval across = run.domain[Run::across(s)];
    const double constant = Run::end(s) == QEL_CURVE_START ? across.getMin() : across.getMax();
    QEL_3dPoint const* limits = m_limits[s];
    // Missing or coinciding limits cannot bound a piece; a partial side then uses its own corners
    // instead.
    const bool unusable = limits[0] == QEL_3dPoint::Unset || limits[1] == QEL_3dPoint::Unset || limits[0] == limits[1];
    const bool partial = m_partial[s] && !run.closed[a];
    QEL_Interval const& dom = run.domain[a];
    // The samples lie inside the side, at 2 and 8 for a domain [0, 10], because the ends of a
    // closed side coincide and would say nothing about direction. Only a partial side without
    // usable limits takes its ends, as these are projected to bound the piece.
    const double r0 = partial && unusable ? dom[0] : dom.getValueAtBarycentricCoordinate(0.2);
    const double r1 = partial && unusable ? dom[1] : dom.getValueAtBarycentricCoordinate(0.8);
    const QEL_3dPoint p0 = sidePoint(surface, s, r0, constant);
    const QEL_3dPoint p1 = sidePoint(surface, s, r1, constant);
    run.stripClosed[s] = strip->isClosed(Run::closedTolerance);
    const QEL_Curve3d_ptr curve(strip);
    QEL_Interval& piece = run.piece[s];
    if (partial && unusable) {
        // piece[0] belongs to the side's start and piece[1] to its end, so a decreasing piece
        // means that the strip runs against the side. The other branches keep this convention.
        piece.setLimits(closestParameter(p0, curve), closestParameter(p1, curve));
        run.reversed[s] = piece.isDecreasing();
        adaptKnots(run, s);
        return;
    }
    piece = strip->getDomain();
    const QEL_3dPoint q0 = strip->getPointAt(piece.getValueAtBarycentricCoordinate(0.2));
    const QEL_3dPoint q1 = strip->getPointAt(piece.getValueAtBarycentricCoordinate(0.8));
    // Compares pairing the samples in order with pairing them crosswise. If the side's samples lie
    // at x = 2 and 8 and the strip's at 8 and 2, the sums are 12 and 0, so the strip is reversed.
    // A tie counts as not reversed.
    run.reversed[s] = p1.Dist(q1) + p0.Dist(q0) > p0.Dist(q1) + p1.Dist(q0);
    if (!partial || unusable) {
        if (run.reversed[s])
            piece.swapLimits();
        adaptKnots(run, s);
        return;
    }
    // The limits pick the piece: a kink, a strip end or the closest point, in this order.
    QEL_ListOfDouble kinks;
    // Kinks and strip ends are preferred to the closest point so that a limit placed near one cuts
    // the strip exactly there, without a tiny leftover segment.
    strip->getFitKnotVector().getInnerDiscontinuities(kinks, 1);
    const QEL_Interval whole = strip->getDomain();
    for (int k = 0; k < 2; ++k) {
        double t = QEL_UNSET;
        for (size_t i = 0; i < kinks.size() && t == QEL_UNSET; ++i)
            if (strip->getPointAt(kinks[i]).DistSqr(limits[k]) < run.distanceSqr)
                t = kinks[i];
        if (t == QEL_UNSET && strip->getPointAtStart().DistSqr(limits[k]) < run.distanceSqr)
            t = whole[0];
        if (t == QEL_UNSET && strip->getPointAtEnd().DistSqr(limits[k]) < run.distanceSqr)
            t = whole[1];
        piece[k] = t == QEL_UNSET ? closestParameter(limits[k], curve) : t;
    }
    if (run.stripClosed[s]) {
        // The piece passes over the strip's seam when it misses the side's middle.
        const double t = closestParameter(sidePoint(surface, s, dom.getMid(), constant), curve);
        // The new piece runs between a limit and the seam, on the part that holds t, and its
        // direction flips. For a strip over [0, 10] with limits at 2 and 4, t = 8 gives (10, 4)
        // and t = 1 gives (2, 0).
        if (t != QEL_UNSET && !piece.contains(t)) {
            if (piece.isIncreasing())
                piece = piece[0] > t ? QEL_Interval(piece[0], whole[0]) : QEL_Interval(whole[1], piece[1]);
            else
                piece = t > piece[0] ? QEL_Interval(piece[0], whole[1]) : QEL_Interval(whole[0], piece[1]);
        }
    }
    // Replaces the answer of the distance test above: here the order of the limits, or the seam
    // case, sets the direction.
    run.reversed[s] = piece.isDecreasing();
    adaptKnots(run, s);
}

void QEL_SurfaceAlignOperator::adaptKnots(Run& run, int s) const
{
    if (!m_adapt[s] || !run.surface.IsValid() || !m_strips[s].IsValid())
        return;
    QEL_NurbsSurface3d& surface = *run.surface;
    const QEL_ParamDirection a = Run::along(s);
    const int sc = surface.getSeamContinuity(a, Run::closedTolerance);
    // Put in increasing order for trimming and measuring; the direction is handled separately
    // through run.reversed.
    const QEL_Interval piece(run.piece[s].getMin(), run.piece[s].getMax());
    QEL_Strip_ptr const& strip = m_strips[s];
    // The refinement that makes the knot vector follow curve within the deviation tolerance.
    const auto refine = [&](QEL_Curve3d_ptr const& curve, QEL_KnotVector& knots) {
        if (m_forceC1[a])
            knots.setInnerContinuity(1);
        QEL_Curve3d_ptr result;
        double deviation = 0.0, onCurve = QEL_UNSET, onResult = QEL_UNSET, shift = 0.1;
        QEL_3dPoint pointOnCurve, pointOnResult;
        QEL_ApproxUtils::Weight none(0.0, 0.0, 0.0);
        // Only the refined knots are used afterwards; the fitted curve, the deviation and its
        // location are discarded.
        QEL_Curve3dApproxOperator::adaptKnotVector(curve, knots, result, deviation, pointOnCurve, pointOnResult,
                                                   onCurve, onResult, 5, 100, 4, false, sc >= 0, m_forceC1[a],
                                                   QEL_ApproxUtils::KeepParameters, QEL_UNSET, 0, 0, false,
                                                   m_deviationTolerance, -QEL_UNSET, shift, none);
    };
    // The surface takes the knots and degree of a knot vector that refines its own.
    const auto adopt = [&](QEL_KnotVector const& knots) {
        // The degree comes first, as a raise changes the multiplicities that includes compares. If
        // the answer is false no knots were inserted, though the degree may already be higher.
        if (surface.getDegree(a) < knots.getDegree())
            surface.raiseDegree(a, knots.getDegree());
        QEL_ListOfDouble missing;
        const double tol = surface.getParameterSnapTolerance(a);
        if (!knots.includes(surface.getKnotVector(a), missing, tol))
            return false;
        if (missing.size() > 0)
            surface.insertKnots(a, missing, tol, true);
        return true;
    };
    // Without adoption the strip parameter follows relative arc length. The knots are therefore
    // refined against the strip seen through a mapping from surface to strip parameters, and no
    // copy is stored.
    if (!m_adopt[s]) {
        QEL_CurveOnSurface3d_ptr boundary;
        boundary.Create(new QEL_CurveOnSurface3d(static_cast<QEL_SurfaceSide>(s), m_input));
        QEL_KnotVector knots = surface.getKnotVector(a);
        const QEL_Interval dom = knots.getDomain();
        QEL_ListOfDouble params, lengths, relative, stripParams;
        QEL_ApproxUtils::getDiscretePar(knots, params, sc, 2);
        // Both domain ends must be among the parameters, so that the relative lengths run over the
        // full range from 0 to 1.
        if (params.size() == 0 || params.Start() != dom[0])
            params.Prepend(dom[0]);
        if (params.End() != dom[1])
            params.Append(dom[1]);
        QEL_MeasureUtils::evalArcLength(QEL_Curve3d_ptr(boundary), params, lengths);
        // A side collapsed to a point has no length to divide by, so its knots stay as they are.
        if (lengths.size() != params.size() || !(lengths.End() > 0.0))
            return;
        // Lengths 0, 2, 10 become 0, 0.2, 1, or 1, 0.8, 0 when reversed, measured from the start
        // of the ordered piece.
        for (size_t i = 0; i < lengths.size(); ++i)
            relative.Append(run.reversed[s] ? (lengths.End() - lengths[i]) / lengths.End()
                                            : lengths[i] / lengths.End());
        QEL_MeasureUtils::getParamsOfRelArcLength(strip, relative, stripParams, &piece, 0.001);
        QEL_ListOfSizeType levels(params.size());
        for (size_t i = 0; i < params.size(); ++i) {
            const size_t m = knots.getKnotValueMultiplicity(params[i]);
            levels.Append(i == 0 || i + 1 == params.size() ? 1 : m > 0 ? m : 32);
        }
        QEL_Curve1d_ptr mapping;
        if (stripParams.size() != params.size() ||
            !QEL_ConstructionUtils::constructC1ParameterMapping(params, levels, 2, stripParams, sc > 0, true,
                                                                mapping) ||
            !mapping.IsValid())
            return;
        QEL_Curve3d_ptr followed;
        followed.Create(new QEL_CurveOnStrip(mapping, strip));
        refine(followed, knots);
        adopt(knots);
        return;
    }
    ListOfQEL_KnotVector pair(2);
    pair.Append(surface.getKnotVector(a));
    QEL_KnotVector stripKnots = strip->getFitKnotVector();
    if (!stripKnots.isValid(false))
        return;
    if (stripKnots.getDomain() != piece)
        stripKnots.trimDomain(piece, 1.1920928955078125e-07);
    // The strip's knots must run in the side's direction before they are merged with the
    // surface's.
    if (run.reversed[s])
        stripKnots.revertKnotVector();
    pair.Append(stripKnots);
    QEL_ListOfDouble values;
    QEL_ListOfSizeType multiplicities;
    ListOfQEL_ListOfDouble perInput;
    QEL_KnotVector merged = QEL_Curve3dApproxOperator::getMergedKnotVector(
        pair, ListOfQEL_ListOfDouble(), sc, values, multiplicities, perInput, nullptr, 0.001, 0.0, 0);
    if (merged.getControlPointCount() == 0)
        return;
    // Such a strip is refined against its actual shape. The merged knots move to the strip's
    // direction and parameters for this and are turned back afterwards: a knot a quarter along a
    // reversed side with piece [2, 5] is at 4.25 meanwhile.
    if (!strip->isNurbsLike() && strip->IsAKindOf("QEL_SurfaceCurveStrip") &&
        QEL_SurfaceCurveStrip_ptr(strip)->getMatchParamDirection() == QEL_PARAM_BOTH) {
        if (run.reversed[s])
            merged.revertKnotVector();
        merged.setDomain(piece);
        refine(QEL_Curve3d_ptr(strip), merged);
        if (run.reversed[s])
            merged.revertKnotVector();
    }
    if (merged.getDomain() != surface.getKnotVector(a).getDomain())
        merged.setDomain(surface.getKnotVector(a).getDomain());
    if (!adopt(merged) || !strip->isNurbsLike())
        return;
    const QEL_SurfaceCurveStrip_ptr onSurface(strip);
    const int c = run.continuity[s];
    const QEL_Interval domain = merged.getDomain();
    // A curve copy is enough unless the strip lies on a surface side and the formula depth reaches
    // a continuity of at least 1. Continuity 2 with depth 2 takes the surface copy, with depth 1
    // the curve copy.
    if (!onSurface.IsValid() || onSurface->getSurfaceSide() == QEL_SIDE_NONE || strip->anyCrossDirection() ||
        c < 1 || m_formulaDepth[s] < c) {
        run.curveCopy[s] = strip->getNurbsCurve(true);
        if (run.curveCopy[s].IsValid())
            spreadOverDomain(*run.curveCopy[s], piece, run.reversed[s], domain);
        return;
    }
    run.surfaceCopy[s] = onSurface->getNurbsSurface(true);
    if (!run.surfaceCopy[s].IsValid())
        return;
    // The strip's side on its own surface can differ from s, so it is kept to tell matchCopies
    // which direction of the copy follows the strip.
    run.copySide[s] = onSurface->getSurfaceSide();
    spreadOverDomain(*run.surfaceCopy[s], piece, run.reversed[s], domain, Run::along(run.copySide[s]));
}

void QEL_SurfaceAlignOperator::matchCopies(Run& run) const
{
    // Opposite sides share a direction: knots inserted for side 2 also change the vector that side
    // 0's copy was made for. A copy that cannot take the final knots is dropped.
    for (int s = 0; s < 4; ++s) {
        const QEL_ParamDirection a = Run::along(s);
        QEL_KnotVector const& knots = run.surface->getKnotVector(a);
        const double tol = run.surface->getParameterSnapTolerance(a);
        if (run.curveCopy[s].IsValid() && !takeKnots(*run.curveCopy[s], knots, tol))
            run.curveCopy[s] = QEL_NurbsCurve3d_ptr();
        if (run.surfaceCopy[s].IsValid() &&
            !takeKnots(*run.surfaceCopy[s], knots, tol, Run::along(run.copySide[s]))) {
            run.surfaceCopy[s] = QEL_NurbsSurface3d_ptr();
            run.copySide[s] = QEL_SIDE_NONE;
        }
    }
}

void QEL_SurfaceAlignOperator::adaptDegrees(Run& run) const
{
    QEL_NurbsSurface3d& surface = *run.surface;
    // Degree raise by scale factors.
    bool more[2] = {false, false};
    for (int s = 0; s < 4; ++s) {
        if (!m_strips[s].IsValid() || run.ownBoundary[s] || !m_raiseDegree[s] || !m_adopt[s] || !m_adapt[s])
            continue;
        // A scale factor counts only up to the lowest of these orders. Continuity 2, formula depth
        // 3 and end continuities 1 and 2 give 1, so only the G1 factors matter.
        const int top = std::min({4, run.continuity[s], m_formulaDepth[s], m_endContinuity[s][0],
                                  m_endContinuity[s][1]});
        for (int order = 1; order <= top; ++order)
            if (m_scales[order - 1][s][0] != 0.0 && m_scales[order - 1][s][1] != 0.0)
                more[Run::along(s)] = true;
    }
    for (int d = 0; d < 2; ++d) {
        const QEL_ParamDirection dir = static_cast<QEL_ParamDirection>(d);
        if (more[d])
            surface.raiseDegree(dir, surface.getDegree(dir) + 1);
    }
    // Enough degree and rows for the continuities; counts and continuities mix, so signed.
    const int* c = run.continuity;
    // Direction 0 crosses sides 1 and 3, direction 1 crosses sides 0 and 2. The degree must reach
    // the higher continuity of the pair, plus one with a blend factor.
    long needed[2] = {std::max(c[1], c[3]), std::max(c[0], c[2])};
    if (m_blend != 0.0) {
        if (c[1] >= 0 || c[3] >= 0)
            ++needed[0];
        if (c[0] >= 0 || c[2] >= 0)
            ++needed[1];
    }
    const long sum[2] = {static_cast<long>(c[1]) + c[3], static_cast<long>(c[0]) + c[2]};
    for (int d = 0; d < 2; ++d) {
        const QEL_ParamDirection dir = static_cast<QEL_ParamDirection>(d);
        const long degree = static_cast<long>(surface.getDegree(dir));
        // A side of continuity c takes c + 1 rows, hence the sum plus 2; a side at -1 takes none.
        const long rows = sum[d] + 2 - static_cast<long>(surface.getControlPointCount(dir));
        // Continuity 2 on both sides of a cubic with 4 rows needs 6, so the raise is 2, to degree
        // 5. Each degree step adds at least one row. The degree was read after the raise for scale
        // factors, which thus counts towards the need.
        const long raise = std::max({0L, needed[d] - degree, rows});
        if (m_adaptDegree[d] && raise > 0)
            surface.raiseDegree(dir, static_cast<size_t>(degree + raise));
    }
}
