/*
 * Turns the travel settings into configured pieces. The base vector and the rotation axis are
 * settled first and stored in Placement, because the reference search and the frame modes read
 * them from there. The search leaves its answer in m_referenceProfile and m_referenceParameter,
 * which the frame modes pass on to the pieces. Pieces must be built before modes can be set on
 * them or the rail range adjusted to them. Failures and fallbacks are reported through numbered
 * progress codes, and a failed reference search also returns false.
 */
#include "qel/operators/ProfileSurfaceCreator.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "qel/geometry/Geometry3d.h"
#include "qel/math/Circle.h"
#include "qel/math/Plane.h"
#include "qel/math/Transformation3d.h"
#include "qel/math/Unset.h"
#include "qel/utils/ConstructionUtils.h"
#include "qel/utils/DistUtils.h"

namespace {

// Compares the squared length, so vectors shorter than about 0.000122 count as zero. It also
// serves for curvature vectors, where nearly straight places then count as having no curvature.
bool isZero(QEL_3dVector const& v) { return v.LengthSqr() < 1.490116119385e-8; }

// Works on the numeric values of the travel types, so renumbering the enumeration breaks this test
// and the bit and parity tests below.
bool usesAxis(int t) { return t == 5 || t == 6 || t == 7 || (t >= 12 && t <= 15) || (t >= 20 && t <= 23); }

// Bit 2 selects 10, 11, 14, 15, 18, 19, 22 and 23 from the range 8 to 23.
bool isEndType(int t) { return t >= 8 && t <= 23 && (t & 2) != 0; }

// Appends instead of replacing, so several profiles can be gathered into one point set for a
// common regression plane.
void appendSamples(QEL_Curve3d_ptr const& curve, std::size_t nMin, std::size_t nMax, ListOfQEL_3dPoint& samples)
{
    QEL_ListOfDouble parameters;
    ListOfQEL_3dPoint points;
    QEL_ConstructionUtils::getDiscretization(curve, parameters, points, nullptr, nMin, 0, nMax);
    for (std::size_t j = 0; j < points.size(); ++j)
        samples.Append(points[j]);
}

} // namespace

// Fills in the direction vectors the travel type needs and derives those that were left at zero.
// The members stay unchanged; only the placement receives the derived values.
void QEL_ProfileSurfaceCreator::findVectors(Placement& p) const
{
    const int t = m_travelType;
    p.baseVector = m_baseVector;
    // A missing base vector is taken from the regression plane of the rail. If there is no such
    // plane it stays zero, and the Vector type later falls back to parallel travel.
    if ((t == Vector || (t >= 8 && t <= 15)) && isZero(p.baseVector)) {
        QEL_3dVector normal;
        p.baseVector = QEL_3dVector::Zero;
        if (QEL_ConstructionUtils::evalRegressionPlaneNormal(m_railCurve, QEL_ConstructionUtils::MinSize, normal,
                                                             nullptr))
            p.baseVector = normal;
    }
    p.axis = m_rotationAxis;
    // Types without an axis leave here with the given axis as it is, neither derived nor
    // normalized.
    if (!usesAxis(t))
        return;
    if (isZero(p.axis)) {
        ListOfQEL_3dPoint samples;
        // The plane is laid through the samples of all shared profiles of the first section, not
        // just one. If that fails, the rail tangent at the first profile serves as the axis.
        for (std::size_t k = 0; k < p.shared; ++k)
            appendSamples(m_profileCurves[0][k], QEL_ConstructionUtils::MinSize, 0, samples);
        QEL_3dVector normal;
        if (QEL_ConstructionUtils::evalRegressionPlaneNormal(samples, normal))
            p.axis = normal;
        else
            p.axis = m_railCurve->getTangentAt(p.railParameter[0]);
    }
    p.axis.normalize();
}

