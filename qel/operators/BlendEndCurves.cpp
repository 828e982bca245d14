/*
 * Makes the two curves that bound a blend between two strips at its ends, and fits the strips to
 * the blended piece. createEndBlends settles a start and an end parameter on each strip, shifts,
 * reverts or trims the strips to match, joins their ends by blend curves, and last records end
 * angles or gives the strips cross directions. Each step evaluates at the parameters the earlier
 * ones settled, so the order matters. Though const, the method changes the strips behind
 * m_assembledStrips and writes m_runState.realisedEndAngle, which the surface construction reads
 * afterwards.
 */
#include <algorithm>
#include <cmath>

#include "qel/geometry/Curve3dPoint.h"
#include "qel/geometry/Surface3dPoint.h"
#include "qel/operators/BlendSurfaceCreator.h"
#include "qel/operators/detail/BlendConditions.h"
#include "qel/utils/CreationUtils.h"
#include "qel/utils/DistUtils.h"

namespace {

constexpr double END_SNAP = 0.01;
constexpr double SEAM_SHIFT_SHARE = 0.001;
constexpr double SEAM_TOLERANCE = 1.490116119385e-8;
constexpr double PI = 3.14159265358979323846;

// Derivatives at end 0 are taken from inside the piece, that is from above.
QEL_LimitSide endSide(int e) { return e == 0 ? QEL_LIMIT_FROM_ABOVE : QEL_LIMIT_FROM_BELOW; }

// A negative seam continuity does not settle the matter: a strip whose fit knots are clamped at
// both ends and whose ends meet within tol counts as closed too.
bool isClosedStrip(QEL_Strip const& strip, double tol)
{
    if (strip.getSeamContinuity(tol) >= 0)
        return true;
    QEL_KnotVector const fit = strip.getFitKnotVector();
    return fit.isClampedKnotVector(QEL_CURVE_START) && fit.isClampedKnotVector(QEL_CURVE_END) && strip.isClosed(tol);
}

} // namespace

