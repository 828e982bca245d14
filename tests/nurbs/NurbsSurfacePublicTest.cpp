/*
 * Exercises the space surface through its public calls and holds the answers against closed forms
 * or against the untouched source. The saddle z = uv and a quarter cylinder have points, normals
 * and curvatures that can be worked out by hand; fromData supplies less regular nets for
 * splitting, Bezier division, row and iso curves and trimming. After an edit, expectSameValues
 * compares both surfaces over a shared parameter range through QEL_Surface3d, so an edit must keep
 * the parameters and not just the shape. Refused calls are tested too, often for leaving the
 * surface or the output pointer as it was.
 */
#include "NurbsSurfacePublicTestHelpers.h"
#include "NurbsSurfaceTestHelpers.h"
#include "support/TestSurfaces.h"

#include "qel/geometry/Curve3d.h"
#include "qel/math/Transformation3d.h"
#include "qel/math/Unset.h"
#include "qel/nurbs/NurbsSurface3d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace surface_test;

namespace {

const QEL_Interval UNIT(0.0, 1.0);

// z = uv over the unit square.
QEL_NurbsSurface3d saddle()
{
    // The corners go round the square: (0,0), (1,0), (1,1), (0,1). Only the third is raised, so
    // the bilinear blend leaves z = uv; at (0.5, 0.25) the height is 0.125.
    return QEL_NurbsSurface3d(QEL_3dPoint(0, 0, 0), QEL_3dPoint(1, 0, 0), QEL_3dPoint(1, 1, 1), QEL_3dPoint(0, 1, 0),
                              UNIT, UNIT);
}

// Builds a surface from flat data with three doubles per point, v running fastest. Data without
// weights gives a nonrational surface, because a null weight matrix is passed instead of the
// unfilled local one.
QEL_NurbsSurface3d fromData(SurfaceData const& s)
{
    MatrixOfQEL_3dPoint net(s.countU(), s.countV());
    QEL_MatrixOfDouble weights(s.countU(), s.countV());
    for (size_t i = 0; i < s.countU(); ++i)
        for (size_t j = 0; j < s.countV(); ++j) {
            const size_t k = i * s.countV() + j;
            net(i, j) = QEL_3dPoint(s.points.data() + 3 * k);
            if (!s.weights.empty())
                weights(i, j) = s.weights[k];
        }
    return QEL_NurbsSurface3d(QEL_KnotVector(s.p, knot_test::listOf(s.ku)), QEL_KnotVector(s.q, knot_test::listOf(s.kv)),
                              &net, s.weights.empty() ? nullptr : &weights);
}

// Through the space interface.
void expectSameValues(QEL_Surface3d const& a, QEL_Surface3d const& b, QEL_Interval const& du, QEL_Interval const& dv,
                      double tol = 1e-11)
{
    // The namespace must be spelled out: an unqualified name would find this very function first
    // and hide the helper template. Naming QEL_Surface3d as the template argument keeps the
    // comparison on the interface.
    surface_test::expectSameValues<QEL_Surface3d>(a, b, du, dv, tol);
}

} // namespace

