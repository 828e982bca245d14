/*
 * Checks the creator that offsets a surface along its normals by a distance varying over the
 * surface, the law. A run takes surface, law and an angle tolerance and yields either a result
 * with empty progress info or no result and one code. A zero law just clones the surface;
 * otherwise the normals are tested for sudden turns first, and then a NURBS surface is required.
 * Planes and cylinders serve as input because their exact offsets are known. The run sets the
 * law's domain to that of the surface, so a law passed in is changed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ApproxTestCurves.h"
#include "qel/nurbs/NurbsSurface1d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/operators/VariableOffsetSurfaceCreator.h"
#include "support/TestSurfaces.h"

namespace {

using Creator = QEL_VariableOffsetSurfaceCreator;

// The law a + b u over the unit square (its domain is set to the surface's by a run).
QEL_Surface1d_ptr law(double a, double b = 0.0)
{
    // The corner values go round the square from (0, 0) through (1, 0) and (1, 1) to (0, 1), so
    // the value grows with u and is constant in v.
    QEL_Surface1d_ptr l;
    l.Create(new QEL_NurbsSurface1d(a, a + b, a + b, a, QEL_Interval(0, 1), QEL_Interval(0, 1)));
    return l;
}

// Gives -1 when there is no entry or more than one, so a test for a certain code also proves it is
// the only one.
int code(Creator const& c) { return c.getProgressInfo().size() == 1 ? c.getProgressInfo()[0] : -1; }

QEL_Surface3d_ptr planePatch()
{
    // The domain [0, 2] x [-1, 1] differs from the law's unit square, which makes the change of
    // the law's domain visible.
    QEL_Surface3d_ptr s;
    s.Create(new QEL_NurbsSurface3d(QEL_3dPoint(0, 0, 1), QEL_3dPoint(3, 0, 1), QEL_3dPoint(3, 2, 1),
                                    QEL_3dPoint(0, 2, 1), QEL_Interval(0, 2), QEL_Interval(-1, 1)));
    return s;
}

// The cylinder of radius r about z over the arc polygon in u (rational quadratic Bezier spans with
// the given corner angles) and z in [0, 1] (linear, or quadratic with a middle row); du x dv points
// outwards.
QEL_Surface3d_ptr cylinder(double r, int quarters, size_t degreeV = 1)
{
    // This is cos(45 degrees), the middle weight that makes a quadratic span an exact quarter
    // circle when its middle point is the corner of the two end tangents.
    const double w = std::sqrt(0.5);
    std::vector<QEL_3dPoint> ring;
    std::vector<double> weights;
    // Each quarter adds its start and its corner point; its end is the start of the next. With the
    // last point added after the loop there are 2 * quarters + 1 points.
    for (int q = 0; q < quarters; ++q) {
        const double a = q * M_PI / 2.0;
        const QEL_3dVector e(std::cos(a), std::sin(a), 0.0), f(-std::sin(a), std::cos(a), 0.0);
        ring.push_back(QEL_3dPoint::Origin + r * e);
        ring.push_back(QEL_3dPoint::Origin + r * (e + f));
        weights.push_back(1.0);
        weights.push_back(w);
    }
    const double end = quarters * M_PI / 2.0;
    // For four quarters this point meets the first one only up to rounding of sin and cos, so
    // closedness needs a small tolerance.
    ring.push_back(QEL_3dPoint(r * std::cos(end), r * std::sin(end), 0.0));
    weights.push_back(1.0);
    // Inner knots are double, one arc ending and the next beginning there. For two quarters this
    // gives 0, 0, 1, 1, 2, 2, which is six knots for five points of degree 2.
    std::vector<double> ku{0.0, 0.0};
    for (int q = 1; q < quarters; ++q) {
        ku.push_back(q);
        ku.push_back(q);
    }
    ku.push_back(quarters);
    ku.push_back(quarters);
    const size_t nv = degreeV + 1;
    MatrixOfQEL_3dPoint net(ring.size(), nv);
    QEL_MatrixOfDouble wm(ring.size(), nv, 1.0);
    for (size_t i = 0; i < ring.size(); ++i)
        for (size_t j = 0; j < nv; ++j) {
            net(i, j) = ring[i] + QEL_3dVector(0.0, 0.0, double(j) / degreeV);
            // The weight depends on i alone, so lines along z stay straight and evenly spaced.
            wm(i, j) = weights[i];
        }
    QEL_Surface3d_ptr s;
    s.Create(new QEL_NurbsSurface3d(QEL_KnotVector(2, approx_test::list(ku)), QEL_KnotVector(degreeV, QEL_Interval(0, 1)),
                                    &net, &wm));
    return s;
}

void expectRadius(QEL_Surface3d_ptr const& s, double radius, double tol)
{
    // Thirteen by five samples include both ends of each domain. Only the distance from the z axis
    // is measured, so a shift along z would go unnoticed.
    const QEL_Interval du = s->getDomain(QEL_PARAM_U), dv = s->getDomain(QEL_PARAM_V);
    for (int a = 0; a <= 12; ++a)
        for (int b = 0; b <= 4; ++b) {
            const QEL_3dPoint p = s->getPointAt(du.getMin() + du.getLength() * a / 12.0, dv.getMin() + dv.getLength() * b / 4.0);
            EXPECT_NEAR(std::hypot(p[0], p[1]), radius, tol) << a << " " << b;
        }
}

} // namespace

TEST(VariableOffsetSurfaceCreator, ZeroLawClonesAnyValidSurface)
{
    auto* analytic = new qel_test::TestSurface();
    QEL_Surface3d_ptr nonNurbs;
    nonNurbs.Create(analytic);
    // A surface that is not NURBS is accepted here, because the zero law is handled before that
    // requirement applies.
    for (QEL_Surface3d_ptr const& s : {planePatch(), nonNurbs}) {
        Creator c;
        c.setSurface(s);
        c.setOffset(law(0.0));
        ASSERT_TRUE(c.run());
        EXPECT_TRUE(c.getProgressInfo().size() == 0);
        ASSERT_TRUE(c.getResult().IsValid());
        // The result is a separate object, so changing it does not touch the input.
        EXPECT_FALSE(c.getResult().DataPtr() == s.DataPtr());
        EXPECT_EQ(c.getResult()->getPointAt(0.3, 0.4), s->getPointAt(0.3, 0.4));
    }
    // The law's domain is left alone without an offset.
    QEL_Surface1d_ptr zero = law(0.0);
    Creator c;
    c.setSurface(planePatch());
    c.setOffset(zero);
    c.run();
    EXPECT_EQ(zero->getDomain(QEL_PARAM_U), QEL_Interval(0, 1));
}

TEST(VariableOffsetSurfaceCreator, LinearLawMovesAPlaneAlongItsNormal)
{
    for (double slope : {0.0, 0.25}) {
        QEL_Surface3d_ptr plane = planePatch();
        QEL_Surface1d_ptr l = law(0.4, slope);
        Creator c;
        c.setSurface(plane);
        c.setOffset(l);
        ASSERT_TRUE(c.run());
        // The law now runs over the surface's domain: value 0.4 + slope (u - 0) / 2.
        EXPECT_EQ(l->getDomain(QEL_PARAM_U), QEL_Interval(0, 2));
        EXPECT_EQ(l->getDomain(QEL_PARAM_V), QEL_Interval(-1, 1));
        QEL_NurbsSurface3d_ptr r(c.getResult());
        ASSERT_TRUE(r.IsValid());
        // Offsetting a plane by a linear law gives a plane again, so two points in each direction
        // are still enough.
        EXPECT_EQ(r->getControlPointCount(QEL_PARAM_U), 2u);
        EXPECT_EQ(r->getControlPointCount(QEL_PARAM_V), 2u);
        // One normal serves for all samples, as it is the same everywhere on a plane.
        const QEL_3dVector n = plane->getNormalAt(0.5, 0.0);
        for (double u : {0.0, 0.7, 2.0})
            for (double v : {-1.0, 0.2, 1.0}) {
                const QEL_3dPoint expected = plane->getPointAt(u, v) + (0.4 + slope * u / 2.0) * n;
                EXPECT_NEAR(r->getPointAt(u, v).Dist(expected), 0.0, 1e-9) << u << " " << v;
            }
    }
}

TEST(VariableOffsetSurfaceCreator, ConstantLawPutsACylinderPatchAtTheOffsetRadius)
{
    // Positive values move outwards along du x dv, giving radius 1.8, and negative ones inwards,
    // giving 1.3.
    for (double offset : {0.3, -0.2}) {
        QEL_Surface3d_ptr s = cylinder(1.5, 1, 2);
        ASSERT_TRUE(s->isValid());
        expectRadius(s, 1.5, 1e-12);
        Creator c;
        c.setSurface(s);
        c.setOffset(law(offset));
        ASSERT_TRUE(c.run()) << code(c);
        QEL_NurbsSurface3d_ptr r(c.getResult());
        ASSERT_TRUE(r.IsValid());
        EXPECT_TRUE(r->isRational());
        // The offset moves control points but keeps the u knots, so parameters of input and result
        // correspond.
        EXPECT_TRUE(r->getKnotVector(QEL_PARAM_U) == QEL_NurbsSurface3d_ptr(s)->getKnotVector(QEL_PARAM_U));
        expectRadius(r, 1.5 + offset, 1e-6);
    }
}

TEST(VariableOffsetSurfaceCreator, ClosedCylinderPassesTheSeamTestAndIsOffset)
{
    QEL_Surface3d_ptr s = cylinder(2.0, 4);
    // Makes sure that the seam is really seen as closed; otherwise the run would pass without
    // testing it.
    ASSERT_TRUE(s->isClosed(QEL_PARAM_U, 1e-9));
    Creator c;
    c.setSurface(s);
    c.setOffset(law(0.5));
    ASSERT_TRUE(c.run()) << code(c);
    QEL_Surface3d_ptr r = c.getResult();
    expectRadius(r, 2.5, 1e-6);
    // The radius is met to 1e-6, but the seam must close to 1e-9: its two sides have to receive
    // practically the same offset.
    EXPECT_TRUE(r->isClosed(QEL_PARAM_U, 1e-9));
}

TEST(VariableOffsetSurfaceCreator, NormalsTurningOverAcrossTheSeamOrACreaseGiveCodeFive)
{
    // A closed u loop that leaves its start along +x and comes back along -x: du flips at the seam.
    MatrixOfQEL_3dPoint net(5, 2);
    // The first leg runs from x = 0 to 1, the last from 0.5 back to 0, so du is +x at the start
    // and -x at the end. With dv along z the normals there are opposite.
    const QEL_3dPoint loop[5] = {{0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {0.5, 0, 0}, {0, 0, 0}};
    for (size_t i = 0; i < 5; ++i)
        for (size_t j = 0; j < 2; ++j)
            net(i, j) = loop[i] + QEL_3dVector(0, 0, double(j));
    QEL_Surface3d_ptr seam;
    seam.Create(new QEL_NurbsSurface3d(QEL_KnotVector(2, approx_test::list({0, 0, 0.4, 0.6, 1, 1})),
                                       QEL_KnotVector(1, QEL_Interval(0, 1)), &net, nullptr));
    ASSERT_TRUE(seam->isClosed(QEL_PARAM_U, 1e-4));
    // A crease: a C0 knot across which the profile turns by the given angle.
    auto bent = [](double angle) {
        // The second leg leaves (1, 0, 0) at the given angle. As both legs are straight in
        // profile, the normals on either side of the knot differ by exactly that angle.
        const QEL_3dPoint bend[3] = {{0, 0, 0}, {1, 0, 0}, {1 + std::cos(angle), std::sin(angle), 0}};
        MatrixOfQEL_3dPoint net2(3, 2);
        for (size_t i = 0; i < 3; ++i)
            for (size_t j = 0; j < 2; ++j)
                net2(i, j) = bend[i] + QEL_3dVector(0, 0, double(j));
        QEL_Surface3d_ptr s;
        s.Create(new QEL_NurbsSurface3d(QEL_KnotVector(1, approx_test::list({0, 0.5, 1})),
                                        QEL_KnotVector(1, QEL_Interval(0, 1)), &net2, nullptr));
        return s;
    };
    QEL_Surface3d_ptr crease = bent(M_PI / 3.0);
    for (QEL_Surface3d_ptr const& s : {seam, crease}) {
        ASSERT_TRUE(s->isValid());
        Creator c;
        c.setSurface(s);
        c.setOffset(law(0.1));
        // The law is not zero, so the orientation test is reached, and the seam and the crease
        // fail it with the same code.
        EXPECT_FALSE(c.run());
        EXPECT_EQ(code(c), 5);
        EXPECT_TRUE(c.getResult().IsNull());
    }
    // Turns within the tolerance pass: the crease with a wider one, a slight bend with the default.
    Creator c;
    c.setSurface(crease);
    c.setOffset(law(0.1));
    // The crease turns by pi / 3, about 1.047, which is below 1.5; the tolerance is thus in
    // radians.
    c.setMaxAngleTolerance(1.5);
    EXPECT_TRUE(c.run()) << code(c);
    Creator slight;
    slight.setSurface(bent(0.0005));
    slight.setOffset(law(0.1));
    EXPECT_TRUE(slight.run()) << code(slight);
}

TEST(VariableOffsetSurfaceCreator, RefusalsReportTheirCodesAndDropTheResult)
{
    Creator c;
    c.setSurface(planePatch());
    c.setOffset(law(0.1));
    ASSERT_TRUE(c.run());
    ASSERT_TRUE(c.getResult().IsValid());

    // The creator is used again on purpose: the result of the good run above must not survive a
    // failed one.
    c.setSurface(QEL_Surface3d_ptr());
    EXPECT_FALSE(c.run());
    EXPECT_EQ(code(c), 2);
    EXPECT_TRUE(c.getResult().IsNull());
    auto* invalid = new qel_test::TestSurface();
    // The flag is set before the smart pointer takes the surface. Missing and invalid surfaces
    // share code 2.
    invalid->valid = false;
    QEL_Surface3d_ptr bad;
    bad.Create(invalid);
    c.setSurface(bad);
    EXPECT_FALSE(c.run());
    EXPECT_EQ(code(c), 2);

    // A good surface is set again first, so that the missing law is the only reason left for the
    // refusal.
    c.setSurface(planePatch());
    c.setOffset(QEL_Surface1d_ptr());
    EXPECT_FALSE(c.run());
    EXPECT_EQ(code(c), 4);

    // Not NURBS: refused after the orientation test.
    QEL_Surface3d_ptr analytic;
    analytic.Create(new qel_test::TestSurface());
    c.setSurface(analytic);
    c.setOffset(law(0.1));
    EXPECT_FALSE(c.run());
    EXPECT_EQ(code(c), 3);
    EXPECT_TRUE(c.getResult().IsNull());

    // Any tolerance is taken; NaN fails the orientation only where it is asked.
    c.setSurface(planePatch());
    c.setMaxAngleTolerance(std::nan(""));
    // The patch is a single open span, with neither a seam nor an inner knot at which normals
    // would be compared, so NaN and -1 have no effect.
    EXPECT_TRUE(c.run());
    c.setMaxAngleTolerance(-1.0);
    EXPECT_TRUE(c.run());
}

TEST(VariableOffsetSurfaceCreator, VaryingLawIsTheDistanceToTheSurfaceAtTheGrevillePoints)
{
    // One quadratic span can follow the varying offset exactly only where it is corrected.
    QEL_Surface3d_ptr s = cylinder(1.5, 1, 2);
    QEL_Surface1d_ptr l = law(0.1, 0.3);
    Creator c;
    c.setSurface(s);
    c.setOffset(l);
    ASSERT_TRUE(c.run()) << code(c);
    QEL_Surface3d_ptr r = c.getResult();
    // For one quadratic span with knots 0, 0, 1, 1 the Greville points are the means of
    // neighbouring knots: 0, 0.5 and 1, in both directions.
    for (double a : {0.0, 0.5, 1.0})
        for (double b : {0.0, 0.5, 1.0}) {
            const QEL_3dPoint p = r->getPointAt(a, b);
            QEL_3dPoint foot;
            QEL_2dPoint uv;
            double dist = 0.0;
            QEL_DistUtils::closestPoint(p, s, foot, &uv, &dist, nullptr);
            // The law is read at the foot point on the surface and not at (a, b), because with a
            // varying law the nearest point may have other parameters. The run has given both the
            // same domain, so uv fits the law.
            EXPECT_NEAR(dist, l->getPointAt(uv[0], uv[1]), 1e-6) << a << " " << b;
        }
}

// Two quarter arcs meet at a double knot with their rows collinear: the offset keeps them so,
// also where the law varies across the joint.
TEST(VariableOffsetSurfaceCreator, RowsMeetingAtAnInnerDoubleKnotStayCollinear)
{
    QEL_Surface3d_ptr s = cylinder(1.5, 2, 1);
    ASSERT_TRUE(s->isValid());
    Creator c;
    c.setSurface(s);
    // Over the domain [0, 2] the law rises from 0.3 to 0.7 and is 0.5 at the joint.
    c.setOffset(law(0.3, 0.4));
    ASSERT_TRUE(c.run()) << code(c);
    QEL_NurbsSurface3d_ptr r(c.getResult());
    ASSERT_TRUE(r.IsValid());
    // Of the five rows, row 2 lies on the joint at u = 1 and rows 1 and 3 are its neighbours.
    ASSERT_EQ(r->getControlPointCount(QEL_PARAM_U), 5u);
    for (size_t j = 0; j < r->getControlPointCount(QEL_PARAM_V); ++j) {
        QEL_3dPoint a, b, e;
        ASSERT_TRUE(r->getControlPoint(1, j, a) && r->getControlPoint(2, j, b) && r->getControlPoint(3, j, e));
        const QEL_3dVector in = b - a, out = e - b;
        // Dividing by both lengths leaves the sine of the angle between the legs, so the bound
        // does not depend on their size.
        EXPECT_LT(CrossProduct(in, out).Length(), 1e-9 * in.Length() * out.Length()) << j;
        // A sine near zero would also allow the legs to fold back on each other; the positive
        // product rules that out.
        EXPECT_GT(in * out, 0.0) << j;
    }
}
