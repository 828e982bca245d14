/*
 * Lifts a planar curve onto a surface: t gives a point (u, v), and the surface turns that into a
 * point in space. The constructors decide whether the planar curve fits the surface's domain and
 * keep the answer in m_inside, on which isValid and the evaluations behind it depend. Evaluation
 * mostly goes through evaluateCurve, which delivers (u, v), its derivatives and a limit side for
 * each coordinate. Seam and break queries first call ensureFlowInfo and then read m_match, which
 * names the surface direction the curve follows, if there is one; iso lines have this set at
 * construction.
 */
#include "qel/surfacecurves/CurveOnSurface3d.h"

#include <cmath>
#include <cstring>

#include "qel/math/BoundingBox.h"
#include "qel/math/Unset.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/surfacecurves/detail/SurfaceComposition.h"
#include "qel/surfacecurves/detail/SurfaceCurveServices.h"
#include "qel/utils/MeasureUtils.h"

QEL_IMPLEMENT_CLASS(QEL_CurveOnSurface3d)
QEL_IMPLEMENT_LIST(QEL_CurveOnSurface3d_ptr)
QEL_IMPLEMENT_LIST(ListOfQEL_CurveOnSurface3d_ptr)

namespace {

// Returned by getContinuityAt for an invalid curve. It is larger than any real order in use, so
// test isValid before reading it as smoothness.
constexpr int NO_CONTINUITY = 2147483646;
// Parameter speed up to which a coordinate counts as standing still in getContinuityAt.
constexpr double MOVING = 1e-12;
constexpr double CLOSED = 1.490116119385e-08;
// Sizes the stack arrays in evaluate3d, so a depth has to be checked against it before they are
// filled.
constexpr std::size_t MAX_DEPTH = qel_detail::MAX_SURFACE_CURVE_DEPTH;

QEL_ParamDirection otherDirection(QEL_ParamDirection d) { return d == QEL_PARAM_U ? QEL_PARAM_V : QEL_PARAM_U; }

// The coordinate moved onto a domain limit nearer than the snap tolerance; farther outside it
// stays, as the construction accepted it.
double snapped(double x, QEL_Interval const& domain, double tol)
{
    // The lower limit is tested first and wins if both are in reach. With domain [0, 1] and
    // tolerance 0.001, 1.0004 becomes 1 while 1.01 stays 1.01. The comparison is strict, so a
    // tolerance of 0 moves nothing.
    if (std::fabs(x - domain.getMin()) < tol)
        return domain.getMin();
    if (std::fabs(x - domain.getMax()) < tol)
        return domain.getMax();
    return x;
}

QEL_Curve2d_ptr cloneCurve(QEL_Curve2d_ptr const& curve)
{
    return curve.IsNull() ? QEL_Curve2d_ptr() : QEL_Curve2d_ptr(curve->clone());
}

QEL_Surface3d_ptr cloneSurface(QEL_Surface3d_ptr const& surface)
{
    return surface.IsNull() ? QEL_Surface3d_ptr() : QEL_Surface3d_ptr(surface->clone());
}

} // namespace

QEL_CurveOnSurface3d::QEL_CurveOnSurface3d() = default;

QEL_CurveOnSurface3d::~QEL_CurveOnSurface3d() = default;

void QEL_CurveOnSurface3d::acceptOutside(QEL_BoundingBox2d const& box, QEL_2dVector const& extra)
{
    const QEL_2dVector tol = m_surface->getParameterSnapTolerances();
    if (extra == QEL_2dVector::Unset || tol == QEL_2dVector::Unset || !m_surface->isOutsideEvaluable(QEL_PARAM_BOTH))
        return;
    QEL_BoundingBox2d domain = m_surface->getDomain();
    domain.setMinCorner(domain.getMinCorner() - tol - extra);
    domain.setMaxCorner(domain.getMaxCorner() + tol + extra);
    m_inside = domain.includes(box, false);
}

