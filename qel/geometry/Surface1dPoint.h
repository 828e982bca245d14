#pragma once

#include <cstddef>

#include "qel/foundation/List.h"
#include "qel/foundation/Matrix.h"
#include "qel/geometry/Curve1dPoint.h"
#include "qel/geometry/detail/SurfacePointRecord.h"

namespace qel_detail {
struct Surface1dPointTraits {
    using Point = double;
    using Vector = double;
    using CurvePoint = QEL_Curve1dPoint;
    static constexpr std::size_t dimension = 1;
    static double unsetPoint() { return QEL_UNSET; }
    static double originPoint() { return 0.0; }
    static double unsetVector() { return QEL_UNSET; }
    static double zeroVector() { return 0.0; }
    static double firstAxis() { return 1.0; }
    static double secondAxis() { return 0.0; }
    static double loadPoint(const double* data) { return data[0]; }
    static double loadVector(const double* data) { return data[0]; }
    /// A scalar record is regular when both first partials are.
    static bool crossRegular(double, double, double) { return true; }
};
} // namespace qel_detail

/// One evaluated point of a scalar surface f(u, v): the value and the partials up to total order
/// four (fu, fv, fuu, fuv, fvv, ..., fvvvv). Besides storing them it gives directional derivatives,
/// the derivatives of f along a parameter-plane line or curve, and the chain rule for a change of
/// parameters. It keeps no limit sides: both always read 0.
class QEL_Surface1dPoint
    : public qel_detail::SurfacePointRecord<QEL_Surface1dPoint, qel_detail::Surface1dPointTraits> {
    using Base = qel_detail::SurfacePointRecord<QEL_Surface1dPoint, qel_detail::Surface1dPointTraits>;

public:
    /// The unset value with fu = 1 and the other partials 0.
    QEL_Surface1dPoint() = default;
    /// Value 0 with the depth clamped to 4. Name the type of the argument: an int literal would fit
    /// this one and the value constructor alike.
    explicit QEL_Surface1dPoint(std::size_t depth) : Base(depth) {}
    /// As setData: a scalar evaluation array of the given depth.
    QEL_Surface1dPoint(std::size_t depth, const double* data) : Base(depth, data, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW) {}
    /// Depth 0 at the value; fu = 1 and the other partials 0.
    explicit QEL_Surface1dPoint(const double& value) : Base(value) {}
    /// A record of depth 1, 2, 3 or 4 holding the given value and partials.
    ///@{
    QEL_Surface1dPoint(const double& value, const double& fu, const double& fv) : Base(value, fu, fv) {}
    QEL_Surface1dPoint(const double& value, const double& fu, const double& fv, const double& fuu,
                       const double& fuv, const double& fvv)
        : Base(value, fu, fv, fuu, fuv, fvv)
    {
    }
    QEL_Surface1dPoint(const double& value, const double& fu, const double& fv, const double& fuu,
                       const double& fuv, const double& fvv, const double& fuuu, const double& fuuv,
                       const double& fuvv, const double& fvvv)
        : Base(value, fu, fv, fuu, fuv, fvv, fuuu, fuuv, fuvv, fvvv)
    {
    }
    QEL_Surface1dPoint(const double& value, const double& fu, const double& fv, const double& fuu,
                       const double& fuv, const double& fvv, const double& fuuu, const double& fuuv,
                       const double& fuvv, const double& fvvv, const double& fuuuu, const double& fuuuv,
                       const double& fuuvv, const double& fuvvv, const double& fvvvv)
        : Base(value, fu, fv, fuu, fuv, fvv, fuuu, fuuv, fuvv, fvvv, fuuuu, fuuuv, fuuvv, fuvvv, fvvvv)
    {
    }
    ///@}

    /// Loads a scalar evaluation array ((d + 1)(d + 2)/2 doubles); null data makes the record
    /// unset and keeps the partials.
    void setData(std::size_t depth, const double* data)
    {
        Base::setData(depth, data, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW);
    }
};

extern template class qel_detail::SurfacePointRecord<QEL_Surface1dPoint, qel_detail::Surface1dPointTraits>;
QEL_DECLARE_LIST(QEL_Surface1dPoint)
QEL_DECLARE_MATRIX(QEL_Surface1dPoint, ListOfQEL_Surface1dPoint);
