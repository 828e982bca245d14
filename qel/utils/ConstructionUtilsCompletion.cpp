// Completion of NURBS curves from their end derivatives, and the restoring of prescribed ends.
#include "qel/utils/ConstructionUtils.h"

#include "qel/fitting/detail/AlignCoefficients.h"
#include "qel/foundation/ListOfNumbers.h"
#include "qel/math/SimpleFunctions.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/nurbs/NurbsCurveBase.h"
#include "qel/utils/detail/HomogeneousPoints.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Fills the free middle control points of a clamped NURBS curve from the points prescribed at its
// two ends, and copies prescribed end points from one curve to another. Completion works on a
// copy: it either blends the points of a Bezier directly, or evaluates the end derivatives, builds
// the smallest curve that matches them with setDerivatives, and raises its degree or inserts knots
// until its layout equals the input's. The curve is written last, after the checks have passed, so
// a false result leaves its control points as they were. After control points are written
// directly, the derivative cache is reset before the curve is used again.
constexpr double kKnotTolerance = 2.220446049250313e-16;

// One end run of setDerivatives: for j = 0 .. k, Q = D_j, then Q = scale(i) Q + coef(j, i) D_i for
// i = j - 1 down to 0, and P_j = final(j) Q, written to index(j). D holds k + 1 blocks.
template <class Scale, class Coef, class Final, class Index>
void writeEndRun(std::size_t k, unsigned int stride, double const* D, double* P, Scale const& scale, Coef const& coef,
                 Final const& final, Index const& index)
{
    std::vector<double> Q(stride);
    for (std::size_t j = 0; j <= k; ++j) {
        double* out = P + index(j) * stride;
        for (unsigned int c = 0; c < stride; ++c)
            Q[c] = D[j * stride + c];
        // Counts down without letting the unsigned index wrap; for j = 0 the body is skipped. D is
        // only read, so later points still see the raw derivatives. With scale h / (p - i) and
        // binomial coefficients, j = 2 gives h*h / (p (p - 1)) D_2 + 2 h / p D_1 + D_0.
        for (std::size_t i = j; i-- > 0;) {
            const double s = scale(i);
            const double e = coef(j, i);
            for (unsigned int c = 0; c < stride; ++c)
                Q[c] = s * Q[c] + e * D[i * stride + c];
        }
        const double f = final(j);
        for (unsigned int c = 0; c < stride; ++c)
            out[c] = f * Q[c];
    }
}

// The end block in the reversed parameter: odd orders negated, in place.
void reverseEndBlock(std::size_t k, unsigned int stride, double* D)
{
    // Run backwards, the parameter brings a factor of -1 with each differentiation, so orders 1,
    // 3, 5 change sign and even orders keep theirs. A second call on the same block would undo the
    // first.
    for (std::size_t j = 1; j <= k; j += 2)
        for (unsigned int c = 0; c < stride; ++c)
            D[j * stride + c] = -D[j * stride + c];
}

// The knot vector of degree p whose inner knots are C's with knots removed, one at a time, until
// it has `count` control points: each time the inner value of smallest multiplicity, then of
// smallest neighbourhood, then the first. False when no inner knot is left to remove.
bool reducedKnotVector(QEL_KnotVector const& knots, std::size_t count, QEL_KnotVector& out)
{
    QEL_ListOfDouble values;
    QEL_ListOfSizeType mults;
    if (!knots.getCompressedKnotVector(values, mults))
        return false;
    const std::size_t p = knots.getDegree();
    std::size_t stored = knots.getKnotCount();
    // Knots are stored without the two superfluous outer ones: degree 3 with 6 control points has
    // 3 - 1 + 6 = 8 knots.
    const std::size_t wanted = p - 1 + count;
    while (stored > wanted) {
        // Index 0 is the domain start and is never a candidate, so it can stand for "none found".
        // The strict comparisons below let the first of equal candidates win.
        std::size_t best = 0;
        for (std::size_t i = 1; i + 1 < values.size(); ++i) {
            if (best == 0 || mults[i] < mults[best] ||
                (mults[i] == mults[best] && values[i + 1] - values[i - 1] < values[best + 1] - values[best - 1]))
                best = i;
        }
        if (best == 0)
            return false;
        // One pass lowers one multiplicity by one, so a double knot needs two passes to vanish.
        // Once a value is gone its neighbours have wider surroundings, which is why the choice is
        // made anew each time.
        if (--mults[best] == 0) {
            values.RemovePosition(best);
            mults.RemovePosition(best);
        }
        --stored;
    }
    out = QEL_KnotVector(p, values, mults);
    // Also catches a request for more control points than the input has, where the loop never
    // runs.
    return out.getDegree() == p && out.getControlPointCount() == count;
}

