/*
 * Prepares the targets and finds, for a frame on the rail, the transformation that brings the
 * profile or its touch point onto a target curve or surface. Preparation samples the targets
 * first, then solves at the rail samples, each solve starting from values handed to it, and stores
 * the solutions in lists parallel to the samples. Later evaluations at any rail parameter take
 * their start from these lists. The two evalTransformation methods choose the solver by frame mode
 * and the fixed touch point flag. Most solvers first try a local search from the start and then a
 * search over the samples.
 */
#include <cmath>

#include "qel/math/Circle.h"
#include "qel/math/Cone.h"
#include "qel/math/Plane.h"
#include "qel/math/Transformation3d.h"
#include "qel/surfaces/ProfileSurface.h"
#include "qel/surfaces/detail/TargetSamples.h"
#include "qel/utils/ConstructionUtils.h"
#include "qel/utils/DistUtils.h"

using qel_detail::TargetKind;
using qel_detail::TargetSolution;

namespace {
constexpr double PI = 3.14159265358979323846;
constexpr std::size_t NO_INDEX = qel_detail::TARGET_NO_INDEX;
// Below half a degree from a right angle the touch point's cone is the frame plane.
constexpr double HALF_DEGREE = 0.008726646259971648;
// Compared with a squared length, so a touch point closer than about 0.00012 to the z axis is
// taken to lie on it.
constexpr double LENGTH_LIMIT = 1.490116119385e-8;

bool isFinite(QEL_2dPoint const& p) { return std::isfinite(p[0]) && std::isfinite(p[1]); }
bool isFinite(QEL_3dPoint const& p) { return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]); }

// The rotation about the local z axis, then local coordinates of the frame to global.
QEL_Transformation3d turnedInto(QEL_CoordinateSystem3d const& frame, double angle)
{
    // The first transformation acts first, so the turn is still about the local z axis through the
    // origin when it is applied.
    return QEL_Transformation3d(
        QEL_Transformation3d(QEL_3dPoint::Origin, QEL_3dVector::ZAxis, angle, 1.0, 0.0),
        QEL_Transformation3d(frame, QEL_ProfileSurface::m_Model));
}

// Each case leaves the origin in place, so the touch point moves along its own ray. Dimension 1
// scales by the plane normal to the touch direction, and any value other than 1 or 2 scales
// evenly.
QEL_Transformation3d scalingAlong(QEL_3dVector const& touch, int dimension, double s)
{
    if (dimension == 1)
        return QEL_Transformation3d(QEL_Plane(QEL_3dPoint::Origin, touch), s);
    if (dimension == 2) {
        // The part of the z axis that is normal to touch, up to a factor. For touch = (3, 0, 4)
        // the inner product is (0, 3, 0) and w is (-12, 0, 9). For a touch direction in the xy
        // plane w points along z.
        const QEL_3dVector w = CrossProduct(touch, CrossProduct(QEL_3dVector::ZAxis, touch));
        return QEL_Transformation3d(QEL_3dPoint::Origin, w, 0.0, s, 0.0);
    }
    return QEL_Transformation3d(QEL_3dPoint::Origin, s);
}
} // namespace

TargetSolution QEL_ProfileSurface::getTargetSolution(std::size_t i) const
{
    // Curve modes fill only the curve parameter and the movement data, surface modes the index,
    // surface parameters and data. Fields whose list is too short keep their unset defaults, so
    // one method serves both.
    TargetSolution s;
    if (i < m_targetSurfaceIndices.size())
        s.index = m_targetSurfaceIndices[i];
    if (i < m_targetCurveParameters.size())
        s.parameter = m_targetCurveParameters[i];
    if (i < m_targetSurfaceParameters.size())
        s.uv = m_targetSurfaceParameters[i];
    if (i < m_transformationData.size())
        s.data = m_transformationData[i];
    return s;
}

