#include "NurbsSurfaceTestHelpers.h"

#include "qel/math/Unset.h"
#include "qel/nurbs/NurbsCurveBase.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace surface_test;

namespace {

constexpr double SEAM_TOL = 1.490116119385e-8;

// A smooth bicubic surface with a u knot of multiplicity 3 at 0.5 made by knot insertion: every
// row stays C2 across it.
QEL_NurbsSurfaceBase tripleKnotSurface()
{
    const SurfaceData data = randomSurface(51, 3, 3, 3, 4, 5, false);
    QEL_NurbsSurfaceBase s = makeSurface(data);
    QEL_NurbsCurveBase c(0);
    EXPECT_TRUE(s.getDirectionCurve(QEL_PARAM_U, c));
    double t = 0.5;
    EXPECT_TRUE(c.insertKnot(t, 3, 1e-12, false));
    EXPECT_TRUE(s.setDirectionCurve(QEL_PARAM_U, c));
    return s;
}

// Index along u of the point the triple knot at 0.5 interpolates.
size_t knotPoint(QEL_NurbsSurfaceBase const& s)
{
    for (size_t i = 0; i < s.getKnotCount(QEL_PARAM_U); ++i)
        if (s.getKnotValue(QEL_PARAM_U, i) == 0.5)
            return i;
    return 0;
}

} // namespace

TEST(NurbsSurfaceContinuity, MultipleKnotsOfASmoothSurfaceAreNotDiscontinuities)
{
    const QEL_NurbsSurfaceBase s = tripleKnotSurface();
    QEL_ListOfDouble out;
    ASSERT_TRUE(s.getInnerDiscontinuities(QEL_PARAM_U, out, 1, true, false));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0], 0.5);
    ASSERT_TRUE(s.getInnerDiscontinuities(QEL_PARAM_U, out, 1, false, false));
    EXPECT_EQ(out.size(), 0u);
    ASSERT_TRUE(s.getInnerDiscontinuities(QEL_PARAM_U, out, 2, false, true));
    EXPECT_EQ(out.size(), 0u);
    // Both searches see the candidate with knotsOnly and pass it otherwise.
    EXPECT_EQ(s.getNextDiscontinuity(QEL_PARAM_U, 0.1, 1, true, false), 0.5);
    EXPECT_EQ(s.getNextDiscontinuity(QEL_PARAM_U, 0.1, 1, false, false), 1.0);
    EXPECT_EQ(s.getPrevDiscontinuity(QEL_PARAM_U, 0.9, 1, true, false), 0.5);
    EXPECT_EQ(s.getPrevDiscontinuity(QEL_PARAM_U, 0.9, 1, false, false), 0.0);
    EXPECT_EQ(s.getNextDiscontinuity(QEL_PARAM_U, 0.6, 1, true, false), 1.0);
    EXPECT_EQ(s.getPrevDiscontinuity(QEL_PARAM_U, 0.4, 1, true, false), 0.0);
    // A simple knot is no candidate for C1 in degree 3.
    EXPECT_EQ(s.getNextDiscontinuity(QEL_PARAM_V, -1.0, 1, true, false), 2.0);
}

