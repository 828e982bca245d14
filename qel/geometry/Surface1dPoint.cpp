/*
 * Holds the explicit instantiation of the scalar surface record, which the header declares extern.
 */
#include "qel/geometry/Surface1dPoint.h"

#include "qel/geometry/detail/SurfacePointRecordImpl.h"

template class qel_detail::SurfacePointRecord<QEL_Surface1dPoint, qel_detail::Surface1dPointTraits>;
QEL_IMPLEMENT_LIST(QEL_Surface1dPoint)
QEL_IMPLEMENT_MATRIX(QEL_Surface1dPoint, ListOfQEL_Surface1dPoint);
