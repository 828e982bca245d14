/*
 * Builds one Bezier curve that joins two curve points and matches the derivatives they carry. The
 * chord between the points, optionally projected, sets the scale of the first leg at both ends.
 * Control points are then laid leg by leg from each end towards the middle, and the finished
 * polygon is turned into a NURBS curve. Magnitudes steer the leg lengths without disturbing the
 * directions and curvature the derivatives prescribe.
 */
#include "qel/utils/CreationUtils.h"

#include "qel/utils/detail/BlendCurves.h"

#include <cmath>

namespace {

// Compared with plain lengths as well as squared ones: for T * T it means that a tangent shorter
// than about 1.2e-4 counts as null.
constexpr double kTolerance = 1.490116119385e-8;
// Orders beyond this have no control point slots.
constexpr int kMaxBlendDepth = 4;

// The factor s along T that gives the next leg W + s T the length target: of the two roots the
// one chosen by the sign of the first magnitude, the vertex of the parabola when they (nearly)
// coincide.
template <class V>
double legSpeed(V const& T, double x, V const& W, double target, double firstMagnitude)
{
    // Solves |W + s T| = target, a quadratic in s with roots -s0 ± sqrt(disc). For T = (1, 0, 0),
    // W = (0, 3, 0) and target 5, s0 is 0 and disc is 16, so a positive first magnitude gives s =
    // 4 and the leg (4, 3, 0) of length 5.
    const double s0 = (T * W) / x;
    const double disc = s0 * s0 - (W * W - target * target) / x;
    if (disc >= kTolerance)
        return firstMagnitude > 0.0 ? std::sqrt(disc) - s0 : -s0 - std::sqrt(disc);
    // Also covers a negative disc, where no s reaches the target; the vertex then gives the
    // shortest possible leg, the nearest to it.
    return -s0;
}

// The control points of one end: slot k is index k at the start, p - k at the end.
template <class S>
void blendEnd(typename S::CurvePoint const& X, QEL_ListOfDouble const& m, typename S::Vector const& D, double L,
              std::size_t p, bool atEnd, typename S::PointList& P)
{
    using V = typename S::Vector;
    const auto idx = [p, atEnd](std::size_t k) { return atEnd ? p - k : k; };
    const int depth = X.getDerivativeDepth();
    P[idx(0)] = X.Position();
    if (depth < 1)
        return;
    const double dp = static_cast<double>(p);
    const V T = X.Derivative(1);
    // For a null tangent x becomes 1 to keep the divisions finite; T itself stays tiny, and so
    // does the first leg.
    double x = T * T;
    if (x < kTolerance)
        x = 1.0;
    const double sx = std::sqrt(x);
    // c is the cosine between tangent and chord, so 2 - c runs from 1 when they agree to 3 when
    // they oppose. With T = (2, 0, 0), D = (10, 0, 0), m[0] = 0.5 and p = 3, alpha is 2.5 and the
    // first leg is 5/3 long.
    const double c = (T * D) / (sx * L);
    const double alpha = (2.0 - c) * m[0] * L / sx;
    double F = dp;
    const V V1 = (alpha / F) * T;
    P[idx(1)] = P[idx(0)] + V1;
    if (depth < 2)
        return;
    F = dp * (dp - 1.0);
    const V C = X.Derivative(2);
    // Chain rule for a reparametrised curve with first derivative alpha and second derivative beta
    // of the parameter. F * (V2 - V1) is the Bezier second derivative, so V1 moves to this side;
    // W3 and W4 extend the pattern to the next orders.
    const V W2 = (alpha * alpha) * C + F * V1;
    // The target makes V2 m[1] times as long as V1 where that can be reached, so later magnitudes
    // are ratios of neighbouring legs. Adding a multiple of T changes only the parametrisation,
    // not the geometric continuity.
    const double beta = legSpeed(T, x, W2, V1.Length() * F * m[1], m[0]);
    const V V2 = (1.0 / F) * (W2 + beta * T);
    P[idx(2)] = P[idx(1)] + V2;
    if (depth < 3)
        return;
    F = dp * (dp - 1.0) * (dp - 2.0);
    const V D3 = X.Derivative(3);
    const V W3 = alpha * ((alpha * alpha) * D3 + (3.0 * beta) * C) + F * (2.0 * V2 - V1);
    const double gamma = legSpeed(T, x, W3, V2.Length() * F * m[2], m[0]);
    const V V3 = (1.0 / F) * (W3 + gamma * T);
    P[idx(3)] = P[idx(2)] + V3;
    if (depth < 4)
        return;
    F = dp * (dp - 1.0) * (dp - 2.0) * (dp - 3.0);
    const V D4 = X.Derivative(4);
    const V W4 = (alpha * alpha) * ((alpha * alpha) * D4 + (6.0 * beta) * D3) +
                 (4.0 * alpha * gamma + 3.0 * beta * beta) * C + F * (3.0 * V3 - 3.0 * V2 + V1);
    const double delta = legSpeed(T, x, W4, V3.Length() * F * m[3], m[0]);
    const V V4 = (1.0 / F) * (W4 + delta * T);
    P[idx(4)] = P[idx(3)] + V4;
}

template <class S>
bool bezierBlend(typename S::CurvePoint const& start, typename S::CurvePoint const& end,
                 QEL_ListOfDouble const& startMagnitudes, QEL_ListOfDouble const& endMagnitudes,
                 typename S::Vector const& D0, typename S::Vector const& D1, typename S::NurbsPtr& curve)
{
    const int d0 = start.getDerivativeDepth();
    const int d1 = end.getDerivativeDepth();
    // blendEnd fills slots up to 4 at most, so a greater depth would leave points in the middle
    // unset.
    if (d0 < 0 || d1 < 0 || d0 > kMaxBlendDepth || d1 > kMaxBlendDepth)
        return false;
    // blendEnd reads one magnitude per derivative order; surplus entries are ignored.
    if (startMagnitudes.size() < static_cast<std::size_t>(d0) || endMagnitudes.size() < static_cast<std::size_t>(d1))
        return false;
    // The start fills slots 0 to d0 and the end slots p down to d0 + 1, so each slot is set
    // exactly once. Depths 2 and 1 give p = 4, with slots 0, 1, 2 and 4, 3.
    const std::size_t p = static_cast<std::size_t>(d0 + d1 + 1);
    typename S::PointList P;
    P.resize(p + 1);
    double L = D0.Length();
    if (L < kTolerance)
        L = 1.0;
    blendEnd<S>(start, startMagnitudes, D0, L, p, false, P);
    blendEnd<S>(end, endMagnitudes, D1, L, p, true, P);
    return qel_detail::makeBezierCurve<S>(P, nullptr, curve);
}

} // namespace

