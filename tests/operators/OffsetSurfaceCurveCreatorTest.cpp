/*
 * Exercises the operator that offsets a curve in a surface, mostly on the unit plane, where the
 * expected offset can be written down in parameter space. Small builders make parameter curves and
 * surfaces, on() ties the two together, and Offsetting or a hand-configured creator runs the
 * operator. Settings go in before run(); results, extra surface and status codes are read from the
 * same creator afterwards. Shape checks sample a result and measure its distance from the known
 * answer instead of comparing control points.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "ApproxTestSurfaces.h"
#include "qel/curves/CompositeCurve.h"
#include "qel/curves/PolylineCurve2d.h"
#include "qel/foundation/MatrixOfDouble.h"
#include "qel/math/BoundingBox.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/operators/OffsetSurfaceCurveCreator.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/surfaces/OffsetSurface.h"
#include "qel/surfacecurves/CurveOnSurface3d.h"
#include "qel/surfacecurves/CurveOverSurface3d.h"
#include "qel/surfacecurves/OffsetSurfaceCurve.h"

namespace {

// Degree p with p + 1 control points leaves a single span over [0, 1], clamped so that the curve
// starts and ends in its outer control points.
QEL_KnotVector bezier(size_t degree) { return QEL_KnotVector(degree, degree + 1, QEL_Interval::Unit, true); }

// The plane z = 0 over [0, 1]^2 with S(u, v) = (u, v, 0): parameter and model distances agree,
// and the normal is +z, so a positive offset lies to the left of the parameter curve.
QEL_NurbsSurface3d_ptr unitPlane()
{
    // The net is listed with v running fastest: the second point is S(0, 1). Swapping the two
    // middle points would exchange u and v, turn the normal to -z and so reverse the side of a
    // positive offset.
    return approx_test::surface(bezier(1), bezier(1), {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}});
}

// The straight parameter line a -> b as a curve of the given degree (1: a polygon).
QEL_NurbsCurve2d_ptr line(QEL_2dPoint const& a, QEL_2dPoint const& b, size_t degree)
{
    ListOfQEL_2dPoint points;
    // Evenly spaced control points keep the curve linear in its parameter whatever the degree;
    // degree 3 puts them at 0, 1/3, 2/3 and 1. The degree is the divisor, so it has to be at least
    // 1.
    for (size_t i = 0; i <= degree; ++i) {
        const double s = static_cast<double>(i) / static_cast<double>(degree);
        points.Append(a + s * (b - a));
    }
    QEL_NurbsCurve2d_ptr curve;
    curve.Create(new QEL_NurbsCurve2d(bezier(degree), &points, nullptr));
    return curve;
}

QEL_NurbsCurve2d_ptr circle(QEL_2dPoint const& centre, double radius)
{
    QEL_NurbsCurve2d_ptr curve;
    curve.Create(new QEL_NurbsCurve2d());
    // The full turn runs counter-clockwise, which puts the inside of the circle on the left and
    // makes a positive offset shrink it.
    curve->createArc(centre, radius, 0, 2 * M_PI, false, 1e-9);
    return curve;
}

QEL_SurfaceCurve_ptr on(QEL_Curve2d_ptr const& curve, QEL_Surface3d_ptr const& surface)
{
    QEL_SurfaceCurve_ptr c;
    c.Create(new QEL_CurveOnSurface3d(curve, surface, false, false));
    return c;
}

QEL_Curve2d_ptr parameterCurve(QEL_SurfaceCurve_ptr const& c)
{
    // Building the typed pointer from the base pointer works as a checked cast: for another kind
    // of surface curve it is not valid, and the caller gets a null curve.
    const QEL_CurveOnSurface3d_ptr cos(c);
    return cos.IsValid() ? cos->getParameterCurve() : QEL_Curve2d_ptr();
}

// The largest |f(point)| over 200 samples of a result's parameter curve.
template <class F>
double worst(QEL_SurfaceCurve_ptr const& result, F const& f)
{
    const QEL_Curve2d_ptr c = parameterCurve(result);
    // The callers compare with an upper bound, so infinity makes the test fail when there is no
    // parameter curve or when a point cannot be evaluated.
    if (!c.IsValid())
        return std::numeric_limits<double>::infinity();
    const QEL_Interval d = c->getDomain();
    double w = 0;
    for (int i = 0; i <= 200; ++i) {
        QEL_2dPoint p;
        if (!c->evalPointAt(d.getValueAtBarycentricCoordinate(i / 200.0), p, QEL_LIMIT_FROM_BELOW))
            return std::numeric_limits<double>::infinity();
        w = std::max(w, std::fabs(f(p)));
    }
    return w;
}

// A polygon through the points as a degree-1 parameter curve.
QEL_NurbsCurve2d_ptr polygon(std::vector<QEL_2dPoint> const& points)
{
    ListOfQEL_2dPoint list;
    for (QEL_2dPoint const& p : points)
        list.Append(p);
    QEL_NurbsCurve2d_ptr curve;
    curve.Create(new QEL_NurbsCurve2d(QEL_KnotVector(1, points.size(), QEL_Interval::Unit, true), &list, nullptr));
    return curve;
}

// The rational quadratic unit circle's nine control points and weights.
const double kCircle[9][2] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}, {1, 0}};
// Even entries of kCircle lie on the circle and weigh 1. Odd ones are corners of the enclosing
// square and weigh sqrt(0.5), the cosine of 45 degrees, which makes each quarter an exact arc.
double circleWeight(size_t i) { return i % 2 == 1 ? std::sqrt(0.5) : 1.0; }
QEL_KnotVector circleKnots()
{
    // Ten knots serve nine points of degree 2, because the count is points + degree - 1. Each
    // double inner knot separates two quarter arcs, so the curve passes through the even points at
    // 0, 0.25, 0.5, 0.75 and 1.
    QEL_ListOfDouble knots;
    for (double k : {0.0, 0.0, 0.25, 0.25, 0.5, 0.5, 0.75, 0.75, 1.0, 1.0})
        knots.Append(k);
    return QEL_KnotVector(2, knots);
}

// A torus (closed in u and v) or, with tube 0, a cylinder of radius 1 and height 1 (closed in u).
QEL_NurbsSurface3d_ptr revolved(double tube)
{
    std::vector<QEL_3dPoint> points;
    // The tube runs around a centre circle of radius 2, so its radius has to stay below 2 to keep
    // clear of the axis. With 0.5 the distance from the z axis lies between 1.5 and 2.5.
    const bool torus = tube > 0;
    const size_t nv = torus ? 9 : 2;
    QEL_MatrixOfDouble weights(9, nv);
    for (size_t i = 0; i < 9; ++i)
        for (size_t j = 0; j < nv; ++j) {
            const double radius = torus ? 2 + tube * kCircle[j][0] : 1.0;
            const double z = torus ? tube * kCircle[j][1] : static_cast<double>(j);
            // u is the outer loop and v the inner one, the same point order as in unitPlane(). The
            // weight is the product of both section weights, so that the sections in u and in v
            // are true circles.
            points.push_back(QEL_3dPoint(radius * kCircle[i][0], radius * kCircle[i][1], z));
            weights(i, j) = circleWeight(i) * (torus ? circleWeight(j) : 1.0);
        }
    return approx_test::surface(circleKnots(), torus ? circleKnots() : bezier(1), points, &weights);
}

// Configures a creator and runs it in the constructor, so a test holds a finished run. The creator
// stays a member because results and codes are read from it later; ok keeps what run() returned
// and should be checked before a result is used.
struct Offsetting {
    QEL_OffsetSurfaceCurveCreator creator;
    bool ok = false;

    Offsetting(QEL_SurfaceCurve_ptr const& curve, double offset, bool trivial, bool clipping = true)
    {
        creator.setSurfaceCurve(curve);
        creator.setOffset(offset);
        creator.setTrivialMethod(trivial);
        creator.setClipping(clipping);
        ok = creator.run();
    }
    std::vector<int> codes() const { return creator.getProgressInfo().Vector(); }
};

} // namespace

// The segment runs in +u at v = 0.5, so its left side is +v: an offset of 0.2 expects v = 0.7 and
// one of -0.2 expects v = 0.3.
TEST(OffsetSurfaceCurveCreator, StraightSegmentMovesAcrossThePlaneByEveryMethod)
{
    const QEL_Surface3d_ptr plane(unitPlane());
    struct Case {
        size_t degree;
        bool trivial;
        double offset;
    } const cases[] = {{1, true, 0.2}, {3, true, 0.2}, {3, false, 0.2}, {1, false, -0.2}, {2, true, -0.2}};
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << "degree " << c.degree << " trivial " << c.trivial << " offset " << c.offset);
        Offsetting run(on(line({0, 0.5}, {1, 0.5}, c.degree), plane), c.offset, c.trivial);
        ASSERT_TRUE(run.ok);
        ASSERT_EQ(run.creator.getResultCount(), 1u);
        const QEL_SurfaceCurve_ptr result = run.creator.getResult(0);
        // Inside the domain: on the input's own surface.
        EXPECT_TRUE(result->getSurface() == plane);
        const double v = 0.5 + c.offset;
        // The offset of a straight line is again a straight line, so the samples are held to 1e-6,
        // far below the 0.001 allowed for the deviation that the creator reports.
        EXPECT_LT(worst(result, [v](QEL_2dPoint const& p) { return p.y - v; }), 1e-6);
        EXPECT_LE(run.creator.getResultCurveDeviation(nullptr, nullptr), 0.001);
    }
}

TEST(OffsetSurfaceCurveCreator, CircleOffsetInwardsShrinksItsRadius)
{
    const QEL_Surface3d_ptr plane(unitPlane());
    for (bool trivial : {false, true}) {
        SCOPED_TRACE(trivial);
        Offsetting run(on(circle({0.5, 0.5}, 0.3), plane), 0.1, trivial);
        ASSERT_TRUE(run.ok);
        ASSERT_EQ(run.creator.getResultCount(), 1u);
        const QEL_SurfaceCurve_ptr result = run.creator.getResult(0);
        EXPECT_TRUE(result->isClosed(1e-6));
        EXPECT_LT(worst(result, [](QEL_2dPoint const& p) { return p.Dist(QEL_2dPoint(0.5, 0.5)) - 0.2; }), 0.001);
    }
}

TEST(OffsetSurfaceCurveCreator, ResultLeavingTheDomainIsClippedOrKeptOnTheExtendedSurface)
{
    const QEL_Surface3d_ptr plane(unitPlane());
    const QEL_SurfaceCurve_ptr input = on(line({0.2, 0.6}, {0.8, 0.95}, 3), plane);
    // The offset line, 0.2 to the left of the input.
    const QEL_2dVector n = QEL_2dVector(-0.35, 0.6) * (1.0 / std::hypot(0.35, 0.6));
    // n is the unit normal to the left of the direction (0.6, 0.35), so (p - a) * n is the signed
    // distance from the offset line. That line runs from about (0.099, 0.773) to (0.699, 1.123)
    // and leaves the domain through v = 1 near u = 0.49.
    const QEL_2dPoint a = QEL_2dPoint(0.2, 0.6) + 0.2 * n;
    auto offLine = [&](QEL_2dPoint const& p) { return (p - a) * n; };
    {
        Offsetting run(input, 0.2, false, true);
        ASSERT_TRUE(run.ok);
        ASSERT_EQ(run.creator.getResultCount(), 1u);
        const QEL_SurfaceCurve_ptr piece = run.creator.getResult(0);
        EXPECT_TRUE(piece->getSurface() == plane);
        QEL_2dPoint end;
        const QEL_Curve2d_ptr c = parameterCurve(piece);
        ASSERT_TRUE(c->evalPointAt(c->getDomain().getMax(), end, QEL_LIMIT_FROM_BELOW));
        EXPECT_NEAR(end.y, 1.0, 1e-9);
        EXPECT_LT(worst(piece, offLine), 1e-6);
    }
    {
        // Unclipped, the curve keeps its part above v = 1, which the plane's domain does not hold.
        // The result therefore lies on a surface of its own, neither the input plane nor the whole
        // extra surface.
        Offsetting run(input, 0.2, false, false);
        ASSERT_TRUE(run.ok);
        ASSERT_EQ(run.creator.getResultCount(), 1u);
        const QEL_SurfaceCurve_ptr whole = run.creator.getResult(0);
        EXPECT_FALSE(whole->getSurface() == plane);
        EXPECT_FALSE(whole->getSurface() == run.creator.getExtraSurface());
        const QEL_Curve2d_ptr c = parameterCurve(whole);
        QEL_BoundingBox2d box;
        ASSERT_TRUE(c->getBoundingBox(box));
        EXPECT_GT(box.getMaxCorner().y, 1.0);
        // The trimmed clone covers the curve's box and no more than its control box.
        const QEL_BoundingBox2d domain = whole->getSurface()->getDomain();
        EXPECT_TRUE(domain.includes(box, false) || box.getMaxCorner().y - domain.getMaxCorner().y < 1e-9);
        EXPECT_LT(worst(whole, offLine), 1e-6);
    }
}

TEST(OffsetSurfaceCurveCreator, ExtraSurfaceIsTheExtendedPatch)
{
    const QEL_Surface3d_ptr plane(unitPlane());
    // The offset of -2 moves the line to v = -1.5, wholly off the plane. Only the extra surface
    // matters here, so the outcome of the run itself is not asserted.
    Offsetting run(on(line({0.2, 0.5}, {0.8, 0.5}, 3), plane), -2, true);
    const QEL_Surface3d_ptr extra = run.creator.getExtraSurface();
    ASSERT_TRUE(extra.IsValid());
    EXPECT_FALSE(extra == plane);
    // Extended by 1.5 |offset| = 3 beyond every side.
    QEL_BoundingBox3d box;
    ASSERT_TRUE(extra->getBoundingBox(box));
    EXPECT_LE(box.getMinCorner().x, -3 + 1e-9);
    EXPECT_GE(box.getMaxCorner().y, 4 - 1e-9);
}

TEST(OffsetSurfaceCurveCreator, ZeroOffsetCopiesAndBadInputFails)
{
    const QEL_Surface3d_ptr plane(unitPlane());
    const QEL_SurfaceCurve_ptr input = on(line({0.2, 0.5}, {0.8, 0.5}, 3), plane);
    QEL_OffsetSurfaceCurveCreator creator;
    creator.setSurfaceCurve(input);
    // No offset has been set, so this run works with the initial value of zero. It yields a new
    // curve object and no extra surface, and an index past the last result gives a null pointer.
    ASSERT_TRUE(creator.run());
    EXPECT_TRUE(creator.getExtraSurface().IsNull());
    ASSERT_EQ(creator.getResultCount(), 1u);
    EXPECT_FALSE(creator.getResult(0) == input);
    EXPECT_EQ(creator.getResult(0)->getPointAtEnd(), input->getPointAtEnd());
    EXPECT_TRUE(creator.getResult(1).IsNull());

    struct Case {
        QEL_SurfaceCurve_ptr curve;
        double offset;
    } const bad[] = {{QEL_SurfaceCurve_ptr(), 0.1},
                     {input, std::numeric_limits<double>::quiet_NaN()},
                     {input, std::numeric_limits<double>::infinity()}};
    // A null curve and a non-finite offset are refused alike: run() returns false, there are no
    // results, and the progress info holds just the code 2. A fresh creator for each case keeps
    // the outcome of one out of the next.
    for (Case const& c : bad) {
        QEL_OffsetSurfaceCurveCreator failing;
        failing.setSurfaceCurve(c.curve);
        failing.setOffset(c.offset);
        EXPECT_FALSE(failing.run());
        EXPECT_EQ(failing.getResultCount(), 0u);
        EXPECT_EQ(failing.getProgressInfo().Vector(), std::vector<int>{2});
    }
}

TEST(OffsetSurfaceCurveCreator, TrivialMethodNeedsACurveOnASurfaceOverNurbs)
{
    const QEL_Surface3d_ptr plane(unitPlane());
    // The exact offset is a surface curve but not a curve on a surface.
    QEL_SurfaceCurve_ptr exact;
    exact.Create(new QEL_OffsetSurfaceCurve(on(line({0.2, 0.5}, {0.8, 0.5}, 3), plane), 0.1, false));
    // Both methods refuse this input with code 3, which tells it apart from the null curve and the
    // non-finite offset that give code 2.
    Offsetting run(exact, 0.1, true);
    EXPECT_FALSE(run.ok);
    EXPECT_EQ(run.codes(), std::vector<int>{3});
    Offsetting nonTrivial(exact, 0.1, false);
    EXPECT_FALSE(nonTrivial.ok);
    EXPECT_EQ(nonTrivial.codes(), std::vector<int>{3});
}

TEST(OffsetSurfaceCurveCreator, EndEnlargingFlagsAndDeviationGetter)
{
    QEL_OffsetSurfaceCurveCreator creator;
    bool limited = true;
    // The flags are kept per end. getEndEnlarging() takes true for the end and false for the
    // start, returns whether enlarging is on and writes the limited flag through the pointer.
    creator.setEndEnlarging(QEL_CURVE_END, true, false);
    EXPECT_TRUE(creator.getEndEnlarging(true, &limited));
    EXPECT_FALSE(limited);
    EXPECT_FALSE(creator.getEndEnlarging(false, &limited));
    creator.setEndEnlarging(QEL_CURVE_BOTH_ENDS, true, true);
    EXPECT_TRUE(creator.getEndEnlarging(false, &limited));
    EXPECT_TRUE(limited);
    // Although limited is passed as true, it reads back as false while enlarging is off for the
    // start. The end keeps what was set for both ends before.
    creator.setEndEnlarging(QEL_CURVE_START, false, true);
    EXPECT_FALSE(creator.getEndEnlarging(false, &limited));
    EXPECT_FALSE(limited);
    EXPECT_TRUE(creator.getEndEnlarging(true, &limited));
    EXPECT_EQ(creator.getResultCurveDeviation(nullptr, nullptr), 0);
}

TEST(OffsetSurfaceCurveCreator, ExtraSurfaceOfClosedSurfaces)
{
    // Closed in both directions: used as it is, NURBS though it is.
    const QEL_Surface3d_ptr torus(revolved(0.5));
    ASSERT_TRUE(torus->isClosed(QEL_PARAM_U, 1.490116119385e-08) && torus->isClosed(QEL_PARAM_V, 1.490116119385e-08));
    // Both directions are closed, so there is no border to extend beyond, and the pointer has to
    // be the very surface passed in and not an equal copy.
    Offsetting onTorus(on(line({0.2, 0.3}, {0.6, 0.3}, 2), torus), 0.1, true);
    EXPECT_TRUE(onTorus.creator.getExtraSurface() == torus);
    // Closed in one direction only: still extended.
    const QEL_Surface3d_ptr cylinder(revolved(0));
    Offsetting onCylinder(on(line({0.2, 0.5}, {0.6, 0.5}, 2), cylinder), 0.1, true);
    ASSERT_TRUE(onCylinder.creator.getExtraSurface().IsValid());
    EXPECT_FALSE(onCylinder.creator.getExtraSurface() == cylinder);
    // The offset runs along the cylinder at height 0.5 -+ 0.1 (by its side), on the unit circle.
    ASSERT_TRUE(onCylinder.ok);
    const QEL_SurfaceCurve_ptr result = onCylinder.creator.getResult(0);
    const QEL_Interval d = result->getDomain();
    // On this cylinder v equals the height. The samples are compared with the height of the first
    // one, and the absolute value in the last check accepts 0.4 as well as 0.6.
    double z0 = 0;
    for (int i = 0; i <= 20; ++i) {
        const QEL_3dPoint p = result->getPointAt(d.getValueAtBarycentricCoordinate(i / 20.0));
        EXPECT_NEAR(std::hypot(p.x, p.y), 1.0, 1e-6);
        if (i == 0)
            z0 = p.z;
        EXPECT_NEAR(p.z, z0, 1e-3);
    }
    EXPECT_NEAR(std::fabs(z0 - 0.5), 0.1, 1e-3);
}

TEST(OffsetSurfaceCurveCreator, EndEnlargingRunsOpenEndsToTheBorder)
{
    const QEL_Surface3d_ptr plane(unitPlane());
    struct Case {
        bool enlarge;
        bool limited;
        double start, end; // expected end u values of the result
    } const cases[] = {{true, false, 0.0, 1.0}, {false, false, 0.3, 0.7}, {true, true, 0.3, 0.7}};
    // The offset line lies at v = 0.6 from u = 0.3 to 0.7. Unlimited enlarging takes its ends to
    // the borders u = 0 and u = 1; with the limited flag they stay in place here, just as without
    // enlarging.
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.enlarge << c.limited);
        QEL_OffsetSurfaceCurveCreator creator;
        creator.setSurfaceCurve(on(line({0.3, 0.5}, {0.7, 0.5}, 3), plane));
        creator.setOffset(0.1);
        creator.setEndEnlarging(QEL_CURVE_BOTH_ENDS, c.enlarge, c.limited);
        ASSERT_TRUE(creator.run());
        ASSERT_EQ(creator.getResultCount(), 1u);
        const QEL_Curve2d_ptr k = parameterCurve(creator.getResult(0));
        const QEL_Interval d = k->getDomain();
        QEL_2dPoint a, b;
        ASSERT_TRUE(k->evalPointAt(d.getMin(), a, QEL_LIMIT_FROM_ABOVE) && k->evalPointAt(d.getMax(), b, QEL_LIMIT_FROM_BELOW));
        EXPECT_NEAR(a.x, c.start, 1e-6);
        EXPECT_NEAR(b.x, c.end, 1e-6);
        EXPECT_LT(worst(creator.getResult(0), [](QEL_2dPoint const& p) { return p.y - 0.6; }), 1e-6);
    }
    // A closed input is never enlarged.
    QEL_OffsetSurfaceCurveCreator closed;
    closed.setSurfaceCurve(on(circle({0.5, 0.5}, 0.3), plane));
    closed.setOffset(0.1);
    closed.setEndEnlarging(QEL_CURVE_BOTH_ENDS, true, false);
    ASSERT_TRUE(closed.run());
    ASSERT_EQ(closed.getResultCount(), 1u);
    EXPECT_TRUE(closed.getResult(0)->isClosed(1e-6));
    EXPECT_LT(worst(closed.getResult(0), [](QEL_2dPoint const& p) { return p.Dist(QEL_2dPoint(0.5, 0.5)) - 0.2; }),
              0.001);
}

TEST(OffsetSurfaceCurveCreator, CornersAreCutOrBridgedInTheSurface)
{
    const QEL_Surface3d_ptr plane(unitPlane());
    const QEL_SurfaceCurve_ptr corner = on(polygon({{0.2, 0.2}, {0.8, 0.2}, {0.8, 0.8}}), plane);
    // The offset to the left lies inside the turn: the tails are cut at (0.7, 0.3).
    Offsetting inner(corner, 0.1, false);
    ASSERT_TRUE(inner.ok);
    ASSERT_EQ(inner.creator.getResultCount(), 1u);
    const QEL_SurfaceCurve_ptr cut = inner.creator.getResult(0);
    EXPECT_LT(cut->getPointAtStart().Dist(QEL_3dPoint(0.2, 0.3, 0)), 1e-6);
    EXPECT_LT(cut->getPointAtEnd().Dist(QEL_3dPoint(0.7, 0.8, 0)), 1e-6);
    EXPECT_LT(worst(cut, [](QEL_2dPoint const& p) { return std::min(std::fabs(p.y - 0.3), std::fabs(p.x - 0.7)); }),
              1e-6);
    // To the right, outside the turn: a blend closes the gap, tangent at both ends; with
    // extrapolation the two ends run on to (0.9, 0.1).
    for (bool extrapolate : {false, true}) {
        SCOPED_TRACE(extrapolate);
        // The right-hand offsets stop at (0.8, 0.1) and start again at (0.9, 0.2), which leaves
        // the gap to be bridged.
        QEL_OffsetSurfaceCurveCreator creator;
        creator.setSurfaceCurve(corner);
        creator.setOffset(-0.1);
        creator.setExtrapolation(extrapolate);
        ASSERT_TRUE(creator.run());
        ASSERT_EQ(creator.getResultCount(), 1u);
        const QEL_SurfaceCurve_ptr joined = creator.getResult(0);
        EXPECT_LT(joined->getPointAtStart().Dist(QEL_3dPoint(0.2, 0.1, 0)), 1e-6);
        EXPECT_LT(joined->getPointAtEnd().Dist(QEL_3dPoint(0.9, 0.8, 0)), 1e-6);
        const QEL_Curve2d_ptr k = parameterCurve(joined);
        double nearest = 1;
        const QEL_Interval d = k->getDomain();
        for (int i = 0; i <= 400; ++i) {
            QEL_2dPoint p;
            ASSERT_TRUE(k->evalPointAt(d.getValueAtBarycentricCoordinate(i / 400.0), p, QEL_LIMIT_FROM_BELOW));
            nearest = std::min(nearest, p.Dist(QEL_2dPoint(0.9, 0.1)));
            // Never nearer to the corner than the offset.
            EXPECT_GT(p.Dist(QEL_2dPoint(0.8, 0.2)), 0.1 - 1e-6);
        }
        // The point (0.9, 0.1) tells the two joins apart: extrapolated ends meet there, so one of
        // the 401 samples has to land on it, while a blend passes it by. A round arc of radius 0.1
        // about (0.8, 0.2), for comparison, would stay about 0.041 away.
        if (extrapolate) {
            EXPECT_LT(nearest, 1e-6);
        } else {
            EXPECT_GT(nearest, 0.01);
        }
    }
    // Without tail cutting the inner offset splits at the corner.
    QEL_OffsetSurfaceCurveCreator split;
    split.setSurfaceCurve(corner);
    split.setOffset(0.1);
    split.setTailCutting(false);
    ASSERT_TRUE(split.run());
    EXPECT_EQ(split.getResultCount(), 2u);
}

TEST(OffsetSurfaceCurveCreator, SetSurfaceCurvesJoinsParameterCurves)
{
    const QEL_Surface3d_ptr plane(unitPlane());
    ListOfQEL_Curve2d_ptr curves;
    curves.Append(QEL_Curve2d_ptr(line({0.2, 0.5}, {0.5, 0.5}, 2)));
    curves.Append(QEL_Curve2d_ptr(line({0.5, 0.5}, {0.8, 0.6}, 2)));
    QEL_OffsetSurfaceCurveCreator creator;
    // Nothing is run in this test; it reads the input curve that the call builds and the tolerance
    // it stores. The two lines share the point (0.5, 0.5) and become one curve, and a tolerance of
    // 0 ends up as 0.001.
    creator.setSurfaceCurves(curves, plane, false, 0, 0);
    EXPECT_EQ(creator.getOptions().connectTolerance, 0.001);
    const QEL_CurveOnSurface3d_ptr joined(creator.getSurfaceCurve());
    ASSERT_TRUE(joined.IsValid());
    EXPECT_TRUE(joined->getSurface() == plane);
    EXPECT_LT(joined->getPointAtStart().Dist(QEL_3dPoint(0.2, 0.5, 0)), 1e-9);
    EXPECT_LT(joined->getPointAtEnd().Dist(QEL_3dPoint(0.8, 0.6, 0)), 1e-9);
    // A model tolerance becomes a parameter distance: |Su| = |Sv| = 1 on the unit plane.
    creator.setSurfaceCurves(curves, plane, true, 0.01, 0);
    EXPECT_DOUBLE_EQ(creator.getOptions().connectTolerance, 0.01);
    // Nothing to join: the input stays.
    const QEL_SurfaceCurve_ptr kept = creator.getSurfaceCurve();
    creator.setSurfaceCurves(ListOfQEL_Curve2d_ptr(), plane, true, 0, 0);
    EXPECT_TRUE(creator.getSurfaceCurve() == kept);
}

TEST(OffsetSurfaceCurveCreator, CurveOverASurfaceTakesOnlyTheApproximation)
{
    const QEL_Surface3d_ptr plane(unitPlane());
    ListOfQEL_3dPoint points;
    points.Append(QEL_3dPoint(0.2, 0.5, 0.1));
    points.Append(QEL_3dPoint(0.8, 0.5, 0.1));
    QEL_Curve3d_ptr base;
    base.Create(new QEL_NurbsCurve3d(bezier(1), &points, nullptr));
    QEL_SurfaceCurve_ptr over;
    over.Create(new QEL_CurveOverSurface3d(base, plane, false, QEL_3dVector::Unset, nullptr, nullptr, QEL_UNSET, 1,
                                           false));
    // Checked first, so that the refusal below comes from the kind of curve and not from a curve
    // that was built wrongly.
    ASSERT_TRUE(over->isValid());
    Offsetting trivial(over, 0.1, true);
    EXPECT_FALSE(trivial.ok);
    EXPECT_EQ(trivial.codes(), std::vector<int>{3});
}

TEST(OffsetSurfaceCurveCreator, SwallowtailsOfAnInnerEllipseOffsetAreCutOrKept)
{
    const QEL_Surface3d_ptr plane(unitPlane());
    // The ellipse about (0.5, 0.5) with semi-axes 0.4 and 0.15: radius of curvature 0.05625 at
    // the ends of the major axis, so an inner offset of 0.1 folds back there.
    ListOfQEL_2dPoint points;
    QEL_ListOfDouble weights;
    for (size_t i = 0; i < 9; ++i) {
        // Scaling and shifting the circle's control points with unchanged weights gives an exact
        // ellipse, since a rational curve follows affine maps of its points. The order stays
        // counter-clockwise, so a positive offset goes inwards.
        points.Append(QEL_2dPoint(0.5 + 0.4 * kCircle[i][0], 0.5 + 0.15 * kCircle[i][1]));
        weights.Append(circleWeight(i));
    }
    QEL_NurbsCurve2d_ptr ellipse;
    ellipse.Create(new QEL_NurbsCurve2d(circleKnots(), &points, &weights));
    // An independent, dense sampling of the ellipse. Neighbours are at most about 0.0013 apart, so
    // the nearest one overstates a distance of 0.1 by only a few millionths, far below the 0.003
    // allowed later.
    std::vector<QEL_2dPoint> truth;
    for (int i = 0; i < 2000; ++i) {
        const double a = 2 * M_PI * i / 2000.0;
        truth.push_back(QEL_2dPoint(0.5 + 0.4 * std::cos(a), 0.5 + 0.15 * std::sin(a)));
    }
    auto distance = [&truth](QEL_2dPoint const& p) {
        double best = 1e300;
        for (QEL_2dPoint const& q : truth)
            best = std::min(best, p.Dist(q));
        return best;
    };
    for (bool cut : {true, false}) {
        SCOPED_TRACE(cut);
        QEL_OffsetSurfaceCurveCreator creator;
        creator.setSurfaceCurve(on(ellipse, plane));
        creator.setOffset(0.1);
        creator.setLoopCutting(cut);
        ASSERT_TRUE(creator.run());
        ASSERT_GE(creator.getResultCount(), 1u);
        double nearest = 1, farthest = 0;
        for (size_t r = 0; r < creator.getResultCount(); ++r) {
            const QEL_Curve2d_ptr k = parameterCurve(creator.getResult(r));
            const QEL_Interval d = k->getDomain();
            for (int i = 0; i <= 200; ++i) {
                QEL_2dPoint p;
                ASSERT_TRUE(k->evalPointAt(d.getValueAtBarycentricCoordinate(i / 200.0), p, QEL_LIMIT_FROM_BELOW));
                const double e = distance(p);
                nearest = std::min(nearest, e);
                farthest = std::max(farthest, e);
            }
        }
        // Cut, a single closed curve remains at a distance between 0.097 and 0.103. With the tails
        // kept, the vertex (0.9, 0.5) for instance maps to (0.8, 0.5), only about 0.088 from the
        // ellipse, which is below the bound of 0.09.
        if (cut) {
            ASSERT_EQ(creator.getResultCount(), 1u);
            EXPECT_TRUE(creator.getResult(0)->isClosed(1e-6));
            EXPECT_GT(nearest, 0.1 - 0.003);
            EXPECT_LT(farthest, 0.1 + 0.003);
        } else {
            // The kept tails come nearer to the ellipse than the offset.
            EXPECT_LT(nearest, 0.09);
        }
    }
}

TEST(OffsetSurfaceCurveCreator, InnerCornerPastAShortSegmentIsCutOnTheResults)
{
    // Left turns at (0.7, 0.2) and (0.7, 0.275): the short middle offset ends before it reaches
    // the first one, so that corner is cut on the results, where the first offset v = 0.325 meets
    // the third offset u + v = 0.975 - 0.125 sqrt 2.
    const QEL_Surface3d_ptr plane(unitPlane());
    // The middle offset lies at u = 0.575 and runs from v = 0.2 to 0.275, so it stops 0.05 short
    // of the first one at v = 0.325.
    const QEL_SurfaceCurve_ptr input = on(polygon({{0.2, 0.2}, {0.7, 0.2}, {0.7, 0.275}, {0.45, 0.525}}), plane);
    Offsetting cut(input, 0.125, false);
    ASSERT_TRUE(cut.ok);
    ASSERT_EQ(cut.creator.getResultCount(), 2u);
    // Putting v = 0.325 into the third line gives u = 0.65 - 0.125 sqrt 2, about 0.473. The
    // results stay two separate curves that meet in this point.
    const QEL_3dPoint crossing(0.65 - 0.125 * std::sqrt(2.0), 0.325, 0);
    // The third segment runs along (-1, 1), so its left normal is (-1, -1) / sqrt 2, and the
    // offset lowers each coordinate by s, about 0.088.
    const double s = 0.125 * std::sqrt(0.5);
    EXPECT_LT(cut.creator.getResult(0)->getPointAtStart().Dist(QEL_3dPoint(0.2, 0.325, 0)), 1e-6);
    EXPECT_LT(cut.creator.getResult(0)->getPointAtEnd().Dist(crossing), 1e-6);
    EXPECT_LT(cut.creator.getResult(1)->getPointAtStart().Dist(crossing), 1e-6);
    EXPECT_LT(cut.creator.getResult(1)->getPointAtEnd().Dist(QEL_3dPoint(0.45 - s, 0.525 - s, 0)), 1e-6);
    // Without tail cutting the results split at both corners.
    QEL_OffsetSurfaceCurveCreator uncut;
    uncut.setSurfaceCurve(input);
    uncut.setOffset(0.125);
    uncut.setTailCutting(false);
    ASSERT_TRUE(uncut.run());
    EXPECT_EQ(uncut.getResultCount(), 3u);
}

TEST(OffsetSurfaceCurveCreator, OffsetLeavingASurfaceThatCannotGrowIsNeverReturnedOutside)
{
    // A surface that is not NURBS is its own extra surface: the plane lifted by 1 over [0, 1]^2.
    QEL_Surface3d_ptr lifted;
    lifted.Create(new QEL_OffsetSurface(QEL_Surface3d_ptr(unitPlane()), 1.0));
    // From v = 0.5 the offset reaches 0.7 and the run must succeed. From v = 0.9 it would reach
    // 1.1, beyond a surface that is not extended; success is left open there, and any result that
    // is returned has to be valid and stay at v <= 1.
    for (double v : {0.5, 0.9}) {
        SCOPED_TRACE(v);
        Offsetting run(on(line({0.2, v}, {0.8, v}, 3), lifted), 0.2, false);
        EXPECT_TRUE(run.creator.getExtraSurface() == lifted);
        if (v == 0.5) {
            ASSERT_TRUE(run.ok);
        }
        for (size_t i = 0; i < run.creator.getResultCount(); ++i) {
            const QEL_SurfaceCurve_ptr result = run.creator.getResult(i);
            ASSERT_TRUE(result->isValid());
            EXPECT_LT(worst(result, [](QEL_2dPoint const& p) { return std::max(p.y - 1.0, 0.0); }), 1e-9);
        }
    }
}
