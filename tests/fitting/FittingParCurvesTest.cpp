/*
 * Checks the public getFittingPar overloads on plain 3D and 2D curves. The targets must come back
 * unchanged wherever a method has nothing to work on, and follow a closed formula for the tangent
 * stretch.
 */
#include "support/TestCurves.h"

#include "qel/fitting/ApproxUtils.h"

#include <gtest/gtest.h>

#include <cmath>

using QEL_ApproxUtils::getFittingPar;

namespace {

QEL_ListOfDouble listOf(std::initializer_list<double> values)
{
    QEL_ListOfDouble list;
    for (double v : values)
        list.Append(v);
    return list;
}

// The public overloads on plain curves: the kept and tangent-stretch methods, and the
// surface-curve lines on curves that are no surface curves.
TEST(ApproxFittingParCurves, PlainCurvesOfBothDimensions)
{
    QEL_Curve3d_ptr spatial;
    spatial.Create(new QEL_TestCurve3d);
    QEL_Curve2d_ptr plane;
    plane.Create(new QEL_TestCurve2d);
    const QEL_Interval range(0, 1);
    const QEL_ListOfDouble t = listOf({0, 0.2, 0.5, 0.9, 1});
    // With m the middle and h half the length of the range, a target t goes to m + 2 atan((t - m)
    // tan(h / 2) / h). The range ends stay put, 0.2 moves to about 0.196 and 0.9 to about 0.903.
    const double m = 0.5, h = 0.5, f = std::tan(h / 2) / h;
    const QEL_ListOfDouble stretched =
        listOf({0, 2 * std::atan(-0.3 * f) + m, 0.5, 2 * std::atan(0.4 * f) + m, 1});

    QEL_ListOfDouble out2, out3;
    for (auto method : {QEL_ApproxUtils::KeepParameters, QEL_ApproxUtils::ConstantULines,
                        QEL_ApproxUtils::ConstantVLines}) {
        getFittingPar(method, 0.0, spatial, range, t, range, out3);
        getFittingPar(method, 0.0, plane, range, t, range, out2);
        EXPECT_EQ(out3, t) << method;
        EXPECT_EQ(out2, t) << method;
    }
    getFittingPar(QEL_ApproxUtils::TangentStretchHalfAngle, 0.0, spatial, range, t, range, out3);
    // The stretch depends on the range and the targets alone, so a null curve gives the same
    // values.
    getFittingPar(QEL_ApproxUtils::TangentStretchHalfAngle, 0.0, QEL_Curve2d_ptr(), range, t, range, out2);
    for (size_t i = 0; i < t.size(); ++i) {
        EXPECT_NEAR(out3[i], stretched[i], 1e-15) << i;
        EXPECT_NEAR(out2[i], stretched[i], 1e-15) << i;
    }
    // A value that names no method keeps the targets.
    getFittingPar(static_cast<QEL_ApproxUtils::DiscretisationMethod>(42), 0.0, spatial, range, t, range, out3);
    EXPECT_EQ(out3, t);
    getFittingPar(QEL_ApproxUtils::ChordLength, 0.0, QEL_Curve3d_ptr(), range, t, range, out3);
    EXPECT_EQ(out3, t);
}

}  // namespace