bool QEL_ProfileSurface::evalInitialSolution(double t, TargetSolution& start) const
{
    const bool surfaces = m_frameMode == ROTATE_SURFACE || m_frameMode == SLIDE_SURFACE;
    // Only samples present in each list that the mode needs are offered as starts, so a list that
    // is still short or empty cannot lead to half-filled solutions.
    const std::size_t lists = surfaces ? std::min(std::min(m_targetSurfaceIndices.size(),
                                                           m_targetSurfaceParameters.size()),
                                                  m_transformationData.size())
                                       : std::min(m_targetCurveParameters.size(), m_transformationData.size());
    std::vector<TargetSolution> solutions;
    solutions.reserve(lists);
    for (std::size_t i = 0; i < lists && i < m_railSampleParameters.size(); ++i)
        solutions.push_back(getTargetSolution(i));
    return qel_detail::initialSolution(TargetKind{surfaces}, m_railSampleParameters, solutions, t, start);
}

void QEL_ProfileSurface::insertRailSample(std::size_t position, double t)
{
    // A position equal to the size is allowed and appends.
    if (position > m_railSampleParameters.size())
        return;
    const QEL_3dPoint point = m_railCurve->getPointAt(t, QEL_LIMIT_FROM_BELOW);
    // Base surface information exists only for the sliding modes. It is inserted at the same
    // position as the sample, because the per-sample lists are matched by index and one missed
    // insertion would shift the entries behind it.
    if (m_frameMode == SLIDE_CURVE || m_frameMode == SLIDE_SURFACE) {
        std::size_t index = NO_INDEX;
        QEL_2dPoint uv = QEL_2dPoint::Unset;
        getBaseSurfaceInfo(t, point, index, uv);
        if (position <= m_baseSurfaceIndices.size() && position <= m_baseSurfaceParameters.size()) {
            m_baseSurfaceIndices.InsertAt(position, index);
            m_baseSurfaceParameters.InsertAt(position, uv);
        }
    }
    m_railSampleParameters.InsertAt(position, t);
    m_railSamplePoints.InsertAt(position, point);
}

void QEL_ProfileSurface::prepareTargetSamples(bool surfaces)
{
    const std::size_t n = m_railSampleParameters.size();
    std::vector<TargetSolution> solutions;
    updateFrameProfiles();
    // Without a valid rail, or with points that do not match the parameters, nothing is solved and
    // the solution lists end up empty.
    if (hasValidRail() && m_railSamplePoints.size() == n) {
        // The solution passed in is the starting guess and is overwritten by the result. The calls
        // are approximate, so they do not read the stored per-sample lists, which are filled only
        // at the end of this method. During refinement a surface solve has to stay on the surface
        // it starts from.
        const qel_detail::TargetSolver solve = [this, surfaces](double t, TargetSolution& s, bool refining) {
            const QEL_CoordinateSystem3d frame = getFrame(t, QEL_LIMIT_FROM_BELOW);
            QEL_Transformation3d trafo;
            if (surfaces)
                return evalTransformationSurface(t, frame, trafo, &s.index, &s.uv, &s.data, true, refining);
            return evalTransformationCurve(t, frame, trafo, &s.parameter, &s.data, true);
        };
        // The bookkeeping inserts into its copy, insertRailSample into the members.
        QEL_ListOfDouble samples = m_railSampleParameters;
        // The coarse solve over the existing samples has to come first, because the refinement
        // works on its solutions. Refinement may add samples, which is why the lists are sized by
        // the solutions afterwards and not by n.
        qel_detail::solveOutward(samples, solutions, solve);
        qel_detail::refineSamples(
            TargetKind{surfaces}, samples, solutions, solve,
            [this](std::size_t position, double t) { insertRailSample(position, t); }, surfaces);
    }
    const std::size_t count = solutions.size();
    // The lists are cleared before they are resized so that no entry of an earlier preparation
    // survives. The lists of the other target kind are left alone.
    m_transformationData.RemoveAll(false);
    m_transformationData.resize(count, QEL_2dPoint::Unset);
    if (surfaces) {
        m_targetSurfaceIndices.RemoveAll(false);
        m_targetSurfaceIndices.resize(count, NO_INDEX);
        m_targetSurfaceParameters.RemoveAll(false);
        m_targetSurfaceParameters.resize(count, QEL_2dPoint::Unset);
    } else {
        m_targetCurveParameters.RemoveAll(false);
        m_targetCurveParameters.resize(count, QEL_UNSET);
    }
    for (std::size_t i = 0; i < count; ++i) {
        m_transformationData[i] = solutions[i].data;
        if (surfaces) {
            m_targetSurfaceIndices[i] = solutions[i].index;
            m_targetSurfaceParameters[i] = solutions[i].uv;
        } else {
            m_targetCurveParameters[i] = solutions[i].parameter;
        }
    }
}

