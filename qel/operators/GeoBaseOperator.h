#pragma once

#include "qel/foundation/ListOfNumbers.h"

/// The base of every operator and creator: construct, set, run, read the results, destroy.
/// Operators are plain objects owned by one caller (not reference counted, not copyable). The one
/// state of the base is the progress list, in which an operator that reports names why its last
/// run failed; operators that do not report leave it empty.
class QEL_GeoBaseOperator {
public:
    QEL_GeoBaseOperator();
    virtual ~QEL_GeoBaseOperator();

    QEL_GeoBaseOperator(const QEL_GeoBaseOperator&) = delete;
    QEL_GeoBaseOperator& operator=(const QEL_GeoBaseOperator&) = delete;

    /// Does the whole work from the settings; whether the operator holds a result afterwards.
    virtual bool run() = 0;

    /// The codes of the last run of an operator that reports; valid while the operator lives.
    QEL_ListOfInt const& getProgressInfo() const { return m_progress; }

protected:
    /// The progress codes of the last run; an operator that reports fills it.
    QEL_ListOfInt m_progress;
};
