/*
 * Changes the knots, degree, extent or seam of a NURBS surface in u or v. An edit checks its
 * arguments, then hands a lambda to editDirection, which copies the direction out as a curve, runs
 * the lambda on it and stores it back. Edits of both directions run on a copy in
 * editBothDirections, and takeContents then takes the result over in one exchange. Knot insertion
 * and Bezier conversion first try to refine the net directly through refinedNet and
 * takeRefinement, and use the curve route when that plan does not apply.
 */
#include "qel/nurbs/NurbsSurfaceBase.h"

#include "qel/nurbs/NurbsCurveBase.h"
#include "qel/nurbs/detail/DoubleBlock.h"
#include "qel/nurbs/detail/KnotInsertionSteps.h"
#include "qel/nurbs/detail/KnotRefinement.h"

#include <cstdlib>
#include <cstring>

#include <utility>

// Edits of one parameter direction. Each runs the curve core's operation of the same role on the
// direction curve (whole homogeneous rows as points) and writes the result back, so all rows get
// the same knot change and rational surfaces stay exact. The work happens on a local curve: a
// failure leaves the surface as it was.

namespace {

// Used by reduceSeamContinuity alone; both shiftSeam overloads take their tolerance from the
// caller.
constexpr double SEAM_TOLERANCE = 1.490116119385e-8;

} // namespace

template <class Operation>
bool QEL_NurbsSurfaceBase::editDirection(QEL_ParamDirection dir, Operation const& operation)
{
    // The && chain fixes the order: setDirectionCurve runs only after the operation has returned
    // true, so an operation can stop the write by returning false. removeControlPointRow relies on
    // this when nothing was removed.
    QEL_NurbsCurveBase curve(0);
    return getDirectionCurve(dir, curve) && operation(curve) && setDirectionCurve(dir, curve);
}

bool QEL_NurbsSurfaceBase::insertKnot(QEL_ParamDirection dir, double& t, size_t multiplicity, double tolerance,
                                      bool additive)
{
    // isDirection comes first because dir indexes m_knots right after it. The multiplicity may
    // reach the degree but not pass it: for degree 3, a request of 3 is passed on and 4 is refused
    // here.
    if (!isDirection(dir) || multiplicity > m_knots[dir].getDegree())
        return false;
    return editDirection(dir,
                         [&](QEL_NurbsCurveBase& c) { return c.insertKnot(t, multiplicity, tolerance, additive); });
}

bool QEL_NurbsSurfaceBase::insertKnots(QEL_ParamDirection dir, QEL_ListOfDouble& values, double tolerance,
                                       bool additive)
{
    // Runs the direction curve could take in one pass refine the net itself, on a valid surface
    // as the direction curve would need.
    if (isDirection(dir) && isValid() && values.size() > 0) {
        const size_t d = static_cast<size_t>(dir);
        qel_detail::KnotListRefinement runs(values.Vector(), qel_detail::knotSnapTolerance(tolerance), additive);
        QEL_KnotVector plan;
        // Room for the largest result is reserved before the current knots are copied in, so a
        // shortage of memory shows here, with the net, the knots and the caller's list still
        // untouched.
        if (!plan.reserveKnots(runs.bound(m_knots[d].getKnotCount(), m_knots[d].getDegree())))
            return false;
        plan = m_knots[d];
        const auto outcome = runs.plan(plan);
        if (outcome == qel_detail::KnotListRefinement::REFUSED)
            return false;
        // An outcome that is neither REFUSED nor DONE falls through to the curve route below,
        // which starts from the unchanged surface; the plan is simply dropped.
        if (outcome == qel_detail::KnotListRefinement::DONE) {
            // An equal count means that the plan added no knot, so the net can stay. The caller's
            // list is still updated below.
            if (plan.getKnotCount() != m_knots[d].getKnotCount()) {
                double* net = refinedNet(d, plan, m_net, m_knots[0].getControlPointCount(),
                                         m_knots[1].getControlPointCount());
                if (!net)
                    return false;
                // The null pointer stands for the direction that keeps its knots. The block is not
                // freed here once it has been handed over.
                takeRefinement(net, d == 0 ? &plan : nullptr, d == 1 ? &plan : nullptr);
            }
            if (!runs.used().empty())
                values.Vector().swap(runs.used());
            return true;
        }
    }
    // The list changes only with the surface.
    QEL_ListOfDouble used(values);
    if (!editDirection(dir, [&](QEL_NurbsCurveBase& c) { return c.insertKnots(used, tolerance, additive); }))
        return false;
    values.Vector().swap(used.Vector());
    return true;
}