void QEL_ProfileSurface::prepareTargetCurve()
{
    QEL_ListOfDouble parameters;
    ListOfQEL_3dPoint points;
    if (m_targetCurve.IsValid() && m_targetCurve->isValid())
        QEL_ConstructionUtils::getDiscretization(m_targetCurve, parameters, points, nullptr,
                                                 QEL_ConstructionUtils::MinSize, 0, 0);
    // Parameters and points are used as pairs. If their numbers differ, both are dropped, and
    // evalTransformationCurve then reports no solution because there are no samples.
    if (parameters.size() != points.size()) {
        parameters.RemoveAll(false);
        points.RemoveAll(false);
    }
    m_targetCurveSampleParameters = parameters;
    m_targetCurveSamplePoints = points;
    m_targetCurveLocalPoints.RemoveAll(false);
    // Only space is reserved here; rotateProfileOntoCurve fills in the points anew for each frame.
    m_targetCurveLocalPoints.resize(points.size());
    m_targetCurveParameters.RemoveAll(false);
    m_transformationData.RemoveAll(false);
    // This mode needs the samples of the target curve but no placement for each rail sample.
    if (m_frameMode == CURVE)
        return;
    prepareTargetSamples(false);
}

void QEL_ProfileSurface::prepareTargetSurfaces()
{
    m_targetSurfaceSampleParameters[0].RemoveAll(false);
    m_targetSurfaceSampleParameters[1].RemoveAll(false);
    m_targetSurfaceSamplePoints.RemoveAll(false);
    for (std::size_t j = 0; j < m_targetSurfaces.size(); ++j) {
        QEL_ListOfDouble u;
        QEL_ListOfDouble v;
        MatrixOfQEL_3dPoint net;
        QEL_Surface3d_ptr const& target = m_targetSurfaces[j];
        // An invalid target still gets empty entries below. The sample lists are read with the
        // target's index, and evalTransformationSurface refuses to solve unless there is one net
        // per target.
        if (target.IsValid() && target->isValid())
            QEL_ConstructionUtils::getDiscretization(target, u, v, net, nullptr, nullptr, 30, 30, 0, 0, 0, 0);
        m_targetSurfaceSampleParameters[0].Append(u);
        m_targetSurfaceSampleParameters[1].Append(v);
        m_targetSurfaceSamplePoints.Append(net);
    }
    m_targetSurfaceIndices.RemoveAll(false);
    m_targetSurfaceParameters.RemoveAll(false);
    m_transformationData.RemoveAll(false);
    // Has to come last, since the solvers search the nets built above.
    prepareTargetSamples(true);
}

