/*
 * Checks a surface that displaces each point of a base surface along its unit normal by a signed
 * distance. Spheres, planes and a slightly kinked cylinder serve as bases because their offsets,
 * curvatures and seam gaps can be worked out by hand. Several tests turn on the sign of the
 * distance, which has to flip whenever an operation reverses the normal. Others pin down
 * ownership: a copy has its own base, while offsets built from one handle share it, so a transform
 * of one moves the other. Failing calls are expected to leave their outputs or the surface
 * unchanged.
 */
#include "qel/surfaces/OffsetSurface.h"

#include "DerivedSurfaceFixtures.h"
#include "qel/geometry/Surface3dPoint.h"
#include "qel/math/BoundingBox.h"
#include "qel/math/Transformation3d.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/surfaces/SumSurface.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using namespace qel_test;

QEL_Surface3d_ptr asSurface(QEL_NurbsSurface3d_ptr const& n)
{
    return QEL_Surface3d_ptr(n);
}

// Wraps the offset in a base-class handle so that it can itself serve as the base of another
// offset.
QEL_Surface3d_ptr offsetPtr(QEL_Surface3d_ptr const& base, double d)
{
    QEL_Surface3d_ptr s;
    s.Create(new QEL_OffsetSurface(base, d));
    return s;
}

// A degree-2 clamped cylinder of height 1 about z, closed in u, whose control rows kink by
// `kink` radians at the seam: the start leg runs along +y, the end leg turned by kink.
QEL_Surface3d_ptr kinkedCylinder(double kink)
{
    // The last leg runs from (1 - sin k, -cos k) to (1, 0), which is the unit vector (sin k, cos
    // k): +y turned by k. For k = 0 it continues straight into the first leg and the kink
    // disappears. The first and last points coincide, which closes the ring.
    const std::vector<QEL_3dPoint> ring = {{1, 0, 0},  {1, 1, 0},  {-1, 1, 0},
                                           {-1, -1, 0}, {1 - std::sin(kink), -std::cos(kink), 0}, {1, 0, 0}};
    QEL_NurbsSurface3d_ptr n;
    n.Create(new QEL_NurbsSurface3d(QEL_KnotVector(2, ring.size(), QEL_Interval(0.0, 4.0), true),
                                    QEL_KnotVector(1, 2, QEL_Interval(0.0, 1.0), true), false));
    for (std::size_t i = 0; i < ring.size(); ++i)
        for (std::size_t j = 0; j < 2; ++j)
            n->setControlPoint(i, j, ring[i] + QEL_3dVector(0, 0, double(j)));
    return asSurface(n);
}

} // namespace

TEST(OffsetSurface, RationalSphereOffsetLiesOnTheDoubleRadius)
{
    const QEL_Surface3d_ptr sphere = nurbsSphere(1.0);
    ASSERT_TRUE(sphere.IsAKindOf("QEL_NurbsSurface3d"));
    const QEL_OffsetSurface s(sphere, 1.0);
    ASSERT_TRUE(s.isValid());
    const QEL_Interval du = s.getDomain(QEL_PARAM_U), dv = s.getDomain(QEL_PARAM_V);
    for (int i = 0; i <= 6; ++i)
        for (int j = 0; j <= 6; ++j) {
            const double u = du.getMin() + du.getLength() * i / 6, v = dv.getMin() + dv.getLength() * j / 6;
            const std::vector<double> out = evaluated(s, u, v, 1);
            EXPECT_NEAR(QEL_3dPoint(out.data()).Dist(QEL_3dPoint::Origin), 2.0, 1e-12) << u << "," << v;
            // The first and last rows are the poles, where the partial along u vanishes; there
            // only the distance from the origin is checked in this loop.
            if (j == 0 || j == 6)
                continue;
            // On the unit sphere the outward normal equals the point itself, so an offset by 1
            // gives S + S = 2S, and both first partials double as well.
            const std::vector<double> base = evaluated(*sphere, u, v, 1);
            expectVectorNear(partialOf(out, 1, 0), 2.0 * partialOf(base, 1, 0), 1e-11);
            expectVectorNear(partialOf(out, 0, 1), 2.0 * partialOf(base, 0, 1), 1e-11);
        }
    // At the south pole Su vanishes: the normal comes from the higher partials.
    const std::vector<double> pole = evaluated(s, du.getMid(), dv.getMin(), 2);
    expectNear(QEL_3dPoint(pole.data()), QEL_3dPoint(0, 0, -2), 1e-12);
    const std::vector<double> base = evaluated(*sphere, du.getMid(), dv.getMin(), 2);
    expectVectorNear(partialOf(pole, 0, 1), 2.0 * partialOf(base, 0, 1), 1e-9);
    // Covers the second partials (0,2), (1,1) and (2,0). At the pole they are expected to equal
    // those of the base, without the factor 2 that the first partial above carries.
    for (std::size_t i = 0; i <= 2; ++i)
        expectVectorNear(partialOf(pole, i, 2 - i), partialOf(base, i, 2 - i), 1e-12);
}

