/*
 * Answers queries about a curve on a surface from a few primitives that the concrete kind
 * supplies: the planar evaluator, the surface evaluator and the flow information. The curvature
 * and cross-direction queries pair a curve point with a surface point at the same parameter and
 * side. The NURBS conversions serve exact iso-parameter curves and share one order of steps: cut
 * the surface's data to the curve's end coordinates, reverse it if the curve runs backwards, then
 * rescale it to the curve's domain. The static evalDirInfo decides which direction counts as
 * exact, so the conversions depend on its outcome.
 */
#include "qel/surfacecurves/SurfaceCurve.h"

#include <cmath>

#include "qel/geometry/Curve2d.h"
#include "qel/math/BoundingBox.h"
#include "qel/math/Unset.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/nurbs/NurbsSurface3d.h"

QEL_IMPLEMENT_CLASS(QEL_SurfaceCurve)
QEL_IMPLEMENT_LIST(QEL_SurfaceCurve_ptr)

namespace {

// Angles are in radians: 0.1, 5 and 30 degrees. The extents are fractions of the surface domain's
// length across the followed direction.
constexpr double EXACT_ANGLE = 0.0017453292519943296;
constexpr double CLOSE_ANGLE = 0.08726646259971647;
constexpr double FAR_ANGLE = 0.5235987755982988;
constexpr double EXACT_EXTENT = 1e-12;
constexpr double CLOSE_EXTENT = 0.2;

// Maps every value but u to u, so callers must rule out QEL_PARAM_BOTH first.
QEL_ParamDirection otherDirection(QEL_ParamDirection d) { return d == QEL_PARAM_U ? QEL_PARAM_V : QEL_PARAM_U; }

} // namespace

QEL_SurfaceCurve::~QEL_SurfaceCurve() = default;

// The planar overloads of the same name would hide the inherited one by C++ name lookup; this
// override keeps both callable on a surface curve.
bool QEL_SurfaceCurve::evalPointAt(double t, QEL_3dPoint& p, QEL_LimitSide side) const
{
    return QEL_Curve3d::evalPointAt(t, p, side);
}

bool QEL_SurfaceCurve::evalDeriv1At(double t, QEL_3dPoint& p, QEL_3dVector& d1, QEL_LimitSide side) const
{
    return QEL_Curve3d::evalDeriv1At(t, p, d1, side);
}

bool QEL_SurfaceCurve::evalDeriv2At(double t, QEL_3dPoint& p, QEL_3dVector& d1, QEL_3dVector& d2,
                                    QEL_LimitSide side) const
{
    return QEL_Curve3d::evalDeriv2At(t, p, d1, d2, side);
}

bool QEL_SurfaceCurve::evalPointAt(double t, QEL_2dPoint& uv, QEL_LimitSide side) const
{
    double out[2];
    if (!evaluate2d(t, out, 0, side)) {
        uv = QEL_2dPoint::Unset;
        return false;
    }
    uv = QEL_2dPoint(out[0], out[1]);
    return true;
}

bool QEL_SurfaceCurve::evalDeriv1At(double t, QEL_2dPoint& uv, QEL_2dVector& d1, QEL_LimitSide side) const
{
    // Laid out as u, v, then u', v'; each further derivative adds one more pair.
    double out[4];
    if (!evaluate2d(t, out, 1, side)) {
        uv = QEL_2dPoint::Unset;
        d1 = QEL_2dVector::Unset;
        return false;
    }
    uv = QEL_2dPoint(out[0], out[1]);
    d1 = QEL_2dVector(out[2], out[3]);
    return true;
}

bool QEL_SurfaceCurve::evalDeriv2At(double t, QEL_2dPoint& uv, QEL_2dVector& d1, QEL_2dVector& d2,
                                    QEL_LimitSide side) const
{
    double out[6];
    if (!evaluate2d(t, out, 2, side)) {
        uv = QEL_2dPoint::Unset;
        d1 = QEL_2dVector::Unset;
        d2 = QEL_2dVector::Unset;
        return false;
    }
    uv = QEL_2dPoint(out[0], out[1]);
    d1 = QEL_2dVector(out[2], out[3]);
    d2 = QEL_2dVector(out[4], out[5]);
    return true;
}

