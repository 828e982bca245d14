/*
 * Sorts positions instead of values and answers order queries through that index into the caller's
 * array. A successful prepare has to come before the queries; it fills the index and drops the
 * cached mean, which is computed again on demand. Copying duplicates the index but shares the
 * array.
 */
#include "qel/analysis/ValueStatistics.h"

#include "qel/foundation/detail/AllocationFailure.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

QEL_IMPLEMENT_CLASS(QEL_ValueStatistics)

namespace {
constexpr size_t kNoIndex = static_cast<size_t>(-2);
} // namespace

QEL_ValueStatistics::QEL_ValueStatistics(size_t count, const double* values) { prepare(count, values); }

// The member initializers have already set a null index and zero capacity, so the assignment
// starts from an empty object.
QEL_ValueStatistics::QEL_ValueStatistics(const QEL_ValueStatistics& other) : QEL_BaseUnknown(other)
{
    *this = other;
}

QEL_ValueStatistics& QEL_ValueStatistics::operator=(const QEL_ValueStatistics& other)
{
    if (this == &other)
        return *this;
    // Cleared before the allocation, which may free the old index: an early return then leaves
    // count 0 and no array, and isValid answers false.
    m_values = nullptr;
    m_count = 0;
    m_mean = QEL_UNSET;
    if (other.m_sortedIndex != nullptr && other.m_count > 0) {
        // Without memory for the index the target stays invalid.
        if (!allocateMemory(other.m_count))
            return *this;
        std::memcpy(m_sortedIndex, other.m_sortedIndex, other.m_count * sizeof(size_t));
    }
    m_count = other.m_count;
    m_values = other.m_values;
    m_mean = other.m_mean;
    return *this;
}

QEL_ValueStatistics::~QEL_ValueStatistics() { releaseMemory(); }

void QEL_ValueStatistics::releaseMemory()
{
    std::free(m_sortedIndex);
    m_sortedIndex = nullptr;
    m_capacity = 0;
}

bool QEL_ValueStatistics::allocateMemory(size_t count)
{
    // A large enough block is reused, so going from 100 values to 40 keeps the capacity at 100;
    // both callers overwrite the entries they need.
    if (count <= m_capacity)
        return true;
    // The old entries are sorted anew, so the storage is replaced rather than grown in place.
    releaseMemory();
    // The division catches a count whose byte size would wrap around in the multiplication below
    // and give a block that is too small.
    if (count > SIZE_MAX / sizeof(size_t) || qel_detail::allocationMustFail())
        return false;
    m_sortedIndex = static_cast<size_t*>(std::malloc(count * sizeof(size_t)));
    if (m_sortedIndex == nullptr)
        return false;
    m_capacity = count;
    return true;
}

bool QEL_ValueStatistics::prepare(size_t count, const double* values)
{
    m_mean = QEL_UNSET;
    // On the early return below m_count keeps its old number; the null array is what makes the
    // queries answer unset.
    m_values = nullptr;
    if (count == 0 || values == nullptr)
        return false;
    if (!allocateMemory(count)) {
        m_count = 0;
        return false;
    }
    m_count = count;
    m_values = values;
    size_t* first = m_sortedIndex;
    size_t* last = m_sortedIndex + count;
    // For the values 3, NaN, 1 the index starts as 0, 1, 2 and ends as 2, 0, 1. Equal values may
    // end up in either order.
    for (size_t i = 0; i < count; ++i)
        first[i] = i;
    // NaN has no place under less-than: it goes behind every number first, and the numbers
    // alone are sorted.
    size_t* numbersEnd = std::partition(first, last, [values](size_t i) { return !std::isnan(values[i]); });
    std::sort(first, numbersEnd, [values](size_t a, size_t b) { return values[a] < values[b]; });
    return true;
}

double QEL_ValueStatistics::getValue(size_t i) const
{
    if (m_count == 0 || m_values == nullptr || i >= m_count)
        return QEL_UNSET;
    return m_values[i];
}

size_t QEL_ValueStatistics::getNthSortedIndex(size_t n, bool descending) const
{
    if (m_count == 0 || m_sortedIndex == nullptr || m_values == nullptr || n >= m_count)
        return kNoIndex;
    // Descending order mirrors the index: of 5 entries, n = 1 reads entry 3. NaN values therefore
    // come first in this direction.
    return m_sortedIndex[descending ? m_count - 1 - n : n];
}

double QEL_ValueStatistics::getNthSortedValue(size_t n, bool descending) const
{
    const size_t position = getNthSortedIndex(n, descending);
    return position == kNoIndex ? QEL_UNSET : m_values[position];
}

double QEL_ValueStatistics::getMedianValue() const
{
    if (!isValid())
        return QEL_UNSET;
    // Five values give half = 2, the middle entry; four also give 2, and entries 1 and 2 are
    // averaged.
    const size_t half = m_count / 2;
    if (m_count % 2 == 1)
        return sortedValue(half);
    return 0.5 * (sortedValue(half - 1) + sortedValue(half));
}

double QEL_ValueStatistics::getMeanValue() const
{
    if (m_mean != QEL_UNSET)
        return m_mean;
    if (m_count == 0 || m_values == nullptr)
        return QEL_UNSET;
    double sum = 0.0;
    for (size_t i = 0; i < m_count; ++i)
        sum += m_values[i];
    m_mean = sum / static_cast<double>(m_count);
    return m_mean;
}
