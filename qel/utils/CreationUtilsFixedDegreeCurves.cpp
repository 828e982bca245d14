/*
 * Builds single Bezier curves of fixed degree: cubics joining two curve points along their
 * directions, and degree 7 approximations of circular arcs. cubicBlend reduces its cubic to two
 * leg lengths, which cubicLegs solves from dot products alone. approxArc lays out eight points
 * from one tabulated leg, and approxArcThrough derives the frame for it from two points with
 * curvature. The templates serve plane and space through the traits type S. The direction at an
 * end point is taken to point back against the travel of the curve.
 */
#include "qel/utils/CreationUtils.h"

#include "qel/utils/detail/BlendCurves.h"

#include <cmath>

namespace {

constexpr double kTolerance = 1.490116119385e-8;
constexpr double kAngleTolerance = 0.001745329252;
constexpr double kPi = 3.141592653589793;

// The leg lengths a (at the start, along t0) and b (at the end, along t1) of the class-A or PH
// cubic from the chord D; false where the equation has no positive solution.
bool cubicLegs(double c, double A, double B, double Q, bool ph, double& a, double& b)
{
    // Let m = D - a t0 - b t1 be the middle leg. Both kinds ask for m t0 = m t1, which fixes a - b
    // = (A - B) / delta. Class A adds |m|^2 = a b; PH adds |m|^2 sin^2(phi) = a b (1 - c) / 2,
    // where phi is the angle between m and the end legs. Dividing by delta needs c away from 1,
    // which cubicBlend sees to before the call.
    const double delta = 1.0 - c;
    const double h = c + 0.5;
    if (std::fabs(h) <= kTolerance) {
        // Directions 120 degrees apart: the equation is linear.
        const double s = A + B;
        if (std::fabs(s) <= kTolerance)
            return false;
        // The general formulas below divide by h, which vanishes here. Example: A = B = 1.5 and Q
        // = 9 give s = 3 and a = b = 6.75 (2/3) / 3 = 1.5.
        a = (Q - B * B) * (2.0 / 3.0) / s;
        b = (Q - A * A) * (2.0 / 3.0) / s;
        return true;
    }
    const double q = h / delta;
    const double X = ph ? 0.25 * (A * A + B * B) * (q + 1.0) * (q + 1.0) + (1.0 - q * q) * (0.5 * A * B) - q * Q
                        : (1.0 - 2.0 * q - q * q) * (0.5 * A * B) + 0.25 * (A * A + B * B) * (q + 1.0) * (q + 1.0) -
                              0.5 * Q * h - 0.5 * h * ((B - A) / delta) * ((B - A) / delta);
    const double a0 = 0.5 * ((q + 1.0) * A + (1.0 - q) * B);
    const double b0 = 0.5 * ((q + 1.0) * B + (1.0 - q) * A);
    // Within the tolerance both roots coincide, so a slightly negative X from rounding still
    // counts as a solution.
    if (std::fabs(X) <= kTolerance) {
        a = a0 / h;
        b = b0 / h;
        return true;
    }
    if (!(X > 0.0))
        return false;
    const double r = std::sqrt(X);
    // The smaller legs are taken when both come out positive, otherwise the other root. Beyond 120
    // degrees h is negative, hence the test on the product with h. Example: c = 0, A = B = 1, Q =
    // 2 give X = 0.5 and a = b = (1 - 0.7071) / 0.5 = 0.586, which is also the length of the
    // middle leg.
    if ((a0 - r) * h > 0.0 && (b0 - r) * h > 0.0) {
        a = (a0 - r) / h;
        b = (b0 - r) / h;
    } else {
        a = (a0 + r) / h;
        b = (b0 + r) / h;
    }
    return true;
}

template <class S>
bool cubicBlend(typename S::CurvePoint const& start, typename S::CurvePoint const& end, bool ph,
                typename S::NurbsPtr& curve)
{
    using V = typename S::Vector;
    if (start.getDerivativeDepth() < 1 || end.getDerivativeDepth() < 1)
        return false;
    const typename S::Point p0 = start.Position();
    const typename S::Point p3 = end.Position();
    const V D = p3 - p0;
    const V t0 = start.getDirection();
    // Negated so that t0 and t1 both point along the travel of the blend; the third control point
    // then lies b behind p3.
    const V t1 = -end.getDirection();
    if (!qel_detail::isFinitePoint(D, S::dimension) || !qel_detail::isFinitePoint(t0, S::dimension) ||
        !qel_detail::isFinitePoint(t1, S::dimension))
        return false;
    const double c = t0 * t1;
    double a, b;
    // delta in cubicLegs would vanish for equal directions, so this case has to be caught before
    // the call. Legs of a third of the chord give evenly spaced control points.
    if (std::fabs(1.0 - c) <= kTolerance) {
        // Equal directions: only the straight segment along them.
        if (!(D * t0 > 0.0) || qel_detail::angleBetween(D, t0) > kAngleTolerance)
            return false;
        a = b = D.Length() / 3.0;
    } else if (!cubicLegs(c, D * t0, D * t1, D * D, ph, a, b)) {
        return false;
    }
    // cubicLegs does not check the sign of the root it falls back to. A leg of zero or negative
    // length would lose or reverse the end direction.
    if (!qel_detail::isFiniteValue(a) || !qel_detail::isFiniteValue(b) || !(a > kTolerance) || !(b > kTolerance))
        return false;
    typename S::PointList P;
    P.Append(p0);
    P.Append(p0 + a * t0);
    P.Append(p3 - b * t1);
    P.Append(p3);
    return qel_detail::makeBezierCurve<S>(P, nullptr, curve);
}

// First-leg factors of the arc at the openings 0, 10, .., 180 degrees.
constexpr double kArcFirstLegs[19] = {0.0,      0.0253578, 0.0496137, 0.073948294, 0.09772,   0.1207479, 0.1428565,
                                      0.163877, 0.1836484, 0.202019,  0.218847,    0.2339995, 0.247358,  0.258811,
                                      0.268265, 0.27564,   0.28085,   0.28387,     0.28463};

// The polynomial through the table entries first .. first + count - 1 at the sample index u.
double interpolateTable(std::size_t first, std::size_t count, double u)
{
    double value = 0.0;
    for (std::size_t i = first; i < first + count; ++i) {
        double basis = 1.0;
        for (std::size_t j = first; j < first + count; ++j)
            if (j != i)
                basis *= (u - static_cast<double>(j)) / (static_cast<double>(i) - static_cast<double>(j));
        value += basis * kArcFirstLegs[i];
    }
    return value;
}

// The table at the opening angle (0, pi]: cubic interpolation inside, quadratic at both ends.
double arcFirstLeg(double angle)
{
    // The table has one entry per 10 degrees, so 95 degrees gives u = 9.5, i = 9 and a cubic
    // through the entries 8 to 11. At pi, rounding may leave u a little off 18; the branch for i
    // >= 17 then still reads entries 16 to 18.
    const double u = angle * 18.0 / kPi;
    const std::size_t i = static_cast<std::size_t>(u);
    if (u == static_cast<double>(i))
        return kArcFirstLegs[i];
    if (i == 0)
        return interpolateTable(0, 3, u);
    if (i >= 17)
        return interpolateTable(16, 3, u);
    return interpolateTable(i - 1, 4, u);
}

template <class S>
bool approxArc(typename S::Point const& centre, typename S::Vector const& e1, typename S::Vector const& e2,
               double angle, typename S::NurbsPtr& curve)
{
    using V = typename S::Vector;
    if (!qel_detail::isFinitePoint(centre, S::dimension) || !qel_detail::isFinitePoint(e1, S::dimension) ||
        !qel_detail::isFinitePoint(e2, S::dimension))
        return false;
    // The construction below treats e1 and e2 as a circle's frame, so they must be orthogonal and
    // equally long; that length is the radius.
    if (!e1.isOrthogonal(e2, kAngleTolerance) || !(std::fabs(e1.LengthSqr() - e2.LengthSqr()) <= kTolerance))
        return false;
    if (!(angle > 0.0 && angle <= kPi))
        return false;
    // w, z and k are the tangential parts of the first three legs in units of the radius, g1 and
    // g2 the radial parts of the second and third. The arc spans -h to h around e1, and S_ is
    // positive because h lies in (0, pi/2].
    const double w = arcFirstLeg(angle);
    const double h = angle / 2.0;
    const double C = std::cos(h);
    const double S_ = std::sin(h);
    // Aq + Bq z is the speed at the curve's middle, and Gq - 10.5 S_ z the inward second
    // derivative there. Setting the square of the first equal to the second makes the curvature at
    // the middle that of the circle, a quadratic in z.
    const double Aq = 4.375 * S_ - 2.0 * (1.0 - C) * C / S_ - 2.1875 * C * w - 1.53125 * S_ * w * w;
    const double Bq = -1.3125 * C - 4.59375 * w * (C * C / S_ + S_);
    const double Gq = 24.0 * (1.0 - C) - 21.0 * S_ * w + 12.25 * C * w * w;
    const double Pz = (2.0 * Aq * Bq + 10.5 * S_) / (Bq * Bq);
    const double Qz = (Aq * Aq - Gq) / (Bq * Bq);
    const double disc = 0.25 * Pz * Pz - Qz;
    // Takes the larger root; with no real root the vertex of the parabola serves instead.
    const double z = disc > 0.0 ? std::sqrt(disc) - 0.5 * Pz : -0.5 * Pz;
    // Chosen so that the curve's middle point falls on the circle, at centre + e1.
    const double k = (147.0 * z * w * C + 64.0 * (1.0 - C) - (56.0 * z + 63.0 * w) * S_) / (35.0 * S_);
    // For degree 7 this makes the end curvature equal to the circle's, and g2 makes the derivative
    // of the curvature vanish at the ends.
    const double g1 = -1.1666666666666667 * w * w;
    const double g2 = (1.8666666666666667 * w - 4.2 * z) * w;
    const V b0 = C * e1 - S_ * e2;
    const V a0 = S_ * e1 + C * e2;
    const V b7 = C * e1 + S_ * e2;
    const V a7 = -S_ * e1 + C * e2;
    typename S::PointList P;
    P.resize(8);
    P[0] = centre + b0;
    P[1] = P[0] + w * a0;
    P[2] = P[1] + z * a0 + g1 * b0;
    P[3] = P[2] + k * a0 + g2 * b0;
    P[7] = centre + b7;
    // The second half mirrors the first about e1, so the tangential terms change sign and the
    // radial ones do not.
    P[6] = P[7] - w * a7;
    P[5] = P[6] - z * a7 + g1 * b7;
    P[4] = P[5] - k * a7 + g2 * b7;
    return qel_detail::makeBezierCurve<S>(P, nullptr, curve);
}

// The arc through two points with curvature, its ends put onto the given positions.
template <class S>
bool approxArcThrough(typename S::CurvePoint const& start, typename S::CurvePoint const& end,
                      typename S::NurbsPtr& curve)
{
    using V = typename S::Vector;
    if (start.getDerivativeDepth() < 2 || end.getDerivativeDepth() < 2)
        return false;
    const typename S::Point ps = start.Position();
    const typename S::Point pe = end.Position();
    // With the end derivative pointing backwards, the sum of both derivatives points from the
    // centre to the middle of the arc. If their lengths differ too much, it is no longer
    // orthogonal to the chord and approxArc refuses the frame.
    const V Vm = (start.Derivative(1) + end.Derivative(1)).normalized();
    const V W = (pe - ps).normalized();
    const V R0 = start.getRadiusVector();
    const V R1 = end.getRadiusVector();
    if (!qel_detail::isFinitePoint(R0, S::dimension) || !qel_detail::isFinitePoint(R1, S::dimension))
        return false;
    const double r = (R0.Length() + R1.Length()) / 2.0;
    const typename S::Point centre = ((ps + R0) + (pe + R1)) / 2.0;
    // -R1 leads from the centre to the end point, so its angle to the middle direction is half the
    // opening.
    const double angle = 2.0 * qel_detail::angleBetween(Vm, -R1);
    typename S::NurbsPtr arc;
    if (!approxArc<S>(centre, r * Vm, r * W, angle, arc))
        return false;
    // Centre and radius are means of the two ends, so the arc may miss the given positions
    // slightly. Just the outermost control points are moved; their neighbours stay where approxArc
    // put them.
    if (!qel_detail::isFinitePoint(ps, S::dimension) || !qel_detail::isFinitePoint(pe, S::dimension) ||
        !arc->setControlPoint(0, ps) || !arc->setControlPoint(7, pe))
        return false;
    curve = arc;
    return true;
}

} // namespace

