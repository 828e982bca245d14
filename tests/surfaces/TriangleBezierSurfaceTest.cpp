/*
 * Tests triangular Bezier patches: storage layout, index checks, weights, copies, transforms,
 * bounding boxes, the split into three NURBS surfaces, and failed allocations. The expected points
 * come from a de Casteljau evaluation of control points read through the public interface, so the
 * patch is not measured against its own arithmetic. Barycentric (u, v, w) goes with the index
 * triple (i, j, k), whose sum is the degree. Calls that are refused are checked twice, once for
 * the false result and once for what they left untouched, often by comparing state() before and
 * after.
 */
#include "TriangleBezierTruth.h"

#include "qel/foundation/detail/AllocationFailure.h"
#include "qel/math/BoundingBox.h"
#include "qel/math/Transformation3d.h"
#include "qel/math/Unset.h"
#include "qel/nurbs/NurbsSurface3d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

using triangle_truth::evaluate;
using triangle_truth::randomPatch;

namespace {

// Opens the stored doubles to the tests.
class StoragePatch : public QEL_TriangleBezierSurface {
public:
    using QEL_TriangleBezierSurface::QEL_TriangleBezierSurface;
    using QEL_TriangleBezierSurface::getCP;
};

void expectNear(QEL_3dPoint const& a, QEL_3dPoint const& b, double tol)
{
    // The non-fatal form lets the loop go on, so one failure reports each coordinate that is off
    // and not just the first.
    for (size_t c = 0; c < 3; ++c)
        EXPECT_NEAR(a[c], b[c], tol) << "coordinate " << c;
}

// Every stored double and the fields, for "left as it was" checks.
std::vector<double> state(QEL_TriangleBezierSurface const& p)
{
    // The degree and both flags come first, so patches that differ only in form or validity
    // compare unequal too.
    std::vector<double> s = {static_cast<double>(p.getDegree()), p.isRational() ? 1.0 : 0.0,
                             p.isValid() ? 1.0 : 0.0};
    const size_t n = p.getDegree();
    // Without storage the degree may be a marker or a huge number, and the loops below would run
    // over indices that hold nothing.
    if (!p.isValid())
        return s;
    for (size_t i = 0; i <= n; ++i)
        for (size_t j = 0; i + j <= n; ++j) {
            QEL_3dPoint q;
            // The result of the read is recorded as well, so a point that becomes unreadable shows
            // up as a change.
            s.push_back(p.getControlPoint(i, j, n - i - j, q) ? 1.0 : 0.0);
            s.insert(s.end(), {q[0], q[1], q[2], p.getControlWeight(i, j, n - i - j)});
        }
    return s;
}

QEL_3dPoint lerp(QEL_3dPoint const& a, QEL_3dPoint const& b, double t)
{
    return QEL_3dPoint(a[0] + t * (b[0] - a[0]), a[1] + t * (b[1] - a[1]), a[2] + t * (b[2] - a[2]));
}

// Each output of split at (s, t) against the patch at the bilinear image of (s, t) in the
// output's domain quadrilateral, all points in barycentric coordinates.
void expectSplitMatches(QEL_TriangleBezierSurface const& patch, double u, double v, double w, double tol)
{
    // The fatal checks in this helper return from the helper alone; the test that called it
    // carries on with its next patch or point.
    QEL_NurbsSurface3d_ptr s[3];
    ASSERT_TRUE(patch.split(u, v, w, s[0], s[1], s[2]));
    // Q12, Q23 and Q13 are the points where the lines from the opposite corners through P meet the
    // sides. Q12 is P with w dropped and the rest rescaled to sum 1: (0.2, 0.3, 0.5) gives (0.4,
    // 0.6, 0). The sums u + v, v + w and u + w must not be zero.
    const QEL_3dPoint P(u, v, w), Q12(u / (u + v), v / (u + v), 0.0), Q23(0.0, v / (v + w), w / (v + w)),
        Q13(u / (u + w), 0.0, w / (u + w)), C1(1, 0, 0), C2(0, 1, 0), C3(0, 0, 1);
    // Corners are listed around each quadrilateral, for the surface parameters (0, 0), (1, 0), (1,
    // 1) and (0, 1). All three start at P and have a corner of the triangle opposite to it, C3, C1
    // and C2 in the order of the outputs.
    const QEL_3dPoint quads[3][4] = {{P, Q23, C3, Q13}, {P, Q13, C1, Q12}, {P, Q12, C2, Q23}};
    for (size_t o = 0; o < 3; ++o) {
        ASSERT_TRUE(s[o].IsValid());
        EXPECT_EQ(s[o]->getDegree(QEL_PARAM_U), patch.getDegree());
        EXPECT_EQ(s[o]->getDegree(QEL_PARAM_V), patch.getDegree());
        EXPECT_EQ(s[o]->isRational(), patch.isRational());
        // The values 0 and 1 put samples on the edges and corners of each output, where
        // neighbouring outputs meet; the others test the interior.
        for (double a : {0.0, 0.25, 0.6, 1.0})
            for (double b : {0.0, 0.4, 0.9, 1.0}) {
                const QEL_3dPoint bottom = lerp(quads[o][0], quads[o][1], a);
                // Entries 3 and 2 are taken in this order because the corners run around the
                // quadrilateral, so the top edge has to be walked backwards to follow the bottom
                // one.
                const QEL_3dPoint top = lerp(quads[o][3], quads[o][2], a);
                const QEL_3dPoint bary = lerp(bottom, top, b);
                expectNear(s[o]->getPointAt(a, b), evaluate(patch, bary[0], bary[1], bary[2]), tol);
            }
    }
}

} // namespace

