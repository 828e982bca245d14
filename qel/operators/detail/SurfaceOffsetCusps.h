#pragma once

// The cusp function of an offset within a surface, in model space: at u, with P the base curve's
// point, kappa its curvature vector and Q the exact offset's point, d = Q - P, L = |d| and R the
// radius of curvature along d; f(u) = R - L vanishes where the offset has a cusp.

#include <cfloat>
#include <cmath>

#include "qel/geometry/Curve3dPoint.h"
#include "qel/math/Unset.h"
#include "qel/operators/detail/OffsetCurveChains.h"
#include "qel/surfacecurves/SurfaceCurve.h"

namespace qel_detail {

class SurfaceOffsetCusps {
public:
    SurfaceOffsetCusps(QEL_SurfaceCurve const& base, QEL_SurfaceCurve const& exact) : m_base(base), m_exact(exact) {}

    /// A sample whose offset fails, or that does not move, counts as flat.
    offsetchain::CuspValue operator()(double u, QEL_LimitSide side) const
    {
        offsetchain::CuspValue v;
        double R = 0, L = 0;
        if (!local(u, side, R, L))
            return v;
        v.ok = true;
        v.f = R - L;
        v.flat = !(L > 0) || L < std::fabs(R) * 2.220446049250313e-16;
        return v;
    }

    /// Whether the offset runs forward at u (evaluated from below).
    bool forward(double u) const
    {
        double R = 0, L = 0;
        return local(u, QEL_LIMIT_FROM_BELOW, R, L) && (R < 0 || std::fabs(R) > L);
    }

private:
    bool local(double u, QEL_LimitSide side, double& R, double& L) const
    {
        QEL_Curve3dPoint P;
        if (!m_base.evalCurvePointAt(u, P, 2, side))
            return false;
        QEL_3dPoint Q;
        L = 0;
        R = DBL_MAX;
        if (!m_exact.evalPointAt(u, Q, QEL_LIMIT_FROM_BELOW) || !std::isfinite(Q.x) || Q.x == QEL_UNSET)
            return true;
        const QEL_3dVector d = Q - P.Position();
        L = d.Length();
        if (!std::isfinite(L)) {
            L = 0;
            return true;
        }
        const double k = L > 0 ? (d * P.getCurvatureVector()) / L : 0;
        R = k == 0 || !std::isfinite(k) ? DBL_MAX : 1.0 / k;
        return true;
    }

    QEL_SurfaceCurve const& m_base;
    QEL_SurfaceCurve const& m_exact;
};

} // namespace qel_detail
