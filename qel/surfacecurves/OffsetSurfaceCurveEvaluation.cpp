/*
 * Computes points of the offset curve, and their derivatives, from the base curve's (u, v)
 * evaluation. The public queries go through evaluateInto, which runs evaluateCore on local buffers
 * and copies out only complete, finite results. evaluateCore finds the base point and a
 * first-order estimate of the offset point, then places the point by one of several searches,
 * chosen by the offset, the measuring mode and whether the estimate lies in the domain.
 * Derivatives come last, because their formula needs the final point. Nothing is cached here: each
 * call starts again from the base curve.
 */
#include "qel/surfacecurves/OffsetSurfaceCurve.h"

#include <cmath>
#include <cstring>

#include "qel/math/Circle.h"
#include "qel/math/Line.h"
#include "qel/math/Plane.h"
#include "qel/math/Unset.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/surfacecurves/SurfaceIntersectionCurve.h"
#include "qel/surfacecurves/detail/IntersectionCurveServices.h"
#include "qel/surfacecurves/detail/SurfaceComposition.h"
#include "qel/surfacecurves/detail/SurfacePointFill.h"
#include "qel/utils/MeasureUtils.h"

using qel_detail::IntersectionCurveServices;

namespace {

constexpr std::size_t MAX_DEPTH = qel_detail::MAX_SURFACE_CURVE_DEPTH;
// Derivatives of the offset reach this order; above it they are written as zeros.
constexpr std::size_t OFFSET_ORDER = 2;
// Outer node of the three-point Gauss rule on [-1, 1], sqrt(3/5); with the weights 5/9, 8/9, 5/9
// the rule is exact for polynomials up to degree 5.
constexpr double GAUSS_NODE = 0.7745966692414833;
// Absolute, in model units: the length error the Newton loop accepts, also handed to the arc
// length search on the traced curve.
constexpr double ARC_TOLERANCE = 0.001;
constexpr int NEWTON_STEPS = 30;

// Non-finite coordinates count as unset, so a search that ends in NaN is handled like a miss.
bool isSet(QEL_2dPoint const& p) { return std::isfinite(p.x) && std::isfinite(p.y) && p != QEL_2dPoint::Unset; }

bool allFinite(double const* a, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
        if (!std::isfinite(a[i]))
            return false;
    return true;
}

QEL_2dPoint along(QEL_2dPoint const& a, QEL_2dPoint const& b, double f)
{
    return QEL_2dPoint((1.0 - f) * a.x + f * b.x, (1.0 - f) * a.y + f * b.y);
}

// The section of the surface by the base curve's normal plane, sampled along the chord from the
// base point to the chordal point: g(x) dx is the section's arc length over the chord element dx.
struct Section {
    // The surface pointer and both intervals are references and must outlive the Section.
    QEL_Surface3d_ptr const& surface;
    QEL_Interval const& du;
    QEL_Interval const& dv;
    QEL_3dPoint origin;
    // A unit vector, so x is a length along the chord, from 0 at the base point to r at the
    // chordal point.
    QEL_3dVector chord;
    // Perpendicular to the chord within the normal plane.
    QEL_3dVector probe;
    QEL_3dVector tangent;
    QEL_2dPoint from;
    QEL_2dPoint to;
    double r;

