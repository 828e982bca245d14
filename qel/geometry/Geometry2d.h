#pragma once

#include "qel/geometry/Geometry.h"

class QEL_BoundingBox2d;
class QEL_Transformation2d;

/// Root of planar geometry, also of parameter-space curves and surfaces.
class QEL_Geometry2d : public QEL_Geometry {
    QEL_DECLARE_CLASS(QEL_Geometry2d, QEL_Geometry)

    /// A coarse distance (model units) below which two points count as the same place.
    static const double ROUGH_CLOSENESS_TOLERANCE;

    QEL_Geometry2d() = default;
    ~QEL_Geometry2d() override;

    int getDimension() const override;
    /// An axis-aligned box holding the object; false when it cannot be formed.
    virtual bool getBoundingBox(QEL_BoundingBox2d& box) const = 0;
    /// Applies the transformation to the object in place; false when the object cannot take it.
    virtual bool transform(QEL_Transformation2d const& trafo) = 0;

protected:
    /// Copying is for the clone of a concrete class; there is no content to copy here.
    ///@{
    QEL_Geometry2d(const QEL_Geometry2d& other) : QEL_Geometry() { *this = other; }
    QEL_Geometry2d& operator=(const QEL_Geometry2d&) { return *this; }
    ///@}
};
QEL_DECLARE_SMART_POINTER(QEL_Geometry2d)
