#include "qel/surfaces/TubularSurface.h"

#include "DerivedSurfaceFixtures.h"
#include "qel/curves/Ellipse3d.h"
#include "qel/math/BoundingBox.h"
#include "qel/math/Transformation3d.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/surfacecurves/CurveOnSurface3d.h"
#include "qel/surfaces/OffsetSurface.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using namespace qel_test;

// The plane z = 0 over [0, 1]^2 with normal +z.
QEL_Surface3d_ptr unitPlane()
{
    QEL_Surface3d_ptr s;
    s.Create(new QEL_NurbsSurface3d(QEL_3dPoint(0, 0, 0), QEL_3dPoint(1, 0, 0), QEL_3dPoint(1, 1, 0),
                                    QEL_3dPoint(0, 1, 0), QEL_Interval(0.0, 1.0), QEL_Interval(0.0, 1.0)));
    return s;
}

// The line v -> (0, v, 0) on that plane.
QEL_SurfaceCurve_ptr lineSpine()
{
    QEL_SurfaceCurve_ptr c;
    c.Create(new QEL_CurveOnSurface3d(QEL_PARAM_U, 0.0, unitPlane()));
    return c;
}

// A quadratic parameter curve on the waved sheet: curved in space and on a curved surface.
QEL_SurfaceCurve_ptr curvedSpine()
{
    const ListOfQEL_2dPoint points = points2({{0.1, 0.2}, {0.9, 0.3}, {0.5, 0.9}});
    QEL_Curve2d_ptr trace;
    trace.Create(new QEL_NurbsCurve2d(QEL_KnotVector(2, 3, QEL_Interval(0.0, 1.0), true), &points, nullptr));
    QEL_SurfaceCurve_ptr c;
    c.Create(new QEL_CurveOnSurface3d(trace, QEL_Surface3d_ptr(wavySheet(6)), QEL_2dVector(0.0, 0.0), false));
    return c;
}

} // namespace

TEST(TubularSurface, LineSpineOnAPlane)
{
    const QEL_TubularSurface tube(lineSpine(), 1.0, 0.0, TWO_PI);
    ASSERT_TRUE(tube.isValid());
    EXPECT_EQ(tube.getRotationDirection(), QEL_PARAM_U);
    for (double u : {0.0, 0.7, PI / 2, 4.0})
        for (double v : {0.0, 0.3, 1.0}) {
            const std::vector<double> out = evaluated(tube, u, v, 2);
            expectNear(QEL_3dPoint(out.data()), QEL_3dPoint(std::sin(u), v, std::cos(u)), 1e-14);
            expectVectorNear(partialOf(out, 1, 0), QEL_3dVector(std::cos(u), 0, -std::sin(u)), 1e-14);
            expectVectorNear(partialOf(out, 0, 1), QEL_3dVector(0, 1, 0), 1e-14);
            expectVectorNear(partialOf(out, 2, 0), QEL_3dVector(-std::sin(u), 0, -std::cos(u)), 1e-14);
            expectVectorNear(partialOf(out, 1, 1), QEL_3dVector::Zero, 1e-14);
        }
    // Backwards limits: the domain [-2 pi, 0] with theta = -t.
    const QEL_TubularSurface back(lineSpine(), 1.0, TWO_PI, 0.0);
    EXPECT_EQ(back.getDomain(QEL_PARAM_U), QEL_Interval(-TWO_PI, 0.0));
    expectNear(back.getPointAt(-PI / 2, 0.5), QEL_3dPoint(1, 0.5, 0), 1e-14);
    // Limits [0, pi] over [0, 1]: the rotation derivative carries the factor pi.
    const QEL_TubularSurface half(lineSpine(), 2.0, QEL_Interval(0.0, PI), QEL_Interval(0.0, 1.0), false);
    expectVectorNear(partialOf(evaluated(half, 0.0, 0.5, 1), 1, 0), QEL_3dVector(2 * PI, 0, 0), 1e-13);
    // A negative radius turns every circle by a half turn.
    const QEL_TubularSurface negative(lineSpine(), -1.0, 0.0, TWO_PI);
    expectNear(negative.getPointAt(0.4 + PI, 0.2), tube.getPointAt(0.4, 0.2), 1e-14);
}

