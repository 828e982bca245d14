#pragma once

#include "qel/analysis/AnalysisResultElement.h"
#include "qel/foundation/List.h"
#include "qel/foundation/String.h"

/// Lists of element pointers compare their entries by id (empty with empty).
QEL_DECLARE_LIST(QEL_AnalysisResultElement_ptr)

/// The host's collection of the elements of one analysis, with settings the host reads back.
/// Elements are held by smart pointer and may be shared with other collections; no two entries
/// are equal (at most one empty pointer, no two elements with one id).
class QEL_AnalysisResult : public QEL_BaseUnknown {
    QEL_DECLARE_CLASS(QEL_AnalysisResult, QEL_BaseUnknown)

    QEL_AnalysisResult();
    /// A copy shares the source's element objects.
    ///@{
    QEL_AnalysisResult(const QEL_AnalysisResult& other) = default;
    QEL_AnalysisResult& operator=(const QEL_AnalysisResult& other) = default;
    ///@}
    /// Releases the collection's references to its elements.
    ~QEL_AnalysisResult() override;

    /// Appends the element unless an equal entry is held already.
    void addElement(const QEL_AnalysisResultElement_ptr& element);
    /// The element at the index; empty for an index at or above the count.
    QEL_AnalysisResultElement_ptr getElement(size_t index);
    /// The number of entries.
    size_t getNbOfElements() const { return m_elements.size(); }
    /// An index at or above the count changes nothing.
    void removeElementI(size_t index);
    /// Keeps the list's capacity.
    void clear() { m_elements.RemoveAll(true); }

    /// Host settings, stored as given and read by no operation: a state (default 0), visibility
    /// (default true), a scaling factor (default 1), a display group (default empty) and a graph node
    /// id (default 0).
    ///@{
    int getState() const { return m_state; }
    void setState(int state) { m_state = state; }
    bool isVisible() const { return m_visible; }
    void setVisible(bool visible) { m_visible = visible; }
    double getScalingFactor() const { return m_scalingFactor; }
    void setScalingFactor(double factor) { m_scalingFactor = factor; }
    const QEL_String& getdisplayGroup() const { return m_displayGroup; }
    void setdisplayGroup(const QEL_String& group) { m_displayGroup = group; }
    int getGraphNodeId() const { return m_graphNodeId; }
    void setGraphNodeId(int id) { m_graphNodeId = id; }
    ///@}

private:
    int m_state = 0;
    bool m_visible = true;
    double m_scalingFactor = 1.0;
    QEL_String m_displayGroup;
    int m_graphNodeId = 0;
    ListOfQEL_AnalysisResultElement_ptr m_elements;
};
QEL_DECLARE_SMART_POINTER(QEL_AnalysisResult)
