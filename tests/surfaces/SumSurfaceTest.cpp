/*
 * Checks a surface built as the sum of two curves less an offset point, S(u, v) = Cu(u) + Cv(v) -
 * R, against values that follow from that formula. The expected numbers come from the surface's
 * own curves or from sums worked by hand on half circles and line segments. Points and partials
 * are covered as well as the box, NURBS form, iso curves, edits, refusals and comparison. Each
 * test builds its own surfaces, so the tests share no state and can run in any order.
 */
#include "qel/surfaces/SumSurface.h"

#include "DerivedSurfaceFixtures.h"
#include "qel/math/BoundingBox.h"
#include "qel/math/Transformation3d.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/nurbs/NurbsSurface3d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using namespace qel_test;

// Cu and Cv: half circles through the origin bulging to x = -1.
QEL_SumSurface halfCircles()
{
    // Both arcs start at the origin for parameter 0, and the origin is also the offset point. The
    // first passes (-1, 1, 0) at PI / 2 and the second (-1, 0, 1).
    return QEL_SumSurface(halfCircle(QEL_3dPoint(0, 1, 0), QEL_3dVector(0, -1, 0), QEL_3dVector(-1, 0, 0)),
                          halfCircle(QEL_3dPoint(0, 0, 1), QEL_3dVector(0, 0, -1), QEL_3dVector(-1, 0, 0)),
                          QEL_3dPoint::Origin);
}

} // namespace

TEST(SumSurface, HalfCirclesSumPointwiseAndBoxHoldsTheInside)
{
    const QEL_SumSurface s = halfCircles();
    ASSERT_TRUE(s.isValid());
    // The arc midpoints add up with nothing to subtract: (-1, 1, 0) + (-1, 0, 1) - (0, 0, 0) =
    // (-2, 1, 1).
    expectNear(s.getPointAt(PI / 2, PI / 2), QEL_3dPoint(-2, 1, 1), 1e-14);
    // The curves meet at R, so they are iso curves.
    expectNear(s.getPointAt(1.0, 0.0), s.getCurve(QEL_PARAM_U)->getPointAt(1.0), 1e-14);
    expectNear(s.getPointAt(0.0, 2.0), s.getCurve(QEL_PARAM_V)->getPointAt(2.0), 1e-14);

    QEL_BoundingBox3d box;
    ASSERT_TRUE(s.getBoundingBox(box));
    std::vector<QEL_3dPoint> samples;
    // The smallest x, -2, is reached at i = j = 20, in the middle of the domain, while the four
    // border curves go no lower than x = -1. A box taken from the border alone would therefore
    // miss these samples.
    for (int i = 0; i <= 40; ++i)
        for (int j = 0; j <= 40; ++j)
            samples.push_back(s.getPointAt(PI * i / 40, PI * j / 40));
    bool contains = false;
    double slack = 0.0;
    compareBoxWithSamples(box, samples, 3, 1e-12, contains, slack);
    EXPECT_TRUE(contains);
    // Containing the samples is not enough, since a huge box would do that too; the slack bounds
    // how loose the box may be.
    EXPECT_LT(slack, 0.05);
}

TEST(SumSurface, PartialsAreTheCurveDerivativesAndMixedOnesVanish)
{
    const QEL_SumSurface s = halfCircles();
    const double u = 0.7, v = 2.1;
    const std::vector<double> out = evaluated(s, u, v, 3);
    // Orders 0 to 3 of a curve are four vectors of three numbers, hence 12.
    std::vector<double> cu(12), cv(12);
    ASSERT_TRUE(s.getCurve(QEL_PARAM_U)->evaluate3d(u, cu.data(), 3, BELOW));
    ASSERT_TRUE(s.getCurve(QEL_PARAM_V)->evaluate3d(v, cv.data(), 3, BELOW));
    for (std::size_t k = 1; k <= 3; ++k) {
        // Cv(v) - R does not depend on u, so the k-th partial in u is the k-th derivative of Cu
        // alone. The offset 3 * k skips the point and the lower derivatives.
        expectVectorNear(partialOf(out, k, 0), QEL_3dVector(cu.data() + 3 * k), 1e-14);
        expectVectorNear(partialOf(out, 0, k), QEL_3dVector(cv.data() + 3 * k), 1e-14);
        // Mixed partials of total order k, such as (1, 2) and (2, 1) for k = 3; for k = 1 the loop
        // does not run. They are compared with exact zero, not within a tolerance.
        for (std::size_t i = 1; i < k; ++i)
            EXPECT_EQ(partialOf(out, i, k - i), QEL_3dVector::Zero);
    }
    EXPECT_LT(surfaceDifferenceError(s, u, v, 3, 1e-5), 1e-6);
}