TEST(TubularSurface, CurvedSpinePartialsMatchDifferences)
{
    const QEL_TubularSurface tube(curvedSpine(), 0.05, 0.0, TWO_PI);
    ASSERT_TRUE(tube.isValid());
    for (double t : {0.3, 2.0, 5.0})
        for (double s : {0.25, 0.6})
            EXPECT_LT(surfaceDifferenceError(tube, t, s, 3, 1e-5), 1e-5) << t << "," << s;
    // Swapped, the same partials mirrored in the layout.
    QEL_TubularSurface swapped(tube);
    ASSERT_TRUE(swapped.swapUV());
    EXPECT_EQ(swapped.getCurveDirection(), QEL_PARAM_U);
    const std::vector<double> a = evaluated(tube, 2.0, 0.6, 3), b = evaluated(swapped, 0.6, 2.0, 3);
    for (std::size_t i = 0; i <= 3; ++i)
        for (std::size_t j = 0; i + j <= 3; ++j)
            expectVectorNear(partialOf(b, j, i), partialOf(a, i, j), 1e-15);
    EXPECT_LT(surfaceDifferenceError(swapped, 0.6, 2.0, 3, 1e-5), 1e-5);
    // Depth 4 leaves the fourth order at zero.
    const std::vector<double> deep = evaluated(tube, 2.0, 0.6, 4);
    for (std::size_t i = 0; i <= 4; ++i)
        EXPECT_EQ(partialOf(deep, i, 4 - i), QEL_3dVector::Zero);
    // Every point lies at the radius from the spine point.
    expectNear(QEL_3dPoint(deep.data()) + QEL_3dVector::Zero, QEL_3dPoint(a.data()), 0.0);
    EXPECT_NEAR(tube.getPointAt(1.0, 0.4).Dist(tube.getSurfaceCurve()->getPointAt(0.4)), 0.05, 1e-14);
}

TEST(TubularSurface, CircleIsoCurveIsTheTube)
{
    const QEL_TubularSurface tube(curvedSpine(), 0.1, QEL_Interval(0.5, 4.0), QEL_Interval(0.0, 2.0), false);
    QEL_Curve3d_ptr circle;
    ASSERT_TRUE(tube.createIsoCurve(QEL_PARAM_V, 0.45, circle));
    ASSERT_TRUE(circle.IsAKindOf("QEL_Ellipse3d"));
    EXPECT_EQ(circle->getDomain(), QEL_Interval(0.0, 2.0));
    for (double t : {0.0, 0.5, 1.3, 2.0})
        expectNear(circle->getPointAt(t), tube.getPointAt(t, 0.45), 1e-14);
    EXPECT_FALSE(tube.createIsoCurve(QEL_PARAM_V, 1.5, circle));

    QEL_Curve3d_ptr along;
    ASSERT_TRUE(tube.createIsoCurve(QEL_PARAM_U, 1.0, along));
    for (double s : {0.1, 0.5, 0.9})
        expectNear(along->getPointAt(s), tube.getPointAt(1.0, s), 1e-13);
    // The curve lies on a copy: changing the tube leaves it.
    const QEL_3dPoint before = along->getPointAt(0.5);
    QEL_TubularSurface moved(tube);
    ASSERT_TRUE(moved.transform(QEL_Transformation3d(QEL_3dVector(1, 0, 0))));
    expectNear(along->getPointAt(0.5), before, 0.0);
    // Its box comes from the tube, not from asking the tube for the same iso curve again, and
    // holds the curve's points.
    QEL_BoundingBox3d box;
    ASSERT_TRUE(along->getBoundingBox(box));
    for (double s : {0.1, 0.3, 0.5, 0.7, 0.9})
        EXPECT_TRUE(box.contains(along->getPointAt(s), 1e-12)) << s;

    const QEL_TubularSurface thin(curvedSpine(), 1e-9, 0.0, TWO_PI);
    ASSERT_TRUE(thin.isValid());
    EXPECT_FALSE(thin.createIsoCurve(QEL_PARAM_V, 0.5, circle));
}