// Finds the point of the profile that is to touch the target, either next to a given point or by
// distance from the rail. The result goes into the reference members. False means that no usable
// point was found, with code 9 for a given point and 10 otherwise.
bool QEL_ProfileSurfaceCreator::findReferencePoint(Placement const& p)
{
    const int t = m_travelType;
    const QEL_3dPoint p0 = m_railCurve->getPointAt(p.railParameter[0]);
    ListOfQEL_Curve3d_ptr const& curves = m_profileCurves[0];
    QEL_3dPoint w = QEL_3dPoint::Unset;
    // A coordinate that is unset or not finite means that no point was given, and the automatic
    // choice below applies.
    if (m_profilePoint[0] != QEL_UNSET && std::isfinite(m_profilePoint[0]) && std::isfinite(m_profilePoint[1]) &&
        std::isfinite(m_profilePoint[2])) {
        double best = std::numeric_limits<double>::max();
        for (std::size_t k = 0; k < p.shared; ++k) {
            QEL_3dPoint foot;
            double par = QEL_UNSET;
            double dist = QEL_UNSET;
            QEL_DistUtils::closestPoint(m_profilePoint, curves[k], foot, &par, &dist, nullptr);
            // The strict comparison lets the first profile win a tie. The reference members are
            // written during the search, so they may have changed even when the point is refused
            // afterwards.
            if (dist != QEL_UNSET && dist < best) {
                best = dist;
                m_referenceProfile = curves[k];
                m_referenceParameter = par;
                w = foot;
            }
        }
        const bool endType = t == 10 || t == 11 || t == 14 || t == 15;
        // If no profile gave a distance, best is still the largest double and the first test
        // refuses it before the unset w is used. The rotating end types also need the point to be
        // away from the rail point, since it would otherwise have no lever arm to turn about.
        if (!(best <= m_profileMaxDist) || (endType && w.Dist(p0) <= m_profileMaxDist)) {
            addProgress(9);
            return false;
        }
        return true;
    }
    if (t == RotateSurface || t == RotateSurfaceAxis)
        return findTangentialReference(p, p0);
    // From here on m_referenceProfile must already be set, because it is dereferenced without a
    // search over the profiles.
    QEL_Curve3d_ptr const& ref = m_referenceProfile;
    const QEL_Interval d = ref->getDomain();
    double candidates[2] = {d[0], d[1]};
    // End types choose between the two ends of the profile, the others between its quarter points:
    // for a domain of 0 to 8 these are 2 and 6.
    if (!isEndType(t)) {
        candidates[0] = d.getValueAtBarycentricCoordinate(0.25);
        candidates[1] = d.getValueAtBarycentricCoordinate(0.75);
    }
    const QEL_3dPoint q0 = ref->getPointAt(candidates[0]);
    const QEL_3dPoint q1 = ref->getPointAt(candidates[1]);
    // The candidate farther from the rail point wins, and equal distances go to the second one.
    const bool second = !(q0.DistSqr(p0) > q1.DistSqr(p0));
    w = second ? q1 : q0;
    m_referenceParameter = second ? candidates[1] : candidates[0];
    // Types above 15 slide and accept any distance. A rotating type whose candidate lies too close
    // to the rail point takes the farthest sampled point of the profile instead, which need not be
    // an end or a quarter point.
    if (t <= 15 && !(w.Dist(p0) > m_profileMaxDist)) {
        QEL_ListOfDouble parameters;
        ListOfQEL_3dPoint points;
        QEL_ConstructionUtils::getDiscretePar(ref, parameters, nullptr, 0, 0, 0);
        QEL_ConstructionUtils::evalPolygon(ref, parameters, points);
        double best = 0.0;
        for (std::size_t j = 0; j < points.size() && j < parameters.size(); ++j) {
            const double dist = points[j].Dist(p0);
            if (dist > best) {
                best = dist;
                w = points[j];
                m_referenceParameter = parameters[j];
            }
        }
        // Even the farthest sample is too close to the rail point, so there is nothing to rotate.
        if (!(w.Dist(p0) > m_profileMaxDist)) {
            addProgress(10);
            return false;
        }
    }
    return true;
}

