/*
 * Checks evalBezierPolygon, which turns points sampled on a polynomial curve at uniform parameters
 * into the control points of its Bezier form. One test samples known control points and expects
 * them back, another compares with results worked out by hand. The remaining two pin the failure
 * result: false, and a list of origins as long as the input.
 */
#include "qel/fitting/ApproxUtils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using QEL_ApproxUtils::evalBezierPolygon;

namespace {

// de Casteljau's algorithm on the control points.
QEL_3dPoint bezierPoint(std::vector<QEL_3dPoint> b, double t)
{
    // Works in place on the by-value copy. Going up in i is what makes this valid, since b[i + 1]
    // still holds the value of the previous round when b[i] is replaced. The list must hold at
    // least one point.
    for (size_t r = 1; r < b.size(); ++r)
        for (size_t i = 0; i + r < b.size(); ++i)
            b[i] = QEL_3dPoint((1.0 - t) * b[i][0] + t * b[i + 1][0], (1.0 - t) * b[i][1] + t * b[i + 1][1],
                               (1.0 - t) * b[i][2] + t * b[i + 1][2]);
    return b[0];
}

}  // namespace

TEST(BezierPolygon, SamplesAtUniformParametersGiveBackTheControlPoints)
{
    // Degrees 1 to 5 mean 2 to 6 samples.
    for (size_t d = 1; d <= 5; ++d) {
        std::vector<QEL_3dPoint> control;
        for (size_t i = 0; i <= d; ++i)
            control.push_back(QEL_3dPoint(double(i) + 0.3 * std::sin(double(3 * i)), std::cos(double(i * i)),
                                          0.5 * double(i % 2) - double(i) * 0.2));
        ListOfQEL_3dPoint samples;
        ListOfQEL_2dPoint planar;
        for (size_t i = 0; i <= d; ++i) {
            const QEL_3dPoint p = bezierPoint(control, double(i) / double(d));
            samples.Append(p);
            // The conversion works on each coordinate by itself, so the planar result must equal x
            // and y of the 3D control points.
            planar.Append(QEL_2dPoint(p[0], p[1]));
        }
        ListOfQEL_3dPoint result;
        ListOfQEL_2dPoint planarResult;
        ASSERT_TRUE(evalBezierPolygon(samples, result)) << d;
        ASSERT_TRUE(evalBezierPolygon(planar, planarResult)) << d;
        ASSERT_EQ(result.size(), d + 1);
        ASSERT_EQ(planarResult.size(), d + 1);
        // A Bezier curve passes through its end control points, so the end samples must come back
        // bit for bit, while the inner points may carry rounding.
        EXPECT_EQ(result[0], samples[0]);
        EXPECT_EQ(result[d], samples[d]);
        for (size_t i = 0; i <= d; ++i)
            for (size_t c = 0; c < 3; ++c) {
                EXPECT_NEAR(result[i][c], control[i][c], 1e-12) << "degree " << d << " point " << i;
                if (c < 2) {
                    EXPECT_NEAR(planarResult[i][c], control[i][c], 1e-12) << "degree " << d << " point " << i;
                }
            }
    }
}

TEST(BezierPolygon, ClosedFormCases)
{
    ListOfQEL_2dPoint parabola, result;
    parabola.Append(QEL_2dPoint(0, 0));
    parabola.Append(QEL_2dPoint(1, 1));
    parabola.Append(QEL_2dPoint(2, 0));
    ASSERT_TRUE(evalBezierPolygon(parabola, result));
    ASSERT_EQ(result.size(), 3u);
    // The middle sample is (P0 + 2 P1 + P2) / 4, so P1 = (4 (1, 1) - (0, 0) - (2, 0)) / 2 = (1,
    // 2).
    EXPECT_EQ(result[1], QEL_2dPoint(1, 2));

    // Equally spaced points on a line are their own control polygon.
    ListOfQEL_3dPoint line, lineResult;
    for (size_t i = 0; i < 4; ++i)
        line.Append(QEL_3dPoint(1.0 + double(i), 2.0 - 0.5 * double(i), 3.0 * double(i)));
    ASSERT_TRUE(evalBezierPolygon(line, lineResult));
    for (size_t i = 0; i < 4; ++i)
        for (size_t c = 0; c < 3; ++c)
            EXPECT_NEAR(lineResult[i][c], line[i][c], 1e-14);

    ListOfQEL_3dPoint two, twoResult;
    two.Append(QEL_3dPoint(1, 2, 3));
    two.Append(QEL_3dPoint(-1, 0, 5));
    ASSERT_TRUE(evalBezierPolygon(two, twoResult));
    // For degree 1 the samples at 0 and 1 are the control points themselves, hence the exact
    // comparison.
    EXPECT_EQ(twoResult, two);
}

TEST(BezierPolygon, TooFewOrTooManyPointsGiveOrigins)
{
    for (size_t n : {0u, 1u, 7u, 9u}) {
        ListOfQEL_3dPoint points, result;
        ListOfQEL_2dPoint planar, planarResult;
        for (size_t i = 0; i < n; ++i) {
            points.Append(QEL_3dPoint(double(i), 1.0, 2.0));
            planar.Append(QEL_2dPoint(double(i), 1.0));
        }
        // Puts a stale entry in the output: it must be gone for n = 0 and overwritten by the
        // origin for n = 1.
        result.Append(QEL_3dPoint(5, 5, 5));
        EXPECT_FALSE(evalBezierPolygon(points, result)) << n;
        EXPECT_FALSE(evalBezierPolygon(planar, planarResult)) << n;
        ASSERT_EQ(result.size(), n);
        ASSERT_EQ(planarResult.size(), n);
        for (size_t i = 0; i < n; ++i) {
            EXPECT_EQ(result[i], QEL_3dPoint::Origin);
            EXPECT_EQ(planarResult[i], QEL_2dPoint::Origin);
        }
    }
}

TEST(BezierPolygon, PointsThatAreNotFiniteGiveOrigins)
{
    // 1e308 is finite, but the result is not: the first inner control point is (-5 S0 + 18 S1 - 9
    // S2 + 2 S3) / 6, whose x comes to about 4.5e308, beyond the range of a double.
    for (double bad : {std::nan(""), HUGE_VAL, 1e308}) {
        ListOfQEL_3dPoint points, result;
        for (size_t i = 0; i < 4; ++i)
            points.Append(QEL_3dPoint(double(i), 1.0, 0.0));
        points[1] = QEL_3dPoint(bad, 0.0, 0.0);
        points[2] = QEL_3dPoint(-bad, 0.0, 0.0);
        EXPECT_FALSE(evalBezierPolygon(points, result)) << bad;
        ASSERT_EQ(result.size(), 4u);
        for (size_t i = 0; i < 4; ++i)
            EXPECT_EQ(result[i], QEL_3dPoint::Origin);
    }
}
