#pragma once

#include "qel/geometry/Geometry.h"

class QEL_BoundingBox3d;
class QEL_Transformation3d;
class ListOfQEL_Geometry3d_ptr;

/// Root of space geometry.
class QEL_Geometry3d : public QEL_Geometry {
    QEL_DECLARE_CLASS(QEL_Geometry3d, QEL_Geometry)

    /// A coarse distance (model units) below which two points count as the same place.
    static const double ROUGH_CLOSENESS_TOLERANCE;

    QEL_Geometry3d() = default;
    ~QEL_Geometry3d() override;

    int getDimension() const override;
    /// An axis-aligned box holding the object; false when it cannot be formed.
    virtual bool getBoundingBox(QEL_BoundingBox3d& box) const = 0;
    /// Applies the transformation to the object in place; false when the object cannot take it.
    virtual bool transform(QEL_Transformation3d const& trafo) = 0;

    /// As QEL_Geometry::cloneList; a clone that is not space geometry is stored as an empty
    /// pointer.
    static void cloneList(ListOfQEL_Geometry3d_ptr const& input, ListOfQEL_Geometry3d_ptr& output);

protected:
    /// Copying is for the clone of a concrete class; there is no content to copy here.
    ///@{
    QEL_Geometry3d(const QEL_Geometry3d& other) : QEL_Geometry() { *this = other; }
    QEL_Geometry3d& operator=(const QEL_Geometry3d&) { return *this; }
    ///@}
};
QEL_DECLARE_SMART_POINTER(QEL_Geometry3d)
QEL_DECLARE_LIST(QEL_Geometry3d_ptr)
