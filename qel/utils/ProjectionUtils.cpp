/*
 * Follows the foot point of a space curve on a surface, that is, the surface parameters at which
 * the connecting vector is normal to the surface. computeParameterCurveDerivative gives the speed
 * of the foot in the parameter plane, and QEL_ProjectionIVPSystem offers it as a differential
 * equation that solveIVP integrates between known foot points. computeDiscretization supplies
 * curve samples with derivatives, and the two interpolate functions build a parameter curve
 * directly from sampled feet. Separate helpers move a parameter point to the nearest domain border
 * and extract the iso curve there. The curve builders return a null handle on failure.
 */
#include "qel/utils/ProjectionUtils.h"

#include <cmath>

#include "qel/curves/PolylineCurve2d.h"
#include "qel/geometry/Curve3d.h"
#include "qel/geometry/Surface3d.h"
#include "qel/geometry/Surface3dPoint.h"
#include "qel/math/IVPSolvers.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/utils/ConstructionUtils.h"

namespace {
// Asks for second derivatives, which the curvature terms of the foot equation need, and fails if
// the surface point comes back with fewer.
bool surfacePoint(QEL_Surface3d const& s, QEL_2dPoint const& p, QEL_Surface3dPoint& point)
{
    return s.evalSurfacePointAt(p[0], p[1], point, 2, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW) &&
           point.getDerivativeDepth() >= 2;
}

bool finiteNormal(QEL_3dVector const& n)
{
    // A unit normal has n * n = 1, so the bound of 0.5 leaves room for rounding but refuses a zero
    // vector.
    return n[0] != QEL_UNSET && std::isfinite(n * n) && n * n > 0.5;
}
} // namespace

// Only addresses are kept, so the surface and the curve must outlive the system. The system has
// two unknowns, the u and v of the foot.
QEL_ProjectionIVPSystem::QEL_ProjectionIVPSystem(QEL_Surface3d const& surface, QEL_Curve3d const& curve)
    : QEL_IVPSystem(2), m_surface(&surface), m_curve(&curve)
{
}

// y holds the foot's u and v at curve parameter t, and derivative receives their rates of change
// with t. On failure derivative is not written.
bool QEL_ProjectionIVPSystem::computeDerivative(double t, const double* y, double* derivative) const
{
    QEL_3dPoint c;
    QEL_3dVector dc;
    if (!m_curve->evalDeriv1At(t, c, dc, QEL_LIMIT_FROM_BELOW))
        return false;
    QEL_Surface3dPoint s;
    if (!surfacePoint(*m_surface, QEL_2dPoint(y[0], y[1]), s))
        return false;
    const QEL_3dVector n = s.getNormal();
    if (!finiteNormal(n))
        return false;
    QEL_2dVector out;
    // The dot product is the signed height of the curve point above the surface. It must be
    // measured along the same normal that the callee reads from s, or the curvature terms would
    // change sign.
    if (!QEL_ProjectionUtils::computeParameterCurveDerivative(s, dc, (c - s.Position()) * n, out))
        return false;
    derivative[0] = out[0];
    derivative[1] = out[1];
    return true;
}

