/*
 * Finds the largest or smallest curvature of a curve, with its point and parameter. The global
 * forms discretize the curve and pass the samples on, the sampled forms choose the best sample and
 * a range around it, and the local forms refine that start by damped Newton steps. Maximum and
 * minimum share this path and differ in the step rule and the comparisons.
 */
#include "qel/utils/DistUtils.h"

#include "qel/geometry/Curve3d.h"
#include "qel/geometry/Curve3dPoint.h"
#include "qel/utils/ConstructionUtils.h"
#include "qel/utils/detail/FootSearch.h"

#include <cfloat>
#include <cmath>

using namespace qel_detail::dist;

namespace {

using Access = qel_detail::DistUtilsAccess;

bool usable(QEL_Curve3d_ptr const& curve) { return !curve.IsNull() && curve->isValid(); }

double fail(QEL_3dPoint* point, double* t)
{
    if (point)
        *point = QEL_3dPoint::Unset;
    if (t)
        *t = QEL_UNSET;
    return QEL_UNSET;
}

double write(double kappa, QEL_3dPoint const& p, double t, QEL_3dPoint* point, double* tOut)
{
    if (point)
        *point = p;
    if (tOut)
        *tOut = t;
    return kappa;
}

// A curvature or derivative can be missing in two ways, as the unset value or as NaN, and NaN
// would slip through a plain comparison.
bool known(double x) { return x != QEL_UNSET && !std::isnan(x); }

// The new parameter of one pass, or false to end after it.
using StepRule = bool (*)(double kappa, double d1, double d2, double& step);

// Newton's step towards a zero of the curvature's first derivative. The sign of d2 is not tested,
// so the step may head for a minimum; localExtreme returns to the start if the curvature ends
// lower.
bool maximumStep(double kappa, double d1, double d2, double& step)
{
    if (!known(kappa) || kappa <= 0.0 || !known(d1) || !known(d2) || std::fabs(d2) <= EPS)
        return false;
    step = -Access::stepRatio() * d1 / d2;
    return true;
}

// Damped Newton towards a zero of the curvature, shortened to the root (or vertex) of its
// quadratic model on the same side.
bool minimumStep(double kappa, double d1, double d2, double& step)
{
    if (!known(kappa) || kappa <= 0.0 || !known(d1) || std::fabs(d1) <= EPS)
        return false;
    // Linear model: kappa + d1 * s = 0, scaled by the step ratio.
    const double s = -Access::stepRatio() * kappa / d1;
    step = s;
    if (!known(d2) || std::fabs(d2) <= EPS)
        return true;
    // Vertex of the model kappa + d1 * x + d2 * x * x / 2, which stands in for a root when disc
    // shows no two distinct real ones.
    const double m = -d1 / d2;
    const double disc = d1 * d1 - 2.0 * kappa * d2;
    double x = m;
    if (disc > EPS) {
        const double x0 = m - std::sqrt(disc) / d2, x1 = m + std::sqrt(disc) / d2;
        // Takes the root on the side of s, and the nearer if both are there. With kappa 1, d1 -1
        // and d2 -4, disc is 9 and the roots are 0.5 and -1; s is positive, so x is 0.5 and a
        // longer s is cut to that.
        x = x1 * s > EPS && (x0 * s <= EPS || x0 * s > x1 * s) ? x1 : x0;
    }
    if (x * s > EPS && std::fabs(s) > std::fabs(x))
        step = x;
    return true;
}

double localExtreme(QEL_Curve3d_ptr const& curve, double start, QEL_Interval& range, QEL_3dPoint* point,
                    double* tOut, bool maximum)
{
    if (!usable(curve) || !isFinite(start))
        return fail(point, tOut);
    QEL_Interval candidate = range;
    // A start outside the given range gets a new range from g1Range. The caller's range is
    // replaced only after the checks below, so a failure there leaves it as it was.
    if (!candidate.contains(start))
        Access::g1Range(curve, start, candidate);
    if (!candidate.contains(start) || !isFinite(candidate[0]) || !isFinite(candidate[1]))
        return fail(point, tOut);
    range = candidate;
    QEL_Curve3dPoint r0;
    // The second derivative of the curvature depends on curve derivatives up to the fourth.
    if (!curve->evalCurvePointAt(start, r0, 4, Access::limitSide(start, range)))
        return fail(point, tOut);
    const double kappa0 = r0.getCurvature();
    const double snap = curve->getParameterSnapTolerance();
    // Turns the parameter tolerance into a length through the speed at the start: a snap of 0.001
    // at speed 20 gives 0.02.
    const double distTol = snap * r0.Derivative(1).Length();
    const StepRule rule = maximum ? &maximumStep : &minimumStep;
    double t = start, kappa = kappa0;
    QEL_3dPoint p = r0.Position();
    QEL_Curve3dPoint r = r0;
    int count = 0;
    bool more = true;
    while (more) {
        double step = 0.0, next = t;
        // If the rule refuses, next stays at t and the full count makes this pass the last one.
        if (rule(kappa, r.getCurvatureDerivative(1), r.getCurvatureDerivative(2), step))
            next = t + step;
        else
            count = MAX_STEPS;
        // Leaving here or on a failed evaluation keeps t, p and kappa from the last good pass, so
        // they still belong together.
        if (!std::isfinite(next))
            break;
        range.ropeValue(next);
        QEL_Curve3dPoint q;
        if (!curve->evalCurvePointAt(next, q, 4, Access::limitSide(next, range)))
            break;
        const double kappaNew = q.getCurvature();
        const double dKappa = std::fabs(kappaNew - kappa), dp = q.Position().Dist(p), dt = std::fabs(next - t);
        t = next;
        r = q;
        p = q.Position();
        kappa = kappaNew;
        ++count;
        // One small change, in curvature, position or parameter, is enough to stop. A NaN
        // curvature stops too, because its comparison is false. A minimum search also ends at
        // zero, below which curvature cannot go.
        more = count < MAX_STEPS && dKappa > 1e-12 && dp > distTol && dt > snap && (maximum || kappa > 0.0);
    }
    // A search that ends worse than it started (or without a curvature) returns to the start.
    const bool worse = !known(kappa) || (maximum ? kappa0 > kappa : kappa > kappa0);
    if (worse && known(kappa0))
        return write(kappa0, r0.Position(), start, point, tOut);
    return write(kappa, p, t, point, tOut);
}

double sampledExtreme(QEL_Curve3d_ptr const& curve, QEL_ListOfDouble const& parameters,
                      ListOfQEL_3dPoint const& points, QEL_3dPoint* point, double* tOut, bool maximum)
{
    if (!usable(curve) || parameters.size() != points.size())
        return fail(point, tOut);
    // Starting at -1 lets a straight curve, with curvature 0 everywhere, still supply a maximum.
    double best = maximum ? -1.0 : DBL_MAX;
    double start = QEL_UNSET;
    QEL_Interval range;
    for (size_t i = 0; i < points.size(); ++i) {
        if (!isFinite(parameters[i]))
            continue;
        const double kappa = curve->getCurvatureAt(parameters[i], QEL_LIMIT_FROM_BELOW);
        if (!known(kappa))
            continue;
        // The comparison is strict, so the first of equal samples wins: for a maximum over 0.2,
        // 0.5, 0.5 the start is the second sample.
        if (maximum ? kappa > best : kappa < best) {
            // No curvature is below zero, so the remaining samples and the refinement are skipped.
            if (!maximum && kappa == 0.0)
                return write(0.0, points[i], parameters[i], point, tOut);
            best = kappa;
            start = parameters[i];
            range = QEL_DistUtils::getRange(parameters, i, 1);
        }
    }
    if (start == QEL_UNSET)
        return QEL_UNSET;
    return maximum ? QEL_DistUtils::evalMaxCurvature(curve, start, range, point, tOut)
                   : QEL_DistUtils::evalMinCurvature(curve, start, range, point, tOut);
}

double globalExtreme(QEL_Curve3d_ptr const& curve, QEL_3dPoint* point, double* tOut, bool maximum)
{
    if (!usable(curve))
        return fail(point, tOut);
    QEL_ListOfDouble parameters(10);
    ListOfQEL_3dPoint points(10);
    QEL_ConstructionUtils::getDiscretization(curve, parameters, points, nullptr, QEL_ConstructionUtils::MinSize, 0, 0);
    return maximum ? QEL_DistUtils::evalMaxCurvature(curve, parameters, points, point, tOut)
                   : QEL_DistUtils::evalMinCurvature(curve, parameters, points, point, tOut);
}

} // namespace

