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
#include "qel/surfacecurves/CurveOnSurface3d.h"
#include "qel/surfacecurves/OffsetSurfaceCurve.h"

namespace {

QEL_KnotVector bezier(size_t degree) { return QEL_KnotVector(degree, degree + 1, QEL_Interval::Unit, true); }

// The plane z = 0 over [0, 1]^2 with S(u, v) = (u, v, 0): parameter and model distances agree,
// and the normal is +z, so a positive offset lies to the left of the parameter curve.
QEL_NurbsSurface3d_ptr unitPlane()
{
    return approx_test::surface(bezier(1), bezier(1), {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}});
}

// The straight parameter line a -> b as a curve of the given degree (1: a polygon).
QEL_NurbsCurve2d_ptr line(QEL_2dPoint const& a, QEL_2dPoint const& b, size_t degree)
{
    ListOfQEL_2dPoint points;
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
    const QEL_CurveOnSurface3d_ptr cos(c);
    return cos.IsValid() ? cos->getParameterCurve() : QEL_Curve2d_ptr();
}

// The largest |f(point)| over 200 samples of a result's parameter curve.
template <class F>
double worst(QEL_SurfaceCurve_ptr const& result, F const& f)
{
    const QEL_Curve2d_ptr c = parameterCurve(result);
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
    creator.setEndEnlarging(QEL_CURVE_END, true, false);
    EXPECT_TRUE(creator.getEndEnlarging(true, &limited));
    EXPECT_FALSE(limited);
    EXPECT_FALSE(creator.getEndEnlarging(false, &limited));
    creator.setEndEnlarging(QEL_CURVE_BOTH_ENDS, true, true);
    EXPECT_TRUE(creator.getEndEnlarging(false, &limited));
    EXPECT_TRUE(limited);
    creator.setEndEnlarging(QEL_CURVE_START, false, true);
    EXPECT_FALSE(creator.getEndEnlarging(false, &limited));
    EXPECT_FALSE(limited);
    EXPECT_TRUE(creator.getEndEnlarging(true, &limited));
    EXPECT_EQ(creator.getResultCurveDeviation(nullptr, nullptr), 0);
}
