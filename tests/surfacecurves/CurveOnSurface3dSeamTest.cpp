#include "qel/surfacecurves/CurveOnSurface3d.h"

#include <gtest/gtest.h>

#include <cmath>

#include "qel/curves/PolylineCurve2d.h"
#include "qel/curves/PolylineCurve3d.h"
#include "qel/math/Line.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/surfaces/RevolutionSurface.h"
#include "surfacecurves/SurfaceCurveFixtures.h"

namespace {

using namespace surface_curve_test;

// The distance of p from the circle x^2 + y^2 = 1 at height z.
double offCircle(QEL_3dPoint const& p, double z)
{
    return std::hypot(std::hypot(p[0], p[1]) - 1.0, p[2] - z);
}

// Samples of the curve over its domain.
std::vector<QEL_3dPoint> samples(QEL_CurveOnSurface3d const& c, int n)
{
    std::vector<QEL_3dPoint> out;
    const QEL_Interval D = c.getDomain();
    for (int k = 0; k <= n; ++k)
        out.push_back(c.getPointAt(D.getValueAtBarycentricCoordinate(static_cast<double>(k) / n)));
    return out;
}

// The closest distance of p to the dense samples of a curve (the curve is no longer than a few
// units and the samples 1/4000 apart, so a point on it lies within about 1e-3 of some sample;
// a second pass on the two neighbouring segments then gives the distance to the chord).
double distanceToSamples(QEL_3dPoint const& p, std::vector<QEL_3dPoint> const& dense)
{
    double best = 1e300;
    for (size_t i = 0; i + 1 < dense.size(); ++i) {
        const QEL_3dVector e = dense[i + 1] - dense[i];
        const double l2 = e * e;
        double s = l2 > 0 ? ((p - dense[i]) * e) / l2 : 0.0;
        s = std::fmin(1.0, std::fmax(0.0, s));
        best = std::fmin(best, p.Dist(dense[i] + e * s));
    }
    return best;
}

struct SeamCase {
    const char* name;
    bool reversed;
    bool polyline;
    double t;
};

// The u-run across the closed rational cylinder at v = 0.5, in both senses and both classes:
// the shifted curve starts at the former point at t, closes, stays on the circle, and the
// stretch that did not move keeps its parameters.
TEST(CurveOnSurface3dSeam, ParallelAcrossTheSeamRebuildsInTheNewDomain)
{
    const SeamCase cases[] = {
        {"nurbs increasing", false, false, 0.25},
        {"nurbs decreasing", true, false, 0.25},
        {"polyline increasing", false, true, 0.6},
        {"polyline decreasing", true, true, 0.7},
    };
    for (SeamCase const& c : cases) {
        SCOPED_TRACE(c.name);
        const QEL_NurbsSurface3d_ptr cyl = cylinder();
        const QEL_2dPoint a(c.reversed ? 1.0 : 0.0, 0.5), b(c.reversed ? 0.0 : 1.0, 0.5);
        QEL_Curve2d_ptr line;
        if (c.polyline)
            line = own2d(new QEL_PolylineCurve2d(qel_test::points2({a, b})));
        else
            line = QEL_Curve2d_ptr(segment2(a, b));
        const QEL_CurveOnSurface3d_ptr curve = on(line, cyl);
        const QEL_CurveOnSurface3d_ptr before(curve->clone());
        ASSERT_TRUE(curve->isSeamShiftable(1e-9));
        const QEL_3dPoint former = curve->getPointAt(c.t);
        ASSERT_TRUE(curve->shiftSeam(c.t, false, 1e-9, 1e-9));
        EXPECT_EQ(curve->getSurface().DataPtr(), cyl.DataPtr());
        const QEL_Interval D = curve->getDomain();
        EXPECT_NEAR(D.getLength(), 1.0, 1e-12);
        EXPECT_NEAR(curve->getPointAt(D.getMin()).Dist(former), 0.0, 1e-12);
        EXPECT_NEAR(curve->getPointAt(D.getMax()).Dist(former), 0.0, 1e-12);
        EXPECT_TRUE(curve->isValid());
        for (QEL_3dPoint const& p : samples(*curve, 40))
            EXPECT_NEAR(offCircle(p, 0.5), 0.0, 1e-12);
        // Parameters in both domains name the same point: the unmoved stretch.
        int shared = 0;
        for (int k = 0; k <= 40; ++k) {
            const double t = D.getValueAtBarycentricCoordinate(k / 40.0);
            if (t < 0.0 || t > 1.0)
                continue;
            ++shared;
            EXPECT_NEAR(curve->getPointAt(t).Dist(before->getPointAt(t)), 0.0, 1e-12) << t;
        }
        EXPECT_GT(shared, 4);
        // The seam of the surface moved to the point.
        const QEL_Interval U = cyl->getDomain(QEL_PARAM_U);
        EXPECT_NEAR(cyl->getPointAt(U.getMin(), 0.5).Dist(former), 0.0, 1e-12);
    }
}

// A curved parameter curve of the second kind goes through the scalar closest point of its
// coordinate: it starts at the former point and runs along the same space curve.
TEST(CurveOnSurface3dSeam, CurvedParameterCurveKeepsItsTrace)
{
    for (bool reversed : {false, true}) {
        SCOPED_TRACE(reversed ? "decreasing" : "increasing");
        const QEL_NurbsSurface3d_ptr cyl = cylinder();
        QEL_NurbsCurve2d_ptr arc = bezier2({{0, 0.5}, {0.5, 0.7}, {1, 0.5}});
        if (reversed) {
            ASSERT_TRUE(arc->revert());
        }
        const QEL_CurveOnSurface3d_ptr curve = on(QEL_Curve2d_ptr(arc), cyl);
        const QEL_CurveOnSurface3d_ptr before(curve->clone());
        const QEL_Interval old = curve->getDomain();
        const double t = old.getValueAtBarycentricCoordinate(0.3);
        const QEL_3dPoint former = curve->getPointAt(t);
        const std::vector<QEL_3dPoint> dense = samples(*before, 4000);
        ASSERT_TRUE(curve->shiftSeam(t, false, 1e-9, 1e-7));
        const QEL_Interval D = curve->getDomain();
        EXPECT_NEAR(curve->getPointAt(D.getMin()).Dist(former), 0.0, 1e-9);
        EXPECT_NEAR(curve->getPointAt(D.getMax()).Dist(former), 0.0, 1e-9);
        for (QEL_3dPoint const& p : samples(*curve, 25))
            EXPECT_LT(distanceToSamples(p, dense), 1e-6);
    }
}

// Refusals change nothing: a segment 1e-9 short of the domain's end, an open curve, a point
// that is not a parameter of the curve.
TEST(CurveOnSurface3dSeam, RefusalsLeaveCurveAndSurfaceAsTheyWere)
{
    const QEL_NurbsSurface3d_ptr cyl = cylinder();
    const QEL_CurveOnSurface3d_ptr shortOne = on(segment2(QEL_2dPoint(0, 0.5), QEL_2dPoint(1 - 1e-9, 0.5)), cyl);
    const QEL_CurveOnSurface3d_ptr open = on(segment2(QEL_2dPoint(0, 0.2), QEL_2dPoint(0.5, 0.5)), cyl);
    const QEL_CurveOnSurface3d_ptr full = on(segment2(QEL_2dPoint(0, 0.5), QEL_2dPoint(1, 0.5)), cyl);
    EXPECT_FALSE(open->isSeamShiftable(1e-6));
    struct Attempt {
        QEL_CurveOnSurface3d_ptr curve;
        double t;
    } attempts[] = {{shortOne, 0.25}, {open, 0.5}, {full, std::nan("")}, {full, 2.0}, {full, QEL_UNSET}};
    const QEL_NurbsSurface3d_ptr original(cyl->clone());
    for (Attempt const& a : attempts) {
        const QEL_CurveOnSurface3d_ptr copy(a.curve->clone());
        EXPECT_FALSE(a.curve->shiftSeam(a.t, false, 1e-9, 1e-6)) << a.t;
        EXPECT_EQ(a.curve->getDomain(), copy->getDomain());
        for (double s : {0.0, 0.3, 0.9})
            EXPECT_EQ(a.curve->getParameterCurve()->getPointAt(s), copy->getParameterCurve()->getPointAt(s));
        EXPECT_TRUE(cyl->isEqual(*original, 0.0));
        EXPECT_EQ(cyl->getDomain(QEL_PARAM_U), original->getDomain(QEL_PARAM_U));
    }
    QEL_CurveOnSurface3d empty;
    EXPECT_FALSE(empty.isSeamShiftable(1e-6));
    EXPECT_FALSE(empty.shiftSeam(0.5, false, 1e-9, 1e-6));
}

// A circle inside the domain of a plane shifts its own seam: the surface stays untouched.
TEST(CurveOnSurface3dSeam, ClosedParameterCurveShiftsItsOwnSeam)
{
    const QEL_NurbsSurface3d_ptr p = plane(0, 1);
    QEL_NurbsCurve2d_ptr circle;
    circle.Create(new QEL_NurbsCurve2d());
    ASSERT_TRUE(circle->createArc(QEL_2dPoint(0.5, 0.5), 0.3, 0.0, 2 * PI, false, 1e-9));
    const QEL_CurveOnSurface3d_ptr curve = on(QEL_Curve2d_ptr(circle), p);
    ASSERT_TRUE(curve->isSeamShiftable(1e-9));
    const double t = curve->getDomain().getValueAtBarycentricCoordinate(0.3);
    const QEL_3dPoint former = curve->getPointAt(t);
    const QEL_NurbsSurface3d_ptr original(p->clone());
    ASSERT_TRUE(curve->shiftSeam(t, false, 1e-9, 1e-9));
    const QEL_Interval D = curve->getDomain();
    EXPECT_NEAR(curve->getPointAt(D.getMin()).Dist(former), 0.0, 1e-12);
    EXPECT_NEAR(curve->getPointAt(D.getMax()).Dist(former), 0.0, 1e-12);
    EXPECT_TRUE(p->isEqual(*original, 0.0));
    EXPECT_EQ(p->getDomain(QEL_PARAM_U), original->getDomain(QEL_PARAM_U));
    for (QEL_3dPoint const& q : samples(*curve, 20))
        EXPECT_NEAR(std::hypot(q[0] - 0.5, q[1] - 0.5), 0.3, 1e-12);
}

// The end weights of iso lines: none on a plain patch, none when in place (nothing cloned), and
// on a rational surface a new surface object with w0 and w1 at the ends, the curve unmoved.
TEST(CurveOnSurface3dSeam, LimitWeightsOnNurbsSurfaces)
{
    const QEL_NurbsSurface3d_ptr b = bilinear();
    const QEL_CurveOnSurface3d_ptr iso = own(new QEL_CurveOnSurface3d(QEL_PARAM_U, 0.3, QEL_Surface3d_ptr(b)));
    EXPECT_FALSE(iso->setLimitWeights(1, 1, nullptr));
    EXPECT_FALSE(iso->setLimitWeights(2, 3, nullptr));

    const QEL_NurbsSurface3d_ptr cyl = cylinder();
    const QEL_CurveOnSurface3d_ptr parallel = on(segment2(QEL_2dPoint(0, 0.5), QEL_2dPoint(0.5, 0.5)), cyl);
    ASSERT_TRUE(parallel->isNurbsLike());
    EXPECT_FALSE(parallel->setLimitWeights(1, 1, nullptr));
    EXPECT_EQ(parallel->getSurface().DataPtr(), cyl.DataPtr());
    EXPECT_FALSE(parallel->setLimitWeights(std::nan(""), 1, nullptr));
    EXPECT_EQ(parallel->getSurface().DataPtr(), cyl.DataPtr());

    for (bool reversed : {false, true}) {
        const QEL_NurbsSurface3d_ptr surface = cylinder();
        const QEL_CurveOnSurface3d_ptr c =
            reversed ? on(segment2(QEL_2dPoint(0.5, 0.5), QEL_2dPoint(0, 0.5)), surface) : parallel;
        const QEL_Surface3d_ptr held = c->getSurface();
        ASSERT_TRUE(c->setLimitWeights(2, 3, nullptr)) << reversed;
        ASSERT_NE(c->getSurface().DataPtr(), held.DataPtr());
        const QEL_NurbsSurface3d_ptr mine(c->getSurface());
        ASSERT_TRUE(mine.IsValid());
        const QEL_Interval D = c->getDomain();
        const QEL_2dPoint s = c->getSurfaceParameterAt(D.getMin());
        const QEL_2dPoint e = c->getSurfaceParameterAt(D.getMax());
        EXPECT_NEAR(mine->getWeightAt(s[0], s[1], QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW), 2.0, 1e-12);
        EXPECT_NEAR(mine->getWeightAt(e[0], e[1], QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW), 3.0, 1e-12);
        // The former surface object is left as it was.
        const QEL_NurbsSurface3d_ptr former(held);
        EXPECT_NEAR(former->getWeightAt(0, 0.5, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW), 1.0, 1e-15);
        // The curve is still the quarter arcs from angle 0 to pi.
        const QEL_3dPoint x0 = c->getPointAt(D.getMin()), x1 = c->getPointAt(D.getMax());
        EXPECT_NEAR(x0.Dist(reversed ? QEL_3dPoint(-1, 0, 0.5) : QEL_3dPoint(1, 0, 0.5)), 0.0, 1e-12);
        EXPECT_NEAR(x1.Dist(reversed ? QEL_3dPoint(1, 0, 0.5) : QEL_3dPoint(-1, 0, 0.5)), 0.0, 1e-12);
        for (QEL_3dPoint const& p : samples(*c, 16))
            EXPECT_NEAR(offCircle(p, 0.5), 0.0, 1e-12);
    }
}

// Surfaces of revolution about the z axis with a straight profile at radius 1.
QEL_RevolutionSurface* revolution(QEL_Curve3d_ptr const& profile)
{
    return new QEL_RevolutionSurface(profile, QEL_Line3d(QEL_3dPoint::Origin, QEL_3dVector::ZAxis), 0.0, 2 * PI);
}

QEL_Curve3d_ptr straightProfile()
{
    QEL_Curve3d_ptr c;
    c.Create(new QEL_PolylineCurve3d(qel_test::points3({{1, 0, 0}, {1, 0, 2}})));
    return c;
}

// A partial parallel keeps its ends and its circle on the NURBS form; a meridian has the profile
// replaced in place and keeps its points at its parameters.
TEST(CurveOnSurface3dSeam, ConvertToNurbsOnRevolutionSurfaces)
{
    QEL_Surface3d_ptr rev;
    rev.Create(revolution(straightProfile()));
    ASSERT_TRUE(rev->isValid());
    const QEL_Interval V = rev->getDomain(QEL_PARAM_V);
    const double v = V.getValueAtBarycentricCoordinate(0.25);
    for (QEL_Interval const& arc : {QEL_Interval(0.3, 2.0), QEL_Interval(0.0, 2 * PI), QEL_Interval(5.0, 1.0)}) {
        const QEL_CurveOnSurface3d_ptr parallel =
            on(segment2(QEL_2dPoint(arc.getMin(), v), QEL_2dPoint(arc.getMax(), v), QEL_Interval(3, 4)), rev);
        ASSERT_EQ(parallel->getMatchParamDirection(), QEL_PARAM_U);
        const QEL_3dPoint a = parallel->getPointAt(3), z = parallel->getPointAt(4);
        parallel->convertToNurbs();
        ASSERT_TRUE(parallel->getSurface()->IsAKindOf("QEL_NurbsSurface3d"));
        EXPECT_EQ(parallel->getDomain(), QEL_Interval(3, 4));
        EXPECT_NEAR(parallel->getPointAt(3).Dist(a), 0.0, 1e-12);
        EXPECT_NEAR(parallel->getPointAt(4).Dist(z), 0.0, 1e-12);
        // On the circle of radius 1 at the profile's height, turning one way by the arc's angle.
        const double sense = arc.getMax() > arc.getMin() ? 1.0 : -1.0;
        const double z0 = a[2];
        const std::vector<QEL_3dPoint> points = samples(*parallel, 20);
        double turned = 0.0;
        for (size_t k = 0; k < points.size(); ++k) {
            EXPECT_NEAR(offCircle(points[k], z0), 0.0, 1e-12);
            if (k == 0)
                continue;
            const double step = std::remainder(std::atan2(points[k][1], points[k][0]) -
                                                   std::atan2(points[k - 1][1], points[k - 1][0]),
                                               2 * PI);
            EXPECT_GT(step * sense, 0.0) << k;
            turned += step;
        }
        EXPECT_NEAR(turned, arc.getMax() - arc.getMin(), 1e-9);
    }
    const QEL_CurveOnSurface3d_ptr meridian = on(segment2(QEL_2dPoint(1.0, V.getMin()), QEL_2dPoint(1.0, V.getMax())), rev);
    ASSERT_EQ(meridian->getMatchParamDirection(), QEL_PARAM_V);
    const QEL_CurveOnSurface3d_ptr before(meridian->clone());
    meridian->convertToNurbs();
    EXPECT_EQ(meridian->getSurface().DataPtr(), rev.DataPtr());
    EXPECT_TRUE(static_cast<QEL_RevolutionSurface*>(rev.DataPtr())->getCurve()->IsAKindOf("QEL_NurbsCurve3d"));
    for (double t : {0.0, 0.2, 0.5, 0.9, 1.0})
        EXPECT_NEAR(meridian->getPointAt(t).Dist(before->getPointAt(t)), 0.0, 1e-12);
    // Nothing on another surface.
    const QEL_NurbsSurface3d_ptr b = bilinear();
    const QEL_CurveOnSurface3d_ptr elsewhere = on(segment2(QEL_2dPoint(0, 0.5), QEL_2dPoint(1, 0.5)), b);
    elsewhere->convertToNurbs();
    EXPECT_EQ(elsewhere->getSurface().DataPtr(), b.DataPtr());
}

// The end weights of a meridian go onto a rational profile of the surface of revolution, in
// place; a parallel has no such curve.
TEST(CurveOnSurface3dSeam, LimitWeightsOnTheProfileOfARevolution)
{
    QEL_NurbsCurve3d_ptr profile;
    const ListOfQEL_3dPoint points = qel_test::points3({{1, 0, 0}, {1, 0, 1}, {1, 0, 2}});
    QEL_ListOfDouble weights(3);
    for (double w : {1.0, 1.0, 1.0})
        weights.Append(w);
    profile.Create(new QEL_NurbsCurve3d(QEL_KnotVector(2, QEL_Interval(0, 1)), &points, &weights));
    ASSERT_TRUE(profile->isRational());
    QEL_Surface3d_ptr rev;
    rev.Create(revolution(QEL_Curve3d_ptr(profile)));
    const QEL_CurveOnSurface3d_ptr meridian = on(segment2(QEL_2dPoint(1.0, 0.0), QEL_2dPoint(1.0, 1.0)), rev);
    const QEL_CurveOnSurface3d_ptr parallel = on(segment2(QEL_2dPoint(0.0, 0.5), QEL_2dPoint(1.0, 0.5)), rev);
    EXPECT_FALSE(meridian->setLimitWeights(1, 1, nullptr));
    EXPECT_FALSE(parallel->setLimitWeights(2, 3, nullptr));
    ASSERT_TRUE(meridian->setLimitWeights(2, 3, nullptr));
    EXPECT_EQ(meridian->getSurface().DataPtr(), rev.DataPtr());
    const QEL_NurbsCurve3d_ptr now(static_cast<QEL_RevolutionSurface*>(rev.DataPtr())->getCurve());
    ASSERT_TRUE(now.IsValid());
    EXPECT_NE(now.DataPtr(), profile.DataPtr());
    EXPECT_NEAR(now->getWeightAt(0.0, QEL_LIMIT_FROM_BELOW), 2.0, 1e-12);
    EXPECT_NEAR(now->getWeightAt(1.0, QEL_LIMIT_FROM_BELOW), 3.0, 1e-12);
    // The meridian is still the segment from z = 0 to z = 2 at radius 1.
    for (double t : {0.0, 0.3, 0.8, 1.0}) {
        const QEL_3dPoint p = meridian->getPointAt(t);
        EXPECT_NEAR(std::hypot(p[0], p[1]), 1.0, 1e-12);
        EXPECT_GE(p[2], -1e-12);
        EXPECT_LE(p[2], 2.0 + 1e-12);
    }
}

} // namespace