bool QEL_NurbsSurfaceBase::raiseKnotMultiplicity(QEL_ParamDirection dir, size_t knotIndex, size_t count)
{
    if (!isDirection(dir))
        return false;
    QEL_KnotVector const& kv = m_knots[dir];
    const size_t p = kv.getDegree();
    // With count below p, the sum m + count further down cannot wrap around. For degree 3 and a
    // knot of multiplicity 2, a count of 1 gives 3 and passes, while a count of 2 gives 4 and is
    // refused.
    if (count >= p || !kv.isValid(false))
        return false;
    const size_t m = kv.getKnotMultiplicity(knotIndex);
    if (m == QEL_KnotVector::NO_INDEX || m + count > p)
        return false;
    return editDirection(dir, [&](QEL_NurbsCurveBase& c) { return c.raiseKnotMultiplicity(knotIndex, count, false); });
}

bool QEL_NurbsSurfaceBase::incrementDegree(QEL_ParamDirection dir)
{
    // A surface already at MAX_DEGREE fails here, whereas raiseDegree to the degree it already has
    // succeeds without an edit.
    if (!isDirection(dir) || !isValid() || m_knots[dir].getDegree() >= QEL_KnotVector::MAX_DEGREE)
        return false;
    return editDirection(dir, [](QEL_NurbsCurveBase& c) { return c.incrementDegree(); });
}

bool QEL_NurbsSurfaceBase::raiseDegree(QEL_ParamDirection dir, size_t degree)
{
    if (!isDirection(dir) || !isValid() || degree > QEL_KnotVector::MAX_DEGREE)
        return false;
    // Asking for the present degree or a lower one counts as done: a direction of degree 3 raised
    // to 2 keeps degree 3 and the call returns true. Lowering is left to reduceDegree.
    if (degree <= m_knots[dir].getDegree())
        return true;
    return editDirection(dir, [&](QEL_NurbsCurveBase& c) { return c.raiseDegree(degree); });
}

bool QEL_NurbsSurfaceBase::reduceDegree(QEL_ParamDirection dir, size_t degree, bool keepKnots,
                                        QEL_ApproxUtils::Weight const& weight)
{
    // Accepted degrees run from 1 to the present one. For a cubic direction, 0 and 4 are refused,
    // 3 returns true with nothing changed, and 1 or 2 go to the curve.
    if (!isDirection(dir) || !isValid() || degree < 1 || degree > m_knots[dir].getDegree())
        return false;
    if (degree == m_knots[dir].getDegree())
        return true;
    return editDirection(dir, [&](QEL_NurbsCurveBase& c) { return c.reduceDegree(degree, keepKnots, weight); });
}

bool QEL_NurbsSurfaceBase::convertToBezierSpan(QEL_ParamDirection dir, size_t span)
{
    // The order of the tests matters: dir must be usable as an index before the knots are looked
    // at, and the knots must be valid before a span is asked for.
    if (!isDirection(dir) || !m_knots[dir].isValid(false) || !m_knots[dir].getSpan(span).isValid())
        return false;
    return editDirection(dir, [&](QEL_NurbsCurveBase& c) { return c.convertToBezierSpan(span); });
}

