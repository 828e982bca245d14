/*
 * Compares evalPolygon and evalNet, which evaluate a whole list of parameters in one call, with
 * evaluation point by point and with values known in closed form. NURBS curves and surfaces are
 * covered as well as other kinds that answer through their own evaluator. The edge cases fix three
 * different outcomes: a point that cannot be evaluated becomes Unset, an empty parameter list
 * empties the output, and null or empty geometry leaves the output as it was.
 */
#include "qel/utils/ConstructionUtils.h"

#include "qel/foundation/ListOfNumbers.h"
#include "qel/math/Interval.h"
#include "qel/math/Plane.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsCurve1d.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "support/TestCurves.h"
#include "support/TestSurfaces.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {

using CU = QEL_ConstructionUtils;

// A seed gives the same list on each run with one standard library. The standard fixes the
// sequence of mt19937 but not how uniform_real_distribution maps it, so tests should not depend on
// particular values.
QEL_ListOfDouble randomParameters(size_t n, double a, double b, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> pick(a, b);
    QEL_ListOfDouble t;
    for (size_t i = 0; i < n; ++i)
        t.Append(pick(rng));
    return t;
}

// de Casteljau on a planar Bezier polygon, at any t (also outside [0, 1]).
QEL_2dPoint deCasteljau(std::vector<QEL_2dPoint> p, double t)
{
    // Works in place on the by-value copy of the polygon. Each round shortens the valid part by
    // one, and i goes upwards so that p[i + 1] still holds the value of the previous round. Four
    // points take three rounds and end in p[0]; an empty polygon is not allowed.
    for (size_t r = 1; r < p.size(); ++r)
        for (size_t i = 0; i + r < p.size(); ++i)
            p[i] = QEL_2dPoint((1 - t) * p[i][0] + t * p[i + 1][0], (1 - t) * p[i][1] + t * p[i + 1][1]);
    return p[0];
}

// A rational bicubic with weights between 0.5 and 2 on a wavy net.
QEL_NurbsSurface3d_ptr wavySurface(bool rational)
{
    QEL_NurbsSurface3d_ptr s;
    // Degree 3 with 7 control points in u over [0, 2], and degree 2 with 5 in v over [-1, 1]. As
    // degrees, counts and domains all differ, swapping the two directions cannot go unnoticed.
    s.Create(new QEL_NurbsSurface3d(QEL_KnotVector(3, 7, QEL_Interval(0, 2), true),
                                    QEL_KnotVector(2, 5, QEL_Interval(-1, 1), true), rational));
    for (size_t i = 0; i < 7; ++i)
        for (size_t j = 0; j < 5; ++j) {
            s->setControlPoint(i, j, QEL_3dPoint(i, j, std::cos(double(i + 2 * j))));
            // Positive weights keep the denominator away from zero inside the domain, where the
            // basis functions are not negative.
            if (rational)
                s->setControlWeight(i, j, 1.25 + 0.75 * std::sin(double(3 * i + j)));
        }
    EXPECT_TRUE(s->isValid());
    return s;
}

} // namespace

