/*
 * Turns each kind of tool into what the trimming needs: a cut direction, a curve where the tool is
 * a 3D curve or a surface, and the side to keep. Each preparation resets m_cutDirection, checks
 * that the tool runs between two opposite boundaries of the input, and calls chooseSideByPickPoint
 * last because that method needs the direction. A 3D curve is replaced by its projection. A
 * surface is first tried through its own boundaries, handled as 3D curves, and then through its
 * intersection with the input, if need be after being extended.
 */
#include <cmath>
#include <limits>

#include "qel/geometry/Surface3dPoint.h"
#include "qel/math/Line.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/operators/SurfaceTrimOperator.h"
#include "qel/surfacecurves/CurveOnSurface3d.h"
#include "qel/surfacecurves/CurveOverSurface3d.h"
#include "qel/surfacecurves/SurfaceIntersectionCurve.h"
#include "qel/utils/DistUtils.h"

namespace {

// Serves both as the least enlargement worth trying and as the least squared derivative length
// that can be divided by.
constexpr double SMALL = 1.490116119385e-08;

// Sides in the order the preparations visit them: u-minimal, u-maximal, v-minimal, v-maximal.
constexpr QEL_SurfaceSide kSides[4] = {QEL_SIDE_U_MIN, QEL_SIDE_U_MAX, QEL_SIDE_V_MIN, QEL_SIDE_V_MAX};

// Cut direction from which pair of opposite boundaries is hit on both sides.
int pairDirection(bool const hit[4])
{
    // A tool that meets both u sides runs along u and so splits the surface in v, hence 1. This
    // pair is tested first and wins when all four sides are hit.
    if (hit[0] && hit[1])
        return 1;
    if (hit[2] && hit[3])
        return 0;
    return -1;
}

} // namespace

int QEL_SurfaceTrimOperator::classify(QEL_2dPoint const& p0, QEL_2dPoint const& p1) const
{
    const QEL_Interval U = m_input->getDomain(QEL_PARAM_U), V = m_input->getDomain(QEL_PARAM_V);
    const QEL_2dVector tol = m_input->getParameterSnapTolerances();
    auto near = [](double a, double b, double t) { return std::fabs(a - b) <= t; };
    // Either orientation counts. On the domain [0, 1] x [0, 1] a curve from (1, 0.2) to (0, 0.6)
    // gives 1, and a diagonal from (0, 0) to (1, 1) also gives 1, because the u test comes first.
    if ((near(p0[0], U[0], tol[0]) && near(p1[0], U[1], tol[0])) ||
        (near(p0[0], U[1], tol[0]) && near(p1[0], U[0], tol[0])))
        return 1;
    if ((near(p0[1], V[0], tol[1]) && near(p1[1], V[1], tol[1])) ||
        (near(p0[1], V[1], tol[1]) && near(p1[1], V[0], tol[1])))
        return 0;
    return -1;
}

QEL_Curve3d_ptr QEL_SurfaceTrimOperator::project(QEL_Curve3d_ptr const& curve, double maxDistance) const
{
    const bool enlarge[2] = {m_enlarge, m_enlarge};
    QEL_CurveOverSurface3d_ptr projected;
    // The result lies over m_input, which lets prepareTrimCurve3d read its end points as surface
    // parameters.
    projected.Create(new QEL_CurveOverSurface3d(curve, m_input, false, QEL_3dVector::Unset, nullptr, enlarge,
                                                m_enlargeLength, maxDistance, false));
    return projected->isValid() ? QEL_Curve3d_ptr(projected) : QEL_Curve3d_ptr();
}

