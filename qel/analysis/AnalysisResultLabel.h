#pragma once

#include "qel/analysis/AnalysisResultElement.h"
#include "qel/foundation/List.h"
#include "qel/foundation/String.h"
#include "qel/math/3dPoint.h"

/// A wide text at one point in model space. Its setters mark it modified only on a real change
/// (points compare exactly, so a coordinate that is not a number always counts as a change).
class QEL_AnalysisResultLabel : public QEL_AnalysisResultElement {
    QEL_DECLARE_CLASS(QEL_AnalysisResultLabel, QEL_AnalysisResultElement)

    QEL_AnalysisResultLabel();
    /// A label with the text at the position.
    QEL_AnalysisResultLabel(const QEL_3dPoint& position, const QEL_wString& text);
    /// Copies keep the id of their source.
    ///@{
    QEL_AnalysisResultLabel(const QEL_AnalysisResultLabel& other);
    QEL_AnalysisResultLabel& operator=(const QEL_AnalysisResultLabel& other) = default;
    ///@}
    /// Destroys the label.
    ~QEL_AnalysisResultLabel() override;

    /// The position and the text; the setters mark the label modified on a change.
    ///@{
    const QEL_3dPoint& getPosition() const { return m_position; }
    const QEL_wString& getText() const { return m_text; }
    void setPosition(const QEL_3dPoint& position);
    void setText(const QEL_wString& text);
    ///@}

private:
    QEL_3dPoint m_position;
    QEL_wString m_text;
};
QEL_DECLARE_SMART_POINTER(QEL_AnalysisResultLabel)
QEL_DECLARE_LIST(QEL_AnalysisResultLabel_ptr)