// The meaning of the two movement values depends on the mode: turn and scale for a fixed touch
// point that rotates, turn and profile parameter for a rotating profile, slide and profile
// parameter or scale when sliding. An approximate call takes its start from the caller's values,
// any other call from the stored samples.
bool QEL_ProfileSurface::evalTransformationCurve(double u, QEL_CoordinateSystem3d const& frame,
                                                 QEL_Transformation3d& trafo, double* targetParameter,
                                                 QEL_2dPoint* touchParameters, bool approximate) const
{
    TargetSolution start;
    if (approximate) {
        if (targetParameter)
            start.parameter = *targetParameter;
        if (touchParameters)
            start.data = *touchParameters;
    }
    // Kept before the solve because touchParameters is overwritten later. Only an approximate call
    // has the angle of the preceding solution to compare with.
    const double previousAngle =
        approximate && touchParameters && m_frameMode == ROTATE_CURVE ? start.data[0] : QEL_UNSET;
    if (!approximate)
        evalInitialSolution(u, start);

    TargetSolution result;
    bool solved = false;
    if (frame.isRegular() && m_targetCurve.IsValid() && m_targetCurve->isValid() &&
        m_targetCurveSampleParameters.size() > 0) {
        if (m_frameMode == ROTATE_CURVE && m_fixedTouchPoint)
            solved = rotateTouchPointOntoCurve(frame, trafo, result);
        else if (m_frameMode == ROTATE_CURVE)
            solved = rotateProfileOntoCurve(frame, trafo, start, approximate, result);
        else if (m_frameMode == SLIDE_CURVE)
            solved = slideOntoCurve(frame, trafo, start, result);
    }
    // A hit whose angle fails the comparison with the preceding one is discarded, so that the
    // profile does not flip to a distant contact between neighbouring samples.
    if (solved && m_frameMode == ROTATE_CURVE)
        solved = qel_detail::withinQuarterTurn(result.data[0], previousAngle);
    // After a failure the outputs are set to unset values, so a caller that passes them on does
    // not start from stale ones.
    if (!solved)
        result = TargetSolution();
    if (targetParameter)
        *targetParameter = result.parameter;
    if (touchParameters)
        *touchParameters = result.data;
    return solved;
}

bool QEL_ProfileSurface::rotateTouchPointOntoCurve(QEL_CoordinateSystem3d const& frame, QEL_Transformation3d& trafo,
                                                   TargetSolution& result) const
{
    const double touchLengthSqr = m_touchVector.LengthSqr();
    // A touch point at the frame origin neither turns nor scales onto anything.
    if (!(touchLengthSqr > 0.0) || !std::isfinite(touchLengthSqr))
        return false;
    // Turned about the z axis, the ray to the touch point sweeps a cone with its tip at the frame
    // origin, and the target is cut with it. At a right angle the cone flattens into this plane
    // and a plane intersection takes over.
    const QEL_Plane plane(frame.Origin(), frame.Axis(0), frame.Axis(1));
    QEL_3dPoint hit;
    double t = QEL_UNSET;
    const bool found =
        std::fabs(m_touchAngle - 0.5 * PI) < HALF_DEGREE
            ? QEL_DistUtils::intersectionPoint(plane, m_targetCurve, m_targetCurveSampleParameters,
                                               m_targetCurveSamplePoints, hit, &t)
            : QEL_DistUtils::intersectionPoint(QEL_Cone(plane, m_touchAngle), m_targetCurve,
                                               m_targetCurveSampleParameters, m_targetCurveSamplePoints, hit, &t);
    if (!found || !isFinite(hit) || !std::isfinite(t))
        return false;
    const QEL_3dVector p = frame.getCoordinates(hit) - QEL_3dPoint::Origin;
    // Turn and scale are read from the hit in local coordinates. A touch vector (3, 0, 0) and a
    // hit at (0, 6, 0) give a turn of 90 degrees and a factor of 6 / 3 = 2.
    const double angle = QEL_2dVector(m_touchVector[0], m_touchVector[1]).SignedAngle(QEL_2dVector(p[0], p[1]));
    const double s = std::sqrt(p.LengthSqr() / touchLengthSqr);
    if (!std::isfinite(angle) || !std::isfinite(s))
        return false;
    trafo = turnedInto(frame, angle);
    // The scaling acts along the unturned touch vector and so has to stand before the turn.
    // Without the flag the factor is still recorded in the result, but the profile keeps its size
    // and is only turned towards the hit.
    if (m_scalingFlag)
        trafo = QEL_Transformation3d(scalingAlong(m_touchVector, m_scalingDimension, s), trafo);
    result.parameter = t;
    result.data = QEL_2dPoint(angle, s);
    return true;
}

