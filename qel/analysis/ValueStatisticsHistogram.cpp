/*
 * Builds histograms in one pass over the sorted positions. After the checks, the mode decides
 * where the regular bins begin and end and which entries go to outlier bins. A running position is
 * handed from bin to bin, so on success each entry lands in exactly one bin.
 */
#include "qel/analysis/ValueStatistics.h"

#include <algorithm>
#include <cmath>

namespace {
// NaN fails both comparisons. With each fraction below a quarter, the two cuts together remove
// less than half of the range or of the entries.
bool validFraction(double f) { return f >= 0.0 && f < 0.25; }
} // namespace

bool QEL_ValueStatistics::createHistogram(int mode, const double fractions[2], size_t binCount,
                                          QEL_Histogram_ptr& result) const
{
    if (binCount == 0 || fractions == nullptr || !validFraction(fractions[0]) || !validFraction(fractions[1]))
        return false;
    if (!isValid())
        return false;
    // NaN sorts last, so the two ends tell whether every value is a finite number; bins over a
    // range whose length overflows would have no meaningful bounds either.
    const double min = sortedValue(0);
    const double max = sortedValue(m_count - 1);
    if (!std::isfinite(min) || !std::isfinite(max) || !std::isfinite(max - min))
        return false;

    result.Create(new QEL_Histogram);
    result->m_owner = this;
    switch (mode) {
    case 1: return createHistogramValueBased(fractions, binCount, result);
    case 2: return createHistogramValueQuantityBased(fractions, binCount, result);
    default: return createHistogramNoOutliers(binCount, result);
    }
}

// Entries equal to the bound are included: for sorted values 1, 2, 2, 3 and bound 2 the result is
// 3, so a value on a shared edge goes to the lower bin.
size_t QEL_ValueStatistics::entriesUpTo(double bound, size_t from) const
{
    // The values are finite and sorted here, so the entries up to the bound are a prefix.
    const size_t* found = std::upper_bound(m_sortedIndex + from, m_sortedIndex + m_count, bound,
                                           [this](double b, size_t i) { return b < m_values[i]; });
    return static_cast<size_t>(found - m_sortedIndex);
}

void QEL_ValueStatistics::appendRegularBins(QEL_Histogram& histogram, double a, double b, size_t binCount,
                                            size_t& next, bool takeRest) const
{
    const double width = (b - a) / static_cast<double>(binCount);
    for (size_t i = 1; i <= binCount; ++i) {
        // From a by one multiplication each, so that rounding does not accumulate.
        const double lower = a + static_cast<double>(i - 1) * width;
        const double upper = a + static_cast<double>(i) * width;
        // Values 0, 1, 2, 5, 10 in five bins of width 2 give the counts 3, 0, 1, 0, 1. The search
        // starts at next, so no entry is counted twice.
        const size_t end = takeRest && i == binCount ? m_count : entriesUpTo(upper, next);
        histogram.appendBin(lower, upper, next, end - next);
        next = end;
    }
}

bool QEL_ValueStatistics::createHistogramNoOutliers(size_t binCount, QEL_Histogram_ptr& result) const
{
    size_t next = 0;
    // If all values are equal the width is 0: the first bin takes every entry and the others stay
    // empty, which still counts as success.
    appendRegularBins(*result, sortedValue(0), sortedValue(m_count - 1), binCount, next, true);
    return true;
}

bool QEL_ValueStatistics::createHistogramValueBased(const double fractions[2], size_t binCount,
                                                    QEL_Histogram_ptr& result) const
{
    const double min = sortedValue(0);
    const double max = sortedValue(m_count - 1);
    const double length = max - min;
    const double lowerCut = min + length * fractions[0];
    const double upperCut = max - length * fractions[1];
    size_t next = 0;
    if (fractions[0] != 0.0) {
        // The search starts at 1 because the minimum belongs to this bin in any case, so its count
        // is at least 1.
        next = entriesUpTo(lowerCut, 1);
        result->appendBin(min, lowerCut, 0, next);
    }
    // Testing the quotient also refuses a width that underflows to zero, and the negated
    // comparison refuses NaN. Equal values end here, unlike in the mode without outliers.
    if (!((upperCut - lowerCut) / static_cast<double>(binCount) > 0.0))
        return false;
    const bool upperBin = fractions[1] != 0.0;
    appendRegularBins(*result, lowerCut, upperCut, binCount, next, !upperBin);
    if (upperBin && next < m_count)
        result->appendBin(upperCut, max, next, m_count - next);
    return true;
}

bool QEL_ValueStatistics::createHistogramValueQuantityBased(const double fractions[2], size_t binCount,
                                                            QEL_Histogram_ptr& result) const
{
    const double count = static_cast<double>(m_count);
    // For the values 1 to 10 and both fractions 0.24, floor gives 2 and 2. The cuts are then 3 and
    // 8, the lower bin holds 1 and 2, and the upper bin holds 9 and 10.
    const size_t lowerNumber = static_cast<size_t>(std::floor(count * fractions[0]));
    const size_t upperNumber = static_cast<size_t>(std::floor(count * fractions[1]));
    const double lowerCut = sortedValue(lowerNumber);
    const double upperCut = sortedValue(m_count - upperNumber - 1);
    if (lowerNumber > 0)
        result->appendBin(sortedValue(0), lowerCut, 0, lowerNumber);
    if (!((upperCut - lowerCut) / static_cast<double>(binCount) > 0.0))
        return false;
    size_t next = lowerNumber;
    const bool upperBin = upperNumber > 0;
    appendRegularBins(*result, lowerCut, upperCut, binCount, next, !upperBin);
    // Regular bins also take ties with upperCut, so this bin can hold fewer than upperNumber
    // entries, or be left out when none remain.
    if (upperBin && next < m_count)
        result->appendBin(upperCut, sortedValue(m_count - 1), next, m_count - next);
    return true;
}