// Exchanges net, layout and knots instead of copying them, so the old net goes to work and lives
// as long as work does. The dimension is not exchanged, so both objects must have the same one, as
// a copy of this surface does. Both are touched because each now holds other data than before.
void QEL_NurbsSurfaceBase::takeContents(QEL_NurbsSurfaceBase& work)
{
    std::swap(m_net, work.m_net);
    std::swap(m_capacity, work.m_capacity);
    std::swap(m_stride, work.m_stride);
    std::swap(m_rational, work.m_rational);
    m_knots[0].swap(work.m_knots[0]);
    m_knots[1].swap(work.m_knots[1]);
    touch();
    work.touch();
}

// Both directions run on a copy, which the surface takes only when both succeeded.
template <class First, class Second>
bool QEL_NurbsSurfaceBase::editBothDirections(First const& first, Second const& second)
{
    QEL_NurbsSurfaceBase work(*this);
    // The comparison right after copying catches a copy that did not come out like its source.
    // second sees the result of first, and if it fails, the half-done work is discarded with the
    // copy.
    if (!work.isCompatible(*this, false) || !first(work) || !second(work))
        return false;
    takeContents(work);
    return true;
}

bool QEL_NurbsSurfaceBase::convertToBezierPatch(size_t spanU, size_t spanV)
{
    // The direction of the lower degree first; u first on equal degrees.
    auto u = [&](QEL_NurbsSurfaceBase& s) { return s.convertToBezierSpan(QEL_PARAM_U, spanU); };
    auto v = [&](QEL_NurbsSurfaceBase& s) { return s.convertToBezierSpan(QEL_PARAM_V, spanV); };
    // With degree 3 in u and 2 in v, v is converted first. Each lambda carries its own direction
    // and span, so swapping the arguments changes nothing but the order.
    if (m_knots[0].getDegree() > m_knots[1].getDegree())
        return editBothDirections(v, u);
    return editBothDirections(u, v);
}

// Computes the Bezier net without changing the surface. True with a null net means that no knot
// had to be added; true with a net hands the caller a block it then owns. On false the net is
// null, and added tells whether knots were already planned, which convertToPiecewiseBezierSurface
// uses.
bool QEL_NurbsSurfaceBase::bezierNet(QEL_KnotVector (&refined)[2], size_t (&added)[2], double*& net) const
{
    net = nullptr;
    added[0] = added[1] = 0;
    // Clamped at all four ends, only inner knots are raised: one refinement of the net per direction.
    if (!hasNetStorage() || !m_knots[0].isValid(false) || !m_knots[1].isValid(false) ||
        !m_knots[0].isClampedKnotVector(QEL_CURVE_BOTH_ENDS) || !m_knots[1].isClampedKnotVector(QEL_CURVE_BOTH_ENDS) ||
        !qel_detail::piecewiseBezierKnots(m_knots[0], refined[0], added[0]) ||
        !qel_detail::piecewiseBezierKnots(m_knots[1], refined[1], added[1]))
        return false;
    // As the direction edits do it: the direction of the lower degree first, u on equal ones.
    const size_t first = m_knots[0].getDegree() > m_knots[1].getDegree() ? 1 : 0;
    size_t counts[2] = {m_knots[0].getControlPointCount(), m_knots[1].getControlPointCount()};
    for (size_t d : {first, 1 - first}) {
        if (added[d] == 0)
            continue;
        // The first refinement reads m_net, the second reads the block made by the first. That
        // block is freed only after it has been read, and m_net is never freed here; on the first
        // pass net is null and std::free does nothing.
        double* next = refinedNet(d, refined[d], net ? net : m_net, counts[0], counts[1]);
        std::free(net);
        net = next;
        if (!net)
            return false;
        // The second pass must see the net as the first one left it. A degree 2 direction with 5
        // control points and 2 simple inner knots gains 2 knots and goes on with 7 control points.
        counts[d] += added[d];
    }
    return true;
}

