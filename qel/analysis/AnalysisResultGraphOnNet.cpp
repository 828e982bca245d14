/*
 * Tags a plain result element as a graph over a net; copying hands the same tag to the base
 * constructor.
 */
#include "qel/analysis/AnalysisResultGraphOnNet.h"

QEL_IMPLEMENT_CLASS(QEL_AnalysisResultGraphOnNet)

QEL_AnalysisResultGraphOnNet::QEL_AnalysisResultGraphOnNet() { setType(GraphOnNetType); }

QEL_AnalysisResultGraphOnNet::QEL_AnalysisResultGraphOnNet(const QEL_AnalysisResultGraphOnNet& other)
    : QEL_AnalysisResultElement(other, GraphOnNetType)
{
}

QEL_AnalysisResultGraphOnNet::~QEL_AnalysisResultGraphOnNet() = default;