    // The (u, v) where the probe line through the chord's point at x meets the surface (what the
    // search writes, found or not).
    QEL_2dPoint hit(double x) const
    {
        const QEL_Line3d line(origin + x * chord, probe);
        // The search gets its own copies, since du and dv are shared by all hits.
        QEL_Interval u = du, v = dv;
        QEL_3dPoint p;
        QEL_2dPoint uv = QEL_2dPoint::Unset;
        IntersectionCurveServices::lineSurfaceHit(line, surface, along(from, to, x / r), u, v, p, &uv);
        return uv;
    }
    // Where the section runs at an angle phi to the chord, dx of chord covers dx / cos(phi) of
    // arc: 1 on a flat piece, about 1.155 at 30 degrees. A missed probe gives NaN, which spreads
    // into every sum that uses it.
    double g(double x) const
    {
        const QEL_2dPoint uv = hit(x);
        QEL_Surface3dPoint s;
        if (!isSet(uv) || !surface->evalSurfacePointAt(uv.x, uv.y, s, 1, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW))
            return NAN;
        const QEL_Curve3dPoint section = s.getSectionCurvePoint(tangent);
        if (section.getDerivativeDepth() < 1)
            return NAN;
        QEL_3dVector tau = section.Derivative(1);
        tau.normalize();
        return 1.0 / std::fabs(tau * chord);
    }
    // Maps the rule to [a, b]: for 2 to 4, g is sampled at about 2.225, 3 and 3.775 and the
    // weighted sum is scaled by h = 1. Each sample costs a line-surface search.
    double quadrature(double a, double b) const
    {
        const double c = 0.5 * (a + b), h = 0.5 * (b - a);
        return h * (5.0 / 9.0 * g(c - GAUSS_NODE * h) + 8.0 / 9.0 * g(c) + 5.0 / 9.0 * g(c + GAUSS_NODE * h));
    }
};

} // namespace

// Walks along the chord, summing arc length until it reaches r, then solves for the place within
// that span. An arc is never shorter than its chord and the chordal point is r away, so the point
// sought lies at or before it.
bool QEL_OffsetSurfaceCurve::sectionParameter(QEL_Surface3dPoint const& base, QEL_3dVector const& tangent,
                                              QEL_2dPoint const& baseUv, QEL_2dPoint const& estimate,
                                              QEL_2dPoint& result) const
{
    const double r = std::fabs(m_offset);
    const QEL_3dPoint p0 = base.Position();
    const QEL_3dVector n = base.getNormal();
    const QEL_3dVector c = m_offset * CrossProduct(n, tangent).normalized();
    QEL_Interval du = m_surface->getDomain(QEL_PARAM_U), dv = m_surface->getDomain(QEL_PARAM_V);
    // The chordal point decides whether there is an offset point at all.
    const QEL_Circle3d circle(QEL_Plane(p0, r * n, c), r);
    QEL_3dPoint x;
    QEL_2dPoint chordal = QEL_2dPoint::Unset;
    if (!IntersectionCurveServices::circleSurfaceHit(circle, m_surface, estimate, &du, &dv, x, &chordal) ||
        !isSet(chordal))
        return false;
    QEL_3dVector e = x - p0;
    const QEL_3dVector probe = CrossProduct(e, tangent);
    e.normalize();
    // Without a chord, or with one parallel to the tangent, there is no probe direction. The
    // negated tests catch NaN as well.
    if (!(probe.LengthSqr() > 0.0) || !(e.LengthSqr() > 0.0))
        return false;
    // Read afresh, because the circle search received du and dv by address.
    const QEL_Interval fullU = m_surface->getDomain(QEL_PARAM_U), fullV = m_surface->getDomain(QEL_PARAM_V);
    const Section section{m_surface, fullU, fullV, p0, e, probe, tangent, baseUv, chordal, r};
    // One node per 2.5 model units, between 6 and 60 (clamped before the cast: r may be huge).
    const double nodes = std::floor(r / 2.5);
    // r = 10 gives 4, raised to 6, hence five spans of length 2; r = 100 gives 40, hence 39 spans
    // of about 2.56.
    const int m = nodes < 6.0 ? 6 : (nodes > 60.0 ? 60 : static_cast<int>(nodes));
    const double h = r / (m - 1);
    // Remains the answer when the sum never reaches r: by rounding on a flat section, where arc
    // and chord agree, or after a NaN.
    result = chordal;
    double length = 0.0;
    for (int k = 1; k < m; ++k) {
        // The last span ends at r itself, so the rounding of k * h cannot move it off the chordal
        // point.
        const double a = (k - 1) * h, b = k == m - 1 ? r : k * h;
        const double next = length + section.quadrature(a, b);
        // Negated so that a NaN length runs on to the end of the loop instead of entering the
        // solver.
        if (!(next >= r)) {
            length = next;
            continue;
        }
        double xs = b;
        if (!(std::fabs(next - r) < ARC_TOLERANCE)) {
            const double target = r - length;
            const QEL_Interval span(a, b);
            // First guess by proportion: with r = 10, a span from 8 to 10, length 8.4 and next
            // 10.6, the target is 1.6 out of 2.2 and xs about 9.45.
            xs = span.getValueAtBarycentricCoordinate(target / (next - length));
            double residual = 0.0;
            for (int i = 0; i < NEWTON_STEPS; ++i) {
                // The first pass only measures the guess; later passes correct xs before
                // measuring, so residual belongs to the current xs.
                if (i > 0) {
                    // g is the derivative of the arc length by xs, which makes residual / g the
                    // Newton step. Where g is unusable, a thousandth of h is stepped in the
                    // residual's direction.
                    const double gx = section.g(xs);
                    const double step = gx > 0.0 && std::isfinite(gx) ? residual / gx
                                                                       : (residual < 0.0 ? -0.001 : 0.001) * h;
                    const double previous = xs;
                    xs += step;
                    // A step past the span is cut to half the way to that end: from 9 with the end
                    // at 10 it lands on 9.5.
                    if (xs < a)
                        xs = 0.5 * (previous + a);
                    else if (xs > b)
                        xs = 0.5 * (previous + b);
                }
                residual = target - section.quadrature(a, xs);
                if (std::fabs(residual) <= ARC_TOLERANCE)
                    break;
            }
        }
        // The probe may still miss here; evaluateCore rejects an unset result.
        result = section.hit(xs);
        return true;
    }
    return true;
}

