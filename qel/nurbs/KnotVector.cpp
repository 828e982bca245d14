/*
 * Stores the knots of a NURBS basis, builds them from several kinds of input and answers questions
 * about spans, multiplicity, continuity and shape. With degree p and count n there are n + p - 1
 * knots, and the domain runs from knot p - 1 to knot n - 1; nearly all index arithmetic below
 * rests on this. The knots live in the member buffer m_inline while they fit and in a heap block
 * otherwise. Constructors set degree and count, call init for the storage and then fill it.
 * Whoever changes knots must drop m_validKept, the remembered result of a relaxed isValid.
 */
#include "qel/nurbs/KnotVector.h"

#include "qel/nurbs/detail/DoubleBlock.h"
#include "qel/nurbs/detail/KnotInsertionSteps.h"

#include "qel/math/Unset.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

QEL_IMPLEMENT_LIST(QEL_KnotVector)

using qel_detail::allocationMustFail;
using qel_detail::growDoubleBlock;

// Lifetime.

QEL_KnotVector::QEL_KnotVector()
    : m_degree(0), m_count(0), m_knotCapacity(0), m_knots(nullptr), m_validKept(false), m_tempCapacity(0),
      m_temp(nullptr)
{
}

// Delegating to the default constructor first gives the assignment null pointers and zero
// capacities to start from.
QEL_KnotVector::QEL_KnotVector(const QEL_KnotVector& other) : QEL_KnotVector() { *this = other; }

QEL_KnotVector::QEL_KnotVector(size_t degree, size_t count, QEL_Interval const& domain, bool clamped)
    : QEL_KnotVector()
{
    m_degree = degree;
    m_count = count;
    // When init refuses, the object keeps the given degree and count but owns no knots.
    if (!init())
        return;
    if (clamped)
        makeClampedUniform(domain);
    else
        makeUniform(domain);
}

QEL_KnotVector::QEL_KnotVector(size_t degree, QEL_Interval const& domain) : QEL_KnotVector()
{
    m_degree = degree;
    // The smallest count init accepts, which gives a single span: degree 3 has count 4 and 6
    // knots, with the domain from knot 2 to knot 3.
    m_count = degree + 1;
    if (init())
        makeClampedUniform(domain);
}

QEL_KnotVector::QEL_KnotVector(size_t degree, QEL_ListOfDouble const& knots) : QEL_KnotVector()
{
    initFromKnots(degree, knots.Vector());
}

QEL_KnotVector::QEL_KnotVector(size_t degree, QEL_ListOfDouble const& values,
                               QEL_ListOfSizeType const& multiplicities)
    : QEL_KnotVector()
{
    // Surplus entries of the longer list are ignored.
    const size_t pairs = values.size() < multiplicities.size() ? values.size() : multiplicities.size();
    size_t total = 0;
    for (size_t i = 0; i < pairs; ++i) {
        // Keeps total at or below SIZE_MAX / 2, so neither this sum nor total + 1 below can wrap.
        // On refusal the vector stays empty with degree 0.
        if (multiplicities[i] > SIZE_MAX / 2 - total)
            return;
        total += multiplicities[i];
    }
    m_degree = degree;
    // Solves knots = count + degree - 1 for the count. Values 0, 1 with multiplicities 3, 3 at
    // degree 3 give total 6 and count 4, for which init provides exactly 6 knots. Too few knots
    // give 0, which init refuses.
    m_count = total + 1 > degree ? total + 1 - degree : 0;
    if (!init())
        return;
    size_t k = 0;
    for (size_t i = 0; i < pairs; ++i)
        for (size_t j = 0; j < multiplicities[i]; ++j)
            m_knots[k++] = values[i];
}

QEL_KnotVector::QEL_KnotVector(size_t degree, QEL_ListOfDouble const& domainKnots, bool cyclic)
    : QEL_KnotVector()
{
    const size_t size = domainKnots.size();
    m_degree = degree;
    // The given knots cover only the domain, so degree - 1 slots stay free at each end. Domain
    // knots 0, 1, 2 at degree 3 give count 5 and 7 knots: the values go to indices 2 to 4, and
    // cycling or clamping fills 0, 1, 5 and 6. Fewer than two domain knots give a count that init
    // refuses.
    m_count = degree >= 1 ? size + degree - 1 : 0;
    if (!init())
        return;
    for (size_t i = 0; i < size; ++i)
        m_knots[degree - 1 + i] = domainKnots[i];
    if (cyclic)
        cycleKnotVector();
    else
        clampKnotVector(QEL_CURVE_BOTH_ENDS);
}