TEST(TubularSurface, MirroredTubeHoldsTheMirroredPoints)
{
    QEL_TubularSurface tube(curvedSpine(), 0.2, QEL_Interval(0.3, 2.5), QEL_Interval(0.0, 1.0), false);
    std::vector<QEL_3dPoint> points;
    const double ts[] = {0.0, 0.4, 1.0}, ss[] = {0.1, 0.7};
    for (double t : ts)
        for (double s : ss)
            points.push_back(tube.getPointAt(t, s));
    const QEL_Transformation3d mirror(QEL_Plane(QEL_3dPoint(0.3, 0, 0), QEL_3dVector(0, 1, 0), QEL_3dVector(0.1, 0, 1)),
                                      -1.0);
    ASSERT_TRUE(tube.transform(mirror));
    EXPECT_EQ(tube.getDomain(QEL_PARAM_U), QEL_Interval(0.0, 1.0));
    std::size_t k = 0;
    for (double t : ts)
        for (double s : ss) {
            QEL_3dPoint q = points[k++];
            mirror.applyTrafo(q);
            expectNear(tube.getPointAt(t, s), q, 1e-13);
        }
    // A rotation keeps the angles.
    QEL_TubularSurface turned(lineSpine(), 1.0, 0.0, TWO_PI);
    ASSERT_TRUE(turned.transform(QEL_Transformation3d(QEL_3dPoint::Origin, QEL_3dVector(0, 0, 1), 0.5, 1.0, 0.0)));
    EXPECT_EQ(turned.getAngleLimits(), QEL_Interval(0.0, TWO_PI));
}

TEST(TubularSurface, RotationDirectionOperations)
{
    QEL_TubularSurface full(lineSpine(), 1.0, 0.0, TWO_PI);
    EXPECT_TRUE(full.isClosed(QEL_PARAM_U, 1e-9));
    EXPECT_EQ(full.getSeamContinuity(QEL_PARAM_U, 1e-9), 2147483647);
    EXPECT_FALSE(full.isClosed(QEL_PARAM_V, 1e-9));
    EXPECT_EQ(full.getFitKnotVector(QEL_PARAM_U).getSpanCount(), 8u);
    EXPECT_EQ(QEL_TubularSurface(lineSpine(), 1.0, 0.0, PI).getFitKnotVector(QEL_PARAM_U).getSpanCount(), 4u);
    EXPECT_EQ(QEL_TubularSurface(lineSpine(), 1.0, 0.0, 1.0).getFitKnotVector(QEL_PARAM_U).getSpanCount(), 1u);
    const QEL_TubularSurface part(lineSpine(), 1.0, 0.0, 1.5 * PI);
    EXPECT_FALSE(part.isClosed(QEL_PARAM_U, 1e-9));
    EXPECT_EQ(part.getSeamContinuity(QEL_PARAM_U, 1e-9), -1);
    EXPECT_TRUE(part.isNurbsConvertible(QEL_PARAM_U));
    QEL_NurbsSurface3d_ptr n;
    EXPECT_FALSE(part.createNurbsSurface(n));

    // Seam shift: the same surface, the seam at t = 1.
    QEL_TubularSurface shifted(full);
    ASSERT_TRUE(shifted.shiftSeam(QEL_PARAM_U, 1.0, false, 0.0, 1e-9));
    EXPECT_EQ(shifted.getDomain(QEL_PARAM_U), QEL_Interval(1.0, 1.0 + TWO_PI));
    expectNear(shifted.getPointAt(0.5 + TWO_PI, 0.3), full.getPointAt(0.5, 0.3), 1e-13);
    EXPECT_FALSE(QEL_TubularSurface(part).shiftSeam(QEL_PARAM_U, 1.0, false, 0.0, 1e-9));

    // Trim and extend keep the points.
    QEL_TubularSurface trimmed(full);
    ASSERT_TRUE(trimmed.trim(QEL_PARAM_U, QEL_Interval(0.0, PI)));
    EXPECT_EQ(trimmed.getAngleLimits(), QEL_Interval(0.0, PI));
    expectNear(trimmed.getPointAt(2.0, 0.5), full.getPointAt(2.0, 0.5), 1e-14);
    QEL_TubularSurface wide(lineSpine(), 1.0, QEL_Interval(0.0, PI), QEL_Interval(0.0, TWO_PI), false);
    ASSERT_TRUE(wide.extend(QEL_PARAM_U, QEL_Interval(-1.0, TWO_PI)));
    EXPECT_NEAR(wide.getAngleLimits()[0], -0.5, 1e-15);
    EXPECT_EQ(wide.getDomain(QEL_PARAM_U), QEL_Interval(-1.0, TWO_PI));

    // Outside the rotation domain: refused unless enabled; a non-finite parameter always.
    double out[3];
    EXPECT_FALSE(part.evaluate3d(-0.1, 0.5, out, 0, BELOW, BELOW));
    EXPECT_TRUE(part.evaluate3d(-0.5 * part.getParameterSnapTolerance(QEL_PARAM_U), 0.5, out, 0, BELOW, BELOW));
    ASSERT_TRUE(part.enableOutsideEvaluation(QEL_PARAM_U, true));
    EXPECT_TRUE(part.evaluate3d(-0.1, 0.5, out, 0, BELOW, BELOW));
    expectNear(QEL_3dPoint(out), QEL_3dPoint(std::sin(-0.1), 0.5, std::cos(-0.1)), 1e-14);
    EXPECT_FALSE(part.evaluate3d(std::nan(""), 0.5, out, 0, BELOW, BELOW));
    EXPECT_FALSE(part.evaluate3d(QEL_UNSET, 0.5, out, 0, BELOW, BELOW));

    // Reverting twice restores the domain; the points are mirrored in t meanwhile.
    // (Sharing the spine: curves on surfaces compare by identity.)
    QEL_TubularSurface reverted(full.getSurfaceCurve(), 1.0, 0.0, TWO_PI);
    ASSERT_TRUE(reverted.revert(QEL_PARAM_U));
    expectNear(reverted.getPointAt(-1.0, 0.2), full.getPointAt(1.0, 0.2), 1e-14);
    ASSERT_TRUE(reverted.revert(QEL_PARAM_U));
    EXPECT_TRUE(reverted.isEqual(static_cast<QEL_Surface3d const&>(full), 1e-12));
    ASSERT_TRUE(reverted.swapUV());
    EXPECT_FALSE(reverted.isEqual(full, 1e-12));
}

