// Editing, flow information, continuity and the NURBS queries of a curve over a surface.
#include <cmath>

#include "qel/curves/PolylineCurve3d.h"
#include "qel/math/Transformation3d.h"
#include "qel/math/Unset.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/surfacecurves/CurveOverSurface3d.h"
#include "qel/surfacecurves/detail/DirectionSamples.h"
#include "qel/utils/ConstructionUtils.h"

namespace {

constexpr int NO_CONTINUITY = 2147483646;
constexpr double MOVING = 1e-12;
constexpr double EQUAL_SURFACES = 1.490116119385e-08;
constexpr double SAME = 2.220446049250313e-16;

} // namespace

// The three flow getters evaluate lazily: the first call after the flow went stale fills the
// cache, and later calls read it. If evalFlowInfo gives up on an invalid curve or on fewer than
// two samples, m_flowValid stays false, so the stored value is returned and the next call tries
// again.
QEL_ParamDirection QEL_CurveOverSurface3d::getMatchParamDirection() const
{
    if (!m_flowValid)
        evalFlowInfo();
    return m_match;
}

QEL_ParamDirection QEL_CurveOverSurface3d::getCrossParamDirection() const
{
    if (!m_flowValid)
        evalFlowInfo();
    return m_cross;
}

bool QEL_CurveOverSurface3d::getParamDirectionReverse() const
{
    if (!m_flowValid)
        evalFlowInfo();
    return m_reverse;
}

// Stores the request for the next evaluation. Only a match of QEL_PARAM_BOTH drops the cached
// flow; once U or V is settled, the new request has no effect until something else marks the flow
// stale.
void QEL_CurveOverSurface3d::setParamDirection(DirectionCheckMode mode, QEL_ParamDirection requested)
{
    m_mode = mode;
    m_requested = requested;
    if (m_match == QEL_PARAM_BOTH)
        markFlowStale();
}

// Derives the match direction in two stages. Samples that share one parameter give an
// isoparametric curve, decided at once from the end samples; otherwise the derivatives at the
// samples are collected and evalDirInfo decides, with the mode and request stored by
// setParamDirection.
void QEL_CurveOverSurface3d::evalFlowInfo() const
{
    const std::size_t n = m_uv.size();
    if (!isValid() || n < 2)
        return;
    m_flowValid = true;
    m_monotonic[0] = m_monotonic[1] = false;
    m_match = m_cross = QEL_PARAM_BOTH;
    m_reverse = false;
    QEL_2dPoint mean = QEL_2dPoint::Origin;
    for (std::size_t i = 0; i < n; ++i)
        mean = mean + QEL_2dVector(m_uv[i].x, m_uv[i].y);
    mean = mean / static_cast<double>(n);
    // Every sample is compared with the mean instead of its neighbour, so a slow drift cannot pass
    // as constant. For samples (0.5, 0) and (0.5, 1) u is constant, along is 1, the match becomes
    // QEL_PARAM_V and m_reverse false. If both parameters stand still, u is tested first and V
    // wins.
    for (int dir = 0; dir < 2; ++dir) {
        bool iso = true;
        for (std::size_t i = 0; i < n && iso; ++i)
            iso = std::fabs(m_uv[i][dir] - mean[dir]) <= SAME;
        if (iso) {
            // Fixed u runs along v, fixed v along u.
            const int along = 1 - dir;
            m_match = along == 0 ? QEL_PARAM_U : QEL_PARAM_V;
            m_reverse = m_uv[n - 1][along] < m_uv[0][along];
            m_monotonic[along] = true;
            return;
        }
    }
    qel_detail::DirectionSamples samples;
    for (std::size_t i = 0; i < n && samples.undecided(); ++i) {
        QEL_Curve3dPoint base;
        QEL_Surface3dPoint surface;
        samples.expand(m_uv[i]);
        if (!m_base->evalCurvePointAt(m_t[i], base, 1, QEL_LIMIT_FROM_BELOW) ||
            !m_surface->evalSurfacePointAt(m_uv[i].x, m_uv[i].y, surface, 1, QEL_LIMIT_FROM_BELOW,
                                           QEL_LIMIT_FROM_BELOW))
            continue;
        const QEL_2dVector g = surface.getImage(base.Derivative(1));
        const QEL_2dVector delta = i == 0 ? QEL_2dVector::Zero : QEL_2dVector(m_uv[i] - m_uv[i - 1]);
        samples.step(g, delta, i == 0, surface);
    }
    evalDirInfo(samples.increasing, samples.decreasing, samples.minAngle, samples.maxAngle, m_surface, samples.range,
                m_mode, m_requested, m_monotonic, m_match, m_cross, m_reverse);
}

