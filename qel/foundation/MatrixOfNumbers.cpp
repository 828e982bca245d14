/*
 * Holds the implementations of the four matrix classes the header declares.
 */
#include "qel/foundation/MatrixOfNumbers.h"

QEL_IMPLEMENT_MATRIX(bool, QEL_ListOfBool);
QEL_IMPLEMENT_MATRIX(int, QEL_ListOfInt);
QEL_IMPLEMENT_MATRIX(size_t, QEL_ListOfSizeType);
QEL_IMPLEMENT_MATRIX(double, QEL_ListOfDouble);
