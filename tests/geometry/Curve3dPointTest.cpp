/*
 * Checks a curve point record (a position, up to four derivatives, a depth and a limit side)
 * against values that can be worked out by hand. Small builders turn the analytic derivatives of a
 * helix, an asymmetric curve and a cusp into records, and the tests read curvature, torsion,
 * directions and parameter changes from them. Where no closed form is handy, records taken just
 * before and just after the same parameter supply a difference quotient. Record equality ignores
 * the position, so positions are compared separately. Copy construction resets the limit side
 * while assignment keeps it, so a reference record that must keep its side is assigned.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "qel/geometry/Curve3dPoint.h"
#include "qel/math/Transformation3d.h"

namespace {

constexpr double PI = 3.141592653589793;

// Packs position and derivatives row by row, so component c of order k lands at 3 * k + c. All
// five rows are handed over whatever the depth is, so records that differ only in depth carry the
// same numbers.
QEL_Curve3dPoint record(const QEL_3dVector (&d)[5], int depth = 4)
{
    double data[15];
    for (int k = 0; k < 5; ++k)
        for (int c = 0; c < 3; ++c)
            data[3 * k + c] = d[k][static_cast<size_t>(c)];
    return QEL_Curve3dPoint(static_cast<size_t>(depth), data, QEL_LIMIT_FROM_ABOVE);
}

// Helix (a cos t, a sin t, b t); b = 0 is the circle of radius a.
QEL_Curve3dPoint helix(double a, double b, double t, int depth = 4)
{
    const double c = std::cos(t), s = std::sin(t);
    // The circular part repeats with period four under differentiation, so the fourth derivative
    // equals the position without its height. The height b t is linear and drops out from the
    // second derivative on.
    const QEL_3dVector d[5] = {{a * c, a * s, b * t}, {-a * s, a * c, b}, {-a * c, -a * s, 0}, {a * s, -a * c, 0},
                               {a * c, a * s, 0}};
    return record(d, depth);
}

// A curve with no symmetry: (cos t + t^2, sin 2t, e^(t/2)).
QEL_Curve3dPoint general(double t, int depth = 4)
{
    const double e = std::exp(t / 2);
    const QEL_3dVector d[5] = {{std::cos(t) + t * t, std::sin(2 * t), e},
                               {-std::sin(t) + 2 * t, 2 * std::cos(2 * t), 0.5 * e},
                               {-std::cos(t) + 2, -4 * std::sin(2 * t), 0.25 * e},
                               {std::sin(t), -8 * std::cos(2 * t), 0.125 * e},
                               {std::cos(t), 16 * std::sin(2 * t), 0.0625 * e}};
    return record(d, depth);
}

// The cusp (t^2, t^3, 0).
QEL_Curve3dPoint cusp(double t, QEL_LimitSide side = QEL_LIMIT_FROM_ABOVE)
{
    const QEL_3dVector d[5] = {{t * t, t * t * t, 0}, {2 * t, 3 * t * t, 0}, {2, 6 * t, 0}, {0, 6, 0}, {0, 0, 0}};
    QEL_Curve3dPoint r = record(d);
    // record() builds the point as seen from above; the side matters at t = 0, where the first
    // derivative vanishes and the direction depends on it.
    r.setLimitSide(side);
    return r;
}

// Compares component by component, so tol bounds the error of a single coordinate, not the length
// of the difference.
void expectNear(const QEL_3dVector& actual, const QEL_3dVector& expected, double tol, const char* what)
{
    for (size_t c = 0; c < 3; ++c)
        EXPECT_NEAR(actual[c], expected[c], tol) << what << " component " << c;
}

} // namespace

TEST(Curve3dPoint, ClosedFormsOnCircleHelixCuspAndLine)
{
    struct Case {
        const char* name;
        QEL_Curve3dPoint point;
        double curvature, curvature1, torsion;
        QEL_3dVector normal;
    };
    const double a = 2.0, b = 0.5, t = 0.7;
    // With a = 2 and b = 0.5 this is 4.25, so the helix has curvature 2 / 4.25 = 0.4706 and
    // torsion 0.5 / 4.25 = 0.1176. At b = 0 the same formula gives the circle's 1 / a.
    const double h = a * a + b * b;
    // Circle and helix share this normal: it points straight at the axis and has no z part,
    // however steep the helix is.
    const QEL_3dVector inwards(-std::cos(t), -std::sin(t), 0);
    // Cusp at t = 1: kappa = 6 / (t (4 + 9 t^2)^1.5), kappa' = -6 (4 + 36 t^2) / (t^2 (4 + 9 t^2)^2.5).
    const Case cases[] = {
        {"circle", helix(a, 0, t), 1 / a, 0.0, 0.0, inwards},
        {"helix", helix(a, b, t), a / h, 0.0, b / h, inwards},
        {"cusp", cusp(1.0), 6 / std::pow(13.0, 1.5), -240 / std::pow(13.0, 2.5), 0.0,
         QEL_3dVector(-3, 2, 0) * (1 / std::sqrt(13.0))},
    };
    // For the cusp at t = 1 the derivatives are (2, 3) and (2, 6), whose cross product is 12 - 6 =
    // 6, hence 6 / 13^1.5. The normal (-3, 2) / sqrt(13) is the tangent turned to the side the
    // curve bends to.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(c.point.getCurvature(), c.curvature, 1e-14);
        // The derivative is taken by the curve's own parameter, not by arc length; the cusp's -240
        // / 13^2.5 is the plain t derivative of its curvature.
        EXPECT_NEAR(c.point.getCurvatureDerivative(1), c.curvature1, 1e-13);
        EXPECT_NEAR(c.point.getTorsion(), c.torsion, 1e-14);
        expectNear(c.point.getPrincipalNormal(), c.normal, 1e-14, "normal");
        expectNear(c.point.getCurvatureVector(), c.curvature * c.normal, 1e-14, "curvature vector");
        const QEL_3dVector R = c.point.getRadiusVector();
        // The radius vector leads from the point to the centre of curvature, so its length is 1 /
        // curvature: 2 for the circle and about 7.8 for the cusp.
        expectNear(R, (1 / c.curvature) * c.normal, 1e-12, "radius vector");
        // The normal is orthogonal to the tangent and of unit length.
        EXPECT_NEAR(c.point.getPrincipalNormal() * c.point.Derivative(1), 0.0, 1e-14);
    }

    // Constant curvature and torsion of the helix: all their derivatives vanish.
    const QEL_Curve3dPoint hx = helix(a, b, t);
    EXPECT_NEAR(hx.getCurvatureDerivative(2), 0.0, 1e-14);
    EXPECT_NEAR(hx.getTorsionDerivative(1), 0.0, 1e-14);
    // The principal normal turns with the angle: N' = (sin t, -cos t, 0).
    expectNear(hx.getPrincipalNormalDerivative(1), QEL_3dVector(std::sin(t), -std::cos(t), 0), 1e-14, "N'");
    // Differentiating the normal twice along the angle gives back its negative, here (cos t, sin
    // t, 0).
    expectNear(hx.getPrincipalNormalDerivative(2), -1.0 * inwards, 1e-14, "N''");

    // A straight line has curvature exactly 0 but no principal normal. Quantities that need that
    // direction or divide by the curvature are unset, and so is the curvature's derivative,
    // because the length of a vector has no derivative where the vector is zero.
    const QEL_3dVector line[5] = {{1, 0, 0}, {2, 3, -1}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
    const QEL_Curve3dPoint straight = record(line);
    EXPECT_EQ(straight.getCurvature(), 0.0);
    EXPECT_EQ(straight.getCurvatureDerivative(1), QEL_UNSET);
    EXPECT_EQ(straight.getPrincipalNormal(), QEL_3dVector::Unset);
    EXPECT_EQ(straight.getRadiusVector(), QEL_3dVector::Unset);
    EXPECT_EQ(straight.getRadiusVectorDerivative(1), QEL_3dVector::Unset);
    EXPECT_EQ(straight.getTorsion(), QEL_UNSET);
}

// The order a quantity can reach follows from the derivatives it consumes. The k-th derivative of
// the curvature vector needs depth k + 2 and that of the torsion needs depth k + 3, so at depth 4
// they end at orders 2 and 1. Anything beyond is reported as unset and not computed from stored
// numbers that the depth does not cover.
TEST(Curve3dPoint, DepthLimitsTheQuantities)
{
    EXPECT_EQ(helix(1, 1, 0, 1).getCurvatureVector(), QEL_3dVector::Unset);
    EXPECT_EQ(helix(1, 1, 0, 1).getCurvature(), QEL_UNSET);
    EXPECT_NE(helix(1, 1, 0, 2).getCurvature(), QEL_UNSET);
    EXPECT_EQ(helix(1, 1, 0, 2).getCurvatureDerivative(1), QEL_UNSET);
    EXPECT_EQ(helix(1, 1, 0, 2).getTorsion(), QEL_UNSET);
    EXPECT_NE(helix(1, 1, 0, 3).getTorsion(), QEL_UNSET);
    EXPECT_EQ(helix(1, 1, 0, 3).getTorsionDerivative(1), QEL_UNSET);
    EXPECT_EQ(helix(1, 1, 0, 3).getCurvatureVectorDerivative(2), QEL_3dVector::Unset);
    EXPECT_EQ(helix(1, 1, 0).getCurvatureVectorDerivative(3), QEL_3dVector::Unset);
    EXPECT_EQ(helix(1, 1, 0).getTorsionDerivative(2), QEL_UNSET);
    // Depth alone is not enough: this record reaches order 4, but with a zero first derivative
    // there is no curvature to speak of.
    EXPECT_EQ(cusp(0.0).getCurvatureVector(), QEL_3dVector::Unset) << "singular d1";
}

// Each derivative form against a central difference of the form one order below.
TEST(Curve3dPoint, DerivativeFormsMatchFiniteDifferences)
{
    // A central difference is off by a multiple of h^2, about 1e-10, plus rounding of about 1e-16
    // / h = 1e-11. The tolerance stays well above both, so a failure points at a formula and not
    // at the step.
    const double t = 0.35, h = 1e-5, tol = 1e-6;
    const QEL_Curve3dPoint p = general(t), lo = general(t - h), hi = general(t + h);
    using VectorQuantity = std::function<QEL_3dVector(const QEL_Curve3dPoint&, size_t)>;
    const struct {
        const char* name;
        VectorQuantity q;
    } vectors[] = {
        {"K", [](const QEL_Curve3dPoint& r, size_t k) { return r.getCurvatureVectorDerivative(k); }},
        {"N", [](const QEL_Curve3dPoint& r, size_t k) { return r.getPrincipalNormalDerivative(k); }},
        {"R", [](const QEL_Curve3dPoint& r, size_t k) { return r.getRadiusVectorDerivative(k); }},
        {"T", [](const QEL_Curve3dPoint& r, size_t k) {
             // The list is indexed by order: entry 0 is the unit tangent and entry k its k-th
             // derivative.
             ListOfQEL_3dVector list;
             r.getDirectionDerivatives(list);
             return list[k];
         }},
    };
    for (const auto& v : vectors) {
        // Order k is checked against differences of order k - 1, so the check climbs from the
        // quantity itself. It therefore relies on order 0 returning the undifferentiated value.
        for (size_t k = 1; k <= 2; ++k) {
            SCOPED_TRACE(v.name);
            const QEL_3dVector fd = (v.q(hi, k - 1) - v.q(lo, k - 1)) * (1 / (2 * h));
            // The bound grows with the size of the derivative, so large values are held to a
            // relative error and small ones to an absolute error.
            expectNear(v.q(p, k), fd, tol * (1 + fd.Length()), "derivative");
        }
    }
    ListOfQEL_3dVector T, Tlo, Thi;
    p.getDirectionDerivatives(T);
    lo.getDirectionDerivatives(Tlo);
    hi.getDirectionDerivatives(Thi);
    // The tangent's k-th derivative uses curve derivatives up to k + 1, so depth 4 yields four
    // entries. A shorter list has to stop the test here because T[3] is read next.
    ASSERT_EQ(T.size(), 4u);
    expectNear(T[3], (Thi[2] - Tlo[2]) * (1 / (2 * h)), tol * 10, "T'''");
    QEL_3dVector unit = p.Derivative(1);
    unit.normalize();
    // The differences above only tie the orders to each other; this fixes the starting value,
    // since a constant error in T would cancel out of them.
    expectNear(T[0], unit, 1e-15, "T");

    using ScalarQuantity = std::function<double(const QEL_Curve3dPoint&, size_t)>;
    const struct {
        const char* name;
        ScalarQuantity q;
        // Highest order that a depth-4 record supports: torsion already uses the third derivative,
        // so it has one order less than curvature.
        size_t top;
    } scalars[] = {
        {"kappa", [](const QEL_Curve3dPoint& r, size_t k) { return r.getCurvatureDerivative(k); }, 2},
        {"tau", [](const QEL_Curve3dPoint& r, size_t k) { return r.getTorsionDerivative(k); }, 1},
    };
    for (const auto& s : scalars)
        for (size_t k = 1; k <= s.top; ++k)
            EXPECT_NEAR(s.q(p, k), (s.q(hi, k - 1) - s.q(lo, k - 1)) / (2 * h), tol) << s.name << " order " << k;

    ListOfQEL_3dVector filled;
    // Two stale entries make the later size check meaningful, as a list left untouched would still
    // hold them.
    filled.resize(2);
    cusp(0.0).getDirectionDerivatives(filled);
    EXPECT_EQ(filled.size(), 0u) << "not regular: emptied";
}

// Where the first derivative is zero, the first one that is not decides. Near such a point the
// curve moves by h^2 / 2 * d2 and its velocity is h * d2, so the direction is +d2 for h > 0 and
// -d2 for h < 0.
TEST(Curve3dPoint, DirectionAndImageAtACusp)
{
    const QEL_3dVector d[5] = {{0, 0, 0}, {0, 0, 0}, {0, 2, 0}, {0, 0, 0}, {0, 0, 0}};
    QEL_Curve3dPoint above = record(d);
    QEL_Curve3dPoint below = above;
    // Set after the copy, since copying does not carry the side over.
    below.setLimitSide(QEL_LIMIT_FROM_BELOW);
    EXPECT_EQ(above.getDirection(), QEL_3dVector(0, 1, 0));
    EXPECT_EQ(below.getDirection(), QEL_3dVector(0, -1, 0));
    // Solving h^2 / 2 * (0, 2, 0) = (0, 1, 0) gives h = 1 or h = -1, and the limit side picks the
    // root.
    EXPECT_EQ(above.getImage(QEL_3dVector(0, 1, 0)), 1.0);
    EXPECT_EQ(below.getImage(QEL_3dVector(0, 1, 0)), -1.0);

    // The cusp (t^2, t^3) arrives at 0 along -x and leaves along +x...
    EXPECT_EQ(cusp(0.0).getDirection(), QEL_3dVector(1, 0, 0));
    EXPECT_EQ(cusp(0.0, QEL_LIMIT_FROM_BELOW).getDirection(), QEL_3dVector(-1, 0, 0));
    // ... and the step that reaches (h^2, 0, 0) from there is h.
    EXPECT_NEAR(cusp(0.0).getImage(QEL_3dVector(0.25, 0, 0)), 0.5, 1e-15);

    // With all derivatives zero there is no direction, yet the step comes out as 0 because the
    // record has derivatives to work with. A bare position has none, so there the step is unset.
    const QEL_3dVector none[5] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
    EXPECT_EQ(record(none).getDirection(), QEL_3dVector::Unset);
    EXPECT_EQ(record(none).getImage(QEL_3dVector(1, 0, 0)), 0.0);
    EXPECT_EQ(QEL_Curve3dPoint(QEL_3dPoint(1, 2, 3)).getImage(QEL_3dVector(1, 0, 0)), QEL_UNSET);
}

TEST(Curve3dPoint, RecordContract)
{
    const QEL_Curve3dPoint empty;
    // Depth -1 means not even a position is held, and 0 means a position alone. The first
    // derivative still reads as the x axis in an empty record, so the depth has to be checked
    // before a value is trusted.
    EXPECT_EQ(empty.getDerivativeDepth(), -1);
    EXPECT_EQ(empty.Derivative(1), QEL_3dVector(1, 0, 0));
    EXPECT_EQ(empty.Derivative(0), QEL_3dVector::Unset);
    EXPECT_EQ(QEL_Curve3dPoint(QEL_3dPoint(1, 2, 3)).getDerivativeDepth(), 0);
    EXPECT_EQ(QEL_Curve3dPoint(size_t(3)).Position(), QEL_3dPoint(0, 0, 0));

    QEL_Curve3dPoint r = helix(1, 1, 0.5);
    r.setLimitSide(QEL_LIMIT_FROM_ABOVE);
    QEL_Curve3dPoint before;
    before = r; // a copy would drop the side
    // Slot 0 of the derivatives is separate storage from the position: writing to it changes
    // neither the position nor the outcome of the comparison.
    r.Derivative(0) = QEL_3dVector(9, 9, 9);
    EXPECT_TRUE(r == before);
    EXPECT_EQ(r.Position(), before.Position());

    QEL_Curve3dPoint moved;
    moved = r;
    moved.Position() = QEL_3dPoint(7, 7, 7);
    EXPECT_TRUE(moved == r) << "positions are not compared";
    const QEL_Curve3dPoint copy(r);
    // The copy falls back to the default side, while the assignment below takes the side from its
    // source.
    EXPECT_EQ(copy.getLimitSide(), QEL_LIMIT_FROM_BELOW);
    QEL_Curve3dPoint assigned;
    assigned = r;
    EXPECT_EQ(assigned.getLimitSide(), QEL_LIMIT_FROM_ABOVE);

    QEL_Curve3dPoint scaled(QEL_3dPoint(0, 0, 0), QEL_3dVector(1, 1, 1));
    // These slots lie above what the constructor was given, and the change of parameter scales
    // them all the same: order k is multiplied by 2^k, giving 2, 4, 8 and 16.
    scaled.Derivative(2) = scaled.Derivative(3) = scaled.Derivative(4) = QEL_3dVector(1, 0, 0);
    scaled.applyTrafo(2.0);
    EXPECT_EQ(scaled.Derivative(1), QEL_3dVector(2, 2, 2));
    EXPECT_EQ(scaled.Derivative(2), QEL_3dVector(4, 0, 0));
    EXPECT_EQ(scaled.Derivative(3), QEL_3dVector(8, 0, 0));
    EXPECT_EQ(scaled.Derivative(4), QEL_3dVector(16, 0, 0));
}

TEST(Curve3dPoint, ReparametrisationRoundTrips)
{
    // phi(s) at s = 0.2 with phi' = 1.3, phi'' = -0.4, phi''' = 0.9, phi'''' = 2.1, and its inverse
    // at t = phi(s) by the inverse-function rule.
    const double p1 = 1.3, p2 = -0.4, p3 = 0.9, p4 = 2.1;
    // These are the derivatives of the inverse change. At order 2, q2 * p1 = -p2 / p1^2 cancels
    // the p2 / p1^2 left by the first change, so the second derivative returns to its start.
    const double q1 = 1 / p1, q2 = -p2 / std::pow(p1, 3), q3 = (3 * p2 * p2 - p1 * p3) / std::pow(p1, 5),
                 q4 = (-15 * p2 * p2 * p2 + 10 * p1 * p2 * p3 - p1 * p1 * p4) / std::pow(p1, 7);
    const QEL_Curve3dPoint original = general(0.6);

    QEL_Curve3dPoint r = original;
    r.applyTrafo(p1, p2, p3, p4);
    r.applyTrafo(q1, q2, q3, q4);
    for (size_t k = 1; k <= 4; ++k)
        expectNear(r.Derivative(k), original.Derivative(k), 1e-12 * (1 + original.Derivative(k).Length()), "inverse");

    // Composition with a scalar record equals applyTrafo, and the image recovers the change.
    const QEL_Curve1dPoint phi(0.6, p1, p2, p3, p4);
    const QEL_Curve3dPoint composed = original.getCurvePoint(phi);
    QEL_Curve3dPoint applied = original;
    applied.applyTrafo(phi);
    EXPECT_EQ(composed.getDerivativeDepth(), 4);
    // A change of parameter alters how fast the point is passed, not where it is.
    EXPECT_EQ(composed.Position(), original.Position());
    for (size_t k = 1; k <= 4; ++k)
        expectNear(composed.Derivative(k), applied.Derivative(k), 1e-12, "composition");
    // The reverse question: given two records of the same point, find the change that leads from
    // one to the other. It must give back 1.3, -0.4, 0.9 and 2.1.
    const QEL_Curve1dPoint image = original.getImage(composed);
    const double expected[] = {p1, p2, p3, p4};
    for (size_t k = 1; k <= 4; ++k)
        EXPECT_NEAR(image.Derivative(k), expected[k - 1], 1e-12) << k;
    // Passing a curve record instead of a scalar one finds that change and applies it in one go,
    // so original takes on the parameter of composed.
    const QEL_Curve3dPoint back = original.getCurvePoint(composed);
    for (size_t k = 1; k <= 4; ++k)
        expectNear(back.Derivative(k), composed.Derivative(k), 1e-11, "re-expressed");

    // A shallower change composes only as far as both reach.
    EXPECT_EQ(original.getCurvePoint(QEL_Curve1dPoint(0.0, 2.0)).getDerivativeDepth(), 1);
    EXPECT_EQ(original.getCurvePoint(QEL_Curve1dPoint()).getDerivativeDepth(), 0);
    // At order 2 the chain rule gives phi'^2 * C'' + phi'' * C'. With phi' = 3 and phi'' = 0 the
    // nonlinear part is 9 * C'' and the linear part is zero.
    EXPECT_EQ(original.getNonLinearPart(2, QEL_Curve1dPoint(0.0, 3.0)), 9.0 * original.Derivative(2));
    EXPECT_EQ(original.getLinearPart(2, QEL_Curve1dPoint(0.0, 3.0)), QEL_3dVector(0, 0, 0));
}

TEST(Curve3dPoint, NormalFormIsArcLength)
{
    QEL_Curve3dPoint r = general(-0.4);
    // Read before normalizing, because the check below compares the original curvature vector with
    // the new second derivative.
    const QEL_3dVector K = r.getCurvatureVector();
    r.normalize();
    EXPECT_NEAR(r.Derivative(1).Length(), 1.0, 1e-15);
    // No higher derivative may keep a part along the tangent. At order 3 this asks for more than
    // unit speed, since in arc length that part would be minus the squared curvature.
    for (size_t k = 2; k <= 4; ++k)
        EXPECT_NEAR(r.Derivative(1) * r.Derivative(k), 0.0, 1e-13) << k;
    // In arc length the second derivative is the curvature vector.
    expectNear(r.Derivative(2), K, 1e-13, "C''(s)");

    QEL_Curve3dPoint reversed = general(-0.4);
    const QEL_Curve3dPoint forward = reversed;
    // Replacing t by -t flips the odd orders only. Torsion depends on the product of orders 1, 2
    // and 3, where the two sign changes cancel.
    reversed.revert();
    EXPECT_EQ(reversed.Derivative(1), -1.0 * forward.Derivative(1));
    EXPECT_EQ(reversed.Derivative(2), forward.Derivative(2));
    EXPECT_EQ(reversed.Derivative(3), -1.0 * forward.Derivative(3));
    EXPECT_NEAR(reversed.getTorsion(), forward.getTorsion(), 1e-14) << "torsion ignores the orientation";
}

TEST(Curve3dPoint, ProjectAndTransform)
{
    QEL_Curve3dPoint r = general(0.1);
    QEL_Curve3dPoint before;
    before = r;
    // A zero or unset direction defines no plane; the call reports false and must leave the
    // derivatives as they were.
    EXPECT_FALSE(r.project(QEL_3dVector(0, 0, 0)));
    EXPECT_FALSE(r.project(QEL_3dVector::Unset));
    EXPECT_TRUE(r == before);
    // The direction need not have unit length. Removing the part along z leaves x exactly as it
    // was, hence the comparison without tolerance.
    EXPECT_TRUE(r.project(QEL_3dVector(0, 0, 2)));
    for (size_t k = 1; k <= 4; ++k) {
        EXPECT_EQ(r.Derivative(k)[2], 0.0);
        EXPECT_EQ(r.Derivative(k)[0], before.Derivative(k)[0]);
    }
    QEL_Curve3dPoint positionOnly(QEL_3dPoint(1, 1, 1));
    // With no derivatives there is nothing to project, so even an unset direction succeeds.
    EXPECT_TRUE(positionOnly.project(QEL_3dVector::Unset));

    // A quarter turn about z through (1, 0, 0) keeps every Frenet quantity's length.
    QEL_Curve3dPoint turned = helix(2.0, 0.5, 0.3);
    const QEL_Curve3dPoint original = turned;
    ASSERT_TRUE(turned.transform(QEL_Transformation3d(QEL_3dPoint(1, 0, 0), QEL_3dVector(0, 0, 1), PI / 2, 1.0, 0.0)));
    const QEL_3dPoint p = original.Position();
    // About (1, 0, 0) the offset (x - 1, y) turns into (-y, x - 1), which puts the point at (1 -
    // y, x - 1). Derivatives turn the same way but without the centre.
    EXPECT_NEAR(turned.Position()[0], 1 - p[1], 1e-14);
    EXPECT_NEAR(turned.Position()[1], p[0] - 1, 1e-14);
    EXPECT_NEAR(turned.Derivative(1)[0], -original.Derivative(1)[1], 1e-14);
    EXPECT_NEAR(turned.getCurvature(), original.getCurvature(), 1e-14);
    EXPECT_NEAR(turned.getTorsion(), original.getTorsion(), 1e-14);

    QEL_Curve3dPoint unsetPosition;
    unsetPosition.setDerivativeDepth(1);
    ASSERT_TRUE(unsetPosition.transform(QEL_Transformation3d(QEL_3dPoint(0, 0, 0), QEL_3dVector(0, 0, 1), PI / 2, 1.0, 0.0)));
    // An unset position stays unset instead of being turned like ordinary coordinates, and the
    // call still succeeds.
    EXPECT_EQ(unsetPosition.Position(), QEL_3dPoint::Unset);
}

TEST(Curve3dPoint, Average)
{
    const QEL_Curve3dPoint r = general(0.8);
    QEL_Curve3dPoint normal = r;
    normal.normalize();
    // In mode 0 the average of a record with itself is its normal form, not the record: the point
    // stays and the speed becomes 1.
    const QEL_Curve3dPoint self = getAverageCurvePoint(r, r, 0.5, 0);
    EXPECT_EQ(self.getDerivativeDepth(), 4);
    EXPECT_EQ(self.Position(), r.Position());
    for (size_t k = 1; k <= 4; ++k)
        expectNear(self.Derivative(k), normal.Derivative(k), 1e-13, "normal form");

    // Perpendicular unit tangents meet halfway: both turn by 45 degrees onto the diagonal.
    const QEL_Curve3dPoint a(QEL_3dPoint(0, 0, 0), QEL_3dVector(1, 0, 0));
    const QEL_Curve3dPoint b(QEL_3dPoint(2, 0, 0), QEL_3dVector(0, 3, 0));
    const double s = std::sqrt(0.5);
    for (int mode : {0, 1, 2}) {
        const QEL_Curve3dPoint m = getAverageCurvePoint(a, b, 0.5, mode);
        EXPECT_EQ(m.getDerivativeDepth(), 1);
        // The weight belongs to the second point, so 0.5 between x = 0 and x = 2 gives 1; further
        // down, 0.25 between 0 and 4 gives 1 as well.
        EXPECT_EQ(m.Position(), QEL_3dPoint(1, 0, 0));
        QEL_3dVector dir = m.Derivative(1);
        dir.normalize();
        expectNear(dir, QEL_3dVector(s, s, 0), 1e-15, "mean direction");
        // Mode 1 keeps a's speed, mode 2 b's, mode 0 unit speed.
        EXPECT_NEAR(m.Derivative(1).Length(), mode == 1 ? 1.0 : mode == 2 ? 3.0 : 1.0, 1e-14) << mode;
    }
    // Opposite tangents count as one line: no turn, the mean takes a's orientation.
    const QEL_Curve3dPoint c(QEL_3dPoint(0, 0, 0), QEL_3dVector(-2, 0, 0));
    expectNear(getAverageCurvePoint(a, c, 0.25, 0).Derivative(1), QEL_3dVector(1, 0, 0), 1e-15, "opposite");

    // The mean reaches only as deep as the shallower input: an empty record makes it empty, and a
    // bare position leaves just a position.
    EXPECT_EQ(getAverageCurvePoint(a, QEL_Curve3dPoint(), 0.5, 0).getDerivativeDepth(), -1);
    const QEL_Curve3dPoint flat = getAverageCurvePoint(a, QEL_Curve3dPoint(QEL_3dPoint(4, 0, 0)), 0.25, 0);
    EXPECT_EQ(flat.getDerivativeDepth(), 0);
    EXPECT_EQ(flat.Position(), QEL_3dPoint(1, 0, 0));
}
