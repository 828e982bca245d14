#pragma once

#include <cstddef>

#include "qel/foundation/List.h"
#include "qel/foundation/Matrix.h"
#include "qel/geometry/Curve2dPoint.h"
#include "qel/geometry/detail/SurfacePointRecord.h"
#include "qel/math/2dPoint.h"

class QEL_Transformation2d;

namespace qel_detail {
struct Surface2dPointTraits {
    using Point = QEL_2dPoint;
    using Vector = QEL_2dVector;
    using CurvePoint = QEL_Curve2dPoint;
    static constexpr std::size_t dimension = 2;
    static QEL_2dPoint unsetPoint() { return QEL_2dPoint::Unset; }
    static QEL_2dPoint originPoint() { return QEL_2dPoint::Origin; }
    static QEL_2dVector unsetVector() { return QEL_2dVector::Unset; }
    static QEL_2dVector zeroVector() { return QEL_2dVector::Zero; }
    static QEL_2dVector firstAxis() { return QEL_2dVector::XAxis; }
    static QEL_2dVector secondAxis() { return QEL_2dVector::YAxis; }
    static QEL_2dPoint loadPoint(const double* data) { return QEL_2dPoint(data); }
    static QEL_2dVector loadVector(const double* data) { return QEL_2dVector(data); }
    static bool crossRegular(const QEL_2dVector& a, const QEL_2dVector& b, double tol)
    {
        const double c = CrossProduct(a, b);
        return c * c >= tol;
    }
};
} // namespace qel_detail

/// One evaluated point of a planar surface: the position, the partial derivatives up to total
/// order four and the limit side of each parameter. It is also the carrier of a parameter map
/// phi(s, t) in the chain rule of the surface point records: its partials are those of phi.
class QEL_Surface2dPoint
    : public qel_detail::SurfacePointRecord<QEL_Surface2dPoint, qel_detail::Surface2dPointTraits> {
    using Base = qel_detail::SurfacePointRecord<QEL_Surface2dPoint, qel_detail::Surface2dPointTraits>;

public:
    using Base::Base;
    using Base::applyTrafo;
    using Base::getLimitSide;
    using Base::setData;

    /// The position as a point (when set), the partials up to the depth as vectors. Always true.
    bool transform(const QEL_Transformation2d& trafo);
};

extern template class qel_detail::SurfacePointRecord<QEL_Surface2dPoint, qel_detail::Surface2dPointTraits>;
QEL_DECLARE_LIST(QEL_Surface2dPoint)
QEL_DECLARE_MATRIX(QEL_Surface2dPoint, ListOfQEL_Surface2dPoint);
