#include "qel/nurbs/KnotVector.h"

#include "qel/math/SimpleFunctions.h"
#include "qel/math/Unset.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

// Editing of the knot sequence alone; curves and surfaces adjust their control points themselves.
// Edits that change the knot count build the new knot list first and commit it in one step.

namespace {

constexpr double SEAM_PERIOD_TOLERANCE = 1.490116119385e-8;
constexpr double DEFAULT_KNOT_SNAP_TOLERANCE = 1.1920928955078125e-7;

} // namespace

bool QEL_KnotVector::changeCharacteristics(size_t degree, size_t count)
{
    m_validKept = false;
    if (degree < 1 || degree > MAX_DEGREE || count <= degree || count > SIZE_MAX / 16)
        return false;
    // Grow first, so that running out of memory leaves everything as it was.
    if (!allocateKnotCapacity(count + degree - 1))
        return false;
    m_degree = degree;
    m_count = count;
    return init();
}

bool QEL_KnotVector::acceptsKnots(const double* knots, size_t size) const
{
    if (size != getKnotCount())
        return false;
    if (size == 0)
        return true;
    const size_t p = m_degree;
    const size_t last = size - 1;
    for (size_t i = 1; i < size; ++i)
        if (!(knots[i] >= knots[i - 1]))
            return false;
    if (!(knots[p] > knots[0]) || !(knots[last] > knots[last - p]))
        return false;
    for (size_t j = 1; j + p + 3 <= size; ++j)
        if (!(knots[j + p + 1] > knots[j]))
            return false;
    return true;
}

bool QEL_KnotVector::setKnotValues(QEL_ListOfDouble const& knots)
{
    m_validKept = false;
    if (!acceptsKnots(knots.Vector().data(), knots.size()))
        return false;
    if (!knots.Vector().empty())
        std::memcpy(m_knots, knots.Vector().data(), knots.size() * sizeof(double));
    return true;
}

bool QEL_KnotVector::replaceKnots(size_t degree, std::vector<double> const& knots, bool check, bool cycle,
                                  int seamContinuity)
{
    m_validKept = false;
    if (knots.size() + 1 <= degree)
        return false;
    QEL_KnotVector work(*this);
    if (!work.changeCharacteristics(degree, knots.size() + 1 - degree))
        return false;
    if (check && !work.acceptsKnots(knots.data(), knots.size()))
        return false;
    std::memcpy(work.m_knots, knots.data(), knots.size() * sizeof(double));
    if (cycle && !work.cycleKnotVector(seamContinuity))
        return false;
    // Clamping or cycling can pile up end knots that were inner ones (after an end knot was
    // removed, say); such a result is refused rather than reported as a success.
    if (check && cycle && !work.acceptsKnots(work.m_knots, knots.size()))
        return false;
    swapContents(work);
    return true;
}

bool QEL_KnotVector::setKnotValue(size_t index, double value)
{
    m_validKept = false;
    const size_t count = getKnotCount();
    if (index >= count || std::isnan(value))
        return false;
    if (index > 0 && m_knots[index - 1] != QEL_UNSET && value < m_knots[index - 1])
        return false;
    if (index + 1 < count && m_knots[index + 1] != QEL_UNSET && value > m_knots[index + 1])
        return false;
    m_knots[index] = value;
    return true;
}

// Ends and seams.

bool QEL_KnotVector::clampKnotVector(QEL_CurveSide side)
{
    m_validKept = false;
    if (!isUsable())
        return false;
    const int which = static_cast<int>(side);
    if (which != 0 && which != 1 && which != -1)
        return true;
    const size_t p = m_degree;
    const size_t n = m_count;
    const bool start = which != 1;
    const bool end = which != 0;
    // Both values are checked before anything is written.
    if ((start && m_knots[p - 1] == QEL_UNSET) || (end && m_knots[n - 1] == QEL_UNSET))
        return false;
    if (start)
        for (size_t i = 0; i + 1 < p; ++i)
            m_knots[i] = m_knots[p - 1];
    if (end)
        for (size_t i = n; i <= lastIndex(); ++i)
            m_knots[i] = m_knots[n - 1];
    return true;
}

bool QEL_KnotVector::cycleKnotVector(int seamContinuity)
{
    m_validKept = false;
    if (!isUsable())
        return false;
    const size_t p = m_degree;
    const size_t n = m_count;
    const std::int64_t limit =
        std::min<std::int64_t>(static_cast<std::int64_t>(p) - 1, static_cast<std::int64_t>(n) - 4);
    const size_t c = static_cast<size_t>(std::max<std::int64_t>(0, std::min<std::int64_t>(seamContinuity, limit)));
    double* k = m_knots;
    const double start = k[p - 1];
    const double end = k[n - 1];
    const double period = end - start;
    for (size_t j = c; j + 1 < p; ++j)
        k[j] = start;
    // Going down, each knot repeats the one a period later, which is already in place.
    for (size_t j = c; j-- > 0;)
        k[j] = k[j + n - 1 - c] - period;
    for (size_t j = n; j + 1 + c < n + p; ++j)
        k[j] = end;
    for (size_t j = n + p - 1 - c; j <= n + p - 2; ++j)
        k[j] = k[j + 1 + c - n] + period;
    return true;
}

