/*
 * Compiles the lists of the basic element types once, to match the header's extern template
 * declarations, and throws the length error for them.
 */
#include "qel/foundation/List.h"

#include <stdexcept>

void qel_detail::throwListTooLong() { throw std::length_error("vector too long"); }

QEL_IMPLEMENT_LIST(int)
QEL_IMPLEMENT_LIST(double)
QEL_IMPLEMENT_LIST(size_t)
QEL_IMPLEMENT_LIST(QEL_BaseUnknown*)
QEL_IMPLEMENT_LIST(QEL_BaseUnknown_ptr)
QEL_IMPLEMENT_LIST(ListOfint)
QEL_IMPLEMENT_LIST(ListOfdouble)
QEL_IMPLEMENT_LIST(ListOfsize_t)
QEL_IMPLEMENT_LIST(ListOfQEL_BaseUnknownPtr)
QEL_IMPLEMENT_LIST(ListOfQEL_BaseUnknown_ptr)
