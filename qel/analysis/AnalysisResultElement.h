#pragma once

#include "qel/foundation/SmartPointer.h"

/// Base record of everything an analysis result shows to the host: text labels, distance labels
/// and graphs. Each element has a process-wide id; two elements are equal when their ids are, so
/// a copy that keeps its source's id stands for the same element. The library never reads the
/// state, the visibility or the host numbers: the host sets and reads them.
///
/// State codes: 1 is the host's own and survives setModified, 2 is modified, 3 is deleted; any
/// other value is stored as given. New elements start with state 0.
class QEL_AnalysisResultElement : public QEL_BaseUnknown {
    QEL_DECLARE_CLASS(QEL_AnalysisResultElement, QEL_BaseUnknown)

    /// Kind codes.
    enum { ElementType = 0, LabelType = 1, DistanceLabelType = 2, GraphOnCurveType = 3, GraphOnNetType = 4 };

    QEL_AnalysisResultElement();
    /// Copies keep the id, the state, the visibility and the host numbers of their source. The kind
    /// code stays the object's own: a kind copied or assigned as a plain element would otherwise
    /// report a kind it is not.
    ///@{
    QEL_AnalysisResultElement(const QEL_AnalysisResultElement& other);
    QEL_AnalysisResultElement& operator=(const QEL_AnalysisResultElement& other);
    ///@}
    /// Destroys the element.
    ~QEL_AnalysisResultElement() override;

    /// The kind code of the element's class.
    int getType() const { return m_type; }

    /// The state code (see above), stored as given.
    ///@{
    int getState() const { return m_state; }
    void setState(int state) { m_state = state; }
    ///@}
    /// State 2, unless it is 1.
    void setModified();
    /// State 3, whatever the state was.
    void setDeleted() { m_state = 3; }
    /// True when the state is 3.
    bool isDeleted() const { return m_state == 3; }

    /// Whether the host shows the element; default true.
    bool isVisible() const { return m_visible; }
    /// A change of the flag marks the element modified.
    void setVisible(bool visible);

    /// Host numbers, stored as given: a graph node id and a display id (default 0 each).
    ///@{
    int getGraphNodeId() const { return m_graphNodeId; }
    void setGraphNodeId(int id) { m_graphNodeId = id; }
    unsigned long getDisplayId() { return m_displayId; }
    void setDisplayId(unsigned long id) { m_displayId = id; }
    ///@}

    /// Identity of the object, as for every shared object.
    ///@{
    using QEL_BaseUnknown::operator==;
    using QEL_BaseUnknown::operator!=;
    ///@}
    /// Equality of ids; kind and all other fields are ignored.
    ///@{
    virtual bool operator==(const QEL_AnalysisResultElement& other) const;
    virtual bool operator!=(const QEL_AnalysisResultElement& other) const;
    ///@}

protected:
    /// A copy of other's fields as a new element of the given kind.
    QEL_AnalysisResultElement(const QEL_AnalysisResultElement& other, int type);

    /// Draws the next id of the process.
    void createId();
    /// Sets the kind code, stored as given.
    void setType(int type) { m_type = type; }

    /// The last id handed out. A plain int: elements are created by one thread at a time.
    static int m_maxId;

private:
    int m_id = 0;
    int m_type = ElementType;
    int m_state = 0;
    bool m_visible = true;
    int m_graphNodeId = 0;
    unsigned long m_displayId = 0;
};
QEL_DECLARE_SMART_POINTER(QEL_AnalysisResultElement)
