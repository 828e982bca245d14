#include "qel/utils/DistUtils.h"

#include "qel/geometry/Curve3d.h"
#include "qel/math/Line.h"
#include "qel/utils/ConstructionUtils.h"
#include "qel/utils/detail/FootSearch.h"

#include <cmath>

namespace {

using qel_detail::DistUtilsAccess;
using namespace qel_detail::dist;

// The line as the target of the local curve search: distances across it, the first-order step
// damped.
struct LineTarget {
    QEL_Line3d const& line;
    QEL_3dVector offset(QEL_3dPoint const& q) const { return line.getOrigin() - q; }
    QEL_3dVector across(QEL_3dVector const& x) const
    {
        QEL_3dVector const& u = line.getDirection();
        return x - u * (x * u);
    }
    double distSq(QEL_3dPoint const& q) const
    {
        const QEL_3dVector d = across(offset(q));
        return d * d;
    }
};

bool usable(QEL_Line3d const& line, QEL_Curve3d_ptr const& curve)
{
    return line.isValid() && isFinitePoint(line.getOrigin()) && curve.IsValid() && curve->isValid();
}

void writeFailure(QEL_3dPoint& foot, double* t, double* dist, QEL_CurveSide* side)
{
    foot = QEL_3dPoint::Unset;
    if (t)
        *t = QEL_UNSET;
    if (dist)
        *dist = QEL_UNSET;
    if (side)
        *side = QEL_CURVE_BOTH_ENDS;
}

void writeFoot(Foot<QEL_3dPoint> const& f, QEL_CurveSide s, QEL_3dPoint& foot, double* t, double* dist,
               QEL_CurveSide* side)
{
    foot = f.point;
    if (t)
        *t = f.t;
    if (dist)
        *dist = f.dist;
    if (side)
        *side = s;
}

Foot<QEL_3dPoint> localFoot(QEL_Line3d const& line, QEL_Curve3d_ptr const& curve, double start, QEL_Interval& range)
{
    return localFootOnCurve<QEL_3dPoint>(LineTarget{line}, curve, start, range, DistUtilsAccess::stepRatio());
}

// The curve's direction of motion at t from one side: its derivative, or where that vanishes (a
// cusp) the unit tangent. The unit tangent alone will not do: it takes every derivative below an
// absolute length for a cusp, and on a small curve points back from below at a regular point.
QEL_3dVector motionAt(QEL_Curve3d const& curve, double t, QEL_LimitSide side)
{
    QEL_3dPoint q;
    QEL_3dVector d1;
    if (!curve.evalDeriv1At(t, q, d1, side))
        return QEL_3dVector::Unset;
    return d1 * d1 > 0.0 ? d1 : curve.getTangentAt(t, side);
}

// Whether the polygon point q at t is a foot as it stands: the vector to the line points along
// the curve's incoming direction and against its outgoing one (a kink or end that the line faces).
bool kinkHolds(QEL_Line3d const& line, QEL_Curve3d const& curve, QEL_3dPoint const& q, double t)
{
    QEL_3dPoint onLine;
    if (!line.getClosestPoint(q, onLine))
        return false;
    const QEL_3dVector n = onLine - q;
    const QEL_3dVector below = motionAt(curve, t, QEL_LIMIT_FROM_BELOW);
    const QEL_3dVector above = motionAt(curve, t, QEL_LIMIT_FROM_ABOVE);
    if (!isFinitePoint(below) || !isFinitePoint(above))
        return false;
    return n * below >= 0.0 && n * above <= 0.0;
}

} // namespace

void QEL_DistUtils::closestPoint(QEL_Line3d const& line, QEL_Curve3d_ptr const& curve, QEL_3dPoint& foot, double* t,
                                 double* dist, QEL_CurveSide* side)
{
    if (!usable(line, curve)) {
        writeFailure(foot, t, dist, side);
        return;
    }
    QEL_ListOfDouble parameters;
    ListOfQEL_3dPoint points;
    QEL_ConstructionUtils::getDiscretization(curve, parameters, points, nullptr, QEL_ConstructionUtils::MinSize, 0, 0);
    closestPoint(line, curve, parameters, points, foot, t, dist, side);
}

void QEL_DistUtils::closestPoint(QEL_Line3d const& line, QEL_Curve3d_ptr const& curve,
                                 QEL_ListOfDouble const& parameters, ListOfQEL_3dPoint const& points,
                                 QEL_3dPoint& foot, double* t, double* dist, QEL_CurveSide* side)
{
    const size_t n = parameters.size();
    if (!usable(line, curve) || n == 0 || points.size() != n) {
        writeFailure(foot, t, dist, side);
        return;
    }
    QEL_3dPoint q;
    double x = 0.0;
    closestPoint(line, points, q, &x, nullptr);
    const double t0 = getParameter(parameters, x);
    if (!isFinite(t0)) {
        writeFailure(foot, t, dist, side);
        return;
    }
    // Only a sample itself lies on the curve at its parameter; a foot inside a chord does not.
    if (x == std::floor(x) && kinkHolds(line, *curve, q, t0)) {
        Foot<QEL_3dPoint> f;
        f.point = q;
        f.t = t0;
        f.dist = line.getDistanceTo(q);
        // Against the sample range, so that an accepted end sample reports its end.
        writeFoot(f, getCurveSide(t0, QEL_Interval(parameters[0], parameters[n - 1])), foot, t, dist, side);
        return;
    }
    const LineTarget target{line};
    const auto searchFrom = [&](double x0) {
        QEL_Interval range = getRange(parameters, x0, 1);
        Foot<QEL_3dPoint> g = localFoot(line, curve, getParameter(parameters, x0), range);
        // Held at an end of the sample range where the domain goes on.
        searchPastRangeEnd(target, curve, range, g, DistUtilsAccess::stepRatio());
        return g;
    };
    Foot<QEL_3dPoint> f = searchFrom(x);
    // A chord across a jump or a long flat stretch can pass nearer to the line than the curve
    // does there: where the search from it ends farther than a sample, it goes on from the
    // nearest sample. Samples between two of the same parameter lie on the chord across a jump,
    // not on the curve.
    size_t nearest = 0;
    double nearestSq = HUGE_VAL;
    for (size_t i = 0; i < n; ++i) {
        if (i > 0 && i + 1 < n && parameters[i - 1] == parameters[i] && parameters[i + 1] == parameters[i])
            continue;
        const double d = target.distSq(points[i]);
        if (d < nearestSq) {
            nearestSq = d;
            nearest = i;
        }
    }
    if (f.found && std::sqrt(nearestSq) < f.dist && isFinite(parameters[nearest])) {
        const Foot<QEL_3dPoint> g = searchFrom(static_cast<double>(nearest));
        if (g.found && g.dist < f.dist)
            f = g;
    }
    const QEL_Interval domain = curve->getDomain();
    if (!f.found)
        writeFailure(foot, t, dist, side);
    else
        writeFoot(f, getCurveSide(f.t, domain), foot, t, dist, side);
}

void QEL_DistUtils::closestPoint(QEL_Line3d const& line, QEL_Curve3d_ptr const& curve, double start,
                                 QEL_Interval& range, QEL_3dPoint& foot, double* t, double* dist, QEL_CurveSide* side)
{
    if (!usable(line, curve)) {
        writeFailure(foot, t, dist, side);
        return;
    }
    const Foot<QEL_3dPoint> f = localFoot(line, curve, start, range);
    if (!f.found)
        writeFailure(foot, t, dist, side);
    else
        writeFoot(f, getCurveSide(f.t, curve->getDomain()), foot, t, dist, side);
}