TEST(TriangleBezierSurface, FlatTriangleAndStorageOrder)
{
    const QEL_3dPoint p1(1, 2, 3), p2(4, 5, 6), p3(-1, 0, 2);
    QEL_TriangleBezierSurface flat(p1, p2, p3);
    EXPECT_TRUE(flat.isValid());
    EXPECT_EQ(flat.getDegree(), 1u);
    EXPECT_EQ(flat.getControlPointCount(), 3u);
    EXPECT_FALSE(flat.isRational());
    QEL_3dPoint q;
    // The constructor's points do not follow the index order: p1 belongs to (0, 0, 1), p2 to (1,
    // 0, 0) and p3 to (0, 1, 0).
    ASSERT_TRUE(flat.getControlPoint(0, 0, 1, q));
    EXPECT_EQ(q, p1);
    ASSERT_TRUE(flat.getControlPoint(1, 0, 0, q));
    EXPECT_EQ(q, p2);
    ASSERT_TRUE(flat.getControlPoint(0, 1, 0, q));
    EXPECT_EQ(q, p3);
    // The indices sum to 2, not to the degree 1, although each one alone is in range.
    EXPECT_FALSE(flat.getControlPoint(1, 1, 0, q));
    EXPECT_TRUE(flat.IsAKindOf("QEL_TriangleSurface"));
    EXPECT_TRUE(flat.IsAKindOf("QEL_Geometry3d"));
    EXPECT_STREQ(flat.IsA(), "QEL_TriangleBezierSurface");

    // Degree 3: (0, 0, 3) at element 0, (3, 0, 0) at 6, (2, 1, 0) at 7, (0, 3, 0) at 9.
    for (bool rational : {false, true}) {
        StoragePatch cubic(3, rational);
        ASSERT_TRUE(cubic.isValid());
        EXPECT_EQ(cubic.getControlPointCount(), 10u);
        // A rational point takes four doubles, with the weight last. The positions checked below
        // fit (i + j)(i + j + 1) / 2 + j: for (2, 1, 0) that is 3 * 4 / 2 + 1 = 7.
        const size_t stride = rational ? 4 : 3;
        double const* base = cubic.getCP(0, 0, 3);
        ASSERT_NE(base, nullptr);
        EXPECT_EQ(cubic.getCP(3, 0, 0) - base, static_cast<std::ptrdiff_t>(6 * stride));
        EXPECT_EQ(cubic.getCP(2, 1, 0) - base, static_cast<std::ptrdiff_t>(7 * stride));
        EXPECT_EQ(cubic.getCP(0, 3, 0) - base, static_cast<std::ptrdiff_t>(9 * stride));
        // Fresh points are unset with weight 1.
        EXPECT_EQ(base[0], QEL_UNSET);
        EXPECT_EQ(cubic.getControlWeight(1, 1, 1), 1.0);
        ASSERT_TRUE(cubic.setControlPoint(2, 1, 0, QEL_3dPoint(7, 8, 9)));
        if (rational) {
            ASSERT_TRUE(cubic.setControlWeight(2, 1, 0, 2.0));
        }
        // Rational points are stored multiplied by their weight, so x = 7 becomes 14 once the
        // weight is 2. Setting the weight must rescale the stored coordinates, or the point itself
        // would move.
        EXPECT_EQ(cubic.getCP(2, 1, 0)[0], rational ? 14.0 : 7.0);
        if (rational) {
            EXPECT_EQ(cubic.getCP(2, 1, 0)[3], 2.0);
        }
    }
}