TEST(NurbsSurface3d, TheSaddleEvaluatesThroughTheInterfaceWithNormalAndCurvatures)
{
    const QEL_NurbsSurface3d s = saddle();
    ASSERT_TRUE(s.isValid());
    EXPECT_FALSE(s.isRational());
    EXPECT_EQ(s.getDegree(QEL_PARAM_U), 1u);
    QEL_Surface3d const& surface = s;
    const double cases[][2] = {{0.0, 0.0}, {0.5, 0.25}, {1.0, 1.0}, {0.3, 0.9}};
    for (auto const& c : cases) {
        const double u = c[0], v = c[1];
        const QEL_3dPoint p = surface.getPointAt(u, v);
        EXPECT_NEAR(p.Dist(QEL_3dPoint(u, v, u * v)), 0.0, 1e-14);
        const QEL_3dVector n = surface.getNormalAt(u, v);
        // The partial derivatives are (1, 0, v) and (0, 1, u). Their cross product is (-v, -u, 1),
        // with length sqrt(1 + u*u + v*v); the order u before v makes the normal point to positive
        // z.
        const QEL_3dVector expected = QEL_3dVector(-v, -u, 1.0) / std::sqrt(1.0 + u * u + v * v);
        EXPECT_NEAR((n - expected).Length(), 0.0, 1e-12);
        const QEL_Surface3dPoint record = surface.getSurfacePointAt(u, v, 2);
        const double g = 1.0 + u * u + v * v;
        // The second derivatives are 0, 1 and 0 (uu, uv, vv), so the Gaussian curvature is -1/g^2
        // and the mean curvature has size uv/g^1.5. At (1, 1) g is 3, giving -1/9 and about 0.192.
        // The sign of the mean curvature depends on the side the normal takes, so only its size is
        // compared.
        EXPECT_NEAR(record.getGaussianCurvature(), -1.0 / (g * g), 1e-12);
        EXPECT_NEAR(std::fabs(record.getMeanCurvature()), u * v / std::pow(g, 1.5), 1e-12);
    }
    // Outside the domain the evaluation fails with the unset point.
    QEL_3dPoint p;
    EXPECT_FALSE(surface.evalPointAt(1.5, 0.5, p));
    EXPECT_EQ(p, QEL_3dPoint::Unset);
    // NaN compares false with both ends of the domain and would slip past a test of the form u <
    // min or u > max; the call must fail all the same.
    EXPECT_FALSE(surface.evalPointAt(std::nan(""), 0.5, p));
}

TEST(NurbsSurface3d, TheSaddleKeepsItsValuesAfterKnotInsertionAndDegreeRaise)
{
    const QEL_NurbsSurface3d original = saddle();
    QEL_NurbsSurface3d edited = original;
    double t = 0.3;
    // One new knot in u adds one row of control points, from 2 to 3. The second argument of
    // raiseDegree is the degree to reach, not the step: v goes from 1 to 3.
    ASSERT_TRUE(edited.insertKnot(QEL_PARAM_U, t, 1, 1e-9, false));
    ASSERT_TRUE(edited.raiseDegree(QEL_PARAM_V, 3));
    EXPECT_EQ(edited.getControlPointCount(QEL_PARAM_U), 3u);
    EXPECT_EQ(edited.getDegree(QEL_PARAM_V), 3u);
    // The copy is deep: the original is untouched.
    EXPECT_EQ(original.getControlPointCount(QEL_PARAM_U), 2u);
    EXPECT_EQ(original.getDegree(QEL_PARAM_V), 1u);
    expectSameValues(original, edited, UNIT, UNIT, 1e-14);
    // Direction -1 is refused and changes nothing.
    QEL_NurbsSurface3d refused = original;
    t = 0.5;
    EXPECT_FALSE(refused.insertKnot(QEL_PARAM_BOTH, t, 1, 1e-9, false));
    EXPECT_FALSE(refused.raiseDegree(QEL_PARAM_BOTH, 2));
    EXPECT_TRUE(refused.isEqual(original, 0.0));
}