bool QEL_ProfileSurface::rotateProfileOntoCurve(QEL_CoordinateSystem3d const& frame, QEL_Transformation3d& trafo,
                                                TargetSolution const& start, bool approximate,
                                                TargetSolution& result) const
{
    if (!m_touchRevolution.IsValid() || !m_touchCircle.IsValid())
        return false;
    // The revolution of the touch profile is kept in local coordinates. Bringing a copy of the
    // target into the frame avoids building a new revolution for each frame and leaves the target
    // itself unchanged.
    QEL_Curve3d_ptr local(m_targetCurve->clone());
    if (!local.IsValid())
        return false;
    const QEL_Transformation3d toLocal(m_Model, frame);
    if (!local->transform(toLocal))
        return false;
    // The buffer is a member that this const method rewrites on each call, so its contents are
    // valid for the current frame only.
    m_targetCurveLocalPoints.RemoveAll(false);
    for (std::size_t i = 0; i < m_targetCurveSamplePoints.size(); ++i) {
        QEL_3dPoint p = m_targetCurveSamplePoints[i];
        toLocal.applyTrafo(p);
        m_targetCurveLocalPoints.Append(p);
    }
    const QEL_Surface3d_ptr revolution(m_touchRevolution);
    double t0 = start.parameter;
    QEL_2dPoint uv0 = start.data;
    // Without a full start, the closest approach of the target to the circle of the touch point
    // supplies one: its circle parameter serves as the turn and the touch parameter as the place
    // on the profile.
    if (approximate && (t0 == QEL_UNSET || !qel_detail::isSetPoint(uv0))) {
        double circleParameter = QEL_UNSET;
        QEL_DistUtils::evalMinDist(local, QEL_Curve3d_ptr(m_touchCircle), m_targetCurveSampleParameters,
                                   m_touchRevolutionParameters[0], m_targetCurveLocalPoints, m_touchCirclePoints,
                                   nullptr, nullptr, &t0, &circleParameter);
        uv0 = QEL_2dPoint(circleParameter, m_touchParameter);
    }
    QEL_3dPoint hit;
    double t = QEL_UNSET;
    QEL_2dPoint uv = QEL_2dPoint::Unset;
    bool found = false;
    if (t0 != QEL_UNSET && std::isfinite(t0) && qel_detail::isSetPoint(uv0) && isFinite(uv0)) {
        QEL_Interval tRange = local->getDomain();
        QEL_Interval uRange = revolution->getDomain(QEL_PARAM_U);
        QEL_Interval vRange = revolution->getDomain(QEL_PARAM_V);
        found = QEL_DistUtils::intersectionPoint(local, revolution, t0, uv0, tRange, uRange, vRange, hit, &t, &uv);
    }
    // Reached both when the local search fails and when there was no usable start at all.
    if (!found)
        found = QEL_DistUtils::intersectionPoint(local, revolution, m_targetCurveSampleParameters,
                                                 m_touchRevolutionParameters[0], m_touchRevolutionParameters[1],
                                                 m_targetCurveLocalPoints, m_touchRevolutionPoints, hit, &t, &uv);
    if (!found || !std::isfinite(t) || !isFinite(uv))
        return false;
    // The first parameter of the revolution is the turn about the z axis, the second the place on
    // the profile, so the hit's surface parameters are already the movement data.
    trafo = turnedInto(frame, uv[0]);
    result.parameter = t;
    result.data = uv;
    return true;
}

