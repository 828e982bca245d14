/*
 * Gives space geometry its dimension 3 and its closeness distance of 0.001, and hands the cloning
 * of lists to a shared helper.
 */
#include "qel/geometry/Geometry3d.h"

#include "qel/geometry/detail/CloneList.h"

QEL_IMPLEMENT_CLASS(QEL_Geometry3d)
QEL_IMPLEMENT_LIST(QEL_Geometry3d_ptr)

const double QEL_Geometry3d::ROUGH_CLOSENESS_TOLERANCE = 0.001;

QEL_Geometry3d::~QEL_Geometry3d() = default;

int QEL_Geometry3d::getDimension() const { return 3; }

void QEL_Geometry3d::cloneList(ListOfQEL_Geometry3d_ptr const& input, ListOfQEL_Geometry3d_ptr& output)
{
    qel_detail::cloneGeometryList(input, output);
}