// Tries the curve's quick box first and computes a tight one if that does not fit. When the answer
// is false, box holds the last box obtained, for the caller's fallback, or is invalid if there was
// none.
bool QEL_CurveOnSurface3d::isInside(QEL_Curve2d_ptr const& curve, QEL_Surface3d_ptr const& surface,
                                    QEL_BoundingBox2d& box)
{
    if (curve.IsNull() || surface.IsNull() || !curve->isValid() || !surface->isValid())
        return false;
    const QEL_2dVector tol = surface->getParameterSnapTolerances();
    if (tol == QEL_2dVector::Unset)
        return false;
    QEL_BoundingBox2d domain = surface->getDomain();
    domain.setMinCorner(domain.getMinCorner() - tol);
    domain.setMaxCorner(domain.getMaxCorner() + tol);
    box.reset();
    // A box the curve refuses (unset control points) may hold part of the curve: none then.
    if (!curve->getBoundingBox(box))
        box.reset();
    else if (domain.includes(box, false))
        return true;
    // A polygon touches the sides of its box with its own vertices, so a tighter box cannot exist
    // and the costly step is skipped.
    if (QEL_MeasureUtils::isPolygon(curve))
        return false;
    QEL_BoundingBox2d tight;
    // On failure box keeps the looser result from above, which the caller can still test against a
    // wider domain.
    if (!qel_detail::SurfaceCurveServices::evalBoundingBox(curve, tight))
        return false;
    box = tight;
    return domain.includes(box, false);
}

// Edits the curve in place. The results of the steps are ignored because each is optional: a curve
// that refuses one is still usable. An unset tolerance skips the NURBS simplification but not the
// other two.
void QEL_CurveOnSurface3d::simplifyCurve(QEL_Curve2d_ptr& curve, QEL_2dVector const& tolerance)
{
    if (curve.IsNull())
        return;
    const QEL_NurbsCurve2d_ptr nurbs(curve);
    if (nurbs.IsValid() && tolerance != QEL_2dVector::Unset)
        nurbs->simplify(tolerance);
    curve->smoothParameterization(false, nullptr, nullptr);
    curve->removeArtificialDiscontinuities();
}

// True means there is nothing left for the constructor to try: the curve is inside, a part is
// missing or invalid, or no box is known. False means the curve lies outside and box is valid, so
// the caller may widen or extend the domain.
bool QEL_CurveOnSurface3d::takeCurve(bool simplify, QEL_BoundingBox2d& box)
{
    box.reset();
    if (m_curve.IsNull() || m_surface.IsNull() || !m_curve->isValid() || !m_surface->isValid())
        return true;
    // Has to come before the inside test, which must judge the curve in its final shape.
    if (simplify)
        simplifyCurve(m_curve, m_surface->getParameterSnapTolerances());
    m_inside = isInside(m_curve, m_surface, box);
    return m_inside || !box.isValid();
}

// The snap vector is an allowance per parameter direction on top of the surface's own tolerance.
// An unset vector grants nothing, and the curve stays outside.
QEL_CurveOnSurface3d::QEL_CurveOnSurface3d(QEL_Curve2d_ptr const& curve, QEL_Surface3d_ptr const& surface,
                                           QEL_2dVector const& snap, bool simplify)
    : m_curve(curve), m_surface(surface)
{
    QEL_BoundingBox2d box;
    if (!takeCurve(simplify, box))
        acceptOutside(box, snap);
}

QEL_CurveOnSurface3d::QEL_CurveOnSurface3d(QEL_Curve2d_ptr const& curve, QEL_Surface3d_ptr const& surface,
                                           double distance, bool simplify)
    : m_curve(curve), m_surface(surface)
{
    QEL_BoundingBox2d box;
    // The surface converts the single distance into one allowance per parameter direction. An
    // unset distance turns this fallback off.
    if (!takeCurve(simplify, box) && distance != QEL_UNSET)
        acceptOutside(box, m_surface->getViolationTolerance(distance));
}