bool QEL_CreationUtils::createClassABlendCurve(QEL_Curve3dPoint const& start, QEL_Curve3dPoint const& end,
                                               QEL_Curve3d_ptr& result)
{
    return qel_detail::handOver<QEL_NurbsCurve3d_ptr>(result, [&](QEL_NurbsCurve3d_ptr& curve) {
        return cubicBlend<qel_detail::BlendSpace<3>>(start, end, false, curve);
    });
}

bool QEL_CreationUtils::createClassABlendCurve(QEL_Curve2dPoint const& start, QEL_Curve2dPoint const& end,
                                               QEL_Curve2d_ptr& result)
{
    // In the plane a middle leg at equal angles to both directions lies along their bisector,
    // where the class-A and PH conditions are the same.
    return qel_detail::handOver<QEL_NurbsCurve2d_ptr>(result, [&](QEL_NurbsCurve2d_ptr& curve) {
        return cubicBlend<qel_detail::BlendSpace<2>>(start, end, false, curve);
    });
}

bool QEL_CreationUtils::createPHBlendCurve(QEL_Curve3dPoint const& start, QEL_Curve3dPoint const& end,
                                           QEL_Curve3d_ptr& result)
{
    return qel_detail::handOver<QEL_NurbsCurve3d_ptr>(result, [&](QEL_NurbsCurve3d_ptr& curve) {
        return cubicBlend<qel_detail::BlendSpace<3>>(start, end, true, curve);
    });
}

