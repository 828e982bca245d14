/*
 * Implements the list types that the header declares, including the nested list of point lists.
 */
#include "qel/math/2dPoint.h"

QEL_IMPLEMENT_LIST(QEL_2dPoint)
QEL_IMPLEMENT_LIST(QEL_2dVector)
QEL_IMPLEMENT_LIST(ListOfQEL_2dPoint)