TEST(NurbsSurface3d, TheRationalQuarterCylinderLiesOnTheCylinder)
{
    // u: the quarter circle of radius 2 in the xy plane, v: the height from 0 to 3.
    const double w = std::sqrt(0.5);
    MatrixOfQEL_3dPoint net(3, 2);
    // The middle point is where the tangents at the two ends meet, which the exact arc needs
    // together with the weight sqrt(0.5) = cos 45 degrees. At u = 0.5 the blend gives x = (0.5 +
    // 0.7071) / (0.5 + 0.3536) = 1.4142, and y the same, so the radius is 2.
    const QEL_3dPoint arc[] = {{2, 0, 0}, {2, 2, 0}, {0, 2, 0}};
    for (size_t i = 0; i < 3; ++i)
        for (size_t j = 0; j < 2; ++j)
            net(i, j) = arc[i] + QEL_3dVector(0, 0, 3.0 * static_cast<double>(j));
    QEL_MatrixOfDouble weights(3, 2);
    for (size_t j = 0; j < 2; ++j) {
        weights(0, j) = 1.0;
        weights(1, j) = w;
        weights(2, j) = 1.0;
    }
    const QEL_NurbsSurface3d s(QEL_KnotVector(2, UNIT), QEL_KnotVector(1, UNIT), &net, &weights);
    ASSERT_TRUE(s.isValid());
    ASSERT_TRUE(s.isRational());
    EXPECT_TRUE(s.isTrueRational());
    QEL_3dPoint p;
    // The point comes back as it was given, (2, 2, 3), without its weight multiplied in.
    ASSERT_TRUE(s.getControlPoint(1, 1, p));
    EXPECT_NEAR(p.Dist(QEL_3dPoint(2, 2, 3)), 0.0, 1e-14);
    for (int i = 0; i <= 10; ++i)
        for (int j = 0; j <= 4; ++j) {
            const double u = i / 10.0, v = j / 4.0;
            const QEL_3dPoint q = s.getPointAt(u, v);
            EXPECT_NEAR(std::hypot(q.x, q.y), 2.0, 1e-14);
            EXPECT_NEAR(q.z, 3.0 * v, 1e-14);
            // The outward normal of the cylinder, horizontal; the curvatures 0 and 1/2.
            const QEL_3dVector n = s.getNormalAt(u, v);
            // The product of the two vectors is their dot product; a size of 1 means parallel,
            // whichever way the normal points.
            EXPECT_NEAR(std::fabs(n * QEL_3dVector(q.x / 2, q.y / 2, 0.0)), 1.0, 1e-12);
            const QEL_Surface3dPoint record = s.getSurfacePointAt(u, v, 2);
            EXPECT_NEAR(record.getGaussianCurvature(), 0.0, 1e-12);
            // Mean of the principal curvatures: (0 + 1/2) / 2 = 0.25.
            EXPECT_NEAR(std::fabs(record.getMeanCurvature()), 0.25, 1e-12);
        }
    // The copy through the interface stays rational and equal; a saddle is not equal.
    QEL_NurbsSurface3d_ptr copy;
    ASSERT_TRUE(s.createNurbsSurface(copy));
    ASSERT_FALSE(copy.IsNull());
    // The copy must be a separate object, not a second handle on s.
    EXPECT_NE(copy.DataPtr(), &s);
    EXPECT_TRUE(s.isEqual(static_cast<QEL_Surface3d const&>(*copy), 1e-15));
    EXPECT_FALSE(s.isEqual(static_cast<QEL_Surface3d const&>(saddle()), 1e-3));
}

TEST(NurbsSurface3d, SplitHalvesEvaluateAsTheOriginal)
{
    for (bool rational : {false, true}) {
        const QEL_NurbsSurface3d s = fromData(randomSurface(rational ? 11 : 7, 3, 3, 2, 6, 5, rational));
        ASSERT_TRUE(s.isValid());
        for (QEL_ParamDirection dir : {QEL_PARAM_U, QEL_PARAM_V}) {
            const QEL_Interval d = s.getDomain(dir);
            const double t = d.getValueAtBarycentricCoordinate(0.41);
            QEL_NurbsSurface3d lower, upper;
            ASSERT_TRUE(s.split(dir, t, lower, upper, 1e-9)) << dir;
            // The halves keep the parameters of the source instead of being rescaled, and this is
            // why the same (u, v) can be used on both surfaces below.
            EXPECT_NEAR(lower.getDomain(dir).getMax(), t, 1e-14);
            EXPECT_NEAR(upper.getDomain(dir).getMin(), t, 1e-14);
            expectSameValues(s, lower, lower.getDomain(QEL_PARAM_U), lower.getDomain(QEL_PARAM_V), 1e-11);
            expectSameValues(s, upper, upper.getDomain(QEL_PARAM_U), upper.getDomain(QEL_PARAM_V), 1e-11);
        }
        QEL_NurbsSurface3d lower, upper;
        EXPECT_FALSE(s.split(QEL_PARAM_BOTH, 0.5, lower, upper, 1e-9));
        EXPECT_FALSE(s.split(QEL_PARAM_U, 5.0, lower, upper, 1e-9));
    }
}