QEL_CurveOnSurface3d::QEL_CurveOnSurface3d(QEL_Curve2d_ptr const& curve, QEL_Surface3d_ptr const& surface,
                                           bool extendSurface, bool simplify)
    : m_curve(curve), m_surface(surface)
{
    QEL_BoundingBox2d box;
    if (takeCurve(simplify, box) || !extendSurface)
        return;
    // The union of the old domain and the curve's box, so the surface can grow but never shrink.
    // With U domain [0, 1] and a box over [0.2, 1.3], the target is [0, 1.3].
    QEL_BoundingBox2d domain = m_surface->getDomain();
    domain.expandBy(box.getMinCorner());
    domain.expandBy(box.getMaxCorner());
    // The extension is made on a clone because the caller's surface may be in use elsewhere. From
    // here on getting at the surface means getting at the extended copy.
    const QEL_Surface3d_ptr extended = cloneSurface(m_surface);
    if (extended.IsNull())
        return;
    m_inside = extended->extend(QEL_PARAM_U, domain.getDomain(0)) && extended->extend(QEL_PARAM_V, domain.getDomain(1));
    m_surface = extended;
}

// Lays a straight line across the whole domain with one coordinate held at value. The line takes
// the domain of the running coordinate, so t equals that coordinate: with u fixed at 0.3 and V
// domain [0, 2], t = 1.5 gives (0.3, 1.5). The flow members are known from the construction and
// are marked current, which saves analysing the curve later. The surface must not be null.
void QEL_CurveOnSurface3d::setIsoLine(QEL_ParamDirection fixed, double value, QEL_SurfaceSide side)
{
    const QEL_ParamDirection e = otherDirection(fixed);
    const QEL_Interval running = m_surface->getDomain(e);
    QEL_2dPoint a, b;
    a[fixed] = value;
    b[fixed] = value;
    a[e] = running.getMin();
    b[e] = running.getMax();
    m_curve.Create(new QEL_NurbsCurve2d(a, b, QEL_Interval(running.getMin(), running.getMax())));
    m_inside = true;
    m_flowCurrent = true;
    m_side = side;
    m_match = e;
    m_cross = QEL_PARAM_BOTH;
    m_reverse = false;
}

// Any early return leaves m_curve empty, and so the object invalid.
QEL_CurveOnSurface3d::QEL_CurveOnSurface3d(QEL_ParamDirection dir, double value, QEL_Surface3d_ptr const& surface)
    : m_surface(surface)
{
    if (m_surface.IsNull() || (dir != QEL_PARAM_U && dir != QEL_PARAM_V))
        return;
    const QEL_Interval fixed = m_surface->getDomain(dir);
    if (!fixed.contains(value, false))
        return;
    QEL_SurfaceSide side = QEL_SIDE_NONE;
    // A side is recorded on exact equality alone. A value that misses the limit by rounding gives
    // an iso line without a side.
    if (value == fixed.getMin())
        side = dir == QEL_PARAM_U ? QEL_SIDE_U_MIN : QEL_SIDE_V_MIN;
    else if (value == fixed.getMax())
        side = dir == QEL_PARAM_U ? QEL_SIDE_U_MAX : QEL_SIDE_V_MAX;
    setIsoLine(dir, value, side);
}

QEL_CurveOnSurface3d::QEL_CurveOnSurface3d(QEL_SurfaceSide side, QEL_Surface3d_ptr const& surface)
    : m_surface(surface)
{
    // A side that names no single direction yields QEL_PARAM_BOTH and leaves the object without a
    // curve.
    const QEL_ParamDirection fixed = QEL_getSideDirection(side);
    if (m_surface.IsNull() || fixed == QEL_PARAM_BOTH)
        return;
    const QEL_Interval limits = m_surface->getDomain(fixed);
    if (!limits.isValid())
        return;
    setIsoLine(fixed, QEL_getSideBound(side) == 0 ? limits.getMin() : limits.getMax(), side);
}

