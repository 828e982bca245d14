/*
 * Keeps the base points and graph points of one record paired. setGraph turns away empty or
 * unequal lists, so getGraph needs to look only at the base list to know whether there is a graph.
 */
#include "qel/analysis/AnalysisResultGraphOnCurve.h"

QEL_IMPLEMENT_CLASS(QEL_AnalysisResultGraphOnCurve)
QEL_IMPLEMENT_LIST(QEL_AnalysisResultGraphOnCurve_ptr)

QEL_AnalysisResultGraphOnCurve::QEL_AnalysisResultGraphOnCurve() : m_basePoints(10), m_graphPoints(10)
{
    setType(GraphOnCurveType);
}

QEL_AnalysisResultGraphOnCurve::QEL_AnalysisResultGraphOnCurve(const QEL_AnalysisResultGraphOnCurve& other)
    : QEL_AnalysisResultElement(), m_basePoints(10), m_graphPoints(10)
{
    setType(GraphOnCurveType);
    // The points go straight into this element's own lists. A source without points passes nothing
    // on, so the hint then keeps its default, false.
    if (other.getGraph(m_basePoints, m_graphPoints))
        m_showAsPoints = other.m_showAsPoints;
}

QEL_AnalysisResultGraphOnCurve::~QEL_AnalysisResultGraphOnCurve() = default;

void QEL_AnalysisResultGraphOnCurve::setGraph(const ListOfQEL_3dPoint& basePoints, const ListOfQEL_3dPoint& graphPoints)
{
    if (basePoints.size() == 0 || graphPoints.size() != basePoints.size())
        return;
    // Copied aside first: a copy that runs out of memory leaves the record as it was.
    ListOfQEL_3dPoint base(basePoints);
    ListOfQEL_3dPoint graph(graphPoints);
    // Swapping exchanges the buffers without allocating, so once both copies exist the two lists
    // change together.
    m_basePoints.Vector().swap(base.Vector());
    m_graphPoints.Vector().swap(graph.Vector());
    setModified();
}

bool QEL_AnalysisResultGraphOnCurve::getGraph(ListOfQEL_3dPoint& basePoints, ListOfQEL_3dPoint& graphPoints) const
{
    if (m_basePoints.size() == 0)
        return false;
    basePoints = m_basePoints;
    graphPoints = m_graphPoints;
    return true;
}
