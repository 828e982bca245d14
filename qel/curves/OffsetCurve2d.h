#pragma once

#include <cstddef>

#include "qel/curves/detail/OffsetCurveBody.h"
#include "qel/geometry/Curve2d.h"

class QEL_BoundingBox2d;
class QEL_NurbsCurve2d_ptr;
class QEL_OffsetCurve2d;
class QEL_Transformation2d;

namespace qel_detail {
struct OffsetCurve2dTraits {
    using Interface = QEL_Curve2d;
    using Self = QEL_OffsetCurve2d;
    using CurvePtr = QEL_Curve2d_ptr;
    using Point = QEL_2dPoint;
    using Vector = QEL_2dVector;
    using Box = QEL_BoundingBox2d;
    using Trafo = QEL_Transformation2d;
    using NurbsPtr = QEL_NurbsCurve2d_ptr;
    static constexpr std::size_t dimension = 2;
    static bool evaluate(QEL_Curve2d const& c, double t, double* out, std::size_t n, QEL_LimitSide side)
    {
        return c.evaluate2d(t, out, n, side);
    }
};
} // namespace qel_detail
extern template class qel_detail::OffsetCurveBody<qel_detail::OffsetCurve2dTraits>;

/// A planar curve at the constant signed distance offset beside its base curve, exact: its point
/// at t is C(t) + offset N / |N| with N the base tangent C'(t) turned by +90 degrees, so a
/// positive offset lies to the left of the direction of travel. It has the base curve's
/// parameter and domain, and edits of its parameterisation are edits of the base curve, which it
/// shares; copies clone it. Where the base tangent vanishes there is no offset point and the
/// evaluation fails.
class QEL_OffsetCurve2d : public qel_detail::OffsetCurveBody<qel_detail::OffsetCurve2dTraits> {
    QEL_DECLARE_CLASS(QEL_OffsetCurve2d, QEL_Curve2d)
    using Body = qel_detail::OffsetCurveBody<qel_detail::OffsetCurve2dTraits>;
    /// The shared body reaches the normals of this kind.
    friend Body;

    /// Invalid: no base curve, offset 0.
    QEL_OffsetCurve2d() = default;
    /// Both stored as given; the base curve is shared.
    QEL_OffsetCurve2d(QEL_Curve2d_ptr const& curve, double offset) : Body(curve, offset) {}
    /// Deep: the base curve is cloned.
    ///@{
    QEL_OffsetCurve2d(QEL_OffsetCurve2d const& other) = default;
    QEL_OffsetCurve2d& operator=(QEL_OffsetCurve2d const& other) = default;
    ///@}
    /// Releases the base curve.
    ~QEL_OffsetCurve2d() override;

    using Body::isEqual;
    /// A valid base curve and a finite offset.
    bool isValid() const override { return hasValidParts(); }
    /// A copy with a clone of the base curve; empty when memory runs out.
    QEL_Geometry_ptr clone() const override;
    /// Moves the base curve; a reflection negates the offset, which keeps the curve on the side
    /// it had. The offset is not scaled.
    bool transform(QEL_Transformation2d const& trafo) override;
    /// The offsets within tol and the base curves equal; false when either is invalid.
    bool isEqual(QEL_OffsetCurve2d const& other, double tol) const;
    /// The base curve closed, and (for a non-zero offset) its tangents meeting at the seam
    /// within the angle tol / |offset|. False for a negative or NaN tol and when the base curve
    /// is missing or invalid.
    bool isClosed(double tol) const override;
    /// The offset point and its derivatives at t; false when invalid, when the base curve
    /// cannot be evaluated at t or where its tangent vanishes.
    bool evaluate2d(double t, double* out, std::size_t nDeriv, QEL_LimitSide side) const override
    {
        return evaluateCore(t, out, nullptr, nDeriv, side);
    }

private:
    /// N_i = B(i+1) turned by +90 degrees, from the base derivatives B1...
    void normals(double const* firstDerivatives, double* result, std::size_t depth) const;
    /// No offset direction where the base tangent vanishes.
    bool singularNormals(double, double*, double*, std::size_t, QEL_LimitSide) const { return false; }
};
QEL_DECLARE_SMART_POINTER(QEL_OffsetCurve2d)
QEL_DECLARE_LIST(QEL_OffsetCurve2d_ptr)
