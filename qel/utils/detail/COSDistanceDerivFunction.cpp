/*
 * Gives a bounded Newton solver the product of offset and first derivative, and the derivative of
 * that product, both from one cached curve evaluation.
 */
#include "qel/utils/detail/COSDistanceDerivFunction.h"

#include "qel/surfacecurves/CurveOnSurface3d.h"

#include <cmath>

// Only the addresses of curve and point are kept, so both must outlive this object.
QEL_COSDistanceDerivFunction::QEL_COSDistanceDerivFunction(QEL_CurveOnSurface3d const& curve,
                                                           QEL_3dPoint const& point)
    : QEL_NLEBoundedDifferentiableEquation(curve.getDomain().getMin(), curve.getDomain().getMax()),
      m_curve(&curve), m_point(&point), m_offset(0, 0, 0), m_d1(0, 0, 0), m_d2(0, 0, 0)
{
}

bool QEL_COSDistanceDerivFunction::evaluate(double x, int step) const
{
    // The cache goes by step alone and does not compare x: a new x needs a new step number, or the
    // old values come back. A negative step evaluates afresh on every call.
    if (step < 0 || !m_cached || step != m_step) {
        QEL_3dPoint p;
        QEL_3dVector d1, d2;
        ++m_evaluations;
        m_good = std::isfinite(x) && m_curve->evalDeriv2At(x, p, d1, d2, QEL_LIMIT_FROM_BELOW);
        if (m_good) {
            m_offset = p - *m_point;
            m_d1 = d1;
            m_d2 = d2;
            m_speedSqr = d1 * d1;
        }
        m_cached = true;
        m_step = step;
    }
    return m_good;
}

double QEL_COSDistanceDerivFunction::getValue(double x, int step) const
{
    if (!evaluate(x, step))
        return FAILURE_VALUE;
    const double f = m_offset * m_d1;
    return std::isfinite(f) ? f : FAILURE_VALUE;
}

double QEL_COSDistanceDerivFunction::getDerivative(double x, int step) const
{
    if (!evaluate(x, step))
        return FAILURE_VALUE;
    const double d = m_d2 * m_offset + m_speedSqr;
    return std::isfinite(d) ? d : FAILURE_VALUE;
}
