/*
 * Finds placements in which the profile touches a target surface tangentially, either by turning
 * it about the frame's z axis or by sliding it along the base surfaces. Both solvers alternate two
 * steps: they bring one profile point onto a target, then use the curvature there to estimate
 * where on profile and target the tangent contact lies. The next pass starts from that estimate.
 * The loop ends when the two estimated points coincide within the touch tolerance, when the gap
 * stops shrinking or when the steps run out. Index, surface parameters and movement data travel
 * together in a TargetSolution, so one result can start the next search.
 */
#include <cfloat>
#include <cmath>

#include "qel/geometry/Curve3dPoint.h"
#include "qel/geometry/Surface3dPoint.h"
#include "qel/math/Circle.h"
#include "qel/math/Plane.h"
#include "qel/math/Transformation3d.h"
#include "qel/surfaces/ProfileSurface.h"
#include "qel/surfaces/detail/TargetSamples.h"
#include "qel/utils/ConstructionUtils.h"
#include "qel/utils/DistUtils.h"

using qel_detail::TargetSolution;

namespace {
constexpr std::size_t NO_INDEX = qel_detail::TARGET_NO_INDEX;
// Compared with a squared radius, so points up to 0.001 from the axis count as lying on it.
constexpr double ON_AXIS = 1e-6;
constexpr double TOUCH_TOLERANCE = 0.001;
// Compared with squared lengths. For a curvature vector this means that curvatures below about
// 0.00012, or radii above about 8200, are treated as straight.
constexpr double LENGTH_LIMIT = 1.490116119385e-8;
constexpr int MAX_STEPS = 30;
constexpr int BLIND_STEPS = 3;
// A pass counts as progress only if it lowers the gap by more than one percent.
constexpr double PROGRESS = 0.99;

bool finite2(double a, double b) { return std::isfinite(a) && std::isfinite(b); }

// The profile's curvature vector from its first two derivatives.
QEL_3dVector curvatureVector(QEL_Curve3dPoint const& c)
{
    const QEL_3dVector d1 = c.Derivative(1);
    const QEL_3dVector d2 = c.Derivative(2);
    const double l2 = d1.LengthSqr();
    // Written as a negated comparison so that a length that is not a number also ends here instead
    // of reaching the division.
    if (!(l2 > 0.0))
        return QEL_3dVector::Zero;
    // Removing the part of the second derivative along the tangent makes the result independent of
    // the parameter speed. For a circle of radius 2 run through by angle, both derivatives have
    // length 2, which gives 2 / 4 = 0.5, one over the radius.
    return (d2 - d1 * ((d1 * d2) / l2)) * (1.0 / l2);
}

// The profile point and where the target is followed next: the step towards tangency.
struct Step {
    // A default Step moves nothing. correction returns it when an evaluation fails or both shapes
    // are too straight, and applyStep then measures the gap at the unchanged points.
    double dv = 0.0;
    QEL_2dVector duv = QEL_2dVector(0.0, 0.0);
};

// The correction towards tangency from the placed profile at v and the target at uv; axis is the
// rotation circle's normal in the turning mode, zero when sliding.
Step correction(QEL_Curve3d_ptr const& placed, double v, QEL_Surface3d_ptr const& target, QEL_2dPoint const& uv,
                QEL_3dVector const& axis)
{
    Step step;
    QEL_Curve3dPoint c;
    if (!placed->evalCurvePointAt(v, c, 2, QEL_LIMIT_FROM_BELOW))
        return step;
    const QEL_3dVector K = curvatureVector(c);
    const QEL_3dVector T = c.Derivative(1);
    QEL_Surface3dPoint s;
    if (K.LengthSqr() > LENGTH_LIMIT) {
        if (!target->evalSurfacePointAt(uv[0], uv[1], s, 1, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW))
            return step;
        // K divided by its squared length reaches to the centre of curvature, so this vector
        // reaches halfway. A radius of 4 gives a curvature of 0.25 and 0.25 * (0.5 / 0.0625) = 2.
        const QEL_3dVector half = K * (0.5 / K.LengthSqr());
        QEL_2dVector duv = s.getImage(half);
        if (axis.LengthSqr() > 0.0) {
            const QEL_3dVector n =
                CrossProduct(s.getTangent(QEL_2dVector(1.0, 0.0)), s.getTangent(QEL_2dVector(0.0, 1.0)));
            // When turning, a profile point stays in a plane normal to the axis. m is the
            // direction that lies in both that plane and the target's tangent plane, and only the
            // share of half along m is followed. If half is normal to m, as at a tangent contact,
            // the step is zero.
            const QEL_3dVector m = CrossProduct(n, axis);
            if (m.LengthSqr() > LENGTH_LIMIT)
                duv = s.getImage(m) * ((half * m) / m.LengthSqr());
        }
        step.duv = duv;
        // The profile parameter follows the same movement in space as the target point, so both
        // estimates head for the same place.
        step.dv = c.getImage(s.getTangent(duv));
    } else if (T.LengthSqr() > LENGTH_LIMIT) {
        // With a straight profile the bend has to come from the target, which is why second
        // derivatives are requested here and only first ones above.
        if (!target->evalSurfacePointAt(uv[0], uv[1], s, 2, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW))
            return step;
        const QEL_3dVector k = s.getCurvatureVector(s.getImage(T));
        if (k.LengthSqr() > LENGTH_LIMIT && std::isfinite(k.LengthSqr())) {
            // The roles are swapped: the step goes half the target's radius of curvature, measured
            // in the profile's direction, and the target then follows the movement of the profile
            // point.
            step.dv = c.getImage(k * (0.5 / k.LengthSqr()));
            step.duv = s.getImage(T * step.dv);
        }
    }
    if (!finite2(step.duv.x, step.duv.y) || !std::isfinite(step.dv))
        step = Step();
    return step;
}

// Applies the step and measures the gap between the profile and the target there.
double applyStep(Step const& step, QEL_Interval const& profileRange, QEL_Curve3d_ptr const& placed, double& v,
                 QEL_Surface3d_ptr const& target, QEL_2dPoint& uv)
{
    // v and uv belong to the caller and are moved here, then kept within the domains, so the next
    // pass starts from a point that exists on both shapes.
    v += step.dv;
    profileRange.ropeValue(v);
    uv = QEL_2dPoint(uv[0] + step.duv.x, uv[1] + step.duv.y);
    target->getDomain(QEL_PARAM_U).ropeValue(uv[0]);
    target->getDomain(QEL_PARAM_V).ropeValue(uv[1]);
    const double d = placed->getPointAt(v).Dist(target->getPointAt(uv[0], uv[1]));
    // A distance that is not finite becomes the largest double, which the solvers treat neither as
    // a touch nor as progress.
    return std::isfinite(d) ? d : DBL_MAX;
}

// The turn about the local z axis that puts profile point v on a target.
struct PutOn {
    QEL_3dPoint centre;
    QEL_3dVector R;
    // R turned by a quarter about the local z axis and equally long, so angles measured from R
    // towards W are turns of the profile, with zero for its unturned position.
    QEL_3dVector W;
    bool onAxis = false;
};
} // namespace