// The vector from the foot to the curve point stays perpendicular to su and sv. Differentiating
// these two conditions gives e * u' + f * v' = a and f * u' + g * v' = b, solved by Cramer's rule.
// d is the signed distance along the normal and derivative the tangent vector of the curve. out
// stays unset on failure.
bool QEL_ProjectionUtils::computeParameterCurveDerivative(QEL_Surface3dPoint const& point,
                                                          QEL_3dVector const& derivative, double d, QEL_2dVector& out)
{
    out = QEL_2dVector::Unset;
    if (point.getDerivativeDepth() < 2 || !std::isfinite(d))
        return false;
    const QEL_3dVector n = point.getNormal();
    if (!finiteNormal(n))
        return false;
    const QEL_3dVector su = point.Derivative(1, 0);
    const QEL_3dVector sv = point.Derivative(0, 1);
    // The d terms bring in the curvature. On a cylinder of radius 1 with unit su around it, unit
    // sv along it and the normal outwards, the second u derivative along n is -1. At d = 1 this
    // gives e = 1 + 1 = 2, f = 0 and g = 1, so a curve speed of 1 along su moves the foot at only
    // 1 / 2.
    const double e = su * su - d * (point.Derivative(2, 0) * n);
    const double f = su * sv - d * (point.Derivative(1, 1) * n);
    const double g = sv * sv - d * (point.Derivative(0, 2) * n);
    // Vanishes where the foot is not determined: on the axis of that cylinder d is -1 and e
    // becomes 0. The negated test below also refuses NaN.
    const double det = e * g - f * f;
    if (!(std::fabs(det) > 1e-5))
        return false;
    const double a = su * derivative;
    const double b = sv * derivative;
    const QEL_2dVector r((g * a - f * b) / det, (e * b - f * a) / det);
    if (!std::isfinite(r[0]) || !std::isfinite(r[1]))
        return false;
    out = r;
    return true;
}

bool QEL_ProjectionUtils::computeDiscretization(QEL_Curve3d_ptr const& curve, QEL_ListOfDouble& parameters,
                                                ListOfQEL_3dPoint& points, ListOfQEL_3dVector& derivatives,
                                                QEL_Interval const* range)
{
    // A range that does not lie in the curve's domain is dropped, and the whole curve is sampled
    // instead of failing.
    if (range && !curve->getDomain().contains(*range, false))
        range = nullptr;
    QEL_ConstructionUtils::getDiscretization(curve, parameters, points, range, 10, 0, 0);
    // On this exit parameters and points have already been refilled, while derivatives still has
    // its old content.
    if (parameters.size() < 10 || parameters.size() != points.size())
        return false;
    // From here derivatives runs parallel to parameters and points. It stays shorter than they are
    // if an evaluation fails.
    derivatives.RemoveAll(false);
    for (size_t i = 0; i < parameters.size(); ++i) {
        QEL_3dPoint p;
        QEL_3dVector d;
        if (!curve->evalDeriv1At(parameters[i], p, d, QEL_LIMIT_FROM_BELOW))
            return false;
        derivatives.Append(d);
    }
    return true;
}

// Moves point onto the nearest of the four domain borders by changing one coordinate, and reports
// which border that was. The surface must not be null; createIsoCurveClosestToParam tests that
// before calling.
bool QEL_ProjectionUtils::computeClosestDomainBorderPoint(QEL_Surface3d_ptr const& surface, QEL_2dPoint& point,
                                                          QEL_SurfaceSide& side)
{
    const QEL_Interval u = surface->getDomain(QEL_PARAM_U);
    const QEL_Interval v = surface->getDomain(QEL_PARAM_V);
    if (!u.contains(point[0], 0.0001) || !v.contains(point[1], 0.0001))
        return false;
    // Absolute values, since the slack of 0.0001 admits points just outside the domain. Distances
    // are in parameter units, not lengths on the surface.
    const double du0 = std::fabs(point[0] - u.getMin()), du1 = std::fabs(u.getMax() - point[0]);
    const double dv0 = std::fabs(point[1] - v.getMin()), dv1 = std::fabs(v.getMax() - point[1]);
    const bool uMax = du1 <= du0;
    const bool vMax = dv1 <= dv0;
    const double du = uMax ? du1 : du0;
    const double dv = vMax ? dv1 : dv0;
    // Ties go to V and to the maximum: in the unit square (0.5, 0.5) moves to v = 1, while (0.9,
    // 0.3) has du = 0.1 and dv = 0.3 and moves to u = 1.
    if (du < dv) {
        point[0] = uMax ? u.getMax() : u.getMin();
        side = uMax ? QEL_SIDE_U_MAX : QEL_SIDE_U_MIN;
    } else {
        point[1] = vMax ? v.getMax() : v.getMin();
        side = vMax ? QEL_SIDE_V_MAX : QEL_SIDE_V_MIN;
    }
    return true;
}

