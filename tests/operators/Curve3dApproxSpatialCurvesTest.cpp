#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "ApproxTestCurves.h"
#include "ApproxTestSurfaces.h"
#include "support/TestSurfaces.h"
#include "qel/curves/Clothoid.h"
#include "qel/curves/CompositeCurve.h"
#include "qel/math/Unset.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/operators/Curve3dApproxOperator.h"
#include "qel/surfacecurves/CurveOnSurface3d.h"
#include "qel/utils/DistUtils.h"

using approx_test::knots;
using approx_test::planar;

namespace {

// The outputs of a long form.
struct Spatial {
    QEL_Curve3d_ptr result;
    double deviation = -7.0;
    QEL_3dPoint onInput, onResult;
    double tInput = -7.0, tResult = -7.0;

    QEL_NurbsCurve3d_ptr nurbs() const { return QEL_NurbsCurve3d_ptr(result); }
    bool isEmptyResult() const
    {
        return result.IsNull() && deviation == 0.0 && onInput == QEL_3dPoint::Unset &&
               onResult == QEL_3dPoint::Unset && isUnset(tInput) && isUnset(tResult);
    }
};

struct Settings {
    size_t degree = 0, degreeCap = 0, raiseLimit = 5, spans = 0, maxSpans = 0, spanBound = 50;
    QEL_ApproxUtils::DiscretisationMethod method = QEL_ApproxUtils::KeepParameters;
    double tolerance = 1e-6;
};

template <class CurvePtr>
Spatial spatial(CurvePtr const& curve, Settings const& s = Settings())
{
    Spatial out;
    out.onInput = out.onResult = QEL_3dPoint(-7, -7, -7);
    QEL_Curve3dApproxOperator::createSpatialCurve(curve, out.result, out.deviation, out.onInput, out.onResult,
                                                  out.tInput, out.tResult, s.degree, s.degreeCap, s.raiseLimit,
                                                  s.spans, s.maxSpans, s.spanBound, 3, false, s.method, QEL_UNSET, 0,
                                                  0, false, s.tolerance, 0.0, 0.0);
    return out;
}

// S(u, v) = (u, v, 0) on the unit square: curves on it are their parameter curves in space.
QEL_Surface3d_ptr flat()
{
    QEL_Surface3d_ptr s;
    s.Create(new QEL_NurbsSurface3d(QEL_3dPoint(0, 0, 0), QEL_3dPoint(1, 0, 0), QEL_3dPoint(1, 1, 0),
                                    QEL_3dPoint(0, 1, 0), QEL_Interval(0, 1), QEL_Interval(0, 1)));
    return s;
}

QEL_Surface3d_ptr wavy()
{
    return QEL_Surface3d_ptr(approx_test::wavySurface(knots(3, {0, 0.5, 1}, {3, 1, 3}), knots(3, {0, 1}, {3, 3})));
}

QEL_CurveOnSurface3d_ptr on(QEL_Curve2d_ptr const& g, QEL_Surface3d_ptr const& surface)
{
    QEL_CurveOnSurface3d_ptr c;
    c.Create(new QEL_CurveOnSurface3d(g, surface, false, false));
    return c;
}

QEL_Curve2d_ptr bezier(double a, double b, std::vector<QEL_2dPoint> const& points)
{
    return QEL_Curve2d_ptr(planar(knots(3, {a, b}, {3, 3}), points));
}

// The largest distance of densely sampled input points to the result, found by closest points.
double bruteForceDeviation(QEL_Curve3d_ptr const& input, QEL_Curve3d_ptr const& result)
{
    return approx_test::spaceGap(input, result, 400);
}

} // namespace

