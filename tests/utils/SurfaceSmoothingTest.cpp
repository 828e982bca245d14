/*
 * Smooths a deliberately rough bicubic surface with the border free and with it held, and compares
 * the control nets before and after. The original pointer is kept beside the smoothed one, which
 * shows that the result is a new surface and that the old one stays as it was.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/utils/SurfaceUtils.h"

namespace {

// Heights follow sin(1.7 i) cos(1.3 j), which swings strongly from one control point to the next,
// so smoothing has something to move both inside and on the border.
QEL_NurbsSurface3d_ptr wavy()
{
    const QEL_KnotVector ku(3, 7, QEL_Interval::Unit, true), kv(3, 6, QEL_Interval::Unit, true);
    MatrixOfQEL_3dPoint net(7, 6);
    for (size_t i = 0; i < 7; ++i)
        for (size_t j = 0; j < 6; ++j)
            net(i, j) = QEL_3dPoint(static_cast<double>(i), static_cast<double>(j),
                                    std::sin(1.7 * static_cast<double>(i)) * std::cos(1.3 * static_cast<double>(j)));
    QEL_NurbsSurface3d_ptr s;
    s.Create(new QEL_NurbsSurface3d(ku, kv, &net, nullptr));
    return s;
}

} // namespace

TEST(SurfaceUtils, SmoothSurfaceReplacesThePointerAndKeepsKnotsAndBorder)
{
    // A null pointer is refused with false.
    QEL_NurbsSurface3d_ptr none;
    EXPECT_FALSE(QEL_SurfaceUtils::smoothSurface(none, true, 0.1));
    for (bool border : {false, true}) {
        const QEL_NurbsSurface3d_ptr original = wavy();
        MatrixOfQEL_3dPoint before;
        original->getControlPoints(before);
        // Both pointers share one surface here. Smoothing in place would change original too,
        // which the pointer and net comparisons below would catch.
        QEL_NurbsSurface3d_ptr s = original;
        ASSERT_TRUE(QEL_SurfaceUtils::smoothSurface(s, border, 1.0));
        ASSERT_TRUE(s.IsValid());
        EXPECT_NE(s.DataPtr(), original.DataPtr());
        EXPECT_TRUE(s->getKnotVector(QEL_PARAM_U) == original->getKnotVector(QEL_PARAM_U));
        EXPECT_TRUE(s->getKnotVector(QEL_PARAM_V) == original->getKnotVector(QEL_PARAM_V));
        MatrixOfQEL_3dPoint after, unchanged;
        s->getControlPoints(after);
        original->getControlPoints(unchanged);
        EXPECT_TRUE(unchanged == before);
        double borderMove = 0.0, innerMove = 0.0;
        for (size_t i = 0; i < 7; ++i)
            for (size_t j = 0; j < 6; ++j) {
                const double d = (after(i, j) - before(i, j)).Length();
                // The outer ring of the 7 x 6 net has 22 points and leaves 5 x 4 = 20 inner ones.
                if (i == 0 || j == 0 || i == 6 || j == 5)
                    borderMove = std::fmax(borderMove, d);
                else
                    innerMove = std::fmax(innerMove, d);
            }
        EXPECT_GT(innerMove, 1e-3);
        // A held border may move by rounding at most; a free one must move visibly, or the flag
        // would have no effect.
        if (border) {
            EXPECT_LT(borderMove, 1e-12);
        } else {
            EXPECT_GT(borderMove, 1e-3);
        }
    }
}
