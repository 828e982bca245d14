/*
 * Evaluates the state bits of a face loop and, while doing so, turns its trims so that each starts
 * where the one before it ends. checkState tests the list and its trims first, then lets
 * orderTrims settle the orientations through meet, then tests the closing junction and crossings,
 * and last the sign of signedArea. Later tests read the orientations as they stand, so a mask with
 * 16 or 64 but without 8 judges the trims the way they currently run.
 */
#include <cmath>

#include "qel/curves/PolylineCurve2d.h"
#include "qel/geometry/Surface3dPoint.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/topology/FaceLoop.h"
#include "qel/topology/detail/FaceLoopServices.h"
#include "qel/utils/ConstructionUtils.h"

namespace {

constexpr double TINY = 2.220446049250313e-16;

// Turns a distance in space into a parameter step: a gap of 0.001 at speed 2 allows 0.0005. A
// speed below TINY gives TINY, which avoids dividing by zero.
double parameterTolerance(double gap, double speed) { return speed >= TINY ? gap / speed : TINY; }

// Twice the signed area swept by the curve's polygon in its own direction.
double shoelace(QEL_Curve2d_ptr const& curve)
{
    ListOfQEL_2dPoint points;
    const QEL_NurbsCurve2d_ptr nurbs(curve);
    if (curve->IsAKindOf("QEL_PolylineCurve2d")) {
        QEL_PolylineCurve2d_ptr(curve)->getVertices(points);
    } else if (nurbs.IsValid() && nurbs->getDegree() == 1) {
        nurbs->getControlPoints(points);
    } else {
        QEL_ListOfDouble parameters;
        QEL_ConstructionUtils::getDiscretization(curve, parameters, points, nullptr, QEL_ConstructionUtils::MinSize,
                                                 nurbs.IsValid() ? 2 : 0, QEL_ConstructionUtils::MaxSize);
    }
    double sum = 0.0;
    // Sums trapezoids against the x axis, positive for counterclockwise: the square (0,0), (1,0),
    // (1,1), (0,1), (0,0) adds 0, 0, 2, 0, twice its area of 1. An open curve gives only a share
    // that signedArea completes.
    for (std::size_t k = 1; k < points.size(); ++k)
        sum -= (points[k].x - points[k - 1].x) * (points[k - 1].y + points[k].y);
    return sum;
}

} // namespace

// Positions must agree in parameters as well as in space, because on a closed surface both sides
// of the seam coincide in space while their parameters lie a period apart.
bool QEL_FaceLoop::meet(QEL_FaceTrim const& a, QEL_FaceTrim const& b) const
{
    const QEL_2dPoint pe = a.getPointAtEnd();
    const QEL_2dPoint ps = b.getPointAtStart();
    const QEL_2dVector te = a.getTangentAtEnd();
    const QEL_2dVector ts = b.getTangentAtStart();
    if (pe == QEL_2dPoint::Unset || ps == QEL_2dPoint::Unset || te == QEL_2dVector::Unset ||
        ts == QEL_2dVector::Unset || a.getSurface().IsNull() || b.getSurface().IsNull())
        return false;
    QEL_LimitSide ue, ve, us, vs;
    // Trim a arrives at the junction and b leaves it, hence the limit from below along one tangent
    // and from above along the other.
    QEL_Geometry::evalLimits(QEL_LIMIT_FROM_BELOW, te, ue, ve);
    QEL_Geometry::evalLimits(QEL_LIMIT_FROM_ABOVE, ts, us, vs);
    QEL_Surface3dPoint se, ss;
    if (!a.getSurface()->evalSurfacePointAt(pe.x, pe.y, se, 1, ue, ve) ||
        !b.getSurface()->evalSurfacePointAt(ps.x, ps.y, ss, 1, us, vs))
        return false;
    const double su = std::fmin(se.Derivative(1, 0).Length(), ss.Derivative(1, 0).Length());
    const double sv = std::fmin(se.Derivative(0, 1).Length(), ss.Derivative(0, 1).Length());
    const double g = m_gapTolerance;
    // Written so that a NaN anywhere fails the test; a negative tolerance is met by nothing
    // (its square would pass the distance test).
    return g >= 0.0 && std::fabs(ps.x - pe.x) <= parameterTolerance(g, su) &&
           std::fabs(ps.y - pe.y) <= parameterTolerance(g, sv) &&
           se.Position().DistSqr(ss.Position()) <= g * g;
}

