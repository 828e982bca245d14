/*
 * Stores histogram bins as stretches of sorted positions and turns them back into values on
 * request. The statistics object that creates a histogram appends its bins; a later range query
 * reads a bin's stretch and asks that owner for the values.
 */
#include "qel/analysis/Histogram.h"

#include "qel/analysis/ValueStatistics.h"

QEL_IMPLEMENT_CLASS(QEL_HistogramBin)
QEL_IMPLEMENT_CLASS(QEL_Histogram)
QEL_IMPLEMENT_LIST(QEL_HistogramBin_ptr)

QEL_HistogramBin::QEL_HistogramBin(double lowerBound, double upperBound, size_t indexOfFirstElement, size_t elementCount)
    : m_lowerBound(lowerBound), m_upperBound(upperBound), m_indexOfFirstElement(indexOfFirstElement),
      m_elementCount(elementCount)
{
}

QEL_HistogramBin::~QEL_HistogramBin() = default;

QEL_Histogram::QEL_Histogram() : m_bins(10) {}

QEL_Histogram::~QEL_Histogram() = default;

QEL_HistogramBin_ptr QEL_Histogram::getBin(size_t index) const
{
    return index < m_bins.size() ? m_bins[index] : QEL_HistogramBin_ptr();
}

QEL_Interval QEL_Histogram::getValueRangeOfBin(size_t index) const
{
    if (index >= m_bins.size() || m_owner == nullptr)
        return QEL_Interval();
    const QEL_HistogramBin& bin = *m_bins[index];
    const size_t count = bin.getElementCount();
    const size_t first = bin.getIndexOfFirstElement();
    // Without this test an empty bin would look up entry first - 1. A filled bin with first 3 and
    // count 4 reads sorted entries 3 and 6.
    if (count == 0 || count == static_cast<size_t>(-2))
        return QEL_Interval();
    // An owner prepared anew with fewer values answers unset for entries it no longer has.
    return QEL_Interval(m_owner->getNthSortedValue(first, false), m_owner->getNthSortedValue(first + count - 1, false));
}

void QEL_Histogram::appendBin(double lowerBound, double upperBound, size_t first, size_t count)
{
    QEL_HistogramBin_ptr bin;
    // An empty bin drops the position passed in, so first 5 with count 0 is stored as (size_t)-2.
    bin.Create(new QEL_HistogramBin(lowerBound, upperBound, count > 0 ? first : static_cast<size_t>(-2), count));
    m_bins.Append(bin);
}