// Serves estimates outside the domain: the section is traced as an intersection curve from the
// base point, and r is measured along it.
bool QEL_OffsetSurfaceCurve::intersectionParameter(QEL_Surface3dPoint const& base, QEL_3dVector const& normal,
                                                   QEL_3dVector const& c, QEL_2dPoint const& baseUv,
                                                   QEL_2dPoint const& estimate, QEL_2dPoint& result) const
{
    const double r = std::fabs(m_offset);
    const QEL_3dPoint p0 = base.Position();
    const QEL_3dVector rn = r * normal;
    // A rectangle in the normal plane whose parameter (0, 0) is the base point.
    QEL_Surface3d_ptr patch;
    // c has length r and points to the offset side, so the first parameter runs from 0 to r that
    // way and the second from -r to r along the normal.
    patch.Create(new QEL_NurbsSurface3d(p0 - rn, p0 - rn + c, p0 + rn + c, p0 + rn, QEL_Interval(0.0, r),
                                        QEL_Interval(-r, r)));
    // Only the base point is known to lie on both surfaces; the second point of each pair stays
    // unset.
    const QEL_2dPoint onSurface[2] = {baseUv, QEL_2dPoint::Unset};
    const QEL_2dPoint onPatch[2] = {QEL_2dPoint::Origin, QEL_2dPoint::Unset};
    QEL_SurfaceIntersectionCurve_ptr curve;
    curve.Create(new QEL_SurfaceIntersectionCurve(m_surface, patch, onSurface, onPatch, 0));
    // evaluateCore comes here only with an estimate outside the domain, so its later domain check
    // refuses this value unless a traced point replaces it.
    result = estimate;
    if (!curve->isValid())
        return false;
    const QEL_2dVector tol = m_surface->getParameterSnapTolerances();
    const QEL_2dPoint start = curve->getSurfaceParameterAt(curve->getDomain().getMin(), QEL_LIMIT_FROM_ABOVE);
    // Length is measured from the curve's start, which must therefore be the base point; a trace
    // that begins elsewhere is turned round.
    if (!(std::fabs(start.x - baseUv.x) <= tol.x) || !(std::fabs(start.y - baseUv.y) <= tol.y))
        curve->revert();
    const double a = QEL_MeasureUtils::getParamOfArcLength(QEL_Curve3d_ptr(curve), r, nullptr, ARC_TOLERANCE);
    if (a != QEL_UNSET) {
        const QEL_2dPoint uv = curve->getSurfaceParameterAt(a, QEL_LIMIT_FROM_BELOW);
        if (isSet(uv))
            result = uv;
    }
    return true;
}

