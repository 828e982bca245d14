/*
 * Treats the search for a foot point as a root search: the derivative of the distance along the
 * curve becomes an equation, which a bounded Newton solver follows from the start parameter to a
 * zero. The root is then evaluated on the curve to give the foot and its distance.
 */
#include "qel/utils/CurveOnSurfaceDistanceAnalyzer.h"

#include "qel/math/NLEBoundedNewtonSolver.h"
#include "qel/math/Unset.h"
#include "qel/surfacecurves/CurveOnSurface3d.h"
#include "qel/utils/detail/COSDistanceDerivFunction.h"

#include <cmath>

QEL_IMPLEMENT_CLASS(QEL_CurveOnSurfaceDistanceAnalyzer)

QEL_CurveOnSurfaceDistanceAnalyzer::QEL_CurveOnSurfaceDistanceAnalyzer(QEL_CurveOnSurface3d const& curve)
    : m_curve(curve)
{
}

QEL_CurveOnSurfaceDistanceAnalyzer::~QEL_CurveOnSurfaceDistanceAnalyzer() = default;

bool QEL_CurveOnSurfaceDistanceAnalyzer::getClosestPoint(QEL_3dPoint const& point, QEL_3dPoint& foot, double start,
                                                         double* parameter, double* distance) const
{
    const QEL_Interval domain = m_curve.getDomain();
    if (!domain.isValid() || !std::isfinite(domain[0]) || !std::isfinite(domain[1]))
        return false;
    for (size_t c = 0; c < 3; ++c)
        if (!std::isfinite(point[c]) || point[c] == QEL_UNSET)
            return false;
    if (start == QEL_UNSET || !domain.contains(start))
        start = domain.getMid();
    const QEL_COSDistanceDerivFunction equation(m_curve, point);
    QEL_NLEBoundedNewtonSolver solver(equation);
    // On a closed curve the search may run across the seam instead of stopping at an end of the
    // domain.
    solver.setCyclic(m_curve.isClosed(1.490116119385e-8));
    double root = QEL_UNSET;
    if (!solver.solve(start, &root, nullptr) || !std::isfinite(root))
        return false;
    if (parameter)
        *parameter = root;
    // Evaluating into a local point keeps the caller's foot unchanged if the evaluation fails.
    QEL_3dPoint p;
    if (!m_curve.evalPointAt(root, p, QEL_LIMIT_FROM_BELOW))
        return false;
    foot = p;
    if (distance)
        *distance = p.Dist(point);
    return true;
}