TEST(NurbsSurface3d, BezierPatchesReproduceASurfaceWithAKnotOfMultiplicityAboveTheDegree)
{
    // Bicubic; in u a simple knot, a knot of multiplicity 4 (a break) and another simple knot,
    // so every patch after the break starts one row later than a count by degree gives.
    for (bool rational : {false, true}) {
        SurfaceData data = randomSurface(rational ? 5 : 3, 3, 3, 2, 10, 5, rational);
        // These 12 knots at degree 3 need 12 - 3 + 1 = 10 points, the count asked for above. The
        // break values 0, 0.2, 0.5, 0.8 and 1 enclose four spans, and the zero-length spans inside
        // the repeated 0.5 give no patch.
        data.ku = {0, 0, 0, 0.2, 0.5, 0.5, 0.5, 0.5, 0.8, 1, 1, 1};
        ASSERT_EQ(data.countU(), 10u);
        const QEL_NurbsSurface3d s = fromData(data);
        ASSERT_TRUE(s.isValid());
        MatrixOfQEL_NurbsSurface3d_ptr patches;
        ASSERT_TRUE(s.getBezierPatches(patches));
        // The 10 is only room to grow: the size is set by getSpanVector, which gives one more
        // value than there are spans.
        QEL_ListOfDouble bu(10), bv(10);
        ASSERT_TRUE(s.getSpanVector(QEL_PARAM_U, bu));
        ASSERT_TRUE(s.getSpanVector(QEL_PARAM_V, bv));
        ASSERT_EQ(patches.rowCount(), 4u);
        ASSERT_EQ(patches.columnCount(), bv.size() - 1);
        for (size_t i = 0; i < patches.rowCount(); ++i)
            for (size_t j = 0; j < patches.columnCount(); ++j) {
                QEL_NurbsSurface3d_ptr const& patch = patches(i, j);
                ASSERT_FALSE(patch.IsNull());
                EXPECT_TRUE(patch->isBezierSurface());
                EXPECT_EQ(patch->isRational(), rational);
                // A Bezier patch has degree + 1 points per direction: 4 for the cubic u and 3 for
                // the quadratic v.
                EXPECT_EQ(patch->getControlPointCount(QEL_PARAM_U), 4u);
                EXPECT_EQ(patch->getControlPointCount(QEL_PARAM_V), 3u);
                const QEL_Interval du(bu[i], bu[i + 1]), dv(bv[j], bv[j + 1]);
                // The patch bounds must be the break values themselves, so they are compared
                // exactly and neighbouring patches share their edge parameter without a gap.
                EXPECT_EQ(patch->getDomain(QEL_PARAM_U), du);
                EXPECT_EQ(patch->getDomain(QEL_PARAM_V), dv);
                expectSameValues(s, *patch, du, dv, 1e-11);
            }
    }
}

TEST(NurbsSurface3d, BezierPatchesOfAnUnclampedSurfaceCoverItsDomain)
{
    SurfaceData data = randomSurface(9, 3, 2, 2, 6, 5, false);
    // No end knot is repeated. With 6 points at degree 2 the domain runs from the second knot to
    // the sixth, [-0.1, 1.0]; the knots -0.3 and 1.2 lie outside it and must not produce patches.
    // That leaves the four spans cut at 0, 0.4 and 0.7.
    data.ku = {-0.3, -0.1, 0.0, 0.4, 0.7, 1.0, 1.2};
    ASSERT_EQ(data.countU(), 6u);
    const QEL_NurbsSurface3d s = fromData(data);
    ASSERT_TRUE(s.isValid());
    MatrixOfQEL_NurbsSurface3d_ptr patches;
    ASSERT_TRUE(s.getBezierPatches(patches));
    ASSERT_EQ(patches.rowCount(), s.getSpanCount(QEL_PARAM_U));
    const QEL_Interval du = s.getDomain(QEL_PARAM_U);
    EXPECT_EQ(patches(0, 0)->getDomain(QEL_PARAM_U).getMin(), du.getMin());
    EXPECT_EQ(patches(patches.rowCount() - 1, 0)->getDomain(QEL_PARAM_U).getMax(), du.getMax());
    for (size_t i = 0; i < patches.rowCount(); ++i)
        for (size_t j = 0; j < patches.columnCount(); ++j)
            expectSameValues(s, *patches(i, j), patches(i, j)->getDomain(QEL_PARAM_U),
                             patches(i, j)->getDomain(QEL_PARAM_V), 1e-11);
}

