#pragma once

#include "qel/math/3dPoint.h"
#include "qel/math/NLEBoundedNewtonSolver.h"

class QEL_CurveOnSurface3d;

/// Half the derivative of the squared distance from a point to a curve on a surface,
/// (C(x) - P).C'(x), and its derivative C'.C' + (C(x) - P).C''(x), over the curve's domain. One
/// curve evaluation per step number serves both; a failed or non-finite evaluation gives
/// FAILURE_VALUE, which the solver refuses.
class QEL_COSDistanceDerivFunction : public QEL_NLEBoundedDifferentiableEquation {
public:
    QEL_COSDistanceDerivFunction(QEL_CurveOnSurface3d const& curve, QEL_3dPoint const& point);

    double getValue(double x, int step) const override;
    double getDerivative(double x, int step) const override;

    /// How many times the curve was evaluated.
    int getEvaluationCount() const { return m_evaluations; }

private:
    bool evaluate(double x, int step) const;

    QEL_CurveOnSurface3d const* m_curve;
    QEL_3dPoint const* m_point;
    mutable bool m_cached = false;
    mutable bool m_good = false;
    mutable int m_step = 0;
    mutable QEL_3dVector m_offset;
    mutable QEL_3dVector m_d1;
    mutable QEL_3dVector m_d2;
    mutable double m_speedSqr = 0.0;
    mutable int m_evaluations = 0;
};
