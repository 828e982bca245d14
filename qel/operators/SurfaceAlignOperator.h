#pragma once

#include <cstddef>
#include <memory>

#include "qel/fitting/ApproxUtils.h"
#include "qel/geometry/GeometryEnumerations.h"
#include "qel/geometry/Surface3d.h"
#include "qel/math/3dPoint.h"
#include "qel/math/Plane.h"
#include "qel/operators/GeoBaseOperator.h"
#include "qel/surfacecurves/Strip.h"

/// Reshapes a NURBS surface so that each side meets its target (a strip or a plane) with the
/// side's continuity (0 to 4): the rows next to the aligned sides are recomputed by the alignment
/// kernels, after the sides were clamped and the degrees raised so that enough rows exist.
/// The run works in place on the host's NURBS surface (clamping, degree raises: shape-preserving),
/// may store own-boundary strips and trim the given ones, and stores the smooth-factor defaults it
/// chose; a later run starts from these. The result is a new surface. A run without a NURBS input
/// changes nothing and keeps the earlier result; otherwise only a failed order-4 kernel makes it
/// return false (the result is stored anyway). Side arguments out of 0..3 (or -1 where noted) and
/// direction arguments out of 0..1 change nothing.
class QEL_SurfaceAlignOperator : public QEL_GeoBaseOperator {
public:
    QEL_SurfaceAlignOperator();
    ~QEL_SurfaceAlignOperator() override;

    /// The surface to align (shared); a run works only on a NURBS surface, which it edits in place.
    void setInputSurface(QEL_Surface3d_ptr const& surface) { m_input = surface; }
    /// A side has a strip or a plane: each setter drops the other target of the side.
    ///@{
    void setInputStrip(QEL_SurfaceSide side, QEL_Strip_ptr const& strip);
    void setInputPlane(QEL_SurfaceSide side, QEL_Plane const& plane);
    ///@}
    /// The order of contact of a side with its target (default -1, none), and at the side's start
    /// and end (default 0 each). Values above 4 are stored as 4; negative values as they are (no
    /// alignment).
    ///@{
    void setContinuity(QEL_SurfaceSide side, int continuity);
    void setEndContinuity(QEL_SurfaceSide side, int const* const continuity);
    ///@}
    /// Whether a side's boundary row is moved onto its target (default true); -1 all sides, and
    /// the one-value form all sides.
    ///@{
    void setPositionAlignment(QEL_SurfaceSide side, bool align);
    void setPositionAlignment(bool align) { setPositionAlignment(QEL_SIDE_NONE, align); }
    ///@}
    /// Handed to every kernel (default 0); any other value also aligns a side without a target
    /// to its own boundary.
    void setBlendFactor(double factor) { m_blend = factor; }
    /// The formula level of a side's kernels (default 0).
    void setFormulaDepth(QEL_SurfaceSide side, int depth);
    /// The projection direction handed to the kernels of orders 1 to 4 (default zero).
    void setProjectionDirection(QEL_3dVector const& direction) { m_projection = direction; }
    /// Two factors per side for the magnitude of the derivative of that order (default 0: not
    /// given); a null pointer changes nothing.
    ///@{
    void setScaleFactorG1(QEL_SurfaceSide side, double const* const factors) { setScales(0, side, factors); }
    void setScaleFactorG2(QEL_SurfaceSide side, double const* const factors) { setScales(1, side, factors); }
    void setScaleFactorG3(QEL_SurfaceSide side, double const* const factors) { setScales(2, side, factors); }
    void setScaleFactorG4(QEL_SurfaceSide side, double const* const factors) { setScales(3, side, factors); }
    ///@}
    /// The smooth factor of a side's kernels (default unset: the run chooses 0 or 0.02 and keeps
    /// it); -1 all sides.
    void setSmoothFactor(QEL_SurfaceSide side, double factor);
    /// The side follows only the piece of its strip between its limits (default false).
    void setPartial(QEL_SurfaceSide side, bool partial);
    /// Handed to the order-1 kernel of the side (default false).
    void setInvert(QEL_SurfaceSide side, bool invert);
    /// How many strip parameters next to each end absorb the snapping of the ends (default 0).
    void setStretchCount(size_t count) { m_stretch = count; }
    /// Two points near the strip that bound the piece a partial side follows (default unset).
    void setLimits(QEL_SurfaceSide side, QEL_3dPoint const* const limits);
    /// The strip parameters follow the surface parameters linearly (default true); off, they
    /// follow the side's correlation type.
    void setParameterAdoption(QEL_SurfaceSide side, bool adopt);
    /// How strip and surface parameters are correlated without adoption (default 0, projection)
    /// and the mixture weight of type 7 (default unset). Types 0, 1, 2, 5, 6 and 7 only; any other
    /// type keeps type and parameter.
    void setCorrelationType(QEL_SurfaceSide side, QEL_ApproxUtils::DiscretisationMethod type, double parameter);
    /// Refine the knot vector along the side so that it can follow the strip (default false).
    void setAdapt(QEL_SurfaceSide side, bool adapt);
    /// The tolerance of that knot refinement (default 0.001).
    void setDeviationTolerance(double tolerance) { m_deviationTolerance = tolerance; }
    /// Allow a degree raise by one along the side (default false).
    void setRaiseDegree(QEL_SurfaceSide side, bool raise);
    /// The knot refinement along the direction keeps inner continuity 1 (default false).
    void setForceC1(QEL_ParamDirection dir, bool force);
    /// Raise the degree in the direction to what the continuities need (default false).
    void setAdaptDegree(QEL_ParamDirection dir, bool adapt);