QEL_KnotVector::~QEL_KnotVector() { clear(); }

QEL_KnotVector& QEL_KnotVector::operator=(const QEL_KnotVector& other)
{
    if (this == &other)
        return *this;
    m_degree = other.m_degree;
    m_count = other.m_count;
    m_validKept = false;
    const size_t knotCount = other.getKnotCount();
    if (knotCount == 0) {
        // Keeping our old knots would make the copy usable where the source is not.
        releaseKnots();
        return *this;
    }
    // A block that is already large enough is reused, so slots past knotCount may keep old values;
    // readers must stop at the knot count. The scratch block m_temp is not copied.
    if (allocateKnotCapacity(knotCount)) {
        std::memcpy(m_knots, other.m_knots, knotCount * sizeof(double));
        m_validKept = other.m_validKept;
    } else {
        releaseKnots();
    }
    return *this;
}

void QEL_KnotVector::initFromKnots(size_t degree, std::vector<double> const& knots)
{
    m_validKept = false;
    m_degree = degree;
    // The values are copied without any check of their order; that is left to isValid.
    m_count = knots.size() + 1 > degree ? knots.size() + 1 - degree : 0;
    if (!init())
        return;
    std::memcpy(m_knots, knots.data(), knots.size() * sizeof(double));
}

bool QEL_KnotVector::init()
{
    m_validKept = false;
    // A count of at least degree + 1 puts the domain end, index m_count - 1, behind its start,
    // index m_degree - 1. The range tests also have to precede the sum below.
    if (m_degree < 1 || m_degree > MAX_DEGREE || m_count < m_degree + 1 || m_count > SIZE_MAX / 16)
        return false;
    const size_t knotCount = m_count + m_degree - 1;
    if (!allocateKnotCapacity(knotCount)) {
        clear();
        return false;
    }
    // Only the slots behind the knots are reset. Those in use may still hold earlier values when a
    // block is reused, so the caller has to write them all.
    for (size_t i = knotCount; i < m_knotCapacity; ++i)
        m_knots[i] = QEL_UNSET;
    return true;
}

void QEL_KnotVector::clear()
{
    // Degree and count survive; only the storage and the kept validity go.
    m_validKept = false;
    releaseKnots();
    std::free(m_temp);
    m_temp = nullptr;
    m_tempCapacity = 0;
}

bool QEL_KnotVector::allocateKnotCapacity(size_t capacity)
{
    if (m_knots && m_knotCapacity >= capacity)
        return true;
    // Only a heap block may be grown by growDoubleBlock. Knots in m_inline are part of the object
    // and have to be moved by the code below.
    if (m_knots && m_knots != m_inline)
        return growDoubleBlock(m_knots, m_knotCapacity, capacity);
    if (capacity == 0 || capacity > SIZE_MAX / sizeof(double) || allocationMustFail())
        return false;
    double* block = m_inline;
    size_t size = INLINE_KNOTS;
    if (capacity > INLINE_KNOTS) {
        block = static_cast<double*>(std::malloc(capacity * sizeof(double)));
        if (!block)
            return false;
        size = capacity;
    }
    // Applies when the knots outgrow m_inline: the old content moves to the heap block and the
    // rest is marked unset. With no knots before, kept is 0 and the whole block is marked.
    const size_t kept = m_knots ? m_knotCapacity : 0;
    if (kept > 0 && block != m_knots)
        std::memcpy(block, m_knots, kept * sizeof(double));
    for (size_t i = kept; i < size; ++i)
        block[i] = QEL_UNSET;
    m_knots = block;
    m_knotCapacity = size;
    return true;
}

void QEL_KnotVector::releaseKnots()
{
    // m_inline was never allocated and must not reach free; a null pointer may.
    if (m_knots != m_inline)
        std::free(m_knots);
    m_knots = nullptr;
    m_knotCapacity = 0;
}

bool QEL_KnotVector::allocateTempCapacity(size_t capacity) const { return growDoubleBlock(m_temp, m_tempCapacity, capacity); }