TEST(OffsetSurface, PartialsMatchDifferences)
{
    const QEL_Surface3d_ptr sheet = asSurface(wavySheet(6));
    const QEL_OffsetSurface s(sheet, 0.3);
    for (double u : {0.2, 0.55, 0.8})
        for (double v : {0.3, 0.7})
            EXPECT_LT(surfaceDifferenceError(s, u, v, 2, 1e-5), 1e-6) << u << "," << v;
    // Offsetting radius 1.5 by -0.5 goes inwards and leaves a sphere of radius 1.
    const QEL_OffsetSurface sphere(revolvedSphere(1.5), -0.5);
    EXPECT_LT(surfaceDifferenceError(sphere, 1.0, 1.2, 2, 1e-5), 1e-6);
    // The normal has unit length and is the offset direction.
    QEL_3dPoint p, q;
    ASSERT_TRUE(s.evalPointPairAt(0.4, 0.6, p, q));
    EXPECT_NEAR(p.Dist(q), 0.3, 1e-14);
    expectNear(p, sheet->getPointAt(0.4, 0.6), 0.0);
}

TEST(OffsetSurface, NestedOffsetsCollapseAndCopiesOwnTheirBase)
{
    const QEL_Surface3d_ptr sphere = nurbsSphere(1.0);
    // An offset of an offset keeps no chain: it refers straight to the innermost base and adds the
    // distances, 1 + 2 = 3. The unit sphere therefore ends up with radius 1 + 3 = 4.
    const QEL_OffsetSurface nested(offsetPtr(sphere, 1.0), 2.0);
    EXPECT_EQ(nested.getSurface().DataPtr(), sphere.DataPtr());
    EXPECT_EQ(nested.getOffset(), 3.0);
    EXPECT_NEAR(nested.getPointAt(1.0, 1.0).Dist(QEL_3dPoint::Origin), 4.0, 1e-12);

    // Copying clones the base, so moving the copy must leave the sphere where it was. This is
    // checked before the next block moves the sphere itself, because before is the reference for
    // both.
    QEL_OffsetSurface copy(nested);
    EXPECT_NE(copy.getSurface().DataPtr(), sphere.DataPtr());
    const QEL_3dPoint before = sphere->getPointAt(1.0, 1.0);
    ASSERT_TRUE(copy.transform(QEL_Transformation3d(QEL_3dVector(1, 0, 0))));
    expectNear(sphere->getPointAt(1.0, 1.0), before, 0.0);
    // Two offsets over one base share it.
    QEL_OffsetSurface other(sphere, 0.5);
    ASSERT_TRUE(other.transform(QEL_Transformation3d(QEL_3dVector(0, 1, 0))));
    expectNear(nested.getSurface()->getPointAt(1.0, 1.0), before + QEL_3dVector(0, 1, 0), 1e-14);
}

