/*
 * Projects a space curve onto a surface by sampling it, grouping the samples with a perpendicular
 * foot into runs and building one curve on the surface per usable run. The steps share one Samples
 * record and depend on their order: computeProjection fills it, expandTowardsBorder overwrites the
 * sample just outside each run with the furthest foot it can integrate to, and adjustBorderPoints
 * then moves those that stopped at a bound onto the border. Only after that are the runs
 * interpolated, since the outer samples become curve ends. subdivideProjectionCurve finally
 * compares each span with the true projection and refines it.
 */
#include <cmath>

#include "qel/geometry/Curve3d.h"
#include "qel/geometry/Surface3d.h"
#include "qel/geometry/Surface3dPoint.h"
#include "qel/math/IVPSolvers.h"
#include "qel/math/Interval.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/utils/ProjectionUtils.h"
#include "qel/utils/detail/UtilsDistanceServices.h"

namespace {
// A tenth of a degree in radians, the angle within which the offset from foot to sample counts as
// parallel to the normal.
constexpr double PERPENDICULAR_ANGLE = 0.0017453292519943296;
// Steps from an inner sample to its outer one. The same number tells a finished integration from
// one that stopped early.
constexpr int BORDER_STEPS = 32;

using Distances = qel_detail::UtilsDistanceServices;

// The outer sample of run entry k: the one before a run's start, or the first after its end.
size_t outerSample(QEL_ListOfInt const& runs, size_t k)
{
    // With runs {3, 7}, entry 0 gives sample 2 and entry 1 gives sample 7. A start at sample 0 has
    // no sample before it and b - 1 would wrap around, so callers skip entries that are 0.
    const size_t b = static_cast<size_t>(runs[k]);
    return k % 2 == 0 ? b - 1 : b;
}

// The projection rule with every state held inside the domain: a Runge-Kutta stage that reaches
// beyond the border takes the rule at the nearest point of the domain, so that the step is taken
// and the solver, finding it outside, ends the run at the last state inside.
class BorderSystem : public QEL_IVPSystem {
public:
    // Keeps only a reference and a pointer, so the rule and the two intervals (u first, then v)
    // must outlive the system.
    BorderSystem(QEL_ProjectionIVPSystem const& rule, QEL_Interval const* bounds)
        : QEL_IVPSystem(2), m_rule(rule), m_bounds(bounds)
    {
    }
    bool computeDerivative(double t, const double* y, double* derivative) const override
    {
        double inside[2];
        // The clamped copy feeds the rule while y itself stays as it is, so the solver still sees
        // the real state. For u in [0, 1] a stage at 1.03 is evaluated at 1.0.
        for (size_t i = 0; i < 2; ++i)
            inside[i] = std::fmin(std::fmax(y[i], m_bounds[i].getMin()), m_bounds[i].getMax());
        return m_rule.computeDerivative(t, inside, derivative);
    }

private:
    QEL_ProjectionIVPSystem const& m_rule;
    QEL_Interval const* m_bounds;
};

// Foot, depth-2 point and signed distance at p; false where the surface gives no normal.
bool footAt(QEL_Surface3d const& surface, QEL_2dPoint const& p, QEL_3dPoint const& c, QEL_Surface3dPoint& point,
            double& d)
{
    // Depth 2 is required because computeParameterCurveDerivative works from the second
    // derivatives of this point.
    if (!surface.evalSurfacePointAt(p[0], p[1], point, 2, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW) ||
        point.getDerivativeDepth() < 2)
        return false;
    const QEL_3dVector n = point.getNormal();
    if (n[0] == QEL_UNSET || !std::isfinite(n * n))
        return false;
    // Positive when c lies on the side the normal points to, negative on the other side.
    d = (c - point.Position()) * n;
    return std::isfinite(d);
}
} // namespace