    /// Aligns the sides; see the class comment for what it changes and when it answers false.
    bool run() override;

    /// Shared; null until a run found a NURBS input.
    QEL_Surface3d_ptr getResult() const { return m_result; }

    /// Read back for hosts and tests: the target strip or plane (null for none), the continuity,
    /// the smooth factor, the position alignment and the correlation of a side.
    ///@{
    QEL_Strip_ptr getStrip(QEL_SurfaceSide side) const;
    QEL_Plane const* getPlane(QEL_SurfaceSide side) const;
    int getContinuity(QEL_SurfaceSide side) const;
    double getSmoothFactor(QEL_SurfaceSide side) const;
    bool getPositionAlignment(QEL_SurfaceSide side) const;
    QEL_ApproxUtils::DiscretisationMethod getCorrelationType(QEL_SurfaceSide side) const;
    double getCorrelationParameter(QEL_SurfaceSide side) const;
    ///@}

    struct Run;

private:
    void setScales(int order, QEL_SurfaceSide side, double const* const factors);

    /// Preparation (SurfaceAlignPreparation.cpp).
    ///@{
    void prepareTargets(Run& run);
    void prepareStripPiece(Run& run, int s) const;
    void adaptKnots(Run& run, int s) const;
    void adaptDegrees(Run& run) const;
    void matchCopies(Run& run) const;
    ///@}
    /// Correlation and kernels (SurfaceAlignCorrelation.cpp).
    ///@{
    void correlate(Run& run, int s);
    double useCopy(Run& run, int s);
    void correlateByProjection(Run& run, int s);
    void correlateByQuantity(Run& run, int s, int type) const;
    void stretchEnds(Run& run, int s) const;
    void fitStripToPiece(Run& run, int s);
    bool align(Run& run);
    ///@}

    QEL_Surface3d_ptr m_input;
    QEL_Strip_ptr m_strips[4];
    std::unique_ptr<QEL_Plane> m_planes[4];
    int m_continuity[4] = {-1, -1, -1, -1};
    bool m_position[4] = {true, true, true, true};
    double m_blend = 0.0;
    int m_endContinuity[4][2] = {{0, 0}, {0, 0}, {0, 0}, {0, 0}};
    int m_formulaDepth[4] = {0, 0, 0, 0};
    QEL_3dVector m_projection;
    double m_scales[4][4][2] = {};
    double m_smooth[4];
    bool m_partial[4] = {false, false, false, false};
    bool m_invert[4] = {false, false, false, false};
    size_t m_stretch = 0;
    QEL_3dPoint m_limits[4][2];
    const double m_distanceTolerance = 0.01;
    const double m_projectionLimit = 1.0;
    bool m_adopt[4] = {true, true, true, true};
    QEL_ApproxUtils::DiscretisationMethod m_correlation[4] = {
        QEL_ApproxUtils::KeepParameters, QEL_ApproxUtils::KeepParameters, QEL_ApproxUtils::KeepParameters,
        QEL_ApproxUtils::KeepParameters};
    double m_correlationParameter[4];
    bool m_adapt[4] = {false, false, false, false};
    double m_deviationTolerance = 0.001;
    bool m_raiseDegree[4] = {false, false, false, false};
    bool m_forceC1[2] = {false, false};
    bool m_adaptDegree[2] = {false, false};
    QEL_Surface3d_ptr m_result;
};
