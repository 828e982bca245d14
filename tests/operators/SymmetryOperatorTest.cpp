/*
 * Checks the operator that makes curves and surfaces symmetric to a plane, and its search for the
 * best symmetry plane of a given curve or surface. A run needs plane, mode and geometry set
 * beforehand; its result lists one object per input, in input order, plus flags. Symmetry is
 * tested in two ways: control points must mirror in pairs counted from both ends, and points at
 * parameters mirrored about the middle of the domain must be mirror images. The second way also
 * covers knots and weights, which control points alone would not show.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ApproxTestCurves.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/operators/SymmetryOperator.h"

namespace {

// The normal points along +x, so the positive side of the plane is x > 0.
const QEL_Plane kPlaneX0(QEL_3dPoint::Origin, QEL_3dVector(1.0, 0.0, 0.0));

QEL_3dPoint mirrorX(QEL_3dPoint const& p) { return QEL_3dPoint(-p[0], p[1], p[2]); }

// A cubic on a knot vector that is not symmetric, its polygon crossing x = 0 once.
QEL_NurbsCurve3d_ptr cubic(bool rational, double firstX = -2.0)
{
    // The weights are uneven from end to end, so a rational result is symmetric only if they are
    // mirrored along with the points.
    QEL_ListOfDouble w = approx_test::list({1.0, 2.0, 0.5, 1.5, 1.0});
    // Knot vectors here have point count + degree - 1 entries: 5 + 3 - 1 = 7, without an extra
    // knot at either end. The single inner knot 0.3 is what makes this one unsymmetric.
    return approx_test::nurbs(QEL_KnotVector(3, approx_test::list({0.0, 0.0, 0.0, 0.3, 1.0, 1.0, 1.0})),
                              {QEL_3dPoint(firstX, 0.0, 0.0), QEL_3dPoint(-1.0, 1.0, 0.5), QEL_3dPoint(0.3, 2.0, 0.0),
                               QEL_3dPoint(1.5, 1.2, -0.4), QEL_3dPoint(2.5, 0.1, 0.2)},
                              rational ? &w : nullptr);
}

ListOfQEL_Geometry3d_ptr listOf(std::vector<QEL_Geometry3d_ptr> const& objects)
{
    ListOfQEL_Geometry3d_ptr out;
    for (auto const& o : objects)
        out.Append(o);
    return out;
}

// A curve symmetric to x = 0 in its parameter: C(2c - t) is the mirror image of C(t).
void expectMirroredCurve(QEL_NurbsCurve3d_ptr const& c)
{
    // A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_TRUE(c.IsValid());
    EXPECT_TRUE(c->getKnotVector().isSymmetric(1e-12));
    const QEL_Interval d = c->getDomain();
    for (double s : {0.0, 0.1, 0.35, 0.5, 0.8}) {
        const double t = d.getMin() + s * d.getLength();
        // At s = 0.5 both parameters are the same, so the check there forces the middle of the
        // curve onto x = 0.
        const double t2 = d.getMin() + d.getMax() - t;
        EXPECT_NEAR(mirrorX(c->getPointAt(t)).Dist(c->getPointAt(t2)), 0.0, 1e-12) << s;
    }
}

} // namespace

TEST(SymmetryOperator, AdaptAndAdjustMirrorACubicCrossingThePlaneOnce)
{
    for (bool rational : {false, true})
        for (int mode : {1, 0, 7}) {
            // Names the combination in each failure message, since the checks below are shared by
            // six runs.
            SCOPED_TRACE(testing::Message() << "rational " << rational << " mode " << mode);
            QEL_NurbsCurve3d_ptr input = cubic(rational);
            QEL_SymmetryOperator op;
            op.setPlane(kPlaneX0);
            // Mode 7 has no meaning of its own in this test; it must still give a properly
            // mirrored curve.
            op.setMode(mode);
            op.setGeometry(listOf({input}));
            EXPECT_TRUE(op.run());
            QEL_SymmetryOperator::Result r = op.getResult();
            EXPECT_TRUE(r.processed);
            EXPECT_FALSE(r.secondFlag);
            EXPECT_EQ(r.points.size(), 0u);
            ASSERT_EQ(r.geometry.size(), 1u);
            QEL_NurbsCurve3d_ptr out(r.geometry[0]);
            ASSERT_TRUE(out.IsValid());
            // The operator works on a new curve, so callers may keep using their input.
            EXPECT_FALSE(out.DataPtr() == input.DataPtr());
            EXPECT_EQ(out->isRational(), rational);
            ListOfQEL_3dPoint p;
            out->getControlPoints(p);
            ASSERT_EQ(p.size(), 5u);
            // With five points, k = 2 pairs the middle point with itself, which holds only if it
            // lies on the plane.
            for (size_t k = 0; k < 5; ++k)
                EXPECT_NEAR(p[4 - k].Dist(mirrorX(p[k])), 0.0, 1e-12) << k;
            EXPECT_NEAR(p[2][0], 0.0, 1e-15);
            // The polygon starts at x = -2, so the last point (2.5, 0.1, 0.2) stays and, by the
            // pair check above, p[0] becomes (-2.5, 0.1, 0.2).
            if (mode == 1) {
                // Adapt keeps the half of the first point (negative side: mirrored from the end).
                EXPECT_NEAR(p[4].Dist(QEL_3dPoint(2.5, 0.1, 0.2)), 0.0, 1e-12);
            }
            expectMirroredCurve(out);
            // The input is untouched.
            ListOfQEL_3dPoint q;
            input->getControlPoints(q);
            EXPECT_EQ(q[0], QEL_3dPoint(-2.0, 0.0, 0.0));
        }
}

TEST(SymmetryOperator, AdaptOnThePositiveSideKeepsTheFirstHalf)
{
    // The first point on the positive side: it stays, its partner beyond the plane is replaced.
    QEL_NurbsCurve3d_ptr input =
        approx_test::nurbs(QEL_KnotVector(2, approx_test::list({0.0, 0.0, 0.3, 0.6, 1.0, 1.0})),
                           {QEL_3dPoint(3.0, 0.0, 0.0), QEL_3dPoint(1.0, 1.0, 0.0), QEL_3dPoint(0.2, 1.5, 0.5),
                            QEL_3dPoint(-0.5, 1.0, 1.0), QEL_3dPoint(-1.0, 0.0, 0.0)});
    QEL_SymmetryOperator op;
    op.setPlane(kPlaneX0);
    op.setMode(1);
    op.setGeometry(listOf({input}));
    ASSERT_TRUE(op.run());
    QEL_NurbsCurve3d_ptr out(op.getResult().geometry[0]);
    ListOfQEL_3dPoint p;
    out->getControlPoints(p);
    // Exact comparison: the kept half is not recomputed. Its partners p[4] and p[3] are the mirror
    // images of p[0] and p[1].
    EXPECT_EQ(p[0], QEL_3dPoint(3.0, 0.0, 0.0));
    EXPECT_NEAR(p[4].Dist(QEL_3dPoint(-3.0, 0.0, 0.0)), 0.0, 1e-12);
    EXPECT_NEAR(p[3].Dist(QEL_3dPoint(-1.0, 1.0, 0.0)), 0.0, 1e-12);
    // The middle point has no partner and is projected onto the plane: x goes from 0.2 to 0, while
    // y and z stay.
    EXPECT_NEAR(p[2].Dist(QEL_3dPoint(0.0, 1.5, 0.5)), 0.0, 1e-12);
    // Knots mirrored from the start: 0.3 stays, 0.6 becomes 0.7.
    QEL_ListOfDouble k;
    out->getKnotVector().getKnotValues(k);
    ASSERT_EQ(k.size(), 6u);
    EXPECT_NEAR(k[2], 0.3, 1e-15);
    EXPECT_NEAR(k[3], 0.7, 1e-12);
    expectMirroredCurve(out);
}

TEST(SymmetryOperator, UntreatableObjectsComeBackAndTheRunFails)
{
    // Crosses x = 0 twice.
    QEL_NurbsCurve3d_ptr twice = approx_test::nurbs(QEL_KnotVector(2, QEL_Interval(0.0, 1.0)),
                                                    {QEL_3dPoint(-1, 0, 0), QEL_3dPoint(1, 1, 0), QEL_3dPoint(-1, 2, 0)});
    // The curve itself is valid, so its refusal below comes from the two crossings.
    ASSERT_TRUE(twice.IsValid() && twice->isValid());
    QEL_NurbsCurve3d_ptr good = cubic(false);
    QEL_SymmetryOperator op;
    op.setPlane(kPlaneX0);
    // One failing entry does not stop the others: the good curve after the null one is still
    // treated, although the run as a whole returns false.
    op.setGeometry(listOf({twice, QEL_Geometry3d_ptr(), good}));
    EXPECT_FALSE(op.run());
    auto r = op.getResult();
    ASSERT_EQ(r.geometry.size(), 3u);
    // An object that could not be treated is returned as the same object at its own position, so
    // result and input can be matched by index.
    EXPECT_TRUE(r.geometry[0].DataPtr() == twice.DataPtr());
    EXPECT_TRUE(r.geometry[1].IsNull());
    EXPECT_FALSE(r.geometry[2].DataPtr() == good.DataPtr());
    // An invalid plane treats nothing.
    op.setPlane(QEL_Plane(QEL_3dPoint::Origin, QEL_3dVector::Zero));
    op.setGeometry(listOf({good}));
    EXPECT_FALSE(op.run());
    EXPECT_TRUE(op.getResult().geometry[0].DataPtr() == good.DataPtr());
    // No objects: true, nothing in the result, the first flag kept.
    op.setGeometry(ListOfQEL_Geometry3d_ptr());
    // The invalid plane is still set, and a run without objects succeeds all the same.
    EXPECT_TRUE(op.run());
    EXPECT_EQ(op.getResult().geometry.size(), 0u);
    EXPECT_TRUE(op.getResult().processed);
    // A new operator reports false, which shows that the true above was left by the earlier runs.
    QEL_SymmetryOperator fresh;
    EXPECT_TRUE(fresh.run());
    EXPECT_FALSE(fresh.getResult().processed);
}

TEST(SymmetryOperator, SurfaceIsMirroredAlongUWhenBothDirectionsCross)
{
    // A cubic-by-quadratic net whose boundary rows of both directions cross x = 0 once.
    const size_t nu = 4, nv = 3;
    // Along u, the row j = 0 has x = -2, -0.7, 0.6, 1.9 and the row j = 2 has -1.6, -0.3, 1, 2.3,
    // one change of sign each.
    MatrixOfQEL_3dPoint net(nu, nv);
    for (size_t i = 0; i < nu; ++i)
        for (size_t j = 0; j < nv; ++j)
            net(i, j) = QEL_3dPoint(-2.0 + 1.3 * i + 0.1 * j * j, -1.5 + 1.5 * j + 0.2 * i, 0.3 * i * j - 0.1 * i);
    QEL_MatrixOfDouble w(nu, nv, 1.0);
    // These two weights have no equal partner across the middle of u, so the result can pass only
    // if weights are made symmetric too.
    w(1, 1) = 2.0;
    w(2, 0) = 0.7;
    QEL_NurbsSurface3d_ptr s;
    // The u knots are already symmetric. The v domain ends at 0.7 instead of 1, so a mix-up of the
    // two directions would show.
    s.Create(new QEL_NurbsSurface3d(QEL_KnotVector(3, approx_test::list({0.0, 0.0, 0.0, 1.0, 1.0, 1.0})),
                                    QEL_KnotVector(2, approx_test::list({0.0, 0.0, 0.7, 0.7})), &net, &w));
    ASSERT_TRUE(s->isValid());
    QEL_Plane plane(QEL_3dPoint::Origin, QEL_3dVector(1.0, 0.0, 0.0));
    for (int mode : {0, 1}) {
        QEL_SymmetryOperator op;
        op.setPlane(plane);
        op.setMode(mode);
        op.setGeometry(listOf({s}));
        ASSERT_TRUE(op.run());
        QEL_NurbsSurface3d_ptr out(op.getResult().geometry[0]);
        ASSERT_TRUE(out.IsValid());
        // The v knots stay; S(2c - u, v) mirrors S(u, v).
        EXPECT_TRUE(out->getKnotVector(QEL_PARAM_V) == s->getKnotVector(QEL_PARAM_V));
        const QEL_Interval du = out->getDomain(QEL_PARAM_U);
        const QEL_Interval dv = out->getDomain(QEL_PARAM_V);
        // Values of a up to 0.5 are enough, because each check also evaluates the mirrored u in
        // the other half.
        for (double a : {0.0, 0.2, 0.5})
            for (double b : {0.0, 0.4, 1.0}) {
                const double u = du.getMin() + a * du.getLength();
                const double v = dv.getMin() + b * dv.getLength();
                EXPECT_NEAR(mirrorX(out->getPointAt(u, v)).Dist(out->getPointAt(du.getMin() + du.getMax() - u, v)),
                            0.0, 1e-12);
            }
    }
}

TEST(SymmetryOperator, OptimalPlanesOfASymmetricArcAndAPatch)
{
    QEL_NurbsCurve3d_ptr arc;
    arc.Create(new QEL_NurbsCurve3d());
    // The angles run from 0.2 to pi - 0.2, so the arc is symmetric to x = 0 and its middle is (0,
    // 2, 0).
    ASSERT_TRUE(arc->createArc(QEL_Plane(), 2.0, 0.2, M_PI - 0.2, false, 1e-9));
    QEL_Plane p = QEL_SymmetryOperator::getOptimalPlane(QEL_Curve3d_ptr(arc));
    ASSERT_TRUE(p.isValid());
    // Either direction of the normal describes the same plane, hence the absolute value.
    EXPECT_NEAR(std::fabs(p.getNormal()[0]), 1.0, 1e-6);
    EXPECT_NEAR(p.getOrigin().Dist(QEL_3dPoint(0.0, 2.0, 0.0)), 0.0, 1e-5);

    // A plane patch over [0, 4] x [0, 1] with parameters running along x and y.
    QEL_Surface3d_ptr patch;
    patch.Create(new QEL_NurbsSurface3d(QEL_3dPoint(0, 0, 0), QEL_3dPoint(4, 0, 0), QEL_3dPoint(4, 1, 0),
                                        QEL_3dPoint(0, 1, 0), QEL_Interval(0, 1), QEL_Interval(0, 1)));
    // The plane for u halves the patch across x, at x = 2, and the one for v halves it across y,
    // at y = 0.5. Only a point on each plane is tested, not where its origin lies.
    QEL_Plane pu = QEL_SymmetryOperator::getOptimalPlane(patch, QEL_PARAM_U);
    ASSERT_TRUE(pu.isValid());
    EXPECT_NEAR(std::fabs(pu.getNormal()[0]), 1.0, 1e-9);
    EXPECT_NEAR(pu.getSignedDistanceTo(QEL_3dPoint(2.0, 0.0, 0.0)), 0.0, 1e-6);
    QEL_Plane pv = QEL_SymmetryOperator::getOptimalPlane(patch, QEL_PARAM_V);
    ASSERT_TRUE(pv.isValid());
    EXPECT_NEAR(std::fabs(pv.getNormal()[1]), 1.0, 1e-9);
    EXPECT_NEAR(pv.getSignedDistanceTo(QEL_3dPoint(0.0, 0.5, 0.0)), 0.0, 1e-6);

    // Without a curve or surface the answer is an invalid plane, so callers have to check isValid
    // before using it.
    EXPECT_FALSE(QEL_SymmetryOperator::getOptimalPlane(QEL_Curve3d_ptr()).isValid());
    EXPECT_FALSE(QEL_SymmetryOperator::getOptimalPlane(QEL_Surface3d_ptr(), QEL_PARAM_U).isValid());
}

TEST(SymmetryOperator, AdjustMeasuresPairsFromTheMiddleAndKeepsNearlySymmetricKnots)
{
    // x: -1, -0.2, 0.6, 0.1; the middle reference lies at x = 0.2. The outer pair lies on one side
    // of it (-1.2 and -0.1) and lands on one point at x = -0.65; the inner pair (-0.4, 0.4) is
    // mirrored at 0.4 from the plane.
    const double nearlyHalf = 0.5 + 5e-8;
    // The mirror image of the inner knot is 0.5 - 5e-8, which is 1e-7 away and just inside the
    // limit given below.
    QEL_NurbsCurve3d_ptr input = approx_test::nurbs(QEL_KnotVector(2, approx_test::list({0.0, 0.0, nearlyHalf, 1.0, 1.0})),
                                                    {QEL_3dPoint(-1.0, 0.0, 0.0), QEL_3dPoint(-0.2, 1.0, 0.0),
                                                     QEL_3dPoint(0.6, 1.0, 2.0), QEL_3dPoint(0.1, 0.0, 2.0)});
    QEL_SymmetryOperator op;
    op.setPlane(kPlaneX0);
    // No mode is set, so this exercises the operator's default.
    op.setGeometry(listOf({input}));
    ASSERT_TRUE(op.run());
    QEL_NurbsCurve3d_ptr out(op.getResult().geometry[0]);
    ListOfQEL_3dPoint p;
    out->getControlPoints(p);
    // Across the plane direction a pair is averaged: z = 0 and z = 2 give 1 in both pairs. As the
    // outer two points coincide on one side, this result is not a mirrored curve and
    // expectMirroredCurve does not apply.
    EXPECT_NEAR(p[0].Dist(QEL_3dPoint(-0.65, 0.0, 1.0)), 0.0, 1e-12);
    EXPECT_NEAR(p[3].Dist(QEL_3dPoint(-0.65, 0.0, 1.0)), 0.0, 1e-12);
    EXPECT_NEAR(p[1].Dist(QEL_3dPoint(-0.4, 1.0, 1.0)), 0.0, 1e-12);
    EXPECT_NEAR(p[2].Dist(QEL_3dPoint(0.4, 1.0, 1.0)), 0.0, 1e-12);
    // Symmetric within 1.19e-7 already: the knots stay exactly as they were.
    QEL_ListOfDouble k;
    out->getKnotVector().getKnotValues(k);
    // Exact equality matters, since a knot moved to 0.5 would differ by only 5e-8.
    EXPECT_EQ(k[2], nearlyHalf);
}