// The returned block belongs to the caller, keeps the stride of the surface's own net and is
// released with std::free. knots is written only on success.
double* QEL_NurbsSurfaceBase::getPiecewiseBezierNet(QEL_KnotVector (&knots)[2]) const
{
    QEL_KnotVector refined[2];
    size_t added[2];
    double* net = nullptr;
    if (!bezierNet(refined, added, net))
        return nullptr;
    for (size_t d = 0; d < 2; ++d) {
        if (added[d] == 0)
            refined[d] = m_knots[d];
        // The knots must match the net built for them in number; this also catches a copy of
        // m_knots that came out short.
        if (refined[d].getKnotCount() != m_knots[d].getKnotCount() + added[d]) {
            std::free(net);
            return nullptr;
        }
    }
    if (!net) {
        // Already in Bezier form: a copy of the net.
        net = qel_detail::newDoubleBlock(netSize());
        if (!net)
            return nullptr;
        std::memcpy(net, m_net, netSize() * sizeof(double));
    }
    knots[0].swap(refined[0]);
    knots[1].swap(refined[1]);
    return net;
}

bool QEL_NurbsSurfaceBase::convertToPiecewiseBezierSurface()
{
    QEL_KnotVector refined[2];
    size_t added[2];
    double* net = nullptr;
    if (bezierNet(refined, added, net)) {
        // With a null net the surface is already piecewise Bezier and stays as it is. A null knot
        // pointer marks a direction in which nothing was added.
        if (net)
            takeRefinement(net, added[0] ? &refined[0] : nullptr, added[1] ? &refined[1] : nullptr);
        return true;
    }
    // Knots were planned but no refined net came out, so the call fails instead of trying the
    // longer route. With nothing planned, for example when an end is not clamped, the curve route
    // below does the work.
    if (added[0] + added[1] > 0 && !net)
        return false;
    // dir is captured by value because the returned lambda outlives the call that made it.
    auto convert = [](QEL_ParamDirection dir) {
        return [dir](QEL_NurbsSurfaceBase& s) {
            return s.editDirection(dir, [](QEL_NurbsCurveBase& c) { return c.convertToPiecewiseBezierCurve(); });
        };
    };
    if (m_knots[0].getDegree() > m_knots[1].getDegree())
        return editBothDirections(convert(QEL_PARAM_V), convert(QEL_PARAM_U));
    return editBothDirections(convert(QEL_PARAM_U), convert(QEL_PARAM_V));
}

bool QEL_NurbsSurfaceBase::convertToClamped(QEL_ParamDirection dir, QEL_CurveSide side)
{
    // Calls itself once per direction on the copy, so either both directions are converted or the
    // surface is unchanged.
    if (dir == QEL_PARAM_BOTH)
        return editBothDirections([&](QEL_NurbsSurfaceBase& s) { return s.convertToClamped(QEL_PARAM_U, side); },
                                  [&](QEL_NurbsSurfaceBase& s) { return s.convertToClamped(QEL_PARAM_V, side); });
    if (!isValid())
        return false;
    return editDirection(dir, [&](QEL_NurbsCurveBase& c) { return c.convertToClamped(side); });
}

bool QEL_NurbsSurfaceBase::removeArtificialDiscontinuities(QEL_ParamDirection dir)
{
    return editDirection(dir, [](QEL_NurbsCurveBase& c) { return c.removeArtificialDiscontinuities(); });
}

size_t QEL_NurbsSurfaceBase::removeControlPointRow(QEL_ParamDirection dir, size_t index)
{
    if (!isDirection(dir) || index >= m_knots[dir].getControlPointCount() || !m_knots[dir].isValid(false))
        return 0;
    size_t count = 0;
    // A count is reported only when the surface really changed.
    const bool changed = editDirection(dir, [&](QEL_NurbsCurveBase& c) {
        // A count of 0 makes editDirection skip the write-back. If the write-back itself fails,
        // count is already set but changed is false, so the caller gets 0.
        count = c.removeControlPoint(index);
        return count != 0;
    });
    return changed ? count : 0;
}

