#pragma once

#include <cstddef>

#include "qel/curves/CompositeCurve.h"
#include "qel/surfacecurves/SurfaceCurve.h"

class QEL_CompositeSurfaceCurve;

namespace qel_detail {

/// The chain of surface curves: the space chain's rules with surface curves as segments; the
/// NURBS form of a chain whose later segments cannot be joined is that of the leading ones.
struct CompositeSurfaceCurveTraits : CompositeCurve3dTraits {
    using Interface = QEL_SurfaceCurve;
    using Self = QEL_CompositeSurfaceCurve;
    using CurvePtr = QEL_SurfaceCurve_ptr;
    using CurveList = ListOfQEL_SurfaceCurve_ptr;
    static constexpr bool LEADING_NURBS_FORM = true;
};

} // namespace qel_detail

extern template class qel_detail::CompositeCurveShell<qel_detail::CompositeSurfaceCurveTraits>;

/// A chain of surface curves on one surface that is one surface curve. Segments keep their own
/// pieces of the chain's domain and are shared with the caller (see CompositeCurveShell); the
/// surface-curve queries go to the segment owning the parameter or combine every segment's
/// answer. Flow information is the segments' own: the chain keeps none.
class QEL_CompositeSurfaceCurve
    : public qel_detail::CompositeCurveShell<qel_detail::CompositeSurfaceCurveTraits> {
    QEL_DECLARE_CLASS(QEL_CompositeSurfaceCurve, QEL_SurfaceCurve)
    using Shell = qel_detail::CompositeCurveShell<qel_detail::CompositeSurfaceCurveTraits>;

    using Shell::Shell;
    QEL_CompositeSurfaceCurve() = default;
    /// Every curve appended in order at the end with the gap, up to the first refusal.
    QEL_CompositeSurfaceCurve(ListOfQEL_SurfaceCurve_ptr const& curves, bool merge, double gap)
    {
        appendAll(curves, merge, gap);
    }
    /// Copies share the segments.
    ///@{
    QEL_CompositeSurfaceCurve(const QEL_CompositeSurfaceCurve& other) = default;
    QEL_CompositeSurfaceCurve& operator=(const QEL_CompositeSurfaceCurve& other) = default;
    ///@}
    /// Releases the segments.
    ~QEL_CompositeSurfaceCurve() override;

    /// A single segment answers for 1.490116119385e-08 whatever the tolerance; longer chains as
    /// the space chain.
    bool isClosed(double tol) const override;
    /// The owning segment's evaluation; false without one.
    bool evaluate3d(double t, double* out, std::size_t nDeriv, QEL_LimitSide side) const override
    {
        return evaluateSegment(t, out, nDeriv, side);
    }

    /// The union of the segments' parameter-plane boxes, as the space box.
    ///@{
    bool getBoundingBox(QEL_BoundingBox2d& box) const override;
    using Shell::getBoundingBox;
    ///@}
    /// The owning segment's; reset and false without one.
    bool evalSurfacePointAt(double t, QEL_Surface3dPoint& point, std::size_t depth,
                            QEL_LimitSide side = QEL_LIMIT_FROM_BELOW) const override;
    /// The first segment's surface; for an invalid chain one empty pointer shared by all.
    QEL_Surface3d_ptr const& getSurface() const override;
    /// -1 for an invalid chain or when two segments answer differently.
    ///@{
    QEL_SurfaceSide getSurfaceSide() const override;
    QEL_ParamDirection getMatchParamDirection() const override;
    QEL_ParamDirection getCrossParamDirection() const override;
    ///@}
    /// The first segment's; false for an invalid chain.
    bool getParamDirectionReverse() const override;
    /// Passed on to every segment.
    ///@{
    void setParamDirection(DirectionCheckMode mode, QEL_ParamDirection requested) override;
    void evalFlowInfo() const override;
    ///@}
    /// The owning segment's parameter-plane point; unset without one.
    QEL_2dPoint getSurfaceParameterAt(double t, QEL_LimitSide side = QEL_LIMIT_FROM_BELOW) const override;
    /// The owning segment's parameter-plane evaluation; false without one.
    bool evaluate2d(double t, double* out, std::size_t depth,
                    QEL_LimitSide side = QEL_LIMIT_FROM_BELOW) const override;

    /// As the space chain's, and a segment on another surface (by isEqual for
    /// 1.490116119385e-08; a missing surface on either side counts as another) is refused.
    bool append(QEL_SurfaceCurve_ptr const& curve, bool merge, bool atStart, double gap) override;

private:
    /// The segment owning t from the side, or null.
    QEL_SurfaceCurve const* segmentAt(double t, QEL_LimitSide side) const;
    /// The answer every segment shares, -1 for an invalid chain or when two differ.
    template <class Answer>
    Answer commonAnswer(Answer (QEL_SurfaceCurve::*query)() const) const;
};
QEL_DECLARE_SMART_POINTER(QEL_CompositeSurfaceCurve)
QEL_DECLARE_LIST(QEL_CompositeSurfaceCurve_ptr)