TEST(NurbsSurface3d, AnEmptySurfaceFailsWithoutTouchingOutputs)
{
    const QEL_NurbsSurface3d empty;
    EXPECT_FALSE(empty.isValid());
    MatrixOfQEL_NurbsSurface3d_ptr patches;
    EXPECT_FALSE(empty.getBezierPatches(patches));
    EXPECT_FALSE(empty.isCollapsed(QEL_SIDE_U_MIN, 1.0));
    QEL_NurbsSurface3d_ptr keep;
    // The pointer is filled beforehand so that a failed call which cleared or replaced it would
    // show up; a null pointer could not reveal that.
    keep.Create(new QEL_NurbsSurface3d(saddle()));
    QEL_NurbsSurface3d* before = keep.DataPtr();
    EXPECT_FALSE(empty.createNurbsSurface(keep));
    EXPECT_EQ(keep.DataPtr(), before);
    QEL_Curve3d_ptr curve;
    EXPECT_FALSE(empty.createIsoCurve(QEL_SIDE_V_MIN, curve));
    EXPECT_TRUE(curve.IsNull());
    EXPECT_EQ(empty.getPointAt(0, 0), QEL_3dPoint::Unset);
    // QEL_PARAM_BOTH names no single direction, and the answer is an empty knot vector rather than
    // that of u or v.
    EXPECT_EQ(saddle().getFitKnotVector(QEL_PARAM_BOTH).getControlPointCount(), 0u);
    EXPECT_EQ(saddle().getFitKnotVector(QEL_PARAM_V), saddle().getKnotVector(QEL_PARAM_V));
    // Sizes the core refuses leave the surface invalid.
    EXPECT_FALSE(QEL_NurbsSurface3d(0, 2, 3, 3, false).isValid());
    EXPECT_FALSE(QEL_NurbsSurface3d(2, 2, 2, 3, false).isValid());
}

TEST(NurbsSurface3d, KindNamesCopiesAndEqualityWithOtherKinds)
{
    const QEL_NurbsSurface3d s = saddle();
    EXPECT_STREQ(s.IsA(), "QEL_NurbsSurface3d");
    EXPECT_TRUE(s.IsAKindOf("QEL_NurbsSurface3d"));
    EXPECT_TRUE(s.IsAKindOf("QEL_Surface3d"));
    EXPECT_FALSE(s.IsAKindOf("QEL_NurbsCurve3d"));
    EXPECT_EQ(s.getDimension(), 3);
    QEL_Geometry_ptr clone = s.clone();
    ASSERT_FALSE(clone.IsNull());
    EXPECT_STREQ(clone->IsA(), "QEL_NurbsSurface3d");
    QEL_NurbsSurface3d_ptr typed(clone);
    ASSERT_FALSE(typed.IsNull());
    EXPECT_TRUE(typed->isEqual(s, 0.0));
    // Another kind with the same geometry is not equal.
    const qel_test::TestSurface other;
    // Even a tolerance of 1.0 does not help here. The cast to the interface selects the comparison
    // that can meet a foreign kind.
    EXPECT_FALSE(s.isEqual(static_cast<QEL_Surface3d const&>(other), 1.0));
    EXPECT_TRUE(s.isEqual(static_cast<QEL_Surface3d const&>(s), 0.0));
    // Assignment is deep.
    QEL_NurbsSurface3d target;
    target = s;
    ASSERT_TRUE(target.setControlPoint(1, 1, QEL_3dPoint(1, 1, 5)));
    // A clamped surface passes through its corner points, so the corner is read back without
    // rounding and a tolerance of 0.0 can be used.
    EXPECT_NEAR(s.getPointAt(1, 1).z, 1.0, 0.0);
    EXPECT_NEAR(target.getPointAt(1, 1).z, 5.0, 0.0);
    // Compatibility looks at the structure and not at the points: the corner has moved by 4, so
    // the surfaces are compatible but unequal even at tolerance 1.0.
    EXPECT_TRUE(s.isCompatible(target, false));
    EXPECT_FALSE(s.isEqual(target, 1.0));
}

