#pragma once

class QEL_Interval;
class QEL_NurbsCurve2d;
class QEL_NurbsCurve3d;

/// The shape of NURBS curves.
class QEL_CurveShapeUtils {
public:
    /// How far the curve stays straight from t on, towards smaller parameters when backwards is
    /// set: span by span of a piecewise Bezier copy, as long as each span's control polygon is
    /// linear and the tangent does not turn at the joints (the joint at t itself is not tested).
    /// range is reset and then covers the straight part; the result is its length, 0 when there
    /// is none or the curve cannot be searched. A t outside the domain starts at the end the search
    /// leaves from. Tolerances: distance default 1e-5 in [2.2e-16, 0.001], angle (radians) default
    /// 1e-4 in [2.2e-16, 0.1]; zero is taken as it is.
    ///@{
    static double computeLinearRange(QEL_NurbsCurve2d const& curve, QEL_Interval& range, bool backwards, double t,
                                     double distanceTol, double angleTol);
    static double computeLinearRange(QEL_NurbsCurve3d const& curve, QEL_Interval& range, bool backwards, double t,
                                     double distanceTol, double angleTol);
    ///@}

private:
    QEL_CurveShapeUtils() = delete;
};