TEST(OffsetSurface, MirrorAndReversalKeepTheOffsetPoints)
{
    const QEL_Surface3d_ptr sheet = asSurface(wavySheet(5));
    QEL_OffsetSurface s(sheet, 0.25);
    const std::vector<std::pair<double, double>> params = {{0.1, 0.2}, {0.5, 0.5}, {0.9, 0.3}};
    std::vector<QEL_3dPoint> points;
    for (auto const& uv : params)
        points.push_back(s.getPointAt(uv.first, uv.second));

    QEL_OffsetSurface mirrored(s);
    // Scaling by -1 across a tilted plane is a reflection. It turns the cross product of the
    // partials against the mirrored normal, so the distance must change sign for the offset points
    // to land on the mirror images.
    const QEL_Transformation3d mirror(QEL_Plane(QEL_3dPoint(0, 0, 0.1), QEL_3dVector(1, 0, 0), QEL_3dVector(0, 1, 0.2)),
                                      -1.0);
    ASSERT_TRUE(mirrored.transform(mirror));
    EXPECT_EQ(mirrored.getOffset(), -0.25);
    for (std::size_t k = 0; k < params.size(); ++k) {
        QEL_3dPoint q = points[k];
        mirror.applyTrafo(q);
        expectNear(mirrored.getPointAt(params[k].first, params[k].second), q, 1e-13);
    }

    // The old maximum has to be read before the reversal changes the domain. A point at old u lies
    // oldMax - u above the new minimum: with a maximum of 1, u = 0.1 is found 0.9 above it.
    // Reversing u flips the normal, hence the negated distance.
    const double oldMax = s.getDomain(QEL_PARAM_U).getMax();
    ASSERT_TRUE(s.revert(QEL_PARAM_U));
    EXPECT_EQ(s.getOffset(), -0.25);
    const double newMin = s.getDomain(QEL_PARAM_U).getMin();
    for (std::size_t k = 0; k < params.size(); ++k)
        expectNear(s.getPointAt(newMin + (oldMax - params[k].first), params[k].second), points[k], 1e-13);
    ASSERT_TRUE(s.revert(QEL_PARAM_U));
    EXPECT_EQ(s.getOffset(), 0.25);
    // The second reversal has cancelled the first, so the stored parameters apply again, now with
    // their order exchanged.
    ASSERT_TRUE(s.swapUV());
    expectNear(s.getPointAt(params[1].second, params[1].first), points[1], 1e-13);
}

TEST(OffsetSurface, DomainEdgesAreEvaluatedFromInside)
{
    // A surface with a crease at u = 0.5: the sides matter there but not at the domain ends.
    const QEL_Surface3d_ptr sheet = asSurface(wavySheet(5));
    const QEL_OffsetSurface s(sheet, 0.5);
    // At u = 0 nothing lies below and at u = 1 nothing above, so the requested side must be
    // ignored there. Exact equality shows that both calls take the same path from inside the
    // domain.
    for (double u : {0.0, 1.0}) {
        std::vector<double> below(18), above(18);
        ASSERT_TRUE(s.evaluate3d(u, 0.3, below.data(), 2, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW));
        ASSERT_TRUE(s.evaluate3d(u, 0.3, above.data(), 2, QEL_LIMIT_FROM_ABOVE, QEL_LIMIT_FROM_ABOVE));
        EXPECT_EQ(below, above);
    }
}