bool sameKnots(QEL_KnotVector const& a, QEL_KnotVector const& b)
{
    const QEL_Interval domain = b.getDomain();
    // Absolute for domains within [-1, 1] and relative beyond: a domain of [0, 1000] allows about
    // 1.8e-12.
    const double tol = 8.0 * kKnotTolerance * std::max({1.0, std::fabs(domain[0]), std::fabs(domain[1])});
    return a.getControlPointCount() == b.getControlPointCount() && a.isEqual(b, tol);
}

} // namespace

// Bezier case on a span of length h, with p + 1 control points. The start run fills points 0, 1,
// ... upwards and the end run fills p, p - 1, ... downwards; where the two overlap, the end run
// wins. The blocks in derivs[1] come back with their odd orders negated.
void QEL_ConstructionUtils::setDerivatives(std::size_t degree, double h, unsigned int stride,
                                           std::size_t const* derivOrders, double* const* derivs,
                                           double* controlPoints)
{
    if (!derivOrders || !derivs || !derivs[0] || !derivs[1] || !controlPoints || stride == 0 || degree == 0 ||
        derivOrders[0] > degree || derivOrders[1] > degree)
        return;
    const std::size_t p = degree;
    const auto scale = [&](std::size_t i) { return h / static_cast<double>(p - i); };
    const auto binomial = [](std::size_t j, std::size_t i) {
        return static_cast<double>(QEL_SimpleFunctions::getBinomialCoefficient(j, i));
    };
    const auto one = [](std::size_t) { return 1.0; };
    writeEndRun(derivOrders[0], stride, derivs[0], controlPoints, scale, binomial, one,
                [](std::size_t j) { return j; });
    reverseEndBlock(derivOrders[1], stride, derivs[1]);
    writeEndRun(derivOrders[1], stride, derivs[1], controlPoints, scale, binomial, one,
                [&](std::size_t j) { return p - j; });
}

// The same scheme for a general clamped knot vector, with knot-dependent factors in place of h and
// the binomials. Orders must not exceed the degree, or the divisor p - i reaches zero. derivs[1]
// is changed here too.
void QEL_ConstructionUtils::setDerivatives(QEL_KnotVector const& knots, unsigned int stride,
                                           std::size_t const* derivOrders, double* const* derivs,
                                           double* controlPoints)
{
    const std::size_t p = knots.getDegree();
    const std::size_t n = knots.getControlPointCount();
    const std::size_t k0 = derivOrders[0];
    const std::size_t k1 = derivOrders[1];
    // Shared by reference with sigma and final, so it must be refilled for the second end before
    // that run starts. At least one entry keeps data() usable when both orders are 0.
    std::vector<double> f(std::max<std::size_t>(std::max(k0, k1), 1), 0.0);
    const auto scale = [&](std::size_t i) { return 1.0 / static_cast<double>(p - i); };
    const auto sigma = [&](std::size_t j, std::size_t i) {
        return QEL_SimpleFunctions::getSigmaFunction(f.data(), j, j - i);
    };
    const auto final = [&](std::size_t j) {
        return j == 0 ? 1.0 : 1.0 / QEL_SimpleFunctions::getSigmaFunction(f.data(), j, j);
    };
    QEL_AlignUtils::getEndSpanFactors(0, &knots, k0, f.data());
    writeEndRun(k0, stride, derivs[0], controlPoints, scale, sigma, final, [](std::size_t j) { return j; });
    QEL_AlignUtils::getEndSpanFactors(1, &knots, k1, f.data());
    reverseEndBlock(k1, stride, derivs[1]);
    writeEndRun(k1, stride, derivs[1], controlPoints, scale, sigma, final, [&](std::size_t j) { return n - 1 - j; });
}

