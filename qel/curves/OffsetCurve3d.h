#pragma once

#include <cstddef>

#include "qel/curves/detail/OffsetCurveBody.h"
#include "qel/geometry/Curve3d.h"
#include "qel/math/3dPoint.h"

class QEL_BoundingBox3d;
class QEL_NurbsCurve3d_ptr;
class QEL_OffsetCurve3d;
class QEL_Transformation3d;

namespace qel_detail {
struct OffsetCurve3dTraits {
    using Interface = QEL_Curve3d;
    using Self = QEL_OffsetCurve3d;
    using CurvePtr = QEL_Curve3d_ptr;
    using Point = QEL_3dPoint;
    using Vector = QEL_3dVector;
    using Box = QEL_BoundingBox3d;
    using Trafo = QEL_Transformation3d;
    using NurbsPtr = QEL_NurbsCurve3d_ptr;
    static constexpr std::size_t dimension = 3;
    static bool evaluate(QEL_Curve3d const& c, double t, double* out, std::size_t n, QEL_LimitSide side)
    {
        return c.evaluate3d(t, out, n, side);
    }
};
} // namespace qel_detail
extern template class qel_detail::OffsetCurveBody<qel_detail::OffsetCurve3dTraits>;

/// A space curve at the constant signed distance offset beside its base curve, within the planes
/// perpendicular to the unit vector direction: its point at t is C(t) + offset N / |N| with
/// N = direction x C'(t). With direction +Z a curve in the XY plane has the planar offset. Where
/// the tangent is parallel to direction, the second derivative takes its place, turned so that
/// the point is the limit from inside the domain. It has the base curve's parameter and domain,
/// shares the base curve and clones it in copies.
class QEL_OffsetCurve3d : public qel_detail::OffsetCurveBody<qel_detail::OffsetCurve3dTraits> {
    QEL_DECLARE_CLASS(QEL_OffsetCurve3d, QEL_Curve3d)
    using Body = qel_detail::OffsetCurveBody<qel_detail::OffsetCurve3dTraits>;
    /// The shared body reaches the normals of this kind.
    friend Body;

    /// Invalid: no base curve, offset 0, direction unset.
    QEL_OffsetCurve3d() = default;
    /// The direction normalised; a null curve or a direction of squared length at most 1e-12
    /// leaves the curve invalid. A spatial offset curve with a parallel direction (within 0.1
    /// degree) as base is folded in: its base curve becomes the base, the offsets add up.
    QEL_OffsetCurve3d(QEL_Curve3d_ptr const& curve, double offset, QEL_3dVector const& direction);
    /// Deep: the base curve is cloned.
    ///@{
    QEL_OffsetCurve3d(QEL_OffsetCurve3d const& other) = default;
    QEL_OffsetCurve3d& operator=(QEL_OffsetCurve3d const& other) = default;
    ///@}
    /// Releases the base curve.
    ~QEL_OffsetCurve3d() override;

    using Body::isEqual;
    /// A valid base curve, a finite offset and a set, non-zero direction.
    bool isValid() const override;
    /// A copy with a clone of the base curve; empty when memory runs out.
    QEL_Geometry_ptr clone() const override;
    /// Moves the base curve and turns the direction with it (normalised); a reflection negates
    /// the offset. False, nothing changed, when the map would collapse the direction.
    bool transform(QEL_Transformation3d const& trafo) override;
    /// The offsets within tol, the directions parallel with the same orientation and the base
    /// curves equal; false when either is invalid.
    bool isEqual(QEL_OffsetCurve3d const& other, double tol) const;
    /// The base curve closed, and (for a non-zero offset and a seam of continuity 0) its tangents,
    /// or for a clamped NURBS base its control polygon, meeting at the seam within the angle
    /// tol / |offset|. False for a negative or NaN tol and when the base curve is missing or invalid.
    bool isClosed(double tol) const override;
    /// The offset point and its derivatives at t; false when invalid, when the base curve
    /// cannot be evaluated at t or when there is no offset direction there.
    bool evaluate3d(double t, double* out, std::size_t nDeriv, QEL_LimitSide side) const override
    {
        return evaluateCore(t, out, nullptr, nDeriv, side);
    }

private:
    /// N_i = direction x B(i+1), from the base derivatives B1...
    void normals(double const* firstDerivatives, double* result, std::size_t depth) const;
    /// Where the tangent is parallel to direction: the base evaluated anew with one more
    /// derivative, N_i from B(i+2), oriented as N is just inside the domain.
    bool singularNormals(double t, double* base, double* result, std::size_t depth, QEL_LimitSide side) const;

    QEL_3dVector m_direction = QEL_3dVector::Unset;
};
QEL_DECLARE_SMART_POINTER(QEL_OffsetCurve3d)
QEL_DECLARE_LIST(QEL_OffsetCurve3d_ptr)