// With searchOnly the given index, uv and angle are ignored and the smallest turn over the targets
// is sought. Otherwise the given surface is tried from uv first, then the sample nets, where the
// first target that is hit wins. keepStart limits the second stage to the given index. index, uv
// and angle are outputs as well, so callers pass copies or accept the change.
bool QEL_ProfileSurface::turnOntoSurface(QEL_CoordinateSystem3d const& frame, double v, std::size_t& index,
                                         QEL_2dPoint& uv, double& angle, double& axisDistance, QEL_3dVector& axis,
                                         bool keepStart, bool searchOnly) const
{
    const QEL_3dPoint p = m_frameTouchProfile->getPointAt(v);
    PutOn put;
    QEL_3dVector r(p[0], p[1], 0.0);
    put.onAxis = p[0] * p[0] + p[1] * p[1] <= ON_AXIS;
    if (put.onAxis) {
        const QEL_3dVector t = m_frameTouchProfile->getTangentAt(v);
        const QEL_Interval d = m_frameTouchProfile->getDomain();
        // A point on the axis has no radius to turn, so the profile's direction takes its place.
        // In the upper half of the domain it is reversed to point back into the curve: with a
        // domain of 0 to 10, the end at 10 uses the negative tangent.
        r = QEL_3dVector(t[0], t[1], 0.0) * (v > 0.5 * (d.getMin() + d.getMax()) ? -1.0 : 1.0);
    }
    if (!(r.LengthSqr() > 0.0) || !std::isfinite(r.LengthSqr()) || !std::isfinite(p[2]))
        return false;
    put.centre = frame.getPoint(QEL_3dPoint(0.0, 0.0, p[2]));
    put.R = frame.getVector(r);
    put.W = frame.getVector(CrossProduct(QEL_3dVector::ZAxis, r));
    axis = CrossProduct(put.R, put.W);
    const QEL_Circle3d circle(QEL_Plane(put.centre, put.R, put.W), r.Length());
    // Stays unset unless the profile point lies on the axis; turnIntoTouch uses that to tell which
    // case occurred.
    axisDistance = QEL_UNSET;

    // The turn that lays the profile's direction into the tangent plane at the foot.
    auto axisAngle = [&](QEL_Surface3d_ptr const& target, QEL_2dPoint const& foot) {
        const QEL_3dVector N = target->getNormalAt(foot[0], foot[1]);
        // This is R without its part along N, scaled by the squared length of N, which does not
        // affect the angle. With R along x, W along y and N = (-1, 1, 0), b points along (1, 1, 0)
        // and the turn is 45 degrees.
        const QEL_3dVector b = CrossProduct(CrossProduct(N, put.R), N);
        return std::atan2(b * put.W, b * put.R);
    };
    auto accept = [&](std::size_t j, QEL_2dPoint const& found, double a) {
        // The outputs are written only for finite values, so a rejected hit leaves the caller's
        // index, uv and angle as they were.
        if (!finite2(found[0], found[1]) || !std::isfinite(a))
            return false;
        index = j;
        uv = found;
        angle = a;
        return true;
    };
    auto local = [&](std::size_t j) {
        QEL_Surface3d_ptr const& target = m_targetSurfaces[j];
        if (!target.IsValid() || !target->isValid() || !qel_detail::isSetPoint(uv))
            return false;
        QEL_Interval uRange = target->getDomain(QEL_PARAM_U);
        QEL_Interval vRange = target->getDomain(QEL_PARAM_V);
        QEL_3dPoint hit;
        QEL_2dPoint found = QEL_2dPoint::Unset;
        if (put.onAxis) {
            double d = DBL_MAX;
            QEL_DistUtils::closestPoint(put.centre, target, uv, uRange, vRange, hit, &found, &d, nullptr);
            axisDistance = d;
            // No turn moves a point on the axis, so it must already lie on the target within the
            // tolerance. The turn is then free to align the direction instead.
            return d <= TOUCH_TOLERANCE && accept(j, found, axisAngle(target, found));
        }
        double a = QEL_UNSET;
        return QEL_DistUtils::intersectionPoint(circle, target, uv, uRange, vRange, hit, &found) &&
               circle.getClosestPoint(hit, a) && accept(j, found, a);
    };
    auto sampled = [&](std::size_t j) {
        QEL_Surface3d_ptr const& target = m_targetSurfaces[j];
        if (!target.IsValid() || !target->isValid())
            return false;
        QEL_ListOfDouble const& us = m_targetSurfaceSampleParameters[0][j];
        QEL_ListOfDouble const& vs = m_targetSurfaceSampleParameters[1][j];
        QEL_3dPoint hit;
        QEL_2dPoint found = QEL_2dPoint::Unset;
        if (put.onAxis) {
            double d = DBL_MAX;
            QEL_DistUtils::closestPoint(put.centre, target, us, vs, m_targetSurfaceSamplePoints[j], hit, &found, &d,
                                        nullptr);
            axisDistance = d;
            return d <= TOUCH_TOLERANCE && accept(j, found, axisAngle(target, found));
        }
        if (!searchOnly) {
            double a = QEL_UNSET;
            return QEL_DistUtils::intersectionPoint(circle, target, us, vs, m_targetSurfaceSamplePoints[j], hit,
                                                    &found) &&
                   circle.getClosestPoint(hit, a) && accept(j, found, a);
        }
        // The start search: the smallest turn over all hits on this surface.
        ListOfQEL_3dPoint hits;
        ListOfQEL_2dPoint uvs;
        if (!QEL_DistUtils::intersectionPoints(circle, target, us, vs, m_targetSurfaceSamplePoints[j], hits, &uvs))
            return false;
        bool any = false;
        for (std::size_t h = 0; h < hits.size() && h < uvs.size(); ++h) {
            double a = QEL_UNSET;
            if (!circle.getClosestPoint(hits[h], a) || !std::isfinite(a))
                continue;
            a = qel_detail::principalAngle(a);
            // angle doubles as the best value so far. As accept overwrites it, later hits,
            // including those on other surfaces, must beat the smallest turn found up to now.
            if ((angle == QEL_UNSET || std::fabs(a) < std::fabs(angle)) && accept(j, uvs[h], a))
                any = true;
        }
        return any;
    };

    if (searchOnly) {
        bool any = false;
        angle = QEL_UNSET;
        for (std::size_t j = 0; j < m_targetSurfaces.size(); ++j) {
            if (sampled(j)) {
                any = true;
                // For a point on the axis the turns are not compared; the first target within
                // tolerance is taken.
                if (put.onAxis)
                    break;
            }
        }
        return any;
    }
    // Continuing from the last solution comes first because it keeps neighbouring frames on the
    // same contact; the sample search may land on a different one.
    if (index < m_targetSurfaces.size() && local(index))
        return true;
    for (std::size_t j = 0; j < m_targetSurfaces.size(); ++j) {
        if (keepStart && j != index)
            continue;
        if (sampled(j))
            return true;
    }
    return false;
}