// Writes straight into the given arrays and can still fail afterwards, so callers need buffers
// they can discard. uv, xyz and surfaceValues must not be null; baseUv may be.
bool QEL_OffsetSurfaceCurve::evaluateCore(double t, double* uv, double* xyz, double* surfaceValues,
                                          QEL_2dPoint* baseUv, std::size_t depth, QEL_LimitSide side) const
{
    if (m_curve.IsNull() || m_surface.IsNull() || m_offset == QEL_UNSET || !std::isfinite(m_offset) ||
        depth > MAX_DEPTH)
        return false;
    // The base evaluation.
    const std::size_t n = depth == 0 ? 1 : (depth + 2 < 4 ? depth + 2 : 4);
    // Room for order 4: five (u, v) pairs here, and 1 + 2 + 3 + 4 + 5 = 15 points in s0Values.
    double base[2 * 5];
    if (!m_curve->evaluate2d(t, base, n, side) || !allFinite(base, 2 * (n + 1)))
        return false;
    const QEL_2dPoint ub(base[0], base[1]);
    if (baseUv)
        *baseUv = ub;
    QEL_LimitSide su, sv;
    QEL_Geometry::evalLimits(side, QEL_2dVector(base[2], base[3]), su, sv);
    QEL_Surface3d_ptr const& own = m_curve->getSurface();
    if (own.IsValid()) {
        const QEL_Interval ou = own->getDomain(QEL_PARAM_U), ov = own->getDomain(QEL_PARAM_V);
        // On the border of the base curve's own surface the limits are taken from the inside,
        // whatever side the curve's direction gave.
        if (ub.x == ou[0])
            su = QEL_LIMIT_FROM_ABOVE;
        else if (ub.x == ou[1])
            su = QEL_LIMIT_FROM_BELOW;
        if (ub.y == ov[0])
            sv = QEL_LIMIT_FROM_ABOVE;
        else if (ub.y == ov[1])
            sv = QEL_LIMIT_FROM_BELOW;
    }
    double s0Values[3 * 15];
    if (!m_surface->evaluate3d(ub.x, ub.y, s0Values, n, su, sv))
        return false;
    QEL_Surface3dPoint s0;
    s0.setData(n, s0Values, su, sv);
    // At a singular point the first derivatives give no normal, so the surface is evaluated again
    // up to order 4, unless that order was already used.
    if (!s0.isRegular() && n < 4 && !m_surface->evalSurfacePointAt(ub.x, ub.y, s0, 4, su, sv))
        return false;
    const QEL_3dPoint p0 = s0.Position();
    const QEL_3dVector normal = s0.getNormal();
    const QEL_3dVector tangent = s0.getTangent(QEL_2dVector(base[2], base[3]));
    QEL_3dVector cross = CrossProduct(normal, tangent);
    // A base point without tangent or normal has no side to go to.
    if (!(cross.LengthSqr() > 0.0) || !std::isfinite(cross.LengthSqr()))
        return false;
    cross.normalize();
    const double r = std::fabs(m_offset);
    // The offset's sign stays in this vector and selects the side; r carries only the distance.
    const QEL_3dVector c = m_offset * cross;

    const QEL_Interval du = m_surface->getDomain(QEL_PARAM_U), dv = m_surface->getDomain(QEL_PARAM_V);
    const QEL_2dVector tol = m_surface->getParameterSnapTolerances();
    // The vector c pulled back into the parameter plane: exact on a plane with linear parameters,
    // a starting value elsewhere.
    QEL_2dPoint estimate = ub + s0.getImage(c);
    if (!isSet(estimate))
        return false;
    const bool inside = du.contains(estimate.x, tol.x) && dv.contains(estimate.y, tol.y);
    if (inside) {
        du.ropeValue(estimate.x);
        dv.ropeValue(estimate.y);
    }

    // The offset point's (u, v).
    QEL_2dPoint result = ub;
    if (m_offset == 0.0) {
        result = ub;
    } else if (m_chordal) {
        const QEL_Circle3d circle(QEL_Plane(p0, r * normal, c), r);
        QEL_3dPoint x;
        QEL_Interval lu = du, lv = dv;
        // A local search near the estimate comes first; the second one has neither start nor
        // limits and also serves estimates outside the domain. What it finds must still pass the
        // domain check below.
        bool found = inside && IntersectionCurveServices::circleSurfaceHit(circle, m_surface, estimate, &lu, &lv, x,
                                                                           &result) && isSet(result);
        if (!found)
            found = IntersectionCurveServices::circleSurfaceHit(circle, m_surface, QEL_2dPoint::Unset, nullptr,
                                                                nullptr, x, &result) && isSet(result);
        if (!found)
            return false;
    } else if (inside) {
        if (!sectionParameter(s0, tangent, ub, estimate, result))
            return false;
    } else if (!intersectionParameter(s0, normal, c, ub, estimate, result)) {
        return false;
    }
    if (!isSet(result) || !du.contains(result.x, tol.x) || !dv.contains(result.y, tol.y))
        return false;
    du.ropeValue(result.x);
    dv.ropeValue(result.y);

    if (!m_surface->evaluate3d(result.x, result.y, surfaceValues, depth, su, sv))
        return false;
    uv[0] = result.x;
    uv[1] = result.y;
    std::memcpy(xyz, surfaceValues, 3 * sizeof(double));
    if (depth == 0)
        return true;

    // The offset of a plane curve in the plane of the base tangent and the offset vector.
    const QEL_Curve2dPoint base2d(n, base, side);
    const QEL_Curve3dPoint b0 = s0.getCurvePoint(base2d);
    const QEL_3dPoint x(surfaceValues[0], surfaceValues[1], surfaceValues[2]);
    const QEL_3dVector v = x - p0;
    // Normal of the plane spanned by the base tangent and the offset vector; it is zero for offset
    // 0, and then nothing is projected.
    const QEL_3dVector b = CrossProduct(b0.Derivative(1), v);
    QEL_Curve3dPoint q = b0;
    if (b.LengthSqr() > 0.0)
        q.project(b);
    const std::size_t order = depth < OFFSET_ORDER ? depth : OFFSET_ORDER;
    QEL_Curve3dPoint o = q;
    o.setDerivativeDepth(order);
    o.Position() = p0 + v;
    const QEL_3dVector principal = q.getPrincipalNormal();
    // A straight base has no principal normal and keeps its derivatives, as a parallel line runs
    // at the same speed.
    if (principal != QEL_3dVector::Unset) {
        const double k = v * principal;
        // The signed offset towards the centre of curvature. On a circle of radius 10 moved
        // inwards by 2, k is 2 and the normal's derivative is -1/10 of the tangent vector, so the
        // first derivative shrinks to 0.8 of the base's.
        o.Derivative(1) = o.Derivative(1) + k * q.getPrincipalNormalDerivative(1);
        if (order > 1)
            o.Derivative(2) = o.Derivative(2) + k * q.getPrincipalNormalDerivative(2);
    }
    QEL_Surface3dPoint s;
    s.setData(depth < 4 ? depth : 4, surfaceValues, su, sv);
    // Pulled into (u, v) and mapped back, so that the uv and xyz derivatives describe one curve on
    // the surface even where the plane formula leaves it.
    const QEL_Curve2dPoint g = s.getImage(o);
    const QEL_Curve3dPoint hpt = s.getCurvePoint(g);
    if (g.getDerivativeDepth() < static_cast<int>(order) || hpt.getDerivativeDepth() < static_cast<int>(order))
        return false;
    for (std::size_t i = 1; i <= depth; ++i) {
        const bool known = i <= order;
        const QEL_2dVector gi = known ? g.Derivative(i) : QEL_2dVector::Zero;
        const QEL_3dVector hi = known ? hpt.Derivative(i) : QEL_3dVector::Zero;
        uv[2 * i] = gi.x;
        uv[2 * i + 1] = gi.y;
        xyz[3 * i] = hi.x;
        xyz[3 * i + 1] = hi.y;
        xyz[3 * i + 2] = hi.z;
    }
    return true;
}