TEST(TriangleBezierSurface, IndexTriplesAreCheckedEachAndWhole)
{
    StoragePatch patch(3, true);
    // In unsigned arithmetic SIZE_MAX + 4 is 3, the degree of this patch. A check of the sum alone
    // would accept such triples and index far outside the storage, so each index needs its own
    // check.
    const size_t huge = SIZE_MAX;
    // Sums that wrap around to the degree, and sums that are simply wrong.
    const size_t bad[][3] = {{huge, 4, 0}, {4, huge, 0}, {0, 4, huge}, {huge, 2, 2}, {1, 1, 0}, {3, 0, 1}};
    for (auto const& t : bad) {
        QEL_3dPoint q(5, 5, 5);
        EXPECT_FALSE(patch.getControlPoint(t[0], t[1], t[2], q));
        EXPECT_EQ(q, QEL_3dPoint(5, 5, 5));
        EXPECT_FALSE(patch.setControlPoint(t[0], t[1], t[2], q));
        EXPECT_EQ(patch.getControlWeight(t[0], t[1], t[2]), QEL_UNSET);
        EXPECT_FALSE(patch.setControlWeight(t[0], t[1], t[2], 2.0));
        EXPECT_EQ(patch.getCP(t[0], t[1], t[2]), nullptr);
    }
}

TEST(TriangleBezierSurface, DegreesWithoutStorage)
{
    // The marker, counts that do not fit and the largest size: no storage, nothing readable.
    for (size_t n : {QEL_TriangleBezierSurface::NO_DEGREE, SIZE_MAX, size_t(1) << 33, size_t(1) << 63}) {
        QEL_TriangleBezierSurface patch(n, true);
        EXPECT_FALSE(patch.isValid()) << n;
        EXPECT_EQ(patch.getDegree(), n);
        // The count is asserted for the marker and for sizes above 2^40; for 2^33 the test looks
        // at validity and the refusals alone.
        if (n == QEL_TriangleBezierSurface::NO_DEGREE || n > (size_t(1) << 40)) {
            EXPECT_EQ(patch.getControlPointCount(), 0u);
        }
        QEL_3dPoint q;
        EXPECT_FALSE(patch.getControlPoint(n, 0, 0, q));
        EXPECT_FALSE(patch.setControlPoint(0, n, 0, q));
        // Without storage the weight reads as 1, even though the patch was made rational. That
        // differs from a bad triple on a valid patch, which gives QEL_UNSET.
        EXPECT_EQ(patch.getControlWeight(0, 0, n), 1.0);
        TriangleGridOfQEL_3dPoint points(2);
        QEL_TriangleGridOfDouble weights(2, 3.0);
        EXPECT_FALSE(patch.getControlPoints(points));
        // A refused read must not resize or overwrite the caller's grid, hence the checks of the
        // old edge size here and the old weight below.
        EXPECT_EQ(points.edgeSize(), 2u);
        EXPECT_FALSE(patch.getControlWeights(weights));
        EXPECT_EQ(weights(0, 0, 1), 3.0);
        // For the largest size n + 1 wraps to the edge size of an empty grid.
        EXPECT_FALSE(patch.setControlPoints(TriangleGridOfQEL_3dPoint(0)));
        EXPECT_FALSE(patch.setControlWeights(QEL_TriangleGridOfDouble(0)));
        QEL_NurbsSurface3d_ptr s1, s2, s3;
        EXPECT_FALSE(patch.split(0.2, 0.3, 0.5, s1, s2, s3));
        EXPECT_FALSE(patch.transform(QEL_Transformation3d(QEL_3dVector(1, 0, 0))));
        QEL_BoundingBox3d box;
        EXPECT_FALSE(patch.getBoundingBox(box));
        EXPECT_FALSE(patch.removeArtificialWeights());
        QEL_TriangleBezierSurface copy(patch);
        EXPECT_FALSE(copy.isValid());
        EXPECT_EQ(copy.getDegree(), n);
    }
    QEL_TriangleBezierSurface empty;
    EXPECT_FALSE(empty.isValid());
    EXPECT_EQ(empty.getDegree(), QEL_TriangleBezierSurface::NO_DEGREE);
    EXPECT_EQ(empty.getControlPointCount(), 0u);
    // Assigning the empty patch drops the storage.
    QEL_TriangleBezierSurface cubic(3, false);
    cubic = empty;
    EXPECT_FALSE(cubic.isValid());
    QEL_3dPoint q;
    // The triple sums to the stored degree, so the missing storage has to be what refuses it.
    EXPECT_FALSE(cubic.getControlPoint(QEL_TriangleBezierSurface::NO_DEGREE, 0, 0, q));
}

