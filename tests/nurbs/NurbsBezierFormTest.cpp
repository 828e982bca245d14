/*
 * Rebuilds points from the stored Bezier pieces and patches and compares them with what the curve
 * or surface evaluates at the same parameter. The two expect helpers fetch the form through base()
 * on each call, walk its flat arrays by piece, and run deCasteljau on them. The tests alternate
 * edits with these helpers, so a form left over from before an edit would show as a mismatch. A
 * control value that is not finite must give a null pointer instead of a form.
 */
#include "qel/nurbs/BezierForm.h"

#include "qel/math/Plane.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/nurbs/NurbsSurface3d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

// The Bezier form that curves and surfaces keep for searches: every piece evaluates (by de
// Casteljau, independent of the library) to the object's own points, its box holds them, and
// every edit, also a write through the point accessor, is seen by the next call.

namespace {

constexpr double PI = 3.141592653589793;

// The Cartesian point at fraction f of the Bezier points P[i * step] (stride doubles).
std::vector<double> deCasteljau(double const* P, size_t step, size_t degree, size_t dimension, size_t stride,
                                bool rational, double f)
{
    // Copies whole strides, so the weight of a rational point is interpolated along with its
    // weighted coordinates. The division by the weight comes after the last round, since dividing
    // earlier would give a different point.
    std::vector<std::vector<double>> r(degree + 1, std::vector<double>(stride));
    for (size_t i = 0; i <= degree; ++i)
        for (size_t c = 0; c < stride; ++c)
            r[i][c] = P[i * step + c];
    // Round k replaces r[i] by the blend of r[i] and r[i + 1]. Going upward in i allows this in
    // place, because r[i + 1] still holds the previous round when it is read; the result ends in
    // r[0].
    for (size_t k = 1; k <= degree; ++k)
        for (size_t i = 0; i + k <= degree; ++i)
            for (size_t c = 0; c < stride; ++c)
                r[i][c] = (1 - f) * r[i][c] + f * r[i + 1][c];
    std::vector<double> out(dimension);
    for (size_t c = 0; c < dimension; ++c)
        out[c] = rational ? r[0][c] / r[0][dimension] : r[0][c];
    return out;
}

void expectCurvePieces(QEL_NurbsCurve3d const& curve)
{
    QEL_BezierPieces const* b = curve.base().getBezierPieces();
    ASSERT_NE(b, nullptr);
    // There is one piece for each non-empty span.
    EXPECT_EQ(b->count, curve.base().getSpanCount());
    const size_t order = b->degree + 1;
    for (size_t k = 0; k < b->count; ++k) {
        const double a = b->ranges[2 * k], e = b->ranges[2 * k + 1];
        for (double f : {0.0, 0.27, 0.5, 0.81, 1.0}) {
            // Neighbouring pieces do not share end points in the array: each takes order points of
            // its own, so piece k of a cubic starts at point 4k.
            const std::vector<double> q = deCasteljau(b->points.data() + k * order * b->stride, b->stride, b->degree,
                                                      3, b->stride, b->rational, f);
            // The end of a piece is the start of the next one. Taking the limit from below there
            // keeps the curve's value on the piece under test.
            const QEL_LimitSide side = f < 1.0 ? QEL_LIMIT_FROM_ABOVE : QEL_LIMIT_FROM_BELOW;
            const QEL_3dPoint c = curve.getPointAt(a + f * (e - a), side);
            for (int i = 0; i < 3; ++i) {
                EXPECT_NEAR(q[i], c[i], 1e-13) << k << " " << f;
                // Each box takes six numbers, the three minima followed by the three maxima, with
                // a small allowance for rounding in q.
                EXPECT_GE(q[i], b->boxes[2 * 3 * k + i] - 1e-15);
                EXPECT_LE(q[i], b->boxes[2 * 3 * k + 3 + i] + 1e-15);
            }
        }
    }
}

TEST(NurbsBezierForm, CurvePiecesFollowEveryEdit)
{
    QEL_NurbsCurve3d curve(QEL_KnotVector(3, 7, QEL_Interval(0, 2), true), false);
    for (size_t i = 0; i < 7; ++i)
        curve.setControlPoint(i, QEL_3dPoint(double(i), std::sin(double(i)), 0.3 * double(i * i % 5)));
    expectCurvePieces(curve);
    // A setter and a write through the point accessor.
    curve.setControlPoint(3, QEL_3dPoint(3, 4, -2));
    expectCurvePieces(curve);
    // Writes through the raw pointer, so no setter runs that could mark the stored form as
    // outdated. The curve is not rational, so the entry is the y coordinate itself.
    curve.base().getCP(5)[1] = 7.0;
    expectCurvePieces(curve);
    // A knot insertion changes the spans.
    double knot = 0.3;
    // The knots are 0.5 apart, so 0.3 splits the first of the four spans and the form must grow to
    // five pieces.
    ASSERT_TRUE(curve.insertKnot(knot, 1, 1e-9, true));
    expectCurvePieces(curve);
    // A point that is not finite leaves no Bezier form.
    curve.base().getCP(2)[0] = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(curve.base().getBezierPieces(), nullptr);

    // A rational circle.
    QEL_NurbsCurve3d circle;
    circle.createArc(QEL_Plane(), 2.0, 0.0, 2.0 * PI, false, 1e-9);
    ASSERT_TRUE(circle.isRational());
    expectCurvePieces(circle);
}

void expectSurfacePatches(QEL_NurbsSurface3d const& s)
{
    QEL_BezierPatches const* b = s.base().getBezierPatches();
    ASSERT_NE(b, nullptr);
    const size_t rows = b->degreeU + 1, cols = b->degreeV + 1;
    for (size_t i = 0; i < b->countU; ++i)
        for (size_t j = 0; j < b->countV; ++j) {
            // Patches are stored with the v index running fastest, and the points inside a patch
            // likewise, so one row of cols points runs along v.
            double const* patch = b->points.data() + (i * b->countV + j) * rows * cols * b->stride;
            const double ua = b->uRanges[2 * i], ub = b->uRanges[2 * i + 1];
            const double va = b->vRanges[2 * j], vb = b->vRanges[2 * j + 1];
            for (double fu : {0.0, 0.4, 1.0})
                for (double fv : {0.0, 0.7, 1.0}) {
                    // Along v in every row, then along u.
                    std::vector<double> column(rows * b->stride);
                    for (size_t r = 0; r < rows; ++r) {
                        // This pass treats the weight as one more coordinate by passing stride as
                        // the dimension and false for rational. Only the pass along u divides,
                        // once.
                        const std::vector<double> q = deCasteljau(patch + r * cols * b->stride, b->stride, b->degreeV,
                                                                  b->stride, b->stride, false, fv);
                        for (size_t c = 0; c < b->stride; ++c)
                            column[r * b->stride + c] = q[c];
                    }
                    const std::vector<double> q =
                        deCasteljau(column.data(), b->stride, b->degreeU, 3, b->stride, b->rational, fu);
                    // No side is given at the patch borders. The surface under test has simple
                    // inner knots, so both neighbours give the same point there.
                    const QEL_3dPoint p = s.getPointAt(ua + fu * (ub - ua), va + fv * (vb - va));
                    for (int c = 0; c < 3; ++c)
                        EXPECT_NEAR(q[c], p[c], 1e-13) << i << " " << j;
                }
        }
}

TEST(NurbsBezierForm, SurfacePatchesFollowEveryEdit)
{
    QEL_NurbsSurface3d s(QEL_KnotVector(3, 6, QEL_Interval(0, 1), true), QEL_KnotVector(2, 5, QEL_Interval(0, 3), true),
                         false);
    for (size_t i = 0; i < 6; ++i)
        for (size_t j = 0; j < 5; ++j)
            s.setControlPoint(i, j, QEL_3dPoint(double(i), double(j), std::cos(double(i + 2 * j))));
    expectSurfacePatches(s);
    s.setControlPoint(2, 3, QEL_3dPoint(2, 3, 5));
    expectSurfacePatches(s);
    s.base().getCP(4, 1)[2] = -3.0;
    expectSurfacePatches(s);
    s.base().getCP(1, 1)[2] = std::numeric_limits<double>::infinity();
    EXPECT_EQ(s.base().getBezierPatches(), nullptr);
}

} // namespace