bool QEL_ProfileSurface::evalTransformationSurface(double u, QEL_CoordinateSystem3d const& frame,
                                                   QEL_Transformation3d& trafo, std::size_t* targetIndex,
                                                   QEL_2dPoint* targetParameters, QEL_2dPoint* touchParameters,
                                                   bool approximate, bool keepStart) const
{
    TargetSolution start;
    if (approximate) {
        if (targetIndex)
            start.index = *targetIndex;
        if (targetParameters)
            start.uv = *targetParameters;
        if (touchParameters)
            start.data = *touchParameters;
    }
    const double previousAngle =
        approximate && touchParameters && m_frameMode == ROTATE_SURFACE ? start.data[0] : QEL_UNSET;
    if (!approximate) {
        // The caller's target is entered before the stored samples are consulted, so that a
        // requested surface is known as a starting value.
        if (targetIndex)
            start.index = *targetIndex;
        evalInitialSolution(u, start);
    }
    // Indices the solver cannot have produced are taken as none.
    if (start.index != NO_INDEX && start.index >= m_targetSurfaces.size())
        start.index = NO_INDEX;
    // Decides whether a turn into touch starts blind. That is so only for an approximate call with
    // no full start, and it allows a few passes without progress.
    const bool complete = start.index != NO_INDEX && qel_detail::isSetPoint(start.uv) && qel_detail::isSetPoint(start.data);

    TargetSolution result;
    bool solved = false;
    // The nets are indexed like the targets. If their numbers differ, the targets have not been
    // prepared in their present state and no solver may run.
    if (frame.isRegular() && m_targetSurfaceSamplePoints.size() == m_targetSurfaces.size()) {
        if (m_frameMode == ROTATE_SURFACE && m_fixedTouchPoint)
            solved = rotateTouchPointOntoSurfaces(frame, trafo, start, keepStart, result);
        else if (m_frameMode == SLIDE_SURFACE && m_fixedTouchPoint)
            solved = slideTouchPointOntoSurfaces(frame, trafo, start, keepStart, result);
        else if (m_frameMode == ROTATE_SURFACE)
            solved = turnIntoTouch(frame, trafo, start, approximate && !complete, keepStart, result);
        else if (m_frameMode == SLIDE_SURFACE)
            solved = slideIntoTouch(frame, trafo, start, approximate, keepStart, result);
    }
    if (solved && m_frameMode == ROTATE_SURFACE)
        solved = qel_detail::withinQuarterTurn(result.data[0], previousAngle);
    if (!solved)
        result = TargetSolution();
    // The outputs are written on failure too, then with unset values. trafo is not reset, so its
    // content counts only when true is returned.
    if (targetIndex)
        *targetIndex = result.index;
    if (targetParameters)
        *targetParameters = result.uv;
    if (touchParameters)
        *touchParameters = result.data;
    return solved;
}

bool QEL_ProfileSurface::rotateTouchPointOntoSurfaces(QEL_CoordinateSystem3d const& frame,
                                                      QEL_Transformation3d& trafo, TargetSolution const& start,
                                                      bool keepStart, TargetSolution& result) const
{
    const QEL_3dVector r(m_touchVector[0], m_touchVector[1], 0.0);
    // A touch point on the axis stays where it is under each turn, so no angle can be found for
    // it.
    if (!(r.LengthSqr() > LENGTH_LIMIT) || !std::isfinite(r.LengthSqr()))
        return false;
    const QEL_3dVector w = CrossProduct(QEL_3dVector::ZAxis, r);
    const QEL_3dPoint centre = frame.getPoint(QEL_3dPoint(0.0, 0.0, m_touchVector[2]));
    // The path of the touch point about the z axis. For (3, 4, 5) the centre is at height 5 and
    // the radius is 5, with w = (-4, 3, 0). As the circle starts at the touch point, its parameter
    // is the turn itself.
    const QEL_Circle3d circle(QEL_Plane(centre, frame.getVector(r), frame.getVector(w)), r.Length());

    std::size_t index = NO_INDEX;
    QEL_2dPoint uv = QEL_2dPoint::Unset;
    double angle = QEL_UNSET;
    const bool complete = start.index != NO_INDEX && qel_detail::isSetPoint(start.uv) && qel_detail::isSetPoint(start.data);
    if (complete) {
        QEL_Surface3d_ptr const& target = m_targetSurfaces[start.index];
        QEL_3dPoint hit;
        QEL_2dPoint found = QEL_2dPoint::Unset;
        if (target.IsValid() && target->isValid()) {
            QEL_Interval uRange = target->getDomain(QEL_PARAM_U);
            QEL_Interval vRange = target->getDomain(QEL_PARAM_V);
            double a = QEL_UNSET;
            if (QEL_DistUtils::intersectionPoint(circle, target, start.uv, uRange, vRange, hit, &found) &&
                circle.getClosestPoint(hit, a) && std::isfinite(a) && isFinite(found)) {
                // index stays unset until a hit is complete and finite, so it also tells whether
                // the search below is needed.
                index = start.index;
                uv = found;
                angle = qel_detail::principalAngle(a);
            }
        }
    }
    if (index == NO_INDEX) {
        double best = QEL_UNSET;
        for (std::size_t j = 0; j < m_targetSurfaces.size(); ++j) {
            // Unlike slideTouchPointOntoSurfaces, this still searches the samples under keepStart,
            // but on the starting surface alone.
            if (keepStart && j != start.index)
                continue;
            QEL_Surface3d_ptr const& target = m_targetSurfaces[j];
            if (!target.IsValid() || !target->isValid())
                continue;
            ListOfQEL_3dPoint hits;
            ListOfQEL_2dPoint uvs;
            if (!QEL_DistUtils::intersectionPoints(circle, target, m_targetSurfaceSampleParameters[0][j],
                                                   m_targetSurfaceSampleParameters[1][j],
                                                   m_targetSurfaceSamplePoints[j], hits, &uvs))
                continue;
            for (std::size_t h = 0; h < hits.size() && h < uvs.size(); ++h) {
                double a = QEL_UNSET;
                if (!circle.getClosestPoint(hits[h], a) || !std::isfinite(a) || !isFinite(uvs[h]))
                    continue;
                // Reduced before the comparison, because a circle parameter just below a full turn
                // is really a small turn backwards.
                a = qel_detail::principalAngle(a);
                // The smallest turn over all surfaces wins: with -0.3 on the first and 0.2 on the
                // second, the second is taken. On a tie the earlier hit stays.
                if (best == QEL_UNSET || std::fabs(a) < best) {
                    best = std::fabs(a);
                    index = j;
                    uv = uvs[h];
                    angle = a;
                }
            }
        }
    }
    if (index == NO_INDEX)
        return false;
    trafo = turnedInto(frame, angle);
    result.index = index;
    result.uv = uv;
    // The touch point is fixed, so the profile parameter is the same for each frame. It is stored
    // all the same, since a start counts as complete only with both values set.
    result.data = QEL_2dPoint(angle, m_touchParameter);
    return true;
}