TEST(TriangleBezierSurface, WeightsAndRationalForm)
{
    // The engine starts from a fixed seed, so it yields the same sequence on every run and a
    // failure can be repeated.
    std::mt19937_64 rng(5);
    QEL_TriangleBezierSurface patch = randomPatch(rng, 4, false);
    const QEL_TriangleBezierSurface original(patch);
    TriangleGridOfQEL_3dPoint before;
    ASSERT_TRUE(patch.getControlPoints(before));
    EXPECT_EQ(before.edgeSize(), 5u);

    // Non-rational patches take no weights.
    EXPECT_EQ(patch.getControlWeight(0, 0, 4), 1.0);
    EXPECT_FALSE(patch.setControlWeight(0, 0, 4, 2.0));

    ASSERT_TRUE(patch.setRational(true));
    EXPECT_TRUE(patch.isRational());
    EXPECT_FALSE(patch.isTrueRational());
    for (double bad : {0.0, -1.0, std::nan(""), std::numeric_limits<double>::infinity()})
        EXPECT_FALSE(patch.setControlWeight(0, 0, 4, bad)) << bad;
    // Changing one weight makes the weights unequal, which is what isTrueRational looks for, while
    // the control points read back must stay where they were.
    ASSERT_TRUE(patch.setControlWeight(0, 0, 4, 2.0));
    EXPECT_TRUE(patch.isTrueRational());
    TriangleGridOfQEL_3dPoint weighted;
    ASSERT_TRUE(patch.getControlPoints(weighted));
    for (size_t k = 0; k < before.size(); ++k)
        expectNear(weighted[k], before[k], 1e-15);
    ASSERT_TRUE(patch.setControlWeight(0, 0, 4, 1.0));
    EXPECT_FALSE(patch.isTrueRational());

    // Equal weights are artificial: the patch returns to the polynomial form, the same points.
    ASSERT_TRUE(patch.removeArtificialWeights());
    EXPECT_FALSE(patch.isRational());
    TriangleGridOfQEL_3dPoint after;
    ASSERT_TRUE(patch.getControlPoints(after));
    for (size_t k = 0; k < before.size(); ++k)
        expectNear(after[k], before[k], 1e-15);

    // A truly rational patch keeps its weights, and going polynomial divides by them.
    QEL_TriangleBezierSurface rational = randomPatch(rng, 3, true);
    TriangleGridOfQEL_3dPoint cartesian;
    ASSERT_TRUE(rational.getControlPoints(cartesian));
    // Success here does not mean that weights were removed: with unequal weights the call returns
    // true and leaves the patch rational.
    ASSERT_TRUE(rational.removeArtificialWeights());
    EXPECT_TRUE(rational.isRational());
    // Dropping unequal weights keeps the control points, not the shape of the surface, so the test
    // compares control points and not evaluated points.
    ASSERT_TRUE(rational.setRational(false));
    ASSERT_TRUE(rational.getControlPoints(after));
    for (size_t k = 0; k < cartesian.size(); ++k)
        expectNear(after[k], cartesian[k], 1e-14);
}