int QEL_KnotVector::getSupportedSeamContinuity() const
{
    if (!isValid(false))
        return -1;
    const size_t p = m_degree;
    const size_t n = m_count;
    const double* k = m_knots;
    const double start = k[p - 1];
    const double end = k[n - 1];
    size_t m = 1;
    for (size_t j = 1; j < p; ++j) {
        if (k[p - 1 - j] != start || k[n - 1 + j] != end)
            break;
        ++m;
    }
    const size_t shift = n - p + m - 1;
    const double period = k[lastIndex()] - k[2 * p - m - 1];
    for (size_t i = 0; i + m + 2 <= 2 * p; ++i)
        if (!(std::fabs(k[i + shift] - k[i] - period) < SEAM_PERIOD_TOLERANCE))
            return -1;
    return static_cast<int>(p - m);
}

// Uniform knots.

bool QEL_KnotVector::makeUniform(QEL_Interval domain)
{
    m_validKept = false;
    if (!isUsable() || !domain.isValid() || !setDomain(domain))
        return false;
    const size_t p = m_degree;
    const size_t n = m_count;
    const double low = domain.getMin();
    const double high = domain.getMax();
    const double h = domain.getLength() / static_cast<double>(n - p);
    for (size_t i = 0; i + 1 < p; ++i)
        m_knots[i] = low - static_cast<double>(p - 1 - i) * h;
    for (size_t i = p; i + 1 < n; ++i)
        m_knots[i] = low + static_cast<double>(i - p + 1) * h;
    for (size_t i = n; i <= lastIndex(); ++i)
        m_knots[i] = high + static_cast<double>(i - n + 1) * h;
    return true;
}

bool QEL_KnotVector::makeClampedUniform(QEL_Interval domain)
{
    m_validKept = false;
    if (!isUsable() || !domain.isValid() || !setDomain(domain) || !clampKnotVector(QEL_CURVE_BOTH_ENDS))
        return false;
    const size_t p = m_degree;
    const size_t spans = m_count - p;
    const double low = domain.getMin();
    const double h = domain.getLength() / static_cast<double>(spans);
    for (size_t i = 1; i < spans; ++i)
        m_knots[p - 1 + i] = low + static_cast<double>(i) * h;
    return true;
}

// Insertion and removal.

bool QEL_KnotVector::insertKnot(double t, size_t multiplicity)
{
    m_validKept = false;
    if (!isValid(false) || multiplicity > m_degree + 1)
        return false;
    const size_t next = getNextKnotIndex(t, false);
    const size_t prev = getPrevKnotIndex(t, false);
    // Strictly inside the domain and on no knot.
    if (next == NO_INDEX || prev == NO_INDEX || prev + 1 != next)
        return false;
    const int seam = getSupportedSeamContinuity();
    std::vector<double> knots(m_knots, m_knots + getKnotCount());
    knots.insert(knots.begin() + static_cast<std::ptrdiff_t>(next), multiplicity, t);
    return replaceKnots(m_degree, knots, true, true, seam);
}

bool QEL_KnotVector::removeKnot(double t)
{
    m_validKept = false;
    if (!isValid(false))
        return false;
    const size_t next = getNextKnotIndex(t, false);
    const size_t prev = getPrevKnotIndex(t, false);
    if (next == NO_INDEX || prev == NO_INDEX || prev + 2 > next)
        return false;
    const int seam = getSupportedSeamContinuity();
    std::vector<double> knots(m_knots, m_knots + getKnotCount());
    knots.erase(knots.begin() + static_cast<std::ptrdiff_t>(prev + 1),
                knots.begin() + static_cast<std::ptrdiff_t>(next));
    return replaceKnots(m_degree, knots, true, true, seam);
}

bool QEL_KnotVector::removeKnot(size_t index)
{
    m_validKept = false;
    if (!isValid(false) || index >= getKnotCount())
        return false;
    const int seam = getSupportedSeamContinuity();
    std::vector<double> knots(m_knots, m_knots + getKnotCount());
    knots.erase(knots.begin() + static_cast<std::ptrdiff_t>(index));
    return replaceKnots(m_degree, knots, true, true, seam);
}

