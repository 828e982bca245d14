#pragma once

#include "qel/analysis/Histogram.h"
#include "qel/foundation/SmartPointer.h"
#include "qel/math/Unset.h"

#include <cstddef>

/// Order statistics over an array of doubles that the caller owns: sorted order, n-th values,
/// median, mean and histograms. The values are never copied: the statistics keep only the
/// positions of the values, sorted by value once per prepare, so the caller's array must stay
/// alive and unchanged while they are queried.
///
/// NaN values sort after every number (infinities included). Queries that have no answer give
/// the unset value, or (size_t)-2 for a position.
class QEL_ValueStatistics : public QEL_BaseUnknown {
    QEL_DECLARE_CLASS(QEL_ValueStatistics, QEL_BaseUnknown)

    QEL_ValueStatistics() = default;
    /// Prepares at once; isValid tells whether that succeeded.
    QEL_ValueStatistics(size_t count, const double* values);
    /// Copies share the caller's array but own a copy of the sorted index.
    ///@{
    QEL_ValueStatistics(const QEL_ValueStatistics& other);
    QEL_ValueStatistics& operator=(const QEL_ValueStatistics& other);
    ///@}
    /// Frees the sorted index; the caller's array is left alone.
    ~QEL_ValueStatistics() override;

    /// Sorts the positions of the count values anew and forgets the mean. False for no values,
    /// a null array, or when the index storage cannot be had; the statistics are invalid then.
    bool prepare(size_t count, const double* values);
    /// True after a prepare that succeeded.
    bool isValid() const { return m_count > 0 && m_sortedIndex != nullptr && m_values != nullptr; }

    /// The value at position i of the caller's array; unset for i at or above the count or
    /// unprepared statistics.
    double getValue(size_t i) const;
    /// The position of the n-th value in ascending (or descending) order; (size_t)-2 for n at or
    /// above the count or invalid statistics.
    size_t getNthSortedIndex(size_t n, bool descending) const;
    /// The n-th value in ascending (or descending) order; unset where getNthSortedIndex has no
    /// position.
    double getNthSortedValue(size_t n, bool descending) const;
    /// The middle value in sorted order, for an even count the mean of the two middle ones; unset
    /// for invalid statistics.
    double getMedianValue() const;
    /// The mean of the values: summed in array order once, then cached; unset for unprepared
    /// statistics.
    double getMeanValue() const;

    /// Histogram modes: 1 cuts outliers at fractions of the value range, 2 at fractions of the
    /// number of values, any other mode makes the regular bins over the whole range. Both
    /// fractions (lower, upper) must lie in [0, 0.25) in every mode. False with result untouched
    /// for no bins, a bad fraction, invalid statistics or a value range that is not finite
    /// (infinities or NaN among the values); false with the partial histogram in result when the
    /// outlier cuts leave no width for the regular bins.
    bool createHistogram(int mode, const double fractions[2], size_t binCount, QEL_Histogram_ptr& result) const;

private:
    /// Makes the index storage hold at least count entries; on failure it holds none.
    bool allocateMemory(size_t count);
    /// Frees the index storage.
    void releaseMemory();

    bool createHistogramNoOutliers(size_t binCount, QEL_Histogram_ptr& result) const;
    bool createHistogramValueBased(const double fractions[2], size_t binCount, QEL_Histogram_ptr& result) const;
    bool createHistogramValueQuantityBased(const double fractions[2], size_t binCount, QEL_Histogram_ptr& result) const;
    /// Regular bins of equal width over [a, b] taking sorted entries from `next` on, which
    /// advances past them. With takeRest the last bin also takes the entries left beyond its
    /// upper bound by rounding.
    void appendRegularBins(QEL_Histogram& histogram, double a, double b, size_t binCount, size_t& next,
                           bool takeRest) const;
    /// The end of the sorted entries from `from` on whose values are <= bound.
    size_t entriesUpTo(double bound, size_t from) const;
    /// The n-th value in ascending order, unchecked.
    double sortedValue(size_t n) const { return m_values[m_sortedIndex[n]]; }

    size_t m_capacity = 0;
    size_t m_count = 0;
    size_t* m_sortedIndex = nullptr;
    const double* m_values = nullptr;
    /// Filled by the const getMeanValue: one object serves one thread at a time.
    mutable double m_mean = QEL_UNSET;
};
QEL_DECLARE_SMART_POINTER(QEL_ValueStatistics)