void QEL_SurfaceTrimOperator::chooseSideByPickPoint(Tool tool)
{
    // A side that is already set is kept, so the pick point decides at most once until
    // setCreateAll resets it.
    if (m_cutDirection < 0 || m_createAll || m_side != -1 || m_pickPoint == QEL_3dPoint::Unset)
        return;
    QEL_3dPoint foot;
    QEL_2dPoint uv = QEL_2dPoint::Unset;
    // The pick point need not lie on the surface; its closest point gives the parameters that are
    // compared with the cut.
    QEL_DistUtils::closestPoint(m_pickPoint, m_input, foot, &uv, nullptr, nullptr);
    const int c = m_cutDirection, a = 1 - c;
    if (!std::isfinite(uv[0]) || !std::isfinite(uv[1]) || uv == QEL_2dPoint::Unset)
        return;
    QEL_2dPoint q = QEL_2dPoint::Unset;
    switch (tool) {
    case Tool::CURVE_2D:
        // Only the first curve is compared. When there are two, prepareTrimCurve2d has already
        // made it the lower cut.
        QEL_DistUtils::closestPoint(uv, m_curve2d[0], q, nullptr, nullptr, nullptr);
        break;
    case Tool::CURVE_3D: {
        QEL_SurfaceCurve_ptr onSurface(m_curve3d);
        if (onSurface.IsValid())
            QEL_DistUtils::closestPoint(uv, onSurface, q, nullptr, nullptr, nullptr);
        break;
    }
    case Tool::PLANE: {
        // This iso curve passes through the foot of the pick point in the cut direction, so its
        // parameter t can be compared directly with uv[c].
        QEL_CurveOnSurface3d_ptr iso;
        iso.Create(new QEL_CurveOnSurface3d(static_cast<QEL_ParamDirection>(a), uv[a], m_input));
        QEL_3dPoint hit;
        double t = QEL_UNSET;
        // Without a crossing on the pick point's iso line the side stays open.
        if (QEL_DistUtils::intersectionPoint(m_plane, QEL_Curve3d_ptr(iso), hit, &t) && std::isfinite(t))
            m_side = t <= uv[c] ? 1 : 0;
        return;
    }
    case Tool::SURFACE: {
        QEL_3dPoint g = QEL_3dPoint::Unset;
        QEL_DistUtils::closestPoint(m_pickPoint, m_trimSurface, g, nullptr, nullptr, nullptr);
        if (g == QEL_3dPoint::Unset)
            return;
        // No parameters of the cut are needed here: the vector from the tool to the pick point is
        // expressed in the directions of the input surface, and the sign of its component in the
        // cut direction tells the side.
        const QEL_2dVector w = m_input->getSurfacePointAt(uv[0], uv[1], 1).getImage(m_pickPoint - g);
        if (std::isfinite(w[c]))
            m_side = w[c] >= 0.0 ? 1 : 0;
        return;
    }
    }
    // With the cut at 0.3 and the pick point at 0.7 in the cut direction, the piece after the cut
    // is chosen (1); with the pick point at 0.1, the piece before it (0).
    if (std::isfinite(q[c]) && q != QEL_2dPoint::Unset)
        m_side = q[c] <= uv[c] ? 1 : 0;
}

bool QEL_SurfaceTrimOperator::prepareTrimCurve2d()
{
    m_cutDirection = -1;
    if (m_input.IsNull() || m_curve2d[0].IsNull())
        return false;
    const int first = classify(m_curve2d[0]->getPointAtStart(), m_curve2d[0]->getPointAtEnd());
    int dir = first;
    if (m_curve2d[1].IsValid()) {
        const int second = classify(m_curve2d[1]->getPointAtStart(), m_curve2d[1]->getPointAtEnd());
        // Two curves must cross in the same direction, otherwise there is no strip between them.
        dir = second == first ? first : -1;
    }
    if (dir < 0)
        return false;
    m_cutDirection = dir;
    if (m_curve2d[1].IsValid()) {
        // The mean of the end parameters in the cut direction ranks the curves. Ends at 0.6 and
        // 0.8 give 0.7, ends at 0.2 and 0.4 give 0.3, so curves given in that order are swapped.
        // applyTrimming yields nothing unless the first cut lies wholly below the second.
        const double m0 = 0.5 * (m_curve2d[0]->getPointAtStart()[dir] + m_curve2d[0]->getPointAtEnd()[dir]);
        const double m1 = 0.5 * (m_curve2d[1]->getPointAtStart()[dir] + m_curve2d[1]->getPointAtEnd()[dir]);
        // The first curve is the lower cut.
        if (m0 > m1) {
            std::swap(m_curve2d[0], m_curve2d[1]);
            std::swap(m_margin[0], m_margin[1]);
        }
    }
    chooseSideByPickPoint(Tool::CURVE_2D);
    return true;
}

