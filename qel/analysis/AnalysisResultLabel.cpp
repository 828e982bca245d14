/*
 * Builds and edits a text label: every constructor fixes the label type, and the setters compare
 * before they write, so a repeated value costs neither a copy nor a mark.
 */
#include "qel/analysis/AnalysisResultLabel.h"

QEL_IMPLEMENT_CLASS(QEL_AnalysisResultLabel)
QEL_IMPLEMENT_LIST(QEL_AnalysisResultLabel_ptr)

QEL_AnalysisResultLabel::QEL_AnalysisResultLabel() { setType(LabelType); }

QEL_AnalysisResultLabel::QEL_AnalysisResultLabel(const QEL_3dPoint& position, const QEL_wString& text)
    : m_position(position), m_text(text)
{
    // The base part is default-constructed here, so the type is set in the body.
    setType(LabelType);
}

QEL_AnalysisResultLabel::QEL_AnalysisResultLabel(const QEL_AnalysisResultLabel& other)
    : QEL_AnalysisResultElement(other, LabelType), m_position(other.m_position), m_text(other.m_text)
{
}

QEL_AnalysisResultLabel::~QEL_AnalysisResultLabel() = default;

void QEL_AnalysisResultLabel::setPosition(const QEL_3dPoint& position)
{
    if (position != m_position) {
        m_position = position;
        setModified();
    }
}

void QEL_AnalysisResultLabel::setText(const QEL_wString& text)
{
    if (text != m_text) {
        m_text = text;
        setModified();
    }
}
