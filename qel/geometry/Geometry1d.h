#pragma once

#include "qel/geometry/Geometry.h"

class QEL_Interval;
class QEL_Transformation1d;

/// Root of scalar geometry: scalar curves and scalar surfaces.
class QEL_Geometry1d : public QEL_Geometry {
    QEL_DECLARE_CLASS(QEL_Geometry1d, QEL_Geometry)

    QEL_Geometry1d() = default;
    ~QEL_Geometry1d() override;

    int getDimension() const override;
    /// The range of values; false when it cannot be formed.
    virtual bool getBoundingBox(QEL_Interval& box) const = 0;
    /// Applies the transformation to the values in place; false when the object cannot take it.
    virtual bool transform(QEL_Transformation1d const& trafo) = 0;

protected:
    /// Copying is for the clone of a concrete class; there is no content to copy here.
    ///@{
    QEL_Geometry1d(const QEL_Geometry1d& other) : QEL_Geometry() { *this = other; }
    QEL_Geometry1d& operator=(const QEL_Geometry1d&) { return *this; }
    ///@}
};
QEL_DECLARE_SMART_POINTER(QEL_Geometry1d)
