/*
 * Fixes dimension 2 and a 0.001 closeness distance for planar geometry.
 */
#include "qel/geometry/Geometry2d.h"

QEL_IMPLEMENT_CLASS(QEL_Geometry2d)

const double QEL_Geometry2d::ROUGH_CLOSENESS_TOLERANCE = 0.001;

QEL_Geometry2d::~QEL_Geometry2d() = default;

int QEL_Geometry2d::getDimension() const { return 2; }
