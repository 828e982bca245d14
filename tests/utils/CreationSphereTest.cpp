/*
 * Checks the sphere built from six rational patches of degree 4 by 4, one for each face of an
 * inscribed cube. The tests sample points, compare the nets of two neighbours and look for the
 * axis directions to confirm that the patches lie on the sphere and cover it. A second test covers
 * the sign of the radius and unusable input, for which the result list is emptied.
 */
#include "qel/foundation/MatrixOfDouble.h"
#include "qel/geometry/Surface3d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/utils/CreationUtils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

QEL_NurbsSurface3d_ptr patchOf(ListOfQEL_Surface3d_ptr const& list, size_t k) { return QEL_NurbsSurface3d_ptr(list[k]); }

TEST(CreationSphere, SixPatchesOnTheSphere)
{
    const QEL_3dPoint centre(0.5, -1, 2);
    ListOfQEL_Surface3d_ptr patches;
    // A null entry put in beforehand must be gone afterwards, or the size would be 7.
    patches.Append(QEL_Surface3d_ptr());
    ASSERT_TRUE(QEL_CreationUtils::createSphere(centre, 1.0, patches));
    ASSERT_EQ(patches.size(), 6u);
    for (size_t k = 0; k < 6; ++k) {
        const QEL_NurbsSurface3d_ptr p = patchOf(patches, k);
        ASSERT_FALSE(p.IsNull());
        EXPECT_TRUE(p->isRational());
        EXPECT_EQ(p->getDegree(QEL_PARAM_U), 4u);
        EXPECT_EQ(p->getDegree(QEL_PARAM_V), 4u);
        for (int i = 0; i <= 16; ++i)
            for (int j = 0; j <= 16; ++j)
                EXPECT_NEAR(p->getPointAt(i / 16.0, j / 16.0).Dist(centre), 1.0, 1e-14) << k << " " << i << " " << j;
    }
    // Patch 0 spans the face of positive x: its corners are those of the inscribed cube.
    const double s = 1 / std::sqrt(3.0);
    const QEL_NurbsSurface3d_ptr p0 = patchOf(patches, 0), p1 = patchOf(patches, 1);
    // Indices 0 and 4 are the ends of a five-point row, where the surface passes through its
    // control points. Here i moves along z and j along y: i = 0, j = 4 gives the centre plus (s,
    // s, -s), about (1.0774, -0.4226, 1.4226).
    for (size_t i : {0u, 4u})
        for (size_t j : {0u, 4u}) {
            QEL_3dPoint q;
            ASSERT_TRUE(p0->getControlPoint(i, j, q));
            EXPECT_NEAR(q.Dist(centre + QEL_3dVector(s, j == 0 ? -s : s, i == 0 ? -s : s)), 0.0, 1e-15);
        }
    // Neighbouring faces share their boundary: patch 0's last row is patch 1's first.
    for (size_t j = 0; j < 5; ++j) {
        QEL_3dPoint a, b;
        ASSERT_TRUE(p0->getControlPoint(4, j, a));
        ASSERT_TRUE(p1->getControlPoint(0, j, b));
        EXPECT_NEAR(a.Dist(b), 0.0, 1e-15) << j;
        // Equal points alone would not do: a rational boundary curve depends on its weights too,
        // so both must match for the patches to meet without a gap.
        EXPECT_EQ(p0->getControlWeight(4, j), p1->getControlWeight(0, j));
    }
    // Together the six cover the sphere: every axis direction is hit by some patch.
    for (QEL_3dVector axis : {QEL_3dVector::XAxis, QEL_3dVector::YAxis, QEL_3dVector::ZAxis, -QEL_3dVector::XAxis,
                              -QEL_3dVector::YAxis, -QEL_3dVector::ZAxis}) {
        // A patch has one midpoint, which can match only one axis. Six axes found among six
        // patches therefore means that no two patches cover the same face.
        bool hit = false;
        for (size_t k = 0; k < 6; ++k)
            hit = hit || patchOf(patches, k)->getPointAt(0.5, 0.5).Dist(centre + axis) < 1e-14;
        EXPECT_TRUE(hit);
    }
}

TEST(CreationSphere, RadiusSignAndFailures)
{
    const QEL_3dPoint centre(1, 2, 3);
    ListOfQEL_Surface3d_ptr plus, minus;
    ASSERT_TRUE(QEL_CreationUtils::createSphere(centre, 2.5, plus));
    ASSERT_TRUE(QEL_CreationUtils::createSphere(centre, -2.5, minus));
    // A negative radius reflects every control point through the centre.
    for (size_t k = 0; k < 6; ++k)
        for (size_t i = 0; i < 5; ++i)
            for (size_t j = 0; j < 5; ++j) {
                QEL_3dPoint a, b;
                patchOf(plus, k)->getControlPoint(i, j, a);
                patchOf(minus, k)->getControlPoint(i, j, b);
                // The offsets from the centre are opposite, so their sum is zero. Index positions
                // stay the same, which shows that a point is reflected in place and not moved to
                // another patch.
                EXPECT_NEAR((a - centre + (b - centre)).Length(), 0.0, 1e-14);
            }
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Radii of 1e-9 with either sign count as too small, so the limit applies to the absolute
    // value. The other entries have a NaN or infinite radius or an unusable centre.
    for (auto const& [c, r] : {std::make_pair(centre, 1e-9), {centre, 0.0}, {centre, nan}, {centre, inf},
                               {QEL_3dPoint(nan, 0, 0), 1.0}, {QEL_3dPoint(0, inf, 0), 1.0}, {QEL_3dPoint::Unset, 1.0},
                               {centre, -1e-9}}) {
        // Starts with the six good patches, so a size of 0 shows that the failed call cleared
        // them.
        ListOfQEL_Surface3d_ptr list = plus;
        EXPECT_FALSE(QEL_CreationUtils::createSphere(c, r, list)) << r;
        EXPECT_EQ(list.size(), 0u);
    }
}

} // namespace