TEST(TubularSurface, BadFieldsAreInvalid)
{
    for (double r : {0.0, std::nan(""), HUGE_VAL, double(QEL_UNSET)})
        EXPECT_FALSE(QEL_TubularSurface(lineSpine(), r, 0.0, TWO_PI).isValid()) << r;
    EXPECT_FALSE(QEL_TubularSurface(lineSpine(), 1.0, 1.0, 1.0).isValid());
    EXPECT_FALSE(QEL_TubularSurface(lineSpine(), 1.0, 0.0, std::nan("")).isValid());
    const QEL_TubularSurface none;
    EXPECT_FALSE(none.isValid());
    double out[3];
    EXPECT_FALSE(none.evaluate3d(0.0, 0.0, out, 0, BELOW, BELOW));
    QEL_BoundingBox3d box;
    EXPECT_FALSE(none.getBoundingBox(box));
    EXPECT_EQ(none.getContinuityAt(QEL_PARAM_V, 0.5), 2147483646);
    EXPECT_EQ(none.getParameterSnapTolerance(QEL_PARAM_V), 0.0);

    const QEL_TubularSurface tube(lineSpine(), -0.5, 0.0, TWO_PI);
    ASSERT_TRUE(tube.getBoundingBox(box));
    expectNear(box.getMinCorner(), QEL_3dPoint(-0.5, -0.5, -0.5), 1e-15);
    expectNear(box.getMaxCorner(), QEL_3dPoint(0.5, 1.5, 0.5), 1e-15);
}

TEST(TubularSurface, OffsetOfATubeStaysClosedAroundIt)
{
    QEL_Surface3d_ptr tube;
    tube.Create(new QEL_TubularSurface(curvedSpine(), 0.1, 0.0, TWO_PI));
    EXPECT_TRUE(QEL_OffsetSurface(tube, 0.3).isClosed(QEL_PARAM_U, 1e-6));
    EXPECT_FALSE(QEL_OffsetSurface(tube, 0.3).isClosed(QEL_PARAM_V, 1e-6));
    // Offsetting a tube outwards gives the tube of the larger radius.
    const QEL_OffsetSurface offset(tube, 0.05);
    const QEL_TubularSurface wider(curvedSpine(), 0.15, 0.0, TWO_PI);
    expectNear(offset.getPointAt(1.0, 0.5), wider.getPointAt(1.0, 0.5), 1e-12);
}

