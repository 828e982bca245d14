#pragma once

#include <cstddef>

#include "qel/curves/detail/ClothoidShell.h"
#include "qel/geometry/Curve2d.h"
#include "qel/geometry/Curve3d.h"
#include "qel/math/2dPoint.h"
#include "qel/math/3dPoint.h"
#include "qel/math/Interval.h"

class QEL_BoundingBox2d;
class QEL_BoundingBox3d;
class QEL_Clothoid2d;
class QEL_Clothoid2d_ptr;
class QEL_Clothoid3d;
class QEL_Curve2dPoint;
class QEL_NurbsCurve2d_ptr;
class QEL_NurbsCurve3d_ptr;
class QEL_Plane;
class QEL_Transformation2d;
class QEL_Transformation3d;

namespace qel_detail {
struct Clothoid2dTraits {
    using Interface = QEL_Curve2d;
    using Self = QEL_Clothoid2d;
    using Point = QEL_2dPoint;
    using Vector = QEL_2dVector;
    using Box = QEL_BoundingBox2d;
    using Trafo = QEL_Transformation2d;
    using NurbsPtr = QEL_NurbsCurve2d_ptr;
    static constexpr std::size_t dimension = 2;
};
struct Clothoid3dTraits {
    using Interface = QEL_Curve3d;
    using Self = QEL_Clothoid3d;
    using Point = QEL_3dPoint;
    using Vector = QEL_3dVector;
    using Box = QEL_BoundingBox3d;
    using Trafo = QEL_Transformation3d;
    using NurbsPtr = QEL_NurbsCurve3d_ptr;
    static constexpr std::size_t dimension = 3;
};
} // namespace qel_detail
extern template class qel_detail::ClothoidShell<qel_detail::Clothoid2dTraits>;
extern template class qel_detail::ClothoidShell<qel_detail::Clothoid3dTraits>;

/// A segment of a planar clothoid (Euler spiral), P(t) = center + C(t) X + S(t) Y with the
/// normalised Fresnel integrals C and S. With X and Y orthogonal and of length A sqrt(pi) it is
/// the clothoid of parameter A: arc length A sqrt(pi) |t| from the center (the inflection point),
/// tangent turned by pi t^2 / 2 from X towards Y, curvature |t| sqrt(pi) / A. Other axes give an
/// affine image of one. The clothoid parameter t runs over the limits, the curve parameter over
/// the domain, tied by the affine map between the two. Used as a blend curve; it has no NURBS
/// form.
class QEL_Clothoid2d : public qel_detail::ClothoidShell<qel_detail::Clothoid2dTraits> {
    QEL_DECLARE_CLASS(QEL_Clothoid2d, QEL_Curve2d)
    using Shell = qel_detail::ClothoidShell<qel_detail::Clothoid2dTraits>;

    using Shell::Shell;
    QEL_Clothoid2d() = default;
    /// Deep copies.
    QEL_Clothoid2d(const QEL_Clothoid2d& other) = default;
    /// The clothoid of parameter A whose tangent at the inflection point has the polar angle
    /// given; its signed curvature (counter-clockwise positive) has the sign of t, or the
    /// opposite sign when clockwise.
    QEL_Clothoid2d(QEL_2dPoint const& center, double A, double angle, bool clockwise, QEL_Interval const& limits,
                   QEL_Interval const& domain);
    /// Copies every field.
    QEL_Clothoid2d& operator=(const QEL_Clothoid2d& other) = default;
    /// Nothing to free beyond the fields.
    ~QEL_Clothoid2d() override;

    using Shell::isEqual;

    /// Position and derivatives at t, snapped to the domain ends; false when invalid or outside.
    bool evaluate2d(double t, double* out, std::size_t nDeriv, QEL_LimitSide side) const override;

    /// The planar clothoid that leaves the first point along its direction and arrives at the
    /// second point along the reverse of that point's direction (both directions point into the
    /// gap): the arguments of the angle constructor. Whether the fit converged; on false the
    /// outputs already written hold intermediate values.
    static bool evalParameter(QEL_Curve2dPoint const& first, QEL_Curve2dPoint const& second, QEL_2dPoint& center,
                              double& A, double& angle, bool& clockwise, QEL_Interval& limits);
};
QEL_DECLARE_SMART_POINTER(QEL_Clothoid2d)

/// The planar clothoid in the plane of space through the center spanned by X and Y.
class QEL_Clothoid3d : public qel_detail::ClothoidShell<qel_detail::Clothoid3dTraits> {
    QEL_DECLARE_CLASS(QEL_Clothoid3d, QEL_Curve3d)
    using Shell = qel_detail::ClothoidShell<qel_detail::Clothoid3dTraits>;

    using Shell::Shell;
    QEL_Clothoid3d() = default;
    /// Deep copies.
    QEL_Clothoid3d(const QEL_Clothoid3d& other) = default;
    /// The planar clothoid lifted into the plane: its coordinates become plane coordinates. An
    /// empty pointer gives an invalid clothoid.
    QEL_Clothoid3d(QEL_Plane const& plane, QEL_Clothoid2d_ptr const& planar);
    /// Copies every field.
    QEL_Clothoid3d& operator=(const QEL_Clothoid3d& other) = default;
    /// Nothing to free beyond the fields.
    ~QEL_Clothoid3d() override;

    using Shell::isEqual;

    /// Position and derivatives at t, snapped to the domain ends; false when invalid or outside.
    bool evaluate3d(double t, double* out, std::size_t nDeriv, QEL_LimitSide side) const override;
};
QEL_DECLARE_SMART_POINTER(QEL_Clothoid3d)