// Takes the smaller of the base curve's continuity and the surface's in each parameter the
// projection moves along. With 3 for the base, 1 for the surface in u and a projected derivative
// of (0.5, 0), the result is 1 and v is not asked.
int QEL_CurveOverSurface3d::getContinuityAt(double t) const
{
    if (!isValid())
        return NO_CONTINUITY;
    int c = m_base->getContinuityAt(t);
    const QEL_Curve3dPoint base = m_base->getCurvePointAt(t, 1, QEL_LIMIT_FROM_BELOW);
    QEL_3dPoint foot;
    QEL_2dPoint uv;
    QEL_Surface3dPoint surface;
    if (base.getDerivativeDepth() < 1 || !footPoint(base.Position(), getAuxSurfaceParameter(t), foot, uv) ||
        !m_surface->evalSurfacePointAt(uv.x, uv.y, surface, 1, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW))
        return c;
    const QEL_Curve2dPoint p = projectRecord(surface, base);
    const QEL_2dVector g = p.getDerivativeDepth() >= 1 ? p.Derivative(1) : QEL_2dVector(1, 0);
    if (std::fabs(g.x) > MOVING)
        c = std::min(c, m_surface->getContinuityAt(QEL_PARAM_U, uv.x));
    if (std::fabs(g.y) > MOVING)
        c = std::min(c, m_surface->getContinuityAt(QEL_PARAM_V, uv.y));
    return c;
}

// Joins the two base curves and then projects the result anew. Both curves need equal surfaces and
// must meet in the parameter plane; joining a curve to itself is refused, and the negated
// comparison also refuses a NaN tolerance.
bool QEL_CurveOverSurface3d::append(QEL_CurveOverSurface3d_ptr const& other, bool atStart, double tolerance)
{
    if (!isValid() || other.IsNull() || !other->isValid() || other.operator->() == this ||
        !m_surface->isEqual(*other->m_surface, EQUAL_SURFACES) || !(tolerance >= 0))
        return false;
    const QEL_2dPoint mine = atStart ? m_uv.Start() : m_uv.End();
    const QEL_2dPoint theirs = atStart ? other->m_uv.End() : other->m_uv.Start();
    // The ends must meet in u and v, not merely in space: on a closed surface, ends at u = 0 and u
    // = 1 of the seam may share a point and still do not match under a small tolerance.
    if (!(std::fabs(mine.x - theirs.x) <= tolerance) || !(std::fabs(mine.y - theirs.y) <= tolerance))
        return false;
    QEL_Curve3d_ptr const& o = other->m_base;
    const char* nurbs = QEL_NurbsCurve3d::ClassName();
    const char* polyline = QEL_PolylineCurve3d::ClassName();
    bool joined = false;
    // Like kinds are joined directly. A mixed pair needs a NURBS curve on one side and a
    // convertible one on the other; two non-NURBS curves that are not both polylines leave joined
    // false.
    if (m_base->IsAKindOf(nurbs) && o->IsAKindOf(nurbs)) {
        joined = QEL_NurbsCurve3d_ptr(m_base)->append(QEL_NurbsCurve3d_ptr(o), atStart, tolerance);
    } else if (m_base->IsAKindOf(polyline) && o->IsAKindOf(polyline)) {
        joined = QEL_PolylineCurve3d_ptr(m_base)->append(QEL_PolylineCurve3d_ptr(o), atStart, tolerance);
    } else if (m_base->IsAKindOf(nurbs) && o->isNurbsConvertible()) {
        QEL_NurbsCurve3d_ptr converted;
        joined = o->createNurbsCurve(converted) && converted.IsValid() &&
                 QEL_NurbsCurve3d_ptr(m_base)->append(converted, atStart, tolerance);
    } else if (m_base->isNurbsConvertible() && o->IsAKindOf(nurbs)) {
        QEL_NurbsCurve3d_ptr converted;
        if (!m_base->createNurbsCurve(converted) || converted.IsNull())
            return false;
        m_base = converted;
        joined = converted->append(QEL_NurbsCurve3d_ptr(o), atStart, tolerance);
    }
    if (!joined)
        return false;
    // The base curve's own method is called here, not this class's, because the samples need no
    // remapping: prepareCurve discards them and samples afresh.
    m_base->smoothParameterization(false, nullptr, nullptr);
    m_base->removeArtificialDiscontinuities();
    QEL_2dPoint seeds[2] = {QEL_2dPoint::Unset, QEL_2dPoint::Unset};
    // The end that the join left alone keeps its place on the surface, so its old parameters start
    // the new projection: from the last sample when joining at the start, from the first
    // otherwise.
    if (atStart)
        seeds[1] = m_uv.End();
    else
        seeds[0] = m_uv.Start();
    prepareCurve(false, seeds);
    // A join whose curve no longer prepares is no success, though the join stays.
    return isValid();
}

