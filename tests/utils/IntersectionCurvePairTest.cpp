#include "qel/curves/CompositeCurve.h"
#include "qel/math/Unset.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/surfacecurves/CurveOnSurface3d.h"
#include "qel/utils/DistUtils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

// The local solves stop once a step moves a parameter by no more than the snap tolerance (1e-6
// on these curves), so their answers are that close.
constexpr double kSolved = 1e-5;

QEL_Curve2d_ptr bezier(std::vector<QEL_2dPoint> const& points, QEL_Interval const& domain = QEL_Interval(0, 1))
{
    QEL_NurbsCurve2d_ptr c;
    c.Create(new QEL_NurbsCurve2d(QEL_KnotVector(points.size() - 1, points.size(), domain, true), false));
    for (size_t i = 0; i < points.size(); ++i)
        c->setControlPoint(i, points[i]);
    return QEL_Curve2d_ptr(c);
}

// (t, t^2) and (t, 2 - t^2) over [-2, 2], as quadratic Bezier curves: they cross at (-1, 1) and
// (1, 1), both bent, at the parameters -1 and 1.
QEL_Curve2d_ptr upward() { return bezier({{-2, 4}, {0, -4}, {2, 4}}, QEL_Interval(-2, 2)); }
QEL_Curve2d_ptr downward() { return bezier({{-2, -2}, {0, 6}, {2, -2}}, QEL_Interval(-2, 2)); }

// The plane z = 0 over [0, 2] x [0, 4], stretched tenfold in u.
QEL_Surface3d_ptr stretched()
{
    QEL_Surface3d_ptr plane;
    plane.Create(new QEL_NurbsSurface3d(QEL_3dPoint(0, 0, 0), QEL_3dPoint(20, 0, 0), QEL_3dPoint(20, 4, 0),
                                        QEL_3dPoint(0, 4, 0), QEL_Interval(0, 2), QEL_Interval(0, 4)));
    return plane;
}

QEL_SurfaceCurve_ptr onSurface(QEL_Curve2d_ptr const& trace, QEL_Surface3d_ptr const& surface)
{
    QEL_SurfaceCurve_ptr c;
    c.Create(new QEL_CurveOnSurface3d(trace, surface, QEL_2dVector::Unset, false));
    return c;
}

TEST(IntersectionCurvePair, LocalSolverOnStraightAndBentCurves)
{
    struct Case {
        const char* name;
        QEL_Curve2d_ptr A, B;
        double startA, startB;
        QEL_2dPoint point;
        double tA, tB;
    };
    const Case cases[] = {
        // The linear step is exact; the damped steps still land within the snap tolerance.
        {"straight", bezier({{0, 0}, {4, 4}}), bezier({{0, 4}, {4, 0}}), 0.1, 0.9, QEL_2dPoint(2, 2), 0.5, 0.5},
        {"bent", upward(), downward(), 0.4, 1.7, QEL_2dPoint(1, 1), 1.0, 1.0},
        {"bent, the other crossing", upward(), downward(), -1.6, -0.3, QEL_2dPoint(-1, 1), -1.0, -1.0},
        {"bent against straight", upward(), bezier({{-2, 1}, {2, 1}}, QEL_Interval(-2, 2)), 1.5, 0.5,
         QEL_2dPoint(1, 1), 1.0, 1.0},
    };
    for (auto const& c : cases) {
        QEL_Interval rangeA = c.A->getDomain(), rangeB = c.B->getDomain();
        QEL_2dPoint point;
        double tA = 0, tB = 0;
        ASSERT_TRUE(QEL_DistUtils::intersectionPoint(c.A, c.B, c.startA, c.startB, rangeA, rangeB, point, &tA, &tB))
            << c.name;
        EXPECT_NEAR(point.Dist(c.point), 0.0, kSolved) << c.name;
        EXPECT_NEAR(tA, c.tA, kSolved) << c.name;
        EXPECT_NEAR(tB, c.tB, kSolved) << c.name;
        // A true result lies on both curves.
        EXPECT_NEAR(c.A->getPointAt(tA, QEL_LIMIT_FROM_BELOW).Dist(c.B->getPointAt(tB, QEL_LIMIT_FROM_BELOW)), 0.0,
                    kSolved)
            << c.name;
    }
}