bool QEL_ProfileSurface::turnIntoTouch(QEL_CoordinateSystem3d const& frame, QEL_Transformation3d& trafo,
                                       TargetSolution const& start, bool blind, bool keepStart,
                                       TargetSolution& result) const
{
    if (!m_frameTouchProfile.IsValid())
        return false;
    std::size_t index = start.index;
    QEL_2dPoint uv = start.uv;
    double v = start.data[1];
    double angle = start.data[0];
    double axisDistance = QEL_UNSET;
    QEL_3dVector axis;
    // A usable start needs the surface, the point on it and both movement values. If one is
    // missing, a fresh search begins at the touch parameter, unless keepStart demands the given
    // surface.
    const bool complete = index != NO_INDEX && qel_detail::isSetPoint(uv) && qel_detail::isSetPoint(start.data);
    if (!complete) {
        if (keepStart)
            return false;
        v = m_touchParameter;
        index = NO_INDEX;
        if (!turnOntoSurface(frame, v, index, uv, angle, axisDistance, axis, false, true))
            return false;
    }
    const QEL_Interval profileRange = m_frameTouchProfile->getDomain();
    profileRange.ropeValue(v);
    double distance = DBL_MAX;
    bool stepOk = true;
    for (int n = 0; stepOk;) {
        // turnOntoSurface works on copies, and the loop's own values are replaced once the put-on
        // position has been used for the placement.
        std::size_t putIndex = index;
        QEL_2dPoint putUV = uv;
        double putAngle = angle;
        stepOk = turnOntoSurface(frame, v, putIndex, putUV, putAngle, axisDistance, axis, keepStart, false);
        if (!stepOk)
            break;
        // The turn happens in local coordinates about the z axis and therefore has to come before
        // the change to the frame.
        trafo = QEL_Transformation3d(
            QEL_Transformation3d(QEL_3dPoint::Origin, QEL_3dVector::ZAxis, putAngle, 1.0, 0.0),
            QEL_Transformation3d(frame, m_Model));
        QEL_Curve3d_ptr placed(m_frameTouchProfile->clone());
        if (!placed.IsValid() || !placed->transform(trafo)) {
            stepOk = false;
            break;
        }
        QEL_Surface3d_ptr const& target = m_targetSurfaces[putIndex];
        // The result is stored before the step moves v and uv, so that it belongs to trafo. The
        // moved values serve as the start of the next pass.
        result.index = putIndex;
        result.uv = putUV;
        result.data = QEL_2dPoint(putAngle, v);
        const Step step = correction(placed, v, target, putUV, axis);
        index = putIndex;
        uv = putUV;
        angle = putAngle;
        double previous = distance;
        distance = applyStep(step, profileRange, placed, v, target, uv);
        // A projection onto the axis measured its own distance.
        if (axisDistance != QEL_UNSET)
            previous = axisDistance;
        ++n;
        // Gaps of 0.5 and then 0.3 go on, since 0.3 is below 0.495; a following 0.2999 stops,
        // since it is not below 0.297. A blind start has no good first guess, so its first two
        // passes go on even without progress.
        if (!(n < MAX_STEPS && distance > TOUCH_TOLERANCE &&
              (distance < PROGRESS * previous || (n < BLIND_STEPS && blind))))
            break;
    }
    // Stopping for lack of progress is not a solution: the gap must be within tolerance too. trafo
    // has been overwritten by then and counts only if this returns true.
    return stepOk && distance <= TOUCH_TOLERANCE;
}