TEST(BatchEvaluation, RationalCircleStaysOnItsRadiusAndEqualsPointEvaluation)
{
    QEL_NurbsCurve2d_ptr circle;
    circle.Create(new QEL_NurbsCurve2d());
    ASSERT_TRUE(circle->createArc(QEL_2dPoint(1, -3), 2.0, 0.0, 6.283185307179586, false, 1e-9));
    // A polynomial curve cannot follow a circle exactly, so the weights matter here. Leaving out
    // the division by the weight would break the radius check below.
    ASSERT_TRUE(circle->isRational());
    const QEL_Interval domain = circle->getDomain();
    const QEL_ListOfDouble t = randomParameters(200, domain[0], domain[1], 11);
    ListOfQEL_2dPoint points;
    CU::evalPolygon(QEL_Curve2d_ptr(circle), t, points);
    ASSERT_EQ(points.size(), t.size());
    for (size_t i = 0; i < t.size(); ++i) {
        EXPECT_NEAR(points[i].Dist(QEL_2dPoint(1, -3)), 2.0, 1e-12);
        EXPECT_NEAR(points[i].Dist(circle->getPointAt(t[i])), 0.0, 1e-13);
    }

    // A space arc and a scalar curve in the same way.
    QEL_NurbsCurve3d_ptr arc;
    arc.Create(new QEL_NurbsCurve3d());
    ASSERT_TRUE(arc->createArc(QEL_Plane(QEL_3dPoint(0, 0, 1), QEL_3dVector(0.6, 0.8, 0), QEL_3dVector(0, 0, 1)), 2.0,
                               0.3, 2.5, false, 1e-9));
    ListOfQEL_3dPoint spatial;
    const QEL_ListOfDouble s = randomParameters(50, arc->getDomain().getMin(), arc->getDomain().getMax(), 3);
    CU::evalPolygon(QEL_Curve3d_ptr(arc), s, spatial);
    for (size_t i = 0; i < s.size(); ++i) {
        EXPECT_NEAR(spatial[i].Dist(QEL_3dPoint(0, 0, 1)), 2.0, 1e-12);
        EXPECT_NEAR(spatial[i].Dist(arc->getPointAt(s[i])), 0.0, 1e-13);
    }
}

TEST(BatchEvaluation, EndSpansContinueOutsideTheDomain)
{
    const std::vector<QEL_2dPoint> bezier{QEL_2dPoint(0, 0), QEL_2dPoint(1, 2), QEL_2dPoint(3, 2), QEL_2dPoint(4, 0)};
    ListOfQEL_2dPoint polygon;
    for (auto const& p : bezier)
        polygon.Append(p);
    QEL_NurbsCurve2d_ptr curve;
    curve.Create(new QEL_NurbsCurve2d());
    ASSERT_TRUE(curve->createBezierCurve(polygon, QEL_Interval(0, 1)));
    QEL_ListOfDouble t;
    // Outside [0, 1] the polynomial of the end span is carried on instead of being clamped to the
    // end point. At t = 1.3 the curve is at (4.576, -2.34), past its last control point (4, 0).
    for (double x : {-0.2, -1e-3, 0.0, 0.4, 1.0, 1.3})
        t.Append(x);
    ListOfQEL_2dPoint points;
    CU::evalPolygon(QEL_Curve2d_ptr(curve), t, points);
    for (size_t i = 0; i < t.size(); ++i)
        EXPECT_NEAR(points[i].Dist(deCasteljau(bezier, t[i])), 0.0, 1e-14) << t[i];
    EXPECT_EQ(points[4], bezier[3]); // the last span ends in the last control point

    // A curve of another kind answers by its own evaluator, also there.
    QEL_Curve2d_ptr analytic;
    analytic.Create(new QEL_TestCurve2d());
    auto* shape = static_cast<QEL_TestCurve2d*>(analytic.DataPtr());
    shape->setCircle(1.0, 2.0);
    // Of the six parameters only 1.3 lies between 1.2 and 2.0, so points[5] is the one that must
    // come back unset.
    shape->failFrom = 1.2;
    shape->failTo = 2.0;
    CU::evalPolygon(analytic, t, points);
    // The curve records its evaluations: one per parameter is expected, each asking for the limit
    // from below.
    ASSERT_EQ(shape->evaluations.size(), t.size());
    for (size_t i = 0; i < t.size(); ++i)
        EXPECT_EQ(shape->evaluations[i].side, QEL_LIMIT_FROM_BELOW);
    // The second circle value scales the parameter, so t = -0.2 becomes the angle -0.4 on the unit
    // circle.
    EXPECT_NEAR(points[0].Dist(QEL_2dPoint(std::cos(-0.4), std::sin(-0.4))), 0.0, 1e-15);
    EXPECT_EQ(points[5], QEL_2dPoint::Unset);

    // Parameters without a span give unset points; an empty list empties the output.
    t.Append(std::numeric_limits<double>::quiet_NaN());
    // NaN belongs to no knot span. It was appended last, so its result is read at the end of the
    // output.
    CU::evalPolygon(QEL_Curve2d_ptr(curve), t, points);
    EXPECT_EQ(points.End(), QEL_2dPoint::Unset);
    CU::evalPolygon(QEL_Curve2d_ptr(curve), QEL_ListOfDouble(), points);
    EXPECT_EQ(points.size(), 0u);
}

