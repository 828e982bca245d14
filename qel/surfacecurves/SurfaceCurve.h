#pragma once

#include <cstddef>

#include "qel/geometry/Curve3d.h"
#include "qel/geometry/Surface3d.h"
#include "qel/geometry/Surface3dPoint.h"
#include "qel/math/2dPoint.h"

class QEL_BoundingBox2d;
class QEL_Curve2d_ptr;
class QEL_NurbsSurface3d_ptr;

/// The abstract space curve that lies on a surface and knows, at each of its parameters, its
/// position (u, v) in the surface's domain: a second, planar view of the same curve. On top of the
/// curve interface it evaluates the parameter-plane trace and the surface along the curve, the
/// quantities only a curve on a surface has (surface normal, direction across the curve, normal
/// and signed geodesic curvature) and its flow information: which parameter direction of the
/// surface it follows (exactly, as an iso-parameter curve, or approximately), whether against the
/// direction's sense, and on which side of the domain it lies. A curve following a direction
/// exactly hands out exact NURBS forms of itself and of its surface.
///
/// Kinds supply the core evaluators evaluate3d and evaluate2d and fill their flow information in
/// evalFlowInfo, a cache inside const queries: one curve is used by one thread at a time.
class QEL_SurfaceCurve : public QEL_Curve3d {
    QEL_DECLARE_CLASS(QEL_SurfaceCurve, QEL_Curve3d)

    /// How loosely a curve may follow a parameter direction to be taken as following it.
    enum DirectionCheckMode {
        /// Only exact iso-parameter curves follow a direction.
        DIRECTION_CHECK_STRICT = 0,
        /// Also monotonic curves within 5 degrees of a direction, at least 30 degrees from the
        /// other and within a fifth of the domain across.
        DIRECTION_CHECK_TOLERANT = 1,
        /// Also every curve monotonic in a direction: the requested one, the only monotonic one or
        /// the better aligned one.
        DIRECTION_CHECK_FORCED = 2
    };

    QEL_SurfaceCurve() = default;
    ~QEL_SurfaceCurve() override;

    // The declaration order continues the virtual table of QEL_Curve3d: keep it.

    /// As the curve interface's, through evaluate3d.
    ///@{
    bool evalPointAt(double t, QEL_3dPoint& p, QEL_LimitSide side = QEL_LIMIT_FROM_BELOW) const override;
    bool evalDeriv1At(double t, QEL_3dPoint& p, QEL_3dVector& d1,
                      QEL_LimitSide side = QEL_LIMIT_FROM_BELOW) const override;
    bool evalDeriv2At(double t, QEL_3dPoint& p, QEL_3dVector& d1, QEL_3dVector& d2,
                      QEL_LimitSide side = QEL_LIMIT_FROM_BELOW) const override;
    ///@}
    /// Valid, following a direction exactly, and the surface NURBS-like (convertible) in it.
    ///@{
    bool isNurbsLike() const override;
    bool isNurbsConvertible() const override;
    ///@}
    /// The surface's NURBS iso curve, cut and parameterised as the curve; only when
    /// isNurbsConvertible holds, result untouched otherwise.
    bool createNurbsCurve(QEL_NurbsCurve3d_ptr& result) const override;
    /// An exact iso curve: the surface's fit knot vector in the direction, cut and parameterised
    /// as the curve. Otherwise the defining curve's (or a cubic one), raised to the surface's
    /// degree. Empty for an invalid curve.
    QEL_KnotVector getFitKnotVector() const override;

    // Surface-curve operations.