bool QEL_ConstructionUtils::completeCurveBase(QEL_NurbsCurveBase& C, std::size_t const* endCounts, bool bezierFill)
{
    if (!endCounts || !C.isValid())
        return false;
    const std::size_t n = C.getControlPointCount();
    const std::size_t c0 = endCounts[0];
    const std::size_t c1 = endCounts[1];
    // No free point is left, so there is nothing to do. Testing c0 first keeps n - c0 from
    // wrapping, and no sum of the counts is formed that could overflow.
    if (c0 >= n || c1 >= n - c0)
        return true;
    // With clamped ends, the first m points alone fix the derivatives of order 0 to m - 1 there,
    // and the other way round. Both the evaluation and setDerivatives rest on this.
    if (!C.isClamped(QEL_CURVE_BOTH_ENDS))
        return false;
    const bool rational = C.isRational();
    // A free end point of a rational curve would get the weight 0.
    if (rational && (c0 == 0 || c1 == 0))
        return false;
    const std::size_t p = C.getDegree();
    const unsigned int stride = static_cast<unsigned int>(C.getStride());
    const QEL_Interval domain = C.getDomain();
    double const* original = C.getCP(0);
    std::vector<double> result(original, original + n * stride);
    auto at = [&](std::size_t i) { return result.data() + i * stride; };

    if (bezierFill && C.isBezierCurve() && c0 >= 1 && c1 >= 1) {
        // Number of steps from A, the last prescribed point at the start, to B, the first at the
        // end. For n = 6 and counts 2 and 2 it is 3, with points 2 and 3 free.
        const double g = static_cast<double>(n - c0 - c1 + 1);
        const std::vector<double> A(at(c0 - 1), at(c0 - 1) + stride);
        const std::vector<double> B(at(n - c1), at(n - c1) + stride);
        std::vector<double> E0(stride), E1(stride);
        for (unsigned int c = 0; c < stride; ++c) {
            // Extends the last prescribed leg by g steps. An end with a single point has no leg
            // and borrows the other end's target below.
            if (c0 >= 2)
                E0[c] = A[c] + g * (A[c] - at(c0 - 2)[c]);
            if (c1 >= 2)
                E1[c] = B[c] + g * (B[c] - at(n - c1 + 1)[c]);
        }
        if (c1 == 1)
            E1 = E0;
        if (c0 == 1)
            E0 = E1;
        for (std::size_t i = 1; i + c0 + c1 < n + 1; ++i) {
            const double s = static_cast<double>(i);
            const double r = g - s;
            double* P = at(c0 - 1 + i);
            for (unsigned int c = 0; c < stride; ++c) {
                const double linear = (r * A[c] + s * B[c]) / g;
                // One quarter of a quadratic Bezier with middle point (E0 + E1) / 2 plus three
                // quarters of the chord. For coordinates -3, 0, free, free, 3, 3: E0 = 9 and E1 =
                // 3, so i = 1 gives 0.25 * 3 + 0.75 * 1 = 1.5, and i = 2 gives 2.5.
                P[c] = c0 == 1 && c1 == 1
                           ? linear
                           : 0.25 * (r * r * A[c] + r * s * (E0[c] + E1[c]) + s * s * B[c]) / (g * g) + 0.75 * linear;
            }
        }
    } else {
        // The end derivatives with the free points cleared, so that their content (often the
        // unset value) cannot reach the evaluation.
        QEL_NurbsCurveBase cleared(C);
        std::memset(cleared.getCP(c0), 0, (n - c0 - c1) * stride * sizeof(double));
        cleared.resetDerivativeCache();
        // At least one condition per end, at most p. A count of 0 therefore uses the cleared end
        // point, which puts that end of a non-rational curve at zero.
        const std::size_t m0 = std::max<std::size_t>(std::min(c0, p), 1);
        const std::size_t m1 = std::max<std::size_t>(std::min(c1, p), 1);
        std::vector<double> D0(m0 * stride), D1(m1 * stride);
        if (!cleared.evaluateIntegral(domain[0], D0.data(), m0 - 1, QEL_LIMIT_FROM_BELOW) ||
            !cleared.evaluateIntegral(domain[1], D1.data(), m1 - 1, QEL_LIMIT_FROM_BELOW))
            return false;
        double* const derivs[2] = {D0.data(), D1.data()};
        const std::size_t orders[2] = {m0 - 1, m1 - 1};
        // Degree of a single segment with m0 + m1 control points, one per end condition. Counts 2
        // and 2 give a cubic; if that exceeds p, a spline of degree p with as many points is used
        // instead.
        const std::size_t q = m0 + m1 - 1;
        QEL_NurbsCurveBase fresh(C.getDimension());
        if (q <= p) {
            fresh = QEL_NurbsCurveBase(C.getDimension(), q, m0 + m1, rational);
            if (!fresh.makeClampedUniform(domain) || !fresh.isValid())
                return false;
            setDerivatives(q, domain.getLength(), stride, orders, derivs, fresh.getCP(0));
            fresh.resetDerivativeCache();
            if (q < p && !fresh.raiseDegree(p))
                return false;
        } else {
            QEL_KnotVector reduced;
            // Thinning C's own knots keeps them a subset, so the insertion below can get back to
            // C's knot vector.
            if (!reducedKnotVector(C.getKnotVector(), m0 + m1, reduced))
                return false;
            fresh = QEL_NurbsCurveBase(C.getDimension(), reduced, rational);
            if (!fresh.isValid())
                return false;
            setDerivatives(reduced, stride, orders, derivs, fresh.getCP(0));
            fresh.resetDerivativeCache();
        }
        if (C.getSpanCount() > 1) {
            QEL_ListOfDouble missing;
            if (!C.getKnotVector().includes(fresh.getKnotVector(), missing, kKnotTolerance))
                return false;
            if (missing.size() > 0 && !fresh.insertKnots(missing, kKnotTolerance, true))
                return false;
        }
        // The copy below takes n * stride values, so degree, stride and knots must agree first.
        if (fresh.getDegree() != p || fresh.getStride() != stride || !sameKnots(fresh.getKnotVector(), C.getKnotVector()))
            return false;
        std::memcpy(result.data(), fresh.getCP(0), n * stride * sizeof(double));
        // The honoured prescribed points are reproduced up to rounding: keep them as they were.
        const std::size_t keep0 = std::min(c0, p);
        const std::size_t keep1 = std::min(c1, p);
        std::memcpy(at(0), original, keep0 * stride * sizeof(double));
        std::memcpy(at(n - keep1), original + (n - keep1) * stride, keep1 * stride * sizeof(double));
    }
    if (!qel_detail::isSoundHomogeneous(result.data(), n, stride, rational))
        return false;
    std::memcpy(C.getCP(0), result.data(), n * stride * sizeof(double));
    C.resetDerivativeCache();
    return true;
}

