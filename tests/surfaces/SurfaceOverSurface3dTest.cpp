/*
 * Checks the projection of one surface onto another against closed forms. Small original and base
 * surfaces are built, joined in one of three modes (nearest foot, fixed direction, or the
 * original's varying normal), and the resulting points, base parameters and partials are compared
 * with formulas or central differences. Later tests edit, extend, trim and transform the
 * projection and check that its stored grid of parameters and points stays in step with
 * evaluation. The searches go through static function pointers that all tests share, so a test
 * that replaces them creates its guard object before the surface and keeps it until the last
 * evaluation; the guard's destructor puts the defaults back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "DerivedSurfaceFixtures.h"
#include "SurfaceOverStandIns.h"
#include "support/AnalyticSurfaces.h"
#include "qel/math/BoundingBox.h"
#include "qel/math/Transformation3d.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/surfaces/RevolutionSurface.h"
#include "qel/surfaces/SurfaceOverSurface3d.h"
#include "qel/surfaces/detail/ChainRule.h"
#include "qel/utils/detail/DistUtilsAccess.h"

using namespace qel_test;
using surface_over_test::Installed;
using surface_over_test::Kind;

namespace {

using Map = std::function<QEL_3dPoint(double, double)>;

// A bicubic patch over [0, 1]^2 whose 5 x 5 control points are f at the grid's corners.
QEL_Surface3d_ptr patch(std::function<QEL_3dPoint(double, double)> const& f,
                        QEL_Interval const& du = QEL_Interval(0, 1), QEL_Interval const& dv = QEL_Interval(0, 1))
{
    // f is sampled at i / 4 and j / 4, so it receives values in [0, 1] whatever du and dv are. The
    // samples are control points, not points to interpolate, so the patch only follows f roughly;
    // tests must take their truth from the patch itself and not from f.
    const std::size_t n = 5;
    QEL_NurbsSurface3d_ptr s;
    s.Create(new QEL_NurbsSurface3d(QEL_KnotVector(3, n, du, true), QEL_KnotVector(3, n, dv, true), false));
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < n; ++j)
            s->setControlPoint(i, j, f(double(i) / (n - 1), double(j) / (n - 1)));
    return QEL_Surface3d_ptr(s);
}

// The plane z = 0 over [a, b]^2 with u = x, v = y.
QEL_Surface3d_ptr plane(double a, double b)
{
    QEL_Surface3d_ptr s;
    // The corners run around the square and both domains are [a, b], so a base parameter equals
    // the coordinate it stands for. Tests rely on this when they compare parameters directly with
    // x and y.
    s.Create(new QEL_NurbsSurface3d(QEL_3dPoint(a, a, 0), QEL_3dPoint(b, a, 0), QEL_3dPoint(b, b, 0),
                                    QEL_3dPoint(a, b, 0), QEL_Interval(a, b), QEL_Interval(a, b)));
    return s;
}

// The cylinder (cos u, sin u, v) for u in [-1.5, 1.5], v in [-2, 2].
QEL_Surface3d_ptr cylinder()
{
    QEL_Curve3d_ptr line;
    // The domain [-2, 2] matches the z range, which makes v equal to z. The line lies at distance
    // 1 from the axis, so the radius agrees with the default radius of Installed.
    line.Create(new QEL_NurbsCurve3d(QEL_3dPoint(1, 0, -2), QEL_3dPoint(1, 0, 2), QEL_Interval(-2, 2)));
    QEL_Surface3d_ptr s;
    s.Create(new QEL_RevolutionSurface(line, Z_AXIS, -1.5, 1.5));
    return s;
}

// A waved sheet above the plane z = 0 over [0.2, 0.8]^2.
QEL_Surface3d_ptr sheetAbovePlane()
{
    // Control heights lie between about 0.258 and 0.4, because sin(3s) is not negative on [0, 1]
    // and cos(2t) is at least -0.42. The patch stays within the hull of its control points, so it
    // never touches z = 0.
    return patch([](double s, double t) {
        return QEL_3dPoint(0.2 + 0.6 * s, 0.2 + 0.6 * t + 0.05 * s * s, 0.3 + 0.1 * std::sin(3 * s) * std::cos(2 * t));
    });
}

// A waved sheet outside the cylinder, facing it across x.
QEL_Surface3d_ptr sheetBesideCylinder()
{
    // The control points have x in [1.3, 1.4], y in [-0.6, 0.6] and z in [-0.8, 0.9]. Their angles
    // stay below 0.44 in size, so the feet fall well inside the cylinder's u and v ranges and no
    // border is involved.
    return patch([](double s, double t) {
        return QEL_3dPoint(1.3 + 0.1 * std::sin(2 * s + t), -0.6 + 1.2 * s, -0.8 + 1.6 * t + 0.1 * s * t);
    });
}

// The direction selects the mode: Unset projects along the base's normal, Zero moves along the
// original's own normal, and any other vector used here is a fixed projection direction.
QEL_SurfaceOverSurface3d_ptr over(QEL_Surface3d_ptr const& original, QEL_Surface3d_ptr const& base,
                                  QEL_3dVector const& direction, bool extension = false, double maxDistance = 10.0)
{
    QEL_SurfaceOverSurface3d_ptr s;
    s.Create(new QEL_SurfaceOverSurface3d(original, base, extension, direction, maxDistance, false));
    return s;
}

QEL_3dVector partial(std::vector<double> const& e, std::size_t a, std::size_t b)
{
    // The evaluation is a flat array with three doubles per partial, so the partial taken a times
    // in u and b times in v starts at three times its tuple index. The array must have been
    // evaluated to order a + b or higher.
    const std::size_t t = qel_detail::tupleIndex(a, b);
    return QEL_3dVector(e[3 * t], e[3 * t + 1], e[3 * t + 2]);
}

// The first and second partials of the surface against central differences of the closed form
// f (for the first) and of the surface's own first partials (for the second).
void expectPartialsMatch(QEL_Surface3d const& s, Map const& f, double u, double v)
{
    // Truncation in a central difference shrinks with h squared, about 1e-10 here, while an error
    // in the values is magnified by about 1 / h. The looser tolerances on the partials leave room
    // for both. Points passed in must lie at least h inside the domain.
    const double h = 1e-5;
    const std::vector<double> e = evaluated(s, u, v, 2);
    expectNear(QEL_3dPoint(e.data()), f(u, v), 1e-7);
    expectVectorNear(partial(e, 1, 0), (f(u + h, v) - f(u - h, v)) / (2 * h), 1e-6);
    expectVectorNear(partial(e, 0, 1), (f(u, v + h) - f(u, v - h)) / (2 * h), 1e-6);
    const std::vector<double> eu1 = evaluated(s, u + h, v, 1), eu0 = evaluated(s, u - h, v, 1);
    const std::vector<double> ev1 = evaluated(s, u, v + h, 1), ev0 = evaluated(s, u, v - h, 1);
    expectVectorNear(partial(e, 2, 0), (partial(eu1, 1, 0) - partial(eu0, 1, 0)) / (2 * h), 1e-5);
    // The mixed partial is checked twice, once by differencing the u partial along v and once by
    // differencing the v partial along u, so an error in either first partial or a lost symmetry
    // shows up.
    expectVectorNear(partial(e, 1, 1), (partial(ev1, 1, 0) - partial(ev0, 1, 0)) / (2 * h), 1e-5);
    expectVectorNear(partial(e, 1, 1), (partial(eu1, 0, 1) - partial(eu0, 0, 1)) / (2 * h), 1e-5);
    expectVectorNear(partial(e, 0, 2), (partial(ev1, 0, 1) - partial(ev0, 0, 1)) / (2 * h), 1e-5);
}

// The value 0.999 comes close to the domain's end but still leaves room for the difference step of
// 1e-5 on both sides.
const double SAMPLES[][2] = {{0.41, 0.57}, {0.13, 0.71}, {0.9, 0.05}, {0.333, 0.999}};

} // namespace

TEST(SurfaceOverSurface3d, SpiralVisitsEveryNodeOnceNextToTheOneBefore)
{
    std::vector<std::pair<std::size_t, std::size_t>> order;
    QEL_SurfaceOverSurface3d::getSpiralOrder(3, 3, order);
    // Traced on 3 x 3, the path starts at the centre (1, 1), steps to (1, 2), turns to row 0 and
    // runs back to (0, 0), then goes down column 0 and along row 2 to end at (2, 2).
    const std::vector<std::pair<std::size_t, std::size_t>> expected = {{1, 1}, {1, 2}, {0, 2}, {0, 1}, {0, 0},
                                                                        {1, 0}, {2, 0}, {2, 1}, {2, 2}};
    EXPECT_EQ(order, expected);
    // The sizes include single rows, single columns, even counts without a middle node and long
    // thin grids, where a spiral leaves the grid on some sides before the others are filled.
    for (std::size_t r = 1; r <= 40; ++r)
        for (std::size_t c = 1; c <= 40; ++c) {
            QEL_SurfaceOverSurface3d::getSpiralOrder(r, c, order);
            // The same vector is reused without clearing, so the function has to replace old
            // content. The right count, indices in range and no repeats together prove that each
            // node is visited exactly once.
            ASSERT_EQ(order.size(), r * c) << r << " x " << c;
            std::vector<char> seen(r * c, 0);
            for (std::size_t k = 0; k < order.size(); ++k) {
                ASSERT_LT(order[k].first, r);
                ASSERT_LT(order[k].second, c);
                ASSERT_FALSE(seen[order[k].first * c + order[k].second]) << r << " x " << c << " at " << k;
                seen[order[k].first * c + order[k].second] = 1;
                if (k > 0) {
                    // The indices are unsigned, so they are converted before subtracting; a step
                    // from 1 to 0 would otherwise wrap around. A sum of exactly 1 rules out
                    // diagonal steps as well as jumps.
                    const long di = long(order[k].first) - long(order[k - 1].first);
                    const long dj = long(order[k].second) - long(order[k - 1].second);
                    ASSERT_EQ(std::labs(di) + std::labs(dj), 1) << r << " x " << c << " at " << k;
                }
            }
        }
    // The vector still holds the 1600 entries of the 40 x 40 grid, so this also shows that an
    // empty grid clears it.
    QEL_SurfaceOverSurface3d::getSpiralOrder(0, 4, order);
    EXPECT_TRUE(order.empty());
}

// F(p, q) = exp(p + q) over p = u + v, q = u v is e^-1 exp(a b) with a = 1 + u, b = 1 + v, whose
// partial (j, i) is sum_m C(j, m) i!/(i - m)! a^(i - m) b^(j - m) exp(a b).
TEST(SurfaceOverSurface3d, ChainRuleMatchesAClosedFormComposition)
{
    // Since u + v + uv = ab - 1, the composition is exp(ab - 1). Each partial of exp(p + q) in p
    // and q equals the function itself, which is why one value fills all of f.
    const double u = 0.3, v = -0.4, a = 1 + u, b = 1 + v;
    const std::size_t depth = qel_detail::ChainRule::MAX_ORDER;
    const std::size_t n = (depth + 1) * (depth + 2) / 2;
    std::vector<double> f(n, std::exp(u + v + u * v)), pq(2 * n, 0.0);
    pq[0] = u + v;
    pq[1] = u * v;
    // Two doubles are stored per tuple, p first and q second. Besides the values, only p_u = p_v =
    // 1, q_u = v, q_v = u and q_uv = 1 differ from zero; the remaining entries must stay 0.
    pq[2 * qel_detail::tupleIndex(1, 0)] = pq[2 * qel_detail::tupleIndex(0, 1)] = 1.0;
    pq[2 * qel_detail::tupleIndex(1, 0) + 1] = v;
    pq[2 * qel_detail::tupleIndex(0, 1) + 1] = u;
    pq[2 * qel_detail::tupleIndex(1, 1) + 1] = 1.0;
    for (std::size_t k = 1; k <= depth; ++k)
        for (std::size_t i = 0; i <= k; ++i) {
            const std::size_t j = k - i, t = qel_detail::tupleIndex(j, i);
            double known = 0;
            ASSERT_TRUE(qel_detail::ChainRule::knownPart(1, j, i, f.data(), pq.data(), &known));
            // knownPart leaves out the terms with the highest partials of p and q, which are added
            // here with F_p = F_q = f[0]. For the tuple (1, 1) the known part is ab f[0] = 0.78
            // f[0] and the rest is q_uv f[0], giving 1.78 f[0]. The closed form gives the same: ab
            // for m = 0 plus 1 for m = 1.
            const double full = known + f[0] * (pq[2 * t] + pq[2 * t + 1]);
            double truth = 0, falling = 1;
            for (std::size_t m = 0; m <= std::min(i, j); ++m) {
                truth += binomial(j, m) * falling * std::pow(a, double(i - m)) * std::pow(b, double(j - m));
                // Updated after use, so that in the next round it holds i! / (i - m)! for the new
                // m, starting from 1 at m = 0.
                falling *= double(i - m);
            }
            truth *= std::exp(u + v + u * v);
            EXPECT_NEAR(full, truth, 1e-9 * std::fabs(truth) + 1e-9) << j << ", " << i;
        }
    double out = 0;
    // Total order 9 lies above the supported depth, and order 0 is a plain value with nothing to
    // compose; both are refused by the return value.
    EXPECT_FALSE(qel_detail::ChainRule::knownPart(1, 9, 0, f.data(), pq.data(), &out));
    EXPECT_FALSE(qel_detail::ChainRule::knownPart(1, 0, 0, f.data(), pq.data(), &out));
}

TEST(SurfaceOverSurface3d, NormalProjectionOntoAPlaneDropsTheNormalComponent)
{
    const QEL_Surface3d_ptr original = sheetAbovePlane();
    const QEL_SurfaceOverSurface3d_ptr s = over(original, plane(0, 1), QEL_3dVector::Unset);
    ASSERT_TRUE(s->isValid());
    EXPECT_FALSE(s->isParallelProjection());
    EXPECT_GE(s->getGridParameters(QEL_PARAM_U).size(), 30u);
    // Order 4 has 5 * 6 / 2 = 15 tuples, hence three doubles for each in out and two in par.
    const std::size_t depth = 4, n = (depth + 1) * (depth + 2) / 2;
    for (auto const& uv : SAMPLES) {
        std::vector<double> out(3 * n), par(2 * n);
        const std::vector<double> truth = evaluated(*original, uv[0], uv[1], depth);
        ASSERT_TRUE(s->evaluateWithParameters(uv[0], uv[1], par.data(), out.data(), depth, BELOW, BELOW));
        for (std::size_t t = 0; t < n; ++t) {
            // Dropping z is a linear map, so it applies to the partials as it does to the point: x
            // and y partials carry over and z partials vanish. With u = x and v = y, the base
            // parameters have the very same partials.
            EXPECT_NEAR(out[3 * t], truth[3 * t], 1e-8) << t;
            EXPECT_NEAR(out[3 * t + 1], truth[3 * t + 1], 1e-8) << t;
            EXPECT_NEAR(out[3 * t + 2], 0.0, 1e-12) << t;
            EXPECT_NEAR(par[2 * t], truth[3 * t], 1e-8) << t;
            EXPECT_NEAR(par[2 * t + 1], truth[3 * t + 1], 1e-8) << t;
        }
        const QEL_2dPoint at = s->getSurfaceParameterAt(uv[0], uv[1]);
        EXPECT_NEAR(at.x, truth[0], 1e-8);
        EXPECT_NEAR(at.y, truth[1], 1e-8);
    }
    // At a node the stored parameters, exactly; outside the domain none.
    const double u3 = s->getGridParameters(QEL_PARAM_U)[3], v7 = s->getGridParameters(QEL_PARAM_V)[7];
    EXPECT_EQ(s->getSurfaceParameterAt(u3, v7), s->getBaseParameters()(3, 7));
    EXPECT_EQ(s->getAuxSurfaceParameter(u3, v7), s->getBaseParameters()(3, 7));
    // Unlike getSurfaceParameterAt, which gives Unset even 1e-9 outside the domain, this lookup
    // clamps: -5 goes to the first row and 7 to the last column.
    EXPECT_EQ(s->getAuxSurfaceParameter(-5, 7), s->getBaseParameters()(0, s->getBaseParameters().columnCount() - 1));
    EXPECT_EQ(s->getSurfaceParameterAt(1.0 + 1e-9, 0.5), QEL_2dPoint::Unset);
    // Deeper than the chain rule's table: refused, output untouched.
    std::vector<double> deep(3 * 55, 7.0);
    // Order 9 needs 10 * 11 / 2 = 55 tuples, which is what the buffer holds, so the refusal comes
    // from the depth and not from the buffer's size. The 7.0 is a marker that shows nothing was
    // written.
    EXPECT_FALSE(s->evaluate3d(0.5, 0.5, deep.data(), 9, BELOW, BELOW));
    EXPECT_EQ(deep[0], 7.0);
    EXPECT_FALSE(s->evaluate3d(std::nan(""), 0.5, deep.data(), 1, BELOW, BELOW));
    EXPECT_EQ(s->getPointAt(std::nan(""), 0.5), QEL_3dPoint::Unset);
}

TEST(SurfaceOverSurface3d, NormalProjectionOntoACylinderHasExactPartials)
{
    const QEL_Surface3d_ptr original = sheetBesideCylinder();
    const QEL_SurfaceOverSurface3d_ptr s = over(original, cylinder(), QEL_3dVector::Unset);
    ASSERT_TRUE(s->isValid());
    // The nearest point of the unit cylinder keeps z and the angle, so x and y are divided by
    // their distance from the axis. That distance is at least 1.3 here, so the division is well
    // defined.
    const Map truth = [&](double u, double v) {
        const QEL_3dPoint p = original->getPointAt(u, v);
        const double r = std::hypot(p.x, p.y);
        return QEL_3dPoint(p.x / r, p.y / r, p.z);
    };
    for (auto const& uv : SAMPLES)
        expectPartialsMatch(*s, truth, uv[0], uv[1]);
}

TEST(SurfaceOverSurface3d, ParallelProjectionOntoACylinderHasExactPartials)
{
    // Declared before the surface so that the replaced searches are in place while it is built and
    // evaluated. Locals are destroyed in reverse order, so the defaults return only after the
    // surface is gone.
    const Installed standIns(Kind::Cylinder);
    const QEL_Surface3d_ptr original = sheetBesideCylinder();
    const QEL_3dVector w(-1, 0.2, 0.1);
    const QEL_SurfaceOverSurface3d_ptr s = over(original, cylinder(), w);
    ASSERT_TRUE(s->isValid());
    EXPECT_TRUE(s->isParallelProjection());
    EXPECT_FALSE(s->isOffset());
    // The root of |p + s w| = 1 in x and y on the near side.
    const Map truth = [&](double u, double v) {
        const QEL_3dPoint p = original->getPointAt(u, v);
        const double a = w.x * w.x + w.y * w.y, b = 2 * (p.x * w.x + p.y * w.y), c = p.x * p.x + p.y * p.y - 1;
        // As a is positive, the minus sign gives the smaller root, the first hit. From p = (1.3,
        // 0, 0): a = 1.04, b = -2.6, c = 0.69, so t is about 0.30 and the hit is near (0.998,
        // 0.060, 0.030). The other root, about 2.2, lies on the far side.
        const double t = (-b - std::sqrt(b * b - 4 * a * c)) / (2 * a);
        return p + t * w;
    };
    for (auto const& uv : SAMPLES)
        expectPartialsMatch(*s, truth, uv[0], uv[1]);
}

TEST(SurfaceOverSurface3d, OffsetModeFollowsTheVaryingNormal)
{
    const Installed standIns(Kind::Plane);
    const QEL_Surface3d_ptr original = sheetAbovePlane();
    // The base reaches beyond the sheet's footprint because tilted normals carry the hits
    // sideways. The zero vector asks for the offset mode, which also counts as a parallel
    // projection.
    const QEL_SurfaceOverSurface3d_ptr s = over(original, plane(-1, 2), QEL_3dVector::Zero);
    ASSERT_TRUE(s->isValid());
    EXPECT_TRUE(s->isOffset());
    EXPECT_TRUE(s->isParallelProjection());
    // S - (S.z / N.z) N, N the original's unit normal from its own first partials.
    const Map truth = [&](double u, double v) {
        const std::vector<double> e = evaluated(*original, u, v, 1);
        QEL_3dVector n = CrossProduct(partial(e, 1, 0), partial(e, 0, 1));
        n.normalize();
        const QEL_3dPoint p(e.data());
        // The step is chosen to bring z to 0, and the sign of n cancels out. With p.z = 0.3 and n
        // = (0.6, 0, 0.8) the point moves by -0.375 n, so x drops by 0.225.
        return p - (p.z / n.z) * n;
    };
    for (auto const& uv : SAMPLES)
        expectPartialsMatch(*s, truth, uv[0], uv[1]);
    // The iso curve of offset mode is the original's own.
    QEL_Curve3d_ptr iso;
    // The direction passed names the parameter held fixed, so v stays at 0.4 and the curve runs in
    // u.
    ASSERT_TRUE(s->createIsoCurve(QEL_PARAM_V, 0.4, iso));
    expectNear(iso->getPointAt(0.3), original->getPointAt(0.3, 0.4), 1e-12);
}

TEST(SurfaceOverSurface3d, DirectionInTheTangentPlaneGivesThePositionOnly)
{
    const Installed standIns(Kind::Plane);
    const QEL_3dVector w(1, 0, 1e-4);
    // The line is almost parallel to the base: from a height of 0.3 it needs s = -3000 to reach z
    // = 0, which moves x by -3000. The wide base and the large maximum distance let that hit
    // count, so only the partials are in question.
    const QEL_SurfaceOverSurface3d_ptr s = over(sheetAbovePlane(), plane(-1e4, 1e4), w, false, 1e5);
    ASSERT_TRUE(s->isValid());
    std::vector<double> out(9, 7.0), par(6, 7.0);
    // A false return does not mean that nothing was written: the position is valid and the
    // partials keep the marker 7.0. Callers that need only the point ask for order 0, which
    // succeeds.
    EXPECT_FALSE(s->evaluateWithParameters(0.5, 0.5, par.data(), out.data(), 1, BELOW, BELOW));
    EXPECT_EQ(out[2], 0.0);
    EXPECT_NE(out[0], 7.0);
    EXPECT_EQ(out[3], 7.0);
    EXPECT_EQ(par[2], 7.0);
    EXPECT_TRUE(s->evaluate3d(0.5, 0.5, out.data(), 0, BELOW, BELOW));
}

TEST(SurfaceOverSurface3d, BadConstructionsAreInvalid)
{
    const QEL_Surface3d_ptr none;
    QEL_Surface3d_ptr invalid;
    invalid.Create(new QEL_NurbsSurface3d());
    struct Case {
        QEL_Surface3d_ptr original, base;
    } const cases[] = {{none, plane(0, 1)}, {sheetAbovePlane(), none}, {invalid, plane(0, 1)},
                       {sheetAbovePlane(), invalid}};
    // Null and default-constructed surfaces are tried in both roles. The object can still be built
    // and queried, with an empty grid, invalid domain, Unset points and edits that return false.
    for (Case const& c : cases) {
        QEL_SurfaceOverSurface3d s(c.original, c.base, false, QEL_3dVector::Unset, 1, false);
        EXPECT_FALSE(s.isValid());
        EXPECT_TRUE(s.getGridPoints().size() == 0);
        QEL_BoundingBox3d box;
        EXPECT_FALSE(s.getBoundingBox(box));
        EXPECT_FALSE(s.getDomain(QEL_PARAM_U).isValid());
        EXPECT_EQ(s.getContinuityAt(QEL_PARAM_U, 0.5), 2147483646);
        EXPECT_EQ(s.getSeamContinuity(QEL_PARAM_U, 1e-6), -1);
        EXPECT_FALSE(s.revert(QEL_PARAM_U));
        EXPECT_FALSE(s.trim(QEL_PARAM_U, QEL_Interval(0.2, 0.3)));
        EXPECT_EQ(s.getPointAt(0.5, 0.5), QEL_3dPoint::Unset);
    }
    // A maximum distance that is zero, negative or NaN is replaced by 0.001, even when there are
    // no surfaces.
    for (double d : {0.0, -3.0, std::nan("")})
        EXPECT_EQ(QEL_SurfaceOverSurface3d(none, none, false, QEL_3dVector::Unset, d, false).getMaxDistance(), 0.001);
    // With the default services a parallel projection meets the plane below the sheet.
    const QEL_Surface3d_ptr sheet = sheetAbovePlane();
    // The direction points up, away from the plane, yet the projection is found below. The
    // direction thus defines a whole line and not a ray, and its sign does not limit the search.
    const auto dropped = over(sheet, plane(0, 1), QEL_3dVector(0, 0, 1));
    ASSERT_TRUE(dropped->isValid());
    const QEL_3dPoint above = sheet->getPointAt(0.5, 0.5), below = dropped->getPointAt(0.5, 0.5);
    EXPECT_NEAR(below.x, above.x, 1e-6);
    EXPECT_NEAR(below.y, above.y, 1e-6);
    EXPECT_NEAR(below.z, 0.0, 1e-6);
    // Too far away for the max distance.
    EXPECT_FALSE(over(sheetAbovePlane(), plane(0, 1), QEL_3dVector::Unset, false, 0.1)->isValid());
    QEL_NurbsSurface3d_ptr nurbs;
    // The projection itself is valid with these arguments, but it offers no NURBS form, so callers
    // must check the result.
    EXPECT_FALSE(over(sheetAbovePlane(), plane(0, 1), QEL_3dVector::Unset)->createNurbsSurface(nurbs));
}

TEST(SurfaceOverSurface3d, CopiesCloneTheOriginalAndShareTheBaseOnlyWhenSmart)
{
    const QEL_SurfaceOverSurface3d_ptr s = over(sheetAbovePlane(), plane(0, 1), QEL_3dVector::Unset);
    const QEL_SurfaceOverSurface3d_ptr deep(s->clone()), smart(s->cloneSmart());
    ASSERT_TRUE(deep.IsValid() && smart.IsValid());
    EXPECT_NE(deep->getOriginalSurface().DataPtr(), s->getOriginalSurface().DataPtr());
    EXPECT_NE(smart->getOriginalSurface().DataPtr(), s->getOriginalSurface().DataPtr());
    EXPECT_NE(deep->getSurface().DataPtr(), s->getSurface().DataPtr());
    // Smart copies share the base by pointer, whereas the original is cloned in both kinds of
    // copy. The comparisons are of addresses, since equal geometry would not tell sharing from
    // cloning.
    EXPECT_EQ(smart->getSurface().DataPtr(), s->getSurface().DataPtr());
    EXPECT_TRUE(deep->isValid() && smart->isValid());
    EXPECT_TRUE(deep->getGridPoints() == s->getGridPoints());
    expectNear(deep->getPointAt(0.3, 0.6), s->getPointAt(0.3, 0.6), 1e-12);
    EXPECT_TRUE(s->IsAKindOf("QEL_SurfaceOverSurface3d"));
    EXPECT_TRUE(s->IsAKindOf("QEL_Surface3d"));
}

TEST(SurfaceOverSurface3d, EditsKeepThePointsAtTheMappedParameters)
{
    struct Edit {
        const char* name;
        std::function<bool(QEL_SurfaceOverSurface3d&)> apply;
        // The new parameters of the old point (u, v).
        std::function<QEL_2dPoint(double, double)> map;
    } const edits[] = {
        {"revert u", [](QEL_SurfaceOverSurface3d& s) { return s.revert(QEL_PARAM_U); },
         [](double u, double v) { return QEL_2dPoint(-u, v); }},
        {"revert v", [](QEL_SurfaceOverSurface3d& s) { return s.revert(QEL_PARAM_V); },
         [](double u, double v) { return QEL_2dPoint(u, -v); }},
        {"swap", [](QEL_SurfaceOverSurface3d& s) { return s.swapUV(); },
         [](double u, double v) { return QEL_2dPoint(v, u); }},
        {"domain", [](QEL_SurfaceOverSurface3d& s) { return s.setDomain(QEL_PARAM_U, QEL_Interval(2, 4)); },
         [](double u, double v) { return QEL_2dPoint(2 + 2 * u, v); }},
        {"trim", [](QEL_SurfaceOverSurface3d& s) { return s.trim(QEL_PARAM_V, QEL_Interval(0.25, 0.8)); },
         [](double u, double v) { return QEL_2dPoint(u, v); }},
    };
    for (Edit const& e : edits) {
        // Each edit gets a fresh surface, so the parameter maps do not have to account for earlier
        // edits.
        const QEL_SurfaceOverSurface3d_ptr s = over(sheetAbovePlane(), plane(0, 1), QEL_3dVector::Unset);
        ASSERT_TRUE(s->isValid());
        std::vector<QEL_3dPoint> before;
        // The v values lie inside [0.25, 0.8], so the trim keeps all three points; a new sample
        // has to respect that range too.
        const double at[][2] = {{0.3, 0.4}, {0.71, 0.33}, {0.5, 0.79}};
        for (auto const& uv : at)
            before.push_back(s->getPointAt(uv[0], uv[1]));
        ASSERT_TRUE(e.apply(*s)) << e.name;
        ASSERT_TRUE(s->isValid()) << e.name;
        // Rows go with u and columns with v. After the swap this holds only if the matrices are
        // transposed together with the parameter lists.
        EXPECT_EQ(s->getGridPoints().rowCount(), s->getGridParameters(QEL_PARAM_U).size()) << e.name;
        EXPECT_EQ(s->getBaseParameters().columnCount(), s->getGridParameters(QEL_PARAM_V).size()) << e.name;
        for (std::size_t k = 0; k < before.size(); ++k) {
            const QEL_2dPoint uv = e.map(at[k][0], at[k][1]);
            expectNear(s->getPointAt(uv.x, uv.y), before[k], 1e-9);
        }
        // Every stored node point is the projection at its node.
        for (std::size_t i = 0; i < s->getGridPoints().rowCount(); i += 7)
            for (std::size_t j = 0; j < s->getGridPoints().columnCount(); j += 5)
                expectNear(s->getGridPoints()(i, j),
                           s->getPointAt(s->getGridParameters(QEL_PARAM_U)[i], s->getGridParameters(QEL_PARAM_V)[j]),
                           1e-9);
    }
}

TEST(SurfaceOverSurface3d, GridFollowsTheEditsExactly)
{
    const QEL_SurfaceOverSurface3d_ptr s = over(sheetAbovePlane(), plane(0, 1), QEL_3dVector::Unset);
    // Copies are taken on purpose of comparison, because the edits below change the surface's own
    // lists and matrices.
    const QEL_ListOfDouble u0 = s->getGridParameters(QEL_PARAM_U);
    const MatrixOfQEL_3dPoint points = s->getGridPoints();
    ASSERT_TRUE(s->swapUV());
    ASSERT_TRUE(s->swapUV());
    EXPECT_TRUE(s->getGridPoints() == points);
    ASSERT_TRUE(s->revert(QEL_PARAM_U));
    // Reverting maps u to -u, so the order must be reversed to keep the parameters increasing: the
    // new first value is the old last one negated, and the rows of points turn around with it.
    EXPECT_EQ(s->getGridParameters(QEL_PARAM_U)[0], -u0[u0.size() - 1]);
    EXPECT_EQ(s->getGridPoints()(0, 3), points(points.rowCount() - 1, 3));
    ASSERT_TRUE(s->revert(QEL_PARAM_U));
    // Original domain [0, 1] onto [2, 4], then back to [0, 1] by [2, 4] onto [0, 1].
    ASSERT_TRUE(s->setDomain(QEL_PARAM_U, QEL_Interval(2, 4)));
    EXPECT_DOUBLE_EQ(s->getGridParameters(QEL_PARAM_U)[5], 2 + 2 * u0[5]);
    ASSERT_TRUE(s->setDomain(QEL_PARAM_U, QEL_Interval(0, 1)));
    EXPECT_NEAR(s->getGridParameters(QEL_PARAM_U)[5], u0[5], 1e-15);
    EXPECT_FALSE(s->setDomain(QEL_PARAM_BOTH, QEL_Interval(0, 1)));
    EXPECT_FALSE(s->revert(QEL_PARAM_BOTH));

    // A trim inside the grid: border rows exactly at the new ends; at a grid line none is added.
    const QEL_ListOfDouble u2 = s->getGridParameters(QEL_PARAM_U);
    const std::size_t rows = u2.size();
    // The lower end falls between nodes 3 and 4 and the upper end exactly on node 20. Nodes 4 to
    // 20 stay, 17 in all, and one border row is added at lo, so 18 rows are expected.
    const double lo = 0.5 * (u2[3] + u2[4]), hi = u2[20];
    ASSERT_TRUE(s->trim(QEL_PARAM_U, QEL_Interval(lo, hi)));
    QEL_ListOfDouble const& u1 = s->getGridParameters(QEL_PARAM_U);
    EXPECT_EQ(u1[0], lo);
    EXPECT_EQ(u1[u1.size() - 1], hi);
    EXPECT_EQ(u1[1], u2[4]);
    EXPECT_EQ(u1.size(), rows - 4 - (rows - 21) + 1);
    EXPECT_EQ(s->getDomain(QEL_PARAM_U), QEL_Interval(lo, hi));
    QEL_BoundingBox3d box;
    ASSERT_TRUE(s->getBoundingBox(box));
    EXPECT_GE(box.getMinCorner().x, s->getPointAt(lo, 0).x - 0.1);
}

TEST(SurfaceOverSurface3d, ExtensionPermissionGrowsAClonedBase)
{
    const Installed standIns(Kind::Plane);
    // The sheet reaches over [0.2, 0.8] in x and y beyond the base [0, 0.5].
    const QEL_Surface3d_ptr base = plane(0, 0.5);
    // Without permission the feet must lie on the base as it is, and the part of the sheet beyond
    // 0.5 has none there.
    EXPECT_FALSE(over(sheetAbovePlane(), base, QEL_3dVector::Unset)->isValid());
    const QEL_SurfaceOverSurface3d_ptr s = over(sheetAbovePlane(), base, QEL_3dVector::Unset, true);
    ASSERT_TRUE(s->isValid());
    // The extension works on a clone, so the caller's base keeps its domain [0, 0.5] while the
    // projection holds a different, larger surface.
    EXPECT_NE(s->getSurface().DataPtr(), base.DataPtr());
    EXPECT_GE(s->getSurface()->getDomain(QEL_PARAM_U).getMax(), 0.8 - 1e-9);
    EXPECT_EQ(base->getDomain(QEL_PARAM_U), QEL_Interval(0, 0.5));
    const QEL_3dPoint p = s->getOriginalSurface()->getPointAt(0.9, 0.9);
    expectNear(s->getPointAt(0.9, 0.9), QEL_3dPoint(p.x, p.y, 0), 1e-8);

    // The surface's own extension: prepared with permission, which it then gives back.
    const QEL_SurfaceOverSurface3d_ptr t = over(sheetAbovePlane(), plane(-1, 2), QEL_3dVector::Unset);
    ASSERT_TRUE(t->isValid());
    // The object was built without extension permission, so the call has to grant it for its own
    // preparation only; the flag must read false again afterwards.
    ASSERT_TRUE(t->extend(QEL_PARAM_U, QEL_Interval(-0.5, 1.5)));
    EXPECT_FALSE(t->getExtensionPermission());
    EXPECT_EQ(t->getDomain(QEL_PARAM_U), QEL_Interval(-0.5, 1.5));
    EXPECT_EQ(t->getGridParameters(QEL_PARAM_U)[0], -0.5);
    const QEL_3dPoint q = t->getOriginalSurface()->getPointAt(1.4, 0.5);
    expectNear(t->getPointAt(1.4, 0.5), QEL_3dPoint(q.x, q.y, 0), 1e-8);
}

// Feet on extensions that are never found, for as long as it lives; other feet as by default.
struct NoExtensionFeet {
    using Services = qel_detail::SurfaceOverServices;
    static void feet(QEL_3dPoint const& p, QEL_Surface3d_ptr const& surface, QEL_2dPoint const& start,
                     QEL_Interval& uRange, QEL_Interval& vRange, bool extension, QEL_3dPoint& foot, QEL_2dPoint& uv,
                     double* distance, QEL_CurveSide* sides)
    {
        if (!extension)
            return Services::defaultSurfaceFoot(p, surface, start, uRange, vRange, false, foot, uv, distance, sides);
        // A failed search is reported through Unset outputs, as the function returns nothing. The
        // ranges and sides are left as they came.
        foot = QEL_3dPoint::Unset;
        uv = QEL_2dPoint::Unset;
        if (distance)
            *distance = QEL_UNSET;
    }
    NoExtensionFeet() { Services::surfaceFoot = &feet; }
    // This puts back the default and not whatever was installed before, so the guard must not be
    // nested with Installed.
    ~NoExtensionFeet() { Services::surfaceFoot = &Services::defaultSurfaceFoot; }
    NoExtensionFeet(NoExtensionFeet const&) = delete;
    NoExtensionFeet& operator=(NoExtensionFeet const&) = delete;
};

TEST(SurfaceOverSurface3d, FailedExtensionChangesNothing)
{
    // Without feet on the extension the new grid cannot be prepared.
    const NoExtensionFeet missing;
    // Construction needs no extension and succeeds with the default feet, so the failure below
    // belongs to the extension alone.
    const QEL_SurfaceOverSurface3d_ptr s = over(sheetAbovePlane(), plane(-1, 2), QEL_3dVector::Unset);
    ASSERT_TRUE(s->isValid());
    const QEL_Interval domain = s->getDomain(QEL_PARAM_U);
    const MatrixOfQEL_3dPoint points = s->getGridPoints();
    // The address is kept to show that the failed call did not leave a grown clone in place of the
    // base.
    const QEL_Surface3d* base = s->getSurface().DataPtr();
    EXPECT_FALSE(s->extend(QEL_PARAM_U, QEL_Interval(-0.5, 1.5)));
    EXPECT_EQ(s->getDomain(QEL_PARAM_U), domain);
    EXPECT_TRUE(s->getGridPoints() == points);
    EXPECT_EQ(s->getSurface().DataPtr(), base);
    EXPECT_TRUE(s->isValid());
    EXPECT_FALSE(s->extend(QEL_PARAM_BOTH, QEL_Interval(-0.5, 1.5)));
}

TEST(SurfaceOverSurface3d, TransformMovesBothSurfacesAndTheGrid)
{
    const QEL_SurfaceOverSurface3d_ptr s = over(sheetAbovePlane(), plane(-1, 2), QEL_3dVector::Unset);
    ASSERT_TRUE(s->isValid());
    const QEL_3dPoint before = s->getPointAt(0.4, 0.6), node = s->getGridPoints()(2, 2);
    // The shift (1, 2, 0) moves original and base alike, so the projection moves with them at
    // unchanged parameters. If only one were moved, or the stored grid were forgotten, points and
    // nodes would disagree.
    ASSERT_TRUE(s->transform(QEL_Transformation3d(QEL_3dVector(1, 2, 0))));
    expectNear(s->getPointAt(0.4, 0.6), before + QEL_3dVector(1, 2, 0), 1e-9);
    expectNear(s->getGridPoints()(2, 2), node + QEL_3dVector(1, 2, 0), 1e-12);
    EXPECT_FALSE(QEL_SurfaceOverSurface3d().transform(QEL_Transformation3d(QEL_3dVector(1, 2, 0))));
}

TEST(SurfaceOverSurface3d, ParallelMissNearACornerLandsOnTheCorner)
{
    const Installed standIns(Kind::Plane);
    // A square at height 1 a little wider than the base [0, 0.5]^2, projected along -z: its last
    // row and column miss the base by 1e-4, which is nearer than the rough closeness tolerance,
    // so they go to the border, and the last node, as near to both sides, to the corner.
    const QEL_Surface3d_ptr original =
        patch([](double s, double t) { return QEL_3dPoint(0.5001 * s, 0.5001 * t, 1.0); });
    const QEL_SurfaceOverSurface3d_ptr s = over(original, plane(0, 0.5), QEL_3dVector(0, 0, -1));
    ASSERT_TRUE(s->isValid());
    // One index serves both directions, so the test depends on the grid having as many columns as
    // rows, which the symmetric square gives.
    const std::size_t last = s->getGridPoints().rowCount() - 1;
    EXPECT_EQ(s->getBaseParameters()(last, last), QEL_2dPoint(0.5, 0.5));
    EXPECT_EQ(s->getBaseParameters()(0, 0), QEL_2dPoint(0, 0));
    // This node misses the base in u only, so x goes to the border value 0.5 while y stays where
    // the projection put it.
    EXPECT_EQ(s->getBaseParameters()(last, 3).x, 0.5);
    const QEL_3dPoint p = original->getPointAt(s->getGridParameters(QEL_PARAM_U)[last], s->getGridParameters(QEL_PARAM_V)[3]);
    EXPECT_NEAR(s->getBaseParameters()(last, 3).y, p.y, 1e-6);
}

TEST(SurfaceOverSurface3d, SearchRangesAreTheOriginalsBetweenItsBreaks)
{
    // A roof of two bilinear spans per direction, kinked at 0.5 in both.
    QEL_NurbsSurface3d_ptr roof;
    roof.Create(new QEL_NurbsSurface3d(QEL_KnotVector(1, 3, QEL_Interval(0, 1), true),
                                       QEL_KnotVector(1, 3, QEL_Interval(0, 1), true), false));
    for (std::size_t i = 0; i < 3; ++i)
        for (std::size_t j = 0; j < 3; ++j)
            roof->setControlPoint(i, j, QEL_3dPoint(0.2 + 0.3 * i, 0.2 + 0.3 * j, i == 1 || j == 1 ? 0.4 : 0.3));
    // The middle row and column of control points are raised to 0.4 and the outer ones lie at 0.3,
    // so the slope jumps across 0.5 in u and in v.
    const QEL_SurfaceOverSurface3d_ptr s = over(QEL_Surface3d_ptr(roof), plane(0, 1), QEL_3dVector::Unset);
    ASSERT_TRUE(s->isValid());
    QEL_Interval ur, vr, our, ovr;
    // The point (0.3, 0.8) lies in the first u span and the second v span, so the ranges must stop
    // at the kinks: [0, 0.5] and [0.5, 1].
    qel_detail::DistUtilsAccess::g1Range(QEL_Surface3d_ptr(s), QEL_2dPoint(0.3, 0.8), ur, vr);
    qel_detail::DistUtilsAccess::g1Range(s->getOriginalSurface(), QEL_2dPoint(0.3, 0.8), our, ovr);
    EXPECT_EQ(ur, QEL_Interval(0, 0.5));
    EXPECT_EQ(vr, QEL_Interval(0.5, 1));
    EXPECT_EQ(ur, our);
    EXPECT_EQ(vr, ovr);
}

TEST(SurfaceOverSurface3d, ParametersWithinTheSnapToleranceOfAnEndGoThere)
{
    const Installed standIns(Kind::Plane);
    const QEL_Surface3d_ptr base = plane(0, 1);
    const double snap = base->getParameterSnapTolerance(QEL_PARAM_U);
    ASSERT_GT(snap, 0.0);
    // The last row lands half a tolerance short of the base's end, near enough to snap. The exact
    // comparison with 1.0 below would fail if the raw value were stored.
    const double x = 1 - 0.5 * snap;
    const QEL_Surface3d_ptr original = patch([&](double s, double t) { return QEL_3dPoint(0.2 + (x - 0.2) * s, 0.5 * t + 0.2, 1.0); });
    const QEL_SurfaceOverSurface3d_ptr s = over(original, base, QEL_3dVector(0, 0, -1));
    ASSERT_TRUE(s->isValid());
    const std::size_t last = s->getBaseParameters().rowCount() - 1;
    EXPECT_EQ(s->getBaseParameters()(last, 2).x, 1.0);
    // The row before is farther away than the tolerance and must keep its own value, so the snap
    // acts on the end only.
    EXPECT_LT(s->getBaseParameters()(last - 1, 2).x, 1.0);
}