    /// The box of the parameter-plane trace.
    ///@{
    virtual bool getBoundingBox(QEL_BoundingBox2d& box) const = 0;
    using QEL_Geometry3d::getBoundingBox;
    ///@}
    /// The parameter-plane trace; unset outputs when evaluate2d fails.
    ///@{
    virtual bool evalPointAt(double t, QEL_2dPoint& uv, QEL_LimitSide side = QEL_LIMIT_FROM_BELOW) const;
    virtual bool evalDeriv1At(double t, QEL_2dPoint& uv, QEL_2dVector& d1,
                              QEL_LimitSide side = QEL_LIMIT_FROM_BELOW) const;
    virtual bool evalDeriv2At(double t, QEL_2dPoint& uv, QEL_2dVector& d1, QEL_2dVector& d2,
                              QEL_LimitSide side = QEL_LIMIT_FROM_BELOW) const;
    ///@}
    /// The surface point at the curve's (u, v) with the surface partials up to the depth.
    virtual bool evalSurfacePointAt(double t, QEL_Surface3dPoint& point, std::size_t depth,
                                    QEL_LimitSide side = QEL_LIMIT_FROM_BELOW) const = 0;
    /// The surface the curve lies on (shared).
    virtual QEL_Surface3d_ptr const& getSurface() const = 0;
    /// Flow information; see the class comment.
    ///@{
    virtual QEL_SurfaceSide getSurfaceSide() const = 0;
    virtual QEL_ParamDirection getMatchParamDirection() const = 0;
    virtual QEL_ParamDirection getCrossParamDirection() const = 0;
    virtual bool getParamDirectionReverse() const = 0;
    ///@}
    /// The direction followed exactly or approximately; -1 for none.
    virtual QEL_ParamDirection getParamDirection() const;
    /// Re-evaluates the flow information with the check mode, preferring the requested direction.
    virtual void setParamDirection(DirectionCheckMode mode, QEL_ParamDirection requested) = 0;
    /// Fills the flow information (the kind's cache).
    virtual void evalFlowInfo() const = 0;
    /// The curve's (u, v) at t; unset when evaluate2d fails.
    virtual QEL_2dPoint getSurfaceParameterAt(double t, QEL_LimitSide side = QEL_LIMIT_FROM_BELOW) const;
    /// evalSurfacePointAt returning the point; a reset point when it fails.
    virtual QEL_Surface3dPoint getSurfacePointAt(double t, std::size_t depth,
                                                 QEL_LimitSide side = QEL_LIMIT_FROM_BELOW) const;
    /// The surface normal at the curve point (from a depth-4 record at a singular point); unset
    /// when it cannot be evaluated.
    virtual QEL_3dVector getNormalAt(double t, QEL_LimitSide side = QEL_LIMIT_FROM_BELOW) const;
    /// N x C' normalised: to the left of the direction of travel seen against the normal; unset at
    /// a singular curve or surface point.
    virtual QEL_3dVector getCrossDirectionAt(double t, QEL_LimitSide side = QEL_LIMIT_FROM_BELOW) const;
    /// The surface's normal curvature in the curve's direction; unset at a singular curve or
    /// surface point.
    virtual double getNormalCurvatureAt(double t, QEL_LimitSide side = QEL_LIMIT_FROM_BELOW) const;
    /// Positive when the curve turns towards getCrossDirectionAt; minus zero for a geodesic.
    virtual double getSignedGeodesicCurvatureAt(double t, QEL_LimitSide side = QEL_LIMIT_FROM_BELOW) const;
    /// The core planar evaluator: u, v and their first depth derivatives, position first.
    virtual bool evaluate2d(double t, double* out, std::size_t depth,
                            QEL_LimitSide side = QEL_LIMIT_FROM_BELOW) const = 0;
    /// The surface as NURBS, cut and parameterised along an exact iso-parameter curve: the
    /// surface object itself when it already is so and no copy is asked for. Empty otherwise.
    virtual QEL_NurbsSurface3d_ptr getNurbsSurface(bool copy) const;

protected:
    /// Copying is for the clone of a concrete kind; there is no content to copy here.
    ///@{
    QEL_SurfaceCurve(const QEL_SurfaceCurve& other) : QEL_Curve3d(other) {}
    QEL_SurfaceCurve& operator=(const QEL_SurfaceCurve& other)
    {
        if (this != &other)
            QEL_Curve3d::operator=(other);
        return *this;
    }
    ///@}

    /// The shared decision behind every kind's evalFlowInfo. Each array holds the u value, then
    /// the v value: strict increase and decrease of that coordinate along the curve, the smallest
    /// and largest angle between the curve's tangent and the surface's partial in that direction
    /// (folded into [0, pi/2], unset when no sample gave one), and the coordinate's extent.
    /// Writes the two monotonic flags and the flow information.
    static void evalDirInfo(bool const* increasing, bool const* decreasing, double const* minAngle,
                            double const* maxAngle, QEL_Surface3d_ptr const& surface, QEL_Interval const* range,
                            DirectionCheckMode mode, QEL_ParamDirection requested, bool* monotonic,
                            QEL_ParamDirection& match, QEL_ParamDirection& cross, bool& reverse);

    /// The signed geodesic curvature from the curve's point (depth 2) and the surface point there;
    /// the unset value without a curvature vector.
    static double signedGeodesicCurvature(QEL_Surface3dPoint const& surface, QEL_Curve3dPoint const& curve);

    /// What the differential queries answer for a result that overflowed.
    static double finiteOrUnset(double value);
    /// The unit vector along v; the unset vector for a zero or non-finite v.
    static QEL_3dVector unitOrUnset(QEL_3dVector v);

    /// The interval of the direction's coordinate from the curve's start to its end; false when
    /// either end cannot be evaluated.
    bool getEndCoordinates(QEL_ParamDirection dir, QEL_Interval& interval) const;

private:
    /// The curve that defines the kind, if any.
    ///@{
    virtual QEL_Curve2d_ptr getCurve2d() const;
    virtual QEL_Curve3d_ptr getCurve3d() const;
    ///@}
};
QEL_DECLARE_SMART_POINTER(QEL_SurfaceCurve)
QEL_DECLARE_LIST(QEL_SurfaceCurve_ptr)
