#pragma once

#include "qel/analysis/AnalysisResultElement.h"

/// A graph over a net; it carries only the element's own fields. Copies keep the id.
class QEL_AnalysisResultGraphOnNet : public QEL_AnalysisResultElement {
    QEL_DECLARE_CLASS(QEL_AnalysisResultGraphOnNet, QEL_AnalysisResultElement)

    QEL_AnalysisResultGraphOnNet();
    /// Copies and assignments keep the id.
    ///@{
    QEL_AnalysisResultGraphOnNet(const QEL_AnalysisResultGraphOnNet& other);
    QEL_AnalysisResultGraphOnNet& operator=(const QEL_AnalysisResultGraphOnNet& other) = default;
    ///@}
    /// Destroys the graph.
    ~QEL_AnalysisResultGraphOnNet() override;
};
QEL_DECLARE_SMART_POINTER(QEL_AnalysisResultGraphOnNet)