TEST(OffsetSurface, BadDistancesAndDegenerateBasesFail)
{
    const QEL_Surface3d_ptr sheet = asSurface(wavySheet(4));
    double out[18];
    // The constructor takes any distance; it is isValid and evaluate3d that turn down NaN, the
    // infinities and the unset marker.
    for (double d : {std::nan(""), HUGE_VAL, -HUGE_VAL, double(QEL_UNSET)}) {
        const QEL_OffsetSurface s(sheet, d);
        EXPECT_FALSE(s.isValid()) << d;
        EXPECT_FALSE(s.evaluate3d(0.5, 0.5, out, 1, BELOW, BELOW));
    }
    // Without a base, evaluation fails, but the continuity and tolerance queries still answer with
    // fixed values.
    const QEL_OffsetSurface none;
    EXPECT_FALSE(none.isValid());
    EXPECT_FALSE(none.evaluate3d(0.5, 0.5, out, 0, BELOW, BELOW));
    EXPECT_EQ(none.getContinuityAt(QEL_PARAM_U, 0.5), 2147483646);
    EXPECT_EQ(none.getSeamContinuity(QEL_PARAM_U, 0.1), -1);
    EXPECT_EQ(none.getParameterSnapTolerance(QEL_PARAM_U), 0.0);

    // Every control point in one place: no normal, but the base point is handed out.
    QEL_NurbsSurface3d_ptr point;
    point.Create(new QEL_NurbsSurface3d(QEL_KnotVector(1, 2, QEL_Interval(0.0, 1.0), true),
                                        QEL_KnotVector(1, 2, QEL_Interval(0.0, 1.0), true), false));
    for (std::size_t i = 0; i < 2; ++i)
        for (std::size_t j = 0; j < 2; ++j)
            point->setControlPoint(i, j, QEL_3dPoint(1, 2, 3));
    // Runs only if the NURBS class accepts coincident control points as valid.
    if (point->isValid()) {
        // Even distance 0 needs a normal, so the call fails here. The base point is still written,
        // while offset keeps its unset value, so a caller must not read it after a failure.
        const QEL_OffsetSurface s(asSurface(point), 0.0);
        QEL_3dPoint base = QEL_3dPoint::Unset, offset = QEL_3dPoint::Unset;
        EXPECT_FALSE(s.evalPointPairAt(0.5, 0.5, base, offset));
        expectNear(base, QEL_3dPoint(1, 2, 3), 0.0);
        EXPECT_EQ(offset, QEL_3dPoint::Unset);
    }
}

TEST(OffsetSurface, KinkedSeamClosesWithinTheAngleTolerance)
{
    const QEL_Surface3d_ptr cylinder = kinkedCylinder(0.01);
    ASSERT_TRUE(cylinder->isClosed(QEL_PARAM_U, 1e-9));
    // Confirms that the base really has a tangent break at its seam; with a smooth seam the cases
    // below would all close and prove nothing.
    ASSERT_LE(cylinder->getSeamContinuity(QEL_PARAM_U, 1e-9), 0);
    struct Case {
        double d;
        bool closed;
    };
    // The two seam normals differ by 0.01 radians, so the offset opens a gap of about |d| * 0.01.
    // For d = 0.05 that is 0.0005, within the tolerance 0.001; for d = 0.2 it is 0.002 and the
    // seam counts as open.
    for (Case c : {Case{0.0, true}, Case{0.05, true}, Case{-0.05, true}, Case{0.2, false}})
        EXPECT_EQ(QEL_OffsetSurface(cylinder, c.d).isClosed(QEL_PARAM_U, 0.001), c.closed) << c.d;
    // A negative tolerance cannot be met, not even by a gap of zero.
    EXPECT_FALSE(QEL_OffsetSurface(cylinder, 0.0).isClosed(QEL_PARAM_U, -1e-9));
    EXPECT_FALSE(QEL_OffsetSurface(cylinder, 0.05).isClosed(QEL_PARAM_V, 0.001));
    // A tangent-continuous seam keeps every offset closed.
    const QEL_Surface3d_ptr sphere = nurbsSphere(1.0);
    ASSERT_TRUE(sphere->isClosed(QEL_PARAM_U, 1e-9));
    EXPECT_TRUE(QEL_OffsetSurface(sphere, 0.7).isClosed(QEL_PARAM_U, 1e-6));
    // Revolution surfaces close in their rotation direction by their seam continuity.
    EXPECT_TRUE(QEL_OffsetSurface(revolvedSphere(1.0), 5.0).isClosed(QEL_PARAM_U, 1e-6));
}

