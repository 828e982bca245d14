#include "qel/geometry/Geometry3d.h"

QEL_IMPLEMENT_CLASS(QEL_Geometry3d)

const double QEL_Geometry3d::ROUGH_CLOSENESS_TOLERANCE = 0.001;

QEL_Geometry3d::~QEL_Geometry3d() = default;

int QEL_Geometry3d::getDimension() const { return 3; }
