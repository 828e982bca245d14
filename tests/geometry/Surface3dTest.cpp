/*
 * Checks the default behaviour a surface inherits from QEL_Surface3d, using a TestSurface whose
 * partials come from a closed formula. Each test sets switches such as failing, refuse, valid or
 * maxDepth on its surface, calls the public method, then compares the result with the formula and
 * often with the log the surface keeps in calls, evaluations and isoRequests. That log shows which
 * lower-level call a default was routed through and how deep it evaluated. It accumulates, so
 * tests either count from a new surface or call clearLog first.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "qel/geometry/Curve3d.h"
#include "qel/geometry/Surface3d.h"
#include "support/AnalyticSurfaces.h"
#include "support/TestSurfaces.h"

namespace {

using qel_test::TestSurface;

constexpr double PI = 3.141592653589793;
// Spacing of doubles at 1.0 (2^-52), the value the violation tolerance falls to when a partial
// vanishes.
constexpr double EPS = 2.220446049250313e-16;

// Compares component by component with an absolute tolerance, so a failure names the axis that is
// off. The distance between the vectors may reach sqrt(3) * tol.
void expectNear(const QEL_3dVector& a, const QEL_3dVector& b, double tol)
{
    EXPECT_NEAR(a.X(), b.X(), tol);
    EXPECT_NEAR(a.Y(), b.Y(), tol);
    EXPECT_NEAR(a.Z(), b.Z(), tol);
}

// Reads the formula directly through partial, which leaves no entry in evaluations; the size
// checks below depend on that. Pair (0, 0) is the position, returned here as a vector.
QEL_3dVector partialOf(TestSurface const& s, std::size_t i, std::size_t j, double u, double v)
{
    double p[3];
    s.partial(i, j, u, v, p);
    return QEL_3dVector(p);
}

TEST(Surface3d, EvaluatorsDeliverTheCoreEvaluation)
{
    const TestSurface s(qel_test::SkewedTorus{3, 1, 0.7});
    const double u = 0.3, v = 0.8;
    QEL_3dPoint p;
    QEL_3dVector su, sv, suu, suv, svv;
    // The two sides differ on purpose: sideU in the log must be the first of them, so swapped
    // arguments would show.
    EXPECT_TRUE(s.evalDeriv2At(u, v, p, su, sv, suu, suv, svv, QEL_LIMIT_FROM_ABOVE, QEL_LIMIT_FROM_BELOW));
    // Exact equality is right here, since the evaluator has to hand over the numbers of the
    // formula without further arithmetic.
    EXPECT_EQ(QEL_3dVector(p), partialOf(s, 0, 0, u, v));
    EXPECT_EQ(su, partialOf(s, 1, 0, u, v));
    EXPECT_EQ(sv, partialOf(s, 0, 1, u, v));
    EXPECT_EQ(suu, partialOf(s, 2, 0, u, v));
    EXPECT_EQ(suv, partialOf(s, 1, 1, u, v));
    EXPECT_EQ(svv, partialOf(s, 0, 2, u, v));
    // An assertion, not an expectation, because the next lines index element 0.
    ASSERT_EQ(s.evaluations.size(), 1u);
    EXPECT_EQ(s.evaluations[0].depth, 2u);
    EXPECT_EQ(s.evaluations[0].sideU, QEL_LIMIT_FROM_ABOVE);

    EXPECT_TRUE(s.evalDeriv1At(u, v, p, su, sv));
    EXPECT_EQ(sv, partialOf(s, 0, 1, u, v));
    EXPECT_EQ(QEL_3dVector(s.getPointAt(u, v)), partialOf(s, 0, 0, u, v));

    // A record stores at most order 4, yet the evaluator is asked for the depth the caller gave:
    // with 6, getDerivativeDepth is 4 while the last log entry says 6.
    for (std::size_t depth : {0u, 3u, 4u, 6u}) {
        const QEL_Surface3dPoint r = s.getSurfacePointAt(u, v, depth, QEL_LIMIT_FROM_ABOVE, QEL_LIMIT_FROM_ABOVE);
        EXPECT_EQ(r.getDerivativeDepth(), int(std::min<std::size_t>(depth, 4)));
        EXPECT_EQ(r.getLimitSide(QEL_PARAM_V), QEL_LIMIT_FROM_ABOVE);
        // Order 0 is left out, so for depth 0 the loop does not run and just depth and limit side
        // are checked.
        for (std::size_t k = 1; k <= std::min<std::size_t>(depth, 4); ++k)
            for (std::size_t j = 0; j <= k; ++j)
                EXPECT_EQ(r.Derivative(k - j, j), partialOf(s, k - j, j, u, v));
    }
    EXPECT_EQ(s.evaluations.back().depth, 6u);
}

TEST(Surface3d, FailedEvaluationsGiveUnsetOutputs)
{
    TestSurface s;
    s.failing = true;
    QEL_3dPoint p;
    QEL_3dVector d[5];
    EXPECT_FALSE(s.evalDeriv2At(0.5, 0.5, p, d[0], d[1], d[2], d[3], d[4]));
    EXPECT_EQ(p, QEL_3dPoint::Unset);
    for (const QEL_3dVector& x : d)
        EXPECT_EQ(x, QEL_3dVector::Unset);
    EXPECT_FALSE(s.evalDeriv1At(0.5, 0.5, p, d[0], d[1]));
    EXPECT_EQ(d[1], QEL_3dVector::Unset);
    EXPECT_FALSE(s.evalPointAt(0.5, 0.5, p, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW));
    EXPECT_EQ(s.getPointAt(0.5, 0.5), QEL_3dPoint::Unset);
    EXPECT_EQ(s.getNormalAt(0.5, 0.5), QEL_3dVector::Unset);
    // Starts as a filled record of first order with Su = (1, 1, 1), so the reset to XAxis and
    // depth -1 can be seen.
    QEL_Surface3dPoint r(QEL_3dPoint(1, 2, 3), QEL_3dVector(1, 1, 1), QEL_3dVector(2, 2, 2));
    EXPECT_FALSE(s.evalSurfacePointAt(0.5, 0.5, r, 2, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW));
    EXPECT_EQ(r.getDerivativeDepth(), -1);
    EXPECT_EQ(r.Derivative(1, 0), QEL_3dVector::XAxis);
    EXPECT_EQ(s.getSurfacePointAt(0.5, 0.5, 3).getDerivativeDepth(), -1);

    // A depth no buffer can hold fails like the evaluator.
    s.failing = false;
    // The cast yields the largest std::size_t. With failing switched off again, the refusal can
    // come from the depth alone.
    EXPECT_FALSE(s.evalSurfacePointAt(0.5, 0.5, r, static_cast<std::size_t>(-1), QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW));
    EXPECT_EQ(r.getDerivativeDepth(), -1);
}

TEST(Surface3d, NormalAtRegularAndDegeneratePoints)
{
    {
        const qel_test::SkewedTorus torus{3, 1, 0.7};
        const TestSurface s(torus);
        double n[3];
        torus.normalPartial(0, 0, 0.2, 0.9, n);
        // A pair (0, 0) of normalPartial is the unit normal itself, which the regular path must
        // match to rounding.
        expectNear(s.getNormalAt(0.2, 0.9), QEL_3dVector(n), 1e-15);
        // The regular case evaluates first derivatives only.
        ASSERT_EQ(s.evaluations.size(), 1u);
        EXPECT_EQ(s.evaluations[0].depth, 1u);
    }
    {
        // The north pole of the sphere, from below and from above in v.
        TestSurface s(qel_test::Sphere{2.0});
        // Widens v beyond the pole so that PI / 2 lies inside the domain and a limit from above
        // has surface to approach from.
        s.domain[1] = QEL_Interval(-PI, PI);
        expectNear(s.getNormalAt(0.4, PI / 2, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW), QEL_3dVector::ZAxis, 1e-15);
        // At the pole the first partials span no plane, so one further evaluation through
        // evalSurfacePointAt supplies partials up to order 4 for the limit normal.
        EXPECT_EQ(s.countCalls("evalSurfacePointAt"), 1u);
        EXPECT_EQ(s.evaluations.back().depth, 4u);
        // Same point, other side in v: Su changes direction on crossing the pole, which turns the
        // normal round. The limit side alone decides the sign.
        expectNear(s.getNormalAt(0.4, PI / 2, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_ABOVE), -QEL_3dVector::ZAxis, 1e-15);
        // Beside the pole on either side the regular normal agrees.
        expectNear(s.getNormalAt(0.4, PI / 2 - 1e-4), QEL_3dVector::ZAxis, 1e-4);
        // At 1e-4 from the pole the normal leans by that angle, so its horizontal part is below
        // 1e-4 and its z differs from 1 by about 5e-9.
        expectNear(s.getNormalAt(0.4, PI / 2 + 1e-4), -QEL_3dVector::ZAxis, 1e-4);
    }
    {
        // Unit partials whose cross product is tiny (|Su x Sv|^2 = 1e-13) take the fallback.
        const double e = std::sqrt(1e-13);
        // Su = (1, 0, 0) and Sv = (sqrt(1 - e^2), e, 0) have length 1 and cross product (0, 0, e).
        // The fallback is thus triggered by the small angle between them, not by a short partial.
        TestSurface s([e](std::size_t i, std::size_t j, double, double, double* p) {
            p[0] = p[1] = p[2] = 0.0;
            if (i == 1 && j == 0)
                p[0] = 1.0;
            if (i == 0 && j == 1) {
                p[0] = std::sqrt(1 - e * e);
                p[1] = e;
            }
        });
        s.getNormalAt(0.5, 0.5);
        EXPECT_EQ(s.countCalls("evalSurfacePointAt"), 1u);
        // A degenerate point whose depth-4 evaluation fails answers with the reset record's normal.
        s.maxDepth = 1;
        EXPECT_EQ(s.getNormalAt(0.5, 0.5), QEL_3dVector::ZAxis);
    }
}

TEST(Surface3d, DomainAndTolerancePairs)
{
    TestSurface s;
    // Given backwards; the box must still have 2 as its minimum and 5 as its maximum in u.
    s.domain[0] = QEL_Interval(5, 2);
    s.domain[1] = QEL_Interval(-1, 3);
    const QEL_BoundingBox2d box = s.getDomain();
    EXPECT_EQ(box.getMinCorner(), QEL_2dPoint(2, -1));
    EXPECT_EQ(box.getMaxCorner(), QEL_2dPoint(5, 3));

    const QEL_BoundingBox2d target(QEL_2dPoint(0, 10), QEL_2dPoint(1, 20));
    // With u refused, v must not be tried, so the log below holds one u entry for each of the
    // three calls.
    s.refuse[0] = true;
    s.clearLog();
    EXPECT_FALSE(s.setDomain(target));
    EXPECT_FALSE(s.trim(target));
    EXPECT_FALSE(s.extend(target));
    EXPECT_EQ(s.calls, (std::vector<std::string>{"setDomain u", "trim u", "extend u"}));
    s.refuse[0] = false;
    // Now u succeeds first and v refuses. The pair is not rolled back: a false result can leave
    // the u domain changed.
    s.refuse[1] = true;
    EXPECT_FALSE(s.setDomain(target));
    EXPECT_EQ(s.domain[0], QEL_Interval(0, 1)); // u changed, v refused
    s.refuse[1] = false;
    EXPECT_TRUE(s.extend(target));
    EXPECT_EQ(s.domain[1], QEL_Interval(10, 20));

    s.setParameterSnapTolerances(QEL_2dVector(1e-3, 1e-4));
    EXPECT_EQ(s.getParameterSnapTolerances(), QEL_2dVector(1e-3, 1e-4));
    // A vector unset as a whole is ignored and the earlier tolerances remain, whereas one with a
    // single unset component, as below, is stored as given.
    s.setParameterSnapTolerances(QEL_2dVector::Unset);
    EXPECT_EQ(s.getParameterSnapTolerances(), QEL_2dVector(1e-3, 1e-4));
    s.setParameterSnapTolerances(QEL_2dVector(QEL_UNSET, 1e-5));
    EXPECT_EQ(s.getParameterSnapTolerances(), QEL_2dVector(QEL_UNSET, 1e-5));
}

TEST(Surface3d, DiscontinuityDefaults)
{
    TestSurface s;
    s.domain[0] = QEL_Interval(2, 5);
    QEL_ListOfDouble list;
    // A leftover entry, so that an empty list afterwards proves the method clears it before
    // reporting no inner discontinuities.
    list.Append(7.0);
    EXPECT_TRUE(s.getInnerDiscontinuities(QEL_PARAM_U, list, 2, false, false));
    EXPECT_EQ(list.size(), 0u);
    EXPECT_FALSE(s.getInnerDiscontinuities(QEL_PARAM_BOTH, list, 2, false, false));
    EXPECT_FALSE(s.getInnerDiscontinuities(static_cast<QEL_ParamDirection>(4), list, 2, false, false));
    // Values before, inside and after [2, 5]. Without inner discontinuities the answers are the
    // domain ends whatever t is: even from 10 the next one is 5.
    for (double t : {-10.0, 3.0, 10.0}) {
        EXPECT_EQ(s.getNextDiscontinuity(QEL_PARAM_U, t, 2, false, false), 5.0);
        EXPECT_EQ(s.getPrevDiscontinuity(QEL_PARAM_U, t, 2, false, false), 2.0);
    }
    EXPECT_EQ(s.getNextDiscontinuity(static_cast<QEL_ParamDirection>(7), 3.0, 2, false, false), QEL_UNSET);
    // From here the surface reports 3 and 4. The search is strict, so starting at 3 gives 4 going
    // up and the domain start 2 going down.
    s.ownDiscontinuities = true;
    s.discontinuities.Append(3.0);
    s.discontinuities.Append(4.0);
    EXPECT_EQ(s.getNextDiscontinuity(QEL_PARAM_U, 3.0, 2, false, false), 4.0);
    EXPECT_EQ(s.getPrevDiscontinuity(QEL_PARAM_U, 4.0, 2, false, false), 3.0);
    EXPECT_EQ(s.getPrevDiscontinuity(QEL_PARAM_U, 3.0, 2, false, false), 2.0);
    // Back to no inner discontinuities, so the unset results below stem from the invalid surface
    // and not from the list.
    s.ownDiscontinuities = false;
    s.valid = false;
    EXPECT_EQ(s.getNextDiscontinuity(QEL_PARAM_U, 3.0, 2, false, false), QEL_UNSET);
    EXPECT_EQ(s.getPrevDiscontinuity(QEL_PARAM_U, 3.0, 2, false, false), QEL_UNSET);
}

TEST(Surface3d, ShapeDefaults)
{
    TestSurface a, b;
    EXPECT_TRUE(a.isEqual(a, 0.0));
    // Equality by default means the same object: two surfaces built alike differ even with a
    // tolerance of 1.
    EXPECT_FALSE(a.isEqual(b, 1.0));
    EXPECT_FALSE(a.isClosed(QEL_PARAM_U, 1.0));
    a.clearLog();
    // The log is cleared just before, so the single isClosed entry shows that an open direction is
    // what leads to -1.
    EXPECT_EQ(a.getSeamContinuity(QEL_PARAM_V, 1.0), -1);
    EXPECT_EQ(a.countCalls("isClosed"), 1u);
    EXPECT_FALSE(a.isSeamShiftable(QEL_PARAM_U, 1.0));
    EXPECT_FALSE(a.shiftSeam(QEL_PARAM_U, 0.5, false, 0.0, 0.0));
    EXPECT_FALSE(a.enableOutsideEvaluation(QEL_PARAM_U, true));
    EXPECT_FALSE(a.isOutsideEvaluable(QEL_PARAM_U));
    EXPECT_FALSE(a.isNurbsLike(QEL_PARAM_U));
    EXPECT_FALSE(a.isNurbsConvertible(QEL_PARAM_U));
    EXPECT_TRUE(a.IsAKindOf("QEL_Surface3d"));
    EXPECT_TRUE(a.IsAKindOf("QEL_Geometry3d"));
    EXPECT_STREQ(QEL_Surface3d::ClassName(), "QEL_Surface3d");
}

TEST(Surface3d, ViolationTolerance)
{
    {
        TestSurface plane(qel_test::PlanePatch{{0, 0, 0}, {2, 0, 0}, {0, 5, 0}});
        // The parameter tolerance is the space tolerance divided by the speed: 0.01 / 2 = 0.005 in
        // u and 0.01 / 5 = 0.002 in v.
        const QEL_2dVector t = plane.getViolationTolerance(0.01);
        EXPECT_DOUBLE_EQ(t[0], 0.01 / 2);
        EXPECT_DOUBLE_EQ(t[1], 0.01 / 5);
        plane.valid = false;
        EXPECT_EQ(plane.getViolationTolerance(0.01), QEL_2dVector::Unset);
        plane.valid = true;
        plane.failing = true; // the reset records move at unit speed
        EXPECT_EQ(plane.getViolationTolerance(0.01), QEL_2dVector(0.01, 0.01));
    }
    {
        // (u^2, v, 0): Su vanishes at u = 0.
        const TestSurface s([](std::size_t i, std::size_t j, double u, double v, double* p) {
            // Partials of u^2 by order in u: u^2, 2u, 2, then 0. A derivative in v makes this
            // component zero.
            p[0] = j > 0 ? 0.0 : i == 0 ? u * u : i == 1 ? 2 * u : i == 2 ? 2.0 : 0.0;
            p[1] = i > 0 ? 0.0 : j == 0 ? v : j == 1 ? 1.0 : 0.0;
            p[2] = 0.0;
        });
        // The u result stays at EPS for either tolerance, while v, with unit speed, returns the
        // tolerance itself, also when it exceeds 1.
        for (double tol : {0.01, 3.0}) {
            const QEL_2dVector t = s.getViolationTolerance(tol);
            EXPECT_EQ(t[0], EPS);
            EXPECT_DOUBLE_EQ(t[1], tol);
        }
    }
}

TEST(Surface3d, EvaluateNormalOfASkewedTorus)
{
    const qel_test::SkewedTorus torus{3, 1, 0.7};
    const double u = 0.3, v = 2.2;
    // Normals up to order 3 need surface partials up to order 4, since the normal is itself built
    // from first partials.
    const std::vector<double> data = qel_test::evaluationArray(torus, u, v, 4);
    // Orders 0 to 3 have 1 + 2 + 3 + 4 = 10 tuples of three doubles. The filler 99 marks places
    // not written.
    std::vector<double> normals(30, 99.0);
    ASSERT_TRUE(QEL_Surface3d::evaluateNormal(data.data(), normals.data(), 3));
    for (std::size_t k = 0; k <= 3; ++k)
        for (std::size_t j = 0; j <= k; ++j) {
            double e[3];
            torus.normalPartial(k - j, j, u, v, e);
            expectNear(QEL_3dVector(normals.data() + 3 * qel_test::tupleOf(k - j, j)), QEL_3dVector(e), 1e-12);
        }

    // Room for three tuples while order 0 fills one, so index 3 is the first that must keep its
    // 99.
    std::vector<double> only(9, 99.0);
    ASSERT_TRUE(QEL_Surface3d::evaluateNormal(data.data(), only.data(), 0));
    EXPECT_EQ(QEL_3dVector(only.data()), QEL_3dVector(normals.data()));
    EXPECT_EQ(only[3], 99.0);

    std::vector<double> parallel = data;
    // Tuple 0 is the point, doubles 3 to 5 are Su and 6 to 8 are Sv. Setting Sv = 2 Su leaves no
    // normal direction.
    for (int c = 0; c < 3; ++c)
        parallel[6 + std::size_t(c)] = 2 * parallel[3 + std::size_t(c)];
    std::vector<double> untouched(30, 99.0);
    EXPECT_FALSE(QEL_Surface3d::evaluateNormal(parallel.data(), untouched.data(), 2));
    // A refusal must come before any output is written.
    EXPECT_EQ(untouched, std::vector<double>(30, 99.0));
    EXPECT_FALSE(QEL_Surface3d::evaluateNormal(nullptr, untouched.data(), 1));
    EXPECT_FALSE(QEL_Surface3d::evaluateNormal(data.data(), nullptr, 1));
}

} // namespace

namespace {

// A side is turned into the parameter held fixed and its bound: QEL_SIDE_V_MIN asks for direction
// V at v = -1. Four different bounds make a mix-up visible.
TEST(Surface3dIsoCurves, SidesNameTheirDirectionAndBound)
{
    TestSurface s;
    s.domain[0] = QEL_Interval(2, 5);
    s.domain[1] = QEL_Interval(-1, 4);
    QEL_Curve3d_ptr curve;
    struct Case {
        QEL_SurfaceSide side;
        QEL_ParamDirection dir;
        double t;
    };
    for (const Case& c : {Case{QEL_SIDE_V_MIN, QEL_PARAM_V, -1}, Case{QEL_SIDE_U_MAX, QEL_PARAM_U, 5},
                          Case{QEL_SIDE_V_MAX, QEL_PARAM_V, 4}, Case{QEL_SIDE_U_MIN, QEL_PARAM_U, 2}}) {
        s.clearLog();
        // One side is made to fail, which shows that the result of the iso-curve request is passed
        // on unchanged.
        s.isoSucceeds = c.side != QEL_SIDE_V_MAX;
        EXPECT_EQ(s.createIsoCurve(c.side, curve), s.isoSucceeds);
        ASSERT_EQ(s.isoRequests.size(), 1u);
        EXPECT_EQ(s.isoRequests[0].dir, c.dir);
        EXPECT_EQ(s.isoRequests[0].t, c.t);
    }
    for (QEL_SurfaceSide bad : {QEL_SIDE_NONE, static_cast<QEL_SurfaceSide>(4), static_cast<QEL_SurfaceSide>(-9)}) {
        s.clearLog();
        s.isoSucceeds = true;
        EXPECT_FALSE(s.createIsoCurve(bad, curve));
        // An unknown side is rejected before the surface is asked for anything.
        EXPECT_TRUE(s.calls.empty());
    }
}

} // namespace
