/*
 * Repairs a loop in place by closing gaps between trims, removing negligible trims and removing
 * spikes where one trim runs back along its neighbour. Both removals keep arrays parallel to
 * m_trims, change them in step with it, and finish with closeTrimGaps at tolerance 0 to join the
 * ends they left apart. StepTolerance turns a distance on the surface into parameter steps, so
 * that closeness is judged in the domain as well as in space. The recheck flag decides whether
 * closeTrimGaps evaluates the state again; a loop left without trims gets state 2 directly.
 */
#include <algorithm>
#include <cmath>
#include <vector>

#include "qel/curves/PolylineCurve2d.h"
#include "qel/math/Line.h"
#include "qel/math/SimpleFunctions.h"
#include "qel/surfacecurves/CurveOnSurface3d.h"
#include "qel/topology/FaceLoop.h"
#include "qel/topology/detail/FaceLoopServices.h"
#include "qel/utils/DistUtils.h"
#include "qel/utils/MeasureUtils.h"

namespace {

constexpr double TINY = 2.220446049250313e-16;

// The parameter steps (u, v) that move a surface point by tol, from the smaller speeds at the
// points given, each at most its relevance limit.
struct StepTolerance {
    QEL_Surface3d_ptr surface;
    double tol;
    // Upper limits for the steps, 0.05 of the domain's length in each direction. They stop a very
    // slow surface from making a large part of the domain count as one point.
    double ru, rv;

    // On false su and sv may be unwritten, so callers must not read them.
    bool speeds(QEL_2dPoint const& p, double& su, double& sv) const
    {
        QEL_3dPoint point;
        QEL_3dVector du, dv;
        if (p == QEL_2dPoint::Unset || !surface->evalDeriv1At(p.x, p.y, point, du, dv, QEL_LIMIT_FROM_BELOW,
                                                               QEL_LIMIT_FROM_BELOW))
            return false;
        su = du.Length();
        sv = dv.Length();
        return true;
    }
    // With tol = 0.001 and u speeds 2 and 4 the smaller speed gives a step of 0.0005. A failed
    // evaluation at a counts as speed 0, while one at b is ignored. Speeds below TINY give the
    // step TINY, which avoids dividing by zero and makes the comparison very strict where the
    // surface degenerates.
    QEL_2dVector at(QEL_2dPoint const& a, QEL_2dPoint const* b) const
    {
        double su = 0.0, sv = 0.0;
        if (!speeds(a, su, sv))
            su = sv = 0.0;
        double bu, bv;
        if (b != nullptr && speeds(*b, bu, bv)) {
            su = std::fmin(su, bu);
            sv = std::fmin(sv, bv);
        }
        const double tu = su >= TINY ? tol / su : TINY;
        const double tv = sv >= TINY ? tol / sv : TINY;
        return QEL_2dVector(std::fmin(tu, ru), std::fmin(tv, rv));
    }
};

bool stepTolerance(QEL_Surface3d_ptr const& surface, double tolerance, StepTolerance& steps)
{
    if (surface.IsNull() || !surface->isValid())
        return false;
    const QEL_Interval u = surface->getDomain(QEL_PARAM_U);
    const QEL_Interval v = surface->getDomain(QEL_PARAM_V);
    if (!u.isValid() || !v.isValid())
        return false;
    steps.surface = surface;
    // Callers compare against steps.tol and not their own argument, because the value may be
    // replaced here.
    steps.tol = QEL_SimpleFunctions::validateTolerance(tolerance, false, 1e-4, 1e-6, 0.1);
    steps.ru = 0.05 * u.getLength();
    steps.rv = 0.05 * v.getLength();
    return true;
}

// The curve on the surface in trim orientation: its start and end are the trim's.
QEL_SurfaceCurve_ptr orientedCurve(QEL_FaceTrim const& trim)
{
    QEL_SurfaceCurve_ptr curve;
    QEL_Curve2d_ptr planar;
    if (!trim.createCurve(planar))
        return curve;
    curve.Create(new QEL_CurveOnSurface3d(planar, trim.getSurface(), trim.getViolationTolerance(), false));
    return curve;
}

// The working-curve parameter of a parameter of the oriented curve.
double workingParameter(QEL_FaceTrim const& trim, double t) { return trim.isReverted() ? -t : t; }

// The end a closest point lies at: the search names an end only when it lands on it exactly,
// a foot within the curve's snap tolerance of an end is at that end too.
QEL_CurveSide snapSide(QEL_Curve3d_ptr const& curve, double t, QEL_CurveSide side)
{
    if (side != QEL_CURVE_NEITHER_END || t == QEL_UNSET)
        return side;
    const QEL_Interval d = curve->getDomain();
    const double snap = curve->getParameterSnapTolerance();
    if (std::fabs(t - d.getMin()) <= snap)
        return QEL_CURVE_START;
    return std::fabs(t - d.getMax()) <= snap ? QEL_CURVE_END : side;
}

// The comparison is exact: a value one rounding step off the bound counts as interior.
bool onBound(double x, QEL_Interval const& d) { return x == d.getMin() || x == d.getMax(); }

} // namespace