void QEL_KnotVector::swapContents(QEL_KnotVector& other)
{
    std::swap(m_degree, other.m_degree);
    std::swap(m_count, other.m_count);
    std::swap(m_knotCapacity, other.m_knotCapacity);
    // Inline knots move with the buffer; their pointers must follow it.
    const bool inlineHere = m_knots == m_inline;
    // Both flags must be taken before the pointers are swapped, since afterwards a pointer may
    // refer to the buffer inside the other object. The scratch blocks stay where they are.
    const bool inlineThere = other.m_knots == other.m_inline;
    std::swap(m_knots, other.m_knots);
    // Only an inline buffer in use holds knots (the other is never read), so copy just those.
    if (inlineHere && inlineThere) {
        std::swap(m_inline, other.m_inline);
        m_knots = m_inline;
        other.m_knots = other.m_inline;
    } else if (inlineHere) {
        std::memcpy(other.m_inline, m_inline, sizeof(m_inline));
        other.m_knots = other.m_inline;
    } else if (inlineThere) {
        std::memcpy(m_inline, other.m_inline, sizeof(m_inline));
        m_knots = m_inline;
    }
    std::swap(m_validKept, other.m_validKept);
}

bool QEL_KnotVector::isValidKept()
{
    // Only a positive result is kept; an invalid vector is tested again on each call.
    if (!m_validKept)
        m_validKept = isValid(true);
    return m_validKept;
}

double* QEL_KnotVector::editKnots()
{
    // The flag is dropped when the pointer is handed out, not when it is written through. A
    // pointer held across a later isValidKept could change knots unnoticed, so fetch it anew for
    // each edit.
    m_validKept = false;
    return m_knots;
}

// Read-only queries.

double const* QEL_KnotVector::getKnot(size_t i) const { return i < getKnotCount() ? m_knots + i : nullptr; }

// An index out of range gives QEL_UNSET, a value isValid does not accept as a knot, so on a valid
// vector the two cannot be confused.
double QEL_KnotVector::getKnotValue(size_t i) const { return i < getKnotCount() ? m_knots[i] : QEL_UNSET; }

bool QEL_KnotVector::getKnotValues(QEL_ListOfDouble& knots) const
{
    // Emptied before the test, so a failed call leaves no old values behind.
    knots.RemoveAll(true);
    if (!isUsable())
        return false;
    const size_t count = getKnotCount();
    knots.Vector().assign(m_knots, m_knots + count);
    return true;
}

QEL_Interval QEL_KnotVector::getDomain() const
{
    if (!isUsable())
        return QEL_Interval();
    return QEL_Interval(m_knots[m_degree - 1], m_knots[m_count - 1]);
}

size_t QEL_KnotVector::getSpanCount() const
{
    if (!isUsable())
        return 0;
    // Repeated knots make intervals of zero length, which are not counted. Degree 2 with knots 0 0
    // 1 1 2 2 has count 5 and the domain from knot 1 to knot 4; of its three intervals, two have
    // length.
    size_t spans = 0;
    for (size_t i = m_degree; i < m_count; ++i)
        if (m_knots[i] > m_knots[i - 1])
            ++spans;
    return spans;
}

QEL_Interval QEL_KnotVector::getSpan(size_t j) const
{
    if (!isUsable())
        return QEL_Interval();
    size_t spans = 0;
    for (size_t i = m_degree; i < m_count; ++i) {
        if (m_knots[i] > m_knots[i - 1]) {
            if (spans == j)
                return QEL_Interval(m_knots[i - 1], m_knots[i]);
            ++spans;
        }
    }
    return QEL_Interval();
}

size_t QEL_KnotVector::getSpanIndex(double t) const
{
    if (!isUsable())
        return NO_INDEX;
    const size_t p = m_degree;
    const size_t n = m_count;
    // Written as a negation so that a NaN parameter is refused as well.
    if (!(t >= m_knots[p - 1] && t <= m_knots[n - 1]))
        return NO_INDEX;
    // The stored span that starts at or below t; the domain end belongs to the last one.
    const size_t s = t < m_knots[n - 1] ? firstAbove(t, p, n - 1) : n - 1;
    // Converts the stored index into the numbering of getSpan, which passes over empty intervals.
    // For 0 0 1 1 2 2 at degree 2 and t = 2, s is 4, two spans are counted and the answer is 1.
    size_t number = 0;
    for (size_t i = p; i <= s; ++i)
        if (m_knots[i] > m_knots[i - 1])
            ++number;
    // Nothing is counted when the domain has no length; the answer is then 0.
    return number > 0 ? number - 1 : 0;
}