bool QEL_ConstructionUtils::completeCurve(QEL_NurbsCurve2d_ptr curve, std::size_t const* endCounts, bool bezierFill)
{
    // The null test comes first, so base() is not reached through a null handle.
    return !curve.IsNull() && completeCurveBase(curve->base(), endCounts, bezierFill);
}

bool QEL_ConstructionUtils::completeCurve(QEL_NurbsCurve3d_ptr curve, std::size_t const* endCounts, bool bezierFill)
{
    return !curve.IsNull() && completeCurveBase(curve->base(), endCounts, bezierFill);
}

// Copies the first c0 and last c1 control points of S over those of T and leaves the middle of T
// alone. With n = 6 and counts 2 and 1, points 0, 1 and 5 are copied. Two zero counts succeed
// without touching T.
bool QEL_ConstructionUtils::restoreCurveBase(QEL_NurbsCurveBase const& S, QEL_NurbsCurveBase& T,
                                             std::size_t const* endCounts)
{
    if (!endCounts || !T.isCompatible(S, true) || !S.getCP(0) || !T.getCP(0) || S.getStride() != T.getStride())
        return false;
    const std::size_t c0 = endCounts[0];
    const std::size_t c1 = endCounts[1];
    if (c0 == 0 && c1 == 0)
        return true;
    const std::size_t n = T.getControlPointCount();
    const std::size_t stride = T.getStride();
    double* to = T.getCP(0);
    double const* from = S.getCP(0);
    // Compared without a difference that could wrap: counts above n copy everything.
    if (c0 < n && c1 < n - c0) {
        // memmove allows S and T to be the same curve.
        std::memmove(to, from, c0 * stride * sizeof(double));
        std::memmove(to + (n - c1) * stride, from + (n - c1) * stride, c1 * stride * sizeof(double));
    } else {
        std::memmove(to, from, n * stride * sizeof(double));
    }
    T.resetDerivativeCache();
    return true;
}

bool QEL_ConstructionUtils::restoreCurve(QEL_NurbsCurve2d_ptr source, QEL_NurbsCurve2d_ptr target,
                                         std::size_t const* endCounts)
{
    return !source.IsNull() && !target.IsNull() && restoreCurveBase(source->base(), target->base(), endCounts);
}

bool QEL_ConstructionUtils::restoreCurve(QEL_NurbsCurve3d_ptr source, QEL_NurbsCurve3d_ptr target,
                                         std::size_t const* endCounts)
{
    return !source.IsNull() && !target.IsNull() && restoreCurveBase(source->base(), target->base(), endCounts);
}