TEST(BatchEvaluation, ScalarCurvesMayWriteOverTheirParameters)
{
    QEL_ListOfDouble values;
    for (double v : {1.0, -2.0, 0.5, 4.0})
        values.Append(v);
    QEL_NurbsCurve1d_ptr curve;
    curve.Create(new QEL_NurbsCurve1d(QEL_KnotVector(3, 4, QEL_Interval(0, 1), true), &values, nullptr));
    QEL_ListOfDouble t = randomParameters(20, 0, 1, 9);
    // The next call reads from and writes to the same list, so the parameters survive only in this
    // copy. An evaluator that cleared or resized its output before reading the input would fail
    // here.
    const QEL_ListOfDouble kept = t;
    CU::evalPolygon(QEL_Curve1d_ptr(curve), t, t);
    for (size_t i = 0; i < kept.size(); ++i)
        EXPECT_NEAR(t[i], curve->getPointAt(kept[i]), 1e-14);
}

TEST(BatchEvaluation, NetsUseOneBasisPerValue)
{
    // The bilinear patch: corners are its control points, the middle column halfway.
    const QEL_3dPoint p00(0, 0, 0), p10(1, 0, 2), p11(1, 1, 0), p01(0, 1, -2);
    QEL_NurbsSurface3d_ptr patch;
    patch.Create(new QEL_NurbsSurface3d(p00, p10, p11, p01, QEL_Interval(0, 1), QEL_Interval(0, 1)));
    QEL_ListOfDouble u, v;
    u.Append(0);
    u.Append(1);
    v.Append(0);
    v.Append(0.5);
    v.Append(1);
    MatrixOfQEL_3dPoint net;
    CU::evalNet(QEL_Surface3d_ptr(patch), u, v, net);
    // Rows follow u and columns follow v, so net(i, j) is the point at (u[i], v[j]). For example,
    // net(0, 1) is at u = 0, v = 0.5, halfway between p00 and p01: (0, 0.5, -1).
    ASSERT_EQ(net.rowCount(), 2u);
    ASSERT_EQ(net.columnCount(), 3u);
    EXPECT_EQ(net(0, 0), p00);
    EXPECT_EQ(net(1, 0), p10);
    EXPECT_EQ(net(1, 2), p11);
    EXPECT_EQ(net(0, 2), p01);
    EXPECT_NEAR(net(0, 1).Dist((p00 + p01) / 2.0), 0.0, 1e-15);
    EXPECT_NEAR(net(1, 1).Dist((p10 + p11) / 2.0), 0.0, 1e-15);

    // Rational and polynomial bicubics against point evaluation, also outside the domain.
    for (bool rational : {false, true}) {
        const QEL_NurbsSurface3d_ptr s = wavySurface(rational);
        // The unequal lengths 17 and 13 make a transposed net fail the size checks.
        const QEL_ListOfDouble us = randomParameters(17, 0, 2, 1), vs = randomParameters(13, -1, 1, 2);
        CU::evalNet(QEL_Surface3d_ptr(s), us, vs, net);
        ASSERT_EQ(net.rowCount(), 17u);
        ASSERT_EQ(net.columnCount(), 13u);
        for (size_t i = 0; i < 17; ++i)
            for (size_t j = 0; j < 13; ++j)
                EXPECT_NEAR(net(i, j).Dist(s->getPointAt(us[i], vs[j])), 0.0, 1e-13) << rational;
        QEL_ListOfDouble both[2] = {us, vs};
        MatrixOfQEL_3dPoint again;
        // The overload that takes both lists as an array must give exactly the same net, without
        // any tolerance. A fresh matrix is used so that no earlier result can stand in for a
        // missing one.
        CU::evalNet(QEL_Surface3d_ptr(s), both, again);
        EXPECT_TRUE(again == net);
    }

    // Other surfaces point by point; an empty list gives an empty net.
    QEL_Surface3d_ptr analytic;
    analytic.Create(new qel_test::TestSurface());
    CU::evalNet(analytic, u, v, net);
    EXPECT_NEAR(net(1, 1).Dist(analytic->getPointAt(1, 0.5)), 0.0, 0.0);
    // One empty list is enough to empty the net, although u still holds two values.
    CU::evalNet(analytic, u, QEL_ListOfDouble(), net);
    EXPECT_EQ(net.size(), 0u);
}

