#include "qel/math/BoundingCuboid.h"
#include "qel/math/BoundingRectangle.h"
#include "qel/math/Line.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

TEST(BoundingCuboid, HitByLines)
{
    const QEL_BoundingCuboid cube(QEL_3dPoint(0, 0, 0), QEL_3dVector::XAxis, QEL_3dVector::YAxis, QEL_3dVector::ZAxis);
    struct Case {
        const char* what;
        QEL_3dPoint origin;
        QEL_3dVector direction;
        bool hit;
    };
    const Case cases[] = {
        {"along z through the centre", {0, 0, 5}, {0, 0, 1}, true},
        {"along z beside", {2, 0, 0}, {0, 0, 1}, false},
        {"along a face", {1, 0, 0}, {0, 0, 1}, true},
        {"through opposite corners", {-3, -3, -3}, {1, 1, 1}, true},
        {"above, across", {0, 0, 1.8}, {1, -1, 0}, false},
        {"through, across", {0, 0, 0.9}, {1, -1, 0}, true},
        // Directions in the y-z plane: the (z, x) and (x, y) projections both meet their squares,
        // only the (y, z) projection tells the miss.
        {"past an edge in the y-z plane", {0, 2.1, 0}, {0, 1, 1}, false},
        {"through in the y-z plane", {0, 1.9, 0}, {0, 1, 1}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cube.isHitBy(QEL_Line3d(c.origin, c.direction)), c.hit) << c.what;

    // A line that is not valid is tested by its origin; an empty cuboid is hit by nothing.
    EXPECT_TRUE(cube.isHitBy(QEL_Line3d(QEL_3dPoint(0.5, 0, 0), QEL_3dVector(0, 0, 0))));
    EXPECT_FALSE(cube.isHitBy(QEL_Line3d(QEL_3dPoint(5, 0, 0), QEL_3dVector(0, 0, 0))));
    const QEL_BoundingCuboid flat(QEL_3dPoint(0, 0, 0), QEL_3dVector::XAxis, QEL_3dVector::YAxis, QEL_3dVector(0, 0, 0));
    EXPECT_FALSE(flat.isHitBy(QEL_Line3d(QEL_3dPoint(0, 0, 5), QEL_3dVector(0, 0, 1))));
}

// A line hits a turned, stretched cuboid exactly when some point of the line is inside it.
TEST(BoundingCuboid, HitAgreesWithSampling)
{
    std::mt19937 random(5);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    const double c = std::cos(0.6), s = std::sin(0.6);
    const QEL_BoundingCuboid box(QEL_3dPoint(1, -1, 2), QEL_3dVector(2 * c, 2 * s, 0), QEL_3dVector(-0.5 * s, 0.5 * c, 0),
                                 QEL_3dVector(0, 0, 1.5));
    int hits = 0, misses = 0;
    for (int i = 0; i < 400; ++i) {
        const QEL_3dPoint origin(1 + 3 * u(random), -1 + 3 * u(random), 2 + 3 * u(random));
        const QEL_Line3d line(origin, QEL_3dVector(u(random), u(random), u(random)));
        bool inside = false;
        for (int k = -4000; k <= 4000 && !inside; ++k)
            inside = box.contains(line.getPointAt(k * 0.0025), false);
        const bool hit = box.isHitBy(line);
        // Sampling can miss a grazing hit, never invent one.
        if (inside) {
            EXPECT_TRUE(hit) << i;
        }
        (hit ? hits : misses)++;
    }
    EXPECT_GT(hits, 50);
    EXPECT_GT(misses, 50);
}

TEST(BoundingRectangle, HitByLines)
{
    const double h = std::sqrt(0.5);
    const QEL_BoundingRectangle diamond(QEL_2dPoint(1, 1), QEL_2dVector(h, h), QEL_2dVector(-h, h));
    EXPECT_TRUE(diamond.isHitBy(QEL_Line2d(QEL_2dPoint(-5, 1), QEL_2dVector(1, 0))));
    EXPECT_TRUE(diamond.isHitBy(QEL_Line2d(QEL_2dPoint(0, 2.4), QEL_2dVector(1, 0))));
    EXPECT_FALSE(diamond.isHitBy(QEL_Line2d(QEL_2dPoint(0, 2.5), QEL_2dVector(1, 0))));
    EXPECT_FALSE(diamond.isHitBy(QEL_Line2d(QEL_2dPoint(2, 2), QEL_2dVector(1, -1))));
    EXPECT_TRUE(diamond.isHitBy(QEL_Line2d(QEL_2dPoint(1.7, 1.7), QEL_2dVector(1, -1))));
    EXPECT_FALSE(QEL_BoundingRectangle().isHitBy(QEL_Line2d(QEL_2dPoint(0, 0), QEL_2dVector(1, 0))));
}

}  // namespace
