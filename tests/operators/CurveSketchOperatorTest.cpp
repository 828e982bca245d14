/*
 * Exercises the turning of a sketched stroke into a fitted curve, its splicing into a curve
 * already there, the snapping of its ends and the dragging of curve ends through tools. Most tests
 * set options, then input curves, then stroke points, call run() and read getResults(); points
 * have to come after curves, because setting curves makes the next run() a no-op. The helpers at
 * the top build the operator's list types and straight test curves, and SketchAccess opens the
 * protected geometric steps so that they can be checked on plain polylines. Input curves are
 * shared by pointer, so identity of DataPtr() shows whether a curve was kept or replaced.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "ApproxTestCurves.h"
#include "ProjectionTestBases.h"
#include "qel/curves/PolylineCurve3d.h"
#include "qel/math/Line.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/operators/CurveSketchOperator.h"
#include "support/PointLists.h"

namespace {

// Reaches the operator's protected steps.
class SketchAccess : public QEL_CurveSketchOperator {
public:
    using QEL_CurveSketchOperator::closestLinePoint;
    using QEL_CurveSketchOperator::closestPoint;
    using QEL_CurveSketchOperator::combinePolylines;
    using QEL_CurveSketchOperator::getAffectedCurves;
    using QEL_CurveSketchOperator::getClosestCurve;
    using QEL_CurveSketchOperator::NO_CURVES;
    using QEL_CurveSketchOperator::NO_INDEX;
};

ListOfQEL_3dPoint points(std::vector<QEL_3dPoint> const& list) { return qel_test::points3(list); }
QEL_ListOfInt ints(std::vector<int> const& list) { return qel_test::listOf<QEL_ListOfInt>(list); }
ListOfQEL_Curve3d_ptr curves(std::vector<QEL_Curve3d_ptr> const& list)
{
    return qel_test::listOf<ListOfQEL_Curve3d_ptr>(list);
}

// The degree-1 NURBS segment from a to b.
QEL_NurbsCurve3d_ptr segment(QEL_3dPoint const& a, QEL_3dPoint const& b)
{
    // Two knots of multiplicity 1 are enough for degree 1 with two control points, and they give
    // the domain [0, 1]. A parameter is therefore also the fraction of the way from a to b.
    return approx_test::nurbs(approx_test::knots(1, {0, 1}, {1, 1}), {a, b});
}

QEL_PolylineCurve3d polyline(std::vector<QEL_3dPoint> const& vertices)
{
    QEL_PolylineCurve3d p;
    p.setVertices(points(vertices), false);
    return p;
}

// n points of the straight stroke from a to b.
std::vector<QEL_3dPoint> stroke(QEL_3dPoint const& a, QEL_3dPoint const& b, int n)
{
    // n has to be at least 2, since the step is 1 / (n - 1). Both ends are included: (0, 2, 0) to
    // (4, 2, 0) with n = 5 gives x = 0, 1, 2, 3, 4.
    std::vector<QEL_3dPoint> out;
    for (int k = 0; k < n; ++k)
        out.push_back(a + (double(k) / (n - 1)) * (b - a));
    return out;
}

// Reads control point i through a NURBS pointer made from the curve pointer. The converted pointer
// is used without a check, so the curve has to be a NURBS curve. p starts as Unset, so it holds no
// plausible coordinates before the read.
QEL_3dPoint controlPoint(QEL_Curve3d_ptr const& curve, size_t i)
{
    QEL_3dPoint p = QEL_3dPoint::Unset;
    QEL_NurbsCurve3d_ptr(curve)->getControlPoint(i, p);
    return p;
}

QEL_3dPoint lastControlPoint(QEL_Curve3d_ptr const& curve)
{
    // The curve needs at least one control point: the count is unsigned, and 0 - 1 would wrap to a
    // huge index.
    return controlPoint(curve, QEL_NurbsCurve3d_ptr(curve)->getControlPointCount() - 1);
}

// Compares by distance, not per coordinate. The comparison is strict, so tol must be above zero
// even for equal points, and a NaN distance counts as a failure because it compares false.
void expectNear(QEL_3dPoint const& a, QEL_3dPoint const& b, double tol, char const* what = "")
{
    EXPECT_LT(a.Dist(b), tol) << what << ": (" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", "
                              << b.y << ", " << b.z << ")";
}

void expectVertices(QEL_PolylineCurve3d const& p, std::vector<QEL_3dPoint> const& expected, char const* what)
{
    // The sizes must agree before the loop indexes p. A failed ASSERT leaves this helper alone;
    // the calling test carries on with its next statement.
    ASSERT_EQ(p.getVertexCount(), expected.size()) << what;
    for (size_t k = 0; k < expected.size(); ++k)
        expectNear(p[k], expected[k], 1e-12, what);
}

// The straight curve polyline with vertices (k, 0, 0), k = 0 .. 10.
QEL_PolylineCurve3d ruler()
{
    // The bound is inclusive, so there are eleven vertices and the index of a vertex equals its x
    // coordinate. The splice and nearest-vertex tests below rely on that to name vertices.
    std::vector<QEL_3dPoint> v;
    for (int k = 0; k <= 10; ++k)
        v.push_back(QEL_3dPoint(k, 0, 0));
    return polyline(v);
}

} // namespace

TEST(CurveSketchOperator, StrokesAreFittedByOneSpan)
{
    {
        // Below three points the fit is linear: the segment through both.
        QEL_CurveSketchOperator op;
        op.setInputPoints(points({QEL_3dPoint(0, 0, 0), QEL_3dPoint(3, 4, 0)}));
        ASSERT_TRUE(op.run());
        ASSERT_EQ(op.getResults().size(), 1u);
        const QEL_NurbsCurve3d_ptr line(op.getResults()[0]);
        ASSERT_TRUE(line.IsValid());
        EXPECT_EQ(line->getDegree(), 1u);
        EXPECT_EQ(line->getControlPointCount(), 2u);
        // A quarter of the parameter range gives a quarter of the segment: 0.25 * (3, 4, 0) =
        // (0.75, 1, 0). This also pins the domain of the linear fit to [0, 1].
        expectNear(line->getPointAt(0.25), QEL_3dPoint(0.75, 1, 0), 1e-12, "quarter");
    }
    // The requested degree and the one expected in the fit. 3 and 5 are taken as they are; 0, -1
    // and 33 all end at 3, so an unusable degree falls back to one default and is not clamped to
    // the nearest usable value.
    struct Case {
        int maxDegree;
        size_t degree;
    } cases[] = {{3, 3}, {5, 5}, {0, 3}, {33, 3}, {-1, 3}};
    for (Case const& c : cases) {
        // Points on the circle of radius 10: the fit keeps the ends and, smoothed towards the
        // chord (sagitta 1.75), stays within 2% of the radius.
        std::vector<QEL_3dPoint> arc;
        // Thirteen points from 0 to 1.2 radians, more than the six control points of the highest
        // degree tried here, so the fit has to approximate and cannot simply pass through all of
        // them.
        for (int k = 0; k <= 12; ++k) {
            const double a = 0.1 * k;
            arc.push_back(QEL_3dPoint(10 * std::cos(a), 10 * std::sin(a), 0));
        }
        QEL_CurveSketchOperator op;
        op.setMaxDegree(c.maxDegree);
        op.setInputPoints(points(arc));
        ASSERT_TRUE(op.run()) << c.maxDegree;
        const QEL_NurbsCurve3d_ptr fit(op.getResults()[0]);
        ASSERT_TRUE(fit.IsValid());
        EXPECT_EQ(fit->getDegree(), c.degree) << c.maxDegree;
        // A clamped curve with degree + 1 control points has no inner knots, which is what makes
        // it a single span.
        EXPECT_EQ(fit->getControlPointCount(), c.degree + 1) << c.maxDegree;
        expectNear(fit->getPointAtStart(), arc.front(), 1e-9, "start");
        expectNear(fit->getPointAtEnd(), arc.back(), 1e-9, "end");
        const QEL_Interval domain = fit->getDomain();
        for (int k = 0; k <= 20; ++k) {
            // The samples are spread over the curve's own domain, because nothing here fixes it to
            // [0, 1]. k = 0 and k = 20 hit the two ends.
            const QEL_3dPoint p = fit->getPointAt(domain[0] + k / 20.0 * (domain[1] - domain[0]));
            EXPECT_NEAR(std::hypot(p.x, p.y), 10.0, 0.2) << k;
        }
    }
}

TEST(CurveSketchOperator, StrokesThatCannotBeFittedFailAndChangeNothing)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const QEL_Curve3d_ptr kept(segment(QEL_3dPoint(0, 0, 0), QEL_3dPoint(1, 0, 0)));
    struct Case {
        char const* what;
        // Each stroke fails for a single reason: too few points, or one point that is not finite
        // or not set. The bad point is tried in the middle as well as at the end.
        std::vector<QEL_3dPoint> stroke;
    } cases[] = {
        {"one point", {QEL_3dPoint(1, 1, 1)}},
        {"NaN point", {QEL_3dPoint(0, 0, 0), QEL_3dPoint(nan, 1, 0), QEL_3dPoint(2, 0, 0)}},
        {"unset point", {QEL_3dPoint(0, 0, 0), QEL_3dPoint::Unset}},
        {"infinite point", {QEL_3dPoint(0, 0, 0), QEL_3dPoint(std::numeric_limits<double>::infinity(), 0, 0)}},
    };
    for (Case const& c : cases) {
        QEL_CurveSketchOperator op;
        op.setInputCurves(curves({kept}));
        op.setInputPoints(points(c.stroke));
        EXPECT_FALSE(op.run()) << c.what;
        // After a failed run the results still hold the input curve, and the pointer comparison
        // below shows it is the same object, not an equal copy. The size is asserted first because
        // element 0 is read next.
        ASSERT_EQ(op.getResults().size(), 1u) << c.what;
        EXPECT_EQ(op.getResults()[0].DataPtr(), kept.DataPtr()) << c.what;
    }
    // An operator that was given nothing fails as well. This differs from a run whose points were
    // cancelled by a mode flag, which returns true, as the next test shows.
    QEL_CurveSketchOperator fresh;
    EXPECT_FALSE(fresh.run());
    EXPECT_EQ(fresh.getResults().size(), 0u);
}

TEST(CurveSketchOperator, ModeFlagsMakeRunsWithoutNewPointsNoOps)
{
    const QEL_Curve3d_ptr first(segment(QEL_3dPoint(0, 0, 0), QEL_3dPoint(1, 0, 0)));
    const ListOfQEL_3dPoint strokePoints = points(stroke(QEL_3dPoint(0, 2, 0), QEL_3dPoint(4, 2, 0), 5));
    {
        // Points first, then the curves: the run only empties the points.
        QEL_CurveSketchOperator op;
        op.setInputPoints(strokePoints);
        op.setInputCurves(curves({first}));
        // A no-op still reports success, so the return value alone does not tell whether a stroke
        // was fitted. The count of one shows that the pending stroke was not added to the curve.
        EXPECT_TRUE(op.run());
        EXPECT_EQ(op.getResults().size(), 1u);
        // An empty stroke is ignored, so the flag stays.
        op.setInputPoints(ListOfQEL_3dPoint());
        EXPECT_TRUE(op.run());
        EXPECT_EQ(op.getResults().size(), 1u);
        // New points clear the flag; the earlier points were emptied, these are fitted.
        op.setInputPoints(strokePoints);
        EXPECT_TRUE(op.run());
        // setNewCurve() was not called, so the operator is in its default mode and adds the fit to
        // the list: one input curve plus one stroke gives two.
        EXPECT_EQ(op.getResults().size(), 2u);
    }
    {
        // An empty tool list edits nothing but still makes the next run a no-op.
        QEL_CurveSketchOperator op;
        op.setInputPoints(strokePoints);
        ListOfQEL_3dPoint ends;
        QEL_ListOfInt starts, finishes;
        // The stroke set just before is what a real run would have fitted. Zero results therefore
        // prove that this call suppressed it, even though no tool was named and the end lists are
        // empty.
        op.setCurvesFromTools(QEL_ListOfInt(), ends, starts, finishes);
        EXPECT_TRUE(op.run());
        EXPECT_EQ(op.getResults().size(), 0u);
    }
    {
        // With new curve clear the stroke replaces the last curve, and nothing without curves.
        QEL_CurveSketchOperator op;
        op.setNewCurve(false);
        op.setInputPoints(strokePoints);
        // There is no last curve to replace here. The run succeeds, and the stroke is dropped
        // instead of being added as a first curve.
        EXPECT_TRUE(op.run());
        EXPECT_EQ(op.getResults().size(), 0u);
        const QEL_Curve3d_ptr second(segment(QEL_3dPoint(5, 0, 0), QEL_3dPoint(6, 0, 0)));
        // The curves go in before the points on purpose. In the reverse order the run would be a
        // no-op, as in the first block, and the last curve would stay.
        op.setInputCurves(curves({first, second}));
        op.setInputPoints(strokePoints);
        EXPECT_TRUE(op.run());
        const ListOfQEL_Curve3d_ptr results = op.getResults();
        ASSERT_EQ(results.size(), 2u);
        // The curve before the last keeps its object, and the count stays at two, so the fit took
        // over the slot of the last curve.
        EXPECT_EQ(results[0].DataPtr(), first.DataPtr());
        expectNear(results[1]->getPointAtStart(), QEL_3dPoint(0, 2, 0), 1e-9, "replaced last");
    }
}

TEST(CurveSketchOperator, CurveEndPointsAreSharedWhereCurvesMeet)
{
    QEL_CurveSketchOperator op;
    const QEL_Curve3d_ptr a(segment(QEL_3dPoint(0, 0, 0), QEL_3dPoint(1, 0, 0)));
    // This start misses the end of a by 5e-6, a gap small enough to be treated as the same point.
    const QEL_Curve3d_ptr b(segment(QEL_3dPoint(1, 0, 5e-6), QEL_3dPoint(2, 1, 0)));
    op.setInputCurves(curves({a, b}));
    ListOfQEL_3dPoint ends;
    QEL_ListOfInt starts, finishes;
    op.getCurveEndPoints(true, ends, starts, finishes);
    // Four curve ends give three points: (0, 0, 0), the shared (1, 0, 0) and (2, 1, 0). The index
    // lists hold one entry per curve, so finishes[0] and starts[1] both name point 1.
    ASSERT_EQ(ends.size(), 3u);
    EXPECT_TRUE(starts == ints({0, 1}));
    EXPECT_TRUE(finishes == ints({1, 2}));
    // An empty curve has no ends.
    op.setInputCurves(curves({a, QEL_Curve3d_ptr(), b}));
    op.getCurveEndPoints(true, ends, starts, finishes);
    ASSERT_EQ(ends.size(), 3u);
    // The empty curve still takes a slot, filled with -1, so that position k in both lists keeps
    // meaning curve k. The count is three again although the same lists were passed in, so they
    // are refilled and not appended to.
    EXPECT_TRUE(starts == ints({0, -1, 1}));
    EXPECT_TRUE(finishes == ints({1, -1, 2}));
    // The tolerance is far below the 5e-6 gap, so neither the start of b nor an average of the two
    // would pass.
    expectNear(ends[1], QEL_3dPoint(1, 0, 0), 1e-15, "shared point is the first one met");
    // Without the last curve only the first one's ends.
    op.getCurveEndPoints(false, ends, starts, finishes);
    EXPECT_EQ(ends.size(), 2u);
    // The curve left out gets no entry at all, whereas the empty one in the middle keeps its -1.
    // Three curves therefore give two entries.
    EXPECT_TRUE(starts == ints({0, -1}));
    EXPECT_TRUE(finishes == ints({1, -1}));
}

TEST(CurveSketchOperator, StrokeOnCurveIsSplicedBetweenItsNearestVertices)
{
    const QEL_PolylineCurve3d curve = ruler();
    // A stroke from near vertex 2 to near vertex 7, a little beside the curve.
    const std::vector<QEL_3dPoint> forward = {QEL_3dPoint(2.1, 0.2, 0), QEL_3dPoint(4, 0.3, 0),
                                              QEL_3dPoint(5.5, 0.25, 0), QEL_3dPoint(6.9, 0.1, 0)};
    // The stroke starts nearest to vertex 2 and ends nearest to vertex 7. Vertices 0 and 1 stay,
    // the four stroke points follow, and the curve resumes at vertex 7, ten vertices in total.
    // Vertex 2 is dropped while vertex 7 is kept.
    std::vector<QEL_3dPoint> expected = {QEL_3dPoint(0, 0, 0), QEL_3dPoint(1, 0, 0)};
    expected.insert(expected.end(), forward.begin(), forward.end());
    for (int k = 7; k <= 10; ++k)
        expected.push_back(QEL_3dPoint(k, 0, 0));
    const std::vector<QEL_3dPoint> backward(forward.rbegin(), forward.rend());
    QEL_PolylineCurve3d result;
    ASSERT_TRUE(SketchAccess::combinePolylines(curve, polyline(forward), 0.5, result));
    expectVertices(result, expected, "forward");
    // The same expected list is used for the reversed stroke: it is turned to run along the curve,
    // so the drawing direction does not show in the result.
    ASSERT_TRUE(SketchAccess::combinePolylines(curve, polyline(backward), 0.5, result));
    expectVertices(result, expected, "backward");

    // Seen from above the stroke is first dropped to the curve's depth along the view.
    std::vector<QEL_3dPoint> lifted;
    for (QEL_3dPoint const& p : backward)
        lifted.push_back(p + QEL_3dVector(0, 0, 4));
    // At a height of 4 the stroke is far beyond the tolerance of 0.5, so it combines here because
    // it is moved along the view first. The view has length 2 and the result is still exact, so
    // its length does not matter.
    ASSERT_TRUE(SketchAccess::combinePolylines(curve, polyline(lifted), QEL_3dVector(0, 0, -2), 0.5, result));
    expectVertices(result, expected, "viewed");

    // Strokes that reach an end of the curve keep only the other side of it.
    ASSERT_TRUE(SketchAccess::combinePolylines(curve, polyline({QEL_3dPoint(0.1, 0.1, 0), QEL_3dPoint(3, 0.1, 0)}),
                                               0.5, result));
    expectVertices(result,
                   {QEL_3dPoint(0.1, 0.1, 0), QEL_3dPoint(3, 0.1, 0), QEL_3dPoint(3, 0, 0), QEL_3dPoint(4, 0, 0),
                    QEL_3dPoint(5, 0, 0), QEL_3dPoint(6, 0, 0), QEL_3dPoint(7, 0, 0), QEL_3dPoint(8, 0, 0),
                    QEL_3dPoint(9, 0, 0), QEL_3dPoint(10, 0, 0)},
                   "from the start");
    // The stroke runs from vertex 8 to the last vertex, 10. Unlike in the middle splice, the
    // vertex nearest to its start is kept: vertices 0 to 8 are followed by the two stroke points,
    // and 9 and 10 are gone.
    ASSERT_TRUE(SketchAccess::combinePolylines(curve, polyline({QEL_3dPoint(8, 0.1, 0), QEL_3dPoint(9.9, 0.1, 0)}),
                                               0.5, result));
    expectVertices(result,
                   {QEL_3dPoint(0, 0, 0), QEL_3dPoint(1, 0, 0), QEL_3dPoint(2, 0, 0), QEL_3dPoint(3, 0, 0),
                    QEL_3dPoint(4, 0, 0), QEL_3dPoint(5, 0, 0), QEL_3dPoint(6, 0, 0), QEL_3dPoint(7, 0, 0),
                    QEL_3dPoint(8, 0, 0), QEL_3dPoint(8, 0.1, 0), QEL_3dPoint(9.9, 0.1, 0)},
                   "to the end");
}

TEST(CurveSketchOperator, StrokesOffTheCurveDoNotCombine)
{
    const QEL_PolylineCurve3d curve = ruler();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The first two rows differ in the height of the last point: one far point in the middle is
    // tolerated, a far end as well is not. The strokes of the other rows lie exactly on the curve,
    // so nothing but the vertex count, tolerance or view named in the row can stop them.
    struct Case {
        char const* what;
        std::vector<QEL_3dPoint> stroke;
        bool viewed;
        QEL_3dVector view;
        double tolerance;
        bool combines;
    } cases[] = {
        {"only the middle is far", {QEL_3dPoint(2, 0.1, 0), QEL_3dPoint(4.5, 3, 0), QEL_3dPoint(7, 0.1, 0)}, false,
         QEL_3dVector::Unset, 0.5, true},
        {"middle and end far", {QEL_3dPoint(2, 0.1, 0), QEL_3dPoint(4.5, 3, 0), QEL_3dPoint(7, 3, 0)}, false,
         QEL_3dVector::Unset, 0.5, false},
        {"one vertex", {QEL_3dPoint(2, 0, 0)}, false, QEL_3dVector::Unset, 0.5, false},
        {"NaN tolerance", {QEL_3dPoint(2, 0, 0), QEL_3dPoint(4, 0, 0)}, false, QEL_3dVector::Unset, nan, false},
        {"unset view", {QEL_3dPoint(2, 0, 0), QEL_3dPoint(4, 0, 0)}, true, QEL_3dVector::Unset, 0.5, false},
        {"zero view", {QEL_3dPoint(2, 0, 0), QEL_3dPoint(4, 0, 0)}, true, QEL_3dVector(0, 0, 0), 0.5, false},
        {"NaN view", {QEL_3dPoint(2, 0, 0), QEL_3dPoint(4, 0, 0)}, true, QEL_3dVector(nan, 0, 1), 0.5, false},
    };
    for (Case const& c : cases) {
        QEL_PolylineCurve3d result;
        // The view picks the overload. The one without a view measures distances in space and
        // never sees c.view, which is why those rows can leave it Unset.
        const bool combined = c.viewed
                                  ? SketchAccess::combinePolylines(curve, polyline(c.stroke), c.view, c.tolerance, result)
                                  : SketchAccess::combinePolylines(curve, polyline(c.stroke), c.tolerance, result);
        EXPECT_EQ(combined, c.combines) << c.what;
    }
    QEL_PolylineCurve3d result;
    // Here it is the curve that has a single vertex. The stroke starts right on it, within any
    // positive tolerance, yet there is no segment to splice into.
    EXPECT_FALSE(SketchAccess::combinePolylines(polyline({QEL_3dPoint(0, 0, 0)}),
                                                polyline({QEL_3dPoint(0, 0, 0), QEL_3dPoint(1, 0, 0)}), 1.0, result));
}

TEST(CurveSketchOperator, NearestPointsTakeTheFirstOnTies)
{
    const ListOfQEL_3dPoint list = points({QEL_3dPoint(5, 0, 0), QEL_3dPoint(1, 0, 0), QEL_3dPoint(-1, 0, 0)});
    double distance = 0.0;
    // The distances are 5, 1 and 1. Entries 1 and 2 tie, and the earlier one wins.
    EXPECT_EQ(SketchAccess::closestPoint(QEL_3dPoint(0, 0, 0), list, distance), 1u);
    EXPECT_DOUBLE_EQ(distance, 1.0);
    EXPECT_EQ(SketchAccess::closestPoint(QEL_3dPoint(0, 0, 0), ListOfQEL_3dPoint(), distance), SketchAccess::NO_INDEX);
    // With an empty list the distance is set to the largest double, not left at the 1.0 of the
    // call before, so a caller comparing distances will not mistake it for a hit.
    EXPECT_EQ(distance, std::numeric_limits<double>::max());

    // The vertex nearest to the vertical line through (3.4, 1, 7) is vertex 3, its foot at z 0.
    QEL_3dPoint foot;
    // Seen along the line, vertex 3 is sqrt(0.4² + 1²) = 1.08 away and vertex 4 is sqrt(0.6² + 1²)
    // = 1.17. The foot is the point of the line closest to that vertex, so it keeps x = 3.4 and y
    // = 1 and does not lie on the curve.
    EXPECT_EQ(SketchAccess::closestLinePoint(QEL_Line3d(QEL_3dPoint(3.4, 1, 7), QEL_3dVector(0, 0, 1)), ruler(), foot),
              3u);
    expectNear(foot, QEL_3dPoint(3.4, 1, 0), 1e-12, "foot");
    EXPECT_EQ(SketchAccess::closestLinePoint(QEL_Line3d(QEL_3dPoint(0, 0, 0), QEL_3dVector(0, 0, 1)),
                                             QEL_PolylineCurve3d(), foot),
              SketchAccess::NO_INDEX);
}

TEST(CurveSketchOperator, OverSketchingReplacesTheCurveDrawnOver)
{
    const QEL_Curve3d_ptr far(segment(QEL_3dPoint(0, 20, 0), QEL_3dPoint(10, 20, 0)));
    const QEL_Curve3d_ptr line(segment(QEL_3dPoint(0, 0, 0), QEL_3dPoint(10, 0, 0)));
    // Drawing over a curve needs both a set ray and a stroke within the tolerance of 0.5. With
    // both, the stroke replaces the curve and two results remain; if either is missing, the stroke
    // is added as a third.
    struct Case {
        char const* what;
        QEL_3dVector ray;
        double offset;
        size_t count;
    } cases[] = {
        {"combined", QEL_3dVector(0, 0, -1), 0.1, 2},
        {"unset ray", QEL_3dVector::Unset, 0.1, 3},
        {"stroke beside the curve", QEL_3dVector(0, 0, -1), 2.0, 3},
    };
    for (Case const& c : cases) {
        SketchAccess op;
        // Snapping is off and sketching over curves is on, so the ends of the stroke are not
        // pulled to curve ends and a change to the line comes from combining alone.
        op.setSnapOptions(false, true, 0.5);
        op.setSelRayVector(c.ray);
        op.setInputCurves(curves({far, line}));
        // Seven points half a unit apart, from x = 3 to x = 6. The stroke covers just the middle
        // of the line, so ends at x = 0 and x = 10 in the result must come from the old curve.
        op.setInputPoints(points(stroke(QEL_3dPoint(3, c.offset, 0), QEL_3dPoint(6, c.offset, 0), 7)));
        ASSERT_TRUE(op.run()) << c.what;
        const ListOfQEL_Curve3d_ptr results = op.getResults();
        ASSERT_EQ(results.size(), c.count) << c.what;
        EXPECT_EQ(results[0].DataPtr(), far.DataPtr()) << c.what;
        // The replaced curve keeps its place in the list, so index 1 is the combined curve here
        // and the untouched line in the other branch.
        if (c.count == 2) {
            // The combined stroke runs along the whole curve, its ends kept.
            EXPECT_NE(results[1].DataPtr(), line.DataPtr());
            expectNear(results[1]->getPointAtStart(), QEL_3dPoint(0, 0, 0), 1e-9, "start");
            expectNear(results[1]->getPointAtEnd(), QEL_3dPoint(10, 0, 0), 1e-9, "end");
            // The parameters k / 10 take the domain as [0, 1]. The bound of 0.15 leaves a little
            // room above the stroke's offset of 0.1.
            for (int k = 0; k <= 10; ++k)
                EXPECT_LT(std::fabs(results[1]->getPointAt(k / 10.0).y), 0.15) << k;
        } else {
            EXPECT_EQ(results[1].DataPtr(), line.DataPtr()) << c.what;
        }
    }
    // The closest curve: none without curves, none among empty ones, else the nearer.
    SketchAccess op;
    const QEL_NurbsCurve3d_ptr sketch = segment(QEL_3dPoint(3, 1, 0), QEL_3dPoint(6, 1, 0));
    // A list without curves and a list without a usable curve are reported under different names,
    // so callers have to handle both before using the result as an index.
    EXPECT_EQ(op.getClosestCurve(sketch), SketchAccess::NO_CURVES);
    op.setInputCurves(curves({QEL_Curve3d_ptr()}));
    EXPECT_EQ(op.getClosestCurve(sketch), SketchAccess::NO_INDEX);
    op.setInputCurves(curves({far, QEL_Curve3d_ptr(), line}));
    // The line is 1 away from the sketch and the far curve 19. The index counts the empty entry,
    // so it addresses the input list directly.
    EXPECT_EQ(op.getClosestCurve(sketch), 2u);
}

TEST(CurveSketchOperator, SnappedEndsMoveOntoCurveEnds)
{
    const QEL_Curve3d_ptr line(segment(QEL_3dPoint(0, 0, 0), QEL_3dPoint(10, 0, 0)));
    // Distances to the line's ends are measured against the tolerance of 1.0: (10.3, 0.2, 0) is
    // 0.36 away and (0.5, 0.5, 0) is 0.71, so both snap, while (15, 3, 0) is out of reach. In the
    // third row both ends are near (10, 0, 0), at 0.2 and 0.54; the start takes it and the end
    // stays put, as otherwise the stroke would shrink to a point.
    struct Case {
        char const* what;
        bool snap;
        QEL_3dPoint from, to;
        QEL_3dPoint start, end;
    } cases[] = {
        {"start snaps", true, QEL_3dPoint(10.3, 0.2, 0), QEL_3dPoint(15, 3, 0), QEL_3dPoint(10, 0, 0),
         QEL_3dPoint(15, 3, 0)},
        {"both snap", true, QEL_3dPoint(10.3, 0.2, 0), QEL_3dPoint(0.5, 0.5, 0), QEL_3dPoint(10, 0, 0),
         QEL_3dPoint(0, 0, 0)},
        {"both nearest the same end", true, QEL_3dPoint(10.2, 0, 0), QEL_3dPoint(10.2, 0.5, 0),
         QEL_3dPoint(10, 0, 0), QEL_3dPoint(10.2, 0.5, 0)},
        {"snap off", false, QEL_3dPoint(10.3, 0.2, 0), QEL_3dPoint(15, 3, 0), QEL_3dPoint(10.3, 0.2, 0),
         QEL_3dPoint(15, 3, 0)},
    };
    for (Case const& c : cases) {
        QEL_CurveSketchOperator op;
        op.setSnapOptions(c.snap, false, 1.0);
        op.setInputCurves(curves({line}));
        // Two points give a linear fit with two control points, so the first and the last control
        // point are exactly the ends after snapping and no smoothing blurs the comparison.
        op.setInputPoints(points({c.from, c.to}));
        ASSERT_TRUE(op.run()) << c.what;
        ASSERT_EQ(op.getResults().size(), 2u) << c.what;
        expectNear(controlPoint(op.getResults()[1], 0), c.start, 1e-12, c.what);
        expectNear(lastControlPoint(op.getResults()[1]), c.end, 1e-12, c.what);
    }
}

TEST(CurveSketchOperator, ToolsDragTheEndsOfTheCurvesSharingThem)
{
    // Two curves meeting at (1, 0, 0) and a third apart; the host moves the shared point.
    const QEL_Curve3d_ptr a(segment(QEL_3dPoint(0, 0, 0), QEL_3dPoint(1, 0, 0)));
    const QEL_Curve3d_ptr b(segment(QEL_3dPoint(1, 0, 0), QEL_3dPoint(2, 1, 0)));
    const QEL_Curve3d_ptr c(segment(QEL_3dPoint(5, 5, 0), QEL_3dPoint(6, 5, 0)));
    QEL_CurveSketchOperator op;
    op.setInputCurves(curves({a, b, c}));
    ListOfQEL_3dPoint ends;
    QEL_ListOfInt starts, finishes;
    op.getCurveEndPoints(true, ends, starts, finishes);
    // The points are numbered in the order met, so index 1 is the shared one: finishes[0] and
    // starts[1] both refer to it. Changing this single entry moves two curves.
    ends[1] = QEL_3dPoint(1, 1, 0);
    op.setCurvesFromTools(ints({1}), ends, starts, finishes);
    // The host's own curve objects are moved.
    expectNear(a->getPointAtEnd(), QEL_3dPoint(1, 1, 0), 1e-12, "a end");
    expectNear(b->getPointAtStart(), QEL_3dPoint(1, 1, 0), 1e-12, "b start");
    expectNear(a->getPointAtStart(), QEL_3dPoint(0, 0, 0), 1e-12, "a start");
    expectNear(b->getPointAtEnd(), QEL_3dPoint(2, 1, 0), 1e-12, "b end");
    expectNear(c->getPointAtStart(), QEL_3dPoint(5, 5, 0), 1e-12, "c start");

    // With snap on the moved point lands on the nearby end of a curve that is not dragged.
    op.setSnapOptions(true, false, 0.5);
    // This target is about 0.22 from the start of c at (5, 5, 0), inside the tolerance of 0.5. The
    // index lists from before are still valid, since the curves and their order have not changed.
    ends[1] = QEL_3dPoint(5.2, 5.1, 0);
    op.setCurvesFromTools(ints({1}), ends, starts, finishes);
    expectNear(a->getPointAtEnd(), QEL_3dPoint(5, 5, 0), 1e-12, "snapped a end");
    expectNear(b->getPointAtStart(), QEL_3dPoint(5, 5, 0), 1e-12, "snapped b start");

    // A drag whose displacement overflows is undone: the far curve keeps its control points.
    const QEL_Curve3d_ptr farOut(segment(QEL_3dPoint(1e308, 0, 0), QEL_3dPoint(1e308, 1, 0)));
    QEL_CurveSketchOperator edit;
    edit.setInputCurves(curves({farOut}));
    // Moving from 1e308 to -1e308 needs a step of -2e308, which is beyond the range of a double
    // and becomes infinite, although both positions are finite.
    ListOfQEL_3dPoint target = points({QEL_3dPoint(-1e308, 0, 0)});
    QEL_ListOfInt first = ints({0}), none;
    edit.setCurvesFromTools(ints({0}), target, first, none);
    // Compared for equality, because the old control points have to come back unchanged, not
    // merely close. The second one is checked too, as a drag could have altered the whole curve.
    EXPECT_EQ(controlPoint(farOut, 0), QEL_3dPoint(1e308, 0, 0));
    EXPECT_EQ(controlPoint(farOut, 1), QEL_3dPoint(1e308, 1, 0));
}

TEST(CurveSketchOperator, ToolListsOutsideTheirListsNameNothing)
{
    const QEL_3dPoint a0(0, 0, 0), a1(1, 0, 0), b0(3, 0, 0), b1(4, 0, 0);
    // A tool selects the curves that start or end at its point, and a selected curve then has both
    // ends placed on their listed points. In the last row tool 0 selects b through its end, so b
    // also starts at point 1, (8, 8, 0), though no tool names that point. Curve a lists point 1
    // twice, is not selected and stays.
    struct Case {
        char const* what;
        std::vector<int> tools, starts, ends;
        QEL_3dPoint aStart, bStart, bEnd;
    } cases[] = {
        // points: 0 (9, 9, 0), 1 (8, 8, 0)
        {"tools beyond the points or negative", {-1, 2, 7}, {0, 1}, {1, 0}, a0, b0, b1},
        {"start list shorter than the curves", {1}, {1}, {}, QEL_3dPoint(8, 8, 0), b0, b1},
        {"negative and far indices", {0}, {-3, 0}, {5, 40}, a0, QEL_3dPoint(9, 9, 0), b1},
        {"index lists longer than the curves", {0}, {1, 1, 0, 0}, {1, 0, 0}, a0, QEL_3dPoint(8, 8, 0),
         QEL_3dPoint(9, 9, 0)},
    };
    for (Case const& c : cases) {
        // The curves are built anew for each row because the operator moves the objects it was
        // given; shared ones would carry the changes of one row into the next.
        const QEL_Curve3d_ptr a(segment(a0, a1)), b(segment(b0, b1));
        QEL_CurveSketchOperator op;
        op.setInputCurves(curves({a, b}));
        ListOfQEL_3dPoint ends = points({QEL_3dPoint(9, 9, 0), QEL_3dPoint(8, 8, 0)});
        QEL_ListOfInt starts = ints(c.starts), finishes = ints(c.ends);
        op.setCurvesFromTools(ints(c.tools), ends, starts, finishes);
        expectNear(a->getPointAtStart(), c.aStart, 1e-12, c.what);
        expectNear(b->getPointAtStart(), c.bStart, 1e-12, c.what);
        expectNear(b->getPointAtEnd(), c.bEnd, 1e-12, c.what);
    }
    // Affected curves: per tool first the curves starting there, then those ending there.
    QEL_ListOfSizeType affected;
    // Tool 2 gives curves 1 and 2 by their starts and curve 0 by its end; tool 0 gives curve 0 by
    // its start and curve 1 by its end. A curve reached twice is listed twice, and the end list
    // may be shorter than the three curves.
    SketchAccess::getAffectedCurves(ints({2, 0}), ints({0, 2, 2}), ints({2, 0}), 3, affected);
    const size_t expected[] = {1, 2, 0, 0, 1};
    ASSERT_EQ(affected.size(), 5u);
    for (size_t k = 0; k < 5; ++k)
        EXPECT_EQ(affected[k], expected[k]) << k;
}

TEST(CurveSketchOperator, ProjectionPutsStrokesOntoTheReference)
{
    QEL_CurveSketchOperator op;
    op.setProjectOnReference(true);
    op.setReferenceObjects(projection_test::baseOf({QEL_Geometry3d_ptr(projection_test::plane(0.0, -1.0, 6.0))}));
    // The stroke floats at z = 2 and rises in y along the way, so a result that had merely been
    // flattened onto an axis would miss the expected ends.
    op.setInputPoints(points(stroke(QEL_3dPoint(0, 1, 2), QEL_3dPoint(4, 3, 2), 6)));
    ASSERT_TRUE(op.run());
    ASSERT_EQ(op.getResults().size(), 1u);
    const QEL_Curve3d_ptr result = op.getResults()[0];
    // x and y are kept and z drops from 2 to 0, so the stroke lands straight below itself. The
    // ends get a looser tolerance than the heights sampled below, which have to stay on the
    // reference between the ends too.
    expectNear(result->getPointAtStart(), QEL_3dPoint(0, 1, 0), 1e-4, "start");
    expectNear(result->getPointAtEnd(), QEL_3dPoint(4, 3, 0), 1e-4, "end");
    const QEL_Interval domain = result->getDomain();
    for (int k = 0; k <= 10; ++k)
        EXPECT_NEAR(result->getPointAt(domain[0] + k / 10.0 * (domain[1] - domain[0])).z, 0.0, 1e-6)
            << k;
}