QEL_ParamDirection QEL_SurfaceCurve::getParamDirection() const
{
    // The cross direction is the one not followed, so the answer is its opposite. It is set only
    // for approximate followers; an exact iso curve leaves it at QEL_PARAM_BOTH and is answered by
    // the match direction below.
    const QEL_ParamDirection cross = getCrossParamDirection();
    if (cross == QEL_PARAM_U)
        return QEL_PARAM_V;
    if (cross == QEL_PARAM_V)
        return QEL_PARAM_U;
    return getMatchParamDirection();
}

QEL_2dPoint QEL_SurfaceCurve::getSurfaceParameterAt(double t, QEL_LimitSide side) const
{
    QEL_2dPoint uv;
    // The result can be ignored because evalPointAt sets uv to the unset point on failure.
    evalPointAt(t, uv, side);
    return uv;
}

QEL_Surface3dPoint QEL_SurfaceCurve::getSurfacePointAt(double t, std::size_t depth, QEL_LimitSide side) const
{
    QEL_Surface3dPoint point;
    evalSurfacePointAt(t, point, depth, side);
    return point;
}

QEL_3dVector QEL_SurfaceCurve::getNormalAt(double t, QEL_LimitSide side) const
{
    QEL_Surface3dPoint point;
    if (!evalSurfacePointAt(t, point, 1, side))
        return QEL_3dVector::Unset;
    // First partials settle the normal at a regular point. Only where they do not is the costlier
    // depth-4 evaluation made, whose higher partials let getNormal find a limit direction.
    if (!point.isRegular() && !evalSurfacePointAt(t, point, 4, side))
        return QEL_3dVector::Unset;
    const QEL_3dVector normal = point.getNormal();
    return std::isfinite(normal.LengthSqr()) ? normal : QEL_3dVector::Unset;
}

QEL_3dVector QEL_SurfaceCurve::getCrossDirectionAt(double t, QEL_LimitSide side) const
{
    const QEL_Curve3dPoint c = getCurvePointAt(t, 1, side);
    const QEL_Surface3dPoint s = getSurfacePointAt(t, 1, side);
    if (!c.isRegular() || !s.isRegular())
        return QEL_3dVector::Unset;
    // With N = (0,0,1) and C' = (2,0,0) the product is (0,2,0), and normalising gives (0,1,0), so
    // the curve's speed drops out.
    return unitOrUnset(CrossProduct(s.getNormal(), c.Derivative(1)));
}

double QEL_SurfaceCurve::getNormalCurvatureAt(double t, QEL_LimitSide side) const
{
    const QEL_Curve3dPoint c = getCurvePointAt(t, 1, side);
    // Normal curvature needs the surface's second partials, but only the direction of the curve,
    // hence the different depths.
    const QEL_Surface3dPoint s = getSurfacePointAt(t, 2, side);
    if (!c.isRegular() || !s.isRegular())
        return QEL_UNSET;
    return finiteOrUnset(s.getNormalCurvature(s.getImage(c.getDirection())));
}

double QEL_SurfaceCurve::getSignedGeodesicCurvatureAt(double t, QEL_LimitSide side) const
{
    const QEL_Curve3dPoint c = getCurvePointAt(t, 2, side);
    const QEL_Surface3dPoint s = getSurfacePointAt(t, 1, side);
    if (!c.isRegular() || !s.isRegular())
        return QEL_UNSET;
    return signedGeodesicCurvature(s, c);
}