double QEL_DistUtils::evalMaxCurvature(QEL_Curve3d_ptr const& curve, QEL_3dPoint* point, double* t)
{
    return globalExtreme(curve, point, t, true);
}

double QEL_DistUtils::evalMaxCurvature(QEL_Curve3d_ptr const& curve, QEL_ListOfDouble const& parameters,
                                       ListOfQEL_3dPoint const& points, QEL_3dPoint* point, double* t)
{
    return sampledExtreme(curve, parameters, points, point, t, true);
}

// The range is both input and output: it confines the steps, and it is overwritten when it does
// not contain the start.
double QEL_DistUtils::evalMaxCurvature(QEL_Curve3d_ptr const& curve, double start, QEL_Interval& range,
                                       QEL_3dPoint* point, double* t)
{
    return localExtreme(curve, start, range, point, t, true);
}

double QEL_DistUtils::evalMinCurvature(QEL_Curve3d_ptr const& curve, QEL_3dPoint* point, double* t)
{
    return globalExtreme(curve, point, t, false);
}

double QEL_DistUtils::evalMinCurvature(QEL_Curve3d_ptr const& curve, QEL_ListOfDouble const& parameters,
                                       ListOfQEL_3dPoint const& points, QEL_3dPoint* point, double* t)
{
    return sampledExtreme(curve, parameters, points, point, t, false);
}

// The result is never above a known curvature at the start, since a search that ends higher falls
// back to it.
double QEL_DistUtils::evalMinCurvature(QEL_Curve3d_ptr const& curve, double start, QEL_Interval& range,
                                       QEL_3dPoint* point, double* t)
{
    return localExtreme(curve, start, range, point, t, false);
}