void QEL_BlendSurfaceCreator::createEndBlends(QEL_NurbsCurve3d_ptr endCurves[2]) const
{
    endCurves[0] = QEL_NurbsCurve3d_ptr();
    endCurves[1] = QEL_NurbsCurve3d_ptr();
    if (m_assembledStrips.size() != 2)
        return;
    const double tol = m_settings.stripDistanceTolerance;
    double range[2][2];
    QEL_3dPoint ends[2][2];
    // In range and ends the first index is the strip and the second its end. The domain ends are
    // the default and stay in force unless a partial side gives a usable end position.
    for (int e = 0; e < 2; ++e) {
        for (int s = 0; s < 2; ++s) {
            QEL_Strip_ptr const& strip = m_assembledStrips[s];
            range[s][e] = strip->getDomain()[e];
            ends[s][e] = strip->getPointAt(range[s][e], endSide(e));
            QEL_3dPoint const& position = m_sides[s].endPositions[e];
            if (!m_sides[s].partial || position == QEL_3dPoint::Unset)
                continue;
            QEL_3dPoint foot = QEL_3dPoint::Unset;
            double t = QEL_UNSET;
            QEL_DistUtils::closestPoint(position, QEL_Curve3d_ptr(strip), foot, &t, nullptr, nullptr);
            // A given position counts only when its foot lies more than END_SNAP from the strip's
            // own end. With a foot 0.004 away the domain end stays and no sliver is cut off; with
            // one 0.5 away the piece ends at the foot.
            if (!isUnset(t) && std::isfinite(t) && foot.Dist(ends[s][e]) > END_SNAP) {
                range[s][e] = t;
                ends[s][e] = foot;
            }
        }
    }

    for (int s = 0; s < 2; ++s) {
        QEL_Strip_ptr const& strip = m_assembledStrips[s];
        // A start above the end means that the piece runs over the seam of a closed strip, or
        // backwards along an open one.
        if (range[s][0] > range[s][1]) {
            if (isClosedStrip(*strip, tol)) {
                QEL_KnotVector const fit = strip->getFitKnotVector();
                const bool spansDiffer = fit.getSpanIndex(range[s][0]) != fit.getSpanIndex(range[s][1]);
                // The new seam goes midway between the two parameters, into the stretch that is
                // not blended. For a range of 0.8 to 0.2 on a domain of 0 to 1 that is 0.5, and
                // the piece across the old seam becomes one rising interval.
                if (strip->shiftSeam(0.5 * (range[s][0] + range[s][1]), spansDiffer, SEAM_SHIFT_SHARE,
                                     SEAM_TOLERANCE)) {
                    const QEL_Interval domain = strip->getDomain();
                    // Parameters from before the shift no longer hold, so the saved end points are
                    // projected again. A foot within END_SNAP of the strip's end takes the exact
                    // domain end, since near the seam of a closed strip the projection may land at
                    // either end of the domain.
                    for (int e = 0; e < 2; ++e) {
                        QEL_3dPoint foot;
                        double t = domain[e];
                        QEL_DistUtils::closestPoint(ends[s][e], QEL_Curve3d_ptr(strip), foot, &t, nullptr, nullptr);
                        const QEL_3dPoint end = e == 0 ? strip->getPointAtStart() : strip->getPointAtEnd();
                        range[s][e] = foot.Dist(end) <= END_SNAP || isUnset(t) ? domain[e] : t;
                    }
                } else {
                    // The blended piece then runs the other way round the strip.
                    std::swap(range[s][0], range[s][1]);
                    std::swap(ends[s][0], ends[s][1]);
                }
            } else if (strip->revert()) {
                // Reverting negates the parameters, so 0.8 and 0.2 become -0.8 and -0.2, which
                // rise. The points in ends keep their places.
                range[s][0] = -range[s][0];
                range[s][1] = -range[s][1];
            }
        }
        const QEL_Interval domain = strip->getDomain();
        // A range that still falls, as after a failed revert, is not trimmed, because it is no
        // proper interval.
        if ((range[s][0] != domain[0] || range[s][1] != domain[1]) && range[s][0] < range[s][1])
            strip->trim(QEL_Interval(range[s][0], range[s][1]));
        if (strip->anyCrossDirection()) {
            for (int e = 0; e < 2; ++e) {
                if (m_sides[s].endContinuity[e] < 1)
                    strip->removeCrossDirection(range[s][e]);
            }
        }
    }

    const int* c = m_runState.continuity;
    for (int e = 0; e < 2; ++e) {
        // Strip ends that already meet get no curve. endCurves[e] then stays null, and the test
        // after this loop leaves the method before angles or cross directions are written.
        if (ends[0][e].Dist(ends[1][e]) < tol)
            continue;
        QEL_Curve3dPoint condition[2];
        QEL_ListOfDouble magnitudes[2];
        int order[2] = {0, 0};
        bool evaluated = true;
        for (int s = 0; s < 2 && evaluated; ++s) {
            Side const& side = m_sides[s];
            QEL_Strip const& strip = *m_assembledStrips[s];
            const double t = range[s][e];
            magnitudes[s].Append(side.endScaling[e]);
            for (int k = 0; k < 3; ++k)
                magnitudes[s].Append(side.lengthRatio);
            // What the end curve must meet depends on the side. Continuity 0 needs the point
            // alone; with endContinuity 0 the curve heads for the other strip's end, to first
            // order only; otherwise the smaller of the two orders holds, so c[s] = 2 with
            // endContinuity 1 gives order 1.
            if (c[s] == 0) {
                condition[s] = QEL_Curve3dPoint(ends[s][e]);
            } else if (side.endContinuity[e] == 0) {
                order[s] = 1;
                QEL_Surface3dPoint point;
                evaluated = strip.evalSurfacePointAt(t, point, 1, endSide(e));
                condition[s] = point.getCurvePoint(ends[1 - s][e] - ends[s][e]);
            } else {
                order[s] = std::min(c[s], side.endContinuity[e]);
                const std::size_t depth = static_cast<std::size_t>(order[s]);
                evaluated = strip.evalCrossCurvePointAt(t, condition[s], depth, endSide(e));
                if (evaluated && !isUnset(side.endAngle[e])) {
                    QEL_Surface3dPoint point;
                    evaluated = strip.evalStripSurfacePointAt(t, point, depth, endSide(e));
                    condition[s] = qel_detail::blendConditionAtAngle(point, side.endAngle[e], e == 1,
                                                                     side.crossOrientation);
                } else if (evaluated && side.crossOrientation) {
                    condition[s].revert();
                }
            }
        }
        if (!evaluated)
            continue;
        QEL_3dVector direction = QEL_3dVector::Unset;
        if (m_settings.orthogonal)
            direction = m_assembledStrips[0]->getTangentAt(range[0][e], endSide(e)) +
                        m_assembledStrips[1]->getTangentAt(range[1][e], endSide(e));
        QEL_Curve3d_ptr curve;
        if (!QEL_CreationUtils::createBlendCurve(condition[0], condition[1], magnitudes[0], magnitudes[1], curve,
                                                 m_settings.orthogonal, direction))
            continue;
        if (order[0] < c[0] || order[1] < c[1]) {
            // Rebuilt so that the end curve meets each germ with the side's full continuity.
            for (int s = 0; s < 2 && evaluated; ++s) {
                // The first curve is now only a guide: its derivatives at each end, to depth c[s],
                // are combined with the surface there into new conditions.
                const std::size_t depth = static_cast<std::size_t>(c[s]);
                QEL_Curve3dPoint own;
                QEL_Surface3dPoint point;
                evaluated = curve->evalCurvePointAt(curve->getDomain()[s], own, depth, QEL_LIMIT_FROM_BELOW) &&
                            m_assembledStrips[s]->evalSurfacePointAt(range[s][e], point, depth, endSide(e));
                if (evaluated)
                    condition[s] = point.getCurvePoint(own);
            }
            // Both new conditions were read along the guide, which leaves strip 0 and arrives at
            // strip 1. The blend takes each one as leaving its own strip, so the second is turned
            // round.
            condition[1].revert();
            curve = QEL_Curve3d_ptr();
            if (!evaluated || !QEL_CreationUtils::createBlendCurve(condition[0], condition[1], magnitudes[0],
                                                                   magnitudes[1], curve, m_settings.orthogonal,
                                                                   QEL_3dVector::Unset))
                continue;
        }
        if (!curve.IsNull() && curve->IsAKindOf(QEL_NurbsCurve3d::ClassName()))
            endCurves[e] = QEL_NurbsCurve3d_ptr(curve);
    }
    if (endCurves[0].IsNull() || endCurves[1].IsNull())
        return;

    for (int s = 0; s < 2; ++s) {
        Side const& side = m_sides[s];
        QEL_Strip& strip = *m_assembledStrips[s];
        for (int e = 0; e < 2; ++e) {
            double& realised = m_runState.realisedEndAngle[s][e];
            realised = QEL_UNSET;
            // Here the strips take over the end curve's derivatives and realised stays unset, so
            // createSurface finds no given angles for this side.
            if (m_settings.crossDirection) {
                QEL_Curve3dPoint own;
                QEL_NurbsCurve3d const& end = *endCurves[e];
                if (end.evalCurvePointAt(end.getDomain()[s], own, static_cast<std::size_t>(c[s]), QEL_LIMIT_FROM_BELOW))
                    strip.setCrossDirection(own, range[s][e]);
                continue;
            }
            const bool anglesUnset = isUnset(side.endAngle[0]) && isUnset(side.endAngle[1]);
            // No angle is recorded for a side that needs position only, nor for one without given
            // angles whose two ends both reach its full continuity.
            if (c[s] == 0 || (anglesUnset && side.endContinuity[0] >= c[s] && side.endContinuity[1] >= c[s]))
                continue;
            if (!isUnset(side.endAngle[e]) && side.endContinuity[e] >= 1) {
                // The angle at end 1 is stored as its supplement, so that both ends are measured
                // in the same sense and a linear law can run between them: 1.0 given at end 1 is
                // kept as about 2.14.
                realised = e == 0 ? side.endAngle[e] : PI - side.endAngle[e];
                continue;
            }
            QEL_Surface3dPoint point;
            QEL_Curve3dPoint own;
            QEL_NurbsCurve3d const& end = *endCurves[e];
            if (!strip.evalStripSurfacePointAt(range[s][e], point, 1, endSide(e)) ||
                !end.evalCurvePointAt(end.getDomain()[s], own, 1, QEL_LIMIT_FROM_BELOW))
                continue;
            QEL_3dVector tangent;
            QEL_3dVector across;
            qel_detail::stripFrame(point, side.crossOrientation, tangent, across);
            // The end curve arrives at strip 1, so its derivative is negated there to point away
            // from the strip, as it does at strip 0. A direction with equal parts along and across
            // then gives pi / 4, and one straight across gives pi / 2.
            const QEL_3dVector d = s == 0 ? own.Derivative(1) : -own.Derivative(1);
            const double angle = std::atan2(across * d, tangent * d);
            if (std::isfinite(angle))
                realised = angle;
        }
    }
}