TEST(SumSurface, ExtrusionAlongAVector)
{
    const QEL_Curve3d_ptr c = segment(QEL_3dPoint(1, 2, 0), QEL_3dPoint(3, 1, 0));
    // The vector takes the place of the second curve: v runs over its length, [0, 5], so the
    // partial in v is the unit vector (0, 0, 1) and not (0, 0, 5).
    const QEL_SumSurface s(c, QEL_3dVector(0, 0, 5));
    ASSERT_TRUE(s.isValid());
    EXPECT_EQ(s.getOffsetPoint(), QEL_3dPoint::Origin);
    EXPECT_EQ(s.getDomain(QEL_PARAM_V), QEL_Interval(0.0, 5.0));
    const std::vector<double> out = evaluated(s, 0.25, 2.0, 2);
    // A quarter of the way along the segment is (1, 2, 0) + 0.25 * (2, -1, 0) = (1.5, 1.75, 0),
    // and v = 2 lifts it by 2.
    expectNear(QEL_3dPoint(out.data()), QEL_3dPoint(1.5, 1.75, 2.0), 1e-14);
    expectVectorNear(partialOf(out, 0, 1), QEL_3dVector(0, 0, 1), 1e-14);
    EXPECT_EQ(partialOf(out, 1, 1), QEL_3dVector::Zero);
    expectVectorNear(partialOf(out, 0, 2), QEL_3dVector::Zero, 1e-14);

    // An extrusion vector of length 0.001 is too short for a valid surface, and evaluating the
    // invalid surface fails as well.
    const QEL_SumSurface flat(c, QEL_3dVector(0, 0, 0.001));
    EXPECT_FALSE(flat.isValid());
    double buffer[3];
    EXPECT_FALSE(flat.evaluate3d(0.5, 0.0, buffer, 0, BELOW, BELOW));
    // One NaN coordinate, in the vector or in the offset point, is enough to make the surface
    // invalid.
    EXPECT_FALSE(QEL_SumSurface(c, QEL_3dVector(0, std::nan(""), 1)).isValid());
    EXPECT_FALSE(QEL_SumSurface(c, c, QEL_3dPoint(0, std::nan(""), 0)).isValid());
}

TEST(SumSurface, NurbsFormEqualsTheSurface)
{
    // The name appears in failure messages through the trace; rational is the expected kind of the
    // NURBS form.
    struct Case {
        const char* name;
        QEL_SumSurface surface;
        bool rational;
    };
    // The second segment starts at (1, 0, 0), away from the offset point, so S(0, 0) = (0, -0.5,
    // 0) lies on neither curve. An error in the sign or use of R would show here, whereas with R
    // at the origin it would not.
    const QEL_SumSurface lines(segment(QEL_3dPoint(0, 0, 0), QEL_3dPoint(2, 0, 1)),
                               segment(QEL_3dPoint(1, 0, 0), QEL_3dPoint(1, 3, 0)), QEL_3dPoint(1, 0.5, 0));
    const QEL_SumSurface circleAndLine(halfCircle(QEL_3dPoint(0, 1, 0), QEL_3dVector(0, -1, 0), QEL_3dVector(-1, 0, 0)),
                                       segment(QEL_3dPoint(0, 0, 0), QEL_3dPoint(0, 0, 2)), QEL_3dPoint::Origin);
    const Case cases[] = {{"lines", lines, false}, {"circle and line", circleAndLine, true},
                          {"half circles", halfCircles(), true}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        QEL_NurbsSurface3d_ptr n;
        ASSERT_TRUE(c.surface.createNurbsSurface(n));
        // One rational curve makes the whole form rational, as the circle with the line shows.
        EXPECT_EQ(n->isRational(), c.rational);
        const QEL_Interval du = c.surface.getDomain(QEL_PARAM_U), dv = c.surface.getDomain(QEL_PARAM_V);
        EXPECT_EQ(n->getDomain(QEL_PARAM_U), du);
        EXPECT_EQ(n->getDomain(QEL_PARAM_V), dv);
        // The curves' NURBS forms may run at other speeds than the curves (rational arcs do):
        // the surface's NURBS form is their sum.
        QEL_NurbsCurve3d_ptr nu, nv;
        ASSERT_TRUE(c.surface.getCurve(QEL_PARAM_U)->createNurbsCurve(nu));
        ASSERT_TRUE(c.surface.getCurve(QEL_PARAM_V)->createNurbsCurve(nv));
        for (int i = 0; i <= 8; ++i)
            for (int j = 0; j <= 8; ++j) {
                // Nine parameters per direction, with both domain ends included at i = 0 and i =
                // 8.
                const double u = du.getMin() + du.getLength() * i / 8, v = dv.getMin() + dv.getLength() * j / 8;
                expectNear(n->getPointAt(u, v), nu->getPointAt(u) + (nv->getPointAt(v) - c.surface.getOffsetPoint()),
                           1e-12);
            }
    }
    // A bilinear patch: control points P0_i + P1_j - R.
    QEL_NurbsSurface3d_ptr n;
    ASSERT_TRUE(lines.createNurbsSurface(n));
    QEL_3dPoint p;
    ASSERT_TRUE(n->getControlPoint(1, 1, p));
    // The end points of both segments give (2, 0, 1) + (1, 3, 0) - (1, 0.5, 0) = (2, 2.5, 1).
    expectNear(p, QEL_3dPoint(2, 2.5, 1), 1e-15);
}