TEST(TriangleBezierSurface, GridsOfPointsAndWeights)
{
    std::mt19937_64 rng(6);
    QEL_TriangleBezierSurface source = randomPatch(rng, 3, true);
    TriangleGridOfQEL_3dPoint points;
    QEL_TriangleGridOfDouble weights;
    ASSERT_TRUE(source.getControlPoints(points));
    ASSERT_TRUE(source.getControlWeights(weights));
    EXPECT_EQ(weights.edgeSize(), 4u);
    EXPECT_EQ(weights(1, 1, 1), source.getControlWeight(1, 1, 1));

    QEL_TriangleBezierSurface target(3, true);
    // With the weights in first, setting the points has to multiply by weights already present.
    // randomPatch works the other way round, point before weight, and both orders must give the
    // same patch.
    ASSERT_TRUE(target.setControlWeights(weights));
    ASSERT_TRUE(target.setControlPoints(points));
    for (double u : {0.2, 0.5})
        expectNear(evaluate(target, u, 0.3, 0.7 - u), evaluate(source, u, 0.3, 0.7 - u), 1e-14);

    // Wrong edge sizes change nothing; the weights stop at the first refusal.
    const std::vector<double> kept = state(target);
    // A grid fits when its edge size is the degree plus 1, here 4, so 3 and 5 are both refused.
    EXPECT_FALSE(target.setControlPoints(TriangleGridOfQEL_3dPoint(3)));
    EXPECT_FALSE(target.setControlWeights(QEL_TriangleGridOfDouble(5, 2.0)));
    EXPECT_EQ(state(target), kept);
    QEL_TriangleGridOfDouble partly(4, 3.0);
    partly(2, 0, 1) = 0.0; // the fifth node in order i, then j
    EXPECT_FALSE(target.setControlWeights(partly));
    // The four nodes with i = 0 and the three with i = 1 come before (2, 0, 1), so seven weights
    // are already 3 when the zero is refused. A false result can therefore leave the weights
    // partly replaced.
    EXPECT_EQ(target.getControlWeight(0, 0, 3), 3.0);
    EXPECT_EQ(target.getControlWeight(1, 2, 0), 3.0);
    EXPECT_EQ(target.getControlWeight(2, 0, 1), weights(2, 0, 1));

    QEL_TriangleBezierSurface polynomial(2, false);
    // Even weights that are all 1 are refused by a polynomial patch, while reading its weights
    // works and gives 1.
    EXPECT_FALSE(polynomial.setControlWeights(QEL_TriangleGridOfDouble(3, 1.0)));
    ASSERT_TRUE(polynomial.getControlWeights(weights));
    EXPECT_EQ(weights(0, 1, 1), 1.0);
}

TEST(TriangleBezierSurface, CopiesAreDeep)
{
    std::mt19937_64 rng(7);
    QEL_TriangleBezierSurface patch = randomPatch(rng, 2, true);
    QEL_TriangleBezierSurface copy(patch);
    QEL_Geometry_ptr cloned = patch.clone();
    QEL_TriangleBezierSurface_ptr typed(cloned);
    ASSERT_TRUE(typed.IsValid());
    const std::vector<double> kept = state(patch);
    patch.setControlPoint(1, 1, 0, QEL_3dPoint(9, 9, 9));
    EXPECT_EQ(state(copy), kept);
    EXPECT_EQ(state(*typed), kept);
    // The target starts with another degree and without weights, so the assignment has to replace
    // the storage and the form as well as the values.
    QEL_TriangleBezierSurface assigned(5, false);
    assigned = copy;
    EXPECT_EQ(state(assigned), kept);
}

TEST(TriangleBezierSurface, TransformAndBoundingBox)
{
    std::mt19937_64 rng(8);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const QEL_Transformation3d trafo(QEL_3dPoint(1, 2, 3), QEL_3dVector(1, 1, 0.5), 0.7, 1.3, 0.4);
    for (bool rational : {false, true}) {
        QEL_TriangleBezierSurface patch = randomPatch(rng, 4, rational);
        QEL_TriangleBezierSurface moved(patch);
        ASSERT_TRUE(moved.transform(trafo));
        QEL_BoundingBox3d box;
        ASSERT_TRUE(moved.getBoundingBox(box));
        for (int s = 0; s < 200; ++s) {
            double u = unit(rng), v = unit(rng);
            // Draws from the upper half of the unit square are reflected into the triangle, which
            // keeps them evenly spread: (0.8, 0.6) becomes (0.2, 0.4).
            if (u + v > 1.0) {
                u = 1.0 - u;
                v = 1.0 - v;
            }
            QEL_3dPoint p = evaluate(patch, u, v, 1.0 - u - v);
            trafo.applyTrafo(p);
            const QEL_3dPoint q = evaluate(moved, u, v, 1.0 - u - v);
            expectNear(q, p, 1e-12);
            // The weights are positive, so each patch point lies in the convex hull of the control
            // points, and a box around those holds it.
            EXPECT_TRUE(box.contains(q, false));
        }
    }
    // A point of weight 0 cannot be read: the box fails.
    StoragePatch zero(2, true);
    for (size_t i = 0; i <= 2; ++i)
        for (size_t j = 0; i + j <= 2; ++j)
            zero.setControlPoint(i, j, 2 - i - j, QEL_3dPoint(1, 1, 1));
    // The setter refuses a zero weight, so the test writes it straight into the fourth stored
    // double.
    zero.getCP(1, 0, 1)[3] = 0.0;
    QEL_BoundingBox3d box;
    EXPECT_FALSE(zero.getBoundingBox(box));
    QEL_3dPoint q;
    EXPECT_FALSE(zero.getControlPoint(1, 0, 1, q));
    // Even a valid weight is refused here: the stored coordinates cannot be divided by 0 to find
    // the point that should be kept.
    EXPECT_FALSE(zero.setControlWeight(1, 0, 1, 2.0));
}

