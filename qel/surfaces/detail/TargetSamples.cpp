/*
 * Keeps a list of solutions parallel to the list of rail samples: the list is filled from the
 * middle, gains samples where solving starts, stops or changes target, and is read for start
 * values in between. Solving is a callback, and its success or failure steers the bisections. A
 * sample and its solution share one position, so an insertion has to reach both lists and the
 * caller's own. Two angle helpers at the end work apart from the lists.
 */
#include "qel/surfaces/detail/TargetSamples.h"

#include <cmath>

namespace qel_detail {

namespace {
constexpr double PI = 3.14159265358979323846;
constexpr double SAMPLE_TOLERANCE = 1.490116119385e-8;
// The bisections stop at a thousandth of the sample spacing.
constexpr double STOP_FRACTION = 0.001;

QEL_2dPoint lerp(QEL_2dPoint const& a, QEL_2dPoint const& b, double wa, double wb)
{
    return QEL_2dPoint(wa * a[0] + wb * b[0], wa * a[1] + wb * b[1]);
}

void insertSample(QEL_ListOfDouble& samples, std::vector<TargetSolution>& solutions, std::size_t position,
                  double t, TargetSolution const& s, SampleInserter const& insert)
{
    // The caller's lists are extended first, while samples still has its old length.
    insert(position, t);
    samples.InsertAt(position, t);
    if (position <= solutions.size())
        solutions.insert(solutions.begin() + static_cast<std::ptrdiff_t>(position), s);
}

std::size_t firstSolved(TargetKind const& kind, std::vector<TargetSolution> const& solutions, std::size_t from)
{
    std::size_t i = from;
    while (i < solutions.size() && !kind.isSolved(solutions[i]))
        ++i;
    return i;
}

std::size_t firstUnsolved(TargetKind const& kind, std::vector<TargetSolution> const& solutions, std::size_t from)
{
    std::size_t i = from;
    while (i < solutions.size() && kind.isSolved(solutions[i]))
        ++i;
    return i;
}
} // namespace

bool TargetKind::isSolved(TargetSolution const& s) const
{
    if (!isSetPoint(s.data))
        return false;
    if (surfaces)
        return s.index != TARGET_NO_INDEX && isSetPoint(s.uv);
    return s.parameter != QEL_UNSET;
}

void solveOutward(QEL_ListOfDouble const& samples, std::vector<TargetSolution>& solutions,
                  TargetSolver const& solve)
{
    const std::size_t n = samples.size();
    solutions.assign(n, TargetSolution());
    if (n == 0)
        return;
    const std::size_t middle = n / 2;
    // With five samples the order is 2, 3, 4, 1, 0. After the middle one, each starts from a copy
    // of its neighbour's solution, so a failure hands unsolved start values to the next sample.
    for (std::size_t i = middle; i < n; ++i) {
        if (i > middle)
            solutions[i] = solutions[i - 1];
        solve(samples[i], solutions[i], false);
    }
    for (std::size_t i = middle; i-- > 0;) {
        solutions[i] = solutions[i + 1];
        solve(samples[i], solutions[i], false);
    }
}

void bisect(double& a, double& b, double stop, bool movesUpper, TargetSolution& good, TargetSolver const& solve)
{
    // The bound guards against a stop length that rounding cannot reach.
    for (int step = 0; step < 64 && b - a > stop; ++step) {
        const double m = 0.5 * (a + b);
        TargetSolution work = good;
        const bool solved = solve(m, work, true);
        if (solved)
            good = work;
        // The solved end stays solved and the other end stays unsolved. On [0, 8], solvable from 5
        // upwards and with movesUpper true, 4 fails and moves a, then 6 and 5 succeed and move b.
        if (solved == movesUpper)
            b = m;
        else
            a = m;
    }
}

void refineSamples(TargetKind const& kind, QEL_ListOfDouble& samples, std::vector<TargetSolution>& solutions,
                   TargetSolver const& solve, SampleInserter const& insert, bool strictInsert)
{
    if (solutions.size() != samples.size())
        return;
    std::size_t k = firstSolved(kind, solutions, 0);
    const std::size_t n0 = solutions.size();
    if (k == n0)
        return;
    if (k > 0) {
        double a = samples[k - 1];
        double b = samples[k];
        TargetSolution good = solutions[k];
        // Ten halvings reach the stop length, since 1/1024 is below a thousandth.
        bisect(a, b, STOP_FRACTION * (b - a), true, good, solve);
        // Without a success b still equals samples[k], and strictInsert then avoids a second
        // sample at that parameter.
        if (!strictInsert || b < samples[k]) {
            insertSample(samples, solutions, k, b, good, insert);
        }
    }
    const std::size_t e = firstUnsolved(kind, solutions, k);
    if (e > 0 && e < solutions.size()) {
        double a = samples[e - 1];
        double b = samples[e];
        TargetSolution good = solutions[e - 1];
        bisect(a, b, STOP_FRACTION * (b - a), false, good, solve);
        if (!strictInsert || samples[e - 1] < a)
            insertSample(samples, solutions, e, a, good, insert);
    }
    if (!kind.surfaces)
        return;
    for (std::size_t i = 1; i < solutions.size(); ++i) {
        // These references go stale once insertSample grows the vector, so good copies the earlier
        // solution and the second bisection reads solutions[i + 1] afresh.
        TargetSolution const& earlier = solutions[i - 1];
        TargetSolution const& later = solutions[i];
        if (!kind.isSolved(earlier) || !kind.isSolved(later) || earlier.index == later.index)
            continue;
        double a = samples[i - 1];
        double b = samples[i];
        const double stop = STOP_FRACTION * (b - a);
        TargetSolution good = earlier;
        bisect(a, b, stop, false, good, solve);
        insertSample(samples, solutions, i, a, good, insert);
        // From the last parameter on the earlier target to the later sample, now at i + 1.
        double a2 = a;
        double b2 = samples[i + 1];
        TargetSolution good2 = solutions[i + 1];
        bisect(a2, b2, stop, true, good2, solve);
        insertSample(samples, solutions, i + 1, b2, good2, insert);
        // The former later sample now sits at i + 2. With the loop's own step the next pair is
        // that sample and its successor, so the change just refined is not refined again.
        i += 2;
    }
}

bool initialSolution(TargetKind const& kind, QEL_ListOfDouble const& samples,
                     std::vector<TargetSolution> const& solutions, double t, TargetSolution& out)
{
    const std::size_t n = samples.size();
    if (n < 2)
        return false;
    if (!std::isfinite(t))
        return true;
    auto solved = [&](std::size_t i) { return i < solutions.size() && kind.isSolved(solutions[i]); };
    for (std::size_t i = 0; i < n; ++i) {
        // A hit on an unsolved sample ends the search with out untouched, rather than blending its
        // neighbours.
        if (std::fabs(samples[i] - t) <= SAMPLE_TOLERANCE) {
            if (solved(i))
                out = solutions[i];
            return true;
        }
        if (samples[i] <= t)
            continue;
        if (i == 0)
            return true;
        const std::size_t j = i - 1;
        if (solved(i) && solved(j)) {
            TargetSolution const& p = solutions[j];
            TargetSolution const& q = solutions[i];
            const double span = samples[i] - samples[j];
            // Touch parameters on two different surfaces cannot be blended. The negated test also
            // sends a NaN span here.
            if (!(span > 0.0) || (kind.surfaces && p.index != q.index)) {
                // Across two targets: the nearer sample, the later one on a tie.
                out = samples[i] - t > t - samples[j] ? p : q;
                return true;
            }
            // For samples 2 and 6 and t = 3, wj is 0.75 and wi is 0.25.
            const double wj = (samples[i] - t) / span;
            const double wi = (t - samples[j]) / span;
            out = p;
            out.parameter = kind.surfaces ? p.parameter : wj * p.parameter + wi * q.parameter;
            if (kind.surfaces)
                out.uv = lerp(p.uv, q.uv, wj, wi);
            out.data = lerp(p.data, q.data, wj, wi);
        } else if (solved(j)) {
            out = solutions[j];
        } else if (solved(i)) {
            out = solutions[i];
        }
        return true;
    }
    return true;
}

double principalAngle(double angle)
{
    // The remainder lies in [-pi, pi], so 1.5 pi becomes -0.5 pi; only the lower bound itself has
    // to move, to pi.
    const double a = std::remainder(angle, 2.0 * PI);
    return a <= -PI ? a + 2.0 * PI : a;
}

bool withinQuarterTurn(double angle, double previous)
{
    // A missing angle fails, while a missing previous one accepts any finite angle that is set.
    if (!std::isfinite(angle) || angle == QEL_UNSET)
        return false;
    if (previous == QEL_UNSET || !std::isfinite(previous))
        return true;
    // The distance on the circle: a turn across the branch cut at pi is small.
    const double d = std::fmod(std::fabs(angle - previous), 2.0 * PI);
    // 3.1 and -3.1 differ by 6.2 but lie about 0.08 apart on the circle. Exactly a quarter turn
    // does not count as close.
    return std::fmin(d, 2.0 * PI - d) < 0.5 * PI;
}

} // namespace qel_detail