bool QEL_FaceLoop::closeTrimGaps(double tolerance, bool recheck)
{
    const std::size_t n = m_trims.size();
    if (n == 0)
        return false;
    // All trims are tested before any is touched, since the passes below dereference them freely.
    for (std::size_t i = 0; i < n; ++i) {
        if (m_trims[i].IsNull() || m_trims[i]->getTrimCurve(false).IsNull())
            return false;
    }
    const QEL_Surface3d_ptr surface = m_trims[0]->getSurface();
    if (surface.IsNull() || !surface->isValid())
        return false;
    const QEL_Interval domain[2] = {surface->getDomain(QEL_PARAM_U), surface->getDomain(QEL_PARAM_V)};
    const QEL_2dVector snap = surface->getParameterSnapTolerances();
    if (!domain[0].isValid() || !domain[1].isValid() || snap == QEL_2dVector::Unset)
        return false;
    // A tolerance that is not positive becomes 0, which selects the strict test below: ends that
    // differ at all form a gap.
    const double g2 = tolerance > 0.0 ? tolerance * tolerance : 0.0;

    // Entry i describes the junction between trim i - 1 and trim i; entry 0 is the one between the
    // last trim and the first.
    std::vector<bool> open(n, false);
    std::vector<QEL_2dPoint> point(n);
    const QEL_2dPoint lastEnd = m_trims[n - 1]->getPointAtEnd();
    const QEL_2dPoint firstStart = m_trims[0]->getPointAtStart();
    // On a closed surface the loop may end on one side of the domain and start on the opposite
    // one. With u in [0, 1], an end at 1 and a start at 0 differ by 1 > 0.95. Averaging them would
    // drag both to 0.5, so junction 0 is left alone.
    const bool acrossSeam = std::fabs(lastEnd.x - firstStart.x) > 0.95 * domain[0].getLength() ||
                            std::fabs(lastEnd.y - firstStart.y) > 0.95 * domain[1].getLength();
    std::size_t first = 0;
    if (acrossSeam) {
        point[0] = firstStart;
        first = 1;
    }
    for (std::size_t i = first; i < n; ++i) {
        QEL_FaceTrim const& p = *m_trims[i == 0 ? n - 1 : i - 1];
        QEL_FaceTrim const& t = *m_trims[i];
        const QEL_2dPoint e = p.getPointAtEnd();
        const QEL_2dPoint s = t.getPointAtStart();
        if (e == QEL_2dPoint::Unset || s == QEL_2dPoint::Unset)
            return false;
        // The comparisons are negated so that a NaN difference counts as a gap.
        bool gap = !(std::fabs(e.x - s.x) <= snap.x) || !(std::fabs(e.y - s.y) <= snap.y);
        if (!gap && g2 == 0.0)
            gap = e != s;
        else if (!gap)
            gap = !(surface->getPointAt(e.x, e.y).DistSqr(surface->getPointAt(s.x, s.y)) <= g2);
        open[i] = gap;
        if (!gap) {
            // A closed junction still needs its point, because a trim with a gap at its other end
            // has both ends set.
            point[i] = s;
            continue;
        }
        QEL_2dPoint joint;
        bool bound = false;
        for (int c = 0; c < 2; ++c) {
            const QEL_Interval& d = domain[c];
            const bool eb = onBound(e[c], d), sb = onBound(s[c], d);
            const double mean = 0.5 * (e[c] + s[c]);
            // An end on the domain's bound wins, so the joint does not leave the border. In [0,
            // 1], ends 1 and 0.98 meet at 1, while 0.4 and 0.42 meet at 0.41. Ends on opposite
            // bounds take the mean.
            joint[c] = eb && sb && e[c] != s[c] ? mean : eb ? e[c] : sb ? s[c] : mean;
            bound = bound || onBound(joint[c], d);
        }
        // A joint on a bound is kept, since the tangent intersection could pull it off the border.
        if (!bound) {
            // Sharpen the corner where the end tangents meet, close to both ends only: nearly
            // parallel tangents meet far away.
            const QEL_Line2d a(e, p.getTangentAtEnd());
            const QEL_Line2d b(s, t.getTangentAtStart());
            double ta = 0.0, tb = 0.0;
            const double reach = 10.0 * e.Dist(s);
            // The meeting point must lie ahead of the previous trim's end and behind the next
            // trim's start, so both are extended and not cut back. With ends 0.01 apart it may lie
            // at most 0.1 from either.
            if (getClosestPoints(a, b, ta, tb) && ta >= 0.0 && tb <= 0.0) {
                const QEL_2dPoint meeting = a.getPointAt(ta);
                if (meeting.Dist(e) <= reach && meeting.Dist(s) <= reach && std::isfinite(meeting.x) &&
                    std::isfinite(meeting.y))
                    joint = meeting;
            }
        }
        point[i] = joint;
    }

    // Trims move only after all joints are known, because moving one changes the ends from which
    // the next junctions would be computed.
    bool moved = false, failed = false;
    for (std::size_t i = 0; i < n; ++i) {
        // A loop of one trim has i = j = 0, so both its ends belong to junction 0.
        const std::size_t j = i + 1 == n ? 0 : i + 1;
        if (!open[i] && !open[j])
            continue;
        // Across the seam the last trim keeps its end: junction 0's point is on the other side.
        const QEL_2dPoint end = acrossSeam && j == 0 ? m_trims[i]->getPointAtEnd() : point[j];
        if (!m_trims[i]->setEndPoints(point[i], end, recheck)) {
            failed = true;
            break;
        }
        moved = true;
    }
    // After a failure some trims may have moved and others not, so everything is checked, trims
    // included. A full success leaves out only bit 64, the sense of rotation. If nothing moved,
    // the state stands.
    if (recheck) {
        if (failed)
            checkState(0x7f, 0x1f);
        else if (moved)
            checkState(0x3f, 0);
    }
    return moved;
}

