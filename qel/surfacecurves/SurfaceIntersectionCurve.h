#pragma once

#include <cstddef>

#include "qel/foundation/ListOfNumbers.h"
#include "qel/math/2dPoint.h"
#include "qel/math/3dPoint.h"
#include "qel/surfacecurves/SurfaceCurve.h"

class ListOfQEL_Geometry3d_ptr;
class ListOfQEL_SurfaceIntersectionCurve_ptr;
class QEL_BoundingBox2d;
class QEL_BoundingBox3d;
class QEL_SurfaceTopologyAdapter_ptr;
class QEL_Transformation3d;

/// The curve along which two surfaces meet. It is traced once, when it is built: from one point
/// of the intersection a march with a fixed step (a twentieth of the diagonal of the two surfaces'
/// common box) follows the intersection both ways, each step corrected onto both surfaces, until
/// it reaches a border of either domain or closes on itself. Each node of that polygon keeps its
/// parameter (accumulated chord length from 0), its point and its (u, v) on each surface.
///
/// Evaluation at a node uses the node; between nodes it corrects the interpolated (u, v) pair onto
/// both surfaces again. The derivatives are those of the intersection: the tangent along
/// N0 x N1 with the speed of the polygon's chord, the higher ones from the two surfaces' partials
/// (the curve's acceleration is kept orthogonal to its tangent, and both surfaces must agree along
/// each other's normal). One of the two surfaces, chosen by the surface index, is the curve's
/// surface for the parameter-plane evaluators, the surface point and the flow information.
///
/// The surfaces are shared with whoever built the curve; transform changes them in place. The flow
/// information is a cache filled inside const queries: one curve is used by one thread at a time.
class QEL_SurfaceIntersectionCurve : public QEL_SurfaceCurve {
    QEL_DECLARE_CLASS(QEL_SurfaceIntersectionCurve, QEL_SurfaceCurve)

    /// Empty and invalid.
    QEL_SurfaceIntersectionCurve();
    /// Traces the intersection of s0 and s1 when both are valid. points0 and points1 (each null or
    /// two points, either unset) are the start and the end of the wanted piece on s0 and s1; the
    /// first given point is where the trace starts (the minimum distance of the two surfaces when
    /// none is). An odd index makes s1 the curve's surface.
    QEL_SurfaceIntersectionCurve(QEL_Surface3d_ptr const& s0, QEL_Surface3d_ptr const& s1,
                                 QEL_2dPoint const* const points0, QEL_2dPoint const* const points1, int index);
    /// Nodes and flow information copied; the surfaces cloned when deep, else shared.
    QEL_SurfaceIntersectionCurve(QEL_SurfaceIntersectionCurve const& source, bool deep = true);
    /// The surfaces cloned.
    QEL_SurfaceIntersectionCurve& operator=(QEL_SurfaceIntersectionCurve const& source);
    /// Releases the surfaces.
    ~QEL_SurfaceIntersectionCurve() override;

    /// Both surfaces valid and at least two nodes spanning more than the snap tolerance.
    bool isValid() const override;
    /// A copy with the surfaces cloned.
    QEL_Geometry_ptr clone() const override;
    /// The box of the nodes (the curve between them is not evaluated); false when invalid.
    bool getBoundingBox(QEL_BoundingBox3d& box) const override;
    /// Surface 0, then surface 1, in place; then the node points.
    bool transform(QEL_Transformation3d const& trafo) override;
    /// The curve's surface's continuity in each direction the curve moves in.
    int getContinuityAt(double t) const override;
    /// From the first node parameter to the last; an unset interval when invalid.
    QEL_Interval getDomain() const override;
    /// Maps the node parameters affinely; the snap tolerance scales with the length.
    bool setDomain(QEL_Interval const& domain) override;
    /// The snap tolerance, default 2^-23.
    double getParameterSnapTolerance() const override { return m_snapTolerance; }
    /// 0 stays 0, negative (and NaN) gives 2^-23, positive is clamped into [2^-52, 0.001].
    void setParameterSnapTolerance(double tol) override;
    /// The curve point at t; unset when it cannot be evaluated.
    QEL_3dPoint getPointAt(double t, QEL_LimitSide side = QEL_LIMIT_FROM_BELOW) const override;
    /// Depths up to 16; false above, out untouched.
    bool evaluate3d(double t, double* out, std::size_t depth, QEL_LimitSide side) const override;
    /// Runs the other way: node order and parameters reversed and negated.
    bool revert() override;
    /// The node parameters stay: both lists (when given) become the domain's ends.
    bool smoothParameterization(bool keepWeights, QEL_ListOfDouble* oldBreaks, QEL_ListOfDouble* newBreaks) override;
    /// Cuts the polygon to the range, with evaluated end nodes. Refused (false, nothing changed)
    /// for a range that is not increasing, lies beside the domain or is no longer than the snap
    /// tolerance where it meets the domain.
    bool trim(QEL_Interval const& range) override;
    /// Never lengthens: true only for the domain itself.
    bool extend(QEL_Interval const& range) override;

