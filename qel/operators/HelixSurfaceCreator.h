#pragma once

#include "qel/geometry/Curve3d.h"
#include "qel/geometry/Surface3d.h"
#include "qel/math/3dPoint.h"
#include "qel/math/Interval.h"
#include "qel/math/Line.h"
#include "qel/operators/GeoBaseOperator.h"

/// Turns the surface swept by a profile curve that turns about an axis while it advances along it
/// (slope: advance per radian) into a NURBS surface, with rational arcs in the angle direction.
/// The profile is shared: run trims it in place when both limits are set. Static members help a
/// host to choose the axis and the slope.
class QEL_HelixSurfaceCreator : public QEL_GeoBaseOperator {
public:
    QEL_HelixSurfaceCreator();
    ~QEL_HelixSurfaceCreator() override;

    /// The profile curve (shared; see above); none by default.
    void setCurve(QEL_Curve3d_ptr const& curve) { m_curve = curve; }
    /// The axis line through point along direction (normalized).
    void setAxis(QEL_3dPoint const& point, QEL_3dVector const& direction) { m_axis = QEL_Line3d(point, direction); }
    /// The angles (radians) the profile turns through (none by default); checked by run only.
    void setAngleRange(QEL_Interval const& range) { m_angleRange = range; }
    /// The advance along the axis per radian (default 0, a surface of revolution); checked by run
    /// only.
    void setHelixSlope(double slope) { m_slope = slope; }
    /// The slope of that lift angle at distance 1 from the axis.
    void setHelixAngle(double angle);
    /// Two points; a null pointer changes nothing.
    void setLimits(QEL_3dPoint const* limits);

    /// False, with no result, for a missing or invalid profile, an invalid axis, a range that is not
    /// increasing or not finite, a slope that is not finite, or a failed approximation.
    bool run() override;

    /// The surfaces of the last run; empty before one and after a failed one.
    ListOfQEL_Surface3d_ptr getResult() const { return m_results; }
    /// The largest deviation of the last successful run, with its points on the result and on the
    /// exact surface (null pointers skipped).
    double getResultDeviation(QEL_3dPoint* first, QEL_3dPoint* second) const;

    /// The slope tan(liftAngle) r that gives point, at distance r from the axis, that lift angle,
    /// and back, atan(slope / r); the unset value for an axis that is not valid.
    ///@{
    static double getHelixSlopeFromLiftAngle(QEL_3dPoint const& point, double liftAngle, QEL_3dPoint const& axisPoint,
                                             QEL_3dVector const& axisDirection);
    static double getLiftAngleFromHelixSlope(QEL_3dPoint const& point, double slope, QEL_3dPoint const& axisPoint,
                                             QEL_3dVector const& axisDirection);
    ///@}
    /// The coordinate axis through the origin nearest the direction; ties keep the earlier axis.
    static void suggestRotAxisNeighbor(QEL_3dVector const& direction, QEL_3dPoint& axisPoint,
                                       QEL_3dVector& axisDirection);
    /// From the curve's start towards its end.
    static void suggestRotAxisViaCurve(QEL_Curve3d const& curve, QEL_3dPoint& axisPoint, QEL_3dVector& axisDirection);
    /// Through the centre of the circle through the curve's first, middle and last points.
    static void suggestRotAxisViaCurvePoints(QEL_Curve3d const& curve, QEL_3dPoint& axisPoint,
                                             QEL_3dVector& axisDirection);
    /// The axis parallel to the given one, the slope and the angle range of a helix that carries
    /// the nearer of p1 and p2 onto the target.
    static void correctionRotAxis(QEL_3dPoint const& p1, QEL_3dPoint const& p2, QEL_3dPoint const& target,
                                  QEL_3dPoint const& axisPoint, QEL_3dVector const& axisDirection,
                                  QEL_3dPoint& axisPoint1, QEL_3dPoint& axisPoint2, double& slope, double& angleStart,
                                  double& angleEnd);

private:
    QEL_Curve3d_ptr m_curve;
    QEL_3dPoint m_limits[2] = {QEL_3dPoint::Unset, QEL_3dPoint::Unset};
    QEL_Line3d m_axis;
    QEL_Interval m_angleRange;
    double m_slope = 0.0;
    ListOfQEL_Surface3d_ptr m_results;
    double m_resultDeviation = 0.0;
    QEL_3dPoint m_resultDeviationPoints[2] = {QEL_3dPoint::Origin, QEL_3dPoint::Origin};
};
