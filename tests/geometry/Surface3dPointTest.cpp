/*
 * Checks a surface point record, which holds a position, the partials up to order 4, a derivative
 * depth and a limit side per parameter, against surfaces whose geometry is known in closed form.
 * Most tests sample an analytic surface into a flat array, build a record from it and compare the
 * answers with exact formulas or finite differences. Degenerate normals are tested with small
 * polynomial patches instead, because these give both the record at the origin and the true normal
 * right beside it. The tests run from storage and editing through normals to curvatures, and each
 * builds its own records, so no state passes between them. Tolerances are zero where the
 * arithmetic is exact and otherwise follow the rounding or step error of the reference.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "qel/geometry/Curve2dPoint.h"
#include "qel/geometry/Surface3dPoint.h"
#include "qel/math/Transformation3d.h"
#include "support/AnalyticSurfaces.h"

namespace {

using qel_test::evaluationArray;

constexpr double PI = 3.141592653589793;

// Samples the surface at (u, v) and loads the result into a record. The array dies on return, so
// the tests rely on the record holding its own copy of the values. Both sides default to from
// below, which is also what a copied record starts with, so copies of a default record compare
// equal to it.
template <class S>
QEL_Surface3dPoint recordOf(S const& surface, double u, double v, std::size_t depth = 4,
                            QEL_LimitSide su = QEL_LIMIT_FROM_BELOW, QEL_LimitSide sv = QEL_LIMIT_FROM_BELOW)
{
    const std::vector<double> data = evaluationArray(surface, u, v, depth);
    return QEL_Surface3dPoint(depth, data.data(), su, sv);
}

void expectNear(const QEL_3dVector& a, const QEL_3dVector& b, double tol)
{
    EXPECT_NEAR(a.X(), b.X(), tol);
    EXPECT_NEAR(a.Y(), b.Y(), tol);
    EXPECT_NEAR(a.Z(), b.Z(), tol);
}

void expectNear(const QEL_2dVector& a, const QEL_2dVector& b, double tol)
{
    EXPECT_NEAR(a.X(), b.X(), tol);
    EXPECT_NEAR(a.Y(), b.Y(), tol);
}

// The record of a depth-4 polynomial patch at the origin given its partials there (slot order,
// Su first); the patch itself for the reference normals at nearby points.
struct TaylorPatch {
    // Orders 1 to 4 have 2 + 3 + 4 + 5 = 14 partials. Partial (i, j) sits at tupleOf(i, j) - 1,
    // because slot 0 of the evaluation layout is the position, which is not stored here.
    QEL_3dVector partial[14];

    QEL_Surface3dPoint record(QEL_LimitSide su, QEL_LimitSide sv, std::size_t depth = 4) const
    {
        // 15 slots of three doubles. Slot 0 stays zero and puts the point at the origin, so the
        // partials start at offset 3.
        std::vector<double> data(45, 0.0);
        for (std::size_t s = 0; s < 14; ++s)
            for (std::size_t c = 0; c < 3; ++c)
                data[3 * (s + 1) + c] = partial[s][c];
        return QEL_Surface3dPoint(depth, data.data(), su, sv);
    }
    // The partial (i, j) of the polynomial at (u, v).
    QEL_3dVector at(std::size_t i, std::size_t j, double u, double v) const
    {
        // Differentiates the Taylor sum term by term: the term with partial (a, b) contributes
        // u^(a-i)/(a-i)! * v^(b-j)/(b-j)!. For instance at(1, 0) takes u times Suu from slot (2,
        // 0). The sum starts at order 1, so at(0, 0) is the offset from the origin.
        QEL_3dVector sum = QEL_3dVector::Zero;
        for (std::size_t k = 1; k <= 4; ++k)
            for (std::size_t b = 0; b <= k; ++b) {
                const std::size_t a = k - b;
                // Such a term differentiates to zero. Skipping it also keeps the unsigned
                // differences a - i and b - j from wrapping around.
                if (a < i || b < j)
                    continue;
                // tgamma(n + 1) is n!. pow(0, 0) is 1, so at u = v = 0 exactly the stored partial
                // (i, j) survives.
                const double c = std::pow(u, double(a - i)) / std::tgamma(double(a - i + 1)) *
                                 std::pow(v, double(b - j)) / std::tgamma(double(b - j + 1));
                sum += c * partial[qel_test::tupleOf(a, b) - 1];
            }
        return sum;
    }
    // The direct normal Su x Sv, with no limit taken. It is a usable reference only at offsets
    // where the cross product does not vanish, so callers must step off the degenerate point in a
    // suitable direction.
    QEL_3dVector normalAt(double u, double v) const
    {
        QEL_3dVector n = CrossProduct(at(1, 0, u, v), at(0, 1, u, v));
        n.normalize();
        return n;
    }
};

QEL_3dVector V(double x, double y, double z) { return QEL_3dVector(x, y, z); }

// ---------------------------------------------------------------- the record

TEST(Surface3dPoint, ConstructionDepthsAndDefaults)
{
    // Depth -1 marks a record without data, yet it still carries the frame Su = X, Sv = Y. That is
    // why its normal is Z rather than unset.
    const QEL_Surface3dPoint unset;
    EXPECT_EQ(unset.getDerivativeDepth(), -1);
    EXPECT_EQ(unset.Derivative(1, 0), QEL_3dVector::XAxis);
    EXPECT_EQ(unset.Derivative(0, 1), QEL_3dVector::YAxis);
    EXPECT_EQ(unset.Derivative(2, 2), QEL_3dVector::Zero);
    EXPECT_EQ(unset.getNormal(), QEL_3dVector::ZAxis);

    const QEL_Surface3dPoint zero(0);
    EXPECT_EQ(zero.getDerivativeDepth(), 0);
    EXPECT_EQ(zero.Position(), QEL_3dPoint::Origin);
    // A depth beyond the stored orders is clamped to 4, not rejected.
    EXPECT_EQ(QEL_Surface3dPoint(9).getDerivativeDepth(), 4);

    const QEL_3dPoint p(1, 2, 3);
    EXPECT_EQ(QEL_Surface3dPoint(p).getDerivativeDepth(), 0);
    EXPECT_EQ(QEL_Surface3dPoint(p, V(1, 1, 0), V(0, 1, 1)).getDerivativeDepth(), 1);
    // The second partials are passed in the order Suu, Suv, Svv, so the middle one must come back
    // as (1, 1).
    const QEL_Surface3dPoint two(p, V(1, 1, 0), V(0, 1, 1), V(1, 0, 0), V(2, 0, 0), V(3, 0, 0));
    EXPECT_EQ(two.getDerivativeDepth(), 2);
    EXPECT_EQ(two.Derivative(1, 1), V(2, 0, 0));
    EXPECT_EQ(two.Derivative(3, 0), QEL_3dVector::Zero);
}

TEST(Surface3dPoint, SetDataFollowsTheEvaluationLayoutAndClamps)
{
    // Each value equals its own index, so a misplaced triple shows at once. Suv, for example, is
    // slot 4 and must read (12, 13, 14).
    std::vector<double> data(45);
    for (std::size_t k = 0; k < data.size(); ++k)
        data[k] = double(k);
    QEL_Surface3dPoint r;
    // The requested depth 7 must be cut to 4, since the array ends after the fourth-order
    // partials.
    r.setData(7, data.data(), QEL_LIMIT_FROM_ABOVE, QEL_LIMIT_FROM_BELOW);
    EXPECT_EQ(r.getDerivativeDepth(), 4);
    EXPECT_EQ(r.Position(), QEL_3dPoint(0, 1, 2));
    for (std::size_t k = 1; k <= 4; ++k)
        for (std::size_t j = 0; j <= k; ++j) {
            const double first = 3.0 * double(qel_test::tupleOf(k - j, j));
            EXPECT_EQ(r.Derivative(k - j, j), V(first, first + 1, first + 2));
        }
    EXPECT_EQ(r.getLimitSide(QEL_PARAM_U), QEL_LIMIT_FROM_ABOVE);

    // Depth 1 loads only Su, Sv; the rest stays.
    std::vector<double> small(9, -1.0);
    r.setData(1, small.data(), QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW);
    EXPECT_EQ(r.Derivative(1, 0), V(-1, -1, -1));
    // Suu is slot 3 of the first load, hence 9, 10, 11: a shallower load leaves the deeper
    // partials in place. Code reading above the depth would therefore see values of an earlier
    // point.
    EXPECT_EQ(r.Derivative(2, 0), V(9, 10, 11));

    // Null data: unset, partials kept.
    r.setData(3, nullptr, QEL_LIMIT_FROM_ABOVE, QEL_LIMIT_FROM_ABOVE);
    EXPECT_EQ(r.getDerivativeDepth(), -1);
    EXPECT_EQ(r.Derivative(1, 0), V(-1, -1, -1));
    // The limit sides are taken over even when there is no data.
    EXPECT_EQ(r.getLimitSide(QEL_PARAM_V), QEL_LIMIT_FROM_ABOVE);

    // Orders with no partial: (0, 0) is the position, and the others sum to more than 4.
    for (auto ij : {std::pair<std::size_t, std::size_t>{0, 0}, {3, 2}, {5, 0}, {0, 5}}) {
        // The cast selects the const overload; the call below it uses the one that returns a
        // writable reference.
        EXPECT_EQ(static_cast<const QEL_Surface3dPoint&>(r).Derivative(ij.first, ij.second), QEL_3dVector::Unset);
        QEL_3dVector& scratch = r.Derivative(ij.first, ij.second);
        // From the second pass on this also shows that the (5, 5, 5) written in the pass before
        // does not linger: the scratch vector is unset again on each request.
        EXPECT_EQ(scratch, QEL_3dVector::Unset);
        scratch = V(5, 5, 5); // writes no partial
    }
    EXPECT_EQ(r.Derivative(1, 0), V(-1, -1, -1));

    r.reset();
    EXPECT_EQ(r.getDerivativeDepth(), -1);
    EXPECT_EQ(r.Derivative(1, 0), QEL_3dVector::XAxis);
    EXPECT_EQ(r.Derivative(4, 0), QEL_3dVector::Zero);
}

TEST(Surface3dPoint, EqualityIgnoresPositionAndPartialsAboveTheDepth)
{
    const qel_test::SkewedTorus torus{3, 1, 0.7};
    QEL_Surface3dPoint a = recordOf(torus, 0.3, 0.4, 2, QEL_LIMIT_FROM_ABOVE, QEL_LIMIT_FROM_ABOVE);
    QEL_Surface3dPoint b = a;
    EXPECT_NE(a, b); // the copy starts from sides 0
    EXPECT_EQ(b.getLimitSide(QEL_PARAM_U), QEL_LIMIT_FROM_BELOW);
    // Assignment carries the limit sides over, whereas copy construction does not. The equality
    // below depends on that, because sides take part in the comparison.
    b = a;
    EXPECT_EQ(a, b);
    b.Position() = QEL_3dPoint(9, 9, 9);
    // The record has depth 2, so a third partial does not count. The change to (1, 1) further down
    // lies within the depth and does.
    b.Derivative(3, 0) = V(1, 2, 3);
    EXPECT_EQ(a, b);
    b.Derivative(1, 1) = V(1, 2, 3);
    EXPECT_NE(a, b);
    b = a;
    // The depth itself is compared too, even though the partials that both records still cover are
    // equal.
    b.setDerivativeDepth(1);
    EXPECT_NE(a, b);
}

TEST(Surface3dPoint, EditsMatchTheReparametrisedSurface)
{
    const qel_test::SkewedTorus torus{3, 1, 0.7};
    const double u = 0.3, v = 0.4;
    const QEL_Surface3dPoint original = recordOf(torus, u, v);

    // T(u, v) = S(v, u) has the partials of S with the orders exchanged.
    QEL_Surface3dPoint swapped = original;
    swapped.swapUV();
    for (std::size_t k = 1; k <= 4; ++k)
        for (std::size_t j = 0; j <= k; ++j)
            EXPECT_EQ(swapped.Derivative(k - j, j), original.Derivative(j, k - j));

    // T(u, v) = S(-u, v): partial (i, j) times (-1)^i; S(c u, v): times c^i.
    QEL_Surface3dPoint reverted = original, scaled = original;
    reverted.revert(QEL_PARAM_U);
    // Scaling by a power of two is exact in binary floating point, so the loop can compare without
    // a tolerance. Partial (3, 1), for example, becomes 8 times the original here and changes sign
    // in the reverted record.
    scaled.applyTrafo(QEL_PARAM_U, 2.0);
    for (std::size_t k = 1; k <= 4; ++k)
        for (std::size_t j = 0; j <= k; ++j) {
            const std::size_t i = k - j;
            EXPECT_EQ(reverted.Derivative(i, j), (i % 2 ? -1.0 : 1.0) * original.Derivative(i, j));
            EXPECT_EQ(scaled.Derivative(i, j), std::pow(2.0, double(i)) * original.Derivative(i, j));
        }
    // Reverting twice and swapping twice must each restore the record, sides included, since
    // equality looks at those as well.
    reverted.revert(QEL_PARAM_U);
    EXPECT_EQ(reverted, original);
    swapped.swapUV();
    EXPECT_EQ(swapped, original);

    QEL_Surface3dPoint untouched = original;
    // These edits work on one parameter at a time. BOTH, or a value outside the enumeration,
    // leaves the record as it was.
    untouched.applyTrafo(QEL_PARAM_BOTH, 2.0);
    untouched.revert(static_cast<QEL_ParamDirection>(5));
    EXPECT_EQ(untouched, original);

    QEL_Surface3dPoint unit = original;
    unit.normalize(QEL_PARAM_V);
    EXPECT_NEAR(unit.Derivative(0, 1).Length(), 1.0, 1e-15);
    EXPECT_EQ(unit.Derivative(1, 0), original.Derivative(1, 0));

    // A vanished partial has no direction to normalise, so it must stay zero instead of turning
    // into a division by zero.
    QEL_Surface3dPoint pole(QEL_3dPoint::Origin, QEL_3dVector::Zero, V(0, 1, 0));
    pole.normalize(QEL_PARAM_U);
    EXPECT_EQ(pole.Derivative(1, 0), QEL_3dVector::Zero);

    EXPECT_EQ(original.getTangent(QEL_2dVector(2, -1)), 2.0 * original.Derivative(1, 0) - original.Derivative(0, 1));
    // Without first partials in the depth the tangent is the zero vector, not a combination of
    // whatever partials are stored.
    EXPECT_EQ(QEL_Surface3dPoint(0).getTangent(QEL_2dVector(2, -1)), QEL_3dVector::Zero);
}

TEST(Surface3dPoint, TransformIsTheRecordOfTheMovedSurface)
{
    // Turning the torus about its axis by a is running its chart from theta + a.
    const qel_test::SkewedTorus torus{3, 1, 0.7};
    const double a = 0.9;
    QEL_Surface3dPoint r = recordOf(torus, 0.3, 0.4, 3);
    // A marker that the transformation must leave alone; it is read back unchanged at the end.
    r.Derivative(4, 0) = V(7, 7, 7); // above the depth: not moved
    EXPECT_TRUE(r.transform(QEL_Transformation3d(QEL_3dPoint::Origin, QEL_3dVector::ZAxis, a, 1.0, 0.0)));
    // The angle around the axis is u plus the skew times v, so adding a to u alone turns the point
    // by a.
    const QEL_Surface3dPoint moved = recordOf(torus, 0.3 + a, 0.4, 3);
    EXPECT_NEAR(r.Position().Dist(moved.Position()), 0.0, 1e-14);
    for (std::size_t k = 1; k <= 3; ++k)
        for (std::size_t j = 0; j <= k; ++j)
            expectNear(r.Derivative(k - j, j), moved.Derivative(k - j, j), 1e-13);
    EXPECT_EQ(r.Derivative(4, 0), V(7, 7, 7));

    QEL_Surface3dPoint unset;
    // Moving a record without data counts as success and must not raise its depth.
    EXPECT_TRUE(unset.transform(QEL_Transformation3d(QEL_3dVector(1, 2, 3))));
    EXPECT_EQ(unset.getDerivativeDepth(), -1);
}

TEST(Surface3dPoint, Regularity)
{
    EXPECT_FALSE(QEL_Surface3dPoint(0).isRegular());
    EXPECT_FALSE(QEL_Surface3dPoint(0).isRegular(QEL_PARAM_U));
    // Su is not zero but so short that it counts as vanished. The U and BOTH queries must fail
    // while V still succeeds.
    const QEL_Surface3dPoint pole(QEL_3dPoint::Origin, V(1e-7, 0, 0), V(0, 1, 0));
    EXPECT_FALSE(pole.isRegular(QEL_PARAM_U));
    EXPECT_TRUE(pole.isRegular(QEL_PARAM_V));
    EXPECT_FALSE(pole.isRegular(QEL_PARAM_BOTH));
    EXPECT_FALSE(pole.isRegular());
    // Both partials have a proper length here but are almost parallel: their cross product is only
    // 1e-7 long. Full regularity therefore needs more than two nonzero partials.
    EXPECT_FALSE(QEL_Surface3dPoint(QEL_3dPoint::Origin, V(1, 0, 0), V(1, 1e-7, 0)).isRegular());
    EXPECT_TRUE(QEL_Surface3dPoint(QEL_3dPoint::Origin, V(1, 0, 0), V(1, 1, 0)).isRegular());
}

// ---------------------------------------------------------------- normals

TEST(Surface3dPointNormal, RegularNormalAndDerivativesOfASkewedTorus)
{
    const qel_test::SkewedTorus torus{3, 1, 0.7};
    for (double u : {0.3, 2.0})
        for (double v : {0.4, 2.5, -1.2}) {
            const QEL_Surface3dPoint r = recordOf(torus, u, v);
            double n[3];
            torus.normalPartial(0, 0, u, v, n);
            expectNear(r.getNormal(), QEL_3dVector(n), 1e-14);
            QEL_3dVector nu, nv;
            r.get1stNormalDerivatives(nu, nv);
            double eu[3], ev[3];
            torus.normalPartial(1, 0, u, v, eu);
            torus.normalPartial(0, 1, u, v, ev);
            expectNear(nu, QEL_3dVector(eu), 1e-13);
            expectNear(nv, QEL_3dVector(ev), 1e-13);
            // The directional derivative is linear in the direction, and the direction is not
            // normalised first.
            expectNear(r.getNormalDerivative(QEL_2dVector(2, -3)), 2.0 * nu - 3.0 * nv, 1e-13);

            // Along the parameter curve c(t) = (u, v) + t a + t^2/2 b + t^3/6 c.
            const QEL_2dVector a(0.6, -0.8), b(0.3, 0.5), c(-0.4, 0.2);
            const QEL_Curve2dPoint curve(QEL_2dPoint(u, v), a, b, c);
            ListOfQEL_3dVector out;
            r.getNormalDerivatives(curve, out);
            // The normal itself plus three derivatives, which is all that a cubic curve and a
            // depth-4 record support.
            ASSERT_EQ(out.size(), 4u);
            const auto normalAlong = [&](double t) {
                double p[3];
                torus.normalPartial(0, 0, u + t * a.X() + t * t / 2 * b.X() + t * t * t / 6 * c.X(),
                                    v + t * a.Y() + t * t / 2 * b.Y() + t * t * t / 6 * c.Y(), p);
                return QEL_3dVector(p);
            };
            // Central differences have an error of order h^2, about 1e-6 here. The third
            // difference divides rounding errors by h^3 = 1e-9, so a much smaller step would make
            // it worse; this is also why it gets the loosest tolerance.
            const double h = 1e-3;
            const QEL_3dVector m2 = normalAlong(-2 * h), m1 = normalAlong(-h), z = normalAlong(0), p1 = normalAlong(h),
                               p2 = normalAlong(2 * h);
            expectNear(out[0], z, 1e-14);
            expectNear(out[1], (p1 - m1) / (2 * h), 1e-5);
            expectNear(out[2], (p1 - 2.0 * z + m1) / (h * h), 1e-5);
            expectNear(out[3], (p2 - 2.0 * p1 + 2.0 * m1 - m2) / (2 * h * h * h), 1e-4);
        }
}

TEST(Surface3dPointNormal, PlaneHasConstantNormal)
{
    const QEL_3dVector o = QEL_3dVector::Zero;
    const QEL_Surface3dPoint r(QEL_3dPoint::Origin, V(1, 0, 0), V(0, 1, 0), o, o, o, o, o, o, o);
    EXPECT_EQ(r.getNormal(), QEL_3dVector::ZAxis);
    ListOfQEL_3dVector out;
    r.getNormalDerivatives(QEL_Curve2dPoint(QEL_2dPoint(0, 0), QEL_2dVector(1, 2), QEL_2dVector(3, 4)), out);
    // The curve has two derivatives, so the list holds N, N' and N''. The surface depth of 3 would
    // suffice for exactly that.
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[1], QEL_3dVector::Zero);
    EXPECT_EQ(out[2], QEL_3dVector::Zero);
}

TEST(Surface3dPointNormal, DerivativeCountFollowsBothDepths)
{
    const qel_test::SkewedTorus torus{3, 1, 0.7};
    const QEL_Curve2dPoint c3(QEL_2dPoint(0, 0), QEL_2dVector(1, 0), QEL_2dVector(0, 1), QEL_2dVector(1, 1));
    struct Case {
        std::size_t depth;
        int curveDepth;
        std::size_t expected;
    };
    // The k-th derivative of N needs surface partials of order k + 1 and curve derivatives up to
    // order k. The count is thus the smaller of the surface depth and the curve depth + 1: {3, 3}
    // gives min(3, 4) = 3 and {4, 2} gives min(4, 3) = 3.
    for (const Case& k : {Case{4, 3, 4}, Case{3, 3, 3}, Case{4, 2, 3}, Case{2, 3, 2}, Case{1, 3, 1}, Case{0, 3, 0},
                          Case{4, 0, 1}, Case{4, -1, 0}}) {
        QEL_Curve2dPoint c = c3;
        // Depth -1 stands for a curve without data. It needs reset(), as the cast to an unsigned
        // depth would turn -1 into a huge number.
        if (k.curveDepth < 0)
            c.reset();
        else
            c.setDerivativeDepth(std::size_t(k.curveDepth));
        ListOfQEL_3dVector out;
        // Starts with more entries than any case expects, so the call must replace the list and
        // not append to it or leave a tail.
        out.resize(7);
        recordOf(torus, 0.2, 0.1, k.depth).getNormalDerivatives(c, out);
        EXPECT_EQ(out.size(), k.expected) << k.depth << " " << k.curveDepth;
    }
    QEL_3dVector nu, nv;
    // Nu and Nv need second partials. At depth 1 the answer is zero vectors, not unset ones.
    recordOf(torus, 0.2, 0.1, 1).get1stNormalDerivatives(nu, nv);
    EXPECT_EQ(nu, QEL_3dVector::Zero);
    EXPECT_EQ(recordOf(torus, 0.2, 0.1, 1).getNormalDerivative(QEL_2dVector(1, 1)), QEL_3dVector::Zero);
}

// One fixture per row of the degenerate-normal cases: the limit normal must be the normal of the
// patch itself just beside the point, on the sides given. approach(su, sv) gives the nearby
// parameter offset; a zero reference means the limit does not exist (or there is no normal).
struct DegenerateCase {
    const char* name;
    TaylorPatch patch;
    // Offset direction of the approach for the signs su, sv (+1 from above, -1 from below).
    QEL_2dVector (*approach)(double, double);
    // Set where the limit exists only for opposite sides. In (u + v, uv, 0) the cross product is
    // (0, 0, u - v); it changes sign inside the quadrants where u and v have the same sign, but
    // keeps one sign in the other two.
    bool sameSidesUnset;
    bool everywhereUnset;
};

QEL_2dVector alongU(double su, double) { return QEL_2dVector(su, 0); }
QEL_2dVector alongV(double, double sv) { return QEL_2dVector(0, sv); }
// For rows whose cross product has the factor uv, such as (u, u v^2/2, 0). Moving along one axis
// would leave it zero, so both offsets must be nonzero.
QEL_2dVector diagonal(double su, double sv) { return QEL_2dVector(su, 0.5 * sv); }
QEL_2dVector antidiagonal(double su, double sv) { return QEL_2dVector(su, sv); }

// Slots count from 1 as in the evaluation layout, while the array counts from 0. Slots not named
// keep their value-initialised vector, which the rows take to be zero.
TaylorPatch patchOf(std::initializer_list<std::pair<int, QEL_3dVector>> slots)
{
    TaylorPatch p{};
    for (auto& s : slots)
        p.partial[s.first - 1] = s.second;
    return p;
}

TEST(Surface3dPointNormal, EveryDegenerateRowGivesTheOneSidedLimit)
{
    const QEL_3dVector X(1, 0, 0), Y(0, 1, 0), Z(0, 0, 1);
    // Slots: 1 Su, 2 Sv, 3 Suu, 4 Suv, 5 Svv, 6 Suuu, 7 Suuv, 8 Suvv, 9 Svvv.
    const DegenerateCase cases[] = {
        {"1: (u + v, uv, 0)", patchOf({{1, X}, {2, X}, {4, Y}}), antidiagonal, true, false},
        {"2: (u, v^2/2, u^2/2)", patchOf({{1, X}, {5, Y}, {3, Z}}), alongV, false, false},
        {"3: (u, uv, 0)", patchOf({{1, X}, {4, Y}}), alongU, false, false},
        {"4: (u, v^3/6, 0)", patchOf({{1, X}, {9, Y}}), alongV, false, false},
        {"5: (u, u v^2/2, 0)", patchOf({{1, X}, {8, Y}}), diagonal, false, false},
        {"6: (u, 0, 0)", patchOf({{1, X}}), alongU, false, true},
        {"7: (u^2/2, v^2/2, 0)", patchOf({{3, X}, {5, Y}}), diagonal, false, false},
        {"8: (u^2/2, v, 0)", patchOf({{3, X}, {2, Y}}), alongU, false, false},
        {"9: (uv, v, 0)", patchOf({{4, X}, {2, Y}}), alongV, false, false},
        {"10: (u^3/6, v, 0)", patchOf({{6, X}, {2, Y}}), alongU, false, false},
        {"11: (u^2 v/2, v, 0)", patchOf({{7, X}, {2, Y}}), diagonal, false, false},
        {"12: (0, v, 0)", patchOf({{2, Y}}), alongV, false, true},
    };
    for (const DegenerateCase& c : cases)
        for (QEL_LimitSide su : {QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_ABOVE})
            for (QEL_LimitSide sv : {QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_ABOVE}) {
                SCOPED_TRACE(testing::Message() << c.name << " sides " << su << sv);
                // In row 3, for example, Su = (1, v, 0) and Sv = (0, u, 0), so Su x Sv = (0, 0,
                // u): the limit must be +Z from above in u and -Z from below, whatever the side in
                // v.
                const QEL_3dVector n = c.patch.record(su, sv).getNormal();
                if (c.everywhereUnset || (c.sameSidesUnset && su == sv)) {
                    EXPECT_EQ(n, QEL_3dVector::Unset);
                    continue;
                }
                const QEL_2dVector d = c.approach(su == QEL_LIMIT_FROM_ABOVE ? 1.0 : -1.0,
                                                  sv == QEL_LIMIT_FROM_ABOVE ? 1.0 : -1.0);
                // Small enough that the normal beside the point differs from its limit by about h,
                // well inside the tolerance of 1e-5.
                const double h = 1e-6;
                expectNear(n, c.patch.normalAt(h * d.X(), h * d.Y()), 1e-5);
            }
}

TEST(Surface3dPointNormal, PartialsAboveTheDepthDoNotEnterTheLimitNormal)
{
    // Sv, Svv, Suv vanish; only a stale Svvv from a deeper load would give a normal.
    const TaylorPatch p = patchOf({{1, V(1, 0, 0)}, {9, V(0, 1, 0)}});
    // Sv grows like v^2/2 times Y, so Su x Sv points along +Z on both sides of v = 0 and the limit
    // exists.
    QEL_Surface3dPoint r = p.record(QEL_LIMIT_FROM_ABOVE, QEL_LIMIT_FROM_ABOVE, 4);
    EXPECT_EQ(r.getNormal(), QEL_3dVector::ZAxis);
    // Only the depth changes, yet the normal must become unset, and with it the normal derivatives
    // must fall back to zero.
    r.setDerivativeDepth(2);
    EXPECT_EQ(r.getNormal(), QEL_3dVector::Unset);
    QEL_3dVector nu, nv;
    r.get1stNormalDerivatives(nu, nv);
    EXPECT_EQ(nu, QEL_3dVector::Zero);
    EXPECT_EQ(nv, QEL_3dVector::Zero);
}

TEST(Surface3dPointNormal, SpherePoleFromBothSides)
{
    const qel_test::Sphere sphere{2.0};
    const double u = 0.7;
    // v = pi/2 is the north pole; beyond it the chart runs on over the pole, its normal inwards.
    for (QEL_LimitSide side : {QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_ABOVE}) {
        SCOPED_TRACE(side);
        const double s = side == QEL_LIMIT_FROM_ABOVE ? 1.0 : -1.0;
        // cos(PI / 2) is about 6e-17 in doubles, so Su is tiny rather than exactly zero. It has to
        // count as vanished for the limit in v to be used.
        const QEL_Surface3dPoint pole = recordOf(sphere, u, PI / 2, 4, QEL_LIMIT_FROM_BELOW, side);
        expectNear(pole.getNormal(), V(0, 0, -s), 1e-15);
        // Beside the pole the regular normal is -s times the outward one.
        const double h = 1e-5;
        // At this distance the partials still give a regular normal, tilted from the axis by about
        // 1e-5.
        const QEL_Surface3dPoint near = recordOf(sphere, u, PI / 2 + s * h, 2);
        expectNear(near.getNormal(), pole.getNormal(), 1e-4);
        // N(u, v) = -s (cos u cos v, sin u cos v, sin v): Nu = 0 at the pole, Nv = s (cos u, sin u, 0).
        QEL_3dVector nu, nv;
        pole.get1stNormalDerivatives(nu, nv);
        expectNear(nu, QEL_3dVector::Zero, 1e-15);
        expectNear(nv, V(s * std::cos(u), s * std::sin(u), 0), 1e-15);
    }
}

// ---------------------------------------------------------------- curvatures

TEST(Surface3dPointCurvature, PlaneIsFlat)
{
    const qel_test::PlanePatch plane{{1, 2, 3}, {1, 0.5, 0}, {0.3, 1, 0.2}};
    const QEL_Surface3dPoint r = recordOf(plane, 0.4, -0.2, 3);
    EXPECT_EQ(r.getGaussianCurvature(), 0.0);
    EXPECT_EQ(r.getMeanCurvature(), 0.0);
    // Flat and parabolic exclude each other: K = 0 alone does not make a point parabolic, the mean
    // curvature must be nonzero as well.
    EXPECT_TRUE(r.isFlat());
    EXPECT_FALSE(r.isParabolic());
    EXPECT_FALSE(r.isElliptic());
    EXPECT_FALSE(r.isHyperbolic());
    EXPECT_TRUE(r.isUmbilic());
    EXPECT_TRUE(r.isCubicFlat());
    double k1, k2;
    QEL_2dVector d1, d2;
    r.getPrincipalCurvaturesAndDirections(k1, d1, k2, d2);
    EXPECT_EQ(k1, 0.0);
    EXPECT_EQ(k2, 0.0);
    // With equal principal curvatures every direction is principal, so a fixed choice is expected:
    // d1 along u and d2 perpendicular to it.
    EXPECT_EQ(d1, QEL_2dVector(1, 0));
    // (-F, E) normalised: orthogonal to Su in the surface.
    const QEL_3dVector a(1, 0.5, 0), b(0.3, 1, 0.2);
    EXPECT_NEAR(d2.Length(), 1.0, 1e-15);
    // Here E = 1.25 and F = 0.8, so d2 is along (-0.8, 1.25) and the product with Su is -0.8 *
    // 1.25 + 1.25 * 0.8 = 0.
    EXPECT_NEAR(a * (d2.X() * a + d2.Y() * b), 0.0, 1e-15);
    EXPECT_EQ(r.getNormalCurvature(QEL_2dVector(1, 1)), 0.0);
}

TEST(Surface3dPointCurvature, SphereIsUmbilicWithCurvatureOneOverRadius)
{
    const double radius = 2.0;
    const qel_test::Sphere sphere{radius};
    for (double v : {0.2, -1.0, 1.4}) {
        const QEL_Surface3dPoint r = recordOf(sphere, 0.9, v, 3);
        // The chart's normal points outwards: the surface bends away from it.
        EXPECT_NEAR(r.getGaussianCurvature(), 1 / (radius * radius), 1e-14);
        EXPECT_NEAR(r.getMeanCurvature(), -1 / radius, 1e-14);
        EXPECT_TRUE(r.isElliptic());
        EXPECT_TRUE(r.isUmbilic());
        double k1, k2;
        r.getPrincipalCurvatures(k1, k2);
        // The principal curvatures come from the square root of H^2 - K, which is zero on a
        // sphere. A rounding error of 1e-16 under the root grows to 1e-8, hence the wider
        // tolerance than for K and H.
        EXPECT_NEAR(k1, -1 / radius, 1e-7);
        EXPECT_NEAR(k2, -1 / radius, 1e-7);
        EXPECT_NEAR(r.getNormalCurvature(QEL_2dVector(0.3, -2)), -1 / radius, 1e-14);
        EXPECT_NEAR(r.getNormalCurvature(QEL_AXIS_X), -1 / radius, 1e-14);
        // Scaled by the signed curvature, the outward normal turns into a vector towards the
        // centre.
        expectNear(r.getCurvatureVector(QEL_2dVector(1, 1)), (-1 / radius) * r.getNormal(), 1e-14);
        // The mean curvature is constant.
        EXPECT_NEAR(r.getMeanCurvatureGradientLength(), 0.0, 1e-7);
    }
}

TEST(Surface3dPointCurvature, CylinderIsParabolic)
{
    const double radius = 0.5;
    const QEL_Surface3dPoint r = recordOf(qel_test::Cylinder{radius}, 1.1, 3.0, 3);
    EXPECT_EQ(r.getGaussianCurvature(), 0.0);
    EXPECT_NEAR(r.getMeanCurvature(), -1 / (2 * radius), 1e-14);
    EXPECT_TRUE(r.isParabolic());
    EXPECT_FALSE(r.isFlat());
    EXPECT_FALSE(r.isUmbilic());
    double k1, k2;
    QEL_2dVector d1, d2;
    r.getPrincipalCurvaturesAndDirections(k1, d1, k2, d2);
    // The smaller value is expected first: -2 around the cylinder, then 0 along its axis.
    EXPECT_NEAR(k1, -1 / radius, 1e-14);
    EXPECT_NEAR(k2, 0.0, 1e-14);
    expectNear(d1, QEL_2dVector(1, 0), 1e-14);
    expectNear(d2, QEL_2dVector(0, 1), 1e-14);
    EXPECT_NEAR(r.getNormalCurvature(QEL_2dVector(0, 1)), 0.0, 1e-15);
}

TEST(Surface3dPointCurvature, SaddleMatchesTheMongeFormulas)
{
    const qel_test::Saddle saddle;
    {
        const QEL_Surface3dPoint r = recordOf(saddle, 0, 0, 2);
        EXPECT_EQ(r.getGaussianCurvature(), -1.0);
        EXPECT_EQ(r.getMeanCurvature(), 0.0);
        EXPECT_TRUE(r.isHyperbolic());
        double k1, k2;
        QEL_2dVector d1, d2;
        r.getPrincipalCurvaturesAndDirections(k1, d1, k2, d2);
        // At the origin only Suv bends the surface. Along (s, s) the second form is 2 * s * s = 1,
        // and along (s, -s) it is -1, which gives the two curvatures and their directions.
        EXPECT_EQ(k1, -1.0);
        EXPECT_EQ(k2, 1.0);
        const double s = 1 / std::sqrt(2.0);
        expectNear(d1, QEL_2dVector(s, -s), 1e-15);
        expectNear(d2, QEL_2dVector(s, s), 1e-15);
        EXPECT_EQ(r.getNormalCurvature(QEL_AXIS_Z), QEL_UNSET); // the z axis projects to nothing
    }
    for (double u : {0.5, -1.3})
        for (double v : {0.2, 2.0}) {
            const QEL_Surface3dPoint r = recordOf(saddle, u, v, 3);
            // Equals E G - F^2 of the graph z = uv. At (0.5, 0.2) it is 1.29, so K = -1 / 1.6641,
            // about -0.601.
            const double w = 1 + u * u + v * v;
            EXPECT_NEAR(r.getGaussianCurvature(), -1 / (w * w), 1e-15);
            EXPECT_NEAR(r.getMeanCurvature(), -u * v / std::pow(w, 1.5), 1e-15);
            double k1, k2;
            QEL_2dVector d1, d2;
            r.getPrincipalCurvaturesAndDirections(k1, d1, k2, d2);
            ASSERT_NE(d1, QEL_2dVector::Unset);
            ASSERT_NE(d2, QEL_2dVector::Unset);
            // Principal directions: II(d) = k I(d), and they are conjugate and orthogonal.
            for (auto kd : {std::make_pair(k1, d1), std::make_pair(k2, d2)})
                EXPECT_NEAR(r.getNormalCurvature(kd.second), kd.first, 1e-13);
            // Principal directions are perpendicular in space, not in the parameter plane, so the
            // tangents are compared and not d1 and d2 themselves.
            EXPECT_NEAR(r.getTangent(d1) * r.getTangent(d2), 0.0, 1e-13);
        }
}

TEST(Surface3dPointCurvature, SkewedTorusCurvaturesAndDirections)
{
    const double R = 3, rr = 1;
    for (double s : {0.0, 0.7, -2.5}) {
        const qel_test::SkewedTorus torus{R, rr, s};
        for (double phi : {0.3, 2.0, 3.5, -1.0}) {
            SCOPED_TRACE(testing::Message() << "s " << s << " phi " << phi);
            // Cancels the skew, so the point lies at angle 0.4 around the axis for each s and phi.
            // Only the chart changes with s, and the curvatures must not notice.
            const QEL_Surface3dPoint r = recordOf(torus, 0.4 - s * phi, phi, 3);
            const double c = std::cos(phi);
            // With the outward normal: -1/r across the tube, -cos(phi)/(R + r cos(phi)) around it.
            const double kTube = -1 / rr, kRing = -c / (R + rr * c);
            EXPECT_NEAR(r.getGaussianCurvature(), kTube * kRing, 1e-13);
            EXPECT_NEAR(r.getMeanCurvature(), (kTube + kRing) / 2, 1e-13);
            // kTube is negative, so K has the sign of cos(phi): the outer half of the torus is
            // elliptic and the inner half hyperbolic. The four angles cover both.
            EXPECT_EQ(r.isElliptic(), c > 0);
            EXPECT_EQ(r.isHyperbolic(), c < 0);
            double k1, k2;
            QEL_2dVector d1, d2;
            r.getPrincipalCurvaturesAndDirections(k1, d1, k2, d2);
            // kTube = -1 lies below kRing, which stays between -1/4 and 1/2 for these radii, so
            // the tube direction is always the first one.
            EXPECT_NEAR(k1, kTube, 1e-13);
            EXPECT_NEAR(k2, kRing, 1e-13);
            // Around the ring is d/du = d/dtheta; across the tube d/dphi = d/dv - s d/du.
            // d1 has a non-negative first component (up to rounding when it is 0), d2 lies
            // counterclockwise of it.
            QEL_2dVector tube(-s, 1);
            tube.normalize();
            ASSERT_NE(d1, QEL_2dVector::Unset);
            ASSERT_NE(d2, QEL_2dVector::Unset);
            // Tests parallelism without fixing the sign. For s = 0.7 the tube vector has a
            // negative first component, so d1 is its opposite, about (0.573, -0.819).
            EXPECT_NEAR(CrossProduct(d1, tube), 0.0, 1e-12);
            EXPECT_NEAR(d1.Length(), 1.0, 1e-15);
            EXPECT_GE(d1.X(), -1e-15);
            EXPECT_NEAR(d2.Y(), 0.0, 1e-12);
            // The sign of d2 follows from its counterclockwise position: (1, 0) for s = 0.7, but
            // (-1, 0) for s = -2.5.
            EXPECT_NEAR(std::fabs(d2.X()), 1.0, 1e-12);
            EXPECT_GT(CrossProduct(d1, d2), 0.0);

            // Euler: the normal curvature at angle a from the ring direction.
            const QEL_2dVector w(0.3, -0.9);
            double ring[3], across[3];
            // Tangents of the unskewed chart at the same point, around the ring and across the
            // tube. They are perpendicular, as Euler's formula needs.
            torus.torus(1, 0, 0.4, phi, ring);
            torus.torus(0, 1, 0.4, phi, across);
            const QEL_3dVector t = r.getTangent(w);
            QEL_3dVector e1(ring), e2(across);
            e1.normalize();
            e2.normalize();
            // The angle has to be measured between tangents in space, since the components of w
            // refer to a skewed, unscaled parameter basis.
            const double ca = (t * e1) / t.Length(), sa = (t * e2) / t.Length();
            EXPECT_NEAR(r.getNormalCurvature(w), kRing * ca * ca + kTube * sa * sa, 1e-13);
            expectNear(r.getCurvatureVector(w), r.getNormalCurvature(w) * r.getNormal(), 1e-13);

            // The mean curvature varies with phi only: |grad H| = |dH/dphi| / r.
            const double dH = -0.5 * (R * std::sin(phi)) / ((R + rr * c) * (R + rr * c));
            EXPECT_NEAR(r.getMeanCurvatureGradientLength(), std::fabs(dH) / rr, 1e-12);
        }
    }
}

TEST(Surface3dPointCurvature, ShallowOrDegenerateRecordsGiveUnset)
{
    const qel_test::SkewedTorus torus{3, 1, 0.7};
    const QEL_Surface3dPoint one = recordOf(torus, 0.3, 0.4, 1);
    EXPECT_EQ(one.getGaussianCurvature(), QEL_UNSET);
    EXPECT_EQ(one.getMeanCurvature(), QEL_UNSET);
    EXPECT_EQ(one.getNormalCurvature(QEL_2dVector(1, 0)), QEL_UNSET);
    EXPECT_EQ(one.getCurvatureVector(QEL_2dVector(1, 0)), QEL_3dVector::Unset);
    double k1, k2;
    QEL_2dVector d1, d2;
    one.getPrincipalCurvaturesAndDirections(k1, d1, k2, d2);
    EXPECT_EQ(k1, QEL_UNSET);
    EXPECT_EQ(d2, QEL_2dVector::Unset);
    // The predicates must answer false when the curvatures are missing; the unset value must not
    // slip through their comparisons as an ordinary number.
    for (bool b : {one.isElliptic(), one.isHyperbolic(), one.isParabolic(), one.isFlat(), one.isUmbilic(),
                   one.isCubicElliptic(), one.isCubicHyperbolic(), one.isCubicParabolicHyperbolic()})
        EXPECT_FALSE(b);

    // Second partials suffice for the curvatures, but these quantities also need third partials
    // within the depth.
    const QEL_Surface3dPoint two = recordOf(torus, 0.3, 0.4, 2);
    EXPECT_EQ(two.getDistortion(), QEL_UNSET);
    EXPECT_EQ(two.getMeanExpansion(), QEL_UNSET);
    EXPECT_EQ(two.getMeanCurvatureGradientLength(), QEL_UNSET);
    EXPECT_FALSE(two.isCubicHyperbolic());
    EXPECT_FALSE(two.isCubicElliptic());

    // A pole: the first form is degenerate.
    const QEL_Surface3dPoint pole = recordOf(qel_test::Sphere{1.0}, 0.2, PI / 2, 3);
    EXPECT_EQ(pole.getGaussianCurvature(), QEL_UNSET);
    EXPECT_EQ(pole.getCurvatureVector(QEL_2dVector(0, 1)), QEL_3dVector::Unset);
    EXPECT_EQ(pole.getDistortion(), QEL_UNSET);
    EXPECT_EQ(pole.getNormalCurvature(QEL_2dVector(1, 0)), QEL_UNSET);

    // The record is regular and deep enough, so it is the direction that makes the result unset,
    // both for the named no-axis value and for values outside the axes.
    EXPECT_EQ(two.getNormalCurvature(QEL_AXIS_NONE), QEL_UNSET);
    EXPECT_EQ(two.getNormalCurvature(static_cast<QEL_Direction>(3)), QEL_UNSET);
    EXPECT_EQ(two.getNormalCurvature(static_cast<QEL_Direction>(-7)), QEL_UNSET);
}

TEST(Surface3dPointCurvature, CubicQuantities)
{
    // The mean curvature of a cylinder is constant.
    const QEL_Surface3dPoint cyl = recordOf(qel_test::Cylinder{0.5}, 0.3, 0.0, 3);
    EXPECT_NEAR(cyl.getMeanCurvatureGradientLength(), 0.0, 1e-14);
    const QEL_Surface3dPoint plane = recordOf(qel_test::PlanePatch{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, 0, 0, 3);
    EXPECT_EQ(plane.getDistortion(), 0.0);
    EXPECT_EQ(plane.getMeanExpansion(), 0.0);
    // With all cubic terms zero the plane belongs to neither of these classes, although the plane
    // above does count as cubic flat.
    EXPECT_FALSE(plane.isCubicParabolicHyperbolic());
    EXPECT_FALSE(plane.isCubicParabolic());
    double e1, e2;
    plane.getPrincipalExpansions(e1, e2);
    EXPECT_EQ(e1, 0.0);
    EXPECT_EQ(e2, 0.0);
    // A depth-2 record still answers isCubicFlat from its stored third partials.
    EXPECT_TRUE(recordOf(qel_test::Saddle{}, 0.3, 0.2, 2).isCubicFlat() ==
                recordOf(qel_test::Saddle{}, 0.3, 0.2, 3).isCubicFlat());
}

} // namespace