bool QEL_OffsetSurfaceCurve::evaluateInto(double t, double* uv, double* xyz, double* surfaceValues,
                                          QEL_2dPoint* baseUv, std::size_t depth, QEL_LimitSide side) const
{
    if (depth > MAX_DEPTH)
        return false;
    // Local buffers keep the caller's arrays untouched when evaluateCore fails halfway; the depth
    // test above keeps the writes within them.
    double uvBuffer[2 * (MAX_DEPTH + 1)], xyzBuffer[3 * (MAX_DEPTH + 1)];
    double surfaceBuffer[3 * (MAX_DEPTH + 1) * (MAX_DEPTH + 2) / 2];
    QEL_2dPoint b;
    if (!evaluateCore(t, uvBuffer, xyzBuffer, surfaceBuffer, &b, depth, side))
        return false;
    // Surface derivatives are stored as a triangle: depth 2 gives 6 numbers for uv, 9 for xyz and
    // 3 * 6 = 18 for the surface.
    const std::size_t nUv = 2 * (depth + 1), nXyz = 3 * (depth + 1), nSurface = 3 * (depth + 1) * (depth + 2) / 2;
    // Overflow of huge inputs is a failure, and the outputs stay as they were.
    if (!allFinite(uvBuffer, nUv) || !allFinite(xyzBuffer, nXyz) || !allFinite(surfaceBuffer, nSurface))
        return false;
    if (uv)
        std::memcpy(uv, uvBuffer, nUv * sizeof(double));
    if (xyz)
        std::memcpy(xyz, xyzBuffer, nXyz * sizeof(double));
    if (surfaceValues)
        std::memcpy(surfaceValues, surfaceBuffer, nSurface * sizeof(double));
    if (baseUv)
        *baseUv = b;
    return true;
}