bool QEL_SurfaceTrimOperator::prepareTrimCurve3d()
{
    m_cutDirection = -1;
    if (m_input.IsNull() || m_curve3d.IsNull())
        return false;
    // No distance limit applies here; prepareTrimSurface makes its own limited test before it
    // comes this way.
    QEL_Curve3d_ptr projected = project(m_curve3d, std::numeric_limits<double>::max());
    if (projected.IsNull())
        return false;
    // The projection takes the place of the given curve before its ends are checked, so it remains
    // in the member even when the checks below fail.
    m_curve3d = projected;
    QEL_SurfaceCurve_ptr onSurface(projected);
    const QEL_Interval d = projected->getDomain();
    QEL_2dPoint p0 = QEL_2dPoint::Unset, p1 = QEL_2dPoint::Unset;
    if (onSurface.IsNull() || !onSurface->evalPointAt(d[0], p0) || !onSurface->evalPointAt(d[1], p1))
        return false;
    // A projection that stops short of a boundary by more than the snap tolerance gives -1 and the
    // cut is refused.
    m_cutDirection = classify(p0, p1);
    if (m_cutDirection < 0)
        return false;
    chooseSideByPickPoint(Tool::CURVE_3D);
    return true;
}

bool QEL_SurfaceTrimOperator::prepareTrimPlane()
{
    m_cutDirection = -1;
    if (m_input.IsNull())
        return false;
    bool hit[4] = {false, false, false, false};
    for (int k = 0; k < 4; ++k) {
        QEL_CurveOnSurface3d_ptr side;
        side.Create(new QEL_CurveOnSurface3d(kSides[k], m_input));
        QEL_3dPoint p;
        double t = QEL_UNSET;
        // A boundary without a valid curve counts as not hit.
        hit[k] = side->isValid() && QEL_DistUtils::intersectionPoint(m_plane, QEL_Curve3d_ptr(side), p, &t);
    }
    m_cutDirection = pairDirection(hit);
    if (m_cutDirection < 0)
        return false;
    chooseSideByPickPoint(Tool::PLANE);
    return true;
}