bool QEL_ProfileSurface::slideOntoCurve(QEL_CoordinateSystem3d const& frame, QEL_Transformation3d& trafo,
                                        TargetSolution const& start, TargetSolution& result) const
{
    QEL_ProfileSurface_ptr sliding;
    const bool ruled = m_fixedTouchPoint;
    // A fixed touch point may be moved along its ray, so the ray is what slides; otherwise the
    // whole profile does. In both cases the first parameter of the surface is the slide, while the
    // second is the scale factor or the profile parameter.
    if (!(ruled ? evalSlidingRuledSurface(frame, sliding) : evalSlidingSurface(frame, sliding)) ||
        !sliding->isValid())
        return false;
    const QEL_Surface3d_ptr aux(sliding);
    QEL_Interval uRange = aux->getDomain(QEL_PARAM_U);
    QEL_Interval vRange = aux->getDomain(QEL_PARAM_V);
    QEL_3dPoint hit;
    double t = QEL_UNSET;
    QEL_2dPoint uv = QEL_2dPoint::Unset;
    bool found = false;
    if (start.parameter != QEL_UNSET && std::isfinite(start.parameter) && qel_detail::isSetPoint(start.data) &&
        isFinite(start.data)) {
        QEL_2dPoint uv0 = start.data;
        // The start stems from another frame, whose sliding surface may be longer. The slide is
        // brought into the range of the present one before it is used.
        uRange.ropeValue(uv0[0]);
        QEL_Interval tRange = m_targetCurve->getDomain();
        found = QEL_DistUtils::intersectionPoint(m_targetCurve, aux, start.parameter, uv0, tRange, uRange, vRange,
                                                 hit, &t, &uv);
    }
    if (!found) {
        QEL_ListOfDouble u;
        QEL_ListOfDouble v;
        MatrixOfQEL_3dPoint net;
        // The sliding surface exists for this frame only, so its net is built here, and only when
        // the local search gave no hit.
        QEL_ConstructionUtils::getDiscretization(aux, u, v, net, nullptr, nullptr, 30, 30, 0, 0, 0, 0);
        found = QEL_DistUtils::intersectionPoint(m_targetCurve, aux, m_targetCurveSampleParameters, u, v,
                                                 m_targetCurveSamplePoints, net, hit, &t, &uv);
    }
    if (!found || !std::isfinite(t) || !isFinite(uv))
        return false;
    QEL_Transformation3d placed(frame, m_Model);
    // Scaling comes first, while the profile is still in local coordinates, then the frame, then
    // the slide. A hit at (1.5, 2) doubles the size and moves the profile to rail parameter 1.5.
    if (ruled && m_scalingFlag)
        placed = QEL_Transformation3d(scalingAlong(m_touchVector, m_scalingDimension, uv[1]), placed);
    trafo = slidTrafo(placed, sliding, uv[0]);
    result.parameter = t;
    result.data = uv;
    return true;
}

