/*
 * Builds planar and scalar NURBS surfaces, edits them or takes them apart, and compares the
 * results with the untouched source. The typed tests run one body for both surface classes, while
 * the two plain tests use small nets whose values can be worked out by hand. Kind supplies what
 * differs between the classes, and fromData uses it to turn the flat data of randomSurface into a
 * surface of the class under test. A failed ASSERT ends the test body, so later checks may rely on
 * the counts and pointers it has established.
 */
#include "NurbsSurfacePublicTestHelpers.h"
#include "NurbsSurfaceTestHelpers.h"

#include "qel/geometry/Curve1d.h"
#include "qel/geometry/Curve2d.h"
#include "qel/math/Unset.h"
#include "qel/nurbs/NurbsSurface1d.h"
#include "qel/nurbs/NurbsSurface2d.h"
#include "qel/nurbs/NurbsSurface3d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace surface_test;

namespace {

const QEL_Interval UNIT(0.0, 1.0);

// Maps a surface class to its point loader, its interface, its dimension and the name IsA must
// give. The primary template has no body, so a class added to Kinds without a specialization fails
// to compile.
template <class S>
struct Kind;
template <>
struct Kind<QEL_NurbsSurface2d> {
    using Traits = qel_detail::NurbsSurface2dTraits;
    using Interface = QEL_Surface2d;
    static constexpr size_t dimension = 2;
    static constexpr const char* name = "QEL_NurbsSurface2d";
};
template <>
struct Kind<QEL_NurbsSurface1d> {
    using Traits = qel_detail::NurbsSurface1dTraits;
    using Interface = QEL_Surface1d;
    static constexpr size_t dimension = 1;
    static constexpr const char* name = "QEL_NurbsSurface1d";
};

template <class S>
S fromData(SurfaceData const& s)
{
    using K = Kind<S>;
    typename S::PointNet net(s.countU(), s.countV());
    QEL_MatrixOfDouble weights(s.countU(), s.countV());
    for (size_t i = 0; i < s.countU(); ++i)
        for (size_t j = 0; j < s.countV(); ++j) {
            // The data runs fastest in v. With countV() = 5, net point (2, 3) has k = 13, and for
            // the planar class its coordinates start at double 26.
            const size_t k = i * s.countV() + j;
            net(i, j) = K::Traits::loadPoint(s.points.data() + K::dimension * k);
            if (!s.weights.empty())
                weights(i, j) = s.weights[k];
        }
    // A null weight matrix stands for data without weights; the local matrix is then left unfilled
    // and must not be passed on.
    return S(QEL_KnotVector(s.p, knot_test::listOf(s.ku)), QEL_KnotVector(s.q, knot_test::listOf(s.kv)), &net,
             s.weights.empty() ? nullptr : &weights);
}

// The fixture holds no state; gtest needs a class template to attach the type list to, and the
// list must be set before the first TYPED_TEST.
template <class S>
class NurbsSurfacePlanarScalar : public ::testing::Test {};
using Kinds = ::testing::Types<QEL_NurbsSurface2d, QEL_NurbsSurface1d>;
TYPED_TEST_SUITE(NurbsSurfacePlanarScalar, Kinds);

} // namespace