// Exact forms come back at once with deviation 0 and both points at their start.
TEST(Curve3dApproxSpatialCurves, ExactForms)
{
    const QEL_Curve3d_ptr nurbs(approx_test::nurbs(knots(2, {0, 1, 3}, {2, 1, 2}),
                                                   {{0, 0, 0}, {1, 2, 0}, {2, 0, 1}, {4, 1, 1}}));
    const Spatial s = spatial(nurbs);
    ASSERT_TRUE(s.nurbs().IsValid());
    EXPECT_EQ(s.deviation, 0.0);
    EXPECT_EQ(s.onInput, nurbs->getPointAtStart());
    EXPECT_EQ(s.onResult, nurbs->getPointAtStart());
    EXPECT_EQ(s.tInput, 0.0);
    EXPECT_EQ(s.tResult, 0.0);
    EXPECT_LT(approx_test::pointwiseGap(nurbs, s.result, QEL_Interval(0, 3)), 1e-14);

    // An iso-parameter line of a NURBS surface, by either long form.
    QEL_CurveOnSurface3d_ptr iso;
    iso.Create(new QEL_CurveOnSurface3d(QEL_PARAM_U, 0.3, wavy()));
    for (const Spatial& e : {spatial(iso), spatial(QEL_Curve3d_ptr(iso))}) {
        ASSERT_TRUE(e.result.IsValid());
        EXPECT_EQ(e.deviation, 0.0);
        EXPECT_LT(approx_test::pointwiseGap(QEL_Curve3d_ptr(iso), e.result, iso->getDomain()), 1e-12);
    }
}

// Inputs without parameter-curve knots give no result: deviation 0, points and parameters unset.
TEST(Curve3dApproxSpatialCurves, NoResult)
{
    QEL_Clothoid2d_ptr clothoid;
    clothoid.Create(new QEL_Clothoid2d(QEL_2dPoint(0.3, 0.3), 0.3, 0.0, false, QEL_Interval(0.0, 0.4),
                                       QEL_Interval(0.0, 1.0)));
    const QEL_CurveOnSurface3d_ptr onClothoid = on(QEL_Curve2d_ptr(clothoid), flat());
    ASSERT_TRUE(onClothoid->isValid());
    EXPECT_TRUE(spatial(onClothoid).isEmptyResult());
    EXPECT_TRUE(spatial(QEL_Curve3d_ptr(onClothoid)).isEmptyResult());

    // A chain with one segment that is no curve on a surface, an analytic curve, nothing at all.
    ListOfQEL_Curve3d_ptr mixed;
    mixed.Append(QEL_Curve3d_ptr(on(bezier(0, 1, {{0.1, 0.1}, {0.3, 0.2}, {0.5, 0.2}, {0.6, 0.4}}), flat())));
    mixed.Append(approx_test::arc(1.0, 1.0, QEL_Interval(1, 2)));
    QEL_CompositeCurve3d_ptr chain;
    chain.Create(new QEL_CompositeCurve3d(mixed, false, 10.0));
    ASSERT_EQ(chain->getSegmentCount(), 2u);
    EXPECT_TRUE(spatial(QEL_Curve3d_ptr(chain)).isEmptyResult());
    EXPECT_TRUE(spatial(approx_test::arc(1.0, 1.0)).isEmptyResult());
    EXPECT_TRUE(spatial(QEL_Curve3d_ptr()).isEmptyResult());
    EXPECT_TRUE(spatial(QEL_CurveOnSurface3d_ptr()).isEmptyResult());
    QEL_CurveOnSurface3d_ptr invalid;
    invalid.Create(new QEL_CurveOnSurface3d());
    EXPECT_TRUE(spatial(invalid).isEmptyResult());

    // The short form leaves its outputs alone on an empty curve.
    QEL_Curve3d_ptr kept = approx_test::arc(1.0, 1.0);
    double deviation = 5.0;
    QEL_Curve3dApproxOperator::createSpatialCurve(QEL_CurveOnSurface3d_ptr(), kept, deviation, 1e-3);
    EXPECT_TRUE(kept.IsValid());
    EXPECT_EQ(deviation, 5.0);
}