// Entry by entry, integrates from the run's last good sample (inner) to its neighbour outside the
// run (outer). Run starts need decreasing parameters, which is done by integrating forwards along
// a reverted copy of the curve.
bool QEL_ProjectionUtils::expandTowardsBorder(QEL_Surface3d_ptr const& surface, QEL_Curve3d_ptr const& curve,
                                              Samples& s)
{
    const QEL_Interval bounds[2] = {surface->getDomain(QEL_PARAM_U), surface->getDomain(QEL_PARAM_V)};
    s.atBound.RemoveAll(false);
    QEL_Curve3d_ptr reverted;
    for (size_t k = 0; k < s.runs.size(); ++k) {
        // Appended before the skip below, so that atBound keeps one entry per entry of runs.
        s.atBound.Append(0);
        const int b = s.runs[k];
        if (b == 0)
            continue;
        const bool backwards = k % 2 == 0;
        const size_t o = outerSample(s.runs, k);
        const size_t inner = backwards ? static_cast<size_t>(b) : static_cast<size_t>(b) - 1;
        // Reverting changes a curve in place, so it is done on a clone, made at the first run
        // start that needs it and reused for later ones.
        if (backwards && reverted.IsNull()) {
            reverted = QEL_Curve3d_ptr(curve->clone());
            if (reverted.IsNull() || !reverted->revert())
                return false;
        }
        QEL_Curve3d const& along = backwards ? *reverted : *curve;
        // The reverted curve is addressed by the negated parameter. From inner t = 2 back to outer
        // t = 1.5, start is -2, end is -1.5 and h is 0.5 / 32 = 0.015625, again a positive step.
        const double sign = backwards ? -1.0 : 1.0;
        const double start = sign * s.t[inner];
        const double end = sign * s.t[o];
        const double h = (end - start) / BORDER_STEPS;
        const QEL_ProjectionIVPSystem rule(*surface, along);
        const BorderSystem system(rule, bounds);
        const QEL_IVPRungeKuttaSolver solver(system);
        const double y0[2] = {s.footParameters[inner][0], s.footParameters[inner][1]};
        double y[2] = {y0[0], y0[1]};
        const QEL_IVPSolverStatistics st = solver.solve(start, y0, bounds, end, h, y, 1e-8);
        if (st.getErrorCode() != QEL_IVPSolverStatistics::SUCCESS)
            return false;
        // Fewer steps than asked: the next one would have left the domain.
        const int steps = st.getStepCount();
        const bool stoppedShort = steps < BORDER_STEPS;
        // Converts back to the curve's own parameter. In the example above, 10 steps taken give -2
        // + 10 * 0.015625 = -1.84375, hence t = 1.84375. A full run takes end itself and so avoids
        // the rounding of the sum.
        const double to = sign * (stoppedShort ? start + steps * h : end);
        QEL_3dPoint c;
        QEL_3dVector dc;
        QEL_3dPoint f;
        if (!curve->evalDeriv1At(to, c, dc, QEL_LIMIT_FROM_BELOW) ||
            !surface->evalPointAt(y[0], y[1], f, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW))
            return false;
        // The rule along the curve itself: the reverted system's derivative negated.
        const QEL_ProjectionIVPSystem forward(*surface, *curve);
        double dp[2];
        if (!forward.computeDerivative(to, y, dp))
            return false;
        // The outer sample is replaced as a whole, so parameter, point, foot and derivatives stay
        // consistent. With no step taken its parameter equals that of the inner sample, which
        // computeProjection checks for.
        s.t[o] = to;
        s.points[o] = c;
        s.derivatives[o] = dc;
        s.feet[o] = f;
        s.footParameters[o] = QEL_2dPoint(y[0], y[1]);
        s.footDerivatives[o] = QEL_2dVector(dp[0], dp[1]);
        s.atBound[k] = stoppedShort ? 1 : 0;
    }
    return true;
}

bool QEL_ProjectionUtils::adjustBorderPoints(QEL_Surface3d_ptr const& surface, Samples& s)
{
    for (size_t k = 0; k < s.runs.size(); ++k) {
        // Only a sample whose integration stopped at a bound belongs on the border.
        if (s.runs[k] == 0 || k >= s.atBound.size() || s.atBound[k] == 0)
            continue;
        // The integration ends at the last state inside the domain, a little short of the border.
        // Here the foot is moved the rest of the way, while the sample's curve parameter and point
        // stay the same.
        const size_t o = outerSample(s.runs, k);
        QEL_2dPoint p = s.footParameters[o];
        QEL_SurfaceSide side;
        if (!computeClosestDomainBorderPoint(surface, p, side))
            return false;
        QEL_Surface3dPoint point;
        double d = 0.0;
        QEL_2dVector dp;
        // Foot and derivative belong to the old (u, v), so both are computed again at the moved
        // one before anything is stored.
        if (!footAt(*surface, p, s.points[o], point, d) ||
            !computeParameterCurveDerivative(point, s.derivatives[o], d, dp))
            return false;
        s.footParameters[o] = p;
        s.feet[o] = point.Position();
        s.footDerivatives[o] = dp;
    }
    return true;
}

