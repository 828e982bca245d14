/*
 * Holds a text and two pairs of points, and reports edits through the state inherited from the
 * element. Each constructor sets the distance label kind. The setters write a value only if it
 * differs and then call setModified, which leaves a state of 1 alone. Storing a projection pair
 * also raises the flag that getProjection tests before it hands the pair out.
 */
#include "qel/analysis/AnalysisResultDistanceLabel.h"

QEL_IMPLEMENT_CLASS(QEL_AnalysisResultDistanceLabel)
QEL_IMPLEMENT_LIST(QEL_AnalysisResultDistanceLabel_ptr)

namespace {
// Only a point that differs is written, so a stored 0 stays 0 when given -0.
void storeChanged(QEL_3dPoint& stored, const QEL_3dPoint& given)
{
    if (given != stored)
        stored = given;
}
} // namespace

QEL_AnalysisResultDistanceLabel::QEL_AnalysisResultDistanceLabel() { setType(DistanceLabelType); }

QEL_AnalysisResultDistanceLabel::QEL_AnalysisResultDistanceLabel(const QEL_3dPoint& first, const QEL_3dPoint& second)
    : m_first(first), m_second(second)
{
    setType(DistanceLabelType);
}

// The kind is passed along because the base's public copy constructor would record ElementType. No
// id is drawn and setModified is not called, so the copy begins with the source's state.
QEL_AnalysisResultDistanceLabel::QEL_AnalysisResultDistanceLabel(const QEL_AnalysisResultDistanceLabel& other)
    : QEL_AnalysisResultElement(other, DistanceLabelType), m_first(other.m_first), m_second(other.m_second),
      m_projectionFirst(other.m_projectionFirst), m_projectionSecond(other.m_projectionSecond),
      m_projectionValid(other.m_projectionValid), m_text(other.m_text)
{
}

QEL_AnalysisResultDistanceLabel::~QEL_AnalysisResultDistanceLabel() = default;

void QEL_AnalysisResultDistanceLabel::getPositions(QEL_3dPoint& first, QEL_3dPoint& second) const
{
    first = m_first;
    second = m_second;
}

bool QEL_AnalysisResultDistanceLabel::getProjection(QEL_3dPoint& first, QEL_3dPoint& second) const
{
    if (!m_projectionValid)
        return false;
    first = m_projectionFirst;
    second = m_projectionSecond;
    return true;
}

void QEL_AnalysisResultDistanceLabel::setPositions(const QEL_3dPoint& first, const QEL_3dPoint& second)
{
    storeChanged(m_first, first);
    storeChanged(m_second, second);
    setModified();
}

void QEL_AnalysisResultDistanceLabel::setProjection(const QEL_3dPoint& first, const QEL_3dPoint& second)
{
    storeChanged(m_projectionFirst, first);
    storeChanged(m_projectionSecond, second);
    setModified();
    m_projectionValid = true;
}

void QEL_AnalysisResultDistanceLabel::setText(const QEL_wString& text)
{
    if (text != m_text)
        m_text = text;
    setModified();
}
