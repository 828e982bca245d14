#pragma once

#include "qel/geometry/Curve1dPoint.h"
#include "qel/foundation/List.h"
#include "qel/math/2dPoint.h"

class QEL_Transformation2d;

namespace qel_detail {
struct Curve2dPointTraits {
    using Point = QEL_2dPoint;
    using Vector = QEL_2dVector;
    static constexpr std::size_t dimension = 2;
    static QEL_2dPoint unsetPoint() { return QEL_2dPoint::Unset; }
    static QEL_2dVector unsetVector() { return QEL_2dVector::Unset; }
    static QEL_2dVector firstAxis() { return QEL_2dVector::XAxis; }
    static QEL_2dPoint loadPoint(const double* data) { return QEL_2dPoint(data); }
    static QEL_2dVector loadVector(const double* data) { return QEL_2dVector(data); }
    static QEL_2dVector unit(QEL_2dVector v) { return v.normalize(); }
    static double normalFormFactor(const QEL_2dVector& d1);
    static QEL_2dVector averageDirection(const QEL_2dVector& a, const QEL_2dVector& b, double w);
};
} // namespace qel_detail

/// The point of a planar curve (also of a parameter-space curve on a surface): position and up to
/// four derivatives with respect to the curve parameter, the limit side, and the planar
/// curvature quantities. Shares everything else with the space record.
class QEL_Curve2dPoint
    : public qel_detail::FrameCurvePointRecord<QEL_Curve2dPoint, qel_detail::Curve2dPointTraits> {
    using Base = qel_detail::FrameCurvePointRecord<QEL_Curve2dPoint, qel_detail::Curve2dPointTraits>;

public:
    using Base::Base;

    /// |K|, or the unset value when K cannot be formed.
    double getCurvature() const;
    /// Positive where the curve turns counterclockwise.
    double getSignedCurvature() const;
    /// From the point to the centre of curvature.
    QEL_2dVector getRadiusVector() const;
    /// Orders 1 and 2 only; order 0 is getRadiusVector.
    QEL_2dVector getRadiusVectorDerivative(std::size_t k) const;

    /// Maps the position as a point (when set), the derivatives up to the depth as vectors; always
    /// true.
    bool transform(QEL_Transformation2d const& trafo);
};

extern template class qel_detail::CurvePointRecord<QEL_Curve2dPoint, qel_detail::Curve2dPointTraits>;
extern template class qel_detail::FrameCurvePointRecord<QEL_Curve2dPoint, qel_detail::Curve2dPointTraits>;
QEL_DECLARE_LIST(QEL_Curve2dPoint)

/// The average with weight w on b. Unless their first derivatives are parallel, both are first
/// turned (each by at most a quarter turn) onto one line. Modes as for the space record.
QEL_Curve2dPoint getAverageCurvePoint(QEL_Curve2dPoint const& a, QEL_Curve2dPoint const& b, double w, int mode);
