/*
 * Holds the explicit instantiation of the planar surface record, which the header declares extern,
 * and forwards transform to the record's transformBy.
 */
#include "qel/geometry/Surface2dPoint.h"

#include "qel/geometry/detail/SurfacePointRecordImpl.h"
#include "qel/math/Transformation2d.h"

template class qel_detail::SurfacePointRecord<QEL_Surface2dPoint, qel_detail::Surface2dPointTraits>;
QEL_IMPLEMENT_LIST(QEL_Surface2dPoint)
QEL_IMPLEMENT_MATRIX(QEL_Surface2dPoint, ListOfQEL_Surface2dPoint);

bool QEL_Surface2dPoint::transform(const QEL_Transformation2d& trafo) { return transformBy(trafo); }