TYPED_TEST(NurbsSurfacePlanarScalar, BezierPatchesReproduceTheSurfaceAndKeepTheWeights)
{
    using S = TypeParam;
    using I = typename Kind<S>::Interface;
    // Bicubic rational, 3 spans in u and 2 in v; then with a break of multiplicity 4 in u.
    const std::vector<double> knotsU[] = {{0, 0, 0, 0.3, 0.6, 1, 1, 1}, {0, 0, 0, 0.3, 0.3, 0.3, 0.3, 0.6, 1, 1, 1}};
    for (auto const& ku : knotsU) {
        // The net must fit the knots that replace the generated ones below: count = knots - degree
        // + 1. The 8 knots give 6 points in u, the 11 knots give 9, and the 7 knots in v give 5.
        SurfaceData data = randomSurface(17, Kind<S>::dimension, 3, 3, ku.size() - 2, 5, true);
        data.ku = ku;
        data.kv = {-1, -1, -1, 0.5, 2, 2, 2};
        const S s = fromData<S>(data);
        ASSERT_TRUE(s.isValid());
        typename S::SelfMatrix patches;
        ASSERT_TRUE(s.getBezierPatches(patches));
        // Repeated knots enclose no span, so both vectors give the same three rows: [0, 0.3],
        // [0.3, 0.6] and [0.6, 1].
        ASSERT_EQ(patches.rowCount(), 3u);
        ASSERT_EQ(patches.columnCount(), 2u);
        for (size_t i = 0; i < 3; ++i)
            for (size_t j = 0; j < 2; ++j) {
                auto const& patch = patches(i, j);
                ASSERT_FALSE(patch.IsNull());
                EXPECT_STREQ(patch->IsA(), Kind<S>::name);
                EXPECT_TRUE(patch->isRational());
                EXPECT_EQ(patch->getControlPointCount(QEL_PARAM_U), 4u);
                EXPECT_EQ(patch->getControlPointCount(QEL_PARAM_V), 4u);
                expectSameValues<I>(s, *patch, patch->getDomain(QEL_PARAM_U), patch->getDomain(QEL_PARAM_V), 1e-11);
                // A clamped corner weight is the weight of the surface there.
                const double w00 = patch->getControlWeight(0, 0);
                // With multiplicity 4 at degree 3 the surface may jump at u = 0.3, where the
                // second patch row starts. The limits from above take the value on the patch's own
                // side of the break.
                EXPECT_NEAR(w00, s.getWeightAt(patch->getDomain(QEL_PARAM_U).getMin(), patch->getDomain(QEL_PARAM_V).getMin(),
                                               QEL_LIMIT_FROM_ABOVE, QEL_LIMIT_FROM_ABOVE),
                            1e-12);
            }
    }
    const S empty;
    typename S::SelfMatrix none;
    EXPECT_FALSE(empty.getBezierPatches(none));
}

TYPED_TEST(NurbsSurfacePlanarScalar, SplitKnotInsertionAndCopiesKeepTheValues)
{
    using S = TypeParam;
    using I = typename Kind<S>::Interface;
    const S s = fromData<S>(randomSurface(23, Kind<S>::dimension, 2, 3, 5, 6, true));
    ASSERT_TRUE(s.isValid());
    EXPECT_EQ(s.getDimension(), static_cast<int>(Kind<S>::dimension));
    EXPECT_STREQ(s.IsA(), Kind<S>::name);
    EXPECT_TRUE(s.IsAKindOf(Kind<S>::name));
    EXPECT_FALSE(s.IsAKindOf("QEL_NurbsSurface3d"));
    for (QEL_ParamDirection dir : {QEL_PARAM_U, QEL_PARAM_V}) {
        const double t = s.getDomain(dir).getValueAtBarycentricCoordinate(0.63);
        S lower, upper;
        ASSERT_TRUE(s.split(dir, t, lower, upper, 1e-9));
        expectSameValues<I>(s, lower, lower.getDomain(QEL_PARAM_U), lower.getDomain(QEL_PARAM_V), 1e-11);
        expectSameValues<I>(s, upper, upper.getDomain(QEL_PARAM_U), upper.getDomain(QEL_PARAM_V), 1e-11);
        S edited = s;
        double at = t;
        ASSERT_TRUE(edited.insertKnot(dir, at, 2, 1e-9, false));
        ASSERT_TRUE(edited.incrementDegree(dir));
        expectSameValues<I>(s, edited, s.getDomain(QEL_PARAM_U), s.getDomain(QEL_PARAM_V), 1e-11);
        // The values agree, yet the surfaces are not equal: isEqual compares the definitions, and
        // edited has a higher degree and more knots.
        EXPECT_FALSE(s.isEqual(edited, 1e-6));
    }
    QEL_Geometry_ptr clone = s.clone();
    ASSERT_FALSE(clone.IsNull());
    typename S::SelfPtr copy;
    ASSERT_TRUE(s.createNurbsSurface(copy));
    // Tolerance 0.0 demands the very same numbers. The cast selects the comparison that takes the
    // interface.
    EXPECT_TRUE(copy->isEqual(static_cast<I const&>(s), 0.0));
    EXPECT_FALSE(s.isEqual(static_cast<I const&>(S()), 1.0));
    S assigned;
    assigned = s;
    EXPECT_TRUE(assigned.isEqual(s, 0.0));
    assigned.setControlWeight(0, 0, 3.0);
    EXPECT_FALSE(assigned.isEqual(s, 1e-6));
}

