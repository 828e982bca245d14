#include "qel/nurbs/NurbsCurve1d.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/nurbs/NurbsSurface1d.h"
#include "qel/nurbs/NurbsSurface2d.h"
#include "qel/nurbs/NurbsSurface3d.h"

#include "qel/foundation/MatrixOfDouble.h"
#include "qel/math/Transformation1d.h"
#include "qel/math/Transformation2d.h"
#include "qel/math/Transformation3d.h"
#include "qel/math/Unset.h"
#include "support/PointLists.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

// NURBS geometry holds finite control points and weights only: what is not finite is refused by
// creation and setters, and makes isValid false where it gets in another way.
namespace {

using qel_test::doubles;
const double NaN = std::numeric_limits<double>::quiet_NaN();
const double INF = std::numeric_limits<double>::infinity();

// A point of each kind whose coordinates are x, x + 1, ...; bad puts b into one coordinate.
template <class P>
P pointOf(double x, double bad = 0.0, bool useBad = false);
template <>
double pointOf<double>(double x, double bad, bool useBad)
{
    return useBad ? bad : x;
}
template <>
QEL_2dPoint pointOf<QEL_2dPoint>(double x, double bad, bool useBad)
{
    return QEL_2dPoint(x, useBad ? bad : x + 1);
}
template <>
QEL_3dPoint pointOf<QEL_3dPoint>(double x, double bad, bool useBad)
{
    return QEL_3dPoint(x, x + 1, useBad ? bad : x + 2);
}

// Scaling about the origin in the dimension of the point kind.
inline QEL_Transformation1d scaling(double, double f) { return QEL_Transformation1d(0.0, f); }
inline QEL_Transformation2d scaling(QEL_2dPoint const&, double f) { return QEL_Transformation2d(QEL_2dPoint(0, 0), f); }
inline QEL_Transformation3d scaling(QEL_3dPoint const&, double f)
{
    return QEL_Transformation3d(QEL_3dPoint(0, 0, 0), f);
}

template <class Curve>
class NurbsFiniteCurves : public ::testing::Test {};
using CurveKinds = ::testing::Types<QEL_NurbsCurve1d, QEL_NurbsCurve2d, QEL_NurbsCurve3d>;
TYPED_TEST_SUITE(NurbsFiniteCurves, CurveKinds);

template <class Surface>
class NurbsFiniteSurfaces : public ::testing::Test {};
using SurfaceKinds = ::testing::Types<QEL_NurbsSurface1d, QEL_NurbsSurface2d, QEL_NurbsSurface3d>;
TYPED_TEST_SUITE(NurbsFiniteSurfaces, SurfaceKinds);

// The points of a quadratic Bezier curve, point 1 with bad in one coordinate when asked.
template <class Curve>
typename Curve::PointList threePoints(double bad, bool useBad)
{
    using P = typename Curve::Point;
    typename Curve::PointList points;
    for (int i = 0; i < 3; ++i)
        points.Append(pointOf<P>(i, bad, useBad && i == 1));
    return points;
}

} // namespace

TYPED_TEST(NurbsFiniteCurves, CreationRefusesPointsAndWeightsThatAreNotFinite)
{
    using Curve = TypeParam;
    const QEL_KnotVector knots(2, QEL_Interval(0, 1));
    const auto good = threePoints<Curve>(0, false);
    EXPECT_TRUE(Curve(knots, &good, nullptr).isValid());
    for (double bad : {NaN, INF, -INF}) {
        SCOPED_TRACE(bad);
        const auto points = threePoints<Curve>(bad, true);
        EXPECT_FALSE(Curve(knots, &points, nullptr).isValid());
        Curve created;
        EXPECT_FALSE(created.createBezierCurve(points, QEL_Interval(0, 1)));
        EXPECT_FALSE(created.isValid());
        // A valid curve refuses the creation and stays as it was.
        Curve kept(knots, &good, nullptr);
        EXPECT_FALSE(kept.createClampedUniformCurve(1, points, QEL_Interval(0, 2)));
        EXPECT_FALSE(kept.createPiecewiseBezierCurve(2, points));
        EXPECT_TRUE(kept.isValid());
        EXPECT_EQ(kept.getDegree(), 2u);
        typename Curve::Point p1;
        ASSERT_TRUE(kept.getControlPoint(1, p1));
        EXPECT_EQ(p1, good[1]);

        const QEL_ListOfDouble weights = doubles({1.0, bad, 1.0});
        EXPECT_FALSE(Curve(knots, &good, &weights).isValid());
    }
    // A weight of 0 or below only ends the weights, as before.
    const QEL_ListOfDouble zero = doubles({1.0, 0.0, 2.0});
    const Curve stopped(knots, &good, &zero);
    EXPECT_TRUE(stopped.isValid());
    EXPECT_EQ(stopped.getControlWeight(1), 1.0);
    // A weight whose point overflows is refused with the creation.
    auto large = good;
    large[1] = pointOf<typename Curve::Point>(1e300);
    const QEL_ListOfDouble huge = doubles({1.0, 1e10, 1.0});
    EXPECT_FALSE(Curve(knots, &large, &huge).isValid());
}

