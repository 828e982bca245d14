/*
 * Emits the double grid's one explicit instantiation and overwrites its zeroed nodes with a value.
 */
#include "qel/foundation/TriangleGridOfDouble.h"

QEL_IMPLEMENT_TRIANGLE_GRID(double);

QEL_TriangleGridOfDouble::QEL_TriangleGridOfDouble(size_t edgeSize, double value)
    : TriangleGridOfdouble(edgeSize)
{
    for (size_t k = 0; k < size(); ++k)
        (*this)[k] = value;
}
