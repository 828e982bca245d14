#pragma once

#include "qel/analysis/AnalysisResultElement.h"
#include "qel/foundation/List.h"
#include "qel/foundation/String.h"
#include "qel/math/3dPoint.h"

/// A wide text attached to two points, with an optional second pair (the projection pair) that
/// counts only while its flag is set. The point and text setters mark the label modified on every
/// call, changed or not; the flag alone never does.
class QEL_AnalysisResultDistanceLabel : public QEL_AnalysisResultElement {
    QEL_DECLARE_CLASS(QEL_AnalysisResultDistanceLabel, QEL_AnalysisResultElement)

    QEL_AnalysisResultDistanceLabel();
    /// A label between the two points, with an empty text and no projection pair.
    QEL_AnalysisResultDistanceLabel(const QEL_3dPoint& first, const QEL_3dPoint& second);
    /// Copies keep the id of their source.
    ///@{
    QEL_AnalysisResultDistanceLabel(const QEL_AnalysisResultDistanceLabel& other);
    QEL_AnalysisResultDistanceLabel& operator=(const QEL_AnalysisResultDistanceLabel& other) = default;
    ///@}
    /// Destroys the label.
    ~QEL_AnalysisResultDistanceLabel() override;

    /// The two points.
    void getPositions(QEL_3dPoint& first, QEL_3dPoint& second) const;
    /// The projection pair; false, with both outputs untouched, while the flag is clear.
    bool getProjection(QEL_3dPoint& first, QEL_3dPoint& second) const;
    /// The text, empty by default.
    const QEL_wString& getText() const { return m_text; }

    /// Stores the two points and marks the label modified.
    void setPositions(const QEL_3dPoint& first, const QEL_3dPoint& second);
    /// Stores the pair and sets the flag.
    void setProjection(const QEL_3dPoint& first, const QEL_3dPoint& second);
    /// The flag alone: a cleared flag keeps the pair, setting it again shows the pair once more.
    void setProjection(bool valid) { m_projectionValid = valid; }
    /// Stores the text and marks the label modified.
    void setText(const QEL_wString& text);

private:
    QEL_3dPoint m_first;
    QEL_3dPoint m_second;
    QEL_3dPoint m_projectionFirst;
    QEL_3dPoint m_projectionSecond;
    bool m_projectionValid = false;
    QEL_wString m_text;
};
QEL_DECLARE_SMART_POINTER(QEL_AnalysisResultDistanceLabel)
QEL_DECLARE_LIST(QEL_AnalysisResultDistanceLabel_ptr)