TEST(TriangleBezierSurface, SplitOfTheFlatTriangle)
{
    const QEL_3dPoint p1(0, 0, 0), p2(4, 0, 0), p3(0, 2, 1);
    QEL_TriangleBezierSurface flat(p1, p2, p3);
    QEL_NurbsSurface3d_ptr s1, s2, s3;
    ASSERT_TRUE(flat.split(1.0 / 3, 1.0 / 3, 1.0 / 3, s1, s2, s3));
    const QEL_3dPoint centroid((p1[0] + p2[0] + p3[0]) / 3, (p1[1] + p2[1] + p3[1]) / 3, (p1[2] + p2[2] + p3[2]) / 3);
    QEL_3dPoint c;
    // At degree 1 the control points are the corners of the output, so the corner order can be
    // read off directly: the split point, the foot on side p3 p1, then p1, then the foot on side
    // p2 p1.
    ASSERT_TRUE(s1->getControlPoint(0, 0, c));
    expectNear(c, centroid, 1e-15);
    ASSERT_TRUE(s1->getControlPoint(1, 0, c));
    expectNear(c, lerp(p3, p1, 0.5), 1e-15);
    ASSERT_TRUE(s1->getControlPoint(1, 1, c));
    expectNear(c, p1, 1e-15);
    ASSERT_TRUE(s1->getControlPoint(0, 1, c));
    expectNear(c, lerp(p2, p1, 0.5), 1e-15);
    EXPECT_EQ(s1->getControlPointCount(QEL_PARAM_U), 2u);
    EXPECT_EQ(s1->getDomain(QEL_PARAM_U), QEL_Interval::Unit);
    EXPECT_EQ(s1->getDomain(QEL_PARAM_V), QEL_Interval::Unit);
    expectSplitMatches(flat, 1.0 / 3, 1.0 / 3, 1.0 / 3, 1e-14);
}

TEST(TriangleBezierSurface, SplitIsExactOnRandomPatches)
{
    std::mt19937_64 rng(9);
    // The lower bound keeps the split point off the sides, where a split is refused. The smallest
    // coordinate after scaling is about 0.02 / 2.02, or 0.0099.
    std::uniform_real_distribution<double> unit(0.02, 1.0);
    for (size_t n : {1, 2, 3, 5, 8}) {
        for (bool rational : {false, true}) {
            const QEL_TriangleBezierSurface patch = randomPatch(rng, n, rational);
            expectSplitMatches(patch, 1.0 / 3, 1.0 / 3, 1.0 / 3, 1e-12);
            for (int trial = 0; trial < 3; ++trial) {
                const double a = unit(rng), b = unit(rng), c = unit(rng);
                expectSplitMatches(patch, a / (a + b + c), b / (a + b + c), c / (a + b + c), 1e-11);
            }
        }
    }
    // Points near a side still split exactly.
    const QEL_TriangleBezierSurface cubic = randomPatch(rng, 3, true);
    expectSplitMatches(cubic, 0.98, 0.01, 0.01, 1e-11);
}