TEST(IntersectionCurvePair, LocalSolverFailures)
{
    // Tangent at the starts: (t, t^2) and the x axis at 0: false at once, the starts written.
    const QEL_Curve2d_ptr parabola = upward(), axis = bezier({{-2, 0}, {2, 0}}, QEL_Interval(-2, 2));
    QEL_Interval rangeA(-2, 2), rangeB(-2, 2);
    QEL_2dPoint point;
    double tA = 5, tB = 5;
    EXPECT_FALSE(QEL_DistUtils::intersectionPoint(parabola, axis, 0.0, 0.0, rangeA, rangeB, point, &tA, &tB));
    EXPECT_EQ(tA, 0.0);
    EXPECT_EQ(tB, 0.0);
    EXPECT_NEAR(point.Dist(QEL_2dPoint(0, 0)), 0.0, 1e-15);

    // A start outside the caller's range: the range becomes the G1 range around it (the domain).
    const QEL_Curve2d_ptr a = bezier({{0, 0}, {4, 4}}), b = bezier({{0, 4}, {4, 0}});
    QEL_Interval narrow(0.8, 0.9), whole(0, 1);
    ASSERT_TRUE(QEL_DistUtils::intersectionPoint(a, b, 0.2, 0.5, narrow, whole, point, &tA, &tB));
    EXPECT_EQ(narrow[0], 0.0);
    EXPECT_EQ(narrow[1], 1.0);
    EXPECT_NEAR(tA, 0.5, kSolved);

    // Ranges that keep the curves apart: the solve ends clamped, apart, false.
    QEL_Interval lowA(0, 0.25), lowB(0, 0.25);
    EXPECT_FALSE(QEL_DistUtils::intersectionPoint(a, b, 0.1, 0.1, lowA, lowB, point, &tA, &tB));

    // Invalid curves and NaN starts write nothing.
    point = QEL_2dPoint(7, 7);
    tA = tB = 7;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(QEL_DistUtils::intersectionPoint(QEL_Curve2d_ptr(), b, 0.1, 0.1, whole, whole, point, &tA, &tB));
    EXPECT_FALSE(QEL_DistUtils::intersectionPoint(a, b, nan, 0.1, whole, whole, point, &tA, &tB));
    EXPECT_FALSE(QEL_DistUtils::intersectionPoint(a, QEL_Curve2d_ptr(), point, &tA, &tB));
    EXPECT_EQ(point, QEL_2dPoint(7, 7));
    EXPECT_EQ(tA, 7.0);
}