TEST(OffsetSurface, SumSurfaceSeamIsDecidedByItsCurve)
{
    // A closed square profile extruded: kinks of pi/2 at the seam.
    QEL_NurbsCurve3d_ptr square;
    square.Create(new QEL_NurbsCurve3d(QEL_KnotVector(1, 5, QEL_Interval(0.0, 4.0), true), nullptr, nullptr));
    const std::vector<QEL_3dPoint> corners = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 0}};
    for (std::size_t i = 0; i < corners.size(); ++i)
        square->setControlPoint(i, corners[i]);
    const QEL_Curve3d_ptr profile(square);
    QEL_Surface3d_ptr prism;
    prism.Create(new QEL_SumSurface(profile, QEL_3dVector(0, 0, 1)));
    ASSERT_TRUE(prism->isClosed(QEL_PARAM_U, 1e-9));
    // Normals at a right angle open a gap of d * sqrt(2): about 0.00014 for d = 1e-4, which is
    // below the tolerance 0.001, and about 0.14 for d = 0.1, which is far above it.
    EXPECT_TRUE(QEL_OffsetSurface(prism, 0.0).isClosed(QEL_PARAM_U, 1e-3));
    EXPECT_TRUE(QEL_OffsetSurface(prism, 1e-4).isClosed(QEL_PARAM_U, 1e-3));
    EXPECT_FALSE(QEL_OffsetSurface(prism, 0.1).isClosed(QEL_PARAM_U, 1e-3));
}

TEST(OffsetSurface, CurvatureRanges)
{
    QEL_Interval ranges[2];
    const QEL_Geometry3d_ptr sphere(revolvedSphere(2.0));
    ASSERT_TRUE(QEL_OffsetSurface::getPrincipalCurvatureRanges(sphere, ranges));
    for (QEL_Interval const& r : ranges) {
        // The sign of a curvature depends on which way the normal points, so only the size 1/2 is
        // compared.
        EXPECT_NEAR(std::fabs(r.getMin()), 0.5, 1e-7);
        EXPECT_NEAR(std::fabs(r.getMax()), 0.5, 1e-7);
    }
    QEL_Geometry3d_ptr plane;
    plane.Create(new QEL_NurbsSurface3d(QEL_3dPoint(0, 0, 0), QEL_3dPoint(1, 0, 0), QEL_3dPoint(1, 1, 0),
                                        QEL_3dPoint(0, 1, 0), QEL_Interval(0.0, 1.0),
                                        QEL_Interval(0.0, 1.0)));
    ASSERT_TRUE(QEL_OffsetSurface::getPrincipalCurvatureRanges(plane, ranges));
    for (QEL_Interval const& r : ranges) {
        EXPECT_EQ(r.getMin(), 0.0);
        EXPECT_EQ(r.getMax(), 0.0);
    }
    // Offsetting a sphere of radius 2 by 1 gives radius 3.
    QEL_Geometry3d_ptr offset;
    offset.Create(new QEL_OffsetSurface(revolvedSphere(2.0), 1.0));
    ASSERT_TRUE(QEL_OffsetSurface::getPrincipalCurvatureRanges(offset, ranges));
    EXPECT_NEAR(std::fabs(ranges[0].getMin()), 1.0 / 3.0, 1e-8);
    const QEL_Geometry3d_ptr curve(segment(QEL_3dPoint::Origin, QEL_3dPoint(1, 0, 0)));
    // A recognisable value shows that a refused call, here on a curve, leaves the caller's ranges
    // untouched.
    ranges[0] = QEL_Interval(7.0, 8.0);
    EXPECT_FALSE(QEL_OffsetSurface::getPrincipalCurvatureRanges(curve, ranges));
    EXPECT_EQ(ranges[0], QEL_Interval(7.0, 8.0));
    EXPECT_FALSE(QEL_OffsetSurface::getPrincipalCurvatureRanges(QEL_Geometry3d_ptr(), ranges));
}