// Here the movement data are the slide along the rail and the profile parameter. An approximate
// call without data starts at the touch parameter with the slide left open, so its first pass has
// to search the samples.
bool QEL_ProfileSurface::slideIntoTouch(QEL_CoordinateSystem3d const& frame, QEL_Transformation3d& trafo,
                                        TargetSolution const& start, bool approximate, bool keepStart,
                                        TargetSolution& result) const
{
    QEL_ProfileSurface_ptr sliding;
    if (!evalSlidingSurface(frame, sliding) || !sliding->isValid())
        return false;
    const QEL_Surface3d_ptr S(sliding);
    const QEL_Interval slideRange = S->getDomain(QEL_PARAM_U);
    const QEL_Interval profileRange = S->getDomain(QEL_PARAM_V);
    QEL_2dPoint data = start.data;
    if (approximate && !qel_detail::isSetPoint(data))
        data = QEL_2dPoint(QEL_UNSET, m_touchParameter);
    std::size_t index = start.index;
    QEL_2dPoint uv = start.uv;
    const bool complete = index != NO_INDEX && qel_detail::isSetPoint(uv) && data[0] != QEL_UNSET && data[1] != QEL_UNSET;
    const bool blind = approximate && !complete;
    double slide = data[0];
    double v = data[1];
    if (v == QEL_UNSET || !std::isfinite(v))
        return false;
    QEL_ListOfDouble samples;
    // Thirty values with both ends included: a range of 0 to 58 gives 0, 2, 4 and so on up to 58.
    for (int i = 0; i < 30; ++i)
        samples.Append(slideRange.getMin() + (slideRange.getMax() - slideRange.getMin()) * i / 29.0);

    double distance = DBL_MAX;
    bool stepOk = complete;
    double solvedSlide = QEL_UNSET;
    for (int n = 0;;) {
        QEL_Curve3d_ptr path;
        // Holding the profile parameter at v gives the track of that one profile point during the
        // slide. v changes with each step, so the track is built anew in each pass.
        path.Create(new QEL_CurveOnSurface3d(QEL_PARAM_V, v, S));
        if (!path.IsValid() || !path->isValid())
            return false;
        QEL_3dPoint hit;
        double found = QEL_UNSET;
        QEL_2dPoint foundUV = QEL_2dPoint::Unset;
        bool hitFound = false;
        if (stepOk && index < m_targetSurfaces.size() && m_targetSurfaces[index].IsValid() &&
            m_targetSurfaces[index]->isValid() && std::isfinite(slide)) {
            QEL_Surface3d_ptr const& target = m_targetSurfaces[index];
            slideRange.ropeValue(slide);
            QEL_Interval pathRange = slideRange;
            QEL_Interval uRange = target->getDomain(QEL_PARAM_U);
            QEL_Interval vRange = target->getDomain(QEL_PARAM_V);
            hitFound = QEL_DistUtils::intersectionPoint(path, target, slide, uv, pathRange, uRange, vRange, hit,
                                                        &found, &foundUV) &&
                       std::isfinite(found) && finite2(foundUV[0], foundUV[1]);
        }
        // The fallback tries the targets in list order and stops at the first finite hit. With
        // keepStart it is left out, so a failed local search ends the solve.
        if (!hitFound && !keepStart) {
            ListOfQEL_3dPoint points;
            QEL_ConstructionUtils::evalPolygon(path, samples, points);
            for (std::size_t j = 0; j < m_targetSurfaces.size() && !hitFound; ++j) {
                QEL_Surface3d_ptr const& target = m_targetSurfaces[j];
                if (target.IsValid() && target->isValid() &&
                    QEL_DistUtils::intersectionPoint(path, target, samples, m_targetSurfaceSampleParameters[0][j],
                                                     m_targetSurfaceSampleParameters[1][j], points,
                                                     m_targetSurfaceSamplePoints[j], hit, &found, &foundUV) &&
                    std::isfinite(found) && finite2(foundUV[0], foundUV[1])) {
                    hitFound = true;
                    index = j;
                }
            }
        }
        stepOk = hitFound;
        if (!stepOk)
            break;
        solvedSlide = found;
        // As in turnIntoTouch, these values describe the contact before the step and match
        // solvedSlide, from which trafo is built at the end.
        result.index = index;
        result.uv = foundUV;
        result.data = QEL_2dPoint(found, v);
        QEL_NurbsCurve3d_ptr placed = sliding->getProfile(found, QEL_LIMIT_FROM_BELOW);
        if (!placed.IsValid())
            return false;
        QEL_Surface3d_ptr const& target = m_targetSurfaces[index];
        // The zero axis selects the sliding mode of correction, in which the target step is not
        // bound to a plane of rotation.
        const Step step = correction(QEL_Curve3d_ptr(placed), v, target, foundUV, QEL_3dVector::Zero);
        slide = found;
        uv = foundUV;
        const double previous = distance;
        distance = applyStep(step, profileRange, QEL_Curve3d_ptr(placed), v, target, uv);
        ++n;
        if (!(n < MAX_STEPS && distance > TOUCH_TOLERANCE &&
              (distance < PROGRESS * previous || (n < BLIND_STEPS && blind))))
            break;
    }
    if (!stepOk)
        return false;
    trafo = slidTrafo(QEL_Transformation3d(frame, m_Model), sliding, solvedSlide);
    return true;
}