TEST(NurbsSurface3d, IsoAndRowCurvesComeFromTheNet)
{
    const QEL_NurbsSurface3d s = fromData(randomSurface(21, 3, 3, 2, 5, 4, true));
    ASSERT_TRUE(s.isValid());
    QEL_NurbsCurve3d_ptr row;
    // The row with u index 2 runs along v with the v knots.
    ASSERT_TRUE(s.createNurbsRowCurve(QEL_PARAM_U, 2, row));
    ASSERT_EQ(row->getControlPointCount(), 4u);
    EXPECT_EQ(row->getKnotVector(), s.getKnotVector(QEL_PARAM_V));
    for (size_t j = 0; j < 4; ++j) {
        QEL_3dPoint a, b;
        ASSERT_TRUE(row->getControlPoint(j, a));
        ASSERT_TRUE(s.getControlPoint(2, j, b));
        EXPECT_NEAR(a.Dist(b), 0.0, 1e-14);
        // The weights must come along with the points, or the row of this rational net would
        // describe another curve.
        EXPECT_NEAR(row->getControlWeight(j), s.getControlWeight(2, j), 1e-15);
    }
    ASSERT_TRUE(s.createNurbsRowCurve(QEL_PARAM_V, 1, row));
    EXPECT_EQ(row->getKnotVector(), s.getKnotVector(QEL_PARAM_U));
    EXPECT_FALSE(s.createNurbsRowCurve(QEL_PARAM_BOTH, 0, row));
    // The iso curves at a parameter and at the sides lie on the surface.
    const QEL_Interval du = s.getDomain(QEL_PARAM_U);
    const QEL_Interval dv = s.getDomain(QEL_PARAM_V);
    const double u0 = du.getValueAtBarycentricCoordinate(0.3);
    QEL_Curve3d_ptr iso;
    // The direction names the parameter held constant, so the curve is evaluated at v. Its
    // parameters are those of the surface, with no rescaling.
    ASSERT_TRUE(s.createIsoCurve(QEL_PARAM_U, u0, iso));
    ASSERT_FALSE(iso.IsNull());
    for (int k = 0; k <= 6; ++k) {
        const double v = dv.getValueAtBarycentricCoordinate(k / 6.0);
        EXPECT_NEAR(iso->getPointAt(v).Dist(s.getPointAt(u0, v)), 0.0, 1e-12);
    }
    const QEL_SurfaceSide sides[] = {QEL_SIDE_V_MIN, QEL_SIDE_U_MAX, QEL_SIDE_V_MAX, QEL_SIDE_U_MIN};
    for (QEL_SurfaceSide side : sides) {
        QEL_NurbsCurve3d_ptr boundary;
        ASSERT_TRUE(s.createNurbsIsoCurve(side, boundary)) << side;
        const QEL_ParamDirection constant = QEL_getSideDirection(side);
        // Index 0 of an interval is its lower end and index 1 its upper. For QEL_SIDE_U_MAX,
        // constant is u, c is the upper end of the u domain, and the boundary runs along v.
        const double c = s.getDomain(constant)[static_cast<size_t>(QEL_getSideBound(side))];
        const QEL_Interval along = s.getDomain(constant == QEL_PARAM_U ? QEL_PARAM_V : QEL_PARAM_U);
        for (int k = 0; k <= 6; ++k) {
            const double t = along.getValueAtBarycentricCoordinate(k / 6.0);
            // t is the running parameter; the constant one takes the place of its own direction in
            // the call.
            const QEL_3dPoint expected = constant == QEL_PARAM_U ? s.getPointAt(c, t) : s.getPointAt(t, c);
            EXPECT_NEAR(boundary->getPointAt(t).Dist(expected), 0.0, 1e-12) << side;
        }
    }
    QEL_NurbsCurve3d_ptr none;
    EXPECT_FALSE(s.createNurbsIsoCurve(QEL_SIDE_NONE, none));
    EXPECT_TRUE(none.IsNull());
    // A row written back changes exactly that row; an empty pointer is refused.
    QEL_NurbsSurface3d edited = s;
    // The row index counts from the named side, so row 0 of QEL_SIDE_V_MIN is the set of net
    // points with v index 0.
    ASSERT_TRUE(s.getRowCurve(QEL_SIDE_V_MIN, 0, row));
    ASSERT_TRUE(row->transform(QEL_Transformation3d(QEL_3dVector(0, 0, 1))));
    ASSERT_TRUE(edited.setRowCurve(QEL_SIDE_V_MIN, 0, row));
    QEL_3dPoint moved, kept, original;
    ASSERT_TRUE(edited.getControlPoint(2, 0, moved));
    // The original is read from s after row has been moved. Had the row shared its points with s,
    // both reads would show the shift and the difference of (0, 0, 1) would be lost.
    ASSERT_TRUE(s.getControlPoint(2, 0, original));
    EXPECT_NEAR(moved.Dist(original + QEL_3dVector(0, 0, 1)), 0.0, 1e-14);
    ASSERT_TRUE(edited.getControlPoint(2, 1, kept));
    ASSERT_TRUE(s.getControlPoint(2, 1, original));
    EXPECT_EQ(kept, original);
    EXPECT_FALSE(edited.setRowCurve(QEL_SIDE_V_MIN, 0, QEL_NurbsCurve3d_ptr()));
}