size_t QEL_NurbsSurfaceBase::removeControlPointRows(QEL_ParamDirection dir, QEL_ListOfSizeType const& indices)
{
    if (!isDirection(dir) || !m_knots[dir].isValid(false))
        return 0;
    size_t count = 0;
    // The whole list goes to the curve in one call, so the surface is written back once, however
    // many rows are removed.
    const bool changed = editDirection(dir, [&](QEL_NurbsCurveBase& c) {
        count = c.removeControlPoints(indices);
        return count != 0;
    });
    return changed ? count : 0;
}

bool QEL_NurbsSurfaceBase::reduceSeamContinuity(QEL_ParamDirection dir, int continuity)
{
    const int s = getSeamContinuity(dir, SEAM_TOLERANCE);
    // Continuity can only be lowered. With s = 2, asking for 1 runs the edit, 2 returns true at
    // once and 3 returns false. At s = 0 a lower request also returns true with the surface
    // unchanged.
    if (s < continuity)
        return false;
    if (s == continuity || s == 0)
        return true;
    return editDirection(dir, [&](QEL_NurbsCurveBase& c) { return c.reduceSeamContinuity(continuity); });
}

bool QEL_NurbsSurfaceBase::trim(QEL_ParamDirection dir, QEL_Interval const& range)
{
    if (!isDirection(dir) || !isValid() || !range.isValid() || range.isCollapsed())
        return false;
    const QEL_Interval domain = m_knots[dir].getDomain();
    // With a domain from 0 to 1, a range from 0.2 to 0.8 is trimmed, 0 to 1 returns true without
    // an edit, and 0.5 to 1.5 is refused, since growing is left to extend.
    if (!domain.contains(range, false))
        return false;
    if (range == domain)
        return true;
    return editDirection(dir, [&](QEL_NurbsCurveBase& c) { return c.trim(range); });
}

bool QEL_NurbsSurfaceBase::extend(QEL_ParamDirection dir, QEL_Interval const& range)
{
    if (!isDirection(dir) || !isValid() || !range.isValid() || range.isCollapsed())
        return false;
    const QEL_Interval domain = m_knots[dir].getDomain();
    // The test of trim the other way round: for a domain from 0 to 1, a range from -0.5 to 1 is
    // accepted, while 0.2 to 2 is refused because it would cut off the start.
    if (!range.contains(domain, false))
        return false;
    if (range == domain)
        return true;
    return editDirection(dir, [&](QEL_NurbsCurveBase& c) { return c.extend(range); });
}

// Cuts the direction curve at t and builds each piece from one half. The pieces must be two
// distinct objects other than this one, as they are written while this surface's knots and counts
// are still read. lower is filled before upper, so after a false return neither piece should be
// relied on.
bool QEL_NurbsSurfaceBase::split(QEL_ParamDirection dir, double t, QEL_NurbsSurfaceBase& lower,
                                 QEL_NurbsSurfaceBase& upper, double tolerance) const
{
    if (!isDirection(dir) || !isValid() || !m_knots[dir].getDomain().contains(t, true) ||
        lower.m_dimension != m_dimension || upper.m_dimension != m_dimension || &lower == this || &upper == this ||
        &lower == &upper)
        return false;
    const size_t d = static_cast<size_t>(dir);
    const size_t o = 1 - d;
    QEL_NurbsCurveBase curve(0);
    if (!getDirectionCurve(dir, curve))
        return false;
    QEL_NurbsCurveBase left(curve.getDimension());
    QEL_NurbsCurveBase right(curve.getDimension());
    if (!curve.split(t, left, right, tolerance) || !lower.setRational(m_rational) || !upper.setRational(m_rational))
        return false;
    // Sizes the piece, sets the knots of the uncut direction, then lets setDirectionCurve store
    // the half. If the left half has 5 control points in u and the surface has 4 in v, lower
    // becomes 5 by 4.
    auto take = [&](QEL_NurbsSurfaceBase& piece, QEL_NurbsCurveBase const& c) {
        const size_t p[2] = {d == 0 ? c.getDegree() : m_knots[0].getDegree(),
                             d == 1 ? c.getDegree() : m_knots[1].getDegree()};
        const size_t n[2] = {d == 0 ? c.getControlPointCount() : m_knots[0].getControlPointCount(),
                             d == 1 ? c.getControlPointCount() : m_knots[1].getControlPointCount()};
        if (!piece.changeCharacteristics(p[0], p[1], n[0], n[1]))
            return false;
        // Copied into a local and checked by count first, so a short copy does not reach the
        // piece.
        QEL_KnotVector other(m_knots[o]);
        if (other.getKnotCount() != m_knots[o].getKnotCount())
            return false;
        piece.m_knots[o].swap(other);
        piece.touch();
        return piece.setDirectionCurve(dir, c);
    };
    return take(lower, left) && take(upper, right);
}

