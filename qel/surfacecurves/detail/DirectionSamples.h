#pragma once

#include <cmath>
#include <cstddef>

#include "qel/geometry/Surface3dPoint.h"
#include "qel/math/2dPoint.h"
#include "qel/math/Interval.h"
#include "qel/math/Unset.h"

namespace qel_detail {

constexpr double DIRECTION_SHORT = 1.490116119385e-08;
constexpr double DIRECTION_HALF_PI = 1.5707963267948966;
constexpr double DIRECTION_PI = 3.141592653589793;

/// What the samples tell evalDirInfo, gathered sample by sample.
struct DirectionSamples {
    bool increasing[2] = {true, true};
    bool decreasing[2] = {true, true};
    double minAngle[2] = {QEL_UNSET, QEL_UNSET};
    double maxAngle[2] = {QEL_UNSET, QEL_UNSET};
    QEL_Interval range[2];

    bool undecided() const { return increasing[0] || increasing[1] || decreasing[0] || decreasing[1]; }
    void expand(QEL_2dPoint const& p)
    {
        range[0].expandBy(p[0]);
        range[1].expandBy(p[1]);
    }
    /// The angle of the tangent to the partial in direction i, folded into [0, pi/2].
    void angle(std::size_t i, QEL_3dVector const& tangent, QEL_Surface3dPoint const& s)
    {
        const QEL_ParamDirection dir = i == 0 ? QEL_PARAM_U : QEL_PARAM_V;
        if (!s.isRegular(dir) || !(tangent.LengthSqr() > DIRECTION_SHORT))
            return;
        double a = tangent.Angle(i == 0 ? s.Derivative(1, 0) : s.Derivative(0, 1));
        if (a > DIRECTION_HALF_PI)
            a = DIRECTION_PI - a;
        if (minAngle[i] == QEL_UNSET || a < minAngle[i])
            minAngle[i] = a;
        if (maxAngle[i] == QEL_UNSET || a > maxAngle[i])
            maxAngle[i] = a;
    }
    /// One step of the curve: d the derivative (or segment) in the parameter plane, delta the move
    /// from the previous sample (ignored for the first).
    void step(QEL_2dVector const& d, QEL_2dVector const& delta, bool first, QEL_Surface3dPoint const& s)
    {
        const QEL_3dVector tangent = s.getTangent(d);
        for (std::size_t i = 0; i < 2; ++i) {
            increasing[i] = increasing[i] && d[i] > 0.0 && (first || delta[i] > 0.0);
            decreasing[i] = decreasing[i] && d[i] < 0.0 && (first || delta[i] < 0.0);
            angle(i, tangent, s);
        }
    }
};

} // namespace qel_detail