double QEL_SurfaceCurve::signedGeodesicCurvature(QEL_Surface3dPoint const& s, QEL_Curve3dPoint const& c)
{
    const QEL_3dVector k = c.getCurvatureVector();
    if (k == QEL_3dVector::Unset)
        return QEL_UNSET;
    // The tangential part of the curvature vector; a zero triple product gives minus zero.
    const QEL_3dVector g = s.getTangent(s.getImage(k));
    const double length = g.Length();
    if (!std::isfinite(length))
        return QEL_UNSET;
    // The triple product is the component of g along N x C'. With N = (0,0,1) and C' = (1,0,0), g
    // = (0,0.5,0) gives 0.5 and g = (0,-0.5,0) gives -0.5.
    return TripleProduct(s.getNormal(), c.Derivative(1), g) > 0.0 ? length : -length;
}

double QEL_SurfaceCurve::finiteOrUnset(double value) { return std::isfinite(value) ? value : QEL_UNSET; }

QEL_3dVector QEL_SurfaceCurve::unitOrUnset(QEL_3dVector v)
{
    const double length = v.Length();
    // The negated comparison also catches NaN, which a plain length <= 0.0 would let through.
    if (!(length > 0.0) || !std::isfinite(length))
        return QEL_3dVector::Unset;
    return v * (1.0 / length);
}

bool QEL_SurfaceCurve::isNurbsLike() const
{
    if (!isValid())
        return false;
    // Only an exact match counts: a curve that follows a direction approximately has
    // QEL_PARAM_BOTH here and is refused.
    const QEL_ParamDirection d = getMatchParamDirection();
    return d != QEL_PARAM_BOTH && getSurface()->isNurbsLike(d);
}

bool QEL_SurfaceCurve::isNurbsConvertible() const
{
    if (!isValid())
        return false;
    const QEL_ParamDirection d = getMatchParamDirection();
    return d != QEL_PARAM_BOTH && getSurface()->isNurbsConvertible(d);
}

bool QEL_SurfaceCurve::getEndCoordinates(QEL_ParamDirection dir, QEL_Interval& interval) const
{
    const QEL_Interval domain = getDomain();
    double start[2];
    double end[2];
    // Each end is evaluated from inside the domain, so the coordinates belong to the curve's own
    // first and last pieces.
    if (!domain.isValid() || !evaluate2d(domain.getMin(), start, 0, QEL_LIMIT_FROM_ABOVE) ||
        !evaluate2d(domain.getMax(), end, 0, QEL_LIMIT_FROM_BELOW))
        return false;
    const std::size_t i = dir == QEL_PARAM_V ? 1 : 0;
    // Kept in travel order: a curve running from v = 5 to v = 2 gives a decreasing interval, which
    // callers use to detect reversal. It is written even if the check below then returns false.
    interval = QEL_Interval(start[i], end[i]);
    return interval.isValid() && std::isfinite(start[i]) && std::isfinite(end[i]);
}

bool QEL_SurfaceCurve::createNurbsCurve(QEL_NurbsCurve3d_ptr& result) const
{
    if (!isNurbsConvertible())
        return false;
    const QEL_ParamDirection d = getMatchParamDirection();
    // An iso curve along d holds the other coordinate constant, so its value at the start,
    // start[e], selects the iso curve.
    const QEL_ParamDirection e = otherDirection(d);
    const QEL_Interval domain = getDomain();
    double start[2];
    QEL_Interval range;
    if (!evaluate2d(domain.getMin(), start, 0, QEL_LIMIT_FROM_ABOVE) || !getEndCoordinates(d, range))
        return false;
    // Trimming takes an increasing range in surface parameters, so it must come before reversal
    // and rescaling. For a curve on [0,1] running from v = 5 to v = 2, the iso curve is trimmed to
    // [2,5], reversed, then given the domain [0,1].
    const bool decreasing = range.isDecreasing();
    if (decreasing)
        range.swapLimits();
    QEL_NurbsCurve3d_ptr iso;
    if (!getSurface()->createNurbsIsoCurve(e, start[e], iso) || iso.IsNull())
        return false;
    if (iso->getDomain() != range && !iso->trim(range))
        return false;
    if (decreasing && !iso->revert())
        return false;
    if (iso->getDomain() != domain && !iso->setDomain(domain))
        return false;
    // Assigned only after every step has succeeded, which keeps the caller's pointer unchanged on
    // failure.
    result = iso;
    return true;
}

