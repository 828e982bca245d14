#pragma once

#include "qel/foundation/List.h"
#include "qel/foundation/SmartPointer.h"
#include "qel/math/Interval.h"

class QEL_ValueStatistics;

/// One bin of a histogram: a value interval and a stretch of its owner's ascending sorted order,
/// entries first ... first + count - 1. An empty bin has first (size_t)-2 and count 0.
class QEL_HistogramBin : public QEL_BaseUnknown {
    QEL_DECLARE_CLASS(QEL_HistogramBin, QEL_BaseUnknown)

    /// A bin not yet filled, which no histogram holds: unset bounds, first and count (size_t)-2.
    QEL_HistogramBin() = default;
    /// A bin over [lowerBound, upperBound] holding elementCount entries from indexOfFirstElement on.
    QEL_HistogramBin(double lowerBound, double upperBound, size_t indexOfFirstElement, size_t elementCount);
    /// Copies take every field.
    ///@{
    QEL_HistogramBin(const QEL_HistogramBin& other) = default;
    QEL_HistogramBin& operator=(const QEL_HistogramBin& other) = default;
    ///@}
    /// Destroys the bin.
    ~QEL_HistogramBin() override;

    /// The value interval (unset for a default bin), the first entry and the number of entries.
    ///@{
    QEL_Interval getBinInterval() const { return QEL_Interval(m_lowerBound, m_upperBound); }
    size_t getIndexOfFirstElement() const { return m_indexOfFirstElement; }
    size_t getElementCount() const { return m_elementCount; }
    ///@}

private:
    double m_lowerBound = QEL_UNSET;
    double m_upperBound = QEL_UNSET;
    size_t m_indexOfFirstElement = static_cast<size_t>(-2);
    size_t m_elementCount = static_cast<size_t>(-2);
};
QEL_DECLARE_SMART_POINTER(QEL_HistogramBin)
QEL_DECLARE_LIST(QEL_HistogramBin_ptr)

/// The bins of one histogram in ascending value order: a lower outlier bin if any, the regular
/// bins, an upper outlier bin if any. Made complete by QEL_ValueStatistics::createHistogram.
///
/// The owner is a plain pointer, not a reference: it must stay alive and prepared with the same
/// values while getValueRangeOfBin is used.
class QEL_Histogram : public QEL_BaseUnknown {
    QEL_DECLARE_CLASS(QEL_Histogram, QEL_BaseUnknown)

    QEL_Histogram();
    /// Copies share the bins and the owner.
    ///@{
    QEL_Histogram(const QEL_Histogram& other) = default;
    QEL_Histogram& operator=(const QEL_Histogram& other) = default;
    ///@}
    /// Releases the histogram's references to its bins.
    ~QEL_Histogram() override;

    /// The statistics the histogram was made from (null for a default one), and the number of bins.
    ///@{
    const QEL_ValueStatistics* getOwner() const { return m_owner; }
    size_t getBinCount() const { return m_bins.size(); }
    ///@}
    /// The bin at the index; null for an index at or above the bin count.
    QEL_HistogramBin_ptr getBin(size_t index) const;
    /// The smallest and the largest value in bin i; unset ends when there is no such bin, no
    /// owner or no value in the bin.
    QEL_Interval getValueRangeOfBin(size_t index) const;

private:
    friend class QEL_ValueStatistics;

    void appendBin(double lowerBound, double upperBound, size_t first, size_t count);

    const QEL_ValueStatistics* m_owner = nullptr;
    ListOfQEL_HistogramBin_ptr m_bins;
};
QEL_DECLARE_SMART_POINTER(QEL_Histogram)
