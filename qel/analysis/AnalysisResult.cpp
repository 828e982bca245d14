/*
 * Guards a list of element pointers so that lookup and removal accept any index while insertion
 * keeps the entries distinct. Entries compare by id, so a copy of a held element is turned away
 * although it is another object.
 */
#include "qel/analysis/AnalysisResult.h"

QEL_IMPLEMENT_CLASS(QEL_AnalysisResult)
QEL_IMPLEMENT_LIST(QEL_AnalysisResultElement_ptr)

QEL_AnalysisResult::QEL_AnalysisResult() : m_elements(10) {}

QEL_AnalysisResult::~QEL_AnalysisResult() = default;

void QEL_AnalysisResult::addElement(const QEL_AnalysisResultElement_ptr& element)
{
    if (!m_elements.contains(element, false))
        m_elements.Append(element);
}

QEL_AnalysisResultElement_ptr QEL_AnalysisResult::getElement(size_t index)
{
    return index < m_elements.size() ? m_elements[index] : QEL_AnalysisResultElement_ptr();
}

void QEL_AnalysisResult::removeElementI(size_t index)
{
    if (index < m_elements.size())
        m_elements.RemovePosition(index);
}