TEST(IntersectionCurvePair, GlobalSampledAndAllPoints)
{
    // y of the cubic with control values 1, -3, 3, -1 is -(2t - 1)(10t^2 - 10t + 1), x = 3t:
    // three crossings of the x axis at 0.5 and 0.5 -+ sqrt(15) / 10.
    const QEL_Curve2d_ptr cubic = bezier({{0, 1}, {1, -3}, {2, 3}, {3, -1}});
    const QEL_Curve2d_ptr axis = bezier({{-1, 0}, {4, 0}});
    ListOfQEL_2dPoint points;
    QEL_ListOfDouble tA, tB;
    ASSERT_TRUE(QEL_DistUtils::intersectionPoints(cubic, axis, points, &tA, &tB));
    ASSERT_EQ(points.size(), 3u);
    const double r = std::sqrt(15.0) / 10.0;
    const double roots[3] = {0.5 - r, 0.5, 0.5 + r};
    for (size_t k = 0; k < 3; ++k) {
        EXPECT_NEAR(tA[k], roots[k], kSolved) << k;
        EXPECT_NEAR(tB[k], (3 * roots[k] + 1) / 5, kSolved) << k;
        EXPECT_NEAR(points[k].Dist(QEL_2dPoint(3 * roots[k], 0)), 0.0, kSolved) << k;
    }
    // Null parameter lists: only the points.
    ASSERT_TRUE(QEL_DistUtils::intersectionPoints(cubic, axis, points, nullptr, nullptr));
    EXPECT_EQ(points.size(), 3u);

    // The first crossing of the samples, refined.
    QEL_2dPoint point;
    double a = 0, b = 0;
    ASSERT_TRUE(QEL_DistUtils::intersectionPoint(cubic, axis, point, &a, &b));
    EXPECT_NEAR(a, roots[0], kSolved);

    // Curves that only come close: false, the unset point, the parameters untouched.
    const QEL_Curve2d_ptr above = bezier({{-1, 0.1}, {4, 0.1}});
    const QEL_Curve2d_ptr arch = bezier({{0, 0}, {1.5, 0.19}, {3, 0}});
    a = b = 7;
    EXPECT_FALSE(QEL_DistUtils::intersectionPoint(arch, above, point, &a, &b));
    EXPECT_EQ(point, QEL_2dPoint::Unset);
    EXPECT_EQ(a, 7.0);

    // Invalid curves: the sampled all-points form clears its lists, the global one keeps them.
    QEL_ListOfDouble params;
    ListOfQEL_2dPoint samples;
    EXPECT_FALSE(QEL_DistUtils::intersectionPoints(QEL_Curve2d_ptr(), axis, points, &tA, &tB));
    EXPECT_EQ(points.size(), 3u);
    EXPECT_FALSE(QEL_DistUtils::intersectionPoints(QEL_Curve2d_ptr(), axis, params, params, samples, samples, points,
                                                   &tA, &tB));
    EXPECT_EQ(points.size(), 0u);
    EXPECT_EQ(tA.size(), 0u);
    // Sample lists that do not match their parameters.
    params.Append(0.0);
    EXPECT_FALSE(QEL_DistUtils::intersectionPoints(cubic, axis, params, params, samples, samples, points, &tA, &tB));
}

TEST(IntersectionCurvePair, SurfaceCurvesMeasureInSpace)
{
    const QEL_Surface3d_ptr surface = stretched();
    // (u, v) = (2t, 1 + 2 (1 - 2t)^2) and (2t, 3 - 2 (1 - 2t)^2) meet where (1 - 2t)^2 = 1/2.
    const QEL_Curve2d_ptr up = bezier({{0, 3}, {1, -1}, {2, 3}}), down = bezier({{0, 1}, {1, 5}, {2, 1}});
    const QEL_SurfaceCurve_ptr A = onSurface(up, surface), B = onSurface(down, surface);
    ListOfQEL_2dPoint points;
    QEL_ListOfDouble tA, tB;
    ASSERT_TRUE(QEL_DistUtils::intersectionPoints(A, B, points, &tA, &tB));
    ASSERT_EQ(points.size(), 2u);
    const double h = 1 / std::sqrt(2.0);
    EXPECT_NEAR(points[0].Dist(QEL_2dPoint(1 - h, 2)), 0.0, kSolved);
    EXPECT_NEAR(points[1].Dist(QEL_2dPoint(1 + h, 2)), 0.0, kSolved);
    EXPECT_NEAR(tA[1], (1 + h) / 2, kSolved);
    EXPECT_NEAR(tB[1], (1 + h) / 2, kSolved);
    // A surface curve against a planar curve in its parameter plane.
    ASSERT_TRUE(QEL_DistUtils::intersectionPoints(A, down, points, &tA, &tB));
    EXPECT_EQ(points.size(), 2u);

    // A vertical A and a horizontal B that ends delta short of it in u: stretched tenfold, the
    // gap outgrows the tolerances that the plane would still accept.
    const QEL_Curve2d_ptr vertical = bezier({{1, 0}, {1, 2}});
    const double snap = vertical->getParameterSnapTolerance();
    const double delta = 1.5 * snap;
    const QEL_Curve2d_ptr horizontal = bezier({{1 + delta, 1}, {1.5, 1}});
    ASSERT_EQ(horizontal->getParameterSnapTolerance(), snap);
    QEL_Interval rangeA(0, 1), rangeB(0, 1);
    QEL_2dPoint point;
    double a = 0, b = 0;
    EXPECT_TRUE(QEL_DistUtils::intersectionPoint(vertical, horizontal, 0.5, 0.0, rangeA, rangeB, point, &a, &b));
    EXPECT_FALSE(QEL_DistUtils::intersectionPoint(onSurface(vertical, surface), onSurface(horizontal, surface), 0.5,
                                                  0.0, rangeA, rangeB, point, &a, &b));
    EXPECT_FALSE(QEL_DistUtils::intersectionPoint(onSurface(vertical, surface), horizontal, 0.5, 0.0, rangeA, rangeB,
                                                  point, &a, &b));
}

