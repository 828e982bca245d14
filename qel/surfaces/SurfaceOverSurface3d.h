#pragma once

#include <cstddef>

#include "qel/foundation/PointNets.h"
#include "qel/surfaces/detail/SurfaceOver.h"

class QEL_Transformation3d;

/// The points of an original surface carried onto a base surface: along a fixed direction
/// (parallel projection), along the original's own normal (offset mode, direction zero) or to the
/// closest base point (normal projection, direction unset). Parameterisation, domain, seams and
/// continuity are the original's; the geometry lies on the base.
///
/// Construction prepares a grid: the original sampled, every node projected once (globally for
/// the first node and after a rejected one, else locally from its spiral neighbour) and accepted
/// when it lies within the max distance and, on the base's border, is a true projection. Without
/// extension permission one rejected node leaves the surface invalid; with it, one accepted node
/// suffices and the base is replaced by an extended clone covering every accepted node. Every
/// evaluation projects afresh from the grid and gives exact partials, up to order 8, from the
/// projection condition S = B(p, q) + lambda w.
///
/// Original and base are shared with whoever handed them over; edits of the original change it
/// for every holder and carry the grid along. Copies clone the original, clone (or with
/// cloneSmart share) the base.
class QEL_SurfaceOverSurface3d : public qel_detail::SurfaceOver {
    QEL_DECLARE_CLASS(QEL_SurfaceOverSurface3d, qel_detail::SurfaceOver)

    /// The partial orders evaluation offers; deeper requests fail.
    static constexpr std::size_t MAX_DEPTH = 8;

    /// Invalid.
    QEL_SurfaceOverSurface3d();
    /// maxDistance at least 0.001 (also for NaN). knotSampling samples a NURBS original at the
    /// abscissae of its knots, else the sampling service gives at least 30 x 30 nodes.
    QEL_SurfaceOverSurface3d(QEL_Surface3d_ptr const& original, QEL_Surface3d_ptr const& base,
                             bool extensionPermission, QEL_3dVector const& direction, double maxDistance,
                             bool knotSampling);
    /// The original cloned; the base cloned when deep, else shared.
    ///@{
    QEL_SurfaceOverSurface3d(QEL_SurfaceOverSurface3d const& other, bool deep = true);
    QEL_SurfaceOverSurface3d& operator=(QEL_SurfaceOverSurface3d const& other);
    ///@}
    /// Releases original and base.
    ~QEL_SurfaceOverSurface3d() override;

    /// Both surfaces valid and the grid prepared.
    bool isValid() const override;
    /// A deep copy: original and base cloned.
    QEL_Geometry_ptr clone() const override;
    /// A copy sharing the base.
    QEL_Geometry_ptr cloneSmart() const;
    /// Original and base (once when they are one object) moved, the direction and the grid with
    /// them; false, nothing changed, when invalid or when either would refuse or leave the range
    /// of doubles.
    bool transform(QEL_Transformation3d const& trafo) override;
    /// The projected point and its partials up to MAX_DEPTH, projected afresh from the grid;
    /// false when invalid, deeper or when the projection or its partials cannot be formed.
    bool evaluate3d(double u, double v, double* out, std::size_t depth, QEL_LimitSide sideU,
                    QEL_LimitSide sideV) const override;
    using QEL_Surface3d::extend;
    using QEL_Surface3d::createIsoCurve;
    /// The original extended and the grid prepared anew with extension permission, on a copy:
    /// false, nothing changed, when invalid, for both directions at once or when the copy does
    /// not prepare.
    bool extend(QEL_ParamDirection dir, QEL_Interval const& range) override;
    /// Offset mode: the original's iso curve on the original; else the original's iso curve over
    /// the base. The output is set only when the curve is valid.
    bool createIsoCurve(QEL_ParamDirection dir, double t, QEL_Curve3d_ptr& curve) const override;

    /// The base surface (an extended clone once extension was needed); empty when none was given.
    QEL_Surface3d_ptr const& getSurface() const { return m_base; }
    /// The base parameters of the grid nodes.
    MatrixOfQEL_2dPoint const& getBaseParameters() const { return m_baseParameters; }
    /// The base parameter of the projected point at (u, v): the stored one at a node; unset
    /// outside the original's domain or for an invalid surface.
    QEL_2dPoint getSurfaceParameterAt(double u, double v) const;
    /// The start of a projection at (u, v): the node entries interpolated bilinearly (without
    /// regard to periodic bases); the border node's beyond the grid, unset without a grid.
    QEL_2dPoint getAuxSurfaceParameter(double u, double v) const;
    /// The evaluation together with the partials of the base parameter (two doubles each, same
    /// layout). False, nothing written, when the original or base cannot be evaluated; false with
    /// position and parameter written when the partials cannot be formed (degenerate base frame,
    /// a projection direction within 0.1 degree of the base's tangent plane).
    bool evaluateWithParameters(double u, double v, double* parameterOut, double* out, std::size_t depth,
                                QEL_LimitSide sideU, QEL_LimitSide sideV) const;

private:
    void prepareSurface(bool knotSampling);
    struct Preparation;
    /// Projects node (i, j) of the net; returns whether it is accepted.
    bool projectNode(Preparation& prep, std::size_t i, std::size_t j, QEL_2dPoint const& start);
    /// The foot of p along line (or normally when parallel is false) locally from start, or
    /// globally when start is unset; the hit flag of a line, true for feet.
    bool project(QEL_3dPoint const& p, QEL_3dVector const& w, QEL_2dPoint const& start, QEL_3dPoint& foot,
                 QEL_2dPoint& uv) const;

    void reverseNodes(QEL_ParamDirection dir) override;
    void transposeNodes() override;
    void removeNodeLine(QEL_ParamDirection dir, bool first) override;
    void makeBorderLine(QEL_ParamDirection dir, double value) override;
    void insertBorderLine(QEL_ParamDirection dir, bool first) override;

    QEL_Surface3d_ptr m_base;
    MatrixOfQEL_2dPoint m_baseParameters;
    /// The border line of a trim between makeBorderLine and insertBorderLine.
    ///@{
    ListOfQEL_2dPoint m_borderParameters;
    ListOfQEL_3dPoint m_borderPoints;
    ///@}
};
QEL_DECLARE_SMART_POINTER(QEL_SurfaceOverSurface3d)
QEL_DECLARE_LIST(QEL_SurfaceOverSurface3d_ptr)