bool QEL_OffsetSurfaceCurve::evaluate3d(double t, double* out, std::size_t depth, QEL_LimitSide side) const
{
    return out != nullptr && evaluateInto(t, nullptr, out, nullptr, nullptr, depth, side);
}

bool QEL_OffsetSurfaceCurve::evaluate2d(double t, double* out, std::size_t depth, QEL_LimitSide side) const
{
    return out != nullptr && evaluateInto(t, out, nullptr, nullptr, nullptr, depth, side);
}

bool QEL_OffsetSurfaceCurve::evalSurfacePointAt(double t, QEL_Surface3dPoint& point, std::size_t depth,
                                                QEL_LimitSide side) const
{
    return qel_detail::fillSurfacePoint(depth, point, [&](double* surface, std::size_t k) {
        return evaluateInto(t, nullptr, nullptr, surface, nullptr, k, side);
    });
}

// Failure shows only as the unset point, so callers must test for it.
QEL_2dPoint QEL_OffsetSurfaceCurve::getSurfaceParameterAt(double t, QEL_LimitSide side) const
{
    double uv[2];
    return evaluateInto(t, uv, nullptr, nullptr, nullptr, 0, side) ? QEL_2dPoint(uv[0], uv[1]) : QEL_2dPoint::Unset;
}

bool QEL_OffsetSurfaceCurve::evalPointPairAt(double t, QEL_2dPoint& base, QEL_2dPoint& offset,
                                             QEL_LimitSide side) const
{
    double uv[2];
    QEL_2dPoint b;
    if (!evaluateInto(t, uv, nullptr, nullptr, &b, 0, side))
        return false;
    base = b;
    offset = QEL_2dPoint(uv[0], uv[1]);
    return true;
}
