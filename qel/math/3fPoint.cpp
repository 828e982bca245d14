/*
 * Implements the header's two float lists; unlike the double-precision header, it declares no
 * nested ones.
 */
#include "qel/math/3fPoint.h"

QEL_IMPLEMENT_LIST(QEL_3fPoint)
QEL_IMPLEMENT_LIST(QEL_3fVector)