// Looks for the profile point that would touch a target surface tangentially after turning about
// the rail point. Each sample is swung along a circle to the surface, the normal found there is
// turned back to the sample, and the profile tangent must be nearly perpendicular to it. The
// largest radius that passes is taken.
bool QEL_ProfileSurfaceCreator::findTangentialReference(Placement const& p, QEL_3dPoint const& p0)
{
    QEL_Curve3d_ptr const& ref = m_referenceProfile;
    QEL_ListOfDouble parameters;
    QEL_ConstructionUtils::getDiscretePar(ref, parameters, nullptr, 200, 0, 0);
    const QEL_3dVector axis =
        m_travelType == RotateSurfaceAxis ? p.axis : m_railCurve->getTangentAt(p.railParameter[0]);
    QEL_Circle3d circle(QEL_Plane(p0, axis), 1.0);
    // Starting at the distance limit makes shorter radii drop out, and an unchanged value
    // afterwards tells that no sample passed.
    double best = m_profileMaxDist;
    for (std::size_t j = 0; j < parameters.size(); ++j) {
        const double t = parameters[j];
        QEL_3dPoint q;
        QEL_3dVector v;
        if (!ref->evalDeriv1At(t, q, v))
            continue;
        const double r = p0.Dist(q);
        // Samples that cannot beat the current radius are skipped before the costly intersection;
        // a NaN radius is skipped as well.
        if (!(r >= QEL_Geometry3d::ROUGH_CLOSENESS_TOLERANCE && r > best))
            continue;
        circle.setRadius(r);
        for (std::size_t s = 0; s < m_targetSurfaces.size(); ++s) {
            QEL_Surface3d_ptr const& surface = m_targetSurfaces[s];
            if (surface.IsNull())
                continue;
            // The surfaces are shared, so their evaluation settings are remembered here and put
            // back after the test, also when the loop ends early.
            const bool outside[2] = {surface->isOutsideEvaluable(QEL_PARAM_U), surface->isOutsideEvaluable(QEL_PARAM_V)};
            QEL_3dPoint x;
            QEL_2dPoint uv;
            bool found = false;
            // A single target surface may be hit on its extension. With several, only a hit found
            // without extending them counts.
            if (m_targetSurfaces.size() == 1) {
                surface->enableOutsideEvaluation(QEL_PARAM_BOTH, true);
                found = QEL_DistUtils::intersectionPointOnExtension(circle, surface, x, &uv);
            } else {
                found = QEL_DistUtils::intersectionPoint(circle, surface, x, &uv);
            }
            if (found) {
                const QEL_3dVector normal = surface->getNormalAt(uv[0], uv[1]);
                double angleQ = 0.0;
                double angleX = 0.0;
                if (circle.getClosestPoint(q, angleQ) && circle.getClosestPoint(x, angleX)) {
                    // Turns by the difference of the two circle angles: with the sample at 0.5 and
                    // the hit at 2.0 the normal is turned by -1.5, to where the sample lies.
                    const QEL_Transformation3d turn(p0, axis, angleQ - angleX, 1.0, 0.0);
                    QEL_3dVector turned;
                    turn.applyTrafo(normal, turned);
                    const double lengths = turned.Length() * v.Length();
                    // Rounding can push the quotient slightly beyond 1, where acos would give NaN,
                    // so it is clamped.
                    const double angle =
                        lengths > 0.0 ? std::acos(std::max(-1.0, std::min(1.0, (turned * v) / lengths))) : 0.0;
                    // Accepts normals within 0.0873 radians, about 5 degrees, of a right angle to
                    // the tangent. The sign of the normal does not matter, since the deviation is
                    // measured from the right angle on both sides.
                    if (lengths > 0.0 && std::fabs(angle - 1.5707963267948966) <= 0.08726646259971647) {
                        m_referenceParameter = t;
                        best = r;
                    }
                }
            }
            surface->enableOutsideEvaluation(QEL_PARAM_U, outside[0]);
            surface->enableOutsideEvaluation(QEL_PARAM_V, outside[1]);
            // The first surface that is hit settles this sample, even when the angle test has
            // refused it.
            if (found)
                break;
        }
    }
    // No sample touched tangentially, so the farther quarter point is used as for the other types.
    // Its distance replaces best and must pass the same limit below.
    if (best <= m_profileMaxDist) {
        const QEL_Interval d = ref->getDomain();
        const double c0 = d.getValueAtBarycentricCoordinate(0.25);
        const double c1 = d.getValueAtBarycentricCoordinate(0.75);
        const QEL_3dPoint q0 = ref->getPointAt(c0);
        const QEL_3dPoint q1 = ref->getPointAt(c1);
        const bool second = !(q0.DistSqr(p0) > q1.DistSqr(p0));
        m_referenceParameter = second ? c1 : c0;
        best = (second ? q1 : q0).Dist(p0);
    }
    if (!(best > m_profileMaxDist)) {
        addProgress(10);
        return false;
    }
    return true;
}