// Trims the base curve and then fits the samples to its new domain without projecting again. With
// samples at 0, 1, 2, 3 and a domain of [0.5, 2], 0 is replaced by an interpolated sample at 0.5,
// 3 is dropped and 2 becomes the end.
bool QEL_CurveOverSurface3d::trim(QEL_Interval const& range)
{
    if (!isValid() || !m_base->trim(range))
        return false;
    const QEL_Interval d = m_base->getDomain();
    const double lo = d.getMin(), hi = d.getMax();
    if (m_t.Start() < lo) {
        m_startOnBoundary = false;
        const QEL_2dPoint s = getAuxSurfaceParameter(lo);
        while (m_t.size() != 0 && m_t.Start() < lo) {
            m_t.RemoveStart();
            m_uv.RemoveStart();
            m_foot.RemoveStart();
        }
        if (m_t.size() == 0 || m_t.Start() > lo) {
            m_t.Prepend(lo);
            m_uv.Prepend(s);
            m_foot.Prepend(m_surface->getPointAt(s.x, s.y, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW));
        }
    }
    if (m_t.End() > hi) {
        m_endOnBoundary = false;
        // Interpolated while the samples beyond the end still stand.
        const QEL_2dPoint s = getAuxSurfaceParameter(hi);
        while (m_t.size() != 0 && m_t.End() > hi) {
            m_t.RemoveEnd();
            m_uv.RemoveEnd();
            m_foot.RemoveEnd();
        }
        if (m_t.size() == 0 || m_t.End() < hi) {
            m_t.Append(hi);
            m_uv.Append(s);
            m_foot.Append(m_surface->getPointAt(s.x, s.y, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW));
        }
    }
    alignEnds();
    // A shorter piece of a curve with a settled direction keeps it, but a piece of an undecided
    // one may now have a direction.
    if (m_match == QEL_PARAM_BOTH)
        markFlowStale();
    return true;
}

bool QEL_CurveOverSurface3d::extend(QEL_Interval const& range)
{
    if (!isValid())
        return false;
    // A trial on a copy of the base curve first: an extension that does not prepare changes
    // neither this curve nor the base curve it shares.
    QEL_CurveOverSurface3d trial(*this, false);
    const QEL_Curve3d_ptr extended = trial.m_base;
    if (extended.IsNull() || !extended->extend(range))
        return false;
    // Lets the projection run past the surface's domain and widen the trial's surface to hold it,
    // instead of cutting the curve at the border.
    trial.m_extension = true;
    trial.prepareCurve(false, nullptr);
    if (!trial.m_prepared || !m_base->extend(range))
        return false;
    // The preparation may have cut its base curve to the projected stretch: then that cut copy
    // is the base curve, otherwise the shared one, now extended alike.
    if (trial.m_base.DataPtr() == extended.DataPtr())
        trial.m_base = m_base;
    // Takes over the trial's widened surface, ranges and samples; m_extension is not copied, so
    // this curve keeps its own setting.
    restore(trial);
    return true;
}

// Restores the rule the editing methods rely on: m_t ascends strictly and its ends equal the base
// curve's domain ends exactly. With domain [0, 1] and a tolerance of 0.01, samples 0, 0.005, 0.5,
// 0.5 and 1 become 0, 0.5 and 1.
void QEL_CurveOverSurface3d::alignEnds()
{
    const QEL_Interval d = m_base->getDomain();
    const double lo = d.getMin(), hi = d.getMax(), tol = m_base->getParameterSnapTolerance();
    const QEL_2dPoint first = getAuxSurfaceParameter(lo), last = getAuxSurfaceParameter(hi);
    // Samples outside the domain or out of order go; the ends are set on the domain's ends.
    QEL_ListOfDouble t;
    ListOfQEL_2dPoint uv;
    ListOfQEL_3dPoint foot;
    auto add = [&](double x, QEL_2dPoint const& p, QEL_3dPoint const& f) {
        t.Append(x);
        uv.Append(p);
        foot.Append(f);
    };
    auto footAt = [&](QEL_2dPoint const& p) {
        return m_surface->getPointAt(p.x, p.y, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW);
    };
    if (first != QEL_2dPoint::Unset)
        add(lo, first, footAt(first));
    for (std::size_t i = 0; i < m_t.size(); ++i) {
        const double x = m_t[i];
        if (!(x > lo + tol) || !(x < hi - tol) || (t.size() != 0 && !(x > t.End())))
            continue;
        add(x, m_uv[i], m_foot[i]);
    }
    if (last != QEL_2dPoint::Unset && (t.size() == 0 || hi > t.End()))
        add(hi, last, footAt(last));
    if (t.size() < 2 || t.Start() != lo || t.End() != hi) {
        // Nothing left to start a search from: the curve cannot be evaluated any more.
        m_prepared = false;
    }
    m_t = t;
    m_uv = uv;
    m_foot = foot;
}