// Two cubic segments on the flat surface: the joint's true continuity sets its knot. C1 keeps
// the knot twice and one piece, a kink splits into two pieces joined again (both cubics in space,
// so those fits are exact); ends that only come within 1e-9 lose the knot, and one span is
// fitted across the joint (a loose tolerance keeps it unrefined).
TEST(Curve3dApproxSpatialCurves, ChainJoints)
{
    const std::vector<QEL_2dPoint> a = {{0.1, 0.1}, {0.2, 0.3}, {0.4, 0.3}, {0.5, 0.5}};
    struct Case {
        const char* name;
        QEL_2dPoint b0, b1;
        double tolerance;
        size_t multiplicity, spans;
    } cases[] = {{"C1", {0.5, 0.5}, {0.6, 0.7}, 1e-9, 2, 2},
                 {"kink", {0.5, 0.5}, {0.7, 0.5}, 1e-9, 3, 2},
                 {"gap", {0.5, 0.5 + 1e-9}, {0.6, 0.7}, 0.06, 0, 0}};
    for (Case const& c : cases) {
        ListOfQEL_Curve3d_ptr segments;
        segments.Append(QEL_Curve3d_ptr(on(bezier(0, 1, a), flat())));
        segments.Append(QEL_Curve3d_ptr(on(bezier(1, 2, {c.b0, c.b1, {0.8, 0.6}, {0.9, 0.9}}), flat())));
        QEL_CompositeCurve3d_ptr chain;
        chain.Create(new QEL_CompositeCurve3d(segments, false, 1e-6));
        ASSERT_EQ(chain->getSegmentCount(), 2u) << c.name;
        Settings s;
        s.degree = 3;
        s.tolerance = c.tolerance;
        const Spatial r = spatial(QEL_Curve3d_ptr(chain), s);
        ASSERT_TRUE(r.nurbs().IsValid()) << c.name;
        EXPECT_EQ(r.nurbs()->getDegree(), 3u) << c.name;
        EXPECT_TRUE(r.nurbs()->getDomain().isEqual(QEL_Interval(0, 2), 1e-12)) << c.name;
        EXPECT_EQ(r.nurbs()->getKnotValueMultiplicity(1.0, true), c.multiplicity) << c.name;
        if (c.spans != 0) {
            EXPECT_EQ(r.nurbs()->getSpanCount(), c.spans) << c.name;
        }
        EXPECT_LE(r.deviation, c.tolerance) << c.name;
        const double brute = bruteForceDeviation(QEL_Curve3d_ptr(chain), r.result);
        EXPECT_NEAR(brute, r.deviation, 0.05 * r.deviation + 1e-9) << c.name;
    }
}

// A parameter curve with a C0 knot splits into two pieces on the wavy surface; the reported
// deviation is the larger piece's and agrees with a dense closest-point check, and its points
// lie on input and result.
TEST(Curve3dApproxSpatialCurves, SplitDeviation)
{
    const QEL_Curve2d_ptr g(planar(knots(3, {0, 1, 2}, {3, 3, 3}), {{0.1, 0.1},
                                                                   {0.3, 0.5},
                                                                   {0.5, 0.1},
                                                                   {0.6, 0.5},
                                                                   {0.7, 0.9},
                                                                   {0.9, 0.5},
                                                                   {0.9, 0.9}}));
    const QEL_CurveOnSurface3d_ptr c = on(g, wavy());
    ASSERT_TRUE(c->isValid());
    Settings s;
    s.tolerance = 1e-4;
    s.raiseLimit = 3;
    s.spanBound = 3;
    for (const Spatial& r : {spatial(c, s), spatial(QEL_Curve3d_ptr(c), s)}) {
        ASSERT_TRUE(r.nurbs().IsValid());
        EXPECT_EQ(r.nurbs()->getKnotValueMultiplicity(1.0, true), r.nurbs()->getDegree());
        EXPECT_TRUE(r.nurbs()->getDomain().isEqual(QEL_Interval(0, 2), 1e-12));
        const double brute = bruteForceDeviation(QEL_Curve3d_ptr(c), r.result);
        EXPECT_GT(r.deviation, 0.0);
        EXPECT_LT(r.deviation, 1.0);
        EXPECT_NEAR(r.deviation, brute, 0.05 * brute);
        EXPECT_NEAR((r.onInput - r.onResult).Length(), r.deviation, 1e-12);
        EXPECT_LT((c->getPointAt(r.tInput) - r.onInput).Length(), 1e-12);
        EXPECT_LT((r.result->getPointAt(r.tResult) - r.onResult).Length(), 1e-12);
    }
}