TYPED_TEST(NurbsSurfacePlanarScalar, RowCurvesRunAlongTheOtherDirection)
{
    using S = TypeParam;
    const S s = fromData<S>(randomSurface(29, Kind<S>::dimension, 2, 3, 5, 4, false));
    typename S::NurbsCurvePtr row;
    // The direction names the index that is held fixed, here u index 3, so the curve runs along v:
    // it takes the v knots and has 4 control points.
    ASSERT_TRUE(s.createNurbsRowCurve(QEL_PARAM_U, 3, row));
    EXPECT_EQ(row->getDimension(), static_cast<int>(Kind<S>::dimension));
    EXPECT_EQ(row->getKnotVector(), s.getKnotVector(QEL_PARAM_V));
    typename S::PointList points;
    ASSERT_TRUE(s.getControlPointRow(QEL_PARAM_U, 3, points));
    ASSERT_EQ(points.size(), 4u);
    for (size_t j = 0; j < 4; ++j) {
        typename S::Point p;
        ASSERT_TRUE(row->getControlPoint(j, p));
        EXPECT_EQ(p, points[j]);
    }
    // row still points at the earlier curve; a successful call replaces it.
    ASSERT_TRUE(s.createNurbsRowCurve(QEL_PARAM_V, 0, row));
    EXPECT_EQ(row->getKnotVector(), s.getKnotVector(QEL_PARAM_U));
    EXPECT_FALSE(s.createNurbsRowCurve(QEL_PARAM_BOTH, 0, row));
    // The side v = vmin of the clamped surface is its first row.
    typename S::CurvePtr iso;
    ASSERT_TRUE(s.createIsoCurve(QEL_SIDE_V_MIN, iso));
    const QEL_Interval du = s.getDomain(QEL_PARAM_U);
    const double vmin = s.getDomain(QEL_PARAM_V).getMin();
    for (int k = 0; k <= 4; ++k) {
        const double u = du.getValueAtBarycentricCoordinate(k / 4.0);
        EXPECT_LE(distance(iso->getPointAt(u), s.getPointAt(u, vmin)), 1e-12);
    }
}

TEST(NurbsSurface1d, CornersPlanesAndCollapse)
{
    // The corners are given round the square: (0,0) = 0, (1,0) = 1, (1,1) = 3, (0,1) = 2. Swapping
    // the last two would give another surface.
    const QEL_NurbsSurface1d s(0.0, 1.0, 3.0, 2.0, UNIT, UNIT);
    ASSERT_TRUE(s.isValid());
    double c = QEL_UNSET;
    ASSERT_TRUE(s.getControlPoint(1, 1, c));
    EXPECT_EQ(c, 3.0);
    ASSERT_TRUE(s.getControlPoint(0, 1, c));
    EXPECT_EQ(c, 2.0);
    EXPECT_EQ(s.getPointAt(1, 1), 3.0);
    EXPECT_NEAR(s.getPointAt(0.5, 0.5), 1.5, 1e-15);
    // (1-u)(1-v) 0 + u(1-v) 1 + uv 3 + (1-u)v 2.
    EXPECT_NEAR(s.getPointAt(0.25, 0.5), 0.125 + 0.375 + 0.75, 1e-15);

    QEL_NurbsSurface1d plane;
    ASSERT_TRUE(plane.createPlane(0.0, 1.0, 2.0, UNIT, UNIT, 0.001));
    EXPECT_NEAR(plane.getPointAt(1, 1), 3.0, 1e-15);
    const QEL_NurbsSurface1d before = plane;
    // The first two values are 0.0005 apart, less than the tolerance of 0.001, so they count as
    // coincident.
    EXPECT_FALSE(plane.createPlane(0.0, 0.0005, 2.0, UNIT, UNIT, 0.001));
    EXPECT_FALSE(plane.createPlane(0.0, 1.0, 2.0, UNIT, QEL_Interval(0.5, 0.5), 0.001));
    EXPECT_TRUE(plane.isEqual(before, 0.0));
    // With tolerance 0.0 even three equal values are accepted, which gives a constant surface.
    EXPECT_TRUE(plane.createPlane(1.0, 1.0, 1.0, UNIT, UNIT, 0.0));

    // The v = vmin row within 0.01, then spread by 0.02.
    QEL_NurbsSurface1d law(2, 1, 3, 2, false);
    ASSERT_TRUE(law.makeClampedUniform(QEL_PARAM_U, UNIT) && law.makeClampedUniform(QEL_PARAM_V, UNIT));
    for (size_t i = 0; i < 3; ++i) {
        // This row holds 1, 1.004 and 1.008, a spread of 0.008; the opposite row holds 0, 5 and
        // 10.
        ASSERT_TRUE(law.setControlPoint(i, 0, 1.0 + 0.004 * static_cast<double>(i)));
        ASSERT_TRUE(law.setControlPoint(i, 1, 5.0 * static_cast<double>(i)));
    }
    ASSERT_TRUE(law.isValid());
    EXPECT_TRUE(law.isCollapsed(QEL_SIDE_V_MIN, 0.01));
    EXPECT_FALSE(law.isCollapsed(QEL_SIDE_V_MAX, 0.01));
    ASSERT_TRUE(law.setControlPoint(2, 0, 1.02));
    EXPECT_FALSE(law.isCollapsed(QEL_SIDE_V_MIN, 0.01));
    EXPECT_FALSE(QEL_NurbsSurface1d().isCollapsed(QEL_SIDE_V_MIN, 0.01));
    QEL_NurbsSurface1d_ptr untouched;
    EXPECT_FALSE(QEL_NurbsSurface1d().createNurbsSurface(untouched));
    EXPECT_TRUE(untouched.IsNull());
}