TEST(BatchEvaluation, SurfacePolygonsMarkPointsThatCannotBeEvaluated)
{
    // The raw pointer is kept beside the smart pointer so that the surface can be made to fail
    // later on.
    auto* shape = new qel_test::TestSurface();
    QEL_Surface3d_ptr surface;
    surface.Create(shape);
    ListOfQEL_2dPoint uv;
    uv.Append(QEL_2dPoint(0.25, 0.5));
    uv.Append(QEL_2dPoint(-1, 2));
    ListOfQEL_3dPoint points;
    CU::evalPolygon(surface, uv, points);
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[1], surface->getPointAt(-1, 2));
    shape->failing = true;
    // points still holds valid results from the first call, so Unset shows that failed entries are
    // overwritten and do not keep old values.
    CU::evalPolygon(surface, uv, points);
    EXPECT_EQ(points[0], QEL_3dPoint::Unset);
    EXPECT_EQ(points[1], QEL_3dPoint::Unset);
}

TEST(BatchEvaluation, EmptyAndInvalidGeometryLeaveTheOutputsUntouched)
{
    const QEL_ListOfDouble t = randomParameters(5, 0, 1, 4);
    ListOfQEL_3dPoint points;
    // The outputs start with recognisable content, so a call that clears, resizes or writes them
    // shows up in the checks at the end.
    points.Append(QEL_3dPoint(1, 2, 3));
    QEL_ListOfDouble values;
    values.Append(42);
    MatrixOfQEL_3dPoint net(2, 2);
    ListOfQEL_2dPoint uv;
    uv.Append(QEL_2dPoint(0.5, 0.5));
    CU::evalPolygon(QEL_Curve3d_ptr(), t, points);
    CU::evalPolygon(QEL_Curve1d_ptr(), t, values);
    CU::evalPolygon(QEL_Surface3d_ptr(), uv, points);
    CU::evalNet(QEL_Surface3d_ptr(), t, t, net);
    // Here the surface is valid but the array of parameter lists is null, which must leave the net
    // alone too.
    CU::evalNet(QEL_Surface3d_ptr(wavySurface(false)), nullptr, net);
    // A default-constructed curve is not a null pointer but has no control points, so it needs a
    // check of its own beyond the null test.
    QEL_NurbsCurve3d_ptr empty;
    empty.Create(new QEL_NurbsCurve3d());
    CU::evalPolygon(QEL_Curve3d_ptr(empty), t, points);
    QEL_NurbsSurface3d_ptr emptySurface;
    emptySurface.Create(new QEL_NurbsSurface3d());
    CU::evalNet(QEL_Surface3d_ptr(emptySurface), t, t, net);
    ASSERT_EQ(points.size(), 1u);
    EXPECT_EQ(points[0], QEL_3dPoint(1, 2, 3));
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(values[0], 42.0);
    // An empty parameter list would have emptied the net; two rows show that unusable geometry is
    // handled differently.
    EXPECT_EQ(net.rowCount(), 2u);
}