bool QEL_ProfileSurface::slideTouchPointOntoSurfaces(QEL_CoordinateSystem3d const& frame, QEL_Transformation3d& trafo,
                                                     TargetSolution const& start, bool keepStart,
                                                     TargetSolution& result) const
{
    QEL_ProfileSurface_ptr sliding;
    if (!evalSlidingSurface(frame, sliding) || !sliding->isValid())
        return false;
    QEL_Curve3d_ptr path;
    // The track of the fixed touch point as the profile slides. Its parameter is the slide, so a
    // hit on a target gives the movement directly.
    path.Create(new QEL_CurveOnSurface3d(QEL_PARAM_V, m_touchParameter, QEL_Surface3d_ptr(sliding)));
    if (!path.IsValid() || !path->isValid())
        return false;
    QEL_ListOfDouble pathParameters;
    ListOfQEL_3dPoint pathPoints;
    QEL_ConstructionUtils::getDiscretization(path, pathParameters, pathPoints, nullptr, 30, 0, 0);

    std::size_t index = NO_INDEX;
    double slide = QEL_UNSET;
    QEL_2dPoint uv = QEL_2dPoint::Unset;
    QEL_3dPoint hit;
    if (start.index != NO_INDEX && qel_detail::isSetPoint(start.uv) && qel_detail::isSetPoint(start.data) && isFinite(start.data)) {
        QEL_Surface3d_ptr const& target = m_targetSurfaces[start.index];
        QEL_Interval pathRange = path->getDomain();
        double s0 = start.data[0];
        // As in slideOntoCurve, a slide from another frame may lie outside this track and is
        // brought back into its range.
        pathRange.ropeValue(s0);
        if (target.IsValid() && target->isValid()) {
            QEL_Interval uRange = target->getDomain(QEL_PARAM_U);
            QEL_Interval vRange = target->getDomain(QEL_PARAM_V);
            if (QEL_DistUtils::intersectionPoint(path, target, s0, start.uv, pathRange, uRange, vRange, hit, &slide,
                                                 &uv) &&
                std::isfinite(slide) && isFinite(uv))
                index = start.index;
        }
    }
    // The first target with a finite hit ends the search, so list order decides and not the length
    // of the slide. With keepStart the loop does not run, and a failed local search means no
    // solution.
    for (std::size_t j = 0; j < m_targetSurfaces.size() && index == NO_INDEX && !keepStart; ++j) {
        QEL_Surface3d_ptr const& target = m_targetSurfaces[j];
        if (target.IsValid() && target->isValid() &&
            QEL_DistUtils::intersectionPoint(path, target, pathParameters, m_targetSurfaceSampleParameters[0][j],
                                             m_targetSurfaceSampleParameters[1][j], pathPoints,
                                             m_targetSurfaceSamplePoints[j], hit, &slide, &uv) &&
            std::isfinite(slide) && isFinite(uv))
            index = j;
    }
    if (index == NO_INDEX)
        return false;
    // slide and uv may hold values of a rejected hit, but index is set only together with an
    // accepted one, so the test above has to come before they are used.
    trafo = slidTrafo(QEL_Transformation3d(frame, m_Model), sliding, slide);
    result.index = index;
    result.uv = uv;
    result.data = QEL_2dPoint(slide, m_touchParameter);
    return true;
}
