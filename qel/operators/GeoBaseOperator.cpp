/*
 * Starts an operator with a progress list holding no codes.
 */
#include "qel/operators/GeoBaseOperator.h"

QEL_GeoBaseOperator::QEL_GeoBaseOperator() : m_progress(10) {}

QEL_GeoBaseOperator::~QEL_GeoBaseOperator() = default;
