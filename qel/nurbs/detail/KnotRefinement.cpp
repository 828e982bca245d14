#include "qel/nurbs/detail/KnotRefinement.h"

#include "qel/math/Unset.h"
#include "qel/nurbs/detail/KnotInsertionSteps.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace qel_detail {

namespace {

// lower = alpha * lower + beta * upper on n doubles, two at a time with both loads ahead of the
// stores, so that the compiler can keep the pair in one vector register.
void blend(double* lower, double const* upper, size_t n, double alpha, double beta)
{
    size_t c = 0;
    for (; c + 1 < n; c += 2) {
        const double a0 = lower[c], a1 = lower[c + 1];
        const double b0 = upper[c], b1 = upper[c + 1];
        lower[c] = alpha * a0 + beta * b0;
        lower[c + 1] = alpha * a1 + beta * b1;
    }
    if (c < n)
        lower[c] = alpha * lower[c] + beta * upper[c];
}

// The refinement on points made of `lines` blocks of S doubles: point i's block of line r lies at
// r * from + i * S in the input and at r * to + i * S in the output. The knot arithmetic is done
// once per point, the blocks follow it.
void refineLines(size_t p, size_t S, size_t lines, size_t from, size_t to, const double* knots, size_t count,
                 const double* points, const double* refined, size_t added, double* out)
{
    auto P = [points, S](size_t i) { return points + i * S; };
    auto Q = [out, S](size_t i) { return out + i * S; };
    auto copy = [&](double* a, size_t aStep, double const* b, size_t bStep) {
        // A call pays for itself only on long blocks (whole rows of a net).
        for (size_t r = 0; r < lines; ++r, a += aStep, b += bStep) {
            if (S >= 16) {
                std::memcpy(a, b, S * sizeof(double));
                continue;
            }
            for (size_t c = 0; c < S; ++c)
                a[c] = b[c];
        }
    };
    if (added == 0) {
        copy(out, to, points, from);
        for (size_t i = 1; i < count; ++i)
            copy(Q(i), to, P(i), from);
        return;
    }
    // Indices below are those of the full knot vectors, whose knot i is stored at i - 1.
    auto u = [knots](size_t i) { return knots[i - 1]; };
    auto v = [refined](size_t i) { return refined[i - 1]; };
    // The span of the lowest added knot: where the two lists first differ.
    size_t a = p;
    while (refined[a] == knots[a])
        ++a;
    // The points below the first changed one and the last point keep their values.
    for (size_t i = 0; i <= a - p; ++i)
        copy(Q(i), to, P(i), from);
    size_t i = count + p - 1;
    size_t k = i + added;
    copy(Q(count - 1 + added), to, P(count - 1), from);
    for (size_t left = added; left > 0; --left, --k) {
        // Old knots at or above the next added one bring their points down unchanged.
        while (i > a && u(i) >= v(k)) {
            copy(Q(k - p - 1), to, P(i - p - 1), from);
            --k;
            --i;
        }
        const double x = v(k);
        copy(Q(k - p - 1), to, Q(k - p), to);
        for (size_t l = 1; l <= p; ++l) {
            double* lower = Q(k - p + l - 1);
            double const* upper = Q(k - p + l);
            double alpha = v(k + l) - x;
            if (alpha == 0.0) {
                copy(lower, to, upper, to);
                continue;
            }
            alpha /= v(k + l) - u(i - p + l);
            const double beta = 1.0 - alpha;
            for (size_t r = 0; r < lines; ++r)
                blend(lower + r * to, upper + r * to, S, alpha, beta);
        }
    }
}

} // namespace

void refineControlPoints(size_t p, size_t S, const double* knots, size_t count, const double* points,
                         const double* refined, size_t added, double* out)
{
    refineLines(p, S, 1, 0, 0, knots, count, points, refined, added, out);
}

void refineNet(size_t direction, size_t degree, size_t stride, size_t lines, const double* knots, size_t count,
               const double* net, const double* refined, size_t added, double* out)
{
    if (direction == 0)
        refineLines(degree, lines * stride, 1, 0, 0, knots, count, net, refined, added, out);
    else
        refineLines(degree, stride, lines, count * stride, (count + added) * stride, knots, count, net, refined,
                    added, out);
}

bool piecewiseBezierKnots(QEL_KnotVector const& knots, QEL_KnotVector& refined, size_t& added)
{
    const size_t p = knots.getDegree();
    const size_t n = knots.getControlPointCount();
    double const* K = knots.getKnot(0);
    // The inner knots are K[p] .. K[n-2]; visit(start, end) sees each run [start, end), top down.
    auto eachInnerRun = [&](auto&& visit) {
        for (size_t end = n - 1; end > p;) {
            size_t start = end - 1;
            while (start > p && K[start - 1] == K[end - 1])
                --start;
            if (!visit(start, end))
                return false;
            end = start;
        }
        return true;
    };
    added = 0;
    eachInnerRun([&](size_t start, size_t end) {
        added += end - start < p ? p - (end - start) : 0;
        return true;
    });
    if (added == 0)
        return true;
    if (!refined.reserveKnots(knots.getKnotCount() + added))
        return false;
    refined = knots;
    // Top down, so that every index below a splice still addresses the knot it did.
    return refined.getKnotCount() == knots.getKnotCount() &&
           eachInnerRun([&](size_t start, size_t end) {
               return end - start >= p || refined.spliceKnots(end, p - (end - start), K[start]);
           });
}