// Tests the span at its middle: the true foot there is compared with the Hermite curve, and if
// they differ too much the foot becomes a new joint and both halves are tested in turn.
bool QEL_ProjectionUtils::subdivideProjectionCurve(QEL_Surface3d_ptr const& surface, QEL_Curve3d_ptr const& curve,
                                                   QEL_NurbsCurve2d_ptr& hermite, int span, int depth)
{
    // Splits happen at depths 0 to 3, so one original span ends as at most 16 pieces.
    if (hermite.IsNull() || !hermite->isValid() || hermite->getDegree() != 3 || depth >= 4 || span < 0 ||
        static_cast<size_t>(span) >= hermite->getSpanCount())
        return false;
    const QEL_Interval spanRange = hermite->getSpan(static_cast<size_t>(span));
    if (!spanRange.isValid() || !(spanRange.getLength() > 0.02))
        return false;
    QEL_Interval u = surface->getDomain(QEL_PARAM_U);
    QEL_Interval v = surface->getDomain(QEL_PARAM_V);
    // Half a percent of the longer domain side: 0.05 for a domain of 10 by 4.
    const double eps = 0.005 * std::fmax(u.getLength(), v.getLength());
    const double L = spanRange.getLength();
    double tm = spanRange.getMid();
    QEL_3dPoint cm;
    QEL_3dVector dm;
    QEL_2dPoint q;
    if (!curve->evalDeriv1At(tm, cm, dm, QEL_LIMIT_FROM_BELOW) || !hermite->evalPointAt(tm, q, QEL_LIMIT_FROM_BELOW))
        return false;
    // A cubic can swing beyond the domain between its ends, so the start point for the closest
    // point search is clamped.
    q = QEL_2dPoint(std::fmin(std::fmax(q[0], u.getMin()), u.getMax()), std::fmin(std::fmax(q[1], v.getMin()), v.getMax()));
    QEL_3dPoint fm;
    QEL_2dPoint p;
    if (!Distances::closestOnSurfaceFrom(cm, surface, q, u, v, fm, &p, nullptr, nullptr))
        return false;
    QEL_Interval range = spanRange;
    QEL_2dPoint onHermite;
    double tp = QEL_UNSET;
    double e = QEL_UNSET;
    if (!Distances::closestOnCurve2dFrom(p, QEL_Curve2d_ptr(hermite), tm, range, onHermite, &tp, &e, nullptr))
        return false;
    // Being near the foot is not enough, the curve must also pass it at about the right parameter.
    // On a span from 1 to 2 with tm = 1.5, a closest parameter of 1.62 causes a split even when e
    // is small.
    if (!(e > eps) && !(std::fabs(tp - tm) > 0.1 * L))
        return false;
    QEL_Surface3dPoint point;
    double d = 0.0;
    QEL_2dVector dp;
    // Without a derivative at the midpoint the span stays as it is.
    if (!footAt(*surface, p, cm, point, d) || !computeParameterCurveDerivative(point, dm, d, dp))
        return false;
    QEL_NurbsCurve2d_ptr refined;
    // The edits go into a copy, so a step that fails halfway leaves the caller's curve as it was.
    refined.Create(new QEL_NurbsCurve2d(*hermite));
    double at = tm;
    // The joints of the cubic lie three control points apart, so the new joint in span 0 is
    // control point 3 and in span 2 it is 9. Its neighbours lie a third of the half span away
    // along the derivative, (L / 2) / 3 = L / 6. The index holds only if the knot went in exactly
    // at tm, hence the comparison of at with tm.
    const size_t c = 3 * (static_cast<size_t>(span) + 1);
    if (!refined->insertKnot(at, 3, 1.1920928955078125e-7, false) || at != tm ||
        !refined->setControlPoint(c, p) || !refined->setControlPoint(c - 1, p - dp * (L / 6)) ||
        !refined->setControlPoint(c + 1, p + dp * (L / 6)))
        return false;
    hermite = refined;
    // The upper half goes first: splitting the lower one would shift the index of the upper.
    subdivideProjectionCurve(surface, curve, hermite, span + 1, depth + 1);
    subdivideProjectionCurve(surface, curve, hermite, span, depth + 1);
    return true;
}