TEST(SumSurface, IsoCurvesAndSwap)
{
    QEL_SumSurface s = halfCircles();
    QEL_Curve3d_ptr iso;
    // Fixing u leaves a curve that runs in v. At u = 0 the first arc sits on R, the two cancel,
    // and the V curve itself remains.
    ASSERT_TRUE(s.createIsoCurve(QEL_PARAM_U, 0.0, iso));
    EXPECT_TRUE(iso->isEqual(*s.getCurve(QEL_PARAM_V), 1e-9));
    ASSERT_TRUE(s.createIsoCurve(QEL_PARAM_V, 1.2, iso));
    for (double u : {0.0, 0.9, 2.5})
        expectNear(iso->getPointAt(u), s.getPointAt(u, 1.2), 1e-14);
    // An iso curve needs one fixed direction, so asking for both is refused.
    EXPECT_FALSE(s.createIsoCurve(QEL_PARAM_BOTH, 0.0, iso));

    const std::vector<double> before = evaluated(s, 0.4, 1.1, 1);
    ASSERT_TRUE(s.swapUV());
    // After the swap (1.1, 0.4) names the point that was (0.4, 1.1), and the two first partials
    // change places.
    const std::vector<double> after = evaluated(s, 1.1, 0.4, 1);
    expectVectorNear(partialOf(after, 1, 0), partialOf(before, 0, 1), 1e-15);
    expectVectorNear(partialOf(after, 0, 1), partialOf(before, 1, 0), 1e-15);
}

TEST(SumSurface, TransformMovesASharedCurveOnceAndMirrorsPoints)
{
    const QEL_Curve3d_ptr c = segment(QEL_3dPoint(0, 0, 0), QEL_3dPoint(1, 1, 0));
    // The same curve handle serves both directions, so a transformation reaches it by two routes.
    QEL_SumSurface s(c, c, QEL_3dPoint::Origin);
    const QEL_3dPoint before = s.getPointAt(0.3, 0.6);
    ASSERT_TRUE(s.transform(QEL_Transformation3d(QEL_3dVector(0, 0, 2))));
    // Both curves and R move by 2 in z, which gives 2 + 2 - 2 = 2. Had the shared curve moved
    // twice, the sum would have gained 4 + 4 - 2 = 6.
    expectNear(s.getPointAt(0.3, 0.6), before + QEL_3dVector(0, 0, 2), 1e-15);

    QEL_SumSurface h = halfCircles();
    // The plane x = 0.2 misses the origin, so the offset point has to be mapped along with the
    // curves for the sum to come out right.
    const QEL_Transformation3d mirror(QEL_Plane(QEL_3dPoint(0.2, 0, 0), QEL_3dVector(0, 1, 0), QEL_3dVector(0, 0, 1)), -1.0);
    std::vector<QEL_3dPoint> points;
    for (double u : {0.1, 1.5, 3.0})
        for (double v : {0.2, 2.0})
            points.push_back(h.getPointAt(u, v));
    ASSERT_TRUE(h.transform(mirror));
    std::size_t k = 0;
    for (double u : {0.1, 1.5, 3.0})
        for (double v : {0.2, 2.0}) {
            // The loops run in the same order as those that filled the list, v fastest, so k pairs
            // each old point with its parameters.
            QEL_3dPoint q = points[k++];
            mirror.applyTrafo(q);
            expectNear(h.getPointAt(u, v), q, 1e-13);
        }
}