TEST(NurbsSurface3d, PlanesBezierSurfacesRowsAndCollapse)
{
    QEL_NurbsSurface3d plane;
    ASSERT_TRUE(plane.createPlane(QEL_3dPoint(0, 0, 0), QEL_3dPoint(1, 0, 0), QEL_3dPoint(0, 1, 0), UNIT,
                                  QEL_Interval(2, 3), 0.001));
    QEL_3dPoint fourth;
    ASSERT_TRUE(plane.getControlPoint(1, 1, fourth));
    EXPECT_EQ(fourth, QEL_3dPoint(1, 1, 0));
    // The v domain is [2, 3], so v = 2.5 is its middle and the point is the centre of the square.
    EXPECT_NEAR(plane.getPointAt(0.5, 2.5).Dist(QEL_3dPoint(0.5, 0.5, 0)), 0.0, 1e-15);
    // Coincident points and a collapsed interval are refused and change nothing.
    QEL_NurbsSurface3d before = plane;
    EXPECT_FALSE(plane.createPlane(QEL_3dPoint(0, 0, 0), QEL_3dPoint(0, 0, 0), QEL_3dPoint(0, 1, 0), UNIT, UNIT, 0.001));
    EXPECT_FALSE(plane.createPlane(QEL_3dPoint(0, 0, 0), QEL_3dPoint(1, 0, 0), QEL_3dPoint(0, 1, 0), UNIT,
                                   QEL_Interval(1, 1), 0.001));
    // A NaN coordinate makes a distance NaN, which compares false with the tolerance either way,
    // so it has to be refused as well.
    EXPECT_FALSE(plane.createPlane(QEL_3dPoint(0, 0, 0), QEL_3dPoint(std::nan(""), 0, 0), QEL_3dPoint(0, 1, 0), UNIT,
                                   UNIT, 0.001));
    EXPECT_TRUE(plane.isEqual(before, 0.0));

    // A Bezier surface from a 3 x 4 net: the corners are interpolated.
    MatrixOfQEL_3dPoint net(3, 4);
    for (size_t i = 0; i < 3; ++i)
        for (size_t j = 0; j < 4; ++j)
            net(i, j) = QEL_3dPoint(static_cast<double>(i), static_cast<double>(j), static_cast<double>(i * j % 3));
    QEL_NurbsSurface3d bezier;
    ASSERT_TRUE(bezier.createBezierSurface(net, UNIT, UNIT));
    EXPECT_TRUE(bezier.isBezierSurface());
    // A Bezier surface has degree = points - 1 in each direction, which makes the 3 x 4 net
    // quadratic in u and cubic in v.
    EXPECT_EQ(bezier.getDegree(QEL_PARAM_U), 2u);
    EXPECT_EQ(bezier.getDegree(QEL_PARAM_V), 3u);
    EXPECT_EQ(bezier.getPointAt(1, 1), net(2, 3));
    MatrixOfQEL_3dPoint read;
    ASSERT_TRUE(bezier.getControlPoints(read));
    EXPECT_TRUE(read == net);
    // The same number of points, 12, but with the directions exchanged: the shape of the net has
    // to match, not just its size.
    MatrixOfQEL_3dPoint wrong(4, 3);
    EXPECT_FALSE(bezier.setControlPoints(wrong));
    // One point in u would mean degree 0, which is refused.
    EXPECT_FALSE(bezier.createBezierSurface(MatrixOfQEL_3dPoint(1, 4), UNIT, UNIT));

    // Rows: along v for a u index, along u for a v index.
    ListOfQEL_3dPoint row;
    ASSERT_TRUE(bezier.getControlPointRow(QEL_PARAM_U, 1, row));
    ASSERT_EQ(row.size(), 4u);
    EXPECT_EQ(row[3], net(1, 3));
    // The list still holds four points from the call before; a size of 3 shows that the row
    // replaces them and is not appended.
    ASSERT_TRUE(bezier.getControlPointRow(QEL_PARAM_V, 2, row));
    ASSERT_EQ(row.size(), 3u);
    EXPECT_EQ(row[1], net(1, 2));
    // The v indices end at 3, so 4 is one past the last row.
    EXPECT_FALSE(bezier.getControlPointRow(QEL_PARAM_V, 4, row));
    EXPECT_FALSE(bezier.getControlPointRow(QEL_PARAM_BOTH, 0, row));
    ListOfQEL_3dPoint apex(4);
    for (size_t k = 0; k < 4; ++k)
        apex.Append(QEL_3dPoint(7, 7, 7));
    // Four equal points fit the row with u index 0 and turn the side u = umin into a single point.
    // As the checks below show, the opposite side stays open and a zero tolerance reports no
    // collapse.
    ASSERT_TRUE(bezier.setControlPointRow(QEL_PARAM_U, 0, apex));
    EXPECT_TRUE(bezier.isCollapsed(QEL_SIDE_U_MIN, 1e-3));
    EXPECT_FALSE(bezier.isCollapsed(QEL_SIDE_U_MIN, 0.0));
    EXPECT_FALSE(bezier.isCollapsed(QEL_SIDE_U_MAX, 1e-3));
    EXPECT_FALSE(bezier.isCollapsed(QEL_SIDE_NONE, 1e-3));
    // Three points no longer fill a row of four, and a partial write is refused.
    apex.RemoveEnd();
    EXPECT_FALSE(bezier.setControlPointRow(QEL_PARAM_U, 0, apex));
}

