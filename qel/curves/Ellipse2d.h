#pragma once

#include "qel/curves/detail/EllipseShell.h"
#include "qel/geometry/Curve2d.h"
#include "qel/math/2dPoint.h"

class QEL_BoundingBox2d;
class QEL_Ellipse2d;
class QEL_NurbsCurve2d;
class QEL_NurbsCurve2d_ptr;
class QEL_Transformation2d;

namespace qel_detail {
struct Ellipse2dTraits {
    using Interface = QEL_Curve2d;
    using Self = QEL_Ellipse2d;
    using Point = QEL_2dPoint;
    using Vector = QEL_2dVector;
    using Box = QEL_BoundingBox2d;
    using Trafo = QEL_Transformation2d;
    using NurbsCurve = QEL_NurbsCurve2d;
    using NurbsPtr = QEL_NurbsCurve2d_ptr;
    static constexpr std::size_t dimension = 2;
};
} // namespace qel_detail
extern template class qel_detail::EllipseShell<qel_detail::Ellipse2dTraits>;

/// An ellipse, elliptic arc, circle or circular arc in the plane: C + cos(phi) X + sin(phi) Y for
/// the angle phi between two limits, tied linearly to the curve parameter. Converts exactly to a
/// rational quadratic NURBS curve.
class QEL_Ellipse2d : public qel_detail::EllipseShell<qel_detail::Ellipse2dTraits> {
    QEL_DECLARE_CLASS(QEL_Ellipse2d, QEL_Curve2d)
    using Shell = qel_detail::EllipseShell<qel_detail::Ellipse2dTraits>;

    using Shell::Shell;
    QEL_Ellipse2d() = default;
    /// Deep copies.
    ///@{
    QEL_Ellipse2d(const QEL_Ellipse2d& other) = default;
    QEL_Ellipse2d& operator=(const QEL_Ellipse2d& other) = default;
    ///@}
    /// Nothing to free beyond the fields.
    ~QEL_Ellipse2d() override;

    /// The angle derivatives come from a four-cycle and a running power of the angle factor.
    /// False when invalid or outside the domain by more than the snap tolerance.
    bool evaluate2d(double t, double* out, std::size_t nDeriv, QEL_LimitSide) const override
    {
        return evaluateEllipse(t, out, nDeriv);
    }
};
QEL_DECLARE_SMART_POINTER(QEL_Ellipse2d)
QEL_DECLARE_LIST(QEL_Ellipse2d_ptr)