bool QEL_NurbsSurfaceBase::shiftSeam(QEL_ParamDirection dir, int shift, double tolerance)
{
    if (shift == 0)
        return true;
    // A negative seam continuity alone does not rule out a shift: a direction that is clamped at
    // both ends and closed within the tolerance qualifies too.
    if (getSeamContinuity(dir, tolerance) < 0 && !(isClamped(dir, QEL_CURVE_BOTH_ENDS) && isClosed(dir, tolerance)))
        return false;
    return editDirection(dir, [&](QEL_NurbsCurveBase& c) { return c.shiftSeam(shift, tolerance); });
}

bool QEL_NurbsSurfaceBase::shiftSeam(QEL_ParamDirection dir, double t, bool noInsertion, double relativeTolerance,
                                     double tolerance)
{
    if (!isDirection(dir) || !m_knots[dir].getDomain().contains(t, false))
        return false;
    const QEL_Interval domain = m_knots[dir].getDomain();
    // On a closed direction both ends are the seam, so there is nothing to shift. This is answered
    // before closure is tested, so an open direction also gets true here.
    if (t == domain[0] || t == domain[1])
        return true;
    if (getSeamContinuity(dir, tolerance) < 0 && !(isClamped(dir, QEL_CURVE_BOTH_ENDS) && isClosed(dir, tolerance)))
        return false;
    if (!noInsertion) {
        QEL_KnotVector const& kv = m_knots[dir];
        const size_t a = kv.getPrevKnotIndex(t, false);
        const size_t b = kv.getNextKnotIndex(t, false);
        if (a != QEL_KnotVector::NO_INDEX && b != QEL_KnotVector::NO_INDEX && b == a + 1) {
            // r is the place of t between its neighbouring knots. For knots 0.2 and 0.4 and t =
            // 0.25, r is 0.25, and with a relative tolerance of 0.01 a knot is inserted. Nearer to
            // a knot than the tolerance none is, which avoids a nearly empty span.
            const double r = (t - kv.getKnotValue(a)) / (kv.getKnotValue(b) - kv.getKnotValue(a));
            if (relativeTolerance < r && r < 1.0 - relativeTolerance)
                insertKnot(dir, t, 1, 1.1920928955078125e-7, false);
        }
    }
    QEL_KnotVector const& kv = m_knots[dir];
    const size_t k = kv.getKnotIndex(t);
    const size_t p = kv.getDegree();
    // K[p - 1] starts the domain, so k - (p - 1) counts knots from the present seam: degree 3 and
    // k = 5 give a shift of 3. Without a knot at t strictly between the domain ends, the call
    // returns true and shifts nothing.
    if (k != QEL_KnotVector::NO_INDEX && p - 1 < k && k < kv.getControlPointCount() - 1)
        return shiftSeam(dir, static_cast<int>(k - (p - 1)), tolerance);
    return true;
}