TEST(IntersectionCurvePair, OnExtension)
{
    // A from (0, 0) to (1, 0), B from (2, 1) to (2, 3): their end tangents meet at (2, 0).
    const QEL_Curve2d_ptr A = bezier({{0, 0}, {1, 0}}), B = bezier({{2, 1}, {2, 3}});
    QEL_2dPoint point;
    double tA = 0, tB = 0;
    EXPECT_FALSE(QEL_DistUtils::intersectionPoint(A, B, point, &tA, &tB));
    ASSERT_TRUE(QEL_DistUtils::intersectionPointOnExtension(A, B, point, &tA, &tB));
    EXPECT_NEAR(tA, 2.0, kSolved);
    EXPECT_NEAR(tB, -0.5, kSolved);
    EXPECT_NEAR(point.Dist(QEL_2dPoint(2, 0)), 0.0, kSolved);
    EXPECT_FALSE(A->isOutsideEvaluable());
    EXPECT_FALSE(B->isOutsideEvaluable());

    // B from (2, -1) to (2, 1) meets A's extension inside its own domain: no end pair qualifies,
    // but the local form from a start beyond A's end finds it in its first stage.
    const QEL_Curve2d_ptr across = bezier({{2, -1}, {2, 1}});
    EXPECT_FALSE(QEL_DistUtils::intersectionPointOnExtension(A, across, point, &tA, &tB));
    QEL_Interval rangeA(0, 1), rangeB(0, 1);
    ASSERT_TRUE(QEL_DistUtils::intersectionPointOnExtension(A, across, 1.9, 0.4, rangeA, rangeB, point, &tA, &tB));
    EXPECT_NEAR(tA, 2.0, kSolved);
    EXPECT_NEAR(tB, 0.5, kSolved);
    // A's range runs from its near end to 20 % beyond the start.
    EXPECT_EQ(rangeA[0], 1.0);
    EXPECT_NEAR(rangeA[1], 2.08, 1e-12);
    // A start inside A that needs the extension: the second stage searches from the start to a
    // fifth of the domain past the near end.
    const QEL_Curve2d_ptr near = bezier({{1.1, -0.2}, {1.1, 1.8}});
    rangeA = rangeB = QEL_Interval(0, 1);
    ASSERT_TRUE(QEL_DistUtils::intersectionPointOnExtension(A, near, 0.9, 0.3, rangeA, rangeB, point, &tA, &tB));
    EXPECT_NEAR(tA, 1.1, kSolved);
    EXPECT_NEAR(tB, 0.1, kSolved);
    EXPECT_EQ(rangeA[0], 0.9);
    EXPECT_NEAR(rangeA[1], 1.2, 1e-12);
    EXPECT_NEAR(rangeB[0], -0.2, 1e-12);
    EXPECT_EQ(rangeB[1], 0.3);
    EXPECT_FALSE(QEL_DistUtils::intersectionPointOnExtension(A, across, 0.9, 0.4, rangeA, rangeB, point, &tA, &tB));

    // A curve already evaluating outside still does afterwards.
    A->enableOutsideEvaluation(true);
    ASSERT_TRUE(QEL_DistUtils::intersectionPointOnExtension(A, B, point, &tA, &tB));
    EXPECT_TRUE(A->isOutsideEvaluable());
    A->enableOutsideEvaluation(false);

    // Parallel end tangents, and tangent lines that cross behind the ends: false.
    EXPECT_FALSE(QEL_DistUtils::intersectionPointOnExtension(A, bezier({{0, 1}, {1, 1}}), point, &tA, &tB));
    EXPECT_FALSE(QEL_DistUtils::intersectionPointOnExtension(A, bezier({{0.5, 1}, {0.5, 3}}), point, &tA, &tB));

    // A chain cannot evaluate outside: the solve runs on an extended copy, the chain unchanged.
    ListOfQEL_Curve2d_ptr pieces;
    pieces.Append(bezier({{0, 0}, {0.5, 0}}, QEL_Interval(0, 0.5)));
    pieces.Append(bezier({{0.5, 0}, {1, 0}}, QEL_Interval(0.5, 1)));
    QEL_CompositeCurve2d_ptr chain;
    chain.Create(new QEL_CompositeCurve2d(pieces, false, kSolved));
    const QEL_Curve2d_ptr chained(chain);
    ASSERT_FALSE(chained->enableOutsideEvaluation(true));
    ASSERT_TRUE(QEL_DistUtils::intersectionPointOnExtension(chained, B, point, &tA, &tB));
    EXPECT_NEAR(point.Dist(QEL_2dPoint(2, 0)), 0.0, kSolved);
    EXPECT_EQ(chained->getDomain()[1], 1.0);

    // Surface curves always go through copies.
    const QEL_Surface3d_ptr surface = stretched();
    const QEL_SurfaceCurve_ptr sa = onSurface(bezier({{0.1, 0.5}, {0.6, 0.5}}), surface);
    const QEL_SurfaceCurve_ptr sb = onSurface(bezier({{1.1, 1}, {1.1, 3}}), surface);
    ASSERT_TRUE(QEL_DistUtils::intersectionPointOnExtension(sa, sb, point, &tA, &tB));
    EXPECT_NEAR(point.Dist(QEL_2dPoint(1.1, 0.5)), 0.0, kSolved);
    EXPECT_NEAR(tA, 2.0, kSolved);
    EXPECT_EQ(sa->getDomain()[1], 1.0);
}

} // namespace

