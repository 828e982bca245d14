/*
 * Edits an intersection curve in place: it cuts the curve to a range, maps its parameters to
 * another domain, reverses it, and moves it with its surfaces. The curve is a polygon of nodes in
 * parallel lists (parameter, 3d point, and one (u, v) per surface), so an edit that adds, drops or
 * reorders nodes must treat all four lists alike and keep the parameters strictly increasing.
 * Trimming and domain changes build their result aside and store it only after the checks, so a
 * refusal leaves the curve as it was.
 */
#include "qel/surfacecurves/SurfaceIntersectionCurve.h"

#include <cmath>

#include "qel/math/Transformation3d.h"

bool QEL_SurfaceIntersectionCurve::trim(QEL_Interval const& range)
{
    if (!isValid() || !range.isIncreasing() || !std::isfinite(range[0]) || !std::isfinite(range[1]))
        return false;
    const double a = range[0], b = range[1];
    const double first = m_parameters.Start(), last = m_parameters.End();
    // What is left must overlap the domain by more than the snap tolerance, or the polygon would
    // lose every node.
    const double lo = a > first ? a : first, hi = b < last ? b : last;
    // A range may reach past the domain: for the domain [0, 10] and the range [8, 20], lo is 8 and
    // hi is 10.
    if (!(hi - lo > m_snapTolerance))
        return false;
    QEL_SurfaceIntersectionCurve cut(*this, false);
    // A bound within the snap tolerance of the present end adds no node. Otherwise the new end is
    // evaluated on the untouched curve, as cut is about to lose nodes around it. Nodes 0, 1, 2, 3
    // trimmed to [0.5, 2.5] become 0.5, 1, 2, 2.5.
    if (first < a - m_snapTolerance) {
        QEL_3dPoint p;
        QEL_2dPoint uv[2];
        if (!evalSurfaceParameters(a, p, uv, nullptr, nullptr))
            return false;
        while (cut.m_parameters.size() > 0 && cut.m_parameters.Start() < a) {
            cut.m_parameters.RemoveStart();
            cut.m_points.RemoveStart();
            cut.m_uv[0].RemoveStart();
            cut.m_uv[1].RemoveStart();
        }
        if (cut.m_parameters.size() == 0 || cut.m_parameters.Start() > a) {
            cut.m_parameters.Prepend(a);
            cut.m_points.Prepend(p);
            cut.m_uv[0].Prepend(uv[0]);
            cut.m_uv[1].Prepend(uv[1]);
        }
    }
    if (last > b + m_snapTolerance) {
        QEL_3dPoint p;
        QEL_2dPoint uv[2];
        if (!evalSurfaceParameters(b, p, uv, nullptr, nullptr))
            return false;
        while (cut.m_parameters.size() > 0 && cut.m_parameters.End() > b) {
            cut.m_parameters.RemoveEnd();
            cut.m_points.RemoveEnd();
            cut.m_uv[0].RemoveEnd();
            cut.m_uv[1].RemoveEnd();
        }
        if (cut.m_parameters.size() == 0 || cut.m_parameters.End() < b) {
            cut.m_parameters.Append(b);
            cut.m_points.Append(p);
            cut.m_uv[0].Append(uv[0]);
            cut.m_uv[1].Append(uv[1]);
        }
    }
    if (!cut.isValid())
        return false;
    m_parameters = cut.m_parameters;
    m_points = cut.m_points;
    m_uv[0] = cut.m_uv[0];
    m_uv[1] = cut.m_uv[1];
    markFlowStale();
    return true;
}

bool QEL_SurfaceIntersectionCurve::setDomain(QEL_Interval const& domain)
{
    if (!isValid() || !domain.isValid() || !std::isfinite(domain[0]) || !std::isfinite(domain[1]))
        return false;
    const QEL_Interval old = getDomain();
    QEL_ListOfDouble mapped(m_parameters.size());
    for (std::size_t i = 0; i < m_parameters.size(); ++i) {
        const double t = domain.getValueAtBarycentricCoordinate(old.getBarycentricCoordinateOf(m_parameters[i]));
        // The node parameters must keep increasing (a collapsed, reversed or overflowing domain
        // would stop them).
        if (!std::isfinite(t) || (i > 0 && !(t > mapped.End())))
            return false;
        mapped.Append(t);
    }
    // The tolerance is a parameter length, so it scales with the domain: going from [0, 10] to [0,
    // 1] makes it a tenth.
    const double snap = m_snapTolerance * (domain.getLength() / old.getLength());
    if (!std::isfinite(snap) || !(mapped.End() - mapped.Start() > snap))
        return false;
    m_parameters = mapped;
    // Scaled with the length, without the clamp of setParameterSnapTolerance.
    m_snapTolerance = snap;
    return true;
}

// Nothing is lengthened here: the call succeeds only for a range whose ends equal the present
// first and last parameters exactly.
bool QEL_SurfaceIntersectionCurve::extend(QEL_Interval const& range)
{
    return isValid() && range.isValid() && !range.isCollapsed() && range.contains(getDomain()) &&
           range.getMin() == m_parameters.Start() && range.getMax() == m_parameters.End();
}

bool QEL_SurfaceIntersectionCurve::revert()
{
    if (!isValid())
        return false;
    // The direction flag has to turn with the nodes, because evaluation takes the sign of the
    // tangent from it.
    m_reversed = !m_reversed;
    m_paramReverse[0] = !m_paramReverse[0];
    m_paramReverse[1] = !m_paramReverse[1];
    // Reversing alone would leave falling parameters; negating them restores the increasing order.
    // Nodes 0, 1, 3 become -3, -1, 0, so the domain is mirrored about zero.
    m_parameters.reverse();
    for (std::size_t i = 0; i < m_parameters.size(); ++i)
        m_parameters[i] = -m_parameters[i];
    m_points.reverse();
    m_uv[0].reverse();
    m_uv[1].reverse();
    return true;
}

bool QEL_SurfaceIntersectionCurve::transform(QEL_Transformation3d const& trafo)
{
    if (!isValid() || !m_surfaces[0]->transform(trafo))
        return false;
    // A surface shared by both sides moves once.
    if (m_surfaces[1].DataPtr() != m_surfaces[0].DataPtr() && !m_surfaces[1]->transform(trafo))
        return false;
    // The (u, v) lists are left alone: they refer to the surfaces, which have moved along.
    for (std::size_t i = 0; i < m_points.size(); ++i)
        trafo.applyTrafo(m_points[i]);
    return true;
}

bool QEL_SurfaceIntersectionCurve::smoothParameterization(bool, QEL_ListOfDouble* oldBreaks,
                                                          QEL_ListOfDouble* newBreaks)
{
    if (!isValid())
        return false;
    // The parameters do not change, so old and new breaks are the same two ends. The lists are
    // written only when both are given.
    if (oldBreaks && newBreaks) {
        for (QEL_ListOfDouble* list : {oldBreaks, newBreaks}) {
            list->RemoveAll(true);
            list->Append(m_parameters.Start());
            list->Append(m_parameters.End());
        }
    }
    return true;
}