// The planar curve is cloned in either mode; deep decides about the surface alone. The flow
// members can be taken over as they are, because the copy has the same curve and the same surface
// shape.
QEL_CurveOnSurface3d::QEL_CurveOnSurface3d(QEL_CurveOnSurface3d const& other, bool deep)
    : QEL_SurfaceCurve(other), m_curve(cloneCurve(other.m_curve)),
      m_surface(deep ? cloneSurface(other.m_surface) : other.m_surface), m_inside(other.m_inside),
      m_flowCurrent(other.m_flowCurrent), m_monotonic{other.m_monotonic[0], other.m_monotonic[1]},
      m_side(other.m_side), m_match(other.m_match), m_cross(other.m_cross), m_reverse(other.m_reverse),
      m_mode(other.m_mode), m_requested(other.m_requested)
{
}

// Acts like the deep copy: both the curve and the surface are cloned, so later edits of one object
// do not reach the other.
QEL_CurveOnSurface3d& QEL_CurveOnSurface3d::operator=(QEL_CurveOnSurface3d const& other)
{
    if (this == &other)
        return *this;
    QEL_SurfaceCurve::operator=(other);
    m_curve = cloneCurve(other.m_curve);
    m_surface = cloneSurface(other.m_surface);
    m_inside = other.m_inside;
    m_flowCurrent = other.m_flowCurrent;
    m_monotonic[0] = other.m_monotonic[0];
    m_monotonic[1] = other.m_monotonic[1];
    m_side = other.m_side;
    m_match = other.m_match;
    m_cross = other.m_cross;
    m_reverse = other.m_reverse;
    m_mode = other.m_mode;
    m_requested = other.m_requested;
    return *this;
}

bool QEL_CurveOnSurface3d::isValid() const
{
    // m_inside is a stored answer and is not worked out again here, so code that changes m_curve
    // or m_surface has to keep it true. The null tests must precede the two calls through the
    // pointers.
    return m_inside && m_curve.IsValid() && m_surface.IsValid() && m_curve->isValid() && m_surface->isValid();
}

QEL_Geometry_ptr QEL_CurveOnSurface3d::clone() const
{
    QEL_Geometry_ptr copy;
    copy.Create(new QEL_CurveOnSurface3d(*this, true));
    return copy;
}

// Gives the copy its own planar curve on the shared surface, which spares cloning a large surface.
// A change to that surface shows in both objects.
QEL_Geometry_ptr QEL_CurveOnSurface3d::cloneSmart() const
{
    QEL_Geometry_ptr copy;
    copy.Create(new QEL_CurveOnSurface3d(*this, false));
    return copy;
}

QEL_Interval QEL_CurveOnSurface3d::getDomain() const
{
    // Needs a curve but no valid object, so the domain can be read even when the curve lies
    // outside the surface.
    return m_curve.IsNull() ? QEL_Interval() : m_curve->getDomain();
}

double QEL_CurveOnSurface3d::getParameterSnapTolerance() const
{
    return m_curve.IsNull() ? 0.0 : m_curve->getParameterSnapTolerance();
}

void QEL_CurveOnSurface3d::setParameterSnapTolerance(double tol)
{
    if (m_curve.IsValid())
        m_curve->setParameterSnapTolerance(tol);
}

bool QEL_CurveOnSurface3d::evaluate2d(double t, double* out, std::size_t depth, QEL_LimitSide side) const
{
    return isValid() && m_curve->evaluate2d(t, out, depth, side);
}

QEL_2dPoint QEL_CurveOnSurface3d::getSurfaceParameterAt(double t, QEL_LimitSide side) const
{
    return isValid() ? m_curve->getPointAt(t, side) : QEL_2dPoint::Unset;
}

bool QEL_CurveOnSurface3d::getBoundingBox(QEL_BoundingBox2d& box) const
{
    box.reset();
    return isValid() && m_curve->getBoundingBox(box);
}

// Fills uv with (u, v), (u', v') and so on, two numbers per order. The depth has to be at least 1,
// since uv[2] and uv[3] are read to find the sides. Coming to t from above with (u', v') = (1, -1)
// means coming to u from above and to v from below. The sides are set on success only.
bool QEL_CurveOnSurface3d::evaluateCurve(double t, double* uv, std::size_t depth, QEL_LimitSide side,
                                         QEL_LimitSide& sideU, QEL_LimitSide& sideV) const
{
    if (!isValid() || !m_curve->evaluate2d(t, uv, depth, side))
        return false;
    QEL_Geometry::evalLimits(side, QEL_2dVector(uv[2], uv[3]), sideU, sideV);
    return true;
}

