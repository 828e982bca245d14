/*
 * Instantiates the shared curve-point record for scalar values and averages two such records
 * through the same routine as the planar record, handing it a turning step that leaves both
 * records unchanged.
 */
#include "qel/geometry/Curve1dPoint.h"

#include "qel/geometry/detail/CurvePointRecordImpl.h"

template class qel_detail::CurvePointRecord<QEL_Curve1dPoint, qel_detail::Curve1dPointTraits>;
QEL_IMPLEMENT_LIST(QEL_Curve1dPoint)

QEL_Curve1dPoint getAverageCurvePoint(QEL_Curve1dPoint const& a, QEL_Curve1dPoint const& b, double w, int mode)
{
    // One dimension has nothing to turn.
    auto noRotation = [](QEL_Curve1dPoint&, QEL_Curve1dPoint&, QEL_Curve1dPoint const&, QEL_Curve1dPoint const&,
                         double) {};
    return qel_detail::averageCurvePoints<qel_detail::Curve1dPointTraits>(a, b, w, mode, noRotation);
}