bool QEL_ProjectionUtils::computeProjection(QEL_Surface3d_ptr const& surface, QEL_Curve3d_ptr const& curve,
                                            ListOfQEL_CurveOnSurface3d_ptr& out, QEL_Interval const* range)
{
    if (surface.IsNull() || curve.IsNull() || !surface->isValid() || !curve->isValid())
        return false;
    out.RemoveAll(true);
    Samples s;
    if (!computeDiscretization(curve, s.t, s.points, s.derivatives, range))
        return false;
    const size_t n = s.t.size();
    // Starting from false makes a perpendicular sample 0 open a run at 0.
    bool previous = false;
    for (size_t i = 0; i < n; ++i) {
        QEL_3dPoint foot;
        QEL_2dPoint uv;
        bool perpendicular = false;
        QEL_2dVector dp(0.0, 0.0);
        if (Distances::closestOnSurface(s.points[i], surface, foot, &uv, nullptr, nullptr)) {
            QEL_Surface3dPoint point;
            double d = 0.0;
            if (footAt(*surface, uv, s.points[i], point, d)) {
                const QEL_3dVector off = s.points[i] - foot;
                // The limit grows with the distance from the origin: 99 units away it is 1e-8.
                // Below it the offset is mostly rounding and its direction says nothing.
                const double scale = 1.0 + (s.points[i] - QEL_3dPoint(0, 0, 0)).Length();
                // A sample on the surface is its own perpendicular foot.
                perpendicular = off.Length() <= 1e-10 * scale || off.isParallel(point.getNormal(), PERPENDICULAR_ANGLE);
                // A failing derivative does not end the run: the sample stays in it with an Unset
                // derivative.
                if (perpendicular && !computeParameterCurveDerivative(point, s.derivatives[i], d, dp))
                    dp = QEL_2dVector::Unset;
            }
        } else {
            // Placeholders keep the lists as long as s.t, since samples are addressed by index
            // throughout.
            foot = QEL_3dPoint(0, 0, 0);
            uv = QEL_2dPoint(0, 0);
        }
        s.feet.Append(foot);
        s.footParameters.Append(uv);
        s.footDerivatives.Append(perpendicular ? dp : QEL_2dVector(0.0, 0.0));
        // Each change of state is recorded. Of 10 samples with 3 to 6 perpendicular, runs becomes
        // {3, 7}. If the last sample is perpendicular too, the final run has no end entry.
        if (perpendicular != previous)
            s.runs.Append(static_cast<int>(i));
        previous = perpendicular;
    }
    if (s.runs.size() == 0)
        return false;
    if (!expandTowardsBorder(surface, curve, s) || !adjustBorderPoints(surface, s))
        return false;
    ListOfQEL_CurveOnSurface3d_ptr result;
    for (size_t k = 0; k < s.runs.size(); k += 2) {
        // The range takes in the outer samples: {3, 7} gives 2 to 7. A run without an end entry
        // goes to the last sample.
        int first = s.runs[k] > 0 ? s.runs[k] - 1 : 0;
        int last = k + 1 < s.runs.size() ? s.runs[k + 1] : static_cast<int>(n) - 1;
        // An outer sample whose integration could not take a step sits on its neighbour.
        if (first < last && !(s.t[first + 1] > s.t[first]))
            ++first;
        if (first < last && !(s.t[last] > s.t[last - 1]))
            --last;
        // A run left with a single sample gives no curve.
        if (first >= last)
            continue;
        QEL_NurbsCurve2d_ptr h = interpolateHermitesch(s.t, s.footParameters, s.footDerivatives, first, last);
        if (h.IsNull())
            return false;
        // Backwards, because a split only shifts the indices of the spans after it.
        for (size_t span = h->getSpanCount(); span-- > 0;)
            subdivideProjectionCurve(surface, curve, h, static_cast<int>(span), 0);
        // Both calls follow the subdivision, which counts on three control points per span.
        h->smoothParameterization(false, nullptr, nullptr);
        h->removeArtificialDiscontinuities();
        QEL_CurveOnSurface3d_ptr c;
        c.Create(new QEL_CurveOnSurface3d(QEL_Curve2d_ptr(h), surface, true, false));
        result.Append(c);
    }
    if (result.size() == 0)
        return false;
    // Handed over only when every run has succeeded, so a failure partway leaves out empty.
    out = result;
    return true;
}