TEST(TriangleBezierSurface, RefusedSplitsLeaveTheOutputs)
{
    std::mt19937_64 rng(10);
    const QEL_TriangleBezierSurface patch = randomPatch(rng, 3, true);
    // Pointers that already hold a surface show that a refused split neither clears nor replaces
    // its outputs; s2 stays null to cover the empty case.
    QEL_NurbsSurface3d_ptr marker;
    marker.Create(new QEL_NurbsSurface3d());
    const double nan = std::nan("");
    // Each triple breaks one rule or more: a coordinate of zero or below, one that is not a
    // number, or a sum too far from 1. The last one is off by 2e-7 and refused, while 1e-7 is
    // accepted below.
    const double bad[][3] = {{0.0, 0.5, 0.5}, {0.3, 0.3, 0.3}, {1.0, 0.0, 0.0}, {-0.1, 0.6, 0.5},
                             {nan, 0.5, 0.5}, {0.5, 0.5, 1e-6},  {0.4, 0.4, 0.2 + 2e-7}};
    for (auto const& p : bad) {
        QEL_NurbsSurface3d_ptr s1(marker), s2, s3(marker);
        EXPECT_FALSE(patch.split(p[0], p[1], p[2], s1, s2, s3));
        EXPECT_EQ(s1.DataPtr(), marker.DataPtr());
        EXPECT_TRUE(s2.IsNull());
        EXPECT_EQ(s3.DataPtr(), marker.DataPtr());
    }
    // Within the tolerance of the sum the point is taken.
    QEL_NurbsSurface3d_ptr s1, s2, s3;
    EXPECT_TRUE(patch.split(0.4, 0.4, 0.2 + 1e-7, s1, s2, s3));
    // Degrees that NURBS surfaces cannot have.
    for (size_t n : {0, 33}) {
        QEL_TriangleBezierSurface odd = randomPatch(rng, n, false);
        // The patches themselves are valid, so the refusal that follows comes from the split and
        // not from missing storage.
        ASSERT_TRUE(odd.isValid());
        QEL_NurbsSurface3d_ptr a(marker), b(marker), c(marker);
        EXPECT_FALSE(odd.split(0.2, 0.3, 0.5, a, b, c));
        EXPECT_EQ(a.DataPtr(), marker.DataPtr());
    }
}

TEST(TriangleBezierSurface, FailedAllocationsChangeNothing)
{
    std::mt19937_64 rng(11);
    QEL_TriangleBezierSurface patch = randomPatch(rng, 4, false);
    const std::vector<double> kept = state(patch);
    {
        qel_detail::AllocationFailureScope fail(0);
        EXPECT_FALSE(patch.setRational(true));
        QEL_TriangleBezierSurface big(6, true);
        EXPECT_FALSE(big.isValid());
        // The setters in randomPatch fail quietly on a patch without storage, so it returns an
        // invalid patch instead of stopping.
        QEL_TriangleBezierSurface wide = randomPatch(rng, 7, true);
        EXPECT_FALSE(wide.isValid());
        QEL_NurbsSurface3d_ptr s1, s2, s3;
        EXPECT_FALSE(patch.split(0.2, 0.3, 0.5, s1, s2, s3));
        EXPECT_TRUE(s1.IsNull() && s2.IsNull() && s3.IsNull());
    }
    EXPECT_EQ(state(patch), kept);
    // Built outside the failing scopes, because both the assignment and the splits below need a
    // source with storage.
    QEL_TriangleBezierSurface large = randomPatch(rng, 9, true);
    {
        qel_detail::AllocationFailureScope fail(0);
        // The degree 9 rational source needs 55 * 4 doubles and the target holds 15 * 3, so new
        // storage is required. When that fails, the old points, degree and form must all survive,
        // which the comparison after the scope checks.
        patch = large;
    }
    EXPECT_EQ(state(patch), kept);
    // Each later allocation of a split failing in turn: false, outputs empty.
    for (long ok = 1; ok < 40; ok += 3) {
        // The pointers are new in each round, so finding them null shows that a split failing
        // midway hands out none of its surfaces. The count runs 1, 4, 7 up to 37; failure at the
        // very first allocation is covered above.
        QEL_NurbsSurface3d_ptr s1, s2, s3;
        qel_detail::AllocationFailureScope fail(ok);
        EXPECT_FALSE(large.split(0.2, 0.3, 0.5, s1, s2, s3));
        EXPECT_TRUE(s1.IsNull() && s2.IsNull() && s3.IsNull());
    }
}
