#pragma once

#include "qel/foundation/List.h"
#include "qel/geometry/detail/CurvePointRecord.h"

namespace qel_detail {
struct Curve1dPointTraits {
    using Point = double;
    using Vector = double;
    static constexpr std::size_t dimension = 1;
    static double unsetPoint() { return QEL_UNSET; }
    static double unsetVector() { return QEL_UNSET; }
    static double firstAxis() { return 1.0; }
    static double loadPoint(const double* data) { return data[0]; }
    static double loadVector(const double* data) { return data[0]; }
    static double unit(double v) { return v < 0.0 ? -1.0 : 1.0; }
    static double normalFormFactor(double d1) { return 1.0 / d1; }
    static double averageDirection(double, double, double) { return 1.0; }
};
} // namespace qel_detail

/// The value f(t) of a scalar function and up to four derivatives, with the limit side. Besides
/// the point of a scalar curve it is the parameter change that the planar and space records
/// apply (applyTrafo), produce (getImage) and compose with (getCurvePoint).
/// getDirection gives the sign of the direction of travel: 1.0, -1.0, or the unset value.
class QEL_Curve1dPoint : public qel_detail::CurvePointRecord<QEL_Curve1dPoint, qel_detail::Curve1dPointTraits> {
    using Base = qel_detail::CurvePointRecord<QEL_Curve1dPoint, qel_detail::Curve1dPointTraits>;

public:
    using Base::Base;
};

extern template class qel_detail::CurvePointRecord<QEL_Curve1dPoint, qel_detail::Curve1dPointTraits>;
QEL_DECLARE_LIST(QEL_Curve1dPoint)

/// The average with weight w on b. Mode 1 expresses b in a's parameter, mode 2 a in b's; any
/// other mode brings both to d1 = 1 and vanishing higher derivatives first.
QEL_Curve1dPoint getAverageCurvePoint(QEL_Curve1dPoint const& a, QEL_Curve1dPoint const& b, double w, int mode);
