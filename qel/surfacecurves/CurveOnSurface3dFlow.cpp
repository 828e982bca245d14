/*
 * Works out on demand which surface parameter direction the curve follows, in which sense, and
 * whether it lies on a domain side. Each getter goes through ensureFlowInfo, which calls
 * evalFlowInfo when the cache is stale. That tries the exact test for a straight two-point curve
 * first and, if it finds no match, samples the curve and passes the collected values to
 * evalDirInfo. The results live in mutable members, so even const queries write to the object.
 */
#include "qel/surfacecurves/CurveOnSurface3d.h"
#include "qel/surfacecurves/detail/DirectionSamples.h"

#include <cmath>

#include "qel/curves/PolylineCurve2d.h"
#include "qel/math/Unset.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/utils/ConstructionUtils.h"
#include "qel/utils/MeasureUtils.h"

// The flow information of a curve on a surface: which parameter direction it follows.

namespace {

constexpr double SHORT = 1.490116119385e-08;

} // namespace

void QEL_CurveOnSurface3d::ensureFlowInfo() const
{
    if (!m_flowCurrent)
        evalFlowInfo();
}

QEL_SurfaceSide QEL_CurveOnSurface3d::getSurfaceSide() const
{
    ensureFlowInfo();
    return m_side;
}

QEL_ParamDirection QEL_CurveOnSurface3d::getMatchParamDirection() const
{
    ensureFlowInfo();
    return m_match;
}

QEL_ParamDirection QEL_CurveOnSurface3d::getCrossParamDirection() const
{
    ensureFlowInfo();
    return m_cross;
}

bool QEL_CurveOnSurface3d::getParamDirectionReverse() const
{
    ensureFlowInfo();
    return m_reverse;
}

void QEL_CurveOnSurface3d::setParamDirection(DirectionCheckMode mode, QEL_ParamDirection requested)
{
    m_mode = mode;
    m_requested = requested;
    // The exact test does not depend on the mode.
    if (m_match == QEL_PARAM_BOTH)
        markFlowStale();
}

// Writes only what it finds and relies on evalFlowInfo having reset the members. A slanted line
// returns true with m_match still at QEL_PARAM_BOTH, so the caller has to look at m_match and not
// at the result.
bool QEL_CurveOnSurface3d::straightFlowInfo() const
{
    QEL_2dPoint p0, p1;
    const QEL_NurbsCurve2d_ptr nurbs(m_curve);
    const QEL_PolylineCurve2d_ptr polyline(m_curve);
    if (nurbs.IsValid()) {
        if (nurbs->getDegree() != 1 || nurbs->getControlPointCount() != 2 || !nurbs->getControlPoint(0, p0) ||
            !nurbs->getControlPoint(1, p1))
            return false;
    } else if (polyline.IsValid()) {
        ListOfQEL_2dPoint vertices;
        if (!polyline->getVertices(vertices) || vertices.size() != 2)
            return false;
        p0 = vertices[0];
        p1 = vertices[1];
    } else {
        return false;
    }
    const QEL_2dVector tol = m_surface->getParameterSnapTolerances();
    const QEL_Interval domainU = m_surface->getDomain(QEL_PARAM_U);
    const QEL_Interval domainV = m_surface->getDomain(QEL_PARAM_V);
    // Compared exactly, unlike the match below: with tolerances of 1e-9, a line from (0, 0) to (1,
    // 1e-12) matches U and still counts as monotonic in V.
    m_monotonic[0] = p0[0] != p1[0];
    m_monotonic[1] = p0[1] != p1[1];
    // For example, with tolerances of 0.001 and a V domain of [0, 1], the line from (2, 0) to (0,
    // 0) matches U, is reversed because 0 < 2, and lies on QEL_SIDE_V_MIN.
    if (std::fabs(p0[0] - p1[0]) > tol[0]) {
        if (!(std::fabs(p0[1] - p1[1]) <= tol[1]))
            return true;
        m_match = QEL_PARAM_U;
        m_reverse = p1[0] < p0[0];
        if (std::fabs(p0[1] - domainV.getMin()) <= tol[1])
            m_side = QEL_SIDE_V_MIN;
        else if (std::fabs(p0[1] - domainV.getMax()) <= tol[1])
            m_side = QEL_SIDE_V_MAX;
        return true;
    }
    // Reached whenever u is constant within tolerance, which includes two points that coincide
    // within both tolerances.
    m_match = QEL_PARAM_V;
    m_reverse = p1[1] < p0[1];
    if (std::fabs(p0[0] - domainU.getMin()) <= tol[0])
        m_side = QEL_SIDE_U_MIN;
    else if (std::fabs(p0[0] - domainU.getMax()) <= tol[0])
        m_side = QEL_SIDE_U_MAX;
    return true;
}

