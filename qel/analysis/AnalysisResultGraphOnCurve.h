#pragma once

#include "qel/analysis/AnalysisResultElement.h"
#include "qel/foundation/List.h"
#include "qel/math/3dPoint.h"

/// A graph along a measured object: base points on the object and, one for each, the matching
/// graph points, with two display hints for the host. The record holds either no points or at
/// least one pair. The deviation measurement returns its results as lists of these.
///
/// Unlike the other kinds, the copy constructor makes a new element with its own id: it takes
/// only the source's points and show-as-points hint. Assignment takes everything, the id too.
class QEL_AnalysisResultGraphOnCurve : public QEL_AnalysisResultElement {
    QEL_DECLARE_CLASS(QEL_AnalysisResultGraphOnCurve, QEL_AnalysisResultElement)

    QEL_AnalysisResultGraphOnCurve();
    /// A new element with the source's points and show-as-points hint (see above); assignment takes
    /// everything.
    ///@{
    QEL_AnalysisResultGraphOnCurve(const QEL_AnalysisResultGraphOnCurve& other);
    QEL_AnalysisResultGraphOnCurve& operator=(const QEL_AnalysisResultGraphOnCurve& other) = default;
    ///@}
    /// Destroys the record.
    ~QEL_AnalysisResultGraphOnCurve() override;

    /// Takes copies of both lists and marks the record modified when the base points hold at
    /// least one point and the graph points as many; otherwise changes nothing.
    void setGraph(const ListOfQEL_3dPoint& basePoints, const ListOfQEL_3dPoint& graphPoints);
    /// False, with both outputs untouched, when the record holds no points.
    bool getGraph(ListOfQEL_3dPoint& basePoints, ListOfQEL_3dPoint& graphPoints) const;

    /// Display hints for the host: the graph as points rather than a polyline (default false), and
    /// the base line shown (default true).
    ///@{
    bool getShowAsPoints() const { return m_showAsPoints; }
    void setShowAsPoints(bool on) { m_showAsPoints = on; }
    bool getShowBaseline() const { return m_showBaseline; }
    void setShowBaseline(bool on) { m_showBaseline = on; }
    ///@}

private:
    ListOfQEL_3dPoint m_basePoints;
    ListOfQEL_3dPoint m_graphPoints;
    bool m_showAsPoints = false;
    bool m_showBaseline = true;
};
QEL_DECLARE_SMART_POINTER(QEL_AnalysisResultGraphOnCurve)
QEL_DECLARE_LIST(QEL_AnalysisResultGraphOnCurve_ptr)