std::size_t QEL_FaceLoop::removeTinyTrimCurves(double tolerance, bool recheck)
{
    const std::size_t n = m_trims.size();
    if (n == 0 || m_trims[0].IsNull())
        return 0;
    StepTolerance steps;
    if (!stepTolerance(m_trims[0]->getSurface(), tolerance, steps))
        return static_cast<std::size_t>(-2);
    const double tol = steps.tol;

    // Lengths and tiny flags once, kept parallel to the trims.
    std::vector<double> length(n);
    std::vector<bool> tiny(n);
    double total = 0.0;
    bool anyTiny = false;
    for (std::size_t i = 0; i < n; ++i) {
        if (m_trims[i].IsNull())
            return static_cast<std::size_t>(-2);
        const QEL_SurfaceCurve_ptr curve = m_trims[i]->getSurfaceCurve();
        if (curve.IsNull() || !curve->isValid())
            return static_cast<std::size_t>(-2);
        length[i] = QEL_MeasureUtils::getArcLength(curve, nullptr);
        if (!std::isfinite(length[i]) || length[i] == QEL_UNSET)
            return static_cast<std::size_t>(-2);
        const QEL_2dPoint s = m_trims[i]->getPointAtStart();
        const QEL_2dPoint e = m_trims[i]->getPointAtEnd();
        const QEL_2dVector step = steps.at(s, &e);
        // Length alone is not enough. A trim along a collapsed side has length 0 but may run from
        // u = 0 to 1; the u speed there is 0, the step is TINY, and the trim is kept because it
        // spans the domain.
        const bool spans = std::fabs(e.x - s.x) >= step.x || std::fabs(e.y - s.y) >= step.y;
        tiny[i] = length[i] < tol && !spans;
        anyTiny = anyTiny || tiny[i];
        total += length[i];
    }
    // A loop no longer than the tolerance is left untouched, since removing its tiny trims could
    // leave nothing of it.
    if (!anyTiny || total <= tol)
        return 0;

    std::size_t removed = 0;
    std::size_t at = 0;
    while (at < m_trims.size()) {
        while (at < m_trims.size() && !tiny[at])
            ++at;
        if (at == m_trims.size())
            break;
        // Neighbouring tiny trims are treated as one run, [at, end), because together they may be
        // long enough to matter. A run does not continue from the last trim to the first.
        std::size_t end = at;
        double run = 0.0;
        while (end < m_trims.size() && tiny[end])
            run += length[end++];
        // The run's ends and surface are read now, as the trims holding them are about to be
        // removed.
        const QEL_2dPoint from = m_trims[at]->getPointAtStart();
        const QEL_2dPoint to = m_trims[end - 1]->getPointAtEnd();
        const QEL_Surface3d_ptr surface = m_trims[at]->getSurface();
        // Removing from the back keeps the remaining indices of the run valid, in the trims and in
        // both arrays.
        for (std::size_t k = end; k-- > at;) {
            m_trims.RemovePosition(k);
            length.erase(length.begin() + static_cast<std::ptrdiff_t>(k));
            tiny.erase(tiny.begin() + static_cast<std::ptrdiff_t>(k));
            ++removed;
        }
        // Several tiny trims can make up a whole loop longer than the tolerance. The state is set
        // here because the closing step is skipped for an empty loop, and the code below needs
        // m_trims[0].
        if (m_trims.size() == 0) {
            m_state = 2;
            break;
        }
        // With tol = 0.001, three trims of 0.0004 add up to 0.0012 and are replaced by a straight
        // trim. Two add up to 0.0008 and simply go, leaving a gap for closeTrimGaps.
        if (run > tol) {
            QEL_PolylineCurve2d_ptr straight;
            straight.Create(new QEL_PolylineCurve2d(from, to, QEL_Interval(0.0, run)));
            // The default snap tolerance would swallow a short run.
            straight->setParameterSnapTolerance(std::fmin(straight->getParameterSnapTolerance(), 0.01 * run));
            QEL_FaceTrim_ptr trim;
            trim.Create(new QEL_FaceTrim(QEL_Curve2d_ptr(straight), surface, false,
                                         m_trims[0]->getViolationTolerance(), false));
            const QEL_SurfaceCurve_ptr curve = trim->getSurfaceCurve();
            const double l = curve.IsValid() && curve->isValid() ? QEL_MeasureUtils::getArcLength(curve, nullptr) : run;
            m_trims.InsertAt(at, trim);
            length.insert(length.begin() + static_cast<std::ptrdiff_t>(at), l);
            // The replacement is marked as not tiny and stepped over, so the scan cannot pick it
            // up again.
            tiny.insert(tiny.begin() + static_cast<std::ptrdiff_t>(at), false);
            ++at;
        }
    }
    if (removed > 0 && m_trims.size() > 0)
        closeTrimGaps(0.0, recheck);
    // Counts the trims dropped; straight replacements are not subtracted.
    return removed;
}