TEST(NurbsSurfaceContinuity, AKinkInOneRowAndTangentsOfDifferentLength)
{
    const QEL_NurbsSurfaceBase smooth = tripleKnotSurface();
    const size_t k = knotPoint(smooth);
    QEL_ListOfDouble out;

    QEL_NurbsSurfaceBase kinked(smooth);
    double p[3];
    ASSERT_TRUE(kinked.getControlPoint(k, 2, p));
    p[2] += 0.5;
    ASSERT_TRUE(kinked.setControlPoint(k, 2, p));
    ASSERT_TRUE(kinked.getInnerDiscontinuities(QEL_PARAM_U, out, 1, false, false));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0], 0.5);
    EXPECT_EQ(kinked.getNextDiscontinuity(QEL_PARAM_U, 0.1, 1, false, false), 0.5);
    ASSERT_TRUE(kinked.getInnerDiscontinuities(QEL_PARAM_U, out, 0, false, false));
    EXPECT_EQ(out.size(), 0u);

    // In every row the point after the knot moves out along the tangent: G1 but not C1.
    QEL_NurbsSurfaceBase stretched(smooth);
    for (size_t j = 0; j < 5; ++j) {
        double a[3], b[3];
        ASSERT_TRUE(stretched.getControlPoint(k, j, a));
        ASSERT_TRUE(stretched.getControlPoint(k + 1, j, b));
        for (size_t c = 0; c < 3; ++c)
            b[c] = a[c] + 2.0 * (b[c] - a[c]);
        ASSERT_TRUE(stretched.setControlPoint(k + 1, j, b));
    }
    ASSERT_TRUE(stretched.getInnerDiscontinuities(QEL_PARAM_U, out, 1, false, false));
    EXPECT_EQ(out.size(), 1u);
    ASSERT_TRUE(stretched.getInnerDiscontinuities(QEL_PARAM_U, out, 1, false, true));
    EXPECT_EQ(out.size(), 0u);
    EXPECT_EQ(stretched.getNextDiscontinuity(QEL_PARAM_U, 0.1, 1, false, false), 0.5);
    EXPECT_EQ(stretched.getNextDiscontinuity(QEL_PARAM_U, 0.1, 1, false, true), 1.0);

    // In every row the point after the knot takes the place of the point before it: the surface
    // folds back on itself, and the tangent that turns back is a geometric break although a
    // reversed parameter would adapt it.
    QEL_NurbsSurfaceBase folded(smooth);
    for (size_t j = 0; j < 5; ++j) {
        double b[3];
        ASSERT_TRUE(folded.getControlPoint(k - 1, j, b));
        ASSERT_TRUE(folded.setControlPoint(k + 1, j, b));
    }
    ASSERT_TRUE(folded.getInnerDiscontinuities(QEL_PARAM_U, out, 1, false, true));
    EXPECT_EQ(out.size(), 1u);
    EXPECT_EQ(folded.getNextDiscontinuity(QEL_PARAM_U, 0.1, 1, false, true), 0.5);
    EXPECT_EQ(folded.getPrevDiscontinuity(QEL_PARAM_U, 0.9, 1, false, true), 0.5);
}

TEST(NurbsSurfaceContinuity, SeamContinuityOfAPeriodicDirection)
{
    // Uniform unclamped knots in u; the last three columns repeat the first three.
    const size_t n = 7;
    SurfaceData data = randomSurface(61, 3, 3, 2, n, 4, true);
    const QEL_KnotVector uniform(3, n, QEL_Interval(0, 1), false);
    data.ku = knot_test::storedKnots(uniform);
    for (size_t i = 0; i < 3; ++i)
        for (size_t j = 0; j < 4; ++j) {
            for (size_t c = 0; c < 3; ++c)
                data.points[((n - 3 + i) * 4 + j) * 3 + c] = data.points[(i * 4 + j) * 3 + c];
            data.weights[(n - 3 + i) * 4 + j] = data.weights[i * 4 + j];
        }
    QEL_NurbsSurfaceBase s = makeSurface(data);
    ASSERT_EQ(s.getKnotVector(QEL_PARAM_U).getSupportedSeamContinuity(), 2);
    EXPECT_EQ(s.getSeamContinuity(QEL_PARAM_U, 1e-9), 2);
    EXPECT_TRUE(s.isClosed(QEL_PARAM_U, 1e-9));
    EXPECT_EQ(s.getSeamContinuity(QEL_PARAM_V, 1e-9), -1);
    double p[3];
    ASSERT_TRUE(s.getControlPoint(n - 2, 1, p));
    p[0] += 1e-6;
    ASSERT_TRUE(s.setControlPoint(n - 2, 1, p));
    EXPECT_EQ(s.getSeamContinuity(QEL_PARAM_U, 1e-9), -1);
}