void QEL_CreationUtils::evalDifferenceVectors(QEL_Curve3dPoint const& start, QEL_Curve3dPoint const& end,
                                              bool project, QEL_3dVector const& direction, QEL_3dVector& D0,
                                              QEL_3dVector& D1)
{
    D0 = end.Position() - start.Position();
    if (project) {
        // A usable direction takes precedence over the tangents and need not have unit length: D0
        // = (3, 4, 5) with direction (0, 0, 2) loses 10 / 4 times the direction and becomes (3, 4,
        // 0).
        if (direction != QEL_3dVector::Unset && direction != QEL_3dVector::Zero) {
            const double dd = direction * direction;
            if (dd > kTolerance)
                D0 -= ((D0 * direction) / dd) * direction;
        } else if (start.getDerivativeDepth() >= 1 && end.getDerivativeDepth() >= 1) {
            // Parallel tangents span no plane, so their nearly zero cross product leaves the chord
            // unprojected.
            const QEL_3dVector n = CrossProduct(start.Derivative(1), end.Derivative(1));
            const double nn = n * n;
            if (nn > kTolerance)
                D0 -= ((D0 * n) / nn) * n;
        }
    }
    D1 = -D0;
}

void QEL_CreationUtils::evalDifferenceVectors(QEL_Curve2dPoint const& start, QEL_Curve2dPoint const& end,
                                              bool /*project*/, QEL_2dVector const& /*direction*/, QEL_2dVector& D0,
                                              QEL_2dVector& D1)
{
    D0 = end.Position() - start.Position();
    D1 = -D0;
}

bool QEL_CreationUtils::createBlendCurve(QEL_Curve3dPoint const& start, QEL_Curve3dPoint const& end,
                                         QEL_ListOfDouble const& startMagnitudes,
                                         QEL_ListOfDouble const& endMagnitudes, QEL_Curve3d_ptr& result, bool project,
                                         QEL_3dVector const& direction)
{
    QEL_3dVector D0, D1;
    // Projection alters only the chord used for scaling, so the curve still meets both original
    // positions.
    evalDifferenceVectors(start, end, project, direction, D0, D1);
    return qel_detail::handOver<QEL_NurbsCurve3d_ptr>(result, [&](QEL_NurbsCurve3d_ptr& curve) {
        return bezierBlend<qel_detail::BlendSpace<3>>(start, end, startMagnitudes, endMagnitudes, D0, D1, curve);
    });
}

bool QEL_CreationUtils::createBlendCurve(QEL_Curve2dPoint const& start, QEL_Curve2dPoint const& end,
                                         QEL_ListOfDouble const& startMagnitudes,
                                         QEL_ListOfDouble const& endMagnitudes, QEL_Curve2d_ptr& result)
{
    QEL_2dVector D0, D1;
    evalDifferenceVectors(start, end, false, QEL_2dVector::Unset, D0, D1);
    return qel_detail::handOver<QEL_NurbsCurve2d_ptr>(result, [&](QEL_NurbsCurve2d_ptr& curve) {
        return bezierBlend<qel_detail::BlendSpace<2>>(start, end, startMagnitudes, endMagnitudes, D0, D1, curve);
    });
}
