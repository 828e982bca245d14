#pragma once

#include "qel/geometry/Geometry.h"

class QEL_BoundingBox2d;
class QEL_Transformation2d;

// Root of planar geometry, also of parameter-space curves and surfaces.
class QEL_Geometry2d : public QEL_Geometry {
    QEL_DECLARE_CLASS(QEL_Geometry2d, QEL_Geometry)

    // A coarse distance (model units) below which two points count as the same place.
    static const double ROUGH_CLOSENESS_TOLERANCE;

    QEL_Geometry2d() = default;
    ~QEL_Geometry2d() override;

    int getDimension() const override;
    virtual bool getBoundingBox(QEL_BoundingBox2d& box) const = 0;
    virtual bool transform(QEL_Transformation2d const& trafo) = 0;

protected:
    QEL_Geometry2d(const QEL_Geometry2d& other) : QEL_Geometry() { *this = other; }
    QEL_Geometry2d& operator=(const QEL_Geometry2d&) { return *this; }
};
QEL_DECLARE_SMART_POINTER(QEL_Geometry2d)