    /// The box of the nodes' (u, v) on the curve's surface; false when invalid.
    bool getBoundingBox(QEL_BoundingBox2d& box) const override;
    using QEL_SurfaceCurve::getBoundingBox;
    bool evalSurfacePointAt(double t, QEL_Surface3dPoint& point, std::size_t depth,
                            QEL_LimitSide side = QEL_LIMIT_FROM_BELOW) const override;
    /// The curve's surface: surface 0 or 1 by the surface index.
    QEL_Surface3d_ptr const& getSurface() const override { return m_surfaces[m_surfaceIndex]; }
    /// An intersection curve lies on no side of the domain: QEL_SIDE_NONE.
    QEL_SurfaceSide getSurfaceSide() const override { return QEL_SIDE_NONE; }
    QEL_ParamDirection getMatchParamDirection() const override;
    QEL_ParamDirection getCrossParamDirection() const override;
    bool getParamDirectionReverse() const override;
    void setParamDirection(DirectionCheckMode mode, QEL_ParamDirection requested) override;
    void evalFlowInfo() const override;
    /// From the node search and correction alone.
    ///@{
    QEL_2dPoint getSurfaceParameterAt(double t, QEL_LimitSide side = QEL_LIMIT_FROM_BELOW) const override;
    bool evaluate2d(double t, double* out, std::size_t depth, QEL_LimitSide side = QEL_LIMIT_FROM_BELOW) const override;
    ///@}

    /// Surface 0 or 1 (an empty pointer for any other index).
    QEL_Surface3d_ptr const& getSurface(int i) const;
    /// Which surface (0 or 1) is the curve's surface.
    int getSurfaceIndex() const { return m_surfaceIndex; }
    /// The parity of index chooses the curve's surface.
    void setSurfaceIndex(int index);
    /// Whether the curve runs against N0 x N1.
    bool isReversed() const { return m_reversed; }
    /// A copy sharing the surfaces.
    QEL_Geometry_ptr cloneSmart() const;

    /// The projection of curve along the direction (either sense) onto the surfaces and faces of
    /// projectionBase by intersections with the curve swept along it: traced pieces on the faces,
    /// cut to their loops (none with skipLoops, outer loops only with skipHoles) and chained across
    /// neighbours; curve intersection pieces whose surface 0 is a face's surface and surface 1 the
    /// swept curve (t, s) -> curve(t) + s d. The pieces of adapters in the list come first, those
    /// of the loose elements last; empty for an unset or too short direction.
    static ListOfQEL_SurfaceIntersectionCurve_ptr getCurves(QEL_Curve3d_ptr const& curve,
                                                            ListOfQEL_Geometry3d_ptr const& projectionBase,
                                                            bool skipLoops, bool skipHoles,
                                                            QEL_3dVector const& projectionDirection);
    /// The same onto one face set.
    static ListOfQEL_SurfaceIntersectionCurve_ptr getCurves(QEL_Curve3d_ptr const& curve,
                                                            QEL_SurfaceTopologyAdapter_ptr const& adapter,
                                                            bool neighborLight, bool skipLoops, bool skipHoles,
                                                            QEL_3dVector const& projectionDirection);

    /// The nodes: parameters, points and (u, v) on surface i (0 for any index but 1).
    ///@{
    QEL_ListOfDouble const& getNodeParameters() const { return m_parameters; }
    ListOfQEL_3dPoint const& getNodePoints() const { return m_points; }
    ListOfQEL_2dPoint const& getNodeSurfaceParameters(int i) const { return m_uv[i == 1 ? 1 : 0]; }
    ///@}

private:
    struct Trace;
    struct Node;

    void prepareCurve(QEL_2dPoint const* const points0, QEL_2dPoint const* const points1);
    /// The point and (u, v) pair at t, with the polygon's chord on each surface and its speed.
    bool evalSurfaceParameters(double t, QEL_3dPoint& point, QEL_2dPoint* uv, QEL_2dVector* chord,
                               double* speed) const;
    /// The (u, v), space and surface derivatives to depth at t on both surfaces; false when the
    /// point cannot be found or the surfaces are tangent there.
    bool evaluateCore(double t, double** uvOut, double** pointOut, double** surfaceOut, std::size_t depth,
                      QEL_LimitSide side) const;
    /// Evaluates into buffers of its own and copies out what the caller asks for.
    bool evaluateInto(double t, double* uv, double* point, double* surface, std::size_t depth,
                      QEL_LimitSide side) const;
    /// Every field of source; its surfaces cloned when deep.
    void copyFrom(QEL_SurfaceIntersectionCurve const& source, bool deep);
    /// Removes every node.
    void clearNodes();
    /// Drops the flow information unless the curve's surfaces found a match direction.
    void markFlowStale();

    QEL_Surface3d_ptr m_surfaces[2];
    bool m_reversed = false;
    int m_surfaceIndex = 0;
    mutable bool m_flowValid = false;
    mutable bool m_monotonic[2][2] = {{false, false}, {false, false}};
    mutable QEL_ParamDirection m_match[2] = {QEL_PARAM_BOTH, QEL_PARAM_BOTH};
    mutable QEL_ParamDirection m_cross[2] = {QEL_PARAM_BOTH, QEL_PARAM_BOTH};
    mutable bool m_paramReverse[2] = {false, false};
    DirectionCheckMode m_mode[2] = {DIRECTION_CHECK_TOLERANT, DIRECTION_CHECK_TOLERANT};
    QEL_ParamDirection m_requested[2] = {QEL_PARAM_BOTH, QEL_PARAM_BOTH};
    QEL_ListOfDouble m_parameters;
    ListOfQEL_3dPoint m_points;
    ListOfQEL_2dPoint m_uv[2];
    double m_snapTolerance = 1.1920928955078125e-07;
};
QEL_DECLARE_SMART_POINTER(QEL_SurfaceIntersectionCurve)
QEL_DECLARE_LIST(QEL_SurfaceIntersectionCurve_ptr)