void QEL_CurveOnSurface3d::evalFlowInfo() const
{
    // Leaves the cache stale, so a later query tries again once the curve is complete and inside
    // the domain.
    if (!m_inside || m_curve.IsNull() || m_surface.IsNull())
        return;
    m_flowCurrent = true;
    m_monotonic[0] = m_monotonic[1] = false;
    m_side = QEL_SIDE_NONE;
    m_match = QEL_PARAM_BOTH;
    m_cross = QEL_PARAM_BOTH;
    m_reverse = false;
    straightFlowInfo();
    if (m_match != QEL_PARAM_BOTH)
        return;

    qel_detail::DirectionSamples samples;
    const QEL_NurbsCurve2d_ptr nurbs(m_curve);
    const QEL_PolylineCurve2d_ptr polyline(m_curve);
    ListOfQEL_2dPoint vertices;
    // If the points cannot be read, polygon is false and the curve is sampled by parameter
    // instead.
    const bool polygon = QEL_MeasureUtils::isPolygon(m_curve) &&
                         (nurbs.IsValid() ? nurbs->getControlPoints(vertices) : polyline->getVertices(vertices));
    if (polygon) {
        if (vertices.size())
            samples.expand(vertices[0]);
        for (std::size_t k = 1; k < vertices.size() && samples.undecided(); ++k) {
            samples.expand(vertices[k]);
            const QEL_2dVector delta = vertices[k] - vertices[k - 1];
            // The limit applies to the squared length, so segments up to about 1.22e-4 long give
            // no direction; their end vertex has still been passed to expand.
            if (!(delta.LengthSqr() > SHORT))
                continue;
            // A segment has one direction throughout, so a single surface evaluation at its
            // middle, with first derivatives, stands for all of it.
            const QEL_2dPoint mid = vertices[k - 1] + delta * 0.5;
            const QEL_Surface3dPoint s = m_surface->getSurfacePointAt(mid[0], mid[1], 1, QEL_LIMIT_FROM_BELOW,
                                                                      QEL_LIMIT_FROM_BELOW);
            samples.step(delta, delta, true, s);
        }
    } else {
        QEL_ListOfDouble params;
        QEL_ConstructionUtils::getDiscretePar(m_curve, params, nullptr, 10, 0, 0);
        QEL_2dPoint previous;
        for (std::size_t k = 0; k < params.size() && samples.undecided(); ++k) {
            const QEL_Curve2dPoint c = m_curve->getCurvePointAt(params[k], 1, QEL_LIMIT_FROM_BELOW);
            const QEL_2dPoint p = c.Position();
            samples.expand(p);
            const QEL_2dVector delta = k == 0 ? QEL_2dVector::Zero : QEL_2dVector(p - previous);
            // Updated before the regularity test, so that the next delta starts at the
            // neighbouring sample even when this one is skipped.
            previous = p;
            if (!c.isRegular())
                continue;
            const QEL_Surface3dPoint s =
                m_surface->getSurfacePointAt(p[0], p[1], 1, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW);
            samples.step(c.Derivative(1), delta, k == 0, s);
        }
    }
    // m_side is not handed over and stays QEL_SIDE_NONE here: only the straight test above assigns
    // a side. The mode and requested direction matter only on this path, which is why
    // setParamDirection can keep an existing match.
    evalDirInfo(samples.increasing, samples.decreasing, samples.minAngle, samples.maxAngle, m_surface, samples.range,
                m_mode, m_requested, m_monotonic, m_match, m_cross, m_reverse);
}