std::size_t QEL_FaceLoop::removeShakyTrimCurves(double tolerance, bool recheck)
{
    if (m_trims.size() < 2 || m_trims[0].IsNull())
        return 0;
    StepTolerance steps;
    if (!stepTolerance(m_trims[0]->getSurface(), tolerance, steps))
        return 0;
    const double tol = steps.tol;
    qel_detail::FaceLoopServices const& services = qel_detail::FaceLoopServices::library();

    // The curves on the surface in trim orientation, kept parallel to the trims.
    std::vector<QEL_SurfaceCurve_ptr> curves;
    // Null trims get an empty curve so that both lists share the same indices.
    for (std::size_t k = 0; k < m_trims.size(); ++k)
        curves.push_back(m_trims[k].IsNull() ? QEL_SurfaceCurve_ptr() : orientedCurve(*m_trims[k]));
    auto usable = [&](std::size_t k) {
        return m_trims[k].IsValid() && m_trims[k]->isValid() && curves[k].IsValid() && curves[k]->isValid();
    };
    auto drop = [&](std::size_t k) {
        m_trims.RemovePosition(k);
        curves.erase(curves.begin() + static_cast<std::ptrdiff_t>(k));
    };
    // Drops trims p and i, giving the index of the trim that followed them.
    auto dropSpike = [&](std::size_t p, std::size_t i) {
        // The higher index goes first, otherwise the lower removal would shift it. For p = 2 and i
        // = 3 the following trim 4 ends up at index 2, which is i - 1; for i = 0 it ends up at 0.
        drop(std::max(p, i));
        drop(std::min(p, i));
        return i == 0 ? std::size_t(0) : i - 1;
    };
    // Whether the curve point at t (oriented parameter of trim k) is the parameter point x.
    auto matches = [&](std::size_t k, double t, QEL_2dPoint const& x) {
        QEL_2dPoint q;
        if (!curves[k]->evalPointAt(t, q, QEL_LIMIT_FROM_BELOW))
            return false;
        const QEL_2dVector step = steps.at(x, nullptr);
        return std::fabs(q.x - x.x) < step.x && std::fabs(q.y - x.y) < step.y;
    };
    // The largest distance of the part of curve k over range to curve other.
    auto partWithin = [&](std::size_t k, QEL_Interval const& range, std::size_t other) {
        if (!range.isIncreasing())
            return false;
        // The part is cut from a clone, as the full curve is still needed.
        QEL_Curve3d_ptr part(curves[k]->clone());
        if (part.IsNull() || !part->trim(range))
            return false;
        return services.maxDistance(part, QEL_Curve3d_ptr(curves[other])) <= tol;
    };
    auto cut = [&](std::size_t k, double t, bool keepStart) {
        QEL_FaceTrim& trim = *m_trims[k];
        const QEL_Interval d = trim.getTrimDomain();
        const double w = workingParameter(trim, t);
        // The oriented start is the high end of a reverted trim's working domain. For [0, 5]
        // reverted and t = -2, w is 2, and keeping the start keeps [2, 5], so lowSide is false.
        const bool lowSide = keepStart != trim.isReverted();
        if (!trim.setTrimDomain(lowSide ? QEL_Interval(d.getMin(), w) : QEL_Interval(w, d.getMax())))
            return false;
        curves[k] = orientedCurve(trim);
        return curves[k].IsValid();
    };

    std::size_t removed = 0;
    std::size_t i = 0;
    // Each pass either advances i or shortens the list, so the scan ends. The size is tested again
    // because a lone trim would be its own predecessor.
    while (m_trims.size() >= 2 && i < m_trims.size()) {
        const std::size_t n = m_trims.size();
        const std::size_t p = i == 0 ? n - 1 : i - 1;
        if (!usable(p) || !usable(i)) {
            ++i;
            continue;
        }
        QEL_Curve3d_ptr cp(curves[p]), ci(curves[i]);
        QEL_3dPoint foot;
        // Preset to unset, so that a search that finds nothing is recognised by d.
        double t = QEL_UNSET, d = QEL_UNSET;
        QEL_CurveSide side = QEL_CURVE_NEITHER_END;
        QEL_DistUtils::closestPoint(ci->getPointAtEnd(), cp, foot, &t, &d, &side);
        side = snapSide(cp, t, side);
        if (d != QEL_UNSET && d <= tol) {
            if (matches(p, t, m_trims[i]->getPointAtEnd())) {
                // Trim i returns to where p began, so if they stay together all the way the pair
                // encloses nothing and both go.
                if (side == QEL_CURVE_START) {
                    if (services.maxDistance(cp, ci) <= tol) {
                        i = dropSpike(p, i);
                        removed += 2;
                        continue;
                    }
                } else if (side != QEL_CURVE_END) {
                    const QEL_Interval domain = cp->getDomain();
                    // Trim i runs back along the tail of p only. If p goes from 0 to 10 and i from
                    // 10 back to 7, p is cut to end at 7 and i is dropped.
                    if (partWithin(p, QEL_Interval(t, domain.getMax()), i) && cut(p, t, true)) {
                        drop(i);
                        ++removed;
                        continue;
                    }
                }
            }
        } else {
            // Trim i ends away from p, so it may have run back past p's start. The roles are
            // swapped, and the first search's results are cleared.
            t = d = QEL_UNSET;
            side = QEL_CURVE_NEITHER_END;
            QEL_DistUtils::closestPoint(cp->getPointAtStart(), ci, foot, &t, &d, &side);
            side = snapSide(ci, t, side);
            if (d != QEL_UNSET && d <= tol && matches(i, t, m_trims[p]->getPointAtStart())) {
                if (side == QEL_CURVE_END) {
                    if (services.maxDistance(cp, ci) <= tol) {
                        i = dropSpike(p, i);
                        removed += 2;
                        continue;
                    }
                } else if (side != QEL_CURVE_START) {
                    const QEL_Interval domain = ci->getDomain();
                    // If p goes from 0 to 10 and i from 10 back to -3, i is cut to start at 0 and
                    // p is dropped.
                    if (partWithin(i, QEL_Interval(domain.getMin(), t), p) && cut(i, t, false)) {
                        drop(p);
                        ++removed;
                        if (p > i)
                            break;
                        // The shortened trim has moved down to p's index and is tried again with
                        // its new predecessor.
                        i = p;
                        continue;
                    }
                }
            }
        }
        ++i;
    }
    if (removed > 0) {
        if (m_trims.size() == 0)
            m_state = 2;
        else
            closeTrimGaps(0.0, recheck);
    }
    return removed;
}