bool QEL_KnotVector::getSpanVector(QEL_ListOfDouble& breakpoints) const
{
    breakpoints.RemoveAll(true);
    if (!isUsable())
        return false;
    // The domain start plus the end of each span with length, so one value more than getSpanCount.
    breakpoints.Append(m_knots[m_degree - 1]);
    for (size_t i = m_degree; i < m_count; ++i)
        if (m_knots[i] > m_knots[i - 1])
            breakpoints.Append(m_knots[i]);
    return true;
}

// Runs over all knots, including those outside the domain. 0 0 1 1 2 2 becomes the values 0, 1, 2
// with multiplicities 2, 2, 2, and the constructor taking values and multiplicities turns these
// back into the same knots.
void QEL_KnotVector::compress(std::vector<double>& values, std::vector<size_t>& multiplicities) const
{
    values.clear();
    multiplicities.clear();
    const size_t count = getKnotCount();
    for (size_t i = 0; i < count; ++i) {
        if (i == 0 || m_knots[i] > m_knots[i - 1]) {
            values.push_back(m_knots[i]);
            multiplicities.push_back(1);
        } else {
            ++multiplicities.back();
        }
    }
}

bool QEL_KnotVector::getCompressedKnotVector(QEL_ListOfDouble& values, QEL_ListOfSizeType& multiplicities) const
{
    values.RemoveAll(true);
    multiplicities.RemoveAll(true);
    if (!isUsable())
        return false;
    compress(values.Vector(), multiplicities.Vector());
    return true;
}

// Neighbours are compared exactly and in both directions, so any index within a run of equal knots
// gives the same answer. Knots outside the domain count too.
size_t QEL_KnotVector::getKnotMultiplicity(size_t i) const
{
    const size_t count = getKnotCount();
    if (i >= count)
        return NO_INDEX;
    const double value = m_knots[i];
    size_t first = i;
    while (first > 0 && m_knots[first - 1] == value)
        --first;
    size_t last = i;
    while (last + 1 < count && m_knots[last + 1] == value)
        ++last;
    return last - first + 1;
}

size_t QEL_KnotVector::getKnotValueMultiplicity(double t) const
{
    // Asks for the strict validity, where most queries here are content with a usable vector.
    if (!isValid(false))
        return NO_INDEX;
    return qel_detail::KnotLookup(*this).countOf(t);
}

int QEL_KnotVector::getContinuityAt(double t, double tol) const
{
    if (!isUsable())
        return INVALID_CONTINUITY;
    const size_t p = m_degree;
    // At the domain ends, and within tol of them, there is no inner joint, so the answer is
    // SMOOTH.
    if (!(m_knots[p - 1] + tol < t && t < m_knots[m_count - 1] - tol))
        return SMOOTH;
    const size_t i = getPrevKnotIndex(t, false);
    if (i == NO_INDEX)
        return INVALID_CONTINUITY;
    // The nearest knot on either side of t, the one above on a tie.
    const double below = t - m_knots[i];
    const double above = m_knots[i + 1] - t;
    const size_t nearest = above <= below ? i + 1 : i;
    if (!(std::fabs(t - m_knots[nearest]) <= tol))
        return SMOOTH;
    // Degree minus multiplicity. A simple knot at degree 3 gives 2, a double knot at degree 2
    // gives 0, and a knot of multiplicity degree + 1 gives -1.
    return static_cast<int>(p) - static_cast<int>(getKnotMultiplicity(nearest));
}

bool QEL_KnotVector::getInnerDiscontinuities(QEL_ListOfDouble& values, int continuity) const
{
    values.RemoveAll(true);
    if (!isUsable())
        return false;
    const int p = static_cast<int>(m_degree);
    int run = 0;
    for (size_t i = m_degree; i + 1 < m_count; ++i) {
        // The run starts afresh at the first knot after the domain start, so knots before that do
        // not add to it.
        run = (i == m_degree || m_knots[i] > m_knots[i - 1]) ? 1 : run + 1;
        // A value is added at the last knot of its run, when run is its full multiplicity. A run
        // that reaches the domain end is never followed by a larger knot and stays out. For 0 0 1
        // 1 2 2 at degree 2 the knot 1 has run 2 and continuity 0: it is listed for continuity 1,
        // not for 0, and a negative argument lists every inner knot.
        if (m_knots[i + 1] > m_knots[i] && (continuity < 0 || p - run < continuity))
            values.Append(m_knots[i]);
    }
    return true;
}