bool QEL_KnotVector::removeKnots(size_t count, QEL_CurveSide side)
{
    m_validKept = false;
    const size_t knotCount = getKnotCount();
    if (knotCount == 0 || static_cast<int>(side) == -1 || count == 0 || knotCount < count + 2 * m_degree)
        return false;
    if (static_cast<int>(side) == 0)
        std::memmove(m_knots, m_knots + count, (knotCount - count) * sizeof(double));
    for (size_t i = knotCount - count; i < knotCount; ++i)
        m_knots[i] = QEL_UNSET;
    m_count -= count;
    return true;
}

size_t QEL_KnotVector::removeTinySpans(double tol)
{
    m_validKept = false;
    if (!isClampedKnotVector(QEL_CURVE_BOTH_ENDS))
        return 0;
    std::vector<double> values;
    std::vector<size_t> multiplicities;
    compress(values, multiplicities);
    size_t removed = 0;
    size_t i = 0;
    while (values.size() >= 3 && i + 1 < values.size()) {
        if (!(values[i] + tol >= values[i + 1])) {
            ++i;
            continue;
        }
        size_t victim;
        if (i == 0)
            victim = 1;
        else if (i + 2 == values.size())
            victim = i;
        else
            victim = multiplicities[i + 1] < multiplicities[i] ? i + 1 : i;
        values.erase(values.begin() + static_cast<std::ptrdiff_t>(victim));
        multiplicities.erase(multiplicities.begin() + static_cast<std::ptrdiff_t>(victim));
        ++removed;
    }
    if (removed == 0)
        return 0;
    std::vector<double> knots;
    for (size_t v = 0; v < values.size(); ++v)
        knots.insert(knots.end(), multiplicities[v], values[v]);
    return replaceKnots(m_degree, knots, false, false, 0) ? removed : 0;
}

// Multiplicity and continuity.

bool QEL_KnotVector::setKnotValueMultiplicity(double t, size_t multiplicity)
{
    m_validKept = false;
    if (!isValid(false) || multiplicity > m_degree + 1)
        return false;
    const size_t current = getKnotValueMultiplicity(t);
    if (current == 0 || current == NO_INDEX)
        return false;
    if (current == multiplicity)
        return true;
    if (m_count + multiplicity <= m_degree + current)
        return false;
    const int seam = getSupportedSeamContinuity();
    std::vector<double> knots(m_knots, m_knots + getKnotCount());
    const auto first = knots.begin() + static_cast<std::ptrdiff_t>(firstNotBelow(t, 0, lastIndex()));
    if (multiplicity < current)
        knots.erase(first, first + static_cast<std::ptrdiff_t>(current - multiplicity));
    else
        knots.insert(first, multiplicity - current, t);
    return replaceKnots(m_degree, knots, true, true, seam);
}

bool QEL_KnotVector::setInnerContinuity(int continuity)
{
    m_validKept = false;
    if (!isUsable() || continuity < 0 || continuity >= static_cast<int>(m_degree))
        return false;
    const size_t allowed = m_degree - static_cast<size_t>(continuity);
    std::vector<double> knots(m_knots, m_knots + m_degree);
    size_t run = 0;
    for (size_t i = m_degree; i + 1 < m_count; ++i) {
        run = (i == m_degree || m_knots[i] > m_knots[i - 1]) ? 1 : run + 1;
        if (run <= allowed)
            knots.push_back(m_knots[i]);
    }
    knots.insert(knots.end(), m_knots + m_count - 1, m_knots + getKnotCount());
    return replaceKnots(m_degree, knots, true, false, 0);
}

// Degree change of the knot sequence.

bool QEL_KnotVector::raiseDegree(size_t degree)
{
    m_validKept = false;
    if (!isValid(false) || degree <= m_degree || degree > MAX_DEGREE)
        return false;
    const double start = m_knots[m_degree - 1];
    const double end = m_knots[m_count - 1];
    std::vector<double> values;
    std::vector<size_t> multiplicities;
    compress(values, multiplicities);
    std::vector<double> knots;
    for (size_t v = 0; v < values.size(); ++v)
        knots.insert(knots.end(), multiplicities[v] + degree - m_degree, values[v]);
    // Outer knots that the higher degree no longer needs.
    size_t first = 0;
    while (knots.size() > first + degree && knots[first + degree] <= start)
        ++first;
    size_t size = knots.size();
    while (size > first + degree + 1 && knots[size - 1 - degree] >= end)
        --size;
    knots = std::vector<double>(knots.begin() + static_cast<std::ptrdiff_t>(first),
                                knots.begin() + static_cast<std::ptrdiff_t>(size));
    return replaceKnots(degree, knots, true, false, 0);
}