// The piece degree: fixed, from the knot vector lowered to the cap, and the single fit when
// neither the degree nor the span count has room.
TEST(Curve3dApproxSpatialCurves, PieceDegreeAndSpans)
{
    const QEL_CurveOnSurface3d_ptr c =
        on(bezier(0, 1, {{0.1, 0.1}, {0.4, 0.8}, {0.6, 0.1}, {0.9, 0.7}}), wavy());
    struct Case {
        size_t degree, degreeCap, raiseLimit, spans, spanBound;
        size_t expectedDegree, expectedSpans;
    } cases[] = {{0, 2, 0, 0, 0, 2, 1}, {3, 0, 0, 4, 0, 3, 4}, {4, 0, 0, 2, 0, 4, 2}};
    for (Case const& k : cases) {
        Settings s;
        s.degree = k.degree;
        s.degreeCap = k.degreeCap;
        s.raiseLimit = k.raiseLimit;
        s.spans = k.spans;
        s.spanBound = k.spanBound;
        const Spatial r = spatial(c, s);
        ASSERT_TRUE(r.nurbs().IsValid()) << k.degree << " " << k.degreeCap;
        EXPECT_EQ(r.nurbs()->getDegree(), k.expectedDegree);
        EXPECT_EQ(r.nurbs()->getSpanCount(), k.expectedSpans);
        EXPECT_NEAR(r.deviation, bruteForceDeviation(QEL_Curve3d_ptr(c), r.result), 0.05 * r.deviation + 1e-12);
    }
}

// The short form meets its tolerance by one adaptive search.
TEST(Curve3dApproxSpatialCurves, ShortForm)
{
    const QEL_CurveOnSurface3d_ptr c =
        on(bezier(0, 1, {{0.1, 0.1}, {0.4, 0.8}, {0.6, 0.1}, {0.9, 0.7}}), wavy());
    QEL_Curve3d_ptr result;
    double deviation = 0.0;
    QEL_Curve3dApproxOperator::createSpatialCurve(c, result, deviation, 1e-4);
    ASSERT_TRUE(result.IsValid());
    EXPECT_LE(deviation, 1e-4);
    EXPECT_LE(bruteForceDeviation(QEL_Curve3d_ptr(c), result), 1e-4);
}

// A piece that yields no curve, by either way of fitting, is missing from the result, which then
// reports the largest double; the first piece still makes the result, and a lone failing piece
// gives none.
TEST(Curve3dApproxSpatialCurves, MissingPieceReportsLargestDeviation)
{
    // The plane z = 0, whose evaluation gives NaN beyond u = 0.55.
    const QEL_Surface3d_ptr torn = qel_test::adopt<QEL_Surface3d_ptr>(
        new qel_test::TestSurface([](std::size_t a, std::size_t b, double u, double, double* out) {
            const double nan = std::nan("");
            out[0] = u > 0.55 ? nan : (a == 0 && b == 0 ? u : (a == 1 && b == 0 ? 1.0 : 0.0));
            out[1] = u > 0.55 ? nan : (a == 0 && b == 0 ? 0.0 : (a == 0 && b == 1 ? 1.0 : 0.0));
            out[2] = u > 0.55 ? nan : 0.0;
        }));
    // Two Bezier pieces meeting with a kink at t = 1: u up to 0.5, then from 0.6 on.
    const QEL_Curve2d_ptr g(planar(knots(3, {0, 1, 2}, {3, 3, 3}), {{0.1, 0.1},
                                                                   {0.2, 0.3},
                                                                   {0.4, 0.3},
                                                                   {0.5, 0.5},
                                                                   {0.6, 0.6},
                                                                   {0.8, 0.6},
                                                                   {0.9, 0.9}}));
    const QEL_CurveOnSurface3d_ptr c = on(g, torn);
    ASSERT_TRUE(c->isValid());
    // Adaptively, and by one fit per piece (degree and span count without room).
    Settings single;
    single.degree = 3;
    single.spans = 1;
    for (const Spatial& r : {spatial(c), spatial(QEL_Curve3d_ptr(c)), spatial(c, single)}) {
        ASSERT_TRUE(r.nurbs().IsValid());
        EXPECT_TRUE(r.nurbs()->getDomain().isEqual(QEL_Interval(0, 1), 1e-12));
        EXPECT_EQ(r.deviation, DBL_MAX);
        EXPECT_EQ(r.onInput, QEL_3dPoint::Unset);
        EXPECT_TRUE(isUnset(r.tResult));
    }
    const QEL_CurveOnSurface3d_ptr beyond =
        on(bezier(0, 1, {{0.6, 0.1}, {0.7, 0.3}, {0.8, 0.3}, {0.9, 0.5}}), torn);
    EXPECT_TRUE(spatial(beyond).isEmptyResult());
}