namespace {

// Every crossing of A and B listed once, in A's order, at the given parameters of A, on both curves.
void expectCrossingsAt(QEL_Curve2d_ptr const& A, QEL_Curve2d_ptr const& B, std::vector<double> const& roots)
{
    ListOfQEL_2dPoint points;
    QEL_ListOfDouble tA, tB;
    ASSERT_TRUE(QEL_DistUtils::intersectionPoints(A, B, points, &tA, &tB));
    ASSERT_EQ(points.size(), roots.size());
    for (size_t k = 0; k < roots.size(); ++k) {
        EXPECT_NEAR(tA[k], roots[k], 1e-12) << k;
        EXPECT_NEAR(points[k].Dist(A->getPointAt(roots[k])), 0.0, 1e-12) << k;
        EXPECT_NEAR(points[k].Dist(B->getPointAt(tB[k])), 0.0, 1e-12) << k;
    }
}

// A quadratic B-spline from fuzzing that crosses a segment three times, twice 0.05 apart: Newton's
// steps from the pair of its first span and the segment ran on past that span's end to the second
// crossing, whose own pair then looked no further, and the first crossing went missing. Each
// crossing is bisected on the sign of the curve's side of the segment's line.
TEST(IntersectionCurvePair, CrossingsTwoSpansApartAreEachFound)
{
    QEL_ListOfDouble knots;
    for (double k : {-0.640625, -0.640625, -0.17578125, 0.2890625, 0.75390625, 1.21875, 1.21875})
        knots.Append(k);
    QEL_NurbsCurve2d_ptr a;
    a.Create(new QEL_NurbsCurve2d(QEL_KnotVector(2, knots), false));
    const std::vector<QEL_2dPoint> net = {{0, -15.875},        {-1.25, 3.84375},  {-0.90625, -0.84375},
                                          {3.09375, -3.4375}, {-1.5625, 0.53125}, {-0.28125, 3.96875}};
    for (size_t i = 0; i < net.size(); ++i)
        ASSERT_TRUE(a->setControlPoint(i, net[i]));
    const QEL_2dPoint o(-0.71875, 1.46875), e(-1.875, 0);
    const QEL_Curve2d_ptr A(a), B = bezier({o, e}, QEL_Interval(0.703125, 1.21875));
    const QEL_2dVector d = e - o;
    auto side = [&](double t) {
        const QEL_2dVector w = A->getPointAt(t) - o;
        return d[0] * w[1] - d[1] * w[0];
    };
    std::vector<double> roots;
    const QEL_Interval dom = A->getDomain();
    const int n = 4000;
    for (int i = 0; i < n; ++i) {
        double lo = dom.getValueAtBarycentricCoordinate(double(i) / n);
        double hi = dom.getValueAtBarycentricCoordinate(double(i + 1) / n);
        if ((side(lo) > 0.0) == (side(hi) > 0.0))
            continue;
        for (int k = 0; k < 200 && lo < hi; ++k) {
            const double mid = 0.5 * (lo + hi);
            if (mid == lo || mid == hi)
                break;
            ((side(mid) > 0.0) == (side(lo) > 0.0) ? lo : hi) = mid;
        }
        roots.push_back(0.5 * (lo + hi));
    }
    ASSERT_EQ(roots.size(), 3u);
    expectCrossingsAt(A, B, roots);
}

// A flat quadratic that folds back along its chord: (2t - 1.5t^2, 0.01t) runs out to x = 2/3 and
// back to 0.5, so the line x = 0.6 crosses it twice, at the roots of 1.5t^2 - 2t + 0.6. The pair
// is flat and crosses at an angle, which once settled it as crossing once: the second crossing
// went missing.
TEST(IntersectionCurvePair, FlatPieceFoldingBackAlongItsChordCrossesTwice)
{
    const QEL_Curve2d_ptr A = bezier({{0, 0}, {1, 0.005}, {0.5, 0.01}});
    const QEL_Curve2d_ptr B = bezier({{0.6, -1}, {0.6, 1}});
    const double root = std::sqrt(0.4);
    expectCrossingsAt(A, B, {(2 - root) / 3, (2 + root) / 3});
}

}  // namespace

namespace {

// A cubic whose first three control points coincide, (0, 1 - 2t^3) over [0, 1], against a segment
// crossing it at (0, 1 - e): the crossing lies at t = (e / 2)^(1/3), where the curve barely moves.
// Newton's step from where the chords cross overshot far past it (the speed there is 6t^2), was
// refused, and the crossing went missing.
TEST(IntersectionCurvePair, CrossingWhereACurveBarelyMovesIsFound)
{
    for (double e : {6e-5, 1e-3, 1e-7}) {
        SCOPED_TRACE(e);
        const QEL_Curve2d_ptr A = bezier({{0, 1}, {0, 1}, {0, 1}, {0, -1}});
        const QEL_Curve2d_ptr B = bezier({{-1, 0.5 - e}, {1, 1.5 - e}});
        expectCrossingsAt(A, B, {std::cbrt(0.5 * e)});
    }
}

}  // namespace
