/*
 * Holds the macro-generated definitions and the out-of-line destructor of the class.
 */
#include "qel/surfaces/TriangleSurface.h"

QEL_IMPLEMENT_CLASS(QEL_TriangleSurface)
QEL_IMPLEMENT_LIST(QEL_TriangleSurface_ptr)

QEL_TriangleSurface::~QEL_TriangleSurface() = default;