bool QEL_CurveOnSurface3d::evaluate3d(double t, double* out, std::size_t depth, QEL_LimitSide side) const
{
    if (depth > MAX_DEPTH || !out)
        return false;
    // Two numbers per order, for orders 0 to MAX_DEPTH.
    double uv[2 * (MAX_DEPTH + 1)];
    QEL_LimitSide sideU, sideV;
    // An invalid surface may still evaluate: the validity test stays in the hot path.
    if (!evaluateCurve(t, uv, depth > 1 ? depth : 1, side, sideU, sideV))
        return false;
    const QEL_2dVector tol = m_surface->getParameterSnapTolerances();
    // The curve may have been accepted slightly outside the domain, by up to the snap tolerance.
    // Moving such a coordinate onto the limit lets the surface be evaluated on its edge.
    const double u = snapped(uv[0], m_surface->getDomain(QEL_PARAM_U), tol[0]);
    const double v = snapped(uv[1], m_surface->getDomain(QEL_PARAM_V), tol[1]);
    // A surface has (n + 1)(n + 2) / 2 partials up to order n, with three coordinates each. For
    // depth 2 these are S, Su, Sv, Suu, Suv and Svv, or 18 numbers.
    double partials[3 * (MAX_DEPTH + 1) * (MAX_DEPTH + 2) / 2];
    if (!m_surface->evaluate3d(u, v, partials, depth, sideU, sideV))
        return false;
    // Composed first: a derivative that overflows (a parameter curve of extreme speed) is a
    // failure, and out stays as it was.
    double composed[3 * (MAX_DEPTH + 1)];
    // The chain rule in two variables; the first derivative is Su u' + Sv v'.
    if (!qel_detail::composeSurfaceCurve(depth, uv, partials, composed))
        return false;
    const std::size_t count = 3 * (depth + 1);
    for (std::size_t k = 0; k < count; ++k)
        if (!std::isfinite(composed[k]))
            return false;
    std::memcpy(out, composed, count * sizeof(double));
    return true;
}

// The record holds the surface's partials in u and v, not derivatives along t. The planar
// derivative serves to choose the limit sides.
bool QEL_CurveOnSurface3d::evalSurfacePointAt(double t, QEL_Surface3dPoint& point, std::size_t depth,
                                              QEL_LimitSide side) const
{
    double uv[4];
    QEL_LimitSide sideU, sideV;
    if (!evaluateCurve(t, uv, 1, side, sideU, sideV)) {
        point.reset();
        return false;
    }
    return m_surface->evalSurfacePointAt(uv[0], uv[1], point, depth, sideU, sideV);
}

// Writes surface partials, not curve derivatives, so out needs room for 3(depth + 1)(depth + 2) /
// 2 numbers: 9 at depth 1, where evaluate3d would write 6.
bool QEL_CurveOnSurface3d::evaluateSurface(double t, double* out, std::size_t depth, QEL_LimitSide side) const
{
    double uv[4];
    QEL_LimitSide sideU, sideV;
    return out && evaluateCurve(t, uv, 1, side, sideU, sideV) &&
           m_surface->evaluate3d(uv[0], uv[1], out, depth, sideU, sideV);
}

QEL_3dVector QEL_CurveOnSurface3d::getCrossDirectionAt(double t, QEL_LimitSide side) const
{
    double uv[4];
    QEL_LimitSide sideU, sideV;
    if (!evaluateCurve(t, uv, 1, side, sideU, sideV))
        return QEL_3dVector::Unset;
    const QEL_Surface3dPoint s = m_surface->getSurfacePointAt(uv[0], uv[1], 1, sideU, sideV);
    if (!s.isRegular())
        return QEL_3dVector::Unset;
    // Normal cross tangent lies in the tangent plane and points to the left of the curve, seen
    // from the tip of the normal: (0, 0, 1) cross (1, 0, 0) is (0, 1, 0). The planar derivative is
    // turned into a tangent in space by the surface point.
    return unitOrUnset(CrossProduct(s.getNormal(), s.getTangent(QEL_2dVector(uv[2], uv[3]))));
}