bool QEL_SurfaceTrimOperator::prepareTrimSurface()
{
    m_cutDirection = -1;
    if (m_input.IsNull() || m_trimSurface.IsNull())
        return false;
    // A boundary of the tool lying on the input and running across it is the cut itself.
    for (QEL_SurfaceSide side : kSides) {
        QEL_Curve3d_ptr boundary;
        if (!m_trimSurface->createIsoCurve(side, boundary) || boundary.IsNull())
            continue;
        // The tool boundary must project within m_curveDistance. prepareTrimCurve3d would
        // otherwise accept a boundary at any distance from the input.
        if (project(boundary, m_curveDistance).IsNull())
            continue;
        m_curve3d = boundary;
        if (prepareTrimCurve3d()) {
            // From here on the boundary curve alone is the tool.
            m_trimSurface.Clear();
            return true;
        }
        // Removes the rejected boundary or its projection, so that it is not taken for the tool
        // later.
        m_curve3d.Clear();
    }
    QEL_Curve3d_ptr edges[4];
    bool hit[4] = {false, false, false, false};
    double t[4];
    QEL_2dPoint uv[4];
    auto cross = [&](int k, QEL_Surface3d_ptr const& tool, bool fromClosest) {
        QEL_3dPoint p;
        // The old values are saved before the reset because they are the starting point of the
        // search on an extended tool.
        const double t0 = t[k];
        const QEL_2dPoint uv0 = uv[k];
        t[k] = QEL_UNSET;
        uv[k] = QEL_2dPoint::Unset;
        hit[k] = false;
        if (edges[k].IsNull())
            return;
        // An extended tool is searched from the closest approach first.
        if (fromClosest) {
            QEL_Interval range = edges[k]->getDomain();
            QEL_Interval ur = tool->getDomain(QEL_PARAM_U), vr = tool->getDomain(QEL_PARAM_V);
            hit[k] = QEL_DistUtils::intersectionPoint(edges[k], tool, t0, uv0, range, ur, vr, p, &t[k], &uv[k]);
        }
        if (!hit[k])
            hit[k] = QEL_DistUtils::intersectionPoint(edges[k], tool, p, &t[k], &uv[k]);
    };
    for (int k = 0; k < 4; ++k) {
        m_input->createIsoCurve(kSides[k], edges[k]);
        cross(k, m_trimSurface, false);
    }
    int dir = pairDirection(hit);
    QEL_NurbsSurface3d_ptr nurbsTool(m_trimSurface);
    // Extending is a last resort, tried only when no pair of opposite boundaries is hit and the
    // tool can be had as a NURBS surface.
    if (dir < 0 && m_enlarge && m_enlargeLength > SMALL && nurbsTool.IsValid()) {
        double dist[4];
        for (int k = 0; k < 4; ++k) {
            dist[k] = 0.0;
            // Besides the distance this stores the closest approach in t and uv, which later
            // selects the tool border to extend and starts the new search.
            if (!hit[k] && edges[k].IsValid())
                dist[k] = QEL_DistUtils::evalMinDist(edges[k], m_trimSurface, nullptr, nullptr, &t[k], &uv[k]);
            else if (!hit[k])
                dist[k] = QEL_UNSET;
        }
        // The pair with the smaller total gap is tried. Gaps of 0, 0.2, 0.5 and 0.1 give 0.2
        // against 0.6, so the u sides are taken; then each gap of the pair must be within the
        // enlargement length.
        const int pair = dist[0] + dist[1] < dist[2] + dist[3] ? 0 : 2;
        if (dist[pair] <= m_enlargeLength && dist[pair + 1] <= m_enlargeLength) {
            // Work is done on a copy, and m_trimSurface is replaced only once both boundaries are
            // hit.
            QEL_NurbsSurface3d_ptr grown(QEL_Surface3d_ptr(m_trimSurface->clone()));
            QEL_Interval domain[2] = {m_trimSurface->getDomain(QEL_PARAM_U), m_trimSurface->getDomain(QEL_PARAM_V)};
            const QEL_2dVector tol = m_input->getParameterSnapTolerances();
            for (int k = pair; k < pair + 2 && grown.IsValid(); ++k) {
                if (hit[k])
                    continue;
                QEL_3dPoint p;
                QEL_3dVector d[2];
                if (!m_trimSurface->evalDeriv1At(uv[k][0], uv[k][1], p, d[0], d[1]))
                    continue;
                for (int dirk = 0; dirk < 2; ++dirk) {
                    if (!(d[dirk].LengthSqr() > SMALL))
                        continue;
                    // Dividing by the length of the derivative turns a length in space into a
                    // parameter step: a length of 2 at a speed of 4 gives 0.5.
                    const double grow = m_enlargeLength / d[dirk].Length();
                    const QEL_ParamDirection pd = static_cast<QEL_ParamDirection>(dirk);
                    if (std::fabs(uv[k][dirk] - domain[dirk][0]) <= tol[dirk]) {
                        // The domain is kept across both passes, so an extension for the second
                        // boundary includes the one made for the first.
                        domain[dirk][0] -= grow;
                        grown->extend(pd, domain[dirk]);
                    }
                    if (std::fabs(uv[k][dirk] - domain[dirk][1]) <= tol[dirk]) {
                        domain[dirk][1] += grow;
                        grown->extend(pd, domain[dirk]);
                    }
                }
                cross(k, QEL_Surface3d_ptr(grown), true);
            }
            if (grown.IsValid() && hit[pair] && hit[pair + 1]) {
                dir = pair == 0 ? 1 : 0;
                m_trimSurface = grown;
            }
        }
    }
    if (dir >= 0) {
        // The pair starts at index 0 for the u sides and at 2 for the v sides, and its first
        // member lies at the lower end of the range along the cut.
        const int a = 1 - dir, first = dir == 1 ? 0 : 2;
        const QEL_Interval along = m_input->getDomain(static_cast<QEL_ParamDirection>(a));
        QEL_2dPoint onInput[2], onTool[2] = {uv[first], uv[first + 1]};
        // The crossings already found fix both ends of the intersection curve, on the input here
        // and on the tool through uv.
        onInput[0][a] = along[0];
        onInput[0][dir] = t[first];
        onInput[1][a] = along[1];
        onInput[1][dir] = t[first + 1];
        QEL_SurfaceIntersectionCurve_ptr meet;
        meet.Create(new QEL_SurfaceIntersectionCurve(m_input, m_trimSurface, onInput, onTool, 0));
        QEL_2dPoint s = QEL_2dPoint::Unset, e = QEL_2dPoint::Unset;
        // The ends must lie exactly on the two boundaries. A curve that stopped short could leave
        // some of the iso curves sampled by applyTrimming without a crossing.
        const bool ok = meet->isValid() && meet->evalPointAt(meet->getDomain()[0], s) &&
                        meet->evalPointAt(meet->getDomain()[1], e) && s[a] == onInput[0][a] &&
                        e[a] == onInput[1][a];
        if (ok)
            m_curve3d = meet;
        else
            dir = -1;
    }
    m_cutDirection = dir;
    if (dir < 0)
        return false;
    chooseSideByPickPoint(Tool::SURFACE);
    return true;
}