bool QEL_KnotVector::getInnerPivotIndices(QEL_ListOfSizeType& indices) const
{
    indices.RemoveAll(true);
    if (!isUsable())
        return false;
    size_t run = 0;
    for (size_t i = m_degree; i + 1 < m_count; ++i) {
        run = (i == m_degree || m_knots[i] > m_knots[i - 1]) ? 1 : run + 1;
        // Only a multiplicity of exactly the degree counts, and the index stored is that of the
        // run's first knot. In 0 0 1 1 2 2 at degree 2 the run ends at i = 3, giving index 2.
        if (m_knots[i + 1] > m_knots[i] && run == m_degree)
            indices.Append(i + 1 - run);
    }
    return true;
}

double QEL_KnotVector::getMaxKnotSnapTolerance() const
{
    if (!isUsable())
        return 0.001;
    const size_t p = m_degree;
    double shortest = m_knots[p] - m_knots[p - 1];
    for (size_t i = p + 1; i < m_count; ++i) {
        const double length = m_knots[i] - m_knots[i - 1];
        if (m_knots[i] > m_knots[i - 1] && length < shortest)
            shortest = length;
    }
    // Just under half the shortest span, so no parameter can lie within the tolerance of two
    // different neighbouring domain knots.
    return shortest * 0.4999999999995;
}

bool QEL_KnotVector::isValid(bool relaxed) const
{
    if (!isUsable())
        return false;
    const size_t p = m_degree;
    const size_t n = m_count;
    const size_t count = getKnotCount();
    if (count < 2)
        return false;
    // Infinite knots, unset ones, or a knot range whose length overflows give basis functions of
    // NaN: such a vector cannot be evaluated. Any knot at either unset value would also make a
    // domain end read as unset.
    const double first = m_knots[0], last = m_knots[count - 1];
    if (!std::isfinite(last - first))
        return false;
    for (size_t i = 0; i < count; ++i)
        if (m_knots[i] == QEL_UNSET || m_knots[i] == QEL_UNSET_NEGATIVE)
            return false;
    // The strict form also wants the first and the last interval of the domain to have length; the
    // relaxed form lets them be empty.
    if (!relaxed && !(m_knots[p - 1] < m_knots[p] && m_knots[n - 2] < m_knots[n - 1]))
        return false;
    // A step shorter than the smallest normal double has no finite reciprocal either. With the
    // ends finite, a step is zero or at least that in every vector in order without such a step
    // (an infinite knot inside breaks the order next to it). The tests are counted without jumps:
    // every knot insertion asks this, and the loops then vectorise.
    const double* k = m_knots;
    const double tiny = std::numeric_limits<double>::min();
    size_t bad = 0;
    for (size_t i = 1; i < count; ++i) {
        const double step = k[i] - k[i - 1];
        bad += static_cast<size_t>(!((step == 0.0) | (step >= tiny)));
    }
    // Allows at most degree + 1 equal knots in a row: at degree 2, 1 1 1 passes and a fourth 1
    // fails.
    for (size_t j = 0; j + p + 1 < count; ++j)
        bad += static_cast<size_t>(!(k[j] < k[j + p + 1]));
    return bad == 0;
}

bool QEL_KnotVector::isClampedKnotVector(QEL_CurveSide side) const
{
    if (!isUsable())
        return false;
    // Comparing the outermost knot with the domain end is enough, as in an ordered vector the
    // knots between are then equal too. At degree 1 both are the same knot, so each end counts as
    // clamped.
    const bool start = m_knots[0] == m_knots[m_degree - 1];
    const bool end = m_knots[lastIndex()] == m_knots[m_count - 1];
    switch (static_cast<int>(side)) {
    case 0: return start;
    case 1: return end;
    case -1: return start && end;
    default: return true;
    }
}