bool QEL_CreationUtils::createApproxArcCurve(QEL_3dPoint const& centre, QEL_3dVector const& e1,
                                             QEL_3dVector const& e2, double angle, QEL_NurbsCurve3d_ptr& result)
{
    return approxArc<qel_detail::BlendSpace<3>>(centre, e1, e2, angle, result);
}

bool QEL_CreationUtils::createApproxArcCurve(QEL_2dPoint const& centre, QEL_2dVector const& e1,
                                             QEL_2dVector const& e2, double angle, QEL_NurbsCurve2d_ptr& result)
{
    return approxArc<qel_detail::BlendSpace<2>>(centre, e1, e2, angle, result);
}

bool QEL_CreationUtils::createApproxArcCurve(QEL_Curve3dPoint const& start, QEL_Curve3dPoint const& end,
                                             QEL_Curve3d_ptr& result)
{
    return qel_detail::handOver<QEL_NurbsCurve3d_ptr>(result, [&](QEL_NurbsCurve3d_ptr& curve) {
        return approxArcThrough<qel_detail::BlendSpace<3>>(start, end, curve);
    });
}

bool QEL_CreationUtils::createApproxArcCurve(QEL_Curve2dPoint const& start, QEL_Curve2dPoint const& end,
                                             QEL_Curve2d_ptr& result)
{
    return qel_detail::handOver<QEL_NurbsCurve2d_ptr>(result, [&](QEL_NurbsCurve2d_ptr& curve) {
        return approxArcThrough<qel_detail::BlendSpace<2>>(start, end, curve);
    });
}