void QEL_CurveOverSurface3d::restore(QEL_CurveOverSurface3d const& saved)
{
    m_base = saved.m_base;
    m_surface = saved.m_surface;
    m_uRange = saved.m_uRange;
    m_vRange = saved.m_vRange;
    m_prepared = saved.m_prepared;
    m_startOnBoundary = saved.m_startOnBoundary;
    m_endOnBoundary = saved.m_endOnBoundary;
    m_flowValid = saved.m_flowValid;
    m_t = saved.m_t;
    m_uv = saved.m_uv;
    m_foot = saved.m_foot;
}

bool QEL_CurveOverSurface3d::setDomain(QEL_Interval const& domain)
{
    if (!isValid())
        return false;
    const QEL_Interval d0 = m_base->getDomain();
    if (!m_base->setDomain(domain))
        return false;
    const QEL_Interval d1 = m_base->getDomain();
    // Each sample keeps its relative place: 1 in [0, 2] is 0.5 of the way and becomes 5 in [0,
    // 10]. Rounding at the ends is left to alignEnds.
    for (std::size_t i = 0; i < m_t.size(); ++i)
        m_t[i] = d1.getValueAtBarycentricCoordinate(d0.getBarycentricCoordinateOf(m_t[i]));
    alignEnds();
    return true;
}

bool QEL_CurveOverSurface3d::revert()
{
    if (!isValid() || !m_base->revert())
        return false;
    m_reverse = !m_reverse;
    m_t.reverse();
    // Turning round both the order and the sign keeps the parameters ascending: 0, 1, 3 becomes
    // -3, -1, 0.
    for (std::size_t i = 0; i < m_t.size(); ++i)
        m_t[i] = -m_t[i];
    m_uv.reverse();
    m_foot.reverse();
    // A base curve whose reversal is not t -> -t keeps its own ends.
    const QEL_Interval d = m_base->getDomain();
    if (m_t.Start() != d.getMin() || m_t.End() != d.getMax()) {
        const QEL_Interval old(m_t.Start(), m_t.End());
        for (std::size_t i = 0; i < m_t.size(); ++i)
            m_t[i] = d.getValueAtBarycentricCoordinate(old.getBarycentricCoordinateOf(m_t[i]));
    }
    alignEnds();
    return true;
}

// After the base curve's start has moved, samples outside the new domain are shifted by whole
// periods and the lists rotated to ascend. From [0, 4] to [1, 5], samples 0, 1, 2, 3, 4 become 4,
// 1, 2, 3, 4 and rotate to 1, 2, 3, 4, 4; alignEnds then drops the repeat and closes the list at
// 5.
bool QEL_CurveOverSurface3d::shiftSeam(double t, bool noInsertion, double relativeTolerance, double tolerance)
{
    if (!isValid() || !m_base->shiftSeam(t, noInsertion, relativeTolerance, tolerance))
        return false;
    const QEL_Interval d = m_base->getDomain();
    const double period = d.getLength();
    if (!std::isfinite(period) || !(period > 0))
        return true;
    // Whole periods at once: a loop of single steps never ends for a far sample.
    const std::size_t n = m_t.size();
    for (std::size_t i = 0; i < n; ++i)
        if (m_t[i] < d.getMin() || m_t[i] > d.getMax()) {
            const double k = std::floor((m_t[i] - d.getMin()) / period);
            m_t[i] -= k * period;
        }
    // Rotate so the parameters ascend again.
    std::size_t first = 0;
    for (std::size_t i = 1; i < n; ++i)
        if (m_t[i] < m_t[first])
            first = i;
    if (first > 0) {
        QEL_ListOfDouble t2;
        ListOfQEL_2dPoint uv2;
        ListOfQEL_3dPoint foot2;
        for (std::size_t k = 0; k < n; ++k) {
            const std::size_t i = (first + k) % n;
            t2.Append(m_t[i]);
            uv2.Append(m_uv[i]);
            foot2.Append(m_foot[i]);
        }
        m_t = t2;
        m_uv = uv2;
        m_foot = foot2;
    }
    alignEnds();
    return true;
}

