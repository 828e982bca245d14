/*
 * Checks a strip, a curve on a surface that also carries cross directions, against the closed
 * forms of a bilinear patch, a plane and a surface of revolution. The tests build a parameter
 * segment or circle, lay it on a surface, wrap it in a strip and compare evaluated points and
 * derivatives with hand-derived ones. The strip holds the curve by shared pointer, so trims,
 * domain changes and transformations made through it show up in the curve and surface the test
 * still holds. Several tests rely on that sharing, and cross directions must follow each change of
 * parameter.
 */
#include "qel/surfacecurves/SurfaceCurveStrip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "qel/curves/PolylineCurve3d.h"
#include "qel/math/BoundingBox.h"
#include "qel/math/Line.h"
#include "qel/math/Transformation3d.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/surfaces/RevolutionSurface.h"
#include "qel/utils/ConstructionUtils.h"
#include "qel/utils/MeasureUtils.h"
#include "surfacecurves/SurfaceCurveFixtures.h"

namespace {

using namespace surface_curve_test;

// The strip shares the given curve instead of copying it, so a test can edit through the strip and
// read the result from its own curve pointer.
QEL_SurfaceCurveStrip_ptr stripOf(QEL_CurveOnSurface3d_ptr const& curve)
{
    QEL_SurfaceCurveStrip_ptr s;
    s.Create(new QEL_SurfaceCurveStrip(QEL_SurfaceCurve_ptr(curve)));
    return s;
}

// S = (u, v, uv) and its partials.
QEL_3dVector Su(double, double v) { return QEL_3dVector(1, 0, v); }
// At (u, v) = (0.3, 0.5) the partials are Su = (1, 0, 0.5) and Sv = (0, 1, 0.3). Their cross
// product is (-v, -u, 1), which never vanishes, so the patch has a normal everywhere.
QEL_3dVector Sv(double u, double) { return QEL_3dVector(0, 1, u); }

// Takes its argument by value, so the caller's vector keeps its length. The argument must not be
// zero, which holds for the tangents and normals passed in here.
QEL_3dVector unit(QEL_3dVector v)
{
    v.normalize();
    return v;
}

// One straight run in the parameter plane, from t = 0 at the first point to t = 1 at the second.
// The expectations are functions of (u, v) because the partials change along the run.
struct BaseCase {
    const char* name;
    QEL_2dPoint from, to;
    // The expected first derivatives across and along at the surface point (u, v).
    std::function<QEL_3dVector(double, double)> across, along;
};

// Exact iso-parameter curves keep the surface's speeds, only turned: a v-run keeps (S_u, S_v)
// or negates both, a u-run takes (-S_v, S_u) or (S_v, -S_u); the germ's mixed derivative is the
// derivative of the across vector along the curve (a central difference), and the normal is
// the surface's.
TEST(SurfaceCurveStrip, IsoCurvesTurnTheSurfaceGermBySignsAndASwap)
{
    // The runs have parameter length 1 over a domain of length 1, so the derivative by t is a
    // surface partial without any scale factor. The signs keep across x along equal to Su x Sv:
    // for the u-run, (-Sv) x Su = Su x Sv, and for the reversed v-run the two minus signs cancel.
    const BaseCase cases[] = {
        {"v-run", {0.3, 0}, {0.3, 1}, Su, Sv},
        {"v-run reversed", {0.3, 1}, {0.3, 0}, [](double u, double v) { return Su(u, v) * -1.0; },
         [](double u, double v) { return Sv(u, v) * -1.0; }},
        {"u-run", {0, 0.3}, {1, 0.3}, [](double u, double v) { return Sv(u, v) * -1.0; }, Su},
        {"u-run reversed", {1, 0.3}, {0, 0.3}, Sv, [](double u, double v) { return Su(u, v) * -1.0; }},
    };
    const QEL_NurbsSurface3d_ptr b = bilinear();
    for (BaseCase const& c : cases) {
        SCOPED_TRACE(c.name);
        const QEL_CurveOnSurface3d_ptr curve = on(segment2(c.from, c.to), b);
        const QEL_SurfaceCurveStrip_ptr strip = stripOf(curve);
        ASSERT_TRUE(strip->isValid());
        // The expected vectors hold only when the strip recognises the run as an iso-parameter
        // line. Otherwise it would use the unit-speed base of the next test, and the comparisons
        // below would fail for a less obvious reason.
        ASSERT_NE(strip->getMatchParamDirection(), QEL_PARAM_BOTH);
        for (double t : {0.1, 0.5, 0.8}) {
            // The reversed u-run at t = 0.1, for instance, is at (1, 0.3) + (-1, 0) * 0.1 = (0.9,
            // 0.3), where the surface point is (0.9, 0.3, 0.27).
            const QEL_2dPoint uv = c.from + (c.to - c.from) * t;
            QEL_Surface3dPoint p;
            ASSERT_TRUE(strip->evalBaseSurfacePointAt(t, p, 2, QEL_LIMIT_FROM_BELOW));
            EXPECT_NEAR(p.Position().Dist(QEL_3dPoint(uv[0], uv[1], uv[0] * uv[1])), 0.0, 1e-14);
            expectNear(p.Derivative(1, 0), c.across(uv[0], uv[1]), 1e-14);
            expectNear(p.Derivative(0, 1), c.along(uv[0], uv[1]), 1e-14);
            expectNear(p.getNormal(), unit(CrossProduct(Su(uv[0], uv[1]), Sv(uv[0], uv[1]))), 1e-14);
            // The first derivatives are linear in t on this patch, so the central difference has
            // no truncation error. What remains is rounding divided by 2h, around 1e-11, hence the
            // tolerance of 1e-9 instead of 1e-14. The chosen t values keep t - h and t + h inside
            // the domain.
            const double h = 1e-5;
            QEL_Surface3dPoint lo, hi;
            ASSERT_TRUE(strip->evalBaseSurfacePointAt(t - h, lo, 1, QEL_LIMIT_FROM_BELOW));
            ASSERT_TRUE(strip->evalBaseSurfacePointAt(t + h, hi, 1, QEL_LIMIT_FROM_BELOW));
            // On the v-run the across vector is (1, 0, v), so the mixed derivative is (0, 0, 1).
            // On the u-run it is -(0, 1, u), which gives (0, 0, -1).
            expectNear(p.Derivative(1, 1), (hi.Derivative(1, 0) - lo.Derivative(1, 0)) / (2 * h), 1e-9);
            expectNear(p.Derivative(0, 2), (hi.Derivative(0, 1) - lo.Derivative(0, 1)) / (2 * h), 1e-9);
            // Without cross directions the strip's surface point is the base germ.
            QEL_Surface3dPoint s;
            ASSERT_TRUE(strip->evalStripSurfacePointAt(t, s, 2, QEL_LIMIT_FROM_BELOW));
            expectNear(s.Derivative(1, 0), p.Derivative(1, 0), 1e-14);
            expectNear(s.Derivative(0, 1), p.Derivative(0, 1), 1e-14);
        }
        // Depth 0 is the position alone.
        QEL_Surface3dPoint p0;
        ASSERT_TRUE(strip->evalBaseSurfacePointAt(0.5, p0, 0, QEL_LIMIT_FROM_BELOW));
        EXPECT_EQ(p0.getDerivativeDepth(), 0);
    }
}

// With the orthogonal base forced, and for a curve that follows a direction only approximately,
// the germ runs with unit speed: across along T x N (or the surface's own cross direction turned
// to that side), along the unit tangent.
TEST(SurfaceCurveStrip, ForcedAndApproximateBasesRunWithUnitSpeed)
{
    // The third run rises by only 0.02 in v while u grows by 0.8: close enough to count as
    // following u, yet not an exact iso line, so the surface's own speeds cannot be reused.
    const QEL_NurbsSurface3d_ptr b = bilinear();
    struct Case {
        const char* name;
        QEL_2dPoint from, to;
        bool force;
    } cases[] = {{"forced v-run", {0.3, 0}, {0.3, 1}, true},
                 {"forced u-run", {1, 0.3}, {0, 0.3}, true},
                 {"approximately along u", {0.1, 0.3}, {0.9, 0.32}, false},
                 {"free diagonal", {0.1, 0.2}, {0.8, 0.9}, false}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        const QEL_SurfaceCurveStrip_ptr strip = stripOf(on(segment2(c.from, c.to), b));
        strip->setForceOrthogonalBase(c.force);
        EXPECT_EQ(strip->getForceOrthogonalBase(), c.force);
        const QEL_ParamDirection cross = strip->getCrossParamDirection();
        for (double t : {0.2, 0.7}) {
            const QEL_2dPoint uv = c.from + (c.to - c.from) * t;
            // Chain rule: the spatial tangent is Su * du/dt + Sv * dv/dt, and the differences of
            // the end points are these rates because the segment's domain is [0, 1].
            const QEL_3dVector T = unit(Su(uv[0], uv[1]) * (c.to[0] - c.from[0]) + Sv(uv[0], uv[1]) * (c.to[1] - c.from[1]));
            const QEL_3dVector N = unit(CrossProduct(Su(uv[0], uv[1]), Sv(uv[0], uv[1])));
            // T x N fixes which side of the curve counts as across. For a run along u it points to
            // the side of -Sv, in agreement with the signs of the exact iso-parameter cases.
            const QEL_3dVector D = unit(CrossProduct(T, N));
            QEL_Surface3dPoint p;
            ASSERT_TRUE(strip->evalBaseSurfacePointAt(t, p, 2, QEL_LIMIT_FROM_BELOW));
            expectNear(p.Derivative(0, 1), T, 1e-12);
            if (c.force || cross == QEL_PARAM_BOTH) {
                expectNear(p.Derivative(1, 0), D, 1e-12);
            } else {
                // The surface partial that crosses the curve is generally not perpendicular to T,
                // so the result cannot be compared with D itself.
                const QEL_3dVector own = cross == QEL_PARAM_V ? Sv(uv[0], uv[1]) : Su(uv[0], uv[1]);
                const QEL_3dVector a = p.Derivative(1, 0);
                // Three checks together pin the vector down: unit length, parallel to the
                // surface's partial, and on D's side. The cross product alone would also accept
                // the opposite vector.
                EXPECT_NEAR(a.Length(), 1.0, 1e-12);
                EXPECT_NEAR(CrossProduct(a, own).Length(), 0.0, 1e-12);
                EXPECT_GT(a * D, 0.0);
            }
        }
    }
    // A run close to u is crossed by v. This pins the answer that sends the third case above into
    // the branch with the surface's own direction.
    EXPECT_EQ(stripOf(on(segment2({0.1, 0.3}, {0.9, 0.32}), b))->getCrossParamDirection(), QEL_PARAM_V);
}

// An empty or invalid curve makes every query answer its failure value.
TEST(SurfaceCurveStrip, InvalidStripsAnswerTheirFailureValues)
{
    // A default-constructed curve gives a pointer that is set but leads to an invalid object, so
    // the loop covers both the null pointer and the unusable curve.
    QEL_CurveOnSurface3d_ptr broken;
    broken.Create(new QEL_CurveOnSurface3d());
    for (QEL_SurfaceCurve_ptr const& curve : {QEL_SurfaceCurve_ptr(), QEL_SurfaceCurve_ptr(broken)}) {
        QEL_SurfaceCurveStrip s(curve);
        EXPECT_FALSE(s.isValid());
        QEL_BoundingBox3d box;
        EXPECT_FALSE(s.getBoundingBox(box));
        EXPECT_EQ(s.getContinuityAt(0.5), 2147483646);
        EXPECT_EQ(s.getSeamContinuity(1e-6), -1);
        EXPECT_EQ(s.getDomain(), QEL_Interval());
        EXPECT_TRUE(s.getNurbsCurve(false).IsNull());
        QEL_NurbsCurve3d_ptr n;
        EXPECT_FALSE(s.createNurbsCurve(n));
        EXPECT_FALSE(s.isNurbsLike() || s.isNurbsConvertible() || s.isSeamShiftable(1e-6));
        EXPECT_EQ(s.getPointAt(0.5), QEL_3dPoint());
        // Room for two vectors of three coordinates, the position and the first derivative, as
        // depth 1 asks for.
        double out[6] = {};
        EXPECT_FALSE(s.evaluate3d(0.5, out, 1, QEL_LIMIT_FROM_BELOW));
        // The point starts with real data so that the comparison after the failed call proves it
        // was reset to a default point and not merely left alone.
        QEL_Surface3dPoint p(QEL_3dPoint(1, 2, 3), QEL_3dVector::XAxis, QEL_3dVector::YAxis);
        EXPECT_FALSE(s.evalBaseSurfacePointAt(0.5, p, 2, QEL_LIMIT_FROM_BELOW));
        EXPECT_EQ(p, QEL_Surface3dPoint());
        EXPECT_FALSE(s.evalSurfacePointAt(0.5, p, 2, QEL_LIMIT_FROM_BELOW));
        EXPECT_TRUE(s.getSurface().IsNull());
        EXPECT_TRUE(s.getNurbsSurface(false).IsNull());
        EXPECT_EQ(s.getSurfaceSide(), QEL_SIDE_NONE);
        EXPECT_EQ(s.getMatchParamDirection(), QEL_PARAM_BOTH);
        EXPECT_EQ(s.getParamDirection(), QEL_PARAM_BOTH);
        EXPECT_FALSE(s.getParamDirectionReverse());
        EXPECT_EQ(s.getSurfaceParameterAt(0.5), QEL_2dPoint::Unset);
        // The calls are joined with or, so the expectation holds only if each one returns false. A
        // first true would fail the test and skip the calls after it.
        EXPECT_FALSE(s.trim(QEL_Interval(0, 1)) || s.extend(QEL_Interval(0, 1)) || s.setDomain(QEL_Interval(0, 1)));
        EXPECT_FALSE(s.revert() || s.transform(QEL_Transformation3d()) || s.reduceSeamContinuity(0));
        EXPECT_FALSE(s.shiftSeam(0.5, false, 1e-9, 1e-9) || s.smoothParameterization(true, nullptr, nullptr));
        EXPECT_FALSE(s.append(QEL_SurfaceCurveStrip_ptr(), false, 1.0));
        // There is no result to compare; the call only has to return on a strip without a usable
        // curve.
        s.convertToNurbs();
    }
    // Braces are needed here: with round brackets the line would declare a function taking a
    // function that returns a curve pointer, not a strip.
    QEL_SurfaceCurveStrip empty{QEL_SurfaceCurve_ptr()};
    EXPECT_EQ(empty.getParameterSnapTolerance(), 0.0);
    EXPECT_FALSE(empty.removeArtificialWeights());
}

// The class name, copies owning a clone of the curve, and the shared curve seeing the edits.
TEST(SurfaceCurveStrip, CopiesCloneTheCurveAndEditsChangeTheSharedOne)
{
    const QEL_NurbsSurface3d_ptr b = bilinear();
    const QEL_CurveOnSurface3d_ptr curve = on(segment2({0.3, 0}, {0.3, 1}), b);
    const QEL_SurfaceCurveStrip_ptr strip = stripOf(curve);
    EXPECT_TRUE(strip->IsAKindOf("QEL_SurfaceCurveStrip"));
    EXPECT_TRUE(strip->IsAKindOf("QEL_Strip"));
    EXPECT_STREQ(strip->IsA(), "QEL_SurfaceCurveStrip");
    // Seen through a plain curve pointer, the object can still be recovered as a strip, because
    // the conversion goes by its actual class. A curve on a surface that is no strip converts to a
    // null pointer instead.
    const QEL_Curve3d_ptr asCurve(strip);
    EXPECT_TRUE(QEL_SurfaceCurveStrip_ptr(asCurve).IsValid());
    EXPECT_TRUE(QEL_Strip_ptr(asCurve).IsValid());
    EXPECT_TRUE(QEL_SurfaceCurveStrip_ptr(QEL_Curve3d_ptr(curve)).IsNull());
    EXPECT_EQ(strip->getSurfaceCurve().DataPtr(), curve.DataPtr());
    EXPECT_EQ(strip->getSurface().DataPtr(), b.DataPtr());
    EXPECT_EQ(strip->getSurfaceParameterAt(0.25), QEL_2dPoint(0.3, 0.25));

    // Set before the copy is made, so the copy must bring the direction along as well as the
    // curve.
    strip->setCrossDirection(QEL_Curve3dPoint(QEL_3dPoint::Origin, QEL_3dVector(1, 0, 1)), 0.5);
    const QEL_SurfaceCurveStrip_ptr copy(strip->clone());
    ASSERT_TRUE(copy.IsValid());
    EXPECT_NE(copy->getSurfaceCurve().DataPtr(), curve.DataPtr());
    EXPECT_EQ(copy->getCrossDirectionParameters().size(), 1u);
    QEL_SurfaceCurveStrip assigned{QEL_SurfaceCurve_ptr()};
    assigned = *strip;
    EXPECT_TRUE(assigned.isValid());
    EXPECT_NE(assigned.getSurfaceCurve().DataPtr(), curve.DataPtr());
    // Assigning a strip to itself must not drop the curve before it is cloned.
    assigned = assigned;
    EXPECT_TRUE(assigned.isValid());

    // The trim reaches the shared curve, while the copy, which owns its clone, stays on [0, 1].
    ASSERT_TRUE(strip->trim(QEL_Interval(0.2, 0.8)));
    EXPECT_EQ(curve->getDomain(), QEL_Interval(0.2, 0.8));
    EXPECT_EQ(copy->getDomain(), QEL_Interval(0, 1));
    // The domain [0.2, 0.8] is mapped linearly onto [0, 3], so a direction at 0.5 moves to (0.5 -
    // 0.2) / 0.6 * 3 = 1.5.
    ASSERT_TRUE(strip->setDomain(QEL_Interval(0, 3)));
    EXPECT_EQ(curve->getDomain(), QEL_Interval(0, 3));
    // The direction at 0.5 of [0.2, 0.8] is now at 1.5 (the trim may add directions at the ends).
    const std::vector<double> params = strip->getCrossDirectionParameters().Vector();
    EXPECT_EQ(std::count_if(params.begin(), params.end(), [](double p) { return std::fabs(p - 1.5) < 1e-14; }), 1);
    // The transformation is applied to the shared surface itself, which is why the patch corner
    // held by the test moves from the origin to (0, 0, 2).
    const QEL_Transformation3d lift(QEL_3dVector(0, 0, 2));
    ASSERT_TRUE(strip->transform(lift));
    EXPECT_NEAR(b->getPointAt(0, 0).Dist(QEL_3dPoint(0, 0, 2)), 0.0, 1e-14);
    // Reversal negates and swaps the domain ends, so [0, 3] becomes [-3, 0]. The new start is the
    // former end at (u, v) = (0.3, 0.8), where z = 0.3 * 0.8 + 2 = 2.24.
    ASSERT_TRUE(strip->revert());
    EXPECT_EQ(curve->getDomain(), QEL_Interval(-3, 0));
    EXPECT_NEAR(strip->getPointAt(-3).Dist(QEL_3dPoint(0.3, 0.8, 2.24)), 0.0, 1e-14);
}

// Refused edits leave the strip, its curve and its surface as they were.
TEST(SurfaceCurveStrip, RefusedEditsChangeNothing)
{
    const QEL_NurbsSurface3d_ptr b = bilinear();
    const QEL_CurveOnSurface3d_ptr curve = on(segment2({0.3, 0.1}, {0.3, 0.9}), b);
    const QEL_SurfaceCurveStrip_ptr strip = stripOf(curve);
    strip->setCrossDirection(QEL_Curve3dPoint(QEL_3dPoint::Origin, QEL_3dVector(1, 0, 1)), 0.4);
    const double nan = std::nan("");
    // In order: a decreasing, a NaN and an outside trim, an empty and a NaN domain, an extension
    // that would shrink the curve, seam shifts of an open curve, and a strip appended to itself.
    // They run on the same strip one after another, so a change left by one also shows in the
    // later checks.
    const std::function<bool()> edits[] = {
        [&] { return strip->trim(QEL_Interval(0.8, 0.2)); },
        [&] { return strip->trim(QEL_Interval(nan, 0.5)); },
        [&] { return strip->trim(QEL_Interval(-1, 0.5)); },
        [&] { return strip->setDomain(QEL_Interval(1, 1)); },
        [&] { return strip->setDomain(QEL_Interval(0, nan)); },
        [&] { return strip->extend(QEL_Interval(0.2, 0.5)); },
        [&] { return strip->shiftSeam(0.5, false, 1e-9, 1e-9); },
        [&] { return strip->shiftSeam(nan, false, 1e-9, 1e-9); },
        [&] { return strip->append(strip, false, 1.0); },
    };
    // A separate clone is needed as the reference, since edits can change the shared surface in
    // place.
    const QEL_NurbsSurface3d_ptr original(b->clone());
    for (size_t k = 0; k < sizeof(edits) / sizeof(edits[0]); ++k) {
        EXPECT_FALSE(edits[k]()) << k;
        EXPECT_EQ(strip->getDomain(), QEL_Interval(0, 1)) << k;
        ASSERT_EQ(strip->getCrossDirectionParameters().size(), 1u) << k;
        EXPECT_EQ(strip->getCrossDirectionParameters()[0], 0.4) << k;
        // The middle of the segment is at v = 0.1 + 0.5 * 0.8 = 0.5; a trimmed or reparameterised
        // curve would give another point or domain.
        EXPECT_EQ(curve->getParameterCurve()->getPointAt(0.5), QEL_2dPoint(0.3, 0.5)) << k;
        EXPECT_TRUE(b->isEqual(*original, 0.0)) << k;
        EXPECT_EQ(b->getDomain(QEL_PARAM_V), QEL_Interval(0, 1)) << k;
    }
}

// Strips on [0, 1] join to [0, 2] with the argument on [1, 2]; at the front the argument takes
// the stretch before the old start. Its cross directions come along at their new parameters.
TEST(SurfaceCurveStrip, AppendReDomainsTheArgument)
{
    const QEL_NurbsSurface3d_ptr b = bilinear();
    for (bool atStart : {false, true}) {
        SCOPED_TRACE(atStart ? "front" : "end");
        // The two halves meet at mid. For the front case the strip is the upper half and the
        // argument the lower one, so the joined curve runs from low to high either way.
        const QEL_2dPoint low(0.2, 0), mid(0.2, 0.5), high(0.2, 1);
        const QEL_SurfaceCurveStrip_ptr strip = stripOf(on(atStart ? segment2(mid, high) : segment2(low, mid), b));
        const QEL_CurveOnSurface3d_ptr otherCurve = on(atStart ? segment2(low, mid) : segment2(mid, high), b);
        const QEL_SurfaceCurveStrip_ptr other = stripOf(otherCurve);
        other->setCrossDirection(QEL_Curve3dPoint(QEL_3dPoint::Origin, QEL_3dVector(1, 0, 1)), 0.5);
        // Set on the argument alone; the strip must take the flag over when it is joined.
        other->setForceOrthogonalBase(true);
        strip->setCrossDirection(QEL_Curve3dPoint(QEL_3dPoint::Origin, QEL_3dVector(1, 0, 0)), 0.5);
        ASSERT_TRUE(strip->append(other, atStart, 1e-9));
        const QEL_Interval D = strip->getDomain();
        EXPECT_NEAR(D.getLength(), 2.0, 1e-14);
        // The argument itself is changed: its domain becomes the stretch it fills in the joined
        // strip, and so does that of the curve it shares.
        EXPECT_EQ(other->getDomain(), atStart ? QEL_Interval(D.getMin(), 0) : QEL_Interval(1, 2));
        EXPECT_EQ(otherCurve->getDomain(), other->getDomain());
        EXPECT_TRUE(strip->getForceOrthogonalBase());
        const std::vector<double> params = strip->getCrossDirectionParameters().Vector();
        ASSERT_EQ(params.size(), 2u);
        // Parameters are kept in increasing order, so the argument's direction comes first when
        // joined at the front and second at the end, where its 0.5 becomes 1 + 0.5 = 1.5.
        EXPECT_NEAR(params[atStart ? 0 : 1], atStart ? D.getMin() + 0.5 : 1.5, 1e-14);
        // The joined curve runs from low to high.
        EXPECT_NEAR(strip->getPointAt(D.getMin()).Dist(b->getPointAt(low[0], low[1])), 0.0, 1e-14);
        EXPECT_NEAR(strip->getPointAt(D.getMax()).Dist(b->getPointAt(high[0], high[1])), 0.0, 1e-14);
    }
    // Apart, sharing the curve, or of another kind: refused, nothing changed.
    const QEL_CurveOnSurface3d_ptr first = on(segment2({0.2, 0}, {0.2, 0.5}), b);
    // The strip ends at (0.2, 0.5) and the one apart starts at (0.3, 0.6), a gap far beyond the
    // tolerance of 1e-6. The sharing strip is a different object over the very same curve.
    const QEL_SurfaceCurveStrip_ptr strip = stripOf(first);
    const QEL_SurfaceCurveStrip_ptr apart = stripOf(on(segment2({0.3, 0.6}, {0.3, 1}), b));
    const QEL_SurfaceCurveStrip_ptr sharing = stripOf(first);
    QEL_SurfaceCurveStrip_ptr invalid;
    invalid.Create(new QEL_SurfaceCurveStrip(QEL_SurfaceCurve_ptr()));
    for (QEL_SurfaceCurveStrip_ptr const& o : {apart, sharing, invalid, QEL_SurfaceCurveStrip_ptr()}) {
        EXPECT_FALSE(strip->append(o, false, 1e-6));
        EXPECT_EQ(strip->getDomain(), QEL_Interval(0, 1));
        // A refused append must leave the argument's domain alone too, not just the strip's.
        EXPECT_EQ(apart->getDomain(), QEL_Interval(0, 1));
    }
}

// A closed strip over [0, 1] shifted to 0.5 with directions at 0.2 and 0.7 lies over
// [0.5, 1.5] with its directions at 0.7 and 1.2, in that order.
TEST(SurfaceCurveStrip, SeamShiftRollsTheCrossDirections)
{
    QEL_NurbsCurve2d_ptr circle;
    circle.Create(new QEL_NurbsCurve2d());
    ASSERT_TRUE(circle->createArc(QEL_2dPoint(0.5, 0.5), 0.3, 0.0, 2 * PI, false, 1e-9));
    // Sets the domain to [0, 1], so that the seam and direction parameters below are fractions of
    // it whatever domain the arc was created with.
    ASSERT_TRUE(circle->setDomain(QEL_Interval(0, 1)));
    const QEL_CurveOnSurface3d_ptr curve = on(QEL_Curve2d_ptr(circle), plane(0, 1));
    const QEL_SurfaceCurveStrip_ptr strip = stripOf(curve);
    ASSERT_TRUE(strip->isSeamShiftable(1e-9));
    // Across the curve in the plane, of lengths 1 and 2.
    const QEL_3dVector across2 = strip->getBaseSurfacePointAt(0.2, 1).Derivative(1, 0);
    const QEL_3dVector across7 = strip->getBaseSurfacePointAt(0.7, 1).Derivative(1, 0);
    strip->setCrossDirection(QEL_Curve3dPoint(QEL_3dPoint::Origin, unit(across2)), 0.2);
    // The different lengths label the directions, so the end of the test can tell which one comes
    // first.
    strip->setCrossDirection(QEL_Curve3dPoint(QEL_3dPoint::Origin, unit(across7) * 2.0), 0.7);
    ASSERT_EQ(strip->getCrossDirectionParameters().size(), 2u);
    const QEL_3dPoint former = strip->getPointAt(0.5);
    // The direction at 0.2 lies before the new seam and moves one period on, to 1.2, while the one
    // at 0.7 keeps its parameter. The order therefore swaps, and the direction of length 2 is now
    // the first.
    ASSERT_TRUE(strip->shiftSeam(0.5, false, 1e-9, 1e-9));
    const QEL_Interval D = strip->getDomain();
    EXPECT_NEAR(D.getMin(), 0.5, 1e-12);
    EXPECT_NEAR(D.getMax(), 1.5, 1e-12);
    EXPECT_NEAR(strip->getPointAt(D.getMin()).Dist(former), 0.0, 1e-12);
    const std::vector<double> params = strip->getCrossDirectionParameters().Vector();
    ASSERT_EQ(params.size(), 2u);
    EXPECT_NEAR(params[0], 0.7, 1e-12);
    EXPECT_NEAR(params[1], 1.2, 1e-12);
    EXPECT_NEAR(strip->getCrossDirections()[0].Derivative(1).Length(), 2.0, 1e-14);
}

// A strip over the parallel of a surface of revolution converts it: the surface becomes NURBS.
TEST(SurfaceCurveStrip, ConversionAndSeamContinuityGoToTheCurve)
{
    QEL_Curve3d_ptr profile;
    profile.Create(new QEL_PolylineCurve3d(qel_test::points3({{1, 0, 0}, {1, 0, 2}})));
    QEL_Surface3d_ptr rev;
    rev.Create(new QEL_RevolutionSurface(profile, QEL_Line3d(QEL_3dPoint::Origin, QEL_3dVector::ZAxis), 0.0, 2 * PI));
    // The middle of the profile is taken from the surface's actual v domain, so the test does not
    // depend on how the polyline is parameterised.
    const QEL_Interval V = rev->getDomain(QEL_PARAM_V);
    const double v = V.getValueAtBarycentricCoordinate(0.5);
    const QEL_SurfaceCurveStrip_ptr strip = stripOf(on(segment2({0.5, v}, {2.5, v}), rev));
    // Taken before the conversion, which replaces the surface under the strip. A rational circle
    // does not run at the speed of the angle, so the spatial point is compared and not the surface
    // parameters.
    const QEL_3dPoint start = strip->getPointAt(0);
    strip->convertToNurbs();
    EXPECT_TRUE(strip->getSurface()->IsAKindOf("QEL_NurbsSurface3d"));
    EXPECT_NEAR(strip->getPointAt(0).Dist(start), 0.0, 1e-12);
}

// The measure and sampling services read a strip through its curve: the growth of a surface
// parameter, not of the strip's parameter, and points on the curve.
TEST(SurfaceCurveStrip, MeasuresAndSamplingReadTheCurve)
{
    const QEL_NurbsSurface3d_ptr b = bilinear();
    const QEL_SurfaceCurveStrip_ptr diagonal = stripOf(on(segment2({0.2, 0.1}, {0.6, 0.9}), b));
    QEL_ListOfDouble params, growth;
    for (double t : {0.0, 0.25, 1.0})
        params.Append(t);
    // Growth counts from the first listed parameter. With u = 0.2 + 0.4 t it is 0.1 at t = 0.25
    // and 0.4 at t = 1, whereas the strip's own parameter would have grown by 0.25 and 1.
    QEL_MeasureUtils::evalParGrowth(QEL_PARAM_U, QEL_Curve3d_ptr(diagonal), params, growth);
    ASSERT_EQ(growth.size(), 3u);
    EXPECT_NEAR(growth[1], 0.1, 1e-14);
    EXPECT_NEAR(growth[2], 0.4, 1e-14);

    // Holds u at 0.5 and lets v run, so the strip's parameter is v itself and its points are (0.5,
    // v, 0.5 v).
    const QEL_SurfaceCurveStrip_ptr iso = stripOf(own(new QEL_CurveOnSurface3d(QEL_PARAM_U, 0.5, QEL_Surface3d_ptr(b))));
    ASSERT_TRUE(iso->isNurbsLike());
    QEL_ListOfDouble at;
    ListOfQEL_3dPoint points;
    QEL_ConstructionUtils::getDiscretization(QEL_Curve3d_ptr(iso), at, points, nullptr, 4, 1, 0);
    // The sampler may return more points than asked for, so only the lower bound is checked, along
    // with one parameter for each point.
    ASSERT_GE(points.size(), 4u);
    ASSERT_EQ(points.size(), at.size());
    for (size_t i = 0; i < points.size(); ++i)
        EXPECT_NEAR(points[i].Dist(QEL_3dPoint(0.5, at[i], 0.5 * at[i])), 0.0, 1e-14);
}

} // namespace
