/*
 * Answers dimension 1 for scalar geometry and defines its destructor.
 */
#include "qel/geometry/Geometry1d.h"

QEL_IMPLEMENT_CLASS(QEL_Geometry1d)

QEL_Geometry1d::~QEL_Geometry1d() = default;

int QEL_Geometry1d::getDimension() const { return 1; }