bool QEL_CurveOverSurface3d::smoothParameterization(bool keepWeights, QEL_ListOfDouble* oldBreaks,
                                                    QEL_ListOfDouble* newBreaks)
{
    if (!isValid())
        return false;
    QEL_ListOfDouble oldLocal(10), newLocal(10);
    QEL_ListOfDouble* o = oldBreaks ? oldBreaks : &oldLocal;
    QEL_ListOfDouble* nw = newBreaks ? newBreaks : &newLocal;
    if (!m_base->smoothParameterization(keepWeights, o, nw))
        return false;
    // Samples move with the parameter change, or they would name other points of the base curve. A
    // mapping that fails or changes the count is discarded whole, because m_t must stay parallel
    // to m_uv and m_foot.
    QEL_ListOfDouble mapped;
    if (o->size() != 0 && QEL_ConstructionUtils::applyC0ParameterMapping(*o, *nw, m_t, mapped) &&
        mapped.size() == m_t.size())
        m_t = mapped;
    alignEnds();
    return true;
}

// Moves the base curve, the surface and what is kept in space beside them. m_t and m_uv stay as
// they are, since they are parameters and not positions.
bool QEL_CurveOverSurface3d::transform(QEL_Transformation3d const& trafo)
{
    if (!isValid() || !m_base->transform(trafo) || !m_surface->transform(trafo))
        return false;
    if (isParallelProjection())
        trafo.applyTrafo(m_direction);
    for (std::size_t i = 0; i < m_foot.size(); ++i)
        trafo.applyTrafo(m_foot[i]);
    return true;
}

// m_usePosition decides whose NURBS form counts, here and in the methods below: the base curve's
// own or the one QEL_SurfaceCurve provides.
bool QEL_CurveOverSurface3d::isNurbsLike() const
{
    if (!isValid())
        return false;
    return m_usePosition ? m_base->isNurbsLike() : QEL_SurfaceCurve::isNurbsLike();
}

bool QEL_CurveOverSurface3d::isNurbsConvertible() const
{
    if (!isValid())
        return false;
    return m_usePosition ? m_base->isNurbsConvertible() : QEL_SurfaceCurve::isNurbsConvertible();
}

bool QEL_CurveOverSurface3d::createNurbsCurve(QEL_NurbsCurve3d_ptr& result) const
{
    if (!isValid())
        return false;
    return m_usePosition ? m_base->createNurbsCurve(result) : QEL_SurfaceCurve::createNurbsCurve(result);
}

QEL_NurbsCurve3d_ptr QEL_CurveOverSurface3d::getNurbsCurve(bool copy) const
{
    if (!isValid())
        return QEL_NurbsCurve3d_ptr();
    if (m_usePosition)
        return m_base->getNurbsCurve(copy);
    QEL_NurbsCurve3d_ptr result;
    if (!createNurbsCurve(result))
        return QEL_NurbsCurve3d_ptr();
    return result;
}

// With m_usePosition the NURBS form comes from the base curve alone, so there is no surface to
// return.
QEL_NurbsSurface3d_ptr QEL_CurveOverSurface3d::getNurbsSurface(bool copy) const
{
    if (!m_usePosition && isNurbsLike())
        return QEL_SurfaceCurve::getNurbsSurface(copy);
    return QEL_NurbsSurface3d_ptr();
}

bool QEL_CurveOverSurface3d::reduceSeamContinuity(int continuity)
{
    if (!isValid() || !m_base->IsAKindOf(QEL_NurbsCurve3d::ClassName()))
        return false;
    return QEL_NurbsCurve3d_ptr(m_base)->reduceSeamContinuity(continuity);
}

// Needs only a base curve, not a prepared projection, and leaves the samples as they are.
bool QEL_CurveOverSurface3d::removeArtificialWeights()
{
    return m_base.IsValid() && m_base->removeArtificialWeights();
}

bool QEL_CurveOverSurface3d::removeArtificialDiscontinuities()
{
    return m_base.IsValid() && m_base->removeArtificialDiscontinuities();
}