bool QEL_ProjectionUtils::createIsoCurveClosestToParam(QEL_Surface3d_ptr const& surface, QEL_2dPoint& point,
                                                       QEL_Curve3d_ptr& curve, QEL_SurfaceSide& side)
{
    if (surface.IsNull() || !computeClosestDomainBorderPoint(surface, point, side))
        return false;
    // The curve is taken at the coordinate just moved to the border. point and side keep their new
    // values even if the curve cannot be created.
    if (side == QEL_SIDE_V_MIN || side == QEL_SIDE_V_MAX)
        return surface->createIsoCurve(QEL_PARAM_V, point[1], curve);
    return surface->createIsoCurve(QEL_PARAM_U, point[0], curve);
}

namespace {
bool validRange(QEL_ListOfDouble const& t, int first, int last)
{
    // Requires at least two samples. Testing first >= 0 and first < last beforehand makes the cast
    // of last harmless for negative input.
    return first >= 0 && first < last && static_cast<size_t>(last) < t.size();
}

// The foot derivative at j, or where the rule failed there the chord derivative of the
// neighbours.
QEL_2dVector footDerivative(QEL_ListOfDouble const& t, ListOfQEL_2dPoint const& p, ListOfQEL_2dVector const& d,
                            size_t j, size_t first, size_t last)
{
    if (j < d.size() && d[j][0] != QEL_UNSET && std::isfinite(d[j][0]) && std::isfinite(d[j][1]))
        return d[j];
    // The neighbours are held within first to last, so the chord becomes one-sided at the ends and
    // never reaches samples outside the requested run.
    const size_t a = j > first ? j - 1 : j;
    const size_t b = j < last ? j + 1 : j;
    const double dt = t[b] - t[a];
    if (a == b || !(std::fabs(dt) > 0.0))
        return QEL_2dVector(0.0, 0.0);
    return (p[b] - p[a]) * (1.0 / dt);
}
} // namespace

// Builds a piecewise cubic through the feet first to last that also takes their derivatives. It
// keeps the parameters of the space curve, so both can be evaluated at the same t. Samples must
// strictly ascend, or the result is null.
QEL_NurbsCurve2d_ptr QEL_ProjectionUtils::interpolateHermitesch(QEL_ListOfDouble const& parameters,
                                                                ListOfQEL_2dPoint const& footParameters,
                                                                ListOfQEL_2dVector const& footDerivatives,
                                                                int first, int last)
{
    QEL_NurbsCurve2d_ptr result;
    if (!validRange(parameters, first, last) || footParameters.size() < parameters.size())
        return result;
    const size_t f = static_cast<size_t>(first);
    const size_t l = static_cast<size_t>(last);
    QEL_ListOfDouble values;
    QEL_ListOfSizeType mult;
    for (size_t j = f; j <= l; ++j) {
        if (j > f && !(parameters[j] > parameters[j - 1]))
            return result;
        values.Append(parameters[j]);
        // Multiplicity 3 at degree 3 makes each sample a joint between Bezier spans, so s spans
        // need 3 * s + 1 control points: three samples give 7.
        mult.Append(3);
    }
    const QEL_KnotVector kv(3, values, mult);
    result.Create(new QEL_NurbsCurve2d(kv, false));
    bool ok = result->getControlPointCount() == 3 * (l - f) + 1;
    for (size_t j = f; j <= l && ok; ++j) {
        const size_t c = 3 * (j - f);
        const QEL_2dVector dj = footDerivative(parameters, footParameters, footDerivatives, j, f, l);
        ok = result->setControlPoint(c, footParameters[j]);
        if (ok && j < l) {
            // The end derivative of a cubic Bezier span is three times its first leg divided by
            // the span length, hence the third. Samples at 0 and 3 give delta = 1 and inner points
            // P0 + d0 and P1 - d1. Neighbouring spans use the same derivative at their joint,
            // which keeps the curve C1.
            const double delta = (parameters[j + 1] - parameters[j]) / 3.0;
            const QEL_2dVector dn = footDerivative(parameters, footParameters, footDerivatives, j + 1, f, l);
            ok = result->setControlPoint(c + 1, footParameters[j] + dj * delta) &&
                 result->setControlPoint(c + 2, footParameters[j + 1] - dn * delta);
        }
    }
    if (!ok || !result->isValid())
        result.Clear();
    return result;
}

