#include "qel/nurbs/NurbsCurveBase.h"

#include "qel/nurbs/detail/DoubleBlock.h"
#include "qel/nurbs/detail/KnotInsertionSteps.h"
#include "qel/nurbs/detail/KnotRefinement.h"

#include <cstdlib>
#include <vector>

// Many knots in one pass: the runs of a list are decided on the knots alone and the points are
// computed once, on the final knots. A run that needs the points themselves (clamping at a domain
// end, the periodic copies of a closed curve) goes the single road on a copy, after the runs
// before it have been refined into that copy.

bool QEL_NurbsCurveBase::installRefinement(QEL_NurbsCurveBase const& source, QEL_KnotVector& refined)
{
    const size_t p = source.getDegree();
    const size_t n = source.getControlPointCount();
    const size_t count = refined.getControlPointCount();
    const size_t S = source.m_stride;
    if (refined.getDegree() != p || count < n || source.m_dimension != m_dimension || !source.hasPointStorage())
        return false;
    double* points = qel_detail::newDoubleBlock(count * S);
    if (!points)
        return false;
    qel_detail::refineControlPoints(p, S, source.m_knots.getKnot(0), n, source.m_cp, refined.getKnot(0), count - n,
                                    points);
    std::free(m_cp);
    m_cp = points;
    m_cpCapacity = count * S;
    m_stride = S;
    m_rational = source.m_rational;
    m_knots.swap(refined);
    m_spanHint = 0;
    resetDerivativeCache();
    return true;
}

bool QEL_NurbsCurveBase::insertKnots(QEL_ListOfDouble& values, double tolerance, bool additive)
{
    if (values.size() == 0)
        return true;
    if (!isInsertable())
        return false;
    qel_detail::KnotListRefinement runs(values.Vector(), qel_detail::knotSnapTolerance(tolerance), additive);
    const size_t bound = runs.bound(getKnotCount(), getDegree());
    QEL_KnotVector plan;
    if (!plan.reserveKnots(bound))
        return false;
    plan = m_knots;
    // The curve itself changes only at the end; a run on the single road works on this copy.
    QEL_NurbsCurveBase work(m_dimension);
    QEL_NurbsCurveBase const* source = this;
    bool valid = true;
    for (;;) {
        const auto outcome = valid ? runs.plan(plan) : qel_detail::KnotListRefinement::REFUSED;
        if (outcome == qel_detail::KnotListRefinement::REFUSED)
            return false;
        if (outcome == qel_detail::KnotListRefinement::DONE)
            break;
        if (source == this && !copyInto(work))
            return false;
        if (plan.getKnotCount() != work.getKnotCount() && !work.installRefinement(*source, plan))
            return false;
        source = &work;
        double t = runs.runValue();
        if (!work.insertKnot(t, runs.runLength(), tolerance, additive) || !plan.reserveKnots(bound))
            return false;
        plan = work.m_knots;
        valid = plan.isValidKept();
        runs.take(t);
    }
    QEL_NurbsCurveBase& target = source == this ? *this : work;
    if (plan.getKnotCount() != source->getKnotCount() && !target.installRefinement(*source, plan))
        return false;
    if (source != this)
        takeContents(work);
    if (!runs.used().empty())
        values.Vector().swap(runs.used());
    return true;
}