TYPED_TEST(NurbsFiniteCurves, SettersRefuseWhatIsNotFiniteAndLeaveTheCurveAsItWas)
{
    using Curve = TypeParam;
    using P = typename Curve::Point;
    const auto points = threePoints<Curve>(0, false);
    const QEL_ListOfDouble weights = doubles({1.0, 2.0, 1.0});
    Curve curve(QEL_KnotVector(2, QEL_Interval(0, 1)), &points, &weights);
    ASSERT_TRUE(curve.isValid());
    const P before = curve.getPointAt(0.5);
    for (double bad : {NaN, INF}) {
        EXPECT_FALSE(curve.setControlPoint(1, pointOf<P>(1, bad, true)));
        EXPECT_FALSE(curve.setControlWeight(1, bad));
    }
    // 1e300 times the weight 2 is finite, times 1e10 it is not.
    EXPECT_FALSE(curve.setControlPoint(1, pointOf<P>(1e308)));
    ASSERT_TRUE(curve.setControlPoint(1, pointOf<P>(1e300)));
    EXPECT_FALSE(curve.setControlWeight(1, 1e10));
    EXPECT_EQ(curve.getControlWeight(1), 2.0);
    ASSERT_TRUE(curve.setControlPoint(1, points[1]));
    EXPECT_TRUE(curve.isValid());
    EXPECT_EQ(curve.getPointAt(0.5), before);

    // Stored data broken behind the setters' back make the curve invalid.
    // A map that overflows the points is refused whole.
    ASSERT_TRUE(curve.setControlPoint(2, pointOf<P>(1e300)));
    const P end = curve.getPointAtEnd();
    EXPECT_FALSE(curve.transform(scaling(P(), 1e10)));
    EXPECT_EQ(curve.getPointAtEnd(), end);
    ASSERT_TRUE(curve.setControlPoint(2, points[2]));
    EXPECT_EQ(curve.getPointAt(0.5), before);

    curve.base().getCP(2)[0] = NaN;
    EXPECT_FALSE(curve.isValid());
    curve.base().getCP(2)[0] = 1.0;
    EXPECT_TRUE(curve.isValid());
    curve.base().getCP(0)[curve.base().getDimension()] = INF;
    EXPECT_FALSE(curve.isValid());
}

