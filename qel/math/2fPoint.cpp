/*
 * Implements the header's single-precision point and vector lists, one line per QEL_DECLARE_LIST
 * there.
 */
#include "qel/math/2fPoint.h"

QEL_IMPLEMENT_LIST(QEL_2fPoint)
QEL_IMPLEMENT_LIST(QEL_2fVector)