QEL_NurbsSurface3d_ptr QEL_SurfaceCurve::getNurbsSurface(bool copy) const
{
    // Being NURBS-like is not enough: the surface object must itself be a NURBS surface, since it
    // is cloned and edited directly.
    if (!isNurbsLike() || !getSurface()->IsAKindOf(QEL_NurbsSurface3d::ClassName()))
        return QEL_NurbsSurface3d_ptr();
    const QEL_NurbsSurface3d_ptr surface(getSurface());
    const QEL_ParamDirection d = getMatchParamDirection();
    const QEL_Interval domain = getDomain();
    QEL_Interval range;
    if (!getEndCoordinates(d, range))
        return QEL_NurbsSurface3d_ptr();
    const QEL_Interval own = surface->getDomain(d);
    // The shared surface is handed out only if nothing would have to change: same sense, full
    // extent and same parameters as the curve. A caller that means to modify the result must ask
    // for a copy.
    if (range.isIncreasing() && !copy && own == range && range == domain)
        return surface;
    const bool decreasing = range.isDecreasing();
    if (decreasing)
        range.swapLimits();
    // The surface is shared with the curve, so all edits go to a clone. They touch direction d
    // only; the direction across keeps its full domain.
    QEL_NurbsSurface3d_ptr clone(surface->clone());
    if (clone.IsNull())
        return clone;
    if (own != range && !clone->trim(d, range))
        return QEL_NurbsSurface3d_ptr();
    if (decreasing) {
        if (!clone->revert(d))
            return QEL_NurbsSurface3d_ptr();
        // Reverted along with the clone, so that the comparison below is made against the clone's
        // domain after reversal.
        range.revert();
    }
    if (range != domain && !clone->setDomain(d, domain))
        return QEL_NurbsSurface3d_ptr();
    return clone;
}

QEL_KnotVector QEL_SurfaceCurve::getFitKnotVector() const
{
    if (!isValid())
        return QEL_KnotVector();
    const QEL_Surface3d_ptr& surface = getSurface();
    const QEL_Interval domain = getDomain();
    const QEL_ParamDirection match = getMatchParamDirection();
    // An exact iso curve inherits the knots of the surface in its direction, in the same order of
    // cut, reverse and rescale as createNurbsCurve.
    if (match != QEL_PARAM_BOTH) {
        QEL_Interval range;
        if (!getEndCoordinates(match, range))
            return QEL_KnotVector();
        const bool decreasing = range.isDecreasing();
        if (decreasing)
            range.swapLimits();
        QEL_KnotVector knots = surface->getFitKnotVector(match);
        if (knots.getDomain() != range)
            knots.trimDomain(range, getParameterSnapTolerance());
        if (decreasing)
            knots.revertKnotVector();
        if (knots.getDomain() != domain)
            knots.setDomain(domain);
        return knots;
    }
    QEL_KnotVector knots;
    const QEL_Curve2d_ptr planar = getCurve2d();
    const QEL_Curve3d_ptr spatial = getCurve3d();
    // The planar curve takes precedence if a kind offers both.
    if (planar.IsValid())
        knots = planar->getFitKnotVector();
    else if (spatial.IsValid())
        knots = spatial->getFitKnotVector();
    else
        knots = QEL_KnotVector(3, domain);
    // Raises but never lowers: cubic knots become degree 5 for a surface of degree 5, and stay
    // cubic for one of degree 2.
    auto raiseTo = [&knots, &surface](QEL_ParamDirection dir) {
        const std::size_t degree = surface->getFitKnotVector(dir).getDegree();
        if (degree > knots.getDegree())
            knots.raiseDegree(degree);
    };
    const QEL_ParamDirection p = getParamDirection();
    // Without a followed direction the curve may vary in both u and v, so it ends with at least
    // the larger of the two degrees.
    if (p == QEL_PARAM_BOTH) {
        raiseTo(QEL_PARAM_U);
        raiseTo(QEL_PARAM_V);
    } else {
        raiseTo(p);
    }
    return knots;
}