namespace {

// The saddle S(u, v) = (u, v, u v) over [0, 1]^2, a bilinear sheet.
QEL_NurbsSurface3d_ptr saddle()
{
    QEL_NurbsSurface3d_ptr s;
    s.Create(new QEL_NurbsSurface3d(QEL_3dPoint(0, 0, 0), QEL_3dPoint(1, 0, 0), QEL_3dPoint(1, 1, 1),
                                    QEL_3dPoint(0, 1, 0), QEL_Interval(0.0, 1.0), QEL_Interval(0.0, 1.0)));
    return s;
}

// The spine (u, v) = (0.1 + 0.8 t, 0.1 + 0.8 t^2) on the saddle: extended past t = 1 it leaves
// the saddle's domain in u and in v.
QEL_SurfaceCurve_ptr saddleSpine(QEL_NurbsSurface3d_ptr const& sheet)
{
    const ListOfQEL_2dPoint points = points2({{0.1, 0.1}, {0.5, 0.1}, {0.9, 0.9}});
    QEL_Curve2d_ptr trace;
    trace.Create(new QEL_NurbsCurve2d(QEL_KnotVector(2, 3, QEL_Interval(0.0, 1.0), true), &points, nullptr));
    QEL_SurfaceCurve_ptr c;
    c.Create(new QEL_CurveOnSurface3d(trace, QEL_Surface3d_ptr(sheet), QEL_2dVector(0.0, 0.0), false));
    return c;
}

// Domains and points of a surface over a grid of its domain, as they are.
std::vector<double> snapshot(QEL_Surface3d const& s)
{
    std::vector<double> out;
    const QEL_Interval du = s.getDomain(QEL_PARAM_U), dv = s.getDomain(QEL_PARAM_V);
    out.insert(out.end(), {du[0], du[1], dv[0], dv[1]});
    for (double a : {0.0, 0.25, 0.5, 1.0})
        for (double b : {0.0, 0.5, 1.0}) {
            const QEL_3dPoint p =
                s.getPointAt(du.getValueAtBarycentricCoordinate(a), dv.getValueAtBarycentricCoordinate(b));
            out.insert(out.end(), {p.x, p.y, p.z});
        }
    return out;
}

} // namespace

// A spine extension that needs the saddle extended in u and in v, where the v extension would
// carry the heights u v beyond the range of doubles: the tube and an offset over it refuse and
// stay exactly as they were, and so does the saddle they share. A reachable extension still
// extends the saddle, and the extended tube keeps its radius about the spine.
TEST(TubularSurface, RefusedSpineExtensionLeavesTheTube)
{
    for (double d : {0.0, 0.05}) {
        SCOPED_TRACE(d);
        const QEL_NurbsSurface3d_ptr sheet = saddle();
        QEL_Surface3d_ptr tube;
        tube.Create(new QEL_TubularSurface(saddleSpine(sheet), 0.1, 0.0, TWO_PI));
        const QEL_ParamDirection cd = QEL_TubularSurface_ptr(tube)->getCurveDirection();
        QEL_Surface3d_ptr s = tube;
        if (d != 0.0)
            s.Create(new QEL_OffsetSurface(tube, d));
        ASSERT_TRUE(s->isValid());

        const std::vector<double> before = snapshot(*s);
        EXPECT_FALSE(s->extend(cd, QEL_Interval(0.0, 1e110)));
        EXPECT_EQ(snapshot(*s), before);
        EXPECT_EQ(sheet->getDomain(QEL_PARAM_U), QEL_Interval(0.0, 1.0));
        EXPECT_EQ(sheet->getDomain(QEL_PARAM_V), QEL_Interval(0.0, 1.0));

        ASSERT_TRUE(s->extend(cd, QEL_Interval(0.0, 2.0)));
        EXPECT_EQ(s->getDomain(cd), QEL_Interval(0.0, 2.0));
        EXPECT_NEAR(sheet->getDomain(QEL_PARAM_U).getMax(), 1.7, 1e-12);
        EXPECT_NEAR(sheet->getDomain(QEL_PARAM_V).getMax(), 3.3, 1e-12);
        const QEL_3dPoint centre(1.7, 3.3, 1.7 * 3.3);
        for (double t : {0.0, 1.0, 4.0}) {
            const QEL_3dPoint p = cd == QEL_PARAM_V ? s->getPointAt(t, 2.0) : s->getPointAt(2.0, t);
            EXPECT_NEAR(p.Dist(centre), 0.1 + d, 1e-12) << t;
        }
    }
}