bool QEL_KnotVector::reduceDegree(size_t degree, bool keepKnots)
{
    m_validKept = false;
    if (!isValid(false) || degree == 0 || degree >= m_degree)
        return false;
    const size_t drop = m_degree - degree;
    const double start = m_knots[m_degree - 1];
    const double end = m_knots[m_count - 1];
    std::vector<double> values;
    std::vector<size_t> multiplicities;
    compress(values, multiplicities);
    std::vector<double> knots;
    for (size_t v = 0; v < values.size(); ++v) {
        const double value = values[v];
        size_t copies;
        if (value == start || value == end)
            copies = degree;
        else if (value > start && value < end)
            copies = multiplicities[v] > drop ? multiplicities[v] - drop : (keepKnots ? 1 : 0);
        else
            copies = 0;
        knots.insert(knots.end(), copies, value);
    }
    const int seam = std::min(getSupportedSeamContinuity(), static_cast<int>(degree) - 1);
    return replaceKnots(degree, knots, true, seam >= 1, seam);
}

// Direction and domain.

bool QEL_KnotVector::revertKnotVector()
{
    m_validKept = false;
    const size_t count = getKnotCount();
    if (count < 2)
        return false;
    std::reverse(m_knots, m_knots + count);
    for (size_t i = 0; i < count; ++i)
        m_knots[i] = -m_knots[i];
    return true;
}

bool QEL_KnotVector::setDomain(QEL_Interval const& domain)
{
    m_validKept = false;
    if (!domain.isValid())
        return false;
    return setDomain(domain.getMin(), domain.getMax());
}

bool QEL_KnotVector::setDomain(double a, double b)
{
    m_validKept = false;
    // Infinite bounds, or bounds whose distance overflows, would turn the knots into NaN.
    if (!isUsable() || a == QEL_UNSET || b == QEL_UNSET || !(a < b) || !std::isfinite(b - a))
        return false;
    double& start = m_knots[m_degree - 1];
    double& end = m_knots[m_count - 1];
    if (start == QEL_UNSET || end == QEL_UNSET || !(end > start)) {
        start = a;
        end = b;
        return true;
    }
    if (start == a && end == b)
        return true;
    const QEL_Interval from(start, end);
    const QEL_Interval to(a, b);
    const size_t count = getKnotCount();
    for (size_t i = 0; i < count; ++i)
        if (m_knots[i] != QEL_UNSET)
            m_knots[i] = to.getValueAtBarycentricCoordinate(from.getBarycentricCoordinateOf(m_knots[i]));
    return true;
}

bool QEL_KnotVector::trimDomain(QEL_Interval const& range, double tol)
{
    m_validKept = false;
    const double snap = QEL_SimpleFunctions::validateTolerance(tol, true, DEFAULT_KNOT_SNAP_TOLERANCE,
                                                               2.220446049250313e-16, 0.01);
    if (!isValid(false) || !range.isValid() || range.isCollapsed() || range.isDecreasing())
        return false;
    const size_t p = m_degree;
    const size_t n = m_count;
    const size_t last = lastIndex();
    const double* k = m_knots;
    const double start = k[p - 1];
    const double end = k[n - 1];
    if (!(range.getMin() >= start - snap && range.getMax() <= end + snap))
        return false;
    const bool trimStart = range.getMin() > start + snap;
    const bool trimEnd = range.getMax() < end - snap;
    if (!trimStart && !trimEnd)
        return true;
    double a = trimStart ? range.getMin() : start;
    double b = trimEnd ? range.getMax() : end;

    size_t lo = p - 1;
    if (trimStart) {
        const size_t next = getNextKnotIndex(a, false);
        if (next == NO_INDEX)
            return false;
        lo = next - 1;
        if (std::fabs(a - k[lo]) <= snap) {
            a = k[lo];
        } else if (std::fabs(a - k[lo + 1]) <= snap) {
            ++lo;
            while (lo < last && k[lo + 1] == k[lo])
                ++lo;
            a = k[lo];
        }
    }
    size_t hi = n - 1;
    if (trimEnd) {
        const size_t prev = getPrevKnotIndex(b, false);
        if (prev == NO_INDEX)
            return false;
        hi = prev + 1;
        if (std::fabs(b - k[hi]) <= snap) {
            b = k[hi];
        } else if (std::fabs(b - k[hi - 1]) <= snap) {
            --hi;
            while (hi > 0 && k[hi - 1] == k[hi])
                --hi;
            b = k[hi];
        }
    }
    // Snapping both ends of a short range onto one knot leaves nothing.
    if (!(a < b))
        return false;

    std::vector<double> knots;
    if (trimStart)
        knots.insert(knots.end(), p, a);
    else
        knots.insert(knots.end(), k, k + lo + 1);
    for (size_t i = lo + 1; i < hi; ++i)
        knots.push_back(k[i]);
    if (trimEnd)
        knots.insert(knots.end(), p, b);
    else
        knots.insert(knots.end(), k + hi, k + last + 1);
    return replaceKnots(p, knots, true, false, 0);
}