// Empty by default; a kind defined by a curve overrides the matching getter, and getFitKnotVector
// then starts from that curve's knots.
QEL_Curve2d_ptr QEL_SurfaceCurve::getCurve2d() const { return QEL_Curve2d_ptr(); }

QEL_Curve3d_ptr QEL_SurfaceCurve::getCurve3d() const { return QEL_Curve3d_ptr(); }

// Tries ever looser tests, stopping at the first that holds or at the limit set by mode. An exact
// follower sets match and leaves cross at QEL_PARAM_BOTH; an approximate one does the opposite. If
// no test holds, both stay at QEL_PARAM_BOTH.
void QEL_SurfaceCurve::evalDirInfo(bool const* increasing, bool const* decreasing, double const* minAngle,
                                   double const* maxAngle, QEL_Surface3d_ptr const& surface,
                                   QEL_Interval const* range, DirectionCheckMode mode, QEL_ParamDirection requested,
                                   bool* monotonic, QEL_ParamDirection& match, QEL_ParamDirection& cross,
                                   bool& reverse)
{
    match = QEL_PARAM_BOTH;
    cross = QEL_PARAM_BOTH;
    reverse = false;
    // Both flags are filled before any return, so they are valid even without a surface. Monotonic
    // here also requires the angles that the later tests read.
    for (std::size_t i = 0; i < 2; ++i)
        monotonic[i] = (increasing[i] || decreasing[i]) && maxAngle[i] != QEL_UNSET && minAngle[1 - i] != QEL_UNSET;
    if (surface.IsNull())
        return;
    const double length[2] = {surface->getDomain(QEL_PARAM_U).getLength(), surface->getDomain(QEL_PARAM_V).getLength()};
    // The coordinate across i keeps within factor times the domain's length in that direction.
    auto narrow = [&](std::size_t i, double factor) {
        // For a v domain of length 10, a curve following u may drift 2 in v to be close, but only
        // 1e-11 to be exact.
        const double extent = range[1 - i].getLength();
        return extent != QEL_UNSET && length[1 - i] != QEL_UNSET && extent <= factor * length[1 - i];
    };
    for (std::size_t i = 0; i < 2; ++i)
        if (monotonic[i] && maxAngle[i] <= EXACT_ANGLE && narrow(i, EXACT_EXTENT)) {
            match = static_cast<QEL_ParamDirection>(i);
            reverse = decreasing[i];
            return;
        }
    if (mode == DIRECTION_CHECK_STRICT)
        return;
    // Following u means crossing v, and the reverse.
    auto follow = [&](std::size_t i) {
        cross = static_cast<QEL_ParamDirection>(1 - i);
        reverse = decreasing[i];
    };
    // The minimum angle to the other direction matters where the partials are nearly parallel:
    // with u and v 20 degrees apart, a curve 3 degrees from u may be only 17 from v, and neither
    // is clearly followed.
    for (std::size_t i = 0; i < 2; ++i)
        if (monotonic[i] && maxAngle[i] <= CLOSE_ANGLE && minAngle[1 - i] >= FAR_ANGLE && narrow(i, CLOSE_EXTENT)) {
            follow(i);
            return;
        }
    if (mode != DIRECTION_CHECK_FORCED)
        return;
    if (monotonic[0] && monotonic[1]) {
        // A request decides only when both directions qualify. Without one the smaller worst angle
        // wins: 40 degrees to u against 50 to v follows u, and a tie goes to v.
        if (requested == QEL_PARAM_U)
            follow(0);
        else if (requested == QEL_PARAM_V)
            follow(1);
        else
            follow(maxAngle[1] > maxAngle[0] ? 0 : 1);
    } else if (monotonic[0]) {
        follow(0);
    } else if (monotonic[1]) {
        follow(1);
    }
}
