#include "qel/nurbs/NurbsCurveBase.h"

#include "qel/math/Unset.h"
#include "qel/nurbs/detail/DoubleBlock.h"
#include "qel/nurbs/detail/KnotInsertionSteps.h"
#include "qel/nurbs/detail/KnotRefinement.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

// Many knots in one pass. The values of a list are taken in turn on the knots alone, each run
// deciding exactly as a single insertion would on the curve refined so far (snapping, the
// multiplicity limits, the split at p+1), and the points are computed once, on the final knots. A
// run that needs the points themselves (clamping at a domain end, the periodic copies of a closed
// curve) goes the single road on a copy, after the runs before it have been refined into it.

namespace {

enum class RunPlan { REFUSED, PLANNED, SINGLE };

// One run of c equal values t on the knots plan (which pass isValid(true)): the knots a single
// insertion inside the domain would splice are spliced, t receives the value used.
RunPlan planRun(QEL_KnotVector& plan, double& t, size_t c, double tol, bool additive)
{
    const qel_detail::KnotLookup lookup(plan);
    const size_t p = lookup.p;
    double value = t;
    size_t e = 0;
    size_t k = 0;
    if (!lookup.locate(value, tol, e, k))
        return RunPlan::REFUSED;
    const qel_detail::InsertionRequest request(lookup, value, e, c, additive);
    const size_t r1 = request.boehmCopies;
    if (r1 < 1) {
        t = value;
        return request.acceptable ? RunPlan::PLANNED : RunPlan::REFUSED;
    }
    if (!request.acceptable)
        return RunPlan::REFUSED;
    const double L = lookup.domain().getLength();
    if (request.atStart || request.atEnd || value - L > lookup.K[0] || value + L < lookup.K[lookup.count - 1])
        return RunPlan::SINGLE;
    if (value == QEL_UNSET)
        return RunPlan::REFUSED;
    // The Boehm step stops at multiplicity p; the points are left to the refinement.
    const size_t s = lookup.K[k - 1] == value ? lookup.multiplicity(k - 1) : 0;
    const size_t r2 = s > p ? 0 : std::min(r1, p - s);
    if (r2 > 0 && !plan.spliceKnots(k, r2, value))
        return RunPlan::REFUSED;
    if (request.multiplicity > p) {
        const qel_detail::KnotLookup after(plan);
        if (after.valueMultiplicity(value) == p) {
            const size_t j = plan.getPrevKnotIndex(value, false);
            // As the single insertion, a refused last copy leaves the knot at multiplicity p.
            if (j != QEL_KnotVector::NO_INDEX && j + 1 < after.n)
                plan.spliceKnots(j + 1, 1, value);
        }
    }
    t = value;
    return RunPlan::PLANNED;
}

} // namespace

bool QEL_NurbsCurveBase::installRefinement(QEL_NurbsCurveBase const& source, QEL_KnotVector& refined)
{
    const size_t p = source.getDegree();
    const size_t n = source.getControlPointCount();
    const size_t count = refined.getControlPointCount();
    const size_t S = source.m_stride;
    if (refined.getDegree() != p || count < n || source.m_dimension != m_dimension || !source.hasPointStorage())
        return false;
    double* points = nullptr;
    size_t capacity = 0;
    if (!qel_detail::growDoubleBlock(points, capacity, count * S))
        return false;
    qel_detail::refineControlPoints(p, S, source.m_knots.getKnot(0), n, source.m_cp, refined.getKnot(0), count - n,
                                    points);
    std::free(m_cp);
    m_cp = points;
    m_cpCapacity = capacity;
    m_stride = S;
    m_rational = source.m_rational;
    m_knots.swap(refined);
    m_spanHint = 0;
    resetDerivativeCache();
    return true;
}

bool QEL_NurbsCurveBase::insertKnots(QEL_ListOfDouble& values, double tolerance, bool additive)
{
    const size_t size = values.size();
    if (size == 0)
        return true;
    std::vector<double> const& given = values.Vector();
    if (!isInsertable())
        return false;
    const double tol = knotSnapTolerance(tolerance);
    const size_t p = getDegree();
    // Room for the most that every run can add: its length, p + 1 at most.
    size_t bound = getKnotCount();
    for (size_t i = 0; i < size;) {
        size_t end = i + 1;
        while (end < size && given[end] == given[i])
            ++end;
        bound += std::min(end - i, p + 1);
        i = end;
    }
    QEL_KnotVector plan;
    if (!plan.reserveKnots(bound))
        return false;
    plan = m_knots;
    // The curve itself changes only at the end; a run on the single road works on this copy.
    QEL_NurbsCurveBase work(m_dimension);
    QEL_NurbsCurveBase const* source = this;
    bool valid = true;
    std::vector<double> used;
    for (size_t i = 0; i < size;) {
        size_t end = i + 1;
        while (end < size && given[end] == given[i])
            ++end;
        double t = given[i];
        const RunPlan road = valid ? planRun(plan, t, end - i, tol, additive) : RunPlan::REFUSED;
        if (road == RunPlan::REFUSED)
            return false;
        if (road == RunPlan::SINGLE) {
            if (source == this && !copyInto(work))
                return false;
            if (plan.getKnotCount() != work.getKnotCount() && !work.installRefinement(*source, plan))
                return false;
            source = &work;
            t = given[i];
            if (!work.insertKnot(t, end - i, tolerance, additive) || !plan.reserveKnots(bound))
                return false;
            plan = work.m_knots;
            valid = plan.isValid(true);
        }
        if (t != given[i]) {
            if (used.empty())
                used = given;
            std::fill(used.begin() + static_cast<std::ptrdiff_t>(i), used.begin() + static_cast<std::ptrdiff_t>(end), t);
        }
        i = end;
    }
    QEL_NurbsCurveBase& target = source == this ? *this : work;
    if (plan.getKnotCount() != source->getKnotCount() && !target.installRefinement(*source, plan))
        return false;
    if (source != this)
        takeContents(work);
    if (!used.empty())
        values.Vector().swap(used);
    return true;
}