TEST(NurbsSurface2d, PlanesBezierNetsAndCollapse)
{
    QEL_NurbsSurface2d plane;
    ASSERT_TRUE(plane.createPlane(QEL_2dPoint(0, 0), QEL_2dPoint(1, 0), QEL_2dPoint(0, 1), UNIT, UNIT, 0.001));
    QEL_2dPoint fourth;
    ASSERT_TRUE(plane.getControlPoint(1, 1, fourth));
    EXPECT_EQ(fourth, QEL_2dPoint(1, 1));
    // The plane is the identity map of the unit square.
    EXPECT_LE(plane.getPointAt(0.3, 0.8).Dist(QEL_2dPoint(0.3, 0.8)), 1e-15);
    const QEL_NurbsSurface2d before = plane;
    EXPECT_FALSE(plane.createPlane(QEL_2dPoint(0, 0), QEL_2dPoint(0, 0), QEL_2dPoint(0, 1), UNIT, UNIT, 0.001));
    EXPECT_TRUE(plane.isEqual(before, 0.0));
    EXPECT_TRUE(plane.createPlane(QEL_2dPoint(0, 0), QEL_2dPoint(0, 0), QEL_2dPoint(0, 0), UNIT, UNIT, 0.0));
    // Collinear but distinct points are accepted.
    EXPECT_TRUE(plane.createPlane(QEL_2dPoint(0, 0), QEL_2dPoint(1, 0), QEL_2dPoint(2, 0), UNIT, UNIT, 0.001));

    MatrixOfQEL_2dPoint net(3, 3);
    // Row j = 1 is (0,1), (1,1), (2,1) and row j = 2 is (0,2), (2,2), (4,2), so the width grows
    // with j from nothing.
    for (size_t i = 0; i < 3; ++i)
        for (size_t j = 0; j < 3; ++j)
            net(i, j) = QEL_2dPoint(static_cast<double>(i) * static_cast<double>(j), static_cast<double>(j));
    QEL_NurbsSurface2d fan;
    ASSERT_TRUE(fan.createBezierSurface(net, UNIT, UNIT));
    // The j = 0 row is one point: the side v = vmin is collapsed, u = umin (the points (0, j)) not.
    EXPECT_TRUE(fan.isCollapsed(QEL_SIDE_V_MIN, 1e-9));
    // The u = umin points (0,0), (0,1), (0,2) reach over a length of 2: tolerance 1.0 falls short
    // and 2.0 is enough.
    EXPECT_FALSE(fan.isCollapsed(QEL_SIDE_U_MIN, 1.0));
    EXPECT_TRUE(fan.isCollapsed(QEL_SIDE_U_MIN, 2.0));
    // A zero tolerance reports no collapse, even though the points of this row coincide.
    EXPECT_FALSE(fan.isCollapsed(QEL_SIDE_V_MIN, 0.0));
    MatrixOfQEL_2dPoint read;
    ASSERT_TRUE(fan.getControlPoints(read));
    EXPECT_TRUE(read == net);
}