// The degree 1 counterpart: simple knots at the samples and one control point per foot, so the
// curve passes through foot j at parameters[j]. Derivatives are not needed.
QEL_NurbsCurve2d_ptr QEL_ProjectionUtils::interpolateLinear(QEL_ListOfDouble const& parameters,
                                                            ListOfQEL_2dPoint const& footParameters, int first,
                                                            int last)
{
    QEL_NurbsCurve2d_ptr result;
    if (!validRange(parameters, first, last) || footParameters.size() < parameters.size())
        return result;
    QEL_ListOfDouble values;
    QEL_ListOfSizeType mult;
    for (int j = first; j <= last; ++j) {
        if (j > first && !(parameters[j] > parameters[j - 1]))
            return result;
        values.Append(parameters[j]);
        mult.Append(1);
    }
    result.Create(new QEL_NurbsCurve2d(QEL_KnotVector(1, values, mult), false));
    bool ok = true;
    for (int j = first; j <= last && ok; ++j)
        ok = result->setControlPoint(static_cast<size_t>(j - first), footParameters[j]);
    if (!ok || !result->isValid())
        result.Clear();
    return result;
}

// Integrates the foot equation over each sample interval and returns the states as a polyline.
// Each interval starts afresh from its own known foot, so integration errors do not build up from
// one interval to the next. A single failed interval makes the whole result null.
QEL_PolylineCurve2d_ptr QEL_ProjectionUtils::solveIVP(QEL_Surface3d_ptr const& surface, QEL_Curve3d_ptr const& curve,
                                                      QEL_ListOfDouble const& parameters,
                                                      ListOfQEL_2dPoint const& footParameters, int first, int last)
{
    QEL_PolylineCurve2d_ptr result;
    if (surface.IsNull() || curve.IsNull() || !validRange(parameters, first, last) ||
        footParameters.size() < parameters.size())
        return result;
    const QEL_ProjectionIVPSystem system(*surface, *curve);
    const QEL_IVPRungeKuttaSolver solver(system);
    const QEL_Interval bounds[2] = {surface->getDomain(QEL_PARAM_U), surface->getDomain(QEL_PARAM_V)};
    ListOfQEL_2dPoint points(10);
    QEL_ListOfDouble ts(10);
    constexpr int STEPS = 16;
    // Pairs of u and v, with room for the states 0 to STEPS + 1.
    double rows[2 * (STEPS + 2)];
    for (int i = first; i < last; ++i) {
        const double t0 = parameters[i];
        const double t1 = parameters[i + 1];
        const double h = (t1 - t0) / STEPS;
        const double y0[2] = {footParameters[i][0], footParameters[i][1]};
        const QEL_IVPSolverStatistics st = solver.solveIntermediate(t0, y0, bounds, t1, h, rows, 1e-6);
        if (st.getErrorCode() != QEL_IVPSolverStatistics::SUCCESS)
            return result;
        // The states before t1; the last interval adds its final state below.
        const int n = st.getStepCount() < STEPS ? st.getStepCount() : STEPS;
        // The state reached at t1 is left out here, because the next interval adds its own start
        // foot at that parameter and the polyline would otherwise hold it twice.
        for (int k = 0; k < n; ++k) {
            points.Append(QEL_2dPoint(rows[2 * k], rows[2 * k + 1]));
            ts.Append(t0 + k * h);
        }
        if (i + 1 == last) {
            const int end = st.getStepCount();
            points.Append(QEL_2dPoint(rows[2 * end], rows[2 * end + 1]));
            // After the full 16 steps t1 itself is used, since t0 + 16 * h may differ from it by
            // rounding.
            ts.Append(end >= STEPS ? t1 : t0 + end * h);
        }
    }
    result.Create(new QEL_PolylineCurve2d(points, ts));
    if (!result->isValid())
        result.Clear();
    return result;
}