double QEL_CurveOnSurface3d::getNormalCurvatureAt(double t, QEL_LimitSide side) const
{
    double uv[4];
    QEL_LimitSide sideU, sideV;
    if (!evaluateCurve(t, uv, 1, side, sideU, sideV))
        return QEL_UNSET;
    // Second partials are needed, but one derivative of the planar curve is enough: the normal
    // curvature depends on the direction of travel and not on how the curve bends within the
    // surface.
    const QEL_Surface3dPoint s = m_surface->getSurfacePointAt(uv[0], uv[1], 2, sideU, sideV);
    if (!s.isRegular())
        return QEL_UNSET;
    return finiteOrUnset(s.getNormalCurvature(QEL_2dVector(uv[2], uv[3])));
}

double QEL_CurveOnSurface3d::getSignedGeodesicCurvatureAt(double t, QEL_LimitSide side) const
{
    if (!isValid())
        return QEL_UNSET;
    // The geodesic curvature measures the bending within the surface, so the planar curve is
    // needed to second order here. On a flat surface parameterised by length, a straight line
    // gives 0 and a circle of radius 2 gives 0.5 in size.
    const QEL_Curve2dPoint planar = m_curve->getCurvePointAt(t, 2, side);
    if (!planar.isRegular())
        return QEL_UNSET;
    QEL_LimitSide sideU, sideV;
    QEL_Geometry::evalLimits(side, planar.Derivative(1), sideU, sideV);
    const QEL_2dPoint uv = planar.Position();
    const QEL_Surface3dPoint s = m_surface->getSurfacePointAt(uv[0], uv[1], 2, sideU, sideV);
    if (!s.isRegular())
        return QEL_UNSET;
    // The planar point is lifted to a curve point in space first, and its curvature is then
    // measured against the surface point.
    return signedGeodesicCurvature(s, s.getCurvePoint(planar));
}

// The lowest continuity among the planar curve and the surface directions in which it moves. A
// surface crease at u = 0.5 lowers the result for a curve that crosses it, but not for the iso
// line u = 0.5, whose u' is 0. If the planar curve cannot be evaluated, its own continuity is the
// answer.
int QEL_CurveOnSurface3d::getContinuityAt(double t) const
{
    if (!isValid())
        return NO_CONTINUITY;
    int continuity = m_curve->getContinuityAt(t);
    double uv[4];
    if (!m_curve->evaluate2d(t, uv, 1, QEL_LIMIT_FROM_BELOW))
        return continuity;
    if (std::fabs(uv[2]) > MOVING) {
        const int c = m_surface->getContinuityAt(QEL_PARAM_U, uv[0]);
        continuity = c < continuity ? c : continuity;
    }
    if (std::fabs(uv[3]) > MOVING) {
        const int c = m_surface->getContinuityAt(QEL_PARAM_V, uv[1]);
        continuity = c < continuity ? c : continuity;
    }
    return continuity;
}

// A curve that follows one surface direction takes its seam from the surface in that direction,
// and -1 if it is not closed. Otherwise the planar curve answers. The closing test uses its own
// fixed tolerance, apart from tol.
int QEL_CurveOnSurface3d::getSeamContinuity(double tol) const
{
    if (!isValid())
        return -1;
    ensureFlowInfo();
    if (m_match == QEL_PARAM_BOTH)
        return m_curve->getSeamContinuity(tol);
    return isClosed(CLOSED) ? m_surface->getSeamContinuity(m_match, tol) : -1;
}