// Makes one piece for each index shared by the profile sections and replaces what m_pieces held. A
// piece receives the profile with its own index from every used section, together with that
// section's rail parameter and flags.
void QEL_ProfileSurfaceCreator::buildPieces(Placement const& p)
{
    m_pieces.resize(p.shared);
    for (std::size_t k = 0; k < p.shared; ++k) {
        QEL_ProfileSurface_ptr piece;
        piece.Create(new QEL_ProfileSurface());
        piece->setTolerances(m_railMaxDist, m_railMaxAngle, m_speedRatioTolerance);
        piece->setKnotMerging(m_knotMerging, m_knotMergingTolerance);
        piece->setShortEdgeTolerance(m_shortEdgeTolerance);
        piece->setRailCurve(m_railCurve);
        for (std::size_t i = 0; i < p.used; ++i) {
            ListOfQEL_Curve3d_ptr const& curves = m_profileCurves[i];
            // A section with fewer curves passes a null profile, so the later sections still
            // arrive in order with their own parameter.
            const QEL_NurbsCurve3d_ptr profile = k < curves.size() ? QEL_NurbsCurve3d_ptr(curves[k])
                                                                   : QEL_NurbsCurve3d_ptr();
            piece->setProfile(profile, p.railParameter[i], m_profileFlags[i]);
        }
        piece->setUniAngle(m_profileUniAngle);
        m_pieces[k] = piece;
    }
}

