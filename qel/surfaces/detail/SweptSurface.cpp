/*
 * Evaluates, edits and converts a surface made by turning a profile curve about an axis while it
 * may advance along it. Most queries ask byDirection which parameter is meant, then go to the
 * profile curve or to the angle parameter, m_angles; m_swapped alone decides which of u and v is
 * which. Evaluation takes the profile's derivatives and applies rotation and advance to them,
 * while the conversions build arcs, helices or a rational surface from the same axis, angles and
 * slope. Most methods refuse an invalid surface first, because the steps after that check
 * dereference m_curve.
 */
#include "qel/surfaces/detail/SweptSurface.h"

#include <cmath>
#include <new>

#include "qel/curves/Ellipse3d.h"
#include "qel/curves/Helix3d.h"
#include "qel/math/BoundingBox.h"
#include "qel/math/Transformation3d.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/nurbs/NurbsSurface3d.h"

namespace qel_detail {

namespace {
// Largest angle in radians between two axis directions that isSameSweep still takes as equal; its
// tol argument does not affect this.
constexpr double EQUAL_AXIS_ANGLE = 0.001745329252;
constexpr double SMALL_LENGTH = AngleParameter::SMALL_LENGTH;
// Exact NURBS forms with more control points than this are refused.
constexpr std::size_t MAX_CONTROL_POINTS = std::size_t(1) << 22;
// Deeper evaluations than this are refused: their layout would not fit into memory.
constexpr std::size_t MAX_DEPTH = std::size_t(1) << 20;

bool isFinite(double v) { return qel_detail::isFiniteValue(v); }
bool isFinite(QEL_3dPoint const& p) { return qel_detail::isFinitePoint(p, 3); }

void store(double* out, QEL_3dVector const& v)
{
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}

// Gives f to the power j by repeated multiplication, with 1 for j = 0. partial uses it for the
// chain rule, where each rotation derivative brings one more factor f.
double power(double f, std::size_t j)
{
    double p = 1.0;
    for (std::size_t k = 0; k < j; ++k)
        p *= f;
    return p;
}
} // namespace

// Stores the curve pointer without cloning, so profile edits made through this surface reach the
// caller's curve. Nothing is checked here; isValid reports unusable fields later.
SweptSurface::SweptSurface(QEL_Curve3d_ptr const& curve, QEL_Line3d const& axis, double slope,
                           QEL_Interval const& limits, QEL_Interval const& domain, bool swapped)
    : m_curve(curve), m_axis(axis), m_angles(limits, domain), m_slope(slope), m_swapped(swapped)
{
}

SweptSurface::SweptSurface(QEL_Curve3d_ptr const& curve, QEL_Line3d const& axis, double slope, double a0,
                           double a1)
    : m_curve(curve), m_axis(axis), m_angles(a0, a1), m_slope(slope)
{
}

// The members start at their defaults and the assignment then fills them, so that the cloning rule
// stands in one place.
SweptSurface::SweptSurface(const SweptSurface& other) : QEL_Surface3d(other) { *this = other; }

// The profile is cloned so that later trims, reversals or domain changes on one surface leave the
// other alone. A source without a profile gives a copy without one. The outside evaluation flag is
// copied too.
SweptSurface& SweptSurface::operator=(const SweptSurface& other)
{
    if (this == &other)
        return *this;
    QEL_Curve3d_ptr curve;
    if (other.m_curve.IsValid())
        curve = other.m_curve->clone();
    m_curve = curve;
    m_axis = other.m_axis;
    m_angles = other.m_angles;
    m_slope = other.m_slope;
    m_swapped = other.m_swapped;
    m_outside = other.m_outside;
    return *this;
}

SweptSurface::~SweptSurface() = default;

// The axis origin is tested for finiteness on top of the axis's own validity. Any slope that is
// finite will do, including zero and negative ones.
bool SweptSurface::isValid() const
{
    return hasValidCurve() && m_axis.isValid() && isFinite(m_axis.getOrigin()) && isFinite(m_slope) &&
           m_angles.isProper();
}

// Takes the eight corners of the profile's box through the whole angle range and joins the boxes
// of their paths. The result encloses the surface but need not be tight, since the corners may lie
// off the profile. One corner that fails empties the box, so a partial box is not handed out.
bool SweptSurface::getBoundingBox(QEL_BoundingBox3d& box) const
{
    box.reset();
    QEL_BoundingBox3d profileBox;
    if (!isValid() || !m_curve->getBoundingBox(profileBox))
        return false;
    const QEL_Interval& limits = m_angles.getLimits();
    // The surface points at one angle are an affine image of the profile, so the sweeps of the
    // corners enclose them. A corner on the axis sweeps a segment or stays a point.
    for (int i = 0; i < 8; ++i)
        if (!addHelixBox(box, m_axis, profileBox.getCorner(i), m_slope, limits.getMin(), limits.getMax())) {
            box.reset();
            return false;
        }
    return true;
}

bool SweptSurface::transform(QEL_Transformation3d const& trafo)
{
    if (!isValid())
        return false;
    // The new axis and slope are worked out on copies, and the shared profile is moved only once
    // they are known to exist. The members are assigned last, so a refusal in either step leaves
    // this surface's axis and slope matching its unmoved profile.
    QEL_Line3d axis(m_axis);
    double slope = m_slope;
    if (!transformScrewAxis(trafo, axis, slope) || !m_curve->transform(trafo))
        return false;
    m_axis = axis;
    m_slope = slope;
    return true;
}

bool SweptSurface::isSameSweep(SweptSurface const& other, double tol) const
{
    if (&other == this)
        return true;
    if (!isValid() || !other.isValid())
        return false;
    // Each origin must lie within tol of the other axis, so two origins at different places along
    // one line still match. Directions must point the same way: a reversed axis counts as
    // different even if it describes the same point set. The outside evaluation flag is not
    // compared. The curve comparison comes last, after the cheaper tests.
    return std::fabs(m_slope - other.m_slope) <= tol && m_angles.isEqual(other.m_angles, tol) &&
           m_swapped == other.m_swapped &&
           m_axis.getDirection().isParallelWithSameOrientation(other.m_axis.getDirection(), EQUAL_AXIS_ANGLE) &&
           m_axis.getDistanceTo(other.m_axis.getOrigin()) <= tol &&
           other.m_axis.getDistanceTo(m_axis.getOrigin()) <= tol && m_curve->isEqual(*other.m_curve, tol);
}

bool SweptSurface::isClosed(QEL_ParamDirection dir, double tol) const
{
    // Written as a negated comparison because NaN fails every comparison and would pass a test for
    // tol < 0.
    if (!(tol >= 0.0))
        return false;
    // With a slope, a full turn ends displaced along the axis. For slope 3 the end lies 6 pi,
    // about 18.85, further on, so the rotation direction closes only when the slope is exactly 0.
    return byDirection(
        dir, [&] { return hasValidCurve() && m_curve->isClosed(tol); },
        [&] { return m_slope == 0.0 && m_angles.isFullTurn(tol); }, false);
}

bool SweptSurface::isSeamShiftable(QEL_ParamDirection dir, double tol) const
{
    return isValid() &&
           byDirection(
               dir, [&] { return m_curve->isSeamShiftable(tol); }, [&] { return isClosed(dir, tol); }, false);
}

int SweptSurface::getSeamContinuity(QEL_ParamDirection dir, double tol) const
{
    return byDirection(
        dir, [&] { return hasValidCurve() ? m_curve->getSeamContinuity(tol) : -1; },
        [&] { return isClosed(dir, tol) ? QEL_KnotVector::SMOOTH : -1; }, -1);
}

int SweptSurface::getContinuityAt(QEL_ParamDirection dir, double t) const
{
    return byDirection(
        dir, [&] { return hasValidCurve() ? m_curve->getContinuityAt(t) : NO_CONTINUITY; },
        [] { return QEL_KnotVector::SMOOTH; }, NO_CONTINUITY);
}

bool SweptSurface::getInnerDiscontinuities(QEL_ParamDirection dir, QEL_ListOfDouble& parameters, int continuity,
                                           bool candidatesOnly, bool geometric) const
{
    return byDirection(
        dir,
        [&] {
            return hasValidCurve() &&
                   m_curve->getInnerDiscontinuities(parameters, continuity, candidatesOnly, geometric);
        },
        [&] {
            // The list is emptied before validity is known, so results from an earlier call do not
            // remain in it even when the answer is false.
            parameters.RemoveAll(true);
            return isValid();
        },
        false);
}

QEL_Interval SweptSurface::getDomain(QEL_ParamDirection dir) const
{
    return byDirection(
        dir, [&] { return hasValidCurve() ? m_curve->getDomain() : QEL_Interval(); },
        [&] { return m_angles.getDomain(); }, QEL_Interval());
}

bool SweptSurface::setDomain(QEL_ParamDirection dir, QEL_Interval const& domain)
{
    if (!domain.isValid() || domain.isCollapsed())
        return false;
    return byDirection(
        dir, [&] { return m_curve.IsValid() && m_curve->setDomain(domain); },
        [&] { return m_angles.setDomain(domain); }, false);
}

double SweptSurface::getParameterSnapTolerance(QEL_ParamDirection dir) const
{
    return byDirection(
        dir, [&] { return m_curve.IsValid() ? m_curve->getParameterSnapTolerance() : 0.0; },
        [&] { return m_angles.getSnapTolerance(); }, QEL_UNSET);
}

// Does not go through byDirection, because QEL_PARAM_BOTH has to reach both the profile and the
// angle parameter here.
void SweptSurface::setParameterSnapTolerance(QEL_ParamDirection dir, double tol)
{
    const bool both = dir == QEL_PARAM_BOTH;
    if ((both || dir == getCurveDirection()) && m_curve.IsValid())
        m_curve->setParameterSnapTolerance(tol);
    if (both || dir == getRotationDirection())
        m_angles.setSnapTolerance(tol);
}

// Writes the partials by total order: order k starts at vector k(k + 1)/2 and holds k + 1 vectors
// sorted by their order in v. For depth 2 that is S, Su, Sv, Suu, Suv, Svv, 18 doubles in all,
// which the caller must provide. After a false result the contents of out are not usable, since
// the profile may already have been written there.
bool SweptSurface::evaluate3d(double u, double v, double* out, std::size_t depth, QEL_LimitSide sideU,
                              QEL_LimitSide sideV) const
{
    if (!out || !isValid() || depth > MAX_DEPTH)
        return false;
    // a is the rotation parameter and c the profile parameter. a is not const because snap may
    // move it onto a nearby domain end before the angle is computed.
    double a = m_swapped ? v : u;
    const double c = m_swapped ? u : v;
    if (!m_angles.snap(a, m_outside))
        return false;
    // The profile goes where the highest order will be written; every lower order lies before.
    const std::size_t last = depth * (depth + 1) / 2;
    // For depth 2, last is 3, so the profile's point and two derivatives land in out[9] to
    // out[17], leaving out[0] to out[8] free for the lower orders. For depth 0, q is out itself,
    // which is why the position is kept in p and stored at the very end.
    double* q = out + 3 * last;
    if (!m_curve->evaluate3d(c, q, depth, m_swapped ? sideU : sideV))
        return false;

    const QEL_3dVector& d = m_axis.getDirection();
    const QEL_3dPoint& origin = m_axis.getOrigin();
    const double theta = m_angles.angleAt(a);
    const double f = m_angles.factor();
    const double ct = std::cos(theta);
    const double st = std::sin(theta);
    // acrossOf removes the part of a vector along d, and turn rotates such a remainder by theta
    // about d. turn is right only for vectors perpendicular to d, and both rely on d having unit
    // length.
    const auto acrossOf = [&](QEL_3dVector const& x) { return x - (x * d) * d; };
    const auto turn = [&](QEL_3dVector const& across) { return ct * across + st * CrossProduct(d, across); };

    // The position: the part across the axis turned, the part along it advanced.
    const QEL_3dVector q0 = QEL_3dPoint(q) - origin;
    const double along0 = q0 * d;
    const QEL_3dVector rho0 = turn(q0 - along0 * d);
    // With theta = pi/2 and slope 2 the point moves pi, about 3.14, along the axis in addition to
    // its quarter turn.
    const QEL_3dPoint p = origin + ((along0 + theta * m_slope) * d + rho0);
    // The profile derivatives turned with the profile: the rotation alone acts on vectors.
    for (std::size_t i = 1; i <= depth; ++i) {
        // The advance depends only on the angle, so it drops out of every derivative along the
        // profile. Index 0 is skipped because q still holds the untouched profile point there,
        // whose turned part is rho0.
        const QEL_3dVector qi(q + 3 * i);
        const double along = qi * d;
        store(q + 3 * i, along * d + turn(qi - along * d));
    }

    // Partial of order j in the rotation and i in the profile direction from the turned profile
    // derivative vi (i >= 1); the advance enters the first rotation derivative only.
    const auto partial = [&](std::size_t j, std::size_t i, QEL_3dVector const& vi) {
        if (j == 0)
            return vi;
        // b is the vector being rotated and w its first derivative by angle. For i = 0 that vector
        // is the turned radius, so vi is ignored and callers pass zero. The slope is added for j =
        // 1 alone, because theta times slope is linear in theta and has no higher derivatives.
        const QEL_3dVector b = i == 0 ? rho0 : acrossOf(vi);
        QEL_3dVector w = CrossProduct(d, b);
        if (i == 0 && j == 1)
            w += m_slope * d;
        return power(f, j) * angleDerivative(j, b, w);
    };
    // The position within an order counts the derivatives in v: the profile order i normally, the
    // rotation order j when swapped.
    const auto slot = [&](std::size_t k, std::size_t j, std::size_t i) {
        return out + 3 * (k * (k + 1) / 2 + (m_swapped ? j : i));
    };
    // These writes stay below q, so the turned profile derivatives are still intact for the
    // highest order.
    for (std::size_t k = 1; k < depth; ++k)
        for (std::size_t j = 0; j <= k; ++j) {
            const std::size_t i = k - j;
            store(slot(k, j, i), partial(j, i, i == 0 ? QEL_3dVector::Zero : QEL_3dVector(q + 3 * i)));
        }
    if (depth >= 1) {
        // The highest order over the turned profile: slot m holds the profile order m, and the
        // partial it receives needs the profile order m (not swapped) or depth - m (swapped), so
        // the slots are rewritten in pairs.
        for (std::size_t m = 0; 2 * m <= depth; ++m) {
            // Both inputs and both results are held in locals before either slot is overwritten.
            // For depth 3 the pairs are 0 with 3 and 1 with 2; for depth 2 the last pair is slot 1
            // with itself, where both results are the same mixed partial.
            const std::size_t n = depth - m;
            const QEL_3dVector vm = m == 0 ? QEL_3dVector::Zero : QEL_3dVector(q + 3 * m);
            const QEL_3dVector vn(q + 3 * n);
            const QEL_3dVector atM = m_swapped ? partial(m, n, vn) : partial(n, m, vm);
            const QEL_3dVector atN = m_swapped ? partial(n, m, vm) : partial(m, n, vn);
            store(q + 3 * m, atM);
            store(q + 3 * n, atN);
        }
    }
    out[0] = p.x;
    out[1] = p.y;
    out[2] = p.z;
    // Checks all vectors of all orders, (depth + 1)(depth + 2)/2 of them, so an overflow in any
    // derivative makes the whole evaluation fail, not only one in the position.
    return allFinite(out, 3 * (last + depth + 1));
}

bool SweptSurface::enableOutsideEvaluation(QEL_ParamDirection dir, bool enable) const
{
    if (!isValid())
        return false;
    if (dir == getCurveDirection())
        return m_curve->enableOutsideEvaluation(enable);
    if (dir == getRotationDirection()) {
        m_outside = enable;
        return true;
    }
    if (dir == QEL_PARAM_BOTH) {
        m_outside = enable;
        return m_curve->enableOutsideEvaluation(enable);
    }
    return false;
}

bool SweptSurface::isOutsideEvaluable(QEL_ParamDirection dir) const
{
    if (!isValid())
        return false;
    if (dir == getCurveDirection())
        return m_curve->isOutsideEvaluable();
    if (dir == getRotationDirection())
        return m_outside;
    if (dir == QEL_PARAM_BOTH)
        return m_outside && m_curve->isOutsideEvaluable();
    return false;
}

bool SweptSurface::revert(QEL_ParamDirection dir)
{
    return byDirection(
        dir, [&] { return hasValidCurve() && m_curve->revert(); }, [&] { return m_angles.revert(); }, false);
}

bool SweptSurface::smoothParameterization(QEL_ParamDirection dir, bool keepWeights, QEL_ListOfDouble* oldBreaks,
                                          QEL_ListOfDouble* newBreaks)
{
    return isValid() && byDirection(
                            dir, [&] { return m_curve->smoothParameterization(keepWeights, oldBreaks, newBreaks); },
                            [&] {
                                m_angles.getIdentityMapping(oldBreaks, newBreaks);
                                return true;
                            },
                            false);
}

bool SweptSurface::removeArtificialWeights() { return m_curve.IsValid() && m_curve->removeArtificialWeights(); }

// QEL_PARAM_BOTH goes to the profile alone, since the rotation direction has nothing to remove.
bool SweptSurface::removeArtificialDiscontinuities(QEL_ParamDirection dir)
{
    if (dir == getRotationDirection())
        return true;
    if (dir == getCurveDirection() || dir == QEL_PARAM_BOTH)
        return m_curve.IsValid() && m_curve->removeArtificialDiscontinuities();
    return false;
}

bool SweptSurface::trim(QEL_ParamDirection dir, QEL_Interval const& range)
{
    if (!range.isValid() || range.isCollapsed())
        return false;
    return byDirection(
        dir, [&] { return hasValidCurve() && m_curve->getDomain().contains(range) && m_curve->trim(range); },
        [&] { return m_angles.trim(range); }, false);
}

bool SweptSurface::extend(QEL_ParamDirection dir, QEL_Interval const& range)
{
    if (!range.isValid() || range.isCollapsed())
        return false;
    return byDirection(
        dir, [&] { return m_curve.IsValid() && m_curve->extend(range); },
        [&] { return m_angles.extend(range, true); }, false);
}

bool SweptSurface::shiftSeam(QEL_ParamDirection dir, double t, bool noInsertion, double relativeTolerance,
                             double tolerance)
{
    // isClosed is false for anything but the two single directions, so the final return is reached
    // for the rotation direction only.
    if (!isValid() || dir == QEL_PARAM_BOTH || !isClosed(dir, tolerance))
        return false;
    if (dir == getCurveDirection())
        return m_curve->shiftSeam(t, noInsertion, relativeTolerance, tolerance);
    return m_angles.shiftSeam(t);
}

QEL_KnotVector SweptSurface::getFitKnotVector(QEL_ParamDirection dir) const
{
    if (!isValid())
        return QEL_KnotVector();
    return byDirection(
        dir, [&] { return m_curve->getFitKnotVector(); },
        [&] { return m_angles.getFitKnotVector(isClosed(dir, SMALL_LENGTH)); }, QEL_KnotVector());
}

bool SweptSurface::swapUV()
{
    if (!isValid())
        return false;
    // Only the flag changes. Profile, angles and the outside flag stay with their roles, and every
    // later query maps u and v anew.
    m_swapped = !m_swapped;
    return true;
}

bool SweptSurface::isNurbsLike(QEL_ParamDirection dir) const
{
    return isValid() && dir == getCurveDirection() && m_curve->isNurbsLike();
}

// A nonzero slope rules out the rotation direction because a helix has no exact rational form,
// while a circular arc has one.
bool SweptSurface::isNurbsConvertible(QEL_ParamDirection dir) const
{
    if (!isValid())
        return false;
    if (dir == getCurveDirection())
        return m_curve->isNurbsConvertible();
    if (dir == getRotationDirection())
        return m_slope == 0.0;
    if (dir == QEL_PARAM_BOTH)
        return m_slope == 0.0 && m_curve->isNurbsConvertible();
    return false;
}

bool SweptSurface::createIsoCurve(QEL_ParamDirection dir, double t, QEL_Curve3d_ptr& curve) const
{
    if (!isValid() || !getDomain(dir).contains(t))
        return false;
    const QEL_3dVector& d = m_axis.getDirection();
    if (dir == getRotationDirection()) {
        // The clone keeps the shared profile in place while the iso curve is turned and advanced
        // to the requested angle.
        curve = m_curve->clone();
        if (curve.IsNull())
            return false;
        const double theta = m_angles.angleAt(t);
        return curve->transform(QEL_Transformation3d(m_axis.getOrigin(), d, theta, 1.0, theta * m_slope));
    }
    const QEL_3dPoint q = m_curve->getPointAt(t, QEL_LIMIT_FROM_BELOW);
    if (!isFinite(q))
        return false;
    const QEL_Interval& limits = m_angles.getLimits();
    const QEL_Interval& domain = m_angles.getDomain();
    // The helix takes the angle limits in their stored order, which may run backwards. Its domain
    // is then set to that of the angle parameter, so the curve and the surface use the same
    // parameter values.
    if (m_slope != 0.0) {
        QEL_Helix3d* helix = new (std::nothrow) QEL_Helix3d(q, m_axis, m_slope, limits[0], limits[1]);
        if (!helix)
            return false;
        curve.Create(helix);
        if (helix->getDomain() != domain)
            helix->setDomain(domain);
        return true;
    }
    QEL_3dPoint foot;
    QEL_3dVector r, w;
    if (!getAxisFrame(m_axis, q, foot, r, w) || r.LengthSqr() <= SMALL_LENGTH)
        return false;
    QEL_Ellipse3d* arc = new (std::nothrow) QEL_Ellipse3d(foot, r, w, limits, domain);
    if (!arc)
        return false;
    curve.Create(arc);
    return true;
}

bool SweptSurface::createNurbsSurface(QEL_NurbsSurface3d_ptr& surface) const
{
    if (!isValid() || m_slope != 0.0)
        return false;
    QEL_NurbsSurface3d* nurbs = new (std::nothrow) QEL_NurbsSurface3d();
    // The smart pointer takes the new surface at once, so the early returns below need no cleanup.
    surface.Create(nurbs);
    QEL_NurbsCurve3d_ptr profile;
    if (!nurbs || !m_curve->createNurbsCurve(profile) || profile.IsNull())
        return false;
    const std::size_t p = profile->getDegree();
    const std::size_t n = profile->getControlPointCount();
    const std::size_t m = m_angles.getArcCount();
    // Dividing the limit avoids overflow in the product n(2m + 1). With m = 4 arcs a row has 9
    // points, so up to 466033 profile points pass.
    if (m == 0 || n > MAX_CONTROL_POINTS / (2 * m + 1))
        return false;
    const QEL_ParamDirection rotation = getRotationDirection();
    const bool characteristics = m_swapped ? nurbs->changeCharacteristics(p, 2, n, 2 * m + 1)
                                           : nurbs->changeCharacteristics(2, p, 2 * m + 1, n);
    if (!characteristics || !nurbs->setRational(true))
        return false;
    // One list serves both directions: first the profile's knots, then the arc knots, whose range
    // setDomain maps to the angle domain.
    QEL_ListOfDouble knots(2 * m + 2);
    if (!profile->getKnotValues(knots) || !nurbs->setKnotValues(getCurveDirection(), knots))
        return false;
    getArcKnots(m, knots);
    if (!nurbs->setKnotValues(rotation, knots) || !nurbs->setDomain(rotation, m_angles.getDomain()))
        return false;
    // Each profile control point is swept into one row of arc control points around its own foot
    // on the axis. The weights multiply, wj from the profile and w from the arc, which makes the
    // result the exact product of the two rational forms. The row stops at the first point or
    // weight that is refused.
    for (std::size_t j = 0; j < n; ++j) {
        QEL_3dPoint pj, foot;
        QEL_3dVector r, q;
        if (!profile->getControlPoint(j, pj) || !getAxisFrame(m_axis, pj, foot, r, q))
            return false;
        const double wj = profile->getControlWeight(j);
        const bool rowDone =
            forEachArcControlPoint(m_angles.getLimits(), m, [&](std::size_t i, double c, double s, double w) {
                const std::size_t iu = m_swapped ? j : i;
                const std::size_t iv = m_swapped ? i : j;
                return nurbs->setControlPoint(iu, iv, foot + (c * r + s * q)) &&
                       nurbs->setControlWeight(iu, iv, wj * w);
            });
        if (!rowDone)
            return false;
    }
    // Points that overflow or knots that the domain's rounding merges make no surface.
    return nurbs->isValid();
}

void SweptSurface::setCurve(QEL_Curve3d_ptr const& curve)
{
    if (curve.IsValid() && curve->isValid())
        m_curve = curve;
}

// Checks only the line's own validity, so a line accepted here can still make isValid false if its
// origin is not finite.
void SweptSurface::setRotationAxis(QEL_Line3d const& axis)
{
    if (axis.isValid())
        m_axis = axis;
}

} // namespace qel_detail