TEST(NurbsSurfaceContinuity, ClosednessComparesCartesianEnds)
{
    SurfaceData data = randomSurface(71, 3, 2, 3, 4, 5, true);
    for (size_t i = 0; i < 4; ++i) {
        for (size_t c = 0; c < 3; ++c)
            data.points[(i * 5 + 4) * 3 + c] = data.points[(i * 5) * 3 + c];
        // Other weights, same Cartesian points.
        data.weights[i * 5 + 4] = 2.0 * data.weights[i * 5];
    }
    QEL_NurbsSurfaceBase s = makeSurface(data);
    EXPECT_TRUE(s.isClosed(QEL_PARAM_V, SEAM_TOL));
    EXPECT_FALSE(s.isClosed(QEL_PARAM_U, SEAM_TOL));
    EXPECT_EQ(s.getSeamContinuity(QEL_PARAM_V, SEAM_TOL), -1);
    double p[3];
    ASSERT_TRUE(s.getControlPoint(2, 4, p));
    p[1] += 1e-4;
    ASSERT_TRUE(s.setControlPoint(2, 4, p));
    EXPECT_FALSE(s.isClosed(QEL_PARAM_V, SEAM_TOL));
    EXPECT_TRUE(s.isClosed(QEL_PARAM_V, 1e-3));
}

// Same Cartesian control points on both v boundaries but weights that are not proportional:
// the boundary curves differ, so the direction is not closed.
TEST(NurbsSurfaceContinuity, ClosednessNeedsProportionalWeights)
{
    SurfaceData data = randomSurface(71, 3, 2, 3, 4, 5, true);
    for (size_t i = 0; i < 4; ++i) {
        for (size_t c = 0; c < 3; ++c)
            data.points[(i * 5 + 4) * 3 + c] = data.points[(i * 5) * 3 + c];
        data.weights[i * 5 + 4] = (1.0 + static_cast<double>(i)) * data.weights[i * 5];
    }
    QEL_NurbsSurfaceBase s = makeSurface(data);
    const QEL_Interval dv = s.getKnotVector(QEL_PARAM_V).getDomain();
    const double u = s.getKnotVector(QEL_PARAM_U).getDomain().getValueAtBarycentricCoordinate(0.37);
    double a[3], b[3];
    ASSERT_TRUE(s.evaluate(u, dv[0], a, 0, QEL_LIMIT_FROM_ABOVE, QEL_LIMIT_FROM_ABOVE));
    ASSERT_TRUE(s.evaluate(u, dv[1], b, 0, QEL_LIMIT_FROM_ABOVE, QEL_LIMIT_FROM_BELOW));
    const double gap = std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                                 (a[2] - b[2]) * (a[2] - b[2]));
    ASSERT_GT(gap, 1e-3);
    EXPECT_FALSE(s.isClosed(QEL_PARAM_V, SEAM_TOL));
    EXPECT_FALSE(s.isClosed(QEL_PARAM_V, 0.5 * gap));
}

TEST(NurbsSurfaceContinuity, BadArgumentsFail)
{
    const QEL_NurbsSurfaceBase s = tripleKnotSurface();
    QEL_ListOfDouble out;
    out.Append(7.0);
    EXPECT_FALSE(s.getInnerDiscontinuities(QEL_PARAM_BOTH, out, 1, false, false));
    EXPECT_FALSE(s.getInnerDiscontinuities(QEL_PARAM_U, out, -2, false, false));
    EXPECT_EQ(out.size(), 1u);
    EXPECT_EQ(s.getSeamContinuity(QEL_PARAM_BOTH, 1.0), -1);
    EXPECT_FALSE(s.isClosed(QEL_PARAM_BOTH, 1.0));
    EXPECT_EQ(s.getNextDiscontinuity(QEL_PARAM_BOTH, 0.1, 1, true, false), QEL_UNSET);
    EXPECT_EQ(s.getPrevDiscontinuity(QEL_PARAM_U, 0.1, -2, true, false), QEL_UNSET);
    EXPECT_EQ(s.getContinuityAt(QEL_PARAM_BOTH, 0.5), 2147483646);
    EXPECT_EQ(s.getContinuityAt(QEL_PARAM_U, 0.5), 0);
    const QEL_NurbsSurfaceBase empty(3);
    EXPECT_FALSE(empty.getInnerDiscontinuities(QEL_PARAM_U, out, 1, true, false));
    EXPECT_FALSE(empty.isClosed(QEL_PARAM_U, 1.0));
    EXPECT_EQ(empty.getNextDiscontinuity(QEL_PARAM_U, 0.0, 1, true, false), QEL_UNSET);
    // A huge continuity is capped by the degree, not by memory.
    QEL_ListOfDouble all;
    EXPECT_TRUE(s.getInnerDiscontinuities(QEL_PARAM_U, all, 2000000000, false, false));
    EXPECT_LE(all.size(), 1u);
}