TEST(SumSurface, ForwardsAndRefusals)
{
    QEL_SumSurface s = halfCircles();
    s.setParameterSnapTolerance(QEL_PARAM_U, 1e-4);
    // The tolerance lives in the curve: setting it through the surface changes what the curve
    // reports.
    EXPECT_EQ(s.getParameterSnapTolerance(QEL_PARAM_U), s.getCurve(QEL_PARAM_U)->getParameterSnapTolerance());
    EXPECT_NE(s.getParameterSnapTolerance(QEL_PARAM_V), s.getParameterSnapTolerance(QEL_PARAM_U));
    s.setParameterSnapTolerance(QEL_PARAM_BOTH, 1e-5);
    EXPECT_EQ(s.getParameterSnapTolerance(QEL_PARAM_V), s.getParameterSnapTolerance(QEL_PARAM_U));
    // The setter accepts both directions at once, but a getter has no single answer for them and
    // returns its own mark for none: an unset number, an invalid interval, or a null curve further
    // down.
    EXPECT_EQ(s.getParameterSnapTolerance(QEL_PARAM_BOTH), QEL_UNSET);
    EXPECT_FALSE(s.getDomain(QEL_PARAM_BOTH).isValid());
    EXPECT_EQ(s.getContinuityAt(QEL_PARAM_BOTH, 0.5), 2147483646);
    EXPECT_EQ(s.getSeamContinuity(QEL_PARAM_BOTH, 1e-6), -1);
    // An interval of length zero is refused, and the trim that follows still works on the surface.
    EXPECT_FALSE(s.trim(QEL_PARAM_U, QEL_Interval(1.0, 1.0)));
    EXPECT_FALSE(s.revert(QEL_PARAM_BOTH));
    ASSERT_TRUE(s.trim(QEL_PARAM_U, QEL_Interval(0.5, 2.0)));
    EXPECT_EQ(s.getDomain(QEL_PARAM_U), QEL_Interval(0.5, 2.0));

    // A default surface has null curves; its queries return false and leave the NURBS handle null.
    const QEL_SumSurface none;
    EXPECT_FALSE(none.isValid());
    QEL_BoundingBox3d box;
    EXPECT_FALSE(none.getBoundingBox(box));
    QEL_NurbsSurface3d_ptr n;
    EXPECT_FALSE(none.createNurbsSurface(n));
    EXPECT_TRUE(n.IsNull());
    EXPECT_TRUE(none.getCurve(QEL_PARAM_U).IsNull());
    EXPECT_TRUE(s.getCurve(QEL_PARAM_BOTH).IsNull());
}

TEST(SumSurface, CopiesOwnTheirCurvesAndCompareWithClampedTolerance)
{
    const QEL_SumSurface s = halfCircles();
    QEL_SumSurface copy(s);
    // A copy has curves of its own at other addresses, so editing it does not reach the source.
    EXPECT_NE(copy.getCurve(QEL_PARAM_U).DataPtr(), s.getCurve(QEL_PARAM_U).DataPtr());
    EXPECT_TRUE(copy.isEqual(s, 1e-9));
    // The offsets now differ by 0.05: more than 0.01, but within 0.1, to which a tolerance of 1.0
    // is cut.
    copy.setOffsetPoint(QEL_3dPoint(0, 0, 0.05));
    EXPECT_FALSE(copy.isEqual(s, 0.01));
    // Tolerances are clamped into [1e-6, 0.1].
    EXPECT_TRUE(copy.isEqual(s, 1.0));
    // 0.2 exceeds even the largest tolerance in effect, 0.1.
    copy.setOffsetPoint(QEL_3dPoint(0, 0, 0.2));
    EXPECT_FALSE(copy.isEqual(s, 1.0));
    // 5e-7 is above the requested 1e-9 but below 1e-6, to which the request is raised.
    copy.setOffsetPoint(QEL_3dPoint(0, 0, 5e-7));
    EXPECT_TRUE(copy.isEqual(s, 1e-9));
    // A surface of another type is unequal whatever the tolerance.
    EXPECT_FALSE(copy.isEqual(static_cast<QEL_Surface3d const&>(*revolvedSphere(1.0)), 1.0));
    EXPECT_TRUE(s.isEqual(static_cast<QEL_Surface3d const&>(copy), 1e-5));
}