TEST(OffsetSurface, BoxEqualityAndForwards)
{
    QEL_NurbsSurface3d_ptr cube;
    cube.Create(new QEL_NurbsSurface3d(QEL_3dPoint(0, 0, 0), QEL_3dPoint(1, 0, 1), QEL_3dPoint(1, 1, 0),
                                       QEL_3dPoint(0, 1, 1), QEL_Interval(0.0, 1.0),
                                       QEL_Interval(0.0, 1.0)));
    const QEL_Surface3d_ptr base = asSurface(cube);
    const QEL_OffsetSurface s(base, -3.0);
    QEL_BoundingBox3d box;
    ASSERT_TRUE(s.getBoundingBox(box));
    // The corners of the base span the unit cube. The box grows by the size of the distance on
    // every side, whatever its sign: 0 - 3 = -3 and 1 + 3 = 4. It need not fit the offset tightly.
    expectNear(box.getMinCorner(), QEL_3dPoint(-3, -3, -3), 1e-15);
    expectNear(box.getMaxCorner(), QEL_3dPoint(4, 4, 4), 1e-15);

    // An offset can equal its bare base if the distance is within the tolerance: 1e-9 passes at
    // 1e-6, 1e-3 does not.
    EXPECT_TRUE(QEL_OffsetSurface(base, 1e-9).isEqual(*base, 1e-6));
    EXPECT_FALSE(QEL_OffsetSurface(base, 1e-3).isEqual(*base, 1e-6));
    EXPECT_FALSE(QEL_OffsetSurface(base, 1e-9).isEqual(static_cast<QEL_Surface3d const&>(QEL_OffsetSurface(base, 0.5)), 1e-6));
    EXPECT_TRUE(s.isEqual(static_cast<QEL_Surface3d const&>(QEL_OffsetSurface(s)), 1e-9));

    // Positional discontinuities of the base become tangent ones of the offset.
    QEL_OffsetSurface zero(base, 0.0);
    EXPECT_TRUE(zero.isNurbsLike(QEL_PARAM_U));
    QEL_NurbsSurface3d_ptr n;
    EXPECT_TRUE(zero.createNurbsSurface(n));
    EXPECT_FALSE(s.isNurbsLike(QEL_PARAM_U));
    EXPECT_FALSE(s.isNurbsConvertible(QEL_PARAM_U));
    // The handle still holds the result of the successful conversion; without clearing it, the
    // null check after the refused one would fail.
    n.Clear();
    EXPECT_FALSE(s.createNurbsSurface(n));
    EXPECT_TRUE(n.IsNull());
    QEL_Curve3d_ptr iso;
    EXPECT_FALSE(s.createIsoCurve(QEL_PARAM_U, 0.5, iso));
    EXPECT_TRUE(iso.IsNull());
}

TEST(OffsetSurface, TransformsThatOverflowChangeNothing)
{
    // Points near 1e300 scaled by 1e10 leave the range of doubles.
    const QEL_Transformation3d blowUp(QEL_3dPoint::Origin, 1e10);
    const QEL_Curve3d_ptr far = segment(QEL_3dPoint(1e300, 0, 0), QEL_3dPoint(1e300, 1e300, 0));
    const QEL_Curve3d_ptr near = segment(QEL_3dPoint(0, 0, 0), QEL_3dPoint(0, 0, 1));
    // The curve near alone would survive the scaling, reaching z = 1e10, while far overflows at
    // 1e310. The transform must be all or nothing, so near has to be found unscaled although its
    // own part would have worked.
    QEL_SumSurface sum(near, far, QEL_3dPoint::Origin);
    const QEL_3dPoint sumBefore = sum.getPointAt(0.5, 0.5);
    EXPECT_FALSE(sum.transform(blowUp));
    expectNear(sum.getPointAt(0.5, 0.5), sumBefore, 0.0);
    expectNear(near->getPointAt(1.0), QEL_3dPoint(0, 0, 1), 0.0);

    QEL_Surface3d_ptr extrusion;
    extrusion.Create(new QEL_SumSurface(far, QEL_3dVector(0, 0, 1)));
    QEL_OffsetSurface offset(extrusion, 0.5);
    const QEL_3dPoint offsetBefore = offset.getPointAt(0.5, 0.5);
    // The same rule holds one level up: when the base cannot be transformed, the offset surface
    // must keep both its base and its distance.
    EXPECT_FALSE(offset.transform(blowUp));
    expectNear(offset.getPointAt(0.5, 0.5), offsetBefore, 0.0);
}