TEST(NurbsSurface3d, ForwardedEditsKeepTheShape)
{
    const QEL_NurbsSurface3d s = fromData(randomSurface(31, 3, 3, 3, 6, 6, true));
    ASSERT_TRUE(s.isValid());
    const QEL_Interval du = s.getDomain(QEL_PARAM_U), dv = s.getDomain(QEL_PARAM_V);
    QEL_NurbsSurface3d e = s;
    ASSERT_TRUE(e.convertToPiecewiseBezierSurface());
    EXPECT_TRUE(e.isPiecewiseBezierSurface());
    expectSameValues(s, e, du, dv);
    // Each edit starts again from s, so a deviation can be put down to that edit and not to the
    // ones before.
    e = s;
    ASSERT_TRUE(e.incrementDegree(QEL_PARAM_U));
    // Two swaps bring u and v back to their places, so the result can be compared with s at the
    // same (u, v).
    ASSERT_TRUE(e.swapUV());
    ASSERT_TRUE(e.swapUV());
    expectSameValues(s, e, du, dv);
    e = s;
    const QEL_Interval part(du.getValueAtBarycentricCoordinate(0.2), du.getValueAtBarycentricCoordinate(0.7));
    ASSERT_TRUE(e.trim(QEL_PARAM_U, part));
    // The trimmed domain must be exactly the interval asked for; the remaining piece keeps its
    // parameters, so it is compared over part alone.
    EXPECT_EQ(e.getDomain(QEL_PARAM_U), part);
    expectSameValues(s, e, part, dv);
    // The box trim of the interface reaches the per-direction one.
    e = s;
    // surface refers to e itself, so the trim through the interface changes e.
    QEL_Surface3d& surface = e;
    // The first box coordinate is u and the second v. The box covers the whole v domain, so only u
    // is cut and the result must match the trim above.
    const QEL_BoundingBox2d box(QEL_2dPoint(part.getMin(), dv.getMin()), QEL_2dPoint(part.getMax(), dv.getMax()));
    ASSERT_TRUE(surface.trim(box));
    expectSameValues(s, e, part, dv);
    QEL_String report;
    e.toString(report, false);
    EXPECT_FALSE(report.empty());
}