namespace {

enum class RunPlan { REFUSED, PLANNED, SINGLE };

// One run of c equal values t on the knots plan (which pass isValid(true)): the knots a single
// insertion inside the domain would splice are spliced, t receives the value used.
RunPlan planRun(QEL_KnotVector& plan, double& t, size_t c, double tol, bool additive)
{
    const KnotLookup lookup(plan);
    const size_t p = lookup.p;
    double value = t;
    size_t e = 0;
    size_t k = 0;
    if (!lookup.locate(value, tol, e, k))
        return RunPlan::REFUSED;
    const InsertionRequest request(lookup, value, e, c, additive);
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
        const KnotLookup after(plan);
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

KnotListRefinement::KnotListRefinement(std::vector<double> const& values, double tol, bool additive)
    : m_values(values), m_tol(tol), m_additive(additive)
{
    findRunEnd();
}

void KnotListRefinement::findRunEnd()
{
    m_end = std::min(m_start + 1, m_values.size());
    while (m_end < m_values.size() && m_values[m_end] == m_values[m_start])
        ++m_end;
}

size_t KnotListRefinement::bound(size_t knotCount, size_t degree) const
{
    size_t total = knotCount;
    for (size_t i = 0; i < m_values.size();) {
        size_t end = i + 1;
        while (end < m_values.size() && m_values[end] == m_values[i])
            ++end;
        total += std::min(end - i, degree + 1);
        i = end;
    }
    return total;
}

void KnotListRefinement::record(double t)
{
    // Every entry of the run receives the value used, compared by the bits: a run of 0 and -0,
    // or a -0 snapped to a knot at 0, is written back as 0.
    for (size_t i = m_start; i < m_end; ++i) {
        if (std::memcmp(&t, &m_values[i], sizeof t) == 0)
            continue;
        if (m_used.empty())
            m_used = m_values;
        std::fill(m_used.begin() + static_cast<std::ptrdiff_t>(m_start),
                  m_used.begin() + static_cast<std::ptrdiff_t>(m_end), t);
        break;
    }
    m_start = m_end;
    findRunEnd();
}

void KnotListRefinement::take(double t) { record(t); }

bool KnotListRefinement::planAtOnce(QEL_KnotVector& plan)
{
    const size_t size = m_values.size();
    if (m_start != 0 || size < 2)
        return false;
    const KnotLookup lookup(plan);
    const size_t p = lookup.p;
    double const* K = lookup.K;
    // Strictly inside the domain (no NaN to sort), and the runs counted.
    size_t runs = 0;
    for (size_t i = 0; i < size; ++i) {
        const double v = m_values[i];
        if (!(K[p - 1] < v && v < K[lookup.n - 1]) || v == QEL_UNSET || v == QEL_UNSET_NEGATIVE)
            return false;
        if (i == 0 || v != m_values[i - 1])
            ++runs;
        else if (std::memcmp(&v, &m_values[i - 1], sizeof v) != 0)
            return false; // 0 and -0: the run is written back with its first entry
    }
    std::vector<double> sorted(m_values);
    std::sort(sorted.begin(), sorted.end());
    const double L = lookup.domain().getLength();
    // The wrap tests of a single insertion grow with the value: the extremes decide for all.
    if (sorted.back() - L > K[0] || sorted.front() + L < K[lookup.count - 1])
        return false;
    // No value within the snap distance of its neighbours, knots or values, in the final order:
    // those are the nearest span ends any of the single insertions could have seen. Equal values
    // must form one run of at most p.
    const double snap = std::max(m_tol, std::numeric_limits<double>::min());
    size_t j = p - 1;
    size_t groups = 0;
    for (size_t i = 0; i < size;) {
        const double v = sorted[i];
        size_t end = i + 1;
        while (end < size && sorted[end] == v)
            ++end;
        if (end - i > p)
            return false;
        while (K[j] <= v)
            ++j;
        const double below = i > 0 ? std::max(sorted[i - 1], K[j - 1]) : K[j - 1];
        const double above = end < size ? std::min(sorted[end], K[j]) : K[j];
        if (!(std::fabs(v - below) > snap && std::fabs(above - v) > snap))
            return false;
        ++groups;
        i = end;
    }
    if (groups != runs || !plan.mergeKnots(sorted.data(), size))
        return false;
    m_start = m_end = size;
    return true;
}

KnotListRefinement::Outcome KnotListRefinement::plan(QEL_KnotVector& plan)
{
    if (planAtOnce(plan))
        return DONE;
    while (m_start < m_values.size()) {
        double t = m_values[m_start];
        const RunPlan road = planRun(plan, t, m_end - m_start, m_tol, m_additive);
        if (road == RunPlan::REFUSED)
            return REFUSED;
        if (road == RunPlan::SINGLE)
            return SINGLE;
        record(t);
    }
    return DONE;
}

} // namespace qel_detail
