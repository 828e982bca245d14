#pragma once

#include "qel/geometry/Curve1dPoint.h"
#include "qel/foundation/List.h"
#include "qel/math/3dPoint.h"

class QEL_Transformation3d;

namespace qel_detail {
struct Curve3dPointTraits {
    using Point = QEL_3dPoint;
    using Vector = QEL_3dVector;
    static constexpr std::size_t dimension = 3;
    static QEL_3dPoint unsetPoint() { return QEL_3dPoint::Unset; }
    static QEL_3dVector unsetVector() { return QEL_3dVector::Unset; }
    static QEL_3dVector firstAxis() { return QEL_3dVector::XAxis; }
    static QEL_3dPoint loadPoint(const double* data) { return QEL_3dPoint(data); }
    static QEL_3dVector loadVector(const double* data) { return QEL_3dVector(data); }
    static QEL_3dVector unit(QEL_3dVector v) { return v.normalize(); }
    static double normalFormFactor(const QEL_3dVector& d1);
    static QEL_3dVector averageDirection(const QEL_3dVector& a, const QEL_3dVector& b, double w);
};
} // namespace qel_detail

/// The point of a space curve: position and up to four derivatives with respect to the curve's
/// own parameter, with the one-sided limit they were taken in, and the differential quantities
/// computed from them. Derivative forms of the quantities take the order k and differentiate
/// with respect to the curve parameter t, not arc length. Quantities that cannot be formed are
/// the unset vector or the unset value. Const queries fill a direction cache inside the record.
class QEL_Curve3dPoint
    : public qel_detail::FrameCurvePointRecord<QEL_Curve3dPoint, qel_detail::Curve3dPointTraits> {
    using Base = qel_detail::FrameCurvePointRecord<QEL_Curve3dPoint, qel_detail::Curve3dPointTraits>;

public:
    using Base::Base;

    /// The unit tangent T = d1 / |d1| and its derivatives up to order depth - 1; an empty list
    /// for a record that is not regular.
    void getDirectionDerivatives(ListOfQEL_3dVector& derivatives) const;

    /// The curvature |K| and its derivatives with respect to t, up to order 2; the unset value when
    /// k + 2 exceeds the depth, for a singular d1 and, for k > 0, at a point of vanishing curvature.
    ///@{
    double getCurvature() const { return getCurvatureDerivative(0); }
    double getCurvatureDerivative(std::size_t k) const;
    ///@}
    /// The principal normal K / |K| and its derivatives up to order 2; the unset vector when k + 2
    /// exceeds the depth, for a singular d1 or where the curvature vanishes.
    ///@{
    QEL_3dVector getPrincipalNormal() const { return getPrincipalNormalDerivative(0); }
    QEL_3dVector getPrincipalNormalDerivative(std::size_t k) const;
    ///@}
    /// From the point to the centre of curvature, of length 1 / curvature, and its derivatives up
    /// to order 2; the unset vector when k + 2 exceeds the depth, for a singular d1 or where the
    /// curvature vanishes.
    ///@{
    QEL_3dVector getRadiusVector() const { return getRadiusVectorDerivative(0); }
    QEL_3dVector getRadiusVectorDerivative(std::size_t k) const;
    ///@}
    /// The torsion det(d1, d2, d3) / |d1 x d2|^2 and its first derivative with respect to t; the
    /// unset value when k + 3 exceeds the depth, for k above 1 or where d1 x d2 vanishes.
    ///@{
    double getTorsion() const { return getTorsionDerivative(0); }
    double getTorsionDerivative(std::size_t k) const;
    ///@}

    /// Maps the position as a point (when set), the derivatives up to the depth as vectors; always
    /// true.
    bool transform(QEL_Transformation3d const& trafo);
    /// Removes the components along v from the derivatives up to the depth; false, leaving the
    /// record unchanged, for an unset or vanishing v.
    bool project(QEL_3dVector const& v);
};

extern template class qel_detail::CurvePointRecord<QEL_Curve3dPoint, qel_detail::Curve3dPointTraits>;
extern template class qel_detail::FrameCurvePointRecord<QEL_Curve3dPoint, qel_detail::Curve3dPointTraits>;
QEL_DECLARE_LIST(QEL_Curve3dPoint)

/// The average with weight w on b. Unless their first derivatives are parallel, the two are
/// first turned about a.d1 x b.d1 onto one line. Mode 1 expresses b in a's parameter, mode 2 a
/// in b's; any other mode brings both to unit speed along the normalised mean direction.
QEL_Curve3dPoint getAverageCurvePoint(QEL_Curve3dPoint const& a, QEL_Curve3dPoint const& b, double w, int mode);