// Chooses one travel mode from the type and the geometry, then applies it with the transition and
// scaling to all pieces. When the geometry does not support the requested mode, a simpler one is
// used instead of failing.
void QEL_ProfileSurfaceCreator::setFrameModes(Placement const& p)
{
    const int t = m_travelType;
    QEL_3dVector const& v = p.baseVector;
    QEL_3dVector const& a = p.axis;
    const QEL_NurbsCurve3d_ptr reference(m_referenceProfile);
    const double rp = m_referenceParameter;
    const bool end = isEndType(t);
    // Within the touch types, bit 4 marks the same values as usesAxis: 12 to 15 and 20 to 23. The
    // others pass a zero vector.
    const QEL_3dVector last = (t & 4) != 0 ? a : QEL_3dVector::Zero;
    // The mode is decided once and handed to every piece, so a code is raised once.
    enum Decided { None, ParallelMode, VectorMode, NativeMode, NormalMode, CurveMode, TouchMode };
    Decided mode = None;
    QEL_3dVector direction = QEL_3dVector::Zero;
    switch (t) {
    case Parallel:
        mode = ParallelMode;
        break;
    case Vector:
        if (isZero(v)) {
            addProgress(11);
            mode = ParallelMode;
        } else {
            mode = VectorMode;
            direction = v;
        }
        break;
    case Native:
    case NativeAxis: {
        QEL_3dVector normal;
        double dev = 0.0;
        // Set in advance so that each early exit from this case ends in parallel travel. A rail
        // without a regression plane does so without a code.
        mode = ParallelMode;
        if (!QEL_ConstructionUtils::evalRegressionPlaneNormal(m_railCurve, QEL_ConstructionUtils::MinSize, normal,
                                                              &dev))
            break;
        bool steady = false;
        // A rail that stays within 0.001 of its plane skips the curvature test: Native then
        // travels with the plane normal, while NativeAxis stays parallel. Neither raises code 12.
        if (!(dev < 0.001)) {
            QEL_ListOfDouble parameters;
            QEL_ConstructionUtils::getDiscretePar(m_railCurve, parameters, nullptr, 0, 0, 0);
            steady = parameters.size() > 0;
            QEL_3dVector previous;
            for (std::size_t j = 0; j < parameters.size() && steady; ++j) {
                const QEL_3dVector c = m_railCurve->getCurvatureVectorAt(parameters[j]);
                // The curvature must not vanish, and its direction must turn by less than 90
                // degrees from one sample to the next. An inflection breaks this, because a frame
                // following the curvature would flip over there.
                steady = !isZero(c) && std::isfinite(c.LengthSqr()) && (j == 0 || c * previous > 0.0);
                previous = c;
            }
            if (!steady)
                addProgress(12);
        }
        if (steady) {
            mode = NativeMode;
            direction = t == Native ? QEL_3dVector::Zero : a;
        } else if (t == Native) {
            mode = VectorMode;
            direction = normal;
        }
        break;
    }
    case Normal:
    case NormalAxis:
        mode = NormalMode;
        direction = t == Normal ? QEL_3dVector::Zero : a;
        break;
    case Curve:
    case CurveAxis: {
        mode = ParallelMode;
        QEL_Interval target = m_targetCurve->getDomain();
        const QEL_Interval d = m_railCurve->getDomain();
        double cut[2] = {QEL_UNSET, QEL_UNSET};
        bool ok = true;
        // Planes through both rail ends are cut with the target curve, to make sure it reaches
        // along the whole rail. One missing cut is enough for the parallel fallback with code 13.
        for (std::size_t i = 0; i < 2 && ok; ++i) {
            const QEL_3dVector normal = t == Curve ? m_railCurve->getTangentAt(d[i]) : a;
            QEL_3dPoint x;
            ok = QEL_DistUtils::intersectionPointOnExtension(QEL_Plane(m_railCurve->getPointAt(d[i]), normal),
                                                             m_targetCurve, x, &cut[i]);
        }
        if (ok) {
            // The target curve may run against the rail, in which case the cuts arrive in reverse
            // order.
            if (cut[0] > cut[1])
                std::swap(cut[0], cut[1]);
            if (cut[0] < target[0] || cut[1] > target[1]) {
                // The new range joins the cuts with the present domain, so nothing is cut off:
                // cuts at -1 and 8 on a domain of 0 to 10 give -1 to 10. The extension changes
                // m_targetCurve itself, which the pieces receive afterwards.
                target = QEL_Interval(std::min(cut[0], target[0]), std::max(cut[1], target[1]));
                ok = m_targetCurve->extend(target);
            }
        }
        if (!ok) {
            addProgress(13);
            break;
        }
        mode = CurveMode;
        direction = t == Curve ? QEL_3dVector::Zero : a;
        break;
    }
    default:
        if (t >= 8 && t <= 23)
            mode = TouchMode;
        break;
    }
    for (std::size_t k = 0; k < m_pieces.size(); ++k) {
        QEL_ProfileSurface& piece = *m_pieces[k];
        switch (mode) {
        case ParallelMode:
            piece.setParallelMode();
            break;
        case VectorMode:
            piece.setVectorMode(direction);
            break;
        case NativeMode:
            piece.setNativeMode(direction);
            break;
        case NormalMode:
            piece.setNormalMode(m_baseSurfaces, direction);
            break;
        case CurveMode:
            piece.setCurveMode(m_targetCurve, direction);
            break;
        case TouchMode:
            // Types up to 15 rotate and the higher ones slide; even values touch the target curve
            // and odd ones the target surfaces.
            if (t <= 15 && t % 2 == 0)
                piece.setRotateCurveMode(m_targetCurve, reference, rp, end, v, last);
            else if (t <= 15)
                piece.setRotateSurfaceMode(m_targetSurfaces, reference, rp, end, v, last);
            else if (t % 2 == 0)
                piece.setSlideCurveMode(m_targetCurve, m_baseSurfaces, reference, rp, end, last);
            else
                piece.setSlideSurfaceMode(m_targetSurfaces, m_baseSurfaces, reference, rp, end, last);
            break;
        case None:
            break;
        }
        switch (m_transitionType) {
        case Linear:
            piece.setLinearTransition();
            break;
        case Local:
            piece.setLocalTransition();
            break;
        case Span:
            // The end limits take effect in this transition alone.
            piece.setSpanTransition(m_endLimits[0], m_endLimits[1]);
            break;
        case Global:
            piece.setGlobalTransition();
            break;
        }
        piece.setScalingFlag(m_scalingFlag);
        piece.setScalingDimension(m_scalingDimension);
    }
}

// Moves the ends of a restricted rail range onto the range the piece itself suggests, when they
// are nearly equal already. The full domain and runs with several pieces are left alone.
void QEL_ProfileSurfaceCreator::fitRailRange(Placement const& p)
{
    if (m_railRange == p.domain || m_pieces.size() != 1)
        return;
    const QEL_Interval r = m_pieces[0]->getSuitableRailRange();
    if (!r.isValid())
        return;
    // With a snap tolerance of 0.000001 an end at 2.000004 moves to 2, while one at 2.0001 stays.
    // The two ends are judged separately, so one may move without the other.
    const double tol = 10.0 * m_railCurve->getParameterSnapTolerance();
    for (std::size_t i = 0; i < 2; ++i)
        if (std::fabs(m_railRange[i] - r[i]) <= tol)
            m_railRange[i] = r[i];
}