bool QEL_FaceLoop::orderTrims()
{
    const std::size_t n = m_trims.size();
    QEL_FaceTrim* prev = m_trims[0].DataPtr();
    for (std::size_t i = 1; i < n; ++i) {
        QEL_FaceTrim& cur = *m_trims[i];
        QEL_FaceTrim& first = *m_trims[0];
        // The orientations tried in turn: as is, cur reverted, then at the first junction also
        // the first trim reverted, with cur reverted and as it was.
        bool joined = meet(*prev, cur);
        // Beyond the first junction prev is already bound to the trim before it, so only cur may
        // still turn.
        for (int step = 0; !joined && step < (i == 1 ? 3 : 1); ++step) {
            (step == 1 ? first : cur).revert();
            joined = meet(*prev, cur);
        }
        if (!joined) {
            // Back to the orientations this junction found.
            if (i == 1)
                first.revert();
            else
                cur.revert();
            // Junctions joined earlier keep the orientations found for them.
            return false;
        }
        prev = &cur;
    }
    return true;
}

double QEL_FaceLoop::signedArea() const
{
    const std::size_t n = m_trims.size();
    double area = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        QEL_FaceTrim const& trim = *m_trims[i];
        const double term = shoelace(trim.getTrimCurve(true));
        area += trim.isReverted() ? -term : term;
        // The first trim is paired with the last one, which closes the polygon.
        const QEL_2dPoint e = m_trims[i == 0 ? n - 1 : i - 1]->getPointAtEnd();
        const QEL_2dPoint s = trim.getPointAtStart();
        // A gap longer than 1e-6 is bridged by a straight segment with the same trapezoid formula.
        if (e.DistSqr(s) > 1e-12)
            area -= (s.x - e.x) * (e.y + s.y);
    }
    return area;
}

void QEL_FaceLoop::checkState(int mask, int trimMask)
{
    // Outside the first evaluation, bits not in the mask keep their former result.
    m_state = m_state == -1 ? 0 : (m_state & ~mask);
    const std::size_t n = m_trims.size();
    if ((mask & 2) && n == 0)
        m_state |= 2;
    if ((mask & 1) && !(m_state & 2)) {
        for (std::size_t i = 1; i < n; ++i) {
            const QEL_Surface3d_ptr a = m_trims[i - 1].IsNull() ? QEL_Surface3d_ptr() : m_trims[i - 1]->getSurface();
            const QEL_Surface3d_ptr b = m_trims[i].IsNull() ? QEL_Surface3d_ptr() : m_trims[i]->getSurface();
            if (a.DataPtr() != b.DataPtr()) {
                m_state |= 1;
                break;
            }
        }
    }
    if ((mask & 4) && !(m_state & 2)) {
        for (std::size_t i = 0; i < n; ++i) {
            if (m_trims[i].IsNull()) {
                m_state |= 4;
                break;
            }
            if (trimMask != 0)
                m_trims[i]->checkState(trimMask);
            if (!m_trims[i]->isValid()) {
                m_state |= 4;
                break;
            }
        }
    }
    // The masks may leave bits 2 and 4 unevaluated: the tests below need every trim.
    bool complete = n > 0;
    for (std::size_t i = 0; i < n; ++i)
        complete = complete && m_trims[i].IsValid() && m_trims[i]->getTrimCurve(false).IsValid();
    if (!(m_state & 7) && complete) {
        // This test may revert trims, so it has to come before the closing junction and the area
        // are judged.
        if ((mask & 8) && !orderTrims())
            m_state |= 8;
        if ((mask & 16) && !meet(*m_trims[n - 1], *m_trims[0]))
            m_state |= 16;
        if ((mask & 32) && qel_detail::trimsCross(m_trims, m_gapTolerance, qel_detail::FaceLoopServices::library()))
            m_state |= 32;
    }
    // 0x3e leaves out bit 1, since the area needs only the parameter curves.
    if ((mask & 64) && !(m_state & 0x3e) && complete) {
        const double area = signedArea();
        // The area is doubled, so the limit is a true area of 1e-12. The negated comparisons also
        // set the bit for NaN.
        if ((m_type == OUTER && !(area >= 2e-12)) || (m_type == INNER && !(area <= -2e-12)))
            m_state |= 64;
    }
}