TYPED_TEST(NurbsFiniteSurfaces, CreationRefusesNetsThatAreNotFiniteOrTooSmall)
{
    using Surface = TypeParam;
    using P = typename Surface::Point;
    const QEL_KnotVector k(2, QEL_Interval(0, 1));
    typename Surface::PointNet net(3, 3);
    for (size_t i = 0; i < 3; ++i)
        for (size_t j = 0; j < 3; ++j)
            net(i, j) = pointOf<P>(double(i + 3 * j));
    EXPECT_TRUE(Surface(k, k, &net, nullptr).isValid());
    for (double bad : {NaN, INF}) {
        SCOPED_TRACE(bad);
        auto broken = net;
        broken(1, 2) = pointOf<P>(0, bad, true);
        EXPECT_FALSE(Surface(k, k, &broken, nullptr).isValid());
        Surface kept(k, k, &net, nullptr);
        EXPECT_FALSE(kept.createBezierSurface(broken, QEL_Interval(0, 1), QEL_Interval(0, 1)));
        EXPECT_TRUE(kept.isValid());
        P p12;
        ASSERT_TRUE(kept.getControlPoint(1, 2, p12));
        EXPECT_EQ(p12, net(1, 2));
        QEL_MatrixOfDouble weights(3, 3, 1.0);
        weights(2, 0) = bad;
        EXPECT_FALSE(Surface(k, k, &net, &weights).isValid());
    }

    // A 5 x 5 net for knot vectors of 6 x 6 points: the unset value would fill the rest.
    typename Surface::PointNet small(5, 5);
    for (size_t i = 0; i < 5; ++i)
        for (size_t j = 0; j < 5; ++j)
            small(i, j) = pointOf<P>(double(i * j));
    const QEL_KnotVector six(3, 6, QEL_Interval(0, 1), true);
    const Surface tooSmall(six, six, &small, nullptr);
    EXPECT_FALSE(tooSmall.isValid());
    P p;
    EXPECT_FALSE(tooSmall.evalPointAt(0.9, 0.9, p));
    const QEL_KnotVector five(3, 5, QEL_Interval(0, 1), true);
    EXPECT_TRUE(Surface(five, five, &small, nullptr).isValid());
    // A larger net is read as far as the knot vectors need.
    EXPECT_TRUE(Surface(QEL_KnotVector(3, 4, QEL_Interval(0, 1), true), five, &small, nullptr).isValid());
}

TYPED_TEST(NurbsFiniteSurfaces, SettersRefuseWhatIsNotFiniteAndLeaveTheSurfaceAsItWas)
{
    using Surface = TypeParam;
    using P = typename Surface::Point;
    const QEL_KnotVector k(1, QEL_Interval(0, 1));
    typename Surface::PointNet net(2, 2);
    for (size_t i = 0; i < 2; ++i)
        for (size_t j = 0; j < 2; ++j)
            net(i, j) = pointOf<P>(double(i + 2 * j));
    QEL_MatrixOfDouble weights(2, 2, 1.0);
    weights(1, 1) = 2.0;
    Surface surface(k, k, &net, &weights);
    ASSERT_TRUE(surface.isValid());
    const P before = surface.getPointAt(0.5, 0.5);
    for (double bad : {NaN, INF}) {
        EXPECT_FALSE(surface.setControlPoint(1, 1, pointOf<P>(1, bad, true)));
        EXPECT_FALSE(surface.setControlWeight(1, 1, bad));
    }
    ASSERT_TRUE(surface.setControlPoint(1, 1, pointOf<P>(1e300)));
    EXPECT_FALSE(surface.setControlWeight(1, 1, 1e10));
    EXPECT_EQ(surface.getControlWeight(1, 1), 2.0);
    ASSERT_TRUE(surface.setControlPoint(1, 1, net(1, 1)));
    EXPECT_TRUE(surface.isValid());
    EXPECT_EQ(surface.getPointAt(0.5, 0.5), before);

    // A map that overflows the net is refused whole.
    ASSERT_TRUE(surface.setControlPoint(0, 1, pointOf<P>(1e300)));
    P corner;
    ASSERT_TRUE(surface.getControlPoint(0, 1, corner));
    EXPECT_FALSE(surface.transform(scaling(P(), 1e10)));
    P kept;
    ASSERT_TRUE(surface.getControlPoint(0, 1, kept));
    EXPECT_EQ(kept, corner);
    EXPECT_TRUE(surface.isValid());

    surface.base().getCP(0, 1)[0] = -INF;
    EXPECT_FALSE(surface.isValid());
    // Edits refuse such a surface, whichever road they take.
    QEL_ListOfDouble knots = doubles({0.5});
    EXPECT_FALSE(surface.base().insertKnots(QEL_PARAM_U, knots, 0.0, false));
    EXPECT_EQ(surface.getControlPointCount(QEL_PARAM_U), 2u);
}