bool QEL_KnotVector::isBezierSpan(size_t j) const
{
    if (!isUsable())
        return false;
    const size_t p = m_degree;
    size_t spans = 0;
    for (size_t i = p; i < m_count; ++i) {
        if (!(m_knots[i] > m_knots[i - 1]))
            continue;
        // The counter advances on each span with length, so j uses the same numbering as getSpan.
        if (spans++ != j)
            continue;
        // Span [k[i-1], k[i]]: both ends need the multiplicity of a Bezier joint.
        const size_t startMultiplicity = getKnotMultiplicity(i - 1);
        const size_t endMultiplicity = getKnotMultiplicity(i);
        return (startMultiplicity == p || startMultiplicity == p + 1) &&
               (endMultiplicity == p || endMultiplicity == p + 1);
    }
    return false;
}

bool QEL_KnotVector::isPiecewiseBezierKnotVector() const
{
    if (!isUsable())
        return true;
    const size_t p = m_degree;
    const size_t n = m_count;
    size_t start = 0;
    while (start < n) {
        // Each run must hold degree equal knots. The reads stay in bounds because start is at most
        // n - 1, which puts the last index read at n + p - 2, the last knot.
        for (size_t i = start + 1; i < start + p; ++i)
            if (m_knots[i] != m_knots[start])
                return false;
        size_t next = start + p;
        // An inner run may have one knot more than the degree; stepping over it keeps the next run
        // aligned.
        if (next + 1 < n && m_knots[next] == m_knots[start])
            ++next;
        start = next;
    }
    return true;
}

bool QEL_KnotVector::isPivot(size_t i) const
{
    if (!isUsable() || i >= m_count)
        return false;
    // i below m_count keeps i + degree - 1 within the knots. At degree 1 the loop is empty and
    // every such index is a pivot.
    for (size_t j = i + 1; j < i + m_degree; ++j)
        if (m_knots[j] != m_knots[i])
            return false;
    return true;
}

bool QEL_KnotVector::isSymmetric(double tol) const
{
    const size_t count = getKnotCount();
    if (count < 2)
        return false;
    const size_t last = count - 1;
    // Mirrored knots must have the same sum as the two ends: in 0 0 1 3 4 4 each pair adds up to
    // 4.
    const double sum = m_knots[0] + m_knots[last];
    for (size_t i = 0; i < count; ++i)
        if (!(std::fabs(m_knots[i] + m_knots[last - i] - sum) <= tol))
            return false;
    return true;
}

bool QEL_KnotVector::isUniform() const
{
    if (!isUsable())
        return false;
    const size_t p = m_degree;
    const size_t n = m_count;
    // The mean length of the n - p domain intervals, against which each step is measured with a
    // relative tolerance.
    const double h = (m_knots[n - 1] - m_knots[p - 1]) / static_cast<double>(n - p);
    // At a clamped end the stacked knots would give steps of 0, so the test starts or stops at the
    // domain. 0 0 0 1 2 2 2 at degree 3 has h = 1 and only the steps between indices 2 and 4 are
    // tested. At an unclamped end the outer knots must be evenly spaced as well.
    const size_t first = isClampedKnotVector(QEL_CURVE_START) ? p - 1 : 0;
    const size_t last = isClampedKnotVector(QEL_CURVE_END) ? n - 1 : lastIndex();
    for (size_t i = first; i < last; ++i)
        if (!(std::fabs(m_knots[i + 1] - m_knots[i] - h) <= h * 1e-6))
            return false;
    return true;
}

// Comparison.

bool QEL_KnotVector::operator==(QEL_KnotVector const& other) const
{
    if (this == &other)
        return true;
    const size_t count = getKnotCount();
    if (m_degree != other.m_degree || count != other.getKnotCount() || getDomain() != other.getDomain())
        return false;
    for (size_t i = 0; i < count; ++i)
        if (!(m_knots[i] == other.m_knots[i]))
            return false;
    return true;
}

bool QEL_KnotVector::isEqual(QEL_KnotVector const& other, double tol) const
{
    if (this == &other)
        return true;
    const size_t count = getKnotCount();
    if (m_degree != other.m_degree || count != other.getKnotCount())
        return false;
    for (size_t i = 0; i < count; ++i)
        if (!(std::fabs(m_knots[i] - other.m_knots[i]) <= tol))
            return false;
    return true;
}
