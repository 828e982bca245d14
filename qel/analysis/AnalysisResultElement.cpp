/*
 * Numbers elements from a shared counter, raised before use so that the first id is 1, and bases
 * equality on that number alone. Copying and assigning carry the id over without touching the
 * counter.
 */
#include "qel/analysis/AnalysisResultElement.h"

QEL_IMPLEMENT_CLASS(QEL_AnalysisResultElement)

int QEL_AnalysisResultElement::m_maxId = 0;

QEL_AnalysisResultElement::QEL_AnalysisResultElement() { createId(); }

QEL_AnalysisResultElement::QEL_AnalysisResultElement(const QEL_AnalysisResultElement& other)
    : QEL_AnalysisResultElement(other, ElementType)
{
}

QEL_AnalysisResultElement::QEL_AnalysisResultElement(const QEL_AnalysisResultElement& other, int type)
    : QEL_BaseUnknown(other), m_id(other.m_id), m_type(type), m_state(other.m_state), m_visible(other.m_visible),
      m_graphNodeId(other.m_graphNodeId), m_displayId(other.m_displayId)
{
}

// Replaces the id too, so the element stops being equal to its former copies and equals the
// source. The kind is left out on purpose of the class's rule that it stays the object's own.
QEL_AnalysisResultElement& QEL_AnalysisResultElement::operator=(const QEL_AnalysisResultElement& other)
{
    m_id = other.m_id;
    m_state = other.m_state;
    m_visible = other.m_visible;
    m_graphNodeId = other.m_graphNodeId;
    m_displayId = other.m_displayId;
    return *this;
}

QEL_AnalysisResultElement::~QEL_AnalysisResultElement() = default;

void QEL_AnalysisResultElement::createId()
{
    // Counted in unsigned arithmetic: after 2^31 elements the ids wrap instead of overflowing.
    m_maxId = static_cast<int>(static_cast<unsigned>(m_maxId) + 1u);
    m_id = m_maxId;
}

// States 0 and 3 both become 2, so after a change to a deleted element isDeleted returns false.
void QEL_AnalysisResultElement::setModified()
{
    if (m_state != 1)
        m_state = 2;
}

void QEL_AnalysisResultElement::setVisible(bool visible)
{
    if (visible == m_visible)
        return;
    m_visible = visible;
    setModified();
}

bool QEL_AnalysisResultElement::operator==(const QEL_AnalysisResultElement& other) const
{
    return m_id == other.m_id;
}

bool QEL_AnalysisResultElement::operator!=(const QEL_AnalysisResultElement& other) const
{
    return !(*this == other);
}