// For a curve that follows one surface direction, the surface's breaks are cut to the part covered
// and mapped to t. Otherwise the planar curve's own breaks are returned.
bool QEL_CurveOnSurface3d::getInnerDiscontinuities(QEL_ListOfDouble& parameters, int continuity, bool candidatesOnly,
                                                   bool geometric) const
{
    if (!isValid())
        return false;
    ensureFlowInfo();
    if (m_match == QEL_PARAM_BOTH)
        return m_curve->getInnerDiscontinuities(parameters, continuity, candidatesOnly, geometric);
    const QEL_ParamDirection d = m_match;
    QEL_ListOfDouble values;
    if (!m_surface->getInnerDiscontinuities(d, values, continuity, candidatesOnly, geometric))
        return false;
    if (values.size()) {
        const QEL_2dPoint start = m_curve->getPointAtStart();
        const QEL_2dPoint end = m_curve->getPointAtEnd();
        // On a reversed curve the start has the larger coordinate, so the limits change places.
        const double upper = m_reverse ? start[d] : end[d];
        const double lower = m_reverse ? end[d] : start[d];
        auto& v = values.Vector();
        // The two loops keep the breaks strictly between lower and upper and rely on ascending
        // order. For breaks 0.25, 0.5 and 0.75 and a curve running from 0.75 to 0.3, the first
        // loop drops 0.75, the second 0.25, and 0.5 remains.
        while (!v.empty() && !(v.back() < upper))
            v.pop_back();
        std::size_t below = 0;
        while (below < v.size() && !(v[below] > lower))
            ++below;
        v.erase(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(below));
        for (auto& s : v) {
            // The break is placed on the line by taking the fixed coordinate from the start point.
            // The closest point on the curve then supplies t, which also works when t does not
            // equal the coordinate.
            QEL_2dPoint p = start;
            p[d] = s;
            QEL_2dPoint foot;
            double t = QEL_UNSET;
            qel_detail::SurfaceCurveServices::closestPoint(p, m_curve, foot, &t, nullptr, nullptr);
            if (t == QEL_UNSET)
                return false;
            s = t;
        }
        // On a reversed curve ascending surface values give descending t, so the list is turned
        // round to be ascending again.
        if (m_reverse && v.size() > 1)
            values.reverse();
    }
    // Swapped in at the very end, so a failure above leaves the caller's list unchanged.
    parameters.Vector().swap(values.Vector());
    return true;
}

// Picks the cheapest surface part that holds the curve: the whole surface if the planar box fills
// the domain, an iso curve if the box has collapsed in one direction, or else a trimmed patch.
bool QEL_CurveOnSurface3d::getBoundingBox(QEL_BoundingBox3d& box) const
{
    if (!isValid())
        return false;
    QEL_BoundingBox2d b;
    if (!m_curve->getBoundingBox(b))
        return false;
    const QEL_BoundingBox2d domain = m_surface->getDomain();
    if (b == domain)
        return m_surface->getBoundingBox(box);
    const QEL_Interval bu = b.getDomain(0);
    const QEL_Interval bv = b.getDomain(1);
    for (std::size_t i = 0; i < 2; ++i) {
        const QEL_Interval collapsed = i == 0 ? bu : bv;
        if (!collapsed.isCollapsed())
            continue;
        // A box collapsed in u means that u is fixed and the curve runs along v, so the iso curve
        // is trimmed to the v range, and the other way round.
        const QEL_ParamDirection dir = i == 0 ? QEL_PARAM_U : QEL_PARAM_V;
        QEL_Curve3d_ptr iso;
        if (!m_surface->createIsoCurve(dir, collapsed.getMid(), iso) || iso.IsNull())
            return false;
        // A surface whose iso curves are curves on itself would bring us back here: its own
        // box holds the curve.
        if (iso->IsAKindOf(QEL_SurfaceCurve::ClassName()))
            return m_surface->getBoundingBox(box);
        const QEL_Interval along = i == 0 ? bv : bu;
        if (iso->getDomain() != along && !iso->trim(along))
            return false;
        return iso->getBoundingBox(box);
    }
    // The trim is done on a clone, as it would otherwise cut the surface this curve lies on. The
    // result bounds the whole patch under the planar box, so it holds the curve but can be larger
    // than the curve's own box.
    const QEL_Surface3d_ptr patch = cloneSurface(m_surface);
    return patch.IsValid() && patch->trim(b) && patch->getBoundingBox(box);
}
