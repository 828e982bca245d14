/*
 * Checks curve-set strips built from one side of a NURBS surface against that surface. A test
 * makes a patch, wraps one side of it through border or through a constructor with a range, and
 * evaluates the strip. The expected cross partials mostly come from borderPartial, which evaluates
 * the surface directly, so the two results reach the comparison by separate routes. In both, the
 * first index is the order across the side, positive into the surface, and the second is the order
 * along it. Control points of the rows, trimmed and reversed ranges, prescribed end points and
 * rejected input are covered as well.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "SurfaceCurveFixtures.h"
#include "CurveSetStripFixtures.h"
#include "qel/surfacecurves/CurveSetStrip.h"

namespace {
using namespace strip_test;

// Takes a plain int so that loops can run over 0 to 3 and the bad-input test can pass -1 and 4. As
// borderPartial reads them, 0 is v = 0, 1 is u = 1, 2 is v = 1 and 3 is u = 0, with t being the
// other surface parameter.
QEL_CurveSetStrip_ptr border(int side, QEL_Surface3d_ptr const& s)
{
    return adopt<QEL_CurveSetStrip_ptr>(new QEL_CurveSetStrip(static_cast<QEL_SurfaceSide>(side), s));
}

TEST(CurveSetStripBorder, BilinearSideZeroCarriesTheSurfaceGerm)
{
    // S = (u, v, uv): across v the derivative is (0, 1, u), everything of second order across is 0.
    const QEL_NurbsSurface3d_ptr B = surface_curve_test::bilinear();
    const QEL_CurveSetStrip_ptr strip = border(0, QEL_Surface3d_ptr(B));
    ASSERT_TRUE(strip->isValid());
    // The depth is 4 even though the surface has degree 1 across: the missing higher orders are
    // present as zeros, which the loop below relies on.
    EXPECT_EQ(strip->getMaxCrossDerivativeDepth(), 4);
    for (double t : {0.0, 0.3, 1.0}) {
        QEL_Surface3dPoint p;
        ASSERT_TRUE(strip->evalSurfacePointAt(t, p, 4, QEL_LIMIT_FROM_BELOW));
        EXPECT_LT(distance(QEL_3dVector(p.Position()), QEL_3dVector(t, 0, 0)), 1e-14);
        // Derivative(1, 0) is the v partial of (u, v, uv) at u = t, so t = 0.3 gives (0, 1, 0.3).
        EXPECT_LT(distance(p.Derivative(1, 0), QEL_3dVector(0, 1, t)), 1e-14);
        EXPECT_LT(distance(p.Derivative(1, 1), QEL_3dVector(0, 0, 1)), 1e-14);
        for (std::size_t i = 2; i <= 4; ++i)
            for (std::size_t j = 0; i + j <= 4; ++j)
                EXPECT_LT(p.Derivative(i, j).Length(), 1e-13) << i << " " << j;
    }
}

// The inner knots go through clamped, which gives each multiplicity one. A patch therefore has one
// span more per direction than it has inner knots there.
struct PatchCase {
    std::size_t degreeU, degreeV;
    std::vector<double> innerU, innerV;
};

// Every side of non-rational patches, one span and several: the strip's cross partials to order 4,
// along derivatives included, are the surface's taken into the surface.
TEST(CurveSetStripBorder, CrossPartialsAreThePatchPartials)
{
    // The degrees run from 1 to 4, so some sides have fewer degrees across than the four orders
    // compared (the surplus partials must vanish) and others use all four.
    const PatchCase cases[] = {{2, 2, {}, {}}, {3, 3, {}, {}}, {1, 3, {0.5}, {}}, {4, 2, {}, {0.3, 0.6}},
                               {3, 4, {0.4}, {0.25, 0.5}}, {2, 1, {}, {0.5}}};
    for (PatchCase const& c : cases) {
        const QEL_NurbsSurface3d_ptr S = patch(clamped(c.degreeU, c.innerU), clamped(c.degreeV, c.innerV));
        for (int side = 0; side < 4; ++side) {
            const QEL_CurveSetStrip_ptr strip = border(side, QEL_Surface3d_ptr(S));
            ASSERT_TRUE(strip->isValid());
            // None of the inner parameters is a knot of a patch above, so the choice of limit
            // matters only at the ends, where t = 0 has to be approached from above.
            for (double t : {0.0, 0.15, 0.55, 1.0}) {
                QEL_Surface3dPoint p;
                const QEL_LimitSide sideT = t == 0.0 ? QEL_LIMIT_FROM_ABOVE : QEL_LIMIT_FROM_BELOW;
                ASSERT_TRUE(strip->evalSurfacePointAt(t, p, 4, sideT));
                // The tolerance grows with the first cross derivative and with the expected
                // partial. With lengths 2 and 3 it is 1e-9 * 3 * 4 = 1.2e-8.
                const double scale = 1.0 + borderPartial(S, side, t, 1, 0).Length();
                for (std::size_t i = 0; i <= 4; ++i)
                    for (std::size_t j = 0; i + j <= 4; ++j) {
                        if (i + j == 0)
                            continue;
                        // On sides 1 and 2 the inward direction is that of falling u or v, so
                        // borderPartial negates odd orders across: on side 2, (1, 0) is -Sv while
                        // (2, 0) is +Svv.
                        const QEL_3dVector expected = borderPartial(S, side, t, i, j);
                        EXPECT_LT(distance(p.Derivative(i, j), expected), 1e-9 * scale * (1.0 + expected.Length()))
                            << c.degreeU << "x" << c.degreeV << " side " << side << " t " << t << " (" << i << ","
                            << j << ")";
                    }
            }
        }
    }
}

TEST(CurveSetStripBorder, RationalCornersKeepEveryCrossDerivative)
{
    // At a clamped corner each row is its first control point, whatever the weights: the pure cross
    // derivatives there are the rational surface's.
    const QEL_NurbsSurface3d_ptr S = patch(clamped(3, {0.5}), clamped(3, {}), true);
    for (int side = 0; side < 4; ++side) {
        const QEL_CurveSetStrip_ptr strip = border(side, QEL_Surface3d_ptr(S));
        ASSERT_TRUE(strip->isValid());
        QEL_Surface3dPoint p;
        // Only t = 0 and j = 0 are compared, because the argument above holds at the corner and
        // says nothing about partials along the side.
        ASSERT_TRUE(strip->evalSurfacePointAt(0.0, p, 4, QEL_LIMIT_FROM_ABOVE));
        for (std::size_t i = 1; i <= 4; ++i) {
            const QEL_3dVector expected = borderPartial(S, side, 0.0, i, 0);
            EXPECT_LT(distance(p.Derivative(i, 0), expected), 1e-9 * (1.0 + expected.Length())) << side << " " << i;
        }
    }
}

TEST(CurveSetStripBorder, BicubicFirstRowAndDegreeOneCopies)
{
    // One cubic span each way gives a 4 x 4 net. The rows keep the control points of the u
    // direction, so point i of a row can be compared with net column i.
    const QEL_NurbsSurface3d_ptr S = patch(clamped(3, {}), clamped(3, {}));
    const QEL_CurveSetStrip_ptr strip = border(0, QEL_Surface3d_ptr(S));
    QEL_NurbsCurve3d_ptr c0(strip->getCurve(0)), c1(strip->getCurve(1));
    ASSERT_TRUE(c0.IsValid() && c1.IsValid());
    for (std::size_t i = 0; i < 4; ++i) {
        QEL_3dPoint p0, p1, s0, s1;
        S->getControlPoint(i, 0, s0);
        S->getControlPoint(i, 1, s1);
        c0->getControlPoint(i, p0);
        c1->getControlPoint(i, p1);
        EXPECT_LT(distance(QEL_3dVector(p0), QEL_3dVector(s0)), 1e-15);
        // P0 + (3 f0 / 4)(P1 - P0) with f0 = 1 on the unit span.
        EXPECT_LT(distance(QEL_3dVector(p1), QEL_3dVector(s0 + (s1 - s0) * 0.75)), 1e-14);
    }
    // Degree 1 across: the surface is straight across, so every row lies on the line through the
    // first two, at 1/4, 2/4, 3/4 and 4/4 of the way.
    const QEL_NurbsSurface3d_ptr R = patch(clamped(2, {}), clamped(1, {}));
    const QEL_CurveSetStrip_ptr ruled = border(0, QEL_Surface3d_ptr(R));
    // Row k must sit at k/4 between the two net rows. Row 4 therefore lands on the opposite
    // border, and equal steps make the second and higher cross differences zero.
    for (std::size_t k = 1; k <= 4; ++k) {
        QEL_NurbsCurve3d_ptr row(ruled->getCurve(k));
        QEL_3dPoint p, s0, s1;
        // Index 1 is the middle one of the three control points of the quadratic row.
        row->getControlPoint(1, p);
        R->getControlPoint(1, 0, s0);
        R->getControlPoint(1, 1, s1);
        EXPECT_LT(distance(QEL_3dVector(p), QEL_3dVector(s0 + (s1 - s0) * (0.25 * static_cast<double>(k)))), 1e-14);
    }
}

// A decreasing range reverses the strip and negates its parameter: (0.7, 0.2) gives the domain
// [-0.7, -0.2], where -0.7 is the point at u = 0.7. A range reaching outside the surface, such as
// (0.2, 1.5), leaves the whole border with domain [0, 1].
TEST(CurveSetStripBorder, RangesTrimAndRevert)
{
    const QEL_NurbsSurface3d_ptr S = patch(clamped(3, {0.5}), clamped(2, {}));
    const QEL_Surface3d_ptr s(S);
    const QEL_CurveSetStrip_ptr whole = border(0, s);
    struct Case {
        QEL_Interval range;
        QEL_Interval domain;
        double start; // surface u at the strip's start
    } const cases[] = {{QEL_Interval(0.2, 0.7), QEL_Interval(0.2, 0.7), 0.2},
                       {QEL_Interval(0.7, 0.2), QEL_Interval(-0.7, -0.2), 0.7},
                       {QEL_Interval(0.2, 1.5), QEL_Interval(0.0, 1.0), 0.0}};
    for (Case const& c : cases) {
        const QEL_CurveSetStrip_ptr strip =
            adopt<QEL_CurveSetStrip_ptr>(new QEL_CurveSetStrip(QEL_SIDE_V_MIN, s, c.range));
        ASSERT_TRUE(strip->isValid());
        EXPECT_TRUE(strip->getDomain().isEqual(c.domain, 1e-12));
        const QEL_3dPoint start = strip->getPointAt(strip->getDomain()[0], QEL_LIMIT_FROM_ABOVE);
        EXPECT_LT(start.Dist(whole->getPointAt(c.start, QEL_LIMIT_FROM_ABOVE)), 1e-12);
        // The cross derivative still points into the surface.
        QEL_Surface3dPoint p;
        ASSERT_TRUE(strip->evalSurfacePointAt(strip->getDomain()[0], p, 1, QEL_LIMIT_FROM_ABOVE));
        // The same unsigned-by-reversal expectation serves the reversed case: reverting flips the
        // direction along the strip, not the one across it.
        EXPECT_LT(distance(p.Derivative(1, 0), borderPartial(S, 0, c.start, 1, 0)), 1e-10);
    }
}

// Builds two end targets from the plain strip, alters them, and passes them as an array whose
// first entry belongs to the start of the range and second to its end. Reading them from the
// unaltered border keeps the targets close to what the strip would give anyway.
TEST(CurveSetStripBorder, EndsAreAligned)
{
    const QEL_NurbsSurface3d_ptr S = patch(clamped(3, {0.25, 0.5, 0.75}), clamped(3, {}));
    const QEL_Surface3d_ptr s(S);
    const QEL_CurveSetStrip_ptr plain = border(0, s);
    QEL_Surface3dPoint ends[2];
    ASSERT_TRUE(plain->evalSurfacePointAt(0.1, ends[0], 1, QEL_LIMIT_FROM_BELOW));
    ASSERT_TRUE(plain->evalSurfacePointAt(0.9, ends[1], 1, QEL_LIMIT_FROM_BELOW));
    ends[0].Position() = ends[0].Position() + QEL_3dVector(0, 0, 0.01);
    // The target's tangent plane is tilted about the curve: the strip's normal must follow it.
    ends[1].Derivative(1, 0) = ends[1].Derivative(1, 0) + ends[1].getNormal() * (0.3 * ends[1].Derivative(1, 0).Length());
    const QEL_CurveSetStrip_ptr strip =
        adopt<QEL_CurveSetStrip_ptr>(new QEL_CurveSetStrip(QEL_SIDE_V_MIN, s, QEL_Interval(0.1, 0.9), ends));
    ASSERT_TRUE(strip->isValid());
    QEL_Surface3dPoint a, b;
    ASSERT_TRUE(strip->evalSurfacePointAt(0.1, a, 1, QEL_LIMIT_FROM_ABOVE));
    ASSERT_TRUE(strip->evalSurfacePointAt(0.9, b, 1, QEL_LIMIT_FROM_BELOW));
    EXPECT_LT(a.Position().Dist(ends[0].Position()), 1e-12);
    // The alignment is geometric along the curve: the tangent's direction is the target's.
    EXPECT_LT(distance(a.Derivative(0, 1).normalized(), ends[0].Derivative(0, 1).normalized()), 1e-10);
    // At the start the whole cross derivative is compared, length included, whereas the tangent
    // above is compared by direction alone.
    EXPECT_LT(distance(a.Derivative(1, 0), ends[0].Derivative(1, 0)), 1e-10);
    EXPECT_LT(b.Position().Dist(ends[1].Position()), 1e-12);
    EXPECT_LT(distance(b.getNormal(), ends[1].getNormal()), 1e-10);
    // Shows that the tilt was large enough to notice. Adding 0.3 of the cross length along the
    // unit normal turns the plane by at least atan(0.3), about 17 degrees, which moves the normal
    // by about 0.29.
    EXPECT_GT(distance(b.getNormal(), plain->getNormalAt(0.9)), 0.1);
    // A free end (negative depth) stays where the border put it.
    QEL_Surface3dPoint oneEnd[2] = {ends[0], QEL_Surface3dPoint()};
    const QEL_CurveSetStrip_ptr half =
        adopt<QEL_CurveSetStrip_ptr>(new QEL_CurveSetStrip(QEL_SIDE_V_MIN, s, QEL_Interval(0.1, 0.9), oneEnd));
    EXPECT_LT(half->getPointAt(0.9, QEL_LIMIT_FROM_BELOW).Dist(plain->getPointAt(0.9, QEL_LIMIT_FROM_BELOW)), 1e-12);
    EXPECT_LT(half->getPointAt(0.1, QEL_LIMIT_FROM_ABOVE).Dist(ends[0].Position()), 1e-12);
}

// Covers side numbers on both sides of the valid range, a null surface with and without a range,
// and no side at all. Construction still yields an object that can be queried.
TEST(CurveSetStripBorder, BadInputGivesAnInvalidStrip)
{
    const QEL_Surface3d_ptr s(patch(clamped(2, {}), clamped(2, {})));
    const QEL_CurveSetStrip_ptr strips[] = {
        border(-1, s), border(4, s), border(0, QEL_Surface3d_ptr()),
        adopt<QEL_CurveSetStrip_ptr>(new QEL_CurveSetStrip(QEL_SIDE_V_MIN, QEL_Surface3d_ptr(), QEL_Interval(0, 1))),
        adopt<QEL_CurveSetStrip_ptr>(new QEL_CurveSetStrip(QEL_SIDE_NONE, s, QEL_Interval(0, 1), nullptr))};
    for (auto const& strip : strips) {
        EXPECT_FALSE(strip->isValid());
        EXPECT_EQ(strip->getMaxCrossDerivativeDepth(), 4);
        EXPECT_EQ(strip->getCrossDerivativeDepth(), 4);
        // The point starts with depth 2, so the -1 below proves that a failed evaluation resets it
        // instead of leaving old derivatives that look usable.
        QEL_Surface3dPoint p(2);
        EXPECT_FALSE(strip->evalSurfacePointAt(0.5, p, 2, QEL_LIMIT_FROM_BELOW));
        EXPECT_EQ(p.getDerivativeDepth(), -1);
    }
}

} // namespace
